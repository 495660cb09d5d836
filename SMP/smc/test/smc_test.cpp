// The shared card table: lowest free line first, full table, reads,
// updates and deletes of free and out-of-range lines, LUID look-up.
#include <gtest/gtest.h>

#include "smc.h"

namespace {
t_smc_TableLine Card(u16 vp_Luid) {
  t_smc_TableLine l{};
  l.v_FileNumber = vp_Luid;
  l.v_FileSize = 100;
  l.v_LUID = vp_Luid;
  return l;
}

class CardTable : public ::testing::Test {
 protected:
  void SetUp() override { smc0_0Init(); }
};

TEST_F(CardTable, CreateTakesTheLowestFreeLine) {
  u16 n = 0xFFFF;
  t_smc_TableLine c = Card(2);
  ASSERT_FALSE(smc0_1CreateSPCT(&c, &n));
  EXPECT_EQ(n, 0);
  c = Card(4);
  ASSERT_FALSE(smc0_1CreateSPCT(&c, &n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(smc0_5DeleteSPCT(0), SMC_OK);
  c = Card(6);
  ASSERT_FALSE(smc0_1CreateSPCT(&c, &n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(smc0_6GetNBFR(), SMC_TABLE_ROWS - 2);
}

TEST_F(CardTable, FullTableRefusesAndCountsNoFreeLine) {
  u16 n;
  for (u16 i = 0; i < SMC_TABLE_ROWS; ++i) {
    t_smc_TableLine c = Card(static_cast<u16>(2 * i + 2));
    ASSERT_FALSE(smc0_1CreateSPCT(&c, &n));
    ASSERT_EQ(n, i);
  }
  t_smc_TableLine c = Card(9000);
  EXPECT_TRUE(smc0_1CreateSPCT(&c, &n));
  EXPECT_EQ(smc0_6GetNBFR(), 0);
  // A line freed in the middle is the next one given.
  EXPECT_EQ(smc0_5DeleteSPCT(150), SMC_OK);
  EXPECT_FALSE(smc0_1CreateSPCT(&c, &n));
  EXPECT_EQ(n, 150);
}

TEST_F(CardTable, ReadUpdateAndDeleteResults) {
  u16 n;
  t_smc_TableLine c = Card(2);
  smc0_1CreateSPCT(&c, &n);
  smc0_1CreateSPCT(&c, &n);
  smc0_5DeleteSPCT(1);
  t_smc_TableLine* l = nullptr;
  struct Row {
    u16 line;
    u8 read, update, del;
  } rows[] = {{302, SMC_BAD_LINE, SMC_BAD_LINE, SMC_BAD_LINE},
              {1, SMC_LINE_FREE, SMC_LINE_FREE, SMC_LINE_FREE},
              {5, SMC_LINE_FREE, SMC_LINE_FREE, SMC_LINE_FREE}};
  for (const Row& r : rows) {
    EXPECT_EQ(smc0_3ReadSPCTbyIndex(r.line, &l), r.read) << r.line;
    t_smc_TableLine u = Card(8);
    EXPECT_EQ(smc0_4UpdateSPCT(r.line, &u), r.update) << r.line;
    EXPECT_EQ(smc0_5DeleteSPCT(r.line), r.del) << r.line;
  }
  // The deleted line stays free after the refused update.
  EXPECT_EQ(smc0_3ReadSPCTbyIndex(1, &l), SMC_LINE_FREE);
  t_smc_TableLine u = Card(8);
  EXPECT_EQ(smc0_4UpdateSPCT(0, &u), SMC_OK);
  ASSERT_EQ(smc0_3ReadSPCTbyIndex(0, &l), SMC_OK);
  EXPECT_EQ(l->v_LUID, 8);
}

TEST_F(CardTable, LuidFindsOneCardOfEitherStore) {
  u16 n;
  t_smc_TableLine pb = Card(10), org = Card(11);
  smc0_1CreateSPCT(&pb, &n);
  smc0_1CreateSPCT(&org, &n);
  // An organiser card with a size and no LUID counts as used.
  t_smc_TableLine nolu = Card(0xFFFF);
  nolu.v_FileNumber = 0xFFFF;
  smc0_1CreateSPCT(&nolu, &n);
  EXPECT_EQ(n, 2);
  t_smc_TableLine* l = nullptr;
  EXPECT_EQ(smc0_3ReadSPCTbyIndex(2, &l), SMC_OK);
  u16 at = 0;
  ASSERT_EQ(smc0_2ReadSPCTbyLUID(11, &l, &at), SMC_OK);
  EXPECT_EQ(at, 1);
  ASSERT_EQ(smc0_2ReadSPCTbyLUID(10, &l, &at), SMC_OK);
  EXPECT_EQ(at, 0);
  smc0_5DeleteSPCT(0);
  EXPECT_EQ(smc0_2ReadSPCTbyLUID(10, &l, &at), SMC_NOT_FOUND);
  // The next create skips the organiser line.
  t_smc_TableLine c = Card(12);
  smc0_1CreateSPCT(&c, &n);
  EXPECT_EQ(n, 0);
  smc0_1CreateSPCT(&c, &n);
  EXPECT_EQ(n, 3);
}
}  // namespace
