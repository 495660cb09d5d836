// Call supervisor: the process's data, its sending helpers, the speech path
// and the state tables.
#include <cstring>

#include "accessi.h"
#include "call.h"
#include "dsp.h"
#include "hau.h"
#include "henmsg.h"
#include "heci.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "spc0int.h"

// Holds the call supervisor's shared data, its message helpers, the speech path switch and the
// state tables. A received operation is looked up in the current table; the handler found there
// does the work, often through the helpers here, and returns the table to wait in next. Several
// answers and the speech switch read g_spc as it stands at that moment, so callers must update it
// before they call. spc0_0Init has to run first, because g_spc needs markers other than zero for
// its empty instance fields.
t_spc_Data g_spc;

const t_MsgHeader* spc_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// SPC_NO_TI never matches, even when a slot holds it, so a call that has no identifier yet cannot
// be found by one.
u8 spc3_44TiCheck(u8 vp_Ti) {
  for (u8 i = 0; i < SPC_NB_CALLS; ++i)
    if (p_spc_Call[i] != nullptr && p_spc_Call[i]->v_Ti == vp_Ti && vp_Ti != SPC_NO_TI) return i;
  return SPC_NO_INSTANCE;
}

u8 spc_NbInstances() {
  u8 n = 0;
  for (const t_spc_Call* c : p_spc_Call) n = static_cast<u8>(n + (c != nullptr));
  return n;
}

// ---------------------------------------------------------------- sending

u8 spc_Send(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, void* pp_Msg) {
  if (pp_Msg == nullptr) return 0;
  return rap1_01SendAppiMessage(PROCESS_SPC, 0, rp_To.v_ProcessName, rp_To.v_ProcessInst, vp_Op,
                                static_cast<t_MsgHeader*>(pp_Msg));
}

u8 spc_SendTo(u8 vp_Process, t_OperationType vp_Op, void* pp_Msg) {
  // spc1_101CommunicationStarted passes a fresh allocation straight in, so a failed one has to end
  // here.
  if (pp_Msg == nullptr) return 0;
  return rap1_01SendAppiMessage(PROCESS_SPC, 0, vp_Process, 0, vp_Op, static_cast<t_MsgHeader*>(pp_Msg));
}

void spc_SendDirect(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, void* pp_Msg) {
  if (pp_Msg == nullptr) return;
  // A message that cannot be sent is released here, so the caller must neither use nor free it
  // after this call, whatever the outcome.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(vp_Instance, vp_Process), vp_Op,
                              static_cast<t_MsgHeader*>(pp_Msg)) != RTK_OK)
    RtkReleaseMemory(pp_Msg);
}

// vp_Length must be the size of the whole message with its header, since the copy for DCM is made
// from it byte for byte.
void spc3_01SendMsgAppiInd(u8 vp_Instance, t_OperationType vp_Op, void* pp_Msg, u16 vp_Length) {
  if (pp_Msg == nullptr) return;
  const t_spc_Call* c = spc_Call(vp_Instance);
  if (c != nullptr && c->s_CallSetupProcessInfo.v_ProcessName == PROCESS_DCM &&
      (vp_Op == APPI_CALL_ASYNC_DISCONNECT_IND || vp_Op == APPI_CALL_MO_CONNECT_IND)) {
    // The copy is taken before the original is passed on, as each receiver needs its own message.
    // Without memory DCM misses the indication and the MMI still gets it.
    auto* pl_Copy = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
    if (pl_Copy != nullptr) {
      std::memcpy(pl_Copy, pp_Msg, vp_Length);
      spc_SendDirect(PROCESS_DCM, c->s_CallSetupProcessInfo.v_ProcessInst, vp_Op, pl_Copy);
    }
  }
  spc_SendTo(PROCESS_MMI, vp_Op, pp_Msg);
}

void spc_SendCapi(t_OperationType vp_Op, const t_spc_Capi& rp_Params) {
  // Only the bytes written so far are sent, not the whole buffer; m + 1 is the first byte after
  // the header.
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + rp_Params.v_Length));
  if (m == nullptr) return;
  std::memcpy(m + 1, rp_Params.a_Bytes, rp_Params.v_Length);
  spc_SendDirect(PROCESS_CMR, 0, vp_Op, m);
}

void spc_SendCapiTi(t_OperationType vp_Op, u8 vp_Ti) {
  t_spc_Capi p{};
  p.U8(vp_Ti);
  spc_SendCapi(vp_Op, p);
}

// The order of the fields is fixed: identifier, cause select, cause, operation, number, and a last
// one left absent. Without a deflection that makes six bytes. With pp_Deflected = {3, a, b, c} the
// number field is 3, a, b, c and the list has nine.
void spc_DisconnectReq(u8 vp_Ti, u8 vp_Select, u8 vp_Cause, const u8* pp_Deflected) {
  t_spc_Capi p{};
  p.U8(vp_Ti);
  p.U8(vp_Select);
  p.U8(vp_Cause);
  p.U8(pp_Deflected != nullptr ? u8{SPC_OP_DEFLECT} : u8{0});
  if (pp_Deflected != nullptr)
    p.Var(pp_Deflected + 1, pp_Deflected[0]);
  else
    p.Absent();
  p.Absent();
  spc_SendCapi(CAPI_CALL_DISCONNECT_REQ, p);
}

void spc_InfoFacilityReq(u8 vp_Ti, u8 vp_Operation) {
  t_spc_Capi p{};
  p.U8(vp_Ti);
  p.U8(32);
  p.U8(0);
  const u8 al_Facility[2] = {161, vp_Operation};
  p.Var(al_Facility, 2);
  spc_SendCapi(CAPI_CALL_INFO_REQ, p);
}

// ---------------------------------------------------------------- answers

void spc_CallCnf(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, u8 vp_CallId) {
  auto* m = spc_New<t_spc_AppiCallCnf>();
  if (m == nullptr) return;
  spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
  m->v_CallId = vp_CallId;
  spc_Send(rp_To, vp_Op, m);
}

void spc_CallErr(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, u8 vp_Select, u8 vp_Cause, u8 vp_CallId) {
  auto* m = spc_New<t_spc_AppiCallErr>();
  if (m == nullptr) return;
  m->v_CauseSelect = vp_Select;
  m->v_Cause = vp_Cause;
  spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
  m->v_CallId = vp_CallId;
  spc_Send(rp_To, vp_Op, m);
}

void spc_MoSetupErr(const t_upv_RcvObject& rp_To, u8 vp_Select, u8 vp_Cause, u8 vp_CallId) {
  auto* m = spc_New<t_spc_AppiMoSetupErr>();
  if (m == nullptr) return;
  m->v_CauseSelect = vp_Select;
  m->v_Cause = vp_Cause;
  m->v_CallId = vp_CallId;
  // The type comes from the kept set-up request, so this answer must go out before another request
  // overwrites it.
  m->v_CallType = g_spc.s_MoCallSetupParamSave.v_CallType;
  spc_Send(rp_To, APPI_CALL_MO_SETUP_ERR, m);
}

void spc_DisconnectCnf(const t_upv_RcvObject& rp_To, u8 vp_CallId) {
  auto* m = spc_New<t_spc_AppiDisconnectCnf>();
  if (m == nullptr) return;
  spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
  m->v_CallId = vp_CallId;
  m->v_CallDeflectionCauseSelect = g_spc.v_CallDeflectionCauseSelect;
  m->v_CallDeflectionCause = g_spc.v_CallDeflectionCause;
  spc_Send(rp_To, APPI_CALL_DISCONNECT_CNF, m);
}

// Only the two marks are cleared: the saved request stays in g_spc and the call slot is not freed.
void spc_ReleaseMoSetup() {
  g_spc.v_MoSetupKept = false;
  g_spc.v_CallInstance = SPC_NO_INSTANCE;
}

void spc_Notification(u8 vp_Instance, u8 vp_Id) {
  auto* m = spc_New<t_spc_AppiNotificationInd>();
  if (m == nullptr) return;
  const t_spc_Call* c = spc_Call(vp_Instance);
  // An instance without a call is reported with id 0, so closing the speech path can still be
  // reported after its call has gone.
  m->v_CallId = c != nullptr ? c->v_CallId : 0;
  m->v_NotificationId = vp_Id;
  spc3_01SendMsgAppiInd(vp_Instance, APPI_CALL_NOTIFICATION_IND, m, sizeof *m);
}

// ---------------------------------------------------------------- speech path

namespace {
enum : u8 { CODEC_SEMAPHORE = 39, CODEC_REGISTER = 3, CODEC_BIT = 4 };
}

// Sends the request for the action to HAU, then reports it with the action number as notification
// id. Opening needs an existing speech call; closing and muting need only v_AudioOpen. If that
// test fails, neither request nor notification goes out.
void spc3_02SwitchAudioReq(u8 vp_Instance, u8 vp_Action, u8 vp_Mode) {
  const t_spc_Call* c = spc_Call(vp_Instance);
  // This comes before the tests below, so the codec bit changes even when the action itself is
  // then dropped.
  if (vp_Mode != SPC_CODEC_KEEP)
    heci1_9ModifyBitRegister(CODEC_SEMAPHORE, PROCESS_HAU, CODEC_REGISTER, CODEC_BIT, vp_Mode == SPC_CODEC_SET);
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_SPC), vl_Hau = rtk_MakeIdentity(0, PROCESS_HAU);
  if (vp_Action == SPC_AUDIO_OPEN || vp_Action == SPC_AUDIO_TONES) {
    if (c == nullptr || !c->v_SpeechCall) return;
    g_spc.v_AudioOpen = true;
    t_MOBI_HAU_OPEN_REQ sl_Req{};
    hau4_1InitOpenConfig(0, &sl_Req.st_AudioConfig);
    // Must follow hau4_1InitOpenConfig, because it overwrites the first byte of what that call
    // filled in. A set gv_Mute forces 1 whatever the mode.
    reinterpret_cast<u8*>(&sl_Req.st_AudioConfig)[0] = gv_Mute != 0 ? u8{1} : vp_Mode;
    rtk_SendMsg(vl_Self, vl_Hau, MOBI_HAU_OPEN_REQ, sl_Req);
  } else {
    if (!g_spc.v_AudioOpen) return;
    if (vp_Action == SPC_AUDIO_CLOSE) {
      g_spc.v_AudioOpen = false;
      rtk_SendMsg(vl_Self, vl_Hau, MOBI_HAU_CLOSE_REQ);
      if (VCChangerByLDFlag == 1) {
        DSP9_11ToggleAuriSelVoiceClarity(0);
        VCChangerByLDFlag = 0;
      }
    } else {
      rtk_SendMsg(vl_Self, vl_Hau, MOBI_HAU_AUDIO_MUTE_REQ);
    }
  }
  spc_Notification(vp_Instance, vp_Action);
}

// ---------------------------------------------------------------- communication start and end

namespace {
// Exactly one instance, or two of which one is the set-up in progress.
bool OnlyCall() {
  const u8 n = spc_NbInstances();
  return n == 1 || (n == 2 && spc_Call(g_spc.v_CallInstance) != nullptr);
}
}  // namespace

// Call this once the new call has its slot but before its v_CallConnected is set: a connected call
// anywhere, or an empty table, ends the method without a report.
void spc1_101CommunicationStarted() {
  for (const t_spc_Call* c : p_spc_Call)
    if (c != nullptr && c->v_CallConnected) return;
  if (!OnlyCall()) return;
  struct t_ComStart {
    t_MsgHeader s_Header;
    u8 v_Appearance;
  } sl_Req{};
  sl_Req.v_Appearance = gv_call_setup_appx;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_ENV), MOBI_ENV_COM_START_REQ, sl_Req);
  spc_SendTo(PROCESS_MMI, APPI_CALL_COM_START_IND, spc_New<t_upv_AppiMsgHeader>());
}

// Call this while the ending call still holds its slot; with an empty table OnlyCall is false and
// nothing is sent. ENV is told first, so a failed allocation below costs only the MMI's
// indication.
void spc1_102CommunicationEnded(u8 vp_CauseSelect, u8 vp_Cause) {
  if (!OnlyCall()) return;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_ENV), MOBI_ENV_COM_END_REQ);
  auto* m = spc_New<t_spc_AppiCausePair>();
  if (m == nullptr) return;
  m->v_CauseSelect = vp_CauseSelect;
  m->v_Cause = vp_Cause;
  spc_SendTo(PROCESS_MMI, APPI_CALL_COM_END_IND, m);
}

// ---------------------------------------------------------------- state tables

namespace {

const t_upv_FsmTable ka_States[] = {
    {a_spc_Init}, {a_spc_WaitEndOfAocInit}, {a_spc_WaitEndOfEccInit}, {a_spc_WaitEndOfSimUpdate}, {a_spc_Idle},
    {nullptr}};

const t_OperationDescriptor* spc1_00UnexpectedEvent(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(SPC_MODULE, PROCESS_SPC, ka_States, pp_Object);
  return nullptr;
}

}  // namespace

// The handler's return value is the next table; nullptr keeps the current one.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
#define IGNORE(op) {{nullptr}, nullptr, op}
// Closes a waiting table: an operation without its own row is saved for later instead of reaching
// spc1_00UnexpectedEvent.
#define DEFER {{nullptr}, nullptr, RTK_OP_SAVE}
#define CONTINUE(table) {{nullptr}, table, RTK_OP_CONTINUE}

// These rows serve both the time before start-up and idle. The default row takes whatever is left
// and must stay last. The increase answers are here because an increase is sent without changing
// state.
const t_OperationDescriptor a_spc_Common[] = {
    ROW(spc2_25AppiCallCheckEmergencyReq, APPI_CALL_CHECK_EMERGENCY_REQ),
    ROW(spc2_26AppiCallEmergencyNumbersReq, APPI_CALL_EMERGENCY_NUMBERS_REQ),
    ROW(spc2_55AppiCallStatusReq, APPI_CALL_STATUS_REQ),
    ROW(spc2_70AppiCallServicesReq, APPI_CALL_SERVICES_REQ),
    ROW(spc2_80AppiCallReadReq, APPI_CALL_READ_REQ),
    ROW(spc2_81AppiCallSaveReq, APPI_CALL_SAVE_REQ),
    ROW(spc1_50CallSwitchOffInd, SPV_CALL_DISCONNECT_IND),
    ROW(spc1_70StartInitEccReq, acc_StepOp(SPC_STEP_ECC)),
    ROW(spc1_71StartInitAocReq, acc_StepOp(SPC_STEP_AOC)),
    ROW(spc1_75NewStatusInd, SPV_NEW_STATUS_IND),
    ROW(spc1_85SimIncreaseCnfForAcm, MOBI_SAP_RECORD_INCREASE_CNF),
    ROW(spc1_89SimIncreaseError, sap_Err(MOBI_SAP_RECORD_INCREASE_REQ)),
    // The card configuration ACC tells every start: the check reads it itself.
    IGNORE(SPV_SEC_SIM_CONFIG_IND),
    ROW(spc1_00UnexpectedEvent, RTK_OP_DEFAULT),
};

// Until a start-up step leads to another table, a call request ends in spc1_00UnexpectedEvent.
const t_OperationDescriptor a_spc_Init[] = {CONTINUE(a_spc_Common)};

// Each of the seven duration timers has its own operation and needs its own row. An eighth would
// not fit: 0x2D0E + 8 * 7 is 0x2D46, which is SPC_TIMER_AUDIO.
const t_OperationDescriptor a_spc_Idle[] = {
    ROW(spc2_20AppiCallMoSetupReq, APPI_CALL_MO_SETUP_REQ),
    ROW(spc2_30AppiCallSetupRsp, APPI_CALL_SETUP_RSP),
    ROW(spc2_31AppiCallSetupReject, APPI_CALL_SETUP_RJT),
    ROW(spc2_32AppiCallAnswerReq, APPI_CALL_ANSWER_REQ),
    ROW(spc2_40AppiCallHoldReq, APPI_CALL_HOLD_REQ),
    ROW(spc2_41AppiCallRetrieveReq, APPI_CALL_RETRIEVE_REQ),
    ROW(spc2_42AppiCallSwapReq, APPI_CALL_SWAP_REQ),
    ROW(spc2_43AppiCallMptyReq, APPI_CALL_MPTY_REQ),
    ROW(spc2_44AppiCallEctReq, APPI_CALL_ECT_REQ),
    ROW(spc2_50AppiCallDtmfReq, APPI_CALL_DTMF_REQ),
    ROW(spc2_51AppiCallDtmfSendReq, APPI_CALL_DTMF_SEND_REQ),
    ROW(spc2_60AppiCallDisconnectReq, APPI_CALL_DISCONNECT_REQ),
    ROW(spc1_10CallInfoInd, CAPI_CALL_INFO_IND),
    ROW(spc1_25CallSetupCnf, CAPI_CALL_SETUP_CNF),
    ROW(spc1_30CallSetupInd, CAPI_CALL_SETUP_IND),
    ROW(spc1_35CallConnectActiveInd, CAPI_CALL_CONNECT_ACTIVE_IND),
    ROW(spc1_40CallHoldCnf, CAPI_CALL_HOLD_CNF),
    ROW(spc1_41CallRetrieveCnf, CAPI_CALL_RETRIEVE_CNF),
    ROW(spc1_58CdurSuspendInd, CAPI_CALL_CDUR_SUSPEND_IND),
    ROW(spc1_59CdurResumeInd, CAPI_CALL_CDUR_RESUME_IND),
    ROW(spc1_60CallDisconnect, CAPI_CALL_DISCONNECT_IND),
    ROW(spc1_60CallDisconnect, CAPI_CALL_DISCONNECT_CNF),
    ROW(spc1_103DtmfSendFinishInd, CAPI_CALL_DTMF_SEND_FINISH_IND),
    ROW(spc1_20CheckRestrictionCnf, SPV_CHECK_RESTRICTION_CNF),
    ROW(spc1_21CheckRestrictionErr, SPV_CHECK_RESTRICTION_ERR),
    ROW(spc1_55SimIncreaseTimerExpiry, SPC_TIMER_GUARD),
    ROW(spc1_57AudioDelayExpiry, SPC_TIMER_AUDIO),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(0)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(1)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(2)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(3)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(4)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(5)),
    ROW(spc1_56CdurTimerExpiry, spc_CdurOp(6)),
    CONTINUE(a_spc_Common),
};

// The switch-off has its own row in each waiting table, since DEFER would otherwise hold it back
// until the SIM has answered.
const t_OperationDescriptor a_spc_WaitEndOfEccInit[] = {
    ROW(spc1_50CallSwitchOffInd, SPV_CALL_DISCONNECT_IND),
    ROW(spc1_86SimReadCnfForEcc, MOBI_SAP_BINARY_READ_CNF),
    ROW(spc1_86SimReadCnfForEcc, MOBI_SMM_BINARY_READ_CNF),
    ROW(spc1_87SimReadError, MOBI_SAP_BINARY_READ_ERR),
    DEFER,
};

// Covers two reads in a row, the ACM and then ACMmax. The first handler returns nullptr, so the
// rows for the second must be in this same table.
const t_OperationDescriptor a_spc_WaitEndOfAocInit[] = {
    ROW(spc1_50CallSwitchOffInd, SPV_CALL_DISCONNECT_IND),
    ROW(spc1_81SimReadCnfForAcm, MOBI_SAP_RECORD_READ_CNF),
    ROW(spc1_82SimReadCnfForAcmMax, MOBI_SAP_BINARY_READ_CNF),
    ROW(spc1_87SimReadError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    ROW(spc1_87SimReadError, MOBI_SAP_BINARY_READ_ERR),
    DEFER,
};

// This table does not continue in a_spc_Common, so the increase rows are repeated for an increase
// that was sent before the save and is answered during it.
const t_OperationDescriptor a_spc_WaitEndOfSimUpdate[] = {
    ROW(spc1_50CallSwitchOffInd, SPV_CALL_DISCONNECT_IND),
    ROW(spc1_83SimUpdateCnfForAcm, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spc1_84SimUpdateCnfForAcmMax, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spc1_85SimIncreaseCnfForAcm, MOBI_SAP_RECORD_INCREASE_CNF),
    ROW(spc1_88SimUpdateError, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ)),
    ROW(spc1_88SimUpdateError, MOBI_SAP_BINARY_UPDATE_ERR),
    ROW(spc1_89SimIncreaseError, sap_Err(MOBI_SAP_RECORD_INCREASE_REQ)),
    DEFER,
};

void spc0_0Init() {
  upv0_4CreateInstance(PROCESS_SPC);
  spc0_1InitData();
}

void spc0_1InitData() {
  spc0_ResetData();
  // Zero is a real instance number and a real meter value, so the fields below need their own
  // marks for none and unknown after the clearing.
  std::memset(static_cast<void*>(&g_spc), 0, sizeof g_spc);
  g_spc.v_CallInstance = SPC_NO_INSTANCE;
  g_spc.v_CallOperationInstance = SPC_NO_INSTANCE;
  g_spc.v_CallHoldReqInstance = SPC_NO_INSTANCE;
  g_spc.v_Instance2 = SPC_NO_INSTANCE;
  for (t_spc_CallDiscDesc& d : g_spc.a_DiscCause) d.v_Instance = SPC_NO_INSTANCE;
  g_spc.v_SimAcm = g_spc.v_SimAcmMax = SPC_UNKNOWN;
}
