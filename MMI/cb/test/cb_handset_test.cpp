// Cell broadcast in the booted handset on a virtual cell whose CBCH
// carries pages, all by keys from the idle screen: reception switched on
// through Messages, Broadcast; the page on the idle screen; a two-page
// message read from the lists and from the idle screen's View key; END
// clearing the idle text; an 8-bit page; a page in a refused language
// dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "cbint.h"
#include "din0state.h"
#include "handsetcell.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "spvcbi.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using handsetcell::Seen;

std::string Golden(const char* name) { return std::string(CB_GOLDEN_DIR) + "/" + name + ".png"; }

// GSM 7-bit, padded with CR to a page's 93 characters.
Bytes Pack(std::string text) {
  text.resize(93, '\r');
  Bytes o(82, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const u32 c = static_cast<u8>(text[i]) & 0x7F, bit = static_cast<u32>(i * 7);
    o[bit / 8] |= static_cast<u8>(c << (bit % 8));
    if (bit % 8 > 1 && bit / 8 + 1 < o.size()) o[bit / 8 + 1] |= static_cast<u8>(c >> (8 - bit % 8));
  }
  return o;
}

constexpr u8 k8Bit = 0x44;  // general coding, 8-bit data

// 8-bit data, padded with CR to the 82 content octets.
Bytes Octets(std::string text) {
  text.resize(82, '\r');
  return Bytes(text.begin(), text.end());
}

// A page on the air: serial (scope in the top two bits), identifier, the
// coding scheme (0x0F: 7-bit, no language; 0x00: German, 0x01: English),
// page and count.
Bytes Page(u16 serial, u16 id, u8 dcs, u8 page, u8 pages, const std::string& text) {
  Bytes p = {static_cast<u8>(serial >> 8), static_cast<u8>(serial), static_cast<u8>(id >> 8), static_cast<u8>(id),
             dcs, static_cast<u8>(page << 4 | pages)};
  const Bytes t = dcs == k8Bit ? Octets(text) : Pack(text);
  p.insert(p.end(), t.begin(), t.end());
  return p;
}

class CbHandset : public handsetcell::OnCell {
 protected:
  // The card updated in the cell's area and no IMSI attach: the handset
  // stays idle on the cell, whose SI4 describes the CBCH.
  void Boot(std::vector<Bytes> pages, u16 mask = 0) {
    hostsim::ProfileError err;
    hostsim::SimProfile profile;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data FFFFFFFF 00F110FFFE 00 01", "data 8A5B0001 00F1100001 05 00"}},
                                            profile, err))
        << err.text;
    t_air_Cell c = hostair_DefaultCell();
    c.v_Cbch = true;
    c.a_CbchMessages = std::move(pages);
    Bytes si3 = c.a_Bcch[2];
    si3[10] &= 0xBF;
    Bytes si4 = {0x41, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x40, 0xE5, 0x04, 0x00,
                 0x64, 0x30, 0xE3, 0x67};
    si4.resize(23, 0x2B);
    c.a_Bcch[2] = c.a_Bcch[6] = si3;
    c.a_Bcch[3] = c.a_Bcch[7] = si4;
    Start(profile, nullptr, {c});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    // Settings as stored: every channel, this language mask, reception off.
    handset->Inject([mask] {
      const u8 all = 1;
      cb1_3write_eeprom(CB_ITEM_ALLCH, &all);
      cb1_3write_eeprom(CB_ITEM_LANG, &mask);
    });
    handset->RunFor(kSecond);
  }
  void Press(const std::string& k) {
    harness::Key key;
    ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
    ASSERT_TRUE(handset->PressAsPerson(key, harness::kKeyPressNs));
  }
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      Press(k);
      if (HasFatalFailure()) return;
      handset->RunFor(kSecond / 2);
    }
  }
  // The main grid, Messages, Broadcast.
  void OpenBroadcastMenu() {
    Keys({"LSK", "5", "4"});
    handset->RunFor(kSecond / 2);
  }
  // Receive, On: the supervisor is asked to listen to every channel.
  void ReceptionOnByKeys() {
    OpenBroadcastMenu();
    Keys({"2", "1"});  // Receive, On
    ASSERT_TRUE(AwaitSent(PROCESS_SPB, PROCESS_MMI, APPI_CB_ACTIVE_FILTER_CNF)) << "no answer to the listen request";
    const Seen* r = Sent(PROCESS_MMI, PROCESS_SPB, APPI_CB_ACTIVE_FILTER_REQ);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->body.at(sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader)), SPB_CHOICE_ALL);
    ASSERT_TRUE(handset->RunUntil([] { return cb1_Flags().v_sms_cb_flag_onoff == 1; }, 2 * kSecond));
  }
  // The back soft key until the menus are left.
  void BackToIdle() {
    for (int i = 0; i < 4 && gs_look.s_me.v_State != MCC_ZERO_S; ++i) {
      Press("RSK");
      handset->RunFor(kSecond);
    }
  }
  bool AwaitIdleText(const char* text) {
    return handset->RunUntil(
        [text] {
          u32 f = 0;
          return (gs_look.v_flag & 0x200000) != 0 && std::string(cb1_GetReceivedCbMsg(&f)) == text &&
                 gs_look.s_me.v_State == MCC_ZERO_S;
        },
        60 * kSecond);
  }
  std::string Why() const {
    u32 f = 0;
    char b[200];
    std::snprintf(b, sizeof b, "pages %zu, head %u, flags %x, state %u, text '%s', dropped %u, lang %u, menu %u at %d",
                  Of(APPI_CB_RECEIVE_MSG_IND).size(), gs_RecvCbMsg[0].v_Id, gs_look.v_flag,
                  gs_look.s_me.v_State, cb1_GetReceivedCbMsg(&f), gv_CbPageDropped, gv_Language, CurrentMenu,
                  static_cast<int>(gs_look.s_me.p_mcc - mcc_sms_cb_menu));
    return b;
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
  }
};

TEST_F(CbHandset, AShortPageShowsOnTheIdleScreen) {
  Boot({Page(0x0011, 50, 0x0F, 1, 1, "Hello area")});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("Hello area")) << Why();
  EXPECT_EQ(gs_look.v_flag & 0x20, 0u) << "a single short page needs no viewer";
  ExpectScreen("cb-idle-hello");
  Press("END");  // the text alone on the idle screen: cleared
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.v_flag & 0x200020, 0u) << Why();
  ExpectScreen("cb-idle-cleared");
  // The redisplay timer's script brings the complete newest message back.
  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_sms_cb_redisplay, nullptr); });
  ASSERT_TRUE(AwaitIdleText("Hello area")) << Why();
}

// A class-3 page (DCS 0xF3) is stored but not put on the idle screen.
TEST_F(CbHandset, AClassThreePageIsStoredButNotShown) {
  Boot({Page(0x0011, 52, 0xF3, 1, 1, "Class three")});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(handset->RunUntil([] { return gs_RecvCbMsg[0].v_Id == 52; }, 60 * kSecond)) << Why();
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(gv_Class, 3);
  EXPECT_EQ(gs_look.v_flag & 0x200000, 0u) << Why();
}

// The supervisor's 8-bit form (a zero byte, the count, the octets) read
// by the module as its own: the text, its CR padding cut, on the idle
// screen.
TEST_F(CbHandset, AnEightBitPageReachesTheIdleScreen) {
  Boot({Page(0x0011, 54, k8Bit, 1, 1, "Eight bit data")});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("Eight bit data")) << Why();
  EXPECT_EQ(gs_RecvCbMsg[0].v_Id, 54);
  EXPECT_EQ(gs_RecvCbMsg[0].v_RecvMsg[0], UPV_ALPHABET_8BIT);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gs_RecvCbMsg[0].v_RecvMsg + 1), 15), "Eight bit data\r");
}

TEST_F(CbHandset, ATwoPageMessageIsJoinedAndReadByKeys) {
  Boot({Page(0x4021, 51, 0x0F, 1, 2, "First page of the area news."),
        Page(0x4021, 51, 0x0F, 2, 2, "Second page, the end.")});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("New CB(51)"));
  handset->RunFor(5 * kSecond);
  EXPECT_NE(gs_look.v_flag & 0x20, 0u);
  ExpectScreen("cb-idle-new-cb");
  OpenBroadcastMenu();
  Keys({"SEND", "DOWN", "SEND"});  // Read, Temporary: the received list
  EXPECT_EQ(MaxItemMenu, 1) << "one complete message";
  ExpectScreen("cb-list");
  // A page that comes while the list is open is dropped (the cell repeats
  // its pages, which the supervisor passes once: this one is sent in its
  // place).
  handset->Inject([] {
    t_spb_AppiReceiveMsgInd m{};
    m.s_Page.s_DataCodingScheme.v_Language = 255;
    m.s_Page.s_Page = {1, 1};
    m.s_Page.v_MsgId = 60;
    std::strcpy(m.s_Page.a_Data, "Dropped");
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPB), rtk_MakeIdentity(0, PROCESS_MMI), APPI_CB_RECEIVE_MSG_IND, m);
  });
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_CbPageDropped, 1) << Why();
  for (const auto& e : gs_RecvCbMsg) EXPECT_NE(e.v_Id, 60);
  EXPECT_TRUE(CheckCbHandlingMenu());
  Keys({"SEND"});
  EXPECT_EQ(gs_look.s_me.v_State, MCC_GETKEY_S) << "the viewer";
  EXPECT_STREQ(ga_CBMessageForDisplaying, "First page of the area news.Second page, the end.\n***End***");
  ExpectScreen("cb-viewer");
  Press("END");
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_flag_CbViewing, 0);
  EXPECT_FALSE(CheckCbHandlingMenu()) << "back on the idle screen";
}

// "View" under "New CB(51)" shows the newest message; leaving it ends the
// viewing: the idle text cleared and listening asked again.
TEST_F(CbHandset, TheIdleViewKeyShowsTheNewestMessage) {
  Boot({Page(0x4021, 51, 0x0F, 1, 2, "First page of the area news."),
        Page(0x4021, 51, 0x0F, 2, 2, "Second page, the end.")});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("New CB(51)"));
  handset->RunFor(5 * kSecond);
  ASSERT_NE(gs_look.v_flag & 0x20, 0u);
  const size_t listens = Of(APPI_CB_ACTIVE_FILTER_REQ).size();
  Keys({"RSK"});  // View
  EXPECT_EQ(gs_look.s_me.v_State, MCC_GETKEY_S) << Why();
  EXPECT_EQ(gv_flag_CbViewing, 1);
  EXPECT_STREQ(ga_CBMessageForDisplaying, "First page of the area news.Second page, the end.");
  Keys({"DOWN"});  // a short text has nothing to move
  EXPECT_EQ(gv_flag_CbViewing, 1);
  ExpectScreen("cb-idle-view");
  // Leaving ends the viewing with the text cleared (the cell's next round
  // may bring the message back to the idle screen).
  Press("END");
  ASSERT_TRUE(handset->RunUntil([] { return gv_flag_CbViewing == 0 && (gs_look.v_flag & 0x200020) == 0; }, kSecond))
      << Why();
  handset->RunFor(kSecond);
  const std::vector<Seen> after = Of(APPI_CB_ACTIVE_FILTER_REQ);
  ASSERT_EQ(after.size(), listens + 1) << "listening renewed once";
  EXPECT_EQ(after.back().body.at(sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader)), SPB_CHOICE_ALL);
}

TEST_F(CbHandset, AnEnglishOnlyMaskDropsAGermanPage) {
  Boot({Page(0x0011, 52, 0x00, 1, 1, "Guten Tag"), Page(0x0011, 53, 0x01, 1, 1, "Good day")}, 0x0002);
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("Good day"));
  handset->RunFor(10 * kSecond);
  for (const auto& e : gs_RecvCbMsg) EXPECT_NE(e.v_Id, 52) << "the German page is not kept";
  u32 f = 0;
  EXPECT_STREQ(cb1_GetReceivedCbMsg(&f), "Good day");
}

}  // namespace

namespace {

// The language and channel screens by keys: English chosen in the
// language menu; a channel added by its code and title.
TEST_F(CbHandset, LanguagesAndChannelsByKeys) {
  Boot({Page(0x0011, 50, 0x0F, 1, 1, "Hello area")});
  if (HasFatalFailure()) return;
  OpenBroadcastMenu();
  Keys({"4"});  // Language
  EXPECT_EQ(MaxItemMenu, 8);
  Keys({"2"});  // English
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0x0002);
  ExpectScreen("cb-language");
  Keys({"RSK"});
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0x0002) << "leaving keeps the choice";
  BackToIdle();

  OpenBroadcastMenu();
  Keys({"3"});  // Channel: the SIM's list read first
  ASSERT_TRUE(AwaitSent(PROCESS_SPB, PROCESS_MMI, APPI_CB_READ_FILTER_CNF)) << Why();
  handset->RunFor(kSecond);
  ExpectScreen("cb-channels");
  Keys({"SEND"});  // the line "All": its options
  ExpectScreen("cb-channel-options");
  Keys({"DOWN", "SEND"});  // Add channel
  ASSERT_EQ(gs_look.s_me.v_State, MCC_EDIT_S) << Why();
  Keys({"5", "0", "LSK"});  // the code
  ASSERT_EQ(gs_look.s_me.v_State, MCC_EDIT_S) << "the title's editor " << Why();
  Keys({"LSK"});  // no title
  ASSERT_TRUE(AwaitSent(PROCESS_SPB, PROCESS_MMI, APPI_CB_SAVE_FILTER_CNF)) << Why();
  handset->RunFor(kSecond);
  EXPECT_NE(cb2_2CbmiList_get_index(50), CB_NONE);
  const Seen* save = Sent(PROCESS_MMI, PROCESS_SPB, APPI_CB_SAVE_FILTER_REQ);
  ASSERT_NE(save, nullptr);
  EXPECT_GE(save->body.at(13 - sizeof(t_MsgHeader)), 1) << "the active channels sent";
}

}  // namespace

namespace {

// How long a page takes from RR's data indication to the idle screen drawn
// with its text (virtual time, and the host's time for that run): printed,
// not asserted.
TEST_F(CbHandset, PageToIdleTextFigure) {
  Boot({Page(0x0011, 50, 0x0F, 1, 1, "Hello area")});
  if (HasFatalFailure()) return;
  // Reception on as stored, listening asked in the MMI's place: the idle
  // screen stays up while the page comes.
  handset->Inject([] {
    const u8 on = 1;
    cb1_3write_eeprom(CB_ITEM_ONOFF, &on);
    t_spb_AppiOneByte r{};
    r.v_Value = SPB_CHOICE_ALL;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPB), APPI_CB_ACTIVE_FILTER_REQ, r);
  });
  ASSERT_TRUE(AwaitSent(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND, 60 * kSecond));
  const u64 on_air = Sent(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND)->at;
  const auto host = std::chrono::steady_clock::now();
  ASSERT_TRUE(handset->RunUntil([] { return (gs_look.v_flag & 0x200000) != 0 && gv_idle_cb_update == 0; },
                                10 * kSecond));
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - host).count();
  std::printf("page on the air to the idle text drawn: %.1f ms virtual, %.0f us host\n",
              static_cast<double>(handset->Now() - on_air) / 1e6, us);
  u32 f = 0;
  EXPECT_STREQ(cb1_GetReceivedCbMsg(&f), "Hello area");
}

}  // namespace

namespace {

// A long message in the viewer: its lines scroll with the down key.
TEST_F(CbHandset, ALongMessageScrollsInTheViewer) {
  const std::string a = "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen si";
  const std::string b = "Second page: alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicr";
  Boot({Page(0x4031, 55, 0x0F, 1, 2, a), Page(0x4031, 55, 0x0F, 2, 2, b)});
  if (HasFatalFailure()) return;
  ReceptionOnByKeys();
  if (HasFatalFailure()) return;
  BackToIdle();
  ASSERT_TRUE(AwaitIdleText("New CB(55)"));
  handset->RunFor(5 * kSecond);
  Keys({"RSK"});  // View
  ASSERT_EQ(gv_flag_CbViewing, 1) << Why();
  ExpectScreen("cb-long-top");
  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "UP"});
  EXPECT_EQ(gv_flag_CbViewing, 1) << "the keys scroll, the viewing goes on " << Why();
  ExpectScreen("cb-long-down");  // from its fourth line
  Keys({"END"});
  EXPECT_EQ(gv_flag_CbViewing, 0);
}

}  // namespace
