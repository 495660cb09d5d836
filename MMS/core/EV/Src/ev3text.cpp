// Text editing in the editor: typing, multi-tap keys, backspace, cursor
// moves, selection, the clipboard, strings, and the buffers underneath.
#include <cstring>

#include "ev0int.h"
#include "evmgr.h"

namespace {

// Character counts are cast to u16 when stored, so 0xFFFF is the largest count that does not wrap
// to 0. Code that adds characters tests against it first.
enum : u32 { kMaxChars = 0xFFFF };

// Counts units up to the terminator and treats null as empty. The insert and delete helpers find
// the end of the text this way, while StoreInputCharacter relies on numOfChars, so count and
// terminator must agree.
u32 Len(const UCS2* t) {
  u32 n = 0;
  while (t != nullptr && t[n] != 0) ++n;
  return n;
}

// Sizes passed in are bytes and already include 2 for the terminator.
UCS2* Alloc(u32 bytes) { return static_cast<UCS2*>(MMS_MemMgr_Callocate(1, bytes)); }

PP_S_SMIL_TEXT_OBJECT* Text(S_MMS_EDITOR* e) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  return s != nullptr ? s->pText : nullptr;
}

// The slide's text object, created when missing (size + 189).
V3_ESTATUS EnsureText(S_MMS_EDITOR* e, PP_S_SMIL_SLIDE* s, bool first) {
  // Callers get a slide whose text object exists, but its pTxtData may still be null; the
  // character buffer is made when the first characters are stored.
  if (s->pText != nullptr) {
    s->pText->objSource = ETextBuffer;
    return V3_ENoError;
  }
  PP_S_SMIL_TEXT_OBJECT* t = CreateSmilTextObject();
  if (t == nullptr) return V3_EOutOfMemory;
  t->beginTime = 0;
  // The text stays up for the whole slide, from 0 to the slide's duration.
  t->endTime = s->dur;
  t->boT9OwnData = 0;
  t->objSource = ETextBuffer;
  t->textId = PP_NEW_OBJECT_ID;
  s->pText = t;
  e->bCharInserted = MTrue;
  // Set when the editor is leaving EInit: text that arrives before any other object is recorded as
  // first, and an order already chosen is kept.
  if (first) {
    if (e->objInsertionOrder == EEVOrderNone) e->objInsertionOrder = EEVOrderTextFirst;
    if (e->enableAlternateMoLayout && s->eFirstObject == EPPNone) s->eFirstObject = EPPTextFirst;
  }
  // Counts the object's fixed cost here, once, so that the callers add just 2 bytes per character.
  return EV_CountSize(e, EObjText, EIncMsgSize, ETextBuffer, t->textId, EV_SIZE_TEXT_OBJECT);
}

// Sizes given here are two bytes per character; the terminator is not counted.
V3_ESTATUS CountText(S_MMS_EDITOR* e, EV_E_SIZE_UPDATE u, u32 bytes) {
  return EV_CountSize(e, EObjText, u, ETextBuffer, PP_NEW_OBJECT_ID, bytes);
}

// Derives the state from the cursor: before the last character's end is EInsert, at the end or
// without a text is EEdit. With 5 characters, offset 4 gives EInsert and offset 5 gives EEdit.
E_EDITOR_STATE ByOffset(const S_MMS_EDITOR* e, const PP_S_SMIL_TEXT_OBJECT* t) {
  return t != nullptr && e->cursor.uOffset < t->numOfChars ? EInsert : EEdit;
}

// An emptied text goes (191 counted with its last character: the caller
// counts the 2) and the one-slide order follows.
void AfterEmptied(S_MMS_EDITOR* e, PP_S_SMIL_SLIDE* s) {
  // Must run after numOfChars has been lowered, and may free the text object, so a caller must not
  // use an earlier pointer to it afterwards.
  if (s->pText != nullptr && s->pText->numOfChars == 0) {
    CountText(e, EDecMsgSize, EV_SIZE_TEXT_OBJECT);
    FreeSmilTextObject(s->pText);
    s->pText = nullptr;
    e->bCharInserted = MFalse;
    e->cursor.uOffset = 0;
    // With an image left on the slide the state stays as the caller set it; an empty slide goes
    // back to EInit, where the next input builds a new text object.
    if (s->pImage == nullptr) e->eFSMState = EInit;
    const PP_S_SMIL_DOC* doc = EV_Doc(e);
    if (doc != nullptr && doc->numOfSlides == 1) {
      if (s->pImage == nullptr) {
        e->objInsertionOrder = EEVOrderNone;
      } else {
        e->objInsertionOrder = EEVOrderImageFirst;
        e->imageUpdateStatus = EEVObjReplaced;
      }
    }
  }
}

// The anchor may lie on either side of the cursor. Anchor 7 and cursor 3 give start 3 and 8 bytes,
// which are characters 3 to 6; equal offsets give 0 bytes.
void SetStartPoint(const S_MMS_EDITOR* e, u32* start, u32* bytes) {
  const u32 a = e->selectAnchor.uOffset, c = e->cursor.uOffset;
  *start = a < c ? a : c;
  *bytes = 2 * (a < c ? c - a : a - c);
}

// Removes the selected characters; the cursor goes to the start.
V3_ESTATUS DeleteSelection(S_MMS_EDITOR* e, PP_S_SMIL_TEXT_OBJECT* t) {
  u32 start = 0, bytes = 0;
  SetStartPoint(e, &start, &bytes);
  if (t == nullptr || t->pTxtData == nullptr || bytes == 0) return V3_ENoError;
  // start plus the length is the larger of the two offsets, so this refuses a selection that runs
  // past the text before anything is changed.
  if (start + bytes / 2 > t->numOfChars) return V3_EInvalidArgument;
  DeleteNCharacters(t->pTxtData + start, bytes / 2);
  t->numOfChars = static_cast<u16>(t->numOfChars - bytes / 2);
  e->cursor.uOffset = start;
  // Anchor and cursor now coincide, so a second call finds 0 bytes and removes nothing.
  e->selectAnchor.uOffset = start;
  return CountText(e, EDecMsgSize, bytes);
}

// Inserts one character, then moves count, cursor and message size along with it. The text object
// must exist, but its buffer need not.
V3_ESTATUS InsertAtCursor(S_MMS_EDITOR* e, PP_S_SMIL_TEXT_OBJECT* t, UCS2 ch) {
  if (t->numOfChars >= kMaxChars) return V3_ENotEnoughSpaceForMMS;
  // An offset past the end is pulled back, so the character is appended instead of leaving a gap.
  if (e->cursor.uOffset > t->numOfChars) e->cursor.uOffset = t->numOfChars;
  if (t->pTxtData == nullptr) {
    t->pTxtData = Alloc(EV_TEXT_BLOCK_BYTES + 2);
    if (t->pTxtData == nullptr) return V3_EOutOfMemory;
    // bufferSize leaves out the terminator: the block is 2 bytes larger than the size recorded.
    // The growth and shrink code below keeps the same rule.
    t->bufferSize = EV_TEXT_BLOCK_BYTES;
  }
  const V3_ESTATUS r = InsertCharAt(&t->pTxtData, &t->bufferSize, ch, e->cursor.uOffset);
  if (r != V3_ENoError) return r;
  ++t->numOfChars;
  ++e->cursor.uOffset;
  return CountText(e, EIncMsgSize, 2);
}

// The character is in the low 16 bits of the parameter. A carriage return is stored as a line
// feed, so typed line breaks have one form.
UCS2 Typed(MESSAGE_PARAM p) {
  const UCS2 c = static_cast<UCS2>(p & 0xFFFF);
  return c == 13 ? 10 : c;
}

}  // namespace

// ---- Buffers ------------------------------------------------------------------------

void CopyNCharacters(UCS2* d, const UCS2* s, u32 n) {
  // A zero count writes nothing, not even a terminator, so the destination must already be
  // terminated. Otherwise it needs room for n + 1 units.
  if (n == 0) return;
  std::memmove(d, s, n * sizeof(UCS2));
  d[n] = 0;
}

// Appends at the end of the text whatever the cursor says. It changes neither cursor nor message
// size, so callers do both, and they call EnsureText first because pText is used unchecked.
V3_ESTATUS StoreInputCharacter(UCS2 ch, PP_S_SMIL_SLIDE* s) {
  PP_S_SMIL_TEXT_OBJECT* t = s->pText;
  if (t->numOfChars >= kMaxChars) return V3_ENotEnoughSpaceForMMS;
  if (t->pTxtData == nullptr) {
    t->pTxtData = Alloc(EV_TEXT_BLOCK_BYTES + 2);
    if (t->pTxtData == nullptr) return V3_EOutOfMemory;
    t->bufferSize = EV_TEXT_BLOCK_BYTES;
  }
  // Room is needed for the old characters plus this one; the terminator has its own 2 bytes. With
  // 10 characters, a bufferSize of 22 is enough and 20 makes it grow.
  if (2u * t->numOfChars + 2 > t->bufferSize) {
    auto* b = static_cast<UCS2*>(MMS_MemMgr_Reallocate(t->pTxtData, t->bufferSize + EV_TEXT_GROW_BYTES + 2));
    // The old pointer is replaced only after success, so a failed growth leaves the text and its
    // size as they were.
    if (b == nullptr) return V3_EOutOfMemory;
    t->pTxtData = b;
    t->bufferSize += EV_TEXT_GROW_BYTES;
  }
  t->pTxtData[t->numOfChars] = ch;
  t->pTxtData[t->numOfChars + 1] = 0;
  ++t->numOfChars;
  return V3_ENoError;
}

// Works on a bare buffer that must not be null and must be terminated. The caller raises
// numOfChars, the cursor and the message size.
V3_ESTATUS InsertCharAt(UCS2** pb, u32* size, UCS2 ch, u32 pos) {
  const u32 len = Len(*pb);
  if (pos > len) pos = len;
  if (2 * len + 2 > *size) {
    auto* b = static_cast<UCS2*>(MMS_MemMgr_Reallocate(*pb, *size + EV_TEXT_GROW_BYTES + 2));
    if (b == nullptr) return V3_EOutOfMemory;
    *pb = b;
    *size += EV_TEXT_GROW_BYTES;
  }
  // The + 1 carries the terminator along. Inserting c at 2 in "abd" moves d and the terminator up
  // one place, then fills the gap.
  std::memmove(*pb + pos + 1, *pb + pos, (len - pos + 1) * sizeof(UCS2));
  (*pb)[pos] = ch;
  return V3_ENoError;
}

// The source length comes from srcBytes, so the source needs no terminator; an odd last byte is
// dropped. The source must not lie inside the target buffer, which may move when it grows.
V3_ESTATUS InsertBufferAt(UCS2** pb, u32* size, const UCS2* src, u32 srcBytes, u32 pos) {
  const u32 n = srcBytes / 2;
  // With no buffer yet, pos has no meaning: the new block holds exactly the source and its
  // terminator.
  if (*pb == nullptr) {
    UCS2* b = Alloc(2 * n + 2);
    if (b == nullptr) return V3_EOutOfMemory;
    CopyNCharacters(b, src, n);
    *pb = b;
    *size += 2 * n;
    return V3_ENoError;
  }
  const u32 len = Len(*pb);
  if (len + n > kMaxChars) return V3_ENotEnoughSpaceForMMS;
  if (pos > len) pos = len;
  // As size is at least 2 * len, growing by 2 * n bytes is enough for the joined text.
  if (2 * len + 2 * n > *size) {
    auto* b = static_cast<UCS2*>(MMS_MemMgr_Reallocate(*pb, *size + 2 * n + 2));
    if (b == nullptr) return V3_EOutOfMemory;
    *pb = b;
    *size += 2 * n;
  }
  // The tail moves first, terminator included, since the copy that follows overwrites its old
  // place.
  std::memmove(*pb + pos + n, *pb + pos, (len - pos + 1) * sizeof(UCS2));
  std::memcpy(*pb + pos, src, n * sizeof(UCS2));
  return V3_ENoError;
}

void DeleteCharAt(UCS2* b, u32 pos) {
  const u32 len = Len(b);
  // A position at or past the end is ignored, which also keeps the terminator from being removed.
  if (pos >= len) return;
  // Moves len - pos units: the characters after pos and the terminator.
  std::memmove(b + pos, b + pos + 1, (len - pos) * sizeof(UCS2));
}

// Takes a pointer to the first character to drop, not the start of the buffer, and cuts n to what
// is left of the string.
void DeleteNCharacters(UCS2* p, u32 n) {
  const u32 len = Len(p);
  if (n > len) n = len;
  std::memmove(p, p + n, (len - n + 1) * sizeof(UCS2));
}

// Copies first, then closes the gap in the source. The destination needs room for n + 1 units.
void MoveNCharacters(UCS2* d, UCS2* s, u32 n) {
  CopyNCharacters(d, s, n);
  DeleteNCharacters(s, n);
}

// Overwrites in place, so the length stays the same and no size needs counting; a position outside
// the text is ignored.
void ReplaceCharacter(UCS2* b, UCS2 ch, u32 pos) {
  if (b != nullptr && pos < Len(b)) b[pos] = ch;
}

// Trims the block to the text's length. An empty text loses its buffer entirely, which later
// typing handles by allocating a new one.
V3_ESTATUS OptimizeBuffer(UCS2** pb, u32* size) {
  if (*pb == nullptr) return V3_ENoError;
  const u32 len = Len(*pb);
  if (len == 0) {
    MMS_MemMgr_Deallocate(*pb);
    *pb = nullptr;
    *size = 0;
    return V3_ENoError;
  }
  // Already exact: 5 characters with a size of 10 need no new block.
  if (*size == 2 * len) return V3_ENoError;
  UCS2* b = Alloc(2 * len + 2);
  // The old block is freed only after the copy exists, so running out of memory leaves the text
  // intact.
  if (b == nullptr) return V3_EOutOfMemory;
  CopyNCharacters(b, *pb, len);
  MMS_MemMgr_Deallocate(*pb);
  *pb = b;
  *size = 2 * len;
  return V3_ENoError;
}

// Stops at the first failure; slides handled before it stay trimmed, and their pointers and sizes
// are consistent.
V3_ESTATUS OptimizeAllBuffer(S_MMS_EDITOR* e) {
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  for (PP_S_LINK_LIST_NODE* n = doc != nullptr ? doc->pSmilSlide : nullptr; n != nullptr; n = n->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
    if (s == nullptr || s->pText == nullptr) continue;
    const V3_ESTATUS r = OptimizeBuffer(&s->pText->pTxtData, &s->pText->bufferSize);
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

// Compacts the text in place, which works because out never passes k. Carriage returns become line
// feeds, and surplus line feeds are dropped. It returns the number of characters removed, and the
// caller adjusts cursor and message size.
u32 OptimizeNewlineChar(PP_S_SMIL_TEXT_OBJECT* t) {
  if (t == nullptr || t->pTxtData == nullptr) return 0;
  UCS2* b = t->pTxtData;
  const u32 len = t->numOfChars;
  u32 out = 0, run = 0;  // run: line feeds ending the output
  for (u32 k = 0; k < len; ++k) {
    UCS2 c = b[k];
    if (c == 13) {
      if (k + 1 < len && b[k + 1] == 10) continue;  // CR LF: the LF stays
      c = 10;
    }
    if (c == 10) {
      // Allows two line feeds in a row, but one at the start of the text, where run equals out.
      // "\n\nA\n\n\nB" becomes "\nA\n\nB", and 2 is returned.
      if (run >= 2 || (run >= 1 && run == out)) continue;
      ++run;
    } else {
      run = 0;
    }
    b[out++] = c;
  }
  b[out] = 0;
  const u32 dropped = len - out;
  t->numOfChars = static_cast<u16>(out);
  // The recorded size shrinks with the text while the block itself is not reallocated: 100 bytes
  // with 2 characters dropped becomes 96.
  t->bufferSize = t->bufferSize > 2 * dropped ? t->bufferSize - 2 * dropped : 2 * out;
  return dropped;
}

V3_ESTATUS OptimizeNewlineCharForAllSlide(S_MMS_EDITOR* e) {
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  const MDword most = DeviceGetMaximumCharsToDisplay();
  for (PP_S_LINK_LIST_NODE* n = doc != nullptr ? doc->pSmilSlide : nullptr; n != nullptr; n = n->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
    if (s == nullptr || s->pText == nullptr || s->pText->pTxtData == nullptr) continue;
    PP_S_SMIL_TEXT_OBJECT* t = s->pText;
    // A received text's count is taken no further than its terminator.
    const u32 len = Len(t->pTxtData);
    // The count must not exceed the real string before the copy below, which reads as many
    // characters as the display limit.
    if (t->numOfChars > len) t->numOfChars = static_cast<u16>(len);
    // Text over the display limit is cut before line feeds are dropped, so the result can be
    // shorter than the limit. The cast below cannot wrap, as most is less than a u16 count here.
    if (t->numOfChars > most) {
      UCS2* b = Alloc(2 * most + 2);
      if (b == nullptr) return V3_EOutOfMemory;
      CopyNCharacters(b, t->pTxtData, most);
      MMS_MemMgr_Deallocate(t->pTxtData);
      t->pTxtData = b;
      t->numOfChars = static_cast<u16>(most);
      t->bufferSize = 2 * most;
    }
    OptimizeNewlineChar(t);
  }
  return V3_ENoError;
}

// ---- Typing -----------------------------------------------------------------------------

V3_ESTATUS EV0a(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = EnsureText(e, s, true);
  if (r == V3_ENoError) r = StoreInputCharacter(Typed(p), s);
  if (r != V3_ENoError) return r;
  ++e->cursor.uOffset;
  e->cursor.eObjectInFocus = EDMFocusText;
  e->eFSMState = EEdit;
  return CountText(e, EIncMsgSize, 2);
}

// Appends and leaves the state alone. As the character goes to the end while the offset just steps
// by one, the cursor must already stand at the end.
V3_ESTATUS EV1a(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = EnsureText(e, s, false);
  if (r == V3_ENoError) r = StoreInputCharacter(Typed(p), s);
  if (r != V3_ENoError) return r;
  ++e->cursor.uOffset;
  return CountText(e, EIncMsgSize, 2);
}

// Needs an existing text and does not create one. The character after the cursor stays after it,
// so the state needs no change.
V3_ESTATUS EV2a(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  if (t == nullptr) return V3_ENoSlide;
  return InsertAtCursor(e, t, Typed(p));
}

V3_ESTATUS EV3a(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  if (t == nullptr) return V3_ENoSlide;
  // The deletion puts the cursor at the start of the selection, which is where the typed character
  // then lands.
  V3_ESTATUS r = DeleteSelection(e, t);
  if (r == V3_ENoError) r = InsertAtCursor(e, t, Typed(p));
  // The selection is closed and the state derived even when an earlier step failed, so the editor
  // does not stay in ESelect.
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, t);
  return r;
}

// ---- Multi-tap ---------------------------------------------------------------------------

namespace {
// Stops the running wait, then decides whether this press continues the last one. The same key as
// prevKeyId means replace; another key, or EV_NO_KEY after the wait ended, starts a new character.
UCS2 GetCharForKeyPress(S_MMS_EDITOR* e, u8 key, bool* replace) {
  S_MULTITAP_INFO& m = e->multiTapInfo;
  if (m.dwMultiTapTimerId != 0) {
    if (StopTimer(&m.dwMultiTapTimerId) == V3_ENoError) MMS_MemMgr_Deallocate(m.multitapEVtHandle);
    m.multitapEVtHandle = nullptr;
    m.dwMultiTapTimerId = 0;
  }
  *replace = key == m.prevKeyId;
  m.prevKeyId = key;
  // The flag is MTrue when a new character starts and MFalse when the same key is pressed again.
  const UCS2 c = DeviceMMSGetNextChar(key, *replace ? MFalse : MTrue);
  return c == 13 ? 10 : c;
}

// Call after GetCharForKeyPress, which clears the old timer and handle; this overwrites both
// fields.
V3_ESTATUS StartMultiTap(S_MMS_EDITOR* e) {
  S_MULTITAP_INFO& m = e->multiTapInfo;
  EVT_HANDLE h = EV_NewTimerHandle(e);
  if (h == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = CreateTimer(&m.dwMultiTapTimerId, m.dwMultiTapTimerInterval, MFalse, h);
  if (r != V3_ENoError) {
    // Without a timer nobody would release the handle later, so it is freed here; on success
    // multitapEVtHandle keeps it for the stop or the end of the wait.
    MMS_MemMgr_Deallocate(h);
    m.dwMultiTapTimerId = 0;
    return r;
  }
  m.multitapEVtHandle = h;
  return V3_ENoError;
}

V3_ESTATUS KeyPressed(S_MMS_EDITOR* e, MESSAGE_PARAM p) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  // The state on entry picks the path below, since the steps change eFSMState on the way.
  const E_EDITOR_STATE st = e->eFSMState;
  bool replace = false;
  const UCS2 c = GetCharForKeyPress(e, static_cast<u8>(p & 0xFF), &replace);
  // The timer is started before the text is touched, so a failure here leaves the characters
  // unchanged.
  V3_ESTATUS r = StartMultiTap(e);
  if (r != V3_ENoError) return r;
  if (st == ESelect) {
    r = DeleteSelection(e, s->pText);
    if (r == V3_ENoError && s->pText != nullptr) r = InsertAtCursor(e, s->pText, c);
    EV_CloseSelection(e);
    e->eFSMState = ByOffset(e, s->pText);
    return r;
  }
  r = EnsureText(e, s, st == EInit);
  if (r != V3_ENoError) return r;
  PP_S_SMIL_TEXT_OBJECT* t = s->pText;
  // A repeated key swaps the character just before the cursor. If a press gives a and the next
  // gives b, the text still has one character, so cursor and message size stay.
  if (replace && e->cursor.uOffset > 0) {
    ReplaceCharacter(t->pTxtData, c, e->cursor.uOffset - 1);
    return V3_ENoError;
  }
  if (st == EInsert) return InsertAtCursor(e, t, c);
  r = StoreInputCharacter(c, s);
  if (r != V3_ENoError) return r;
  ++e->cursor.uOffset;
  if (st == EInit) {
    e->cursor.eObjectInFocus = EDMFocusText;
    // bFirstChar flips with each new character entered in EInit: when it is clear the state
    // becomes EEdit at once, when it is set the state stays EInit until EV1a4 moves it on.
    if (!e->multiTapInfo.bFirstChar) {
      e->eFSMState = EEdit;
      e->multiTapInfo.bFirstChar = MTrue;
    } else {
      e->multiTapInfo.bFirstChar = MFalse;
    }
  }
  return CountText(e, EIncMsgSize, 2);
}
}  // namespace

V3_ESTATUS EV0t(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return KeyPressed(e, p); }
V3_ESTATUS EV1t(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return KeyPressed(e, p); }
V3_ESTATUS EV2t(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return KeyPressed(e, p); }
V3_ESTATUS EV3t(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return KeyPressed(e, p); }

// Ends the multi-tap wait. It frees the handle without stopping the timer, so it must run after
// the timer has fired. Forgetting the key makes the next press of it a new character.
V3_ESTATUS EV1a4(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  S_MULTITAP_INFO& m = e->multiTapInfo;
  m.prevKeyId = EV_NO_KEY;
  // Completes the case where KeyPressed stored a character but left the state at EInit.
  if (e->eFSMState == EInit && Text(e) != nullptr) e->eFSMState = EEdit;
  MMS_MemMgr_Deallocate(m.multitapEVtHandle);
  m.multitapEVtHandle = nullptr;
  m.dwMultiTapTimerId = 0;
  return V3_ENoError;
}

// ---- Backspace ------------------------------------------------------------------------------

V3_ESTATUS EV1c(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr || s->pText == nullptr || e->cursor.eObjectInFocus != EDMFocusText || e->cursor.uOffset == 0)
    return V3_ENoError;
  PP_S_SMIL_TEXT_OBJECT* t = s->pText;
  if (e->cursor.uOffset > t->numOfChars) e->cursor.uOffset = t->numOfChars;
  // The character removed is the one before the cursor: "abc" with offset 2 becomes "ac" with
  // offset 1.
  DeleteCharAt(t->pTxtData, e->cursor.uOffset - 1);
  --e->cursor.uOffset;
  --t->numOfChars;
  const V3_ESTATUS r = CountText(e, EDecMsgSize, 2);
  // Comes after the count was lowered, because the check for an empty text reads numOfChars.
  AfterEmptied(e, s);
  return r;
}

V3_ESTATUS EV3c(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = V3_ENoError;
  u32 start = 0, bytes = 0;
  SetStartPoint(e, &start, &bytes);
  // An empty selection, with anchor and cursor equal, acts as a plain backspace instead.
  if (bytes != 0) {
    r = DeleteSelection(e, s->pText);
  } else if (s->pText != nullptr && e->cursor.uOffset > 0) {
    DeleteCharAt(s->pText->pTxtData, e->cursor.uOffset - 1);
    --e->cursor.uOffset;
    --s->pText->numOfChars;
    r = CountText(e, EDecMsgSize, 2);
  }
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, s->pText);
  // Has to follow the ByOffset line: it may free the text and set EInit, which a later ByOffset
  // would overwrite with EEdit.
  AfterEmptied(e, s);
  return r;
}

// ---- Cursor ------------------------------------------------------------------------------------

namespace {
// A missing slide or text counts as 0 characters, so moves to the right stop at once.
u32 Chars(S_MMS_EDITOR* e) {
  const PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  return t != nullptr ? t->numOfChars : 0;
}
u8 Style(S_MMS_EDITOR* e) { return e->displayInfo.textStyle; }
}  // namespace

// Stepping left from the end puts a character after the cursor, hence EInsert.
V3_ESTATUS EV1e(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.eObjectInFocus == EDMFocusText && e->cursor.uOffset > 0) {
    --e->cursor.uOffset;
    e->eFSMState = EInsert;
  }
  return V3_ENoError;
}
V3_ESTATUS EV2e(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.uOffset > 0) --e->cursor.uOffset;
  return V3_ENoError;
}
V3_ESTATUS EV2f(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.uOffset < Chars(e)) ++e->cursor.uOffset;
  // Reaching the end switches back to EEdit, where typing appends.
  if (e->cursor.uOffset >= Chars(e)) e->eFSMState = EEdit;
  return V3_ENoError;
}
V3_ESTATUS EV3f(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  // Only the cursor end of the selection moves; the anchor and the state stay.
  if (e->cursor.uOffset < Chars(e)) ++e->cursor.uOffset;
  return V3_ENoError;
}
V3_ESTATUS EV1g(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.eObjectInFocus != EDMFocusText) return V3_ENoError;
  const MInt32 o = DM_GetNewCursorPositionUp(&e->displayInfo.lines, &e->displayInfo.cursor,
                                             e->cursor.eObjectInFocus, Style(e));
  // A negative result means there is no new position, so cursor and state are kept.
  if (o >= 0) {
    e->cursor.uOffset = static_cast<u32>(o);
    e->eFSMState = EInsert;
  }
  return V3_ENoError;
}
V3_ESTATUS EV2g(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  const MInt32 o = DM_GetNewCursorPositionUp(&e->displayInfo.lines, &e->displayInfo.cursor,
                                             e->cursor.eObjectInFocus, Style(e));
  if (o >= 0) e->cursor.uOffset = static_cast<u32>(o);
  return V3_ENoError;
}
V3_ESTATUS EV2h(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  const MInt32 o = DM_GetNewCursorPositionDown(&e->displayInfo.lines, &e->displayInfo.cursor,
                                               e->cursor.eObjectInFocus, Style(e));
  if (o >= 0) {
    e->cursor.uOffset = static_cast<u32>(o);
    // A move down can land on the very end of the text, so both states are possible here.
    e->eFSMState = e->cursor.uOffset < Chars(e) ? EInsert : EEdit;
  }
  return V3_ENoError;
}
V3_ESTATUS EV3h(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  const MInt32 o = DM_GetNewCursorPositionDown(&e->displayInfo.lines, &e->displayInfo.cursor,
                                               e->cursor.eObjectInFocus, Style(e));
  if (o >= 0) e->cursor.uOffset = static_cast<u32>(o);
  return V3_ENoError;
}
V3_ESTATUS EV1a8(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.eObjectInFocus == EDMFocusText && e->cursor.uOffset != 0) {
    e->cursor.uOffset = 0;
    // In ESelect the state is kept, so the jump stretches the selection to the start of the text.
    if (e->eFSMState != ESelect) e->eFSMState = EInsert;
  }
  e->bUpdateTitleBar = MTrue;
  return V3_ENoError;
}
V3_ESTATUS EV1a9(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (Text(e) != nullptr && e->cursor.uOffset != Chars(e)) {
    e->cursor.uOffset = Chars(e);
    if (e->eFSMState != ESelect) e->eFSMState = EEdit;
  }
  e->bUpdateTitleBar = MTrue;
  return V3_ENoError;
}
V3_ESTATUS EV1a10(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  const MInt32 o = SetCursorToBeginOrEndOfLine(&e->displayInfo.lines, &e->displayInfo.cursor, e->eCurrentCursorEvt);
  // The position comes from the display lines, so it is limited to the current character count
  // before use.
  if (o >= 0) e->cursor.uOffset = static_cast<u32>(o) > Chars(e) ? Chars(e) : static_cast<u32>(o);
  if (e->eFSMState != ESelect) e->eFSMState = e->cursor.uOffset != Chars(e) ? EInsert : EEdit;
  e->bUpdateTitleBar = MTrue;
  return V3_ENoError;
}

// ---- Selection and clipboard -------------------------------------------------------------------

V3_ESTATUS EV1i(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (e->cursor.eObjectInFocus == EDMFocusText && Text(e) != nullptr) {
    // The selection starts empty, with anchor and cursor at one place; later cursor moves widen
    // it.
    e->selectAnchor = e->cursor;
    e->bSelecting = MTrue;
    e->eFSMState = ESelect;
  }
  return V3_ENoError;
}
V3_ESTATUS EV3m(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, Text(e));
  return V3_ENoError;
}

namespace {
// The selected characters as a new string (bytes without terminator).
UCS2* SelectedCopy(S_MMS_EDITOR* e, u32* start, u32* bytes) {
  SetStartPoint(e, start, bytes);
  const PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  // Null stands for a missing text, a range past its end and a failed allocation alike. A string
  // that is returned belongs to the caller.
  if (t == nullptr || t->pTxtData == nullptr || *start + *bytes / 2 > t->numOfChars) return nullptr;
  UCS2* s = Alloc(*bytes + 2);
  if (s != nullptr) CopyNCharacters(s, t->pTxtData + *start, *bytes / 2);
  return s;
}
}  // namespace

V3_ESTATUS EV3j(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE h) {
  u32 start = 0, bytes = 0;
  SetStartPoint(e, &start, &bytes);
  if (bytes == 0) return EV3m(e, p, h);
  UCS2* s = SelectedCopy(e, &start, &bytes);
  if (s == nullptr) return V3_EOutOfMemory;
  // The clipboard copy comes before the deletion, so if it fails the text and the selection are
  // still there.
  V3_ESTATUS r = DeviceMMSCopyToClipboard(bytes, s);
  MMS_MemMgr_Deallocate(s);
  if (r != V3_ENoError) return r;
  // SelectedCopy gave a string, so the cursor slide and its text exist and need no test here.
  PP_S_SMIL_SLIDE* sl = EV_CursorSlide(e);
  r = DeleteSelection(e, sl->pText);
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, sl->pText);
  AfterEmptied(e, sl);
  return r;
}

V3_ESTATUS EV3k(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  u32 start = 0, bytes = 0;
  SetStartPoint(e, &start, &bytes);
  // Nothing is selected, so the clipboard is left as it was and the selection stays open, unlike
  // in EV3j.
  if (bytes == 0) return V3_ENoError;
  UCS2* s = SelectedCopy(e, &start, &bytes);
  if (s == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = DeviceMMSCopyToClipboard(bytes, s);
  MMS_MemMgr_Deallocate(s);
  if (r != V3_ENoError) return r;
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, Text(e));
  return V3_ENoError;
}

namespace {
V3_ESTATUS PasteIntoMessageBuffer(S_MMS_EDITOR* e, PP_S_SMIL_TEXT_OBJECT* t) {
  // Rounds an odd byte count down to whole characters: 7 bytes become 6, which is 3 characters.
  const MDword n = DeviceMMSQueryClipboard() & ~1u;
  if (n == 0) return V3_ENoError;
  // Checked before the clipboard is read, so the u16 cast further down cannot wrap.
  if (t->numOfChars + n / 2 > kMaxChars) return V3_ENotEnoughSpaceForMMS;
  UCS2* buf = Alloc(n + 2);
  if (buf == nullptr) return V3_EOutOfMemory;
  V3_ESTATUS r = DeviceMMSCopyFromClipboard(n, buf);
  // The text object's 189 bytes were counted when it was made.
  if (r == V3_ENoError) {
    if (e->cursor.uOffset > t->numOfChars) e->cursor.uOffset = t->numOfChars;
    r = InsertBufferAt(&t->pTxtData, &t->bufferSize, buf, n, e->cursor.uOffset);
  }
  MMS_MemMgr_Deallocate(buf);
  if (r != V3_ENoError) return r;
  t->numOfChars = static_cast<u16>(t->numOfChars + n / 2);
  // The cursor ends up behind the pasted characters: 4 pasted at offset 2 put it at 6.
  e->cursor.uOffset += n / 2;
  return CountText(e, EIncMsgSize, n);
}

V3_ESTATUS Paste(S_MMS_EDITOR* e, bool init) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = EnsureText(e, s, init);
  if (r == V3_ENoError) r = PasteIntoMessageBuffer(e, s->pText);
  if (r != V3_ENoError) return r;
  if (init) {
    e->cursor.eObjectInFocus = EDMFocusText;
    e->eFSMState = EEdit;
  }
  return V3_ENoError;
}
}  // namespace

V3_ESTATUS EV0l(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return Paste(e, true); }
V3_ESTATUS EV1l(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return Paste(e, false); }
V3_ESTATUS EV2l(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  if (t == nullptr) return V3_ENoSlide;
  const V3_ESTATUS r = PasteIntoMessageBuffer(e, t);
  // Pasting in the middle keeps EInsert, because characters still follow the cursor.
  if (r == V3_ENoError) e->eFSMState = ByOffset(e, t);
  return r;
}
V3_ESTATUS EV3l(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_TEXT_OBJECT* t = Text(e);
  if (t == nullptr) return V3_ENoSlide;
  const V3_ESTATUS r = DeleteSelection(e, t);
  if (r == V3_ENoError) PasteIntoMessageBuffer(e, t);
  EV_CloseSelection(e);
  e->eFSMState = ByOffset(e, t);
  return r;
}

// ---- Strings --------------------------------------------------------------------------------------

namespace {
// The parameter carries the address of a string record. Once it is known not to be null, all paths
// reach EV_ReleaseParam, so do not add an early return.
V3_ESTATUS InsertString(S_MMS_EDITOR* e, MESSAGE_PARAM p, E_EDITOR_STATE st) {
  auto* rec = reinterpret_cast<EV_S_STRING*>(static_cast<uintptr_t>(p));
  if (rec == nullptr) return V3_ENoError;
  V3_ESTATUS r = V3_ENoError;
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  // The record's size includes the terminator: 12 gives 10 bytes, or 5 characters, and sizes below
  // 2 give 0.
  const u32 bytes = rec->size >= 2 ? (rec->size - 2u) & ~1u : 0;
  if (s == nullptr) {
    r = V3_ENoSlide;
  } else if (rec->pText == nullptr || Len(rec->pText) < bytes / 2) {
    r = V3_EInvalidArgument;
  } else {
    r = EnsureText(e, s, st == EInit);
    // May be null if EnsureText failed; the tests of r below keep it from being used then.
    PP_S_SMIL_TEXT_OBJECT* t = s->pText;
    if (r == V3_ENoError && st == ESelect) r = DeleteSelection(e, t);
    if (r == V3_ENoError && t->numOfChars + bytes / 2 > kMaxChars) r = V3_ENotEnoughSpaceForMMS;
    if (r == V3_ENoError && bytes != 0) {
      u32 at = st == EInit ? 0 : e->cursor.uOffset;
      if (at > t->numOfChars) at = t->numOfChars;
      r = InsertBufferAt(&t->pTxtData, &t->bufferSize, rec->pText, bytes, at);
      if (r == V3_ENoError) {
        // Line feeds typed earlier may go too: the size follows the count.
        const u32 before = t->numOfChars;
        t->numOfChars = static_cast<u16>(t->numOfChars + bytes / 2);
        const u32 d = OptimizeNewlineChar(t);
        // With "A\n\n" and "\nB" inserted at 3, the 5 characters lose 1 line feed: the cursor
        // becomes 3 + 2 - 1 = 4, and 2 bytes are counted for the one character gained.
        e->cursor.uOffset = at + bytes / 2 > d ? at + bytes / 2 - d : 0;
        if (e->cursor.uOffset > t->numOfChars) e->cursor.uOffset = t->numOfChars;
        // The text can also shrink: "A\n\n\n\nB" plus "C" goes from 6 to 7 and then to 5
        // characters, so 2 bytes are taken off.
        r = t->numOfChars >= before ? CountText(e, EIncMsgSize, 2 * (t->numOfChars - before))
                                    : CountText(e, EDecMsgSize, 2 * (before - t->numOfChars));
      }
    }
    if (r == V3_ENoError && st == EInit) {
      e->cursor.eObjectInFocus = EDMFocusText;
      e->eFSMState = EEdit;
    } else if (r == V3_ENoError) {
      if (st == ESelect) EV_CloseSelection(e);
      e->eFSMState = ByOffset(e, t);
    }
  }
  EV_ReleaseParam(p);
  return r;
}
}  // namespace

// These four pass a fixed state instead of reading eFSMState, so each must be called in the state
// it names.
V3_ESTATUS EV0u(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertString(e, p, EInit); }
V3_ESTATUS EV1u(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertString(e, p, EEdit); }
V3_ESTATUS EV2u(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertString(e, p, EInsert); }
V3_ESTATUS EV3u(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertString(e, p, ESelect); }
