// The scanners over a full 1,920-byte text (numbers, URLs, e-mail), the
// user-data header decoder, and the send requests of a 12-part message
// built from its chain of packets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "smsint.h"
#include "smsscan.h"
#include "smssend.h"

namespace {

std::string Text() {
  // One piece is 125 characters, so 1,920 bytes hold 15 whole copies and 45 characters more,
  // ending after "see". Besides plain cases it has a number broken by a hyphen and a space, an
  // upper-case WWW and an address with two dots in a row.
  const std::string piece =
      "Call 012-345 6789 or +49 30 123456 today; see WWW.Example.com/a?b=1 and http://www.x.org. "
      "Mail jo.x@ex.com or a@b..c thanks! ";
  std::string t;
  while (t.size() < SMS_CUT_TEXT_MAX) t += piece;
  t.resize(SMS_CUT_TEXT_MAX);
  return t;
}

void BM_CutNumbers(benchmark::State& state) {
  const std::string t = Text();
  for (auto _ : state) benchmark::DoNotOptimize(smsCutNumFromSmsText(t.c_str(), "+4930111", 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_CutNumbers);

void BM_ExtractUrls(benchmark::State& state) {
  const std::string t = Text();
  // One result buffer serves every pass, so its allocation stays out of the timing.
  std::vector<char> list(SMS_CUT_LIST_SIZE);
  for (auto _ : state) benchmark::DoNotOptimize(sms5_07ExtractUrl(t.c_str(), list.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ExtractUrls);

void BM_ExtractEmails(benchmark::State& state) {
  const std::string t = Text();
  std::vector<char> list(SMS_CUT_LIST_SIZE);
  for (auto _ : state) benchmark::DoNotOptimize(sms5_07ExtractEmail(t.c_str(), list.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ExtractEmails);

void BM_DecodeHeader(benchmark::State& state) {
  // 11 octets follow the length: element 0x00 with reference 7, two parts, part 1, then element
  // 0x05 with the port pair 0x1581 and 0. 2 + 3 + 2 + 4 = 11.
  const u8 h[] = {11, 0x00, 3, 7, 2, 1, 0x05, 4, 0x15, 0x81, 0x00, 0x00};
  for (auto _ : state) {
    // Cleared in every pass, so nothing decoded earlier is left in it; the clearing is part of the
    // time.
    t_SmsUdhDecode d{};
    benchmark::DoNotOptimize(sms2_34DecodeSmsUdh(&d, h));
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DecodeHeader);

void BM_SendRequestsOf12Parts(benchmark::State& state) {
  std::vector<SMS_PACKET_LIST> parts(12);
  for (u8 k = 0; k < 12; ++k) {
    SMS_PACKET& p = parts[k].s_Packet;
    std::memset(&p, 0xFF, sizeof p);
    // 0x41 is a SUBMIT with a header and no validity period. The swapped digits 0x01, 0x20 read
    // 1002, the number given to the builder below. The length 160 is in septets: 140 octets, 6 of
    // header and 134 of text.
    const u8 t[] = {0x41, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, 160, 5, 0x00, 3, 42, 12, static_cast<u8>(k + 1)};
    std::memcpy(p.a_Tpdu, t, sizeof t);
    std::memset(p.a_Tpdu + sizeof t, 'a', 140 - 6);
    // The links point into the vector, which has its full size from the start; growing it later
    // would leave them dangling.
    parts[k].p_Next = k + 1 < 12 ? &parts[k + 1] : nullptr;
  }
  std::strcpy(ga_ServiceCentreNumber, "+4930111");
  gs_Sms_ProfileInfo.v_SmsValidTimePeriod = 167;
  t_spm_AppiSendMsgReq r;
  for (auto _ : state) {
    u8 n = 0;
    // n follows the list from 0, so n == 11 is true for the twelfth packet alone, the last of the
    // message.
    for (const SMS_PACKET_LIST* p = parts.data(); p != nullptr; p = p->p_Next, ++n)
      if (!sms1_BuildSendReq(&p->s_Packet, n == 11, "1002", &r)) state.SkipWithError("packet");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 12));
}
BENCHMARK(BM_SendRequestsOf12Parts);

}  // namespace

BENCHMARK_MAIN();
