// The AT-interface screens module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "at.h"
#include "rtke.h"

void at0_0init() {}
void at0_1bs(const t_mcc*) {}
void at0_2rp(u32, u8, const t_mcc*) {}
void at0_3ip(u32, const t_mcc*) {}
bool at0_4if(u32, const t_mcc*) { return false; }
void at0_5task(const t_mcc*) {}
t_ce ga_at_cnf_err_tab[AT_NB_CNF_ERR] = {
};
const t_mcc ga_at_mcc[11] = {
    MCC_PLACEHOLDER,  // mcc_at_byte_count_ind
    MCC_PLACEHOLDER,  // mcc_at_com_info_ind
    MCC_PLACEHOLDER,  // mcc_at_com_noinfo_ind
    MCC_PLACEHOLDER,  // mcc_at_com_start_ind
    MCC_PLACEHOLDER,  // mcc_at_com_stop_ind
    MCC_PLACEHOLDER,  // mcc_at_connect_ind
    MCC_PLACEHOLDER,  // mcc_at_disconnect_ind
    MCC_PLACEHOLDER,  // mcc_at_get_permission_rsp
    MCC_PLACEHOLDER,  // mcc_at_kill_com_rsp
    MCC_PLACEHOLDER,  // mcc_at_speech_outcall_ind
    MCC_AREA_END,
};

namespace {
// The interpreter's indications and the MMI's answers.
enum : t_OperationType {
  ATP_CONNECT_IND = 0x3403, ATP_CONNECT_RSP = 0x3404, ATP_DISCONNECT_IND = 0x340B, ATP_DISCONNECT_RSP = 0x340C,
  ATP_GET_PERMISSION_IND = 0x3463, ATP_GET_PERMISSION_RSP = 0x3464,
};
struct PermissionRsp {
  t_MsgHeader s_Header;
  u8 v_InhibitActions;
};
}  // namespace

bool at9_AnswerAtpIndication(const void* pp_Message) {
  const auto* pl_Msg = static_cast<const t_MsgHeader*>(pp_Message);
  const t_ProcessIdentity vl_Mmi = rtk_MakeIdentity(rtk_IdentityInstance(pl_Msg->s_Receiver), PROCESS_MMI);
  switch (pl_Msg->v_OperationType) {
    case ATP_CONNECT_IND:
      rtk_SendMsg(vl_Mmi, pl_Msg->s_Transmitter, ATP_CONNECT_RSP);
      return true;
    case ATP_DISCONNECT_IND:
      rtk_SendMsg(vl_Mmi, pl_Msg->s_Transmitter, ATP_DISCONNECT_RSP);
      return true;
    case ATP_GET_PERMISSION_IND:
      rtk_SendMsg(vl_Mmi, pl_Msg->s_Transmitter, ATP_GET_PERMISSION_RSP, PermissionRsp{});
      return true;
    default:
      return false;
  }
}
