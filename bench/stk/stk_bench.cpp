// The SIM toolkit: decoding a call-control answer that turns a USSD request
// into a call with an alpha identifier, and building a call-control
// envelope with capability parameters and the location. The supervisor
// trace: one MMS record formatted and copied into the RAM ring.
#include <benchmark/benchmark.h>

#include <cstring>

#include "fixture.h"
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
