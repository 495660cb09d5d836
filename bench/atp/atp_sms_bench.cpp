// One +CMGR answer written from the SMS supervisor's confirmation: the
// record of a received "hello" in PDU mode (hex of the SC address and
// TPDU) and its decoded form in text mode with +CSDH=1 (header fields,
// time, UTF-8 text), without and with the phonebook's name of the sender,
// up to the data request's text in a_atp_Result.
#include <benchmark/benchmark.h>

#include <cstring>

#include "atp9sms.h"
#include "atprig.h"
#include "fixture.h"

namespace {

const u8 ka_Record[] = {SPM_TO_BE_READ, 0x07, 0x91, 0x94, 0x71, 0x00, 0x00, 0x00, 0xF0, 0x04, 0x07, 0x91,
                        0x94, 0x21, 0x43, 0xF5, 0x00, 0x00, 0x42, 0x21, 0x61, 0x10, 0x02, 0x03, 0x40,
                        0x05, 0xE8, 0x32, 0x9B, 0xFD, 0x06};

struct Rig {
  Rig() {
    fixture_PowerOn();
    atprig::Start();
    atprig::Ticks(100);
    std::memset(a_Record, 0xFF, sizeof a_Record);
    std::memcpy(a_Record, ka_Record, sizeof ka_Record);
    spm2_5DecodeSms(a_Record + 1, sizeof a_Record - 1, &s_Sms, SPM_TO_BE_READ, SPM_UD_RAW);
    s_atp_SmsPending.v_Command = ATP_SMS_CMGR;
  }
  ~Rig() {
    s_atp_SmsPending.v_Command = ATP_SMS_NONE;
    atprig::Stop();
  }
  u8 a_Record[ATP_SMS_RECORD];
  t_spm_Sms s_Sms;
};

void BM_CmgrAnswerPdu(benchmark::State& state) {
  Rig r;
  for (auto _ : state) {
    const u16 n = atp1_FillPduAnswer(0, r.a_Record, sizeof r.a_Record, 0, false);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_CmgrAnswerPdu);

void BM_CmgrAnswerText(benchmark::State& state) {
  Rig r;
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CSDH, 1, 1);
  for (auto _ : state) {
    const u16 n = atp1_137FillAnswerMsg(0, r.s_Sms, 0, false);
    benchmark::DoNotOptimize(n);
  }
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CSDH, 1, 0);
}
BENCHMARK(BM_CmgrAnswerText);

// The same with the phonebook's name of the sender (a UCS2 card record).
void BM_CmgrAnswerTextNamed(benchmark::State& state) {
  Rig r;
  t_spd_RecordAppi sl_Name{};
  sl_Name.v_Alphabet = 2;
  const u8 ka_Name[] = {0x80, 0x05, 0x00, 'A', 0x00, 'l', 0x00, 'i', 0x00, 'c', 0x00, 'e'};
  std::memcpy(sl_Name.a_Name, ka_Name, sizeof ka_Name);
  for (auto _ : state) {
    const u16 n = atp1_137FillAnswerMsg(0, r.s_Sms, 0, false, &sl_Name);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_CmgrAnswerTextNamed);

}  // namespace

BENCHMARK_MAIN();
