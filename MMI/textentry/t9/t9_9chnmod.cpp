// Chinese input modules: strokes (modules 7 and 8) and pinyin or bopomofo
// (module 9), with candidate pages, spellings and tones.
#include <cstring>
#include <initializer_list>

#include "t9glue.h"

namespace {

GeneralPhoneState* S() { return GetT9InputState(); }
T9FieldInfo* F() { return T9GetFieldInfo(); }
T9AuxChineseInfo* C() { return T9GetChineseInfo(F()); }
u32 Cur() { return S() != nullptr ? S()->iCurModule : 0; }
u32 Keys() { return C() != nullptr ? C()->nKeyBufLen : 0; }
// The second byte of the language number tells bopomofo from pinyin: 0x0104 is bopomofo, 0x0004 is
// not.
bool Bopomofo() { return F() != nullptr && ((F()->nLdbNum >> 8) & 0xFF) == 1; }
void Changed() { T9EndBuffer(); }

// Language secondary | 4 and the module's entry controls; on failure the
// previous language comes back.
bool EnterChinese(std::initializer_list<u16> vp_Controls) {
  GeneralPhoneState* s = S();
  if (s == nullptr || F() == nullptr || F()->uLangData == nullptr) return false;
  // Must be read before the switch, as it is what a refused control goes back to.
  const u32 back = s->iSecondaryInputLanguage | s->iPrimaryInputLanguage;
  const u32 lang = s->iSecondaryInputLanguage | 4;
  if (F()->nLdbNum != lang) {
    const u16 st = SetT9Language(lang);
    // Status 42 is accepted like 0.
    if (st != 0 && st != 42) return false;
  }
  for (u16 c : vp_Controls)
    if (T9ControlEvent(c) == 0) {
      SetT9Language(back);
      return false;
    }
  return true;
}

void RejectPhrase() {
  // The check avoids a beep, since the reject call beeps when the kit refuses it.
  if (t9ccomm_PhraseCompletionActive()) T9ccomm_HandleRejectPhraseComp();
}

bool EditingLongPhrase() {
  const GeneralPhoneState* s = S();
  return s != nullptr && s->pAuxState != nullptr && s->pAuxState->fCUdbPhraseEdit != 0 && F() != nullptr &&
         F()->nBufLen >= 32;
}

// Candidate at page position i: 1 inserted, 16 refused by the kit (error 2),
// 255 no candidate there, 0 failed.
int Pick(u32 i) {
  const T9AuxChineseInfo* c = C();
  if (c == nullptr || i >= c->nSelectPageLen || i >= c->nSelectPageMax || c->pbAuxSelectBuf[i] == 0) {
    BeepError();
    return 255;
  }
  // A phrase being edited is full at 32 characters, so the pick is dropped without a beep.
  if (EditingLongPhrase()) return 0;
  const u16 st = ExplicitT9Symbol(c->pwSelectPage[i]);
  // Kept apart from other failures because the key handlers return 16 as it is, without passing it
  // through T9ChineseReturnFlag.
  if (st == 2) {
    BeepError();
    return 16;
  }
  if (st == 0 || (st > 2 && st <= 7)) {
    Changed();
    return 1;
  }
  BeepError();
  return 0;
}

// Turns status 0 into 1 and then reports the changed buffer. A refusal is silent here, so callers
// that want a beep add their own.
int KitKey(u16 k) {
  const int r = ProcessT9Key(k) == 0 ? 1 : 0;
  if (r != 0) Changed();
  return r;
}

int EmptyKeys() {
  int n = 0;
  // Control 90 is repeated until the key buffer is empty or the kit refuses. The cap of 256 ends
  // the loop should the kit accept without shortening the buffer.
  while (Keys() > 0 && n++ < 256)
    if (ProcessT9CtrlEvent(90) != 0) break;
  return 15;
}

int NextPage() {
  // Asked first so that the last page beeps; PrevPage leaves its limit to the kit.
  if (!T9MoreSelectionsAvailable()) {
    BeepError();
    return 0;
  }
  return KitKey(T9KEY_NEXT);
}
int PrevPage() { return KitKey(T9KEY_PREV); }

// Keys 1 to 6 enter strokes, so candidates 0 to 4 lie on 7, 8, 9, star and 0.
int PickPosition(int k) {
  switch (k) {
    case PKEY_7: return 0;
    case PKEY_8: return 1;
    case PKEY_9: return 2;
    case PKEY_STAR: return 3;
    case PKEY_0: return 4;
    default: return -1;
  }
}

// ---------------------------------------------------------------- strokes
// A completion offered with no error since: the module keeps the language.
bool CompletionKept() { return t9ccomm_PhraseCompletionActive() && S() != nullptr && S()->sLastT9Error == 0; }

int StrokeInit(void*) {
  // Language and controls are left alone here, so the offered completion carries over into this
  // module.
  if (CompletionKept()) {
    giFirstStrokeCharPosition = 0;
    T9SetKey(static_cast<int>(Cur()));
    return 1;
  }
  if (!EnterChinese({91})) return 0;
  gbComponentState = 0;
  giFirstStrokeCharPosition = 0;
  T9SetKey(static_cast<int>(Cur()));
  return 1;
}
// Serves both Chinese modules. It records the module being left and closes character and filter
// selection, so the next module does not start inside one.
int ChineseTerminate() {
  GeneralPhoneState* s = S();
  if (s != nullptr && s->pAuxState != nullptr) {
    s->pAuxState->pLastActiveInputModule = s->Module;
    s->pAuxState->pLastActiveChineseModule = s->Module;
  }
  gbSelectChar = 0;
  gbSelectFilter = 0;
  return 1;
}
int StrokeUp(int k) {
  // Taken before the key acts, because T9ChineseReturnFlag compares the key counts before and
  // after.
  const u32 before = Keys();
  int r = 0;
  const int d = PhoneKeyDigit(k);
  const int pos = PickPosition(k);
  if (d >= 1 && d <= 6) {
    // A completion still on offer is turned down before the new stroke goes in.
    RejectPhrase();
    r = KitKey(static_cast<u16>(d));
    if (r == 0) BeepError();
  } else if (pos >= 0) {
    r = Pick(static_cast<u32>(pos));
    // Once a pick leaves no current component, component mode has served its purpose and is
    // switched off.
    if (r == 1 && gbComponentState != 0 && T9GetCurrentComponent() == 0) T9DisableComponents();
    if (r == 16) return 16;
  } else if (k == PKEY_HASH) {
    r = KitKey(T9KEY_HASH);
  } else if (k == PKEY_LEFT || k == PKEY_RIGHT) {
    r = KitKey(k == PKEY_LEFT ? u16{T9KEY_LEFT} : u16{T9KEY_RIGHT});
  } else if (k == PKEY_UP) {
    r = PrevPage();
  } else if (k == PKEY_DOWN) {
    r = NextPage();
  } else if (k == PKEY_SELECT) {
    r = t9ccomm_PhraseCompletionActive() && T9ccomm_HandleRejectPhraseComp() ? 1 : 0;
  } else if (k == PKEY_SOFT) {
    if (t9ccomm_PhraseCompletionActive()) r = T9ccomm_HandleAcceptPhraseComp() ? 1 : 0;
  } else if (k == PKEY_CLEAR) {
    // Clear first removes an offered completion and leaves the strokes; the next press deletes.
    if (t9ccomm_PhraseCompletionActive()) {
      r = T9ccomm_HandleRejectPhraseComp() ? 1 : 0;
    } else {
      r = HandleClearKey(0);
      if (r != 0) Changed();
    }
  }
  return static_cast<int>(T9ChineseReturnFlag(r, k, before, Keys()));
}
// Holding clear works in stages: an offered completion, then the typed strokes, then the whole
// text. Codes 15, 9 and 12 are returned directly, not through T9ChineseReturnFlag.
int StrokeHold(int k) {
  if (k == PKEY_CLEAR) {
    if (t9ccomm_PhraseCompletionActive()) return T9ccomm_HandleRejectPhraseComp() ? 1 : 0;
    if (Keys() > 0) return EmptyKeys();
    return T9Comm_ClearTxt() != 0 ? 9 : 0;
  }
  if (k == PKEY_UP) return PrevPage() != 0 ? 12 : 0;
  if (k == PKEY_DOWN) return NextPage() != 0 ? 12 : 0;
  RejectPhrase();
  return HandlePressHoldButtonCommon(k);
}

// ---------------------------------------------------------------- pinyin and bopomofo
u32 CountSpellings() {
  const u8* b = T9GetSpellBuffer();
  const u32 max = T9GetSpellBufferLengthMax();
  if (b == nullptr || max == 0 || b[0] == 0) return 0;
  // One more than the number of spaces: "ma na" has one space and counts 2.
  u32 n = 1;
  for (u32 i = 0; i < max && b[i] != 0; ++i) n += b[i] == ' ';
  return n;
}

// Tone steps (tone + 1) mod 6 until 0 or a valid one.
void CycleTone() {
  T9AuxChineseInfo* c = C();
  // Tones apply to spellings from the language database. Those come first, so an index at or past
  // their count is a user spelling and is left alone.
  if (c == nullptr || Keys() == 0 || c->bSpellMatchFromLdb <= gnSelectedSpelling) return;
  gnValidTones = T9GetValidTones();
  u32 t = c->bToneCode;
  // With valid tones 1 and 3 (mask 5), tone 1 steps over 2 to 3, and tone 3 runs over 4 and 5 to
  // 0. Zero ends the loop even when no tone is valid.
  do {
    t = (t + 1) % 6;
  } while (t != 0 && (gnValidTones & tone[t]) == 0);
  T9SetTone(static_cast<u8>(t));
}

int MoveSpelling(int k) {
  // With no spellings to walk through, the arrows go to the kit as cursor keys.
  if (gnTotalNumSpellings == 0) return KitKey(k == PKEY_LEFT ? u16{T9KEY_LEFT} : u16{T9KEY_RIGHT});
  if (gnTotalNumSpellings == 1) {
    BeepError();
    return 1;
  }
  // The list does not wrap; at either end the key beeps but still counts as handled.
  if (k == PKEY_LEFT ? gnSelectedSpelling == 0 : gnSelectedSpelling + 1 >= gnTotalNumSpellings) {
    BeepError();
    return 1;
  }
  const u32 to = k == PKEY_LEFT ? gnSelectedSpelling - 1 : gnSelectedSpelling + 1;
  // The kit counts from 1, so index 2 is sent as 3. The index is stored after the kit agrees,
  // which keeps the two in step.
  if (!T9SetSpell(static_cast<u8>(to + 1))) return 0;
  gnSelectedSpelling = to;
  return 1;
}

int InsertUdbPhrase() {
  const GeneralPhoneState* s = S();
  const bool edit = s != nullptr && s->pAuxState != nullptr && s->pAuxState->fCUdbPhraseEdit != 0;
  const u32 len = T9GetCurrentCUdbPhraseLength();
  // The whole phrase must fit the 32-character limit: with 30 in the field, a phrase of 2 goes in
  // and one of 3 is refused.
  if (edit && F() != nullptr && F()->nBufLen + len > 32) {
    BeepError();
    return 0;
  }
  const u16 st = ExplicitT9Symbol(T9GetSelectedMessage());
  return st == 0 ? 1 : 0;
}

// Branches that set sent share the kit call at the end; the others do their own work and return at
// once.
int PhoneticNormalKey(int k) {
  const bool bopo = Bopomofo();
  const int d = PhoneKeyDigit(k);
  int r = 0;
  u16 sent = 0;
  if (k == PKEY_CLEAR) {
    if (t9ccomm_PhraseCompletionActive()) return T9ccomm_HandleRejectPhraseComp() ? 1 : 0;
    sent = T9KEY_DEL;
  } else if (d >= 2 && d <= 9) {
    RejectPhrase();
    sent = static_cast<u16>(d);
  } else if (d == 1) {
    // In pinyin, 1 and star open character selection. Bopomofo needs both as input keys, so there
    // 0 opens it and tones are cycled by holding 0.
    if (!bopo) {
      gbSelectChar = 1;
      return 1;
    }
    sent = 1;
  } else if (d == 0) {
    if (bopo) {
      gbSelectChar = 1;
      return 15;
    }
    CycleTone();
    return 1;
  } else if (k == PKEY_HASH) {
    sent = bopo ? u16{12} : u16{T9KEY_HASH};
  } else if (k == PKEY_STAR) {
    if (!bopo) {
      gbSelectChar = 1;
      return 1;
    }
    sent = 10;
  } else if (k == PKEY_LEFT || k == PKEY_RIGHT) {
    return MoveSpelling(k);
  } else if (k == PKEY_UP) {
    return PrevPage();
  } else if (k == PKEY_DOWN) {
    return NextPage();
  } else if (k == PKEY_SELECT) {
    return t9ccomm_PhraseCompletionActive() && T9ccomm_HandleRejectPhraseComp() ? 1 : 0;
  } else if (k == PKEY_SOFT) {
    if (t9ccomm_PhraseCompletionActive()) return T9ccomm_HandleAcceptPhraseComp() ? 1 : 0;
    if (IsCUdbSpell() != 0) return InsertUdbPhrase();
    const GeneralPhoneState* s = S();
    if (s != nullptr && s->pAuxState != nullptr && s->pAuxState->fCUdbPhraseEdit != 0 && F() != nullptr &&
        F()->nBufLen == 0)
      BeepError();
    return 0;
  } else {
    return 0;
  }
  const u16 st = ProcessT9Key(sent);
  if (st == 0) {
    // The tone belonged to the earlier spelling, so keys numbered up to 15 clear it.
    if (sent <= 15 && T9GetTone() != 0) T9SetTone(0);
    // The spelling list may differ after a new key, so the selection returns to the first.
    gnSelectedSpelling = 0;
    r = 1;
    Changed();
  } else {
    BeepError();
  }
  return r;
}

int PhoneticSelectKey(int k) {
  const int d = PhoneKeyDigit(k);
  const T9AuxChineseInfo* c = C();
  if (d >= 1 && d <= 5) {
    // While a user spelling is selected, digits do not pick characters; the soft key inserts its
    // phrase.
    if (c != nullptr && Keys() > 0 && c->bSpellMatchFromLdb <= gnSelectedSpelling) {
      BeepError();
      return 0;
    }
    const int r = Pick(static_cast<u32>(d - 1));
    // Selection stays open after a failed pick, so another digit can be tried.
    if (r == 1) gbSelectChar = 0;
    return r;
  }
  if ((d >= 6 && d <= 9) || k == PKEY_HASH || k == PKEY_STAR || k == PKEY_SELECT) {
    BeepError();
    return 1;
  }
  // Clear leaves selection here and deletes nothing.
  if (k == PKEY_CLEAR) {
    gbSelectChar = 0;
    return 15;
  }
  if (d == 0) {
    if (Bopomofo()) return 15;
    CycleTone();
    return 1;
  }
  if (k == PKEY_SOFT) {
    if (IsCUdbSpell() != 0) {
      const int r = InsertUdbPhrase();
      gbSelectChar = 0;
      return r;
    }
    BeepError();
    return 0;
  }
  return PhoneticNormalKey(k);
}

int PhoneticInit(void*) {
  // With a completion still on offer the language switch is skipped, but the selection state below
  // is reset either way.
  if (!CompletionKept() && !EnterChinese({92, 95})) return 0;
  giFirstStrokeCharPosition = giFirstTextCharPosition = 0;
  gnSelectedSpelling = gnTotalNumSpellings = 0;
  gbSelectFilter = gbSelectChar = 0;
  T9SetKey(PINYIN_T9_MODULE);
  return S() != nullptr && S()->sLastT9Error == 0 ? 1 : 0;
}

int PhoneticUp(int k) {
  const u32 before = Keys();
  const u8 toneBefore = T9GetTone();
  char spell[16];
  // The text is kept because the spelling may hold a different place in the list once the tone has
  // changed.
  T9GetSpellText(spell, sizeof spell);
  int r = -1;
  if (gbSelectFilter != 0) {
    HandlePhoneticFilterSelectKey(k, &gbSelectChar, &gbSelectFilter);
    r = 1;
  } else if (gbSelectChar != 0) {
    r = PhoneticSelectKey(k);
    if (S() != nullptr && S()->pAuxState != nullptr) S()->pAuxState->pLastActiveInputModule = S()->Module;
    if (r == 16) return 16;
    // Zero means not handled, so the key gets a second chance in PhoneticNormalKey below.
    if (r == 0) r = -1;
  }
  if (r < 0) r = PhoneticNormalKey(k);
  gnTotalNumSpellings = CountSpellings();
  if (T9GetTone() != toneBefore && Keys() > 0) {
    // The same spelling stays selected under the new tone.
    const u8 t = T9GetTone();
    gnSelectedSpelling = 0;
    ProcessT9CtrlEvent(94);
    gnTotalNumSpellings = CountSpellings();
    u32 i = 0;
    char now[16];
    T9GetSpellText(now, sizeof now);
    // Walks the new list until the old text turns up. With "ma na" and "na" wanted, i is 0,
    // spelling 2 is set, and the match leaves i at 1. If the list ends or the kit refuses, the
    // first spelling is taken.
    while (std::strcmp(now, spell) != 0) {
      if (i + 1 >= gnTotalNumSpellings || !T9SetSpell(static_cast<u8>(i + 2))) {
        i = 0;
        T9SetSpell(1);
        break;
      }
      ++i;
      T9GetSpellText(now, sizeof now);
    }
    gnSelectedSpelling = i;
    if (t != 0) T9SetTone(t);
  }
  return static_cast<int>(T9ChineseReturnFlag(r, k, before, Keys()));
}

int PhoneticHold(int k) {
  const int d = PhoneKeyDigit(k);
  if (k == PKEY_CLEAR) {
    // Holding clear first closes an open selection; typed keys and text are touched when none is
    // open.
    if (gbSelectChar != 0 || gbSelectFilter != 0) {
      gbSelectChar = gbSelectFilter = 0;
      return 15;
    }
    if (Keys() > 0) return EmptyKeys();
    return T9Comm_ClearTxt() != 0 ? 9 : 0;
  }
  if (d >= 1 && d <= 5) {
    const T9AuxChineseInfo* c = C();
    const u32 i = static_cast<u32>(d - 1);
    // A held digit picks its candidate without character selection having been opened first.
    if (c != nullptr && i < c->nSelectPageLen && c->pbAuxSelectBuf[i] != 0) {
      if (IsCUdbSpell() != 0) {
        BeepError();
        return 0;
      }
      // Left on if the pick fails, so selection is then open for the next key.
      gbSelectChar = 1;
      const int r = Pick(i);
      if (r == 1) gbSelectChar = 0;
      return static_cast<int>(T9ChineseReturnFlag(r, k, 1, Keys()));
    }
    if (gbSelectFilter != 0) return HandlePhoneticFilterSelectKey(k, &gbSelectChar, &gbSelectFilter);
    BeepError();
    return 0;
  }
  if (d >= 6 && d <= 9) return 0;
  if (d == 0) {
    // In pinyin a held 0 acts like a tap, which already cycles the tone.
    if (!Bopomofo()) return PhoneticUp(k);
    CycleTone();
    return 15;
  }
  if (k == PKEY_LEFT || k == PKEY_RIGHT) {
    if (gnTotalNumSpellings > 0) {
      // A hold jumps to the end of the list: with 5 spellings, right gives index 4, sent as 5.
      const u32 to = k == PKEY_LEFT ? 0 : gnTotalNumSpellings - 1;
      if (T9SetSpell(static_cast<u8>(to + 1))) gnSelectedSpelling = to;
      return 15;
    }
    return HandlePressHoldButtonCommon(k);
  }
  if (k == PKEY_HASH || k == PKEY_STAR || k == PKEY_SELECT) {
    // While the filter is open, an offered completion is kept.
    if (gbSelectFilter == 0) RejectPhrase();
    return HandlePressHoldButtonCommon(k);
  }
  if (k == PKEY_SOFT) return t9ccomm_PhraseCompletionActive() && T9ccomm_HandleAcceptPhraseComp() ? 1 : 0;
  return PhoneticUp(k);
}

// Nothing happens on press, since the same key may turn out to be a tap or a hold.
int ButtonDown(int) { return 1; }

}  // namespace

// Turns a handler's result into the code for the caller, chosen by key, module and key counts.
// Failure (0) and a missing candidate (255) are settled first, whatever the key.
u32 T9ChineseReturnFlag(int res, int k, u32 before, u32 after) {
  if (res == 0) return 0;
  if (res == 255) return 0xFF00;
  const u32 m = Cur();
  switch (k) {
    case PKEY_CLEAR: return before > 0 || after > 0 || res == 15 ? 15 : 3;
    case PKEY_HASH: return m == PINYIN_T9_MODULE && res == 15 ? 15 : 1;
    case PKEY_STAR: return m == PINYIN_T9_MODULE ? 15 : m == SSTROKE_T9_MODULE || m == TSTROKE_T9_MODULE ? 1 : 5;
    // Code 15 needs typed keys both before and after in the phonetic module; otherwise the arrows
    // give 4.
    case PKEY_LEFT: case PKEY_RIGHT: return m == PINYIN_T9_MODULE && before > 0 && after > 0 ? 15 : 4;
    case PKEY_UP: case PKEY_DOWN: return 12;
    case PKEY_SELECT: return 5;
    default:
      if (k == PKEY_1 && m == PINYIN_T9_MODULE && gbSelectChar != 0) return 15;
      if (GetStateChange() == T9_STATE_NO_MORE_WORDS) return 13;
      // A pick that empties the key buffer gives 1, while a digit that adds a key gives 15.
      return after == 0 && res != 15 ? 1 : 15;
  }
}

int HandlePhoneticFilterSelectKey(int k, u8* pp_SelectChar, u8* pp_SelectFilter) {
  const int d = PhoneKeyDigit(k);
  if (d >= 1 && d <= 5) {
    // The filter closes only when the kit accepts the tone; a refused one leaves it open for
    // another try.
    if (!T9SetTone(static_cast<u8>(d))) {
      BeepError();
      return 0;
    }
    *pp_SelectFilter = 0;
    *pp_SelectChar = T9GetTone() != 0 ? 1 : 0;
    return 1;
  }
  if (k == PKEY_CLEAR) {
    *pp_SelectFilter = 0;
    return 1;
  }
  BeepError();
  // Other keys beep but report 1, so they count as handled and the filter stays open.
  return 1;
}

// The output needs room for six characters, five positions and the closing zero.
void FillPhoneticChineseSelectionWindow(u16* o, u8*, u8* pp_SelectFilter, u32* pp_ValidTones) {
  if (o == nullptr) return;
  if (pp_SelectFilter != nullptr && *pp_SelectFilter != 0) {
    const u32 valid = pp_ValidTones != nullptr ? *pp_ValidTones : 0;
    // A tone that is not valid shows as a space, so the rest stay lined up with digits 1 to 5:
    // mask 5 fills positions 0 and 2.
    for (u32 t = 1; t <= 5; ++t) o[t - 1] = (valid & tone[t]) != 0 ? sFilterChars[t - 1] : u16{0x20};
    o[5] = 0;
    return;
  }
  const T9AuxChineseInfo* c = C();
  u32 n = 0;
  if (c != nullptr)
    for (; n < c->nSelectPageLen && n < c->nSelectPageMax && n < 5; ++n) o[n] = c->pwSelectPage[n];
  o[n] = 0;
}

// Slots run init, key up, key down, hold, terminate; both modules share the last one and the empty
// key down.
MODULE ChineseStrokeModule = {StrokeInit, StrokeUp, ButtonDown, StrokeHold, ChineseTerminate};
MODULE ChineseAmbiguousPhoneticModule = {PhoneticInit, PhoneticUp, ButtonDown, PhoneticHold, ChineseTerminate};
