// Blocking reports end the run; the watchdog reset that follows saves the
// crash record, and protected RAM keeps the error state.
#include <gtest/gtest.h>

#include <functional>

#include "din0start.h"
#include "din1int.h"
#include "din0crash.h"
#include "din3report.h"
#include "din3gd.h"
#include "din7idle.h"
#include "dmm.h"
#include "harness.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "hostmachine.h"
#include "hostnor.h"
#include "hostpmic.h"
#include "hostuart.h"
#include <algorithm>
#include "rtke.h"

// The fatal cause the master was told.
u32 g_BDCause;
// The test program's own definition of the call that tells the master; it keeps the last code for
// the checks.
void dpram_send_BDCause(u32 vp_Code) { g_BDCause = vp_Code; }

namespace {

// The handset stays powered after a blocking report, so the watchdog can restart it and the saved
// state can be examined.
harness::Options NoSwitchOff() {
  harness::Options o;
  o.switch_off_takes_effect = false;
  return o;
}

// Finds the error frame (operation 0x3B60) carrying code in UART1's bytes.
bool HasErrorFrame(const std::vector<u8>& bytes, u32 code) {
  // A frame is 25 bytes: the mark 0xAA, three header bytes ending in the length 20, the message
  // and a checksum. Writing the bound as i + 25 avoids the wrap that size() - 25 would give on
  // short input.
  for (size_t i = 0; i + 25 <= bytes.size(); ++i) {
    if (bytes[i] != 0xAA || bytes[i + 1] != 2 || bytes[i + 2] != 0 || bytes[i + 3] != 20) continue;
    const u8* m = &bytes[i + 4];
    if (rtk_GetBe16(m + 6) != TRA_ERR_SEND_TO_PC) continue;
    u8 sum = 0;
    // Everything after the mark, checksum included, must add up to 0 modulo 256. A chance 0xAA
    // within other data is passed over this way.
    for (size_t k = i + 1; k < i + 25; ++k) sum = u8(sum + bytes[k]);
    if (sum != 0) continue;
    if (m[14] == 1 && rtk_GetBe32(m + 16) == code) return true;
  }
  return false;
}

// raise runs on the handset through Inject and has to end in a blocking report with this code.
struct Fault {
  const char* name;
  std::function<void()> raise;
  u32 code;
  u32 mask = 0xFFFFFFFFu;  // bits of the code the fault fixes
};

// Returns the whole code of the first blocking report that agrees in the masked bits, or 0. With
// mask 0xFFFF00FF, a report 0x22021201 matches 0x22020001. The count may pass the log's size, so
// the loop stops at both.
u32 FindGd(const harness::Handset& h, u32 code, u32 mask) {
  for (u32 i = 0; i < h.GdCount() && i < DIN_GD_LOG_SIZE; ++i)
    if (h.Gd(i).v_Level == DIN_GD_BLOCKING && (h.Gd(i).v_Code & mask) == code) return h.Gd(i).v_Code;
  return 0;
}

void NoRoutine() {}

class BlockingFault : public ::testing::TestWithParam<Fault> {};

// Follows one fault through its whole life: report, error frame on UART1, watchdog restart, then
// protected RAM and the crash record read by the restarted firmware.
TEST_P(BlockingFault, ReportsStopsAndLeavesACrashRecord) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(50'000'000);
  h.Inject(GetParam().raise);
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  // The masked case does not know its exact code beforehand, so the one found here is used for all
  // later checks.
  u32 code = FindGd(h, GetParam().code, GetParam().mask);
  ASSERT_NE(code, 0u);
  // The firmware asked once to be switched off, though the option kept that from taking effect.
  EXPECT_EQ(h.SwitchOffs(), 1u);
  EXPECT_TRUE(HasErrorFrame(h.UartTake(1), code));
  // Protected RAM survived the restart.
  EXPECT_EQ(v_din_ErrorCode, code);
  EXPECT_EQ(ErrorInfoBuf[0], code);
  EXPECT_EQ(ErrorInfoBufIndex, 1);
  u32 words[DIN_CRASH_RECORD_WORDS];
  u32 count = 0;
  // Records are numbered from 1, and the third word holds the code.
  ASSERT_TRUE(din0_ReadCrashRecord(1, words, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(words[2], code);
  EXPECT_EQ(v_din_InitType, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BlockingFault,
    ::testing::Values(
        Fault{"Direct", [] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D0A0B01); }, 0x3D0A0B01},
        Fault{"SecondSet", [] { din2_6SetFrameInt(NoRoutine); din2_6SetFrameInt(NoRoutine); }, 0x3D020600},
        Fault{"RestoreTwice",
              [] { din2_6SetFrameInt(NoRoutine); din2_7RestoreFrameInt(); din2_7RestoreFrameInt(); },
              0x3D020700},
        Fault{"RestoreAfterReset",
              [] {
                din2_61SetTimer_1Channel_1Interrupt(NoRoutine);
                // The reset ends the pairing begun by the set, so the restore after it has nothing
                // to go back to.
                din2_63ResetTimer_1Channel_1InterruptTo(NoRoutine);
                din2_62RestoreTimer_1Channel_1Interrupt();
              },
              0x3D023E00},
        Fault{"BadInterruptType", [] { din2_55ModifyInterruptType(1, 2); }, 0x3D023700},
        Fault{"UnexpectedIrq",
              [] {
                // Enables a line that has no handler, gives it level 6 and raises it.
                hostcpu_EnableLine(16, true);
                hostcpu_SetLineLevel(16, 6);
                hostcpu_RaiseLine(16);
              },
              0xFB100010},
        Fault{"IllegalExceptionInSvc", [] { din1_0IllegalException(0x13, 0x1234); }, 0x3D010013},
        Fault{"DmmLowNotBelowHigh", [] { dmm0_1AssociatePool(24, 80, 80); }, 0xDA000106},
        Fault{"DmmAssociatedTwice", [] { dmm0_1AssociatePool(25, 10, 20); }, 0xDA000103},
        Fault{"DmmPoolAbove", [] { dmm0_7LimitAcces(28); }, 0xDA000702},
        Fault{"KernelSendToUnknownProcess",
              [] {
                // Process 88 does not exist. The third byte of the resulting code is left out of
                // the comparison by the mask.
                void* m = RtkGetMemory(8);
                Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), 88, 0x1234,
                                        static_cast<t_MsgHeader*>(m));
              },
              0x22020001, 0xFFFF00FFu}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

TEST(GeneralDefense, WatchdogExpiryWithoutReportIsReportedAtRestart) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  // A task that never gives the processor back starves the idle task.
  h.Inject([] { hostmachine_Halt(); });
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  // Nothing was reported before the reset; the restarted firmware makes this report itself and
  // stores it like any other.
  EXPECT_TRUE(h.HasGd(DIN_GD_WATCHDOG_CODE));
  u32 words[DIN_CRASH_RECORD_WORDS];
  u32 count = 0;
  ASSERT_TRUE(din0_ReadCrashRecord(1, words, &count));
  EXPECT_EQ(words[2], DIN_GD_WATCHDOG_CODE);
  EXPECT_EQ(v_din_ErrorCode, DIN_GD_WATCHDOG_CODE);
}

// Here the switch-off does take effect, so the handset is off before the watchdog can restart it
// and no reset is counted.
TEST(GeneralDefense, BlockingReportSwitchesOffAndToldTheMaster) {
  harness::Handset h;
  g_BDCause = 0;
  ASSERT_TRUE(h.PowerOn());
  h.Inject([] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D0A0B02); });
  h.RunFor(10'000'000'000ull);
  EXPECT_FALSE(h.Powered());
  EXPECT_EQ(g_BDCause, 0x3D0A0B02u);
  EXPECT_EQ(h.Resets(), 0u);
}


}  // namespace

namespace {

// Writes straight into the flash model, most significant byte first, as the firmware reads its
// words.
void PokeWord(u32 address, u32 value) {
  u8 b[4];
  rtk_PutBe32(b, value);
  hostnor_Poke(address, b, 4);
}

TEST(CrashRecords, WithFortyNineStoredOnlyTheLastIsReplaced) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  // A full block: count 49, record i tagged with i in its code word.
  PokeWord(0x7F8000, 49);
  // Records are 648 bytes and follow the count word. Record 1 has its code at 0x7F800C, record 49
  // at 0x7FF98C.
  for (u32 i = 1; i <= 49; ++i) PokeWord(0x7F8004 + 648 * (i - 1) + 8, 0xC0DE0000u + i);
  h.Inject([] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D0A0B03); });
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  u32 words[DIN_CRASH_RECORD_WORDS];
  u32 count = 0;
  ASSERT_TRUE(din0_ReadCrashRecord(49, words, &count));
  EXPECT_EQ(count, 49u);
  EXPECT_EQ(words[2], 0x3D0A0B03u);
  // The first two and the last but one stand for the records that must keep their tags.
  for (u32 i : {1u, 2u, 48u}) {
    ASSERT_TRUE(din0_ReadCrashRecord(i, words, &count));
    EXPECT_EQ(words[2], 0xC0DE0000u + i);
  }
  // The backup block holds the block as it was before.
  u8 b[4];
  // The backup has the same layout 0x8000 lower. Record 49 there still has its old tag, 0x31 being
  // 49.
  hostnor_Peek(0x7F0004 + 648 * 48 + 8, b, 4);
  EXPECT_EQ(rtk_GetBe32(b), 0xC0DE0031u);
}

TEST(PowerCut, DuringTheDiagnosticSaveTheHandsetBootsAgainFromItsImage) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  // Armed before the report, so that the hundredth flash operation falls within the save and
  // leaves it half done.
  h.CutPowerAtFlashOp(100);
  h.Inject([] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D0A0B04); });
  h.RunFor(20'000'000'000ull);
  EXPECT_FALSE(h.Powered());
  ASSERT_TRUE(h.PowerOn());
  EXPECT_EQ(h.Resets(), 0u);
  EXPECT_EQ(v_din_InitType, 1);     // a power-on, not a watchdog reset
  EXPECT_EQ(v_din_ErrorCode, 0u);   // protected RAM did not survive
  // One more second shows that the half-written record does not bring the handset down after the
  // start.
  h.RunFor(1'000'000'000ull);
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

TEST(StartUp, PowerChipWriteFailingFourTimesIsReportedAndTriedAFifthTime) {
  harness::Options o = NoSwitchOff();
  // Set before the firmware runs, so the refusals meet its first writes to the power chip.
  o.before_boot = [] { hostpmic_RefuseNext(4); };
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());  // a report during start-up returns to the start
  EXPECT_TRUE(h.HasGd(0x3D021F01));
  // These values show that the fifth try got through.
  EXPECT_EQ(hostpmic_Peek(0x12), 0xE9);
  EXPECT_EQ(hostpmic_Peek(0x14), 0xF1);
  EXPECT_EQ(v_din_ErrorCode, 0u);  // the normal start cleared protected RAM
}

}  // namespace

namespace {

// Global state because the hostcpu events are plain functions. start stays 0 if the session never
// begins; samples holds the pixel's colours in the order taken.
struct DumpScreen {
  u64 start = 0;
  std::vector<u16> samples;
};
DumpScreen g_Screen;

void SamplePixel(void*) { g_Screen.samples.push_back(hostlcd_Pixel(DIN_DUMP_X + 1, DIN_DUMP_Y + 1)); }

// Waits for the session's first byte (0xFF on the PC UART), then presses
// key 7 three times and samples the first digit's top-left stroke.
void WatchForSession(void*) {
  std::vector<u8> sent = hostuart_TestTake(0);
  if (std::find(sent.begin(), sent.end(), 0xFF) == sent.end()) {
    hostcpu_ScheduleIn(1'000'000, WatchForSession, nullptr);
    return;
  }
  g_Screen.start = hostcpu_Now();
  // A loop turn costs two polls: the digits appear after 0.2 s, the screen
  // turns white again after 0.4 s; a key press redraws at once.
  hostcpu_ScheduleIn(300'000'000, SamplePixel, nullptr);
  // Counted from the first byte, presses come at 500, 700 and 900 ms, and samples at 300, 520 and
  // 720 ms. The third press switches off, so no sample follows it.
  for (u64 i = 1; i <= 3; ++i) {
    hostkeypad_StrokeAt(hostcpu_Now() + 300'000'000 + i * 200'000'000, DIN_DUMP_KEY);
    if (i < 3) hostcpu_ScheduleIn(300'000'000 + i * 200'000'000 + 20'000'000, SamplePixel, nullptr);
  }
}

TEST(RamDump, ScreenShowsTheCodeAndThreePressesOfKeySevenSwitchOff) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  g_Screen = {};
  // Empties the UART first, so a 0xFF from the start is not taken for the session's.
  hostuart_TestTake(0);
  // 0x3C000944 always offers the dump.
  h.Inject([] {
    // The watcher is scheduled before the report because the report does not return.
    hostcpu_ScheduleIn(1'000'000, WatchForSession, nullptr);
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C000944);
  });
  h.RunFor(10'000'000'000ull);
  EXPECT_FALSE(h.Powered());
  EXPECT_EQ(h.SwitchOffs(), 1u);
  EXPECT_NE(g_Screen.start, 0u);
  // Digit "3": yellow, then green and red after the first and second press.
  EXPECT_EQ(g_Screen.samples, (std::vector<u16>{DIN_DUMP_YELLOW, DIN_DUMP_GREEN, DIN_DUMP_RED}));
}

}  // namespace

namespace {

std::vector<std::vector<u8>> g_Sent;
// Copies the message's bytes during the call, so the checks do not depend on how long the message
// lives.
void RecordSend(st_MsgHeader* m) {
  const u8* p = reinterpret_cast<const u8*>(m);
  g_Sent.emplace_back(p, p + m->v_Length);
}

TEST(NonBlocking, InAFactoryTestStartGoesToTheTestPcThroughTheSwitch) {
  harness::Options o;
  o.boot_answer = DIN_ANSWER_TAT;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  g_Sent.clear();
  h.Inject([] {
    // Set only around the report, so messages of other tasks are not recorded.
    p_RtkProcessTracePoint2 = RecordSend;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D0A0B05);
    p_RtkProcessTracePoint2 = nullptr;
  });
  h.RunFor(10'000'000);
  ASSERT_EQ(g_Sent.size(), 1u);
  const t_MsgHeader* m = reinterpret_cast<const t_MsgHeader*>(g_Sent[0].data());
  EXPECT_EQ(m->s_Transmitter, rtk_MakeIdentity(0, PROCESS_TD_SC));
  EXPECT_EQ(rtk_IdentityProcess(m->s_Receiver), PROCESS_MIS);
  EXPECT_EQ(m->v_OperationType, TRA_ERR_SEND_TO_PC);
  // Eight bytes of header and twelve of body; the code fills the last four.
  ASSERT_EQ(g_Sent[0].size(), 20u);
  const u8* body = g_Sent[0].data() + 8;
  EXPECT_EQ(body[4], 0x0A);
  EXPECT_EQ(body[6], DIN_GD_NON_BLOCKING);
  EXPECT_EQ(rtk_GetBe32(body + 8), 0x3D0A0B05u);
  EXPECT_TRUE(h.Powered());
  EXPECT_EQ(h.Resets(), 0u);
}

TEST(NonBlocking, InANormalStartSendsNoMessage) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  g_Sent.clear();
  h.Inject([] {
    p_RtkProcessTracePoint2 = RecordSend;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D0A0B06);
    p_RtkProcessTracePoint2 = nullptr;
  });
  h.RunFor(10'000'000);
  // The report is still logged; just the message is missing.
  EXPECT_TRUE(g_Sent.empty());
  EXPECT_TRUE(h.HasGd(0x3D0A0B06));
}

}  // namespace

namespace {

// Never returns, so the watchdog expires while the interrupt stack is in use.
void StuckInFrameInterrupt() { hostmachine_Halt(); }

TEST(CrashRecords, AResetDuringAnInterruptIsFlaggedWithTheInterruptStack) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  // The start sequence installs its own frame handler when it enables the line.
  ASSERT_TRUE(h.RunUntil([] { return hostcpu_LineEnabled(DIN_SRC_FRAME); }, 5'000'000'000ull));
  h.Inject([] { din2_6SetFrameInt(StuckInFrameInterrupt); });
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  u32 words[DIN_CRASH_RECORD_WORDS];
  u32 count = 0;
  ASSERT_TRUE(din0_ReadCrashRecord(1, words, &count));
  // Bit 0 of the first word marks a reset during an interrupt.
  EXPECT_EQ(words[0] & 1u, 1u);
  EXPECT_EQ(words[2], DIN_GD_WATCHDOG_CODE);
  // The saved stack pointer must lie within the interrupt stack, its low end included and its top
  // excluded.
  EXPECT_GE(s_din_ResetPointers.v_SystemSp, rtk_PtrToU32(Rtk07_InterruptStackLow()));
  EXPECT_LT(s_din_ResetPointers.v_SystemSp, din0_InterruptStackTop());
}

}  // namespace

namespace {

TEST(PcUart, RamErrorFrameSumsToZero) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.UartTake(0);
  // As at the start's RAM check: nothing else runs while the frame goes out
  // (the switch holds UART0 for the factory-test port by now).
  h.Inject([] {
    const u32 s = mc_rtk_save_disable_all_int();
    din2_12SendRamErrorToPc(0x12, 0x34);
    mc_rtk_restore_all_int(s);
  });
  h.RunFor(50'000'000);
  std::vector<u8> sent = h.UartTake(0);
  const std::vector<u8> expected = {0xAA, 0x03, 0x00, 0x10, 0x00, 0x10, 0x00, 0x3B, 0x00, 0x3F, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x3D, 0x12, 0x34, 0xFF, 0xE0};
  EXPECT_EQ(sent, expected);
  // The bytes after 0xAA add up to 768, three times 256, so the sum in one byte is 0.
  u8 sum = 0;
  for (size_t i = 1; i < sent.size(); ++i) sum = u8(sum + sent[i]);
  EXPECT_EQ(sum, 0);
}

class ReadOut : public ::testing::TestWithParam<u8> {};

// Index 7 is the trace area; 9 stands for an index that sends no such header. Both must end in the
// same blocking report and a restart.
TEST_P(ReadOut, TraceAreaSendsTheHeaderOnlyAndEveryIndexEndsTheRun) {
  harness::Handset h(NoSwitchOff());
  ASSERT_TRUE(h.PowerOn());
  h.UartTake(0);
  u8 index = GetParam();
  h.Inject([index] { din3_3SendBlockingBufferToPc(index); });
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  EXPECT_TRUE(h.HasGd(0x3D030300));
  std::vector<u8> sent = h.UartTake(0);
  const std::vector<u8> header = {0xAA, 0x02, 0x00, 0x08, 0x00, 0x08, 0x00, 0x3B, 0x00, 0x3F, 0x3B, 0x83, 0xB6};
  // The size is tested first, so the comparison cannot run past a shorter output. Only the
  // beginning of what was sent is compared.
  bool has_header = sent.size() >= header.size() && std::equal(header.begin(), header.end(), sent.begin());
  EXPECT_EQ(has_header, index == 7);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ReadOut, ::testing::Values(u8{7}, u8{9}));

}  // namespace
