// The SMS entity's states.
#include "sms0int.h"

// Maps each input to its handler and next state for the four states of an SMS instance: idle,
// connection awaited, transaction running, answer waiting for its CP-ACK. A row with RET takes the
// state its handler returns, so that handler must name one even when it stays; a row with nullptr
// changes nothing.
#define ROW(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define RET RTK_STATE_FROM_HANDLER
// Holds an expired TRAM back until s_sms_idle, the one state with a handler for it, so the RP-SMMA
// repetition is not lost behind a running transaction.
#define DEFER_TRAM {{.p_OpTypeToMemorize = ka_Tram}, nullptr, RTK_OP_SAVE}
#define OTHERWISE {{sm01_03Otherwise_Event}, nullptr, RTK_OP_DEFAULT}

namespace {
constexpr t_OperationType ka_Tram[] = {SMS_TRAM, RTK_OP_LIST_END};
}  // namespace

// TC1M has a row here because an RP-ERROR answer to a network message leaves the instance idle
// while its CP-ACK is awaited.
const t_OperationDescriptor s_sms_idle[] = {
    ROW(CAPI_SMS_TRANSMIT_REQ, smsr08_01TransmitReq, RET),
    ROW(CAPI_SMS_MEMORY_AVAIL_REQ, smsr08_01TransmitReq, RET),
    ROW(MMCM_EST_IND, smsr08_02EstablishInd, RET),
    ROW(SMS_TRAM, smsr08_01TransmitReq, RET),
    ROW(SMS_TC1M, smsr08_04ResponseTimeout, RET),
    ROW(LLM_UNITDATA_IND, smsr08_02EstablishInd, RET),
    ROW(MMCM_RADIO_PRIORITY_IND, smsr08_03RadioPriorityInd, nullptr),
    ROW(MMCM_REG_STATE_IND, smsr08_05RegStateInd, nullptr),
    OTHERWISE,
};

const t_OperationDescriptor s_sms_conpend[] = {
    ROW(MMCM_EST_CNF, smsr08_11EstablishCnf, s_sms_conest),
    ROW(MMCM_REL_IND, smsr08_12ReleaseInd, s_sms_idle),
    ROW(MMCM_ERR_IND, smsr08_13ErrorInd, s_sms_idle),
    ROW(SMS_TR1M, smsr08_14ReportTimeout, s_sms_idle),
    ROW(MMCM_REG_STATE_CNF, smsr08_15RegStateCnf, RET),
    ROW(MMCM_REG_STATE_IND, smsr08_27RegStateInd, RET),
    ROW(MMCM_RADIO_PRIORITY_IND, smsr08_03RadioPriorityInd, nullptr),
    DEFER_TRAM,
    OTHERWISE,
};

const t_OperationDescriptor s_sms_conest[] = {
    ROW(MMCM_DATA_IND, smsr08_21DataInd, RET),
    ROW(CAPI_SMS_RECEIVE_RSP, smsr08_22ReceiveRsp, s_sms_mtend),
    ROW(MMCM_REL_IND, smsr08_23ReleaseInd, RET),
    ROW(MMCM_ERR_IND, smsr08_24ErrorInd, s_sms_idle),
    ROW(SMS_TC1M, smsr08_26ResponseTimeout, RET),
    ROW(SMS_TR1M, smsr08_25ReportTimeout, s_sms_idle),
    ROW(SMS_TR2M, smsr08_25ReportTimeout, s_sms_idle),
    ROW(LLM_UNITDATA_IND, smsr08_21DataInd, RET),
    ROW(MMCM_REG_STATE_IND, smsr08_27RegStateInd, RET),
    ROW(MMCM_RADIO_PRIORITY_IND, smsr08_03RadioPriorityInd, nullptr),
    DEFER_TRAM,
    OTHERWISE,
};

// MMCM_EST_IND is taken here too: the network may open its next transaction before the last CP-ACK
// has come.
const t_OperationDescriptor s_sms_mtend[] = {
    ROW(MMCM_DATA_IND, smsr08_41DataInd, RET),
    ROW(MMCM_REL_IND, smsr08_42ReleaseInd, s_sms_idle),
    ROW(MMCM_ERR_IND, smsr08_43ErrorInd, s_sms_idle),
    ROW(SMS_TC1M, smsr08_44ResponseTimeout, RET),
    ROW(MMCM_EST_IND, smsr08_02EstablishInd, RET),
    ROW(LLM_UNITDATA_IND, smsr08_41DataInd, RET),
    ROW(MMCM_REG_STATE_IND, smsr08_45RegStateInd, RET),
    ROW(MMCM_RADIO_PRIORITY_IND, smsr08_03RadioPriorityInd, nullptr),
    DEFER_TRAM,
    OTHERWISE,
};
