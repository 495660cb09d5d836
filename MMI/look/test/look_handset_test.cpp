// The framework in the booted handset on the default cell with the default
// card, nothing scripted in its modules: it asks the display process to
// start once, takes every message for process 51 through its dispatcher,
// and keeps none of them.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "handsetcell.h"
#include "hostchip.h"
#include "hostpmic.h"
#include "lk4idle.h"
#include "lk9int.h"
#include "look.h"
#include "trace.h"

namespace {

u32 g_LcdInit, g_ToMmi, g_Dispatched, g_Timers;
// Dispatches after which the watchdog was not reloaded before the next one.
u32 g_NoReload, g_ReloadsAtLast = ~0u;


class LookHandset : public handsetcell::OnCell {};

// Each message the routing took while the test records, as its traces show
// it: the MMI state and message at its start, its result and the idle
// redraw marks at its end.
struct Routed {
  u16 op = 0, state = 0;
  u8 from = 0, type = 0;
  int result = -1;
  bool redraw = false, redraw_store = false;
};
std::vector<Routed> g_Routed;
bool g_Record, g_InRouting;

u32 BlocksInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

TEST_F(LookHandset, StartsTheDisplayOnceAndDispatchesEveryMessageWithoutKeepingOne) {
  g_LcdInit = g_ToMmi = g_Dispatched = g_Timers = g_NoReload = 0;
  g_ReloadsAtLast = ~0u;
  Start(hostsim::DefaultProfile(), [](u8, u8 to, t_OperationType) { return to == PROCESS_MMI; });
  ASSERT_TRUE(Register());
  handset->RunFor(20 * handsetcell::kSecond);
  ASSERT_TRUE(handset->RunUntil([] { return g_Dispatched == g_ToMmi; }, handsetcell::kSecond));
  const u32 blocks = BlocksInUse();
  handset->RunFor(60 * handsetcell::kSecond);
  ASSERT_TRUE(handset->RunUntil([] { return g_Dispatched == g_ToMmi; }, handsetcell::kSecond));
  EXPECT_EQ(g_LcdInit, 1u);
  EXPECT_EQ(g_NoReload, 0u);
  EXPECT_GT(g_ToMmi, 0u);
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(Of(APPI_NET_REGISTRATION_IND).empty());
  // The framework's current message is a timer's (the idle screen's run) or
  // the last message for process 51.
  if (!s_mes.v_IsTimer) {
    EXPECT_EQ(s_mes.v_OperationType, seen.back().op);
    EXPECT_EQ(rtk_IdentityProcess(s_mes.s_Transmitter), seen.back().from);
  }
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) EXPECT_EQ(e.s_mes.v_Inparam, 0u);
  // The power-on animation, the code check and the greeting end the start-up.
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  EXPECT_LE(BlocksInUse(), blocks) << "pools grow";
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_TRUE(handsetcell::ExpectedGd(handset->Gd(i).v_Code)) << std::hex << handset->Gd(i).v_Code;
  std::printf("framework: %u messages and %u timer expiries dispatched in %.1f s virtual\n", g_Dispatched, g_Timers,
              handset->Now() / 1e9);
}

// The folder closed and opened through the keypad's switch (the keyboard
// driver's report through the editor process): the light process is told to
// switch the light off, then on again.
TEST_F(LookHandset, TheFolderSwitchesTheBackLight) {
  Start(hostsim::DefaultProfile(), [](u8, u8 to, t_OperationType) { return to == PROCESS_MMI || to == PROCESS_CYC; });
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * handsetcell::kSecond));
  handset->RunFor(5 * handsetcell::kSecond);
  auto ToLight = [this](u64 since) {
    std::vector<t_OperationType> ops;
    for (const handsetcell::Seen& m : seen)
      if (m.to == PROCESS_CYC && m.from == PROCESS_MMI && m.at >= since) ops.push_back(m.op);
    return ops;
  };
  const u64 vl_Closed = handset->Now();
  handset->Folder(true);
  handset->RunFor(2 * handsetcell::kSecond);
  EXPECT_EQ(FolderCloseId, 1);
  const std::vector<t_OperationType> vl_Off = ToLight(vl_Closed);
  const u64 vl_Opened = handset->Now();
  handset->Folder(false);
  handset->RunFor(2 * handsetcell::kSecond);
  EXPECT_EQ(FolderCloseId, 0);
  const std::vector<t_OperationType> vl_On = ToLight(vl_Opened);
  constexpr t_OperationType kLightOn = 0x0910, kLightOff = 0x0918;  // the main light's requests to CYC
  EXPECT_EQ(vl_Off, std::vector<t_OperationType>{kLightOff});
  EXPECT_EQ(vl_On, std::vector<t_OperationType>{kLightOn});
}

// Ten virtual minutes at the idle screen leave the pools as they were, keep
// no deferred message and raise no report but the start-up's known ones.
TEST_F(LookHandset, TenMinutesAtIdleKeepThePoolsFlat) {
  Start(hostsim::DefaultProfile(), [](u8, u8 to, t_OperationType) { return to == PROCESS_MMI; });
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * handsetcell::kSecond));
  handset->RunFor(5 * handsetcell::kSecond);
  ASSERT_TRUE(handset->RunUntil([] { return g_Dispatched == g_ToMmi; }, handsetcell::kSecond));
  const u32 vl_Blocks = BlocksInUse();
  handset->RunFor(600 * handsetcell::kSecond);
  ASSERT_TRUE(handset->RunUntil([] { return g_Dispatched == g_ToMmi; }, handsetcell::kSecond));
  EXPECT_LE(BlocksInUse(), vl_Blocks) << "pools grow";
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) EXPECT_EQ(e.s_mes.v_Inparam, 0u);
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_TRUE(handsetcell::ExpectedGd(handset->Gd(i).v_Code)) << std::hex << handset->Gd(i).v_Code;
}

// From power-on to the idle screen every indication the routing takes in
// the INIT state passes where the INIT table lists it and is dropped where
// it does not, unless the routing itself consumes it with its script (the
// registration's and the services' indications).
TEST_F(LookHandset, StartUpIndicationsPassTheInitTableOrAreDropped) {
  g_Routed.clear();
  g_Record = true;
  Start(hostsim::DefaultProfile(), [](u8, u8 to, t_OperationType) { return to == PROCESS_MMI; });
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * handsetcell::kSecond));
  handset->Inject([] { g_Record = false; });
  handset->RunFor(handsetcell::kSecond / 100);
  // Consumed by the routing before the filter, whatever the state.
  const std::vector<u16> kRoutingsOwn = {0x222B, 0x2723, 0x2783, 0x2A1B, 0x2C1B, 0x2C0B, 0x2C13,
                                         0x2833, 0x2943, 0x290B, 0x211B, 0x2C63};
  size_t passed = 0, dropped = 0;
  std::string trail;
  for (const Routed& r : g_Routed) {
    if (r.state != MMI_STATE_INIT || r.type != LK_MSG_IND || r.from == PROCESS_EDP) continue;
    char b[24];
    std::snprintf(b, sizeof b, " %04X:%d", r.op, r.result);
    trail += b;
    const bool own = std::find(kRoutingsOwn.begin(), kRoutingsOwn.end(), r.op) != kRoutingsOwn.end();
    const bool listed = lk_FindInd(ga_ind_init, r.op) != nullptr;
    if (own) continue;
    EXPECT_EQ(r.result, listed ? 2 : 1) << std::hex << r.op;
    (listed ? passed : dropped)++;
  }
  std::printf("INIT indications (operation:result):%s\n", trail.c_str());
  EXPECT_GE(passed, 1u) << trail;
  EXPECT_GE(dropped, 1u) << trail;
  // The registration's indication ran its script in the routing.
  bool registration = false;
  for (const Routed& r : g_Routed)
    if (r.op == APPI_NET_REGISTRATION_IND) {
      registration = true;
      EXPECT_EQ(r.result, 1);
    }
  EXPECT_TRUE(registration);
}

// At the idle screen the clock's minute event is consumed by the routing
// and marks the idle redraw, which writes the new minute. No process of the
// handset sends the event (the clock's minute treatment reports alarms
// only): the test sends it in the clock's place.
TEST_F(LookHandset, TheMinuteEventRedrawsTheIdleScreen) {
  Start(hostsim::DefaultProfile(), [](u8, u8 to, t_OperationType) { return to == PROCESS_MMI; });
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; },
      60 * handsetcell::kSecond))
      << "script state " << int(gs_look.s_me.v_State);
  handset->RunFor(2 * handsetcell::kSecond);
  std::string before;
  handset->Inject([&before] {
    g_Routed.clear();
    g_Record = true;
    hostpmic_SetRtcCounter(1204545605);  // 3 March 2005 12:00:05 (chip year 2045)
    before = ga_TimeString;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CLK), rtk_MakeIdentity(0, PROCESS_MMI), MOBI_CLK_EVENT_IND);
  });
  ASSERT_NE(before, "12:00");
  ASSERT_TRUE(handset->RunUntil(
      [] {
        for (const Routed& r : g_Routed)
          if (r.op == MOBI_CLK_EVENT_IND && r.result != -1) return true;
        return false;
      },
      handsetcell::kSecond));
  handset->RunFor(handsetcell::kSecond / 10);
  handset->Inject([] { g_Record = false; });
  handset->RunFor(handsetcell::kSecond / 100);
  for (const Routed& r : g_Routed)
    if (r.op == MOBI_CLK_EVENT_IND) {
      EXPECT_EQ(r.result, 1) << "consumed";
      EXPECT_TRUE(r.redraw_store) << "the idle redraw marked";
    }
  EXPECT_FALSE(gs_look.v_UpdateIdleScreenStore) << "the redraw took the mark";
  EXPECT_STREQ(ga_TimeString, "12:00");
}

}  // namespace

// Every message sent, and every object the MMI is offered (the link's hook
// is the dispatcher's first step: a reload lies between two of them).
void tra0_6TraceSysP2(st_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_HSC && m->v_OperationType == 0x2008 &&
      rtk_IdentityProcess(m->s_Transmitter) == PROCESS_MMI)
    ++g_LcdInit;
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_MMI) ++g_ToMmi;
}
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject* o) {
  const u32 reloads = hostchip_WatchdogReloads();
  if (g_ReloadsAtLast != ~0u && reloads == g_ReloadsAtLast) ++g_NoReload;
  g_ReloadsAtLast = reloads;
  if (o->v_TypeOfObj == RTK_OBJ_MESSAGE) ++g_Dispatched;
  else ++g_Timers;
  return 0;
}

// The routing's traces while the test records (the firmware's setting
// otherwise).
u8 IsTraceEnable() { return g_Record ? 1 : kidTraceEnable; }
void tra1_3trace(u8, const char* pp_Format, ...) {
  if (!g_Record) return;
  if (std::strncmp(pp_Format, "Y_Rout() : Start", 16) == 0) {
    g_InRouting = !s_mes.v_IsTimer;
    if (!g_InRouting) return;
    Routed r;
    r.op = s_mes.v_OperationType;
    r.state = gs_look.v_State;
    r.from = rtk_IdentityProcess(s_mes.s_Transmitter);
    r.type = lk2_34GetMsgType(&s_mes);
    g_Routed.push_back(r);
  } else if (g_InRouting && std::strncmp(pp_Format, "Y_Rout() : End", 14) == 0) {
    va_list a;
    va_start(a, pp_Format);
    g_Routed.back().result = va_arg(a, int);
    va_end(a);
    g_Routed.back().redraw = gs_look.v_UpdateIdleScreen;
    g_Routed.back().redraw_store = gs_look.v_UpdateIdleScreenStore;
    g_InRouting = false;
  }
}
