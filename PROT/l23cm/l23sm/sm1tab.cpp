// State tables of the SM router and the SM entities.
#include "sm0int.h"

// Binds each operation to its handler and to the state that follows, with one table for the router
// and four for the SM entities. An entity normally goes from s_sm_Idle through s_sm_ActPen to
// s_sm_Act, then through s_sm_DeactPen back to s_sm_Idle. A row either names the next table, keeps
// the current one, or leaves the choice to the handler, so row and handler must be changed
// together.
#define ROW(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// Handlers under this mark return a table on all their exits, even on bad input, where they name
// the current state again.
#define RET RTK_STATE_FROM_HANDLER
// Entity handlers in these rows return nullptr; their effect on later inputs is kept in the
// context, not in the table.
#define STAY nullptr
// Gives the operation a row without a handler, so it does not count as an unexpected event of that
// state.
#define NONE(op) {{nullptr}, nullptr, static_cast<t_OperationType>(op)}
#define OTHERWISE(fn) {{fn}, nullptr, RTK_OP_DEFAULT}

// All rows stay, so the router has a single state.
const t_OperationDescriptor s_smr_Idle[] = {
    ROW(MMSM_UNITDATA_IND, smr1_06GmmDataInd, STAY),
    ROW(CAPI_SM_PDP_ACT_ERR, smr1_07ForwardMsg, STAY),
    ROW(CAPI_SM_PDP_ACT_REQ, smr1_08CapiSmPdpActReq, STAY),
    ROW(CAPI_SM_PDP_DEACT_REQ, smr1_07ForwardMsg, STAY),
    ROW(CAPI_SM_PDP_DEACT_RSP, smr1_07ForwardMsg, STAY),
    ROW(CAPI_SM_PDP_MOD_RSP, smr1_07ForwardMsg, STAY),
    ROW(SM_FREE_NSAPI_TI_REQ, smr1_09FreeNsapiTi, STAY),
    ROW(MMSM_EST_CNF, smr1_02GmmEstablishCnf, STAY),
    ROW(MMSM_EST_REJ, smr1_03GmmEstablishRej, STAY),
    ROW(MMSM_SEQ_IND, smr1_04GmmSeqInd, STAY),
    ROW(MMSM_REL_IND, smr1_05GmmRelInd, STAY),
    ROW(SNSM_ACT_RSP, smr1_07ForwardMsg, STAY),
    ROW(SNSM_DEACT_RSP, smr1_07ForwardMsg, STAY),
    ROW(SNSM_MOD_RSP, smr1_07ForwardMsg, STAY),
    ROW(SNSM_STATUS_REQ, smr1_11SndcpStatusReq, STAY),
    ROW(SNSM_SEQ_RSP, smr1_10SndcpSeqRsp, STAY),
    OTHERWISE(smr1_01OtherEvents),
};

const t_OperationDescriptor s_sm_Idle[] = {
    ROW(SM_NET_PDP_CTX_ACT_REQ, sm1_02NetPdpCtxActReq, STAY),
    ROW(SM_ACT_PDP_CTX_REQ, sm1_03PdpCtxActReq, RET),
    ROW(CAPI_SM_PDP_ACT_ERR, sm1_04CapiSmPdpActErr, STAY),
    ROW(SM_STATUS_IND, sm2_07StatusInd, STAY),
    OTHERWISE(sm1_01OtherEvents),
};

// The state covers two waits: for the network's answer, then for SNDCP. The handlers tell them
// apart by v_SndcpState and by the message held in p_MsgToRepeat.
const t_OperationDescriptor s_sm_ActPen[] = {
    ROW(SM_ACT_PDP_CTX_CNF, sm2_03PdpCtxActAcc, STAY),
    ROW(SM_ACT_PDP_CTX_REJ, sm2_04PdpCtxActRej, s_sm_Idle),
    ROW(SM_DEACT_PDP_CTX_REQ, sm2_05NetPdpCtxDeactReq, RET),
    ROW(SM_DEACT_PDP_CTX_CNF, sm2_06PdpCtxDeactAcc, RET),
    ROW(SM_STATUS_IND, sm2_07StatusInd, STAY),
    ROW(SNSM_ACT_RSP, sm2_08SndcpActRsp, RET),
    ROW(SNSM_STATUS_REQ, sm2_09SndcpStatusReq, RET),
    ROW(SM_REL_IND, sm2_10DetachInd, s_sm_Idle),
    ROW(SM_T3380, sm2_11T3380Expired, RET),
    ROW(SM_TSNDCP, sm2_12TimerSndcpExpired, STAY),
    ROW(SM_T3390, sm2_13T3390Expired, RET),
    OTHERWISE(sm2_01OtherEvents),
};

// SNSM_STATUS_REQ shares the handler of SNSM_DEACT_RSP: a failure reported by SNDCP ends the
// context just as its answer does.
const t_OperationDescriptor s_sm_DeactPen[] = {
    ROW(CAPI_SM_PDP_DEACT_REQ, sm3_03CapiSmPdpDeactRsp, STAY),
    ROW(CAPI_SM_PDP_DEACT_RSP, sm3_03CapiSmPdpDeactRsp, STAY),
    ROW(SM_DEACT_PDP_CTX_CNF, sm3_04PdpCtxDeactAcc, STAY),
    ROW(SM_DEACT_PDP_CTX_REQ, sm3_05NetPdpCtxDeactReq, STAY),
    ROW(SNSM_DEACT_RSP, sm3_06SndcpRsp, s_sm_Idle),
    ROW(SNSM_STATUS_REQ, sm3_06SndcpRsp, s_sm_Idle),
    ROW(SM_REL_IND, sm2_10DetachInd, s_sm_Idle),
    ROW(SM_TSNDCP, sm3_07TimerSndcpExpired, STAY),
    ROW(SM_T3390, sm3_08T3390Expired, STAY),
    NONE(SM_T3380),
    ROW(CAPI_SM_PDP_MOD_RSP, sm3_09CapiSmPdpModRsp, STAY),
    ROW(SM_STATUS_IND, sm2_07StatusInd, STAY),
    OTHERWISE(sm3_01OtherEvents),
};

// Both supervisor operations share one handler, which looks at the operation to see whether a new
// cause comes with it.
const t_OperationDescriptor s_sm_Act[] = {
    ROW(CAPI_SM_PDP_DEACT_REQ, sm4_03CapiSmPdpDeactRsp, s_sm_DeactPen),
    ROW(CAPI_SM_PDP_DEACT_RSP, sm4_03CapiSmPdpDeactRsp, s_sm_DeactPen),
    ROW(SM_DEACT_PDP_CTX_REQ, sm4_04NetPdpCtxDeactReq, RET),
    ROW(SM_MOD_PDP_CTX_REQ, sm4_05PdpCtxModReq, STAY),
    ROW(CAPI_SM_PDP_MOD_RSP, sm4_06CapiSmPdpModRsp, STAY),
    ROW(SNSM_MOD_RSP, sm4_07SndcpModRsp, RET),
    ROW(SNSM_STATUS_REQ, sm4_08SndcpStatusReq, RET),
    ROW(SM_TSNDCP, sm4_09TimerSndcpExpired, STAY),
    ROW(SM_REL_IND, sm2_10DetachInd, s_sm_Idle),
    ROW(SM_STATUS_IND, sm2_07StatusInd, STAY),
    NONE(SM_T3380),
    NONE(SM_T3390),
    OTHERWISE(sm4_01OtherEvents),
};
