// The power-on frames and greeting, the start-up code prompts and the
// Security menu in the booted handset with the virtual card, driven by keys
// and compared with golden pictures: the PIN prompt, a wrong PIN with the
// attempts left, the right one to the greeting and the idle state; "112"
// from the prompt; a blocked PUK's failure screen; the Security menu
// without FDN and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "acc.h"
#include "accpin.h"
#include "din0state.h"
#include "harness.h"
#include "hostsim.h"
#include "lk5menu.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8report.h"
#include "look.h"
#include "phonebook.h"
#include "sec.h"
#include "secscr.h"
#include "rapi.h"
#include "shell.h"
#include "spvseci.h"
#include "upvi.h"
#include "rtke.h"
#include "spvneti.h"

int acctest_EditorsOpen();

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(ACC_GOLDEN_DIR) + "/" + name + ".png"; }

hostsim::SimProfile Profile(std::vector<std::pair<std::string, std::string>> vp_Edits) {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith(vp_Edits, p, err)) << err.line << ": " << err.text;
  return p;
}

class AccScreen : public ::testing::Test {
 protected:
  void Boot(const hostsim::SimProfile& vp_Profile) {
    card = std::make_unique<hostsim::SimCard>(vp_Profile);
    PowerOnAgain();
  }
  // A new power-on with the same card (its codes as they are now).
  void PowerOnAgain() {
    handset.reset();
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
  }
  void TearDown() override {
    if (HasFailure() && handset) {
      for (u32 i = 0; i < handset->GdCount(); ++i)
        std::printf("report %08x\n", static_cast<unsigned>(handset->Gd(i).v_Code));
      std::printf("failure status %u, IMEI state %u, PIN1 status %u\n", gv_FailureStatus, gv_ImeiState,
                  gv_Pin1Status);
      std::printf("resets %u, MMI state %u, script state %u\n", handset->Resets(), gs_look.v_State,
                  gs_look.s_me.v_State);
    }
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // The start-up over and the idle screen drawn.
  bool AwaitIdle() {
    return handset->RunUntil(
        [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 60 * kSecond);
  }
  static std::function<bool()> Reported(const char* pp_Text) {
    return [pp_Text] {
      return gs_look.s_me.v_State == MCC_REPORT_S && ReportStr != nullptr && std::strcmp(ReportStr, pp_Text) == 0;
    };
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
  // After the panel's next transfers.
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
    if (!fixture::Have("pngcheck")) return;
    int status = -1;
    const std::string out = fixture::Shell("pngcheck -q " + Golden(name), &status);
    EXPECT_EQ(status, 0) << out;
  }
  static bool NoCodeKept() {
    for (const char* p : {input_pwd, gv_PIN1, gv_PIN2, gv_Passwd, gv_PUK1, gv_PUK2, gv_PIN1_new, gv_Passwd_new})
      if (p[0] != 0) return false;
    return true;
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

// Power-on without a PIN: the four frames of the power-on animation, each
// its own picture, then the greeting pop-up with the default greeting, and
// on to the idle state. The frames after the first are timed in virtual
// time (the condition is checked when the processor is idle, which it is
// not at the first frame's start): at least their ticks of two TDMA frames
// less the one of precision; the busy start-up may hold them longer.
TEST_F(AccScreen, PowerOnShowsItsFourFramesThenTheGreeting) {
  constexpr u64 kTick = 2 * 120'000'000ull / 26;  // two frames of 60/13 ms
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == ON_ANIMATION; }, 30 * kSecond));
  u64 vl_Shown[5] = {handset->Now()};
  const char* const k_Frames[] = {"poweron-frame-0", "poweron-frame-1", "poweron-frame-2", "poweron-frame-3"};
  for (u8 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      ASSERT_TRUE(handset->RunUntil([i] { return AnimationTimerV == i; }, kSecond));
      vl_Shown[i] = handset->Now();
    }
    // The panel's transfer, well inside the frame.
    handset->RunFor(20'000'000);
    ASSERT_EQ(AnimationTimerId, ON_ANIMATION);
    EXPECT_EQ(AnimationTimerV, i);
    EXPECT_EQ(handset->ExpectScreen(Golden(k_Frames[i])), "");
  }
  // The fourth expiry ends the sequence: the end record is not drawn.
  const std::vector<u16> vl_Last = handset->Screen();
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == 0; }, kSecond));
  vl_Shown[4] = handset->Now();
  EXPECT_EQ(GreetingStartId, 1);
  const u32 k_Ms[] = {140, 140, 140, 150};
  for (int i = 1; i < 4; ++i) {
    const u64 vl_Took = vl_Shown[i + 1] - vl_Shown[i], vl_Want = lk_MsTicks(k_Ms[i]) * kTick;
    std::printf("power-on frame %d: %.1f ms virtual (%u ms asked, %u ticks)\n", i, vl_Took / 1e6, k_Ms[i],
                lk_MsTicks(k_Ms[i]));
    EXPECT_GE(vl_Took + kTick, vl_Want) << i;
    EXPECT_LE(vl_Took, vl_Want + 6 * kTick) << i;
  }
  EXPECT_EQ(handset->Screen(), vl_Last) << "the end record was drawn";

  ASSERT_TRUE(handset->RunUntil([] { return GreetingEndId == 1; }, 5 * kSecond));
  std::printf("greeting %.1f ms virtual after the last frame\n", (handset->Now() - vl_Shown[4]) / 1e6);
  handset->RunFor(50'000'000);
  EXPECT_EQ(handset->ExpectScreen(Golden("poweron-greeting")), "");
  EXPECT_TRUE(AwaitIdle());
}

TEST_F(AccScreen, ThePinPromptAWrongPinAndTheRightOneToTheIdleState) {
  const auto wall = std::chrono::steady_clock::now();
  Boot(acctest_Chv1Profile());
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const u64 vl_Prompt = handset->Now();
  const double vl_PromptWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  EXPECT_EQ(gs_look.v_State, MMI_STATE_INIT);
  ExpectScreen("pin-enter");

  Type("1111");
  EXPECT_STREQ(input_pwd, "1111");
  ExpectScreen("pin-typed");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Tries == 2; }, 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_M));
  // The title and the attempts on the lines under it.
  EXPECT_STREQ(ReportStr, "Wrong PIN");
  ASSERT_NE(ReportStr2, nullptr);
  EXPECT_NE(std::strchr(ReportStr2, '2'), nullptr) << ReportStr2;
  ExpectScreen("pin-wrong-2-left");
  EXPECT_TRUE(NoCodeKept());
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));

  const auto wall_pin = std::chrono::steady_clock::now();
  Type("1234");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  const u64 vl_Typed = handset->Now();
  ASSERT_TRUE(handset->RunUntil([] { return GreetingEndId == 1; }, 10 * kSecond));
  EXPECT_EQ(gv_Pin1Tries, 3);
  EXPECT_TRUE(NoCodeKept());
  const char* pl_Entry = lk3_3ReadEditBuffer();
  EXPECT_TRUE(pl_Entry == nullptr || std::strstr(pl_Entry, "1234") == nullptr) << "the PIN left in the edit buffer";
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 20 * kSecond));
  std::printf("PIN prompt %.2f s virtual (%.2f s wall) after power-on; PIN OK to the end of the start-up %.2f s "
              "virtual (%.2f s wall)\n",
              vl_Prompt / 1e9, vl_PromptWall, (handset->Now() - vl_Typed) / 1e9,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_pin).count());
  EXPECT_EQ(Get_Lock_Flag() & 1u, 0u);
}

// The editor process has four editor slots: each prompt ends the editor of
// the prompt before (left open by its key for the actions that read the
// code), so any number of prompts fit in one power-on (short PINs, then the
// right one), each with an empty field.
TEST_F(AccScreen, EveryPromptOfAPowerOnEndsItsEditor) {
  Boot(acctest_Chv1Profile());
  ASSERT_TRUE(handset->RunUntil([] { return (Get_Lock_Flag() & 1u) != 0; }, 60 * kSecond));
  const auto used = acctest_EditorsOpen;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    handset->RunFor(kSecond / 10);
    EXPECT_EQ(used(), 1);
    EXPECT_STREQ(lk3_3ReadEditBuffer(), "") << "an empty field";
    Type("12");
    ASSERT_TRUE(handset->PressKey(Key::kSend));
    ASSERT_TRUE(handset->RunUntil(Reported("PIN too short"), 10 * kSecond));
    EXPECT_LE(used(), 1);
  }
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(used(), 1);
  Type("1234");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitIdle());
  EXPECT_EQ(gv_Pin1Tries, 3);
  EXPECT_EQ(used(), 0);
}

// "112" typed on the PIN prompt is dialled as an emergency number; "999"
// outside country code 454 is only a short PIN.
TEST_F(AccScreen, AnEmergencyNumberFromThePinPrompt) {
  Boot(acctest_Chv1Profile());
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const u8 vl_Tries = gv_Pin1Tries;
  Type("999");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(ga_EmergencyNumber, "");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("112");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  EXPECT_STREQ(ga_EmergencyNumber, "112");
  EXPECT_EQ(gv_Pin1Tries, vl_Tries) << "no code went to the card";
  ExpectScreen("pin-emergency-112");
  // Leaving the confirmation brings the PIN prompt back.
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gs_look.v_State, MMI_STATE_INIT);
  EXPECT_EQ(Get_Lock_Flag() & 1u, 1u);
  ExpectScreen("pin-enter-after-emergency");
}

TEST_F(AccScreen, ABlockedPukEndsInTheFailureStateWithEmergencyCallsOnly) {
  Boot(Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\" attempts=0"},
                {"unblock1 \"12345678\"", "unblock1 \"12345678\" attempts=0"}}));
  ASSERT_TRUE(handset->RunUntil([] { return gv_Puk1Status == SEC_BLOCKED; }, 60 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S, 20 * kSecond));
  EXPECT_EQ(gs_look.v_State, MMI_STATE_FAILURE);
  EXPECT_EQ(gv_FailureStatus, ACC_FAIL_PUK_BLOCKED);
  EXPECT_EQ(Acc_CheckFailureStatus(), ACC_FAIL_PUK_BLOCKED);
  ExpectScreen("puk-blocked");
}

// A PIN blocked at power-on is unblocked by keys: "PIN blocked", a wrong
// PUK ("Wrong PUK", asked again), then the PUK, the new PIN twice; the card
// unblocks CHV1 and the start-up ends at the idle screen.
TEST_F(AccScreen, APinBlockedAtPowerOnIsUnblockedByKeys) {
  Boot(Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\" attempts=0"}}));
  static std::vector<std::array<u16, 2>> s_Unblock;  // P2 and status word of each UNBLOCK CHV
  s_Unblock.clear();
  card->OnApdu([](const hostsim::SimCard::Apdu& a) {
    if (a.header[1] == 0x2C) s_Unblock.push_back({a.header[3], a.sw});
  });
  ASSERT_TRUE(handset->RunUntil(Reported("PIN blocked"), 60 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(Get_Lock_Flag() & secscr::LOCK_PUK, secscr::LOCK_PUK);
  ExpectScreen("puk-enter");
  Type("1234567");  // too short
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("PUK too short"), 10 * kSecond));
  for (const char* puk : {"11111111", "12345678"}) {
    SCOPED_TRACE(puk);
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type(puk);
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type("4321");
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type("4321");
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    if (puk[0] == '1' && puk[1] == '1') {
      ASSERT_TRUE(handset->RunUntil(Reported("Wrong PUK"), 10 * kSecond));
      EXPECT_TRUE(NoCodeKept());
      EXPECT_EQ(gv_Pin1Status, SEC_BLOCKED);
    }
  }
  // "PIN unblocked" (the indications that come meanwhile leave the
  // report's text pointer empty: the picture shows it).
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("pin-unblocked");
  EXPECT_TRUE(NoCodeKept());
  EXPECT_EQ(s_Unblock, (std::vector<std::array<u16, 2>>{{0, 0x9804}, {0, 0x9000}}));
  ASSERT_TRUE(AwaitIdle());
  EXPECT_EQ(gv_Pin1Status, SEC_ENABLED);
  EXPECT_EQ(Get_Lock_Flag() & (secscr::LOCK_PIN | secscr::LOCK_PUK | secscr::LOCK_NEW_PIN | secscr::LOCK_CONFIRM), 0u);
  EXPECT_EQ(acctest_EditorsOpen(), 0);
  card->OnApdu(nullptr);
}

// The PIN2 prompt another module calls before a protected operation: a
// wrong PIN2 reports the attempts left and asks again, the right one
// returns to the caller. With PIN2 blocked it asks for PUK2 and a new PIN2
// instead, and the card unblocks CHV2.
namespace pin2caller {
using secscr::I;
const t_mcc k_Caller[] = {I(MCC_CALL, 0, 0, 0, 0, mcc_sec_pin2_entry), secscr::Report(TX_SEC_SAVED), I(MCC_EXIT)};
}  // namespace pin2caller

TEST_F(AccScreen, ThePin2PromptReturnsToItsCallerOnceVerified) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(AwaitIdle());
  Start(pin2caller::k_Caller);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ExpectScreen("pin2-enter");
  Type("1111");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin2Tries == 2; }, 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_M));
  EXPECT_STREQ(ReportStr, "Wrong PIN2");
  ASSERT_NE(ReportStr2, nullptr);
  EXPECT_NE(std::strchr(ReportStr2, '2'), nullptr) << ReportStr2;
  EXPECT_TRUE(NoCodeKept());
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_NE(gs_look.s_me.v_State, MCC_REPORT_S);
  Type("5678");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("Saved"), 10 * kSecond)) << "back in the caller";
  EXPECT_EQ(gv_Pin2Tries, 3);
  EXPECT_TRUE(NoCodeKept());
  EXPECT_EQ(acctest_EditorsOpen(), 0) << "the prompt's editor left to the caller";
}

TEST_F(AccScreen, ABlockedPin2IsUnblockedByKeysFromThePin2Prompt) {
  Boot(Profile({{"chv2 \"5678\"", "chv2 \"5678\" attempts=0"}}));
  static std::vector<std::array<u16, 2>> s_Unblock;
  s_Unblock.clear();
  card->OnApdu([](const hostsim::SimCard::Apdu& a) {
    if (a.header[1] == 0x2C) s_Unblock.push_back({a.header[3], a.sw});
  });
  ASSERT_TRUE(AwaitIdle());
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin2Status == SEC_BLOCKED; }, 10 * kSecond));
  Start(pin2caller::k_Caller);
  ASSERT_TRUE(handset->RunUntil(Reported("PIN2 blocked"), 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ExpectScreen("puk2-enter");
  Type("87654321");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("2468");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("2468");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("PIN2 unblocked"), 10 * kSecond));
  EXPECT_EQ(s_Unblock, (std::vector<std::array<u16, 2>>{{2, 0x9000}}));
  EXPECT_EQ(gv_Pin2Status, SEC_ENABLED);
  EXPECT_TRUE(NoCodeKept());
  card->OnApdu(nullptr);
}

// "112" confirmed on the PIN prompt: before the handset camps the call
// supervisor refuses it (no cell for an emergency call) and reports; once
// camped in limited service it goes to call control as an emergency
// set-up. Either way the PIN prompt comes back when the call is over (the
// default cell has no network to answer), and no code went to the card.
namespace sos {
std::vector<u16> g_Ops;  // what the call supervisor got and sent
void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) == PROCESS_SPC ||
      rtk_IdentityProcess(pp_Msg->s_Transmitter) == PROCESS_SPC)
    g_Ops.push_back(pp_Msg->v_OperationType);
}
size_t Count(u16 op) { return static_cast<size_t>(std::count(g_Ops.begin(), g_Ops.end(), op)); }
}  // namespace sos

TEST_F(AccScreen, AnEmergencyCallFromThePinPromptBeforeAndAfterCamping) {
  enum : u16 { MO_SETUP_REQ = 0x2D80, MO_SETUP_ERR = 0x2D82, CAPI_SETUP_EMERGENCY = 0x1618 };
  for (const bool camped : {false, true}) {
    SCOPED_TRACE(camped ? "camped" : "not camped");
    Boot(acctest_Chv1Profile());
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    if (camped) {
      ASSERT_TRUE(handset->RunUntil([] { return v_spn_CurrRegState != 0; }, 60 * kSecond));
    } else {
      ASSERT_EQ(v_spn_CurrRegState, 0);
    }
    const u8 vl_Tries = gv_Pin1Tries;
    Type("112");
    ASSERT_TRUE(handset->PressKey(Key::kSend));
    ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
    handset->Inject([] {
      sos::g_Ops.clear();
      p_RtkProcessTracePoint2 = sos::Watch;
    });
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(handset->RunUntil(
        [] { return gs_look.s_me.v_State == MCC_EDIT_S && (Get_Lock_Flag() & secscr::LOCK_PIN) != 0; },
        120 * kSecond));
    handset->Inject([] { p_RtkProcessTracePoint2 = nullptr; });
    handset->RunFor(kSecond / 10);
    EXPECT_EQ(sos::Count(MO_SETUP_REQ), 1u);
    EXPECT_EQ(sos::Count(MO_SETUP_ERR), camped ? 0u : 1u);
    EXPECT_EQ(sos::Count(CAPI_SETUP_EMERGENCY), camped ? 1u : 0u);
    EXPECT_EQ(gs_look.v_State, MMI_STATE_INIT);
    EXPECT_EQ(gv_Pin1Tries, vl_Tries);
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
}

// Without FDN the Security menu has five entries; "Change PIN" while the
// PIN check is off asks nothing.
TEST_F(AccScreen, TheSecurityMenuAndChangePinWhileThePinCheckIsOff) {
  Boot(Profile({{"ef 7F10/6F3B linear 5x30 read=CHV1 update=CHV2", "# no EF FDN"}}));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gv_Pin1Status == SEC_DISABLED && a_upv_StatusOfFile[UPV_EF_FDN].v_Activation == UPV_STATUS_NO; },
      60 * kSecond));
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 5);
  ExpectScreen("sec-menu");
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("sec-pin-check-must-be-enabled");
  EXPECT_NE(gs_look.s_me.v_State, MCC_EDIT_S);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 5) << "back in the Security menu";
}

// "Change PIN" and "Change PIN2" from the Security menu: old, new and
// confirmation reach the card as VERIFY then CHANGE CHV of that code. PIN1
// on a card whose PIN was typed at start-up; PIN2 (the last entry of the
// menu with FDN) on a card with the FDN service.
TEST_F(AccScreen, ChangePinAndPin2FromTheSecurityMenuReachTheCard) {
  struct Case {
    bool chv1_card;
    int ups;  // from the menu's first entry (wrapping)
    const char *old_code, *new_code, *report, *golden;
    u8 chv;
  };
  for (const Case& c : {Case{true, -1, "1234", "4321", "PIN changed", "sec-change-pin-new", 1},
                        Case{false, 1, "5678", "8765", "PIN2 changed", "sec-change-pin2-new", 2}}) {
    SCOPED_TRACE(c.report);
    Boot(c.chv1_card ? acctest_Chv1Profile() : Profile({{"data CF 30 C3 03 03", "data FF 30 C3 03 03"}}));
    static std::vector<std::array<u8, 2>> s_Chv;  // INS, P2 of the card's CHV commands answered 90 00
    s_Chv.clear();
    card->OnApdu([](const hostsim::SimCard::Apdu& a) {
      if ((a.header[1] == 0x20 || a.header[1] == 0x24) && a.sw == 0x9000) s_Chv.push_back({a.header[1], a.header[3]});
    });
    if (c.chv1_card) {
      ASSERT_TRUE(acctest_EnterChv1(*handset));
    }
    ASSERT_TRUE(AwaitIdle());
    s_Chv.clear();
    Start(mcc_sec_check_fdn_support_main_menu);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    EXPECT_EQ(MaxItemMenu, c.chv1_card ? 5 : 7);
    ASSERT_TRUE(handset->PressKey(c.ups < 0 ? Key::kDown : Key::kUp));
    ASSERT_TRUE(handset->PressKey(Key::kSend));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type(c.old_code);
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    ExpectScreen(c.golden);
    Type(c.new_code);
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type(c.new_code);
    ASSERT_TRUE(handset->PressKey(Key::kLsk));
    ASSERT_TRUE(handset->RunUntil(Reported(c.report), 10 * kSecond));
    EXPECT_TRUE(NoCodeKept());
    EXPECT_EQ(s_Chv, (std::vector<std::array<u8, 2>>{{0x20, c.chv}, {0x24, c.chv}}));
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
}

// "FDN mode" in the Security menu (a card with the FDN service, its EF ADN
// invalidated and rehabilitated under PIN2): the
// current setting preselected; Enable asks PIN2 (a wrong one first) and
// switches fixed dialling on at the card; Disable switches it off again.
TEST_F(AccScreen, FdnModeFromTheSecurityMenu) {
  Boot(Profile({{"data CF 30 C3 03 03", "data FF 30 C3 03 03"},
                {"ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1",
                 "ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1 invalidate=CHV2 rehabilitate=CHV2 "
                 "readable-when-invalidated"}}));
  static std::vector<u8> s_Ins;  // INVALIDATE (0x04) and REHABILITATE (0x44) answered 90 00
  s_Ins.clear();
  card->OnApdu([](const hostsim::SimCard::Apdu& a) {
    if ((a.header[1] == 0x04 || a.header[1] == 0x44) && a.sw == 0x9000) s_Ins.push_back(a.header[1]);
  });
  ASSERT_TRUE(AwaitIdle());
  ASSERT_EQ(gv_FdnEnable, 0);
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_EQ(MaxItemMenu, 7);
  Type("6");  // FDN mode
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 2);
  ExpectScreen("sec-fdn-mode");
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Enable
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1111");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_M));
  EXPECT_STREQ(ReportStr, "Wrong PIN2");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("5678");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("FDN enabled"), 10 * kSecond));
  EXPECT_EQ(gv_FdnEnable, 1);
  EXPECT_TRUE(NoCodeKept());

  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Type("6");
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_TRUE(handset->PressKey(Key::kUp));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Disable
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("5678");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("FDN Disabled"), 10 * kSecond));
  EXPECT_EQ(gv_FdnEnable, 0);
  EXPECT_EQ(s_Ins, (std::vector<u8>{0x04, 0x44}));
  card->OnApdu(nullptr);
}

// "**04*old*new*new#" typed on the idle screen: the editor process changes
// the code at the card, the MMI reports "PIN changed".
TEST_F(AccScreen, APinChangeTypedOnTheIdleScreen) {
  Boot(acctest_Chv1Profile());
  ASSERT_TRUE(acctest_EnterChv1(*handset));
  ASSERT_TRUE(AwaitIdle());
  Type("**04*1234*4321*4321#");
  ASSERT_TRUE(handset->RunUntil(Reported("PIN changed"), 10 * kSecond));
  EXPECT_TRUE(NoCodeKept());
  // The next power-on takes the new code.
  PowerOnAgain();
  ASSERT_TRUE(handset->RunUntil([] { return (Get_Lock_Flag() & 1u) != 0; }, 60 * kSecond));
  Type("4321");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitIdle());
  EXPECT_EQ(gv_Pin1Tries, 3);
}

// The PIN check switched on and off from the Security menu: a wrong code
// first reports the attempts left on two lines and asks again.
TEST_F(AccScreen, PinCheckOnAndOffFromTheSecurityMenu) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(AwaitIdle());
  ASSERT_EQ(gv_Pin1Status, SEC_DISABLED);
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_TRUE(handset->PressKey(Key::kSend));  // PIN check: Disable, Enable
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  // The current setting is marked: Disable.
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Enable
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1111");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Tries == 2; }, 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_M));
  EXPECT_STREQ(ReportStr, "Wrong PIN");
  ASSERT_NE(ReportStr2, nullptr);
  EXPECT_NE(std::strchr(ReportStr2, '2'), nullptr) << ReportStr2;
  EXPECT_EQ(gv_Pin1Status, SEC_DISABLED);
  EXPECT_TRUE(NoCodeKept());
  ExpectScreen("sec-wrong-pin-2-left");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1234");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("PIN check enabled"), 10 * kSecond));
  EXPECT_EQ(gv_Pin1Status, SEC_ENABLED);
  EXPECT_EQ(gv_Pin1Tries, 3);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));

  ASSERT_TRUE(handset->PressKey(Key::kSend));  // PIN check
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_TRUE(handset->PressKey(Key::kUp));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Disable
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1234");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(Reported("PIN check disabled"), 10 * kSecond));
  EXPECT_EQ(gv_Pin1Status, SEC_DISABLED);
  EXPECT_TRUE(NoCodeKept());
}

// A first password registered from the phone-lock menu switches the lock
// on at once after "New password saved", without asking for it again; a
// confirmation that differs registers nothing.
TEST_F(AccScreen, AFirstPasswordFromThePhoneLockMenuSwitchesTheLockOn) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
  ASSERT_FALSE(sec1_2PasswordRegistered());
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Type("3");  // Phone lock
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("sec-phone-lock");
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Enable
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ExpectScreen("sec-new-password");
  Type("1357");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1358");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("sec-password-mismatch");
  EXPECT_FALSE(sec1_2PasswordRegistered());
  EXPECT_TRUE(NoCodeKept() || gv_Passwd_new[0] != 0);

  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1357");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1357");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return sec1_6PhoneLockOn(); }, 10 * kSecond));
  EXPECT_TRUE(sec1_3PasswordMatches("1357"));
  EXPECT_FALSE(sec1_3PasswordMatches("01357"));
  EXPECT_EQ(gv_RemainLockLevel & SEC_LOCK_BIT, SEC_LOCK_BIT);
  EXPECT_NE(gs_look.s_me.v_State, MCC_EDIT_S) << "the password is not asked again";
  ASSERT_TRUE(handset->RunUntil([] { return NoCodeKept(); }, 5 * kSecond));
}

// The privacy list's marks become the privacy bits on confirmation; with
// no password a first one is registered, and the flow goes on with the
// privacy save ("Saved"), not with the menu.
TEST_F(AccScreen, PrivacyMarksWithAFirstPasswordGoOnToTheSave) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
  Start(mcc_sec_check_fdn_support_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Type("5");  // Privacy
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_LIST_CHECK));
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kLsk));  // Phonebook marked
  ExpectScreen("sec-privacy");
  ASSERT_TRUE(handset->PressKey(Key::kRsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gv_PrivacyAll, 0x20);
  EXPECT_EQ(gv_reg_new_pw_from, 3);
  Type("2468");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("2468");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return sec1_3PasswordMatches("2468"); }, 5 * kSecond));
  // "New password saved", then "Saved".
  ASSERT_TRUE(handset->RunUntil(Reported("New password saved"), 5 * kSecond));
  ASSERT_TRUE(handset->RunUntil(Reported("Saved"), 5 * kSecond));
  ExpectScreen("sec-privacy-saved");
  EXPECT_FALSE(sec1_6PhoneLockOn());

  // Opened again, the list loads the saved marks from the settings; left
  // unchanged, it returns without asking the password.
  handset->Inject([] { gv_PrivacyAll = 0; });
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_TRUE(handset->PressKey(Key::kSend));  // Privacy, where the menu was left
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_LIST_CHECK));
  EXPECT_EQ(gv_PrivacyAll, 0x20);
  ASSERT_TRUE(handset->PressKey(Key::kRsk));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "back in the Security menu, no password asked";
  EXPECT_EQ(gv_PrivacyAll, 0x20);
}

// "**05*" with a correct PUK: the supervisor unblocks the card's PIN; the
// report is "PIN unblocked" while a PUK prompt is on screen (lock-flag bit
// 0x100), "PIN changed" otherwise. The editor process's request is played
// by the test.
TEST_F(AccScreen, AnUnblockFromTheDialScreenReportsByThePukPrompt) {
  static const t_mcc k_WithPukPrompt[] = {{MCC_LOCK_FLAG, 0, 1, 0, 0x100, nullptr, 0},
                                          {MCC_TRANSF, 0, 0, 0, 0, mcc_sec_gsm_unblock_pin1, 0}};
  struct Case {
    bool puk_prompt;
    const char* report;
  };
  for (const Case& c : {Case{false, "PIN changed"}, Case{true, "PIN unblocked"}}) {
    SCOPED_TRACE(c.report);
    Boot(Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\" attempts=0"}}));
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_BLOCKED; }, 60 * kSecond));
    static bool s_PukPrompt;
    s_PukPrompt = c.puk_prompt;
    handset->Inject([] {
      auto* m = rtk_NewMsg<t_spe_AppiPinChangeReq>(40);
      m->v_PinId = SEC_PUK1;
      std::strcpy(m->a_OldPinCode, "12345678");
      std::strcpy(m->a_NewPinCode, "4321");
      std::strcpy(m->a_New2PinCode, "4321");
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPE, 0, APPI_SEC_PIN_UNBLOCK_REQ, &m->s_Header.s_FsmHeader);
      lk2_12start_menu_edit_fsm(s_PukPrompt ? k_WithPukPrompt : mcc_sec_gsm_unblock_pin1, nullptr);
    });
    const char* pl_Report = c.report;
    ASSERT_TRUE(handset->RunUntil(
        [pl_Report] {
          return gs_look.s_me.v_State == MCC_REPORT_S && ReportStr != nullptr && std::strcmp(ReportStr, pl_Report) == 0;
        },
        10 * kSecond));
    EXPECT_EQ(gv_Pin1Status, SEC_ENABLED);
    EXPECT_TRUE(NoCodeKept());
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
}

}  // namespace
