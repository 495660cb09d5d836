// Display driver process HSC (process 32, task 11) and the LCD controller
// routines: what the MMI, the environment, the cyclic process and the
// production tests may call, and the requests HSC serves.
#pragma once

#include <array>

#include "rtkproc.h"

// ---------------------------------------------------------------- controller
enum : u32 { HSC_LCD_CMD_PORT = 0x02000000, HSC_LCD_DATA_PORT = 0x02000002 };
enum : u16 { HSC_LIST_DELAY = 0xFFF2, HSC_LIST_END = 0xFFF1 };
enum : int { HSC_PICTURE_BYTES = 32768, HSC_INIT_SEQ_WORDS = 114, HSC_WAKEUP_WORDS = 65 };

extern const u16 MainLcdInitSeq[HSC_INIT_SEQ_WORDS];
extern const u16 MainLcdStanbyWakeup[HSC_WAKEUP_WORDS];
// 128 x 128 RGB565 pixels, row by row, low byte first.
extern const std::array<u8, HSC_PICTURE_BYTES> StartPicture;
extern const std::array<u8, HSC_PICTURE_BYTES> PlugIn_128X160;
extern const std::array<u8, HSC_PICTURE_BYTES> TAT_128X160;

extern u8 MainLcdDisp_sema1_test_sw;  // 1: the production colour test owns the panel
// The process whose transfers alone reach the panel (RTK_PROCESS_NONE: any
// process's). A screen initialisation from a process other than the MMI
// (the factory-test and keypad test screens) takes the panel: the MMI's
// own redraws no longer cover their pages.
extern u8 v_hsc_PanelOwner;
extern u16 v_dsc0_LcdCtrlStateMain;
extern u16 v_dsc0_LcdCtrlStateSub;

void LCDWriteIndCl(u16 vp_Value);  // command port
void LCDWriteDatCl(u16 vp_Value);  // data port
void lcd_SetPixelArea(u16 x0, u16 y0, u16 x1, u16 y1);
// Sends a command list up to its end marker, skipping delay markers.
void lcd_SendList(const u16* pp_List, u32 vp_Words);

void lcd_MainInit();
void lcd_InitScreen();
void lcd_StandbyModeEnter();
void lcd_StandbyWakeUp();
u8 lcd_Temp_Compensation(u8 vp_Level);
void lcd_Cont_Control(u8 vp_Level, u8 vp_Ignored);
void MainLcdDisplayTest_DispColor(u16 vp_Colour);
void LcdDisplayTest_Disp_abort();
void lcd_InvalidateGraphic(s16 x0, s16 y0, s16 x1, s16 y1, u8 vp_Ignored);
void lcd_InvalidateBackGraphic(s16 x0, s16 y0, s16 x1, s16 y1);
void SetMainLcd();
void lcd_Off();
void lcd_Invalidate();

// The MMI's screen transfer: [left, right) x [top, bottom) of the current
// working screen to the panel.
void lcd_InvalidateGraphicSub(s16 left, s16 top, s16 right, s16 bottom);
// The same on the main panel without limiting: nothing for a rectangle
// that is empty or leaves the frame; the fast form moves four pixels a step
// and wants a width that is a multiple of 4.
void lcd_InvalidateGraphicSubSlow(s16 left, s16 top, s16 right, s16 bottom);
void lcd_InvalidateGraphicSubFast(s16 left, s16 top, s16 right, s16 bottom);

// Control 1 standby, 2 wake-up; only while the handset is on.
void dsc0_LcdCtrl(u16 vp_Ctrl, u16 vp_Sub);
void dsc0_LcdCtrlReq(u16 vp_Ctrl, u16 vp_Temp);
enum : u16 { HSC_CTRL_STANDBY = 1, HSC_CTRL_WAKEUP = 2 };

// ---------------------------------------------------------------- requests
enum : t_OperationType {
  MOBI_LCD_CONTRAST_REQ = 0x2000,
  MOBI_LCD_INIT_REQ = 0x2008,
  MOBI_LCD_STATIC_ICON_REQ = 0x2010,
  MOBI_LCD_WRITE_REQ = 0x2018,
  MOBI_LCD_CURSOR_REQ = 0x2020,
  MOBI_LCD_EX_CURSOR_REQ = 0x2028,
  MOBI_LCD_CLEAR_REQ = 0x2030,
  MOBI_LCD_GRAPHIC_REQ = 0x2038,
  MOBI_LCD_CLEAR_AREA_REQ = 0x2040,
  MOBI_LCD_CLEAR_PART_REQ = 0x2048,
  MOBI_LCD_EX_WRITE_REQ = 0x2050,
  MOBI_LCD_FMTWRITE_REQ = 0x2058,
  MOBI_LCD_INVALID_REQ = 0x2060,
  MOBI_LCD_CTRL_REQ = 0x2068,
  MOBI_LCD_FILL_BOX_REQ = 0x2080,
  MOBI_LCD_DISPLAY_STRING_REQ = 0x2088,
  MOBI_LCD_SLIDING_TEXT_REQ = 0x2090,
  MOBI_LCD_COPY_SCREEN_REQ = 0x2098,
  HSC_SWITCH_REQ = 0x0076,
  HSC_UNBLOCK_REQ = 0x007E,
};

struct t_MOBI_LCD_CONTRAST_REQ { t_MsgHeader s_Header; u8 v_Level; };
struct t_MOBI_LCD_STATIC_ICON_REQ { t_MsgHeader s_Header; u8 v_Icon; u8 v_Mode; };
struct t_MOBI_LCD_WRITE_REQ {
  t_MsgHeader s_Header;
  u8 a_String[33];
  u8 v_AreaId;
  u16 v_StartPos;
  u16 v_Width;
  u8 v_Invalid;
  u8 v_LcdId;
  u16 v_format;
};
struct t_MOBI_LCD_CURSOR_REQ { t_MsgHeader s_Header; u32 v_AreaId, v_Type, v_Position; };
struct t_MOBI_LCD_EX_CURSOR_REQ { t_MsgHeader s_Header; u32 v_AreaId, v_Type, v_x_pos, v_y_pos; };
struct t_MOBI_LCD_CLEAR_REQ { t_MsgHeader s_Header; u8 v_Style; };
struct t_MOBI_LCD_GRAPHIC_REQ {
  t_MsgHeader s_Header;
  u32 v_AreaId;
  s16 v_x_pos, v_y_pos, v_width, v_height;
  u16 v_size;
  u8 v_bit_size;
  u8 v_version;
  const u8* v_Graphic;
  u8 v_rop;
  u8 v_invalid;
};
struct t_MOBI_LCD_CLEAR_AREA_REQ { t_MsgHeader s_Header; u32 v_AreaId; u8 v_Style; };
struct t_MOBI_LCD_CLEAR_PART_REQ {
  t_MsgHeader s_Header;
  u32 v_AreaId, v_x_pos, v_y_pos, v_width, v_height;
  u8 v_Style;
};
struct t_MOBI_LCD_EX_WRITE_REQ {
  t_MsgHeader s_Header;
  u32 v_AreaId;
  u8 a_String[16];
  u8 a_TextAtt[16];
  u32 v_x_pos, v_y_pos;
};
struct t_MOBI_LCD_FMTWRITE_REQ {
  t_MsgHeader s_Header;
  u8 fa_String[33];
  s16 fv_x_pos, fv_y_pos, fv_width, fv_height;
  u8 fv_font;
  u8 fv_Invalid;
  u8 fv_LcdId;
  u16 fv_format;
  u8 fv_back;
};
struct t_MOBI_LCD_INVALID_REQ {
  t_MsgHeader s_Header;
  s16 v_x_pos, v_y_pos, v_width, v_height;
  u16 v_format;
  u8 v_back;
  u8 v_mainsub;
};
struct t_MOBI_LCD_CTRL_REQ { t_MsgHeader s_Header; u16 v_ctrl; u16 v_temp; };
enum : u16 { HSC_CTRL_REQ_LENGTH = 14 };
struct t_MOBI_LCD_FILL_BOX_REQ {
  t_MsgHeader s_Header;
  u16 v_Pos_x, v_Pos_y, v_Pos_w, v_Pos_h, v_color, v_rop;
  u8 v_ScreenId;
};
struct t_Position_t { u8 a_Header[8]; u16 x, y, w, h; };
struct t_kdxTextStyle_t { u8 a_Header[8]; u16 fontsize, fontstyle, fontmode, align, wrap, Weight; };
struct t_MOBI_LCD_DISPLAY_STRING_REQ {
  t_MsgHeader s_Header;
  t_Position_t vs_Pos;
  t_kdxTextStyle_t vs_Style;
  char va_String[33];
  u16 v_StartPos;
  u16 v_Length;
};
struct t_MOBI_LCD_SLIDING_TEXT_REQ {
  t_MsgHeader s_Header;
  char va_String[65];
  u16 v_StrLength;
  u8 v_FontStyle;
  u8 v_ScreenId;
  u16 v_BackColor;
  u16 v_TextColor;
};
struct t_MOBI_LCD_COPY_SCREEN_REQ {
  t_MsgHeader s_Header;
  u8 v_DstScreenId;
  u16 v_DstPos_x, v_DstPos_y, v_DstPos_w, v_DstPos_h;
  u8 v_SrcScreenId;
  u16 v_SrcPos_x, v_SrcPos_y, v_SrcPos_w, v_SrcPos_h;
};

// ---------------------------------------------------------------- process
extern const t_OperationDescriptor s_lcd_IDLE[];
extern const t_OperationDescriptor s_lcd_INIT[];
enum : u8 { HSC_SEMAPHORE = 7 };

// ---------------------------------------------------------------- legacy monochrome model
enum : int { HSC_SHADOW_ROWS = 16, HSC_SHADOW_COLS = 128, HSC_NB_AREAS = 33, HSC_NB_ICONS = 37 };
struct RowOfShdRAM {
  u8 dirtyFlag;
  u8 HeaderI2C[7];
  u8 pixelInfo[HSC_SHADOW_COLS];
};
struct ShadowRAM {
  RowOfShdRAM row[HSC_SHADOW_ROWS];
};
struct FontDescriptor {
  const u8* bitmap;
  u32 cursorOffset;
  u32 encoding;
  u32 bytePerChar;
};
struct GraphicDescriptor {
  u32 encoding;
  const u8* bitmap;
};
typedef GraphicDescriptor GraphicDescriptor1;
struct AreaDescriptor {
  s16 top, bottom, left, right;
  u32 numOfChar;
  u32 type;
  s16 objectWidth, objectHeight;
  FontDescriptor font;
  GraphicDescriptor icon;
  GraphicDescriptor1 graph;
};
struct t_Context {
  u32 v_lcd_Flash;
};
enum : u8 { HSC_ICON_SHOWN = 1, HSC_ICON_HIDDEN = 2 };
// Uses of an area in the validity check.
enum : u8 { HSC_USE_GRAPHIC, HSC_USE_ICON, HSC_USE_TEXT };

extern ShadowRAM shadowRAM;
extern AreaDescriptor ScrnObj[HSC_NB_AREAS];
extern t_Context s_lcd_Context;
extern u8 a_FlashIconId[HSC_NB_ICONS];
extern u32 v_IconState, v_BlockState, v_lcd_Flash;

// True when the area may be used so; else reported and false.
bool dsc0_21CheckAreaOfValidity(u32 vp_AreaId, u8 vp_Use);
void hsc1_11RedrawScreen();
