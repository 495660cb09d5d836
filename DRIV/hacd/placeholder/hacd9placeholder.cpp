// Accessory detection until it is built: the environment's device flags
// answer.
#include "hacd.h"

#include "hen0data.h"

u8 v_hacd_BackchargingState;
u8 hacd0_20HeadSetState() { return env_DeviceFlag(ENV_DEVICE_EARJACK) ? 1 : 0; }
u8 hacd0_13ChargerState() { return env_DeviceFlag(ENV_DEVICE_CHARGER) ? 1 : 0; }
