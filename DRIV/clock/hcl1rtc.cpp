// The chip's seconds counter: conversions, two-digit years and register
// access by the running task.
#include "din3gd.h"
#include "hcl.h"
#include "hcl9int.h"
#include "heci.h"
#include "org.h"
#include "trace.h"

namespace {

// Turns the chip's seconds counter into dates and back, and gives tasks access to the chip's
// registers under their own semaphore. A time read goes from hcl_06GetCurrentTimeAndDate through
// the register read to the counter conversion, which keeps its last result to shorten the next
// one. Setting the time takes the opposite path with interrupt sources disabled. Because the
// counter starts in 2007, the years 2000 to 2006 are held as 2040 to 2046 and mapped at the edges.
enum : u32 { SECONDS_PER_DAY = 86400, FAST_STEP_MAX = 3600 };
enum : u8 { REG_COUNTER = 6 };

// Last result of the counter-to-date conversion (the chip's own years).
struct t_Previous {
  bool v_Valid;
  u32 v_Counter;
  // Kept with the chip's year: 2046 must step to 2047, where the mapped year 2006 would wrongly
  // become 2007.
  t_hclk_Date_Time s_Time;
};
t_Previous s_Previous;

// Dividing by four is enough up to 2099, the last year the conversions give.
bool LeapByFour(u32 vp_Year) { return vp_Year % 4 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
u8 MonthDays(u32 vp_Year, u32 vp_Month) {
  return vp_Month == 2 && LeapByFour(vp_Year) ? 29 : month_days[vp_Month - 1];
}

// Years 2040-2046 hold 2000-2006.
u16 ReadYear(u16 vp_ChipYear) {
  return vp_ChipYear >= 2040 && vp_ChipYear <= 2046 ? static_cast<u16>(vp_ChipYear - 40) : vp_ChipYear;
}

// Carries upward from seconds to days: 23:59:30 plus 45 s gives 75 s, so 00:00:15 on the next day.
void AddSeconds(t_hclk_Date_Time& s, u32 vp_Seconds) {
  u32 vl_Second = s.v_Second + vp_Seconds;
  u32 vl_Minute = s.v_Minute + vl_Second / 60;
  u32 vl_Hour = s.v_Hour + vl_Minute / 60;
  u32 vl_Days = vl_Hour / 24;
  s.v_Second = static_cast<u8>(vl_Second % 60);
  s.v_Minute = static_cast<u8>(vl_Minute % 60);
  s.v_Hour = static_cast<u8>(vl_Hour % 24);
  for (; vl_Days > 0; --vl_Days) {
    if (++s.v_Date > MonthDays(s.v_Year, s.v_Month)) {
      s.v_Date = 1;
      if (++s.v_Month > 12) {
        s.v_Month = 1;
        ++s.v_Year;
      }
    }
  }
}

struct t_Access {
  u8 v_Semaphore, v_Process;
  bool v_WriteAllowed;
};
// Semaphore and requester of the running task; none for another task.
bool AccessOfTask(t_Access* pp_Access) {
  switch (RtkCurrentTask()) {
    case 11: *pp_Access = {35, PROCESS_CLK, true}; return true;
    case 15: *pp_Access = {36, PROCESS_MMI, true}; return true;
    case 16: *pp_Access = {46, 56, true}; return true;
    case 5: *pp_Access = {34, PROCESS_ENV, true}; return true;
    case 27: *pp_Access = {59, 77, true}; return true;
    case 12: *pp_Access = {45, PROCESS_FMM, true}; return true;
    case 23: *pp_Access = {49, PROCESS_MEA, true}; return true;
    case 31: *pp_Access = {50, 84, true}; return true;
    case 33: *pp_Access = {62, 87, true}; return true;
    // Task 17 may read but not write; it uses the same semaphore as task 31.
    case 17: *pp_Access = {50, 61, false}; return true;
    default: return false;
  }
}

// The access of this task, or task 11's after the report vp_Error.
t_Access Access(u32 vp_Error, bool vp_Write) {
  t_Access sl_Access;
  if (!AccessOfTask(&sl_Access) || (vp_Write && !sl_Access.v_WriteAllowed)) {
    // The task number is merged into the error code, so the report shows which task called.
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Error | RtkCurrentTask());
    sl_Access = {35, PROCESS_CLK, true};
  }
  return sl_Access;
}

}  // namespace

u8 hclk2_0ConvertTimeToCounter(t_hclk_Date_Time* pp_Time, u32* pp_Counter) {
  const s32 vl_Year = pp_Time->v_Year;
  // Counts the leap days of the years before this one: 0 for 2008, 1 for 2009, 8 for 2040.
  const s32 vl_LeapDays = ((vl_Year - 1) - 2004) / 4;
  // A month out of range counts as January. The day of the year is 1-based.
  u32 vl_DayOfYear = mon_days[(pp_Time->v_Month >= 1 && pp_Time->v_Month <= 12) ? pp_Time->v_Month - 1 : 0] +
                     pp_Time->v_Date;
  if (pp_Time->v_Month > 2 && LeapByFour(static_cast<u32>(vl_Year))) ++vl_DayOfYear;
  // The constant cancels 31536000 * 2007 modulo 2^32, so 2007-01-01 00:00 gives 0. The result
  // relies on unsigned wrap-around.
  u32 c = 31536000u * static_cast<u32>(vl_Year) + 1131757440u;
  c += static_cast<u32>(86400 * vl_LeapDays);
  // Example: 2008-03-01 is day 61 of its year, so 365 + 60 = 425 days have passed, or 36720000 s.
  c += 86400u * (vl_DayOfYear - 1) + 3600u * pp_Time->v_Hour + 60u * pp_Time->v_Minute + pp_Time->v_Second;
  *pp_Counter = c;
  pp_Time->v_Weekday = org_GetWhatDay(ReadYear(pp_Time->v_Year), pp_Time->v_Month, pp_Time->v_Date);
  return HCL_OK;
}

// Leaves the weekday unset and gives the chip's own year, so callers must fill in the one and map
// the other.
void hclk2_2FullCounterToTime(u32 vp_Counter, t_hclk_Date_Time* pp_Time) {
  static const u16 k_YearDays[4] = {365, 366, 365, 365};  // 2007, 2008, 2009, 2010
  u32 vl_Days = vp_Counter / SECONDS_PER_DAY;
  const u32 vl_Rest = vp_Counter % SECONDS_PER_DAY;
  // 1461 days make four years with one leap day. Day 425 lies in the first block; taking off 365
  // leaves day 60 of 2008.
  u32 vl_Year = 2007 + 4 * (vl_Days / 1461);
  vl_Days %= 1461;
  for (u32 i = 0; i < 4 && vl_Days >= k_YearDays[i]; ++i) {
    vl_Days -= k_YearDays[i];
    ++vl_Year;
  }
  // vl_Days: 0-based day of the year.
  u32 vl_Month = 12;
  // Steps down from December to the month that holds the day. Day 60 of 2008 stops at March, which
  // starts at 59 + 1, and gives the 1st.
  while (vl_Month > 1 && vl_Days < mon_days[vl_Month - 1] + (vl_Month > 2 && LeapByFour(vl_Year) ? 1u : 0u))
    --vl_Month;
  const u32 vl_Before = mon_days[vl_Month - 1] + (vl_Month > 2 && LeapByFour(vl_Year) ? 1u : 0u);
  pp_Time->v_Year = static_cast<u16>(vl_Year);
  pp_Time->v_Month = static_cast<u8>(vl_Month);
  pp_Time->v_Date = static_cast<u8>(vl_Days - vl_Before + 1);
  pp_Time->v_Hour = static_cast<u8>(vl_Rest / 3600);
  pp_Time->v_Minute = static_cast<u8>(vl_Rest % 3600 / 60);
  pp_Time->v_Second = static_cast<u8>(vl_Rest % 60);
}

u8 hclk2_1ConvertCounterToTime(u32 vp_Counter, t_hclk_Date_Time* pp_Time) {
  // From this value on the answer stays at the last second of 2099, and the kept result is not
  // touched.
  if (vp_Counter >= HCL_COUNTER_MAX) {
    *pp_Time = {59, 59, 23, 0, 31, 12, 2099};
    pp_Time->v_Weekday = org_GetWhatDay(2099, 12, 31);
    return HCL_OK;
  }
  t_hclk_Date_Time sl_Time;
  const u32 vl_Step = vp_Counter - s_Previous.v_Counter;
  // Only a forward step of up to an hour uses the kept result. An equal or smaller counter, as
  // after the clock is set back, is converted in full.
  if (s_Previous.v_Valid && vp_Counter > s_Previous.v_Counter && vl_Step <= FAST_STEP_MAX) {
    sl_Time = s_Previous.s_Time;
    AddSeconds(sl_Time, vl_Step);
  } else {
    hclk2_2FullCounterToTime(vp_Counter, &sl_Time);
  }
  // Saved before the year is mapped, so the next step starts from the chip's year.
  s_Previous = {true, vp_Counter, sl_Time};
  sl_Time.v_Year = ReadYear(sl_Time.v_Year);
  sl_Time.v_Weekday = org_GetWhatDay(sl_Time.v_Year, sl_Time.v_Month, sl_Time.v_Date);
  *pp_Time = sl_Time;
  return HCL_OK;
}

void hclk2_9ResetConversion() { s_Previous = {}; }

u8 hcl_55DateXXXXToXX(u16 vp_Year) {
  // 255 is passed through unchanged; otherwise 1999 gives 99 and 2007 gives 7.
  if (vp_Year == 255) return 255;
  if (vp_Year < 2000) return static_cast<u8>(vp_Year + 100 - 2000);
  return static_cast<u8>(vp_Year - 2000);
}

// 98 gives 2098, but 99 gives 1999.
u16 hcl_56DateXXToXXXX(u8 vp_Year) { return static_cast<u16>(vp_Year < 99 ? 2000 + vp_Year : 1900 + vp_Year); }

// Replaces parts out of range before packing: year by 2000, month and day by 1, hour and minute by
// 0. The day is checked against 31, not against the length of the month.
t_gda_DateBitField hcl_54DateTimeToBitField(const t_ClkDateTime& rp_Time) {
  const u32 vl_Year = rp_Time.v_Year > 99 ? 0u : rp_Time.v_Year;
  const u32 vl_Month = (rp_Time.v_Month < 1 || rp_Time.v_Month > 12) ? 1u : rp_Time.v_Month;
  const u32 vl_Date = (rp_Time.v_Date < 1 || rp_Time.v_Date > 31) ? 1u : rp_Time.v_Date;
  const u32 vl_Hour = rp_Time.v_Hour >= 24 ? 0u : rp_Time.v_Hour;
  const u32 vl_Minute = rp_Time.v_Minute >= 60 ? 0u : rp_Time.v_Minute;
  return gda_MakeDate(2000 + vl_Year, vl_Month, vl_Date, vl_Hour, vl_Minute);
}

void hcl_34ReadRTCRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  const t_Access a = Access(HCL_ERR_READ, false);
  heci1_5ReadRegister(a.v_Semaphore, a.v_Process, vp_Register, pp_Buffer, vp_Count);
}

void hcl_35WriteRTCRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  const t_Access a = Access(HCL_ERR_WRITE, true);
  heci1_6WriteRegister(a.v_Semaphore, a.v_Process, vp_Register, pp_Buffer, vp_Count);
}

void hcl_40Freeze() {
  const t_Access a = Access(HCL_ERR_FREEZE, true);
  heci0_2DisableInterrupt(a.v_Semaphore, a.v_Process, HCL_SOURCES_FREEZE);
}

// Enables the minute source alone, whatever hcl_40Freeze disabled. RTC_WriteAlarm enables the
// alarm source itself.
void hcl_41Unfreeze() {
  const t_Access a = Access(HCL_ERR_UNFREEZE, true);
  heci0_1EnableInterrupt(a.v_Semaphore, a.v_Process, HCL_SOURCE_MINUTE);
}

void hcl_42MinuteTick(bool vp_On) {
  const t_Access a = Access(HCL_ERR_MINUTE, true);
  if (vp_On)
    heci0_1EnableInterrupt(a.v_Semaphore, a.v_Process, HCL_SOURCE_MINUTE);
  else
    heci0_2DisableInterrupt(a.v_Semaphore, a.v_Process, HCL_SOURCE_MINUTE);
}

u32 hcl_43ReadCounter(u8 vp_Register) {
  u8 a[4] = {};
  hcl_34ReadRTCRegister(vp_Register, a, 4);
  // The lowest byte comes first: 10 0E 00 00 in hex is 3600, one hour after the start of 2007.
  return u32{a[0]} | u32{a[1]} << 8 | u32{a[2]} << 16 | u32{a[3]} << 24;
}

void hcl_44WriteCounter(u8 vp_Register, u32 vp_Counter) {
  u8 a[4] = {static_cast<u8>(vp_Counter), static_cast<u8>(vp_Counter >> 8), static_cast<u8>(vp_Counter >> 16),
             static_cast<u8>(vp_Counter >> 24)};
  hcl_35WriteRTCRegister(vp_Register, a, 4);
}

// Years 2000 to 2006 lie before the counter's start and move up by 40, so 2003 is programmed as
// 2043.
u32 hcl_45DateToChipCounter(u16 vp_Year, u8 vp_Month, u8 vp_Date, u8 vp_Hour, u8 vp_Minute) {
  t_hclk_Date_Time sl_Time{0, vp_Minute, vp_Hour, 0, vp_Date, vp_Month,
                           static_cast<u16>(vp_Year >= 2000 && vp_Year < 2007 ? vp_Year + 40 : vp_Year)};
  u32 vl_Counter = 0;
  hclk2_0ConvertTimeToCounter(&sl_Time, &vl_Counter);
  return vl_Counter;
}

void hcl_06GetCurrentTimeAndDate(t_ClkDateTime* pp_Time) {
  const u32 vl_Counter = hcl_43ReadCounter(REG_COUNTER);
  tra1_3trace(PROCESS_CLK, "hlc_06: counter = 0x%08x", static_cast<unsigned>(vl_Counter));
  t_hclk_Date_Time sl_Time;
  hclk2_1ConvertCounterToTime(vl_Counter, &sl_Time);
  pp_Time->v_Year = hcl_55DateXXXXToXX(sl_Time.v_Year);
  pp_Time->v_Month = sl_Time.v_Month;
  pp_Time->v_Date = sl_Time.v_Date;
  pp_Time->v_Day = sl_Time.v_Weekday;
  pp_Time->v_Hour = sl_Time.v_Hour;
  pp_Time->v_Minute = sl_Time.v_Minute;
  // The seconds travel in v_dummy.
  pp_Time->v_dummy = sl_Time.v_Second;
  tra1_3trace(PROCESS_CLK, "hlc_10: (%04d/%02d/%02d)(%02d:%02d)(week %d)", sl_Time.v_Year, sl_Time.v_Month,
              sl_Time.v_Date, sl_Time.v_Hour, sl_Time.v_Minute, sl_Time.v_Weekday);
}

void RtcGetTimeAndDate(t_ClkDateTime* pp_Time) { hcl_06GetCurrentTimeAndDate(pp_Time); }

// Sets the counter to the start of the given minute, then records that time in
// s_clk_DateTimeCurrent. Its weekday and seconds are left alone, and the records s_RTC_Date and
// s_RTC_Time are up to the caller.
void hcl_50DateTimeSetInRegisters(t_ClkDateTime* pp_Time) {
  hcl_40Freeze();
  // Year 5 is written as 2045 and reads back as 2005.
  const u16 vl_Year = static_cast<u16>(pp_Time->v_Year < 7 ? pp_Time->v_Year + 2040 : pp_Time->v_Year + 2000);
  t_hclk_Date_Time sl_Time{0, pp_Time->v_Minute, pp_Time->v_Hour, 0, pp_Time->v_Date, pp_Time->v_Month, vl_Year};
  u32 vl_Counter = 0;
  if (hclk2_0ConvertTimeToCounter(&sl_Time, &vl_Counter) != HCL_OK) {
    hcl_41Unfreeze();
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, HCL_ERR_CONVERSION);
    return;
  }
  // The kept conversion needs no reset, as its result depends only on the counter value.
  hcl_44WriteCounter(REG_COUNTER, vl_Counter);
  hcl_41Unfreeze();
  s_clk_DateTimeCurrent.v_Year = pp_Time->v_Year;
  s_clk_DateTimeCurrent.v_Month = pp_Time->v_Month;
  s_clk_DateTimeCurrent.v_Date = pp_Time->v_Date;
  s_clk_DateTimeCurrent.v_Hour = pp_Time->v_Hour;
  s_clk_DateTimeCurrent.v_Minute = pp_Time->v_Minute;
}
