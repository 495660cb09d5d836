// MM's state tables, their defer lists, and each state's engineering and
// defence indices with the mnemonics.
#include "mma0int.h"
#include "mma12locupd.h"
#include "mma8gmm.h"

// Handles the event and keeps the state. Handlers used this way return null, so one that starts to
// return a state needs ROW_RESULT instead.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The target is fixed in the table, whatever the handler finds out. A handler that must choose
// between states, or may stay, belongs in ROW_RESULT.
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// The handler's return value is the next state, and null keeps the current one.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Fills the other union member, a list of events that are kept back for a later state instead of
// being handled. The list must end with RTK_OP_LIST_END, because no length is stored with it.
#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
// A null list stands for all events that the rows above do not name.
#define SAVE_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}
// Continues the search in the common table, so it belongs at the end. A state's own row for an
// event comes ahead of the common one, as with MMCM_REL_REQ in s_mm_MmConActive.
#define COMMON {{nullptr}, s_mm_CommonTable, RTK_OP_CONTINUE}
// Ends a search that found no row. Each state table closes with this or with COMMON, so an
// unexpected event still reaches a handler.
#define DEFAULT {{mma11_11OtherwiseEvent}, nullptr, RTK_OP_DEFAULT}

namespace {

// Shared by several states that cannot act on a return to the home network yet. Without it
// TMMA_HPLMN and RR_GET_HPLMN_REJ would fall to their common rows, and RR_GET_HPLMN_CNF, which has
// none there, to the default handler.
const t_OperationType s_mm_SaveInputTableForReturnToHplmn[] = {TMMA_HPLMN, RR_GET_HPLMN_CNF, RR_GET_HPLMN_REJ,
                                                               RTK_OP_LIST_END};
// The periodic update timer has no handler in this state, so its expiry is kept until a state that
// can start an update, such as s_mm_IdleNotUpdated.
const t_OperationType s_mm_SaveInputTableForIdlePlmnNotAllow[] = {T3212, RTK_OP_LIST_END};
// Without an active cell, network lists, mode changes and the GMM results have to wait.
// Registration and SIM refresh are not listed, as the state handles them itself.
const t_OperationType s_mm_SaveInputTableForWaitRrActiv[] = {
    CAPI_REG_AVAIL_PLMN_REQ, CAPI_REG_SET_PLMN_MODE_REQ, TMMA_HPLMN,         RR_GET_HPLMN_CNF,
    RR_GET_HPLMN_REJ,        MMGM_DETACH_CNF,            MMGM_DETACH_IND,    MMGM_LAU_REJ,
    MMGM_COMBINED_PROC_IND,  MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// A new registration is held until the activation that is already running has been answered.
const t_OperationType s_mm_SaveInputTableForWaitRrActiveReg[] = {
    T3212, CAPI_REG_REGISTRATION_REQ, CAPI_REG_SIM_REFRESH_REQ, MMGM_DETACH_IND, MMGM_DETACH_CNF, MMGM_LAU_REJ,
    RTK_OP_LIST_END};
// Activation results may arrive while the SIM data is still being read. They are held so that they
// are judged with the data in place.
const t_OperationType s_mm_SaveInputTableForUpdinfReading[] = {
    RR_ACT_CNF, RR_ACT_REJ, TMMA_HPLMN, RR_GET_HPLMN_CNF, RR_GET_HPLMN_REJ, CAPI_REG_REGISTRATION_REQ, RR_ACT_IND,
    RTK_OP_LIST_END};
// Used together with the home network list in the same table. A new registration is kept until the
// detach is over, instead of being mixed with it.
const t_OperationType s_mm_SaveInputTablesForWaitRrConImsiDet[] = {
    CAPI_REG_REGISTRATION_REQ, MMGM_DETACH_CNF,        MMGM_DETACH_IND,
    MMGM_LAU_REJ,              MMGM_COMBINED_PROC_IND, MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// Call requests, emergency ones included, are held here instead of refused, so they are answered
// in the state that follows the rejected update.
const t_OperationType s_mm_SaveInputTableForLocUpdRejected[] = {
    CAPI_REG_AVAIL_PLMN_REQ,   CAPI_REG_SET_PLMN_MODE_REQ, CAPI_REG_SIM_REFRESH_PARTIAL_REQ,
    MMCM_EST_EM_REQ,           TMMA_HPLMN,                 RR_GET_HPLMN_CNF,
    RR_GET_HPLMN_REJ,          RR_GET_PLMN_CNF,            RR_GET_PLMN_REJ,
    MMCM_EST_REQ,              CAPI_REG_REGISTRATION_REQ,  CAPI_REG_SIM_REFRESH_REQ,
    MMGM_DETACH_CNF,           MMGM_DETACH_IND,            MMGM_LAU_REJ,
    MMGM_COMBINED_PROC_IND,    MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// GMM events and SIM refreshes wait until the connections have ended. Listing the partial refresh
// here also keeps it from the common row, which would reject it.
const t_OperationType s_mm_SaveInputTablesForMmConActive[] = {
    MMGM_DETACH_CNF,          MMGM_DETACH_IND,          MMGM_LAU_REJ, MMGM_COMBINED_PROC_IND,
    MMGM_T3312_WHILE_NO_CELL_IND, CAPI_REG_SIM_REFRESH_REQ, CAPI_REG_SIM_REFRESH_PARTIAL_REQ, RTK_OP_LIST_END};
// RR_SYNC_IND is kept because the calls it concerns may still be waiting for their confirm;
// s_mm_MmConActive then hands it to each active or accepted call.
const t_OperationType s_mm_SaveInputTableForWaitNetCmd[] = {
    CAPI_REG_AVAIL_PLMN_REQ,  CAPI_REG_SET_PLMN_MODE_REQ,       RR_SYNC_IND,     TMMA_HPLMN,
    RR_GET_HPLMN_CNF,         RR_GET_HPLMN_REJ,                 RR_GET_PLMN_CNF, RR_GET_PLMN_REJ,
    MMCM_EST_REQ,             MMCM_EST_EM_REQ,                  T3211,           CAPI_REG_REGISTRATION_REQ,
    CAPI_REG_SIM_REFRESH_REQ, CAPI_REG_SIM_REFRESH_PARTIAL_REQ, MMGM_DETACH_CNF, MMGM_DETACH_IND,
    MMGM_LAU_REJ,             MMGM_LAU_IND,                     MMGM_COMBINED_PROC_IND,
    MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// A deregistration is held until the radio connection is gone. Call requests are not listed, since
// the state has handlers that save them for itself.
const t_OperationType s_mm_SaveInputTableForWaitNetRelease[] = {
    CAPI_REG_DEREGISTRATION_REQ, CAPI_REG_AVAIL_PLMN_REQ,   CAPI_REG_SET_PLMN_MODE_REQ,
    CAPI_REG_SIM_REFRESH_PARTIAL_REQ, CAPI_REG_SIM_REFRESH_REQ, CAPI_REG_REGISTRATION_REQ,
    MMGM_DETACH_CNF,             MMGM_DETACH_IND,           MMGM_LAU_REJ,
    MMGM_LAU_IND,                MMGM_COMBINED_PROC_IND,    MMGM_T3312_WHILE_NO_CELL_IND,
    TMMA_HPLMN,                  RR_GET_HPLMN_CNF,          RR_GET_HPLMN_REJ,
    RR_GET_PLMN_CNF,             RR_GET_PLMN_REJ,           RTK_OP_LIST_END};
// New calls wait until the interrupted ones are either re-established or released. The partial SIM
// refresh is absent, so the common row rejects it.
const t_OperationType s_mm_SaveInputTableForWaitForReest[] = {
    CAPI_REG_AVAIL_PLMN_REQ, CAPI_REG_SET_PLMN_MODE_REQ, MMCM_EST_REQ,    MMCM_EST_EM_REQ, TMMA_HPLMN,
    RR_GET_HPLMN_CNF,        RR_GET_HPLMN_REJ,           RR_GET_PLMN_CNF, RR_GET_PLMN_REJ, CAPI_REG_REGISTRATION_REQ,
    RTK_OP_LIST_END};
// Call requests are not listed because the table has handlers of its own for them during the
// update.
const t_OperationType s_mm_SaveInputTableForWaitRrConLocUpd[] = {
    CAPI_REG_AVAIL_PLMN_REQ,   CAPI_REG_SET_PLMN_MODE_REQ, TMMA_HPLMN,      RR_GET_HPLMN_CNF,
    RR_GET_HPLMN_REJ,          RR_GET_PLMN_CNF,            RR_GET_PLMN_REJ, CAPI_REG_REGISTRATION_REQ,
    CAPI_REG_SIM_REFRESH_REQ,  MMGM_DETACH_CNF,            MMGM_DETACH_IND, MMGM_LAU_REJ,
    MMGM_COMBINED_PROC_IND,    MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// A second call request waits for the outcome of the first one. Once a connection is active,
// mma15_11MmCmEstReq takes it from there.
const t_OperationType s_mm_SaveInputTablesForWaitRrConMmCon[] = {
    MMCM_EST_REQ,    MMCM_EST_EM_REQ, TMMA_HPLMN,   RR_GET_HPLMN_CNF,       RR_GET_HPLMN_REJ,
    RR_GET_PLMN_CNF, RR_GET_PLMN_REJ, CAPI_REG_REGISTRATION_REQ, MMGM_DETACH_CNF, MMGM_DETACH_IND,
    MMGM_LAU_REJ,    MMGM_COMBINED_PROC_IND, MMGM_T3312_WHILE_NO_CELL_IND, RTK_OP_LIST_END};
// A registration that arrives during the detach is kept, so that the two procedures run one after
// the other.
const t_OperationType s_mm_SaveInputTableForImsiDetachPending[] = {CAPI_REG_REGISTRATION_REQ, RTK_OP_LIST_END};
// The network list request has no row in this state's table, so it is deferred here instead of
// going to the default handler.
const t_OperationType s_mm_SaveInputTablesForLocUpdPending[] = {CAPI_REG_REGISTRATION_REQ, CAPI_REG_AVAIL_PLMN_REQ,
                                                                RTK_OP_LIST_END};

}  // namespace

// Fallback for the states that end with COMMON. Rows with mma10_21DoNothing swallow harmless late
// events that would otherwise be reported as unexpected, and a state that needs such an event puts
// its own row ahead.
const t_OperationDescriptor s_mm_CommonTable[] = {
    ROW(MMCM_REL_REQ, mma10_15MmCmRelReq),
    ROW(TMMA_FORB_LAI, mma3_28EraseForbLaiListAndRestartTimer),
    ROW(TMMA_HPLMN, mma11_05TimerToReturnHplmnExpired),
    ROW(RR_GET_HPLMN_REJ, mma11_10RrgetHPlmnRej),
    ROW(CAPI_REG_UPD_SEL_PLMN_REQ, mma10_16CapiRegUpdSelPlmnReq),
    ROW_RESULT(RR_GET_PLMN_CNF, mma11_06RrGetPlmnCnf),
    ROW(RR_GET_PLMN_REJ, mma11_07RrgetPlmnRej),
    ROW(RR_ABORT_CNF, mma10_26RrAbortCnf),
    ROW(CAPI_REG_AVAIL_PLMN_ABORT_REQ, mma10_12RrGetPlmnAbortReq),
    ROW(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_21DoNothing),
    ROW(MOBI_SAP_BINARY_UPDATE_CNF, mma10_21DoNothing),
    ROW_RESULT(MOBI_SAP_BINARY_READ_ERR, mma10_13MobiSapBinaryReadErr),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, mma10_22MobiSapBinaryUpdErr),
    ROW(MOBI_SAP_RUN_GSM_ALGO_ERR, mma10_22MobiSapBinaryUpdErr),
    ROW(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_25CapiRejectRegistrationReq),
    DEFAULT,
};

// Emergency calls are the sole calls accepted here; normal ones are refused with cause 4 and a
// registration is rejected. The confirm and the indication of a GMM detach mean the same in this
// state and share one handler.
const t_OperationDescriptor s_mm_IdleNoImsi[] = {
    ROW(RR_ACT_REJ, mma18_01RrActRej),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma18_02CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW(CAPI_REG_SET_PLMN_MODE_REQ, mma10_17RejCapiSetPlmnModeReq),
    ROW(RR_ACT_IND, mma18_06RrActIndOrCnf),
    ROW(RR_ACT_CNF, mma18_06RrActIndOrCnf),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW(MMCM_EST_REQ, mma18_08MmCmEstReq),
    ROW(MMCM_REEST_REQ, mma18_09MmCmReestReq),
    ROW(MMCM_REL_REQ, mma18_10MmCmRelReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma18_11CapiRegSimRefreshReq),
    ROW(CAPI_REG_REGISTRATION_REQ, mma10_28CapiRejectRegistrationReq),
    ROW_RESULT(MMGM_DETACH_CNF, mma18_12MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma18_12MmGmDetachCnf),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    COMMON,
};

// The answer of the home network search is treated like a new cell report, through the same
// handler. Normal calls are refused with cause 13, while emergency calls and requests for another
// network are still taken.
const t_OperationDescriptor s_mm_IdleLaNotAllow[] = {
    ROW_RESULT(RR_ACT_IND, mma19_01RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma19_01RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma19_02RrActRej),
    ROW(MMCM_EST_REQ, mma19_03MmCmEstReq),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma19_06CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_TO(RR_ESTABLISH_IND, mma19_10RrEstablishInd, s_mm_WaitNetCmd),
    ROW(MMCM_REEST_REQ, mma18_09MmCmReestReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma19_11CapiRegSimRefreshReq),
    ROW_RESULT(MMGM_LAU_REJ, mma19_13MmGmLauRej),
    ROW_RESULT(MMGM_DETACH_CNF, mma19_12MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma19_14MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_IND, mma20_13MmGmLauInd),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma19_16CapiRegRegistrationReq),
    ROW_RESULT(RR_ACT_IND, mma19_01RrActIndOrGetHplmnCnf),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    COMMON,
};

// The go-back row replaces the common one, which ignores the request, and always leads to
// s_mm_WaitRrActiveReg. Normal calls are refused with cause 1.
const t_OperationDescriptor s_mm_IdlePlmnNotAllow[] = {
    ROW_RESULT(RR_ACT_CNF, mma20_01RrActIndOrCnfOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_IND, mma20_01RrActIndOrCnfOrGetHplmnCnf),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma20_01RrActIndOrCnfOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma20_02RrActRej),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma20_03CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW(MMCM_EST_REQ, mma20_08MmCmEstReq),
    ROW(MMCM_REEST_REQ, mma18_09MmCmReestReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma20_09CapiRegSimRefreshReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW_RESULT(MMGM_DETACH_CNF, mma20_10MmGmDetachCnf),
    ROW_RESULT(MMGM_LAU_REJ, mma20_11MmGmLauRej),
    ROW_RESULT(MMGM_DETACH_IND, mma20_12MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_IND, mma20_13MmGmLauInd),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma20_14CapiRegRegistrationReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    SAVE(s_mm_SaveInputTableForIdlePlmnNotAllow),
    COMMON,
};

// A normal call is not refused but starts a location update, and the saved request waits for its
// result. T3211 and T3212 expiries go to handlers of their own that choose the next state.
const t_OperationDescriptor s_mm_IdleNotUpdated[] = {
    ROW_RESULT(T3211, mma21_01T3211Expired),
    ROW_RESULT(RR_ACT_IND, mma21_02RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma21_02RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma21_03RrActRej),
    ROW_RESULT(MMCM_EST_REQ, mma21_04MmCmEstReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma21_08CapiRegDeregistrationReq),
    ROW_RESULT(T3212, mma21_09T3212Expired),
    ROW_TO(RR_ESTABLISH_IND, mma21_10RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW_RESULT(MMCM_REEST_REQ, mma21_12MmCmReestReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma21_13CapiRegSimRefreshReq),
    ROW_TO(MMGM_COMBINED_PROC_IND, mma21_14MmGmCombinedProcInd, s_mm_LocUpdPending),
    ROW_RESULT(MMGM_DETACH_CNF, mma21_15MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma21_16MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma21_17MmGmLauRej),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma21_18CapiRegRegistrationReq),
    ROW_RESULT(RR_ACT_CNF, mma21_02RrActIndOrGetHplmnCnf),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    COMMON,
};

// Ends with DEFAULT instead of COMMON, so the few common events that matter before registration
// are repeated here. Late answers from RR, SIM and GMM after a shutdown are ignored.
const t_OperationDescriptor s_mm_Initial[] = {
    ROW(TMMA_FORB_LAI, mma3_28EraseForbLaiListAndRestartTimer),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma22_01CapiRegRegistrationReq),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma22_02CapiRegDeregistration),
    ROW(RR_ACT_IND, mma10_21DoNothing),
    ROW(RR_ACT_REJ, mma10_21DoNothing),
    ROW(MOBI_SAP_BINARY_READ_CNF, mma10_21DoNothing),
    ROW(MOBI_SAP_BINARY_UPDATE_CNF, mma10_21DoNothing),
    ROW(MOBI_SAP_BINARY_UPDATE_ERR, mma10_21DoNothing),
    ROW(MMGM_DETACH_CNF, mma10_21DoNothing),
    ROW(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_25CapiRejectRegistrationReq),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    DEFAULT,
};

// Limited service: an emergency call may start, a normal one gets cause 10 and a re-establishment
// cause 9. A cell report does not change the state by itself, as its rows have no next state.
const t_OperationDescriptor s_mm_RegOrEmCall[] = {
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma25_01CapiRegRegistrationReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma25_02CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW(RR_ACT_IND, mma25_05RrActIndOrConf),
    ROW(RR_ACT_CNF, mma25_05RrActIndOrConf),
    ROW(RR_RELEASE_IND, mma10_21DoNothing),
    ROW(RR_ACT_REJ, mma25_07RrActRej),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW(MMCM_EST_REQ, mma25_09MmCmEstReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(MMGM_DETACH_CNF, mma25_10MmGmDetachCnf),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    COMMON,
};

// With no cell in use, RR_ACT_IND is ignored and the activation reject decides how to go on. SIM
// refresh and registration share a handler, so both are treated alike here.
const t_OperationDescriptor s_mm_WaitRrActiv[] = {
    ROW_RESULT(RR_ACT_REJ, mma26_01RrActRej),
    ROW(MMCM_EST_EM_REQ, mma26_02MmCmEstEmReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma26_03CapiRegDeregistrationReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma26_04CapiRegSimRefreshReq),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma26_04CapiRegSimRefreshReq),
    ROW(MMCM_EST_REQ, mma26_06MmCmEstReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(RR_ACT_IND, mma10_21DoNothing),
    ROW(MOBI_SAP_BINARY_READ_CNF, mma10_21DoNothing),
    SAVE(s_mm_SaveInputTableForWaitRrActiv),
    COMMON,
};

// A home network found during the search is handled like the awaited activation confirm. Going
// back to the last network re-enters this same state, because it starts another activation.
const t_OperationDescriptor s_mm_WaitRrActiveReg[] = {
    ROW_RESULT(RR_ACT_CNF, mma27_01RrActCnfOrGetHplmnCnf),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma27_01RrActCnfOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma27_02RrActRej),
    ROW_RESULT(RR_ACT_IND, mma27_10RrActInd),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma27_03CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW(MMCM_EST_REQ, mma27_07MmCmEstReq),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(RR_RELEASE_IND, mma10_21DoNothing),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma27_12CapiRegSimRefreshReq),
    ROW(MMGM_T3312_WHILE_NO_CELL_IND, mma27_09MmGmT3312WhileNoCellInd),
    ROW(T3212, mma27_11T3212Expired),
    SAVE(s_mm_SaveInputTableForWaitRrActiveReg),
    COMMON,
};

// A normal call goes straight to the radio connection with no location update before it, unlike in
// s_mm_IdleNotUpdated. Expiry of T3211 has a fixed target, whereas the handler of T3212 picks the
// state.
const t_OperationDescriptor s_mm_IdleUpdated[] = {
    ROW_TO(RR_ESTABLISH_IND, mma30_01RrEstablishInd, s_mm_WaitNetCmd),
    ROW_TO(MMCM_EST_REQ, mma30_02MmCmEstReq, s_mm_WaitRrConMmCon),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW_RESULT(RR_ACT_IND, mma30_04RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma30_04RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma30_05RrActRej),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma30_06CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_TO(T3211, mma30_10T3211Expired, s_mm_WaitRrConLocUpd),
    ROW_RESULT(T3212, mma30_11T3212Expired),
    ROW_RESULT(MMCM_REEST_REQ, mma30_12MmCmReestReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma30_13CapiRegSimRefreshReq),
    ROW_TO(MMGM_COMBINED_PROC_IND, mma30_14MmGmCombinedProcInd, s_mm_LocUpdPending),
    ROW_RESULT(MMGM_DETACH_CNF, mma30_15MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma30_16MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma30_17MmGmLauRej),
    ROW_RESULT(MMGM_T3312_WHILE_NO_CELL_IND, mma30_18MmGmT3312WhileNoCellInd),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma30_19CapiRegRegistrationReq),
    ROW_RESULT(RR_ACT_CNF, mma30_04RrActIndOrGetHplmnCnf),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    COMMON,
};

// Until the SIM data is read, network list and mode requests are rejected, and normal and
// emergency calls are both refused with cause 2. The read confirm is the normal way out; a read
// error is left to the common table.
const t_OperationDescriptor s_mm_UpdinfReading[] = {
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma31_01CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_19RejCapiRegAvailPlmnReq),
    ROW(CAPI_REG_SET_PLMN_MODE_REQ, mma10_17RejCapiSetPlmnModeReq),
    ROW_RESULT(MOBI_SAP_BINARY_READ_CNF, mma31_05MobiSapBinaryReadCnf),
    ROW(MMCM_EST_REQ, mma31_08MmCmEstOrEmReq),
    ROW(MMCM_EST_EM_REQ, mma31_08MmCmEstOrEmReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(CAPI_REG_SIM_REFRESH_REQ, mma10_21DoNothing),
    ROW(MMGM_DETACH_CNF, mma31_09MmGmDetachCnf),
    SAVE(s_mm_SaveInputTableForUpdinfReading),
    COMMON,
};

// Emergency calls have a handler of their own here instead of the shared mma10_24MmCmEstEmReq. A
// SIM refresh has to pass through the detach, so its target is fixed.
const t_OperationDescriptor s_mm_IdleNoService[] = {
    ROW_RESULT(RR_ACT_IND, mma33_03RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma33_04RrActRej),
    ROW_RESULT(RR_GET_HPLMN_CNF, mma33_03RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ESTABLISH_IND, mma33_05RrEstablishInd),
    ROW(MMCM_EST_REQ, mma33_06MmCmEstReq),
    ROW_RESULT(MMCM_EST_EM_REQ, mma33_11MmCmEstEmReq),
    ROW(MMCM_REEST_REQ, mma33_07MmCmReestReq),
    ROW_RESULT(MMGM_DETACH_CNF, mma33_08MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma33_09MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma33_10MmGmLauRej),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma33_02CapiRegDeregistrationReq),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma33_12CapiRegRegistrationReq),
    ROW_TO(CAPI_REG_SIM_REFRESH_REQ, mma33_01CapiRegSimRefreshReq, s_mm_ImsiDetachPending),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    COMMON,
};

// Just the two results of the read are handled and all else is deferred, timers included. The
// events thus keep until the SIM data is complete, and the state must be left by one of these
// results.
const t_OperationDescriptor s_mm_WaitSimPartialRead[] = {
    ROW_RESULT(MOBI_SAP_BINARY_READ_CNF, mma37_01MobiSapBinaryReadCnf),
    ROW_RESULT(MOBI_SAP_BINARY_READ_ERR, mma37_02MobiSapBinaryReadErr),
    SAVE_ALL,
    DEFAULT,
};

// A cell report or the expiry of T3213 can start the next attempt. A normal call and a
// re-establishment share a handler and both lead to a location update first.
const t_OperationDescriptor s_mm_RandAccFailled[] = {
    ROW_RESULT(RR_ACT_IND, mma12_01RrActIndOrConf),
    ROW_RESULT(RR_ACT_CNF, mma12_01RrActIndOrConf),
    ROW_RESULT(T3213, mma12_02T3213Expired),
    ROW_RESULT(RR_ACT_REJ, mma12_03RrActRej),
    ROW_TO(RR_ESTABLISH_IND, mma12_04RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(MMCM_EST_EM_REQ, mma12_05MmCmEstEmReq),
    ROW_TO(MMCM_EST_REQ, mma12_06MmCmEstOrReestReq, s_mm_WaitRrConLocUpd),
    ROW_TO(MMCM_REEST_REQ, mma12_06MmCmEstOrReestReq, s_mm_WaitRrConLocUpd),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_20AccCapiRegAvailPlmnReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma12_10CapiRegDeregistrationReq),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma12_15CapiRegRegistrationReq),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_REQ, mma12_16CapiRegSimRefreshReq),
    ROW_TO(MMGM_COMBINED_PROC_IND, mma12_11MmGmCombinedProcInd, s_mm_LocUpdPending),
    ROW_TO(MMGM_DETACH_CNF, mma12_12MmGmDetachCnf, s_mm_WaitRrActiveReg),
    ROW_RESULT(MMGM_DETACH_IND, mma12_13MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma12_14MmGmLauRej),
    ROW_RESULT(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, mma10_32CapiRegSimRefreshPartialReq),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    COMMON,
};

// The radio connection being set up here is for the detach, so all call requests are refused. If
// the connection comes up from the network's side, or T3220 expires, the state still moves on to
// wait for the release.
const t_OperationDescriptor s_mm_WaitRrConImsiDet[] = {
    ROW_TO(RR_ESTABLISH_CNF, mma13_09RrEstablishCnf, s_mm_WaitNetRelease),
    ROW_RESULT(RR_RELEASE_IND, mma13_02RrReleaseInd),
    ROW(RR_ACT_IND, mma13_03RrActInd),
    ROW_TO(T3220, mma13_04T3220Expired, s_mm_WaitNetRelease),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma13_05CapiRegDeregistrationReq),
    ROW(MMCM_EST_REQ, mma13_06MmCmEstOrEmReq),
    ROW(MMCM_EST_EM_REQ, mma13_06MmCmEstOrEmReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW_RESULT(RR_ACT_REJ, mma13_08RrActRej),
    ROW(CAPI_REG_SIM_REFRESH_REQ, mma10_27CapiRejectSimRefreshReq),
    ROW_TO(RR_ESTABLISH_IND, mma10_21DoNothing, s_mm_WaitNetRelease),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    SAVE(s_mm_SaveInputTablesForWaitRrConImsiDet),
    COMMON,
};

// The end of the radio connection does not leave this state, as its rows name no next state. The
// following activation indication or reject does, and so does a request to go back to the last
// network.
const t_OperationDescriptor s_mm_LocUpdRejected[] = {
    ROW(RR_RELEASE_IND, mma14_01RrReleaseIndOrAbortInd),
    ROW(RR_ABORT_IND, mma14_01RrReleaseIndOrAbortInd),
    ROW(RR_ABORT_CNF, mma14_06RrAbortCnf),
    ROW_RESULT(RR_ACT_IND, mma14_02RrActInd),
    ROW_RESULT(RR_ACT_REJ, mma14_03RrActRej),
    ROW(T3240, mma14_04T3240Expired),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma14_05CapiRegDeregistrationReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    SAVE(s_mm_SaveInputTableForLocUpdRejected),
    COMMON,
};

// A radio abort leads to s_mm_WaitForReest, where calls may be recovered, whereas a release goes
// through a handler that picks the state from what is left. Retry timer T3211 is ignored while
// connections are up.
const t_OperationDescriptor s_mm_MmConActive[] = {
    ROW_RESULT(RR_DATA_IND, mma15_01RrDataInd),
    ROW(MMCM_DATA_REQ, mma15_02MmCmDataReq),
    ROW_RESULT(MMCM_REL_REQ, mma15_03MmCmRelReq),
    ROW_RESULT(MMCM_REEST_REQ, mma15_04MmCmReestReq),
    ROW(RR_SYNC_IND, mma15_06RrSyncInd),
    ROW(RR_CIPH_IND, mma15_05RrCiphInd),
    ROW_RESULT(T3230, mma15_07T3230Expired),
    ROW_TO(RR_ABORT_IND, mma15_08RrAbortInd, s_mm_WaitForReest),
    ROW_RESULT(RR_RELEASE_IND, mma15_09RrReleaseInd),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, mma10_14MobiSapRunGsmAlgoCnf),
    ROW(MMCM_EST_REQ, mma15_11MmCmEstReq),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma15_14CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_19RejCapiRegAvailPlmnReq),
    ROW(CAPI_REG_SET_PLMN_MODE_REQ, mma10_17RejCapiSetPlmnModeReq),
    ROW(MMCM_EST_EM_REQ, mma15_17MmCmEstEmReq),
    ROW(T3211, mma10_21DoNothing),
    ROW(CAPI_REG_REGISTRATION_REQ, mma15_22CapiRegRegistrationReqCon),
    SAVE(s_mm_SaveInputTableForReturnToHplmn),
    SAVE(s_mm_SaveInputTablesForMmConActive),
    COMMON,
};

// The accept, the reject or the start of ciphering decides what the radio connection becomes. If
// T3230 expires first, the target is fixed and the release is awaited. A release request shares
// its handler with s_mm_WaitRrConMmCon.
const t_OperationDescriptor s_mm_WaitNetCmd[] = {
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, mma10_14MobiSapRunGsmAlgoCnf),
    ROW_RESULT(RR_DATA_IND, mma16_02RrDataInd),
    ROW_RESULT(RR_RELEASE_IND, mma16_03RrReleaseInd),
    ROW_RESULT(RR_CIPH_IND, mma16_04RrCiphInd),
    ROW_RESULT(RR_ABORT_IND, mma16_05RrAbortInd),
    ROW_RESULT(RR_ABORT_CNF, mma16_16RrAbortCnf),
    ROW(T3210, mma16_06T3210Expired),
    ROW_TO(T3230, mma16_07T3230Expired, s_mm_WaitNetRelease),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma16_08CapiRegDeregistrationReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW(MMCM_REEST_REQ, mma10_21DoNothing),
    ROW_RESULT(MMCM_REL_REQ, mma16_13MmCmRelReq),
    ROW(T3211, mma10_21DoNothing),
    SAVE(s_mm_SaveInputTableForWaitNetCmd),
    COMMON,
};

// A release and an abort end the wait through the same handler. A CM message from the network can
// still lead back to s_mm_MmConActive, which is why new call requests are saved here and not
// refused.
const t_OperationDescriptor s_mm_WaitNetRelease[] = {
    ROW_RESULT(RR_DATA_IND, mma17_01RrDataInd),
    ROW_RESULT(RR_ABORT_CNF, mma17_14RrAbortCnf),
    ROW_RESULT(RR_ABORT_IND, mma17_02RrReleaseInd),
    ROW_RESULT(RR_RELEASE_IND, mma17_02RrReleaseInd),
    ROW_RESULT(RR_ACT_IND, mma17_03RrActInd),
    ROW(T3240, mma17_04T3240Expired),
    ROW_RESULT(RR_ACT_REJ, mma17_05RrActRej),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW(RR_SYNC_IND, mma17_20RrSyncInd),
    ROW(RR_CIPH_IND, mma10_21DoNothing),
    ROW_RESULT(T3220, mma17_06T3220Expired),
    ROW(MOBI_SAP_RUN_GSM_ALGO_CNF, mma10_14MobiSapRunGsmAlgoCnf),
    ROW(MMCM_EST_REQ, mma17_10MmCmEstReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(MMCM_EST_EM_REQ, mma17_13MmCmEstEmReq),
    ROW(RR_ESTABLISH_CNF, mma10_21DoNothing),
    ROW(T3211, mma10_21DoNothing),
    SAVE(s_mm_SaveInputTableForWaitNetRelease),
    COMMON,
};

// The state is left by a re-establishment, by the release of the last interrupted connection, or
// by an activation reject. A connection set up by the network has a fixed target, because
// mma24_06RrEstablishInd gives up the interrupted calls first.
const t_OperationDescriptor s_mm_WaitForReest[] = {
    ROW_RESULT(MMCM_REEST_REQ, mma24_01MmCmReestReq),
    ROW_RESULT(MMCM_REL_REQ, mma24_02MmCmRelReq),
    ROW_RESULT(RR_ACT_REJ, mma24_03RrActRej),
    ROW_RESULT(RR_ACT_IND, mma24_05RrActInd),
    ROW_RESULT(CAPI_REG_DEREGISTRATION_REQ, mma24_04CapiRegDeregistrationReq),
    ROW_TO(RR_ESTABLISH_IND, mma24_06RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(MMGM_DETACH_CNF, mma24_08MmGmDetachCnf),
    ROW_RESULT(MMGM_DETACH_IND, mma24_09MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma24_10MmGmLauRej),
    ROW(CAPI_REG_SIM_REFRESH_REQ, mma10_27CapiRejectSimRefreshReq),
    SAVE(s_mm_SaveInputTableForWaitForReest),
    COMMON,
};

// A deregistration keeps the state, so the update attempt runs to its own end. A radio connection
// opened by the network leads to the same state as the one asked for.
const t_OperationDescriptor s_mm_WaitRrConLocUpd[] = {
    ROW_TO(RR_ESTABLISH_CNF, mma28_01RrEstablishCnf, s_mm_WaitNetCmd),
    ROW_RESULT(RR_RELEASE_IND, mma28_02RrReleaseInd),
    ROW(RR_ACT_IND, mma28_03RrActInd),
    ROW_RESULT(RR_ACT_REJ, mma28_04RrActRej),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma28_05CapiRegDeregistrationReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_RESULT(T3210, mma28_07T3210Expired),
    ROW(MMCM_EST_REQ, mma28_08MmCmEstReq),
    ROW(MMCM_EST_EM_REQ, mma28_11MmCmEstEmReq),
    ROW(MMCM_REEST_REQ, mma13_07MmCmReestReq),
    ROW(T3212, mma28_12T3212Expired),
    ROW_TO(RR_ESTABLISH_IND, mma28_13RrEstablishInd, s_mm_WaitNetCmd),
    SAVE(s_mm_SaveInputTableForWaitRrConLocUpd),
    COMMON,
};

// The deregistration row has no next state, because mma29_09CapiRegDeregistrationReq just sets a
// flag that the later events of this state look at. Network list and mode requests are rejected
// instead of deferred.
const t_OperationDescriptor s_mm_WaitRrConMmCon[] = {
    ROW_RESULT(RR_RELEASE_IND, mma29_01RrReleaseInd),
    ROW_RESULT(RR_ESTABLISH_CNF, mma29_02RrEstablishCnf),
    ROW_TO(RR_ESTABLISH_IND, mma29_03RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(T3230, mma29_04T3230Expired),
    ROW(RR_ACT_IND, mma29_06RrActInd),
    ROW_RESULT(RR_ACT_REJ, mma29_07RrActRej),
    ROW_RESULT(MMCM_REL_REQ, mma16_13MmCmRelReq),
    ROW(MMCM_REEST_REQ, mma10_21DoNothing),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma29_09CapiRegDeregistrationReq),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_19RejCapiRegAvailPlmnReq),
    ROW(CAPI_REG_SET_PLMN_MODE_REQ, mma10_17RejCapiSetPlmnModeReq),
    ROW(T3212, mma28_12T3212Expired),
    ROW(T3211, mma10_21DoNothing),
    ROW(CAPI_REG_SIM_REFRESH_REQ, mma10_27CapiRejectSimRefreshReq),
    SAVE(s_mm_SaveInputTablesForWaitRrConMmCon),
    COMMON,
};

// A SIM refresh names this same state as its target, so the wait for the detach goes on. Both
// kinds of call request share one handler, and late update results have rows of their own so that
// they do not reach the default.
const t_OperationDescriptor s_mm_ImsiDetachPending[] = {
    ROW_RESULT(MMGM_DETACH_CNF, mma34_08MmGmDetachCnf),
    ROW_RESULT(RR_ACT_IND, mma34_03RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma34_04RrActRej),
    ROW_TO(RR_ESTABLISH_IND, mma34_05RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(MMGM_DETACH_IND, mma34_09MmGmDetachInd),
    ROW_RESULT(MMGM_LAU_REJ, mma34_10MmGmLauRej),
    ROW(MMCM_EST_REQ, mma34_06MmCmEstOrEmReq),
    ROW(MMCM_EST_EM_REQ, mma34_06MmCmEstOrEmReq),
    ROW(MMCM_REEST_REQ, mma34_07MmCmReestReq),
    ROW(CAPI_REG_DEREGISTRATION_REQ, mma34_02CapiRegDeregistrationReq),
    ROW_TO(CAPI_REG_SIM_REFRESH_REQ, mma34_01CapiRegSimRefreshReq, s_mm_ImsiDetachPending),
    ROW(CAPI_REG_AVAIL_PLMN_REQ, mma10_19RejCapiRegAvailPlmnReq),
    ROW(CAPI_REG_SET_PLMN_MODE_REQ, mma10_17RejCapiSetPlmnModeReq),
    ROW(MMGM_COMBINED_PROC_IND, mma34_11MmGmCombinedProcInd),
    ROW(MMGM_LAU_IND, mma34_12MmGmLauInd),
    SAVE(s_mm_SaveInputTableForImsiDetachPending),
    COMMON,
};

// The confirm and the indication of an update result share a handler. Deregistration and SIM
// refresh both turn the wait for the update into a wait for the detach.
const t_OperationDescriptor s_mm_LocUpdPending[] = {
    ROW_RESULT(MMGM_LAU_CNF, mma35_12MmGmLauInd),
    ROW_RESULT(MMGM_LAU_IND, mma35_12MmGmLauInd),
    ROW(MMGM_COMBINED_PROC_IND, mma35_13MmGmCombinedProcInd),
    ROW_RESULT(MMGM_LAU_REJ, mma35_11MmGmLauRej),
    ROW_RESULT(RR_ACT_IND, mma35_03RrActIndOrGetHplmnCnf),
    ROW_RESULT(RR_ACT_REJ, mma35_04RrActRej),
    ROW_TO(RR_ESTABLISH_IND, mma35_05RrEstablishInd, s_mm_WaitNetCmd),
    ROW_RESULT(MMGM_DETACH_IND, mma35_10MmGmDetachInd),
    ROW_RESULT(MMCM_EST_EM_REQ, mma10_24MmCmEstEmReq),
    ROW_RESULT(MMCM_REEST_REQ, mma35_07MmCmReestReq),
    ROW(MMCM_REL_REQ, mma35_08MmCmRelReq),
    ROW(MMGM_T3312_WHILE_NO_CELL_IND, mma10_21DoNothing),
    ROW_TO(CAPI_REG_DEREGISTRATION_REQ, mma35_02CapiRegDeregistrationReq, s_mm_ImsiDetachPending),
    ROW_RESULT(CAPI_REG_REGISTRATION_REQ, mma35_14CapiRegRegistrationReq),
    ROW_TO(CAPI_REG_SIM_REFRESH_REQ, mma35_01CapiRegSimRefreshReq, s_mm_ImsiDetachPending),
    ROW_RESULT(CAPI_REG_SET_PLMN_MODE_REQ, mma10_18AccCapiSetPlmnModeReq),
    ROW_TO(CAPI_REG_GO_BACK_LAST_PLMN_REQ, mma10_31GoBackLastPlmn, s_mm_WaitRrActiveReg),
    ROW(MMCM_EST_REQ, mma35_06MmCmEstReq),
    SAVE(s_mm_SaveInputTablesForLocUpdPending),
    COMMON,
};

// Rows follow the numbering of the states, so a new state needs its row at the matching position.
// The first number indexes a_Mm_Ftm_StateString and the second is the defence index. They differ
// in three rows: s_mm_WaitSimPartialRead has 0 and 23, s_mm_IdleNoService 22 and 20,
// s_mm_LocUpdPending 20 and 22. The two must not be mixed up, since 23 lies past the last string,
// which is 22.
const t_mma_StateInfo a_mma_StateInfo[MMA_NB_STATES] = {
    {s_mm_Initial, 11, 11},           {s_mm_UpdinfReading, 19, 19},    {s_mm_WaitSimPartialRead, 0, 23},
    {s_mm_WaitRrActiveReg, 15, 15},   {s_mm_WaitRrActiv, 14, 14},      {s_mm_RegOrEmCall, 13, 13},
    {s_mm_IdleUpdated, 18, 18},       {s_mm_IdleNotUpdated, 10, 10},   {s_mm_IdleLaNotAllow, 8, 8},
    {s_mm_IdlePlmnNotAllow, 9, 9},    {s_mm_IdleNoImsi, 7, 7},         {s_mm_IdleNoService, 22, 20},
    {s_mm_RandAccFailled, 1, 1},      {s_mm_WaitRrConLocUpd, 16, 16},  {s_mm_WaitNetCmd, 5, 5},
    {s_mm_LocUpdRejected, 3, 3},      {s_mm_WaitRrConImsiDet, 2, 2},   {s_mm_WaitNetRelease, 6, 6},
    {s_mm_WaitRrConMmCon, 17, 17},    {s_mm_MmConActive, 4, 4},        {s_mm_WaitForReest, 12, 12},
    {s_mm_LocUpdPending, 20, 22},     {s_mm_ImsiDetachPending, 21, 21},
};

// Looked up with the engineering index, not with the state number: s_mm_Initial has 11, which
// gives "MIni". Index 0 is the placeholder that s_mm_WaitSimPartialRead uses. Each string fills
// its five bytes with four letters and the terminator, so a longer mnemonic needs a wider array.
const char a_Mm_Ftm_StateString[23][5] = {
    "M---", "MRaf", "MDwr", "MLur", "MAct", "MWnc", "MWnr", "MIno", "MIla", "MIpn", "MInu", "MIni",
    "MWre", "MRec", "MWra", "MWrg", "MWrl", "MWrm", "MIdl", "MUir", "MLup", "MDpn", "MIns",
};

// The four texts are all 14 characters wide plus the terminator, the blank one included, so each
// covers the same space on a display.
const char a_Mm_Ftm_DisplayString[4][15] = {
    "              ", "AUTH FAIL: CMM", "AUTH FAIL: GMM", "AUTH FAIL: ---",
};
