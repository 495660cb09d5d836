// The chip interface through its synchronous services, as its clients use
// them, against the chip stand-in.
#include "hecitest.h"

extern u8 s_din_InitStatus[4];

namespace {

using namespace hecitest;

enum : u8 { SEM = 34 };

std::vector<int> g_Calls;
void Rec8() { g_Calls.push_back(8); }
void Rec9() { g_Calls.push_back(9); }
void Rec14() { g_Calls.push_back(14); }
void Rec23() { g_Calls.push_back(23); }

class HeciTest : public ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    g_Calls.clear();
  }
};

TEST_F(HeciTest, WriteReadAndModifyRegisters) {
  static u8 al_Out[2] = {0x5A, 0xA5};
  static u8 al_In[2];
  hostpmic_Poke(3, 0x41);
  AsEnv([] {
    heci1_6WriteRegister(SEM, PROCESS_ENV, 28, al_Out, 2);
    heci1_5ReadRegister(SEM, PROCESS_ENV, 28, al_In, 2);
    heci1_9ModifyBitRegister(SEM, PROCESS_ENV, 3, 0x02, 1);
    heci1_9ModifyBitRegister(SEM, PROCESS_ENV, 3, 0x40, 0);
  });
  EXPECT_EQ(hostpmic_Peek(28), 0x5A);
  EXPECT_EQ(hostpmic_Peek(29), 0xA5);
  EXPECT_EQ(al_In[0], 0x5A);
  EXPECT_EQ(al_In[1], 0xA5);
  EXPECT_EQ(hostpmic_Peek(3), 0x03);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// Each access is tried twice; a failure is reported (except in a
// factory-test start) and the caller is released with its buffer as it was.
struct FailCase {
  const char* name;
  u32 refusals;
  bool factoryTest;
  int op;  // 0 write, 1 read, 2 modify
  u32 code;  // 0: no report
};

class HeciFailTest : public ChipTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(HeciFailTest, ReportsAndReleases) {
  const FailCase& c = GetParam();
  static u8 al_Buf[1];
  al_Buf[0] = 0x77;
  hostpmic_Poke(20, 0x11);
  if (c.factoryTest) s_din_InitStatus[0] = 0x02;
  hostpmic_RefuseNext(c.refusals);
  static int s_Op;
  s_Op = c.op;
  static bool s_Back;
  s_Back = false;
  AsEnv([] {
    if (s_Op == 0) heci1_6WriteRegister(SEM, PROCESS_ENV, 20, al_Buf, 1);
    if (s_Op == 1) heci1_5ReadRegister(SEM, PROCESS_ENV, 20, al_Buf, 1);
    if (s_Op == 2) heci1_9ModifyBitRegister(SEM, PROCESS_ENV, 20, 0x80, 1);
    s_Back = true;
  });
  EXPECT_TRUE(s_Back);
  if (c.code) {
    EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, c.code));
    EXPECT_EQ(hostpmic_Peek(20), 0x11);
    EXPECT_EQ(al_Buf[0], 0x77);
  } else {
    EXPECT_EQ(din3_GdReportCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeciFailTest,
    ::testing::Values(FailCase{"WriteRetried", 1, false, 0, 0}, FailCase{"WriteFails", 2, false, 0, 0x2E010000},
                      FailCase{"ReadFails", 2, false, 1, 0x2E010100},
                      FailCase{"FactoryTestQuiet", 2, true, 1, 0},
                      FailCase{"ModifyReadFails", 2, false, 2, 0x2E010A00}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(HeciTest, InitMasksEverySource) {
  hostpmic_Poke(15, 0x00);
  v_heci_InterruptMaskRegisterCopy[0] = 0;
  AsEnv([] { heci0_0InitReq(SEM, PROCESS_ENV); });
  EXPECT_EQ(hostpmic_Masks(), 0xFFFFFFu);
  EXPECT_EQ(heci0_31GetInterruptStatus(0xFFFFFF), 0u);
}

// A flag raised while its source was masked is dropped when the source is
// enabled; flags of other enabled sources read at the same time are
// dispatched. Without a path from the chip's interrupt line, an enabled
// source's flag waits in the chip until such a read.
TEST_F(HeciTest, EnableDropsStaleFlagAndDispatchesOthers) {
  AsEnv([] {
    heci0_0InitReq(SEM, PROCESS_ENV);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 8, Rec8);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 14, Rec14);
    heci0_1EnableInterrupt(SEM, PROCESS_ENV, 1u << 14);
  });
  hostpmic_ChargerEvent(0x00);            // source 14, enabled
  hostpmic_Raise(HOSTPMIC_SRC_VCHG_RISE);  // source 8, masked
  EXPECT_TRUE(hostpmic_IntAsserted());
  rtktest_RunFor(500 * MS);
  EXPECT_TRUE(g_Calls.empty());  // nothing carries the chip's interrupt here
  AsEnv([] { heci0_1EnableInterrupt(SEM, PROCESS_ENV, 1u << 8); }, 100 * MS);
  EXPECT_EQ(g_Calls, (std::vector<int>{14}));
  EXPECT_EQ(hostpmic_Peek(16), 0xBE);
  EXPECT_EQ(heci0_31GetInterruptStatus(0xFFFFFF), 1u << 8 | 1u << 14);
  EXPECT_EQ(hostpmic_Flags(), 0u);
}

TEST_F(HeciTest, DisableMasksSources) {
  AsEnv([] {
    heci0_0InitReq(SEM, PROCESS_ENV);
    heci0_1EnableInterrupt(SEM, PROCESS_ENV, 0x00C00300);
    heci0_2DisableInterrupt(SEM, PROCESS_ENV, 0x00400100);
  });
  EXPECT_EQ(hostpmic_Masks(), 0xFFFFFFu & ~0x00800200u);
  EXPECT_EQ(heci0_31GetInterruptStatus(0x00C00300), 0x00800200u);
}

TEST_F(HeciTest, SetInterruptFunctionRules) {
  AsEnv([] {
    heci0_0InitReq(SEM, PROCESS_ENV);
    // The highest bit of the mask only.
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 0x00800100, Rec23);
    // A filled slot keeps its procedure.
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 0x00800000, Rec9);
    // An enabled source is disabled around the change: its stale flag goes.
    heci0_1EnableInterrupt(SEM, PROCESS_ENV, 1u << 9);
    hostpmic_Raise(HOSTPMIC_SRC_VCHG_FALL);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 9, Rec9);
  });
  EXPECT_EQ(v_heci_InterruptTreatmentFunction[23], Rec23);
  EXPECT_EQ(v_heci_InterruptTreatmentFunction[8], heci1_98NullProc);
  EXPECT_EQ(v_heci_InterruptTreatmentFunction[9], Rec9);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x2E001E00));
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_EQ(heci0_31GetInterruptStatus(1u << 9), 1u << 9);
}

// Once the chip's interrupt line is served by heci0_29InterruptFct and
// v_heci_OwnTaskNbr names task 22, a chip flag reaches its procedure.
TEST_F(HeciTest, ChipInterruptThroughItsHandler) {
  enum : u8 { LINE = 20 };
  rtktest_SetInterrupt(LINE, 4, heci0_29InterruptFct);
  hostpmic_SetIntListener([](bool on) {
    if (on) hostcpu_RaiseLine(LINE);
  });
  v_heci_OwnTaskNbr = 22;
  AsEnv([] {
    heci0_0InitReq(SEM, PROCESS_ENV);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 14, Rec14);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 8, Rec8);
    heci0_1EnableInterrupt(SEM, PROCESS_ENV, 1u << 14 | 1u << 9);
  });
  hostpmic_Raise(HOSTPMIC_SRC_VCHG_RISE);  // masked: stays in the chip
  hostpmic_ChargerEvent(0x18);
  rtktest_RunFor(10 * MS);
  EXPECT_EQ(g_Calls, (std::vector<int>{14}));
  hostpmic_PlugCharger(true);  // source 9: empty slot, no procedure
  rtktest_RunFor(10 * MS);
  EXPECT_EQ(g_Calls, (std::vector<int>{14}));
  EXPECT_FALSE(hostpmic_IntAsserted());
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(HeciTest, StrayEventsAndOperationsAreReported) {
  AsEnv([] {
    RtkSetEvent(22, 1);
    t_MsgHeader* pl_Msg = NewMsg();
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_HECI), 0x45FF, pl_Msg);
  });
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x2E010401));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x2E016300));
}

TEST_F(HeciTest, AccessSemaphoreFollowsTheRunningTask) {
  // Direct accesses from the clock's task use semaphore 35.
  static u8 s_Status;
  AsTask(11, [] {
    static const u8 v = 0x42;
    s_Status = heci1_3WriteAccess(43, &v, 1);
  });
  EXPECT_EQ(s_Status, 1);
  EXPECT_EQ(hostpmic_Peek(43), 0x42);
  EXPECT_EQ(v_hi2c_SemaphoreId, 35);
}

}  // namespace

#include "dsmc.h"
#include "hostsim.h"
#include "hosttimer.h"

namespace {

// The SIM interface's timer channel, as the start-up's timer demultiplexer
// hands it on: compare 1 reached with its interrupt enabled.
void SimTimerLine() {
  if ((hosttimer_Read8(HOSTTIMER_FLAGS) & HOSTTIMER_FLAG_COMPARE1) &&
      (hosttimer_Read16(HOSTTIMER_CONTROL) & HOSTTIMER_CTL_COMPARE1)) {
    hosttimer_Write16(HOSTTIMER_CONTROL,
                      static_cast<u16>(hosttimer_Read16(HOSTTIMER_CONTROL) & ~HOSTTIMER_CTL_COMPARE1));
    hosttimer_Write8(HOSTTIMER_FLAGS, static_cast<u8>(hosttimer_Read8(HOSTTIMER_FLAGS) & ~HOSTTIMER_FLAG_COMPARE1));
    dsmc0_2TimerInterrupt();
  }
}

// The chip's interrupt output reaches HECI through the SIM interface: the
// slot's card-event status bit, the SIM interface's timer, event 0 of
// HECI's task, then the flag read and the dispatch.
TEST_F(HeciTest, ChipInterruptThroughTheSimInterface) {
  hostsim_Reset();
  hostsim_AttachCpu();
  hosttimer_Reset();
  ASSERT_TRUE(hostsim_AttachBus() && hosttimer_AttachBus());
  hostpmic_ConnectSimSlot();
  rtktest_SetInterrupt(HOSTSIM_LINE_STATUS, 7, dsmc0_0SIMStatInterrupt, true);
  rtktest_SetInterrupt(HOSTTIMER_LINE, 3, SimTimerLine);
  dsmc1_14InitTaskNumber();
  AsEnv([] {
    heci0_0InitReq(SEM, PROCESS_ENV);
    heci0_30SetInterruptFunction(SEM, PROCESS_ENV, 1u << 14, Rec14);
    heci0_1EnableInterrupt(SEM, PROCESS_ENV, 1u << 14);
  });
  EXPECT_TRUE(g_Calls.empty());
  hostpmic_ChargerEvent(0x00);
  rtktest_RunFor(5 * MS);
  EXPECT_EQ(g_Calls, (std::vector<int>{14}));
  EXPECT_EQ(hostpmic_Flags(), 0u);
  hostpmic_ChargerEvent(0x18);
  rtktest_RunFor(5 * MS);
  EXPECT_EQ(g_Calls, (std::vector<int>{14, 14}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

}  // namespace
