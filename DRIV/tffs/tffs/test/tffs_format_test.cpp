#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ffsrig.h"
#include "hostnor.h"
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
  void TearDown() override { ffsr_Shutdown(); }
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

TEST(FfsSmm, SizesAndMoves) {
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
}

}  // namespace
