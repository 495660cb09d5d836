// Organiser module: start-up, the clock requests and reply, conditions and
// actions of the organiser's scripts, stored alarms armed in the clock
// driver, snooze and the alarm signal.
#include <cstdio>
#include <cstring>

#include "acc.h"
#include "hcl.h"
#include "hen.h"
#include "hfda.h"
#include "lk4idle.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "look.h"
#include "bnx.h"
#include "din0state.h"
#include "melody.h"
#include "pap.h"
#include "orgint.h"
#include "orgpick.h"
#include "settings.h"
#include "setint.h"

u8 gv_DontUpdateTime, DateTimeInputTitle, fDspTimer, fTimeout, gv_OrgInvalid, gv_AmPm;
u32 org_sec, sec;
// Both fields hold one fixed form whatever the display formats are: 24-hour "HH:MM" with its
// terminator, and "DD/MM/YYYY". Code that reads them therefore parses with format 0.
char ga_OrgTimeField[6], ga_OrgDateField[50];
u8 gv_OrgAlarmCurSelect, gv_OrgAlarmNoDay;
// One mark per row of the day list; the loops of actions 46 and 51 stop at the same nine.
u8 ga_OrgDayMarks[9];
bool fTimerOn;
u8 nbStop;
u8 gv_alarming;

namespace {

enum : u8 { AUTOPOWER_CAUSE_A = 65, AUTOPOWER_CAUSE_B = 193 };
enum : u8 { ORG_RP_CNF = 1 };
// The first three are bases to which a setting is added: TimeFormat 1 gives text 860, DateFormat 1
// gives 862 and home city 5 gives 828. The texts must stay in that order.
enum : u16 { TXT_CITY = 823, TXT_24H = 859, TXT_DDMM = 861, TXT_OFF = 927 };
enum : u8 { ICON_ALARM_ON = 18, ICON_ALARM_OFF = 19 };


void SendClk(t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CLK), vp_Op);
}

void SendSetup(const Date_t& d, u8 vp_Hrs, u8 vp_Mins) {
  t_clk_MobiTimeDateSetupReq r{};
  r.s_DateTime = gda_MakeDate(d.year, d.month, d.day, vp_Hrs, vp_Mins);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CLK), MOBI_CLK_TIME_DATE_SETUP_REQ, r, 16);
}

// The set request from the edited fields ("DD/MM/YYYY", "HH:MM"); a field
// that does not parse sends nothing.
void SendSetupFromFields() {
  Date_t d{};
  u8 h = 0, m = 0;
  // Both fields must parse before anything is sent, which is why StoreTime and StoreDate each fill
  // the other field from the clock.
  if (!org_ParseDate(ga_OrgDateField, 0, &d) || !org_ParseTime(ga_OrgTimeField, 0, 0, &h, &m)) return;
  SendSetup(d, h, m);
}

void DateField(const Date_t& d) {
  std::snprintf(ga_OrgDateField, sizeof ga_OrgDateField, "%02u/%02u/%04u", unsigned{d.day}, unsigned{d.month},
                unsigned{d.year});
}
void TimeField(u8 h, u8 m) {
  // The remainder by 100 keeps each number to two digits, so the text fits the six bytes.
  std::snprintf(ga_OrgTimeField, sizeof ga_OrgTimeField, "%02u:%02u", unsigned{h % 100u}, unsigned{m % 100u});
}

// Goes back to the first entry before reading, and turns a null result into an empty text so that
// callers can copy or test it directly.
const char* Buffer() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "";
}
void ToEditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

u8 ListIndex() { return static_cast<u8>(DspList.CurList); }

void AddText(u16 vp_Item, const char* pp_Text, u8 vp_Icon = 0) {
  AddList(&DspList, vp_Item, LK_ADD_VALUE, const_cast<char*>(pp_Text), vp_Icon);
}

// 12-hour text of a 24-hour time ("hh:mm"), and whether it is PM.
bool TwelveHour(u8 h, u8 m, char* pp_Out, size_t vp_Size) {
  const bool pm = h >= 12;
  // Hours 0 and 12 both leave remainder 0 and are shown as 12: 00:05 gives "12:05" and false,
  // 13:05 gives "01:05" and true.
  u8 h12 = static_cast<u8>(h % 12);
  if (h12 == 0) h12 = 12;
  std::snprintf(pp_Out, vp_Size, "%02u:%02u", unsigned{h12}, unsigned{m});
  return pm;
}

void ReadClock() {
  RtcGetDate(&Org_SysDate);
  RtcGetTime(&Org_SysTime);
}

u8* Block(u16 vp_Block) { return hfd2_30ReadBlockNameInRamImage(vp_Block); }

void ReadFormat() {
  // Without the block the three settings keep their present values. Time and date formats are
  // reduced to 0 or 1, as they are added to text numbers and used as list rows.
  if (const u8* p = Block(ORG_BLOCK_FORMAT)) {
    LcdPattern = p[0];
    TimeFormat = p[1] != 0 ? 1 : 0;
    DateFormat = p[2] != 0 ? 1 : 0;
  }
}
void SaveFormat() {
  u8 r[4] = {LcdPattern, TimeFormat, DateFormat, 0};
  hfd2_31SaveBlockNameInRamImage(ORG_BLOCK_FORMAT, r);
}

void LoadWorldTime() {
  t_DspWorldTime& w = DspWorldTime;
  // Clears the whole structure, the shown date and time included; without a stored block the home
  // city is 0 and no city has daylight saving.
  w = t_DspWorldTime{};
  if (const u8* p = Block(ORG_BLOCK_WORLD_TIME)) org_DecodeWorldTime(p, &w.v_Home, w.a_Dst);
  w.v_City = w.v_Home;
}
void SaveWorldTime() {
  u8 r[ORG_WT_RECORD];
  org_EncodeWorldTime(DspWorldTime.v_Home, DspWorldTime.a_Dst, r);
  hfd2_31SaveBlockNameInRamImage(ORG_BLOCK_WORLD_TIME, r);
}

// The shown city's date and time from the clock.
void WorldTimeNow() {
  t_DspWorldTime& w = DspWorldTime;
  ReadClock();
  w.s_Date = Org_SysDate;
  w.s_Time = Org_SysTime;
  // The clock runs on the home city's time, so the shift is the difference from home to the shown
  // city.
  lk_ShiftDateTime(&w.s_Date, &w.s_Time, lk_WorldTimeDiff(w.v_Home, w.v_City));
}

RTC_Alarm_t MakeAlarm(const Date_t& d, u8 h, u8 m, u8 mode, u8 days, u8 index) {
  // Seconds stay 0 here; the snooze fills them in afterwards. The date is only a starting point
  // for the stored alarms, whose callers pass the result through ChangeNextAlarm.
  RTC_Alarm_t a{};
  a.date.year = d.year, a.date.month = d.month, a.date.day = d.day, a.date.weekday = d.weekday;
  a.time.hrs = h, a.time.mins = m;
  a.enable = 1, a.state = 1, a.mode = mode, a.descIndex = index, a.DayOfAlarm = days;
  return a;
}

// Mode 2 needs no days, while mode 1 needs at least one day bit: mode 1 with days 0 is stored but
// not armed.
bool Armable(u8 mode, u8 days) { return mode == 2 || (mode == 1 && days != 0); }

// Run after the driver's alarms have been changed, so that the checker works on the new set.
void CheckAlarms() {
  RTC_ClearAlarm();
  RTC_AlarmChecker();
}

// Arms DspAlarm in the driver and stores it.
void SaveAlarm() {
  t_DspAlarm& a = DspAlarm;
  // A kind outside the three alarms falls back to the last one, index 2, here and in DeleteAlarm;
  // LoadAlarm falls back to 0 instead.
  const u8 index = a.v_Kind < ORG_NB_ALARMS ? a.v_Kind : 2;
  // Any marked day forces mode 1, so the days win over a mode left from before. This must precede
  // MakeAlarm, which copies the mode.
  if (a.v_Days != 0) a.v_Mode = 1;
  Date_t today{};
  RtcGetDate(&today);
  const RTC_Alarm_t al = MakeAlarm(today, a.s_Time.hrs, a.s_Time.mins, a.v_Mode, a.v_Days, index);
  if (Armable(a.v_Mode, a.v_Days)) {
    RTC_Alarm_t next = ChangeNextAlarm(al);
    RTC_AddAlarm(&next);
    // Saving the first alarm also drops a pending snooze.
    if (index == 0) {
      RTC_DeleteSnooze();
      RTC_RemoveAlarm(a.v_Mode, ORG_SNOOZE_INDEX);
    }
    CheckAlarms();
  }
  a.v_Enabled = 1;
  // The record is written even when the alarm could not be armed, so the screen shows it as set.
  org_WriteAlarm(index, t_OrgAlarm{1, a.s_Time.hrs, a.s_Time.mins, a.v_Mode, a.v_Days, 0});
}

void DeleteAlarm() {
  const u8 index = DspAlarm.v_Kind < ORG_NB_ALARMS ? DspAlarm.v_Kind : 2;
  SetCurList(index);
  // The record is read back and only its set flag is cleared, so the time, mode and days survive
  // and LoadAlarm offers them again when the alarm is next edited.
  t_OrgAlarm r = org_ReadAlarm(index);
  r.v_Set = 0;
  org_WriteAlarm(index, r);
  DspAlarm.v_Enabled = 0;
  // Removed under both modes, so the driver entry goes whichever mode it was armed with.
  RTC_RemoveAlarm(1, index);
  RTC_RemoveAlarm(2, index);
  if (index == 0) {
    RTC_DeleteSnooze();
    RTC_RemoveAlarm(1, ORG_SNOOZE_INDEX);
  }
  CheckAlarms();
}

void LoadAlarm(u8 vp_Index) {
  const u8 index = vp_Index < ORG_NB_ALARMS ? vp_Index : 0;
  const t_OrgAlarm r = org_ReadAlarm(index);
  t_DspAlarm& a = DspAlarm;
  a = t_DspAlarm{};
  a.v_Kind = index;
  a.v_Enabled = r.v_Set;
  // A stored hour or minute out of range becomes 0, so a record holding 24:70 is shown as 00:00.
  // The AM/PM flag is then derived from the corrected hour.
  a.s_Time.hrs = r.v_Hrs < 24 ? r.v_Hrs : 0;
  a.s_Time.mins = r.v_Mins < 60 ? r.v_Mins : 0;
  a.s_Time.hrs_AM_PM = a.s_Time.hrs >= 12;
  a.v_Mode = r.v_Mode;
  a.v_Days = r.v_Days;
  // Clears the mark left by an earlier day selection, which condition 14 reports.
  gv_OrgAlarmNoDay = 0;
}

bool AnyAlarmSet() {
  for (u8 i = 0; i < ORG_NB_ALARMS; ++i)
    if (org_ReadAlarm(i).v_Set != 0) return true;
  return false;
}

void StoreTime() {
  u8 h = 0, m = 0;
  char al_Text[6] = {};
  // Copies at most five characters into a zeroed six-byte array, so the text is terminated even
  // when the entry is longer.
  std::strncpy(al_Text, Buffer(), 5);
  if (!org_ParseTime(al_Text, TimeFormat, gv_AmPm, &h, &m)) {
    // The fields keep their former text on a failed parse. Success does not reset the flag;
    // actions 12 and 13 do, and conditions 0 and 1 read it.
    gv_OrgInvalid = 1;
    return;
  }
  TimeField(h, m);
  ReadClock();
  // Fills the date from the clock, because the set request needs both fields and only the time was
  // edited.
  DateField(Org_SysDate);
}

void StoreDate() {
  Date_t d{};
  char al_Text[50] = {};
  std::strncpy(al_Text, Buffer(), 49);
  if (!org_ParseDate(al_Text, DateFormat, &d)) {
    gv_OrgInvalid = 1;
    return;
  }
  DateField(d);
  ReadClock();
  // The mirror of StoreTime: the date was edited, so the time comes from the clock.
  TimeField(Org_SysTime.hrs, Org_SysTime.mins);
}

void PutTime(u8 h, u8 m) {
  char al_Text[8];
  if (TimeFormat == 1) {
    // In 12-hour form the text carries no AM/PM, so the list cursor does: row 1 for PM, row 0 for
    // AM. 15:20 writes "03:20" and selects row 1.
    SetCurList(TwelveHour(h, m, al_Text, sizeof al_Text) ? 1 : 0);
  } else {
    std::snprintf(al_Text, sizeof al_Text, "%02u:%02u", unsigned{h}, unsigned{m});
  }
  ToEditBuffer(al_Text);
}

void GetCurClk(u16 a3) {
  ReadClock();
  switch (a3) {
    case 2: TimeField(Org_SysTime.hrs, Org_SysTime.mins); break;
    case 3: DateField(Org_SysDate); break;
    case 5:
      DspWorldTime.s_Date = Org_SysDate;
      DspWorldTime.s_Time = Org_SysTime;
      break;
    default: {
      TimeField(Org_SysTime.hrs, Org_SysTime.mins);
      DateField(Org_SysDate);
      const Date_t& d = Org_SysDate;
      const Time_t& t = Org_SysTime;
      // Packs the moment into 32 bits: year from bit 20, month from 16, day from 11, hour from 6,
      // minutes below. The highest unit sits on top, so a later moment gives a larger number; 5
      // March 14:30 has (3 << 16) + (5 << 11) + (14 << 6) + 30 = 207774 below the year.
      gv_DatationField = static_cast<u32>(d.year) << 20 | static_cast<u32>(d.month) << 16 |
                         static_cast<u32>(d.day) << 11 | static_cast<u32>(t.hrs) << 6 | t.mins;
      break;
    }
  }
}

// Toggles the shown city's daylight saving; the home city's clock moves.
void SetDst() {
  t_DspWorldTime& w = DspWorldTime;
  const u8 city = w.v_City < ORG_NB_CITIES ? w.v_City : 0;
  w.a_Dst[city] = w.a_Dst[city] != 0 ? 0 : 1;
  SaveWorldTime();
  // Another city only has its flag stored; the clock is set only when the home city changes.
  if (city != w.v_Home) return;
  ReadClock();
  Date_t d = Org_SysDate;
  Time_t t = Org_SysTime;
  // Takes the flag's new value, so the toggle above has to come first.
  org_StepHour(&d, &t, w.a_Dst[city] != 0);
  SendSetup(d, t.hrs, t.mins);
}

// The shown city becomes home; the clock takes its time.
void SetLocal() {
  t_DspWorldTime& w = DspWorldTime;
  // The time is worked out while v_Home is still the old home. After the change both cities would
  // be the same and the shift would be lost.
  WorldTimeNow();
  // Copied out because LoadWorldTime below clears the shown date and time.
  const Date_t d = w.s_Date;
  const Time_t t = w.s_Time;
  w.v_Home = w.v_City;
  SaveWorldTime();
  LoadWorldTime();
  SendSetup(d, t.hrs, t.mins);
}

void ConversionSelect() {
  // A row beyond the known conversions selects the first. The type is set before the count, which
  // is looked up by it.
  DspConversion.v_Type = static_cast<u8>(ListIndex() < ORG_NB_CONVERSIONS ? ListIndex() : 0);
  DspConversion.v_Count = static_cast<u8>(OrgConversionSpinNum[DspConversion.v_Type]);
  DspConversion.v_From = DspConversion.v_To = DspConversion.v_Focus = 0;
  DspConversion.a_Result[0] = '\0';
  Org_SetConversionType(DspConversion.v_Type);
  Org_SetConversionFocus(CONVERSION_FOCUS_EDITOR);
}

// The timer's box below the main display's middle: org_sec in hundredths,
// shown as hours, minutes and seconds (the box cut at the screen's foot).
void DisplayTimeout() {
  enum : s16 { SCREEN = 128 };
  FillBoxColor(0, 100, SCREEN, SCREEN - 100, 0xFFFF);
  const Position_t vl_Box = {3, 100, 122, SCREEN - 100};
  Draw_Box(&vl_Box, 1, 0x0000, 0, 1, 0, 1, 1);
  // For example, org_sec 366100 is 3661 seconds and is shown as 01:01:01.
  const u32 s = org_sec / 100;
  char t[16];
  std::snprintf(t, sizeof t, "%02u:%02u:%02u", static_cast<unsigned>(s / 3600), static_cast<unsigned>(s / 60 % 60),
                static_cast<unsigned>(s % 60));
  lk4_10WriteWindow1(4, 116, 120, SCREEN - 116, 16, t, static_cast<int>(std::strlen(t)), LK_FMT_CENTRE, 0, 1, 0x0000,
                     0);
  lk4_9LcdInvalidate(0, 100, SCREEN, SCREEN - 100, 0, 0);
}

// The switched-off charging screens: a battery (its outline, the nub and
// vp_Bars of four bars) above the state's text.
void DrawBattery(u8 vp_Bars) {
  enum : s16 { X = 34, Y = 44, W = 56, H = 28, BAR_W = 11, BAR_GAP = 2 };
  enum : u16 { OUTLINE = 0xFFDF, BAR = 0x07E0 };  // 0xFFFF draws the skin's background
  const Position_t vl_Box = {X, Y, W, H};
  Draw_Box(&vl_Box, 2, OUTLINE, 0, 1, 1, 1, 1);
  // The nub starts where the outline ends, at x 90, and its 12 rows from y 52 are centred on the
  // box, whose middle is y 58.
  FillBoxColor(X + W, Y + H / 2 - 6, 4, 12, OUTLINE);
  // Bars start at x 38, 51, 64 and 77, 13 apart; the last one ends at 88, inside the outline's
  // right edge at 90. A count above four draws four.
  for (u8 i = 0; i < vp_Bars && i < 4; ++i)
    FillBoxColor(static_cast<s16>(X + 4 + i * (BAR_W + BAR_GAP)), Y + 4, BAR_W, H - 8, BAR);
}
void ChargingText(u16 vp_Text, s16 y, s16 h) {
  const char* t = lk_get_text(vp_Text);
  lk4_10WriteWindow1(4, y, 120, h, 7, t, static_cast<int>(std::strlen(t)), LK_FMT_CENTRE | LK_FMT_WRAP, 0, 1,
                     0xFFFF, 0);
}
void ChargingPercentage() {
  enum : u16 { TX_CHARGING = 721, TX_FULLY_CHARGED = 722 };
  const bool vl_Full = gv_full_charge_reached != 0;
  // Only the full state shows four bars, since org_ChargingBars gives at most three.
  DrawBattery(vl_Full ? 4 : org_ChargingBars(gv_BatLevel));
  ChargingText(vl_Full ? TX_FULLY_CHARGED : TX_CHARGING, 111, 17);
  gv_DisplayPowerOffCharging = 0;
}
void ChargingError() {
  enum : u16 { TX_PAUSED_BY_TEMPERATURE = 723 };
  // While gv_InCharge is 1 nothing is drawn, yet the display request is still cleared below.
  if (gv_InCharge != 1) {
    DrawBattery(org_ChargingBars(gv_BatLevel));
    ChargingText(TX_PAUSED_BY_TEMPERATURE, 96, 32);
  }
  gv_DisplayPowerOffCharging = 0;
}

// The power-on tone at the key-tone volume (1 when that is 0), when set.
void PowerOnMelody() {
  enum : u8 { MELODY_POWER_ON = 123, PRIORITY_POWER_ON = 133 };
  if (set_Get(SET_F_POWER_ONOFF_MEL) != 1) return;
  const u8 level = set_Get(SET_F_KEYTONE_VOLUME);
  hmel1_20SendStartMessage(MELODY_POWER_ON, level != 0 ? level : 1, PRIORITY_POWER_ON, 0, 0, 0);
}

// The framework's copies of the sound settings, the folder and the
// messages' character support, at power-on.
void PowerOnSettings() {
  Ringtone_volume = set_Get(SET_F_RING_VOLUME);
  keytone_volume = set_Get(SET_F_KEYTONE_VOLUME);
  gv_keytone_alert = set_Get(SET_F_KEYTONE_ALERT);
  gv_power_onoff = set_Get(SET_F_POWER_ONOFF_MEL);
  speaker_volume = set_Get(SET_F_SPEAKER_VOLUME);
  gv_AlertsOnCall = set_Get(SET_F_ALERTS_ON_CALL);
  // Holds the inverse of the folder flag: 0 when the flag is set, 1 when it is clear.
  FolderCloseId = Flip_On_Off_Flag != 0 ? 0 : 1;
  gv_SmsMmsCharacterSupportIndex = 2;
}

}  // namespace

// ---------------------------------------------------------------- stored alarms

u8 org_ChargingBars(u8 vp_Level) {
  // Levels are tested from the top down: 15 and above give 3 bars, 10 to 14 give 2, 5 to 9 give 1,
  // and lower ones none.
  if (vp_Level >= 15) return 3;
  if (vp_Level >= 10) return 2;
  return vp_Level >= 5 ? 1 : 0;
}

t_OrgAlarm org_ReadAlarm(u8 vp_Index) {
  t_OrgAlarm r{};
  // A bad index or a missing block gives an all-zero record, which callers see as an alarm that is
  // not set.
  if (vp_Index >= ORG_NB_ALARMS) return r;
  const u8* p = Block(static_cast<u16>(ORG_BLOCK_ALARM + vp_Index));
  if (p == nullptr) return r;
  // Only the value 1 counts as set, so any other byte there reads as off.
  r.v_Set = p[0] == 1;
  r.v_Mins = p[3], r.v_Hrs = p[4];
  r.v_Mode = p[10], r.v_Days = p[11], r.v_Tone = p[12];
  return r;
}

void org_WriteAlarm(u8 vp_Index, const t_OrgAlarm& a) {
  if (vp_Index >= ORG_NB_ALARMS) return;
  // Bytes that t_OrgAlarm does not carry are written as 0, so a save through here does not keep
  // their former content; HEE_WriteAlarm stores the caller's whole record.
  u8 r[ORG_ALARM_RECORD] = {};
  r[0] = a.v_Set;
  r[3] = a.v_Mins, r[4] = a.v_Hrs;  // seconds 0, 24-hour form
  r[10] = a.v_Mode, r[11] = a.v_Days, r[12] = a.v_Tone;
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(ORG_BLOCK_ALARM + vp_Index), r);
}

void HEE_ReadAlarm(u8* pp_Out, u8 vp_Index) {
  // Cleared first, so the caller gets zeros for a bad index or a missing block. The buffer must
  // hold ORG_ALARM_RECORD bytes.
  std::memset(pp_Out, 0, ORG_ALARM_RECORD);
  if (vp_Index >= ORG_NB_ALARMS) return;
  if (const u8* p = Block(static_cast<u16>(ORG_BLOCK_ALARM + vp_Index))) std::memcpy(pp_Out, p, ORG_ALARM_RECORD);
}

void HEE_WriteAlarm(const u8* pp_In, u8 vp_Index) {
  if (vp_Index >= ORG_NB_ALARMS || pp_In == nullptr) return;
  u8 r[ORG_ALARM_RECORD];
  std::memcpy(r, pp_In, sizeof r);
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(ORG_BLOCK_ALARM + vp_Index), r);
}

// Runs in the clock process: the driver's own date, no framework call.
void Org_ReloadAlarm() {
  for (u8 i = 0; i < ORG_NB_ALARMS; ++i) {
    const t_OrgAlarm r = org_ReadAlarm(i);
    if (r.v_Set == 0) continue;
    // The old entry is removed before the new one is added, and it stays removed when the record
    // cannot be armed.
    RTC_RemoveAlarm(1, i);
    if (!Armable(r.v_Mode, r.v_Days)) continue;
    RTC_Date_t drv{};
    Rtc_GetDate(&drv);
    Date_t d{drv.year, drv.month, drv.day, drv.weekday};
    // The next date is worked out again from the driver's present date, since the one armed
    // earlier may no longer fit after the clock was set.
    RTC_Alarm_t next = ChangeNextAlarm(MakeAlarm(d, r.v_Hrs, r.v_Mins, r.v_Mode, r.v_Days, i));
    RTC_AddAlarm(&next);
  }
}

void Org_SaveAlarmSnooze(u8 vp_Minutes) {
  // A snooze of 60 minutes or more is ignored; nothing is armed.
  if (vp_Minutes >= 60) return;
  Date_t d{};
  Time_t t{};
  RtcGetDate(&d);
  RtcGetTime(&t);
  org_AddSnooze(&d, &t, vp_Minutes);
  // Adding the minutes can pass midnight, as with 23:55 and 10 minutes, so the weekday is worked
  // out again from the resulting date.
  d.weekday = org_GetWhatDay(d.year, d.month, d.day);
  RTC_Alarm_t a = MakeAlarm(d, t.hrs, t.mins, 2, 0, ORG_SNOOZE_INDEX);
  // MakeAlarm leaves the seconds at 0; taking the clock's keeps the full length of the snooze.
  a.time.seconds = t.seconds;
  RTC_AddAlarm(&a);
  CheckAlarms();
}

void Org_PlayMelody(u8 vp_Melody) {
  auto item = [](u8 id) { return *set1_0read_eeprom(id); };
  auto vibrate = [](u32 ticks, u32 precision) {
    RtkStartTimer(lk_TimerId(TIMER_VIB), LK_MMI_TASK, ticks, RTK_TIMER_ONE_SHOT, precision);
  };
  // Quiet mode comes before the alert type: it sends no melody, and with the vibration muted as
  // well it only calls the backlight and starts the shorter timer.
  if (item(SET_ITEM_QUIET_ONOFF) != 0) {
    if (item(SET_ITEM_QUIET_VIBMUTE) != 0) {
      vibrate(109, 2);
      lk4_BackLight(0, 0, true);
    } else {
      vibrate(217, 3);
      set_Vibrator(true);
    }
    return;
  }
  const u8 level = item(SET_ITEM_RING_VOLUME);
  // Type 0 plays only, type 1 vibrates only, and type 3 does both at once with a shorter vibration
  // timer.
  switch (item(SET_ITEM_ALERT_TYPE)) {
    case 0: hmel1_20SendStartMessage(vp_Melody, level, 134, 0, 0, 0); break;
    case 1:
      vibrate(217, 3);
      set_Vibrator(true);
      break;
    case 3:
      vibrate(55, 1);
      set_Vibrator(true);
      hmel1_20SendStartMessage(vp_Melody, level, 134, 0, 0, 0);
      break;
    default:
      vibrate(217, 3);
      set_Vibrator(true);
      // No melody is started here; the melody and its level are left in these two globals while
      // the vibrator runs.
      mmi_melody = vp_Melody;
      mmi_melody_level = level;
      break;
  }
}

bool Org_IsAutopowerOn() {
  const u8 c = CheckStartUpCause();
  return c == AUTOPOWER_CAUSE_A || c == AUTOPOWER_CAUSE_B;
}

// ---------------------------------------------------------------- plug-in entries

t_ce ga_org_cnf_err_tab[ORG_NB_CNF_ERR] = {
    {MOBI_CLK_TIME_DATE_CNF, 0},
    {MOBI_CLK_TIME_DATE_SETUP_CNF, MOBI_CLK_TIME_DATE_SETUP_ERR},
    {MOBI_CLK_TIME_DATE_SETUP_CNF, MOBI_CLK_TIME_DATE_SETUP_ERR},
    {0, 0},
    {0, 0},
};

void org0_0init() {
  Date_t d{};
  RtcGetDate(&d);
  lk_SetDefaultDate(&d);
  gv_OrgInvalid = 0;
  fTimerOn = false;
  fDspTimer = fTimeout = nbStop = 0;
  sec = org_sec = 0;
  lk_StopGlobalTimer();
  // Must come before the screens use the formats; a missing block leaves them as they are.
  ReadFormat();
  gv_OrgPb = 0;
  std::memset(OrgPbPhoneNum, 0, sizeof OrgPbPhoneNum);
  std::memset(OrgPbName, 0, sizeof OrgPbName);
  gv_dim = *set1_0read_eeprom(SET_ITEM_DIM);  // block 0x0F05, word 1, bits 1-3
}

void org0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  switch (pp_Mcc->v_attrib2) {
    case 0: SendClk(MOBI_CLK_TIME_DATE_REQ); break;
    // Request 2 is request 1 with this flag raised first, so both send the same set message.
    case 2: gv_DontUpdateTime = 1; [[fallthrough]];
    case 1: SendSetupFromFields(); break;
    case 3: SendClk(RTC_INIT_REQ); break;
    case 4: SendClk(RTC_CURCLK_REQ); break;
    default: break;
  }
}

void org0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // Only a confirmation of request 0 is decoded; an error reply leaves the shown date and time
  // untouched.
  if (m == nullptr || pp_Mcc == nullptr || v_msgtyp != ORG_RP_CNF || pp_Mcc->v_attrib2 != 0) return;
  // The message must reach at least up to the time zone. The copy is then limited to the shorter
  // of the two sizes, and whatever the message lacks stays 0.
  if (m->v_Length < offsetof(t_clk_MobiTimeDateCnf, s_TimeZone)) return;
  t_clk_MobiTimeDateCnf c{};
  std::memcpy(&c, m, std::min<size_t>(sizeof c, m->v_Length));
  const t_gda_DateBitField& f = c.s_DateTime;
  const u8 month = f.Month(), day = f.Day(), hour = f.Hour(), mins = f.Minutes();
  // All ranges are checked before any shared state is written, so a bad reply cannot leave a
  // half-updated date.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || mins > 59) return;
  switch (pp_Mcc->v_attrib3) {
    case 2:
    case 3:
      Org_SysDate.year = f.Year(), Org_SysDate.month = month, Org_SysDate.day = day;
      DateField(Org_SysDate);
      Org_SysTime.hrs = hour, Org_SysTime.mins = mins;
      TimeField(hour, mins);
      break;
    case 5: {
      Date_t& d = DspWorldTime.s_Date;
      // The weekday is worked out from the received date for the world-time screen.
      d.year = f.Year(), d.month = month, d.day = day, d.weekday = org_GetWhatDay(d.year, month, day);
      DspWorldTime.s_Time = Time_t{0, mins, hour, 1, 0};
      break;
    }
    default: break;
  }
}

void org0_3ip(u32, const t_mcc*) {}

bool org0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return true;
  const u16 a3 = pp_Mcc->v_attrib3;
  const t_DspAlarm& a = DspAlarm;
  switch (pp_Mcc->v_attrib2) {
    case 0:
    // The script passes the value it expects: with 0 the condition holds when the last entry was
    // valid, with 1 when it was refused.
    case 1: return gv_OrgInvalid == a3;
    case 7: return ListIndex() == 0;
    case 8: return ListIndex() == 1;
    case 9: return ListIndex() == 2;
    case 10: return ListIndex() == 3;
    case 11: return gv_OrgAlarmCurSelect == a3;
    case 12:
    case 22: return ListIndex() == a3;
    case 13: return a.v_Kind == a3;
    case 14: return gv_OrgAlarmNoDay != 0;
    // Reversed against condition 38: here a3 of 1 asks for an alarm that is off, there for one
    // that is on.
    case 15: return (a.v_Enabled == 0 ? 1 : 0) == a3;
    case 16: return a.v_Kind == 2;
    case 17: return DspWorldTime.a_Dst[DspWorldTime.v_City < ORG_NB_CITIES ? DspWorldTime.v_City : 0] != 0;
    case 25: return TimeFormat != 0;
    // Holds for a3 of 1 during a call and for a3 of 0 outside one; any other a3 is false.
    case 26: return (CheckInCallState() || CheckInAtCallState()) ? a3 == 1 : a3 == 0;
    case 27: return AnyAlarmSet();
    case 28:
      // Reads the block again before comparing, so this test also refreshes the time and date
      // formats.
      ReadFormat();
      return LcdPattern == a3;
    case 29: return Buffer()[0] == '\0';
    case 32:
      // An alarm start answers true at once. Otherwise this condition has a side effect: it raises
      // the flag that ChargingPercentage and ChargingError clear after their turn.
      if (Org_IsAutopowerOn()) return true;
      gv_DisplayPowerOffCharging = 1;
      return !hen2_30GetDeviceStatus(1);
    case 33: return gv_InitRestoreCount != 0;
    case 34: return Flip_On_Off_Flag != 0;
    case 35: return a.v_Kind == 0;
    case 38: return a.v_Enabled == a3;
    // An unknown condition holds, as does a null entry, so the script goes on.
    default: return true;
  }
}

void org0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3;
  char al_Text[LK_DATE_STRING];
  switch (pp_Mcc->v_attrib2) {
    case 0: {
      Date_t d{};
      RtcGetDate(&d);
      lk_SetDefaultDate(&d);
      break;
    }
    case 1: RtkStartTimer(lk_TimerId(TIMER_RTC_INIT_REQ), LK_MMI_TASK, 326, RTK_TIMER_ONE_SHOT, 4); break;
    case 2: ChargingPercentage(); break;
    case 3: ChargingError(); break;
    case 4: lk_DisplayIndicator(1, 1); break;
    case 5: GetCurClk(a3); break;
    case 8: {
      u8 h = 0, m = 0;
      // Parsed as 24-hour text, then written by PutTime in the chosen format; a field that does
      // not parse leaves the edit buffer alone.
      if (org_ParseTime(ga_OrgTimeField, 0, 0, &h, &m)) PutTime(h, m);
      break;
    }
    case 9: {
      Date_t d{};
      if (!org_ParseDate(ga_OrgDateField, 0, &d)) break;
      lk_GetDateString(al_Text, &d, 2, D_TYPE_YMD_SLASH);
      ToEditBuffer(al_Text);
      break;
    }
    case 10: StoreTime(); break;
    case 11: StoreDate(); break;
    case 12:
    case 13: gv_OrgInvalid = 0; break;
    case 25: {
      // Static, so the text handed to the list stays valid after this action returns.
      static char s_Time[LK_TIME_STRING];
      lk_GetTimeString(s_Time, nullptr, 2, AP_TYPE_XM);
      AddText(0, s_Time);
      break;
    }
    case 26: {
      static char s_Date[LK_DATE_STRING];
      lk_GetDateString(s_Date, nullptr, 2, D_TYPE_YMD_SLASH);
      AddText(1, s_Date);
      break;
    }
    case 27: LoadWorldTime(); break;
    case 28: AddText(2, lk_get_text(static_cast<u16>(TXT_CITY + DspWorldTime.v_Home))); break;
    case 29: AddText(2, lk_get_text(static_cast<u16>(TXT_24H + TimeFormat))); break;
    case 30: SetLocal(); break;
    case 31: SetDst(); break;
    case 32:
      lk_ClearWorldTimeRedraw();
      DisplayWorldTime();
      break;
    case 33: ReadFormat(); break;
    case 35:
      AddText(0, lk_get_text(static_cast<u16>(TXT_24H + TimeFormat)));
      AddText(1, lk_get_text(static_cast<u16>(TXT_DDMM + DateFormat)));
      break;
    case 36: SetCurList(TimeFormat); break;
    case 37: SetCurList(DateFormat); break;
    case 38:
      TimeFormat = ListIndex() != 0 ? 1 : 0;
      SaveFormat();
      break;
    case 39:
      DateFormat = ListIndex() != 0 ? 1 : 0;
      SaveFormat();
      break;
    case 40: DspAlarm.v_Kind = 1; break;
    case 41: DspAlarm.v_Kind = 2; break;
    case 42: LoadAlarm(static_cast<u8>(a3)); break;
    case 43: {
      // One buffer for each alarm, so the rows' texts do not overwrite one another.
      static char s_Times[ORG_NB_ALARMS][LK_TIME_STRING];
      const u8 i = a3 < ORG_NB_ALARMS ? static_cast<u8>(a3) : 0;
      // Leaves this alarm in DspAlarm, so after the list is built DspAlarm holds the row added
      // last.
      LoadAlarm(i);
      if (DspAlarm.v_Enabled != 0) {
        lk_GetTimeString(s_Times[i], &DspAlarm.s_Time, 2, AP_TYPE_XM);
        AddText(i, s_Times[i], ICON_ALARM_ON);
      } else {
        AddText(i, lk_get_text(TXT_OFF), ICON_ALARM_OFF);
      }
      break;
    }
    case 44: SetCurList(DspAlarm.v_Kind); break;
    case 45: PutTime(DspAlarm.s_Time.hrs, DspAlarm.s_Time.mins); break;
    case 46:
      org_MarksFromDays(DspAlarm.v_Mode, DspAlarm.v_Days, ga_OrgDayMarks);
      // Stops at the shorter of the list and the nine marks, and does nothing without a list.
      for (u16 i = 0; DspList.pList != nullptr && i < DspList.NumberOfList && i < 9; ++i)
        DspList.pList[i].state = ga_OrgDayMarks[i];
      break;
    case 50: {
      u8 h = 0, m = 0;
      if (!org_ParseTime(ga_OrgTimeField, 0, 0, &h, &m)) break;
      DspAlarm.s_Time.hrs = h, DspAlarm.s_Time.mins = m, DspAlarm.s_Time.hrs_AM_PM = h >= 12;
      break;
    }
    case 51:
      for (u16 i = 0; i < 9; ++i)
        ga_OrgDayMarks[i] = DspList.pList != nullptr && i < DspList.NumberOfList && DspList.pList[i].state == 1;
      org_DaysFromMarks(ga_OrgDayMarks, &DspAlarm.v_Mode, &DspAlarm.v_Days, &gv_OrgAlarmNoDay);
      break;
    case 52:
      // With a3 of 1 an alarm is saved only if it is already on, so editing one that is off does
      // not switch it on; other values save it regardless.
      if (a3 != 1 || DspAlarm.v_Enabled != 0) SaveAlarm();
      break;
    case 53: DeleteAlarm(); break;
    case 54: ConversionSelect(); break;
    case 70: SetCurList(DspConversion.v_Type); break;
    case 56: DateTimeInputTitle = static_cast<u8>(a3); break;
    case 57: fTimeout = static_cast<u8>(a3); break;
    case 80: gv_AmPm = ListIndex() != 0 ? 1 : 0; break;
    case 81: SetCurList(DspAlarm.s_Time.hrs_AM_PM != 0 ? 1 : 0); break;
    case 87: RTC_StopReq(); break;
    case 58: DisplayTimeout(); break;
    case 92: lk_StartAnimation(ON_ANIMATION); break;
    case 93: PowerOnMelody(); break;
    case 94: PowerOnSettings(); break;
    case 95: {
      if (u8* p = Block(ORG_BLOCK_FORMAT)) {
        u8 r[4];
        // Works on a copy of the four bytes and saves them back unchanged; a missing block is left
        // alone.
        std::memcpy(r, p, sizeof r);
        hfd2_31SaveBlockNameInRamImage(ORG_BLOCK_FORMAT, r);
      }
      break;
    }
    case 96: gv_alarming = static_cast<u8>(a3); break;
    case 99:
      if (FolderState() == 0) lk4_BackLight(0, 0, true);
      break;
    case 100:
      if (a3 == 1) RtkStartTimer(lk_TimerId(TIMER_DISP), LK_MMI_TASK, 11, RTK_TIMER_ONE_SHOT, 1);
      else RtkStopTimer(lk_TimerId(TIMER_DISP));
      break;
    case 101:
      ReadClock();
      // Chooses the AM/PM row from the clock's 24-hour value: 11:59 gives row 0, 12:00 gives row
      // 1.
      SetCurList(Org_SysTime.hrs >= 12 ? 1 : 0);
      break;
    case 102: SetCurList(DspAlarm.s_Time.hrs >= 12 ? 1 : 0); break;
    default: break;
  }
}
