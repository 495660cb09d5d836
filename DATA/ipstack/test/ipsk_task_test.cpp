// The stack task: its loop in task 13, the running of the IP module and the
// drivers, the clean-up of the core, and driver state changes told to the
// applications.
#include <gtest/gtest.h>

#include "ipstacktest.h"

namespace {

using namespace ipstacktest;

// A driver module for the task's slots; its run procedure follows a script.
struct Script {
  int runs = 0;
  int repost = 0;       // runs that post another one at once
  u32 timer_ms = 0;     // a timer started by the first run
  bool go_down = false; // the next run takes the module down
};
Script g_Script;
// Lives outside the module because DriverRun needs it across runs. Both globals are shared by
// every test here, so SetUp resets them before the stack task is spawned.
TTimer g_DriverTimer;

// Each run counts itself, then acts on the script in a fixed order: a requested shutdown ends the
// run at once, then the timer is started or cancelled, then a repost is made. A timer started in
// the first run is cancelled by the later run that finds it expired.
void DriverRun(TAuto* a) {
  TModule* m = enip_module_of(a);
  ++g_Script.runs;
  if (g_Script.go_down) {
    enip_module_change_state(m, AUTO_DOWN);
    return;
  }
  if (g_Script.runs == 1 && g_Script.timer_ms) {
    enip_timer_init(&g_DriverTimer, m);
    enip_timer_start(&g_DriverTimer, g_Script.timer_ms);
  } else if (g_DriverTimer.itsfStarted && enip_timer_expired(&g_DriverTimer)) {
    enip_timer_cancel(&g_DriverTimer);
  }
  // The count falls before the post, so the chain ends: repost = 3 gives one requested run plus
  // three reposted ones, four in all.
  if (g_Script.repost > 0) {
    --g_Script.repost;
    enip_module_post_run(m);
  }
}

class StackTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartKernelOnly());
    HostRecorders();
    g_Script = Script{};
    g_DriverTimer = TTimer{};
    ASSERT_EQ(rtktest_SpawnTask(IPSTACK_TASK, 120, [] {
                init_ipstack();
                run_ipstack();
              }),
              RTK_OK);
    // Lets the spawned task get through init_ipstack and block in its loop before the core is
    // brought up from the test.
    rtktest_RunUntilIdle();
    ASSERT_EQ(enip_stack_init(), ENIP_OK);
    UseInstance(0, 0);
  }

  // A driver module in slot d, up, with the task's post-run.
  TModule* Driver(u8 d) {
    TModule* m = static_cast<TModule*>(os_malloc(sizeof(TModule)));
    enip_module_init(m, "DRV", nullptr, nullptr, DriverRun, nullptr, PPP_PostRunProc, nullptr);
    // The slot is filled before the module goes up, since PPP_GetInstanceId finds a module's
    // number through its slot.
    gPPP[d] = m;
    enip_module_up(m);
    return m;
  }

  // Advances the kernel by n ticks. The tasks run to idle after each tick, so work triggered by
  // one expiry is finished before the next tick is counted.
  static void Tick(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
      rtktest_RunUntilIdle();
    }
  }
};

TEST_F(StackTask, ARunRequestForAnEmptySlotIsIgnored) {
  PostMessage(PROCESS_PPP, IPSTACK_EV_RUN_DRIVER, 1);
  PostMessage(PROCESS_PPP, IPSTACK_EV_RUN_DRIVER, 2);
  PostMessage(PROCESS_PPP, 99, 0);
  rtktest_RunUntilIdle();
  EXPECT_EQ(g_Script.runs, 0);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // The IP module sits in no driver slot, so its lookup gives 0xFF.
  EXPECT_EQ(PPP_GetInstanceId(&gIP.itsModule), 0xFF);
}

TEST_F(StackTask, ZeroDelayRunsAgainAtOnceAndALaterOneWaitsForItsTimer) {
  const u8 free_timers = Rtk8_FreeTimerCount();
  TModule* m = Driver(1);
  EXPECT_EQ(PPP_GetInstanceId(m), 1);
  g_Script.repost = 3;
  enip_module_post_run(m);
  rtktest_RunUntilIdle();
  EXPECT_EQ(g_Script.runs, 4);
  // An unchanged timer count and a tick counter still at 0 show that the reposted runs came
  // through messages alone.
  EXPECT_EQ(Rtk8_FreeTimerCount(), free_timers);
  EXPECT_EQ(Rtk80_14GetTickCounterValue(), 0u);

  // The run count has to return to 0, because DriverRun starts its timer only when runs is 1.
  g_Script = Script{};
  g_Script.timer_ms = 100;  // 100 ms: a kernel timer of 11 ticks
  enip_module_post_run(m);
  rtktest_RunUntilIdle();
  EXPECT_EQ(g_Script.runs, 1);
  EXPECT_EQ(Rtk8_FreeTimerCount(), free_timers - 1);
  // At 9.23 ms a tick, 9 ticks are about 83 ms, short of the 100 ms; the 4 further ones make 13,
  // about 120 ms, past the 11-tick timer.
  Tick(9);
  EXPECT_EQ(g_Script.runs, 1);
  Tick(4);
  EXPECT_EQ(g_Script.runs, 2);
  EXPECT_EQ(Rtk8_FreeTimerCount(), free_timers);
}

TEST_F(StackTask, TheIpModuleRunsFromTheTaskAndAnswersAPing) {
  ipdrvtest::Peer peer(kLocal);
  ASSERT_TRUE(peer.registered);
  ipdrvtest::Ip ip;
  ip.proto = 1;
  ASSERT_TRUE(peer.Deliver(ipdrvtest::Datagram(ip, ipdrvtest::Icmp(8, 0, {0, 1, 0, 1, 'a'}))));
  rtktest_RunUntilIdle();
  ASSERT_EQ(peer.sent.size(), 1u);
  EXPECT_EQ(peer.sent[0][20], 0);
  EXPECT_EQ(enip_packet_in_use(), 0u);
}

TEST_F(StackTask, ReassemblyTimeOutRunsOnTheTasksTimer) {
  ipdrvtest::Peer peer(kLocal);
  ipdrvtest::Ip ip;
  // More-fragments flag with offset 0: a first fragment whose rest never comes, so its packet
  // stays held until the time-out.
  ip.frag = 0x2000;
  ASSERT_TRUE(peer.Deliver(ipdrvtest::Datagram(ip, Bytes(16))));
  rtktest_RunUntilIdle();
  EXPECT_EQ(enip_packet_in_use(), 1u);
  // 30 s in ticks of 9230 us: the division gives 3250, just under 30 s, and the 2 extra ticks
  // carry it past.
  Tick(30000 * 1000 / 9230 + 2);
  EXPECT_EQ(enip_packet_in_use(), 0u);
}

TEST_F(StackTask, TheLastDriverGoneStopsTheCoreOnlyWhenNoInterfaceHoldsAnAddress) {
  // Puts a fresh module in slot d and has its next run take it down from within the task; the
  // emptied slot shows that the task noticed.
  auto Down = [&](u8 d) {
    TModule* m = Driver(d);
    g_Script.go_down = true;
    enip_module_post_run(m);
    rtktest_RunUntilIdle();
    EXPECT_EQ(gPPP[d], nullptr);
  };
  {
    ipdrvtest::Peer peer(kLocal);
    Down(0);
    EXPECT_TRUE(gfPacketInit);  // an interface still holds an address
    EXPECT_EQ(gIP.itsModule.itsAuto.itsState, AUTO_UP);
    // The address must go, or it would still hold the core up in the last step.
    peer.Unregister();
  }
  Driver(1);
  Down(0);
  EXPECT_TRUE(gfPacketInit);  // another driver exists
  g_Script = Script{};
  Down(1);
  EXPECT_FALSE(gfPacketInit);
  EXPECT_EQ(gIP.itsModule.itsAuto.itsState, AUTO_DOWN);
  EXPECT_EQ(enip_stack_init(), ENIP_OK);  // and it comes up again
  EXPECT_EQ(gIP.itsModule.itsAuto.itsState, AUTO_UP);
}

TEST_F(StackTask, DriverStateChangesReachTheManagers) {
  ipdrvtest::Peer stand_in(ipdrvtest::Addr(192, 0, 2, 200));  // a driver port to copy
  stand_in.Unregister();
  TModule* m = Driver(0);
  UseInstance(1, 1);  // on the other driver: not told
  // The copied port supplies a complete driver description; only the address and registration ID
  // are then set for this test.
  gIPDriverInfo[0] = stand_in.Info();
  gIPDriverInfo[0].itsLocalIP = kLocal;
  gIPDriverInfo[0].itsRegistrationID = 0x51;
  PPP_AutoNotifyProc(m, 1);
  EXPECT_NE(enip_iph_find_IF(kLocal), nullptr);
  EXPECT_EQ(gStackTaskId[0].ipa_if_id, gIPDriverInfo[0].itsIFIndex);
  gPPPFailureCause[0] = 3;
  PPP_AutoNotifyProc(m, 2);
  EXPECT_EQ(gStackTaskId[0].ipa_fcause, 3);
  EXPECT_EQ(_bsd_getlasterror(0), 217);
  EXPECT_EQ(_bsd_get_failure_cause(0), 3);
  PPP_AutoNotifyProc(m, 3);
  EXPECT_EQ(gStackTaskId[0].ipa_pid, 0xFF);
  rtktest_RunUntilIdle();
  EXPECT_EQ(g_Notes, (std::vector<Note>{{PROCESS_DCM, ENIP_SOCKET_NONE, 0, IPSTACK_EV_IF_UP},
                                        {PROCESS_DCM, ENIP_SOCKET_NONE, 0, IPSTACK_EV_IF_FAILED},
                                        {PROCESS_DCM, ENIP_SOCKET_NONE, 0, IPSTACK_EV_IF_DOWN}}));
  // A driver that cannot register is a failure.
  UseInstance(0, 0);
  g_Notes.clear();
  // With no usable address the registration fails, so the same up notification (1) is reported as
  // a failure, and cause 2 reads back as error 211.
  gIPDriverInfo[0].itsLocalIP = ENIP_ADDR_NONE;
  gPPPFailureCause[0] = 2;
  PPP_AutoNotifyProc(m, 1);
  rtktest_RunUntilIdle();
  EXPECT_EQ(EventsTo(PROCESS_DCM), (std::vector<u8>{IPSTACK_EV_IF_FAILED}));
  EXPECT_EQ(_bsd_getlasterror(0), 211);
  EXPECT_EQ(_bsd_getlasterror(5), 219);
}

// No driver is in any slot, so NSAPI 5 matches nothing and the task itself must release the
// buffer. The pool's free size is read before the allocation and must be the same afterwards.
TEST_F(StackTask, AnNpduWithNoDriverGoesBackToItsPool) {
  const u32 before = Rtk50_13AvailableDynPoolSize(ENIP_POOL_GENERAL);
  struct {
    t_MsgHeader h;
    u8* p;
    u16 len;
    u8 off;
    u8 nsapi;
  } ind{};
  ind.p = static_cast<u8*>(dmm0_4GetMemoryNoTrap(ENIP_POOL_GENERAL, 0, 100));
  ind.len = 80;
  ind.off = 10;
  ind.nsapi = 5;
  ASSERT_TRUE(rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SN), rtk_MakeIdentity(0, PROCESS_PPP), 0x1C03, ind));
  rtktest_RunUntilIdle();
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(ENIP_POOL_GENERAL), before);
}

TEST_F(StackTask, DefaultLinkConfiguration) {
  TOSHelpConfig c;
  os_load_config("x", &c);
  EXPECT_EQ(c.itsInitStrCount, 2);
  EXPECT_STREQ(c.itsInitStr[0], "ATZ\r\n");
  EXPECT_STREQ(c.itsInitStr[1], "ATE0M1L1&H0&K1&M0&R1\r\n");
  EXPECT_STREQ(c.itsLinkName, "COM1:9600,n,8,1");
  EXPECT_EQ(c.itsLinkType, 2);
  EXPECT_EQ(c.itsPPPAuth, 7);
  EXPECT_EQ(c.itsPPPAuthReturn, 1);
  EXPECT_STREQ(c.itsUserName, "");
  EXPECT_EQ(c.itsDNS1, 0u);
}

}  // namespace
