// The script interpreter: the framework's and the script's initial state,
// the run loop, starting a script, and the instructions of flow control
// (start, call, return, exit).
#include <cstring>

#include "din3gd.h"
#include "lk9int.h"
#include "trace.h"

namespace {

constexpr u8 k_NbBlankStrings = 7;

// Where a script goes on: the record at p_mcc, or the end of the script
// when there is none or it is the end of a module's area (a script whose
// last conditional leads nowhere stops there, not in what follows).
bool Continue(t_me* pp_Me) {
  if (pp_Me->p_mcc == nullptr || pp_Me->p_mcc->v_ctrl_code == MCC_ZERO_S) return false;
  pp_Me->v_State = pp_Me->p_mcc->v_ctrl_code;
  return true;
}

void EndScript(t_me* pp_Me) {
  pp_Me->v_CallStackIndex = 0;
  pp_Me->v_State = MCC_ZERO_S;
  pp_Me->v_MsgToBeRestored = LK_RESTORE_ALL;
}

}  // namespace

void lk2_10init_mmi_root_fsm() {
  std::memset(&gs_InterfaceLookSg, 0, sizeof gs_InterfaceLookSg);
  std::memset(&gs_look, 0, sizeof gs_look);
  gs_look.v_State = MMI_STATE_INIT;
  gs_look.v_flag = 0;
  for (u8 i = 0; i < k_NbBlankStrings; ++i) std::memset(gs_look.s_me.a_String[i], ' ', LK_STRING_SIZE);
}

void lk2_11init_menu_edit_fsm() {
  gs_look.s_me.v_State = MCC_ZERO_S;
  lk3_0InitEditBuffer();
}

u8 lk1_2menu_edit_fsm() {
  t_me* pl_Me = &gs_look.s_me;
  for (;;) {
    if (pl_Me->v_State >= NB_MCC_CMD) return 1;
    const u8 r = static_cast<u8>(mcc_proc[pl_Me->v_State].p_Handler(pl_Me));
    if (r != 0) {
      if (IsTraceEnable())
        tra1_3trace(PROCESS_MMI, "Y_End of v_Status(%d) , MCC (%s) : Consume -> 1 , Pass -> 2", r,
                    pl_Me->v_State < NB_MCC_CMD ? mcc_proc[pl_Me->v_State].p_Name : "");
      return r;
    }
    if (!Continue(pl_Me)) {
      // The script ran off its end (no record, or the end of its area).
      EndScript(pl_Me);
      return 1;
    }
  }
}

void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char* pp_String) {
  if (pp_Mcc == nullptr) return;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "Y_Start_lk2_12start_menu_edit_fsm()");
  t_me& rl_Me = gs_look.s_me;
  rl_Me.p_mcc = pp_Mcc;
  rl_Me.v_State = MCC_START;
  if (pp_String != nullptr) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_String);
  }
  lk1_2menu_edit_fsm();
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "Y_End_lk2_12start_menu_edit_fsm()");
}

u32 lk1_run_mcc(u32 vp_Opcode, t_me* pp_Me) {
  if (vp_Opcode >= NB_MCC_CMD) return 1;
  return mcc_proc[vp_Opcode].p_Handler(pp_Me);
}

// ---------------------------------------------------------------- handlers

u16 lk2_MccZeroS(t_me* pp_Me) {
  pp_Me->v_IfCondition = 0;
  pp_Me->v_OpenedWithEditStart = false;
  pp_Me->v_LongKeyFlag = 0;
  return 2;
}

u16 lk2_MccStart(t_me* pp_Me) {
  pp_Me->v_CallStackIndex = 0;
  return 0;
}

u16 lk2_MccTransf(t_me* pp_Me) {
  pp_Me->p_mcc = pp_Me->p_mcc->p_link;
  return 0;
}

bool lk2_PushCall(t_me* pp_Me, u32 vp_OverflowCode) {
  if (pp_Me->v_CallStackIndex >= LK_CALL_STACK) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_OverflowCode);
    return false;
  }
  pp_Me->a_CallStack[pp_Me->v_CallStackIndex++] = {pp_Me->p_mcc, pp_Me->v_IfCondition != 0};
  pp_Me->p_mcc = pp_Me->p_mcc->p_link;
  return true;
}

u16 lk2_MccCall(t_me* pp_Me) { return lk2_PushCall(pp_Me, LK_GD_CALL_OVERFLOW) ? 0 : 1; }

u16 lk2_MccReturn(t_me* pp_Me) {
  if (pp_Me->v_CallStackIndex == 0) {
    pp_Me->v_State = MCC_ZERO_S;
    pp_Me->v_MsgToBeRestored = LK_RESTORE_ALL;
    return 1;
  }
  const t_call_stack& rl_Top = pp_Me->a_CallStack[--pp_Me->v_CallStackIndex];
  pp_Me->v_IfCondition = rl_Top.v_IfCondition;
  pp_Me->p_mcc = rl_Top.p_mcc + 1;
  return 0;
}

u16 lk2_MccExit(t_me* pp_Me) {
  EndScript(pp_Me);
  gv_idle_inout = 1;
  return 1;
}

u16 lk2_MccExitToRoot(t_me* pp_Me) {
  EndScript(pp_Me);
  gv_idle_inout = 1;
  return 2;
}

// An instruction not built yet: traced, the message consumed.
u16 lk2_MccNotBuilt(t_me* pp_Me) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "%s: not built", mcc_proc[pp_Me->v_State].p_Name);
  return 1;
}
