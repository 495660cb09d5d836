// Mode check, circuit-switched dispatch and the sequencer switch.
#include <cstring>

#include "bai.h"
#include "din3gd.h"
#include "l1a9pending.h"
#include "l1aint.h"
#include "l1t.h"

namespace {

t_l1s_Msg* AsReport(Msg_t* pp_Msg) { return reinterpret_cast<t_l1s_Msg*>(pp_Msg); }

// Lower-bound search over the half-open range [vl_Low, vl_High), so it finds a row only while
// a_l1a_CheckTable stays in ascending type order.
const t_l1a_CheckRow* FindCheckRow(u16 vp_Type) {
  u32 vl_Low = 0, vl_High = v_l1a_CheckRows;
  while (vl_Low < vl_High) {
    const u32 vl_Mid = (vl_Low + vl_High) / 2;
    if (a_l1a_CheckTable[vl_Mid].v_Type < vp_Type)
      vl_Low = vl_Mid + 1;
    else
      vl_High = vl_Mid;
  }
  // vl_Low can equal v_l1a_CheckRows when the type lies above the last row, so the bound is tested
  // before the row is read.
  return vl_Low < v_l1a_CheckRows && a_l1a_CheckTable[vl_Low].v_Type == vp_Type ? &a_l1a_CheckTable[vl_Low]
                                                                                   : nullptr;
}

// Serves only the event counter in l1a0_1Protocol; a request left out here is still dispatched.
bool IsRrRequest(t_OperationType vp_Op) {
  switch (vp_Op) {
    case PH_SYS_DECODE_REQ: case PH_POWER_REQ: case PH_INIT_REQ: case PH_IS_BCCH_REQ: case PH_IDLE_REQ:
    case PH_FULL_CCCH_REQ: case PH_DEDICATED_REQ: case PH_HO_END_REQ: case PH_REESTAB_REQ:
    case PH_MOD_SYSINFO_REQ: case PH_MOD_CHANNEL_REQ: case PH_MOD_ALLOC_REQ: case PH_MULTI_CTX_REQ:
    case PH_CIPHERING_REQ: case PH_SMSCB_READ_REQ: case PH_SMSCB_STOP_REQ: case PH_SMSCB_SKIP_REQ:
    case PH_TEST_MODE_REQ: case PH_STOP_RACH_REQ:
      return true;
    default:
      return false;
  }
}

// The mode being left stays in v_l1a_OldMode, which l1a10_2L1SMsgHandle compares on a transfer
// confirmation. Clearing v_l1a_WaitMsg lets Round take deferred messages again and Handle resume
// its mode checks.
void ChangeMode(u8 vp_Mode) {
  v_l1a_OldMode = v_l1a_Mode;
  v_l1a_Mode = vp_Mode;
  v_l1a_WaitMsg = 0;
}

void StopPackTimers() {
  l1a7_2StopPackIdle52Timer();
  l1a7_3StopPackTransferTimer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
}

// Timers 1 to 6 and a pending repeat-allocation confirmation.
void StopAllTimers() {
  l1a0_4StopTimers();
  StopPackTimers();
  l1a8_34DeleteRepeatAllocCnf();
}

void PowerReq(Msg_t* pp_Msg) {
  s_l1a_Dbg.LastEvent = L1A_EV_PWC;
  l1a0_4StopTimers();
  // A carrier stored by l1a0_3HandleSpecialMsg turns this request into the fast variant, and the
  // message itself is then not kept.
  if (s_l1a_FastPwrReq.CellArfcn != 0) {
    l1a1_28ProdFastPowerReq();
    return;
  }
  const Ph_PowerReq_t& sl_Req = pp_Msg->Body.Ph_PowerReq;
  // A request that keeps synchronisation may not ask for a number of measurements. It is reported
  // and not kept, though the redefinition and handover timers have been stopped by then.
  if (sl_Req.KeepSynchro && sl_Req.NbPwrMeas != 0) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B000100);
    return;
  }
  l1a_Keep(&p_l1a_PhPowerReq, pp_Msg);
  if (sl_Req.KeepSynchro) return;  // the GSM sequencer starts the campaign
  StopPackTimers();
  l1a8_34DeleteRepeatAllocCnf();
  // The same message is now held in two fields. l1a_Keep takes a link for each, so either can be
  // forgotten without taking the message from the other.
  l1a_Keep(&p_l1a_RRMessage, pp_Msg);
  // The increment comes first, so the AFC is reset on the request that brings the count to
  // L1A_AFC_RESET_CAMPAIGNS. PH_INIT_REQ and an idle confirmation restart the count.
  if (++v_l1a_NbPowerReq >= L1A_AFC_RESET_CAMPAIGNS) {
    BAI3_2ResetAFC();
    v_l1a_NbPowerReq = 0;
  }
  ++s_l1s_Dbg.NbPowerReq;
  l1a1_0InitReq();
}

// What happens after the return to mode W depends on the request kept in p_l1a_RRMessage. Nothing
// kept, or a power request without synchronisation, leads to l1a2_0Init alone; PH_IS_BCCH_REQ goes
// on to mode S; another kept type only changes the mode.
void NullCnf() {
  ChangeMode(L1A_W);
  Msg_t* pl_Kept = p_l1a_RRMessage;
  const t_OperationType vl_Kept = pl_Kept ? pl_Kept->Header.v_OperationType : 0;
  if (!pl_Kept || (vl_Kept == PH_POWER_REQ && !pl_Kept->Body.Ph_PowerReq.KeepSynchro)) {
    l1a2_0Init();
  } else if (vl_Kept == PH_IS_BCCH_REQ) {
    l1a2_0Init();
    // ChangeMode stored the mode held before the null confirmation as the old one. Writing both
    // variables here makes the recorded step W to S.
    v_l1a_OldMode = L1A_W;
    v_l1a_Mode = L1A_S;
    l1a2_1InitMainCell(pl_Kept);
  }
}

// When no buffer is available the indication is dropped without a report.
void SendErrorInd(u8 vp_ErrorType) {
  Msg_t* pl_Ind = l1a_NewPrimitive(sizeof(Ph_ErrorInd_t));
  if (!pl_Ind) return;
  pl_Ind->Body.Ph_ErrorInd.ErrorType = vp_ErrorType;
  l1a2_19SendRRMsg(pl_Ind, PH_ERROR_IND);
}

void ErrorInd(t_l1s_Msg* pp_Report) {
  switch (pp_Report->error_ind.error) {
    case L1_ERR_DSC:
      SendErrorInd(PH_ERR_DOWNLINK_SIGNALLING);
      break;
    case L1_ERR_RLT:
      SendErrorInd(PH_ERR_RADIO_LINK);
      break;
    // A lost serving BCCH reaches RR as an ordinary PH_CCCH_IND with Bfi set and no decoded data,
    // so RR sees a bad block on the serving carrier. Without a main cell there is no carrier to
    // name and nothing is sent.
    case L1_ERR_SERV_BCCH: {
      if (!p_l1a_MainCell) break;
      Msg_t* pl_Ind = l1a_NewPrimitive(sizeof(Ph_CcchInd_t));
      if (!pl_Ind) break;
      pl_Ind->Body.Ph_CcchInd.ChanType = PH_CHAN_BCCH;
      pl_Ind->Body.Ph_CcchInd.Bfi = 1;
      pl_Ind->Body.Ph_CcchInd.Arfcn = p_l1a_MainCell->BcchFreq;
      l1a2_19SendRRMsg(pl_Ind, PH_CCCH_IND);
      break;
    }
    default:
      break;  // the sequencers act on the others
  }
}

void PagingModeInd(Msg_t* pp_Msg) {
  if (v_l1a_Mode != L1A_I) {
    l1a8_28PagingModeInd(pp_Msg);
    return;
  }
  if (!p_l1a_MainCtx || p_l1a_MainCtx->PagingMode == 4) return;
  const t_l1s_Msg* pl_Report = AsReport(pp_Msg);
  p_l1a_MainCtx->PagingMode = static_cast<u8>(pl_Report->paging_mode_ind.mode);
  l1a1_27PagingModeInd();
  const u16 vl_Frame = pl_Report->paging_mode_ind.exec_time.tdma_frame;
  t_exec_time sl_Exec = {vl_Frame, 0};
  // The report carries only the frame modulo 42432; the multiple comes from the main cell's near
  // record, or is 0 when there is none.
  const u16 vl_Div = (p_l1a_MainCell && p_l1a_MainCell->Near) ? p_l1a_MainCell->Near->Time.fn_div42432 : 0;
  t_gsm_time sl_Gsm = {vl_Frame, vl_Div};
  l1a1_24CreateModeIdleReq(&sl_Exec, &sl_Gsm, 4095, false);
}

// A downlink block of the main channel to LAPDm.
void DcchInd(t_l1s_Msg* pp_Report) {
  Msg_t* pl_Ind = l1a_NewPrimitive(sizeof(Ph_DataInd_t));
  if (!pl_Ind) return;
  const u8 vl_Type = s_l1s_Gl.chan_desc.channel_type;
  Ph_DataInd_t& sl_Ind = pl_Ind->Body.Ph_DataInd;
  // Types from 4 up are SDCCH. Below that bit 1 decides: 2 and 3 give FACCH/H, 0 and 1 give
  // FACCH/F.
  sl_Ind.DataChanType = vl_Type >= 4 ? PH_CHAN_SDCCH : (vl_Type & 2) ? PH_CHAN_FACCH_H : PH_CHAN_FACCH_F;
  l1_WordsToBytes(sl_Ind.Data, pp_Report->DCCH_ind.data, PH_L2_FRAME);
  sl_Ind.Bfi = 0;
  l1a2_21SendL2Msg(pl_Ind, PH_DATA_IND);
}

}  // namespace

// False means the message must not be handled, and the report has then already been made. The
// caller still owns the message and frees it.
bool l1a0_0CheckMsg(Msg_t* pp_Msg) {
  const t_OperationType vl_Op = pp_Msg->Header.v_OperationType;
  if (vl_Op != L1C_INIT_TAT_REQ && vl_Op != L1C_INIT_TAT_CNF && vl_Op >= PH_END && !l1s_IsMp(vl_Op)) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B000000u | vl_Op);
    return false;
  }
  u16 vl_Type = vl_Op;
  // MP_error_ind is one type for many errors with different permitted modes, so the lookup key is
  // built from the error number, matching E() in the table.
  if (vl_Op == MP_error_ind) vl_Type = static_cast<u16>(0x8100 | AsReport(pp_Msg)->error_ind.error);
  const t_l1a_CheckRow* pl_Row = FindCheckRow(vl_Type);
  if (!pl_Row || v_l1a_Mode > L1A_PT || (pl_Row->v_Modes & (1u << v_l1a_Mode))) return true;
  l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B000000u | pl_Row->v_Serial);
  return false;
}

// First of the three stages in Handle. It may change v_l1a_Mode, which the sequencer switch reads
// afterwards. The message belongs to the caller, so a branch that needs it longer has to link it
// through l1a_Keep.
void l1a0_1Protocol(Msg_t* pp_Msg) {
  const t_OperationType vl_Op = pp_Msg->Header.v_OperationType;
  // Counts 0 to 9 and wraps, so a display can show one digit that moves with each RR request.
  if (IsRrRequest(vl_Op)) s_l1a_Dbg.EventCounter = static_cast<u8>((s_l1a_Dbg.EventCounter + 1) % 10);
  switch (vl_Op) {
    case PH_SYS_DECODE_REQ: l1a1_16SysDecodeReq(pp_Msg); break;
    case PH_POWER_REQ: PowerReq(pp_Msg); break;
    case PH_INIT_REQ:
      StopAllTimers();
      v_l1a_NbPowerReq = 0;
      // With nothing kept, a following null confirmation takes the plain l1a2_0Init branch of
      // NullCnf and starts no synchronisation.
      l1a_Forget(&p_l1a_RRMessage);
      l1a1_0InitReq();
      break;
    case PH_IS_BCCH_REQ:
      StopAllTimers();
      v_l1a_FirstSynchronisation = 1;
      // NullCnf finds this message again when the null mode is confirmed and synchronises on the
      // cell it names.
      l1a_Keep(&p_l1a_RRMessage, pp_Msg);
      ++s_l1s_Dbg.NbIsBcchReq;
      l1a1_0InitReq();
      break;
    case PH_IDLE_REQ:
      StopAllTimers();
      l1a1_1IdleReq(pp_Msg);
      break;
    case PH_FULL_CCCH_REQ:
      if (v_l1a_Mode <= L1A_D)
        l1a1_6FullCcchReq(pp_Msg);
      else
        l1a8_29FullCcchReq(pp_Msg);
      break;
    case PH_DEDICATED_REQ: l1a1_8DedicatedReq(pp_Msg); break;
    case PH_HO_END_REQ: l1a1_10HoEndReq(pp_Msg); break;
    case PH_REESTAB_REQ:
      s_l1a_Dbg.LastEvent = L1A_EV_REE;
      l1a1_9ReestabReq();
      break;
    case PH_MOD_SYSINFO_REQ:
      s_l1a_Dbg.LastEvent = L1A_EV_MSI;
      l1a1_14ModSysinfoReq(pp_Msg);
      break;
    case PH_MOD_CHANNEL_REQ:
      s_l1a_Dbg.LastEvent = L1A_EV_MCH;
      l1a1_11ModChannelReq(pp_Msg);
      break;
    case PH_MOD_ALLOC_REQ:
      s_l1a_Dbg.LastEvent = L1A_EV_MA;
      l1a1_12ModAllocReq(pp_Msg);
      break;
    case PH_MULTI_CTX_REQ: l1a1_2MultiCtxReq(pp_Msg); break;
    case PH_CIPHERING_REQ: l1a1_13CipheringReq(pp_Msg); break;
    case PH_SMSCB_READ_REQ: l1a1_3SmscbReadReq(pp_Msg); break;
    case PH_SMSCB_STOP_REQ: l1a1_5SmscbStopReq(); break;
    case PH_SMSCB_SKIP_REQ: l1a1_4SmscbSkipReq(); break;
    case PH_TEST_MODE_REQ:
      s_l1a_Dbg.LastEvent = L1A_EV_TST;
      l1a1_15TestModeReq(pp_Msg);
      break;
    case PH_STOP_RACH_REQ:
      if (v_l1a_Mode > L1A_D)
        l1a8_18PackStopRachReq(1);
      else
        l1a1_7StopRachReq();
      break;
    case MP_error_ind: ErrorInd(AsReport(pp_Msg)); break;
    case MP_mode_CCCH_cnf: ChangeMode(L1A_F); break;
    case MP_mode_idle_cnf:
      ChangeMode(L1A_I);
      v_l1a_NbPowerReq = 0;
      l1a1_31ChangeModeCnf(p_l1a_MainCtx, p_l1a_MainCell);
      break;
    case MP_mode_null_cnf: NullCnf(); break;
    case MP_mode_SDCCH_cnf:
    case MP_mode_TCH_cnf:
      ChangeMode(L1A_D);
      l1a1_19ModeTchCnf(AsReport(pp_Msg));
      break;
    case MP_test_cnf:
      if (Msg_t* pl_Cnf = l1a2_41BuildCnfMsg(0)) l1a2_19SendRRMsg(pl_Cnf, PH_TEST_MODE_CNF);
      break;
    case MP_paging_mode_ind: PagingModeInd(pp_Msg); break;
    case MP_rx_BCCH_ind:
    case MP_rx_PAGCH_ind: l1a1_21CcchInd(AsReport(pp_Msg)); break;
    case MP_rx_CBCH_ind: l1a1_23RxCbchInd(AsReport(pp_Msg)); break;
    case MP_rx_DCCH_ind: DcchInd(AsReport(pp_Msg)); break;
    case MP_aloha_51_ind: l1a1_18Aloha51Ind(AsReport(pp_Msg)); break;
    case MP_meas_ind: l1a1_20IdleMeasInd(AsReport(pp_Msg)); break;
    case MP_rx_SACCH_ind: l1a1_22RxSacchInd(AsReport(pp_Msg)); break;
    case MP_temp_meas_req: l1a1_46Ha2dReadReq(); break;
    default: break;
  }
  // Reports from the synchronous part are left out, so this holds the latest message of another
  // family.
  if ((vl_Op >> 8) != MP_FAMILY) v_l1a_LastRRMsg = vl_Op;
}

// v_l1a_PreviousMode is a flag here, 0 for GSM and 1 for GPRS, not a mode number. The hand-over
// runs on the first message after the boundary is crossed and before the sequencer, because the
// cells still carry the sequence functions and activities of the other side.
void l1a3_0SeqCtrl(Msg_t* pp_Msg) {
  if (v_l1a_Mode <= L1A_D) {
    if (v_l1a_PreviousMode == 1) {
      l1a10_20InitGprsToGsmMode();
      v_l1a_PreviousMode = 0;
    }
    l1a3_1GSMCtrl(pp_Msg);
  } else if (v_l1a_Mode <= L1A_PT) {
    if (v_l1a_PreviousMode == 0) {
      l1a10_21InitGsmToGprsMode();
      v_l1a_PreviousMode = 1;
    }
    l1a10_0GPRSCtrl(pp_Msg);
  } else {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B030000);
  }
}
