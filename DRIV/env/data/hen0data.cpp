/*
 * Defines the environment state that other modules share through hen0data.h.
 */
#include "hen0data.h"

t_env_MobileState s_env_MobileState;
t_env_DeviceStatus s_env_DeviceStatus;
u8 v_hen_HW_ModuleTest;
