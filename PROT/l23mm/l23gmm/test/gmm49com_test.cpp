// GMM's common procedures: authentication and ciphering through SIM
// access's algorithm, identity, P-TMSI reallocation, packet paging and the
// test mode command.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"
#include "lint.h"

namespace {

using namespace gmmtest;

// Exercises the procedures the network can start at a registered mobile and checks the answer, the
// stored files and what LLC, RR and MAC are told. SetUp writes a registration directly into GMM's
// globals, with both SIM files filled with FF so that every write to them shows. Authentication
// goes through Take, which decodes a request and calls the procedure itself; with a RAND the
// answer has to wait for the SIM algorithm, which a test can hold back or make fail. The other
// procedures start from InjectFrame or a paging primitive.
const Bytes kRand = {0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2, 0xA9, 0xCD, 0xC4, 0x88, 0x75, 0x6D, 0x6C, 0xB9};
// The answer the simulated SIM algorithm gives for kRand, so the two constants have to be changed
// together.
const Bytes kSres = {0x0E, 0x79, 0x6D, 0x40};

class GmmCommon : public GmmTest {
 protected:
  void SetUp() override {
    GmmTest::SetUp();
    card[35] = Bytes(9, 0xFF);
    card[36] = Bytes(14, 0xFF);
    v_gmm_CellIdentity = 0x0001;
    s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x01}, 0x05};
    s_gmm_Ptmsi = {{0xF4, 0x12, 0x34, 0x56, 0x78}};
    // Derived from the P-TMSI above, because the reallocation test relies on the two matching when
    // it checks that an unchanged P-TMSI leaves the TLLI alone.
    v_gmm_Tlli = gmm_TlliOf(s_gmm_Ptmsi, true);
    v_gmm_GprsUpdateStatus = GMM_GU1;
    SetState(s_gmm_RegNormalService);
  }
  // An A&C request: algorithm, reference, CKSN, with or without RAND.
  static Bytes AuthReq(u8 algo, u8 ref, u8 cksn, bool rand, bool imeisv = false) {
    Bytes m = {0x08, 0x12, static_cast<u8>((imeisv ? 0x10 : 0) | algo), static_cast<u8>(ref << 4)};
    if (rand) m = Cat({m, {0x21}, kRand});
    m.push_back(static_cast<u8>(0x80 | cksn));
    return m;
  }
  // The decoder's result is asserted first, so a malformed test message stops here and does not
  // reach the procedure half decoded.
  static void Take(const Bytes& l3) {
    t_gmm_Decoded d;
    ASSERT_EQ(gmm34_99DecodeLlmUnitDataInd(l3.data(), static_cast<u16>(l3.size()), &d), GMM_DEC_OK);
    gmm49_03AuthCiphReq(d);
  }
  // Computes the expected key with the same fold and secret as the simulated SIM. The SRES comes
  // out of the same call and is not used here.
  Bytes Kc() const {
    u8 sres[4], kc[8];
    l3proctest::XorFold(l3proctest::kKi, kRand.data(), sres, kc);
    return Bytes(kc, kc + 8);
  }
};

TEST_F(GmmCommon, RandRunsTheSimAlgorithmAndAnswersWithItsSres) {
  Take(AuthReq(1, 5, 3, true, true));
  Run();
  const auto run = Of(MOBI_SAP_RUN_GSM_ALGO_REQ);
  ASSERT_EQ(run.size(), 1u);
  // One octet, the 16 of the RAND and two more make the 19 compared. The reference 5 travels with
  // the request.
  EXPECT_EQ(Bytes(run[0].body.begin(), run[0].body.begin() + 19), Cat({{3}, kRand, {5, 3}}));
  ASSERT_EQ(Frames().size(), 1u);
  const Bytes resp = Frames()[0];
  // Only the first eight octets are compared, up to the end of the SRES. The IMEISV behind them is
  // checked through the dissector, when one is installed.
  EXPECT_EQ(Bytes(resp.begin(), resp.begin() + 8), Cat({{0x08, 0x13, 5, 0x22}, kSres}));
  EXPECT_EQ(card[35], Cat({Kc(), {3}}));
  EXPECT_EQ(Bytes(a_gmm_CiphKeyGprs, a_gmm_CiphKeyGprs + 8), Kc());
  // Ciphering ordered: LLC gets the new key with GEA/1.
  const Bytes assign = Last(LLM_ASSIGN_REQ);
  ASSERT_FALSE(assign.empty());
  t_llm_AssignReq a;
  std::memcpy(&a, assign.data(), sizeof a);
  EXPECT_EQ(a.v_CipheringAlgo, 1);
  EXPECT_EQ(Bytes(a.a_Kc, a.a_Kc + 8), Kc());
  EXPECT_EQ(v_mma_tat_Gmm_Rand_Requested, 1);
  EXPECT_EQ(v_mma_tat_gmm_SentAcRefNumber, 5);
  if (fixture_DissectorInstalled()) {
    const std::vector<std::string> text = fixture_DissectDtap({resp});
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("SRES value: 0e796d40"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("IMEISV"), std::string::npos) << text[0];
    EXPECT_EQ(text[0].find("Malformed"), std::string::npos) << text[0];
  }
}

TEST_F(GmmCommon, OnlyTheAnswerToTheLastRequestCounts) {
  sap_holds = true;
  // Both requests carry reference 1, so the reference cannot tell their answers apart. They differ
  // in the key sequence number, 3 and then 4, and only the second may be answered and stored.
  Take(AuthReq(0, 1, 3, true));
  Run();
  Take(AuthReq(0, 1, 4, true));
  Run();
  ASSERT_EQ(sap_held.size(), 2u);
  AnswerHeldAlgorithms();
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Of(MOBI_SMM_BINARY_UPDATE_REQ).size(), 1u);
  EXPECT_EQ(card[35].back(), 4);
  // No ciphering ordered: no new assignment.
  EXPECT_TRUE(Of(LLM_ASSIGN_REQ).empty());
}

TEST_F(GmmCommon, WithoutRandTheResponseHasNoSresAndTheStoredKeyCiphers) {
  const u8 kc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(a_gmm_CiphKeyGprs, kc, 8);
  Take(AuthReq(1, 2, 3, false));
  Run();
  EXPECT_TRUE(Of(MOBI_SAP_RUN_GSM_ALGO_REQ).empty());
  ASSERT_EQ(Frames().size(), 1u);
  // Just the reference follows the message type: without a RAND there is nothing to sign, and the
  // key already stored goes to LLC.
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x13, 2}));
  t_llm_AssignReq a;
  const Bytes assign = Last(LLM_ASSIGN_REQ);
  ASSERT_FALSE(assign.empty());
  std::memcpy(&a, assign.data(), sizeof a);
  EXPECT_EQ(a.v_CipheringAlgo, 1);
  EXPECT_EQ(Bytes(a.a_Kc, a.a_Kc + 8), Bytes(kc, kc + 8));
}

TEST_F(GmmCommon, AlgorithmErrorGoesToTheSupervisorOnly) {
  sap_fails = true;
  Take(AuthReq(0, 1, 3, true));
  Run();
  EXPECT_EQ(Of(CAPI_REG_SIM_ERROR_IND).size(), 1u);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(GmmCommon, IdentityRequestsAreAnsweredWithTheIdentityAsked) {
  struct Row {
    u8 type;
    u8 first;  // the identity's first value octet (type in its low bits)
  };
  // A first octet of 0 means that only the type in the low three bits is compared: 0x09 & 7 is 1
  // and 0xF4 & 7 is 4.
  for (const Row& r : {Row{1, 0x09}, Row{2, 0}, Row{3, 0}, Row{4, 0xF4}}) {
    SCOPED_TRACE(int(r.type));
    got.clear();
    InjectFrame({0x08, 0x15, r.type});
    ASSERT_EQ(Frames().size(), 1u);
    const Bytes f = Frames()[0];
    EXPECT_EQ(f[1], 0x16);
    EXPECT_EQ(f[3] & 7, r.type);
    if (r.first != 0) {
      EXPECT_EQ(f[3], r.first);
    }
    EXPECT_EQ(State(), s_gmm_RegNormalService);
  }
}

TEST_F(GmmCommon, PtmsiReallocationWithTheSamePtmsi) {
  const u32 tlli = v_gmm_Tlli;
  // The P-TMSI is the one already held, so the TLLI stays and RR is not told. The message has no
  // signature, so the old one is erased, and the complete is still due.
  InjectFrame({0x08, 0x10, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x00});
  EXPECT_EQ(v_gmm_Tlli, tlli);
  EXPECT_TRUE(Of(RR_NEW_GPRS_PARAM_REQ).empty());
  EXPECT_FALSE(gmm_SignatureValid());
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x11}));
  EXPECT_EQ(card[36].back(), GMM_GU1);
  EXPECT_EQ(Bytes(card[36].begin() + 4, card[36].begin() + 7), (Bytes{0xFF, 0xFF, 0xFF}));
  // A new one with a signature: a new local TLLI; another RAI: ignored.
  InjectFrame({0x08, 0x10, 0x05, 0xF4, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x00, 0x19, 1, 2, 3});
  EXPECT_EQ(v_gmm_Tlli, 0xCA0B0C0Du);
  EXPECT_EQ(Bytes(card[36].begin(), card[36].begin() + 7), (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3}));
  // The area differs from the registered one (00 09 instead of 00 01), so nothing is taken over
  // and no complete follows; the count stays at two.
  InjectFrame({0x08, 0x10, 0x05, 0xF4, 0x01, 0x01, 0x01, 0x01, 0x00, 0xF1, 0x10, 0x00, 0x09, 0x05, 0x00});
  EXPECT_EQ(v_gmm_Tlli, 0xCA0B0C0Du);
  EXPECT_EQ(Frames().size(), 2u);
}

TEST_F(GmmCommon, PtmsiPagingWithForceToStandbyOnlyAnswers) {
  v_gmm_ForceToStandby = 1;
  gmm41_01StartTimer(T3312);
  Inject(RR_PACKET_PAGING_IND, {4}, PROCESS_RR);
  // The page stops the periodic timer and triggers LLC once, but with standby forced it must not
  // start T3314 or report READY to RR.
  EXPECT_EQ(v_gmm_T3312Running, 0);
  EXPECT_EQ(v_gmm_T3314Running, 0);
  EXPECT_EQ(Of(LLM_TRIGGER_REQ).size(), 1u);
  EXPECT_EQ(Last(LLM_TRIGGER_REQ), (Bytes{1}));
  EXPECT_TRUE(Of(RR_GPRS_STATE_REQ).empty());
  // Without it READY starts; an unknown identity type is reported and ignored.
  v_gmm_ForceToStandby = 0;
  Inject(RR_PCCCH_PACKET_PAGING_IND, {4}, PROCESS_RR);
  EXPECT_EQ(v_gmm_T3314Running, 1);
  EXPECT_EQ(Last(RR_GPRS_STATE_REQ), (Bytes{GMM_READY}));
  Inject(RR_PACKET_PAGING_IND, {2}, PROCESS_RR);
  EXPECT_TRUE(HasGd(0xD30C0E02));
  EXPECT_EQ(State(), s_gmm_RegNormalService);
}

TEST_F(GmmCommon, TestModeCommandGoesToMac) {
  InjectFrame({0x0F, 0x24, 0x81, 0x2C, 0x05});
  const Bytes req = Last(RAG_TEST_MODE_REQ);
  ASSERT_GE(req.size(), sizeof(t_rag_TestModeReq));
  t_rag_TestModeReq t;
  std::memcpy(&t, req.data(), sizeof t);
  // The low seven bits of 81 and the octet 2C give 0x12C, that is 300. The last octet 05 splits
  // into its low bit, type 1, and the bits above it, offset 2.
  EXPECT_EQ(t.v_NbPdu, 0x12C);
  EXPECT_EQ(t.v_DwTimeslotOffset, 2);
  EXPECT_EQ(t.v_TestModeType, 1);
  got.clear();
  InjectFrame({0x0F, 0x25, 0x81, 0x2C, 0x05});
  EXPECT_TRUE(HasGd(0xD3270125));
  EXPECT_TRUE(Of(RAG_TEST_MODE_REQ).empty());
  EXPECT_TRUE(Frames().empty());
}

TEST_F(GmmCommon, AuthenticationRejectDuringTheAttach) {
  SetState(s_gmm_RegAttachInitiated);
  InjectFrame({0x08, 0x14});
  EXPECT_EQ(State(), s_gmm_Pause);
  EXPECT_EQ(Of(RR_ATTACH_END_REQ).size(), 1u);
  // RR learns at once that the attach is over, while MM is told only after the pause.
  EXPECT_TRUE(Of(MMGM_DETACH_IND).empty());
  Ticks(14);
  Run();
  EXPECT_EQ(State(), s_gmm_DeregNoImsi);
  EXPECT_EQ(Last(MMGM_DETACH_IND), (Bytes{1, 1, 1}));
  const Bytes reg = Last(CAPI_REG_STATE_IND);
  // The raw indication has the state in its third octet, so the octets are reordered to put the
  // state first, as in the other checks.
  EXPECT_EQ((Bytes{reg[2], reg[0], reg[1]}), (Bytes{6, 65, 52}));
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU3);
  EXPECT_EQ(v_mma_tat_WhereAuthFailureComeFrom, 2);
  EXPECT_TRUE(HasGd(0xD30B0C88));
}

}  // namespace
