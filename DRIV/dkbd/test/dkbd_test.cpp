// Raw key events through the key-action process to the keyboard process
// and the editor.
#include "kbdtest.h"

namespace {

using namespace kbdtest;
using V = std::vector<t_OperationType>;

enum : u8 { PHY_END = 1, PHY_DIGIT_4 = 4, PHY_HASH = 7, PHY_DIGIT_2 = 11, PHY_VOLDOWN = 21, PHY_EAR = 22 };

class DkbdTest : public KbdTest {};

TEST_F(DkbdTest, StrokeInOneReportIsAPressThenARelease) {
  Configure(1, {3});
  hostkeypad_StrokeAt(At(0), PHY_DIGIT_2);
  Advance(2);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND, MOBI_HKBD_KEY_RELEASED_IND}));
  // Body pads to four bytes, so this compares with 3, 2, 0, 0.
  EXPECT_EQ(To(PROCESS_EDP)[0].a_Body, Body({3, 2}));
  EXPECT_EQ(v_dkb_PreviousState, DKB_STATE_STROKE);
}

TEST_F(DkbdTest, SecondPressBeforeReleaseReleasesAndReinitialises) {
  Configure(1, {3});
  hostkeypad_PressAt(At(0), PHY_DIGIT_2);
  hostkeypad_PressAt(At(1), PHY_DIGIT_4);
  Advance(3);
  // The first key is pressed and released; the second is lost.
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND, MOBI_HKBD_KEY_RELEASED_IND}));
  // DKB_STATE_START rather than DKB_STATE_DOWN shows that the error path ran dkb0_1InitKBD.
  EXPECT_EQ(v_dkb_PreviousState, DKB_STATE_START);
  // Taking the first press had marked this slot DKB_VALUE_CONSUMED; the start value shows that the
  // ring was filled afresh.
  EXPECT_EQ(a_dkb_KbdItBuffer[1].KeyValue, DKB_VALUE_START);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // The keypad works again afterwards.
  Key(PHY_DIGIT_4, 2);
  Advance(4);
  // Three messages from the first key and three from this one, so index 3 is the second key's
  // press.
  EXPECT_EQ(To(PROCESS_EDP).size(), 6u);
  EXPECT_EQ(To(PROCESS_EDP)[3].a_Body, Body({3, 4}));
}

TEST_F(DkbdTest, RawErrorsReinitialiseOnlyAnInvalidCodeIsReported) {
  struct Case {
    u8 v_Action, v_Code;
    bool v_Reported;
  };
  // Code 28 is the first beyond the valid range. The others are a release with no key down, an
  // unknown action with bit 3 set and one without it.
  const Case cases[] = {{DKB_PRESSED, 28, true}, {DKB_RELEASED, 5, false}, {9, 5, false}, {4, 5, false}};
  for (const Case& c : cases) {
    din3_GdClearReports();
    hostkeypad_Write16(HOSTKEYPAD_CONTROL, 0);
    hostkeypad_Write16(HOSTKEYPAD_CONTROL, HOSTKEYPAD_CONTROL_ON);
    // Starting from the released state makes the lone release an error, and DKB_STATE_START
    // afterwards can then come only from the reinitialisation.
    v_dkb_PreviousState = DKB_STATE_RELEASED;
    const u32 vl_Status = mc_rtk_save_disable_all_int();
    dkb0_4StoreKeyInRolledBuffer(c.v_Action, c.v_Code);
    mc_rtk_restore_all_int(vl_Status);
    Advance(1);
    EXPECT_EQ(v_dkb_PreviousState, DKB_STATE_START) << int(c.v_Action);
    EXPECT_EQ(Reported(DIN_GD_NON_BLOCKING, 0x3A000302), c.v_Reported) << int(c.v_Action);
  }
  EXPECT_TRUE(To(PROCESS_EDP).empty());
}

TEST_F(DkbdTest, FullBufferDropsFurtherEvents) {
  // With its task suspended the process takes nothing, so the ring can fill up.
  RtkSuspendTask(11);
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  // Presses and releases alternate over codes 2 to 14, so the 12 stored entries pass the checks
  // when they are taken later.
  for (u8 i = 0; i < 13; ++i) dkb0_4StoreKeyInRolledBuffer(i % 2 ? DKB_RELEASED : DKB_PRESSED, 2 + i);
  mc_rtk_restore_all_int(vl_Status);
  EXPECT_TRUE(v_dkb_Flags & DKB_OVERFLOW_IT_BUF);
  // Twelve stores from index 0 bring the pointer round to 0 again.
  EXPECT_EQ(v_dkb_WritePtrItBuf, 0);
  EXPECT_EQ(a_dkb_KbdItBuffer[0].KeyValue, 13);  // the 12th; the 13th (code 14) was dropped
  RtkResumeTask(11);
  Advance(1);
  EXPECT_FALSE(v_dkb_Flags & DKB_OVERFLOW_IT_BUF);
  EXPECT_EQ(v_dkb_ReadPtrItBuf, v_dkb_WritePtrItBuf);
  // Six presses with their releases: press info for each.
  EXPECT_EQ(To(PROCESS_EDP).size(), 12u);
}

TEST_F(DkbdTest, HeadsetButtonNeedsEightConfirmationsAndReleasesLate) {
  env_SetDeviceFlag(ENV_DEVICE_EARJACK, true);
  Configure(1, {HKBD_EV_EAR});
  Key(PHY_EAR, 20);  // too short
  // Long enough for the 33-tick release timer as well, which ends about tick 53.
  Advance(60);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  g_Seen.clear();
  const u32 vl_Start = g_Tick;
  Key(PHY_EAR, 60);
  Advance(120);
  const std::vector<Seen> seen = To(PROCESS_EDP);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].v_Op, MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(seen[0].a_Body, Body({HKBD_EV_EAR, 0}));
  // Eight polls of 3 ticks give the lower bound of 24.
  EXPECT_GE(seen[0].v_Tick - vl_Start, 24u);
  EXPECT_LE(seen[0].v_Tick - vl_Start, 33u);
  EXPECT_EQ(seen.back().v_Op, MOBI_HKBD_KEY_RELEASED_IND);
  // The button goes up at tick 60 and its release follows 33 ticks later, so about tick 93.
  EXPECT_GE(seen.back().v_Tick - vl_Start, 60u + 33u);
  EXPECT_LE(seen.back().v_Tick - vl_Start, 60u + 35u);
}

TEST_F(DkbdTest, HeadsetButtonWithoutHeadsetAndClosedFlip) {
  // Forty ticks would be enough for a confirmed press, so the silence comes from the missing
  // headset.
  Key(PHY_EAR, 40);
  Advance(50);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  Flip_On_Off_Flag = 0;
  Key(PHY_DIGIT_2, 2);
  Advance(4);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  Key(PHY_VOLDOWN, 2);
  Advance(4);
  ASSERT_FALSE(To(PROCESS_EDP).empty());
  EXPECT_EQ(To(PROCESS_EDP)[0].a_Body, Body({19, 0}));
}

TEST_F(DkbdTest, OnKeyIsEndAndExcludesKeypadKeys) {
  dkb0_6PressedOnkeyInterrupt();
  Key(PHY_DIGIT_2, 1);  // ignored while the ON key is down
  Advance(3);
  dkb0_5ReleasedOnkeyInterrupt();
  Advance(2);
  EXPECT_EQ(v_dkb_OnOffKeyPhyCode, PHY_END);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND}));
  EXPECT_EQ(To(PROCESS_EDP)[0].a_Body, Body({HKBD_EV_END, 0}));
  // A keypad press let through during the ON key would have been a second press and left
  // DKB_STATE_START here.
  EXPECT_EQ(v_dkb_PreviousState, DKB_STATE_RELEASED);
}

TEST_F(DkbdTest, ForcedCrashOnlyWithHashHeldAndJigOrDumpFlag) {
  hostkeypad_PressAt(At(0), PHY_HASH);
  Advance(2);
  ASSERT_EQ(v_dkb_HashPressed, 1);
  dkb0_6PressedOnkeyInterrupt();
  // Hash alone is not enough; the same ON press is reported once the jig flag is set.
  EXPECT_FALSE(Reported(DIN_GD_BLOCKING, 0xF0CEDEAD));
  dkb0_5ReleasedOnkeyInterrupt();
  env_SetDeviceFlag(ENV_DEVICE_JIG, true);
  dkb0_6PressedOnkeyInterrupt();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF0CEDEAD));
  EXPECT_EQ(v_din_RamDumpOn, 1);
  dkb0_5ReleasedOnkeyInterrupt();
  hostkeypad_ReleaseAt(At(0), PHY_HASH);
  Advance(2);
  EXPECT_EQ(v_dkb_HashPressed, 0);
}

TEST_F(DkbdTest, ProductionLineTestSendsChosenPressesToTheEnvironment) {
  v_hen_HW_ModuleTest = 1;
  Key(PHY_DIGIT_4, 2);
  Key(PHY_HASH, 2);
  Advance(6);
  // Code 4 is in the list of TreatEntry and 7 is not, and releases are not sent, so one message
  // remains.
  ASSERT_EQ(OpsTo(PROCESS_ENV), (V{PART_TEST_IN_LINE_IND}));
  EXPECT_EQ(To(PROCESS_ENV)[0].a_Body[0], PHY_DIGIT_4);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
}

TEST_F(DkbdTest, InitialisationAndConfiguration) {
  // Of the three masked bits, 0x0800 and 0x0002 must be set and 0x0040 clear.
  EXPECT_EQ(hostkeypad_Read16(HOSTKEYPAD_CONTROL) & 0x0842, 0x0802);
  EXPECT_TRUE(hostcpu_LineEnabled(0));
  EXPECT_TRUE(hostcpu_LineEnabled(HOSTKEYPAD_SOURCE));
  dkb0_2ConfigKBD();
  EXPECT_EQ(hostkeypad_Read8(HOSTKEYPAD_CONFIG), 0x1C);
}

}  // namespace
