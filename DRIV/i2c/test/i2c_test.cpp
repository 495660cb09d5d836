// The I2C driver through its client calls, its process and its polled
// routines, against the bus stand-in.
#include "hi2ctest.h"

extern u32 v_dpw_SleepBitField;

namespace {

using namespace hi2ctest;

enum : u8 { CHIP = 0x12, ABSENT = 0x78, OTHER = 0x50 };

class Hi2cTest : public BusTest {};

TEST_F(Hi2cTest, WriteThenReadMovesBytesByDma) {
  static u8 al_Write[] = {21, 0xA5, 0x3C};
  static u8 al_Read[2] = {};
  u8 vl_WriteStatus = 9, vl_AddrStatus = 9, vl_ReadStatus = 9;
  AsTask(5, [&] {
    hi2c3_1SendWriteReq(34, PROCESS_ENV, CHIP, 3, al_Write, &vl_WriteStatus);
    static u8 vl_Reg = 21;
    hi2c3_1SendWriteReq(34, PROCESS_ENV, CHIP, 1, &vl_Reg, &vl_AddrStatus);
    hi2c3_0SendReadReq(34, PROCESS_ENV, CHIP, 2, al_Read, &vl_ReadStatus);
  });
  EXPECT_EQ(vl_WriteStatus, 1);
  EXPECT_EQ(vl_AddrStatus, 1);
  EXPECT_EQ(vl_ReadStatus, 1);
  EXPECT_EQ(hostpmic_Peek(21), 0xA5);
  EXPECT_EQ(hostpmic_Peek(22), 0x3C);
  EXPECT_EQ(al_Read[0], 0xA5);
  EXPECT_EQ(al_Read[1], 0x3C);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(v_hi2c_TaskNumber, 21);
  EXPECT_EQ(v_hi2c_TransfertInProgress, 0);
}

// The last byte of a read is acknowledged unless the read is one byte long.
TEST_F(Hi2cTest, OneByteReadClearsAcknowledge) {
  Recorder sl_Dev;
  hosti2c_Attach(OTHER, &sl_Dev);
  static u8 al_One[1], al_Three[3];
  u8 vl_S1 = 0, vl_S3 = 0;
  AsTask(5, [&] {
    hi2c3_0SendReadReq(34, PROCESS_ENV, OTHER, 1, al_One, &vl_S1);
    hi2c3_0SendReadReq(34, PROCESS_ENV, OTHER, 3, al_Three, &vl_S3);
  });
  EXPECT_EQ(vl_S1, 1);
  EXPECT_EQ(vl_S3, 1);
  EXPECT_EQ(sl_Dev.acks, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(al_One[0], 0x40);
  EXPECT_EQ(al_Three[0], 0x41);
  EXPECT_EQ(al_Three[2], 0x43);
  EXPECT_EQ(hosti2c_LastAddress(), OTHER | 1);
}

TEST_F(Hi2cTest, PresenceTestMovesNoDataAndReportsNothing) {
  Recorder sl_Dev;
  hosti2c_Attach(OTHER, &sl_Dev);
  u8 vl_Present = 9, vl_Absent = 9;
  AsTask(5, [&] {
    hi2c3_2SendTestSlavePresenceReq(31, PROCESS_ENV, OTHER, &vl_Present);
    hi2c3_2SendTestSlavePresenceReq(31, PROCESS_ENV, ABSENT, &vl_Absent);
  });
  EXPECT_EQ(vl_Present, 1);
  EXPECT_EQ(vl_Absent, 0);
  EXPECT_EQ(sl_Dev.addressed, 1u);
  EXPECT_TRUE(sl_Dev.written.empty());
  EXPECT_TRUE(sl_Dev.acks.empty());
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_FALSE(hosti2c_BusBusy());
}

// An absent slave ends a transfer through the error path at once; the
// driver is free for the next request.
TEST_F(Hi2cTest, AbsentSlaveFailsWithoutWatchdog) {
  static u8 al_Data[2] = {0xEE, 0xEE};
  u8 vl_Read = 9, vl_Write = 9, vl_Next = 9;
  u64 vl_Took = 0;
  AsTask(5, [&] {
    const u64 t = hostcpu_Now();
    hi2c3_0SendReadReq(34, PROCESS_ENV, ABSENT, 2, al_Data, &vl_Read);
    vl_Took = hostcpu_Now() - t;
    hi2c3_1SendWriteReq(34, PROCESS_ENV, ABSENT, 2, al_Data, &vl_Write);
    static u8 vl_Reg = 3;
    hi2c3_1SendWriteReq(34, PROCESS_ENV, CHIP, 1, &vl_Reg, &vl_Next);
  });
  EXPECT_EQ(vl_Read, 0);
  EXPECT_EQ(vl_Write, 0);
  EXPECT_EQ(vl_Next, 1);
  EXPECT_EQ(v_hi2c_Defense, 0);  // cleared by the last request
  EXPECT_LT(vl_Took, 1 * MS);
  EXPECT_EQ(al_Data[0], 0xEE);
  EXPECT_FALSE(Reported(DIN_GD_NON_BLOCKING, 0x3F010700));
}

// A silent bus: result 0 after the watchdog (2 ticks plus the one-shot's
// extra tick), two reports, and the driver serves the next request.
TEST_F(Hi2cTest, SilentBusEndsByWatchdog) {
  hosti2c_SetSilent(true);
  hostpmic_Poke(0x12, 0x5C);
  u8 vl_Status = 9, vl_Presence = 9, vl_After = 9, vl_TestSlaveAfter = 9;
  static u8 al_Read[1] = {0};
  u64 vl_Took = 0;
  AsTask(5, [&] {
    const u64 t = hostcpu_Now();
    hi2c3_2SendTestSlavePresenceReq(34, PROCESS_ENV, CHIP, &vl_Presence);
    vl_Took = hostcpu_Now() - t;
    vl_TestSlaveAfter = v_hi2c_TestSlave;
    hi2c3_0SendReadReq(34, PROCESS_ENV, CHIP, 1, al_Read, &vl_Status);
    hosti2c_SetSilent(false);
    static u8 vl_Reg = 0x12;
    hi2c3_1SendWriteReq(34, PROCESS_ENV, CHIP, 1, &vl_Reg, &vl_After);
    hi2c3_0SendReadReq(34, PROCESS_ENV, CHIP, 1, al_Read, &vl_After);
  }, 200 * MS);
  EXPECT_EQ(vl_Presence, 0);
  EXPECT_EQ(vl_Status, 0);
  EXPECT_EQ(vl_After, 1);
  EXPECT_EQ(al_Read[0], 0x5C);
  EXPECT_GE(vl_Took, 2 * 2 * FRAME_NS);
  EXPECT_LE(vl_Took, 3 * 2 * FRAME_NS + MS);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3F010700));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3F010700 | CHIP));
  // A presence test ended by the watchdog leaves no presence test behind.
  EXPECT_EQ(vl_TestSlaveAfter, 0);
  EXPECT_EQ(v_dpw_SleepBitField & HI2C_SLEEP_VETO, 0u);
}

// Requests that arrive during a transfer wait in the mailbox and are
// served after it, in arrival order.
TEST_F(Hi2cTest, RequestsDuringATransferAreServedInOrder) {
  Recorder sl_Dev;
  hosti2c_Attach(OTHER, &sl_Dev);
  static u8 a = 0xA1, b = 0xB2, c = 0xC3;
  u8 sa = 0, sb = 0, sc = 0;
  std::vector<char> vl_Done;
  StartTask(7, 140, [&] {
    hi2c3_1SendWriteReq(35, PROCESS_CLK, OTHER, 1, &b, &sb);
    vl_Done.push_back('b');
  });
  StartTask(8, 130, [&] {
    hi2c3_1SendWriteReq(36, PROCESS_MMI, OTHER, 1, &c, &sc);
    vl_Done.push_back('c');
  });
  // The most urgent client posts first; the others are already waiting in
  // line behind it by then.
  AsTask(5, [&] {
    hi2c3_1SendWriteReq(34, PROCESS_ENV, OTHER, 1, &a, &sa);
    vl_Done.push_back('a');
  }, 100 * MS, 150);
  EXPECT_EQ(sl_Dev.written, (std::vector<u8>{0xB2, 0xC3, 0xA1}));
  EXPECT_EQ(vl_Done, (std::vector<char>{'b', 'c', 'a'}));
  EXPECT_EQ(sa + sb + sc, 3);
}

TEST_F(Hi2cTest, SleepVetoHeldDuringTheTransfer) {
  v_dpw_SleepBitField = 0x1;
  u32 vl_During = 0;
  struct Peek : hosti2c_AckSlave {
    u32* p;
    bool Write(u8) override {
      *p = v_dpw_SleepBitField;
      return true;
    }
  } sl_Dev;
  sl_Dev.p = &vl_During;
  hosti2c_Attach(OTHER, &sl_Dev);
  static u8 b = 1;
  u8 s = 0;
  AsTask(5, [&] { hi2c3_1SendWriteReq(34, PROCESS_ENV, OTHER, 1, &b, &s); });
  EXPECT_EQ(s, 1);
  EXPECT_EQ(vl_During, 0x1u | HI2C_SLEEP_VETO);
  EXPECT_EQ(v_dpw_SleepBitField, 0x1u);
}

TEST_F(Hi2cTest, DmaErrorIsBlocking) {
  Recorder sl_Dev;
  hosti2c_Attach(OTHER, &sl_Dev);
  static u8 al_Data[64] = {};
  u8 vl_Status = 9;
  StartTask(5, 150, [&] { hi2c3_0SendReadReq(34, PROCESS_ENV, OTHER, 64, al_Data, &vl_Status); });
  rtktest_RunFor(HOSTI2C_STEP_NS * 4);
  hosti2c_DmaError();
  rtktest_RunFor(100 * MS);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x3F020800));
  EXPECT_EQ(vl_Status, 0);  // the watchdog freed the client
}

TEST_F(Hi2cTest, UnknownOperationIsReported) {
  AsTask(5, [] {
    t_MsgHeader* pl_Msg = NewMsg();
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_HI2C), 0x4499, pl_Msg);
  });
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3F010600));
}

// ---- Polled routines (no kernel, interrupts masked) ----

class Hi2cPolledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hosti2c_Reset();
    hostpmic_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hosti2c_AttachBus());
  }
};

TEST_F(Hi2cPolledTest, WriteAndReadRegisters) {
  const u8 al_Write[] = {0x13, 0xF4};
  EXPECT_EQ(hi2c2_11WriteByPolling(CHIP, 2, al_Write), 1);
  EXPECT_EQ(hostpmic_Peek(0x13), 0xF4);
  u8 vl_Out = 0;
  EXPECT_EQ(hi2c2_12ReadByPolling(CHIP, 0x13, &vl_Out), 1);
  EXPECT_EQ(vl_Out, 0xF4);
  EXPECT_EQ(hosti2c_Read8(HOSTI2C_CONTROL), 0);
  EXPECT_FALSE(hosti2c_BusBusy());
}

TEST_F(Hi2cPolledTest, ReadClearsFlagRegister) {
  hostpmic_Raise(HOSTPMIC_SRC_ONKEY_PRESSED);
  u8 vl_Out = 0;
  EXPECT_EQ(hi2c2_12ReadByPolling(CHIP, 0, &vl_Out), 1);
  EXPECT_EQ(vl_Out, 0x20);
  EXPECT_EQ(hostpmic_Flags(), 0u);
}

TEST_F(Hi2cPolledTest, FailuresGiveZero) {
  const u8 al_Write[] = {3, 1};
  EXPECT_EQ(hi2c2_11WriteByPolling(ABSENT, 2, al_Write), 0);
  u8 vl_Out = 0x77;
  EXPECT_EQ(hi2c2_12ReadByPolling(ABSENT, 0, &vl_Out), 0);
  EXPECT_EQ(vl_Out, 0x77);
  hosti2c_SetSilent(true);
  EXPECT_EQ(hi2c2_11WriteByPolling(CHIP, 2, al_Write), 0);
  EXPECT_FALSE(hostpmic_SwitchedOff());
  // A refused write leaves the bus usable.
  hosti2c_SetSilent(false);
  EXPECT_EQ(hi2c2_11WriteByPolling(CHIP, 2, al_Write), 1);
  EXPECT_TRUE(hostpmic_SwitchedOff());
}

}  // namespace
