// Execution times of the neighbour orders and power chunks of the packet
// modes.
#include <gtest/gtest.h>

#include "l1atest.h"

namespace {

class GprsSched : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
    p_l1a_MainCtx = l1a_NewMainCtx();
    p_l1a_MainCell = l1a_NewCell(62, L1A_NEAR, true);
    cell = l1a_NewCell(200, L1A_NEAR, true);
    ASSERT_TRUE(p_l1a_MainCtx && p_l1a_MainCell && cell);
    pk = p_l1a_MainCtx->p_Packet;
    din3_GdClearReports();
  }
  void Mode(u8 mode, u8 config, u8 paging_action = 0, u8 page_mode = 0) {
    v_l1a_Mode = mode;
    pk->MultiframeConfig = config;
    pk->PagingAction = paging_action;
    pk->PageMode = page_mode;
  }
  t_exec_time Plan(u8 action, u16 ref = 0) {
    t_exec_time e = {7, 77};
    l1a13_0Schedule(&e, action, cell, t_exec_time{ref, 0});
    return e;
  }
  void Neighbour(u16 offset, s16 qb, u16 map = 0) {
    cell->Near->Time.fn_mod42432 = offset;
    cell->Near->Time.Qb = qb;
    cell->Near->SIToDecode.CurSysInfoMap = map;
  }
  u32 NcPos(u16 f) const { return (f + cell->Near->Time.fn_mod42432) % 51; }
  u32 NcTc(u16 f) const { return ((f + cell->Near->Time.fn_mod42432) / 51) % 8; }
  t_l1a_CtxCell* cell = nullptr;
  t_l1a_CtxMainPacket* pk = nullptr;
};

TEST_F(GprsSched, FrequencyBurstSearchesFallBeforeTheIdleFrames) {
  Neighbour(0, 0);
  struct Case {
    u8 mode, config;
    u16 ref_time, frame, qb;
  };
  const Case cases[] = {
      {L1A_PT, 0, 0, 24, 3750}, {L1A_PT, 1, 20, 50, 3750},  // transfer: position 24 only
      {L1A_PI, 1, 0, 11, 3750}, {L1A_PI, 1, 6, 11, 3750},   // packet idle 52: 11 or 24
      {L1A_PI, 1, 7, 24, 3750}, {L1A_PI, 1, 19, 24, 3750},
      {L1A_PI, 1, 20, 37, 3750}, {L1A_PF, 1, 20, 37, 3750},
      {L1A_PI, 0, 1000, 1005, 1875},                        // 51: serving position 36
      {L1A_PI, 0, 1001, 1032, 1875},                        // past 36: position 12 of the next
  };
  for (const Case& k : cases) {
    Mode(k.mode, k.config);
    v_l1a_RefTime = k.ref_time;
    const t_exec_time e = Plan(0);
    EXPECT_EQ(e.tdma_frame, k.frame) << int(k.mode) << " R=" << k.ref_time;
    EXPECT_EQ(e.qb, k.qb) << int(k.mode) << " R=" << k.ref_time;
  }
  // The next window is one 26-cycle on in transfer, half of it in idle.
  Mode(L1A_PT, 1);
  EXPECT_EQ(Plan(1, 500).tdma_frame, 526);
  Mode(L1A_PI, 1);
  EXPECT_EQ(Plan(1, 500).tdma_frame, 513);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsSched, PowerChunksFollowThe26Cycle) {
  Neighbour(0, 0);
  struct Case {
    u8 mode, paging_action, page_mode, action;
    u16 ref_time, ref, frame;
  };
  const Case cases[] = {
      {L1A_PI, 0, 0, 8, 100, 2000, 2054},   // 2051 rounded up to a multiple of 26
      {L1A_PI, 0, 0, 11, 100, 2000, 2054},  // 2053
      {L1A_PI, 0, 0, 7, 100, 0, 130},       // 105 rounded up
      {L1A_PF, 0, 2, 8, 100, 0, 78},        // reorganisation: 51 to position 24 (76), + 2
      {L1A_PI, 2, 0, 8, 100, 0, 78},
      {L1A_PI, 0, 2, 8, 100, 0, 100},       // paging reorganisation on PCCCH: now
      {L1A_PI, 0, 2, 11, 100, 2001, 2080},  // the first chunk of a pass: 2053 to 2078, + 2
      {L1A_PF, 0, 0, 7, 100, 0, 100},       // packet access: now
  };
  for (const Case& k : cases) {
    Mode(k.mode, 1, k.paging_action, k.page_mode);
    v_l1a_RefTime = k.ref_time;
    EXPECT_EQ(Plan(k.action, k.ref).tdma_frame, k.frame) << int(k.mode) << "/" << int(k.action);
  }
  // The gain search takes the idle frame.
  v_l1a_RefTime = 100;
  Mode(L1A_PI, 1);
  const t_exec_time g = Plan(14);
  EXPECT_EQ(g.tdma_frame, 129);  // position 24 is 128
  EXPECT_EQ(g.qb, 0);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsSched, SynchronisationBurstsOfTheNeighbourOnThe52Multiframe) {
  for (u8 mode : {L1A_PI, L1A_PT}) {
    Mode(mode, 1);
    v_l1a_RefTime = 1000;  // F0 1005 at position 17: position 24 is 1012
    for (s16 qb : {s16{3749}, s16{3750}}) {
      Neighbour(40, qb);
      const t_exec_time e = Plan(3);
      const u16 first = static_cast<u16>(qb < 3750 ? 1013 : 1012);
      EXPECT_EQ(e.tdma_frame, first + va_l1a_NcOffsetTable[NcPos(first)]) << int(mode) << " " << qb;
      EXPECT_EQ(e.qb, qb);
      EXPECT_EQ((e.tdma_frame - first) % 26, 0);
    }
  }
  // After a frequency burst the synchronisation burst is one multiframe on.
  Neighbour(0, 1234);
  EXPECT_EQ(Plan(2, 3000).tdma_frame, 3052);
  EXPECT_EQ(Plan(2, 3000).qb, 1234);
}

TEST_F(GprsSched, BcchBlocksByBlockCounterAndMode) {
  v_l1a_RefTime = 1000;
  struct Case {
    u8 mode, config, action;
    u16 map;
    u16 sys_info;
    u8 tc;  // the block's neighbour block counter
    bool extended;
  };
  const Case cases[] = {
      {L1A_PI, 1, 15, 0x401, 0x401, 0, false},  // both blocks of TC 0 in idle
      {L1A_PT, 1, 15, 0x401, 0x001, 0, false},  // one in transfer
      {L1A_PI, 0, 15, 0x401, 0x401, 0, false},
      {L1A_PI, 1, 4, 0x400, 0x400, 0, true},
      {L1A_PI, 1, 15, 0x060, 0x060, 7, false},  // from TC 4
      {L1A_PI, 1, 15, 0x080, 0x080, 3, true},
      {L1A_PI, 1, 15, 0x040, 0x040, 7, true},
      {L1A_PI, 1, 15, 0x002, 0x002, 1, false},
  };
  for (const Case& k : cases) {
    Mode(k.mode, k.config);
    Neighbour(5, 900, k.map);
    cell->Near->SIToDecode.SysInfo = 0;
    const t_exec_time e = Plan(k.action);
    const u16 block = static_cast<u16>(e.tdma_frame + 3);
    EXPECT_EQ(cell->Near->SIToDecode.SysInfo, k.sys_info) << std::hex << k.map;
    EXPECT_EQ(NcPos(block), k.extended ? 6u : 2u) << std::hex << k.map;
    EXPECT_EQ(NcTc(block), k.tc) << std::hex << k.map;
    EXPECT_EQ(e.qb, 900);
    EXPECT_LT(block - 1005u, 51u * 8 + 51) << std::hex << k.map;
  }
  // System information 2quater at TC 4 or 5 as SI2ter says.
  Mode(L1A_PI, 1);
  for (u16 si_map : {u16{0x00C}, u16{0x008}}) {
    Neighbour(5, 0, 0x008);
    cell->Near->SIToDecode.SysInfoMap = si_map;
    const t_exec_time e = Plan(15);
    EXPECT_EQ(NcTc(static_cast<u16>(e.tdma_frame + 3)), si_map & 4 ? 4u : 5u);
  }
  EXPECT_EQ(GdCount(), 0u);
  // A map with nothing to read is reported and plans no block.
  Neighbour(5, 0, 0);
  Plan(15);
  EXPECT_TRUE(HasGd(1, 0x1B0D0200));
  Neighbour(5, 0, 0x100);
  Plan(15);
  EXPECT_EQ(cell->Near->SIToDecode.SysInfo, 0);
  EXPECT_EQ(cell->Near->SIToDecode.CurSysInfoMap, 0);
}

TEST_F(GprsSched, TransferReadsSystemInformation3ClearOfTheCycleEnd) {
  Mode(L1A_PT, 1);
  for (u16 r : {u16{0}, u16{13}, u16{100}, u16{777}, u16{4000}}) {
    for (u16 offset : {u16{0}, u16{17}, u16{50}, u16{200}}) {
      v_l1a_RefTime = r;
      Neighbour(offset, 10, 0xF0);
      const t_exec_time e = Plan(4);
      const u16 block = static_cast<u16>(e.tdma_frame + 3);
      EXPECT_EQ(cell->Near->SIToDecode.SysInfo, 0x010);
      EXPECT_EQ(NcPos(block), 2u);
      EXPECT_TRUE(NcTc(block) == 2 || NcTc(block) == 6);
      EXPECT_LT(e.tdma_frame % 26, 17u) << r << " " << offset;
    }
  }
}

TEST_F(GprsSched, Idle51OrdersAvoidThePagingMultiframes) {
  Neighbour(0, 0, 0xF0);
  // Paging group rule: multiframe 3 of every 5 pages; BCCH frame 2.
  Mode(L1A_PI, 0, 1);
  pk->CCCH_Desc.BsPaMfrms = 5;
  pk->NormalPagingParam = {3, 1, {}};
  pk->CCCH_Desc.BsAgBlkRes = 1;
  v_l1a_RefTime = 3 * 51 + 20 - 5;  // serving position 20 of multiframe 3
  const t_exec_time fch = Plan(0);
  EXPECT_EQ(fch.tdma_frame, 4 * 51 + 36);  // not in multiframe 3
  // Split paging: the multiframes whose entry is set are avoided.
  Mode(L1A_PI, 0, 0);
  for (u16& w : pk->SplitPagingParam.PagingBitMap) w = 0;
  pk->SplitPagingParam.PagingBitMap[3] = 0x0001;
  pk->SplitPagingParam.PagingBitMap[4] = 0x0100;
  EXPECT_EQ(Plan(0).tdma_frame, 5 * 51 + 36);
  // Cell broadcast (bit 2 of the multiframe clear) is avoided except by the search.
  for (u16& w : pk->SplitPagingParam.PagingBitMap) w = 0;
  p_l1a_MainCtx->NbSlotSmscb = 1;
  v_l1a_RefTime = 8 * 51;
  EXPECT_EQ(Plan(0).tdma_frame, 8 * 51 + 12);
  EXPECT_EQ(Plan(7).tdma_frame / 51, 12u);
  EXPECT_EQ(GdCount(), 0u);
  // Every multiframe taken: 64 rounds, reported, the last frame kept.
  p_l1a_MainCtx->NbSlotSmscb = 0;
  for (u16& w : pk->SplitPagingParam.PagingBitMap) w = 1;
  EXPECT_EQ(Plan(0).tdma_frame, 8 * 51 + 12 + 64 * 51);
  EXPECT_TRUE(HasGd(1, 0x1B0D0103));
}

TEST_F(GprsSched, Idle51BcchBlocksUnderPagingGroupAndSplitPaging) {
  Mode(L1A_PI, 0, 1);
  pk->CCCH_Desc.BsPaMfrms = 4;
  pk->NormalPagingParam = {1, 0, {}};
  pk->CCCH_Desc.BsAgBlkRes = 0;  // paging in block 0: BCCH frame 6
  v_l1a_RefTime = 0;
  struct Case {
    u16 map;
    u16 block;
    u8 tc;
  };
  for (Case k : {Case{0x010, 0x010, 2}, Case{0x020, 0x020, 3}, Case{0x040, 0x040, 3}, Case{0x030, 0x010, 2}}) {
    Neighbour(0, 0, k.map);
    const t_exec_time e = Plan(4);
    EXPECT_EQ(cell->Near->SIToDecode.SysInfo, k.block) << std::hex << k.map;
    EXPECT_EQ(NcPos(e.tdma_frame), k.block & 0x4C0 ? 6u : 2u) << std::hex << k.map;
    EXPECT_EQ(NcTc(e.tdma_frame), k.tc) << std::hex << k.map;
  }
  // Block 0x010 at TC 2 falls in paging multiframe 3: the next multiframe
  // reads 0x020 at TC 3 instead.
  Neighbour(51 * 7, 0, 0x030);
  pk->NormalPagingParam.NoMulti51Pch = 3;
  const t_exec_time e = Plan(4);
  EXPECT_EQ(e.tdma_frame, 4 * 51 + 2);
  EXPECT_EQ(cell->Near->SIToDecode.SysInfo, 0x020);
  EXPECT_EQ(NcTc(e.tdma_frame), 3u);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsSched, ModesAndActionsOutsideThePlanAreReported) {
  Neighbour(0, 0, 0xF0);
  struct Case {
    u8 mode, config, action;
    u32 code;
  };
  const Case cases[] = {
      {L1A_I, 0, 0, 0x1B0D0000},  {L1A_PI, 0, 1, 0x1B0D0102},  {L1A_PI, 0, 14, 0x1B0D0102},
      {L1A_PI, 1, 5, 0x1B0D0200}, {L1A_PI, 1, 16, 0x1B0D0200}, {L1A_PT, 1, 7, 0x1B0D0300},
  };
  v_l1a_RefTime = 100;
  for (const Case& k : cases) {
    din3_GdClearReports();
    Mode(k.mode, k.config);
    Plan(k.action);
    EXPECT_TRUE(HasGd(1, k.code)) << std::hex << k.code;
  }
  // Paging reorganisation on a 51-multiframe cell: only high-priority BCCH is planned.
  din3_GdClearReports();
  Mode(L1A_PI, 0, 0, 2);
  EXPECT_EQ(Plan(0).tdma_frame, 100);
  EXPECT_EQ(Plan(3).tdma_frame, 100);
  const t_exec_time e = Plan(15);
  EXPECT_EQ(NcPos(static_cast<u16>(e.tdma_frame + 3)), 2u);
  EXPECT_GE(e.tdma_frame + 3u, 113u);  // rounded up to 110, + 3
  // Packet access on a 51-multiframe cell: nothing.
  Mode(L1A_PF, 0);
  EXPECT_EQ(Plan(0).tdma_frame, 100);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsSched, TheHyperframeWrapMovesTheMultiframeCount) {
  Mode(L1A_PI, 0, 1);
  pk->CCCH_Desc.BsPaMfrms = 3;
  pk->NormalPagingParam = {1, 1, {}};
  Neighbour(0, 0);
  // At the end of the hyperframe part the search lands beyond 42431, in
  // multiframe 832 of the count: 832 mod 3 pages, 833 does not.
  p_l1a_MainCell->Near->Time.fn_div42432 = 0;
  v_l1a_RefTime = 42430;
  EXPECT_EQ(Plan(0).tdma_frame, 51 + 12);
  // Far from the wrap a plan beyond 42431 is reported.
  v_l1a_RefTime = 20000;
  EXPECT_EQ(GdCount(), 0u);
  Plan(13, 42400);
  EXPECT_TRUE(HasGd(1, 0x1B0D0101));
}

}  // namespace
