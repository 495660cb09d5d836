// The framework on the test network's CS cell (virtual Um, real time): from
// power-on the handset registers, the registration reaches the framework,
// the test SIM access module brings it to the idle screen (compared with its
// golden), the keys open and leave the main menu, and the network still
// lists the subscriber; no blocking report.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <vector>

#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "hostpmic.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "net.h"
#include "screenacc.h"
#include "trace.h"

namespace {

using handsetlab::kSecond;

// One routing of a network registration indication as its traces show it:
// the context parked at its start, the script runs the interpreter ended
// meanwhile, its result and the context it left.
struct Routing {
  u16 op = 0;
  bool in_rout = false;
  u16 parked = 0, running = 0;
  u32 scripts = 0;
  int result = -1;
  u16 after = 0;
  const t_mcc* after_mcc = nullptr;
  std::string buffer;
  u32 variable = 0;
};
std::vector<Routing> g_Routings;
bool g_Record;
bool g_Routing;

bool Registration(u16 op) { return op == APPI_NET_REGISTRATION_IND || op == APPI_NET_NO_REGISTRATION_IND; }

class ScreenLab : public handsetlab::LabHandset {};

TEST_F(ScreenLab, RegistersDrawsTheIdleScreenAndOpensAndLeavesTheMainMenu) {
  Start("look_screen_lab.pcap", {PROCESS_MMI});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * kSecond));
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(hs().ExpectScreen(std::string(LK_GOLDEN_DIR) + "/handset-idle.png"), "");

  // A key as a person presses it: a dark panel is woken first.
  const size_t mark = seen.size();
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  std::string trail;
  for (size_t i = mark; i < seen.size(); ++i)
    if (seen[i].to == PROCESS_MMI) trail += std::to_string(seen[i].op) + "/" + std::to_string(seen[i].from) + " ";
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the main grid; to the framework: " << trail;
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kEnd));
  EXPECT_NE(gs_look.s_me.v_State, MCC_NAVIG_S) << "the menu is left";

  EXPECT_NE(Vty("msc", "show subscriber imsi 001010000000001").find("001010000000001"), std::string::npos);
  EXPECT_EQ(UnexpectedGd(), "");
}

// The idle texts at the top on the real network: the network's name, the date and time of the power chip's clock (set to
// 3 March 2005 11:59:57, so the minute event of 12:00 redraws them), the
// signal bars of the received level and the battery step of the chip's
// voltage. The panel is taken within the minute 12:00.
TEST_F(ScreenLab, TheIdleScreenShowsTheNetworksNameTheDateAndTime) {
  Start("look_screen_idle_lab.pcap", {PROCESS_MMI});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * kSecond));
  // The network module names the network by its tables (the name of the
  // MM INFORMATION is not taken yet): "TEST" for 001 01; the line shows the
  // card's service provider name ("HostNet") by its display condition.
  ASSERT_TRUE(hs().RunUntil([] { return std::string(ga_PLMNString) == "TEST"; }, 30 * kSecond))
      << "name: " << ga_PLMNString;
  hs().Inject([] {
    hostpmic_SetRtcCounter(1204545597);  // 3 March 2005 11:59:57 (chip year 2045)
    GreetingEndId = 3;                   // the power-on display is over
  });
  ASSERT_EQ(gv_idletext, 1) << "the idle texts at the top, the factory setting";
  ASSERT_TRUE(hs().RunUntil([] { return std::string(ga_TimeString) == "12:00"; }, 10 * kSecond))
      << "time: " << ga_TimeString;
  hs().RunFor(kSecond);
  EXPECT_STREQ(ga_TimeString, "12:00");
  EXPECT_STREQ(ga_DateString, "Thu 03 Mar");
  EXPECT_EQ(hs().ExpectScreen(std::string(LK_GOLDEN_DIR) + "/handset-idle-netlab.png"), "");
  EXPECT_EQ(UnexpectedGd(), "");
  hs().Inject([] { GreetingEndId = 0; });
}

// A menu waits while the network registers and then loses its cell
// (netlab_cs_nobts): each registration indication runs its script in the
// routing's cleared context, is consumed, and the menu comes back with its
// edit buffer and variable every time.
TEST_F(ScreenLab, RegistrationIndicationsAreRoutedOverAWaitingMenuAndItComesBack) {
  g_Routings.clear();
  Start("look_screen_nobts_lab.pcap", {PROCESS_MMI});
  if (HasFatalFailure()) return;
  // The menu opens as soon as the idle screen is up, the registration's
  // indication may come while it waits.
  ASSERT_TRUE(hs().RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && AnimationTimerId == IDLE_ANIMATION; },
      120 * kSecond))
      << Trail();
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  const t_mcc* const menu = gs_look.s_me.p_mcc;
  hs().Inject([] {
    lk3_2WriteEditBuffer("menu");
    lk3_7WriteVariable(74);
    g_Record = true;
  });
  const size_t mark = seen.size();
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  hs().RunFor(5 * kSecond);
  EXPECT_EQ(gv_RegState, 2) << "the registration's script ran";
  ASSERT_TRUE(StopNow("bts"));
  ASSERT_TRUE(hs().RunUntil([&] { return !Of(APPI_NET_NO_REGISTRATION_IND, mark).empty(); }, 120 * kSecond))
      << Trail();
  hs().RunFor(10 * kSecond);
  hs().Inject([] { g_Record = false; });
  hs().RunFor(kSecond / 100);
  EXPECT_NE(gv_RegState, 2) << "the no-registration's script ran";

  std::string order;
  for (const Routing& r : g_Routings) order += r.op == APPI_NET_REGISTRATION_IND ? " reg" : " noreg";
  std::printf("routed over the menu:%s\n", order.c_str());
  size_t reg = 0, noreg = 0;
  for (const Routing& r : g_Routings) {
    SCOPED_TRACE(std::to_string(r.op));
    (r.op == APPI_NET_REGISTRATION_IND ? reg : noreg)++;
    EXPECT_TRUE(r.in_rout);
    EXPECT_EQ(r.parked, MCC_NAVIG_S) << "the menu parked";
    EXPECT_EQ(r.running, MCC_ZERO_S) << "a cleared context";
    EXPECT_GE(r.scripts, 1u) << "its script ran";
    EXPECT_EQ(r.result, 1) << "consumed";
    EXPECT_EQ(r.after, MCC_NAVIG_S);
    EXPECT_EQ(r.after_mcc, menu);
    EXPECT_EQ(r.buffer, "menu");
    EXPECT_EQ(r.variable, 74u);
  }
  // Each one sent to the framework was routed.
  size_t sent_reg = 0, sent_noreg = 0;
  for (size_t i = mark; i < seen.size(); ++i) {
    if (seen[i].to != PROCESS_MMI) continue;
    if (seen[i].op == APPI_NET_REGISTRATION_IND) ++sent_reg;
    if (seen[i].op == APPI_NET_NO_REGISTRATION_IND) ++sent_noreg;
  }
  EXPECT_EQ(reg, sent_reg);
  EXPECT_EQ(noreg, sent_noreg);
  EXPECT_GE(reg, 1u) << "registered before the menu opened";
  EXPECT_GE(noreg, 1u);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the menu still waits";
  EXPECT_EQ(gs_look.s_me.p_mcc, menu);
  EXPECT_EQ(UnexpectedGd(), "");
}

}  // namespace

// The routing's traces, taken while the test records (the firmware's trace
// setting otherwise).
u8 IsTraceEnable() { return g_Record ? 1 : kidTraceEnable; }
void tra1_3trace(u8, const char* pp_Format, ...) {
  if (!g_Record) return;
  if (std::strncmp(pp_Format, "Y_Rout() : Start", 16) == 0) {
    g_Routing = Registration(s_mes.v_OperationType) && !s_mes.v_IsTimer;
    if (g_Routing) {
      Routing r;
      r.op = s_mes.v_OperationType;
      r.in_rout = gs_look.v_InRout;
      r.parked = Vstate_of_SavedContext;
      r.running = gs_look.s_me.v_State;
      g_Routings.push_back(r);
    }
  } else if (g_Routing && std::strncmp(pp_Format, "Y_End of v_Status", 17) == 0) {
    // The interpreter ended a run of the reaction's script.
    ++g_Routings.back().scripts;
  } else if (g_Routing && std::strncmp(pp_Format, "Y_Rout() : End", 14) == 0) {
    va_list a;
    va_start(a, pp_Format);
    Routing& r = g_Routings.back();
    r.result = va_arg(a, int);
    va_end(a);
    r.after = gs_look.s_me.v_State;
    r.after_mcc = gs_look.s_me.p_mcc;
    r.buffer = lk3_3ReadEditBuffer();
    r.variable = lk3_6ReadVariable();
    g_Routing = false;
  }
}
