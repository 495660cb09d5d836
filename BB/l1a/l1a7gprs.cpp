// Packet modes of the layer-1 task: the mode check, the dispatch of RR's
// and MAC's packet requests and of the synchronous part's packet reports,
// and the timers that let a request wait for its start.
#include "din3gd.h"
#include "l1a9pending.h"
#include "l1t.h"
#include "upvi.h"

namespace {

t_l1s_Msg* AsReport(Msg_t* pp_Msg) { return reinterpret_cast<t_l1s_Msg*>(pp_Msg); }

// Null means the message type is not checked, which l1a7_0CheckGPRSMsg takes as allowed.
const t_l1a_CheckRow* FindRow(u16 vp_Type) {
  for (u32 i = 0; i < v_l1a_GprsCheckRows; ++i)
    if (a_l1a_GprsCheckTable[i].v_Type == vp_Type) return &a_l1a_GprsCheckTable[i];
  return nullptr;
}

// Must list the same operations as RrRequest: one named only here would be counted and then
// dropped, and one named only there would never reach its handler.
bool IsRrRequest(t_OperationType vp_Op) {
  switch (vp_Op) {
    case PH_PACK_EXT_MEAS_REQ: case PH_PACK_IDLE_51_REQ: case PH_PACK_IDLE_52_REQ: case PH_PACK_INT_MEAS_REQ:
    case PH_PACK_NC12_MEAS_REQ: case PH_PACK_PSI_DECODE_REQ: case PH_PACK_READ_NEAR_BCCH_REQ:
    case PH_PACK_REESTAB_REQ: case PH_PACK_SCH_REQ: case PH_PACK_SI_DECODE_REQ: case PH_PACK_UPDATE_TRANSFER_REQ:
      return true;
    default:
      return false;
  }
}

// A waiting request of context vp_TimerId released, its timer stopped;
// false when none waited.
bool StopWait(u8 vp_TimerId) {
  // Without a waiting request only the state is reset, and the timer and event are left alone. The
  // result lets callers send a reject just for a request that was really cancelled.
  t_l1a_TimerCtx* pl_Ctx = l1a_PackTimerCtx(vp_TimerId);
  if (!pl_Ctx->p_In) {
    pl_Ctx->State = 0;
    return false;
  }
  l1a_Forget(&pl_Ctx->p_In);
  pl_Ctx->State = 0;
  pl_Ctx->Event = 0;
  RtkStopTimer(vp_TimerId);
  return true;
}

// Packet idle confirmed on one of the multiframes.
void IdleCnf(u8 vp_Config) {
  // The configuration is 0 for the 51-multiframe and 1 for the 52-multiframe, as passed by Answer.
  if (t_l1a_CtxMainPacket* pl_Packet = l1a_Packet()) pl_Packet->MultiframeConfig = vp_Config;
  l1a7_ChangeMode(L1A_PI);
  l1a1_31ChangeModeCnf(p_l1a_MainCtx, p_l1a_MainCell);
  // Reports do not overwrite v_l1a_LastRRMsg, so it still names the request being confirmed. A MAC
  // request in between would replace it, and then no re-establishment confirmation goes out.
  if (v_l1a_LastRRMsg == PH_PACK_REESTAB_REQ) {
    if (Msg_t* pl_Cnf = l1a2_41BuildCnfMsg(0)) l1a2_19SendRRMsg(pl_Cnf, PH_PACK_REESTAB_CNF);
  }
}

// A negative vp_Config keeps the present multiframe configuration, and vp_Commit decides whether
// the time reference moves to the main cell. The PCCCH confirmation uses neither.
void AccessCnf(int vp_Config, bool vp_Commit) {
  if (vp_Config >= 0) {
    if (t_l1a_CtxMainPacket* pl_Packet = l1a_Packet()) pl_Packet->MultiframeConfig = static_cast<u8>(vp_Config);
  }
  l1a7_ChangeMode(L1A_PF);
  if (vp_Commit) l1a1_31ChangeModeCnf(p_l1a_MainCtx, p_l1a_MainCell);
}

void RrRequest(Msg_t* pp_Msg) {
  switch (pp_Msg->Header.v_OperationType) {
    case PH_PACK_EXT_MEAS_REQ: l1a8_0ExtMeasReq(pp_Msg); break;
    case PH_PACK_IDLE_51_REQ: l1a8_1Idle51Req(pp_Msg); break;
    case PH_PACK_IDLE_52_REQ: l1a8_2Idle52Req(pp_Msg); break;
    case PH_PACK_INT_MEAS_REQ: l1a8_3IntMeasReq(pp_Msg); break;
    case PH_PACK_NC12_MEAS_REQ: l1a8_4NcMeasReq(pp_Msg); break;
    case PH_PACK_PSI_DECODE_REQ: l1a8_5PsiDecodeReq(pp_Msg); break;
    case PH_PACK_READ_NEAR_BCCH_REQ: l1a8_6ReadNearBcchReq(pp_Msg); break;
    case PH_PACK_REESTAB_REQ: l1a8_7ReestabReq(pp_Msg); break;
    case PH_PACK_SCH_REQ: l1a8_8SchReq(pp_Msg); break;
    case PH_PACK_SI_DECODE_REQ: l1a8_9SiDecodeReq(pp_Msg); break;
    case PH_PACK_UPDATE_TRANSFER_REQ: l1a8_56TreatUpdateTransferReq(pp_Msg); break;
    default: break;
  }
}

// False when the operation is no request of MAC.
bool MacRequest(Msg_t* pp_Msg) {
  // The result tells l1a7_1Protocol whether to go on and try the message as a report, so a new
  // request needs its case here.
  switch (pp_Msg->Header.v_OperationType) {
    case MACPH_PACK_CTRL_ACK_REQ: l1a8_60PackCtrlAckReq(pp_Msg); break;
    case MACPH_PACK_DL_SINGLE_BLOCK_REQ: l1a8_10DlSingleBlockReq(pp_Msg); break;
    case MACPH_PACK_FULL_PCCCH_REQ: l1a8_11FullPccchReq(pp_Msg); break;
    case MACPH_PACK_PDCH_RELEASE_REQ: l1a8_57TreatPdchReleaseReq(pp_Msg); break;
    case MACPH_PACK_REPEAT_ALLOC_REQ: l1a8_12RepeatAllocReq(pp_Msg); break;
    case MACPH_PACK_STOP_PRACH_REQ: l1a8_13StopPrachReq(); break;
    case MACPH_PACK_TRANSFER_REQ: l1a8_14TransferReq(pp_Msg); break;
    case MACPH_PACK_UL_SINGLE_BLOCK_REQ: l1a8_15UlSingleBlockReq(pp_Msg); break;
    case MACPH_PACK_UPDATE_FULL_PCCCH_REQ: l1a8_16UpdateFullPccchReq(pp_Msg); break;
    case MACPH_PACK_UPDATE_TA_TX_REQ: l1a8_17UpdateTaTxReq(pp_Msg); break;
    case MACPH_PACK_TEST_MODE_REQ: l1a8_58PackTestModeReq(pp_Msg); break;
    default: return false;
  }
  return true;
}

void Answer(Msg_t* pp_Msg) {
  t_l1s_Msg* pl_Report = AsReport(pp_Msg);
  // Confirmations of a mode go through l1a7_ChangeMode, which also clears v_l1a_WaitMsg. Those
  // that leave the mode alone clear it here themselves, and unlisted reports are ignored.
  switch (pp_Msg->Header.v_OperationType) {
    case MP_pack_mode_idle_51_cnf: IdleCnf(0); break;
    case MP_pack_mode_idle_52_cnf: IdleCnf(1); break;
    case MP_pack_mode_CCCH_cnf: AccessCnf(0, true); break;
    case MP_pack_mode_PCCCH_cnf: AccessCnf(-1, false); break;
    case MP_pack_mode_ctrl_ack_cnf: AccessCnf(1, true); break;
    case MP_pack_mode_transfer_cnf:
      // Mode and time reference change first, so the transfer handler already runs with the new
      // ones.
      l1a7_ChangeMode(L1A_PT);
      l1a1_31ChangeModeCnf(p_l1a_MainCtx, p_l1a_MainCell);
      l1a8_22TransferCnf(pl_Report);
      break;
    case MP_pack_update_transfer_cnf:
    case MP_pack_mode_dl_single_block_cnf:
    case MP_pack_PDCH_release_cnf: v_l1a_WaitMsg = 0; break;
    case MP_pack_mode_ul_single_block_cnf:
      v_l1a_WaitMsg = 0;
      l1a8_59UlSingleBlockCnf();
      break;
    case MP_pack_start_repeat_alloc_ind: l1a8_21StartRepeatAllocInd(); break;
    case MP_pack_stop_repeat_alloc_cnf: l1a8_33StopRepeatAllocCnf(); break;
    case MP_pack_error_ind: l1a8_27PackErrorInd(pl_Report); break;
    case MP_pack_test_cnf: l1a_SendMacCnf(MACPH_PACK_TEST_MODE_CNF); break;
    case MP_pack_aloha_51_ind: l1a8_32Aloha51Ind(pl_Report); break;
    case MP_pack_aloha_52_ind: l1a8_20Aloha52Ind(pl_Report); break;
    case MP_pack_rx_PBCCH_ind: l1a8_23PbcchInd(pl_Report); break;
    case MP_pack_meas_ind: l1a8_25MeasInd(pl_Report); break;
    case MP_pack_nc12_meas_ind: l1a8_26Nc12MeasInd(pl_Report); break;
    case MP_pack_ext_meas_ind: l1a8_24ExtMeasInd(pl_Report); break;
    default: break;
  }
}

}  // namespace

// Returns true when the message may be handled: its type has no row, the mode lies above L1A_PT,
// or the row has the bit of the current mode. Otherwise it raises the blocking defense with the
// row's serial, so serial 7 gives 0x1B070007.
bool l1a7_0CheckGPRSMsg(Msg_t* pp_Msg) {
  const t_OperationType vl_Op = pp_Msg->Header.v_OperationType;
  u16 vl_Type = vl_Op;
  // Each error cause is looked up as a type of its own: cause 13 becomes 0x810D. A cause without a
  // row passes in every mode.
  if (vl_Op == MP_pack_error_ind) vl_Type = static_cast<u16>(0x8100 + AsReport(pp_Msg)->pack_error_ind.gprs_error_code);
  const t_l1a_CheckRow* pl_Row = FindRow(vl_Type);
  if (!pl_Row || v_l1a_Mode > L1A_PT || (pl_Row->v_Modes & (1u << v_l1a_Mode))) return true;
  l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B070000u | pl_Row->v_Serial);
  return false;
}

// Tries the operation as an RR request, then as a MAC request, and last, by its high byte, as a
// report of the synchronous part.
void l1a7_1Protocol(Msg_t* pp_Msg) {
  const t_OperationType vl_Op = pp_Msg->Header.v_OperationType;
  if (IsRrRequest(vl_Op)) {
    s_l1a_Dbg.EventCounter = static_cast<u8>((s_l1a_Dbg.EventCounter + 1) % 10);
    RrRequest(pp_Msg);
  } else if (!MacRequest(pp_Msg) && (vl_Op >> 8) == MP_FAMILY) {
    Answer(pp_Msg);
  }
  // Stored after the dispatch, so a handler still sees the request before its own. Reports are
  // left out because IdleCnf relies on the last request.
  if ((vl_Op >> 8) != MP_FAMILY) v_l1a_LastRRMsg = vl_Op;
}

// Any mode change also ends the wait for a confirmation, so a caller that waits for one must set
// v_l1a_WaitMsg afterwards.
void l1a7_ChangeMode(u8 vp_Mode) {
  v_l1a_OldMode = v_l1a_Mode;
  v_l1a_Mode = vp_Mode;
  v_l1a_WaitMsg = 0;
}

// Halves the difference and rounds up: a delay of 7 with offset 2 gives 3 ticks. The offset must
// not exceed the delay, because the unsigned difference would wrap to a huge count.
u32 l1a7_Ticks(u16 vp_Delay, u16 vp_Offset) { return (u32{vp_Delay} - vp_Offset + 1u) / 2u; }

// Fills the context before starting the timer, so the request is in place when the timer fires.
// The timer runs once per call.
void l1a7_Wait(u8 vp_TimerId, Msg_t* pp_Msg, u8 vp_State, u32 vp_Ticks) {
  t_l1a_TimerCtx* pl_Ctx = l1a_PackTimerCtx(vp_TimerId);
  l1a_Keep(&pl_Ctx->p_In, pp_Msg);
  pl_Ctx->State = vp_State;
  pl_Ctx->Event = 0;
  RtkStartTimer(vp_TimerId, 1, vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

// Unlike StopWait this does not stop the timer, so a timer still running would fire on an empty
// context.
void l1a7_Clear(u8 vp_TimerId) {
  t_l1a_TimerCtx* pl_Ctx = l1a_PackTimerCtx(vp_TimerId);
  l1a_Forget(&pl_Ctx->p_In);
  pl_Ctx->State = 0;
  pl_Ctx->Event = 0;
}

void l1a7_2StopPackIdle52Timer() { StopWait(3); }

// Sends a reject only if a transfer request was waiting. The request is released first, so when no
// message can be allocated it ends without an answer to MAC.
void l1a7_3StopPackTransferTimer() {
  if (!StopWait(4)) return;
  Msg_t* pl_Rej = l1a_NewPrimitive(sizeof(t_l1a_Macph_PackTransferRej));
  if (!pl_Rej) return;
  pl_Rej->Body.Macph_PackTransferRej.Cause = PH_REJ_CANCELLED;
  l1a9_43SendMACMsg(pl_Rej, MACPH_PACK_TRANSFER_REJ);
}

void l1a7_4StopPackDlSingleBlockTimer() { StopWait(5); }

void l1a7_5StopPackUlSingleBlockTimer() {
  if (StopWait(6)) l1a_SendMacCnf(MACPH_PACK_UL_SINGLE_BLOCK_REJ);
}

// Acts only in state 1 and leaves it before sending, so a second call sends no second reject.
void l1a8_34DeleteRepeatAllocCnf() {
  t_l1a_TimerCtx& sl_Ctx = s_l1a_TimerListCtx.PackRepeatAlloc;
  if (sl_Ctx.State != 1) return;
  sl_Ctx.State = 0;
  l1a_SendMacCnf(MACPH_PACK_REPEAT_ALLOC_REJ);
}

// The header is completed before the playback and the send, since both work on it. pp_Msg must not
// be null, so callers test their allocation first.
void l1a9_43SendMACMsg(Msg_t* pp_Msg, t_OperationType vp_Op) {
  pp_Msg->Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_L1A);
  pp_Msg->Header.s_Receiver = rtk_MakeIdentity(0, PROCESS_MAC);
  pp_Msg->Header.v_OperationType = vp_Op;
  l1t_PlayBackMsg(L1T_BIT_SENT, pp_Msg);
  Rtk05_2SendMsgToProcess(pp_Msg->Header.s_Transmitter, pp_Msg->Header.s_Receiver, vp_Op, &pp_Msg->Header);
}

// Sends nothing when the message cannot be built, and the caller is not told.
void l1a_SendMacCnf(t_OperationType vp_Op) {
  if (Msg_t* pl_Cnf = l1a2_41BuildCnfMsg(0)) l1a9_43SendMACMsg(pl_Cnf, vp_Op);
}
