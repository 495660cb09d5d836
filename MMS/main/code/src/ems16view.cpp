// The view's window over the display list: visible lines and scrolling.
#include "ems0int.h"
#include "emsdisp.h"
#include "emsedit.h"

// Puts the window at the top with no lines known yet: 0xFFFF in firstVisibleLine means nothing is
// shown, and in lastLine that the end has not been met. The scroll step is a fifth of the height,
// so a view of 60 pixels moves by 12.
void View_Preset(DisplayView* v) {
  v->topLineY = 0;
  DL_Reset();
  v->viewWidth = DL_RectWidth(&AvailableRect);
  v->viewHeight = DL_RectHeight(&AvailableRect);
  v->scrollStep = (u16)(v->viewHeight / 5);
  v->firstLine = 0;
  v->lastLine = 0xFFFF;
  v->linesOnScreen = 0;
  v->firstVisibleLine = 0xFFFF;
  v->firstLineOffset = 0;
  v->firstLineHeight = 0;
  v->lastVisibleLine = 0xFFFF;
  v->overflow = 0;
  v->horizontalAim = 0;
}

// Switches the cursor off when its line leaves the window. On its return, mode 2 gets cursor mode
// 1 and other modes get 2; a cursor already on keeps its mode.
void View_UpdateCursor(DisplayView* v) {
  const bool visible = v->cursorLine != 0xFFFF && v->firstVisibleLine != 0xFFFF &&
                       v->cursorLine >= v->firstVisibleLine && v->cursorLine <= v->lastVisibleLine;
  if (!visible)
    v->cursorMode = 0;
  else if (v->cursorMode == 0)
    v->cursorMode = v->mode == 2 ? 1 : 2;
}

// Recomputes the window from firstVisibleLine and firstLineOffset, which the caller sets
// beforehand. Line heights are added up until they cover the view plus the part of the first line
// hidden above it.
ESTATUS View_Update(DisplayView* v) {
  u16 line = v->firstVisibleLine;
  u32 total = 0;
  v->linesOnScreen = 0;
  for (;;) {
    u16 h = 0;
    const ESTATUS r = DisplayMgr_GetLineHeight(v, line, &h);
    if (r == EBadArgument) {
      // The message ends before this line.
      v->lastLine = v->lastVisibleLine;
      v->overflow = 0;
      break;
    }
    if (r != ENoError) return r;
    v->linesOnScreen++;
    v->lastVisibleLine = line;
    if (line == v->firstVisibleLine) {
      const ESTATUS p = DisplayMgr_GetLinePosition(v, line, &v->topLineY);
      if (p != ENoError) return p;
      v->firstLineHeight = (u16)(h + 2);
    }
    total += h;
    if ((u32)v->viewHeight + v->firstLineOffset > total && line < 0xFFFE) {
      line++;
      continue;
    }
    v->lastLine = 0xFFFF;
    // Pixels cut off at the bottom, plus 2. Four lines of 18 in a view of 60 give 72 - 60 + 2 =
    // 14. Even an exact fit gives 2, so zero is left to mean that the message ended inside the
    // window.
    v->overflow = (u16)(total - ((u32)v->viewHeight + v->firstLineOffset) + 2);
    break;
  }
  View_UpdateCursor(v);
  return ENoError;
}

// Moves the window one step down: within the first line if that is taller than the view, otherwise
// to the next line. *scrolled stays 0 when the end is already in full view.
ESTATUS View_ScrollDown(DisplayView* v, MBool* scrolled) {
  *scrolled = 0;
  if (v->lastVisibleLine == v->lastLine && v->overflow == 0) return ENoError;
  if (v->firstLineHeight > v->viewHeight && v->firstLineHeight - v->firstLineOffset > v->scrollStep) {
    // The last step inside a tall line is shortened to what is still hidden. A line of height 98
    // in a view of 60 has overflow 40, 28, 16 and 4, so it moves by 12 three times and then by 4.
    const u16 by = v->overflow > 0 && v->overflow < v->scrollStep ? v->overflow : v->scrollStep;
    v->firstLineOffset = (u16)(v->firstLineOffset + by);
  } else {
    v->firstVisibleLine++;
    v->firstLineOffset = 0;
  }
  *scrolled = 1;
  return View_Update(v);
}

ESTATUS View_ScrollUp(DisplayView* v, MBool* scrolled) {
  *scrolled = 0;
  if (v->firstVisibleLine <= v->firstLine && v->firstLineOffset == 0) return ENoError;
  if (v->firstLineOffset != 0) {
    // The subtraction is unsigned, so an offset no larger than one step goes straight to zero.
    v->firstLineOffset = v->firstLineOffset > v->scrollStep ? (u16)(v->firstLineOffset - v->scrollStep) : 0;
  } else {
    v->firstVisibleLine--;
    u16 h = 0;
    const ESTATUS r = DisplayMgr_GetLineHeight(v, v->firstVisibleLine, &h);
    if (r != ENoError) return r;
    v->firstLineHeight = h;
    // A tall line is entered from below, with only its last step showing: height 98 and step 12
    // give offset 86.
    v->firstLineOffset = h <= v->viewHeight ? 0 : (u16)(h - v->scrollStep);
  }
  *scrolled = 1;
  return View_Update(v);
}

bool View_ScrollUpRequired(const DisplayView* v) { return v->cursorLine < v->firstVisibleLine; }
// A cursor line of 0xFFFF means no line and would otherwise compare as below the window.
bool View_ScrollDownRequired(const DisplayView* v) {
  return v->cursorLine != 0xFFFF && v->cursorLine > v->lastVisibleLine;
}
// The cursor's line is the last one in the window and its lower part is cut off.
bool View_PartialScrollDownRequired(const DisplayView* v) {
  return v->cursorLine == v->lastVisibleLine && v->overflow != 0;
}

// ---- Focus in view mode ---------------------------------------------------------

namespace {

bool ModeValid(const DisplayView* v) { return v->mode == 1 || v->mode == 2; }

// The mark lives in the Format of the message's own text tag, the same field BuildList reads as
// the font, so it has to be taken off again when the focus leaves. Tags other than text carry no
// mark.
void Mark(TInfo* tag, bool on) {
  if (tag == nullptr || TagAccessor_GetBaseType(tag) != BT_TEXT) return;
  if (on)
    tag->u.FText.Format |= FOCUS_MARK;
  else
    tag->u.FText.Format &= (MByte)~FOCUS_MARK;
}

// The start element doubles as the sign for no focus, which is what View_NothingIsInFocus tests.
void Nothing(DisplayView* v) {
  v->cursorElement = v->list;
  v->cursorChar = 0;
  v->cursorLine = 0;
}

}  // namespace

bool View_NothingIsInFocus(const DisplayView* v) { return v->cursorElement == nullptr || v->cursorElement == v->list; }

void View_ResetFocus(DisplayView* v) {
  // The mark must go first, because Nothing drops the element that leads to the tag.
  if (!View_NothingIsInFocus(v)) Mark(v->cursorElement->tag, false);
  Nothing(v);
}

bool View_IsCursorItemVisibleOnScreen(const DisplayView* v) {
  return !View_NothingIsInFocus(v) && v->firstVisibleLine != 0xFFFF && v->cursorLine >= v->firstVisibleLine &&
         v->cursorLine <= v->lastVisibleLine;
}

// A search starts at the focused element, or without one at the edge of the window it will move
// away from.
void View_SetDisplayReadPos(DisplayView* v, MBool forward) {
  if (!View_NothingIsInFocus(v))
    v->readPos = v->cursorElement;
  else if (forward)
    DisplayMgr_SetAtLineStart(v, v->firstVisibleLine);
  else
    DisplayMgr_SetAtLineEnd(v, v->lastVisibleLine);
  v->readForward = forward;
}

// Besides answering, this already moves the mark from the old tag to the new one, so a result of 1
// must be followed by View_MoveFocus. Further elements of the focused tag are refused, so text
// spread over several lines counts as one stop.
MBool View_QueryMoveFocus(DisplayView* v, const DisplayItem*, const DisplayItem* item) {
  TInfo* tag = item->el != nullptr ? item->el->tag : nullptr;
  TInfo* focused = View_NothingIsInFocus(v) ? nullptr : v->cursorElement->tag;
  if (tag == nullptr || tag == focused || !TagAccessor_IsFocusableTag(tag)) return 0;
  Mark(focused, false);
  Mark(tag, true);
  return 1;
}

void View_MoveFocus(DisplayView* v, const DisplayItem* item) {
  v->cursorMode = 2;
  v->cursorElement = item->el;
  v->cursorChar = 0;
  v->cursorLine = item->line;
  DeviceFocusChange(TagAccessor_IsExtractableTag(item->el->tag));
}

// The focused tag may cover several lines, and one element of it inside the window is enough to
// keep the focus, even if cursorLine itself is outside.
void View_UpdateFocusableItemIfNotVisibleOnScreen(DisplayView* v) {
  if (View_NothingIsInFocus(v)) return;
  const TInfo* tag = v->cursorElement->tag;
  for (MUint k = 1; k < v->capacity && v->list[k].valid; k++)
    if (v->list[k].tag == tag && v->list[k].line >= v->firstVisibleLine && v->list[k].line <= v->lastVisibleLine)
      return;
  View_ResetFocus(v);
  DeviceFocusChange(0);
}

namespace {

// Reads item by item from the focus until one accepts it. With anyLine 0 the search stays inside
// the window, and afterwards a focus that is off the screen is dropped. Finding nothing is no
// error: *moved stays 0.
ESTATUS FocusSearch(DisplayView* v, MBool* moved, MBool anyLine, MBool forward) {
  *moved = 0;
  const bool had = !View_NothingIsInFocus(v);
  View_SetDisplayReadPos(v, forward);
  DisplayItem it{}, previous{};
  ESTATUS r = ENoError;
  if (had && (r = DisplayMgr_Read(v, &it)) != ENoError) return r;  // the focused item itself
  for (int guard = 0; guard < 0xFFFF; guard++) {
    previous = it;
    if ((r = DisplayMgr_Read(v, &it)) != ENoError) return r;
    if (forward && it.kind == DI_END) break;
    if (!forward && it.kind == DI_START) break;
    if (!anyLine) {
      // A last line that is partly hidden is not searched, unless it is the only line shown. The
      // backward case treats a partly hidden first line alike.
      if (forward && (it.line > v->lastVisibleLine ||
                      (it.line == v->lastVisibleLine && v->overflow != 0 && v->lastVisibleLine != v->firstVisibleLine)))
        break;
      if (!forward && (it.line < v->firstVisibleLine || (it.line == v->firstVisibleLine && v->firstLineOffset != 0 &&
                                                          v->firstVisibleLine != v->lastVisibleLine)))
        break;
    }
    if (View_QueryMoveFocus(v, &previous, &it)) {
      View_MoveFocus(v, &it);
      *moved = 1;
      break;
    }
  }
  if (!anyLine) View_UpdateFocusableItemIfNotVisibleOnScreen(v);
  return ENoError;
}

// Focus forward until it rests on a visible item, or on nothing.
ESTATUS FocusOnScreen(DisplayView* v) {
  // Starts at 1 so that the first search takes place; when a search finds nothing, it ends the
  // loop.
  MBool moved = 1;
  for (int guard = 0; guard < 0xFFFF && moved && !View_IsCursorItemVisibleOnScreen(v); guard++) {
    const ESTATUS r = View_FocusForward(v, &moved, 0);
    if (r != ENoError) return r;
  }
  return ENoError;
}

}  // namespace

ESTATUS View_FocusForward(DisplayView* v, MBool* moved, MBool anyLine) { return FocusSearch(v, moved, anyLine, 1); }
ESTATUS View_FocusBackward(DisplayView* v, MBool* moved, MBool anyLine) { return FocusSearch(v, moved, anyLine, 0); }

ESTATUS View_PageDown(DisplayView* v) {
  if (!ModeValid(v)) return ECriticalError;
  if (v->mode != 1) return ENotSupported;
  const u16 target =
      (u16)(v->lastVisibleLine - (v->overflow != 0 && v->lastVisibleLine != 0 && v->lastVisibleLine != 0xFFFF ? 1 : 0));
  bool any = false, last = true;
  ESTATUS r = ENoError;
  MBool s = 0;
  while (r == ENoError && v->firstVisibleLine < target && target != 0xFFFF) {
    r = View_ScrollDown(v, &s);
    any |= s != 0;
    last = s != 0;
    if (!s) break;
  }
  if (r == ENoError && last && v->firstLineOffset == 0) {
    r = View_ScrollDown(v, &s);
    any |= s != 0;
  }
  if (r == ENoError) r = FocusOnScreen(v);
  (void)DeviceEmsKeyTone(any);
  return r;
}

ESTATUS View_PageUp(DisplayView* v) {
  if (!ModeValid(v)) return ECriticalError;
  if (v->mode != 1) return ENotSupported;
  const u16 last =
      (u16)(v->lastVisibleLine - (v->overflow != 0 && v->lastVisibleLine != 0 && v->lastVisibleLine != 0xFFFF ? 1 : 0));
  // The first line shown in full; scrolling goes on until it is the last visible line, so the
  // reader keeps it as a link between the pages.
  const u16 target = (u16)(v->firstVisibleLine + (v->firstLineOffset != 0 && last > v->firstVisibleLine ? 1 : 0));
  bool any = false, lastStep = true;
  ESTATUS r = ENoError;
  MBool s = 0;
  while (r == ENoError && v->lastVisibleLine > target && v->lastVisibleLine != 0xFFFF) {
    r = View_ScrollUp(v, &s);
    any |= s != 0;
    lastStep = s != 0;
    if (!s) break;
  }
  if (r == ENoError && lastStep && v->overflow == 0) {
    r = View_ScrollUp(v, &s);
    any |= s != 0;
  }
  // Without a focus, the search below starts again at the window's new first line.
  View_ResetFocus(v);
  if (r == ENoError) r = FocusOnScreen(v);
  (void)DeviceEmsKeyTone(any);
  return r;
}

ESTATUS View_TopOfMessage(DisplayView* v) {
  if (!ModeValid(v)) return ECriticalError;
  v->firstVisibleLine = v->firstLine;
  v->firstLineOffset = 0;
  View_ResetFocus(v);
  ESTATUS r = View_Update(v);
  if (r == ENoError && v->mode == 2 && v->editor != nullptr) {
    // A cursor with no tag stands for the start of the message, as in DisplayMgr_GetDisplayInfo.
    v->editor->cursor = TMCursor{nullptr, 0};
    if ((r = View_CursorFromTag(v)) == ENoError) View_UpdateHorizontalAim(v);
  }
  if (r != ENoError || v->mode != 1) return r;
  MBool moved = 0;
  return View_FocusForward(v, &moved, 0);
}

ESTATUS View_BottomOfMessage(DisplayView* v) {
  if (!ModeValid(v)) return ECriticalError;
  View_ResetFocus(v);
  MBool s = 1;
  ESTATUS r = ENoError;
  // Each step lays out further lines as needed, until View_ScrollDown reports that nothing moved.
  for (int guard = 0; guard < 0xFFFF && s && r == ENoError; guard++) r = View_ScrollDown(v, &s);
  if (r != ENoError) return r;
  // The read position must be set after the scrolling. The first backward read gives the line's
  // last element and leaves the position on the one before it.
  DisplayMgr_SetAtLineEnd(v, v->lastVisibleLine);
  DisplayMgr_SetReadBackward(v);
  DisplayItem end{};
  if ((r = DisplayMgr_Read(v, &end)) != ENoError) return r;
  if (v->mode == 2) {
    // The caret after the item before the end.
    DisplayItem last{};
    if (end.kind != DI_START && (r = DisplayMgr_Read(v, &last)) != ENoError) return r;
    if (end.kind == DI_START || last.kind == DI_START)
      v->editor->cursor = TMCursor{nullptr, 0};
    else
      View_MoveTagCursor(v, last, last.kind == DI_TEXT ? (int)last.chars - 1 : 0);
    if ((r = View_CursorFromTag(v)) == ENoError) View_UpdateHorizontalAim(v);
    return r;
  }
  // The end element serves as a temporary focus, so that the backward search starts from there. It
  // has no tag, so no mark is set on it, and if the search finds nothing the focus is reset.
  v->cursorElement = end.kind == DI_END ? end.el : v->list;
  v->cursorChar = 0;
  v->cursorLine = end.line;
  MBool moved = 0;
  r = View_FocusBackward(v, &moved, 0);
  if (!moved) View_ResetFocus(v);
  return r;
}

// ---- The cursor's line into view -------------------------------------------------

ESTATUS View_ScrollCursorIntoView(DisplayView* v, MBool* scrolled) {
  // Once chosen, the direction is kept from pass to pass until the cursor's line is no longer
  // beyond that edge. *scrolled is overwritten by each step and so tells about the last one, not
  // the whole call.
  enum { NONE, UP, DOWN } dir = NONE;
  bool finished = false;
  ESTATUS status = ENoError;
  *scrolled = 0;
  for (int guard = 0; guard < 0xFFFF && !finished && status == ENoError; guard++) {
    MBool s = 0;
    if (dir == UP) {
      if (!View_ScrollUpRequired(v))
        finished = true;
      else
        status = View_ScrollUp(v, &s);
    } else if (dir == DOWN) {
      if (!View_ScrollDownRequired(v))
        finished = true;
      else
        status = View_ScrollDown(v, &s);
    } else if (View_ScrollUpRequired(v)) {
      dir = UP;
      status = View_ScrollUp(v, &s);
    } else if (View_ScrollDownRequired(v)) {
      dir = DOWN;
      status = View_ScrollDown(v, &s);
    } else {
      finished = true;
    }
    *scrolled = s;
    if (status != ENoError) return status;
    // Within a tall first line the direction is given up.
    if (v->firstLineHeight > v->viewHeight &&
        ((int)v->firstLineHeight - (int)v->viewHeight < (int)v->firstLineOffset - 1 ||
         (v->overflow > 1 && v->cursorLine == v->firstVisibleLine)))
      dir = NONE;
    // Upward moves skip the checks for partly hidden lines below.
    if (dir == UP) continue;
    // Having the line inside the window is not enough on the way down, since its lower part may
    // still be cut off; the checks below decide anew.
    finished = false;
    if (View_PartialScrollDownRequired(v)) {
      status = View_ScrollDown(v, &s);
      *scrolled = s;
      // Mode 1 takes a single step per call here, while mode 2 goes on until nothing is cut off or
      // nothing moves.
      finished = v->mode == 1 || v->overflow == 0 || !s;
    } else if (v->cursorLine == v->firstVisibleLine && v->firstLineOffset != 0) {
      status = View_ScrollUp(v, &s);
      *scrolled = s;
      if (v->mode == 1 || !s) {
        finished = true;
      } else {
        // If the step up cuts off the bottom again, one step down is taken and the loop ends, so
        // that the two corrections do not alternate.
        if (View_PartialScrollDownRequired(v)) {
          status = View_ScrollDown(v, &s);
          *scrolled = s;
          finished = true;
        }
        if (v->firstLineOffset == 0) finished = true;
      }
    } else if (!View_ScrollDownRequired(v)) {
      finished = true;
    }
  }
  return status;
}

// ---- Focus over the whole message (view mode) -------------------------------------

namespace {

// The focus is moved first, perhaps to a line outside the window, and the window then follows
// while calls report a scroll. The key tone is told whether the focus moved, and a focus whose tag
// is still off the screen at the end is dropped.
ESTATUS FocusAnywhere(DisplayView* v, MBool forward) {
  if (!ModeValid(v)) return ECriticalError;
  MBool moved = 0, scrolled = 1;
  ESTATUS r = forward ? View_FocusForward(v, &moved, 1) : View_FocusBackward(v, &moved, 1);
  for (int guard = 0; r == ENoError && moved && scrolled && guard < 0xFFFF; guard++)
    r = View_ScrollCursorIntoView(v, &scrolled);
  (void)DeviceEmsKeyTone(moved);
  View_UpdateFocusableItemIfNotVisibleOnScreen(v);
  return r;
}

}  // namespace

ESTATUS View_FocusLeft(DisplayView* v) { return FocusAnywhere(v, 0); }
ESTATUS View_FocusRight(DisplayView* v) { return FocusAnywhere(v, 1); }
