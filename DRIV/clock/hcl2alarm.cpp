// The organiser's alarm list: its blocks in section 25, the minute check,
// the next occurrence of repeating alarms and the chip's alarm counter.
#include <cstring>

#include "din3gd.h"
#include "hcl9int.h"
#include "heci.h"
#include "hfda.h"
#include "org.h"
#include "trace.h"

// Keeps two sets of alarms, the organiser's list backed by stored blocks and a small client table
// held in memory, and makes the chip wait for the earliest of both. List changes go to the block
// first, after which the array is reloaded or updated to match. The check sends a due alarm, moves
// repeating ones to their next date and removes one-time ones. Times are compared with s_RTC_Date
// and s_RTC_Time, so the caller must refresh these first.
RTC_Alarm_t AlarmListArray[RTC_NB_ALARMS];
t_hcl_ClientAlarm a_hcl_ClientAlarm[HCL_NB_CLIENT_ALARMS];

namespace {

bool IsLeap(u32 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Ordered by year, month, day, hour, minute.
u64 Key(const RTC_Date_t& d, const RTC_Time_t& t) {
  // Each part has its own bits, so comparing numbers compares dates: 2007-01-02 03:04 becomes
  // 0x7D701020304. Seconds are left out, so equal keys mean the same minute.
  return u64{d.year} << 32 | u64{d.month} << 24 | u64{d.day} << 16 | u64{t.hrs} << 8 | t.mins;
}
u64 Key(const RTC_Alarm_t& a) { return Key(a.date, a.time); }
u64 NowKey() { return Key(s_RTC_Date, s_RTC_Time); }
u32 TimeKey(const RTC_Time_t& t) { return u32{t.hrs} << 8 | t.mins; }

// Steps date and weekday together, so the weekday must be right on entry.
void ChangeNextDay(RTC_Date_t& d) {
  d.weekday = static_cast<u8>((d.weekday + 1) % 7);
  u8 vl_Days = 31;
  if (d.month == 2)
    vl_Days = IsLeap(d.year) ? 29 : 28;
  else if (d.month == 4 || d.month == 6 || d.month == 9 || d.month == 11)
    vl_Days = 30;
  if (++d.day > vl_Days) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
}

// Writes the block only; the caller must bring AlarmListArray into line.
void Save(u8 vp_Slot, const RTC_Alarm_t& rp_Alarm) {
  u8 a[HEE_ALARM_BYTES];
  hcl_EncodeAlarm(rp_Alarm, a);
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + vp_Slot), a);
}

// The sources are frozen during the write. Unlike RTC_WriteAlarm, this does not enable the alarm
// source.
void WriteAlarmCounter(u32 vp_Counter) {
  hcl_40Freeze();
  hcl_44WriteCounter(HCL_REG_ALARM, vp_Counter);
  hcl_41Unfreeze();
}

}  // namespace

void hcl_EncodeAlarm(const RTC_Alarm_t& a, u8 b[HEE_ALARM_BYTES]) {
  // Bytes not set below stay 0. The message headers and dummy fields are not stored.
  std::memset(b, 0, HEE_ALARM_BYTES);
  rtk_PutBe16(b, a.date.year);
  b[2] = a.date.month;
  b[3] = a.date.day;
  b[4] = a.date.weekday;
  b[8] = a.time.seconds;
  b[9] = a.time.mins;
  b[10] = a.time.hrs;
  b[11] = a.time.hrs_12_24;
  b[12] = a.time.hrs_AM_PM;
  b[16] = a.enable;
  b[17] = a.state;
  b[18] = a.mode;
  b[19] = a.descIndex;
  b[20] = a.DayOfAlarm;
}

void hcl_DecodeAlarm(const u8 b[HEE_ALARM_BYTES], RTC_Alarm_t* a) {
  // Clears the headers and dummy fields, which the block does not hold.
  std::memset(a, 0, sizeof *a);
  a->date.year = rtk_GetBe16(b);
  a->date.month = b[2];
  a->date.day = b[3];
  a->date.weekday = b[4];
  a->time.seconds = b[8];
  a->time.mins = b[9];
  a->time.hrs = b[10];
  a->time.hrs_12_24 = b[11];
  a->time.hrs_AM_PM = b[12];
  a->enable = b[16];
  a->state = b[17];
  a->mode = b[18];
  a->descIndex = b[19];
  a->DayOfAlarm = b[20];
}

u8 hcl_AlarmSlot(u8 vp_Mode, u8 vp_Index) {
  u8 vl_Base, vl_Count;
  switch (vp_Mode) {
    case RTC_MODE_LAST: vl_Base = 0, vl_Count = 1; break;
    // Modes 1 and 2 share slots 1 to 4, so an alarm of one replaces an alarm of the other with the
    // same index. Index 3 is the snooze slot.
    case 1: case 2: vl_Base = 1, vl_Count = 4; break;
    case 3: vl_Base = 5, vl_Count = 25; break;
    case 4: vl_Base = 30, vl_Count = 25; break;
    case 5: vl_Base = 55, vl_Count = 25; break;
    case 6: vl_Base = 80, vl_Count = 25; break;
    default: return 255;
  }
  // Mode 4 with index 2 gives slot 32; mode 6 with index 24 gives 104, the last slot.
  return vp_Index < vl_Count ? static_cast<u8>(vl_Base + vp_Index) : 255;
}

// Replaces the whole array from the blocks, so a change that was not saved is lost. A slot without
// a block becomes empty.
void RTC_AlarmInit() {
  for (u8 s = 0; s < RTC_NB_ALARMS; ++s) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + s));
    if (p != nullptr)
      hcl_DecodeAlarm(p, &AlarmListArray[s]);
    else
      std::memset(&AlarmListArray[s], 0, sizeof AlarmListArray[s]);
  }
}

void RTC_SetAlarm(const RTC_Alarm_t* pp_Alarm, u8 vp_Slot) {
  if (vp_Slot >= RTC_NB_ALARMS) return;
  Save(vp_Slot, *pp_Alarm);
  RTC_Alarm_t sl_Back;
  hcl_DecodeAlarm(hfd2_30ReadBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + vp_Slot)), &sl_Back);
  tra1_3trace(PROCESS_CLK, "RTC_SetAlarm(%04d/%02d/%02d)(%02d:%02d)", sl_Back.date.year, sl_Back.date.month,
              sl_Back.date.day, sl_Back.time.hrs, sl_Back.time.mins);
  // The chip's alarm counter is not touched here; it follows at the next hcl_ProgramEarliestAlarm,
  // for instance in the minute treatment.
  RTC_AlarmInit();
}

void RTC_AddAlarm(const RTC_Alarm_t* pp_Alarm) {
  tra1_3trace(PROCESS_CLK, "RTC_AddAlarm(%04d/%02d/%02d, %02d:%02d, mode:%d, index:%d)", pp_Alarm->date.year,
              pp_Alarm->date.month, pp_Alarm->date.day, pp_Alarm->time.hrs, pp_Alarm->time.mins, pp_Alarm->mode,
              pp_Alarm->descIndex);
  // Keeps RTC_MODE_LAST out, which would otherwise reach slot 0, the record of the last alarm.
  if (pp_Alarm->mode < 1 || pp_Alarm->mode > 6) return;
  const u8 vl_Slot = hcl_AlarmSlot(pp_Alarm->mode, pp_Alarm->descIndex);
  if (vl_Slot != 255) RTC_SetAlarm(pp_Alarm, vl_Slot);
}

void RTC_DeleteAlarm(u8 vp_Slot) {
  if (vp_Slot >= RTC_NB_ALARMS) return;
  // An all-zero block has mode 0, which the check and the programming skip.
  const u8 a[HEE_ALARM_BYTES] = {};
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + vp_Slot), a);
  RTC_AlarmInit();
}

void RTC_RemoveAlarm(u8 vp_Mode, u8 vp_Index) {
  tra1_3trace(PROCESS_CLK, "RTC_RemoveAlarm(mode:%d, index:%d)", vp_Mode, vp_Index);
  if (vp_Mode == RTC_MODE_EMPTY) return;
  const u8 vl_Slot = hcl_AlarmSlot(vp_Mode, vp_Index);
  if (vl_Slot != 255) RTC_DeleteAlarm(vl_Slot);
}

RTC_Alarm_t RTC_ReadAlarm() {
  const u32 vl_Counter = hcl_43ReadCounter(HCL_REG_ALARM);
  t_hclk_Date_Time sl_Time;
  // Uses the full conversion so that the alarm's time does not replace the clock's kept result.
  hclk2_2FullCounterToTime(vl_Counter < HCL_COUNTER_MAX ? vl_Counter : HCL_COUNTER_MAX, &sl_Time);
  // A cleared counter reads as the end of 2099, later than ordinary alarms, so comparisons need no
  // special case.
  if (vl_Counter >= HCL_COUNTER_MAX) sl_Time = {59, 59, 23, 0, 31, 12, 2099};
  if (sl_Time.v_Year >= 2040 && sl_Time.v_Year <= 2046) sl_Time.v_Year = static_cast<u16>(sl_Time.v_Year - 40);
  RTC_Alarm_t a{};
  a.date.year = sl_Time.v_Year;
  a.date.month = sl_Time.v_Month;
  a.date.day = sl_Time.v_Date;
  a.date.weekday = org_GetWhatDay(a.date.year, a.date.month, a.date.day);
  a.time.hrs = sl_Time.v_Hour;
  a.time.mins = sl_Time.v_Minute;
  a.state = 1;
  a.mode = 1;
  tra1_3trace(PROCESS_CLK, "RTC_ReadAlarm(%04d/%02d/%02d)(%02d:%02d)", a.date.year, a.date.month, a.date.day,
              a.time.hrs, a.time.mins);
  return a;
}

void RTC_WriteAlarm(const RTC_Alarm_t& rp_Alarm) {
  hcl_40Freeze();
  // Needed here because hcl_41Unfreeze turns on only the minute source.
  heci0_1EnableInterrupt(HCL_ALARM_SEMAPHORE, PROCESS_CLK, HCL_SOURCE_ALARM);
  const u32 vl_Counter = hcl_45DateToChipCounter(rp_Alarm.date.year, rp_Alarm.date.month, rp_Alarm.date.day,
                                                 rp_Alarm.time.hrs, rp_Alarm.time.mins);
  tra1_3trace(PROCESS_CLK, "RTC_WriteAlarm(%04d/%02d/%02d)(%02d:%02d)", rp_Alarm.date.year, rp_Alarm.date.month,
              rp_Alarm.date.day, rp_Alarm.time.hrs, rp_Alarm.time.mins);
  tra1_3trace(PROCESS_CLK, "RTC_WriteAlarm : counter = 0x%08X", static_cast<unsigned>(vl_Counter));
  hcl_44WriteCounter(HCL_REG_ALARM, vl_Counter);
  hcl_41Unfreeze();
}

void RTC_ClearAlarm() {
  if (!v_RtcInitFlag) return;
  // An alarm for the current minute counts as passed. One still to come stays programmed.
  if (Key(RTC_ReadAlarm()) <= NowKey()) WriteAlarmCounter(HCL_CLEARED_ALARM);
}

void RTC_DeleteSnooze() {
  if (!v_RtcInitFlag) return;
  tra1_3trace(PROCESS_CLK, "RTC_DeleteSnooze()");
  const RTC_Alarm_t sl_Chip = RTC_ReadAlarm();
  const RTC_Alarm_t& rl_Snooze = AlarmListArray[RTC_SNOOZE_SLOT];
  tra1_3trace(PROCESS_CLK, "SnzAlarm(%02d:%02d)", rl_Snooze.time.hrs, rl_Snooze.time.mins);
  tra1_3trace(PROCESS_CLK, "CurAlarm(%02d:%02d)", sl_Chip.time.hrs, sl_Chip.time.mins);
  // Clears the chip only if it waits for the snooze's minute. The snooze's slot in the list is not
  // changed.
  if (Key(sl_Chip) == Key(rl_Snooze)) {
    WriteAlarmCounter(HCL_CLEARED_ALARM);
    tra1_3trace(PROCESS_CLK, "RTC_DeleteSnooz Deleted!!");
  }
}

// From here on the list is neither checked nor programmed, while client alarms go on.
// hcl_05RtcInitReq starts it again.
void RTC_StopReq() { v_RtcInitFlag = 0; }
u8 RTC_InitState() { return v_RtcInitFlag; }
void Rtc_GetDate(RTC_Date_t* pp_Date) { *pp_Date = s_RTC_Date; }
void Rtc_GetTime(RTC_Time_t* pp_Time) { *pp_Time = s_RTC_Time; }

// Starts from today's date with the alarm's own time and moves forward to the first matching day.
// The old date of the alarm plays no part.
RTC_Alarm_t ChangeNextAlarm(const RTC_Alarm_t& rp_Alarm) {
  tra1_3trace(PROCESS_CLK, "ChangeNextAlarmStart(%04d/%02d/%02d)(%02d:%02d)", rp_Alarm.date.year,
              rp_Alarm.date.month, rp_Alarm.date.day, rp_Alarm.time.hrs, rp_Alarm.time.mins);
  RTC_Alarm_t a = rp_Alarm;
  a.date = s_RTC_Date;
  // The assignment above also copied the header of the current date, so the alarm's own is put
  // back.
  a.date.header = rp_Alarm.date.header;
  // Strictly later: at 08:00 a daily alarm for 08:00 moves to tomorrow, while one for 08:01 stays
  // today.
  const bool vl_Later = TimeKey(rp_Alarm.time) > TimeKey(s_RTC_Time);
  if (rp_Alarm.mode == RTC_MODE_DAILY || (rp_Alarm.DayOfAlarm & RTC_EVERY_DAY) != 0) {
    if (!vl_Later) ChangeNextDay(a.date);
  } else {
    const u8 vl_Today = s_RTC_Date.weekday;
    u8 k = 0;
    // Tries today and the six days after it. If only today's weekday is chosen and its time has
    // passed, all seven steps are taken and the date lands one week ahead. With today 3 and only
    // day 5 chosen, two steps are taken.
    for (; k < 7; ++k) {
      const u8 w = static_cast<u8>((vl_Today + k) % 7);
      if ((rp_Alarm.DayOfAlarm & RTC_DayMask[w]) != 0 && (k != 0 || vl_Later)) break;
      ChangeNextDay(a.date);
    }
  }
  tra1_3trace(PROCESS_CLK, "ChangeNextAlarm(%04d/%02d/%02d)(%02d:%02d)", a.date.year, a.date.month, a.date.day,
              a.time.hrs, a.time.mins);
  return a;
}

bool hcl_SetClientAlarm(t_ProcessIdentity vp_Owner, t_gda_DateBitField s) {
  if (!gda3_08DateBitFieldValidity(&s)) {
    tra1_3trace(PROCESS_CLK, "hcl_SetClientAlarm: date refused (owner 0x%04X)", vp_Owner);
    return false;
  }
  t_hcl_ClientAlarm* pl_Free = nullptr;
  for (t_hcl_ClientAlarm& a : a_hcl_ClientAlarm) {
    // The owner's own entry wins over a free one found earlier, so a client holds at most one
    // alarm.
    if (a.v_Used && a.v_Owner == vp_Owner) {
      pl_Free = &a;
      break;
    }
    if (!a.v_Used && pl_Free == nullptr) pl_Free = &a;
  }
  if (pl_Free == nullptr) {
    tra1_3trace(PROCESS_CLK, "hcl_SetClientAlarm: no room (owner 0x%04X)", vp_Owner);
    return false;
  }
  *pl_Free = t_hcl_ClientAlarm{};
  pl_Free->v_Owner = vp_Owner;
  pl_Free->v_Used = 1;
  // A year below 100 is taken as 20xx. A date already passed is accepted, and the next
  // hcl_CheckClientAlarms sends it.
  pl_Free->date.year = static_cast<u16>(s.Year() < 100 ? s.Year() + 2000 : s.Year());
  pl_Free->date.month = static_cast<u8>(s.Month());
  pl_Free->date.day = static_cast<u8>(s.Day());
  pl_Free->date.weekday = org_GetWhatDay(pl_Free->date.year, pl_Free->date.month, pl_Free->date.day);
  pl_Free->time.hrs = static_cast<u8>(s.Hour());
  pl_Free->time.mins = static_cast<u8>(s.Minutes());
  tra1_3trace(PROCESS_CLK, "hcl_SetClientAlarm(0x%04X, %04d/%02d/%02d)(%02d:%02d)", vp_Owner, pl_Free->date.year,
              pl_Free->date.month, pl_Free->date.day, pl_Free->time.hrs, pl_Free->time.mins);
  return true;
}

void hcl_DeleteClientAlarm(t_ProcessIdentity vp_Owner) {
  for (t_hcl_ClientAlarm& a : a_hcl_ClientAlarm)
    if (a.v_Used && a.v_Owner == vp_Owner) a = t_hcl_ClientAlarm{};
}

void hcl_ClearClientAlarms() {
  for (t_hcl_ClientAlarm& a : a_hcl_ClientAlarm) a = t_hcl_ClientAlarm{};
}

void hcl_CheckClientAlarms() {
  const u64 vl_Now = NowKey();
  for (t_hcl_ClientAlarm& a : a_hcl_ClientAlarm) {
    if (!a.v_Used || Key(a.date, a.time) > vl_Now) continue;
    t_clk_MobiAlarmEventInd sl_Ind{};
    sl_Ind.Alarm.date = a.date;
    sl_Ind.Alarm.time = a.time;
    sl_Ind.Alarm.enable = 1;
    sl_Ind.Alarm.state = 1;
    // The owner is copied out and the entry emptied before sending, so the alarm is sent once.
    const t_ProcessIdentity vl_Owner = a.v_Owner;
    a = t_hcl_ClientAlarm{};
    tra1_3trace(PROCESS_CLK, "hcl_CheckClientAlarms: due for 0x%04X", vl_Owner);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CLK), vl_Owner, MOBI_CLK_ALARM_EVENT_IND, sl_Ind);
  }
}

// Finds the earliest alarm after now and writes it to the chip unless it is already there. At
// 08:00, a client alarm for 09:30 and a list alarm for 08:45 give 08:45.
void hcl_ProgramEarliestAlarm() {
  const u64 vl_Now = NowKey();
  // The highest value stands for no alarm found, since a real key stays below it.
  u64 vl_Best = ~u64{0};
  RTC_Date_t sl_Date{};
  RTC_Time_t sl_Time{};
  const auto Take = [&](const RTC_Date_t& d, const RTC_Time_t& t) {
    const u64 k = Key(d, t);
    // Due alarms are left to the checks, and years after 2099 are beyond the counter's range.
    if (k > vl_Now && k < vl_Best && d.year <= 2099) vl_Best = k, sl_Date = d, sl_Time = t;
  };
  for (const t_hcl_ClientAlarm& a : a_hcl_ClientAlarm)
    if (a.v_Used) Take(a.date, a.time);
  // Slot 0 is skipped, as it records an alarm that already went off.
  if (v_RtcInitFlag)
    for (u8 s = 1; s < RTC_NB_ALARMS; ++s)
      if (AlarmListArray[s].mode >= 1 && AlarmListArray[s].mode <= 6)
        Take(AlarmListArray[s].date, AlarmListArray[s].time);
  const u32 vl_Counter = vl_Best == ~u64{0} ? HCL_CLEARED_ALARM
                                            : hcl_45DateToChipCounter(sl_Date.year, sl_Date.month, sl_Date.day,
                                                                      sl_Time.hrs, sl_Time.mins);
  // Leaves the chip alone when nothing changed, which is the usual case in a minute without
  // events.
  if (hcl_43ReadCounter(HCL_REG_ALARM) == vl_Counter) return;
  if (vl_Best == ~u64{0}) {
    WriteAlarmCounter(HCL_CLEARED_ALARM);
    return;
  }
  RTC_Alarm_t sl_Alarm{};
  sl_Alarm.date = sl_Date;
  sl_Alarm.time = sl_Time;
  RTC_WriteAlarm(sl_Alarm);
}

// List alarms go to the MMI process, whereas client alarms go to their owners. The chip's counter
// is then cleared if its time has passed.
void RTC_Gen_Alarm(const RTC_Alarm_t& rp_Alarm) {
  tra1_3trace(PROCESS_CLK, "RTC_Gen_Alarm()");
  t_clk_MobiAlarmEventInd sl_Ind{};
  sl_Ind.Alarm = rp_Alarm;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CLK), rtk_MakeIdentity(0, PROCESS_MMI), MOBI_CLK_ALARM_EVENT_IND, sl_Ind);
  RTC_ClearAlarm();
}

// Handles at most one due alarm per run, in slot order, and brings repeating alarms up to date on
// the way.
void RTC_AlarmChecker() {
  if (!v_RtcInitFlag) return;
  tra1_3trace(PROCESS_CLK, "RTC_AlarmChecker()");
  tra1_3trace(PROCESS_CLK, "Cur Date&Time(%04d/%02d/%02d)(%02d:%02d:%02d)", s_RTC_Date.year, s_RTC_Date.month,
              s_RTC_Date.day, s_RTC_Time.hrs, s_RTC_Time.mins, s_RTC_Time.seconds);
  tra1_3trace(PROCESS_CLK, "s_clk_DateTimeCurrent(%04d/%02d/%02d)(%02d:%02d)", s_clk_DateTimeCurrent.v_Year + 2000,
              s_clk_DateTimeCurrent.v_Month, s_clk_DateTimeCurrent.v_Date, s_clk_DateTimeCurrent.v_Hour,
              s_clk_DateTimeCurrent.v_Minute);
  const u64 vl_Now = NowKey();
  bool vl_WentOff = false;
  // Stops after the first due alarm. A second one for the same minute stays in the list, and the
  // next run still finds it because its time is not later than now.
  for (u8 s = 1; s < RTC_NB_ALARMS && !vl_WentOff; ++s) {
    const RTC_Alarm_t sl_Alarm = AlarmListArray[s];
    if (sl_Alarm.mode < 1 || sl_Alarm.mode > 6) continue;
    // Read anew in each round, as an earlier slot may have changed the counter.
    const u64 vl_Chip = Key(RTC_ReadAlarm());
    if (Key(sl_Alarm) <= vl_Now) {
      RTC_Gen_Alarm(sl_Alarm);
      vl_WentOff = true;
    }
    if (sl_Alarm.mode <= RTC_MODE_DAILY) {
      // Worked out even when the alarm is not due, so stored dates follow when the clock is set
      // forward or back.
      const RTC_Alarm_t sl_Next = ChangeNextAlarm(sl_Alarm);
      // Avoids writing the block every minute when the date stays the same.
      if (Key(sl_Next) != Key(sl_Alarm)) {
        Save(s, sl_Next);
        AlarmListArray[s] = sl_Next;
      }
      if (Key(sl_Next) < vl_Chip) RTC_WriteAlarm(sl_Next);
    } else if (vl_WentOff) {
      // A one-time alarm is removed once sent. The reload this causes loses nothing, since the
      // slots moved on before it were already saved.
      RTC_DeleteAlarm(s);
    } else if (Key(sl_Alarm) < vl_Chip) {
      RTC_WriteAlarm(sl_Alarm);
    }
  }
  if (vl_WentOff) {
    RTC_Alarm_t sl_Last{};
    // Records when the alarm was sent, not the time it was set for.
    sl_Last.date = s_RTC_Date;
    sl_Last.time = s_RTC_Time;
    sl_Last.enable = 1;
    sl_Last.state = 1;
    sl_Last.mode = RTC_MODE_LAST;
    Save(0, sl_Last);
    AlarmListArray[0] = sl_Last;
  }
  // Settles the counter after the loop, which may have ended early and does not look at the
  // clients' alarms.
  hcl_ProgramEarliestAlarm();
}
