// Services of modules that are not built yet, as the keyboard uses them.
// Each has a placeholder in hen8absent.cpp (library henabsent) that does
// the least its callers need; a module that builds the real one removes
// its placeholder here.
#pragma once

#include "din0start.h"
#include "din1int.h"
#include "din3gd.h"
#include "din8absent.h"
#include "heci.h"
#include "hfda.h"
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
