// Which text object of the displayed slide is highlighted in the viewer:
// the text on the screen, the first item of a new screen, and moving from
// item to item.
#include "ev0int.h"

namespace {

// Finds and marks the text object highlighted on the viewer's screen. DM_GetExtractObjList turns
// the visible lines into a range of character offsets, passes it to IdentifyExtractableItem for a
// new slide or to ExtractCursorMovement otherwise, and stores the outcome.
// DM_HighlightExtractObject and DM_DeHighlightExtractObject then draw or clear the marking.
// Offsets count characters from the start of the slide's text, with both ends of a range included,
// and line number 0 stands for no line.
const S_DISPLAY_TEXTDATA* Seg(const PP_S_LINK_LIST_NODE* p) { return static_cast<const S_DISPLAY_TEXTDATA*>(p->pData); }
u32 Nl(const S_DISPLAY_TEXTDATA* d) { return d->bNewLineCharPresent ? 1u : 0u; }

// Offset of the line's first character and its segment's character count.
s64 LineOffset(const DM_S_TEXT_LINES* l, u32 line, u32* chars) {
  s64 before = 0;
  *chars = 0;
  for (const PP_S_LINK_LIST_NODE* p = l->pDispLines; p != nullptr; p = p->next) {
    const S_DISPLAY_TEXTDATA* d = Seg(p);
    if (d->lineNum == line) {
      *chars = d->numOfChars;
      // The line break counts ahead of the line it opens: after a first line of 10 characters, a
      // second line with a break starts at offset 11.
      return before + Nl(d);
    }
    before += d->numOfChars + Nl(d);
  }
  // A line that is not found gives the length of the text and a character count of 0.
  return before;
}

// Offsets are stored in 16 bits, so values outside that range are held at its ends.
u16 U16(s64 v) { return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// First and last offset of an object, the last one included.
struct Bounds {
  s64 s, e;
};

struct Screen {
  // First and last visible offset, the end of the first visible line and the start of the last
  // one.
  s64 S, E, F, L;
  // With S 100, E 200 and F 120, an object from 110 to 250 counts because it starts in the first
  // line; one from 150 to 250 does not.
  bool StartsInView(Bounds b) const { return b.s >= S && (b.e <= E || b.s <= F); }
  // Holds for an object that reaches from the first line or above it into the last line or beyond.
  bool Spans(Bounds b) const { return b.s <= F && b.e >= L; }
  bool InView(Bounds b) const { return StartsInView(b) || Spans(b); }
};

Bounds Of(const EV_S_HIGHLIGHT_VIEW* v, const EV_S_TEXT_OBJ_DESC& d) {
  // The descriptor must point into the same text as the view, or the difference means nothing.
  const s64 s = d.StartOfObj - v->pText;
  return {s, s + d.LenOfObj - 1};
}

Screen ScreenOf(const EV_S_HIGHLIGHT_INFO* h) {
  return {h->uScreenStart, h->uScreenEnd, h->uFirstLineEnd, h->uLastLineStart};
}

}  // namespace

u32 getFirstVisibleLine(const EV_S_HIGHLIGHT_VIEW* v) {
  if (v == nullptr || v->pLines == nullptr) return 0;
  // Line positions include the layout's top, so it is added to the scroll position before
  // comparing.
  const s64 top = static_cast<s64>(v->scrollPosition) + v->layoutTop;
  for (const PP_S_LINK_LIST_NODE* p = v->pLines->pDispLines; p != nullptr; p = p->next)
    if (Seg(p)->topLeft.nY >= top) return Seg(p)->lineNum;
  return 0;
}

u32 getLastVisibleLine(const EV_S_HIGHLIGHT_VIEW* v) {
  if (v == nullptr || v->pLines == nullptr) return 0;
  const s64 bottom = static_cast<s64>(v->scrollPosition) + v->screenHeight + v->layoutTop;
  // A line counts only if it fits completely: with a bottom of 100 and a line height of 20, one at
  // 80 ends at 99 and fits, one at 81 does not. The last line that fits wins.
  u32 last = 0;
  for (const PP_S_LINK_LIST_NODE* p = v->pLines->pDispLines; p != nullptr; p = p->next)
    if (static_cast<s64>(Seg(p)->topLeft.nY) + v->pLines->textLineHeight - 1 < bottom) last = Seg(p)->lineNum;
  return last;
}

// The caller frees the record. It comes back cleared when no line is visible, and null when there
// is no memory.
S_SCREEN_INFO* DM_GetVisibleScreenInfo(const EV_S_HIGHLIGHT_VIEW* v) {
  auto* info = static_cast<S_SCREEN_INFO*>(MMS_MemMgr_Callocate(1, sizeof(S_SCREEN_INFO)));
  if (info == nullptr || v == nullptr || v->pLines == nullptr || v->pLines->pDispLines == nullptr) return info;
  const u32 first = getFirstVisibleLine(v), last = getLastVisibleLine(v);
  if (first == 0 || last == 0) return info;
  u32 firstChars = 0, lastChars = 0;
  const s64 firstOffset = LineOffset(v->pLines, first, &firstChars);
  const s64 lastOffset = LineOffset(v->pLines, last, &lastChars);
  info->startScrcursorOffsetBase = U16(firstOffset);
  // The count less one, because the range includes its last character.
  info->endoffirstLncursorOffsetBase = U16(firstOffset + firstChars - 1);
  info->startodlastLncursorOffsetBase = U16(lastOffset);
  info->endScrcursorOffsetBase =
      first == last ? info->endoffirstLncursorOffsetBase : U16(lastOffset + static_cast<s64>(lastChars) - 1);
  return info;
}

V3_ESTATUS IdentifyExtractableItem(const EV_S_HIGHLIGHT_VIEW* v, EV_S_EXTRACTABLE_IN_SLIDE* slide,
                                   EV_S_HIGHLIGHT_INFO* h) {
  if (v == nullptr || slide == nullptr || h == nullptr) return V3_EBadArgument;
  if (!v->bViewerMode) return V3_EInvalidState;
  // The old contents are released before the entry is overwritten, so the caller must pass one
  // that is cleared or properly filled.
  FreeExtractableInSlide(slide);
  *slide = EV_S_EXTRACTABLE_IN_SLIDE{};
  slide->omh.freeFunc = FreeExtractableInSlide;
  auto* info = static_cast<EV_S_TEXT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_TEXT_INFO)));
  if (info == nullptr) return V3_EOutOfMemory;
  info->omh.freeFunc = FreeTextInfo;
  slide->pTextInfo = info;
  if (v->pText == nullptr || v->numOfChars == 0) return V3_ENoError;
  const V3_ESTATUS r = GetTextObj(v->pText, v->numOfChars, info);
  // The search begins at index 1, so a list of fewer than two objects has nothing to highlight.
  if (r != V3_ENoError || info->NumOfObjects < 2) return r;
  const Screen sc = ScreenOf(h);
  h->uLenOfTxtObj = 0;
  for (u16 k = 1; k < info->NumOfObjects; ++k) {
    const Bounds b = Of(v, info->pTextObj[k]);
    if (!sc.InView(b)) continue;
    // The marking is cut to the screen: an object from 50 to 190 on a screen from 100 to 200
    // starts at 100 with length 91.
    const s64 from = b.s > sc.S ? b.s : sc.S;
    const s64 to = b.e < sc.E ? b.e : sc.E;
    h->uCursorPos = U16(from);
    h->uObjIndex = k;
    h->uLenOfTxtObj = to > from ? U16(to - from + 1) : 0;
    break;
  }
  return V3_ENoError;
}

V3_ESTATUS ExtractCursorMovement(const EV_S_HIGHLIGHT_VIEW* v, const EV_S_EXTRACTABLE_IN_SLIDE* slide,
                                 EV_S_HIGHLIGHT_INFO* h) {
  if (v == nullptr || h == nullptr) return V3_EBadArgument;
  if (!v->bViewerMode) return V3_EInvalidState;
  if (slide == nullptr || slide->pTextInfo == nullptr || slide->pTextInfo->NumOfObjects < 2 || v->pText == nullptr ||
      v->numOfChars == 0)
    return V3_ENoError;
  const EV_S_TEXT_INFO* info = slide->pTextInfo;
  const u16 n = info->NumOfObjects;
  const u8 mask = v->eHighlightExtractableText;
  // The view's mask selects which types of object may be highlighted.
  const auto enabled = [&](u16 k) { return (info->pTextObj[k].TextObjType & mask) != 0; };
  const Screen sc = ScreenOf(h);
  const s64 C = h->uCursorPos;
  // Position and length both 0 mean that there is no current item.
  const bool current = h->uCursorPos != 0 || h->uLenOfTxtObj != 0;
  // 1. The current item, or without one the first enabled item in view.
  u16 cur = 0;
  bool inView = false;
  Bounds b{0, -1};
  for (u16 k = 1; k < n; ++k) {
    // Set before the type is tested, because the steps after the loop use the bounds of the last
    // object looked at.
    b = Of(v, info->pTextObj[k]);
    if (!enabled(k)) continue;
    if (current ? (b.s <= C && C <= b.e) : sc.InView(b)) {
      cur = k;
      // Without a current item, the first one in view is taken as it is and no move follows.
      inView = !current;
      break;
    }
  }
  // 2, 3. Whether the object last looked at is on the screen.
  if (h->uLenOfTxtObj == 0 && sc.StartsInView(b)) inView = true;
  bool begun = false;
  if (!inView && sc.Spans(b)) {
    // An object covering the screen that already has the cursor at its visible start lets the move
    // go on; if the neighbour is off the screen, this object stays chosen.
    if ((b.s > sc.S ? b.s : sc.S) == C) {
      begun = true;
    } else {
      inView = true;
    }
  }
  // 4. The next or previous enabled item, when it is on the screen.
  if (!inView && cur != 0) {
    // Stays the current item when there is no enabled one further on in that direction.
    u16 candidate = cur;
    if (h->bIsForward) {
      for (u16 k = static_cast<u16>(cur + 1); k < n; ++k)
        if (enabled(k)) {
          candidate = k;
          break;
        }
    } else {
      // Stops at 1, so object 0 is not chosen and the unsigned index does not wrap.
      for (u16 k = static_cast<u16>(cur - 1); k >= 1; --k)
        if (enabled(k)) {
          candidate = k;
          break;
        }
    }
    if (sc.InView(Of(v, info->pTextObj[candidate]))) {
      cur = candidate;
      inView = true;
    }
  }
  // 5. The current item while it starts on the screen.
  if (!inView && cur != 0 && sc.StartsInView(Of(v, info->pTextObj[cur]))) inView = true;
  // With nothing to show, a length of 0 reports that no item is highlighted.
  if ((!inView && !begun) || cur == 0) {
    h->uLenOfTxtObj = 0;
    return V3_ENoError;
  }
  // 6.
  const Bounds c = Of(v, info->pTextObj[cur]);
  // The whole object is reported here, not cut to the screen as for a new slide.
  h->uCursorPos = U16(c.s);
  h->uObjIndex = cur;
  h->uLenOfTxtObj = c.e > c.s ? U16(c.e - c.s + 1) : 0;
  return V3_ENoError;
}

V3_ESTATUS DM_GetExtractObjList(const EV_S_HIGHLIGHT_VIEW* v, EV_S_EXTRACTABLE_IN_SLIDE* slide,
                                EV_S_HIGHLIGHT_INFO* stored, MBool bSlideChange) {
  if (v == nullptr || stored == nullptr) return V3_EBadArgument;
  S_SCREEN_INFO* scr = DM_GetVisibleScreenInfo(v);
  if (scr == nullptr) return V3_ENoError;
  // The search works on its own record, so a failure leaves the stored one untouched.
  auto* w = static_cast<EV_S_HIGHLIGHT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_HIGHLIGHT_INFO)));
  if (w == nullptr) {
    MMS_MemMgr_Deallocate(scr);
    return V3_EOutOfMemory;
  }
  w->uScreenStart = scr->startScrcursorOffsetBase;
  w->uScreenEnd = scr->endScrcursorOffsetBase;
  w->uFirstLineEnd = scr->endoffirstLncursorOffsetBase;
  w->uLastLineStart = scr->startodlastLncursorOffsetBase;
  const V3_ESTATUS r = bSlideChange ? IdentifyExtractableItem(v, slide, w) : ExtractCursorMovement(v, slide, w);
  if (r == V3_ENoError) {
    stored->uScreenStart = w->uScreenStart;
    stored->uScreenEnd = w->uScreenEnd;
    stored->uFirstLineEnd = w->uFirstLineEnd;
    stored->uLastLineStart = w->uLastLineStart;
    stored->uCursorPos = w->uCursorPos;
    stored->uLenOfTxtObj = w->uLenOfTxtObj;
    stored->uObjIndex = w->uObjIndex;
    stored->nCursorOffset = w->uCursorPos;
    // The anchor lies just past the item: position 100 with length 91 gives 191, and the cursor
    // stays at 100.
    stored->nAnchorOffset = static_cast<u16>(w->uCursorPos + w->uLenOfTxtObj);
  }
  MMS_MemMgr_Deallocate(w);
  MMS_MemMgr_Deallocate(scr);
  return r;
}

namespace {

V3_MRegion OnScreen(const DM_S_TEXT_REGION& r, MInt32 scroll) {
  // Turns a layout position into a screen position: 500 at scroll 450 becomes 50. The result is
  // held within 16 bits so that far-off lines do not wrap into view.
  const s64 y = static_cast<s64>(r.nY) - scroll;
  V3_MRegion out{};
  out.pTopLeft.uX = r.uX;
  out.pTopLeft.uY = static_cast<MInt16>(y < -0x8000 ? -0x8000 : y > 0x7FFF ? 0x7FFF : y);
  out.uHeight = r.uHeight;
  out.uWidth = r.uWidth;
  return out;
}

}  // namespace

V3_ESTATUS DM_HighlightExtractObject(const EV_S_HIGHLIGHT_VIEW* v, DM_S_TEXT_LINES* lines,
                                     EV_S_EXTRACTABLE_IN_SLIDE** extSlide, MInt32 anchor, MInt32 cursor, u16 index) {
  if (v == nullptr || lines == nullptr) return V3_EBadArgument;
  // This sets the flags and regions on the lines that the loop below reads, so it must come first.
  const V3_ESTATUS r = DM_HighlightRegion(lines, cursor, anchor, 0);
  if (r != V3_ENoError) return r;
  for (const PP_S_LINK_LIST_NODE* p = lines->pDispLines; p != nullptr; p = p->next) {
    if (Seg(p)->highlightFlag != EEVHighlight) continue;
    const V3_MRegion region = OnScreen(Seg(p)->highlightRegion, v->scrollPosition);
    DeviceHighlightRegion(&region, 1);
    DeviceMMSFocusChange(extSlide, EEVTextObj, index);
  }
  return V3_ENoError;
}

void DM_DeHighlightExtractObject(const EV_S_HIGHLIGHT_VIEW* v, DM_S_TEXT_LINES* lines) {
  if (v == nullptr || lines == nullptr) return;
  for (PP_S_LINK_LIST_NODE* p = lines->pDispLines; p != nullptr; p = p->next) {
    auto* d = static_cast<S_DISPLAY_TEXTDATA*>(p->pData);
    if (d->highlightFlag != EEVHighlight) continue;
    // Taken with the present scroll position and drawn before the flag and region are cleared,
    // since it is built from them.
    const V3_MRegion region = OnScreen(d->highlightRegion, v->scrollPosition);
    DeviceHighlightRegion(&region, 1);
    d->highlightFlag = EEVNoHighlight;
    d->highlightRegion = DM_S_TEXT_REGION{};
  }
  // The focus is given up even if no line was marked.
  DeviceMMSFocusChange(nullptr, EEVNoFocusedObj, 0);
}
