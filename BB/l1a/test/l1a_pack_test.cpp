// The packet modes of the layer-1 task: RR (3) and MAC (2) are test
// processes, the synchronous part a script answering from process 89.
#include <gtest/gtest.h>

#include <algorithm>

#include "l1ascript.h"

namespace {

using l1atest::ScriptTest;
using l1test::Received;

// Exercises the packet modes of the layer-1 task by sending it requests as RR or MAC and checking
// the orders it queues for the synchronous part, its global state and what it sends back. The
// usual path is SendReq or SendMac, then Take for the queued order, Confirm to answer it, and To
// for the messages that reached one process. The fixtures first camp on a serving cell, and most
// cases then enter packet idle, because the mode decides which requests are accepted. A request
// whose start lies too far ahead is parked in s_l1a_TimerListCtx and replayed by Tick, so those
// cases move the frame counter with At before they let the timer run. A few tests call the time
// and length computations directly, without the task.
constexpr u16 kServing = 62, kOther = 80, kThird = 90;
constexpr u8 kBsic = 0x2D;

t_l1a_Ph_PackIdle51Req Idle51(u16 arfcn, u8 action) {
  t_l1a_Ph_PackIdle51Req r{};
  r.Arfcn = arfcn;
  r.PagingAction = action;
  r.CCCH_Desc = {2, 0x21, 3, 0};  // group 1, combined
  r.NormalPagingParam = {4, 2, {}};
  r.SI_Decoding = {0x0012, 1, 0};
  r.NC_MeasParam = {1, 2, 3, 0};
  // Word 5 is the only one set, which makes dummy paging visible: when blocks are inserted, the
  // first comes nine words later, in word 14.
  r.SplitPagingParam.PagingBitMap[5] = 0x0001;
  return r;
}

t_l1a_Ph_PackIdle52Req Idle52(u16 arfcn, u8 action, u8 start_psi1) {
  t_l1a_Ph_PackIdle52Req r{};
  r.Arfcn = arfcn;
  r.PagingAction = action;
  r.Start_PSI1 = start_psi1;
  r.CCCH_Desc = {1, 0, 2, 0};
  r.PSI_Param = {0, 1, 2, 0};  // PSI1 in every 52-multiframe
  r.TimeSlot_PBCCH = 0;
  // Packet idle on the 52-multiframe leaves the handset on timeslot 1. Later expectations are
  // measured from it: a control acknowledgement there is sent on timeslot 1, and a block on
  // timeslot 0 lies one timeslot back.
  r.TimeSlot_PCCCH = 1;
  r.Tsc_PCCCH = 5;
  r.FreqAlloc_PCCCH.NbFreq = 1;
  r.FreqAlloc_PCCCH.MA[0] = arfcn;
  // With a bit in every word there is no unread gap for dummy paging to fill, so the bitmap does
  // not depend on the paging action.
  for (u16& w : r.SplitPagingParam.PagingBitMap) w = 1;
  return r;
}

// Starts camped on the serving cell but not yet in packet idle, so a test can also check what is
// refused there. Tests that need packet idle call EnterIdle, and Transfer does so in its own
// SetUp.
class Pack : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Camp(kServing, kBsic, 500, 1200);
  }
  // Puts a cell straight into the synchronised list with its timing filled in, so that no
  // synchronisation has to be scripted. The offset relates the cell's frame counter to the serving
  // one: with 0 both count the same frames.
  t_l1a_CtxCell* Neighbour(u16 arfcn, u16 offset, s16 qb, u8 bsic = 0x11) {
    t_l1a_CtxCell* c = l1a_NewCell(arfcn, L1A_NEAR, true);
    c->Near->Time.fn_mod42432 = offset;
    c->Near->Time.Qb = qb;
    c->Near->BSIC = bsic;
    c->Near->OrderList.activity = L1A_ACT_NONE;
    RtkQueueEnv(&s_l1a_SyncCellList, c);
    return c;
  }
  // Packet idle on the serving cell, on the 51- or the 52-multiframe.
  void EnterIdle(bool pbcch) {
    if (pbcch)
      SendReq(PH_PACK_IDLE_52_REQ, Idle52(kServing, 2, 0));
    else
      SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 1));
    Confirm(Take(L1S_Q_MODE));
    // In a helper ASSERT_EQ leaves only the helper. The calling test goes on after a failure here,
    // so later failures in it may merely follow from this one.
    ASSERT_EQ(v_l1a_Mode, L1A_PI);
    // Uses up the messages caused by entering packet idle, so that the next call of To shows only
    // what the test itself provokes.
    Sent();
  }
  // The task reads frame vp_Frame as its current one.
  void Now(u16 frame) {
    At(frame);
    SendReq(PH_MULTI_CTX_REQ, Ph_MultiCtxReq_t{});  // orders nothing
  }
  void SendMac(t_OperationType op, const auto& body) { SendReq(op, body, PROCESS_MAC); }
  // Received by one process since the last look at it.
  std::vector<Received> To(u8 process) {
    // Sent hands over the messages of all processes and uses them up, so looking at one process
    // also discards what the others received. A test that needs two receivers of the same step has
    // to take them from a single Sent.
    std::vector<Received> v;
    for (const Received& r : Sent())
      if ((r.to & 0xFF) == process) v.push_back(r);
    return v;
  }
  static std::vector<t_OperationType> Ops(const std::vector<Received>& v) {
    std::vector<t_OperationType> o;
    for (const Received& r : v) o.push_back(r.op);
    return o;
  }
  static u32 Count(t_RtkQueueEnv* list) {
    u32 n = 0;
    l1a_ForEachCell(list, [&](t_l1a_CtxCell*) { ++n; });
    return n;
  }
  // Skips the message header, so offset 0 is the first byte of the body. In the rejections sent to
  // MAC that byte is the cause.
  static u8 Body(const Received& r, u32 offset) { return r.bytes[sizeof(t_MsgHeader) + offset]; }
  static t_l1s_Msg* PackError(u8 cause) {
    t_l1s_Msg* m = l1s59_0MsgInit(MP_pack_error_ind);
    m->pack_error_ind.gprs_error_code = cause;
    return m;
  }
};

// ---- Check and dispatch -----------------------------------------------------------------

TEST_F(Pack, TheModeCheckNamesTheRowOfAMessageOutsideItsModes) {
  struct Case {
    u8 mode;
    t_OperationType op;
    u8 cause;   // of MP_pack_error_ind
    u32 code;   // 0: allowed
  };
  // For the error indication the cause selects the row as well as the message type: 2 is allowed
  // in L1A_PF but reported with row 3 in L1A_PT, while 6, 10 and 11 pass even in L1A_W. A new
  // cause therefore needs its own entry here.
  const Case cases[] = {
      {L1A_W, PH_PACK_IDLE_51_REQ, 0, 0x1B070007}, {L1A_S, PH_PACK_IDLE_51_REQ, 0, 0},
      {L1A_PT, MP_pack_error_ind, 2, 0x1B070003},  {L1A_PF, MP_pack_error_ind, 2, 0},
      {L1A_W, MP_pack_error_ind, 6, 0},            {L1A_W, MP_pack_error_ind, 10, 0},
      {L1A_W, MP_pack_error_ind, 11, 0},           {L1A_I, MP_pack_error_ind, 13, 0x1B070006},
      {L1A_PI, MACPH_PACK_REPEAT_ALLOC_REQ, 0, 0x1B070002}, {L1A_PF, PH_PACK_SI_DECODE_REQ, 0, 0x1B070005},
      {L1A_PT, MACPH_PACK_UL_SINGLE_BLOCK_REQ, 0, 0x1B070001}, {L1A_PF, PH_PACK_SCH_REQ, 0, 0x1B070000},
      {L1A_PI, MACPH_PACK_TEST_MODE_REQ, 0, 0x1B07000A}, {L1A_PF, MP_pack_rx_BCCH_cnf, 0, 0x1B070004},
      {L1A_I, MACPH_PACK_TRANSFER_REQ, 0, 0x1B070008}, {L1A_PF, PH_PACK_UPDATE_TRANSFER_REQ, 0, 0x1B070009},
      {L1A_D, PH_IDLE_REQ, 0, 0},  // not a packet message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.op);
    // The number of reports is compared exactly, 0 or 1 for each case, so those of the previous
    // case must go first.
    din3_GdClearReports();
    v_l1a_Mode = c.mode;
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = c.op;
    m.pack_error_ind.gprs_error_code = c.cause;
    EXPECT_EQ(l1a7_0CheckGPRSMsg(reinterpret_cast<Msg_t*>(&m)), c.code == 0);
    EXPECT_EQ(GdCount(), c.code == 0 ? 0u : 1u);
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code));
    }
  }
}

TEST_F(Pack, ARefusedRequestOrdersNothing) {
  SendMac(MACPH_PACK_FULL_PCCCH_REQ, t_l1a_Macph_PackFullPccchReq{});  // mode I
  EXPECT_TRUE(HasGd(1, 0x1B070000));
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  // Zero means that no confirmation is awaited. If a refused request left a value here, the task
  // would wait for an answer to an order that was never sent.
  EXPECT_EQ(v_l1a_WaitMsg, 0);
}

TEST_F(Pack, RrRequestsCountEventsAndMacRequestsDoNot) {
  EnterIdle(false);
  // The counter has one decimal digit: from 7 it goes to 8 and 9 and then wraps to 0 and 1.
  // Starting at 7 puts the wrap inside four requests. The MAC request afterwards leaves it at 1
  // but is still recorded as the last message.
  s_l1a_Dbg.EventCounter = 7;
  std::vector<u8> seen;
  for (int i = 0; i < 4; ++i) {
    SendReq(PH_PACK_SCH_REQ, t_l1a_Ph_PackSchReq{});
    seen.push_back(s_l1a_Dbg.EventCounter);
  }
  EXPECT_EQ(seen, (std::vector<u8>{8, 9, 0, 1}));
  SendMac(MACPH_PACK_FULL_PCCCH_REQ, t_l1a_Macph_PackFullPccchReq{});
  EXPECT_EQ(s_l1a_Dbg.EventCounter, 1);
  EXPECT_EQ(v_l1a_LastRRMsg, MACPH_PACK_FULL_PCCCH_REQ);
}

TEST_F(Pack, ConfirmationsSetTheModeAndTheMultiframe) {
  struct Case {
    t_OperationType req, cnf;
    u8 mode;
    int config;  // -1: unchanged
  };
  const Case cases[] = {
      {MP_pack_mode_idle_52_req, MP_pack_mode_idle_52_cnf, L1A_PI, 1},
      {MP_pack_mode_idle_51_req, MP_pack_mode_idle_51_cnf, L1A_PI, 0},
      {MP_pack_mode_ctrl_ack_req, MP_pack_mode_ctrl_ack_cnf, L1A_PF, 1},
      {MP_pack_mode_PCCCH_req, MP_pack_mode_PCCCH_cnf, L1A_PF, -1},
      {MP_pack_mode_CCCH_req, MP_pack_mode_CCCH_cnf, L1A_PF, 0},
      {MP_pack_mode_transfer_req, MP_pack_mode_transfer_cnf, L1A_PT, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    v_l1a_Mode = L1A_PI;  // where each is asked for
    const u8 before = v_l1a_Mode;
    // 7 is neither of the two multiframe values, 0 for 51 and 1 for 52, so a confirmation that
    // must leave the field alone can be told from one that writes it.
    p_l1a_MainCtx->p_Packet->MultiframeConfig = 7;
    // Posts the order without a request behind it, so that the confirmation alone is tested and
    // the preconditions of six different requests need not be met.
    PostModeOrder(c.req);
    Confirm(Take(L1S_Q_MODE));
    EXPECT_EQ(v_l1a_Mode, c.mode);
    EXPECT_EQ(v_l1a_OldMode, before);
    EXPECT_EQ(v_l1a_WaitMsg, 0);
    EXPECT_EQ(p_l1a_MainCtx->p_Packet->MultiframeConfig, c.config < 0 ? 7 : c.config);
  }
}

TEST_F(Pack, TheReturnToPacketIdleIsConfirmedOnlyAfterItsRequest) {
  EnterIdle(true);
  SendReq(PH_PACK_IDLE_52_REQ, Idle52(kServing, 2, 0));
  Confirm(Take(L1S_Q_MODE));
  EXPECT_TRUE(To(PROCESS_RR).empty());  // the idle confirmation is not sent

  // Reselection keeps the old cell's context; the return to it is confirmed.
  Neighbour(kOther, 100, 0);
  SendReq(PH_PACK_IDLE_52_REQ, Idle52(kOther, 2, 0));
  Confirm(Take(L1S_Q_MODE));
  SendBare(PH_PACK_REESTAB_REQ);
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_pack_mode_idle_52_req);
  EXPECT_EQ(o.pack_mode_idle_52_req.agc_arfcn.arfcn, kServing);
  EXPECT_EQ(o.pack_mode_idle_52_req.paging_action, 2);
  EXPECT_EQ(p_l1a_MainCell->BcchFreq, kServing);
  // The return context is used up when the order is built, before the confirmation arrives. It
  // serves one return.
  EXPECT_EQ(s_ReestabPacketIdle.Ctx, nullptr);
  Confirm(o);
  EXPECT_EQ(Ops(To(PROCESS_RR)), (std::vector<t_OperationType>{PH_PACK_REESTAB_CNF}));
  EXPECT_EQ(s_l1s_Dbg.NbPackReestabReq, 1);
}

TEST_F(Pack, ANewerTransferRejectsTheWaitingOne) {
  EnterIdle(true);
  t_l1a_Macph_PackTransferReq r{};
  r.TBF_Mode = {PH_TBF_FROM_MSG, PH_TBF_NONE_1, PH_MAC_DYNAMIC, 0};
  r.DL_Allocation.DL_TimeslotAllocation = 0x40;
  // Without frequencies for the time before the start there is nothing to order yet, so the whole
  // request is parked. Otherwise a first order would go out at once.
  r.FreqAllocBefore.NbFreq = PH_PACK_NB_FREQ_NONE;
  // Frame numbers wrap at 42432, so the sum has to be reduced: with a reference of 42300, 200
  // frames ahead is frame 68, not 42500.
  r.StartTime = static_cast<u16>((v_l1a_RefTime + 200) % L1_FN_MOD);
  SendMac(MACPH_PACK_TRANSFER_REQ, r);
  EXPECT_NE(s_l1a_TimerListCtx.PackTransfer.p_In, nullptr);
  EXPECT_TRUE(To(PROCESS_MAC).empty());
  // Measured while the first request is parked. The same count after the second shows that one
  // parked message replaced the other and that the first was not leaked.
  const u32 held = Held();
  SendMac(MACPH_PACK_TRANSFER_REQ, r);
  const auto mac = To(PROCESS_MAC);
  ASSERT_EQ(Ops(mac), (std::vector<t_OperationType>{MACPH_PACK_TRANSFER_REJ}));
  EXPECT_EQ(Body(mac[0], 0), PH_REJ_CANCELLED);
  EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.State, 3);
  EXPECT_EQ(Held(), held);  // the older one was released
}

TEST_F(Pack, LeavingPacketAccessReleasesTheWaitingLlcTask) {
  EnterIdle(false);
  RtkInitSem(53, 0, 1);
  // Static because the task body is a lambda without captures, which can reach only objects of
  // static storage duration. It is cleared separately because a static keeps its value if the test
  // is repeated in one process.
  static bool released;
  released = false;
  StartTask(6, 190, [] {
    RtkSemConsume(53);
    released = true;
    for (;;) RtkSemConsume(53);
  });
  EXPECT_FALSE(released);
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 1));  // from packet idle: it waits on
  Confirm(Take(L1S_Q_MODE));
  EXPECT_FALSE(released);
  // Set by hand instead of running an access procedure. The same request that left the task
  // blocked from packet idle now releases it, and does so while the request is handled, before the
  // order is confirmed.
  v_l1a_Mode = L1A_PF;
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 1));
  EXPECT_TRUE(released);
  EXPECT_EQ(s_l1a_NeedLog.v_LastTraceCode, 103);
  EXPECT_EQ(s_l1a_NeedLog.a_LastTrace[0], 27);
}

// ---- Packet idle, access, measurements ------------------------------------------------------

TEST(DummyPaging, NoMoreThanNineMultiframesPassUnread) {
  struct Case {
    int only;  // the one non-zero word, -1 none
    std::vector<int> marked;
  };
  // The distance is counted around the end of the map. With an empty map, word 62 and word 8
  // enclose nine unread words: 63 and 0 to 7. With only word 60 set, 61 to 63 and 0 to 7 would be
  // eleven, so word 63 is marked too. With word 4 set, 59 to 63 and 0 to 3 are exactly nine, and
  // nothing is added after 58.
  const Case cases[] = {{-1, {8, 17, 26, 35, 44, 53, 62}}, {60, {8, 17, 26, 35, 44, 53, 63}}, {4, {13, 22, 31, 40, 49, 58}}};
  for (const Case& c : cases) {
    u16 map[64] = {};
    if (c.only >= 0) map[c.only] = 0x0100;
    l1a9_11InsertDummyPaging(map);
    std::vector<int> got;
    for (int i = 0; i < 64; ++i)
      if (map[i] == 0x8004) got.push_back(i);
    EXPECT_EQ(got, c.marked) << c.only;
  }
}

// Frame 70141 of the cell: counter 27709, one wrap of 42432 behind it. A
// report the task reads 20 frames late must not count a wrap, or packet
// idle's frame names multiframe 1375 + 832 and layer 1 listens to the
// paging blocks of another group (832 is no multiple of 5).
TEST_F(Pack, AReportReadLateKeepsTheFrameOfPacketIdle) {
  p_l1a_MainCell->Near->Time.fn_div42432 = 1;
  v_l1a_RefTime = 27680;
  Now(27689);
  t_l1s_Msg* m = l1s59_0MsgInit(MP_meas_ind);
  // This frame lies before the reference the task already has, 27689. Taken as the current frame
  // it would look like a counter that had run past its end, and fn_div42432 would go from 1 to 2.
  m->def.exec_time.tdma_frame = 27669;  // queued 20 frames ago
  Send(m);
  Now(27709);
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 1));
  const t_req o = Take(L1S_Q_MODE);
  const t_gsm_time& g = o.pack_mode_idle_51_req.gsm_time;
  EXPECT_EQ(u32{g.fn_div42432} * L1_FN_MOD + g.fn_mod42432, 70141u);
  Confirm(o);
}

TEST_F(Pack, Idle51OnTheServingCell) {
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 4));
  const t_req o = Take(L1S_Q_MODE);
  const t_pack_mode_idle_51_req& r = o.pack_mode_idle_51_req;
  EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_pack_mode_idle_51_req);
  EXPECT_EQ(r.paging_param.bs_pa_frms, 9);  // whatever the request carried
  EXPECT_EQ(r.paging_param.bs_ag_blk_res, 1);
  EXPECT_EQ(r.paging_param.paging_index, 0);
  EXPECT_EQ(r.paging_param.paging_mfrm_index, 0);
  EXPECT_EQ(r.paging_param.comb, 1);
  EXPECT_EQ(r.paging_action, 4);
  // The training sequence is the low three bits of the BSIC: 0x2D gives 5.
  EXPECT_EQ(r.tsc, kBsic & 7);
  EXPECT_EQ(r.agc_arfcn.arfcn, kServing);
  EXPECT_EQ(r.agc_arfcn.agc, 4095);
  EXPECT_EQ(r.si_to_decode.sys, 0x0012);
  EXPECT_EQ(r.split_paging_param.b[5], 0x0001);
  EXPECT_EQ(r.split_paging_param.b[8], 0);  // no dummy blocks with action 4
  // A timeslot is 625 quarter bits, so moving two timeslots on gives 1250. The next request starts
  // on timeslot 2 already, which is why it expects 0.
  EXPECT_EQ(r.exec_time.qb, 625 * 2);       // timeslot 0 -> 2
  EXPECT_EQ(p_l1a_MainCtx->TimeSlotNumber, 2);
  EXPECT_EQ(s_l1s_Dbg.NbPi51, 1);
  EXPECT_EQ(s_ReestabPacketIdle.Ctx, nullptr);  // the serving carrier keeps no return context
  Confirm(o);

  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 0));
  const t_req o0 = Take(L1S_Q_MODE);
  const t_pack_mode_idle_51_req& r0 = o0.pack_mode_idle_51_req;
  // With action 0 the paging parameters come from the request: the 3 in CCCH_Desc stands for 5
  // multiframes. With action 4 above, the fixed 9 and index 0 are used instead.
  EXPECT_EQ(r0.paging_param.bs_pa_frms, 5);  // + 2
  EXPECT_EQ(r0.paging_param.paging_index, 2);
  EXPECT_EQ(r0.split_paging_param.b[14], 0x8004);  // dummy blocks with action 0
  EXPECT_EQ(r0.exec_time.qb, 0);
  Confirm(o0);

  din3_GdClearReports();
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kServing, 5));
  EXPECT_TRUE(HasGd(1, 0x1B080101));
}

TEST_F(Pack, ReselectionKeepsOneReturnContext) {
  EnterIdle(false);
  Neighbour(kOther, 100, 0);
  Neighbour(kThird, 200, 0);
  // Kept before the request because p_l1a_MainCell points to the new cell once reselection is
  // done.
  t_l1a_CtxCell* serving = p_l1a_MainCell;
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kOther, 1));
  Confirm(Take(L1S_Q_MODE));
  EXPECT_EQ(s_ReestabPacketIdle.Cell, serving);
  ASSERT_NE(s_ReestabPacketIdle.Ctx, nullptr);
  EXPECT_EQ(s_ReestabPacketIdle.Ctx->TimeSlotNumber, 2);
  EXPECT_EQ(p_l1a_MainCell->BcchFreq, kOther);
  // 255 is the answer for a carrier that is not found. The former serving cell must be in the
  // array so that it is still measured as a neighbour.
  EXPECT_NE(l1a2_34FindCellInBaArray(kServing), 255);
  EXPECT_EQ(s_l1s_Dbg.NbReselecPi51, 1);

  t_l1a_CtxCell* second = p_l1a_MainCell;
  // Taken while one return context exists. A second reselection has to release it before it stores
  // its own, or each change of cell would keep more memory.
  const u32 held = Held();
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(kThird, 1));
  Confirm(Take(L1S_Q_MODE));
  EXPECT_EQ(s_ReestabPacketIdle.Cell, second);  // replaced, not added
  EXPECT_EQ(Held(), held);

  // No cell with this carrier was set up, so there is no timing to reselect with; the request is
  // reported.
  SendReq(PH_PACK_IDLE_51_REQ, Idle51(999, 1));
  EXPECT_TRUE(HasGd(1, 0x1B080100));
}

TEST_F(Pack, ANewPbcchCellWaitsForItsPsi1) {
  EnterIdle(true);
  Neighbour(kOther, 0, 0);  // frames as the serving counter
  // l1a7_Ticks(24, 10) gives ceil(14 / 2) = 7 ticks of two frames. They bring the counter to frame
  // 40, with 10 frames left for the order.
  At(26);                   // PSI1 at 50: 24 frames ahead
  SendReq(PH_PACK_IDLE_52_REQ, Idle52(kOther, 2, 1));
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  EXPECT_EQ(s_l1a_TimerListCtx.PackIdle52.State, 1);
  Tick(6);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  // The counter must move before the timer expires, because the replayed request computes its
  // delay from the current frame: 50 - 40 = 10 no longer needs a wait.
  At(40);
  Tick(2);  // timer 3 for 7 ticks: replayed, the delay computed again
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_pack_mode_idle_52_req);
  EXPECT_EQ(o.pack_mode_idle_52_req.exec_time.tdma_frame, 50);
  EXPECT_EQ(o.pack_mode_idle_52_req.gsm_time.fn_mod42432, 50);
  EXPECT_EQ(o.pack_mode_idle_52_req.exec_time.qb, 625);
  EXPECT_EQ(s_l1a_TimerListCtx.PackIdle52.p_In, nullptr);
  EXPECT_EQ(s_l1s_Dbg.NbReselecPi52, 1);
}

TEST_F(Pack, ControlAcknowledgementFrequenciesByMultiframe) {
  struct Case {
    bool pbcch;
    u8 nb_freq, access;
    u32 code;
  };
  // 255 and 254 are markers, not counts. On the 52-multiframe 255 is accepted and the count 3 is
  // refused; on the 51-multiframe both markers are refused and a real list such as 2 frequencies
  // is accepted. Each refusal has its own report code.
  const Case cases[] = {
      {true, 255, 1, 0}, {true, 3, 0, 0x1B083C02}, {false, 255, 0, 0x1B083C00},
      {false, 254, 1, 0x1B083C01}, {false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pbcch << " " << int(c.nb_freq));
    EnterIdle(c.pbcch);
    din3_GdClearReports();
    t_l1a_Macph_PackCtrlAckReq r{};
    r.PMAX = 30;
    r.TimeSlot = 3;
    r.Tsc = 6;
    r.AccessBurstType = c.access;
    r.FreqAlloc.NbFreq = c.nb_freq;
    Now(1000);
    SendMac(MACPH_PACK_CTRL_ACK_REQ, r);
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code));
      EXPECT_FALSE(Waiting(L1S_Q_MODE));
      continue;
    }
    const t_req o = Take(L1S_Q_MODE);
    const t_pack_mode_ctrl_ack_req& a = o.pack_mode_ctrl_ack_req;
    EXPECT_EQ(a.exec_time.tdma_frame, 1004);
    // With the 52-multiframe and marker 255 the acknowledgement stays on the timeslot of packet
    // idle, 1. On the 51-multiframe the timeslot of the request, 3, is used.
    EXPECT_EQ(a.timeslot, c.pbcch ? 1 : 3);
    EXPECT_EQ(a.ta, 255);
    EXPECT_EQ(a.pmax, 30);
    EXPECT_EQ(a.freq_alloc.nb_freq, c.nb_freq);
    if (!c.pbcch) {
      EXPECT_EQ(a.exec_time.qb, 625);  // timeslot 2 -> 3
    }
    // Access also keeps a return context, although the cell does not change, so that packet idle
    // can be restored from it.
    EXPECT_NE(s_ReestabPacketIdle.Ctx, nullptr);
    Confirm(o);
    EXPECT_EQ(v_l1a_Mode, L1A_PF);
  }
}

TEST_F(Pack, SystemInformationRequestsByMultiframeAndMode) {
  EnterIdle(false);
  SendReq(PH_PACK_PSI_DECODE_REQ, t_l1a_Ph_PackPsiDecodeReq{});
  EXPECT_TRUE(HasGd(1, 0x1B080500));
  SendReq(PH_PACK_SI_DECODE_REQ, t_l1a_Ph_PackSiDecodeReq{{0x0030, 1, 0}});
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.pack_si_decode_req.si_to_decode.sys, 0x0030);
  Confirm(o);

  // The mode is set by hand. In transfer the request produces no order: the map is only stored in
  // the serving cell's context, which is why the field is checked instead of the queue.
  v_l1a_Mode = L1A_PT;  // in transfer the GPRS control reads them
  SendReq(PH_PACK_SI_DECODE_REQ, t_l1a_Ph_PackSiDecodeReq{{0x0044, 1, 0}});
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  EXPECT_EQ(p_l1a_MainCell->Near->SIToDecode.SysInfoMap, 0x0044);

  p_l1a_MainCtx->p_Packet->MultiframeConfig = 1;
  din3_GdClearReports();
  SendReq(PH_PACK_SI_DECODE_REQ, t_l1a_Ph_PackSiDecodeReq{{0x0044, 1, 0}});
  EXPECT_TRUE(HasGd(1, 0x1B080900));
}

TEST_F(Pack, MeasurementLevelsAndTheCellLock) {
  EnterIdle(false);
  struct Case {
    u16 lock;
    u8 serving, first, second;
  };
  // Serving -94 half-dB, neighbours -221 on 80 and -219 on 90.
  const Case cases[] = {{0, 63, 0, 1}, {kThird, 0, 0, 1}, {kServing, 63, 0, 0}, {2000, 63, 0, 1}};
  for (const Case& c : cases) {
    v_l1a_LockedCell = c.lock;
    t_l1s_Msg* m = l1s59_0MsgInit(MP_pack_meas_ind);
    m->pack_meas_ind.packet_meas.rxlev_serving_cell = -94;
    m->pack_meas_ind.packet_meas.nr_of_neighbour_cell = 3;
    m->pack_meas_ind.packet_meas.arfcn[0] = kOther;
    m->pack_meas_ind.packet_meas.rxlev[0] = -221;
    m->pack_meas_ind.packet_meas.arfcn[1] = kThird;
    m->pack_meas_ind.packet_meas.rxlev[1] = -219;
    m->pack_meas_ind.packet_meas.arfcn[2] = 100;
    m->pack_meas_ind.packet_meas.rxlev[2] = 510;
    m->pack_meas_ind.time_reference = 1;
    Send(m);
    const auto rr = To(PROCESS_RR);
    ASSERT_EQ(rr.size(), 1u);
    const auto i = rr[0].As<Msg_t>().Body.Ph_PackMeasInd;
    EXPECT_EQ(i.Serving.Arfcn, kServing);
    EXPECT_EQ(i.Serving.RxLev, c.serving) << c.lock;
    EXPECT_EQ(i.Meas[0].RxLev, c.first) << c.lock;
    EXPECT_EQ(i.Meas[1].RxLev, c.second) << c.lock;
    // 510 half dB is passed on as 255 instead of being forced into the 0 to 63 scale. The lock is
    // applied to this entry too and turns it into 0.
    EXPECT_EQ(i.Meas[2].RxLev, c.lock == 0 || c.lock == 2000 ? 255 : 0);
    EXPECT_EQ(i.NbMeas, 3);
    EXPECT_EQ(i.TimeReference, 1);
  }
  // The lock is a global, so it is put back to 0 for whatever runs next.
  v_l1a_LockedCell = 0;
}

TEST_F(Pack, ErrorCausesBecomeIndications) {
  EnterIdle(false);
  struct Case {
    u8 cause;
    t_OperationType op;  // 0: nothing
  };
  // Cause 6 is turned into a BCCH block with the bad-frame flag set and cause 32 into a bad PBCCH
  // block, so RR sees a failed reading and not an error. Causes 13 and 10 are accepted in packet
  // idle but tell RR nothing.
  for (Case c : {Case{2, PH_PACK_ERROR_IND}, Case{6, PH_CCCH_IND}, Case{32, PH_PACK_PBCCH_IND}, Case{13, 0},
                 Case{10, 0}}) {
    Send(PackError(c.cause));
    const auto rr = To(PROCESS_RR);
    if (c.op == 0) {
      EXPECT_TRUE(rr.empty()) << int(c.cause);
      continue;
    }
    ASSERT_EQ(Ops(rr), (std::vector<t_OperationType>{c.op})) << int(c.cause);
    const Msg_t m = rr[0].As<Msg_t>();
    if (c.op == PH_PACK_ERROR_IND) {
      EXPECT_EQ(m.Body.Ph_PackErrorInd.PacketError, 2);
    }
    if (c.op == PH_CCCH_IND) {
      EXPECT_EQ(m.Body.Ph_CcchInd.ChanType, PH_CHAN_BCCH);
      EXPECT_EQ(m.Body.Ph_CcchInd.Bfi, 1);
      EXPECT_EQ(m.Body.Ph_CcchInd.Arfcn, kServing);
    }
    if (c.op == PH_PACK_PBCCH_IND) {
      EXPECT_EQ(m.Body.Ph_PackPbcchInd.Bfi, 1);
      EXPECT_EQ(m.Body.Ph_PackPbcchInd.Arfcn, kServing);
    }
  }
}

TEST_F(Pack, NetworkCountsNeverOverrunTheirArrays) {
  EnterIdle(false);
  // Eight synchronised neighbours reported: MeasNear holds six.
  t_l1s_Msg* m = l1s59_0MsgInit(MP_pack_nc12_meas_ind);
  m->pack_nc12_meas_ind.nc_meas.nr_of_neighbour_cell_rxlev = 9;
  // The skipped entry must not take one of the six places. Carriers 101 to 106 then fill MeasNear,
  // so the last place holds 106, and 107 and 108 are dropped.
  m->pack_nc12_meas_ind.nc_meas.arfcn[0] = 0xFFFF;  // skipped
  for (u16 k = 1; k <= 8; ++k) {
    Neighbour(static_cast<u16>(100 + k), 0, 0);
    m->pack_nc12_meas_ind.nc_meas.arfcn[k] = static_cast<u16>(100 + k);
    m->pack_nc12_meas_ind.nc_meas.rxlev[k] = -150;
  }
  m->pack_nc12_meas_ind.nc_meas.arfcn[9] = kServing;
  Send(m);
  const auto rr = To(PROCESS_RR);
  ASSERT_EQ(rr.size(), 1u);
  const auto nc = rr[0].As<Msg_t>().Body.Ph_PackNc12MeasInd;
  EXPECT_EQ(nc.NbMeasNear, 6);
  EXPECT_EQ(nc.MeasNear[5].Arfcn, 106);
  EXPECT_EQ(nc.MeasNear[0].RxLev, 35);

  t_l1a_Ph_PackExtMeasReq em{};
  em.ExtMeasParam.NbMeas_EM = 40;
  // The list has 32 places, so only these are filled although the request claims 40. The task must
  // cut the count to 32 before it copies and report that it did so.
  for (u16 k = 0; k < 32; ++k) em.ExtMeasParam.ArfcnList_EM[k] = static_cast<u16>(k + 1);
  SendReq(PH_PACK_EXT_MEAS_REQ, em);
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.pack_ext_meas_req.ext_meas_freq_list.nb_meas, 32);
  EXPECT_EQ(o.pack_ext_meas_req.ext_meas_freq_list.arfcn[31], 32);
  EXPECT_TRUE(HasGd(2, L1A_GD_NB_MEAS_EM));
  Confirm(o);

  t_l1a_Ph_PackSchReq sch{};
  sch.NbMeas_SCH = 9;
  for (u16 k = 0; k < 6; ++k) sch.ArfcnList_SCH[k] = static_cast<u16>(600 + k);
  SendReq(PH_PACK_SCH_REQ, sch);
  EXPECT_EQ(Count(&s_l1a_EMWaitSyncCellList), 6);
  EXPECT_TRUE(HasGd(2, L1A_GD_NB_MEAS_SCH));
  // A new request replaces the waiting cells of the previous one: the list falls from six to one
  // instead of growing to seven.
  sch.NbMeas_SCH = 1;  // the previous request's cells go
  SendReq(PH_PACK_SCH_REQ, sch);
  EXPECT_EQ(Count(&s_l1a_EMWaitSyncCellList), 1);

  t_l1a_Macph_PackCtrlAckReq ack{};
  // 200 is neither of the markers 254 and 255, so it is taken as a count and cut to the 64 places
  // of the list, with a report. The order is still sent.
  ack.FreqAlloc.NbFreq = 200;
  SendMac(MACPH_PACK_CTRL_ACK_REQ, ack);
  EXPECT_EQ(Take(L1S_Q_MODE).pack_mode_ctrl_ack_req.freq_alloc.nb_freq, 64);
  EXPECT_TRUE(HasGd(2, L1A_GD_NB_FREQ));
}

// ---- Transfer ------------------------------------------------------------------------------

TEST(StartTime, DelayToTheFirstRadioBlock) {
  struct Case {
    u16 frame, start, delay;
  };
  // The delay leads to the frame before a radio block, which is frame 3, 7 or 12 of a
  // 13-multiframe, at least 3 frames ahead. From frame 1, frame 3 is too close, so 7 is taken: 6
  // frames. Frame 42431 is the last of its multiframe, so frame 3 of the next is 4 away. A start
  // already passed, 50 at frame 100, counts as no start time.
  for (Case c : {Case{0, 0xFFFF, 3}, Case{1, 0xFFFF, 6}, Case{0, 20, 20}, Case{0, 4, 3}, Case{42431, 0xFFFF, 4},
                 Case{100, 50, 3}}) {
    const t_gsm_time g = {c.frame, 0};
    EXPECT_EQ(l1a9_31ComputeDelayStartTime(&g, c.start, 3), c.delay) << c.frame << " " << c.start;
  }
  // Ticks of two frames to wait: ceil((D - offset) / 2).
  EXPECT_EQ(l1a7_Ticks(24, 10), 7u);
  // An odd remainder is rounded up: 11 - 8 = 3 frames take 2 ticks, as many as 4 frames do.
  EXPECT_EQ(l1a7_Ticks(11, 8), 2u);
  EXPECT_EQ(l1a7_Ticks(12, 8), 2u);
}

class Transfer : public Pack {
 protected:
  void SetUp() override {
    Pack::SetUp();
    EnterIdle(true);
  }
  // The two frequency lists hold different carriers, 700 from the start time on and 600 before it,
  // so an order shows which list it was built from.
  static t_l1a_Macph_PackTransferReq Req(u16 start, u8 before = PH_PACK_NB_FREQ_NONE) {
    t_l1a_Macph_PackTransferReq r{};
    r.TBF_Mode = {PH_TBF_FROM_MSG, PH_TBF_NONE_1, PH_MAC_DYNAMIC, 0};
    r.DL_Allocation.DL_TimeslotAllocation = 0x30;  // timeslots 2 and 3
    r.StartTime = start;
    r.FreqAlloc.NbFreq = 1;
    r.FreqAlloc.MA[0] = 700;
    r.FreqAllocBefore.NbFreq = before;
    r.FreqAllocBefore.MA[0] = 600;
    r.PMAX = 21;
    r.Packet_TA.TA = 9;
    return r;
  }
};

TEST_F(Transfer, ABlockAlignedStartWaitsOrGoesAtOnce) {
  Now(1);
  SendMac(MACPH_PACK_TRANSFER_REQ, Req(13));  // 12 ahead
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.State, 3);
  Tick(1);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  // The first order is due at frame 12, 11 frames after frame 1, which gives ceil((11 - 8) / 2) =
  // 2 ticks. One has passed, and the replay at frame 5 finds 7 frames left.
  At(5);
  Tick(2);  // timer 4 for 2 ticks
  t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.pack_mode_transfer_req.exec_time.tdma_frame, 12);  // the frame before the block at 13
  EXPECT_EQ(o.pack_mode_transfer_req.exec_time_2.tdma_frame, 0xFFFF);
  EXPECT_EQ(o.pack_mode_transfer_req.freq_alloc.arfcn[0], 700);
  EXPECT_EQ(p_l1a_MainCtx->TimeSlotNumber, 2);
  EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.p_In, nullptr);
  // Report is used instead of Confirm because the result must be written before the confirmation
  // is sent.
  t_l1s_Msg* cnf = Report(MP_pack_mode_transfer_cnf, o);
  cnf->pack_mode_transfer_cnf.result = 0;
  Send(cnf);
  EXPECT_EQ(v_l1a_Mode, L1A_PT);
  EXPECT_EQ(Ops(To(PROCESS_MAC)), (std::vector<t_OperationType>{MACPH_PACK_TRANSFER_CNF}));

  // The order is due at frame 12, now 8 frames away. That is the lead the timer would leave
  // anyway, so the request is not parked.
  Now(4);
  din3_GdClearReports();
  SendMac(MACPH_PACK_TRANSFER_REQ, Req(13));  // 9 ahead: at once
  o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.pack_mode_transfer_req.exec_time.tdma_frame, 12);
  EXPECT_EQ(o.pack_mode_transfer_req.starting_time, 13);
  EXPECT_NE(o.pack_mode_transfer_req.exec_time_2.tdma_frame, 0xFFFF);
}

TEST_F(Transfer, TheResultOfTheSynchronousPartGoesToMac) {
  struct Case {
    u16 result;
    std::vector<t_OperationType> ops;
    u8 cause;
  };
  // Results 1 and 2 are passed to MAC as the cause of the rejection, and an unknown result such as
  // 7 sends nothing. The mode becomes L1A_PT in each case, so a rejection does not by itself bring
  // the task back to packet idle.
  const Case cases[] = {{0, {MACPH_PACK_TRANSFER_CNF}, 0}, {1, {MACPH_PACK_TRANSFER_REJ}, 1},
                        {2, {MACPH_PACK_TRANSFER_REJ}, 2}, {7, {}, 0}};
  for (const Case& c : cases) {
    SendMac(MACPH_PACK_TRANSFER_REQ, Req(0xFFFF));
    const t_req o = Take(L1S_Q_MODE);
    t_l1s_Msg* m = Report(MP_pack_mode_transfer_cnf, o);
    m->pack_mode_transfer_cnf.result = c.result;
    Send(m);
    EXPECT_EQ(v_l1a_Mode, L1A_PT);
    const auto mac = To(PROCESS_MAC);
    EXPECT_EQ(Ops(mac), c.ops) << c.result;
    if (c.cause) {
      EXPECT_EQ(Body(mac[0], 0), c.cause);
    }
  }
}

TEST_F(Transfer, BeforeFrequenciesChooseTheFirstStep) {
  struct Case {
    u8 before;
    t_OperationType first;  // 0: nothing now
    u8 state;
    t_OperationType replay;
  };
  // Without a before-list the transfer is only parked. With the acknowledgement marker, access
  // bursts are ordered now and the transfer follows at the start time. With real frequencies the
  // transfer starts now on those, and only a change of frequency remains, which is why its state
  // is 2 and not 3.
  const Case cases[] = {
      {PH_PACK_NB_FREQ_NONE, 0, 3, MP_pack_mode_transfer_req},
      {PH_PACK_NB_FREQ_CTRL_ACK, MP_pack_mode_ctrl_ack_req, 3, MP_pack_mode_transfer_req},
      {1, MP_pack_mode_transfer_req, 2, MP_freq_redef_req},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.before));
    Now(1);
    SendMac(MACPH_PACK_TRANSFER_REQ, Req(104, c.before));
    EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.State, c.state);
    if (c.first) {
      const t_req o = Take(L1S_Q_MODE);
      EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, c.first);
      if (c.first == MP_pack_mode_transfer_req) {
        EXPECT_EQ(o.pack_mode_transfer_req.exec_time.tdma_frame, 7);  // at once on the before-frequencies
        EXPECT_EQ(o.pack_mode_transfer_req.freq_alloc.arfcn[0], 600);
      } else {
        EXPECT_EQ(o.pack_mode_ctrl_ack_req.exec_time.tdma_frame, 4);
        EXPECT_EQ(o.pack_mode_ctrl_ack_req.ta, 9);
        EXPECT_EQ(o.pack_mode_ctrl_ack_req.timeslot, 1);
      }
      Confirm(o);
    } else {
      EXPECT_FALSE(Waiting(L1S_Q_MODE));
    }
    At(90);
    Tick(50);  // ceil((102 - 8) / 2) = 47 ticks
    const t_req r = Take(L1S_Q_MODE);
    EXPECT_EQ(r.s_Header.s_FsmHeader.v_OperationType, c.replay);
    if (c.replay == MP_freq_redef_req) {
      EXPECT_EQ(r.freq_redef_req.gsm_time.fn_mod42432, 104);  // the starting time
      EXPECT_EQ(r.freq_redef_req.ma.length, 1);
      EXPECT_EQ(r.freq_redef_req.ma.ma[0], 700);
    } else {
      EXPECT_EQ(r.pack_mode_transfer_req.exec_time.tdma_frame, 103);
    }
    Confirm(r);
    EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.State, 0);
    // Each case has to begin in packet idle with nothing unread: the messages to MAC are
    // discarded, and the idle request leaves the transfer mode that the case ended in.
    To(PROCESS_MAC);
    SendReq(PH_PACK_IDLE_52_REQ, Idle52(kServing, 2, 0));
    Confirm(Take(L1S_Q_MODE));
  }
}

TEST(FixedAllocation, LengthOfTheRunningAllocation) {
  struct Case {
    u8 per_period, ts_map, bits;
    u16 frames;
  };
  // A plain TEST has no fixture, so the suite's common preparation is called by hand.
  l1test::L1Test::SetUpTestSuite();
  // A block takes 4 frames, and one idle frame is added for each 12 frames used: 10 blocks are 40
  // frames and with 3 idle ones 43. Without the per-period flag the bits are shared by the
  // timeslots: 10 bits on two timeslots are 5 periods, 20 frames and 1 idle, so 21. Three bits on
  // one timeslot give 12 + 1 = 13.
  for (Case c : {Case{1, 0x80, 10, 43}, Case{0, 0x60, 10, 21}, Case{0, 0x80, 3, 13}}) {
    t_l1a_CtxMainPacket packet{};
    t_l1a_CtxMain ctx{};
    ctx.p_Packet = &packet;
    p_l1a_MainCtx = &ctx;
    t_l1a_Macph_PackTransferReq r{};
    r.TBF_Mode = {PH_TBF_NONE_1, PH_TBF_FROM_MSG, PH_MAC_FIXED, 0};
    r.UL_Allocation.UL_FixedAllocation.UL_BlocksOrBlockPeriods = c.per_period;
    r.UL_Allocation.UL_FixedAllocation.UL_AllocationBitmapLength = c.bits;
    r.UL_Allocation.UL_TimeslotAllocation = c.ts_map;
    r.StartTime = 500;
    l1a9_12HandleConcatStartTime(&r);
    EXPECT_EQ(packet.FixedConcatParam.FixedUlAllocLength, c.frames);
    EXPECT_EQ(packet.FixedConcatParam.FixedUlStartTime, 500);
    // The global points to objects of this loop pass, so it is cleared before they go out of
    // scope.
    p_l1a_MainCtx = nullptr;
  }
}

TEST_F(Transfer, ARunningFixedAllocationMovesOrRefusesTheNext) {
  // A reference into the live packet context: the assignments below change what the task itself
  // reads.
  t_l1a_FixedConcatParam& f = p_l1a_MainCtx->p_Packet->FixedConcatParam;
  Now(100);
  f = {43, 90, 0};  // runs until 133
  t_l1a_Macph_PackTransferReq r = Req(0xFFFF);
  r.TBF_Mode.DL_Action = PH_TBF_SPECIAL;
  SendMac(MACPH_PACK_TRANSFER_REQ, r);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));  // 36 frames ahead: it waits
  // The running allocation ends at 90 + 43 = 133. The request without a start time is given one 3
  // frames after that end, written into the parked message.
  EXPECT_EQ(s_l1a_TimerListCtx.PackTransfer.p_In->Body.Macph_PackTransferReq.StartTime, 136);

  // A new fixed uplink allocation already over is refused.
  f = {43, 40, 0};
  r = Req(50);
  r.TBF_Mode = {PH_TBF_NONE_1, PH_TBF_FROM_MSG, PH_MAC_FIXED, 0};
  r.UL_Allocation.UL_TimeslotAllocation = 0x80;
  r.UL_Allocation.UL_FixedAllocation.UL_BlocksOrBlockPeriods = 1;
  r.UL_Allocation.UL_FixedAllocation.UL_AllocationBitmapLength = 2;  // 8 frames: 50 to 58
  // Leaves only the two rejections of the next step to be compared. Their order matters: the
  // parked request is cancelled before the new one is judged.
  To(PROCESS_MAC);
  SendMac(MACPH_PACK_TRANSFER_REQ, r);
  const auto mac = To(PROCESS_MAC);
  ASSERT_EQ(Ops(mac), (std::vector<t_OperationType>{MACPH_PACK_TRANSFER_REJ, MACPH_PACK_TRANSFER_REJ}));
  EXPECT_EQ(Body(mac[0], 0), PH_REJ_CANCELLED);  // the waiting one
  EXPECT_EQ(Body(mac[1], 0), PH_REJ_ELAPSED);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
}

TEST(RepeatAllocation, StartsAtTheNextPeriodBoundary) {
  struct Case {
    u16 start, length, fn, next;
  };
  // 43 frames from 0: boundaries 43, 86; 12 frames would straddle an idle frame: 13.
  for (Case c : {Case{0, 43, 10, 43}, Case{0, 43, 50, 86}, Case{0, 12, 5, 13}, Case{100, 40, 50, 100}}) {
    t_l1a_CtxMainPacket packet{};
    t_l1a_CtxMain ctx{};
    ctx.p_Packet = &packet;
    p_l1a_MainCtx = &ctx;
    packet.FixedConcatParam = {c.length, c.start, 0};
    // The result replaces the stored start time. At frame 50 an allocation starting at 100 is
    // still to come, so its start is left as it is.
    l1a9_13ComputeNextAllocStartTime(c.fn);
    EXPECT_EQ(packet.FixedConcatParam.FixedUlStartTime, c.next) << c.fn;
    p_l1a_MainCtx = nullptr;
  }
}

TEST_F(Transfer, SingleBlocksAtTheirStartTimes) {
  EXPECT_EQ(v_l1a_Mode, L1A_PI);
  Now(100);
  t_l1a_Macph_PackDlSingleBlockReq dl{};
  // A missed downlink block is dropped without a word, while a missed uplink block further down is
  // rejected to MAC.
  dl.StartTime = 90;  // missed: ignored
  dl.TimeSlot = 0;
  SendMac(MACPH_PACK_DL_SINGLE_BLOCK_REQ, dl);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  EXPECT_TRUE(To(PROCESS_MAC).empty());
  dl.StartTime = 108;
  SendMac(MACPH_PACK_DL_SINGLE_BLOCK_REQ, dl);
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.pack_mode_dl_single_block_req.exec_time.tdma_frame, 106);  // one earlier: timeslot 0 < 1
  // A frame has 5000 quarter bits. Timeslot 0 is 625 before the current timeslot 1, so the time
  // becomes 4375 in the previous frame, 106 instead of 107, and add_one_frame tells the
  // synchronous part of that shift.
  EXPECT_EQ(o.pack_mode_dl_single_block_req.exec_time.qb, 5000 - 625);
  EXPECT_EQ(o.pack_mode_dl_single_block_req.add_one_frame, 1);
  Confirm(o);
  dl.StartTime = 0xFFFF;
  SendMac(MACPH_PACK_DL_SINGLE_BLOCK_REQ, dl);
  EXPECT_TRUE(HasGd(1, 0x1B080A00));

  v_l1a_Mode = L1A_PF;
  t_l1a_Macph_PackUlSingleBlockReq ul{};
  ul.StartTime = 90;  // missed: refused
  ul.TimeSlot = 2;
  SendMac(MACPH_PACK_UL_SINGLE_BLOCK_REQ, ul);
  EXPECT_EQ(Ops(To(PROCESS_MAC)), (std::vector<t_OperationType>{MACPH_PACK_UL_SINGLE_BLOCK_REJ}));
  ul.StartTime = 130;  // waits, the random access stops now
  SendMac(MACPH_PACK_UL_SINGLE_BLOCK_REQ, ul);
  // The order taken here only ends the random access. The block itself stays parked until its
  // start time, as the state 1 below shows.
  const t_req stop = Take(L1S_Q_MODE);
  EXPECT_EQ(stop.s_Header.s_FsmHeader.v_OperationType, MP_pack_stop_prach_req);
  Confirm(stop);
  EXPECT_EQ(s_l1a_TimerListCtx.PackUlSingleBlock.State, 1);
  ul.StartTime = 0xFFFF;
  SendMac(MACPH_PACK_UL_SINGLE_BLOCK_REQ, ul);
  EXPECT_TRUE(HasGd(1, 0x1B080F00));
}

}  // namespace
