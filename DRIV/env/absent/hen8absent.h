// Services of modules that are not built yet, as the keyboard uses them.
// Each has a placeholder in hen8absent.cpp (library henabsent) that does
// the least its callers need; a module that builds the real one removes
// its placeholder here.
#pragma once

#include "bai.h"
#include "din0state.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din8absent.h"
#include "dsmc.h"
#include "heci.h"
#include "hfda.h"
#include "hsmc.h"
#include "rtkgener.h"

// ---- Accessory detection ---------------------------------------------------
u8 hacd0_20HeadSetState();  // 1: a headset is plugged

// ---- MMI, messaging ---------------------------------------------------------
bool lk_IsAlarmOrTimeoutState();
bool CheckInCallState();
bool CheckIdleMenu();
extern bool ForbidKeyImageNavi;
// What the placeholder MMI answers (tests set them).
extern bool v_hen8_MmiAlarmState, v_hen8_MmiInCall, v_hen8_MmiIdleMenu;

// ---- Layer 1 and DSP, audio interface ---------------------------------------
void DSP7_0InitAll(u32 vp_Mode);
void l1s58_9TdmaInterrupt();
void l1s60_0HandleResults();
void DSP0_3Send();

// ---- Power saving, trace transport --------------------------------------------
extern u32 v_dpw_FrameInterruptInSleep;
extern u16 v_dpw_AskedSleepTime;
extern u8 kidTraceEnable;
extern u8 v_E2pInitialised;

// ---- SIM, serial link, processor link, settings ---------------------------------
void dsl0_9ActivatedDriver();
void dsl0_8DeactivatedDriver();
u8 Tipc7_21GetStartType();
u8 Tipc7_23GetRamumpOn();
u32 Tipc7_25GetBDCause();
void Tipc10_SetCalCheck();
void set0_02init();
extern u8 v_hee_CRTP_SleepMode;

// ---- Factory test ---------------------------------------------------------------
void tat0_05TatConfiguration();
void tat1_06Idle();
void tat0_07TatModeDisplay();
void tat1_02BackGroundLoop(u8 vp_A, u8 vp_B);

// ---- Accessory detection ---------------------------------------------------------
u8 hacd0_13ChargerState();  // 1: a charger is plugged
extern u8 v_hacd_BackchargingState;

// Calls of the placeholders above, for tests: how many times each ran.
struct t_hen8_Calls {
  u32 DSP7_0InitAll, dsl0_9ActivatedDriver, set0_02init, Tipc10_SetCalCheck, tat0_05TatConfiguration, tat0_07TatModeDisplay, tat1_02BackGroundLoop;
};
extern t_hen8_Calls s_hen8_Calls;
