// Calculator and unit converter: the expression check, its postfix form and
// evaluation, the decimal record and text of a result, and the unit tables.
#pragma once

#include <cstddef>

#include "rtkgener.h"

// A decimal number: 12.045 is {0, 12, 2, 45, 1, 3}.
typedef struct {
  int sign;         // 1 negative
  double num;       // integer part
  int nbNum;        // integer digits
  double num_pos;   // fraction digits as a whole number, leading zeros dropped
  int nbNum_pos;    // leading zeros of the fraction
  int position;     // fraction digits
} cal_num_def;

typedef enum {
  lparen, rparen, plus, minus, times, divide, mod, SIN, COS, TAN, mnu, pus, eos, operand
} precedence;

enum : u8 { CAL_INPUT = 61, CAL_EXPR = 200, CAL_STACK = 60 };
// Evaluation errors.
enum : u8 { CAL_ERR_NONE = 0, CAL_ERR_SYNTAX = 1, CAL_ERR_RANGE = 2, CAL_ERR_DIV_ZERO = 4 };

extern char insert_string[CAL_INPUT];
extern char expr[CAL_EXPR];
extern double complet_cal[CAL_STACK];
extern u8 CurOp;

// 0 when the expression is well formed, 1 when not.
u8 Calculator_CheckString(const char* str);
// insert_string into postfix order in expr; an expression too deep for the
// operator stack leaves an empty expr and out of range for result_string.
void postfix();
// Evaluates expr and sets Err; 0.0 on an error.
double result_string();
precedence get_token(char* symbol, int* n);
u8 is_digit(char d);
double utod_define(const char* p);
cal_num_def string_to_struct(const char* s_point);
double struct_to_double(cal_num_def src);
cal_num_def double_to_struct(double CalNum, u16 Eff_Pos);
// The decimal text of a record, within size bytes (cut short, never past).
void double_to_string(cal_num_def number, char* ptr, size_t size);
void double_to_string_exp(cal_num_def number, char* ptr, size_t size);
double Calculator_add(double num1, double num2);
double Calculator_sub(double num1, double num2);
double Calculator_mul(double num1, double num2);
double Calculator_div(double num1, double num2);

// The whole calculation of a typed expression: check, postfix, evaluation.
// Returns Err (1 also for a text that does not fit insert_string).
u8 org_Calculate(const char* pp_Text, double* pp_Value);

// ---- converter
enum : u8 { LENGTH, WEIGHT, VOLUME, AREA, TEMPERATURE, ORG_NB_CONVERSIONS };
enum : u8 { CONVERSION_FOCUS_EDITOR, CONVERSION_FOCUS_SPIN1, CONVERSION_FOCUS_SPIN2 };
extern const double MetreMul[8];
extern const double KilogramMul[7];
extern const double Metre3Mul[7];
extern const double Metre2Mul[8];
extern const int OrgConversionSpinNum[ORG_NB_CONVERSIONS];
// A value converted between two units of a type; false for a type or unit
// out of range. Temperature: unit 0 Celsius, 1 Fahrenheit.
bool org_ConvertUnits(u8 vp_Type, u8 vp_From, u8 vp_To, double vp_Value, double* pp_Out);
// Tell the editor process the converter's type and focus.
void Org_SetConversionType(u8 Type);
void Org_SetConversionFocus(u8 Focus);
