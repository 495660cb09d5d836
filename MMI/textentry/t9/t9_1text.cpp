// Getters of the current field and text insertion.
#include <cstring>

#include "t9glue.h"
#include "unicode.h"

namespace {
T9FieldInfo* F() { return T9GetFieldInfo(); }
// Writers test this before touching the text; the plain getters test only the field and answer
// zero or null without one.
bool Ready() { return F() != nullptr && F()->psTxtBuf != nullptr; }
u32 Len(const u16* t) {
  u32 n = 0;
  while (t[n] != 0) ++n;
  return n;
}
}  // namespace

u16* T9GetBuffer() { return F() != nullptr ? F()->psTxtBuf : nullptr; }
u32 T9GetBufferLength() { return F() != nullptr ? F()->nBufLen : 0; }
// A length above the maximum is ignored, not clamped, and neither the cursor nor the end marks
// follow the change. A caller that shortens the text must move the cursor and call T9EndBuffer
// itself.
void T9SetBufferLength(u32 n) {
  if (Ready() && n <= F()->nBufLenMax) F()->nBufLen = n;
}
u32 T9GetBufferLengthMax() { return F() != nullptr ? F()->nBufLenMax : 0; }
void T9SetBufferLengthMax(u32 n) {
  // The buffers were allocated for the first maximum: never beyond it.
  if (Ready() && n <= F()->nBufLenMax) F()->nBufLenMax = n;
}
u32 T9GetCursorPos() { return F() != nullptr ? F()->nCursor : 0; }
bool T9SetCursorPos(u32 p) { return AdjustT9Cursor(p, 2) == 0; }
// Without a field both this and IsCursorAtEnd are true, so a caller can't take them as opposites.
bool IsCursorAtBegin() { return F() == nullptr || F()->nCursor == 0; }
bool IsCursorAtEnd() { return F() == nullptr || F()->nCursor >= F()->nBufLen; }
u32 T9GetWordLen() { return F() != nullptr ? F()->nWordLen : 0; }
void T9SetWordLen(u32 n) {
  if (F() != nullptr) F()->nWordLen = n;
}
u32 T9GetWordComplLen() { return F() != nullptr ? F()->nComplLen : 0; }
u32 T9GetObjNum() { return F() != nullptr ? F()->nObjNum : 0; }
u32 T9GetTotalObjects() { return F() != nullptr ? F()->nTotObjCnt : 0; }
u32 T9GetLanguage() { return F() != nullptr ? F()->nLdbNum : 0; }
u32 T9GetMode() { return F() != nullptr ? F()->dwStateBits : 0; }
void T9SetStateBits(u32 b) {
  if (F() != nullptr) F()->dwStateBits = b;
}
u16 T9GetSymbolClass() { return F() != nullptr ? F()->wSymbolClass : 0; }
u8* T9GetAuxBuffer() { return F() != nullptr ? F()->paAuxBuf : nullptr; }
T9UdbInfo* T9GetUdbInfo() { return F() != nullptr ? F()->pUdbInfo : nullptr; }

void T9EndBuffer() {
  if (!Ready()) return;
  // The text is followed by a space and a zero that nBufLen doesn't count. With nBufLen at
  // nBufLenMax the zero lands at index nBufLenMax + 1, so the buffer needs two units beyond the
  // maximum.
  F()->psTxtBuf[F()->nBufLen] = 0x0020;
  F()->psTxtBuf[F()->nBufLen + 1] = 0;
}

// Writes over the character at the cursor; nothing is shifted.
int PutT9Char(u16 c) {
  if (!Ready()) return 0;
  T9FieldInfo* f = F();
  if (f->nCursor >= f->nBufLenMax) return 0;
  f->psTxtBuf[f->nCursor] = c;
  // Only a write at the end lengthens the text: with length 3, cursor 3 gives length 4, while
  // cursor 1 leaves it at 3.
  if (f->nCursor >= f->nBufLen) f->nBufLen = f->nCursor + 1;
  ++f->nCursor;
  T9EndBuffer();
  return 1;
}

// A count of 0 means t ends in a zero and is measured here. The result is the number of units
// stored, which is smaller when the field fills up.
u32 T9InsertText(const u16* t, u32 n) {
  if (!Ready() || t == nullptr) return 0;
  T9FieldInfo* f = F();
  if (n == 0) n = Len(t);
  // T9SetBufferLengthMax can lower the maximum below the current length, and the unsigned
  // difference would then wrap. With maximum 10, length 8 and n 5, two units go in.
  const u32 room = f->nBufLenMax > f->nBufLen ? f->nBufLenMax - f->nBufLen : 0;
  if (n > room) n = room;
  if (f->nCursor > f->nBufLen) f->nCursor = f->nBufLen;
  // The tail moves onto itself, hence memmove; the factor 2 turns u16 units into bytes.
  std::memmove(f->psTxtBuf + f->nCursor + n, f->psTxtBuf + f->nCursor, 2 * (f->nBufLen - f->nCursor));
  std::memcpy(f->psTxtBuf + f->nCursor, t, 2 * n);
  f->nBufLen += n;
  f->nCursor += n;
  f->nWordLen = 0;
  T9EndBuffer();
  return n;
}

// Replaces the word being composed: the kit's completion is dropped, the word is deleted unit by
// unit, and t goes in at the cursor.
u32 T9PutText(const u16* t, u32 n) {
  if (!Ready() || n == 0) return 0;
  T9FieldInfo* f = F();
  // The composed word's length before the kit closes it.
  const u32 word = f->nWordLen;
  if (f->nComplLen != 0) ProcessT9Key(T9KEY_DEL);
  if (f->nCursor != 0) ProcessT9CtrlEvent(11);
  AdjustT9Cursor(f->nCursor, 1);
  for (u32 i = word; i > 0; --i) ProcessT9Key(T9KEY_DEL);
  return T9InsertText(t, n);
}

void T9OverwriteText(const u16* t) {
  for (u32 i = 0; t != nullptr && t[i] != 0; ++i)
    if (PutT9Char(t[i]) == 0) break;
}

void T9BufferInit() {
  if (!Ready()) return;
  T9FieldInfo* f = F();
  if (f->nCursor != 0) ProcessT9CtrlEvent(11);
  AdjustT9Cursor(f->nBufLen, 1);
  // One more than the length lets the first pass run. After that the loop goes on only while each
  // delete shortens the text, so a refused key can't hang it.
  u32 before = f->nBufLen + 1;
  while (f->nBufLen > 0 && f->nBufLen < before) {
    before = f->nBufLen;
    ProcessT9Key(T9KEY_DEL);
  }
  RemoveT9Timer();
}

int T9Comm_ClearTxt() {
  if (!Ready() || F()->nBufLen == 0) return 0;
  ProcessT9CtrlEvent(12);
  while (F()->nBufLen > 0)
    if (ProcessT9Key(T9KEY_DEL) != 0) break;
  return 1;
}

void T9PutInitText(const u8* s) {
  if (!Ready() || s == nullptr) return;
  T9FieldInfo* f = F();
  const u32 bytes = static_cast<u32>(std::strlen(reinterpret_cast<const char*>(s)));
  u32 n = 0;
  const u8* p = s;
  // p moves by the bytes each character used, n by one unit. The text is cut at the maximum or at
  // the first sequence the converter rejects.
  while (n < f->nBufLenMax && p < s + bytes) {
    ucs2 c = 0;
    const u8 used = UTF8toUCS2_char(&c, p);
    if (used == 0) break;
    p += used;
    f->psTxtBuf[n++] = c;
  }
  f->nBufLen = f->nCursor = n;
  f->nWordLen = 0;
  T9EndBuffer();
}

int T9CopyBuffers(u16* d, const u16* s, u32 n) {
  if (d == nullptr || s == nullptr) return 0;
  std::memmove(d, s, 2 * n);
  return 1;
}
