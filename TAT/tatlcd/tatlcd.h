// Text screen of the keypad test pages (KDT draws without the MMI): the
// display hooks the pages call and a copy of the 8 text rows of 16
// columns they wrote, which the tests and the pages' own checks read.
#pragma once

#include "rtkgener.h"

enum : u8 { TATLCD_COLUMNS = 16, TATLCD_ROWS = 8 };

// The display routines: the driver-validation builders once installed
// (mat73_03InitLCD), nullptr before.
typedef u32 (*t_tatlcd_Write)(u32 vp_TimeOut, u8 vp_Column, u8 vp_Row, const u8* pp_Text, u8 vp_Count, u8 vp_Font);
typedef u32 (*t_tatlcd_ClearZone)(u32 vp_TimeOut, u8 vp_Left, u8 vp_Top, u8 vp_Right, u8 vp_Bottom);
typedef u32 (*t_tatlcd_Clear)(u32 vp_TimeOut);
extern t_tatlcd_Write p_dvlcd_LCDWrite;
extern t_tatlcd_ClearZone p_dvlcd_LCDClearSpecificZone;
extern t_tatlcd_Clear p_mateng_ClearScreen;
extern t_tatlcd_Clear p_mateng_InitMobileScreen;

// Clears the screen (copy and display).
void tatlcd_Clear();
// Writes a NUL-terminated text at a column of a row; what passes column 15
// is left out, rows past 7 write nothing.
void tatlcd_Write(u8 vp_Column, u8 vp_Row, const char* pp_Text);
// printf-style text on a row, bounded to the row's 16 columns.
void tatlcd_Printf(u8 vp_Column, u8 vp_Row, const char* pp_Format, ...) __attribute__((format(printf, 3, 4)));
// The copy of a row (16 characters, blanks where nothing was written).
const char* tatlcd_Row(u8 vp_Row);
// Both hooks and the copy to their start state.
void tatlcd_Reset();
