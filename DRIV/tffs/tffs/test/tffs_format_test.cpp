#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ffsrig.h"
#include "hostnor.h"
#include "din3gd.h"
#include "hostcpu.h"
#include "tff0glob.h"

namespace {

std::vector<u8> peek(u32 a, u32 n) {
  std::vector<u8> b(n);
  EXPECT_TRUE(hostnor_Peek(a, b.data(), n));
  return b;
}

class FfsFormat : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ffsr_Boot()); }
  void TearDown() override {
    tffsal_SetFmmPost(nullptr);
    ffsr_Shutdown();
  }
};

TEST_F(FfsFormat, FreshVolumeLayout) {
  FlashGlob* v = ffsr_Volume();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->sect_sz, 256u);
  EXPECT_EQ(v->num_sects, 3584u);
  EXPECT_EQ(v->block_sects, 256u);
  EXPECT_EQ(v->hdr_sects, 1u);
  EXPECT_EQ(v->max_set_blocks, 1u);
  for (u32 b = 0; b < 14; ++b) {
    auto sig = peek(0x6A0000 + b * 0x10000 + 252, 4);
    EXPECT_EQ(std::string(sig.begin(), sig.end()), "TA12") << b;
    EXPECT_EQ(v->blocks[b].wear_count, 1u) << b;
  }
  // The control information starts in the first data sector of a block
  // of its own, marked by the bit of sector 1 in that block's header.
  u32 first = v->frst_ctrl_sect;
  ASSERT_EQ(first % 256, 1u);
  EXPECT_EQ(peek(0x6A0000 + (first / 256) * 0x10000, 1)[0], 0xBF);
  auto c = peek(0x6A0000 + first * 256, 256);
  EXPECT_EQ(rtk_GetBe32(&c[4]), v->seq_num);
  EXPECT_EQ(rtk_GetBe32(&c[8]), 20u);   // total entries
  EXPECT_EQ(rtk_GetBe32(&c[16]), 1u);   // next file number
  EXPECT_EQ(rtk_GetBe32(&c[20]), v->free_sect);
  EXPECT_EQ(rtk_GetBe32(&c[24]), 3583u);
  EXPECT_EQ(rtk_GetBe32(&c[28]), v->free_sects);
  for (u32 i = 36; i < 43; ++i) EXPECT_EQ(c[i], 0x00) << i;  // wear table
  EXPECT_EQ(std::string(&c[43], &c[47]), "TA12");
  EXPECT_EQ(rtk_GetBe32(&c[47]), v->free_ctrl_sect);
  EXPECT_EQ(c[51], 1);  // quotas
  EXPECT_EQ(c[52], 1);  // root directory
  // After the root (20 + 24 bytes and "app") and its common part (36),
  // 18 free entries, then the free list as one pair and the chain of the
  // control information itself.
  u32 p = 53 + 20 + 24 + 4;
  EXPECT_EQ(c[p], 2);
  p += 1 + 36 + 18;
  EXPECT_EQ(rtk_GetBe16(&c[p]), 3583);
  EXPECT_EQ(rtk_GetBe16(&c[p + 2]), 0xFFFC);
  EXPECT_EQ(rtk_GetBe16(&c[p + 4]), first);   // chain: first sector
  EXPECT_EQ(rtk_GetBe16(&c[p + 6]), 0xFFFC);  // end of chain
  EXPECT_EQ(rtk_GetBe16(&c[p + 8]), 0xFFFC);  // end of chains
  EXPECT_EQ(c[255], 0xFF);                    // exact
  Flash = v;
  EXPECT_EQ(FlashRoom(0), 2780u);
}

TEST_F(FfsFormat, PowerLostBeforeCloseKeepsCreatedEmptyFile) {
  int fd = ffsr_Open("f", O_CREAT_FFS | O_WRONLY_FFS);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ffsr_Write(fd, "hello", 5), 5);
  FlashGlob* v = ffsr_Volume();
  u32 vl_Seq = v->seq_num;
  hostnor_CutPower();
  ffsr_Close(fd);
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(ffsr_Volume()->seq_num, vl_Seq);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("f", &got));
  EXPECT_EQ(got, "");
}

TEST_F(FfsFormat, MountRejectsBadVersionAndTwoUnsignedBlocks) {
  // Two blocks whose erase was interrupted: the volume cannot be trusted.
  u8 zero[4] = {};
  ASSERT_TRUE(hostnor_Poke(0x6A0000 + 3 * 0x10000 + 252, zero, 4));
  ASSERT_TRUE(hostnor_Poke(0x6A0000 + 5 * 0x10000 + 252, zero, 4));
  EXPECT_EQ(ffsr_Remount(), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_EINVAL_STRUCT);
}

TEST_F(FfsFormat, InterruptedEraseIsRepeatedWithWear) {
  u8 zero[4] = {};
  ASSERT_TRUE(hostnor_Poke(0x6A0000 + 3 * 0x10000 + 252, zero, 4));
  ASSERT_EQ(ffsr_Remount(), 1);
  auto sig = peek(0x6A0000 + 3 * 0x10000 + 252, 4);
  EXPECT_EQ(std::string(sig.begin(), sig.end()), "TA12");
  EXPECT_EQ(ffsr_Volume()->blocks[3].wear_count, 2u);
}

TEST_F(FfsFormat, FormatOfAMountedVolumeEmptiesIt) {
  for (const char* n : {"x", "y"}) {
    int fd = ffsr_Open(n, O_CREAT_FFS | O_WRONLY_FFS);
    std::string d(5000, 'q');
    ASSERT_EQ(ffsr_Write(fd, d.data(), 5000), 5000);
    ASSERT_EQ(ffsr_Close(fd), 0);
  }
  int open = ffsr_Open("x", O_RDONLY_FFS);
  ASSERT_GE(open, 0);
  ASSERT_EQ(FfsModule(kFormat, "app"), 1);
  EXPECT_EQ(FilesFFS[open].ioctl, nullptr);  // open files are dropped
  EXPECT_EQ(ffsr_List(), "");
  EXPECT_EQ(ffsr_Volume()->used_sects, 0u);
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(ffsr_List(), "");
  for (u32 b = 0; b < 14; ++b) EXPECT_GE(ffsr_Volume()->blocks[b].wear_count, 2u) << b;
  EXPECT_EQ(FfsModule(kFormat, "other"), 0);  // not this module's volume
}

u32 g_EraseChecks;
void countChecks(u16 op, t_TFFSData* req) {
  switch (op) {
    case MOBI_TFFS_READ_PAGE_REQ:
      return htf0_1ReadPageReq(req);
    case MOBI_TFFS_WRITE_BYTE_REQ:
      return htf0_2WriteByteReq(req);
    case MOBI_TFFS_WRITE_PAGE_REQ:
      return htf0_3WritePageReq(req);
    case MOBI_TFFS_PAGE_ERASE_CHK_REQ:
      ++g_EraseChecks;
      return htf0_5EraseCheckReq(req);
    default:
      htf0_4EraseBlockReq(req);
      for (u32 t = DTF_ERASE_FIRST_TICKS; t != 0; t = htf0_6EraseTimerHandler()) {
        u64 at = hostcpu_Now() + u64{t} * 9'230'000;
        hostcpu_ScheduleAt(at, [](void*) {}, nullptr);
        while (hostcpu_Now() < at && hostcpu_WaitForInterrupt()) {
        }
      }
  }
}

TEST_F(FfsFormat, OnlyAnInexactMountChecksFreeSectors) {
  int fd = ffsr_Open("m", O_CREAT_FFS | O_WRONLY_FFS);
  std::string d(300, 'm');
  ASSERT_EQ(ffsr_Write(fd, d.data(), 300), 300);
  ASSERT_EQ(ffsr_Close(fd), 0);
  tffsal_SetFmmPost(countChecks);
  g_EraseChecks = 0;
  ASSERT_EQ(ffsr_Remount(), 1);  // after a clean close
  EXPECT_EQ(g_EraseChecks, 0u);
  // A data sector written after the control information: every sector of
  // the free list is checked, the written one becomes dirty.
  fd = ffsr_Open("m", O_WRONLY_FFS);
  ASSERT_EQ(ffsr_Write(fd, d.data(), 300), 300);
  ASSERT_EQ(ffsr_Fsync(fd), 0);
  ASSERT_EQ(ffsr_Write(fd, d.data(), 300), 300);
  FlashGlob* v = ffsr_Volume();
  Flash = v;
  ASSERT_EQ(FlushSectors(&v->cache), 1);
  u32 head = v->free_sect;
  hostnor_CutPower();
  g_EraseChecks = 0;
  ASSERT_EQ(ffsr_Remount(), 1);
  v = ffsr_Volume();
  EXPECT_GT(g_EraseChecks, 200u);
  EXPECT_NE(v->sect_tbl[head - 1].prev, SECT_FREE);
  tffsal_SetFmmPost(nullptr);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("m", &got));
  EXPECT_EQ(got, std::string(300, 'm'));  // the second write was never committed
}

TEST(FfsSmm, SizesAndMoves) {
  ASSERT_TRUE(ffsr_Boot({.v_EraseNs = 2'000'000, .v_Format = false}));  // memory pools
  SMM* m = smmCreate(1024);
  ASSERT_NE(m, nullptr);
  static char* a;
  static char* b;
  static char* big;
  a = static_cast<char*>(smmAlloc(m, &a, 1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(m->total_avail, 1012u - 16u);  // 8 bytes of data, 8 of header
  b = static_cast<char*>(smmAlloc(m, &b, 10));
  std::strcpy(b, "name-b");
  smmDealloc(m, &a);
  EXPECT_EQ(a, nullptr);
  EXPECT_STREQ(b, "name-b");  // moved down, pointer updated
  EXPECT_EQ(b, static_cast<char*>(static_cast<void*>(m->head)) + 12 + 8);
  big = static_cast<char*>(smmAlloc(m, &big, 1004));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(m->num_blocks, 2u);
  smmDealloc(m, &big);
  EXPECT_EQ(m->num_blocks, 1u);  // the emptied block is released
  big = static_cast<char*>(smmAlloc(m, &big, 1005));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(m->num_blocks, 1u);  // apart from the blocks
  smmDealloc(m, &big);
  smmDelete(&m);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(b, nullptr);
  ffsr_Shutdown();
}

// The checking control writer programs a sector again only where no bit
// has to return to 1; otherwise it fails and leaves the flash as it was.
TEST_F(FfsFormat, CheckingControlWriterProgramsOnlyOverCompatibleBits) {
  FlashGlob* v = ffsr_Volume();
  FfsLockVolume(v);
  u32 s = v->free_sect;
  u32 vl_Addr = 0x6A0000 + s * v->sect_sz;
  std::vector<u8> vl_Old(v->sect_sz);
  p_ffs_CheckSect = vl_Old.data();
  auto put = [&](std::vector<u8> b) {
    v->ctrl_sect = s;
    FsNorSbcCheckCtrl(v, 0);
    if (FsNorSbcCheckCtrl(b.data(), static_cast<u32>(b.size())) != 0) return -1;
    return FsNorSbcCheckCtrl(nullptr, 0);
  };
  std::vector<u8> a{0xF0, 0x3C, 0x81, 0x7E, 0x55};
  EXPECT_EQ(put(a), 0);  // over erased flash
  EXPECT_EQ(put(a), 0);  // over itself
  std::vector<u8> fewer{0xF0, 0x3C, 0x80, 0x7E, 0x54};
  EXPECT_EQ(put(fewer), 0);
  EXPECT_EQ(peek(vl_Addr, 5), fewer);
  EXPECT_EQ(peek(vl_Addr + 5, 1)[0], 0xFF);
  std::vector<u8> more{0x70, 0x3C, 0x80, 0x7F, 0x54};  // first byte alone would do
  EXPECT_EQ(put(more), -1);
  EXPECT_EQ(peek(vl_Addr, 5), fewer);
  p_ffs_CheckSect = nullptr;
  FfsUnlockVolume(v);
}

}  // namespace

namespace {

// A clean volume whose next free sector holds data, as a fault or another
// writer can leave it: the mount trusts the free list, the write finds the
// sector in use and fails with EIO instead of programming over it, and the
// next mount reads the free sectors and writes elsewhere.
TEST_F(FfsFormat, WriteIntoAFreeSectorThatHoldsDataFailsAndTheNextMountSkipsIt) {
  std::string keep(700, 'k');
  int fd = ffsr_Open("keep", O_CREAT_FFS | O_WRONLY_FFS);
  ASSERT_EQ(ffsr_Write(fd, keep.data(), 700), 700);
  ASSERT_EQ(ffsr_Close(fd), 0);
  ASSERT_EQ(ffsr_Remount(), 1);
  FlashGlob* v = ffsr_Volume();
  ASSERT_TRUE(v->flags & FL_EXACT);
  const u8 junk[4] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_TRUE(hostnor_Poke(v->mem_base + v->free_sect * v->sect_sz + 8, junk, sizeof junk));
  const size_t reports = din3_GdReportCount();

  const std::string text(3000, 'n');
  fd = ffsr_Open("new", O_CREAT_FFS | O_RDWR_FFS | O_TRUNC_FFS);
  bool written = fd >= 0 && ffsr_Write(fd, text.data(), 3000) == 3000;
  written = fd >= 0 && ffsr_Close(fd) == 0 && written;
  EXPECT_FALSE(written);
  EXPECT_EQ(ffsr_Errno(), FFS_EIO);
  for (size_t i = reports; i < din3_GdReportCount(); ++i) {
    EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
  }

  // A clean unmount leaves no exact control information: the mount reads
  // the free sectors and the one in use becomes dirty.
  ASSERT_EQ(tffs::unmount("app"), 0);
  ASSERT_EQ(ffsr_Remount(false), 1);
  v = ffsr_Volume();
  EXPECT_FALSE(v->flags & FL_UNVERIFIED);
  fd = ffsr_Open("new", O_CREAT_FFS | O_RDWR_FFS | O_TRUNC_FFS);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ffsr_Write(fd, text.data(), 3000), 3000);
  ASSERT_EQ(ffsr_Close(fd), 0);
  ASSERT_EQ(ffsr_Remount(), 1);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("new", &got));
  EXPECT_EQ(got, text);
  ASSERT_TRUE(ffsr_ReadAll("keep", &got));
  EXPECT_EQ(got, keep);
}

}  // namespace
