// The MMS module's plug-in entries: the start frees the transfer lists;
// until their Parts are built, requests go nowhere, replies, data and
// actions are dropped, conditions are false, and each script the framework
// names ends at once.
#include "look.h"
#include "mms.h"
#include "mmsdual.h"

void mms0_0init() {
  mms3_12SetRetrievingList(0xFFFFFFFF, 1);
  for (t_MmsSendingList& e : ga_SendingList) e = {0xFFFFFFFF, false, 0, 0};
}
void mms0_1bs(const t_mcc*) {}
void mms0_2rp(u32, u8, const t_mcc*) {}
void mms0_3ip(u32, const t_mcc*) {}
bool mms0_4if(u32, const t_mcc*) { return false; }
void mms0_5task(const t_mcc*) {}
t_ce ga_mms_cnf_err_tab[MMS_NB_CNF_ERR] = {
};
const t_mcc ga_mms_mcc[7] = {
    MCC_PLACEHOLDER,  // mcc_mms_menu_msgbox_list_reload
    MCC_PLACEHOLDER,  // mcc_mms_icon
    MCC_PLACEHOLDER,  // mcc_mms_look_flag
    MCC_PLACEHOLDER,  // mcc_mms_notification
    MCC_PLACEHOLDER,  // mcc_mms_notification_on
    MCC_PLACEHOLDER,  // mcc_mms_notification_view
    MCC_AREA_END,
};
bool mms3_50CheckBSRPMessage(const st_mes*) { return false; }
// Until the reply processing is built, the exchange with the master takes
// what concerns it, where the MMS processes started it.
void mms3_51ProcessMessage(const st_mes* pp_Mes) {
  if (gp_mms18_MmiMessage != nullptr && pp_Mes != nullptr && !pp_Mes->v_IsTimer && pp_Mes->v_Inparam != 0)
    gp_mms18_MmiMessage(static_cast<const t_MsgHeader*>(rtk_U32ToPtr(pp_Mes->v_Inparam)));
}
