// The candidate strip of Chinese input: stroke line, spelling line with its
// window, candidate line; the predictive kit's answers come through the kit
// record its owner registers.
#include <cstring>

#include "kdx.h"
#include "lk4int.h"
#include "lk8input.h"

// Draws the strip in which Chinese text is composed: a rule, a row with the strokes or spellings
// typed so far, and a row of candidates. DrawChineseCharacterMap clears both rows, asks the kit
// record for the current module and lets the matching line functions fill them. Until lk_SetT9Kit
// has supplied a record, nothing is drawn. The two globals hold the window of visible spellings
// from one drawing to the next, so how the spelling line scrolls depends on what it showed before.
u16 gnFirstDisplayedSpelling, gnNumDisplayedSpellings;

namespace {
const t_lk_T9Kit* p_Kit;

enum : u16 { STROKE_BASE = 0xE0FF, PHONETIC_LABEL = 0xE300, GLYPH_W = 14, SPELL_GAP = 4 };
enum : u8 { MODULE_STROKE1 = 7, MODULE_STROKE2 = 8, MODULE_PHONETIC = 9 };
enum : u16 { ICON_LEFT_NONE = 31, ICON_LEFT = 32, ICON_RIGHT_NONE = 33, ICON_RIGHT = 34 };
constexpr u16 k_StrokeLabels[] = {0xE306, 0xE307, 0xE308, 0xE30A, 0xE309};

// Writes one to three bytes without a closing zero and returns their number, so out needs room for
// three. Example: 0xE306 becomes EE 8C 86.
u8 Utf8(u16 c, char* out) {
  if (c < 0x80) return out[0] = static_cast<char>(c), 1;
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6), out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | c >> 12), out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}
u16 Width(u8 font, const char* s, u16 n) {
  return n == 0 ? 0 : static_cast<u16>(kreGetTextWidth(font, 0, reinterpret_cast<const u8*>(s), 0, n));
}
void Icon(u16 icon, s16 x, s16 y) {
  // A number beyond the icon table draws nothing.
  if (icon >= NB_ICON_INDEX) return;
  lk_GetIconInfo(icon);
  lk4_8GraphicWindow(0, x, y, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
}
void Str(Position_t a, const kdxTextStyle_t* st, const char* s, u16 n) {
  if (n != 0) kdxDisplayStr(a, st, s, 0, n, 0x0000, 0);
}
// Start and length of each spelling (space-separated) within vp_Len bytes.
u16 Spellings(const char* s, u16 vp_Len, u16* start, u16* len) {
  // Fills start and len up to LK_T9_MAX_SPELLINGS entries, so both arrays must be that long. Runs
  // of spaces produce no empty entry: "ni  hao" with two spaces gives starts 0 and 4, lengths 2
  // and 3.
  u16 n = 0, i = 0;
  while (i < vp_Len && n < LK_T9_MAX_SPELLINGS) {
    while (i < vp_Len && s[i] == ' ') ++i;
    if (i >= vp_Len || s[i] == 0) break;
    start[n] = i;
    while (i < vp_Len && s[i] != ' ' && s[i] != 0) ++i;
    len[n] = static_cast<u16>(i - start[n]);
    ++n;
  }
  return n;
}
}  // namespace

// Only the pointer is kept, so the record must outlive its use; null turns the strip off.
void lk_SetT9Kit(const t_lk_T9Kit* pp_Kit) { p_Kit = pp_Kit; }

u16 T9KeyBuf2Stroke(const u8* src, char* dest, u16 nKeyBufLen, u16 vp_DestSize) {
  u16 o = 0;
  for (u16 i = 0; i < nKeyBufLen; ++i) {
    // Needs room for a whole three-byte character plus the closing zero, so a short buffer cuts
    // the text between characters. With 4 bytes exactly one stroke fits.
    if (o + 3 + 1 > vp_DestSize) break;
    // Key code 1 becomes 0xE100, bytes EE 84 80. Any 8-bit code stays within 0xE0FF to 0xE1FE and
    // thus takes three bytes, which DrawStrokeLine relies on.
    o = static_cast<u16>(o + Utf8(static_cast<u16>(STROKE_BASE + src[i]), dest + o));
  }
  if (vp_DestSize != 0) dest[o] = 0;
  return o;
}

void DrawStrokeLine(Position_t area, const kdxTextStyle_t* style) {
  if (p_Kit == nullptr) return;
  const u16 n = p_Kit->KeyBufferLength();
  if (n == 0) return;
  char s[LK_T9_MAX_KEYS * 3 + 1];
  const u16 bytes = T9KeyBuf2Stroke(p_Kit->KeyBuffer(), s, n < LK_T9_MAX_KEYS ? n : u16{LK_T9_MAX_KEYS}, sizeof s);
  u16 glyphs = static_cast<u16>(bytes / 3), drop = 0;
  // Too long a line loses its oldest strokes and gets a left arrow in 10 pixels. With a width of
  // 118, nine strokes need 126, so two are dropped and seven take 98 of the remaining 108.
  // Dropping in steps of three bytes keeps the text starting on a whole character.
  if (glyphs * GLYPH_W > area.w) {
    while (glyphs > 0 && (glyphs - drop) * GLYPH_W > area.w - 10) ++drop;
    Icon(ICON_LEFT, static_cast<s16>(area.x), static_cast<s16>(area.y + 2));
    area.x = static_cast<u16>(area.x + 10), area.w = static_cast<u16>(area.w - 10);
  }
  Str(area, style, s + drop * 3, static_cast<u16>(bytes - drop * 3));
}

void DrawPhoneticLine(Position_t area, const kdxTextStyle_t* style, const char* pbSpellBuf) {
  if (p_Kit == nullptr || pbSpellBuf == nullptr || p_Kit->KeyBufferLength() == 0) {
    // An empty line forgets the window, so the next input does not start scrolled.
    gnFirstDisplayedSpelling = gnNumDisplayedSpellings = 0;
    return;
  }
  u16 st[LK_T9_MAX_SPELLINGS], ln[LK_T9_MAX_SPELLINGS];
  const u16 count = Spellings(pbSpellBuf, static_cast<u16>(strnlen(pbSpellBuf, LK_T9_SPELL_BYTES)), st, ln);
  if (count == 0) {
    gnFirstDisplayedSpelling = gnNumDisplayedSpellings = 0;
    return;
  }
  // Serves only the right arrow, which may thus announce spellings beyond those in the buffer when
  // a tone is set.
  const u16 total = p_Kit->Tone() != 0 ? p_Kit->LdbSpellNumber() : count;
  // The kit counts from 1. Zero or less selects the first spelling, and a number past the end the
  // last one.
  u16 sel = p_Kit->SpellCode() > 0 ? static_cast<u16>(p_Kit->SpellCode() - 1) : 0;
  if (sel >= count) sel = static_cast<u16>(count - 1);
  const u8 f = style->fontsize;
  // Selection left of the window: step back from it while the earlier spellings still fit, which
  // puts it as far right as possible.
  if (sel < gnFirstDisplayedSpelling) {
    // The leftmost first spelling from which the selection still fits.
    u16 first = sel, w = Width(f, pbSpellBuf + st[sel], ln[sel]);
    while (first > 0) {
      const u16 more = static_cast<u16>(w + SPELL_GAP + Width(f, pbSpellBuf + st[first - 1], ln[first - 1]));
      // Tighter by one pixel than the drawing loop below, which leaves 9 at each side, so the
      // selection found here is drawn as well.
      if (more > area.w - 19) break;
      w = more, --first;
    }
    gnFirstDisplayedSpelling = first;
  } else if (sel >= gnFirstDisplayedSpelling + gnNumDisplayedSpellings) {
    // To the right of the window, the selection itself becomes the first spelling shown.
    gnFirstDisplayedSpelling = sel;
  }
  Icon(gnFirstDisplayedSpelling == 0 ? ICON_LEFT_NONE : ICON_LEFT, static_cast<s16>(area.x),
       static_cast<s16>(area.y + 2));
  s32 x = area.x + 9, room = area.w - 9;
  u16 shown = 0;
  for (u16 i = gnFirstDisplayedSpelling; i < count; ++i) {
    const u16 w = Width(f, pbSpellBuf + st[i], ln[i]);
    // Spellings are drawn whole or not at all; the first that does not fit ends the line.
    if (w > room - 9) break;
    // A copy for each spelling, so the underline stays with the selected one.
    kdxTextStyle_t s = *style;
    if (i == sel) s.fontmode = static_cast<u16>(s.fontmode | KRE_FONTMODE_UNDERLINE);
    Str(Position_t{static_cast<u16>(x), area.y, w, area.h}, &s, pbSpellBuf + st[i], ln[i]);
    x += w + SPELL_GAP, room -= w + SPELL_GAP;
    ++shown;
  }
  // The next drawing compares its selection with this count to decide whether to scroll.
  gnNumDisplayedSpellings = shown;
  const bool more = gnFirstDisplayedSpelling + shown < total;
  Icon(more ? ICON_RIGHT : ICON_RIGHT_NONE, static_cast<s16>(area.x + area.w - 6), static_cast<s16>(area.y + 2));
}

void DrawSelectionLine(Position_t area, const kdxTextStyle_t*, u8 CurModule) {
  if (p_Kit == nullptr) return;
  const u16* cand = p_Kit->SelectionBuffer();
  const u16 n = p_Kit->SelectPageLen();
  if (cand == nullptr) return;
  s32 x = area.x;
  for (u16 i = 0; i < n && i < LK_T9_PAGE; ++i) {
    char b[4] = {};  // at most 3 octets: b[3] ends the text for its length
    u8 k = 0;
    // Phonetic candidates get a numbered label only while the kit is selecting a character;
    // otherwise 7 pixels are left free. In the stroke modules a position past the fifth repeats
    // the last label.
    if (CurModule == MODULE_PHONETIC && p_Kit->SelectChar()) {
      k = Utf8(static_cast<u16>(PHONETIC_LABEL + i), b);
    } else if (CurModule == MODULE_STROKE1 || CurModule == MODULE_STROKE2) {
      k = Utf8(k_StrokeLabels[i < 5 ? i : 4], b);
    } else if (CurModule == MODULE_PHONETIC) {
      x += 7;
    }
    if (k != 0) {
      const kdxTextStyle_t ls{KRE_FONTSIZE_14, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_NONE, 0};
      const u16 w = Width(KRE_FONTSIZE_14, b, k);
      Str(Position_t{static_cast<u16>(x), area.y, w, area.h}, &ls, b, k);
      x += w;
    }
    const u8 c = Utf8(cand[i], b);
    const kdxTextStyle_t cs{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_NONE, 0};
    const u16 w = Width(KRE_FONTSIZE_16, b, c);
    if (x + w > area.x + area.w) break;
    Str(Position_t{static_cast<u16>(x), area.y, w, area.h}, &cs, b, c);
    x += w;
  }
}

void DrawChineseCharacterMap() {
  if (p_Kit == nullptr) return;
  lk4_20DrawFillBox(Position_t{5, 66, 118, 1}, 0x0000, 0, 0);
  const Position_t in{5, 70, 118, 16}, cand{5, 88, 118, 16};
  // Both rows are wiped first because the line functions return without drawing when there is no
  // input, and old text would stay.
  lk4_20DrawFillBox(in, 0xFFFF, 0, 0);
  lk4_20DrawFillBox(cand, 0xFFFF, 0, 0);
  const kdxTextStyle_t st{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_NONE, 0};
  const u8 m = p_Kit->CurModule();
  // Any other module leaves the input row blank, but the candidates are still drawn.
  if (m == MODULE_STROKE1 || m == MODULE_STROKE2) DrawStrokeLine(in, &st);
  else if (m == MODULE_PHONETIC) DrawPhoneticLine(in, &st, p_Kit->SpellBuffer());
  DrawSelectionLine(cand, &st, m);
}
