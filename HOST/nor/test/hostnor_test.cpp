/*
 * Drives the emulated flash with the command cycles a driver would send and checks stored data,
 * status bits, virtual time and file handling. The HostNor tests follow one path: set up words by
 * direct image access, unlock the sector, start an operation on the bus, let time pass by polling
 * or by advance, then compare. The chip, its clock and its hook are global to the process, so the
 * fixture powers the chip on over a new image before each test and off again afterwards. The
 * ImageClaim tests work on files in a directory of their own and check which of them may serve as
 * an image.
 */
#include "hostnor.h"

#include "hostcpu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr u32 kParam = 0x7A0000;  // a 64 KiB data sector
constexpr u32 kVolume = 0x6A0000; // another one, first of the window

// The event itself does nothing; it only gives the clock a point to stop at.
void noop(void*) {}

// Lets virtual time pass as the idle processor does.
void advance(u64 vp_Ns) {
  // Other events, such as the end of an erase, may come before the target, so one wait may not be
  // enough and the loop repeats until the target is reached. Without the scheduled event the wait
  // might have nothing to wake it at that time.
  u64 vl_Target = hostcpu_Now() + vp_Ns;
  hostcpu_ScheduleAt(vl_Target, noop, nullptr);
  while (hostcpu_Now() < vl_Target) ASSERT_TRUE(hostcpu_WaitForInterrupt());
}

class HostNor : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char vl_Name[] = "/tmp/hostnor_testXXXXXX";
    int fd = mkstemp(vl_Name);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(vl_Name);  // PowerOn creates it fresh
    m_Path = vl_Name;
    ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
  }
  void TearDown() override {
    // Also reached with the power already off, after a cut or when a test switched it off itself.
    hostnor_PowerOff();
    // The hook outlives the test, so it is removed here to keep a later cut from calling it.
    hostnor_SetPowerCutHook(nullptr);
    unlink(m_Path.c_str());
  }

  // Reads the image directly, so it neither costs a poll nor toggles status bits, and it works in
  // any command mode. The high byte comes first: 0x12, 0x34 gives 0x1234.
  static u16 peek(u32 a) {
    u8 b[2] = {};
    EXPECT_TRUE(hostnor_Peek(a, b, 2));
    return static_cast<u16>(b[0] << 8 | b[1]);
  }
  // Ignores locks and may turn 0 bits into 1, which a program command cannot do.
  static void poke(u32 a, u16 v) {
    u8 b[2] = {static_cast<u8>(v >> 8), static_cast<u8>(v)};
    ASSERT_TRUE(hostnor_Poke(a, b, 2));
  }
  static void unlockSector(u32 a) {
    hostnor_Write16(0xAAA, 0x60);
    hostnor_Write16(0xAAA, 0x60);
    // Byte address 0x84 is word 0x42, which has A6 = 1 and A1 = 1 with A0 = 0: unlock. Clearing
    // the low byte first keeps bits of the caller's address out of that pattern; for 0x69FFFE the
    // cycle goes to 0x69FF84.
    hostnor_Write16((a & ~0xFFu) | 0x84, 0x60);
  }
  // Byte addresses 0xAAA and 0x554 are words 0x555 and 0x2AA. The last write starts the operation
  // and nothing here waits for it, so the caller must poll or advance the clock before it relies
  // on the result.
  static void program(u32 a, u16 v) {
    hostnor_Write16(0xAAA, 0xAA);
    hostnor_Write16(0x554, 0x55);
    hostnor_Write16(0xAAA, 0xA0);
    hostnor_Write16(a, v);
  }
  // The unlock pair is needed twice, before and after 0x80. The address of the final cycle selects
  // the sector, and any address inside it will do.
  static void erase(u32 a) {
    hostnor_Write16(0xAAA, 0xAA);
    hostnor_Write16(0x554, 0x55);
    hostnor_Write16(0xAAA, 0x80);
    hostnor_Write16(0xAAA, 0xAA);
    hostnor_Write16(0x554, 0x55);
    hostnor_Write16(a, 0x30);
  }
  // Polls until DQ6 stops toggling; returns the number of read pairs.
  static u32 waitToggle(u32 a) {
    // Each status read is a busy poll, so the loop itself brings the clock to the end of the
    // operation. Array data reads the same twice, which ends it. A failed operation toggles until
    // it is reset and would run to the limit, so tests that expect DQ5 use their own loops.
    u32 n = 0;
    while (((hostnor_Read16(a) ^ hostnor_Read16(a)) & 0x40) != 0 && n < 10'000'000) ++n;
    return n;
  }
  // The address must be the start of a sector: a full sector's length is read from it, so a later
  // address would run into the next one.
  static bool sectorIs(u32 a, u16 v) {
    std::vector<u8> b(hostnor_SectorSize(a));
    EXPECT_TRUE(hostnor_Peek(a, b.data(), static_cast<u32>(b.size())));
    for (size_t i = 0; i < b.size(); i += 2) {
      if ((b[i] << 8 | b[i + 1]) != v) return false;
    }
    return true;
  }

  std::string m_Path;
};

TEST_F(HostNor, FreshImageIsAllOnesAndTheFileHasTheChipSize) {
  struct stat st;
  ASSERT_EQ(stat(m_Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, HOSTNOR_SIZE);
  std::vector<u8> b(HOSTNOR_SIZE);
  ASSERT_TRUE(hostnor_Peek(0, b.data(), HOSTNOR_SIZE));
  for (u8 x : b) ASSERT_EQ(x, 0xFF);
  EXPECT_EQ(hostnor_Read16(0x7FFFFE), 0xFFFF);
  // Two bytes from the last address would pass the end by one, and the whole request is refused.
  EXPECT_FALSE(hostnor_Peek(HOSTNOR_SIZE - 1, b.data(), 2));
}

TEST_F(HostNor, ImageOfAnotherSizeIsRefused) {
  hostnor_PowerOff();
  FILE* f = fopen(m_Path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("short", f);
  fclose(f);
  EXPECT_FALSE(hostnor_PowerOn(m_Path.c_str()));
  EXPECT_FALSE(hostnor_IsPowered());
  struct stat st;
  ASSERT_EQ(stat(m_Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5);  // left as it was
}

TEST_F(HostNor, SectorMap) {
  EXPECT_EQ(hostnor_SectorStart(0x6A1234), 0x6A0000u);
  EXPECT_EQ(hostnor_SectorSize(0x6A1234), 0x10000u);
  EXPECT_EQ(hostnor_SectorStart(0x78B000), 0x780000u);
  EXPECT_EQ(hostnor_SectorStart(0x7EFFFE), 0x7E0000u);
  EXPECT_EQ(hostnor_SectorStart(0x7F7FFE), 0x7F0000u);
  EXPECT_EQ(hostnor_SectorSize(0x7F0000), 0x8000u);
  EXPECT_EQ(hostnor_SectorStart(0x7F8000), 0x7F8000u);
  // The first address past the chip belongs to no sector.
  EXPECT_EQ(hostnor_SectorSize(HOSTNOR_SIZE), 0u);
}

TEST_F(HostNor, ProgramStoresBigEndianWordAfterItsTime) {
  unlockSector(kParam);
  u64 t0 = hostcpu_Now();
  program(kParam + 0x10, 0x1234);
  u16 s = hostnor_Read16(kParam + 0x10);
  EXPECT_EQ(s & 0x80, 0x80) << "DQ7 is the complement of bit 7 of 0x34";
  EXPECT_NE((s ^ hostnor_Read16(kParam + 0x10)) & 0x40, 0) << "DQ6 toggles";
  waitToggle(kParam + 0x10);
  EXPECT_GE(hostcpu_Now() - t0, 10'000u);
  // The clock moves in steps of a poll while waiting and the reads come in pairs, so the end is
  // seen a little late; the margin is four polls.
  EXPECT_LT(hostcpu_Now() - t0, 10'000u + 4 * HOSTCPU_POLL_NS);
  u8 b[4];
  ASSERT_TRUE(hostnor_Peek(kParam + 0x10, b, 4));
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2], 0xFF);
  EXPECT_EQ(hostnor_Read16(kParam + 0x10), 0x1234);
  EXPECT_EQ(hostnor_OperationCount(), 1u);
}

TEST_F(HostNor, ProgramOnlyClearsBits) {
  unlockSector(kParam);
  program(kParam, 0x0F0F);
  waitToggle(kParam);
  // Going from 0x0F0F to 0x0F00 only clears the low four bits.
  program(kParam, 0x0F00);  // 0 bits only added: accepted
  waitToggle(kParam);
  EXPECT_EQ(peek(kParam), 0x0F00);
  // Over 0x0F00 this value needs bits 0 to 7 to go from 0 to 1.
  program(kParam, 0x00FF);  // would set bits: refused, failure shown
  u16 r1 = hostnor_Read16(kParam);
  u16 r2 = hostnor_Read16(kParam);
  // waitToggle cannot serve here because DQ6 does not settle after a failure. The loop reads pairs
  // until DQ5 appears in the second read, or differs between the two.
  while (((r1 ^ r2) & 0x20) == 0 && (r2 & 0x20) == 0) {
    r1 = hostnor_Read16(kParam);
    r2 = hostnor_Read16(kParam);
  }
  EXPECT_EQ(r2 & 0x20, 0x20) << "DQ5";
  EXPECT_NE((hostnor_Read16(kParam) ^ hostnor_Read16(kParam)) & 0x40, 0) << "still toggling";
  hostnor_Write16(kParam, 0xF0);
  EXPECT_EQ(hostnor_Read16(kParam), 0x0F00);
  // The two accepted programs count, the refused one does not.
  EXPECT_EQ(hostnor_OperationCount(), 2u);
}

TEST_F(HostNor, LockedAndProtectedSectorsRefuseProgramAndErase) {
  struct Case {
    u32 address;
    bool unlock;
  } cases[] = {
      {kParam, false},        // data sector, still locked from power on
      {0x100000, true},       // code area, permanently protected
      {0x69FFFE, true},       // last word below the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // 0xA5A5 has both 0 and 1 bits, so a program to 0x0000 and an erase to 0xFFFF would both be
    // visible.
    poke(c.address, 0xA5A5);
    // Below the window the unlock cycles have no effect, which the next check confirms.
    if (c.unlock) unlockSector(c.address);
    EXPECT_TRUE(hostnor_IsSectorLocked(c.address));
    program(c.address, 0x0000);
    // A refusal because of a lock ends by itself after a short busy time and the bank returns data
    // again, with no 0xF0 needed, unlike the refused 0 to 1 program in ProgramOnlyClearsBits.
    waitToggle(c.address);
    EXPECT_EQ(hostnor_Read16(c.address), 0xA5A5);
    erase(c.address);
    waitToggle(c.address);
    EXPECT_EQ(hostnor_Read16(c.address), 0xA5A5);
  }
  EXPECT_EQ(hostnor_OperationCount(), 0u);
  // Locking again works like power on.
  unlockSector(kParam);
  EXPECT_FALSE(hostnor_IsSectorLocked(kParam));
  hostnor_Write16(0xAAA, 0x60);
  hostnor_Write16(0xAAA, 0x60);
  // Byte offset 0x04 is word 2: A1 = 1, A0 = 0 and A6 = 0, so the same three cycles lock.
  hostnor_Write16(kParam | 0x04, 0x60);
  EXPECT_TRUE(hostnor_IsSectorLocked(kParam));
}

TEST_F(HostNor, EraseTakesItsTimeAndClearsOnlyItsSector) {
  // The first and last of these words are the direct neighbours of the sector, 0x79FFFE and
  // 0x7B0000, and must survive the erase.
  for (u32 a : {kParam - 2, kParam, kParam + 0xFFFE, kParam + 0x10000}) poke(a, 0x1234);
  unlockSector(kParam);
  u64 t0 = hostcpu_Now();
  erase(kParam + 0x4000);
  u16 s = hostnor_Read16(kParam + 0x100);
  EXPECT_EQ(s & 0x80, 0) << "DQ7 low while erasing";
  EXPECT_EQ(s & 0x08, 0x08) << "DQ3";
  EXPECT_NE((s ^ hostnor_Read16(kParam + 0x100)) & 0x44, 0) << "DQ6 and DQ2 toggle";
  // 0x7B0000 is in the same bank, so it returns status too, but it lies in another sector.
  EXPECT_EQ((hostnor_Read16(kParam + 0x10000) ^ hostnor_Read16(kParam + 0x10000)) & 0x04, 0)
      << "DQ2 does not toggle outside the erasing sector";
  // The other bank reads data and costs no time.
  u64 t1 = hostcpu_Now();
  // 0x100000 is below 0x600000 and so in the idle bank; the read is no busy poll and the clock
  // must stand still.
  EXPECT_EQ(hostnor_Read16(0x100000), 0xFFFF);
  EXPECT_EQ(hostcpu_Now(), t1);
  waitToggle(kParam);
  EXPECT_GE(hostcpu_Now() - t0, 700'000'000u);
  EXPECT_LT(hostcpu_Now() - t0, 700'000'000u + 4 * HOSTCPU_POLL_NS);
  EXPECT_TRUE(sectorIs(kParam, 0xFFFF));
  EXPECT_EQ(peek(kParam - 2), 0x1234);
  EXPECT_EQ(peek(kParam + 0x10000), 0x1234);
}

TEST_F(HostNor, EraseFinishesInVirtualTimeWithoutPolling) {
  poke(kVolume, 0);
  unlockSector(kVolume);
  erase(kVolume);
  // The erase takes 700 ms, so one millisecond is left here and the second advance covers it.
  advance(699'000'000);
  EXPECT_EQ(hostnor_Read16(kVolume) & 0x80, 0);
  advance(1'000'000);
  EXPECT_EQ(hostnor_Read16(kVolume), 0xFFFF);
}

TEST_F(HostNor, SmallTopSectorsEraseSeparately) {
  poke(0x7F0000, 0);
  poke(0x7F8000, 0);
  unlockSector(0x7F8000);
  erase(0x7F8000);
  waitToggle(0x7F8000);
  EXPECT_TRUE(sectorIs(0x7F8000, 0xFFFF));
  EXPECT_EQ(peek(0x7F0000), 0);
}

TEST_F(HostNor, StatusRegisterCommandSet) {
  const u32 a = 0x790000;
  // Locked: program and erase end with errors; 0x50 clears them.
  hostnor_Write16(a, 0x40);
  hostnor_Write16(a, 0x0000);
  // Ready, program error and block locked: 0x92. The refusal shows at the first read, with no busy
  // phase to poll through.
  EXPECT_EQ(hostnor_Read16(a), 0x80 | 0x10 | 0x02);
  hostnor_Write16(a, 0x50);
  hostnor_Write16(a, 0x20);
  hostnor_Write16(a, 0xD0);
  EXPECT_EQ(hostnor_Read16(a), 0x80 | 0x20 | 0x02);
  hostnor_Write16(a, 0x50);
  // Clearing removes the error bits but stays in status mode; reads return data only after 0xFF.
  EXPECT_EQ(hostnor_Read16(a), 0x80);
  // Unlock, program, read back.
  hostnor_Write16(a, 0x60);
  hostnor_Write16(a, 0xD0);
  EXPECT_FALSE(hostnor_IsSectorLocked(a));
  hostnor_Write16(a + 2, 0x40);
  hostnor_Write16(a + 2, 0xBEEF);
  // The status belongs to the bank, so it can be read at another word than the one being
  // programmed.
  EXPECT_EQ(hostnor_Read16(a), 0x00) << "busy";
  u32 n = 0;
  while ((hostnor_Read16(a) & 0x80) == 0) ++n;
  EXPECT_GT(n, 0u);
  EXPECT_EQ(hostnor_Read16(a), 0x80);
  hostnor_Write16(a, 0xFF);
  EXPECT_EQ(hostnor_Read16(a + 2), 0xBEEF);
  // A bit from 0 to 1 is a program error.
  hostnor_Write16(a + 2, 0x40);
  hostnor_Write16(a + 2, 0xFFFF);
  while ((hostnor_Read16(a) & 0x80) == 0) {
  }
  // Bit 1 stays clear this time because the block is unlocked; only the 0 to 1 change is at fault.
  EXPECT_EQ(hostnor_Read16(a), 0x80 | 0x10);
  hostnor_Write16(a, 0x50);
  // Erase.
  hostnor_Write16(a, 0x20);
  hostnor_Write16(a, 0xD0);
  while ((hostnor_Read16(a) & 0x80) == 0) {
  }
  EXPECT_EQ(hostnor_Read16(a), 0x80);
  hostnor_Write16(a, 0xFF);
  EXPECT_TRUE(sectorIs(a, 0xFFFF));
  // A bad second cycle is a command sequence error.
  hostnor_Write16(a, 0x20);
  hostnor_Write16(a, 0x33);
  // 0x33 is not the confirm value 0xD0, so both error bits are set together, giving 0xB0, and no
  // erase starts.
  EXPECT_EQ(hostnor_Read16(a), 0x80 | 0x30);
  // The program of 0xBEEF and the one confirmed erase on the unlocked block.
  EXPECT_EQ(hostnor_OperationCount(), 2u);
}

TEST_F(HostNor, AutoselectGivesIdentifiers) {
  hostnor_Write16(0xAAA, 0xAA);
  hostnor_Write16(0x554, 0x55);
  hostnor_Write16(0xAAA, 0x90);
  // Byte addresses 0 and 2 are words 0 and 1; the values are the defaults of t_hostnor_Config.
  EXPECT_EQ(hostnor_Read16(0), 0x0001);
  EXPECT_EQ(hostnor_Read16(2), 0x227E);
  hostnor_Write16(0, 0xF0);
  EXPECT_EQ(hostnor_Read16(0), 0xFFFF);
  EXPECT_EQ(hostnor_Read16(2), 0xFFFF);
}

TEST_F(HostNor, UnlockCyclesAtWrongAddressesDoNothing) {
  // The sector is unlocked first so that a lock cannot be the reason why nothing is programmed.
  unlockSector(kParam);
  // Byte address 0xAAC is word 0x556, so the sequence never begins and the following writes form
  // no command.
  hostnor_Write16(0xAAC, 0xAA);  // not word 0x555
  hostnor_Write16(0x554, 0x55);
  hostnor_Write16(0xAAA, 0xA0);
  hostnor_Write16(kParam, 0x0000);
  EXPECT_EQ(hostnor_Read16(kParam), 0xFFFF);
  EXPECT_EQ(hostnor_OperationCount(), 0u);
}

// The hook is a plain function pointer without a context argument, so the count has to live
// outside the test.
int g_Cuts;
void countCut() { ++g_Cuts; }

TEST_F(HostNor, PowerCutDuringProgramLeavesSomeBitsAndRefusesAccessUntilPowerOn) {
  for (u64 seed : {1u, 2u, 3u, 17u, 99u}) {
    SCOPED_TRACE(seed);
    // The image is kept from seed to seed, while the counters start again, which the check for two
    // refused accesses below relies on.
    ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
    g_Cuts = 0;
    hostnor_SetPowerCutHook(countCut);
    // Each seed gets its own words, so its programs start from 0xFFFF; seed 17 uses kParam + 0x44
    // and the words at + 0x46 and + 0x144.
    u32 a = kParam + static_cast<u32>(seed) * 4;
    unlockSector(a);
    program(a, 0x1111);
    waitToggle(a);
    // One more operation may complete; the one after it is cut.
    hostnor_ArmPowerCut(1, seed);
    program(a + 0x100, 0x2222);  // completes
    waitToggle(a);
    program(a + 2, 0x0000);      // interrupted
    EXPECT_FALSE(hostnor_IsPowered());
    EXPECT_EQ(g_Cuts, 1);
    EXPECT_EQ(hostnor_Read16(a), 0x0000);
    hostnor_Write16(0xAAA, 0xAA);
    // One read and one write since the cut.
    EXPECT_EQ(hostnor_RefusedAccessCount(), 2u);
    u8 b[2];
    EXPECT_FALSE(hostnor_Peek(a, b, 2));
    ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
    EXPECT_EQ(peek(a), 0x1111);
    EXPECT_EQ(peek(a + 0x100), 0x2222);
    u16 w = peek(a + 2);
    EXPECT_NE(w, 0xFFFF) << "some bits programmed";
    EXPECT_NE(w, 0x0000) << "not all of them";
    EXPECT_TRUE(hostnor_IsSectorLocked(a)) << "locked again after power on";
    hostnor_PowerOff();
  }
}

TEST_F(HostNor, PowerCutDuringEraseLeavesSectorNeitherErasedNorIntact) {
  struct Case {
    u16 fill;
    u64 seed;
  } cases[] = {{0x0000, 1}, {0x0000, 5}, {0xFFFF, 2}, {0x5A5A, 3}, {0x5A5A, 8}, {0x1234, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
    std::vector<u8> fill(0x10000);
    for (size_t i = 0; i < fill.size(); i += 2) {
      fill[i] = static_cast<u8>(c.fill >> 8);
      fill[i + 1] = static_cast<u8>(c.fill);
    }
    ASSERT_TRUE(hostnor_Poke(kVolume, fill.data(), 0x10000));
    ASSERT_TRUE(hostnor_Poke(kVolume + 0x10000, fill.data(), 0x10000));
    unlockSector(kVolume);
    hostnor_ArmPowerCut(0, c.seed);
    erase(kVolume);
    // An armed cut has already happened when the last command cycle returns, so no time needs to
    // pass.
    EXPECT_FALSE(hostnor_IsPowered());
    ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
    EXPECT_FALSE(sectorIs(kVolume, 0xFFFF));
    std::vector<u8> now(0x10000);
    ASSERT_TRUE(hostnor_Peek(kVolume, now.data(), 0x10000));
    EXPECT_NE(now, fill) << "not intact";
    ASSERT_TRUE(hostnor_Peek(kVolume + 0x10000, now.data(), 0x10000));
    EXPECT_EQ(now, fill) << "the next sector is untouched";
    hostnor_PowerOff();
  }
}

TEST_F(HostNor, CutWhileEraseRunsKeepsProgressAndCompletedEraseStays) {
  poke(kVolume, 0x0000);
  poke(kParam, 0x0000);
  unlockSector(kVolume);
  unlockSector(kParam);
  erase(kParam);
  // 800 ms exceeds the 700 ms of an erase, so its end comes as a clock event without a single
  // status read. The second erase can then start.
  advance(800'000'000);  // done, nobody looked
  erase(kVolume);
  // Half of the erase time, so the cut finds the sector partly done.
  advance(350'000'000);
  hostnor_CutPower();
  ASSERT_TRUE(hostnor_PowerOn(m_Path.c_str()));
  EXPECT_TRUE(sectorIs(kParam, 0xFFFF));
  EXPECT_FALSE(sectorIs(kVolume, 0xFFFF));
  EXPECT_FALSE(sectorIs(kVolume, 0x0000));
}

TEST_F(HostNor, InjectedFailureShowsDq5UntilReset) {
  unlockSector(kParam);
  // Only the next operation fails; the program at the end of the test must succeed again.
  hostnor_ArmFailure(0, 1, 4);
  program(kParam, 0x0000);
  u16 r = 0;
  // The limit of 100 reads keeps the test from hanging if DQ5 never shows.
  for (int i = 0; i < 100 && (r & 0x20) == 0; ++i) r = hostnor_Read16(kParam);
  EXPECT_EQ(r & 0x20, 0x20);
  EXPECT_NE((hostnor_Read16(kParam) ^ hostnor_Read16(kParam)) & 0x40, 0);
  EXPECT_EQ(hostnor_Read16(0x100000), 0xFFFF) << "other bank reads data";
  hostnor_Write16(kParam, 0xF0);
  u16 w = hostnor_Read16(kParam);
  // Part of the bits were programmed before the failure and stay so after the reset.
  EXPECT_NE(w, 0xFFFF);
  EXPECT_NE(w, 0x0000);
  // The next program works.
  program(kParam + 2, 0x0000);
  waitToggle(kParam);
  EXPECT_EQ(hostnor_Read16(kParam + 2), 0x0000);
}

// ---- Claiming an image ------------------------------------------------------

class ImageClaim : public ::testing::Test {
 protected:
  void SetUp() override {
    char vl_Dir[] = "/tmp/hostnor_claimXXXXXX";
    ASSERT_NE(mkdtemp(vl_Dir), nullptr);
    m_Dir = vl_Dir;
  }
  void TearDown() override {
    for (const std::string& f : m_Files) {
      // An entry may be a file, a directory or absent. Both removals are tried, and the one that
      // does not fit fails without effect.
      chmod(f.c_str(), 0644);
      unlink(f.c_str());
      rmdir(f.c_str());
    }
    rmdir(m_Dir.c_str());
  }
  // A file of that size and mode in the test's directory.
  std::string file(const char* vp_Name, long vp_Size, mode_t vp_Mode = 0644) {
    std::string vl_Path = m_Dir + "/" + vp_Name;
    FILE* f = fopen(vl_Path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      if (vp_Size > 0) {
        // Only the last byte is written; the gap before it reads as zeros. A size of 0 skips this
        // and leaves the file empty.
        fseek(f, vp_Size - 1, SEEK_SET);
        fputc(0xFF, f);
      }
      fclose(f);
    }
    // The mode is set after writing, so that 0444 does not hinder the write, and chmod is not
    // subject to the umask.
    chmod(vl_Path.c_str(), vp_Mode);
    m_Files.push_back(vl_Path);
    return vl_Path;
  }
  std::string m_Dir;
  std::vector<std::string> m_Files;
};

TEST_F(ImageClaim, WhatCannotBeAnImageIsRefusedWithTheReasonAndLeftAsItWas) {
  const std::string vl_Dir = m_Dir + "/sub";
  mkdir(vl_Dir.c_str(), 0755);
  m_Files.push_back(vl_Dir);
  struct Case {
    std::string path;
    bool read_only;
    const char* reason;
  } const k_Cases[] = {
      {file("short.img", HOSTNOR_SIZE - 2), false, "has 8388606 bytes"},
      {file("long.img", 2 * HOSTNOR_SIZE), false, "has 16777216 bytes"},
      {vl_Dir, false, "is a directory"},
      {"/dev/null", false, "is not a regular file"},
      {m_Dir + "/missing/flash.img", false, "cannot create: No such file or directory"},
      {m_Dir + "/absent.img", true, "No such file or directory"},
      {file("empty.img", 0), true, "is empty"},
      // Refused by its mode, also for root.
      {file("ro.img", HOSTNOR_SIZE, 0444), false, "is read-only"},
  };
  // Each refusal must name the path and the reason, and must neither create a missing file nor
  // resize an existing one.
  for (const Case& c : k_Cases) {
    std::string vl_Why;
    struct stat vl_Before {};
    const bool vl_Existed = stat(c.path.c_str(), &vl_Before) == 0;
    EXPECT_FALSE(hostnor_ClaimImage(c.path.c_str(), c.read_only, &vl_Why)) << c.path;
    EXPECT_NE(vl_Why.find(c.path + ": " + c.reason), std::string::npos) << vl_Why;
    struct stat vl_After {};
    EXPECT_EQ(stat(c.path.c_str(), &vl_After) == 0, vl_Existed) << c.path;
    // The size is compared for regular files only; it tells nothing useful for the directory or
    // the device.
    if (vl_Existed && S_ISREG(vl_Before.st_mode)) {
      EXPECT_EQ(vl_After.st_size, vl_Before.st_size) << c.path;
    }
  }
}

TEST_F(ImageClaim, ReadOnlyImageRunsWithoutItsFileEverChanging) {
  const std::string vl_Path = file("ro.img", HOSTNOR_SIZE, 0444);
  std::string vl_Why;
  ASSERT_TRUE(hostnor_ClaimImage(vl_Path.c_str(), true, &vl_Why)) << vl_Why;
  t_hostnor_Config vl_Config;
  vl_Config.v_ReadOnly = true;
  ASSERT_TRUE(hostnor_PowerOn(vl_Path.c_str(), vl_Config));
  const u8 k_Value[2] = {0xAB, 0xCD};
  ASSERT_TRUE(hostnor_Poke(kParam, k_Value, 2));
  u8 vl_Seen[2] = {};
  ASSERT_TRUE(hostnor_Peek(kParam, vl_Seen, 2));
  EXPECT_EQ(vl_Seen[0], 0xAB);  // the handset sees its change
  hostnor_PowerOff();
  FILE* f = fopen(vl_Path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, kParam, SEEK_SET);
  // The file was made by writing just its last byte, so this offset reads 0x00 unless the poke had
  // reached the file.
  EXPECT_EQ(fgetc(f), 0x00);  // the file does not
  fclose(f);
}

TEST_F(ImageClaim, AMissingImageIsCreatedAndASecondClaimIsRefusedFromAnyProcess) {
  const std::string vl_Path = m_Dir + "/fresh.img";
  m_Files.push_back(vl_Path);
  std::string vl_Why;
  ASSERT_TRUE(hostnor_ClaimImage(vl_Path.c_str(), false, &vl_Why)) << vl_Why;
  // The first claim is still held, since it lasts as long as the process, so even its owner cannot
  // claim the file again.
  EXPECT_FALSE(hostnor_ClaimImage(vl_Path.c_str(), false, &vl_Why));
  EXPECT_EQ(vl_Why, vl_Path + ": is in use by another runner");
  const pid_t vl_Child = fork();
  ASSERT_GE(vl_Child, 0);
  if (vl_Child == 0) {
    std::string vl_ChildWhy;
    // The child reports through its exit code, 0 when refused. It asks for read-only use to show
    // that this is no way around the lock. _exit leaves without running the test program's exit
    // handlers a second time.
    _exit(hostnor_ClaimImage(vl_Path.c_str(), true, &vl_ChildWhy) ? 1 : 0);
  }
  int vl_Status = 0;
  ASSERT_EQ(waitpid(vl_Child, &vl_Status, 0), vl_Child);
  // A child ended by a signal does not count as a refusal, hence the check of WIFEXITED first.
  EXPECT_TRUE(WIFEXITED(vl_Status) && WEXITSTATUS(vl_Status) == 0) << "the other process got the image";
}

}  // namespace
