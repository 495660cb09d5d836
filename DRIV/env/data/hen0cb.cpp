// Power-chip interrupt callbacks of the environment: they run in the chip
// process's task and only post to ENV and set flags.
#include "hen0data.h"
#include "henmsg.h"
#include "rtke.h"

u8 v_hen_lowbat_interrupt;

namespace {
void SendToEnv(t_OperationType vp_Op) {
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  if (pl_Msg == nullptr) return;
  pl_Msg->v_Length = sizeof(t_MsgHeader);
  const t_ProcessIdentity vl_Env = rtk_MakeIdentity(0, PROCESS_ENV);
  Rtk05_2SendMsgToProcess(vl_Env, vl_Env, vp_Op, pl_Msg);
}
}  // namespace

void hen0_5Onkey_1s_Interrupt() {
  env_SetMobileFlag(ENV_MOBILE_ALARM, false);
  SendToEnv(HARI_ENV_ONKEY_IND);
}

void hen0_3IndicateOnkeyPressed() {
  env_SetMobileFlag(ENV_MOBILE_ALARM, false);
  SendToEnv(HARI_ENV_ONKEY_IND);
}

void hen0_8LowBat_Interrupt() {
  v_hen_lowbat_interrupt = 1;
  SendToEnv(HARI_ENV_LOWVOLT_IND);
}

void hen0_4Onkey_HL_Interrupt() {}
