// Power and interference measurement jobs, the dummy pattern, and the
// readers of the two measurements.
#include "dspcmd.h"
#include "dsprf.h"

namespace {

enum : u16 { POWER = 0x402C, INTERFERENCE = 0x4034, DUMMY = 0x80C8 };
enum : u32 { P0 = 0x04E00000, ADZ = 0x06A00009 };

// The 20 words are ten of head, eight from dsp_RxBlock (four serial words of two each) and two
// from dsp_Trailer; the low byte of 0x1114 repeats that length. When dsp_TxAppend gives null, the
// job is dropped before a job word is taken and p stays as it was.
void PowerJob(t_dsp_RxParam* p, s16 vp_Pref, u16 vp_Gain) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  u16* w = dsp_TxAppend(20);
  if (!w) return;
  // Bit 4 carries the end-of-period flag; DSP1_1ReadPowerMeasure takes it back from the same bit
  // of v_dsp_MsgId.
  const u16 jw = dsp0_NewJobWord(static_cast<u8>((p->EndReportingPeriod & 1) << 4));
  p->ProcId = POWER;
  p->QueueType = 0;
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  const u16 al_Head[] = {0x1114, jw, POWER, static_cast<u16>(vp_Pref), static_cast<u16>(dc.I), static_cast<u16>(dc.Q),
                         0x9094, 0x0050, static_cast<u16>(p->Start & 0x3FFF), 0x000E};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, vp_Gain), vl_Band, 0x19010001);
}

}  // namespace

void DSP1_0CtrlPowerMeasure(t_dsp_RxParam* p) {
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  PowerJob(p, rx.Pref, rx.Agc);
}

void DSP1_2CtrlPowerMeasureBis(t_dsp_RxParam* p, u16 vp_Dac) { PowerJob(p, 0, vp_Dac); }

void DSP1_3CtrlOptionalPowerMeasure(t_dsp_RxParam*) {}

void DSP1_1ReadPowerMeasure(t_dsp_PwResult* r) {
  r->EndReportingPeriod = static_cast<u8>((v_dsp_MsgId >> 4) & 1);
  const s16 v = static_cast<s16>(a_Dsp_JobResult[v_dsp_QueueId % DSP_NB_QUEUES].words[0]);
  // The tests run from the lowest limit up, so the first match decides: -850 misses -880, meets
  // -848 and becomes -862, while -799 stays as it is.
  s16 d = 0;
  if (v <= -880)
    d = 16;
  else if (v <= -848)
    d = 12;
  else if (v <= -816)
    d = 8;
  else if (v <= -800)
    d = 4;
  r->PowerValue = static_cast<s16>(v - d);
}

void DSP1_4CtrlInterferenceMeasure(t_dsp_InterfParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  u16* w = dsp_TxAppend(25);
  if (!w) return;
  // TS_Inter itself forms the high byte of the job word, because DSP1_5ReadInterferenceMeasure
  // reads the number of valid results from v_dsp_MsgId >> 8. dsp0_NewJobWord is not called, so
  // v_dsp_JobId is set here.
  const u16 jw = static_cast<u16>(p->TS_Inter << 8);
  v_dsp_JobId = jw;
  p->ProcId = INTERFERENCE;
  p->QueueType = 0;
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  const u16 al_Head[] = {0x1119,
                         jw,
                         INTERFERENCE,
                         static_cast<u16>(rx.Pref),
                         static_cast<u16>(dc.I),
                         static_cast<u16>(dc.Q),
                         0x9094,
                         0x0138,
                         p->TS_Inter,
                         static_cast<u16>(p->Start & 0x3FFF),
                         static_cast<u16>(0x000E + 2 * p->TS_Inter)};
  for (u16 v : al_Head) *w++ = v;
  w = dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc);
  // Both branches write two serial words, so the fixed length of 25 holds with or without an ADC
  // reading.
  if (v_bai_ADC_nb2send && !v_dsp_waitframe && !v_dsp_Forbid_Other_ADC_Reading && !v_dsp_Forbid_All_ADC) {
    const u8 c = dsp_TakeAdc();
    w = dsp_PutSerial(w, 0x04A00009u | static_cast<u32>((c + 6) & 0xF) << 12);
    w = dsp_PutSerial(w, ADZ);
  } else {
    w = dsp_PutSerial(w, P0);
    w = dsp_PutSerial(w, P0);
  }
  dsp_Trailer(w, vl_Band, 0x19010401);
}

void DSP1_5ReadInterferenceMeasure(t_dsp_InterfResult* r) {
  const u32 k = v_dsp_MsgId >> 8;
  const u16* pl_Slot = a_Dsp_JobResult[v_dsp_QueueId % DSP_NB_QUEUES].words;
  // With k = 3, entries 0 to 2 are copied and 3 to 7 become zero; a k above 8 is cut off by the
  // loop.
  for (u32 i = 0; i < 8; ++i) r->Interference_meas[i] = i < k ? static_cast<s16>(pl_Slot[i]) : s16{0};
}

void DSP1_6CtrlInsertDummyPattern(t_dsp_DummyParam* p) {
  // The shift is stored in the caller's struct, even if the append then fails, so a second call
  // with the same struct adds 344 again.
  p->Start = static_cast<s16>(p->Start + 344);
  u16* w = dsp_TxAppend(5);
  if (!w) return;
  const u16 al_Job[] = {0x1105, dsp0_NewJobWord(0xA7), DUMMY, static_cast<u16>(p->Start), 2};
  for (u16 v : al_Job) *w++ = v;
}
