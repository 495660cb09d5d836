// GMM's messages over LLC: the frame buffer, the requests' bodies with the
// TLLI rules, the decoder's results and the handling of received frames;
// checked against tshark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gmmtest.h"
#include "l3dissect.h"
#include "dmm.h"
#include "hfda.h"
#include "lint.h"

namespace {

using namespace gmmtest;

// Drives GMM's send functions, its decoder and its frame handling, and compares the resulting
// frames and primitives octet by octet with expected ones. The fixture first sets the capability
// blocks from which the capability elements are built, and tests needing a known subscriber then
// call Registered. Send functions are followed by Run before the frames and primitives are looked
// at. Received messages go either straight to the decoder or through Inject and InjectFrame into
// GMM in a chosen state. The last two tests have tshark read the same octets; they are skipped
// where it is not installed.
const Bytes kImsiLv = {8, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
// P-TMSI 12345678, signature ABCDEF, RAI 00F110 0001 05 (MCC 001, MNC 01, LAC 1, RAC 5) and the
// update status 0, in the order of the SIM file. Tests take the RAI from offset 7.
const u8 kLoci[14] = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xEF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x00};

class GmmMessages : public GmmTest {
 protected:
  void SetUp() override {
    GmmTest::SetUp();
    // The setup section as the store's defaults give it: E-GSM 900 and DCS
    // 1800, multislot class 10.
    rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0701), 0x0000C000);
    // The multislot class sits from bit 9 up in the word at offset 20: 10 << 9 = 0x1400.
    rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0700) + 20, 10u << 9);
    u8 bits = 0;
    // The blocks must be written before these three calls, whose output appears in the expected
    // frames below: F4 as network capability, the nine octets from 14 to 00 as radio access
    // capability and 08 00 as DRX parameter.
    lint01_01MsNeCapa(a_gmm_MSNeCapability, &v_gmm_lengthMSNeCapability, &bits);
    lint01_02MsRaCapa(a_gmm_MSRaCapability, &v_gmm_lengthMSRaCapability, &bits);
    lint01_03MsDRXParameter(a_gmm_MSDRXparameter, &v_gmm_lengthMSDRXparameter, &bits);
    v_gmm_CellIdentity = 0x0001;
    v_gmm_Nmo = GMM_NMO_I;
  }
  // A registered P-TMSI and RAI as LOCIGPRS holds them.
  static void Registered() {
    // The stored SIM image and GMM's working copies are both filled and have to agree. A test that
    // needs them to differ changes one of them after this call.
    std::memcpy(&s_gmm_SapGloci, kLoci, 14);
    s_gmm_Ptmsi = {{0xF4, 0x12, 0x34, 0x56, 0x78}};
    s_gmm_PtmsiSignature = {{0xAB, 0xCD, 0xEF}};
    std::memcpy(s_gmm_Rai.a_Lai, kLoci + 7, 5);
    s_gmm_Rai.v_Rac = 0x05;
    v_gmm_GprsUpdateStatus = GMM_GU1;
    v_gmm_CiphKeySeqGprs = 3;
  }
  // The last frame sent, or an empty one, so that a missing frame shows up as a failed comparison
  // and back() is not called on an empty list.
  Bytes Sent() { return Frames().empty() ? Bytes() : Frames().back(); }
  static t_llm_UnitDataReq Req(const Received& r) {
    t_llm_UnitDataReq q;
    // Copies the fixed part only, as the traced frame behind it varies in length. The trace member
    // of the result stays unset and must not be read.
    std::memcpy(&q, r.body.data(), offsetof(t_llm_UnitDataReq, v_FrameTrace));
    return q;
  }
};

TEST_F(GmmMessages, AttachRequestWithPtmsi) {
  Registered();
  gmm34_01SendLlmUnitDataAttachReq(1);
  Run();
  // After the header 08 01: network capability, 31 for key sequence 3 with attach type 1, DRX
  // parameter, P-TMSI as a length and five octets, old RAI, radio access capability of nine octets
  // and the signature behind its identifier 19.
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x01, 1, 0xF4, 0x31, 0x08, 0x00, 5, 0xF4, 0x12, 0x34, 0x56, 0x78, 0x00,
                           0xF1, 0x10, 0x00, 0x01, 0x05, 9, 0x14, 0x33, 0x83, 0x2A, 0x95, 0x29, 0x89, 0x2C,
                           0x00, 0x19, 0xAB, 0xCD, 0xEF}));
  // The foreign TLLI of the P-TMSI, told to LLC and RR; the bracket opened.
  EXPECT_EQ(v_gmm_Tlli, 0x92345678u);
  EXPECT_EQ(Of(LLM_ASSIGN_REQ).size(), 1u);
  // 16 octets: the RAI in 0 to 5, a flag and the TLLI in 6 to 10, a flag and the P-TMSI in 11 to
  // 15. The TLLI is the P-TMSI with its top two bits set to 10, so 12 becomes 92.
  const Bytes param = Last(RR_NEW_GPRS_PARAM_REQ);
  EXPECT_EQ(Bytes(param.begin(), param.begin() + 6), Bytes(kLoci + 7, kLoci + 13));  // not a local TLLI
  EXPECT_EQ(Bytes(param.begin() + 6, param.end()), (Bytes{1, 0x92, 0x34, 0x56, 0x78, 1, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(Of(RR_ATTACH_BEGIN_REQ).size(), 1u);
  EXPECT_EQ(v_gmm_SentGmmOpe, GMM_OPE_ATTACH);
  // GMM keeps its own numbering: coded type 1 is held as 0, coded type 3 as 2.
  EXPECT_EQ(v_gmm_AttachType, 0);
  // The frame buffer and the primitive.
  const t_llm_UnitDataReq q = Req(Of(LLM_UNITDATA_REQ)[0]);
  EXPECT_EQ(q.v_SAPI, 1);
  // 1 stands for a frame sent in clear, 0 for a ciphered one, as the ciphering test below shows.
  EXPECT_EQ(q.v_Ciphering, 1);
  EXPECT_EQ(q.v_L3PDULgth, Sent().size());
  // With the traces on: the LLC header's room and the message.
  EXPECT_EQ(Of(LLM_UNITDATA_REQ)[0].body.size(), offsetof(t_llm_UnitDataReq, v_FrameTrace) + Sent().size() + 3);
  // LLC reported it sent: T3310 runs.
  EXPECT_EQ(v_gmm_T3310Running, 1);
}

// LOCIGPRS RAI 00F110 FFFE FF with GU2: the IMSI, no signature, a random TLLI.
TEST_F(GmmMessages, AttachRequestWithoutUsableRaiUsesTheImsi) {
  Registered();
  const u8 rai[6] = {0x00, 0xF1, 0x10, 0xFF, 0xFE, 0xFF};
  // Only the RAI in the SIM image is replaced; s_gmm_Rai keeps the valid one from Registered.
  std::memcpy(s_gmm_SapGloci.a_Rai, rai, 6);
  v_gmm_GprsUpdateStatus = GMM_GU2;
  v_gmm_ReqService = 2;
  gmm34_01SendLlmUnitDataAttachReq(3);
  Run();
  const Bytes sent = Sent();
  // Stops the test on a short frame, since the iterators below reach octet 16.
  ASSERT_GE(sent.size(), 17u);
  // The IMSI 001010000000001 as length 8 and swapped digits: 09 holds the first digit 0 with the
  // odd-count bit and type 1, and 10 holds the digits 0 and 1.
  EXPECT_EQ(Bytes(sent.begin() + 7, sent.begin() + 16), kImsiLv);
  // Searches the whole frame for the signature's identifier, so it relies on no other octet being
  // 19. A change to the capability elements could break that.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x19), 0);
  EXPECT_EQ(sent[4], 0x33);  // CKSN 3, combined attach
  EXPECT_EQ(sent.back(), 0x90);  // no TMSI
  // The mask keeps the top five bits, which have to be 01111 for a random TLLI; the other 27 are
  // free.
  EXPECT_EQ(v_gmm_Tlli & 0xF8000000u, 0x78000000u);
  EXPECT_EQ(Last(RR_NEW_GPRS_PARAM_REQ)[11], 0);  // P-TMSI flag
  // The combined indication goes up here because type 3 was asked for in mode I.
  EXPECT_EQ(Last(MMGM_COMBINED_PROC_IND), Bytes{0});
  EXPECT_EQ(v_gmm_AttachType, 2);
}

// Mode II with a combined request: type 1 coded, no TMSI status, the
// combined indication still sent.
TEST_F(GmmMessages, AttachInModeTwo) {
  v_gmm_Nmo = GMM_NMO_II;
  gmm34_01SendLlmUnitDataAttachReq(3);
  Run();
  const Bytes sent = Sent();
  // Registered was not called, so the key sequence is 7, no key; with the type reduced from 3 to 1
  // the octet is 71.
  EXPECT_EQ(sent[4], 0x71);  // no key, GPRS attach
  EXPECT_NE(sent.back(), 0x90);
  EXPECT_EQ(Of(MMGM_COMBINED_PROC_IND).size(), 1u);
}

TEST_F(GmmMessages, RandomTlliBits) {
  for (int i = 0; i < 50; ++i) {
    // The AND clears bit 31 and the OR sets bits 27 to 30, so the top five bits are 01111 whatever
    // was drawn.
    const u32 r = (gmm44_11Random() & 0x7FFFFFFF) | 0x78000000;
    EXPECT_EQ(r & 0xF8000000u, 0x78000000u);
    // A separate draw from the one above; its low 30 bits must not come out as zero.
    EXPECT_NE(gmm44_11Random() & 0x3FFFFFFF, 0u);
  }
}

TEST_F(GmmMessages, RoutingAreaUpdateRequestTypes) {
  Registered();
  // These two settings belong to the tail of the expected frame: 17 21 carries the READY timer
  // value, and the octets from 27 on carry the DRX parameter.
  v_gmm_MSDRXparameterChange = 1;
  v_gmm_T3314Timeout = 0x21;
  gmm34_02SendLlmUnitDataUpdateReq(0);
  Run();
  // The third octet, 30, is key sequence 3 above update type 0. The old RAI follows it directly.
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x08, 0x30, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 9, 0x14, 0x33, 0x83, 0x2A, 0x95,
                           0x29, 0x89, 0x2C, 0x00, 0x19, 0xAB, 0xCD, 0xEF, 0x17, 0x21, 0x27, 2, 0x08, 0x00}));
  EXPECT_EQ(Of(LLM_SUSPEND_REQ).size(), 1u);
  EXPECT_EQ(v_gmm_SentGmmOpe, GMM_OPE_UPDATE);
  // Type 1 in mode II is coded 0, the combined indication still sent.
  v_gmm_Nmo = GMM_NMO_II;
  gmm34_02SendLlmUnitDataUpdateReq(1);
  Run();
  EXPECT_EQ(Sent()[2], 0x30);
  EXPECT_EQ(Of(MMGM_COMBINED_PROC_IND).size(), 1u);
  // The combined request is remembered as such although the frame carries type 0.
  EXPECT_EQ(v_gmm_AttachType, 2);
}

TEST_F(GmmMessages, PowerOffDetachType) {
  v_gmm_AttachType = 0;
  // 8 is the power-off bit alone; the type of detach below it comes from the attach type. Attach
  // type 0 gives 8 + 1 = 09, attach type 2 gives 8 + 3 = 0B. Both calls precede Run and still
  // yield different frames, so the attach type is read at the call.
  gmm34_05SendLlmUnitDataDetachReq(8);
  v_gmm_AttachType = 2;
  gmm34_05SendLlmUnitDataDetachReq(8);
  Run();
  ASSERT_EQ(Frames().size(), 2u);
  EXPECT_EQ(Frames()[0], (Bytes{0x08, 0x05, 0x09}));
  EXPECT_EQ(Frames()[1], (Bytes{0x08, 0x05, 0x0B}));
}

// Ciphered only with a key, an algorithm and a cipherable message.
TEST_F(GmmMessages, CipheringOfTheFrame) {
  gmm34_08SendLlmUnitDataAttachCmpl();  // no key
  std::memset(a_gmm_CiphKeyGprs, 0x5A, 8);
  v_gmm_CipherAlgo = 1;
  gmm34_08SendLlmUnitDataAttachCmpl();
  // Four calls, but three requests are expected below, because this one has no identity to answer
  // with.
  gmm34_16SendLlmUnitDataIdentityResp();  // not cipherable (type 0: nothing sent)
  v_gmm_IdentityType = 1;
  gmm34_16SendLlmUnitDataIdentityResp();
  Run();
  const auto reqs = Of(LLM_UNITDATA_REQ);
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(Req(reqs[0]).v_Ciphering, 1);
  // The attach complete sent after key and algorithm were set; the same message before that went
  // out in clear.
  EXPECT_EQ(Req(reqs[1]).v_Ciphering, 0);
  EXPECT_EQ(Req(reqs[2]).v_Ciphering, 1);
  EXPECT_EQ(reqs[2].frame, Cat({Bytes{0x08, 0x16}, kImsiLv}));
  EXPECT_TRUE(HasGd(0xD3221000, DIN_GD_BLOCKING));
}

TEST_F(GmmMessages, DecoderResults) {
  struct Case {
    const char* what;
    Bytes l3;
    u8 result;
  };
  // Results by number: 0 decoded, 1 for SM, 2 too short, 3 other discriminator, 4 message type not
  // taken from the network, 5 unusable element, 6 test discriminator. In the P-TMSI and N-PDU
  // cases the announced octets are present, so the length itself is what is refused. An unknown
  // element with a high half of 0, such as 0A, is refused, while others are skipped. Entry 10 is
  // used again by its index below, so new cases belong at the end.
  const Case cases[] = {
      {"attach accept", {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05}, 0},
      {"SM message", {0x8A, 0x42}, 1},
      {"one octet", {0x08}, 2},
      {"attach accept, short", {0x08, 0x02, 0x01, 0x49}, 2},
      {"MM discriminator", {0x05, 0x12}, 3},
      {"test discriminator", {0x0F, 0x00}, 6},
      {"MS-side type", {0x08, 0x01, 0x00}, 4},
      {"attach result 2", {0x08, 0x02, 0x02, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05}, 5},
      {"P-TMSI of 6", {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x18, 6, 0xF4, 1, 2, 3, 4, 5}, 5},
      {"IEI 0x0A", {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x0A, 1, 0}, 5},
      {"IEI 0x2A and 0xA1 skipped",
       {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x2A, 1, 0x21, 0xA1, 0x17, 0x16}, 0},
      {"READY timer past the end", {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x17}, 5},
      {"N-PDU list of 18", Cat({{0x08, 0x09, 0x00, 0x49, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x26, 18}, Bytes(18, 0)}), 5},
      {"identity type 5", {0x08, 0x15, 0x05}, 5},
      {"A&C request, algorithm 3", {0x08, 0x12, 0x03, 0x10}, 0},
  };
  for (const Case& c : cases) {
    // A new structure per case, so that no field carries over from the message before.
    t_gmm_Decoded d;
    EXPECT_EQ(gmm34_99DecodeLlmUnitDataInd(c.l3.data(), static_cast<u16>(c.l3.size()), &d), c.result) << c.what;
  }
  t_gmm_Decoded d;
  const Bytes skipped = cases[10].l3;
  // Decoding must resume at the right octet after the unknown elements: 2A is passed over with its
  // length and one octet, A1 as a single octet, and 17 16 is then read as the READY timer.
  gmm34_99DecodeLlmUnitDataInd(skipped.data(), static_cast<u16>(skipped.size()), &d);
  EXPECT_EQ(d.v_Flag_T3314Value, 1);
  EXPECT_EQ(d.v_T3314Value, 0x16);
  EXPECT_TRUE(HasGd(0xD3226350 | 3));
}

TEST_F(GmmMessages, AcceptFieldsDecoded) {
  // Octet 11 holds update result and force to standby, one in each half. Then come the timer 49,
  // the RAI and the optional elements 18 P-TMSI, 19 signature, 23 MS identity, 25 cause and 26
  // N-PDU list.
  const Bytes acc = {0x08, 0x09, 0x11, 0x49, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x18, 5, 0xF4, 0xC0,
                     0x01, 0x02, 0x03, 0x19, 0xAA, 0xBB, 0xCC, 0x23, 5, 0xF4, 0xA4, 0xBE, 0xDC, 0x93,
                     0x25, 0x10, 0x26, 2, 0x41, 0x07};
  t_gmm_Decoded d;
  ASSERT_EQ(gmm34_99DecodeLlmUnitDataInd(acc.data(), static_cast<u16>(acc.size()), &d), 0);
  EXPECT_EQ(d.v_UpdateResult, 1);
  EXPECT_EQ(d.v_ForceToStandby, 1);
  EXPECT_EQ(d.v_T3312Value, 0x49);
  EXPECT_EQ(d.s_Rai.v_Rac, 0x05);
  EXPECT_EQ(Bytes(d.a_Ptmsi, d.a_Ptmsi + 5), (Bytes{0xF4, 0xC0, 0x01, 0x02, 0x03}));
  EXPECT_EQ(Bytes(d.a_PtmsiSignature, d.a_PtmsiSignature + 3), (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(d.v_TmsiLen, 5);
  EXPECT_EQ(d.v_Cause, 0x10);
  // The list is kept with its length octet in front, so entry 0 is the count of octets that
  // follow.
  EXPECT_EQ(Bytes(d.a_NpduNumberList, d.a_NpduNumberList + 3), (Bytes{2, 0x41, 0x07}));
}

// A frame whose message cannot be used: released, GMM status with the
// cause of the result, reported; an SM frame goes to SMR.
TEST_F(GmmMessages, ReceivedFramesWithErrors) {
  // A state that reads frames; the end of the test uses the other kind.
  SetState(s_gmm_RegNormalService);
  InjectFrame({0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x18, 6, 0xF4, 1, 2, 3, 4, 5});
  // The answer is 08 20, GMM status, with a cause chosen from the decoder's result: 99 for a bad
  // optional element here, then 96 for a message too short, 97 for an unknown type and 101 for a
  // foreign discriminator.
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x20, 99}));
  EXPECT_TRUE(HasGd(0xD30C0D05));
  InjectFrame({0x08});
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x20, 96}));
  InjectFrame({0x08, 0x42});
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x20, 97}));
  InjectFrame({0x05, 0x12});
  EXPECT_EQ(Sent(), (Bytes{0x08, 0x20, 101}));
  InjectFrame({0x8A, 0x42, 0x01});
  ASSERT_EQ(Of(MMSM_UNITDATA_IND).size(), 1u);
  t_mmsm_UnitDataInd ind;
  std::memcpy(&ind, Of(MMSM_UNITDATA_IND)[0].body.data(), offsetof(t_mmsm_UnitDataInd, v_FrameTrace));
  // The whole frame counts, header octet included. The data starts at the offset within the
  // buffer, not at the pointer itself.
  EXPECT_EQ(ind.v_SmPduLength, 3);
  EXPECT_EQ(ind.p_SmPduPtr[ind.v_SmPduOffset], 0x8A);
  // The buffer passes to the receiver of the indication with the message. The test stands in for
  // SMR and has to release it.
  dmm0_5ReleaseMemory(ind.p_SmPduPtr);
  // In a state that reads no frame: released unread, nothing sent.
  got.clear();
  // The same one-octet frame drew a status with cause 96 above. The record is emptied before the
  // state is changed, so anything sent from here on would be seen.
  SetState(s_gmm_DeregNoCellAvailable);
  InjectFrame({0x08});
  EXPECT_TRUE(got.empty());
}

TEST_F(GmmMessages, FramePointerOfNoneIsNotRead) {
  SetState(s_gmm_RegNormalService);
  // Zero octets throughout leave the frame pointer of the indication null as well.
  Bytes body(offsetof(t_llm_UnitDataInd, v_FrameTrace), 0);
  Inject(LLM_UNITDATA_IND, body, PROCESS_LLM);
  EXPECT_TRUE(HasGd(0xD30C0DFF, DIN_GD_BLOCKING));
  EXPECT_TRUE(Frames().empty());
}

// Every message GMM builds, as tshark reads it.
TEST_F(GmmMessages, DissectorReadsEveryMessageBuilt) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  // Sent before Registered, so there is no P-TMSI to use yet. The order of the calls from here on
  // fixes the indices below: 0 and 1 attach, 2 to 5 update types 0 to 3, 6 and 7 detach, 8
  // authentication response.
  gmm34_01SendLlmUnitDataAttachReq(1);  // IMSI
  Registered();
  v_gmm_GprsAttachAttemptCounter = 0;
  gmm34_01SendLlmUnitDataAttachReq(1);  // P-TMSI
  for (u8 type = 0; type <= 3; ++type) gmm34_02SendLlmUnitDataUpdateReq(type);
  v_gmm_AttachType = 0;
  gmm34_05SendLlmUnitDataDetachReq(8);
  v_gmm_AttachType = 2;
  gmm34_05SendLlmUnitDataDetachReq(8);
  const u8 sres[4] = {0x0E, 0x79, 0x6D, 0x40};
  std::memcpy(a_gmm_SresGprs, sres, 4);
  v_gmm_ImeisvReq = 1;
  gmm34_15SendLlmUnitDataAuthCiphResp(1, 5);
  Run();
  const std::vector<Bytes> sent = Frames();
  // Two attach, four update and two detach requests and one response. The indexed lookups below
  // need all nine.
  ASSERT_EQ(sent.size(), 9u);
  const std::vector<std::string> text = fixture_DissectDtap(sent);
  ASSERT_EQ(text.size(), sent.size());
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(text[i].find("Malformed"), std::string::npos) << text[i];
  EXPECT_NE(text[0].find("IMSI (001010000000001)"), std::string::npos) << text[0];
  // The library's elements as the setup section gives them.
  EXPECT_NE(text[0].find("1... .... = GEA/1: Encryption algorithm available"), std::string::npos) << text[0];
  EXPECT_NE(text[0].find("SPLIT PG CYCLE CODE: 8 (8)"), std::string::npos) << text[0];
  EXPECT_NE(text[0].find("Access Technology Type: GSM E"), std::string::npos) << text[0];
  EXPECT_NE(text[0].find("Access Technology Type: GSM 1800"), std::string::npos) << text[0];
  EXPECT_NE(text[0].find("Trb:1 Type:1 (10)"), std::string::npos) << text[0];
  EXPECT_NE(text[1].find("TMSI/P-TMSI (0x12345678)"), std::string::npos) << text[1];
  EXPECT_NE(text[2].find("Update type: RA updating (0)"), std::string::npos) << text[2];
  EXPECT_NE(text[5].find("Update type: Periodic updating (3)"), std::string::npos) << text[5];
  // Without a direction tshark reads the type octet as the network's.
  EXPECT_NE(text[6].find(".... .001 = Type of detach"), std::string::npos) << text[6];
  EXPECT_NE(text[7].find(".... .011 = Type of detach"), std::string::npos) << text[7];
  // The four octets put into a_gmm_SresGprs above, shown as one hexadecimal string.
  EXPECT_NE(text[8].find("SRES value: 0e796d40"), std::string::npos) << text[8];
  EXPECT_NE(text[8].find("IMEISV"), std::string::npos) << text[8];
}

}  // namespace

// Network messages read field by field by tshark and by GMM's decoder.
TEST_F(GmmMessages, DissectorAndDecoderReadNetworkMessagesAlike) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  using Want = std::vector<std::pair<std::string, std::string>>;
  const auto u = [](u32 v) { return std::to_string(v); };
  // First octet highest. Callers pass the address of octet 1, past the identity's type octet F4.
  const auto tmsi = [](const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; };
  const auto rand = [](const u8* p) {
    std::string s;
    // Room for a colon, two digits and the terminating zero, the longest piece written.
    char h[4];
    for (int i = 0; i < 16; ++i) {
      // Builds the colon-separated form tshark shows, 2c:fa:49 and so on, with no colon before the
      // first octet.
      std::snprintf(h, sizeof h, i == 0 ? "%02x" : ":%02x", p[i]);
      s += h;
    }
    return s;
  };
  // tshark shows a GPRS Timer as its unit and value.
  const auto timer = [&](u8 t) { return Want{{"gsm_a.gm.gmm.gprs_timer_unit", u(t >> 5)}, {"gsm_a.gm.gmm.gprs_timer_value", u(t & 0x1F)}}; };
  const Bytes kRand = {0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2, 0xA9, 0xCD, 0xC4, 0x88, 0x75, 0x6D, 0x6C, 0xB9};
  const std::vector<Bytes> vectors = {
      // Attach accept: combined, force to standby, signature, READY timer, P-TMSI, MS identity, cause.
      {0x08, 0x02, 0x13, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x19, 0xAA, 0xBB, 0xCC, 0x17, 0x16,
       0x18, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78, 0x23, 0x05, 0xF4, 0x87, 0x65, 0x43, 0x21, 0x25, 0x10},
      // Routing area update accept: P-TMSI, MS identity, receive N-PDU number list.
      {0x08, 0x09, 0x01, 0x21, 0x00, 0xF1, 0x10, 0x00, 0x02, 0x07, 0x18, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04,
       0x23, 0x05, 0xF4, 0x0A, 0x0B, 0x0C, 0x0D, 0x26, 0x04, 0x00, 0xAB, 0x1F, 0x2C},
      Cat({{0x08, 0x12, 0x11, 0x30, 0x21}, kRand, {0x83}}),  // A&C request: GEA/1, IMEISV, RAND, CKSN 3
      {0x08, 0x15, 0x12},                                    // Identity request: IMEI, force to standby
      {0x08, 0x05, 0x11, 0x25, 0x07},                        // Detach request: re-attach required, cause 7
      {0x08, 0x05, 0x02},                                    // Detach request: re-attach not required
      {0x08, 0x04, 0x0B},                                    // Attach reject
      {0x08, 0x0B, 0x11, 0x01},                              // Routing area update reject
      // P-TMSI reallocation command with signature.
      {0x08, 0x10, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x01, 0x19, 0x01,
       0x02, 0x03},
  };
  std::vector<Want> wants;
  for (const Bytes& v : vectors) {
    t_gmm_Decoded d;
    ASSERT_EQ(gmm34_99DecodeLlmUnitDataInd(v.data(), static_cast<u16>(v.size()), &d), GMM_DEC_OK);
    // Octets 0 to 2 of the LAI are the network code, 3 and 4 the LAC: 00 02 gives 2.
    const std::string lac = u(u32{d.s_Rai.a_Lai[3]} << 8 | d.s_Rai.a_Lai[4]);
    const Want rai = {{"gsm_a.lac", lac}, {"gsm_a.gm.gmm.rac", u(d.s_Rai.v_Rac)}};
    // The expected fields are listed in the order tshark shows them, since the comparison below
    // searches forwards only. A field out of order would be reported as not shown.
    Want w = {{"gsm_a.dtap.msg_gmm_type", u(d.v_MsgTyp)}};
    switch (d.v_MsgTyp) {
      case 0x02:
        w.insert(w.end(), {{"gsm_a.gm.gmm.res_of_attach", u(d.v_AttachResult)},
                           {"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)}});
        // The timer octet 49 is split into unit 2 (49 >> 5) and value 9 (49 & 1F).
        for (const auto& f : timer(d.v_T3312Value)) w.push_back(f);
        w.push_back({"gsm_a.gm.radio_priority_pdp", u(d.v_RpSms)});
        w.insert(w.end(), rai.begin(), rai.end());
        w.push_back({"gsm_a.gm.gmm.ptmsi_sig",
                     u(u32{d.a_PtmsiSignature[0]} << 16 | d.a_PtmsiSignature[1] << 8 | d.a_PtmsiSignature[2])});
        for (const auto& f : timer(d.v_T3314Value)) w.push_back(f);
        // Both identities appear under one field name and are told apart by order alone, P-TMSI
        // first. Cause and identities are expected without looking at their flags, so an attach
        // accept added to the vectors must carry them.
        w.insert(w.end(), {{"3gpp.tmsi", u(tmsi(d.a_Ptmsi + 1))},
                           {"3gpp.tmsi", u(tmsi(d.a_Tmsi + 1))},
                           {"gsm_a.gm.gmm.cause", u(d.v_Cause)}});
        break;
      case 0x09:
        w.insert(w.end(), {{"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)},
                           {"gsm_a.gm.gmm.update_result", u(d.v_UpdateResult)}});
        for (const auto& f : timer(d.v_T3312Value)) w.push_back(f);
        w.insert(w.end(), rai.begin(), rai.end());
        // The element identifier 26 is listed before the length on purpose: gsm_a.len occurs for
        // other elements too, and the search has to be past the identifier to meet the right one.
        w.insert(w.end(), {{"3gpp.tmsi", u(tmsi(d.a_Ptmsi + 1))},
                           {"3gpp.tmsi", u(tmsi(d.a_Tmsi + 1))},
                           {"gsm_a.gm.elem_id", u(0x26)},
                           {"gsm_a.len", u(d.a_NpduNumberList[0])}});
        break;
      case 0x12:
        w.insert(w.end(), {{"gsm_a.gm.gmm.type_of_ciph_alg", u(d.v_CipherAlgo)},
                           {"gsm_a.gm.gmm.imeisv_req", u(d.v_ImeisvReq)},
                           {"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)},
                           {"gsm_a.gm.gmm.ac_ref_nr", u(d.v_AcNumber)},
                           {"gsm_a.dtap.rand", rand(d.a_Rand)},
                           {"gsm_a.key_seq", u(d.v_Cksn)}});
        break;
      case 0x15:
        w.insert(w.end(), {{"gsm_a.gm.gmm.type_of_identity", u(d.v_IdentityType)},
                           {"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)}});
        break;
      case 0x05: {
        // The decoder's types: 3 re-attach required (coded 1), 1 not required (2), 2 IMSI detach (3).
        const u8 coded = d.v_DetachType == 3 ? 1 : d.v_DetachType == 2 ? 3 : 2;
        w.insert(w.end(), {{"gsm_a.gm.gmm.type_of_detach", u(coded)},
                           {"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)}});
        // Of the two detach vectors only the first carries a cause.
        if (d.v_Flag_Cause != 0) w.push_back({"gsm_a.gm.gmm.cause", u(d.v_Cause)});
        break;
      }
      case 0x04: w.push_back({"gsm_a.gm.gmm.cause", u(d.v_Cause)}); break;
      case 0x0B:
        w.insert(w.end(), {{"gsm_a.gm.gmm.cause", u(d.v_Cause)},
                           {"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)}});
        break;
      case 0x10:
        w.push_back({"3gpp.tmsi", u(tmsi(d.a_Ptmsi + 1))});
        w.insert(w.end(), rai.begin(), rai.end());
        w.insert(w.end(), {{"gsm_a.gm.gmm.force_to_standby", u(d.v_ForceToStandby)},
                           {"gsm_a.gm.gmm.ptmsi_sig",
                            u(u32{d.a_PtmsiSignature[0]} << 16 | d.a_PtmsiSignature[1] << 8 | d.a_PtmsiSignature[2])}});
        break;
      // Ends the test, so a vector of another type needs a case of its own above.
      default: FAIL() << "vector of type " << int(d.v_MsgTyp);
    }
    wants.push_back(w);
  }
  // This local name hides the got that an earlier test clears.
  const std::vector<fixture_Fields> got = fixture_DissectDtapFields(vectors);
  ASSERT_EQ(got.size(), vectors.size());
  for (size_t i = 0; i < got.size(); ++i) {
    size_t at = 0;
    // Looks for the expected fields one after the other and passes over those tshark shows in
    // between, such as lengths and identifiers.
    for (const auto& [name, value] : wants[i]) {
      while (at < got[i].size() && got[i][at].first != name) ++at;
      // Stops at a missing field, because the value is read at this position next.
      ASSERT_LT(at, got[i].size()) << "vector " << i << ": tshark shows no " << name << " where GMM read " << value;
      const std::string& shown = got[i][at].second;
      const bool number = !shown.empty() && shown.find(':') == std::string::npos;
      // Compared as numbers, since tshark may show 0x02 where the decoder's side says 2; base 0
      // accepts both. The RAND contains colons and is compared as text.
      if (number) {
        EXPECT_EQ(std::strtoul(shown.c_str(), nullptr, 0), std::stoul(value)) << "vector " << i << " " << name;
      } else {
        EXPECT_EQ(shown, value) << "vector " << i << " " << name;
      }
      // Moves past the match, so that a second field of the same name has to be found further on.
      ++at;
    }
    // tshark marks a message it cannot read by adding a field, so the names are searched and not
    // the values.
    for (const auto& f : got[i]) EXPECT_EQ(f.first.find("_ws.malformed"), std::string::npos) << "vector " << i;
  }
}
