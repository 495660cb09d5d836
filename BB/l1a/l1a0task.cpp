// The layer-1 task: start, loop with the deferred-message ring, special
// messages and timers.
#include "din3gd.h"
#include "dpw.h"
#include "ha2d.h"
#include "l1a9pending.h"
#include "l1aint.h"
#include "l1t.h"
#include "trace.h"
#include "upvi.h"

u8 v_l1a_OldMode;
// 0 while the GSM sequencer owns the cells, 1 while the GPRS one does; l1a3_0SeqCtrl converts them
// when this and the mode disagree.
u8 v_l1a_PreviousMode;
// Type of the report being awaited, 0 for none. While it is set, deferred messages stay in the
// ring and the mode checks are skipped.
t_OperationType v_l1a_WaitMsg;
u16 v_l1a_LastRRMsg;
// Equal read and write indices mean empty, so one slot always stays free and L1A_RING - 1 messages
// fit.
Msg_t* pl_l1a_SavedMsg[L1A_RING];
u8 vl_l1a_ReadRRMIdx;
u8 vl_l1a_WriteRRMIdx;
t_l1a_Dbg s_l1a_Dbg = {255, 0, 255, 255};
Msg_t* p_l1a_FreqRedef;
Msg_t* p_l1a_HoMsg;
bool v_l1a_HoStartTimeExpired;
t_l1a_TimerListCtx s_l1a_TimerListCtx;
Msg_t* p_l1a_RRMessage;
Msg_t* p_l1a_PhPowerReq;
u8 v_l1a_NbPowerReq;
t_FastPwrReq s_l1a_FastPwrReq;
u8 v_l1a_CsCallPending;
u16 v_l1a_QbOffset;
u8 v_l1a_FirstSynchronisation;
u16 v_l1a_FreqRedefAndReestab;
bool v_l1a_SecondChanDesc;
DIN_PROTECTED_RAM u16 v_l1a_LockedCell;

namespace {

constexpr u8 kv_Task = 1;

// Report of the loop: 0x1B0002ss.
void LoopDefense(u8 vp_Serial) { l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B000200u | vp_Serial); }

t_OperationType OpOf(const Msg_t* pp_Msg) { return pp_Msg->Header.v_OperationType; }

// Consumes one reference to the message on every path, refused or handled.
void Handle(Msg_t* pp_Msg) {
  bool vl_Allowed = true;
  if (v_l1a_WaitMsg == 0) {
    vl_Allowed = l1a0_0CheckMsg(pp_Msg) && l1a7_0CheckGPRSMsg(pp_Msg);
  }
  if (vl_Allowed) {
    // The order matters: the protocol stages may change the mode, and l1a3_0SeqCtrl picks the
    // sequencer by the mode they leave.
    l1a0_1Protocol(pp_Msg);
    l1a7_1Protocol(pp_Msg);
    l1a3_0SeqCtrl(pp_Msg);
  }
  upv0_22FreeBuffer(reinterpret_cast<void**>(&pp_Msg));
}

// The serving time of an MP_ report.
void ReportTime(const Msg_t* pp_Msg) {
  const t_OperationType vl_Op = OpOf(pp_Msg);
  if (pp_Msg->Header.v_Length < sizeof(t_l1s_Header) + sizeof(t_default)) return;  // no frame to take
  const u16 vl_Frame = reinterpret_cast<const t_l1s_Msg*>(pp_Msg)->def.exec_time.tdma_frame;
  // During a wait only the awaited type brings a new serving time and ends the wait; other reports
  // are still handled, but leave the time alone.
  if (v_l1a_WaitMsg != 0) {
    if (v_l1a_WaitMsg != vl_Op) return;
    v_l1a_WaitMsg = 0;
    l1a6_5NewServCellTime(vl_Frame, 0);
    return;
  }
  l1a6_5NewServCellTime(vl_Frame, (vl_Op == MP_rx_FCH_cnf || vl_Op == MP_rx_SCH_cnf) ? 1 : 0);
}

// Before every other message: the serving time from the synchronous
// part's counter, as many frames on as the last interrupt stands for.
void CurrentTime() {
  // The frame interrupt is masked so that the counter and the sleep count belong to the same
  // moment.
  const u8 vl_Level = l1t_MaskFrameInt();
  u32 vl_Frame = s_l1s_Gl.fn_mod42432;
  // A count of 1 adds nothing. With the counter at 42430 and 5 frames slept, the sum 42435 is
  // reduced to frame 3.
  if (v_dpw_FrameInterruptInSleep != 1) vl_Frame += v_dpw_FrameInterruptInSleep;
  l1t_RestoreFrameInt(vl_Level);
  l1a6_5NewServCellTime(static_cast<u16>(vl_Frame % L1_FN_MOD), 0);
  u8 al_Trace[2] = {static_cast<u8>(v_l1a_RefTime >> 8), static_cast<u8>(v_l1a_RefTime)};
  tra1_2TraceApplOutput(PROCESS_L1A, 0, 0x46, nullptr, 2, al_Trace);
}

// The message a timer expiry stands for; null (after the report) when
// none is kept. A request that stays kept gets the reference the round
// releases.
Msg_t* TimerMessage(u16 vp_Id) {
  Msg_t* pl_Msg = nullptr;
  u8 vl_Serial = 0;
  if (vp_Id == L1A_TIMER_FREQ_REDEF) {
    pl_Msg = p_l1a_FreqRedef;
    // p_l1a_FreqRedef keeps its own reference; this extra link is the one Handle gives back.
    if (pl_Msg) RtkLinkMemory(pl_Msg);
  } else if (vp_Id == L1A_TIMER_HO) {
    v_l1a_HoStartTimeExpired = true;
    // The field's reference passes to the round, so no link is taken. The emptied field also tells
    // l1a0_5StopHoTimer that no timer is left to stop.
    pl_Msg = p_l1a_HoMsg;
    p_l1a_HoMsg = nullptr;
    vl_Serial = 1;
  } else if (vp_Id >= L1A_TIMER_PACK_FIRST && vp_Id <= L1A_TIMER_PACK_LAST) {
    // The result is used without a test, so the FIRST to LAST range has to match the cases of
    // l1a_PackTimerCtx.
    t_l1a_TimerCtx* pl_Ctx = l1a_PackTimerCtx(static_cast<u8>(vp_Id));
    pl_Ctx->Event = 1;
    pl_Msg = pl_Ctx->p_In;
    if (pl_Msg) RtkLinkMemory(pl_Msg);
    vl_Serial = static_cast<u8>(vp_Id);
  } else {
    return nullptr;  // not a timer of this task
  }
  if (!pl_Msg) LoopDefense(vl_Serial);
  return pl_Msg;
}

// Appends to the deferred ring. The append that fills it is a blocking
// report; the message is then dropped so the ring stays consistent.
void Defer(Msg_t* pp_Msg) {
  pl_l1a_SavedMsg[vl_l1a_WriteRRMIdx] = pp_Msg;
  const u8 vl_Previous = vl_l1a_WriteRRMIdx;
  vl_l1a_WriteRRMIdx = static_cast<u8>((vl_l1a_WriteRRMIdx + 1) % L1A_RING);
  // A write index that catches up with the read index would look like an empty ring and lose
  // everything in it, so the step is taken back.
  if (vl_l1a_WriteRRMIdx == vl_l1a_ReadRRMIdx) {
    LoopDefense(2);
    vl_l1a_WriteRRMIdx = vl_Previous;
    pl_l1a_SavedMsg[vl_Previous] = nullptr;
    upv0_22FreeBuffer(reinterpret_cast<void**>(&pp_Msg));
  }
}

// One round: false when nothing was taken for handling.
void Round() {
  // Deferred messages go before new ones, but not while a confirmation is awaited; until then the
  // round goes on to receive, which is how that confirmation gets in.
  if (v_l1a_WaitMsg == 0 && vl_l1a_ReadRRMIdx != vl_l1a_WriteRRMIdx) {
    Msg_t* pl_Msg = pl_l1a_SavedMsg[vl_l1a_ReadRRMIdx];
    pl_l1a_SavedMsg[vl_l1a_ReadRRMIdx] = nullptr;
    vl_l1a_ReadRRMIdx = static_cast<u8>((vl_l1a_ReadRRMIdx + 1) % L1A_RING);
    Handle(pl_Msg);
    return;
  }
  t_RtkObject sl_Object;
  if (RtkReceive(kv_Task, &sl_Object) != RTK_OK) return;
  if (p_RtkProcessTracePoint1) p_RtkProcessTracePoint1(&sl_Object);

  Msg_t* pl_Msg = nullptr;
  if (sl_Object.v_TypeOfObj == RTK_OBJ_MESSAGE) {
    pl_Msg = reinterpret_cast<Msg_t*>(sl_Object.u_ReceivedObj.p_MessageAddress);
    if (!pl_Msg) return;
    const t_OperationType vl_Op = OpOf(pl_Msg);
    // Reports bypass the ring and are handled at once, otherwise an awaited confirmation could sit
    // behind the requests that wait for it.
    if ((vl_Op >> 8) == MP_FAMILY) {
      l1t_PlayBackMsg(L1T_BIT_MP_REPORT, pl_Msg);
      ReportTime(pl_Msg);
      Handle(pl_Msg);
      return;
    }
    if ((vl_Op >> 8) != HA2D_FAMILY) l1t_PlayBackMsg(L1T_BIT_OTHER_MSG, pl_Msg);
    if (l1a0_3HandleSpecialMsg(pl_Msg)) {
      upv0_22FreeBuffer(reinterpret_cast<void**>(&pl_Msg));
      return;
    }
  } else if (sl_Object.v_TypeOfObj == RTK_OBJ_TIMER) {
    const u16 vl_Id = static_cast<u16>(sl_Object.u_ReceivedObj.v_TimerID);
    if (v_l1t_SetupTrace & L1T_BIT_TIMER) l1t0_8PlayBackShort1(L1T_TIMER, vl_Id);
    pl_Msg = TimerMessage(vl_Id);
    if (!pl_Msg) return;
  } else {
    return;  // event bits: none are used
  }
  if (v_l1a_WaitMsg == 0) CurrentTime();
  // Requests and timer messages are handled from the ring in a later round, which keeps them in
  // order of arrival even across a wait.
  Defer(pl_Msg);
}

}  // namespace

void l1a_Keep(Msg_t** pp_Field, Msg_t* pp_Msg) {
  // Keeping the message already held must not release it first, as that could be its last
  // reference.
  if (*pp_Field == pp_Msg) return;
  l1a_Forget(pp_Field);
  // The field takes the pointer only when the link succeeded, so it never names a message it has
  // no reference to.
  if (pp_Msg && RtkLinkMemory(pp_Msg) == RTK_OK) *pp_Field = pp_Msg;
}

void l1a_Forget(Msg_t** pp_Field) { upv0_22FreeBuffer(reinterpret_cast<void**>(pp_Field)); }

t_l1a_TimerCtx* l1a_PackTimerCtx(u8 vp_TimerId) {
  switch (vp_TimerId) {
    case 3: return &s_l1a_TimerListCtx.PackIdle52;
    case 4: return &s_l1a_TimerListCtx.PackTransfer;
    case 5: return &s_l1a_TimerListCtx.PackDlSingleBlock;
    case 6: return &s_l1a_TimerListCtx.PackUlSingleBlock;
    default: return nullptr;
  }
}

// Runs once before the loop. Lists, pointers and modes are set first, as l1a2_0Init and the trace
// start come last.
void l1a0_6Start() {
  l1s7_0InitGlobal();
  l1a2_28InitBestPoolNumbers();
  v_l1a_Mode = v_l1a_OldMode = v_l1a_PreviousMode = L1A_W;
  s_l1a_TimerListCtx = {};
  v_l1a_CsCallPending = 0;
  // The DSP interface gets the address of the flag, not its value, so both sides share this
  // variable.
  s_dsp_Consumers.p_CsCallPending = &v_l1a_CsCallPending;
  v_l1a_WaitMsg = 0;
  v_l1a_QbOffset = 0;
  v_l1a_NbPowerReq = 0;
  RtkInitQueueEnv(&s_l1a_SyncCellList);
  RtkInitQueueEnv(&s_l1a_WaitSyncCellList);
  RtkInitQueueEnv(&s_l1a_DeletedCellList);
  RtkInitQueueEnv(&s_l1a_EMWaitSyncCellList);
  p_l1a_MainCell = nullptr;
  p_l1a_MainCtx = nullptr;
  s_Reestab = {};
  v_l1a_FirstSynchronisation = 1;
  v_l1a_RefTime = 0;
  v_l1a_FreqRedefAndReestab = 0;
  p_l1a_FreqRedef = nullptr;
  v_l1a_HoStartTimeExpired = false;
  v_l1a_SecondChanDesc = false;
  s_l1a_Dbg = {255, 0, 255, 255};
  l1a2_0Init();
  l1t0_4InitTrace();
}

void l1a0_2AsynchTask() {
  l1a0_6Start();
  for (;;) Round();
}

// Returns 1 when the message is dealt with, and Round then frees it at once without the ring, the
// mode check or the sequencers.
u8 l1a0_3HandleSpecialMsg(Msg_t* pp_Msg) {
  switch (OpOf(pp_Msg)) {
    case L1C_INIT_TAT_REQ: {
      const t_L1cInitTatReq& sl_Req = reinterpret_cast<t_L1cEnv_Msg*>(pp_Msg)->Body.s_Req;
      // Read by the next PH_POWER_REQ; a carrier of 0 means no fast request.
      s_l1a_FastPwrReq.CellArfcn = sl_Req.v_CellArfcn;
      s_l1a_FastPwrReq.CellPower = sl_Req.v_CellPower;
      auto* pl_Cnf = static_cast<t_L1cEnv_Msg*>(RtkGetMemory(ph_MsgSize<t_L1cInitTatCnf>()));
      // Without memory for the answer the cell stays stored and only the confirmation is missing.
      if (pl_Cnf) {
        pl_Cnf->Body.s_Cnf.v_Cnf = 0;
        Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1A), rtk_MakeIdentity(0, PROCESS_ENV),
                                L1C_INIT_TAT_CNF, &pl_Cnf->Header);
      }
      return 1;
    }
    case MOBI_HA2D_READ_CNF:
      l1a1_47Ha2dReadCnf(pp_Msg);
      return 1;
    case MOBI_HA2D_READ_ERR:
      return 1;  // the synchronous part keeps its last temperature
    default:
      return 0;
  }
}

void l1a0_5StopHoTimer() {
  // An empty field means the timer was not started or has expired. After an expiry
  // v_l1a_HoStartTimeExpired therefore stays set, since it is cleared only together with a message
  // still waiting.
  if (!p_l1a_HoMsg) return;
  l1a_Forget(&p_l1a_HoMsg);
  v_l1a_HoStartTimeExpired = false;
  RtkStopTimer(L1A_TIMER_HO);
}

void l1a0_4StopTimers() {
  if (p_l1a_FreqRedef) {
    l1a_Forget(&p_l1a_FreqRedef);
    RtkStopTimer(L1A_TIMER_FREQ_REDEF);
  }
  l1a0_5StopHoTimer();
}
