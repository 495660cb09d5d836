// The framework's state and its start-up bookkeeping.
#include "look.h"

// lk0_IdleBookkeeping gives many of these globals their working values; before that the plain
// integers hold zero, except gv_ShowCallerInfo, which starts at 1.
t_look gs_look;

u8 gv_idle_inout;
u16 gv_ShowCallerInfo = 1;
u8 gv_idle_cb_update;
u8 powerinputkeycheckflag;
u8 ga_IndicatorState[LK_NB_INDICATOR_STATE];
u8 gv_IgnoreLongAfterShort, gv_IdleSearchDisplay, gv_MainLcdIconDisplayId, gv_LastBatteryLevel, gv_LastRssiLevel,
    CurrentMenu, gv_IdleCheck, gv_IdleStart, gv_AnimationTimerId;
u16 gv_AnimationTimerValue;
u8 gv_DisplayOns, gv_CallRecording, gv_StartUpCause, gv_ClockEventCount;
