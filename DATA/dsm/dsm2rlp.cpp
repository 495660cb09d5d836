// The data manager's side of a non-transparent call: XID negotiation,
// connection, link errors and the protocol close.
#include <cstddef>

#include "dsm0int.h"

namespace {

// Handlers here carry a data call over RLP from RLP_OPEN_CNF to connection, error recovery and
// close. A handler returns the table of the next state, or nullptr when it names none. If the call
// wants only default XID values, it connects at once; otherwise values are first exchanged and
// checked, then the connection is asked for. Refusals on both paths share one retry scheme: a
// t_dsm_Timer counts tries against the agreed N2, and its expiry repeats the request. The open is
// reported as good only when the connect timer runs out after connection.
u32 Ticks(u16 vp_Ms) { return (u32{vp_Ms} * 1000u / 4615u) / 2u + 1u; }

// The timer's identity is built from the operation, so its expiry matches the row of that name in
// the state tables. Stopping first makes a second start replace a timer that still runs.
void Start(t_OperationType vp_Op, u32 vp_Ticks) {
  const t_TimerID id = rtk_TimerIdentity(0, PROCESS_DSM, vp_Op);
  RtkStopTimer(id);
  RtkStartTimer(id, Rtk06_3DetermineTaskNumber(PROCESS_DSM), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}
void Stop(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_DSM, vp_Op)); }

// The length must cover the header and the whole parameter block. A shorter message gives nullptr,
// and both callers then leave the state and the stored values alone.
const t_dsm_XidParameters* XidOf(t_RtkObject* pp_Object) {
  const auto* m = reinterpret_cast<const t_rlp_XidMsg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  return m->s_Header.v_Length >= offsetof(t_rlp_XidMsg, s_Xid) + sizeof(t_dsm_XidParameters) ? &m->s_Xid : nullptr;
}

// A message too short to hold the result byte reads as 0, which dsm2_22ConnCnf handles as a
// refusal.
u8 ResultOf(t_RtkObject* pp_Object) {
  const auto* m = reinterpret_cast<const t_rlp_ResultMsg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  return m->s_Header.v_Length > offsetof(t_rlp_ResultMsg, v_Result) ? m->v_Result : u8{0};
}

bool Defaults(const t_dsm& d) {
  t_dsm_XidParameters x;
  dsm1_23XidDefaults(&x, d.p_Service->v_RCR);
  const t_dsm_XidParameters& c = *d.p_Xid;
  // With the test SIM, a T2 below the default also counts as default, so such a call skips the XID
  // exchange.
  const bool vl_T2 = c.v_T2 == x.v_T2 || (c.v_T2 < x.v_T2 && v_dsm_TestSimCard == 1);
  return c.v_Version == x.v_Version && c.v_IWFToMS == x.v_IWFToMS && c.v_MSToIWF == x.v_MSToIWF &&
         c.v_N2 == x.v_N2 && c.v_T1 == x.v_T1 && vl_T2;
}

// The status of a UDI call's serial side starts all on.
void ClearUdiStatus(const t_dsm& d) {
  if (d.p_Service->v_ITC != DSM_ITC_UDI_DATA) return;
  t_dsm_StatusParam s{};
  // Zero means on for these bits. The break length is zero too, so no break marker is queued.
  dsm5_02WriteFlow(&s);
}

const t_OperationDescriptor* OpenError() {
  dsm1_08ServiceOpen(DSM_RESULT_ERROR);
  return s_dsm_ClosePending;
}

// This timer is started directly rather than through dsm2_15RlpSetTimer, so it uses up no retry.
// v_Pending is therefore set by hand.
const t_OperationDescriptor* Connected(t_dsm& d) {
  Start(DSM_CONNECT_TIMER, 11);
  d.p_ConnectTimer->v_Pending = true;
  return s_dsm_Connect;
}

}  // namespace

// Returns true while a retry is or gets scheduled, and false with no call or no tries left. A
// running timer is neither restarted nor counted again. With N2 at 1, the first refusal starts the
// timer and a refusal after its expiry returns false.
bool dsm2_15RlpSetTimer(t_dsm_Timer* pp_Timer) {
  if (pp_Timer->v_Pending) return true;
  if (p_dsm == nullptr || pp_Timer->v_N2 >= p_dsm->p_Xid->v_N2) return false;
  ++pp_Timer->v_N2;
  pp_Timer->v_Pending = true;
  // Worked through, 48 * 1000 / 4615 is 10, halved to 5, plus 1. The added 1 keeps a very small T1
  // from giving 0 ticks.
  Start(pp_Timer->v_TimerId, Ticks(p_dsm->p_Xid->v_T1));  // T1 as it stands: 48 gives 6 ticks
  return true;
}

// v_N2 stays as it is, so tries already made still count after a stop.
void dsm2_16StopTimer(t_dsm_Timer* pp_Timer) {
  pp_Timer->v_Pending = false;
  Stop(pp_Timer->v_TimerId);
}

void dsm2_35StopAll() {
  Stop(DSM_XID_TIMER);
  Stop(DSM_CONNECT_TIMER);
  Stop(DSM_CLOSE_TIMER);
  Stop(DSM_START_TIMER);
}

// Whether the network's XID values can be taken (they are, then, and RLP
// gets them).
bool dsm2_14RlpXidCheck(t_dsm& d, const t_dsm_XidParameters& x) {
  t_dsm_XidParameters& c = *d.p_Xid;
  if (x.v_Type == DSM_XID_RSP) {
    // A response may only lower the version and the two window sizes, and only raise T2, N2 and
    // T1. If we offered a window of 61, then 50 is accepted and 62 refused. A refusal leaves our
    // stored values untouched, ready to be sent again.
    if (x.v_Version > c.v_Version || x.v_IWFToMS > c.v_IWFToMS || x.v_MSToIWF > c.v_MSToIWF || x.v_T2 < c.v_T2 ||
        x.v_N2 < c.v_N2 || x.v_T1 < c.v_T1)
      return false;
    c = x;
  } else if (x.v_Type == DSM_XID_CMD) {
    c = x;
    // A command is not refused but pulled into range: windows at most 61, T2 at least 4, N2 at
    // least 1 and T1 at least 38. A T1 of 20 thus becomes 38, while 48 stays.
    c.v_Version = 0;
    if (c.v_IWFToMS >= 62) c.v_IWFToMS = 61;
    if (c.v_MSToIWF >= 62) c.v_MSToIWF = 61;
    if (c.v_T2 < 5) c.v_T2 = 4;
    if (c.v_N2 < 2) c.v_N2 = 1;
    if (c.v_T1 < 39) c.v_T1 = 38;
  } else {
    return false;
  }
  // The copy above also took over the received type. The stored set goes back to command type
  // because the timers send it again as our own offer; callers still find the received type in x.
  c.v_Type = DSM_XID_CMD;
  rlp13_18XidParameters(&c);
  return true;
}

const t_OperationDescriptor* dsm2_17RlpOpenCnf(t_RtkObject*) {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  // The frame hooks dsm4_01UplinkData and dsm4_02DownlinkData do nothing until this is set.
  v_dsm_Initialised = true;
  t_dsm_XidParameters x;
  dsm1_23XidDefaults(&x, d->p_Service->v_RCR);
  // RLP starts on the defaults even if the call wants other values. Those reach it only through
  // dsm2_14RlpXidCheck, once both sides agree.
  rlp13_18XidParameters(&x);
  dsm_SendRlp(RLP_ACTIV_REQ);
  if (Defaults(*d)) {
    dsm_SendRlp(RLP_CONN_REQ);
    return s_dsm_Conn;
  }
  // Our values go once the link has run for a few frames.
  Start(DSM_START_TIMER, 4);
  d->v_XidPending = true;
  return s_dsm_Xid;
}

// Runs when DSM_START_TIMER expires and sends our first XID offer.
const t_OperationDescriptor* dsm2_18StartTimer(t_RtkObject*) {
  if (p_dsm == nullptr) return nullptr;
  dsm_SendRlpXid(*p_dsm->p_Xid);
  p_dsm->v_XidPending = true;
  return nullptr;
}

const t_OperationDescriptor* dsm2_19XidIndInXid(t_RtkObject* pp_Object) {
  t_dsm* d = p_dsm;
  const t_dsm_XidParameters* x = XidOf(pp_Object);
  if (d == nullptr || x == nullptr || x->v_Type == DSM_XID_CONTENTION) return nullptr;
  d->v_XidPending = false;
  if (dsm2_14RlpXidCheck(*d, *x)) {
    // A command of the network waits for its response.
    if (x->v_Type == DSM_XID_CMD) dsm_SendRlpXid(*d->p_Xid);
    // The exchange succeeded, so a later one gets its full number of tries.
    d->p_XidTimer->v_N2 = 0;
    dsm_SendRlp(RLP_CONN_REQ);
    return s_dsm_Conn;
  }
  // Our offer is repeated when the XID timer expires. Once the tries are used up, the open fails.
  if (dsm2_15RlpSetTimer(d->p_XidTimer)) return nullptr;
  return OpenError();
}

const t_OperationDescriptor* dsm2_20XidIndLater(t_RtkObject* pp_Object) {
  t_dsm* d = p_dsm;
  const t_dsm_XidParameters* x = XidOf(pp_Object);
  if (d == nullptr || x == nullptr || x->v_Type == DSM_XID_CONTENTION) return nullptr;
  if (dsm2_14RlpXidCheck(*d, *x)) {
    // A pending flag means this message answers our own offer and needs no reply. That is why the
    // flag is cleared only after this test.
    if (!d->v_XidPending) dsm_SendRlpXid(*d->p_Xid);
    d->p_XidTimer->v_N2 = 0;
  } else {
    // The result is ignored on purpose of the state: running out of XID tries here does not end
    // the connection or the attempt at one.
    dsm2_15RlpSetTimer(d->p_XidTimer);
  }
  d->v_XidPending = false;
  return nullptr;
}

const t_OperationDescriptor* dsm2_21XidTimer(t_RtkObject*) {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  // Without this, dsm2_15RlpSetTimer would take the expired timer as still running and no further
  // try would be scheduled.
  d->p_XidTimer->v_Pending = false;
  dsm_SendRlpXid(*d->p_Xid);
  d->v_XidPending = true;
  return nullptr;
}

const t_OperationDescriptor* dsm2_22ConnCnf(t_RtkObject* pp_Object) {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  if (ResultOf(pp_Object) == 1) {
    ClearUdiStatus(*d);
    return Connected(*d);
  }
  // Any result other than 1 is a refusal; the request is repeated by dsm2_23ConnRetry when the
  // timer expires.
  if (dsm2_15RlpSetTimer(d->p_ConnectTimer)) return nullptr;
  return OpenError();
}

// The connect timer while connecting: the connection is asked again.
const t_OperationDescriptor* dsm2_23ConnRetry(t_RtkObject*) {
  if (p_dsm == nullptr) return nullptr;
  p_dsm->p_ConnectTimer->v_Pending = false;
  dsm_SendRlp(RLP_CONN_REQ);
  return nullptr;
}

// The other side may connect first, even during the XID exchange. It is accepted with result 1 and
// then follows the same path as a confirmed request of ours.
const t_OperationDescriptor* dsm2_24ConnInd(t_RtkObject*) {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  ClearUdiStatus(*d);
  dsm_SendRlpResult(RLP_CONN_RSP, 1);
  return Connected(*d);
}

const t_OperationDescriptor* dsm2_25OpenError(t_RtkObject*) { return OpenError(); }

const t_OperationDescriptor* dsm2_26ConnectTimer(t_RtkObject*) {
  if (p_dsm == nullptr) return nullptr;
  p_dsm->p_ConnectTimer->v_Pending = false;
  // Only a call that has no carrier yet reports its open here, so an expiry in a call already
  // carried does not report it twice.
  if (p_dsm->v_Connect == DSM_NO_CARRIER) dsm1_08ServiceOpen(DSM_RESULT_OK);
  return nullptr;
}

const t_OperationDescriptor* dsm2_27ErrorInConnect(t_RtkObject*) {
  // With the test SIM the link is disconnected instead of reset, and v_dsm_RlpInReset is not
  // raised.
  if (v_dsm_TestSimCard == 1) {
    dsm_SendRlp(RLP_DISC_REQ);
  } else {
    dsm_SendRlp(RLP_RESET_REQ);
    v_dsm_RlpInReset = true;
  }
  return s_dsm_Error;
}

const t_OperationDescriptor* dsm2_28ResetCnf(t_RtkObject*) {
  v_dsm_RlpInReset = false;
  return s_dsm_Connect;
}

// A new connection from the other side also ends the error state. The connect timer is not started
// again.
const t_OperationDescriptor* dsm2_29ConnIndInError(t_RtkObject*) {
  dsm_SendRlpResult(RLP_CONN_RSP, 1);
  v_dsm_RlpInReset = false;
  return s_dsm_Connect;
}

const t_OperationDescriptor* dsm2_30ErrorInError(t_RtkObject*) {
  // A further error during recovery is reported to the application, except with the test SIM. The
  // state stays, and a reset confirmation or new connection can still leave it.
  if (v_dsm_TestSimCard != 1) {
    const u8 c = RLP_DISCONNECT;
    dsm_SendAppi(MOBI_DSM_DISCONNECT_IND, &c, 1);
  }
  v_dsm_RlpInReset = false;
  return nullptr;
}

const t_OperationDescriptor* dsm2_31ResetInd(t_RtkObject*) {
  dsm_SendRlp(RLP_RESET_RSP);
  return nullptr;
}

const t_OperationDescriptor* dsm2_32FaxDisconnect(t_RtkObject*) {
  const u8 c = FAX_DISCONNECT;
  dsm_SendAppi(MOBI_DSM_DISCONNECT_IND, &c, 1);
  return nullptr;
}

const t_OperationDescriptor* dsm2_33FaxModify(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A message without a payload is passed on as 255.
  const u8 c = m->v_Length > sizeof(t_MsgHeader) ? reinterpret_cast<const u8*>(m + 1)[0] : u8{255};
  dsm_Send(PROCESS_MMI, MOBI_DSM_MODIFY_IND, &c, 1);
  return nullptr;
}

const t_OperationDescriptor* dsm1_12Closed(u8 vp_Result);

// Closing everything, or closing from the error state, finishes at once. Otherwise RLP is asked to
// disconnect, and the 109-tick timer bounds the wait for its answer.
const t_OperationDescriptor* dsm2_13RlpClose(t_dsm& d, bool vp_InError) {
  if (d.v_CloseReq == DSM_CLOSE_ALL) {
    dsm_SendRlp(RLP_CLOSE_REQ);
    return dsm1_12Closed(DSM_RESULT_OK);
  }
  if (vp_InError) return dsm1_12Closed(DSM_RESULT_OK);
  dsm_SendRlp(RLP_DISC_REQ);
  Start(DSM_CLOSE_TIMER, 109);
  return s_dsm_CloseProtocol;
}

const t_OperationDescriptor* dsm2_34ProtocolClosed(t_RtkObject*) {
  // An answer from RLP can come while the close timer still runs, so it is stopped before the
  // close is completed.
  Stop(DSM_CLOSE_TIMER);
  return dsm1_12Closed(DSM_RESULT_OK);
}
