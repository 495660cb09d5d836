// Chinese input: the field's Chinese record, its getters, the Chinese kit
// events and the Chinese user databases (none in the editors).
#include <cstring>

#include "rtkpool.h"
#include "t9glue.h"

// AllocateT9CAUdb creates these as a pair; the record's pCAUdbInfo merely points at the first and
// does not own it.
T9UdbInfo *gpSimpCAUdbInfo, *gpTradCAUdbInfo;
// In the phonetic module a nonzero gbSelectFilter takes keys first, then a nonzero gbSelectChar;
// with both at zero the keys spell.
u8 gbComponentState, gbSelectChar, gbSelectFilter;
u32 gnValidTones;
int giFirstStrokeCharPosition, giFirstTextCharPosition;
// gnSelectedSpelling counts from 0, while the kit's spelling numbers count from 1, so it is raised
// by one before it goes to T9SetSpell.
u32 gnSelectedSpelling, gnTotalNumSpellings;
// Bit masks indexed by tone number, tested against gnValidTones: tone 3 has mask 4. Tone 0 has no
// bit, so loops over the tones must treat it apart.
const u8 tone[6] = {0, 1, 2, 4, 8, 16};
// The sign for tone t sits at t - 1.
const u16 sFilterChars[5] = {0xA308, 0xA309, 0xA30A, 0xA30B, 0xA30C};

namespace {

// The pool takes a 16-bit size, so larger requests are refused before the cast; 0x10010 would
// otherwise shrink to 0x10. A size of zero also gives null, which makes callers fail on an empty
// buffer.
void* Zeroed(u32 n) {
  if (n == 0 || n > 0xFFF0) return nullptr;
  void* p = RtkGetMemory(static_cast<u16>(n));
  if (p != nullptr) std::memset(p, 0, n);
  return p;
}
// Takes the pointer by reference and nulls it, so freeing the same member twice does nothing the
// second time.
template <typename T>
void Free(T*& p) {
  if (p != nullptr) RtkReleaseMemory(const_cast<void*>(static_cast<const void*>(p)));
  p = nullptr;
}

// Null unless the field has a record and its current language is Chinese, so each getter below
// needs its own fallback.
T9AuxChineseInfo* C() { return T9GetChineseInfo(T9GetFieldInfo()); }

u16 Send(u8 vp_Type, u32 a0 = 0, u32 a1 = 0, u16* pp_Buf = nullptr, u32 vp_Len = 0, const u16* pp_Char = nullptr) {
  T9Event e{vp_Type};
  e.data.psChar = pp_Char;
  e.data.dwArg[0] = a0;
  e.data.dwArg[1] = a1;
  e.data.psBuf = pp_Buf;
  e.data.nBufLen = vp_Len;
  // Recorded before the event goes out, so it names this event even when the kit refuses it.
  if (GeneralPhoneState* s = GetT9InputState()) s->mLastExecutedApi = vp_Type;
  return SendT9HandleEvent(&e);
}
// Status 0 true; the listed failures beep.
bool Judged(u16 s) {
  if (s == 0) return true;
  // Other nonzero statuses, such as 2, also fail but stay silent.
  if (s == 1 || (s >= 8 && s <= 10)) BeepError();
  return false;
}

// Also clears up a half-built record from Allocate, because Free skips null members. The record
// itself must go last, since the pointers live inside it.
void FreeRecord(T9AuxChineseInfo* c) {
  Free(c->pbKeyBuf);
  Free(c->pwSelectPage);
  Free(c->pbAuxSelectBuf);
  Free(c->pbSpellBuf);
  Free(c->pT9Private);
  Free(c->pbAcronymBuf);
  Free(c->pbPhraseBuf);
  Free(c->pCUdbInfo);
  Free(c->pwCAUdbBuffer);
  Free(gpSimpCAUdbInfo);
  Free(gpTradCAUdbInfo);
  // AllocateT9CAUdb sets this to gpSimpCAUdbInfo, released above; freeing it here would release
  // that block twice.
  c->pCAUdbInfo = nullptr;
  RtkReleaseMemory(c);
}

// Builds a record with k key bytes, p candidates and s spelling bytes, all or nothing. A zero
// count fails, because Zeroed returns null for it. A field that already has language data is
// refused, so its record is not overwritten and lost.
int Allocate(T9FieldInfo* f, u32 k, u32 p, u32 s) {
  if (ValidFieldInfo == 0 || f == nullptr || f->uLangData != nullptr) return 0;
  auto* c = static_cast<T9AuxChineseInfo*>(Zeroed(sizeof(T9AuxChineseInfo)));
  if (c == nullptr) return 0;
  c->pbKeyBuf = static_cast<u8*>(Zeroed(k));
  // Candidates are 16-bit, so p of 9 takes 18 bytes, while the parallel pbAuxSelectBuf has one
  // byte per candidate.
  c->pwSelectPage = static_cast<u16*>(Zeroed(2 * p));
  c->pbAuxSelectBuf = static_cast<u8*>(Zeroed(p));
  c->pbSpellBuf = static_cast<u8*>(Zeroed(s));
  c->pT9Private = static_cast<u8*>(Zeroed(T9_CHN_PRIVATE_SIZE));
  c->pbAcronymBuf = static_cast<u16*>(Zeroed(2 * T9_CHN_PHRASE_LEN));
  c->pbPhraseBuf = static_cast<u16*>(Zeroed(2 * T9_CHN_PHRASE_LEN));
  if (c->pbKeyBuf == nullptr || c->pwSelectPage == nullptr || c->pbAuxSelectBuf == nullptr || c->pbSpellBuf == nullptr ||
      c->pT9Private == nullptr || c->pbAcronymBuf == nullptr || c->pbPhraseBuf == nullptr) {
    FreeRecord(c);
    return 0;
  }
  c->nKeyBufLenMax = k;
  c->nSelectPageMax = p;
  c->nSpellBufLenMax = s;
  c->bPhraseCompFence = 3;
  c->nDymCtxtFence = 2;
  c->nDymCtxtSearchDepth = 4;
  c->nAcronymBufLenMax = T9_CHN_PHRASE_LEN;
  c->nPhraseBufLenMax = T9_CHN_PHRASE_LEN;
  c->nCAUdbFence = 1;
  // Attached after every buffer exists, so the field never points at a partial record.
  f->uLangData = c;
  return 1;
}

// Goes by uLangData and not by the current language, so the record can be freed after the field
// has switched to another one.
int Deallocate(T9FieldInfo* f) {
  if (f == nullptr || f->uLangData == nullptr) return 0;
  FreeRecord(static_cast<T9AuxChineseInfo*>(f->uLangData));
  f->uLangData = nullptr;
  return 1;
}

}  // namespace

T9AuxChineseInfo* T9GetChineseInfo(const T9FieldInfo* f) {
  if (f == nullptr || f->uLangData == nullptr) return nullptr;
  // Only the low byte names the language: 0x0104 gives 4 and passes. For other languages the
  // record stays attached but is hidden from callers.
  const u32 l = f->nLdbNum & 0xFF;
  return l == 4 || l == 18 ? static_cast<T9AuxChineseInfo*>(f->uLangData) : nullptr;
}

int AllocateT9Chinese(u32 k, u32 p, u32 s) { return Allocate(T9GetFieldInfo(), k, p, s); }
int DeallocateT9Chinese() { return Deallocate(T9GetFieldInfo()); }
int AllocateT9ChineseforPinyin(u16 k, u16 p, u16 s) { return Allocate(T9GetFieldInfoPinyin(), k, p, s); }
int DeallocateT9ChineseforPinyin() { return Deallocate(T9GetFieldInfoPinyin()); }

// Size 0 leaves the old database alone, but a nonzero size too small for the header drops it and
// then fails.
int AllocateT9CUdb(u32 vp_Size, u16 vp_Class) {
  T9FieldInfo* f = T9GetFieldInfo();
  // Reads uLangData directly, so the database can be set up before the field's language is
  // Chinese.
  auto* c = f != nullptr ? static_cast<T9AuxChineseInfo*>(f->uLangData) : nullptr;
  if (c == nullptr || vp_Size == 0) return 0;
  Free(c->pCUdbInfo);
  if (vp_Size < sizeof(T9UdbInfo)) return 0;
  c->pCUdbInfo = static_cast<T9UdbInfo*>(Zeroed(vp_Size));
  if (c->pCUdbInfo == nullptr) return 0;
  // Zeroed has already refused sizes above 0xFFF0, so the cast loses nothing.
  c->pCUdbInfo->wDataSize = static_cast<u16>(vp_Size);
  c->pCUdbInfo->wSymbolClass = vp_Class;
  return 1;
}

// Both databases and the character buffer succeed together or not at all. A size below the header
// is refused before the old ones are released; a later failure leaves none.
int AllocateT9CAUdb(u32 vp_Size, u16 vp_Class) {
  T9FieldInfo* f = T9GetFieldInfo();
  auto* c = f != nullptr ? static_cast<T9AuxChineseInfo*>(f->uLangData) : nullptr;
  if (c == nullptr || vp_Size < sizeof(T9UdbInfo)) return 0;
  Free(gpSimpCAUdbInfo);
  Free(gpTradCAUdbInfo);
  Free(c->pwCAUdbBuffer);
  gpSimpCAUdbInfo = static_cast<T9UdbInfo*>(Zeroed(vp_Size));
  gpTradCAUdbInfo = static_cast<T9UdbInfo*>(Zeroed(vp_Size));
  c->pwCAUdbBuffer = static_cast<u16*>(Zeroed(2 * c->nSelectPageMax));
  if (gpSimpCAUdbInfo == nullptr || gpTradCAUdbInfo == nullptr || c->pwCAUdbBuffer == nullptr) {
    Free(gpSimpCAUdbInfo);
    Free(gpTradCAUdbInfo);
    Free(c->pwCAUdbBuffer);
    c->pCAUdbInfo = nullptr;
    return 0;
  }
  for (T9UdbInfo* u : {gpSimpCAUdbInfo, gpTradCAUdbInfo}) {
    u->wDataSize = static_cast<u16>(vp_Size);
    u->wSymbolClass = vp_Class;
  }
  // Starts on the first database; this is a second pointer to the same block, not a copy.
  c->pCAUdbInfo = gpSimpCAUdbInfo;
  return 1;
}
// Fills nothing; it reports whether AllocateT9CUdb has given the record a phrase database.
int PopulateT9CUDB() {
  const T9FieldInfo* f = T9GetFieldInfo();
  const auto* c = f != nullptr ? static_cast<const T9AuxChineseInfo*>(f->uLangData) : nullptr;
  return c != nullptr && c->pCUdbInfo != nullptr ? 1 : 0;
}
int SaveT9CAUDB() { return 1; }
void LoadT9CAUDB() {}
void PopulateT9CAUDB() {}

// ---------------------------------------------------------------- getters
u8* T9GetKeyBuffer() { return C() != nullptr ? C()->pbKeyBuf : nullptr; }
u32 T9GetKeyBufferLength() {
  if (C() != nullptr) return C()->nKeyBufLen;
  // A field without a visible Chinese record answers with its word length instead.
  return T9GetFieldInfo() != nullptr ? T9GetFieldInfo()->nWordLen : 0;
}
u32 T9GetKeyBufferLengthMax() { return C() != nullptr ? C()->nKeyBufLenMax : 0; }
u16* T9GetSelectionBuffer() { return C() != nullptr ? C()->pwSelectPage : nullptr; }
u32 T9GetSelectPageLen() { return C() != nullptr ? C()->nSelectPageLen : 0; }
u32 T9GetSelectPageNum() { return C() != nullptr ? C()->nSelectPageNum : 0; }
u32 T9GetSelectPageLengthMax() { return C() != nullptr ? C()->nSelectPageMax : 0; }
u16 T9GetLanguageState() { return C() != nullptr ? C()->wChineseState : 0; }
u16 T9GetChineseState() { return T9GetLanguageState(); }
// Bit 0 of the state word tells that a further page exists; the modules check it before asking for
// one.
bool T9MoreSelectionsAvailable() { return (T9GetChineseState() & 1) != 0; }
u8 T9GetTone() { return C() != nullptr ? C()->bToneCode : 0; }
u8 T9GetSpellCode() { return C() != nullptr ? C()->bSpellCode : 0; }
u8* T9GetSpellBuffer() { return C() != nullptr ? C()->pbSpellBuf : nullptr; }
u32 T9GetSpellBufferLengthMax() { return C() != nullptr ? C()->nSpellBufLenMax : 0; }
u8 T9GetLdbSpellNumber() { return C() != nullptr ? C()->bSpellMatchFromLdb : 0; }
u8 T9GetSpellNumFromLdb() { return T9GetLdbSpellNumber(); }
u8 T9GetSelectedMessage() { return C() != nullptr ? C()->bSpellMatchFromCUdb : 0; }
u8 IsCUdbSpell() {
  const T9AuxChineseInfo* c = C();
  // Spellings from the language database are numbered first, so a higher number belongs to the
  // user database: with 3 matches, code 4 gives 10 and code 3 gives 0.
  return c != nullptr && c->nKeyBufLen > 0 && c->bSpellCode > c->bSpellMatchFromLdb ? 10 : 0;
}
u16 T9GetCurrentComponent() { return C() != nullptr ? C()->wComponent : 0; }
u8 T9GetNumCompStrokes() { return C() != nullptr ? C()->bNumCompStrokes : 0; }
u16* T9GetCurrentCUdbPhrase() { return C() != nullptr ? C()->pbPhraseBuf : nullptr; }
u32 T9GetCurrentCUdbPhraseLength() { return C() != nullptr ? C()->nPhraseBufLen : 0; }
void* T9GetCurrentCUdbHeader() { return C() != nullptr ? C()->pCUdbCurrentEntry : nullptr; }
u16* T9GetCurrentCUdbAcronym() { return C() != nullptr ? C()->pbAcronymBuf : nullptr; }
u32 T9GetCurrentCUdbAcronymLength() { return C() != nullptr ? C()->nAcronymBufLen : 0; }
u32 T9GetCurrentCUdbWordCount() {
  const T9AuxChineseInfo* c = C();
  return c != nullptr && c->pCUdbInfo != nullptr ? c->pCUdbInfo->wAddWordCount : 0;
}
bool T9GetSelectedCUDBPhraseNumber() { return C() != nullptr && C()->nCUdbSelectedPhraseNum != 1; }
bool t9ccomm_PhraseCompletionActive() {
  const T9AuxChineseInfo* c = C();
  return c != nullptr && c->bPhraseCompFence != 0 && c->bPhraseCompLen != 0;
}

// Copies the selected spelling from a list parted by spaces and returns its length. With "ma na",
// code 2 and two keys typed, the skip loop stops at index 3 and "na" is copied, giving 2. The
// output is emptied first, so a failure leaves an empty string.
u32 T9GetSpellText(char* o, u32 vp_Max) {
  if (o == nullptr || vp_Max == 0) return 0;
  o[0] = 0;
  T9AuxChineseInfo* c = C();
  if (c == nullptr || c->pbSpellBuf == nullptr) return 0;
  u32 want = c->bSpellCode;
  if (want == 0) {
    // Ask the kit for the spellings of the page's first candidate.
    if (c->nSelectPageLen == 0 || T9GetCharSpell(c->pwSelectPage[0]) != 0) return 0;
    want = 1;
  }
  const u8* b = c->pbSpellBuf;
  const u32 max = c->nSpellBufLenMax;
  u32 i = 0;
  for (u32 n = 1; n < want && i < max && b[i] != 0; ++i)
    if (b[i] == ' ') ++n;
  // The text is cut to the number of keys typed, so "zhang" after two keys gives "zh". Either
  // limit stays below vp_Max and leaves room for the closing zero.
  const u32 limit = c->nKeyBufLen > 0 && c->nKeyBufLen < vp_Max ? c->nKeyBufLen : vp_Max - 1;
  u32 k = 0;
  while (i < max && b[i] != 0 && b[i] != ' ' && k < limit) o[k++] = static_cast<char>(b[i++]);
  o[k] = 0;
  return k;
}

// ---------------------------------------------------------------- events
u16 T9GetCharStrokes(u16 ch) { return Send(T9_EVT_CHAR_STROKES, 0, 0, nullptr, 0, &ch); }
u16 T9GetCharSpell(u16 ch) { return Send(T9_EVT_CHAR_SPELL, 0, 0, nullptr, 0, &ch); }
// Tone 0 clears the tone. Values above 5 are refused without an event, and failures do not beep.
bool T9SetTone(u8 t) { return t <= 5 && Send(T9_EVT_SET_TONE, t) == 0; }
bool T9SetSpell(u8 n) { return Judged(Send(T9_EVT_SET_SPELL, n)); }
bool T9SetDymCtxtFence(u32 n) {
  const T9AuxChineseInfo* c = C();
  // The two fences share one candidate page. With a page of 9 and the other fence at 1, n may
  // reach 8; 9 is refused without a beep.
  if (c == nullptr || c->nCAUdbFence + n > c->nSelectPageMax) return false;
  return Judged(Send(T9_EVT_DYM_FENCE, n));
}
bool T9SetCAUDBFence(u32 n) {
  const T9AuxChineseInfo* c = C();
  // The same limit seen from the other fence, so the order in which the two are set decides how
  // much room is left.
  if (c == nullptr || c->nDymCtxtFence + n > c->nSelectPageMax) return false;
  return Judged(Send(T9_EVT_CAUDB_FENCE, n));
}
bool T9SetDymCtxtSearchDepth(u32 n) { return n <= 8 && Judged(Send(T9_EVT_DYM_DEPTH, n)); }
namespace {
u16 CUdbEntry(u8 vp_Type, u16* b, u32 n, u32 vp_Index, u32 vp_Flags) {
  T9Event e{vp_Type};
  e.data.dwArg[0] = vp_Index;
  e.data.dwArg[1] = vp_Flags;
  e.data.psBuf = b;
  // A null buffer is sent with length 0, whatever n says.
  e.data.nBufLen = b != nullptr ? n : 0;
  if (GeneralPhoneState* s = GetT9InputState()) s->mLastExecutedApi = vp_Type;
  return SendT9HandleEvent(&e);
}
u16 CAUdbControl(u16 vp_Control, u32 vp_Index, u16* p) {
  T9Event e{T9_EVT_CAUDB_CTRL};
  e.data.dwArg[0] = vp_Control;
  e.data.dwArg[1] = vp_Index;
  e.data.dwArg[2] = 5;
  e.data.psBuf = p;
  // The kit is told of five characters, so a non-null p must have room for five.
  e.data.nBufLen = p != nullptr ? 5 : 0;
  if (GeneralPhoneState* s = GetT9InputState()) s->mLastExecutedApi = T9_EVT_CAUDB_CTRL;
  return SendT9HandleEvent(&e);
}
}  // namespace

u16 T9HandleGetCUdbNthEvent(u16* b, u32 n, u32 i, u32 fl) { return CUdbEntry(T9_EVT_CUDB_NTH, b, n, i, fl); }
u16 T9HandleGetCUdbNextEvent(u16* b, u32 n, u32 i, u32 fl) { return CUdbEntry(T9_EVT_CUDB_NEXT, b, n, i, fl); }
u16 T9HandleGetCUdbOldestEvent(u16* b, u32 n, u32 i, u32 fl) { return CUdbEntry(T9_EVT_CUDB_OLDEST, b, n, i, fl); }
bool T9HandleCreateCUdbEvent() { return Send(T9_EVT_CUDB_CREATE) == 0; }
bool T9HandleDeleteCUdbEvent() { return Send(T9_EVT_CUDB_DELETE) == 0; }
bool T9HandleEditCUdbEvent() { return Send(T9_EVT_CUDB_EDIT) == 0; }
bool T9HandleInsertPhraseEvent() { return Send(T9_EVT_INSERT_PHRASE) == 0; }
bool T9HandleGetDefaultAcronymEvent(u16* b, u32 n) {
  return Send(T9_EVT_DEFAULT_ACRONYM, 0, 0, b, b != nullptr ? n : 0) == 0;
}
u16 T9GetCAUDBCharSelParam(u16* p) { return CAUdbControl(T9_CAUDB_GET_SELPARAM, 0, p); }
u16 T9SetCAUDBCharSelParam(u16* p) { return CAUdbControl(T9_CAUDB_SET_SELPARAM, 0, p); }
// Packs the characters of the entries into o without gaps or separators and returns how many were
// written.
u32 GetCAUdbChars(u16* o, u32 vp_Max) {
  const T9AuxChineseInfo* c = C();
  if (o == nullptr || vp_Max == 0 || c == nullptr || c->pCAUdbInfo == nullptr) return 0;
  const u32 words = c->pCAUdbInfo->wAddWordCount;
  u32 n = 0;
  // Entries count from 1. Room for a full five is required before each one: with vp_Max of 12 and
  // three characters per entry, three entries fit, and the fourth is not tried because 9 + 5
  // exceeds 12.
  for (u32 i = 1; i <= words && n + 5 <= vp_Max; ++i) {
    u16 five[5] = {};
    // A refusal ends the walk but keeps the characters already gathered.
    if (CAUdbControl(T9_CAUDB_GET_CHARS, i, five) != 0) break;
    for (u16 ch : five)
      if (ch != 0) o[n++] = ch;
  }
  return n;
}
// Beeps on any nonzero status, unlike Judged, as do the accept and reject calls below.
bool T9ccomm_HandleSetPhraseCompFence(u32 n) {
  if (Send(T9_EVT_PHRASE_FENCE, n) == 0) return true;
  BeepError();
  return false;
}
bool T9ccomm_HandleAcceptPhraseComp() {
  if (Send(T9_EVT_PHRASE_ACCEPT) == 0) return true;
  BeepError();
  return false;
}
bool T9ccomm_HandleRejectPhraseComp() {
  if (Send(T9_EVT_PHRASE_REJECT) == 0) return true;
  BeepError();
  return false;
}
// These return T9ControlEvent's result, where 0 means failure, the opposite of the kit statuses
// above.
int T9EnableComponents() { return T9ControlEvent(99); }
int T9DisableComponents() { return T9ControlEvent(100); }
int T9EnableFuzzyPinyin() { return T9ControlEvent(103); }
int T9DisableFuzzyPinyin() { return T9ControlEvent(104); }
