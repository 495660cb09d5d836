// Text objects and image records: styles and global colours, layout with
// the sliding and shifting forms, drawing of the marked parts, key
// scrolling, the one-call display and the release of an object.
#include "lk9dsptext.h"

#include <cstring>

#include "din3gd.h"
#include "lk5menu.h"
#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

// Lays out, draws and scrolls text boxes on the phone's screen, and draws image records.
// lk_TextDisplay runs the whole path: lk_SetDspText loads a style and copies the source,
// MakeDspTextComData works out the rectangles, wraps the text and starts a timer if it moves, and
// DspText_Display paints the parts marked in stObj. An object must start with null pointers and no
// timer, since reuse releases what it held before. Sliding texts of all objects share the strips
// tracked in this array.
u8 fScreenID[LK_NB_SLIDING_SCREENS];
// Scroll-back colours of the skins (no skin sets them yet).
u16 ScrollBackBoxColor, ScrollBackMainColor, ScrollBackShadowColor;

namespace {

enum : u8 { FRAMED = 1, BAR_W = 4, MARGIN = 2, CJK_FONT = 3 };
enum : u8 { KEY_UP = 4, KEY_DOWN = 5 };
enum : u32 { TEXT_TIMER_MS = 1000 };
// Each of these styles has its LcdPattern 1 variant in the next table row, so 28 becomes 29 and 5
// becomes 6.
constexpr u8 k_PatternStyles[] = {28, 34, 5, 1};

// Widget timer codes are small, so an id with its top byte set is not one of them and must not be
// cut down to u8 for the timer calls.
bool IsWidgetTimer(u32 vp_Id) { return vp_Id != 0 && (vp_Id >> 24) == 0; }

void ReleaseTimer(t_DspText* p) {
  if (!IsWidgetTimer(p->TxtTimerID)) return;
  lk2_StopTimer(static_cast<u8>(p->TxtTimerID));
  lk2_EndTimer(static_cast<u8>(p->TxtTimerID));
  p->TxtTimerID = 0;
}

// Reads one UTF-8 character at *i and moves *i past it. The bytes E4 B8 AD give 4, then 0x138,
// then 0x4E2D. A character cut short by the end of the text stops at n.
u16 Decode(const u8* s, size_t n, size_t* i) {
  const u8 c = s[*i];
  u32 cp = c, extra = 0;
  if (c >= 0xE0 && c < 0xF0) cp = c & 0x0F, extra = 2;
  else if (c >= 0xC0 && c < 0xE0) cp = c & 0x1F, extra = 1;
  else if (c >= 0x80) extra = c >= 0xF0 ? 3 : 0, cp = 0xFFFD;
  // The lead byte is consumed whatever it is, so the loop in HasCjk advances even on a stray byte.
  ++*i;
  for (u32 k = 0; k < extra && *i < n; ++k, ++*i) cp = (cp << 6) | (s[*i] & 0x3F);
  // A four-byte character starts from 0xFFFD, and the shifts push it above 0xFFFF, so it ends here
  // as 0xFFFD.
  return cp > 0xFFFF ? 0xFFFD : static_cast<u16>(cp);
}

bool HasCjk(const char* t) {
  if (t == nullptr) return false;
  const auto* s = reinterpret_cast<const u8*>(t);
  const size_t n = std::strlen(t);
  for (size_t i = 0; i < n;) {
    const u16 c = Decode(s, n, &i);
    // Punctuation counts as well as ideographs: one curly quote, U+2019, in an English text is
    // enough to return true.
    if ((c >= 0x4E00 && c <= 0x9FAF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3001 && c <= 0x303F)) return true;
  }
  return false;
}

}  // namespace

u16 lk_GetGlobalColor(u16 i) {
  switch (i) {
    case 0xFF00: return TitleColor;
    case 0xFF01: return TitleBottomLineColor;
    case 0xFF02: return SoftColor;
    case 0xFF03: return ListNormalColor;
    case 0xFF04: return ListActiveColor;
    case 0xFF05: return ListOneLineColor;
    case 0xFF06: return 0xFFFF;
    case 0xFF07: return 0x0000;
    case 0xFF08: return ValueLineColor;
    case 0xFF09: return ValueMainColor;
    case 0xFF0A: return ValueShadowColor;
    case 0xFF0B: return ScrollBackBoxColor;
    case 0xFF0C: return ScrollBackMainColor;
    case 0xFF0D: return ScrollBackShadowColor;
    case 0xFF0E: return ScrollBarBoxColor;
    case 0xFF0F: return ScrollBarMainColor;
    case 0xFF10: return ScrollBarShadowColor;
    case 0xFF11: return ReportColor;
    case 0xFF12: return ReportTitleColor;
    case 0xFF13: return PB_NumDispColor;
    case 0xFF14: return PB_Shadow1Color;
    case 0xFF15: return PB_Shadow2Color;
    case 0xFF16: return PB_HighlightColor;
    case 0xFF17: return OrgMemoMainColor;
    case 0xFF18: return OrgMemoLineColor;
    case 0xFF19: return MainBackgroundColor;
    case 0xFF1A: return OrgMemoMlineColor;
    case 0xFF1B: return 0xFE09;
    case 0xFF1C: return 0x0000;
    case 0xFF1D: return 0x6B4D;
    case 0xFF1E: return PB_NumDispColor;
    case 0xFF1F: return TextBlackWhite;
    case 0xFF20: return LcdPattern == 0 ? 0x2965 : 0xFFFF;
    default: return OrgColor12;
  }
}

bool IsPatternDspTextExtInfo(u8 vp_Index) {
  for (u8 p : k_PatternStyles)
    if (p == vp_Index) return true;
  return false;
}

// Works on a copy, so the table keeps its colour indices and a changed skin colour is picked up
// the next time a style is loaded. An index past the table leaves the record as it was and only
// resolves its colours.
void lk_GetDspTextExtInfo(t_DspTextExtInfo* p, u8 vp_Index) {
  if (p == nullptr) return;
  if (vp_Index < LK_NB_DSPTEXT_STYLES) {
    const u8 row = IsPatternDspTextExtInfo(vp_Index) && LcdPattern == 1 ? static_cast<u8>(vp_Index + 1) : vp_Index;
    *p = ga_DspTextExtInfoTable[row];
  }
  if (p->BG_Color >= 0xFF00 && p->BG_Color <= 0xFF20) p->BG_Color = lk_GetGlobalColor(p->BG_Color);
  if (p->TXT_Color >= 0xFF00 && p->TXT_Color <= 0xFF20) p->TXT_Color = lk_GetGlobalColor(p->TXT_Color);
}

void lk_SetDspText(t_DspText* p, u8 vp_Index, const char* pp_Src) {
  if (p == nullptr) return;
  if (vp_Index != LK_DSPTEXT_NO_STYLE) lk_GetDspTextExtInfo(&p->DspTextExtInfo, vp_Index);
  // The old block goes before the new text is copied, so pp_Src must not point into this object's
  // own SrcData.
  if (p->SrcData != nullptr) RtkReleaseMemory(p->SrcData);
  p->SrcData = nullptr;
  const size_t n = pp_Src != nullptr ? std::strlen(pp_Src) : 0;
  if (n + 2 > 0xFFFF) {
    // No pool block holds it (the layout adds a byte): an empty object.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_DSPTEXT_TOO_LONG);
    return;
  }
  p->SrcData = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  std::memset(p->SrcData, 0, n + 1);
  if (n != 0) std::memcpy(p->SrcData, pp_Src, n);
}

// Lays the text out and reports whether it needs a timer: one of the two APPLIED codes for a
// moving text, 0 for a still one. A sliding text that finds all four strips taken also returns 0
// and gets no timer.
u16 kcp_MakeTextObjWithTimer(Position_t* pos, kdxTextStyle_t* TextStyle, kdxText_t* Text, u16 C_BG, u16 C_TXT) {
  const u16 r = kcp_MakeTextObj(*pos, TextStyle, Text);
  if (r == KDX_TEXTWRAP_SHIFT) return KDX_TEXTWRAP_SHIFT_APPLIED;
  if (r != KDX_TEXTWRAP_SLIDING) return 0;
  for (u8 i = 0; i < LK_NB_SLIDING_SCREENS; ++i) {
    if (fScreenID[i] == 1) continue;
    // A font size or style outside the table falls back to 0, which keeps the lookup in
    // kreFontIdTable within bounds.
    const u8 fs = TextStyle->fontsize < KRE_FONTSIZE_COUNT ? TextStyle->fontsize : 0;
    const u8 st = TextStyle->fontstyle < KRE_FONTSTYLE_COUNT ? TextStyle->fontstyle : 0;
    const char* d = Text->textinfo.data;
    lk4_SlidingText(d, static_cast<u16>(std::strlen(d)), kreFontIdTable[fs][st], i, C_BG, C_TXT);
    fScreenID[i] = 1;
    Text->scrollinfo.screenID = i;
    return KDX_TEXTWRAP_SLIDING_APPLIED;
  }
  return 0;
}

void MakeDspTextComData(t_DspText* p) {
  if (p == nullptr) return;
  t_DspTextExtInfo& e = p->DspTextExtInfo;
  const Position_t& t = e.TotalPos;
  const u16 m = e.FrameStyle == FRAMED ? MARGIN : 0;
  if (e.ScrollType == 1 || e.ScrollType == 2)
    p->ScrollbarPos = {static_cast<u16>(t.x + t.w - BAR_W - m), static_cast<u16>(t.y + m), BAR_W,
                       static_cast<u16>(t.h - 2 * m)};
  else if (e.ScrollType == 0 || e.ScrollType == 3)
    p->ScrollbarPos = {0, 0, 0, 0};
  // The text starts 2 pixels inside the margin and stops where the bar begins. Style 1, framed
  // with a bar in a box 128 wide at x 0, has its bar at x 122 and its text at x 4 with width 128 -
  // (4 + 4 + 2) = 118.
  p->TextPos = {static_cast<u16>(t.x + m + 2), static_cast<u16>(t.y + m),
                static_cast<u16>(t.w - (p->ScrollbarPos.w + 2 * m + 2)), static_cast<u16>(t.h - 2 * m)};
  // A text laid out before is released first.
  if (p->Text.textinfo.data != nullptr || p->Text.textinfo.lines != nullptr) kcp_ReleaseTextObj(&p->Text);
  const char* src = p->SrcData != nullptr ? p->SrcData : "";
  kcp_ChangeDisplayData(&p->Text.textinfo.data, src, static_cast<u16>(std::strlen(src)), 0);
  char* d = p->Text.textinfo.data;
  const size_t n = std::strlen(d);
  // Drops the last byte of the display copy; the test keeps an empty text from writing in front of
  // its buffer.
  if (n != 0) d[n - 1] = 0;
  const u16 r = kcp_MakeTextObjWithTimer(&p->TextPos, &e.TextStyle, &p->Text, e.BG_Color, e.TXT_Color);
  // The timer of the previous layout ends here in any case, so an object changed from a moving to
  // a still text is left without one.
  ReleaseTimer(p);
  if (r == KDX_TEXTWRAP_SLIDING_APPLIED || r == KDX_TEXTWRAP_SHIFT_APPLIED) {
    const u8 code = lk2_GetTimer();
    p->TxtTimerID = code;
    lk2_StartTimer(code, TEXT_TIMER_MS);
  }
  p->Scrollbar.Type = e.ScrollType;
  if (e.ScrollType != 0) {
    const kdxTextScrollInfo_t& s = p->Text.scrollinfo;
    p->Scrollbar.Total = p->Text.textinfo.nb_lines;
    p->Scrollbar.nbDsp = s.lines_per_page;
    p->Scrollbar.Cur = s.cur_line;
    p->Scrollbar.FirstDsp = s.dsp_line;
    // Only the normal keyboard is replaced, so a screen that has set its own keeps it.
    if (gv_KbdConfig == KBD_NORMAL) lk2_set_keyboard(KBD_DSP_TEXT);
  }
}

// The frame's fill covers the whole box, so it has to come before the text and the bar; whoever
// marks the frame must mark those two as well. For a target other than the main screen the marks
// stay set.
void DspText_Display(t_DspText* p) {
  if (p == nullptr) return;
  t_DspTextExtInfo& e = p->DspTextExtInfo;
  if (e.DspTarget != 0) return;
  if (p->stObj[DSPTEXT_OBJ_FRAME] != 0) {
    DrawHLine(static_cast<s16>(e.TotalPos.x), static_cast<s16>(e.TotalPos.y), static_cast<s16>(e.TotalPos.w),
              static_cast<s16>(e.TotalPos.h), e.BG_Color, 0);
    DspFrame(e.TotalPos, e.FrameStyle);
    p->stObj[DSPTEXT_OBJ_FRAME] = 0;
  }
  if (p->stObj[DSPTEXT_OBJ_TEXT] != 0) {
    DrawHLine(static_cast<s16>(p->TextPos.x), static_cast<s16>(p->TextPos.y), static_cast<s16>(p->TextPos.w),
              static_cast<s16>(p->TextPos.h), e.BG_Color, 0);
    if (e.TXT_Color == 0xFFFF) e.TextStyle.fontmode |= KRE_FONTMODE_REVERSE;
    kdxDisplayText(p->TextPos, &e.TextStyle, &p->Text, 0, 0, e.TXT_Color, 0);
    p->stObj[DSPTEXT_OBJ_TEXT] = 0;
  }
  if (p->stObj[DSPTEXT_OBJ_SCROLLBAR] != 0) {
    DisplayScrollbar(&p->ScrollbarPos, &p->Scrollbar);
    p->stObj[DSPTEXT_OBJ_SCROLLBAR] = 0;
  }
}

// Moves the first visible line by one, wrapping at both ends, and returns the key if it was
// handled, else 0. It changes positions only: it neither sets redraw marks nor draws.
u16 lk_MoveText(t_DspText* p, u8 vp_Key) {
  if (p == nullptr) return 0;
  kdxTextScrollInfo_t& s = p->Text.scrollinfo;
  const u16 n = p->Text.textinfo.nb_lines, pp = s.lines_per_page;
  u16& d = s.dsp_line;
  u16 r = 0;
  // A box lower than one line has no page to move.
  if (pp == 0) return 0;
  if (vp_Key == KEY_UP) {
    // A text shorter than its page has no last page to wrap to.
    if (d != 0 || n >= pp) {
      d = d == 0 ? static_cast<u16>(n - pp) : static_cast<u16>(d - 1);
      r = KEY_UP;
    }
  } else if (vp_Key == KEY_DOWN) {
    if (d + pp == n) {
      d = 0;
      r = KEY_DOWN;
    } else if (d + pp < n) {
      ++d;
      r = KEY_DOWN;
    }
  }
  if (r != 0) p->Scrollbar.Cur = p->Scrollbar.FirstDsp = d;
  return r;
}

void lk_TextDisplay(u16 x, u16 y, u16 w, u16 h, u8 DspTarget, t_DspText* p, u8 vp_Index, const char* pp_Src,
                    u8 invalidate) {
  if (p == nullptr) return;
  lk_SetDspText(p, vp_Index, pp_Src);
  t_DspTextExtInfo& e = p->DspTextExtInfo;
  if (vp_Index == LK_DSPTEXT_MEMO_SLIDING) {
    const u16 fh = kreGetFontHeight(CJK_FONT);
    if (fh > h && (e.TextStyle.align & KDX_ALIGN_MIDDLE) != 0 && HasCjk(p->SrcData)) {
      // The box grows to the font's height around the same centre: 14 pixels at y 50 with an
      // 18-pixel font become 18 at y 48. The later layout and invalidation use the new values.
      y = static_cast<u16>(y + (h - fh) / 2);
      h = fh;
      e.TextStyle.align = static_cast<u16>((e.TextStyle.align & ~KDX_ALIGN_MIDDLE) | KDX_ALIGN_CHINESE_MIDDLE);
    }
  }
  // Shared with the text code for the span of this layout and drawing only, and cleared again
  // below.
  CurTextStyleAlign = e.TextStyle.align;
  // Must follow lk_SetDspText, which overwrites the record with the table's own rectangle and
  // target.
  e.TotalPos = {x, y, w, h};
  e.DspTarget = DspTarget;
  MakeDspTextComData(p);
  p->stObj[0] = p->stObj[1] = p->stObj[2] = 1;
  DspText_Display(p);
  CurTextStyleAlign = 0;
  if (invalidate != 0 && DspTarget == 0)
    lk4_9LcdInvalidate(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h), 0, 0);
}

// Gives back the layout, the source copy and the timer, but not the object itself, which stays the
// caller's.
void lk_DspText_TextDestroy(t_DspText* p) {
  if (p == nullptr) return;
  kcp_ReleaseTextObj(&p->Text);
  if (p->SrcData != nullptr) RtkReleaseMemory(p->SrcData);
  p->SrcData = nullptr;
  ReleaseTimer(p);
}

// ---------------------------------------------------------------- image records

u16 lk9_image_display(void* p_stored_data) {
  auto* r = static_cast<t_DspImage*>(p_stored_data);
  if (r == nullptr) return 0;
  const Position_t& s = r->s_Pos;
  const IconTable_t& f = r->s_CurrentFrameImage;
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "cur_frame(%d)pos(%d,%d,%d,%d) size:%d bit:%d ver:%d", r->v_CurFrame, s.x, s.y, s.w,
                s.h, static_cast<int>(f.size), f.bit_size, f.version);
  if (r->v_Target != 0) return 0;
  // With rop 7 on a 0xFFFF background nothing is filled, so what was on the screen remains under
  // the image.
  if (!(r->v_rop == 7 && r->v_BkColor == 0xFFFF)) DrawFillBox(s, r->v_BkColor, 0);
  lk4_8GraphicWindow(0, static_cast<s16>(s.x), static_cast<s16>(s.y), static_cast<s16>(s.w),
                     static_cast<s16>(s.h), f.size, f.bit_size, f.version, f.bitmap, r->v_rop, 0);
  // The right and bottom lines lie at x + w and y + h, one pixel outside the image: at x 10 with
  // width 20 the verticals are at 10 and 30.
  if ((r->v_mode & 0x10) != 0) {
    const u16 c = PB_SearchOutLineColorExt;
    const s16 x = static_cast<s16>(s.x), y = static_cast<s16>(s.y), w = static_cast<s16>(s.w),
              h = static_cast<s16>(s.h);
    DrawHLine(x, y, w, 1, c, 0);
    DrawHLine(x, static_cast<s16>(y + h), w, 1, c, 0);
    DrawVLine(x, y, h, 1, c, 0);
    DrawVLine(static_cast<s16>(x + w), y, h, 1, c, 0);
  }
  return 0;
}
