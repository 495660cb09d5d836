// Text objects: the style table with its global colours, laying out,
// drawing and key scrolling of a text, the one-call text display, and the
// drawing of an image record.
#pragma once

#include "kdx.h"
#include "look.h"

typedef struct st_DspTextExtInfo {
  Position_t TotalPos;
  u8 DspTarget;  // 0 the main screen; nothing is drawn for any other
  u16 TXT_Color;
  u16 BG_Color;
  u8 FrameStyle;  // 1: framed, a 2-pixel margin
  u8 ScrollType;  // 1, 2: a 4-pixel scroll bar at the right
  kdxTextStyle_t TextStyle;
  u8 ExtType;  // the style's own number; 11: no key scrolling
} t_DspTextExtInfo;

enum : u8 { DSPTEXT_FREE = 0, DSPTEXT_RUNNING = 1, DSPTEXT_STOPPED = 2 };
enum : u8 { DSPTEXT_OBJ_TEXT = 0, DSPTEXT_OBJ_SCROLLBAR = 1, DSPTEXT_OBJ_FRAME = 2 };

typedef struct st_DspText {
  u8 State;
  u32 TxtTimerID;  // widget timer code 1 to 7; 0 none
  t_DspTextExtInfo DspTextExtInfo;
  Position_t TextPos;
  Position_t ScrollbarPos;
  char* SrcData;  // pool block of the object
  kdxText_t Text;
  kdxScrollbar_t Scrollbar;
  u8 stObj[3];  // redraw marks
  u8 nbParent[6];
  u8 nbChild[6];
} t_DspText;
static_assert(sizeof(t_DspText) <= LK_RESTORE_DATA_SIZE);

enum : u8 { LK_NB_DSPTEXT_STYLES = 38, LK_DSPTEXT_RANGE = 39, LK_DSPTEXT_NO_STYLE = 255,
            LK_DSPTEXT_MEMO_SLIDING = 26, LK_NB_SLIDING_SCREENS = 4 };
enum : u16 { KDX_TEXTWRAP_SLIDING_APPLIED = 2048, KDX_TEXTWRAP_SHIFT_APPLIED = 512 };
enum : u32 { LK_GD_DSPTEXT_TOO_LONG = 0x86030202u };  // a text no pool block holds

extern t_DspTextExtInfo ga_DspTextExtInfoTable[LK_NB_DSPTEXT_STYLES];
enum : u8 { LK_DSPTEXT_SAT_INPUT = 9 };
// 1 while a text object's sliding text holds strip 16 + index.
extern u8 fScreenID[LK_NB_SLIDING_SCREENS];

u16 lk_GetGlobalColor(u16 ColorIndex);
bool IsPatternDspTextExtInfo(u8 ExtInfo_Index);
void lk_GetDspTextExtInfo(t_DspTextExtInfo* p_DspTextExtInfo, u8 ExtInfo_Index);
void lk_SetDspText(t_DspText* p_DspText, u8 ExtInfo_Index, const char* SrcData);
void MakeDspTextComData(t_DspText* p_DspText);
u16 kcp_MakeTextObjWithTimer(Position_t* pos, kdxTextStyle_t* TextStyle, kdxText_t* Text, u16 C_BG, u16 C_TXT);
void DspText_Display(t_DspText* p_DspText);
u16 lk_MoveText(t_DspText* p_DspText, u8 KeyInfo);
void lk_TextDisplay(u16 x, u16 y, u16 w, u16 h, u8 DspTarget, t_DspText* p_DspText, u8 ExtInfo_Index,
                    const char* SrcData, u8 invalidate);
void lk_DspText_TextDestroy(t_DspText* p_DspText);

// Draws an image record (t_DspImage) at its place, current frame.
u16 lk9_image_display(void* p_stored_data);
