// Frame arithmetic, serving time and cell timing, cell records and lists.
#include <gtest/gtest.h>

#include "dpw.h"
#include "l1atest.h"

namespace {

using l1atest::L1aTest;

class Time : public L1aTest {};

// T1 counts as before T2 when T2 lies 1 to 20000 frames ahead, counted round the 42432-frame
// cycle: from 42000 to 100 is 532 frames, so 1. Equal times give 0 without a report.
TEST_F(Time, LowerIsBeforeByAtMost20000FramesOnTheCycle) {
  struct Case {
    u16 t1, t2, lower;
    u32 report;  // level 2, 0 = none
  };
  // The reported pairs lie 20001 or 21300 frames apart, either side of half the cycle (21216),
  // with T1 or T2 the larger; the four combinations have a code each. 0 and 42431 are silent: T2
  // is then just one frame behind T1.
  const Case cases[] = {{42000, 100, 1, 0},          {100, 42000, 0, 0},          {0, 20000, 1, 0},
                        {0, 20001, 0, 0x1B021B02},   {5, 5, 0, 0},                {21300, 0, 0, 0x1B021B05},
                        {20001, 0, 0, 0x1B021B04},   {0, 21300, 0, 0x1B021B03},   {0, 42431, 0, 0}};
  for (const Case& c : cases) {
    din3_GdClearReports();
    EXPECT_EQ(l1a2_27T1LowerT2Mod42432(c.t1, c.t2), c.lower) << c.t1 << " " << c.t2;
    EXPECT_EQ(GdCount(), c.report ? 1u : 0u) << c.t1 << " " << c.t2;
    if (c.report) {
      EXPECT_TRUE(HasGd(2, c.report));
    }
  }
}

TEST_F(Time, ArgumentsOfTheCycleOrMoreAreReportedBySerial) {
  struct Case {
    u16 (*fn)(u16, u16);
    u16 t1, t2;
    u32 code;
  };
  // In these codes the third byte is the function's number in hex (0x19 is 25) and the last byte
  // tells which argument is out of range, 0 for T1 and 1 for T2. 42432 itself is already too
  // large.
  for (Case c : {Case{l1a2_25T1MinusT2Mod42432, 42432, 0, 0x1B021900}, Case{l1a2_25T1MinusT2Mod42432, 0, 50000, 0x1B021901},
                 Case{l1a2_26T1PlusT2Mod42432, 42432, 1, 0x1B021A00}, Case{l1a2_26T1PlusT2Mod42432, 1, 42432, 0x1B021A01},
                 Case{l1a2_27T1LowerT2Mod42432, 65535, 1, 0x1B021B00}, Case{l1a2_27T1LowerT2Mod42432, 1, 42432, 0x1B021B01}}) {
    din3_GdClearReports();
    c.fn(c.t1, c.t2);
    EXPECT_TRUE(HasGd(1, c.code)) << std::hex << c.code;
  }
  // 5 - 10 borrows a cycle: 42432 - 5 = 42427. 42430 + 10 = 42440 loses one and leaves 8.
  EXPECT_EQ(l1a2_25T1MinusT2Mod42432(5, 10), 42427);
  EXPECT_EQ(l1a2_26T1PlusT2Mod42432(42430, 10), 8);
}

TEST_F(Time, GsmTimeWrapsAtTheHyperframe) {
  // The last frame of the hyperframe: 64 divisions of 42432 frames. One more frame must carry
  // through both fields to zero, and one less must borrow through both.
  t_gsm_time t = {42431, 63};
  l1a2_24AddToGsmTime(&t, 1);
  EXPECT_EQ(t.fn_mod42432, 0);
  EXPECT_EQ(t.fn_div42432, 0);
  l1a2_23SubFromGsmTime(&t, 1);
  EXPECT_EQ(t.fn_mod42432, 42431);
  EXPECT_EQ(t.fn_div42432, 63);
  l1a2_24AddToGsmTime(&t, 42432);
  EXPECT_TRUE(HasGd(1, 0x1B021801));
  EXPECT_EQ(t.fn_mod42432, 42431);
}

// The distance from ref to start is taken on the cycle. Up to 31900 frames it is still to come,
// and a short one is raised to 5 (102 - 100 = 2 gives 5). From 31901 the time has passed: 99
// against 100 is 42431 ahead, so it has elapsed. From 42430 to 3 is 5 frames across the wrap.
TEST_F(Time, StartingTimeDelayIsNeverBelowFiveFrames) {
  struct Case {
    u16 start, ref, delay;
    bool elapsed;
  };
  for (Case c : {Case{0xFFFF, 100, 5, false}, Case{102, 100, 5, false}, Case{110, 100, 10, false},
                 Case{100 + 31900, 100, 31900, false}, Case{100 + 31901, 100, 5, true}, Case{99, 100, 5, true},
                 Case{3, 42430, 5, false}}) {
    t_l1a_CtxMain ctx{};
    ctx.StartTime = c.start;
    EXPECT_EQ(l1a2_15CalcDelay(c.start, c.ref, &ctx), c.delay) << c.start;
    // 0xFFFF means no starting time. An elapsed one is replaced by it in the context, so that it
    // is not waited for again; one still to come must stay.
    EXPECT_EQ(ctx.StartTime == 0xFFFF, c.elapsed || c.start == 0xFFFF) << c.start;
  }
}

TEST_F(Time, SynchronisationBurstGivesTheCellOffset) {
  struct Case {
    u16 t1;
    u8 t2, t3p;
    u16 frame;
    u16 mod, div;
  };
  // T3 = 10 x T3' + 1; FN = 51 x ((T3 + 26 - T2) mod 26) + T3 + 1326 x T1.
  for (Case c : {Case{0, 0, 0, 0, 52, 0}, Case{0, 0, 0, 100, 42384, 63}, Case{2047, 25, 4, 10, 0, 0}}) {
    // First case: T3 = 1, so FN = 51 x (27 mod 26) + 1 = 52. Received at frame 100, the same burst
    // gives 52 - 100 = -48, which is stored as division 63, remainder 42384.
    t_SCH_cnf sch{};
    sch.exec_time = {c.frame, 1234};
    sch.data = {c.t1, c.t2, c.t3p, 0};
    t_l1a_CtxTime t{};
    l1a6_4CalcOffset(&sch, &t);
    const s32 fn = 51 * ((10 * c.t3p + 1 + 26 - c.t2) % 26) + 10 * c.t3p + 1 + 1326 * c.t1;
    // The hyperframe is added before the remainder is taken, since a negative s32 would otherwise
    // give a negative result.
    const s32 d = (fn - c.frame + L1_HYPERFRAME) % L1_HYPERFRAME;
    // The case with T1 = 2047 has no pair worked out in the table; its zeros are fillers and only
    // the recomputed sum below checks it.
    if (c.t1 == 0) {
      EXPECT_EQ(t.fn_mod42432, c.mod);
      EXPECT_EQ(t.fn_div42432, c.div);
    }
    EXPECT_EQ(t.fn_div42432 * 42432 + t.fn_mod42432, d);
    EXPECT_EQ(t.Qb, 1234);
  }
}

// Starts each test in idle mode with empty cell lists and an empty BA array, where 0xFFFF marks a
// free entry.
class Cells : public L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a2_28InitBestPoolNumbers();
    RtkInitQueueEnv(&s_l1a_SyncCellList);
    RtkInitQueueEnv(&s_l1a_WaitSyncCellList);
    RtkInitQueueEnv(&s_l1a_DeletedCellList);
    for (u16& a : a_l1a_MonCellArray) a = 0xFFFF;
    v_l1a_Mode = L1A_I;
  }
  // A near cell taken into synchronisation, with its timing.
  static t_l1a_CtxCell* Synced(u16 arfcn, u16 mod, u16 div, s16 qb) {
    l1a2_5NearCreation(arfcn, 0);
    // The near context is allocated here, not at creation, so c->Near can be used only after this
    // call. No other cell may be waiting, or the one returned need not be this carrier's.
    t_l1a_CtxCell* c = l1a2_9NextSynchro();
    // The tests count the lists, so the cell must not be left among the waiting ones.
    RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, c);
    c->Near->Time = {mod, div, qb, 0, 0};
    return c;
  }
  static u32 Count(t_RtkQueueEnv* q) {
    u32 n = 0;
    void* e = nullptr;
    // The walk keeps its position in e and removes nothing, so a list can be counted at any point
    // of a test.
    for (void* p = RtkTopQueueEnv(q, &e); p; p = RtkNextQueueEnv(&e)) ++n;
    return n;
  }
};

TEST_F(Cells, NewServingTimeAdvancesTheDivisionsWhenTheCounterWraps) {
  t_l1a_CtxCell* c = Synced(20, 0, 63, 0);
  v_l1a_RefTime = 42430;
  // The second argument is added to the frame: 42431 + 1 wraps to 0. The division was 63, the last
  // of 64, so the carry takes it to 0 as well.
  l1a6_5NewServCellTime(42431, 1);  // to 0: wrapped
  EXPECT_EQ(v_l1a_RefTime, 0);
  EXPECT_EQ(c->Near->Time.fn_div42432, 0);
  v_l1a_RefTime = 15;
  l1a6_5NewServCellTime(5, 0);  // 10 back is not a wrap
  EXPECT_EQ(c->Near->Time.fn_div42432, 0);
  l1a6_5NewServCellTime(4, 0);
  EXPECT_EQ(c->Near->Time.fn_div42432, 0);

  // Reports read late carry frames before the counter already taken: the
  // divisions count real wraps only, whatever the delay.
  struct Case {
    u16 ref, frame;
    u16 div;
  };
  // The direction follows from the distance on the cycle: 42000 to 200 is 632 forward across the
  // wrap, so one division more; 3 to 42420 is 15 back across it, so 0 becomes 63. 27709 to 27600
  // goes back without crossing.
  for (Case k : {Case{16, 5, 0}, Case{27709, 27600, 0}, Case{42000, 200, 1},
                 Case{3, 42420, 63}, Case{42420, 3, 1}}) {
    c->Near->Time.fn_div42432 = 0;
    v_l1a_RefTime = k.ref;
    l1a6_5NewServCellTime(k.frame, 0);
    EXPECT_EQ(v_l1a_RefTime, k.frame);
    EXPECT_EQ(c->Near->Time.fn_div42432, k.div) << k.ref << " -> " << k.frame;
  }

  // A late report across a wrap already counted takes it back; the next
  // current frame counts it again, once.
  c->Near->Time.fn_div42432 = 1;
  // The division goes 1, 2, 1, 2 over the three calls.
  v_l1a_RefTime = 42425;
  l1a6_5NewServCellTime(5, 0);      // the counter wrapped
  l1a6_5NewServCellTime(42428, 0);  // a report of before the wrap
  l1a6_5NewServCellTime(9, 0);      // the counter again
  EXPECT_EQ(c->Near->Time.fn_div42432, 2);
}

TEST_F(Cells, ANewServingCellBecomesTheTimeReference) {
  t_l1a_CtxCell* serving = Synced(20, 100, 2, 1000);
  t_l1a_CtxCell* other = Synced(30, 50, 0, 4000);
  t_l1a_CtxMain ctx{};
  ctx.TimeSlotNumber = 2;
  v_l1a_RefTime = 42400;
  v_l1a_QbOffset = 0;
  l1a1_31ChangeModeCnf(&ctx, serving);
  EXPECT_EQ(v_l1a_RefTime, 68);  // 42400 + 100, wrapped
  EXPECT_EQ(serving->Near->Time.fn_mod42432, 0);
  EXPECT_EQ(serving->Near->Time.fn_div42432, 3);  // the serving counter wrapped
  // 50 - 100 borrows a division and the wrap of the reference gives it back, so 0 stays. The
  // cell's frame has not moved: 42400 + 50 and 68 + 42382 are both 42450.
  EXPECT_EQ(other->Near->Time.fn_mod42432, 42382);
  EXPECT_EQ(other->Near->Time.fn_div42432, 0);

  // A start position beyond the frame: one frame more, traced per cell.
  t_l1a_CtxCell* late = Synced(40, 10, 5, 4000);
  ctx.TimeSlotNumber = 2;  // 4000 + 1250 >= 5000
  const u32 traces = s_l1a_NeedLog.v_TraceCalls;
  v_l1a_RefTime = 0;
  v_l1a_QbOffset = 625;
  l1a1_31ChangeModeCnf(&ctx, late);
  EXPECT_EQ(v_l1a_RefTime, 10);
  // Three cells are synchronised by now (20, 30 and 40), hence three traces.
  EXPECT_EQ(s_l1a_NeedLog.v_TraceCalls, traces + 3);
  EXPECT_EQ(s_l1a_NeedLog.v_LastTraceCode, 230);
  EXPECT_EQ(s_l1a_NeedLog.v_LastTraceSize, 18);
  // The last cell traced is the late one: 10, 5, m 10, 0, 5, 1, new 1, 5, 1.
  const u8 want[18] = {0, 10, 0, 5, 0, 10, 0, 0, 0, 5, 0, 1, 0, 1, 0, 5, 0, 1};
  EXPECT_EQ(std::vector<u8>(s_l1a_NeedLog.a_LastTrace, s_l1a_NeedLog.a_LastTrace + 18),
            std::vector<u8>(want, want + 18));
  // Quarter bits move back by the order's offset: 4000 - 625.
  EXPECT_EQ(late->Near->Time.Qb, 3375);
  // 0 would be its offset as its own reference; the 1 is the extra frame for the start position.
  EXPECT_EQ(late->Near->Time.fn_mod42432, 1);
  // 1000 - 625 stays in the frame; 4000 - 625 too.
  EXPECT_EQ(serving->Near->Time.Qb, 375);
}

TEST_F(Cells, NearAndFarCellsMoveBetweenTheListsAndTheBaArray) {
  l1a2_5NearCreation(20, 0);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 1u);
  EXPECT_NE(l1a2_34FindCellInBaArray(20), 255);
  EXPECT_TRUE(v_l1a_NewBaList);

  struct Case {
    void (*op)(u16);
    u16 arfcn;
    u32 code;
  };
  // Lambdas without captures convert to plain function pointers, so they fit the table beside the
  // one-argument functions.
  auto near0 = [](u16 a) { l1a2_5NearCreation(a, 0); };
  auto far2near = [](u16 a) { l1a2_6FarToNear(a, 0); };
  for (Case c : {Case{near0, 20, 0x1B020501}, Case{far2near, 20, 0x1B020600}, Case{far2near, 99, 0x1B020600},
                 Case{l1a2_7NearToFar, 99, 0x1B020700}, Case{l1a2_8CellDeletion, 99, 0x1B020800}}) {
    din3_GdClearReports();
    c.op(c.arfcn);
    EXPECT_TRUE(HasGd(1, c.code)) << std::hex << c.code;
  }
  t_l1a_CtxCell* c = l1a2_9NextSynchro();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Near, nullptr);
  din3_GdClearReports();
  // The code for a duplicate depends on the state of the cell: 0501 above while it was waiting,
  // 0500 now that l1a2_9 has taken it, 0502 below for a far one.
  l1a2_5NearCreation(20, 0);
  EXPECT_TRUE(HasGd(1, 0x1B020500));
  l1a2_36FarCreation(30);
  din3_GdClearReports();
  l1a2_5NearCreation(30, 0);
  EXPECT_TRUE(HasGd(1, 0x1B020502));

  // A far cell already measured: level 2, and a near one is demoted.
  const u32 held = Held();
  din3_GdClearReports();
  // Demotion frees both blocks of carrier 20; as a far cell it keeps just its entry in the BA
  // array.
  l1a2_36FarCreation(20);
  EXPECT_TRUE(HasGd(2, 0x1B022400));
  EXPECT_EQ(Count(&s_l1a_SyncCellList), 0u);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 0u);
  EXPECT_EQ(Held(), held - 2);  // record and near context
  EXPECT_NE(l1a2_34FindCellInBaArray(20), 255);

  // Far to near, near to far: in a dedicated mode the record is kept.
  l1a2_6FarToNear(20, 1);
  // The earlier record was released by the demotion, so c must be fetched again.
  c = l1a2_9NextSynchro();
  v_l1a_Mode = L1A_D;
  l1a2_7NearToFar(20);
  EXPECT_EQ(Count(&s_l1a_SyncCellList), 0u);
  EXPECT_EQ(Count(&s_l1a_DeletedCellList), 1u);
  // Reading c is still valid here, because the dedicated mode moved the record to the deleted list
  // instead of releasing it.
  EXPECT_EQ(c->Near->Time.CmptSleepTime1, 6);
  l1a2_6FarToNear(20, 0);  // the deleted record gives way to a new one
  EXPECT_EQ(Count(&s_l1a_DeletedCellList), 0u);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 1u);

  v_l1a_NewBaList = false;
  l1a2_8CellDeletion(20);
  EXPECT_EQ(l1a2_34FindCellInBaArray(20), 255);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 0u);
  EXPECT_TRUE(v_l1a_NewBaList);
  // Nothing of carrier 20 remains, neither the parked record nor its successor.
  EXPECT_EQ(Held(), held - 2);
}

TEST_F(Cells, TheBaArrayHolds33Carriers) {
  for (u16 a = 1; a <= 33; ++a) l1a2_36FarCreation(a);
  EXPECT_EQ(GdCount(), 0u);
  l1a2_36FarCreation(34);
  EXPECT_TRUE(HasGd(1, 0x1B022300));
  l1a2_4DeleteNeighb();
  // Looking up the free marker finds the first empty entry, so index 0 shows the array was emptied
  // from the start; 255 means not found.
  EXPECT_EQ(l1a2_34FindCellInBaArray(0xFFFF), 0);
  EXPECT_EQ(l1a2_34FindCellInBaArray(1), 255);
}

TEST_F(Cells, DeletingNeighboursKeepsTheServingCell) {
  t_l1a_CtxCell* serving = Synced(20, 0, 0, 0);
  // This pointer tells the deletion which cell to spare.
  p_l1a_MainCell = serving;
  Synced(30, 0, 0, 0);
  l1a2_5NearCreation(40, 0);
  const u32 held = Held();
  l1a2_4DeleteNeighb();
  EXPECT_EQ(Count(&s_l1a_SyncCellList), 1u);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 0u);
  // Two blocks for carrier 30, record and near context, and one for 40, which was still waiting
  // and had no context. The serving cell's two go with l1a2_0Init, five in all.
  EXPECT_EQ(Held(), held - 3);
  l1a2_0Init();
  EXPECT_EQ(p_l1a_MainCell, nullptr);
  EXPECT_EQ(Count(&s_l1a_SyncCellList), 0u);
  EXPECT_EQ(Held(), held - 5);
}

TEST_F(Cells, AnExhaustedPoolMakesNoRecord) {
  std::vector<void*> taken;
  while (void* b = RtkGetPoolMemoryNoTrap(L1A_POOL_NEAR)) taken.push_back(b);
  l1a2_5NearCreation(20, 0);
  // Without a near context the cell is not handed out, but it stays on the waiting list, as the
  // count of 1 below shows.
  EXPECT_EQ(l1a2_9NextSynchro(), nullptr);
  EXPECT_EQ(Count(&s_l1a_SyncCellList), 0u);
  for (void* b : taken) RtkReleaseMemory(b);
  taken.clear();
  while (void* b = RtkGetPoolMemoryNoTrap(L1A_POOL_CELL)) taken.push_back(b);
  l1a2_5NearCreation(30, 0);
  // With no record to be had, the carrier must not stay in the BA array either.
  EXPECT_EQ(l1a2_34FindCellInBaArray(30), 255);
  EXPECT_EQ(Count(&s_l1a_WaitSyncCellList), 1u);  // only 20
  for (void* b : taken) RtkReleaseMemory(b);
}

TEST_F(Cells, MobileAllocationsOfOneBandAndUpTo64Channels) {
  u16 list[70];
  for (u16 i = 0; i < 70; ++i) list[i] = static_cast<u16>(i + 1);
  struct Case {
    u8 n, band;
    bool ok;
    u32 code;
  };
  // The band must be a single bit: 4 and 16 pass, 3 (two bits) and 0 do not. The count must be 1
  // to 64, the size of ma.
  for (Case c : {Case{64, 4, true, 0}, Case{1, 16, true, 0}, Case{65, 4, false, 0x1B020C01},
                 Case{0, 4, false, 0x1B020C01}, Case{3, 3, false, 0x1B020C00}, Case{3, 0, false, 0x1B020C00}}) {
    din3_GdClearReports();
    u16 ma[64];
    // The fill value and the 99 show what a refusal does: the count is set to 0 and the list is
    // left untouched.
    std::fill(ma, ma + 64, 0xEEEE);
    u8 nb = 99;
    EXPECT_EQ(l1a2_12DecodeMobAlloc(c.n, list, c.band, ma, &nb), c.ok);
    EXPECT_EQ(nb, c.ok ? c.n : 0);
    EXPECT_EQ(ma[0], c.ok ? 1 : 0xEEEE);
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code));
    }
  }
}

TEST_F(Cells, ChannelCodesGiveTypeAndMode) {
  struct Case {
    u8 map_conf, sub;
    u8 type, mode, sd4;
    u32 code;
  };
  // Channel bits in the low two, mode from bit 2 up: M(1, 9) is 1 + 36 = 37.
  auto M = [](u8 bits, u8 mode) { return static_cast<u8>(bits | mode << 2); };
  // The subchannel is part of the type: bits 3 give 2 + sub, bits 2 give 4 + sub, bits 0 give 8 +
  // sub, so sub 5 makes 13. Bits 1 always give 1 here. Modes 4 and 9 are accepted with bits 1 but
  // reported with bits 3.
  const Case cases[] = {
      {M(1, 0), 0, 1, 0, 0, 0},   {M(1, 1), 0, 1, 1, 0, 0},  {M(1, 9), 0, 1, 2, 0, 0},  {M(1, 17), 0, 1, 3, 0, 0},
      {M(1, 2), 0, 1, 4, 0, 0},   {M(1, 4), 0, 1, 6, 0, 0},  {M(3, 1), 1, 3, 1, 0, 0},  {M(3, 3), 0, 2, 5, 0, 0},
      {M(1, 5), 0, 0, 0, 0, 0x1B020300}, {M(3, 9), 0, 0, 0, 0, 0x1B020301}, {M(3, 4), 0, 0, 0, 0, 0x1B020301},
      {M(2, 0), 2, 6, 0, 1, 0},   {M(0, 0), 5, 13, 0, 0, 0},
  };
  for (const Case& c : cases) {
    din3_GdClearReports();
    t_l1a_CtxMain ctx{};
    const u16 amr[3] = {1, 2, 3};
    // Cleared for each case, so that a value left by the one before cannot satisfy the checks on
    // the copy below.
    s_l1s_Ftm = {};
    l1a2_3SetChannel(&ctx, c.map_conf, c.sub, amr);
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code)) << int(c.map_conf);
      continue;
    }
    EXPECT_EQ(ctx.ChanType, c.type) << int(c.map_conf);
    EXPECT_EQ(ctx.ChanMode, c.mode) << int(c.map_conf);
    EXPECT_EQ(ctx.SD4Combined, c.sd4 != 0);
    // The AMR configuration is taken over in mode 3 alone; otherwise the zeroed context keeps its
    // 0.
    EXPECT_EQ(ctx.AMRConf[0], c.mode == 3 ? 1 : 0);
    EXPECT_EQ(s_l1s_Ftm.ChannelType_DBG, c.type);
    EXPECT_EQ(s_l1s_Ftm.ChannelMode_DBG, c.mode);
    EXPECT_EQ(s_l1s_Ftm.SdcchCombined_DBG, c.sd4);
  }
}

}  // namespace
