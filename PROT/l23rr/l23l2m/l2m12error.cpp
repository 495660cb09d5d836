// Confirmations and indications to RR.
#include <cstring>

#include "l2m0int.h"

namespace {

enum : u32 { GD_RR_REFUSED = 0x0F0B0901 };
enum : u8 { RR_REFUSED = 3 };

u8* NewToRr(t_OperationType vp_Op, u16 vp_Body) {
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body)));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg + 1, 0, vp_Body);
  pl_Msg->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body);
  pl_Msg->v_OperationType = vp_Op;
  v_l2m_DownlinkFsmMsgPtr = pl_Msg;
  return reinterpret_cast<u8*>(pl_Msg + 1);
}

void SendToRr() {
  t_MsgHeader* pl_Msg = v_l2m_DownlinkFsmMsgPtr;
  v_l2m_DownlinkFsmMsgPtr = nullptr;
  const t_ProcessIdentity vl_From = rtk_MakeIdentity(l2m_InstanceId(v_l2m_BasedInstDataPtr), PROCESS_L2M);
  if (Rtk05_2SendMsgToProcess(vl_From, rtk_MakeIdentity(0, PROCESS_RR), pl_Msg->v_OperationType, pl_Msg) ==
      RR_REFUSED) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RR_REFUSED);
  }
}

}  // namespace

void l2m12_SendSapi(t_OperationType vp_Op) {
  u8* b = NewToRr(vp_Op, 1);
  if (b == nullptr) return;
  b[0] = v_l2m_BasedInstDataPtr->l2m_sapi;
  SendToRr();
}

void l2m12_SendSuspendCnf() {
  if (NewToRr(DL_SUSPEND_CNF, 0) != nullptr) SendToRr();
}

void l2m12_SendMdlError(u8 vp_Cause) {
  u8* b = NewToRr(MDL_ERROR_IND, sizeof(T_mdl_error_ind));
  if (b == nullptr) return;
  b[0] = v_l2m_BasedInstDataPtr->l2m_sapi;
  b[1] = vp_Cause;
  SendToRr();
}

void l2m12_01CheckFrameError() {
  static constexpr u8 ka_Cause[] = {
      L2M_NOT_IMPLEMENTED,   L2M_NOT_IMPLEMENTED,    L2M_NOT_IMPLEMENTED,    L2M_NOT_IMPLEMENTED,
      L2M_I_FRAME_LENGTH,    L2M_INCORRECT_M_BIT,    L2M_S_FRAME_PARAMETERS, L2M_U_FRAME_PARAMETERS,
  };
  l2m12_SendMdlError(ka_Cause[v_l2m_error_cause & 7]);
}

void l2m12_SendUnitDataInd() {
  if (v_l2m_Rx.l == 0) return;
  u8* b = NewToRr(DL_UNIT_DATA_IND, 2 + L2M_UNIT_DATA_OCTETS);
  if (b == nullptr) return;
  b[0] = v_l2m_sapi;
  b[1] = v_l2m_Rx.l;
  std::memcpy(b + 2, v_l2m_Rx.info, L2M_UNIT_DATA_OCTETS);
  SendToRr();
}

void l2m12_SendDataInd(T_l2m_SpecificMessage* pp_Msg) {
  pp_Msg->header.v_Length = static_cast<u16>(sizeof(t_MsgHeader) + 2 + pp_Msg->body.length);
  pp_Msg->header.v_OperationType = DL_DATA_IND;
  v_l2m_DownlinkFsmMsgPtr = &pp_Msg->header;
  SendToRr();
}
