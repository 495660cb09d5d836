// GMM's state tables with their save lists, and each state's engineering
// index and defence number.
#include "gmm0int.h"
#include "gmm1rows.h"

// Builds a row whose next-state column is null, so the table itself names no move out of the
// state. The handler fills the descriptor's first member by position. The cast lets one column
// hold messages, timers and kernel operations alike.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// Fixes the next state in the table. The target is often defined further down, or is a table that
// refers back to this one, so it relies on a declaration from the included headers. Without an
// earlier extern declaration these const arrays would also have internal linkage.
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// Puts the marker RTK_STATE_FROM_HANDLER in the next-state column, which leaves the choice to the
// handler. Use it where one input can end in several states, such as an accept or a reject
// arriving in the same LLM_UNITDATA_IND.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Carries a list instead of a handler, so the designated initialiser names the list member rather
// than filling the handler slot. The operations in the list are held back for a later state and
// are not consumed in this one.
#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
// The null list stands for every input. A state using it needs a row of its own for whatever ends
// it, as TEXTINCTION does in s_gmm_Pause.
#define SAVE_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}
// Takes an operation that the state neither handles nor saves and gives it to gmm42_01Unexpected.
// It closes every table here, and neither a table nor its entry in a_gmm_StateInfo carries a row
// count, so new rows belong above it.
#define DEFAULT {{gmm42_01Unexpected}, nullptr, RTK_OP_DEFAULT}

namespace {

// Six operations wait until the SIM has been read. None of them has a row in
// s_gmm_DeregSimReading, and an operation should not be both saved and handled in one state. A
// save list is passed without its length, so RTK_OP_LIST_END must stay last.
const t_OperationType s_gmm_SaveInputTableForDeregSimReading[] = {
    MMGM_LAU_REQ, MMGM_CELL_IND, MMGM_NO_CELL_IND, MMSM_EST_REQ, MMGM_SUSPEND_REQ, MMGM_RESUME_REQ, RTK_OP_LIST_END};
// T3302 and T3311 have rows in s_gmm_DeregAttemptingToAttach and T3310 has one in
// s_gmm_RegAttachInitiated, and both states can be suspended into s_gmm_DeregSuspended. An expiry
// during the suspension is kept for the state that follows; off this list it would fall to
// DEFAULT.
const t_OperationType s_gmm_SaveInputTableForDeregSuspended[] = {T3302, T3311, T3310, RTK_OP_LIST_END};
// An attach asked for while the detach is still running waits for the state that follows it.
// s_gmm_DeregInitiated therefore has no MMGM_ATTACH_REQ row.
const t_OperationType s_gmm_SaveInputTableForDeregInitiated[] = {MMGM_ATTACH_REQ, RTK_OP_LIST_END};
// Pending requests from MM and SM wait for the outcome of the attach. Whether it ends in
// s_gmm_RegNormalService or back in s_gmm_DeregAttemptingToAttach, rows for both operations exist
// there.
const t_OperationType s_gmm_SaveInputTableForRegAttachInitiated[] = {GMGM_MM_LAU_PENDING_REQ,
                                                                    GMGM_SM_EST_PENDING_REQ, RTK_OP_LIST_END};
// Pagings are kept until the state changes. This differs from s_gmm_RegNoCellAvailable, which
// consumes the same two operations, so a paging survives limited service but not the loss of the
// cell.
const t_OperationType s_gmm_SaveInputTableForRegLimitedService[] = {RR_PACKET_PAGING_IND,
                                                                   RR_PCCCH_PACKET_PAGING_IND, RTK_OP_LIST_END};
// Holds the same two pagings as the limited-service list but is a separate array, so a change to
// one does not reach the other state.
const t_OperationType s_gmm_SaveInputTableForRegUpdateNeeded[] = {RR_PACKET_PAGING_IND, RR_PCCCH_PACKET_PAGING_IND,
                                                                 RTK_OP_LIST_END};
// SM's establishment waits for the resumption too: MM's own location
// updating right after an attach would otherwise fail an activation.
const t_OperationType s_gmm_SaveInputTableForRegSuspended[] = {
    RR_PACKET_PAGING_IND, RR_PCCCH_PACKET_PAGING_IND, T3302, T3311, T3314, T3312, T3321, T3330,
    MMSM_EST_REQ,         GMGM_SM_EST_PENDING_REQ,    RTK_OP_LIST_END};
// The pending requests wait for the end of the update, as they do during an attach. The table has
// no rows for them, so taking one off this list would send it to gmm42_01Unexpected.
const t_OperationType s_gmm_SaveInputTableForRoutingAreaUpdatingInitiated[] = {
    GMGM_MM_LAU_PENDING_REQ, GMGM_SM_EST_PENDING_REQ, RTK_OP_LIST_END};

}  // namespace

// Only MMGM_ATTACH_REQ can lead out of this state through the table, with its handler choosing the
// target. Suspend and resume are consumed, so a suspension seen here leaves no trace in the state.
// Apart from s_gmm_Pause this is the one table with a TEXTINCTION row.
const t_OperationDescriptor s_gmm_Null[] = {
    ROW_RESULT(MMGM_ATTACH_REQ, gmm01_01MmGmAttachReq),
    ROW(MMGM_CELL_IND, gmm01_03MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm01_15MmGmNoCellInd),
    ROW(MMGM_DETACH_REQ, gmm01_02MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm01_07MmGmLauReq),
    ROW(MMGM_SUSPEND_REQ, gmm42_02Consume),
    ROW(MMGM_RESUME_REQ, gmm42_02Consume),
    ROW(MMCM_REG_STATE_REQ, gmm01_04MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm01_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm01_12MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm01_05GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm01_06GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm01_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm01_11MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm01_14LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW(LLM_SUSPEND_CNF, gmm42_02Consume),
    ROW(TEXTINCTION, gmm01_16TExtinctionExpired),
    DEFAULT,
};

// Cell news and service requests are saved while the read is outstanding. The read's confirmation
// or error lets its handler choose the next state, where the saved inputs can then be taken. A
// detach can also end the wait, while an attach request is handled without a move.
const t_OperationDescriptor s_gmm_DeregSimReading[] = {
    SAVE(s_gmm_SaveInputTableForDeregSimReading),
    ROW(MMGM_ATTACH_REQ, gmm02_01MmGmAttachReq),
    ROW_RESULT(MMGM_DETACH_REQ, gmm02_02MmGmDetachReq),
    ROW(MMCM_REG_STATE_REQ, gmm02_03MmCmRegStateReq),
    ROW(MMSM_UNITDATA_REQ, gmm02_07MmSmUnitDataReq),
    ROW_RESULT(MOBI_SMM_BINARY_READ_CNF, gmm02_04MobiSapBinaryReadCnf),
    ROW_RESULT(MOBI_SAP_BINARY_READ_ERR, gmm02_05MobiSapBinaryReadErr),
    ROW(LLM_UNITDATA_IND, gmm02_06LlmUnitDataInd),
    DEFAULT,
};

// A new cell or a detach lets the handler choose the next state. A suspension needs no work of its
// own, so the shared gmm42_02Consume takes the message and the row alone moves to
// s_gmm_DeregSuspended. No timer has a row, and location update or SM establishment requests are
// handled without leaving the state.
const t_OperationDescriptor s_gmm_DeregLimitedService[] = {
    ROW(MMGM_ATTACH_REQ, gmm03_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm03_03MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm03_04MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm03_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm03_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm42_02Consume, s_gmm_DeregSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm03_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm03_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm03_14MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm03_12GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm03_13GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm03_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm03_10MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm03_11LlmUnitDataInd),
    DEFAULT,
};

// Entered by a fixed row when the cell is lost in s_gmm_DeregAttemptingToAttach,
// s_gmm_DeregAttachNeeded or s_gmm_RegAttachInitiated. Its operations and next states match
// s_gmm_DeregLimitedService row for row; the handlers differ, except for the shared suspend row.
// MMGM_CELL_IND is the way back, with the target chosen by gmm04_03MmGmCellInd.
const t_OperationDescriptor s_gmm_DeregNoCellAvailable[] = {
    ROW(MMGM_ATTACH_REQ, gmm04_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm04_03MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm04_04MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm04_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm04_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm42_02Consume, s_gmm_DeregSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm04_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm04_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm04_14MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm04_12GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm04_13GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm04_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm04_10MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm04_11LlmUnitDataInd),
    DEFAULT,
};

// Only a detach can lead out through this table. A new cell is handled without a move, unlike in
// the neighbouring deregistered states, and suspend and resume are both consumed here instead of
// passing through s_gmm_DeregSuspended.
const t_OperationDescriptor s_gmm_DeregNoImsi[] = {
    ROW(MMGM_ATTACH_REQ, gmm05_13MmGmAttachReq),
    ROW(MMGM_CELL_IND, gmm05_02MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm05_03MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm05_04MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm05_01MmGmLauReq),
    ROW(MMGM_SUSPEND_REQ, gmm42_02Consume),
    ROW(MMGM_RESUME_REQ, gmm42_02Consume),
    ROW(MMCM_REG_STATE_REQ, gmm05_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm05_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm05_15MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm05_11GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm05_12GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm05_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm05_10MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm05_14LlmUnitDataInd),
    DEFAULT,
};

// Waits between attach attempts. Four inputs start the next attempt by moving to
// s_gmm_RegAttachInitiated: a location update request, an SM establishment, T3302 and T3311.
// Suspension has a handler of its own here, unlike in s_gmm_DeregAttachNeeded, where the message
// is only consumed. An expiry that comes during the suspension is kept by that state's save list.
const t_OperationDescriptor s_gmm_DeregAttemptingToAttach[] = {
    ROW(MMGM_ATTACH_REQ, gmm06_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm06_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm06_04MmGmNoCellInd, s_gmm_DeregNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm06_05MmGmDetachReq),
    ROW_TO(MMGM_LAU_REQ, gmm06_02MmGmLauReq, s_gmm_RegAttachInitiated),
    ROW_TO(MMGM_SUSPEND_REQ, gmm06_06MmGmSuspendReq, s_gmm_DeregSuspended),
    ROW_RESULT(MMGM_FORCE_TO_UPDATE_IND, gmm06_18MmGmForceToUpdateInd),
    ROW(MMCM_REG_STATE_REQ, gmm06_07MmCmRegStateReq),
    ROW_TO(MMSM_EST_REQ, gmm06_08MmSmEstReq, s_gmm_RegAttachInitiated),
    ROW(MMSM_UNITDATA_REQ, gmm06_16MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm06_13GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm06_14GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm06_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm06_10MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm06_15LlmUnitDataInd),
    ROW_TO(T3302, gmm06_11T3302Expired, s_gmm_RegAttachInitiated),
    ROW_TO(T3311, gmm06_12T3311Expired, s_gmm_RegAttachInitiated),
    DEFAULT,
};

// Unlike in s_gmm_DeregAttemptingToAttach, a location update request or an SM establishment does
// not start an attach, and no timer has a row. What can lead on is a new cell or a detach, through
// their handlers, besides the fixed moves for a lost cell and a suspension.
const t_OperationDescriptor s_gmm_DeregAttachNeeded[] = {
    ROW(MMGM_ATTACH_REQ, gmm07_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm07_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm07_04MmGmNoCellInd, s_gmm_DeregNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm07_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm07_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm42_02Consume, s_gmm_DeregSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm07_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm07_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm07_12MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm07_09GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm07_10GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm07_14MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm07_15MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm07_11LlmUnitDataInd),
    DEFAULT,
};

// Five states lead here by a fixed row, among them s_gmm_RegAttachInitiated. Cell changes are
// handled during the suspension but do not end it; only a resume or a detach does, and their
// handlers choose where to go. A repeated suspend request has a handler and stays here. SM's
// establishment is answered at once, while s_gmm_RegSuspended saves it.
const t_OperationDescriptor s_gmm_DeregSuspended[] = {
    SAVE(s_gmm_SaveInputTableForDeregSuspended),
    ROW(MMGM_ATTACH_REQ, gmm08_10MmGmAttachReq),
    ROW(MMGM_CELL_IND, gmm08_01MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm08_02MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm08_16MmGmDetachReq),
    ROW(MMGM_SUSPEND_REQ, gmm08_11MmGmSuspendReq),
    ROW_RESULT(MMGM_RESUME_REQ, gmm08_03MmGmResumeReq),
    ROW(MMCM_REG_STATE_REQ, gmm08_04MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm08_05MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm08_12MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm08_08GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm08_09GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm08_14MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm08_15MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm08_07LlmUnitDataInd),
    ROW(LLM_SUSPEND_CNF, gmm42_02Consume),
    DEFAULT,
};

// Runs until the detach ends by an answer in LLM_UNITDATA_IND, a status from LLM, T3321, or a cell
// change, with the handler choosing the next state each time. A suspension leads to
// s_gmm_RegSuspended, not to the deregistered one, because the detach is not finished and T3321 is
// on that state's save list. Pagings are consumed, so they start nothing while leaving.
const t_OperationDescriptor s_gmm_DeregInitiated[] = {
    SAVE(s_gmm_SaveInputTableForDeregInitiated),
    ROW_RESULT(MMGM_CELL_IND, gmm09_02MmGmCellInd),
    ROW_RESULT(MMGM_NO_CELL_IND, gmm09_03MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm09_04MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm09_01MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm09_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMGM_RESUME_REQ, gmm42_02Consume),
    ROW(MMCM_REG_STATE_REQ, gmm09_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm09_05MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm09_10MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm09_20GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm09_21GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm09_11MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm09_12MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm09_22MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm09_23MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm09_14LlmUnitDataInd),
    ROW_RESULT(LLM_STATUS_IND, gmm09_13LlmStatusInd),
    ROW(RR_PACKET_PAGING_IND, gmm42_02Consume),
    ROW(RR_PCCCH_PACKET_PAGING_IND, gmm42_02Consume),
    ROW(T3302, gmm09_17T3302Expired),
    ROW(T3311, gmm09_18T3311Expired),
    ROW_RESULT(T3321, gmm09_19T3321Expired),
    DEFAULT,
};

// Although grouped with the registered states, this one falls back to deregistered ones: a lost
// cell leads to s_gmm_DeregNoCellAvailable and a suspension to s_gmm_DeregSuspended, which saves a
// T3310 expiry. The network's message, a status from LLM, a paging or T3310 lets the handler
// choose. Both results of the GSM algorithm are handled in place, as authentication can run inside
// the attach.
const t_OperationDescriptor s_gmm_RegAttachInitiated[] = {
    SAVE(s_gmm_SaveInputTableForRegAttachInitiated),
    ROW(MMGM_ATTACH_REQ, gmm11_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm11_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm11_04MmGmNoCellInd, s_gmm_DeregNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm11_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm11_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm11_06MmGmSuspendReq, s_gmm_DeregSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm11_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm11_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm11_18MmSmUnitDataReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm11_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm11_10MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm11_16MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm11_17MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm11_12LlmUnitDataInd),
    ROW_RESULT(LLM_STATUS_IND, gmm11_11LlmStatusInd),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm11_13RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm11_14RldPccchPacketPagingInd),
    ROW_RESULT(T3310, gmm11_15T3310Expired),
    DEFAULT,
};

// T3312 is the one timer that leaves this state, by a fixed move to
// s_gmm_RoutingAreaUpdatingInitiated; T3314 is handled in place. Location update and SM requests
// have no next state either, so they are served without leaving normal service. Received messages
// and pagings leave the choice to their handlers, since their effect depends on the content.
const t_OperationDescriptor s_gmm_RegNormalService[] = {
    ROW(MMGM_ATTACH_REQ, gmm12_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm12_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm12_04MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm12_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm12_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm12_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm12_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm12_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm12_09MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm12_18GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm12_19GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm12_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm12_11MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm12_20MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm12_21MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm12_13LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm12_14RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm12_15RldPccchPacketPagingInd),
    ROW_TO(T3312, gmm12_17T3312Expired, s_gmm_RoutingAreaUpdatingInitiated),
    ROW(T3314, gmm12_16T3314Expired),
    DEFAULT,
};

// Supervised by T3321 like s_gmm_DeregInitiated, but the registration remains: a lost cell leads
// to s_gmm_RegNoCellAvailable and a suspension to s_gmm_RegSuspended. Pagings go to handlers that
// may change the state, where s_gmm_DeregInitiated consumes them. A late LLM_SUSPEND_CNF is
// consumed, so it does not count as unexpected.
const t_OperationDescriptor s_gmm_RegImsiDetachInitiated[] = {
    ROW(MMGM_ATTACH_REQ, gmm13_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm13_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm13_04MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm13_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm13_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm13_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm13_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm13_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm13_09MmSmUnitDataReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm13_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm13_11MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm13_18MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm13_19MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm13_13LlmUnitDataInd),
    ROW_RESULT(LLM_STATUS_IND, gmm13_12LlmStatusInd),
    ROW(LLM_SUSPEND_CNF, gmm42_02Consume),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm13_15RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm13_16RldPccchPacketPagingInd),
    ROW_RESULT(T3321, gmm13_17T3321Expired),
    DEFAULT,
};

// Waits to repeat an update. A location update request, T3302 or T3311 moves to
// s_gmm_RoutingAreaUpdatingInitiated. MMSM_EST_REQ stays in the state, whereas in
// s_gmm_RegAttemptingToUpdate the same request starts the update. T3314 also has a row, which
// changes nothing in the table's state.
const t_OperationDescriptor s_gmm_RegAttemptingToUpdateMm[] = {
    ROW_RESULT(MMGM_CELL_IND, gmm14_02MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm14_03MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm14_04MmGmDetachReq),
    ROW_TO(MMGM_LAU_REQ, gmm14_01MmGmLauReq, s_gmm_RoutingAreaUpdatingInitiated),
    ROW_TO(MMGM_SUSPEND_REQ, gmm14_05MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm14_06MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm14_07MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm14_08MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm14_18GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm14_19GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm14_09MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm14_10MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm14_20MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm14_21MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm14_12LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm14_13RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm14_14RldPccchPacketPagingInd),
    ROW_TO(T3302, gmm14_15T3302Expired, s_gmm_RoutingAreaUpdatingInitiated),
    ROW_TO(T3311, gmm14_16T3311Expired, s_gmm_RoutingAreaUpdatingInitiated),
    ROW(T3314, gmm14_17T3314Expired),
    DEFAULT,
};

// Six registered states lead here by a fixed row when the cell is lost. All five timers with a row
// are handled without a next state, so an expiry starts no procedure from this table while there
// is no cell to run it in. A new cell lets gmm15_03MmGmCellInd choose how to go on. Pagings and a
// late algorithm confirmation are consumed, but the algorithm's error has a handler.
const t_OperationDescriptor s_gmm_RegNoCellAvailable[] = {
    ROW(MMGM_ATTACH_REQ, gmm15_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm15_03MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm15_04MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm15_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm15_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm15_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm15_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm15_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm15_09MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm15_21GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm15_22GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm15_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm15_11MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm42_02Consume),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm15_24MobiSapRunGsmAlgoErr),
    ROW(LLM_UNITDATA_IND, gmm15_13LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW(RR_PACKET_PAGING_IND, gmm42_02Consume),
    ROW(RR_PCCCH_PACKET_PAGING_IND, gmm42_02Consume),
    ROW(T3302, gmm15_16T3302Expired),
    ROW(T3311, gmm15_17T3311Expired),
    ROW(T3312, gmm15_19T3312Expired),
    ROW(T3314, gmm15_18T3314Expired),
    ROW(T3321, gmm15_20T3321Expired),
    DEFAULT,
};

// Pagings are saved, and other requests are handled without leaving. The exits are a new cell or a
// detach, chosen by their handlers, and the fixed moves for a lost cell and a suspension. No timer
// is handled or saved here, so an expiry that reaches this state goes to DEFAULT.
const t_OperationDescriptor s_gmm_RegLimitedService[] = {
    SAVE(s_gmm_SaveInputTableForRegLimitedService),
    ROW(MMGM_ATTACH_REQ, gmm16_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm16_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm16_04MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm16_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm16_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm16_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm16_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm16_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm16_09MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm16_14GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm16_15GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm16_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm16_11MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm42_02Consume),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm16_17MobiSapRunGsmAlgoErr),
    ROW(LLM_UNITDATA_IND, gmm16_13LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    DEFAULT,
};

// The registered counterpart of s_gmm_DeregAttemptingToAttach: a location update request, an SM
// establishment, T3302 or T3311 starts the next attempt, here a routing area update.
// MMGM_FORCE_TO_UPDATE_IND has a row in these two tables only, and its handler chooses the next
// state.
const t_OperationDescriptor s_gmm_RegAttemptingToUpdate[] = {
    ROW(MMGM_ATTACH_REQ, gmm17_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm17_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm17_04MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm17_05MmGmDetachReq),
    ROW_TO(MMGM_LAU_REQ, gmm17_02MmGmLauReq, s_gmm_RoutingAreaUpdatingInitiated),
    ROW_TO(MMGM_SUSPEND_REQ, gmm17_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW_RESULT(MMGM_FORCE_TO_UPDATE_IND, gmm17_21MmGmForceToUpdateInd),
    ROW(MMCM_REG_STATE_REQ, gmm17_07MmCmRegStateReq),
    ROW_TO(MMSM_EST_REQ, gmm17_08MmSmEstReq, s_gmm_RoutingAreaUpdatingInitiated),
    ROW(MMSM_UNITDATA_REQ, gmm17_09MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm17_18GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm17_19GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm17_10MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm17_11MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm17_13LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm17_14RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm17_15RldPccchPacketPagingInd),
    ROW_TO(T3302, gmm17_16T3302Expired, s_gmm_RoutingAreaUpdatingInitiated),
    ROW_TO(T3311, gmm17_17T3311Expired, s_gmm_RoutingAreaUpdatingInitiated),
    DEFAULT,
};

// Requests from MM and SM do not start the update here, unlike in s_gmm_RegAttemptingToUpdate.
// Pagings are saved until a new cell or another exit changes the state. There is no timer row.
const t_OperationDescriptor s_gmm_RegUpdateNeeded[] = {
    SAVE(s_gmm_SaveInputTableForRegUpdateNeeded),
    ROW(MMGM_ATTACH_REQ, gmm18_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm18_03MmGmCellInd),
    ROW_TO(MMGM_NO_CELL_IND, gmm18_04MmGmNoCellInd, s_gmm_RegNoCellAvailable),
    ROW_RESULT(MMGM_DETACH_REQ, gmm18_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm18_02MmGmLauReq),
    ROW_TO(MMGM_SUSPEND_REQ, gmm18_06MmGmSuspendReq, s_gmm_RegSuspended),
    ROW(MMCM_REG_STATE_REQ, gmm18_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm18_08MmSmEstReq),
    ROW(MMSM_UNITDATA_REQ, gmm18_09MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm18_12GmGmMmLauPendingReq),
    ROW(GMGM_SM_EST_PENDING_REQ, gmm18_13GmGmSmEstPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm18_14MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm18_15MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm18_11LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    DEFAULT,
};

// A resume or a detach ends the suspension, and the handler chooses the next state. The timers of
// the states that lead here are on the save list, such as T3330 from the routing area update and
// T3321 from the detaches, so an expiry is acted on after the resume. MMSM_EST_REQ and
// GMGM_SM_EST_PENDING_REQ must have no row here, because they are saved.
const t_OperationDescriptor s_gmm_RegSuspended[] = {
    SAVE(s_gmm_SaveInputTableForRegSuspended),
    ROW(MMGM_ATTACH_REQ, gmm19_12MmGmAttachReq),
    ROW(MMGM_CELL_IND, gmm19_01MmGmCellInd),
    ROW(MMGM_NO_CELL_IND, gmm19_02MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm19_17MmGmDetachReq),
    ROW(MMGM_SUSPEND_REQ, gmm19_13MmGmSuspendReq),
    ROW_RESULT(MMGM_RESUME_REQ, gmm19_03MmGmResumeReq),
    ROW(MMCM_REG_STATE_REQ, gmm19_04MmCmRegStateReq),
    ROW(MMSM_UNITDATA_REQ, gmm19_06MmSmUnitDataReq),
    ROW(GMGM_MM_LAU_PENDING_REQ, gmm19_10GmGmMmLauPendingReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm19_15MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm19_16MobiSapBinaryUpdateErr),
    ROW(LLM_UNITDATA_IND, gmm19_09LlmUnitDataInd),
    ROW(LLM_STATUS_IND, gmm42_02Consume),
    ROW(LLM_SUSPEND_CNF, gmm42_02Consume),
    DEFAULT,
};

// A lost cell and a suspension go through the handler's choice here, while most registered states
// fix them in the table. This is the only table with MMSM_SEQ_RSP, whose handler can change the
// state, and the only one where LLM_SUSPEND_CNF has a handler of its own and is not consumed.
// T3330 supervises the update.
const t_OperationDescriptor s_gmm_RoutingAreaUpdatingInitiated[] = {
    SAVE(s_gmm_SaveInputTableForRoutingAreaUpdatingInitiated),
    ROW(MMGM_ATTACH_REQ, gmm20_01MmGmAttachReq),
    ROW_RESULT(MMGM_CELL_IND, gmm20_03MmGmCellInd),
    ROW_RESULT(MMGM_NO_CELL_IND, gmm20_04MmGmNoCellInd),
    ROW_RESULT(MMGM_DETACH_REQ, gmm20_05MmGmDetachReq),
    ROW(MMGM_LAU_REQ, gmm20_02MmGmLauReq),
    ROW_RESULT(MMGM_SUSPEND_REQ, gmm20_06MmGmSuspendReq),
    ROW(MMCM_REG_STATE_REQ, gmm20_07MmCmRegStateReq),
    ROW(MMSM_EST_REQ, gmm20_08MmSmEstReq),
    ROW_RESULT(MMSM_SEQ_RSP, gmm20_09MmSmSeqRsp),
    ROW(MMSM_UNITDATA_REQ, gmm20_10MmSmUnitDataReq),
    ROW(MOBI_SMM_BINARY_UPDATE_CNF, gmm20_11MobiSapBinaryUpdateCnf),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, gmm20_12MobiSapBinaryUpdateErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, gmm20_19MobiSapRunGsmAlgoCnf),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, gmm20_20MobiSapRunGsmAlgoErr),
    ROW_RESULT(LLM_UNITDATA_IND, gmm20_15LlmUnitDataInd),
    ROW_RESULT(LLM_STATUS_IND, gmm20_13LlmStatusInd),
    ROW(LLM_SUSPEND_CNF, gmm20_14LlmSuspendCnf),
    ROW_RESULT(RR_PACKET_PAGING_IND, gmm20_16RrPacketPagingInd),
    ROW_RESULT(RR_PCCCH_PACKET_PAGING_IND, gmm20_17RldPccchPacketPagingInd),
    ROW_RESULT(T3330, gmm20_18T3330Expired),
    DEFAULT,
};
// A pause: every input waits for its end.
const t_OperationDescriptor s_gmm_Pause[] = {
    ROW_RESULT(TEXTINCTION, gmm41_11PauseEnd),
    SAVE_ALL,
    DEFAULT,
};

// The first number runs from 1 to 19 without a gap and matches the position in
// a_Gmm_Ftm_StateString. The second follows the handler names and skips 10:
// s_gmm_RegAttachInitiated is 10 for engineering, giving "Rini", but 11 for defence, as in
// gmm11_01MmGmAttachReq. s_gmm_Pause has no entry. A missing row would still compile and leave a
// null table at the end.
const t_gmm_StateInfo a_gmm_StateInfo[GMM_NB_STATES] = {
    {s_gmm_Null, 1, 1},
    {s_gmm_DeregSimReading, 2, 2},
    {s_gmm_DeregLimitedService, 3, 3},
    {s_gmm_DeregNoCellAvailable, 4, 4},
    {s_gmm_DeregNoImsi, 5, 5},
    {s_gmm_DeregAttemptingToAttach, 6, 6},
    {s_gmm_DeregAttachNeeded, 7, 7},
    {s_gmm_DeregSuspended, 8, 8},
    {s_gmm_DeregInitiated, 9, 9},
    {s_gmm_RegAttachInitiated, 10, 11},
    {s_gmm_RegNormalService, 11, 12},
    {s_gmm_RegImsiDetachInitiated, 12, 13},
    {s_gmm_RegAttemptingToUpdateMm, 13, 14},
    {s_gmm_RegNoCellAvailable, 14, 15},
    {s_gmm_RegLimitedService, 15, 16},
    {s_gmm_RegAttemptingToUpdate, 16, 17},
    {s_gmm_RegUpdateNeeded, 17, 18},
    {s_gmm_RegSuspended, 18, 19},
    {s_gmm_RoutingAreaUpdatingInitiated, 19, 20},
};

// Position 0 is a placeholder, hence the extra element; the rest follow the engineering index, so
// 19 gives "Raui". Each name is four characters plus the terminating null, and a longer one does
// not compile. Insert a state here and in a_gmm_StateInfo together.
const char a_Gmm_Ftm_StateString[GMM_NB_STATES + 1][5] = {
    "----", "Null", "Dsim", "Dlim", "Dnoc", "Dnim", "Data", "Dand", "Dsus", "Dini",
    "Rini", "Rnml", "Rimd", "Rupm", "Rnoc", "Rlim", "Ratu", "Rund", "Rsus", "Raui",
};
// Three characters and a null each. As in the state names, position 0 is a placeholder, so the
// four real names start at 1.
const char a_Gmm_Ftm_FunctionalStateString[5][4] = {"---", "Idl", "Sby", "Fby", "Rdy"};
