// What the framework calls of its parts not built yet, in one list: each
// does the least its callers need until it is built.
#include <cstring>

#include "at.h"
#include "din5reg.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk8screen.h"
#include "lk8nav.h"
#include "rtke.h"

// ---- routing, root, contexts, widget timers

// ---- editor control: no editor started
t_editor gs_Editor;
bool lk_GetInputStartState() { return gs_Editor.v_Started; }
u8 gv_DigitKeyInIdle;


// ---- flags and small services: lk2flag.cpp

// ---- what the drivers read: indicative tones on.
u8 v_MMI_InitCause;
u8 smafplaying2;
u8 mmi_quiet_mode_onoff;
u8 gv_incomingMelody_Playing;
u8 Flag_For_Yamaha_Play_Continue;

// ---- what the editor process shares with the framework's editor control
u8 gv_accept_long_key;
char input_pwd[9];
char CalculatorResultString[30];
u8 fCalculatorResult;
// ---- what routing, root and the control instructions need: no stored
// context, no menu
u8 lk_GetMenuItemCount() { return 0; }
u8 gv_TolvoLoading;

// ---- what the menus and key waits read of modules not built yet: no call
// log list of its own, no volume ramp
u8 MenuDisth_CallLog;
u8 vl_increase_vol;

// ---- power-on display state
u8 GreetingEndId, LockCheckId;
bool gv_MMIPowerOn;
char ga_EmergencyNumber[LK_EMERGENCY_NUMBER_SIZE];


