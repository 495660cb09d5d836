// The LCD output's own types and calls between its files.
#pragma once

#include "lk9int.h"

enum : u8 { LK_NB_WINDOW_LINES = 10, LK_MAX_LINES = 33 };
enum : u32 {
  LK_GD_BLANK_WIDTH = 0x86040706u,  // a blank of width 0 in the window font
  LK_GD_FMT_WIDTH = 0x86040B3Au,    // a format area of width 0 with right alignment
};

// A laid-out line: first character, characters, width in pixels.
struct t_lk_Line {
  u16 v_First, v_Count, v_Width;
};
// How a text is broken: line width, font, characters measured by their low
// byte, word wrap, and a word ending exactly at the width moved on.
struct t_lk_Break {
  u16 v_Width;
  u8 v_Font;
  bool v_LowByte, v_Wrap, v_WrapExact;
};
// Breaks the text from vp_Start into at most vp_MaxLines lines; the number
// of lines.
u16 lk4_BreakLines(const u16* pp_Text, u16 vp_Length, u16 vp_Start, const t_lk_Break& sp_Rule, t_lk_Line* pp_Lines,
                   u16 vp_MaxLines);

// The running animation's id (11 the switch-off animation).
extern u8 AnimationTimerId;

struct t_kdx_Area;
struct t_dsc0_TextStyle;
// Forwards to the text engine.
void kdxDisplayString(const t_kdx_Area* area, const t_dsc0_TextStyle* style, const char* str, u16 startpos,
                      u16 length, u16 v_FontColor, u8 Target);

// The editor's input has started (the editor record's v_Started).
bool lk_GetInputStartState();
// Set from idle when a digit key opened the dial editor.
extern u8 gv_DigitKeyInIdle;

// The skin's tables: each palette variable and icon choice with its value.
struct t_lk_SkinColour {
  u16* p_Var;
  u16 v_Value;
};
struct t_lk_SkinIcon {
  u8* p_Var;
  u8 v_Value;
};
enum : u8 { LK_NB_SKIN_COLOURS = 46, LK_NB_SKIN_ICONS = 14, LK_GREETING_ICON = 29 };
extern const t_lk_SkinColour a_lk_SkinColours[LK_NB_SKIN_COLOURS];
extern const t_lk_SkinIcon a_lk_SkinIcons[LK_NB_SKIN_ICONS];
// Corner shapes of rounded boxes, top-left corner, bit 4 = column 0.
enum : u8 { LK_CORNER = 5, LK_ROUND_MIN = 10 };
extern const u8 a_lk_CornerFilled[LK_CORNER];
extern const u8 a_lk_CornerArc[LK_CORNER];
