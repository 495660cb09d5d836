// The SMS screens driven by keys on the booted handset on the virtual cell:
// the fixture and helpers of the key tests (the received text, the keys,
// the goldens, the network's side of a sent message).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bnx.h"
#include "bnxedit.h"
#include "smskeeptext.h"
#include "bnxview.h"
#include "din0state.h"
#include "fixture.h"
#include "handsetcell.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "predict.h"
#include "look.h"
#include "screenacc.h"
#include "settings.h"
#include "sms.h"
#include "smssend.h"
#include "sms7scr.h"
#include "smsint.h"
#include "spm0int.h"
#include "guf.h"

namespace {

using harness::Key;
using handsetcell::Bytes;
using handsetcell::kSecond;

std::string Golden(const char* name) { return std::string(SMS_GOLDEN_DIR) + "/" + name + ".png"; }

using smskeeptext::g_Text;
using smskeeptext::KeepText;

// Septets packed into octets, the first in the low bits.
Bytes Pack7(const std::string& text) {
  Bytes b((text.size() * 7 + 7) / 8, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t bit = i * 7;
    const unsigned v = static_cast<unsigned>(text[i] & 0x7F) << (bit % 8);
    b[bit / 8] |= static_cast<u8>(v);
    if (bit % 8 > 1) b[bit / 8 + 1] |= static_cast<u8>(v >> 8);
  }
  return b;
}

std::string Unpack7(const u8* p, size_t octets, size_t septets) {
  std::string s;
  for (size_t i = 0; i < septets && (i * 7) / 8 < octets; ++i) {
    const size_t bit = i * 7;
    unsigned v = p[bit / 8] >> (bit % 8);
    if (bit % 8 > 1 && bit / 8 + 1 < octets) v |= static_cast<unsigned>(p[bit / 8 + 1]) << (8 - bit % 8);
    s += static_cast<char>(v & 0x7F);
  }
  return s;
}

// One 7-bit part to 1002 with the engine's text.
SMS_PACKET_LIST g_Part;
const t_sms_Engine k_Engine = {
    [](BUILDMSG* m) {
      std::memset(&g_Part, 0xFF, sizeof g_Part);
      Bytes t = {0x01, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, static_cast<u8>(g_Text.size())};
      const Bytes ud = Pack7(g_Text);
      t.insert(t.end(), ud.begin(), ud.end());
      std::memcpy(g_Part.s_Packet.a_Tpdu, t.data(), t.size());
      g_Part.p_Next = nullptr;
      m->pTpdu = &g_Part;
      m->Total = 1;
      return true;
    },
    [] {}, [] {}, [](u8, u8) {}, nullptr};

class SmsKeys : public handsetcell::OnCell {
 protected:
  void TearDown() override {
    if (handset) {
      handset->Inject([] {
        gp_bnx_ClientProcessMessage = nullptr;
        gp_sms_Engine = nullptr;
        bnxview::Remove();
      });
      handset->RunFor(kSecond / 10);
    }
    handsetcell::OnCell::TearDown();
  }
  // A key as a person presses it ("+5": held); a dark panel is woken first.
  void Press(const std::string& k) {
    Key key;
    const bool held = k.size() > 1 && k[0] == '+';
    ASSERT_TRUE(harness::KeyByName(held ? k.substr(1) : k, &key)) << k;
    ASSERT_TRUE(handset->PressAsPerson(key, held ? 2 * kSecond : harness::kKeyPressNs));
  }
  // Keys in turn; "-" lets the open multi-tap letter close.
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      if (std::string(k) == "-") {
        handset->RunFor(2 * kSecond);
        continue;
      }
      Press(k);
      if (HasFatalFailure()) return;
    }
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 5 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
  }
  // The handset's last message on SAPI 3 of this protocol and type.
  static const t_air_NetMsg* Sapi3(u8 pd, u8 type) {
    const t_air_NetMsg* found = nullptr;
    for (const t_air_NetMsg& m : hostair_NetReceived(0))
      if (!m.v_Sacch && m.v_Sapi == 3 && m.a_L3.size() >= 2 && (m.a_L3[0] & 0x0F) == pd && m.a_L3[1] == type)
        found = &m;
    return found;
  }
  // The right soft key in the messaging editor: the input-method menu on
  // the active method's item (Pinyin, Stroke, Quick English, English,
  // Numbers, Symbols, Add Word), one key to the next item, the left soft
  // key picks it and the editor comes back with its text.
  void SwitchInput(int vp_From, const char* vp_Move, const char* vp_Golden) {
    Press("RSK");
    ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S)) << gs_look.s_me.v_State;
    EXPECT_EQ(MaxItemMenu, 7);
    const u8 set = lk_MenuSet();
    EXPECT_EQ(MenuId[set][1] + ScrollDspIndex[set][1], vp_From) << "the menu starts on the method in use";
    Press(vp_Move);
    if (vp_Golden != nullptr) ExpectScreen(vp_Golden);
    Press("LSK");
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    EXPECT_EQ(gs_Editor.v_Editor, ED_BNX) << "back in the messaging editor";
    handset->RunFor(kSecond / 2);
  }
  // The SUBMIT to 1002 in the CP-DATA, through the card's centre: its text
  // (empty when the bytes do not hold it).
  static std::string SubmittedText(const Bytes& cp) {
    if (cp.size() < 3 || cp.size() < 3u + cp[2]) return "";
    const Bytes rp(cp.begin() + 3, cp.begin() + 3 + cp[2]);
    // RP-DATA: type, reference, no originator, the centre, the TPDU.
    if (rp.size() < 4 || rp[2] != 0 || rp.size() < 5u + rp[3]) return "";
    const size_t sc = rp[3];
    EXPECT_EQ(Bytes(rp.begin() + 4, rp.begin() + 4 + sc), Bytes({0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}));
    const Bytes tpdu(rp.begin() + 5 + sc, rp.end());
    if (tpdu.size() != rp[4 + sc] || tpdu.size() < 10) return "";
    EXPECT_EQ(tpdu[0] & 0x03, 0x01) << "SUBMIT";
    EXPECT_EQ(Bytes(tpdu.begin() + 2, tpdu.begin() + 6), Bytes({0x04, 0x81, 0x01, 0x20})) << "to 1002";
    const size_t ud = (tpdu[0] & 0x18) != 0 ? 9 : 8;  // the length after a relative validity period
    return Unpack7(tpdu.data() + ud + 1, tpdu.size() - ud - 1, tpdu[ud]);
  }
  // A 16 x 16 one-bit picture of no regular pattern.
  static Bytes SmallPicture() {
    Bytes pic(32);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<u8>(0x81 ^ (i * 29));
    return pic;
  }
  // A DELIVER from 1001 whose header holds the small picture at 0 and
  // predefined animation 3 at 0 (40 octets: the text starts at septet 46).
  static Bytes EmsWithPicture(const Bytes& pic, const std::string& text) {
    Bytes udh = {39, 0x11, 33, 0};
    udh.insert(udh.end(), pic.begin(), pic.end());
    udh.insert(udh.end(), {0x0D, 2, 0, 3});
    Bytes ud = udh;
    const size_t start = (udh.size() * 8 + 6) / 7;
    ud.resize((start + text.size()) * 7 / 8 + 1, 0);
    for (size_t i = 0; i < text.size(); ++i) {
      const size_t bit = (start + i) * 7;
      const unsigned v = static_cast<unsigned>(text[i]) << (bit % 8);
      ud[bit / 8] |= static_cast<u8>(v);
      if (bit % 8 > 1) ud[bit / 8 + 1] |= static_cast<u8>(v >> 8);
    }
    Bytes tpdu = {0x44, 0x04, 0x81, 0x01, 0x10, 0x00, 0x00, 0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x00,
                  static_cast<u8>(start + text.size())};
    tpdu.insert(tpdu.end(), ud.begin(), ud.end());
    return tpdu;
  }
  // Pixels of the screen at (x0, y0) unlike the 16 x 16 picture's bits (set
  // bits dark over white).
  int PictureMismatch(const Bytes& pic, int x0, int y0) const {
    const std::vector<u16> screen = handset->Screen();
    if (screen.size() != 128u * 128u || x0 < 0 || y0 < 0 || x0 + 16 > 128 || y0 + 16 > 128) return 256;
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool set = (pic[static_cast<size_t>(y * 2 + x / 8)] >> (7 - x % 8)) & 1;
        const u16 px = screen[static_cast<size_t>((y0 + y) * 128 + x0 + x)];
        wrong += set == (px == 0xFFFF);
      }
    return wrong;
  }
  // False: the engine the handset started keeps the text (no test engine).
  bool testEngine = true;
  // Power-on on the default card, then by keys: Messages, Create, the text
  // by multi-tap, send, 1002, select, the send soft key.
  void TypeAndSend(bool vp_Predictive = false) {
    Start(hostsim::DefaultProfile());
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                                  60 * kSecond));
    // The card's parameters as start-up read them: its service centre.
    EXPECT_STREQ(ga_ServiceCentreNumber, "+447785016005");
    handset->Inject([this] {
      g_Text.clear();
      if (testEngine) {
        gp_bnx_ClientProcessMessage = KeepText;
        gp_sms_Engine = &k_Engine;
      }
    });
    Keys({"LSK", "5"});  // the main grid, Messages
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    EXPECT_EQ(MaxItemMenu, 9);  // Short messages, Multimedia messages, Voice mail, Broadcast, Settings,
                                // MMS settings, Memory status, Preset messages, Media box
    Keys({"SEND", "SEND"});  // Short messages, Create
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    EXPECT_EQ(gs_Editor.v_Editor, ED_BNX);
    // "Hello world. this is": "#" is the space, the capital T the parser's.
    Keys({"4", "4", "-", "3", "3", "-", "5", "5", "5", "-", "5", "5", "5", "-", "6", "6", "6", "#", "9", "-", "6", "6", "6", "-",
          "7", "7", "7", "-", "5", "5", "5", "-", "3", "-", "1", "#", "8", "-", "4", "4", "-", "4", "4", "4", "7", "7", "7", "7",
          "#", "4", "4", "4", "7", "7", "7", "7", "-"});
    EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_S) << "every key stayed in the editor";
    if (testEngine) {
      EXPECT_EQ(g_Text, "Hello world. This is") << "a capital after \". \", the letters closed by time-out or key";
    }
    if (vp_Predictive) {
      Keys({"#"});  // the space still by multi-tap
      SwitchInput(3, "UP", "sms-keys-input-menu");  // English to Quick English
      if (HasFatalFailure()) return;
      EXPECT_EQ(GetCurModule(), 6) << "predictive";
      Keys({"4", "6", "6", "3"});
      EXPECT_EQ(g_Text, "Hello world. This is good") << "the word the keys 4663 spell";
      SwitchInput(2, "DOWN", nullptr);  // English: multi-tap again
      if (HasFatalFailure()) return;
      EXPECT_EQ(GetCurModule(), 4) << "multi-tap";
      EXPECT_EQ(g_Text, "Hello world. This is good") << "the word kept when the method changed";
    }
    Press("SEND");  // send: the recipient's number editor
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    EXPECT_NE(gs_Editor.v_Editor, ED_BNX);
    Keys({"1", "0", "0", "2"});
    EXPECT_STREQ(lk3_3ReadEditBuffer(), "1002") << "the typed number in the edit buffer";
    Press("LSK");
    ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
    EXPECT_EQ(gv_SmsRecipients, 1);
    EXPECT_STREQ(gs_MultiDest.User[0], "1002");
    ExpectScreen("sms-keys-recipients");
    Press("RSK");  // the send soft key
  }
  // Power-on on card 1002, registered, the SMS start-up done.
  void StartAs1002() {
    hostsim::SimProfile card1002;
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith(
        {{"data 08 09 10 10 00 00 00 00 10", "data 08 09 10 10 00 00 00 00 20"}}, card1002, err))
        << err.line << ": " << err.text;
    Start(card1002);
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                                  60 * kSecond));
  }
  // The network's DELIVER handed to the SMS supervisor as the SMS entity
  // does (the scripted cell has no mobile-terminated short message):
  // bearer, length, the centre, the TPDU; stored and indexed.
  void Receive(const Bytes& tpdu) {
    const u16 before = gv_NbInboxList;
    Bytes ind = {0x00, 0x00, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    ind.insert(ind.end(), tpdu.begin(), tpdu.end());
    ind[1] = static_cast<u8>(ind.size() - 2);
    handset->Inject([ind] {
      auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + ind.size()));
      std::memcpy(m + 1, ind.data(), ind.size());
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_CMR), rtk_MakeIdentity(0, PROCESS_SPM),
                              CAPI_SMS_RECEIVE_IND, m);
    });
    ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND));
    ASSERT_TRUE(handset->RunUntil([before] { return gv_NbInboxList == before + 1; }, 5 * kSecond));
    handset->RunFor(2 * kSecond);
  }
  // The network's side of the short message: the connection accepted, the
  // RP-DATA on SAPI 3 acknowledged, the channel released; the CP-DATA.
  Bytes AcknowledgeOnTheNetwork() {
    Bytes cp;
    // The network: the connection for the short message, the RP-DATA on
    // SAPI 3 acknowledged, the channel released.
    if (Count(0x05, 0x24) == 0) {
      EXPECT_TRUE(Exchange({}, 0x05, 0x24)) << "no CM SERVICE REQUEST";
    }
    handset->Inject([] { hostair_NetSend(0, 0, {0x05, 0x21}); });
    if (!handset->RunUntil([] { return Sapi3(0x09, 0x01) != nullptr; }, 10 * kSecond)) {
      ADD_FAILURE() << "no CP-DATA";
      return {};
    }
    cp = Sapi3(0x09, 0x01)->a_L3;
    if (cp.size() < 5) {
      ADD_FAILURE() << "CP-DATA too short";
      return {};
    }
    EXPECT_EQ(cp[3], 0x00) << "RP-DATA from the handset";
    const u8 ti = static_cast<u8>(cp[0] | 0x80), ref = cp[4];
    handset->Inject([ti, ref] {
      hostair_NetSend(0, 3, {ti, 0x04});                    // CP-ACK
      hostair_NetSend(0, 3, {ti, 0x01, 0x02, 0x03, ref});  // CP-DATA, RP-ACK
    });
    EXPECT_TRUE(handset->RunUntil([] { return Sapi3(0x09, 0x04) != nullptr; }, 10 * kSecond)) << "no CP-ACK";
    handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
    return cp;
  }
};

}  // namespace
