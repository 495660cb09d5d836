// Power-chip interrupt callbacks of the environment: they run in the chip
// process's task and only post to ENV and set flags.
#include "hen0data.h"
#include "henmsg.h"
#include "rtke.h"

u8 v_hen_lowbat_interrupt;

namespace {
void SendToEnv(t_OperationType vp_Op) {
  const t_ProcessIdentity vl_Env = rtk_MakeIdentity(0, PROCESS_ENV);
  rtk_SendMsg(vl_Env, vl_Env, vp_Op);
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
