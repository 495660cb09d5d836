// The file system's flash work as FMM's requests, on the running FMM
// process, next to the parameter store's own flash work.
#include <algorithm>
#include <functional>
#include <string>

#include "ffsrig.h"
#include "hfd0int.h"
#include "hfdtest.h"
#include "rtke.h"
#include "rtktest.h"
#include "tffsal.h"

namespace {

constexpr u8 kFsTask = 20;
constexpr u8 kFsPrio = 150;  // below FMM's

// v_Task is the task that was running when the trace point fired; the first test uses it to show
// that the requests came from the file-system task.
struct t_Seen {
  t_OperationType v_Op;
  u8 v_Task;
};
std::vector<t_Seen> g_Sent;

// Within the two bounds only codes whose low three bits are 3 are logged, so other messages in
// that range do not inflate the counts.
void Trace(t_MsgHeader* pp_Msg) {
  t_OperationType op = pp_Msg->v_OperationType;
  if (op >= MOBI_TFFS_READ_PAGE_REQ && op <= MOBI_TFFS_PAGE_ERASE_CHK_REQ && (op & 7) == 3) {
    g_Sent.push_back({op, RtkCurrentTask()});
  }
}

// States are told apart by descriptor address, so callers compare the result with s_FMM_Idle,
// s_FMM_Busy or s_EraseTimer directly.
const t_OperationDescriptor* FmmState() {
  const t_OperationDescriptor* p = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_FMM, 0, &p);
  return p;
}

// A non-null p_FirstEnv means that something is queued on the completion semaphore at this moment;
// it has to be sampled while the request is still open.
bool CallerWaitsOnDone() { return a_SemDescTable[TFFSAL_SEM_DONE].p_FirstEnv != nullptr; }

// Counts over the whole log since SetUp, so requests sent while mounting are included.
size_t Count(t_OperationType op) {
  size_t n = 0;
  for (const t_Seen& s : g_Sent) n += s.v_Op == op;
  return n;
}

// The i / 251 term keeps the bytes from repeating every 256: i * 7 alone does, but byte 256 is
// seed + 1792 + 1, which is seed + 1 in a u8. A 256-byte chunk read back from the wrong place
// therefore shows up.
std::string Pattern(size_t n, u8 seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
  return s;
}

// Writes in pieces of 300 bytes, which do not line up with 256-byte boundaries; 5000 bytes make 16
// full pieces and one of 200. The file is closed even after a failed write, because the close
// stands left of the &&.
bool WriteFile(const char* name, const std::string& data) {
  int fd = ffsr_Open(name, O_CREAT_FFS | O_TRUNC_FFS | O_RDWR_FFS);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t at = 0; at < data.size() && ok; at += 300) {
    u32 n = static_cast<u32>(std::min<size_t>(300, data.size() - at));
    ok = ffsr_Write(fd, data.data() + at, n) == static_cast<s32>(n);
  }
  return ffsr_Close(fd) == 0 && ok;
}

// Four consecutive values, so a copy found in flash can be matched to one particular save. The
// block belongs to section 15, where the tests find it at offset 100.
void SaveSettings(u8 value) {
  u8 data[4] = {value, static_cast<u8>(value + 1), static_cast<u8>(value + 2),
                static_cast<u8>(value + 3)};
  hfd2_31SaveBlockNameInRamImage(0x0F02, data);
}

class FileRequestsTest : public PstoreTest {
 protected:
  void SetUp() override {
    PstoreTest::SetUp();
    g_Sent.clear();
    hfdtest_Start();
    p_RtkProcessTracePoint2 = Trace;
  }
  void TearDown() override {
    p_RtkProcessTracePoint2 = nullptr;
    PstoreTest::TearDown();
  }

  // Runs pp_Body in the file-system task and ticks until it has ended;
  // pp_EachTick runs between ticks. False when it has not ended in time.
  bool RunFs(std::function<void()> pp_Body, std::function<void()> pp_EachTick = {},
             u32 vp_MaxTicks = 6000) {
    // Static because the task's entry is a lambda without captures and can reach the body and the
    // flag no other way.
    static bool s_Done;
    static std::function<void()> s_Body;
    s_Done = false;
    s_Body = std::move(pp_Body);
    // The task is created once per test and then parks on semaphore 61 after each body. Later
    // calls only swap the body and release it, so the flag and the body must be set first, and the
    // test must initialise semaphore 61 at 0 before its first call.
    if (!m_Spawned) {
      m_Spawned = true;
      EXPECT_EQ(rtktest_SpawnTask(kFsTask, kFsPrio,
                                  [] {
                                    for (;;) {
                                      s_Body();
                                      s_Done = true;
                                      RtkSemConsume(61);
                                    }
                                  }),
                RTK_OK);
    } else {
      RtkSemProduce(61);
    }
    // Lets the body start before the first tick. If it already ends here, the loop is skipped and
    // pp_EachTick never runs.
    rtktest_RunFor(1'000);
    for (u32 i = 0; i < vp_MaxTicks && !s_Done; ++i) {
      if (pp_EachTick) pp_EachTick();
      hfdtest_Tick();
    }
    if (!s_Done) {
      ADD_FAILURE() << "file-system task still running after " << g_Sent.size() << " requests";
      for (u32 c : hfdtest_Reports()) ADD_FAILURE() << "report " << std::hex << c;
    }
    return s_Done;
  }

  // A member, not a static: each test has a new fixture object and spawns its own task.
  bool m_Spawned = false;
};

TEST_F(FileRequestsTest, FileWriteRunsItsFlashWorkInFmmWhileTheCallerWaits) {
  RtkInitSem(61, 0, 1);
  hfdtest_Poke(0x6B0010, {0x00, 0x12});  // old contents: formatting erases
  hfdtest_Poke(0x700000, {0x34});
  bool waited_on_erase = false;
  bool mounted = false;
  ASSERT_TRUE(RunFs([&] { mounted = ffsr_Boot({.v_Attach = true}); },
                    [&] {
                      // One sighting between ticks is enough, hence the |=.
                      if (FmmState() == s_EraseTimer) waited_on_erase |= CallerWaitsOnDone();
                    }));
  ASSERT_TRUE(mounted);
  // Formatting erases the volume's blocks, one timer-driven erase at a time.
  EXPECT_GE(Count(MOBI_TFFS_ERASE_BLOCK_REQ), 1u);
  EXPECT_TRUE(waited_on_erase);
  EXPECT_EQ(FmmState(), s_FMM_Idle);

  std::string data = Pattern(5000, 3), back;
  bool written = false, read = false;
  size_t before = g_Sent.size();
  u32 ops = hostnor_OperationCount();
  ASSERT_TRUE(RunFs([&] {
    written = WriteFile("log", data);
    read = ffsr_Remount(false) == 1 && ffsr_ReadAll("log", &back);
  }));
  EXPECT_TRUE(written);
  EXPECT_TRUE(read);
  EXPECT_EQ(back, data);
  EXPECT_GT(hostnor_OperationCount(), ops);
  ASSERT_GT(g_Sent.size(), before);
  EXPECT_GE(Count(MOBI_TFFS_WRITE_PAGE_REQ) + Count(MOBI_TFFS_WRITE_BYTE_REQ), 20u);
  EXPECT_GE(Count(MOBI_TFFS_READ_PAGE_REQ), 1u);
  for (const t_Seen& s : g_Sent) EXPECT_EQ(s.v_Task, kFsTask) << std::hex << s.v_Op;
  // A count left over here would let the next request's wait end before its work was done.
  EXPECT_EQ(a_SemDescTable[TFFSAL_SEM_DONE].v_CurrentValue, 0);
  EXPECT_FALSE(hfdtest_Reported(DIN_GD_BLOCKING, DTF_GD_WRITE_PAGE));
}

TEST_F(FileRequestsTest, ParameterSavesAndFileWritesInterleave) {
  RtkInitSem(61, 0, 1);
  RtkInitSem(62, 0, 1);
  bool mounted = false;
  ASSERT_TRUE(RunFs([&] { mounted = ffsr_Boot({.v_Attach = true}); }));
  ASSERT_TRUE(mounted);
  // One chunk of the file per tick; saves in bursts, so that write-behind
  // flushes fall between the chunks.
  static std::string s_A = Pattern(150 * 256, 1), s_B = Pattern(3000, 9);
  static bool s_Ok;
  std::string back_a, back_b;
  u32 tick = 0;
  u8 value = 0x10;
  u32 saves = 0;
  u32 flushes_between = 0;
  size_t sent_at_flush = 0;
  ASSERT_TRUE(RunFs(
      [&] {
        s_Ok = WriteFile("b", s_B);
        int fd = ffsr_Open("a", O_CREAT_FFS | O_RDWR_FFS);
        s_Ok = s_Ok && fd >= 0;
        for (size_t at = 0; s_Ok && at < s_A.size(); at += 256) {
          // Takes one release per tick, so the 150 chunks are spread over the ticks instead of
          // being written in one go.
          RtkSemConsume(62);
          s_Ok = ffsr_Write(fd, s_A.data() + at, 256) == 256;
        }
        s_Ok = ffsr_Close(fd) == 0 && s_Ok && ffsr_Remount(false) == 1 &&
               ffsr_ReadAll("a", &back_a) && ffsr_ReadAll("b", &back_b);
      },
      [&] {
        ++tick;
        // Saves in the first 8 of every 40 ticks: 7 in ticks 1 to 7, 8 in ticks 40 to 47, and the
        // sixteenth, which the check below needs, at tick 80.
        if (tick % 40 < 8) {
          SaveSettings(value);
          value = static_cast<u8>(value + 4);
          ++saves;
        }
        if (a_FlashUpdateTable[15] == 0 && sent_at_flush != g_Sent.size() && tick > 40) {
          ++flushes_between;
          sent_at_flush = g_Sent.size();
        }
        RtkSemProduce(62);
      }));
  EXPECT_TRUE(s_Ok);
  EXPECT_EQ(back_a, s_A);
  EXPECT_EQ(back_b, s_B);
  EXPECT_GE(saves, 16u);
  EXPECT_GE(flushes_between, 2u);
  // Gives the write-behind of the last burst time to reach flash before the copy is read.
  hfdtest_Tick(30);
  // value has already moved on by 4 after the last save.
  u8 last = static_cast<u8>(value - 4);
  std::vector<u8> copy = hfdtest_Peek(a_AddressValidSection[15], hfd_Size(15));
  EXPECT_EQ(std::vector<u8>(copy.begin() + 100, copy.begin() + 104),
            (std::vector<u8>{last, static_cast<u8>(last + 1), static_cast<u8>(last + 2),
                             static_cast<u8>(last + 3)}));
  EXPECT_EQ(rtk_GetBe32(&copy[4]), HEE_SIGNATURE);
  // Byte 0 of a section is the sum, modulo 256, of all bytes after it.
  u8 sum = 0;
  for (size_t i = 1; i < copy.size(); ++i) sum = static_cast<u8>(sum + copy[i]);
  EXPECT_EQ(copy[0], sum);
  EXPECT_EQ(a_FlashUpdateTable[15], 0);
}

TEST_F(FileRequestsTest, RequestDuringACompactionIsAnsweredWhenItHasFinished) {
  RtkInitSem(61, 0, 1);
  bool mounted = false;
  std::string data = Pattern(700, 5), back;
  ASSERT_TRUE(RunFs([&] { mounted = ffsr_Boot({.v_Attach = true}) && WriteFile("f", data); }));
  ASSERT_TRUE(mounted);
  u8 value = 1;
  // Each round adds a copy to logical sector 3 until fewer than 10624 bytes are free, so that the
  // next save no longer fits.
  while (a_DefineSector[3].v_FreeSize >= 10620 + 4) {
    SaveSettings(value++);
    hfdtest_Tick(29);
  }
  SaveSettings(0x77);
  hfdtest_Tick(29);  // the flush compacts: FMM waits for the old sector's erase
  // Without a compaction under way here, the rest of the test would show nothing.
  ASSERT_EQ(FmmState(), s_FMM_Busy);
  bool read = false;
  u32 busy_ticks = 0;
  ASSERT_TRUE(RunFs([&] { read = ffsr_Remount(false) == 1 && ffsr_ReadAll("f", &back); },
                    [&] {
                      if (FmmState() == s_FMM_Busy) {
                        ++busy_ticks;
                        EXPECT_TRUE(CallerWaitsOnDone());
                      }
                    }));
  // Shows that the request really was held up by the erase and did not just meet its last few
  // ticks.
  EXPECT_GT(busy_ticks, 50u);
  EXPECT_TRUE(read);
  EXPECT_EQ(back, data);
  EXPECT_EQ(FmmState(), s_FMM_Idle);
  // Read from flash, not from RAM: the save that set off the compaction is in the section's valid
  // copy.
  EXPECT_EQ(hfdtest_Peek(a_AddressValidSection[15] + 100, 1)[0], 0x77);
}

}  // namespace
