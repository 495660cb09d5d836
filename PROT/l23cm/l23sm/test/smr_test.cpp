// The SM router against GMM, the supervisors and SNDCP.
#include "smtest.h"

namespace {

using smtest::Bytes;
using smtest::NetMsg;

class Smr : public smtest::SmTest {};

TEST_F(Smr, RequestWaitsForGprsSignalling) {
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(5));
  ASSERT_EQ(Of(MMSM_EST_REQ).size(), 1u);
  EXPECT_TRUE(Frames().empty());
  // A second request while the first waits is refused at once.
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(6));
  EXPECT_EQ(Last(CAPI_SM_PDP_ACT_REJ).back(), SM_LOCAL_BUSY);
  EXPECT_TRUE(HasGd(0xD7010800));
  Gmm(MMSM_EST_CNF);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x0A, 0x41, 5, 3, 3, 0x0B, 0x42, 0x1F, 2, 0x01, 0x21}));
  EXPECT_EQ(Of(MMSM_UNITDATA_REQ)[0].frame_head[GMM_FRAME_TI], 0);
  EXPECT_EQ(State(0), s_sm_ActPen);
  EXPECT_EQ(p_smr_ActivateMsg, nullptr);
}

TEST_F(Smr, GmmRefusalCauses) {
  struct Case {
    u8 gmm_cause, local;
  } cases[] = {{6, SM_LOCAL_GMM_6}, {3, SM_LOCAL_BUSY}};
  for (const Case& c : cases) {
    got.clear();
    Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(5));
    Gmm(MMSM_EST_REJ, {c.gmm_cause});
    const Bytes r = Last(CAPI_SM_PDP_ACT_REJ);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(Bytes(r.end() - 3, r.end()), (Bytes{5, SM_CAUSE_SELECT_LOCAL, c.local})) << int(c.gmm_cause);
    EXPECT_EQ(p_smr_ActivateMsg, nullptr);
  }
  Gmm(MMSM_EST_CNF);
  EXPECT_TRUE(HasGd(0xD7010200));
}

TEST_F(Smr, DelayClassChoosesSapiAndBadClassIsReported) {
  Attach();
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(5, {3, 3, 4, 2, 31}));
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(6, {6, 3, 4, 2, 31}));
  ASSERT_EQ(Frames().size(), 2u);
  EXPECT_EQ(Frames()[0][3], 9);
  EXPECT_EQ(Frames()[1][3], 11);
  EXPECT_EQ(Frames()[1][0], 0x1A);  // the second TI
  EXPECT_TRUE(HasGd(0xD7020A00));
  // A second request on an NSAPI the mobile already activates.
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(5));
  EXPECT_EQ(Last(CAPI_SM_PDP_ACT_REJ).back(), SM_LOCAL_BUSY);
  // No NSAPI.
  Capi(CAPI_SM_PDP_ACT_REQ, smtest::ActReq(255));
  EXPECT_EQ(Last(CAPI_SM_PDP_ACT_REJ).back(), SM_LOCAL_NO_ROOM);
  EXPECT_EQ(Frames().size(), 2u);
}

// What SMR answers itself, by decoder result.
TEST_F(Smr, MalformedAndMisaddressedMessages) {
  Attach();
  struct Case {
    const char* what;
    Bytes msg;
    Bytes answer;  // empty: dropped
  };
  const Case cases[] = {
      {"unknown type", NetMsg(2, 0x50), {0x2A, 0x55, 97}},
      {"accept on an unknown TI", smtest::Accept(2), {0x2A, 0x55, 81}},
      {"deactivate on an unknown TI", NetMsg(2, SM_MT_DEACT_REQ, {36}), {0x2A, 0x47}},
      {"network deactivate on an unknown TI", {0x3A, 0x46, 36}, {0xBA, 0x47}},
      {"status on an unknown TI", NetMsg(2, SM_MT_STATUS, {81}), {}},
      {"accept on TI 7", smtest::Accept(7), {0x7A, 0x55, 81}},
      {"request with a bad address", {0x4A, 0x44, 6, 1, 0x21}, {0xCA, 0x45, 96}},
      {"not SM", {0x88, 0x41}, {}},
      {"too short", {0x8A}, {}},
  };
  for (const Case& c : cases) {
    got.clear();
    Net(c.msg);
    if (c.answer.empty()) {
      EXPECT_TRUE(Frames().empty()) << c.what;
    } else {
      ASSERT_EQ(Frames().size(), 1u) << c.what;
      EXPECT_EQ(Frames()[0], c.answer) << c.what;
    }
  }
  // With bit 2 of the SIM mode an unknown deactivation gets SM STATUS 81.
  smtest::sim_mode_2 = true;
  got.clear();
  Net(NetMsg(2, SM_MT_DEACT_REQ, {36}));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x2A, 0x55, 81}));
}

TEST_F(Smr, AcceptWithBadMandatoryPartGetsStatus96) {
  ActivatePending(5);
  got.clear();
  Net(smtest::Accept(0, 4));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x0A, 0x55, 96}));
  EXPECT_EQ(State(0), s_sm_ActPen);
}

TEST_F(Smr, NetworkRequestedActivation) {
  smtest::next_nsapi = 9;
  // REQUEST PDP CONTEXT ACTIVATION on TI 4 with an address and APN "ab".
  Net({0x4A, 0x44, 6, 0x01, 0x21, 10, 0, 0, 7, 0x28, 3, 2, 'a', 'b'});
  EXPECT_EQ(v_smr_GmmAttach, 1);
  const Bytes ind = Last(CAPI_SM_PDP_ACT_IND);
  ASSERT_EQ(ind.size(), sizeof(t_PdpAddress) + sizeof(t_Apn) + 1);
  EXPECT_EQ(Bytes(ind.begin(), ind.begin() + 7), (Bytes{6, 1, 0x21, 10, 0, 0, 7}));
  EXPECT_EQ(ind[sizeof(t_PdpAddress)], 2);  // APN length
  EXPECT_EQ(ind.back(), 9);
  EXPECT_EQ(a_smr_TiTable[8 + 4], 9 << 4 | 0);
  // The same request again goes to the same entity, which ignores it.
  Net({0x4A, 0x44, 6, 0x01, 0x21, 10, 0, 0, 7});
  EXPECT_EQ(Of(CAPI_SM_PDP_ACT_IND).size(), 1u);
  // The supervisor's answer runs on the network's transaction, flag 1.
  t_sm_CapiSmPdpActReq q{};
  q.s_PdpAddress = {6, 1, 0x21, {10, 0, 0, 7}};
  q.s_Qos = {1, 3, 4, 2, 31};
  q.v_Nsapi = 9;
  const u8* p = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
  Capi(CAPI_SM_PDP_ACT_REQ, Bytes(p, p + sizeof q - sizeof(t_MsgHeader)));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0][0], 0xCA);
  EXPECT_EQ(Of(MMSM_UNITDATA_REQ)[0].frame_head[GMM_FRAME_TI], 8 + 4);
  EXPECT_EQ(State(0), s_sm_ActPen);
}

TEST_F(Smr, NetworkRequestRefusals) {
  // No NSAPI from the supervisor: insufficient resources.
  smtest::next_nsapi = 255;
  Net({0x4A, 0x44, 2, 0x01, 0x21});
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0xCA, 0x45, 26}));
  // The supervisor refuses: the entity rejects and the TI is freed.
  smtest::next_nsapi = 5;
  got.clear();
  Net({0x4A, 0x44, 2, 0x01, 0x21});
  Capi(CAPI_SM_PDP_ACT_ERR, {5, SM_CAUSE_SELECT_NETWORK, 40});
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0xCA, 0x45, 40}));
  EXPECT_EQ(a_smr_TiTable[8 + 4], SM_NONE);
  EXPECT_EQ(v_smr_NbNsapiActive, 0);
  EXPECT_EQ(Of(CAPI_SM_LAST_PDP_DEACT_IND).size(), 1u);
}

TEST_F(Smr, GprsReleaseEndsEveryContext) {
  // Without a context: no last-context indication.
  Gmm(MMSM_REL_IND, {3});
  EXPECT_EQ(Of(SNSM_REL_IND).size(), 1u);
  EXPECT_EQ(Last(CAPI_SM_REL_IND), (Bytes{SM_CAUSE_SELECT_LOCAL, SM_LOCAL_REL_3}));
  EXPECT_TRUE(Of(CAPI_SM_LAST_PDP_DEACT_IND).empty());
  got.clear();
  Activate(5);
  ASSERT_EQ(State(0), s_sm_Act);
  Gmm(MMSM_REL_IND, {7});
  EXPECT_EQ(Last(CAPI_SM_REL_IND), (Bytes{SM_CAUSE_SELECT_LOCAL, SM_LOCAL_BUSY}));
  EXPECT_EQ(Of(CAPI_SM_LAST_PDP_DEACT_IND).size(), 1u);
  EXPECT_EQ(State(0), s_sm_Idle);
  EXPECT_EQ(v_smr_GmmAttach, 0);
  EXPECT_EQ(smr2_11IsPdpCtxActive(), 0);
  // The entity sent nothing of its own.
  EXPECT_TRUE(Of(SM_FREE_NSAPI_TI_REQ).empty());
  EXPECT_EQ(Of(MMSM_UNITDATA_REQ).size(), 1u);
}

TEST_F(Smr, ForwardingByNsapi) {
  Sndcp(SNSM_ACT_RSP, {7});
  EXPECT_TRUE(HasGd(0xD7010700));
  Capi(CAPI_SM_PDP_DEACT_REQ, {7, SM_CAUSE_SELECT_NETWORK, 36});
  EXPECT_TRUE(HasGd(0xD7010701, DIN_GD_BLOCKING));
  Capi(CAPI_SM_PDP_DEACT_RSP, {});
  EXPECT_TRUE(HasGd(0xD7010C0C));
}

TEST_F(Smr, SndcpStatusGoesToEachEntityOfTheMask) {
  Activate(5);
  Activate(6, 1);
  got.clear();
  t_snsm_StatusReq s{static_cast<u16>(1u << 5 | 1u << 6 | 1u << 9), 1, 2};
  const u8* p = reinterpret_cast<const u8*>(&s);
  Sndcp(SNSM_STATUS_REQ, Bytes(p, p + sizeof s));
  // Both active entities ask the supervisor to deactivate (cause 25).
  EXPECT_EQ(Of(CAPI_SM_PDP_DEACT_IND).size(), 2u);
  EXPECT_TRUE(HasGd(0xD7010B00));
}

TEST_F(Smr, ReceiveNpduNumbersBothWays) {
  Bytes list(GMM_NPDU_LIST, 0);
  const Bytes coded = {5, 0x51, 0x26, 0x34, 0x75, 0x60};
  std::copy(coded.begin(), coded.end(), list.begin());
  Gmm(MMSM_SEQ_IND, list);
  const Bytes ind = Last(SNSM_SEQ_IND);
  EXPECT_EQ(Bytes(ind.begin(), ind.begin() + 7), (Bytes{3, 5, 0x12, 6, 0x34, 7, 0x56}));
  Sndcp(SNSM_SEQ_RSP, {3, 5, 0x12, 6, 0x34, 7, 0x56});
  const Bytes rsp = Last(MMSM_SEQ_RSP);
  EXPECT_EQ(Bytes(rsp.begin(), rsp.begin() + 6), coded);
  // A count past the list's room, or past the message, is refused.
  Sndcp(SNSM_SEQ_RSP, {12});
  Sndcp(SNSM_SEQ_RSP, {3, 5, 0x12});
  EXPECT_EQ(Of(MMSM_SEQ_RSP).size(), 1u);
}

}  // namespace
