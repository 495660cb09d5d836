// The task loop: start, deferral while a mode change is awaited, serving
// time, special messages and timers.
#include <gtest/gtest.h>

#include "din3gd.h"
#include "dpw.h"
#include "l1atest.h"
#include "l1t.h"

namespace {

using l1atest::TaskTest;
using Names = std::vector<std::string>;

// Drives the whole task: requests come in as RR or another process sends them, reports through
// layer 1's own send functions. The outcome is read from the task's variables, the messages sent,
// the reports raised and the count of memory blocks held.
class Loop : public TaskTest {};

TEST_F(Loop, StartsInTheNullModeWithItsJournalAndEngineeringValues) {
  EXPECT_EQ(v_l1a_Mode, L1A_W);
  EXPECT_EQ(v_l1a_WaitMsg, 0);
  EXPECT_EQ(s_l1a_Dbg.LastEvent, 255);
  EXPECT_EQ(s_l1a_Dbg.EventCounter, 0);
  EXPECT_EQ(s_l1a_Dbg.RxLev, 255);
  EXPECT_EQ(v_l1a_PoolCtxCell, 18);
  EXPECT_EQ(v_l1a_PoolCtxNear, 19);
  EXPECT_EQ(v_l1a_PoolCtxMain, 21);
  EXPECT_EQ(s_l1s_Gl.neigh_power, 4095);
  EXPECT_EQ(l1t_AreaStart()[0], L1T_INIT);
  EXPECT_EQ(l1a2_34FindCellInBaArray(0xFFFF), 0);
}

TEST_F(Loop, AnIdleRequestDuringTheNullOrderRunsRightAfterItsConfirmation) {
  PostModeOrder(MP_mode_null_req);
  EXPECT_EQ(v_l1a_WaitMsg, MP_mode_null_cnf);
  Ph_IdleReq_t idle{};
  idle.Arfcn = 62;
  SendReq(PH_IDLE_REQ, idle);
  EXPECT_EQ(Calls(), Names{});  // deferred
  // Still 0: a deferred request does not count as the last RR message until it is really handled.
  EXPECT_EQ(v_l1a_LastRRMsg, 0);
  // A report is handled at once, without the mode check (this one is not
  // allowed in the null mode).
  l1s9_9SendMpRxPagchInd();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_CCCH_IND);
  EXPECT_EQ(GdCount(), 0u);
  l1s59_18CheckQueues();
  l1s9_2SendMpModeChgCnf(MP_mode_null_cnf);
  EXPECT_EQ(v_l1a_WaitMsg, 0);
  EXPECT_EQ(Calls(), Names{});
  EXPECT_TRUE(HasGd(1, 0x1B010100));  // camping on a carrier never synchronised
  EXPECT_EQ(v_l1a_LastRRMsg, PH_IDLE_REQ);
}

TEST_F(Loop, TheTenthDeferredMessageOverflowsTheRing) {
  PostModeOrder(MP_mode_null_req);
  // Counted after the mode order is posted, so that the difference further down comes from the
  // deferred requests alone.
  const u32 held = Held();
  for (int i = 0; i < 9; ++i) SendReq(PH_SYS_DECODE_REQ, Ph_SysDecodeReq_t{1});
  EXPECT_EQ(GdCount(), 0u);
  SendReq(PH_SYS_DECODE_REQ, Ph_SysDecodeReq_t{1});
  EXPECT_TRUE(HasGd(1, 0x1B000202));
  EXPECT_EQ(Held(), held + 9);  // the one that did not fit is dropped
  l1s59_18CheckQueues();
  l1s9_2SendMpModeChgCnf(MP_mode_null_cnf);
  // The confirmation lets all nine deferred requests run, and each gives its memory back.
  EXPECT_EQ(Held(), held);
}

TEST_F(Loop, ServingTimeBeforeOtherMessagesFromTheCounterAndFromReports) {
  // A request that orders nothing, so that the task never waits.
  const Ph_MultiCtxReq_t nothing{};
  s_l1s_Gl.fn_mod42432 = 1000;
  SendReq(PH_MULTI_CTX_REQ, nothing);
  EXPECT_EQ(v_l1a_RefTime, 1000);
  EXPECT_EQ(s_l1a_NeedLog.v_LastTraceCode, 0x46);
  EXPECT_EQ(s_l1a_NeedLog.v_LastTraceSize, 2);
  // The traced time is 1000 = 0x03E8, high byte first.
  EXPECT_EQ(s_l1a_NeedLog.a_LastTrace[0], 0x03);
  EXPECT_EQ(s_l1a_NeedLog.a_LastTrace[1], 0xE8);
  v_dpw_FrameInterruptInSleep = 6;  // the last interrupt stood for 6 frames
  SendReq(PH_MULTI_CTX_REQ, nothing);
  // 1000 from the counter plus the 6 frames of the interrupt.
  EXPECT_EQ(v_l1a_RefTime, 1006);
  v_dpw_FrameInterruptInSleep = 1;

  struct Case {
    t_OperationType op;
    u16 frame;
    u16 time;
  };
  // Reports of frequency and synchronisation bursts set the time one frame past the counter, 2000
  // giving 2001; a BCCH report takes the counter as it stands.
  for (Case c : {Case{MP_rx_FCH_cnf, 2000, 2001}, Case{MP_rx_SCH_cnf, 3000, 3001}, Case{MP_rx_BCCH_cnf, 4000, 4000}}) {
    s_l1s_Gl.fn_mod42432 = c.frame;
    l1s9_1SendCnfMsg(c.op);
    EXPECT_EQ(v_l1a_RefTime, c.time) << c.op;
  }

  // While a confirmation is awaited only that confirmation moves the time.
  PostModeOrder(MP_mode_idle_req);
  s_l1s_Gl.fn_mod42432 = 5000;
  l1s9_1SendCnfMsg(MP_rx_FCH_cnf);
  SendReq(PH_MULTI_CTX_REQ, nothing);
  // Still the 4000 of the last case: the burst report leaves the time alone and the request is
  // deferred.
  EXPECT_EQ(v_l1a_RefTime, 4000);
  // Differs from the counter's 5000 on purpose, to show that the time comes from the frame in the
  // confirmation.
  s_l1s_Gl.neigh_fn = 5010;
  l1s59_18CheckQueues();
  l1s9_2SendMpModeChgCnf(MP_mode_idle_cnf);
  EXPECT_EQ(v_l1a_WaitMsg, 0);
  EXPECT_EQ(v_l1a_Mode, L1A_I);
  EXPECT_EQ(v_l1a_RefTime, 5010);  // the confirmation's frame; the deferred request adds nothing
}

TEST_F(Loop, TheFactoryTestCellIsAnsweredAtOnceEvenWhileWaiting) {
  PostModeOrder(MP_mode_null_req);
  // The last argument is the sender, and the answer must go back to it, not to RR.
  SendReq(L1C_INIT_TAT_REQ, t_L1cInitTatReq{10, -60}, PROCESS_ENV);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, L1C_INIT_TAT_CNF);
  EXPECT_EQ(sent[0].to, PROCESS_ENV);
  EXPECT_EQ(sent[0].from, PROCESS_L1A);
  EXPECT_EQ(sent[0].As<t_L1cEnv_Msg>().Body.s_Cnf.v_Cnf, 0);
  EXPECT_EQ(s_l1a_FastPwrReq.CellArfcn, 10);
  EXPECT_EQ(s_l1a_FastPwrReq.CellPower, -60);
  EXPECT_EQ(Calls(), Names{});
}

TEST_F(Loop, TimersReplayTheirKeptRequests) {
  v_l1a_Mode = L1A_D;
  const u32 held = Held();
  Msg_t* ho = NewReq(PH_DEDICATED_REQ, Ph_DedicatedReq_t{});
  // Keeping adds a second reference, so the message survives the release below; the replay then
  // gives up the last one, and the block count returns to its start.
  l1a_Keep(&p_l1a_HoMsg, ho);
  RtkReleaseMemory(ho);  // the kept reference remains
  RtkStartTimer(L1A_TIMER_HO, 1, 1, RTK_TIMER_ONE_SHOT, 0);
  Tick(2);
  EXPECT_FALSE(v_l1a_HoStartTimeExpired);  // set for the replay, which took it
  EXPECT_EQ(v_l1a_LastRRMsg, PH_DEDICATED_REQ);
  EXPECT_EQ(p_l1a_HoMsg, nullptr);
  EXPECT_EQ(Held(), held);

  // A frequency redefinition stays kept across its replay.
  Msg_t* redef = NewReq(PH_MOD_ALLOC_REQ, Ph_ModAllocReq_t{});
  l1a_Keep(&p_l1a_FreqRedef, redef);
  RtkReleaseMemory(redef);
  RtkStartTimer(L1A_TIMER_FREQ_REDEF, 1, 1, RTK_TIMER_ONE_SHOT, 0);
  Tick(2);
  EXPECT_EQ(v_l1a_LastRRMsg, PH_MOD_ALLOC_REQ);
  EXPECT_EQ(p_l1a_FreqRedef, nullptr);  // the replay forgets it
  EXPECT_EQ(Held(), held);
}

TEST_F(Loop, ATimerWithoutItsKeptMessageIsReported) {
  struct Case {
    u16 id;
    u32 code;
  };
  // The codes skip 0x1B000202, which belongs to the overflow of the deferral ring, so from timer 3
  // on the last digit equals the timer number.
  for (Case c : {Case{1, 0x1B000200}, Case{2, 0x1B000201}, Case{3, 0x1B000203}, Case{4, 0x1B000204},
                 Case{5, 0x1B000205}, Case{6, 0x1B000206}}) {
    // Cleared for each timer, so that a report from an earlier one cannot satisfy the check.
    din3_GdClearReports();
    RtkStartTimer(c.id, 1, 1, RTK_TIMER_ONE_SHOT, 0);
    Tick(2);
    EXPECT_TRUE(HasGd(1, c.code)) << c.id;
    // Timers 3 and up have a context of their own, whose Event is set even though no message was
    // kept.
    if (c.id >= 3) {
      EXPECT_EQ(l1a_PackTimerCtx(static_cast<u8>(c.id))->Event, 1);
    }
  }
  EXPECT_EQ(Calls(), Names{});
}

TEST_F(Loop, TheJournalHoldsWhatTheTaskReceivedAndSentUnderItsMaskBits) {
  using R = l1test::JournalRecord;
  // Records compare by type and key: the data is left empty here, while the journalled messages
  // carry their header. The defence record is wanted under every mask, even 0, because mask bits
  // do not hold it back.
  const R request{L1T_MSG, PH_MULTI_CTX_REQ, {}}, report{L1T_MSG, MP_test_cnf, {}},
      sent{L1T_MSG, PH_TEST_MODE_CNF, {}}, timer{L1T_TIMER, 1, {}}, defence{L1T_DEFENSE, 0x1B000200, {}};
  struct Case {
    u16 mask;
    std::vector<R> want;
  };
  const Case cases[] = {
      {0xFFFF, {request, report, sent, timer, defence}},
      {L1T_BIT_MP_REPORT, {report, defence}},
      {L1T_BIT_OTHER_MSG | L1T_BIT_SENT, {request, sent, defence}},
      {L1T_BIT_TIMER, {timer, defence}},
      {0, {defence}},
  };
  v_l1a_Mode = L1A_D;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // The journal is emptied before each case, and only then is the mask set for what follows.
    l1t0_4InitTrace();
    v_l1t_SetupTrace = c.mask;
    SendReq(PH_MULTI_CTX_REQ, Ph_MultiCtxReq_t{});  // orders nothing
    SendBare(0x0812);  // the ADC family is never journalled
    l1s9_1SendCnfMsg(MP_test_cnf);
    // Timer 1 has no kept message here, so its expiry gives both the timer record and the defence
    // record 0x1B000200.
    RtkStartTimer(1, 1, 1, RTK_TIMER_ONE_SHOT, 0);
    Tick(2);
    const auto got = l1test::Journal();
    EXPECT_EQ(got, c.want);
    for (const R& r : got) {
      if (r.type != L1T_MSG) continue;
      // Bytes 4 and 5 hold the receiver, so 0x12 and 0x34 would read as 0x1234. Only the
      // confirmation goes to RR; the request and the report were addressed to this task.
      const u16 receiver = static_cast<u16>(r.data[4] << 8 | r.data[5]);  // header big-endian
      EXPECT_EQ(receiver, rtk_MakeIdentity(0, r.key == PH_TEST_MODE_CNF ? PROCESS_RR : PROCESS_L1A)) << r.key;
    }
  }
  // The mask is global, so the full one is restored for later tests.
  v_l1t_SetupTrace = 0xFFFF;
}

}  // namespace
