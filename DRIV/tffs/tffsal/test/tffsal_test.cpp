#include "tffsal.h"

#include <gtest/gtest.h>

#include <vector>

#include "din3gd.h"
#include "hostcpu.h"
#include "hostnor.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

class Tffsal : public RtkTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, then the pools, since mallocAL takes its blocks from them.
    RtkTest::SetUp();
    Rtk50_0StartPools();
    din3_GdClearReports();
    for (auto& e : tffsenv) e = {};
    TAT_Mode = 0;
    tffsal_SetFmmPost(nullptr);
    ASSERT_TRUE(hostnor_PowerOn(nullptr));
    ASSERT_TRUE(hostnor_AttachBus());
  }
  void TearDown() override {
    // The hook is a global, so a test that installs one must not leave it to the next.
    tffsal_SetFmmPost(nullptr);
    hostnor_PowerOff();
  }
  // Looks through all reports since the last clear, so it tells that a code was reported but not
  // by which call.
  static bool reported(u32 code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i) {
      if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
    }
    return false;
  }
  static u8 peek(u32 a) {
    u8 b = 0;
    EXPECT_TRUE(hostnor_Peek(a, &b, 1));
    return b;
  }
};

TEST_F(Tffsal, TasksKeepTheirOwnDirectoryAndError) {
  tffsal_SetErrno(5);
  FsSaveCWD(7, 8);
  // The checks after this call need task 5 to have finished already, as nothing else here lets it
  // run.
  rtktest_SpawnTask(5, 100, [] {
    u32 a = 1, b = 1;
    FsReadCWD(&a, &b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(tffsal_Errno(), 0);
    FsSaveCWD(1, 2);
    tffsal_SetErrno(22);
  });
  u32 a, b;
  FsReadCWD(&a, &b);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 8u);
  EXPECT_EQ(tffsal_Errno(), 5);
  // Reading the table directly shows that the entry index is the task number.
  EXPECT_EQ(tffsenv[5].cwd[0], 1u);
  EXPECT_EQ(tffsenv[5].cwd[1], 2u);
  EXPECT_EQ(tffsenv[5].error, 22);
  u16 u, g;
  FsGetId(&u, &g);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(g, 1);
}

TEST_F(Tffsal, SemaphoresByName) {
  // 14 is the number listed beside "FFS_0003" in a_ListOfSems, not a position in that table.
  EXPECT_EQ(semCreate("FFS_0003", 1, 0), 14);
  EXPECT_EQ(a_SemDescTable[14].v_CurrentValue, 1);
  EXPECT_EQ(semCreate("FSYS_SEM", 1, 0), 8);
  EXPECT_EQ(semCreate("FLASH_SEM", 1, 0), 9);
  EXPECT_EQ(semPend(9, 0), 0);
  EXPECT_EQ(a_SemDescTable[9].v_CurrentValue, 0);
  semPost(9);
  EXPECT_EQ(a_SemDescTable[9].v_CurrentValue, 1);
  // No report up to here, so the calls above succeeded without a defense.
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // One past the last name in the table, "FFS_0007".
  semCreate("FFS_0008", 1, 0);
  EXPECT_TRUE(reported(TFFSAL_GD_SEM_NAME));
  // Name and mode are valid here, so only the count can be refused; the next call does the same
  // for the mode.
  semCreate("FFS_0000", -1, 0);
  EXPECT_TRUE(reported(TFFSAL_GD_SEM_COUNT));
  semCreate("FFS_0000", 1, 2);
  EXPECT_TRUE(reported(TFFSAL_GD_SEM_MODE));
}

TEST_F(Tffsal, PackedTime) {
  // The values are year, month, day, one that packing ignores, hour, minute and seconds. In the
  // first row 2026 gives 46 and 59 seconds give 29.
  struct Case {
    t_ClkDateTime now;
    u32 packed;
  } cases[] = {
      {{26, 12, 13, 0, 19, 5, 59}, 19u | 5u << 5 | 29u << 11 | 46u << 16 | 12u << 22 | 13u << 27},
      {{49, 1, 31, 0, 0, 0, 0}, 69u << 16 | 1u << 22 | 31u << 27},  // 2049
      {{99, 6, 1, 0, 23, 59, 0}, 19u << 16 | 6u << 22 | 1u << 27 | 23u | 59u << 5},
      {{26, 12, 13, 0, 24, 0, 0}, 0},   // hour out of range
      {{26, 12, 13, 0, 1, 60, 0}, 0},   // minute
      {{26, 12, 13, 0, 1, 1, 60}, 0},   // seconds
      {{26, 13, 13, 0, 1, 1, 1}, 0},    // month
      {{26, 12, 32, 0, 1, 1, 1}, 0},    // day
      {{80, 12, 1, 0, 1, 1, 1}, 0},     // 1980 is not after 1980
  };
  for (const Case& c : cases) EXPECT_EQ(tffsal_PackTime(c.now), c.packed) << int(c.now.v_Year);
  EXPECT_EQ(timeAL(nullptr), 0u);  // no clock installed
  // Six seconds are stored as 3, and the year 26 as 46.
  tffsal_SetClock([](t_ClkDateTime* p) { *p = {26, 1, 2, 0, 3, 4, 6}; });
  EXPECT_EQ(timeAL(nullptr), 3u | 4u << 5 | 3u << 11 | 46u << 16 | 1u << 22 | 2u << 27);
  // The fixture does not reset the clock, so the test removes it itself.
  tffsal_SetClock(nullptr);
}

TEST_F(Tffsal, NamesThatLeaveTheirDirectoryAreRefused) {
  // "..." is an ordinary name, since only one or two dots are special. "a/.." appears twice to
  // show the effect of ignoreLast, and "../a" shows that it spares the last component only.
  struct Case {
    const char* name;
    int ignoreLast;
    int refused;
  } cases[] = {
      {"a", 0, 0},     {"a.b", 0, 0},   {"...", 0, 0},  {"/app/x", 0, 0}, {"..", 0, 1},
      {".", 0, 1},     {"a/../b", 0, 1}, {"a/..", 0, 1}, {"a/..", 1, 0},   {"../a", 1, 1},
      {"a//b", 0, 1},  {"", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(InvalidNameFFS(c.name, c.ignoreLast), c.refused) << c.name;
  EXPECT_EQ(InvalidNameFFS(nullptr, 0), 1);
}

TEST_F(Tffsal, MemoryComesFromTheFileSystemPool) {
  // Use is compared with this starting level, so a block that is not given back shows at the end.
  u32 base = tffsal_MemInUse();
  void* a = mallocAL(100);
  void* b = callocAL(10, 30);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (u32 i = 0; i < 300; ++i) EXPECT_EQ(static_cast<u8*>(b)[i], 0);
  // A marker to prove that reallocAL copies the old contents; growing from 100 to 4000 bytes
  // forces a new block.
  static_cast<u8*>(a)[0] = 0x5A;
  void* a2 = reallocAL(a, 4000);
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(static_cast<u8*>(a2)[0], 0x5A);
  freeAL(b);
  freeAL(a2);
  EXPECT_EQ(tffsal_MemInUse(), base);
  void* big = mallocAL(400 * 1024);
  EXPECT_NE(big, nullptr);
  // At least, not equal: the pool block also holds the head and the alignment reserve.
  EXPECT_GE(tffsal_MemInUse(), base + 400 * 1024);
  freeAL(big);
  EXPECT_TRUE(rtktest_Reports().empty());
  // Comes last because the failed request leaves a kernel report, and the check above needs the
  // list empty.
  EXPECT_EQ(mallocAL(1u << 20), nullptr);  // more than the pool holds
  EXPECT_FALSE(rtktest_Reports().empty());
}

TEST_F(Tffsal, FlashCallbacks) {
  // An even address, so this byte and the next are the two halves of one flash word.
  const u32 a = 0x6A0010;
  // An unchanged operation count proves that writing 0xFF returns before the flash is used.
  u32 ops = hostnor_OperationCount();
  EXPECT_EQ(dtf0_0write_byte(a, 0xFF, nullptr), 0);  // nothing to do
  EXPECT_EQ(hostnor_OperationCount(), ops);
  EXPECT_EQ(dtf0_0write_byte(a, 0xF0, nullptr), 0);
  EXPECT_EQ(dtf0_0write_byte(a, 0x0F, nullptr), 0);  // the AND of both
  EXPECT_EQ(peek(a), 0x00);
  EXPECT_EQ(peek(a + 1), 0xFF);  // the other byte of the word unchanged
  // The second half is still 0xFF, so 0x5A is stored whole, and the 0x00 beside it is written back
  // unchanged.
  EXPECT_EQ(dtf0_0write_byte(a + 1, 0x5A, nullptr), 0);
  EXPECT_EQ(peek(a + 1), 0x5A);
  EXPECT_EQ(peek(a), 0x00);

  u8 page[256];
  for (u32 i = 0; i < 256; ++i) page[i] = static_cast<u8>(i);
  EXPECT_EQ(dtf0_4page_erased(0x6A0100, nullptr), 1);
  EXPECT_EQ(dtf0_1write_page(page, 0x6A0100, nullptr), 0);
  EXPECT_EQ(dtf0_4page_erased(0x6A0100, nullptr), 0);
  u8 back[256] = {};
  EXPECT_EQ(dtf0_2read_page(back, 0x6A0100, nullptr), 0);
  EXPECT_EQ(std::vector<u8>(back, back + 256), std::vector<u8>(page, page + 256));
  // A page that cannot be programmed (a bit from 0 to 1) stops the system.
  page[0] = 0xFF;
  EXPECT_EQ(dtf0_1write_page(page, 0x6A0100, nullptr), -1);
  EXPECT_TRUE(reported(DTF_GD_WRITE_PAGE));
}

// FMM's task: takes each posted request and runs its handler.
u16 g_Op;
// Points at the request on the requester's stack, which is valid until FMM's handler answers.
t_TFFSData* g_Req;
// Records the order of events across the two tasks.
std::vector<const char*> g_Log;

// Stands in for sending a message. One slot is enough, because the requester does not post again
// before it has its answer.
void post(u16 op, t_TFFSData* req) {
  g_Op = op;
  g_Req = req;
  g_Log.push_back("posted");
  RtkSemProduce(60);
}

TEST_F(Tffsal, RequestsRunInFmmWhileTheCallerWaits) {
  // Both semaphores start at 0, so each task blocks until the other signals it.
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  RtkInitSem(60, 0, 1);
  g_Log.clear();
  tffsal_SetFmmPost(post);
  rtktest_SpawnTask(12, 50, [] {
    for (;;) {
      RtkSemConsume(60);
      g_Log.push_back("fmm");
      if (g_Op == MOBI_TFFS_WRITE_BYTE_REQ) htf0_2WriteByteReq(g_Req);
      if (g_Op == MOBI_TFFS_READ_PAGE_REQ) htf0_1ReadPageReq(g_Req);
      if (g_Op == MOBI_TFFS_PAGE_ERASE_CHK_REQ) htf0_5EraseCheckReq(g_Req);
    }
  });
  // Static, so that the lambdas can reach them without a capture.
  static int r1, r2, r3;
  static u8 buf[256];
  rtktest_SpawnTask(20, 100, [] {
    r1 = write_byte(0x6A0200, 0x12, nullptr);
    g_Log.push_back("answered");
    r2 = page_erased(0x6A0200, nullptr);
    r3 = read_page(buf, 0x6A0200, nullptr);
  });
  rtktest_RunUntilIdle();
  EXPECT_EQ(r1, 0);
  // The page now holds 0x12 in its first byte, so it is not erased.
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(r3, 0);
  EXPECT_EQ(buf[0], 0x12);
  // Stops the test before the log is indexed if fewer entries were made.
  ASSERT_GE(g_Log.size(), 3u);
  EXPECT_STREQ(g_Log[0], "posted");
  EXPECT_STREQ(g_Log[1], "fmm");
  EXPECT_STREQ(g_Log[2], "answered");
  // FMM's own file operations run at once.
  TAT_Mode = 1;
  u32 n = static_cast<u32>(g_Log.size());
  EXPECT_EQ(write_byte(0x6A0201, 0x34, nullptr), 0);
  // The log has not grown, so nothing was posted to FMM.
  EXPECT_EQ(g_Log.size(), n);
  EXPECT_EQ(peek(0x6A0201), 0x34);
}

TEST_F(Tffsal, StateTableRowsTakeTheRequestFromTheMessage) {
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  static u8 page[256];
  for (u32 i = 0; i < 256; ++i) page[i] = static_cast<u8>(255 - i);
  // A value the handlers do not return, so a missing answer cannot pass for success.
  s32 result = 7;
  t_tffsal_FmmReq msg{};
  msg.s_Header.v_Length = sizeof msg;
  msg.s_Header.v_OperationType = MOBI_TFFS_WRITE_PAGE_REQ;
  msg.s_Data = {page, nullptr, 0x6A0300, &result, 0, 0, 0};
  t_RtkObject obj{};
  // The object carries only the header's address; the handler has to find the request data behind
  // it.
  obj.u_ReceivedObj.p_MessageAddress = &msg.s_Header;
  EXPECT_EQ(htf0_3WritePageReqFsm(&obj), nullptr);  // FMM stays in its state
  EXPECT_EQ(result, 0);
  EXPECT_EQ(a_SemDescTable[TFFSAL_SEM_DONE].v_CurrentValue, 1);
  EXPECT_EQ(peek(0x6A0300), 255);
  EXPECT_EQ(peek(0x6A0301), 254);
  // Taken back to 0, as its maximum is 1 and the first answer has already raised it.
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  // No buffer is needed: the erase check reads the page into its own array.
  msg.s_Data = {nullptr, nullptr, 0x6A0300, &result, 0, 0, 0};
  EXPECT_EQ(htf0_5EraseCheckReqFsm(&obj), nullptr);
  EXPECT_EQ(result, 0);  // written, so not erased
  // The erase state answers only its timer and keeps everything else.
  EXPECT_EQ(s_EraseTimer[0].s_OperationType, MOBI_TFFS_ERASE_TIMER);
  EXPECT_EQ(s_EraseTimer[1].s_OperationType, RTK_OP_SAVE);
}

TEST_F(Tffsal, EraseAnsweredOnTimer) {
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  u8 b = 0;
  // Puts a 0x00 byte in the sector, so that the final 0xFF can only come from the erase.
  ASSERT_TRUE(hostnor_Poke(0x6B0000, &b, 1));
  s32 result = 7;
  t_TFFSData req{nullptr, nullptr, 0x6B0000, &result, 0, 0, 0};
  htf0_4EraseBlockReq(&req);
  EXPECT_EQ(result, 7);  // not answered before the timer
  u32 ticks = DTF_ERASE_FIRST_TICKS;
  u32 n = 0;
  // Lets simulated time pass until the erase is over. The deadline ends the loop should interrupts
  // keep coming.
  u64 t = hostcpu_Now() + 1'000'000'000;
  while (hostcpu_Now() < t && hostcpu_WaitForInterrupt()) {
  }
  ticks = htf0_6EraseTimerHandler();
  ++n;
  EXPECT_EQ(ticks, 0u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(a_SemDescTable[TFFSAL_SEM_DONE].v_CurrentValue, 1);
  EXPECT_EQ(peek(0x6B0000), 0xFF);

  // An erase that never ends: -1 after 50 retries.
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  result = 7;
  htf0_4EraseBlockReq(&req);
  // The calls follow each other without letting time pass, so the sector stays busy. The exact
  // count also needs the retry counter to have been cleared by the first erase.
  for (n = 0; n < DTF_ERASE_RETRIES; ++n) EXPECT_EQ(htf0_6EraseTimerHandler(), DTF_ERASE_RETRY_TICKS);
  EXPECT_EQ(result, 7);
  // One call past the limit: the handler gives up, asks for no more ticks and answers -1.
  EXPECT_EQ(htf0_6EraseTimerHandler(), 0u);
  EXPECT_EQ(result, -1);
}

}  // namespace
