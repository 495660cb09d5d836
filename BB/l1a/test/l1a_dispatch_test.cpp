// Mode check, circuit-switched dispatch, the sequencer switch and the mail
// to RR and LAPDm.
#include <gtest/gtest.h>

#include "din3gd.h"
#include "dpw.h"
#include "l1atest.h"

// Sends requests, confirmations and reports through the mode check, the dispatcher and the
// sequencer switch, then looks at the resulting mode, the orders in the FIFOs, the blocking
// reports and the mail sent. The Dispatch tests also play the synchronous part: they read an order
// from its FIFO buffer, set the count to 0 as if it had been taken, and send the confirmation or
// report that follows. A count left standing would make a later check see an old order.
extern u32 v_dsp_CAFC_value;

namespace {

using l1atest::L1aTest;
using l1atest::TaskTest;
using Names = std::vector<std::string>;

TEST_F(L1aTest, EachCheckedMessageIsAllowedOnlyInItsModes) {
  struct Case {
    u8 mode;
    t_OperationType op;
    u16 error;  // of MP_error_ind
    u32 code;   // blocking report, 0 = accepted
  };
  // Error indications are judged by mode and error number together: error 9 passes in L1A_S but is
  // refused in L1A_I. Numbers without a rule of their own are refused with the number added to
  // 0x1B000000, so 114 gives 0x1B000072, while its neighbour 113 still passes.
  const Case cases[] = {
      {L1A_D, PH_SYS_DECODE_REQ, 0, 0x1B000003},  {L1A_I, PH_SYS_DECODE_REQ, 0, 0},
      {L1A_F, MP_freq_redef_cnf, 0, 0x1B00000A},  {L1A_W, MP_freq_redef_cnf, 0, 0},
      {L1A_PT, MP_freq_redef_cnf, 0, 0},          {L1A_D, MP_rx_BCCH_cnf, 0, 0x1B00000B},
      {L1A_PF, MP_rx_BCCH_cnf, 0, 0},             {L1A_I, MP_error_ind, 9, 0x1B000001},
      {L1A_S, MP_error_ind, 9, 0},                {L1A_I, MP_error_ind, 3, 0x1B000006},
      {L1A_D, MP_error_ind, 12, 0},               {L1A_D, MP_error_ind, 2, 0x1B000008},
      {L1A_PF, MP_error_ind, 13, 0},              {L1A_W, MP_error_ind, 7, 0},
      {L1A_I, PH_DEDICATED_REQ, 0, 0x1B000009},   {L1A_PF, MP_mode_TCH_cnf, 0, 0},
      {L1A_W, PH_SMSCB_READ_REQ, 0, 0x1B000002},  {L1A_PI, MP_paging_mode_ind, 0, 0},
      {L1A_D, MP_paging_mode_ind, 0, 0x1B000004}, {L1A_I, PH_STOP_RACH_REQ, 0, 0x1B000005},
      {L1A_S, PH_FULL_CCCH_REQ, 0, 0x1B000007},   {L1A_W, PH_IDLE_REQ, 0, 0},
      {L1A_PT, MP_mode_null_cnf, 0, 0},           {L1A_W, 1, 0, 0},
      {L1A_W, 2, 0, 0},                           {L1A_W, 113, 0, 0},
      {L1A_W, 114, 0, 0x1B000072},                {L1A_W, 0x5979, 0, 0},
      {L1A_W, 0x597A, 0, 0x1B00597A},             {L1A_W, 0x58FF, 0, 0x1B0058FF},
  };
  for (const Case& c : cases) {
    // Without this a refusal in one row would still be counted in the next.
    din3_GdClearReports();
    v_l1a_Mode = c.mode;
    t_l1s_Msg m{};
    m.s_Header.s_FsmHeader.v_OperationType = c.op;
    // Rows of other types hold 0 here, so the error number matters for MP_error_ind alone.
    m.error_ind.error = c.error;
    const bool ok = l1a0_0CheckMsg(reinterpret_cast<Msg_t*>(&m));
    EXPECT_EQ(ok, c.code == 0) << c.op << " in mode " << int(c.mode);
    // A refusal leaves exactly one report and an accepted message none.
    EXPECT_EQ(GdCount(), c.code ? 1u : 0u) << c.op;
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code)) << std::hex << c.code;
    }
  }
}

TEST_F(L1aTest, TheTableIsSortedForItsSearch) {
  // The strict comparison rejects a type entered twice as well as one out of order.
  for (u32 i = 1; i < v_l1a_CheckRows; ++i) EXPECT_LT(a_l1a_CheckTable[i - 1].v_Type, a_l1a_CheckTable[i].v_Type);
}

TEST_F(L1aTest, TheSequencerOfTheModeFamilyRunsAfterItsInitialisation) {
  t_l1s_Msg m{};
  Msg_t* msg = reinterpret_cast<Msg_t*>(&m);
  // The packet sequencer takes over in modes PI to PT and hands back.
  std::vector<u8> sequencer;
  // The order crosses the border between the families in both directions, and PI to PT also shows
  // a change of mode inside the packet family. v_l1a_PreviousMode holds the family, 0 or 1, and
  // not the mode itself.
  for (u8 mode : {L1A_I, L1A_PI, L1A_PT, L1A_D, L1A_W}) {
    v_l1a_Mode = mode;
    l1a3_0SeqCtrl(msg);
    sequencer.push_back(v_l1a_PreviousMode);
  }
  EXPECT_EQ(sequencer, (std::vector<u8>{0, 1, 1, 0, 0}));
  EXPECT_EQ(Calls(), Names{});
  // Mode 8 belongs to neither family, so the switch reports it and runs nothing that the call log
  // records.
  v_l1a_Mode = 8;
  l1a3_0SeqCtrl(msg);
  EXPECT_TRUE(HasGd(1, 0x1B030000));
  EXPECT_EQ(Calls(), Names{});
}

// Adds the two exchanges that several tests need: camping on a cell, and confirming whatever mode
// order is waiting.
class Dispatch : public TaskTest {
 protected:
  // Camps on a cell: the kept request gives the synchronising mode and the
  // serving cell.
  void Synchronise(u16 arfcn) {
    SendReq(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{arfcn});
    l1s9_1SendCnfMsg(MP_mode_null_cnf);
    s_l1s_Fifo[L1S_Q_NCELL].count = 0;  // the frequency-burst search, never answered
    // Both results are dropped on purpose: reading the logs empties them, so the caller's next
    // look shows only what came later.
    Calls();
    Sent();
  }
  // Takes a mode order and confirms it.
  static void Drain() {
    // Makes Drain harmless after a request that posted no mode order.
    if (!s_l1s_Fifo[L1S_Q_MODE].count) return;
    // The count goes to 0 before the confirmation is sent, because handling the confirmation may
    // post the next order into the same FIFO.
    s_l1s_Fifo[L1S_Q_MODE].count = 0;
    s_l1s_Fifo[L1S_Q_NCELL].count = 0;
    // A confirmation's number is that of its request plus 1. The buffer can still be read here,
    // since taking an order changes only the count.
    l1s9_1SendCnfMsg(static_cast<t_OperationType>(s_l1s_Fifo[L1S_Q_MODE].buf->s_Header.s_FsmHeader.v_OperationType + 1));
    s_l1s_Fifo[L1S_Q_NCELL].count = 0;
  }
};

TEST_F(Dispatch, AKeptBcchRequestGivesTheNullModeThenSynchronisation) {
  // The request by itself only orders the null mode; the cell is set up when the confirmation
  // arrives.
  SendReq(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{62});
  EXPECT_EQ(Calls(), Names{});
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_MODE].buf->s_Header.s_FsmHeader.v_OperationType, MP_mode_null_req);
  EXPECT_EQ(s_l1s_Dbg.NbIsBcchReq, 1);
  // The confirmation passes through L1A_W on its way to L1A_S, which is why the old mode below is
  // L1A_W and not the L1A_I set here.
  v_l1a_Mode = L1A_I;
  l1s9_1SendCnfMsg(MP_mode_null_cnf);
  EXPECT_EQ(v_l1a_Mode, L1A_S);
  EXPECT_EQ(v_l1a_OldMode, L1A_W);
  ASSERT_NE(p_l1a_MainCell, nullptr);
  EXPECT_EQ(p_l1a_MainCell->BcchFreq, 62);
  EXPECT_EQ(l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, 62), p_l1a_MainCell);
  // Taken into synchronisation: its frequency-burst search is ordered.
  ASSERT_NE(p_l1a_MainCell->Near, nullptr);
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_NCELL].buf->s_Header.s_FsmHeader.v_OperationType, MP_rx_FCH_req);
  ASSERT_NE(p_l1a_MainCtx, nullptr);
  EXPECT_NE(p_l1a_MainCtx->p_Packet, nullptr);
}

TEST_F(Dispatch, RequestsCountEventsAndNameTheLastOne) {
  v_l1a_Mode = L1A_D;
  struct Case {
    t_OperationType op;
    u8 event;
  };
  for (Case c : {Case{PH_REESTAB_REQ, L1A_EV_REE}, Case{PH_MOD_SYSINFO_REQ, L1A_EV_MSI},
                 Case{PH_MOD_CHANNEL_REQ, L1A_EV_MCH}, Case{PH_MOD_ALLOC_REQ, L1A_EV_MA},
                 Case{PH_TEST_MODE_REQ, L1A_EV_TST}, Case{PH_POWER_REQ, L1A_EV_PWC}}) {
    Body_t body{};  // every request's size
    body.Ph_PowerReq = {1, 0, 0, {}};
    SendReq(c.op, body);
    EXPECT_EQ(s_l1a_Dbg.LastEvent, c.event) << c.op;
    // Clears the way for the next request, which may post a mode order of its own.
    Drain();
  }
  for (int i = 0; i < 5; ++i) SendReq(PH_CIPHERING_REQ, Ph_CipheringReq_t{});
  EXPECT_EQ(s_l1a_Dbg.EventCounter, 1);  // eleven requests: 0 to 9, then 0, 1
  // A confirmation is not a request: neither the event counter nor the last RR message changes.
  l1s9_1SendCnfMsg(MP_ciphering_cnf);
  EXPECT_EQ(s_l1a_Dbg.EventCounter, 1);
  EXPECT_EQ(v_l1a_LastRRMsg, PH_CIPHERING_REQ);
}

TEST_F(Dispatch, PowerRequests) {
  SendReq(PH_POWER_REQ, Ph_PowerReq_t{1, 4, 3, {}});
  // A refused campaign is reported once and its request is not kept, so it cannot disturb the next
  // one.
  EXPECT_TRUE(HasGd(1, 0x1B000100));
  EXPECT_EQ(p_l1a_PhPowerReq, nullptr);
  din3_GdClearReports();

  // A campaign while camped is left to the sequencer: its first chunk.
  SendReq(PH_POWER_REQ, Ph_PowerReq_t{2, 4, 0, {}});
  // The request stays in p_l1a_PhPowerReq for the whole campaign, while p_l1a_RRMessage is free
  // again for another request.
  EXPECT_NE(p_l1a_PhPowerReq, nullptr);
  EXPECT_EQ(p_l1a_RRMessage, nullptr);
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_MODE].count, 0);
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_NCELL].buf->s_Header.s_FsmHeader.v_OperationType, MP_power_req);
  s_l1s_Fifo[L1S_Q_NCELL].count = 0;

  // Every fifth full campaign in a row resets the frequency correction.
  v_dsp_CAFC_value = 0xA5A5;
  Calls();
  for (int i = 1; i <= 5; ++i) {
    SendReq(PH_POWER_REQ, Ph_PowerReq_t{0, 4, 0, {}});
    EXPECT_EQ(s_l1s_Fifo[L1S_Q_MODE].buf->s_Header.s_FsmHeader.v_OperationType, MP_mode_null_req);
    EXPECT_EQ(v_dsp_CAFC_value != 0xA5A5, i == 5) << i;
    Drain();
  }
  // The row counter starts again at the fifth campaign, while the debug counter keeps 5. The two
  // requests sent before the loop are in neither.
  EXPECT_EQ(v_l1a_NbPowerReq, 0);
  EXPECT_EQ(s_l1s_Dbg.NbPowerReq, 5);
  // Begins a new row, so that the idle confirmation below has something to break.
  SendReq(PH_POWER_REQ, Ph_PowerReq_t{0, 4, 0, {}});
  Drain();
  l1s9_1SendCnfMsg(MP_mode_idle_cnf);
  EXPECT_EQ(v_l1a_NbPowerReq, 0);  // camping breaks the row
  EXPECT_EQ(p_l1a_PowCamp, nullptr);
  EXPECT_EQ(GdCount(), 0u);

  // With a factory-test cell the answer is immediate.
  s_l1a_FastPwrReq.CellArfcn = 10;
  // Empties the mail log, so that the single message found below is the answer to this request.
  Sent();
  SendReq(PH_POWER_REQ, Ph_PowerReq_t{0, 4, 0, {}});
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_POWER_IND);
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_MODE].count, 0);
}

TEST_F(Dispatch, ErrorReportsBecomeIndicationsToRr) {
  // The CCCH indication names the serving cell's carrier, so a cell must be camped on first.
  Synchronise(62);
  struct Case {
    u8 mode;
    u16 error;
    t_OperationType op;  // to RR, 0 = none
    u8 value;            // ErrorType, or ChanType of the CCCH indication
  };
  // Error 2 becomes error type 17 and error 3 type 16, while error 6 turns into a CCCH indication
  // marked bad. Error 12 is accepted in L1A_D but tells RR nothing.
  for (Case c : {Case{L1A_I, 2, PH_ERROR_IND, 17}, Case{L1A_D, 3, PH_ERROR_IND, 16}, Case{L1A_I, 6, PH_CCCH_IND, 2},
                 Case{L1A_D, 12, 0, 0}}) {
    v_l1a_Mode = c.mode;
    l1s9_15SendErrorInd(c.error);
    const auto sent = Sent();
    if (!c.op) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, c.op);
    EXPECT_EQ(sent[0].to, PROCESS_RR);
    const Msg_t m = sent[0].As<Msg_t>();
    if (c.op == PH_ERROR_IND) {
      EXPECT_EQ(m.Body.Ph_ErrorInd.ErrorType, c.value);
      // The mail is as long as its own body needs, not as long as the largest one.
      EXPECT_EQ(sent[0].bytes.size(), ph_MsgSize<Ph_ErrorInd_t>());
    } else {
      EXPECT_EQ(m.Body.Ph_CcchInd.ChanType, c.value);
      EXPECT_EQ(m.Body.Ph_CcchInd.Bfi, 1);
      EXPECT_EQ(m.Body.Ph_CcchInd.Arfcn, 62);
    }
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Dispatch, TheTestLoopConfirmationAndThePagingMode) {
  v_l1a_Mode = L1A_D;
  l1s9_1SendCnfMsg(MP_test_cnf);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_TEST_MODE_CNF);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_Cnf.Crt, 0);

  // Camping creates the main context, which is where the paging mode is stored.
  Synchronise(62);
  v_l1a_Mode = L1A_I;
  s_l1s_Gl.fn_mod42432 = 321;
  l1s9_13SendMpPagingModeInd(2);
  EXPECT_EQ(p_l1a_MainCtx->PagingMode, 2);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_PAGE_MODE_IND);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_PageModeInd.PageMode, 2);
  // Idle mode again at the report's frame, with the new paging mode.
  const t_req& order = *s_l1s_Fifo[L1S_Q_MODE].buf;
  EXPECT_EQ(order.s_Header.s_FsmHeader.v_OperationType, MP_mode_idle_req);
  EXPECT_EQ(order.mode_idle_req.exec_time.tdma_frame, 321);
  EXPECT_EQ(order.mode_idle_req.paging_param.paging_mode, 2);
  EXPECT_EQ(order.mode_idle_req.agc_arfcn.agc, 4095);
  // The idle order is taken and confirmed, so the zero count checked below means that no new order
  // was posted.
  s_l1s_Fifo[L1S_Q_MODE].count = 0;
  l1s9_1SendCnfMsg(MP_mode_idle_cnf);
  p_l1a_MainCtx->PagingMode = 4;  // kept as it is
  l1s9_13SendMpPagingModeInd(1);
  EXPECT_EQ(p_l1a_MainCtx->PagingMode, 4);
  EXPECT_EQ(s_l1s_Fifo[L1S_Q_MODE].count, 0);
  // In packet mode the same report goes to the packet sequencer instead, which gives RR a
  // different indication.
  v_l1a_Mode = L1A_PI;
  Calls();
  Sent();
  l1s9_13SendMpPagingModeInd(1);
  EXPECT_EQ(v_l1a_PreviousMode, 1);  // the packet sequencer took over
  sent = Sent();  // the packet handler answers
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_PACK_PAGE_MODE_IND);
}

// The callback is a plain function with no state of its own, so the test passes it the answer
// through this variable.
u8 g_Instance;
u8 Instance(Ph_DataInd_t*) { return g_Instance; }

TEST_F(Dispatch, DownlinkBlocksGoToTheLapdmInstanceItChooses) {
  v_l1a_Mode = L1A_D;
  u8 block[24];
  // Each byte holds its own index, so finding 22 at Data[22] shows that the block was copied
  // without a shift.
  for (u8 i = 0; i < 24; ++i) block[i] = static_cast<u8>(i);

  // Taken before the first block, so the equal count after a dropped one shows that its buffer was
  // given back.
  const u32 held = Held();
  l1s9_10SendMpRxDcchInd(block);  // LAPDm has not registered
  EXPECT_TRUE(HasGd(1, 0x1B022500));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Held(), held);

  p_l1s_CalcInstance = Instance;
  struct Case {
    u8 channel_type, instance, data_chan_type;
  };
  // The channel type decides the reported kind: 1 gives 3, types 2 and 3 give 4, and 4 and 9 give
  // 2. The instance goes into the receiver's identity.
  for (Case c : {Case{4, 0, 2}, Case{9, 1, 2}, Case{1, 0, 3}, Case{2, 1, 4}, Case{3, 0, 4}}) {
    s_l1s_Gl.chan_desc.channel_type = c.channel_type;
    g_Instance = c.instance;
    l1s9_10SendMpRxDcchInd(block);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, PH_DATA_IND);
    EXPECT_EQ(sent[0].to, rtk_MakeIdentity(c.instance, PROCESS_L2M));
    const Msg_t m = sent[0].As<Msg_t>();
    EXPECT_EQ(m.Body.Ph_DataInd.DataChanType, c.data_chan_type) << int(c.channel_type);
    EXPECT_EQ(m.Body.Ph_DataInd.Data[22], 22);
    EXPECT_EQ(m.Body.Ph_DataInd.Bfi, 0);
  }
  g_Instance = 255;  // dropped and freed
  l1s9_10SendMpRxDcchInd(block);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Held(), held);
  // The pointer is global and would otherwise still lead to this test's callback in later tests.
  p_l1s_CalcInstance = l1a2_37NullInit;
}

}  // namespace
