// MM's global data: identities, locations, lists, status and flags. All
// zero at power-on; the first registration request initialises them.
#include "mma0int.h"

// Element 0 is the current cell and 1 the old one; mma3_04InternalInit itself clears only the old
// one.
u16 v_mma_cell_identity[2];
u8 v_mma_ChkDelaySwitchClassCnf, v_mma_ChkStkRefreshStart, v_mma_GprsServiceStarted;

T_FsmMsg* p_mma_InFsmMsgPtr;
T_FsmMsg* p_mma_OutFsmMsgPtr;

// A length of 0 means no IMSI. mma2_03ResetAllCond clears just the length, so the octets alone
// prove nothing.
u8 a_mma_Imsi[8], v_mma_ImsiLen;
// Absence is all FF, not zero: until an initialisation fills in FF, the power-on zeros would count
// as a held TMSI in mma_TmsiHeld.
u8 a_mma_Tmsi[4], v_mma_TmsiLen;
// Each is three PLMN octets and two of location area code, and they are compared as a whole.
u8 a_mma_Lai[MMA_LAI], a_mma_OldLai[MMA_LAI], a_mma_LaiLastLuAccepted[MMA_LAI], a_mma_LaiForLu[MMA_LAI],
    a_mma_LaiForSim[MMA_LAI], a_mma_LaiOnSim[MMA_LAI], a_mma_LaiOfRegStateInd[MMA_LAI];
t_Rai s_mma_Rai;
u8 a_mma_NeighbourCell[MMA_BA], a_mma_LastNeighbourCell[MMA_BA], a_mma_BaListForSim[MMA_BA],
    a_mma_BaListOnSim[MMA_BA];
u8 a_mma_AccessCtrl[2];
T_plmn_selected s_mma_Plmn, s_mma_HomePlmn, s_mma_ManualPlmn, s_mma_LastPlmnNotAll, s_mma_VPlmnInitial,
    s_mma_FirstPlmn_4LAURej;
u8 a_mma_FirstLai_4LAURej[MMA_LAI];
t_Rai s_mma_FirstRai_4LAURej;
u16 v_mma_FirstCellIdentity_4LAURej;
// Survives a restart: the PLMN of the last activation.
u8 a_mma_PlmnForReconf[3] DIN_PROTECTED_RAM;
// Sequence number 7 stands for no key, so it must be looked at before the key octets are used.
u8 a_mma_CiphKey[8], v_mma_CiphKeySeq, a_mma_CiphKeyOnSim[8], v_mma_CiphKeySeqOnSim;
u8 a_mma_TmsiOnSim[4], v_mma_TmsiLenOnSim, v_mma_UpdateStatusOnSim, v_mma_LocupdTime_on_sim;
u8 a_mma_Sres[4];
u8 s_mma_tat_mm_Rand[16];
u8 v_mma_tat_Gmm_Rand_Requested, v_mma_tat_gmm_SentAcRefNumber, v_mma_tat_WhereAuthFailureComeFrom;

// Zero is not the idle value of all of these: mma3_04InternalInit puts 255 into the update type,
// the causes v_mma_LuRejCause and v_mma_RelReason and others, and starts the T3213 counter at 1.
u8 v_mma_UpdateStatus, v_mma_LocupdTime, v_mma_AttemptCounter, v_mma_T3213Counter,
   v_mma_LocUpdType, v_mma_LuRejCause, v_mma_GprsRejCause, v_mma_RegMode, v_mma_LastRegMode,
   v_mma_RegistrationType, v_mma_ManualRegistration, v_mma_ChkReturnLast, v_mma_RegAllowedState,
   v_mma_CurrentService, v_mma_Nmo, v_mma_OldNmo, v_mma_ServType,
   v_mma_RelReason, v_mma_MmStatus, v_mma_StatusToBeSent, v_mma_FlagNewCell, v_mma_RrClass,
   v_mma_SimPhase, v_mma_SimConfig, v_mma_Reconf, v_mma_TimerHplmn, v_mma_PdTi, v_mma_LastRegReason,
   v_mma_GprsAttCounter, v_mma_SplitPgCycle, v_mma_GprsResumption;

// Which flags go back to 0 depends on the lists in mma2_03ResetAllCond and mma3_04InternalInit; a
// new flag has to be added there to be reset with them.
u8 v_mma_ChkAtt, v_mma_ChkAuthFailure, v_mma_ChkAttOrPeriodicLocUpdDone, v_mma_ChkCmPend, v_mma_ChkEcCellPresent,
    v_mma_ChkEstInWork, v_mma_ChkImsidet, v_mma_ChkPdnOrReset, v_mma_ChkReestInWork, v_mma_ChkSimPresent,
    v_mma_ChkSpecProc, v_mma_ChkVlrError, v_mma_ChkIncomingCall, v_mma_ChkRegSent, v_mma_ChkRegReqPend,
    v_mma_RegSetPlmnModeReqPend, v_mma_ChkNoCell, v_mma_ChkForbPlmnExtract, v_mma_WaitAbortCnf,
    v_mma_RrAbortIndReceived, v_mma_RrEstabCnfReceived, v_mma_SendMmCmCsConnectionRelInd, v_mma_GmmActivated,
    v_mma_ChkGmmSuspended, v_mma_ChkGprsDedicatedMode, v_mma_ChkRefreshPending, v_mma_RefreshInProgress,
    v_mma_SwitchOnPending, v_mma_EnterInNmo3Cell, v_mma_ClassBReqDuringCall, v_mma_CombinedUpdateWithImsiAttach,
    v_mma_SuspendForManualSearching, v_mma_ChkNMO1LUfirst, v_mma_WaitActInd, v_mma_UserPlmnSearchOnGoing,
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing, v_mma_PlmnSelection_CauseTmpForbidden_OnGoing;

// Filled from slot 0, oldest first. mma3_44CheckForbPlmnList compares every slot whatever the
// count says, so freed slots must be overwritten.
T_plmn_selected a_mma_ForbPlmn[MMA_FORB_PLMN_MAX];
u8 v_mma_ForbPlmnNb;
T_plmn_selected a_mma_TmpForbPlmn[MMA_TMP_FORB_MAX];
u8 v_mma_TmpForbPlmnNb;
// Newest first; a row of zeros is a free slot.
u8 a_mma_LaiNotAllowed[MMA_FORB_LAI_MAX][MMA_LAI];
T_plmn_list a_mma_PlmnList[MMA_PLMN_LIST_MAX];
u8 v_mma_NbOfElementsInPlmnList, v_mma_NbOfPreferedPlmn;
u8 a_mma_LacList[MMA_PLMN_LIST_MAX][2];
u8 a_mma_UpdSelPlmn[MMA_PREFERRED_MAX * 3];
u8 v_mma_UpdSelPlmnNb;
t_InfoCell t_CurrentCampedCell;
// Owns a kernel message while not null; mma3_04InternalInit releases it, so the pointer must be
// cleared wherever the message is given away.
T_FsmMsg* p_mma_KeptPartialRefresh;
u8 v_mma_PartialRefreshBits, v_mma_PartialRefreshOwn;
u8 v_mma_ReadIndexId;
const t_OperationDescriptor* p_mma_StateBeforePartialRead;
u8 v_mma_SavedCallType;

// Notes kept beside the kernel's timers; clearing one does not stop its timer.
u8 v_mma_ChkT3210Running, v_mma_ChkT3211_running, v_mma_ChkT3212Running, v_mma_ChkT3220Running,
    v_mma_ChkT3230Running, v_mma_ChkT3240Running, v_mma_ChkT3213Running, v_mma_ChkTmmaForbLaiRunning,
    v_mma_ChkTmmaHplmnRunning;

T_capi_decode_table s_mm_capi_dcd_table;
