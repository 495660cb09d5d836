// The MMI until it is built: idle, no call, no alarm; the date reads 0.
#include "look.h"

u8 v_MMI_InitCause;
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
u8 smafplaying2;
void lk4_13TimerInterrupt() {}
bool lk_IsAlarmOrTimeoutState() { return false; }
bool CheckInCallState() { return false; }
bool CheckIdleMenu() { return true; }
