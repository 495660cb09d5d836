// Logical link control, LLC management (process 15): the LLGMM primitives
// that GMM and the SMS entity exchange with it.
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
