// GPRS attach: MM's attach request and the SIM reading, the cells MM
// reports, and the attach with its accepts, rejects, retries and failures.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"

namespace {

using namespace gmmtest;

// Drives GMM from MM's attach request, or from a cell that lets the attach start, to its outcome,
// and checks the state, the frames sent, the primitives to the neighbours and the stored SIM
// files. Tests that need a running attach call Attaching first; it empties got, so later counts
// cover only what the test provokes. Accept builds the network's answer and InjectFrame delivers
// it. GMM keeps its state in globals that tests also write directly, so a loop has to restore what
// one pass changed. Outcomes that pass through s_gmm_Pause appear only after Ticks and Run.
class GmmAttach : public GmmTest {
 protected:
  void SetUp() override {
    GmmTest::SetUp();
    // Eight key octets followed by the key sequence number, here 3. Entry 36 holds the P-TMSI in
    // octets 0 to 3, its signature in octets 4 to 6 and the update status in the last octet; the
    // checks below index it that way.
    card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 3};
    card[36] = kLoci;
  }
  // GMM attaching in RegAttachInitiated on the cell of kRai, the request
  // sent and confirmed: service 0 GPRS, 2 combined.
  void Attaching(u8 service, u8 nmo = GMM_NMO_I) {
    // Everything from here to SetState must precede CellInd, because the cell indication starts
    // the attach and uses what it finds. gtest's ASSERT macros return from the enclosing function,
    // so this helper has to stay void.
    Reset();
    // Copies a fixed 14 octets, so kLoci must be at least that long.
    std::memcpy(&s_gmm_SapGloci, kLoci.data(), 14);
    s_gmm_Ptmsi = {{0xF4, 0x12, 0x34, 0x56, 0x78}};
    v_gmm_GprsUpdateStatus = GMM_GU1;
    v_gmm_ReqService = service;
    SetState(s_gmm_DeregNoCellAvailable);
    CellInd(Cell(kRai, 1, nmo));
    ASSERT_EQ(State(), s_gmm_RegAttachInitiated);
    ASSERT_EQ(v_gmm_T3310Running, 1);
    got.clear();
  }
  // The options are appended unchanged, so each test picks its own optional elements. Accept(1,
  // kRai, {0x25, 16}) gives 08 02 01 49 04, the area identity, then 25 10.
  static Bytes Accept(u8 result, const Bytes& rai, const Bytes& options) {
    return Cat({{0x08, 0x02, result, 0x49, 0x04}, rai, options});
  }
};

TEST_F(GmmAttach, AttachFromNullReadsTheSimOnceAndWaitsForACell) {
  Inject(MMGM_ATTACH_REQ, {0, 255}, PROCESS_MM);
  std::vector<u8> reads;
  for (const Received& r : Of(MOBI_SMM_BINARY_READ_REQ)) reads.push_back(r.body.at(0));
  // The comparison includes the order: 35 is read before 36, and each exactly once.
  EXPECT_EQ(reads, (std::vector<u8>{35, 36}));
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  CellInd(Cell(kRai));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0][1], 0x01);
  // Again from Null with the files read: no reading, and the same cell attaches.
  SetState(s_gmm_Null);
  // Without this the first attach request would still be counted and the size check at the end
  // would see two frames.
  got.clear();
  Inject(MMGM_ATTACH_REQ, {0, 255}, PROCESS_MM);
  EXPECT_TRUE(Of(MOBI_SMM_BINARY_READ_REQ).empty());
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  CellInd(Cell(kRai, 1, GMM_NMO_I, 0));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(GmmAttach, SimReadingDefersTheCell) {
  SetState(s_gmm_Null);
  Inject(MMGM_ATTACH_REQ, {0, 255}, PROCESS_MM);
  // The injected request has already run the reading to its end, so the unfinished reading is put
  // back by hand: the state, and both bits that mark a file as still awaited. A cell arriving now
  // must neither change the state nor send a request.
  SetState(s_gmm_DeregSimReading);
  v_gmm_SapReq = GMM_SAP_LOCI | GMM_SAP_KC;
  CellInd(Cell(kRai));
  EXPECT_EQ(State(), s_gmm_DeregSimReading);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(GmmAttach, AcceptsPerRequestAndResult) {
  const Bytes ptmsi = {0x18, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04};
  const Bytes tmsi = {0x23, 0x05, 0xF4, 0x0A, 0x0B, 0x0C, 0x0D};
  // An empty lau_rej means that no MMGM_LAU_REJ may have been sent. complete is expected in just
  // the rows whose accept allocates a P-TMSI or TMSI. service_after shows whether combined service
  // is kept: cause 16 leaves it at 2 for a retry, while cause 2 drops it to 0.
  struct Row {
    const char* name;
    u8 service;
    Bytes accept;
    const t_OperationDescriptor* state;
    Bytes lau_rej;  // class, cause
    bool lau_ind, complete, t3311;
    u8 service_after;
    u8 nmo = GMM_NMO_I;
  };
  const Row rows[] = {
      {"combined refused, cause 16", 2, Accept(1, kRai, {0x25, 16}), s_gmm_RegAttemptingToUpdateMm, {2, 16}, false,
       false, true, 2},
      {"combined refused, IMSI unknown", 2, Accept(1, kRai, {0x25, 2}), s_gmm_RegNormalService, {2, 2}, false, false,
       false, 0},
      {"combined with TMSI", 2, Accept(3, kRai, tmsi), s_gmm_RegNormalService, {}, true, true, false, 2},
      // Attached for GPRS only, no cause: later procedures are GPRS only;
      // MM's answer waits for the complete (GprsOnlyWithoutACause).
      {"combined, GPRS only without a cause", 2, Accept(1, kRai, ptmsi), s_gmm_RegNormalService, {}, false, true,
       false, 0},
      {"combined in mode II, GPRS only without a cause", 1, Accept(1, kRai, ptmsi), s_gmm_RegNormalService, {}, false,
       true, false, 0, GMM_NMO_II},
      {"GPRS with P-TMSI", 0, Accept(1, kRai, ptmsi), s_gmm_RegNormalService, {}, false, true, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Attaching(r.service, r.nmo);
    InjectFrame(r.accept);
    EXPECT_EQ(State(), r.state);
    EXPECT_EQ(Last(MMGM_LAU_REJ), r.lau_rej);
    EXPECT_EQ(Of(MMGM_LAU_IND).size(), r.lau_ind ? 1u : 0u);
    const std::vector<Bytes> f = Frames();
    EXPECT_EQ(f.size(), r.complete ? 1u : 0u);
    if (!f.empty()) {
      EXPECT_EQ(f[0], (Bytes{0x08, 0x03}));
    }
    EXPECT_EQ(v_gmm_T3311Running, r.t3311 ? 1 : 0);
    EXPECT_EQ(v_gmm_T3310Running, 0);
    EXPECT_EQ(v_gmm_ReqService, r.service_after);
    // The first report is plain registration in every row, even where the combined part was
    // refused, because the GPRS part succeeded.
    EXPECT_EQ(RegStates().front(), (Bytes{4, 0, 0}));
    EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU1);
    EXPECT_EQ(card[36].back(), GMM_GU1);
    EXPECT_EQ(Of(RR_ATTACH_END_REQ).size(), 1u);
  }
}

// After a combined request in either mode, a GPRS-only accept without a
// cause: MM hears of it (to register on its own) once LLC has sent the
// ATTACH COMPLETE or dropped it, never before, and once only.
TEST_F(GmmAttach, GprsOnlyWithoutACause) {
  const Bytes ptmsi = {0x18, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04};
  for (u8 nmo : {GMM_NMO_I, GMM_NMO_II}) {
    for (u8 transmit : {0, 1}) {
      SCOPED_TRACE(int{nmo} * 10 + transmit);
      Attaching(nmo == GMM_NMO_I ? 2 : 1, nmo);
      InjectFrame(Accept(1, kRai, ptmsi));
      ASSERT_EQ(State(), s_gmm_RegNormalService);
      EXPECT_TRUE(Of(MMGM_LAU_REJ).empty());
      // Stands in for LLC's report on the message of type 0x03, the ATTACH COMPLETE. Both values
      // of transmit must release the answer to MM.
      gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x03, transmit);
      EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{GMM_CLASS_NETWORK, GMM_CAUSE_NONE}));
      // A repeated report must find nothing left to release, so the count stays at one.
      gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x03, transmit);
      EXPECT_EQ(Of(MMGM_LAU_REJ).size(), 1u);
    }
  }
  // Without a P-TMSI there is no complete: MM hears at once.
  Attaching(2);
  InjectFrame(Accept(1, kRai, {}));
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{GMM_CLASS_NETWORK, GMM_CAUSE_NONE}));
}

TEST_F(GmmAttach, AllocatedPtmsiGivesALocalTlli) {
  Attaching(0);
  InjectFrame(Accept(1, kRai, {0x18, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04}));
  // The local TLLI is the P-TMSI with its two top bits set: 0x01 | 0xC0 is 0xC1, so 01020304
  // becomes C1020304.
  EXPECT_EQ(v_gmm_Tlli, 0xC1020304u);
  const Bytes param = Last(RR_NEW_GPRS_PARAM_REQ);
  T_rr_new_gprs_param_req p;
  ASSERT_GE(param.size(), sizeof p);
  std::memcpy(&p, param.data(), sizeof p);
  EXPECT_EQ(p.tlli_flag, 1);
  EXPECT_EQ(Bytes(p.tlli, p.tlli + 4), (Bytes{0xC1, 0x02, 0x03, 0x04}));
  EXPECT_EQ(p.ptmsi_flag, 1);
  EXPECT_EQ(Bytes(p.ptmsi, p.ptmsi + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(Bytes(card[36].begin(), card[36].begin() + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
  // The signature was absent: FF FF FF.
  EXPECT_EQ(Bytes(card[36].begin() + 4, card[36].begin() + 7), (Bytes{0xFF, 0xFF, 0xFF}));
}

// An accept for a foreign area must leave T3310 running, since that timer is what repeats the
// request if the right answer never comes.
TEST_F(GmmAttach, AcceptForAnotherRaiIsIgnored) {
  Attaching(0);
  InjectFrame(Accept(1, kOtherRai, {}));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  EXPECT_EQ(v_gmm_T3310Running, 1);
  EXPECT_TRUE(Of(CAPI_REG_STATE_IND).empty());
}

TEST_F(GmmAttach, RejectsThatBarTheIdentityOrTheArea) {
  struct Row {
    u8 cause, sm;
    const t_OperationDescriptor* state;
  };
  const Row rows[] = {{3, 1, s_gmm_DeregNoImsi},       {6, 1, s_gmm_DeregNoImsi},
                      {7, 1, s_gmm_DeregNoImsi},       {8, 1, s_gmm_DeregNoImsi},
                      {11, 4, s_gmm_DeregNoCellAvailable}, {12, 5, s_gmm_DeregLimitedService},
                      {13, 5, s_gmm_DeregLimitedService},  {14, 4, s_gmm_DeregLimitedService}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.cause));
    Attaching(0);
    InjectFrame({0x08, 0x04, r.cause});
    // The reject first parks GMM in Pause. SM's release, MM's answer and the final state come only
    // once the ticks have passed, so checking the row's state here would fail.
    EXPECT_EQ(State(), s_gmm_Pause);
    EXPECT_TRUE(Of(MMSM_REL_IND).empty());
    Ticks(14);
    Run();
    EXPECT_EQ(State(), r.state);
    EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{r.sm}));
    EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{2, r.cause}));
    EXPECT_EQ(RegStates().back(), (Bytes{6, 66, r.cause}));
    EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU3);
    EXPECT_EQ(card[36].back(), GMM_GU3);
    EXPECT_EQ(Bytes(card[36].begin(), card[36].begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(gmm44_18TestPlmnForbidden(kRai.data()), r.cause == 14);
    // The list is a global, and the entry made for cause 14 would make the check above fail for a
    // different cause tested after it.
    std::memset(a_gmm_ForbiddenPlmnList, 0, sizeof a_gmm_ForbiddenPlmnList);
  }
}

TEST_F(GmmAttach, OtherRejectsCountAttempts) {
  Attaching(0);
  for (u8 i = 1; i <= 5; ++i) {
    SCOPED_TRACE(int(i));
    // The state is forced back instead of calling Attaching, whose Reset and preset values would
    // disturb the attempt count that has to build up over the five rejects.
    SetState(s_gmm_RegAttachInitiated);
    InjectFrame({0x08, 0x04, 17});
    EXPECT_EQ(State(), s_gmm_DeregAttemptingToAttach);
    // Rejects one to four start T3311 for a quick retry and report 5. The fifth starts T3302
    // instead and reports 6.
    EXPECT_EQ(v_gmm_T3311Running, i < 5 ? 1 : 0);
    EXPECT_EQ(v_gmm_T3302Running, i < 5 ? 0 : 1);
    EXPECT_EQ(RegStates().back(), (Bytes{static_cast<u8>(i < 5 ? 5 : 6), 66, 17}));
    gmm41_03StopTimer(T3311);
  }
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(v_gmm_Tlli, 0u);
}

TEST_F(GmmAttach, FiveT3310ExpiriesMakeOneAttempt) {
  Attaching(0);
  for (int i = 1; i <= 4; ++i) Expire(T3310);
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  // Attaching discarded the first request, so these four are the repetitions, one for each expiry.
  // The fifth expiry ends the attempt instead of sending again.
  EXPECT_EQ(Frames().size(), 4u);
  Expire(T3310);
  EXPECT_EQ(State(), s_gmm_DeregAttemptingToAttach);
  EXPECT_EQ(RegStates().back(), (Bytes{5, 65, 54}));
  EXPECT_EQ(v_gmm_T3311Running, 1);
  // The fifth of the fifth attempt.
  v_gmm_GprsAttachAttemptCounter = 4;
  gmm41_03StopTimer(T3311);
  SetState(s_gmm_RegAttachInitiated);
  gmm46_StartAttach();
  Run();
  // The counter was preset to 4, so this round of expiries completes the fifth attempt: T3302 runs
  // instead of T3311, the report changes from 5 to 6 and the P-TMSI is dropped.
  for (int i = 1; i <= 5; ++i) Expire(T3310);
  EXPECT_EQ(State(), s_gmm_DeregAttemptingToAttach);
  EXPECT_EQ(RegStates().back(), (Bytes{6, 65, 54}));
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(v_gmm_T3302Running, 1);
  EXPECT_FALSE(gmm_PtmsiValid());
}

TEST_F(GmmAttach, LowerLayerRefusalNeedsAnAttach) {
  Attaching(0);
  Inject(LLM_STATUS_IND, {1}, PROCESS_LLM);
  EXPECT_EQ(State(), s_gmm_DeregAttachNeeded);
  EXPECT_EQ(RegStates().back(), (Bytes{5, 65, 51}));
}

TEST_F(GmmAttach, AnotherCellOfTheRaRetriesOnlyAfterARetryCause) {
  // 17 is an ordinary failure that waits for its timer, while 48 belongs to the causes that allow
  // a retry in a new cell. For 17 the new cell only repeats the earlier report, which is visible
  // because got was emptied.
  for (u8 cause : {u8{17}, u8{48}}) {
    SCOPED_TRACE(int(cause));
    Attaching(0);
    InjectFrame({0x08, 0x04, cause});
    ASSERT_EQ(State(), s_gmm_DeregAttemptingToAttach);
    got.clear();
    CellInd(Cell(kRai, 2));
    EXPECT_EQ(State(), cause == 48 ? s_gmm_RegAttachInitiated : s_gmm_DeregAttemptingToAttach);
    EXPECT_EQ(Frames().size(), cause == 48 ? 1u : 0u);
    if (cause == 17) {
      EXPECT_EQ(RegStates().back(), (Bytes{5, 66, 17}));
    }
    gmm41_03StopTimer(T3311);
  }
}

TEST_F(GmmAttach, EveryRejectCauseEndsWithoutABlockingReport) {
  // An int is needed here: a u8 would wrap from 255 to 0 and the loop would not end.
  for (int cause = 0; cause <= 255; ++cause) {
    Attaching(2);
    InjectFrame({0x08, 0x04, static_cast<u8>(cause)});
    // Some causes go through Pause, so time must pass before the final state is compared. That
    // state depends on the cause, hence only the attaching state is excluded.
    Ticks(14);
    Run();
    EXPECT_NE(State(), s_gmm_RegAttachInitiated) << cause;
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3302);
  }
  for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
}

}  // namespace
