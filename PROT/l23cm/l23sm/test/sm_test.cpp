// The SM entities: activation, modification and deactivation of a context.
#include "smtest.h"

namespace {

using smtest::Bytes;
using smtest::NetMsg;

class Sm : public smtest::SmTest {
 protected:
  // The last CAPI record's NSAPI, cause selector and cause.
  Bytes Cause(t_OperationType op) const {
    // A shorter record is returned whole, so that the comparison fails instead of the iterator
    // running before the start.
    const Bytes b = Last(op);
    return b.size() < 3 ? b : Bytes(b.end() - 3, b.end());
  }
  // The message type is the second byte, after the one with TI and protocol discriminator: {0x0A,
  // 0x46, 36} counts for type 0x46. Shorter frames are skipped.
  size_t FramesOf(u8 type) const {
    size_t n = 0;
    for (const Bytes& f : Frames()) n += f.size() > 1 && f[1] == type;
    return n;
  }
};

// T3380 runs 30 s. Each pass looks at 29 s, before the expiry, and then steps to 30.1 s, past it.
// Four passes give frames 2 to 5, and the fifth expiry brings the local timeout instead of a sixth
// frame.
TEST_F(Sm, UnansweredActivationIsSentFiveTimesThenGivenUp) {
  ActivatePending(5);
  for (int i = 0; i < 4; ++i) {
    Seconds(29);
    EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), size_t(i + 1));
    Seconds(1.1);
  }
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 5u);
  EXPECT_TRUE(Of(CAPI_SM_PDP_ACT_REJ).empty());
  Seconds(30.1);
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 5u);
  EXPECT_EQ(Cause(CAPI_SM_PDP_ACT_REJ), (Bytes{5, SM_CAUSE_SELECT_LOCAL, SM_LOCAL_TIMEOUT}));
  // Giving up must also free the TI and, as this was the only context, report the last
  // deactivation.
  EXPECT_EQ(a_smr_TiTable[0], SM_NONE);
  EXPECT_EQ(Of(CAPI_SM_LAST_PDP_DEACT_IND).size(), 1u);
  EXPECT_EQ(State(0), s_sm_Idle);
}

TEST_F(Sm, ActivationHeldOverRoutingAreaUpdateIsResentSoonAndCounted) {
  gmm_holds = true;  // GMM holds the frame: no T3380 yet
  ActivatePending(5);
  ASSERT_TRUE(smr2_16StoreSmEntity(0, SM_PD, SM_MT_ACT_REQ));
  smr2_17SetPdpActReqRau();
  EXPECT_TRUE(smr2_18IsSetPdpActReqRau());
  // Longer than T3380, yet no second frame, since the timer starts only when GMM confirms the
  // frame.
  Seconds(40);
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 1u);
  gmm_holds = false;
  smr2_15RestartT3380(0);
  // Far less than the 30 s of T3380: the restart after the routing area update uses a short delay.
  // The resend also clears the flag and the stored entity.
  Seconds(0.6);
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 2u);
  EXPECT_FALSE(smr2_18IsSetPdpActReqRau());
  EXPECT_EQ(v_sm_StoredSmEntity, SM_NB_ENTITIES);
  EXPECT_EQ(a_sm_EntityContextTable[0].v_T3380Counter, 1);
  // Three more retransmissions remain, then the fifth expiry gives up.
  Seconds(4 * 30.1);
  // One first frame, the early resend and three more make five. The early resend used up one of
  // the tries, as the counter of 1 shows.
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 5u);
  EXPECT_EQ(Cause(CAPI_SM_PDP_ACT_REJ), (Bytes{5, SM_CAUSE_SELECT_LOCAL, SM_LOCAL_TIMEOUT}));
}

TEST_F(Sm, AcceptedContextReachesSupervisorAfterSndcp) {
  ActivatePending(5);
  Net(smtest::Accept(0, 3, {0x2B, 6, 0x01, 0x21, 10, 1, 2, 3}));
  const Bytes ind = Last(SNSM_ACT_IND);
  // QoS in five bytes, then NSAPI 5, SAPI 3 and radio priority 1, the last two taken from the
  // accept.
  EXPECT_EQ(ind, (Bytes{2, 3, 4, 2, 31, 5, 3, 1}));
  EXPECT_TRUE(Of(CAPI_SM_PDP_ACT_CNF).empty());
  // SNDCP silent: the indication again every 6 s.
  Seconds(6.1);
  EXPECT_EQ(Of(SNSM_ACT_IND).size(), 2u);
  Sndcp(SNSM_ACT_RSP, {5});
  const Bytes cnf = Last(CAPI_SM_PDP_ACT_CNF);
  // QoS, address, PCO and the NSAPI as last byte. The supervisor hears of the context only now,
  // after SNDCP has answered.
  ASSERT_EQ(cnf.size(), sizeof(t_Qos) + sizeof(t_PdpAddress) + sizeof(t_Pco) + 1);
  EXPECT_EQ(Bytes(cnf.begin(), cnf.begin() + 5), (Bytes{2, 3, 4, 2, 31}));
  EXPECT_EQ(Bytes(cnf.begin() + 5, cnf.begin() + 12), (Bytes{6, 1, 0x21, 10, 1, 2, 3}));
  EXPECT_EQ(cnf.back(), 5);
  EXPECT_EQ(State(0), s_sm_Act);
  // More than one 6 s period, so a repeat timer still running would show as a third indication.
  Seconds(7);
  EXPECT_EQ(Of(SNSM_ACT_IND).size(), 2u);
  // T3380 was stopped: no retransmission.
  Seconds(31);
  EXPECT_EQ(FramesOf(SM_MT_ACT_REQ), 1u);
}

// The network has accepted, but the QoS check fails. SNDCP is therefore never involved, and the
// supervisor gets a reject with cause 37 only after the network has accepted the deactivation.
TEST_F(Sm, RefusedQosDeactivatesWithCause37) {
  smtest::qos_ok = false;
  ActivatePending(5);
  Net(smtest::Accept(0));
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x46, 37}));
  EXPECT_TRUE(Of(SNSM_ACT_IND).empty());
  Net(NetMsg(0, SM_MT_DEACT_ACC));
  EXPECT_EQ(Cause(CAPI_SM_PDP_ACT_REJ), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 37}));
  EXPECT_EQ(State(0), s_sm_Idle);
  EXPECT_EQ(v_smr_NbNsapiActive, 0);
}

TEST_F(Sm, NetworkRejectAndNetworkDeactivationWhilePending) {
  ActivatePending(5);
  Net(NetMsg(0, SM_MT_ACT_REJ, {27, 0x27, 1, 0x80}));
  const Bytes r = Last(CAPI_SM_PDP_ACT_REJ);
  EXPECT_EQ(r[0], 1);  // the reject's PCO
  EXPECT_EQ(Bytes(r.end() - 3, r.end()), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 27}));
  EXPECT_EQ(State(0), s_sm_Idle);
  // The second half starts with no records. Its messages again use TI 0, which the reject has
  // freed.
  got.clear();
  ActivatePending(6);
  Net(NetMsg(0, SM_MT_DEACT_REQ, {36}));
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x47}));
  EXPECT_EQ(Cause(CAPI_SM_PDP_ACT_REJ), (Bytes{6, SM_CAUSE_SELECT_NETWORK, 36}));
  EXPECT_EQ(State(0), s_sm_Idle);
}

// The network's request arrives while SNDCP still owes its answer. It is kept until that answer
// comes, so that the supervisor sees the confirmation before the deactivation.
TEST_F(Sm, NetworkDeactivationDuringSndcpActivationIsHeld) {
  ActivatePending(5);
  Net(smtest::Accept(0));
  Net(NetMsg(0, SM_MT_DEACT_REQ, {36}));
  EXPECT_TRUE(Of(CAPI_SM_PDP_DEACT_IND).empty());
  Sndcp(SNSM_ACT_RSP, {5});
  ASSERT_EQ(Of(CAPI_SM_PDP_ACT_CNF).size(), 1u);
  EXPECT_EQ(Cause(CAPI_SM_PDP_DEACT_IND), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 36}));
  // Positions in the common record list, as the order across two operations can't be seen from
  // Of().
  size_t cnf = 0, ind = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].op == CAPI_SM_PDP_ACT_CNF) cnf = i;
    if (got[i].op == CAPI_SM_PDP_DEACT_IND) ind = i;
  }
  EXPECT_LT(cnf, ind);
  EXPECT_EQ(State(0), s_sm_DeactPen);
  // The supervisor answers: accept to the network, SNDCP released, done.
  Capi(CAPI_SM_PDP_DEACT_RSP, {5});
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x47}));
  EXPECT_EQ(Last(SNSM_DEACT_IND), (Bytes{5}));
  Sndcp(SNSM_DEACT_RSP, {5});
  EXPECT_EQ(Last(CAPI_SM_PDP_DEACT_COMPLETE_IND), (Bytes{5}));
  EXPECT_EQ(State(0), s_sm_Idle);
  EXPECT_EQ(v_smr_NbNsapiActive, 0);
}

TEST_F(Sm, SndcpStatusDuringActivation) {
  ActivatePending(5);
  Net(smtest::Accept(0));
  // Bit 5 of the mask stands for NSAPI 5. With these values the entity repeats its indication to
  // SNDCP; with cause 7 below it gives the context up with cause 25.
  t_snsm_StatusReq s{1u << 5, 254, 252};
  // Captures by reference, so the second call sends the changed cause.
  auto body = [&] {
    const u8* p = reinterpret_cast<const u8*>(&s);
    return Bytes(p, p + sizeof s);
  };
  Sndcp(SNSM_STATUS_REQ, body());
  EXPECT_EQ(Of(SNSM_ACT_IND).size(), 2u);
  EXPECT_EQ(FramesOf(SM_MT_DEACT_REQ), 0u);
  s.v_Cause = 7;
  Sndcp(SNSM_STATUS_REQ, body());
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x46, 25}));
  Net(NetMsg(0, SM_MT_DEACT_ACC));
  EXPECT_EQ(Cause(CAPI_SM_PDP_ACT_REJ), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 25}));
}

TEST_F(Sm, NetworkModification) {
  Activate(5);
  // Priority 2, SAPI 5, then three QoS octets: 0x23 is delay 4 and reliability 3, 0x42 peak 4 and
  // precedence 2, 0x1F mean 31. These values come back in both indications below.
  const Bytes mod = NetMsg(0, SM_MT_MOD_REQ, {2, 5, 3, 0x23, 0x42, 0x1F});
  Net(mod);
  EXPECT_EQ(Last(CAPI_SM_PDP_MOD_IND), (Bytes{4, 3, 4, 2, 31, 5}));
  // Repeated while the supervisor owes its answer: ignored.
  Net(mod);
  EXPECT_EQ(Of(CAPI_SM_PDP_MOD_IND).size(), 1u);
  EXPECT_EQ(FramesOf(SM_MT_MOD_ACC), 0u);
  Capi(CAPI_SM_PDP_MOD_RSP, {5});
  EXPECT_EQ(FramesOf(SM_MT_MOD_ACC), 1u);
  EXPECT_EQ(Last(SNSM_MOD_IND), (Bytes{4, 3, 4, 2, 31, 5, 5, 2}));
  // Repeated while SNDCP applies it: accepted at once.
  Net(mod);
  EXPECT_EQ(FramesOf(SM_MT_MOD_ACC), 2u);
  EXPECT_EQ(Of(CAPI_SM_PDP_MOD_IND).size(), 1u);
  // SNDCP's silence is covered by a 6 s repeat, as in activation.
  Seconds(6.1);
  EXPECT_EQ(Of(SNSM_MOD_IND).size(), 2u);
  Sndcp(SNSM_MOD_RSP, {5});
  EXPECT_EQ(Last(CAPI_SM_PDP_MOD_COMPLETE_IND), (Bytes{5}));
  EXPECT_EQ(State(0), s_sm_Act);
}

TEST_F(Sm, SupervisorDeactivationEndsWithConfirmation) {
  Activate(5);
  Capi(CAPI_SM_PDP_DEACT_REQ, {5, SM_CAUSE_SELECT_NETWORK, 36});
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x46, 36}));
  EXPECT_EQ(State(0), s_sm_DeactPen);
  // No answer: T3390 repeats the request every 8 s.
  Seconds(8.1);
  EXPECT_EQ(FramesOf(SM_MT_DEACT_REQ), 2u);
  Net(NetMsg(0, SM_MT_DEACT_ACC));
  EXPECT_EQ(Last(SNSM_DEACT_IND), (Bytes{5}));
  // Past another 8 s period: the network's accept has stopped T3390, though SNDCP has not answered
  // yet.
  Seconds(10);
  EXPECT_EQ(FramesOf(SM_MT_DEACT_REQ), 2u);
  Sndcp(SNSM_DEACT_RSP, {5});
  EXPECT_EQ(Last(CAPI_SM_PDP_DEACT_CNF), (Bytes{5}));
  // A deactivation the supervisor asked for ends with the confirmation alone; the complete
  // indication belongs to one it answered with a response.
  EXPECT_TRUE(Of(CAPI_SM_PDP_DEACT_COMPLETE_IND).empty());
  EXPECT_EQ(State(0), s_sm_Idle);
  EXPECT_EQ(Of(CAPI_SM_LAST_PDP_DEACT_IND).size(), 1u);
}

// The supervisor may answer the indication with a request of its own. The network still gets an
// accept (0x47), not a new request, but the supervisor gets the confirmation it now expects.
TEST_F(Sm, NetworkDeactivationAnsweredByRequestEndsWithConfirmation) {
  Activate(5);
  Net(NetMsg(0, SM_MT_DEACT_REQ, {36}));
  EXPECT_EQ(Cause(CAPI_SM_PDP_DEACT_IND), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 36}));
  Capi(CAPI_SM_PDP_DEACT_REQ, {5, SM_CAUSE_SELECT_NETWORK, 36});
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x47}));
  Sndcp(SNSM_DEACT_RSP, {5});
  EXPECT_EQ(Last(CAPI_SM_PDP_DEACT_CNF), (Bytes{5}));
}

// The network's request crosses the mobile's own. It is accepted and also taken as the end of the
// wait, so SNDCP is told without a separate accept.
TEST_F(Sm, CrossingDeactivationsReleaseSndcpAtOnce) {
  Activate(5);
  Capi(CAPI_SM_PDP_DEACT_REQ, {5, SM_CAUSE_SELECT_NETWORK, 36});
  Net(NetMsg(0, SM_MT_DEACT_REQ, {36}));
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x47}));
  EXPECT_EQ(Of(SNSM_DEACT_IND).size(), 1u);
  Seconds(9);
  EXPECT_EQ(FramesOf(SM_MT_DEACT_REQ), 1u);  // T3390 stopped
}

// Bad input: SNDCP's status while the network's accept is still awaited
// used to leave the NSAPI and TI allocated.
TEST_F(Sm, SndcpStatusBeforeNetworkAcceptEndsTheContext) {
  Activate(5);
  Capi(CAPI_SM_PDP_DEACT_REQ, {5, SM_CAUSE_SELECT_NETWORK, 36});
  t_snsm_StatusReq s{1u << 5, 1, 2};
  const u8* p = reinterpret_cast<const u8*>(&s);
  Sndcp(SNSM_STATUS_REQ, Bytes(p, p + sizeof s));
  EXPECT_EQ(State(0), s_sm_Idle);
  EXPECT_EQ(a_smr_NsapiTable[5], SM_NONE);
  EXPECT_EQ(v_smr_NbNsapiActive, 0);
  // Longer than T3390, so a timer left running on the idle entity would send a second request.
  Seconds(9);
  EXPECT_EQ(FramesOf(SM_MT_DEACT_REQ), 1u);
}

// Here the mobile starts the deactivation, so the supervisor's response leads to a request with
// cause 25 and not to an accept as after a network request.
TEST_F(Sm, SndcpFailureWhileActiveAsksSupervisor) {
  Activate(5);
  t_snsm_StatusReq s{1u << 5, 1, 2};
  const u8* p = reinterpret_cast<const u8*>(&s);
  Sndcp(SNSM_STATUS_REQ, Bytes(p, p + sizeof s));
  EXPECT_EQ(Cause(CAPI_SM_PDP_DEACT_IND), (Bytes{5, SM_CAUSE_SELECT_NETWORK, 25}));
  Capi(CAPI_SM_PDP_DEACT_RSP, {5});
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x46, 25}));
  EXPECT_EQ(State(0), s_sm_DeactPen);
}

TEST_F(Sm, UnexpectedNetworkMessagesGetStatus98) {
  Activate(5);
  // A second accept on a context already active: answered with status 98, the state kept.
  Net(smtest::Accept(0));
  EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x55, 98}));
  Net(NetMsg(0, SM_MT_STATUS, {81}));
  // The low byte of the report carries the cause received, here 81.
  EXPECT_TRUE(HasGd(0xD6020700 | 81));
  // SNDCP's answer without a deactivation under way is only reported.
  Sndcp(SNSM_DEACT_RSP, {5});
  EXPECT_TRUE(HasGd(0xD6040101));
  EXPECT_EQ(State(0), s_sm_Act);
}

}  // namespace
