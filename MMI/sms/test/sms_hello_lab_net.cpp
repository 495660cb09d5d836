// Texts written by keys alone on one handset and read by keys on another,
// on the test network's cell (virtual Um, real time), the messaging engine
// the program's own. A (card 1001) opens Messages, Short messages, Create,
// types the text by multi-tap at a person's pace, SEND, the number (a wrong
// digit corrected with CLEAR), the send soft key; "Message sent", END and
// END to the idle screen, A off. Then B (card 1002) powers on, the MSC
// delivers the text it kept, B's light goes off while it lies there, and B
// opens the inbox and the message by keys. Judged by the panels, the air
// captures of both and the MSC's store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnx.h"
#include "bnxems.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "sms.h"
#include "smsint.h"
#include "smssend.h"

namespace {

using handsetlab::kSecond;

std::string Golden(const char* name) { return std::string(SMS_GOLDEN_DIR) + "/" + name + ".png"; }

// Not compared: the status line (the cell's bars, the clock).
const std::vector<std::pair<int, int>> k_StatusLine = {{0, 15}};
// Nor, on the reading screen, the message's date and time.
const std::vector<std::pair<int, int>> k_ReadStamp = {{0, 15}, {22, 36}, {59, 72}};
// The text after the symbol table: the table's title and soft keys stay on
// it (docs/guide/status.md), so only the text is compared.
const std::vector<std::pair<int, int>> k_TextOnly = {{0, 20}, {108, 127}};

// Keys: "." is a pause of 1.5 s that lets the open multi-tap letter close.
using Keys = std::vector<std::string>;

// The number as typed: a wrong last digit, CLEAR, the right one.
const Keys k_Number = {"1", "0", "0", "3", "CLEAR", "2"};

class SmsHelloLab : public handsetlab::LabHandset {
 protected:
  void TearDown() override {
    if (handset) {
      hs().Inject([] { Bnx_EngineStop(); });
      hs().RunFor(kSecond / 10);
    }
    gp_sms_EngineStart = nullptr;
    handsetlab::LabHandset::TearDown();
  }
  // Powered on with that subscriber's card, registered, the idle screen.
  void Boot(const std::string& vp_Msisdn, const std::string& vp_Pcap) {
    hostsim::SimProfile profile = hostsim::DefaultProfile();
    if (vp_Msisdn == "1002") {
      hostsim::ProfileError err;
      ASSERT_TRUE(hostsim::DefaultProfileWith(
          {{"ki 000102030405060708090a0b0c0d0e0f", "ki 101112131415161718191a1b1c1d1e1f"},
           {"data 08 09 10 10 00 00 00 00 10", "data 08 09 10 10 00 00 00 00 20"}},
          profile, err))
          << err.text;
    }
    gp_sms_EngineStart = Bnx_EngineStart;  // as the program sets it, before power-on
    Start(vp_Pcap, {PROCESS_SPM}, profile);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                              60 * kSecond));
    // The lab fixture's power-on leaves the engine unstarted (docs/design/smsapp.md).
    if (gp_sms_Engine == nullptr) hs().Inject([] { (void)Bnx_EngineStart(); });
    hs().RunFor(kSecond);
    ASSERT_EQ(gp_sms_Engine, &g_bnx_SmsEngine) << "the engine started";
  }
  // Keys at a person's pace: about 0.5 s from one key to the next.
  void Type(const Keys& vp_Keys) {
    for (const std::string& k : vp_Keys) {
      if (k == ".") {
        hs().RunFor(3 * kSecond / 2);
        continue;
      }
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key)) << k;
      hs().RunFor(kSecond / 5);
    }
  }
  bool AwaitWait(u16 vp_State) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, 10 * kSecond);
  }
  // The panel after a person's look, against the golden.
  void Look(const char* vp_Golden, const std::vector<std::pair<int, int>>& vp_Ignored = k_StatusLine) {
    hs().RunFor(kSecond / 2);
    EXPECT_EQ(hs().ExpectScreen(Golden(vp_Golden), vp_Ignored), "") << vp_Golden;
  }
  // A from power-on: Messages, Short messages, Create, the text's keys
  // (the panel then against vp_TextGolden), SEND, the number with its
  // correction, select, the recipients, the send soft key; "Sending",
  // "Message sent" on the network's acknowledgement, back in the Messages
  // menu, END and END to the idle screen; A off. The capture's file.
  // vp_Messages false: the Messages menu after the send not compared.
  std::string SendFromA(const std::string& vp_Tag, const Keys& vp_Text, const char* vp_TextGolden,
                        const std::vector<std::pair<int, int>>& vp_TextIgnored = k_StatusLine,
                        bool vp_Messages = true) {
    Boot("1001", "smshello_" + vp_Tag + "_a.pcap");
    if (HasFatalFailure()) return "";
    Type({"LSK", "5", "SEND", "SEND"});
    if (!AwaitWait(MCC_EDIT_S)) {
      ADD_FAILURE() << "no text editor";
      return "";
    }
    Type(vp_Text);
    if (HasFatalFailure()) return "";
    if (vp_TextGolden != nullptr) Look(vp_TextGolden, vp_TextIgnored);
    Type({"SEND"});
    if (!AwaitWait(MCC_EDIT_S)) {
      ADD_FAILURE() << "no number editor";
      return "";
    }
    Type(k_Number);
    Look("sms-hello-number");
    Type({"LSK"});
    Look("sms-hello-recipients");
    const size_t from = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).size();
    Type({"RSK"});
    EXPECT_EQ(hs().ExpectScreen(Golden("sms-hello-sending"), {{0, 15}, {16, 74}}), "") << vp_Tag;
    if (!hs().RunUntil([&] { return Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF).size() > from; },
                       90 * kSecond)) {
      ADD_FAILURE() << vp_Tag << ": not confirmed" << Trail();
      return "";
    }
    hs().RunFor(kSecond / 5);
    EXPECT_EQ(hs().ExpectScreen(Golden("sms-hello-sent"), k_StatusLine), "") << vp_Tag;
    hs().RunFor(3 * kSecond);  // the report's time
    if (vp_Messages) Look("sms-hello-messages");
    Type({"END", ".", "END", "."});
    Look("sms-hello-idle", {{0, 15}, {28, 63}});  // nor the date and the time
    EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
    const std::string capture = CaptureFile();
    TearDown();
    seen.clear();
    return capture;
  }
  // The MSC's store: "source destination sent coding text" a line, sent 0
  // while not delivered, the text of UCS2 (coding 8) read from its user data.
  std::string CentreRecords() const {
    return rrmlab::Run(
        "python3 -c \"import sqlite3; c = sqlite3.connect('file:" + net.dir +
        "/sms.db?mode=ro', uri=True); c.text_factory = lambda b: b.decode(errors='replace'); "
        "[print(r[0], r[1], 0 if r[2] is None else 1, r[3], bytes.fromhex(r[5]).decode('utf-16-be', 'replace') "
        "if r[3] == 8 else r[4]) for r in c.execute('select src_addr, dest_addr, sent, data_coding_scheme, text, "
        "hex(user_data) from SMS order by id')]\"");
  }
  // B from power-on until the MSC has delivered the text (a text another
  // test left for 1002 may come first, one a registration: B is powered on
  // again for the next); then B lies untouched until its light goes off,
  // and the inbox and the message are opened by keys (the reading screen
  // against vp_ReadGolden). The capture's file of the boot that took it.
  std::string ReadOnB(const std::string& vp_Tag, const std::string& vp_Text, int vp_Dcs, const char* vp_ReadGolden,
                      const std::vector<std::pair<int, int>>& vp_ReadIgnored = k_ReadStamp) {
    const std::string line = "1001 1002 1 " + std::to_string(vp_Dcs) + " " + vp_Text + "\n";
    const auto delivered = [&] { return CentreRecords().find(line) != std::string::npos; };
    for (int boot = 0; boot < 3; ++boot) {
      if (boot > 0) {
        TearDown();
        seen.clear();
      }
      Boot("1002", "smshello_" + vp_Tag + "_b" + std::to_string(boot) + ".pcap");
      if (HasFatalFailure()) return "";
      hs().RunUntil([this] { return !Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND).empty(); },
                    60 * kSecond);
      hs().RunFor(3 * kSecond);
      if (delivered()) break;
    }
    if (!delivered()) {
      ADD_FAILURE() << vp_Tag << ": not delivered to 1002\n" << CentreRecords() << Trail();
      return "";
    }
    // The light goes off while nobody touches the handset.
    EXPECT_TRUE(hs().RunUntil([this] { return hs().PanelDark(); }, 90 * kSecond)) << "the light stays on";
    hs().RunFor(5 * kSecond);
    // A key wakes the panel, then Messages, Short messages, Inbox.
    Type({"LSK", "5", "SEND", "DOWN", "SEND"});
    hs().RunFor(kSecond);
    Look("sms-hello-inbox");
    Type({"SEND"});  // the newest
    hs().RunFor(2 * kSecond);
    if (vp_ReadGolden != nullptr) Look(vp_ReadGolden, vp_ReadIgnored);
    Type({"END", ".", "END", "."});
    EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
    return CaptureFile();
  }
  std::string Tshark(const std::string& pcap, const std::string& filter, const std::string& field) {
    return rrmlab::Run("tshark -n -r " + pcap + " -Y '" + filter + "' -T fields -e " + field + " 2>/dev/null");
  }
  // The SUBMIT in A's capture and the DELIVER in B's: to 1002 from 1001,
  // one part each, the coding (0 the default alphabet, 8 UCS2) and the text.
  void ExpectOnTheAir(const std::string& vp_A, const std::string& vp_B, const std::string& vp_Text, int vp_Dcs) {
    if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
    EXPECT_EQ(rrmlab::Malformed(vp_A), "");
    EXPECT_EQ(rrmlab::Malformed(vp_B), "");
    const std::string dcs = std::to_string(vp_Dcs) + "\n", text = vp_Text + "\n";
    EXPECT_EQ(Tshark(vp_A, "gsm_sms.tp-mti == 1", "gsm_sms.tp-da"), "1002\n");
    EXPECT_EQ(Tshark(vp_A, "gsm_sms.tp-mti == 1", "gsm_sms.tp-udhi"), "0\n") << "one part, no header";
    EXPECT_EQ(Tshark(vp_A, "gsm_sms.tp-mti == 1", "gsm_sms.tp-dcs"), dcs);
    EXPECT_EQ(Tshark(vp_A, "gsm_sms.tp-mti == 1", "gsm_sms.sms_text"), text);
    const std::string deliver = "gsm_sms.tp-mti == 0 && gsm_sms.tp-oa == \"1001\"";
    EXPECT_EQ(Tshark(vp_B, deliver, "gsm_sms.tp-udhi"), "0\n");
    EXPECT_EQ(Tshark(vp_B, deliver, "gsm_sms.tp-dcs"), dcs);
    EXPECT_EQ(Tshark(vp_B, deliver, "gsm_sms.sms_text"), text);
  }
};

// "Hello from A": the capital first letter ("44" then a pause), "#" the
// space, "*" shifts the next letter ("A").
TEST_F(SmsHelloLab, HelloFromATypedByKeysIsReadOnB) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string a =
      SendFromA("hello",
                {"4", "4", ".", "3", "3", ".", "5", "5", "5", ".", "5", "5", "5", ".", "6", "6", "6", ".", "#", ".",
                 "3", "3", "3", ".", "7", "7", "7", ".", "6", "6", "6", ".", "6", ".", "#", ".", "*", "2", "."},
                "sms-hello-text");
  if (HasFatalFailure() || a.empty()) return;
  const std::string b = ReadOnB("hello", "Hello from A", 0, "sms-hello-read");
  if (HasFatalFailure() || b.empty()) return;
  ExpectOnTheAir(a, b, "Hello from A", 0);
}

// 160 characters, one whole part in the default alphabet: the first letter
// of each key from 2 to 9, twenty times (the next key closes a letter; the
// first a capital).
TEST_F(SmsHelloLab, AWholePartTypedByKeysArrivesWholeOnB) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Keys keys;
  std::string text;
  for (int i = 0; i < 20; ++i)
    for (const char* k : {"2", "3", "4", "5", "6", "7", "8", "9"}) {
      keys.push_back(k);
      text += "adgjmptw"[k[0] - '2'];
    }
  text[0] = 'A';
  keys.push_back(".");
  ASSERT_EQ(text.size(), 160u);
  const std::string a = SendFromA("whole", keys, "sms-hello-whole");
  if (HasFatalFailure() || a.empty()) return;
  const std::string b = ReadOnB("whole", text, 0, "sms-hello-whole-read");
  if (HasFatalFailure() || b.empty()) return;
  ExpectOnTheAir(a, b, text, 0);
}

// A symbol outside the default alphabet from the editor's symbol table
// (the right soft key's input methods, Symbols, its second page, key 9:
// the degree sign; OK back to the text): the text goes as UCS2. (The
// Messages menu after this send lists the input methods under its title,
// docs/guide/status.md: not compared.)
TEST_F(SmsHelloLab, ASymbolOutsideTheAlphabetArrivesAsUcs2OnB) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string text = "Hi \xC2\xB0";  // "Hi °"
  const std::string a = SendFromA(
      "ucs2", {"4", "4", ".", "4", "4", "4", ".", "#", ".", "RSK", "DOWN", "DOWN", "LSK", "DOWN", "9", "LSK", "."},
      "sms-hello-ucs2", k_TextOnly, false);
  if (HasFatalFailure() || a.empty()) return;
  const std::string b = ReadOnB("ucs2", text, 8, "sms-hello-ucs2-read");
  if (HasFatalFailure() || b.empty()) return;
  ExpectOnTheAir(a, b, text, 8);
}

}  // namespace
