// The framework in the booted handset on the default cell with the default
// card, nothing scripted in its modules: it asks the display process to
// start once, takes every message for process 51 through its dispatcher,
// and keeps none of them.
#include "handsetcell.h"
#include "hostchip.h"
#include "look.h"
#include "trace.h"

namespace {

u32 g_LcdInit, g_ToMmi, g_Dispatched, g_Timers;
// Dispatches after which the watchdog was not reloaded before the next one.
u32 g_NoReload, g_ReloadsAtLast = ~0u;


class LookHandset : public handsetcell::OnCell {};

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
