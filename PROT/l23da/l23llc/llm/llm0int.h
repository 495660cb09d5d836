// LLC management's own records and functions.
#pragma once

#include "llcframe.h"
#include "rtke.h"
#include "rld.h"
#include "rlu.h"


typedef struct st_llm_SuspendUnitDataReq {
  st_llm_SuspendUnitDataReq* p_Next;
  t_rlu_GrrDataReq* p_UnitDataReq;  // the GRR_DATA_REQ to send on resumption
} t_llm_SuspendUnitDataReq;

// Per SAPI: index 0 SAPI 1, index 1 SAPI 7.
typedef struct st_llm {
  u32 a_L2ParameterCurrentValue[LLC_NB_L2_PARAM];
  u8 a_RcvUIBuffer[32];  // entry i: V(UR) - 1 - i; 1 not received
  u32 v_OC_UI_Up, v_OC_UI_Dn;
  u16 v_VU, v_VUR;
  t_llm_SuspendUnitDataReq* p_SuspendUnitDataReq;
  t_llm_SuspendUnitDataReq* p_SuspendUnitDataReqWr;
  u8* p_StoreUCmdFrame;
  u8 a_L2XIDBlock[LLC_XID_BLOCK_MAX];
  u8 v_L2XIDBlockLgth;
  u16 v_MaxLLPDULgth;
  u16 v_PendingN201U;
  u8 v_PollExchange, v_XIDCmdState, v_XIDRspState;
} t_llm;

extern t_llm* a_llm_DataContextPtr[2];
extern bool v_llm_Suspend;
extern u8 v_llm_Assigned;
extern u8 v_llm_Registered;
extern const u8 a_llm_SAPIToInstance[12];
extern const u8 a_llm_T200_DEFAULT[2];

inline u8 llm_Index(u8 vp_Sapi) { return vp_Sapi == 7 ? 1 : 0; }
inline t_llm& llm_Ctx(u8 vp_Sapi) { return *a_llm_DataContextPtr[llm_Index(vp_Sapi)]; }

// Start and reset.
void llm00_02Defaults(u8 vp_Index);
void llm00_03UnackInit(u8 vp_Index);
void llm00_04EmptyHeldList();
void llm00_05ToEachLle(t_OperationType vp_Op, u8 vp_Except = 0xFF);
void llm00_06FlowControl(u8 vp_State);
void llm00_07ReleaseFrame(u8* pp_Buffer);

// Uplink.
t_rlu_GrrDataReq* llm02_02NewGrrDataReq(u8* pp_Buffer, u16 vp_Length, u8 vp_Sapi, u8 vp_Cause);
void llm02_03SendToRlu(t_MsgHeader* pp_Msg, t_OperationType vp_Op);
bool llm02_04SendUFrame(u8 vp_Sapi, u8 vp_CR, u8 vp_Control, const u8* pp_Info, u16 vp_InfoLgth);

// Downlink.
// Duplicate check of a UI frame; true when accepted.
bool llm03_03AcceptUI(t_llm& rp_Ctx, u16 vp_NU);

// Handlers.
const t_OperationDescriptor* llm02_01UnitDataReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm02_05TriggerReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm02_06FlushBufferReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm02_07SuspendReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm02_08ResumeReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm03_01GrrDataInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm04_01AssignReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm04_02StatusInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm04_03LleResetInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* llm04_04Unexpected(t_RtkObject* pp_Object);

// A zeroed message with room for a body B; the body, or none (reported by
// the pools).
template <typename B>
B* llm_NewBody(u16 vp_Extra = 0) {
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + sizeof(B) + vp_Extra);
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg, 0, vl_Length);
  pl_Msg->v_Length = vl_Length;
  return reinterpret_cast<B*>(pl_Msg + 1);
}
// Sends the message of a body from llm_NewBody.
void llm_Send(void* pp_Body, t_ProcessIdentity vp_From, t_ProcessIdentity vp_To, t_OperationType vp_Op);
inline t_ProcessIdentity llm_Self() { return rtk_MakeIdentity(0, PROCESS_LLM); }
