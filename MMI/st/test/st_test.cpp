// The toolkit screens module on the supervisor fixture: commands through
// the indication entry (copies, texts, item lists, refusals), the answers
// the toolkit process gets, the reply, conditions and actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lk8nav.h"
#include "lk9dsptext.h"
#include "look.h"
#include "spvtest.h"
#include "stalpha.h"
#include "stint.h"

namespace {

using Bytes = std::vector<u8>;

// A GSM or UCS2 (0x80 form) alpha identifier.
Bytes Ucs2(const std::u16string& s) {
  // The second byte counts characters, not bytes, and each character follows high byte first:
  // u"OK" becomes 80 02 00 4F 00 4B, six bytes. The count is cut to one byte, so a string here
  // must stay within 255 characters.
  Bytes b{0x80, static_cast<u8>(s.size())};
  for (char16_t c : s) b.push_back(static_cast<u8>(c >> 8)), b.push_back(static_cast<u8>(c));
  return b;
}

// Calls the module's entries directly, without a booted handset: Ind hands in a command, If asks a
// condition, Task runs an action and Bs triggers an answer, which Sent then reads back. The module
// keeps its state in globals between these calls, so their order within a test is part of what is
// tested.
class St : public spvtest::SpvTest {
 protected:
  // The module's state and the look's are process globals, so whatever an earlier test left in the
  // flags, the key information or the item chain has to be reset here before the next one starts.
  void SetUp() override {
    SpvTest::SetUp();
    lk3_0InitEditBuffer();
    st0_0init();
    gs_look.v_flag = 0;
    gv_KeyInfo = 0;
    p_stk_ItemObjects = nullptr;
  }
  // Both item lists and the edit buffers go back to the pool before Held() is read. A block still
  // held after that was leaked by the command under test, and the check has to run before the base
  // fixture is torn down.
  void TearDown() override {
    st1_FreeSelectItemList();
    st1_FreeSetupMenuList();
    p_stk_ItemObjects = nullptr;
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    EXPECT_EQ(Held(), 0) << "pool blocks kept";
    SpvTest::TearDown();
  }
  // An indication of record T, cut to vp_Length bytes when given.
  template <typename T>
  static void Ind(u16 vp_Code, const T& body, u16 vp_Length = sizeof(T)) {
    // The block is always as large as T, even when vp_Length claims less, so a short message is
    // simulated by its header alone. The length is written after the copy, because the copy
    // overwrites the header. The block is released as soon as the entry returns, so the globals a
    // test reads afterwards cannot rely on it.
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &body, sizeof(T));
    m->v_Length = vp_Length;
    const t_mcc i = {MCC_IP, SG_ST, vp_Code, 0, 0, nullptr, 0};
    st0_3ip(rtk_PtrToU32(m), &i);
    RtkReleaseMemory(m);
  }
  // The conditions compare the module's state with a3, so asking with 1 tests for "set" and asking
  // with 0 tests for "not set"; a true result for 0 is not a failure.
  static bool If(u16 code, u16 a3 = 1) {
    const t_mcc m = {MCC_IF, SG_ST, code, a3, 0, nullptr, 0};
    return st0_4if(0, &m);
  }
  static void Task(u16 code, u16 a3 = 0, u16 a4 = 0) {
    const t_mcc m = {MCC_TASK, SG_ST, code, a3, a4, nullptr, 0};
    st0_5task(&m);
  }
  static void Bs(u16 code, u16 a3 = 0) {
    const t_mcc m = {MCC_BS, SG_ST, code, a3, 0, nullptr, 0};
    st0_1bs(&m);
  }
  // Starts from a fresh edit buffer, so the text replaces what was typed before instead of joining
  // it. Characters outside ASCII are given as UTF-8.
  static void Typed(const std::string& s) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(s.c_str());
  }
  // When nothing was sent, the failure is recorded and an empty record returned, so the caller can
  // go on without a null check. Callers that index far into the body assert the size first.
  const spvtest::Received& Sent(t_OperationType op) {
    const auto* r = Last(PROCESS_STK, op);
    EXPECT_NE(r, nullptr) << std::hex << op;
    static spvtest::Received none{};
    return r != nullptr ? *r : none;
  }
  // The SELECT ITEM or SET UP MENU items, chained as the toolkit keeps them.
  struct Item {
    u8 id;
    Bytes text;
    u8 alphabet = UPV_ALPHABET_GSM;
  };
  // The chain's nodes point into the text buffers of m_Items and at each other inside m_Chain.
  // Both must therefore outlive every indication that walks the chain, and neither may be resized
  // once Chain has linked them.
  std::vector<Item> m_Items;
  std::vector<t_stk_ItemObject> m_Chain;
  void Chain(std::vector<Item> items) {
    m_Items = std::move(items);
    m_Chain.assign(m_Items.size(), {});
    for (size_t i = 0; i < m_Items.size(); ++i) {
      const Item& it = m_Items[i];
      // The first word packs the id into the top byte, the alphabet into the next and the text's
      // length in bytes into the low 16 bits. A three-byte text "Two" with id 2 has 2 on top and 3
      // at the bottom. The last node links to null, which ends the chain.
      m_Chain[i] = {static_cast<u32>(it.id) << 24 | static_cast<u32>(it.alphabet) << 16 |
                        static_cast<u32>(it.text.size()),
                    it.text.data(), 0, i + 1 < m_Items.size() ? &m_Chain[i + 1] : nullptr};
    }
    p_stk_ItemObjects = m_Chain.empty() ? nullptr : &m_Chain[0];
  }
  static Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }
  // The count is passed separately from the chain, so a test can announce more items than are
  // linked and see the command refused.
  static t_stk_AppiSelectItemInd List(u8 n, const t_upv_AlphaId& title, u8 cmd = 7) {
    t_stk_AppiSelectItemInd s{};
    s.v_CommandNumber = cmd;
    s.v_NumberOfItem = n;
    s.s_AlphaId = title;
    return s;
  }
};

// ---------------------------------------------------------------- answers with text

TEST_F(St, GetInputInUcs2IsCutToTheCapOfItsMaximumAndTheEditorIsToldSo) {
  t_stk_AppiGetInputInd g{};
  g.v_CommandNumber = 4;
  g.v_ResponseAlphabet = UPV_ALPHABET_UCS2;
  g.v_MaxLength = 70;
  g.v_MinLength = 1;
  g.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(g.s_Text.a_Text, "Name?", 5);
  g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_GET_INPUT, g);
  EXPECT_FALSE(If(IF_ST_COMMAND_REFUSED));
  EXPECT_STREQ(ga_StPromptText, "Name?");
  // The action leaves the editor's limits in the two integer slots: the maximum in INTEGER1, the
  // minimum in INTEGER2. The maximum is already the capped one, 42 for a requested 70 in UCS2.
  Task(TASK_ST_WRITE_EB, 0, 1);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER1), 42) << "the editor takes no more than is sent";
  EXPECT_EQ(lk3_6ReadInteger(INTEGER2), 1);

  std::string s;
  // Fifty characters go past the cap of 42, writing the buffer directly instead of through the
  // editor's own limit, so the cut has to happen when the answer is built.
  for (int i = 0; i < 50; ++i) s += "\xe4\xb8\xad";  // U+4E2D
  Typed(s);
  Bs(BSRP_ST_GET_INPUT_RSP, 2);
  const auto& r = Sent(ST_GET_INPUT_RSP);
  ASSERT_EQ(r.bytes.size(), sizeof(t_stk_AppiGetInputRsp));
  EXPECT_EQ(r.appi(0), 4);
  EXPECT_EQ(r.appi(4), UPV_ALPHABET_UCS2);
  EXPECT_EQ(r.appi(5, 4), (Bytes{0x80, 42, 0x4E, 0x2D}));
  // The text starts at offset 5 with 0x80 and the count, so character i lies at 7 + 2i. The 42nd,
  // with i = 41, is at 89, and the terminator follows at 91.
  EXPECT_EQ(r.appi(5 + 2 + 2 * 41, 3), (Bytes{0x4E, 0x2D, 0xFF})) << "42 characters, then 0xFF";
}

TEST_F(St, InputCapsByMaximumLength) {
  struct Row {
    u16 max;
    bool ucs2;
    u16 cap;
  };
  // The caps do not rise steadily with the maximum: in UCS2, 90 gives 82 but 100 gives 70, and 70
  // gives only 42. A change to the function has to be checked against every row, not against one
  // ratio. The alphabet matters too: 40 gives 39 in GSM and 40 in UCS2.
  for (const Row& r : {Row{90, true, 82}, Row{118, true, 82}, Row{70, true, 42}, Row{100, true, 70},
                       Row{140, true, 70}, Row{158, true, 80}, Row{30, true, 29}, Row{40, false, 39},
                       Row{40, true, 40}, Row{20, false, 20}, Row{255, true, 136}, Row{255, false, 255}})
    EXPECT_EQ(st1_InputCap(r.max, r.ucs2), r.cap) << r.max << " ucs2 " << r.ucs2;
}

TEST_F(St, GetInputInGsmFallsBackToUcs2WhenATypedCharacterHasNoGsmForm) {
  t_stk_AppiGetInputInd g{};
  g.v_CommandNumber = 9;
  g.v_ResponseAlphabet = UPV_ALPHABET_GSM;
  g.v_MaxLength = 40;
  g.s_Text.v_Alphabet = g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_GET_INPUT, g);
  Typed("1234");
  Bs(BSRP_ST_GET_INPUT_RSP, 2);
  EXPECT_EQ(Sent(ST_GET_INPUT_RSP).appi(4, 6), (Bytes{UPV_ALPHABET_GSM, '1', '2', '3', '4', 0xFF}));
  // The same command is answered a second time, now with text that GSM cannot carry. The answer
  // names UCS2 although GSM was asked for, and its count is 19, not the 40 that the cap table
  // gives for a UCS2 request with this maximum.
  std::string s;
  for (int i = 0; i < 30; ++i) s += "\xe4\xb8\xad";
  Typed(s);
  Bs(BSRP_ST_GET_INPUT_RSP, 2);
  EXPECT_EQ(Sent(ST_GET_INPUT_RSP).appi(4, 3), (Bytes{UPV_ALPHABET_UCS2, 0x80, 19})) << "40 -> 19 characters";
}

TEST_F(St, GetInkeyAnswers) {
  t_stk_AppiGetInkeyInd k{};
  k.v_CommandNumber = 3;
  k.v_ResponseFormat = 2;
  k.v_IconId = 5;
  k.v_HelpInfo = 1;
  k.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(k.s_Text.a_Text, "Continue?", 9);
  // Yes and no are sent as the bare values 1 and 0 whatever the response alphabet, which is only
  // echoed in front of them. No 0xFF terminator follows, unlike in a typed answer.
  for (u8 alphabet : {u8{UPV_ALPHABET_GSM}, u8{UPV_ALPHABET_UCS2}, u8{UPV_ALPHABET_8BIT}}) {
    k.v_ResponseAlphabet = alphabet;
    Ind(IP_ST_GET_INKEY, k);
    Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_NO);
    const auto& no = Sent(ST_GET_INKEY_RSP);
    ASSERT_EQ(no.bytes.size(), sizeof(t_stk_AppiGetInkeyRsp));
    // The second byte is 2 because the command named an icon; a command without one gets 0. The
    // third stays 0 although help was offered, since the key information is still clear.
    EXPECT_EQ(no.appi(0, 7), (Bytes{3, 2, 0, 0, alphabet, 0x00, 0x00})) << "no: one byte 0, alphabet " << +alphabet;
    Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_YES);
    EXPECT_EQ(Sent(ST_GET_INKEY_RSP).appi(4, 2), (Bytes{alphabet, 0x01}));
  }
  // The help byte needs both halves: the command offers help and the key information shows that it
  // was asked for. With both present it becomes 1; MenuAndListsFromTheItemChain covers the key
  // without the offer.
  gv_KeyInfo = LK_K_INT;
  k.v_ResponseAlphabet = UPV_ALPHABET_GSM;
  Ind(IP_ST_GET_INKEY, k);
  Typed("7");
  Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_TEXT);
  EXPECT_EQ(Sent(ST_GET_INKEY_RSP).appi(2, 5), (Bytes{1, 0, UPV_ALPHABET_GSM, '7', 0xFF})) << "help asked by key 18";
  Typed("\xe4\xb8\xad");
  Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_TEXT);
  EXPECT_EQ(Sent(ST_GET_INKEY_RSP).appi(4, 5), (Bytes{UPV_ALPHABET_UCS2, 0x80, 1, 0x4E, 0x2D}));
}

// ---------------------------------------------------------------- commands

TEST_F(St, IdleTextRemovalWaitsForTheAction) {
  t_stk_AppiIdleTextInd t{};
  t.v_CommandNumber = 2;
  t.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(t.s_Text.a_Text, "Operator news", 13);
  Ind(IP_ST_SET_UP_IDLE_MODE_TEXT, t);
  EXPECT_STREQ(ga_StIdleText, "Operator news");
  EXPECT_FALSE(If(IF_ST_REMOVE_IDLE_TEXT, 1));
  EXPECT_EQ(gv_TypeofCommand, 0x28);
  t_stk_AppiIdleTextInd none{};
  // A text marked as having no alphabet is the request to remove the idle text. The indication
  // only makes the condition true; the text itself is cleared by the separate action, after which
  // the condition reads 0 again.
  none.s_Text.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_SET_UP_IDLE_MODE_TEXT, none);
  EXPECT_TRUE(If(IF_ST_REMOVE_IDLE_TEXT, 1));
  EXPECT_STREQ(ga_StIdleText, "Operator news") << "kept until the action";
  Task(TASK_ST_REMOVE_IDLE_TEXT);
  EXPECT_STREQ(ga_StIdleText, "");
  EXPECT_TRUE(If(IF_ST_REMOVE_IDLE_TEXT, 0));
}

TEST_F(St, SetupCallTexts) {
  struct Row {
    std::string alpha1, alpha2;
    bool has2;
    const char *prompt, *alpha_id2;
    u8 no_second;
  };
  // A missing first identifier and one holding a single space both give the default question and
  // leave the second text empty. A real first text also serves as the second when none was sent,
  // yet the "no second" mark stays 1, so the mark tells what the card sent, not whether
  // ga_AlphaId2 is filled.
  for (const Row& r : {Row{" ", "", false, "Confirm call?", "", 1}, Row{"", "", false, "Confirm call?", "", 1},
                       Row{"Call home", "", false, "Call home", "Call home", 1},
                       Row{" ", "Calling", true, "Confirm call?", "Calling", 0}}) {
    t_stk_AppiSetupCallInd c{};
    c.v_CommandNumber = 1;
    c.v_TypeOfCommand = 0x10;
    c.v_Confirmation = 1;
    c.s_AlphaId1 = Alpha(r.alpha1);
    // Clearing the presence turns the row with an empty string into an identifier that was not
    // sent at all.
    if (r.alpha1.empty()) c.s_AlphaId1.v_Presence = 0;
    if (r.has2) c.s_AlphaId2 = Alpha(r.alpha2);
    Ind(IP_ST_SETUP_CALL, c);
    EXPECT_STREQ(ga_StPromptText, r.prompt) << "'" << r.alpha1 << "'";
    EXPECT_STREQ(ga_AlphaId2, r.alpha_id2) << "'" << r.alpha1 << "'";
    EXPECT_EQ(ga_AlphaId_no_present, r.no_second);
  }
  EXPECT_FALSE(If(IF_ST_SETUP_CONFIRMATION, 0));
  EXPECT_EQ(gv_InDTMF, 1) << "a confirmation is marked";
}

TEST_F(St, MenuAndListsFromTheItemChain) {
  Chain({{1, Text("Balance")}, {2, Ucs2(u"\u4E2D\u6587"), UPV_ALPHABET_UCS2}, {5, Text("Help")}});
  Ind(IP_ST_SETUP_MENU, List(3, Alpha("Bank")));
  EXPECT_FALSE(If(IF_ST_COMMAND_REFUSED));
  ASSERT_EQ(gv_SetupMenuListCount, 3);
  EXPECT_STREQ(gs_SetupMenuList[1].a_AlphaId, "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_STREQ(ga_StPromptLabel, "Bank");
  EXPECT_TRUE(gv_sat_presence);
  // The argument picks the list: 0 builds the SET UP MENU list, 1 the SELECT ITEM list. The result
  // is handed over through the pointer slot, not returned.
  Task(TASK_ST_CREATE_MENU_LIST, 0);
  auto* l = static_cast<t_LookList*>(lk3_8ReadPointer());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->v_NumberOfItems, 3);
  EXPECT_STREQ(l->v_ListItems[2].v_ItemName, "Help");
  // The selection is an index from 0, but the request carries the item's id: index 2 is "Help",
  // whose id is 5. The index action has to run before the request, as it passes the look's
  // selection to the module.
  l->v_SelectedItem = 2;
  Task(TASK_ST_SET_INDEX, 0, 1);
  gv_KeyInfo = LK_K_INT;
  Bs(BSRP_ST_MENU_SELECTION_REQ);
  EXPECT_EQ(Sent(ST_MENU_SELECTION_REQ).appi(0, 2), (Bytes{5, 0})) << "no help offered: none asked";

  // Empty titles read "SIM Services"; a list's title starting with a space too.
  Ind(IP_ST_SETUP_MENU, List(3, t_upv_AlphaId{}));
  EXPECT_STREQ(ga_StPromptLabel, "SIM Services");
  Ind(IP_ST_SELECT_ITEM, List(2, Alpha(" x")));
  EXPECT_STREQ(ga_StSubPromptLabel, "SIM Services");
  EXPECT_EQ(gv_SelectItemListCount, 2);
}

TEST_F(St, BadListsAndTextsAreRefusedAndKeepNothing) {
  Chain({{1, Text("One")}, {2, Text("Two")}});
  struct Row {
    const char* what;
    u8 count;
    std::vector<Item> items;
  };
  Bytes too_long(ST_ITEM_TEXT_MAX + 1, 'a');
  // Each row breaks one rule about the list or its texts. In the UCS2 row, nine characters would
  // need 18 bytes where only two follow the count. A refused list must leave both a zero count and
  // a null pointer, including when the fault lies in an item's text.
  for (const Row& r : {Row{"count above the chain", 3, {{1, Text("One")}, {2, Text("Two")}}},
                       Row{"count above the list", ST_MAX_ITEMS + 1, {}},
                       Row{"text longer than its field", 1, {{1, too_long}}},
                       Row{"UCS2 count past the text", 1, {{1, Bytes{0x80, 9, 0, 'a'}, UPV_ALPHABET_UCS2}}},
                       Row{"unknown alphabet", 1, {{1, Text("x"), 7}}}}) {
    // A row without items keeps the chain of the row before it.
    if (!r.items.empty()) Chain(r.items);
    Ind(IP_ST_SELECT_ITEM, List(r.count, Alpha("T")));
    EXPECT_TRUE(If(IF_ST_COMMAND_REFUSED)) << r.what;
    EXPECT_EQ(gv_SelectItemListCount, 0) << r.what;
    EXPECT_EQ(gs_SelectItemList, nullptr) << r.what;
  }
  // A refused menu leaves no menu behind; the refusal answers 32 with the command's number.
  Chain({{1, Text("One")}});
  Ind(IP_ST_SETUP_MENU, List(4, Alpha("Bank"), 12));
  EXPECT_TRUE(If(IF_ST_COMMAND_REFUSED));
  EXPECT_EQ(gv_SetupMenuListCount, 0);
  EXPECT_STREQ(ga_StPromptLabel, "");
  Bs(BSRP_ST_COMMAND_RJT, ST_TR_UNABLE);
  EXPECT_EQ(Sent(ST_COMMAND_RJT).appi(0, 3), (Bytes{12, 18, 32}));

  // A short message, a UCS2 text whose count passes the field.
  t_stk_AppiDisplayTextInd d{};
  d.v_CommandNumber = 6;
  // The header claims 30 bytes, fewer than the record has. The command is refused, but its number
  // is still taken over, because the refusal sent later has to carry it.
  Ind(IP_ST_DISPLAY_TEXT, d, 30);
  EXPECT_TRUE(If(IF_ST_COMMAND_REFUSED));
  EXPECT_EQ(gv_CommandNumber, 6);
  d.s_Text.v_Alphabet = UPV_ALPHABET_UCS2;
  d.s_Text.a_Text[0] = static_cast<char>(0x80);
  d.s_Text.a_Text[1] = static_cast<char>(200);
  Ind(IP_ST_DISPLAY_TEXT, d);
  EXPECT_TRUE(If(IF_ST_COMMAND_REFUSED));
  EXPECT_STREQ(ga_StPromptText, "");
  // The refusal belongs to the last command only: a valid text straight after two refused ones
  // clears it and is shown.
  std::memcpy(d.s_Text.a_Text, Ucs2(u"OK").data(), 6);
  Ind(IP_ST_DISPLAY_TEXT, d);
  EXPECT_FALSE(If(IF_ST_COMMAND_REFUSED));
  EXPECT_STREQ(ga_StPromptText, "OK");
}

TEST_F(St, PlayToneDurationAndText) {
  t_stk_AppiPlayToneInd p{};
  p.v_CommandNumber = 8;
  p.v_Tone = 9;
  p.v_Duration = 15;
  const Bytes beep = Ucs2(u"Beep@");
  // The string is built from a byte range because UCS2 text holds zero bytes, at which a plain C
  // string would end.
  p.s_AlphaId = Alpha(std::string(beep.begin(), beep.end()), UPV_ALPHABET_UCS2);
  Ind(IP_ST_PLAY_TONE, p);
  // The duration arrives in tenths of a second and is kept in milliseconds: 15 becomes 1500.
  EXPECT_EQ(lk3_6ReadVariable(), 1500u);
  EXPECT_STREQ(ga_StPromptText, "Beep ") << "a final @ is a space";
  EXPECT_TRUE(If(IF_ST_TONE, 9));
  EXPECT_TRUE(If(IF_ST_PLAY_TONE_ALPHAID_PRESENT, 1));
  // A zero duration is reported through the condition, not replaced on arrival. The default comes
  // from the action's argument, here 2000, so the caller has to test the condition and run the
  // action.
  p.v_Duration = 0;
  p.s_AlphaId = {};
  Ind(IP_ST_PLAY_TONE, p);
  EXPECT_TRUE(If(IF_ST_DURATION, 0));
  EXPECT_TRUE(If(IF_ST_PLAY_TONE_ALPHAID_PRESENT, 0));
  Task(TASK_ST_SET_DEFAULT_PLAY_TIME, 0, 2000);
  EXPECT_EQ(lk3_6ReadVariable(), 2000u);
}

TEST_F(St, NotificationTextOrSending) {
  t_stk_AppiNotificationInd n{};
  n.v_CommandNumber = 2;
  n.v_TypeOfCommand = 19;
  Ind(IP_ST_NOTIFICATION, n);
  EXPECT_STREQ(ga_StPromptText, "Sending");
  EXPECT_TRUE(If(IF_ST_TYPE_OF_COMMAND, 19));
  n.s_AlphaId = Alpha("Topping up");
  Ind(IP_ST_NOTIFICATION, n);
  EXPECT_STREQ(ga_StPromptText, "Topping up");
}

// ---------------------------------------------------------------- requests and reply

TEST_F(St, RequestsCarryTheCommandNumberIconAndHelp) {
  t_stk_AppiDisplayTextInd d{};
  d.v_CommandNumber = 0x21;
  d.v_IconId = 3;
  d.s_Text.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_DISPLAY_TEXT, d);
  t_stk_AppiCommandInd more{};
  more.v_CommandNumber = 0x21;
  // The request for more time comes between the text and its answer. The DISPLAY TEXT answer below
  // still has 2 in its icon byte, so this indication must not reset what the shown command left
  // behind.
  Ind(IP_ST_PROCESSING, more);
  struct Row {
    u16 code, a3;
    t_OperationType op;
    Bytes body;
  };
  // Most bodies begin with the command number and the icon byte. The three refusals share one
  // operation and differ in their second byte, with the reason from a3 in the third. The report
  // carries no command number: its first byte is the result itself.
  for (const Row& r : {Row{BSRP_ST_DISPLAY_TEXT_RSP, 0, ST_DISPLAY_TEXT_RSP, {0x21, 2, 0, 0}},
                       Row{BSRP_ST_COMMAND_RJT, ST_TR_BACKWARD_MOVE, ST_COMMAND_RJT, {0x21, 18, 17, 0}},
                       Row{BSRP_ST_NW_COMMAND_RJT, 5, ST_COMMAND_RJT, {0x21, 0x43, 5, 0}},
                       Row{BSRP_ST_BROWSER_COMMAND_RJT, 2, ST_COMMAND_RJT, {0x21, 0xB2, 2, 0}},
                       Row{BSRP_ST_PLAY_TONE_RSP, 0, ST_PLAY_TONE_RSP, {0x21, 2, 0, 0}},
                       Row{BSRP_ST_MORE_TIME_RSP, 0, ST_PROCESSING_RSP, {0x21, 0, 0, 0}},
                       Row{BSRP_ST_REPORT_RSP, 2, ST_REPORT_RSP, {2, 0, 0, 0}},
                       Row{BSRP_ST_LAUNCH_BROWSER_RSP, 0, ST_LAUNCH_BROWSER_RSP, {0x21, 2, 0, 0}}}) {
    Bs(r.code, r.a3);
    const auto& s = Sent(r.op);
    // Sixteen bytes are the 12-byte header and a 4-byte body; the call termination request below
    // is the header alone.
    ASSERT_EQ(s.bytes.size(), 16u) << r.code;
    EXPECT_EQ(s.appi(0, 4), r.body) << r.code;
  }
  Bs(BSRP_ST_SETUP_CALL_TERM_REQ);
  EXPECT_EQ(Sent(ST_SETUP_CALL_TERMINATED_REQ).bytes.size(), 12u);
  for (u16 code : {u16{BSRP_ST_SEND_SM_WAIT}, u16{BSRP_ST_NOTHING}, u16{21}}) Bs(code);
  // The three refusals counted are those of the table above.
  EXPECT_EQ(Count(PROCESS_STK, ST_COMMAND_RJT), 3u) << "13, 15 and 21 send nothing";

  // A selection in a list, with help asked.
  Chain({{4, Text("A")}, {6, Text("B")}});
  t_stk_AppiSelectItemInd s = List(2, Alpha("Pick"), 0x22);
  s.v_HelpInfo = 1;
  // The default is given as an id, 6, while the built list marks it by position, 1. The answer
  // turns it back into the id. Its icon byte is 0 again, since this command named no icon.
  s.v_DefaultItemId = 6;
  Ind(IP_ST_SELECT_ITEM, s);
  Task(TASK_ST_CREATE_MENU_LIST, 1);
  const auto* l = static_cast<const t_LookList*>(lk3_8ReadPointer());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->v_SelectedItem, 1) << "the default item is current";
  Task(TASK_ST_SET_INDEX, 1, 1);
  gv_KeyInfo = LK_K_INT;
  Bs(BSRP_ST_SELECT_ITEM_RSP);
  EXPECT_EQ(Sent(ST_SELECT_ITEM_RSP).appi(0, 4), (Bytes{0x22, 0, 1, 6}));
}

TEST_F(St, MenuSelectionConfirmationKeepsProactiveNext) {
  t_stk_AppiMenuSelectionCnf c{};
  c.v_ProactiveNext = 1;
  // Ind feeds the indication entry, so the confirmation for the reply entry is built by hand and
  // released at the end of the test.
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof c));
  std::memcpy(static_cast<void*>(m), &c, sizeof c);
  m->v_Length = sizeof c;
  const t_mcc i = {MCC_BSRP, SG_ST, BSRP_ST_MENU_SELECTION_REQ, 0, 0, nullptr, 0};
  st0_2rp(rtk_PtrToU32(m), 1, &i);
  EXPECT_TRUE(If(IF_ST_PROACTIVE_NEXT, 1));
  m->v_Length = 12;
  c.v_ProactiveNext = 0;
  st0_2rp(rtk_PtrToU32(m), 1, &i);
  EXPECT_TRUE(If(IF_ST_PROACTIVE_NEXT, 1)) << "a short confirmation changes nothing";
  RtkReleaseMemory(m);
  EXPECT_EQ(ga_st_cnf_err_tab[BSRP_ST_MENU_SELECTION_REQ].v_err, ST_MENU_SELECTION_ERR);
}

// ---------------------------------------------------------------- conditions and actions

TEST_F(St, FlagsSessionAndCallTypes) {
  // The third field is a mask and the fourth sets or clears it. Bits outside the mask are
  // untouched, so clearing the session below leaves the menu flag set.
  Task(TASK_ST_SET_FLAG, ST_FLAG_SESSION | ST_FLAG_SETUP_MENU, 1);
  EXPECT_TRUE(If(IF_ST_SESSION_ACTIVE, 1));
  EXPECT_TRUE(If(IF_ST_SETUP_MENU, 1));
  EXPECT_FALSE(If(IF_ST_CMD_IN_PROGRESS, 1));
  Task(TASK_ST_SET_FLAG, ST_FLAG_SESSION, 0);
  EXPECT_TRUE(If(IF_ST_SESSION_ACTIVE, 0));
  EXPECT_TRUE(If(IF_ST_SETUP_MENU, 1));
  t_stk_AppiSetupCallInd c{};
  for (u8 type = 0; type <= 5; ++type) {
    c.v_SetupCallType = type;
    Ind(IP_ST_SETUP_CALL, c);
    // Call types come in pairs, and the condition holds for both members of one: types 2 and 3
    // both match 2, since 3 / 2 and 2 / 2 are both 1.
    for (u16 a3 : {0, 2, 4}) EXPECT_EQ(If(IF_ST_SETUP_CALL_TYPE, a3), type / 2 == a3 / 2) << +type << " " << a3;
  }
  Task(TASK_ST_SET_TERM_BY_END);
  EXPECT_TRUE(If(IF_ST_TERM_BY_END, 1));
  EXPECT_TRUE(If(IF_ST_TERM_BY_END, 0)) << "read once";
}

TEST_F(St, TheOperatorTextIsPassedOverOnItsSecondShowing) {
  t_stk_AppiDisplayTextInd d{};
  d.s_Text.v_Alphabet = UPV_ALPHABET_UCS2;
  const Bytes t = Ucs2(u"Hello!");
  std::memcpy(d.s_Text.a_Text, t.data(), t.size());
  Ind(IP_ST_DISPLAY_TEXT, d);
  // Asking the condition is what counts the showings, so each evaluation changes the next result:
  // false, true, then false again. It must be asked once per showing.
  EXPECT_FALSE(If(IF_ST_OPERATOR_TEXT_TWICE));
  EXPECT_TRUE(If(IF_ST_OPERATOR_TEXT_TWICE));
  EXPECT_FALSE(If(IF_ST_OPERATOR_TEXT_TWICE)) << "the count starts again";
}

TEST_F(St, ShortInputShowsTheMinimum) {
  t_stk_AppiGetInputInd g{};
  g.v_MinLength = 4;
  g.v_MaxLength = 8;
  g.s_Text.v_Alphabet = g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_GET_INPUT, g);
  Typed("12");
  // Two characters are below the minimum of 4. The condition compares the edit buffer at the
  // moment it is asked, so the same command passes once four are typed.
  EXPECT_TRUE(If(IF_ST_INPUT_SHORT, 1));
  Task(TASK_ST_SET_STR_INPUT_SHORT);
  EXPECT_STREQ(ga_StpopupText, "Valid Length: 4");
  Typed("1234");
  EXPECT_TRUE(If(IF_ST_INPUT_SHORT, 0));
  // With the maximum still 8, a minimum of 9 could never be met, so the command is refused on
  // arrival.
  g.v_MinLength = 9;
  Ind(IP_ST_GET_INPUT, g);
  EXPECT_TRUE(If(IF_ST_COMMAND_REFUSED)) << "a minimum above the maximum";
}

}  // namespace

namespace {

// The editor's height (action 13) ends the prompt's text object where the
// box starts (the box above the soft keys: goldens st-card-input-*).
TEST_F(St, EditorHeightLeavesThePromptTheScreenAboveIt) {
  t_stk_AppiGetInputInd g{};
  g.v_CommandNumber = 2;
  g.v_MaxLength = 20;
  g.v_MinLength = 1;
  g.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(g.s_Text.a_Text, "PIN?", 4);
  g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
  Ind(IP_ST_GET_INPUT, g);
  Task(TASK_ST_WRITE_EB, 0, 1);
  struct Case {
    u16 editor, byMax, top;
  };
  // 111 less 20 pixels a line: 2 lines for 20 digits, else 4.
  const Case cases[] = {{ST_EDITOR_NUMBER, 1, 71}, {ST_EDITOR_PASSWORD, 1, 71}, {ST_EDITOR_NUMBER, 0, 31},
                        {40, 1, 31}, {39, 0, 31}};
  // Only the number and password editors, asked to size by the maximum, get the two-line box: 111
  // - 2 * 20 = 71. The number editor without that request gets four lines even for 20 digits, as
  // do the other editors: 111 - 4 * 20 = 31.
  for (const Case& c : cases) {
    Task(TASK_ST_EDIT_WINDOW_HEIGHT, c.editor, c.byMax);
    t_DspTextExtInfo e{};
    lk_GetDspTextExtInfo(&e, LK_DSPTEXT_SAT_INPUT);
    EXPECT_EQ(e.TotalPos.y, 0) << c.editor;
    EXPECT_EQ(e.TotalPos.h, c.top) << c.editor;
  }
}

}  // namespace
