// Location updating, the idle states' cell reports, IMSI detach, and MM
// connections: what the MM files of these procedures share.
#pragma once

#include "mma0int.h"
#include "rrm.h"

// The second index is the whole TI nibble, flag included as its top bit: TI 2 is column 2 with the
// flag clear and column 10 with it set, so transactions opened by the two sides under one number
// stay apart. Free is 3, not 0, so a zero-filled table would read as active throughout; entries
// need an explicit 3 before anything tests them.
extern u8 a_mma_Ctable[16][16];  // [PD][TI nibble with flag]: 0 active, 1 accepted, 2 interrupted, 3 free
// A single pointer, so it can hold one waiting request at a time; storing a second loses the first
// unless that one has been dealt with before.
extern T_FsmMsg* p_mma_SavedEstMsgPtr;

void mma_InitCtable();
bool mma_SavedRequest();
u8 mma1_17GetNbConnectionsExceptSavedOne();
bool mma1_03LastConnection();
void mma10_23SaveMmCmEstReq(u8 vp_Kind);
void mma10_02MmCmEstReqWorking(u8 vp_Kind);
void mma10_09MmCmRelSavMess(u8 vp_Cause);
void mma5_04CreateMmCmRelMsg(u8 vp_Cause, u8 vp_Saved);
void mma5_05MmCmRelIndToAll(u8 vp_Cause, u8 vp_KeepSaved);
void mma5_06MmCmErrIndToAll();
void mma5_03MmCmReestCnfToAll();
void mma5_02MmCmEstCnf();
void mma5_10SendMmCmCsConnectionRelInd();
// The indication when it is due (a release only on SAPI 0).
void mma_CsConnectionRelIndIfDue(bool vp_Release);
void mma5_01CreateMmCmDataMsg(t_OperationType vp_Op);
// A CM message of the network opens a connection; the next state.
const t_OperationDescriptor* mma_CmMessageOpens();
const t_OperationDescriptor* mma_CmServiceAccept();
const t_OperationDescriptor* mma11_09CmServRej();
const t_OperationDescriptor* mma11_08AbortMsg();

void mma0_19PrepareLocUpd(u8 vp_Type);
// Returns no state, unlike the procedures below that return a t_OperationDescriptor, so a caller
// that starts an update here has to choose the next state itself.
void mma10_11StartLocUpd(u8 vp_Type);
void mma_HplmnTimerRule();
// In GSM the network broadcasts T3212 in steps of six minutes, so 10 means one hour, and 0 means
// no periodic updating, a case in which the timer must not run.
void mma_StartT3212IfDue();
const t_OperationDescriptor* mma_ImsiDetachOverAir();
const t_OperationDescriptor* mma11_02LocalDetach();
const t_OperationDescriptor* mma11_12Imsidetach();
const t_OperationDescriptor* mma11_03LocUpdNotSucceeded();
const t_OperationDescriptor* mma11_01ContinueOnUpdateStatus(u8 vp_Report, T_FsmMsg* pp_Obj);
void mma_RefuseSaved(u8 vp_Cause);
void mma3_21CheckSysInfo();
bool mma_IncompleteReport();
const t_OperationDescriptor* mma_Registered();
const t_OperationDescriptor* mma_LocationUpdate();

// MMA_HANDLER fixes one signature for all the handlers, so a parameter changes there and not here.
// One event can have a separate handler under several number prefixes, and a change to one does
// not reach the others.
MMA_HANDLER(mma10_15MmCmRelReq);
MMA_HANDLER(mma10_24MmCmEstEmReq);
MMA_HANDLER(mma12_02T3213Expired);
MMA_HANDLER(mma13_02RrReleaseInd);
MMA_HANDLER(mma13_04T3220Expired);
// Takes the normal and the emergency request in one function, as does mma31_08; prefixes 15, 17
// and 28 declare a handler for each, so a rule common to both kinds has to be kept in two places
// there.
MMA_HANDLER(mma13_06MmCmEstOrEmReq);
MMA_HANDLER(mma13_07MmCmReestReq);
MMA_HANDLER(mma13_09RrEstablishCnf);
MMA_HANDLER(mma14_01RrReleaseIndOrAbortInd);
MMA_HANDLER(mma14_02RrActInd);
MMA_HANDLER(mma14_03RrActRej);
MMA_HANDLER(mma14_04T3240Expired);
MMA_HANDLER(mma14_05CapiRegDeregistrationReq);
MMA_HANDLER(mma14_06RrAbortCnf);
MMA_HANDLER(mma15_01RrDataInd);
MMA_HANDLER(mma15_02MmCmDataReq);
MMA_HANDLER(mma15_03MmCmRelReq);
MMA_HANDLER(mma15_04MmCmReestReq);
MMA_HANDLER(mma15_05RrCiphInd);
MMA_HANDLER(mma15_06RrSyncInd);
MMA_HANDLER(mma15_07T3230Expired);
MMA_HANDLER(mma15_08RrAbortInd);
MMA_HANDLER(mma15_09RrReleaseInd);
MMA_HANDLER(mma15_11MmCmEstReq);
MMA_HANDLER(mma15_14CapiRegDeregistrationReq);
MMA_HANDLER(mma15_17MmCmEstEmReq);
MMA_HANDLER(mma16_02RrDataInd);
MMA_HANDLER(mma16_03RrReleaseInd);
MMA_HANDLER(mma16_04RrCiphInd);
MMA_HANDLER(mma16_05RrAbortInd);
// T3210 limits how long a location update may wait for its outcome. Its expiry is also handled by
// mma28_07, so a change to how an update is given up concerns both.
MMA_HANDLER(mma16_06T3210Expired);
MMA_HANDLER(mma16_07T3230Expired);
MMA_HANDLER(mma16_08CapiRegDeregistrationReq);
MMA_HANDLER(mma16_13MmCmRelReq);
MMA_HANDLER(mma16_16RrAbortCnf);
MMA_HANDLER(mma17_01RrDataInd);
MMA_HANDLER(mma17_02RrReleaseInd);
MMA_HANDLER(mma17_03RrActInd);
MMA_HANDLER(mma17_04T3240Expired);
MMA_HANDLER(mma17_06T3220Expired);
MMA_HANDLER(mma17_10MmCmEstReq);
MMA_HANDLER(mma17_13MmCmEstEmReq);
MMA_HANDLER(mma17_14RrAbortCnf);
MMA_HANDLER(mma17_20RrSyncInd);
MMA_HANDLER(mma18_08MmCmEstReq);
MMA_HANDLER(mma18_09MmCmReestReq);
MMA_HANDLER(mma18_10MmCmRelReq);
MMA_HANDLER(mma19_03MmCmEstReq);
MMA_HANDLER(mma19_10RrEstablishInd);
MMA_HANDLER(mma20_08MmCmEstReq);
MMA_HANDLER(mma21_01T3211Expired);
// Named for two different messages, like mma27_01 and mma30_04, so the body cannot take for
// granted which one arrived.
MMA_HANDLER(mma21_02RrActIndOrGetHplmnCnf);
MMA_HANDLER(mma21_04MmCmEstReq);
MMA_HANDLER(mma21_08CapiRegDeregistrationReq);
// Expiry of the periodic timer has four handlers, here and in mma27_11, mma28_12 and mma30_11;
// keep them in mind together when the periodic update changes.
MMA_HANDLER(mma21_09T3212Expired);
MMA_HANDLER(mma21_10RrEstablishInd);
MMA_HANDLER(mma21_12MmCmReestReq);
MMA_HANDLER(mma24_01MmCmReestReq);
MMA_HANDLER(mma24_02MmCmRelReq);
MMA_HANDLER(mma25_09MmCmEstReq);
MMA_HANDLER(mma26_06MmCmEstReq);
MMA_HANDLER(mma27_01RrActCnfOrGetHplmnCnf);
MMA_HANDLER(mma27_07MmCmEstReq);
MMA_HANDLER(mma27_10RrActInd);
MMA_HANDLER(mma27_11T3212Expired);
MMA_HANDLER(mma28_01RrEstablishCnf);
MMA_HANDLER(mma28_02RrReleaseInd);
MMA_HANDLER(mma28_03RrActInd);
MMA_HANDLER(mma28_05CapiRegDeregistrationReq);
MMA_HANDLER(mma28_07T3210Expired);
MMA_HANDLER(mma28_08MmCmEstReq);
MMA_HANDLER(mma28_11MmCmEstEmReq);
MMA_HANDLER(mma28_12T3212Expired);
MMA_HANDLER(mma28_13RrEstablishInd);
MMA_HANDLER(mma29_01RrReleaseInd);
MMA_HANDLER(mma29_02RrEstablishCnf);
MMA_HANDLER(mma29_03RrEstablishInd);
MMA_HANDLER(mma29_04T3230Expired);
MMA_HANDLER(mma29_06RrActInd);
MMA_HANDLER(mma29_09CapiRegDeregistrationReq);
MMA_HANDLER(mma30_01RrEstablishInd);
MMA_HANDLER(mma30_02MmCmEstReq);
MMA_HANDLER(mma30_04RrActIndOrGetHplmnCnf);
MMA_HANDLER(mma30_06CapiRegDeregistrationReq);
MMA_HANDLER(mma30_10T3211Expired);
MMA_HANDLER(mma30_11T3212Expired);
MMA_HANDLER(mma30_12MmCmReestReq);
MMA_HANDLER(mma31_08MmCmEstOrEmReq);
// For prefix 33, as for 20, 25, 26 and 31, a connection request is the one event declared here.
MMA_HANDLER(mma33_06MmCmEstReq);
