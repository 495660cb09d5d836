// The LLC entities' states, XID exchange, establishment, release and UI
// service, against SNDCP's primitives and a scripted network LLC.
#include <gtest/gtest.h>

#include <cstring>

#include "lletest.h"

namespace {

using namespace lletest;

class Lle : public LleTest {
 protected:
  void SetUp() override {
    LleTest::SetUp();
    Assign();
  }
  // Body of a primitive to SNDCP.
  template <typename B>
  static B Body(const Sent& s) {
    B b{};
    std::memcpy(&b, s.body.data(), std::min(s.body.size(), sizeof b));
    return b;
  }
  std::vector<u8> LlmStatuses() const {
    std::vector<u8> v;
    for (const Sent& s : Of(LLM_STATUS_IND)) v.push_back(s.body[0]);
    return v;
  }
};

// XID field: type 11 (3 octets or fewer), then the own limits.
// What an answer adds for the default limits above the mobile's (SAPI 3).
const Bytes kLowered = {0x1A, 0x02, 0xF8, 0x1E, 0x00, 0xBE, 0x22, 0x00, 0xBE, 0x25, 0x04, 0x29, 0x04};
const Bytes kOwnLimits = {0x16, 0x02, 0xF8, 0x1A, 0x02, 0xF8, 0x1E, 0x00, 0xBE,
                          0x22, 0x00, 0xBE, 0x25, 0x04, 0x29, 0x04};

TEST_F(Lle, AssignmentEntersAdmAndUnassignmentRestoresTheDefaults) {
  for (u8 sapi : {3, 5, 9, 11}) EXPECT_EQ(State(sapi), s_ll_ADM);
  Ctx(5).a_L2ParameterCurrentValue[LLC_XID_N201_I] = 760;
  t_llm_AssignReq a{};
  const u8* p = reinterpret_cast<const u8*>(&a);
  Rtk05_10SendFilledMsgToProcess(
      l3proctest::NewMessage(LLM_ASSIGN_REQ, Bytes(p, p + sizeof a), PROCESS_GMM, PROCESS_LLM));
  Run();
  EXPECT_EQ(State(5), s_ll_TLLIUnassigned);
  EXPECT_EQ(Ctx(5).a_L2ParameterCurrentValue[LLC_XID_N201_I], 1503u);
  // An assignment while assigned is LLM's fault.
  ToLle(3, LLE_ASSIGN_REQ, {LL_ASSIGNMENT}, PROCESS_LLM);
  ToLle(3, LLE_ASSIGN_REQ, {LL_ASSIGNMENT}, PROCESS_LLM);
  EXPECT_TRUE(HasGd(LL_GD(3, 6, 1), DIN_GD_BLOCKING));
}

TEST_F(Lle, OwnEstablishmentSendsSabmWithTheLayer3BlockAndOwnLimits) {
  XidReq(3, LL_ESTABLISH_REQ, {0xAA, 0xBB});
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  ASSERT_EQ(Frames().size(), 1u);
  Bytes want = {0x03, 0xF7, 0x2E, 0xAA, 0xBB};
  want.insert(want.end(), kOwnLimits.begin(), kOwnLimits.end());
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs(want));
  // UA with F = 1 and a layer-3 block: confirmed, ABM, limits applied.
  got.clear();
  Deliver(U(3, false, 0xF6, {0x2D, 0x77}));
  EXPECT_EQ(State(3), s_ll_ABM);
  ASSERT_EQ(Of(LL_ESTABLISH_CNF).size(), 1u);
  const auto c = Body<t_ll_EstablishCnf>(Of(LL_ESTABLISH_CNF)[0]);
  EXPECT_EQ(c.v_SAPI, 3);
  EXPECT_EQ(c.v_N201U, 760);
  EXPECT_EQ(c.v_N201I, 760);
  ASSERT_EQ(c.v_L3XIDLgth, 1);
  EXPECT_EQ(c.v_L3XID[0], 0x77);
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_KU], 4u);
  EXPECT_NE(Ctx(3).p_AckMode, nullptr);
}

TEST_F(Lle, UnansweredSabmGoesFourTimesThenTheLinkIsReleased) {
  struct Case {
    bool invalid_ua;
    u8 cause;
  };
  for (const Case k : {Case{false, LL_NO_PEER_RSP}, Case{true, LL_INVALID_XID_RSP}}) {
    got.clear();
    XidReq(3, LL_ESTABLISH_REQ, {});
    // A UA naming a parameter twice is invalid: waited for, not applied.
    if (k.invalid_ua) Deliver(U(3, false, 0xF6, {0x2C, 0x25, 0x04, 0x25, 0x04}));
    EXPECT_EQ(State(3), s_ll_LocalEstablish);
    AdvanceMs(4400);
    EXPECT_EQ(Frames().size(), 1u);  // SAPI 3: T200 5 s, started for 4.5 s
    AdvanceMs(200);
    EXPECT_EQ(Frames().size(), 2u);
    AdvanceMs(3 * 4600);
    EXPECT_EQ(Frames().size(), 4u);
    for (const Frame& f : Frames()) EXPECT_EQ(f.d.v_Type, LL_SABM_FRAME);
    EXPECT_EQ(State(3), s_ll_ADM);
    ASSERT_EQ(Of(LL_RELEASE_IND).size(), 1u);
    EXPECT_EQ(Body<t_ll_ReleaseInd>(Of(LL_RELEASE_IND)[0]).v_ReleaseCause, k.cause);
    EXPECT_EQ(LlmStatuses(), std::vector<u8>{LL_NO_RSP_TO_SABM});
  }
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Lle, T200StartsWhenRlcReportsTheCommandSentAndFollowsTheSapi) {
  g_HoldCompletion = true;
  XidReq(5, LL_ESTABLISH_REQ, {});
  AdvanceMs(20000);
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Ctx(5).v_SABMCmdState, LL_SABM_SEND);
  CompleteHeld();
  g_HoldCompletion = false;
  got.clear();
  AdvanceMs(9400);  // SAPI 5: 10 s, started for 9.5 s
  EXPECT_TRUE(Frames().empty());
  AdvanceMs(200);
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(Lle, NetworkSabmIsIndicatedAndAnsweredByUaOnSndcpsResponse) {
  for (const auto* from : {s_ll_ADM, s_ll_ABM}) {
    if (from == s_ll_ABM) Establish(9);
    got.clear();
    Deliver(U(9, true, 0xF7, {0x0E, 0x00, 0x64}));  // T200 10 s, no layer-3 block
    EXPECT_EQ(State(9), s_ll_RemoteEstablish);
    ASSERT_EQ(Of(LL_ESTABLISH_IND).size(), 1u);
    EXPECT_EQ(Body<t_ll_EstablishInd>(Of(LL_ESTABLISH_IND)[0]).v_L3XIDLgth, LL_NO_L3XID);
    EXPECT_EQ(LlmStatuses(), std::vector<u8>{LL_REESTABLISH});
    EXPECT_TRUE(Frames().empty());
    XidReq(9, LL_ESTABLISH_RSP, {}, true);
    EXPECT_EQ(State(9), s_ll_ABM);
    // UA, F = 1, answering T200 and lowering what the mobile cannot take.
    ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
    const Frame f = Parse(Of(GRR_DATA_REQ)[0].frame);
    EXPECT_EQ(f.d.v_Type, LL_UA_FRAME);
    EXPECT_EQ(f.d.v_PF, 1);
    EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame[0], 0x49);
    EXPECT_EQ(Bytes(f.info.begin(), f.info.begin() + 3), (Bytes{0x0E, 0x00, 0x64}));
    EXPECT_EQ(Ctx(9).a_L2ParameterCurrentValue[LLC_XID_T200], 100u);
  }
}

TEST_F(Lle, PeerSabmDuringOwnLayer3SabmIsIgnored) {
  XidReq(3, LL_ESTABLISH_REQ, {0x01});
  Deliver(U(3, true, 0xF7, {0x2D, 0x55}));
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  EXPECT_TRUE(Of(LL_ESTABLISH_IND).empty());
  Deliver(U(3, false, 0xF6, {0x2C}));
  EXPECT_EQ(State(3), s_ll_ABM);
  EXPECT_EQ(Of(LL_ESTABLISH_CNF).size(), 1u);
}

TEST_F(Lle, UaOfTheWrongKindOrWithoutFinalBitEstablishesNothing) {
  XidReq(3, LL_ESTABLISH_REQ, {});
  Deliver(U(3, false, 0xF6, {}));  // no layer-3 block for a layer-3 SABM
  Deliver(U(3, false, 0xE6, {0x2C}));  // F = 0
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  EXPECT_EQ(LlmStatuses(), (std::vector<u8>{LL_UNSOLICITED_UA, LL_UNSOLICITED_UA}));
  // A late UA in ADM is reported, not fatal.
  Deliver(U(3, false, 0xF6, {0x2C}));
  EXPECT_EQ(State(3), s_ll_ABM);
  ToLle(3, LL_RELEASE_REQ);
  Deliver(U(3, false, 0xF6, {0x2C}));
  EXPECT_EQ(State(3), s_ll_ADM);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Lle, ReleaseAndReestablishmentInAbm) {
  Establish(3);
  Deliver(U(3, true, 0xF4));  // DISC, P = 1
  EXPECT_EQ(State(3), s_ll_ADM);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs({0x43, 0xF6}));
  EXPECT_EQ(Body<t_ll_ReleaseInd>(Of(LL_RELEASE_IND)[0]).v_ReleaseCause, LL_NORMAL_RELEASE);
  EXPECT_EQ(Ctx(3).p_AckMode, nullptr);
  // DM with F = 0 in ABM: the entity re-establishes without layer-3 block.
  Establish(3);
  Deliver(U(3, false, 0x01 | 0xE0));
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0].d.v_Type, LL_SABM_FRAME);
  EXPECT_EQ(Frames()[0].info, Bytes());  // limits already the mobile's
  EXPECT_EQ(LlmStatuses(), std::vector<u8>{LL_REESTABLISH});
  // Its UA waits for SNDCP's response.
  Deliver(U(3, false, 0xF6));
  EXPECT_EQ(Of(LL_ESTABLISH_IND).size(), 1u);
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  XidReq(3, LL_ESTABLISH_RSP, {}, true);
  EXPECT_EQ(State(3), s_ll_ABM);
}

TEST_F(Lle, FramesOutsideAbmAreAnsweredOrDropped) {
  Deliver(I(5, 0, 0, 1, RR, {1, 2, 3}));
  Deliver(U(5, true, 0xF4));  // DISC P = 1 in ADM
  ASSERT_EQ(Frames().size(), 2u);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs({0x45, 0xE1}));  // DM F = 0
  EXPECT_EQ(Of(GRR_DATA_REQ)[1].frame, WithFcs({0x45, 0xF1}));  // DM F = P
  got.clear();
  XidReq(5, LL_ESTABLISH_REQ, {});
  got.clear();
  Deliver(S(5, 0, 1, RR));
  EXPECT_TRUE(Frames().empty());
  // DISC while establishing: DM F = 1; the following DM F = 1 is a normal release.
  Deliver(U(5, true, 0xF4));
  Deliver(U(5, false, 0xF1));
  EXPECT_EQ(State(5), s_ll_ADM);
  EXPECT_EQ(Body<t_ll_ReleaseInd>(Of(LL_RELEASE_IND)[0]).v_ReleaseCause, LL_NORMAL_RELEASE);
}

TEST_F(Lle, OwnXidExchange) {
  // A second request while the first runs is ignored.
  XidReq(3, LL_XID_REQ, {0x10});
  XidReq(3, LL_XID_REQ, {0x20});
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame[1], 0xFB);
  EXPECT_EQ(Frames()[0].info[0], 0x2D);
  EXPECT_EQ(Frames()[0].info[1], 0x10);
  // A response without layer-3 block answers a layer-3 command wrongly: not applied.
  Deliver(U(3, false, 0xFB, {0x16, 0x01, 0x90}));
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_N201_U], 500u);
  EXPECT_TRUE(Of(LL_XID_CNF).empty());
  Deliver(U(3, false, 0xFB, {0x16, 0x01, 0x90, 0x2D, 0x11}));
  ASSERT_EQ(Of(LL_XID_CNF).size(), 1u);
  const auto c = Body<t_ll_XidCnf>(Of(LL_XID_CNF)[0]);
  EXPECT_EQ(c.v_N201U, 400);
  EXPECT_EQ(c.v_N201I, 760);
  EXPECT_EQ(c.v_L3XIDLgth, 1);
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_N201_U], 400u);
  EXPECT_EQ(Ctx(3).v_PollExchange, 0);
  // Nothing left to propose and no layer-3 block: confirmed at once.
  got.clear();
  for (u8 t : {LLC_XID_N201_U, LLC_XID_N201_I, LLC_XID_MD, LLC_XID_MU, LLC_XID_KD, LLC_XID_KU})
    Ctx(5).a_L2ParameterCurrentValue[t] = a_llm_MaxSupportedParameterValue[t];
  XidReq(5, LL_XID_REQ, {}, true);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Of(LL_XID_CNF).size(), 1u);
}

// The network's command crossing the own one: one with a layer-3 block
// reaches SNDCP and is answered while the own command still waits for its
// response; one with layer-2 parameters only is ignored.
TEST_F(Lle, NetworkXidWithALayer3BlockIsAnsweredDuringTheOwnExchange) {
  XidReq(3, LL_XID_REQ, {0x10});
  ASSERT_EQ(Frames().size(), 1u);
  got.clear();
  Deliver(U(3, true, 0xFB, {0x0E, 0x00, 0x64}));
  EXPECT_TRUE(Frames().empty());
  EXPECT_TRUE(Of(LL_XID_IND).empty());
  Deliver(U(3, true, 0xFB, {0x2E, 0x01, 0x02}));
  EXPECT_TRUE(Frames().empty());
  ASSERT_EQ(Of(LL_XID_IND).size(), 1u);
  EXPECT_EQ(Body<t_ll_XidInd>(Of(LL_XID_IND)[0]).v_L3XIDLgth, 2);
  XidReq(3, LL_XID_RSP, {0x09});
  ASSERT_EQ(Frames().size(), 1u);
  Bytes want = {0x43, 0xFB};  // the defaults above this mobile's limits lowered, SNDCP's answer
  want.insert(want.end(), kLowered.begin(), kLowered.end());
  want.insert(want.end(), {0x2D, 0x09});
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs(want));
  EXPECT_EQ(Ctx(3).v_PollExchange, 1);
  EXPECT_TRUE(Of(LL_XID_CNF).empty());
  // The own command's response still ends the own exchange.
  Deliver(U(3, false, 0xFB, {0x16, 0x01, 0x90, 0x2D, 0x11}));
  ASSERT_EQ(Of(LL_XID_CNF).size(), 1u);
  EXPECT_EQ(Body<t_ll_XidCnf>(Of(LL_XID_CNF)[0]).v_N201U, 400);
  EXPECT_EQ(Ctx(3).v_PollExchange, 0);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Lle, UnansweredXidIsRepeatedThenReported) {
  Establish(3);
  XidReq(3, LL_XID_REQ, {});
  AdvanceMs(4 * 4600);
  EXPECT_EQ(Frames().size(), 4u);
  EXPECT_EQ(LlmStatuses(), std::vector<u8>{LL_NO_RSP_TO_XID});
  EXPECT_EQ(Body<t_ll_ReleaseInd>(Of(LL_RELEASE_IND)[0]).v_ReleaseCause, LL_NO_PEER_RSP);
  EXPECT_EQ(State(3), s_ll_ADM);
}

TEST_F(Lle, NetworkXidCommands) {
  // Only T200: answered at once, echoing it.
  Deliver(U(3, true, 0xFB, {0x0E, 0x00, 0x64}));
  ASSERT_EQ(Frames().size(), 1u);
  Bytes want = {0x43, 0xFB, 0x0E, 0x00, 0x64};
  want.insert(want.end(), kLowered.begin(), kLowered.end());
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs(want));
  EXPECT_TRUE(Of(LL_XID_IND).empty());
  // A layer-3 block: the answer waits for SNDCP's.
  got.clear();
  Deliver(U(3, true, 0xFB, {0x0E, 0x00, 0x32, 0x2E, 0x01, 0x02}));
  EXPECT_TRUE(Frames().empty());
  ASSERT_EQ(Of(LL_XID_IND).size(), 1u);
  EXPECT_EQ(Body<t_ll_XidInd>(Of(LL_XID_IND)[0]).v_L3XIDLgth, 2);
  XidReq(3, LL_XID_RSP, {0x09});
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs({0x43, 0xFB, 0x0E, 0x00, 0x32, 0x2D, 0x09}));
  // An N201-U decrease: SNDCP is told, the answer and the new value wait for it.
  got.clear();
  Deliver(U(3, true, 0xFB, {0x16, 0x01, 0x2C}));
  EXPECT_TRUE(Frames().empty());
  ASSERT_EQ(Of(LL_XID_IND).size(), 1u);
  EXPECT_EQ(Body<t_ll_XidInd>(Of(LL_XID_IND)[0]).v_N201U, 300);
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_N201_U], 500u);
  XidReq(3, LL_XID_RSP, {}, true);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs({0x43, 0xFB, 0x16, 0x01, 0x2C}));
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_N201_U], 300u);
  // A late answer of SNDCP is reported, not fatal.
  XidReq(3, LL_XID_RSP, {}, true);
  EXPECT_TRUE(HasGd(LL_GD(2, 2, 1)));
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Lle, XidResetResetsTheEntity) {
  Establish(3);
  Deliver(U(3, true, 0xFB, {0x30, 0x0E, 0x00, 0x64}));  // Reset, T200
  EXPECT_EQ(State(3), s_ll_ADM);
  EXPECT_EQ(Ctx(3).p_AckMode, nullptr);
  ASSERT_EQ(Of(LL_RESET_IND).size(), 1u);
  EXPECT_EQ(Of(LL_RESET_IND)[0].body[0], 3);
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_T200], 100u);
  EXPECT_EQ(Ctx(3).a_L2ParameterCurrentValue[LLC_XID_KU], 4u);  // default 16, lowered in the answer
  ASSERT_EQ(Frames().size(), 1u);
  Bytes want = {0x43, 0xFB, 0x0E, 0x00, 0x64};
  want.insert(want.end(), kLowered.begin(), kLowered.end());
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame, WithFcs(want));
}

TEST_F(Lle, UplinkUI) {
  Assign(LL_GEA_1);
  const Bytes pdu = {0x61, 0x62, 0x63, 0x64, 0x65};
  UnitDataReq(9, pdu, LL_RLC_ACK_MODE);
  UnitDataReq(9, pdu, LL_RLC_UNACK_MODE);
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  ASSERT_EQ(Of(GRR_UNITDATA_REQ).size(), 1u);
  const Frame a = Parse(Of(GRR_DATA_REQ)[0].frame), b = Parse(Of(GRR_UNITDATA_REQ)[0].frame);
  EXPECT_EQ(a.d.v_NU, 0);
  EXPECT_EQ(b.d.v_NU, 1);
  EXPECT_EQ(a.d.v_E, 1);  // UI ciphering on
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].body[offsetof(t_rlu_GrrDataReq, v_EstabCause) - sizeof(t_MsgHeader)],
            RLU_CAUSE_USER_DATA);
  // Held while suspended, sent in order on resumption.
  got.clear();
  ToLle(9, LLE_SUSPEND_REQ, {}, PROCESS_LLM);
  UnitDataReq(9, {1}, LL_RLC_ACK_MODE);
  UnitDataReq(9, {2}, LL_RLC_UNACK_MODE);
  EXPECT_TRUE(Frames().empty());
  ToLle(9, LLE_RESUME_REQ, {}, PROCESS_LLM);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].op, GRR_DATA_REQ);
  EXPECT_EQ(got[1].op, GRR_UNITDATA_REQ);
  EXPECT_EQ(Parse(got[0].frame).d.v_NU, 2);
  EXPECT_EQ(Parse(got[1].frame).d.v_NU, 3);
}

TEST_F(Lle, DownlinkUI) {
  const u32 before = Pool25Free();
  auto ui = [](u16 nu) {
    Bytes f = {0x09, 0, 0, 0x11, 0x22};
    llc01_WriteUIControl(&f[1], nu, 0, 1);
    return WithFcs(f);
  };
  Deliver(ui(7));
  Deliver(ui(7));  // duplicate
  ASSERT_EQ(Of(LL_UNITDATA_IND).size(), 1u);
  EXPECT_EQ(Of(LL_UNITDATA_IND)[0].frame, (Bytes{0x11, 0x22}));
  // Dropped while the local receiver is busy.
  ToLle(9, LLE_SEND_RNR_REQ, {}, PROCESS_LLM);
  Deliver(ui(8));
  ToLle(9, LLE_SEND_RR_REQ, {}, PROCESS_LLM);
  Deliver(ui(9), false);  // RLC unacknowledged mode
  ASSERT_EQ(Of(LL_UNITDATA_IND).size(), 2u);
  // Only UI and XID in RLC unacknowledged mode.
  Deliver(U(9, true, 0xF4), false);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(State(9), s_ll_ADM);
  EXPECT_EQ(Pool25Free(), before);
}

TEST_F(Lle, CipheredDownlinkUIIsDecipheredWithTheMatchedRecord) {
  Assign(LL_GEA_1);
  u16 kc[4];
  for (int i = 0; i < 4; ++i) kc[i] = static_cast<u16>(kKc[6 - 2 * i] << 8 | kKc[7 - 2 * i]);
  Bytes f = {0x09, 0, 0, 0x31, 0x32, 0x33};
  llc01_WriteUIControl(&f[1], 4, 1, 1);  // E = 1, N(U) 4
  f = WithFcs(f);
  const u32 input = (9u << 27 | 0x80000000u) + 4;  // IOV-UI 0
  for (size_t i = 3; i < f.size(); ++i) f[i] ^= Stream(kc, input, static_cast<u32>(i - 3));
  Deliver(f);
  ASSERT_EQ(Of(LL_UNITDATA_IND).size(), 1u);
  EXPECT_EQ(Of(LL_UNITDATA_IND)[0].frame, (Bytes{0x31, 0x32, 0x33}));
}

TEST_F(Lle, MalformedFramesGetFrmrAndReestablishInAbm) {
  Establish(11);
  Deliver(WithFcs({0x0B, 0x81, 0x00, 0x00}));  // RR of 7 octets
  ASSERT_EQ(Frames().size(), 2u);
  EXPECT_EQ(Frames()[0].d.v_Type, LL_FRMR_FRAME);
  EXPECT_EQ(Frames()[0].info.back(), LLC_W1 | LLC_W4);
  EXPECT_EQ(Frames()[1].d.v_Type, LL_SABM_FRAME);
  EXPECT_EQ(State(11), s_ll_LocalEstablish);
  EXPECT_EQ(LlmStatuses(), (std::vector<u8>{LL_FRMR, LL_REESTABLISH}));
}

TEST_F(Lle, UnexpectedRequestsLoseNoBuffer) {
  const u32 before = Pool24Free();
  ToLle(3, LLE_ASSIGN_REQ, {LL_UNASSIGNMENT}, PROCESS_LLM);
  DataReq(3, 100, 1);  // unassigned
  ToLle(3, LLE_ASSIGN_REQ, {LL_ASSIGNMENT}, PROCESS_LLM);
  DataReq(3, 100, 2);  // ADM
  EXPECT_EQ(Pool24Free(), before);
  EXPECT_FALSE(AnyBlocking());
}

}  // namespace
