// Date library: calendar dates with minute resolution in three forms
// (packed bit field, numbers, decimal texts), validity and repair, day of
// week and year, week numbers, periods, differences, time zones and
// ISO 8601 texts. Gregorian rules throughout. Pure functions; errors are
// General Defense reports of module 0x6E.
#pragma once

#include "rtkgener.h"

// Packed date (or period): word 0 = year << 4 | month; word 1 = day << 11 |
// hour << 6 | minutes. Two values compare as the unsigned number
// word 0 << 16 | word 1.
struct t_gda_DateBitField {
  u16 v_YearMonth;
  u16 v_DayHourMinutes;

  u16 Year() const { return v_YearMonth >> 4; }
  u8 Month() const { return v_YearMonth & 0x0F; }
  u8 Day() const { return v_DayHourMinutes >> 11; }
  u8 Hour() const { return v_DayHourMinutes >> 6 & 0x1F; }
  u8 Minutes() const { return v_DayHourMinutes & 0x3F; }
  u32 Value() const { return static_cast<u32>(v_YearMonth) << 16 | v_DayHourMinutes; }

  void SetYear(u32 v) { v_YearMonth = static_cast<u16>((v & 0xFFF) << 4 | Month()); }
  void SetMonth(u32 v) { v_YearMonth = static_cast<u16>((v_YearMonth & 0xFFF0) | (v & 0x0F)); }
  void SetDay(u32 v) { v_DayHourMinutes = static_cast<u16>((v_DayHourMinutes & 0x07FF) | (v & 0x1F) << 11); }
  void SetHour(u32 v) { v_DayHourMinutes = static_cast<u16>((v_DayHourMinutes & 0xF83F) | (v & 0x1F) << 6); }
  void SetMinutes(u32 v) { v_DayHourMinutes = static_cast<u16>((v_DayHourMinutes & 0xFFC0) | (v & 0x3F)); }
};
static_assert(sizeof(t_gda_DateBitField) == 4);

constexpr t_gda_DateBitField gda_MakeDate(u32 vp_Year, u32 vp_Month, u32 vp_Day, u32 vp_Hour = 0,
                                          u32 vp_Minutes = 0) {
  return {static_cast<u16>((vp_Year & 0xFFF) << 4 | (vp_Month & 0x0F)),
          static_cast<u16>((vp_Day & 0x1F) << 11 | (vp_Hour & 0x1F) << 6 | (vp_Minutes & 0x3F))};
}
// Record bytes (big-endian words) of a packed date.
void gda_DateToBytes(const t_gda_DateBitField& sp_Date, u8 pp_Bytes[4]);
t_gda_DateBitField gda_DateFromBytes(const u8 pp_Bytes[4]);

struct t_gda_DateNumber {
  u16 v_YearNumber;
  u8 v_MonthNumber;
  u8 v_DayNumber;
  u8 v_HourNumber;
  u8 v_MinutesNumber;
};

// Decimal texts without leading zeros, each zero-terminated.
struct t_gda_DateAscii {
  char v_YearAscii[5];
  char v_MonthAscii[3];
  char v_DayAscii[3];
  char v_HourAscii[3];
  char v_MinutesAscii[3];
};

// Sign bit 7 (1 = negative offset), value bits 6-0 in quarter hours.
struct t_gda_TimeZone {
  u8 v_Byte;

  bool Negative() const { return (v_Byte & 0x80) != 0; }
  u8 Value() const { return v_Byte & 0x7F; }
};
constexpr t_gda_TimeZone gda_MakeZone(bool vp_Negative, u8 vp_Quarters) {
  return {static_cast<u8>((vp_Negative ? 0x80 : 0) | (vp_Quarters & 0x7F))};
}
enum : u8 { GDA_ZONE_MAX_NEGATIVE = 48, GDA_ZONE_MAX_POSITIVE = 56 };
bool gda_ZoneInRange(t_gda_TimeZone sp_Zone);

extern const u8 a_gda_MonthDayNumber[13];
extern const u8 a_gda_MonthIndex[13];

// Results of the ISO 8601 and zone functions.
enum : u8 {
  GDA_ISO_OK = 0,
  GDA_ISO_MINUTES_ROUNDED = 1,   // zone minutes not a multiple of 15
  GDA_ISO_NO_CURRENT_DATE = 2,   // completed without a current date-time
  GDA_ISO_INVALID = 3,           // invalid date, or zone out of range
  GDA_ISO_MALFORMED = 4,
  GDA_ISO_NULL_ARGUMENT = 5,
};
enum : u16 {
  GDA_ISO8601_MAX_TEXT = 20,  // longest text read
  GDA_ISO8601_OUT_SIZE = 17,  // bytes written at most (16 and a zero)
  GDA_ZONE_OUT_SIZE = 6,
};

// General Defense of the date library: level 1 blocking, any other 2; code
// 0x6E000000 | (vp_Code & 0x00FFFF00).
void gdp1_00SysError(u8 vp_Level, u32 vp_Code);
u16 gdp1_03InitCurrentYear();

u8 gda3_00DateComparison(t_gda_DateBitField sp_DateBitField1, t_gda_DateBitField sp_DateBitField2);
u8 gda3_01DateTimeComparison(const t_gda_DateBitField* pp_DateBitField1,
                             const t_gda_DateBitField* pp_DateBitField2);
void gda3_02DateBitFieldToNumber(const t_gda_DateBitField* pp_Date, t_gda_DateNumber* pp_Number);
void gda3_03DateNumberToBitField(const t_gda_DateNumber* pp_Number, t_gda_DateBitField* pp_Date);
void gda3_04DateBitFieldToAscii(const t_gda_DateBitField* pp_Date, t_gda_DateAscii* pp_Ascii);
u8 gda3_05DateAsciiToBitField(const t_gda_DateAscii* pp_Ascii, t_gda_DateBitField* pp_Date);
void gda3_06DateNumberToAscii(const t_gda_DateNumber* pp_Number, t_gda_DateAscii* pp_Ascii);
void gda3_07DateAsciiToNumber(const t_gda_DateAscii* pp_Ascii, t_gda_DateNumber* pp_Number);
u8 gda3_08DateBitFieldValidity(const t_gda_DateBitField* pp_Date);
u8 gda3_09DateNumberValidity(const t_gda_DateNumber* pp_Number);
u8 gda3_10DateAsciiValidity(const t_gda_DateAscii* pp_Ascii);
u8 gda3_11DateToDayNumberInWeek(const t_gda_DateBitField* pp_Date);  // 0 Monday .. 6 Sunday
u16 gda3_12DateToDayNumberInYear(const t_gda_DateBitField* pp_Date);  // 1 for January 1
u8 gda3_13DateToWeekNumber(const t_gda_DateBitField* pp_Date, u8 vp_CalculType, u8 vp_FirstDayOfWeek);
void gda3_14DateAddPeriod(t_gda_DateBitField sp_TimePeriod, t_gda_DateBitField* pp_Date);
void gda3_15DateSubMonth(u8 vp_NbMonth, t_gda_DateBitField* pp_Date);
void gda3_16DateSubDay(u8 vp_NbDay, t_gda_DateBitField* pp_Date);
void gda3_17DateSubHour(u8 vp_NbHour, t_gda_DateBitField* pp_Date);
void gda3_18DateSubMinute(u8 vp_NbMinute, t_gda_DateBitField* pp_Date);
t_gda_DateBitField gda3_19DefaultCurrentDateTime();
u8 gda3_22NbDaysInMonth(t_gda_DateBitField sp_Date);
// Saturates at 65535 (about 179 years).
u16 gda3_23NbDaysBetweenDates(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate);
t_gda_DateBitField gda3_24CalculateEndDateTime(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate,
                                               t_gda_DateBitField sp_NewStartDateTime);
t_gda_DateBitField gda3_25LocalDateTimeToUTCDateTime(t_gda_DateBitField sp_Date, t_gda_TimeZone sp_Zone);
t_gda_DateBitField gda3_26UTCDateTimeToLocalDateTime(t_gda_DateBitField sp_Date, t_gda_TimeZone sp_Zone);
t_gda_DateBitField gda3_27AddTimeZoneToDateTime(t_gda_TimeZone sp_Zone, t_gda_DateBitField sp_Date);
t_gda_DateBitField gda3_28SubTimeZoneToDateTime(t_gda_TimeZone sp_Zone, t_gda_DateBitField sp_Date);
t_gda_TimeZone gda3_29DeltaTimeZone(t_gda_TimeZone sp_Zone1, t_gda_TimeZone sp_Zone2);
t_gda_DateBitField gda3_30DeltaDateTime(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate);
void gda3_31CorrectNoValidDateTime(t_gda_DateBitField* pp_Date);
// Writes at most GDA_ISO8601_OUT_SIZE bytes (zero-terminated).
u8 gda3_32DateBitFieldToIso8601(const t_gda_DateBitField* pp_Date, u8 vp_DateTimeType, char* pp_Iso8601Date,
                                u16* pp_ISO8601StringLength);
// Reads exactly *pp_ISO8601StringLength bytes; pp_CurrentDateTime may be null.
u8 gda3_33Iso8601ToDateBitField(const char* pp_Iso8601Date, const u16* pp_ISO8601StringLength,
                                const t_gda_DateBitField* pp_CurrentDateTime, t_gda_DateBitField* pp_Date,
                                u8* pp_DateTimeType);
// Writes at most GDA_ZONE_OUT_SIZE bytes (zero-terminated).
u8 gda3_34TimeZoneToIso8601(const t_gda_TimeZone* pp_Zone, char* pp_Text, u16* pp_Length);
// Reads exactly *pp_Length bytes.
u8 gda3_35Iso8601ToTimeZone(const char* pp_Text, const u16* pp_Length, t_gda_TimeZone* pp_Zone);
