// Execution times of neighbour orders and power chunks.
#include <gtest/gtest.h>

#include "l1atest.h"

namespace {

class Sched : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
    serving = l1a_NewCell(100, L1A_NEAR, true);
    ctx = l1a_NewMainCtx();
    ASSERT_TRUE(serving && ctx);
    p_l1a_MainCell = serving;
    p_l1a_MainCtx = ctx;
    cell = l1a_NewCell(200, L1A_NEAR, true);
    ASSERT_NE(cell, nullptr);
    din3_GdClearReports();
  }
  // Idle mode on a cell with paging parameters.
  void Idle(u8 bs_pa_mfrms, u8 no_multi, u8 smscb = 0) {
    v_l1a_Mode = L1A_I;
    ctx->BsPaMfrms = bs_pa_mfrms;
    ctx->NoMulti51PCH = no_multi;
    ctx->NbSlotSmscb = smscb;
    ctx->Scn = 0;
    ctx->BsAgBlkRes = 1;  // BCCH blocks at neighbour position 2
  }
  t_exec_time Plan(u8 action, u16 ref = 0, u16 ref_qb = 0) {
    t_exec_time e = {7, 77};
    l1a6_0Schedule(&e, action, cell, t_exec_time{ref, ref_qb});
    return e;
  }
  void Neighbour(u16 offset, s16 qb) {
    cell->Near->Time.fn_mod42432 = offset;
    cell->Near->Time.Qb = qb;
  }
  // Serving multiframe of a frame (hyperframe part 0).
  static u32 Mf(u16 f) { return f / 51; }
  // Neighbour position and multiframe number modulo 8 of a serving frame.
  u32 NcPos(u16 f) const { return (f + cell->Near->Time.fn_mod42432) % 51; }
  u32 NcTc(u16 f) const { return ((f + cell->Near->Time.fn_mod42432) / 51) % 8; }
  t_l1a_CtxCell* serving = nullptr;
  t_l1a_CtxCell* cell = nullptr;
  t_l1a_CtxMain* ctx = nullptr;
};

TEST_F(Sched, SynchronisationBurstsAreFoundAtTheNeighboursSynchronisationFrames) {
  v_l1a_Mode = L1A_W;
  // Serving position 15 (no move), multiframe 1: only the neighbour's position moves it.
  v_l1a_RefTime = 51 + 15 - 5;
  struct Case {
    u16 nc_pos;  // neighbour position of the first frame
    u16 step;
  };
  for (Case c : {Case{50, 2}, Case{49, 3}, Case{40, 1}, Case{41, 0}, Case{35, 6}, Case{2, 9}, Case{11, 0}}) {
    Neighbour(static_cast<u16>((c.nc_pos + 51 - 15) % 51), 1234);
    const t_exec_time e = Plan(3);
    EXPECT_EQ(e.tdma_frame, 66 + c.step) << c.nc_pos;
    EXPECT_EQ(e.qb, 1234);
  }
  // At serving position 45 the search waits for position 10 of the next
  // multiframe, then for the neighbour's next synchronisation frame.
  v_l1a_RefTime = 3 * 51 + 40;
  Neighbour(0, 0);
  EXPECT_EQ(Plan(3).tdma_frame, 4 * 51 + 11);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Sched, IdleOrdersStayOutOfThePagingAndCellBroadcastMultiframes) {
  Neighbour(0, 0);
  // Paging in every multiframe with number 1 modulo 4; cell broadcast in
  // those with bit 2 clear.
  Idle(4, 1, 3);
  v_l1a_RefTime = 51 * 5 + 20 - 5;  // serving position 20, multiframe 5
  const t_exec_time fch = Plan(0);  // to position 36; multiframe 5 pages
  EXPECT_EQ(Mf(fch.tdma_frame), 6u) << "only the paging multiframe is avoided";
  EXPECT_EQ(fch.tdma_frame % 51, 36u);
  EXPECT_EQ(fch.qb, 1875);
  v_l1a_RefTime = 51 * 8 + 20 - 5;  // multiframes 8 to 11 carry cell broadcast, 9 pages
  const t_exec_time sch = Plan(3);
  EXPECT_EQ(Mf(sch.tdma_frame), 12u);
  // Without paging parameters the multiframes 0 modulo 9 are avoided.
  v_l1a_Mode = L1A_S;
  v_l1a_RefTime = 51 * 9 + 20 - 5;
  EXPECT_EQ(Mf(Plan(3).tdma_frame), 10u);
  v_l1a_RefTime = 51 * 10 + 20 - 5;
  EXPECT_EQ(Mf(Plan(3).tdma_frame), 10u);
}

TEST_F(Sched, BcchBlocksAreTheNearestWantedOnes) {
  Idle(9, 8);
  Neighbour(0, 600);
  struct Case {
    u16 map;
    u16 mf;       // serving multiframe of the reference: the next one is read at the earliest
    u8 kind;      // block kind planned
    u8 tc;        // neighbour multiframe of the block
    u8 position;  // its neighbour position
  };
  const Case cases[] = {
      {0xF0, 0, 0x10, 2, 2}, {0xF0, 2, 0x20, 3, 2}, {0xE0, 0, 0x20, 3, 2}, {0xF0, 3, 0x10, 6, 2},
      {0x50, 4, 0x10, 6, 2}, {0xC0, 6, 0x40, 7, 6}, {0xC0, 7, 0x40, 3, 6}, {0xC0, 1, 0x40, 3, 6},
  };
  for (const Case& c : cases) {
    cell->Near->SIToDecode.CurSysInfoMap = c.map;
    v_l1a_RefTime = static_cast<u16>(51 * c.mf);
    const t_exec_time e = Plan(4);
    EXPECT_EQ(cell->Near->SIToDecode.SysInfo, c.kind) << std::hex << c.map << " mf " << c.mf;
    EXPECT_EQ(NcTc(e.tdma_frame), c.tc) << std::hex << c.map << " mf " << c.mf;
    EXPECT_EQ(NcPos(e.tdma_frame), c.position) << std::hex << c.map;
    EXPECT_EQ(e.qb, 600);
  }
  // An empty map is a report; the extended block is read.
  cell->Near->SIToDecode.CurSysInfoMap = 0;
  v_l1a_RefTime = 0;
  Plan(4);
  EXPECT_TRUE(HasGd(1, 0x1B060100));
  EXPECT_EQ(cell->Near->SIToDecode.SysInfo, 0x40);
}

TEST_F(Sched, HomeNetworkReadsGiveUpOnBlocksThatCannotBePlaced) {
  Neighbour(0, 0);
  // BS_PA_MFRMS 2: every other multiframe pages. The TC 1 block moves by 8
  // multiframes and keeps conflicting.
  Idle(2, 1);
  cell->Near->SIToDecode.CurSysInfoMap = 0x02;
  v_l1a_RefTime = 0;  // TC 1 lies in multiframe 1, which pages
  EXPECT_EQ(Plan(15).tdma_frame, L1A_NO_FRAME);
  Idle(2, 0);
  const t_exec_time e = Plan(15);
  EXPECT_EQ(NcTc(e.tdma_frame), 1u);
  EXPECT_EQ(cell->Near->SIToDecode.SysInfo, 0x02);
  // A map with nothing the action reads, and a map whose only block always
  // conflicts: no frame, no endless search.
  cell->Near->SIToDecode.CurSysInfoMap = 0x40;
  EXPECT_EQ(Plan(15).tdma_frame, L1A_NO_FRAME);
  Idle(4, 2);
  cell->Near->SIToDecode.CurSysInfoMap = 0x10;
  v_l1a_RefTime = 0;  // TC 2 and 6 are multiframes 2 and 6: both page
  EXPECT_EQ(Plan(4).tdma_frame, L1A_NO_FRAME);
}

TEST_F(Sched, FullCcchPlansAtTheServingFrame) {
  v_l1a_Mode = L1A_F;
  v_l1a_RefTime = 4321;
  const t_exec_time e = Plan(3);
  EXPECT_EQ(e.tdma_frame, 4321);
  EXPECT_EQ(e.qb, 77);
}

TEST_F(Sched, DedicatedPlanners) {
  v_l1a_Mode = L1A_D;
  Neighbour(0, 3437);
  // Traffic channel: full rate on timeslot 2 searches at position 24.
  ctx->ChanType = 1;
  ctx->TimeSlotNumber = 2;
  v_l1a_RefTime = 26 * 10;
  t_exec_time e = Plan(0);
  EXPECT_EQ(e.tdma_frame, 26 * 10 + 24);
  EXPECT_EQ(e.qb, 3437);
  e = Plan(3);  // Qb 3437: no extra frame, then onto a synchronisation frame
  EXPECT_EQ(e.tdma_frame, 26 * 10 + 24 + va_l1a_NcOffsetTable[(26 * 10 + 24) % 51]);
  Neighbour(0, 3436);
  EXPECT_EQ(Plan(3).tdma_frame, 26 * 10 + 25 + va_l1a_NcOffsetTable[(26 * 10 + 25) % 51]);
  EXPECT_EQ(Plan(1, 1000).tdma_frame, 1026);
  EXPECT_EQ(Plan(2, 1000).tdma_frame, 1052);
  ctx->TimeSlotNumber = 3;
  EXPECT_EQ(Plan(0).tdma_frame, 26 * 10 + 11);

  // SDCCH: action 2 by the SACCH position of the sub-channel.
  ctx->ChanType = 4;  // SDCCH/4 sub-channel 0, shift 60
  v_l1a_RefTime = static_cast<u16>(102 * 3 + 93 - 5);  // (60 + 93) mod 102 = 51
  EXPECT_EQ(Plan(2).tdma_frame, v_l1a_RefTime + 51);
  v_l1a_RefTime = static_cast<u16>(v_l1a_RefTime + 1);  // 52
  EXPECT_EQ(Plan(2).tdma_frame, v_l1a_RefTime + 102);

  // The frequency-burst and re-confirmation targets of each sub-channel.
  struct Target {
    u8 chan_type;
    u8 t0, t3;
  };
  const Target targets[] = {{8, 78, 87},  {9, 82, 91},  {10, 86, 95}, {11, 90, 99}, {12, 27, 36}, {13, 31, 40},
                            {14, 35, 44}, {15, 39, 48}, {4, 0, 9},    {5, 4, 13},   {6, 51, 60},  {7, 55, 64}};
  Neighbour(0, 0);
  for (const Target& t : targets) {
    ctx->ChanType = t.chan_type;
    v_l1a_RefTime = 1000;
    e = Plan(0);
    EXPECT_EQ(e.tdma_frame % 102, t.t0) << int(t.chan_type);
    EXPECT_GE(e.tdma_frame, 1005);
    EXPECT_LT(e.tdma_frame, 1005 + 102);
    e = Plan(3);
    const u16 aligned = static_cast<u16>(1005 + (t.t3 + 102 - 1005 % 102) % 102);
    EXPECT_GE(e.tdma_frame, aligned) << int(t.chan_type);
    EXPECT_EQ(NcPos(e.tdma_frame) % 10, 1u) << int(t.chan_type);
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Sched, TheOffsetTableReachesTheNextSynchronisationFrame) {
  for (u16 s = 0; s < 51; ++s) {
    const u16 t = va_l1a_NcOffsetTable[s];
    EXPECT_EQ(t % 26, 0);
    EXPECT_EQ((s + t) % 51 % 10, 1) << s;
    EXPECT_NE((s + t) % 51, 51u);
    for (u16 k = 0; k < t; k += 26) EXPECT_NE((s + k) % 51 % 10 == 1 && (s + k) % 51 <= 41, true) << s;
  }
}

TEST_F(Sched, UnknownModesAndActionsAreReported) {
  struct Case {
    u8 mode;
    u8 chan_type;
    u8 action;
    u32 code;
  };
  for (Case c : {Case{L1A_PI, 0, 0, 0x1B060000}, Case{L1A_I, 0, 14, 0x1B060100}, Case{L1A_D, 4, 5, 0x1B060200},
                 Case{L1A_D, 1, 7, 0x1B060300}}) {
    din3_GdClearReports();
    v_l1a_Mode = c.mode;
    ctx->ChanType = c.chan_type;
    ctx->BsPaMfrms = 0;
    Plan(c.action, 100);
    EXPECT_TRUE(HasGd(1, c.code)) << std::hex << c.code;
  }
}

TEST_F(Sched, EveryResultIsAServingFrame) {
  Neighbour(41000, 4999);
  cell->Near->SIToDecode.CurSysInfoMap = 0x72;
  const u8 actions[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
  for (u8 mode : {L1A_W, L1A_I}) {
    Idle(5, 3, 1);
    v_l1a_Mode = mode;
    for (u32 r = 0; r < L1_FN_MOD; r += 97) {
      v_l1a_RefTime = static_cast<u16>(r);
      for (u8 a : actions) {
        const t_exec_time e = Plan(a, static_cast<u16>((r + 11) % L1_FN_MOD));
        EXPECT_TRUE(e.tdma_frame < L1_FN_MOD || e.tdma_frame == L1A_NO_FRAME) << r << " action " << int(a);
        EXPECT_LT(e.qb, 5000);
      }
    }
  }
}

}  // namespace
