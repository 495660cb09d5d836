// Field and state records, kit events and callbacks, user database, timer list.
#include <cstring>
#include <new>

#include "bidi.h"
#include "hfda.h"
#include "rtkpool.h"
#include "rtkproc.h"
#include "rtktimer.h"
#include "t9glue.h"
#include "unicode.h"

// Glue between a phone's text entry code and the T9 kit. Callers make a field record and a phone
// state record, set them as current, then allocate the buffers. After that the key, language and
// cursor wrappers pack a T9Event and send it to the kit for the current field. The kit calls back
// through T9HandleRequest for timers, symbols and word checks, and through T9ConvertChar for
// characters. An expired timer returns as a timeout event by way of ActivateTimer. User words live
// in one host buffer, which is loaded from and saved to a RAM image block.
u16 ValidFieldInfo;
u32 gnBidiCharCount;
u8 HostUdb[T9_UDB_SIZE];
TIMER* gpTimer;

namespace {
// Both current pointers are plain references to records held by the caller. T9FreeRecords clears
// them when it frees the record they point to.
T9FieldInfo* CurFieldInfo;
GeneralPhoneState* CurPhoneState;
// Each snapshot owns its own text and aux buffers, separate from those of the live field.
// AllocateT9 throws both away.
T9FieldInfo SaveLatFieldInfo, SaveChnFieldInfo;
t_T9RequestHook s_TimerHook, s_SymbolHook;
// Only the exact value 1 enables the word check of request 11; any other value makes that request
// refuse the word.
u32 _gulEnable = 1;
int s_InitPassed;
// Holds the tone until T9TakeKeyTone reads it, which sets it back to 0. Two errors before a read
// therefore give one tone.
u8 s_KeyTone;
enum : u8 { T9_ERROR_TONE = 80 };

// The size is narrowed to 16 bits for the allocator while the memset uses the full value, so
// callers must stay below 65536 bytes.
void* Zeroed(u32 vp_Size) {
  void* p = RtkGetMemory(static_cast<u16>(vp_Size));
  if (p != nullptr) std::memset(p, 0, vp_Size);
  return p;
}
void Release(void* p) {
  if (p != nullptr) RtkReleaseMemory(p);
}

void FreeBuffers(T9FieldInfo* f) {
  Release(f->psTxtBuf);
  Release(f->paAuxBuf);
  f->psTxtBuf = nullptr;
  f->paAuxBuf = nullptr;
}

// Gets both buffers or neither. The limit keeps the text buffer within the 16-bit size of Zeroed:
// 0x7FF0 is 32752 characters, which needs 2 * 32752 + 10 = 65514 bytes. The 10 and 5 spare bytes
// are also counted by T9SaveFieldInfoState, so the sizes must change together.
bool AllocBuffers(T9FieldInfo* f, u32 n) {
  if (n > 0x7FF0) return false;
  f->psTxtBuf = static_cast<u16*>(Zeroed(2 * n + 10));
  f->paAuxBuf = static_cast<u8*>(Zeroed(n + 5));
  if (f->psTxtBuf != nullptr && f->paAuxBuf != nullptr) return true;
  FreeBuffers(f);
  return false;
}

// Records which event was sent before the kit runs; SendT9HandleEvent stores the resulting status
// afterwards.
u16 Event(T9Event* e) {
  if (CurPhoneState != nullptr) CurPhoneState->mLastExecutedApi = e->mType;
  return SendT9HandleEvent(e);
}
u16 Event1(u8 vp_Type, u32 vp_Word) {
  T9Event e{vp_Type};
  e.data.dwArg[0] = vp_Word;
  return Event(&e);
}
bool Failure(u16 s) { return s == 1 || (s >= 8 && s <= 16); }

bool InRange(u16 c, u16 lo, u16 hi) { return c >= lo && c <= hi; }
}  // namespace

// ---------------------------------------------------------------- records
void SetT9FieldInfo(T9FieldInfo* p) {
  if (CurFieldInfo != p) CurFieldInfo = p;
}
T9FieldInfo* T9GetFieldInfo() { return CurFieldInfo; }
void SetT9InputState(GeneralPhoneState* p) { CurPhoneState = p; }
GeneralPhoneState* GetT9InputState() { return CurPhoneState; }

T9FieldInfo* T9NewFieldInfo() {
  void* p = Zeroed(sizeof(T9FieldInfo));
  // Zeroed gives raw memory, so placement new starts the object and gives its members their
  // default values.
  return p != nullptr ? new (p) T9FieldInfo{} : nullptr;
}
GeneralPhoneState* T9NewPhoneState() {
  auto* s = static_cast<GeneralPhoneState*>(Zeroed(sizeof(GeneralPhoneState)));
  if (s == nullptr) return nullptr;
  s->pAuxState = static_cast<AuxState*>(Zeroed(sizeof(AuxState)));
  // Frees the outer record when the inner one can't be had, so a caller gets a complete state or
  // null.
  if (s->pAuxState == nullptr) {
    Release(s);
    return nullptr;
  }
  return s;
}
// Either argument may be null. The current pointers are reset here so that later wrapper calls
// don't reach released memory.
void T9FreeRecords(T9FieldInfo* f, GeneralPhoneState* s) {
  if (f != nullptr) {
    FreeBuffers(f);
    if (CurFieldInfo == f) CurFieldInfo = nullptr;
    Release(f);
  }
  if (s != nullptr) {
    Release(s->pAuxState);
    if (CurPhoneState == s) CurPhoneState = nullptr;
    Release(s);
  }
}

// Gives the current field fresh buffers and installs the kit callbacks. It also drops the language
// record and user database pointers, so those must be attached after this call, not before.
// Returns 0 without a current field or when memory runs out.
int AllocateT9(u32 n) {
  T9FieldInfo* f = CurFieldInfo;
  if (f == nullptr) return 0;
  FreeBuffers(f);
  if (!AllocBuffers(f, n)) return 0;
  f->nBufLenMax = n;
  f->nBufLen = f->nWordLen = f->nObjNum = 0;
  f->nUdbFence = 1;
  f->dwStateBits = 4;
  f->uLangData = nullptr;
  f->pUdbInfo = nullptr;
  f->pOEMPrivate = nullptr;
  f->MdbInfo.T9ReadMdbData = nullptr;
  f->T9HandleRequest = T9HandleRequest;
  f->T9ReadLdbData = nullptr;
  f->T9ConvertChar = T9ConvertChar;
  // The buffers must go before the records are overwritten, since the assignments below would lose
  // the only pointers to them.
  FreeBuffers(&SaveLatFieldInfo);
  FreeBuffers(&SaveChnFieldInfo);
  SaveLatFieldInfo = T9FieldInfo{};
  SaveChnFieldInfo = T9FieldInfo{};
  ValidFieldInfo = 1;
  return 1;
}

int DeallocateT9() {
  T9FieldInfo* f = CurFieldInfo;
  // A field that still holds a language record keeps its buffers and the call returns 0; the
  // language record has to be detached first.
  if (f == nullptr || f->uLangData != nullptr) return 0;
  FreeBuffers(f);
  f->nBufLenMax = f->nBufLen = f->nCursor = 0;
  f->T9HandleRequest = nullptr;
  f->T9ConvertChar = nullptr;
  f->T9ReadLdbData = nullptr;
  f->pUdbInfo = nullptr;
  ValidFieldInfo = 0;
  return 1;
}

// ---------------------------------------------------------------- pinyin field
namespace {
T9FieldInfo* CurFieldInfoPinyin;
}
T9FieldInfo* T9GetFieldInfoPinyin() { return CurFieldInfoPinyin; }
void SetT9FieldInfoPinyin(T9FieldInfo* p) { CurFieldInfoPinyin = p; }

int AllocateT9forPinyin(u16 n) {
  T9FieldInfo* f = CurFieldInfoPinyin;
  // Unlike AllocateT9, this refuses a field that still has a language record instead of clearing
  // the pointer. The order is this call, then the Chinese record; on the way down the Chinese
  // record goes first, then DeallocateT9forPinyin.
  if (f == nullptr || f->uLangData != nullptr) return 0;
  FreeBuffers(f);
  if (!AllocBuffers(f, n)) return 0;
  f->nBufLenMax = n;
  f->nBufLen = f->nWordLen = f->nObjNum = f->nCursor = 0;
  f->nUdbFence = 1;
  f->dwStateBits = 4;
  f->pUdbInfo = nullptr;
  f->pOEMPrivate = nullptr;
  f->MdbInfo.T9ReadMdbData = nullptr;
  f->T9HandleRequest = T9HandleRequest;
  f->T9ReadLdbData = nullptr;
  f->T9ConvertChar = T9ConvertChar;
  ValidFieldInfo = 1;
  return 1;
}

int DeallocateT9forPinyin() {
  T9FieldInfo* f = CurFieldInfoPinyin;
  if (f == nullptr || f->uLangData != nullptr) return 0;
  FreeBuffers(f);
  f->nBufLenMax = f->nBufLen = f->nCursor = 0;
  f->T9HandleRequest = nullptr;
  f->T9ConvertChar = nullptr;
  f->pUdbInfo = nullptr;
  ValidFieldInfo = 0;
  return 1;
}

T9FieldInfo* T9GetSaveLatFieldInfo() { return &SaveLatFieldInfo; }
T9FieldInfo* T9GetSaveChnFieldInfo() { return &SaveChnFieldInfo; }

// Copies the current field into d, replacing any earlier snapshot there. d must not be the current
// field itself, because its buffers are freed before the copy.
int T9SaveFieldInfoState(T9FieldInfo* d) {
  const T9FieldInfo* f = CurFieldInfo;
  if (d == nullptr || f == nullptr || f->psTxtBuf == nullptr) return 0;
  FreeBuffers(d);
  // Room for the whole field: a restore writes back into a field of nBufLenMax.
  if (!AllocBuffers(d, f->nBufLenMax)) return 0;
  d->nBufLenMax = f->nBufLenMax;
  d->nBufLen = f->nBufLen;
  d->nCursor = f->nCursor;
  d->nWordLen = f->nWordLen;
  d->nComplLen = f->nComplLen;
  d->nObjNum = f->nObjNum;
  d->nLdbNum = f->nLdbNum;
  d->wSymbolClass = f->wSymbolClass;
  d->nTotObjCnt = f->nTotObjCnt;
  d->nUdbFence = f->nUdbFence;
  d->dwStateBits = f->dwStateBits;
  d->MdbInfo = f->MdbInfo;
  std::memcpy(d->psTxtBuf, f->psTxtBuf, 2 * f->nBufLenMax + 10);
  std::memcpy(d->paAuxBuf, f->paAuxBuf, f->nBufLenMax + 5);
  // The snapshot holds text and counters only. Language record, database and callbacks stay with
  // the live field, and a restore leaves those of the live field untouched.
  d->uLangData = nullptr;
  d->pUdbInfo = nullptr;
  d->pOEMPrivate = nullptr;
  d->T9HandleRequest = nullptr;
  d->T9ConvertChar = nullptr;
  d->T9ReadLdbData = nullptr;
  return 1;
}

// Copies a snapshot back into the current field without consuming it, so it can be restored again.
// A nonzero vp_KeepLanguage leaves the field's present nLdbNum in place.
int T9RestoreFieldInfoState(T9FieldInfo* s, int vp_KeepLanguage) {
  T9FieldInfo* f = CurFieldInfo;
  if (s == nullptr || f == nullptr || s->psTxtBuf == nullptr || f->psTxtBuf == nullptr) return 0;
  // Only what fits the current field comes back.
  const u32 n = s->nBufLenMax < f->nBufLenMax ? s->nBufLenMax : f->nBufLenMax;
  // Each limit builds on the one before: length within the smaller buffer, cursor within the
  // length, word within the cursor. A snapshot of 80 with length 60 and cursor 55, restored into a
  // field of 40, gives length 40 and cursor 40.
  f->nBufLen = s->nBufLen < n ? s->nBufLen : n;
  f->nCursor = s->nCursor < f->nBufLen ? s->nCursor : f->nBufLen;
  f->nWordLen = s->nWordLen < f->nCursor ? s->nWordLen : f->nCursor;
  f->nComplLen = s->nComplLen;
  f->nObjNum = s->nObjNum;
  if (vp_KeepLanguage == 0) f->nLdbNum = s->nLdbNum;
  f->wSymbolClass = s->wSymbolClass;
  f->nTotObjCnt = s->nTotObjCnt;
  f->nUdbFence = s->nUdbFence;
  f->dwStateBits = s->dwStateBits;
  f->MdbInfo = s->MdbInfo;
  std::memcpy(f->psTxtBuf, s->psTxtBuf, 2 * n);
  std::memcpy(f->paAuxBuf, s->paAuxBuf, n);
  T9EndBuffer();
  ValidFieldInfo = 1;
  return 1;
}

// ---------------------------------------------------------------- events
u16 SendT9HandleEvent(T9Event* e) {
  const u16 s = T9HandleEvent(CurFieldInfo, e);
  if (CurPhoneState != nullptr) CurPhoneState->sLastT9Error = s;
  return s;
}

void BeepError() { s_KeyTone = T9_ERROR_TONE; }
u8 T9TakeKeyTone() {
  const u8 t = s_KeyTone;
  s_KeyTone = 0;
  return t;
}

void InitT9Passed(int vp_Set) { s_InitPassed = vp_Set; }

u16 InitializeT9(u32 vp_Lang) {
  if (CurFieldInfo == nullptr) return 1;
  // Set before the event so that the kit sees the new language while it initializes. It stays set
  // even if the event fails.
  CurFieldInfo->nLdbNum = vp_Lang;
  const u16 s = Event1(T9_EVT_INIT, 0);
  if (s == 0)
    InitT9Passed(1);
  else
    BeepError();
  return s;
}
u16 TerminateT9() { return Event1(T9_EVT_TERMINATE, 0); }
u16 ProcessT9Key(u16 k) { return Event1(T9_EVT_KEY, k); }
u16 ProcessT9MultiTapKey(u16 k) { return Event1(T9_EVT_KEY, k); }
u16 ExplicitT9Symbol(u16 c) {
  const u16 s = Event1(T9_EVT_SYMBOL, c);
  if (s != 0 && (s <= 16)) BeepError();
  return s;
}
u16 ProcessT9CtrlEvent(u16 id) { return Event1(T9_EVT_CONTROL, id); }
// Statuses 2 to 7 beep but still count as handled and return 1, as 0 does silently. Everything
// else returns 0 without a tone.
int T9ControlEvent(u16 id) {
  const u16 s = ProcessT9CtrlEvent(id);
  if (s == 0) return 1;
  if (s >= 2 && s <= 7) {
    BeepError();
    return 1;
  }
  return 0;
}
u16 IsAlphabetic(u16 c) { return Event1(T9_EVT_CHARKEY, c); }
u16 SetT9Language(u32 vp_Ldb) {
  if (CurFieldInfo == nullptr) return 1;
  CurFieldInfo->nLdbNum = vp_Ldb;
  return Event1(T9_EVT_LANGUAGE, vp_Ldb);
}
u16 AdjustT9Cursor(u32 vp_Pos, u16 vp_Mode) {
  T9Event e{T9_EVT_CURSOR};
  e.data.dwArg[0] = vp_Pos;
  e.data.dwArg[1] = vp_Mode;
  return Event(&e);
}
u16 ProcessT9Event(u8 vp_Type, u32 vp_Word) { return Event1(vp_Type, vp_Word); }
u16 ProcessT9UdbCtrlEvent(u16 c) { return Event1(T9_EVT_UDB, c); }
u16 ProcessT9LdbCtrlEvent(u16 id, u16* pp_Buf, u32 vp_Len) {
  T9Event e{T9_EVT_LDBCTRL};
  e.data.dwArg[0] = id;
  e.data.psBuf = pp_Buf;
  e.data.nBufLen = vp_Len;
  return Event(&e);
}

// Passes an expired timer to the kit and returns 1 when the text may have changed. Status 0 and 2
// to 7 both mark the state as changed, the latter with a beep. Status 1 and 8 to 16 beep and
// return 0; higher ones return 0 silently.
u16 T9Timeout(int vp_Id) {
  const u16 s = Event1(T9_EVT_TIMEOUT, static_cast<u32>(vp_Id));
  const T9FieldInfo* f = CurFieldInfo;
  // Looks at the character before the cursor after the kit has handled the timeout, and counts it
  // if it is a right-to-left letter. This happens whatever the status was.
  if (f != nullptr && f->psTxtBuf != nullptr && ((f->nLdbNum & 0xFF) == 1 || (f->nLdbNum & 0xFF) == 13) &&
      f->nCursor > 0) {
    const BidiCharType t = GetBidiCharType(f->psTxtBuf[f->nCursor - 1], 0);
    if (t == BIDI_CT_R || t == BIDI_CT_AL) ++gnBidiCharCount;
  }
  if (s == 0) {
    if (CurPhoneState != nullptr) CurPhoneState->fStateChange = T9_STATE_CHANGED;
    return 1;
  }
  if (s >= 2 && s <= 7) {
    BeepError();
    if (CurPhoneState != nullptr) CurPhoneState->fStateChange = T9_STATE_CHANGED;
    return 1;
  }
  if (Failure(s)) BeepError();
  return 0;
}
int T9TimeoutHandler(int vp_Id) { return T9Timeout(vp_Id); }

// ---------------------------------------------------------------- callbacks
void SetTimerRequestHook(t_T9RequestHook h) { s_TimerHook = h; }
void SetSymbolRequestHook(t_T9RequestHook h) { s_SymbolHook = h; }
void ClearTimerRequestHook() { s_TimerHook = nullptr; }
void ClearSymbolRequestHook() { s_SymbolHook = nullptr; }
void EnableUdbCallback(u32 v) { _gulEnable = v; }
bool IsUbdCallbackEnabled() { return _gulEnable == 1; }

u16 T9HandleRequest(T9FieldInfo* f, T9Request* r) {
  if (r == nullptr) return 1;
  switch (r->mType) {
    case 1:
      // An installed hook takes over the whole request, including the cancelling of older timers.
      if (s_TimerHook != nullptr) return s_TimerHook(f, r);
      while (FindTimer(T9TimeoutHandler) != nullptr) RemoveT9Timer();
      // Pending T9 timers are already gone by now, so a request of another timer type acts as a
      // plain cancel. At most one T9 timeout is left waiting.
      if (r->data.sSetTimeout.mTimerType == 1)
        RequestTimer(0, f != nullptr && f->nLdbNum == 0x0312 ? 2500 : 1000, T9TimeoutHandler,
                     r->data.sSetTimeout.mTimerID);
      return 0;
    case 2:
      return s_SymbolHook != nullptr ? s_SymbolHook(f, r) : u16{1};
    case 8:
      // The associated-word database of the field's Chinese set.
      if (f != nullptr && (f->nLdbNum & 0xFF) == 4 && f->uLangData != nullptr) {
        auto* c = static_cast<T9AuxChineseInfo*>(f->uLangData);
        // The second byte selects the set: 0x0104 gives 1 and the traditional database, 0x0204
        // gives 2 and the simplified one. Other values leave the pointer as it was.
        const u32 sub = (f->nLdbNum >> 8) & 0xFF;
        if (sub == 1) c->pCAUdbInfo = gpTradCAUdbInfo;
        if (sub == 2) c->pCAUdbInfo = gpSimpCAUdbInfo;
      }
      return 0;
    case 11: {
      if (!IsUbdCallbackEnabled()) return 1;
      const u16* w = r->data.sUDBWordEntry.psUdbCandidateWord;
      // One character from Hangul Jamo, Hangul syllables or Thai is enough to refuse the word. A
      // null or empty word is accepted.
      for (u32 i = 0; w != nullptr && i < r->data.sUDBWordEntry.nUdbCandidateWordLen; ++i)
        if (InRange(w[i], 0x1100, 0x11FF) || InRange(w[i], 0xAC00, 0xD7AF) || InRange(w[i], 0x0E00, 0x0E7F)) return 1;
      return 0;
    }
    default:
      return 1;
  }
}

// Linear search that stops at the 0xFFFF end mark or after 365 entries. 0xFFFF is also the result
// for a character with no mapping.
u16 UnicodeToGSM(u16 c) {
  for (u32 i = 0; i < 365 && UnicodeGSMTable[0][i] != 0xFFFF; ++i)
    if (UnicodeGSMTable[0][i] == c) return UnicodeGSMTable[1][i];
  return 0xFFFF;
}

u16 T9ConvertChar(T9FieldInfo*, u16* c) {
  // Works from the current field, not from the one the kit passes in.
  const T9FieldInfo* f = CurFieldInfo;
  if (f == nullptr || c == nullptr) return 1;
  if (f->wSymbolClass == T9_CLASS_GSM) return 0;
  if (f->wSymbolClass != T9_CLASS_LATIN1 && f->wSymbolClass != T9_CLASS_UNICODE) return 1;
  const u8 lang = f->nLdbNum & 0xFF;
  // Only these three languages are mapped to GSM codes; for the others the character stays as it
  // is and counts as converted.
  if (lang != 7 && lang != 8 && lang != 12) return 0;
  const u16 g = UnicodeToGSM(*c);
  // Without a mapping the caller's character is left unchanged and 46 is returned.
  if (g == 0xFFFF) return 46;
  *c = g;
  return 0;
}

// ---------------------------------------------------------------- user database
namespace {
void EmptyUdb(u8* p) {
  std::memset(p, 0, T9_UDB_SIZE);
  auto* h = reinterpret_cast<T9UdbInfo*>(p);
  h->wDataSize = T9_UDB_SIZE;
  h->wSymbolClass = T9_CLASS_UNICODE;
}
// A block whose header doesn't carry the expected size and symbol class is replaced by an empty
// database, which loses all its words.
void CheckUdb(u8* p) {
  const auto* h = reinterpret_cast<const T9UdbInfo*>(p);
  if (h->wDataSize != T9_UDB_SIZE || h->wSymbolClass != T9_CLASS_UNICODE) EmptyUdb(p);
}
}  // namespace

// p must have room for T9_UDB_SIZE bytes, as the whole block is copied over it. A missing block
// gives an empty database.
void T9Res_ReadUdbData(T9UdbInfo* p) {
  if (p == nullptr) return;
  const u8* b = hfd2_30ReadBlockNameInRamImage(T9_UDB_BLOCK);
  auto* d = reinterpret_cast<u8*>(p);
  if (b != nullptr)
    std::memcpy(d, b, T9_UDB_SIZE);
  else
    EmptyUdb(d);
  CheckUdb(d);
}
bool T9Res_WriteUdbData(const T9UdbInfo* p) {
  return p != nullptr && hfd2_31SaveBlockNameInRamImage(T9_UDB_BLOCK, reinterpret_cast<const u8*>(p)) != nullptr;
}
// Any nonzero size attaches the same shared HostUdb; the value itself isn't used. Each such call
// reads the block again, so words added since the last WriteUDBData are lost. Size 0 only detaches
// the field.
void AllocateT9UDB(u32 vp_Size, int) {
  if (CurFieldInfo == nullptr) return;
  if (vp_Size == 0) {
    CurFieldInfo->pUdbInfo = nullptr;
    return;
  }
  T9Res_ReadUdbData(reinterpret_cast<T9UdbInfo*>(HostUdb));
  CurFieldInfo->pUdbInfo = reinterpret_cast<T9UdbInfo*>(HostUdb);
}
void DeallocateT9UDB() {
  if (CurFieldInfo != nullptr) CurFieldInfo->pUdbInfo = nullptr;
}
bool WriteUDBData() { return T9Res_WriteUdbData(reinterpret_cast<const T9UdbInfo*>(HostUdb)); }

namespace {
// Sends to the field passed in, which need not be the current one, yet records the event and
// status in the current phone state.
u16 UdbEvent(T9FieldInfo* f, u16 vp_Control, u16* pp_Buf, u32 vp_Len, u32 vp_Arg = 0) {
  T9Event e{T9_EVT_UDB};
  e.data.dwArg[0] = vp_Control;
  e.data.dwArg[1] = vp_Arg;
  e.data.psBuf = pp_Buf;
  e.data.nBufLen = vp_Len;
  if (CurPhoneState != nullptr) CurPhoneState->mLastExecutedApi = T9_EVT_UDB;
  const u16 s = T9HandleEvent(f, &e);
  if (CurPhoneState != nullptr) CurPhoneState->sLastT9Error = s;
  // Word-returning controls hand back the length and index in the data words.
  return s;
}
}  // namespace

u16 T9AddWord() {
  T9FieldInfo* f = CurFieldInfo;
  if (f == nullptr || f->psTxtBuf == nullptr) return 1;
  // Hands the field's whole text to the scan, not just the word at the cursor.
  return UdbEvent(f, T9_UDB_SCAN, f->psTxtBuf, f->nBufLen);
}
u16 T9AddWordToUdb(T9FieldInfo* f, u16* w, u32 n) { return UdbEvent(f, T9_UDB_ADD, w, n); }
u16 T9ScanForUdbWords(T9FieldInfo* f, u16* t, u32 n) { return UdbEvent(f, T9_UDB_SCAN, t, n); }
u16 T9DeleteUdbWord(T9FieldInfo* f, u16* w, u32 n) { return UdbEvent(f, T9_UDB_DELETE, w, n); }
u16 T9UdbAndRdbReset(T9FieldInfo* f) { return UdbEvent(f, T9_UDB_RESET, nullptr, 0); }
// Builds its own event instead of using UdbEvent because the word length comes back in the event's
// response. On failure the length is set to 0.
u16 T9GetFirstUdbWord(T9FieldInfo* f, u16* w, u32 vp_Max, u32* pp_Len) {
  T9Event e{T9_EVT_UDB};
  e.data.dwArg[0] = T9_UDB_FIRST;
  e.data.psBuf = w;
  e.data.nBufLen = vp_Max;
  const u16 s = T9HandleEvent(f, &e);
  if (pp_Len != nullptr) *pp_Len = s == 0 ? e.response : 0;
  return s;
}
// pp_Index carries the position between calls: it goes in as the second argument and is updated
// only on success. After T9GetFirstUdbWord a listing starts with index 1 and runs until the status
// is nonzero.
u16 T9GetNextUdbWord(T9FieldInfo* f, u16* w, u32 vp_Max, u32* pp_Len, u32* pp_Index) {
  T9Event e{T9_EVT_UDB};
  e.data.dwArg[0] = T9_UDB_NEXT;
  e.data.dwArg[1] = pp_Index != nullptr ? *pp_Index : 0;
  e.data.psBuf = w;
  e.data.nBufLen = vp_Max;
  const u16 s = T9HandleEvent(f, &e);
  if (pp_Len != nullptr) *pp_Len = s == 0 ? e.response : 0;
  if (pp_Index != nullptr && s == 0) *pp_Index = e.data.dwArg[1];
  return s;
}
u16 T9GetUdbWordCount(T9FieldInfo* f, u32* pp_Count) {
  T9Event e{T9_EVT_UDB};
  e.data.dwArg[0] = T9_UDB_COUNT;
  const u16 s = T9HandleEvent(f, &e);
  if (pp_Count != nullptr) *pp_Count = s == 0 ? e.response : 0;
  return s;
}

// ---------------------------------------------------------------- timer list
u32 T9TimerTicks(u32 ms) { return ((ms * 1000) / 4615) / 2 + 1; }

// Puts a new entry at the head of the list and restarts the kernel timer. Entries made under the
// same phone state share one timer ID, so a new request also resets the running time of the older
// ones.
int RequestTimer(int vp_Repeated, u32 vp_Ms, int (*h)(int), int vp_Arg) {
  const int id = CurPhoneState != nullptr ? static_cast<int>(CurPhoneState->TimerID) : 0;
  auto* t = static_cast<TIMER*>(RtkGetMemory(sizeof(TIMER)));
  if (t == nullptr) return 0;
  *t = TIMER{id, h, vp_Repeated, vp_Arg, gpTimer};
  gpTimer = t;
  const auto tid = static_cast<t_TimerID>(id);
  RtkStopTimer(tid);
  RtkStartTimer(tid, Rtk06_3DetermineTaskNumber(static_cast<u8>(tid >> 16)), T9TimerTicks(vp_Ms),
                vp_Repeated != 0 ? RTK_TIMER_PERIODIC : RTK_TIMER_ONE_SHOT, 0);
  return id;
}

int RemoveTimer(TIMER* pp_Timer) {
  // Walks the links rather than the entries, so the head needs no special case. pp_Timer is read
  // only once it is found in the list; an unknown or null pointer just returns 0.
  for (TIMER** p = &gpTimer; *p != nullptr; p = &(*p)->pNext) {
    if (*p != pp_Timer) continue;
    *p = pp_Timer->pNext;
    bool other = false;
    // The kernel timer is stopped only when no remaining entry uses the same ID, otherwise those
    // entries would never fire.
    for (const TIMER* q = gpTimer; q != nullptr; q = q->pNext) other = other || q->iTimerID == pp_Timer->iTimerID;
    if (!other) RtkStopTimer(static_cast<t_TimerID>(pp_Timer->iTimerID));
    RtkReleaseMemory(pp_Timer);
    return 1;
  }
  return 0;
}

// Runs the newest entry with this ID, since RequestTimer adds at the head.
int ActivateTimer(int vp_Id) {
  TIMER* t = gpTimer;
  while (t != nullptr && t->iTimerID != vp_Id) t = t->pNext;
  if (t == nullptr) return 0;
  // Handler and argument are copied first because RemoveTimer frees a one-shot entry. Removal
  // comes before the call because the handler may lead to a new timer request, which clears the T9
  // entries and starts another under the same ID.
  int (*h)(int) = t->HandleTimeout;
  const int arg = t->iUnk;
  if (t->fRepeated == 0) RemoveTimer(t);
  return h != nullptr ? h(arg) : 0;
}

TIMER* FindTimer(int (*h)(int)) {
  for (TIMER* t = gpTimer; t != nullptr; t = t->pNext)
    if (t->HandleTimeout == h) return t;
  return nullptr;
}
int FindTimerID(int (*h)(int)) {
  const TIMER* t = FindTimer(h);
  return t != nullptr ? t->iTimerID : 0;
}
void RemoveT9Timer() {
  TIMER* t = FindTimer(T9TimeoutHandler);
  if (t != nullptr) RemoveTimer(t);
}
// True while a T9 timeout is still pending.
bool GetT9KeyState() { return FindTimer(T9TimeoutHandler) != nullptr; }
