// A test module in the SIM access slot: its start-up script (the answer to
// APPI_ACC_SIM_CARD_IN_IND) ends as the SIM access module's will: the
// power-on settings, animation and melody steps, MMI state 3, then the idle
// screen (the idle selection's script). The script starts of the framework
// are taken over to put it in the module's place.
#pragma once

#include "lk9scripts.h"
#include "look.h"

namespace screenacc {

inline constexpr t_mcc kStartUp[] = {
    {MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_settings, 0},
    {MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation, 0},
    {MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_melody, 0},
    {MCC_STATE, MMI_STATE_OPERATIONAL, 0, 0, 0, nullptr, 0},
    {MCC_TRANSF, 0, 0, 0, 0, mcc_lk_idle_screen, 0},
};

}  // namespace screenacc

// Starts a script as the interpreter does, the SIM access module's start-up
// being the test module's.
void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char* pp_String) {
  if (pp_Mcc == nullptr) return;
  if (pp_Mcc == mcc_acc_sim_card_in_ind) pp_Mcc = screenacc::kStartUp;
  t_me& rl_Me = gs_look.s_me;
  rl_Me.p_mcc = pp_Mcc;
  rl_Me.v_State = MCC_START;
  if (pp_String != nullptr) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_String);
  }
  lk1_2menu_edit_fsm();
}
