// Placeholders for the services of modules that are not built yet (see
// hen8absent.h).
#include "hen8absent.h"

#include "hen0data.h"

// ---- Accessory detection ---------------------------------------------------
u8 hacd0_20HeadSetState() { return env_DeviceFlag(ENV_DEVICE_EARJACK) ? 1 : 0; }

// ---- MMI, messaging ---------------------------------------------------------
bool v_hen8_MmiAlarmState, v_hen8_MmiInCall, v_hen8_MmiIdleMenu = true;
bool lk_IsAlarmOrTimeoutState() { return v_hen8_MmiAlarmState; }
bool CheckInCallState() { return v_hen8_MmiInCall; }
bool CheckIdleMenu() { return v_hen8_MmiIdleMenu; }
bool ForbidKeyImageNavi;
