// The soft-key bar and the title bar, the one-line marquee texts and the
// resource strings.
#include <cstdio>
#include <cstring>

#include "call.h"
#include "kdx.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "rtke.h"
#include "st.h"

// Draws the bottom bar with its side labels and centre mark and the title at the top, and links
// texts to objects that can be shifted. The bar calls turn key numbers into texts in SoftkeyBar
// and end in DrawSoftkey, which measures, shortens and places them. A title wider than its window
// is also rendered off screen; DrawTitle or MainMenuTitle then leaves its window, row and line
// count in the Title_Swing variables and starts a one-shot timer. lk_SlideTitleStep works from
// that state, so one of the two must have run before it.
u8 gv_Loud_Spk_flag2;
Position_t Title_SwingPos;
// Row of screen 1 shown at the top of the title window; it runs from 0 to 17 + 16 *
// Title_SwingLines and then starts again at 0.
u16 Title_SwingCount;
u16 Title_SwingLines;

namespace {
enum : u8 { SK_FONT = 7, SK_CENTRE_FONT = 4 };
enum : u16 { SK_BACK = 14, SK_OPTIONS = 5, SK_OPTIONS2 = 48, SK_SPK_ON = 183, SK_SPK_OFF = 184, SK_OPT = 186 };
enum : u16 { ICON_MUTE = 89, ICON_HELPINFO = 90, ICON_MUTE_BLACK = 143, ICON_QTLN_SOFTKEY_LOGO_RED = 154 };
enum : u8 { IDLE_ANIMATION = 12, NO_MENU = 255 };
enum : u8 { ROP_SIDE_ICON = 8, ROP_CENTRE_ICON = 7 };
enum : u16 { BAR_Y = 111, BAR_H = 17, LABEL_Y = 112, LABEL_H = 16, ROOM = 120, CUT_WIDTH = 35, LOGO_LIMIT = 51 };
enum : u16 { TITLE_KEY = 0xF81F, SWING_START = 17, SLIDE_TICKS = 11 };
constexpr u8 SK_LABEL = 48;

// Exit soft keys shown as "Back"; the variant without invalidation adds 146.
constexpr u16 a_ExitKeys[] = {11, 18, 26, 31, 36, 44, 55, 68, 73, 78, 84, 96, 103, 113, 115, 128};
constexpr u16 EXIT_KEY_NO_INVALID = 146;

bool SkinDark() { return LcdPattern == 0 || LcdPattern == 1; }

// A copy of at most vp_Max - 1 bytes, cut at a whole character.
void CopyCut(char* dst, const char* src, u16 vp_Max) {
  dst[0] = 0;
  if (src == nullptr) return;
  size_t n = strnlen(src, vp_Max);
  if (n >= vp_Max) {
    // Byte n is the first one left out, so n moves back while that byte is a UTF-8 continuation.
    // With vp_Max 48 and a three-byte character at 46 to 48, n goes from 47 to 46 and the
    // character is dropped whole.
    n = vp_Max - 1;
    while (n > 0 && (static_cast<u8>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

u16 TextWidth(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}
u16 IconWidth(u16 vp_Icon) {
  return vp_Icon != 0 && vp_Icon < NB_ICON_INDEX ? static_cast<u16>(IconTable[vp_Icon].width) : 0;
}
u16 IconHeight(u16 vp_Icon) {
  return vp_Icon != 0 && vp_Icon < NB_ICON_INDEX ? static_cast<u16>(IconTable[vp_Icon].height) : 0;
}

// Draws icon vp_Icon at (x, y), or at its table place when vp_AtTable.
void DrawIcon(u16 vp_Icon, s16 x, s16 y, u8 rop, bool vp_AtTable) {
  if (vp_Icon == 0 || vp_Icon >= NB_ICON_INDEX) return;
  // Loads the icon's size, data and table place into the I... globals read below, so it has to
  // come before both the placement and the drawing.
  lk_GetIconInfo(vp_Icon);
  if (vp_AtTable) x = Ix_pos, y = Iy_pos, rop = Irop;
  lk4_8GraphicWindow(0, x, y, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, rop, 0);
}

void Write(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 fmt, u16 colour = 0, u8 lcd = 0) {
  // Null and empty texts draw nothing, which lets callers pass an unused label without testing it.
  if (s == nullptr || s[0] == 0) return;
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), fmt, 0, 0, colour, lcd);
}

bool IsExitKey(u16 id, bool vp_NoInvalid) {
  for (u16 k : a_ExitKeys) {
    if (k == id) return true;
  }
  return vp_NoInvalid && id == EXIT_KEY_NO_INVALID;
}

const char* SoftText(u16 id) {
  const char* p = lk_get_sofk(id);
  return p != nullptr ? p : "";
}
}  // namespace

// ---------------------------------------------------------------- soft keys

bool IsQTLNLogo() {
  const t_MenuStack& m = gs_look.s_me.s_MenuStack;
  const u8 lvl = m.v_Index;
  // The logo is held back only at depth 4, so the five reads below take place with all their
  // depths in use.
  if (lvl != 4 || lvl >= LK_MENU_STACK) return true;
  // 1-based items of depths 0 to 4.
  u16 item[5];
  for (u8 d = 0; d < 5; ++d) item[d] = static_cast<u16>(m.CurrentMenuIndex[d] + 1);
  auto Item = [&item](u8 d) { return item[d]; };
  const u16 vl_Items = lk_GetMenuItemCount();
  // Indexes 1, 5, 0, 0, 9 become items 2, 6, 1, 1, 10; with ten items in the menu the logo is then
  // left out.
  if (Item(0) == 2 && Item(1) == 6 && Item(2) == 1 && (Item(3) == 1 || Item(3) == 2) && Item(4) > 9 &&
      vl_Items > 9)
    return false;
  if (m.v_MenuType == 14 && Item(4) > 9 && vl_Items >= 10) return false;
  return true;
}

void DrawSoftQTLNLogo() {
  if (IsQTLNLogo()) DrawIcon(ICON_QTLN_SOFTKEY_LOGO_RED, 0, 0, 0, true);
}

void DrawSoftkey(const char* S_skl, u8 I_skl, const char* S_skr, u8 I_skr, const char* S_sketc, u16 I_sketc,
                 u8 invalid) {
  gv_Loud_Spk_flag2 = 0;
  // SK_EXIT arrives in the icon argument but is shown as text 14; clearing the icon number keeps
  // it from being looked up as a real icon.
  if (I_skl == SK_EXIT) S_skl = SoftText(SK_BACK), I_skl = 0;
  if (I_skr == SK_EXIT) S_skr = SoftText(SK_BACK), I_skr = 0;
  char l[SK_LABEL], r[SK_LABEL], c[SK_LABEL];
  // Works on local copies because the labels may be shortened or replaced below, and the caller's
  // strings must stay as they are.
  CopyCut(l, S_skl, SK_LABEL);
  CopyCut(r, S_skr, SK_LABEL);
  CopyCut(c, S_sketc, SK_LABEL);
  const bool lt = l[0] != 0, rt = r[0] != 0, ct = c[0] != 0;
  // A text wins over an icon on the same side, so at most one of the two is set from here on.
  const u16 li = lt ? 0 : I_skl, ri = rt ? 0 : I_skr, ci = ct ? 0 : I_sketc;

  FillBoxColorInvalid(0, BAR_Y, 128, BAR_H, SoftColor);
  u16 lw = 0, rw = 0, cw = 0;
  if (lt || rt || ct || li != 0 || ri != 0 || ci != 0) {
    lw = lt ? TextWidth(l) : IconWidth(li);
    rw = rt ? TextWidth(r) : IconWidth(ri);
    cw = ct ? TextWidth(c) : IconWidth(ci);
    const bool dark = SkinDark();
    // The dark formats differ from the others by bit 0x10; right adds 0x100 to the left format and
    // centre adds 4.
    const u16 fl = dark ? 0x091 : 0x081, fr = dark ? 0x191 : 0x181, fc = dark ? 0x095 : 0x085;
    if (ci != ICON_MUTE && ci != ICON_MUTE_BLACK) {
      if (lw + rw + cw > ROOM) {
        // Signed, so a centre wider than ROOM gives a negative half and both side texts are cut.
        // With no centre and sides of 70 and 60, the sum 130 exceeds 120 and half is 60: the left
        // text is cut, the right one, not above 60, stays.
        const s32 half = (s32{ROOM} - cw) / 2;
        if (lt && lw > half) lk_PackedString(l, SK_LABEL, l, CUT_WIDTH, KRE_FONTSIZE_16, 0, ".");
        if (rt && rw > half) lk_PackedString(r, SK_LABEL, r, CUT_WIDTH, KRE_FONTSIZE_16, 0, ".");
        // The centre window is laid out from these widths, so they are measured again after the
        // cut.
        if (lt) lw = TextWidth(l);
        if (rt) rw = TextWidth(r);
      }
      if (lt) Write(2, LABEL_Y, 124, LABEL_H, SK_FONT, l, fl);
      else DrawIcon(li, 4, static_cast<s16>(LABEL_Y + (LABEL_H - IconHeight(li)) / 2), ROP_SIDE_ICON, false);
      if (rt) Write(2, LABEL_Y, 124, LABEL_H, SK_FONT, r, fr);
      else
        DrawIcon(ri, static_cast<s16>(124 - IconWidth(ri)), static_cast<s16>(LABEL_Y + (LABEL_H - IconHeight(ri)) / 2),
                 ROP_SIDE_ICON, false);
      // The centre gets what the sides leave: with 30 on the left and 40 on the right it starts at
      // 34 and is 50 wide, so an icon of 20 lands at x 49. A centre text is skipped when nothing
      // is left.
      const s16 cx = static_cast<s16>(lw + 4), cwin = static_cast<s16>(ROOM - (lw + rw));
      if (ct && cwin > 0) Write(cx, LABEL_Y, cwin, 14, SK_CENTRE_FONT, c, fc);
      else if (ci != 0)
        DrawIcon(ci, static_cast<s16>(cx + (cwin - static_cast<s16>(IconWidth(ci))) / 2),
                 static_cast<s16>(LABEL_Y + (LABEL_H - IconHeight(ci)) / 2), ROP_CENTRE_ICON, false);
    } else {
      const u16 w1 = TextWidth(SoftText(SK_SPK_ON)), w2 = TextWidth(SoftText(SK_SPK_OFF));
      // Room is kept for the wider of the two speaker texts, so the mute icon stays in place
      // whichever of them is on the right.
      const u16 lng = w1 > w2 ? w1 : w2;
      // With lng 40 and an icon of 12 the left label gets 60 pixels and the icon goes to x 67; a
      // negative room is passed on as 0.
      const s32 room = 112 - lng - cw;
      if (lt) lk_PackedString(l, SK_LABEL, l, static_cast<u16>(room > 0 ? room : 0), KRE_FONTSIZE_16, 0, "");
      // The label may have just been shortened, so it is compared over its own length and a
      // leading part of either options text counts as a match. The test for n > 0 is needed
      // because a comparison over zero bytes would match. During an emergency call the label is
      // kept.
      const size_t n = std::strlen(l);
      if (n > 0 && !cal4_7IsCurrentCallEmerg() &&
          (std::strncmp(l, SoftText(SK_OPTIONS), n) == 0 || std::strncmp(l, SoftText(SK_OPTIONS2), n) == 0))
        CopyCut(l, SoftText(SK_OPT), SK_LABEL);
      lw = TextWidth(l);
      Write(2, LABEL_Y, 124, LABEL_H, SK_FONT, l, fl);
      Write(2, LABEL_Y, 124, LABEL_H, SK_FONT, r, fr);
      DrawIcon(ci, static_cast<s16>(ROOM - lng - cw - 1), static_cast<s16>(LABEL_Y + (LABEL_H - IconHeight(ci)) / 2),
               ROP_CENTRE_ICON, false);
    }
  }
  // The widths are still 0 when nothing was drawn, so an empty bar gets the logo too, unless the
  // idle animation runs with no menu open.
  if (lw < LOGO_LIMIT && rw < LOGO_LIMIT && !ct && ci != ICON_MUTE && ci != ICON_HELPINFO) {
    if (!(CurrentMenu == NO_MENU && AnimationTimerId == IDLE_ANIMATION)) DrawSoftQTLNLogo();
  }
  if (invalid) lk4_9LcdInvalidate(0, BAR_Y, 128, BAR_H, 0, 0);
}

void Reg_Draw_Softkey(const char* S_skl, u8 I_skl, const char* S_skr, u8 I_skr, const char* S_sketc, u16 I_sketc,
                      u8 invalid) {
  DrawSoftkey(S_skl, I_skl, S_skr, I_skr, S_sketc, I_sketc, invalid);
}

namespace {
// In SG_LOOK number 44 on either side becomes the exit key; in other groups the exit list is
// checked for the right key alone. The text pointer can be null there, since DrawSoftkey puts in
// its own text for SK_EXIT.
void SoftkeyBar(u8 v_attrib1, u16 v_attrib3, u16 v_attrib4, bool vp_NoInvalid, u16 vp_Centre) {
  const char* l = SoftText(v_attrib3);
  const char* r = SoftText(v_attrib4);
  u8 li = 0, ri = 0;
  if (v_attrib1 == SG_LOOK) {
    if (v_attrib3 == 44) l = nullptr, li = SK_EXIT;
    if (v_attrib4 == 44) r = nullptr, ri = SK_EXIT;
  } else if (IsExitKey(v_attrib4, vp_NoInvalid)) {
    r = nullptr, ri = SK_EXIT;
  }
  DrawSoftkey(l, li, r, ri, nullptr, vp_Centre, vp_NoInvalid ? 0 : 1);
}
}  // namespace

void SoftkeyDisplay(u8 v_attrib1, u16 v_attrib3, u16 v_attrib4) {
  SoftkeyBar(v_attrib1, v_attrib3, v_attrib4, false, 0);
}

// Hands DrawSoftkey an invalid argument of 0, so the closing invalidate of the bar is left out
// here. This is also the variant that can set a centre icon: mute in a call that is not in the
// wait state, or the help mark in SG_LOOK.
void SoftkeyDisplayInvalid(u8 v_attrib1, u16 v_attrib3, u16 v_attrib4) {
  u16 vl_Centre = 0;
  if (v_attrib1 == SG_CALL && gv_Mute != 0 && gv_waitstate_flag == 0)
    vl_Centre = SkinDark() ? ICON_MUTE : ICON_MUTE_BLACK;
  else if (v_attrib1 == SG_LOOK && (gv_StFlag & 0x1000) != 0 && gv_HelpInfoForSetUpMenu != 0)
    vl_Centre = ICON_HELPINFO;
  SoftkeyBar(v_attrib1, v_attrib3, v_attrib4, true, vl_Centre);
}

// Left shows text 45; right is 44, which SG_LOOK turns into the exit label.
void DspOkExitSoftkey() { SoftkeyDisplay(SG_LOOK, 45, 44); }

// ---------------------------------------------------------------- titles

namespace {
// Filled by position in Layout, so the field order matters. wx and ww equal x and w in each row,
// because the slide copies from the same column it writes to, and the box from bx must cover the
// text window plus one pixel on each side.
struct t_TitleLayout {
  s16 x, y, w, h;  // text window
  u16 limit;       // widest text that is not slid (0: never slid)
  s16 bx, bw, wx, ww;  // off-screen box and window
};
t_TitleLayout Layout(u8 Type) {
  switch (Type) {
    case TITLE_POPUP:
      return {10, 12, 108, 16, 108, 8, 112, 10, 108};
    case TITLE_FILLBOX_TWOLINE:
      return {2, 2, 124, 32, 0, 0, 128, 2, 124};
    case TITLE_FILLBOX_ARROW:
      return {12, 2, 104, 16, 104, 10, 108, 12, 104};
    case TITLE_FILLBOX_ARROW_WITH_ATTACHMENT:
      return {25, 2, 91, 16, 91, 10, 108, 25, 91};
    default:
      return {2, 2, 124, 16, 124, 0, 128, 2, 124};
  }
}

void DrawTitleBar(u8 Type) {
  switch (Type) {
    case TITLE_POPUP:
    case TITLE_FILLBOX_TWOLINE:
      break;
    case TITLE_FILLBOX_ARROW:
      FillBoxColorInvalid(0, 19, 128, 1, TitleBottomLineColor);
      break;
    case TITLE_FILLBOX_ARROW_WITH_ATTACHMENT:
      FillBoxColorInvalid(10, 20, 108, 1, TitleBottomLineColor);
      break;
    default:
      DrawTitleBG();
      FillBoxColorInvalid(0, 20, 128, 1, ListOneLineColor);
      break;
  }
}
}  // namespace

namespace {
// What lies under the slid title's window, put back before each step (the
// strip's key colour lets it show through).
enum : u16 { BACK_W = 130, BACK_H = 18 };
u16 a_TitleBack[BACK_W * BACK_H];

// Copies the window between screen and buffer, clipped to both. Rows in the buffer are BACK_W
// apart whatever the window's width, so saving and restoring must use the same Title_SwingPos.
void TitleBack(bool vp_Save) {
  const Position_t& p = Title_SwingPos;
  for (u16 r = 0; r < p.h && r < BACK_H && p.y + r < DSC0_SCREEN_H; ++r) {
    for (u16 c = 0; c < p.w && c < BACK_W && p.x + c < DSC0_SCREEN_W; ++c) {
      u16& s = vScreenMem[(p.y + r) * DSC0_SCREEN_W + p.x + c];
      u16& b = a_TitleBack[r * BACK_W + c];
      if (vp_Save) b = s;
      else s = b;
    }
  }
}
}  // namespace

bool lk_SlideTitleStep() {
  const Position_t& p = Title_SwingPos;
  if (p.w == 0 || p.h == 0 || Title_SwingLines == 0) return false;
  // Row of the off-screen box at the window's top: 17 shows the first line;
  // after the last line has left, the text comes in again from below.
  const u16 vl_Blank = static_cast<u16>(SWING_START + 16 * Title_SwingLines);
  // With two lines vl_Blank is 49: the row runs from 17 up to 49, jumps to 0 and climbs back to
  // 17. Rows 0 and 49 both show a window without text, so the jump is not seen.
  Title_SwingCount = Title_SwingCount >= vl_Blank ? 0 : static_cast<u16>(Title_SwingCount + 1);
  // Must come before the copy: pixels in the key colour leave the screen as it is, and the
  // previous step's text would remain there.
  TitleBack(false);
  lk4_CopyScreen(0, p.x, p.y, p.w, p.h, 1, p.x, Title_SwingCount, p.w, p.h);
  lk4_9LcdInvalidate(static_cast<s16>(p.x), static_cast<s16>(p.y), static_cast<s16>(p.w), static_cast<s16>(p.h), 0,
                     0);
  return Title_SwingCount == SWING_START;  // a pass ends with the first line back
}

void DrawTitleBG() { DrawIcon(ListTitleBarIcon, 0, 0, 0, true); }

u16 lk_GetNbTextLines(u16 PosWidth, const kdxTextStyle_t* p_TextStyle, const char* p_Text) {
  if (p_Text == nullptr || p_Text[0] == 0 || p_TextStyle == nullptr) return 0;
  const size_t n = strnlen(p_Text, 0xFFF0);
  kdxText_t sl_Text{};
  // The cap on n keeps n + 1 within the u16 size. The copy belongs to the text object and goes
  // with it, so the line count is read before the release.
  sl_Text.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  std::memcpy(sl_Text.textinfo.data, p_Text, n);
  sl_Text.textinfo.data[n] = 0;
  kcp_MakeTextObj(Position_t{0, 0, PosWidth, 128}, p_TextStyle, &sl_Text);
  const u16 vl_Lines = sl_Text.textinfo.nb_lines;
  kcp_ReleaseTextObj(&sl_Text);
  return vl_Lines;
}

void DrawTitle(const char* S_Title, u8 Type, u8 Invalid) {
  char t[LK_TITLE_BYTES + 1];
  CopyCut(t, S_Title, LK_TITLE_BYTES + 1);
  u16 fmt, colour = 0x0000;
  if (Type == TITLE_NO_WRAP) {
    fmt = SkinDark() ? 0x491 : 0x485;
    colour = LcdPattern == 1 ? 0xFFFF : 0x0000;
  } else if (Type == TITLE_POPUP) {
    fmt = 0x496;
  } else if (LcdPattern == 0) {
    fmt = 0x496;
  } else if (LcdPattern == 1) {
    fmt = 0x496, colour = 0xFFFF;
  } else {
    fmt = 0x486;
  }
  // Stopped before anything is drawn, so that no step of the former title falls on the new one; a
  // title that fits leaves it stopped.
  RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
  DrawTitleBar(Type);
  const t_TitleLayout L = Layout(Type);
  if (L.limit != 0 && TextWidth(t) > L.limit) {
    const kdxTextStyle_t sl_Style{KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL,
                                  KDX_ALIGN_CENTER | KDX_ALIGN_TOP, KDX_TEXTWRAP_WORDWRAP, KDX_TEXTWEIGHT_TOP};
    const u16 lines = lk_GetNbTextLines(static_cast<u16>(L.w), &sl_Style, t);
    Title_SwingLines = lines;
    // The extra 34 rows are 17 blank ones above the text and 17 below, one window height each. Two
    // lines give 66 rows, just enough for the last position, 49 to 65.
    dsc0_FillBox(L.bx, 0, L.bw, static_cast<s16>(lines * 16 + 34), TITLE_KEY, 0, 1);
    lcd_SetWorkingScreen(1);
    Write(L.wx, 17, L.ww, static_cast<s16>(lines * 16), SK_FONT, t, static_cast<u16>(fmt | 0x8010), colour, 1);
    // Back to the screen at once, or the drawing that follows would go to the off-screen box.
    lcd_SetWorkingScreen(0);
    // One pixel is added left and right and one row below: a popup at x 10, width 108, gives x 9,
    // width 110. The test for 0 stops the unsigned x from wrapping.
    Title_SwingPos = {static_cast<u16>(L.x == 0 ? 0 : L.x - 1), static_cast<u16>(L.y), static_cast<u16>(L.w + 2),
                      static_cast<u16>(L.h + 1)};
    // Saved after the bar is drawn and before the text is written; otherwise the text would become
    // part of the background.
    TitleBack(true);
    Write(L.x, L.y, L.w, L.h, SK_FONT, t, fmt);
    Title_SwingCount = SWING_START;
    RtkStartTimer(lk_TimerId(TIMER_TITLE_SLIDING), LK_MMI_TASK, SLIDE_TICKS, RTK_TIMER_ONE_SHOT, 0);
  } else {
    const u16 f = Type == TITLE_POPUP || SkinDark() ? 0x495 : 0x485;
    Write(L.x, L.y, L.w, L.h, SK_FONT, t, f);
  }
  if (Invalid == 1) lk4_9LcdInvalidate(0, 0, 128, 21, 0, 0);
}

void DrawMainTitleBG() { DrawIcon(ListMainTitleBarIcon, 0, 0, 0, true); }

// "n text" of the highlighted main item over the main title bar, slid when
// wider than its window.
void MainMenuTitle() {
  RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
  // Outside 1 to 9 nothing is drawn, but the slide timer has already been stopped.
  if (AnimationTimerId < 1 || AnimationTimerId > 9) return;
  // The number shown counts from 1 while the item text is fetched from 0: a stored index of 2
  // gives "3" and the text of item 2.
  const u8 n = static_cast<u8>(MenuId[lk_MenuSet()][0] + 1);
  char t[LK_MENU_TEXT + 4];
  std::snprintf(t, sizeof t, "%d %s", n, lk_MenuItemText(static_cast<u16>(n - 1)));
  if (TextWidth(t) < 119) {
    Write(5, 3, 118, 16, SK_FONT, t, LcdPattern <= 1 ? 0x491 : 0x485);
    return;
  }
  const u16 f = LcdPattern == 0 ? 0x492 : 0x486;
  const kdxTextStyle_t sl_Style{KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL,
                                KDX_ALIGN_CENTER | KDX_ALIGN_TOP, KDX_TEXTWRAP_WORDWRAP, KDX_TEXTWEIGHT_TOP};
  const u16 lines = lk_GetNbTextLines(118, &sl_Style, t);
  Title_SwingLines = lines;
  dsc0_FillBox(0, 0, 128, static_cast<s16>(lines * 16 + 34), TITLE_KEY, 0, 1);
  lcd_SetWorkingScreen(1);
  Write(5, 17, 118, static_cast<s16>(lines * 16), SK_FONT, t, f, 0xFFFF, 1);
  lcd_SetWorkingScreen(0);
  Title_SwingPos = {4, 3, 120, 17};
  // The bar is not drawn here, so it must already be on the screen when its pixels are saved.
  TitleBack(true);
  Write(5, 3, 118, 16, SK_FONT, t, f);
  Title_SwingCount = SWING_START;
  RtkStartTimer(lk_TimerId(TIMER_TITLE_SLIDING), LK_MMI_TASK, SLIDE_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

void DisplayTitle(u16 SG, u16 Index, u8 Type, u8 Invalid) {
  (void)SG;
  DrawTitle(lk_get_text(Index), Type, Invalid);
}

void Reg_Draw_Title(const char* s_Title, u8 Type, u8 Invalid) {
  lk6_look_title_register(s_Title, Type);
  // Draws from the registered copy and takes the type from it as well, not from the arguments;
  // without a copy nothing is drawn.
  const char* pl_Copy = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
  if (pl_Copy == nullptr) return;
  DrawTitle(pl_Copy, static_cast<u8>(pl_Copy[LK_TITLE_TYPE_AT]), Invalid);
}

// ---------------------------------------------------------------- marquee texts and strings

void lk_MakeShiftText(const char* Src, char* pText, kdxText_t* Text, Position_t TextPos, u8 FontStyle) {
  if (Text == nullptr) return;
  // The old text is let go before Src is read, so Src must not point into pText or the object's
  // own text. A null Src just clears the object.
  if (pText != nullptr) RtkReleaseMemory(pText);
  // An object still holding a text gives it back before it takes the new one.
  if (pText != nullptr || Text->textinfo.data != nullptr || Text->textinfo.lines != nullptr) ReleaseTextObj(Text);
  if (Src == nullptr) return;
  const size_t n = strnlen(Src, 0xFFF0);
  char* c = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  std::memcpy(c, Src, n);
  c[n] = 0;
  LinkTextObj(Text, c);
  RtkReleaseMemory(c);  // the object holds its own reference
  // The timer is started only if the object reports that it has to shift; stopping it first
  // restarts the full delay.
  if (lk_MakeShiftTextObj(TextPos, Text, FontStyle)) {
    RtkStopTimer(lk_TimerId(TIMER_TEXT_SHIFT));
    RtkStartTimer(lk_TimerId(TIMER_TEXT_SHIFT), LK_MMI_TASK, LK_TEXT_SHIFT_TICKS, RTK_TIMER_ONE_SHOT, 0);
  }
}

// Gives up the caller's reference to pText, which may be null, and the object's own; pText must
// not be used afterwards.
void lk_ReleaseShiftText(char* pText, kdxText_t* Text) {
  if (pText != nullptr) RtkReleaseMemory(pText);
  ReleaseTextObj(Text);
}

char* GetString(u16 sg, u16 index) {
  (void)sg;
  return lk_get_text(index);
}
