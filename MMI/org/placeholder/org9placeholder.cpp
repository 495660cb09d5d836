// The organiser until it is built: the weekday of a date (Gregorian) and no
// alarms of its own to reload.
#include "org.h"

u8 org_GetWhatDay(u16 vp_Year, u8 vp_Month, u8 vp_Day) {
  if (vp_Year < 1 || vp_Year > 9999 || vp_Month < 1 || vp_Month > 12) return 0;
  static const u8 k_Offset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  u32 y = vp_Year;
  if (vp_Month < 3) --y;
  return static_cast<u8>((y + y / 4 - y / 100 + y / 400 + k_Offset[vp_Month - 1] + vp_Day) % 7);
}

void Org_ReloadAlarm() {}
// No stored alarms, nothing snoozed or played, never switched on by one.
void HEE_ReadAlarm(u8* pp_Out, u8) {
  for (u8 i = 0; i < 14; ++i) pp_Out[i] = 0;
}
void Org_SaveAlarmSnooze(u8) {}
void Org_PlayMelody(u8) {}
bool Org_IsAutopowerOn() { return false; }
bool fTimerOn;
u8 nbStop;
u8 gv_alarming;
