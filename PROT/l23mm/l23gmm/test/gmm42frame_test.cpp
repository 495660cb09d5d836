// GMM's process frame and its primitives with MM, the CM router and SM:
// start values, unexpected events, save lists, re-posting, and the answers
// of each state.
#include <gtest/gtest.h>

#include "gmmtest.h"

namespace {

using namespace gmmtest;

class GmmFrame : public GmmTest {};

TEST_F(GmmFrame, BirthAndContextResetValues) {
  EXPECT_EQ(v_gmm_T3314Timeout, 22);
  EXPECT_EQ(v_gmm_GmmState, 255);
  EXPECT_EQ(v_gmm_LastRandom, 0xBABEB1B0u);
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  for (const t_PlmnElmt& e : a_gmm_ForbiddenPlmnList) {
    EXPECT_EQ(e.v_Present, 0);
    EXPECT_EQ(e.a_Plmn[0], 0xFF);
  }
  EXPECT_EQ(v_gmm_T3312Timeout, 0x49);
  EXPECT_EQ(v_gmm_CiphKeySeqGprs, 7);
  EXPECT_EQ(v_gmm_CellIdentity, 0xFFFF);
  EXPECT_EQ(v_gmm_RegState, 7);
  EXPECT_EQ(v_gmm_SentGmmOpe, 255);
  EXPECT_EQ(s_gmm_Ptmsi.a_Ptmsi[0], 0xF4);
  EXPECT_EQ(s_gmm_Rai.a_Lai[3], 0xFF);
  EXPECT_EQ(s_gmm_Rai.a_Lai[4], 0xFE);
  EXPECT_EQ(s_gmm_Rai.v_Rac, 0xFF);
  EXPECT_EQ(State(), s_gmm_Null);
}

// A timer without a row is reported with its operation type and dropped;
// so is a message.
TEST_F(GmmFrame, UnexpectedEventsAreReportedAndDropped) {
  SetState(s_gmm_RegAttachInitiated);
  Expire(T3312);
  EXPECT_TRUE(HasGd(0xD38B11AE));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  SetState(s_gmm_RegNormalService);
  Inject(MMSM_SEQ_RSP, Bytes(18, 0), PROCESS_SMR);
  EXPECT_TRUE(HasGd(0xD38C111C));
  EXPECT_TRUE(got.empty());
}

// In DeregSimReading an LAU request waits for the files: answered in
// DeregNoCellAvailable once both are read.
TEST_F(GmmFrame, SimReadingDefersUntilBothFilesAreRead) {
  card[35] = Bytes(9, 0x11);
  SetState(s_gmm_DeregSimReading);
  Inject(MMGM_LAU_REQ, {}, PROCESS_MM);
  EXPECT_TRUE(Of(MMGM_LAU_REJ).empty());
  RtkEnterRegion();  // both asked before any answer, as from a handler
  gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_KC);
  gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_LOCI);  // not on the card: a read error
  RtkLeaveRegion();
  Run();
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  EXPECT_EQ(v_gmm_SapReq, 0);
  EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{1, 0}));
}

// The first LAU request during an attach waits in the save queue, the
// second is dropped; the one kept is answered after the attach state.
TEST_F(GmmFrame, TwoLauRequestsDuringAnAttachGiveOneAnswer) {
  SetState(s_gmm_RegAttachInitiated);
  Inject(MMGM_LAU_REQ, {}, PROCESS_MM);
  Inject(MMGM_LAU_REQ, {}, PROCESS_MM);
  EXPECT_TRUE(Of(MMGM_LAU_REJ).empty());
  EXPECT_EQ(v_gmm_MmLauPendingReq, 1);
  v_gmm_CauseSelect = 2;
  v_gmm_Cause = 7;
  Inject(MMGM_NO_CELL_IND, {}, PROCESS_MM);  // to DeregNoCellAvailable
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  ASSERT_EQ(Of(MMGM_LAU_REJ).size(), 1u);
  EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{2, 7}));
  EXPECT_EQ(v_gmm_MmLauPendingReq, 0);
}

TEST_F(GmmFrame, LauAnswerPerState) {
  struct Case {
    const t_OperationDescriptor* state;
    u8 cause_select;
    Bytes answer;
  };
  const Case cases[] = {
      {s_gmm_Null, 1, {1, 0}},   {s_gmm_Null, 2, {2, 9}},
      {s_gmm_DeregLimitedService, 1, {1, 9}}, {s_gmm_DeregNoCellAvailable, 2, {1, 0}},
      {s_gmm_DeregAttachNeeded, 2, {1, 3}},  {s_gmm_RegUpdateNeeded, 2, {1, 3}},
      {s_gmm_RegNoCellAvailable, 2, {1, 0}}, {s_gmm_RegImsiDetachInitiated, 2, {2, 9}},
      {s_gmm_RegNormalService, 0, {0, 9}},  // GPRS-only attach: the stored cause
  };
  for (const Case& c : cases) {
    got.clear();
    SetState(c.state);
    v_gmm_CauseSelect = c.cause_select;
    v_gmm_Cause = 9;
    v_gmm_AttachType = 0;
    Inject(MMGM_LAU_REQ, {}, PROCESS_MM);
    EXPECT_EQ(Last(MMGM_LAU_REJ), c.answer) << int(c.cause_select);
  }
  // After a combined attach: the LAI and the TMSI of the accept.
  got.clear();
  SetState(s_gmm_RegNormalService);
  v_gmm_AttachType = 2;
  const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
  std::memcpy(s_gmm_Rai.a_Lai, lai, 5);
  const u8 tmsi[5] = {0xF4, 0xA4, 0xBE, 0xDC, 0x93};
  std::memcpy(s_gmm_Tmsi, tmsi, 5);
  v_gmm_TmsiLen = 5;
  Inject(MMGM_LAU_REQ, {}, PROCESS_MM);
  EXPECT_EQ(Last(MMGM_LAU_CNF), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01, 5, 0xF4, 0xA4, 0xBE, 0xDC, 0x93}));
}

// A re-posted request in DeregAttemptingToAttach during a combined attempt
// in mode I: causes 2 and 9 become 111, and T3311 asks for a repost.
TEST_F(GmmFrame, RepostedLauWhileAttemptingToAttach) {
  SetState(s_gmm_DeregAttemptingToAttach);
  v_gmm_AttachType = 2;
  v_gmm_Nmo = GMM_NMO_I;
  v_gmm_CauseSelect = 2;
  v_gmm_Cause = 9;
  v_gmm_T3311Running = 1;
  v_gmm_MmLauPendingReq = 1;
  Inject(GMGM_MM_LAU_PENDING_REQ, {}, PROCESS_GMM);
  EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{2, 111}));
  EXPECT_EQ(v_gmm_LauRepost, 1);
  EXPECT_EQ(v_gmm_MmLauPendingReq, 0);
}

TEST_F(GmmFrame, RegistrationStateFlagPerState) {
  const std::pair<const t_OperationDescriptor*, u8> cases[] = {
      {s_gmm_Null, 0},          {s_gmm_DeregSuspended, 0},         {s_gmm_RegAttachInitiated, 0},
      {s_gmm_RegNormalService, 1}, {s_gmm_RegAttemptingToUpdateMm, 1}, {s_gmm_RoutingAreaUpdatingInitiated, 1},
      {s_gmm_RegNoCellAvailable, 2}, {s_gmm_RegSuspended, 2},        {s_gmm_RegUpdateNeeded, 2},
  };
  v_gmm_GprsUpdateStatus = GMM_GU1;
  for (const auto& [state, flag] : cases) {
    SetState(state);
    Inject(MMCM_REG_STATE_REQ, {0x39}, PROCESS_CMR);
    EXPECT_EQ(Last(MMCM_REG_STATE_CNF), (Bytes{0x39, GMM_GU1, flag}));
  }
}

TEST_F(GmmFrame, SmEstablishmentAnswerPerState) {
  const std::pair<const t_OperationDescriptor*, u8> rejects[] = {
      {s_gmm_DeregLimitedService, 13}, {s_gmm_DeregNoCellAvailable, 9}, {s_gmm_DeregNoImsi, 1},
      {s_gmm_DeregSuspended, 6},       {s_gmm_DeregInitiated, 7},       {s_gmm_RegLimitedService, 5},
      {s_gmm_RegUpdateNeeded, 9},
  };
  for (const auto& [state, cause] : rejects) {
    SetState(state);
    Inject(MMSM_EST_REQ, {}, PROCESS_SMR);
    EXPECT_EQ(Last(MMSM_EST_REJ), Bytes{cause});
  }
  SetState(s_gmm_Null);
  v_gmm_CauseSelect = 1;
  v_gmm_DetachType = GMM_DETACH_POWER_OFF;
  Inject(MMSM_EST_REQ, {}, PROCESS_SMR);
  EXPECT_EQ(Last(MMSM_EST_REJ), Bytes{8});
  SetState(s_gmm_RegNormalService);
  Inject(MMSM_EST_REQ, {}, PROCESS_SMR);
  EXPECT_EQ(Of(MMSM_EST_CNF).size(), 1u);
  // Re-posted in DeregLimitedService: 5 instead of 13.
  SetState(s_gmm_DeregLimitedService);
  Inject(GMGM_SM_EST_PENDING_REQ, {}, PROCESS_GMM);
  EXPECT_EQ(Last(MMSM_EST_REJ), Bytes{5});
}

// SM's frame: sent cipherable where signalling runs, else handed back to
// SMR with its octets 9 to 11 and released.
TEST_F(GmmFrame, SmFramesSentOrHandedBack) {
  auto frame = [] {
    auto* f = static_cast<u8*>(RtkGetMemory(20));
    std::memset(f, 0, 20);
    f[GMM_FRAME_TI] = 0x80;
    f[GMM_FRAME_PD] = GMM_PD_SM;
    f[GMM_FRAME_MT] = 0x41;
    f[15] = 0x8A;
    f[16] = 0x41;
    return f;
  };
  auto request = [](u8* f) {
    Bytes b(offsetof(t_mmsm_UnitDataReq, v_FrameTrace), 0);
    t_mmsm_UnitDataReq r{};
    r.p_SmPduPtr = f;
    r.v_SmPduLength = 2;
    std::memcpy(b.data(), &r, b.size());
    return b;
  };
  SetState(s_gmm_RegNormalService);
  std::memset(a_gmm_CiphKeyGprs, 0x12, 8);
  v_gmm_CipherAlgo = 1;
  Inject(MMSM_UNITDATA_REQ, request(frame()), PROCESS_SMR);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x8A, 0x41}));
  t_llm_UnitDataReq req;
  std::memcpy(&req, Of(LLM_UNITDATA_REQ)[0].body.data(), offsetof(t_llm_UnitDataReq, v_FrameTrace));
  EXPECT_EQ(req.v_Ciphering, 0);
  EXPECT_EQ(req.v_SAPI, 1);
  EXPECT_EQ(req.v_PeakThPut, 8);
  EXPECT_EQ(smr.data_cnf, (std::vector<Bytes>{{0x80, GMM_PD_SM, 0x41}}));  // LLC confirmed it

  smr.data_cnf.clear();
  SetState(s_gmm_RoutingAreaUpdatingInitiated);
  smr.hold = true;
  Inject(MMSM_UNITDATA_REQ, request(frame()), PROCESS_SMR);
  EXPECT_EQ(smr.data_cnf, (std::vector<Bytes>{{0x80, GMM_PD_SM, 0x41}}));
  EXPECT_EQ(smr.stored, (std::vector<u8>{0x80}));
  EXPECT_EQ(v_gmm_PDPActReqStoredTi, 0x80);
  EXPECT_EQ(Frames().size(), 1u);
}

}  // namespace
