// Drawing the slide's text, cursor and guard band, shifted up by the scroll
// position and kept within the client area; the screen, title and scroll
// bar.
#include "ev0int.h"
#include "evview.h"

namespace {

MInt16 Y16(s64 y) { return static_cast<MInt16>(y < -0x8000 ? -0x8000 : y > 0x7FFF ? 0x7FFF : y); }
u16 U16(s64 v) { return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// Clears the part of [top, top + height) that lies in the client area.
void ClearClipped(const DM_S_DISPLAY* d, s64 left, s64 top, s64 height, s64 width) {
  const s64 lo = d->layoutTop, hi = static_cast<s64>(d->layoutTop) + d->screenHeight;
  const s64 a = top > lo ? top : lo, b = top + height < hi ? top + height : hi;
  if (b <= a || width <= 0) return;
  const V3_MRegion r{{static_cast<MInt16>(left), Y16(a)}, U16(b - a), U16(width)};
  DeviceMMSClearRegion(&r);
}

}  // namespace

V3_ESTATUS VM_ClearOffScreenBuffer(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr) return V3_EBadArgument;
  const V3_MRegion r{{static_cast<MInt16>(d->layoutLeft), static_cast<MInt16>(d->layoutTop)}, U16(d->screenHeight),
                     U16(d->screenWidth)};
  DeviceMMSClearRegion(&r);
  if (st != nullptr) st->bScreenCleared = MTrue;
  return V3_ENoError;
}

V3_ESTATUS VM_DrawText(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr || st == nullptr) return V3_EBadArgument;
  if (d->bSuspended) return V3_ENoError;
  const PP_S_SMIL_TEXT_OBJECT* t = d->pSlide != nullptr ? d->pSlide->pText : nullptr;
  if (st->textState == ERemove) {
    const DM_S_AREA& a = d->textRegion;
    ClearClipped(d, a.left, static_cast<s64>(a.top) - d->scrollPosition, a.height, a.width);
    st->textState = EInactive;
    return V3_ENoError;
  }
  if (st->textState != EActive) return V3_ENoError;
  st->textState = EInactive;
  if (d->lines.pDispLines == nullptr || t == nullptr) return V3_ENoError;
  const u8 style = DM_TextStyle(&t->txtFormat);
  const COLOR colour = t->txtColor;
  const u32 firstLine = static_cast<const S_DISPLAY_TEXTDATA*>(d->lines.pDispLines->pData)->lineNum;
  const u32 start = d->lines.startLineNum > firstLine ? d->lines.startLineNum : firstLine;
  const u32 end = d->lines.endLineNum;
  if (d->lines.startLineNum == 0 || end == 0 || start > end) return V3_ENoError;
  if (!st->bScreenCleared) VM_ClearOffScreenBuffer(d, st);
  for (const PP_S_LINK_LIST_NODE* p = d->lines.pDispLines; p != nullptr; p = p->next) {
    const auto* seg = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
    if (seg->lineNum < start) continue;
    if (seg->lineNum > end) break;
    const V3_MPoint at{seg->topLeft.uX, Y16(static_cast<s64>(seg->topLeft.nY) - d->scrollPosition)};
    DeviceMMSDrawText(&at, seg->pBuf, seg->numOfChars, style, &colour);
    if (seg->highlightFlag == EEVHighlight) {
      const DM_S_TEXT_REGION& h = seg->highlightRegion;
      const V3_MRegion r{{h.uX, Y16(static_cast<s64>(h.nY) - d->scrollPosition)}, h.uHeight, h.uWidth};
      DeviceHighlightRegion(&r, 1);
    }
  }
  st->bScreenCleared = MFalse;
  return V3_ENoError;
}

V3_ESTATUS VM_DrawCursor(DM_S_DISPLAY* d, VM_S_STATE* st) {
  if (d == nullptr || st == nullptr) return V3_EBadArgument;
  if (d->bSuspended || st->cursorState == EInactive) return V3_ENoError;
  const DM_S_CURSOR& c = d->cursor;
  const V3_MRegion r{{c.lineTop.uX, Y16(static_cast<s64>(c.lineTop.nY) - d->scrollPosition)},
                     U16(static_cast<s64>(c.lineBottom.nY) - c.lineTop.nY + 1),
                     U16(static_cast<s64>(c.lineBottom.uX) - c.lineTop.uX + 1)};
  if (st->cursorState == EActive) {
    DeviceHighlightRegion(&r, 1);
  } else {
    DeviceMMSClearRegion(&r);
  }
  st->cursorState = EInactive;
  return V3_ENoError;
}

V3_ESTATUS VM_DrawGuardBand(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  const DM_S_AREA& g = d->guardBand;
  s64 top = static_cast<s64>(g.top) - d->scrollPosition;
  s64 height = g.height;
  if (top < static_cast<s64>(d->layoutTop)) {
    height -= d->layoutTop - top;
    top = d->layoutTop;
  }
  if (height > 0 && top < static_cast<s64>(d->layoutTop) + d->screenHeight) ClearClipped(d, g.left, top, height, g.width);
  return V3_ENoError;
}

V3_ESTATUS VM_RefreshScreen(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  if (!d->bSuspended) DeviceUpdateScreen();
  return V3_ENoError;
}

void VM_UpdateRegion(DM_S_DISPLAY* d, const V3_MRegion* r) {
  if (d == nullptr || r == nullptr || d->bSuspended) return;
  const s64 lo = d->layoutTop, hi = static_cast<s64>(d->layoutTop) + d->screenHeight;
  s64 top = r->pTopLeft.uY, bottom = static_cast<s64>(r->pTopLeft.uY) + r->uHeight;
  top = top < lo ? lo : top > hi ? hi : top;
  bottom = bottom < lo ? lo : bottom > hi ? hi : bottom;
  if (bottom - top < 1) return;
  const V3_MRect rect{{r->pTopLeft.uX, Y16(top)}, {static_cast<MInt16>(r->pTopLeft.uX + r->uWidth), Y16(bottom)}};
  DeviceUpdateScreenRegion(&rect);
}

V3_ESTATUS VM_UpdateTitleBar(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  V3_ESTATUS r = V3_ENoError;
  if (d->bUpdateTitleBar) r = DeviceSetTitle(&d->titleInfo);
  d->titleInfo.txtTimeInfo = d->titleInfo.imgTimeInfo = d->titleInfo.sndTimeInfo = 0;
  d->bUpdateTitleBar = MFalse;
  return r;
}

V3_ESTATUS VM_SetScrollBarInfo(DM_S_DISPLAY* d) {
  if (d == nullptr) return V3_EBadArgument;
  V3_ESTATUS r = V3_ENoError;
  if (d->bEnableScrollBar) {
    r = DeviceEnableScroll();
    if (r == V3_ENoError) r = DeviceSetScroll(&d->scrollInfo);
  } else {
    r = DeviceDisableScroll();
  }
  d->eScrollPosUpdate = EEVScrollPosNoChange;
  return r;
}
