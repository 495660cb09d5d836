// The MMS screens' title with page arrows and the soft-key bar with a page
// counter.
#include <cstdio>
#include <cstring>

#include "dscr.h"
#include "kdx.h"
#include "lk8text.h"
#include "lkdraw.h"
#include "look.h"
#include "mms.h"

// Draws the strip at the top and the bar at the bottom of an MMS screen: a title with two arrow
// icons, and two soft-key labels around a page counter. Icons come from the MMS icon table, which
// also gives their place. The counter is measured before the labels, since its width limits the
// pixels they may take, and the right label is measured again after its cut so that it can be
// placed.
char ga_MmsMsgTitle[MMS_MSG_TITLE_SIZE];

namespace {

enum : u16 { TXT_MMS_EXIT = 146, TXT_MMS_BACK = 148, TXT_MMS_OPTIONS = 152 };
enum : u8 { KEY_FONT = 7, COUNTER_FONT = 1, ICON_ROP_WHITE_KEY = 7 };
enum : s16 { SOFT_Y = 111, SOFT_H = 17, SCREEN_W = 128, OPTIONS_MAX_W = 27 };
enum : u16 { SOFT_STYLE_DARK = 0x91, SOFT_STYLE_LIGHT = 0x81 };

u16 WidthIn(u8 vp_Font, const char* pp_Text) {
  if (pp_Text == nullptr || *pp_Text == 0) return 0;
  return static_cast<u16>(kreGetTextWidth(FontSizeTable[vp_Font], FontStyleTable[vp_Font],
                                          reinterpret_cast<const u8*>(pp_Text), 0, 0));
}

// A soft key's label cut to vp_Max pixels with one '.' after a cut.
void KeyText(char* pp_Out, u16 vp_Size, u16 vp_Text, s32 vp_Max) {
  // A text number beyond the soft-key table gives an empty label.
  const char* t = vp_Text < LK_NB_SOFTKEYS ? lk_get_sofk(vp_Text) : nullptr;
  std::snprintf(pp_Out, vp_Size, "%s", t != nullptr ? t : "");
  // A wide counter can make the limit negative, which the cast to u16 below would turn into a huge
  // width.
  if (vp_Max < 0) vp_Max = 0;
  if (WidthIn(KEY_FONT, pp_Out) <= vp_Max) return;
  char al_Cut[64];
  lk_PackedString(al_Cut, sizeof al_Cut, pp_Out, static_cast<u16>(vp_Max), FontSizeTable[KEY_FONT],
                  FontStyleTable[KEY_FONT], ".");
  std::snprintf(pp_Out, vp_Size, "%s", al_Cut);
}

}  // namespace

void mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(u8 vp_Icon, u8 vp_Mode) {
  const IconTable_t* i = mms1_00MmsIcon(vp_Icon);
  if (i == nullptr) return;
  lk4_8GraphicWindow(0, i->x, i->y, i->width, i->height, i->size, i->bit_size, i->version, i->bitmap, vp_Mode, 1);
}

// One step of the transfer's progress bar: the two stripe pictures by turns
// (the first on even steps), at their place in the icon table.
void mms1_44RetrievingAnimation() {
  // Kept between calls and not reset, so a new transfer goes on with the picture whose turn it is.
  static u32 sv_Step = 0;
  mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(
      (sv_Step++ & 1) == 0 ? ICON_MMS_RETRIEVING_PROGRESS_01 : ICON_MMS_RETRIEVING_PROGRESS_02, 0);
}

void mms1_27LeftRightArrowTitle(const char* pp_Title, u32 vp_Current, u32 vp_Total, u8 vp_Wrap) {
  // Without a title text the old one is left alone, and just the arrows and the line are drawn.
  if (pp_Title != nullptr && *pp_Title != 0) {
    DrawTitleBG();
    Reg_Draw_Title(pp_Title, TITLE_FILLBOX_ARROW, 0);
  }
  u8 vl_Left = ICON_MMS_ARROW_LEFT_ON, vl_Right = ICON_MMS_ARROW_RIGHT_ON;
  // A single page turns both arrows off even with wrap; with vp_Wrap 1 and more pages both stay
  // on. Otherwise page 1 of 3 loses the left arrow and page 3 of 3 the right.
  if (vp_Total == 1) {
    vl_Left = ICON_MMS_ARROW_LEFT_OFF, vl_Right = ICON_MMS_ARROW_RIGHT_OFF;
  } else if (vp_Wrap == 1) {
  } else if (vp_Current == 1) {
    vl_Left = ICON_MMS_ARROW_LEFT_OFF;
  } else if (vp_Current == vp_Total) {
    vl_Right = ICON_MMS_ARROW_RIGHT_OFF;
  }
  mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(vl_Left, ICON_ROP_WHITE_KEY);
  mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(vl_Right, ICON_ROP_WHITE_KEY);
  FillBoxColorInvalid(0, 20, SCREEN_W, 1, TitleBottomLineColor);
}

void mms1_1DisplayPageSoftKey(u16 vp_Left, u16 vp_Right, u32 vp_Current, u32 vp_Total, u8 vp_Refresh) {
  FillBoxColor(0, SOFT_Y, SCREEN_W, SOFT_H, SoftColor);
  if (vp_Right == TXT_MMS_EXIT) vp_Right = TXT_MMS_BACK;
  char al_Counter[24] = "";
  u16 w = 0;
  if (vp_Total != 0) {
    std::snprintf(al_Counter, sizeof al_Counter, "%lu/%lu", static_cast<unsigned long>(vp_Current),
                  static_cast<unsigned long>(vp_Total));
    w = WidthIn(COUNTER_FONT, al_Counter);
  }
  // Each label may take half of what the counter leaves, less 9 pixels: a 20-pixel counter gives
  // (128 - 20) / 2 - 9 = 45, no counter 55.
  const s32 vl_Max = (SCREEN_W - w) / 2 - 9;
  char al_Left[64], al_Right[64];
  KeyText(al_Left, sizeof al_Left, vp_Left, vp_Left == TXT_MMS_OPTIONS ? OPTIONS_MAX_W : vl_Max);
  KeyText(al_Right, sizeof al_Right, vp_Right, vp_Right == TXT_MMS_OPTIONS ? OPTIONS_MAX_W : vl_Max);
  const u16 vl_Style = LcdPattern <= 1 ? SOFT_STYLE_DARK : SOFT_STYLE_LIGHT;
  const s16 vl_RightW = static_cast<s16>(WidthIn(KEY_FONT, al_Right));
  lk4_10WriteWindow1(3, 113, static_cast<s16>(WidthIn(KEY_FONT, al_Left) + 1), 16, KEY_FONT, al_Left,
                     static_cast<int>(std::strlen(al_Left)), vl_Style, 0, 0, 0, 0);
  // Placed by the width of the cut label, so the text ends 3 pixels from the edge.
  lk4_10WriteWindow1(static_cast<s16>(SCREEN_W - vl_RightW - 3), 113, static_cast<s16>(vl_RightW + 1), 16, KEY_FONT,
                     al_Right, static_cast<int>(std::strlen(al_Right)), vl_Style, 0, 0, 0, 0);
  if (w != 0)
    lk4_10WriteWindow1(static_cast<s16>((SCREEN_W - w) / 2), 115, static_cast<s16>(w + 1), 12, COUNTER_FONT,
                       al_Counter, static_cast<int>(std::strlen(al_Counter)), vl_Style, 0, 0, 0, 0);
  if (vp_Refresh == 1) lk4_9LcdInvalidate(0, SOFT_Y, SCREEN_W, SOFT_H, 0, 0);
}
