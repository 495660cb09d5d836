// TLLI and ciphering assignment, statuses for GMM, resets by an entity and
// unexpected messages.
#include "din3gd.h"
#include "dmm.h"
#include "llm0int.h"

// The table takes the next state from the return value, so every path must return a state. A
// message that is too short returns the present one and changes nothing.
const t_OperationDescriptor* llm04_01AssignReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_OperationDescriptor* vl_Now = v_llm_Assigned ? s_llm_TLLIAssigned : s_llm_TLLIUnassigned;
  if (m->v_Length < sizeof(t_MsgHeader) + sizeof(t_llm_AssignReq)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(4, 1, 1));
    return vl_Now;
  }
  const auto* r = reinterpret_cast<const t_llm_AssignReq*>(m + 1);
  t_ll_TLLIContext& rl_Old = a_llm_TLLIContext[0];
  t_ll_TLLIContext& rl_Cur = a_llm_TLLIContext[1];
  // Any TLLI but 0 assigns or changes; 0 takes the assignment away.
  if (r->v_TLLI != 0) {
    if (!v_llm_Assigned) {
      llm00_03UnackInit(0);
      llm00_03UnackInit(1);
      t_lle_AssignReq sl_Req{LL_ASSIGNMENT};
      for (u8 i = 0; i < 4; ++i) {
        auto* pl_Body = llm_NewBody<t_lle_AssignReq>();
        if (pl_Body == nullptr) break;
        *pl_Body = sl_Req;
        llm_Send(pl_Body, llm_Self(), rtk_MakeIdentity(i, PROCESS_LL), LLE_ASSIGN_REQ);
      }
      v_llm_Suspend = false;
    } else if (r->v_TLLI != rl_Cur.v_TLLI) {
      // Index 0 keeps the previous TLLI with its key, index 1 the current one. Going from A to B
      // leaves A at 0 and B at 1; a repeated B with a new key replaces only index 1, so A stays
      // known.
      rl_Old = rl_Cur;
    }
    rl_Cur.v_TLLI = r->v_TLLI;
    // The comparison must come before the copy, which would hide the change. A new key starts
    // again with IOV-UI 0.
    if (std::memcmp(rl_Cur.a_Kc, r->a_Kc, sizeof rl_Cur.a_Kc) != 0) v_llm_IOV_UI = 0;
    std::memcpy(rl_Cur.a_Kc, r->a_Kc, sizeof rl_Cur.a_Kc);
    rl_Cur.v_CipheringAlgo = r->v_CipheringAlgo;
    v_llm_CipherUIFrame = v_llm_CipherIFrame = r->v_CipheringAlgo != LL_NO_ALGO ? 1 : 0;
    // The callback is registered once. The flag outlives an unassignment, so a later assignment
    // does not register it again.
    if (!v_llm_Registered) {
      dmm0_3Register(RTK_FIRST_DYN_POOL + 2, llm00_06FlowControl);
      v_llm_Registered = 1;
    }
    v_llm_Assigned = 1;
    return s_llm_TLLIAssigned;
  }
  // The entities are told only when there was an assignment; a repeated TLLI 0 just clears the
  // flags again.
  if (v_llm_Assigned) {
    rl_Old = {};
    rl_Cur = {};
    for (u8 i = 0; i < 4; ++i) {
      auto* pl_Body = llm_NewBody<t_lle_AssignReq>();
      if (pl_Body == nullptr) break;
      pl_Body->v_AssignType = LL_UNASSIGNMENT;
      llm_Send(pl_Body, llm_Self(), rtk_MakeIdentity(i, PROCESS_LL), LLE_ASSIGN_REQ);
    }
  }
  v_llm_CipherUIFrame = v_llm_CipherIFrame = 0;
  v_llm_Assigned = 0;
  return s_llm_TLLIUnassigned;
}

// GRR_STATUS_IND and LLE_STATUS_IND: the status goes on to GMM.
const t_OperationDescriptor* llm04_02StatusInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length <= sizeof(t_MsgHeader)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(4, 2, 1));
    return nullptr;
  }
  auto* pl_Ind = llm_NewBody<t_llm_StatusInd>();
  if (pl_Ind == nullptr) return nullptr;
  // Only the first octet behind the header is read, which lets one handler serve both indications.
  pl_Ind->v_LLMStatus = *reinterpret_cast<const u8*>(m + 1);
  llm_Send(pl_Ind, llm_Self(), rtk_MakeIdentity(0, PROCESS_GMM), LLM_STATUS_IND);
  return nullptr;
}

const t_OperationDescriptor* llm04_03LleResetInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  llm00_04EmptyHeldList();
  for (u8 i = 0; i < 2; ++i) {
    llm00_03UnackInit(i);
    llm00_02Defaults(i);
  }
  // The reporting entity is left out of the reset request. For any other sender 0xFF matches none
  // of the instances 0 to 3, and all four get it.
  const u8 vl_Sender =
      rtk_IdentityProcess(m->s_Transmitter) == PROCESS_LL ? rtk_IdentityInstance(m->s_Transmitter) : u8{0xFF};
  llm00_05ToEachLle(LLE_RESET_REQ, vl_Sender);
  return nullptr;
}

const t_OperationDescriptor* llm04_04Unexpected(t_RtkObject* pp_Object) {
  // The operation goes into the low 16 bits of the report code; an object that is not a message
  // reports 0 there.
  const u16 vl_Op =
      pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType : 0;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xD4FF0000u | vl_Op);
  return nullptr;
}
