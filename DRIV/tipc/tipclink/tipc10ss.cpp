// Supplementary-services and price family: the services supervisor's and
// the parameter supervisor's interface between the processors.
#include <cstddef>
#include <cstring>

#include "spvpapi.h"
#include "tipc2fam.h"

namespace {

constexpr u16 k_First = 6001, k_Last = 6054, k_ReadCspCnf = 6043;

// Service groups of the customer service profile on the link: where each
// group starts and how many services (one byte each, from the group
// byte's top bit down) it has.
struct t_CspGroup {
  u8 v_At, v_Count;
};
constexpr t_CspGroup k_CspGroups[SPP_NB_CSP_GROUPS] = {
    {16, 6}, {24, 6}, {32, 6}, {40, 5}, {48, 8}, {56, 2}, {60, 2}, {64, 8}, {72, 7}, {80, 8}, {88, 1},
};

TipcMsg* ReadCspCnf(const t_MsgHeader* pp_Msg) {
  const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_SsRows, v_tipc_NbSsRows, k_ReadCspCnf);
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return nullptr;
  t_spp_ReadCspCnf sl_Csp{};
  std::memcpy(&sl_Csp, pp_Msg, pp_Msg->v_Length < sizeof sl_Csp ? pp_Msg->v_Length : sizeof sl_Csp);
  u8* b = tipc_IpcBody(pl_Out);
  b[12] = sl_Csp.v_NumberOfServiceGroupeCode;
  for (u8 g = 0; g < SPP_NB_CSP_GROUPS; ++g)
    for (u8 i = 0; i < k_CspGroups[g].v_Count; ++i)
      b[k_CspGroups[g].v_At + i] = static_cast<u8>(sl_Csp.a_Services[g] >> (7 - i) & 1);
  return pl_Out;
}

}  // namespace

u8 Tipc10_01MakeSettingMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_OperationType == APPI_PAP_READ_CSP_CNF) {
    *pp_Out = ReadCspCnf(pl_Msg);
    return *pp_Out != nullptr ? 1 : 0;
  }
  return tipc_EncodeByRows(a_tipc_SsRows, v_tipc_NbSsRows, pp_Object, pp_Out);
}

u8 Tipc10_02SettingMsgSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  const u8 vl_Taken = tipc_DecodeByRows(a_tipc_SsRows, v_tipc_NbSsRows, k_First, k_Last, pp_Ipc, vp_Len);
  tipc_KickWatchdog();
  return vl_Taken;
}
