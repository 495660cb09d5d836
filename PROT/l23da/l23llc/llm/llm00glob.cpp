// LLC management's records, start, defaults, resets, and what is sent to
// every LLC entity.
#include "dmm.h"
#include "dsp.h"
#include "din3gd.h"
#include "llm0int.h"

namespace {
// Two records reached through the pointer table below: index 0 serves SAPI 1 and index 1 serves
// SAPI 7.
t_llm a_llm_DataContext[2];
}  // namespace

t_llm* a_llm_DataContextPtr[2] = {&a_llm_DataContext[0], &a_llm_DataContext[1]};
bool v_llm_Suspend;
u8 v_llm_Assigned;
u8 v_llm_Registered;
// Indexed by SAPI: 3, 5, 9 and 11 give entities 0 to 3. The value 0xFF means no entity; SAPIs 1
// and 7 have it because LLC management handles them itself.
const u8 a_llm_SAPIToInstance[12] = {0xFF, 0xFF, 0xFF, 0, 0xFF, 1, 0xFF, 0xFF, 0xFF, 2, 0xFF, 3};
const u8 a_llm_T200_DEFAULT[2] = {50, 200};

// The body must directly follow its header, as llm_NewBody lays it out, because the message is
// found by stepping one header back. A failed send frees the message here, so the caller must not
// touch the body afterwards.
void llm_Send(void* pp_Body, t_ProcessIdentity vp_From, t_ProcessIdentity vp_To, t_OperationType vp_Op) {
  auto* pl_Msg = static_cast<t_MsgHeader*>(pp_Body) - 1;
  if (Rtk05_2SendMsgToProcess(vp_From, vp_To, vp_Op, pl_Msg) != RTK_OK) RtkReleaseMemory(pl_Msg);
}

void llm00_02Defaults(u8 vp_Index) {
  t_llm& c = *a_llm_DataContextPtr[vp_Index];
  for (u32& v : c.a_L2ParameterCurrentValue) v = 0;
  c.a_L2ParameterCurrentValue[LLC_XID_T200] = a_llm_T200_DEFAULT[vp_Index];
  c.a_L2ParameterCurrentValue[LLC_XID_N200] = 3;
  c.a_L2ParameterCurrentValue[LLC_XID_N201_U] = vp_Index == 0 ? 400 : 270;
  c.v_PendingN201U = LLC_XID_NO_PENDING;
}

// An entry of 1 marks a number as not yet received, so after this no UI frame counts as a
// duplicate. For SAPI 7 the held frames go too, since they were built with V(U) values from before
// the reset.
void llm00_03UnackInit(u8 vp_Index) {
  t_llm& c = *a_llm_DataContextPtr[vp_Index];
  c.v_VU = c.v_VUR = 0;
  c.v_OC_UI_Up = c.v_OC_UI_Dn = 0;
  for (u8& m : c.a_RcvUIBuffer) m = 1;
  if (vp_Index == 1) llm00_04EmptyHeldList();
}

void llm00_07ReleaseFrame(u8* pp_Buffer) { llc01_06ReleaseFrame(pp_Buffer); }

void llm00_04EmptyHeldList() {
  t_llm& c = *a_llm_DataContextPtr[1];
  while (c.p_SuspendUnitDataReq != nullptr) {
    // The list moves on before the node is freed. Each entry owns three blocks: frame, request and
    // node.
    t_llm_SuspendUnitDataReq* n = c.p_SuspendUnitDataReq;
    c.p_SuspendUnitDataReq = n->p_Next;
    llm00_07ReleaseFrame(rtk_U32ToPtr<u8>(n->p_UnitDataReq->p_LlcFramePtr));
    RtkReleaseMemory(n->p_UnitDataReq);
    RtkReleaseMemory(n);
  }
  c.p_SuspendUnitDataReqWr = nullptr;
}

void llm00_05ToEachLle(t_OperationType vp_Op, u8 vp_Except) {
  for (u8 i = 0; i < 4; ++i) {
    if (i == vp_Except) continue;
    // Each entity gets a message of its own. When memory runs out the loop ends, and the remaining
    // entities hear nothing.
    auto* pl_Msg = rtk_NewMsg<t_MsgHeader>();
    if (pl_Msg == nullptr) return;
    if (Rtk05_2SendMsgToProcess(llm_Self(), rtk_MakeIdentity(i, PROCESS_LL), vp_Op, pl_Msg) != RTK_OK)
      RtkReleaseMemory(pl_Msg);
  }
}

// Pool 25's access state: 1 short of memory, 0 recovered.
void llm00_06FlowControl(u8 vp_State) {
  llm00_05ToEachLle(vp_State == 1 ? LLE_SEND_RNR_REQ : LLE_SEND_RR_REQ);
}

void llm00_01InitProcess() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_LLM, &vl_Instance);
  for (u8 i = 0; i < 2; ++i) {
    t_llm& c = *a_llm_DataContextPtr[i];
    // This overwrites the held-list pointers without freeing anything, so it suits only the start,
    // when no frame is held.
    c = {};
    llm00_02Defaults(i);
    c.v_MaxLLPDULgth = LLC_MAX_LLPDU_LGTH;
  }
  v_llm_Suspend = false;
  v_llm_Assigned = 0;
  for (t_ll_TLLIContext& t : a_llm_TLLIContext) t = {};
  v_llm_IOV_UI = 0;
  v_llm_CipherUIFrame = v_llm_CipherIFrame = 0;
  v_llm_Registered = 0;
  v_llm_TLLIIndex = 0;
  t_rld_GrrConfigReq sl_Config{};
  sl_Config.v_PduLengthMax = LLM_PDU_LENGTH_MAX;
  sl_Config.v_PduOffset = LLM_PDU_OFFSET;
  rtk_SendMsg(llm_Self(), rtk_MakeIdentity(0, PROCESS_RLD), GRR_CONFIG_REQ, sl_Config);
  RtkInitSem(DSP_SEM_LLC_DONE, 0, 1);
  llm00_03UnackInit(0);
  llm00_03UnackInit(1);
}
