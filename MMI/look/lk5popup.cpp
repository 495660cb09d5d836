// Pop-ups, reports, notices, confirmations, the time report and the menu
// position strip.
#include "lk5popup.h"

#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "kdx.h"
#include "lk4date.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8report.h"
#include "lk8input.h"
#include "lk8screen.h"
#include "lk9dsptext.h"
#include "melody.h"
#include "rtke.h"
#include "settings.h"

// Draws the pop-ups over the whole screen: reports, notices, confirmations, input boxes and
// animated reports, besides a smaller time report and a progress strip. Most of them start with
// lk_DrawPopup, which paints background, title and soft keys, then add a watermark or picture and
// a text, and end by invalidating the screen. Short texts go through DrawReportText and leave
// nothing behind, while a long confirmation text stays in s_ConfirmText so that
// lk_ScrollConfirmText can move it. DspReportStr is a shared buffer that each report overwrites.
// The input pop-ups work on the box held in gs_Editor.
char DspReportStr1[LK_REPORT_LINE + 1], DspReportStr2[LK_REPORT_LINE + 1], DspReportStr3[LK_REPORT_LINE + 1];
char DspReportStr[LK_REPORT_SS];
// Holds for one report: DisplayReport clears it once it has used it.
u8 gv_phonenumlong_flag;
// Makes the next information tone play at volume 1. lk_PlayReportTone clears it when it plays that
// tone, and leaves it set during a call.
u8 gv_call_on_rec;

namespace {
enum : u8 { POPUP_FONT = 7, ROP_POPUP = 39, ROP_KEY_ICON = 8 };
enum : u16 { SK_BACK = 14, SK_NEXT = 51, KEY_ROOM = 100, KEY_WIDE = 50, KEY_CUT = 45 };
// Soft key labels wider than 100 px together are shortened, but only a label that is itself over
// 50 px, and then to 45 px.
enum : u16 { TXT_INFORMATION = 808, TXT_ERROR = 809, TXT_WARNING = 810, NOTICE_IMAGE_MODE = 0x20 };
constexpr u8 SK_LABEL = 48;
constexpr Position_t REPORT_AREA{6, 34, 116, 64};
constexpr Position_t NOTICE_AREA{10, 73, 108, 35};

// Left keys after which an exit key reads "Back": OK, Yes, Save, Set, Dial.
constexpr u16 a_AcceptKeys[] = {12,  17,  23,  24,  29,  32,  39,  54,  62,  67,  69,  72,  74,  76,  79, 81,
                                83,  85,  99,  101, 107, 114, 125, 127, 130, 132, 136, 137, 145, 155, 160};

const char* SoftText(u16 id) {
  const char* p = lk_get_sofk(id);
  return p != nullptr ? p : "";
}
// Compares the label's text and not its number, because callers hand over finished strings. An
// empty label never matches, even if one of the listed texts is missing and reads as empty.
bool IsAcceptKey(const char* s) {
  if (s == nullptr || s[0] == 0) return false;
  for (u16 id : a_AcceptKeys) {
    if (std::strcmp(s, SoftText(id)) == 0) return true;
  }
  return false;
}
u16 TextWidth(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}
void DrawIconAt(u16 icon, s16 x, s16 y, u8 rop) {
  // Number 0 means no icon, and numbers past the table are ignored before they reach the lookup.
  if (icon == 0 || icon >= NB_ICON_INDEX) return;
  lk_GetIconInfo(icon);
  lk4_8GraphicWindow(0, x, y, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, rop, 0);
}
// Unlike DrawIconAt, this takes the position too from the globals that go with the icon looked up.
void DrawIconAtTable(u16 icon, u8 rop) {
  if (icon == 0 || icon >= NB_ICON_INDEX) return;
  lk_GetIconInfo(icon);
  lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, rop, 0);
}
void Write(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 fmt, u16 colour = 0) {
  if (s == nullptr || s[0] == 0) return;
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), fmt, 0, 0, colour, 0);
}
// s laid out in the area with the report style: words wrap, a line feed
// ends a line, the block is centred; lines below the area are left out.
void DrawReportText(Position_t area, const char* s) {
  if (s == nullptr || s[0] == 0) return;
  const kdxTextStyle_t st = lk_ReportStyle();
  // The limit keeps n + 1 within the 16-bit size passed to RtkGetMemory.
  const size_t n = strnlen(s, 0xFFF0);
  kdxText_t t{};
  t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  // Without memory the text is left out, while the rest of the pop-up stays drawn.
  if (t.textinfo.data == nullptr) return;
  std::memcpy(t.textinfo.data, s, n);
  t.textinfo.data[n] = 0;
  kcp_MakeTextObj(area, &st, &t);
  kdxDisplayText(area, &st, &t, 0, 0, lk_ReportColour(), 0);
  // Ends the life of the text object; nothing of it is kept for later redraws.
  kcp_ReleaseTextObj(&t);
}
void Background() {
  FillBoxColorInvalid(0, 0, 128, 128, 0x0000);
  DrawIconAtTable(PopupIcon, ROP_POPUP);
}
// Each non-empty line ends with a line feed; joined and cut to vp_Max bytes.
void JoinLines(char* dst, size_t vp_Max, const char* a, const char* b, const char* c) {
  char l[3][LK_REPORT_LINE + 2];
  const char* in[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // An empty or null line adds neither text nor line feed, so no gap appears: "A", null and "C"
    // give "A\nC\n".
    const size_t n = lk_CopyUtf8(l[i], in[i], LK_REPORT_LINE);
    if (n > 0) l[i][n] = '\n', l[i][n + 1] = 0;
  }
  // Room for three full lines with their line feeds and one terminator, so only the last copy can
  // shorten the result.
  char all[3 * (LK_REPORT_LINE + 1) + 1];
  std::snprintf(all, sizeof all, "%s%s%s", l[0], l[1], l[2]);
  lk_CopyUtf8(dst, all, vp_Max);
}
}  // namespace

// Copies at most vp_Max bytes, always ends the string and returns its length, so dst must hold
// vp_Max + 1 bytes. A null source gives an empty string.
size_t lk_CopyUtf8(char* dst, const char* src, size_t vp_Max) {
  dst[0] = 0;
  if (src == nullptr) return 0;
  // Looking one byte past the limit tells a text that just fits from one that is too long, without
  // reading further.
  size_t n = strnlen(src, vp_Max + 1);
  if (n > vp_Max) {
    // Steps back to the start of a character. With a limit of 4 and the five bytes of "abcé", byte
    // 4 is a continuation byte, so n becomes 3 and "abc" is left.
    n = vp_Max;
    while (n > 0 && (static_cast<u8>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, src, n);
  dst[n] = 0;
  return n;
}

// One style serves both for counting lines in DrawConfirm and for drawing them, so changing it
// moves the point where a confirmation starts to scroll.
kdxTextStyle_t lk_ReportStyle() {
  return kdxTextStyle_t{KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL,
                        static_cast<u16>(KDX_ALIGN_CENTER | KDX_ALIGN_MIDDLE), KDX_TEXTWRAP_WORDWRAP,
                        KDX_TEXTWEIGHT_TOP};
}
u16 lk_ReportColour() { return LcdPattern == 0 ? 0xFFFF : 0x0000; }

// Gives the distance from a dark-skin picture to its light-skin counterpart: 0 on the dark skin,
// otherwise a step that depends on the kind of picture.
u8 Get_Skin_type(u16 type) {
  if (LcdPattern == 0) return 0;
  switch (type) {
    case 0: return 7;
    case 1: return 1;
    case 2: return 6;
    default: return 0;
  }
}

// Low battery, locked, unlocked and change have their own picture only in reports; in a
// confirmation they fall back to the information picture. The question picture exists only for
// confirmations.
u8 lk_ReportWatermark(u8 type, bool vp_Confirm) {
  u8 icon = ICON_POPUP_BACKGROUND_INFO;
  if (vp_Confirm && type == REPORTTYPE_CONFIRM) icon = ICON_POPUP_BACKGROUND_QUESTION;
  else if (type == REPORTTYPE_WARNING || (!vp_Confirm && type == REPORTTYPE_LOW_BATTERY))
    icon = ICON_POPUP_BACKGROUND_WARNING;
  else if (type == REPORTTYPE_ERROR) icon = ICON_POPUP_BACKGROUND_ERROR;
  else if (!vp_Confirm && type == REPORTTYPE_LOCKED) icon = ICON_POPUP_BACKGROUND_LOCKED;
  else if (!vp_Confirm && type == REPORTTYPE_UNLOCKED) icon = ICON_POPUP_BACKGROUND_UNLOCKED;
  else if (!vp_Confirm && type == REPORTTYPE_CHANGE) icon = ICON_POPUP_BACKGROUND_CHANGE;
  // On the light skins the picture lies 7 numbers further on, one for each of the seven
  // backgrounds chosen above.
  return static_cast<u8>(icon + Get_Skin_type(0));
}

u16 lk_ReportTitle(u8 type) {
  // Low battery shares the warning title; types without a title of their own read "Information".
  if (type == REPORTTYPE_WARNING || type == REPORTTYPE_LOW_BATTERY) return TXT_WARNING;
  if (type == REPORTTYPE_ERROR) return TXT_ERROR;
  return TXT_INFORMATION;
}

void lk_DrawPopup(const char* p_Title, const char* pskl, u8 Icon_skl, const char* pskr, u8 Icon_skr) {
  // An exit icon on the left is dropped, while on the right it may turn into a label below.
  if (Icon_skl == SK_EXIT) Icon_skl = 0;
  // Working copies, because the labels may be replaced or shortened in place further down.
  char l[SK_LABEL], r[SK_LABEL];
  lk_CopyUtf8(l, pskl, SK_LABEL - 1);
  lk_CopyUtf8(r, pskr, SK_LABEL - 1);
  if (Icon_skr == SK_EXIT) {
    Icon_skr = 0;
    // Next to an accepting left key the right key reads "Back", replacing any label passed in.
    // Otherwise the given label stays and only the icon goes.
    if (IsAcceptKey(l)) lk_CopyUtf8(r, SoftText(SK_BACK), SK_LABEL - 1);
  }
  // A running animation would otherwise go on drawing over the pop-up.
  lk2_StopTimer(TIMER_ANIMATION);
  DisableMainLcdIcon();
  gv_idle_inout = 1;

  Background();
  if (p_Title != nullptr && p_Title[0] != 0) {
    DrawIconAtTable(PopupTitleIcon, ROP_POPUP);
    Reg_Draw_Title(p_Title, TITLE_POPUP, 0);
  }
  const bool lt = l[0] != 0, rt = r[0] != 0;
  // Without any label or icon the soft key bar is left out as well.
  if (!lt && !rt && Icon_skl == 0 && Icon_skr == 0) return;
  DrawIconAtTable(PopupSoftIcon, ROP_POPUP);

  // A label wins over an icon on the same side.
  const u16 li = lt ? 0 : Icon_skl, ri = rt ? 0 : Icon_skr;
  u16 lw = lt ? TextWidth(l) : (li < NB_ICON_INDEX && li != 0 ? IconTable[li].width : 0);
  u16 rw = rt ? TextWidth(r) : (ri < NB_ICON_INDEX && ri != 0 ? IconTable[ri].width : 0);
  // Labels of 60 and 48 px need 108 px: the left one is cut to 45 px, and the right one stays
  // because it is not over 50.
  if (lw + rw > KEY_ROOM) {
    if (lt && lw > KEY_WIDE) lk_PackedString(l, SK_LABEL, l, KEY_CUT, KRE_FONTSIZE_16, 0, ".");
    if (rt && rw > KEY_WIDE) lk_PackedString(r, SK_LABEL, r, KEY_CUT, KRE_FONTSIZE_16, 0, ".");
  }
  const bool dark = LcdPattern == 0;
  const u16 fl = dark ? 0x91 : 0x0001, fr = dark ? 0x191 : 0x0101, colour = dark ? 0 : 0x4A49;
  // An icon is centred in the 17 px of the key line: one 11 px high is drawn at y = 99.
  if (lt) Write(10, 96, 120, 16, POPUP_FONT, l, fl, colour);
  else if (li != 0 && li < NB_ICON_INDEX)
    DrawIconAt(li, 10, static_cast<s16>(96 + (17 - IconTable[li].height) / 2), ROP_KEY_ICON);
  // The right icon ends at x = 118, where the label's area ends too: an icon 20 px wide starts at
  // 98.
  if (rt) Write(10, 96, 108, 16, POPUP_FONT, r, fr, colour);
  else if (ri != 0 && ri < NB_ICON_INDEX)
    DrawIconAt(ri, static_cast<s16>(118 - IconTable[ri].width), static_cast<s16>(96 + (17 - IconTable[ri].height) / 2),
               ROP_KEY_ICON);
}

// The argument is an icon number, in spite of its name; 0 draws nothing.
void lk_DrawWatermark_Popup(u8 IconTimerID_ForWatermark) { DrawIconAt(IconTimerID_ForWatermark, 23, 30, ROP_POPUP); }

void DisplayReport(u8 type, const char* Str, u8 Icon_skr, u8 dspmode) {
  // Every other display mode leaves the screen as it is.
  if (dspmode != REPORT_DSP_ALL) return;
  lk_DrawPopup(lk_get_text(lk_ReportTitle(type)), nullptr, 0, nullptr, Icon_skr);
  lk_DrawWatermark_Popup(lk_ReportWatermark(type, false));
  if (Str != nullptr && Str[0] != 0) {
    size_t n = lk_CopyUtf8(DspReportStr, Str, LK_REPORT_LINE);
    if (gv_phonenumlong_flag != 0) {
      // Adds an empty line end after a long number. DspReportStr therefore needs two bytes more
      // than LK_REPORT_LINE.
      DspReportStr[n] = '\n', DspReportStr[n + 1] = 0;
      gv_phonenumlong_flag = 0;
    } else if (n >= 2 && DspReportStr[n - 2] == '\n' && DspReportStr[n - 1] == ' ') {
      // Drops a trailing line feed and space, which would push the centred text up: "Saved\n " has
      // 7 bytes and is cut at 5.
      DspReportStr[n - 2] = 0;
    }
    DrawReportText(REPORT_AREA, DspReportStr);
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void lk_PlayReportTone(u8 type) {
  const bool incall = (gs_look.v_flag & FL_INCALL) != 0;
  // With key tones at 0 the report tones still play, at the lowest step.
  const u8 vol = keytone_volume != 0 ? keytone_volume : 1;
  switch (type) {
    case REPORTTYPE_LOW_BATTERY:
      // The low battery tone is the only one that plays during a call, at a fixed volume of 2 with
      // its own priority.
      if (incall) hmel1_20SendStartMessage(LK_TONE_LOW_BATTERY_CALL, 2, LK_REPORT_PRIORITY_CALL, 0, 0, 0);
      else hmel1_20SendStartMessage(LK_TONE_LOW_BATTERY, vol, LK_REPORT_PRIORITY, 0, 0, 0);
      return;
    case REPORTTYPE_WARNING:
    case REPORTTYPE_ERROR:
      if (!incall) hmel1_20SendStartMessage(LK_TONE_REPORT_WARNING, vol, LK_REPORT_PRIORITY, 0, 0, 0);
      return;
    case REPORTTYPE_INFO:
    case REPORTTYPE_SAVE:
    case REPORTTYPE_DELETE:
    case REPORTTYPE_LOCKED:
    case REPORTTYPE_UNLOCKED:
    case REPORTTYPE_CHANGE:
      // Leaves before gv_call_on_rec is looked at, so the flag survives until a report outside the
      // call.
      if (incall) return;
      if (gv_call_on_rec != 0) {
        gv_call_on_rec = 0;
        hmel1_20SendStartMessage(LK_TONE_REPORT_INFO, 1, LK_REPORT_PRIORITY, 0, 0, 0);
      } else {
        hmel1_20SendStartMessage(LK_TONE_REPORT_INFO, vol, LK_REPORT_PRIORITY, 0, 0, 0);
      }
      return;
    default: return;
  }
}

// Tone and light do not depend on dspmode: a call that draws nothing can still sound and switch
// the light on. The light is touched only when the display is off or dimmed and FolderState() is
// 0.
void lk_DisplayReport(u8 type, const char* Str, u8 Icon_skr, u8 dspmode, u8 Melody, u8 BackLight) {
  DisplayReport(type, Str, Icon_skr, dspmode);
  if (Melody == 1) lk_PlayReportTone(type);
  // gv_DisplayOns: 0 off, 2 dimmed.
  if (BackLight == 1 && (gv_DisplayOns == 0 || gv_DisplayOns == 2) && FolderState() == 0) lk4_BackLight(0, 0, true);
}

void DisplayReportMore(u8 type, const char* Str1, const char* Str2, const char* Str3, u8 dspmode) {
  if (dspmode != REPORT_DSP_ALL) return;
  // With no left label the exit key turns into nothing, so lk_DrawPopup leaves out the soft key
  // bar.
  lk_DrawPopup(lk_get_text(lk_ReportTitle(type)), nullptr, 0, nullptr, SK_EXIT);
  lk_DrawWatermark_Popup(lk_ReportWatermark(type, false));
  JoinLines(DspReportStr, LK_REPORT_MORE, Str1, Str2, Str3);
  DrawReportText(REPORT_AREA, DspReportStr);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// A notice has no title and no soft keys. Its text is copied to a local buffer, so DspReportStr
// keeps the last report.
void DisplayNotice(u8, const char* Str) {
  lk_DrawPopup(nullptr, nullptr, 0, nullptr, 0);
  // The notice picture, the binary animation Get_Skin_type(1) + 8, registered
  // so that a stored screen brings it back.
  Reg_Draw_Image(nullptr, LK_STORE_BINARY, static_cast<u16>(Get_Skin_type(1) + 8), 0xFFFF, 0, NOTICE_IMAGE_MODE);
  char s[LK_REPORT_LINE + 1];
  lk_CopyUtf8(s, Str, LK_REPORT_LINE);
  DrawReportText(NOTICE_AREA, s);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

namespace {
// The long confirmation text now on screen, kept between calls for scrolling. It lives until the
// next DrawConfirm or lk_DestroyConfirmText.
t_DspText s_ConfirmText;
}

void lk_DestroyConfirmText() { lk_DspText_TextDestroy(&s_ConfirmText); }

bool lk_ScrollConfirmText(u8 vp_Key) {
  // False means that the key moved nothing, either because there is no long text or because it
  // cannot move further. The test for lines comes first, since a short confirmation leaves no text
  // object to move.
  if (s_ConfirmText.Text.textinfo.lines == nullptr || lk_MoveText(&s_ConfirmText, vp_Key) == 0) return false;
  // Text and scrollbar are both marked, as a move changes both; the rest of the pop-up is not
  // redrawn.
  s_ConfirmText.stObj[DSPTEXT_OBJ_TEXT] = 1;
  s_ConfirmText.stObj[DSPTEXT_OBJ_SCROLLBAR] = 1;
  DspText_Display(&s_ConfirmText);
  lk4_9LcdInvalidate(REPORT_AREA.x, REPORT_AREA.y, REPORT_AREA.w, REPORT_AREA.h, 0, 0);
  return true;
}

void DrawConfirm(u8 reporttype, const char* str_title, const char* str_skl, u8 icon_skl, const char* str_skr,
                 u8 icon_skr, const char* str_main, u8 invalid) {
  lk_DrawPopup(str_title, str_skl, icon_skl, str_skr, icon_skr);
  lk_DrawWatermark_Popup(lk_ReportWatermark(reporttype, true));
  // An earlier long text does not scroll under this one.
  lk_DspText_TextDestroy(&s_ConfirmText);
  if (str_main != nullptr && str_main[0] != 0) {
    const kdxTextStyle_t st = lk_ReportStyle();
    // Up to five lines are drawn once and forgotten; from six on the text gets a text object with
    // scrolling. The count uses 112 px, slightly less than the area's 116.
    if (lk_GetNbTextLines(112, &st, str_main) < 6) {
      DrawReportText(REPORT_AREA, str_main);
    } else {
      t_DspTextExtInfo& e = s_ConfirmText.DspTextExtInfo;
      // Cleared first, so that no setting of an earlier confirmation carries over.
      e = t_DspTextExtInfo{};
      e.TXT_Color = lk_ReportColour(), e.BG_Color = ReportColor, e.ScrollType = 1;
      e.TextStyle = lk_ReportStyle();
      lk_TextDisplay(REPORT_AREA.x, REPORT_AREA.y, REPORT_AREA.w, REPORT_AREA.h, 0, &s_ConfirmText,
                     LK_DSPTEXT_NO_STYLE, str_main, 0);
      lk2_set_keyboard(2);
    }
  }
  // With another value the refresh is left to the caller.
  if (invalid == 1) lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void Reg_Draw_Confirm(u8 reporttype, const char* str_title, const char* str_skl, u8 icon_skl, const char* str_skr,
                      u8 icon_skr, const char* str_main, u8 invalid) {
  DrawConfirm(reporttype, str_title, str_skl, icon_skl, str_skr, icon_skr, str_main, invalid);
}

void DisplaySSReport() {
  FillBoxColorInvalid(0, 0, 128, 128, 0x0000);
  MMIWatchdogEnable();
  char line[4][LK_REPORT_LINE + 1];
  // The edit buffer gives four strings in a fixed order: the first after position 1, the others
  // each after a move with 2. The first three form the body and the fourth is the title, so they
  // have to be read before anything is drawn from them.
  lk3_1SetEditBufferPosition(1);
  lk_CopyUtf8(line[0], lk3_3ReadEditBuffer(), LK_REPORT_LINE);
  for (int i = 1; i < 4; ++i) {
    lk3_1SetEditBufferPosition(2);
    lk_CopyUtf8(line[i], lk3_3ReadEditBuffer(), LK_REPORT_LINE);
  }
  DrawIconAtTable(PopupIcon, ROP_POPUP);
  // An empty fourth string leaves out the title bar too.
  if (line[3][0] != 0) {
    DrawIconAtTable(PopupTitleIcon, ROP_POPUP);
    Reg_Draw_Title(line[3], TITLE_POPUP, 0);
  }
  DrawIconAtTable(PopupSoftIcon, ROP_POPUP);
  lk_DrawWatermark_Popup(lk_ReportWatermark(REPORTTYPE_INFO, false));
  // The status page (the text presentation of type 8) offers "Next"; its
  // black text gives way to white on the dark skin, as the list lines do.
  if (ReportType == REPORTTYPE_SS_STATUS)
    Write(10, 96, 108, 16, POPUP_FONT, SoftText(SK_NEXT), lk_ListLineFormat(0x1011));
  // One byte of DspReportStr stays free for the terminator.
  JoinLines(DspReportStr, LK_REPORT_SS - 1, line[0], line[1], line[2]);
  DrawReportText(REPORT_AREA, DspReportStr);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// Splits the text into at most four lines of 15 bytes and drops the rest. When the low two bits of
// v_Format are 2 it breaks at spaces, otherwise strictly after 15 bytes.
void DspTimeReport(const char* v_String, u8 v_Format, u8 v_LcdId) {
  if (v_String == nullptr || v_String[0] == 0) return;
  enum : size_t { LINE = 15, LINES = 4 };
  // Zeroed with one spare byte per line, so each piece is terminated without further work.
  char l[LINES][LINE + 1] = {};
  const size_t len = strnlen(v_String, 0xFFFF);
  size_t pos = 0, n = 0;
  while (pos < len && n < LINES) {
    size_t take = len - pos < LINE ? len - pos : LINE;
    if ((v_Format & 3) == 2 && pos + take < len && v_String[pos + take] != ' ') {
      size_t k = take;
      while (k > 0 && v_String[pos + k - 1] != ' ') --k;
      // A word longer than the line has no space to break at, so k reaches 0 and the full 15 bytes
      // are taken. "Alarm set for tomorrow" breaks after "for ", at 14 bytes.
      if (k > 0) take = k;
    }
    std::memcpy(l[n], v_String + pos, take);
    ++n;
    pos += take;
    if ((v_Format & 3) == 2)
      while (pos < len && v_String[pos] == ' ') ++pos;
  }
  DrawIconAt(ICON_REPORT, 13, 16, 0);
  // Centres the lines in the 66 px box that starts at y = 16: two lines start at 33, four at 17.
  const s16 top = static_cast<s16>((66 - 16 * static_cast<int>(n)) / 2 + 16);
  for (size_t i = 0; i < n; ++i)
    lk4_10WriteWindow1(13, static_cast<s16>(top + 16 * i), 104, 16, 7, l[i], static_cast<int>(std::strlen(l[i])),
                       0x85, 0, 0, 0, v_LcdId);
  DrawBoxInvalidColor(13, 16, 104, 66, 2, 0x0000);
  lk4_9LcdInvalidate(13, 16, 107, 69, 0, 0);
}

void DisplayInitialProgressBar(u8 Index) {
  DrawFillBox(Position_t{0, 81, 128, 5}, LK_SKIN_BACKGROUND, 0);
  const u16 p = MaxItemMenu != 0 ? static_cast<u16>(128 / MaxItemMenu) : 0;
  // The pitch is 0 for an empty menu and also for more than 128 items; leaving here keeps the
  // modulo below from dividing by zero.
  if (p == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PROGRESS_PITCH);
    return;
  }
  // Half of what the division leaves over centres the strip: 9 items give a pitch of 14, a rest of
  // 2 and an offset of 1.
  const u16 o = static_cast<u16>((128 % p) / 2);
  // Segments whose number is even or odd like Index get 0xF800, the others 0x8410, so calls with
  // Index going up by one swap the colours.
  for (u16 i = 0; i < MaxItemMenu; ++i)
    DrawFillBox(Position_t{static_cast<u16>(p * i + o + 1), 82, static_cast<u16>(p - 2), 3},
                ((i ^ Index) & 1) != 0 ? 0x8410 : 0xF800, 0);
}

// A null or empty string counts as blank, the same as one made of spaces only.
u8 CheckSpace(const char* String) {
  if (String == nullptr) return 1;
  for (const char* s = String; *s != 0; ++s) {
    if (*s != ' ') return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- input pop-ups

// gv_HelpInfo (help offered by the toolkit's command) is the toolkit module's.

namespace {
enum : u8 { ED_ADDWORD = 27, ED_PBSEARCH_IDX = 24 };
enum : u16 { TXT_ADD_WORD = 567, SK_OK = 72, SK_EXIT_TEXT = 68, TXT_HHMM = 975, TXT_DMY = 861, TXT_YMD = 862 };
enum : u8 { TITLE_SET_TIMER = 3 };
constexpr u16 k_DateTimeTitle[] = {819, 812, 929, 813, 820, 944};
// Chooses the title in k_DateTimeTitle and, with the value 3, the hint for a timer. It keeps its
// value until it is set again, so it must be set before the input is drawn.
u8 gv_DateTimeTitle;

void Redraw(InputBox_t& b) {
  // Marks every part of the box as due, so that InputBox_Display draws it whole and not just what
  // changed.
  for (u8& f : b.stObj) f = 1;
  InputBox_Display(&b);
}
}  // namespace

void lk_SetDateTimeInputTitle(u8 vp_Title) { gv_DateTimeTitle = vp_Title; }

void DisplayPopupInput(u8, u8 DspMode) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (DspMode == 0) {
    // The single space counts as a label, so the soft key bar is drawn although no text shows;
    // InputSoftkey_Display then adds the real keys.
    lk_DrawPopup(gs_Editor.v_Editor == ED_ADDWORD ? lk_get_text(TXT_ADD_WORD) : nullptr, " ", 0, nullptr, 0);
    const Position_t& p = b.TotalPos;
    const s16 x = static_cast<s16>(p.x), y = static_cast<s16>(p.y), w = static_cast<s16>(p.w), h = static_cast<s16>(p.h);
    // The frame lies just outside the box, with one colour for the top and left edges and another
    // for the bottom and right.
    FillBoxColorInvalid(static_cast<s16>(x - 1), static_cast<s16>(y - 1), static_cast<s16>(w + 2), 1, SoftColor);
    FillBoxColorInvalid(static_cast<s16>(x - 1), static_cast<s16>(y - 1), 1, static_cast<s16>(h + 2), SoftColor);
    FillBoxColorInvalid(static_cast<s16>(x - 1), static_cast<s16>(y + h + 1), static_cast<s16>(w + 2), 1, 0xAD55);
    FillBoxColorInvalid(static_cast<s16>(x + w + 1), static_cast<s16>(y - 1), 1, static_cast<s16>(h + 3), 0xAD55);
  }
  InputSoftkey_Display(&gs_Editor, 1);
  Redraw(b);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void DisplayDateTimeInput(const char*, u8 type, u8 DspMode) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (DspMode == 0) {
    const u8 t = gv_DateTimeTitle < 6 ? gv_DateTimeTitle : 0;
    // Moves the box up by 26 px and widens it by 4, stopping at 0 because the coordinates are
    // unsigned: y = 59 becomes 33. The change is relative, so a box gets it once, on its first
    // draw; later updates come with another DspMode.
    for (Position_t* p : {&b.TotalPos, &b.TextPos, &b.ClearPos, &b.CursorPos}) {
      p->y = static_cast<u16>(p->y >= 26 ? p->y - 26 : 0);
      p->w = static_cast<u16>(p->w + 4);
    }
    // The caret keeps its own area and has to move with the box.
    b.cursor.area.y = static_cast<u16>(b.cursor.area.y >= 26 ? b.cursor.area.y - 26 : 0);
    lk_DrawPopup(lk_get_text(k_DateTimeTitle[t]), lk_get_sofk(SK_OK), 0, lk_get_sofk(SK_EXIT_TEXT), 0);
    FillBoxColorInvalid(15, 33, 98, 1, SoftColor);
    FillBoxColorInvalid(15, 33, 1, 28, SoftColor);
    FillBoxColorInvalid(15, 61, 99, 1, SoftColor);
    FillBoxColorInvalid(113, 33, 1, 28, SoftColor);
    Redraw(b);
  }
  // Clears the hint line before the new date or time is written over it.
  FillBoxColorInvalid(16, 60, 96, 16, ReportColor);
  // The hint: the current date or time, and the pattern below it; black
  // (0x1005), white (0x0015) on the dark skin, whose report colour and
  // pop-up are dark.
  const u16 f = LcdPattern == 0 ? 0x0015 : 0x1005;
  const bool zh = lk_GetTextLangIndex() == 1 || lk_GetTextLangIndex() == 2;
  if (type == 0) {
    char d[LK_DATE_STRING];
    lk_GetDateString(d, nullptr, 2, 0);
    Write(16, 60, 96, 16, 7, d, f);
    char s[48];
    std::snprintf(s, sizeof s, "(%s)", lk_get_text(DateFormat != 0 ? TXT_YMD : TXT_DMY));
    Write(16, 76, 96, 12, zh ? 7 : 1, s, f);
  } else if (type == 1) {
    // A timer is a length of time, so the current time is left out and only the pattern is shown.
    if (gv_DateTimeTitle == TITLE_SET_TIMER) {
      Write(16, 60, 96, 16, 7, lk_get_text(TXT_HHMM), f);
    } else {
      char t[LK_TIME_STRING];
      lk_GetTimeString(t, nullptr, 2, 0);
      Write(16, 60, 96, 16, 7, t, f);
      Write(16, 76, 96, 12, zh ? 7 : 1, lk_get_text(TXT_HHMM), f);
    }
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// Type 0 draws the box and the soft keys, 1 only the soft keys and 2 only the box.
void DisplayInput(u8 type) {
  InputBox_t& b = gs_Editor.s_InputBox;
  // In the symbol mode the symbol box stands in the input box's place.
  if (type == 0 || type == 2) {
    if (b.T9Mode == INPUT_SYMBOL_MODE) InputSym_Display(&gs_SymInput, type);
    else InputBox_Display(&b);
  }
  // While help is on offer the soft keys are left as they are.
  if ((type == 0 || type == 1) && gv_HelpInfo == 0) {
    const u8 e = gs_Editor.v_Editor;
    // Editors 18 to 23 always draw their soft keys and 24 never does; the others need at least one
    // key assigned.
    const bool keys = (e < 18 || e > 24) ? gs_Editor.s_Softkey.v_left != 0 || gs_Editor.s_Softkey.v_right != 0
                                          : e != ED_PBSEARCH_IDX;
    if (keys) InputSoftkey_Display(&gs_Editor, e == ED_ADDWORD ? 1 : 0);
  }
  if (type == 1) {
    if (gs_Editor.v_Editor == ED_ADDWORD) lk4_9LcdInvalidate(0, 125, 128, 21, 0, 0);
    else lk4_9LcdInvalidate(0, 111, 128, 17, 0, 0);
  } else {
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  }
}

void DisplayInputField(u8 type) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (b.T9Mode == INPUT_SYMBOL_MODE) {
    // The symbol box has no row tracking here, so the whole input is drawn instead.
    DisplayInput(type);
    return;
  }
  s16 top = 0, bottom = 0;
  InputBox_Rows(&b, &top, &bottom);
  InputBox_Display(&b);
  // Only the rows reported by InputBox_Rows are refreshed; an empty range refreshes nothing.
  if (bottom > top) lk4_9LcdInvalidate(0, top, 128, static_cast<s16>(bottom - top), 0, 0);
}

// ---------------------------------------------------------------- animated reports

void DisplayStaticReport(u8 type, const char* Str) {
  // Slot 3 serves all types without a picture of their own.
  u8 slot = 3;
  if (type == REPORTTYPE_SAVE) slot = 4;
  else if (type == REPORTTYPE_DELETE) slot = 5;
  else if (type == REPORTTYPE_WARNING) slot = 6;
  // Slot and step are set before DisplayAnimIcon, so that the report begins with the first picture
  // of its own animation.
  AnimIconTimerId = slot;
  AnimIconTimerV = 0;
  DisplayAnimIcon(0);
  if (AnimIGraphic != nullptr)
    lk4_8GraphicWindow(0, AnimIx_pos, AnimIy_pos, AnimIwidth, AnimIheight, AnimIsize, AnimIbit_size, AnimIversion,
                       AnimIGraphic, AnimIrop, 0);
  // A duration of 0xFFFF starts no timer, so that picture stays.
  if (AnimIconTimerId != 0 && AnimIduration != 0xFFFF) {
    RtkStopTimer(lk_TimerId(TIMER_ICON));
    RtkStartTimer(lk_TimerId(TIMER_ICON), LK_MMI_TASK, lk_MsTicks(AnimIduration), 0, lk_AnimPrecision(AnimIduration));
  }
  const s16 h = AnimIheight;
  // The text gets what the picture leaves free down to y = 98, the lower edge of the report area.
  // A picture 40 px high leaves 19 px from y = 79; from 59 px on there is no text.
  if (59 - h > 0) {
    char s[LK_REPORT_LINE + 1];
    lk_CopyUtf8(s, Str, LK_REPORT_LINE);
    DrawReportText(Position_t{6, static_cast<u16>(h + 39), 116, static_cast<u16>(59 - h)}, s);
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void StartStaticReport(u8 type, const char* string) {
  // Ends an earlier animation first, since the new report may not start a timer of its own.
  RtkStopTimer(lk_TimerId(TIMER_ICON));
  DisplayStaticReport(type, string);
}

// Clears the step, the timer and both timer ids together, so that no later step finds an animation
// still marked as running.
void StopStaticReport(u8) {
  AnimIconTimerV = 0;
  RtkStopTimer(lk_TimerId(TIMER_ICON));
  gs_look.s_me.v_ITimerId = 0;
  AnimIconTimerId = 0;
}
