// What the PC companion's command handlers share: requests to the MMI and
// the ends of a command (a result, an extended error, an answer line then
// OK, or a wait for the MMI's confirmation).
#pragma once

#include "atp9int.h"

namespace atppc {

template <class T>
void ToMmi(u16 vp_Op, const T& r) {
  atp5_350Send(PROCESS_MMI, static_cast<t_OperationType>(vp_Op), &r, sizeof r);
}
template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}
// The PC is reading or changing what the MMI keeps.
inline void Sync() {
  const t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_MMI, APPI_KVRPL_SYNC_IND, &sl_Ind, sizeof sl_Ind);
  atp5_SendKvrplSync();
}
inline u8 Wait() {
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}
inline u16 Header() {
  v_atp_ResultCut = 0;
  return atp3_214FillExtendedCmdResult(0);
}
inline u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
inline u16 NumberComma(u16 pos, u32 v) { return atp3_211FillIntegerAndComa(v, pos); }

inline const t_OperationDescriptor* Done(u8 vp_Result) {
  v_atp_ReturnState = ATP_RET_DONE;
  atp1_102SendResult(vp_Result, ATP_ERR_PLAIN);
  return a_atp_Idle;
}
inline const t_OperationDescriptor* Cme(u16 vp_Error) {
  v_atp_ReturnState = ATP_RET_DONE;
  atp1_CmeResult(vp_Error);
  return a_atp_Idle;
}
// An answer line (ended by the caller's last value), then OK.
inline const t_OperationDescriptor* LineAndOk(u16 n) {
  if (atp3_231CrlfSendString(n) != ATP_OK) return Done(ATP_ERROR);
  return Done(ATP_OK);
}

}  // namespace atppc
