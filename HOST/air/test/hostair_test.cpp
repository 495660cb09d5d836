// Virtual cells: what timeslot 0 of a cell carries frame by frame, the
// blocks it sends, and changes while the air is in use.
#include "hostair.h"

#include <gtest/gtest.h>

namespace {

class HostAir : public ::testing::Test {
 protected:
  void SetUp() override { hostair_ResetCells(); }
  // The burst of cell 0's carrier at cell frame fn, timeslot tn (offsets 0).
  static t_air_Rx At(u32 fn, u8 tn = 0, u16 carrier = 871) {
    return hostair_Cells()->Receive(carrier, s64{fn} * AIR_QB_FRAME + tn * AIR_QB_SLOT);
  }
};

TEST_F(HostAir, TheMultiframeFollowsTheCombinedAndTheUncombinedLayouts) {
  struct Case {
    u8 t3;
    t_air_Kind kind;
    u8 sub;       // combined
    u8 sub_plain;  // uncombined
    u8 burst;
  };
  const Case cases[] = {
      {0, AIR_FCCH, 0, 0, 0},          {1, AIR_SCH, 0, 0, 0},          {2, AIR_NORMAL, AIR_SUB_BCCH, AIR_SUB_BCCH, 0},
      {5, AIR_NORMAL, AIR_SUB_BCCH, AIR_SUB_BCCH, 3}, {6, AIR_NORMAL, AIR_SUB_CCCH, AIR_SUB_CCCH, 0},
      {19, AIR_NORMAL, AIR_SUB_CCCH, AIR_SUB_CCCH, 3}, {20, AIR_FCCH, 0, 0, 0},
      {22, AIR_NORMAL, AIR_SUB_SDCCH4, AIR_SUB_CCCH, 0}, {33, AIR_NORMAL, AIR_SUB_SDCCH4, AIR_SUB_CCCH, 1},
      {42, AIR_NORMAL, AIR_SUB_SACCH4, AIR_SUB_CCCH, 0}, {49, AIR_NORMAL, AIR_SUB_SACCH4, AIR_SUB_CCCH, 3},
      {50, AIR_NOTHING, 0, 0, 0},
  };
  t_air_Cell c = hostair_DefaultCell();
  for (const Case& k : cases) {
    const u32 fn = 51 * 7 + k.t3;
    for (bool combined : {true, false}) {
      c.v_Combined = combined;
      const t_air_Slot s = hostair_Ts0(c, fn);
      EXPECT_EQ(s.v_Kind, k.kind) << int{k.t3};
      EXPECT_EQ(s.v_Sub, combined ? k.sub : k.sub_plain) << int{k.t3} << combined;
      EXPECT_EQ(s.v_Burst, k.burst) << int{k.t3};
      if (k.kind == AIR_NORMAL) {
        EXPECT_EQ(s.v_BlockFn, fn - k.burst);
      }
    }
  }
}

TEST_F(HostAir, BlocksFollowTheTcTheReservedBlocksAndTheScript) {
  t_air_Cell c = hostair_DefaultCell();
  c.a_BcchExt[2] = {0x01, 0x06, 0x07};  // an extended BCCH block in TC 2
  c.v_PageMode = 2;
  hostair_AddCell(c);
  const u32 tc2 = 51 * 2, tc3 = 51 * 3;
  u8 b[AIR_BLOCK];
  // Normal BCCH by TC, extended in CCCH block 0.
  EXPECT_TRUE(hostair_Block(c, hostair_Ts0(c, tc2 + 2), b));
  EXPECT_EQ(std::vector<u8>(b, b + AIR_BLOCK), c.a_Bcch[2]);
  EXPECT_TRUE(hostair_Block(c, hostair_Ts0(c, tc2 + 6), b));
  EXPECT_EQ(b[2], 0x07);
  EXPECT_EQ(b[3], 0x2B);
  // Without one, block 0 is reserved for grants: a fill frame.
  EXPECT_TRUE(hostair_Block(c, hostair_Ts0(c, tc3 + 6), b));
  EXPECT_EQ((std::vector<u8>(b, b + 4)), (std::vector<u8>{0x03, 0x03, 0x01, 0x2B}));
  // Paging blocks: empty, with the page mode, unless scripted.
  EXPECT_TRUE(hostair_Block(c, hostair_Ts0(c, tc3 + 12), b));
  EXPECT_EQ((std::vector<u8>(b, b + 7)), (std::vector<u8>{0x15, 0x06, 0x21, 0x02, 0x01, 0xF0, 0x2B}));
  const std::vector<u8> page = {0x25, 0x06, 0x21, 0x00, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93};
  hostair_Page(0, tc3 + 16, page);
  const t_air_Rx r = At(tc3 + 18);
  EXPECT_EQ(r.v_Kind, AIR_NORMAL);
  EXPECT_EQ(r.v_Burst, 2);
  EXPECT_EQ(r.v_BlockFn, tc3 + 16);
  EXPECT_EQ(std::vector<u8>(r.a_Block, r.a_Block + page.size()), page);
  // A TC without system information sends nothing there.
  c.a_Bcch[4].clear();
  EXPECT_FALSE(hostair_Block(c, hostair_Ts0(c, 51 * 4 + 3), b));
}

TEST_F(HostAir, TheCbchSendsFourBlockMessagesInTurn) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_Cbch = true;
  std::vector<u8> m1(88), m2(88, 0x22);
  for (u32 i = 0; i < 88; ++i) m1[i] = static_cast<u8>(i);
  c.a_CbchMessages = {m1, m2};
  std::vector<u8> got;
  for (u32 tc = 0; tc < 8; ++tc) {
    const t_air_Slot s = hostair_Ts0(c, 51 * tc + 33);
    ASSERT_EQ(s.v_Sub, AIR_SUB_CBCH51);
    u8 b[AIR_BLOCK];
    ASSERT_TRUE(hostair_Block(c, s, b));
    if (tc < 4) {
      EXPECT_EQ(b[0] & 0x0F, tc);
      got.insert(got.end(), b + 1, b + AIR_BLOCK);
    } else {
      EXPECT_EQ(b[0], 0x2F);  // null message
    }
  }
  EXPECT_EQ(got, m1);
  u8 b[AIR_BLOCK];
  hostair_Block(c, hostair_Ts0(c, 51 * 8 + 32), b);  // the next cycle: the next message
  EXPECT_EQ(b[1], 0x22);
}

TEST_F(HostAir, OffsetsLevelsErrorsAndChangesWhileRunning) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_FnOffset = 1020;
  c.v_QbOffset = 625;  // the cell is one timeslot ahead
  c.v_LevelDbm = -75;
  hostair_AddCell(c);
  const t_air_Rx r = hostair_Cells()->Receive(871, 7 * AIR_QB_SLOT);  // handset TS7 of frame 0
  EXPECT_EQ(r.v_Fn, 1021u);
  EXPECT_EQ(r.v_Tn, 0);
  EXPECT_EQ(r.v_Kind, AIR_SCH);
  EXPECT_EQ(r.v_LevelDbm, -75);
  EXPECT_EQ(r.v_StartQb, 7 * AIR_QB_SLOT);
  EXPECT_EQ(hostair_Cells()->Receive(870, 0).v_LevelDbm, AIR_NOISE_DBM);
  EXPECT_EQ(hostair_Cells()->Receive(871, 0).v_Kind, AIR_DUMMY);  // TS1 of the cell

  // Errors from a seed: the same blocks each time, about the rate asked.
  hostair_Cell(0)->v_ErrorsPer1000 = 250;
  hostair_Cell(0)->v_ErrorSeed = 7;
  u32 errors = 0;
  for (u32 m = 0; m < 400; ++m) {
    const s64 qb = (s64{51} * m + 2 - 1020) * AIR_QB_FRAME - 625;
    const bool e = hostair_Cells()->Receive(871, qb).v_BlockError;
    EXPECT_EQ(e, hostair_Cells()->Receive(871, qb).v_BlockError);
    errors += e;
  }
  EXPECT_GT(errors, 60u);
  EXPECT_LT(errors, 140u);

  hostair_Cell(0)->v_On = false;
  EXPECT_EQ(hostair_Cells()->Receive(871, 7 * AIR_QB_SLOT).v_Kind, AIR_NOTHING);
  EXPECT_EQ(hostair_Cells()->Receive(871, 7 * AIR_QB_SLOT).v_LevelDbm, AIR_NOISE_DBM);
}

}  // namespace
