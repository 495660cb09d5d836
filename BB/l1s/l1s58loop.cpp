// The frame interrupt: its execution-time statistics, the control loop's
// order of work, the frame counters and the per-mode action.
#include "din3gd.h"
#include "dpw.h"
#include "hostreg.h"
#include "l1s.h"
#include "l1s13access.h"
#include "l1s12idle.h"
#include "l1s16psi.h"
#include "l1s11idle.h"
#include "l1t.h"

// Runs the layer 1 work of one frame interrupt and measures how long it takes. The control loop
// first brings the frame counters up to date, then takes in queued orders, runs the action of the
// current mode, rewinds the expect rings and calls the DSP send last. The steps meet in s_l1s_Gl,
// whose mode selects the action; a mode written by that action is normally acted on in the next
// frame.
t_dsp_RxParam s_l1s_Out;
t_dsp_RxParam s_l1s_Neigh;
t_dsp_CtrlSetPower s_l1s_SetPwr;
t_dsp_StartTch s_l1s_InitTch;
t_dsp_StopTch s_l1s_StopTch;
t_dsp_CipherInit s_l1s_CipherInit;
t_dsp_Time s_l1s_CtxTime;
u8 v_l1s_current_test_mode;
u8 v_l1s_wait_before_tchloop;
u8 v_l1s_load_amr_config;
u8 v_l1s_save_amr_config;
u16 a_l1s_amr_config[3];

namespace {

enum : u32 { TICKS_PER_FRAME = 20000 };
// T2 and T3 repeat together after 26 * 51 = 1326 frames and T1 counts these spans, so all three
// wrap after 2048 * 1326 = 2715648 frames.
enum : u16 { T1_PERIOD = 2048, T2_PERIOD = 26, T3_PERIOD = 51 };

u32 Timebase() { return hostbus_Read16(DSP_TIMEBASE); }

// Keeps vp_Value in vp_Max and its debug copy when it is a new maximum.
void KeepMax(u32 vp_Value, u32& vp_Max, s32& vp_Copy) {
  if (vp_Value > vp_Max) {
    vp_Max = vp_Value;
    vp_Copy = static_cast<s32>(vp_Value);
  }
}

// Paging schedules after the hyperframe wrap; vp_Slept: reached by a
// multi-frame advance.
void RebasePagingAtWrap(bool vp_Slept) {
  // Both callers have already wrapped fn and reduced SleepCounter. Modes above the two packet idle
  // ones match no branch and keep their schedules.
  const s16 X = s_l1s_Gl.SleepCounter;
  const u8 m = s_l1s_Gl.mode;
  if (m < L1S_MODE_PACK_IDLE_51 ||
      (m == L1S_MODE_PACK_IDLE_51 && (s_l1s_Lo.idle.paging_action == 1 || s_l1s_Lo.idle.paging_action == 4))) {
    l1s1_19UpdPagingAtWrapAround();
  } else if (m == L1S_MODE_PACK_IDLE_51) {
    l1s11_RebasePagingAtWrap(X, vp_Slept);
  } else if (m == L1S_MODE_PACK_IDLE_52) {
    l1s12_RebasePagingAtWrap(X, vp_Slept);
  }
}

// Handover end of modes 11 and 18: true when the synchronised handover's
// four access bursts are out and the normal sequence took over.
bool HandoverEnded(bool vp_FullRate) {
  t_ded_local& d = s_l1s_Lo.ded;
  if (d.access_bursts.type != 1 || d.access_bursts_sent != 4) return false;
  // Clearing the type makes the test above fail in later frames, so the switch to the normal mode
  // is made once per handover.
  d.access_bursts.type = 0;
  if (!vp_FullRate) {
    s_l1s_Gl.mode = L1S_MODE_TCH_H;
    l1s4_14HrSeq();
    return true;
  }
  s_l1s_Gl.mode = L1S_MODE_TCH_F;
  if (s_l1s_Gl.chan_desc.mode == 2) dsp7_1CtrlUseDtx(s_l1s_Gl.chan_desc.dtx != 0);
  s_l1s_SetPwr.PwrInd[0] = d.txpwr_ordered;
  s_l1s_SetPwr.TS_nb = 1;
  s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
  l1s4_11TchSeq();
  return true;
}

void TchFullHandover() {
  // On true, HandoverEnded has already run the normal sequence for this frame, so the handover
  // sequence must not run as well.
  if (!HandoverEnded(true)) l1s4_10TchHandoverSeq();
}
void TchHalfHandover() {
  if (!HandoverEnded(false)) l1s4_15HrHandoverSeq();
}

// Per-mode action (step 9).
void RunMode() {
  t_seq_global& g = s_l1s_Gl;
  switch (g.mode) {
    case L1S_MODE_NULL: case L1S_MODE_IDLE:
      l1s1_7IdleSeq();
      break;
    case L1S_MODE_IDLE_ALL_CCCH: case L1S_MODE_FULL_CCCH:
      l1s2_4IdleAllCchSeq();
      break;
    case L1S_MODE_SDCCH:
      l1s3_7SdcchSeq();
      break;
    case L1S_MODE_SDCCH_REQ:
      // A request mode only moves the mode on, so the entering work starts one frame later.
      g.mode = L1S_MODE_SDCCH_ENTER;
      break;
    case L1S_MODE_SDCCH_ENTER:
      l1s3_6SdcchEnterSeq();
      break;
    case L1S_MODE_TCH_F:
      l1s4_11TchSeq();
      break;
    case L1S_MODE_TCH_F_HO:
      TchFullHandover();
      break;
    case L1S_MODE_TCH_REQ:
      g.mode = L1S_MODE_TCH_ENTER;
      break;
    case L1S_MODE_TCH_ENTER:
      l1s4_7TchEnterSeq();
      l1s4_4TchIncFrameNr();
      // Must follow l1s4_7TchEnterSeq, as it tests the mode left by that call, and it relies on
      // the numeric order of the loop-wait modes. With 7, the seventh following frame starts the
      // channel.
      v_l1s_wait_before_tchloop =
          g.mode >= L1S_MODE_TCH_H_HO_LOOP_WAIT && g.mode <= L1S_MODE_TCH_F_HO_LOOP_WAIT ? 7 : 0;
      break;
    case L1S_MODE_TCH_TEST_END:
      l1s4_19TestModeEnd();
      g.mode = L1S_MODE_TCH_STOP;
      break;
    case L1S_MODE_TCH_STOP:
      v_l1s_current_test_mode = 0;
      s_l1s_StopTch.TchType = 0;
      s_l1s_StopTch.SaveConfig = v_l1s_save_amr_config;
      dsp6_1CtrlStopTch(&s_l1s_StopTch);
      g.mode = L1S_MODE_TCH_STOPPED;
      break;
    case L1S_MODE_TCH_H_HO:
      TchHalfHandover();
      break;
    case L1S_MODE_TCH_H:
      l1s4_14HrSeq();
      break;
    case L1S_MODE_TCH_H_HO_LOOP_WAIT:
      // The mode is changed before the handover sequence because HandoverEnded may move it on to
      // L1S_MODE_TCH_H; assigning it afterwards would undo that.
      if (l1s8_7WaitBeforeTchLoop() == 0) g.mode = L1S_MODE_TCH_H_HO;
      TchHalfHandover();
      break;
    case L1S_MODE_TCH_H_LOOP_WAIT:
      if (l1s8_7WaitBeforeTchLoop() == 0) g.mode = L1S_MODE_TCH_H;
      l1s4_14HrSeq();
      break;
    case L1S_MODE_TCH_F_LOOP_WAIT:
      if (l1s8_7WaitBeforeTchLoop() == 0) g.mode = L1S_MODE_TCH_F;
      l1s4_11TchSeq();
      break;
    case L1S_MODE_TCH_F_HO_LOOP_WAIT:
      if (l1s8_7WaitBeforeTchLoop() == 0) g.mode = L1S_MODE_TCH_F_HO;
      TchFullHandover();
      break;
    case L1S_MODE_PACK_IDLE_51:
      l1s11_7IdleSeq();
      break;
    case L1S_MODE_PACK_IDLE_52:
      l1s12_7IdleSeq();
      break;
    case L1S_MODE_PACK_IDLE_52_REQ:
      g.mode = L1S_MODE_PACK_IDLE_52_INIT;
      break;
    case L1S_MODE_PACK_IDLE_52_INIT:
      l1s12_29IdleInitPart2();
      g.mode = L1S_MODE_PACK_IDLE_52;
      l1s12_7IdleSeq();
      break;
    case L1S_MODE_PACK_CCCH_REORG: case L1S_MODE_PACK_CCCH:
      l1s14_4PackFullCcchSeq();
      break;
    case L1S_MODE_PACK_IDLE_52_REORG_REQ:
      g.mode = L1S_MODE_PACK_IDLE_52_REORG_INIT;
      break;
    case L1S_MODE_PACK_IDLE_52_REORG_INIT:
      l1s12_29IdleInitPart2();
      g.mode = L1S_MODE_PACK_IDLE_52_REORG;
      l1s13_1PackFullPccchSeq();
      break;
    case L1S_MODE_PACK_IDLE_52_REORG: case L1S_MODE_PACK_PCCCH:
      l1s13_1PackFullPccchSeq();
      break;
    case L1S_MODE_TRANSFER:
      l1s65_10TranSeq();
      break;
    case L1S_MODE_TRANSFER_REQ:
      // Only entries already pending are moved into the ignore range, so this comes before
      // l1s15_0TranInit: codes appended later keep their plain value.
      l1s8_2ModeIgnDspRead();
      l1s15_0TranInit();
      g.mode = L1S_MODE_TRANSFER_CNF;
      break;
    case L1S_MODE_TRANSFER_FAST_REQ:
      l1s65_10TranSeq();
      g.mode = L1S_MODE_TRANSFER_FAST_INIT;
      break;
    case L1S_MODE_TRANSFER_FAST_INIT:
      // The fast path initialises and confirms in the same frame, whereas the normal request
      // leaves the confirmation to the next one.
      l1s65_41TranInitFast();
      [[fallthrough]];
    case L1S_MODE_TRANSFER_CNF:
      l1s_TransferCnf();
      g.mode = L1S_MODE_TRANSFER;
      l1s65_10TranSeq();
      break;
    case L1S_MODE_TRANSFER_STOP:
      dsp6_7CtrlStopPDTCH(1);
      g.mode = L1S_MODE_TRANSFER_STOPPED;
      g.TestMode = 0;
      l1s_TransferReleaseRxBlocks();
      break;
    default:  // 0, the unused values, 16 and 40: nothing
      break;
  }
}

}  // namespace

void l1s58_9TdmaInterrupt() {
  t_l1s_Dbg& d = s_l1s_Dbg;
  d.FI_L1_Entry = Timebase();
  KeepMax(d.FI_L1_Entry, d.FI_L1_MaxEntry, d.Dbg1);
  l1s58_8ControlLoop();
  d.FI_L1_Exit = Timebase();
  KeepMax(d.FI_L1_Exit, d.FI_L1_MaxExit, d.Dbg2);
  d.FI_L1_Length = d.FI_L1_Exit - d.FI_L1_Entry;
  // The timebase restarts each frame. Entry 19900 and exit 300 differ by -19600, and adding 20000
  // gives 400 ticks; equal readings count as a whole frame.
  if (d.FI_L1_Exit <= d.FI_L1_Entry) d.FI_L1_Length += TICKS_PER_FRAME;
  KeepMax(d.FI_L1_Length, d.FI_L1_MaxLength, d.Dbg3);
}

void l1s58_8ControlLoop() {
  if (RachFlagCount != 0) --RachFlagCount;
  // Comes before l1s59_18CheckQueues, which measures how far ahead an order lies from the counters
  // updated here.
  l1s56_0NewFrame();
  l1t0_1PlayBackFi();
  l1s9_46CheckTempMeasQueue();
  l1s16_28UpdateMode();
  l1s59_18CheckQueues();
  l1s58_5CheckModeQueue();
  s_l1s_Gl.ncell_SCH_active = 0;
  s_l1s_Gl.ncell_BCCH_active = 0;
  RunMode();
  // Runs after the mode's action so that codes appended in this frame count towards the rewind.
  l1s58_10CheckWraparound();
  dsp0_3Send();
}

void l1s6_14SetT123() {
  t_seq_global& g = s_l1s_Gl;
  g.t1 = static_cast<u16>(g.fn / 1326);
  // 42432 is 32 * 1326, a multiple of both periods, so the reduced frame number gives the same T2
  // and T3 as fn.
  g.t2 = static_cast<u8>(g.fn_mod42432 % T2_PERIOD);
  g.t3 = static_cast<u8>(g.fn_mod42432 % T3_PERIOD);
}

void l1s56_0NewFrame() {
  t_seq_global& g = s_l1s_Gl;
  const u16 N = v_dpw_FrameInterruptInSleep;
  if (N == 1) {
    --g.SleepCounter;
    g.fn_mod42432 = g.fn_mod42432 == L1_FN_MOD - 1 ? 0 : static_cast<u16>(g.fn_mod42432 + 1);
    ++g.fn;
    if (++g.t2 == T2_PERIOD) g.t2 = 0;
    if (++g.t3 == T3_PERIOD) {
      g.t3 = 0;
      // T2 and T3 are both 0 only once in 1326 frames, which is when T1 steps.
      if (g.t2 == 0 && ++g.t1 == T1_PERIOD) {
        g.t1 = 0;
        g.fn = 0;
        RebasePagingAtWrap(false);
      }
    }
  } else {
    s_l1s_Dbg.FramesAfterWakeUp = 0;
    // The sum is formed in 32 bits because 42431 plus a long sleep would not fit in 16.
    g.fn_mod42432 = static_cast<u16>((u32{g.fn_mod42432} + N) % L1_FN_MOD);
    g.SleepCounter = static_cast<s16>(g.SleepCounter - N);
    g.fn += N;
    l1t0_3PlaybackSaveNbSleepFrames();
    dpw0_1SetSleepTime(1);
    if (g.fn >= L1_HYPERFRAME) {
      g.fn -= L1_HYPERFRAME;
      // T1, T2 and T3 still hold their values from before the sleep here; l1s6_14SetT123 below
      // derives them from the wrapped fn.
      RebasePagingAtWrap(true);
      if (g.psi_to_decode.psi_to_decode != 3) l1s16_ResyncPbcchAtWrap();
    }
    l1s6_14SetT123();
    // A negative counter means that more frames have passed than were left to sleep.
    if (g.SleepCounter < 0) l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13380000);
  }
  s_l1s_CtxTime.Mod51 = static_cast<s8>(g.t3);
  s_l1s_CtxTime.Div51 = static_cast<u16>(g.fn / T3_PERIOD);
  s_l1s_CtxTime.fn_mod42432 = g.fn_mod42432;
  dsp0_1CtxTime(&s_l1s_CtxTime);
}

s16 l1s8_7WaitBeforeTchLoop() {
  // At 0 nothing is counted or started, so further calls simply return 0. The step from 1 to 0
  // starts the channel, with the test mode stored first because the order carries it.
  if (v_l1s_wait_before_tchloop > 0 && --v_l1s_wait_before_tchloop == 0) {
    s_l1s_Gl.TestMode = v_l1s_current_test_mode;
    s_l1s_InitTch.TestMode = v_l1s_current_test_mode;
    dsp6_0CtrlStartTch(&s_l1s_InitTch);
  }
  return v_l1s_wait_before_tchloop;
}
