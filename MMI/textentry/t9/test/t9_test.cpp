// The glue: records, events, callbacks, user database, languages, timers,
// text; key maps, multi-tap tables and composition.
#include <cstring>

#include "hfda.h"
#include "t9test.h"

namespace t9test {
namespace {

// A 40-character field is traced here: 2 x 40 + 10 = 90 bytes are 45 16-bit units, which is why
// the text loop below runs to 45 although nBufLenMax is 40. The 5 spare units leave room for the
// space and the 0 kept behind a full text.
TEST_F(T9Test, AllocationSizesAndStartValues) {
  f->nLdbNum = 0x0109;
  ASSERT_EQ(AllocateT9(40), 1);
  EXPECT_EQ(ValidFieldInfo, 1);
  EXPECT_EQ(f->nBufLenMax, 40u);
  EXPECT_EQ(f->nBufLen, 0u);
  EXPECT_EQ(f->nUdbFence, 1u);
  EXPECT_EQ(f->dwStateBits, 4u);
  EXPECT_EQ(f->T9HandleRequest, &T9HandleRequest);
  EXPECT_EQ(f->T9ConvertChar, &T9ConvertChar);
  // The whole text buffer (2 x 40 + 10 bytes) and aux buffer (45) are there and zero.
  for (u32 i = 0; i < 45; ++i) EXPECT_EQ(f->psTxtBuf[i], 0) << i;
  for (u32 i = 0; i < 45; ++i) EXPECT_EQ(f->paAuxBuf[i], 0) << i;
  EXPECT_EQ(T9GetSaveLatFieldInfo()->psTxtBuf, nullptr);

  // The local only lends a non-null address for uLangData. It has to be set back to null before
  // the second call, because DeallocateT9 answers 0 and keeps the buffers as long as the pointer
  // is set.
  int chinese;
  f->uLangData = &chinese;
  EXPECT_EQ(DeallocateT9(), 0) << "refused while the Chinese record is held";
  f->uLangData = nullptr;
  EXPECT_EQ(DeallocateT9(), 1);
  EXPECT_EQ(ValidFieldInfo, 0);
  EXPECT_EQ(f->psTxtBuf, nullptr);
  EXPECT_EQ(f->T9HandleRequest, nullptr);
}

TEST_F(T9Test, SavedFieldStateComesBack) {
  ASSERT_EQ(AllocateT9(10), 1);
  f->nLdbNum = 0x0109;
  T9PutInitText(reinterpret_cast<const u8*>("abc"));
  T9FieldInfo* saved = T9GetSaveLatFieldInfo();
  ASSERT_EQ(T9SaveFieldInfoState(saved), 1);
  // The second text is longer than the saved one, so indexes 3 and 4 hold 'x' and 'y' before the
  // restore. The checks for 0x20 and 0 there show that the end of the text is rewritten, not just
  // its three letters.
  T9PutInitText(reinterpret_cast<const u8*>("xyzxyz"));
  f->nLdbNum = 0x0204;
  ASSERT_EQ(T9RestoreFieldInfoState(saved, 1), 1);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(f->nCursor, 3u);
  EXPECT_EQ(f->psTxtBuf[3], 0x20);
  EXPECT_EQ(f->psTxtBuf[4], 0);
  EXPECT_EQ(f->nLdbNum, 0x0204) << "language kept";
  // The same record is restored a second time, so a restore must leave the saved copy intact. With
  // 0 as the last argument the saved language 0x0109 replaces 0x0204.
  ASSERT_EQ(T9RestoreFieldInfoState(saved, 0), 1);
  EXPECT_EQ(f->nLdbNum, 0x0109);
  EXPECT_EQ(T9SaveFieldInfoState(nullptr), 0);
}

TEST_F(T9Test, WrappersJudgeStatusesAndKeepTheLastOne) {
  ASSERT_EQ(AllocateT9(10), 1);
  // From here the answer of the kit is whatever Scripted::status holds, and each event sent is
  // recorded in Scripted::events, so the judgement of the wrappers is checked apart from real text
  // input.
  Scripted::Install();
  struct Case {
    u8 status;
    bool success, beep;
  };
  // Explicit symbols: 0 and 2..7 succeed, 1 and 8..16 are refused; all but 0 beep.
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{7, true, true},
                       Case{8, false, true}, Case{16, false, true}}) {
    Scripted::status = c.status;
    // T9TakeKeyTone clears the tone as it reads it, so this call drops one left from before.
    // Otherwise a status of 0 could seem to have beeped.
    T9TakeKeyTone();
    const u16 st = ExplicitT9Symbol('x');
    // ExplicitT9Symbol hands back the raw status, so the test applies the success rule itself.
    // T9ControlEvent and T9Timeout below answer 1 for success, and a raw status of 0 becomes 1
    // there.
    EXPECT_EQ(st == 0 || (st >= 2 && st <= 7), c.success) << int(c.status);
    EXPECT_EQ(T9TakeKeyTone() == 80, c.beep) << int(c.status);
    EXPECT_EQ(s->sLastT9Error, c.status);
    EXPECT_EQ(s->mLastExecutedApi, T9_EVT_SYMBOL);
    EXPECT_EQ(Scripted::events.back().data.dwArg[0], u32{'x'});
  }
  // Controls: 0 success, 2..7 success with a beep, others failure.
  for (const Case c : {Case{0, true, false}, Case{5, true, true}, Case{1, false, false}, Case{9, false, false}}) {
    Scripted::status = c.status;
    T9TakeKeyTone();
    // Failed controls stay silent, unlike refused symbols: status 1 beeps in the loop above but
    // not here. A caller that wants a tone for a failed control must raise it itself.
    EXPECT_EQ(T9ControlEvent(11) == 1, c.success) << int(c.status);
    EXPECT_EQ(T9TakeKeyTone() == 80, c.beep) << int(c.status);
    EXPECT_EQ(s->mLastExecutedApi, T9_EVT_CONTROL);
  }
  // Init: the language goes into the field first; a failure beeps.
  Scripted::status = 3;
  T9TakeKeyTone();
  EXPECT_EQ(InitializeT9(0x0109), 3);
  // The language is in the field even though the kit answered 3, so a failed InitializeT9 does not
  // leave the former language in place.
  EXPECT_EQ(f->nLdbNum, 0x0109);
  EXPECT_EQ(T9TakeKeyTone(), 80);
  // Time-out event: 0 and 2..7 mark a state change and answer 1.
  for (const Case c : {Case{0, true, false}, Case{4, true, true}, Case{12, false, true}}) {
    Scripted::status = c.status;
    // The mark is cleared for each case because status 12 must leave it at 0; a value left by
    // status 4 would hide that.
    s->fStateChange = 0;
    T9TakeKeyTone();
    EXPECT_EQ(T9Timeout(3) == 1, c.success);
    EXPECT_EQ(s->fStateChange == T9_STATE_CHANGED, c.success);
    EXPECT_EQ(T9TakeKeyTone() == 80, c.beep);
    EXPECT_EQ(Scripted::events.back().mType, T9_EVT_TIMEOUT);
  }
}

TEST_F(T9Test, TimeOutRequestsStartOneKernelTimer) {
  ASSERT_EQ(AllocateT9(10), 1);
  const auto id = static_cast<t_TimerID>(s->TimerID);
  T9Request r{};
  r.mType = 1;
  // The first value starts the time-out when it is 1 and cancels it when it is 0. The second is
  // the number kept in the timer's iUnk, which is what the handler is given.
  r.data.sSetTimeout = {1, 4};
  f->nLdbNum = 0x0109;
  EXPECT_EQ(T9HandleRequest(f, &r), 0);
  EXPECT_TRUE(GetT9KeyState());
  // The kernel counts the tick in progress as well.
  EXPECT_EQ(T9TimerTicks(1000), 109u);
  // Each time is converted on its own: 2500 ms gives 271 ticks, not 2.5 x 109 = 272.5, so tick
  // counts must not be scaled from one another.
  EXPECT_EQ(T9TimerTicks(2500), 271u);
  EXPECT_EQ(RtkTimerExtractValue(id), 109u + 1);
  EXPECT_EQ(FindTimer(T9TimeoutHandler)->iUnk, 4);
  // The length of the wait follows the field's language: 0x0109 gave the 1000 ms count of 109
  // ticks, and 0x0312 gives the 2500 ms count of 271 for the same request.
  f->nLdbNum = 0x0312;
  EXPECT_EQ(T9HandleRequest(f, &r), 0);
  EXPECT_EQ(RtkTimerExtractValue(id), 271u + 1);
  // Only one pending: the earlier one was removed.
  EXPECT_EQ(gpTimer->pNext, nullptr);
  // A cancel has to clear both sides, the entry in gpTimer and the kernel timer. If only the entry
  // went, the kernel timer would still expire with nothing in the list to run.
  r.data.sSetTimeout = {0, 4};
  EXPECT_EQ(T9HandleRequest(f, &r), 0);
  EXPECT_FALSE(GetT9KeyState());
  EXPECT_EQ(gpTimer, nullptr);
  EXPECT_EQ(RtkTimerExtractValue(id), 0u) << "kernel timer stopped";
  // A hook answers in place of the list.
  SetTimerRequestHook([](T9FieldInfo*, T9Request*) -> u16 { return 5; });
  r.data.sSetTimeout = {1, 4};
  EXPECT_EQ(T9HandleRequest(f, &r), 5);
  EXPECT_EQ(gpTimer, nullptr);
}

TEST_F(T9Test, TimerListRunsRemovesAndFinds) {
  // The variable is static so that the lambda can write it without a capture; only a lambda
  // without captures converts to the plain function pointer that RequestTimer takes. Being static
  // it also keeps its value, hence the reset.
  static int s_Arg;
  s_Arg = 0;
  auto h = [](int a) -> int {
    s_Arg = a;
    return 7;
  };
  const int id = RequestTimer(0, 1000, h, 42);
  EXPECT_EQ(FindTimerID(h), id);
  // ActivateTimer passes on the handler's own answer, 7 here. The 0 expected further down for the
  // removed one-shot therefore means that no timer with that id was found.
  EXPECT_EQ(ActivateTimer(id), 7);
  EXPECT_EQ(s_Arg, 42);
  EXPECT_EQ(FindTimer(h), nullptr) << "one-shot removed";
  EXPECT_EQ(ActivateTimer(id), 0);
  RequestTimer(1, 1000, h, 1);
  // The id is the one of the first request, since the answer of the second is not taken. The check
  // thus also needs the id freed by the one-shot to be given out again.
  EXPECT_EQ(ActivateTimer(id), 7);
  ASSERT_NE(FindTimer(h), nullptr) << "repeating kept";
  EXPECT_EQ(RemoveTimer(FindTimer(h)), 1);
  // A record that was not put in the list is refused with 0, so RemoveTimer searches for the entry
  // before unlinking it.
  TIMER other{};
  EXPECT_EQ(RemoveTimer(&other), 0);
}

TEST_F(T9Test, UserWordCheckAndOtherRequests) {
  struct Case {
    const char* word;
    u16 enabled, disabled;
  };
  // An answer of 0 accepts the word and 1 refuses it. One character is enough to refuse the whole
  // word: "a" followed by U+1100 fails although its first letter is fine. With the callback
  // disabled even "hello" is refused.
  for (const Case c : {Case{"hello", 0, 1}, Case{"\xea\xb0\x80", 1, 1} /* U+AC00 */, Case{"a\xe1\x84\x80", 1, 1},
                       Case{"\xe0\xb8\x81", 1, 1} /* Thai */, Case{"caf\xc3\xa9", 0, 1}}) {
    // The request holds only a pointer to these characters, so the vector has to outlive both
    // calls below.
    std::vector<u16> w = U(c.word);
    T9Request r{};
    r.mType = 11;
    r.data.sUDBWordEntry = {w.data(), static_cast<u32>(w.size())};
    EnableUdbCallback(1);
    EXPECT_EQ(T9HandleRequest(f, &r), c.enabled) << c.word;
    EnableUdbCallback(0);
    EXPECT_EQ(T9HandleRequest(f, &r), c.disabled) << c.word;
  }
  T9Request r{};
  r.mType = 2;
  EXPECT_EQ(T9HandleRequest(f, &r), 1) << "no symbol hook";
  r.mType = 99;
  EXPECT_EQ(T9HandleRequest(f, &r), 1);
}

TEST_F(T9Test, ConvertCharByClassAndLanguage) {
  struct Case {
    u16 cls, lang, in;
    u16 answer, out;
  };
  // Folding needs both the class and the language. In class 15, U+00E1 becomes 'a' for language 7
  // but stays for language 9, and class 37 leaves it even for language 7. U+4E00 has no
  // replacement and gives 46 with the character unchanged; class 2 is refused with 1.
  for (const Case c : {Case{15, 7, 0x00E1, 0, 'a'}, Case{1, 12, 0x03B1, 0, 'A'}, Case{15, 8, 0x00E9, 0, 0x00E9},
                       Case{15, 7, 0x4E00, 46, 0x4E00}, Case{15, 9, 0x00E1, 0, 0x00E1}, Case{37, 7, 0x00E1, 0, 0x00E1},
                       Case{2, 7, 0x00E1, 1, 0x00E1}}) {
    f->wSymbolClass = c.cls;
    f->nLdbNum = c.lang;
    u16 ch = c.in;
    EXPECT_EQ(T9ConvertChar(f, &ch), c.answer) << c.cls << "/" << c.lang << "/" << c.in;
    EXPECT_EQ(ch, c.out);
  }
}

TEST_F(T9Test, GsmTableHasItsPairsAndOnlyGsmReplacements) {
  u32 n = 0;
  // The two rows are parallel: row 0 holds the character, row 1 its replacement at the same index,
  // and 0xFFFF ends both. A new pair must go into both rows at the same place, or later
  // replacements shift.
  while (UnicodeGSMTable[0][n] != 0xFFFF) {
    const u16 r = UnicodeGSMTable[1][n];
    // A pair that maps a character to itself is exempt from the GSM check; U+20AC is such a
    // character, as the lookup below shows.
    if (r != UnicodeGSMTable[0][n]) {
      EXPECT_NE(UI_IsGsmChar_Quorv(r), UI_NOT_GSM) << std::hex << UnicodeGSMTable[0][n] << ">" << r;
    }
    // A character listed twice could have two different replacements, and the result would then
    // depend on the search order.
    for (u32 k = 0; k < n; ++k) ASSERT_NE(UnicodeGSMTable[0][k], UnicodeGSMTable[0][n]);
    ++n;
  }
  EXPECT_EQ(n, 351u);
  EXPECT_EQ(UnicodeGSMTable[1][n], 0xFFFF);
  EXPECT_EQ(UnicodeToGSM(0x20AC), 0x20AC);
  EXPECT_EQ(UnicodeToGSM(0x038F), 0x03A9);
  // 0xFFFF is the answer for a character that is not in the table, so callers must test for it
  // before storing the result.
  EXPECT_EQ(UnicodeToGSM(0x4E00), 0xFFFF);
}

TEST_F(T9Test, ForeignUserDatabaseBlockBecomesEmpty) {
  u8 block[1024];
  std::memset(block, 0x5A, sizeof block);
  // The size is stored low byte first, so 00 02 reads as 0x0200 = 512. That differs from the 1024
  // asked for, and the block is then replaced instead of its 0x5A bytes being taken for words.
  block[0] = 0x00, block[1] = 0x02;  // wDataSize 512
  hfd2_31SaveBlockNameInRamImage(T9_UDB_BLOCK, block);
  ASSERT_EQ(AllocateT9(10), 1);
  AllocateT9UDB(1024, 1);
  ASSERT_EQ(f->pUdbInfo, reinterpret_cast<T9UdbInfo*>(HostUdb));
  EXPECT_EQ(f->pUdbInfo->wDataSize, 1024);
  EXPECT_EQ(f->pUdbInfo->wSymbolClass, 15);
  // The loop skips bytes 0 to 3, 6 and 7. The size 1024 and the class 15 are not zero, so they
  // must lie among those; whatever else remains of the 0x5A filling would show up here.
  for (u32 i = 4; i < 1024; ++i)
    if (i != 6 && i != 7) {
      ASSERT_EQ(HostUdb[i], 0) << i;
    }
  AllocateT9UDB(0, 1);
  EXPECT_EQ(f->pUdbInfo, nullptr);
}

TEST_F(T9Test, AddedWordIsSavedInTheBlock) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_T9_MODULE, 30), 0);
  std::vector<u16> w = U("zork");
  EXPECT_EQ(T9AddWordToUdb(f, w.data(), 4), 0);
  u32 count = 0;
  EXPECT_EQ(T9GetUdbWordCount(f, &count), 0);
  EXPECT_EQ(count, 1u);
  ASSERT_TRUE(WriteUDBData());
  // Wiping the memory copy after the save means that the word found below can only have come back
  // from the stored block.
  std::memset(HostUdb, 0, sizeof HostUdb);
  AllocateT9UDB(1024, 1);
  u16 out[32];
  u32 len = 0;
  EXPECT_EQ(T9GetFirstUdbWord(f, out, 32, &len), 0);
  EXPECT_EQ(std::vector<u16>(out, out + len), w);
  // Scanning a text adds only words the list does not know.
  T9PutInitText(reinterpret_cast<const u8*>("good blorp home"));
  // Of "good", "blorp" and "home" only "blorp" is unknown, so the count goes from 1 to 2.
  EXPECT_EQ(T9AddWord(), 0);
  T9GetUdbWordCount(f, &count);
  EXPECT_EQ(count, 2u);
  // The index names the entry to continue from: 1 is "zork", the first word, and the call answers
  // the second one.
  u32 index = 1;
  EXPECT_EQ(T9GetNextUdbWord(f, out, 32, &len, &index), 0);
  EXPECT_EQ(std::vector<u16>(out, out + len), U("blorp"));
  EXPECT_EQ(T9DeleteUdbWord(f, w.data(), 4), 0);
  T9GetUdbWordCount(f, &count);
  EXPECT_EQ(count, 1u);
}

TEST_F(T9Test, LanguageRows) {
  struct Case {
    u32 setting, code;
  };
  // Settings 0 and 1 share one language and 2 and 3 the other. From 4 on the code is 0, which
  // callers have to treat as no language.
  for (const Case c : {Case{0, 0x0204}, Case{1, 0x0204}, Case{2, 0x0109}, Case{3, 0x0109}, Case{4, 0}, Case{255, 0}})
    EXPECT_EQ(T9Res_GetLangCode(c.setting), c.code) << c.setting;
  EXPECT_EQ(T9Res_GetNbLangs(), 2);
  u8 name[64];
  ASSERT_NE(T9Res_GetLangName(1, name), nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "Simplified");
  ASSERT_NE(T9Res_GetShortName(0, name), nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "Eng");
  EXPECT_EQ(T9Res_GetLangName(2, name), nullptr);
  EXPECT_EQ(T9Res_GetFileIndex(0x0204), 1);
  // Index 0 is also the row with the short name "Eng", so an answer of 0 does not prove that the
  // code has a row of its own.
  EXPECT_EQ(T9Res_GetFileIndex(0x0133), 0);
  T9Res_SetCurrIndex(1);
  EXPECT_EQ(T9Res_GetCurrLang(), 0x0204);
  EXPECT_EQ(T9Res_ReadData(0x0109, 0, 10, name), 0u);
}

TEST_F(T9Test, TextInsertionKeepsTheBufferConvention) {
  ASSERT_EQ(AllocateT9(4), 1);
  // The cursor stands at the limit of the field, so the character is refused although the text is
  // empty. A refusal must leave the length and the terminator as they were.
  f->nCursor = 4;
  EXPECT_EQ(PutT9Char('x'), 0);
  EXPECT_EQ(f->nBufLen, 0u);
  EXPECT_EQ(f->psTxtBuf[4], 0);
  f->nCursor = 0;
  EXPECT_EQ(PutT9Char('a'), 1);
  EXPECT_EQ(PutT9Char('b'), 1);
  std::vector<u16> t = U("XYZ");
  f->nCursor = 1;
  // A length of 0 does not mean that nothing is inserted. Two of four places are taken, so "XY"
  // goes in between 'a' and 'b' and 'Z' is dropped; the cursor ends behind the inserted part, at 1
  // + 2 = 3.
  EXPECT_EQ(T9InsertText(t.data(), 0), 2u) << "cut to the room left";
  EXPECT_EQ(Text(), "aXYb");
  EXPECT_EQ(f->nCursor, 3u);
  EXPECT_EQ(f->psTxtBuf[4], 0x20);
  EXPECT_EQ(f->psTxtBuf[5], 0);
  EXPECT_EQ(T9InsertText(t.data(), 1), 0u);
  // An initial text longer than the field is cut at whole characters.
  T9PutInitText(reinterpret_cast<const u8*>("\xc3\xa9t\xc3\xa9s!"));
  // The limit counts characters, not bytes: the four kept here take six bytes in UTF-8.
  EXPECT_EQ(Text(), "\xc3\xa9t\xc3\xa9s");
  EXPECT_EQ(f->nCursor, 4u);
}

TEST_F(T9Test, KeyMaps) {
  struct Case {
    u8 info, digit;
    int phone;
    u16 kit, tap;
  };
  // The columns are key info, digit value, phone key, kit key and multi-tap key. Digit value 10 is
  // the 0 key. A 0 in the last two columns means that the key has no such mapping: the call
  // answers 0 and leaves the output alone. Hash and star differ between the two maps, 19 against
  // 12 and 16 against 11.
  for (const Case c : {Case{3, 1, 5, 1, 1}, Case{3, 9, 31, 9, 9}, Case{3, 10, 37, 10, 10}, Case{12, 0, 41, 19, 12},
                       Case{11, 0, 43, 16, 11}, Case{1, 0, 2, 20, 0}, Case{7, 0, 53, 22, 0}, Case{6, 0, 47, 21, 0},
                       Case{4, 0, 59, 18, 0}, Case{5, 0, 61, 17, 0}, Case{15, 0, 65, 0, 0}, Case{18, 0, 83, 0, 0}}) {
    int phone = -1;
    ASSERT_EQ(TargetToT9Key(c.info, c.digit, &phone), 1) << int(c.info);
    EXPECT_EQ(phone, c.phone);
    u16 kit = 0, tap = 0;
    EXPECT_EQ(PhoneKey2T9Key(phone, &kit), c.kit != 0 ? 1 : 0);
    EXPECT_EQ(kit, c.kit) << phone;
    EXPECT_EQ(PhoneKey2T9MultiTapKey(phone, &tap), c.tap != 0 ? 1 : 0);
    EXPECT_EQ(tap, c.tap) << phone;
  }
  int phone = 0;
  EXPECT_EQ(TargetToT9Key(3, 11, &phone), 0);
  EXPECT_EQ(TargetToT9Key(99, 0, &phone), 0);
}

// Letters the provider gives for presses of one key from nothing shown.
std::string Cycle(T9FieldInfo* f, u16 key, int presses) {
  // Each answer is fed back as the symbol shown, because GetSymbol finds the next letter from the
  // key and the current symbol and not from a count of presses. A '!' in the result marks a
  // refused request.
  std::string o;
  u16 shown = 0;
  for (int i = 0; i < presses; ++i) {
    T9Request r{};
    r.mType = 2;
    r.data.sGetSymbol = {key, shown};
    if (GetSymbol(f, &r) != 0) return o + "!";
    shown = r.data.sGetSymbol.sSymbol;
    u8 b[4] = {};
    // The conversion fills b while the arguments are evaluated, before append reads it. Four bytes
    // are enough, as one 16-bit unit takes at most three in UTF-8.
    o.append(reinterpret_cast<char*>(b), UCS2toUTF8(&shown, 1, b));
  }
  return o;
}

TEST_F(T9Test, MultiTapTables) {
  ASSERT_EQ(AllocateT9(20), 1);
  f->nLdbNum = 0x0109;
  f->dwStateBits = 0;
  // Nine letters belong to the key, so the tenth press is back at 'a'. The literal is split before
  // that 'a' because a hex escape would otherwise take it as a further digit.
  EXPECT_EQ(Cycle(f, 2, 10), "abc2\xc3\xa0\xc3\xa4\xc3\xa6\xc3\xa5\xc3\xa7" "a");
  EXPECT_EQ(Cycle(f, 10, 3), "0+(");
  f->dwStateBits = T9_SHIFT;
  EXPECT_EQ(Cycle(f, 2, 9), "ABC2\xc3\x84\xc3\x86\xc3\x85\xce\x93" "A");
  f->dwStateBits = T9_CAPS_LOCK;
  EXPECT_EQ(Cycle(f, 9, 7), "WXYZ9\xce\xa8\xce\xa9");
  f->nLdbNum = 0x0107;
  EXPECT_EQ(Cycle(f, 7, 5), "PQRSP");
  EXPECT_EQ(Cycle(f, 1, 1), "!") << "no row for key 1";
  f->nLdbNum = 0x0104;
  // The caps lock bit is still set from above, yet these letters come in lower case. Key 1 has
  // three of them, so the fourth press shows 'b' again.
  EXPECT_EQ(Cycle(f, 1, 4), "bdab");
  EXPECT_EQ(Cycle(f, 3, 2), "?z");
  EXPECT_EQ(Cycle(f, 12, 2), "r?");
  // A letter that does not fit is skipped: a three-byte letter in a full UTF-8 field.
  f->nLdbNum = 0x0109;
  f->dwStateBits = 0;
  T9PutInitText(reinterpret_cast<const u8*>("aaaaaaaaaaaaaaaaaaaa"));  // 20 of 20 bytes
  T9Request r{};
  r.mType = 2;
  // After '2' come five accented letters of two bytes each. None fits with all 20 bytes used, so
  // the search runs on past the end of the row to 'a'.
  r.data.sGetSymbol = {2, '2'};
  EXPECT_EQ(GetSymbol(f, &r), 0);
  EXPECT_EQ(r.data.sGetSymbol.sSymbol, 'a') << "the two-byte letters are skipped";
}

TEST_F(T9Test, MultiTapSymbolsFromTheKit) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_SP_MODULE, 20), 0);
  u16 out[32];
  EXPECT_EQ(T9GetMultiTapSymbols(PKEY_4, 0, 0, out), 5u);
  // Six units are compared for a count of 5: a 0 follows the letters, so the output needs one
  // place more than the count.
  EXPECT_EQ(std::vector<u16>(out, out + 6), (std::vector<u16>{'g', 'h', 'i', '4', 0x00EC, 0}));
  EXPECT_EQ(T9GetMultiTapSymbols(PKEY_5, 1, 0, out), 5u);
  EXPECT_EQ(out[0], 'J');
  EXPECT_EQ(T9GetMultiTapSymbols(PKEY_SELECT, 0, 0, out), 0u);
}

TEST_F(T9Test, CompositionRules) {
  // The second argument is the character before the mark. It decides the result, since the same
  // U+0301 joins 'e' but neither U+00E9 nor '1'.
  EXPECT_TRUE(phonal_IsCompositeChar(0x0301, 'e'));
  EXPECT_FALSE(phonal_IsCompositeChar(0x0301, 0x00E9)) << "precomposed letter (class 6)";
  EXPECT_TRUE(phonal_IsCompositeChar(0x0308, 0x00E2)) << "class 4";
  EXPECT_TRUE(phonal_IsCompositeChar(0x0341, 'b')) << "folded to U+0301";
  EXPECT_FALSE(phonal_IsCompositeChar(0x0301, '1'));
  EXPECT_FALSE(phonal_IsCompositeChar('a', 'e'));
  EXPECT_FALSE(phonal_IsCompositeChar(0xAC00, 'a'));
  EXPECT_TRUE(phonal_IsCompositeChar(0x0E48, 0x0E01)) << "consonant and tone mark";
  EXPECT_FALSE(phonal_IsCompositeChar(0x0E02, 0x0E01)) << "two consonants";
  EXPECT_FALSE(phonal_IsCompositeChar(0x0E48, 'a'));
  EXPECT_TRUE(phonal_IsCompositeChar(0x0E48, 0x0E38)) << "tone on a lower vowel";
  EXPECT_TRUE(phonal_IsDeadChar(0x0E31));
  EXPECT_FALSE(phonal_IsDeadChar(0x0E01));
  EXPECT_TRUE(phonal_IsDeadChar(0x0300));
  EXPECT_FALSE(phonal_IsLegalInputChar(0x0E48, 0x0E40)) << "tone mark after a leading vowel";
  EXPECT_TRUE(phonal_IsLegalInputChar(0x0E48, 0x0E01));
  const u16 t[] = {0x0E01, 0x0E48, 'e', 0x0301};
  // Only U+0E48 after its consonant and U+0301 after 'e' take no width. Cutting the count to two
  // units leaves just the first pair.
  EXPECT_EQ(phonal_countZeroWidth(t, 4), 2u);
  EXPECT_EQ(phonal_countZeroWidth(t, 2), 1u);
}

TEST_F(T9Test, CursorSkipsComposedCharacters) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_SP_MODULE, 20), 0);
  T9PutInitText(reinterpret_cast<const u8*>("e\xcc\x81x"));
  // Setting a text leaves the cursor behind its last character, so it has to be moved to the start
  // before the steps can be counted.
  ASSERT_TRUE(T9SetCursorPos(0));
  EXPECT_EQ(tonal_MoveRight(PKEY_RIGHT), 1);
  // 'e' and U+0301 are two units but one visible character, so one step goes from 0 to 2 and the
  // step back from 2 to 0. Stopping at 1 would let an edit split the pair.
  EXPECT_EQ(f->nCursor, 2u);
  EXPECT_EQ(tonal_MoveLeft(PKEY_LEFT), 1);
  EXPECT_EQ(f->nCursor, 0u);
  T9PutInitText(reinterpret_cast<const u8*>("\xc3\xa9\xcc\x81x"));
  ASSERT_TRUE(T9SetCursorPos(0));
  EXPECT_EQ(tonal_MoveRight(PKEY_RIGHT), 1);
  EXPECT_EQ(f->nCursor, 1u) << "precomposed letter does not join the mark";
}


TEST_F(T9Test, CombiningMarksAreTheUnicodeOnes) {
  // Python: [c for c in range(0x300, 0x370) if unicodedata.combining(chr(c)) == 0] == [0x34F]
  for (u16 c = 0x0300; c < 0x0370; ++c) EXPECT_EQ(phonal_IsDeadChar(c), c != 0x034F) << std::hex << c;
  // The loop ends at U+036F; this checks that the first character after the block is not taken for
  // a mark.
  EXPECT_FALSE(phonal_IsDeadChar(0x0370));
}

TEST_F(T9Test, ExtraWordListReader) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_T9_MODULE, 30), 0);
  static const u16 k_List[] = {' ', 'z', 'q', '\t', 'g', 'o', 'o', 'd', 0x00A0, 'h', 'o', 'm', 'e', 's', '\n',
                               'h', 'o', 'm', 'e', 0xFFFF};
  MdbList = k_List;
  ASSERT_EQ(T9RegisterMDB(1, 0), 0);
  ASSERT_EQ(f->MdbInfo.T9ReadMdbData, &ProcessMdbData);
  u16 w[32];
  // Both values go in and out. The index carries the reading position from call to call, and the
  // length is the one asked for on entry and the one found on return, so it has to be set to 4
  // again before each call.
  u32 index = 0, len = 4;
  // Exactly four: "zq" is too short, "good" is confirmed by the kit.
  ASSERT_EQ(f->MdbInfo.T9ReadMdbData(f, &index, w, 32, &len, 1), 0);
  EXPECT_EQ(std::vector<u16>(w, w + len), U("good"));
  // From there: "homes" is not a word of the kit, "home" is.
  len = 4;
  ASSERT_EQ(ProcessMdbData(f, &index, w, 32, &len, 2), 0);
  EXPECT_EQ(std::vector<u16>(w, w + len), U("home"));
  len = 4;
  EXPECT_EQ(ProcessMdbData(f, &index, w, 32, &len, 2), 1);
  // At the end of the list the position returns to 0, so a further call would start again from the
  // first word.
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(len, 0u);
  // A word longer than asked is cut.
  u32 at = 0;
  ASSERT_TRUE(GetNextMDBWord(k_List, &at, 1, w, &len));
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(w[0], 'z');
  MdbList = nullptr;
  EXPECT_EQ(T9UnregisterMDB(), 0);
}

TEST_F(T9Test, CurrentWordDeletionByModule) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_T9_MODULE, 30), 0);
  T9PutInitText(reinterpret_cast<const u8*>("ab "));
  // The keys 4, 6, 6, 3 go through the module's own handler, so "good" is a word still being
  // composed and not plain text as "ab " is.
  for (int k : {PKEY_4, PKEY_6, PKEY_6, PKEY_3}) s->Module->HandleButtonUp(k);
  ASSERT_EQ(Text(), "ab good");
  EXPECT_EQ(T9DeleteCurrentWord(), 0);
  EXPECT_EQ(Text(), "ab ");
  // Only the module number is changed. The same call now removes a single character, the space,
  // where it removed the whole composed word before.
  s->iCurModule = ENGLISH_SP_MODULE;
  EXPECT_EQ(T9DeleteCurrentWord(), 0);
  EXPECT_EQ(Text(), "ab");
  u16 version[40] = {};
  EXPECT_EQ(GetT9CodeVersion(version), 0);
  EXPECT_EQ(std::vector<u16>(version, version + 4), U("host"));
}


TEST_F(T9Test, PhoneKeyFilterAndStatusJudgement) {
  ASSERT_EQ(AllocateT9(10), 1);
  Scripted::Install();
  s->iCurModule = ENGLISH_T9_MODULE;
  // The filter turns one key into a sequence; 0xFFFF entries are skipped.
  static std::vector<int> s_Out;
  // Both queues are static because the lambdas using them must be without captures to serve as
  // function pointers.
  static std::vector<u8> s_Status;
  auto filter = [](int k, void*) -> int {
    // A key other than 0 starts a new sequence, and 0 asks for the next entry. Four entries with
    // one skipped make three events: keys 2, 5 and 6.
    if (k != 0) s_Out = {k, 0xFFFF, 5, 6};
    if (s_Out.empty()) return 0;
    const int n = s_Out.front();
    s_Out.erase(s_Out.begin());
    return n;
  };
  // The scripted kit answers keys in turn from s_Status.
  static const t_T9Kit k_Kit = {[](T9FieldInfo*, T9Event* e) -> u16 {
                                  Scripted::events.push_back(*e);
                                  if (s_Status.empty()) return 0;
                                  const u8 st = s_Status.front();
                                  s_Status.erase(s_Status.begin());
                                  return st;
                                }};
  // This replaces the kit set by Scripted::Install, while the events still go to the same list.
  p_txt_T9Kit = &k_Kit;
  auto* old = SetHandlePhoneKeyCallback(filter, nullptr);
  struct Case {
    std::vector<u8> statuses;
    int result;
    u32 state;
  };
  // A 9 does not decide the result alone: {0, 0, 9} still gives 1, while {0, 3, 9} gives 0. A
  // final 7 keeps the 1 but reports that there are no more words.
  for (const Case& c : {Case{{0, 0, 0}, 1, 0}, Case{{9, 0, 0}, 1, 0}, Case{{0, 0, 9}, 1, 0}, Case{{0, 3, 9}, 0, 0},
                        Case{{0, 0, 7}, 1, T9_STATE_NO_MORE_WORDS}, Case{{4, 4, 4}, 0, 0}}) {
    s_Status = c.statuses;
    Scripted::events.clear();
    EXPECT_EQ(HandlePhoneKey(PKEY_2), c.result) << int(c.statuses[0]) << int(c.statuses[1]) << int(c.statuses[2]);
    ASSERT_EQ(Scripted::events.size(), 3u);
    EXPECT_EQ(Scripted::events[0].data.dwArg[0], 2u);
    EXPECT_EQ(Scripted::events[1].data.dwArg[0], 5u);
    // The state is not reset by the test between cases. The last case expects 0 right after one
    // that left T9_STATE_NO_MORE_WORDS, so HandlePhoneKey has to clear it itself.
    EXPECT_EQ(s->fStateChange, c.state);
  }
  // The filter is global, so the former one is put back for the tests that follow.
  SetHandlePhoneKeyCallback(old, nullptr);
}

TEST_F(T9Test, PutTextReplacesTheComposedWord) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_T9_MODULE, 30), 0);
  T9PutInitText(reinterpret_cast<const u8*>("say "));
  for (int k : {PKEY_4, PKEY_6, PKEY_6, PKEY_3}) s->Module->HandleButtonUp(k);
  ASSERT_EQ(Text(), "say good");
  const std::vector<u16> w = U("hi!");
  // Only the word being composed is replaced: "say " keeps its 4 characters and 3 are added, which
  // puts the cursor at 7.
  EXPECT_EQ(T9PutText(w.data(), 3), 3u);
  EXPECT_EQ(Text(), "say hi!");
  EXPECT_EQ(f->nCursor, 7u);
  EXPECT_EQ(T9Comm_ClearTxt(), 1);
  EXPECT_EQ(f->nBufLen, 0u);
  EXPECT_EQ(T9Comm_ClearTxt(), 0) << "already empty";
  T9PutInitText(reinterpret_cast<const u8*>("abc"));
  // With the cursor in the middle, the length of 0 below shows that the text on both sides of it
  // is dropped.
  T9SetCursorPos(1);
  T9BufferInit();
  EXPECT_EQ(f->nBufLen, 0u);
}


TEST_F(T9Test, CandidatePickedByKey) {
  ASSERT_EQ(InitializePhone(s, ENGLISH_T9_MODULE, 10), 0);
  gs_T9SelectPage = {{0x4E00, 0x4E8C, 0x4E09}, 3};
  // Kit keys count from 1, so key 2 takes a_Cand[1]. Key 4 lies beyond the count of 3, and the 0
  // key is kit key 10, beyond the nine places of a page.
  EXPECT_EQ(HandleT9ButtonPick(PKEY_2), 1);
  EXPECT_EQ(f->psTxtBuf[0], 0x4E8C);
  T9TakeKeyTone();
  EXPECT_EQ(HandleT9ButtonPick(PKEY_4), 0) << "beyond the page";
  EXPECT_EQ(T9TakeKeyTone(), 80);
  EXPECT_EQ(HandleT9ButtonPick(PKEY_0), 0);
  EXPECT_EQ(f->nBufLen, 1u);
  // The page is a global, so it is emptied here to keep the candidates out of later tests.
  gs_T9SelectPage = {};
}

}  // namespace
}  // namespace t9test
