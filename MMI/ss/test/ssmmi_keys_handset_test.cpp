// Service strings by keys in the booted handset on the default cell, the
// test playing the MSC: "*#100#" SEND goes out as a REGISTER carrying the
// USSD request, the network's RELEASE COMPLETE with its result brings
// "Information" with the answer; "*#21#" SEND interrogates forwarding and
// the three active services come as three pages. The screens are compared
// with their golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "din0state.h"
#include "fixture.h"
#include "handsetkeys.h"
#include "hostcpu.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8report.h"
#include "look.h"
#include "ssint.h"
#include "sspick.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_SS = 0x0B, PD_MM = 0x05, PD_RR = 0x06 };
enum : u8 { SS_REGISTER = 0x3B, SS_FACILITY = 0x3A, SS_RELEASE_COMPLETE = 0x2A, MM_CM_SERVICE_REQUEST = 0x24,
            MM_CM_SERVICE_ACCEPT = 0x21 };
enum : u8 { RR_PAGING_RESPONSE = 0x27, OP_USSD_REQUEST = 0x3C };
enum : u8 { OP_USSD = 0x3B, OP_INTERROGATE = 0x0E, OP_ACTIVATE = 0x0C, OP_GET_PASSWORD = 0x12 };

std::string Golden(const char* name) { return std::string(SS_GOLDEN_DIR) + "/" + name + ".png"; }

// GSM 7-bit default alphabet, packed (the ASCII letters and digits map to
// themselves).
Bytes Pack7(const std::string& s) {
  Bytes out;
  u32 acc = 0;
  int bits = 0;
  for (char c : s) {
    acc |= static_cast<u32>(c & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      out.push_back(static_cast<u8>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<u8>(acc));
  return out;
}

Bytes Tlv(u8 tag, const Bytes& v) {
  Bytes b = {tag, static_cast<u8>(v.size())};
  b.insert(b.end(), v.begin(), v.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

class SsKeys : public handsetkeys::OnIdle {
 protected:
  void ExpectScreen(const char* name) { EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name; }
  // The string typed and sent; the REGISTER the handset sends for it.
  void Dial(const char* keys, Bytes* reg) {
    Type(keys);
    const size_t before = Count(PD_MM, MM_CM_SERVICE_REQUEST);
    ASSERT_TRUE(Press(Key::kSend));
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > before; }, 15 * kSecond))
        << "no CM SERVICE REQUEST";
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_SS, SS_REGISTER, reg)) << "no REGISTER";
  }
  // The next CM SERVICE REQUEST (after keys already pressed), accepted,
  // and the REGISTER that follows.
  void AcceptRegister(Bytes* reg) {
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > requests; }, 15 * kSecond))
        << "no CM SERVICE REQUEST";
    requests = Count(PD_MM, MM_CM_SERVICE_REQUEST);
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_SS, SS_REGISTER, reg)) << "no REGISTER";
  }
  // The network asks for the password (guidance enterPW) in a FACILITY;
  // the handset's FACILITY answer.
  void AskPassword(const Bytes& reg, Bytes* up) {
    const Bytes inv = Tlv(0xA1, {0x02, 0x01, 0x01, 0x02, 0x01, OP_GET_PASSWORD, 0x0A, 0x01, 0x00});
    Bytes down = {static_cast<u8>(PD_SS | 0x80 | (reg[0] & 0x70)), SS_FACILITY, static_cast<u8>(inv.size())};
    down.insert(down.end(), inv.begin(), inv.end());
    handset->Inject([down] { hostair_NetSend(0, 0, down); });
    if (up == nullptr) return;
    ASSERT_TRUE(handset->RunUntil([] { return Count(PD_SS, SS_FACILITY) > 0; }, 15 * kSecond))
        << "no FACILITY with the password";
    Last(PD_SS, SS_FACILITY, up);
  }
  bool Showing(u8 vp_State, u64 vp_Max = 15 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  static std::string Entry(u8 i) {
    lk3_1SetEditBufferPosition(1);
    for (u8 k = 1; k < i; ++k) lk3_1SetEditBufferPosition(2);
    const char* t = lk3_3ReadEditBuffer();
    return t != nullptr ? t : "";
  }
  size_t requests = 0;
  // RELEASE COMPLETE for the handset's transaction with a return result of
  // the operation; then the channel released.
  void Answer(const Bytes& reg, u8 op, const Bytes& result) {
    // The invoke: its id follows the component's tag and length.
    const auto inv = std::find(reg.begin() + 2, reg.end(), 0xA1);
    ASSERT_NE(inv, reg.end());
    ASSERT_GE(reg.end() - inv, 5);
    const u8 id = inv[4];
    const Bytes rr = Tlv(0xA2, Cat({{0x02, 0x01, id}, Tlv(0x30, Cat({{0x02, 0x01, op}, result}))}));
    Bytes down = {static_cast<u8>(PD_SS | 0x80 | (reg[0] & 0x70)), SS_RELEASE_COMPLETE};
    const Bytes fac = Tlv(0x1C, rr);
    down.insert(down.end(), fac.begin(), fac.end());
    handset->Inject([down] { hostair_NetSend(0, 0, down); });
    handset->RunFor(kSecond / 5);
    handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  }
};

TEST_F(SsKeys, UssdStringShowsTheNetworksAnswer) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#100#", &reg));
  // The invoke of processUnstructuredSS-Request with the packed string.
  const Bytes packed = Pack7("*#100#");
  EXPECT_NE(std::search(reg.begin(), reg.end(), packed.begin(), packed.end()), reg.end());
  const Bytes opcode = {0x02, 0x01, OP_USSD};
  EXPECT_NE(std::search(reg.begin(), reg.end(), opcode.begin(), opcode.end()), reg.end());
  handset->RunFor(kSecond / 2);
  ExpectScreen("ss-keys-ussd-wait");

  const std::string text = "Your extension is 1001";
  ASSERT_NO_FATAL_FAILURE(
      Answer(reg, OP_USSD, Tlv(0x30, Cat({{0x04, 0x01, 0x0F}, Tlv(0x04, Pack7(text))}))));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 10 * kSecond))
      << "no answer on the screen";
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), text.c_str());
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-ussd-answer");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
  // One dialogue: REGISTER up, nothing after the network ended it.
  EXPECT_EQ(Count(PD_SS, SS_REGISTER), 1u);
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "*#99#" SEND: the network refuses the USSD with a return error; its text
// is shown.
TEST_F(SsKeys, UssdRefusedByTheNetworkShowsTheError) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#99#", &reg));
  const auto inv = std::find(reg.begin() + 2, reg.end(), 0xA1);
  ASSERT_NE(inv, reg.end());
  ASSERT_GE(reg.end() - inv, 5);
  // Return error: unexpectedDataValue (36).
  const Bytes re = Tlv(0xA3, {0x02, 0x01, inv[4], 0x02, 0x01, 0x24});
  Bytes down = {static_cast<u8>(PD_SS | 0x80 | (reg[0] & 0x70)), SS_RELEASE_COMPLETE};
  const Bytes fac = Tlv(0x1C, re);
  down.insert(down.end(), fac.begin(), fac.end());
  handset->Inject([down] { hostair_NetSend(0, 0, down); });
  ASSERT_TRUE(AwaitSent(PROCESS_SPS, PROCESS_MMI, 0x2B32)) << "no USSD error to the MMI";
  ASSERT_TRUE(Showing(MCC_REPORT_S, 10 * kSecond)) << "no error page, state " << int(gs_look.s_me.v_State);
  // The text of the supervisor's cause, as the module's error table gives it.
  const handsetcell::Seen* err = Sent(PROCESS_SPS, PROCESS_MMI, 0x2B32);
  constexpr size_t at = offsetof(t_sps_SsCommandErr, v_CauseSelect) - sizeof(t_MsgHeader);
  ASSERT_GT(err->body.size(), at + 1);
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), lk2_13ErrorText(0x2B32, err->body[at], err->body[at + 1], SG_SS));
  // No rejection of a network request went out for it.
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPS, APPI_SS_UNSTRUCTURED_RJT), nullptr);
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-ussd-error");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}

// The network's own USSD request (paged, REGISTER with
// processUnstructuredSS-Request): its text shown, Reply opens the editor,
// the typed answer goes up as the invoke's result; the network ends the
// dialogue.
TEST_F(SsKeys, NetworkUssdRequestIsShownAndAnswered) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const std::string text = "Reply 1 or 2";
  const Bytes inv = Tlv(0xA1, Cat({{0x02, 0x01, 0x05, 0x02, 0x01, OP_USSD_REQUEST},
                                   Tlv(0x30, Cat({{0x04, 0x01, 0x0F}, Tlv(0x04, Pack7(text))}))}));
  Bytes reg = {PD_SS, SS_REGISTER};
  const Bytes fac = Tlv(0x1C, inv);
  reg.insert(reg.end(), fac.begin(), fac.end());
  handset->Inject([reg] { hostair_NetSend(0, 0, reg); });
  ASSERT_TRUE(Showing(MCC_CONFIRM_S, 10 * kSecond)) << "no request shown, state " << int(gs_look.s_me.v_State);
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), text.c_str());
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-net-ussd-request");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no reply editor";
  Type("1");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return Count(PD_SS, SS_FACILITY) > 0; }, 15 * kSecond)) << "no answer";
  Bytes up;
  Last(PD_SS, SS_FACILITY, &up);
  // FACILITY (TI flag set): a return result of invoke 5 with the packed "1".
  const Bytes result = {0xA2, 0x10, 0x02, 0x01, 0x05, 0x30, 0x0B, 0x02, 0x01, OP_USSD_REQUEST,
                        0x30, 0x06, 0x04, 0x01, 0x0F, 0x04, 0x01, 0x31};
  EXPECT_EQ(up, Cat({{0x8B, SS_FACILITY, 0x12}, result}));
  EXPECT_EQ(Count(PD_SS, SS_RELEASE_COMPLETE), 0u);
  handset->Inject([] { hostair_NetSend(0, 0, {PD_SS, SS_RELEASE_COMPLETE}); });
  handset->RunFor(kSecond / 5);
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  // The network's end: "Done" at once, no clear request after it.
  ASSERT_TRUE(AwaitSent(PROCESS_SPS, PROCESS_MMI, APPI_SS_SESSION_COMPLETE_IND));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 5 * kSecond));
  EXPECT_STREQ(ReportStr, "Done");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(10 * kSecond));
  handset->RunFor(70 * kSecond);
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPS, APPI_SS_CLEAR_REQ), nullptr);
}

// The folder closed while "*#100#" waits for the network: the dialogue is
// cleared.
TEST_F(SsKeys, FolderClosedDuringAUssdRequestClearsIt) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#100#", &reg));
  ASSERT_TRUE(Showing(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPS, APPI_SS_CLEAR_REQ), nullptr);
  handset->Folder(true);
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPS, APPI_SS_CLEAR_REQ));
  handset->Folder(false);
  EXPECT_TRUE(Idle(30 * kSecond));
}

// "*#21#" SEND: an interrogation of unconditional forwarding; the
// network's list of voice (to 1002), data and synchronous data active,
// with fax, comes as three pages in turn (fax is never paged).
TEST_F(SsKeys, ForwardingInterrogationShowsAPageByService) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#21#", &reg));
  const Bytes invoke = {0x02, 0x01, OP_INTERROGATE};
  EXPECT_NE(std::search(reg.begin(), reg.end(), invoke.begin(), invoke.end()), reg.end());
  const Bytes status = {0x84, 0x01, 0x07};
  const Bytes list = Tlv(0xA3, Cat({Tlv(0x30, Cat({{0x83, 0x01, 0x11}, status, {0x85, 0x03, 0x91, 0x01, 0x20}})),
                                    Tlv(0x30, Cat({{0x82, 0x01, 0x00}, status})),
                                    Tlv(0x30, Cat({{0x83, 0x01, 0x60}, status})),
                                    Tlv(0x30, Cat({{0x82, 0x01, 0x58}, status}))}));
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, list));
  const char* pages[] = {"ss-keys-cf-page1", "ss-keys-cf-page2", "ss-keys-cf-page3"};
  const char* services[] = {"Voice calls", "Data calls", "Sync. Data"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(handset->RunUntil([i] { return gs_look.s_me.v_State == MCC_REPORT_S && gv_screen_num_indicator == i + 1; },
                                  10 * kSecond))
        << "no page " << i + 1;
    lk3_1SetEditBufferPosition(1);
    lk3_1SetEditBufferPosition(2);
    EXPECT_STREQ(lk3_3ReadEditBuffer(), services[i]);
    handset->RunFor(kSecond / 5);
    ExpectScreen(pages[i]);
    ASSERT_TRUE(Press(Key::kEnd));
  }
  EXPECT_EQ(gv_NumOfDsp_PopUp, 3);
  EXPECT_TRUE(Idle(30 * kSecond));
}

// "*#31#" SEND interrogates CLIR; the network's generic service info
// (provisioned, temporary mode allowed by default) reads "Send Number" on
// the CLIR page and the subscription is stored.
TEST_F(SsKeys, ClirInterrogationShowsSendNumber) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#31#", &reg));
  const Bytes invoke = {0x02, 0x01, OP_INTERROGATE};
  EXPECT_NE(std::search(reg.begin(), reg.end(), invoke.begin(), invoke.end()), reg.end());
  const Bytes clir = {0x04, 0x01, 0x12};
  EXPECT_NE(std::search(reg.begin(), reg.end(), clir.begin(), clir.end()), reg.end());
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, Tlv(0xA4, {0x04, 0x01, 0x04, 0x0A, 0x01, 0x02})));
  ASSERT_TRUE(Showing(MCC_REPORT_S)) << "no CLIR page";
  EXPECT_EQ(Entry(1) + "|" + Entry(4), "Send Number|CLIR");
  EXPECT_EQ(gv_SSClirSubscription, 1u);
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-clir-page");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}

// Menu, Network services, Call barring, All outgoing: the status is
// interrogated; Activate asks the barring password, the editor module sends
// the activation with it and the supervisor answers the network's password
// request with it; the result page follows.
TEST_F(SsKeys, BarringActivatedFromTheMenuWithItsPassword) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Press(Key::k6));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));  // Call barring
  ASSERT_TRUE(Press(Key::kLsk));  // All Outgoing
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes interrogate = {0x02, 0x01, OP_INTERROGATE};
  EXPECT_NE(std::search(reg.begin(), reg.end(), interrogate.begin(), interrogate.end()), reg.end());
  const Bytes baoc = {0x04, 0x01, 0x92};
  EXPECT_NE(std::search(reg.begin(), reg.end(), baoc.begin(), baoc.end()), reg.end());
  // Provisioned, not active.
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, {0x80, 0x01, 0x04}));
  ASSERT_TRUE(Showing(MCC_REPORT_S)) << "no status page";
  EXPECT_EQ(Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4),
            "All Outgoing|Voice calls|Deactivate|Call barring");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_NAVIG_S)) << "no Activate/Deactivate menu";
  ASSERT_TRUE(Press(Key::kLsk));  // Activate
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no password editor";
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-bar-password-empty");
  // Three digits are refused, then four go.
  Type("123");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_REPORT_S));
  EXPECT_EQ(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S; }, 15 * kSecond), true);
  EXPECT_EQ(Count(PD_MM, MM_CM_SERVICE_REQUEST), requests);
  Type("1234");
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-bar-password");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes activate = {0x02, 0x01, OP_ACTIVATE};
  EXPECT_NE(std::search(reg.begin(), reg.end(), activate.begin(), activate.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), baoc.begin(), baoc.end()), reg.end());
  // The password goes to the network only when it asks.
  const std::string pw = "1234";
  EXPECT_EQ(std::search(reg.begin(), reg.end(), pw.begin(), pw.end()), reg.end());
  Bytes up;
  ASSERT_NO_FATAL_FAILURE(AskPassword(reg, &up));
  EXPECT_NE(std::search(up.begin(), up.end(), pw.begin(), pw.end()), up.end());
  // callBarringInfo: BAOC, telephony active.
  ASSERT_NO_FATAL_FAILURE(Answer(
      reg, OP_ACTIVATE, Tlv(0xA1, Cat({baoc, Tlv(0x30, Tlv(0x30, {0x83, 0x01, 0x11, 0x84, 0x01, 0x07}))}))));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result page";
  EXPECT_EQ(Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4),
            "All Outgoing|Voice calls|Active|Call barring");
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-bar-activated");
  // The page closes to the barring menu, END there leaves.
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Showing(MCC_NAVIG_S));
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}

// "*33#" SEND carries no password: the network asks for it, "Enter
// password" opens and the typed one answers; END in that prompt instead
// clears the dialogue.
TEST_F(SsKeys, NetworkPasswordRequestIsAnsweredFromThePrompt) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*33#", &reg));
  requests = Count(PD_MM, MM_CM_SERVICE_REQUEST);
  ASSERT_NO_FATAL_FAILURE(AskPassword(reg, nullptr));
  ASSERT_TRUE(AwaitSent(PROCESS_SPS, PROCESS_MMI, APPI_SS_GET_PASSWORD_IND)) << "no password indication";
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no password prompt, state " << int(gs_look.s_me.v_State);
  EXPECT_NE(GetLookFlag() & 0x40000u, 0u);
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-net-password");
  // Three digits are refused and asked again.
  Type("432");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_REPORT_S));
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "not asked again";
  EXPECT_EQ(Count(PD_SS, SS_FACILITY), 0u);
  Type("4321");
  ASSERT_TRUE(Press(Key::kLsk));
  Bytes up;
  ASSERT_TRUE(handset->RunUntil([] { return Count(PD_SS, SS_FACILITY) > 0; }, 15 * kSecond)) << "no FACILITY";
  Last(PD_SS, SS_FACILITY, &up);
  const std::string pw = "4321";
  EXPECT_NE(std::search(up.begin(), up.end(), pw.begin(), pw.end()), up.end());
  EXPECT_EQ(GetLookFlag() & 0x40000u, 0u);
  const Bytes baoc = {0x04, 0x01, 0x92};
  ASSERT_NO_FATAL_FAILURE(Answer(
      reg, OP_ACTIVATE, Tlv(0xA1, Cat({baoc, Tlv(0x30, Tlv(0x30, {0x83, 0x01, 0x11, 0x84, 0x01, 0x07}))}))));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result page";
  EXPECT_EQ(Entry(4), "Call barring");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}

// Cancel all deactivates every barring (ss-Code 0x90) with the typed
// password; the password change asks old, new and confirmed passwords and
// registers them, each given when the network asks with its guidance.
TEST_F(SsKeys, BarringCancelAllAndPasswordChange) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  const auto OpenBarringItem = [this](int item) {
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(Press(Key::k6));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(Key::kDown));
    ASSERT_TRUE(Press(Key::kLsk));
    for (int i = 0; i < item; ++i) ASSERT_TRUE(Press(Key::kDown));
    ASSERT_TRUE(Press(Key::kLsk));
  };
  const auto AskGuidance = [this](const Bytes& reg, u8 guidance, const std::string& expect) {
    const size_t before = Count(PD_SS, SS_FACILITY);
    const Bytes inv = Tlv(0xA1, {0x02, 0x01, 0x01, 0x02, 0x01, OP_GET_PASSWORD, 0x0A, 0x01, guidance});
    Bytes down = {static_cast<u8>(PD_SS | 0x80 | (reg[0] & 0x70)), SS_FACILITY, static_cast<u8>(inv.size())};
    down.insert(down.end(), inv.begin(), inv.end());
    handset->Inject([down] { hostair_NetSend(0, 0, down); });
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_SS, SS_FACILITY) > before; }, 15 * kSecond))
        << "no answer to guidance " << int(guidance);
    Bytes up;
    Last(PD_SS, SS_FACILITY, &up);
    EXPECT_NE(std::search(up.begin(), up.end(), expect.begin(), expect.end()), up.end()) << expect;
  };
  const Bytes all = {0x04, 0x01, 0x90};

  ASSERT_NO_FATAL_FAILURE(OpenBarringItem(5));  // Cancel all
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no password editor";
  Type("1234");
  ASSERT_TRUE(Press(Key::kLsk));
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes deactivate = {0x02, 0x01, 0x0D};
  EXPECT_NE(std::search(reg.begin(), reg.end(), deactivate.begin(), deactivate.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), all.begin(), all.end()), reg.end());
  ASSERT_NO_FATAL_FAILURE(AskGuidance(reg, 0, "1234"));
  ASSERT_NO_FATAL_FAILURE(Answer(reg, 0x0D, Tlv(0xA1, Cat({all, Tlv(0x30, Tlv(0x30, {0x84, 0x01, 0x04}))}))));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result page";
  EXPECT_EQ(Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4), "All barring|All calls|Deactivate|Call barring");
  // The page, the barring menu and the services menu closed.
  for (int i = 0; i < 3 && !Idle(2 * kSecond); ++i) ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Idle(30 * kSecond));

  ASSERT_NO_FATAL_FAILURE(OpenBarringItem(6));  // Change barring password
  for (const char* pw : {"1234", "5678", "5678"}) {
    ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no editor for " << pw;
    Type(pw);
    ASSERT_TRUE(Press(Key::kLsk));
    handset->RunFor(kSecond / 5);
  }
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes register_password = {0x02, 0x01, 0x11};
  EXPECT_NE(std::search(reg.begin(), reg.end(), register_password.begin(), register_password.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), all.begin(), all.end()), reg.end());
  ASSERT_NO_FATAL_FAILURE(AskGuidance(reg, 0, "1234"));
  ASSERT_NO_FATAL_FAILURE(AskGuidance(reg, 1, "5678"));
  ASSERT_NO_FATAL_FAILURE(AskGuidance(reg, 2, "5678"));
  ASSERT_NO_FATAL_FAILURE(Answer(reg, 0x11, {0x12, 0x04, '5', '6', '7', '8'}));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result";
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-bar-password-changed");
}

// END in the network's password prompt: the dialogue is cleared (RELEASE
// COMPLETE up), nothing is sent as a password and the idle screen returns.
TEST_F(SsKeys, NetworkPasswordPromptLeftClearsTheDialogue) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*33#", &reg));
  ASSERT_NO_FATAL_FAILURE(AskPassword(reg, nullptr));
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no password prompt";
  Type("12");
  const size_t released = Count(PD_SS, SS_RELEASE_COMPLETE);
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(handset->RunUntil([&] { return Count(PD_SS, SS_RELEASE_COMPLETE) > released; }, 15 * kSecond))
      << "no RELEASE COMPLETE";
  EXPECT_EQ(Count(PD_SS, SS_FACILITY), 0u);
  EXPECT_EQ(GetLookFlag() & 0x40000u, 0u);
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  handset->RunFor(kSecond / 5);
  EXPECT_TRUE(Idle(30 * kSecond));
}

// Menu, Network services, Call diverting or Call barring, a condition or
// program: each runs its own status check, page and Activate / Deactivate
// items. Forwarding: Activate asks the number (and for no reply the time),
// the REGISTER carries registerSS for the condition's ss-Code with the
// number; Deactivate sends eraseSS. Barring: Deactivate asks the password
// and sends deactivateSS for the program. One boot each: the menus keep
// the items chosen last.
enum : u8 { OP_REGISTER = 0x0A, OP_ERASE = 0x0B, OP_DEACTIVATE = 0x0D };
struct MenuCase {
  const char* what;
  int service, item;  // network-services item, then the condition's
  u8 code;
  bool deactivate;
  int time_downs;     // the no-reply time menu: items down from 5 s, or -1
  u8 op;
  const char* page;   // the result page: lines 1-3 and the title
};
const MenuCase k_MenuCases[] = {
    {"DivertAlways", 2, 0, 0x21, false, -1, OP_REGISTER, "Divert always|Voice calls|1002|Call diverting"},
    {"BusyOff", 2, 1, 0x29, true, -1, OP_ERASE, "Busy|Voice calls|Deactivate|Call diverting"},
    {"NoReply20s", 2, 2, 0x2A, false, 3, OP_REGISTER, "No Reply|Voice calls|1002|Call diverting"},
    {"Unreachable", 2, 3, 0x2B, false, -1, OP_REGISTER, "Unreachable|Voice calls|1002|Call diverting"},
    {"InternationalBarringOff", 3, 1, 0x93, true, -1, OP_DEACTIVATE,
     "International|Voice calls|Deactivate|Call barring"},
    {"IncomingAbroadBarringOff", 3, 4, 0x9B, true, -1, OP_DEACTIVATE,
     "Incoming While abroad|Voice calls|Deactivate|Call barring"},
};
class SsMenuKeys : public SsKeys, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SsMenuKeys, EachConditionAndProgramSendsItsOwnRequest) {
  const MenuCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Press(Key::k6));
  for (int i = 0; i < c.service; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  for (int i = 0; i < c.item; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes interrogate = {0x02, 0x01, OP_INTERROGATE};
  const Bytes code = {0x04, 0x01, c.code};
  EXPECT_NE(std::search(reg.begin(), reg.end(), interrogate.begin(), interrogate.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), code.begin(), code.end()), reg.end());
  // Provisioned, not active.
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, {0x80, 0x01, 0x04}));
  ASSERT_TRUE(Showing(MCC_REPORT_S)) << "no status page";
  EXPECT_EQ(Entry(3), "Deactivate");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_NAVIG_S)) << "no Activate/Deactivate menu";
  if (c.deactivate) {
    ASSERT_TRUE(Press(Key::kDown));
  }
  ASSERT_TRUE(Press(Key::kLsk));
  const bool forwarding = c.service == 2;
  if (forwarding && !c.deactivate) {
    ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no number editor";
    Type("1002");
    ASSERT_TRUE(Press(Key::kLsk));
    if (c.time_downs >= 0) {
      ASSERT_TRUE(Showing(MCC_NAVIG_S)) << "no time menu";
      for (int i = 0; i < c.time_downs; ++i) ASSERT_TRUE(Press(Key::kDown));
      ASSERT_TRUE(Press(Key::kLsk));
    }
  } else if (!forwarding) {
    ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no password editor";
    Type("1234");
    ASSERT_TRUE(Press(Key::kLsk));
  }
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes op = {0x02, 0x01, c.op};
  EXPECT_NE(std::search(reg.begin(), reg.end(), op.begin(), op.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), code.begin(), code.end()), reg.end());
  if (c.op == OP_REGISTER) {
    // forwardedToNumber: "1002" in BCD.
    const Bytes number = {0x01, 0x20};
    EXPECT_NE(std::search(reg.begin(), reg.end(), number.begin(), number.end()), reg.end());
    // noReplyConditionTime ([5]) 20 only for no reply.
    const Bytes time = {0x85, 0x01, 20};
    EXPECT_EQ(std::search(reg.begin(), reg.end(), time.begin(), time.end()) != reg.end(), c.time_downs >= 0);
  }
  if (!forwarding) {
    ASSERT_NO_FATAL_FAILURE(AskPassword(reg, nullptr));
  }
  handset->RunFor(kSecond / 2);
  // The result: the condition's or program's feature, telephony.
  const Bytes feature = c.op == OP_REGISTER ? Bytes{0x83, 0x01, 0x11, 0x84, 0x01, 0x07} : Bytes{0x84, 0x01, 0x04};
  ASSERT_NO_FATAL_FAILURE(
      Answer(reg, c.op, Tlv(forwarding ? 0xA0 : 0xA1, Cat({code, Tlv(0x30, Tlv(0x30, feature))}))));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result page";
  EXPECT_EQ(Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4), c.page);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}
INSTANTIATE_TEST_SUITE_P(Menus, SsMenuKeys, ::testing::ValuesIn(k_MenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.what); });

}  // namespace

namespace {

// Divert always, Activate with no number: OK on the empty editor opens the
// options menu, Phonebook the name list in pick mode; the first entry (the
// card's "Alice", 0123456789) picked, the editor opens again holding its
// number and the REGISTER carries it.
TEST_F(SsKeys, ForwardingNumberPickedFromThePhonebook) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Press(Key::k6));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Press(Key::kLsk));
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, {0x80, 0x01, 0x04}));
  ASSERT_TRUE(Showing(MCC_REPORT_S)) << "no status page";
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_NAVIG_S)) << "no Activate/Deactivate menu";
  const int levels = gs_look.s_me.s_MenuStack.v_Index;
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_EDIT_S)) << "no number editor";
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(Showing(MCC_NAVIG_S)) << "no options menu";
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gv_CfPb == 1 && gs_look.s_me.v_State == MCC_EDIT_S; }, 15 * kSecond))
      << "no name list";
  handset->RunFor(kSecond);
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gv_CfPb == 0 && gs_look.s_me.v_State == MCC_EDIT_S; }, 15 * kSecond))
      << "no number editor after the pick";
  EXPECT_STREQ(CfPbPhoneNum, "0123456789");
  EXPECT_EQ(Entry(1), "0123456789");
  // The options level is gone: back in the editor goes to the status menu.
  EXPECT_EQ(static_cast<int>(gs_look.s_me.s_MenuStack.v_Index), levels + 1);
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_NO_FATAL_FAILURE(AcceptRegister(&reg));
  const Bytes op = {0x02, 0x01, OP_REGISTER};
  const Bytes code = {0x04, 0x01, 0x21};
  const Bytes number = {0x10, 0x32, 0x54, 0x76, 0x98};
  EXPECT_NE(std::search(reg.begin(), reg.end(), op.begin(), op.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), code.begin(), code.end()), reg.end());
  EXPECT_NE(std::search(reg.begin(), reg.end(), number.begin(), number.end()), reg.end());
  handset->RunFor(kSecond / 2);
  ASSERT_NO_FATAL_FAILURE(Answer(
      reg, OP_REGISTER, Tlv(0xA0, Cat({code, Tlv(0x30, Tlv(0x30, Bytes{0x83, 0x01, 0x11, 0x84, 0x01, 0x07}))}))));
  ASSERT_TRUE(Showing(MCC_REPORT_S, 20 * kSecond)) << "no result page";
  EXPECT_EQ(Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4),
            "Divert always|Voice calls|0123456789|Call diverting");
  // The page ends in the Activate / Deactivate menu, not the options.
  ASSERT_TRUE(Showing(MCC_NAVIG_S, 20 * kSecond)) << "not back in the menu";
  EXPECT_EQ(static_cast<int>(gs_look.s_me.s_MenuStack.v_Index), levels);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
}

}  // namespace
