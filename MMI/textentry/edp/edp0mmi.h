// What the editor process uses of the MMI framework (declared by look.h,
// which also names some of this process's messages for the MMI's side).
#pragma once

#include "rtkgener.h"

void generate_key_tone(u8 vp_Id);
s32 lk3_6ReadInteger(u16 vp_Code);
bool CheckInCallState();
extern u8 gv_accept_long_key;
extern char input_pwd[9];
extern u8 DateFormat, TimeFormat;
extern char CalculatorResultString[30];
extern u8 fCalculatorResult;
