// MAC's message decoders, ns per message: a Packet Uplink Assignment
// (dynamic, two timeslots, single ARFCN), a Packet Downlink Assignment, a
// PSI1 and a two-message IMMEDIATE ASSIGNMENT (channel, then the downlink
// TBF); the Packet Uplink Ack/Nack of the test network's capture, read by
// the RLC uplink's decoder for what goes on to MAC; and the Packet
// Resource Request written inside a TBF.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "lint.h"
#include "mac0int.h"
#include "rlu0int.h"

namespace {

// Bit writer for hand-built messages. The buffer has to start zeroed because Put only sets ones,
// and pos is the next free bit. Whatever is never written stays zero.
struct Bits {
  std::vector<u8> b;
  u32 pos = 0;
  explicit Bits(size_t n = MAC_PEER_LONG) : b(n, 0) {}
  // Appends the low n bits of v, highest first, so fields may cross octets: Put(0x0A, 6).Put(0, 2)
  // gives 00101000, or 0x28. A zero value just advances pos. n may be at most 32, and the field
  // has to fit in b.
  Bits& Put(u32 v, u32 n) {
    for (u32 i = 0; i < n; ++i, ++pos) {
      if ((v >> (n - 1 - i) & 1) != 0) b[pos / 8] |= static_cast<u8>(0x80 >> (pos % 8));
    }
    return *this;
  }
};

// Common starting state, called first by each benchmark. The 0xFF fills have to come before the
// single assignments, which they would otherwise overwrite.
void Cell() {
  fixture_PowerOn();
  std::memset(&s_mac_CellInfo, 0xFF, sizeof s_mac_CellInfo);
  std::memset(&s_mac_UpAndDwTbf, 0xFF, sizeof s_mac_UpAndDwTbf);
  s_mac_CurrentCell = {MAC_TIMER_INITIAL, MAC_ARFCN_NONE};
  s_mac_CellInfo.a_CellAllocation[0] = 40;
  s_mac_CellInfo.a_CellAllocation[1] = 41;
  s_mac_CellInfo.a_CellAllocation[2] = 42;
  v_lint_MultiSlotClass = 8;
}

// The fields take 121 bits, and the rest of the buffer stays zero.
std::vector<u8> Pua() {
  Bits w;
  w.Put(0x0A, 6).Put(0, 2).Put(0, 1).Put(2, 2).Put(0xC0000001, 32).Put(0, 1).Put(2, 2).Put(1, 1);
  w.Put(1, 1).Put(7, 6).Put(0, 1).Put(1, 1).Put(4, 3).Put(0, 2).Put(20, 10);
  w.Put(1, 2).Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(9, 5).Put(1, 1).Put(11, 8).Put(0, 1);
  // Put(1, 3) is three presence bits, 001: timeslots 0 and 1 are absent and 2 is present with 5
  // and 17. The next single 1 brings in timeslot 3 with 6 and 18, and the last four zeros leave
  // out 4 to 7.
  w.Put(1, 1).Put(6, 4).Put(1, 3).Put(5, 3).Put(17, 5).Put(1, 1).Put(6, 3).Put(18, 5).Put(0, 4);
  return w.b;
}

// The first row is 48 bits long, so 0x18 fills octet 6 exactly. The message ends after 107 bits.
std::vector<u8> Pda() {
  Bits w;
  w.Put(0x02, 6).Put(0, 2).Put(0, 1).Put(2, 2).Put(0x12345678, 32).Put(0, 1).Put(1, 2).Put(1, 1).Put(1, 1);
  w.Put(0x18, 8).Put(1, 1).Put(33, 6).Put(0, 1).Put(0, 1).Put(1, 1).Put(5, 3).Put(0, 2).Put(700, 10);
  w.Put(1, 1).Put(12, 5).Put(0, 1).Put(1, 1).Put(0, 1).Put(1, 5).Put(10, 6).Put(5, 5).Put(0, 1);
  return w.b;
}

// Sized to the 23 octets BM_Psi1 passes to the decoder. The fields end at bit 139 of 184.
std::vector<u8> Psi1() {
  Bits w(23);
  w.Put(0x31, 6).Put(0, 2).Put(0, 17).Put(0, 1).Put(0, 1);
  w.Put(0, 2).Put(3, 3).Put(1, 3).Put(0, 3).Put(0, 1).Put(1, 1).Put(6, 4).Put(1, 1).Put(1, 3).Put(2, 3).Put(3, 3);
  w.Put(0, 1).Put(0, 32).Put(1, 1).Put(0x1234, 16).Put(0, 11);
  w.Put(7, 4).Put(12, 5).Put(13, 5).Put(2, 4).Put(1, 1).Put(0, 1).Put(3, 4);
  return w.b;
}

// Fills the rest of the message with LINT_PADDING, in step with the octets. The first loop takes
// the pattern's bits from the current position: at bit 107 (107 % 8 = 3) it writes the pattern's
// low five bits, and whole octets follow from bit 112.
void Pad(Bits& w) {
  while (w.pos % 8 != 0) w.Put(LINT_PADDING >> (7 - w.pos % 8) & 1, 1);
  while (w.pos < 8 * w.b.size()) w.Put(LINT_PADDING, 8);
}

// Builds either half of the pair: the channel when true, the downlink TBF when false. Both carry
// the same 0x7A1234.
std::vector<u8> Ia(bool channel) {
  Bits w(MAC_IA_SIZE);
  w.Put(0x2D063F, 24).Put(channel ? 0x00 : 0x70, 8);
  if (channel) {
    w.Put(0x0A3109, 24).Put(0x7A1234, 24).Put(17, 8).Put(1, 8).Put(0x05, 8).Put(7, 3);
  } else {
    w.Put(0x0BA01E, 24).Put(0x7A1234, 24).Put(17, 8).Put(0, 8).Put(0xD, 4).Put(0xC0000001, 32);
    w.Put(1, 1).Put(12, 5).Put(1, 1).Put(0, 1).Put(9, 5).Put(1, 1).Put(1, 1).Put(0, 3);
  }
  Pad(w);
  return w.b;
}

void BM_PacketUplinkAssignment(benchmark::State& state) {
  Cell();
  const std::vector<u8> m = Pua();
  t_mac_PacketUplinkAssignment a;
  // One decode before timing, so that a rejected message is reported instead of its early exit
  // being measured. These decoders return 0 on success.
  if (mac08_12DecodePacketUplinkAssignment(m.data(), MAC_PEER_LONG, &a, 23) != 0) state.SkipWithError("not decoded");
  for (auto _ : state) {
    benchmark::DoNotOptimize(mac08_12DecodePacketUplinkAssignment(m.data(), MAC_PEER_LONG, &a, 23));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PacketUplinkAssignment);

void BM_PacketDownlinkAssignment(benchmark::State& state) {
  Cell();
  const std::vector<u8> m = Pda();
  t_mac_PacketDownlinkAssignment a;
  if (mac08_01DecodePacketDownlinkAssignment(m.data(), MAC_PEER_LONG, &a) != 0) state.SkipWithError("not decoded");
  for (auto _ : state) {
    benchmark::DoNotOptimize(mac08_01DecodePacketDownlinkAssignment(m.data(), MAC_PEER_LONG, &a));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PacketDownlinkAssignment);

void BM_Psi1(benchmark::State& state) {
  Cell();
  const std::vector<u8> m = Psi1();
  t_mac_DecodedPsi1 p;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mac08_05DecodePacketSystemInformation1(m.data(), 23, &p));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Psi1);

// One iteration decodes both messages, so the time reported is for the pair.
void BM_TwoMessageImmediateAssignment(benchmark::State& state) {
  Cell();
  const std::vector<u8> c = Ia(true), t = Ia(false);
  t_mac_ImmediateAssignment ia;
  std::memset(&ia, 0xFF, sizeof ia);
  // Both calls fill the same ia, the channel first. v_UpOrDw is checked only after the second.
  if (mac08_14DecodeCcchImmediateAssignment(c.data(), MAC_IA_SIZE, &ia) != 0 ||
      mac08_14DecodeCcchImmediateAssignment(t.data(), MAC_IA_SIZE, &ia) != 0 || ia.v_UpOrDw != 1) {
    state.SkipWithError("not decoded");
  }
  for (auto _ : state) {
    // Each pair starts from an unfilled ia, not the previous result. The fill is part of the
    // measured time.
    std::memset(&ia, 0xFF, sizeof ia);
    benchmark::DoNotOptimize(mac08_14DecodeCcchImmediateAssignment(c.data(), MAC_IA_SIZE, &ia));
    benchmark::DoNotOptimize(mac08_14DecodeCcchImmediateAssignment(t.data(), MAC_IA_SIZE, &ia));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoMessageImmediateAssignment);

void BM_PacketUplinkAckNack(benchmark::State& state) {
  Cell();
  // From the packet control unit's PACCH: TFI 0, CS-2, the contention
  // resolved with the TLLI, no final acknowledgement.
  const u8 m[22] = {0x24, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x6F, 0x55, 0x84, 0x55, 0x98, 0x01, 0x4B, 0x2B, 0x2B, 0x2B, 0x2B};
  t_rlu_PacketUplinkAckNack a;
  // Here 0 means failure, the reverse of the mac08 decoders above.
  if (rlu26_01DecodePacketUplinkAckNack(m, sizeof m, 0, &a) == 0 || !a.v_ContResolPresent) {
    state.SkipWithError("not decoded");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(rlu26_01DecodePacketUplinkAckNack(m, sizeof m, 0, &a));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PacketUplinkAckNack);

// The request itself only names its kind; the TFI and channel description are set in MAC's own
// uplink TBF data.
void BM_InTbfResourceRequest(benchmark::State& state) {
  Cell();
  s_mac_UplinkTbf.v_UpTfi = 5;
  s_mac_UplinkTbf.s_ChannelReqDesc = {9, 1, 1, 0, 0x1234, 0};
  u8 block[MAC_CTRL_BLOCK_SIZE];
  // Padded once, outside the timing; later iterations encode over the earlier output.
  std::memset(block, LINT_PADDING, sizeof block);
  const t_mac_PacketResourceRequest r{MAC_PRR_IN_TBF};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mac09_00EncodePacketResourceRequest(&r, block, 0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InTbfResourceRequest);

}  // namespace

BENCHMARK_MAIN();
