// Text screen of the keypad test pages (KDT draws without the MMI): the
// display hooks the pages call and a copy of the 8 text rows of 16
// columns they wrote, which the tests and the pages' own checks read.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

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

// The panel routines the hooks hold in the test pages: requests from KDT
// to the display driver (HSC) that draw a text row of 16 px, 8 px a
// column, black on white, and clear the panel, each followed by the
// driver's copy of the changed part to the panel (texts in the driver's
// black, as its string request draws them).
enum : u8 { TATLCD_ROW_PX = 16, TATLCD_COLUMN_PX = 8, TATLCD_FONT_SIZE = 1 };  // 12-px font
enum : u16 { TATLCD_PANEL_PX = 128 };
u32 tatlcd_PanelWrite(u32 vp_TimeOut, u8 vp_Column, u8 vp_Row, const u8* pp_Text, u8 vp_Count, u8 vp_Font);
u32 tatlcd_PanelClearZone(u32 vp_TimeOut, u8 vp_Left, u8 vp_Top, u8 vp_Right, u8 vp_Bottom);
u32 tatlcd_PanelClear(u32 vp_TimeOut);
// The driver's records (checked against the driver's header by the tests).
enum : t_OperationType { TATLCD_INVALID_REQ = 0x2060, TATLCD_FILL_BOX_REQ = 0x2080, TATLCD_DISPLAY_STRING_REQ = 0x2088 };
typedef struct st_tatlcd_DisplayString {
  t_MsgHeader s_Header;
  struct {
    u8 a_Header[8];
    u16 x, y, w, h;
  } vs_Pos;
  struct {
    u8 a_Header[8];
    u16 fontsize, fontstyle, fontmode, align, wrap, Weight;
  } vs_Style;
  char va_String[33];
  u16 v_StartPos;
  u16 v_Length;
} t_tatlcd_DisplayString;
typedef struct st_tatlcd_Invalid {
  t_MsgHeader s_Header;
  s16 v_x_pos, v_y_pos, v_width, v_height;
  u16 v_format;
  u8 v_back;
  u8 v_mainsub;
} t_tatlcd_Invalid;
typedef struct st_tatlcd_FillBox {
  t_MsgHeader s_Header;
  u16 v_Pos_x, v_Pos_y, v_Pos_w, v_Pos_h, v_color, v_rop;
  u8 v_ScreenId;
} t_tatlcd_FillBox;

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
