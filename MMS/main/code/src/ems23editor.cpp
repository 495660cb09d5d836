// The editor and viewer node: the message in editor form on the display
// manager, keys and commands turned into edits, moves, selections and object
// requests, and the packed size or message asked of the packer.
#include "ems0int.h"
#include "emsedit.h"
#include "rtkgener.h"

// Editor_Load indexes this table by node->subtype, so the order matters: subtype 1 gives the
// viewer and subtype 2 the editor. Subtypes of 3 or more are turned into Editor_Mode_None there,
// before the table is read.
const MByte erEditors[3] = {Editor_Mode_None, Editor_Mode_View, Editor_Mode_Edit};

namespace {

// InsertTextRuns ends a paragraph at LF or CR, while AppendEndOfMessage splits its text at LF
// alone.
enum : UCS2 { LF = 10, CR = 13, SPACE = 32 };

// Relies on the node member sitting at the very start of EditorNode: Editor_New hands out &e->node
// and this casts the same pointer back.
EditorNode* Ed(Node* n) { return reinterpret_cast<EditorNode*>(n); }
// Accepts null, so callers can pass a neighbour or a cursor tag unchecked; a null tag counts as
// not text.
bool IsText(const TInfo* t) { return t != nullptr && t->BaseType == BT_TEXT; }
bool Active() { return Navigator_IsClientActive() != 0; }
void Scrollbar(MByte what) { DeviceDrawScrollbarUpdate(what); }

ESTATUS Redraw(EditorNode* e) {
  // Asks for the whole screen. Timer sets RR_FRAME or RR_BLINK instead when an animation or the
  // cursor is all that changed.
  e->view.renderRequest = RR_WHOLE;
  return Render_Display(&e->view);
}

void StopMedia(EditorNode* e) { Render_StopMediaPlaying(&e->view); }
void StopAll(EditorNode* e) {
  Render_StopMediaPlaying(&e->view);
  Render_StopCursorBlinking(&e->view);
}

void SetCursorMode(EditorNode* e) {
  // Style 2 is for viewing, 3 for an open selection and 1 for plain editing. The style is recorded
  // in each case, but the view's cursorMode takes it only when it is not zero, so a zero there
  // stays zero.
  e->cursorStyle = e->mode == Editor_Mode_View ? 2 : (e->selecting ? 3 : 1);
  if (e->view.cursorMode != 0) e->view.cursorMode = e->cursorStyle;
}

void UpdateSoftkeys(EditorNode* e) {
  if (e->mode != Editor_Mode_Edit) return;
  Softkey* k = &e->node.softkeys[2];
  // A null cursor tag means the position before the first item. The key needs an item at the
  // cursor and no open selection, so this has to be run again after each change of cursor or
  // selecting flag.
  if (e->ed.cursor.tag != nullptr && !e->selecting)
    Softkey_Enable(k);
  else
    Softkey_Disable(k);
}

// The selection the display shows: the two cursors in order, inverted item
// by item when the screen is drawn (the display list stays as laid out).
ESTATUS Editor_GetSelectCursors(EditorNode* e, TMCursor* start, TMCursor* end);

void ShowSelection(EditorNode* e) {
  DisplayView& v = e->view;
  // Cleared first, so that with no selection, or with one whose anchor still equals the cursor,
  // the view is left with nothing to invert.
  v.selTag = nullptr;
  v.selCount = 0;
  v.selSpan = 0;
  if (e->selecting && (e->anchor.tag != e->ed.cursor.tag || e->anchor.index != e->ed.cursor.index))
    v.selSpan = Editor_GetSelectCursors(e, &v.selFrom, &v.selTo) == ENoError;
}

// Cursor, view and scroll after an edit or a move.
ESTATUS Settle(EditorNode* e, bool bounce = false) {
  // Brings the view in line with the cursor without drawing; callers follow it with Redraw where
  // the screen should change at once. The order counts: the cursor's line is found first, then the
  // view is updated, then scrolled to that line.
  DisplayView& v = e->view;
  ESTATUS r = View_CursorFromTag(&v);
  if (r != ENoError) return r;
  if (bounce && v.cursorLine < v.firstVisibleLine) {
    v.firstVisibleLine = v.firstVisibleLine > 10 ? (u16)(v.firstVisibleLine - 10) : v.firstLine;
    v.firstLineOffset = 0;
  }
  if ((r = View_Update(&v)) != ENoError) return r;
  MBool s = 0;
  if ((r = View_ScrollCursorIntoView(&v, &s)) != ENoError) return r;
  View_UpdateHorizontalAim(&v);
  SetCursorMode(e);
  ShowSelection(e);
  UpdateSoftkeys(e);
  return ENoError;
}

ESTATUS AfterEdit(EditorNode* e, const TInfo* from) {
  // The layout must be invalidated before Settle, which looks up the cursor's line in it. A null
  // `from` rebuilds the whole list.
  DisplayMgr_Invalidate(&e->view, from);
  ESTATUS r = Settle(e);
  return r == ENoError ? Redraw(e) : r;
}

// Typing is shut off during a selection because the anchor is a tag pointer and index into the
// text, which an edit could move or free.
bool CanType(const EditorNode* e) { return e->mode == Editor_Mode_Edit && !e->selecting; }

// The tag the display must be rebuilt from for an edit at the cursor.
// (the whole list: runs split or merged by an edit may have had lines
// before the cursor's).
const TInfo* EditFrom(const EditorNode*) { return nullptr; }

ESTATUS Editor_Character(EditorNode* e, UCS2 ch) {
  // A character that cannot be typed now is dropped and reported as success, unlike InsertChars,
  // which answers EInvalidState to a client's request.
  if (!CanType(e)) return ENoError;
  const TInfo* from = EditFrom(e);
  const ESTATUS r = TagManager_InsertCharacter(&e->ed, ch);
  if (r != ENoError) return r;
  return AfterEdit(e, from);
}

ESTATUS Editor_Key(EditorNode* e, UCS2 key) {
  if (!CanType(e)) return ENoError;
  MBool repeated = 0;
  // Multi-tap entry: the old timer goes in with the key, and `repeated` says that this press
  // cycles the last letter. The character at the cursor is then replaced, where otherwise a new
  // one is inserted.
  const UCS2 ch = DL_HandleKeyPress(key, &e->keyTimer, &repeated);
  // A new timer is started for each press, even one that yields no character and so leaves the
  // message alone.
  e->keyTimer = DL_CreateKeyTimer();
  if (ch == 0) return ENoError;
  const TInfo* from = EditFrom(e);
  const ESTATUS r =
      repeated ? TagManager_ReplaceCharacter(&e->ed, ch) : TagManager_InsertCharacter(&e->ed, ch);
  if (r != ENoError) return r;
  return AfterEdit(e, from);
}

// Shared by both text requests. It invalidates the layout but does not settle it, and `count`
// tells how many characters went in even when a later one failed, so the caller can highlight and
// show just those.
ESTATUS InsertChars(EditorNode* e, const UCS2* text, u16* count) {
  *count = 0;
  if (text == nullptr) return ENullsForbidden;
  if (!CanType(e)) return EInvalidState;
  const TInfo* from = EditFrom(e);
  ESTATUS r = ENoError;
  // The limit keeps the 16-bit count from wrapping to zero on a very long string.
  for (const UCS2* p = text; *p != 0 && *count < 0xFFFF; p++) {
    if ((r = TagManager_InsertCharacter(&e->ed, *p)) != ENoError) break;
    (*count)++;
  }
  DisplayMgr_Invalidate(&e->view, from);
  return r;
}

ESTATUS Editor_InsertText(EditorNode* e, const INSERTTEXT* in) {
  if (in == nullptr) return ENullsForbidden;
  u16 n = 0;
  ESTATUS r = InsertChars(e, in->text, &n);
  // With these two codes nothing was inserted and there is nothing to settle. After another error
  // some characters may be in, so the function goes on to settle the view and returns the
  // insertion error ahead of Settle's.
  if (r == EInvalidState || r == ENullsForbidden) return r;
  e->highlightCount = in->inverse ? n : 0;
  const ESTATUS s = Settle(e);
  return r != ENoError ? r : s;
}

ESTATUS Editor_InsertTextHighlightCount(EditorNode* e, const INSERTTEXTHIGHLIGHTCOUNT* in) {
  if (in == nullptr) return ENullsForbidden;
  u16 n = 0;
  ESTATUS r = InsertChars(e, in->text, &n);
  if (r == EInvalidState || r == ENullsForbidden) return r;
  // The cursor is put back to the end of the highlighted part. With five characters inserted and a
  // count of 2, it steps back three, three moves stay pending, and two characters are highlighted.
  // Editor_Procedure makes the pending moves before the next move or edit. A count of five or more
  // gives no step back and highlights all five.
  const u16 back = n > in->count ? (u16)(n - in->count) : 0;
  for (u16 k = 0; k < back; k++) (void)TagManager_Backward(&e->ed);
  e->pendingForward = back;
  e->highlightCount = in->count < n ? in->count : n;
  const ESTATUS s = Settle(e);
  return r != ENoError ? r : s;
}

ESTATUS Editor_Backspaces(EditorNode* e, u32 n) {
  // Not while selecting: the selection's anchor could go with the text.
  if (!CanType(e)) return EInvalidState;
  const TInfo* from = EditFrom(e);
  // Taken before the deletion, while `from` is still valid. With EditFrom returning null this is
  // null too, and the layout is rebuilt from the head of the list.
  const TInfo* back = from != nullptr ? from->prev : nullptr;
  // Asking for more than the message holds is harmless: the loop ends once the cursor stands
  // before the first item.
  for (u32 k = 0; k < n && e->ed.cursor.tag != nullptr; k++)
    if (TagManager_Backspace(&e->ed) != ENoError) break;
  // A run merged away may have been the one the display rebuilds from.
  DisplayMgr_Invalidate(&e->view, TagManager_IsTagInList(e->ed.ops, back) ? back : nullptr);
  // Deleting moves the cursor backwards, so the view may have to jump up. Drawing is left to the
  // caller, here the MU_Backspace request.
  return Settle(e, true);
}

// Tells whether the next letter typed starts a sentence. The cursor's index names the character
// just before the insertion point, so "Hi." and "Hi. " both give 1. "Hi.  " gives 0, since just
// one space is looked through, and an empty message gives 0 as well.
MBool Editor_NewSentence(const EditorNode* e) {
  const TMCursor c = e->ed.cursor;
  if (!IsText(c.tag)) return 0;
  auto stop = [](UCS2 ch) { return ch == '.' || ch == '!' || ch == '?'; };
  UCS2 ch = c.tag->u.FText.pData[c.index];
  if (ch == SPACE) {
    if (c.index > 0) {
      ch = c.tag->u.FText.pData[c.index - 1];
    } else {
      // The space opens its run, so the character before it is the last one of the previous run.
      // An object or an empty run there means no sentence end.
      const TInfo* p = c.tag->prev;
      if (!IsText(p) || p->u.FText.Length == 0) return 0;
      ch = p->u.FText.pData[p->u.FText.Length - 1];
    }
  }
  return stop(ch);
}

// ---- Moves ----------------------------------------------------------------------

ESTATUS NeedMode(const EditorNode* e) {
  // Moves make sense in the two shown modes; a node left at Editor_Mode_None by an unknown subtype
  // is refused here.
  return e->mode == Editor_Mode_View || e->mode == Editor_Mode_Edit ? ENoError : ECriticalError;
}

ESTATUS Editor_Step(EditorNode* e, bool forward) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  // The viewer has no typing cursor to move, so a step there goes through the view's own forward
  // and backward functions.
  if (e->mode == Editor_Mode_View) {
    MBool s = 0;
    r = forward ? View_ViewModeForward(&e->view, &s) : View_ViewModeBackward(&e->view, &s);
    return r == ENoError ? Redraw(e) : r;
  }
  const MBool moved = forward ? TagManager_Forward(&e->ed) : TagManager_Backward(&e->ed);
  // At either end of the message a tone sounds. The view is still settled and drawn, so the cursor
  // is scrolled back into sight if it was off the screen.
  if (!moved) (void)DeviceEmsKeyTone(0);
  if ((r = Settle(e, !forward)) != ENoError) return r;
  return Redraw(e);
}

ESTATUS Editor_Line(EditorNode* e, bool down) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  // In the viewer a line key and a step key do the same thing.
  if (e->mode == Editor_Mode_View) return Editor_Step(e, down);
  MBool moved = 0;
  // The view moves the message cursor itself, through the editor pointer that Editor_Preset gave
  // it. That is why Settle is not run here and just the cursor style, the selection and the
  // softkey are refreshed.
  r = down ? View_ForwardLine(&e->view, &moved) : View_BackwardLine(&e->view, &moved);
  if (r != ENoError) return r;
  if (!moved) (void)DeviceEmsKeyTone(0);
  SetCursorMode(e);
  ShowSelection(e);
  UpdateSoftkeys(e);
  return Redraw(e);
}

ESTATUS Editor_Page(EditorNode* e, bool down) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  DisplayView& v = e->view;
  if (e->mode == Editor_Mode_View) {
    r = down ? View_PageDown(&v) : View_PageUp(&v);
    return r == ENoError ? Redraw(e) : r;
  }
  // A page is the number of lines on screen, less one when the view overflows and one more when
  // its first line is offset. Six lines with both conditions make four moves.
  int moves = v.linesOnScreen;
  if (v.overflow != 0) moves--;
  if (v.firstLineOffset != 0) moves--;
  // Kept to tell whether the page moved at all. A page cut short by the end of the message is
  // silent; the tone sounds when the cursor has not changed.
  const TMCursor was = e->ed.cursor;
  for (int k = 0; k < moves; k++) {
    MBool moved = 0;
    r = down ? View_ForwardLine(&v, &moved) : View_BackwardLine(&v, &moved);
    if (r != ENoError) return r;
    if (!moved) break;
  }
  if (was.tag == e->ed.cursor.tag && was.index == e->ed.cursor.index) (void)DeviceEmsKeyTone(0);
  SetCursorMode(e);
  UpdateSoftkeys(e);
  return Redraw(e);
}

// Knows the unaccented Latin letters and the digits. An accented letter or one of another script
// ends a word just as punctuation does.
bool WordChar(UCS2 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Moves to the end of the next word. In "ab cd ef" with the cursor on 'b', it passes the space,
// goes over 'c' and 'd', meets the next space and steps back, so the cursor rests on 'd' and the
// insertion point follows "cd".
ESTATUS Editor_RightWord(EditorNode* e) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  if (e->mode == Editor_Mode_View) return EInvalidState;
  if (e->ed.ops->EMSInfoList == nullptr) {
    (void)DeviceEmsKeyTone(0);
    return ENoError;
  }
  bool seen = false;
  // The guard bounds the walk at 65536 steps should the moves fail to reach an end.
  for (int guard = 0; guard < 0x10000; guard++) {
    if (!TagManager_Forward(&e->ed)) {
      (void)DeviceEmsKeyTone(0);
      return Settle(e);
    }
    const TMCursor c = e->ed.cursor;
    // An object ends the walk with the cursor on it, so it counts as a stop of its own.
    if (!IsText(c.tag)) break;
    const UCS2 ch = c.tag->u.FText.pData[c.index];
    if (WordChar(ch)) {
      seen = true;
    } else if (seen) {
      (void)TagManager_Backward(&e->ed);
      // Gone one character too far to see the word's end, so the cursor is stepped back onto its
      // last letter.
      break;
    } else if (ch != SPACE) {
      // Punctuation met before any word is itself the stop: the cursor stays on it.
      break;
    }
    if (TagManager_IsLastCharacter(&c)) break;
  }
  if ((r = Settle(e)) != ENoError) return r;
  return Redraw(e);
}

// Moves to the start of the current or previous word. In "ab cd" with the cursor on 'd', it goes
// back over 'd' and 'c' and stops on the space, which puts the insertion point right before "cd".
// Trailing spaces are passed before the word is looked for.
ESTATUS Editor_LeftWord(EditorNode* e) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  if (e->mode == Editor_Mode_View) return EInvalidState;
  if (e->ed.cursor.tag == nullptr) {
    (void)DeviceEmsKeyTone(0);
    return ENoError;
  }
  // An object is passed in a single step, whatever stands before it.
  if (!IsText(e->ed.cursor.tag)) {
    (void)TagManager_Backward(&e->ed);
  } else {
    bool seen = false;
    for (int guard = 0; guard < 0x10000; guard++) {
      const TMCursor c = e->ed.cursor;
      // Stops at an object, and also when the cursor has moved before the first item and its tag
      // is null.
      if (!IsText(c.tag)) break;
      const UCS2 ch = c.tag->u.FText.pData[c.index];
      if (WordChar(ch)) {
        seen = true;
      } else if (ch == SPACE) {
        if (seen) break;
      } else {
        // Punctuation is stepped over when the walk starts on it. After a word it is the boundary,
        // and the cursor stays on it so that the insertion point is at the word's start.
        if (!seen) (void)TagManager_Backward(&e->ed);
        break;
      }
      if (!TagManager_Backward(&e->ed)) break;
    }
  }
  if ((r = Settle(e, true)) != ENoError) return r;
  return Redraw(e);
}

ESTATUS Editor_LineEnd(EditorNode* e, bool end) {
  ESTATUS r = NeedMode(e);
  if (r != ENoError) return r;
  // Quietly ignored in the viewer, where the word moves answer EInvalidState.
  if (e->mode == Editor_Mode_View) return ENoError;
  r = end ? View_RightOfLine(&e->view) : View_LeftOfLine(&e->view);
  if (r != ENoError) return r;
  UpdateSoftkeys(e);
  return Redraw(e);
}

ESTATUS Editor_TopBottom(EditorNode* e, bool bottom) {
  // Works without a mode check. Editor_CancelLong also ends here, after emptying the message, to
  // place the cursor and draw.
  ESTATUS r = bottom ? View_BottomOfMessage(&e->view) : View_TopOfMessage(&e->view);
  if (r != ENoError) return r;
  SetCursorMode(e);
  UpdateSoftkeys(e);
  return Redraw(e);
}

// ---- Selection and clipboard -------------------------------------------------------

ESTATUS Editor_BeginSelection(EditorNode* e) {
  if (e->mode != Editor_Mode_Edit) return EInvalidState;
  // The selection starts empty, with the anchor on the cursor; later moves shift the cursor and
  // leave the anchor. The flag is set before the cursor style and softkey are refreshed because
  // both read it.
  e->anchor = e->ed.cursor;
  e->selecting = 1;
  SetCursorMode(e);
  UpdateSoftkeys(e);
  return Redraw(e);
}

ESTATUS Editor_EndSelection(EditorNode* e) {
  // The state is cleared even when no selection was open, and that case is then reported as
  // EInvalidState. Callers who merely want it closed, as the cancel key does, ignore the result.
  const bool was = e->selecting != 0;
  e->selecting = 0;
  e->cut = 0;
  // Nulled so that no pointer is kept to a tag that a cut may have removed.
  e->anchor = TMCursor{nullptr, 0};
  SetCursorMode(e);
  ShowSelection(e);
  if (!was) return EInvalidState;
  UpdateSoftkeys(e);
  return Redraw(e);
}

// Of anchor and cursor, the one earlier in the message is the start.
ESTATUS Editor_GetSelectCursors(EditorNode* e, TMCursor* start, TMCursor* end) {
  if (!e->selecting) return EInvalidState;
  const TMCursor a = e->anchor, c = e->ed.cursor;
  bool anchorFirst;
  // In the same tag the index decides. Two positions before the first item also land here, both
  // with a null tag.
  if (a.tag == c.tag) {
    anchorFirst = a.index <= c.index;
  } else if (a.tag == nullptr) {
    // A null tag is the position before the first item, so it comes ahead of whatever the other
    // cursor names.
    anchorFirst = true;
  } else if (c.tag == nullptr) {
    anchorFirst = false;
  } else {
    anchorFirst = false;
    // Tags carry no position of their own, so the list is walked from the anchor. Meeting the
    // cursor's tag on the way means the anchor is earlier; reaching the end means the cursor is.
    for (const TInfo* t = a.tag; t != nullptr; t = t->next)
      if (t == c.tag) {
        anchorFirst = true;
        break;
      }
  }
  *start = anchorFirst ? a : c;
  *end = anchorFirst ? c : a;
  return ENoError;
}

typedef ESTATUS (*SelectionFn)(const UCS2* chars, MUint n, void* context);

// Hands `fn` each selected stretch of text, run by run, and passes over objects. A cursor names
// the character before the insertion point, so the start character is left out and the end one is
// included. In "hello" with start index 0 and end index 3, the stretch begins at 1 and stops
// before 4: "ell". An error from `fn` ends the walk and is returned.
ESTATUS IterateThroughSelection(EditorNode* e, SelectionFn fn, void* context) {
  TMCursor s, en;
  ESTATUS r = Editor_GetSelectCursors(e, &s, &en);
  if (r != ENoError) return r;
  if (s.tag == en.tag && s.index == en.index) return ENoError;
  TInfo* t = s.tag == nullptr ? e->ed.ops->EMSInfoList : s.tag;
  MUint from = s.tag == nullptr ? 0 : (MUint)s.index + (IsText(s.tag) ? 1 : 0);
  // A selection that starts at an object begins after it, so the walk moves on to the next item.
  if (s.tag != nullptr && !IsText(s.tag)) {
    t = s.tag->next;
    from = 0;
  }
  for (; t != nullptr; t = t->next, from = 0) {
    if (IsText(t)) {
      // The end cursor cuts its own run short; the runs before it are taken to their full length.
      const MUint last = t == en.tag ? (MUint)en.index + 1 : t->u.FText.Length;
      if (last > from && (r = fn(t->u.FText.pData + from, last - from, context)) != ENoError) return r;
    }
    if (t == en.tag) break;
  }
  return ENoError;
}

// Where Fill writes next. `at` counts characters, not bytes.
struct Copy {
  UCS2* buffer;
  MUint at;
};

// First pass of a copy: adds up the characters so that the buffer can be allocated in one piece.
ESTATUS Size(const UCS2*, MUint n, void* context) {
  *static_cast<MUint*>(context) += n;
  return ENoError;
}
// Second pass. It does not check for room, so the selection must be the same as the one Size
// measured.
ESTATUS Fill(const UCS2* chars, MUint n, void* context) {
  Copy* c = static_cast<Copy*>(context);
  MEM_CPY(c->buffer + c->at, chars, n * 2u);
  c->at += n;
  return ENoError;
}

// Walks the selection twice, once to measure and once to fill. Objects are not copied: a selection
// holding nothing but objects measures zero characters and sends the clipboard a null buffer of
// length 0.
ESTATUS HandleCopyAction(EditorNode* e) {
  MUint chars = 0;
  ESTATUS r = IterateThroughSelection(e, Size, &chars);
  if (r != ENoError) return r;
  if (chars == 0) {
    (void)DeviceCopyToClipboard(nullptr, 0);
    return ENoError;
  }
  Copy c{static_cast<UCS2*>(MemMgr_Allocate(chars * 2u)), 0};
  if (c.buffer == nullptr) return EOutOfMemory;
  r = IterateThroughSelection(e, Fill, &c);
  // The buffer is lent to the device for this call and released right after it.
  if (r == ENoError) (void)DeviceCopyToClipboard(c.buffer, chars * 2u);
  MemMgr_Deallocate(c.buffer);
  return r;
}

ESTATUS Editor_DeleteSelection(EditorNode* e) {
  TMCursor s, en;
  ESTATUS r = Editor_GetSelectCursors(e, &s, &en);
  if (r != ENoError) return r;
  if (s.tag == en.tag && s.index == en.index) return ENoError;
  // The item before the start lies outside the deleted range, which makes it the rebuild point. It
  // is looked up in the list again after the deletion, because neighbouring runs may have been
  // merged, and the whole layout is rebuilt if it is gone.
  const TInfo* from = s.tag != nullptr ? s.tag->prev : nullptr;
  TMCursor nc{};
  if ((r = TagManager_DeleteTextTags(&e->ed, s, en, &nc)) != ENoError) return r;
  DisplayMgr_Invalidate(&e->view, TagManager_IsTagInList(e->ed.ops, from) ? from : nullptr);
  DisplayView& v = e->view;
  // The cursor's line has to be worked out on the new layout before it can be compared with the
  // visible range. If the deletion threw the cursor off the screen, its line becomes the top one.
  if ((r = View_CursorFromTag(&v)) != ENoError) return r;
  if (v.cursorLine < v.firstVisibleLine || v.cursorLine > v.lastVisibleLine) {
    v.firstVisibleLine = v.cursorLine;
    v.firstLineOffset = 0;
  }
  return Settle(e);
}

ESTATUS Editor_StopCutCopy(EditorNode* e) {
  if (!e->selecting) return EInvalidState;
  ESTATUS r = HandleCopyAction(e);
  // The text is removed after a successful copy and not before, so a copy that fails, for instance
  // for want of memory, leaves the message as it was. The selection is closed in either case.
  if (r == ENoError && e->cut) r = Editor_DeleteSelection(e);
  const ESTATUS s = Editor_EndSelection(e);
  return r != ENoError ? r : s;
}

// Takes ownership of the tag: it goes into the message or is destroyed here on failure, so the
// caller must not touch it afterwards. With `update` false the layout is invalidated but not
// settled or drawn, which lets a batch do that once with its last item.
ESTATUS Editor_Media(EditorNode* e, TInfo* tag, bool update) {
  const TInfo* from = EditFrom(e);
  const ESTATUS r = TagManager_InsertMedia(&e->ed, tag);
  if (r != ENoError) {
    DestroyTInfo(tag);
    return r;
  }
  DisplayMgr_Invalidate(&e->view, from);
  if (!update) return ENoError;
  const ESTATUS s = Settle(e);
  return s == ENoError ? Redraw(e) : s;
}

// Runs of the characters at the cursor, one a paragraph; the display is
// brought up to date after the last when `update`.
ESTATUS InsertTextRuns(EditorNode* e, const UCS2* chars, MUint n, MByte format, MByte sub, bool update) {
  ESTATUS r = ENoError;
  for (MUint k = 0; k < n && r == ENoError;) {
    // The break character stays in the run it ends: "ab", LF, "cd" gives a run of three characters
    // marked as a line break and then a run of two without the mark.
    MUint end = k;
    while (end < n && chars[end] != LF && chars[end] != CR) end++;
    const bool brk = end < n;
    if (brk) end++;
    // The format may come from the run at the cursor, so the focus bit is taken out to keep the
    // new text from being drawn as focused.
    TInfo* run = TagManager_CreateFormattedTextTag(chars + k, end - k, (MByte)(format & ~FOCUS_MARK));
    // Runs inserted earlier stay in the message with the layout invalidated, which is why both
    // callers call Settle after an error.
    if (run == nullptr) return EOutOfMemory;
    run->SubType = sub;
    run->u.FText.boLineBreak = brk;
    if (brk) e->ed.ops->ParagraphCount++;
    r = Editor_Media(e, run, update && end >= n);
    k = end;
  }
  return r;
}

ESTATUS Editor_Paste(EditorNode* e) {
  if (!CanType(e)) return EInvalidState;
  const u32 size = DeviceQueryClipboard();
  if (size < 3) return ENoError;
  // The clipboard counts in bytes, so an odd last byte is dropped: 7 bytes make 3 characters.
  const MUint n = size / 2;
  UCS2* chars = static_cast<UCS2*>(MemMgr_Allocate(n * 2u));
  if (chars == nullptr) return EOutOfMemory;
  (void)DeviceCopyFromClipboard(chars, n * 2u);
  const TInfo* at = e->ed.cursor.tag;
  // Pasted text takes on the look and the subtype of the run at the cursor. Before the first item
  // or on an object it gets the defaults.
  const MByte format = IsText(at) ? at->u.FText.Format : (MByte)FMT_DEFAULT;
  const MByte sub = IsText(at) ? at->SubType : (MByte)ST_TEXT;
  const ESTATUS r = InsertTextRuns(e, chars, n, format, sub, true);
  MemMgr_Deallocate(chars);
  // Part of the text may already be in, so the view has to catch up with the message even though
  // the paste failed.
  if (r != ENoError) {
    (void)Settle(e);
  }
  return r;
}

// ---- Objects ----------------------------------------------------------------------

MByte* CopyBytes(const MByte* from, u32 n) {
  // Gives null for empty input as well as for lack of memory, and Editor_InsertObject treats
  // either as a failure. The copy belongs to the caller.
  if (n == 0 || from == nullptr) return nullptr;
  MByte* p = static_cast<MByte*>(MemMgr_Allocate(n));
  if (p != nullptr) MEM_CPY(p, from, n);
  return p;
}

MUint NumberOfObjectsInTag(const TInfo* t) {
  // Predefined sounds and animations are not counted, as the message holds a reference to them and
  // not their content.
  switch (TagAccessor_GetBaseType(t)) {
    case BT_BUILTINPIC:
    case BT_PICTURE:
    case BT_ANIMATION:
    case BT_USERSOUND:
    case BT_VCARD:
    case BT_VCALENDAR:
      return 1;
    default:
      return 0;
  }
}

TInfo* Focused(EditorNode* e) {
  // Null when nothing is in focus or the view has no element under the cursor, so callers have to
  // allow for it.
  return View_NothingIsInFocus(&e->view) || e->view.cursorElement == nullptr ? nullptr : e->view.cursorElement->tag;
}

// A description of the tag without its data.
ESTATUS Editor_GetObject(FOCUSOBJECT* fo, const TInfo* t) {
  // The structure allocated here belongs to the caller, but the data pointers inside it still
  // point into the tag. They hold while the tag lives, and freeing the description must not free
  // them. The protection flag is filled in even when the type is then refused.
  fo->pObjectFocus = nullptr;
  fo->isProtected = (t->ControlData & CD_ODI) != 0;
  const MByte bt = t->BaseType;
  // A tag holds one object, so number 0 is the one accepted. The range test depends on the base
  // types from BT_PICTURE to BT_VCALENDAR being consecutive values.
  if (fo->ObjectNumber != 0 || bt < BT_PICTURE || bt > BT_VCALENDAR) return EInvalidMediaType;
  MEDIAOBJECT* m = static_cast<MEDIAOBJECT*>(MemMgr_Allocate(sizeof(MEDIAOBJECT)));
  if (m == nullptr) return EOutOfMemory;
  MEM_SET(m, 0, sizeof(MEDIAOBJECT));
  m->type = bt;
  const ANIM& a = t->u.Anim;
  switch (bt) {
    case BT_PICTURE:
      m->data.picture = MUPICTURE{a.bitsPerPixel, a.HSizePixels, a.VSizePixels, a.AnimData};
      break;
    case BT_ANIMATION:
      m->data.anim = MUANIM{a.frames, a.bitsPerPixel, a.HSizePixels, a.VSizePixels, a.Duration, a.AnimData};
      break;
    case BT_USERSOUND:
      // Where a sound carries both forms, the iMelody data is described. With neither there is
      // nothing to describe, and the half-made structure is released.
      if (t->u.Sound.iMelodyData != nullptr)
        m->data.sound = MUSOUND{EMelodyiMelody, t->u.Sound.iMelodyLength, t->u.Sound.iMelodyData};
      else if (t->u.Sound.pPolyData != nullptr)
        m->data.sound = MUSOUND{EMelodyPoly, t->u.Sound.PolyLength, t->u.Sound.pPolyData};
      else {
        MemMgr_Deallocate(m);
        return EInvalidMediaType;
      }
      break;
    case BT_TEXT:
      m->data.text = MUTEXT{t->SubType, t->u.FText.Length, t->u.FText.pData};
      break;
    default:  // vCard, vCalendar
      m->data.bytes = MUBYTES{t->u.Bin.BlobLength, t->u.Bin.BlobData};
      break;
  }
  fo->pObjectFocus = m;
  return ENoError;
}

// Gives the size in bytes and the address of an object's data, whatever its type. Pictures and
// animations store no length in the description, so theirs is worked out from the dimensions; text
// doubles its character count.
u32 DataOf(const MEDIAOBJECT* m, const MByte** data) {
  switch (m->type) {
    case BT_PICTURE:
      *data = m->data.picture.data;
      return PictureSize(1, m->data.picture.width, m->data.picture.height, m->data.picture.bitsPerPixel);
    case BT_ANIMATION:
      *data = m->data.anim.data;
      return PictureSize(m->data.anim.frames, m->data.anim.width, m->data.anim.height, m->data.anim.bitsPerPixel);
    case BT_USERSOUND:
      *data = m->data.sound.data;
      return m->data.sound.length;
    case BT_TEXT:
      *data = reinterpret_cast<const MByte*>(m->data.text.text);
      return m->data.text.length * 2u;
    default:
      *data = m->data.bytes.data;
      return m->data.bytes.length;
  }
}

// A plain sum of the bytes, quick to compare but not unique: 1, 2 and 2, 1 both give 3.
// Editor_GetAllObjects uses it to rule out most pairs and lets CheckForMatch decide.
u32 CalcMediaChkSum(const MEDIAOBJECT* m) {
  const MByte* d = nullptr;
  const u32 n = DataOf(m, &d);
  u32 sum = 0;
  for (u32 k = 0; d != nullptr && k < n; k++) sum += d[k];
  return sum;
}

bool CheckForMatch(const MEDIAOBJECT* a, const MEDIAOBJECT* b) {
  if (a->type != b->type) return false;
  const MByte *da = nullptr, *db = nullptr;
  const u32 na = DataOf(a, &da), nb = DataOf(b, &db);
  if (na != nb) return false;
  // Equal byte counts do not mean equal shapes: 16 by 8 and 8 by 16 pixels take the same room, so
  // the dimensions are compared as well.
  if (a->type == BT_PICTURE &&
      (a->data.picture.width != b->data.picture.width || a->data.picture.height != b->data.picture.height))
    return false;
  if (a->type == BT_ANIMATION && (a->data.anim.width != b->data.anim.width || a->data.anim.frames != b->data.anim.frames))
    return false;
  // Equality is taken from MEM_CMP returning the full length, not zero as memcmp would. Two
  // objects of zero length match without their data being looked at.
  return na == 0 || (da != nullptr && db != nullptr && MEM_CMP(da, db, na) == na);
}

// Called when a melody ends with code 2. The focused sound has its number overwritten with 254 and
// the focus moves on to the next item, or is reset when there is none. The layout is then rebuilt.
void Editor_MelodyMediaErrorTermination(EditorNode* e) {
  TInfo* t = Focused(e);
  if (t == nullptr || (t->BaseType != BT_PREDEFSOUND && t->BaseType != BT_USERSOUND)) return;
  t->u.Sound.SoundNo = 254;
  MBool moved = 0;
  if (View_FocusForward(&e->view, &moved, 1) != ENoError || !moved) View_ResetFocus(&e->view);
  DisplayMgr_Invalidate(&e->view, nullptr);
  (void)Redraw(e);
}

// ---- Message requests --------------------------------------------------------------

// A position kept across packing (which makes the tags anew): before the
// first tag, a count of characters, or an object's ordinal.
struct Stored {
  bool beforeFirst;
  // Both count from one, with zero meaning unused: a text position sets `count` and an object sets
  // `ordinal`, and PositionOf tells them apart by `count`.
  u32 count, ordinal;
};
// One pair for all editor nodes, overwritten by each StoreCursor. A request must therefore restore
// before another one stores.
Stored g_Stored, g_StoredAnchor;

// Turns a tag pointer into a position that outlives the tag. For "abc", a picture and "de" with
// the cursor on 'd', three characters come before, so count is 3 + 0 + 1 = 4. With the cursor on
// the picture, ordinal is 1.
Stored StoreOf(const EditorNode* e, const TMCursor& c) {
  Stored st{};
  if (c.tag == nullptr) {
    st.beforeFirst = true;
    return st;
  }
  u32 runs = 0, objects = 0;
  for (const TInfo* t = e->ed.ops->EMSInfoList; t != nullptr && t != c.tag; t = t->next) {
    if (IsText(t))
      runs += t->u.FText.Length;
    else
      objects++;
  }
  if (IsText(c.tag))
    st.count = runs + c.index + 1;
  else
    st.ordinal = objects + 1;
  return st;
}

// The reverse of StoreOf, and it works however the text is now split into runs. For count 4 in
// "abc", picture, "de" the sum reaches 3 and then 5, so the position is in the second run at index
// 4 - (5 - 2) - 1 = 0. In a single run "abcde" it is index 3.
TMCursor PositionOf(const EditorNode* e, const Stored& st) {
  if (st.beforeFirst) return TMCursor{nullptr, 0};
  TInfo* last = nullptr;
  u32 sum = 0, objects = 0;
  for (TInfo* t = e->ed.ops->EMSInfoList; t != nullptr; t = t->next) {
    last = t;
    if (st.count != 0 && IsText(t)) {
      sum += t->u.FText.Length;
      if (sum >= st.count) return TMCursor{t, (u16)(st.count - (sum - t->u.FText.Length) - 1)};
    } else if (st.count == 0 && !IsText(t) && ++objects == st.ordinal) {
      return TMCursor{t, 0};
    }
  }
  // The message came back shorter than the stored position, so the cursor goes to its last
  // character or object. An empty list gives a null tag, the position before the first item.
  return TMCursor{last, (u16)(IsText(last) ? last->u.FText.Length - 1 : 0)};
}

void StoreCursor(EditorNode* e) {
  // Must run before the packer is called, as the walk follows the tags that packing replaces.
  g_Stored = StoreOf(e, e->ed.cursor);
  g_StoredAnchor = StoreOf(e, e->anchor);
}

ESTATUS RestoreCursor(EditorNode* e) {
  // The anchor is put back before Settle runs, because Settle works out the selection to show from
  // anchor and cursor together.
  if (e->selecting) e->anchor = PositionOf(e, g_StoredAnchor);
  e->ed.cursor = PositionOf(e, g_Stored);
  if (g_Stored.beforeFirst) return View_TopOfMessage(&e->view) == ENoError ? ENoError : EUnknownError;
  return Settle(e);
}

// Packing leaves the message in editor form with the cursor where it was.
ESTATUS BackToEditor(EditorNode* e) {
  EMSTagOps* ops = e->ed.ops;
  // The packer did not convert the message, so the tags and the cursor still stand and nothing has
  // to be restored.
  if (ops->boEditorFormat) return ENoError;
  const ESTATUS r = TagManager_PostParse(ops);
  if (r != ENoError) return r;
  // The old layout refers to tags that are gone, so it is discarded before the cursor is placed on
  // the new ones.
  DisplayMgr_Invalidate(&e->view, nullptr);
  return RestoreCursor(e);
}

ESTATUS Editor_BuildMessage(EditorNode* e, BUILDMSG* b) {
  if (b == nullptr) return EBadArgument;
  StoreCursor(e);
  b->pTpdu = nullptr;
  b->Total = 0;
  ESTATUS r = EMS_PackWithForwarding(e->ed.ops, &b->pTpdu, !b->strip, 0);
  for (const SMS_PACKET_LIST* p = b->pTpdu; p != nullptr; p = p->next) b->Total++;
  // Done even when packing failed, since the message may already have left its editor form. The
  // packer's error is the one reported. The packets belong to the client, who gives them back with
  // MU_DestroyMessage.
  const ESTATUS s = BackToEditor(e);
  return r != ENoError ? r : s;
}

// Writes the packet's bytes into the caller's buffer, which must have room for all of them; the
// length is a single byte, so 255 at most. The stream made on the way is released here.
ESTATUS Editor_BuildTPDU(BUILDTPDU* b) {
  if (b == nullptr || b->msg == nullptr || b->tpdu == nullptr) return EBadArgument;
  MByte* stream = nullptr;
  MByte n = 0;
  const ESTATUS r = SmsToBytestream(b->msg, 0, &stream, &n);
  if (r != ENoError) return r;
  MEM_CPY(b->tpdu, stream, n);
  b->length = n;
  MemMgr_Deallocate(stream);
  return ENoError;
}

ESTATUS Editor_Softkey(EditorNode* e, u32 index) {
  if (index > 2) return ENullsForbidden;
  const Softkey& k = e->node.softkeys[index];
  // Action 1 leaves the node by popping popCount entries, 2 calls the node's own action function
  // with its three parameters, and 9 and 10 delete one item before the cursor. Other actions do
  // nothing.
  switch (k.action) {
    case 1:
      return Navigator_Pop(e->node.popCount);
    case 2:
      return e->node.action.function(&e->node, e->node.action.param[0], e->node.action.param[1],
                                     e->node.action.param[2]);
    case 9:
    case 10:
      if (e->selecting || e->mode != Editor_Mode_Edit) return ENoError;
      // A backspace with nothing to remove is not an error for a key press, so it ends quietly
      // without a redraw.
      if (TagManager_Backspace(&e->ed) != ENoError) return ENoError;
      DisplayMgr_Invalidate(&e->view, nullptr);
      {
        const ESTATUS r = Settle(e, true);
        return r == ENoError ? Redraw(e) : r;
      }
    default:
      return ENoError;
  }
}

ESTATUS Editor_CancelLong(EditorNode* e) {
  StopAll(e);
  // Closed before the list is destroyed, while the anchor still points to a live tag.
  if (e->selecting) (void)Editor_EndSelection(e);
  if (e->mode != Editor_Mode_Edit) return Node_CancelLong();
  DestroyTList(e->ed.ops->EMSInfoList);
  e->ed.ops->EMSInfoList = nullptr;
  e->ed.ops->ParagraphCount = 0;
  // The cursor's tag has just been freed with the list, so the cursor must be nulled before any
  // view function reads it. The layout and the focus are dropped for the same reason.
  e->ed.cursor = TMCursor{nullptr, 0};
  DisplayMgr_Invalidate(&e->view, nullptr);
  View_ResetFocus(&e->view);
  return Editor_TopBottom(e, false);
}

ESTATUS Editor_ResizeScreen(EditorNode* e) {
  DL_Reset();
  // The size is read from AvailableRect after the reset. The scroll step is a fifth of the height,
  // so 100 pixels give 20, and the changed width calls for a full new layout.
  e->view.viewWidth = DL_RectWidth(&AvailableRect);
  e->view.viewHeight = DL_RectHeight(&AvailableRect);
  e->view.scrollStep = (u16)(e->view.viewHeight / 5);
  DisplayMgr_Invalidate(&e->view, nullptr);
  const ESTATUS r = Settle(e);
  return r == ENoError ? Redraw(e) : r;
}

// ---- Node ---------------------------------------------------------------------------

// View mode: the end-of-message text after the message, one run a line.
ESTATUS AddRun(EMSTagOps* ops, const UCS2* chars, MUint n, bool lineFeed) {
  // An empty piece is skipped unless it carries a line feed, so text that ends in LF leaves no
  // empty run behind.
  if (n == 0 && !lineFeed) return ENoError;
  TInfo* run = TagManager_CreateFormattedTextTag(chars, n, FMT_DEFAULT);
  if (run == nullptr) return EOutOfMemory;
  if (lineFeed) {
    // The run is made without the feed and then grown by one character. If growing fails, the run
    // still holds its old buffer and is destroyed with it.
    UCS2* grown = static_cast<UCS2*>(MemMgr_Reallocate(run->u.FText.pData, (n + 1) * 2u));
    if (grown == nullptr) {
      DestroyTInfo(run);
      return EOutOfMemory;
    }
    grown[n] = LF;
    run->u.FText.pData = grown;
    run->u.FText.Length = (u16)(n + 1);
    run->u.FText.boLineBreak = 1;
  }
  // The subtype sets this text apart from the message proper: Editor_ExtractText leaves it out.
  run->SubType = ST_ENDTEXT;
  run->ControlData = 0;
  TInfo* last = ops->EMSInfoList;
  while (last != nullptr && last->next != nullptr) last = last->next;
  TagManager_InsertTagIntoList(ops, last, run);
  return ENoError;
}

ESTATUS AppendEndOfMessage(EMSTagOps* ops) {
  ESTATUS r = ENoError;
  // A line feed of its own separates the message from the closing text; an empty message needs
  // none.
  if (ops->EMSInfoList != nullptr && (r = AddRun(ops, nullptr, 0, true)) != ENoError) return r;
  const UCS2* text = DeviceGetEndOfMessageText();
  if (text == nullptr) return ENoError;
  const UCS2* p = text;
  for (;;) {
    const UCS2* q = p;
    while (*q != 0 && *q != LF) q++;
    if (*q == LF) {
      // A line ending in a line feed gets another.
      if ((r = AddRun(ops, p, (MUint)(q - p) + 1, true)) != ENoError) return r;
      p = q + 1;
      continue;
    }
    // The last piece has no line feed after it and ends the loop. For "A", LF, "B" the runs are
    // "A" with two line feeds and then "B".
    return AddRun(ops, p, (MUint)(q - p), false);
  }
}

ESTATUS Editor_Activate(EditorNode* e) {
  EMSTagOps* ops = e->ed.ops;
  DisplayView& v = e->view;
  if (ops == nullptr) return ECriticalError;
  ESTATUS r = ENoError;
  // The conversion happens on the first activation; a node coming back to the front keeps its tags
  // and cursor. The closing text is added outside edit mode, so that it does not become part of a
  // message being written, and media are rearranged in edit mode alone.
  if (!ops->boEditorFormat) {
    if ((r = TagManager_PostParse(ops)) != ENoError) return r;
    if (e->mode != Editor_Mode_Edit && (r = AppendEndOfMessage(ops)) != ENoError) return r;
    if (e->mode == Editor_Mode_Edit) TagManager_ColocateAndSeparateMedia(ops);
    ops->boEditorFormat = 1;
  }
  if (v.firstVisibleLine == 0xFFFF) {
    // First shown: from the top, in edit mode at the end of the message.
    DisplayMgr_Invalidate(&v, nullptr);
    v.firstVisibleLine = 0;
    if ((r = View_TopOfMessage(&v)) != ENoError) return r;
    if (e->mode == Editor_Mode_Edit && ops->EMSInfoList != nullptr && (r = View_BottomOfMessage(&v)) != ENoError)
      return r;
  }
  SetCursorMode(e);
  UpdateSoftkeys(e);
  // Tells the device whether the item in focus can be extracted. Editor_Deactivate and
  // Editor_Delete withdraw this with 0.
  DeviceFocusChange(TagAccessor_IsExtractableTag(Focused(e)));
  return Redraw(e);
}

ESTATUS Editor_Deactivate(EditorNode* e) {
  if (e->keyTimer != 0) DeviceKillTimer(e->keyTimer);
  // Cleared so that a late timer event for the old handle no longer matches in Timer.
  e->keyTimer = 0;
  StopAll(e);
  DeviceFocusChange(0);
  return ENoError;
}

ESTATUS Editor_Terminate(Node* node) {
  EditorNode* e = Ed(node);
  StopAll(e);
  if (e->ed.ops != nullptr) {
    // The global pointer may name this same message, so it is cleared before the message is
    // destroyed. Setting ops to null afterwards keeps a second call from destroying it twice.
    if (ptag_info == e->ed.ops) ptag_info = nullptr;
    TagQueue_Destroy(e->ed.ops);
  }
  e->ed.ops = nullptr;
  return ENoError;
}

void Editor_Preset(EditorNode* e) {
  // The block comes uninitialised from the allocator, so it is zeroed before the node and view
  // presets put in their own values.
  MEM_SET(e, 0, sizeof(EditorNode));
  Node_Preset(&e->node);
  e->node.kind = NK_EDITOR;
  e->node.engineState = ENGINE_EDITOR;
  DisplayMgr_Preset(&e->view);
  View_Preset(&e->view);
  // View and tag editor share one cursor through this pointer: a move made by the view functions
  // is seen in e->ed.cursor.
  e->view.editor = &e->ed;
  e->ed.alignment = FMT_DEFAULT;
  e->ed.format = 0;
}

void Editor_Delete(Node* node) {
  EditorNode* e = Ed(node);
  DeviceFocusChange(0);
  if (e->keyTimer != 0) DeviceKillTimer(e->keyTimer);
  StopAll(e);
  // Releases the layout before the node's memory goes. The message itself is not destroyed here;
  // Editor_Terminate does that.
  DisplayMgr_Reset(&e->view);
  MemMgr_Deallocate(e);
}

// The first parameter is a pointer to an Envelope: word 0 is kept as the client's word, word 1 is
// the message, and word 2 is filled in with the address of the node's status. The node takes over
// the message, which Editor_Terminate destroys. Without an envelope or a message nothing is set
// up.
ESTATUS Editor_Initialise(Node* node, MPARAM p1, MPARAM) {
  EditorNode* e = Ed(node);
  Envelope* env = reinterpret_cast<Envelope*>(p1);
  if (env == nullptr || env->word[1] == 0) return EBadArgument;
  e->envelope = env;
  e->clientWord = env->word[0];
  e->ed.ops = reinterpret_cast<EMSTagOps*>(env->word[1]);
  env->word[2] = reinterpret_cast<uintptr_t>(&e->status);
  // The menu key's node (the editor's menu, the viewer's options) gets the envelope.
  node->action.param[1] = rtk_PtrToU32(env);
  node->Terminate = Editor_Terminate;
  return ENoError;
}

ESTATUS Editor_Load(Node* node, u32 id) {
  const ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  EditorNode* e = Ed(node);
  // The mode is settled once from the subtype and copied to the view and the tag editor, so the
  // three must be kept in step if it is ever changed.
  e->mode = node->subtype < 3 ? erEditors[node->subtype] : (MByte)Editor_Mode_None;
  e->view.mode = e->mode;
  e->ed.editMode = e->mode == Editor_Mode_Edit;
  e->cursorStyle = e->mode == Editor_Mode_View ? 2 : 1;
  node->Initialise = Editor_Initialise;
  node->Terminate = Editor_Terminate;
  return ENoError;
}

ESTATUS Editor_Draw(Node* node) { return Redraw(Ed(node)); }

// Lists the requests that move, edit or select and so need the cursor at the true end of the text
// last inserted. Others, such as a redraw, leave the pending moves alone. The default branch
// depends on the ids from EBNX_Cancel to EBNX_ScrollRightLong being consecutive.
bool PendingMovesFirst(u32 id) {
  switch (id) {
    case MU_ScrollLeft: case MU_ScrollRight: case MU_ScrollLeftWord: case MU_ScrollRightWord:
    case MU_ScrollUp: case MU_ScrollDown: case MU_PageUp: case MU_PageDown: case MU_Backspace:
    case MU_InsertText: case MU_InsertTextHighlightCount: case MU_InsertFormatting: case MU_InsertObject:
    case EBNX_KeyPressed: case EBNX_Character: case EBNX_BeginCut: case EBNX_BeginCopy: case EBNX_Paste:
    case EBNX_EndAction: case EBNX_InsertEmbeddedObjectData:
      return true;
    default:
      return id >= EBNX_Cancel && id <= EBNX_ScrollRightLong;
  }
}

ESTATUS Timer(EditorNode* e, u32 handle) {
  DisplayView& v = e->view;
  // Each timer is recognised by its handle, with zero meaning not running. An event matching none
  // of the three, such as one from a timer already replaced, is ignored.
  if (e->keyTimer != 0 && handle == e->keyTimer) {
    DL_HandleKeyTimer(&e->keyTimer);
    e->keyTimer = 0;
    return ENoError;
  }
  if (v.animationTimer != 0 && handle == v.animationTimer) {
    v.renderRequest = RR_FRAME;
    return Render_Display(&v);
  }
  if (v.blinkTimer != 0 && handle == v.blinkTimer) {
    v.renderRequest = RR_BLINK;
    const ESTATUS r = Render_Display(&v);
    // The scrollbar is shared with whatever is in front, so a blink of a covered editor leaves it
    // alone.
    if (Active()) Scrollbar(FORCE_UPDATE_SCROLLBAR);
    return r;
  }
  return ENoError;
}

ESTATUS ClientEvent(EditorNode* e, u32 type, MPARAM data) {
  switch (type) {
    case EBNX_Type_Activate:
      return Editor_Activate(e);
    case EBNX_Type_Deactivate:
      return Editor_Deactivate(e);
    case EBNX_Type_CompleteMessage:
      DeviceSetNewMessageIndication(1);
      return ENoError;
    case EBNX_Type_Format: {
      const FORMATREQ* f = reinterpret_cast<const FORMATREQ*>(data);
      if (f == nullptr) return ENullsForbidden;
      // Mask 3 sets the two alignment bits. The other masks change just their own bits: format
      // 0x50 with mask 0x10 and value 0 becomes 0x40. The text already in the message is not
      // touched here, and a mask not listed is an error.
      switch (f->mask) {
        case 3:
          e->ed.alignment = f->value & 3;
          return ENoError;
        case 0x0C: case 0x10: case 0x20: case 0x40: case 0x80:
          e->ed.format = (MByte)((e->ed.format & ~f->mask) | (f->value & f->mask));
          return ENoError;
        default:
          return ECriticalError;
      }
    }
    default:
      return ENoError;
  }
}

// A bare cast of the request's parameter to its record, with no null test: that is left to each
// case or to the function it calls.
template <typename T>
T* Rec(MPARAM data) {
  return reinterpret_cast<T*>(data);
}

}  // namespace

MByte Editor_LookupMediaType(const TInfo* tag) {
  const MByte bt = TagAccessor_GetBaseType(tag);
  switch (bt) {
    case 1: case 2: case 3: case 4:
      return bt;
    case 5: case 11:
      return 5;
    case 6:
      return 6;
    case BT_TEXT:
      // Text is split three ways by subtype, 1 to 3 giving 7 to 9 and others 0. The base types 8
      // to 10 therefore move up by two, to 10 to 12.
      return tag->SubType == 1 ? 7 : tag->SubType == 2 ? 8 : tag->SubType == 3 ? 9 : 0;
    case 8:
      return 10;
    case 9:
      return 11;
    case 10:
      return 12;
    default:
      return 0;
  }
}

ESTATUS Editor_New(Node** out) {
  EditorNode* e = static_cast<EditorNode*>(MemMgr_Allocate(sizeof(EditorNode)));
  if (e == nullptr) return EOutOfMemory;
  Editor_Preset(e);
  e->node.Delete = Editor_Delete;
  e->node.Load = Editor_Load;
  e->node.Draw = Editor_Draw;
  e->node.Procedure = Editor_Procedure;
  // If the display cannot be set up, the block is freed directly and `out` is left as it was.
  const ESTATUS r = DisplayMgr_Set(&e->view);
  if (r != ENoError) {
    MemMgr_Deallocate(e);
    return r;
  }
  *out = &e->node;
  return ENoError;
}

ESTATUS Editor_InsertObject(EditorNode* e, const MEDIAOBJECT* obj) {
  if (obj == nullptr) return ENullsForbidden;
  if (e->mode != Editor_Mode_Edit || e->selecting) return EInvalidState;
  TInfo* t = CreateTInfo();
  if (t == nullptr) return EOutOfMemory;
  t->BaseType = obj->type;
  t->ControlData = 0;
  // Drops to false when a copy of the data could not be made, so the tag is destroyed in one place
  // after the switch.
  bool ok = true;
  switch (obj->type) {
    case BT_PREDEFSOUND: {
      t->Type = IEI_PREDEFSOUND;
      // A predefined sound or animation is stored by number, and a data pointer given with it is
      // taken as it is. Pictures, user sounds, vCards and vCalendars get a copy of their own.
      t->u.Sound.SoundNo = (MByte)obj->index;
      const MUSOUND& s = obj->data.sound;
      if (s.format == EMelodyiMelody) {
        t->u.Sound.iMelodyData = s.data;
        t->u.Sound.iMelodyLength = (u16)s.length;
      } else if (s.format == EMelodyPoly) {
        t->u.Sound.pPolyData = s.data;
        t->u.Sound.PolyLength = (u16)s.length;
      }
      break;
    }
    case BT_PREDEFANIM: {
      const MUANIM& a = obj->data.anim;
      t->Type = IEI_PREDEFANIM;
      t->u.Anim = ANIM{(MByte)obj->index, a.frames, a.bitsPerPixel, a.width, a.height, 0, a.duration, a.data,
                       PictureSize(a.frames, a.width, a.height, a.bitsPerPixel), 0};
      break;
    }
    case BT_PICTURE:
    case BT_ANIMATION: {
      const bool pic = obj->type == BT_PICTURE;
      const MByte frames = pic ? 1 : obj->data.anim.frames;
      const MByte bpp = pic ? obj->data.picture.bitsPerPixel : obj->data.anim.bitsPerPixel;
      const MByte w = pic ? obj->data.picture.width : obj->data.anim.width;
      const MByte h = pic ? obj->data.picture.height : obj->data.anim.height;
      const MByte* d = pic ? obj->data.picture.data : obj->data.anim.data;
      const u32 n = PictureSize(frames, w, h, bpp);
      t->Type = IEI_EXTOBJ;
      t->u.Anim = ANIM{0, frames, bpp, w, h, 0, pic ? (u16)0 : obj->data.anim.duration, CopyBytes(d, n), n, 0};
      // A size of zero or missing data fails just as a failed copy does, and for these two types
      // all three come back as EBadArgument.
      ok = n != 0 && d != nullptr && t->u.Anim.AnimData != nullptr;
      break;
    }
    case BT_USERSOUND: {
      const MUSOUND& s = obj->data.sound;
      t->Type = IEI_USERSOUND;
      // The tag keeps its length in 16 bits, so a longer sound is refused before anything is
      // copied.
      if (s.length > 0xFFFF || (s.format != EMelodyiMelody && s.format != EMelodyPoly)) {
        DestroyTInfo(t);
        return EInvalidMediaType;
      }
      MByte* d = CopyBytes(s.data, s.length);
      ok = d != nullptr;
      if (s.format == EMelodyiMelody) {
        t->u.Sound.iMelodyData = d;
        t->u.Sound.iMelodyLength = (u16)s.length;
      } else {
        t->u.Sound.pPolyData = d;
        t->u.Sound.PolyLength = (u16)s.length;
      }
      break;
    }
    case BT_VCARD:
    case BT_VCALENDAR: {
      const MUBYTES& b = obj->data.bytes;
      t->Type = IEI_EXTOBJ;
      if (b.length == 0 || b.length > 0xFFFF) {
        DestroyTInfo(t);
        return EBadArgument;
      }
      t->u.Bin.BlobData = CopyBytes(b.data, b.length);
      t->u.Bin.BlobLength = (u16)b.length;
      ok = t->u.Bin.BlobData != nullptr;
      break;
    }
    default:
      DestroyTInfo(t);
      return EInvalidMediaType;
  }
  if (!ok) {
    DestroyTInfo(t);
    return obj->type == BT_PICTURE || obj->type == BT_ANIMATION ? EBadArgument : EOutOfMemory;
  }
  return Editor_Media(e, t, true);
}

ESTATUS Editor_InsertMediaData(EditorNode* e, const MEDIAITEMS* list) {
  if (!CanType(e)) return EInvalidState;
  TInfo* tags = nullptr;
  u16 made = 0;
  // The list may be partly built when the conversion fails, so it is destroyed in that case too.
  ESTATUS r = EO_ConvertFromNative(list, &tags, &made);
  if (r != ENoError) {
    DestroyTList(tags);
    return r;
  }
  // Text items become typed text; each tag is inserted at the cursor.
  while (tags != nullptr && r == ENoError) {
    TInfo* t = tags;
    tags = t->next;
    // The tag is cut loose on both sides, so that inserting or destroying it does not reach into
    // the rest of the list.
    if (tags != nullptr) tags->prev = nullptr;
    t->next = nullptr;
    const bool last = tags == nullptr;
    if (IsText(t)) {
      // The characters are put in as new runs with the current format and alignment, so the
      // converted tag is just a carrier and is freed here. Editor_Media, in contrast, takes over
      // the tag it is given.
      r = InsertTextRuns(e, t->u.FText.pData, t->u.FText.Length, (MByte)(e->ed.format | e->ed.alignment), ST_TEXT, last);
      DestroyTInfo(t);
    } else {
      r = Editor_Media(e, t, last);
    }
  }
  // After an error this frees the items not yet reached; after a full run the list is already
  // null.
  DestroyTList(tags);
  if (r != ENoError) (void)Settle(e);
  return r;
}

void Editor_DestroyAllObjects(MEDIAOBJECTS* m) {
  if (m == nullptr) return;
  // Frees the descriptions but not the data they point to, which belongs to the message. The
  // MEDIAOBJECTS record is the caller's and is left empty, so a second call finds nothing to free.
  for (u16 k = 0; k < m->mediaCount && m->pMedia != nullptr; k++) MemMgr_Deallocate(m->pMedia[k].object);
  MemMgr_Deallocate(m->pMedia);
  MemMgr_Deallocate(m->pCheckSums);
  m->pMedia = nullptr;
  m->pCheckSums = nullptr;
  m->mediaCount = 0;
}

// Lists each distinct object once, however often the message repeats it. The descriptions point
// into the message's own data, so the list has to be given up before the message is changed or
// destroyed.
ESTATUS Editor_GetAllObjects(EditorNode* e, MEDIAOBJECTS* out) {
  if (out == nullptr) return ENullsForbidden;
  *out = MEDIAOBJECTS{};
  for (const TInfo* t = e->ed.ops->EMSInfoList; t != nullptr; t = t->next) {
    if (NumberOfObjectsInTag(t) == 0) continue;
    FOCUSOBJECT fo{};
    ESTATUS r = Editor_GetObject(&fo, t);
    if (r == EInvalidMediaType) {
      fo.ObjectNumber = 1;
      r = Editor_GetObject(&fo, t);
    }
    if (r != ENoError) {
      Editor_DestroyAllObjects(out);
      return r;
    }
    const u32 sum = CalcMediaChkSum(fo.pObjectFocus);
    bool listed = false;
    for (u16 k = 0; k < out->mediaCount && !listed; k++)
      listed = out->pCheckSums[k] == sum && CheckForMatch(out->pMedia[k].object, fo.pObjectFocus);
    if (listed) {
      MemMgr_Deallocate(fo.pObjectFocus);
      continue;
    }
    const u32 n = out->mediaCount + 1u;
    auto* media = static_cast<MediaObjectPtr*>(MemMgr_Reallocate(out->pMedia, n * sizeof(MediaObjectPtr)));
    // Each array is stored as soon as it has grown. If the second one then fails, the record holds
    // the valid addresses and the clean-up frees the right blocks, with mediaCount still at the
    // old number.
    if (media != nullptr) out->pMedia = media;
    auto* sums = media != nullptr ? static_cast<u32*>(MemMgr_Reallocate(out->pCheckSums, n * 4u)) : nullptr;
    if (sums != nullptr) out->pCheckSums = sums;
    if (media == nullptr || sums == nullptr) {
      MemMgr_Deallocate(fo.pObjectFocus);
      Editor_DestroyAllObjects(out);
      return EOutOfMemory;
    }
    media[out->mediaCount].object = fo.pObjectFocus;
    sums[out->mediaCount] = sum;
    out->mediaCount++;
  }
  return ENoError;
}

// True for default-format text of at most 160 characters, all below 0x80; 161 is too many. One
// object, one formatted run or one character from 0x80 up gives 0, and an empty message gives 1.
MBool Editor_IsSMSMessage(const EditorNode* e) {
  u32 chars = 0;
  for (const TInfo* t = e->ed.ops->EMSInfoList; t != nullptr; t = t->next) {
    if (!IsText(t) || t->u.FText.Format != FMT_DEFAULT) return 0;
    for (u16 k = 0; k < t->u.FText.Length; k++)
      if (t->u.FText.pData[k] >= 0x80) return 0;
    chars += t->u.FText.Length;
  }
  return chars < 161;
}

ESTATUS Editor_ExtractText(const EditorNode* e, EXTRACTTEXT* out) {
  if (out == nullptr || (out->text == nullptr && out->len != 0)) return ENullsForbidden;
  // On entry `len` is the room in characters, on return the number written. No terminating zero is
  // added, so the caller has to go by the length.
  const u16 cap = out->len;
  u16 at = 0;
  auto copied = [](const TInfo* t) { return IsText(t) && t->SubType != ST_ENDTEXT; };
  for (const TInfo* t = e->ed.ops->EMSInfoList; t != nullptr; t = t->next) {
    if (!copied(t)) continue;
    const u16 n = t->u.FText.Length < cap - at ? t->u.FText.Length : (u16)(cap - at);
    if (n != 0) MEM_CPY(out->text + at, t->u.FText.pData, n * 2u);
    at = (u16)(at + n);
    // A comma stands in for whatever interrupts the text: "ab", a picture, "cd" gives "ab,cd".
    // Runs that follow each other directly are joined without one, and several objects in a row
    // make a single comma.
    if (!copied(t->next) && t->next != nullptr && at < cap) out->text[at++] = ',';
  }
  out->len = at;
  return ENoError;
}

ESTATUS Editor_MessageSize(EditorNode* e, PACKEDSIZE* out) {
  if (out == nullptr) return EBadArgument;
  StoreCursor(e);
  SMS_PACKET_LIST* list = nullptr;
  // The size is found by really packing the message and then discarding the packets, which is why
  // the cursor is stored before and restored after.
  const ESTATUS r = EMS_Packer(e->ed.ops, &list, 0);
  if (r == ENoError) {
    out->num_tpdu = 0;
    for (const SMS_PACKET_LIST* p = list; p != nullptr; p = p->next) {
      if (p == list) out->iDCS = p->SmsPacket.TPDUData.iDCS;
      out->num_tpdu++;
      // Overwritten for each packet, so the value left is the length of the last one, while
      // num_tpdu counts them all and iDCS comes from the first.
      out->num_bytes = p->SmsPacket.TPDUData.iUserDataLength;
    }
  }
  FreeSMS_PACKET_LIST(list);
  const ESTATUS s = BackToEditor(e);
  return r != ENoError ? r : s;
}

ESTATUS Editor_GetFocusObject(Node* node, NATIVEOBJECT* out) {
  if (out != nullptr) MEM_SET(out, 0, sizeof(NATIVEOBJECT));
  if (node == nullptr || out == nullptr || (node->id != NODE_VIEWER && node->id != NODE_EDITOR)) return EBadArgument;
  MBool count = 0;
  // Goes through the node's procedure as a device event, first to ask whether there is an object
  // in focus. If there is none, the result is ENoError and `out` stays zeroed.
  ESTATUS r = node->Procedure(node, EBNX_GetEmbeddedObjectCount, EBNX_Type_DeviceEvent, reinterpret_cast<MPARAM>(&count));
  if (r != ENoError || count == 0) return r;
  return node->Procedure(node, EBNX_GetEmbeddedObjectData, EBNX_Type_DeviceEvent, reinterpret_cast<MPARAM>(out));
}

ESTATUS Editor_Procedure(Node* node, u32 id, u32 type, MPARAM data) {
  EditorNode* e = Ed(node);
  if (type != EBNX_Type_DeviceEvent) return id == EBNX_ClientEvent ? ClientEvent(e, type, data) : ENoError;
  // MU_InsertTextHighlightCount left the cursor short of the inserted text's end. It is brought
  // there before a request that depends on it, and the view's cursor follows.
  if (PendingMovesFirst(id) && e->pendingForward != 0) {
    for (; e->pendingForward > 0; e->pendingForward--) (void)TagManager_Forward(&e->ed);
    (void)View_CursorFromTag(&e->view);
  }
  ESTATUS r = ENoError;
  switch (id) {
    case EBNX_TimerComplete:
      return Timer(e, (u32)data);
    case EBNX_StoreContext:
      StopAll(e);
      return Node_StoreContext(node);
    case EBNX_RestoreContext:
      r = Node_RestoreContext();
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case EBNX_ExitApplication:
      StopAll(e);
      return Node_Exit(node, (u32)data);
    case MU_ScrollLeft:
    case EBNX_ScrollLeft:
      return Editor_Step(e, false);
    case MU_ScrollRight:
    case EBNX_ScrollRight:
      return Editor_Step(e, true);
    case MU_ScrollLeftWord:
      return Editor_LeftWord(e);
    case MU_ScrollRightWord:
      return Editor_RightWord(e);
    case MU_ScrollUp:
    case EBNX_ScrollUp:
      return Editor_Line(e, false);
    case MU_ScrollDown:
    case EBNX_ScrollDown:
      return Editor_Line(e, true);
    case MU_NavigFocusLeft:
    case MU_NavigFocusRight:
      if (e->mode != Editor_Mode_View) return EInvalidState;
      r = id == MU_NavigFocusLeft ? View_FocusLeft(&e->view) : View_FocusRight(&e->view);
      return r == ENoError ? Redraw(e) : r;
    case MU_PageUp:
    case MU_PageDown:
      return Editor_Page(e, id == MU_PageDown);
    case MU_ExitMessage:
      StopMedia(e);
      return Node_CancelLong();
    case MU_PackedSize:
      return Editor_MessageSize(e, Rec<PACKEDSIZE>(data));
    case MU_Scrollbar:
      return data == 0 ? ENullsForbidden : Render_Size(&e->view, Rec<SCROLLBAR>(data));
    case MU_BuildTPDU:
      return Editor_BuildTPDU(Rec<BUILDTPDU>(data));
    case MU_ExtractText:
      return Editor_ExtractText(e, Rec<EXTRACTTEXT>(data));
    case MU_Backspace:
      r = Editor_Backspaces(e, (u32)data);
      if (r == ENoError) r = Redraw(e);
      if (Active()) Scrollbar(MESSAGE_UPDATED);
      return r;
    case MU_InsertText:
    case MU_InsertTextHighlightCount:
      r = id == MU_InsertText ? Editor_InsertText(e, Rec<INSERTTEXT>(data))
                              : Editor_InsertTextHighlightCount(e, Rec<INSERTTEXTHIGHLIGHTCOUNT>(data));
      // Drawn as a backspace is while the editor is in front: a plain
      // insert (a closed multi-tap letter) was left off the screen. Stored
      // (the symbol table over it), the screen is not its own.
      if (r == ENoError && Active()) r = Redraw(e);
      Scrollbar(MESSAGE_UPDATED);
      return r;
    case MU_InsertFormatting:
      // The low two bits of the value are the alignment, and MU_GetFormatting puts the two fields
      // together again. The setting is for text inserted later.
      e->ed.format = (MByte)data;
      e->ed.alignment = (MByte)(data & 3);
      return ENoError;
    case MU_GetFormatting:
      if (data == 0) return ENullsForbidden;
      *Rec<MByte>(data) = (MByte)(e->ed.format | e->ed.alignment);
      return ENoError;
    case MU_GetContextStored:
      if (data == 0) return ENullsForbidden;
      *Rec<MBool>(data) = !Active();
      return ENoError;
    case MU_GetParagraphCount:
      if (data == 0) return ENullsForbidden;
      *Rec<u16>(data) = e->ed.ops->ParagraphCount;
      return ENoError;
    case MU_InsertObject:
      r = Editor_InsertObject(e, Rec<MEDIAOBJECT>(data));
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case MU_NumberOfObjectsInFocus:
      if (data == 0) return ENullsForbidden;
      *Rec<u16>(data) = (u16)NumberOfObjectsInTag(Focused(e));
      return ENoError;
    case MU_GetFocusObject: {
      FOCUSOBJECT* fo = Rec<FOCUSOBJECT>(data);
      if (fo == nullptr) return ENullsForbidden;
      const TInfo* t = Focused(e);
      fo->retval = t == nullptr ? EInvalidState : Editor_GetObject(fo, t);
      return fo->retval;
    }
    case MU_DestroyObjectData:
      // Frees the description made by MU_GetFocusObject and nothing it points to, since that data
      // belongs to the message.
      MemMgr_Deallocate(reinterpret_cast<void*>(data));
      return ENoError;
    case MU_GetAllObjects:
      return Editor_GetAllObjects(e, Rec<MEDIAOBJECTS>(data));
    case MU_DestroyAllObjects:
      Editor_DestroyAllObjects(Rec<MEDIAOBJECTS>(data));
      return ENoError;
    case MU_IsMessageContentForwardable: {
      if (data == 0) return ENullsForbidden;
      MBool ok = 1;
      // A single item with the CD_ODI bit makes the whole message not forwardable.
      for (const TInfo* t = e->ed.ops->EMSInfoList; t != nullptr; t = t->next)
        if (t->ControlData & CD_ODI) ok = 0;
      *Rec<MBool>(data) = ok;
      return ENoError;
    }
    case MU_IsSMSMessage:
      if (data == 0) return ENullsForbidden;
      *Rec<MBool>(data) = Editor_IsSMSMessage(e);
      return ENoError;
    case MU_BuildMessage:
      return Editor_BuildMessage(e, Rec<BUILDMSG>(data));
    case MU_DestroyMessage: {
      BUILDMSG* b = Rec<BUILDMSG>(data);
      if (b == nullptr) return ENullsForbidden;
      FreeSMS_PACKET_LIST(b->pTpdu);
      b->pTpdu = nullptr;
      b->Total = 0;
      return ENoError;
    }
    case MU_Redraw:
      return Redraw(e);
    case MU_ClientActive:
      if (data != 0) *Rec<MBool>(data) = e->mode;
      return ENoError;
    case MU_NewSentence:
      if (data == 0) return ENullsForbidden;
      *Rec<MBool>(data) = Editor_NewSentence(e);
      return ENoError;
    case EBNX_SMSReceived: {
      const SMSReceived* s = Rec<SMSReceived>(data);
      if (s == nullptr) return ENullsForbidden;
      return PDU_ASM_StoreSMSPacket(s->raw, s->rawLen, 1);
    }
    case EBNX_KeyPressed:
      return Editor_Key(e, (UCS2)data);
    case EBNX_Character:
      return Editor_Character(e, (UCS2)data);
    case EBNX_Softkey:
      return Editor_Softkey(e, (u32)data);
    case EBNX_Cancel:
      // The result of closing the selection is ignored, because cancelling with none open is quite
      // normal, and the screen is drawn either way.
      StopMedia(e);
      (void)Editor_EndSelection(e);
      return Redraw(e);
    case EBNX_CancelLong:
      r = Editor_CancelLong(e);
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case EBNX_ScrollUpLong:
    case EBNX_ScrollDownLong:
      return Editor_TopBottom(e, id == EBNX_ScrollDownLong);
    case EBNX_ScrollLeftLong:
    case EBNX_ScrollRightLong:
      return Editor_LineEnd(e, id == EBNX_ScrollRightLong);
    case EBNX_GetEmbeddedObjectData: {
      if (data == 0) return ENullsForbidden;
      const TInfo* f = Focused(e);
      if (!TagAccessor_IsExtractableTag(f)) return EInvalidState;
      EO_ConvertToNative(f, Rec<NATIVEOBJECT>(data));
      return ENoError;
    }
    case EBNX_GetEmbeddedObjectCount:
      if (data == 0) return ENullsForbidden;
      *Rec<MBool>(data) = TagAccessor_IsExtractableTag(Focused(e)) ? 1 : 0;
      return ENoError;
    case EBNX_ResizeScreen:
      r = Editor_ResizeScreen(e);
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case EBNX_BeginCut:
    case EBNX_BeginCopy:
      if (e->mode != Editor_Mode_Edit) return EInvalidState;
      // Set before the selection begins; Editor_StopCutCopy reads it at the end to decide whether
      // the copied text is also removed.
      e->cut = id == EBNX_BeginCut;
      return Editor_BeginSelection(e);
    case EBNX_Paste:
      r = Editor_Paste(e);
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case EBNX_EndAction:
      return Editor_StopCutCopy(e);
    case EBNX_InsertEmbeddedObjectData:
      r = Editor_InsertMediaData(e, Rec<const MEDIAITEMS>(data));
      Scrollbar(FORCE_UPDATE_SCROLLBAR);
      return r;
    case EBNX_MelodyTermination:
      if (data == 2) Editor_MelodyMediaErrorTermination(e);
      return ENoError;
    default:
      return ENoError;
  }
}
