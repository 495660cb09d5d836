#include "hostkeypad.h"

#include <gtest/gtest.h>

#include <vector>

#include "hostcpu.h"

namespace {

std::vector<u8> g_Raised;
std::vector<bool> g_OnKey;

class HostKeypadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hostkeypad_Reset();
    g_Raised.clear();
    g_OnKey.clear();
    hostkeypad_SetRaise([](u8 s) { g_Raised.push_back(s); });
    hostkeypad_SetOnKeyHandler([](bool p) { g_OnKey.push_back(p); });
    hostkeypad_Write16(HOSTKEYPAD_CONTROL, HOSTKEYPAD_CONTROL_ON);
  }
  static void RunTo(u64 t) {
    // Waits only while an event is due by t, so later ones stay scheduled.
    u64 next;
    while (hostcpu_NextEventTime(&next) && next <= t) hostcpu_WaitForInterrupt();
  }
};

TEST_F(HostKeypadTest, TimelineReportsInOrderOneAtATime) {
  // The last argument is a hold time: down at 1000, up at 1000 + 5000 = 6000, with the stroke in
  // between.
  hostkeypad_KeyAt(1000, 11, 5000);
  hostkeypad_StrokeAt(2000, 7);
  RunTo(1000);
  EXPECT_EQ(hostcpu_Now(), 1000u);
  ASSERT_EQ(g_Raised.size(), 1u);
  EXPECT_EQ(g_Raised[0], HOSTKEYPAD_SOURCE);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_EVENT), HOSTKEYPAD_PRESSED);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CODE), 11);
  RunTo(6000);
  // Not taken yet: the stroke and the release wait behind the press.
  EXPECT_EQ(hostkeypad_PendingReports(), 3u);
  EXPECT_EQ(g_Raised.size(), 1u);
  hostkeypad_Write8(HOSTKEYPAD_EVENT, 0);
  EXPECT_EQ(g_Raised.size(), 2u);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_EVENT), HOSTKEYPAD_STROKE);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CODE), 7);
  hostkeypad_Write8(HOSTKEYPAD_EVENT, 0);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_EVENT), HOSTKEYPAD_RELEASED);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CODE), 11);
  hostkeypad_Write8(HOSTKEYPAD_EVENT, 0);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_EVENT), 0);
  EXPECT_EQ(hostkeypad_PendingReports(), 0u);
}

TEST_F(HostKeypadTest, ControllerOffLosesReports) {
  hostkeypad_PressAt(10, 4);
  RunTo(10);
  // Drops the untaken press; the release at 20 then meets a switched-off controller.
  hostkeypad_Write16(HOSTKEYPAD_CONTROL, 0);
  EXPECT_EQ(hostkeypad_PendingReports(), 0u);
  hostkeypad_ReleaseAt(20, 4);
  RunTo(20);
  EXPECT_EQ(hostkeypad_LostReports(), 1u);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_EVENT), 0);
}

TEST_F(HostKeypadTest, OnKeyGoesToItsHandlerNotTheMatrix) {
  hostkeypad_KeyAt(100, HOSTKEYPAD_ON_KEY, 50);
  hostkeypad_StrokeAt(300, HOSTKEYPAD_ON_KEY);
  RunTo(400);
  // A stroke gives this handler two calls, down and up, where the matrix queues one report.
  EXPECT_EQ(g_OnKey, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(g_Raised.empty());
}

TEST_F(HostKeypadTest, RegistersAndResetForgetsTheScript) {
  hostkeypad_Write8(HOSTKEYPAD_CONFIG, 0x1C);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CONFIG), 0x1C);
  // The register is big-endian: offset 1 is the low byte, so the high 0x08 stays.
  hostkeypad_Write8(HOSTKEYPAD_CONTROL + 1, 0x02);
  EXPECT_EQ(hostkeypad_Read16(HOSTKEYPAD_CONTROL), 0x0802);
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CONTROL), 0x08);
  hostkeypad_PressAt(50, 3);
  hostkeypad_Reset();
  // Wired and switched on again, so silence below means the press at 50 is gone.
  hostkeypad_SetRaise([](u8 s) { g_Raised.push_back(s); });
  hostkeypad_Write16(HOSTKEYPAD_CONTROL, HOSTKEYPAD_CONTROL_ON);
  RunTo(100);
  EXPECT_TRUE(g_Raised.empty());
  EXPECT_EQ(hostkeypad_PendingReports(), 0u);
}

}  // namespace
