// The cell sequencers of the packet modes and the packet power campaign,
// driven through the GPRS control sequencer: the test takes the orders out
// of the FIFOs and answers them as the synchronous part would.
#include <gtest/gtest.h>

#include <algorithm>

#include "l1atest.h"
#include "upvi.h"

namespace {

// Drives synchronisation, BCCH reading, BSIC re-confirmation and the power campaign one message at
// a time. A test queues a cell, starts it with SynchroniseNext or Replan, takes the order from its
// FIFO and answers it; handling the answer may already have posted the next order when the call
// returns. Cells, queue records and FIFOs are global, so a test that loops over cases must drop
// its cell and clear the queue records before the next one.
class GprsNcell : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
    p_l1a_MainCtx = l1a_NewMainCtx();
    p_l1a_MainCell = l1a_NewCell(62, L1A_NEAR, true);
    // The lines below go through both pointers. A fatal failure in SetUp also keeps gtest from
    // running the test body.
    ASSERT_TRUE(p_l1a_MainCtx && p_l1a_MainCell);
    // The serving cell asks for nothing, so the orders found in the FIFOs come from the cells and
    // requests a test adds.
    p_l1a_MainCell->Near->OrderList.activity = L1A_PACT_NONE;
    RtkQueueEnv(&s_l1a_SyncCellList, p_l1a_MainCell);
    pk = p_l1a_MainCtx->p_Packet;
    Mode(L1A_PI, 1);
    // Planned frames are counted from here; tests that expect 1005 or 1204 rely on this 1000.
    v_l1a_RefTime = 1000;
    s_l1a_NCellQueue = s_l1a_PreEmpQueue = {};
    // Drops anything reported during set-up, so that a final count of 0 speaks for the test alone.
    din3_GdClearReports();
  }
  // Writes the mode directly, without the messages that normally lead to it. Config 0 stands for
  // the 51-multiframe and 1 for the 52-multiframe.
  void Mode(u8 mode, u8 config) {
    v_l1a_Mode = mode;
    pk->MultiframeConfig = config;
  }
  // A cell waiting for synchronisation.
  static t_l1a_CtxCell* Waiting(u16 arfcn) {
    t_l1a_CtxCell* c = l1a_NewCell(arfcn, L1A_NEAR, false);
    RtkQueueEnv(&s_l1a_WaitSyncCellList, c);
    return c;
  }
  // A synchronised cell with nothing to do.
  static t_l1a_CtxCell* Synchronised(u16 arfcn, u8 bsic = 0x11) {
    t_l1a_CtxCell* c = l1a_NewCell(arfcn, L1A_NEAR, true);
    t_l1a_CtxNear& n = *c->Near;
    n.FctSeq = l1a11_0NCellSeq;
    // The plan is already over and idle; 255 is the message number of a cell with no order posted.
    n.OrderList = {{1000, 0}, 1003, L1A_PACT_NONE, 0, 255, 0, 0};
    n.Time.fn_mod42432 = 7;
    // 60 is also the value a successful re-confirmation sets, so the cell counts as freshly
    // confirmed.
    n.Time.CmptSleepTime1 = 60;
    n.BSIC = bsic;
    n.Agc = -120;
    RtkQueueEnv(&s_l1a_SyncCellList, c);
    return c;
  }
  // RR's PH_MULTI_CTX_REQ: the first waiting cell is synchronised.
  static void SynchroniseNext() {
    Msg_t m{};
    m.Header.v_OperationType = PH_MULTI_CTX_REQ;
    l1a10_0GPRSCtrl(&m);
  }
  // A new configuration: every order planned again and posted.
  static void Replan() { Answer(MP_pack_mode_ctrl_ack_cnf, t_req{}); }
  static bool Waits(u8 queue) { return s_l1s_Fifo[queue].count != 0; }
  static t_req Take(u8 queue) {
    // The check is not fatal, because the function must return an order: with an empty FIFO the
    // test goes on with the buffer's old content.
    EXPECT_TRUE(Waits(queue)) << "no order in FIFO " << int(queue);
    // Frees the FIFO before the answer is sent, since the answer may post the next order there.
    s_l1s_Fifo[queue].count = 0;
    // Returned as a copy, because the next order is written into the same buffer.
    return *s_l1s_Fifo[queue].buf;
  }
  static t_OperationType OpOf(const t_req& o) { return o.s_Header.s_FsmHeader.v_OperationType; }
  // The synchronous part's report on order o, filled by fill.
  template <typename F>
  static void Answer(t_OperationType op, const t_req& o, F fill) {
    // Starts from zeros, so a field that fill does not set reads 0 and not leftover data.
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = op;
    // The number ties the report to its order; the planned time is handed back with it.
    m.s_Header.v_message_id = o.s_Header.v_message_id;
    m.def.exec_time = o.def.exec_time;
    // Runs last so that a test can override the copied values, as the SCH answer does with its own
    // execution time.
    fill(m);
    l1a10_0GPRSCtrl(reinterpret_cast<Msg_t*>(&m));
  }
  static void Answer(t_OperationType op, const t_req& o) {
    Answer(op, o, [](t_l1s_Msg&) {});
  }
  static void Error(const t_req& o, u16 e) {
    Answer(MP_error_ind, o, [e](t_l1s_Msg& m) { m.error_ind.error = e; });
  }
  // The packet error report has its own message type and field, so Error cannot stand in for it.
  static void PackError(const t_req& o, u8 e) {
    Answer(MP_pack_error_ind, o, [e](t_l1s_Msg& m) { m.pack_error_ind.gprs_error_code = e; });
  }
  // What RR got since the last look.
  std::vector<l1test::Received> ToRr() {
    std::vector<l1test::Received> v;
    // The index moves past mail for other receivers too, so a message is looked at once. The mask
    // keeps the process number and ignores the instance bits above it.
    for (; seen < got.size(); ++seen)
      if ((got[seen].to & 0xFF) == PROCESS_RR) v.push_back(got[seen]);
    return v;
  }
  static bool InList(t_RtkQueueEnv* list, const t_l1a_CtxCell* c) {
    bool found = false;
    l1a_ForEachCell(list, [&](t_l1a_CtxCell* x) { found |= x == c; });
    return found;
  }
  // Points into the main context made by SetUp and is not owned here.
  t_l1a_CtxMainPacket* pk = nullptr;
  size_t seen = 0;
};

TEST_F(GprsNcell, TheFirstOrderOfASynchronisationByModeAndMultiframe) {
  struct Case {
    u8 mode, config;
    t_OperationType op;  // 0: nothing posted
    u16 repetitions;
    s16 gain;
  };
  // The repetitions are compared for MP_rx_FCH_req alone, so the 0 in the gain rows is a filler.
  // In the last row neither the repetitions nor the gain is used.
  const Case cases[] = {
      {L1A_PI, 1, MP_pack_rx_AGC_req, 0, 4095},  // the gain first
      {L1A_PF, 1, MP_pack_rx_AGC_req, 0, 4095},
      {L1A_PT, 1, MP_rx_FCH_req, 1, 4095},       // transfer skips it
      {L1A_PT, 0, MP_rx_FCH_req, 1, 4095},
      {L1A_PI, 0, MP_rx_FCH_req, 0x800C, 4095},  // one long search on the 51-multiframe
      {L1A_PF, 0, 0, 0, 0},                      // packet access on CCCH: nothing
  };
  for (const Case& k : cases) {
    Mode(k.mode, k.config);
    t_l1a_CtxCell* c = Waiting(300);
    SynchroniseNext();
    ASSERT_NE(c->Near, nullptr);
    if (k.op == 0) {
      EXPECT_FALSE(Waits(L1S_Q_NCELL));
      // With nothing posted the plan stays at the reference frame and the cell holds no message
      // number.
      EXPECT_EQ(c->Near->OrderList.exec_time.tdma_frame, v_l1a_RefTime);
      EXPECT_EQ(c->Near->OrderList.MsgId, 255);
    } else {
      const t_req o = Take(L1S_Q_NCELL);
      EXPECT_EQ(OpOf(o), k.op) << int(k.mode) << "/" << int(k.config);
      // Read through the FCH view for the gain order as well, which works only while both orders
      // keep the carrier and gain at the same place.
      EXPECT_EQ(o.rx_FCH_req.agc_arfcn.arfcn, 300);
      EXPECT_EQ(o.rx_FCH_req.agc_arfcn.agc, k.gain);
      if (k.op == MP_rx_FCH_req) {
        EXPECT_EQ(o.rx_FCH_req.repetitions, k.repetitions);
      }
      EXPECT_EQ(c->Near->OrderList.MsgId, o.s_Header.v_message_id);
      // The queue record names the cell whose order is outstanding in that FIFO.
      EXPECT_EQ(s_l1a_NCellQueue.p_Cell, c);
    }
    l1a_DropCell(c);
    // The record still names the cell just dropped and must be cleared before the next row uses
    // the FIFO.
    s_l1a_NCellQueue = {};
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, A52MultiframeSearchTriesElevenWindowsThenGivesUp) {
  t_l1a_CtxCell* c = Waiting(300);
  // A second waiting cell shows that giving up on the first one moves the search on.
  t_l1a_CtxCell* next = Waiting(301);
  SynchroniseNext();
  t_req o = Take(L1S_Q_NCELL);
  ASSERT_EQ(OpOf(o), MP_pack_rx_AGC_req);
  EXPECT_EQ(o.pack_rx_AGC_req.exec_time.tdma_frame % 26, 25);  // the idle frame
  Answer(MP_pack_rx_AGC_cnf, o, [](t_l1s_Msg& m) { m.pack_rx_AGC_cnf.power = -300; });
  EXPECT_EQ(c->Near->Agc, -220);  // clamped
  u16 last = 0;
  // State 1 was the gain measurement, so states 2 to 12 are the eleven search windows, and each
  // failure moves the state on by one.
  for (u8 window = 2; window <= 12; ++window) {
    EXPECT_EQ(c->Near->Sync.State, window);
    o = Take(L1S_Q_NCELL);
    ASSERT_EQ(OpOf(o), MP_rx_FCH_req);
    EXPECT_EQ(o.rx_FCH_req.repetitions, 1);
    EXPECT_EQ(o.rx_FCH_req.agc_arfcn.agc, -220);
    EXPECT_EQ(o.rx_FCH_req.exec_time.qb, 3750);
    // The first window has no earlier one to compare with. Ten steps of 13 frames put the last
    // window 130 frames after the first.
    if (window > 2) {
      EXPECT_EQ(o.rx_FCH_req.exec_time.tdma_frame, last + 13);
    }
    last = o.rx_FCH_req.exec_time.tdma_frame;
    // RR hears nothing while windows remain; the error comes after the eleventh failure.
    EXPECT_TRUE(ToRr().empty());
    Error(o, L1_ERR_FCH);
  }
  const auto rr = ToRr();
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(rr[0].op, PH_SYNC_ERROR_IND);
  EXPECT_EQ(reinterpret_cast<const Msg_t*>(rr[0].bytes.data())->Body.Ph_SyncErrorInd.Arfcn, 300);
  // The cell waits again, last; the next one is being synchronised.
  EXPECT_EQ(c->Near, nullptr);
  EXPECT_FALSE(InList(&s_l1a_SyncCellList, c));
  ASSERT_TRUE(InList(&s_l1a_WaitSyncCellList, c));
  void* env = nullptr;
  // A cell stays in the waiting list while it is being synchronised: this one already has its near
  // part and still heads the list.
  EXPECT_EQ(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, &env), next);
  ASSERT_NE(next->Near, nullptr);
  EXPECT_EQ(OpOf(Take(L1S_Q_NCELL)), MP_pack_rx_AGC_req);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, ASynchronisedNearCellReadsItsBcch) {
  // On the 51-multiframe there is no separate gain order, so the frequency-burst search comes
  // first and its report supplies the gain.
  Mode(L1A_PI, 0);
  t_l1a_CtxCell* c = Waiting(300);
  SynchroniseNext();
  t_req o = Take(L1S_Q_NCELL);
  Answer(MP_rx_FCH_cnf, o, [](t_l1s_Msg& m) { m.FCH_cnf = {{1040, 2100}, -150}; });
  EXPECT_EQ(c->Near->Time.Qb, 2100);
  EXPECT_EQ(c->Near->Agc, -150);
  o = Take(L1S_Q_NCELL);
  ASSERT_EQ(OpOf(o), MP_rx_SCH_req);
  EXPECT_EQ(o.rx_SCH_req.repetitions, 2);
  EXPECT_EQ(o.rx_SCH_req.agc_arfcn.agc, -150);
  Answer(MP_rx_SCH_cnf, o, [](t_l1s_Msg& m) {
    m.SCH_cnf.exec_time = {1051, 2100};
    m.SCH_cnf.data = {0, 0, 0, 0x2A};
  });
  auto rr = ToRr();
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(rr[0].op, PH_BSIC_IND);
  EXPECT_EQ(c->Near->BSIC, 0x2A);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_BCCH);
  // Bits 4 to 7 are wanted, among them 0x010, the one whose arrival ends the reading below.
  EXPECT_EQ(c->Near->SIToDecode.CurSysInfoMap, 0xF0);
  EXPECT_FALSE(InList(&s_l1a_WaitSyncCellList, c));
  o = Take(L1S_Q_NCELL);
  ASSERT_EQ(OpOf(o), MP_rx_BCCH_req);
  // The training sequence is the low three bits of the BSIC: 0x2A & 7 = 2.
  EXPECT_EQ(o.BCCH_req.tsc, 2);
  EXPECT_EQ(c->Near->OrderList.Prio, 2);
  // An undecoded block: the BSIC is confirmed before the BCCH is read again.
  Error(o, L1_ERR_NCELL_BCCH);
  rr = ToRr();
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(rr[0].op, PH_CCCH_IND);
  EXPECT_EQ(reinterpret_cast<const Msg_t*>(rr[0].bytes.data())->Body.Ph_CcchInd.Bfi, 1);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_RECNF_BCCH);
  o = Take(L1S_Q_NCELL);
  ASSERT_EQ(OpOf(o), MP_rx_SCH_req);
  // A re-confirmation asks for one try, where the first synchronisation above asked for two.
  EXPECT_EQ(o.rx_SCH_req.repetitions, 1);
  EXPECT_EQ(o.rx_SCH_req.agc_arfcn.agc, 4095);
  Answer(MP_rx_SCH_cnf, o, [](t_l1s_Msg& m) { m.SCH_cnf.data = {0, 0, 0, 0x2A}; });
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_BCCH);
  // Blocks read until system information 3 (0x010) is in.
  u32 blocks = 0;
  // The limit of 4 stops the test from running forever if the sequencer kept on posting orders.
  while (Waits(L1S_Q_NCELL) && blocks < 4) {
    o = Take(L1S_Q_NCELL);
    ASSERT_EQ(OpOf(o), MP_rx_BCCH_req);
    Answer(MP_rx_BCCH_cnf, o);
    ++blocks;
  }
  EXPECT_LE(blocks, 2u);
  // Other bits may still be set when the reading stops, so only this one is checked.
  EXPECT_FALSE(c->Near->SIToDecode.CurSysInfoMap & 0x010);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_NONE);
  EXPECT_EQ(c->Near->Time.CmptSleepTime2, 30);
  EXPECT_FALSE(Waits(L1S_Q_NCELL));
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, ATwoBlockOrderKeepsThePreEmptiveFifoForItsSecondBlock) {
  t_l1a_CtxCell* c = Synchronised(300);
  c->Near->OrderList.activity = L1A_PACT_BCCH;
  // Two bits, 0x001 and 0x400, are wanted, and a single order covers both; ext_bcch 1 marks it as
  // such.
  c->Near->SIToDecode.CurSysInfoMap = 0x401;
  c->Near->SIToDecode.SysInfoMap = 0x401;
  Replan();
  const t_req o = Take(L1S_Q_PREEMPT);
  ASSERT_EQ(OpOf(o), MP_pack_rx_BCCH_req);
  EXPECT_EQ(o.pack_rx_BCCH_req.ext_bcch, 1);
  EXPECT_EQ(c->Near->SIToDecode.SysInfo, 0x401);
  EXPECT_EQ(c->Near->OrderList.Prio, 7);
  EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell, c);
  // One more report is expected after the first, which is why the first one must not free the
  // FIFO.
  EXPECT_EQ(s_l1a_PreEmpQueue.v_NbWaitMsg, 1);
  // Type 0x19 answers bit 0x001, so the map goes from 0x401 to 0x400.
  Answer(MP_pack_rx_BCCH_cnf, o, [](t_l1s_Msg& m) { m.pack_rx_BCCH_cnf.data[2] = 0x19; });
  EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell, c);  // kept for the second block
  EXPECT_EQ(c->Near->SIToDecode.CurSysInfoMap, 0x400);
  EXPECT_EQ(c->Near->SIToDecode.SysInfo, 0x400);
  // Nothing new may be posted while the second block is still on its way.
  EXPECT_FALSE(Waits(L1S_Q_PREEMPT));
  // The same order is answered a second time, so both reports carry one message number.
  Answer(MP_pack_rx_BCCH_cnf, o, [](t_l1s_Msg& m) { m.pack_rx_BCCH_cnf.data[2] = 0x1A; });
  EXPECT_EQ(s_l1a_PreEmpQueue.p_Cell, nullptr);
  EXPECT_EQ(c->Near->SIToDecode.CurSysInfoMap, 0);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_NONE);
  const auto rr = ToRr();
  ASSERT_EQ(rr.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Ph_CcchInd_t& ind = reinterpret_cast<const Msg_t*>(rr[i].bytes.data())->Body.Ph_CcchInd;
    EXPECT_EQ(rr[i].op, PH_CCCH_IND);
    EXPECT_EQ(ind.ChanType, PH_CHAN_BCCH);
    EXPECT_EQ(ind.Bfi, 0);
    EXPECT_EQ(ind.Arfcn, 300);
    EXPECT_EQ(ind.Data[2], i == 0 ? 0x19 : 0x1A);
    EXPECT_EQ(ind.Scn, 0);
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, BlocksThatAreNotTheExpectedMessageAreReadAgain) {
  t_l1a_CtxCell* c = Synchronised(300);
  struct Case {
    u16 block, si_map;
    u8 type;
    bool cleared;
  };
  // The accepted type depends on the map as well as the block: block 0x008 takes type 0x03 with
  // map 0x00C and type 0x07 with map 0x008. A type that does not fit leaves the block's bit set.
  for (Case k : {Case{0x200, 0x200, 0x00, true}, Case{0x200, 0x200, 0x1A, false}, Case{0x008, 0x00C, 0x03, true},
                 Case{0x008, 0x00C, 0x02, false}, Case{0x008, 0x008, 0x07, true}}) {
    c->Near->OrderList.activity = L1A_PACT_HIGH_BCCH;
    // The extra bit 0x002 must survive in each row: 0x202 becomes 0x002 on a match, which shows
    // that no more than the block's own bit is cleared.
    c->Near->SIToDecode = {k.block, k.si_map, static_cast<u16>(k.block | 0x002), 0};
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_BCCH_cnf;
    m.pack_rx_BCCH_cnf.data[2] = k.type;
    // The result is 0 in both outcomes; a wrong message type is not treated as an error.
    EXPECT_EQ(l1a11_15BcchCnf52(&m, c), 0);
    EXPECT_EQ(c->Near->SIToDecode.CurSysInfoMap, k.cleared ? 0x002 : k.block | 0x002) << std::hex << k.block;
  }
}

TEST_F(GprsNcell, ReconfirmationPriorityAndActionByAgeAndMode) {
  t_l1a_CtxCell* c = Synchronised(300);
  struct Case {
    u8 mode, config;
    s16 age;
    u8 after_failure;
    u8 prio;
    u16 first_frame;  // lower bound of the plan
  };
  // On the 51-multiframe the priority changes between ages -23 and -24, from 0 to 3. The usual
  // bound is the reference frame plus 5, 1005; the row aged -60 after a failure in L1A_PI has the
  // later bound 1204.
  const Case cases[] = {
      {L1A_PI, 0, -23, 0, 0, 1005}, {L1A_PI, 0, -24, 0, 3, 1005}, {L1A_PI, 0, -60, 1, 3, 1204},  // 204 frames on
      {L1A_PT, 0, -24, 1, 3, 1005}, {L1A_PI, 1, 0, 1, 0, 1005},
  };
  for (const Case& k : cases) {
    Mode(k.mode, k.config);
    c->Near->Time.CmptSleepTime1 = k.age;
    l1a11_24CreateBsicOrder(c, k.after_failure);
    const t_l1a_Order& o = c->Near->OrderList;
    EXPECT_EQ(o.Prio, k.prio) << k.age;
    // A lower bound and not an exact frame, since the plan may fall later than the earliest one
    // allowed.
    EXPECT_GE(o.exec_time.tdma_frame, k.first_frame) << k.age;
    EXPECT_EQ(o.stop_time, o.exec_time.tdma_frame + 3);
  }
  // Through the sequencer: an aged cell is re-confirmed with the high priority.
  Mode(L1A_PI, 0);
  c->Near->Time.CmptSleepTime1 = -30;
  c->Near->OrderList.activity = L1A_PACT_RECNF;
  // State 0 with no message makes the sequencer begin the activity; it then stands in state 13,
  // waiting for the synchronisation burst.
  c->Near->Sync.State = 0;
  l1a11_0NCellSeq(nullptr, c);
  EXPECT_EQ(c->Near->OrderList.Prio, 3);
  EXPECT_EQ(c->Near->Sync.State, 13);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, BsicReconfirmationOutcomes) {
  Mode(L1A_PI, 0);
  struct Case {
    u8 action;  // CellAction
    u8 activity;
    u8 bsic;  // reported
    u8 then;  // activity afterwards
    t_OperationType posted;
  };
  // A changed BSIC means that the stored system information may belong to another cell, so it is
  // read again if the cell's action allows it. The activity L1A_PACT_RECNF_BCCH goes back to
  // reading even when the BSIC is unchanged.
  const Case cases[] = {
      {L1A_NEAR, L1A_PACT_RECNF, 0x11, L1A_PACT_NONE, 0},                  // unchanged: nothing more
      {L1A_NEAR, L1A_PACT_RECNF, 0x12, L1A_PACT_BCCH, MP_rx_BCCH_req},     // changed: BCCH again
      {L1A_NEAR, L1A_PACT_RECNF_BCCH, 0x11, L1A_PACT_BCCH, MP_rx_BCCH_req},
      {L1A_NEAR_ACTION1, L1A_PACT_RECNF, 0x12, L1A_PACT_NONE, 0},          // not to be read
      {L1A_NEAR_SYSINFO, L1A_PACT_RECNF, 0x12, L1A_PACT_HIGH_BCCH, MP_pack_rx_BCCH_req},
  };
  for (const Case& k : cases) {
    t_l1a_CtxCell* c = Synchronised(300, 0x11);
    c->CellAction = k.action;
    c->Near->OrderList.activity = k.activity;
    Replan();
    const t_req o = Take(L1S_Q_NCELL);
    ASSERT_EQ(OpOf(o), MP_rx_SCH_req);
    Answer(MP_rx_SCH_cnf, o, [&](t_l1s_Msg& m) { m.SCH_cnf.data = {0, 0, 0, k.bsic}; });
    EXPECT_EQ(c->Near->BSIC, k.bsic);
    EXPECT_EQ(c->Near->OrderList.activity, k.then) << int(k.action) << "/" << int(k.bsic);
    // The age is renewed by any received BSIC, changed or not.
    EXPECT_EQ(c->Near->Time.CmptSleepTime1, 60);
    // Ordinary reading here uses the neighbour FIFO and high-priority reading the pre-emptive one,
    // so both are looked at.
    const bool posted = Waits(L1S_Q_NCELL) || Waits(L1S_Q_PREEMPT);
    EXPECT_EQ(posted, k.posted != 0);
    if (k.posted) {
      EXPECT_EQ(OpOf(Take(Waits(L1S_Q_NCELL) ? L1S_Q_NCELL : L1S_Q_PREEMPT)), k.posted);
    }
    l1a_DropCell(c);
    s_l1a_NCellQueue = s_l1a_PreEmpQueue = {};
  }
  // A missed burst is told with Bfi 1 and tried again.
  t_l1a_CtxCell* c = Synchronised(300, 0x11);
  c->Near->OrderList.activity = L1A_PACT_RECNF;
  Replan();
  // Throws away the indications of the rows above, so the single message below belongs to the
  // missed burst.
  ToRr();
  Error(Take(L1S_Q_NCELL), L1_ERR_SCH);
  const auto rr = ToRr();
  ASSERT_EQ(rr.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const Msg_t*>(rr[0].bytes.data())->Body.Ph_BsicInd.Bfi, 1);
  EXPECT_EQ(OpOf(Take(L1S_Q_NCELL)), MP_rx_SCH_req);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsNcell, LateOrdersArePlannedAgainAndUnexpectedReportsAreReported) {
  t_l1a_CtxCell* c = Waiting(300);
  SynchroniseNext();
  const t_req agc = Take(L1S_Q_NCELL);
  // A late order is not a failed one: the state stays at 1, the same order is planned again and
  // nothing is reported.
  Error(agc, L1_ERR_LATE);
  EXPECT_EQ(c->Near->Sync.State, 1);
  EXPECT_EQ(OpOf(Take(L1S_Q_NCELL)), MP_pack_rx_AGC_req);
  EXPECT_EQ(GdCount(), 0u);
  struct Case {
    // The handlers are called directly, so a report that does not fit the cell's state still
    // reaches them.
    u8 (*handler)(t_l1s_Msg*, t_l1a_CtxCell*);
    t_OperationType op;
    u16 error;
    u32 code;
  };
  // The code names its place: the third byte is the handler's number in hex, such as 0x0B for
  // l1a11_11 and 0x10 for l1a11_16. The last byte is 00 for an unexpected error and 01 for an
  // unexpected message.
  const Case cases[] = {
      {l1a11_11FchCnf51, MP_error_ind, 13, 0x1B0B0B00}, {l1a11_11FchCnf51, MP_power_cnf, 0, 0x1B0B0B01},
      {l1a11_12FchCnf52, MP_error_ind, 8, 0x1B0B0C00},  {l1a11_10AgcCnf, MP_rx_FCH_cnf, 0, 0x1B0B0A01},
      {l1a11_13SchCnf, MP_error_ind, 7, 0x1B0B0D00},    {l1a11_16BsicCnf, MP_rx_BCCH_cnf, 0, 0x1B0B1001},
      {l1a11_14BcchCnf51, MP_error_ind, 7, 0x1B0B0E00}, {l1a11_15BcchCnf52, MP_rx_BCCH_cnf, 0, 0x1B0B0F01},
  };
  for (const Case& k : cases) {
    din3_GdClearReports();
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = k.op;
    m.error_ind.error = k.error;
    // All these handlers return 4 for a report they cannot use.
    EXPECT_EQ(k.handler(&m, c), 4);
    EXPECT_TRUE(HasGd(1, k.code)) << std::hex << k.code;
  }
  // Activities a sequencer does not run.
  din3_GdClearReports();
  // The power activity belongs to the campaign, so each of the four cell sequencers must refuse it
  // with a code of its own.
  c->Near->OrderList.activity = L1A_PACT_POWER;
  l1a11_0NCellSeq(nullptr, c);
  l1a11_1EMSeq(nullptr, c);
  l1a11_2HighBCCHSeq(nullptr, c);
  l1a11_3ServSeq(nullptr, c);
  for (u32 code : {0x1B0B0003u, 0x1B0B0101u, 0x1B0B0201u, 0x1B0B0301u}) EXPECT_TRUE(HasGd(1, code)) << std::hex << code;
}

TEST_F(GprsNcell, ServingAndHighPriorityBcchUseThePreEmptiveFifo) {
  // The serving cell's system information in transfer.
  Mode(L1A_PT, 0);
  t_l1a_CtxNear& s = *p_l1a_MainCell->Near;
  s.FctSeq = l1a11_3ServSeq;
  s.OrderList.activity = L1A_PACT_SERV_BCCH;
  // Two blocks are wanted, bits 0x002 and 0x010, so two good reports are needed before the
  // activity ends.
  s.SIToDecode = {0, 0x012, 0x012, 1};
  Replan();
  t_req o = Take(L1S_Q_PREEMPT);
  ASSERT_EQ(OpOf(o), MP_pack_rx_BCCH_req);
  EXPECT_EQ(s.OrderList.Prio, 8);
  EXPECT_EQ(o.pack_rx_BCCH_req.ext_bcch, 0);
  PackError(o, L1_ERR_NCELL_BCCH);  // not decoded: the same block again
  o = Take(L1S_Q_PREEMPT);
  EXPECT_EQ(s.OrderList.activity, L1A_PACT_SERV_BCCH);
  // The test does not assume which block comes first; it reads the choice and expects that bit to
  // leave the map. If 0x010 is first, 0x002 remains.
  const u16 first = s.SIToDecode.SysInfo;
  Answer(MP_pack_rx_BCCH_cnf, o);
  EXPECT_EQ(s.SIToDecode.CurSysInfoMap, 0x012 & ~first);
  o = Take(L1S_Q_PREEMPT);
  Answer(MP_pack_rx_BCCH_cnf, o);
  EXPECT_EQ(s.OrderList.activity, L1A_PACT_NONE);

  // RR asks for a neighbour's BCCH at once.
  Mode(L1A_PI, 1);
  t_l1a_CtxCell* c = Synchronised(300);
  Msg_t m{};
  m.Header.v_OperationType = PH_PACK_READ_NEAR_BCCH_REQ;
  m.Body.Ph_PackReadNearBcchReq.Arfcn = 300;
  // Two bits give two single-block orders, taken one after the other below.
  c->Near->SIToDecode.SysInfoMap = 0x030;
  l1a10_0GPRSCtrl(&m);
  o = Take(L1S_Q_PREEMPT);
  ASSERT_EQ(OpOf(o), MP_pack_rx_BCCH_req);
  // 9 for a read that RR asked for, against 8 for the serving cell above and 7 for an ordinary
  // near cell on the 52-multiframe.
  EXPECT_EQ(c->Near->OrderList.Prio, 9);
  Answer(MP_pack_rx_BCCH_cnf, o);
  o = Take(L1S_Q_PREEMPT);
  Answer(MP_pack_rx_BCCH_cnf, o);
  EXPECT_EQ(c->Near->OrderList.activity, L1A_PACT_NONE);
  EXPECT_EQ(c->Near->FctSeq, l1a11_0NCellSeq);  // back among the near cells
  EXPECT_EQ(GdCount(), 0u);
}

// ---- Packet power campaign --------------------------------------------------------

class GprsPower : public GprsNcell {
 protected:
  // A campaign of RR's request, kept as the dispatcher keeps it.
  t_l1a_CtxCell* Start(u8 bands, u8 keep = 2) {
    Ph_PowerReq_t r{};
    r.KeepSynchro = keep;
    r.FreqBand = bands;
    Msg_t* m = NewReq(PH_POWER_REQ, r);
    // Must come before the sequencer runs, because the campaign works from p_l1a_PhPowerReq. The
    // kept request outlives the buffer freed below: a later test still reads it.
    l1a_Keep(&p_l1a_PhPowerReq, m);
    l1a10_0GPRSCtrl(m);
    upv0_22FreeBuffer(reinterpret_cast<void**>(&m));
    // Gives nullptr when no campaign was started or it has already been removed.
    return l1a10_16FindCellSeq(l1a12_0PwrCampSeq);
  }
  // Answers a chunk with every carrier at -200 (accepted by the first gain).
  void Measured(const t_req& o, t_OperationType op) {
    Answer(op, o, [&](t_l1s_Msg& m) {
      // Only the carriers of the chunk are filled. The packet view is used for both confirmations,
      // which relies on their powers lying at the same place.
      for (u8 i = 0; i < o.power_req.NbFreq; ++i) m.pack_power_cnf.power[i] = -200;
    });
  }
};

TEST_F(GprsPower, ChunksByMultiframeKind) {
  struct Case {
    u8 config;
    u8 queue;
    t_OperationType req, cnf;
    u8 prio;
  };
  // The 51-multiframe sends its chunks through the neighbour FIFO and the 52-multiframe through
  // the pre-emptive one, with messages of their own.
  for (Case k : {Case{0, L1S_Q_NCELL, MP_power_req, MP_power_cnf, 5},
                 Case{1, L1S_Q_PREEMPT, MP_pack_power_req, MP_pack_power_cnf, 6}}) {
    Mode(L1A_PI, k.config);
    t_l1a_CtxCell* c = Start(PH_BAND_P900);
    ASSERT_NE(c, nullptr);
    t_req o = Take(k.queue);
    ASSERT_EQ(OpOf(o), k.req);
    // The band has the carriers 1 to 124, and all of them fit into one chunk.
    EXPECT_EQ(o.power_req.NbFreq, 124);
    EXPECT_EQ(o.power_req.exec_time.qb, 0);
    EXPECT_EQ(o.power_req.agc_arfcn[0].arfcn, 1);
    EXPECT_EQ(o.power_req.agc_arfcn[123].arfcn, 124);
    EXPECT_EQ(c->Near->OrderList.Prio, k.prio);
    const t_l1a_Order& ol = c->Near->OrderList;
    // The window is 53 frames on the 52-multiframe; otherwise it grows with the chunk, here 134 /
    // 5 = 26 in whole numbers. The difference is taken modulo 42432, so a window across the wrap
    // is measured correctly.
    EXPECT_EQ(l1a2_25T1MinusT2Mod42432(ol.stop_time, ol.exec_time.tdma_frame), k.config ? 53 : (124 + 10) / 5);
    // A late chunk is planned again; the gain search then ends in one chunk.
    Answer(k.config ? MP_pack_error_ind : MP_error_ind, o, [&](t_l1s_Msg& m) {
      m.error_ind.error = L1_ERR_LATE;
      m.pack_error_ind.gprs_error_code = L1_ERR_LATE;
    });
    EXPECT_EQ(c->Near->Sync.State, 1);
    o = Take(k.queue);
    Measured(o, k.cnf);
    EXPECT_EQ(c->Near->Sync.State, 6);  // KeepSynchro 2: one pass
    // The first chunk looked for the gain; this second one is the measurement that RR is told
    // about.
    o = Take(k.queue);
    EXPECT_EQ(o.power_req.NbFreq, 124);
    ToRr();
    Measured(o, k.cnf);
    const auto rr = ToRr();
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(rr[0].op, PH_POWER_IND);
    EXPECT_EQ(l1a10_16FindCellSeq(l1a12_0PwrCampSeq), nullptr);  // finished and removed
    EXPECT_EQ(p_l1a_PhPowerReq, nullptr);
    s_l1a_NCellQueue = s_l1a_PreEmpQueue = {};
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsPower, TheSecondBandGroupUsesTheSecondHalfOfTheTables) {
  Mode(L1A_PI, 1);
  // Two bands form two groups, and each group needs a gain chunk and then a measuring chunk.
  t_l1a_CtxCell* c = Start(PH_BAND_850 | PH_BAND_P900);
  ASSERT_NE(c, nullptr);
  t_req o = Take(L1S_Q_PREEMPT);
  EXPECT_EQ(o.power_req.agc_arfcn[0].arfcn, 128);  // 850 first
  Measured(o, MP_pack_power_cnf);
  Measured(Take(L1S_Q_PREEMPT), MP_pack_power_cnf);
  // The first group measured: the 900 band from entry 548 on.
  EXPECT_EQ(c->Near->Sync.State, 1);
  EXPECT_EQ(s_l1a_PowCamp.TabAgcArfcn, s_l1a_TabAgcArfcn + PH_POWER_ENTRIES);
  EXPECT_EQ(s_band_feature.NbFreqAllBand, 124);
  // The measured band has been removed from the kept request, which so shows what is still to be
  // done.
  EXPECT_EQ(p_l1a_PhPowerReq->Body.Ph_PowerReq.FreqBand, PH_BAND_P900);
  // RR is told nothing between the groups; the indication follows the last one.
  EXPECT_TRUE(ToRr().empty());
  o = Take(L1S_Q_PREEMPT);
  EXPECT_EQ(o.power_req.agc_arfcn[0].arfcn, 1);
  Measured(o, MP_pack_power_cnf);
  Measured(Take(L1S_Q_PREEMPT), MP_pack_power_cnf);
  const auto rr = ToRr();
  ASSERT_EQ(rr.size(), 1u);
  const Ph_PowerInd_t& ind = reinterpret_cast<const Msg_t*>(rr[0].bytes.data())->Body.Ph_PowerInd;
  EXPECT_EQ(ind.Meas[0].Arfcn, 1);
  EXPECT_EQ(ind.Meas[123].Arfcn, 124);
  // The entry after the last of the 124 carriers holds 0xFFFF, which ends the list.
  EXPECT_EQ(ind.Meas[124].Arfcn, 0xFFFF);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(GprsPower, UnexpectedStatesAndReportsAreReported) {
  Mode(L1A_PI, 1);
  t_l1a_CtxCell* c = Start(PH_BAND_P900);
  ASSERT_NE(c, nullptr);
  struct Case {
    u8 (*handler)(t_l1s_Msg*, t_l1a_CtxCell*);
    t_OperationType op;
    u8 error;
    u32 code;
  };
  // The codes are built as in the cell sequencers: the third byte is the handler, 02 or 03, and
  // the last one is 00 for an error and 01 for a message.
  for (Case k : {Case{l1a12_2PowerCnf51, MP_error_ind, 7, 0x1B0C0200}, Case{l1a12_2PowerCnf51, MP_rx_FCH_cnf, 0, 0x1B0C0201},
                 Case{l1a12_3PowerCnf52, MP_pack_error_ind, 13, 0x1B0C0300},
                 Case{l1a12_3PowerCnf52, MP_power_cnf, 0, 0x1B0C0301}}) {
    din3_GdClearReports();
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = k.op;
    m.error_ind.error = k.error;
    m.pack_error_ind.gprs_error_code = k.error;
    // The campaign's handlers return 2 for a report they cannot use, where the cell handlers
    // return 4.
    EXPECT_EQ(k.handler(&m, c), 2);
    EXPECT_TRUE(HasGd(1, k.code)) << std::hex << k.code;
  }
  din3_GdClearReports();
  // No step of the campaign belongs to state 9, so the sequencer reports it.
  c->Near->Sync.State = 9;
  l1a12_0PwrCampSeq(nullptr, c);
  EXPECT_TRUE(HasGd(1, 0x1B0C0102));
  // A campaign cell with another activity is refused before its state matters, with a different
  // code.
  c->Near->OrderList.activity = L1A_PACT_SYNC;
  l1a12_0PwrCampSeq(nullptr, c);
  EXPECT_TRUE(HasGd(1, 0x1B0C0001));
}

}  // namespace
