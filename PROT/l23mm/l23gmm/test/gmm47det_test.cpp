// GPRS detach: MM's detach types per state, power-off with TExtinction, the
// detach and IMSI detach procedures, the network's detach and the implicit
// detach.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"

namespace {

using namespace gmmtest;

// Takes a registered GMM through the ways a registration can end: at MM's request, by the
// network's detach message, or by paging with the IMSI. SetUp leaves GMM registered for GPRS only,
// and Registered(2) makes it a combined registration. Detach injects MM's request, whose type
// comes back in MMGM_DETACH_CNF when the procedure is over. That confirmation is often delayed by
// TExtinction, so such tests first check that it is absent, then advance the ticks and check
// again.
class GmmDetach : public GmmTest {
 protected:
  void SetUp() override {
    GmmTest::SetUp();
    card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 3};
    card[36] = kLoci;
    Registered(0);
  }
  void Detach(u8 type, u8 cls = 0, u8 cause = 0) { Inject(MMGM_DETACH_REQ, {type, cls, cause}, PROCESS_MM); }
};

TEST_F(GmmDetach, PowerOffSendsTheDetachAndEndsOnTExtinction) {
  for (u8 kind : {u8{0}, u8{2}}) {
    SCOPED_TRACE(int(kind));
    Registered(kind);
    got.clear();
    // Keeps the simulated LLC from confirming by itself, so the long timeout of 3000 can be seen
    // before the test gives the confirmation by hand.
    llc_confirms = false;
    Detach(4);
    EXPECT_EQ(State(), s_gmm_Null);
    ASSERT_EQ(Frames().size(), 1u);
    // Bit 0x08 marks power-off and the low bits give the type: 8 + 1 is 0x09 for GPRS only, 8 + 3
    // is 0x0B for a combined registration.
    EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x05, static_cast<u8>(kind == 0 ? 0x09 : 0x0B)}));
    EXPECT_EQ(v_gmm_TExtinctionTimeout, 3000u);
    EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{8}));
    EXPECT_EQ(RegStates().back(), (Bytes{6, 65, 50}));
    // LLC's confirmation of the request: 300 ms more.
    gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x05, 0);
    EXPECT_EQ(v_gmm_TExtinctionTimeout, 300u);
    EXPECT_TRUE(Of(MMGM_DETACH_CNF).empty());
    Ticks(40);
    Run();
    EXPECT_EQ(Last(MMGM_DETACH_CNF), (Bytes{4}));
    EXPECT_EQ(v_gmm_TExtinctionRunning, 0);
  }
}

TEST_F(GmmDetach, DetachBeforeTheFirstAttachRequestWasSent) {
  SetState(s_gmm_RegAttachInitiated);
  // Stands for an attach whose request has not gone out. The network has nothing to detach, so
  // release, report and confirmation come at once, without a frame and without waiting.
  v_mma_GprsServiceStarted = 0;
  Detach(1);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{8}));
  EXPECT_EQ(RegStates().back(), (Bytes{6, 65, 50}));
  EXPECT_EQ(Last(MMGM_DETACH_CNF), (Bytes{1}));
  EXPECT_EQ(State(), s_gmm_Null);
}

TEST_F(GmmDetach, DetachAcceptEndsAfterTExtinction) {
  Detach(1);
  EXPECT_EQ(State(), s_gmm_DeregInitiated);
  ASSERT_EQ(Frames().size(), 1u);
  // The power-off bit is clear here, so the network has to answer, and T3321 guards the wait for
  // its accept.
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x05, 0x01}));
  EXPECT_EQ(v_gmm_T3321Running, 1);
  InjectFrame({0x08, 0x06, 0x00});
  EXPECT_EQ(State(), s_gmm_Null);
  EXPECT_EQ(v_gmm_TExtinctionTimeout, 100u);
  // The state is already Null, but MM must not hear of the end until TExtinction has run out.
  EXPECT_TRUE(Of(MMGM_DETACH_CNF).empty());
  Ticks(12);
  Run();
  EXPECT_EQ(Last(MMGM_DETACH_CNF), (Bytes{1}));
}

TEST_F(GmmDetach, FifthT3321ExpiryEndsLocally) {
  Detach(3);
  for (int i = 1; i <= 4; ++i) Expire(T3321);
  EXPECT_EQ(State(), s_gmm_DeregInitiated);
  // One original request plus four repetitions. The fifth expiry sends nothing more and ends the
  // detach locally, so the count below is still five.
  EXPECT_EQ(Frames().size(), 5u);
  Expire(T3321);
  EXPECT_EQ(Frames().size(), 5u);
  EXPECT_EQ(Last(MMGM_DETACH_CNF), (Bytes{3}));
  EXPECT_EQ(State(), s_gmm_Null);
}

TEST_F(GmmDetach, MsDetachTypesPerState) {
  struct Row {
    const char* name;
    const t_OperationDescriptor* state;
    u8 kind, type;
    const t_OperationDescriptor* next;
    int detach_octet;  // Detach request's type octet, -1 none
    bool cnf;
  };
  // The row names give the meaning of MM's types: 1 GPRS, 2 IMSI, 3 combined, 5 SIM removed, 6
  // IMSI detached locally. Rows with neither a frame nor a confirmation are those where another
  // procedure is still running and the state must not change.
  const Row rows[] = {
      {"normal, GPRS", s_gmm_RegNormalService, 0, 1, s_gmm_DeregInitiated, 0x01, false},
      {"normal, IMSI of GPRS-only", s_gmm_RegNormalService, 0, 2, s_gmm_RegNormalService, -1, true},
      {"normal, IMSI of combined", s_gmm_RegNormalService, 2, 2, s_gmm_RegImsiDetachInitiated, 0x02, false},
      {"normal, combined", s_gmm_RegNormalService, 2, 3, s_gmm_DeregInitiated, 0x03, false},
      {"normal, SIM removed", s_gmm_RegNormalService, 0, 5, s_gmm_Null, -1, true},
      {"normal, IMSI locally", s_gmm_RegNormalService, 2, 6, s_gmm_RegNormalService, -1, true},
      {"limited, GPRS", s_gmm_RegLimitedService, 0, 1, s_gmm_Null, -1, true},
      {"no cell, combined", s_gmm_RegNoCellAvailable, 2, 3, s_gmm_Null, -1, true},
      {"suspended", s_gmm_RegSuspended, 0, 1, s_gmm_Null, -1, true},
      {"update, GPRS", s_gmm_RoutingAreaUpdatingInitiated, 0, 1, s_gmm_RoutingAreaUpdatingInitiated, -1, false},
      {"IMSI detaching, IMSI", s_gmm_RegImsiDetachInitiated, 2, 2, s_gmm_RegImsiDetachInitiated, -1, false},
      {"deregistering, GPRS", s_gmm_DeregInitiated, 0, 1, s_gmm_DeregInitiated, -1, false},
      {"null", s_gmm_Null, 0, 3, s_gmm_Null, -1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Registered(r.kind);
    // Registered sets up the kind of registration first; the state is then forced, and got is
    // emptied so that only the detach's own output is counted.
    SetState(r.state);
    got.clear();
    Detach(r.type, 1, 4);
    EXPECT_EQ(State(), r.next);
    const std::vector<Bytes> f = Frames();
    if (r.detach_octet < 0) {
      EXPECT_TRUE(f.empty());
    } else {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_EQ(f[0], (Bytes{0x08, 0x05, static_cast<u8>(r.detach_octet)}));
    }
    EXPECT_EQ(Of(MMGM_DETACH_CNF).size(), r.cnf ? 1u : 0u);
    // Rows that send a detach leave T3321 running, and it must not expire into a later row.
    gmm41_03StopTimer(T3321);
    gmm41_03StopTimer(TEXTINCTION);
  }
  // A type MM does not have.
  Registered(0);
  Detach(7);
  // An unknown type is reported as blocking, yet the registration must be left as it was.
  EXPECT_TRUE(HasGd(0xD30C0507, DIN_GD_BLOCKING));
  EXPECT_EQ(State(), s_gmm_RegNormalService);
}

TEST_F(GmmDetach, ReattachRequiredAfterACombinedAttach) {
  Registered(2);
  InjectFrame({0x08, 0x05, 0x01, 0x25, 7});
  EXPECT_EQ(Last(MMGM_DETACH_IND), (Bytes{3, 2, 7}));
  EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{3}));
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  const std::vector<Bytes> f = Frames();
  // The order matters: the detach is accepted first, and only then does the new attach request go
  // out.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], (Bytes{0x08, 0x06}));
  EXPECT_EQ(f[1][1], 0x01);
  EXPECT_EQ(v_gmm_ReqService, 1);  // GPRS attach while IMSI attached
}

TEST_F(GmmDetach, NetworkDetachWithoutReattach) {
  InjectFrame({0x08, 0x05, 0x02, 0x25, 7});
  EXPECT_EQ(State(), s_gmm_Null);
  EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{7}));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x06}));
  // LLC confirmed the accept: TExtinction 300 ms, then the analysis.
  EXPECT_EQ(v_gmm_TExtinctionTimeout, 300u);
  Ticks(40);
  Run();
  EXPECT_EQ(Last(MMGM_DETACH_IND), (Bytes{1, 2, 7}));
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU3);
}

TEST_F(GmmDetach, PagingWithTheImsiIsAnImplicitDetach) {
  // The network pages with the IMSI when it no longer knows the P-TMSI. GMM therefore drops that
  // identity, releases SM and attaches again at once, without any detach message.
  Inject(RR_PACKET_PAGING_IND, {1}, PROCESS_RR);
  EXPECT_EQ(State(), s_gmm_RegAttachInitiated);
  EXPECT_EQ(Last(MMSM_REL_IND), (Bytes{3}));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0][1], 0x01);
  EXPECT_FALSE(gmm_PtmsiValid());
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
}

TEST_F(GmmDetach, EveryNetworkDetachCauseEndsWithoutABlockingReport) {
  for (u8 type : {u8{1}, u8{2}, u8{3}}) {
    for (int cause = 0; cause <= 255; ++cause) {
      // Each pass ends in some other state, so the combined registration has to be rebuilt for
      // every cause.
      Registered(2);
      InjectFrame({0x08, 0x05, type, 0x25, static_cast<u8>(cause)});
      Ticks(40);
      Run();
      // Type 1 asks for a new attach, which leaves T3310 running for the next pass.
      gmm41_03StopTimer(T3310);
    }
  }
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
  }
}

}  // namespace
