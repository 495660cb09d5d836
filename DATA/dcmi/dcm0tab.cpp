// Data connection manager: the state tables.
#include "dcm0int.h"
#include "spc.h"
#include "spn.h"

DCM_HANDLER(dcm1_0UnexpectedEvent);
DCM_HANDLER(dcm1_41InstanceMgmt);
DCM_HANDLER(dcm1_1CtrlStartTransReq);
DCM_HANDLER(dcm1_2CtrlStopTransReq);
DCM_HANDLER(dcm1_39ReadCounterReq);
DCM_HANDLER(dcm1_35CtrlStopAllTransReq);
DCM_HANDLER(dcm1_34CtrlEndCommunicationInd);
DCM_HANDLER(dcm1_3CtrlMoSetupInd);
DCM_HANDLER(dcm1_5CtrlComStartInd);
DCM_HANDLER(dcm1_6CtrlComEndInd);
DCM_HANDLER(dcm1_7CtrlRegistrationInd);
DCM_HANDLER(dcm1_8CtrlNoRegistrationInd);
DCM_HANDLER(dcm4_1CtrlGprsSwitchClassInd);
DCM_HANDLER(dcm4_3CtrlGprsSwitchClassReq);
DCM_HANDLER(dcm4_4CtrlGprsSwitchClassCnf);
DCM_HANDLER(dcm4_0Consume);
DCM_HANDLER(dcm4_10IdleStartTransReq);
DCM_HANDLER(dcm4_11StopTransErr);
DCM_HANDLER(dcm4_5AttachSwitchClassCnf);
DCM_HANDLER(dcm4_6AttachStopTransReq);
DCM_HANDLER(dcm4_7AttachStopAll);
DCM_HANDLER(dcm4_12ActivationPdpActivateCnf);
DCM_HANDLER(dcm4_13ActivationErr);
DCM_HANDLER(dcm4_14ActivationStopTransReq);
DCM_HANDLER(dcm4_15ActivationStopAll);
DCM_HANDLER(dcm4_17ActivatedStartTransReq);
DCM_HANDLER(dcm4_16ActivatedPdpStopTransReq);
DCM_HANDLER(dcm4_18AsyncStopTransRsp);
DCM_HANDLER(dcm4_19ActivatedReleaseInd);
DCM_HANDLER(dcm4_20ModificationCompleteInd);
DCM_HANDLER(dcm4_22ActivatedStopAll);
DCM_HANDLER(dcm4_21GprsTcpIpNotificationInd);
DCM_HANDLER(dcm4_23DeactivationStartTransReq);
DCM_HANDLER(dcm4_24DeactivationStopTransReq);
DCM_HANDLER(dcm4_25DeactivationAsyncRsp);
DCM_HANDLER(dcm4_26LateActivateCnf);
DCM_HANDLER(dcm4_27DeactivationEnd);
DCM_HANDLER(dcm4_28DeactivationNotification);

namespace {
constexpr t_OperationType APPI_CALL_MO_SETUP_IND = upv_OpWithKind(APPI_CALL_MO_SETUP_REQ, UPV_IND);
constexpr t_OperationType APPI_NET_GPRS_SWITCH_CLASS_IND = upv_OpWithKind(APPI_NET_GPRS_SWITCH_CLASS_REQ, UPV_IND);
}  // namespace

#define UNEXPECTED DCM_ROW(dcm1_0UnexpectedEvent, RTK_OP_DEFAULT)

const t_OperationDescriptor a_dcm_Controller[] = {
    DCM_ROW(dcm1_41InstanceMgmt, DCM_INIT_INSTANCE_REQ),
    DCM_ROW(dcm1_1CtrlStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm1_2CtrlStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm1_39ReadCounterReq, MAPI_DCM_READ_COUNTER_REQ),
    DCM_ROW(dcm1_35CtrlStopAllTransReq, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm1_34CtrlEndCommunicationInd, DCM_END_COMMUNICATION_IND),
    DCM_ROW(dcm1_3CtrlMoSetupInd, APPI_CALL_MO_SETUP_IND),
    DCM_ROW(dcm1_5CtrlComStartInd, APPI_CALL_COM_START_IND),
    DCM_ROW(dcm1_6CtrlComEndInd, APPI_CALL_COM_END_IND),
    DCM_ROW(dcm1_7CtrlRegistrationInd, APPI_NET_REGISTRATION_IND),
    DCM_ROW(dcm1_8CtrlNoRegistrationInd, APPI_NET_NO_REGISTRATION_IND),
    DCM_ROW(dcm4_1CtrlGprsSwitchClassInd, APPI_NET_GPRS_SWITCH_CLASS_IND),
    DCM_ROW(dcm4_1CtrlGprsSwitchClassInd, APPI_NET_GPRS_AVAILABILITY_IND),
    DCM_ROW(dcm4_3CtrlGprsSwitchClassReq, APPI_NET_GPRS_SWITCH_CLASS_REQ),
    DCM_ROW(dcm4_4CtrlGprsSwitchClassCnf, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

const t_OperationDescriptor a_dcm_Idle[] = {
    DCM_ROW(dcm4_10IdleStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_11StopTransErr, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    UNEXPECTED,
};

const t_OperationDescriptor a_dcm_GprsAttachment[] = {
    DCM_ROW(dcm4_5AttachSwitchClassCnf, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    DCM_ROW(dcm4_6AttachStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_7AttachStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

const t_OperationDescriptor a_dcm_PdpActivation[] = {
    DCM_ROW(dcm4_12ActivationPdpActivateCnf, APPI_GCALL_PDP_ACTIVATE_CNF),
    DCM_ROW(dcm4_13ActivationErr, APPI_GCALL_PDP_ACTIVATE_ERR),
    DCM_ROW(dcm4_13ActivationErr, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_14ActivationStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_15ActivationStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

const t_OperationDescriptor a_dcm_PdpActivated[] = {
    DCM_ROW(dcm4_17ActivatedStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_16ActivatedPdpStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_18AsyncStopTransRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm4_19ActivatedReleaseInd, APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND),
    DCM_ROW(dcm4_19ActivatedReleaseInd, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_20ModificationCompleteInd, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND),
    DCM_ROW(dcm4_22ActivatedStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_21GprsTcpIpNotificationInd, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

const t_OperationDescriptor a_dcm_PdpDeactivation[] = {
    DCM_ROW(dcm4_23DeactivationStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_24DeactivationStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_25DeactivationAsyncRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm4_26LateActivateCnf, APPI_GCALL_PDP_ACTIVATE_CNF),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_ACTIVATE_ERR),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_DEACTIVATE_CNF),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_20ModificationCompleteInd, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND),
    DCM_ROW(dcm4_28DeactivationNotification, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

const t_upv_FsmTable ar_dcm_FsmTable[] = {
    {a_dcm_Controller}, {a_dcm_Idle}, {a_dcm_GprsAttachment}, {a_dcm_PdpActivation},
    {a_dcm_PdpActivated}, {a_dcm_PdpDeactivation}, {nullptr},
};
