// SNDCP's state table and SAPIs.
#include "sn0int.h"

// The cast brings operation codes declared in different enums to the one type the descriptor
// stores.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}

// Position is the SAPI index used for per-SAPI records: a_sn_Sapi[0] belongs to SAPI 3, so
// reordering these values would pair records with the wrong link.
const u8 a_sn_SapiValue[SN_NB_SAPI] = {3, 5, 9, 11};

// Link and reassembly progress is kept in a_sn_Sapi and sn_Nsapi, not in separate process states,
// so one table serves throughout. The closing default row is for operations without a row.
const t_OperationDescriptor s_sn_Idle[] = {
    ROW(SNSM_ACT_IND, sn1_02ActInd),
    ROW(SNSM_DEACT_IND, sn1_03DeactInd),
    ROW(SNSM_MOD_IND, sn1_04ModInd),
    ROW(SNSM_SEQ_IND, sn1_05SeqInd),
    ROW(SNSM_REL_IND, sn1_06RelInd),
    ROW(SN_NPDU_REQ, sn3_01NpduReq),
    ROW(SN_REGISTER_REQ, sn1_01RegisterReq),
    ROW(LL_RESET_IND, sn1_13ResetInd),
    ROW(LL_ESTABLISH_IND, sn1_08EstablishInd),
    ROW(LL_ESTABLISH_CNF, sn1_07EstablishCnf),
    ROW(LL_RELEASE_IND, sn1_09ReleaseInd),
    ROW(LL_XID_IND, sn1_12XidInd),
    ROW(LL_XID_CNF, sn1_11XidCnf),
    ROW(LL_STATUS_IND, sn1_10StatusInd),
    ROW(LL_DATA_IND, sn3_04DataInd),
    ROW(LL_DATA_CNF, sn3_02DataCnf),
    ROW(LL_UNITDATA_IND, sn3_05UnitDataInd),
    ROW(SN_TIMER_RETRY, sn3_06RetryTx),
    {{sn1_14Unexpected}, nullptr, RTK_OP_DEFAULT},
};
