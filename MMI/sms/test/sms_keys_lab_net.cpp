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
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "bnx.h"
#include "bnxems.h"
#include "bnxedit.h"
#include "smskeeptext.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "imelodycheck.h"
#include "mboxems.h"
#include "mbox.h"
#include "mboxint.h"
#include "melody.h"
#include "lk5menu.h"
#include <strings.h>
#include "lk4idle.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lkflow.h"
#include "lk8report.h"
#include "look.h"
#include "screenacc.h"
#include "settings.h"
#include "sms.h"
#include "smslab.h"
#include "sms7scr.h"
#include "sms7media.h"
#include "mms.h"
#include "smssend.h"

extern const t_mcc mcc_sms_class_0_display[], mcc_sms_menu_read_inbox[], mcc_sms_present_ebuf1[], mcc_sms_disp_image[],
    mcc_sms_enter_new_name[], mcc_sms_extracted_melody_keys[], mcc_mbox_melody_options_before[];

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

using smskeeptext::g_Text;
using smskeeptext::KeepText;

// The media box's iMelody of the EMS check.
const std::string k_Tune = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2e2g2*5c1\r\nEND:IMELODY\r\n";

// Bytes as tshark prints a byte field: lower-case hex, no separators.
std::string Hex(const std::string& b) {
  std::string s;
  char h[3];
  for (unsigned char c : b) {
    std::snprintf(h, sizeof h, "%02x", c);
    s += h;
  }
  return s;
}

// A 16 x 16 picture as the message carries it (rows, two bytes each, the
// leftmost pixel in the top bit; hex) in the box's layout: two bands of 8
// rows, a byte a column, the top row in the low bit (hex).
std::string Pages16(const std::string& rows_hex) {
  u8 rows[32] = {};
  for (size_t i = 0; i < 32 && 2 * i + 1 < rows_hex.size(); ++i)
    rows[i] = static_cast<u8>(std::stoi(rows_hex.substr(2 * i, 2), nullptr, 16));
  std::string pages(32, '\0');
  for (int band = 0; band < 2; ++band)
    for (int x = 0; x < 16; ++x)
      for (int k = 0; k < 8; ++k)
        if ((rows[(band * 8 + k) * 2 + x / 8] >> (7 - x % 8)) & 1) pages[band * 16 + x] |= static_cast<char>(1 << k);
  return Hex(pages);
}

// Each line's comma-separated values in order (tshark lists a header's
// elements as the sender placed them).
std::string Sorted(const std::string& lines) {
  std::string out, line;
  for (std::istringstream in(lines); std::getline(in, line);) {
    std::vector<std::string> v;
    std::string f;
    for (std::istringstream l(line); std::getline(l, f, ',');) v.push_back(f);
    std::sort(v.begin(), v.end());
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
    out += "\n";
  }
  return out;
}

// The MMI flag of a class-0 message waiting on the idle screen.
constexpr u32 k_Class0Flag = LK_FL_SMS_CLASS0;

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
        if (gp_sms_EngineStart != nullptr) Bnx_EngineStop();
        gp_bnx_ClientProcessMessage = nullptr;
        gp_sms_Engine = nullptr;
      });
      gp_sms_EngineStart = nullptr;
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
      harness::Key key;
      const bool held = s.size() > 1 && s[0] == '+';
      ASSERT_TRUE(harness::KeyByName(held ? s.substr(1) : s, &key)) << s;
      ASSERT_TRUE(hs().PressAsPerson(key, held ? 2 * kSecond : harness::kKeyPressNs));
    }
  }
  // From the editor: SEND, 1002 and 1001 as the recipients, the send soft
  // key (its wall time to the second confirmation printed); the copy for
  // 1001 received, then 1001's inbox and the message opened by its key in
  // the engine's viewer.
  void SendToBothAndOpenTheCopy() {
    Keys({"SEND"});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Keys({"1", "0", "0", "2", "LSK"});
    ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
    Keys({"LSK"});  // the adding slot: the number editor again
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Keys({"1", "0", "0", "1", "LSK"});
    ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
    const auto keyed = std::chrono::steady_clock::now();
    Keys({"RSK"});
    ASSERT_TRUE(hs().RunUntil([this] { return Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).size() >= 2; },
                              120 * kSecond))
        << "confirmations " << Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).size() << ", errors "
        << Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_ERR).size() << Trail();
    std::printf("[ figures ] send soft key to the second confirmation: %.1f s wall\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - keyed).count());
    ASSERT_TRUE(hs().RunUntil([this] { return !Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND).empty(); },
                              120 * kSecond))
        << Trail();
    hs().RunFor(3 * kSecond);
    // The inbox (started as its menu item starts it: the way back after
    // this send lands in the editor's options, noted in the docs), the message
    // opened by its key in the engine's viewer.
    Keys({"END", "-"});
    hs().Inject([] {
      gs_look.s_me.s_MenuStack.v_Index = 0;
      lk2_12start_menu_edit_fsm(mcc_sms_menu_read_inbox, nullptr);
    });
    ASSERT_TRUE(hs().RunUntil([] { return lkflow::WaitsIn(mcc_sms_present_ebuf1); }, 10 * kSecond))
        << "state " << gs_look.s_me.v_State;
    hs().RunFor(kSecond);
    Keys({"SEND"});
    hs().RunFor(3 * kSecond);
    EXPECT_TRUE(Brenix_Client_Active()) << "the engine's viewer is in front";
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
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  Start("smskeys_lab.pcap", {PROCESS_MMI, PROCESS_SPM});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  hs().Inject([] {
    g_Text.clear();
    gp_bnx_ClientProcessMessage = KeepText;
    gp_sms_Engine = &k_Engine;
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

// A text of 160 characters (one whole part) typed by multi-tap and sent to
// this handset's own number: the wall time from the first key to the
// send's confirmation, which puts up "Message sent" (a figure).
TEST_F(SmsKeysLab, AWholePartTypedByKeysIsSent) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("smskeys160_lab.pcap", {PROCESS_MMI, PROCESS_SPM});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  hs().Inject([] {
    g_Text.clear();
    gp_bnx_ClientProcessMessage = KeepText;
    gp_sms_Engine = &k_Engine;
    std::strcpy(ga_ServiceCentreNumber, "+1234");
  });
  const auto keyed = std::chrono::steady_clock::now();
  Keys({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  // The first letter of each key from 2 to 9: the next key closes a letter.
  for (int i = 0; i < 20; ++i) Keys({"2", "3", "4", "5", "6", "7", "8", "9"});
  std::string letters;
  for (int i = 0; i < 20; ++i) letters += "adgjmptw";
  ASSERT_EQ(g_Text.size(), 160u) << g_Text;
  EXPECT_EQ(strcasecmp(g_Text.c_str(), letters.c_str()), 0) << g_Text;
  const std::string typed = g_Text;
  Keys({"SEND"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"1", "0", "0", "1", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  const auto send_key = std::chrono::steady_clock::now();
  Keys({"RSK"});
  ASSERT_TRUE(hs().RunUntil([this] { return !Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).empty(); },
                            90 * kSecond))
      << Trail();
  const auto seconds = [](auto from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  std::printf("[ figures ] 160 characters (171 keys at the harness's pace), first key to the send's confirmation: "
              "%.1f s wall; the send soft key to it: %.1f s\n",
              seconds(keyed), seconds(send_key));
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.sms_text"), typed + "\n");
}

// A flash message from the second handset (1002): a PC on its PC port sends
// a SUBMIT to 1001 with DCS 0x10 (class 0) in PDU mode with AT+CMGS, so it
// leaves through that handset's supervisor (whose own coding of a class
// record gives class 0 no class, so text mode cannot ask for it). This handset
// shows it on the idle screen without storing it; "Save message" by keys
// stores it on the SIM.
TEST_F(SmsKeysLab, AFlashMessageIsShownOnIdleThenSavedByKeys) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  smslab::SecondHandset other(FW_HANDSET_BIN, net.dir, "smsflash", 47106);
  ASSERT_TRUE(other.Started());
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  Start("smsflash_lab.pcap", {PROCESS_MMI, PROCESS_SPM});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  const u16 inbox = gv_NbInboxList;
  const std::string text = "FLASH FROM THE LAB";
  // The PC's dialogue runs beside this handset, which goes on running.
  std::future<std::string> pc = std::async(std::launch::async, [&other, &text] {
    // The centre +1234, then the SUBMIT (reference 0, 1001, PID 0, DCS 0x10).
    std::vector<u8> pdu = {0x03, 0x91, 0x21, 0x43, 0x01, 0x00, 0x04, 0x81, 0x01, 0x10, 0x00, 0x10,
                           static_cast<u8>(text.size())};
    const Bytes ud = smslab::Pack7(text);
    pdu.insert(pdu.end(), ud.begin(), ud.end());
    std::string hex;
    char b[3];
    for (const u8 o : pdu) {
      std::snprintf(b, sizeof b, "%02X", o);
      hex += b;
    }
    std::string log = other.At("AT+CMGF=0");
    const std::string prompt = other.AtPrompt("AT+CMGS=" + std::to_string(pdu.size() - 4));
    log += prompt;
    return prompt.find("> ") == std::string::npos ? log : log + other.AtText(hex);
  });
  const auto answered = [&pc] { return pc.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  ASSERT_TRUE(hs().RunUntil([&] { return answered() && (gs_look.v_flag & k_Class0Flag) != 0; }, 150 * kSecond))
      << "received " << Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND).size() << ", stored type "
      << int(gv_StoredMsgType) << Trail();
  const std::string log = pc.get();
  EXPECT_NE(log.find("+CMGS: "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  // The idle screen shows it once it is drawn again (the alert's end).
  const auto shown = [] { return lkflow::WaitsIn(mcc_sms_class_0_display); };
  if (!hs().RunUntil(shown, 30 * kSecond)) Keys({"END"});
  ASSERT_TRUE(hs().RunUntil(shown, 10 * kSecond)) << "state " << gs_look.s_me.v_State << Trail();
  EXPECT_NE(std::string(gv_SmsScreenText).find(text), std::string::npos) << gv_SmsScreenText;
  hs().RunFor(kSecond);
  EXPECT_EQ(gv_NbInboxList, inbox) << "shown, not stored";
  // The status line (signal bars, the clock) and the message's time stamp
  // are the cell's and the time's.
  EXPECT_EQ(hs().ExpectScreen(std::string(SMS_GOLDEN_DIR) + "/sms-lab-flash.png", {{0, 15}, {42, 55}}), "");
  Keys({"LSK", "1"});  // Save message
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 10 * kSecond));
  Keys({"2"});  // SIM
  ASSERT_TRUE(hs().RunUntil([this] { return !Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SAVE_MSG_CNF).empty(); },
                            30 * kSecond))
      << Trail();
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(gv_NbInboxList, inbox + 1) << "saved on the SIM";
  EXPECT_EQ(gs_look.v_flag & k_Class0Flag, 0u) << "the idle screen no longer shows it";
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  const std::string deliver = "gsm_sms.tp-mti == 0 && gsm_sms.sms_text == \"" + text + "\"";
  EXPECT_EQ(Tshark(CaptureFile(), deliver, "gsm_sms.tp-oa"), "1002\n");
  EXPECT_EQ(Tshark(CaptureFile(), deliver, "gsm_sms.tp-dcs"), "16\n");
  // The second handset's SUBMIT: DCS 0x10 as the PC set it.
  EXPECT_EQ(rrmlab::Malformed(other.pcap), "");
  const std::string submit = "gsm_sms.tp-mti == 1 && gsm_sms.sms_text == \"" + text + "\"";
  EXPECT_EQ(Tshark(other.pcap, submit, "gsm_sms.tp-da"), "1001\n");
  EXPECT_EQ(Tshark(other.pcap, submit, "gsm_sms.tp-dcs"), "16\n");
}

// An EMS typed by keys with the messaging engine itself: bold on, "Hi",
// the preset picture; sent to 1002 (a second handset process) and to this
// handset's own number 1001. The captures: the SUBMITs' and 1002's
// DELIVER's formatting and picture; this handset reads its copy by keys and
// its reading screen equals the golden.
TEST_F(SmsKeysLab, AnEmsTypedByKeysIsDeliveredAndShown) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  smslab::SecondHandset other(FW_HANDSET_BIN, net.dir, "smsems");
  ASSERT_TRUE(other.Started());
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  gp_sms_EngineStart = Bnx_EngineStart;  // as the program sets it, before power-on
  Start("smsems_lab.pcap", {PROCESS_MMI, PROCESS_SPM});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  // The lab fixture's start leaves the engine unstarted: started again.
  if (gp_sms_Engine == nullptr) hs().Inject([] { (void)Bnx_EngineStart(); });
  hs().RunFor(kSecond);
  ASSERT_EQ(gp_sms_Engine, &g_bnx_SmsEngine) << "the engine started";
  hs().Inject([] {
    std::strcpy(ga_ServiceCentreNumber, "+1234");
  });
  Keys({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"LSK"});  // Options
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Keys({"2", "3", "2"});  // Text, Bold, On
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"4", "4", "-", "4", "4", "4", "-"});  // "Hi"
  Keys({"LSK", "3", "1", "1"});  // Options, Add media, Add picture, Preset picture
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  Keys({"LSK"});  // inserted
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  SendToBothAndOpenTheCopy();
  if (HasFatalFailure()) return;
  // Not compared: the status line (with the sender, read in the capture),
  // the network's date and the time of the message.
  EXPECT_EQ(hs().ExpectScreen(std::string(SMS_GOLDEN_DIR) + "/sms-lab-ems-read.png", {{0, 15}, {22, 36}, {59, 72}}),
            "");
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  // Text formatting with bold and a small picture in each SUBMIT.
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.ie_identifier"), "0x0a,0x11\n0x0a,0x11\n");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.formatting_mode.style_bold"), "1\n1\n");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.tp-da"), "1001\n1002\n");  // the last first
  const std::string pictures = Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.dis_iei_sp.small_picture");
  ASSERT_EQ(pictures.size(), 2 * 65u) << pictures;
  const std::string picture = pictures.substr(0, 65);
  EXPECT_EQ(pictures.substr(65), picture);
  // The copy delivered to this handset, and 1002's, carry the same (the
  // network may deliver messages other tests left for 1002 first: the
  // DELIVER of this text is the one read).
  const std::string deliver = "gsm_sms.tp-mti == 0 && gsm_sms.sms_text == \"Hi\"";
  EXPECT_EQ(Tshark(CaptureFile(), deliver, "gsm_sms.dis_iei_sp.small_picture"), picture);
  std::string from;
  for (int i = 0; i < 60 && from.empty(); ++i) {
    hs().RunFor(kSecond);
    from = Tshark(other.pcap, deliver, "gsm_sms.tp-oa");
  }
  EXPECT_EQ(from, "1001\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.ie_identifier"), "0x0a,0x11\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.formatting_mode.style_bold"), "1\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.dis_iei_sp.small_picture"), picture);
}

// The EMS check with the media box: the box's iMelody sent from its
// options ("Send" writes a new message holding it), "Hi", the preset
// picture "Cat" and preset animation 2 (number 1) added by keys, sent to
// 1002 and to 1001. tshark reads the three objects in both SUBMITs and the
// DELIVERs, the sound's bytes equal to the box's melody; on 1001's copy
// "Save media" stores the picture bit for bit and the melody byte for byte
// in its box, and the melody plays when shown. (The text style is left out:
// each way through the editor's options keeps an editor open in the editor
// process, and its four are used up before the recipients' editor.)
TEST_F(SmsKeysLab, AnEmsWithTheBoxsMelodyIsSentAndItsMediaSaved) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  smslab::SecondHandset other(FW_HANDSET_BIN, net.dir, "smsmedia");
  ASSERT_TRUE(other.Started());
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  gp_sms_EngineStart = Bnx_EngineStart;  // as the program sets it, before power-on
  Start("smsmedia_lab.pcap", {PROCESS_MMI, PROCESS_SPM, PROCESS_MEL});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                            60 * kSecond));
  // The lab fixture's start leaves the engine unstarted: started again.
  if (gp_sms_Engine == nullptr) hs().Inject([] { (void)Bnx_EngineStart(); });
  hs().RunFor(kSecond);
  ASSERT_EQ(gp_sms_Engine, &g_bnx_SmsEngine) << "the engine started";
  // The media box's melody, saved as "Save media" saves one.
  bool saved = false, done = false;
  hs().Inject([&saved, &done] {
    std::strcpy(ga_ServiceCentreNumber, "+1234");
    u8 slot = MBOX_SLOT_EMPTY;
    const t_MboxNewMelody m{1, KRE_MELODY_IMELODY, 0, static_cast<u32>(k_Tune.size()),
                            reinterpret_cast<const u8*>(k_Tune.data())};
    saved = mbox_SaveNewMelody(m, "tune", true, &slot);
    done = true;
  });
  ASSERT_TRUE(hs().RunUntil([&done] { return done; }, 5 * kSecond));
  ASSERT_TRUE(saved);
  ASSERT_TRUE(ValidIMelody(k_Tune));
  // The melody's "Send" in the box's sound options (opened as its list's
  // select opens them) writes a new message holding it.
  hs().Inject([] {
    gs_look.s_me.s_MenuStack.v_Index = 0;
    gv_MboxMelIndex = 0;
    lk2_12start_menu_edit_fsm(mcc_mbox_melody_options_before, nullptr);
  });
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(std::string(MenuString[0]), "Send");
  Keys({"1"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "state " << gs_look.s_me.v_State;
  Keys({"4", "4", "-", "4", "4", "4", "-"});  // "Hi"
  Keys({"LSK", "3", "1", "1"});  // Options, Add media, Add picture, Preset picture
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(ka_BnxPictureNames[gv_SmsPresetObjectIndex], "Cat");
  Keys({"LSK"});  // inserted
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"LSK", "3", "2", "1", "RIGHT"});  // Options, Add media, Add animation, Preset animation, the second
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(gv_SmsPresetObjectIndex, 1);
  Keys({"LSK"});  // inserted
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  SendToBothAndOpenTheCopy();
  if (HasFatalFailure()) return;
  // "Save media": the picture and the melody into the box under typed
  // names; the melody plays when its object is shown.
  hs().Inject([] {
    const u8 ring = 3;  // the defaults' ring volume is 0: nothing would sound
    set1_1write_eeprom(SET_ITEM_RING_VOLUME, &ring);
  });
  Keys({"LSK"});  // Options
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  int item = -1;
  for (int i = 0; i < 10 && item < 0; ++i)
    if (std::string(MenuString[i]) == "Save media") item = i;
  ASSERT_GE(item, 0) << "no Save media among the options";
  const size_t before = Sent(PROCESS_MMI, PROCESS_MEL, MOBI_MEL_MELODY_REQ).size();
  Keys({std::to_string(item + 1).c_str()});
  const auto waits = [this](const t_mcc* vp_Script) {
    return hs().RunUntil([vp_Script] { return lkflow::WaitsIn(vp_Script); }, 10 * kSecond);
  };
  const auto shown = [] { return lkflow::WaitsIn(mcc_sms_disp_image) || lkflow::WaitsIn(mcc_sms_extracted_melody_keys); };
  bool picture_done = false, melody_done = false;
  for (int object = 0; object < 2; ++object) {
    if (object == 1) Keys({"RIGHT"});  // the next object
    ASSERT_TRUE(hs().RunUntil(shown, 10 * kSecond)) << "state " << gs_look.s_me.v_State;
    if (lkflow::WaitsIn(mcc_sms_disp_image)) {
      Keys({"LSK"});
      ASSERT_TRUE(waits(mcc_sms_enter_new_name));
      Keys({"2", "2", "2", "-", "2", "-", "8", "-", "LSK"});  // "cat"
      ASSERT_TRUE(waits(mcc_sms_disp_image)) << "state " << gs_look.s_me.v_State;
      picture_done = true;
    } else {
      hs().RunFor(kSecond);
      const auto requests = Sent(PROCESS_MMI, PROCESS_MEL, MOBI_MEL_MELODY_REQ);
      const bool played = std::any_of(requests.begin() + static_cast<long>(before), requests.end(), [](const auto& m) {
        return m.body.size() > 1 && m.body[0] == HMEL_CMD_START && m.body[1] == HMEL_ID_IMELODY;
      });
      EXPECT_TRUE(played) << "the melody is not played";
      Keys({"LSK"});
      ASSERT_TRUE(waits(mcc_sms_enter_new_name));
      Keys({"5", "-", "2", "-", "6", "-", "LSK"});  // "jam"
      ASSERT_TRUE(waits(mcc_sms_extracted_melody_keys)) << "state " << gs_look.s_me.v_State;
      melody_done = true;
    }
  }
  EXPECT_TRUE(picture_done && melody_done);
  // The box's slot files: the picture's bits after its record, the melody's
  // bytes after its record.
  std::string picture_saved, melody_saved, names;
  bool read = false;
  hs().Inject([&] {
    static u8 b[MBOX_SLOT_FILE_MAX];
    u32 n = 0;
    for (u8 i = 0; i < MBOX_IMAGE_SLOTS; ++i) {
      if (UserImageList[i].flash_index != i) continue;
      names += std::string(UserImageList[i].name) + ",";
      if (strcasecmp(UserImageList[i].name, "cat") == 0 && mbox_ReadFile(mbox_ImageSlotFile(i), b, sizeof b, &n) == 0 &&
          n >= MBOX_IMAGE_RECORD + 32)
        picture_saved = Hex(std::string(reinterpret_cast<const char*>(b) + MBOX_IMAGE_RECORD, 32));
    }
    for (u8 i = 0; i < MBOX_MELODY_SLOTS; ++i) {
      if (UserMelodyList[i].flash_index != i) continue;
      names += std::string(UserMelodyList[i].name) + ",";
      if (strcasecmp(UserMelodyList[i].name, "jam") == 0 && mbox_ReadFile(mbox_MelodySlotFile(i), b, sizeof b, &n) == 0 &&
          n >= MBOX_MELODY_RECORD)
        melody_saved.assign(reinterpret_cast<const char*>(b) + MBOX_MELODY_RECORD, n - MBOX_MELODY_RECORD);
    }
    read = true;
  });
  ASSERT_TRUE(hs().RunUntil([&read] { return read; }, 5 * kSecond));
  EXPECT_EQ(melody_saved, k_Tune) << names;
  Keys({"END", "-"});
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  // The picture, the animation and the melody in each SUBMIT.
  EXPECT_EQ(Sorted(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.ie_identifier")),
            "0x0c,0x0d,0x11\n0x0c,0x0d,0x11\n");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.dis_iei_pa.animation_number"), "1\n1\n");
  // The sound's bytes, as tshark shows them (hex), are the box's melody.
  const std::string sounds = Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.dis_iei_uds.user_defined_sound");
  EXPECT_EQ(sounds, Hex(k_Tune) + "\n" + Hex(k_Tune) + "\n");
  EXPECT_EQ(Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.tp-da"), "1001\n1002\n");  // the last first
  const std::string pictures = Tshark(CaptureFile(), "gsm_sms.tp-mti == 1", "gsm_sms.dis_iei_sp.small_picture");
  ASSERT_EQ(pictures.size(), 2 * 65u) << pictures;
  const std::string picture = pictures.substr(0, 65);
  EXPECT_EQ(pictures.substr(65), picture);
  EXPECT_EQ(picture_saved, Pages16(picture.substr(0, 64))) << "the box's picture, bit for bit";
  // The copy delivered to this handset, and 1002's, carry the same (the
  // network may deliver messages other tests left for 1002 first: the
  // DELIVER of this text is the one read).
  const std::string deliver = "gsm_sms.tp-mti == 0 && gsm_sms.sms_text == \"Hi\"";
  EXPECT_EQ(Tshark(CaptureFile(), deliver, "gsm_sms.dis_iei_sp.small_picture"), picture);
  std::string from;
  for (int i = 0; i < 60 && from.empty(); ++i) {
    hs().RunFor(kSecond);
    from = Tshark(other.pcap, deliver, "gsm_sms.tp-oa");
  }
  EXPECT_EQ(from, "1001\n");
  EXPECT_EQ(Sorted(Tshark(other.pcap, deliver, "gsm_sms.ie_identifier")), "0x0c,0x0d,0x11\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.dis_iei_pa.animation_number"), "1\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.dis_iei_uds.user_defined_sound"), Hex(k_Tune) + "\n");
  EXPECT_EQ(Tshark(other.pcap, deliver, "gsm_sms.dis_iei_sp.small_picture"), picture);
}

}  // namespace
