// The organiser's screens drawn by the framework: world clock, alarm,
// ringing alarm, calculator result and unit converter.
#pragma once

#include "lk4date.h"
#include "rtkgener.h"

enum : u8 { LK_NB_WORLD_CITIES = 30 };
// Minutes from UTC and the marker's x on the map, by city.
extern const s16 WorldTimeDiff_for_timezone[LK_NB_WORLD_CITIES];
extern const u8 WorldTimeMapX[LK_NB_WORLD_CITIES];

typedef struct st_DspWorldTime {
  u8 a_Dst[LK_NB_WORLD_CITIES];  // the city observes daylight saving
  u8 v_Home, v_City;
  Date_t s_Date;
  Time_t s_Time;
  u8 v_MapDrawn;
  u8 v_MarkerSaved;
  u8 v_MarkerX;
  u16 a_MarkerColumn[53];  // rows 21 to 73 under the marker
  u8 v_DstShown;           // the daylight-saving mark is on the map
} t_DspWorldTime;
extern t_DspWorldTime DspWorldTime;

typedef struct st_DspAlarm {
  u8 v_Kind;  // 0 morning call, 1 alarm 1, other alarm 2
  u8 v_Enabled;
  Time_t s_Time;
  u8 v_Mode;  // 2 one-time
  u8 v_Days;  // bit 0 Sunday .. bit 6 Saturday
} t_DspAlarm;
extern t_DspAlarm DspAlarm;

typedef struct st_DspConversion {
  u8 v_Type;  // 0 length, 1 weight, 2 volume, 3 area, 4 temperature
  u8 v_Count;
  u8 v_From, v_To;
  u8 v_Focus;  // 0 the input, 1 "From", 2 "To"
  char a_Result[31];
} t_DspConversion;
extern t_DspConversion DspConversion;
enum : u8 { LK_CONV_LENGTH, LK_CONV_WEIGHT, LK_CONV_VOLUME, LK_CONV_AREA, LK_CONV_TEMPERATURE, LK_NB_CONV };
extern const u8 ConversionSpinNum[LK_NB_CONV];

// Calculator errors.
enum : u8 { LK_CALC_OK = 0, LK_CALC_SYNTAX = 1, LK_CALC_RANGE = 2, LK_CALC_RANGE2 = 3, LK_CALC_DIV_ZERO = 4 };
extern u8 Err;

// Minutes the city is ahead of the home city, daylight saving included.
s32 lk_WorldTimeDiff(u8 vp_Home, u8 vp_City);
// The difference as the world clock writes it ("+ 3.30", "-19").
void lk_WorldTimeDiffText(s32 vp_Minutes, char* pp_Out, u16 vp_Size);
// A date and time moved by minutes, over month and year ends (9999 -> 1).
void lk_ShiftDateTime(Date_t* pp_Date, Time_t* pp_Time, s32 vp_Minutes);
// A result as the calculator and converter show it: 6 decimals, fewer from
// 11 integer digits (trailing zeros dropped); false when out of range.
bool lk_FormatResult(double vp_Value, char* pp_Out, u16 vp_Size);
// Converts a value between two units of a type; false for a unit or type
// out of range.
bool lk_Convert(u8 vp_Type, u8 vp_From, u8 vp_To, double vp_Value, double* pp_Out);
// Parses a decimal number of the converter's input (digits, one point, a
// leading minus); false for anything else.
bool lk_ParseNumber(const char* pp_Text, double* pp_Out);

void DisplayWorldTime();
void DisplayAlarm();
void DisplayAlarmOut(const struct st_DspAlarmOutState* p);
// The calculator's result line: a result, or the text of an error.
void DisplayCalculator(const char* expression, const char* result);
void lk_CalculatorShowResult(double vp_Value, u8 vp_Err);
// The result of the edited expression ("Answer" for an empty one).
void lk_CalculatorEquals();
// A cursor move in the expression: the result line back to "Answer".
void lk_CalculatorResetResult();
// The calculator's screen again after the expression changed: the strip
// with the operator typed last, the result line as it was.
void lk_CalculatorRedraw();
// The editor process's calculator state by type (0 an operator was typed
// last, 1 the highlighted operator 0 to 6), registered by that process.
typedef u8 (*t_lk_CalculatorState)(u8 vp_Type);
void lk_SetCalculatorStateAccess(t_lk_CalculatorState pp_Get);
enum : u8 { LK_CALC_STATE_OPERATOR = 0, LK_CALC_STATE_CUR_OPERATOR = 1, LK_NB_CALC_OPERATORS = 7 };
void DisplayConversion(const char* expression, const char* result);
// Key events of the converter's editor; the input is the edited string.
void ConversionKeyInput(u8 KeyInfo);
u8 lk_GetWorldTimeCity();
void lk_MoveWorldTimeCity(u8 vp_City);
void lk_ClearWorldTimeRedraw();
bool lk_IsAlarmOrTimeoutState();
