// The GPRS control sequencer: which cell gets the neighbour and the
// pre-emptive FIFO, the ageing of cells and the hand-over to and from the
// GSM sequencer. Where only the choice of cells counts, the cells run a
// sequencer of the test that records its calls and keeps their orders.
#include <gtest/gtest.h>

#include "l1atest.h"

namespace {

using Names = std::vector<std::string>;

// Holds one entry per RecordingSeq call, in call order. SetUp does not empty it, so a test must
// clear it before it looks at the first entry.
Names g_SeqCalls;
// Tells its two kinds of call apart by pp_Report, which is null when the sequencer is run without
// a report. A replan request is just cleared back to state 0 and the order is left alone, so the
// cell keeps the execution and stop times the test gave it.
void RecordingSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  g_SeqCalls.emplace_back(pp_Report ? "report" : "post");
  if (pp_Cell->Near->Sync.State == L1A_SYNC_REPLAN) pp_Cell->Near->Sync.State = 0;
}

class GprsSeq : public l1atest::L1aTest {
 protected:
  // The reference time of 1000 set here must agree with the literal 1000 in Cell(), because the
  // tests express order times as frames ahead of it. The main cell also comes from Cell(), so it
  // sits in s_l1a_SyncCellList and is met by walks over that list.
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
    p_l1a_MainCtx = l1a_NewMainCtx();
    p_l1a_MainCell = Cell(62, 0, 1, L1A_PACT_NONE);
    v_l1a_Mode = L1A_PI;
    v_l1a_RefTime = 1000;
    s_l1a_NCellQueue = s_l1a_PreEmpQueue = {};
    Calls();
  }
  // A synchronised cell with an order planned vp_Ahead frames on.
  static t_l1a_CtxCell* Cell(u16 arfcn, u16 ahead, u8 prio, u8 activity, u16 length = 3) {
    // The order runs from 1000 + ahead to that frame plus length: ahead 50 with the default length
    // 3 gives 1050 to 1053. MsgId 255 differs from the id 0 that Report() sends by default, so a
    // test that needs a matching report sets the id itself.
    t_l1a_CtxCell* c = l1a_NewCell(arfcn, L1A_NEAR, true);
    t_l1a_Order& o = c->Near->OrderList;
    o.exec_time.tdma_frame = static_cast<u16>(1000 + ahead);
    o.stop_time = static_cast<u16>(1000 + ahead + length);
    o.Prio = prio;
    o.activity = activity;
    o.MsgId = 255;
    c->Near->FctSeq = l1a11_0NCellSeq;
    RtkQueueEnv(&s_l1a_SyncCellList, c);
    return c;
  }
  // The extra value goes into the error field first and then into the field of the given
  // operation, so the specific write comes last and holds even if the bodies share storage. The
  // message lives on the stack and is valid during the call only.
  static void Report(t_OperationType op, u8 msg_id = 0, u16 extra = 0) {
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = op;
    m.s_Header.v_message_id = msg_id;
    m.error_ind.error = extra;
    if (op == MP_pack_error_ind) m.pack_error_ind.gprs_error_code = static_cast<u8>(extra);
    if (op == MP_pack_meas_ind) m.pack_meas_ind.time_reference = static_cast<u8>(extra);
    l1a10_0GPRSCtrl(reinterpret_cast<Msg_t*>(&m));
  }
  static void Request(t_OperationType op, const Body_t& body = {}) {
    Msg_t m{};
    m.Header.v_OperationType = op;
    m.Body = body;
    l1a10_0GPRSCtrl(&m);
  }
};

// Tries activities 0 to 8 in rising order on one cell and compares the accepted ones with the
// row's list, so the lists in the table must be sorted too.
TEST_F(GprsSeq, OrderRulesByModeMultiframeAndPaging) {
  t_l1a_CtxCell* c = Cell(80, 10, 1, 0);
  struct Case {
    u8 mode, config, paging_action, page_mode;
    std::vector<u8> allowed;
  };
  const Case cases[] = {
      {L1A_PF, 0, 0, 0, {}},                          // CCCH access: no neighbour work
      {L1A_PF, 1, 0, 0, {0, 2, 3}},
      {L1A_PI, 1, 0, 2, {0, 2, 5}},                   // paging reorganisation on PCCCH
      {L1A_PI, 0, 2, 0, {5}},                         // every paging block read
      {L1A_PI, 0, 0, 0, {0, 1, 2, 3, 4, 5, 7}},
      {L1A_PT, 0, 0, 0, {0, 1, 2, 3, 5, 6}},
      {L1A_PT, 1, 0, 0, {0, 2, 3, 5}},
  };
  for (const Case& k : cases) {
    v_l1a_Mode = k.mode;
    p_l1a_MainCtx->p_Packet->MultiframeConfig = k.config;
    p_l1a_MainCtx->p_Packet->PagingAction = k.paging_action;
    p_l1a_MainCtx->p_Packet->PageMode = k.page_mode;
    std::vector<u8> got;
    for (u8 a = 0; a <= 8; ++a) {
      c->Near->OrderList.activity = a;
      if (l1a10_9OrderAllowed(c)) got.push_back(a);
    }
    EXPECT_EQ(got, k.allowed) << int(k.mode) << "/" << int(k.config);
  }
  EXPECT_EQ(GdCount(), 0u);
  // Activity 9 lies past the range tried above. It is refused and also reported, unlike an
  // activity that is merely not allowed in the mode; the mode L1A_I gets the same treatment under
  // its own code.
  c->Near->OrderList.activity = 9;
  EXPECT_EQ(l1a10_9OrderAllowed(c), 0);
  EXPECT_TRUE(HasGd(1, 0x1B0A0900));
  c->Near->OrderList.activity = 0;
  v_l1a_Mode = L1A_I;
  EXPECT_EQ(l1a10_9OrderAllowed(c), 0);
  EXPECT_TRUE(HasGd(1, 0x1B0A0901));
}

// The limit is inclusive: with the reference at 1000, a start at 1500 is taken and one at 1501 is
// not. The array is indexed by priority, so the refused cell leaves slot 2 empty.
TEST_F(GprsSeq, OnlyCellsStartingWithin500FramesAreCandidates) {
  t_l1a_CtxCell* in = Cell(80, 500, 1, 0);
  t_l1a_CtxCell* out = Cell(81, 501, 2, 0);
  l1a10_5InitPrioArray();
  l1a10_6UpdPrioArray(in);
  l1a10_6UpdPrioArray(out);
  EXPECT_EQ(p_l1a_PrioArray[1], in);
  EXPECT_EQ(p_l1a_PrioArray[2], nullptr);
  // The earlier order of one priority takes the slot; a user never enters.
  t_l1a_CtxCell* early = Cell(82, 20, 1, 0);
  l1a10_6UpdPrioArray(early);
  EXPECT_EQ(p_l1a_PrioArray[1], early);
  l1a10_5InitPrioArray();
  s_l1a_NCellQueue.p_Cell = early;
  l1a10_6UpdPrioArray(early);
  EXPECT_EQ(p_l1a_PrioArray[1], nullptr);
  early->Near->OrderList.Prio = 10;
  // The cell must stop being the FIFO's user first, so that the rule just tested is out of play
  // and the priority of 10 alone causes the report.
  s_l1a_NCellQueue.p_Cell = nullptr;
  l1a10_6UpdPrioArray(early);
  EXPECT_TRUE(HasGd(1, 0x1B0A0600));
}

TEST_F(GprsSeq, PreEmptiveCandidatesKeepClearOfTheNeighbourOrder) {
  t_l1a_CtxCell* user = Cell(80, 100, 1, 0, 10);  // frames 1100 to 1110
  s_l1a_NCellQueue = {user, 1100, 1110, 1, 0};
  struct Case {
    u8 prio;
    u16 ahead;
    bool chosen;
  };
  // A candidate of priority 7 or 8 needs more than 5 frames between itself and the order 1100 to
  // 1110. Start 1115 is 5 after the end and refused, 1116 is accepted; an order 1090 to 1091
  // leaves 9 frames and passes, 1094 to 1095 leaves 5 and fails. Priority 6 is accepted at 1105
  // although it overlaps.
  for (Case k : {Case{7, 105, false}, Case{7, 115, false}, Case{7, 116, true}, Case{6, 105, true},
                 Case{8, 90, true}, Case{8, 94, false}}) {
    t_l1a_CtxCell* c = Cell(90, k.ahead, k.prio, 1, 1);
    l1a10_5InitPrioArray();
    l1a10_6UpdPrioArray(c);
    EXPECT_EQ(l1a10_7EvalPreNCellQueuePrioArray() == c, k.chosen) << int(k.prio) << " " << k.ahead;
    l1a_DropCell(c);
  }
  // The neighbour walk ignores a pre-emptive user of priority 6.
  s_l1a_NCellQueue = {};
  t_l1a_CtxCell* pre = Cell(91, 100, 6, 1, 10);
  s_l1a_PreEmpQueue = {pre, 1100, 1110, 6, 0};
  t_l1a_CtxCell* n = Cell(92, 105, 2, 0);
  l1a10_5InitPrioArray();
  l1a10_6UpdPrioArray(n);
  EXPECT_EQ(l1a10_8EvalNCellQueuePrioArray(), n);
  // Just the priority in the FIFO entry changes; the order of the cell still says 6 and the
  // candidate array is not rebuilt. The overlapping neighbour at 1105 is now refused, so the walk
  // goes by the entry.
  s_l1a_PreEmpQueue.prio = 7;
  EXPECT_EQ(l1a10_8EvalNCellQueuePrioArray(), nullptr);
}

TEST_F(GprsSeq, AMessageGivesEachFreeFifoItsBestCandidate) {
  t_l1a_CtxCell* low = Cell(80, 50, 1, 0);  // ends 5 frames before the other starts
  t_l1a_CtxCell* high = Cell(81, 60, 3, 0);
  t_l1a_CtxCell* pre = Cell(82, 70, 7, 1);
  for (t_l1a_CtxCell* c : {low, high, pre}) c->Near->FctSeq = RecordingSeq;
  // One confirmation beyond the first is expected. The count is copied to v_NbWaitMsg when the
  // order takes the FIFO, and message id 4 is what the later report has to carry.
  pre->Near->OrderList.NbCnfMsg = 1;
  pre->Near->OrderList.MsgId = 4;
  p_l1a_MainCtx->p_Packet->MultiframeConfig = 1;
  p_l1a_MainCtx->p_Packet->PagingAction = 0;
  Request(PH_MULTI_CTX_REQ);  // no waiting cell: nothing to re-enter
  EXPECT_EQ(s_l1a_NCellQueue.p_Cell, nullptr);
  Report(MP_pack_mode_ctrl_ack_cnf);  // frees both FIFOs and plans every cell again
  // The order of priority 1 runs from 1050 to 1053 and the one of priority 3 starts at 1060, so
  // the lower priority fits in front and is posted first.
  EXPECT_EQ(s_l1a_NCellQueue.p_Cell, low);
  EXPECT_EQ(s_l1a_NCellQueue.exec_time, 1050);
  s_l1a_NCellQueue = {};
  // Now the low order runs from 1056 to 1059, one frame before the other starts, and no longer
  // fits in front of it.
  low->Near->OrderList.exec_time.tdma_frame = 1056;  // too close now: the higher priority goes first
  low->Near->OrderList.stop_time = 1059;
  Report(MP_pack_mode_ctrl_ack_cnf);
  EXPECT_EQ(s_l1a_NCellQueue.p_Cell, high);
  EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell, pre);
  EXPECT_EQ(s_l1a_PreEmpQueue.v_NbWaitMsg, 1);
  // The pre-emptive order's first confirmation keeps the FIFO for the second.
  g_SeqCalls.clear();
  // RecordingSeq writes no result, so the test supplies the one that makes the FIFO stay with its
  // cell after this confirmation.
  pre->Near->OrderList.result = L1A_RES_KEEP;  // as its sequencer leaves it
  Report(MP_pack_rx_BCCH_cnf, 4);
  EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell, pre);
  EXPECT_EQ(s_l1a_PreEmpQueue.v_NbWaitMsg, 0);
  ASSERT_FALSE(g_SeqCalls.empty());
  EXPECT_EQ(g_SeqCalls.front(), "report");  // the cell handled its report
}

// A confirmation is compared with the message id of the order holding the FIFO: id 4 against 3 for
// the neighbour, id 6 against 5 for the pre-emptive cell. The reports are cleared between the
// steps so that a code from an earlier step cannot satisfy a later check.
TEST_F(GprsSeq, ReportsMustMatchTheOrderInFlight) {
  t_l1a_CtxCell* n = Cell(80, 50, 1, 0);
  n->Near->OrderList.MsgId = 3;
  s_l1a_NCellQueue = {n, 1050, 1053, 1, 0};
  Report(MP_rx_FCH_cnf, 4);
  EXPECT_TRUE(HasGd(1, 0x1B0A0201));
  t_l1a_CtxCell* p = Cell(81, 50, 7, 1);
  p->Near->OrderList.MsgId = 5;
  s_l1a_PreEmpQueue = {p, 1050, 1053, 7, 0};
  Report(MP_pack_error_ind, 6, 10);
  EXPECT_TRUE(HasGd(1, 0x1B0A0200));
  din3_GdClearReports();
  Report(MP_mode_idle_cnf);
  EXPECT_TRUE(HasGd(1, 0x1B0A0203));
  din3_GdClearReports();
  Report(MP_pack_error_ind, 0, 2);  // other causes: none
  Report(MP_error_ind, 0, 6);
  EXPECT_EQ(GdCount(), 0u);
}

// Both users stay when the old mode was already transfer and the quarter-bit offset is 0; the
// handler then returns 2. An offset of 625, or coming from packet idle, frees both FIFOs and
// returns 1.
TEST_F(GprsSeq, ANewTransferConfigurationKeepsTheUsersWhenAlignedAlike) {
  t_l1a_CtxCell* n = Cell(80, 50, 1, 0);
  t_l1a_CtxCell* p = Cell(81, 50, 7, 1);
  struct Case {
    u8 old_mode;
    u16 qb;
    bool kept;
  };
  for (Case k : {Case{L1A_PT, 0, true}, Case{L1A_PT, 625, false}, Case{L1A_PI, 0, false}}) {
    v_l1a_Mode = L1A_PT;
    v_l1a_OldMode = k.old_mode;
    v_l1a_QbOffset = k.qb;
    s_l1a_NCellQueue = {n, 1050, 1053, 1, 0};
    s_l1a_PreEmpQueue = {p, 1050, 1053, 7, 0};
    l1a10_5InitPrioArray();
    // The handler is called directly, not through l1a10_0GPRSCtrl, which would go on to fill a
    // freed FIFO and hide the result. The message is static because the lambda returns its
    // address.
    EXPECT_EQ(l1a10_2L1SMsgHandle([] {
                static t_l1s_Msg m{};
                m.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_transfer_cnf;
                return &m;
              }()),
              k.kept ? 2 : 1);
    EXPECT_EQ(s_l1a_NCellQueue.p_Cell == n, k.kept);
    EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell == p, k.kept);
  }
}

// A long period takes 12 off CmptSleepTime1: 30 becomes 18 and the cell waits on, while 12 and 5
// both fall due, so a remainder below 12 counts as expired. The cell on the deleted list, with 1
// left, is removed from it.
TEST_F(GprsSeq, CellsAgeOnTheLongMeasurementPeriod) {
  t_l1a_CtxCell* due = Cell(80, 50, 1, L1A_PACT_NONE);
  due->Near->Time = {0, 0, 0, 12, 1};
  t_l1a_CtxCell* kept = Cell(81, 50, 1, L1A_PACT_NONE);
  kept->CellAction = L1A_NEAR_ACTION1;
  kept->Near->Time = {0, 0, 0, 5, 1};
  t_l1a_CtxCell* later = Cell(82, 50, 1, L1A_PACT_NONE);
  later->Near->Time = {0, 0, 0, 30, 1};
  t_l1a_CtxCell* gone = l1a_NewCell(83, L1A_NEAR, true);
  gone->Near->Time.CmptSleepTime1 = 1;
  RtkQueueEnv(&s_l1a_DeletedCellList, gone);
  // Cell() installed the neighbour sequencer, so the serving cell gets its own here. Its order is
  // to re-read the serving BCCH, with the map to read taken from SysInfoMap.
  p_l1a_MainCell->Near->FctSeq = l1a11_3ServSeq;
  p_l1a_MainCell->Near->Time.CmptSleepTime2 = 2;
  p_l1a_MainCell->Near->SIToDecode.SysInfoMap = 0x30;

  Report(MP_pack_meas_ind, 0, 0);  // the short period: nothing
  EXPECT_EQ(due->Near->Time.CmptSleepTime1, 12);
  Report(MP_pack_meas_ind, 0, 1);
  EXPECT_EQ(due->Near->OrderList.activity, L1A_PACT_RECNF_BCCH);
  EXPECT_EQ(kept->Near->OrderList.activity, L1A_PACT_RECNF);  // its BCCH is not re-read
  EXPECT_EQ(later->Near->OrderList.activity, L1A_PACT_NONE);
  EXPECT_EQ(later->Near->Time.CmptSleepTime1, 18);
  EXPECT_EQ(p_l1a_MainCell->Near->OrderList.activity, L1A_PACT_SERV_BCCH);
  EXPECT_EQ(p_l1a_MainCell->Near->SIToDecode.CurSysInfoMap, 0x30);
  void* env = nullptr;
  EXPECT_EQ(RtkTopQueueEnv(&s_l1a_DeletedCellList, &env), nullptr);
  // Both re-confirmations and the serving BCCH are planned, then one of
  // them is posted in the free neighbour FIFO.
  EXPECT_EQ(due->Near->Sync.State, 13);
  EXPECT_EQ(kept->Near->Sync.State, 13);
  EXPECT_EQ(p_l1a_MainCell->Near->Sync.State, 14);
  t_l1a_CtxCell* user = s_l1a_NCellQueue.p_Cell;
  ASSERT_TRUE(user == due || user == kept || user == p_l1a_MainCell);
  // The count must be asserted before the buffer is read. Which of the three cells wins is left
  // open, and the expected message type follows from the winner: a BCCH order for the serving
  // cell, a synchronisation burst for a re-confirmation.
  ASSERT_EQ(s_l1s_Fifo[L1S_Q_NCELL].count, 1);
  const t_req& order = *s_l1s_Fifo[L1S_Q_NCELL].buf;
  EXPECT_EQ(order.s_Header.s_FsmHeader.v_OperationType, user == p_l1a_MainCell ? MP_rx_BCCH_req : MP_rx_SCH_req);
  // The frequency is read through rx_SCH_req even when the order is a BCCH one, so this check
  // relies on both bodies holding that field in the same place.
  EXPECT_EQ(order.rx_SCH_req.agc_arfcn.arfcn, user->BcchFreq);
  EXPECT_EQ(user->Near->OrderList.MsgId, order.s_Header.v_message_id);
}

// With KeepSynchro 0 the handler returns false and no campaign cell appears; with 2 a cell running
// l1a12_0PwrCampSeq is created.
TEST_F(GprsSeq, PowerRequestsStartACampaignOnlyWhileCamped) {
  Body_t b{};
  b.Ph_PowerReq.KeepSynchro = 0;
  EXPECT_FALSE(l1a10_1RREMsgHandle([&] {
    static Msg_t m{};
    m.Header.v_OperationType = PH_POWER_REQ;
    m.Body = b;
    return &m;
  }()));
  EXPECT_EQ(l1a10_16FindCellSeq(l1a12_0PwrCampSeq), nullptr);
  b.Ph_PowerReq.KeepSynchro = 2;
  b.Ph_PowerReq.FreqBand = PH_BAND_P900;
  // Request() would pass a message on the stack, but this one is kept in p_l1a_PhPowerReq beyond
  // the call, so it is built with NewReq.
  Msg_t* req = NewReq(PH_POWER_REQ, b.Ph_PowerReq);
  l1a_Keep(&p_l1a_PhPowerReq, req);  // as the dispatcher keeps it
  l1a10_0GPRSCtrl(req);
  t_l1a_CtxCell* c = l1a10_16FindCellSeq(l1a12_0PwrCampSeq);
  ASSERT_NE(c, nullptr);
  // 0xFFFE is no valid channel number, since those end at 1023: the campaign cell stands for no
  // single carrier.
  EXPECT_EQ(c->BcchFreq, 0xFFFE);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_POWER);
  EXPECT_EQ(c->Near->Sync.State, 1);  // tables set up, gain search planned
  EXPECT_EQ(s_band_feature.NbFreqAllBand, 124);
  // Packet idle confirmed: the campaign stops.
  p_l1a_PowCamp = &s_l1a_PowCamp;
  Report(MP_pack_mode_idle_51_cnf);
  EXPECT_EQ(l1a10_16FindCellSeq(l1a12_0PwrCampSeq), nullptr);
  EXPECT_EQ(p_l1a_PowCamp, nullptr);
}

// Cell a starts with packet activity a, so the index into the vector is also the index into the
// expected GSM activities. On the way back the first seven cells are given new activities and
// states, and the last two are not checked.
TEST_F(GprsSeq, CellsChangeSequencerThroughTheConversionTables) {
  std::vector<t_l1a_CtxCell*> cells;
  for (u8 a = 0; a <= 8; ++a) cells.push_back(Cell(static_cast<u16>(100 + a), 10, 1, a));
  l1a10_20InitGprsToGsmMode();
  // Started at once by the GSM sequencer: synchronisation, BCCH, BSIC
  // re-confirmations; the others wait with nothing to do.
  const u8 gsm[] = {L1A_ACT_FCH, L1A_ACT_BCCH, L1A_ACT_SCH_RECNF, L1A_ACT_SCH_RECNF, 134, 134, 134, 134, 134};
  for (u8 a = 0; a <= 8; ++a) {
    EXPECT_EQ(cells[a]->Near->OrderList.activity, gsm[a]) << int(a);
    EXPECT_EQ(cells[a]->Near->FctSeq, l1a4_0SeqNcell);
  }
  struct Case {
    u8 activity, state, gprs;
  };
  // The activity and not the state alone picks the packet activity: state 15 gives 1 with
  // L1A_ACT_BCCH but 8 with L1A_ACT_NONE.
  const Case back[] = {{L1A_ACT_FCH, 3, 0}, {L1A_ACT_BCCH, 15, 1}, {L1A_ACT_SCH_RECNF, 16, 2}, {L1A_ACT_SCH, 17, 3},
                       {L1A_ACT_SENT, 18, 8}, {L1A_ACT_NONE, 15, 8}, {L1A_ACT_START, 0, 8}};
  for (u32 i = 0; i < std::size(back); ++i) {
    cells[i]->Near->OrderList.activity = back[i].activity;
    cells[i]->Near->Sync.State = back[i].state;
    cells[i]->CellAction = L1A_NEAR_SYSINFO;
  }
  // Planning a BCCH block needs something to read; an empty map would be reported and no block
  // planned.
  for (t_l1a_CtxCell* c : cells) c->Near->SIToDecode.CurSysInfoMap = 0xF0;
  l1a10_21InitGsmToGprsMode();
  // Planned at once: frequency-burst search, BCCH block, BSIC re-confirmations.
  const u8 planned_state[] = {2, 14, 13, 13, 0, 0, 0};
  for (u32 i = 0; i < std::size(back); ++i) {
    EXPECT_EQ(cells[i]->Near->OrderList.activity, back[i].gprs) << i;
    EXPECT_EQ(cells[i]->Near->Sync.State, planned_state[i]) << i;
    EXPECT_EQ(cells[i]->CellAction, L1A_NEAR);
  }
}

TEST_F(GprsSeq, FinishedAndFailedCellsLeaveTheirLists) {
  // An extended-measurement cell decoded: the next one is taken.
  l1a9_10EMCreation(600);
  l1a9_10EMCreation(601);
  Body_t b{};
  Request(PH_PACK_SCH_REQ, b);
  t_l1a_CtxCell* em = l1a9_9FindCellSchEm(&s_l1a_SyncCellList, 600);
  ASSERT_NE(em, nullptr);
  EXPECT_EQ(em->Near->OrderList.activity, L1A_PACT_EM);
  // The result is written by hand and the handler called directly, so this checks the list
  // handling without running a measurement. Cell 600 must end up in neither list and 601 must take
  // its place.
  em->Near->OrderList.result = L1A_RES_EM_DONE;
  l1a10_3NCellQueueResult(em);
  EXPECT_EQ(l1a9_9FindCellSchEm(&s_l1a_SyncCellList, 600), nullptr);
  EXPECT_EQ(l1a9_9FindCellSchEm(&s_l1a_EMWaitSyncCellList, 600), nullptr);
  EXPECT_NE(l1a9_9FindCellSchEm(&s_l1a_SyncCellList, 601), nullptr);

  // A neighbour whose synchronisation failed goes to the end of the waiting list.
  t_l1a_CtxCell* n = Cell(80, 10, 1, 0);
  // The same cell is now in both the synchronised and the waiting list. Failure takes it out of
  // the first and releases its Near data, while the cell itself lives on, which is why n can still
  // be read below.
  RtkQueueEnv(&s_l1a_WaitSyncCellList, n);
  t_l1a_CtxCell* next = l1a_NewCell(81, L1A_NEAR, false);
  RtkQueueEnv(&s_l1a_WaitSyncCellList, next);
  n->Near->OrderList.result = L1A_RES_SYNC_FAILED;
  l1a10_3NCellQueueResult(n);
  EXPECT_EQ(n->Near, nullptr);
  EXPECT_EQ(l1a2_42FindCellNear(&s_l1a_SyncCellList, 80), nullptr);
  ASSERT_NE(next->Near, nullptr);  // taken into synchronisation
  EXPECT_EQ(next->Near->OrderList.activity, L1A_PACT_SYNC);
  n->Near = nullptr;
  t_l1a_CtxCell dummy{80, 0, nullptr};
  (void)dummy;
  // Result 9 is known to neither handler, and each reports it under its own code. This needs the
  // Near data of the next cell, which the assertion above has established.
  l1a_ForEachCell(&s_l1a_SyncCellList, [](t_l1a_CtxCell* c) { c->Near->OrderList.result = 9; });
  l1a10_3NCellQueueResult(next);
  EXPECT_TRUE(HasGd(1, 0x1B0A0300));
  l1a10_4PreEmpQueueResult(next);
  EXPECT_TRUE(HasGd(1, 0x1B0A0400));
}

}  // namespace
