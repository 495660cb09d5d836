// Handlers shared by MAC's states: unexpected events, the T3172 expiry and
// the abort rendezvous.
#include "mac0int.h"

namespace {

// The operation of the received object; for a timer the low 16 bits of
// its identity.
t_OperationType OperationOf(const t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) return static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID);
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE && pp_Object->u_ReceivedObj.p_MessageAddress != nullptr)
    return pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType;
  return 0xFFFF;
}

void Unexpected(u8 vp_Level, const t_RtkObject* pp_Object) {
  din3_0GeneralDefense(vp_Level, MAC_GD_UNEXPECTED | u32{mac00_01GetMacStateNumber()} << 16 | OperationOf(pp_Object));
}

// The move held for the last abort response, once no other is missing.
const t_OperationDescriptor* AbortResponse(t_mac_FlagField sp_Mine, t_mac_FlagField sp_Other) {
  mac_SetFlag(sp_Mine, 0);
  if (p_mac_AbortTbfNextState == nullptr || mac_Flag(sp_Other) != 0) return nullptr;
  const t_OperationDescriptor* pl_Next = p_mac_AbortTbfNextState;
  p_mac_AbortTbfNextState = nullptr;
  return pl_Next;
}

}  // namespace

MAC_HANDLER(mac07_00BlockingUnexpectedEvent) {
  Unexpected(DIN_GD_BLOCKING, pp_Object);
  return nullptr;
}

MAC_HANDLER(mac07_01NoBlockingUnexpectedEvent) {
  Unexpected(DIN_GD_NON_BLOCKING, pp_Object);
  return nullptr;
}

MAC_HANDLER(mac07_24RalUpTbfAbortRsp) {
  (void)pp_Object;
  return AbortResponse(macflag::AbortUpTbf, macflag::AbortDwTbf);
}

MAC_HANDLER(mac07_25RalDwTbfAbortRsp) {
  (void)pp_Object;
  return AbortResponse(macflag::AbortDwTbf, macflag::AbortUpTbf);
}

MAC_HANDLER(mac07_07T3172Expiry) {
  const t_TimerID vl_Id = mac_TimerId(OperationOf(pp_Object));
  t_mac_Cell* pl_Entry = nullptr;
  for (u8 i = 0; i < MAC_NB_T3172; ++i) {
    if (mac_TimerId(ka_mac_T3172Op[i]) == vl_Id) pl_Entry = &a_mac_CellWithT3172[i];
  }
  if (pl_Entry == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_T3172_ID);
    return nullptr;
  }
  // The ARFCN stays: the entry is in use until it is taken again.
  const bool vl_Serving = pl_Entry->v_T3172Id == vl_Id && s_mac_CurrentCell.v_T3172Id == vl_Id;
  pl_Entry->v_T3172Id = MAC_TIMER_NONE;
  if (!vl_Serving) return nullptr;

  s_mac_CurrentCell.v_T3172Id = MAC_TIMER_NONE;
  mac02_07SendRalRefToFilterInd(0, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  if (pl_State == s_mac_DwTbfEstablished || pl_State == s_mac_TransferRequestedForDwModif) {
    mac01_01SendRalUpMacIsReadyInd(0, 0);
    return nullptr;
  }
  if (pl_State == s_mac_WaitingForRrmSynchroForDwEstab || pl_State == s_mac_TransferRequestedForDwEstab) return nullptr;
  if (pl_State == s_mac_AccessRejectedOrQueuedForUpEstab) return s_mac_WaitingForPccchAssignForUpEstab;
  const u8 vl_NewCell = static_cast<u8>(mac_Flag(macflag::CellAsChanged));
  mac_SetFlag(macflag::CellAsChanged, 0);
  if (vl_NewCell != 0) mac_SetFlag(macflag::CheckCtrlBlock, 1);
  mac01_01SendRalUpMacIsReadyInd(vl_NewCell, 1);
  return s_mac_WaitingForRlcUpReadyRsp;
}
