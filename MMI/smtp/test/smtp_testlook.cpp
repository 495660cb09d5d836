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
