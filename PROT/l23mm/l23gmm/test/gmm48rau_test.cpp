// The routing-area update and the registered states around it: accepts,
// rejects, the N-PDU numbers with SM, the postponed detach, cells during
// the update; cells, timers, suspension and resumption while registered.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"
#include "sm.h"

namespace {

using namespace gmmtest;

// Runs the routing-area update from a cell change, a timer expiry or a resumption to its accept or
// reject, and then the registered states in which a cell may or may not start one. SetUp registers
// GMM for GPRS only; Updating goes on to a running update and discards its request, so a test sees
// only the reaction to its own input. During an update LLC is suspended, RR waits for LLC's
// confirmation, and SM or MM may hold the end back. Several tests preset GMM's counters and causes
// instead of playing the whole history.
const Bytes kNewRai = {0x00, 0xF1, 0x10, 0x00, 0x02, 0x07};

class GmmUpdate : public GmmTest {
 protected:
  void SetUp() override {
    GmmTest::SetUp();
    card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 3};
    card[36] = kLoci;
    Registered(0);
  }
  // An update of the given kind running in the RA of kRai after a new cell.
  void Updating(u8 kind) {
    Registered(kind);
    // The registered area is replaced behind GMM's back, so that a cell of kRai counts as a new
    // area and starts the update. It must follow Registered and precede CellInd.
    s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x09}, 0x09};
    CellInd(Cell(kRai, 2));
    ASSERT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
    ASSERT_EQ(v_gmm_T3330Running, 1);
    got.clear();
  }
  // Here the result sits in the upper half of its octet, unlike in the attach accept: Accept(1,
  // ...) puts 0x10 in the third octet.
  static Bytes Accept(u8 result, const Bytes& options, const Bytes& rai = kRai) {
    return Cat({{0x08, 0x09, static_cast<u8>(result << 4), 0x49}, rai, options});
  }
  // Picks the update requests (message type 08) out of the frames sent and keeps the low three
  // bits of their type octet; below, 0 is a normal update and 3 a periodic one. An empty result
  // means that no update was requested.
  std::vector<u8> UpdateTypes() const {
    std::vector<u8> v;
    for (const Bytes& f : Frames())
      if (f[1] == 0x08) v.push_back(f[2] & 7);
    return v;
  }
};

TEST_F(GmmUpdate, NewRaStartsAnUpdateAnsweredOnLlcSuspension) {
  Registered(0);
  CellInd(Cell(kNewRai, 2));
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
  EXPECT_EQ(UpdateTypes(), (std::vector<u8>{0}));
  // LLC confirmed the suspension with the same reference: RR answered.
  EXPECT_EQ(Of(RR_ACT_RSP).size(), 1u);
  // A further confirmation, with reference 0, must not make GMM answer RR a second time.
  Inject(LLM_SUSPEND_CNF, {0, 0, 0, 0}, PROCESS_LLM);
  EXPECT_EQ(Of(RR_ACT_RSP).size(), 1u);
}

TEST_F(GmmUpdate, AcceptWithNpduListWaitsForSm) {
  Updating(2);
  InjectFrame(Accept(1, {0x23, 0x05, 0xF4, 1, 2, 3, 4, 0x26, 0x02, 0xAB, 0xCD}));
  // The TMSI in the accept calls for a complete, but that message also has to carry SM's own N-PDU
  // numbers, so it is held back until SM answers.
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Last(MMSM_SEQ_IND).at(0), 2);
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
  Bytes rsp(GMM_NPDU_LIST, 0);
  // The first octet is the length of the list and the rest its content: 1 and 77 become the
  // element 26 01 77 in the complete.
  rsp[0] = 1;
  rsp[1] = 0x77;
  // While T3330 runs the answer is ignored.
  gmm41_01StartTimer(T3330);
  Inject(MMSM_SEQ_RSP, rsp, PROCESS_SMR);
  EXPECT_TRUE(Frames().empty());
  gmm41_03StopTimer(T3330);
  // The same answer works once the timer is stopped, so the ignored one has not used up the wait
  // for SM.
  Inject(MMSM_SEQ_RSP, rsp, PROCESS_SMR);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x0A, 0x26, 0x01, 0x77}));
  EXPECT_EQ(State(), s_gmm_RegNormalService);
  EXPECT_EQ(RegStates().back(), (Bytes{4, 0, 0}));
}

TEST_F(GmmUpdate, AllocatedPtmsiIsCompleted) {
  Updating(0);
  InjectFrame(Accept(0, {0x18, 0x05, 0xF4, 9, 8, 7, 6}));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x0A}));
  // The first P-TMSI octet 09 with its two top bits set is C9, which gives the local TLLI
  // C9080706.
  EXPECT_EQ(v_gmm_Tlli, 0xC9080706u);
  EXPECT_EQ(State(), s_gmm_RegNormalService);
  EXPECT_EQ(Of(LLM_RESUME_REQ).size(), 1u);
  EXPECT_EQ(card[36][0], 9);
}

TEST_F(GmmUpdate, CombinedPartRefusedWithCause16) {
  for (u8 i = 1; i <= 5; ++i) {
    SCOPED_TRACE(int(i));
    Updating(2);
    // Updating starts every pass afresh, so the counter is preset to make this refusal the i-th
    // one.
    v_gmm_GprsRAUpdateAttemptCounter = static_cast<u8>(i - 1);
    v_gmm_MmLauPendingReq = 0;
    InjectFrame(Accept(0, {0x25, 16}));
    // MM hears of the refusal only after the pause, which is why the absence of MMGM_LAU_REJ is
    // checked before the ticks.
    EXPECT_EQ(State(), s_gmm_Pause);
    EXPECT_TRUE(Of(MMGM_LAU_REJ).empty());
    Ticks(34);
    Run();
    EXPECT_EQ(Last(MMGM_LAU_REJ), (Bytes{2, 16}));
    EXPECT_EQ(State(), s_gmm_RegAttemptingToUpdateMm);
    EXPECT_EQ(v_gmm_TmsiLen, 0);
    EXPECT_EQ(v_gmm_T3311Running, i < 5 ? 1 : 0);
    EXPECT_EQ(v_gmm_T3302Running, i < 5 ? 0 : 1);
    // Only the fifth refusal sets a remaining time: 777600 / 2 + 1 = 388801. The earlier ones must
    // leave it at 0, and therefore it is cleared again at the end of the pass.
    EXPECT_EQ(v_gmm_T3302RemainingTime, i < 5 ? 0u : 10u * 77760 / 2 + 1);
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3302);
    v_gmm_T3302RemainingTime = 0;
  }
}

TEST_F(GmmUpdate, RejectWithCause9AttachesAgain) {
  Updating(0);
  InjectFrame({0x08, 0x0B, 9, 0});
  Ticks(14);
  Run();
  EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{2}));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  EXPECT_FALSE(gmm_PtmsiValid());
  // The stored key is overwritten with FF and the sequence number with 7, the value for no key,
  // because a new attach must not build on the old security data.
  EXPECT_EQ(card[35], (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7}));
  ASSERT_FALSE(Frames().empty());
  EXPECT_EQ(Frames().back()[1], 0x01);
}

TEST_F(GmmUpdate, FifthRejectWithCause17) {
  for (u8 i = 1; i <= 5; ++i) {
    SCOPED_TRACE(int(i));
    Updating(0);
    v_gmm_GprsRAUpdateAttemptCounter = static_cast<u8>(i - 1);
    InjectFrame({0x08, 0x0B, 17, 0});
    EXPECT_EQ(State(), s_gmm_RegAttemptingToUpdate);
    EXPECT_EQ(RegStates().back(), (Bytes{static_cast<u8>(i < 5 ? 5 : 6), 66, 17}));
    // Only T3311 is stopped, so that the T3302 started by the fifth reject can still be checked
    // after the loop.
    gmm41_03StopTimer(T3311);
  }
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(v_gmm_Tlli, 0u);
  EXPECT_EQ(v_gmm_T3302Running, 1);
}

TEST_F(GmmUpdate, PostponedDetachIsSentAtTheAccept) {
  Updating(0);
  Inject(MMGM_DETACH_REQ, {1, 0, 0}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
  got.clear();
  InjectFrame(Accept(0, {}));
  // MM has already asked to leave, so normal registration must not be reported in between. The
  // accept's other work, storing the SIM file and resuming LLC, is done all the same.
  for (const Bytes& s : RegStates()) EXPECT_NE(s, (Bytes{4, 0, 0}));
  EXPECT_EQ(Of(MOBI_SMM_BINARY_UPDATE_REQ).size(), 1u);
  EXPECT_EQ(Of(LLM_RESUME_REQ).size(), 1u);
  ASSERT_FALSE(Frames().empty());
  EXPECT_EQ(Frames().back(), (Bytes{0x08, 0x05, 0x01}));
  EXPECT_EQ(State(), s_gmm_DeregInitiated);
}

TEST_F(GmmUpdate, SameRaCellDuringTheUpdateIsACellUpdate) {
  Updating(0);
  // The update was started in cell 2 and this is cell 3 of the same area. LLC is triggered for a
  // cell update, while the running update and its T3330 carry on.
  CellInd(Cell(kRai, 3));
  EXPECT_EQ(Last(LLM_TRIGGER_REQ), (Bytes{0}));
  EXPECT_EQ(v_gmm_T3330Running, 1);
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
}

TEST_F(GmmUpdate, OlderSuspensionConfirmationIsIgnored) {
  Updating(0);
  const u32 ref = v_gmm_SuspendReference;
  Bytes older(4), current(4);
  // The reference is sent as four octets in the machine's own byte order. One less is sure to
  // differ from the current value, even at 0, where the unsigned subtraction wraps.
  const u32 o = ref - 1;
  std::memcpy(older.data(), &o, 4);
  std::memcpy(current.data(), &ref, 4);
  Inject(LLM_SUSPEND_CNF, older, PROCESS_LLM);
  EXPECT_TRUE(Of(RR_ACT_RSP).empty());
  Inject(LLM_SUSPEND_CNF, current, PROCESS_LLM);
  EXPECT_EQ(Of(RR_ACT_RSP).size(), 1u);
}

TEST_F(GmmUpdate, EveryRejectCauseEndsWithoutABlockingReport) {
  for (int cause = 0; cause <= 255; ++cause) {
    Updating(2);
    InjectFrame({0x08, 0x0B, static_cast<u8>(cause), 0});
    Ticks(14);
    Run();
    EXPECT_NE(State(), s_gmm_RoutingAreaUpdatingInitiated) << cause;
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3302);
    // Some causes, such as 9, lead straight into a new attach, so its timer has to be stopped as
    // well.
    gmm41_03StopTimer(T3310);
  }
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
  }
}

// ---------------------------------------------------------------- registered states

TEST_F(GmmUpdate, PeriodicTimerUpdates) {
  Expire(T3312);
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
  EXPECT_EQ(UpdateTypes(), (std::vector<u8>{3}));
}

TEST_F(GmmUpdate, NoCellReturnsWithoutUpdateWhileATimerRuns) {
  Registered(0);
  SetState(s_gmm_RegNoCellAvailable);
  // While this timer runs a retry is already scheduled, so the returning cell must not start an
  // update of its own.
  gmm41_01StartTimer(T3302);
  CellInd(Cell(kRai));
  EXPECT_EQ(State(), s_gmm_RegAttemptingToUpdate);
  EXPECT_EQ(RegStates().back(), (Bytes{4, 0, 0}));
  EXPECT_TRUE(UpdateTypes().empty());
}

TEST_F(GmmUpdate, T3312WithoutCellGivesAPeriodicUpdateInTheRegisteredRa) {
  Registered(2);
  Inject(MMGM_NO_CELL_IND, {}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_RegNoCellAvailable);
  Expire(T3312);
  EXPECT_EQ(Of(MMGM_T3312_WHILE_NO_CELL_IND).size(), 1u);
  CellInd(Cell(kRai));
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
  // The expiry without a cell is remembered and made good when one returns. The area has not
  // changed, so the update is periodic even for a combined registration.
  EXPECT_EQ(UpdateTypes(), (std::vector<u8>{3}));
}

TEST_F(GmmUpdate, AnotherCellAfterARejectRetriesOnlyForARetryCause) {
  for (u8 cause : {u8{17}, u8{49}}) {
    SCOPED_TRACE(int(cause));
    Registered(0);
    SetState(s_gmm_RegAttemptingToUpdate);
    // Class and cause together stand for an earlier reject by the network. 49 permits a retry in
    // another cell; 17 does not, and its report is only repeated.
    v_gmm_CauseSelect = GMM_CLASS_NETWORK;
    v_gmm_Cause = cause;
    got.clear();
    CellInd(Cell(kRai, 2));
    EXPECT_EQ(State(), cause == 49 ? s_gmm_RoutingAreaUpdatingInitiated : s_gmm_RegAttemptingToUpdate);
    if (cause == 17) {
      EXPECT_EQ(RegStates().back(), (Bytes{5, 66, 17}));
    }
  }
}

TEST_F(GmmUpdate, UpdateNeededUpdatesOnEveryCell) {
  SetState(s_gmm_RegUpdateNeeded);
  CellInd(Cell(kRai, 2, GMM_NMO_I, 0));
  EXPECT_EQ(State(), s_gmm_RoutingAreaUpdatingInitiated);
}

TEST_F(GmmUpdate, ResumptionAfterACellChangeInTheRa) {
  gmm41_01StartTimer(T3314);
  Inject(MMGM_SUSPEND_REQ, {}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_RegSuspended);
  // The cell changes while GMM is suspended. The area is still the registered one, so the
  // resumption only triggers LLC and sends no update request.
  CellInd(Cell(kRai, 4));
  got.clear();
  Inject(MMGM_RESUME_REQ, {1, 0}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_RegNormalService);
  EXPECT_EQ(Last(LLM_TRIGGER_REQ), (Bytes{0}));
  EXPECT_EQ(Of(LLM_RESUME_REQ).size(), 1u);
  EXPECT_EQ(RegStates().back(), (Bytes{4, 0, 0}));
  EXPECT_TRUE(UpdateTypes().empty());
}

// SM's request during MM's own connection (its location updating right
// after an attach) waits for the resumption instead of being refused.
TEST_F(GmmUpdate, SmEstablishmentWaitsForTheResumption) {
  Inject(MMGM_SUSPEND_REQ, {}, PROCESS_MM);
  ASSERT_EQ(State(), s_gmm_RegSuspended);
  got.clear();
  Inject(MMSM_EST_REQ, {}, PROCESS_SMR);
  EXPECT_TRUE(Of(MMSM_EST_REJ).empty());
  EXPECT_TRUE(Of(MMSM_EST_CNF).empty());
  Inject(MMGM_RESUME_REQ, {1, 0}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_RegNormalService);
  EXPECT_EQ(Of(MMSM_EST_CNF).size(), 1u);
  EXPECT_TRUE(Of(MMSM_EST_REJ).empty());

  // Resumed into a state without GPRS service: refused there.
  Inject(MMGM_SUSPEND_REQ, {}, PROCESS_MM);
  got.clear();
  Inject(MMSM_EST_REQ, {}, PROCESS_SMR);
  // The second octet says that the SIM is gone. The waiting request then ends in a reject, and it
  // must get exactly one kind of answer, never both.
  Inject(MMGM_RESUME_REQ, {1, 1}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_DeregNoImsi);
  EXPECT_EQ(Last(MMSM_EST_REJ), Bytes{1});
  EXPECT_TRUE(Of(MMSM_EST_CNF).empty());
}

TEST_F(GmmUpdate, ResumptionWithTheSimGone) {
  Inject(MMGM_SUSPEND_REQ, {}, PROCESS_MM);
  Inject(MMGM_RESUME_REQ, {1, 1}, PROCESS_MM);
  EXPECT_EQ(State(), s_gmm_DeregNoImsi);
  EXPECT_TRUE(UpdateTypes().empty());
}

}  // namespace
