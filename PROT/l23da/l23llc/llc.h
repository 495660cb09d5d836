// Logical link control. LLC management (process 15): the LLGMM primitives
// that GMM and the SMS entity exchange with it, the LLE primitives between it
// and the LLC entities (process 14), and the calls RLC makes into it.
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
  u8 v_L3PDURef;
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

// Task 6's body.
void llm00_01InitProcess();
extern const t_OperationDescriptor s_llm_TLLIUnassigned[];
extern const t_OperationDescriptor s_llm_TLLIAssigned[];
