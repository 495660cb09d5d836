// The editor process: messages byte for byte, the editor stack, the key
// dispatch and the editor types.
#include <cstdio>

#include "din3gd.h"
#include "edp0mmi.h"
#include "edplookmove.h"
#include "edptest.h"

namespace edptest {
namespace {

// Tests the editor process from outside: Init, Request and FromKeyboard send it messages, Key and
// Digit press keys, and the recorded answers are read with Last, Count and Echo or at byte
// offsets. Up to four editors share one stack in p_edp_Data, so cases that need a fresh editor
// first end the old one. Clear drops recorded messages wherever an earlier one could satisfy a
// later check. Keypad configurations, tones and system reports are recorded apart from the
// messages. When all tests are over, Utf8Check decodes the echoed strings that were collected on
// the way.
constexpr u8 K_INFO = EDP_KEY_DIGIT;

// ---------------------------------------------------------------- messages

TEST_F(EdpTest, RepliesAndEchoesByteForByte) {
  Init({.type = EDP_NUMERIC_EDIT, .max = 5, .min = 2, .text = "12"});
  const Msg* c = Last(APPI_EDP_INIT_EDITOR_CNF);
  ASSERT_NE(c, nullptr);
  // The text starts at byte 30 and has 1002 bytes. The echo and the state confirmation keep the
  // same room behind 32 and 34 bytes, hence their sizes of 1034 and 1036.
  EXPECT_EQ(c->bytes.size(), 1032u);
  EXPECT_EQ(c->to, PROCESS_MMI);
  EXPECT_EQ(c->from, PROCESS_EDP);
  // cursor 2, cursor type 1, word length 0, input length 2, status START_OF_VALIDATION, slot 0
  EXPECT_EQ(Bytes(c->bytes.begin() + 12, c->bytes.begin() + 22), (Bytes{2, 0, 1, 0, 2, 0, 3, 0, 0, 0}));
  EXPECT_EQ(c->str(30), "12");

  // The initial cursor stands behind "12", so the digit is appended.
  Digit(7);
  const Msg* e = Last(APPI_EDP_EDITOR_ECHO_IND);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bytes.size(), 1034u);
  // cursor 3, type 1, word 0, comp 0, status 3, slot 0, press 0, input 3, remain 0
  EXPECT_EQ(Bytes(e->bytes.begin() + 12, e->bytes.begin() + 24), (Bytes{3, 0, 1, 0, 0, 3, 0, 0, 3, 0, 0, 0}));
  // The terminator is compared too, so no rest of an older text can follow the 7.
  EXPECT_EQ(Bytes(e->bytes.begin() + 32, e->bytes.begin() + 36), (Bytes{'1', '2', '7', 0}));
  // A digit's tone is its value plus 85, here 92.
  EXPECT_EQ(g_Tones, (std::vector<u8>{7 + 85}));

  FromKeyboard(0x1F02, {EDP_KEY_HASH, 0});
  FromKeyboard(0x1F04, {EDP_KEY_STAR, 0});
  Key(EDP_KEY_HASH);  // numeric editor: not its key
  const Msg* p = Last(APPI_EDP_KEY_PRESSED_IND);
  const Msg* r = Last(APPI_EDP_KEY_RELEASED_IND);
  const Msg* k = Last(APPI_EDP_KEY_INFO_IND);
  ASSERT_TRUE(p && r && k);
  // Hash and star leave as the digit key, 3, with the digit values 12 and 11, whatever key code
  // came in.
  EXPECT_EQ(Bytes(p->bytes.begin() + 12, p->bytes.begin() + 14), (Bytes{3, 12}));
  EXPECT_EQ(Bytes(r->bytes.begin() + 12, r->bytes.begin() + 14), (Bytes{3, 11}));
  EXPECT_EQ(k->bytes.size(), 16u);
  // Key, press, digit and result; the last 1 says that the key is not the editor's.
  EXPECT_EQ(Bytes(k->bytes.begin() + 12, k->bytes.end()), (Bytes{3, 0, 12, 1}));
}

TEST_F(EdpTest, KeypadConfigurations) {
  // The first editor takes slot 0, which sends no keypad configuration; the expected blocks come
  // from the three editors opened above it.
  Init({.type = EDP_NUMERIC_EDIT});
  EXPECT_TRUE(g_Config.empty()) << "none for slot 0";
  Init({.type = EDP_ALPHANUMERIC_EDIT, .left = 14, .right = 15});
  Init({.type = EDP_NUMERIC_EDIT, .left = 0, .right = 0});
  Init({.type = EDP_SCRATCH_PAD_EDIT});
  // Bytes 2 and 3 of the long blocks are the left and right keys of the Init: 14 and 15 as given,
  // then the default 6 and 7. Each long block is followed by {3, 1, 2}.
  EXPECT_EQ(g_Config, (std::vector<Bytes>{{0, 6, 14, 15, 3, 11, 12, 2}, {3, 1, 2}, {0, 6, 6, 7, 3, 11, 12, 2}, {3, 1, 2}}));
  // The MMI's own configuration goes through unchanged.
  g_Config.clear();
  FromKeyboard(0x3768, {4, 3, 8, 9, 13});
  Request(0x3768, {});  // an APPI-sized block keeps its bytes as well
  // At least one, because the second message may add a block of its own; only the first is
  // compared.
  ASSERT_GE(g_Config.size(), 1u);
  EXPECT_EQ(g_Config[0], (Bytes{4, 3, 8, 9, 13}));
}

TEST_F(EdpTest, OtherMessagesGoOnToTheMmi) {
  FromKeyboard(0x1F07, {5, 6});
  const Msg* m = Last(0x1F07);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->from, PROCESS_EDP);
  // Compared from byte 8, right behind the message header: this message has no APPI header and its
  // body must pass unchanged.
  EXPECT_EQ(Bytes(m->bytes.begin() + 8, m->bytes.end()), (Bytes{5, 6}));
}

// ---------------------------------------------------------------- stack

TEST_F(EdpTest, FourEditorsStackAndAFifthIsRefused) {
  for (u8 i = 0; i < 4; ++i) {
    // The texts "a" to "d" mark the slots, so that a later echo tells which editor took the key.
    Init({.type = EDP_NUMERIC_EDIT, .text = std::string(1, static_cast<char>('a' + i))});
    ASSERT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at(19), i);
  }
  // All four slots are taken, so this one gets an error and the current editor stays.
  Init({.type = EDP_NUMERIC_EDIT});
  EXPECT_EQ(Count(APPI_EDP_INIT_EDITOR_ERR), 1u);
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 3);

  // Ending slot 1 while 3 is current: 3 stays, its configuration comes last.
  g_Config.clear();
  Request(APPI_EDP_END_EDITOR_REQ, {1});
  EXPECT_EQ(Count(APPI_EDP_END_EDITOR_CNF), 1u);
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 3);
  ASSERT_EQ(g_Config.size(), 4u);
  // The type is what marks a slot as free for the next Init.
  EXPECT_EQ(p_edp_Data->s_edp_Editor[1].v_EditorType, EDP_NOT_EDIT);
  Digit(5);
  EXPECT_EQ(Echo(), "d5");
  Init({.type = EDP_NUMERIC_EDIT, .text = "x"});
  // The new editor fills the gap at slot 1 and becomes the current one, although slots 2 and 3 are
  // still in use above it.
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at(19), 1);
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 1);

  // A free slot, an id above 5: confirmed, nothing changes.
  Request(APPI_EDP_END_EDITOR_REQ, {1});
  for (u8 id : {1, 9}) Request(APPI_EDP_END_EDITOR_REQ, {id});
  // With slot 1 ended, the highest slot in use becomes current again.
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 3);
  // One from the first end of slot 1, one from its second, and one each for the free slot and the
  // id 9.
  EXPECT_EQ(Count(APPI_EDP_END_EDITOR_CNF), 4u);

  // The current one (5), then all (4): from the highest down.
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_CURRENT});
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 2);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  // -1 means that no editor is open, the state in which keys go straight to the MMI.
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, -1);
  Clear();
  Digit(5);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
}

TEST_F(EdpTest, PriorityAndResetCheckTheirSlot) {
  Init({.type = EDP_NUMERIC_EDIT, .text = "12"});
  Init({.type = EDP_NUMERIC_EDIT, .text = "34"});
  // Slots run from 0 to 3, so 4 is the first id out of range. Such ids get an error answer and
  // leave the current editor alone.
  for (u8 id : {4, 200}) {
    Request(APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ, {id});
    Request(APPI_EDP_RESET_EDITOR_REQ, {id});
  }
  EXPECT_EQ(Count(APPI_EDP_CHANGE_EDITOR_PRIORITY_ERR), 2u);
  EXPECT_EQ(Count(APPI_EDP_RESET_EDITOR_ERR), 2u);
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 1);
  // A free slot keeps its blocking report.
  din3_GdClearReports();
  Request(APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ, {3});
  Request(APPI_EDP_RESET_EDITOR_REQ, {2});
  // Slots 3 and 2 are in range but free: each request leaves one system report, in the order of
  // sending.
  ASSERT_EQ(din3_GdReportCount(), 2u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x67000803u);
  EXPECT_EQ(din3_GdReport(1).v_Code, 0x67000B02u);
  din3_GdClearReports();
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, 1);

  Request(APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ, {0});
  const Msg* p = Last(APPI_EDP_CHANGE_EDITOR_PRIORITY_CNF);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bytes.size(), 16u);
  EXPECT_EQ(p->at(12), 0);
  Request(APPI_EDP_RESET_EDITOR_REQ, {0});
  const Msg* r = Last(APPI_EDP_RESET_EDITOR_CNF);
  ASSERT_NE(r, nullptr);
  // Reset empties the text but keeps the editor, whose status then is empty.
  EXPECT_EQ(r->str(32), "");
  EXPECT_EQ(r->at(17), EDP_EMPTY);
}

TEST_F(EdpTest, InitialStringIsCutAtCharacters) {
  struct Case {
    u8 conv;
    // What the limit counts depends on the conversion. UNICODE counts characters: 3 keeps "a", "é"
    // and "b". UTF8 counts bytes: 4 keeps the same text as 1 + 2 + 1, while 3 stops at "ab", since
    // half of the "é" may not remain. SMS with 2 keeps six letters.
    u16 max;
    std::string in, out;
  } cases[] = {
      {EDP_CONV_UNICODE, 3, "a\xC3\xA9" "b\xE2\x82\xAC" "c", "a\xC3\xA9" "b"},
      {EDP_CONV_UNICODE, 9, "a\xC3\xA9", "a\xC3\xA9"},
      {EDP_CONV_UTF8, 4, "a\xC3\xA9" "b\xE2\x82\xAC", "a\xC3\xA9" "b"},
      {EDP_CONV_UTF8, 3, "ab\xC3\xA9", "ab"},
      {EDP_CONV_ALPHAID, 4, "abcdef", "abcd"},
      {EDP_CONV_ALPHAID, 5, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "\xE4\xB8\xAD\xE6\x96\x87"},
      {EDP_CONV_SMS, 2, "abcdefgh", "abcdef"},
      {EDP_CONV_GSMCODE, 1, "ab\xE2\x82\xAC", "ab"},
  };
  for (const Case& c : cases) {
    Init({.type = EDP_NUMERIC_EDIT, .max = c.max, .text = c.in, .conv = c.conv});
    EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->str(30), c.out) << int{c.conv} << " " << c.in;
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
  // No terminator within the 1001 bytes: cut at 1000.
  Init({.type = EDP_NUMERIC_EDIT, .max = 2000, .text = std::string(1100, '9'), .conv = EDP_CONV_SMS});
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->str(30), std::string(1000, '9'));
  // Full although the limit of 2000 is far off: the 1000 bytes of text room are used up.
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at(18), EDP_FULL);
}

TEST_F(EdpTest, RefusedInitsChangeNothing) {
  Init({.type = EDP_NOT_EDIT});
  Init({.type = 99});
  Init({.type = EDP_NUMERIC_EDIT, .max = 60000});
  // One each for the empty type, a type out of range and a limit that is too large. None of them
  // may take a slot.
  EXPECT_EQ(Count(APPI_EDP_INIT_EDITOR_ERR), 3u);
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, -1);
}

TEST_F(EdpTest, StatusByLengthAndLimits) {
  struct Case {
    // A minimum of 0xFFFF means none, and the status is then empty, normal or full. With a minimum
    // of 3, "12" gives END_OF_VALIDATION, too short to be confirmed, and "123" gives
    // START_OF_VALIDATION.
    u16 max, min;
    std::string text;
    u8 status;
  } cases[] = {
      {5, 0xFFFF, "", EDP_EMPTY},          {5, 0xFFFF, "123", EDP_NORMAL},
      {5, 0xFFFF, "12345", EDP_FULL},      {5, 3, "12", EDP_END_OF_VALIDATION},
      {5, 3, "123", EDP_START_OF_VALIDATION},
  };
  for (const Case& c : cases) {
    Init({.type = EDP_NUMERIC_EDIT, .max = c.max, .min = c.min, .text = c.text});
    EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at(18), c.status) << c.text;
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(EdpTest, AddressStatusByTheCursor) {
  struct Case {
    std::string text;
    u16 cursor;
    u8 status;
  } cases[] = {
      {"0.0.0.0", 0, EDP_EMPTY},        {"192.168.1.1", 2, EDP_NORMAL}, {"192.168.1.1", 3, EDP_FULL},
      {"192.168.1.1", 4, EDP_NORMAL},   {"10.0.0.255", 5, EDP_NORMAL},  {"10.0.0.255", 10, EDP_FULL},
      {"10.0.0.255", 9, EDP_NORMAL},
  };
  for (const Case& c : cases) {
    Init({.type = EDP_IP_ADDRESS_EDIT, .max = 15, .text = c.text});
    edp0_SetCursorPos(c.cursor, c.cursor);
    EXPECT_EQ(edp0_GetCursorPos(), c.cursor);
    // Making the editor active again changes no text, but its confirmation carries the status
    // worked out for the new cursor, at byte 22.
    Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_ACTIF});
    const Msg* m = Last(APPI_EDP_CHANGE_EDITOR_STATE_CNF);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->at(22), c.status) << c.text << " at " << c.cursor;
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(EdpTest, BigEditorsAreFullAtTheEchoSize) {
  Init({.type = EDP_NUMERIC_EDIT, .max = 1500, .text = std::string(999, '1'), .conv = EDP_CONV_SMS});
  // The first 2 brings the text to 1000 bytes; the second finds it full and is reported as not
  // processed.
  Digits("22");
  EXPECT_EQ(Echo(), std::string(999, '1') + "2");
  EXPECT_EQ(EchoStatus(), EDP_FULL);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  // Multi-tap: a two-byte letter never pushes the text past 1000 bytes.
  Init({.type = EDP_ALPHANUMERIC_EDIT, .max = 1500, .text = std::string(999, 'a'), .conv = EDP_CONV_SMS});
  // Twelve taps go past the plain letters of key 2 into accented ones, which take two bytes: 999 +
  // 2 would be 1001.
  for (int i = 0; i < 12; ++i) Digit(2);
  EXPECT_LE(Echo().size(), 1000u);
}

// ---------------------------------------------------------------- keys and requests

TEST_F(EdpTest, KeysOutsideAnEditor) {
  Digit(5);
  FromKeyboard(0x1F02, {3, 5});
  FromKeyboard(0x1F04, {3, 5});
  // With no editor the digit still reaches the MMI, marked as not an editor's key; the press and
  // release events pass as well.
  EXPECT_EQ(Bytes(Last(APPI_EDP_KEY_INFO_IND)->bytes.begin() + 12, Last(APPI_EDP_KEY_INFO_IND)->bytes.end()),
            (Bytes{3, 0, 5, 1}));
  EXPECT_EQ(Count(APPI_EDP_KEY_PRESSED_IND), 1u);
  EXPECT_EQ(Count(APPI_EDP_KEY_RELEASED_IND), 1u);

  Init({.type = EDP_NUMERIC_EDIT, .text = ""});
  struct Case {
    u8 key, digit, press;
    // Key, press, digit and result. A last byte of 0 means that the editor owns the key but could
    // do nothing with it, 1 that the key is not its own. Short and long clear both leave as key 1
    // with press 1.
    Bytes out;
  } cases[] = {
      {EDP_KEY_STAR, 0, 0, {3, 0, 11, 1}},          // no star in a numeric editor
      {EDP_KEY_CLEAR, 0, 0, {1, 1, 0, 0}},          // short clear on an empty field
      {EDP_KEY_CLEAR_LONG, 0, 1, {1, 1, 0, 0}},     // long clear on an empty field
      {K_INFO, 0, 0, {3, 0, 0, 1}},                 // no digit value
      {K_INFO, 44, 0, {3, 0, 44, 1}},               // digit value out of range
      {13, 0, 0, {13, 0, 0, 1}},                    // OK
  };
  for (const Case& c : cases) {
    Clear();
    Key(c.key, c.digit, c.press);
    const Msg* k = Last(APPI_EDP_KEY_INFO_IND);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Bytes(k->bytes.begin() + 12, k->bytes.end()), c.out) << int{c.key};
    EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  }
  // Suspended: every key goes out as not the editor's.
  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_SUSPENDED});
  // Suspending is not confirmed, unlike the plain change back to active.
  EXPECT_EQ(Count(APPI_EDP_CHANGE_EDITOR_STATE_CNF), 0u);
  Clear();
  Digit(4);
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
}

TEST_F(EdpTest, StateCapsTimeoutAndAccessLevel) {
  // No editor is open yet, so the state and caps requests are refused.
  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_ACTIF});
  EXPECT_EQ(Count(APPI_EDP_CHANGE_EDITOR_STATE_ERR), 1u);
  Request(APPI_EDP_CHANGE_CAPS_MODE_REQ, {2});
  EXPECT_EQ(Count(APPI_EDP_CHANGE_CAPS_MODE_ERR), 1u);

  Init({.type = EDP_NUMERIC_EDIT, .text = "42"});
  Request(APPI_EDP_CHANGE_CAPS_MODE_REQ, {2});
  // A numeric editor has no letter case, so this is refused too and the count rises to 2.
  EXPECT_EQ(Count(APPI_EDP_CHANGE_CAPS_MODE_ERR), 2u);
  Request(APPI_EDP_STOP_ALPHANUM_TIMEOUT_REQ, {0});
  // Without multi-tap there is no letter timer to stop, and the request stays unanswered.
  EXPECT_EQ(Count(APPI_EDP_STOP_ALPHANUM_TIMEOUT_CNF), 0u);

  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_SUSPENDED});
  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_ACTIF_NOCNF});
  EXPECT_EQ(Count(APPI_EDP_CHANGE_EDITOR_STATE_CNF), 0u);
  Digit(1);
  // The digit is taken, which shows that the silent change did reactivate the editor.
  EXPECT_EQ(Echo(), "421");
  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {0, EDP_EDITOR_ACTIF});
  const Msg* s = Last(APPI_EDP_CHANGE_EDITOR_STATE_CNF);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bytes.size(), 1036u);
  EXPECT_EQ(s->at(12), 1);    // state
  EXPECT_EQ(s->at16(14), 3);  // cursor
  EXPECT_EQ(s->at(18), 0);    // composition length
  EXPECT_EQ(s->at16(20), 3);  // input length
  EXPECT_EQ(s->str(34), "421");
  // A slot without editor.
  Request(APPI_EDP_CHANGE_EDITOR_STATE_REQ, {3, EDP_EDITOR_ACTIF});
  EXPECT_EQ(Count(APPI_EDP_CHANGE_EDITOR_STATE_ERR), 2u);

  Init({.type = EDP_ALPHANUMERIC_EDIT});
  Request(APPI_EDP_CHANGE_CAPS_MODE_REQ, {3});
  EXPECT_EQ(Count(APPI_EDP_CHANGE_CAPS_MODE_CNF), 1u);
  // Slot 1, because the numeric editor is still open in slot 0.
  EXPECT_EQ(p_edp_Data->s_edp_Editor[1].v_MaskType, 3);

  EXPECT_EQ(p_edp_Data->v_access_level, 2);
  // Built by hand because this message has no APPI header: eight header bytes, then the new access
  // level as the only body byte.
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(9));
  m->v_Length = 9;
  reinterpret_cast<u8*>(m)[8] = 4;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MAT), rtk_MakeIdentity(0, PROCESS_EDP), 0x3D03, m);
  EXPECT_EQ(p_edp_Data->v_access_level, 4);

  Request(APPI_EDP_DIFF_KBD_EVENT_REQ, {1});
  Request(APPI_EDP_DIFF_KBD_EVENT_REQ, {1}, PROCESS_STK);
  Request(APPI_EDP_DIFF_KBD_EVENT_REQ, {0});
  // The 2 that remains is the second sender's request: the first sender's withdrawal must not
  // cancel it.
  EXPECT_EQ(p_edp_Data->v_edp_DiffRequired, 2);
}

// ---------------------------------------------------------------- multi-tap

TEST_F(EdpTest, MultiTapCyclesInPlaceAndCommitsAtTheTimeout) {
  Init({.type = EDP_ALPHANUMERIC_EDIT, .mask = 1});
  Clear();
  for (const char* want : {"A", "B", "C"}) {
    Digit(2);
    EXPECT_EQ(Echo(), want);
    // 0xFFFF tells the MMI that the last letter is still open and the next tap may replace it.
    EXPECT_EQ(EchoCursor(), 0xFFFF);
  }
  Clear();
  // The timer is set to 109 ticks and expires in the tick after the 109th, so 108 must stay silent
  // and two more must be enough.
  Tick(108);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  Tick(2);
  EXPECT_EQ(Echo(), "C");
  EXPECT_EQ(EchoCursor(), 1);
  // 2 then 3: the first letter is committed at once.
  Digit(2);
  Digit(3);
  // "a" is fixed by the change of key and "d" is still open. Both are lower case because they do
  // not begin a sentence.
  EXPECT_EQ(Echo(), "Cad");
  Request(APPI_EDP_STOP_ALPHANUM_TIMEOUT_REQ, {0});
  const Msg* s = Last(APPI_EDP_STOP_ALPHANUM_TIMEOUT_CNF);
  ASSERT_NE(s, nullptr);
  // Stopping the timer fixes the open letter, so the cursor is a real position again.
  EXPECT_EQ(s->at16(12), 3);
  Clear();
  Tick(200);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u) << "the timer was stopped";
}

TEST_F(EdpTest, MultiTapCaseRules) {
  struct Case {
    // As the rows show, 1 gives a capital at the start and after ". " or "! ", 0 after a space, 2
    // in the middle of a word too, and 3 a small letter even at the start.
    u8 mask;
    std::string text, out;
  } cases[] = {
      {1, "", "A"},        {1, "Hi. ", "Hi. A"}, {1, "Hi ", "Hi a"}, {1, "Oh! ", "Oh! A"},
      {0, "hi ", "hi A"},  {0, "hi", "hia"},     {3, "", "a"},       {2, "ab", "abA"},
  };
  for (const Case& c : cases) {
    Init({.type = EDP_ALPHANUMERIC_EDIT, .mask = c.mask, .text = c.text});
    Digit(2);
    EXPECT_EQ(Echo(), c.out) << int{c.mask} << " '" << c.text << "'";
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(EdpTest, MultiTapLinesRecordsAndMoves) {
  Init({.type = EDP_ALPHANUMERIC_EDIT, .mask = 3, .text = "ab"});
  Key(7);
  // At the end of the text the right key adds a space; behind that space it has nothing more to do
  // and is passed on as not processed.
  EXPECT_EQ(Echo(), "ab ");
  EXPECT_EQ(EchoCursor(), 3);
  Clear();
  Key(7);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  // Fifth letter of key 2 in lower case: a GSM letter as UTF-8.
  for (int i = 0; i < 5; ++i) Digit(2);
  EXPECT_EQ(Echo(), "ab \xC3\xA0");
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
  // Key 1's whole line, then the space again.
  Key(6);  // commits and moves onto the accented letter
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  Init({.type = EDP_ALPHANUMERIC_EDIT, .mask = 3});
  // Key 1 has 14 characters, so the 14th tap shows the last one and the 15th wraps to the first.
  for (int i = 0; i < 14; ++i) Digit(1);
  EXPECT_EQ(Echo(), "\xC2\xA5");
  Digit(1);
  EXPECT_EQ(Echo(), " ");
  // A character outside the tables becomes a space.
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  Init({.type = EDP_ALPHANUMERIC_EDIT, .text = "x\xE4\xB8\xADy"});
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->str(30), "x y");
  // Clear removes the character before the cursor; upper case on request.
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Echo(), "x ");
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  Init({.type = EDP_ALPHANUMERIC_EDIT, .mask = 3, .text = "ab", .lower = 21, .upper = 20});
  Key(20);
  // The case key changes the letter before the cursor. Pressed again it finds a capital already
  // and is reported as not processed.
  EXPECT_EQ(Echo(), "aB");
  Key(20);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Key(21);
  EXPECT_EQ(Echo(), "ab");
}

// ---------------------------------------------------------------- numeric and phone

TEST_F(EdpTest, NumericAndPriceEditors) {
  Init({.type = EDP_NUMERIC_EDIT, .max = 1, .text = "5"});
  Digit(7);
  // With a limit of 1 a new digit replaces the old one instead of being refused.
  EXPECT_EQ(Echo(), "7");
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});

  Init({.type = EDP_NUMERIC_EDIT, .text = "123"});
  Key(6, 0, EDP_PRESS_LONG);
  EXPECT_EQ(EchoCursor(), 0);
  Key(EDP_KEY_CLEAR);
  // With the cursor at 0 there is nothing to its left, so a numeric editor removes the character
  // behind it, the 1.
  EXPECT_EQ(Echo(), "23");
  Key(7);
  Key(EDP_KEY_CLEAR_LONG, 0, EDP_PRESS_LONG);
  // The cursor was moved behind the 2 first: a long clear empties the whole field, not just the
  // part before the cursor.
  EXPECT_EQ(Echo(), "");
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});

  Init({.type = EDP_PUCT_EDIT, .text = "1"});
  Key(EDP_KEY_HASH);
  Digit(5);
  // Hash types the decimal point. A price takes only one, so the second hash brings tone 80 and no
  // echo.
  EXPECT_EQ(Echo(), "1.5");
  Clear();
  Key(EDP_KEY_HASH);
  EXPECT_EQ(g_Tones, (std::vector<u8>{80}));
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
}

TEST_F(EdpTest, DialEditors) {
  Init({.type = EDP_DIAL_PREP_EDIT});
  // Digit value 10 is the 0 key. Its short press types "0" and the long press that follows turns
  // it into "+", but only at the start of the number: behind "+12" the "0" stays.
  Digit(10);
  Digit(10, EDP_PRESS_LONG);
  EXPECT_EQ(Echo(), "+");
  Digits("12");
  Digit(10);
  Digit(10, EDP_PRESS_LONG);
  EXPECT_EQ(Echo(), "+120");
  Key(EDP_KEY_STAR, 0);
  Key(EDP_KEY_STAR, 0, EDP_PRESS_LONG);
  // The star is typed first and then replaced by "P" when the press becomes long.
  EXPECT_EQ(Echo(), "+120P");
  // The clear at the cursor 0 of a dial field is forwarded.
  Key(6, 0, EDP_PRESS_LONG);
  Clear();
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});

  // Restricted: the initial digits stay.
  Init({.type = EDP_PHONE_NUMBER_RESTRICTED_EDIT, .text = "123"});
  Clear();
  Key(EDP_KEY_CLEAR);
  // The initial "123" is protected: clear cannot remove it and the left key cannot move into it.
  // Only the "4" typed later can be deleted.
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Key(6);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  Digit(4);
  EXPECT_EQ(Echo(), "1234");
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Echo(), "123");
  Clear();
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});

  // A "?" in the initial number takes the next digit, cursor then at the end.
  Init({.type = EDP_PHONE_NUMBER_EDIT, .text = "12?4"});
  // The cursor waits on the "?" instead of behind the text.
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(12), 2);
  Digit(9);
  EXPECT_EQ(Echo(), "1294");
  EXPECT_EQ(EchoCursor(), 4);
}

TEST_F(EdpTest, PasswordEditor) {
  Init({.type = EDP_PASSWORD_EDIT, .max = 8, .min = 4, .pin = 1});
  Digits("123");
  EXPECT_EQ(Echo(), "123");
  EXPECT_EQ(EchoStatus(), EDP_END_OF_VALIDATION);
  Clear();
  Key(EDP_KEY_HASH);
  // Three digits are below the minimum of 4, so hash does not confirm. After the fourth the same
  // key reports a valid password.
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Digit(4);
  Key(EDP_KEY_HASH);
  const Msg* a = Last(APPI_EDP_ACTIVATION_INT_IND);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->at(12), EDP_AUTO_PASSWORD_VALID);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  // PUK: star starts a code entry that may grow by 40.
  Init({.type = EDP_PASSWORD_EDIT, .max = 8, .pin = 17});
  Key(EDP_KEY_STAR);
  Digits("0512345678");
  // Eleven characters stand in a field limited to 8, which the star at the start makes possible.
  EXPECT_EQ(Echo(), "*0512345678");
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Echo(), "*051234567");
}

// ---------------------------------------------------------------- date, time, calculator, conversion

struct TypedCase {
  const char* what;
  Editor editor;
  u8 date_format, time_format;
  // A space is no key; it only sets the digit apart that is expected to be refused.
  std::string keys;
  std::string echo;
  // The cursor of the last echo; a row without keys has no echo and its value is not compared.
  u16 cursor;
  // True when the last key changed nothing and was passed to the MMI instead.
  bool last_refused;
};

TEST_F(EdpTest, TimeAndDateEditors) {
  // Each digit is checked as it is typed. For "24" the 2 is taken and the 4 refused, since hour 24
  // does not exist, which leaves the cursor at 1. For 31 April the 4 is refused because only
  // longer months can follow 31. In 29 February 2023 the last 3 is refused, while 2024, a leap
  // year, passes. A complete entry returns the cursor to 0.
  const TypedCase cases[] = {
      {"24h 24", {.type = EDP_TIME_EDIT, .max = 5}, 0, 0, "24", "2 :  ", 1, true},
      {"24h 19", {.type = EDP_TIME_EDIT, .max = 5}, 0, 0, "19", "19:  ", 3, false},
      {"24h wraps", {.type = EDP_TIME_EDIT, .max = 5}, 0, 0, "1945", "19:45", 0, false},
      {"12h 00", {.type = EDP_TIME_EDIT, .max = 5}, 0, 1, "00", "0 :  ", 1, true},
      {"12h 10", {.type = EDP_TIME_EDIT, .max = 5}, 0, 1, "10", "10:  ", 3, false},
      {"time init", {.type = EDP_TIME_EDIT, .max = 5, .text = "7:5"}, 0, 0, "", "07:05", 0, false},
      {"31 April", {.type = EDP_DATE_EDIT, .max = 10}, 0, 0, "3104", "31/0 /    ", 4, true},
      {"29 Feb 2023", {.type = EDP_DATE_EDIT, .max = 10}, 0, 0, "290220233", "29/02/202 ", 9, true},
      {"29 Feb 2024", {.type = EDP_DATE_EDIT, .max = 10}, 0, 0, "29022024", "29/02/2024", 0, false},
      {"mask 2 1985", {.type = EDP_DATE_EDIT, .mask = 2, .max = 10}, 0, 0, "010119 8", "01/01/19  ", 8, true},
      {"mask 2 1995", {.type = EDP_DATE_EDIT, .mask = 2, .max = 10}, 0, 0, "01011995", "01/01/1995", 0, false},
      {"mask 2 2030", {.type = EDP_DATE_EDIT, .mask = 2, .max = 10}, 0, 0, "0101203", "01/01/20  ", 8, true},
      {"ymd", {.type = EDP_DATE_EDIT, .max = 10}, 1, 0, "20240229", "2024/02/29", 0, false},
      {"date init", {.type = EDP_DATE_EDIT, .max = 10, .text = "1/2/2001"}, 0, 0, "", "01/02/2001", 0, false},
  };
  for (const TypedCase& c : cases) {
    DateFormat = c.date_format;
    TimeFormat = c.time_format;
    Init(c.editor);
    const Msg* pl_Cnf = Last(APPI_EDP_INIT_EDITOR_CNF);
    ASSERT_NE(pl_Cnf, nullptr) << c.what;
    // Copied before Clear drops the message: rows without keys get no echo, so the text of the
    // confirmation is judged instead.
    const std::string vl_Initial = pl_Cnf->str(30);
    Clear();
    for (char k : c.keys) {
      if (k == ' ') continue;
      // Key 0 is sent as the digit value 10.
      Digit(k == '0' ? 10 : static_cast<u8>(k - '0'));
    }
    const Msg* e = Last(APPI_EDP_EDITOR_ECHO_IND);
    const std::string vl_Text = e != nullptr ? e->str(32) : vl_Initial;
    EXPECT_EQ(vl_Text, c.echo) << c.what;
    if (e != nullptr) {
      EXPECT_EQ(e->at16(12), c.cursor) << c.what;
    }
    EXPECT_EQ(!g_ToMmi.empty() && g_ToMmi.back().op == APPI_EDP_KEY_INFO_IND, c.last_refused) << c.what;
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
  // The formats are globals and would otherwise carry over into later tests.
  DateFormat = TimeFormat = 0;
}

TEST_F(EdpTest, TimeMovesAndSteppedTime) {
  Init({.type = EDP_TIME_EDIT, .max = 5, .text = "12:30"});
  Key(7);
  Key(7);
  // From 0 to 1, then over the colon at 2 to 3; the way back skips it too.
  EXPECT_EQ(EchoCursor(), 3);
  Key(6);
  EXPECT_EQ(EchoCursor(), 1);
  Key(7, 0, EDP_PRESS_LONG);
  EXPECT_EQ(EchoCursor(), 4);
  Clear();
  Key(7);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_PROCESSED);
  Key(EDP_KEY_CLEAR);  // no clear function: rewritten and not the editor's
  EXPECT_EQ(Bytes(Last(APPI_EDP_KEY_INFO_IND)->bytes.begin() + 12, Last(APPI_EDP_KEY_INFO_IND)->bytes.end()),
            (Bytes{1, 1, 0, 1}));
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});

  Init({.type = EDP_TIME_AUTO_INC_DEC_EDIT, .max = 5, .text = "23:59"});
  Key(7);
  // Stepping past 23:59 wraps round midnight, and the left key steps back the same way.
  EXPECT_EQ(Echo(), "00:00");
  Key(6);
  EXPECT_EQ(Echo(), "23:59");
  Digit(5);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
}

TEST_F(EdpTest, Calculator) {
  Init({.type = EDP_CALCULATOR, .max = 50});
  Digit(1);
  Key(EDP_KEY_HASH);
  Key(EDP_KEY_HASH);
  // The first hash puts "+" behind the number, the second replaces it with "-".
  EXPECT_EQ(Echo(), "1-");
  EXPECT_EQ(edp1_GetCurCalculatorState(EDP_CALCULATOR_CUROPERATOR), 1);
  EXPECT_EQ(edp1_GetCurCalculatorState(EDP_CALCULATOR_FOPERATOR), 1);
  Key(EDP_KEY_STAR);
  // A new number may start with a point, but it can hold only one: the next star brings tone 80
  // and leaves the text alone.
  EXPECT_EQ(Echo(), "1-.");
  EXPECT_EQ(edp1_GetCurCalculatorState(EDP_CALCULATOR_FPOINT), 1);
  Clear();
  Key(EDP_KEY_STAR);
  EXPECT_EQ(g_Tones, (std::vector<u8>{80}));
  EXPECT_EQ(Echo(), "1-.");
  // A result shown: hash continues from it, a digit starts anew.
  std::snprintf(CalculatorResultString, sizeof CalculatorResultString, "42");
  // Together with the string above, this stands in for a finished calculation. The next key
  // decides: an operator goes on from "42", a digit drops the "7" and clears the flag.
  fCalculatorResult = 1;
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Echo(), "42+");
  std::snprintf(CalculatorResultString, sizeof CalculatorResultString, "7");
  fCalculatorResult = 1;
  Digit(3);
  EXPECT_EQ(Echo(), "3");
  EXPECT_EQ(fCalculatorResult, 0);
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Echo(), "");
}

TEST_F(EdpTest, Conversion) {
  Init({.type = EDP_CONVERSION, .max = 15});
  edp1_SetCurConversionType(EDP_TEMPERATURE);
  edp1_SetCurConversionFocus(EDP_CONVERSION_FOCUS_EDITOR);
  Digits("12");
  Key(EDP_KEY_HASH);
  // For a temperature, hash switches the sign. The cursor moves with the text, from 2 to 3.
  EXPECT_EQ(Echo(), "-12");
  EXPECT_EQ(EchoCursor(), 3);
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Echo(), "12");
  Key(EDP_KEY_STAR);
  Key(EDP_KEY_STAR);
  EXPECT_EQ(Echo(), "12.");
  // With the focus on a spin field every key is refused or forwarded.
  edp1_SetCurConversionFocus(EDP_CONVERSION_FOCUS_SPIN1);
  Clear();
  Digits("5*#");
  Key(EDP_KEY_CLEAR);
  Key(6);
  Key(7);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  // The digit, the star and the hash are refused with one tone each; clear, left and right are the
  // three keys passed on to the MMI.
  EXPECT_EQ(g_Tones, (std::vector<u8>{80, 80, 80}));
  EXPECT_EQ(Count(APPI_EDP_KEY_INFO_IND), 3u);
  edp1_SetCurConversionFocus(EDP_CONVERSION_FOCUS_EDITOR);
}

// Every echoed string decodes as UTF-8 with Python's strict codec.
class Utf8Check : public ::testing::Environment {
 public:
  // Runs once after the last test, so one Python process checks the strings of all tests together.
  void TearDown() override {
    if (g_Echoed.empty()) return;
    FILE* p = popen("python3 -c \"import sys; [l.decode('utf-8', 'strict') for l in sys.stdin.buffer.read().split(b'\\0')]\" 2>&1", "w");
    if (p == nullptr) {
      std::printf("python3 missing: UTF-8 check skipped\n");
      return;
    }
    for (const std::string& s : g_Echoed) {
      std::fwrite(s.data(), 1, s.size(), p);
      // A zero byte ends each string; the script splits its input there, as an echoed text cannot
      // contain one.
      std::fputc(0, p);
    }
    const int rc = pclose(p);
    // Strict decoding raises an exception at the first bad byte, which ends Python with a non-zero
    // status.
    EXPECT_EQ(rc, 0) << "an echoed string is not UTF-8 (" << g_Echoed.size() << " strings)";
  }
};
// Set up at static initialisation so that the environment is registered before the tests start.
// The framework owns the object and deletes it.
const auto* k_Utf8Check = ::testing::AddGlobalTestEnvironment(new Utf8Check);

}  // namespace
}  // namespace edptest

namespace edptest {
namespace {

// The framework's line moves read and set the editor process's own cursor
// (registered at the process's start), not the input box's index.
TEST_F(EdpTest, LineMovesOfTheDisplayMoveTheEditorsCursor) {
  const char* const k_Text = "aaaaaaaabbbbbbbb";
  Init({.type = EDP_ALPHANUMERIC_EDIT, .max = 40, .text = k_Text});
  // Position 12 is the second line of eight, column 4. One line up is 12 - 8 = 4, and one line
  // down leads back to 12.
  edp0_SetCursorPos(12, 12);
  u16 vl_Index = 0;  // the box's own index, not where the editor is
  EXPECT_EQ(LookLineMove(k_Text, 8, true, &vl_Index), 1);
  // The move writes the new place to the box's index as well; starting from that index, 0, it
  // could not have reached 4.
  EXPECT_EQ(vl_Index, 4);
  EXPECT_EQ(edp0_GetCursorPos(), 4);
  EXPECT_EQ(LookLineMove(k_Text, 8, false, &vl_Index), 1);
  EXPECT_EQ(edp0_GetCursorPos(), 12);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
}

}  // namespace
}  // namespace edptest
