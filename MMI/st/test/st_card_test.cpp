// Toolkit screens in the booted handset with the toolkit card: the card's
// SET UP MENU reaches the main menu, each item is selected by keys, and
// every command the card then sends is shown and answered by keys. The
// terminal responses and envelopes the card receives are checked byte for
// byte, the screens against their golden pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handsetkeys.h"
#include "settings.h"
#include "spc.h"
#include "stint.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

// The handset's last short-message message of this type on SAPI 3.
const t_air_NetMsg* Sapi3(u8 type) {
  const t_air_NetMsg* found = nullptr;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (m.v_Sapi == 3 && m.a_L3.size() >= 2 && (m.a_L3[0] & 0x0F) == 0x09 && (m.a_L3[1] & 0x3F) == type) found = &m;
  return found;
}

std::string Golden(const char* name) { return std::string(ST_GOLDEN_DIR) + "/" + name + ".png"; }

// The response to command n of the card's script: its details, the
// terminal and the SIM, then the result and what follows it.
Bytes Response(u8 number, u8 type, u8 qualifier, const Bytes& result) {
  Bytes r{0x81, 0x03, number, type, qualifier, 0x02, 0x02, 0x82, 0x81};
  r.insert(r.end(), result.begin(), result.end());
  return r;
}

class StCard : public handsetkeys::OnIdle {
 protected:
  void BootCard() {
    hostsim::SimProfile p;
    hostsim::ProfileError e;
    ASSERT_TRUE(hostsim::ToolkitProfile(p, e)) << e.text;
    Start(std::move(p));
    // Every APDU from here on, as the runner's --sim-pcap writes them.
    char name[] = "/tmp/st-apdus-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    apdus = name;
    std::string error;
    ASSERT_TRUE(capture.Open(apdus, error)) << error;
    card->OnApdu([this](const hostsim::SimCard::Apdu& a) { capture.Write(a, handset->Now()); });
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Responses(1, 30 * kSecond)) << "the card's menu is answered";
    EXPECT_EQ(card->Profile().terminalResponses[0], Response(1, 0x25, 0x00, {0x03, 0x01, 0x00}));
    ASSERT_TRUE(Idle());
  }
  bool Responses(size_t n, u64 max = 5 * kSecond) {
    return handset->RunUntil([&] { return card->Profile().terminalResponses.size() >= n; }, max);
  }
  const Bytes& Last() const { return card->Profile().terminalResponses.back(); }
  hostsim::ApduPcap capture;
  std::string apdus;
  void Keys(std::initializer_list<Key> keys) {
    for (Key k : keys) {
      ASSERT_TRUE(Press(k));
      handset->RunFor(kSecond / 2);
    }
  }
  // Item `item` (0 the first) of the SIM menu from the idle screen, `downs`
  // presses below the item it opens at (the one chosen last).
  void Select(int item, int downs) {
    Keys({Key::kLsk, Key::k4});
    for (int i = 0; i < downs; ++i) Keys({Key::kDown});
    const size_t before = card->Profile().envelopes.size();
    Keys({Key::kLsk});
    ASSERT_TRUE(handset->RunUntil([&] { return card->Profile().envelopes.size() > before; }, 5 * kSecond));
    // Menu selection: the keypad to the SIM, the item.
    EXPECT_EQ(card->Profile().envelopes.back(),
              (Bytes{0xD3, 0x07, 0x02, 0x02, 0x01, 0x81, 0x10, 0x01, static_cast<u8>(item + 1)}));
  }
  void TearDown() override {
    handsetkeys::OnIdle::TearDown();
    capture.Close();
    if (!apdus.empty() && std::getenv("ST_KEEP_PCAP") == nullptr) std::remove(apdus.c_str());
  }
  // tshark's fields of each APDU record; false without tshark.
  bool Tshark(const std::string& fields, std::vector<std::string>* out) {
    capture.Close();
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) return false;
    const std::string cmd = "tshark -r " + apdus + " -T fields -E separator=, -E occurrence=f " + fields + " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return false;
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      out->push_back(l);
    }
    return pclose(f) == 0;
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
  }
};

TEST_F(StCard, TextsInkeyAndInputsOfTheFirstItem) {
  BootCard();
  if (HasFatalFailure()) return;
  handset->Inject([] {
    const u8 multitap = 3;  // the input menu's English multi-tap
    set1_1write_eeprom(18, &multitap);
  });
  Keys({Key::kLsk, Key::k4});
  EXPECT_STREQ(ga_StPromptLabel, "Toolkit");
  ExpectScreen("st-card-menu");
  Keys({Key::kEnd});
  ASSERT_TRUE(Idle());
  Select(0, 0);
  if (HasFatalFailure()) return;
  ExpectScreen("st-card-display-text");
  Keys({Key::kLsk});
  ASSERT_TRUE(Responses(2));
  EXPECT_EQ(Last(), Response(2, 0x21, 0x81, {0x03, 0x01, 0x00}));

  ExpectScreen("st-card-inkey");
  Keys({Key::kRsk});  // no
  ASSERT_TRUE(Responses(3));
  EXPECT_EQ(Last(), Response(3, 0x22, 0x04, {0x03, 0x01, 0x00, 0x0D, 0x02, 0x04, 0x00}));

  // Too short: the pop-up with the minimum, then the editor again.
  Keys({Key::k1, Key::k2});
  ExpectScreen("st-card-input-digits");
  Keys({Key::kLsk});
  ExpectScreen("st-card-input-short");
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(card->Profile().terminalResponses.size(), 3u);
  // The editor again under its prompt, empty.
  ExpectScreen("st-card-input-again");
  Keys({Key::k1, Key::k2, Key::k3, Key::k4, Key::kLsk});
  ASSERT_TRUE(Responses(4));
  EXPECT_EQ(Last(), Response(4, 0x23, 0x00, {0x03, 0x01, 0x00, 0x0D, 0x05, 0x04, '1', '2', '3', '4'}));

  // The UCS2 editor in multi-tap: one press of 2 is "A".
  Keys({Key::k2});
  handset->RunFor(2 * kSecond);
  // Four lines of text editor, the card's UCS2 prompt above them.
  ExpectScreen("st-card-input-ucs2");
  Keys({Key::kLsk});
  ASSERT_TRUE(Responses(5));
  EXPECT_EQ(Last(), Response(5, 0x23, 0x03, {0x03, 0x01, 0x00, 0x0D, 0x03, 0x08, 0x00, 'A'}));
  // The card has no further command: the session ends.
  EXPECT_TRUE(Idle());
  EXPECT_EQ(gv_StFlag & ST_FLAG_SESSION, 0);
}

// The text editors take the user's input mode: in English predictive input
// the word on the cursor is what the card gets.
TEST_F(StCard, APredictiveWordReachesTheCard) {
  BootCard();
  if (HasFatalFailure()) return;
  handset->Inject([] {
    const u8 predictive = 2;  // the input menu's English predictive
    set1_1write_eeprom(18, &predictive);
  });
  Select(0, 0);
  if (HasFatalFailure()) return;
  Keys({Key::kLsk});  // the text
  Keys({Key::kRsk});  // no
  Keys({Key::k1, Key::k2, Key::k3, Key::k4, Key::kLsk});
  ASSERT_TRUE(Responses(4));
  Keys({Key::k2, Key::k2});  // the first word of 2 2: "ca"
  handset->RunFor(2 * kSecond);
  Keys({Key::kLsk});
  ASSERT_TRUE(Responses(5));
  EXPECT_EQ(Last(), Response(5, 0x23, 0x03, {0x03, 0x01, 0x00, 0x0D, 0x05, 0x08, 0x00, 'c', 0x00, 'a'}));
}

TEST_F(StCard, ListToneIdleTextAndTheCall) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(1, 1);
  if (HasFatalFailure()) return;
  EXPECT_STREQ(ga_StSubPromptLabel, "Colour");
  ExpectScreen("st-card-select-item");
  Keys({Key::kLsk});  // the default item, "Green"
  ASSERT_TRUE(Responses(2));
  EXPECT_EQ(Last(), Response(6, 0x24, 0x00, {0x03, 0x01, 0x00, 0x10, 0x01, 0x02}));
  // PLAY TONE: answered when its second is over; then the idle text.
  ASSERT_TRUE(Responses(4, 5 * kSecond));
  EXPECT_EQ(card->Profile().terminalResponses[2], Response(7, 0x20, 0x00, {0x03, 0x01, 0x00}));
  EXPECT_EQ(Last(), Response(8, 0x28, 0x00, {0x03, 0x01, 0x00}));
  EXPECT_STREQ(ga_StIdleText, "Toolkit on");
  ASSERT_TRUE(Idle());
  Keys({Key::kLsk, Key::kEnd});
  ExpectScreen("st-card-idle-text");

  Select(2, 1);
  if (HasFatalFailure()) return;
  EXPECT_STREQ(ga_StPromptText, "Call 1002?");
  ExpectScreen("st-card-confirm-call");
  Keys({Key::kRsk});  // not accepted
  ASSERT_TRUE(Responses(5));
  EXPECT_EQ(Last(), Response(9, 0x10, 0x00, {0x03, 0x01, 0x22}));
  EXPECT_EQ(Sent(PROCESS_STK, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ), nullptr);
}

TEST_F(StCard, BackEndAndNoAnswerAreTheirResults) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(0, 0);
  if (HasFatalFailure()) return;
  Keys({Key::kRsk});  // back from the text
  ASSERT_TRUE(Responses(2));
  EXPECT_EQ(Last(), Response(2, 0x21, 0x81, {0x03, 0x01, 0x11}));
  Keys({Key::kEnd});  // the question ended by the user
  ASSERT_TRUE(Responses(3));
  EXPECT_EQ(Last(), Response(3, 0x22, 0x04, {0x03, 0x01, 0x10}));
  // No key in the digit editor: the framework's toolkit no-response timer.
  const u64 t0 = handset->Now();
  ASSERT_TRUE(Responses(4, 120 * kSecond));
  EXPECT_EQ(Last(), Response(4, 0x23, 0x00, {0x03, 0x01, 0x12}));
  EXPECT_GT(handset->Now() - t0, 50 * kSecond);
  // What tshark's SIM and toolkit dissectors read of the exchange: the
  // menu's response, the menu selection envelope, then each response's
  // command and result.
  std::vector<std::string> rows, toolkit;
  if (!Tshark("-e gsm_sim.apdu.ins -e gsm_sim.cat.ber_tlv_tag -e etsi_cat.comp_tlv.cmd_nr "
              "-e etsi_cat.comp_tlv.result -e etsi_cat.comp_tlv.item.id -e _ws.malformed",
              &rows))
    GTEST_SKIP() << "tshark is not installed";
  for (const std::string& r : rows)
    if (r.rfind("0xc2,", 0) == 0 || r.rfind("0x14,", 0) == 0) toolkit.push_back(r);
  EXPECT_EQ(toolkit, (std::vector<std::string>{"0x14,,0x01,0x00,,", "0xc2,0xd3,,,,", "0x14,,0x02,0x11,,",
                                               "0x14,,0x03,0x10,,", "0x14,,0x04,0x12,,"}));
}

TEST_F(StCard, TextAndQuestionLeftWithoutAKeyAreNoResponse) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(0, 0);
  if (HasFatalFailure()) return;
  // The text waits for the user, then the yes/no question: no key for
  // either, each answered "no response" after the wait.
  const u64 t0 = handset->Now();
  ASSERT_TRUE(Responses(2, 200 * kSecond));
  EXPECT_EQ(Last(), Response(2, 0x21, 0x81, {0x03, 0x01, 0x12}));
  EXPECT_GT(handset->Now() - t0, 100 * kSecond);
  ASSERT_TRUE(Responses(3, 200 * kSecond));
  EXPECT_EQ(Last(), Response(3, 0x22, 0x04, {0x03, 0x01, 0x12}));
  // A key in time is still the answer: the digits, then back from UCS2.
  handset->RunFor(kSecond);
  Keys({Key::k1, Key::k2, Key::k3, Key::k4, Key::kLsk});
  ASSERT_TRUE(Responses(4));
  EXPECT_EQ(Last(), Response(4, 0x23, 0x00, {0x03, 0x01, 0x00, 0x0D, 0x05, 0x04, '1', '2', '3', '4'}));
}

TEST_F(StCard, UnansweredCallConfirmationPlacesNoCall) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(2, 2);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Responses(2, 200 * kSecond));
  EXPECT_EQ(Last(), Response(9, 0x10, 0x00, {0x03, 0x01, 0x12}));
  EXPECT_EQ(Sent(PROCESS_STK, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ), nullptr);
  EXPECT_TRUE(Idle());
}

TEST_F(StCard, ConfirmedCallIsPlacedAndItsClearingAnswered) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(2, 2);
  if (HasFatalFailure()) return;
  Keys({Key::kLsk});  // yes
  ASSERT_TRUE(AwaitSent(PROCESS_STK, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, 5 * kSecond));
  const handsetcell::Seen* r = Sent(PROCESS_STK, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
  ASSERT_NE(r, nullptr);
  t_spc_AppiMoSetupReq q{};
  std::memcpy(reinterpret_cast<u8*>(&q) + sizeof(t_MsgHeader), r->body.data(),
              std::min(r->body.size(), sizeof q - sizeof(t_MsgHeader)));
  EXPECT_STREQ(q.s_CalledNumber.a_PhoneNumber, "1002");
  // The scripted cell takes no calls: cleared by the network before it was
  // connected, the card hears so with the cause (the test network's call
  // connects: stk_lab_test).
  ASSERT_TRUE(Responses(2, 30 * kSecond));
  EXPECT_EQ(Last(), Response(9, 0x10, 0x00, {0x03, 0x02, 0x21, 0xA0}));
}

TEST_F(StCard, TheServicesItemSmsRefreshUssdSsAndBrowser) {
  BootCard();
  if (HasFatalFailure()) return;
  Select(3, 3);
  if (HasFatalFailure()) return;
  EXPECT_STREQ(ga_StPromptText, "Sending SMS");
  ExpectScreen("st-card-send-sms");
  // The SMS goes out once the screens took the notification: CM service
  // request, then the message as the card gave it, "Hello" packed.
  // The random access and assignment take the scripted cell some seconds.
  ASSERT_TRUE(handset->RunUntil([] { return Count(0x05, 0x24) > 0; }, 60 * kSecond));
  handset->Inject([] { hostair_NetSend(0, 0, {0x05, 0x21}); });
  ASSERT_TRUE(handset->RunUntil([] { return Sapi3(0x01) != nullptr; }, 10 * kSecond)) << "no CP-DATA";
  const Bytes cp = Sapi3(0x01)->a_L3;
  ASSERT_GE(cp.size(), 3u + 8 + 14);
  // CP-DATA: RP-DATA {MTI 0, reference, no originator, SC +44123, TPDU}.
  const Bytes rp(cp.begin() + 3, cp.end());
  EXPECT_EQ(Bytes(rp.begin() + 2, rp.begin() + 8), (Bytes{0x00, 0x04, 0x91, 0x44, 0x21, 0xF3}));
  Bytes tpdu(rp.begin() + 9, rp.end());
  ASSERT_EQ(rp[8], tpdu.size());
  tpdu[1] = 0;  // the message reference the SMS supervisor chose
  EXPECT_EQ(tpdu, (Bytes{0x01, 0x00, 0x04, 0x81, 0x01, 0x20, 0x00, 0x00, 0x05, 0xC8, 0x32, 0x9B, 0xFD, 0x06}));
  // The network's CP-ACK and RP-ACK, then the release.
  const u8 ti = static_cast<u8>(cp[0] | 0x80), ref = rp[1];
  handset->Inject([ti, ref] {
    hostair_NetSend(0, 3, {ti, 0x04});
    hostair_NetSend(0, 3, {ti, 0x01, 0x02, 0x03, ref});
  });
  EXPECT_TRUE(handset->RunUntil([] { return Sapi3(0x04) != nullptr; }, 10 * kSecond)) << "no CP-ACK";
  handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
  ASSERT_TRUE(Responses(2, 30 * kSecond));
  EXPECT_EQ(Last(), Response(0x0A, 0x13, 0x01, {0x03, 0x01, 0x00}));
  ASSERT_NE(Sent(PROCESS_STK, PROCESS_MMI, 0x36D9), nullptr) << "the screens hear it was sent";
  // REFRESH of EF AD: SIM access reads it again with the files of the
  // start-up it needs (additional files read), the screens' wait ends.
  ASSERT_TRUE(Responses(3, 60 * kSecond));
  EXPECT_EQ(Last(), Response(0x0B, 0x01, 0x01, {0x03, 0x01, 0x03}));
  EXPECT_NE(Sent(PROCESS_STK, PROCESS_MMI, 0x3699), nullptr);
  // SEND USSD "*#100#": the scripted network refuses the connection; the
  // card hears the USSD failed, the screens report it.
  ASSERT_TRUE(handset->RunUntil([] { return Count(0x05, 0x24) > 1; }, 60 * kSecond));
  handset->Inject([] { hostair_NetSend(0, 0, {0x05, 0x22, 0x11}); });
  ASSERT_TRUE(Responses(4, 60 * kSecond));
  const Bytes& r = Last();
  ASSERT_GE(r.size(), 12u);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 10), Bytes({0x81, 0x03, 0x0C, 0x12, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03}));
  EXPECT_TRUE(r[11] == 0x37 || r[11] == 0x20) << int(r[11]);
  EXPECT_NE(Sent(PROCESS_STK, PROCESS_MMI, 0x36E2), nullptr);
  EXPECT_NE(Sent(PROCESS_MMI, PROCESS_STK, 0x36D4), nullptr);
  // SEND SS "*#21#": the network takes the interrogation of call
  // forwarding and answers its status (5); the card hears 0x00 with the
  // result's operation code and parameters. Then LAUNCH BROWSER, taken.
  ASSERT_TRUE(handset->RunUntil([] { return Count(0x05, 0x24) > 2; }, 60 * kSecond));
  Bytes reg;
  ASSERT_TRUE(Exchange({0x05, 0x21}, 0x0B, 0x3B, &reg)) << "no REGISTER";
  // REGISTER {facility: invoke {id, interrogateSS (14), ...}}.
  ASSERT_GE(reg.size(), 12u);
  EXPECT_EQ(Bytes(reg.begin() + 2, reg.begin() + 3), Bytes{0x1C});
  EXPECT_EQ(reg[11], 0x0E);
  const u8 ssTi = static_cast<u8>(reg[0] ^ 0x80), id = reg[8];
  handset->Inject([ssTi, id] {
    hostair_NetSend(0, 0, {ssTi, 0x2A, 0x1C, 0x0D, 0xA2, 0x0B, 0x02, 0x01, id, 0x30, 0x06, 0x02, 0x01, 0x0E, 0x80, 0x01,
                           0x05});
  });
  ASSERT_TRUE(Responses(5, 60 * kSecond));
  EXPECT_EQ(Last(), Response(0x0D, 0x11, 0x00, {0x03, 0x05, 0x00, 0x0E, 0x80, 0x01, 0x05}));
  EXPECT_NE(Sent(PROCESS_STK, PROCESS_MMI, 0x36E1), nullptr);
  ASSERT_TRUE(Responses(6, 30 * kSecond));
  EXPECT_EQ(Last(), Response(0x0E, 0x15, 0x00, {0x03, 0x01, 0x00}));
  EXPECT_TRUE(Idle());
}

}  // namespace
