// SIM start-up: the state tables of ACC.
#include "acc0int.h"
#include "sapi.h"

// Handlers (acc1start.cpp, acc2sup.cpp, acc5ref.cpp).
t_acc_Handler acc1_1StartupCause, acc1_5AutoHangOn, acc1_4SemSimCardIn, acc1_7EccEnqAnswer, acc1_121EnqAnswer,
    acc1_12Chv1Status, acc1_13ReconfigurationCnf, acc1_14ReconfigurationErr, acc1_16Chv1VerifyInd,
    acc1_102SimPhaseAutoma, acc1_103TerminalProfileCnf, acc1_104TerminalProfileErr, acc1_105TerminalSupportAnswer,
    acc1_20AdministrativeData, acc1_22SstFileUpdated, acc1_28RehabilitateCnf, acc1_29RehabilitateErr,
    acc1_30ImsiReading, acc1_114InitSpv, acc1_115RegistrationStartInd, acc1_3ModeAutoTest;
// t_acc_Handler is a function type, so these lists declare functions, not pointers; the state
// tables take their addresses.
t_acc_Handler acc2_1SemSimCardOut, acc2_2SemSimError, acc2_6SemNetError, acc2_3Deregistration, acc2_4SwitchOffRsp,
    acc2_30PinVerifyInd, acc2_31PinBlockedInd, acc2_32Pin1BlockedInd, acc2_40SwitchOffReq, acc2_41SwitchOffCallRsp,
    acc2_42SwitchOffDeregCnf, acc2_43DeactivateCardRsp, acc2_44DeactivateCardCnf, acc2_50Relay,
    acc4_10CheckRestrictions, acc4_11PhoneNumberCnf, acc4_12CheckRefused, acc4_13CtrlBySimRsp;
t_acc_Handler acc5_2RefreshFiles, acc5_3SmsStored, acc5_10ResetReq, acc5_11ResetCallRsp, acc5_12ResetDeregCnf,
    acc5_13ActivateCnf, acc5_14ActivateErr;

namespace {

enum : u8 { ACC_MODULE = 96 };

// Built from ACC_STATES, so a state added to that list gets its row here in the same order. The
// two parent tables are not in it, and a null entry ends it.
const t_upv_FsmTable ka_States[] = {
#define ACC_ROW(name) {ar_acc_##name},
    ACC_STATES(ACC_ROW)
#undef ACC_ROW
    {nullptr}};

// Serves the RTK_OP_DEFAULT rows: it reports the event with the state list and names no next
// state.
const t_OperationDescriptor* Unexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(ACC_MODULE, PROCESS_ACC, ka_States, pp_Object);
  return nullptr;
}

// The handler's return value picks the next state, because the state column holds
// RTK_STATE_FROM_HANDLER rather than a table.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
// Takes the message with no handler and no state change. In a child table it also hides the
// parent's row for the same operation, as ar_acc_Chv1Management does for MOBI_SAP_SIM_CARD_IN_IND.
#define IGNORE(op) {{nullptr}, nullptr, op}
// Puts a list of operation types where other rows have a handler; each list must end with
// RTK_OP_LIST_END. Listed messages are kept for a later state instead of being handled now.
#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
// Carries the search on into a parent table, so it belongs last: a state's own rows must come
// before it to override the parent's.
#define CONTINUE(table) {{nullptr}, table, RTK_OP_CONTINUE}

// A reset, refresh or stored-SMS message that comes during start-up waits until Idle, which has
// rows of its own for all three.
constexpr t_OperationType ka_AsyncSaved[] = {APPI_ACC_RESET_REQ, APPI_ACC_REFRESH_REQ, SPV_SMS_STORED_IND,
                                             ACC_ENV_START_IND, RTK_OP_LIST_END};
// The parent has handlers for these four, so without this list they would run before the start-up
// cause is known.
constexpr t_OperationType ka_FirstSaved[] = {MOBI_SAP_ERROR_IND, SPV_SIM_ERROR_IND, SPV_CHECK_RESTRICTION_REQ,
                                             SPV_NET_ERROR_IND, RTK_OP_LIST_END};
// Card events wait until the auto hang-on indication has been handled; otherwise the parent's card
// handlers would take them at once.
constexpr t_OperationType ka_CardSaved[] = {MOBI_SAP_SIM_CARD_IN_IND, MOBI_SAP_SIM_CARD_OUT_IND, RTK_OP_LIST_END};
// The verification may come before ar_acc_WaitChv1Verification is entered. Saving it here keeps it
// from the IGNORE row in ar_acc_AsynchronousEvents, which would lose it.
constexpr t_OperationType ka_Chv1Saved[] = {SPV_SEC_PIN1_VERIFY_IND, RTK_OP_LIST_END};
// ACC_ENV_START_IND is not listed, yet it is still saved in SimToolkit through the parent's
// ka_AsyncSaved.
constexpr t_OperationType ka_ToolkitSaved[] = {APPI_ACC_RESET_REQ, APPI_ACC_REFRESH_REQ, SPV_SMS_STORED_IND,
                                               RTK_OP_LIST_END};

// The parent of every state but SwitchOff.
const t_OperationDescriptor ar_acc_AsynchronousEvents[] = {
    ROW(acc2_31PinBlockedInd, SPV_SEC_PIN_BLOCKED_IND),
    ROW(acc2_32Pin1BlockedInd, SPV_SEC_PIN1_BLOCKED_IND),
    ROW(acc2_30PinVerifyInd, SPV_SEC_PIN_VERIFY_IND),
    ROW(acc4_10CheckRestrictions, SPV_CHECK_RESTRICTION_REQ),
    ROW(acc1_3ModeAutoTest, SPV_NET_REGISTRATION_CNF),
    ROW(acc2_50Relay, SPV_NET_LISTEN_FILTER_REQ),
    ROW(acc2_50Relay, SPV_CB_SMSCB_DATA_IND),
    ROW(acc2_40SwitchOffReq, APPI_ACC_SWITCH_OFF_REQ),
    ROW(acc2_1SemSimCardOut, MOBI_SAP_SIM_CARD_OUT_IND),
    ROW(acc1_4SemSimCardIn, MOBI_SAP_SIM_CARD_IN_IND),
    ROW(acc2_2SemSimError, MOBI_SAP_ERROR_IND),
    ROW(acc2_2SemSimError, SPV_SIM_ERROR_IND),
    ROW(acc2_6SemNetError, SPV_NET_ERROR_IND),
    IGNORE(SPV_START_INIT_CNF),
    IGNORE(SPV_START_INIT_ERR),
    IGNORE(SPV_SEC_RECONFIGURATION_CNF),
    IGNORE(SPV_SEC_RECONFIGURATION_ERR),
    IGNORE(MOBI_SAP_FILE_ENQUIRE_CNF),
    IGNORE(sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    IGNORE(MOBI_SAP_BINARY_READ_CNF),
    IGNORE(MOBI_SAP_BINARY_READ_ERR),
    IGNORE(SPV_SEC_PIN_STATUS_CNF),
    IGNORE(SPV_SEC_PIN1_VERIFY_IND),
    IGNORE(SPV_NET_REGISTRATION_START_IND),
    IGNORE(SPV_NET_DEREGISTRATION_CNF),
    IGNORE(SPV_NET_LOCAL_INFO_IND),
    IGNORE(SPV_CALL_DISCONNECT_RSP),
    IGNORE(SPV_GCALL_DISCONNECT_RSP),
    IGNORE(ACC_ENV_START_AUTO_HANG_ON_IND),
    SAVE(ka_AsyncSaved),
    ROW(Unexpected, RTK_OP_DEFAULT),
};

// The parent of the CHV1 states.
const t_OperationDescriptor ar_acc_Chv1Management[] = {
    IGNORE(MOBI_SAP_SIM_CARD_IN_IND),
    IGNORE(MOBI_SAP_FILE_ENQUIRE_CNF),
    IGNORE(sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    SAVE(ka_Chv1Saved),
    CONTINUE(ar_acc_AsynchronousEvents),
};

}  // namespace

// The start indication needs its row here, because the parent would only save it. Card-in and
// card-out are not in ka_FirstSaved, so the parent handles them immediately.
const t_OperationDescriptor ar_acc_FirstState[] = {
    ROW(acc1_1StartupCause, ACC_ENV_START_IND),
    SAVE(ka_FirstSaved),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Chains through two parents: a start indication still reaches acc1_1StartupCause by way of
// ar_acc_FirstState, and the messages saved there are saved here too.
const t_OperationDescriptor ar_acc_AutoTestWaitCard[] = {
    ROW(acc1_5AutoHangOn, ACC_ENV_START_AUTO_HANG_ON_IND),
    SAVE(ka_CardSaved),
    CONTINUE(ar_acc_FirstState),
};

// Confirmation and error share one handler, so a failed enquiry also gets an answer. Both rows
// override IGNORE rows in ar_acc_Chv1Management.
const t_OperationDescriptor ar_acc_EmergencyCodes[] = {
    ROW(acc1_7EccEnqAnswer, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(acc1_7EccEnqAnswer, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    CONTINUE(ar_acc_Chv1Management),
};

// A late file enquiry answer is dropped by the parent, while an early PIN1 verification is saved
// by it.
const t_OperationDescriptor ar_acc_Chv1StatusVerification[] = {
    ROW(acc1_12Chv1Status, SPV_SEC_PIN_STATUS_CNF),
    CONTINUE(ar_acc_Chv1Management),
};

const t_OperationDescriptor ar_acc_ReconfigurationStatus[] = {
    ROW(acc1_13ReconfigurationCnf, SPV_SEC_RECONFIGURATION_CNF),
    ROW(acc1_14ReconfigurationErr, SPV_SEC_RECONFIGURATION_ERR),
    CONTINUE(ar_acc_Chv1Management),
};

// This row comes before the parent's SAVE, so a PIN1 verification saved in an earlier CHV1 state
// is handled here.
const t_OperationDescriptor ar_acc_WaitChv1Verification[] = {
    ROW(acc1_16Chv1VerifyInd, SPV_SEC_PIN1_VERIFY_IND),
    CONTINUE(ar_acc_Chv1Management),
};

// Three exchanges share this state: file read, terminal profile and file update. The last two have
// no row in ar_acc_AsynchronousEvents, so in a state that relies on that parent alone their
// answers would end in Unexpected.
const t_OperationDescriptor ar_acc_SimPhase[] = {
    ROW(acc1_102SimPhaseAutoma, MOBI_SAP_BINARY_READ_CNF),
    ROW(acc1_102SimPhaseAutoma, MOBI_SAP_BINARY_READ_ERR),
    ROW(acc1_103TerminalProfileCnf, MOBI_SAP_TERMINAL_PROFILE_CNF),
    ROW(acc1_104TerminalProfileErr, MOBI_SAP_TERMINAL_PROFILE_ERR),
    ROW(acc1_105TerminalSupportAnswer, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(acc1_105TerminalSupportAnswer, MOBI_SAP_BINARY_UPDATE_ERR),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// The operation type does not tell which file was read; the state does. The same
// MOBI_SAP_BINARY_READ_CNF goes to acc1_20AdministrativeData here, acc1_22SstFileUpdated in
// SstFileStatus and acc1_30ImsiReading in ImsiReading.
const t_OperationDescriptor ar_acc_AdministrativeData[] = {
    ROW(acc1_20AdministrativeData, MOBI_SAP_BINARY_READ_CNF),
    ROW(acc1_20AdministrativeData, MOBI_SAP_BINARY_READ_ERR),
    CONTINUE(ar_acc_AsynchronousEvents),
};

const t_OperationDescriptor ar_acc_SstFileStatus[] = {
    ROW(acc1_22SstFileUpdated, MOBI_SAP_BINARY_READ_CNF),
    ROW(acc1_22SstFileUpdated, MOBI_SAP_BINARY_READ_ERR),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Enquiry answers and step confirmations can come in either order, so both are accepted here.
const t_OperationDescriptor ar_acc_ImsiLociStatus[] = {
    ROW(acc1_121EnqAnswer, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(acc1_121EnqAnswer, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    ROW(acc1_114InitSpv, SPV_START_INIT_CNF),
    ROW(acc1_114InitSpv, SPV_START_INIT_ERR),
    CONTINUE(ar_acc_AsynchronousEvents),
};

const t_OperationDescriptor ar_acc_RehabilitateRpFiles[] = {
    ROW(acc1_28RehabilitateCnf, sap_Cnf(MOBI_SAP_FILE_REHABILITATE_REQ)),
    ROW(acc1_29RehabilitateErr, sap_Err(MOBI_SAP_FILE_REHABILITATE_REQ)),
    CONTINUE(ar_acc_AsynchronousEvents),
};

const t_OperationDescriptor ar_acc_ImsiReading[] = {
    ROW(acc1_30ImsiReading, MOBI_SAP_BINARY_READ_CNF),
    ROW(acc1_30ImsiReading, MOBI_SAP_BINARY_READ_ERR),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Unlike InitSpv, this state has no SPV_START_INIT rows, so the parent ignores those
// confirmations.
const t_OperationDescriptor ar_acc_InitSpvSec[] = {
    ROW(acc1_121EnqAnswer, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(acc1_121EnqAnswer, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// The one state that acts on SPV_NET_REGISTRATION_START_IND; the common parent ignores it.
const t_OperationDescriptor ar_acc_InitSpv[] = {
    ROW(acc1_121EnqAnswer, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(acc1_121EnqAnswer, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    ROW(acc1_114InitSpv, SPV_START_INIT_CNF),
    ROW(acc1_114InitSpv, SPV_START_INIT_ERR),
    ROW(acc1_115RegistrationStartInd, SPV_NET_REGISTRATION_START_IND),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// These rows must stay ahead of CONTINUE, or the parent's SAVE would hold the three messages back.
const t_OperationDescriptor ar_acc_Idle[] = {
    ROW(acc5_10ResetReq, APPI_ACC_RESET_REQ),
    ROW(acc5_2RefreshFiles, APPI_ACC_REFRESH_REQ),
    ROW(acc5_3SmsStored, SPV_SMS_STORED_IND),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// A new start indication can leave this state. SPV_SMS_STORED_IND is ignored rather than left to
// the parent, which would save it for later.
const t_OperationDescriptor ar_acc_Blocked[] = {
    ROW(acc1_1StartupCause, ACC_ENV_START_IND),
    ROW(acc2_3Deregistration, SPV_CALL_DISCONNECT_RSP),
    ROW(acc5_10ResetReq, APPI_ACC_RESET_REQ),
    ROW(acc5_2RefreshFiles, APPI_ACC_REFRESH_REQ),
    IGNORE(SPV_GCALL_DISCONNECT_RSP),
    IGNORE(SPV_NET_DEREGISTRATION_CNF),
    IGNORE(MOBI_SAP_FILE_ENQUIRE_CNF),
    IGNORE(sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    IGNORE(SPV_SMS_STORED_IND),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Has no parent: card removal, SIM errors and network errors fall to the default IGNORE and cannot
// divert the switch-off. A start indication is still handled.
const t_OperationDescriptor ar_acc_SwitchOff[] = {
    ROW(acc1_1StartupCause, ACC_ENV_START_IND),
    ROW(acc2_41SwitchOffCallRsp, SPV_CALL_DISCONNECT_RSP),
    ROW(acc2_42SwitchOffDeregCnf, SPV_NET_DEREGISTRATION_CNF),
    ROW(acc2_43DeactivateCardRsp, APPI_ACC_DEACTIVATE_CARD_RSP),
    ROW(acc2_44DeactivateCardCnf, MOBI_SAP_DEACTIVATE_CARD_CNF),
    IGNORE(RTK_OP_DEFAULT),
};

// Overrides the parent's IGNORE for the call answer; the other asynchronous events stay active
// meanwhile.
const t_OperationDescriptor ar_acc_SwitchOffRsp[] = {
    ROW(acc2_4SwitchOffRsp, SPV_CALL_DISCONNECT_RSP),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Follows a reset through call release, deregistration and card activation. New reset and refresh
// requests are saved, so they cannot interrupt it.
const t_OperationDescriptor ar_acc_SimToolkit[] = {
    ROW(acc5_11ResetCallRsp, SPV_CALL_DISCONNECT_RSP),
    ROW(acc5_12ResetDeregCnf, SPV_NET_DEREGISTRATION_CNF),
    ROW(acc5_13ActivateCnf, MOBI_SAP_ACTIVATE_CARD_CNF),
    ROW(acc5_14ActivateErr, MOBI_SAP_ACTIVATE_CARD_ERR),
    SAVE(ka_ToolkitSaved),
    CONTINUE(ar_acc_AsynchronousEvents),
};

// Has no CONTINUE, so the asynchronous rows do not apply during a check. A directory error and a
// SIM rejection both end in acc4_12CheckRefused.
const t_OperationDescriptor ar_acc_CheckRestrictions[] = {
    ROW(acc4_11PhoneNumberCnf, SPV_DIR_CHECK_PHONE_NUMBER_CNF),
    ROW(acc4_12CheckRefused, SPV_DIR_CHECK_PHONE_NUMBER_ERR),
    ROW(acc4_12CheckRefused, APPI_ACC_CTRL_BY_SIM_RJT),
    ROW(acc4_13CtrlBySimRsp, APPI_ACC_CTRL_BY_SIM_RSP),
    SAVE(nullptr),
    ROW(Unexpected, RTK_OP_DEFAULT),
};
