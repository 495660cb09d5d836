// Data connection manager: a transaction instance's procedures on a
// circuit-switched data call, with the PPP client of the IP stack on the
// data services manager's link.
#include <cstring>

#include "dcm0int.h"
#include "spc.h"

namespace {

using State = const t_OperationDescriptor*;

enum : u8 { DCM_DISCONNECT_TYPE = 16, DCM_RESTRICTION_CMD = 3 };

// Whether the call of each instance got connected (counters are due).
bool a_dcm_CallWasConnected[DCM_NB_TRANSACTIONS];

// Instances count from 1, so instance 1 uses slot 0. The result is a reference, through which
// dcm_CsdSetup clears the flag and dcm1_11MoConnectInd sets it.
bool& WasConnected() { return a_dcm_CallWasConnected[(v_dcm_CurrentInstance - 1) % DCM_NB_TRANSACTIONS]; }

template <class F>
void ForEach(F f) {
  // Without a context no callback runs, so callers need no check of their own. Empty slots are
  // skipped, and f gets a copy of the slot's pointer.
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return;
  for (auto* a : c->p_ConnectedApplications)
    if (a) f(a);
}

// Does no length check: call HasBody first for the bytes to be read.
const u8* Body(const t_MsgHeader* m) { return reinterpret_cast<const u8*>(m) + sizeof(t_upv_AppiMsgHeader); }
// v_Length counts the header too: with the 12-byte header, n = 2 needs a message of at least 14
// bytes.
bool HasBody(const t_MsgHeader* m, u16 n) { return m->v_Length >= sizeof(t_upv_AppiMsgHeader) + n; }

t_dcm_ConnectedApplications* AppOf(const t_MsgHeader* m) {
  // The first body byte is the application id. Together with the sender's identity it selects the
  // application, so callers must handle null.
  if (!HasBody(m, 1)) return nullptr;
  return dcm3_17AppliFoundWithCurrentInstance(rtk_IdentityFields(m->s_Transmitter), Body(m)[0]);
}

void Release() {
  const t_dcm_ContextTable* c = dcm_Ctx();
  t_spc_AppiDisconnectReq r{};
  r.v_CallId = c ? c->v_CallId : u8{0};
  r.v_DisconnectType = DCM_DISCONNECT_TYPE;
  r.s_DeflectedToNumber.v_TonNpi = UPV_TONNPI_NONE;
  // The body is sent from v_CallId onwards and its length leaves out the header, so v_CallId must
  // stay the first field after s_Header.
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_DISCONNECT_REQ, &r.v_CallId, sizeof r - sizeof r.s_Header);
}

void StopErr(const t_MsgHeader* m) {
  if (HasBody(m, 1))
    dcm3_10SendToMapiStopTransErr(rtk_IdentityFields(m->s_Transmitter), Body(m)[0], DCM_SELECT, DCM_INVALID);
}

// The end of a data call's transaction and the release of its call.
State dcm3_21CheckIfAllAppliAreDisconnected(State pp_Stay) {
  // Ends the transaction in two cases: no application is left, or the call is down and
  // dcm_LastClosing yields an application. In the second case that application is answered before
  // its context is freed. Otherwise pp_Stay comes back unchanged.
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  if (dcm3_20NumberOfAppliConnected() == 0) {
    dcm_FreeContext();
    dcm_SendToController(DCM_END_COMMUNICATION_IND, nullptr, 0);
    return a_dcm_Idle;
  }
  t_dcm_ConnectedApplications* a = dcm_LastClosing();
  // While the call is still connected the context must stay, because Release takes the call id
  // from it.
  if (!a || c->v_CallConnectionState != DCM_NOT_CONNECTED) return pp_Stay;
  if (a->v_TransactionState == DCM_ST_START_FAILED)
    dcm3_30StartError(a);
  else if (a->v_TransactionState != DCM_ST_ASYNC_ACK)
    dcm3_11SendToMapiStopTransCnf(a);
  dcm_FreeContext();
  dcm_SendToController(DCM_END_COMMUNICATION_IND, nullptr, 0);
  return a_dcm_Idle;
}

State dcm3_22CheckIfCallMustbeDisconnected(State pp_Stay) {
  // Releases the call only if it is still connected and dcm_LastClosing yields an application. The
  // context is kept, as the end of the call is handled later in the disconnection state.
  const t_dcm_ContextTable* c = dcm_Ctx();
  if (!c || c->v_CallConnectionState != DCM_CONNECTED || !dcm_LastClosing()) return pp_Stay;
  Release();
  return a_dcm_Disconnection;
}

State Checks(State pp_Stay) {
  // The end of the transaction is tested first. Only if it leaves the state at pp_Stay is a
  // release considered, so a freed context is not used to release a call.
  const State s = dcm3_21CheckIfAllAppliAreDisconnected(pp_Stay);
  return s == pp_Stay ? dcm3_22CheckIfCallMustbeDisconnected(pp_Stay) : s;
}

// Select and cause of a set-up error or asynchronous disconnection, else (25, 3).
void EndCause(const t_MsgHeader* m, u8* pp_Select, u8* pp_Cause) {
  *pp_Select = DCM_SELECT;
  *pp_Cause = DCM_STOPPED;
  const t_OperationType op = m->v_OperationType;
  // Only these two messages are read for a cause, select in byte 0 and cause in byte 1. A shorter
  // body keeps the defaults.
  if ((op == APPI_CALL_MO_SETUP_ERR || op == APPI_CALL_ASYNC_DISCONNECT_IND) && HasBody(m, 2)) {
    *pp_Select = Body(m)[0];
    *pp_Cause = Body(m)[1];
  }
}

// The call ended before the data path: everyone answered, the transaction gone.
State CallEnded(const t_MsgHeader* m) {
  u8 s, k;
  EndCause(m, &s, &k);
  const t_OperationType op = m->v_OperationType;
  // Stop counters go out only if the call had connected, to match the start counters sent by
  // dcm1_11MoConnectInd.
  const bool vl_Counters = op != APPI_CALL_MO_SETUP_ERR && WasConnected();
  const bool vl_MsgCause = op == APPI_CALL_MO_SETUP_ERR || op == APPI_CALL_ASYNC_DISCONNECT_IND;
  ForEach([&](t_dcm_ConnectedApplications* a) {
    if (vl_Counters) dcm3_33SendToMapiStopCounterInd(a);
    // An application that already asked to stop gets its stop confirmed, not a start error. For
    // the others a cause carried by the message wins over the stored one: after dcm1_12MoSetupInd
    // stored (25, 0), a set-up error with its own cause reports that cause instead.
    if (a->v_TransactionState == DCM_ST_STOP_BEFORE_UP)
      dcm3_11SendToMapiStopTransCnf(a);
    else if (!vl_MsgCause && a->v_TransactionState == DCM_ST_START_FAILED && a->v_CauseSelect != 255)
      dcm3_30StartError(a);  // overtaken (25, 0) or stopped (25, 3)
    else
      dcm3_9SendToMapiStartTransErr(a, s, k);
  });
  // Freed only after the loop, which reaches the applications through this context.
  dcm_FreeContext();
  dcm_SendToController(DCM_END_COMMUNICATION_IND, nullptr, 0);
  return a_dcm_Idle;
}

// The bearer lost while up: a disconnection, a data-path loss or a stop-all.
void LostBearer(u8 vp_Cause, bool vp_Counters) {
  ForEach([&](t_dcm_ConnectedApplications* a) {
    // The cause is stored before the stack is taken down or the indication sent, and in every
    // application whatever its state.
    a->v_CauseSelect = DCM_SELECT;
    a->v_Cause = vp_Cause;
    // A start still under way becomes a failed start, while an active transaction is told of an
    // asynchronous stop. Applications in other states, such as one already stopping, keep their
    // state.
    if (a->v_TransactionState == DCM_ST_STARTING) {
      a->v_TransactionState = DCM_ST_START_FAILED;
      if (a->v_StackStatus != DCM_IF_DOWN) dcm_StackDown(a);
    } else if (a->v_TransactionState == DCM_ST_ACTIVE) {
      a->v_TransactionState = DCM_ST_ASYNC_STOP;
      dcm3_14SendToMapiAsyncStopTransInd(a);
    }
    if (vp_Counters) dcm3_33SendToMapiStopCounterInd(a);
  });
  s_dcm_BearersInfos.v_CsdCallInProgress = 0;
}

}  // namespace

State dcm_CsdSetup() {
  const t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  const t_dcm_CsdBearerProfile& p = c->u_BearerProfile.u_BearerProfile.s_Csd;
  t_spc_AppiMoSetupReq r{};
  r.v_RepeatCallAttemptNumber = 0;
  r.v_RestrictionCmd = DCM_RESTRICTION_CMD;
  r.v_CallType = 0;
  r.v_ClirSelect = 0;
  r.s_CalledNumber = p.s_CalledNumber;
  r.s_BcList = p.s_BcList;
  const u8* bc = p.s_BcList.s_BcList1.a_Contents;
  // The length test comes first so that bc[6] lies within the contents. The low layer list is
  // filled only for this bearer capability pattern and otherwise stays zero.
  if (p.s_BcList.s_BcList1.v_Length >= 7 && bc[0] == 0xA1 && bc[2] == 0x89 && bc[6] == 0xA0) {
    static constexpr u8 k_Llc[] = {0x88, 0x90, 0x21, 0x48, 0x40, 0xBB};
    r.s_LlcList.v_Llc1Length = sizeof k_Llc;
    std::memcpy(r.s_LlcList.a_Llc1Contents, k_Llc, sizeof k_Llc);
  }
  r.v_CugIndex = 0xFFFF;
  r.v_CugSuppressIndication = 0;
  r.v_ALSLineId = 255;
  // Cleared before each set-up, or a flag left by the instance's previous call would cause stop
  // counters for a call that never connected.
  WasConnected() = false;
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_MO_SETUP_REQ, &r.v_RepeatCallAttemptNumber,
               sizeof r - sizeof r.s_Header);
  return a_dcm_CallSetup;
}

DCM_HANDLER(dcm1_10MoSetupCnf) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // Release needs this id to name the call, and dcm1_17SetupStopAll takes 0 to mean there is none
  // to release.
  if (t_dcm_ContextTable* c = dcm_Ctx(); c && HasBody(m, 1)) c->v_CallId = Body(m)[0];
  return nullptr;
}

DCM_HANDLER(dcm1_11MoConnectInd) {
  dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return nullptr;
  c->v_CallConnectionState = DCM_CONNECTED;
  WasConnected() = true;
  ForEach([](t_dcm_ConnectedApplications* a) { dcm3_32SendToMapiStartCounterInd(a); });
  return nullptr;
}

DCM_HANDLER(dcm1_12MoSetupInd) {
  dcm_Msg(pp_Object);
  const t_dcm_ContextTable* c = dcm_Ctx();
  // A call that is already connected is left alone. Before that, every start is marked failed, and
  // CallEnded later sends the answers.
  if (!c || c->v_CallConnectionState == DCM_CONNECTED) return nullptr;
  ForEach([](t_dcm_ConnectedApplications* a) {
    a->v_TransactionState = DCM_ST_START_FAILED;
    a->v_CauseSelect = DCM_SELECT;
    a->v_Cause = DCM_REFUSED;
  });
  return a_dcm_IncomingCall;
}

DCM_HANDLER(dcm1_13DsmConnectInd) {
  dcm_Msg(pp_Object);
  if (dcm3_20NumberOfAppliConnected() == 0) {
    dcm_Gd(0x6F011000);
    return nullptr;
  }
  ForEach([](t_dcm_ConnectedApplications* a) {
    if (a->v_StackMode == DCM_STACK_OWN) dcm_StackUp(a);
  });
  // States are read in a second pass, after dcm_StackUp has been called for all applications that
  // use the own stack. One application still starting is enough to keep the call.
  bool vl_Starting = false;
  t_dcm_ConnectedApplications* first = nullptr;
  ForEach([&](t_dcm_ConnectedApplications* a) {
    vl_Starting |= a->v_TransactionState == DCM_ST_STARTING;
    if (!first) first = a;
  });
  if (vl_Starting) return a_dcm_CallConnected;
  if (first) first->v_TransactionState = DCM_ST_START_FAILED;
  Release();
  return a_dcm_Disconnection;
}

DCM_HANDLER(dcm1_14SetupDsmDisconnectInd) {
  dcm_Msg(pp_Object);
  // Nobody is answered here: the state and cause wait in each application until the call's end is
  // handled in the disconnection state.
  ForEach([](t_dcm_ConnectedApplications* a) {
    a->v_TransactionState = DCM_ST_START_FAILED;
    a->v_CauseSelect = DCM_SELECT;
    a->v_Cause = DCM_REFUSED;
  });
  Release();
  return a_dcm_Disconnection;
}

DCM_HANDLER(dcm1_15SetupStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) {
    StopErr(m);
    return nullptr;
  }
  // With others sharing the transaction, only this application is confirmed and freed, and the
  // set-up goes on for the rest.
  if (dcm3_3SeveralAppliOnTransaction()) {
    dcm3_11SendToMapiStopTransCnf(a);
    dcm_FreeAppli(a);
    return nullptr;
  }
  // The last application keeps its record: this state makes the handler of the call's end send the
  // stop confirmation.
  a->v_TransactionState = DCM_ST_STOP_BEFORE_UP;
  Release();
  return a_dcm_Disconnection;
}

DCM_HANDLER(dcm1_16CallEnded) { return CallEnded(dcm_Msg(pp_Object)); }

DCM_HANDLER(dcm1_17SetupStopAll) {
  dcm_Msg(pp_Object);
  ForEach([](t_dcm_ConnectedApplications* a) {
    a->v_TransactionState = DCM_ST_START_FAILED;
    a->v_CauseSelect = DCM_SELECT;
    a->v_Cause = DCM_STOPPED;
  });
  const t_dcm_ContextTable* c = dcm_Ctx();
  // With id 0 no set-up confirmation has stored a call, so there is nothing to name in a release.
  if (c && c->v_CallId != 0) Release();
  return a_dcm_IncomingCall;
}

DCM_HANDLER(dcm1_18IncomingStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // The error is sent before dcm_FreeAppli, since it is addressed through the application's
  // record.
  if (t_dcm_ConnectedApplications* a = AppOf(m)) {
    dcm3_9SendToMapiStartTransErr(a, DCM_SELECT, DCM_REFUSED);
    dcm_FreeAppli(a);
  }
  return nullptr;
}

DCM_HANDLER(dcm1_19IncomingStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // Only marked here; on the call's end CallEnded sees this state and sends the stop confirmation.
  if (t_dcm_ConnectedApplications* a = AppOf(m))
    a->v_TransactionState = DCM_ST_STOP_BEFORE_UP;
  else
    StopErr(m);
  return nullptr;
}

DCM_HANDLER(dcm1_20ConnectedStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (a && a->v_StackMode == DCM_STACK_OWN)
    dcm_StackUp(a);
  else if (a)
    dcm_Gd(0x6F011400);
  return nullptr;
}

DCM_HANDLER(dcm1_21ConnectedStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) {
    dcm_Gd(0x6F011500);
    return nullptr;
  }
  switch (a->v_TransactionState) {
    case DCM_ST_ACTIVE:
      // The state is changed before dcm_StackDown, so that the stack's end is seen as a requested
      // stop.
      a->v_TransactionState = DCM_ST_STOP_WHILE_UP;
      dcm_StackDown(a);
      break;
    case DCM_ST_STARTING:
      a->v_TransactionState = DCM_ST_STOP_BEFORE_UP;
      // An interface coming up must first be taken down. If it is not, and others share the
      // transaction, the application is answered and freed at once; a sole application stays
      // marked for the check below.
      if (a->v_StackStatus == DCM_IF_COMING) {
        dcm_StackDown(a);
      } else if (dcm3_3SeveralAppliOnTransaction()) {
        dcm3_33SendToMapiStopCounterInd(a);
        dcm3_11SendToMapiStopTransCnf(a);
        dcm_FreeAppli(a);
      }
      break;
    // The stop request crossed the asynchronous stop indication. It is treated as the end of that
    // stop, and both checks follow because the transaction may now be over.
    case DCM_ST_ASYNC_STOP: dcm_StopTreatment(a); return Checks(nullptr);
    default: break;
  }
  return dcm3_22CheckIfCallMustbeDisconnected(nullptr);
}

DCM_HANDLER(dcm1_22ConnectedAsyncRsp) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (t_dcm_ContextTable* c = dcm_Ctx(); c && c->v_CallConnectionState == DCM_CONNECTED)
    if (t_dcm_ConnectedApplications* a = AppOf(m)) {
      if (a->v_StackStatus == DCM_IF_UP) dcm_Gd(0x6F031200);
      a->v_TransactionState = DCM_ST_ASYNC_STOP;
      dcm_StopTreatment(a);
    }
  return Checks(nullptr);
}

DCM_HANDLER(dcm1_23ConnectedCallLost) {
  dcm_Msg(pp_Object);
  LostBearer(DCM_STOPPED, true);
  // Set before Checks, which can then end the transaction but cannot release a call that is
  // already gone.
  if (t_dcm_ContextTable* c = dcm_Ctx()) c->v_CallConnectionState = DCM_NOT_CONNECTED;
  return Checks(a_dcm_Disconnection);
}

DCM_HANDLER(dcm1_24ConnectedDataPathLost) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  const bool vl_StopAll = m->v_OperationType == MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ;
  // The connection state is left alone, so Checks can still release the call. Stop counters are
  // not sent here; dcm1_30DisconnectionCallEnd sends them when the call ends.
  LostBearer(vl_StopAll ? DCM_STOPPED : DCM_REFUSED, false);
  return Checks(a_dcm_Disconnection);
}

DCM_HANDLER(dcm1_25TcpIpNotificationInd) {
  // The event can change an application's state, so the checks run afterwards.
  dcm_InterfaceEvent(dcm_Msg(pp_Object), false);
  return Checks(nullptr);
}

DCM_HANDLER(dcm1_26DisconnectionStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (t_dcm_ConnectedApplications* a = AppOf(m)) {
    dcm3_9SendToMapiStartTransErr(a, DCM_SELECT, DCM_NO_RESOURCES);
    dcm_FreeAppli(a);
  }
  return nullptr;
}

DCM_HANDLER(dcm1_27DisconnectionStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  StopErr(m);
  if (t_dcm_ConnectedApplications* a = AppOf(m)) dcm_StopTreatment(a);
  return Checks(nullptr);
}

DCM_HANDLER(dcm1_28DisconnectionAsyncRsp) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (t_dcm_ConnectedApplications* a = AppOf(m)) dcm_StopTreatment(a);
  return Checks(nullptr);
}

DCM_HANDLER(dcm1_29DisconnectionSetupErr) {
  dcm_Msg(pp_Object);
  ForEach([](t_dcm_ConnectedApplications* a) { dcm3_11SendToMapiStopTransCnf(a); });
  // Without a context there is no transaction to end, so the controller is not told.
  if (dcm_Ctx()) {
    dcm_FreeContext();
    dcm_SendToController(DCM_END_COMMUNICATION_IND, nullptr, 0);
  }
  return nullptr;
}

DCM_HANDLER(dcm1_30DisconnectionCallEnd) {
  dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  // Lets Checks below finish the transaction instead of trying to release the call again.
  c->v_CallConnectionState = DCM_NOT_CONNECTED;
  const bool vl_Counters = WasConnected();
  ForEach([&](t_dcm_ConnectedApplications* a) {
    if (vl_Counters) dcm3_33SendToMapiStopCounterInd(a);
    const u8 s = a->v_TransactionState;
    // Failed starts and requested stops are answered and freed here. Others, such as one in
    // DCM_ST_ASYNC_STOP, keep their record, and Checks decides whether the transaction can end.
    if (s == DCM_ST_START_FAILED) {
      dcm3_30StartError(a);
      dcm_FreeAppli(a);
    } else if (s == DCM_ST_STOP_BEFORE_UP || s == DCM_ST_STOP_WHILE_UP) {
      dcm3_11SendToMapiStopTransCnf(a);
      dcm_FreeAppli(a);
    }
  });
  s_dcm_BearersInfos.v_CsdCallInProgress = 0;
  return Checks(nullptr);
}
