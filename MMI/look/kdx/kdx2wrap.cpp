// Line breaking: character wrap, word wrap, the bottom-weighted re-pack and
// the dispatcher.
#include "kdxint.h"

// Cuts a string into display lines, each recorded as a byte offset and a length. kcp_Wrap chooses
// by the low byte of the style's wrap: by character, by word, or a single line for other values.
// Both wrap loops stop at KDX_MAX_LINES, so the table they are given must hold that many records.
// pLines is one shared table, and its result has to be copied out before the next wrap overwrites
// it.
kdxTextLineInfo_t pLines[KDX_MAX_LINES];

namespace {
bool IsBreak(u8 b) { return b == '\n' || b == '\r'; }

// Bytes of the leading characters that fit; never 0 before the end: an area
// narrower than a character still takes one per line.
u16 LineBytes(u16 w, u8 size, u8 style, const u8* p) {
  const u16 n = kreGetEnableNbChar(w, size, style, p);
  return n != 0 ? n : kdx_CharBytes(p);
}

// Start of the character before byte pos of p.
u32 PrevChar(const u8* p, u32 pos) {
  // pos must be above 0. The walk back is limited to three continuation bytes, so a long run of
  // stray ones is not taken as one character.
  u32 i = pos - 1;
  for (u32 k = 0; k < 3 && i > 0 && (p[i] & 0xC0) == 0x80; ++k) --i;
  return i;
}

// Packs the last line full and leaves the short one first, walking back
// from the end over the same number of lines.
void RepackFromEnd(u16 w, u8 size, u8 style, const u8* p, kdxTextLineInfo_t* lines, u16 nb) {
  // For ten digits at four to a line, the forward wrap gives lengths 4, 4, 2 and this leaves 2, 4,
  // 4, with offsets 0, 2, 6.
  u32 end = kdx_Length(reinterpret_cast<const char*>(p));
  u32 pos = end, width = 0;
  u16 line = static_cast<u16>(nb - 1);
  while (pos > 0 && line > 0) {
    const u32 at = PrevChar(p, pos);
    u16 code;
    kdx_DecodeChar(p + at, end - at, &code);
    const u16 cw = kdx_CharWidth(size, style, code);
    // The test on pos lets each line take at least one character, even one wider than w; without
    // it the loop would write empty lines.
    if (width + cw > w && pos < end) {
      lines[line] = {static_cast<u16>(pos), static_cast<u16>(end - pos)};
      --line;
      end = pos;
      width = 0;
      continue;
    }
    width += cw;
    pos = at;
  }
  if (pos == 0 && line > 0) {
    // Fewer lines needed than the forward wrap found: the first ones stay empty.
    lines[line] = {0, static_cast<u16>(end)};
    for (u16 l = 0; l < line; ++l) lines[l] = {0, 0};
    return;
  }
  lines[0] = {0, static_cast<u16>(end)};
}
}  // namespace

u16 kcp_libTextWrap(u16 w, u8 FontSize, u8 FontStyle, const char* str, kdxTextLineInfo_t* pLineOffSet,
                    u8 weight) {
  if (str == nullptr || pLineOffSet == nullptr) return 0;
  const u8* p = reinterpret_cast<const u8*>(str);
  const u32 len = kdx_Length(str);
  u16 nb = 0;
  u32 off = 0;
  while (off < len && nb < KDX_MAX_LINES) {
    const u16 n = LineBytes(w, FontSize, FontStyle, p + off);
    const bool vl_BreakLine = n == 1 && IsBreak(p[off]);
    pLineOffSet[nb++] = {static_cast<u16>(off), n};
    off += n;
    // The break that ends a line of text is skipped, but one following a break line is kept.
    // "A\n\nB" gives lines at offsets 0, 2 and 3, the middle one being the second break.
    if (off < len && IsBreak(p[off]) && !vl_BreakLine) ++off;
  }
  if (weight == KDX_TEXTWEIGHT_BOTTOM && nb > 1) RepackFromEnd(w, FontSize, FontStyle, p, pLineOffSet, nb);
  return nb;
}

u16 kcp_libTextWordWrap(u16 w, u8 FontSize, u8 FontStyle, const char* str, kdxTextLineInfo_t* pLineOffSet,
                        u8 weight) {
  (void)weight;
  if (str == nullptr || pLineOffSet == nullptr) return 0;
  const u8* p = reinterpret_cast<const u8*>(str);
  const u32 len = kdx_Length(str);
  u16 nb = 0;
  // start, lineLen and lineW describe the pending line. It is written when the next word does not
  // fit, at a break, or at the end of the text.
  u32 pos = 0, start = 0, lineLen = 0, lineW = 0;
  auto Emit = [&](u32 o, u32 l) { pLineOffSet[nb++] = {static_cast<u16>(o), static_cast<u16>(l)}; };
  while (pos < len && nb < KDX_MAX_LINES) {
    u16 ww;
    u16 wl = kreGetWordLength(FontSize, FontStyle, str + pos, &ww);
    if (wl == 0 && !IsBreak(p[pos])) {
      // A word that starts with a mark the word rule stops at: one character.
      u16 code;
      wl = kdx_DecodeChar(p + pos, len - pos, &code);
      ww = kdx_CharWidth(FontSize, FontStyle, code);
    }
    if (ww > w) {
      if (lineLen > 0) {
        Emit(start, lineLen);
        // The break branch below may write another record in this same turn, so a table that has
        // just become full must end the loop here.
        if (nb >= KDX_MAX_LINES) break;
      }
      const u16 n = p[pos] == ' ' ? 1 : LineBytes(w, FontSize, FontStyle, p + pos);
      start = pos;
      // The piece becomes the pending line, and the rest of the long word is measured as a new
      // word on the next turn.
      lineLen = n;
      lineW = static_cast<u32>(kreGetTextWidth(FontSize, FontStyle, p, static_cast<u16>(pos), n));
      pos += n;
    } else if (lineW + ww > w && lineLen > 0) {
      Emit(start, lineLen);
      // The space that no longer fits is dropped, so the next line starts with a word; a space
      // that ends the text is kept.
      if (p[pos] == ' ' && pos + 1 < len) ++pos;
      start = pos;
      lineLen = 0;
      lineW = 0;
      // The word is measured again against an empty line. With lineLen 0 this branch cannot be
      // taken twice running.
      continue;
    } else {
      lineW += ww;
      lineLen += wl;
      pos += wl;
    }
    if (pos < len && IsBreak(p[pos])) {
      // The break counts as part of its line: "ab\ncd" gives {0, 3} and {3, 2}. A break at the
      // start of a line arrives with word length 0 and makes a line of length 1.
      Emit(start, lineLen + 1);
      ++pos;
      start = pos;
      lineLen = 0;
      lineW = 0;
    } else if (pos >= len && lineLen > 0) {
      Emit(start, lineLen);
    }
  }
  return nb;
}

u16 kcp_Wrap(u16 w, const kdxTextStyle_t* style, const char* str, kdxTextLineInfo_t* pLineOffset) {
  if (style == nullptr || str == nullptr || str[0] == 0 || pLineOffset == nullptr) return 0;
  const u8 vl_Rule = static_cast<u8>(style->wrap & 0xFF);
  if (vl_Rule == KDX_TEXTWRAP_WRAP)
    return kcp_libTextWrap(w, style->fontsize, style->fontstyle, str, pLineOffset, style->Weight);
  if (vl_Rule == KDX_TEXTWRAP_WORDWRAP)
    return kcp_libTextWordWrap(w, style->fontsize, style->fontstyle, str, pLineOffset, style->Weight);
  const u8* p = reinterpret_cast<const u8*>(str);
  if (style->Weight == KDX_TEXTWEIGHT_BOTTOM) {
    const u16 len = kdx_Length(str);
    u32 off = 0;
    // Drops leading characters until the rest is narrower than w, so the end of the text is shown.
    // Ten digits 10 wide in w = 50 give {6, 4}, because a rest of exactly 50 is still shortened.
    while (off < len && kreGetTextWidth(style->fontsize, style->fontstyle, p, static_cast<u16>(off), 0) >= w) {
      off += kdx_CharBytes(p + off);
    }
    pLineOffset[0] = {static_cast<u16>(off), static_cast<u16>(len - off)};
    return 1;
  }
  u16 n = kreGetEnableNbChar(w, style->fontsize, style->fontstyle, p);
  const u8 vl_Form = static_cast<u8>(style->wrap >> 8);
  if (vl_Form == 1 || vl_Form == 2 || vl_Form == 8) ++n;
  pLineOffset[0] = {0, n};
  return 1;
}
