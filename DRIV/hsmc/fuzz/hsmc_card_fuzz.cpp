// The bytes a card sends, driven through the virtual card into the SIM
// card driver: answer to reset, PPS answer, procedure bytes, response data
// and status words, in either convention, to a power-up and a few commands.
// Input: a byte of options (bit 0: inverse convention, bit 1: 1.8 V reset),
// then one answer per turn of the card (a length byte, 255 adding the next
// byte, then the bytes); when the input ends the card stops mid-answer and
// stays silent.
#include "fixture.h"
#include "fuzzgd.h"
#include "hostcpu.h"
#include "hsmctest.h"

namespace {

using hsmctest::Driver;
using Bytes = std::vector<u8>;

Bytes TakeTurn(fuzzkit::Input& in) {
  size_t n = in.Byte();
  if (n == 255) n += in.Byte();
  return in.Bytes(n);
}

void PutTurn(Bytes& seed, const Bytes& answer) {
  seed.push_back(static_cast<u8>(answer.size() < 255 ? answer.size() : 255));
  if (answer.size() >= 255) seed.push_back(static_cast<u8>(answer.size() - 255));
  seed.insert(seed.end(), answer.begin(), answer.end());
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Seeds: the default card's session as the driver's tests run it, in both
// conventions and with the procedure bytes a card may choose, and the
// answers to reset of the driver's tests.
void WriteSeeds() {
  const Bytes atr = hsmctest::Profile().atr;
  const Bytes dfResponse = {0x00, 0x00, 0x00, 0x00, 0x7F, 0x20, 0x02, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x09, 0x13, 0x00, 0x0A, 0x02, 0x00, 0x83, 0x8A, 0x83, 0x8A};
  const Bytes ok = {0x90, 0x00};
  auto session = [&](u8 options, const Bytes& selectAck, const std::vector<Bytes>& selectData) {
    Bytes s = {options};
    PutTurn(s, atr);
    PutTurn(s, {0xFF, 0x10, 0x94, 0x7B});
    PutTurn(s, selectAck);
    for (const Bytes& t : selectData) PutTurn(s, t);
    PutTurn(s, Cat(Cat({0xC0}, dfResponse), ok));
    PutTurn(s, Cat(Cat({0xB0}, Bytes(256, 0x21)), ok));
    PutTurn(s, {0x88});
    PutTurn(s, {0x9F, 0x0C});
    PutTurn(s, Cat(Cat({0xF2}, dfResponse), ok));
    return s;
  };
  fuzzkit::WriteSeed("session", session(0, {0xA4}, {{0x9F, 0x16}}));
  fuzzkit::WriteSeed("session-inverse", session(1, {0xA4}, {{0x9F, 0x16}}));
  fuzzkit::WriteSeed("session-low-voltage", session(2, {0xA4}, {{0x9F, 0x16}}));
  fuzzkit::WriteSeed("session-nulls", session(0, {0x60, 0x60, 0xA4}, {{0x60, 0x9F, 0x16}}));
  fuzzkit::WriteSeed("session-byte-by-byte", session(0, {0x5B}, {{0x5B}, {0x9F, 0x16}}));
  Bytes stops = {0};
  PutTurn(stops, atr);
  fuzzkit::WriteSeed("stops-after-atr", stops);
  Bytes refused = {0};
  PutTurn(refused, atr);
  PutTurn(refused, {0xFF, 0x00, 0xFF});
  PutTurn(refused, {0x6F, 0x00});
  fuzzkit::WriteSeed("pps-refused", refused);
  const std::vector<std::pair<const char*, Bytes>> atrs = {
      {"atr-only-t0", {0x3B, 0x00}},        {"atr-tc1-255", {0x3B, 0x40, 0xFF}},
      {"atr-tb1-0", {0x3B, 0x20, 0x00}},    {"atr-t1-tck", {0x3B, 0x80, 0x01, 0x81}},
      {"atr-tc1-1", {0x3B, 0x40, 0x01}},    {"atr-tb1-25", {0x3B, 0x20, 0x25}},
      {"atr-wrong-tck", {0x3B, 0x80, 0x01, 0x00}}, {"atr-no-ts", {0x3F, 0x00}},
      {"atr-too-short", {0x3B, 0x05, 0x01}}, {"atr-too-long", Cat(Cat({0x3B, 0x80}, Bytes(38, 0x80)), {0x00})}};
  for (const auto& [name, a] : atrs) {
    Bytes s = {0};
    PutTurn(s, a);
    PutTurn(s, {0xA4});
    PutTurn(s, {0x9F, 0x16});
    fuzzkit::WriteSeed(name, s);
  }
}

// Runs until the driver has sent anything since the last request, or the
// limit: the answer, an error, or nothing when the request was refused.
bool Settle(Driver& d, u64 max_ns = 3'000'000'000ull) {
  const u64 end = hostcpu_Now() + max_ns;
  while (d.got.size() == d.mark && hostcpu_Now() < end) d.Run(1'000'000);
  d.mark = d.got.size();
  return hsmctest::Driver::State() == s_hsmc_Ready;
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 options = in.Byte();

  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  Driver d;
  d.Attach();
  hostsim::SimProfile profile = hsmctest::Profile();
  profile.convention = options & 1 ? hostsim::Convention::Inverse : hostsim::Convention::Direct;
  d.Insert(profile);
  d.card->SetScript([&in](hostsim::SimCard::Turn, Bytes& out) {
    if (in.Empty()) return false;
    out = TakeTurn(in);
    return true;
  });

  d.StartDriver();
  d.Init();
  if (d.Await(TDA_CARD_PRESENCE_ACTIVE_IND)) {
    d.Reset(options & 2 ? 2 : 1);
    // Each command once the driver is ready again.
    bool ready = Settle(d, 10'000'000'000ull);
    if (ready) {
      d.Command(0xA0, 0xA4, 0, 0, Bytes{0x7F, 0x20});  // select
      ready = Settle(d);
    }
    if (ready) {
      d.Command(0xA0, 0xC0, 0, 0, 0x16);  // get response
      ready = Settle(d);
    }
    if (ready) {
      d.Command(0xA0, 0xB0, 0, 0, 0);  // read binary, 256 bytes
      ready = Settle(d);
    }
    if (ready) {
      d.Command(0xA0, 0x88, 0, 0, Bytes(16, 0x5A));  // run GSM algorithm
      ready = Settle(d);
    }
    if (ready) {
      d.Command(0xA0, 0xF2, 0, 0, 0x16);  // status
      Settle(d);
    }
  }
  d.Run(1'000'000'000ull);

  fuzzkit_CheckNoBlockingReport();
  for (const hsmctest::Received& r : d.got) {
    if (r.op == TDA_ANSWER_FROM_CARD_CNF) {
      FUZZ_CHECK(r.body.size() >= 2 && r.body.size() <= 256 + 2, "answer without status words or too long");
    } else if (r.op == TDA_RESET_CARD_CNF) {
      FUZZ_CHECK(r.body.size() >= 2 && r.body[1] <= HSMC_ATR_MAX && r.body.size() >= 2u + r.body[1],
                 "answer to reset longer than the message holds");
    }
  }
  d.Detach();
  return 0;
}
