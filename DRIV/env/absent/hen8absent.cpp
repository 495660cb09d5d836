// Placeholders for the services of modules that are not built yet (see
// hen8absent.h).
#include "hen8absent.h"

#include "hen0data.h"

// ---- Accessory detection ---------------------------------------------------
u8 hacd0_20HeadSetState() { return env_DeviceFlag(ENV_DEVICE_EARJACK) ? 1 : 0; }

// ---- MMI, messaging ---------------------------------------------------------
bool v_hen8_MmiAlarmState, v_hen8_MmiInCall, v_hen8_MmiIdleMenu = true;
// Each of the three answers is the flag itself, read at the moment of the call, so a test can
// change it between two calls. Left alone, they say no alarm, no call and the idle menu showing.
bool lk_IsAlarmOrTimeoutState() { return v_hen8_MmiAlarmState; }
bool CheckInCallState() { return v_hen8_MmiInCall; }
bool CheckIdleMenu() { return v_hen8_MmiIdleMenu; }
bool ForbidKeyImageNavi;

// Starts at zero and is only counted up here, so a test that runs after others compares with an
// earlier reading or clears the struct itself.
t_hen8_Calls s_hen8_Calls;

// ---- Layer 1 and DSP, audio interface ---------------------------------------
void DSP7_0InitAll(u32) { ++s_hen8_Calls.DSP7_0InitAll; }
void l1s58_9TdmaInterrupt() {}
void l1s60_0HandleResults() {}
void DSP0_3Send() {}

// ---- Power saving, trace transport --------------------------------------------
u32 v_dpw_FrameInterruptInSleep;
u16 v_dpw_AskedSleepTime;
u8 kidTraceEnable;
u8 v_E2pInitialised;

// ---- SIM, serial link, processor link, settings ---------------------------------
void dsl0_9ActivatedDriver() { ++s_hen8_Calls.dsl0_9ActivatedDriver; }
// Not counted, unlike its partner above: a test can see activations in s_hen8_Calls but no
// deactivations.
void dsl0_8DeactivatedDriver() {}
u8 Tipc7_21GetStartType() { return 0; }
u8 Tipc7_23GetRamumpOn() { return 0; }
u32 Tipc7_25GetBDCause() { return 0; }
void Tipc10_SetCalCheck() { ++s_hen8_Calls.Tipc10_SetCalCheck; }
void set0_02init() { ++s_hen8_Calls.set0_02init; }
u8 v_hee_CRTP_SleepMode;

// ---- Factory test ---------------------------------------------------------------
void tat0_05TatConfiguration() { ++s_hen8_Calls.tat0_05TatConfiguration; }
void tat1_06Idle() {}
void tat0_07TatModeDisplay() { ++s_hen8_Calls.tat0_07TatModeDisplay; }
// Both arguments are dropped; only the number of calls is kept.
void tat1_02BackGroundLoop(u8, u8) { ++s_hen8_Calls.tat1_02BackGroundLoop; }

// ---- Accessory detection ---------------------------------------------------------
u8 hacd0_13ChargerState() { return env_DeviceFlag(ENV_DEVICE_CHARGER) ? 1 : 0; }
u8 v_hacd_BackchargingState;
