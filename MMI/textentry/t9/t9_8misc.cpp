// Word deletion, judged keys, versions, plain status words, the extra word list.
#include "t9glue.h"

// Characters run up to an end mark of 0xFFFF, with words parted by whatever Separator accepts.
// While it is null, ProcessMdbData finds nothing and returns 1.
const u16* MdbList;

namespace {
u16 _currentStatus, _currentEvent;
enum : u32 { MDB_MAX_WORD = 32 };
bool Separator(u16 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x00A0; }
}  // namespace

// Modules numbered from ENGLISH_T9_MODULE up get control 15; lower modules, or no input state, get
// a plain delete key instead.
u16 T9DeleteCurrentWord() {
  const GeneralPhoneState* s = GetT9InputState();
  return s != nullptr && s->iCurModule >= ENGLISH_T9_MODULE ? ProcessT9CtrlEvent(15) : ProcessT9Key(T9KEY_DEL);
}

u16 HandleKeyEvent(u16 vp_Event) {
  if (T9GetFieldInfo() == nullptr) return 1;
  return ProcessT9Event(static_cast<u8>(vp_Event), 0);
}

// Folds the kit status into 1 or 0. Statuses 2 to 7 beep yet still give 1; status 1 and those
// above 7 give 0 in silence.
int HandleT9Key(u16 k) {
  const u16 s = ProcessT9Key(k);
  if (s == 0) return 1;
  // Must come before the range test, which would otherwise beep for this 7 and return 1.
  if (s == 7 && k == T9KEY_NEXT) return 0;
  if (s >= 2 && s <= 7) {
    BeepError();
    return 1;
  }
  return 0;
}

namespace {
u16 Version(u16 vp_Control, u16* b) {
  T9Event e{T9_EVT_CONTROL};
  e.data.dwArg[0] = vp_Control;
  e.data.psBuf = b;
  e.data.nBufLen = T9_VERSION_LEN;
  return SendT9HandleEvent(&e);
}
}  // namespace
u16 GetT9CodeVersion(u16* b) { return Version(22, b); }
u16 GetT9DBVersion(u16* b) { return Version(23, b); }

u16 T9GetCurrentStatus() { return _currentStatus; }
u16 T9GetCurrentEvent() { return _currentEvent; }
void T9SetCurrentStatus(u16 v) { _currentStatus = v; }
void T9SetCurrentEvent(u16 v) { _currentEvent = v; }
void* T9MakeState() { return nullptr; }

u16 T9RegisterMDB(u32 vp_Fence, u32 vp_WordCompletion) {
  T9FieldInfo* f = T9GetFieldInfo();
  if (f == nullptr) return 1;
  // Fence and reader go into the field record before control 80 is sent, so both are in place when
  // the kit handles it.
  f->MdbInfo.nMdbFence = vp_Fence;
  f->MdbInfo.T9ReadMdbData = ProcessMdbData;
  T9Event e{T9_EVT_MDB};
  e.data.dwArg[0] = 80;
  e.data.dwArg[1] = vp_WordCompletion;
  return SendT9HandleEvent(&e);
}
u16 T9UnregisterMDB() {
  T9FieldInfo* f = T9GetFieldInfo();
  if (f != nullptr) f->MdbInfo.T9ReadMdbData = nullptr;
  return ProcessT9Event(T9_EVT_MDB, 81);
}
u16 CheckMdbWord(u32 n, const u16* w) {
  T9Event e{T9_EVT_MDBWORD};
  e.data.dwArg[0] = n;
  e.data.psBuf = const_cast<u16*>(w);
  e.data.nBufLen = n;
  return SendT9HandleEvent(&e);
}

// The cursor ends on the separator or end mark after the word, so calls can be chained. A word
// longer than vp_Max is cut but passed over whole: 40 letters with a limit of 32 give length 32,
// and the other 8 are not read as a new word. No terminator is written to o.
bool GetNextMDBWord(const u16* t, u32* at, u32 vp_Max, u16* o, u32* pp_Len) {
  if (t == nullptr || at == nullptr || pp_Len == nullptr) return false;
  if (vp_Max > MDB_MAX_WORD) vp_Max = MDB_MAX_WORD;
  u32 i = *at;
  while (t[i] != 0xFFFF && Separator(t[i])) ++i;
  if (t[i] == 0xFFFF) {
    *at = i;
    *pp_Len = 0;
    return false;
  }
  u32 n = 0;
  while (t[i] != 0xFFFF && !Separator(t[i])) {
    if (n < vp_Max && o != nullptr) o[n] = t[i];
    ++n;
    ++i;
  }
  *at = i;
  *pp_Len = n < vp_Max ? n : vp_Max;
  return true;
}

// On entry *pp_Len is the wanted length, matched exactly in mode 1 and as a minimum otherwise; on
// success it is the length found. *pp_Index resumes the search, and when the list runs out both
// are zeroed, so the next search starts from the top.
u16 ProcessMdbData(T9FieldInfo*, u32* pp_Index, u16* w, u32 vp_Max, u32* pp_Len, u32 vp_Mode) {
  if (pp_Index == nullptr || pp_Len == nullptr || w == nullptr || MdbList == nullptr) return 1;
  const u32 wanted = *pp_Len;
  u32 at = *pp_Index;
  u32 n = 0;
  while (GetNextMDBWord(MdbList, &at, vp_Max, w, &n)) {
    const bool fits = vp_Mode == 1 ? n == wanted : n >= wanted;
    // Status 43 is the kit's yes; a refused word stays in w until the next one overwrites it.
    if (fits && CheckMdbWord(n, w) == 43) {
      *pp_Len = n;
      *pp_Index = at;
      return 0;
    }
  }
  *pp_Len = 0;
  *pp_Index = 0;
  return 1;
}

u32 T9GetUdbFence() { return T9GetFieldInfo() != nullptr ? T9GetFieldInfo()->nUdbFence : 0; }
u32 T9GetMdbFence() { return T9GetFieldInfo() != nullptr ? T9GetFieldInfo()->MdbInfo.nMdbFence : 0; }
u32 T9GetCurMdbStates() { return T9GetFieldInfo() != nullptr ? T9GetFieldInfo()->MdbInfo.bStateBits : 0; }
u32 T9GetCurrentStates() { return T9GetMode(); }
u16 SetT9Mode(u16 id) { return ProcessT9CtrlEvent(id); }
u32 T9GetValidTones() {
  T9Event e{T9_EVT_CONTROL};
  e.data.dwArg[0] = 114;
  return SendT9HandleEvent(&e) == 0 ? e.response : 0;
}

T9SelectPage gs_T9SelectPage;

int AddSelectPageChar(u32 i) {
  // The Chinese record's page when the field has one.
  if (const T9AuxChineseInfo* c = T9GetChineseInfo(T9GetFieldInfo())) {
    if (i >= c->nSelectPageLen || i >= c->nSelectPageMax || c->pbAuxSelectBuf[i] == 0) {
      BeepError();
      return 0;
    }
    // Statuses 2 to 7 count as inserted here, like 0.
    const u16 s = ExplicitT9Symbol(c->pwSelectPage[i]);
    return s == 0 || (s >= 2 && s <= 7) ? 1 : 0;
  }
  if (i >= gs_T9SelectPage.v_Count || i >= 9) {
    BeepError();
    return 0;
  }
  const u16 s = ExplicitT9Symbol(gs_T9SelectPage.a_Cand[i]);
  return s == 0 || (s >= 2 && s <= 7) ? 1 : 0;
}
int HandleT9ButtonPick(int vp_PhoneKey) {
  u16 k = 0;
  if (PhoneKey2T9Key(vp_PhoneKey, &k) == 0 || k < 1 || k > 9) {
    BeepError();
    return 0;
  }
  // Digits count from 1 and page positions from 0, so digit 1 picks position 0.
  return AddSelectPageChar(k - 1u);
}
