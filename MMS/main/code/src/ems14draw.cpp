// Draw layer of the EMS user-interface layer.
#include "emsdraw.h"

#include "ems0int.h"
#include "emsnav.h"

// Turns drawing requests for text, bars, glyphs and pictures into device calls, with AvailableRect
// as the shared space that is left to draw in. DL_ClearDisplay resets that space and
// DL_DrawTitleBar takes rows off its top, so a screen is cleared before its title is drawn. An
// item bar runs its text through DL_EditText, which breaks it into lines by measuring, and then
// places glyphs around it. Pictures deeper than the display are converted into a temporary copy
// first. The key functions at the end share LastKeyID, LastCharEntered and KeyTimer to tell a
// repeated press from a new one.
MRect AvailableRect;
// Counts calls of DL_GetFittingChars. DL_EditText calls the variant without wrap directly and
// isn't counted.
u32 DL_GFCCalls;
UCS2 LastCharEntered;

namespace {

// Marks a height not measured yet; DL_GetFontHeight fills the slot on first use.
enum : u16 { FONT_UNKNOWN = 0xFFFF };
u16 FontHeight[16] = {FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN,
                      FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN,
                      FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN, FONT_UNKNOWN};
u32 KeyTimer;  // running key timer, 0 = none

MUint Measure(const UCS2* text, MUint n, FONT_MAP font) {
  // An empty run has width 0 without asking the device, so loops that shrink to nothing end
  // cleanly.
  if (n == 0) return 0;
  MUint w = 0, h = 0;
  DeviceTextMeasure(text, n, font, &w, &h);
  return w;
}

// Null counts as empty, and the cap at 0xFFFF keeps lengths within the u16 fields used by
// DL_EditText.
MUint Length(const UCS2* s) {
  MUint n = 0;
  while (s != nullptr && s[n] != 0 && n < 0xFFFF) n++;
  return n;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// ---- Screen and rectangles ------------------------------------------------------

void DL_GetClientRectAtOrigin(MRect* r) {
  DeviceGetClientRect(r);
  // Worked out before the top left corner is zeroed. Corners (0, 16) and (127, 111) become (0, 0)
  // and (127, 95); a reversed rectangle gives 0 instead of wrapping.
  r->bottomRight.uX = r->bottomRight.uX > r->topLeft.uX ? (u16)(r->bottomRight.uX - r->topLeft.uX) : 0;
  r->bottomRight.uY = r->bottomRight.uY > r->topLeft.uY ? (u16)(r->bottomRight.uY - r->topLeft.uY) : 0;
  r->topLeft = MPoint{0, 0};
}

// Leaves room for the scroll bar on the right and answers the new right edge, which is a
// coordinate and not a width.
u16 DL_Reset() {
  DL_GetClientRectAtOrigin(&AvailableRect);
  u16& right = AvailableRect.bottomRight.uX;
  right = right > DL_SCROLLBAR_ROOM ? (u16)(right - DL_SCROLLBAR_ROOM) : 0;
  return right;
}

// Resetting the space also undoes what earlier title bars took from it.
void DL_ClearDisplay() {
  DeviceClearOffscreenBuffer();
  (void)DL_Reset();
}

void DL_RefreshDisplay() { DeviceRefreshScreen(); }
void DL_GetAvailableRect(MRect* rect) { *rect = AvailableRect; }

// Measures the whole client area, so the scroll bar's room is included, unlike in AvailableRect
// after DL_Reset.
void DL_GetClientMetrics(u16* width, u16* height) {
  MRect r{};
  DeviceGetClientRect(&r);
  *width = DL_RectWidth(&r);
  *height = DL_RectHeight(&r);
}

// Both corners belong to the rectangle: 0 to 127 is 128 wide, equal corners give 1, and reversed
// ones give 0.
u16 DL_RectWidth(const MRect* r) {
  return r->bottomRight.uX >= r->topLeft.uX ? (u16)(r->bottomRight.uX - r->topLeft.uX + 1) : 0;
}
u16 DL_RectHeight(const MRect* r) {
  return r->bottomRight.uY >= r->topLeft.uY ? (u16)(r->bottomRight.uY - r->topLeft.uY + 1) : 0;
}

void DL_RectToRegion(MRegion* region, const MRect* rect) {
  region->pTopLeft = rect->topLeft;
  region->uWidth = DL_RectWidth(rect);
  region->uHeight = DL_RectHeight(rect);
}

// The 1 taken off matches the inclusive corners. Width 0 survives the way back: at x 5 the right
// edge is 4, which DL_RectWidth reads as 0; at x 0 it wraps to 65535, and the sum 65536 cut to 16
// bits is 0 again.
void DL_RegionToRect(MRect* rect, const MRegion* region) {
  rect->topLeft = region->pTopLeft;
  rect->bottomRight.uX = (u16)(region->pTopLeft.uX + region->uWidth - 1);
  rect->bottomRight.uY = (u16)(region->pTopLeft.uY + region->uHeight - 1);
}

void DL_RectOffset(MRect* rect, int dx, int dy) {
  rect->topLeft.uX = (u16)(rect->topLeft.uX + dx);
  rect->topLeft.uY = (u16)(rect->topLeft.uY + dy);
  rect->bottomRight.uX = (u16)(rect->bottomRight.uX + dx);
  rect->bottomRight.uY = (u16)(rect->bottomRight.uY + dy);
}

// The top left corner stays, so negative values shrink the rectangle towards it.
void DL_AdjustRectSize(MRect* rect, int dw, int dh) {
  rect->bottomRight.uX = (u16)(rect->bottomRight.uX + dw);
  rect->bottomRight.uY = (u16)(rect->bottomRight.uY + dh);
}

// Only the bottom right corner is pulled in. A rectangle starting beyond the limit becomes
// reversed, its width or height reads as 0, and the region functions then skip it.
void DL_TrimRect(MRect* rect) {
  const int bottom = AvailableRect.bottomRight.uY - AvailableRect.topLeft.uY;
  const int right = AvailableRect.bottomRight.uX - AvailableRect.topLeft.uX;
  if (rect->bottomRight.uY > bottom) rect->bottomRight.uY = (u16)(bottom < 0 ? 0 : bottom);
  if (rect->bottomRight.uX > right) rect->bottomRight.uX = (u16)(right < 0 ? 0 : right);
}

ESTATUS DL_ClearRect(const MRect* rect, MUint) {
  // Trims a copy, so the caller's rectangle stays as it was.
  MRect r = *rect;
  DL_TrimRect(&r);
  MRegion g;
  DL_RectToRegion(&g, &r);
  return DL_ClearRegion(&g);
}

ESTATUS DL_ClearRegion(const MRegion* region) {
  if (region->uHeight != 0 && region->uWidth != 0) DeviceClearRegion(region, 0);
  return ENoError;
}

ESTATUS DL_InvertRect(const MRect* rect, MUint) {
  MRect r = *rect;
  DL_TrimRect(&r);
  MRegion g;
  DL_RectToRegion(&g, &r);
  return DL_InvertRegion(&g);
}

ESTATUS DL_InvertRegion(const MRegion* region) {
  if (region->uHeight != 0 && region->uWidth != 0) DeviceInvertRegion(region);
  return ENoError;
}

// A line is dropped if either end is past both limits; otherwise each end is clamped on its own.
// With a right limit of 111, (130, 50) becomes (111, 50). Level and upright lines stay straight,
// but a slanted one may change its slope.
ESTATUS DL_DrawLine(const MPoint* p1, const MPoint* p2) {
  const int bottom = AvailableRect.bottomRight.uY - AvailableRect.topLeft.uY;
  const int right = AvailableRect.bottomRight.uX - AvailableRect.topLeft.uX;
  if ((p1->uX > right && p1->uY > bottom) || (p2->uX > right && p2->uY > bottom)) return ENoError;
  const MPoint a{(u16)Clamp(p1->uX, 0, right < 0 ? 0 : right), (u16)Clamp(p1->uY, 0, bottom < 0 ? 0 : bottom)};
  const MPoint b{(u16)Clamp(p2->uX, 0, right < 0 ? 0 : right), (u16)Clamp(p2->uY, 0, bottom < 0 ? 0 : bottom)};
  DeviceDrawLine(&a, &b);
  return ENoError;
}

ESTATUS DL_DrawRect(const MRect* r) {
  const MPoint tl = r->topLeft, br = r->bottomRight;
  const MPoint bl{tl.uX, br.uY}, tr{br.uX, tl.uY};
  DL_DrawLine(&tl, &bl);
  DL_DrawLine(&bl, &br);
  DL_DrawLine(&tr, &br);
  DL_DrawLine(&tl, &tr);
  return ENoError;
}

// ---- Fonts and text ---------------------------------------------------------------

u16 DL_GetFontHeight(FONT_MAP font) {
  // Only the low four bits choose the slot, so fonts 4 and 20 share one and the first measured
  // sets the height for both.
  u16& h = FontHeight[font & 0x0F];
  if (h == FONT_UNKNOWN) {
    const UCS2 L = 'L';
    MUint w = 0, height = 0;
    DeviceTextMeasure(&L, 1, font, &w, &height);
    // The cap at 0xFFFE keeps a measured height from looking like the unmeasured mark.
    h = (u16)(height < FONT_UNKNOWN ? height : FONT_UNKNOWN - 1);
  }
  return h;
}

// Flags count only when exactly 1. With both set and style 7, 7 & 12 is 4, plus 16 is 20, and with
// 32 the result is 52. Without the first flag the style is ignored.
FONT_MAP DL_GetFontMap(MBool a, MBool b, FONT_MAP style) {
  FONT_MAP f = 0;
  if (a == 1) f = (FONT_MAP)((style & 12) + 16);
  if (b == 1) f |= 32;
  return f;
}

bool DL_IsBreakChar(const UCS2* c) { return DeviceIsBreakChar(c); }

ESTATUS DL_GetFittingChars(const UCS2* text, FONT_MAP font, MUint width, MUint reserved, MUint* count,
                           MUint* pixels, MUint n, MBool wrap) {
  DL_GFCCalls++;
  // Here 0 means the whole terminated text; in the two functions below it means no text.
  if (n == 0) n = Length(text);
  *count = 0;
  *pixels = 0;
  const MUint w = width > reserved ? width - reserved : 0;
  return wrap ? DL_GetFittingCharsWithWrap(text, n, font, w, count, pixels)
              : DL_GetFittingCharsWithoutWrap(text, n, font, w, count, pixels);
}

ESTATUS DL_GetFittingCharsWithoutWrap(const UCS2* text, MUint n, FONT_MAP font, MUint width, MUint* count,
                                      MUint* pixels) {
  // Starts from a guess of four pixels a character, then moves one character at a time. For width
  // 96 and 50 characters it measures 24 first. Whole runs are measured again at each step, so the
  // result doesn't rely on adding up single widths.
  MUint guess = width / 4 < n ? width / 4 : n;
  MUint w = Measure(text, guess, font);
  if (w > width) {
    // Ends at the latest with 0 characters, whose width 0 fits any width.
    while (guess > 0) {
      guess--;
      w = Measure(text, guess, font);
      if (w <= width) break;
    }
  } else if (w < width) {
    while (guess < n) {
      const MUint next = Measure(text, guess + 1, font);
      if (next > width) break;
      guess++;
      w = next;
    }
  }
  *count = guess;
  *pixels = guess == 0 ? 0 : w;
  return ENoError;
}

// Counts whole segments, each ending with its break character. If "ab " fits but "ab cd" doesn't,
// the count is 3. A first word that is too wide gives 0, which the caller has to expect.
ESTATUS DL_GetFittingCharsWithWrap(const UCS2* text, MUint n, FONT_MAP font, MUint width, MUint* count,
                                   MUint* pixels) {
  MUint total = 0, fitCount = 0, fitPixels = 0, segStart = 0;
  for (MUint k = 0; k < n; k++) {
    if (!DeviceIsBreakChar(&text[k])) continue;
    total += Measure(text + segStart, k + 1 - segStart, font);
    if (total > width) {
      *count = fitCount;
      *pixels = fitPixels;
      return ENoError;
    }
    fitCount = k + 1;
    fitPixels = total;
    segStart = k + 1;
  }
  // The rest after the last break character; it is empty, with width 0, if the text ends in one.
  total += Measure(text + segStart, n - segStart, font);
  if (total <= width) {
    fitCount = n;
    fitPixels = total;
  }
  *count = fitCount;
  *pixels = fitPixels;
  return ENoError;
}

// Lays out lines from firstChar, picks the first one to show, then clears and draws. It also
// writes to the record: firstChar and cursor are corrected, and the drawn counts are filled in.
ESTATUS DL_EditText(DrawTextInfo* info) {
  struct Line {
    u16 start, count, width;
    bool ellipsis;
  };
  const MRect& rc = info->rect;
  // One pixel less than the rectangle, because the text starts one pixel in from the left.
  const MUint width = DL_RectWidth(&rc) > 0 ? DL_RectWidth(&rc) - 1u : 0u;
  const MUint total = Length(info->text);
  MUint lineHeight = DL_GetFontHeight(info->font);
  // Avoids a division by zero if the device reports no height.
  if (lineHeight == 0) lineHeight = 1;
  const MUint visible = DL_RectHeight(&rc) / lineHeight;

  if (info->firstChar >= total) info->firstChar = 0;
  if (info->cursor > total) info->cursor = (u16)total;
  // A caret before the first shown character would be on no line, so the layout starts again from
  // the beginning.
  if ((info->flags & DT_CARET) && info->cursor < info->firstChar) info->firstChar = 0;

  Line lines[DL_MAX_LINES];
  MUint n = 0, firstLine = 0, cursorLine = 0, pos = info->firstChar;
  while (n < DL_MAX_LINES) {
    MUint cnt = 0, px = 0;
    DL_GetFittingCharsWithoutWrap(info->text + pos, total - pos, info->font, width, &cnt, &px);
    const bool last = pos + cnt >= total;
    if (cnt == 0 && !last) break;  // nothing fits: no endless retry
    const bool ellipsis = (info->flags & DT_ELLIPSIS) && !last;
    // Moves the line end back to just after the last break character. If 8 characters of "hello
    // world" fit, the next is 'r', so the search steps back to the space and keeps 6, and "world"
    // starts the next line. If the next character is itself a break, the line stays full; if none
    // is found, the word is cut.
    if ((info->flags & DT_WRAP) && !last && !DeviceIsBreakChar(&info->text[pos + cnt])) {
      for (MUint k = cnt; k >= 2; k--) {
        if (DeviceIsBreakChar(&info->text[pos + k - 1])) {
          cnt = k;
          px = Measure(info->text + pos, k, info->font);
          break;
        }
      }
    }
    lines[n++] = Line{(u16)pos, (u16)cnt, (u16)px, ellipsis};
    pos += cnt;
    if (last) break;
    if (info->firstChar >= pos) firstLine = n;
    // A cursor right at a line's end belongs to the start of the next line. On the last line it
    // stays, because the loop has already ended.
    if (info->cursor >= pos) cursorLine = n;
  }
  if (visible > 0 && cursorLine - firstLine + 1 > visible && cursorLine >= firstLine)
    firstLine = cursorLine - visible + 1;

  MRegion g;
  DL_RectToRegion(&g, &rc);
  DL_ClearRegion(&g);
  info->charsDrawn = info->lastLineChars = info->linesDrawn = 0;

  MUint y = rc.topLeft.uY;
  for (MUint l = firstLine; l < firstLine + visible && l < n; l++, y += lineHeight) {
    const Line& ln = lines[l];
    int x = rc.topLeft.uX + 1;
    // With width 100 and a line of 40, centring adds 30 and right alignment adds 60; other values
    // stay left.
    if (info->alignment == 1)
      x += ((int)width - (int)ln.width) / 2;
    else if (info->alignment == 2)
      x += (int)width - (int)ln.width;
    if (x < 0) x = 0;
    const MPoint at{(u16)x, (u16)y};
    // An empty line draws no text but still reaches the caret code, so an empty field can show its
    // caret.
    if (ln.count > 0) {
      UCS2* copy = nullptr;
      // The dots replace the line's last three characters in a copy, leaving the caller's text
      // alone. A shorter line, or a failed allocation, is drawn without dots.
      if (ln.ellipsis && ln.count >= 3)
        copy = static_cast<UCS2*>(MemMgr_Allocate((u32)ln.count * sizeof(UCS2)));
      if (copy != nullptr) {
        MEM_CPY(copy, info->text + ln.start, (u32)ln.count * sizeof(UCS2));
        copy[ln.count - 1] = copy[ln.count - 2] = copy[ln.count - 3] = '.';
        DeviceDrawText(&at, copy, ln.count, info->font);
        MemMgr_Deallocate(copy);
      } else {
        DeviceDrawText(&at, info->text + ln.start, ln.count, info->font);
      }
      info->charsDrawn = (u16)(info->charsDrawn + ln.count);
      info->lastLineChars = ln.count;
      info->linesDrawn++;
    }
    if ((info->flags & DT_CARET) && l == cursorLine) {
      const MUint before = info->cursor > ln.start ? info->cursor - ln.start : 0;
      const MUint cx = (MUint)x + Measure(info->text + ln.start, before, info->font);
      const MPoint top{(u16)cx, (u16)y}, bottom{(u16)cx, (u16)(y + lineHeight)};
      DL_DrawLine(&top, &bottom);
    }
  }
  // Comes last, so the text and caret are inverted along with the background.
  if (info->flags & DT_INVERT) DL_InvertRegion(&g);
  // Stored so that the next call starts from the same scroll position.
  if (n > 0) info->firstChar = lines[firstLine].start;
  return ENoError;
}

// ---- Bars and glyphs -----------------------------------------------------------------

u16 DL_GetItemBarHeight(const DrawTextInfo* text, u16 minimum) {
  if (text == nullptr) return minimum;
  const u16 h = DL_GetFontHeight(text->font);
  return h > minimum ? h : minimum;
}

ESTATUS DL_DrawGlyph(u32 glyph, const MRect* rect) {
  const u16 w = DL_RectWidth(rect), h = DL_RectHeight(rect);
  if (w < 8 || h < 8) return (ESTATUS)8;
  // The low 16 bits name the image; the bits above carry flags such as GLYPH_INVERTED.
  const MByte* image = GetGlyph(glyph & 0xFFFF);
  if (image == nullptr) return EBadArgument;
  // Centres the 8 by 8 image: a 16 pixel wide slot gives an offset of 4.
  const MPoint at{(u16)(rect->topLeft.uX + (w - 8) / 2), (u16)(rect->topLeft.uY + (h - 8) / 2)};
  MBitStruct bits{{8, 8}, const_cast<MByte*>(image), 1};
  DeviceDrawRawBits(&at, &bits);
  if (glyph & GLYPH_INVERTED) {
    const MRegion g{at, 8, 8};
    DL_InvertRegion(&g);
  }
  return ENoError;
}

ESTATUS DL_PlaceGlyph(const MRegion* region, u32 glyph) {
  MRect r;
  DL_RegionToRect(&r, region);
  return DL_DrawGlyph(glyph, &r);
}

ESTATUS DL_DrawItemBar(DrawItembarInfo* bar, const MRect* rect) {
  DL_ClearRect(rect, 0);
  const int left = rect->topLeft.uX, right = rect->bottomRight.uX;
  int slots[4];
  if (bar->text != nullptr) {
    DrawTextInfo* t = bar->text;
    t->rect = *rect;
    // The inner glyph has a fixed place, so it takes 17 pixels even when the outer one is absent;
    // the outer one alone takes 9. The right side does the same with 16 and 8.
    if (bar->glyphs[1] & GLYPH_PRESENT)
      t->rect.topLeft.uX = (u16)(t->rect.topLeft.uX + 17);
    else if (bar->glyphs[0] & GLYPH_PRESENT)
      t->rect.topLeft.uX = (u16)(t->rect.topLeft.uX + 9);
    if (bar->glyphs[2] & GLYPH_PRESENT)
      t->rect.bottomRight.uX = (u16)(t->rect.bottomRight.uX - 16);
    else if (bar->glyphs[3] & GLYPH_PRESENT)
      t->rect.bottomRight.uX = (u16)(t->rect.bottomRight.uX - 8);
    const ESTATUS r = DL_EditText(t);
    if (r != ENoError) return r;
    slots[0] = left;
    slots[1] = left + 8;
    slots[2] = right - 15;
    slots[3] = right - 7;
  } else {
    // Without text, each glyph is centred in a quarter of the bar. From 0 to 127, s is 12 and the
    // slots start at 12, 44, 76 and 108.
    const int s = ((int)DL_RectWidth(rect) - 32) / 8;
    slots[0] = left + s;
    slots[1] = left + 3 * s + 8;
    slots[2] = right - 3 * s - 15;
    slots[3] = right - s - 7;
  }
  for (int k = 0; k < 4; k++) {
    if (!(bar->glyphs[k] & GLYPH_PRESENT) || slots[k] < 0) continue;
    const MRect slot{{(u16)slots[k], rect->topLeft.uY}, {(u16)(slots[k] + 7), rect->bottomRight.uY}};
    DL_DrawGlyph(bar->glyphs[k], &slot);
  }
  // Done after the glyphs, so they are inverted together with the bar.
  if (bar->state == 1 || bar->state == 2) DL_InvertRect(rect, 0);
  return ENoError;
}

ESTATUS DL_DrawTitledScreen(UCS2* text) {
  DL_ClearDisplay();
  DrawTextInfo title{};
  title.text = text;
  // State 1 gives the inverted bar. Both records live on the stack, so they must not be passed to
  // the free functions below.
  DrawItembarInfo bar{{0, 0, 0, 0}, text != nullptr ? &title : nullptr, 1};
  return DL_DrawTitleBar(&bar);
}

ESTATUS DL_DrawTitleBar(DrawItembarInfo* bar) {
  u16 cw = 0, ch = 0;
  DL_GetClientMetrics(&cw, &ch);
  const u16 h = DL_GetItemBarHeight(bar->text, 8);
  const MRect r{{0, AvailableRect.topLeft.uY}, {(u16)(cw > 0 ? cw - 1 : 0), (u16)(AvailableRect.topLeft.uY + h - 1)}};
  // The bar's rows leave the free space: with top 0 and height 8 it covers rows 0 to 7 and the top
  // becomes 8. Further bars stack below until DL_Reset.
  AvailableRect.topLeft.uY = (u16)(AvailableRect.topLeft.uY + h);
  return DL_DrawItemBar(bar, &r);
}

// freeRecord is 0 for a record that didn't come from MemMgr_Allocate; the text is freed in either
// case and must come from there.
void DL_FreeDrawTextInfo(DrawTextInfo* info, MBool freeRecord) {
  if (info == nullptr) return;
  MemMgr_Deallocate(info->text);
  info->text = nullptr;
  if (freeRecord) MemMgr_Deallocate(info);
}

void DL_FreeDrawItembarInfo(DrawItembarInfo* bar, MBool freeRecord) {
  if (bar == nullptr) return;
  // The text record is freed whatever freeRecord says, so it must be a heap record of its own.
  DL_FreeDrawTextInfo(bar->text, 1);
  bar->text = nullptr;
  if (freeRecord) MemMgr_Deallocate(bar);
}

// ---- Pictures ------------------------------------------------------------------------

namespace {

// The product is cut to 16 bits, so a 256 by 256 picture counts as empty.
MUint Pixels(const MBitStruct* b) { return ((MUint)b->uSize.uHeight * b->uSize.uWidth) & 0xFFFF; }

// Reads the highest bit first and may cross bytes, which 6 bit pixels need. From 0xB4, three bits
// starting at bit 2 are 1, 1, 0, giving 6.
MUint GetBits(const MByte* data, MUint bit, MUint n) {
  MUint v = 0;
  for (MUint k = 0; k < n; k++, bit++) v = v << 1 | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
  return v;
}
// Writes zeros as well as ones, so the target needn't be cleared beforehand.
void PutBits(MByte* data, MUint bit, MUint n, MUint v) {
  for (MUint k = 0; k < n; k++, bit++) {
    const MByte mask = (MByte)(0x80 >> (bit & 7));
    if ((v >> (n - 1 - k)) & 1)
      data[bit >> 3] |= mask;
    else
      data[bit >> 3] &= (MByte)~mask;
  }
}

// One pixel of `inBits` to one of `outBits` by `map`; the last byte's spare
// pixels are those of a value 0.
ESTATUS Convert(const MBitStruct* in, MBitStruct* out, MUint inBits, MUint outBits, MUint (*map)(MUint)) {
  const MUint count = Pixels(in);
  const MUint perByte = 8 / outBits;
  // Rounds up to full bytes: 10 pixels of 2 bits, four to a byte, need 3. Rows follow each other
  // without padding.
  const MUint bytes = (count + perByte - 1) / perByte;
  MByte* data = static_cast<MByte*>(MemMgr_Allocate(bytes == 0 ? 1 : bytes));
  if (data == nullptr) return EOutOfMemory;
  for (MUint p = 0; p < count; p++) PutBits(data, p * outBits, outBits, map(GetBits(in->pBytes, p * inBits, inBits)));
  for (MUint p = count; p < bytes * perByte; p++) PutBits(data, p * outBits, outBits, map(0));
  // The output is set only on success; its owner then frees the data with DL_DestroyPictureData.
  out->uSize = in->uSize;
  out->pBytes = data;
  out->uBitsPerPixel = (MByte)outBits;
  return ENoError;
}

// Adds the three 2 bit parts, 0 to 9 in all. Colour 54 is 3, 1 and 2, so the sum is 6, the grey is
// 2 and the mono bit is 0.
MUint Sum3(MUint c) { return (c >> 4 & 3) + (c >> 2 & 3) + (c & 3); }
MUint GreyMono(MUint g) { return g <= 1 ? 1 : 0; }
MUint ColourGrey(MUint c) { return Sum3(c) / 3; }
// Not the same as going through grey: a sum of 5 gives 0 here, but its grey 1 would become 1.
MUint ColourMono(MUint c) { return Sum3(c) < 5 ? 1 : 0; }

}  // namespace

ESTATUS DL_GreyToMono(const MBitStruct* in, MBitStruct* out) { return Convert(in, out, 2, 1, GreyMono); }
ESTATUS DL_ColourToGrey(const MBitStruct* in, MBitStruct* out) { return Convert(in, out, 6, 2, ColourGrey); }
ESTATUS DL_ColourToMono(const MBitStruct* in, MBitStruct* out) { return Convert(in, out, 6, 1, ColourMono); }

void DL_DestroyPictureData(MBitStruct* bits) {
  MemMgr_Deallocate(bits->pBytes);
  bits->pBytes = nullptr;
}

// Converts only when the picture is deeper than a display of 1 or 2 bits. An empty picture or
// another pixel depth draws nothing and still answers ENoError.
ESTATUS DL_DrawPicture(const MPoint* point, const MBitStruct* bits) {
  if (bits->pBytes == nullptr || Pixels(bits) == 0) return ENoError;
  const MUint depth = DeviceGetMaxBitsPerPixel();
  ESTATUS (*convert)(const MBitStruct*, MBitStruct*) = nullptr;
  switch (bits->uBitsPerPixel) {
    case 1:
      break;
    case 2:
      if (depth == 1) convert = DL_GreyToMono;
      break;
    case 6:
      if (depth == 1)
        convert = DL_ColourToMono;
      else if (depth == 2)
        convert = DL_ColourToGrey;
      break;
    default:
      return ENoError;
  }
  if (convert == nullptr) {
    DeviceDrawRawBits(point, bits);
    return ENoError;
  }
  MBitStruct copy{};
  const ESTATUS r = convert(bits, &copy);
  if (r != ENoError) return r;
  DeviceDrawRawBits(point, &copy);
  // The converted copy lives for this one draw, so a picture that needs converting is converted
  // again each time.
  DL_DestroyPictureData(&copy);
  return ENoError;
}

// ---- Host components -------------------------------------------------------------------

void DL_DrawScrollBar(u32 style) {
  ScrollAttr a{4, style};
  DeviceDrawGUIComponent(0, &a);
}

void DL_DrawBackground() {
  BackgroundAttr a{3, 0};
  DeviceDrawGUIComponent(1, &a);
}

void DL_DrawTitle(const UCS2* text) {
  TitleAttr a{1, 16, 0, 0xFFFFFFFF, text, 1};
  DeviceDrawGUIComponent(3, &a);
}

void DL_DrawErrorDialog(u32 errorCode) {
  PopupBox a{1, 1, 0xFFFFFFFF, GetErrorString(errorCode)};
  DeviceDrawGUIComponent(7, &a);
}

void DL_DrawMessageDialog(const UCS2* text) {
  PopupBox a{1, 0, 0xFFFFFFFF, text};
  DeviceDrawGUIComponent(7, &a);
}

// ---- Multi-tap keys ---------------------------------------------------------------------

UCS2 DL_HandleKeyPress(UCS2 key, u32* timer, MBool* repeated) {
  // A running timer means the last press is recent enough for the same key to count as a repeat.
  const bool running = timer != nullptr && *timer != 0;
  if (running) {
    DeviceKillTimer(*timer);
    // Only the shared number is cleared; the caller's *timer keeps the old one until the caller
    // replaces it.
    KeyTimer = 0;
  }
  UCS2 c;
  if (key != LastKeyID || !running) {
    *repeated = 0;
    c = DeviceGetNextChar(key, 1);
  } else {
    *repeated = 1;
    c = DeviceGetNextChar(key, 0);
    // If the device answers the same character again, it counts as a new entry. After 'a', an
    // answer of 'b' sets repeated to 1, while another 'a' sets it to 0.
    if (c == LastCharEntered) *repeated = 0;
  }
  LastKeyID = key;
  LastCharEntered = c;
  return c;
}

u32 DL_CreateKeyTimer() {
  KeyTimer = DeviceCreateTimer(DeviceGetKeyTimerInterval(), 0);
  return KeyTimer;
}

void DL_HandleKeyTimer(u32* timer) {
  // A number that no longer matches KeyTimer is ignored, so an outdated timer can't end the
  // current run. Once cleared, the next press counts as new.
  if (timer != nullptr && *timer != 0 && *timer == KeyTimer) {
    *timer = 0;
    KeyTimer = 0;
  }
}
