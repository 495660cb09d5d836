// Mode queue: the waiting mode order's timing, the end of a TCH or a
// transfer before a new mode, and its execution; the mode stack; the
// neighbour queue; the dedicated and handover-end inits; the BA updates.
#include "din3gd.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1s13access.h"
#include "l1s12idle.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s17pack.h"
#include "l1t.h"

namespace {

// Mode stack of a single level: l1s16_26PushAndSetMode and l1s16_27PopMode record what is wanted,
// and l1s16_28UpdateMode carries it out. mode_action 0 means that nothing is pending.
u8 old_mode, new_mode, mode_nesting, mode_action;

enum : u8 { MA_PDTCH = 33 };  // the transfer's hopping list
void FreqRedefTransfer(const t_freq_redef_req& r);

enum : u8 { PUSH_PENDING = 0xFF, POP_PENDING = 1 };
// 4095 in a request says that the gain is not known yet, so the level has to be measured before
// anything else.
enum : s16 { AGC_UNKNOWN = 4095, AGC_NEW_NEIGHBOUR = -180, NEIGH_POWER_NONE = 2048 };
enum : u8 {
  ACT_FCCH = 0x31,
  ACT_FCCH_REPEAT = 0x32,
  ACT_STOP_FCCH = 0x34,
  ACT_FREQ_EST = 0x35,
  ACT_SCH = 0x37,
  ACT_POWER = 0x39,
  ACT_BCCH = 0x29,
  ACT_AGC_FIRST = 0x2D,
  ACT_DROP_NEIGH = 0x46,
};
enum : u16 { REPEAT_FLAG = 0x8000, FCCH_STOP_SHIFT = 120 };

// A request runs in the first frame it is seen, at a full frame number, or at a frame number
// modulo 42432. UNKNOWN makes Due report it and drop it.
enum t_Timing : u8 { AT_ONCE, AT_GSM_TIME, AT_EXEC_TIME, UNKNOWN };

t_Timing Timing(t_OperationType op) {
  switch (op) {
    case MP_CBCH_read_req: case MP_CBCH_skip_stop_req: case MP_stop_rach_req: case MP_chan_mode_req:
    case MP_ciphering_req: case MP_HO_end_req: case MP_mode_idle_req: case MP_mode_null_req:
    case MP_mod_sysinfo_req: case MP_new_BA_req: case MP_sysinfo_dec_req: case MP_test_req:
    case MP_pack_mode_idle_51_req: case MP_pack_start_repeat_alloc_req: case MP_pack_stop_repeat_alloc_req:
    case MP_pack_si_decode_req: case MP_pack_psi_decode_req: case MP_pack_update_TA_Tx_req:
    case MP_pack_nc12_meas_req: case MP_pack_int_meas_req: case MP_pack_ext_meas_req:
    case MP_pack_stop_prach_req: case MP_pack_test_req:
      return AT_ONCE;
    case MP_freq_redef_req: case MP_mode_CCCH_req: case MP_pack_update_PCCCH_req: case MP_pack_mode_PCCCH_req:
      return AT_GSM_TIME;
    case MP_pack_PDCH_release_req: case MP_pack_mode_ul_single_block_req: case MP_pack_update_transfer_req:
    case MP_pack_mode_ctrl_ack_req: case MP_pack_mode_dl_single_block_req: case MP_mode_SDCCH_req:
    case MP_mode_TCH_req: case MP_pack_mode_idle_52_req: case MP_pack_mode_CCCH_req:
    case MP_pack_mode_transfer_req:
      return AT_EXEC_TIME;
    default:
      return UNKNOWN;
  }
}

bool In(u8 vp_Mode, u8 vp_Low, u8 vp_High) { return vp_Mode >= vp_Low && vp_Mode <= vp_High; }
bool InTch(u8 m) { return In(m, L1S_MODE_TCH_F, L1S_MODE_TCH_F_HO_LOOP_WAIT); }
bool InTransfer(u8 m) { return In(m, L1S_MODE_TRANSFER, L1S_MODE_TRANSFER_STOP); }
bool Packet52(u8 m) {
  return m == L1S_MODE_PACK_IDLE_52 || m == L1S_MODE_PACK_IDLE_52_REORG || m == L1S_MODE_PACK_PCCCH;
}
// Modes whose local state is the idle record.
bool IdleRecord(u8 m) {
  return m < L1S_MODE_SDCCH || m == L1S_MODE_PACK_IDLE_51 || m == L1S_MODE_PACK_CCCH_REORG ||
         m == L1S_MODE_PACK_CCCH;
}

// The inverse of splitting a frame number by 42432: a quotient of 2 and a remainder of 100 give
// 84964.
s32 FullFrame(const t_gsm_time& t) { return s32{t.fn_div42432} * L1_FN_MOD + t.fn_mod42432; }

// Moves the start time of a request that has to wait for a neighbour search. Without this its
// frame would be past at the next check and would not match again. The carry takes 42431 to 0 and
// raises the quotient.
void NextFrame(t_gsm_time& t) {
  if (++t.fn_mod42432 == L1_FN_MOD) {
    t.fn_mod42432 = 0;
    t.fn_div42432 = static_cast<u16>((t.fn_div42432 + 1) % L1_FN_DIV);
  }
}

// fn_mod42432 is vp_Frame - vp_Ahead (modulo 42432).
bool FramesBefore(u16 vp_Frame, u16 vp_Ahead) {
  // Adding before the modulo covers the wrap: for frame 0 and one frame ahead this holds at 42431.
  return (u32{s_l1s_Gl.fn_mod42432} + vp_Ahead) % L1_FN_MOD == vp_Frame;
}

void KeepAwake() {
  // The count is set again in each frame a request waits, and only in the record that the current
  // mode uses.
  const u8 m = s_l1s_Gl.mode;
  if (m == L1S_MODE_NULL || m == L1S_MODE_IDLE || m == L1S_MODE_PACK_IDLE_51) s_l1s_Lo.idle.AwakeCounter = 3;
  if (m == L1S_MODE_PACK_IDLE_52) s_l1s_Lo.pack_idle_52.AwakeCounter = 3;
}

// Rules A and B: requests that execute ahead of their frame.
enum t_Early : u8 { EARLY_NONE, EARLY_A, EARLY_B };

// Rule A covers leaving a transfer for a dedicated, packet idle or packet CCCH mode; rule B covers
// leaving a TCH for a packet mode. A dedicated request made during a TCH has no early start and
// runs at its own frame.
t_Early EarlyRule(t_OperationType op) {
  const u8 m = s_l1s_Gl.mode;
  const bool vl_Dedicated = op == MP_mode_SDCCH_req || op == MP_mode_TCH_req;
  if ((vl_Dedicated || op == MP_pack_mode_idle_52_req || op == MP_pack_mode_CCCH_req) && InTransfer(m))
    return EARLY_A;
  if (!vl_Dedicated && In(m, L1S_MODE_TCH_F, L1S_MODE_TCH_STOPPED) &&
      (op == MP_pack_mode_idle_52_req || op == MP_pack_mode_CCCH_req || op == MP_pack_mode_transfer_req))
    return EARLY_B;
  return EARLY_NONE;
}

bool ExecTimeDue(u16 vp_Frame, t_Early vp_Rule) {
  const u16 fn = s_l1s_Gl.fn_mod42432;
  if (vp_Rule == EARLY_NONE) return vp_Frame == fn;
  // With a test loop running, rule B accepts the frame itself and the two before it. The two extra
  // terms cover the wrap: frame 0 is accepted from 42430 on, frame 1 at 42431.
  if (vp_Rule == EARLY_B && s_l1s_Gl.TestMode != 0)
    return (vp_Frame >= fn && vp_Frame - fn <= 2) || (vp_Frame == 0 && fn >= L1_FN_MOD - 2) ||
           (vp_Frame == 1 && fn == L1_FN_MOD - 1);
  return FramesBefore(vp_Frame, 1);
}

// Step 1: true when the waiting request executes in this frame.
bool Due(t_req* r, t_Early* pp_Rule) {
  const t_OperationType op = r->s_Header.s_FsmHeader.v_OperationType;
  const u8 m = s_l1s_Gl.mode;
  *pp_Rule = EARLY_NONE;
  switch (Timing(op)) {
    case AT_ONCE:
      return true;
    case AT_GSM_TIME:
      // This needs an exact match with the full frame number. In any other frame the request stays
      // queued and the idle modes are kept awake, so that the frame is not slept through.
      if (FullFrame(r->def_gsm.gsm_time) == s_l1s_Gl.fn) return true;
      if (op == MP_mode_CCCH_req && (m == L1S_MODE_NULL || m == L1S_MODE_IDLE)) s_l1s_Lo.idle.AwakeCounter = 3;
      if (op == MP_pack_mode_PCCCH_req) KeepAwake();
      return false;
    case AT_EXEC_TIME: {
      const u16 vl_Frame = r->def.exec_time.tdma_frame;
      // While a transfer request waits, its start frame is published for the DSP side, except from
      // within a transfer.
      if (op == MP_pack_mode_transfer_req && m != L1S_MODE_TRANSFER) v_dsp_NextPdtchExecTime = vl_Frame;
      *pp_Rule = EarlyRule(op);
      if (ExecTimeDue(vl_Frame, *pp_Rule)) return true;
      KeepAwake();
      return false;
    }
    case UNKNOWN:
      break;
  }
  // An unlisted operation is reported and its queue entry freed; left in place it would block the
  // mode queue for good.
  l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0500);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 0;
  return false;
}

// Step 2 (the first part): DRX aborted, a neighbour BCCH slot dropped,
// waiting neighbour requests dropped.
void Prepare(t_req* r, t_Early vp_Rule) {
  // Runs in each frame in which the request is due, so also again when MustWaitForEnd or Execute
  // holds it back. Its steps can therefore be repeated without harm to a later try.
  const t_OperationType op = r->s_Header.s_FsmHeader.v_OperationType;
  t_seq_global& g = s_l1s_Gl;
  bool vl_Prepare = false;
  switch (op) {
    case MP_mode_null_req: case MP_mode_idle_req: case MP_mode_CCCH_req: case MP_mode_SDCCH_req:
    case MP_mode_TCH_req: case MP_pack_mode_ul_single_block_req: case MP_pack_mode_dl_single_block_req:
      vl_Prepare = true;
      break;
    case MP_pack_mode_idle_51_req: case MP_pack_mode_PCCCH_req: case MP_pack_mode_transfer_req:
    case MP_pack_mode_ctrl_ack_req:
      // Under rule B a TCH is still running, so its neighbour work is left alone.
      vl_Prepare = vp_Rule != EARLY_B;
      break;
    case MP_pack_mode_idle_52_req: case MP_pack_mode_CCCH_req:
      // Here either early rule skips the preparation, as a TCH or a transfer has still to end.
      vl_Prepare = vp_Rule == EARLY_NONE;
      break;
    default:
      break;
  }
  if (vl_Prepare) {
    l1s1_16AbortDspDrxMode();
    // The dropped slot may have decided the length of the planned sleep, so the plan is built
    // again. Slot 8, the high-priority read, goes with slot 3 in the packet modes.
    if (g.ncell_BCCH_active) {
      if (g.mode == L1S_MODE_NULL || g.mode == L1S_MODE_IDLE) {
        s_l1s_Lo.idle.Sleep[3] = L1S_NOTHING_PLANNED;
        l1s1_0IdleBuildMinSleepTime();
      } else if (g.mode == L1S_MODE_PACK_IDLE_51) {
        s_l1s_Lo.idle.Sleep[3] = s_l1s_Lo.idle.Sleep[8] = L1S_NOTHING_PLANNED;
        s_l1s_Lo.idle.Action = ACT_DROP_NEIGH;
        l1s11_0IdleBuildMinSleepTime();
      } else if (g.mode == L1S_MODE_PACK_IDLE_52) {
        s_l1s_Lo.pack_idle_52.Sleep[3] = s_l1s_Lo.pack_idle_52.Sleep[8] = L1S_NOTHING_PLANNED;
        s_l1s_Lo.pack_idle_52.Action = ACT_DROP_NEIGH;
        l1s12_0IdleBuildMinSleepTime();
      }
    }
  }
  // A transfer request with qb 0 during a transfer only re-configures it, so the waiting neighbour
  // requests stay valid.
  const bool vl_FastTransfer =
      op == MP_pack_mode_transfer_req && g.mode == L1S_MODE_TRANSFER && r->def.exec_time.qb == 0;
  if ((vl_Prepare || op == MP_CBCH_read_req) && !vl_FastTransfer) {
    g.queue_idx[L1S_Q_NCELL] = 0;
    g.queue_idx[L1S_Q_PREEMPT] = 0;
  }
}

// Step 2 (the second part): true while a TCH or a transfer must end first.
bool MustWaitForEnd(t_OperationType op) {
  t_seq_global& g = s_l1s_Gl;
  const bool vl_LeavesTch = op == MP_pack_mode_idle_51_req || op == MP_mode_CCCH_req || op == MP_mode_idle_req ||
                            op == MP_mode_null_req || op == MP_pack_mode_idle_52_req ||
                            op == MP_pack_mode_transfer_req;
  if (vl_LeavesTch) {
    // The stop was ordered in an earlier frame; the request waits until the mode has moved on.
    if (g.mode == L1S_MODE_TCH_STOP) return true;
    // The first call orders the stop and already returns true, so the new mode is set up in a
    // later frame at the earliest. A TCH that is still being entered has nothing to stop and goes
    // straight to the stopped mode; one with a test loop goes through the test end.
    if (InTch(g.mode) && g.mode != L1S_MODE_TCH_STOPPED) {
      l1s8_2ModeIgnDspRead();
      l1s8_12StopDspFchSearch();
      if (g.mode == L1S_MODE_TCH_ENTER) {
        v_l1s_current_test_mode = 0;
        g.mode = L1S_MODE_TCH_STOPPED;
      } else {
        g.mode = g.TestMode != 0 ? L1S_MODE_TCH_TEST_END : L1S_MODE_TCH_STOP;
      }
      return true;
    }
  }
  const bool vl_LeavesTransfer = op == MP_pack_mode_idle_51_req || op == MP_mode_idle_req ||
                                 op == MP_mode_null_req || op == MP_mode_SDCCH_req || op == MP_mode_TCH_req ||
                                 op == MP_pack_mode_idle_52_req || op == MP_pack_mode_CCCH_req ||
                                 op == MP_pack_mode_PCCCH_req;
  if (vl_LeavesTransfer) {
    if (g.mode == L1S_MODE_TRANSFER_STOP) return true;
    // The same scheme for a transfer: the first call ignores the outstanding DSP reads, ends the
    // FCCH search and sets the stop mode, and later calls wait for it.
    if (In(g.mode, L1S_MODE_TRANSFER, L1S_MODE_TRANSFER_CNF)) {
      l1s8_2ModeIgnDspRead();
      l1s8_12StopDspFchSearch();
      g.mode = L1S_MODE_TRANSFER_STOP;
      return true;
    }
  }
  return false;
}

// The neighbour guard: true (and the FCCH search abandoned) while a
// neighbour search or read is under way.
bool NeighbourBusy() {
  const t_seq_global& g = s_l1s_Gl;
  if (!g.FCH_search_active && !g.ncell_BCCH_active && !g.ncell_SCH_active) return false;
  l1s8_12StopDspFchSearch();
  return true;
}

void IgnoreUnless(u8 vp_Mode1, u8 vp_Mode2 = L1S_MODE_TCH_STOPPED) {
  // The outstanding DSP reads are cancelled unless the mode is one of the two given. After a TCH
  // stop this was already done by MustWaitForEnd, hence the default.
  if (s_l1s_Gl.mode != vp_Mode1 && s_l1s_Gl.mode != vp_Mode2) l1s8_2ModeIgnDspRead();
}

void StopFchNow() {
  // The start value is moved on by 120 before the same record is sent again as the stop command.
  s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STOP_SHIFT);
  dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
  s_l1s_Gl.FCH_search_active = 0;
}

void SendTxPower(u8 vp_Level) {
  // Unlike l1s6_2TxPwrHandling this sends the level in one go, without steps and without a
  // comparison with the current one.
  s_l1s_SetPwr.PwrInd[0] = vp_Level;
  s_l1s_SetPwr.TS_nb = 1;
  s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
}

bool ModeTch(t_mode_TCH_req& r) {
  // Actions 0 and 1 bring a new AMR configuration and do not load the saved one; 2 and 3 load it.
  // Action 1 and 3 also switch saving off, 2 switches it on, and 0 leaves it as it was.
  switch (r.config_action) {
    case 0:
      v_l1s_load_amr_config = 0;
      break;
    case 1:
      v_l1s_load_amr_config = 0;
      v_l1s_save_amr_config = 0;
      break;
    case 2:
      v_l1s_load_amr_config = 1;
      v_l1s_save_amr_config = 1;
      break;
    case 3:
      v_l1s_load_amr_config = 1;
      v_l1s_save_amr_config = 0;
      break;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0508);
      return false;
  }
  if (r.config_action <= 1)
    for (u8 i = 0; i < 3; ++i) a_l1s_amr_config[i] = r.amr_config[i];
  // A running test loop is ended before the dedicated state is built again.
  v_l1s_current_test_mode = s_l1s_Gl.TestMode;
  if (v_l1s_current_test_mode != 0) l1s4_19TestModeEnd();
  l1s8_1InitDedicated();
  l1s4_6TchInit();
  s_l1s_Gl.mode = L1S_MODE_TCH_REQ;
  return true;
}

void ChanMode(t_chan_mode_req& r) {
  t_seq_global& g = s_l1s_Gl;
  l1s8_0HoppingInit(&r.ma);
  // The comparison needs the old description, so it comes before the copy: 7 for an unchanged
  // mode, 8 for a changed one.
  s_l1s_InitTch.TchType = r.chan_desc.mode == g.chan_desc.mode ? 7 : 8;
  g.chan_desc = r.chan_desc;
  v_l1s_load_amr_config = v_l1s_save_amr_config = 0;
  for (u8 i = 0; i < 3; ++i) a_l1s_amr_config[i] = r.amr_config[i];
  // Modes from 4 up give 1, modes 1 to 3 give 0, and mode 0 gives 2.
  s_l1s_InitTch.TchMode = g.chan_desc.mode >= 4 ? 1 : g.chan_desc.mode >= 1 ? 0 : 2;
  l1s4_23SetDspSpeechCodec();
  dsp6_2CtrlChangeChannelMode(&s_l1s_InitTch);
  l1s9_1SendCnfMsg(MP_chan_mode_cnf);
}

void Ciphering(const t_ciphering_req& r) {
  t_seq_global& g = s_l1s_Gl;
  g.ciphering = r.ciphering;
  s_l1s_CipherInit.CipheringFlag = static_cast<u8>(r.ciphering.ciphermode);
  // Without ciphering the previous key stays in the record; the flag alone tells the DSP that
  // ciphering is off.
  if (r.ciphering.ciphermode != 0)
    for (u8 i = 0; i < 4; ++i) s_l1s_CipherInit.CipherKey[i] = r.ciphering.cipherkey[i];
  // The frame counters go along with the key, taken from the frame in which the order is executed.
  s_l1s_CipherInit.T1 = g.t1;
  s_l1s_CipherInit.T2 = g.t2;
  s_l1s_CipherInit.T3 = g.t3;
  dsp7_8CtrlCipherInit(&s_l1s_CipherInit);
  l1s9_1SendCnfMsg(MP_ciphering_cnf);
}

void ModSysinfo(const t_mod_sysinfo_req& r) {
  t_seq_global& g = s_l1s_Gl;
  // 0xFF leaves the radio-link counter as it is; any other value becomes both its limit and its
  // current count.
  if (r.rlc != 0xFF) s_l1s_Lo.ded.rlc = s_l1s_Lo.ded.rlc_act = r.rlc;
  g.chan_desc.pwrc = r.pwrc;
  // The DSP is told only on a traffic channel and only of a change, so the test must come before
  // the new value is stored.
  if (g.mode >= L1S_MODE_TCH_F && r.dtx != g.chan_desc.dtx) dsp7_1CtrlUseDtx(r.dtx != 0);
  g.chan_desc.dtx = r.dtx;
  l1s9_1SendCnfMsg(MP_mod_sysinfo_cnf);
}

void Test(const t_test_req& r) {
  t_seq_global& g = s_l1s_Gl;
  if (g.mode < L1S_MODE_SDCCH) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0506);
    return;
  }
  const bool vl_Loops = g.mode == L1S_MODE_TCH_F || g.mode == L1S_MODE_TCH_H || g.mode == L1S_MODE_TCH_H_LOOP_WAIT;
  // An unsuitable mode is first reported without blocking. The traffic modes among them are then
  // refused below, while the SDCCH modes go on to the confirmation without a loop.
  if (!vl_Loops) l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x133A0507);
  v_l1s_load_amr_config = 1;
  v_l1s_save_amr_config = 0;
  if (g.mode >= L1S_MODE_TCH_F) {
    // Full rate accepts loops 0 to 6, half rate (also while a loop waits) 0 to 9.
    const u16 vl_Max = g.mode == L1S_MODE_TCH_F ? 6 : 9;
    if (!vl_Loops || r.test_mode > vl_Max) {
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0508);
      return;
    }
    // Loop 0 ends the test. A loop number that arrives while another loop runs is confirmed but
    // does not replace it.
    if (r.test_mode == 0) {
      l1s4_19TestModeEnd();
    } else if (g.TestMode == 0) {
      g.TestMode = static_cast<u8>(r.test_mode);
      s_l1s_InitTch.TestMode = g.TestMode;
      dsp6_0CtrlStartTch(&s_l1s_InitTch);
    }
  }
  l1s9_1SendCnfMsg(MP_test_cnf);
}

void NewBa(const t_new_ba_req& r) {
  const u8 m = s_l1s_Gl.mode;
  // Each family of modes keeps its neighbour history in its own place, so the list is installed by
  // the matching routine. These read the request from the queue buffer, which stays valid until
  // Execute returns.
  if (In(m, L1S_MODE_SDCCH, L1S_MODE_TCH_F_HO_LOOP_WAIT))
    l1s8_4UpdBaDed();
  else if (m >= L1S_MODE_PACK_IDLE_51)
    l1s8_15GprsUpdBaGprs();
  else
    l1s8_3UpdBaIdle();
  if (InTch(m)) s_l1s_Lo.ded.pwr_meas_end_rep_period = r.ba_len == 0 ? 1 : 0;
  l1s9_1SendCnfMsg(MP_new_BA_cnf);
}

void SysinfoDec(t_sysinfo_dec_req& r) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // Actions 27 to 30 are a system-information block in progress that this request replaces. Its
  // measurement report would be lost with it, so a report that is due goes out first.
  if (In(i.Action, 27, 30)) {
    i.Burst = 0;
    // Countdowns are relative to the start of the current sleep plan, and OldSleepCounter -
    // SleepCounter is the time already passed. With Sleep[4] = 10, an old counter of 20 and a
    // current one of 8 the report is two frames late and is sent.
    if (i.Sleep[4] - (i.OldSleepCounter - s_l1s_Gl.SleepCounter) <= 0) {
      l1s9_11SendMpMeasInd();
      i.Sleep[4] = static_cast<s16>(i.Sleep[4] + i.Periode[4]);
    }
    l1s8_6CheckNcellQueue();
  }
  // The new blocks are set after the old report is settled, and a sleep in progress is planned
  // again with them.
  l1s1_2IdleSetBcch(&r.sys_data);
  if (s_l1s_Gl.SleepCounter > 0) l1s1_0IdleBuildMinSleepTime();
  l1s9_1SendCnfMsg(MP_sysinfo_dec_cnf);
}

// Step 3: false while the request waits for the next frame.
bool Execute(t_req* r) {
  t_seq_global& g = s_l1s_Gl;
  const t_OperationType op = r->s_Header.s_FsmHeader.v_OperationType;
  // True frees the queue entry, also for requests that were refused with a report. False keeps the
  // request, and the whole check runs again in the next frame.
  switch (op) {
    case MP_mode_null_req: case MP_mode_idle_req:
      // These two execute at once and carry no start frame, so they can simply be tried again.
      if (NeighbourBusy()) return false;
      IgnoreUnless(L1S_MODE_TCH_STOPPED);
      l1s1_21StopPlmnPowerReq();
      if (op == MP_mode_null_req)
        l1s0_1NullInit();
      else
        l1s1_3IdleInit();
      l1s9_2SendMpModeChgCnf(op == MP_mode_null_req ? MP_mode_null_cnf : MP_mode_idle_cnf);
      return true;
    case MP_pack_mode_idle_51_req:
      if (NeighbourBusy()) return false;
      IgnoreUnless(L1S_MODE_TCH_STOPPED);
      l1s1_21StopPlmnPowerReq();
      l1s11_3IdleInit();
      l1s9_2SendMpModeChgCnf(MP_pack_mode_idle_51_cnf);
      return true;
    case MP_mode_CCCH_req:
      // The request matches one exact frame, so waiting means moving that frame along.
      if (NeighbourBusy()) {
        NextFrame(r->mode_CCCH_req.gsm_time);
        return false;
      }
      IgnoreUnless(L1S_MODE_FULL_CCCH);
      l1s1_21StopPlmnPowerReq();
      l1s2_0FullCcchInit();
      l1s9_22SendMpModeCcchCnf();
      return true;
    case MP_pack_stop_prach_req:
      l1s13_8OnStopPrachReq();
      return true;
    case MP_pack_mode_ul_single_block_req:
      l1s14_UlSingleBlockReq(r->pack_mode_ul_single_block_req);
      return true;
    case MP_pack_mode_CCCH_req:
      if (NeighbourBusy()) {
        t_pack_mode_CCCH_req& c = r->pack_mode_CCCH_req;
        NextFrame(c.gsm_time);
        // Both times move together, since the execution frame decides when the request is due and
        // the GSM time belongs to the same instant.
        c.exec_time.tdma_frame = static_cast<u16>((c.exec_time.tdma_frame + 1u) % L1_FN_MOD);
        return false;
      }
      IgnoreUnless(L1S_MODE_PACK_CCCH);
      l1s1_21StopPlmnPowerReq();
      l1s14_0PackFullCcchInit();
      l1s9_27SendMpPackModeCcchCnf();
      return true;
    case MP_pack_mode_PCCCH_req:
      if (NeighbourBusy()) {
        NextFrame(r->pack_mode_PCCCH_req.gsm_time);
        return false;
      }
      IgnoreUnless(L1S_MODE_TCH_STOPPED);
      l1s13_0PackFullPccchInit();
      return true;
    case MP_pack_mode_ctrl_ack_req:
      if (NeighbourBusy()) {
        t_pack_mode_ctrl_ack_req& c = r->pack_mode_ctrl_ack_req;
        NextFrame(c.gsm_time);
        c.exec_time.tdma_frame = static_cast<u16>((c.exec_time.tdma_frame + 1u) % L1_FN_MOD);
        return false;
      }
      IgnoreUnless(L1S_MODE_TCH_STOPPED);
      l1s13_41PackCtrlAckInit();
      return true;
    case MP_mode_SDCCH_req:
      // Dedicated modes do not wait for a neighbour search; l1s8_1InitDedicated stops it itself.
      l1s8_2ModeIgnDspRead();
      l1s8_1InitDedicated();
      l1s3_5SdcchInit();
      g.mode = L1S_MODE_SDCCH_REQ;
      return true;
    case MP_mode_TCH_req:
      l1s8_2ModeIgnDspRead();
      ModeTch(r->mode_TCH_req);
      return true;
    case MP_HO_end_req:
      if (g.mode < L1S_MODE_SDCCH) {
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0501);
        return true;
      }
      // Access bursts end first, then the timing advance and power of the new cell are set.
      s_l1s_Lo.ded.access_bursts.type = 0;
      l1s8_11InitHoEnd();
      // Bit 1 of the channel type marks half rate. An SDCCH keeps its mode.
      if (g.mode >= L1S_MODE_TCH_F) g.mode = g.chan_desc.channel_type & 2 ? L1S_MODE_TCH_H : L1S_MODE_TCH_F;
      return true;
    case MP_chan_mode_req:
      if (g.mode < L1S_MODE_TCH_F)
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0502);
      else
        ChanMode(r->chan_mode_req);
      return true;
    case MP_freq_redef_req:
      if (g.mode < L1S_MODE_SDCCH) {
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0503);
        return true;
      }
      // Three cases: a dedicated channel takes the new description, band and hopping; a transfer
      // goes through its own hopping list; the packet idle modes in between change nothing and
      // only confirm.
      if (g.mode <= L1S_MODE_TCH_F_HO_LOOP_WAIT) {
        g.chan_desc = r->freq_redef_req.chan_desc;
        g.FreqBand = r->freq_redef_req.FreqBand;
        l1s8_0HoppingInit(&r->freq_redef_req.ma);
      } else if (g.mode >= L1S_MODE_TRANSFER) {
        FreqRedefTransfer(r->freq_redef_req);
      }
      l1s9_1SendCnfMsg(MP_freq_redef_cnf);
      return true;
    case MP_ciphering_req:
      if (g.mode < L1S_MODE_SDCCH)
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0504);
      else
        Ciphering(r->ciphering_req);
      return true;
    case MP_mod_sysinfo_req:
      if (g.mode < L1S_MODE_SDCCH)
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0505);
      else
        ModSysinfo(r->mod_sysinfo_req);
      return true;
    case MP_test_req:
      Test(r->test_req);
      return true;
    case MP_new_BA_req:
      NewBa(r->new_ba_req);
      return true;
    case MP_CBCH_read_req:
      l1s1_21StopPlmnPowerReq();
      if (g.mode == L1S_MODE_PACK_IDLE_51)
        l1s11_5IdleCbchRead(&r->CBCH_read_req);
      else
        l1s1_5IdleCbchRead(&r->CBCH_read_req);
      l1s9_1SendCnfMsg(MP_CBCH_read_cnf);
      return true;
    case MP_CBCH_skip_stop_req:
      if (g.mode == L1S_MODE_PACK_IDLE_51)
        l1s11_6IdleCbchSkipStop(&r->CBCH_skip_stop_req);
      else
        l1s1_6IdleCbchSkipStop(&r->CBCH_skip_stop_req);
      l1s9_1SendCnfMsg(MP_CBCH_skip_stop_cnf);
      return true;
    case MP_stop_rach_req:
      l1s2_7OnStopRachReq();
      return true;
    case MP_sysinfo_dec_req:
      SysinfoDec(r->sysinfo_dec_req);
      return true;
    case MP_pack_mode_transfer_req:
      // Within transfer a request for qb 0 is a fast re-configuration.
      s_l1s_Lo.tran.last_mode = g.mode;
      if (g.mode == L1S_MODE_TRANSFER && r->pack_mode_transfer_req.exec_time.qb == 0) {
        g.mode = L1S_MODE_TRANSFER_FAST_REQ;
      } else {
        g.mode = L1S_MODE_TRANSFER_REQ;
        // A full set-up ends the FCCH search, while the fast re-configuration lets it run on.
        if (g.FCH_search_active) l1s8_12StopDspFchSearch();
      }
      return true;
    default:
      // The remaining packet requests are handled further down, including the choice of which ones
      // are confirmed.
      l1s8_16GprsModeQueueMessage(r);
      return true;
  }
}

// Index of the ba_len-th valid entry + 1 (of the last valid one when fewer).
u8 IndexMax(const u16* pp_Ba, u8 vp_Len) {
  // The limit counts valid entries but the result is a position, so gaps are included: for 10,
  // 0xFFFF, 20, 30 and length 2 the result is 3.
  u8 vl_Max = 0, vl_Valid = 0;
  for (u8 i = 0; i < L1_BA_MAX && vl_Valid < vp_Len; ++i) {
    if (pp_Ba[i] == 0xFFFF) continue;
    ++vl_Valid;
    vl_Max = static_cast<u8>(i + 1);
  }
  return vl_Max;
}

// Installs the new list; vp_Idle resets the idle history of a changed
// entry, else the dedicated one.
void UpdBa(bool vp_Idle) {
  t_seq_global& g = s_l1s_Gl;
  const t_new_ba_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->new_ba_req;
  for (u8 i = 0; i < L1_BA_MAX; ++i) {
    // Unchanged positions keep their gain and measurement history, so a repeated list costs
    // nothing.
    if (r.ba[i] == g.BaFreq[i]) continue;
    g.BaFreq[i] = r.ba[i];
    if (vp_Idle) {
      // A new entry equal to the serving carrier takes over the gain already known for it.
      g.BaAgc[i] = r.ba[i] == g.c0_arfcn ? g.c0_agc : s16{AGC_NEW_NEIGHBOUR};
      s_l1s_Lo.idle.NbNeighPower[i] = 0;
      for (s16& p : s_l1s_Lo.idle.NeighPower[i]) p = NEIGH_POWER_NONE;
    } else {
      g.BaAgc[i] = AGC_NEW_NEIGHBOUR;
      s_l1s_Lo.ded.rxlev_n[i] = 0;
      s_l1s_Lo.ded.nr_meas[i] = 0;
    }
  }
  // This works on the list just installed, so it has to follow the loop.
  g.ba_indexMax = IndexMax(g.BaFreq, r.ba_len);
  g.ba_length = r.ba_len;
  // The scan continues at the next valid entry; an empty list plans none.
  u8 vl_Index = g.ba_index < g.ba_indexMax ? g.ba_index : 0;
  // The count limits the search to one round, which ends it even if all entries are empty.
  for (u8 n = 0; n < g.ba_indexMax && g.BaFreq[vl_Index] == 0xFFFF; ++n)
    vl_Index = static_cast<u8>(vl_Index + 1 < g.ba_indexMax ? vl_Index + 1 : 0);
  g.ba_index = vl_Index;
}

}  // namespace

u8 l1s8_FreqBand(u16 vp_Arfcn) {
  // The flag bit is tested first because PCS numbers overlap the DCS range 512..810. Anything
  // outside the listed ranges counts as GSM.
  if (vp_Arfcn & 0x8000) return 8;
  if (vp_Arfcn >= 512 && vp_Arfcn <= 885) return 4;
  if (vp_Arfcn >= 128 && vp_Arfcn <= 251) return 0x10;
  return 2;
}

// The order matters: timing, preparation, end of the old channel, execution. Leaving early at any
// step keeps the request queued, and the next frame starts again from the top.
void l1s58_5CheckModeQueue() {
  t_seq_global& g = s_l1s_Gl;
  if (!g.queue_idx[L1S_Q_MODE]) return;
  t_req* r = s_l1s_Fifo[L1S_Q_MODE].buf;
  t_Early vl_Rule;
  if (!Due(r, &vl_Rule)) return;
  Prepare(r, vl_Rule);
  if (MustWaitForEnd(r->s_Header.s_FsmHeader.v_OperationType)) return;
  if (Execute(r)) g.queue_idx[L1S_Q_MODE] = 0;
}

// ---- Packet requests ------------------------------------------------------------------

namespace {

enum : u8 { ACT_SINGLE_BLOCK = 0x3A, NO_MA_SLOT = 0xFF };
enum : t_expect_code { L1S_CODE_REPLACED_PACKET = 363 };
enum : u16 { NC_OFF = 0xFFFF, NO_ARFCN = 0xFFFF };

// The measurement report due in a system-information block being
// replaced is sent first.
void PackReportBeforeSi() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // The packet counterpart of the check in SysinfoDec: it sends the packet report and then looks
  // at both neighbour queues.
  if (!In(i.Action, 27, 30)) return;
  i.Burst = 0;
  if (i.Sleep[4] - (i.OldSleepCounter - s_l1s_Gl.SleepCounter) <= 0) {
    l1s9_25SendMpPackMeasInd();
    i.Sleep[4] = static_cast<s16>(i.Sleep[4] + i.Periode[4]);
  }
  l1s8_6CheckNcellQueue();
  l1s58_14CheckHighPrioNcellQueue();
}

bool Packet51(u8 m) { return m == L1S_MODE_PACK_IDLE_51 || m == L1S_MODE_PACK_CCCH_REORG || m == L1S_MODE_PACK_CCCH; }

// The sleep plan of the packet idle mode after a change of its countdowns.
void RebuildPackIdle() {
  // Without a running sleep there is no plan to correct. Modes other than the two packet idle ones
  // are left alone.
  if (s_l1s_Gl.SleepCounter <= 0) return;
  if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_51) l1s11_0IdleBuildMinSleepTime();
  if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52) l1s12_0IdleBuildMinSleepTime();
}

// The first free slot of the hopping lists, NO_MA_SLOT when none.
u8 FreeMaSlot() {
  // An empty pointer marks a free list.
  for (u8 k = 0; k < L1S_NB_MA_LISTS; ++k)
    if (!s_l1s_Gl.ma_list[k]) return k;
  return NO_MA_SLOT;
}

void PackSiDecode(const t_pack_si_decode_req& r) {
  // This must come before the new blocks are set, because that overwrites the state the report
  // depends on.
  PackReportBeforeSi();
  l1s11_2IdleSetBcch(&r.si_to_decode);
  if (s_l1s_Gl.SleepCounter > 0 && s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_51) l1s11_0IdleBuildMinSleepTime();
  l1s9_1SendCnfMsg(MP_pack_si_decode_cnf);
}

// An interference measurement of carrier set vp_Set planned for the next
// idle frame.
void PlanInterf52(u8 vp_Set) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  g.int_meas.int_mode = g.int_meas.nr_int_meas = 0;
  g.int_meas.idle_index = vp_Set;
  // Aims at frame 25 of the 26-frame cycle. With t2 = 10 and three frames of the sleep plan
  // passed, the slot becomes 3 + 25 - 10 = 18, which is 15 frames from now.
  p.Sleep[7] = static_cast<s16>((p.OldSleepCounter - g.SleepCounter) + 25 - g.t2);
}

// Modes 25, 31, 33: the extended list's interference carrier, its
// measurement planned, and the report countdown.
void PackExtMeas52(u16 vp_IntArfcn) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  g.ext_int_arfcn = vp_IntArfcn;
  // Without a carrier the extended list's interference measurement is stopped; the report
  // countdown below is set in either case.
  if (vp_IntArfcn == NO_ARFCN) {
    l1s16_39CheckStopInterfIdle52(L1S_INTERF_EXT);
  } else {
    t_interf_info& e = g.int_meas.intf[L1S_INTERF_EXT];
    e.iteration_index = 1;
    e.nr_c0_measurement = 0;
    e.first_meas_done = e.first_meas_idle = 0;
    // A measurement already planned for another carrier set keeps its slot.
    if (p.Sleep[7] == L1S_NOTHING_PLANNED) PlanInterf52(L1S_INTERF_EXT);
  }
  g.ext_index = g.dsp_read_ext_index = 0;
  for (u8 k = 0; k < L1_EXT_MAX; ++k) {
    g.ext_rxlev[k] = 0;
    g.nr_ext_rxlev[k] = 0;
  }
  // Aims at the last frame of the 52-multiframe two ahead: at position 10 the result is 145, and
  // 10 + 145 = 2 x 52 + 51.
  const s16 vl_Report = static_cast<s16>(155 - g.fn_mod42432 % 52);
  if (g.mode == L1S_MODE_PACK_IDLE_52) {
    // In idle the countdown includes the frames already passed in the sleep plan; the other two
    // modes count from the current frame.
    p.Sleep[6] = static_cast<s16>((p.OldSleepCounter - g.SleepCounter) + vl_Report);
    RebuildPackIdle();
  } else {
    p.Sleep[6] = vl_Report;
  }
}

void PackExtMeas(const t_pack_ext_meas_req& r) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  // The list length is cut to the array size; entries past it are copied too but are not counted.
  const u8 n = r.ext_meas_freq_list.nb_meas < L1_EXT_MAX ? r.ext_meas_freq_list.nb_meas : u8{L1_EXT_MAX};
  g.nb_ext_meas = n;
  for (u8 k = 0; k < L1_EXT_MAX; ++k) {
    g.ext_meas_list[k] = r.ext_meas_freq_list.arfcn[k];
    // Old gains belong to the previous list, so every entry starts again from the default.
    g.ext_agc[k] = AGC_NEW_NEIGHBOUR;
  }
  const s16 e = static_cast<s16>(i.OldSleepCounter - g.SleepCounter);
  switch (g.mode) {
    case L1S_MODE_PACK_IDLE_51:
      // The last frame of the 51-multiframe two ahead, as 152 = 2 x 51 + 50. The part already
      // slept is added here, but not in the access modes below.
      i.Sleep[L1S_SLOT_EXT_MEAS] = static_cast<s16>(e + 152 - g.t3);
      if (g.SleepCounter > 0) l1s11_0IdleBuildMinSleepTime();
      break;
    case L1S_MODE_PACK_CCCH_REORG: case L1S_MODE_PACK_CCCH:
      i.Sleep[L1S_SLOT_EXT_MEAS] = static_cast<s16>(152 - g.t3);
      break;
    case L1S_MODE_PACK_IDLE_52: case L1S_MODE_PACK_IDLE_52_REORG: case L1S_MODE_PACK_PCCCH:
      PackExtMeas52(r.ext_meas_freq_list.int_arfcn);
      break;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13081000);
      break;
  }
  l1s9_1SendCnfMsg(MP_pack_ext_meas_cnf);
}

// Modes 25, 31, 33: NC measurements started with the idle-52 rule, or
// stopped with the PCCCH carriers' interference.
void PackNc12Start52(u8 vp_OldNcMode) {
  v_l1s_last_mode = s_l1s_Gl.mode;
  // The argument is 1 when the measurements were off before, and 0 when a running period merely
  // gets new parameters.
  l1s12_24StartNc12Idle52Meas(vp_OldNcMode == 0 ? 1 : 0);
}

// Mode 34: a start counts a whole period from the next PTCCH frame on,
// with the samples cleared; a shorter period cuts the running count.
void TransferNc12(bool vp_Start) {
  t_seq_global& g = s_l1s_Gl;
  const s16 vl_Period = g.nc_reporting_period_t;
  if (vp_Start) {
    for (u8 k = 0; k < L1_BA_MAX; ++k) g.NbNcPower[k] = 0, g.NcPower[k] = 0;
    g.nc_rep_cnt = static_cast<s16>(vl_Period + 1);
  } else if (g.nc_rep_cnt > vl_Period) {
    // A longer period takes effect only when the running count has expired.
    g.nc_rep_cnt = vl_Period;
  }
}

void PackNc12Stop52() {
  t_interf_meas& m = s_l1s_Gl.int_meas;
  m.int_mode = m.nr_int_meas = 0;
  l1s16_39CheckStopInterfIdle52(L1S_INTERF_PCCCH);
}

void PackIntMeas(t_pack_int_meas_req* r) {
  t_seq_global& g = s_l1s_Gl;
  l1s16_3HandleIntMeasReq(r);
  // Outside the 52-multiframe modes the common handling above is all there is; the planning below
  // uses the 52 record.
  if (!Packet52(g.mode)) return;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  // With a measurement already planned, a mode other than 1 may stop the neighbour carriers' part.
  // With none planned, one is set up if there are carriers to measure.
  if (p.Sleep[7] != L1S_NOTHING_PLANNED) {
    if (r->int_meas_param.mode != 1) l1s16_39CheckStopInterfIdle52(L1S_INTERF_FIRST_NCELL);
  } else if (g.int_meas.nr_of_ncell_int != 0) {
    PlanInterf52(L1S_INTERF_FIRST_NCELL);
  }
  RebuildPackIdle();
}


void PackDlSingleBlock(const t_pack_mode_dl_single_block_req& r) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  t_l1s_PackIdle51& p = s_l1s_PackIdle51;
  t_dsp_RxParam& o = s_l1s_Single;
  o.Start = static_cast<s16>(r.exec_time.qb);
  o.Tsc = r.tsc;
  o.CmiBuffId = 1;
  o.CCH_decoder = o.CCH_compare = o.Copy_CCH_CMI_BUFF = false;
  const u8 vl_Slot = FreeMaSlot();
  // The free list and the mode are both checked before the hopping list is filled.
  if (vl_Slot == NO_MA_SLOT) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13081001);
  if (g.mode != L1S_MODE_PACK_IDLE_51) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13081002);
  // The chosen list number is kept for the later block, together with its hopping values.
  p.single_idx_ma_list = vl_Slot;
  l1s16_18HoppingInit(vl_Slot, 0, &r.freq_alloc);
  p.single_maio = r.freq_alloc.maio;
  p.single_hsn = r.freq_alloc.hsn;
  p.single_freq_band = r.freq_alloc.freq_band;
  p.single_add_one_frame = r.add_one_frame;
  // The slot is set to exactly the frames already passed, so nothing remains and the block is due
  // now. The plan is then rebuilt if a sleep is running.
  i.Sleep[L1S_SLOT_SINGLE] = static_cast<s16>(i.OldSleepCounter - g.SleepCounter);
  i.Action = ACT_SINGLE_BLOCK;
  i.Burst = 0;
  if (g.SleepCounter >= 1) l1s11_0IdleBuildMinSleepTime();
}

}  // namespace

namespace {

// Timing advance and power during packet access or transfer; bit 1 of the
// update flags carries the timing advance, bit 0 the power parameters.
void UpdateTaTx(const t_pack_update_TA_Tx_req& r) {
  t_seq_global& g = s_l1s_Gl;
  // In packet access only the RACH power changes, on the band of the channel in use. In modes
  // other than these three nothing changes here.
  switch (g.mode) {
    case L1S_MODE_PACK_CCCH:
      l1s13_37SetRachPower(r.pmax, g.FreqBand);
      return;
    case L1S_MODE_PACK_PCCCH:
      l1s13_37SetRachPower(r.pmax, s_l1s_Lo.pack_idle_52.pccch_freq_band);
      return;
    case L1S_MODE_TRANSFER:
      break;
    default:
      return;
  }
  t_tran_local& t = s_l1s_Lo.tran;
  if ((r.ta_tx_update & 2) != 0) {
    t.packet_ta = r.packet_ta;
    // A value of 255 carries no timing advance to apply, but the parameters are still updated.
    if (t.packet_ta.ta < 255) l1s16_21TaHandling();
    l1s16_8UpdateTaParameters();
  }
  if ((r.ta_tx_update & 1) != 0) {
    g.global_power_control_param = r.global_power_control_param;
    const u8 vl_Alpha = r.global_power_control_param.alpha;
    // Alpha counts in tenths, so 10 is the highest value; larger ones are cut to it.
    t.alpha = vl_Alpha > 10 ? u8{10} : vl_Alpha;
    t.gamma = r.gamma;
    t.pmax = r.pmax;
    // The limit is brought into the range of the transfer's band, which may differ from the
    // serving cell's.
    l1s6_26CheckGmskTxPowerRange(&t.pmax, t.pdtch_freq_band);
  }
}

// The transfer's hopping list (33) and its MAIO, HSN and band.
void FreqRedefTransfer(const t_freq_redef_req& r) {
  t_tran_local& t = s_l1s_Lo.tran;
  t.pdtch_maio = r.ma.maio;
  t.pdtch_hsn = r.ma.hsn;
  s_l1s_Gl.FreqBand = r.FreqBand;
  t_freq_alloc fa{};
  fa.maio = r.ma.maio;
  fa.hsn = r.ma.hsn;
  fa.freq_band = r.FreqBand;
  // A longer list than the record holds is refused by the init, not cut.
  fa.nb_freq = r.ma.length <= L1_MA_MAX ? static_cast<u8>(r.ma.length) : u8{0};
  for (u16 i = 0; i < fa.nb_freq; ++i) fa.arfcn[i] = r.ma.ma[i];
  l1s16_18HoppingInit(MA_PDTCH, 1, &fa);
}

// Orders valid in transfer only; elsewhere a blocking report, unconfirmed.
bool InTransferOnly(u32 vp_Code) {
  if (s_l1s_Gl.mode == L1S_MODE_TRANSFER) return true;
  l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code);
  return false;
}

void TakePacketTa(const t_packet_ta& vp_Ta) {
  t_tran_local& t = s_l1s_Lo.tran;
  t.packet_ta = vp_Ta;
  if (t.packet_ta.ta < 255) l1s16_21TaHandling();
  l1s16_8UpdateTaParameters();
}

// The fixed allocation repeats from the request's frame; the timeslots of
// ts_override send once the repetition begins.
void StartRepeatAlloc(const t_pack_start_repeat_alloc_req& r) {
  if (!InTransferOnly(0x13081005)) return;
  t_tran_local& t = s_l1s_Lo.tran;
  // The timing advance is taken over first, then the power values, and last the repetition itself.
  TakePacketTa(r.packet_ta);
  t.alpha = r.alpha > 10 ? u8{10} : r.alpha;
  t.gamma = r.gamma;
  t_fixed_alloc_var& v = t.fixed_alloc_var;
  // The timeslots are only stored here. rep_flag announces the repetition and rep_start_flag stays
  // 0 until it begins.
  v.pre_ts_override = r.ts_override;
  v.rep_start_flag = 0;
  v.fn_rep_start = r.fn_modulo42432;
  v.rep_flag = 1;
  l1s9_1SendCnfMsg(MP_pack_start_repeat_alloc_cnf);
}

void StopRepeatAlloc(const t_pack_stop_repeat_alloc_req& r) {
  if (!InTransferOnly(0x13081006)) return;
  t_fixed_alloc_var& v = s_l1s_Lo.tran.fixed_alloc_var;
  // The stop frame is written before the flag that ends the repetition is cleared.
  v.fn_rep_stop = r.fn_modulo42432;
  v.rep_flag = 0;
  l1s9_1SendCnfMsg(MP_pack_stop_repeat_alloc_cnf);
}

// The transfer goes on on the timeslots left; the fast re-configuration
// confirms the release (l1s_TransferCnf).
void PdchRelease(const t_pack_pdch_release_req& r) {
  if (!InTransferOnly(0x13081007)) return;
  t_ts_attribute& a = s_l1s_Lo.tran.ts_attribute;
  a.ts_available = r.ts_available;
  a.release_flag = 1;
  // The old mode is saved before it is overwritten, as for a transfer request.
  s_l1s_Lo.tran.last_mode = s_l1s_Gl.mode;
  s_l1s_Gl.mode = L1S_MODE_TRANSFER_FAST_REQ;
}

// PBCCH organisation read again during a transfer.
void UpdateTransfer(const t_pack_update_transfer_req& r) {
  if (!InTransferOnly(0x13081009)) return;
  // Refused before anything is stored, so a bad block count leaves the old organisation in place.
  if (r.pccch_org.bs_pbcch_blks > 3) return l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13081008);
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Psi.psi_param = r.psi_param;
  l1s12_SetPbcchBlocks(r.pccch_org.bs_pbcch_blks);
  // Only the timeslot number, 0 to 7, is kept.
  g.pbcch_ts = r.pbcch_ts & 7;
  g.pbcch_tsc = r.pbcch_tsc;
  l1s16_18HoppingInit(L1S_MA_PBCCH, 0, &r.pbcch_freq_alloc);
  g.pbcch_maio = r.pbcch_freq_alloc.maio;
  g.pbcch_hsn = r.pbcch_freq_alloc.hsn;
  g.pbcch_freq_band = r.pbcch_freq_alloc.freq_band;
  l1s9_1SendCnfMsg(MP_pack_update_transfer_cnf);
}

}  // namespace

void l1s8_16GprsModeQueueMessage(t_req* msg) {
  // Takes every request that Execute does not handle itself. Some branches confirm here, others
  // leave it to the routine they call, so a new branch has to settle who confirms.
  switch (msg->s_Header.s_FsmHeader.v_OperationType) {
    // ---- Packet idle on the 51-multiframe ----
    case MP_pack_si_decode_req:
      PackSiDecode(msg->pack_si_decode_req);
      return;
    case MP_pack_nc12_meas_req:
      // The new periods change the countdowns, so the sleep plan is rebuilt before the
      // confirmation.
      l1s8_17HandleNc12Req(&msg->pack_nc12_meas_req);
      RebuildPackIdle();
      l1s9_1SendCnfMsg(MP_pack_nc12_meas_cnf);
      return;
    case MP_pack_ext_meas_req:
      PackExtMeas(msg->pack_ext_meas_req);
      return;
    case MP_pack_int_meas_req:
      PackIntMeas(&msg->pack_int_meas_req);
      l1s9_1SendCnfMsg(MP_pack_int_meas_cnf);
      return;
    case MP_pack_mode_dl_single_block_req:
      PackDlSingleBlock(msg->pack_mode_dl_single_block_req);
      return;
    // ---- end of packet idle on the 51-multiframe ----
    // ---- Packet idle on the 52-multiframe ----
    case MP_pack_mode_idle_52_req:
      l1s12_ModeIdle52Req();
      return;
    case MP_pack_psi_decode_req:
      l1s12_PsiDecodeReq(&msg->pack_psi_decode_req);
      return;
    // ---- end of packet idle on the 52-multiframe ----
    // ---- Packet access on PCCCH ----
    case MP_pack_update_PCCCH_req:
      l1s13_38SetPersistenceLevel(msg->pack_update_PCCCH_req.persistence_level);
      l1s9_1SendCnfMsg(MP_pack_update_PCCCH_cnf);
      return;
    // ---- end of packet access on PCCCH ----
    case MP_pack_update_TA_Tx_req:
      UpdateTaTx(msg->pack_update_TA_Tx_req);
      l1s9_1SendCnfMsg(MP_pack_update_TA_Tx_cnf);
      return;
    // ---- Packet transfer ----
    case MP_pack_start_repeat_alloc_req:
      StartRepeatAlloc(msg->pack_start_repeat_alloc_req);
      return;
    case MP_pack_stop_repeat_alloc_req:
      StopRepeatAlloc(msg->pack_stop_repeat_alloc_req);
      return;
    case MP_pack_PDCH_release_req:
      PdchRelease(msg->pack_pdch_release_req);
      return;
    case MP_pack_update_transfer_req:
      UpdateTransfer(msg->pack_update_transfer_req);
      return;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1308100A);
      return;
  }
}

void l1s8_12StopDspFchSearch() {
  t_seq_global& g = s_l1s_Gl;
  if (!g.FCH_search_active) return;
  // In idle the stop becomes the next action of the idle sequence, and on an SDCCH the search
  // frame is set to 21. Modes not listed, such as a TCH or a transfer, stop the DSP at once; the
  // listed transitional modes are reported.
  switch (g.mode) {
    case L1S_MODE_NULL: case L1S_MODE_IDLE: case L1S_MODE_PACK_IDLE_51:
      s_l1s_Lo.idle.Action = ACT_STOP_FCCH;
      break;
    case L1S_MODE_PACK_IDLE_52:
      s_l1s_Lo.pack_idle_52.Action = ACT_STOP_FCCH;
      break;
    case L1S_MODE_SDCCH:
      s_l1s_Lo.ded.fch_frame = 21;
      break;
    case L1S_MODE_NONE: case L1S_MODE_IDLE_ALL_CCCH: case L1S_MODE_FULL_CCCH: case 5: case L1S_MODE_SDCCH_REQ:
    case L1S_MODE_SDCCH_ENTER:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080C00);
      break;
    default:
      StopFchNow();
      break;
  }
  // The idle record holds the wake-up count only in the modes that use it.
  if (IdleRecord(g.mode)) s_l1s_Lo.idle.AwakeCounter = 3;
  // Results of the abandoned search may still be expected from the DSP, so the reads in these two
  // code ranges are marked to be ignored.
  l1s8_13SelectIgnDspRead(76, 79);
  l1s8_13SelectIgnDspRead(114, 118);
}

namespace {
// The timing advance applied: at most 63 (252 quarter bits in a byte).
u8 LimitTa(u8 vp_Ta) { return vp_Ta > 63 ? u8{63} : vp_Ta; }
}  // namespace

void l1s8_1InitDedicated() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = s_l1s_Lo.ded;
  // Both dedicated requests come through here and are read as mode_SDCCH_req, so the fields used
  // below must have the same place in the TCH request.
  const t_mode_SDCCH_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->mode_SDCCH_req;
  // An rlc of 255 means that the channel changes within the same cell: radio-link counter, timing
  // advance and power continue from the old record, which is copied before it is cleared.
  const bool vl_SameCell = r.rlc == 255;
  const t_ded_local sl_Kept = d;
  d = {};
  if (vl_SameCell) {
    d.rlc = sl_Kept.rlc;
    d.rlc_act = sl_Kept.rlc_act;
    d.ta_ordered = sl_Kept.ta_ordered;
    d.ta_act = sl_Kept.ta_act;
    d.ta_qb = sl_Kept.ta_qb;
    d.txpwr_ordered = sl_Kept.txpwr_ordered;
    d.txpwr_previous = sl_Kept.txpwr_previous;
    d.txpwr_act = sl_Kept.txpwr_act;
  }
  d.SACCH_toggle = 1;
  d.access_bursts = r.access_bursts;
  g.FreqBand = r.FreqBand;
  if (!vl_SameCell) {
    d.rlc = d.rlc_act = static_cast<u8>(r.rlc);
    d.ta_ordered = r.ta_power.ta;
    d.ta_act = LimitTa(r.ta_power.ta);
    d.ta_qb = static_cast<u8>(4 * d.ta_act);
    u8 vl_Power = r.ta_power.power;
    // The level is clamped to the new band before it becomes the ordered, current and previous
    // value, so no power steps are pending at the start.
    l1s6_26CheckGmskTxPowerRange(&vl_Power, r.FreqBand);
    d.txpwr_ordered = d.txpwr_act = d.txpwr_previous = vl_Power;
  }
  s_l1s_Ftm.RLTC_DBG = d.rlc_act;
  s_l1s_Ftm.TxPower_DBG = d.txpwr_act;
  d.gprs_access = r.gprs_access;
  const t_chan_desc& o = g.chan_desc;
  const t_chan_desc& n = r.chan_desc;
  // For a traffic channel the old and new descriptions are compared, so this must come before
  // chan_desc is replaced. With both modes below 4 a change of mode or rate gives 8, otherwise 7.
  // If exactly one mode is below 4 the result is 6, and with neither it is 7.
  if (In(n.channel_type, 1, 3)) {
    if (o.mode < 4 && n.mode < 4) {
      const bool vl_HalfToFull = (o.channel_type & 2) && n.channel_type == 1;
      const bool vl_FullToHalf = o.channel_type == 1 && (n.channel_type & 2);
      d.tch_transition_mode = o.mode != n.mode || vl_HalfToFull || vl_FullToHalf ? 8 : 7;
    } else {
      d.tch_transition_mode = o.mode < 4 || n.mode < 4 ? 6 : 7;
    }
  }
  g.chan_desc = r.chan_desc;
  g.ciphering = r.ciphering;
  g.c0_arfcn = r.c0_arfcn;
  // An unknown gain falls back to the serving cell's; a known one replaces both values.
  if (r.agc == AGC_UNKNOWN)
    g.cn_agc = g.c0_agc;
  else
    g.c0_agc = g.cn_agc = r.agc;
  d.access_bursts_sent = 0;
  // The old cell's frame number is saved before the new time overwrites it.
  d.old_cell_fn = g.fn_mod42432;
  g.fn = FullFrame(r.gsm_time);
  g.fn_mod42432 = r.gsm_time.fn_mod42432;
  l1s6_14SetT123();
  l1s8_0HoppingInit(&r.ma);
  s_l1s_Out.CCH_decoder = s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;
  // Takes the gain decided above, so it has to stay below that choice.
  s_l1s_Out.Agc = g.c0_agc;
  s_l1s_Out.Tsc = g.chan_desc.tsc;
  s_l1s_Out.Facch_dec_pos = 0;
  if (g.FCH_search_active) StopFchNow();
  // A quarter-bit part other than 0 asks for a change of synchronisation; 0 leaves the cleared
  // value.
  if (r.exec_time.qb != 0) d.change_sync = r.exec_time.qb;
}

void l1s8_11InitHoEnd() {
  t_ded_local& d = s_l1s_Lo.ded;
  const u8 vl_Ta = s_l1s_Fifo[L1S_Q_MODE].buf->HO_end_req.ta;
  d.ta_ordered = vl_Ta;
  d.ta_act = LimitTa(vl_Ta);
  d.ta_qb = static_cast<u8>(4 * d.ta_act);
  // The ordered level goes to the DSP directly, without the step-by-step approach.
  SendTxPower(d.txpwr_ordered);
  // The DTX state is sent only for channel mode 2.
  if (s_l1s_Gl.chan_desc.mode == 2) dsp7_1CtrlUseDtx(s_l1s_Gl.chan_desc.dtx != 0);
  l1s9_1SendCnfMsg(MP_HO_end_cnf);
}

void l1s8_3UpdBaIdle() {
  const u8 m = s_l1s_Gl.mode;
  if (m != L1S_MODE_IDLE && m != L1S_MODE_IDLE_ALL_CCCH && m != L1S_MODE_FULL_CCCH) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080300);
    return;
  }
  UpdBa(true);
  // Reads still expected for the old list get a replacement code, so their results are not booked
  // on the new entries.
  l1s8_ReplaceDspRead(19, 22, L1S_CODE_REPLACED);
  // The number of measurements depends on the list length, which is new at this point.
  l1s6_27ComputeNbMonitoring();
}

void l1s8_4UpdBaDed() {
  UpdBa(false);
  l1s8_13SelectIgnDspRead(41, 73);
}

bool l1s8_6CheckNcellQueue() {
  t_seq_global& g = s_l1s_Gl;
  if (!g.queue_idx[L1S_Q_NCELL]) return false;
  t_req* r = s_l1s_Fifo[L1S_Q_NCELL].buf;
  g.ncell_msg = r;
  // The queue entry is freed at once; from here on the request lives in ncell_msg.
  g.queue_idx[L1S_Q_NCELL] = 0;
  const bool vl_Pack52 = Packet52(g.mode);
  t_IDLE_local& i = s_l1s_Lo.idle;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  const s16 vl_Old = vl_Pack52 ? p.OldSleepCounter : i.OldSleepCounter;
  s32 D = s32{r->def.exec_time.tdma_frame} - g.fn_mod42432;
  // The distance is taken modulo 42432: frame 10 seen from 42430 is 12 frames ahead. A frame just
  // missed therefore looks almost a whole cycle away.
  if (D < 0) D += L1_FN_MOD;
  // The frames already passed in the sleep plan are added, because the slots are counted from its
  // start.
  D += vl_Old - g.SleepCounter;
  const t_OperationType op = r->s_Header.s_FsmHeader.v_OperationType;
  if (!vl_Pack52) {
    switch (op) {
      case MP_rx_FCH_req: {
        t_rx_FCH_req& f = r->rx_FCH_req;
        // In null mode there is no serving cell to set the band, so it follows the neighbour's
        // carrier.
        if (g.mode == L1S_MODE_NULL) g.FreqBand = l1s8_FreqBand(f.agc_arfcn.arfcn);
        // Without a known gain the level is measured first. Otherwise the low four bits must be
        // 12, and the flag bit selects the repeated search.
        if (f.agc_arfcn.agc == AGC_UNKNOWN) {
          i.NeighAction = ACT_AGC_FIRST;
        } else if ((f.repetitions & 0xF) != 12) {
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080605);
        } else {
          i.NeighAction = f.repetitions & REPEAT_FLAG ? ACT_FCCH_REPEAT : ACT_FCCH;
        }
        break;
      }
      case MP_rx_SCH_req:
        i.NeighAction = ACT_SCH;
        break;
      case MP_pack_rx_AGC_req:
        if (g.mode < L1S_MODE_PACK_IDLE_51)
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080607);
        else if (r->pack_rx_AGC_req.agc_arfcn.agc != AGC_UNKNOWN)
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080608);
        else
          i.NeighAction = ACT_AGC_FIRST;
        break;
      case MP_freq_est_req:
        if (g.mode != L1S_MODE_NULL)
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080606);
        else
          i.NeighAction = r->freq_req.agc_arfcn.agc == AGC_UNKNOWN ? ACT_AGC_FIRST : ACT_FREQ_EST;
        break;
      case MP_power_req: {
        // Not into the multiframe of a paging block less than 51 frames away.
        const s32 P = i.Sleep[1];
        // The campaign moves on by one multiframe if it would run shortly before a paging block in
        // the same one. With t3 = 10, paging in 60 and the campaign in 45, both fall into
        // multiframe 1, so 45 becomes 96.
        if (P != L1S_NOTHING_PLANNED && D <= P && P - D < 51 && (g.t3 + D) / 51 == (g.t3 + P) / 51) D += 51;
        i.PtrMeasuresLeft = r->power_req.agc_arfcn;
        i.NbMeasuresLeft = r->power_req.NbFreq;
        g.PowerCnfMsg = l1s59_0MsgInit(MP_power_cnf);
        g.PowerCnfMsgUsed = 1;
        // The answer is allocated here and filled during the campaign; without one the result
        // pointer is not set.
        if (g.PowerCnfMsg) {
          g.PowerCnfMsg->s_Header.v_message_id = r->s_Header.v_message_id;
          i.PtrCnfMeasures = g.PowerCnfMsg->power_cnf.rxlev;
        }
        s_l1s_Neigh.Start = 0;
        i.NeighAction = ACT_POWER;
        break;
      }
      case MP_rx_BCCH_req:
        i.NeighAction = ACT_BCCH;
        break;
      default:
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080609);
        break;
    }
  } else {
    switch (op) {
      case MP_rx_FCH_req: {
        t_agc_arfcn& a = r->rx_FCH_req.agc_arfcn;
        if (a.agc == AGC_UNKNOWN) {
          // Here an unknown gain is taken from the BA list, or the default for an unlisted
          // carrier, and the search goes ahead after a non-blocking report.
          a.agc = l1s6_11GetAgc(a.arfcn);
          l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13080600);
        }
        p.NeighAction = ACT_FCCH;
        break;
      }
      case MP_rx_SCH_req:
        p.NeighAction = ACT_SCH;
        break;
      case MP_freq_est_req:
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080601);
        break;
      case MP_pack_rx_AGC_req:
        if (g.mode < L1S_MODE_PACK_IDLE_52)
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080602);
        else
          p.NeighAction = ACT_AGC_FIRST;
        break;
      default:
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13080604);
        break;
    }
  }
  s16& vl_Slot = vl_Pack52 ? p.Sleep[3] : i.Sleep[3];
  vl_Slot = static_cast<s16>(D);
  // A slot that is already due cannot be prepared any more: the error is reported and the slot
  // emptied. The result is still true, as the queue entry has been used up.
  if (vl_Slot <= 0) {
    l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
    vl_Slot = L1S_NOTHING_PLANNED;
  }
  return true;
}

void l1s16_26PushAndSetMode(u32 NewMode) {
  // There is room for one saved mode, so a second push before the pop is refused.
  if (mode_nesting) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13101A00);
    return;
  }
  new_mode = static_cast<u8>(NewMode);
  mode_nesting = 1;
  mode_action = PUSH_PENDING;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  p.burst0_seen = 0;
  p.Sleep[8] = L1S_NOTHING_PLANNED;
  p.Action = ACT_POWER;
  const s16 e = static_cast<s16>(p.OldSleepCounter - s_l1s_Gl.SleepCounter);
  // The frames already passed are taken off each planned slot, which makes the countdowns relative
  // to the current frame. Slots with nothing planned must keep their marker value.
  for (u8 k : {4, 6, 3, 10, 0})
    if (p.Sleep[k] != L1S_NOTHING_PLANNED) p.Sleep[k] = static_cast<s16>(p.Sleep[k] - e);
  // Paging due in this very frame is noted in burst0_seen.
  if (p.Sleep[0] == 0) p.burst0_seen = 1;
}

void l1s16_27PopMode(u8 abort) {
  if (!mode_nesting) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13101B00);
    return;
  }
  mode_nesting = 0;
  mode_action = POP_PENDING;
  // After an abort the sleep counters are left as they are.
  if (abort == 0) l1s16_36UpdateOldSleepCounters();
}

void l1s16_28UpdateMode() {
  if (mode_action == PUSH_PENDING) {
    // The mode to return to is read when the change is carried out, not when it was ordered.
    // Clearing mode_action afterwards makes further calls harmless to the mode.
    old_mode = s_l1s_Gl.mode;
    s_l1s_Gl.mode = new_mode;
  } else if (mode_action == POP_PENDING) {
    s_l1s_Gl.mode = old_mode;
  }
  mode_action = 0;
}

bool l1s16_37CheckModeNested() { return mode_nesting == 1; }


u8 l1s8_NcPeriodT(const t_nc_meas_param& rp_Param) {
  // The field is an exponent: 3 gives 8 and 7 gives 128, which still fits the byte.
  return static_cast<u8>(1u << (rp_Param.nc_reporting_period_t & 7));
}

void l1s8_17HandleNc12Req(const t_pack_nc12_meas_req* msg) {
  t_seq_global& g = s_l1s_Gl;
  t_l1s_PackIdle51& p = s_l1s_PackIdle51;
  // The old mode is needed to tell a fresh start from a change of parameters, so it is read before
  // it is replaced.
  const u8 vl_Old = g.nc_mode;
  g.nc_mode = msg->nc_meas_param.nc_mode;
  p.nc_reporting_period_i = msg->nc_meas_param.nc_reporting_period_i;
  g.nc_reporting_period_t = l1s8_NcPeriodT(msg->nc_meas_param);
  const u8 m = g.mode;
  // Only mode 1 starts measurements, with a routine for each multiframe type. All other values
  // stop them in the packet idle and access modes, where both report counters are switched off.
  if (g.nc_mode == 1) {
    if (Packet51(m)) l1s11_24StartNc12Idle51Meas(vl_Old == 0 ? 1 : 0);
    else if (Packet52(m)) PackNc12Start52(vl_Old);
    else if (m == L1S_MODE_TRANSFER) TransferNc12(vl_Old != 1);
    return;
  }
  if (m >= L1S_MODE_PACK_IDLE_51 && m <= L1S_MODE_PACK_PCCCH) {
    if (Packet52(m)) PackNc12Stop52();
    p.nc_reporting_cnt = p.nc_reporting_period_cnt = NC_OFF;
  }
}

void l1s8_15GprsUpdBaGprs() {
  t_seq_global& g = s_l1s_Gl;
  const t_new_ba_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->new_ba_req;
  // As in UpdBa, a changed position loses its history while an unchanged one keeps it; here the
  // packet and NC samples are cleared.
  for (u8 k = 0; k < L1_BA_MAX; ++k) {
    if (r.ba[k] == g.BaFreq[k]) continue;
    g.BaFreq[k] = r.ba[k];
    g.BaAgc[k] = r.ba[k] == g.c0_arfcn ? g.c0_agc : s16{AGC_NEW_NEIGHBOUR};
    g.GprsNbNeighPower[k] = 0;
    // The samples of all carriers lie in one flat array with L1S_NEIGH_POWERS places per list
    // position.
    for (u8 n = 0; n < L1S_NEIGH_POWERS; ++n) g.GprsNeighPower[L1S_NEIGH_POWERS * k + n] = L1S_EMPTY_SAMPLE;
    g.NcPower[k] = 0;
    g.NbNcPower[k] = 0;
  }
  g.ba_indexMax = IndexMax(g.BaFreq, r.ba_len);
  g.ba_length = r.ba_len;
  l1s17_BaCursorAfterUpdate();
  const u8 m = g.mode;
  // The codes of outstanding neighbour reads differ by mode, so each family replaces its own two
  // ranges before results for the old list can arrive.
  if (Packet51(m)) {
    l1s8_ReplaceDspRead(107, 110, L1S_CODE_REPLACED_PACKET);
    l1s8_ReplaceDspRead(290, 293, L1S_CODE_REPLACED_PACKET);
  } else if (m == L1S_MODE_TRANSFER) {
    l1s8_ReplaceDspRead(157, 160, L1S_CODE_REPLACED_PACKET);
    l1s8_ReplaceDspRead(340, 343, L1S_CODE_REPLACED_PACKET);
  } else {
    l1s8_ReplaceDspRead(141, 144, L1S_CODE_REPLACED_PACKET);
    l1s8_ReplaceDspRead(324, 327, L1S_CODE_REPLACED_PACKET);
  }
  // The monitoring count depends on the new list, and both total and remainder start again from
  // it.
  if (m >= L1S_MODE_PACK_IDLE_51 && m <= L1S_MODE_PACK_IDLE_52_INIT)
    v_l1s_Nb_MonitoringTotal = v_l1s_Nb_MonitoringLeft = l1s16_41ComputeNbMonitoring();
}

namespace {

enum : u8 { ACT_HIGH_BCCH = 0x40 };
enum : s32 { TRANSFER_BCCH_AHEAD = 510 };

// A packet campaign in the 52 record: the request's carriers, its answer
// (the one already held is reused) and where the samples go.
void SetUpPackCampaign(t_req* r) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  t_pack_power_req& c = r->pack_power_req;
  p.PtrMeasuresLeft = c.agc_arfcn;
  // The carrier count is cut to what the list can hold before it becomes the campaign's length.
  if (c.NbFreq > L1_POWER_MAX) c.NbFreq = L1_POWER_MAX;
  p.NbMeasuresLeft = static_cast<u8>(c.NbFreq);
  // An answer still held from an earlier campaign is used again, so at most one is allocated at a
  // time.
  if (!g.PowerCnfMsg || g.PowerCnfMsgUsed != 1) g.PowerCnfMsg = l1s59_0MsgInit(MP_pack_power_cnf);
  g.PowerCnfMsgUsed = 1;
  if (g.PowerCnfMsg) {
    g.PowerCnfMsg->s_Header.v_message_id = r->s_Header.v_message_id;
    p.PtrCnfMeasures = g.PowerCnfMsg->pack_power_cnf.power;
  } else {
    // Without an answer the pointer is cleared, so that it does not keep pointing into an old one.
    p.PtrCnfMeasures = nullptr;
  }
  p.HighNeighAction = ACT_POWER;
}

// Modes 25, 31 and 33: the request runs from the 52 record's slot 8.
bool HighPrio52() {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  t_req* r = s_l1s_Fifo[L1S_Q_PREEMPT].buf;
  g.high_prio_ncell_msg = r;
  g.queue_idx[L1S_Q_PREEMPT] = 0;
  s32 d = s32{r->def.exec_time.tdma_frame} - g.fn_mod42432;
  if (d < 0) d += L1_FN_MOD;
  d += p.OldSleepCounter - g.SleepCounter;
  s16& S8 = p.Sleep[8];
  // Emptied first, so each refusal below leaves no stale plan in the slot.
  S8 = L1S_NOTHING_PLANNED;
  if (d <= 0) {
    l1s9_26SendMpPackErrorInd(L1_ERR_NOT_EXECUTED);
    return true;
  }
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_pack_power_req:
      // A power campaign is refused during packet access on the PCCCH.
      if (g.mode == L1S_MODE_PACK_PCCCH) {
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0E01);
        return true;
      }
      SetUpPackCampaign(r);
      break;
    case MP_pack_rx_BCCH_req:
      p.ext_bcch = r->pack_rx_BCCH_req.ext_bcch;
      p.HighNeighAction = ACT_HIGH_BCCH;
      break;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0E03);
      return true;
  }
  // A distant request is held just below the marker value; otherwise it would read as an empty
  // slot.
  S8 = static_cast<s16>(d > L1S_NOTHING_PLANNED - 1 ? L1S_NOTHING_PLANNED - 1 : d);
  return true;
}

// Mode 34: a neighbour BCCH read among the transfer's blocks, at most 510
// frames ahead; the transfer's sequence takes it from its queue record.
bool HighPrioTransfer() {
  t_seq_global& g = s_l1s_Gl;
  t_req* r = s_l1s_Fifo[L1S_Q_PREEMPT].buf;
  g.high_prio_ncell_msg = r;
  g.queue_idx[L1S_Q_PREEMPT] = 0;
  s32 d = s32{r->def.exec_time.tdma_frame} - g.fn_mod42432;
  if (d < 0) d += L1_FN_MOD;
  // Because of the modulo a missed frame looks far ahead, so this limit refuses late requests
  // along with early ones.
  if (d > TRANSFER_BCCH_AHEAD) {
    l1s9_26SendMpPackErrorInd(L1_ERR_NOT_EXECUTED);
    return false;
  }
  if (r->s_Header.s_FsmHeader.v_OperationType != MP_pack_rx_BCCH_req) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0E04);
    return false;
  }
  const t_pack_rx_BCCH_req& b = r->pack_rx_BCCH_req;
  t_ncell_queue_var& n = s_l1s_Lo.tran.ncell_queue_var;
  // The request is copied into the transfer's own record field by field, with the band derived
  // from the carrier number.
  n.bcch_act_fn = b.exec_time.tdma_frame;
  n.bcch_act_qb = b.exec_time.qb;
  n.tsc = b.tsc;
  n.agc = b.agc_arfcn.agc;
  n.arfcn = b.agc_arfcn.arfcn;
  n.freqband = l1s8_FreqBand(b.agc_arfcn.arfcn);
  // Due now or in the next frame, the read becomes active directly, and for the current frame the
  // frame counter starts at 6. Anything later waits in the due state.
  if (d <= 1) {
    n.bcch_state = L1S_BCCH_ACT;
    if (d == 0) n.bcch_frame_cntr = 6;
  } else {
    n.bcch_state = L1S_BCCH_DUE;
  }
  // False in every case, since no slot of an idle sleep plan is taken.
  return false;
}

}  // namespace

bool l1s58_14CheckHighPrioNcellQueue() {
  t_seq_global& g = s_l1s_Gl;
  if (!g.queue_idx[L1S_Q_PREEMPT]) return false;
  const u8 m = g.mode;
  // The modes with their own record are served first; what follows uses the idle record of the
  // 51-multiframe.
  if (Packet52(m)) return HighPrio52();
  if (m == L1S_MODE_TRANSFER) return HighPrioTransfer();
  t_req* r = s_l1s_Fifo[L1S_Q_PREEMPT].buf;
  g.high_prio_ncell_msg = r;
  g.queue_idx[L1S_Q_PREEMPT] = 0;
  t_IDLE_local& i = s_l1s_Lo.idle;
  s32 d = s32{r->def.exec_time.tdma_frame} - g.fn_mod42432;
  if (d < 0) d += L1_FN_MOD;
  // Only packet idle counts from the start of a sleep plan; the other modes count from the current
  // frame.
  if (m == L1S_MODE_PACK_IDLE_51) d += i.OldSleepCounter - g.SleepCounter;
  if (r->s_Header.s_FsmHeader.v_OperationType != MP_pack_rx_BCCH_req) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0E05);
    return true;
  }
  s_l1s_PackIdle51.ext_bcch = r->pack_rx_BCCH_req.ext_bcch;
  // The distance is stored first, and the slot is emptied again if the frame is the current one.
  i.Sleep[L1S_SLOT_HIGH_NEIGH] = static_cast<s16>(d);
  if (d <= 0) {
    l1s9_26SendMpPackErrorInd(L1_ERR_NOT_EXECUTED);
    i.Sleep[L1S_SLOT_HIGH_NEIGH] = L1S_NOTHING_PLANNED;
  }
  return true;
}
