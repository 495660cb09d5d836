// A text typed and sent by keys alone on the test network's cell (virtual
// Um, real time): the booted handset (the lab subscriber 1001, the test SIM
// access module in its slot) types it by multi-tap, a word by predictive
// keys after switching the input method, and sends it to 1002; a
// second handset process on card 1002 takes it. tshark reads the SUBMIT in
// the first capture and the DELIVER in the second's. The messaging engine
// is not in the tree: a test engine keeps the text the editor's input
// parser builds and makes the part from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bnx.h"
#include "bnxedit.h"
#include "smskeeptext.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "screenacc.h"
#include "settings.h"
#include "sms.h"
#include "smslab.h"
#include "smssend.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

using smskeeptext::g_Text;
using smskeeptext::KeepText;

SMS_PACKET_LIST g_Part;
const t_sms_Engine k_Engine = {
    [](BUILDMSG* m) {
      std::memset(&g_Part, 0xFF, sizeof g_Part);
      Bytes t = {0x01, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, static_cast<u8>(g_Text.size())};
      const Bytes ud = smslab::Pack7(g_Text);
      t.insert(t.end(), ud.begin(), ud.end());
      std::memcpy(g_Part.s_Packet.a_Tpdu, t.data(), t.size());
      g_Part.p_Next = nullptr;
      m->pTpdu = &g_Part;
      m->Total = 1;
      return true;
    },
    [] {}, [] {}, [](u8, u8) {}, nullptr};

class SmsKeysLab : public handsetlab::LabHandset {
 protected:
  void TearDown() override {
    if (handset) {
      hs().Inject([] {
        gp_bnx_ClientProcessMessage = nullptr;
        gp_sms_Engine = nullptr;
      });
    }
    handsetlab::LabHandset::TearDown();
  }
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      const std::string s = k;
      if (s == "-") {
        hs().RunFor(2 * kSecond);
        continue;
      }
      hs().Inject([] { v_din_LcdState = 1; });
      harness::Key key;
      const bool held = s.size() > 1 && s[0] == '+';
      ASSERT_TRUE(harness::KeyByName(held ? s.substr(1) : s, &key)) << s;
      ASSERT_TRUE(hs().PressKey(key, held ? 2 * kSecond : harness::kKeyPressNs));
    }
  }
  bool AwaitWait(u16 vp_State) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, 10 * kSecond);
  }
  std::string Tshark(const std::string& pcap, const std::string& filter, const std::string& field) {
    return rrmlab::Run("tshark -n -r " + pcap + " -Y '" + filter + "' -T fields -e " + field + " 2>/dev/null");
  }
};

TEST_F(SmsKeysLab, TextTypedByKeysReachesTheSecondHandset) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  smslab::SecondHandset other(FW_HANDSET_BIN, net.dir, "smskeys");
  ASSERT_TRUE(other.Started());
  bool attached = false;
  for (int i = 0; i < 120 && !attached; ++i) {
    attached = Vty("msc", "show subscriber msisdn 1002").find("LAC / cell ID: 1 / 6969") != std::string::npos;
    if (!attached) sleep(1);
  }
  if (!attached) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  Start("smskeys_lab.pcap", {PROCESS_MMI, PROCESS_SPM});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  hs().Inject([] {
    g_Text.clear();
    gp_bnx_ClientProcessMessage = KeepText;
    gp_sms_Engine = &k_Engine;
    const u8 multitap = 3;  // the input menu's English multi-tap
    set1_1write_eeprom(18, &multitap);
    std::strcpy(ga_ServiceCentreNumber, "+1234");  // the lab's centre, as the settings screen sets it
  });
  Keys({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  // "Hello world. this is": "-" lets a letter close, "#" is the space.
  Keys({"4", "4", "-", "3", "3", "-", "5", "5", "5", "-", "5", "5", "5", "-", "6", "6", "6", "#", "9", "-", "6", "6", "6", "-",
        "7", "7", "7", "-", "5", "5", "5", "-", "3", "-", "1", "#", "8", "-", "4", "4", "-", "4", "4", "4", "7", "7", "7", "7",
        "#", "4", "4", "4", "7", "7", "7", "7", "-"});
  ASSERT_EQ(g_Text, "Hello world. This is");
  // The space, then the right soft key's input-method menu (on English):
  // UP to Quick English, "good" by 4663, and English again by DOWN.
  Keys({"#", "RSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S));
  Keys({"UP", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"4", "6", "6", "3", "RSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S));
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ASSERT_EQ(g_Text, "Hello world. This is good");
  Keys({"SEND"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"1", "0", "0", "2", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  Keys({"RSK"});
  ASSERT_TRUE(hs().RunUntil([this] { return !Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).empty(); },
                            90 * kSecond))
      << Trail();
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.tp-da"), "1002\n");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.sms_text"), "Hello world. This is good\n");
  // The second handset takes the DELIVER from 1001.
  std::string from;
  for (int i = 0; i < 60 && from.empty(); ++i) {
    hs().RunFor(kSecond);
    from = Tshark(other.pcap, "gsm_sms.tp-mti == 0", "gsm_sms.tp-oa");
  }
  EXPECT_EQ(from, "1001\n");
  EXPECT_EQ(Tshark(other.pcap, "gsm_sms.tp-mti == 0", "gsm_sms.sms_text"), "Hello world. This is good\n");
}

}  // namespace
