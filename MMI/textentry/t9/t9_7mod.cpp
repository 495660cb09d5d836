// Input modules: switching, result codes, shared handlers, the non-Chinese modules.
#include <cstring>

#include "bidi.h"
#include "hfda.h"
#include "t9glue.h"
#include "unicode.h"

int gnPrevMode;
// The cell of the last symbol inserted, or 255 for none; opening the module or turning a page
// resets it.
u8 gv_SymbolTableOldIndex = 255;

namespace {
u8 MyWordMode;
int s_KeyMode;
u8 s_EditorType;
int _gfSetNewLanguage;
struct {
  u8 total, table, page, index;
} SymbolTable = {1, 0, 0, 255};

enum : u8 { EDP_T9_MMS_NUM_MODE = 23 };
constexpr u16 k_SettingsBlock = 0x0F08;
constexpr u32 k_SaveModuleByte = 71;

GeneralPhoneState* S() { return GetT9InputState(); }
T9FieldInfo* F() { return T9GetFieldInfo(); }
// Without a state this is 0, which is also a valid module number.
u32 Cur() { return S() != nullptr ? S()->iCurModule : 0; }
bool Chinese() { return F() != nullptr && (F()->nLdbNum & 0xFF) == 4; }
// In these languages SpUp and LatinUp answer star with a beep instead of acting on it.
bool RightToLeftLang() {
  const u32 l = F() != nullptr ? F()->nLdbNum & 0xFF : 0;
  return l == 1 || l == 13;
}
bool IsDigitKey(int k) { return PhoneKeyDigit(k) >= 0; }
bool Rtl(u16 c) {
  const BidiCharType t = GetBidiCharType(c, 0);
  return t == BIDI_CT_R || t == BIDI_CT_AL;
}
// Called after edits so that the space and zero again follow the current end of the text.
void Changed() { T9EndBuffer(); }

void set1_1write_eepromT9(u8 v) {
  u8* b = hfd2_30ReadBlockNameInRamImage(k_SettingsBlock);
  if (b == nullptr) return;
  u8 copy[76];
  // The whole block is copied and saved with one byte changed, so the other settings survive. The
  // block must hold at least 76 bytes.
  std::memcpy(copy, b, sizeof copy);
  copy[k_SaveModuleByte] = v;
  hfd2_31SaveBlockNameInRamImage(k_SettingsBlock, copy);
}

// Insertion of one character: at the end written, inside given to the kit.
int TypeChar(u16 c) {
  if (IsCursorAtEnd()) return PutT9Char(c);
  const u16 s = ExplicitT9Symbol(c);
  // Statuses 2 to 7 count as typed, just like 0; status 1 and those above 7 are failures.
  return s == 0 || (s >= 2 && s <= 7) ? 1 : 0;
}

int MoveCursor(int k) {
  return HandlePhoneKey(k);
}

// Deletion of one character, with the right-to-left count kept.
int DeleteOne() {
  const T9FieldInfo* f = F();
  // Read before the key is handled, because afterwards the character is gone. The test on the
  // count below keeps it from dropping under zero.
  const u16 before = f != nullptr && f->nCursor > 0 ? f->psTxtBuf[f->nCursor - 1] : 0;
  const int r = HandlePhoneKey(PKEY_CLEAR);
  if (r != 0 && before != 0 && Rtl(before) && gnBidiCharCount > 0) --gnBidiCharCount;
  return r;
}
int ButtonDown(int) { return 1; }
}  // namespace

int IsMyWordMode() { return MyWordMode; }
void SetMyWordMode(int v) { MyWordMode = static_cast<u8>(v != 0); }
void T9SetKey(int m) { s_KeyMode = m; }
int T9GetKeyMode() { return s_KeyMode; }
void T9SetEditorType(u8 t) { s_EditorType = t; }

// ---------------------------------------------------------------- state
u32 GetCurModuleNumber() { return Cur(); }
u32 GetLastModule() { return S() != nullptr ? S()->iLastModule : 0; }
u32 GetSaveModule() { return S() != nullptr ? S()->iSaveModule : 0; }
u32 GetCurT9Module() { return S() != nullptr ? S()->iCurT9Module : 0; }
int SetCurT9Module(u32 m) {
  if (m >= NB_MODULE || S() == nullptr) return 0;
  S()->iCurT9Module = m;
  return 1;
}
u32 GetStateChange() { return S() != nullptr ? S()->fStateChange : 0; }
void SetStateChange(u32 v) {
  if (S() != nullptr) S()->fStateChange = v;
}
void ResetStateChange() { SetStateChange(T9_STATE_NONE); }

// Searches from ENGLISH_T9_MODULE on, and the first match wins: 0x0204 fits both a stroke row and
// the phonetic row, and the stroke row is returned. NB_MODULE means no match, so callers must
// check before using it as an index.
u32 GetT9ModeIndex(u32 l) {
  for (u32 m = ENGLISH_T9_MODULE; m < NB_MODULE; ++m) {
    const u32 p = static_cast<u32>(iT9Module[m].iPrimaryInputLanguage), s = static_cast<u32>(iT9Module[m].iSecondaryInputLanguage);
    if (p == (l & 0xFF) && (s == (l & 0xFF00) || s == 0)) return m;
  }
  return NB_MODULE;
}
u32 GetT9PrimaryInputLanguage(u32 m) {
  if (m >= NB_MODULE) return 0;
  const int p = iT9Module[m].iPrimaryInputLanguage;
  // 0xFFFF in a row means the module has no language of its own; the state's language is used,
  // then the default.
  if (p != 0xFFFF) return static_cast<u32>(p);
  if (S() != nullptr && S()->iPrimaryInputLanguage != 0) return S()->iPrimaryInputLanguage;
  return T9Res_GetT9DefaultLanguage() & 0xFF;
}
u32 GetT9SecondaryInputLanguage(u32 m) { return m >= NB_MODULE ? 0 : static_cast<u32>(iT9Module[m].iSecondaryInputLanguage); }
void SetT9PrimaryInputLanguage(u32 l) {
  if (S() != nullptr) S()->iPrimaryInputLanguage = (l & 0xFF) == 0 ? T9Res_GetT9DefaultLanguage() : l & 0xFF;
}
void SetT9SecondaryInputLanguage(u32 l) {
  if (S() != nullptr) S()->iSecondaryInputLanguage = l & 0xFF00;
}

// o needs at least 6 bytes, for the longest name and its zero.
void GetCurModuleName(u8* o) {
  if (o == nullptr) return;
  static const char* const k_Names[NB_MODULE] = {"", "", "SYM", "NUM", "ABC", "", "ENG", "S STR", "T STR", "PY"};
  const char* n = S() != nullptr ? k_Names[Cur() < NB_MODULE ? Cur() : 0] : "";
  std::strcpy(reinterpret_cast<char*>(o), n);
}

// The one place where a running module is replaced. Returns 0 without side effects when there is
// no state, when the number is out of range, or when the module is already current.
int ChangeT9Mode(u32 m) {
  GeneralPhoneState* s = S();
  if (s == nullptr || m >= NB_MODULE || m == s->iCurModule) return 0;
  const TIMER* t = FindTimer(T9TimeoutHandler);
  // Done while the old module is still current, so a waiting key isn't carried into the new one.
  if (t != nullptr) ActivateTimer(t->iTimerID);
  // Must precede the change of s->Module, because Terminate records that pointer as the last
  // active module.
  if (s->Module != nullptr) s->Module->HandleTerminate();
  const u32 old = s->iCurModule;
  s->iLastModule = old;
  // Symbols and numbers are passing modes, so they don't replace the saved module. Going from
  // predictive English to numbers and then to symbols still leaves predictive English saved.
  if (old != SYMBOLS_MODULE && old != NUMBER_MODULE) {
    s->iSaveModule = old;
    set1_1write_eepromT9(static_cast<u8>(old));
  }
  const T9MODULE_LIST& r = iT9Module[m];
  if (r.iPrimaryInputLanguage == 0xFFFF)
    s->iPrimaryInputLanguage = (m == ENGLISH_SP_MODULE || m == ONLY_ABC_MODULE) && s->iPrimaryConfiguredLanguage != 9
                                   ? 9
                                   : s->iPrimaryConfiguredLanguage;
  else
    s->iPrimaryInputLanguage = static_cast<u32>(r.iPrimaryInputLanguage);
  if (r.iSecondaryInputLanguage != 0) s->iSecondaryInputLanguage = static_cast<u32>(r.iSecondaryInputLanguage);
  // The number, module and languages must be in place before HandleInit, since SpInit and
  // LatinInit read them from the state.
  s->iCurModule = m;
  s->Module = r.Module;
  if (s->pAuxState != nullptr) s->pAuxState->pPrimaryInputModule = r.Module;
  r.Module->HandleInit(nullptr);
  // Set after HandleInit, so nothing done there can hide the switch from whoever reads the state
  // change.
  s->fStateChange = T9_STATE_CHANGED;
  _gfSetNewLanguage = 1;
  return 1;
}

// ---------------------------------------------------------------- results
u32 T9ReturnFlag(int res, int k) {
  if (res == 0) return 0;
  // The result 255 is passed by PhonenumHold for held digits and becomes 0xFF00.
  if (res == 255) return 0xFF00;
  const u32 m = Cur();
  switch (k) {
    case PKEY_CLEAR: return 3;
    case PKEY_HASH: return 1;
    case PKEY_STAR: return m >= 4 ? 5 : m == NUMBER_MODULE ? 0 : 1;
    case PKEY_LEFT: case PKEY_RIGHT: return 4;
    // The symbols module is tested first, so there the vertical keys give 4 even when the language
    // is Chinese.
    case PKEY_UP: case PKEY_DOWN: return m == SYMBOLS_MODULE ? 4 : Chinese() ? 12 : 1;
    case PKEY_SELECT: return 5;
    // A handled key gives 13 instead of 1 when HandlePhoneKey or CandidateMove has marked that no
    // words are left.
    default: return GetStateChange() == T9_STATE_NO_MORE_WORDS ? 13 : 1;
  }
}
// The counterpart for held keys. Select and, outside the digit and phone number modules, hash and
// star give 2 here; the no-more-words mark isn't looked at.
u32 T9ReturnLongFlag(int res, int k) {
  if (res == 0) return 0;
  if (res == 255) return 0xFF00;
  const u32 m = Cur();
  switch (k) {
    case PKEY_CLEAR: return 3;
    case PKEY_HASH: case PKEY_STAR: return m == DIGIT_MODULE || m == PHONENUM_MODULE ? 1 : 2;
    case PKEY_LEFT: case PKEY_RIGHT: return 4;
    case PKEY_UP: case PKEY_DOWN: return m == SYMBOLS_MODULE ? 4 : Chinese() ? 12 : 1;
    case PKEY_SELECT: return 2;
    default: return 1;
  }
}

// Handles held keys for the modules that pass them on: clear empties the field, digits are typed,
// hash and star switch modules, and the arrows jump to either end.
int HandlePressHoldButtonCommon(int k) {
  T9FieldInfo* f = F();
  GeneralPhoneState* s = S();
  if (f == nullptr || f->psTxtBuf == nullptr || s == nullptr) return 0;
  const u32 m = s->iCurModule;
  if (k == PKEY_CLEAR) {
    if (f->nBufLen == 0) return 0;
    // Wipes the buffer directly, without sending delete keys; the lengths and the cursor must be
    // zeroed along with it.
    std::memset(f->psTxtBuf, 0, 2 * (f->nBufLenMax + 1));
    f->nCursor = f->nBufLen = f->nWordLen = 0;
    Changed();
    return static_cast<int>(T9ReturnLongFlag(1, k));
  }
  const int d = PhoneKeyDigit(k);
  if (d >= 0) {
    // Read before the digit is sent, so event 8 depends on the shift state at the time of the
    // press.
    const bool shift = (f->dwStateBits & T9_SHIFT) != 0;
    const u16 st = ExplicitT9Symbol(static_cast<u16>('0' + d));
    if (shift) ProcessT9CtrlEvent(8);
    Changed();
    return st == 0 || (st >= 2 && st <= 7) ? 1 : 0;
  }
  int r = 0;
  switch (k) {
    case PKEY_HASH:
      if (m == ONLY_ABC_MODULE) return 0;
      // Leaving numbers goes back to the saved module. A saved value of 0 means there is none, and
      // multi-tap English is used.
      if (m == NUMBER_MODULE)
        r = ChangeT9Mode(s->iSaveModule != 0 ? s->iSaveModule : ENGLISH_SP_MODULE);
      else
        r = ChangeT9Mode(NUMBER_MODULE);
      break;
    case PKEY_STAR:
      if (m == ONLY_ABC_MODULE) return 0;
      // From symbols this returns to the module left last, which may be the number module; hash
      // uses the saved module instead.
      r = ChangeT9Mode(m == SYMBOLS_MODULE ? s->iLastModule : SYMBOLS_MODULE);
      break;
    case PKEY_LEFT:
      r = T9SetCursorPos(0) ? 1 : 0;
      break;
    case PKEY_RIGHT:
      r = T9SetCursorPos(f->nBufLen) ? 1 : 0;
      break;
    case PKEY_SELECT: {
      u32 to = 0;
      switch (m) {
        // Select toggles between pairs: multi-tap and its predictive module, or stroke and
        // phonetic input. SpInit keeps iCurT9Module matched to the language.
        case ENGLISH_SP_MODULE: to = s->iCurT9Module; break;
        case ENGLISH_T9_MODULE: to = ENGLISH_SP_MODULE; break;
        case SSTROKE_T9_MODULE: to = PINYIN_T9_MODULE; break;
        case PINYIN_T9_MODULE: to = SSTROKE_T9_MODULE; break;
        default: to = 0; break;
      }
      r = ChangeT9Mode(to);
      break;
    }
    default:
      return 0;
  }
  Changed();
  return static_cast<int>(T9ReturnLongFlag(r, k));
}

// While Chinese input has keys waiting, clear removes those and leaves the text alone; only with
// none waiting does it delete a character. vp_All empties the whole key buffer but stops at the
// first refused event.
int HandleClearKey(int vp_All) {
  if (T9GetChineseInfo(F()) != nullptr && T9GetKeyBufferLength() > 0) {
    if (vp_All != 0)
      while (T9GetKeyBufferLength() > 0 && ProcessT9CtrlEvent(90) == 0) {
      }
    else
      return ProcessT9CtrlEvent(90) == 0 ? 1 : 0;
    return 1;
  }
  return ProcessT9Key(T9KEY_DEL) == 0 ? 1 : 0;
}
int HandleUpArrowKey() { return ProcessT9Key(T9KEY_PREV) == 0 ? 1 : 0; }
int HandleDownArrowKey() {
  ProcessT9Key(T9KEY_NEXT);
  return 1;
}
// Success requires a higher object number. Moving from 4 to 5 counts; wrapping from 4 to 0
// doesn't, and CandidateMove then reports 13.
int HandleNextKey(int k) {
  const u32 before = T9GetObjNum();
  const int r = HandlePhoneKey(k);
  return r != 0 && T9GetObjNum() > before ? 1 : 0;
}
int HandlePrevKey(int k) {
  const u32 before = T9GetObjNum();
  const int r = HandlePhoneKey(k);
  // Fails only when the object number stays the same and isn't 0.
  return r != 0 && !(T9GetObjNum() == before && before != 0) ? 1 : 0;
}

// ---------------------------------------------------------------- digit and phone number
namespace {
int DigitInit(void*) {
  T9SetKey(DIGIT_MODULE);
  return 1;
}
// Digits go through PutT9Char, which writes over the character at the cursor, whereas PhonenumUp
// inserts.
int DigitUp(int k) {
  int r = 0;
  const int d = PhoneKeyDigit(k);
  if (d >= 0)
    r = PutT9Char(static_cast<u16>('0' + d));
  else if (k == PKEY_CLEAR)
    r = HandlePhoneKey(PKEY_CLEAR);
  else if (k == PKEY_LEFT || k == PKEY_RIGHT)
    r = MoveCursor(k);
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnFlag(r, k));
}
// Other held keys are reported as handled but do nothing, so hash, star and select can't switch
// modules from here.
int DigitHold(int k) {
  if (k == PKEY_CLEAR || k == PKEY_LEFT || k == PKEY_RIGHT) return HandlePressHoldButtonCommon(k);
  return 1;
}
int Terminate() {
  if (S() != nullptr && S()->pAuxState != nullptr) S()->pAuxState->pLastActiveInputModule = S()->Module;
  return 1;
}

int PhonenumInit(void*) {
  T9SetKey(PHONENUM_MODULE);
  return 1;
}
int PhonenumUp(int k) {
  int r = 0;
  const int d = PhoneKeyDigit(k);
  if (d >= 0)
    r = TypeChar(static_cast<u16>('0' + d));
  else if (k == PKEY_HASH)
    r = TypeChar('#');
  else if (k == PKEY_STAR)
    r = TypeChar('*');
  else if (k == PKEY_CLEAR)
    r = HandlePhoneKey(PKEY_CLEAR);
  else if (k == PKEY_LEFT || k == PKEY_RIGHT)
    r = MoveCursor(k);
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnLongFlag(r, k));
}
int PhonenumHold(int k) {
  u16 c = 0;
  // Tested before the digit check, because 0 is a digit too and would otherwise end up in the 255
  // branch.
  if (k == PKEY_0) c = '+';
  else if (k == PKEY_HASH) c = '/';
  else if (k == PKEY_STAR) c = 'P';
  else if (IsDigitKey(k)) return static_cast<int>(T9ReturnLongFlag(255, k));
  else return HandlePressHoldButtonCommon(k);
  // One character is deleted first, so holding 0 puts '+' in place of the character before the
  // cursor.
  HandlePhoneKey(PKEY_CLEAR);
  const int r = TypeChar(c);
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnLongFlag(r, k));
}

// ---------------------------------------------------------------- number
int NumberInit(void* a) {
  // ChangeT9Mode and InitializePhone pass null, which leaves gnPrevMode as it was.
  if (a != nullptr) gnPrevMode = *static_cast<int*>(a);
  ProcessT9CtrlEvent(29);
  T9SetKey(NUMBER_MODULE);
  return 1;
}
int NumberUp(int k) {
  int r = 0;
  const int d = PhoneKeyDigit(k);
  if (d >= 0) {
    const u16 c = static_cast<u16>('0' + d);
    r = T9InsertText(&c, 1) == 1 ? 1 : 0;
    // T9InsertText has just set the word length to 0, so this must follow it; the digit then
    // stands as a word of its own.
    if (r != 0) T9SetWordLen(1);
  } else if ((k == PKEY_HASH || k == PKEY_STAR) && s_EditorType == EDP_T9_MMS_NUM_MODE) {
    r = TypeChar(k == PKEY_HASH ? u16{'#'} : u16{'*'});
  } else if (k == PKEY_LEFT || k == PKEY_RIGHT) {
    r = MoveCursor(k);
  } else if (k == PKEY_UP || k == PKEY_DOWN) {
    r = 0;
  } else if (k == PKEY_CLEAR) {
    r = DeleteOne();
  } else {
    r = HandlePhoneKey(k);
  }
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnFlag(r, k));
}
int NumberHold(int k) {
  if (k == PKEY_0) {
    const u16 c = '+';
    const int r = T9InsertText(&c, 1) == 1 ? 1 : 0;
    if (r != 0) Changed();
    return static_cast<int>(T9ReturnLongFlag(r, k));
  }
  // Digits and select are stopped here, so the common handler neither types the digit nor switches
  // modules.
  if (IsDigitKey(k) || k == PKEY_SELECT) return 0;
  return HandlePressHoldButtonCommon(k);
}

// ---------------------------------------------------------------- multi-tap
int SpInit(void*) {
  GeneralPhoneState* s = S();
  T9FieldInfo* f = F();
  if (s == nullptr || f == nullptr) return 0;
  if (f->nLdbNum != (s->iPrimaryInputLanguage | s->iSecondaryInputLanguage))
    SetT9Language(s->iPrimaryInputLanguage | s->iSecondaryInputLanguage);
  const u32 lang = f->nLdbNum & 0xFF;
  // Languages 4 and 18 don't get the symbol hook or the multi-tap events.
  if (lang != 4 && lang != 18) {
    ProcessT9CtrlEvent(2);
    SetSymbolRequestHook(GetSymbol);
    ProcessT9CtrlEvent(20);
  }
  // Remembers the predictive module for this language, which a held select opens. With no match
  // the earlier choice stays.
  const u32 t9 = GetT9ModeIndex(f->nLdbNum);
  if (t9 < NB_MODULE) s->iCurT9Module = t9;
  // The same MODULE serves two rows of iT9Module, so only iCurModule tells which of them is
  // running.
  T9SetKey(static_cast<int>(s->iCurModule == ONLY_ABC_MODULE ? ONLY_ABC_MODULE : ENGLISH_SP_MODULE));
  return 1;
}
int SpTerminate() {
  Terminate();
  ProcessT9CtrlEvent(21);
  return 1;
}
int SpUp(int k) {
  GeneralPhoneState* s = S();
  T9FieldInfo* f = F();
  if (s == nullptr || f == nullptr) return 0;
  int r = 0;
  if (k == PKEY_CLEAR) {
    // Taken before the delete, as in DeleteOne, to know whether the right-to-left count must drop.
    const u16 before = f->nCursor > 0 ? f->psTxtBuf[f->nCursor - 1] : 0;
    r = HandlePhoneKey(PKEY_CLEAR);
    const TIMER* t = FindTimer(T9TimeoutHandler);
    if (t != nullptr) ActivateTimer(t->iTimerID);
    if (r != 0 && before != 0 && Rtl(before) && gnBidiCharCount > 0) --gnBidiCharCount;
  } else if (IsDigitKey(k)) {
    // Read before the timer is removed and the new key sent, so it tells about the previous key.
    // The beep comes only when the new key is refused and nothing was pending.
    const bool pending = GetT9KeyState();
    RemoveT9Timer();
    u16 mk = 0;
    PhoneKey2T9MultiTapKey(k, &mk);
    r = ProcessT9MultiTapKey(mk) == 0 || pending ? 1 : 0;
    if (r == 0) BeepError();
  } else if (k == PKEY_HASH) {
    if (IsMyWordMode() != 0) {
      BeepError();
      r = 1;
    } else {
      RemoveT9Timer();
      // 12 is the value that PhoneKey2MultiTap gives for PKEY_HASH.
      r = ProcessT9MultiTapKey(12) == 0 ? 1 : 0;
    }
  } else if (k == PKEY_STAR) {
    if (RightToLeftLang()) {
      BeepError();
      r = 1;
    } else {
      // Star steps through the letter case: neither bit sends 7, shift sends 8 and 9, caps lock
      // sends 8 and 10. Caps lock is tested first, so it decides when both bits are set.
      const u32 b = f->dwStateBits;
      if ((b & T9_CAPS_LOCK) != 0) {
        ProcessT9CtrlEvent(8);
        ProcessT9CtrlEvent(10);
      } else if ((b & T9_SHIFT) != 0) {
        ProcessT9CtrlEvent(8);
        ProcessT9CtrlEvent(9);
      } else {
        ProcessT9CtrlEvent(7);
      }
      s->fStateChange = T9_STATE_CHANGED;
      r = 1;
    }
  } else if (k == PKEY_UP || k == PKEY_DOWN) {
    RemoveT9Timer();
    r = 1;
  } else if (k == PKEY_LEFT) {
    // The tonal moves keep the cursor from stopping between a base character and its marks.
    r = tonal_MoveLeft(k);
  } else if (k == PKEY_RIGHT) {
    r = tonal_MoveRight(k);
  } else if (k == PKEY_SOFT) {
    if (s->pAuxState != nullptr && s->pAuxState->fCUdbPhraseEdit != 0) {
      if (f->nBufLen == 0) BeepError();
      r = 1;
    } else {
      r = HandlePhoneKey(k);
    }
  }
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnFlag(r, k));
}
int SpHold(int k) {
  // The 2 matches what T9ReturnLongFlag gives for select. The letters-only module is excluded and
  // takes the common path.
  if (k == PKEY_SELECT && Cur() != ONLY_ABC_MODULE) return ChangeT9Mode(GetCurT9Module()) != 0 ? 2 : 0;
  return HandlePressHoldButtonCommon(k);
}

// ---------------------------------------------------------------- predictive Latin
int LatinInit(void*) {
  GeneralPhoneState* s = S();
  T9FieldInfo* f = F();
  if (s == nullptr || f == nullptr) return 0;
  // Must come before the comparison below, which decides from the state's languages whether the
  // kit has to be switched.
  SetT9PrimaryInputLanguage(GetT9PrimaryInputLanguage(ENGLISH_T9_MODULE));
  if (f->nLdbNum != (s->iPrimaryInputLanguage | s->iSecondaryInputLanguage))
    SetT9Language(s->iPrimaryInputLanguage | s->iSecondaryInputLanguage);
  _gfSetNewLanguage = 0;
  if ((f->dwStateBits & 4) == 0) ProcessT9CtrlEvent(1);
  // An empty field can't hold right-to-left characters, so a leftover count is dropped.
  if (f->nBufLen == 0) gnBidiCharCount = 0;
  ProcessT9CtrlEvent(29);
  T9SetKey(ENGLISH_T9_MODULE);
  return 1;
}
// Returns 1 after a move and 13 when there is no word, no candidate or no further one.
int CandidateMove(int k) {
  if (T9GetTotalObjects() == 0 || T9GetWordLen() == 0) {
    SetStateChange(T9_STATE_NO_MORE_WORDS);
    return 13;
  }
  const int moved = k == PKEY_UP ? HandlePrevKey(k) : HandleNextKey(k);
  if (moved == 0) {
    SetStateChange(T9_STATE_NO_MORE_WORDS);
    return 13;
  }
  Changed();
  return 1;
}
int LatinUp(int k) {
  GeneralPhoneState* s = S();
  T9FieldInfo* f = F();
  if (s == nullptr || f == nullptr) return 0;
  int r = 0;
  const int d = PhoneKeyDigit(k);
  // Keys 2 to 9 build words and 1 goes to the kit in the last branch. Each accepted key in a
  // right-to-left language raises the count that DeleteOne lowers.
  if (d >= 2) {
    r = HandlePhoneKey(k);
    if (RightToLeftLang() && r != 0) ++gnBidiCharCount;
  } else if (k == PKEY_0) {
    // CandidateMove forwards its key to the kit, so 0 is passed as PKEY_DOWN to select the next
    // word.
    return CandidateMove(PKEY_DOWN);
  } else if (k == PKEY_UP || k == PKEY_DOWN) {
    // With no candidates the key still counts as handled and gives the ordinary code, not 13.
    if (T9GetTotalObjects() == 0) return static_cast<int>(T9ReturnFlag(1, k));
    return CandidateMove(k) == 13 ? 13 : static_cast<int>(T9ReturnFlag(1, k));
  } else if (k == PKEY_STAR) {
    if (RightToLeftLang()) {
      BeepError();
      return 1;
    }
    r = HandlePhoneKey(k);
  } else if (k == PKEY_CLEAR) {
    // In an empty phrase editor clear returns 0 and never reaches the kit.
    if (s->pAuxState != nullptr && s->pAuxState->fCUdbPhraseEdit != 0 && f->nBufLen == 0) return 0;
    r = DeleteOne();
  } else {
    r = HandlePhoneKey(k);
  }
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnFlag(r, k));
}
int LatinHold(int k) {
  if (k == PKEY_SELECT) return ChangeT9Mode(ENGLISH_SP_MODULE) != 0 ? 2 : 0;
  return HandlePressHoldButtonCommon(k);
}

// ---------------------------------------------------------------- symbols
int SymInit(void*) {
  SymbolTable.table = 0;
  SymbolTable.page = 0;
  SymbolTable.index = 255;
  gv_SymbolTableOldIndex = 255;
  T9SetKey(SYMBOLS_MODULE);
  return 1;
}
int InsertSymbol(u16 c, u8 vp_Index) {
  if (c == 0) return 0;
  // 0xE818 is the last cell of the fifth page and stands for a line break, sent as character 10.
  // The word length is cleared, so the break isn't part of a word.
  if (c == 0xE818) {
    const u16 st = ExplicitT9Symbol(10);
    T9SetWordLen(0);
    return st == 0 ? 1 : 0;
  }
  // A space isn't inserted; it only drops the chosen cell and reports success.
  if (c == 0x20) {
    SymbolTable.index = 255;
    return 1;
  }
  if (!T9CharFits(c, 0)) {
    BeepError();
    return 0;
  }
  if (T9InsertText(&c, 1) != 1) return 0;
  // Follows T9InsertText, which resets the word length, so that the symbol counts as a word of one
  // unit.
  T9SetWordLen(1);
  gv_SymbolTableOldIndex = vp_Index;
  return 1;
}
int SymUp(int k) {
  int r = 0;
  const int d = PhoneKeyDigit(k);
  if (d >= 1) {
    // Keys 1 to 9 map to cells 0 to 8: key 5 on the first page takes index 4, the question mark.
    const u8 i = static_cast<u8>(d - 1);
    SymbolTable.index = i;
    r = InsertSymbol(BasicLatin.sym[SymbolTable.page][i], i);
  } else if (d == 0) {
    r = 0;
  } else if (k == PKEY_UP || k == PKEY_DOWN) {
    const u8 n = BasicLatin.pages;
    // Adding n before subtracting avoids a negative remainder: up from page 0 gives (0 + 5 - 1) %
    // 5 = 4, and down from page 4 gives 0.
    SymbolTable.page = k == PKEY_UP ? static_cast<u8>((SymbolTable.page + n - 1) % n) : static_cast<u8>((SymbolTable.page + 1) % n);
    SymbolTable.index = 255;
    gv_SymbolTableOldIndex = 255;
    return static_cast<int>(T9ReturnFlag(1, k));
  } else if (k == PKEY_LEFT || k == PKEY_RIGHT) {
    r = MoveCursor(k);
  } else {
    r = HandlePhoneKey(k);
  }
  if (r != 0) Changed();
  return static_cast<int>(T9ReturnFlag(r, k));
}
int SymHold(int k) {
  // Only clear and star keep their held meaning here; star goes back to the previous module.
  if (k == PKEY_CLEAR || k == PKEY_STAR) return HandlePressHoldButtonCommon(k);
  return 0;
}
}  // namespace

// The handlers stand in the order start, release, press, hold and end. Pressing does nothing in
// these modules; the work is done on release or hold.
MODULE DigitModule = {DigitInit, DigitUp, ButtonDown, DigitHold, Terminate};
MODULE PhonenumModule = {PhonenumInit, PhonenumUp, ButtonDown, PhonenumHold, Terminate};
MODULE SymbolModule = {SymInit, SymUp, ButtonDown, SymHold, Terminate};
MODULE NumberModule = {NumberInit, NumberUp, ButtonDown, NumberHold, Terminate};
MODULE EnglishSpModule = {SpInit, SpUp, ButtonDown, SpHold, SpTerminate};
MODULE LatinT9Module = {LatinInit, LatinUp, ButtonDown, LatinHold, Terminate};

// Indexed by module number, so the row order must agree with the module constants and with
// k_Names. The two language values combine into a kit code, such as 9 and 0x100 into 0x0109.
const T9MODULE_LIST iT9Module[NB_MODULE] = {
    {9, 0x100, &DigitModule},     {9, 0x100, &PhonenumModule},      {9, 0x100, &SymbolModule},
    {9, 0x100, &NumberModule},    {9, 0x100, &EnglishSpModule},     {9, 0x100, &EnglishSpModule},
    {9, 0x100, &LatinT9Module},   {4, 0x200, &ChineseStrokeModule}, {4, 0x100, &ChineseStrokeModule},
    {4, 0x200, &ChineseAmbiguousPhoneticModule},
};

// The second value is the page count. SymUp wraps by it, so it must equal the number of rows
// below, each with nine cells.
const SymbolTable_t BasicLatin = {
    0,
    5,
    {{0x002E, 0x002C, 0x002D, 0x0021, 0x003F, 0x0040, 0x3002, 0x003A, 0x005F},
     {0x005C, 0x002F, 0x0026, 0x0022, 0x0027, 0x003B, 0x005E, 0x007C, 0x00B0},
     {0x0028, 0x0029, 0x003C, 0x007B, 0x007D, 0x003E, 0x005B, 0x005D, 0x003D},
     {0x20AC, 0x0024, 0x00A3, 0x007E, 0x3001, 0x00A5, 0x002A, 0x002B, 0x0023},
     {0x00AB, 0x00BB, 0x00A7, 0x0025, 0x00BF, 0x00A1, 0x00AE, 0x00A9, 0xE818}},
};

u8 GetSymCurTable() { return SymbolTable.table; }
u16 GetSymTitleIndex() { return BasicLatin.title; }
u8 GetSymCurPage() { return SymbolTable.page; }
u8 GetSymTotalPage() { return BasicLatin.pages; }
u8 GetSymTotalTable() { return SymbolTable.total; }
// o needs 4 bytes, for up to three bytes of UTF-8 and the zero. A cell outside 0 to 8 gives 0 and
// leaves o alone.
u16 GetSym(int i, u8* o) {
  if (i < 0 || i >= 9) return 0;
  const u16 c = BasicLatin.sym[SymbolTable.page][i];
  if (o != nullptr) {
    const u16 n = UCS2toUTF8(&c, 1, o);
    o[n] = 0;
  }
  return c;
}
u8 GetIndex() { return gv_SymbolTableOldIndex; }

// ---------------------------------------------------------------- start and end
u16 InitializePhone(GeneralPhoneState* s, u32 m, u32 vp_Max) {
  // AllocateT9 comes last in the test, so bad arguments return before anything is allocated.
  if (s == nullptr || m >= NB_MODULE || AllocateT9(vp_Max) == 0) return 1;
  AllocateT9UDB(T9_UDB_SIZE, 1);
  AllocateT9Chinese(50, 5, 128);
  AllocateT9CUdb(0, T9_CLASS_UNICODE);
  AllocateT9CAUdb(0, T9_CLASS_UNICODE);
  s->iPrimaryInputLanguage = s->iPrimaryConfiguredLanguage = GetT9PrimaryInputLanguage(m);
  s->iSecondaryInputLanguage = s->iSecondaryConfiguredLanguage = GetT9SecondaryInputLanguage(m);
  s->iLastModule = s->iCurModule = m;
  // Only the current language is forced to 9; the configured one, set just above, keeps its value.
  if (m == ONLY_ABC_MODULE) s->iPrimaryInputLanguage = 9;
  MODULE* mod = iT9Module[m].Module;
  if (s->pAuxState != nullptr)
    s->pAuxState->pLastActiveInputModule = s->pAuxState->pPrimaryInputModule = s->pAuxState->pLastActiveChineseModule = mod;
  // Needs the languages set above. Its status is returned at the end, but the module is started
  // whatever it says.
  const u16 st = InitializeT9(s->iPrimaryInputLanguage | s->iSecondaryInputLanguage);
  s->fStateChange = T9_STATE_CHANGED;
  s->Module = mod;
  mod->HandleInit(nullptr);
  ProcessT9CtrlEvent(7);
  T9FieldInfo* f = F();
  // The empty field shows one space, as T9EndBuffer would leave it, while the length stays 0.
  if (f != nullptr && f->psTxtBuf != nullptr) f->psTxtBuf[0] = 0x20;
  return st;
}

// The order matters: the kit is ended while its buffers still exist, the timer and the hook are
// removed so that neither can call back, and the user data is saved before the memory is released.
void DestroyPhone() {
  TerminateT9();
  RemoveT9Timer();
  ClearSymbolRequestHook();
  SaveT9CAUDB();
  DeallocateT9Chinese();
  DeallocateT9();
}
