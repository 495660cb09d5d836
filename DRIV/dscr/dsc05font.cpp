// Font state, character lookup with its fall-backs and substitutions, and
// the measuring routines.
#include <cstring>

#include "dsc0font.h"
#include "dsc0mmi.h"
#include "dscr.h"

u8 CurFontStyle = DSC0_FONT_TITLE;
u8 CurFontMode;
// One buffer shared by drawing and measuring: CountImagLength and the other decoding routines
// overwrite it, so units that are still needed must not be left here across such a call.
u16 UTF8String[DSC0_DECODE_MAX + 1];

// DSC0_FONT_KEEP leaves the font or the mode as it was. The id is not checked here; GetFontInfo
// refuses a bad one at lookup.
void lcd_SetFont(u8 font, u8 mode) {
  if (font != DSC0_FONT_KEEP) CurFontStyle = font;
  if (mode != DSC0_FONT_KEEP) CurFontMode = mode;
}

// On false the three outputs are untouched, so the result must be tested before they are read.
bool GetFontInfo(u8 FontId, u8* size, u8* style, u8* height) {
  if (FontId >= DSC0_FONT_IDS) return false;
  *size = FontSizeTable[FontId];
  *style = FontStyleTable[FontId];
  *height = aFontHeight[FontId];
  return true;
}

namespace {

const kreFontIndex_t* dsc0_SearchList(const kreFontIndex_t* list, u16 ch) {
  if (list == nullptr) return nullptr;
  // An entry with a null BitmapTable closes the list. Both ends of a range belong to it, and the
  // first range that fits wins.
  for (; list->BitmapTable != nullptr; ++list) {
    if (list->CodeFirst <= ch && ch <= list->CodeLast) return list;
  }
  return nullptr;
}

}  // namespace

// Tries the wanted style, then the normal style of the same size, then, for sizes up to
// DSC0_FALLBACK_LAST_SIZE, size 16 normal. Bold-italic is looked up as italic.
const kreFontIndex_t* GetFontIdx(u8 size, u8 style, u16 ch) {
  if (size >= KRE_FONTSIZE_COUNT || style >= KRE_FONTSTYLE_COUNT) return nullptr;
  if (style == KRE_FONTSTYLE_BOLDITALIC) style = KRE_FONTSTYLE_ITALIC;
  const kreFontIndex_t* e = dsc0_SearchList(kreFontTable[size][style], ch);
  if (e == nullptr) e = dsc0_SearchList(kreFontTable[size][KRE_FONTSTYLE_NORMAL], ch);
  if (e == nullptr && size <= DSC0_FALLBACK_LAST_SIZE) {
    e = dsc0_SearchList(kreFontTable[KRE_FONTSIZE_16][KRE_FONTSTYLE_NORMAL], ch);
  }
  return e;
}

const u8* SearchFontTablebyCode(u8 size, u8 style, u16 ch) {
  const kreFontIndex_t* e = GetFontIdx(size, style, ch);
  if (e == nullptr) return nullptr;
  // The offset table counts from the first code of the entry's range. The glyph found starts with
  // its width in the low 7 bits, followed by the pixel data.
  return e->BitmapTable + e->OffsetTable[ch - e->CodeFirst];
}

// U+3000 is left out because dsc0_Substitute turns it into a plain space first. The range from
// U+2000 brings in general punctuation, so a curly quote U+2019 counts too.
bool dsc0_IsCjkRange(u16 ch) {
  return (ch >= 0x4E00 && ch <= 0x9FAF) || (ch >= 0x2000 && ch <= 0x206F) ||
         (ch >= 0x3001 && ch <= 0x303F);
}

t_dsc0_Subst dsc0_Substitute(u16 ch) {
  t_dsc0_Subst s{ch, false, false};
  if (ch == 0x0000 || ch == 0x0081 || ch == 0x0082) {
    s.skip = true;
    return s;
  }
  if (ch == 0x3000) {
    s.code = 0x0020;
  } else if ((ch >= 0xFF0E && ch <= 0xFF19) || (ch >= 0xFF20 && ch <= 0xFF3B) ||
             (ch >= 0xFF40 && ch <= 0xFF5A)) {
    // Full-width forms become ASCII: U+FF21 - 0xFEE0 = 0x41, the letter A. Forms between these
    // ranges, such as the colon U+FF1A, keep their code and are marked cjk instead.
    s.code = static_cast<u16>(ch - 0xFEE0);
  } else if (dsc0_IsCjkRange(ch) || (ch >= 0xFF00 && ch <= 0xFFEF)) {
    s.cjk = true;
  }
  return s;
}

// Fills the result step by step, so that after false the caller can tell the cases apart: skip
// set, no valid font, or a valid font without this glyph. In the last case size and style are
// ready for dsc0_SpaceWidth.
bool dsc0_FindGlyph(u8 FontId, u16 ch, t_dsc0_Glyph* g) {
  *g = t_dsc0_Glyph{};
  t_dsc0_Subst s = dsc0_Substitute(ch);
  g->skip = s.skip;
  g->code = s.code;
  if (s.skip) return false;
  u8 size, style, height;
  if (!GetFontInfo(s.cjk ? u8{DSC0_FONT_TITLE} : FontId, &size, &style, &height)) return false;
  g->font = true;
  g->size = size;
  g->style = style;
  g->height = height;
  const kreFontIndex_t* e = GetFontIdx(size, style, s.code);
  if (e == nullptr) return false;
  g->glyph = e->BitmapTable + e->OffsetTable[s.code - e->CodeFirst];
  g->bpp = e->bpp;
  return true;
}

u16 dsc0_SpaceWidth(u8 size, u8 style) {
  const u8* p = SearchFontTablebyCode(size, style, 0x0020);
  return p ? (p[0] & 0x7F) : 0;
}

u16 kreGetFontWidthNew(u8 size, u8 style, u16 ch) {
  // Line breaks are settled before any lookup, so they measure 0 even if a font has a glyph for
  // them.
  if (ch == 0x000A || ch == 0x000D) return 0;
  t_dsc0_Subst s = dsc0_Substitute(ch);
  if (s.skip) return 0;
  // The same change of font as in drawing is needed here, or measured and drawn widths would
  // differ.
  if (s.cjk) {
    size = KRE_FONTSIZE_16;
    style = KRE_FONTSTYLE_NORMAL;
  }
  const u8* p = SearchFontTablebyCode(size, style, s.code);
  if (p != nullptr) return p[0] & 0x7F;
  if (s.code < 0x20) return dsc0_SpaceWidth(size, style);
  p = SearchFontTablebyCode(size, style, 0x0220);
  return p ? (p[0] & 0x7F) : 0;
}

u16 GetImageLengthNew(u16 ch, u8 FontId) {
  if (FontId >= DSC0_FONT_IDS) return 0;
  return kreGetFontWidthNew(FontSizeTable[FontId], FontStyleTable[FontId], ch);
}

u16 GetImageLength(u16 ch, u8 FontId) { return GetImageLengthNew(ch, FontId); }

// The length is in bytes. Decoding replaces the contents of UTF8String.
u32 CountImagLength(const u8* text, u16 length, u8 FontId) {
  const u16 n = UTF8Decode(text, UTF8String, length);
  u32 sum = 0;
  for (u16 i = 0; i < n; ++i) sum += GetImageLength(UTF8String[i], FontId);
  return sum;
}

u32 CountImagLength2(const u8* text, u16 length, u8 FontId) {
  const u16 n = UTF8Decode(text, UTF8String, length);
  u32 sum = 0;
  for (u16 i = 0; i < n && sum != DSC0_MEASURE_CAP; ++i) {
    const u32 w = GetImageLength(UTF8String[i], FontId);
    // A character that would pass the cap is left out, but the walk goes on: with 5 pixels left,
    // one of 9 is dropped and a later one of 4 still counts. Only an exact hit on the cap ends it
    // early.
    if (sum + w > DSC0_MEASURE_CAP) continue;
    sum += w;
  }
  return sum;
}

namespace {

// Walks a text from its end, filling lines of LineWidth; gives the index of
// the first unit shown and the width of the line in progress.
template <typename Unit>
void dsc0_CountBack(const Unit* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                    u16 LastSpace, u16* first, u16* running) {
  *first = length;
  *running = 0;
  if (FontId >= DSC0_FONT_IDS || text == nullptr) return;
  u32 lines = LineHeight / aFontHeight[FontId];
  if (lines == 0) lines = 1;
  u32 done = 0;
  // LastSpace is width already taken on the bottom line, the first one to be filled.
  u32 run = LastSpace;
  u16 i = length;
  while (i > 0 && done < lines) {
    run += GetImageLength(text[i - 1], FontId);
    // With units 8 wide, a length of 5 and one line of 20, the sums 8 and 16 fit and 24 does not,
    // so first becomes 3 and two units show. A line of 16 is met exactly and also gives 3. Each
    // overflow uses up a line, so a unit wider than the line cannot loop forever.
    if (run >= LineWidth) {
      // A unit that went past the line starts the next one.
      if (run == LineWidth) --i;
      run = 0;
      ++done;
    } else {
      --i;
    }
  }
  *first = i;
  *running = static_cast<u16>(run);
}

}  // namespace

// Each byte is measured as a code of its own, without decoding; CountOffsetNew does the same walk
// on 16-bit units.
u16 CountOffset(const u8* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                u16 LastSpace) {
  u16 first, run;
  dsc0_CountBack(text, length, LineWidth, LineHeight, FontId, LastSpace, &first, &run);
  return first;
}

u16 CountOffsetNew(const u16* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                   u16 LastSpace) {
  u16 first, run;
  dsc0_CountBack(text, length, LineWidth, LineHeight, FontId, LastSpace, &first, &run);
  return first;
}

// Gives the width of the unfinished line, or 0 when the walk has filled every line that fits the
// box.
u16 CountOffsetRight(const u8* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                     u16 LastSpace) {
  u16 first, run;
  dsc0_CountBack(text, length, LineWidth, LineHeight, FontId, LastSpace, &first, &run);
  return run;
}

u16 CountOffsetRightNew(const u16* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                        u16 LastSpace) {
  u16 first, run;
  dsc0_CountBack(text, length, LineWidth, LineHeight, FontId, LastSpace, &first, &run);
  return run;
}

void StringAbbreviation(u8* text, u8 FontId, u16 w, u16 h) {
  if (text == nullptr || FontId >= DSC0_FONT_IDS) return;
  const u32 len = static_cast<u32>(strlen(reinterpret_cast<const char*>(text)));
  const u16 mlen = len > 0xFFFF ? 0xFFFF : static_cast<u16>(len);
  if (CountImagLength(text, mlen, DSC0_FONT_TITLE) <= w) return;

  const u8 size = FontSizeTable[FontId];
  const u8 style = FontStyleTable[FontId];
  u32 lines = h / aFontHeight[FontId];
  if (lines == 0) lines = 1;  // a box lower than one line still shows one
  u32 pos = 0, last = 0;
  // Steps through the text line by line; last keeps the start of the final line, where the dots
  // will have to fit.
  for (u32 l = 0; l < lines && pos < len && text[pos] != 0; ++l) {
    last = pos;
    pos += kreGetEnableNbChar(w, size, style, text + pos);
  }
  if (pos >= len) return;

  static const u8 kDots[] = "...";
  // Kept signed because the box may be narrower than the dots.
  const s32 room = static_cast<s32>(w) - static_cast<s32>(CountImagLength(kDots, 3, FontId));
  u32 cut = last + kreGetEnableNbChar(room, size, style, text + last);
  // "..." and its zero must stay inside the text; never split a character.
  if (cut + 3 > len) cut = len >= 3 ? len - 3 : 0;
  while (cut > 0 && (text[cut] & 0xC0) == 0x80) --cut;
  u32 k = 0;
  // With 10 bytes and a cut at 9, the cut moves back to 7, the dots fill 7 to 9 and the zero falls
  // on the old one at 10. A text of 2 bytes gets only two dots.
  for (; k < 3 && cut + k < len; ++k) text[cut + k] = '.';
  text[cut + k] = 0;
}
