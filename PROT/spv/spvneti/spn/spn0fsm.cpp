// Network supervisor: its variables, the replies and step answers, the
// state tables and the process start.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "guf.h"
#include "rapi.h"
#include "sapi.h"
#include "spn0int.h"

// Holds the network supervisor's shared variables, the helpers that send its replies and step
// answers, and the tables that route each operation to a handler by state. A request is taken in
// Idle; a handler that needs an answer from the SIM, MM or the radio moves to a waiting state,
// which accepts that answer and saves new requests for Idle. The requester is kept in a stored
// context meanwhile, so the reply can still find its way back. Each table ends by continuing into
// one shared list of events, whose last row catches everything else. spn0_0Init has to run first,
// then the data step, before the other start-up steps are accepted.
u8 v_spn_CurrGprsState = 7, v_spn_AccessPreviousRegState, v_spn_SimConfiguration, v_spn_SimPhase;
u8 v_spn_BandIndication = SPN_NO_BAND, Attach_Cause, v_spn_LengthPlmnSel = 255;
u16 v_spn_LacIdentity = SPN_NO_LAC, v_spn_CellIdentity;
// Each context keeps the requester's process, instance and operation, because the answer is often
// sent from a later handler, when another message is the current one.
t_upv_RcvObject s_spn_CurrCtxt, s_spn_Registration, s_spn_AccRegistration, sl_spn_AccRegistration, s_spn_AvailPlmn,
    s_spn_RadioMode, s_spn_RestartRequest, s_spn_GprsRegistration;

namespace {
enum : u8 { SPN_MODULE = 106 };
}

t_MsgHeader* spn_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// The length goes into the header first because the router is given only a header pointer. The
// destination comes from the stored request, not from the message being handled.
void spn_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPN, 0, rp_Rcv.v_ProcessName, rp_Rcv.v_ProcessInst, vp_Op, &pp_Msg->s_FsmHeader);
}

void spn_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPN, 0, PROCESS_MMI, 0, vp_Op, &pp_Msg->s_FsmHeader);
}

// Goes straight through the kernel, not the router. When no memory is left the message is dropped
// and the caller is not told.
void spn_SendCapi(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Params, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length));
  if (m == nullptr) return;
  // The parameters start right behind the kernel header. With length 0 nothing is copied, so
  // pp_Params may then be null.
  if (vp_Length != 0) std::memcpy(m + 1, pp_Params, vp_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, vp_Process), vp_Op, m);
}

// The answer's operation is derived from the stored request: APPI_NET_REGISTRATION_REQ (0x2C08)
// gives APPI_NET_REGISTRATION_ERR (0x2C0A). The context must therefore still hold the request
// being refused.
void spn_Error(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause) {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_CauseSelect, v_Cause;
  } e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  spn_ReplyBody(rp_Rcv, upv_OpWithKind(rp_Rcv.v_OperationType, UPV_ERR), e);
}

namespace {
// Rebuilds the header of the step request, with only the transmitter filled in, since the ACC
// calls expect one and the request itself may be long handled. s_spn_CurrCtxt must still describe
// that step.
t_MsgHeader StepRequester() {
  t_MsgHeader h{};
  h.s_Transmitter = rtk_MakeIdentity(s_spn_CurrCtxt.v_ProcessInst, s_spn_CurrCtxt.v_ProcessName);
  return h;
}
}  // namespace

void spn_EndOfInit(bool vp_Confirm, u8 vp_InitId) {
  const t_MsgHeader h = StepRequester();
  acc3_130EndOfSpvInit(PROCESS_SPN, &h, vp_Confirm ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION, vp_InitId);
}

// The refusing counterpart of spn_EndOfInit; the SIM's error message, if there is one, is handed
// on unchanged.
void spn_IncorrectInit(bool vp_Confirm, u8 vp_InitId, t_MsgHeader* pp_SimError) {
  const t_MsgHeader h = StepRequester();
  acc3_131IncorrectInitPhase(PROCESS_SPN, &h, vp_Confirm ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION, vp_InitId,
                             pp_SimError);
}

// ---------------------------------------------------------------- state tables

namespace {
// Built from SPN_STATES, so a state added there also needs its a_spn_ table defined here. The null
// entry ends the list.
const t_upv_FsmTable ka_States[] = {
#define SPN_ROW(name) {a_spn_##name},
    SPN_STATES(SPN_ROW)
#undef SPN_ROW
        {nullptr}};

// Reports an operation the current state has no row for, and names no next state.
SPN_HANDLER(spn1_0DefaultMsg) {
  upv0_70UnexpectedEvent(SPN_MODULE, PROCESS_SPN, ka_States, pp_Object);
  return nullptr;
}

// The next state is what the handler returns, so transitions are found in the handlers and not in
// these tables.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}

// Reached from every state, so these handlers can run while a SIM or MM answer is still awaited.
// The default row stays last, behind the named operations.
const t_OperationDescriptor a_spn_AsynchronousEvents[] = {
    ROW(spn1_50ServicesReq, APPI_NET_SERVICES_REQ),
    ROW(spn1_9NewStatusInd, SPV_NEW_STATUS_IND),
    ROW(spn1_19StartRegistration, CAPI_REG_START_IND),
    ROW(spn1_51RegSimError, CAPI_REG_SIM_ERROR_IND),
    ROW(spn1_0DefaultMsg, RTK_OP_DEFAULT),
};

// a_spn_MmiOpMemorized: what a waiting state keeps for Idle.
constexpr t_OperationType ka_MmiOpMemorized[] = {
    SPV_NET_REGISTRATION_REQ,          APPI_NET_REGISTRATION_REQ,           APPI_NET_RESTART_REQ,
    APPI_NET_GPRS_SWITCH_CLASS_REQ,    CAPI_SM_LAST_PDP_DEACT_IND,          CAPI_RMI_NMO_CHANGE_IND,
    SPN_DETACH_TIMER_EXPIRY,           SPV_NET_DEREGISTRATION_REQ,          APPI_NET_GET_PLMN_LIST_REQ,
    APPI_NET_SAVE_PLMN_LIST_REQ,       APPI_NET_CANCEL_MANUAL_SEARCH_REQ,   APPI_NET_CANCEL_MANUAL_REGISTER_REQ,
    APPI_NET_AVAILABLE_PLMN_REQ,       APPI_NET_SET_RADIO_MODE_REQ,         CAPI_REG_STATE_IND,
    SPV_NET_START_INIT_PLMNLIST_REQ,   SPV_NET_START_INIT_APLMN_REQ,        SPV_NET_START_INIT_PNN_REQ,
    SPV_NET_START_INIT_OPL_REQ,        SPV_NET_START_INIT_ZONALZELTA_REQ,   SPV_NET_START_INIT_ONSF_REQ,
    SPV_NET_START_INIT_SPN_REQ,        SPV_LIST_INFO_IND,                   APPI_NET_GET_PNN_LIST_REQ,
    SPV_NET_SMSCB_DATA_IND,            RTK_OP_LIST_END};
}  // namespace

// Closes each waiting state, after its own answer rows. A request that Idle serves and that may
// arrive during a wait has to be in ka_MmiOpMemorized; otherwise it falls through to
// spn1_0DefaultMsg, as SPV_NET_START_INIT_DATA_REQ does.
#define WAITING {{.p_OpTypeToMemorize = ka_MmiOpMemorized}, nullptr, RTK_OP_SAVE}, \
                {{nullptr}, a_spn_AsynchronousEvents, RTK_OP_CONTINUE}

// Nothing is saved here: a start-up step sent before the data step ends in the default row.
const t_OperationDescriptor a_spn_Init[] = {
    ROW(spn1_1InitGlobalDatas, SPV_NET_START_INIT_DATA_REQ),
    {{nullptr}, a_spn_AsynchronousEvents, RTK_OP_CONTINUE},
};

// CAPI_REG_STATE_IND and CAPI_REG_SET_PLMN_MODE_CNF share one handler, which must cope with both.
// A deregistration confirmed here goes to spn1_23DeregistrationCnf, while the two deregistration
// waits have handlers of their own.
const t_OperationDescriptor a_spn_Idle[] = {
    ROW(spn1_1InitGlobalDatas, SPV_NET_START_INIT_DATA_REQ),
    ROW(spn1_10StartInitReq, SPV_NET_START_INIT_PLMNLIST_REQ),
    ROW(spn1_2StartInitOnsfReq, SPV_NET_START_INIT_ONSF_REQ),
    ROW(spn1_12StartInitSpnReq, SPV_NET_START_INIT_SPN_REQ),
    ROW(spn1_74StartInitActingHplmnReq, SPV_NET_START_INIT_APLMN_REQ),
    ROW(spn1_77StartInitOplReq, SPV_NET_START_INIT_OPL_REQ),
    ROW(spn1_80StartInitPnnReq, SPV_NET_START_INIT_PNN_REQ),
    ROW(spn1_38ZonalZeltaStartInitReq, SPV_NET_START_INIT_ZONALZELTA_REQ),
    ROW(spn1_83GetPnnListReq, APPI_NET_GET_PNN_LIST_REQ),
    ROW(spn1_42SpvNetSmscbDataInd, SPV_NET_SMSCB_DATA_IND),
    ROW(spn1_41ListInfoInd, SPV_LIST_INFO_IND),
    ROW(spn1_21AccessRegistrationReq, SPV_NET_REGISTRATION_REQ),
    ROW(spn1_20MmiRegistrationReq, APPI_NET_REGISTRATION_REQ),
    ROW(spn1_61MmiRestartReq, APPI_NET_RESTART_REQ),
    ROW(spn1_56GprsRegistrationReq, APPI_NET_GPRS_SWITCH_CLASS_REQ),
    ROW(spn1_58NmoInd, CAPI_RMI_NMO_CHANGE_IND),
    ROW(spn1_57LastPdpDeactivated, CAPI_SM_LAST_PDP_DEACT_IND),
    ROW(spn1_59AttachPreviousState, SPN_DETACH_TIMER_EXPIRY),
    ROW(spn1_22AccessDeregistrationReq, SPV_NET_DEREGISTRATION_REQ),
    ROW(spn1_23DeregistrationCnf, CAPI_REG_DEREGISTRATION_CNF),
    ROW(spn1_24RegStateInd, CAPI_REG_STATE_IND),
    ROW(spn1_24RegStateInd, CAPI_REG_SET_PLMN_MODE_CNF),
    ROW(spn1_25GetPlmnListReq, APPI_NET_GET_PLMN_LIST_REQ),
    ROW(spn1_27SavePlmnListReq, APPI_NET_SAVE_PLMN_LIST_REQ),
    ROW(spn_CancelManualSearchReq, APPI_NET_CANCEL_MANUAL_SEARCH_REQ),
    ROW(spn_CancelManualRegisterReq, APPI_NET_CANCEL_MANUAL_REGISTER_REQ),
    ROW(spn1_32GetAvailablePlmnListReq, APPI_NET_AVAILABLE_PLMN_REQ),
    ROW(spn1_33GetAvailablePlmnCnf, CAPI_REG_AVAIL_PLMN_CNF),
    ROW(spn1_34SetRadioOffModeReq, APPI_NET_SET_RADIO_MODE_REQ),
    ROW(spn1_214NewSimCardInd, SPV_NEW_SIM_CARD_IN_IND),
    {{nullptr}, a_spn_AsynchronousEvents, RTK_OP_CONTINUE},
};

// Takes the same SIM answers as a_spn_WaitReadPlmn but through other handlers; the state alone
// tells a start-up read from one made for an application.
const t_OperationDescriptor a_spn_WaitInitReadPlmn[] = {
    ROW(spn1_52PlmnInitSimBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_53PlmnInitSimBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
const t_OperationDescriptor a_spn_WaitReadPlmn[] = {
    ROW(spn1_26SimBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_29SimErrorInd, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
// A refusal has its own handler here, apart from spn1_29SimErrorInd, which serves the PLMN list's
// read and update.
const t_OperationDescriptor a_spn_WaitReadFplmn[] = {
    ROW(spn1_30ReadFplmnFile, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_31BadFplmnFile, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
const t_OperationDescriptor a_spn_WaitSavePlmn[] = {
    ROW(spn1_28SimBinaryUpdateCnf, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spn1_29SimErrorInd, MOBI_SAP_BINARY_UPDATE_ERR),
    WAITING,
};
// Separate from a_spn_WaitMMDeregForRestart although both await the same confirmation: the state
// records whether a radio mode change or a restart follows.
const t_OperationDescriptor a_spn_WaitMMDereg[] = {
    ROW(spn1_36RadioDeregistrationCnf, CAPI_REG_DEREGISTRATION_CNF),
    WAITING,
};
const t_OperationDescriptor a_spn_WaitMMDeregForRestart[] = {
    ROW(spn1_62CapiDeregistrationCnf, CAPI_REG_DEREGISTRATION_CNF),
    WAITING,
};
// One state serves switching on and off; the confirmation's operation tells which was done.
const t_OperationDescriptor a_spn_WaitEnvRadio[] = {
    ROW(spn1_35MobiEnvRadioOnCnf, MOBI_ENV_RADIO_ON_CNF),
    ROW(spn1_37MobiEnvRadioOffCnf, MOBI_ENV_RADIO_OFF_CNF),
    WAITING,
};
const t_OperationDescriptor a_spn_InitSpn[] = {
    ROW(spn1_13ReadSpName, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_14BadSpnFile, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
const t_OperationDescriptor a_spn_WaitReadOpName[] = {
    ROW(spn1_15ReadOnsFile, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_16BadOnsFile, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
// The two operator name files are answered by the same operation, so each has its own state to
// keep them apart.
const t_OperationDescriptor a_spn_WaitReadOpNameShort[] = {
    ROW(spn1_17ReadOnsfFile, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_18BadOnsfFile, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
const t_OperationDescriptor a_spn_ActingHplmnInitSimWait[] = {
    ROW(spn1_75ActingHplmnInitSimBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_76ActingHplmnInitSimBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    WAITING,
};
// Record files are refused with an operation that sap_Err derives from the request.
const t_OperationDescriptor a_spn_OplInitSimWait[] = {
    ROW(spn1_78OplSimRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),
    ROW(spn1_79OplSimRecordReadErr, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    WAITING,
};
const t_OperationDescriptor a_spn_PnnInitSimWait[] = {
    ROW(spn1_81PnnSimRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),
    ROW(spn1_82PnnSimRecordReadErr, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    WAITING,
};

// Binary and record reads both end here, so the homezone start-up can go through its files without
// changing state.
const t_OperationDescriptor a_spn_WaitInitZeltaHZ[] = {
    ROW(spn1_39HzSimBinaryReadCnf, MOBI_SAP_BINARY_READ_CNF),
    ROW(spn1_40HzSimBinaryReadErr, MOBI_SAP_BINARY_READ_ERR),
    ROW(spn1_54CacheRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),
    ROW(spn1_55CacheRecordReadErr, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    WAITING,
};
// Further cell broadcast pages are saved during the update and handled once back in Idle.
const t_OperationDescriptor a_spn_UpdateCacheSimFile[] = {
    ROW(spn1_44RecordUpdateCnf, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spn1_45RecordUpdateErr, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ)),
    WAITING,
};

// Creates the instance and puts the registration variables back to their power-on values, so a
// repeated start does not inherit an old network.
void spn0_0Init() {
  upv0_4CreateInstance(PROCESS_SPN);
  s_spn_Status = 0;
  v_spn_CurrRegState = 0;
  v_spn_CurrGprsState = 7;
  v_spn_AccessPreviousRegState = 0;
  v_spn_VisitedMcc = v_spn_VisitedMnc = SPN_NO_PLMN;
  // No location area is 0xFFFE, unlike the 0xFFFF that marks a missing PLMN, so the two constants
  // are not interchangeable in comparisons.
  v_spn_LacIdentity = SPN_NO_LAC;
  v_spn_CellIdentity = 0;
  v_spn_BandIndication = SPN_NO_BAND;
  v_spn_LengthPlmnSel = 255;
  spn_ResetNames();
}
