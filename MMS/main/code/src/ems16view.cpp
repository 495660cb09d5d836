// The view's window over the display list: visible lines and scrolling.
#include "ems0int.h"
#include "emsdisp.h"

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

void View_UpdateCursor(DisplayView* v) {
  const bool visible = v->cursorLine != 0xFFFF && v->firstVisibleLine != 0xFFFF &&
                       v->cursorLine >= v->firstVisibleLine && v->cursorLine <= v->lastVisibleLine;
  if (!visible)
    v->cursorMode = 0;
  else if (v->cursorMode == 0)
    v->cursorMode = v->mode == 2 ? 1 : 2;
}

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
    v->overflow = (u16)(total - ((u32)v->viewHeight + v->firstLineOffset) + 2);
    break;
  }
  View_UpdateCursor(v);
  return ENoError;
}

ESTATUS View_ScrollDown(DisplayView* v, MBool* scrolled) {
  *scrolled = 0;
  if (v->lastVisibleLine == v->lastLine && v->overflow == 0) return ENoError;
  if (v->firstLineHeight > v->viewHeight && v->firstLineHeight - v->firstLineOffset > v->scrollStep) {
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
    v->firstLineOffset = v->firstLineOffset > v->scrollStep ? (u16)(v->firstLineOffset - v->scrollStep) : 0;
  } else {
    v->firstVisibleLine--;
    u16 h = 0;
    const ESTATUS r = DisplayMgr_GetLineHeight(v, v->firstVisibleLine, &h);
    if (r != ENoError) return r;
    v->firstLineHeight = h;
    v->firstLineOffset = h <= v->viewHeight ? 0 : (u16)(h - v->scrollStep);
  }
  *scrolled = 1;
  return View_Update(v);
}

bool View_ScrollUpRequired(const DisplayView* v) { return v->cursorLine < v->firstVisibleLine; }
bool View_ScrollDownRequired(const DisplayView* v) {
  return v->cursorLine != 0xFFFF && v->cursorLine > v->lastVisibleLine;
}
bool View_PartialScrollDownRequired(const DisplayView* v) {
  return v->cursorLine == v->lastVisibleLine && v->overflow != 0;
}
