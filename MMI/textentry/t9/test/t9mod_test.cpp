// Input modules over the kit stand-in: predictive words, multi-tap with its
// time-outs, switches, result codes and the symbol table.
#include <cstring>

#include "hfda.h"
#include "t9test.h"

namespace t9test {
namespace {

// Drives the predictive, multi-tap, number, phone number and symbol modules with short and long
// presses, and checks the text, the result code and the current module. Up and Hold look up the
// module on every call, so after a switch the same helper reaches the new one. Start must come
// first, as it sets up the state s and the field f that the tests share. Time-outs are fired by
// hand through ActivateTimer or T9Timeout, so no test waits.
class T9ModTest : public T9Test {
 protected:
  void Start(u32 m, u32 max = 30) { ASSERT_EQ(InitializePhone(s, m, max), 0); }
  static int Up(int k) { return GetT9InputState()->Module->HandleButtonUp(k); }
  static int Hold(int k) { return GetT9InputState()->Module->HandlePressHoldButton(k); }
  static void Digits(const char* d) {
    static const int k_Keys[10] = {PKEY_0, PKEY_1, PKEY_2, PKEY_3, PKEY_4, PKEY_5, PKEY_6, PKEY_7, PKEY_8, PKEY_9};
    for (; *d != 0; ++d) Up(k_Keys[*d - '0']);
  }
};

TEST_F(T9ModTest, PredictiveWordCandidatesAndAddWord) {
  Start(ENGLISH_T9_MODULE);
  Digits("4663");
  EXPECT_EQ(Text(), "good");
  EXPECT_EQ(Up(PKEY_0), 1);
  EXPECT_EQ(Text(), "home");
  EXPECT_EQ(Up(PKEY_UP), 1);
  EXPECT_EQ(Text(), "good");
  // Next to the end: the last candidate stays and the editor is offered add-word.
  int r = 0;
  // The bound of 10 ends the loop if code 13 does not come; the check after it then fails instead
  // of the test hanging.
  for (int i = 0; i < 10 && r != 13; ++i) r = Up(PKEY_0);
  EXPECT_EQ(r, 13);
  EXPECT_EQ(GetStateChange(), T9_STATE_NO_MORE_WORDS);
  EXPECT_EQ(s->sLastT9Error, 7);
  EXPECT_EQ(Text(), "hone");
  // The user's word comes first after a power cycle of the block.
  std::vector<u16> w = U("gond");
  ASSERT_EQ(T9AddWordToUdb(f, w.data(), 4), 0);
  // The word is written out before DestroyPhone, and the working block is then zeroed, so "gond"
  // can only come back from the written data.
  ASSERT_TRUE(WriteUDBData());
  DestroyPhone();
  std::memset(HostUdb, 0, sizeof HostUdb);
  Start(ENGLISH_T9_MODULE);
  Digits("4663");
  EXPECT_EQ(Text(), "gond");
  EXPECT_EQ(Up(PKEY_0), 1);
  EXPECT_EQ(Text(), "good");
  // Clear takes the last key back: the stem of the first three keys stays composed.
  EXPECT_EQ(Up(PKEY_CLEAR), 3);
  EXPECT_EQ(f->nWordLen, 3u);
  Up(PKEY_HASH);
  EXPECT_EQ(f->nWordLen, 0u);
}

TEST_F(T9ModTest, PredictiveKeyWithoutWordIsRefused) {
  Start(ENGLISH_T9_MODULE);
  Digits("4663");
  T9TakeKeyTone();
  // A refused key returns 0 and must leave the composed word as it was.
  EXPECT_EQ(Up(PKEY_9), 0);
  EXPECT_EQ(Text(), "good");
}

TEST_F(T9ModTest, MultiTapLettersWithTimeOuts) {
  Start(ENGLISH_SP_MODULE);
  ProcessT9CtrlEvent(8);  // lower case
  std::string seen;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Up(PKEY_2), 1);
    seen += Text() + "|";
    EXPECT_TRUE(GetT9KeyState());
    // A press replaces the pending time-out instead of adding another; a second one in the list
    // would close the letter too early.
    EXPECT_EQ(gpTimer->pNext, nullptr) << "one time-out per press";
  }
  // Repeated presses change the same letter in place, so the text stays one character long through
  // a, b, c, 2 and à.
  EXPECT_EQ(seen, "a|b|c|2|\xc3\xa0|");
  // The time-out closes the letter: the next press starts a new one.
  EXPECT_EQ(ActivateTimer(gpTimer->iTimerID), 1);
  EXPECT_FALSE(GetT9KeyState());
  Up(PKEY_2);
  EXPECT_EQ(Text(), "\xc3\xa0" "a");
  // Another key closes the open letter too.
  Up(PKEY_3);
  EXPECT_EQ(Text(), "\xc3\xa0" "ad");
  // Clear deletes and runs the pending time-out.
  EXPECT_EQ(Up(PKEY_CLEAR), 3);
  EXPECT_FALSE(GetT9KeyState());
  EXPECT_EQ(Text(), "\xc3\xa0" "a");
}

TEST_F(T9ModTest, StarCyclesTheCase) {
  Start(ENGLISH_SP_MODULE);
  ProcessT9CtrlEvent(8);
  // The fourth press shows that the cycle starts over after 0. Shift and caps lock lie in the two
  // lowest bits, hence the mask 3.
  const u32 expected[] = {T9_SHIFT, T9_CAPS_LOCK, 0, T9_SHIFT};
  for (const u32 e : expected) {
    EXPECT_EQ(Up(PKEY_STAR), 5);
    EXPECT_EQ(f->dwStateBits & 3u, e);
  }
}

TEST_F(T9ModTest, SwitchesByLongPresses) {
  Start(ENGLISH_T9_MODULE);
  EXPECT_EQ(ChangeT9Mode(ENGLISH_T9_MODULE), 0) << "already current";
  // Select: 6 -> 4 -> back to the predictive module.
  EXPECT_EQ(Hold(PKEY_SELECT), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{ENGLISH_SP_MODULE});
  EXPECT_EQ(GetSaveModule(), u32{ENGLISH_T9_MODULE});
  // The saved module also goes into byte 71 of this block in the RAM image, not only into the
  // input state.
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F08)[71], ENGLISH_T9_MODULE) << "saved module kept";
  EXPECT_EQ(Hold(PKEY_SELECT), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{ENGLISH_T9_MODULE});
  // Star: the symbol table, and back to the module before it.
  EXPECT_EQ(Hold(PKEY_STAR), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{SYMBOLS_MODULE});
  EXPECT_EQ(Hold(PKEY_STAR), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{ENGLISH_T9_MODULE});
  // Hash: numbers, and back to the saved module.
  EXPECT_EQ(Hold(PKEY_HASH), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{NUMBER_MODULE});
  EXPECT_EQ(Hold(PKEY_HASH), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{ENGLISH_T9_MODULE});
}

TEST_F(T9ModTest, LongHashInNumbersWithoutSavedModuleGoesToMultiTap) {
  Start(NUMBER_MODULE);
  // Module 0 counts as nothing saved, so the long press has no module to return to and takes
  // multi-tap.
  s->iSaveModule = 0;
  EXPECT_EQ(Hold(PKEY_HASH), 2);
  EXPECT_EQ(GetCurModuleNumber(), u32{ENGLISH_SP_MODULE});
}

TEST_F(T9ModTest, AbcOnlyIgnoresLongHashAndStar) {
  Start(ONLY_ABC_MODULE);
  EXPECT_EQ(Hold(PKEY_HASH), 0);
  EXPECT_EQ(Hold(PKEY_STAR), 0);
  EXPECT_EQ(GetCurModuleNumber(), u32{ONLY_ABC_MODULE});
  EXPECT_EQ(Hold(PKEY_SELECT), 2) << "select goes to module 0";
  EXPECT_EQ(GetCurModuleNumber(), u32{DIGIT_MODULE});
}

TEST_F(T9ModTest, ModuleLabels) {
  struct Case {
    u32 m;
    const char* label;
  };
  Start(DIGIT_MODULE);
  for (const Case c : {Case{SYMBOLS_MODULE, "SYM"}, Case{NUMBER_MODULE, "NUM"}, Case{ENGLISH_SP_MODULE, "ABC"},
                       Case{ENGLISH_T9_MODULE, "ENG"}, Case{SSTROKE_T9_MODULE, "S STR"},
                       Case{TSTROKE_T9_MODULE, "T STR"}, Case{PINYIN_T9_MODULE, "PY"}, Case{PHONENUM_MODULE, ""}}) {
    // No case repeats the module before it, since a change to the current module is refused with
    // 0.
    ChangeT9Mode(c.m);
    // The buffer is not initialised, so even the module without a label has to write a terminator.
    u8 name[16];
    GetCurModuleName(name);
    EXPECT_STREQ(reinterpret_cast<char*>(name), c.label);
  }
}

TEST_F(T9ModTest, RightToLeftLettersBeforeTheCursorAreCounted) {
  Start(ENGLISH_SP_MODULE);
  f->nLdbNum = 0x010D;  // a right-to-left language
  T9PutInitText(reinterpret_cast<const u8*>("a\xd7\x90"));  // "a", Hebrew alef
  // Reset after the initial text, so that the count below comes from the time-out alone.
  gnBidiCharCount = 0;
  T9Timeout(0);
  EXPECT_EQ(gnBidiCharCount, 1u) << "the letter closed by the time-out";
  const u32 vl_Bits = f->dwStateBits;
  Up(PKEY_STAR);
  EXPECT_EQ(f->dwStateBits, vl_Bits) << "no case in a right-to-left language";
  // Deleting the alef takes the count back from 1 to 0.
  Up(PKEY_CLEAR);
  EXPECT_EQ(gnBidiCharCount, 0u);
  T9Timeout(0);
  EXPECT_EQ(gnBidiCharCount, 0u) << "a Latin letter before the cursor";
  Up(PKEY_CLEAR);
  // Deleting the Latin letter must not lower the count: it is unsigned and would wrap below 0.
  EXPECT_EQ(gnBidiCharCount, 0u);
}

TEST_F(T9ModTest, ResultCodes) {
  Start(ENGLISH_SP_MODULE);
  struct Case {
    u32 module;
    int key;
    u32 shortFlag, longFlag;
  };
  for (const Case c : {Case{4, PKEY_STAR, 5, 2}, Case{3, PKEY_STAR, 0, 2}, Case{1, PKEY_STAR, 1, 1},
                       Case{0, PKEY_HASH, 1, 1}, Case{2, PKEY_UP, 4, 4}, Case{4, PKEY_DOWN, 1, 1},
                       Case{4, PKEY_CLEAR, 3, 3}, Case{4, PKEY_LEFT, 4, 4}, Case{4, PKEY_SELECT, 5, 2},
                       Case{4, PKEY_5, 1, 1}}) {
    // Only the number is changed, without a real switch, because the result code depends on it:
    // star gives 5 in module 4 but 0 in module 3.
    s->iCurModule = c.module;
    EXPECT_EQ(T9ReturnFlag(1, c.key), c.shortFlag) << c.module << "/" << c.key;
    EXPECT_EQ(T9ReturnLongFlag(1, c.key), c.longFlag) << c.module << "/" << c.key;
  }
  EXPECT_EQ(T9ReturnFlag(0, PKEY_5), 0u);
  EXPECT_EQ(T9ReturnFlag(255, PKEY_5), 0xFF00u);
  s->fStateChange = T9_STATE_NO_MORE_WORDS;
  // The state change goes before the key: key 5 in the same module gave 1 above.
  EXPECT_EQ(T9ReturnFlag(1, PKEY_5), 13u);
  f->nLdbNum = 0x0204;
  EXPECT_EQ(T9ReturnFlag(1, PKEY_UP), 12u);
}

TEST_F(T9ModTest, SymbolTablePagesAndInsertion) {
  Start(SYMBOLS_MODULE);
  EXPECT_EQ(GetSymCurPage(), 0);
  EXPECT_EQ(Up(PKEY_UP), 4);
  // The pages run from 0 to 4 and wrap both ways; down from page 4 leads to page 0 again.
  EXPECT_EQ(GetSymCurPage(), 4) << "up from page 0";
  u8 utf8[4];
  EXPECT_EQ(GetSym(8, utf8), 0xE818);
  // Key n takes index n - 1, so key 9 takes index 8. The table shows 0xE818 there, but a line feed
  // is what enters the text.
  EXPECT_EQ(Up(PKEY_9), 1);
  EXPECT_EQ(f->psTxtBuf[0], 10) << "new line";
  EXPECT_EQ(Up(PKEY_DOWN), 4);
  EXPECT_EQ(GetSymCurPage(), 0);
  EXPECT_EQ(GetSym(6, utf8), 0x3002);
  EXPECT_STREQ(reinterpret_cast<char*>(utf8), "\xe3\x80\x82");
  EXPECT_EQ(Up(PKEY_6), 1);
  EXPECT_EQ(Text(), "\n@");
  EXPECT_EQ(GetIndex(), 5);
  // Key 0 has no position in the table and is refused.
  EXPECT_EQ(Up(PKEY_0), 0);
}

TEST_F(T9ModTest, EuroRefusedInAFullAlphaIdentifier) {
  Start(SYMBOLS_MODULE, 41);
  T9SetEditorCoding(T9_CODING_ALPHA_ID);
  T9PutInitText(reinterpret_cast<const u8*>("abcdefghijabcdefghij"));
  Up(PKEY_DOWN), Up(PKEY_DOWN), Up(PKEY_DOWN);
  ASSERT_EQ(GetSymCurPage(), 3);
  T9TakeKeyTone();
  // The text has 20 characters already. The dollar still goes in below, so it is the euro sign
  // that makes the difference, not the length alone.
  EXPECT_EQ(Up(PKEY_1), 0);
  EXPECT_EQ(T9TakeKeyTone(), 80);
  EXPECT_EQ(f->nBufLen, 20u);
  EXPECT_EQ(Up(PKEY_2), 1) << "the dollar is GSM";
  // The messaging editor skips the check; a UTF-8 editor counts bytes.
  T9PutInitText(reinterpret_cast<const u8*>("abcdefghijabcdefghij"));
  T9SetEditorCoding(T9_CODING_MESSAGING);
  EXPECT_EQ(Up(PKEY_1), 1);
  T9SetEditorCoding(T9_CODING_UTF8);
  T9PutInitText(reinterpret_cast<const u8*>("abcdefghijabcdefghijabcdefghijabcdefghi"));  // 39 bytes
  EXPECT_EQ(Up(PKEY_1), 0) << "three more bytes pass 41";
  // 39 + 1 = 40 bytes still fit, while the euro would make 39 + 3 = 42.
  EXPECT_EQ(Up(PKEY_2), 1);
}

TEST_F(T9ModTest, PhoneNumberLongPressesReplaceTheShortOne) {
  Start(PHONENUM_MODULE);
  Digits("0");
  // The short press has already entered "0"; the long press replaces it with "+". Three such pairs
  // therefore leave three characters, not six.
  EXPECT_EQ(Hold(PKEY_0), 1);
  Up(PKEY_HASH);
  EXPECT_EQ(Hold(PKEY_HASH), 1);
  Up(PKEY_STAR);
  EXPECT_EQ(Hold(PKEY_STAR), 1);
  EXPECT_EQ(Text(), "+/P");
  EXPECT_EQ(Hold(PKEY_5), 0xFF00) << "no echo";
  EXPECT_EQ(Hold(PKEY_CLEAR), 3);
  EXPECT_EQ(f->nBufLen, 0u);
  EXPECT_EQ(Hold(PKEY_CLEAR), 0) << "empty";
}

}  // namespace
}  // namespace t9test
