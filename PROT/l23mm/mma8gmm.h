// MM-GMM coordination: the primitives MM sends to GMM, the service MM runs
// and its change on a registration request, and the class handling of the
// cell reports by network operation mode.
#pragma once

#include "l23gmm/gmm.h"
#include "mma0int.h"

extern t_mmgm_CellInd s_mma_OldCellInd;

// Senders (process 17). Each keeps to its own condition (GMM active, not
// yet suspended, ...).
void mma8_01CreateAndSendMmGmDetachReqMsg(u8 vp_Type, u8 vp_Select, u8 vp_Cause);
void mma8_02CreateAndSendMmGmResumeReqMsg();
void mma8_03CreateAndSendMmGmCellIndMsg();
void mma8_04CreateAndSendMmGmAttachReqMsg();
void mma8_05CreateAndSendMmGmSuspendReqMsg();
void mma8_06CreateAndSendMmGmNoCellIndMsg();
void mma8_07CreateAndSendMmGmLauReqMsg();
bool mma8_08SameCellInd();
// The GPRS resumption of the received RR_RELEASE_IND, kept for the next resume.
void mma9_02StGprsResumption();

// Services 2, 4 and 5 (GSM is run).
bool mma_GsmServiceRun();
// GSM and GPRS requested (requested mode 3).
bool mma_BothRequested();
// GSM and GPRS requested with a service other than 3: the class handling runs.
bool mma_ClassCase();
// GMM active and one of services 2, 4, 5.
bool mma_GmmForGsm();
// RR_ACT_REQ of the kind.
void mma_SendActReq(u8 vp_Kind);
// RR_ACT_REQ kind 6 (current PLMN); WaitRrActiveReg.
const t_OperationDescriptor* mma_Reactivation();
// Cell indication unless equal to the last one sent.
void mma_CellIndUnlessSame();
// Cell indication then detach type 1, or the reverse when GPRS has not yet
// started; service 2.
void mma_GprsDetachPair();
// Combined update through GMM: attach when the previous cell was not in
// mode I, cell indication, resume, LAU request; LocUpdPending.
const t_OperationDescriptor* mma_CombinedUpdate();
// IMSI DETACH INDICATION in RR_ESTABLISH_REQ with T3220; the flag set only
// for a deregistration.
const t_OperationDescriptor* mma_ImsiDetachOverRr(bool vp_Deregistration);
// RR_ACT_REQ kind 2 (automatic, type 2 unless home) or 3 (manual, type 1);
// WaitRrActiveReg; another mode is a blocking report with the code.
const t_OperationDescriptor* mma_ActAfterReject(u32 vp_Gd, bool vp_HomeKeepsType);
// Failed manual selection: back to the last PLMN when the mode is manual
// and a manual selection was tried (null when not taken).
const t_OperationDescriptor* mma_ReturnToLastPlmn();
// GMM told no cell, list updated, non-registered report (11 when a PLMN was
// found, else 255) when the cell information changed; whether one was found.
bool mma_TakeActRej();
// The received RR_ACT_REJ names a PLMN found.
bool mma_ActRejFound();

// Change of the requested service (CAPI_REG_REGISTRATION_REQ decoded); the
// next state, null to stay. pp_Decided: the table's state when one is named.
const t_OperationDescriptor* mma9_05Capi_RegManagement();

// Class handling of the cell reports: the next state when the handler
// leaves its state there, else null with *pp_Go set when the circuit-
// switched part follows.
const t_OperationDescriptor* mma_Class30(bool vp_OnBehalf, bool* pp_Go);
const t_OperationDescriptor* mma_Class21(bool* pp_Go);
const t_OperationDescriptor* mma_Class19(bool* pp_Go);
const t_OperationDescriptor* mma_Class20(bool* pp_Go);
const t_OperationDescriptor* mma_Class12(bool* pp_Go);
const t_OperationDescriptor* mma_Class24(bool* pp_Go);
const t_OperationDescriptor* mma_Class14(bool* pp_Go);
const t_OperationDescriptor* mma_Class17(bool* pp_Go);
const t_OperationDescriptor* mma_Class27(bool* pp_Go);
