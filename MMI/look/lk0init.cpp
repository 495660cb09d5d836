// Start-up of the framework and of the application modules, power-on from
// charging, and the display process's start request.
#include <cstring>

#include "acc.h"
#include "aoc.h"
#include "at.h"
#include "call.h"
#include "cb.h"
#include "hsc.h"
#include "int.h"
#include "lk9int.h"
#include "mms.h"
#include "net.h"
#include "org.h"
#include "pap.h"
#include "phonebook.h"
#include "rtke.h"
#include "sec.h"
#include "settings.h"
#include "sms.h"
#include "smtp.h"
#include "ssmmi.h"
#include "st.h"
#include "ed.h"
#include "textentry.h"

namespace {
constexpr t_TimerID k_TimerRtcInitReq = rtk_TimerIdentity(0, PROCESS_MMI, 0x3339);
}  // namespace

// Puts the idle-screen and indicator state back to its starting values for both start paths.
// lk0_0InitLook passes true; lk0_1PowerOnLook passes false, so gv_IgnoreLongAfterShort is not
// reset there.
void lk0_IdleBookkeeping(bool vp_Init) {
  if (vp_Init) gv_IgnoreLongAfterShort = 0;
  gv_IdleSearchDisplay = 0;
  gv_MainLcdIconDisplayId = 0;
  std::memset(ga_IndicatorState, 0, sizeof ga_IndicatorState);
  gv_LastBatteryLevel = 0;
  gv_LastRssiLevel = 5;
  // Must follow the memset, which would clear this entry again.
  ga_IndicatorState[5] = 1;
  CurrentMenu = 255;
  gv_idle_inout = 1;
  gv_IdleCheck = 0;
  gv_IdleStart = 0;
  gv_AnimationTimerValue = 0;
  gv_AnimationTimerId = 0;
}

void lk0_0InitLook() {
  lk4_0InitLCD();
  GetMenuColor();
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MMI, &vl_Instance);
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  acc0_0init();
  aoc0_0init();
  cal0_0init();
  cb0_0init();
  dir0_0init();
  ed0_0init();
  net0_0init();
  pap0_0init();
  sec0_0init();
  set0_0init();
  org0_0init();
  sms0_0init();
  ss0_0init();
  st0_0init();
  at0_0init();
  smtp0_0init();
  int0_0init();
  mms0_0init();
  // Runs after the module inits, so values they leave in the idle variables are overwritten here.
  lk0_IdleBookkeeping(true);
  lk6_ClearOneContext(3, 0);
  lk2_InitTimer();
  lk_InitIndicator();
  // ORed in, so flag bits that are already set survive.
  gs_look.v_flag |= LK_FLAG_STARTED;
  RTC_StopReq();
  gv_DisplayOns = 0;
  gv_CallRecording = 0;
  gv_Lowbattery_off = 0;
}

// Repeats the state reset without the LCD, state machine and module initialisation of
// lk0_0InitLook. Unlike that path it also clears gv_StartUpCause and gv_ClockEventCount, and does
// not itself assign gv_Lowbattery_off.
void lk0_1PowerOnLook() {
  gv_StartUpCause = 0;
  lk0_IdleBookkeeping(false);
  lk6_ClearOneContext(3, 0);
  lk_SetIndicatorFlag(nullptr, 0);
  gv_ClockEventCount = 0;
  gv_DisplayOns = 0;
  gs_look.v_flag |= LK_FLAG_STARTED;
  RtkStopTimer(k_TimerRtcInitReq);
  RTC_StopReq();
}
