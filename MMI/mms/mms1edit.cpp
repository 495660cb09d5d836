// The MMS editor screen: the page's rows from its first visible item
// (subject 17, picture 28, sound 28 and message 17 pixels high), the item
// scroll bar, the "New [nKB]" arrow title and the page soft keys; and the
// drawing helpers of the MMS screens.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "dscr.h"
#include "kdx.h"
#include "lk5menu.h"
#include "lkdraw.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsedit.h"

namespace {

// Draws the page being edited, taken from gp_MmsEditPage, and supplies icon, bitmap, size and
// text-fitting helpers. mms1_0EditScreen stacks the rows from v_FirstItem down: each row function
// paints at the y it is given and returns its height, which moves y on. Rows share their border
// lines, so the drawing order from top to bottom matters. Scroll bar, title and soft keys follow,
// and one invalidation covers the whole 128 x 128 screen.
enum : u8 { ROW_FONT = 7, SIZE_FONT = 1, MODE_PLAIN = 0, MODE_KEYED = 7 };
enum : s16 { WORK_Y = 21, WORK_H = 90, ROW_W = 124, TEXT_X = 41, TEXT_W = 83, SCROLL_X = 124 };
enum : u16 { STYLE_CURRENT = 0x91, STYLE_ROW = 0x1001, SK_ADD = 151, SK_OPTIONS = 152 };
enum : u8 { ITEM_SUBJECT = 0, ITEM_PICTURE = 1, ITEM_SOUND = 2, ITEM_MESSAGE = 3 };
enum : u32 { MMS_GD_EDIT_ITEM = 0x7E010000 };
enum : u16 { TX_NEW = 3700, TX_PICTURE = 3701, TX_SOUND = 3702, TX_SUBJECT = 3258, TX_MESSAGE = 3259 };
enum : u8 { ITEM_TEXT_MAX = 64 };

const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}

// At most vp_Max bytes of whole characters, line breaks left out.
void OneLine(char* pp_Out, size_t vp_Room, const char* pp_Text, size_t vp_Max) {
  size_t n = 0;
  // A null text gives an empty string; the room includes the terminator.
  for (const char* p = pp_Text; p != nullptr && *p != 0 && n + 1 < vp_Room;) {
    const u8 c = static_cast<u8>(*p);
    const size_t w = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // vp_Max counts bytes, not characters: with a limit of 43, three-byte characters stop after
    // 14, at 42 bytes.
    if (strnlen(p, w) < w || n + w > vp_Max || n + w + 1 > vp_Room) break;
    // Line breaks are skipped without using up the limit, so "a\r\nb" comes out as "ab".
    if (c != '\r' && c != '\n') {
      std::memcpy(pp_Out + n, p, w);
      n += w;
    }
    p += w;
  }
  pp_Out[n] = 0;
}

void Text(s16 x, s16 y, s16 w, s16 h, u8 vp_Font, const char* pp_Text, bool vp_Current) {
  char al_Text[ITEM_TEXT_MAX * 2 + 8];
  std::snprintf(al_Text, sizeof al_Text, "%s", pp_Text);
  // Only rows that are not current are shortened with dots; the current one is handed over at full
  // length with its own style.
  if (!vp_Current) mms1_00ReduceStringToFitWidth(al_Text, vp_Font, static_cast<u16>(w));
  lk4_10WriteWindow1(x, y, w, h, vp_Font, al_Text, static_cast<int>(std::strlen(al_Text)),
                     vp_Current ? u16{STYLE_CURRENT} : lk_ListLineFormat(STYLE_ROW), 0, 0, 0, 0);
}

void Separator(s16 y) { FillBoxColorInvalid(0, y, ROW_W, 1, ListOneLineColor); }

s16 SubjectRow(const t_MmsEditBasePage& e, s16 y, bool vp_Current, u16 vp_Colour) {
  FillBoxColorInvalid(0, y, ROW_W, 17, vp_Colour);
  mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(3, static_cast<s16>(y + 1),
                                                 e.s_Subject.v_IsStored ? ICON_MMS_EDIT_SUBJECT_ON
                                                                        : ICON_MMS_EDIT_SUBJECT_OFF,
                                                 MODE_PLAIN);
  char al_Text[ITEM_TEXT_MAX + 1];
  OneLine(al_Text, sizeof al_Text, e.s_Subject.v_IsStored ? e.s_Subject.a_Title : T(TX_SUBJECT), ITEM_TEXT_MAX);
  Text(TEXT_X, static_cast<s16>(y + 1), TEXT_W, 16, ROW_FONT, al_Text, vp_Current);
  // Lies on the first pixel line of the next row, one below the 17 reported, so a row drawn there
  // paints over it and has to draw its own.
  Separator(static_cast<s16>(y + 17));
  return 17;
}

// A picture or sound row: the icon, the title and size or the item's name.
s16 MediaRow(s16 y, bool vp_Current, u16 vp_Colour, bool vp_Stored, const char* pp_Title, u32 vp_Size, u8 vp_IconOn,
             u8 vp_IconOff, u16 vp_Name, const u8* pp_Thumb) {
  FillBoxColorInvalid(0, y, ROW_W, 28, vp_Colour);
  if (vp_Stored && pp_Thumb != nullptr) {
    mms1_00MC_LK_GRAPHIC_DSPINVALID(0, y, 30, 24, pp_Thumb, MODE_PLAIN);
    // The four fills cover the rim of the 30 x 24 thumbnail in the row's colour and leave columns
    // 4 to 25 and rows 4 to 20 visible.
    FillBoxColorInvalid(0, y, 30, 4, vp_Colour);
    FillBoxColorInvalid(0, static_cast<s16>(y + 21), 30, 3, vp_Colour);
    FillBoxColorInvalid(0, y, 4, 24, vp_Colour);
    FillBoxColorInvalid(26, y, 4, 24, vp_Colour);
    // Drawn last and keyed, so the white inside of the frame lets the thumbnail show through; in
    // plain mode it would cover it.
    mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(3, static_cast<s16>(y + 2), ICON_MMS_EDIT_PICTURE_FRAME, MODE_KEYED);
  } else {
    mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(3, static_cast<s16>(y + 2), vp_Stored ? vp_IconOn : vp_IconOff,
                                                   MODE_PLAIN);
  }
  if (vp_Stored) {
    char al_Title[ITEM_TEXT_MAX + 1], al_Size[24];
    OneLine(al_Title, sizeof al_Title, pp_Title, 43);
    Text(TEXT_X, static_cast<s16>(y + 1), TEXT_W, 18, ROW_FONT, al_Title, vp_Current);
    mms1_00SetFileSizeToSizeString(al_Size, sizeof al_Size, vp_Size);
    // Follows the title because the two boxes overlap: the title's runs to y + 18 and this one
    // starts at y + 16.
    Text(TEXT_X, static_cast<s16>(y + 16), TEXT_W, 12, SIZE_FONT, al_Size, false);
  } else {
    // Without a stored item its name stands alone, placed near the middle of the 28 pixels.
    Text(TEXT_X, static_cast<s16>(y + 7), TEXT_W, 16, ROW_FONT, T(vp_Name), vp_Current);
  }
  // Redraws the border shared with the row above, which the fill at the top of this function has
  // just covered.
  Separator(y);
  Separator(static_cast<s16>(y + 28));
  return 28;
}

s16 MessageRow(const t_MmsEditPage& p, s16 y, bool vp_Current, u16 vp_Colour) {
  FillBoxColorInvalid(0, y, ROW_W, 17, vp_Colour);
  mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(3, static_cast<s16>(y + 1),
                                                 p.s_Message.v_IsStored ? ICON_MMS_EDIT_MESSAGE_ON
                                                                        : ICON_MMS_EDIT_MESSAGE_OFF,
                                                 MODE_PLAIN);
  char al_Text[ITEM_TEXT_MAX + 1];
  OneLine(al_Text, sizeof al_Text, p.s_Message.v_IsStored ? p.s_Message.a_Data : T(TX_MESSAGE), ITEM_TEXT_MAX);
  Text(TEXT_X, static_cast<s16>(y + 1), TEXT_W, 16, ROW_FONT, al_Text, vp_Current);
  // The line above sits at y - 1, on the last pixel line of the row before, because this row's
  // fill starts at y.
  Separator(static_cast<s16>(y - 1));
  Separator(static_cast<s16>(y + 17));
  return 17;
}

}  // namespace

void mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(s16 x, s16 y, u8 vp_Icon, u8 vp_Mode) {
  const IconTable_t* i = mms1_00MmsIcon(vp_Icon);
  // An icon number outside the table draws nothing.
  if (i == nullptr) return;
  lk4_8GraphicWindow(0, x, y, i->width, i->height, i->size, i->bit_size, i->version, i->bitmap, vp_Mode, 1);
}

void mms1_00MC_LK_GRAPHIC_DSPINVALID(s16 x, s16 y, s16 w, s16 h, const u8* pp_Bitmap, u8 vp_Mode) {
  // Refusing sides of zero or less also keeps a negative value out of the unsigned size below.
  if (pp_Bitmap == nullptr || w <= 0 || h <= 0) return;
  // Two bytes per pixel: 30 x 24 gives 1440 bytes.
  lk4_8GraphicWindow(0, x, y, w, h, static_cast<u32>(w) * static_cast<u32>(h) * 2, 3, 6, pp_Bitmap, vp_Mode, 1);
}

void mms1_00SetFileSizeToSizeString(char* pp_Out, size_t vp_Room, u32 vp_Bytes) {
  std::snprintf(pp_Out, vp_Room, "%d %s", static_cast<int>(mms3_62GetUsedSizeInKB(vp_Bytes)), "KB");
}

// Shortens the text in place and leaves it alone if it already fits. The caller's buffer must have
// room for the shortened text with its two dots and terminator.
void mms1_00ReduceStringToFitWidth(char* pp_Text, u8 vp_Font, u16 vp_Width) {
  if (pp_Text == nullptr || *pp_Text == 0) return;
  const u8* t = reinterpret_cast<const u8*>(pp_Text);
  if (kreGetTextWidth(FontSizeTable[vp_Font], FontStyleTable[vp_Font], t, 0, 0) <= vp_Width) return;
  char al_Cut[ITEM_TEXT_MAX * 2 + 8];
  lk_PackedString(al_Cut, sizeof al_Cut, pp_Text, vp_Width, FontSizeTable[vp_Font], FontStyleTable[vp_Font], "..");
  // The packed text with its dots must fit too: shorter by whole characters.
  size_t n = std::strlen(al_Cut);
  // Drops one character per turn: "abcd.." becomes "abc..", then "ab..". At a length of 2 only the
  // dots are left and the loop ends, even if they are too wide.
  while (n > 2 && kreGetTextWidth(FontSizeTable[vp_Font], FontStyleTable[vp_Font], reinterpret_cast<const u8*>(al_Cut),
                                  0, 0) > vp_Width) {
    size_t k = n - 2;  // the text before the dots
    // Bytes of the form 10xxxxxx continue a character, so stepping back goes on to its first byte
    // and no character is split.
    do --k;
    while (k > 0 && (static_cast<u8>(al_Cut[k]) & 0xC0) == 0x80);
    // Three bytes, so the terminator moves along with the dots.
    std::memcpy(al_Cut + k, "..", 3);
    n = k + 2;
  }
  std::memcpy(pp_Text, al_Cut, n + 1);
}

void mms1_0EditScreen() {
  const t_MmsEditBasePage* e = gp_MmsEditPage;
  if (e == nullptr || e->p_Page == nullptr) return;
  // Stopped before the rows are repainted, so the sliding timer is not left running from the
  // earlier drawing.
  RtkStopTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING));
  const t_MmsEditPage& p = *e->p_Page;
  if (e->v_FirstItem >= 6) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_EDIT_ITEM);
  } else {
    s16 y = WORK_Y;
    // From the subject on, the heights 17 + 28 + 28 + 17 add up to the 90 pixels of the work area.
    for (u8 i = e->v_FirstItem; i <= ITEM_MESSAGE; ++i) {
      const bool c = e->v_CurrentItem == static_cast<s8>(i);
      const u16 vl_Colour = c ? ListActiveColor : ListNormalColor;
      switch (i) {
        case ITEM_SUBJECT: y = static_cast<s16>(y + SubjectRow(*e, y, c, vl_Colour)); break;
        case ITEM_PICTURE:
          y = static_cast<s16>(y + MediaRow(y, c, vl_Colour, p.s_Picture.v_IsStored, p.s_Picture.a_Title,
                                            p.s_Picture.v_Size, ICON_MMS_EDIT_PICTURE_ON, ICON_MMS_EDIT_PICTURE_OFF,
                                            TX_PICTURE, ga_MmsDefaultPicture[MMS_PICTURE_PAGE]));
          break;
        case ITEM_SOUND:
          y = static_cast<s16>(y + MediaRow(y, c, vl_Colour, p.s_Sound.v_IsStored, p.s_Sound.a_Title, p.s_Sound.v_Size,
                                            ICON_MMS_EDIT_SOUND_ON, ICON_MMS_EDIT_SOUND_OFF, TX_SOUND, nullptr));
          break;
        default: y = static_cast<s16>(y + MessageRow(p, y, c, vl_Colour)); break;
      }
    }
  }
  // The bar counts items, not pixels: item 2 with a last item of 3 is position 3 of 4.
  DispScrollBarNew(static_cast<u16>(e->v_CurrentItem + 1), static_cast<u16>(e->v_LastItem + 1), 1, WORK_Y, WORK_H);
  char al_Title[MMS_MSG_TITLE_SIZE];
  // A message of 12 KB gives "New [12KB]" when the text for TX_NEW is "New".
  std::snprintf(al_Title, sizeof al_Title, "%s [%luKB]", T(TX_NEW),
                static_cast<unsigned long>(mms3_62GetUsedSizeInKB(e->v_SizeOfMsg)));
  mms1_27LeftRightArrowTitle(al_Title, e->v_CurrentPage, e->v_TotalPage, 0);
  mms1_1DisplayPageSoftKey(SK_ADD, SK_OPTIONS, e->v_CurrentPage, e->v_TotalPage, 1);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}
