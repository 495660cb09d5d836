// Organiser application: what the drivers call of it.
#pragma once

#include "rtkgener.h"

// Weekday of a date, 0 Sunday .. 6 Saturday; 0 for a year outside 1-9999
// or a month outside 1-12.
u8 org_GetWhatDay(u16 vp_Year, u8 vp_Month, u8 vp_Day);
// The organiser reloads its alarms (after the date was set).
void Org_ReloadAlarm();
