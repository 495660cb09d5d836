// GMM's global data. All zero at power-on; the birth and the context reset
// set the start values.
#include "gmm0int.h"

// Holds the one copy of the state that GMM's handlers share through gmm0int.h: identities and
// location, ciphering, procedure progress and timers. A value set while one message is handled
// stays for the next. Zero already means something in several fields, so the birth and then the
// context reset must run before any handler.
T_FsmMsg* p_gmm_InFsmMsgPtr;

t_Ptmsi s_gmm_Ptmsi;
t_PtmsiSignature s_gmm_PtmsiSignature;
u8 s_gmm_Tmsi[5], v_gmm_TmsiLen;
// A const is local to its file in C++ unless declared extern first, so this definition needs
// gmm0int.h's declaration to link.
const t_Ptmsi s_gmm_PtmsiUnsignificant = {{0xF4, 0xFF, 0xFF, 0xFF, 0xFF}};
const t_PtmsiSignature s_gmm_PtmsiSignatureUnsignificant = {{0xFF, 0xFF, 0xFF}};
const u8 s_gmm_TmsiUnsignificant[5] = {0xF4, 0xFF, 0xFF, 0xFF, 0xFF};
const u8 a_gmm_CiphKeyGprsUnsignificant[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
u32 v_gmm_Tlli;
t_Rai s_gmm_Rai;
u16 v_gmm_CellIdentity;
u8 v_gmm_Nmo, v_gmm_NewCampedCell;
u32 v_gmm_StoredFsmState;
t_Rai s_gmm_StoredRai;
u16 v_gmm_StoredCellIdentity;
u8 v_gmm_StoredNmo;
// Keeps four P-TMSI octets, without the leading 0xF4 that s_gmm_Ptmsi carries.
t_LociGprs s_gmm_SapGloci;
t_KcGprs s_gmm_SapGkc;
u8 v_gmm_GprsUpdateStatus;
t_PlmnElmt a_gmm_ForbiddenPlmnList[GMM_FORB_PLMN_MAX];

// Key sequence 0 is a real number; GMM_NO_KEY (7) marks no key.
u8 a_gmm_CiphKeyGprs[8], v_gmm_CiphKeySeqGprs, v_gmm_CipherAlgo;
u8 a_gmm_SresGprs[4], s_gmm_Rand[16];
u8 v_gmm_AcNumber, v_gmm_ImeisvReq, v_gmm_IdentityType;

u8 a_gmm_MSNeCapability[64], v_gmm_lengthMSNeCapability;
u8 a_gmm_MSRaCapability[15], v_gmm_lengthMSRaCapability;
u8 a_gmm_MSDRXparameter[64], v_gmm_lengthMSDRXparameter, v_gmm_MSDRXparameterChange;

u8 v_gmm_ReqService, v_gmm_AttachType, v_gmm_ATChange;
u8 v_gmm_GprsAttachAttemptCounter, v_gmm_GprsRAUpdateAttemptCounter, v_gmm_GprsDetachAttemptCounter,
    v_gmm_T3310ExpiredCounter, v_gmm_T3330ExpiredCounter;
u8 v_gmm_DetachType, v_gmm_CauseSelect, v_gmm_Cause, v_gmm_Initiator;
// No postponed operation is GMM_OPE_NONE (255), not 0.
u8 v_gmm_DelayedGmmOpe, v_gmm_DelayedDetachType, v_gmm_DelayedCauseSelect, v_gmm_DelayedCause,
    v_gmm_DelayedInitiator;
u8 v_gmm_SentGmmOpe, v_gmm_LastDetachRequest, v_gmm_Periodic, v_gmm_RAUWithIMSIAttach;
u8 v_gmm_RAChange, v_gmm_CellChange, v_gmm_Resumption, v_gmm_LaiForbidden, v_gmm_LowerLayerFailure;
u8 v_gmm_LlcSuspended;
u32 v_gmm_SuspendReference;
u8 v_gmm_RrAttachBeginSent, v_gmm_ForceToStandby, v_gmm_CellNotification, v_gmm_T3312WhileNoCellInd,
    v_gmm_LauRepost;
u8 v_gmm_MmLauPendingReq, v_gmm_SmEstPendingReq, v_gmm_SimAlreadyRead, v_gmm_SapReq;
u8 v_gmm_LauRejOwed;
u8 v_gmm_GmmState, v_gmm_RegState;
// Octet 0 is the length, at most 17.
u8 a_gmm_NpduNumberList[GMM_NPDU_LIST];
u8 v_gmm_PDPActReqStoredTi, v_gmm_SmSeqProcessing;
u32 v_gmm_LastRandom;

u8 v_gmm_T3302Running, v_gmm_T3310Running, v_gmm_T3311Running, v_gmm_T3312Running, v_gmm_T3314Running,
    v_gmm_T3321Running, v_gmm_T3330Running, v_gmm_TExtinctionRunning;
// In GPRS Timer coding the top three bits are the unit: 0x49 is 9 x 6 minutes = 54 minutes.
u8 v_gmm_T3302Timeout, v_gmm_T3312Timeout, v_gmm_T3314Timeout, v_gmm_T3314Change;
u32 v_gmm_TExtinctionTimeout, v_gmm_T3302RemainingTime, v_gmm_StoredT3302Timeout, v_gmm_StoredT3312Timeout;
