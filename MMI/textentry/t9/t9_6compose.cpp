// Composed characters: Latin combining marks and Thai cells; cursor moves over them.
#include "t9glue.h"

namespace {
bool IsThai(u16 c) { return c >= 0x0E00 && c <= 0x0E7F; }
// Valid only after IsThai: 0x0E01 becomes 0xA1, the index used by the _TAC tables.
u8 _TAC_Code(u16 c) { return static_cast<u8>(c - 0x0E00 + 0xA0); }
u8 _TAC_Class(u16 c) { return _TAC_Charclass[_TAC_Code(c)]; }
bool _TAC_DeadChar(u16 c) { return _TAC_DeadCharacters[_TAC_Code(c)] != 0; }
// The previous character picks the row and the new one the column; rule 0 joins them, provided c
// is a dead character.
bool _TAC_CompositeChar(u16 c, u16 p) { return _TAC_DeadChar(c) && _TAC_DisplayRules[_TAC_Class(p)][_TAC_Class(c)] == 0; }
bool _TAC_LegalInputChar(u16 c, u16 p) {
  return _TAC_WTT20_ThaiLevelAcceptRules[0][_TAC_Celltype_Inputcheck[_TAC_Class(p)][_TAC_Class(c)]] != 0;
}
// Unicode treats 0x0340 and 0x0341 as equivalent to 0x0300 and 0x0301, so both spellings get the
// same class.
u16 Fold(u16 c) { return c == 0x0340 ? u16{0x0300} : c == 0x0341 ? u16{0x0301} : c; }
u8 LatinClass(u16 c) {
  c = Fold(c);
  if (c <= 0x022F) return _Latin_CharClass[c];
  if (c >= 0x0300 && c <= 0x036F) return _Latin_ToneMarks[c - 0x0300];
  return 1;
}
bool _Latin_CompositeChar(u16 c, u16 p) { return _Latin_CompositeRules[LatinClass(p)][LatinClass(c)] == 1; }
bool _Latin_DeadChar(u16 c) {
  c = Fold(c);
  return c >= 0x0300 && c <= 0x036F && _Latin_ToneMarks[c - 0x0300] == 8;
}
bool Hangul(u16 c) { return (c >= 0x1100 && c <= 0x11C2) || (c >= 0x3131 && c <= 0x3163) || (c >= 0xAC00 && c <= 0xD79F); }
}  // namespace

bool phonal_IsCompositeChar(u16 c, u16 p) {
  if (Hangul(c)) return false;
  if (!IsThai(c)) return _Latin_CompositeChar(c, p);
  // A Thai mark after a character that isn't Thai has nothing to join; this also keeps p within
  // the _TAC tables.
  if (!IsThai(p)) return false;
  return _TAC_CompositeChar(c, p);
}
bool phonal_IsDeadChar(u16 c) { return IsThai(c) ? _TAC_DeadChar(c) : _Latin_DeadChar(c); }
// Only a pair of Thai characters is checked against the input rules; other pairs are accepted.
bool phonal_IsLegalInputChar(u16 c, u16 p) { return !(IsThai(c) && IsThai(p)) || _TAC_LegalInputChar(c, p); }
u32 phonal_countZeroWidth(const u16* t, u32 n) {
  u32 k = 0;
  for (u32 i = 0; t != nullptr && i < n; ++i) k += phonal_IsDeadChar(t[i]) ? 1 : 0;
  return k;
}

namespace {
// One move, then more while the cursor stands inside a composed character.
int MoveOver(int vp_Key) {
  const T9FieldInfo* f = T9GetFieldInfo();
  if (f == nullptr || f->psTxtBuf == nullptr) return 0;
  const u16* b = f->psTxtBuf;
  // The cursor is read afresh through f at each call. The start and the end of the text never
  // count as inside.
  auto inside = [&] {
    return f->nCursor > 0 && f->nCursor < f->nBufLen && phonal_IsCompositeChar(b[f->nCursor], b[f->nCursor - 1]);
  };
  const int r = HandlePhoneKey(vp_Key);
  // If each key moves one place, going left from behind a base with two marks takes three keys.
  // The text length bounds the repeats, and the result is that of the first move.
  for (u32 guard = f->nBufLen; r != 0 && inside() && guard > 0; --guard)
    if (HandlePhoneKey(vp_Key) == 0) break;
  return r;
}
}  // namespace

int tonal_MoveRight(int vp_Key) { return MoveOver(vp_Key); }
int tonal_MoveLeft(int vp_Key) { return MoveOver(vp_Key); }
