#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fdm.h"
#include "hostbus.h"
#include "nandrig.h"
#include "tfs0ftl.h"

// Trace spy: what the layer traces.
std::vector<std::string> g_Traces;
void tra1_2TraceApplOutput(u8 vp_Process, u8, u8, u8* pp_String, s16, void*) {
  if (vp_Process == 51) g_Traces.emplace_back(reinterpret_cast<char*>(pp_String));
}

namespace {

constexpr u32 kSectors = 62976;

std::vector<u8> sector(u32 vp_Tag) {
  std::vector<u8> v(512);
  for (u32 i = 0; i < 512; ++i) v[i] = static_cast<u8>(vp_Tag * 131 + i * 7 + (vp_Tag >> 8));
  return v;
}

std::vector<u8> readSector(u32 s) {
  std::vector<u8> v(512);
  EXPECT_EQ(ftl_read(0, s, v.data()), FTL_OK);
  return v;
}

std::vector<u8> peek(u32 page, u32 col, u32 n) {
  std::vector<u8> v(n);
  hostnand_Peek(page, col, v.data(), n);
  return v;
}

class Ftl : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Traces.clear();
    ASSERT_TRUE(nandrig_Fresh());
  }
  void TearDown() override {
    hostnand_PowerOff();
    hostbus_Reset();
  }
  void open() { ASSERT_EQ(ftl_open(0), FTL_OK); }
  void reopen() {
    ASSERT_TRUE(nandrig_Reboot());
    ASSERT_EQ(ftl_open(0), FTL_OK);
  }
  // One transaction writing sector -> tag.
  void tr(const std::map<u32, u32>& w) {
    ASSERT_EQ(ftl_begin_tr(0, static_cast<u32>(w.size())), FTL_OK);
    for (auto [s, t] : w) ASSERT_EQ(ftl_write(0, s, sector(t).data()), FTL_OK);
    ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  }
};

TEST_F(Ftl, FormatLaysOutTheDeviceAndWritesItsPagesBigEndian) {
  open();
  const FTL_CONFIG_T& c = p_cur_ftl->config_tbl;
  EXPECT_EQ(c.MasterBlock, 0);
  EXPECT_EQ(c.MasterBlock2, 1);
  EXPECT_EQ(c.L1MapAreaStart, 2);
  EXPECT_EQ(c.DataAltL2MapAreaStart, 5);
  EXPECT_EQ(c.DataAltL2MapAreaSize, 2003);
  EXPECT_EQ(c.DataSize, 1968);
  EXPECT_EQ(c.NumSector, kSectors);
  FTL_STAT st{};
  EXPECT_EQ(ftl_stat(0, &st), FTL_OK);
  EXPECT_EQ(st.NumSector, kSectors);
  EXPECT_EQ(st.Pagesize, 512u);
  EXPECT_EQ(st.Blocksize, 16384u);

  for (u32 b : {0u, 1u}) {
    std::vector<u8> p = peek(b * 32, 0, 528);
    EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 8), (std::vector<u8>{0x3F, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x12, 0x29}));
    EXPECT_EQ(p[12], 0x07);  // NumBlock 2,008
    EXPECT_EQ(p[13], 0xD8);
    EXPECT_EQ(p[32], 0x07);  // DataSize 1,968
    EXPECT_EQ(p[33], 0xB0);
    EXPECT_EQ(p[515], 0x3F);
    EXPECT_EQ(p[516], 0xFF);
  }
  // The map page in the first L1 block and the first L2 block (ring 2,000).
  for (u32 b : {2u, 5u + 2000u}) {
    std::vector<u8> m = peek(b * 32, 0, 528);
    EXPECT_TRUE(CheckFlag2(m.data())) << b;
    EXPECT_EQ(m[2], 0xAA);
    EXPECT_EQ(m[4] << 8 | m[5], 2000);  // L2_map_start
    EXPECT_EQ(m[507], 1);                // map_seq 1
    EXPECT_EQ(m[509], 1);                // its checksum
    EXPECT_EQ(m[496] << 8 | m[497], 1968);
    EXPECT_EQ(m[86], 0xFF);  // alternate table free
  }
  u32 phys = 0;
  EXPECT_EQ(ftl_query_phyblockno(0, 10, &phys), FTL_OK);
  EXPECT_EQ(phys, 15u);
}

TEST_F(Ftl, ResultCodes) {
  EXPECT_EQ(ftl_read(0, 0, sector(0).data()), FTL_DEVICE);  // not open
  open();
  std::vector<u8> b(512);
  struct Case {
    s32 got, want;
  } cases[] = {
      {ftl_open(0), FTL_ALREADY_OPEN},
      {ftl_read(0, kSectors, b.data()), FTL_RANGE},
      {ftl_write(0, kSectors, b.data()), FTL_RANGE},
      {ftl_erase(0, 33), FTL_RANGE},
      {ftl_commit_tr(0), FTL_NO_TRANSACTION},
      {ftl_begin_tr(0, 32), FTL_TOO_MANY_BLOCKS},
      {ftl_q_max_write(0), 31},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  ASSERT_EQ(ftl_begin_tr(0, 31), FTL_OK);
  for (u32 blk = 0; blk < 31; ++blk) ASSERT_EQ(ftl_write(0, blk * 32, b.data()), FTL_OK);
  EXPECT_EQ(ftl_q_max_write(0), 0);
  EXPECT_EQ(ftl_write(0, 31 * 32, b.data()), FTL_NO_ENTRY);
  EXPECT_EQ(ftl_commit_tr(0), FTL_OK);
  EXPECT_EQ(ftl_close(0), FTL_OK);

  // No configuration on an erased device.
  hostnand_PowerOff();
  ASSERT_TRUE(hostnand_PowerOn(nullptr));
  hostnand_Prepare();
  EXPECT_EQ(ftl_open(0), FTL_NO_MAP);
}

TEST_F(Ftl, TransactionsCommitWholeAndSurviveAReopen) {
  open();
  tr({{0, 1}, {5, 2}, {40, 3}});
  EXPECT_EQ(readSector(0), sector(1));
  // Inside a transaction the new copy is read; the unwritten pages of the
  // block come from the old copy at the commit.
  ASSERT_EQ(ftl_begin_tr(0, 2), FTL_OK);
  ASSERT_EQ(ftl_write(0, 1, sector(4).data()), FTL_OK);
  ASSERT_EQ(ftl_write(0, 41, sector(5).data()), FTL_OK);
  EXPECT_EQ(readSector(1), sector(4));
  EXPECT_EQ(readSector(0), sector(1));
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  for (auto [s, t] : std::map<u32, u32>{{0, 1}, {1, 4}, {5, 2}, {40, 3}, {41, 5}}) EXPECT_EQ(readSector(s), sector(t)) << s;
  reopen();
  for (auto [s, t] : std::map<u32, u32>{{0, 1}, {1, 4}, {5, 2}, {40, 3}, {41, 5}}) EXPECT_EQ(readSector(s), sector(t)) << s;

  // Uncommitted writes are gone after a power loss.
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  ASSERT_EQ(ftl_write(0, 0, sector(9).data()), FTL_OK);
  reopen();
  EXPECT_EQ(readSector(0), sector(1));
  EXPECT_EQ(readSector(1), sector(4));
}

TEST_F(Ftl, SameSectorTwiceInATransactionMovesToAFreshSlotKeepingTheOtherPages) {
  open();
  tr({{64, 1}, {65, 2}, {66, 3}});                // block 2 gets a slot
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  ASSERT_EQ(ftl_write(0, 64, sector(10).data()), FTL_OK);
  ASSERT_EQ(ftl_write(0, 65, sector(11).data()), FTL_OK);
  const COMMIT_T before = commit_tbl[0];
  ASSERT_EQ(ftl_write(0, 64, sector(12).data()), FTL_OK);  // again
  const COMMIT_T after = commit_tbl[0];
  EXPECT_NE(after.alttbl_off, before.alttbl_off);
  EXPECT_NE(after.phy_new, before.phy_new);
  EXPECT_EQ(readSector(65), sector(11));
  EXPECT_EQ(readSector(64), sector(12));
  EXPECT_EQ(readSector(66), sector(3));
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  reopen();
  EXPECT_EQ(readSector(64), sector(12));
  EXPECT_EQ(readSector(65), sector(11));
  EXPECT_EQ(readSector(66), sector(3));
}

TEST_F(Ftl, AMapPageMissingItsSecondWriteLosesToThePreviousOne) {
  open();
  tr({{100, 1}});
  tr({{100, 2}});
  const u32 block = p_cur_ftl->cur_L2_map_block, page = p_cur_ftl->cur_L2_map_page;
  const u16 phys = L2MAP_AREA_L2P(block);
  // The newest map page as the first of its two writes left it.
  const u8 first = FTL_FLAG2_FIRST;
  hostnand_Poke(phys * 32 + page, 515, &first, 1);
  reopen();
  EXPECT_EQ(readSector(100), sector(1));
  // The write position goes past that page: the next commit survives.
  tr({{100, 3}});
  reopen();
  EXPECT_EQ(readSector(100), sector(3));
}

TEST_F(Ftl, BypassInplaceEraseMapdestroyAndLogWords) {
  open();
  tr({{200, 1}, {201, 2}});
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  ASSERT_EQ(ftl_mapdestroy(0, 200), FTL_OK);  // the block's old contents go at the commit
  ftl_setlog(0, 0, 0x12345678);
  ftl_setlog(0, 1, 7);
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  EXPECT_EQ(readSector(201), std::vector<u8>(512, 0xFF));
  ftl_clearlog(0, 1);
  EXPECT_EQ(ftl_getlog(0, 1), 0xFFFFFFFFu);
  reopen();
  EXPECT_EQ(ftl_getlog(0, 0), 0x12345678u);
  EXPECT_EQ(ftl_getlog(0, 1), 7u);

  // Bypass writes go straight to the data block; an erase clears it.
  ASSERT_EQ(ftl_erase(0, 320), FTL_OK);
  ASSERT_EQ(ftl_write_bypass(0, 321, sector(5).data()), FTL_OK);
  EXPECT_EQ(readSector(321), sector(5));
  ASSERT_EQ(ftl_erase(0, 320), FTL_OK);
  EXPECT_EQ(readSector(321), std::vector<u8>(512, 0xFF));

  // In place: each page of the block once, directly; a second write of a
  // page takes the normal path.
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  ASSERT_EQ(ftl_write_inplace(0, 352), FTL_OK);
  ASSERT_EQ(ftl_write(0, 353, sector(6).data()), FTL_OK);
  EXPECT_EQ(ftl_q_max_write(0), 31);
  ASSERT_EQ(ftl_write(0, 353, sector(7).data()), FTL_OK);
  EXPECT_EQ(ftl_q_max_write(0), 30);
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  EXPECT_EQ(readSector(353), sector(7));
}

TEST_F(Ftl, ReadAndWriteFailuresRetryAndTrace) {
  open();
  tr({{300, 1}});
  // Find where sector 300 lives and spoil it for good.
  const u16 slot = p_cur_ftl->alt_hash_lists[9 % 64];
  ASSERT_NE(slot, 255);
  const u16 phys = ALT_AREA_L2P(slot);
  hostnand_FlipBit(phys * 32 + (300 % 32), 17, 2);
  std::vector<u8> b(512);
  EXPECT_EQ(ftl_read(0, 300, b.data()), FTL_OK);  // only traced
  ASSERT_EQ(g_Traces.size(), 2u);  // one per series of attempts
  EXPECT_EQ(g_Traces[0], "FATAL ERROR!! - Reboot system and check GBBM table\n");
}

TEST_F(Ftl, AreaShiftMovesTheRingAndKeepsTheData) {
  open();
  const MAP_PAGE_T before = p_cur_ftl->map_page;
  std::map<u32, u32> want;
  for (u32 i = 0; i < 30; ++i) {
    tr({{i * 32 + 3, i + 1}});
    want[i * 32 + 3] = i + 1;
  }
  const MAP_PAGE_T& m = p_cur_ftl->map_page;
  EXPECT_GT(m.AltStart, before.AltStart);
  EXPECT_EQ((m.L2_map_start + 2003 - before.L2_map_start) % 2003, (m.AltStart + 2003 - before.AltStart) % 2003);
  EXPECT_EQ(m.DataStart, 1968);  // data block 0 went to the first alternate block
  for (auto [s, t] : want) EXPECT_EQ(readSector(s), sector(t)) << s;
  reopen();
  EXPECT_EQ(p_cur_ftl->map_page.AltStart, m.AltStart);
  for (auto [s, t] : want) EXPECT_EQ(readSector(s), sector(t)) << s;
}

TEST_F(Ftl, WearLevellingSwapsABusyBlockAndKeepsEveryBlocksData) {
  open();
  tr({{32 * 500, 77}, {32 * 501, 78}});
  // Block 7 (block 0 is where the file system's FAT cache would be).
  for (u32 i = 0; i < 60; ++i) tr({{7 * 32 + 1, i}});
  bool paired = false;
  for (const SWAP_PAIR_T& s : p_cur_ftl->map_page.swap_table) paired |= s.blkno1 != FTL_FREE;
  EXPECT_TRUE(paired);
  EXPECT_EQ(readSector(7 * 32 + 1), sector(59));
  EXPECT_EQ(readSector(32 * 500), sector(77));
  EXPECT_EQ(readSector(32 * 501), sector(78));
  reopen();
  EXPECT_EQ(readSector(7 * 32 + 1), sector(59));
  EXPECT_EQ(readSector(32 * 500), sector(77));
  EXPECT_EQ(readSector(32 * 501), sector(78));
}

TEST_F(Ftl, AnOpenFinishesASwapCopyNamedInTheLog) {
  open();
  tr({{32 * 40, 5}});
  tr({{32 * 40, 6}});  // back in its data block
  const u16 a = DATA_AREA_L2P(40), x = DATA_AREA_L2P(900);
  // The busy block x holds a copy of the contents a must get back.
  std::vector<u8> page = sector(5);
  ASSERT_EQ(FDM_Erase(0, x), 0);
  ASSERT_EQ(FDM_Write_Data(sector(42).data(), 0, x, 0), 0);
  p_cur_ftl->map_page.swap_log1 = x;
  p_cur_ftl->map_page.swap_log2 = a;
  write_L2_map_page();
  reopen();
  EXPECT_EQ(p_cur_ftl->map_page.swap_log1, FTL_FREE);
  EXPECT_EQ(readSector(32 * 40), sector(42));
  reopen();
  EXPECT_EQ(readSector(32 * 40), sector(42));
}

TEST_F(Ftl, DamagedMapAndConfigurationValuesAreRefused) {
  open();
  tr({{0, 1}});
  tr({{0, 2}});
  // The newest map page places the data area beyond the ring: it does not
  // count, and the page before it serves.
  const u16 phys = L2MAP_AREA_L2P(p_cur_ftl->cur_L2_map_block);
  const u32 page = phys * 32 + p_cur_ftl->cur_L2_map_page;
  std::vector<u8> m = peek(page, 0, 528);
  MAP_PAGE_T d;
  ftl_DecodeMap(m.data(), &d);
  d.DataStart = 3000;  // beyond the ring
  ftl_EncodeMap(d, m.data());
  u8 e[3];
  hostnand_Ecc(m.data(), e);
  std::memcpy(&m[518], e, 3);
  hostnand_Poke(page, 0, m.data(), 528);
  reopen();
  EXPECT_EQ(readSector(0), sector(1));
  ftl_close(0);

  // A configuration whose ring does not fit the device: no volume.
  for (u32 b : {0u, 1u}) {
    std::vector<u8> c = peek(b * 32, 0, 528);
    c[30] = 0x0F;  // DataAltL2MapAreaSize
    hostnand_Ecc(c.data(), e);
    std::memcpy(&c[518], e, 3);
    hostnand_Poke(b * 32, 0, c.data(), 528);
  }
  ASSERT_TRUE(nandrig_Reboot());
  EXPECT_EQ(ftl_open(0), FTL_NO_MAP);
}

}  // namespace
