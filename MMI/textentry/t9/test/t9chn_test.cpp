// Chinese input over the kit stand-in: the Chinese record, stroke and
// phonetic modules, pages, spellings, tones and the user-database guards.
#include "t9test.h"

namespace t9test {
namespace {

// Presses keys on the current Chinese input module and checks what each press leaves behind: the
// result code, the candidate page, the spelling, the tone and the text. The tests share the
// fixture's input state s and its field f, and the Chinese record hangs from f->uLangData. Start
// has to run before a test presses keys, because the helpers reach the module through
// GetT9InputState()->Module. The first two tests instead call the allocation functions themselves
// to check their order. One test near the end swaps the kit for a recording one and calls Install
// when done.
class T9ChnTest : public T9Test {
 protected:
  void Start(u32 m, u32 max = 40) { ASSERT_EQ(InitializePhone(s, m, max), 0); }
  static int Up(int k) { return GetT9InputState()->Module->HandleButtonUp(k); }
  static int Hold(int k) { return GetT9InputState()->Module->HandlePressHoldButton(k); }
  // The table maps a digit to its key code, so the tests need not assume that the key codes are
  // consecutive.
  static int Digit(int d) {
    static const int k_Keys[10] = {PKEY_0, PKEY_1, PKEY_2, PKEY_3, PKEY_4, PKEY_5, PKEY_6, PKEY_7, PKEY_8, PKEY_9};
    return Up(k_Keys[d]);
  }
  // Characters must be '0' to '9', since each one indexes the key table unchecked. The results are
  // dropped; a test that needs the last one calls Digit for it.
  static void Digits(const char* d) {
    for (; *d != 0; ++d) Digit(*d - '0');
  }
  // Copies the page, so a vector taken earlier is not changed by later keys. Without a selection
  // buffer the page is empty.
  static std::vector<u16> Page() {
    const u16* p = T9GetSelectionBuffer();
    return p != nullptr ? std::vector<u16>(p, p + T9GetSelectPageLen()) : std::vector<u16>{};
  }
  static std::string Spell() {
    char b[16];
    T9GetSpellText(b, sizeof b);
    return b;
  }
  // Reads the field on every call. The pointer is null before AllocateT9Chinese and again after
  // DeallocateT9Chinese, so it must not be kept across either.
  T9AuxChineseInfo* C() const { return static_cast<T9AuxChineseInfo*>(f->uLangData); }
};

TEST_F(T9ChnTest, ChineseRecordOnlyWithFieldBuffersAndItsDatabases) {
  ASSERT_EQ(ValidFieldInfo, 0);
  // The field buffers must exist first. The refused call must also leave uLangData null, or the
  // field would seem to own a record.
  EXPECT_EQ(AllocateT9Chinese(50, 5, 128), 0);
  EXPECT_EQ(f->uLangData, nullptr);
  ASSERT_EQ(AllocateT9(20), 1);
  ASSERT_EQ(AllocateT9Chinese(50, 5, 128), 1);
  const T9AuxChineseInfo* c = C();
  EXPECT_EQ(c->nKeyBufLenMax, 50u);
  EXPECT_EQ(c->nSelectPageMax, 5u);
  EXPECT_EQ(c->nSpellBufLenMax, 128u);
  // The fences and the depth get their defaults from the allocation itself, not from its
  // arguments.
  EXPECT_EQ(c->bPhraseCompFence, 3);
  EXPECT_EQ(c->nDymCtxtFence, 2u);
  EXPECT_EQ(c->nDymCtxtSearchDepth, 4u);
  EXPECT_EQ(c->nCAUdbFence, 1u);
  EXPECT_EQ(DeallocateT9(), 0) << "refused while the Chinese record is held";
  // Size 0: no user databases; otherwise their headers.
  EXPECT_EQ(AllocateT9CUdb(0, T9_CLASS_UNICODE), 0);
  // With size 0 there is no database to fill, so populating reports 0; after the 64-byte
  // allocation the same call reports 1.
  EXPECT_EQ(PopulateT9CUDB(), 0);
  ASSERT_EQ(AllocateT9CUdb(64, T9_CLASS_UNICODE), 1);
  EXPECT_EQ(c->pCUdbInfo->wDataSize, 64);
  EXPECT_EQ(c->pCUdbInfo->wSymbolClass, T9_CLASS_UNICODE);
  EXPECT_EQ(c->pCUdbInfo->wAddWordCount, 0);
  EXPECT_EQ(PopulateT9CUDB(), 1);
  ASSERT_EQ(AllocateT9CAUdb(32, T9_CLASS_UNICODE), 1);
  // One call creates both the simplified and the traditional database; the record points to the
  // simplified one at first.
  EXPECT_EQ(c->pCAUdbInfo, gpSimpCAUdbInfo);
  EXPECT_NE(gpTradCAUdbInfo, nullptr);
  // Releasing the record takes its databases along, which is why the global pointer is null
  // afterwards and the field buffers can then be released.
  EXPECT_EQ(DeallocateT9Chinese(), 1);
  EXPECT_EQ(f->uLangData, nullptr);
  EXPECT_EQ(gpSimpCAUdbInfo, nullptr);
  EXPECT_EQ(DeallocateT9(), 1);
}

TEST_F(T9ChnTest, PinyinFieldOfThePhonebookSupervisor) {
  T9FieldInfo p{};
  EXPECT_EQ(AllocateT9forPinyin(80), 0) << "no field yet";
  // The field is a local object registered by address, so it has to be unregistered with nullptr
  // before the test returns.
  SetT9FieldInfoPinyin(&p);
  ASSERT_EQ(AllocateT9forPinyin(80), 1);
  EXPECT_EQ(p.nBufLenMax, 80u);
  EXPECT_NE(p.psTxtBuf, nullptr);
  ASSERT_EQ(AllocateT9ChineseforPinyin(50, 5, 128), 1);
  // The language number goes into the field before the event, because the event itself carries
  // nothing but its type.
  p.nLdbNum = 0x0204;
  T9Event init{T9_EVT_SELECT_LDB};
  EXPECT_EQ(T9HandleEvent(&p, &init), T9_SUCCESS);
  const u16 zhang = 0x5F20;
  T9Event e{T9_EVT_PINYIN};
  // The event holds only the address of the character, so zhang must stay alive until the call
  // returns.
  e.data.psChar = &zhang;
  ASSERT_EQ(T9HandleEvent(&p, &e), T9_SUCCESS);
  // The spelling arrives in the record of this separate field, as 8-bit text with a terminator;
  // the editor's field f takes no part.
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<T9AuxChineseInfo*>(p.uLangData)->pbSpellBuf), "zhang");
  EXPECT_EQ(DeallocateT9forPinyin(), 0) << "refused while the Chinese record is held";
  EXPECT_EQ(DeallocateT9ChineseforPinyin(), 1);
  EXPECT_EQ(DeallocateT9forPinyin(), 1);
  EXPECT_EQ(p.psTxtBuf, nullptr);
  SetT9FieldInfoPinyin(nullptr);
}

TEST_F(T9ChnTest, FencesAndDepthAreRefusedPastThePage) {
  Start(SSTROKE_T9_MODULE);
  // Each setter gets its largest accepted value and the next one up: 4 and 5, 3 and 4, 8 and 9.
  const struct {
    bool (*set)(u32);
    u32 n;
    bool sent;
  } k_Cases[] = {{T9SetDymCtxtFence, 4, true},  {T9SetDymCtxtFence, 5, false}, {T9SetCAUDBFence, 3, true},
                 {T9SetCAUDBFence, 4, false},   {T9SetDymCtxtSearchDepth, 8, true},
                 {T9SetDymCtxtSearchDepth, 9, false}};
  for (const auto& k : k_Cases) {
    // Cleared before each call, so a nonzero value afterwards proves that this very call reached
    // the kit. A refused value must leave it 0.
    s->mLastExecutedApi = 0;
    EXPECT_EQ(k.set(k.n), k.sent) << k.n;
    EXPECT_EQ(s->mLastExecutedApi != 0, k.sent) << k.n;
  }
}

TEST_F(T9ChnTest, StrokeKeysPagesAndPicks) {
  Start(SSTROKE_T9_MODULE);
  EXPECT_EQ(f->nLdbNum, 0x0204);
  // The key buffer grows from 0 to 1 key, which the Chinese result codes report as 15.
  EXPECT_EQ(Digit(1), 15);
  EXPECT_EQ(Page(), (std::vector<u16>{0x4E00, 0x4E8C, 0x4E09, 0x5341, 0x5927}));
  EXPECT_TRUE(T9MoreSelectionsAvailable());
  // Paging gives 12 in both directions and leaves the strokes alone, so going up shows the first
  // page again.
  EXPECT_EQ(Up(PKEY_DOWN), 12);
  EXPECT_EQ(T9GetSelectPageNum(), 1u);
  EXPECT_NE(Page()[0], 0x4E00);
  EXPECT_EQ(Up(PKEY_UP), 12);
  EXPECT_EQ(Page()[0], 0x4E00);
  // 3-1-2: one candidate; a pick beyond it beeps with no echo.
  EXPECT_EQ(Up(PKEY_CLEAR), 15);
  Digits("312");
  EXPECT_EQ(Page(), (std::vector<u16>{0x6211}));
  EXPECT_FALSE(T9MoreSelectionsAvailable());
  T9TakeKeyTone();
  // Key 0 picks a position past the single candidate. The tone taken just before makes sure that
  // the 80 below belongs to this press.
  EXPECT_EQ(Up(PKEY_0), 0xFF00);
  EXPECT_EQ(T9TakeKeyTone(), 80);
  EXPECT_EQ(f->nBufLen, 0u);
  // Key 7 picks the first position: 0x6211 becomes the bytes e6 88 91 in the text, and the strokes
  // are used up.
  EXPECT_EQ(Up(PKEY_7), 1);
  EXPECT_EQ(Text(), "\xe6\x88\x91");
  EXPECT_EQ(T9GetKeyBufferLength(), 0u);
  // A stroke that leaves nothing is refused; long clear empties the keys, then the text.
  Digits("25");
  // Strokes 2-5-5 match nothing, so the third key returns 0 and the buffer keeps its two keys.
  EXPECT_EQ(Digit(5), 0);
  EXPECT_EQ(T9GetKeyBufferLength(), 2u);
  // The result tells which of the two was emptied: 15 while strokes were pending, 9 once only text
  // was left.
  EXPECT_EQ(Hold(PKEY_CLEAR), 15);
  EXPECT_EQ(T9GetKeyBufferLength(), 0u);
  EXPECT_EQ(Hold(PKEY_CLEAR), 9);
  EXPECT_EQ(f->nBufLen, 0u);
}

TEST_F(T9ChnTest, TraditionalStrokesHaveTheirOwnCharacters) {
  Start(TSTROKE_T9_MODULE);
  EXPECT_EQ(f->nLdbNum, 0x0104);
  Digits("25112");
  EXPECT_EQ(Page(), (std::vector<u16>{0x9580}));
  DestroyPhone();
  Start(SSTROKE_T9_MODULE);
  Digits("2511");
  // 2-5-1-1 is still accepted here; the fifth stroke, which found 0x9580 in the traditional set,
  // is refused.
  EXPECT_EQ(Digit(2), 0) << "no simplified character";
}

TEST_F(T9ChnTest, PinyinToneCyclesThroughTheValidTones) {
  Start(PINYIN_T9_MODULE);
  Digits("744");
  EXPECT_EQ(Spell(), "shi");
  // Tone n is bit n - 1 of the mask: tone 2 gives 1 << 1 = 2 and tone 4 gives 1 << 3 = 8.
  EXPECT_EQ(T9GetValidTones(), 2u | 8u);  // tones 2 and 4
  std::vector<u8> tones;
  // Three presses run through tone 2, tone 4 and back to no tone; invalid tones are skipped. The
  // fourth press below starts again at tone 2.
  for (int i = 0; i < 3; ++i) {
    Digit(0);
    tones.push_back(T9GetTone());
  }
  EXPECT_EQ(tones, (std::vector<u8>{2, 4, 0}));
  Digit(0);
  EXPECT_EQ(Page(), (std::vector<u16>{0x5341})) << "tone 2 only";
  // The filter line shows the valid tones' marks.
  u16 line[6];
  u8 sel = 0, filt = 1;
  u32 valid = 2 | 8;
  FillPhoneticChineseSelectionWindow(line, &sel, &filt, &valid);
  // A space stands before each mark and after the last one, then a zero: two tones need 2 * 2 + 2
  // = 6 units, exactly the size of the array.
  EXPECT_EQ(std::vector<u16>(line, line + 6), (std::vector<u16>{0x20, 0xA309, 0x20, 0xA30B, 0x20, 0}));
}

TEST_F(T9ChnTest, SameSpellingStaysSelectedAfterAToneChange) {
  Start(PINYIN_T9_MODULE);
  Digits("94");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(T9GetSpellBuffer())), "yi zh xi zi");
  // Spelling codes count from 1, so three steps lead from "yi" to "zi" with code 4.
  for (int i = 0; i < 3; ++i) Up(PKEY_RIGHT);
  ASSERT_EQ(Spell(), "zi");
  EXPECT_EQ(T9GetSpellCode(), 4);
  T9TakeKeyTone();
  Up(PKEY_RIGHT);
  EXPECT_EQ(T9TakeKeyTone(), 80) << "the last spelling";
  Digit(0);  // tone 4: the only one of "zi"
  EXPECT_EQ(T9GetTone(), 4);
  EXPECT_EQ(Spell(), "zi");
  // The choice is kept by its text, not by its index. Under tone 4 the list is shorter, so keeping
  // code 4 would point past "zi", which now has code 2.
  EXPECT_EQ(T9GetSpellCode(), 2) << "its index under the tone";
  EXPECT_EQ(Page(), (std::vector<u16>{0x5B57}));
  // Character selection picks from the page; key 1 first enters it.
  EXPECT_EQ(Up(PKEY_STAR), 15);
  EXPECT_EQ(Digit(1), 1);
  EXPECT_EQ(Text(), "\xe5\xad\x97");
}

TEST_F(T9ChnTest, BopomofoKeysSpellWithTheirOwnSymbols) {
  Start(PINYIN_T9_MODULE);
  s->iSecondaryInputLanguage = 0x100;
  // The language is looked at when the module starts, so it is started again after the change; the
  // language number then becomes 0x0104.
  ASSERT_EQ(s->Module->HandleInit(nullptr), 1);
  EXPECT_EQ(f->nLdbNum, 0x0104);
  Up(PKEY_STAR);  // the i-u-ü key
  Digit(7);
  // The symbol ㄩ is U+3129, and its byte in the spelling is 0x80 plus the low byte 0x29, that is
  // 0xA9.
  EXPECT_EQ(T9GetSpellBuffer()[0], 0x80 + 0x29);  // ㄩㄝ first, then ㄨㄛ
  EXPECT_EQ(Page(), (std::vector<u16>{0x6708}));
  Up(PKEY_RIGHT);
  EXPECT_EQ(Page(), (std::vector<u16>{0x6211, 0x6C83}));
  // Positions count from 0, so position 1 is the second character of the page, 0x6C83.
  EXPECT_EQ(Hold(PKEY_2), 1) << "long press picks position 1";
  EXPECT_EQ(Text(), "\xe6\xb2\x83");
}

TEST_F(T9ChnTest, LongUserPhraseRefusesAnInsertionThatWouldPassIt) {
  Start(PINYIN_T9_MODULE);
  const std::vector<u16> a(31, 'a');
  ASSERT_EQ(T9InsertText(a.data(), 31), 31u);
  // Phrase editing is what brings in the length limit: 31 + 2 = 33 characters would still be below
  // the 40 given to Start.
  s->pAuxState->fCUdbPhraseEdit = 1;
  Digits("96");
  T9AuxChineseInfo* c = C();
  // A code above bSpellMatchFromLdb lies behind the spellings of the language database, and
  // IsCUdbSpell answers 10 for it. The state is set by hand, with a phrase of two characters.
  c->bSpellCode = static_cast<u8>(c->bSpellMatchFromLdb + 1);  // a spelling of the user database
  c->nPhraseBufLen = 2;
  ASSERT_EQ(IsCUdbSpell(), 10);
  T9TakeKeyTone();
  Up(PKEY_SOFT);
  EXPECT_EQ(T9TakeKeyTone(), 80);
  EXPECT_EQ(f->nBufLen, 31u);
}

// 中 picked: the stand-in offers 文 after the cursor.
TEST_F(T9ChnTest, PhraseCompletionIsRejectedByClearAndTakenBySoftKey) {
  Start(SSTROKE_T9_MODULE);
  gbComponentState = 1;  // the pick also turns components off
  Digits("2512");
  ASSERT_EQ(Page(), (std::vector<u16>{0x4E2D, 0x7530}));
  EXPECT_EQ(Up(PKEY_7), 1);
  EXPECT_TRUE(t9ccomm_PhraseCompletionActive());
  // The offer already stands in the text buffer, behind the cursor: one character picked, one
  // offered. nComplLen tells how much of the text is not yet accepted.
  EXPECT_EQ(Text(), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(f->nCursor, 1u);
  EXPECT_EQ(f->nComplLen, 1u);
  // The module starting again keeps the offer (no stroke-input control).
  ASSERT_EQ(s->Module->HandleInit(nullptr), 1);
  EXPECT_TRUE(t9ccomm_PhraseCompletionActive());
  // Clear removes just the offered part. The picked character stays and the cursor does not move.
  EXPECT_EQ(Up(PKEY_CLEAR), 3);
  EXPECT_FALSE(t9ccomm_PhraseCompletionActive());
  EXPECT_EQ(Text(), "\xe4\xb8\xad");
  EXPECT_EQ(f->nCursor, 1u);
  EXPECT_EQ(f->nComplLen, 0u);
  // Accepted: the phrase is text before the cursor.
  Digits("2512");
  Up(PKEY_7);
  EXPECT_EQ(Up(PKEY_SOFT), 1);
  EXPECT_FALSE(t9ccomm_PhraseCompletionActive());
  EXPECT_EQ(Text(), "\xe4\xb8\xad\xe4\xb8\xad\xe6\x96\x87");
  // One character was there, one was picked and one accepted: 1 + 1 + 1 = 3.
  EXPECT_EQ(f->nCursor, 3u);
  // A stroke key rejects an offer first; a fence of 1 offers no two-character rest.
  Digit(1);
  Up(PKEY_7);  // 一, offered 二三
  EXPECT_EQ(f->nComplLen, 2u);
  // One press does both: it drops the two offered characters, 6 - 2 = 4, and enters the new
  // stroke, which the next pick uses.
  EXPECT_EQ(Digit(1), 15);
  EXPECT_FALSE(t9ccomm_PhraseCompletionActive());
  EXPECT_EQ(f->nBufLen, 4u);
  EXPECT_TRUE(T9ccomm_HandleSetPhraseCompFence(1));
  Up(PKEY_7);
  EXPECT_FALSE(t9ccomm_PhraseCompletionActive());
  EXPECT_EQ(f->nBufLen, 5u);
  // Nothing offered: accept and reject beep.
  T9TakeKeyTone();
  EXPECT_FALSE(T9ccomm_HandleAcceptPhraseComp());
  EXPECT_EQ(T9TakeKeyTone(), 80);
}

// Editors hold no Chinese user data: the stand-in answers none. On a
// scripted kit each wrapper sends its event with its arguments.
TEST_F(T9ChnTest, ChineseUserDatabaseEventsAndTheirGetters) {
  Start(SSTROKE_T9_MODULE);
  u16 b[8] = {};
  // The calls returning u16 pass on the kit's status, where 1 is a failure here; the bool calls
  // turn it round, so false is the same answer.
  EXPECT_EQ(T9HandleGetCUdbNthEvent(b, 8, 1, 0), 1);
  EXPECT_FALSE(T9HandleCreateCUdbEvent());
  EXPECT_FALSE(T9HandleGetDefaultAcronymEvent(b, 8));
  EXPECT_EQ(T9GetCAUDBCharSelParam(b), 1);
  EXPECT_EQ(T9GetCurrentCUdbWordCount(), 0u);
  EXPECT_EQ(GetCAUdbChars(b, 8), 0u);
  EXPECT_EQ(T9GetCurrentCUdbAcronymLength(), 0u);
  EXPECT_TRUE(T9GetSelectedCUDBPhraseNumber()) << "phrase number 0 is not 1";

  // The kit below is a lambda without captures, so that it converts to a plain function pointer;
  // it can only reach static data.
  static std::vector<T9Event> s_Events;
  static u16 s_Status;
  static const t_T9Kit k_Kit = {[](T9FieldInfo*, T9Event* e) -> u16 {
    // The event is copied before it is answered, so it can be examined after the wrapper has
    // returned.
    s_Events.push_back(*e);
    if (e->mType == T9_EVT_CAUDB_CTRL && e->data.dwArg[0] == T9_CAUDB_GET_CHARS && e->data.psBuf != nullptr)
      e->data.psBuf[0] = static_cast<u16>(0x4E00 + e->data.dwArg[1]);
    return s_Status;
  }};
  p_txt_T9Kit = &k_Kit;
  const struct {
    // Bool results are turned into 0 for true and 1 for false, so one loop can compare each call
    // with the kit's status.
    u16 (*call)(u16*);
    u16 type;
    u32 arg0, arg1;
  } k_Cases[] = {
      {[](u16* p) { return T9HandleGetCUdbNthEvent(p, 8, 3, 1); }, 68, 3, 1},
      {[](u16* p) { return T9HandleGetCUdbNextEvent(p, 8, 4, 0); }, 69, 4, 0},
      {[](u16* p) { return T9HandleGetCUdbOldestEvent(p, 8, 0, 2); }, 70, 0, 2},
      {[](u16*) { return u16(T9HandleCreateCUdbEvent() ? 0 : 1); }, 71, 0, 0},
      {[](u16*) { return u16(T9HandleDeleteCUdbEvent() ? 0 : 1); }, 72, 0, 0},
      {[](u16*) { return u16(T9HandleEditCUdbEvent() ? 0 : 1); }, 73, 0, 0},
      {[](u16* p) { return u16(T9HandleGetDefaultAcronymEvent(p, 8) ? 0 : 1); }, 74, 0, 0},
      {[](u16*) { return u16(T9HandleInsertPhraseEvent() ? 0 : 1); }, 75, 0, 0},
      {[](u16* p) { return T9GetCAUDBCharSelParam(p); }, 79, T9_CAUDB_GET_SELPARAM, 0},
      {[](u16* p) { return T9SetCAUDBCharSelParam(p); }, 79, T9_CAUDB_SET_SELPARAM, 0},
  };
  for (const auto& k : k_Cases) {
    SCOPED_TRACE(k.type);
    // Both statuses are tried: the answer must come back through the wrapper and also land in
    // sLastT9Error.
    for (const u16 st : {0, 1}) {
      s_Status = st;
      s_Events.clear();
      EXPECT_EQ(k.call(b), st);
      ASSERT_EQ(s_Events.size(), 1u);
      EXPECT_EQ(s_Events[0].mType, k.type);
      EXPECT_EQ(s_Events[0].data.dwArg[0], k.arg0);
      EXPECT_EQ(s_Events[0].data.dwArg[1], k.arg1);
      EXPECT_EQ(s->mLastExecutedApi, k.type);
      EXPECT_EQ(s->sLastT9Error, st);
    }
  }
  // Associated characters: control 111 for each word of the database.
  s_Status = 0;
  s_Events.clear();
  ASSERT_EQ(AllocateT9CAUdb(32, T9_CLASS_UNICODE), 1);
  C()->pCAUdbInfo->wAddWordCount = 2;
  u16 chars[8] = {};
  // Room is counted in whole pages: 5 / 5 allows one word and 10 / 5 allows two, though each word
  // yields one character here.
  EXPECT_EQ(GetCAUdbChars(chars, 5), 1u) << "room for one page of five";
  EXPECT_EQ(GetCAUdbChars(chars, 10), 2u);
  EXPECT_EQ(chars[0], 0x4E01);
  // Words are numbered from 1, giving 0x4E00 + 2 for the second. Its character follows the first
  // directly, at index 1 and not 5.
  EXPECT_EQ(chars[1], 0x4E02);
  EXPECT_EQ(s_Events.back().data.dwArg[2], 5u);
  // Getters of the Chinese user database.
  ASSERT_EQ(AllocateT9CUdb(64, T9_CLASS_UNICODE), 1);
  C()->pCUdbInfo->wAddWordCount = 4;
  C()->nAcronymBufLen = 2;
  C()->nCUdbSelectedPhraseNum = 1;
  EXPECT_EQ(T9GetCurrentCUdbWordCount(), 4u);
  EXPECT_EQ(T9GetCurrentCUdbAcronymLength(), 2u);
  EXPECT_EQ(T9GetCurrentCUdbAcronym(), C()->pbAcronymBuf);
  // Phrase number 1 is the one that gives false; number 0 gave true above.
  EXPECT_FALSE(T9GetSelectedCUDBPhraseNumber());
  hostt9::Install();
}

TEST_F(T9ChnTest, ReturnFlagsOfChineseKeys) {
  Start(PINYIN_T9_MODULE);
  // before and after are key buffer lengths. Key 3 going from 0 to 1 is input and gives 15, going
  // from 1 to 0 is a pick and gives 1. Clear gives 15 if keys were pending, otherwise 3.
  const struct {
    int res, key;
    u32 before, after, want;
  } k_Cases[] = {
      {0, PKEY_2, 0, 1, 0},        {255, PKEY_7, 1, 1, 0xFF00}, {1, PKEY_CLEAR, 0, 0, 3},
      {1, PKEY_CLEAR, 1, 0, 15},   {1, PKEY_STAR, 0, 0, 15},    {1, PKEY_LEFT, 1, 1, 15},
      {1, PKEY_LEFT, 0, 0, 4},     {1, PKEY_DOWN, 0, 0, 12},    {1, PKEY_SELECT, 0, 0, 5},
      {1, PKEY_3, 0, 1, 15},       {1, PKEY_3, 1, 0, 1},
  };
  for (const auto& k : k_Cases)
    EXPECT_EQ(T9ChineseReturnFlag(k.res, k.key, k.before, k.after), k.want) << k.res << " " << k.key;
}

}  // namespace
}  // namespace t9test
