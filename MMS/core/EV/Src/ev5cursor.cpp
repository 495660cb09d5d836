// The editing cursor on the display lines, moving it a line up or down, the
// start and end of its line, and the selection highlight.
#include "ev0int.h"
#include "evlines.h"

namespace {

const S_DISPLAY_TEXTDATA* Seg(const PP_S_LINK_LIST_NODE* p) { return static_cast<const S_DISPLAY_TEXTDATA*>(p->pData); }
// A line feed belongs to the segment it opens and comes before the segment's characters. It takes
// one place in the text offset but is not counted in numOfChars.
u32 Nl(const S_DISPLAY_TEXTDATA* d) { return d->bNewLineCharPresent ? 1u : 0u; }

// Gives 0 for an empty run without calling the device, so callers can ask for the width before the
// first character.
MUint Width(const UCS2* t, MUint count, u8 style) {
  MUint w = 0, h = 0;
  if (count != 0) DeviceMMSTextMeasure(t, count, style, &w, &h);
  return w;
}

// The bottom row is inclusive: y 20 with height 16 gives rows 20 to 35. Both line fields take the
// new line, so at the next placement prevLineNum still names the line the cursor comes from.
void Place(DM_S_CURSOR* c, MInt32 x, MInt32 y, u32 line, MUint height) {
  c->lineTop.uX = c->lineBottom.uX = static_cast<MInt16>(x);
  c->lineTop.nY = y;
  c->lineBottom.nY = y + static_cast<MInt32>(height) - 1;
  c->lineNum = c->prevLineNum = line;
}

// Characters before the line (line feeds included) and its first segment.
s64 Before(const DM_S_TEXT_LINES* l, u32 line, const PP_S_LINK_LIST_NODE** first) {
  s64 before = 0;
  *first = nullptr;
  for (const PP_S_LINK_LIST_NODE* p = l->pDispLines; p != nullptr; p = p->next) {
    const S_DISPLAY_TEXTDATA* d = Seg(p);
    // Stops at the first segment at or past the line, which relies on line numbers never falling
    // along the list. If the line has no segment, first stays null and the sum covers the text
    // before it.
    if (d->lineNum >= line) {
      if (d->lineNum == line) *first = p;
      break;
    }
    before += d->numOfChars + Nl(d);
  }
  return before;
}

// Finds the offset on the target line whose x is closest to the cursor's present x, adding up
// character widths from the left edge of the line's first segment.
MInt32 NearestOnLine(const DM_S_TEXT_LINES* l, const DM_S_CURSOR* c, u32 target, u8 style) {
  const PP_S_LINK_LIST_NODE* first = nullptr;
  s64 offset = Before(l, target, &first);
  if (first == nullptr) return static_cast<MInt32>(offset);
  const S_DISPLAY_TEXTDATA* d = Seg(first);
  // Steps over the line feed, so the first candidate is the place before the line's first visible
  // character.
  offset += Nl(d);
  const s64 cx = c->lineTop.uX;
  s64 x = d->topLeft.uX;
  s64 best = 0, bestDist = x > cx ? x - cx : cx - x;
  for (u32 k = 1; k <= d->numOfChars; ++k) {
    x += Width(d->pBuf + k - 1, 1, style);
    const s64 dist = x > cx ? x - cx : cx - x;
    // A tie goes to the later character: with x 15 and characters 10 wide from 0, offsets 1 and 2
    // are both 5 away and 2 wins.
    if (dist <= bestDist) {
      best = k;
      bestDist = dist;
    }
  }
  return static_cast<MInt32>(offset + best);
}

}  // namespace

// Turns a text offset into a pixel position and line number. The event matters where one offset
// fits two places, at the end of a wrapped line and the start of the next.
void DM_SetDisplayCursorPosition(const DM_S_TEXT_LINES* l, DM_S_CURSOR* c, const V3_MRegion* region, u8 style,
                                 MInt32 offset, V3_EVENT_ID event) {
  if (l == nullptr || c == nullptr || region == nullptr) return;
  if (event == V3_EBNX_EditSelectStart || event == V3_EBNX_EditSelectCancel) return;
  // Line numbers start at 1, so a cursor already on the last line stays where it is.
  if (event == V3_EBNX_CursorDown && l->totalNumOfLines != 0 && c->lineNum >= l->totalNumOfLines) return;
  const MInt32 left = region->pTopLeft.uX;
  const MInt32 rightPlusOne = left + region->uWidth;
  if (l->pDispLines == nullptr || offset <= 0) {
    Place(c, left, region->pTopLeft.uY, 1, l->textLineHeight);
    return;
  }
  s64 before = 0;
  const PP_S_LINK_LIST_NODE* p = l->pDispLines;
  // Needs no null test: the list is not empty here, and the loop goes on only when a next segment
  // exists.
  for (;; p = p->next) {
    const S_DISPLAY_TEXTDATA* d = Seg(p);
    const s64 start = before + Nl(d);
    const s64 end = start + d->numOfChars;
    const PP_S_LINK_LIST_NODE* next = p->next;
    if (offset > end && next != nullptr) {
      before = end;
      continue;
    }
    MInt32 x;
    // With no line feed between two segments, the end of one and the start of the next share an
    // offset. If "abcdef" wraps after "abc", offset 3 is both after c and before d.
    if (offset == end && next != nullptr && !Seg(next)->bNewLineCharPresent) {
      const u32 prev = c->prevLineNum;
      const bool adjacent = d->lineNum + 1 == prev || prev + 1 == d->lineNum;
      bool toNext = false;
      switch (event) {
        case V3_EBNX_CursorLeft:
        case V3_EBNX_CursorRight: toNext = true; break;
        case V3_EBNX_CursorUp:
        case V3_EBNX_CursorDown: toNext = !adjacent; break;
        case V3_EBNX_StartOfLine:
        case V3_EBNX_EndOfLine: toNext = d->lineNum != c->lineNum; break;
        default: break;
      }
      if (toNext) {
        d = Seg(next);
        x = d->topLeft.uX;
        // The column just right of the region is outside it, so a cursor there moves back one
        // pixel.
        if (x == rightPlusOne) --x;
        Place(c, x, d->topLeft.nY, d->lineNum, l->textLineHeight);
        return;
      }
    }
    // An offset past the end of the text can only reach the last segment, and is cut to that
    // segment's end.
    const s64 k = offset < start ? 0 : (offset > end ? end - start : offset - start);
    x = d->topLeft.uX + static_cast<MInt32>(Width(d->pBuf, static_cast<MUint>(k), style));
    if (x == rightPlusOne) --x;
    Place(c, x, d->topLeft.nY, d->lineNum, l->textLineHeight);
    return;
  }
}

// Gives a text offset, not a position. The result is -1 for a focused image, missing input or the
// last line, and 0 for a focused sound.
MInt32 DM_GetNewCursorPositionDown(const DM_S_TEXT_LINES* l, const DM_S_CURSOR* c, DM_E_FOCUS focus, u8 style) {
  if (focus == EDMFocusImage) return -1;
  if (focus == EDMFocusSound) return 0;
  if (l == nullptr || c == nullptr || l->pDispLines == nullptr || c->lineNum >= l->totalNumOfLines) return -1;
  return NearestOnLine(l, c, c->lineNum + 1, style);
}

MInt32 DM_GetNewCursorPositionUp(const DM_S_TEXT_LINES* l, const DM_S_CURSOR* c, DM_E_FOCUS focus, u8 style) {
  if (focus == EDMFocusImage) return -1;
  if (focus == EDMFocusSound) return 0;
  if (l == nullptr || c == nullptr || l->pDispLines == nullptr || c->lineNum <= 1) return -1;
  return NearestOnLine(l, c, c->lineNum - 1, style);
}

MInt32 SetCursorToBeginOrEndOfLine(const DM_S_TEXT_LINES* l, const DM_S_CURSOR* c, V3_EVENT_ID event) {
  if (l == nullptr || c == nullptr || l->pDispLines == nullptr) return -1;
  if (c->lineNum < Seg(l->pDispLines)->lineNum) return -1;
  const PP_S_LINK_LIST_NODE* first = nullptr;
  s64 offset = Before(l, c->lineNum, &first);
  if (event == V3_EBNX_StartOfLine) return static_cast<MInt32>(offset + (first != nullptr ? Nl(Seg(first)) : 0));
  if (event != V3_EBNX_EndOfLine) return -1;
  // A line may consist of several segments, so the end is summed over all that carry its number.
  for (const PP_S_LINK_LIST_NODE* p = first; p != nullptr && Seg(p)->lineNum == c->lineNum; p = p->next)
    offset += Seg(p)->numOfChars + Nl(Seg(p));
  return static_cast<MInt32>(offset);
}

// Marks the characters from the lower offset up to, but not including, the higher one, whichever
// end the cursor is on. Segments outside the range keep their earlier marks, so call
// DM_ClearHighlight first when the selection changes.
V3_ESTATUS DM_HighlightRegion(DM_S_TEXT_LINES* l, MInt32 cursor, MInt32 anchor, u8 style) {
  if (l == nullptr || l->pDispLines == nullptr || cursor == anchor) return V3_ENoError;
  const s64 lo = cursor < anchor ? cursor : anchor;
  const s64 hi = cursor < anchor ? anchor : cursor;
  s64 before = 0;
  for (PP_S_LINK_LIST_NODE* p = l->pDispLines; p != nullptr && before < hi; p = p->next) {
    auto* d = static_cast<S_DISPLAY_TEXTDATA*>(p->pData);
    const s64 start = before + Nl(d);
    const s64 end = start + d->numOfChars;
    before = end;
    // Cuts the selection to this segment. With a segment holding offsets 10 to 15 and a selection
    // from 12 to 20, a is 12 and b is 15: three characters are measured, and the region starts
    // after the width of the first two.
    const s64 a = lo > start ? lo : start;
    const s64 b = hi < end ? hi : end;
    if (a >= b) continue;
    MUint w = 0, h = 0;
    DeviceMMSTextMeasure(d->pBuf + (a - start), static_cast<MUint>(b - a), style, &w, &h);
    d->highlightFlag = EEVHighlight;
    d->highlightRegion.uX =
        static_cast<MInt16>(d->topLeft.uX + static_cast<MInt32>(Width(d->pBuf, static_cast<MUint>(a - start), style)));
    d->highlightRegion.nY = d->topLeft.nY;
    d->highlightRegion.uWidth = static_cast<u16>(w);
    d->highlightRegion.uHeight = static_cast<u16>(h);
  }
  return V3_ENoError;
}

void DM_ClearHighlight(DM_S_TEXT_LINES* l) {
  if (l == nullptr) return;
  for (PP_S_LINK_LIST_NODE* p = l->pDispLines; p != nullptr; p = p->next) {
    auto* d = static_cast<S_DISPLAY_TEXTDATA*>(p->pData);
    d->highlightFlag = EEVNoHighlight;
    d->highlightRegion = DM_S_TEXT_REGION{};
  }
}
