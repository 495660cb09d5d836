// MM's SIM files: the start-up read sequence through SIM access, defaults
// and short answers, write-back, the GSM algorithm and the refreshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mmtest.h"
#include "sapi.h"
#include "upvi.h"

namespace {

using namespace mmtest;

const Bytes kImsi = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // 001010000000001
// The home PLMN of the IMSI (three-digit MNC 010) with LAC 0xFFFE.
const Bytes kHomeNoLai = {0x00, 0x01, 0x10, 0xFF, 0xFE};
const Bytes kLoci = {0xA4, 0xBE, 0xDC, 0x93, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x00, 0x00};

class MmSim : public MmTest {
 protected:
  void SetUp() override {
    MmTest::SetUp();
    card[54] = Bytes(16, 0x21);
    card[55] = {0x00, 0x02};
    card[69] = {0xFF, 0xFF, 0xFF};
    card[57] = kLoci;
    card[51] = {1, 2, 3, 4, 5, 6, 7, 8, 0x02};
    card[56] = {0x02, 0xF6, 0x01, 0xFF, 0xFF, 0xFF, 0x32, 0xF4, 0x05, 0xFF, 0xFF, 0xFF};
    card[27] = {0x02, 0xF8, 0x10, 0xFF, 0xFF, 0xFF};
    card[52] = {0x0A};
  }
  // Index in got of the first message of the kind (with a body byte).
  size_t Where(t_OperationType op, int first = -1) const {
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i].op == op && (first < 0 || (!got[i].body.empty() && got[i].body[0] == first))) return i;
    return got.size();
  }
};

TEST_F(MmSim, StartUpReadSequence) {
  Register(kImsi);
  EXPECT_EQ(Reads(), (std::vector<u8>{54, 55, 69, 57, 51, 56, 27, 52}));
  // The activation follows EF LOCI, towards the last accepted PLMN (the
  // reads go with priority, so they may overtake it).
  const size_t act = Where(RR_ACT_REQ);
  ASSERT_LT(act, got.size());
  EXPECT_LT(Where(MOBI_SAP_BINARY_READ_REQ, 57), act);
  const auto* req = reinterpret_cast<const T_rr_act_req*>(got[act].body.data());
  EXPECT_EQ(req->sel_plmn.mnc, 0x10);
  EXPECT_EQ(req->neighbor_cell[0], 0x21);
  EXPECT_EQ(req->ms_access_control_class[1], 0x02);
  ASSERT_EQ(Of(CAPI_REG_START_IND).size(), 1u);
  EXPECT_EQ(Of(CAPI_REG_START_IND)[0].body, (Bytes{0, 0}));
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
  EXPECT_EQ(v_mma_TimerHplmn, 10);
  EXPECT_EQ(v_mma_ForbPlmnNb, 2);
  EXPECT_EQ(v_mma_CiphKeySeq, 2);
  EXPECT_EQ(std::memcmp(a_mma_Tmsi, kLoci.data(), 4), 0);
  EXPECT_EQ(v_mma_NbOfPreferedPlmn, 2);  // home, then 208/01
  EXPECT_EQ(a_mma_PlmnList[0].mnc, 0x10);
  EXPECT_EQ(a_mma_PlmnList[1].mcc[0], 0x02);
  EXPECT_TRUE(Of(MOBI_SAP_BINARY_UPDATE_REQ).empty());
}

// An answer too short to name its file is a read error of the file asked
// for: the sequence goes on with its default.
TEST_F(MmSim, AnswerWithoutHeaderIsAReadErrorOfTheFileAsked) {
  bare = 57;
  Register(kImsi);
  EXPECT_EQ(Reads(), (std::vector<u8>{54, 55, 69, 57, 51, 56, 27, 52}));
  EXPECT_EQ(Bytes(a_mma_Lai, a_mma_Lai + 5), kHomeNoLai);
  EXPECT_EQ(v_mma_UpdateStatus, MMA_NOT_UPDATED);
  EXPECT_EQ(Of(RR_ACT_REQ).size(), 1u);
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
  EXPECT_FALSE(HasGd(0x0D1F0500, DIN_GD_BLOCKING));
}

TEST_F(MmSim, FilesThatCannotBeReadTakeDefaults) {
  Accessible(54, false);
  Accessible(69, false);
  Accessible(52, false);
  card.erase(51);                      // read error
  card[57] = Bytes(kLoci.begin(), kLoci.begin() + 10);  // short: a read error
  card[56] = {0x02, 0xF6};             // shorter than one entry: none
  Register(kImsi);
  EXPECT_EQ(Reads(), (std::vector<u8>{55, 57, 51, 56, 27}));
  EXPECT_EQ(a_mma_NeighbourCell[0], 0);
  EXPECT_EQ(Bytes(a_mma_Lai, a_mma_Lai + 5), kHomeNoLai);
  EXPECT_EQ(v_mma_UpdateStatus, MMA_NOT_UPDATED);
  EXPECT_EQ(a_mma_CiphKey[0], 0xFF);
  EXPECT_EQ(v_mma_CiphKeySeq, 7);
  EXPECT_EQ(v_mma_ForbPlmnNb, 0);
  EXPECT_EQ(v_mma_TimerHplmn, 5);
  EXPECT_EQ(Of(RR_ACT_REQ).size(), 1u);
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
}

TEST_F(MmSim, UnreadableAccessControlStopsTheSequence) {
  card.erase(55);
  Register(kImsi);
  EXPECT_EQ(Reads(), (std::vector<u8>{54, 55}));
  ASSERT_EQ(Of(CAPI_REG_SIM_ERROR_IND).size(), 1u);
  EXPECT_EQ(Of(CAPI_REG_SIM_ERROR_IND)[0].body, (Bytes{55, 0x47, 0x94, 0x04}));
  EXPECT_EQ(State(), s_mm_UpdinfReading);
}

TEST_F(MmSim, LociWithLac0AndSearchPeriod) {
  Bytes loci = kLoci;
  loci[7] = loci[8] = 0;
  card[57] = loci;
  card[52] = {0x90};
  Register(kImsi);
  EXPECT_EQ(Bytes(a_mma_Lai, a_mma_Lai + 5), kHomeNoLai);
  EXPECT_EQ(Bytes(a_mma_LaiOnSim, a_mma_LaiOnSim + 5), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x00}));
  EXPECT_EQ(v_mma_TimerHplmn, 5);
}

TEST_F(MmSim, WritesOnlyWhatChanged) {
  Register(kImsi);
  got.clear();
  mma10_05UpdSimIfPresent();
  Run();
  EXPECT_TRUE(Of(MOBI_SAP_BINARY_UPDATE_REQ).empty());
  // A new status: EF LOCI written with TMSI, LAI, T3212 byte and status.
  v_mma_UpdateStatus = MMA_NOT_UPDATED;
  v_mma_LocupdTime = 0;
  mma10_05UpdSimIfPresent();
  Run();
  ASSERT_EQ(Of(MOBI_SAP_BINARY_UPDATE_REQ).size(), 1u);
  const Bytes w = Of(MOBI_SAP_BINARY_UPDATE_REQ)[0].body;
  EXPECT_EQ(w[0], 57);
  u16 n = 0;
  std::memcpy(&n, &w[2], 2);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(Bytes(w.begin() + 4, w.end()), (Bytes{0xA4, 0xBE, 0xDC, 0x93, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x00, 0x01}));
  got.clear();
  mma10_05UpdSimIfPresent();
  Run();
  EXPECT_TRUE(Of(MOBI_SAP_BINARY_UPDATE_REQ).empty());
  // A SIM toolkit refresh in progress: nothing is written.
  v_mma_UpdateStatus = MMA_LA_NOT_ALLOWED;
  v_mma_ChkStkRefreshStart = 1;
  mma10_05UpdSimIfPresent();
  Run();
  EXPECT_TRUE(Of(MOBI_SAP_BINARY_UPDATE_REQ).empty());
}

TEST_F(MmSim, ForbiddenPlmnsGoToTheSimFourAtMost) {
  v_mma_ForbPlmnNb = 6;
  for (u8 i = 0; i < 6; ++i) a_mma_ForbPlmn[i] = {{0x02, 0xF6}, static_cast<u8>(i + 1)};
  mma6_19SendBinaryUpdateReq(56);
  v_mma_ForbPlmnNb = 2;
  mma6_19SendBinaryUpdateReq(56);
  Run();
  const auto w = Of(MOBI_SAP_BINARY_UPDATE_REQ);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(Bytes(w[0].body.begin() + 4, w[0].body.end()),
            (Bytes{0x02, 0xF6, 3, 0x02, 0xF6, 4, 0x02, 0xF6, 5, 0x02, 0xF6, 6}));
  EXPECT_EQ(Bytes(w[1].body.begin() + 4, w[1].body.end()),
            (Bytes{0x02, 0xF6, 1, 0x02, 0xF6, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // No write access: nothing.
  got.clear();
  a_upv_StatusOfFile[56].v_AccessWrite = UPV_AC_NEVER;
  mma6_19SendBinaryUpdateReq(56);
  Run();
  EXPECT_TRUE(Of(MOBI_SAP_BINARY_UPDATE_REQ).empty());
}

TEST_F(MmSim, GsmAlgorithmAnswersTheNetwork) {
  Register(kImsi);
  got.clear();
  SetState(s_mm_WaitNetCmd);
  const Bytes auth = {0x05, 0x12, 0x00, 0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2,
                      0xA9, 0xCD, 0xC4, 0x88, 0x75, 0x6D, 0x6C, 0xB9};
  Input(RR_DATA_IND, Cat({{0, static_cast<u8>(auth.size())}, auth}));
  mma3_12StCiphKeySeq();
  mma6_07CreateRunGsmAlgReq();
  Run();
  const auto run = Of(MOBI_SAP_RUN_GSM_ALGO_REQ);
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].body[0], 3);
  EXPECT_EQ(Bytes(run[0].body.begin() + 1, run[0].body.begin() + 17), Bytes(auth.begin() + 3, auth.end()));
  ASSERT_EQ(Of(RR_DATA_REQ).size(), 1u);
  EXPECT_EQ(Of(RR_DATA_REQ)[0].body, (Bytes{0, 6, 0x05, 0x14, 0x0E, 0x79, 0x6D, 0x40}));
  ASSERT_EQ(Of(RR_NEW_LA_PARAM_REQ).size(), 1u);
  const Bytes la = Of(RR_NEW_LA_PARAM_REQ)[0].body;
  EXPECT_EQ(la[5], 0);                                    // the new CKSN
  EXPECT_EQ(la[6], 0x2C);                                 // Kc of the stand-in
  ASSERT_EQ(Of(MOBI_SAP_BINARY_UPDATE_REQ).size(), 1u);  // EF Kc
  EXPECT_EQ(Of(MOBI_SAP_BINARY_UPDATE_REQ)[0].body[0], 51);
  // An algorithm failure goes to the supervisor; no response.
  got.clear();
  Inject(MOBI_SAP_RUN_GSM_ALGO_ERR, {3, 0x47, 0x98, 0x62}, PROCESS_SAP);
  EXPECT_EQ(Of(CAPI_REG_SIM_ERROR_IND)[0].body, (Bytes{3, 0x47, 0x98, 0x62}));
  EXPECT_TRUE(Of(RR_DATA_REQ).empty());
  Inject(MOBI_SAP_BINARY_UPDATE_ERR, {99, 0x47, 0x98, 0x62}, PROCESS_SAP);
  EXPECT_TRUE(HasGd(0x0D0A1663, DIN_GD_BLOCKING));
}

TEST_F(MmSim, FullRefreshDuringConnections) {
  const Bytes refresh = Cat({{1, 0, 2, 0, 0}, Var(kImsi), Var({})});
  // In a call it is refused with 42.
  SetState(s_mm_MmConActive);
  Input(CAPI_REG_SIM_REFRESH_REQ, refresh, PROCESS_SPN);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = p_mma_InFsmMsgPtr;
  mma10_27CapiRejectSimRefreshReq(&o);
  Run();
  EXPECT_EQ(Last(CAPI_REG_START_IND), (Bytes{0x41, 42}));
  // Waiting for an MM connection: 41.
  SetState(s_mm_WaitRrConMmCon);
  Inject(CAPI_REG_SIM_REFRESH_REQ, refresh);
  EXPECT_EQ(Last(CAPI_REG_START_IND), (Bytes{0x41, 41}));
  // During an IMSI detach: refused with 41, kept and replayed once the
  // connection has ended.
  SetState(s_mm_WaitRrConImsiDet);
  Inject(CAPI_REG_SIM_REFRESH_REQ, refresh);
  EXPECT_EQ(Last(CAPI_REG_START_IND), (Bytes{0x41, 41}));
  SetState(s_mm_WaitNetRelease);
  v_mma_UpdateStatus = MMA_UPDATED;
  Inject(RR_ACT_REJ, Bytes(sizeof(T_rr_act_rej), 0), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_ImsiDetachPending);  // replayed in the idle state that follows
  ASSERT_EQ(Of(MMGM_DETACH_REQ).size(), 1u);
  EXPECT_EQ(Of(MMGM_DETACH_REQ)[0].body, (Bytes{5, 1, 4}));
  EXPECT_EQ(v_mma_ChkRefreshPending, 1);
}

TEST_F(MmSim, FullRefreshInIdleRestartsRegistration) {
  Register(kImsi);
  SetState(s_mm_IdleUpdated);
  got.clear();
  Inject(CAPI_REG_SIM_REFRESH_REQ, Cat({{1, 0, 2, 0, 0}, Var(kImsi), Var({})}));
  EXPECT_EQ(State(), s_mm_ImsiDetachPending);
  EXPECT_EQ(Of(RR_DEACT_REQ).size(), 1u);
  Inject(MMGM_DETACH_CNF, {5}, PROCESS_GMM);
  EXPECT_EQ(Reads(), (std::vector<u8>{54, 55, 69, 57, 51, 56, 27, 52}));
  ASSERT_EQ(Of(RR_ACT_REQ).size(), 1u);
  EXPECT_EQ(LastAct().sel_plmn.mnc, 0x10);
  EXPECT_EQ(v_mma_RefreshInProgress, 0);  // the activation towards the home PLMN took it
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
}

TEST_F(MmSim, PartialRefreshOfTheSearchPeriod) {
  Register(kImsi);
  SetState(s_mm_IdleUpdated);
  v_mma_UpdateStatus = MMA_UPDATED;
  got.clear();
  card[52] = {0x02};
  Inject(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, {0x01, 0x00, 0x00});
  EXPECT_EQ(Reads(), (std::vector<u8>{52}));
  EXPECT_EQ(v_mma_TimerHplmn, 2);
  EXPECT_EQ(State(), s_mm_IdleUpdated);
  EXPECT_EQ(Last(CAPI_REG_START_IND), (Bytes{0, 0}));
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).size(), 1u);
  EXPECT_EQ(v_mma_ChkTmmaHplmnRunning, 1);
  // Refused where no refresh may run now.
  SetState(s_mm_WaitRrConMmCon);
  Inject(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, {0x01, 0x00, 0x00});
  EXPECT_EQ(Last(CAPI_REG_START_IND), (Bytes{0x41, 41}));
}

}  // namespace
