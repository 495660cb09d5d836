/*
 * Runs the flash driver against a simulated NOR chip and a simulated clock, and checks results,
 * flash contents, elapsed time, interrupt masks and defense reports. The fixture powers the chip,
 * puts it on the bus next to a recording watchdog register, and undoes both after each test. Tests
 * set up and inspect flash with poke and peek, which bypass the driver, while hostnor_Read16 shows
 * what the chip answers to a read, be it data or status. Failures and power cuts are armed before
 * the driver call they are meant to hit.
 */
#include "dfd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "din3gd.h"
#include "hostbus.h"
#include "hostcpu.h"
#include "hostnor.h"

extern u32 v_dpw_SleepBitField;

namespace {

constexpr u32 kParam = 0x7A0000;
// Taken from the default configuration, so the time checks follow the simulated chip's settings
// instead of repeating a number.
constexpr u64 kEraseNs = t_hostnor_Config{}.v_SectorEraseNs;

void noop(void*) {}

// Moves the simulated clock on by at least the given time. The empty event gives the wait
// something to wake for at the target; earlier events may wake it first, hence the loop. A failed
// ASSERT here leaves only this helper, not the calling test.
void advance(u64 vp_Ns) {
  u64 vl_Target = hostcpu_Now() + vp_Ns;
  hostcpu_ScheduleAt(vl_Target, noop, nullptr);
  while (hostcpu_Now() < vl_Target) ASSERT_TRUE(hostcpu_WaitForInterrupt());
}

// The watchdog register, as a device that records what is written to it.
std::vector<std::pair<u32, u16>> g_RegisterWrites;
void recordRegister(u32 a, u16 v) { g_RegisterWrites.emplace_back(a, v); }
// The initialisers are positional: the one callback set is the 16-bit write, and every other one
// stays null because the driver only writes this register.
const t_hostbus_Device kWatchdog{"watchdog", nullptr, nullptr, nullptr, recordRegister, nullptr, nullptr, nullptr};

class Dfd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts on a chip powered without a backing file; the power-cut tests power it
    // again with one so that the contents outlive the cut.
    ASSERT_TRUE(hostnor_PowerOn(nullptr));
    din3_GdClearReports();
    // The list is global, so writes from an earlier test would otherwise be counted by
    // watchdogReloads.
    g_RegisterWrites.clear();
    ASSERT_TRUE(hostnor_AttachBus());
    ASSERT_TRUE(hostbus_Attach(&kWatchdog, DFD_WATCHDOG_REGISTER, DFD_WATCHDOG_REGISTER + 1));
    v_dpw_SleepBitField = 0;
  }
  void TearDown() override {
    hostnor_PowerOff();
    hostbus_Reset();
  }

  // Builds the word from the stored bytes, high byte first, without a bus read, so it shows the
  // flash contents even while the chip answers with status.
  static u16 peek(u32 a) {
    u8 b[2] = {};
    EXPECT_TRUE(hostnor_Peek(a, b, 2));
    return static_cast<u16>(b[0] << 8 | b[1]);
  }
  static void poke(u32 a, u16 v) {
    u8 b[2] = {static_cast<u8>(v >> 8), static_cast<u8>(v)};
    ASSERT_TRUE(hostnor_Poke(a, b, 2));
  }
  // The length is in words: 0x8000 words fill a 64 KB block.
  static void fill(u32 a, u32 n, u16 v) {
    for (u32 i = 0; i < n; ++i) poke(a + 2 * i, v);
  }
  static bool all(u32 a, u32 n, u16 v) {
    std::vector<u8> b(2 * n);
    EXPECT_TRUE(hostnor_Peek(a, b.data(), 2 * n));
    for (u32 i = 0; i < n; ++i) {
      if ((b[2 * i] << 8 | b[2 * i + 1]) != v) return false;
    }
    return true;
  }
  // Compares with literal numbers rather than the header's constants, so a wrong constant there
  // would make the counts fail.
  static u32 watchdogReloads() {
    u32 n = 0;
    for (auto [a, v] : g_RegisterWrites) n += a == 0xFFFF940A && v == 0x3FFF;
    return n;
  }
};

TEST_F(Dfd, WriteWordFlash) {
  // Each case gives the word before the call, the value to program, the expected result and the
  // word afterwards; a refused call must leave the word as it was.
  struct Case {
    u32 address;
    u16 before;
    u16 value;
    u8 result;
    u16 after;
  } cases[] = {
      {0x7A0010, 0xFFFF, 0x1234, 1, 0x1234},
      {0x7A0012, 0x0F0F, 0x00FF, 2, 0x0F0F},  // a bit from 0 to 1
      {0x7A0014, 0x0F0F, 0x0F00, 1, 0x0F00},
      {0x7A0016, 0x1234, 0xFFFF, 1, 0x1234},
      {0x6A0000, 0xFFFF, 0x0000, 1, 0x0000},  // first word of the window
      {0x7FFFFE, 0xFFFF, 0xA55A, 1, 0xA55A},  // last word
      {0x69FFFE, 0xFFFF, 0x0000, 2, 0xFFFF},  // below the window
      {0x7A0019, 0xFFFF, 0x0000, 2, 0xFFFF},  // odd
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The lowest address bit is dropped for the setup, so the odd case 0x7A0019 watches the word
    // at 0x7A0018.
    poke(c.address & ~1u, c.before);
    EXPECT_EQ(dfd0_0WriteWordFlash(c.address, c.value), c.result);
    EXPECT_EQ(peek(c.address & ~1u), c.after);
  }
  // Just past the window; kept out of the table so that nothing is poked or peeked there.
  EXPECT_EQ(dfd0_0WriteWordFlash(0x800000, 0), DFD_FAILED);
  u8 b[2];
  ASSERT_TRUE(hostnor_Peek(0x7A0010, b, 2));
  // The word 0x1234 must lie in flash with its high byte at the even address.
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x34);
}

TEST_F(Dfd, WriteWordTakesTheProgramTime) {
  u64 t0 = hostcpu_Now();
  EXPECT_EQ(dfd0_0WriteWordFlash(kParam, 0x0001), DFD_DONE);
  EXPECT_GE(hostcpu_Now() - t0, t_hostnor_Config{}.v_WordProgramNs);
  // The upper bound leaves ten polls for the command cycles and the last status reads, so a driver
  // that waits much longer than the chip needs fails here.
  EXPECT_LT(hostcpu_Now() - t0, t_hostnor_Config{}.v_WordProgramNs + 10 * HOSTCPU_POLL_NS);
}

TEST_F(Dfd, WriteDataFlashTakesBytesHighFirstFromAnyAlignment) {
  const u8 src[] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  // Starting at src + 1 gives the driver an odd source pointer; the two 0xFF bytes expected at the
  // end show that it stops after three words.
  EXPECT_EQ(dfd0_1WriteDataFlash(kParam + 0x100, src + 1, 3), DFD_DONE);
  u8 b[8];
  ASSERT_TRUE(hostnor_Peek(kParam + 0x100, b, 8));
  const u8 want[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<u8>(b, b + 8), std::vector<u8>(want, want + 8));
  // One reload for three words: the watchdog is served per call, not per word.
  EXPECT_EQ(watchdogReloads(), 1u);
  EXPECT_EQ(dfd0_1WriteDataFlash(kParam + 0x200, src, 0), DFD_DONE);
}

TEST_F(Dfd, WriteDataFlashStopsAtTheFirstFailure) {
  // A zero word cannot take 0x2222, so the second of three words fails; the first must stay
  // written and the third untouched.
  poke(kParam + 2, 0x0000);
  const u8 src[] = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33};
  EXPECT_EQ(dfd0_1WriteDataFlash(kParam, src, 3), DFD_FAILED);
  EXPECT_EQ(peek(kParam), 0x1111);
  EXPECT_EQ(peek(kParam + 2), 0x0000);
  EXPECT_EQ(peek(kParam + 4), 0xFFFF);
}

TEST_F(Dfd, StartedEraseIsCheckedLaterAndHoldsTheSleepVeto) {
  fill(kParam, 0x8000, 0x1234);
  // Marks the words just below and just above the 64 KB block, to show that the erase stays inside
  // it.
  poke(kParam - 2, 0x5555);
  poke(kParam + 0x10000, 0x6666);
  // Bits 0 and 2 stand for other users of the word and must survive both setting and clearing the
  // flash bit.
  v_dpw_SleepBitField = 0x5;
  dfd0_2StartEraseSector(kParam);
  EXPECT_EQ(v_dpw_SleepBitField, 0x5u | 1u << 24);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASING);
  EXPECT_EQ(v_dpw_SleepBitField, 0x5u);
  advance(kEraseNs / 2);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASING);
  // The two halves add up to the full erase time, so this check must find the block erased.
  advance(kEraseNs / 2);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASED);
  EXPECT_TRUE(all(kParam, 0x8000, 0xFFFF));
  EXPECT_EQ(peek(kParam - 2), 0x5555);
  EXPECT_EQ(peek(kParam + 0x10000), 0x6666);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Dfd, EraseOutsideTheWindowIsABlockingReport) {
  struct Case {
    u32 address;
    bool wait;
    u32 code;
  } cases[] = {
      {0x690000, false, 0x41000201},
      {0x800000, false, 0x41000201},
      {0x690000, true, 0x41000401},
      {0x000000, true, 0x41000401},
  };
  poke(0x690000, 0x1234);
  poke(0x000000, 0x1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Cleared for each case, so that report 0 belongs to the call just made.
    din3_GdClearReports();
    if (c.wait) {
      EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(c.address), DFD_FAILED);
    } else {
      dfd0_2StartEraseSector(c.address);
    }
    ASSERT_EQ(din3_GdReportCount(), 1u);
    EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
    EXPECT_EQ(din3_GdReport(0).v_Code, c.code);
  }
  EXPECT_EQ(peek(0x690000), 0x1234);
  EXPECT_EQ(peek(0x000000), 0x1234);
  // Pokes do not count as operations, so zero proves that no erase reached the chip.
  EXPECT_EQ(hostnor_OperationCount(), 0u);
}

TEST_F(Dfd, EraseAndWait) {
  fill(kParam, 0x8000, 0x0000);
  // Each crash-record block is 0x4000 words, that is 32 KB, so the two fills cover 0x7F0000 to
  // 0x7FFFFF.
  fill(0x7F0000, 0x4000, 0x0000);
  fill(0x7F8000, 0x4000, 0x0000);
  u64 t0 = hostcpu_Now();
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_DONE);
  EXPECT_GE(hostcpu_Now() - t0, kEraseNs);
  EXPECT_LT(hostcpu_Now() - t0, kEraseNs + 10 * HOSTCPU_POLL_NS);
  EXPECT_TRUE(all(kParam, 0x8000, 0xFFFF));
  EXPECT_EQ(watchdogReloads(), 1u);
  // The two crash-record blocks are separate sectors.
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(0x7F8000), DFD_DONE);
  EXPECT_TRUE(all(0x7F8000, 0x4000, 0xFFFF));
  EXPECT_TRUE(all(0x7F0000, 0x4000, 0x0000));
  EXPECT_TRUE(dfd0_Mbox_StartAndCheckEraseBlock(0x7F0000));
  EXPECT_TRUE(all(0x7F0000, 0x4000, 0xFFFF));
  // Three waiting erases, one reload each; the variant without the window check reloads the
  // watchdog too.
  EXPECT_EQ(watchdogReloads(), 3u);
}

TEST_F(Dfd, WaitingEraseIsIssuedAgainAfterAFailure) {
  fill(kParam, 0x8000, 0x0000);
  // The first two operations fail, so only the third and last permitted erase command succeeds,
  // which gives the count of 3 below.
  hostnor_ArmFailure(0, 2);
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_DONE);
  EXPECT_TRUE(all(kParam, 0x8000, 0xFFFF));
  EXPECT_EQ(hostnor_OperationCount(), 3u);
}

TEST_F(Dfd, WaitingEraseGivesUpWhenTheBlockNeverErases) {
  fill(kParam, 0x8000, 0x0000);
  // Far more failures than the driver has tries, so every erase command fails.
  hostnor_ArmFailure(0, 100);
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_FAILED);
  EXPECT_FALSE(all(kParam, 0x8000, 0xFFFF));
  // The chip reads data again.
  poke(kParam, 0x4321);
  EXPECT_EQ(hostnor_Read16(kParam), 0x4321);
  // Without the window check the code area is not reported; the chip
  // protects it.
  poke(0x100000, 0x1234);
  // The ignored erase leaves steady reads of 0x1234 instead of 0xFFFF, so the driver uses up its
  // tries and returns false.
  EXPECT_FALSE(dfd0_Mbox_StartAndCheckEraseBlock(0x100000));
  EXPECT_EQ(peek(0x100000), 0x1234);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Dfd, CheckOfAFailedEraseResetsTheChip) {
  fill(kParam, 0x8000, 0x0000);
  hostnor_ArmFailure(0);
  dfd0_2StartEraseSector(kParam);
  advance(kEraseNs);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASE_FAILED);
  // Read twice on purpose: a chip still showing status would toggle DQ6, and at least one of the
  // two reads would differ from the stored word.
  EXPECT_EQ(hostnor_Read16(kParam), peek(kParam)) << "reads data again";
  EXPECT_EQ(hostnor_Read16(kParam), peek(kParam));
  // A new erase works.
  dfd0_2StartEraseSector(kParam);
  advance(kEraseNs);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASED);
}

TEST_F(Dfd, CheckOfAnEraseThatDidNotTakeIsAFailure) {
  // The chip ignored the erase (the block is still locked): it reads data,
  // with bit 7 set, that is not erased.
  poke(kParam, 0x1280);
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASE_FAILED);
}

TEST_F(Dfd, FailedProgramResetsTheChip) {
  hostnor_ArmFailure(0);
  EXPECT_EQ(dfd0_0WriteWordFlash(kParam, 0x0000), DFD_FAILED);
  // What a failed program leaves in the word is not fixed, so the reads are compared with the
  // stored word instead of a constant.
  u16 w = peek(kParam);
  EXPECT_EQ(hostnor_Read16(kParam), w);
  EXPECT_EQ(hostnor_Read16(kParam), w) << "no status toggling";
  EXPECT_EQ(dfd0_0WriteWordFlash(kParam + 2, 0x0000), DFD_DONE);
}

TEST_F(Dfd, PowerCutDuringDataWriteAndReboot) {
  char vl_Name[] = "/tmp/dfd_testXXXXXX";
  int fd = mkstemp(vl_Name);
  ASSERT_GE(fd, 0);
  close(fd);
  // Only the unique name is wanted; with the file removed, the chip starts without old contents.
  unlink(vl_Name);
  ASSERT_TRUE(hostnor_PowerOn(vl_Name));
  const u8 src[16] = {0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x40, 0x04,
                      0x50, 0x05, 0x60, 0x06, 0x70, 0x07, 0x80, 0x08};
  // Operations count from 0, so power fails during the fourth word, the one at kParam + 6.
  hostnor_ArmPowerCut(3, 7);
  EXPECT_EQ(dfd0_1WriteDataFlash(kParam, src, 8), DFD_FAILED);
  EXPECT_FALSE(hostnor_IsPowered());
  ASSERT_TRUE(hostnor_PowerOn(vl_Name));
  EXPECT_EQ(peek(kParam), 0x1001);
  EXPECT_EQ(peek(kParam + 2), 0x2002);
  EXPECT_EQ(peek(kParam + 4), 0x3003);
  u16 w = peek(kParam + 6);
  EXPECT_NE(w, 0xFFFF);
  EXPECT_NE(w, 0x4004);
  // Bits that are 1 in 0x4004 must still be 1; the checks above show that some, but not all, of
  // the other bits were cleared.
  EXPECT_EQ(w & 0x4004, 0x4004) << "only bits of the value were cleared";
  EXPECT_TRUE(all(kParam + 8, 4, 0xFFFF));
  // After the reboot the write can be finished.
  EXPECT_EQ(dfd0_1WriteDataFlash(kParam + 8, src + 8, 4), DFD_DONE);
  EXPECT_EQ(peek(kParam + 14), 0x8008);
  hostnor_PowerOff();
  unlink(vl_Name);
}

TEST_F(Dfd, PowerCutDuringEraseAndReboot) {
  char vl_Name[] = "/tmp/dfd_testXXXXXX";
  int fd = mkstemp(vl_Name);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(vl_Name);
  ASSERT_TRUE(hostnor_PowerOn(vl_Name));
  fill(kParam, 0x8000, 0x2468);
  // The cut hits the first operation, the erase itself, and leaves the block neither as it was nor
  // fully erased; a second erase must recover it.
  hostnor_ArmPowerCut(0, 3);
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_FAILED);
  ASSERT_TRUE(hostnor_PowerOn(vl_Name));
  EXPECT_FALSE(all(kParam, 0x8000, 0xFFFF));
  EXPECT_FALSE(all(kParam, 0x8000, 0x2468));
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_DONE);
  EXPECT_TRUE(all(kParam, 0x8000, 0xFFFF));
  hostnor_PowerOff();
  unlink(vl_Name);
}

TEST_F(Dfd, FlashInfoReadsIdentifiersAndReturnsToData) {
  // Marks the two places where the driver writes its closing commands, so that the reads at the
  // end prove the chip is back to data in both.
  poke(0, 0xAAAA);
  poke(0x6A0000, 0xBBBB);
  u16 m = 0, d = 0;
  dfd0_5GetFlashInfo(&m, &d);
  EXPECT_EQ(m, 0x0001);
  EXPECT_EQ(d, 0x227E);
  EXPECT_EQ(hostnor_Read16(0), 0xAAAA);
  EXPECT_EQ(hostnor_Read16(0x6A0000), 0xBBBB);
}

TEST_F(Dfd, InterruptMasksAfterEachRoutine) {
  u16 m, d;
  const u16 words[] = {0x0102};
  // Word programming and the identifiers restore the masks; the
  // status-register routines restore IRQ and enable FIQ.
  struct Case {
    u32 before;
    int routine;
    u32 after;
  } cases[] = {
      {0x00, 0, 0x00}, {0xC0, 0, 0xC0}, {0x00, 1, 0x00}, {0xC0, 1, 0xC0},
      {0xC0, 2, 0x80}, {0x40, 2, 0x00}, {0xC0, 3, 0x80}, {0x00, 3, 0x00},
  };
  u32 vl_Word = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    hostcpu_SetStatus(c.before);
    switch (c.routine) {
      case 0:
        // The running index gives every programming call a fresh word, since the two programming
        // routines share it.
        EXPECT_EQ(dfd0_0WriteWordFlash(kParam + 2 * vl_Word++, 0), DFD_DONE);
        break;
      case 1:
        dfd0_5GetFlashInfo(&m, &d);
        break;
      case 2:
        EXPECT_EQ(dfs0_2WriteBlockFlashInRam(0x790000 + 2 * vl_Word++, words, 1, nullptr), DFD_DONE);
        break;
      default:
        EXPECT_EQ(dfs0_0EraseBlockInRam(0x790000, nullptr), DFD_DONE);
        break;
    }
    EXPECT_EQ(hostcpu_GetStatus() & 0xC0, c.after);
  }
}

TEST_F(Dfd, PollingLetsInterruptsIn) {
  // Static, so that the handler can reach it without a capture.
  static u32 s_Taken;
  s_Taken = 0;
  hostcpu_ConfigureLine(3, 1, false, [](u8) { ++s_Taken; });
  hostcpu_SetStatus(0);
  // Raised 100 ms into the erase; the handler can run before the call returns only if the waiting
  // erase polls with interrupts enabled.
  hostcpu_ScheduleIn(100'000'000, [](void*) { hostcpu_RaiseLine(3); }, nullptr);
  EXPECT_EQ(dfd0_4StartAndCheckEraseBlock(kParam), DFD_DONE);
  EXPECT_EQ(s_Taken, 1u);
}

TEST_F(Dfd, ToggleReadAndVerifyFlashState) {
  poke(kParam, 0);
  EXPECT_EQ(toggle_read(kParam), 0);
  dfd0_2StartEraseSector(kParam);
  EXPECT_EQ(toggle_read(kParam) & 0x40, 0x40);
  u64 t0 = hostcpu_Now();
  dfd0_7VerifyFlashState(kParam);
  // A little of the erase time has already gone by in the reads above, hence the allowance of 100
  // polls.
  EXPECT_GE(hostcpu_Now() - t0, kEraseNs - 100 * HOSTCPU_POLL_NS);
  EXPECT_EQ(toggle_read(kParam), 0x22) << "0xFFFF read twice: DQ5 and DQ1";
  EXPECT_EQ(dfd0_3CheckEraseSector(kParam), DFD_ERASED);
}

TEST_F(Dfd, InvalidRange) {
  struct Case {
    u32 address;
    u32 length;
    u8 result;
  } cases[] = {
      {0x6A0000, 0, 0}, {0x69FFFF, 0, 1}, {0x7FFFFF, 0, 0},        {0x800000, 0, 1},
      {0x7FFFFF, 1, 0}, {0x7FFFFF, 2, 1}, {0x6A0000, 0x160000, 0}, {0x6A0000, 0x160001, 1},
      {0x7FFFF0, 0xFFFFFFFF, 1},  // the end wraps around
      {0x69FFFF, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dfd0_30invalidRange(c.address, c.length), c.result) << std::hex << c.address << " " << c.length;
  }
}

TEST_F(Dfd, ReadsCopyFlashBytesInOrder) {
  poke(kParam, 0x0102);
  poke(kParam + 2, 0x0304);
  // The fifth byte is a guard: two words must fill exactly four bytes.
  u8 b[5] = {0, 0, 0, 0, 0xEE};
  dfd0_0Read(kParam, b, 2);
  EXPECT_EQ(std::vector<u8>(b, b + 5), (std::vector<u8>{1, 2, 3, 4, 0xEE}));
  u8 c[4] = {};
  dfs0_4CopyBlockFlashToRAM(kParam + 2, c, 1);
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[1], 4);
  EXPECT_EQ(c[2], 0);
  u8 m[6] = {1, 2, 3, 4, 5, 6};
  // Source and destination overlap by three bytes; a plain forward copy would spread the first
  // byte and give 1, 1, 1, 1, 1, 6.
  MemoryMove(m + 1, m, 4);
  EXPECT_EQ(std::vector<u8>(m, m + 6), (std::vector<u8>{1, 1, 2, 3, 4, 6}));
  dfd0_0WriteBufferFlash();
}

TEST_F(Dfd, StatusRegisterBlockCommands) {
  const u32 a = 0x790000;
  fill(a, 8, 0x0F0F);
  EXPECT_FALSE(dfs0_5VirginFlashBlock(a, 8));
  EXPECT_EQ(dfs0_0EraseBlockInRam(a, nullptr), DFD_DONE);
  EXPECT_TRUE(dfs0_5VirginFlashBlock(a, 0x8000));
  const u16 words[] = {0x0102, 0xA0B0, 0xFFFF, 0x0000};
  EXPECT_EQ(dfs0_2WriteBlockFlashInRam(a, words, 4, nullptr), DFD_DONE);
  u8 b[10];
  ASSERT_TRUE(hostnor_Peek(a, b, 10));
  EXPECT_EQ(std::vector<u8>(b, b + 10),
            (std::vector<u8>{0x01, 0x02, 0xA0, 0xB0, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}));
  // A bit from 0 to 1 refuses, after the words before it.
  const u16 more[] = {0x0000, 0x0001};
  // The erased word at a + 4 takes 0x0000, but the one at a + 6 already holds 0x0000 and cannot
  // become 0x0001.
  EXPECT_EQ(dfs0_2WriteBlockFlashInRam(a + 4, more, 2, nullptr), DFS_REFUSED);
  EXPECT_EQ(peek(a + 4), 0x0000);
  EXPECT_EQ(peek(a + 6), 0x0000);
  EXPECT_EQ(dfs0_2WriteBlockFlashInRam(a + 1, more, 1, nullptr), DFS_REFUSED);
  // The chip refuses the code area: reported as a failure.
  poke(0x100000, 0x1234);
  EXPECT_EQ(dfs0_0EraseBlockInRam(0x100000, nullptr), DFD_FAILED);
  // Programming 0 over 0x1234 raises no bit, so the driver's own check passes and the failure
  // comes from the chip.
  EXPECT_EQ(dfs0_2WriteBlockFlashInRam(0x100000, more, 1, nullptr), DFD_FAILED);
  EXPECT_EQ(peek(0x100000), 0x1234);
  // An injected program failure too; the chip reads data afterwards.
  hostnor_ArmFailure(0);
  EXPECT_EQ(dfs0_2WriteBlockFlashInRam(a + 8, more, 1, nullptr), DFD_FAILED);
  EXPECT_EQ(hostnor_Read16(a), 0x0102);
  // Two erases and five writes; the refused calls count as well, because the reload comes before
  // the checks.
  EXPECT_EQ(watchdogReloads(), 7u);
}

TEST_F(Dfd, DumpBlocks) {
  std::vector<u16> data(18432);
  // The pattern starts at 1 and stays below 0xFFFF, its highest value being 55294, so every
  // programmed word differs from an erased one.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u16>(i * 3 + 1);
  struct Case {
    u8 index;
    u32 address;
    u16 count;
  } cases[] = {{253, 0x78B000, 8192}, {251, 0x790000, 16384}, {255, 0x780000, 18432}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    u32 vl_Ops = hostnor_OperationCount();
    u16 n = 0;
    EXPECT_EQ(dfs1_0trace(c.index, &n, data.data(), nullptr), DFD_DONE);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(hostnor_OperationCount() - vl_Ops, c.count) << "erased block: no erase";
    EXPECT_EQ(peek(c.address), 0x0001);
    EXPECT_EQ(peek(c.address + 2 * (c.count - 1)), static_cast<u16>((c.count - 1) * 3 + 1));
    // The word right after the block must still be erased, so a count that is too large would show
    // here.
    EXPECT_EQ(peek(c.address + 2 * c.count), 0xFFFF);
  }
  // Written again: the block is erased first (here the whole sector of
  // 0x780000, which holds 253 too).
  u32 vl_Ops = hostnor_OperationCount();
  std::vector<u16> other(18432, 0x5A5A);
  EXPECT_EQ(dfs1_0trace(255, nullptr, other.data(), nullptr), DFD_DONE);
  // One erase for the sector and one program per word.
  EXPECT_EQ(hostnor_OperationCount() - vl_Ops, 1u + 18432u);
  EXPECT_TRUE(all(0x780000, 18432, 0x5A5A));
  EXPECT_TRUE(all(0x78B000, 8192, 0xFFFF));
  for (u8 vl_Index : {0, 250, 252, 254}) {
    // A value no block uses, to show that an unknown index leaves the count untouched.
    u16 n = 77;
    EXPECT_EQ(dfs1_0trace(vl_Index, &n, data.data(), nullptr), DFD_FAILED);
    EXPECT_EQ(n, 77);
  }
}

}  // namespace
