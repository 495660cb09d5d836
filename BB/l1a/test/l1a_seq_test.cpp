// The GSM control sequencer: one neighbour order at a time, chosen by
// priority; neighbour synchronisation, BCCH reading and re-confirmation.
#include <gtest/gtest.h>

#include "l1ascript.h"

namespace {

using l1atest::ScriptTest;

constexpr u16 kServing = 62, kNeighbour = 80;
constexpr u16 kOffset = 700;  // the neighbour's frame - the serving frame
// The low three bits, 0x15 & 7 = 5, are the training sequence code expected in the neighbour's
// BCCH orders.
constexpr u8 kBsic = 0x15;

// SetUp plays layer 1 through the whole cell search, so a test starts in idle mode on the serving
// cell. It then takes each order off a layer 1 queue, answers it with a report built from that
// same order, and checks the next order and what RR was sent. Sent() also serves to discard
// earlier messages before a step whose output is checked.
class Seq : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Camp(kServing, 0x2D, 500, 1200);
  }
  // RR names one near cell; its BA order is confirmed.
  void AddNeighbour(u16 arfcn) {
    // A second call adds to the first instead of replacing it: after 80 and then 90, both cells
    // are known. The mode order is confirmed here, so callers go straight on to the neighbour
    // orders.
    Ph_MultiCtxReq_t m{};
    m.NbOfCtx = 1;
    m.CtxInfo[0] = {arfcn, 1};
    SendReq(PH_MULTI_CTX_REQ, m);
    Confirm(Take(L1S_Q_MODE));
  }
  static t_OperationType Op(const t_req& o) { return o.s_Header.s_FsmHeader.v_OperationType; }
  // Looks in the list of synchronised cells; cells still waiting are held in
  // s_l1a_WaitSyncCellList.
  t_l1a_CtxCell* Cell(u16 arfcn) { return l1a2_42FindCellNear(&s_l1a_SyncCellList, arfcn); }
  // Answers the neighbour's BCCH order with a block.
  void Block(const t_req& o) {
    t_l1s_Msg* r = Report(MP_rx_BCCH_cnf, o);
    // The words reach RR high byte first, so 0x5906 arrives with Data[0] = 0x59.
    r->rx_BCCH_cnf.data[0] = 0x5906;
    Send(r);
  }
  void Error(const t_req& o, u16 error) {
    t_l1s_Msg* r = Report(MP_error_ind, o);
    r->error_ind.error = error;
    Send(r);
  }
  // Synchronises the neighbour up to its first BCCH order.
  t_req SynchroniseNeighbour() {
    AddNeighbour(kNeighbour);
    Serve([](const t_req& o) { EXPECT_TRUE(AnswerSync(o, kOffset, kBsic, 2000)); }, 2);
    // Drops the PH_BSIC_IND, so that the caller's next Sent() holds only what follows from the
    // BCCH order returned here unanswered.
    Sent();
    return Take(L1S_Q_NCELL);
  }
  // Idle measurements of one reporting period.
  static void Measure() { l1s9_SendToL1a(l1s59_0MsgInit(MP_meas_ind)); }
  static std::vector<t_OperationType> Ops(const std::vector<l1test::Received>& v) {
    std::vector<t_OperationType> ops;
    for (const auto& r : v) ops.push_back(r.op);
    return ops;
  }
};

TEST_F(Seq, TheServingCellIsFoundWithTwoFrequencyEstimationsAndCampedOn) {
  // Camp() in SetUp answered exactly: frequency burst, two estimations, the
  // synchronisation burst; then idle mode on the found cell.
  SendReq(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{kServing});
  Confirm(Take(L1S_Q_MODE));
  std::vector<t_OperationType> ops;
  t_req fch{};
  // Up to eight orders are answered although four are expected, so a surplus order would show in
  // the list compared below.
  Serve(
      [&](const t_req& o) {
        ops.push_back(Op(o));
        if (Op(o) == MP_rx_FCH_req) fch = o;
        AnswerSync(o, 500, 0x2D, 1200);
      },
      8);
  EXPECT_EQ(ops, (std::vector<t_OperationType>{MP_rx_FCH_req, MP_freq_est_req, MP_freq_est_req, MP_rx_SCH_req}));
  EXPECT_EQ(fch.rx_FCH_req.repetitions, 12);
  EXPECT_EQ(fch.rx_FCH_req.agc_arfcn.agc, 4095);
  const t_req idle = Take(L1S_Q_MODE);
  EXPECT_EQ(Op(idle), MP_mode_idle_req);
  EXPECT_EQ(idle.mode_idle_req.sys_data.sysinfo_to_decode, 0x9F);
  EXPECT_EQ(idle.mode_idle_req.sys_data.decode_immediately, 1);
  // The low three bits of the BSIC are the base station colour code, which is also the training
  // sequence code of the BCCH: 0x2D & 7 = 5.
  EXPECT_EQ(idle.mode_idle_req.tsc, 0x2D & 7);
  EXPECT_EQ(idle.mode_idle_req.agc_arfcn.agc, -150);
  EXPECT_EQ(idle.mode_idle_req.paging_param.bs_pa_frms, 0);
  EXPECT_EQ(idle.mode_idle_req.exec_time.qb, 1200);
  EXPECT_EQ(v_l1a_FirstSynchronisation, 0);
  EXPECT_EQ(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, nullptr), nullptr);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Seq, ANeighbourIsSynchronisedStraightToItsBurstAndItsBcchRead) {
  AddNeighbour(kNeighbour);
  std::vector<t_req> orders;
  Serve(
      [&](const t_req& o) {
        orders.push_back(o);
        AnswerSync(o, kOffset, kBsic, 2000);
      },
      2);
  // Two orders where the serving cell took four: a neighbour gets no frequency estimation.
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(Op(orders[0]), MP_rx_FCH_req);
  // The serving cell's 12 repetitions, here with bit 15 set as well.
  EXPECT_EQ(orders[0].rx_FCH_req.repetitions, 0x800C);
  EXPECT_EQ(orders[0].rx_FCH_req.agc_arfcn.arfcn, kNeighbour);
  EXPECT_EQ(Op(orders[1]), MP_rx_SCH_req);
  EXPECT_EQ(orders[1].rx_SCH_req.repetitions, 2);
  EXPECT_EQ(orders[1].rx_SCH_req.agc_arfcn.agc, -150);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_BSIC_IND);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_BsicInd.Arfcn, kNeighbour);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_BsicInd.Bsic, kBsic);
  t_l1a_CtxCell* n = Cell(kNeighbour);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Near->Sync.State, L1A_SYNC_BCCH);
  EXPECT_EQ(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, nullptr), nullptr);  // out of the waiting list

  // BCCH blocks until the map is read.
  u32 blocks = 0;
  // The bound of five ends the test if the reading never finishes.
  while (Waiting(L1S_Q_NCELL) && blocks < 5) {
    const t_req o = Take(L1S_Q_NCELL);
    ASSERT_EQ(Op(o), MP_rx_BCCH_req);
    EXPECT_EQ(o.BCCH_req.tsc, kBsic & 7);
    At(o.def.exec_time.tdma_frame);
    Block(o);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const Ph_CcchInd_t ind = sent[0].As<Msg_t>().Body.Ph_CcchInd;
    EXPECT_EQ(ind.ChanType, 2);
    EXPECT_EQ(ind.Arfcn, kNeighbour);
    EXPECT_EQ(ind.Bfi, 0);
    EXPECT_EQ(ind.Data[0], 0x59);
    // The neighbour's multiframe number modulo 8. With an offset of 700, serving frame 100 is
    // neighbour frame 800, in multiframe 15, which gives 7. The sum needs no reduction modulo
    // 42432, because 42432 is 832 multiframes and 832 is a multiple of 8.
    EXPECT_EQ(ind.Scn, ((o.def.exec_time.tdma_frame + n->Near->Time.fn_mod42432) / 51) % 8);
    ++blocks;
  }
  EXPECT_GE(blocks, 1u);
  EXPECT_LE(blocks, 2u);
  EXPECT_EQ(n->Near->OrderList.activity, L1A_ACT_NONE);
  EXPECT_EQ(n->Near->Sync.State, L1A_SYNC_DONE);
  EXPECT_EQ(n->Near->Time.CmptSleepTime2, 30);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Seq, ABcchBlockThatCannotBePlacedIsReportedNotRead) {
  SynchroniseNeighbour();
  // Paging every fourth multiframe at the only blocks still wanted (TC 2
  // and 6 fall on multiframes 2 modulo 4 whatever the offset's parity).
  t_l1a_CtxCell* n = Cell(kNeighbour);
  // With no offset the neighbour's multiframes 2 and 6 are the serving cell's 2 and 6, and both
  // are 2 modulo 4, the paging multiframes set below.
  n->Near->Time.fn_mod42432 = 0;
  n->Near->SIToDecode.CurSysInfoMap = 0x10;
  p_l1a_MainCtx->BsPaMfrms = 4;
  p_l1a_MainCtx->NoMulti51PCH = 2;
  p_l1a_MainCell->Near->Time.fn_div42432 = 0;
  for (u8 action_of_cell : {L1A_NEAR, L1A_NEAR_SYSINFO}) {
    n->CellAction = action_of_cell;
    // Set again on each pass, since giving up clears it; otherwise the second pass would find
    // L1A_ACT_NONE left over from the first.
    n->Near->OrderList.activity = L1A_ACT_BCCH;
    if (action_of_cell == L1A_NEAR)
      l1a4_5BcchSearchOrder(n);
    else
      l1a4_13HPLMNBcchSearchOrder(n);
    EXPECT_EQ(n->Near->OrderList.activity, L1A_ACT_NONE);
    // The planner's L1A_NO_FRAME does not stay in the order list: the reference time stands there
    // instead.
    EXPECT_EQ(n->Near->OrderList.exec_time.tdma_frame, v_l1a_RefTime);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, PH_CCCH_IND);
    EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_CcchInd.Bfi, 1);
  }
}

TEST_F(Seq, AReportWithAnotherOrderNumberIsReported) {
  AddNeighbour(kNeighbour);
  t_req o = Take(L1S_Q_NCELL);
  // The answer is built from this changed copy, so its number is one the sequencer is not waiting
  // for.
  o.s_Header.v_message_id = static_cast<u8>(o.s_Header.v_message_id + 1);
  At(o.def.exec_time.tdma_frame);
  AnswerSync(o, kOffset, kBsic, 0);
  EXPECT_TRUE(HasGd(1, 0x1B030100));
}

TEST_F(Seq, CountdownsLeadToReconfirmationAndANewBsicToANewReading) {
  const t_req bcch = SynchroniseNeighbour();
  At(bcch.def.exec_time.tdma_frame);
  Error(bcch, L1_ERR_NCELL_BCCH);  // block not decoded: not read, re-confirmation
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_CCCH_IND);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_CcchInd.Bfi, 1);
  t_l1a_CtxCell* n = Cell(kNeighbour);
  t_req o = Take(L1S_Q_NCELL);
  ASSERT_EQ(Op(o), MP_rx_SCH_req);
  // One repetition for a re-confirmation, against two when the cell was first synchronised.
  EXPECT_EQ(o.rx_SCH_req.repetitions, 1);
  EXPECT_EQ(o.rx_SCH_req.agc_arfcn.agc, 4095);
  AnswerSync(o, kOffset, kBsic, 2000);  // state 17: read the BCCH again
  Sent();
  while (Waiting(L1S_Q_NCELL)) {
    o = Take(L1S_Q_NCELL);
    At(o.def.exec_time.tdma_frame);
    Block(o);
  }
  Sent();
  ASSERT_EQ(n->Near->OrderList.activity, L1A_ACT_NONE);

  // 60 by 10 per period: six periods, then the re-confirmation.
  for (int i = 0; i < 5; ++i) {
    Measure();
    EXPECT_FALSE(Waiting(L1S_Q_NCELL)) << i;
  }
  // 60 - 5 * 10; the sixth period brings it to zero and the order out.
  EXPECT_EQ(n->Near->Time.CmptSleepTime1, 10);
  Measure();
  o = Take(L1S_Q_NCELL);
  ASSERT_EQ(Op(o), MP_rx_SCH_req);
  EXPECT_EQ(n->Near->Time.CmptSleepTime2, 27);
  Sent();  // the measurement indications
  AnswerSync(o, kOffset, kBsic, 2000);  // the same BSIC: idle again
  sent = Sent();
  EXPECT_EQ(Ops(sent), std::vector<t_OperationType>{PH_BSIC_IND});
  EXPECT_EQ(n->Near->OrderList.activity, L1A_ACT_NONE);
  EXPECT_EQ(n->Near->Time.CmptSleepTime1, 60);
  EXPECT_FALSE(Waiting(L1S_Q_NCELL));

  // A new BSIC is told to RR and the BCCH read again.
  for (int i = 0; i < 6; ++i) Measure();
  Sent();
  o = Take(L1S_Q_NCELL);
  AnswerSync(o, kOffset, 0x3F, 2000);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_BsicInd.Bsic, 0x3F);
  EXPECT_EQ(Op(Take(L1S_Q_NCELL)), MP_rx_BCCH_req);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Seq, AFailedSynchronisationIsToldAndRetriedLast) {
  AddNeighbour(kNeighbour);
  AddNeighbour(90);
  const t_req o = Take(L1S_Q_NCELL);
  EXPECT_EQ(o.rx_FCH_req.agc_arfcn.arfcn, kNeighbour);
  At(o.def.exec_time.tdma_frame);
  Error(o, L1_ERR_FCH);  // no frequency burst
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_SYNC_ERROR_IND);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_SyncErrorInd.Arfcn, kNeighbour);
  // The next waiting cell is searched; the failed one waits behind it.
  const t_req next = Take(L1S_Q_NCELL);
  EXPECT_EQ(next.rx_FCH_req.agc_arfcn.arfcn, 90);
  void* env = nullptr;
  // RtkTopQueueEnv sets env and RtkNextQueueEnv goes on from it, so the two calls must stay in
  // this order.
  auto* first = static_cast<t_l1a_CtxCell*>(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, &env));
  auto* second = static_cast<t_l1a_CtxCell*>(RtkNextQueueEnv(&env));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->BcchFreq, 90);
  EXPECT_EQ(second->BcchFreq, kNeighbour);
  // The failed cell waits without its Near part, so Near must not be used on a waiting cell
  // without a check.
  EXPECT_EQ(second->Near, nullptr);
  // Late orders are planned again, not lost.
  At(next.def.exec_time.tdma_frame);
  Error(next, L1_ERR_LATE);
  EXPECT_EQ(Op(Take(L1S_Q_NCELL)), MP_rx_FCH_req);
  EXPECT_EQ(GdCount(), 0u);
}

// Works on the priority array directly: cells are filled in by hand and entered one by one, with
// no camping and no orders to answer.
class Prio : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
    l1a3_5InitPrioArray();
    din3_GdClearReports();
  }
  // The caller owns the cell and has to drop it. Nothing is entered yet; that takes
  // l1a3_6UpdPrioArray.
  t_l1a_CtxCell* Planned(u16 frame, u16 stop, u8 prio) {
    t_l1a_CtxCell* c = l1a_NewCell(1, L1A_NEAR, true);
    c->Near->OrderList.exec_time.tdma_frame = frame;
    c->Near->OrderList.stop_time = stop;
    c->Near->OrderList.Prio = prio;
    c->Near->OrderList.activity = L1A_ACT_FCH;
    return c;
  }
};

TEST_F(Prio, TheMostUrgentUnlessALesserOneEndsFirst) {
  v_l1a_Mode = L1A_W;
  v_l1a_RefTime = 100;
  t_l1a_CtxCell* high = Planned(200, 203, 4);
  t_l1a_CtxCell* low = Planned(150, 195, 1);  // ends (195 + 5) right at 200: not before
  l1a3_6UpdPrioArray(high);
  l1a3_6UpdPrioArray(low);
  EXPECT_EQ(l1a3_7EvalPrioArray(), high);
  // Changed in place without a new entry: the array holds pointers, so the evaluation sees the new
  // value. Now 194 + 5 = 199 lies before 200, and the lesser order fits in first.
  low->Near->OrderList.stop_time = 194;
  EXPECT_EQ(l1a3_7EvalPrioArray(), low);
  // Within a priority the earlier start wins.
  t_l1a_CtxCell* earlier = Planned(120, 121, 4);
  l1a3_6UpdPrioArray(earlier);
  EXPECT_EQ(p_l1a_PrioArray[4], earlier);

  struct Case {
    u8 mode;
    u8 paging_mode;
    u16 frame;
    bool entered;
  };
  t_l1a_CtxMain ctx{};
  p_l1a_MainCtx = &ctx;
  // Idle mode enters the order with paging mode 0 but not with 2 or 4, and full CCCH mode refuses
  // it. In dedicated mode distance decides: from reference 100, frame 209 is 109 ahead and enters,
  // 210 is 110 ahead and does not.
  for (Case c : {Case{L1A_I, 2, 150, false}, Case{L1A_I, 4, 150, false}, Case{L1A_I, 0, 150, true},
                 Case{L1A_F, 0, 150, false}, Case{L1A_D, 0, 209, true}, Case{L1A_D, 0, 210, false}}) {
    // Emptied for each case, or a cell entered by an earlier case would still be found.
    l1a3_5InitPrioArray();
    v_l1a_Mode = c.mode;
    ctx.PagingMode = c.paging_mode;
    low->Near->OrderList.exec_time.tdma_frame = c.frame;
    l1a3_6UpdPrioArray(low);
    EXPECT_EQ(l1a3_7EvalPrioArray() == low, c.entered) << int(c.mode) << " " << c.frame;
  }
  // ctx is a local of this test, so the global pointer must not outlive it.
  p_l1a_MainCtx = nullptr;
  // Mode L1A_W accepted this cell above, so here the priority alone, beyond the array's range,
  // causes the report.
  low->Near->OrderList.Prio = 6;
  v_l1a_Mode = L1A_W;
  l1a3_6UpdPrioArray(low);
  EXPECT_TRUE(HasGd(1, 0x1B030600));
  for (t_l1a_CtxCell* c : {high, low, earlier}) l1a_DropCell(c);
}

}  // namespace
