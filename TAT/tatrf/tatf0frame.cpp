// Factory-test RF family, frame side: the scenario and its slots, the frame
// routine, the expected DSP results and the measurements.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dspcmd.h"
#include "rtke.h"
#include "tataudio.h"
#include "tatrf.h"
#include "tatrfint.h"
#include "tattop.h"

t_tatrf_Flags s_tatrf_Flags;
t_dsp_TatRadioProgramming* p_tatdsp_SlotResourceSaved;
t_dsp_TatRadioProgramming* p_tatdsp_ScenarioSaved;
u8 v_tatdsp_SlotCfg_Status;
u8 v_tatdsp_PowerMeasSlot, v_tatdsp_RxPowerMeasSlot, v_tatdsp_OffsetMeasSlot, v_tatdsp_InterefenceMeasSlot;
s8 v_tatrf_RestNbMeasure;
s32 v_tatrf_RadioTemperature;
t_tatrf_Accumulators* p_tatrf_Accumulators;
u16 v_tatrf_RxFreq, v_tatrf_TxFreq, v_tatrf_MonFreq;
s8 v_tatrf_Attenuation;
u8 v_tatrf_RxMode = 255, v_tatrf_SynteMode, v_tatrf_TxLevel;
void (*p_tatrf_RadioTest)() = din0_5NullProcedure;
void (*p_tatrf_RxPowerMeasure)(u16, u8) = tatrf_NoSlotRoutine;
void (*p_tatrf_TxBurstGeneration)(u16, u8) = tatrf_NoSlotRoutine;
void (*p_tatrf_TxBurstGenerationSaved)(u16, u8) = tatrf_NoSlotRoutine;
void (*p_tatrf_MonPowerMeasure)(u16, u8) = tatrf_NoSlotRoutine;
void (*p_tatrf_SendDspCommands)();

namespace {

// Storage of the scenario, the saved scenario and the accumulators: taken
// once, pointed at while in use.
t_dsp_TatRadioProgramming s_Scenario, s_Saved;
t_tatrf_Accumulators s_Accumulators;

// Expected results: one ring per DSP result queue.
enum : u8 { RING = 25 };
// First in, first out: v_Read is the oldest code and the free place is (v_Read + v_Count) % RING,
// so v_Read 23 with 4 waiting writes at 2. Codes are matched to results by order alone.
struct t_Ring {
  u16 a_Code[RING];
  u8 v_Read, v_Count;
};
t_Ring a_Rings[DSP_NB_QUEUES];

// Last-kind results still to come before the measurement report goes out.
u8 v_LastPending;
// Frames left of a DC-offset measurement.
u8 v_OffsetFrames;

enum : u16 { RX_SLOT_DEF = 0x0D6D, TX_SLOT_DEF = 0x0753 };
enum : u16 { OFFSET_RESULT = 0x6918, POWER_RESULT = 0x6910 };

// Sends as the TAT process of the transmitter's own instance. A refused send releases the message
// here, so a caller must not use pp_Msg after the call.
void SendMain(t_ProcessIdentity vp_Transmitter, u16 vp_Command, t_MsgHeader* pp_Msg) {
  tattop_Put16(pp_Msg, TATTOP_COMMAND, vp_Command);
  if (Rtk05_2SendMsgToProcess(vp_Transmitter, rtk_MakeIdentity(rtk_IdentityInstance(vp_Transmitter), PROCESS_TAT),
                              TAT_MAIN_REQ, pp_Msg) != RTK_OK)
    RtkReleaseMemory(pp_Msg);
}

// The null check drops a result that arrives after the accumulators are released. The first value
// of a measurement sets both minimum and maximum, because they start at opposite ends of s16.
void UpdateSlot(u8 vp_Slot, s16 vp_Value) {
  t_tatrf_Accumulators* a = p_tatrf_Accumulators;
  if (a == nullptr) return;
  const u8 s = vp_Slot & 7;
  if (vp_Value < a->a_Min[s]) a->a_Min[s] = vp_Value;
  if (vp_Value > a->a_Max[s]) a->a_Max[s] = vp_Value;
  a->a_Sum[s] += vp_Value;
  if (a->a_tatdsp_NbMeasForThisSlot[s] < 255) ++a->a_tatdsp_NbMeasForThisSlot[s];
}

// Slots without results are skipped, and the overall average is the mean of the slot averages, not
// of the single values: slots at -400 and -150 give -275. With no results it is 0, which also
// avoids dividing by zero.
void SendPowerReport() {
  const t_tatrf_Accumulators* a = p_tatrf_Accumulators;
  t_MsgHeader* m = tattop_NewMsg(TATRF_POWER_RESULT_LENGTH);
  if (m == nullptr) return;
  s32 vl_Sum = 0;
  u8 vl_Slots = 0;
  for (u8 s = 0; a != nullptr && s < TATRF_SLOTS; ++s) {
    const u8 n = a->a_tatdsp_NbMeasForThisSlot[s];
    if (n == 0) continue;
    const s16 vl_Average = static_cast<s16>(a->a_Sum[s] / n);
    // Eight bytes per slot, the last two left alone. Slot 1 starts at 12 + 8 = 20 and slot 7 at
    // 68, ending just before the overall average at 76.
    const u16 o = static_cast<u16>(TATRF_RESULT_AT + 8 * s);
    tattop_Put16(m, o, static_cast<u16>(a->a_Min[s]));
    tattop_Put16(m, o + 2, static_cast<u16>(vl_Average));
    tattop_Put16(m, o + 4, static_cast<u16>(a->a_Max[s]));
    vl_Sum += vl_Average;
    ++vl_Slots;
  }
  tattop_Put16(m, TATRF_POWER_AVERAGE, static_cast<u16>(vl_Slots ? vl_Sum / vl_Slots : 0));
  SendMain(v_tatrf_PowerMeasureTransmitter, POWER_RESULT, m);
}

void SendOffsetReport(const t_dsp_DcOffsetMeasure& r) {
  t_MsgHeader* m = tattop_NewMsg(TATRF_OFFSET_RESULT_LENGTH);
  if (m == nullptr) return;
  tattop_Put16(m, TATRF_RESULT_AT, static_cast<u16>(r.IOffset1));
  tattop_Put16(m, TATRF_RESULT_AT + 2, static_cast<u16>(r.QOffset1));
  tattop_Put16(m, TATRF_RESULT_AT + 4, static_cast<u16>(r.IOffset2));
  tattop_Put16(m, TATRF_RESULT_AT + 6, static_cast<u16>(r.QOffset2));
  SendMain(v_tatrf_RxOffsetTransmitter, OFFSET_RESULT, m);
}

// Kind in bits 8-11, slot type in bits 4-7, slot in bits 0-2: kind 5, type 6, slot 3 gives 0x563.
// tatf0_02JobControl reads kind and slot back out when the result arrives.
u16 Id(u8 vp_Kind, u16 vp_Type, u8 vp_Slot) {
  return static_cast<u16>(vp_Kind << 8 | (vp_Type & 0xF) << 4 | (vp_Slot & 7));
}

// A measured slot at rest: type 0, its radio fields kept for the next
// measurement.
void StopSlot(t_dsp_TatTypeRadioResource& r, u8 s) {
  r.type_resource = TATRF_SLOT_NONE;
  r.return_id = Id(TATRF_KIND_NONE, 0, s);
}

// A last result of a measured slot; the report goes out with the last one.
void MarkLast(t_dsp_TatTypeRadioResource& r, u8 vp_Kind) {
  // Replaces only the kind nibble, so type and slot survive: 0x321 becomes 0x421.
  r.return_id = static_cast<u16>((r.return_id & 0xF0FF) | vp_Kind << 8);
  ++v_LastPending;
}

// Step 4 of the frame routine.
void CountMeasurement() {
  t_dsp_TatRadioProgramming* p = p_tatdsp_SlotResourceSaved;
  if (v_OffsetFrames > 0 && --v_OffsetFrames == 0) {
    s_tatrf_Flags.v_tatrf_OffsetMeasureInProgress = false;
    for (u8 s = 0; s < TATRF_SLOTS; ++s)
      if (v_tatdsp_OffsetMeasSlot >> s & 1) StopSlot(p->a_dsp_TatTypeRadioResource[s], s);
  }
  if (v_tatrf_RestNbMeasure <= 0) return;
  --v_tatrf_RestNbMeasure;
  // The current frame has already gone to the DSP, so marking at 1 left affects the next frame,
  // the last one. A count of 3 goes 2, 1 (marked), 0 (ended). A count that starts at 1 skips this
  // step, so its slots must be marked before the first frame.
  if (v_tatrf_RestNbMeasure == 1) tatrf_MarkLastReports();
  if (v_tatrf_RestNbMeasure == 0) tatrf_EndMeasurement();
}

// The hopping synthesizer: transmit, receive or one of each in turn.
void Hopping(u16, u8) {
  // Mode 0 transmits each frame, mode 2 alternates, other modes receive. The toggle flips before
  // it is read, so from false the first frame transmits.
  bool vl_Tx = v_tatrf_SynteMode == 0;
  if (v_tatrf_SynteMode == 2) {
    s_tatrf_Flags.v_tatrf_Toggle = !s_tatrf_Flags.v_tatrf_Toggle;
    vl_Tx = s_tatrf_Flags.v_tatrf_Toggle;
  }
  if (vl_Tx) {
    t_dsp_TxParam x{};
    x.Start = v_tatrf_SynteMode == 2 ? s16{0} : s16{1875};
    x.Freq = v_tatrf_TxFreq;
    x.BurstNumber = 2;
    x.InfoBuffId = true;
    x.FreqBand = tat55_01FillFreqBand(v_tatrf_TxFreq);
    DSP5_2CtrlTxNormalBurst(&x);
    return;
  }
  t_dsp_RxParam x{};
  x.Freq = v_tatrf_RxFreq;
  x.BurstNumber = 2;
  x.CmiBuffId = 1;
  x.FreqBand = tat55_01FillFreqBand(v_tatrf_RxFreq);
  DSP5_1CtrlRxNormalBurst(&x);
  // With the no-report kind, the receive result still uses up a code on its queue and is then
  // ignored, which keeps later codes in step with their results.
  tatf0_03Expect({x.ProcId, static_cast<u8>(x.QueueType), Id(TATRF_KIND_NONE, TATRF_SLOT_RX_GSM, 0)});
}

}  // namespace

// ---- Shared with the commands ------------------------------------------------------

void tatf0_07FrameInitialization() {
  if (p_tatdsp_SlotResourceSaved != nullptr) return;
  s_Scenario = {};
  p_tatdsp_SlotResourceSaved = &s_Scenario;
  v_tatdsp_SlotCfg_Status = TATRF_STATUS_IDLE;
}

t_dsp_TatRadioProgramming* tatrf_SaveBlock() { return &s_Saved; }

// Hands out the one static block and resets it each time, so a new measurement starts without
// values from the last.
void tatrf_AllocateAccumulators() {
  t_tatrf_Accumulators& a = s_Accumulators;
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    a.a_Min[s] = 32767;
    a.a_Max[s] = -32768;
    a.a_Sum[s] = 0;
    a.a_tatdsp_NbMeasForThisSlot[s] = 0;
  }
  p_tatrf_Accumulators = &a;
  s_tatrf_Flags.v_tatrf_PowerMeasureMemAlloc = true;
}

void tatrf_ReleaseAccumulators() {
  p_tatrf_Accumulators = nullptr;
  s_tatrf_Flags.v_tatrf_PowerMeasureMemAlloc = false;
}

void tatrf_StartOffsetFrames(u8 vp_Frames) { v_OffsetFrames = vp_Frames; }

void tatrf_MarkLastReports() {
  t_dsp_TatRadioProgramming* p = p_tatdsp_SlotResourceSaved;
  // Counts from zero the last results due, which tatf0_02JobControl then counts down: power slots
  // 1 and 2 give 2.
  v_LastPending = 0;
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    t_dsp_TatTypeRadioResource& r = p->a_dsp_TatTypeRadioResource[s];
    if (v_tatdsp_PowerMeasSlot >> s & 1) MarkLast(r, TATRF_KIND_POWER_LAST);
    if (v_tatdsp_RxPowerMeasSlot >> s & 1) MarkLast(r, p->GPRSMode ? TATRF_KIND_RX_GPRS_LAST : TATRF_KIND_RX_GSM_LAST);
  }
  // One result covers a run of interference slots.
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    if (!(v_tatdsp_InterefenceMeasSlot >> s & 1)) continue;
    MarkLast(p->a_dsp_TatTypeRadioResource[s], TATRF_KIND_INTERF_LAST);
    // Each slot of the run is marked, but the extra ones take back their count because the run
    // yields one result. Slots 4, 5 and 7 give 2 pending; counting 3 would leave the report
    // waiting.
    while (s + 1 < TATRF_SLOTS && (v_tatdsp_InterefenceMeasSlot >> (s + 1) & 1)) {
      ++s;
      MarkLast(p->a_dsp_TatTypeRadioResource[s], TATRF_KIND_INTERF_LAST);
      --v_LastPending;
    }
  }
}

// The flags are cleared before the null check, so this also works with no scenario. Power and
// interference slots fall to type 0, while receive slots keep their type and get id 0x550 + s,
// whose kind 5 makes their results ignored. A stopped or idle status is left as it is.
// v_LastPending is untouched, so results of the last frame can still complete the report.
void tatrf_EndMeasurement() {
  t_dsp_TatRadioProgramming* p = p_tatdsp_SlotResourceSaved;
  v_tatrf_RestNbMeasure = 0;
  s_tatrf_Flags.v_tatrf_PowerMeasureNotDone = false;
  s_tatrf_Flags.v_tatrf_RxPowerMeasInProgress = false;
  s_tatrf_Flags.v_tatrf_InterfMeasInProgress = false;
  if (p == nullptr) return;
  for (u8 s = 0; s < TATRF_SLOTS; ++s) {
    t_dsp_TatTypeRadioResource& r = p->a_dsp_TatTypeRadioResource[s];
    if ((v_tatdsp_PowerMeasSlot | v_tatdsp_InterefenceMeasSlot) >> s & 1) StopSlot(r, s);
    if (v_tatdsp_RxPowerMeasSlot >> s & 1) r.return_id = static_cast<u16>(0x550 + s);
  }
  if (v_tatdsp_SlotCfg_Status == TATRF_STATUS_MEASURING) v_tatdsp_SlotCfg_Status = TATRF_STATUS_RUNNING;
}

// Codes left behind would be matched to the next results on their queue, so the rings are emptied
// together with the pending count.
void tatrf_ClearExpected() {
  for (t_Ring& r : a_Rings) r = {};
  v_LastPending = 0;
}

void tatrf_InstallHopping(bool vp_On) { p_tatrf_RxPowerMeasure = vp_On ? Hopping : tatrf_NoSlotRoutine; }
bool tatrf_HoppingInstalled() { return p_tatrf_RxPowerMeasure == Hopping; }

void tatrf_NoSlotRoutine(u16, u8) {}

// ---- Frame routine -------------------------------------------------------------------

void tatf0_06DspFrameTreatment() {
  p_tataudio_AudioLoop();
  p_tatrf_RadioTest();
  // Read after the two hooks, so a scenario or status they change counts in this same frame.
  t_dsp_TatRadioProgramming* p = p_tatdsp_SlotResourceSaved;
  const u8 vl_Status = v_tatdsp_SlotCfg_Status;
  if (p == nullptr || vl_Status < TATRF_STATUS_RUNNING) {
    p_tatrf_RxPowerMeasure(RX_SLOT_DEF, 0);
    p_tatrf_TxBurstGeneration(TX_SLOT_DEF, 3);
    p_tatrf_MonPowerMeasure(0, 5);
    // The transmit routine has already run once more in this frame; the saved one takes over from
    // the next.
    if (s_tatrf_Flags.v_tatrf_StopTx) {
      s_tatrf_Flags.v_tatrf_StopTx = false;
      p_tatrf_TxBurstGeneration = p_tatrf_TxBurstGenerationSaved;
    }
  } else {
    if (p->DynamicTxMode) {
      // Every fifth frame steps the levels one code, and slot 3 alone decides the end. From code
      // 17 on GSM 900 and a counter of 0, frames 5 and 10 give 18 and 19, and frame 15 switches
      // the mode off without a step.
      if (++p->Modulo5TxBurstCounter >= 5) {
        p->Modulo5TxBurstCounter = 0;
        t_dsp_TatTypeRadioResource& r3 = p->a_dsp_TatTypeRadioResource[3];
        const u8 vl_Band = r3.s_dsp_TatRadioResource.tx.FreqBand;
        const u8 vl_Weakest = vl_Band == TATRF_BAND_GSM900 || vl_Band == TATRF_BAND_GSM850 ? 19 : 15;
        if (r3.s_dsp_TatRadioResource.tx.PwrLevel == vl_Weakest) {
          p->DynamicTxMode = false;
        } else {
          for (t_dsp_TatTypeRadioResource& r : p->a_dsp_TatTypeRadioResource) tatrf_StepLevel(r, +1);
          p->ChangeOneTxPower = true;
        }
      }
    }
    DSP8_11TATRadioResource(p);
    // These requests hold for one frame and are cleared once DSP8_11TATRadioResource has been
    // called with them. A level change is held over to the next frame when GPRS is being stopped,
    // so it must be tested before StopGPRSMode is cleared.
    p->StartGPRSMode = false;
    p->ChangeAllocation = false;
    if (!p->StopGPRSMode) p->ChangeOneTxPower = false;
    p->StopGPRSMode = false;
    CountMeasurement();
  }
  if (p_tatrf_SendDspCommands != nullptr) p_tatrf_SendDspCommands();
}

// ---- DSP results ---------------------------------------------------------------------

void tatf0_03Expect(t_dsp_TatL1SExpect e) {
  // The queue is the job's low nibble.
  t_Ring& r = a_Rings[(e.QueueType & 0xF) % DSP_NB_QUEUES];
  // A full ring drops the new code and keeps the 25 already waiting.
  if (r.v_Count >= RING) return;
  r.a_Code[(r.v_Read + r.v_Count) % RING] = e.Expected_Code;
  ++r.v_Count;
}

u8 tatrf_ExpectedCount(u8 vp_Queue) { return a_Rings[vp_Queue % DSP_NB_QUEUES].v_Count; }

void tatf0_02JobControl() {
  const u8 q = v_dsp_QueueId % DSP_NB_QUEUES;
  t_Ring& ring = a_Rings[q];
  if (ring.v_Count == 0) return;
  const u16 c = ring.a_Code[ring.v_Read];
  // Taken off before the kind is looked at, so the result uses up its code on the early returns
  // below too.
  ring.v_Read = static_cast<u8>((ring.v_Read + 1) % RING);
  --ring.v_Count;
  const u8 vl_Kind = c >> 8 & 0xF;
  const u8 vl_Slot = c & 7;
  const u16* w = a_Dsp_JobResult[q].words;
  switch (vl_Kind) {
    case TATRF_KIND_OFFSET: {
      t_dsp_DcOffsetMeasure m{static_cast<s16>(w[0]), static_cast<s16>(w[1]), static_cast<s16>(w[2]),
                              static_cast<s16>(w[3])};
      DSP7_6ReadDcOffsetMeasure(&m);
      if (!s_tatrf_Flags.v_tatrf_OffsetMode) SendOffsetReport(m);
      return;
    }
    case TATRF_KIND_POWER:
    case TATRF_KIND_POWER_LAST: {
      t_dsp_PwResult r{};
      DSP1_1ReadPowerMeasure(&r);
      UpdateSlot(vl_Slot, r.PowerValue);
      break;
    }
    case TATRF_KIND_RX_GSM:
    case TATRF_KIND_RX_GSM_LAST:
    case TATRF_KIND_RX_GPRS:
    case TATRF_KIND_RX_GPRS_LAST:
      UpdateSlot(vl_Slot, static_cast<s16>(w[0]));
      break;
    case TATRF_KIND_INTERF:
    case TATRF_KIND_INTERF_LAST: {
      // Bits 12-15 hold the number of slots the result covers: 0x2A94 is two slots from slot 4, so
      // words 0 and 1 go to slots 4 and 5. The second bound stops a run at slot 7.
      const u8 n = c >> 12;
      for (u8 k = 0; k < n && vl_Slot + k < TATRF_SLOTS; ++k)
        UpdateSlot(static_cast<u8>(vl_Slot + k), static_cast<s16>(w[k]));
      break;
    }
    case TATRF_KIND_NONE:
      return;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, TATRF_GD_RESULT_KIND | (c >> 8));
      return;
  }
  const bool vl_Last = vl_Kind == TATRF_KIND_POWER_LAST || vl_Kind == TATRF_KIND_RX_GSM_LAST ||
                       vl_Kind == TATRF_KIND_RX_GPRS_LAST || vl_Kind == TATRF_KIND_INTERF_LAST;
  // The zero check keeps the u8 counter from wrapping to 255. With two slots measured, the first
  // last result leaves 1 and the second sends the report.
  if (!vl_Last || v_LastPending == 0) return;
  if (--v_LastPending == 0) SendPowerReport();
}

// The accumulator storage needs no clearing here, as tatrf_AllocateAccumulators resets it at each
// use. With a null scenario pointer the frame routine takes the single-burst path.
void tatrf_Reset() {
  s_tatrf_Flags = {};
  s_Scenario = {};
  s_Saved = {};
  p_tatdsp_SlotResourceSaved = nullptr;
  p_tatdsp_ScenarioSaved = nullptr;
  v_tatdsp_SlotCfg_Status = TATRF_STATUS_NONE;
  v_tatdsp_PowerMeasSlot = v_tatdsp_RxPowerMeasSlot = v_tatdsp_OffsetMeasSlot = v_tatdsp_InterefenceMeasSlot = 0;
  v_tatrf_RestNbMeasure = 0;
  v_tatrf_RadioTemperature = 0;
  p_tatrf_Accumulators = nullptr;
  v_tatrf_RxFreq = v_tatrf_TxFreq = v_tatrf_MonFreq = 0;
  v_tatrf_Attenuation = 0;
  v_tatrf_RxMode = 255;
  v_tatrf_SynteMode = 0;
  v_tatrf_TxLevel = 0;
  p_tatrf_RadioTest = din0_5NullProcedure;
  p_tatrf_RxPowerMeasure = tatrf_NoSlotRoutine;
  p_tatrf_TxBurstGeneration = tatrf_NoSlotRoutine;
  p_tatrf_TxBurstGenerationSaved = tatrf_NoSlotRoutine;
  p_tatrf_MonPowerMeasure = tatrf_NoSlotRoutine;
  p_tatrf_SendDspCommands = nullptr;
  v_OffsetFrames = 0;
  tatrf_ClearExpected();
  tatrf_ResetCommands();
}
