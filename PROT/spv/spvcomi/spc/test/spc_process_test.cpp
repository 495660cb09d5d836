// The call supervisor's process: start-up steps, call set-up both ways,
// refusals, hold and swap, release causes and repeat attempts, switch-off,
// the meters and advice of charge.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "guf.h"
#include "hau.h"
#include "henmsg.h"
#include "sapi.h"
#include "spctest.h"
#include "spvneti.h"

namespace {

using spctest::Bytes;

// Plays the partners of the call supervisor's process and checks the messages it sends back. A
// test usually runs StartUp, opens a call with MoSetup or IncomingSetup, then feeds in the answers
// of access control and call control through helpers such as RestrictionCnf, SetupCnf, Info and
// Release. What the process sends collects in got, which Count, Last, Pair and LastCapi search, so
// loops clear it before they count afresh. The steps build on each other: a set-up is confirmed
// only after its restriction check, and charging needs an active call. Several tests also read
// p_spc_Call, g_spc and the indicators directly.
class SpcProcessTest : public spctest::SpcTest {};

TEST_F(SpcProcessTest, MobileOriginatedCallFromRequestToRelease) {
  StartUp(0, 0, {0x99, 0xF9, 0xFF});
  EXPECT_EQ(Count(PROCESS_ACC, SPV_START_INIT_CNF), 2u);
  EXPECT_EQ(State(), a_spc_Idle);
  MoSetup("1002", PROCESS_MMI, 0, "12");
  const spvtest::Received* check = Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ);
  ASSERT_NE(check, nullptr);
  const auto req = upv_Body<t_upv_CheckRestrictionReq>(reinterpret_cast<const t_MsgHeader*>(check->bytes.data()));
  // Number and tones travel to the check as one string joined by P: "1002" and "12" become
  // "1002P12".
  EXPECT_STREQ(req.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "1002P12");
  // The answer deliberately carries other tones than the request. The set-up then holds the bare
  // number and the confirmation shows 34, which proves that the checked string is used and not the
  // one first dialled.
  RestrictionCnf("1002P34");
  const spctest::Capi setup = LastCapi(CAPI_CALL_SETUP_REQ);
  ASSERT_TRUE(setup.ok);
  EXPECT_EQ(setup.Number(3), "1002");
  EXPECT_EQ(setup.V(1), Bytes{});         // no CUG
  EXPECT_EQ(setup.V(10), Bytes{0});       // speech on line 1
  // Call control names the call 3, while the applications know it by call identity 1. From here
  // on, messages from and to call control carry 3 and those of the applications carry 1.
  SetupCnf(3);
  const spvtest::Received* cnf = Last(PROCESS_MMI, APPI_CALL_MO_SETUP_CNF);
  ASSERT_NE(cnf, nullptr);
  EXPECT_EQ(cnf->appi(0), 1);              // call identity
  EXPECT_EQ(cnf->appi(3, 3), (Bytes{'3', '4', 0}));
  EXPECT_EQ(Count(PROCESS_ENV, MOBI_ENV_COM_START_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_COM_START_IND), 1u);
  Info(3, 8, 64);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_MO_PROCEED_IND), 1u);
  Info(3, 8, 32);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_MO_ALERT_IND), 1u);
  FromCmr(CAPI_CALL_CONNECT_ACTIVE_IND, {3, 0, 0});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_MO_CONNECT_IND), 1u);
  EXPECT_EQ(Count(PROCESS_STK, APPI_CALL_CONNECT_NOTIFICATION_IND), 1u);
  EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_OPEN_REQ), 1u);
  Answer(APPI_CALL_DISCONNECT_REQ, {1});
  const spctest::Capi rel = LastCapi(CAPI_CALL_DISCONNECT_REQ);
  ASSERT_TRUE(rel.ok);
  EXPECT_EQ(rel.B(0), 3);
  EXPECT_EQ(rel.B(1), SPC_SELECT_CC);
  EXPECT_EQ(rel.B(2), 16);
  // This release brings no cause of its own, so the 16 in the notification below must come from
  // the disconnect request sent earlier.
  Release(3, 0, 0, false);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_DISCONNECT_CNF), 1u);
  EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_CLOSE_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_ENV, MOBI_ENV_COM_END_REQ), 1u);
  const spvtest::Received* stk = Last(PROCESS_STK, APPI_CALL_DISCONNECT_NOTIFICATION_IND);
  ASSERT_NE(stk, nullptr);
  EXPECT_EQ(stk->appi(1, 3), (Bytes{18, 16, 0}));  // the kept release cause, by the handset
  EXPECT_EQ(spc_NbInstances(), 0);
}

TEST_F(SpcProcessTest, SetUpRefusalsInOrder) {
  // Each row meets one condition for a new call; cause 0 means that the call is let through. A
  // single digit is refused except for "0", and a maximum of 0 sets no limit, so a meter of 100
  // does not stop that call.
  struct Case {
    const char* name;
    u32 acm, acmmax;
    bool acm_read;
    const char* number;
    u8 cause;
  } cases[] = {
      {"one digit", 0, 0, true, "5", SPC_CAUSE_NOT_POSSIBLE},
      {"meter unknown", 0, 0, false, "1002", SPC_CAUSE_ACM_UNKNOWN},
      {"ACMmax reached", 100, 100, true, "1002", SPC_CAUSE_ACMMAX},
      {"ACMmax reached, emergency", 100, 100, true, "112", 0},
      {"ACMmax 0", 100, 0, true, "1002", 0},
      {"zero alone", 0, 0, true, "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Instances are killed before the data is set up again, so that no row inherits a call from
    // the one before. Killing an empty slot does nothing.
    for (u8 i = 0; i < SPC_NB_CALLS; ++i) spc3_49KillInstance(i);
    spc0_1InitData();
    got.clear();
    Step(acc_StepOp(SPC_STEP_ECC), SPC_STEP_ECC);
    // A failed read of the emergency list does not stop the start-up: the charging step still
    // follows, and normal calls are accepted.
    SimErr(MOBI_SAP_BINARY_READ_ERR, SPC_EF_ECC);
    Step(acc_StepOp(SPC_STEP_AOC), SPC_STEP_AOC);
    if (c.acm_read) {
      // The value goes into the last byte alone, so a row can use meters up to 255.
      RecordCnf(SPC_EF_ACM, 1, {0, 0, static_cast<u8>(c.acm)});
      ReadCnf(SPC_EF_ACMMAX, {0, 0, static_cast<u8>(c.acmmax)});
    } else {
      // With the read failed the meter is unknown, which refuses the call even though the row's
      // numbers are 0.
      SimErr(sap_Err(MOBI_SAP_RECORD_READ_REQ), SPC_EF_ACM);
    }
    MoSetup(c.number);
    if (c.cause == 0) {
      EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_MO_SETUP_ERR), 0u);
      // An accepted call takes one of two ways: "112" goes straight to the emergency set-up, the
      // other numbers to the restriction check. The sum of 1 holds for both and rules out a call
      // that takes both.
      EXPECT_EQ(Count(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ) + Capis(CAPI_CALL_SETUP_EMERGENCY_REQ), 1u);
    } else {
      EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_MO_SETUP_ERR), std::make_pair(u8{SPC_SELECT_OWN}, c.cause));
      EXPECT_EQ(spc_NbInstances(), 0);
    }
    for (u8 i = 0; i < SPC_NB_CALLS; ++i) spc3_49KillInstance(i);
  }
}

TEST_F(SpcProcessTest, SecondSetUpWhileRingingAndEighthCall) {
  StartUp();
  IncomingSetup(8);
  // Runs over a copy, because each answer can make the process send more, and a growing got would
  // invalidate the loop. Every process that was offered the call answers it, which takes the call
  // on to ringing.
  for (const spvtest::Received& r : std::vector<spvtest::Received>(got))
    if (r.op == APPI_CALL_SETUP_IND) Answer(APPI_CALL_SETUP_RSP, {1, 1}, r.process());
  ASSERT_EQ(p_spc_Call[0]->v_CallState, SPC_MT_RINGING);
  MoSetup("1002");
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_MO_SETUP_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_BUSY}));
  // Slot 0 belongs to the ringing call, so filling starts at 1. Call 0 is still ringing at the
  // next set-up, yet the cause is now the missing instance and no longer busy: the instance is
  // looked for first.
  for (u8 i = 1; i < SPC_NB_CALLS; ++i) ASSERT_NE(spc3_43CreateInstance(), SPC_NO_INSTANCE);
  MoSetup("1003");
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_MO_SETUP_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_NO_INSTANCE}));
  // An incoming call without an instance is refused towards the network.
  IncomingSetup(9);
  const spctest::Capi rsp = LastCapi(CAPI_CALL_SETUP_RSP);
  ASSERT_TRUE(rsp.ok);
  EXPECT_EQ(rsp.B(0), 9);
  EXPECT_EQ(rsp.B(1), SPC_SELECT_CC);
  EXPECT_EQ(rsp.B(2), 17);
}

TEST_F(SpcProcessTest, EmergencyCallsSkipTheCheck) {
  StartUp();
  v_spn_CurrRegState = 0;
  MoSetup("112");
  const spvtest::Received* err = Last(PROCESS_MMI, APPI_CALL_MO_SETUP_ERR);
  ASSERT_NE(err, nullptr);
  // The refusal comes from the call supervisor itself, on the registration state alone.
  EXPECT_EQ(rtk_IdentityProcess(err->from), PROCESS_SPC);
  EXPECT_EQ(err->appi(0, 2), (Bytes{SPC_SELECT_OWN, SPC_CAUSE_NO_EMERGENCY}));
  // The same number goes through once the registration state is 2, so the state was the sole
  // reason for the refusal.
  v_spn_CurrRegState = 2;
  MoSetup("112");
  EXPECT_EQ(Capis(CAPI_CALL_SETUP_EMERGENCY_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ), 0u);
  SetupCnf(1);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CALL_MO_SETUP_CNF)->appi(2), 1);  // emergency status
}

TEST_F(SpcProcessTest, AbandonedSetUpAnsweredWhenTheCheckReturns) {
  StartUp();
  MoSetup("1002");
  // Identity 0 stands for the call still being set up, as the application gets its identity only
  // with the set-up confirmation. The disconnect is not confirmed yet, because the restriction
  // check is still out.
  Answer(APPI_CALL_DISCONNECT_REQ, {0});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_DISCONNECT_CNF), 0u);
  RestrictionCnf("1002");
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_DISCONNECT_CNF), 1u);
  // The check's answer ends the call instead of carrying it on, so call control never hears of it.
  EXPECT_EQ(Capis(CAPI_CALL_SETUP_REQ), 0u);
  EXPECT_EQ(spc_NbInstances(), 0);
  // With no set-up left to abandon, the same request is now an error.
  Answer(APPI_CALL_DISCONNECT_REQ, {0});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_DISCONNECT_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_NOT_POSSIBLE}));
}

TEST_F(SpcProcessTest, IncomingCallBearersAnswerAndRejection) {
  StartUp();
  // The value list is the length of the first bearer element as the applications see it: the first
  // bearer is reported as an empty element, the other two with their lengths of 1 and 2.
  struct Case {
    Bytes bearer;
    u8 line;
    size_t list;
  } cases[] = {{{1, 1, 0xA0}, 0, 0}, {{1, 1, 0xA6}, 2, 1}, {{1, 2, 0xA2, 0x88}, 1, 2}};
  u8 ti = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(ti);
    IncomingSetup(ti, c.bearer);
    const spvtest::Received* ind = Last(PROCESS_MMI, APPI_CALL_SETUP_IND);
    ASSERT_NE(ind, nullptr);
    EXPECT_EQ(ind->appi(2), c.line);
    EXPECT_EQ(ind->appi(5), c.list);  // length of the first bearer
    const u8 id = ind->appi(0);
    const size_t answers = Count(PROCESS_MMI, APPI_CALL_SETUP_IND) + Count(PROCESS_ATPCTM, APPI_CALL_SETUP_IND) +
                           Count(PROCESS_STK, APPI_CALL_SETUP_IND) + Count(PROCESS_DCM, APPI_CALL_SETUP_IND);
    (void)answers;
    t_spc_AppiSetupRsp rsp{};
    rsp.v_CallId = id;
    rsp.v_CallType = 1;
    spc1_92SetBcList(nullptr, &rsp.s_BcList);
    const u8* b = reinterpret_cast<const u8*>(&rsp);
    // Leaves out the first 12 bytes of the structure, since the body given to Answer starts with
    // the fields after them.
    Bytes body(b + 12, b + sizeof rsp);
    // Several applications were offered the call, so the process may wait for more than one
    // answer. The loop sends up to three and stops as soon as the call leaves SPC_MT_SETUP.
    for (u8 n = 0; n < 3 && p_spc_Call[spc3_40GetInstanceOfCallId(id)]->v_CallState == SPC_MT_SETUP; ++n)
      Answer(APPI_CALL_SETUP_RSP, body);
    const spctest::Capi accept = LastCapi(CAPI_CALL_SETUP_RSP);
    ASSERT_TRUE(accept.ok);
    EXPECT_EQ(accept.B(0), ti);
    if (c.list == 0) {
      EXPECT_EQ(accept.P(3), nullptr);  // unchanged bearer: empty
    }
    EXPECT_EQ(Last(PROCESS_CMR, CAPI_CALL_ALERT_REQ)->body(0), ti);
    ++ti;
  }
  // Answer the first, then release the others.
  Answer(APPI_CALL_ANSWER_REQ, {1});
  EXPECT_EQ(LastCapi(CAPI_CALL_CONNECT_RSP).B(0), 1);
  FromCmr(CAPI_CALL_CONNECT_ACTIVE_IND, {1, 0, 0});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_ANSWER_CNF), 1u);
  // Two different errors: identity 7 belongs to no call, while call 1 in the next request exists
  // but is already connected.
  Answer(APPI_CALL_ANSWER_REQ, {7});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ANSWER_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_UNKNOWN_ID}));
  Answer(APPI_CALL_ANSWER_REQ, {1});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ANSWER_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_NOT_POSSIBLE}));
  Answer(APPI_CALL_DISCONNECT_REQ, {2});
  EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_REQ).B(2), 17);  // busy while ringing
}

TEST_F(SpcProcessTest, SwapAnswersOnceAfterBothResults) {
  StartUp();
  ActiveMoCall("1002", 1);
  // A swap needs one held and one active call: the first is put on hold here, and the second
  // becomes active below.
  Answer(APPI_CALL_HOLD_REQ, {1});
  FromCmr(CAPI_CALL_HOLD_CNF, {1, 65, 7});  // counts as success
  EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_HOLD_CNF), 1u);
  ActiveMoCall("1003", 2);
  // The pairs hold and retrieve are the two result bytes that call control returns for each half
  // of the swap; {0, 0} is success.
  struct Case {
    const char* name;
    Bytes hold, retrieve;
    bool release_held;
    t_OperationType answer;
  } cases[] = {
      {"both succeed", {0, 0}, {0, 0}, false, APPI_CALL_SWAP_CNF},
      {"retrieve fails", {0, 0}, {67, 50}, false, APPI_CALL_SWAP_ERR},
      {"held call released", {0, 0}, {}, true, APPI_CALL_SWAP_CNF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    Answer(APPI_CALL_SWAP_REQ, {});
    // Which call is active changes with every swap, so both are read from the requests the process
    // has just sent and not assumed.
    const u8 active = LastCapi(CAPI_CALL_HOLD_REQ).B(0), held = LastCapi(CAPI_CALL_RETRIEVE_REQ).B(0);
    ASSERT_NE(active, held);
    FromCmr(CAPI_CALL_HOLD_CNF, {active, c.hold[0], c.hold[1]});
    // One result is in and one is out, so neither answer may have been sent.
    EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_SWAP_CNF) + Count(PROCESS_MMI, APPI_CALL_SWAP_ERR), 0u);
    if (c.release_held)
      Release(held, 67, 16);
    else
      FromCmr(CAPI_CALL_RETRIEVE_CNF, {held, c.retrieve[0], c.retrieve[1]});
    EXPECT_EQ(Count(PROCESS_MMI, APPI_CALL_SWAP_CNF) + Count(PROCESS_MMI, APPI_CALL_SWAP_ERR), 1u);
    EXPECT_EQ(Count(PROCESS_MMI, c.answer), 1u);
    // After the failed retrieve both calls are held. A late success makes this one active again,
    // so that the swap back below finds one active and one held call.
    if (c.answer == APPI_CALL_SWAP_ERR) FromCmr(CAPI_CALL_RETRIEVE_CNF, {held, 0, 0});
    // The row that releases a call has to be the last, since a single call cannot be swapped back.
    if (!c.release_held) {
      // Put the calls back: one active, one held.
      Answer(APPI_CALL_SWAP_REQ, {});
      FromCmr(CAPI_CALL_HOLD_CNF, {LastCapi(CAPI_CALL_HOLD_REQ).B(0), 0, 0});
      FromCmr(CAPI_CALL_RETRIEVE_CNF, {LastCapi(CAPI_CALL_RETRIEVE_REQ).B(0), 0, 0});
    }
  }
  // One call is still there, so the reset in spc3_49KillInstance for the last call has not run;
  // the end of the swap itself cleared the indicator.
  EXPECT_EQ(s_spc_Indicators.v_SwapIndicator, 0);
}

TEST_F(SpcProcessTest, ReleaseCausesAndRepeatAttempts) {
  StartUp();
  // max and wait are what the application is told about trying again. With cause 17 the wait grows
  // with the attempt, 5, then 60, then 180, while max stays 10; cause 1 allows a single repeat.
  // Selector 65 and cause 99 allow none, so both are 0.
  struct Case {
    u8 attempt, select, cause, max, wait;
  } cases[] = {
      {0, 67, 17, 10, 5}, {3, 67, 17, 10, 60}, {12, 67, 17, 10, 180}, {0, 67, 1, 1, 5}, {0, 65, 17, 0, 0},
      {0, 67, 99, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.attempt) << "/" << int(c.select) << "/" << int(c.cause));
    got.clear();
    // A first attempt starts without a maximum. A repeat is given the 10 that a first failure with
    // cause 17 reports, as these rows do not play the earlier attempts.
    if (c.attempt == 0) g_spc.v_MaxRepeatAttempts = 0;
    if (c.attempt != 0) g_spc.v_MaxRepeatAttempts = 10;
    MoSetup("1002", PROCESS_MMI, c.attempt);
    RestrictionCnf("1002");
    SetupCnf(4);
    Info(4, 8, 64);
    Info(4, 8, 32);
    Release(4, c.select, c.cause);
    const spvtest::Received* ind = Last(PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND);
    ASSERT_NE(ind, nullptr);
    EXPECT_EQ(ind->appi(0, 2), (Bytes{c.select, c.cause}));
    EXPECT_EQ(ind->appi(10), c.max);
    EXPECT_EQ(ind->appi(11), c.wait);
  }
}

TEST_F(SpcProcessTest, SwitchOffAnswersOnceNoCallIsLeft) {
  StartUp();
  MoSetup("112");
  SetupCnf(1);
  // The value 255 spares emergency calls, so the process answers without releasing anything. The
  // value 0 further down releases this call too, and the answer then waits until it has gone.
  Appi(PROCESS_ACC, process, SPV_CALL_DISCONNECT_IND, {255});
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CALL_DISCONNECT_RSP), 1u);  // only the emergency call: at once
  EXPECT_EQ(Capis(CAPI_CALL_DISCONNECT_REQ), 0u);
  Appi(PROCESS_ACC, process, SPV_CALL_DISCONNECT_IND, {0});
  EXPECT_EQ(Capis(CAPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CALL_DISCONNECT_RSP), 1u);
  Release(1, 67, 16, false);
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CALL_DISCONNECT_RSP), 2u);
  // Call control reported 67 and 16, but the application is told the supervisor's own cause,
  // because the switch-off ended the call.
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_SWITCH_OFF}));
}

TEST_F(SpcProcessTest, MetersAreReadAndSavedCapped) {
  StartUp(7, 300);
  Answer(APPI_CALL_READ_REQ, {0});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CALL_READ_CNF)->appi32(0), 7u);
  Answer(APPI_CALL_READ_REQ, {2});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_READ_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_NOT_POSSIBLE}));
  // The bytes are 0x7FFFFFFF with the lowest first, followed by the choice of meter. The SIM's
  // field takes three bytes, so the value is capped at 0xFFFFFF.
  Answer(APPI_CALL_SAVE_REQ, {0xFF, 0xFF, 0xFF, 0x7F, 1});
  const Bytes update = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  const Bytes max{0xFF, 0xFF, 0xFF};
  EXPECT_NE(std::search(update.begin(), update.end(), max.begin(), max.end()), update.end());
  // The save is answered after the SIM has confirmed the update; until then the process stays in
  // this state.
  EXPECT_EQ(State(), a_spc_WaitEndOfSimUpdate);
  UpdateCnf(SPC_EF_ACMMAX);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_CALL_SAVE_CNF)->appi32(0), 0xFFFFFFu);
  EXPECT_EQ(g_spc.v_SimAcmMax, 0xFFFFFFu);
  EXPECT_EQ(State(), a_spc_Idle);
}

// Charging parameters: e1 units per interval, e2 interval, e3 scaling (all
// one byte), e4 initial units, e5, e6, e7 initial time.
Bytes Charging(u8 e1, u8 e2, u8 e3, u8 e4 = 0, u8 e7 = 0) {
  // component, error, service code 0x72, no status, the argument.
  return {161, 0, 1, 0x72, 0, 14, 1, e1, 1, e2, 1, e3, 1, e4, 1, 0, 1, 0, 1, e7};
}

TEST_F(SpcProcessTest, ChargedIntervalsIncreaseAcmOncePerGuard) {
  StartUp(0, 1000);
  EXPECT_EQ(LastCapi(CAPI_CALL_LISTEN_REQ).B(0), 120);
  const u8 id = ActiveMoCall("1002", 1);
  // 1 unit (10 tenths) every second at scaling 1.00.
  Info(1, 32, 0, Charging(10, 10, 100));
  const u32 interval = spc_Ticks(10);
  // One tick past the interval, so that its end has surely been handled.
  Tick(interval + 1);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_INCREASE_REQ), 1u);
  Tick(2 * interval);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_INCREASE_REQ), 1u);
  // 3 * interval + 1 ticks have passed, so three intervals are charged in memory. The SIM has been
  // sent a single increase so far, because the guard holds back the units that followed.
  EXPECT_EQ(g_spc.v_SimAcm, 3u);  // every unit at once
  Tick(SPC_GUARD_TICKS);
  // The guard's end sent the rest at once; what is still pending waits for the next.
  u32 sent = 0;
  size_t increases = 0;
  for (const spvtest::Received& r : got)
    if (r.op == MOBI_SAP_RECORD_INCREASE_REQ) {
      // The amount is three bytes, highest first: 0, 0, 3 gives 3.
      sent += static_cast<u32>(r.body(2) << 16 | r.body(3) << 8 | r.body(4));
      ++increases;
    }
  EXPECT_EQ(increases, 2u);
  EXPECT_GT(sent, 3u);
  // The meter started at 0, so what was sent and what is still pending must add up to the value in
  // memory. No unit is lost or sent twice.
  EXPECT_EQ(sent + g_spc.v_CurrentAcmIncrement, g_spc.v_SimAcm);
  EXPECT_NE(Last(PROCESS_MMI, APPI_CALL_COST_IND), nullptr);
  Answer(APPI_CALL_DISCONNECT_REQ, {id});
  Release(1, 0, 0, false);
}

TEST_F(SpcProcessTest, AcmMaxReachedReleasesChargedCalls) {
  StartUp(9, 10);
  ActiveMoCall("1002", 1);
  // 9 on the meter and 10 tenths at scaling 1.00 make 10, which equals the maximum; reaching it is
  // enough.
  Info(1, 32, 0, Charging(10, 10, 100, 10));  // one initial unit: ACM 10
  EXPECT_EQ(g_spc.v_SimAcm, 10u);
  Tick(spc_Ticks(10) + 1);
  const spctest::Capi rel = LastCapi(CAPI_CALL_DISCONNECT_REQ);
  ASSERT_TRUE(rel.ok);
  EXPECT_EQ(rel.B(2), 68);
  Release(1, 67, 68);
  // Call control returns 67 and 68, but the application learns the supervisor's own reason for the
  // release.
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_ACMMAX}));
}

// forwardChargeAdvice as call control's facility decoding hands it on: the
// notification absent before the charging group.
Bytes CallControlChargeAdvice(u8 vp_ServiceCode) {
  // e1 1 unit, e2 30 s (two octets), e3 1.00, e4 3 units, e7 0.5 s.
  const Bytes info = {0x81, 0x01, 10, 0x82, 0x02, 0x01, 0x2C, 0x83, 0x01, 100, 0x84, 0x01, 30, 0x87, 0x01, 5};
  Bytes arg = {0x80, 0x01, vp_ServiceCode, 0xA1, static_cast<u8>(info.size())};
  arg.insert(arg.end(), info.begin(), info.end());
  Bytes c = {0xA1, 0, 0x02, 0x01, 0x01, 0x02, 0x01, 0x7D, 0x30, static_cast<u8>(arg.size())};
  c.insert(c.end(), arg.begin(), arg.end());
  // The length is known once the argument is attached: 31 bytes in all, less the tag and the
  // length byte, gives 29.
  c[1] = static_cast<u8>(c.size() - 2);
  u8 length = static_cast<u8>(c.size());
  v_uaf_ss_result = GUF_FAC_ACCEPTED;
  // With any other result the block stays empty, which the size check in the test below catches.
  if (guf1_6Asn1ScanFacilityComponent(c.data(), &length, GUF_FAC_MODE_CC) != GUF_FAC_INVOKE_LISTED) return {};
  return Bytes(a_cm_formatbuf, a_cm_formatbuf + v_cm_facility_length);
}

TEST_F(SpcProcessTest, CallControlChargeAdviceSetsTheChargingParameters) {
  const Bytes fac = CallControlChargeAdvice(0x72);
  ASSERT_GE(fac.size(), 7u);
  // The last 13 is the length of the charging group: 2 bytes each for e1, e3, e4 and e7, 3 for e2
  // with its two octets, and a single zero length for each of the absent e5 and e6.
  EXPECT_EQ(Bytes(fac.begin(), fac.begin() + 7), (Bytes{0xA1, 125, 1, 0x72, 0, 0, 13}))
      << "the block's layout";
  StartUp(0, 1000);
  ActiveMoCall("1002", 1);
  Info(1, 32, 0, fac);
  const auto* a = static_cast<const t_spc_AocParameter*>(p_spc_Call[0]->p_Aoc);
  ASSERT_NE(a, nullptr);
  // e1, e2, e4 and e7 are in tenths and e3 in hundredths. The two octets 0x01 and 0x2C of e2 give
  // 300, which is 30 s.
  EXPECT_EQ((std::vector<u16>{a->v_e1, a->v_e2, a->v_e3, a->v_e4, a->v_memorized_e7}),
            (std::vector<u16>{10, 300, 100, 30, 5}));
  EXPECT_EQ(p_spc_Call[0]->v_AocState, SPC_AOC_CHARGING);
  EXPECT_EQ(g_spc.v_SimAcm, 3u) << "the initial units";
  EXPECT_NE(Last(PROCESS_MMI, APPI_CALL_COST_IND), nullptr);
  // A charging group that runs past the block is not read.
  const size_t before = got.size();
  // Cuts the block after 9 bytes: the group announces 13 bytes and 2 of them are left.
  Info(1, 32, 0, Bytes(fac.begin(), fac.begin() + 9));
  EXPECT_EQ(got.size(), before);
  EXPECT_EQ(g_spc.v_SimAcm, 3u);
}

TEST_F(SpcProcessTest, UnusableChargingChargesNothing) {
  StartUp(0, 0);
  ActiveMoCall("1002", 1);
  // A scaling of 0 would make every unit worth nothing, so the parameters are rejected and the
  // call goes on without charging.
  Info(1, 32, 0, Charging(10, 10, 0));
  EXPECT_EQ(p_spc_Call[0]->v_AocState, SPC_AOC_UNUSABLE);
  Tick(3 * spc_Ticks(10));
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_INCREASE_REQ), 0u);
  EXPECT_EQ(p_spc_Call[0]->v_Cost, 0u);
}

}  // namespace

namespace {

TEST_F(SpcProcessTest, SetUpParametersInTheirPlaces) {
  StartUp();
  struct Case {
    // The CUG parameter starts with the suppression flag, and the index follows in as few bytes as
    // it needs: 5 gives {0, 5}, 300 gives {1, 0x01, 0x2C}. An index of 0xFFFF means none, so
    // suppression alone gives {1}, and nothing at all gives an empty parameter.
    const char* name;
    u16 cug;
    u8 suppress, clir, als;
    Bytes bearer;  // {length, contents} of one element, empty for none
    Bytes want_cug, want_clir, want_line;
  } cases[] = {
      {"plain", 0xFFFF, 0, 0, 0, {}, {}, {}, {0}},
      {"small CUG, CLIR", 5, 0, 0xA1, 0, {}, {0, 5}, {0xA1}, {0}},
      {"large CUG suppressed", 300, 1, 0, 0, {}, {1, 0x01, 0x2C}, {}, {0}},
      {"suppression only", 0xFFFF, 1, 0, 0, {}, {1}, {}, {0}},
      {"second line", 0xFFFF, 0, 0, 1, {}, {}, {}, {1}},
      {"data bearer", 0xFFFF, 0, 0, 0, {1, 0xA2}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_spc_AppiMoSetupReq r{};
    r.v_CallType = SPC_CALL_TYPE_VOICE;
    r.v_ClirSelect = c.clir;
    std::strcpy(r.s_CalledNumber.a_PhoneNumber, "1002");
    r.v_CugIndex = c.cug;
    r.v_CugSuppressIndication = c.suppress;
    r.v_ALSLineId = c.als;
    if (!c.bearer.empty()) {
      r.s_BcList.s_BcList1.v_Length = c.bearer[0];
      std::memcpy(r.s_BcList.s_BcList1.a_Contents, c.bearer.data() + 1, c.bearer[0]);
    }
    const u8* b = reinterpret_cast<const u8*>(&r);
    AppiToProc(APPI_CALL_MO_SETUP_REQ, Bytes(b + 12, b + sizeof r));
    t_upv_CheckRestrictionCnf a{};
    std::strcpy(a.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "1002");
    a.u_RestrictionData.s_CallRestriction.s_BcList = r.s_BcList;
    const u8* ab = reinterpret_cast<const u8*>(&a);
    Appi(PROCESS_ACC, process, SPV_CHECK_RESTRICTION_CNF, Bytes(ab + 12, ab + sizeof a));
    const spctest::Capi s = LastCapi(CAPI_CALL_SETUP_REQ);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.V(1), c.want_cug);
    EXPECT_EQ(s.V(9), c.want_clir);
    // The line goes out with speech calls; with a data bearer the parameter stays empty.
    EXPECT_EQ(s.V(10), c.want_line);
    if (!c.bearer.empty()) {
      EXPECT_EQ(s.V(0), (Bytes{1, 1, 0xA2}));
    }
    SetupCnf(255, 67, 34);  // call control refuses: the instance goes
    EXPECT_EQ(spc_NbInstances(), 0);
  }
}

TEST_F(SpcProcessTest, InBandTonesWaitForTheirOwnTimer) {
  StartUp(0, 1000);
  // A charged call keeps the ACM guard running...
  ActiveMoCall("1002", 1);
  // The initial unit is sent to the SIM at once, which starts the guard that this test needs
  // running.
  Info(1, 32, 0, Charging(10, 10, 100, 10));
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_INCREASE_REQ), 1u);
  // ...while an incoming call's in-band tones wait 185 ticks.
  IncomingSetup(2, {1, 1, 0xA0}, false);
  const size_t opens = Count(PROCESS_HAU, MOBI_HAU_OPEN_REQ);
  Info(2, 16, 0, {0x80, 0x88});
  // A connected call is there: the path is switched at once, codec bit kept.
  EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_OPEN_REQ), opens + 1);
  // Both calls are ended so that the next one rings with no connected call beside it. The guard is
  // not tied to a call and runs on.
  Answer(APPI_CALL_DISCONNECT_REQ, {1});
  Release(1, 0, 0, false);
  Release(2, 67, 16);
  got.clear();
  IncomingSetup(3, {1, 1, 0xA0}, false);
  Info(3, 16, 0, {0x80, 0x08});
  // Nothing is connected now, so the path stays closed until the audio delay has run out.
  EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_OPEN_REQ), 0u);
  Tick(SPC_AUDIO_DELAY_TICKS + 1);
  EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_OPEN_REQ), 1u);
  EXPECT_EQ(s_spc_Indicators.v_SimIncreaseAllowed, 0);  // the guard still runs on its own
  // Part of the guard time has already passed, so its full length surely reaches the end.
  Tick(SPC_GUARD_TICKS);
  EXPECT_EQ(s_spc_Indicators.v_SimIncreaseAllowed, 1);
}

TEST_F(SpcProcessTest, SuspendKeepsTheTicksLeftAndTheCostIsSaved) {
  StartUp(0, 0);
  // The stored cost starts at zero, so the value read at the end comes from this call alone.
  Block(0x0F14, {0, 0, 0, 0});
  const u8 id = ActiveMoCall("1002", 1);
  Info(1, 32, 0, Charging(10, 100, 150));  // 1.5 units every 10 s
  // Half an interval passes before the suspension, so a part of it must be kept.
  Tick(spc_Ticks(100) / 2);
  FromCmr(CAPI_CALL_CDUR_SUSPEND_IND, {1});
  const auto* a = static_cast<const t_spc_AocParameter*>(p_spc_Call[0]->p_Aoc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->v_CdurTimerState, SPC_CDUR_SUSPENDED);
  const u32 left = a->v_CdurRemainTime;
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, spc_Ticks(100));
  Tick(3 * spc_Ticks(100));
  EXPECT_EQ(p_spc_Call[0]->v_Cost, 0u);  // nothing charged while suspended
  FromCmr(CAPI_CALL_CDUR_RESUME_IND, {1});
  // Ticking just the time left completes the interval; had the resume started it afresh, nothing
  // would be charged yet.
  Tick(left + 1);
  // The cost is in thousandths of a unit: 10 tenths times 150 hundredths is 1500, or 1.5 units.
  EXPECT_EQ(p_spc_Call[0]->v_Cost, 1500u);
  Answer(APPI_CALL_DISCONNECT_REQ, {id});
  Release(1, 0, 0, false);
  EXPECT_EQ(Stored(0x0F14, 4), (Bytes{0, 0, 0, 2}));  // 1.5 units rounded up
}

TEST_F(SpcProcessTest, MultipartyTransferAndDtmf) {
  StartUp();
  ActiveMoCall("1002", 1);
  Answer(APPI_CALL_HOLD_REQ, {1});
  FromCmr(CAPI_CALL_HOLD_CNF, {1, 0, 0});
  ActiveMoCall("1003", 2);
  Answer(APPI_CALL_DTMF_REQ, {2, '5'});
  EXPECT_EQ(LastCapi(CAPI_CALL_DTMF_START_REQ).B(0), 2);  // the active call
  EXPECT_EQ(Capis(CAPI_CALL_DTMF_STOP_REQ), 1u);
  Answer(APPI_CALL_MPTY_REQ, {0, SPC_OP_BUILD_MPTY});
  const spctest::Capi f = LastCapi(CAPI_CALL_INFO_REQ);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.V(3), (Bytes{161, SPC_OP_BUILD_MPTY}));
  // One call is active and one held, so a transfer would be possible, but the multiparty request
  // is still unanswered and the cause is busy.
  Answer(APPI_CALL_ECT_REQ, {});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ECT_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_BUSY}));
  // The result is returned on the call that carried the request, which the process picked itself.
  Info(f.B(0), 32, 0, {162, 0, 0, 0, 0});
  const spvtest::Received* cnf = Last(PROCESS_MMI, APPI_CALL_MPTY_CNF);
  ASSERT_NE(cnf, nullptr);
  // The list is ordered by call identity, as in spc2_93SetCallIdListStatus. The call that was held
  // now counts as active, so both entries are alike.
  EXPECT_EQ(cnf->appi(0, 2), (Bytes{SPC_STATUS_ACTIVE | SPC_STATUS_MPTY, SPC_STATUS_ACTIVE | SPC_STATUS_MPTY}));
  // Transfer needs a held call: none now.
  Answer(APPI_CALL_ECT_REQ, {});
  EXPECT_EQ(Pair(PROCESS_MMI, APPI_CALL_ECT_ERR), std::make_pair(u8{SPC_SELECT_OWN}, u8{SPC_CAUSE_NOT_POSSIBLE}));
  // A facility that runs past its parameter gives nothing.
  const size_t before = got.size();
  Info(1, 32, 0, {162, 0, 5, 0x24});
  EXPECT_EQ(got.size(), before);
}

}  // namespace
