// Rendering of the visible lines of the display list.
#include "ems0int.h"
#include "emsdisp.h"
#include "emsnav.h"

// Walks the laid-out items of a message from a chosen line, turning their line-relative offsets
// into screen positions and tracking how much lies above and below the view. Render_Display is the
// way in: a request draws everything, flips the caret or advances an animation. The whole-screen
// path first refreshes focusItem through DisplayMgr_GetCursor, because caret, focus box and media
// code work from that copy. An item that does not fit entirely in AvailableRect is skipped rather
// than clipped. Highlights and carets are made by inverting pixels, so a second pass over the same
// area restores it.
ESTATUS Render_Object(const DisplayItem* item, DisplayView*, int lineY) {
  const int top = item->yOffset + lineY;
  if (item->yOffset == 0 || top < 0 || top + item->height + 1 > DL_RectHeight(&AvailableRect)) return ENoError;
  const MPoint at{(u16)(AvailableRect.topLeft.uX + item->x), (u16)(AvailableRect.topLeft.uY + top)};
  switch (item->kind) {
    case DI_TEXT: {
      if (item->chars == 0) return ENoError;
      DeviceDrawText(&at, item->text, item->chars, item->font);
      const MByte hl = item->el != nullptr ? item->el->highlight : 0;
      if (hl == 1) {
        const MRegion g{at, item->height, item->width};
        DL_InvertRegion(&g);
      } else if (hl == 2 && item->width > 0 && item->height > 0) {
        // An outline of four one-pixel strips. The side strips start one row down and are two rows
        // shorter, so the corners are not inverted twice and thereby restored: at height 10 the
        // top strip is row 0, the bottom row 9 and the sides rows 1 to 8.
        const MRegion edges[4] = {{at, 1, item->width},
                                  {{at.uX, (u16)(at.uY + item->height - 1)}, 1, item->width},
                                  {{at.uX, (u16)(at.uY + 1)}, (u16)(item->height > 2 ? item->height - 2 : 0), 1},
                                  {{(u16)(at.uX + item->width - 1), (u16)(at.uY + 1)},
                                   (u16)(item->height > 2 ? item->height - 2 : 0), 1}};
        for (const MRegion& g : edges) DL_InvertRegion(&g);
      }
      return ENoError;
    }
    case DI_PICTURE:
      return DL_DrawPicture(&at, &item->bits);
    default:
      return ENoError;
  }
}

namespace {
// A tag's place in the message; -1 for none (before the first tag).
int TagOrdinal(const DisplayView* v, const TInfo* tag) {
  // A null tag starts the loop on null, so it gives -1 just like a tag that is not in the list.
  int k = 0;
  for (const TInfo* t = tag != nullptr ? v->editor->ops->EMSInfoList : nullptr; t != nullptr; t = t->next, k++)
    if (t == tag) return k;
  return -1;
}
MUint Measure(const UCS2* text, MUint n, u16 font) {
  MUint w = 0, h = 0;
  // An empty run is 0 wide and never reaches the device.
  if (n != 0) DeviceTextMeasure(text, n, font, &w, &h);
  return w;
}
}  // namespace

// A selection across tags: inverts the part of the item it covers, the
// characters after the start cursor's up to and with the end cursor's; an
// object the start cursor stands on gets a column at its right edge.
void Render_HighlightObject(const DisplayItem* item, DisplayView* v, int lineY) {
  if (!v->selSpan || item->el == nullptr || item->kind == DI_START || item->kind == DI_END) return;
  const int top = item->yOffset + lineY;
  if (item->yOffset == 0 || top < 0 || top + item->height + 1 > DL_RectHeight(&AvailableRect)) return;
  // A start cursor before the first tag gives -1, which lies below each real ordinal, so the
  // selection then runs from the top of the message. An end of -1 selects nothing.
  const int at = TagOrdinal(v, item->el->tag), from = TagOrdinal(v, v->selFrom.tag), to = TagOrdinal(v, v->selTo.tag);
  if (at < 0 || at < from || at > to) return;
  u16 left = item->x, right = (u16)(item->x + item->width);
  if (item->kind == DI_TEXT) {
    if (item->chars == 0) return;
    const int first = item->el->firstChar, n = item->chars;
    // Turns message indexes into indexes within this item. With firstChar 10, a start index of 12
    // and an end index of 14 in the same tag, lo is 3 and hi is 5, so characters 13 and 14 are
    // inverted.
    const int lo = at == from ? v->selFrom.index + 1 - first : 0;
    const int hi = at == to ? v->selTo.index + 1 - first : n;
    // The selection may begin or end outside this run of the tag, so both bounds are held to 0..n.
    // An empty result means the run is untouched.
    const int a = lo < 0 ? 0 : lo > n ? n : lo, b = hi < 0 ? 0 : hi > n ? n : hi;
    if (b <= a) return;
    left = (u16)(item->x + Measure(item->text, (MUint)a, item->font));
    // When the selection reaches the last character, the item's own right edge stays in use
    // instead of a fresh measurement.
    if (b < n) right = (u16)(item->x + Measure(item->text, (MUint)b, item->font));
  } else if (at == from) {
    left = right > left ? (u16)(right - 1) : left;
  }
  // Keeps at least one column, so a selected object of zero width still shows.
  if (right <= left) right = (u16)(left + 1);
  const MRegion g{{(u16)(AvailableRect.topLeft.uX + left), (u16)(AvailableRect.topLeft.uY + top)}, item->height,
                  (u16)(right - left)};
  DL_InvertRegion(&g);
}

// Draws from firstVisibleLine downwards. y is the top of the current line, counted from the top of
// the first visible one, and firstLineOffset is subtracted at each use for a view that starts part
// way into a line. The scroll flags are stored even when reading or drawing fails.
ESTATUS Render_WholeScreen(DisplayView* v, u16* screenFlags) {
  DL_ClearDisplay();
  u16 flags = v->firstVisibleLine != 0 || v->firstLineOffset != 0 ? SF_ABOVE : 0;
  DisplayMgr_SetAtLineStart(v, v->firstVisibleLine);
  DisplayMgr_SetReadForward(v);
  int y = 0;
  u16 line = v->firstVisibleLine;
  // Items with a width set the line height; the height of zero-width items counts only when a line
  // holds nothing wider.
  u16 tallW = 0, tallZ = 0;
  ESTATUS r = ENoError;
  for (int guard = 0; guard < 0xFFFF; guard++) {
    DisplayItem it{};
    if ((r = DisplayMgr_Read(v, &it)) != ENoError) break;
    if (it.kind == DI_END) {
      // The end item closes the last line, so a last line too tall for the view still pushes y
      // past the limit and raises SF_BELOW.
      y += tallW + 2;
    } else if (it.line != line) {
      y += (tallW != 0 ? tallW : tallZ) + 2;
      tallW = tallZ = 0;
      line = it.line;
    }
    if (it.width > 0) {
      if (it.height > tallW) tallW = it.height;
    } else if (it.height > tallZ) {
      tallZ = it.height;
    }
    // With no offset and a view height of 60, a line starting at 59 gives 61 and ends the drawing,
    // while one starting at 58 is still tried.
    if (y - v->firstLineOffset + 2 > v->viewHeight) {
      flags |= SF_BELOW;
      break;
    }
    if (it.kind == DI_END) break;
    if ((r = Render_Object(&it, v, y - v->firstLineOffset)) != ENoError) break;
    // Has to follow the drawing, since it inverts the pixels that are there.
    Render_HighlightObject(&it, v, y - v->firstLineOffset);
  }
  if (screenFlags != nullptr) *screenFlags = flags;
  return r;
}

// Fills in the scroll bar's range by adding up line heights with a gap of 2 between lines. A quick
// pass covers valid elements up to the last visible line; unless it meets the end item, max is 0
// and quick stays 1 to say that the total is unknown.
ESTATUS Render_Size(DisplayView* v, SCROLLBAR* sb) {
  const bool quick = sb->quick != 0;
  DisplayMgr_SetAtLineStart(v, 0);
  DisplayMgr_SetReadForward(v);
  s32 total = 0;
  u16 line = 0, tallest = 0;
  bool topSet = false, known = false;
  sb->viewtop = 0;
  for (int guard = 0; guard < 0xFFFF; guard++) {
    // Tested before the read, so a quick pass stops at the first element that is not valid.
    if (quick && (EndOfList(v, v->readPos) || !v->readPos->valid)) break;
    DisplayItem it{};
    const ESTATUS r = DisplayMgr_Read(v, &it);
    if (r != ENoError) return r;
    if (it.kind == DI_START) continue;
    u16 itLine = it.line;
    // A paragraph break opening the message belongs to line 0.
    if (it.kind == DI_TEXT && it.text != nullptr && (it.text[0] == 10 || it.text[0] == 13) && it.line == 1 &&
        !EndOfList(v, it.el + 1) && it.el[1].valid && it.el[1].line == 1 && it.element == 1)
      itLine = 0;
    if (itLine != line) {
      total += tallest + 2;
      tallest = 0;
      line = itLine;
      if (quick && v->lastVisibleLine != 0xFFFF && line > v->lastVisibleLine) break;
    }
    if (!topSet && line >= v->firstVisibleLine) {
      sb->viewtop = (u32)(total - 2 > 0 ? total - 2 : 0);
      topSet = true;
    }
    if (it.kind == DI_END) {
      total += tallest;
      // When the view starts on the last line, viewtop is moved to the full height, equal to max.
      if (line == v->firstVisibleLine) sb->viewtop = (u32)total;
      sb->max = (u32)total;
      sb->quick = 0;
      known = true;
      break;
    }
    if (it.height > tallest) tallest = it.height;
  }
  if (!known) {
    sb->max = 0;
    sb->quick = 1;
  }
  u16 cw = 0, ch = 0;
  DL_GetClientMetrics(&cw, &ch);
  // A message known to fit the client height ends where its text ends; otherwise the bottom is one
  // view height below the top.
  sb->viewbottom = known && (u32)total <= ch ? sb->viewtop + (u32)total : sb->viewtop + DL_RectHeight(&AvailableRect);
  return ENoError;
}

// ---- The cursor's item and the focused object's media ----------------------------

int DisplayMgr_GetCursor(DisplayView* v, DisplayItem* item, u16* cursorChar) {
  DisplayElement* e = v->cursorElement;
  if (e == nullptr || EndOfList(v, e) || !e->valid) {
    *item = DisplayItem{};
    item->kind = DI_END;
    // The stale focus copy is replaced too, so caret and media code do not go on using an item the
    // cursor has left.
    v->focusItem = *item;
    v->cursorX = 0;
    v->cursorY = -1;
    return -1;
  }
  ExtractElement(v->list, e, item);
  v->focusItem = *item;
  if (cursorChar != nullptr) *cursorChar = v->cursorChar;
  // Holds a character index, not a pixel position; TextCaret measures the pixels itself.
  v->cursorX = v->cursorChar;
  u32 at = 0, top = 0;
  // cursorY is the distance between the tops of the cursor's line and the first visible line: tops
  // of 48 and 24 give 24. It is -1 when the cursor is above the view or a position cannot be had.
  // firstLineOffset is not included, so users subtract it.
  if (v->cursorLine < v->firstVisibleLine || DisplayMgr_GetLinePosition(v, v->cursorLine, &at) != ENoError ||
      DisplayMgr_GetLinePosition(v, v->firstVisibleLine, &top) != ENoError)
    v->cursorY = -1;
  else
    v->cursorY = (s16)(at - top);
  return item->line;
}

// Zeroing both handles makes a repeated call leave the device alone.
void Render_StopMediaPlaying(DisplayView* v) {
  if (v->animationTimer != 0) DeviceKillTimer(v->animationTimer);
  v->animationTimer = 0;
  v->frameIndex = 0;
  if (v->melodyId != 0) DeviceCancelMelody();
  v->melodyId = 0;
}

// Works from focusItem, so DisplayMgr_GetCursor must have run first. A timer is needed only for
// more than one frame, and whatever still runs is stopped before its handle is overwritten.
ESTATUS Render_StartMediaPlaying(DisplayView* v) {
  if ((v->cursorMode != 1 && v->cursorMode != 2) || v->focusItem.kind != DI_PICTURE) return ENoError;
  const DisplayItem& it = v->focusItem;
  v->repeatsLeft = it.repeat;
  v->frameIndex = 0;
  if (it.frames > 1) {
    if (v->animationTimer != 0) DeviceKillTimer(v->animationTimer);
    v->animationTimer = DeviceCreateTimer(it.duration, 0);
  }
  if (it.melodyFormat != EMelodyNone && it.melody != nullptr) {
    if (v->melodyId != 0) DeviceCancelMelody();
    v->melodyId = DevicePlayMelody(it.melodyFormat, it.melody, it.melodyLength);
  }
  return ENoError;
}

ESTATUS Render_NextFrame(DisplayView* v) {
  const DisplayItem& it = v->focusItem;
  if (it.kind != DI_PICTURE || it.frames == 0) return ENoError;
  v->frameIndex++;
  bool stop = false;
  // Repeats are counted on reaching the last frame. With 3 frames and a repeat of 2, the first
  // arrival at frame 2 lowers the count to 1 and the second stops there. A repeat of 0 is never
  // lowered, so it loops without end.
  if (v->frameIndex == it.frames - 1) {
    if (v->repeatsLeft == 1)
      stop = true;  // stays on its last frame
    else if (v->repeatsLeft != 0)
      v->repeatsLeft--;
  }
  if (v->frameIndex >= it.frames) v->frameIndex = 0;
  // Each frame sets up the timer for the next one. This comes before the visibility test below, so
  // an animation scrolled out of view keeps advancing.
  if (!stop) v->animationTimer = DeviceCreateTimer(it.duration, 0);
  // The focused item again, at its frame.
  const u32 frameBytes = ((u32)it.bits.uSize.uHeight * it.bits.uSize.uWidth * it.bits.uBitsPerPixel + 7) / 8;
  DisplayItem frame = it;
  frame.bits.pBytes = it.bits.pBytes != nullptr ? it.bits.pBytes + (u32)v->frameIndex * frameBytes : nullptr;
  u32 lineTop = 0, top = 0;
  // The values are unsigned, so a line above the view must be turned away before the subtraction
  // below would wrap.
  if (DisplayMgr_GetLinePosition(v, it.line, &lineTop) != ENoError ||
      DisplayMgr_GetLinePosition(v, v->firstVisibleLine, &top) != ENoError || lineTop < top)
    return ENoError;
  return Render_Object(&frame, v, (int)(lineTop - top) - v->firstLineOffset);
}

// ---- The cursor and the display by request ------------------------------------------

namespace {

// Both corners are included, hence the + 1 in each size. Negative corners are refused because the
// u16 casts would turn them into large positions.
void InvertedLine(int x1, int y1, int x2, int y2) {
  if (x2 < x1 || y2 < y1 || x1 < 0 || y1 < 0) return;
  const MRegion g{{(u16)x1, (u16)y1}, (u16)(y2 - y1 + 1), (u16)(x2 - x1 + 1)};
  DL_InvertRegion(&g);
}

void StartOfFileCaret(DisplayView* v) {
  const DisplayElement& first = v->list[0];
  const MUint h = DL_GetFontHeight(v->editor != nullptr ? v->editor->format : 0);
  const int x = first.x > 0 ? first.x - 1 : 0;
  const int y = first.yOffset - v->firstLineOffset;
  InvertedLine(x, y, x + DeviceGetCursorWidth() - 1, y + (int)h - 1);
}

void TextCaret(DisplayView* v) {
  const DisplayItem& it = v->focusItem;
  const DisplayElement* e = it.el;
  MUint w = 0;
  if (it.chars > 0) {
    // The caret stands after character cursorChar, so that character is measured too: cursorChar 4
    // in a run of 10 measures 5 characters. The count is held to the run's length.
    const MUint upTo = v->cursorChar + 1u < it.chars ? v->cursorChar + 1u : it.chars;
    MUint h = 0;
    DeviceTextMeasure(it.text, upTo, it.font, &w, &h);
    if (upTo < it.chars && it.text[upTo] == ' ') w++;
    // At the end of a run the caret moves one column further right, unless more text follows on
    // the same line, where it would cover the next character.
    if (upTo == it.chars && e != nullptr && !EndOfList(v, e + 1) &&
        (!e[1].valid || e[1].line != e->line || e[1].type != DE_TEXT))
      w++;
  }
  int x = it.x + (int)w - 1;
  if (x > AvailableRect.bottomRight.uX) x = AvailableRect.bottomRight.uX;
  if (x < 0) x = 0;
  const int y = it.yOffset + v->cursorY - v->firstLineOffset;
  InvertedLine(x, y, x + DeviceGetCursorWidth() - 1, y + DL_GetFontHeight((u16)(it.font & 12)) - 1);
}

void NonTextCaret(DisplayView* v) {
  const DisplayItem& it = v->focusItem;
  // Leaves one free column beside the object: at x 20 and width 16 it fills columns 20 to 35 and
  // the caret starts at 37.
  const int x = it.x + it.width + 1;
  const int top = it.yOffset + v->cursorY - v->firstLineOffset;
  InvertedLine(x, top > 0 ? top - 1 : 0, x + DeviceGetCursorWidth() - 1, top + it.height + 1);
}

void FocusBox(DisplayView* v) {
  const DisplayItem& it = v->focusItem;
  if (v->cursorY < 0) return;
  // The box runs one pixel outside the item on each side, so x 10 and width 16 give columns 9 and
  // 26. If a side falls outside the area, no box is drawn at all.
  const int left = it.x - 1, top = it.yOffset + v->cursorY - v->firstLineOffset - 1;
  const int right = it.x + it.width, bottom = it.yOffset + v->cursorY - v->firstLineOffset + it.height;
  if (left < 0 || top < 0 || right > AvailableRect.bottomRight.uX - AvailableRect.topLeft.uX ||
      bottom > AvailableRect.bottomRight.uY - AvailableRect.topLeft.uY)
    return;
  const MPoint a{(u16)left, (u16)top}, b{(u16)right, (u16)bottom};
  DeviceDrawFocusLine(&a, &b);
}

void DrawScroll(u16 flags) { DL_DrawScrollBar(flags); }

}  // namespace

// The same call shows and hides the caret, so calls must stay paired with what is on screen.
// blinkPhase flips in each mode, even where nothing is drawn.
void Render_ToggleCursor(DisplayView* v) {
  switch (v->cursorMode) {
    case 1:
      if (v->cursorElement == v->list || v->focusItem.kind == DI_START)
        StartOfFileCaret(v);
      else if (v->focusItem.kind == DI_TEXT)
        TextCaret(v);
      else
        NonTextCaret(v);
      break;
    case 2:
      if (!View_NothingIsInFocus(v)) FocusBox(v);
      break;
    case 3:
      if (v->selCount == 0 && !v->selSpan && v->firstVisibleLine == 0 && v->firstLineOffset == 0) StartOfFileCaret(v);
      break;
    default:
      break;
  }
  v->blinkPhase ^= 1;
}

void Render_StopCursorBlinking(DisplayView* v) {
  if (v->blinkTimer != 0) DeviceKillTimer(v->blinkTimer);
  v->blinkTimer = 0;
}

void Render_StartCursorBlinking(DisplayView* v) {
  // Stopping first keeps a single timer alive, whose handle is the one in blinkTimer.
  Render_StopCursorBlinking(v);
  if (v->cursorMode == 1) v->blinkTimer = DeviceCreateTimer(BLINK_MS, 0);
}

ESTATUS Render_Display(DisplayView* v) {
  switch (v->renderRequest) {
    case RR_WHOLE: {
      // Must be read before DisplayMgr_GetCursor overwrites focusItem, or a change of focus could
      // not be noticed.
      const u16 before = v->focusItem.element;
      DisplayItem it{};
      (void)DisplayMgr_GetCursor(v, &it, nullptr);
      const bool changed = it.element != before;
      if (changed) {
        v->frameIndex = 0;
        Render_StopMediaPlaying(v);
      }
      if (v->cursorMode == 0) Render_StopMediaPlaying(v);
      ESTATUS r = Render_WholeScreen(v, &v->screenFlags);
      if (r == ENoError) {
        // A freshly drawn screen carries no caret, so the phase is cleared before the toggle draws
        // it and sets the bit again.
        v->blinkPhase &= (MByte)~1;
        Render_ToggleCursor(v);
        // Media restart only when the focus moved to another element, so scrolling or redrawing
        // does not begin a melody again.
        if (changed) r = Render_StartMediaPlaying(v);
        Render_StartCursorBlinking(v);
      }
      if (Navigator_IsClientActive()) DrawScroll(v->screenFlags);
      if (r == ENoError) DL_RefreshDisplay();
      return r;
    }
    case RR_BLINK:
      if (v->cursorMode == 1) {
        Render_ToggleCursor(v);
        Render_StartCursorBlinking(v);
      }
      DL_RefreshDisplay();
      return ENoError;
    case RR_FRAME: {
      // This timer has run out; clearing its handle keeps later code from killing it, and
      // Render_NextFrame stores a new one if the animation goes on.
      v->animationTimer = 0;
      if (v->focusItem.kind != DI_PICTURE) {
        DrawScroll(v->screenFlags);
        return ENoError;
      }
      const ESTATUS r = Render_NextFrame(v);
      DrawScroll(v->screenFlags);
      if (r == ENoError) DL_RefreshDisplay();
      return r;
    }
    default:
      DL_RefreshDisplay();
      return ENoError;
  }
}
