// The SMS screens in the booted handset, driven by keys and compared with
// golden pictures: "Messages", "Short messages", "Create", the options,
// the recipient 1002 typed and selected, the send soft key; the SUBMIT to 1002 leaves
// through the supervisor. A test engine stands in the messaging engine
// (one 7-bit part); its editor is not in the tree, so its options are
// opened as its select key does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "accpin.h"
#include "fixture.h"
#include "harness.h"
#include "hostsim.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8report.h"
#include "look.h"
#include "din0state.h"
#include "guf.h"
#include "rtke.h"
#include "shell.h"
#include "dirint.h"
#include "mmshook.h"
#include "phonebook.h"
#include "sms7scr.h"

extern const t_mcc mcc_sms_send_options[], mcc_sms_send_multi_recipient_list_disp_before[],
    mcc_sms_cut_email_save_phonebook_menu[], mcc_mms_menu_msgbox_option_cut_address_options_cut_email_save_phonebook[];
extern char gv_SmsPhoneNumber[52];

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(SMS_GOLDEN_DIR) + "/" + name + ".png"; }

std::vector<std::vector<u8>> g_Transmit;
void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) != PROCESS_SPM || m->v_OperationType != CAPI_SMS_TRANSMIT_REQ) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Transmit.emplace_back(b, b + m->v_Length);
}

SMS_PACKET_LIST g_Part;
const t_sms_Engine k_OnePart = {
    [](BUILDMSG* m) {
      std::memset(&g_Part, 0xFF, sizeof g_Part);
      const u8 t[] = {0x01, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, 5, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
      std::memcpy(g_Part.s_Packet.a_Tpdu, t, sizeof t);
      g_Part.p_Next = nullptr;
      m->pTpdu = &g_Part;
      m->Total = 1;
      return true;
    },
    [] {}, [] {}, [](u8, u8) {}, nullptr};

class SmsScreenHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile(edits));
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    ASSERT_TRUE(handset->RunUntil([] { return gv_SmsServiceReadInitEnd; }, 20 * kSecond));
    // The start-up over (the greeting ended) and the idle screen drawn.
    ASSERT_TRUE(handset->RunUntil(
        [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 20 * kSecond));
    g_Transmit.clear();
    // The card's centre, read while the MMI was still starting (the PIN).
    EXPECT_STREQ(ga_ServiceCentreNumber, "+447785016005");
    handset->Inject([] {
      gp_sms_Engine = &k_OnePart;
      p_RtkProcessTracePoint2 = Watch;
    });
  }
  void TearDown() override {
    if (HasFailure() && handset)
      std::printf("MMI state %u, script state %u, reports %u\n", gs_look.v_State, gs_look.s_me.v_State,
                  handset->GdCount());
    if (handset) {
      handset->Inject([] {
        gp_sms_Engine = nullptr;
        p_RtkProcessTracePoint2 = nullptr;
      });
      handset->RunFor(1'000'000);
    }
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Start(const t_mcc* pp_Script) {
    static const t_mcc* s_Script;
    s_Script = pp_Script;
    handset->Inject([] { lk2_12start_menu_edit_fsm(s_Script, nullptr); });
  }
  bool AwaitWait(u8 vp_State, u64 vp_Max = 10 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  void Type(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k));
      ASSERT_TRUE(handset->PressKey(k));
    }
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
    if (!fixture::Have("pngcheck")) return;
    int status = -1;
    const std::string out = fixture::Shell("pngcheck -q " + Golden(name), &status);
    EXPECT_EQ(status, 0) << out;
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<std::pair<std::string, std::string>> edits;  // of the card's profile
};

TEST_F(SmsScreenHandset, CreateAndSendToOneRecipientByKeys) {
  Start(mcc_sms_pre_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("sms-messages");
  ASSERT_TRUE(handset->PressKey(Key::kSend));  // Short messages
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 5);
  ExpectScreen("sms-short-messages");
  ASSERT_TRUE(handset->PressKey(Key::kSend));  // Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gv_sms_using_flag, 1);
  // The engine's editor takes the text and its keys (the engine is not
  // in the tree): its options are opened as its select key does.
  handset->Inject([] {
    lk2_21_stop_editor();
    lk2_12start_menu_edit_fsm(mcc_sms_send_options, nullptr);
  });
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 7);
  ExpectScreen("sms-options");
  ASSERT_TRUE(handset->PressKey(Key::kSend));  // Send
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1002");
  EXPECT_STREQ(gs_Editor.v_EditedString, "1002");
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1002");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // the number editor's select
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(gv_SmsRecipients, 1);
  EXPECT_STREQ(gs_MultiDest.User[0], "1002");
  ExpectScreen("sms-recipients");
  ASSERT_TRUE(handset->PressKey(Key::kRsk));  // the send soft key
  ASSERT_TRUE(handset->RunUntil([] { return !g_Transmit.empty(); }, 5 * kSecond));
  ExpectScreen("sms-sending");
  // Bearer, length, the service centre, then the SUBMIT to 1002.
  const std::vector<u8>& b = g_Transmit[0];
  const u8* p = b.data() + sizeof(t_MsgHeader) + 2;
  const u8* t = p + 1 + p[0];
  EXPECT_EQ(t[0] & 0x03, 0x01) << "a SUBMIT";
  EXPECT_EQ(t[2], 4) << "four digits";
  EXPECT_EQ(t[4], 0x01);
  EXPECT_EQ(t[5], 0x20);
}

// The sending screen names the recipient from the phonebook (no phone
// cards: the SIM's list): the default card's "Alice" (0123456789) and "Bob"
// (+447900112233) by name, a number no entry holds as the number.
TEST_F(SmsScreenHandset, TheSendingScreenShowsTheRecipientsPhonebookName) {
  struct Case {
    const char* number;
    const char* shown;
  };
  static std::string s_Shown;
  static const t_sms_Engine k_Named = {k_OnePart.BuildMessage, [] {}, [] {},
                                       [](u8, u8) { s_Shown = txt_name_dsp; }, nullptr};
  for (const Case& c : {Case{"0123456789", "Alice"}, Case{"+447900112233", "Bob"}, Case{"1002", "1002"}}) {
    SCOPED_TRACE(c.number);
    if (c.number != std::string("0123456789")) {
      // A handset of its own each (the sends before are still unanswered).
      TearDown();
      SetUp();
    }
    s_Shown.clear();
    g_Transmit.clear();
    static const char* s_Number;
    s_Number = c.number;
    handset->Inject([] {
      gp_sms_Engine = &k_Named;
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(s_Number);
      lk2_12start_menu_edit_fsm(mcc_sms_send_multi_recipient_list_disp_before, nullptr);
    });
    ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
    ASSERT_TRUE(handset->PressKey(Key::kRsk));  // the send soft key
    ASSERT_TRUE(handset->RunUntil([] { return !g_Transmit.empty(); }, 10 * kSecond));
    EXPECT_EQ(s_Shown, c.shown);
    EXPECT_STREQ(gv_SmsPhoneNumber, "") << "the reading screen's number given back";
  }
}

// "Save phonebook" of a cut e-mail address (a card without SIM entries):
// "New entry" is the phonebook's name editor, then a new card of that name
// holding the address; "Existed entry" the name list, where the card chosen
// (it holds an address: "Overwrite?") takes the next address, and the cut
// list again. The card's address as the store gives it back.
TEST_F(SmsScreenHandset, ACutEmailAddressGoesIntoANewCardOrAChosenOne) {
  edits = {{"record 1 \"Alice\" FFFFFFFFFFFFFFFFFFFFFF 06 81 1032547698 FFFFFFFFFF FF FF\n"
            "record 2 \"Bob\" FFFFFFFFFFFFFFFFFFFFFFFFFF 07 91 449700112233 FFFFFFFF FF FF\n"
            "record 3 \"Voicemail\" FFFFFFFFFFFFFF 03 81 21F3 FFFFFFFFFFFFFFFF FF FF\n",
            ""}};
  TearDown();
  SetUp();
  auto Keys = [this](std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      if (std::string(k) == "-") {
        handset->RunFor(2 * kSecond);
        continue;
      }
      Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(handset->PressKey(key));
    }
  };
  static const char* s_Address;
  auto SavePhonebook = [this](const char* pp_Address) {
    s_Address = pp_Address;
    handset->Inject([] {
      std::snprintf(ga_CutAdrsSMPBEmail, sizeof ga_CutAdrsSMPBEmail, "%s", s_Address);
      lk2_12start_menu_edit_fsm(mcc_sms_cut_email_save_phonebook_menu, nullptr);
    });
    return AwaitWait(MCC_NAVIG_S);
  };
  ASSERT_TRUE(SavePhonebook("bob@example.com"));
  EXPECT_EQ(MaxItemMenu, 2) << "New entry, Existed entry";
  ExpectScreen("sms-cut-email-save-phonebook");
  Keys({"LSK"});  // New entry
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name";
  const u16 cards = SMPBTotalRecord;
  Keys({"2", "2", "-", "6", "6", "6", "-", "2", "2", "-", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new card's view";
  EXPECT_EQ(SMPBTotalRecord, cards + 1);
  EXPECT_STREQ(ga_DirSMPBName, "Bob");
  EXPECT_STREQ(ga_SMPBEmail, "bob@example.com");
  EXPECT_STREQ(ga_DirSMPBRecordPhoneNb[0], "") << "a card without a number";
  Keys({"END"});
  ASSERT_TRUE(AwaitWait(MCC_ZERO_S));

  ASSERT_TRUE(SavePhonebook("bob@work.org"));
  Keys({"DOWN", "LSK"});  // Existed entry
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S)) << "the card holds an address";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  EXPECT_EQ(SMPBTotalRecord, cards + 1) << "no second card";
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(gv_CutEmailAdrsPb, 0) << "the pick is over";
  Keys({"END"});
  ASSERT_TRUE(AwaitWait(MCC_ZERO_S));
  ga_SMPBEmail[0] = 0;
  handset->Inject([] {
    static const t_mcc k_Read[] = {{MCC_BSRP, SG_DIR, 6, 5, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
    lk2_12start_menu_edit_fsm(k_Read, nullptr);
  });
  handset->RunFor(kSecond);
  EXPECT_STREQ(ga_SMPBEmail, "bob@work.org") << "the card read again";
}

// The multimedia module's "Save phonebook" of a message's e-mail address:
// the same new card, its name typed, the card saved holding the address.
TEST_F(SmsScreenHandset, TheMultimediaCutAddressGoesIntoANewCard) {
  handset->Inject([] {
    gs_CutAddress = {};
    std::strcpy(gs_CutAddress.a_EMail[0], "carol@example.com");
    gs_CutAddress.v_NumberOfEMail = 1;
    lk2_12start_menu_edit_fsm(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_save_phonebook, nullptr);
  });
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name";
  const u16 cards = SMPBTotalRecord;
  for (const char* k : {"2", "2", "2", "LSK"}) {
    Key key;
    ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
    ASSERT_TRUE(handset->PressKey(key));
  }
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new card's view";
  EXPECT_EQ(SMPBTotalRecord, cards + 1);
  EXPECT_STREQ(ga_DirSMPBName, "C");
  EXPECT_STREQ(ga_SMPBEmail, "carol@example.com");
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(AwaitWait(MCC_ZERO_S));
}

}  // namespace
