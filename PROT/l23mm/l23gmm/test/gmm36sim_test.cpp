// GMM's SIM files through SMM, the location data, and its outputs to RR and
// the network supervisor.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"

namespace {

using namespace gmmtest;

// The LOCI file as the tests lay it out: octets 0 to 3 the P-TMSI, 4 to 6 its signature, 7 to 12
// the RAI (LAC 0x0001, RAC 0x05), and 13 the update status, where 1 is read as GMM_GU2.
const Bytes kLoci = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xEF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x01};

class GmmSim : public GmmTest {
 protected:
  void ReadBoth() {
    SetState(s_gmm_DeregSimReading);
    // The region holds both requests together, so that no answer is handled while the second file
    // is still to be asked for; the reading state ends when no file is outstanding.
    RtkEnterRegion();
    gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_KC);
    gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_LOCI);
    RtkLeaveRegion();
    Run();
  }
  // Takes the raw octets of the LOCI copy in RAM, so comparing them with kLoci also requires the
  // structure to follow the file's order without padding.
  static Bytes Image() {
    const auto* p = reinterpret_cast<const u8*>(&s_gmm_SapGloci);
    return Bytes(p, p + 14);
  }
};

TEST_F(GmmSim, FilesReadIntoTheContext) {
  card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 0x0F};
  card[36] = kLoci;
  ReadBoth();
  // The context holds five octets for the four on the card: 0xF4 goes in front, which is why later
  // checks look at the P-TMSI from index 1.
  EXPECT_EQ(Bytes(s_gmm_Ptmsi.a_Ptmsi, s_gmm_Ptmsi.a_Ptmsi + 5), (Bytes{0xF4, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(s_gmm_Rai.v_Rac, 0x05);
  EXPECT_EQ(v_gmm_CiphKeySeqGprs, 7);
  EXPECT_EQ(a_gmm_CiphKeyGprs[7], 8);
  EXPECT_EQ(Image(), kLoci);
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  // The reads went to SMM with priority, and GMM writes nothing back.
  EXPECT_EQ(Of(MOBI_SMM_BINARY_READ_REQ).size(), 2u);
  EXPECT_TRUE(Of(MOBI_SMM_BINARY_UPDATE_REQ).empty());
}

// A status octet the card should not hold counts as not updated.
TEST_F(GmmSim, UnknownUpdateStatusCountsAsNotUpdated) {
  card[35] = Bytes(9, 0);
  card[36] = kLoci;
  card[36][13] = 7;
  ReadBoth();
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  // The copy in RAM is corrected along with the variable, so here it differs from the card, which
  // still has 7.
  EXPECT_EQ(s_gmm_SapGloci.v_RaUpdateStatus, GMM_GU2);
}

// Read errors and short records: the defaults, the home PLMN of the IMSI.
TEST_F(GmmSim, UnreadableFilesTakeDefaults) {
  card[36] = Bytes(kLoci.begin(), kLoci.begin() + 13);  // short: a read error
  ReadBoth();
  EXPECT_EQ(s_gmm_Ptmsi.a_Ptmsi[1], 0xFF);
  // The digits are packed with nibbles swapped: 00 01 10 is MCC 001 with the three-digit MNC 010,
  // whereas 00 F1 10 elsewhere has the filler F and a two-digit MNC. FF FE is the LAC of a deleted
  // location area.
  EXPECT_EQ(Bytes(s_gmm_Rai.a_Lai, s_gmm_Rai.a_Lai + 5), (Bytes{0x00, 0x01, 0x10, 0xFF, 0xFE}));  // 001/010
  EXPECT_EQ(s_gmm_Rai.v_Rac, 0xFF);
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(v_gmm_CiphKeySeqGprs, 7);
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
}

// An answer that names no file ends the reading with the defaults of the
// files still outstanding, instead of an impossible-case report.
TEST_F(GmmSim, ReadAnswerWithoutIndexEndsTheReading) {
  card[35] = {1, 2, 3, 4, 5, 6, 7, 8, 2};
  SetState(s_gmm_DeregSimReading);
  // Marks LOCI as outstanding by hand, without a request, so the empty answer injected next is
  // what ends the reading. File 35 is on the card but is not asked for.
  v_gmm_SapReq = GMM_SAP_LOCI;
  Inject(MOBI_SMM_BINARY_READ_CNF, {}, PROCESS_SMM);
  EXPECT_EQ(State(), s_gmm_DeregNoCellAvailable);
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
  EXPECT_EQ(s_gmm_Rai.v_Rac, 0xFF);
  EXPECT_FALSE(HasGd(0xD3020400, DIN_GD_BLOCKING));
}

// Index 40 is neither 35 nor 36. The low octet of the report carries it (40 is 0x28), and the
// state stays, since the answer settles no file.
TEST_F(GmmSim, ReadAnswerForAnotherIndexIsAnImpossibleCase) {
  SetState(s_gmm_DeregSimReading);
  Inject(MOBI_SMM_BINARY_READ_CNF, {40, 0, 0, 0}, PROCESS_SMM);
  EXPECT_TRUE(HasGd(0xD3020428, DIN_GD_BLOCKING));
  EXPECT_EQ(State(), s_gmm_DeregSimReading);
}

// With GU2 or GU3 the card keeps the P-TMSI, signature and RAI last
// registered; with GU1 it takes the current ones.
TEST_F(GmmSim, LociWrittenFromImageOrContext) {
  card[36] = kLoci;
  std::memcpy(&s_gmm_SapGloci, kLoci.data(), 14);
  // The context differs from the image in both P-TMSI and RAI, so the octets on the card show
  // which of the two was the source.
  s_gmm_Ptmsi = {{0xF4, 0xC0, 0, 0, 1}};
  s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x02}, 0x07};
  v_gmm_GprsUpdateStatus = GMM_GU2;
  gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  Run();
  EXPECT_EQ(card[36], Cat({Bytes(kLoci.begin(), kLoci.begin() + 13), {1}}));
  v_gmm_GprsUpdateStatus = GMM_GU1;
  gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  Run();
  // From the context the P-TMSI goes out without its leading 0xF4. The test sets no signature,
  // hence FF FF FF, and GU1 is stored as status 0.
  EXPECT_EQ(card[36], (Bytes{0xC0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0x00, 0x02, 0x07, 0}));
  EXPECT_EQ(v_gmm_SapReq, 0);  // both confirmed
}

// The first argument of the reset becomes the status octet on the card, and the third decides
// whether the stored values are deleted. With 0 there, a single update goes out, for LOCI, and the
// ciphering key file is left alone.
TEST_F(GmmSim, LocationDataResets) {
  card[35] = Bytes(9, 0);
  card[36] = kLoci;
  std::memcpy(&s_gmm_SapGloci, kLoci.data(), 14);
  s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x02}, 0x07};
  std::memset(a_gmm_CiphKeyGprs, 0x11, 8);
  gmm45_02ResetLocData(1, 1, 0);  // GU2, the last registered values kept
  Run();
  EXPECT_EQ(card[36], Cat({Bytes(kLoci.begin(), kLoci.begin() + 13), {1}}));
  EXPECT_EQ(Of(MOBI_SMM_BINARY_UPDATE_REQ).size(), 1u);
  gmm45_02ResetLocData(2, 1, 1);  // GU3, everything deleted
  Run();
  // Deleting keeps the PLMN 00 F1 10 but sets LAC FFFE and RAC FF; the key file gets eight FF
  // octets and key sequence 7.
  EXPECT_EQ(card[36], (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0xFF, 2}));
  EXPECT_EQ(card[35], (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7}));
  EXPECT_EQ(s_gmm_Rai.v_Rac, 0x07);  // the current RAI stays
  gmm45_03ResetLocDataWithoutRai();
  Run();
  EXPECT_EQ(card[36].back(), 1);
  // Nothing written during a SIM toolkit refresh.
  got.clear();
  v_mma_ChkStkRefreshStart = 1;
  gmm45_02ResetLocData(1, 1, 1);
  Run();
  v_mma_ChkStkRefreshStart = 0;
  EXPECT_TRUE(Of(MOBI_SMM_BINARY_UPDATE_REQ).empty());
  EXPECT_EQ(v_gmm_GprsUpdateStatus, GMM_GU2);
}

// The failed write is reported as the file, the cause and the two status words of the card. The
// outstanding flag must clear on failure too, or the file would still count as awaiting an answer.
TEST_F(GmmSim, WriteErrorGoesToTheSupervisor) {
  SetState(s_gmm_RegNormalService);
  gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_KC);  // not on the card
  Run();
  EXPECT_EQ(Last(CAPI_REG_SIM_ERROR_IND), (Bytes{GMM_SIM_KC, SAP_CAUSE_STATUS_WORDS, 0x94, 0x04}));
  EXPECT_EQ(v_gmm_SapReq, 0);
}

// The list has room for eight, so the ninth PLMN pushes out the oldest: 1 is gone, 2 to 9 remain,
// and 9 sits at index 7. Storing the home PLMN is ignored and must not push out another entry.
TEST_F(GmmSim, ForbiddenPlmnsForGprs) {
  for (u8 i = 1; i <= 9; ++i) {
    const u8 plmn[3] = {0x02, 0xF8, i};
    gmm44_17StorePlmnForbidden(plmn);
  }
  const u8 first[3] = {0x02, 0xF8, 1}, ninth[3] = {0x02, 0xF8, 9}, home[3] = {0x00, 0x01, 0x10};
  EXPECT_FALSE(gmm44_18TestPlmnForbidden(first));
  EXPECT_TRUE(gmm44_18TestPlmnForbidden(ninth));
  EXPECT_EQ(a_gmm_ForbiddenPlmnList[7].a_Plmn[2], 9);
  gmm44_17StorePlmnForbidden(home);
  EXPECT_FALSE(gmm44_18TestPlmnForbidden(home));
  EXPECT_EQ(a_gmm_ForbiddenPlmnList[7].a_Plmn[2], 9);
}

TEST_F(GmmSim, RaiComparison) {
  const t_Rai a = {{0x00, 0xF1, 0x10, 0x00, 0x01}, 5}, b = {{0x00, 0xF1, 0x10, 0x00, 0x01}, 6};
  // The comparison has a side effect: a differing RAI, even by the RAC alone, clears the remaining
  // T3302 time, while an equal one leaves the 500 in place.
  v_gmm_T3302RemainingTime = 500;
  EXPECT_EQ(gmm44_10RaiEquality(&a, &a), 1);
  EXPECT_EQ(v_gmm_T3302RemainingTime, 500u);
  EXPECT_EQ(gmm44_10RaiEquality(&a, &b), 0);
  EXPECT_EQ(v_gmm_T3302RemainingTime, 0u);
  // Entry 3 is used rather than the first, so the search has to go further into the list.
  a_mma_LaiNotAllowed[3][0] = 0x00;
  std::memcpy(a_mma_LaiNotAllowed[3], a.a_Lai, 5);
  EXPECT_TRUE(gmm44_01ForbiddenLaiList(a.a_Lai));
  // A LAC of 0000 with RAC FF makes the area insignificant although its PLMN is valid; the two
  // checks are independent. A PLMN of all FF or all zero octets is invalid.
  const u8 lac0[6] = {0x00, 0xF1, 0x10, 0x00, 0x00, 0xFF}, none[3] = {0xFF, 0xFF, 0xFF}, zero[3] = {0, 0, 0};
  EXPECT_TRUE(gmm44_16TestLacRacUnsignificant(lac0));
  EXPECT_TRUE(gmm44_15TestValidPLMN(lac0));
  EXPECT_FALSE(gmm44_15TestValidPLMN(none));
  EXPECT_FALSE(gmm44_15TestValidPLMN(zero));
}

// Back to RegNormalService after a failed reselection with 1000 ticks of
// T3312 left: T3312 restarts with them.
TEST_F(GmmSim, ReturnToThePreviousCell) {
  v_gmm_StoredFsmState = 11;  // RegNormalService
  v_gmm_StoredT3312Timeout = 1000;
  s_gmm_StoredRai = {{0x00, 0xF1, 0x10, 0x00, 0x01}, 5};
  v_gmm_StoredCellIdentity = 0x0042;
  EXPECT_EQ(gmm44_06RetrieveStoredCellIdentity(), s_gmm_RegNormalService);
  EXPECT_EQ(v_gmm_T3312Running, 1);
  EXPECT_EQ(gmm41_Left(T3312), 1001u);  // the kernel counts the tick in progress
  EXPECT_EQ(v_gmm_CellIdentity, 0x0042);
  // Retrieval uses up the stored cell: 0xFFFFFFFF marks it empty, so a second call returns null
  // and leaves a report.
  EXPECT_EQ(v_gmm_StoredFsmState, 0xFFFFFFFFu);
  EXPECT_EQ(gmm44_06RetrieveStoredCellIdentity(), nullptr);
  EXPECT_TRUE(HasGd(0xD32C06FF));
}

class GmmOutputs : public GmmTest {};

// Three calls give two messages, as the repeated 1 is held back. This relies on the state at the
// start being other than 1.
TEST_F(GmmOutputs, GprsStateOnlyOnChange) {
  gmm35_01SendRrGprsStateReq(1);
  gmm35_01SendRrGprsStateReq(1);
  gmm35_01SendRrGprsStateReq(4);
  Run();
  ASSERT_EQ(Of(RR_GPRS_STATE_REQ).size(), 2u);
  EXPECT_EQ(Last(RR_GPRS_STATE_REQ), Bytes{4});
}

// A begin is sent once until an end follows, but an end goes out even with no begin before it.
TEST_F(GmmOutputs, AttachBracket) {
  gmm35_05SendAttachEndReq();
  gmm35_04SendAttachBeginReq();
  gmm35_04SendAttachBeginReq();
  gmm35_05SendAttachEndReq();
  Run();
  EXPECT_EQ(Of(RR_ATTACH_BEGIN_REQ).size(), 1u);
  EXPECT_EQ(Of(RR_ATTACH_END_REQ).size(), 2u);
}

TEST_F(GmmOutputs, NewGprsParametersCarryTheRaiOfTheTlli) {
  s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x02}, 0x07};
  const u8 loci[6] = {0x00, 0xF1, 0x10, 0x00, 0x01, 0x05};
  std::memcpy(s_gmm_SapGloci.a_Rai, loci, 6);
  s_gmm_Ptmsi = {{0xF4, 0x01, 0x02, 0x03, 0x04}};
  // The P-TMSI 01020304 with its top two bits set, which makes the TLLI local. It goes with the
  // current RAI in s_gmm_Rai.
  v_gmm_Tlli = 0xC1020304;  // local
  gmm35_03SendRrNewGprsParamReq(1, v_gmm_Tlli, 1, &s_gmm_Ptmsi);
  Run();
  EXPECT_EQ(Last(RR_NEW_GPRS_PARAM_REQ),
            (Bytes{0x00, 0xF1, 0x10, 0x00, 0x02, 0x07, 1, 0xC1, 0x02, 0x03, 0x04, 1, 0x01, 0x02, 0x03, 0x04}));
  // A random TLLI takes the RAI of the LOCI image instead, here LAC 1 and RAC 5. The message is 16
  // octets: RAI 6, flag 1, TLLI 4, flag 1, P-TMSI 4.
  v_gmm_Tlli = 0x7A000001;  // random
  gmm35_03SendRrNewGprsParamReq(1, v_gmm_Tlli, 0, &s_gmm_Ptmsi);
  Run();
  const Bytes random = Last(RR_NEW_GPRS_PARAM_REQ);
  ASSERT_EQ(random.size(), 16u);
  EXPECT_EQ(Bytes(random.begin(), random.begin() + 6), Bytes(loci, loci + 6));
}

TEST_F(GmmOutputs, RegistrationStateReports) {
  s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x02}, 0x07};
  v_gmm_CellIdentity = 0x1234;
  // In state 4 the arguments 65 and 51 are replaced by zeros, while state 7 below passes its pair
  // on but blanks the cell identity, LAC and RAC. Octet 3 is left out of both comparisons.
  gmm31_02SendCapiRegStateInd(4, 65, 51);
  Run();
  const Bytes attached = Last(CAPI_REG_STATE_IND);
  ASSERT_EQ(attached.size(), 14u);
  EXPECT_EQ(Bytes(attached.begin(), attached.begin() + 3), (Bytes{0, 0, 4}));
  EXPECT_EQ(Bytes(attached.begin() + 4, attached.end()),
            (Bytes{0x12, 0x34, 7, 1, 0x00, 0xF1, 0x10, 0x00, 0x02, 0x07}));
  gmm31_02SendCapiRegStateInd(7, 65, 53);
  Run();
  const Bytes none = Last(CAPI_REG_STATE_IND);
  EXPECT_EQ(Bytes(none.begin(), none.begin() + 3), (Bytes{65, 53, 7}));
  EXPECT_EQ(Bytes(none.begin() + 4, none.end()), (Bytes{0, 0, 0, 0, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0xFF}));
  EXPECT_EQ(v_gmm_RegState, 7);
  got.clear();
  // State 3 is not accepted: no message goes out, and the report has the state in its low octet.
  gmm31_02SendCapiRegStateInd(3, 0, 0);
  Run();
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(HasGd(0xD31F0203));
}

}  // namespace
