// Call control's procedures: establishment and clearing in both
// directions, the supervision timers, STATUS, DTMF sending with its timing
// and its timers across a re-establishment, hold, data calls through the
// data services manager, and the default row.
#include "cc0int.h"
#include "cctest.h"
#include "cmr01route.h"

namespace {

using namespace cctest;

// Plays the supervisor, the network and MM against call control and checks, after each step, the
// state, the last message sent and the last report to the supervisor. Capi, Net and Send inject a
// message, and Run lets time pass so that timers expire. All traffic collects in got, which the
// Last... and TimeOf lookups search, so a test clears it where an older message could satisfy a
// check. First octets follow the transaction: a call from the mobile sends 0x03 and receives 0x83,
// an incoming one the reverse, with 8 as its TI towards the supervisor.
class CcCalls : public CcTest {
 protected:
  // Brings an incoming call to the point where CONNECT is sent and its acknowledgement is awaited,
  // which is where T313 supervises.
  void MtToConnectRequest() {
    Send(MMCM_EST_IND, {0x03, 0x05, 0x04, 0x01, 0xA0});
    Capi(CAPI_CALL_SETUP_RSP, {8, 0, 0, 0, 0});
    Capi(CAPI_CALL_CONNECT_RSP, {8, 0});
  }
  // Finds the nth message with exactly these octets, counting from 0. The result 0 means not
  // found, so callers must rule it out before subtracting times: the difference is unsigned and
  // would wrap.
  u64 TimeOf(const Bytes& l3, size_t nth = 0) const {
    size_t k = 0;
    for (const Rec& r : got)
      if (r.op == MMCM_DATA_REQ && r.body == l3 && k++ == nth) return r.at;
    return 0;
  }
};

TEST_F(CcCalls, MobileOriginatedCallToActiveAndClearedByTheUser) {
  MoCall();
  Net({0x83, 0x02});
  EXPECT_EQ(State(), s_cc_CallProc);
  EXPECT_EQ(LastCapi(CAPI_CALL_INFO_IND), (Bytes{0, 0, 0x40, 0}));
  Net({0x83, 0x01});
  EXPECT_EQ(State(), s_cc_Deliver);
  EXPECT_EQ(LastCapi(CAPI_CALL_INFO_IND), (Bytes{0, 0, 0x20, 0}));
  Net({0x83, 0x07, 0x4C, 0x03, 0x81, 0x10, 0x32});
  EXPECT_EQ(State(), s_cc_Active);
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x0F}));
  EXPECT_EQ(LastCapi(CAPI_CALL_CONNECT_ACTIVE_IND), (Bytes{0, 3, 0x81, 0x10, 0x32, 0}));
  // CALL PROCEEDING is not expected now: STATUS 98.
  Net({0x83, 0x02});
  // 0xE2 is 0x80 | 98 and 0xCA is state 10, active: the unexpected message is answered but does
  // not move the call.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x3D, 0x02, 0xE0, 0xE2, 0xCA}));
  Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
  EXPECT_EQ(State(), s_cc_DiscReq);
  Net({0x83, 0x2D, 0x08, 0x02, 0xE0, 0x90});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x2A, 0x08, 0x02, 0xE0, 0x90}));
  // 0x43 marks a cause that came from the network; 0x41, in other tests, marks a local one.
  EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_CNF), (Bytes{0, 0x43, 16}));
  EXPECT_EQ(LastCapi(MMCM_REL_REQ)[0], 0x03);
  EXPECT_EQ(State(), s_cc_Null);
  EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(CcCalls, SupervisionTimers) {
  struct Timer {
    const char* what;
    // Says how far the call gets before the network falls silent: 0 after SETUP, 1 after CALL
    // PROCEEDING, 2 after the mobile's CONNECT.
    int kind;
    Bytes clearing;
  } timers[] = {
      {"T303", 0, {0x03, 0x25, 0x02, 0xE0, 0x92}},
      {"T310", 1, {0x03, 0x25, 0x02, 0xE0, 0x92}},
      {"T313", 2, {0x83, 0x25, 0x02, 0xE0, 0xE6}},
  };
  for (const Timer& r : timers) {
    SCOPED_TRACE(r.what);
    got.clear();
    const u8 ti = r.kind == 2 ? 8 : 0;
    if (r.kind == 2) {
      MtToConnectRequest();
    } else {
      MoCall();
      if (r.kind == 1) Net({0x83, 0x02});
    }
    const u8 inst = 0;
    // The two runs bracket the expiry: nothing at 29 s, the DISCONNECT by 31 s.
    Run(29'000 * kMs);
    EXPECT_TRUE(LastL3() != r.clearing);
    Run(2'000 * kMs);
    EXPECT_EQ(LastL3(), r.clearing);
    EXPECT_EQ(State(inst), s_cc_DiscReq);
    // T305: RELEASE 16; T308: RELEASE 102, then the call is released.
    Run(31'000 * kMs);
    const u8 o = static_cast<u8>(ti << 4 | 3);
    EXPECT_EQ(LastL3(), (Bytes{o, 0x2D, 0x08, 0x02, 0xE0, 0x90}));
    EXPECT_EQ(State(inst), s_cc_RelReq);
    Run(31'000 * kMs);
    EXPECT_EQ(LastL3(), (Bytes{o, 0x2D, 0x08, 0x02, 0xE0, 0xE6}));
    // The first expiry of T308 repeats RELEASE and keeps the state; it takes the second one to
    // give up and free the TI.
    EXPECT_EQ(State(inst), s_cc_RelReq);
    Run(31'000 * kMs);
    EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_IND), (Bytes{ti, 0, 0}));
    EXPECT_EQ(LastCapi(MMCM_REL_REQ), (Bytes{o, 0}));
    EXPECT_EQ(State(inst), s_cc_Null);
    EXPECT_EQ(a_cm_process_trans_id[inst], CM_TI_NONE);
  }
  // T303 without the MM connection: released with the local cause.
  got.clear();
  Capi(CAPI_CALL_SETUP_REQ, SetupReq({}));
  Run(31'000 * kMs);
  EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_IND), (Bytes{0, 0x41, 0x2B}));
  EXPECT_EQ(State(), s_cc_Null);
}

TEST_F(CcCalls, ClearingByTheNetwork) {
  struct Case {
    const char* what;
    bool tch;
    Bytes disconnect;
    const t_OperationDescriptor* state;
    Bytes sent;
  } cases[] = {
      {"in-band tones and a traffic channel", true, {0x83, 0x25, 0x02, 0xE0, 0x81, 0x1E, 0x02, 0xE2, 0x88},
       s_cc_DiscInd, {0x03, 0x0F}},
      {"in-band tones without a traffic channel", false, {0x83, 0x25, 0x02, 0xE0, 0x81, 0x1E, 0x02, 0xE2, 0x88},
       s_cc_RelReq, {0x03, 0x2D, 0x08, 0x02, 0xE0, 0x90}},
      {"no progress", true, {0x83, 0x25, 0x02, 0xE0, 0x81}, s_cc_RelReq, {0x03, 0x2D, 0x08, 0x02, 0xE0, 0x90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    got.clear();
    ActiveMoCall();
    if (c.tch) Tch();
    // The progress indicator 0x88 announces in-band tones. The user can hear them only over a
    // traffic channel, so without one the call goes straight to RELEASE.
    Net(c.disconnect);
    EXPECT_EQ(State(), c.state);
    // In the first row nothing is sent for the DISCONNECT, so the last message is still the
    // CONNECT ACKNOWLEDGE from the set-up.
    EXPECT_EQ(LastL3(), c.sent);
    if (c.state == s_cc_DiscInd) {
      EXPECT_EQ(LastCapi(CAPI_CALL_INFO_IND), (Bytes{0, 0x10, 0, 1, 0x88}));
      Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
      EXPECT_EQ(State(), s_cc_RelReq);
    }
    Net({0x83, 0x2A});
    EXPECT_EQ(State(), s_cc_Null);
    // The network's cause reaches the supervisor.
    const Bytes report = c.state == s_cc_DiscInd ? LastCapi(CAPI_CALL_DISCONNECT_CNF)
                                                  : LastCapi(CAPI_CALL_DISCONNECT_IND);
    EXPECT_EQ(report, (Bytes{0, 0x43, 1}));
    // Takes the traffic channel away again, as the second row needs a call without one.
    Send(MMCM_CS_CONNECTION_REL_IND, {});
  }
}

TEST_F(CcCalls, FirstReleaseWithoutCause) {
  ActiveMoCall();
  Net({0x83, 0x2D});
  // 0xE0 after the coding octet is cause 96, missing mandatory information, and the diagnostic
  // 0x08 names the absent Cause IE; that makes the length 3.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x2A, 0x08, 0x03, 0xE0, 0xE0, 0x08}));
  EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_IND), (Bytes{0, 0, 0}));
  EXPECT_EQ(LastCapi(MMCM_REL_REQ)[0], 0x03);
  EXPECT_EQ(State(), s_cc_Null);
}

TEST_F(CcCalls, StatusWithAnIncompatibleStateInNull) {
  // An entity of network TI 0 whose call is still in the null state.
  a_cm_process_trans_id[0] = 8;
  s_cm_inst_list.act = 1;
  Rtk05_10SendFilledMsgToProcess(
      l3proctest::NewMessage(MMCM_EST_IND, {0x03, 0x3D, 0x02, 0xE0, 0x9E, 0xCA}, PROCESS_MM, PROCESS_CC));
  Run(kMs);
  EXPECT_EQ(LastL3(), (Bytes{0x83, 0x2A, 0x08, 0x02, 0xE0, 0xE5}));
  EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
  // In the active state with a compatible state: nothing.
  got.clear();
  ActiveMoCall();
  Net({0x83, 0x3D, 0x02, 0xE0, 0x9E, 0xCA});
  // SETUP and CONNECT ACKNOWLEDGE are the two messages, so the STATUS drew no answer.
  EXPECT_EQ(L3().size(), 2u);
  EXPECT_EQ(State(), s_cc_Active);
  // The peer reports the null state: the call is released with 101.
  Net({0x83, 0x3D, 0x02, 0xE0, 0x9E, 0xC0});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x2A, 0x08, 0x02, 0xE0, 0xE5}));
  EXPECT_EQ(State(), s_cc_Null);
}

TEST_F(CcCalls, DtmfDigitsPauseAndTiming) {
  ActiveMoCall();
  got.clear();
  Capi(CAPI_CALL_DTMF_SEND_REQ, {0, 3, '1', 'p', '2'});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x35, 0x2C, '1'}));
  EXPECT_EQ(State(), s_cc_ActiveDTMFCurrent);
  // Read before the acknowledgement goes in, because the tone period is measured from that moment.
  const u64 ack1 = hostcpu_Now();
  Net({0x83, 0x36, 0x2C, '1'});
  Run(200 * kMs);
  const u64 stop = TimeOf({0x03, 0x31});
  ASSERT_NE(stop, 0u);
  EXPECT_NEAR(static_cast<double>(stop - ack1) / kMs, 92, 12);
  const u64 ack2 = hostcpu_Now();
  Net({0x83, 0x32});
  Run(3'000 * kMs);
  const u64 start2 = TimeOf({0x03, 0x35, 0x2C, '2'});
  ASSERT_NE(start2, 0u);
  // 90 ms between digits, then the 2.5 s pause.
  EXPECT_NEAR(static_cast<double>(start2 - ack2) / kMs, 92 + 2500, 25);
  Net({0x83, 0x36, 0x2C, '2'});
  Run(200 * kMs);
  Net({0x83, 0x32});
  Run(200 * kMs);
  EXPECT_EQ(LastCapi(CAPI_CALL_DTMF_SEND_FINISH_IND), (Bytes{0, 0, 0}));
  EXPECT_EQ(State(), s_cc_Active);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(CcCalls, DtmfWithoutAcknowledgement) {
  ActiveMoCall();
  Capi(CAPI_CALL_DTMF_SEND_REQ, {0, 2, '5', '6'});
  Run(5'900 * kMs);
  EXPECT_TRUE(Of(CAPI_CALL_DTMF_SEND_FINISH_IND).empty());
  Run(200 * kMs);
  // One missing acknowledgement, after about 6 s, ends the whole request: a single failure is
  // reported and '6' is not tried.
  EXPECT_EQ(LastCapi(CAPI_CALL_DTMF_SEND_FINISH_IND), (Bytes{0, 0x41, 0x26}));
  EXPECT_EQ(State(), s_cc_Active);
}

TEST_F(CcCalls, DtmfTimersKeptOverReestablishment) {
  ActiveMoCall();
  Capi(CAPI_CALL_DTMF_SEND_REQ, {0, 1, '1'});
  Net({0x83, 0x36, 0x2C, '1'});  // tone on: the period runs (about 92 ms)
  // Uses 39 of about 92 ms, which leaves about 53 ms to run after the re-establishment; the limits
  // of 40 and 75 ms below exclude both an expired timer and a restarted one.
  Run(39 * kMs);
  Send(MMCM_ERR_IND, {0x03, 0xFF, 17, 0xFF});
  EXPECT_EQ(State(), s_cc_ReestCnf);
  EXPECT_EQ(LastCapi(MMCM_REEST_REQ)[0], 0x03);
  EXPECT_EQ(LastCapi(CAPI_CALL_CDUR_SUSPEND_IND), (Bytes{0}));
  // A hold request waits for the re-establishment.
  Capi(CAPI_CALL_HOLD_REQ, {0});
  Run(2'000 * kMs);
  // Two seconds is far beyond the period, so a timer still running would have sent STOP DTMF by
  // now.
  EXPECT_TRUE(TimeOf({0x03, 0x31}) == 0);
  const u64 back = hostcpu_Now();
  Send(MMCM_REEST_CNF, {0x03, 0xFF, 0, 0xFF}, PROCESS_MM, 200 * kMs);
  EXPECT_EQ(LastCapi(CAPI_CALL_CDUR_RESUME_IND), (Bytes{0}));
  const u64 stop = TimeOf({0x03, 0x31});
  ASSERT_NE(stop, 0u);
  // What was left of the 92 ms period (in whole ticks), not a new period.
  EXPECT_GT(stop - back, 40 * kMs);
  EXPECT_LT(stop - back, 75 * kMs);
  EXPECT_EQ(State(), s_cc_ActiveDTMFCurrent);
  // The digit ends; the held request follows.
  Net({0x83, 0x32});
  Run(200 * kMs);
  // HOLD leaves only after the digit has completed, although it was requested during the
  // re-establishment.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x18}));
}

TEST_F(CcCalls, DtmfDuringEstablishmentAfterInBandProgress) {
  MoCall();
  Capi(CAPI_CALL_DTMF_START_REQ, {0, '1'});  // no progress yet: dropped
  EXPECT_EQ(State(), s_cc_Initiated);
  Tch();
  // PROGRESS with in-band information, together with the traffic channel, is what lets the same
  // request through this time.
  Net({0x83, 0x03, 0x02, 0xE2, 0x88});
  Capi(CAPI_CALL_DTMF_START_REQ, {0, '1'});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x35, 0x2C, '1'}));
  EXPECT_EQ(State(), s_cc_ActiveDTMFCurrent);
  // CALL PROCEEDING is taken and becomes the state to return to.
  Net({0x83, 0x02});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x35, 0x2C, '1'}));
  Net({0x83, 0x36, 0x2C, '1'});
  Run(200 * kMs);
  Net({0x83, 0x32});
  Run(200 * kMs);
  // The digit began in s_cc_Initiated, yet the call returns to the state that CALL PROCEEDING set
  // meanwhile.
  EXPECT_EQ(State(), s_cc_CallProc);
}

TEST_F(CcCalls, HoldAndRetrieve) {
  ActiveMoCall();
  Capi(CAPI_CALL_HOLD_REQ, {0});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x18}));
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[0], 1);
  Run(14'900 * kMs);
  EXPECT_TRUE(Of(CAPI_CALL_HOLD_CNF).empty());
  Run(200 * kMs);
  EXPECT_EQ(LastCapi(CAPI_CALL_HOLD_CNF), (Bytes{0, 0x41, 0x26}));
  // An unanswered HOLD falls back to idle after 15 s, so the request can be made again.
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[0], 0);
  Capi(CAPI_CALL_HOLD_REQ, {0});
  Net({0x83, 0x19});
  EXPECT_EQ(LastCapi(CAPI_CALL_HOLD_CNF), (Bytes{0, 0, 0}));
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[0], 2);
  Capi(CAPI_CALL_RETRIEVE_REQ, {0});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x1C}));
  Net({0x83, 0x1E, 0x02, 0xE0, 0xA2});
  EXPECT_EQ(LastCapi(CAPI_CALL_RETRIEVE_CNF), (Bytes{0, 0x43, 0x22}));
  // A refused RETRIEVE leaves the call held: the state goes from 3 back to 2. Cause 0xA2 is
  // reported without its top bit as 0x22.
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[0], 2);
  // No timer is left to expire.
  got.clear();
  Run(20'000 * kMs);
  EXPECT_TRUE(got.empty());
}

TEST_F(CcCalls, DataCallThroughTheDataServices) {
  // Success comes first because that row clears its call completely, while the failure row ends
  // with the call still in s_cc_DiscInd.
  for (const u8 result : {1, 0}) {
    SCOPED_TRACE(int(result));
    got.clear();
    MoCall(SetupReq({{1, 1, 0xA2}}));
    Net({0x83, 0x02});
    Net({0x83, 0x07});
    // CONNECT is not reported yet; the supervisor hears of it once the data path is open. After
    // the TI come the length 3 and the bearer list: one bearer of one octet, 0xA2.
    EXPECT_EQ(LastCapi(MOBI_DSM_OPEN_REQ), (Bytes{0, 3, 1, 1, 0xA2}));
    EXPECT_EQ(State(), s_cc_OpenData);
    Send(MOBI_DSM_OPEN_CNF, {0, result}, PROCESS_DSM);
    if (result == 1) {
      EXPECT_EQ(LastCapi(CAPI_CALL_CONNECT_ACTIVE_IND), (Bytes{0, 0, 0}));
      EXPECT_EQ(State(), s_cc_Active);
      Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
      // The data path is closed first, and DISCONNECT waits for the confirmation.
      EXPECT_EQ(LastCapi(MOBI_DSM_CLOSE_REQ), (Bytes{0, 0}));
      EXPECT_EQ(State(), s_cc_CloseData);
      Send(MOBI_DSM_CLOSE_CNF, {0}, PROCESS_DSM);
      EXPECT_EQ(LastL3(), (Bytes{0x03, 0x25, 0x02, 0xE0, 0x90}));
      EXPECT_EQ(State(), s_cc_DiscReq);
      Net({0x83, 0x2D, 0x08, 0x02, 0xE0, 0x90});
      EXPECT_EQ(State(), s_cc_Null);
    } else {
      // A path that fails to open clears the call from this side: the supervisor gets a local
      // cause and the network a normal DISCONNECT.
      EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_IND), (Bytes{0, 0x41, 0x28}));
      EXPECT_EQ(LastCapi(MOBI_DSM_CLOSE_REQ), (Bytes{0, 1}));
      EXPECT_EQ(LastL3(), (Bytes{0x03, 0x25, 0x02, 0xE0, 0x90}));
      EXPECT_EQ(State(), s_cc_DiscInd);
    }
  }
}

TEST_F(CcCalls, RequestsOutsideTheirStates) {
  ActiveMoCall();
  Capi(CAPI_CALL_SETUP_RSP, {0, 0, 0, 0, 0});
  // The default row reports a request that does not fit the state and leaves the call as it was.
  EXPECT_TRUE(l3proctest::HasGd(0x098A1614));
  EXPECT_EQ(State(), s_cc_Active);
  // A hold request while the call is cleared is refused with cause 7.
  Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
  Capi(CAPI_CALL_HOLD_REQ, {0});
  EXPECT_EQ(LastCapi(CAPI_CALL_HOLD_CNF), (Bytes{0, 0x41, 0x07}));
}

}  // namespace
