// Factory-test SIM family: restarts the card driver, then asks SIM access
// for a session and answers the PC with its outcome.
#include "din3gd.h"
#include "rtke.h"
#include "sapi.h"
#include "tatmain.h"

namespace {

// The card driver's (re)initialisation request, header only.
enum : t_OperationType { TDA_INIT_REQ = 0x1200 };

t_TimerID SimTimer() { return rtk_TimerIdentity(0, PROCESS_TAT, TAT_TIMER_SIM); }

void SendHeader(u8 vp_From, u8 vp_To, t_OperationType vp_Op) {
  t_MsgHeader* m = tattop_NewMsg(sizeof(t_MsgHeader));
  if (m == nullptr) return;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

}  // namespace

const t_OperationDescriptor* tat80_00SemSIMMain(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < TATTOP_COMMAND_END || tattop_Get16(m, TATTOP_COMMAND) != TATSIM_TEST) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, m->v_Length < TATTOP_COMMAND_END ? u32{TATMAIN_GD_SHORT}
                                                                              : u32{TATSIM_GD_HANDLER});
    return tat1_01SemUnknownEvent(pp_Object);
  }
  SendHeader(PROCESS_SAP, PROCESS_HSMC, TDA_INIT_REQ);
  RtkStopTimer(SimTimer());
  RtkStartTimer(SimTimer(), Rtk06_3DetermineTaskNumber(PROCESS_TAT), TATSIM_TIMER_TICKS, RTK_TIMER_ONE_SHOT, 0);
  return nullptr;
}

const t_OperationDescriptor* tat80_01SemTimerSIM(t_RtkObject* pp_Object) {
  // A message that carries the timer's operation is not its expiry.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return tat1_01SemUnknownEvent(pp_Object);
  SendHeader(PROCESS_TAT, PROCESS_SAP, MOBI_SAP_SIM_SESSION_REQ);
  return s_tat_WAIT_SAP;
}

const t_OperationDescriptor* tat80_02SemAnswerPC(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A confirmation too short to say the session opened is a failure.
  const bool vl_Ok = m->v_Length >= sizeof(t_sap_SimSessionCnf) &&
                     reinterpret_cast<const t_sap_SimSessionCnf*>(m)->v_SimSessionOK == 1;
  t_MsgHeader* a = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  if (a == nullptr) return nullptr;
  tattop_Bytes(a)[TATTOP_ERROR] = vl_Ok ? TAT_ERR_NONE : TAT_ERR_FAILED;
  tattop_AnswerTo(rtk_MakeIdentity(0, PROCESS_MIS), TATSIM_TEST, a);
  return nullptr;
}
