// Submenu pages, the highlighted line and value box, melody and alert
// previews.
#include <cstring>

#include "din3gd.h"
#include "dscr.h"
#include "hfda.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "melody.h"
#include "rtke.h"

// Draws the menu lists and the rows of the main screen, and starts the melody and vibrator
// previews that go with some of them. DisplaySubMenu picks the numbered, picture or radio renderer
// from MenuAttrib4; the chosen one walks a page of items from MenuId and marks the row given by
// ScrollDspIndex. For that row it fills v_DispText, fx_pos, fy_pos and f_height and only then
// calls DisplayChoice, which reads them. A text too wide for its row is rendered to a strip, and
// lk_SlideTextStep moves a window over that strip one pixel per timer step.
char v_DispText[LK_MENU_TEXT];
char v_DefaultDispText[59];
s16 y_Choice, Dfy_Choice;
Position_t D_SwingPos, Df_SwingPos;
// The D_ set belongs to the highlighted line and the Df_ set to the value box, so the two slide
// independently. The width is the number of pixels that do not fit, the count is the current
// offset between 0 and that width, and direction 0 counts up while 1 counts down.
u16 D_SwingWidth, D_SwingDirection, D_SwingCount, Df_SwingWidth, Df_SwingDirection, Df_SwingCount;
u8 mel_vol, gv_CurrMelody, mmi_sms_vib_counter, mmi_mms_vib_counter;  // the ring pair: lk1root
u8 gv_AlertPreviewType;

namespace {
enum : u16 { FMT_LINE = 0x1001, FMT_ACTIVE = 0x91, FMT_VALUE = 0x81, FMT_PICTURE_DARK = 0x1011, FMT_PICTURE_LIGHT = 0x81 };
enum : u8 { FONT = 7, ROP_OR = 6, ROP_OVER = 7, ROP_WHITE = 8 };
enum : u16 { CUT_ABOVE = 384, CUT_TO = 369, PAGE_Y = 21, ROW = 18, SCROLL_X = 124 };
enum : u16 { TXT_SKIN_TITLE = 773, BLOCK_SOUND_SETTINGS = 0x0F01, TXT_OPERATOR_MENU = 3365 };
enum : u16 { ICON_QTLN_FIRST = 144, OPERATOR_PICTURES = 5 };
enum : u8 { STOP_MELODY = 3, STOP_RINGER = 1, PREVIEW_PRIORITY = 5, START_NO_PREVIEW = 4 };

u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}

void Icon(u16 vp_Icon, int x, int y, u8 rop) {
  // The draw call takes size, version and data from the I... globals and not from the icon number,
  // so this lookup has to come directly before it.
  lk_GetIconInfo(vp_Icon);
  lk4_8GraphicWindow(0, static_cast<s16>(x), static_cast<s16>(y), Iwidth, Iheight, Isize, Ibit_size, Iversion,
                     IGraphic, rop, 0);
}

void Write(int x, int y, int w, const char* s, u16 fmt) {
  if (s == nullptr || s[0] == 0) return;
  lk4_10WriteWindow1(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), 16, FONT, s,
                     static_cast<int>(std::strlen(s)), fmt, 0, 0, 0, 0);
}

// A text wider than 384 px cut to the characters of 369 px plus "...";
// returns its width.
u16 CutForSliding(char* s, size_t size) {
  u16 w = Width(s);
  // A text that is not cut keeps its full width; the callers compare that width with the room on
  // the line to get the sliding distance.
  if (w <= CUT_ABOVE) return w;
  // The bytes of the whole characters within 369 px.
  size_t b = kreGetEnableNbChar(CUT_TO, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s));
  // Keeps room for three dots and the terminator, so size must be at least 4. With a 59-byte
  // buffer and b = 57, b drops to 55: dots at 55 to 57, terminator at 58. The loop below then
  // steps back so that no UTF-8 character is split.
  if (b + 4 > size) b = size - 4;
  while (b > 0 && (static_cast<u8>(s[b]) & 0xC0) == 0x80) --b;
  // The count of 4 includes the terminator, which ends the string at its new length.
  std::memcpy(s + b, "...", 4);
  return Width(s);
}

// The timer is one-shot: it runs out once, and a further step needs a new start.
void StartTimer(u8 vp_Timer, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

void Vibrator(bool on) { lk_SetVibrator(on); }

// The volume is read from mel_vol at the moment of the call, so a caller that wants another volume
// has to set mel_vol first.
void Preview(u8 vp_Melody) {
  hmel1_20SendStartMessage(vp_Melody, mel_vol, PREVIEW_PRIORITY, 0, 0, 0);
}

void PageArea() {
  FillBoxColorInvalid(0, PAGE_Y, 128, 90, ListNormalColor);
  // Rows are 18 px high from y = 21, and these lines take the last pixel row of each: y = 38, 56,
  // 74, 92 and 110.
  for (int k = 1; k <= 5; ++k) FillBoxColorInvalid(0, static_cast<s16>(20 + ROW * k), 128, 1, ListOneLineColor);
}

// Fills 17 px of row i and draws its bottom line in the 18th. For i = 2 the fill covers y = 57 to
// 73 and the line lies at 74, over the separator that PageArea drew.
void Highlight(int i, int lineWidth) {
  FillBoxColorInvalid(0, static_cast<s16>(PAGE_Y + ROW * i), 128, 17, ListActiveColor);
  FillBoxColorInvalid(0, static_cast<s16>(38 + ROW * i), static_cast<s16>(lineWidth), 1, ListActiveBottomColor);
}

// Fogs a refused item's line; false when it was refused.
bool Offered(u8 item, int i, bool highlighted) {
  // The check counts items from 1, the lists here from 0.
  if (lk2_menu_CSPcheck(static_cast<u8>(item + 1))) return true;
  const Position_t p{0, static_cast<u16>(PAGE_Y + ROW * i), SCROLL_X, 17};
  kdxFoggy(&p, POS_INSIDE, FOGGYTYPE_GREY);
  // A refused line must not slide, as the next step would copy clear text over the fog. This works
  // only after DisplayChoice, which is what starts the timer.
  if (highlighted) RtkStopTimer(lk_TimerId(TIMER_DISP));
  return false;
}

void PageScrollbar() {
  const Position_t p{SCROLL_X, PAGE_Y, 4, 89};
  kdxScrollbar_t s{};
  s.Type = KDX_SCROLLBAR_BAR, s.Total = MaxItemMenu, s.nbDsp = LK_MENU_PAGE, s.FirstDsp = MenuId[lk_MenuSet()][CurrentMenu];
  DisplayScrollbar(&p, &s);
}

// Levels beyond the tables fall back to level 0, so the result can index the per-level arrays.
u8 Lvl() { return CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0; }

// The stored ring volume: bits 17 to 19 of the first word of block 0x0F01.
u8 StoredRingVolume() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_SOUND_SETTINGS);
  // Without the stored block the current volume stays as it is.
  if (b == nullptr) return mel_vol;
  // The word is put together with the first byte highest, whatever the byte order of the
  // processor. Bits 17 to 19 therefore lie in b[1]: a value of 0x0A there gives volume 5.
  const u32 w = u32{b[0]} << 24 | u32{b[1]} << 16 | u32{b[2]} << 8 | b[3];
  return static_cast<u8>(w >> 17 & 0x07);
}

// The text of a radio or static picture line: from byte 2.
const char* After2(const char* s) { return s[0] != 0 && s[1] != 0 ? s + 2 : ""; }
}  // namespace

u16 lk_CutForSliding(char* s, size_t size) { return CutForSliding(s, size); }

u16 lk_ListLineFormat(u16 vp_Format) {
  // Only a format with the black flag changes, and only on the dark skin (LcdPattern 0); its other
  // bits stay as they were.
  if (LcdPattern != 0 || (vp_Format & DSC0_FMT_BLACK) == 0) return vp_Format;
  return static_cast<u16>((vp_Format & ~DSC0_FMT_BLACK) | DSC0_FMT_WHITE);
}

// Renders the whole text off screen for sliding. Type 3, the value box, goes to strip 1; types 2,
// 5 and 6 share strip 0 and differ in their colours, so each of them replaces what was there.
// Another type renders nothing.
void SaveCurListTextImage(const char* TextStr, u8, u8 Type) {
  if (TextStr == nullptr) return;
  const u16 n = static_cast<u16>(std::strlen(TextStr));
  switch (Type) {
    case 2: lk4_SlidingText(TextStr, n, FONT, 0, ListActiveColor, 0xFFFF); break;
    case 3: lk4_SlidingText(TextStr, n, FONT, 1, ValueMainColor, 0x0000); break;
    case 5: lk4_SlidingText(TextStr, n, FONT, 0, ListActiveColor, 0x07E0); break;
    case 6: lk4_SlidingText(TextStr, n, FONT, 0, ListNormalColor, 0x0000); break;
    default: break;
  }
}

u16 lk_MenuNumberIcon(u16 item) {
  // Lists of more than 20 items show the unnumbered picture on every line.
  if (MaxItemMenu > 20) return ICON_LISTINDEX_NONE_16;
  // The tenth item of a list of at most ten gets the 00 picture. In a list of twelve the same item
  // falls through to the sum below.
  if (item == 9 && MaxItemMenu <= 10) return ICON_LISTINDEX_NUMBER_00;
  return static_cast<u16>(ICON_LISTINDEX_NUMBER_01 + NumberCtrl[lk_MenuSet()][Lvl()] + item);
}

void DisplayChoice(s16 y, s16 width) {
  y_Choice = y;
  // Stopped before anything else, so that the slide of the line highlighted before does not go on
  // over the new one.
  RtkStopTimer(lk_TimerId(TIMER_DISP));
  u16 w = Width(v_DispText);
  if (w > width) {
    // This is the window that lk_SlideTextStep refills. It takes fx_pos and f_height as they are
    // now, so the caller must have set them.
    D_SwingPos = Position_t{static_cast<u16>(fx_pos), static_cast<u16>(y), static_cast<u16>(width),
                            static_cast<u16>(f_height)};
    D_SwingDirection = D_SwingCount = 0;
    w = CutForSliding(v_DispText, sizeof v_DispText);
    // The part that does not fit. A text of 150 px in a room of 104 px slides over 46 px.
    D_SwingWidth = static_cast<u16>(w - width);
    SaveCurListTextImage(v_DispText, FONT, 2);
    StartTimer(TIMER_DISP, LK_SLIDE_TICKS, 0);
  }
  // The extra 15 px give the highlighted line the same write width as the plain lines of its list:
  // 104 becomes 119, 100 becomes 115 and 106 becomes 121.
  Write(fx_pos, fy_pos, width + 15, v_DispText, FMT_ACTIVE);
}

bool lk_SlideTextStep() {
  // The timer message being handled selects the set of state: TIMER_DEFAULT moves the value box,
  // anything else the highlighted line.
  const bool value = s_mes.v_IsTimer && s_mes.v_TimerID == lk_TimerId(TIMER_DEFAULT);
  const Position_t& p = value ? Df_SwingPos : D_SwingPos;
  u16& count = value ? Df_SwingCount : D_SwingCount;
  u16& back = value ? Df_SwingDirection : D_SwingDirection;
  const u16 width = value ? Df_SwingWidth : D_SwingWidth;
  // Nothing has been prepared for sliding yet, so nothing is copied.
  if (p.w == 0 || p.h == 0 || width == 0) return false;
  if (back == 0) ++count;
  else if (count > 0) --count;
  // Returns true on the step that reaches either end. With an overhang of 46 the offset runs from
  // 1 to 46, turns there, runs back to 0 and turns again.
  bool end = false;
  if (count >= width) {
    count = width, back = 1, end = true;
  } else if (count == 0) {
    back = 0, end = true;
  }
  // The rendered text's strip (screen 0 for the line, 1 for the value).
  lk4_CopyScreen(0, p.x, p.y, p.w, p.h, static_cast<u8>(DSC0_STRIP_FIRST + (value ? 1 : 0)), count, 0, p.w, p.h);
  lk4_9LcdInvalidate(static_cast<s16>(p.x), static_cast<s16>(p.y), static_cast<s16>(p.w), static_cast<s16>(p.h), 0, 0);
  return end;
}

void DisplayDefault(s16 y, s16 width) {
  // Stopped before the test for an empty value, so that the slide of an earlier value ends even
  // when there is no new box.
  RtkStopTimer(lk_TimerId(TIMER_DEFAULT));
  if (v_DefaultDispText[0] == 0) return;
  const u16 full = Width(v_DefaultDispText);
  const int vw = full < width ? full : width;
  // The box opens below its line while there is room and above it otherwise. List lines stand at y
  // = 22, 40, 58, 76 and 94, so only the fifth one gets its box above, at 76.
  const int yb = y < 94 ? y + (CurrentMenu == 0 ? 19 : 18) : y - 18;
  Dfy_Choice = static_cast<s16>(yb);
  // The box is aligned to the right: its text starts at bx + 4 and ends before x = 120 whatever
  // its width. For vw = 40, bx is 76 and the text covers 80 to 119.
  const int bx = 116 - vw;
  Icon(ListValueLeftIcon, bx, yb - 3, ROP_OVER);
  Icon(ListValueRightIcon, bx + vw + 6, yb - 3, ROP_OVER);
  FillBoxColorInvalid(static_cast<s16>(bx), static_cast<s16>(yb - 3), static_cast<s16>(vw + 8), 1, ValueLineColor);
  FillBoxColorInvalid(static_cast<s16>(bx), static_cast<s16>(yb + 16), static_cast<s16>(vw + 8), 1, ValueLineColor);
  FillBoxColorInvalid(static_cast<s16>(bx + 2), static_cast<s16>(yb - 2), static_cast<s16>(vw + 4), 18, ValueMainColor);
  Df_SwingPos = Position_t{static_cast<u16>(bx + 4), static_cast<u16>(yb), static_cast<u16>(vw), 16};
  if (full > width) {
    Df_SwingDirection = Df_SwingCount = 0;
    // The cut shortens v_DefaultDispText itself, so the strip and the direct write below show the
    // same text.
    const u16 w = CutForSliding(v_DefaultDispText, sizeof v_DefaultDispText);
    Df_SwingWidth = static_cast<u16>(w - width);
    SaveCurListTextImage(v_DefaultDispText, FONT, 3);
    StartTimer(TIMER_DEFAULT, LK_SLIDE_TICKS, 0);
  }
  Write(bx + 4, yb, vw, v_DefaultDispText, FMT_VALUE);
}

// At level 1 the result is a yes or no: main item 3, the matching title and a network state within
// the given range. At other levels it is the main item's number counted from 1, which
// TitleAndLineMode only tests for being non-zero.
u8 IsQTLNMenu7() {
  const u8 s = lk_MenuSet(), main = static_cast<u8>(MenuId[s][0] + 1);
  if (Lvl() != 1) return main;
  const char* t = lk_get_text(TXT_OPERATOR_MENU);
  const u16 st = gs_look.s_me.v_State;
  return main == 3 && t != nullptr && std::strcmp(TitleText[s][1], t) == 0 && st >= MCC_NAVIGSA && st <= MCC_NAVIGEA;
}

void TitleAndLineMode() {
  const u8 s = lk_MenuSet(), l = Lvl();
  // The operator column: a picture pair per item (five items have one).
  const bool column = (MenuAttrib41[s][l] & 0x0004) != 0;
  const bool pictures = column && IsQTLNMenu7() != 0;
  const bool numbers = !column && (MenuAttrib41[s][l] & 0x0001) == 0;
  const int tx = column ? 24 : 20;
  PageArea();
  for (int i = 0; i < LK_MENU_PAGE && i < MaxItemMenu; ++i) {
    // The page wraps past the end of the list: with 10 items and item 8 at the top, the lines show
    // 8, 9, 0, 1 and 2.
    const u8 item = static_cast<u8>((MenuId[s][l] + i) % MaxItemMenu);
    const int y = 22 + ROW * i;
    const char* text = lk_MenuItemText(item);
    // ScrollDspIndex counts lines on the page, not items, so it is compared with i.
    const bool hi = i == ScrollDspIndex[s][l];
    const u16 num = lk_MenuNumberIcon(item);
    const bool picture = pictures && item < OPERATOR_PICTURES;
    if (!hi) {
      // Pictures come in pairs, plain then highlighted: item 2 uses 148 here and 149 in the
      // highlighted branch.
      if (picture) Icon(static_cast<u16>(ICON_QTLN_FIRST + 2 * item), 1, PAGE_Y + ROW * i, ROP_OR);
      if (numbers) {
        Icon(ListNumBackIcon, 1, y, ROP_OVER);
        num == ICON_LISTINDEX_NONE_16 ? Icon(num, 0, y, ROP_OVER) : Icon(num, 1, y, ROP_OVER);
      }
      Write(tx, y, column ? 115 : 119, text, lk_ListLineFormat(FMT_LINE));
    } else {
      Highlight(i, SCROLL_X);
      std::memset(v_DispText, 0, sizeof v_DispText);
      // The copy stops one byte short of the buffer, and the memset before it guarantees the
      // terminator.
      std::strncpy(v_DispText, text, sizeof v_DispText - 1);
      fx_pos = static_cast<s16>(tx), fy_pos = static_cast<s16>(y), f_height = 16;
      DisplayChoice(static_cast<s16>(y), column ? 100 : 104);
      if (picture) Icon(static_cast<u16>(ICON_QTLN_FIRST + 1 + 2 * item), 1, PAGE_Y + ROW * i, ROP_OR);
      if (numbers) {
        Icon(ListNumBackActiveIcon, 1, y, ROP_OR);
        num == ICON_LISTINDEX_NONE_16 ? Icon(num, 0, y, ROP_WHITE) : Icon(num, 1, y, ROP_OVER);
      }
    }
    // Comes last in the row, so that the fog covers the finished text and icons.
    Offered(item, i, hi);
  }
  PageScrollbar();
}

void ImageMenu() {
  const u8 s = lk_MenuSet(), l = Lvl();
  const u16 fmt = lk_ListLineFormat(LcdPattern == 0 ? FMT_PICTURE_DARK : FMT_PICTURE_LIGHT);
  const bool dynamic = gp_CurMenuList != nullptr;
  PageArea();
  for (int i = 0; i < LK_MENU_PAGE && i < MaxItemMenu; ++i) {
    const u8 item = static_cast<u8>((MenuId[s][l] + i) % MaxItemMenu);
    const int y = 22 + ROW * i;
    const char* str = lk_MenuItemText(item);
    // Static items are "<picture> <text>"; a dynamic item's picture is the
    // first byte of its list entry.
    const char* text = dynamic ? str : After2(str);
    u8 picture = static_cast<u8>(str[0]);
    // For a dynamic list the picture comes from the list entry, and a missing entry or name gives
    // number 0.
    if (dynamic) {
      const t_LookListItem* it =
          item < gp_CurMenuList->v_NumberOfItems && gp_CurMenuList->v_ListItems != nullptr
              ? &gp_CurMenuList->v_ListItems[item] : nullptr;
      picture = it != nullptr && it->v_ItemName != nullptr ? static_cast<u8>(it->v_ItemName[0]) : 0;
    }
    const bool hi = i == ScrollDspIndex[s][l];
    if (!hi) {
      Write(20, y, 119, text, fmt);
    } else {
      FillBoxColorInvalid(0, static_cast<s16>(PAGE_Y + ROW * i), 128, 17, ListActiveColor);
      FillBoxColorInvalid(0, static_cast<s16>(38 + ROW * i), 128, 1, ListActiveBottomColor);
      std::memset(v_DispText, 0, sizeof v_DispText);
      std::strncpy(v_DispText, text, sizeof v_DispText - 1);
      fx_pos = 20, fy_pos = static_cast<s16>(y), f_height = 16;
      DisplayChoice(static_cast<s16>(y), 104);
    }
    // Drawn after the row's fill, which would otherwise cover it.
    Icon(picture, 0, PAGE_Y + ROW * i, ROP_OVER);
    Offered(item, i, hi);
  }
  PageScrollbar();
}

// MelStart 0 lets the preview wait for TIMER_USER_DELAY, 1 stops what is playing and starts at
// once, and other values start at once without a stop. A set Flag_For_Yamaha_Play_Continue also
// removes the wait.
void RadioMenu(u8 MelStart) {
  const u8 s = lk_MenuSet(), l = Lvl();
  const u16 a4 = MenuAttrib4[s][l];
  const bool follows = (a4 & MENU_RADIO_FOLLOWS) != 0;
  if ((MenuAttrib5[s][l] & 0xF000) != 0) {
    // A skin list previews the highlighted skin: palette, title and soft keys.
    const u8 line = ScrollDspIndex[s][l];
    // Set before the colours are loaded and the lines drawn, since lk_ListLineFormat reads it for
    // them. It takes the line on the page, and a line outside the list counts as 0.
    LcdPattern = line < LK_MENU_PAGE && line < MaxItemMenu ? line : 0;
    GetMenuColor();
    DisplayTitle(18, TXT_SKIN_TITLE, 0, 0);
    SoftkeyDisplayInvalid(22, 65, 44);
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  }
  // Reloaded before the loop, because Preview reads mel_vol when the highlighted line is reached.
  if (Flag_For_Yamaha_Play_Continue != 1 && (a4 & (0x1000 | 0x2000 | 0x4000)) != 0) mel_vol = StoredRingVolume();
  PageArea();
  for (int i = 0; i < LK_MENU_PAGE && i < MaxItemMenu; ++i) {
    const u8 item = static_cast<u8>((MenuId[s][l] + i) % MaxItemMenu);
    const int y = 22 + ROW * i;
    const char* str = lk_MenuItemText(item);
    const bool hi = i == ScrollDspIndex[s][l];
    if (!hi) {
      Write(20, y, 119, After2(str), lk_ListLineFormat(FMT_LINE));
      if (follows) Icon(ICON_LISTINDEX_RADIO_OFF_16, 0, y, ROP_OVER);
    } else {
      Highlight(i, 128);
      std::memset(v_DispText, 0, sizeof v_DispText);
      std::strncpy(v_DispText, After2(str), sizeof v_DispText - 1);
      fx_pos = 20, fy_pos = static_cast<s16>(y), f_height = 16;
      DisplayChoice(static_cast<s16>(y), 104);
      const bool delay = MelStart == 0 && Flag_For_Yamaha_Play_Continue != 1;
      // The first flag that matches gives the melody number of the list's first item. Item 2 of a
      // 0x2000 list plays 114; base 0 means the list has no preview.
      const u8 base = (a4 & MENU_MELODY) != 0 ? 1 : (a4 & 0x1000) != 0 ? 107 : (a4 & 0x2000) != 0 ? 112 : (a4 & 0x4000) != 0 ? 122 : 0;
      if (base != 0) {
        if (delay) {
          if (MenuStartId[s][l] != START_NO_PREVIEW) StartTimer(TIMER_USER_DELAY, LK_PREVIEW_TICKS, 0);
        } else {
          if (MelStart == 1) hmel1_21SendStopMessage(0, STOP_MELODY), hmel1_21SendStopMessage(0, STOP_RINGER);
          Preview(static_cast<u8>(item + base));
        }
      }
      if (follows) Icon(ICON_LISTINDEX_RADIO_ON_16, 0, y, ROP_OVER);
    }
    // Without MENU_RADIO_FOLLOWS the mark shows the chosen item, whose text begins with '*', and
    // does not move with the highlight.
    if (!follows) Icon(str[0] == '*' ? ICON_LISTINDEX_RADIO_ON_16 : ICON_LISTINDEX_RADIO_OFF_16, 0, y, ROP_OVER);
    Offered(item, i, hi);
  }
  PageScrollbar();
}

// ---------------------------------------------------------------- phonebook-type main screen

char SubMenu[LK_MENU_SETS][LK_MAIN_PREVIEWS][LK_MAIN_SUBS][LK_MENU_TEXT];

namespace {
enum : u16 { ICON_PROGRESS_LEFT = 109, ICON_PROGRESS_RIGHT = 110, STRIP_SEGMENT_ON = 0xF800, STRIP_SEGMENT_OFF = 0x8410 };
enum : u8 { ROP_COPY = 0, ROP_NUMBER_WHITE = 37, SUB_ROW0 = 86, SUB_LINES = 3, STRIP_SPAN = 118 };

// Indexes outside the table give an empty text, which Write leaves undrawn.
const char* SubText(u8 s, u8 m, u8 sub) { return m < LK_MAIN_PREVIEWS && sub < LK_MAIN_SUBS ? SubMenu[s][m][sub] : ""; }

u16 SubNumberIcon(u8 S, u8 sub) {
  return S > 20 ? u16{ICON_LISTINDEX_NONE_16}
                : static_cast<u16>(ICON_LISTINDEX_NUMBER_01 + NumberCtrl[lk_MenuSet()][0] + sub);
}
}  // namespace

void MainScreen() {
  const u8 s = lk_MenuSet(), m = MenuId[s][0];
  RtkStopTimer(lk_TimerId(TIMER_ICON));
  RtkStopTimer(lk_TimerId(TIMER_DISP));
  FillBoxColorInvalid(0, 81, 128, 5, 0xFFFF);
  Icon(ICON_PROGRESS_LEFT, 1, 81, ROP_COPY);
  Icon(ICON_PROGRESS_RIGHT, 122, 81, ROP_COPY);
  // Tested before the division by MaxItemMenu.
  if (MaxItemMenu == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_MAIN_STRIP_EMPTY);
    return;
  }
  // Segment pitch and the offset that centres the strip. Seven items give p = 16 and a rest of 6,
  // so o = 3, and the second segment starts at x = 25.
  const int p = STRIP_SPAN / MaxItemMenu, o = (STRIP_SPAN % p) / 2;
  for (int k = 0; k < MaxItemMenu; ++k)
    FillBoxColorInvalid(static_cast<s16>(p * k + o + 6), 82, static_cast<s16>(p - 2), 3,
                        k == m ? STRIP_SEGMENT_ON : STRIP_SEGMENT_OFF);
  FillBoxColorInvalid(0, SUB_ROW0, SCROLL_X, 54, ListNormalColor);
  for (int j = 0; j < SUB_LINES; ++j) FillBoxColorInvalid(0, static_cast<s16>(103 + ROW * j), SCROLL_X, 1, ListOneLineColor);
  // A main item outside the table counts as having no sub-items, and the return below keeps the
  // modulo by S from running with zero.
  const u8 S = m < LK_MAIN_ITEMS ? MaxItemMainSub[s][m] : 0;
  if (S == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_MAIN_SUB_EMPTY);
    return;
  }
  for (int j = 0; j < SUB_LINES && j < S; ++j) {
    const u8 sub = static_cast<u8>((MainSubMenuId[s][m] + j) % S);
    const int y = 87 + ROW * j;
    const char* text = SubText(s, m, sub);
    const u16 num = SubNumberIcon(S, sub);
    const bool hi = j == MainSubScrollDspIndex[s][m];
    if (!hi) {
      Write(18, y, 121, text, lk_ListLineFormat(FMT_LINE));
      Icon(ListNumBackIcon, 2, y, ROP_OR);
      num == ICON_LISTINDEX_NONE_16 ? Icon(num, 0, y, ROP_WHITE) : Icon(num, 1, y, ROP_OVER);
    } else {
      FillBoxColorInvalid(0, static_cast<s16>(SUB_ROW0 + ROW * j), 128, 17, ListActiveColor);
      DrawFillBoxTempScreen(1, Position_t{0, 0, 128, 36}, ListActiveColor, 0);
      std::memset(v_DispText, 0, sizeof v_DispText);
      std::strncpy(v_DispText, text, sizeof v_DispText - 1);
      fx_pos = 18, fy_pos = static_cast<s16>(y), f_height = 16;
      DisplayChoice(static_cast<s16>(y), 106);
      Icon(ListNumBackActiveIcon, 2, y, ROP_OR);
      num == ICON_LISTINDEX_NONE_16 ? Icon(num, 0, y, ROP_WHITE) : Icon(num, 1, y, ROP_NUMBER_WHITE);
    }
    // The same rule as in Offered, written out here because these rows start at y = 86. The slide
    // is stopped as well, or it would wipe the fog.
    if (!lk2_menu_CSPcheck(static_cast<u8>(sub + 1))) {
      const Position_t f{0, static_cast<u16>(SUB_ROW0 + ROW * j), SCROLL_X, 17};
      kdxFoggy(&f, POS_INSIDE, FOGGYTYPE_GREY);
      if (hi) RtkStopTimer(lk_TimerId(TIMER_DISP));
    }
  }
  const Position_t sp{SCROLL_X, SUB_ROW0, 4, 54};
  kdxScrollbar_t sb{};
  sb.Type = KDX_SCROLLBAR_BAR, sb.Total = S, sb.nbDsp = SUB_LINES, sb.FirstDsp = MainSubMenuId[s][m];
  DisplayScrollbar(&sp, &sb);
}

void DisplaySubMenu() {
  const u16 a4 = MenuAttrib4[lk_MenuSet()][Lvl()];
  // The radio flag wins when a list carries both the radio and the picture flag.
  if ((a4 & MENU_RADIO) != 0)
    RadioMenu(0);
  else if ((a4 & MENU_PICTURE) == 0)
    TitleAndLineMode();
  else
    ImageMenu();
}

// Position 0 plays the melody alone, 1 and 2 vibrate, and 3 does both. Positions 1 and 2 differ
// only in the value left in gv_AlertPreviewType; higher ones change nothing.
void MelodyOrVib_InRingtoneAlertTypeMenu(u8 pos) {
  if (pos == 0) {
    mmi_vib_on_flag = 0;
    RtkStopTimer(lk_TimerId(TIMER_INCOMING_ALERT_SET_MENU));
    Vibrator(false);
    Preview(gv_CurrMelody);
    return;
  }
  if (pos > 3) return;
  mmi_vib_counter = 0, mmi_vib_on_flag = 1, gv_AlertPreviewType = pos;
  StartTimer(TIMER_INCOMING_ALERT_SET_MENU, LK_RING_VIB_TICKS, 2);
  Vibrator(true);
  if (pos == 3) Preview(gv_CurrMelody);
}

namespace {
// Shared by the SMS and MMS menus, which pass their own timer and counter. Position 0 is silent, 1
// plays the tone, 2 and 3 vibrate. Tones count from melody 107, the base of the 0x1000 lists in
// RadioMenu.
void MessageAlert(u8 pos, u8 timer, u8& counter, u8 tone) {
  if (pos <= 1) {
    mmi_vib_on_flag = 0;
    RtkStopTimer(lk_TimerId(timer));
    Vibrator(false);
    if (pos == 1) Preview(static_cast<u8>(tone + 107));
    return;
  }
  if (pos > 3) return;
  counter = 0, mmi_vib_on_flag = 1, gv_AlertPreviewType = pos;
  StartTimer(timer, LK_MSG_VIB_TICKS, 1);
  Vibrator(true);
}
}  // namespace

void MelodyOrVib_InSMSAlertTypeMenu(u8 pos) {
  // The stored tone is read only for position 1, the one position that plays it.
  MessageAlert(pos, TIMER_SMS_ALERT_SET_MENU, mmi_sms_vib_counter, pos == 1 ? sms2_41GetSmsAlertInfo(0) : 0);
}

void MelodyOrVib_InMMSAlertTypeMenu(u8 pos) {
  // The stored MMS alert tone is not readable yet: tone 0.
  MessageAlert(pos, TIMER_MMS_ALERT_SET_MENU, mmi_mms_vib_counter, 0);
}
