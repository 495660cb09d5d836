// Mobility management, process MM (16, task 7): what other modules may
// call, the primitives it exchanges with the CM router and GMM, and the
// MM data that others read.
#pragma once

#include "rtkproc.h"

// The current cell identity followed by the old one, read together as one
// 32-bit word by the revert-mode stub.
extern u16 v_mma_cell_identity[2];

extern const t_OperationDescriptor s_mm_Initial[];

// MM-CM primitives (CM router <-> MM).
enum : t_OperationType {
  MMCM_DATA_REQ = 0x1068, MMCM_DATA_IND = 0x106B, MMCM_EST_EM_REQ = 0x1070, MMCM_EST_REQ = 0x1078,
  MMCM_EST_CNF = 0x1079, MMCM_EST_IND = 0x107B, MMCM_REEST_REQ = 0x1080, MMCM_REEST_CNF = 0x1081,
  MMCM_REL_REQ = 0x1088, MMCM_REL_IND = 0x108B, MMCM_ERR_IND = 0x1093, MMCM_SYNC_IND = 0x109B,
  MMCM_CS_CONNECTION_REL_IND = 0x10A3,
};
// MM-GMM primitives.
enum : t_OperationType {
  MMGM_ATTACH_REQ = 0x1130, MMGM_CELL_IND = 0x113B, MMGM_NO_CELL_IND = 0x115B, MMGM_DETACH_REQ = 0x1148,
  MMGM_LAU_REQ = 0x1150, MMGM_SUSPEND_REQ = 0x1160, MMGM_RESUME_REQ = 0x1168,
  MMGM_FORCE_TO_UPDATE_IND = 0x117B, MMGM_COMBINED_PROC_IND = 0x1143, MMGM_DETACH_CNF = 0x1149,
  MMGM_DETACH_IND = 0x114B, MMGM_LAU_CNF = 0x1151, MMGM_LAU_IND = 0x1153, MMGM_LAU_REJ = 0x1155,
  MMGM_T3312_WHILE_NO_CELL_IND = 0x1173,
};

// Engineering index of MM's current state (0 for a state without one).
u8 mma3_50GetMMCurrentStateByInt();
u8 mma99_06GetMMStateIndex();

// Engineering display, called from its own task; nothing here writes.
// A value by selector (1 update status, 2 attempt counter, 3 LU reject
// cause, 4 running timers as bits, 5 LU type, 6 T3212 minutes left, 7 LAC,
// 8 MCC and 9 MNC as three BCD digits, 10 registration mode, 11 type, 12
// update status as stored, 13 GPRS reject cause, 14 registration allowed);
// 255 for any other.
u32 mma99_01GetMMInfo(u8 vp_Selector);
const char* mma99_02GetMMState();
const u8* mma99_03GetMMRAND();  // 16 octets
const u8* mma99_04GetMMSRES();  // 4 octets
// The 14-character title of an authentication failure's origin (0 to 3).
const char* mma99_05DisplayString(u8 vp_Origin);

// The rings of the last MM and GMM messages: records of 100 octets, octet
// 0 a sequence number (0 to 254) shared by both rings, then the message.
enum : u8 { MMA_RING_RECORDS = 20, MMA_RING_RECORD = 100 };
typedef u8 t_mma_RingRecord[MMA_RING_RECORD];
extern t_mma_RingRecord a_mma_cmm_msg_octet[MMA_RING_RECORDS], a_mma_gmm_msg_octet[MMA_RING_RECORDS];
extern u8 v_mma_cmm_msg_index, v_mma_gmm_msg_index, v_cmm_gmm_msg_history_index;
// Stores a message in a ring at *pp_Index; its first 99 octets only.
void mma_RingStore(t_mma_RingRecord* pp_Ring, u8* pp_Index, u16 vp_Length, const u8* pp_Octets);

// Builders and the sender that the environment's in-line test uses: an
// 8-byte message without body, an RR activation of the kind (0 to 8), and
// the send of the message built to a process.
void mma4_01CreateEmptyMsgBuf();
void mma4_03CreateRrActMsg(u8 vp_Kind);
void mma7_01PmbP0(u8 vp_Process, t_OperationType vp_Op);

// Routing area: LAI (MCC/MNC in three octets, LAC), RAC.
typedef struct st_Rai {
  u8 a_Lai[5];
  u8 v_Rac;
} t_Rai;

// MM's identities and forbidden location areas, read by GMM.
extern u8 a_mma_Imsi[8], v_mma_ImsiLen;  // mobile identity value of the IMSI
extern u8 a_mma_Tmsi[4], v_mma_TmsiLen;
extern u8 a_mma_LaiNotAllowed[15][5];

// Shared with the network supervisor, the SIM toolkit and GMM.
extern u8 v_mma_ChkDelaySwitchClassCnf;
extern u8 v_mma_ChkStkRefreshStart;  // set: MM and GMM write nothing to the SIM
extern u8 v_mma_GprsServiceStarted;  // set by GMM
extern u8 v_mma_ManualRegistration;  // read by GMM
// MM's engineering record of GMM's authentication, written by GMM.
extern u8 v_mma_tat_Gmm_Rand_Requested, v_mma_tat_gmm_SentAcRefNumber, v_mma_tat_WhereAuthFailureComeFrom;
