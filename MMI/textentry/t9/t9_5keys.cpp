// Key maps, the multi-tap symbol provider, phone keys to the kit, fit checks.
#include "kdx.h"
#include "t9glue.h"

namespace {
struct KeyRow {
  int iPhoneKey;
  u16 mKey;
};
// The position carries the digit: entry i stands for (i + 1) % 10, which puts PKEY_0 last.
const int Target2T9Map_digit[10] = {PKEY_1, PKEY_2, PKEY_3, PKEY_4, PKEY_5, PKEY_6, PKEY_7, PKEY_8, PKEY_9, PKEY_0};
const KeyRow Target2T9Map_control[] = {{12, PKEY_HASH}, {11, PKEY_STAR}, {2, PKEY_CLEAR}, {1, PKEY_CLEAR},
                                       {7, PKEY_RIGHT}, {6, PKEY_LEFT},  {4, PKEY_UP},    {5, PKEY_DOWN},
                                       {15, PKEY_SELECT}, {14, PKEY_SOFT}, {8, PKEY_SOFT}, {18, PKEY_SOFT},
                                       {0, 0}};
const KeyRow Phone2T9Map[] = {{PKEY_1, 1},  {PKEY_2, 2},  {PKEY_3, 3},     {PKEY_4, 4},     {PKEY_5, 5},
                              {PKEY_6, 6},  {PKEY_7, 7},  {PKEY_8, 8},     {PKEY_9, 9},     {PKEY_0, 10},
                              {PKEY_HASH, T9KEY_HASH},    {PKEY_STAR, T9KEY_STAR},          {PKEY_LEFT, T9KEY_LEFT},
                              {PKEY_RIGHT, T9KEY_RIGHT},  {PKEY_DOWN, T9KEY_NEXT},          {PKEY_UP, T9KEY_PREV},
                              {PKEY_CLEAR, T9KEY_DEL},    {0, 0}};
const KeyRow PhoneKey2MultiTap[] = {{PKEY_1, 1}, {PKEY_2, 2}, {PKEY_3, 3},  {PKEY_4, 4},     {PKEY_5, 5},
                                    {PKEY_6, 6}, {PKEY_7, 7}, {PKEY_8, 8},  {PKEY_9, 9},     {PKEY_0, 10},
                                    {PKEY_STAR, 11},          {PKEY_HASH, 12}, {0, 0}};

// The row with mKey 0 ends a table. On a miss *o keeps its value, so callers preset it to 0.
int Lookup(const KeyRow* t, int vp_PhoneKey, u16* o) {
  for (; t->mKey != 0; ++t)
    if (t->iPhoneKey == vp_PhoneKey) {
      if (o != nullptr) *o = t->mKey;
      return 1;
    }
  return 0;
}

u8 s_Coding = T9_CODING_UTF8;

// 0x41 takes 1 byte, 0xE9 takes 2 and 0x20AC takes 3.
u32 Utf8Size(u16 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }
u32 Utf8Length(const u16* t, u32 n) {
  u32 b = 0;
  for (u32 i = 0; i < n; ++i) b += Utf8Size(t[i]);
  return b;
}
bool IsGsm(u16 c) {
  // ChkAllASCII works on zero-terminated text, so the single character is wrapped as a string.
  const u16 z[2] = {c, 0};
  return ChkAllASCII(z);
}

// The phone-key filter.
int dummy_HandlePhoneKeyCallback(int k, void*) { return k; }
// The default filter hands back what it gets: the key on the first call, then 0, so HandlePhoneKey
// processes one key.
int (*s_KeyFilter)(int, void*) = dummy_HandlePhoneKeyCallback;
void* s_KeyFilterCtx;
}  // namespace

// Gives -1 for a key that isn't a digit, so callers test for d >= 0. PKEY_0 sits at index 9 and
// gives 10 % 10 = 0.
int PhoneKeyDigit(int k) {
  for (int i = 0; i < 10; ++i)
    if (Target2T9Map_digit[i] == k) return (i + 1) % 10;
  return -1;
}

// vp_Digit counts only when vp_KeyInfo is 3, and runs from 1 to 10 with 10 meaning PKEY_0. Other
// codes go through the control table.
int TargetToT9Key(u8 vp_KeyInfo, u8 vp_Digit, int* o) {
  if (vp_KeyInfo == 3) {
    if (vp_Digit < 1 || vp_Digit > 10) return 0;
    if (o != nullptr) *o = Target2T9Map_digit[vp_Digit - 1];
    return 1;
  }
  for (const KeyRow* r = Target2T9Map_control; r->iPhoneKey != 0; ++r)
    if (r->iPhoneKey == vp_KeyInfo) {
      if (o != nullptr) *o = r->mKey;
      return 1;
    }
  return 0;
}
int PhoneKey2T9Key(int k, u16* o) { return Lookup(Phone2T9Map, k, o); }
int PhoneKey2T9MultiTapKey(int k, u16* o) { return Lookup(PhoneKey2MultiTap, k, o); }

void T9SetEditorCoding(u8 c) { s_Coding = c; }
u8 T9GetEditorCoding() { return s_Coding; }

// vp_Slack loosens the limits. GetSymbol passes 1 when it proposes the next letter for a key,
// while InsertSymbol passes 0 for a character that is purely added.
bool T9CharFits(u16 c, u32 vp_Slack) {
  const T9FieldInfo* f = T9GetFieldInfo();
  if (f == nullptr || f->psTxtBuf == nullptr) return false;
  if (f->nBufLen >= f->nBufLenMax + vp_Slack) return false;
  if (s_Coding == T9_CODING_MESSAGING) return true;
  const u32 len = Utf8Length(f->psTxtBuf, f->nBufLen);
  // Here nBufLenMax serves as a byte limit. With maximum 10, 8 bytes used and no slack, a 2-byte
  // character fits and a 3-byte one doesn't.
  if (s_Coding == T9_CODING_UTF8) return len + Utf8Size(c) - vp_Slack <= f->nBufLenMax;
  const u32 n = f->nBufLen >= vp_Slack ? f->nBufLen - vp_Slack : 0;
  // In the remaining codings, the first character outside the ChkAllASCII set is refused once the
  // text is half full: with maximum 161, from 80 units on. Text that already holds such a
  // character passes.
  return !(ChkAllASCII(f->psTxtBuf) && !IsGsm(c) && n >= (f->nBufLenMax - 1) / 2);
}

namespace {
const bopochar* SymbolTable(const T9FieldInfo* f) {
  const u8 lang = f->nLdbNum & 0xFF;
  if (lang == 4) return BopomofoTable;
  // The phonetic table is also used outside language 4 when both of these edit flags are set; one
  // alone isn't enough.
  const GeneralPhoneState* s = GetT9InputState();
  if (s != nullptr && s->pAuxState != nullptr && s->pAuxState->fCUdbAcronymEdit != 0 &&
      s->pAuxState->fChinTradAEditMode != 0)
    return BopomofoTable;
  if (lang == 9) return (f->dwStateBits & (T9_SHIFT | T9_CAPS_LOCK)) != 0 ? LatinUpperTable : LatinLowerTable;
  return LatinOnlyTable;
}
}  // namespace

// The request's sSymbol is input and output: it arrives as the symbol now shown and leaves as the
// next one. Returns 1 without a field or request, 3 when the key has no symbols, and 0 otherwise.
u16 GetSymbol(T9FieldInfo* pp_Field, T9Request* r) {
  T9FieldInfo* f = pp_Field != nullptr ? pp_Field : T9GetFieldInfo();
  if (f == nullptr || r == nullptr) return 1;
  const bopochar* t = SymbolTable(f);
  const u16 key = r->data.sGetSymbol.mKeyId;
  // Rows of one key must stand together in the table, because the later scans stop at the first
  // row with another key.
  const bopochar* first = t;
  while (first->sbchar != 0 && first->spellkey != key) ++first;
  if (first->sbchar == 0) {
    r->data.sGetSymbol.sSymbol = 0;
    return 3;
  }
  const bool english = (f->nLdbNum & 0xFF) == 9;
  u16 shown = r->data.sGetSymbol.sSymbol;
  // Each pass proposes the next letter; letters that do not fit are skipped.
  for (int guard = 0; guard < 64; ++guard) {
    const bopochar* at = nullptr;
    for (const bopochar* p = first; p->sbchar != 0 && p->spellkey == key; ++p)
      if (p->sbchar == shown) {
        at = p;
        break;
      }
    // The last letter of the group, symbol 27 or a symbol not in the group all lead back to the
    // first letter.
    const bopochar* next = at != nullptr && shown != 27 && at[1].sbchar != 0 && at[1].spellkey == key ? at + 1 : first;
    // Only language 9 is checked for room, and the first letter is accepted without the check, so
    // a full field still gets a proposal.
    if (!english || next == first || T9CharFits(next->sbchar, 1)) {
      r->data.sGetSymbol.sSymbol = next->sbchar;
      return 0;
    }
    shown = next->sbchar;
  }
  r->data.sGetSymbol.sSymbol = first->sbchar;
  return 0;
}

// o needs room for 32 units. A result that fills all 32 is treated as a failure, since it leaves
// no place for the closing zero.
u32 T9GetMultiTapSymbols(int vp_PhoneKey, int vp_Shift, int vp_Caps, u16* o) {
  u16 k = 0;
  if (o == nullptr || PhoneKey2T9MultiTapKey(vp_PhoneKey, &k) == 0) return 0;
  T9Event e{T9_EVT_LDBCTRL};
  e.data.dwArg[0] = T9_LDB_MULTITAP_SYMBOLS;
  e.data.dwArg[1] = k;
  // Bit 0 is shift and bit 1 is caps, so both together give 3.
  e.data.dwArg[2] = static_cast<u32>((vp_Shift != 0 ? 1 : 0) | (vp_Caps != 0 ? 2 : 0));
  e.data.psBuf = o;
  e.data.nBufLen = 32;
  const u16 n = SendT9HandleEvent(&e);
  if (n == 0 || n >= 32) {
    o[0] = 0;
    return 0;
  }
  o[n] = 0;
  return n;
}

u16 T9GetKeyForSymbol(u16 c) {
  if (c >= '1' && c <= '9') return static_cast<u16>(c - '0');
  if (c == '0') return 17;
  T9Event e{T9_EVT_CHARKEY};
  e.data.dwArg[0] = c;
  return SendT9HandleEvent(&e) == 0 ? static_cast<u16>(e.response) : u16{0};
}

// Returns the old callback so that it can be put back. Its context isn't returned, so the caller
// must remember that. A null fn restores the pass-through filter.
int (*SetHandlePhoneKeyCallback(int (*fn)(int, void*), void* ctx))(int, void*) {
  int (*old)(int, void*) = s_KeyFilter;
  s_KeyFilter = fn != nullptr ? fn : dummy_HandlePhoneKeyCallback;
  s_KeyFilterCtx = ctx;
  return old;
}

// Runs one phone key through the filter, which may turn it into several kit keys or none. A key
// without a mapping enters as 0; with the default filter the kit is then not called and the result
// is 1.
int HandlePhoneKey(int vp_PhoneKey) {
  u16 k = 0;
  PhoneKey2T9Key(vp_PhoneKey, &k);
  GeneralPhoneState* s = GetT9InputState();
  T9FieldInfo* f = T9GetFieldInfo();
  bool ok = false, failed = false;
  int next = s_KeyFilter(k, s_KeyFilterCtx);
  // Later filter calls get 0 and ask for more keys; 0 ends the loop and 0xFFFF skips a turn. The
  // guard stops a filter that never returns 0.
  for (int guard = 0; next != 0 && guard < 256; ++guard, next = s_KeyFilter(0, s_KeyFilterCtx)) {
    if (next == 0xFFFF) continue;
    if (s != nullptr) s->fStateChange = T9_STATE_NONE;
    const u32 bits = f != nullptr ? f->dwStateBits : 0;
    const u16 st = ProcessT9Key(static_cast<u16>(next));
    if (s != nullptr && f != nullptr && f->dwStateBits != bits) s->fStateChange = T9_STATE_CHANGED;
    if (st == 0) {
      ok = true;
    } else if (st == 7) {
      ok = true;
      // Status 7 counts as success, but in modules from 6 on it leaves the mark that T9ReturnFlag
      // turns into 13.
      if (s != nullptr && s->iCurModule >= 6) s->fStateChange = T9_STATE_NO_MORE_WORDS;
    } else if (st >= 2 && st <= 6) {
      // Statuses 2 to 6 cancel an earlier success, while the other errors leave it standing. The
      // sequence 0, 1 therefore returns 1, and 0, 3 returns 0.
      failed = true;
      ok = false;
    } else {
      failed = true;
    }
  }
  return !failed || ok ? 1 : 0;
}
