// The whole handset through start-up, kernel start and idle task.
#include <gtest/gtest.h>

#include <algorithm>

#include "din0start.h"
#include "din1int.h"
#include "din0crash.h"
#include "din7idle.h"
#include "dpw.h"
#include "tatmain.h"
#include "dinhost.h"
#include "harness.h"
#include "hostpmic.h"
#include "look.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "rtk06tasktab.h"
#include "rtk10start.h"
#include "rtke.h"

namespace {

// Drops echoes and other output, so the size of the result is the number of prompts sent.
std::vector<u8> PromptsIn(const std::vector<u8>& bytes) {
  std::vector<u8> out;
  for (u8 b : bytes)
    if (b == DIN_BOOT_PROMPT) out.push_back(b);
  return out;
}

TEST(Boot, TasksStartInPriorityOrderAndIdleReachesItsLoop) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  EXPECT_GT(v_din_IdleTurns, 0u);
  // Checked first, because the lines below index the start order up to RTK_NB_TASK.
  ASSERT_EQ(v_rtk10_NbStarted, RTK_NB_TASK);
  EXPECT_EQ(a_rtk10_StartOrder[0], 0);  // task 0 leaves the start region
  // Task 0 at position 0 is exempt, so the first comparison is between positions 1 and 2.
  // Priorities must fall strictly; two equal ones fail.
  for (u8 i = 2; i < RTK_NB_TASK; ++i)
    EXPECT_GT(a_rtk10_TaskTable[a_rtk10_StartOrder[i - 1]].v_Priority,
              a_rtk10_TaskTable[a_rtk10_StartOrder[i]].v_Priority)
        << "position " << int(i);
  // The loop alone would accept any table with falling priorities; these lines pin the actual
  // tasks at its head.
  EXPECT_EQ(a_rtk10_StartOrder[1], 1);
  EXPECT_EQ(a_rtk10_StartOrder[2], 2);
  EXPECT_EQ(a_rtk10_StartOrder[3], 21);
  EXPECT_EQ(a_rtk10_StartOrder[4], 22);
  EXPECT_EQ(a_rtk10_StartOrder[5], 3);
  EXPECT_EQ(Rtk06_3DetermineTaskNumber(62), 17);
  const st_OperationDescriptor* state = nullptr;
  // Instance 0 of process 62 must exist and still be in its off state after the start.
  EXPECT_EQ(Rtk05_13GetCurrentInstanceState(62, 0, &state), RTK_OK);
  EXPECT_EQ(state, s_mat_OFF);
  // No answer: four prompts and a normal start.
  EXPECT_EQ(PromptsIn(h.UartTake(0)).size(), 4u);
  EXPECT_EQ(v_din_EnvTypeMsg, HARI_ENV_INIT_ON_REQ);
  EXPECT_FALSE(v_din_TATInProgress());
  EXPECT_EQ(h.GdCount(), 0u) << std::hex << h.Gd(0).v_Code;
}

TEST(Boot, KernelTickRunsOnEverySecondFrame) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  // Lets the start settle before the first reading of both counters.
  h.RunFor(100'000'000);
  u64 frames = hostchip_FrameCount();
  u32 ticks = Rtk80_14GetTickCounterValue();
  h.RunFor(1'000'000'000);
  u64 more_frames = hostchip_FrameCount() - frames;
  u32 more_ticks = Rtk80_14GetTickCounterValue() - ticks;
  // One second holds 1000 / 4.615, about 216.7 frames, and so about 108 ticks. The margins allow
  // for where in a frame the readings fall.
  EXPECT_NEAR(double(more_frames), 1000.0 / 4.615, 2.0);
  EXPECT_NEAR(double(more_ticks), double(more_frames) / 2, 1.0);
}

// One answer byte to the boot prompt, with the environment request and the two mode flags it must
// lead to.
struct AnswerCase {
  int answer;
  u16 request;
  bool tat;
  bool ssitt;
};

class BootAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BootAnswer, SelectsTheStart) {
  harness::Options o;
  o.boot_answer = GetParam().answer;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  EXPECT_EQ(v_din_EnvTypeMsg, GetParam().request);
  EXPECT_EQ(v_din_TATInProgress(), GetParam().tat);
  EXPECT_EQ(v_din_SSITTInProgress(), GetParam().ssitt);
  std::vector<u8> sent = h.UartTake(0);
  // The first prompt is answered: one prompt, then the echo.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(PromptsIn(sent).size(), 1u);
  // answer is an int, so it is narrowed to a byte before it is compared with the echo.
  EXPECT_EQ(sent[1], u8(GetParam().answer));
}

// The customer answer sets the factory-test flag but still asks for the ordinary start. 0x55 has
// no meaning to the start: it ends the prompting and selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, BootAnswer,
    ::testing::Values(AnswerCase{DIN_ANSWER_TAT, HARI_ENV_INIT_TAT_REQ, true, false},
                      AnswerCase{DIN_ANSWER_SSITT, HARI_ENV_INIT_SSITT_REQ, false, true},
                      AnswerCase{DIN_ANSWER_CUSTOMER, HARI_ENV_INIT_ON_REQ, true, false},
                      AnswerCase{0x55, HARI_ENV_INIT_ON_REQ, false, false}));

TEST(Boot, SsittStartRedirectsTheDisplayToTheSwitch) {
  harness::Options o;
  o.boot_answer = DIN_ANSWER_SSITT;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  // Both processes must resolve to the same task, so what is sent to the display process reaches
  // the switch.
  EXPECT_EQ(Rtk06_3DetermineTaskNumber(PROCESS_HSC), Rtk06_3DetermineTaskNumber(PROCESS_MIS));
}

TEST(Boot, CustomerModeNeverSleeps) {
  harness::Options o;
  o.boot_answer = DIN_ANSWER_CUSTOMER;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  EXPECT_EQ(v_dpw_SleepBitField, 0xFFFFFFFFu);
  EXPECT_EQ(p_tatmain_BackgroundLoop, tat10_12BackGroundLoopInCustomerMode);
}

}  // namespace

namespace {

// Starting values that fail the checks if the routine never runs: no level matches 0xFF, and all
// status bits set includes the interrupt mask.
u8 g_Level = 0xFF;
u32 g_Status = 0xFFFFFFFF;
u32 g_Calls = 0;
// Runs inside the frame interrupt and notes the processor's state there for the test to check
// afterwards.
void FrameRoutine() {
  g_Level = hostcpu_GetLevel();
  g_Status = hostcpu_GetStatus();
  ++g_Calls;
}

TEST(Interrupts, FrameWrapperRunsTheSlotAtItsPriorityPlusOneWithIrqOpen) {
  g_Level = 0xFF;
  g_Status = 0xFFFFFFFF;
  g_Calls = 0;
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  // The start sequence's first parameter load busy-waits on the flash.
  h.RunFor(2'000'000'000ull);
  // Reports made during the start are not this test's concern; only new ones fail it.
  const u32 vl_Reports = h.GdCount();
  h.Inject([] { din2_6SetFrameInt(FrameRoutine); });
  h.RunFor(46'150'000);  // ten frames
  EXPECT_NEAR(double(g_Calls), 10.0, 1.0);
  // One above the source's own priority keeps a second frame interrupt out while the clear mask
  // lets more urgent ones in.
  EXPECT_EQ(g_Level, din1_SourcePriority(DIN_SRC_FRAME) + 1);
  EXPECT_EQ(g_Status & HOSTCPU_IRQ_MASK, 0u);
  h.Inject([] { din2_7RestoreFrameInt(); });
  // After the restore, another ten frames must add no call.
  u32 calls = g_Calls;
  h.RunFor(46'150'000);
  EXPECT_EQ(g_Calls, calls);
  EXPECT_EQ(h.GdCount(), vl_Reports);
}

TEST(KernelStart, CreatesInstanceZeroOfItsTwentyOneProcesses) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  // The cast to int makes a failure print the process number instead of a character.
  for (u8 p : a_rtk10_KernelInstances) {
    const st_OperationDescriptor* state = nullptr;
    EXPECT_EQ(Rtk05_13GetCurrentInstanceState(p, 0, &state), RTK_OK) << int(p);
  }
  // The stacks kept their guard byte.
  for (u8 t = 0; t < RTK_NB_TASK; ++t) EXPECT_EQ(rtk10_StackLow(t)[0], 0x55) << int(t);
}

}  // namespace

namespace {

TEST(Boot, AnswerAfterTheSecondPromptStopsThePrompting) {
  harness::Options o;
  o.boot_answer = DIN_ANSWER_SSITT;
  // The value depends on how long the start takes before its prompts. If that changes, the answer
  // falls after another prompt and the byte positions below no longer hold.
  o.boot_answer_delay_ns = 1'150'000;  // after the chip set-up over I2C, during the wait after the second prompt
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  std::vector<u8> sent = h.UartTake(0);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], DIN_BOOT_PROMPT);
  EXPECT_EQ(sent[1], DIN_BOOT_PROMPT);
  EXPECT_EQ(sent[2], DIN_ANSWER_SSITT);
  // The answer is echoed once, not once for each prompt.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), DIN_ANSWER_SSITT), 1);
  EXPECT_TRUE(v_din_SSITTInProgress());
}

}  // namespace

namespace {

// The power-on cause from the power chip's flags at the start: the alarm's
// flag without an on-key press is an alarm start (the environment then
// starts for the alarm, giving the MMI its cause 2); an on-key released
// before the start switches the handset off again.
struct CauseCase {
  const char* what;
  u8 flags;  // register 0: bit 3 alarm, bit 4 on-key released, bit 5 on-key pressed
  u8 plug;   // register 4
  u8 cause;  // 0: switched off
  u8 mmi_cause;
};

class PowerOnCause : public ::testing::TestWithParam<CauseCase> {};

// Each case sets the chip's flags before the firmware starts and then follows one of two paths:
// switched off again, or running with the expected cause.
TEST_P(PowerOnCause, FollowsThePowerChipsFlags) {
  const CauseCase& c = GetParam();
  harness::Options o;
  // Copies the case into the hook, which runs later, inside PowerOn.
  o.before_boot = [c] {
    hostpmic_Poke(0, c.flags);
    hostpmic_Poke(4, c.plug);
  };
  harness::Handset h(o);
  // Both are globals that outlive a handset, so a value left by an earlier case could otherwise
  // pass for this one's.
  v_din_PowerOnCause = 0;
  v_MMI_InitCause = 0;
  const bool on = h.PowerOn();
  if (c.cause == 0) {
    EXPECT_FALSE(on);
    EXPECT_EQ(h.SwitchOffs(), 1u);
    EXPECT_EQ(v_din_PowerOnCause, 0);
    return;
  }
  ASSERT_TRUE(on);
  // The MMI gets its cause only after the start, hence the two seconds before it is checked.
  h.RunFor(2'000'000'000);
  EXPECT_EQ(v_din_PowerOnCause, c.cause);
  EXPECT_EQ(v_MMI_InitCause, c.mmi_cause);
  EXPECT_EQ(h.SwitchOffs(), 0u);
  // 0x38 covers bits 3, 4 and 5, the three flags of register 0.
  EXPECT_EQ(hostpmic_Peek(0) & 0x38, 0) << "the flags were read";
}

// 0x28 is alarm plus key pressed, and the key wins: cause 1. 0x18 is alarm plus key released,
// which switches off. Bit 0 of register 4 switches off even with the alarm flag set.
INSTANTIATE_TEST_SUITE_P(
    Flags, PowerOnCause,
    ::testing::Values(CauseCase{"key", 0x00, 0x02, 1, 1}, CauseCase{"alarm", 0x08, 0x02, 2, 2},
                      CauseCase{"alarm_and_key_held", 0x28, 0x02, 1, 1},
                      CauseCase{"key_released", 0x10, 0x02, 0, 0}, CauseCase{"alarm_key_released", 0x18, 0x02, 0, 0},
                      CauseCase{"register4_bit0", 0x08, 0x03, 0, 0}),
    [](const ::testing::TestParamInfo<CauseCase>& i) { return std::string(i.param.what); });

}  // namespace
