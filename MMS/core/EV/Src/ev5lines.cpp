// Display lines of a slide's text, left to right, and the visible lines.
#include "ev0int.h"
#include "evlines.h"

namespace {

bool IsBreak(UCS2 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsGlue(UCS2 c) { return c == 0x00A0 || c == 0x2011 || c == 0xFEFF; }

struct Measure {
  MUint width = 0, height = 0;
};

Measure TextMeasure(const UCS2* text, MUint count, u8 style) {
  Measure m;
  DeviceMMSTextMeasure(text, count, style, &m.width, &m.height);
  return m;
}

// Layout state of one paragraph.
struct Layout {
  // Text is borrowed, not copied: stored segments point into it, so it must outlive the list.
  const UCS2* text;
  u8 style;
  DM_S_TEXT_LINES* lines;
  PP_S_LINK_LIST_NODE* tail;
  MInt32 left, right, top;  // right edge inclusive
  u32 lineNum = 1;
  bool newLine = false;  // the paragraph follows a line feed
  MUint height = 0;      // last measured
};

// Appends one line record at the tail, or makes it the head of an empty list. The node owns the
// record, and DM_FreeTextLines releases both. On failure nothing is linked, so the caller still
// holds a well-formed list.
V3_ESTATUS Store(Layout* l, u32 first, u32 count, MInt32 x) {
  auto* seg = static_cast<S_DISPLAY_TEXTDATA*>(MMS_MemMgr_Callocate(1, sizeof(S_DISPLAY_TEXTDATA)));
  PP_S_LINK_LIST_NODE* node = seg != nullptr ? CreateLLNode() : nullptr;
  if (node == nullptr) {
    MMS_MemMgr_Deallocate(seg);
    return V3_ENotEnoughSpaceForMMS;
  }
  node->pData = seg;
  if (l->tail == nullptr) {
    l->lines->pDispLines = node;
  } else {
    InsertIntoLLNode(l->tail, node);
  }
  l->tail = node;
  seg->pBuf = l->text + first;
  seg->numOfChars = static_cast<u16>(count);
  // The flag marks just the first record after a line feed; wrapped lines of the same paragraph
  // get false. GetCursorAtBeginOrEndofLine relies on this to count the line feed once.
  seg->bNewLineCharPresent = l->newLine ? MTrue : MFalse;
  l->newLine = false;
  seg->lineNum = l->lineNum;
  seg->paraDirection = EBNXParaDirection_L;
  if (count != 0) {
    l->height = TextMeasure(seg->pBuf, count, l->style).height;
  } else if (l->height == 0) {
    // An empty line before any text: its height is that of the line feed.
    l->height = TextMeasure(seg->pBuf, 1, l->style).height;
  }
  seg->topLeft.uX = static_cast<MInt16>(x);
  const s64 y = static_cast<s64>(l->height) * (l->lineNum - 1) + l->top;
  seg->topLeft.nY = y > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<MInt32>(y);
  return V3_ENoError;
}

// Lays out the paragraph [p0, p0 + n).
V3_ESTATUS FormDispNodeForLTR(Layout* l, u32 p0, u32 n) {
  // Greedy wrapping: words gather in a pending segment until one does not fit. With 100 pixels,
  // "hello" at 60 leaves 40, so " world" at 50 closes the line and opens the next one, its space
  // included.
  MInt32 x = l->left;
  const MInt32 lineStart = l->left;
  u32 segStart = p0, segCount = 0;
  u32 pos = p0;
  const u32 end = p0 + n;
  u32 wordEnd = p0;  // of the word pos is in, once found
  while (pos < end) {
    if (pos >= wordEnd) {
      // Offsets go in and come back relative to the paragraph, hence the added p0; 0xFFFF means
      // the word runs to the paragraph's end.
      const u16 brk = FindNextWordBreak(l->text + p0, static_cast<u16>(n), static_cast<u16>(pos - p0));
      wordEnd = brk == 0xFFFF ? end : p0 + brk;
    }
    const u32 wordLen = wordEnd - pos;
    // Widths never shrink as characters are added: a prefix one character
    // longer than the room has pixels decides a long word.
    const s64 room = static_cast<s64>(l->right) + 1 - x;
    // With 100 pixels left and a word of 500 characters, 101 are measured first. If even those
    // fit, as zero-width characters may, the whole word is measured before deciding.
    const u32 probe = room >= 0 && static_cast<s64>(wordLen) > room + 1 ? static_cast<u32>(room + 1) : wordLen;
    Measure m = TextMeasure(l->text + pos, probe, l->style);
    if (probe < wordLen && m.width <= room) m = TextMeasure(l->text + pos, wordLen, l->style);
    if (m.height != 0) l->height = m.height;
    if (static_cast<s64>(m.width) <= room) {
      segCount += wordLen;
      x += static_cast<MInt32>(m.width);
      pos = wordEnd;
      continue;
    }
    // The pending text becomes a line and the same word is tried again from the left edge. pos
    // stays put, so no character is lost.
    if (segCount != 0) {
      const V3_ESTATUS r = Store(l, segStart, segCount, lineStart);
      if (r != V3_ENoError) return r;
      ++l->lineNum;
      x = lineStart;
      segStart = pos;
      segCount = 0;
      continue;
    }
    // A word wider than the line: the longest prefix that fits, at least one
    // character so that the layout goes on.
    u32 k = 0;
    s64 w = x;
    // The remainder of a cut word stays between pos and wordEnd, and the outer loop treats it as a
    // word of its own on the next line.
    while (k < wordLen) {
      const MUint cw = TextMeasure(l->text + pos + k, 1, l->style).width;
      if (k != 0 && w + cw > static_cast<s64>(l->right) + 1) break;
      w += cw;
      ++k;
    }
    const V3_ESTATUS r = Store(l, pos, k, lineStart);
    if (r != V3_ENoError) return r;
    pos += k;
    ++l->lineNum;
    x = lineStart;
    segStart = pos;
  }
  if (segCount != 0) return Store(l, segStart, segCount, lineStart);
  return V3_ENoError;
}

}  // namespace

u8 DM_TextStyle(const PP_S_TEXT_FORMAT* f) {
  if (f == nullptr) return 0;
  // The size occupies the low bits and the attributes the high ones, so they combine freely:
  // smallOrBig 0 with bold gives 0x18.
  u8 s = f->smallOrBig == 0 ? 8 : f->smallOrBig == 2 ? 4 : 0;
  if (f->bold) s |= 0x10;
  if (f->italic) s |= 0x20;
  if (f->underline) s |= 0x40;
  if (f->strikeThrough) s |= 0x80;
  return s;
}

// The search begins after start, so a break character at start belongs to the word it opens. In
// "ab cd" a start of 0 gives 2, and a start of 2 gives 0xFFFF.
u16 FindNextWordBreak(const UCS2* t, u16 len, u16 start) {
  if (t == nullptr || len == 0 || start >= len) return 0xFFFF;
  for (u32 k = start + 1u; k < len; ++k) {
    if (IsBreak(t[k])) return static_cast<u16>(k);
    // The character after a glue character is skipped, so a space directly behind a no-break space
    // does not end the word.
    if (IsGlue(t[k])) ++k;
  }
  return 0xFFFF;
}

// Counts up to the line feed without including it: in "ab\ncd" both start 0 and start 3 give 2.
u16 GetNumOfCharsInPara(const UCS2* t, u16 len, u16 start) {
  u32 k = start;
  while (t != nullptr && k < len && t[k] != '\n') ++k;
  return static_cast<u16>(k - (start < len ? start : len));
}

void DM_FreeTextLines(DM_S_TEXT_LINES* l) {
  if (l == nullptr) return;
  for (PP_S_LINK_LIST_NODE* p = l->pDispLines; p != nullptr;) {
    // The link is read before the node that holds it is released. The text behind pBuf belongs to
    // the caller and is left alone.
    PP_S_LINK_LIST_NODE* next = p->next;
    MMS_MemMgr_Deallocate(p->pData);
    MMS_MemMgr_Deallocate(p);
    p = next;
  }
  l->pDispLines = nullptr;
  l->totalNumOfLines = 0;
  l->startLineNum = l->endLineNum = 0;
}

V3_ESTATUS DM_SetTextNode(const UCS2* t, u16 n, u8 style, DM_S_TEXT_LINES* lines, MUint width,
                          const V3_MRegion* region) {
  if (lines == nullptr || region == nullptr) return V3_EBadArgument;
  // The old list goes first, so empty text leaves no lines behind. The arguments are checked
  // before that, and a bad call keeps the old lines.
  DM_FreeTextLines(lines);
  if (t == nullptr || n == 0) return V3_ENoError;
  Layout l{t, style, lines, nullptr, region->pTopLeft.uX, static_cast<MInt32>(region->pTopLeft.uX + width) - 1,
           region->pTopLeft.uY};
  u32 pos = 0;
  for (;;) {
    const u32 count = GetNumOfCharsInPara(t, n, static_cast<u16>(pos));
    V3_ESTATUS r = V3_ENoError;
    if (count != 0) {
      r = FormDispNodeForLTR(&l, pos, count);
    } else if (l.newLine) {
      r = Store(&l, pos - 1, 0, l.left);  // the line feed before it
    }
    if (r != V3_ENoError) {
      DM_FreeTextLines(lines);
      return r;
    }
    pos += count;
    if (pos >= n) break;
    // The line feed starts the next paragraph on a new line.
    ++pos;
    ++l.lineNum;
    l.newLine = true;
    // Text ending in a line feed gets an empty last line, so "a\n" has two lines.
    if (pos >= n) {
      r = Store(&l, pos - 1, 0, l.left);
      if (r != V3_ENoError) {
        DM_FreeTextLines(lines);
        return r;
      }
      break;
    }
  }
  lines->totalNumOfLines = lines->pDispLines != nullptr ? l.lineNum : 0;
  lines->textLineHeight = l.height;
  return V3_ENoError;
}

void DM_SetTextBoundary(DM_S_TEXT_LINES* l, E_LAYOUT_TYPE layout, const V3_MRegion* region, MInt32 p, MUint S,
                        MUint y) {
  // Line numbers start at 1, so 0 in both fields means no visible line; every early return below
  // leaves it that way, and DM_IsTextVisible tests for it.
  l->startLineNum = l->endLineNum = 0;
  const s64 n = l->totalNumOfLines, L = l->textLineHeight;
  if (n == 0 || L == 0 || region == nullptr) return;
  const s64 r = region->pTopLeft.uY;
  auto fromTop = [&] {
    if (p >= n * L) return;
    s64 start = (static_cast<s64>(y) + p - r) / L + 1;
    if (start < 1) start = 1;
    // One line more than fits whole, for a view that starts inside a line. With line height 20,
    // screen 100, equal tops and position 45, the range is 3 to 8, cut to the last line of shorter
    // text.
    const s64 v = static_cast<s64>(S) / L + 1;
    const s64 end = n - start < v ? n : start + v - 1;
    l->startLineNum = static_cast<u32>(start);
    l->endLineNum = static_cast<u32>(end);
  };
  if (layout != EImageTop) {
    fromTop();
    return;
  }
  if (p + static_cast<s64>(S) < r - static_cast<s64>(y)) return;
  if (r - static_cast<s64>(y) < p) {
    fromTop();
    return;
  }
  const s64 end = (static_cast<s64>(S) - (r - p - static_cast<s64>(y))) / L + 1;
  l->startLineNum = 1;
  l->endLineNum = static_cast<u32>(end < n ? end : n);
}

MBool DM_IsTextVisible(const DM_S_TEXT_LINES* l) {
  return (l != nullptr && l->startLineNum != 0 && l->endLineNum != 0) ? MTrue : MFalse;
}
