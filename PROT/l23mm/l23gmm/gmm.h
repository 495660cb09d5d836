// GPRS mobility management, process GMM (17, task 7): its start, its state
// tables, the functions LLC calls from its own task, and the primitives GMM
// exchanges with MM, the CM router and SM (bodies after the message header).
#pragma once

#include "mm.h"
#include "rtkproc.h"

extern const t_OperationDescriptor s_gmm_Null[];

// Creates GMM's instance and sets its start values; GMM starts in Null.
void gmm44_08InitGmmBirth();

// Called by LLC from its own task. For every frame received, or sent and
// confirmed: restarts the READY timer, or leaves standby for READY.
void gmm41_05ReStartT3314IfRunning();
// For every SAPI-1 frame sent (vp_Transmit 0) or flushed (1), with the
// frame buffer's octets 9 to 11: starts the timer that waits for the
// network's answer, or hands an SM frame back to SM.
void gmm41_06StartGMMrequestTimer(u8 vp_Ti, u8 vp_PD, u8 vp_MsgTyp, u8 vp_Transmit);
// Trace octets to reserve in an LLM_UNITDATA_REQ or LLM_UNITDATA_IND whose
// message has vp_Length octets (0 while the GPRS traces are off), and their
// copy into the primitive's trace area.
u16 gmm44_04GetTraceLength(t_OperationType vp_OpType, u16 vp_Length);
void gmm44_05Trace(t_OperationType vp_OpType, void* pp_Primitive, u16 vp_Length);

// Engineering display, called from its own task; nothing here writes.
// A value by type (0 P-TMSI, 2 running timers as bits, 3 cause, 4 attach
// type, 5 attach attempts, 6 T3310 expiries, 7 RAU type, 8 RAU attempts,
// 9 T3330 expiries, 10 detach type, 11 detach attempts, 12 T3312 minutes
// left, 13 T3314 seconds left, 14 cause selection); 255 for any other.
u32 gmm99_01GetGMMInfo(u8 vp_Type);
const char* gmm99_02GetGMMState();
const char* gmm99_03GetGMMFunctionalState();
char gmm99_04GetGMMDetachInitiator();  // 'm' the MS, 'n' the network, '-'
u8 gmm99_05GetGMMStateIndex();          // 1 to 19, 0 for none
u8 gmm99_06GetGMMFunctionalStateIndex();  // idle, standby, forced standby, READY: 1 to 4
// Authentication details: 20 algorithm, 21 IMEISV requested, 22 A&C
// reference, 23 to 25 MM's record of the last authentication; else 255.
u8 gmm99_GetGMMAuthInfo(u8 vp_Type);
const u8* gmm99_GetGMMRAND();  // 16 octets
const u8* gmm99_GetGMMSRES();  // 4 octets

// GMM's primitives with the CM router and SM, and to itself.
enum : t_OperationType {
  MMCM_RADIO_PRIORITY_IND = 0x1103, MMCM_REG_STATE_REQ = 0x1108, MMCM_REG_STATE_CNF = 0x1109,
  MMCM_REG_STATE_IND = 0x110B, MMSM_EST_REQ = 0x1110, MMSM_EST_CNF = 0x1111, MMSM_EST_REJ = 0x1115,
  MMSM_SEQ_IND = 0x111B, MMSM_SEQ_RSP = 0x111C, MMSM_REL_IND = 0x1123, MMSM_REL_RSP = 0x1124,
  MMSM_UNITDATA_REQ = 0x1128, MMSM_UNITDATA_IND = 0x112B, GMGM_MM_LAU_PENDING_REQ = 0x1180,
  GMGM_SM_EST_PENDING_REQ = 0x1188,
};
// GMM's timers: their expiries.
enum : t_OperationType {
  T3302 = 0x1196, T3310 = 0x119E, T3311 = 0x11A6, T3312 = 0x11AE, T3314 = 0x11B6, T3321 = 0x11BE, T3330 = 0x11C6,
  TEXTINCTION = 0x11CE,
};

// MM -> GMM.
typedef struct st_mmgm_AttachReq {
  u8 v_AttachType;  // 0 GPRS, 1 GPRS with the IMSI attached, 2 combined, 3 combined and forced
  u8 v_T3314;       // READY timer to propose (GPRS Timer), 255 none
} t_mmgm_AttachReq;
typedef struct st_mmgm_CellInd {
  t_Rai s_Rai;
  u8 a_Spare[2];
  u8 v_CellIdentity[2];  // big-endian
  u8 v_T3212;            // T3302 in units of 6 minutes, 0 none
  u8 v_NewCampedCell;
  u8 v_Nmo;  // 0 mode I, 1 mode II, 2 mode III
  u8 v_SplitPgCycle;
} t_mmgm_CellInd;
typedef struct st_mmgm_DetachReq {
  u8 v_MsDetachType;  // 1 to 6
  u8 v_CauseSelect;
  u8 v_Cause;
} t_mmgm_DetachReq;
typedef struct st_mmgm_ResumeReq {
  u8 v_Resumption;  // 1 GPRS resumed
  u8 v_ProcPending;
} t_mmgm_ResumeReq;
// GMM -> MM.
typedef struct st_mmgm_CombinedProcInd {
  u8 v_AttemptCounter;
} t_mmgm_CombinedProcInd;
typedef struct st_mmgm_DetachCnf {
  u8 v_MsDetachType;
} t_mmgm_DetachCnf;
typedef struct st_mmgm_DetachInd {
  u8 v_NetDetachType;  // 1 detached, 2 IMSI detached by the network, 3 re-attach required
  u8 v_CauseSelect;
  u8 v_Cause;
} t_mmgm_DetachInd;
typedef struct st_mmgm_LauCnf {  // also MMGM_LAU_IND
  u8 a_Lai[5];
  u8 a_MobileIdentity[6];  // length, then the TMSI as received
} t_mmgm_LauCnf;
typedef struct st_mmgm_LauRej {
  u8 v_CauseSelect;  // 1 internal, 2 network
  u8 v_Cause;        // GMM_CAUSE_NONE: GPRS only, the network gave no cause
} t_mmgm_LauRej;
enum : u8 { GMM_CAUSE_NONE = 0 };

// CM router <-> GMM.
typedef struct st_mmcm_RegStateReq {
  u8 v_TiPd;
} t_mmcm_RegStateReq;
typedef struct st_mmcm_RegStateCnf {  // also MMCM_REG_STATE_IND
  u8 v_TiPd;
  u8 v_RegistrationState;
  u8 v_AttachedFlag;  // 0 not attached, 1 attached with service, 2 without
} t_mmcm_RegStateCnf;
typedef struct st_mmcm_RadioPriorityInd {
  u8 v_TiPd;
  u8 v_RadioPriority;
} t_mmcm_RadioPriorityInd;

// SM router <-> GMM.
typedef struct st_mmsm_Cause {  // MMSM_EST_REJ, MMSM_REL_IND
  u8 v_SmCause;
} t_mmsm_Cause;
enum : u8 { GMM_NPDU_LIST = 18 };  // length octet, then up to 17 octets
typedef struct st_mmsm_SeqInd {  // also MMSM_SEQ_RSP
  u8 a_NpduNumberList[GMM_NPDU_LIST];
} t_mmsm_SeqInd;
typedef struct st_mmsm_UnitDataReq {
  u8* p_SmPduPtr;  // frame buffer laid out as GMM's
  u16 v_SmPduLength;
  u8 v_FrameTrace[1];
} t_mmsm_UnitDataReq;
typedef struct st_mmsm_UnitDataInd {
  u8* p_SmPduPtr;  // the LLC frame buffer; SM releases it
  u16 v_SmPduLength;
  u8 v_SmPduOffset;
  u8 v_FrameTrace[1];
} t_mmsm_UnitDataInd;

// Frame buffer of a GMM or SM message: octet 8 the message's offset (15),
// 9 to 11 its TI, PD and type for LLC, 12 to 14 LLC's header room.
enum : u8 { GMM_FRAME_OFFSET = 8, GMM_FRAME_TI = 9, GMM_FRAME_PD = 10, GMM_FRAME_MT = 11, GMM_FRAME_LLC = 12,
            GMM_FRAME_L3 = 15 };
