// What the module's test reads and writes of the framework (its header
// and the IrMC records name one message alike, so apart).
#include <string>

#include "look.h"

void smtptest_SetEntry(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}
void smtptest_ClearEntry() { lk3_0InitEditBuffer(); }
std::string smtptest_ErrorText(u16 vp_Op) {
  const char* t = lk2_13ErrorText(vp_Op, 0, 0, 19);
  return t != nullptr ? t : "";
}
// The message the framework is handling.
void smtptest_Current(u16 vp_Op, u32 vp_Msg) {
  s_mes = {};
  s_mes.v_OperationType = vp_Op;
  s_mes.v_Inparam = vp_Msg;
}
// The interpreter: a script started in the operational state, a reply or
// indication handed to it, what it waits in.
void smtptest_Start(const t_mcc* pp_Script) {
  lk2_11init_menu_edit_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  s_mes = {};
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}
void smtptest_Deliver(u16 vp_Op, u8 vp_Kind, u32 vp_Msg) {
  s_mes = {};
  s_mes.v_OperationType = vp_Op;
  s_mes.v_MessageType = vp_Kind;
  s_mes.v_Inparam = vp_Msg;
  lk1_2menu_edit_fsm();
}
void smtptest_StopScripts() {
  lk2_11init_menu_edit_fsm();
  s_mes = {};
}
// An editor started or being started.
bool smtptest_InEditor() { return gs_look.s_me.v_State == MCC_EDIT_S || gs_look.s_me.v_State == MCC_EDIT_START_S; }
// The text of the report shown, 0 without one.
u16 smtptest_ReportText() {
  return gs_look.s_me.v_State == MCC_REPORT_S && gs_look.s_me.p_mcc != nullptr ? gs_look.s_me.p_mcc->v_attrib4 : 0;
}
