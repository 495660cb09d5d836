// The organiser module's plug-in entries until the module is built: requests
// go nowhere, replies and data are dropped, conditions are false, and each
// script the framework names ends at once. What the framework's start-up
// and idle screen need runs: the power-on animation (it lets the greeting
// and the start-up code check start) and the idle screen's reset test.
#include "org.h"

#include "lk7anim.h"
#include "look.h"

void org0_0init() {}
void org0_1bs(const t_mcc*) {}
void org0_2rp(u32, u8, const t_mcc*) {}
void org0_3ip(u32, const t_mcc*) {}
bool org0_4if(u32, const t_mcc* pp_Mcc) {
  enum : u16 { IF_ORG_IDLE_INIT_RESTORE = 33 };
  return pp_Mcc->v_attrib2 == IF_ORG_IDLE_INIT_RESTORE && gv_InitRestoreCount != 0;
}
void org0_5task(const t_mcc* pp_Mcc) {
  enum : u16 { TASK_ORG_POWERON_ANIMATION = 92 };
  if (pp_Mcc->v_attrib2 == TASK_ORG_POWERON_ANIMATION) lk_StartAnimation(ON_ANIMATION);
}
t_ce ga_org_cnf_err_tab[ORG_NB_CNF_ERR] = {
};
const t_mcc ga_org_mcc[8] = {
    MCC_PLACEHOLDER,  // mcc_org_main_menu
    MCC_PLACEHOLDER_RETURN,  // mcc_org_charging_percentage
    MCC_PLACEHOLDER_RETURN,  // mcc_org_charging_error
    MCC_PLACEHOLDER_RETURN,  // mcc_org_get_format
    MCC_PLACEHOLDER,  // mcc_org_alarm_by_autopower
    MCC_PLACEHOLDER,  // mcc_org_alarm_event_ind
    MCC_PLACEHOLDER,  // mcc_org_flag_init
    MCC_AREA_END,
};
