// The phone-memory store loaded whole (200 records, a third of them in
// chains of three) with both lists built and sorted; 300 inbox entries
// (100 SIM records, 200 phone records) inserted and sorted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ffsrig.h"
#include "fixture.h"
#include "gfl.h"
#include "rtkcore.h"
#include "smsint.h"
#include "tfsapp.h"

namespace {

// A received record, its time stamp's seconds from n.
t_sms_Decode Record(u16 n) {
  t_sms_Decode r;
  std::memset(&r, 0, sizeof r);
  // The chain of n = 9, 10, 11 gets 3, 7 and 1. Nine of the 22 chains hold one record with status
  // 7 and so reach both lists: 134 + 22 + 9 gives the 165 that the load checks.
  r.v_Status = n % 3 == 0 ? 3 : n % 5 == 0 ? 7 : 1;
  r.a_BCDScad[1] = 0x81;
  const bool submit = r.v_Status == 7;
  r.v_Mti = submit ? 0x01 : 0x04;
  // Eight digits with swapped nibbles. The sixth is n / 3 % 10, so the three parts of a chain
  // share one number: n = 9 to 11 all give 01234367.
  const u8 a[] = {8, 0x81, 0x10, 0x32, static_cast<u8>(n / 3 % 10 << 4 | 4), 0x76};
  std::memcpy(r.a_BCDOaDa, a, sizeof a);
  r.v_Dcs = 0x04;
  if (!submit) {
    // Nibbles are swapped here too: n = 13 gives hour octet 0x31 (13), minute octet 0x01 (10) and
    // second octet 0x30 (03).
    const u8 t[] = {0x62, 0x21, 0x51, static_cast<u8>(n % 24 / 10 | (n % 24 % 10) << 4), static_cast<u8>(n % 6), static_cast<u8>(n % 10 << 4), 0};
    std::memcpy(r.a_VpScts, t, 7);
  }
  if (n < 66) {
    r.v_Mti |= 0x40;
    // The bit 0x40 set above announces this header. n = 10 becomes reference 3, part 2 of 3.
    const u8 h[] = {5, 0, 3, static_cast<u8>(n / 3), 3, static_cast<u8>(n % 3 + 1)};
    std::memcpy(r.v_Ud, h, sizeof h);
  }
  r.v_Udl = 20;
  sms2_SetMarker(&r);
  return r;
}

bool Start() {
  fixture_PowerOn();
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  sms0_0init();
  sms3_67InitMenuTable(true);
  return true;
}

void BM_LoadFullStore(benchmark::State& state) {
  if (!Start()) state.SkipWithError("file system");
  std::vector<u8> file(SMS_FILE_SIZE);
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) {
    const t_sms_Decode r = Record(n);
    sms2_ToBytes(&r, &file[n * SMS_RECORD_SIZE]);
  }
  tfsWriteOneFile(SMS_DATA, file.data(), SMS_FILE_SIZE);
  for (auto _ : state) {
    // The table is set up again in each pass, or the entries of the pass before would still be
    // counted.
    sms3_67InitMenuTable(false);
    sms1_3MeInit();
    benchmark::DoNotOptimize(gv_NbInboxList);
  }
  // 134 single records, the chains counted once per list they reach.
  if (gv_NbInboxList + gv_NbOutboxList != 165) state.SkipWithError("lists");
  ffsr_Shutdown();
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMicrosecond);

void BM_Insert300AndSort(benchmark::State& state) {
  if (!Start()) state.SkipWithError("file system");
  gv_NbSimRecords = SPM_NB_SMS;
  for (u8 p = 1; p <= SPM_NB_SMS; ++p) {
    t_spm_RecordImage& i = a_spm_RecordImage[p - 1];
    std::memset(&i, 0, sizeof i);
    i.v_Status = p % 2 ? 3 : 1;
    std::strcpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "0123456789");
    t_spm_AbsoluteTime& t = i.u_SmsTPDU.s_Deliver.u_SCTS.s_AbsTime;
    std::strcpy(t.a_Year, "26"), std::strcpy(t.a_Month, "12"), std::strcpy(t.a_Day, "15");
    std::strcpy(t.a_Hour, "10"), std::strcpy(t.a_Minute, "11"), std::strcpy(t.a_TimeZone, "00");
    // The other time fields are equal, so only the seconds tell the SIM records apart: p = 13
    // gives "13", p = 25 gives "15". The pairs repeat every 30 records, so the sort also meets
    // equal times.
    t.a_Second[0] = static_cast<char>('0' + p % 6), t.a_Second[1] = static_cast<char>('0' + p % 10);
  }
  std::vector<t_sms_Decode> me;
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) {
    me.push_back(Record(n));
    // Status and type from Record are replaced: every record becomes a received one, and losing
    // the 0x40 bit makes the first 66 single messages. That is what makes 200 inbox entries out of
    // 200 records.
    me.back().v_Status = n % 2 ? 3 : 1;
    me.back().v_Mti = 0x04;
    sms3_29ConvDecodeDataToPhoneRecordImage(&me.back(), &ga_sms_PhoneRecordImage[n]);
  }
  for (auto _ : state) {
    sms3_67InitMenuTable(false);
    // The statuses are put back from the untouched copies in me, so each pass inserts the same
    // input.
    for (u16 n = 0; n < SMS_ME_RECORDS; ++n) ga_sms_PhoneRecordImage[n].v_Status = static_cast<u8>(me[n].v_Status);
    // SIM positions count from 1 and phone records from 0; the last argument, 0 or 1, tells the
    // two stores apart.
    for (u8 p = 1; p <= SPM_NB_SMS; ++p) sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[p - 1], p, 0);
    for (u16 n = 0; n < SMS_ME_RECORDS; ++n) sms3_01SmsInsertMsgIntoMenuTable(&me[n], static_cast<u8>(n), 1);
    sms3_04SmsSortMenuTable(3, SMS_LIST_INBOX);
    benchmark::DoNotOptimize(gv_NbInboxList);
  }
  if (gv_NbInboxList != 300) state.SkipWithError("inbox");
  ffsr_Shutdown();
}
BENCHMARK(BM_Insert300AndSort)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
