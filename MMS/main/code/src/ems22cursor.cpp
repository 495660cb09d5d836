// The edit mode's cursor over the display list: lines up and down with a
// horizontal aim, line starts and ends; and the view mode's steps.
#include "ems0int.h"
#include "emsedit.h"

namespace {

// Moves the edit cursor by reading display items outward from its element, choosing a target on
// the wanted line and writing it to the editor's tag cursor. View_CursorFromTag then turns that
// tag position back into the view's element, character and line, so it must follow each such move.
// Vertical moves share horizontalAim, the column they try to keep, and use readPos and readForward
// to steer DisplayMgr_Read. Edit moves demand mode 2; the view mode's steps demand mode 1 and
// shift focus, scroll or start media instead.
bool ModeValid(const DisplayView* v) { return v->mode == 1 || v->mode == 2; }

MUint Width(const UCS2* text, MUint n, u16 font) {
  if (n == 0) return 0;
  MUint w = 0, h = 0;
  DeviceTextMeasure(text, n, font, &w, &h);
  return w;
}

}  // namespace

// The tag cursor onto an item: a run's element first character + delta
// (before its tag when that falls before the run), an object itself.
void View_MoveTagCursor(DisplayView* v, const DisplayItem& item, int delta) {
  TMCursor& c = v->editor->cursor;
  const DisplayElement* e = item.el;
  // With no tag to stand on, the cursor becomes a null tag with index 0, which stands for the
  // start of the message.
  if (e == nullptr || item.kind == DI_START || e->tag == nullptr) {
    c = TMCursor{nullptr, 0};
    return;
  }
  if (e->type != DE_TEXT) {
    c = TMCursor{e->tag, 0};
    return;
  }
  // firstChar is the run's offset within its tag: a run starting at 10 with delta 4 gives index
  // 14. An offset of 0 with delta -1 falls through to the previous tag, on its last character if
  // that is text.
  const int at = (int)e->firstChar + delta;
  if (at >= 0) {
    c = TMCursor{e->tag, (u16)at};
    return;
  }
  TInfo* prev = e->tag->prev;
  c = TMCursor{prev, (u16)(TagAccessor_IsFormattedTextTag(prev) ? prev->u.FText.Length - 1 : 0)};
}

namespace {

void MoveTagCursor(DisplayView* v, const DisplayItem& item, int delta) { View_MoveTagCursor(v, item, delta); }

// A run of 8 characters gives 7, its last character; an object has the single position 0.
int LastDelta(const DisplayItem& item) { return item.kind == DI_TEXT ? (int)item.chars - 1 : 0; }

bool Same(const TMCursor& a, const TMCursor& b) { return a.tag == b.tag && a.index == b.index; }

ESTATUS Settle(DisplayView* v) {
  // The scroll depends on the cursor's element and line, so these are refreshed from the tag
  // first.
  ESTATUS r = View_CursorFromTag(v);
  if (r != ENoError) return r;
  MBool s = 0;
  return View_ScrollCursorIntoView(v, &s);
}

}  // namespace

ESTATUS View_CursorFromTag(DisplayView* v) {
  const TMCursor c = v->editor->cursor;
  DisplayPosition pos{nullptr, 0, 0};
  ESTATUS r = DisplayMgr_GetDisplayInfo(v, &c, &pos);
  if (r != ENoError) return r;
  if (pos.element == nullptr) {
    // On a paragraph's end, which no element holds: after its last element.
    for (MUint k = 1; k < v->capacity && v->list[k].valid; k++) {
      const DisplayElement& e = v->list[k];
      // The loop does not stop at a match, so the last element of the tag wins.
      if (e.tag != c.tag) continue;
      pos.element = &v->list[k];
      // A line break element takes position 0 rather than its last character.
      pos.character = e.type == DE_TEXT && !e.lineBreak && e.charCount > 0 ? (u16)(e.charCount - 1) : 0;
      pos.line = e.line;
    }
    // No element carries the tag, so the cursor goes to the head of the list.
    if (pos.element == nullptr) pos = DisplayPosition{v->list, 0, 0};
  }
  v->cursorElement = pos.element;
  v->cursorChar = pos.character;
  v->cursorLine = pos.line;
  View_UpdateCursor(v);
  return ENoError;
}

void View_UpdateHorizontalAim(DisplayView* v) {
  DisplayItem it{};
  u16 ch = 0;
  if (DisplayMgr_GetCursor(v, &it, &ch) < 0 || it.kind == DI_START) return;
  // The cursor stands after its character, so the aim is that character's right edge: at index 2
  // the first three characters are measured. If no item is found the old aim is kept.
  if (it.kind == DI_TEXT)
    v->horizontalAim = (u16)(it.x + Width(it.text, ch + 1u < it.chars ? ch + 1u : it.chars, it.font));
  else
    v->horizontalAim = (u16)(it.x + it.width + 1);
}

ESTATUS View_ForwardLine(DisplayView* v, MBool* moved) {
  if (v->mode != 2) return ModeValid(v) ? EInvalidState : ECriticalError;
  const TMCursor saved = v->editor->cursor;
  *moved = 1;
  v->readPos = v->cursorElement != nullptr ? v->cursorElement : v->list;
  v->readForward = 1;
  const u16 line = v->cursorLine, aim = v->horizontalAim;
  DisplayItem prev{}, it{};
  // The first read returns the item under the cursor, which gives prev a value before the search
  // begins.
  ESTATUS r = DisplayMgr_Read(v, &prev);
  if (r != ENoError) return r;
  for (int guard = 0; guard < 0xFFFF; guard++) {
    if ((r = DisplayMgr_Read(v, &it)) != ENoError) return r;
    // Reaching the end while still on the cursor's line means there is no line below. Otherwise
    // the items on the line below all lay left of the aim, and the cursor goes to the end of the
    // last one.
    if (it.kind == DI_END) {
      if (it.line == line)
        *moved = 0;
      else
        MoveTagCursor(v, prev, LastDelta(prev));
      break;
    }
    if (it.line == line) {
      prev = it;
      continue;
    }
    // The line below has been passed without a match, so its last item takes the cursor.
    if (it.line == line + 2) {
      MoveTagCursor(v, prev, LastDelta(prev));
      break;
    }
    if (it.line != line + 1) return ECriticalError;
    const bool text = it.kind == DI_TEXT;
    // Objects get a margin of 2 pixels on both sides when compared with the aim.
    const int left = text ? it.x : it.x - 2, right = text ? it.x + it.width : it.x + it.width + 2;
    if (aim >= right) {
      prev = it;
      continue;
    }
    auto before = [&](int k) {
      // To stand before character k is to stand after k - 1. For k of 0 that is the end of the
      // previous item, but only on the same line; otherwise index 0 is used so that the cursor
      // does not fall back a line.
      if (k > 0)
        MoveTagCursor(v, it, k - 1);
      else if (prev.kind != DI_START && prev.line == it.line)
        MoveTagCursor(v, prev, LastDelta(prev));
      else
        MoveTagCursor(v, it, 0);
    };
    if (text) {
      MUint k = 0, l = it.x;
      for (; k < it.chars; k++) {
        const MUint rr = it.x + Width(it.text, k + 1, it.font);
        // Passes a character when the aim is beyond its right edge or at least at its middle. With
        // x 10, characters 8 wide and aim 23, the edges 18 and 26 are passed and k stops at 2,
        // leaving the cursor after the second character.
        if (!(rr <= aim || 2u * aim >= l + rr)) break;
        l = rr;
      }
      if (k < it.chars)
        before((int)k);
      else
        MoveTagCursor(v, it, LastDelta(it));
    } else if (2 * (int)aim >= left + right) {
      // The aim is in the object's right half, so the object becomes prev and the next item read
      // decides, normally by placing the cursor right after it.
      prev = it;
      continue;
    } else {
      before(0);
    }
    break;
  }
  if ((r = Settle(v)) != ENoError) return r;
  if (!*moved) {
    // On the last line the cursor goes to the bottom of the message instead, and moved then tells
    // whether that changed anything.
    if ((r = View_BottomOfMessage(v)) != ENoError) return r;
    *moved = !Same(saved, v->editor->cursor);
  }
  return ENoError;
}

ESTATUS View_BackwardLine(DisplayView* v, MBool* moved) {
  if (v->mode != 2) return ModeValid(v) ? EInvalidState : ECriticalError;
  const TMCursor saved = v->editor->cursor;
  *moved = 1;
  // Recomputed before the search, so the aim matches where the cursor stands now.
  View_UpdateHorizontalAim(v);
  v->readPos = v->cursorElement != nullptr ? v->cursorElement : v->list;
  v->readForward = 0;
  const u16 line = v->cursorLine, aim = v->horizontalAim;
  DisplayItem prev{}, it{};
  ESTATUS r = DisplayMgr_Read(v, &prev);
  if (r != ENoError) return r;
  if (prev.kind == DI_START) {
    *moved = 0;
  } else {
    for (int guard = 0; guard < 0xFFFF; guard++) {
      if ((r = DisplayMgr_Read(v, &it)) != ENoError) return r;
      if (it.kind == DI_START) {
        if (it.line == line || line == 0)
          *moved = 0;
        else if (line >= 2 && it.line + 2 <= line)
          MoveTagCursor(v, prev, 0);
        else
          MoveTagCursor(v, it, 0);
        break;
      }
      if (it.line == line) {
        prev = it;
        continue;
      }
      if (it.line + 2 == line) {
        MoveTagCursor(v, prev, 0);
        break;
      }
      if (it.line + 1 != line) return ECriticalError;
      const bool text = it.kind == DI_TEXT;
      const int left = text ? it.x : it.x - 2, right = text ? it.x + it.width : it.x + it.width + 2;
      // Reading runs leftwards here, so an item wholly right of the aim is kept as the fallback
      // and the search goes on.
      if ((int)aim < left) {
        prev = it;
        continue;
      }
      if (text) {
        int c = (int)it.chars - 1;
        for (; c >= 0; c--) {
          const int l = it.x + (int)Width(it.text, (MUint)c, it.font);
          const int rr = it.x + (int)Width(it.text, (MUint)c + 1, it.font);
          // Mirrors the forward test from the right. With x 10, characters 8 wide and aim 23, it
          // stops at index 1, whose middle is 22, the same place the forward search picks.
          if (!(l > (int)aim || 2 * (int)aim < l + rr)) break;
        }
        if (c < 0) {
          // The aim is left of the first character's middle, so the item further left decides.
          prev = it;
          continue;
        }
        MoveTagCursor(v, it, c);
      } else if (2 * (int)aim >= left + right) {
        MoveTagCursor(v, it, 0);
      } else {
        prev = it;
        continue;
      }
      break;
    }
  }
  if ((r = Settle(v)) != ENoError) return r;
  if (!*moved) {
    if ((r = View_TopOfMessage(v)) != ENoError) return r;
    *moved = !Same(saved, v->editor->cursor);
  }
  return ENoError;
}

namespace {

ESTATUS LineEnd(DisplayView* v, bool forward) {
  if (v->mode != 2) return ModeValid(v) ? EInvalidState : ECriticalError;
  v->readPos = v->cursorElement != nullptr ? v->cursorElement : v->list;
  v->readForward = forward;
  const u16 line = v->cursorLine;
  DisplayItem last{}, it{};
  ESTATUS r = DisplayMgr_Read(v, &last);
  if (r != ENoError) return r;
  for (int guard = 0; guard < 0xFFFF; guard++) {
    if ((r = DisplayMgr_Read(v, &it)) != ENoError) return r;
    if (it.kind == DI_END || it.kind == DI_START || it.line != line) {
      // Reading in order can cross just one line boundary at a time, so a bigger jump means the
      // list is inconsistent.
      if (it.line != line && it.line + 1 != line && it.line != line + 1) return ECriticalError;
      break;
    }
    last = it;
  }
  if (last.kind == DI_START)
    MoveTagCursor(v, last, 0);
  else
    MoveTagCursor(v, last, forward ? LastDelta(last) : 0);
  if ((r = View_CursorFromTag(v)) != ENoError) return r;
  // Makes later vertical moves aim for this end of the line.
  View_UpdateHorizontalAim(v);
  return ENoError;
}

}  // namespace

ESTATUS View_LeftOfLine(DisplayView* v) { return LineEnd(v, false); }
ESTATUS View_RightOfLine(DisplayView* v) { return LineEnd(v, true); }

namespace {

ESTATUS ViewModeStep(DisplayView* v, MBool* scrolled, bool forward) {
  if (v->mode != 1) return ModeValid(v) ? EInvalidState : ECriticalError;
  *scrolled = 0;
  MBool moved = 0;
  // Focus is tried before scrolling; when it moves, the step ends here and scrolled stays 0.
  ESTATUS r = forward ? View_FocusForward(v, &moved, 0) : View_FocusBackward(v, &moved, 0);
  if (r != ENoError) return r;
  if (moved) {
    (void)DeviceEmsKeyTone(1);
    return ENoError;
  }
  r = forward ? View_ScrollDown(v, scrolled) : View_ScrollUp(v, scrolled);
  if (r != ENoError) return r;
  // Scrolling may have carried the focused item off the screen, so focus then moves on in the same
  // direction.
  if (!(View_IsCursorItemVisibleOnScreen(v))) {
    r = forward ? View_FocusForward(v, &moved, 0) : View_FocusBackward(v, &moved, 0);
    if (r != ENoError) return r;
  }
  // Neither focus nor scroll could move, so the step starts the focused media, or just sounds a
  // tone if nothing is in focus.
  if (!moved && !*scrolled) {
    if (!View_NothingIsInFocus(v)) {
      r = Render_StartMediaPlaying(v);
      (void)DeviceEmsKeyTone(0);
      return r;
    }
    (void)DeviceEmsKeyTone(1);
  }
  return ENoError;
}

}  // namespace

ESTATUS View_ViewModeForward(DisplayView* v, MBool* scrolled) { return ViewModeStep(v, scrolled, true); }
ESTATUS View_ViewModeBackward(DisplayView* v, MBool* scrolled) { return ViewModeStep(v, scrolled, false); }
