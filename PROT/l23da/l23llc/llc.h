// Logical link control. LLC management (process 15): the LLGMM primitives
// that GMM and the SMS entity exchange with it, the LLE primitives between it
// and the LLC entities (process 14), and the calls RLC makes into it. The
// LLC entities: the LL primitives that SNDCP exchanges with them.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  LLM_ASSIGN_REQ = 0x0F00, LLM_UNITDATA_REQ = 0x0F08, LLM_UNITDATA_IND = 0x0F0B, LLM_TRIGGER_REQ = 0x0F10,
  LLM_SUSPEND_REQ = 0x0F18, LLM_SUSPEND_CNF = 0x0F19, LLM_RESUME_REQ = 0x0F20, LLM_STATUS_IND = 0x0F2B,
  LLM_FLUSH_BUFFER_REQ = 0x0F30,
};

typedef struct st_llm_AssignReq {
  u8 a_Kc[8];
  u32 v_TLLI;  // 0: unassigned
  u8 v_CipheringAlgo;
} t_llm_AssignReq;

typedef struct st_llm_UnitDataReq {
  u8* p_FramePtr;  // frame buffer; the message at its octet 8's offset
  u16 v_L3PDULgth;
  u8 v_SAPI;  // 1 GMM and SM, 7 SMS
  u8 v_RadioPriority;
  u8 v_PeakThPut;
  u8 v_TriggerCause;
  u8 v_LLPDUType;
  u8 v_Ciphering;  // 0: cipher the frame
  u16 v_L3PDURef;
  u8 v_RLCMode;
  u8 v_ProtectedMode;
  u8 v_FrameTrace[1];  // trace copy, as long as the block allows
} t_llm_UnitDataReq;

typedef struct st_llm_UnitDataInd {
  u8* p_FramePtr;  // dynamic-memory buffer, the receiver's to release
  u16 v_L3PDULgth;
  u16 v_PDUOffset;
  u8 v_Ciphering;  // 0: received ciphered with the assigned algorithm
  u8 v_FrameTrace[1];
} t_llm_UnitDataInd;

typedef struct st_llm_TriggerReq {
  u8 v_TriggerCause;  // 0 cell update, 1 paging response, 2 READY timer change
} t_llm_TriggerReq;

typedef struct st_llm_SuspendReq {  // also LLM_SUSPEND_CNF
  u32 v_Reference;
} t_llm_SuspendReq;

typedef struct st_llm_StatusInd {
  u8 v_LLMStatus;  // 0 uplink transfer failed, 1 establishment refused
} t_llm_StatusInd;

// LLM_STATUS_IND values of LLC's own (RLC's pass unchanged).
enum : u8 { LL_NO_RSP_TO_SABM = 2, LL_NO_RSP_TO_DISC = 3, LL_NO_RSP_TO_XID = 4, LL_UNSOLICITED_UA = 5,
            LL_UNSOLICITED_DM = 6, LL_REESTABLISH = 7, LL_FRMR = 8 };
enum : u8 { LL_CIPHER_USED = 0, LL_PROTECTED_UI = 0 };

// Between LLM and the LLC entities.
enum : t_OperationType {
  LL_RESET_IND = 0x0E4B, LLE_ASSIGN_REQ = 0x0E50, LLE_RESET_REQ = 0x0E58, LLE_RESET_IND = 0x0E5B,
  LLE_SUSPEND_REQ = 0x0E60, LLE_RESUME_REQ = 0x0E68, LLE_STATUS_IND = 0x0E73, LLE_SEND_RNR_REQ = 0x0E78,
  LLE_SEND_RR_REQ = 0x0E80,
};
enum : u8 { LL_ASSIGNMENT = 0, LL_UNASSIGNMENT = 1 };

typedef struct st_lle_AssignReq {
  u8 v_AssignType;
} t_lle_AssignReq;
typedef struct st_lle_StatusInd {
  u8 v_LLMStatus;
} t_lle_StatusInd;
typedef struct st_ll_ResetInd {  // to SNDCP
  u8 v_SAPI;
  u16 v_N201U, v_N201I;  // not filled by LLM
} t_ll_ResetInd;

// Frames RLC delivers: at most LLM_PDU_LENGTH_MAX octets, LLM_PDU_OFFSET
// octets into a pool-25 buffer of their sum (GRR_CONFIG_REQ at start).
enum : u16 { LLM_PDU_LENGTH_MAX = 769, LLM_PDU_OFFSET = 53 };

// Called by the RLC downlink in its own task; the buffer passes to LLC.
void llm01_01DataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset);
void llm01_02UnitDataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset);
// Called by the RLC uplink in its own task for a frame buffer it took:
// sent (true: RLC frees it now; false: RLC keeps it until acknowledged),
// or discarded (RLC frees it).
bool llm01_03DataCnf(u8* pp_FrameBuffer);
void llm01_27FlushBufferCnf(u8* pp_FrameBuffer);

// ---------------------------------------------------------------- LL-SAP

enum : t_OperationType {
  LL_ESTABLISH_REQ = 0x0E00, LL_ESTABLISH_CNF = 0x0E01, LL_ESTABLISH_IND = 0x0E03, LL_ESTABLISH_RSP = 0x0E04,
  LL_RELEASE_REQ = 0x0E08, LL_RELEASE_IND = 0x0E0B, LL_XID_REQ = 0x0E10, LL_XID_CNF = 0x0E11,
  LL_XID_IND = 0x0E13, LL_XID_RSP = 0x0E14, LL_UNITDATA_REQ = 0x0E18, LL_UNITDATA_IND = 0x0E1B,
  LL_DATA_REQ = 0x0E20, LL_DATA_CNF = 0x0E21, LL_DATA_IND = 0x0E23, LL_STATUS_IND = 0x0E2B,
};
// Timers of the entities (instance << 24 | 14 << 16 | operation).
enum : t_OperationType { LL_T200_EXP = 0x0E36, LL_T201_EXP = 0x0E3E, LL_WAIT_SNPDU_EXP = 0x0E46 };

// Release and status causes.
enum : u8 { LL_INVALID_XID_RSP = 0, LL_DM_RCV = 1, LL_NO_PEER_RSP = 2, LL_NORMAL_RELEASE = 3 };
enum : u8 { LL_RLC_ACK_MODE = 0, LL_RLC_UNACK_MODE = 1 };
// Layer-3 XID blocks: at most LL_L3XID_MAX octets; length 255: no block.
enum : u8 { LL_L3XID_MAX = 100, LL_NO_L3XID = 255 };

// LL_ESTABLISH_REQ, LL_ESTABLISH_RSP, LL_XID_REQ, LL_XID_RSP.
typedef struct st_ll_XidReq {
  u8 v_L3XIDLgth;
  u8 v_L3XID[LL_L3XID_MAX];
} t_ll_XidReq;
typedef t_ll_XidReq t_ll_EstablishReq;
typedef t_ll_XidReq t_ll_EstablishRsp;
typedef t_ll_XidReq t_ll_XidRsp;

// LL_ESTABLISH_CNF, LL_ESTABLISH_IND, LL_XID_CNF, LL_XID_IND.
typedef struct st_ll_XidCnf {
  u16 v_N201U;
  u16 v_N201I;
  u8 v_SAPI;
  u8 v_L3XIDLgth;
  u8 v_L3XID[LL_L3XID_MAX];
} t_ll_XidCnf;
typedef t_ll_XidCnf t_ll_EstablishCnf;
typedef t_ll_XidCnf t_ll_EstablishInd;
typedef t_ll_XidCnf t_ll_XidInd;

typedef struct st_ll_ReleaseInd {
  u8 v_SAPI;
  u8 v_ReleaseCause;
} t_ll_ReleaseInd;

typedef struct st_ll_StatusInd {
  u8 v_SAPI;
  u8 v_LLStatus;
} t_ll_StatusInd;

// LL_UNITDATA_REQ and LL_DATA_REQ: as t_llm_UnitDataReq. The PDU of an
// LL_DATA_REQ starts at octet LLC_I_INFO_OFFSET (18) of its frame buffer,
// with 3 octets free behind it; that of an LL_UNITDATA_REQ leaves 3 free
// octets on either side.
typedef t_llm_UnitDataReq t_ll_UnitDataReq;
typedef t_llm_UnitDataReq t_ll_DataReq;

typedef struct st_ll_UnitDataInd {
  u32 v_TLLI;
  u8* p_FramePtr;  // dynamic-memory buffer, the receiver's to release
  u16 v_L3PDULgth;
  u16 v_PDUOffset;
  u8 v_SAPI;
} t_ll_UnitDataInd;

enum : u8 { LL_DATA_CNF_MAX_REF = 4 };
typedef struct st_ll_DataCnf {
  u8 v_SAPI;
  u8 v_L3PDURefNumber;
  u16 v_L3PDURef[LL_DATA_CNF_MAX_REF];
} t_ll_DataCnf;

// LL_DATA_IND: the received GRR_DATA_IND itself, the PDU at v_PduOffset
// (v_PduLength octets) of its buffer, and the SAPI in its first
// non-RLC parameter octet.
enum : u8 { LL_DATA_IND_SAPI = 0 };

// SNDCP's quality of service of a SAPI's uplink frames (radio priority,
// peak throughput).
void ll01_24SetQualityOfService(u8 vp_SAPI, u8 vp_RadioPriority, u8 vp_PeakThPut);
// The completion rule of an entity's frame (from llm01_03DataCnf, in RLC's
// task): true when RLC releases the frame buffer at once.
bool ll01_16DataCnf(u8* pp_FrameBuffer);

// Task 6's body.
void ll00_01InitProcess();
void llm00_01InitProcess();
extern const t_OperationDescriptor s_llm_TLLIUnassigned[];
extern const t_OperationDescriptor s_llm_TLLIAssigned[];
extern const t_OperationDescriptor s_ll_TLLIUnassigned[];
extern const t_OperationDescriptor s_ll_ADM[];
extern const t_OperationDescriptor s_ll_LocalEstablish[];
extern const t_OperationDescriptor s_ll_RemoteEstablish[];
extern const t_OperationDescriptor s_ll_ABM[];
