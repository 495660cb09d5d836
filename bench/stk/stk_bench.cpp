// The SIM toolkit: decoding a call-control answer that turns a USSD request
// into a call with an alpha identifier, building a call-control envelope
// with capability parameters and the location, and a proactive command
// (DISPLAY TEXT, SELECT ITEM of eight items) made into the MMI's indication
// with its item chain. The supervisor
// trace: one MMS record formatted and copied into the RAM ring.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "rtkmsgtest.h"
#include "stk0int.h"

namespace {

void BM_DecodeControlAnswer(benchmark::State& state) {
  fixture_PowerOn();
  s_stk_Profile.a_Profile[0] = 0xDF;
  s_stk_Profile.a_Profile[1] = 0xFF;
  const u8 answer[] = {0x02, 0x10, 0x86, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9,
                       0x05, 0x06, 'C', 'a', 'l', 'l', ' ', ' '};
  t_upv_CheckRestrictionErr request{};
  request.v_RestrictionType = ACC_RESTRICT_USSD;
  std::strcpy(request.u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString, "*100#");
  t_upv_CheckRestrictionErr record;
  p_stk_SimControl = &record;
  for (auto _ : state) {
    record = request;
    benchmark::DoNotOptimize(stk4_1ScanSimCommand(answer, sizeof answer, STK4_MODE_CONTROL));
    benchmark::DoNotOptimize(record);
  }
  p_stk_SimControl = nullptr;
}
BENCHMARK(BM_DecodeControlAnswer);

void BM_BuildCallControlEnvelope(benchmark::State& state) {
  fixture_PowerOn();
  s_stk_Profile.a_Profile[1] = 0xFF;
  s_stk_LocalInformation = {0x00F1, 0x10, 1, 6969, 2};
  t_upv_CheckRestrictionErr record{};
  record.v_RestrictionType = ACC_RESTRICT_CALL;
  t_upv_CallRestriction& c = record.u_RestrictionData.s_CallRestriction;
  c.s_PhoneNumAndDtmf = {UPV_TONNPI_INTERNATIONAL, UPV_CONFIG_GIVEN, "+123456789"};
  c.s_BcList.s_BcList1 = {3, {0xA0, 0x04, 0x01}};
  p_stk_SimControl = &record;
  u8 buffer[STK_ENVELOPE_BUFFER];
  t_stk_EnvelopesToSend e{};
  for (auto _ : state) {
    e = {STK_ENV_GROUP, STK_ENV_CALL_CONTROL, 0, buffer, nullptr};
    benchmark::DoNotOptimize(stk32_2FillSimControl(&e));
    stk30_4FillTagLengthOfBERTLV(&e);
    benchmark::DoNotOptimize(buffer);
  }
  p_stk_SimControl = nullptr;
}
BENCHMARK(BM_BuildCallControlEnvelope);

// A proactive command as the toolkit takes it from SIM access: its type by
// the decoder, then the indication built and sent. Nobody reads the MMI's
// mailbox here: the kernel starts afresh (untimed) every 32 commands.
void ProactiveToIndication(benchmark::State& state, const std::vector<u8>& vp_Cmd) {
  fixture_PowerOn();
  u64 sent = 0, n = 0;
  for (auto _ : state) {
    if (n++ % 32 == 0) {
      state.PauseTiming();
      if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
      state.ResumeTiming();
    }
    stk4_1ScanSimCommand(vp_Cmd.data(), static_cast<u16>(vp_Cmd.size()), STK4_MODE_PROACTIVE);
    sent += stk21_1ToMmi(vp_Cmd.data(), static_cast<u16>(vp_Cmd.size())) == STK21_SENT;
  }
  // Every command went out (no pool ran dry).
  state.counters["sent"] = benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
  stk21_6FreeItems();
}

void BM_DisplayTextToIndication(benchmark::State& state) {
  std::vector<u8> c{0xD0, 0x00, 0x81, 0x03, 0x01, 0x21, 0x81, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x00, 0x04};
  const char* t = "Your balance is 10 EUR, valid until the end of the month";
  c.insert(c.end(), t, t + std::strlen(t));
  c[12] = static_cast<u8>(1 + std::strlen(t));
  c[1] = static_cast<u8>(c.size() - 2);
  ProactiveToIndication(state, c);
}
BENCHMARK(BM_DisplayTextToIndication);

void BM_SelectItemOfEightToIndication(benchmark::State& state) {
  std::vector<u8> c{0xD0, 0x00, 0x81, 0x03, 0x01, 0x24, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x06, 'C', 'h', 'o', 'o', 's', 'e'};
  for (u8 i = 1; i <= 8; ++i) {
    const u8 item[] = {0x8F, 0x08, i, 'S', 'e', 'r', 'v', 'i', 'c', static_cast<u8>('0' + i)};
    c.insert(c.end(), item, item + sizeof item);
  }
  c[1] = static_cast<u8>(c.size() - 2);
  ProactiveToIndication(state, c);
}
BENCHMARK(BM_SelectItemOfEightToIndication);

void BM_TraceRecordWithRingCopy(benchmark::State& state) {
  fixture_PowerOn();
  upv2_5InitUpvTrace();
  u32 n = 0;
  for (auto _ : state) {
    upv2_1SpvTrace(UPV_TRACE_MMS, "mmsctr1.c", 412, "state %d event 0x%04x length %u", 3, 0x7701, ++n);
    benchmark::DoNotOptimize(gv_UpvRamBuf);
  }
}
BENCHMARK(BM_TraceRecordWithRingCopy);

}  // namespace

BENCHMARK_MAIN();
