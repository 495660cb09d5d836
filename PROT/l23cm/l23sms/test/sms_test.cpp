// The SMS entity through the CM router: RP and CP messages as built and
// read, the four timers, mobile-originated and mobile-terminated
// transactions, RP-SMMA and its retransmission, refusals, and GPRS.
#include "smstest.h"

#include "gmm.h"
#include "llc.h"
#include "mm.h"

namespace {

using smstest::Bytes;
using smstest::Cat;
using smstest::kSc;
using smstest::kTpdu;
using smstest::TransmitReq;

// Plays the neighbours of the SMS entity: the tests send primitives as the supervisor, MM, GMM and
// the LLC side, then compare the octets the entity sends back. Send delivers one primitive, Last
// and Of look into the messages recorded in got, and clearing got starts a new count. State(0) is
// the sending instance and State(1) the receiving one. Seconds moves time on, so the timers are
// tested just before and just after they expire. Several tests run transactions one after another,
// so TI and reference carry over between their steps.
class SmsEntity : public smstest::SmsTest {};

// TI 0 and PD 9, CP-DATA, CP length 10, RP-DATA, reference 1, no originator, the address with its
// length 3, then the TPDU with its length 2.
const Bytes kRpData = {0x09, 0x01, 0x0A, 0x00, 0x01, 0x00, 0x03, 0x91, 0x21, 0x43, 0x02, 0xAB, 0xCD};

TEST_F(SmsEntity, MobileOriginatedOverMm) {
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  // The request alone sends no RP-DATA; that waits for MM's confirmation.
  EXPECT_EQ(Last(MMCM_EST_REQ), (Bytes{0x09, 0}));
  EXPECT_EQ(State(0), s_sms_conpend);
  Send(MMCM_EST_CNF, {0x09, 0xFF});
  // RP-DATA: reference 1, no originator, the service centre as destination.
  EXPECT_EQ(Last(MMCM_DATA_REQ), kRpData);
  Send(MMCM_DATA_IND, {0x89, 0x04});
  // CP-ACK confirms just the transfer to the network, so the transaction stays open for the RP
  // answer.
  EXPECT_EQ(State(0), s_sms_conest);
  got.clear();
  Send(MMCM_DATA_IND, CpData(0x89, {0x03, 0x01}));
  // One RP-ACK sets off everything below: CP-ACK, confirmation, release and return to idle.
  ASSERT_EQ(Of(MMCM_DATA_REQ).size(), 1u);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x09, 0x04}));
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x09, 5}));
  EXPECT_EQ(State(0), s_sms_idle);
  EXPECT_EQ(v_cm_sms_send_ti, CM_TI_NONE);
  // The TI just used is remembered, which is why the next transaction runs on TI 1.
  EXPECT_EQ(v_cm_sms_send_old_ti, 0);
  // The next transaction: TI 1, reference 2.
  got.clear();
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  Send(MMCM_EST_CNF, {0x19, 0xFF});
  // The first five octets differ in TI and reference; the rest of kRpData is the same.
  EXPECT_EQ(Last(MMCM_DATA_REQ), Cat({{0x19, 0x01, 0x0A, 0x00, 0x02}, Bytes(kRpData.begin() + 5, kRpData.end())}));
}

TEST_F(SmsEntity, AnotherReferenceIsAnsweredAndWaitedFor) {
  MoEstablished();
  got.clear();
  Send(MMCM_DATA_IND, CpData(0x89, {0x03, 0x07}));
  // CP-ACK, then RP-ERROR 81 with the received reference; no result.
  EXPECT_EQ(Of(MMCM_DATA_REQ).size(), 2u);
  // CP length 4: RP-ERROR, reference 7, cause length 1, cause 81.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x09, 0x01, 0x04, 0x04, 0x07, 0x01, 81}));
  EXPECT_TRUE(Of(CAPI_SMS_TRANSMIT_CNF).empty());
  Send(MMCM_DATA_IND, CpData(0x89, {0x03, 0x01}));
  // The right reference still completes the transaction after the wrong one was refused.
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0, 0, 0}));
}

TEST_F(SmsEntity, NetworkAnswersGiveTheirCauses) {
  // cp_ack tells whether a CP-ACK is the first message sent to MM in answer to l3.
  struct Case {
    const char* what;
    Bytes l3;
    Bytes cnf;
    bool cp_ack;
  } cases[] = {
      {"RP-ERROR, cause without its extension bit", CpData(0x89, {0x05, 0x01, 0x01, 0x80 | 21}), {0, 0x45, 21, 0},
       true},
      {"CP-ERROR", {0x89, 0x10, 111}, {0, 0x46, 111, 0}, false},
      {"CP-DATA without RP data", {0x89, 0x01, 0x00, 0x00, 0x00}, {0, 0x41, 0x20, 0}, false},
  };
  for (const Case& c : cases) {
    got.clear();
    MoEstablished();
    got.clear();
    Bytes l3 = c.l3;
    // The transactions do not all share one TI, so octet 0 is made anew: 0x89 for TI 0, 0x99 for
    // TI 1.
    l3[0] = static_cast<u8>(0x89 | v_cm_sms_send_ti << 4);
    Send(MMCM_DATA_IND, l3);
    EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), c.cnf) << c.what;
    EXPECT_EQ(Last(MMCM_REL_REQ).size(), 2u) << c.what;
    // The literal 0x09 fits because the case that expects a CP-ACK runs on TI 0.
    EXPECT_EQ(!Of(MMCM_DATA_REQ).empty() && Of(MMCM_DATA_REQ)[0].body == Bytes({0x09, 0x04}), c.cp_ack) << c.what;
    EXPECT_EQ(State(0), s_sms_idle) << c.what;
  }
  // The CP-DATA without RP data is answered with CP-ERROR 96.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x09, 0x10, 96}));
}

TEST_F(SmsEntity, RpAnswerOverItsCpLengthIsRefused) {
  MoEstablished();
  got.clear();
  // RP-ERROR whose cause length passes the CP length.
  Send(MMCM_DATA_IND, {0x89, 0x01, 0x04, 0x05, 0x01, 0x05, 0x80 | 21, 0, 0, 0, 0});
  // CP length 4 ends the RP data at octet 7, while a cause length of 5 would reach 11. The cause
  // is therefore not read, and RP-ERROR 96 goes back.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x09, 0x01, 0x04, 0x04, 0x01, 0x01, 96}));
  EXPECT_TRUE(Of(CAPI_SMS_TRANSMIT_CNF).empty());
  // The transaction stays open, so a correct answer or TR1M can still end it.
  EXPECT_EQ(State(0), s_sms_conest);
}

TEST_F(SmsEntity, TimersEndTheTransaction) {
  // No CP-ACK: the RP-DATA again after 20 s, the end after 40 s.
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  Send(MMCM_EST_CNF, {0x09, 0xFF});
  // Just short of TC1M: the first copy is still the only one.
  Seconds(19.9);
  EXPECT_EQ(Of(MMCM_DATA_REQ).size(), 1u);
  Seconds(0.2);
  // At 20.1 s the saved message has gone out again, octet for octet.
  ASSERT_EQ(Of(MMCM_DATA_REQ).size(), 2u);
  EXPECT_EQ(Of(MMCM_DATA_REQ)[1].body, kRpData);
  // The second expiry, at 40.1 s, gives up with the local timer cause 0x26.
  Seconds(20);
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x26, 0}));
  EXPECT_EQ(Of(MMCM_REL_REQ).size(), 1u);
  EXPECT_EQ(State(0), s_sms_idle);

  // CP-ACK but no RP answer: TR1M, 42 s from the request.
  got.clear();
  MoEstablished();
  // Together with the 0.3 s below this brackets TR1M at 42 s: no result at 41.8, the timer cause
  // at 42.1.
  Seconds(41.8);
  EXPECT_TRUE(Of(CAPI_SMS_TRANSMIT_CNF).empty());
  Seconds(0.3);
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x26, 0}));

  // No connection: MM's release.
  got.clear();
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  Send(MMCM_REL_IND, {0x09, 0xFF, 17, 0xFF});
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x20, 0}));
  // MM has already released the connection, so no release may be asked for.
  EXPECT_TRUE(Of(MMCM_REL_REQ).empty());
  // Longer than TR1M, so a timer left running would show up as a second confirmation.
  Seconds(45);
  EXPECT_EQ(Of(CAPI_SMS_TRANSMIT_CNF).size(), 1u);  // TR1M went with the transaction
}

TEST_F(SmsEntity, MemoryAvailableIsSentOnceMoreAfterTram) {
  Send(CAPI_SMS_MEMORY_AVAIL_REQ, {0}, PROCESS_SPM);
  Send(MMCM_EST_CNF, {0x09, 0xFF});
  // RP-SMMA has nothing after its reference, hence CP length 2.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x09, 0x01, 0x02, 0x06, 0x01}));
  Send(MMCM_DATA_IND, {0x89, 0x04});
  Send(MMCM_DATA_IND, CpData(0x89, {0x05, 0x01, 0x01, 42}));
  // Cause 42 is one that allows another attempt, so the supervisor hears nothing yet although the
  // connection is released.
  EXPECT_TRUE(Of(CAPI_SMS_MEMORY_AVAIL_CNF).empty());
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x09, 5}));
  // A short message meanwhile is refused at once.
  got.clear();
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  // Local cause 0x04, with no connection asked for: the sending instance is taken until TRAM has
  // run out.
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x04, 0}));
  EXPECT_TRUE(Of(MMCM_EST_REQ).empty());
  // 31.5 s is still inside TRAM and 32.5 s is past it, so the second request must fall in between.
  Seconds(31.5);
  EXPECT_TRUE(Of(MMCM_EST_REQ).empty());
  Seconds(1);
  // On a new TI, once.
  EXPECT_EQ(Last(MMCM_EST_REQ), (Bytes{0x19, 0}));
  Send(MMCM_EST_CNF, {0x19, 0xFF});
  // The repetition is coded anew, with TI 1 and reference 2.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x19, 0x01, 0x02, 0x06, 0x02}));
  Send(MMCM_DATA_IND, {0x99, 0x04});
  Send(MMCM_DATA_IND, CpData(0x99, {0x05, 0x02, 0x01, 42}));
  // The same cause is now final: after one retransmission it is reported to the supervisor.
  EXPECT_EQ(Last(CAPI_SMS_MEMORY_AVAIL_CNF), (Bytes{0, 0x45, 42}));
  EXPECT_EQ(State(0), s_sms_idle);
  // Then short messages go again.
  got.clear();
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(), PROCESS_SPM);
  EXPECT_EQ(Of(MMCM_EST_REQ).size(), 1u);
}

TEST_F(SmsEntity, MemoryAvailableWithoutAnswerIsRetriedByTr1m) {
  Send(CAPI_SMS_MEMORY_AVAIL_REQ, {0}, PROCESS_SPM);
  Send(MMCM_EST_CNF, {0x09, 0xFF});
  Send(MMCM_DATA_IND, {0x89, 0x04});
  // TR1M and then TRAM, each with a little to spare; the missing answer counts like an RP-ERROR
  // that allows a repetition.
  Seconds(42.2 + 32.2);
  EXPECT_TRUE(Of(CAPI_SMS_MEMORY_AVAIL_CNF).empty());
  ASSERT_EQ(Of(MMCM_EST_REQ).size(), 2u);
  Send(MMCM_EST_CNF, {0x19, 0xFF});
  Send(MMCM_DATA_IND, {0x99, 0x04});
  Seconds(42.2);
  // The second time TR1M is reported, as local cause 0x26.
  EXPECT_EQ(Last(CAPI_SMS_MEMORY_AVAIL_CNF), (Bytes{0, 0x41, 0x26}));
}

TEST_F(SmsEntity, MobileTerminatedOverMm) {
  const Bytes rp = {0x01, 0x05, 0x03, 0x91, 0x21, 0x43, 0x00, 0x02, 0xAB, 0xCD};
  // The establishment indication already carries the RP-DATA, so CP-ACK and delivery follow
  // without a further message.
  Send(MMCM_EST_IND, CpData(0x39, rp));
  // The network's TI 3 comes back with the flag bit set: 0x39 is answered with 0xB9.
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0xB9, 0x04}));
  // Bearer 0, then 6 octets: the address with its length and the TPDU, whose own length octet is
  // left out.
  EXPECT_EQ(Last(CAPI_SMS_RECEIVE_IND), Cat({{0, 6}, kSc, kTpdu}));
  EXPECT_EQ(State(1), s_sms_conest);
  Send(CAPI_SMS_RECEIVE_RSP, {0, 0, 0}, PROCESS_SPM);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0xB9, 0x01, 0x02, 0x02, 0x05}));
  EXPECT_EQ(v_sms_mtwtack_flag, 1);
  // The RP-ACK is out, but the connection is held until the network's CP-ACK arrives.
  EXPECT_EQ(State(1), s_sms_mtend);
  Send(MMCM_DATA_IND, {0x39, 0x04});
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0xB9, 5}));
  EXPECT_EQ(State(1), s_sms_idle);
  EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE);
  EXPECT_EQ(v_sms_mtwtack_flag, 0);

  // An error answer with user data; no CP-ACK: once more, then the end.
  got.clear();
  Send(MMCM_EST_IND, CpData(0x39, rp));
  Send(CAPI_SMS_RECEIVE_RSP, {0x45, 22, 2, 0x01, 0x02}, PROCESS_SPM);
  // CP length 8: type, reference, cause length and cause, then the identifier 0x41, length 2 and
  // two octets.
  const Bytes error = {0xB9, 0x01, 0x08, 0x04, 0x05, 0x01, 22, 0x41, 0x02, 0x01, 0x02};
  EXPECT_EQ(Last(MMCM_DATA_REQ), error);
  Seconds(20.1);
  EXPECT_EQ(Last(MMCM_DATA_REQ), error);
  // The first expiry of TC1M only repeats the message; the second one releases.
  EXPECT_TRUE(Of(MMCM_REL_REQ).empty());
  Seconds(20.1);
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0xB9, 5}));
  EXPECT_EQ(State(1), s_sms_idle);

  // No answer of the supervisor within TR2M.
  got.clear();
  Send(MMCM_EST_IND, CpData(0x39, rp));
  // Past TR2M of 60 s; the missing answer is reported as a transmit confirmation with the timer
  // cause.
  Seconds(60.2);
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x26, 0}));
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0xB9, 5}));
}

TEST_F(SmsEntity, BadNetworkRpDataIsNeverDelivered) {
  // released marks the case in which the connection is given up at once instead of after the
  // timers.
  struct Case {
    const char* what;
    Bytes l3;
    Bytes answer;
    bool released;
  } cases[] = {
      {"no user data", CpData(0x39, {0x01, 0x05, 0x03, 0x91, 0x21, 0x43, 0x00, 0x00}),
       {0xB9, 0x01, 0x04, 0x04, 0x05, 0x01, 96}, false},
      {"no originator", CpData(0x39, {0x01, 0x05, 0x00, 0x00, 0x01, 0xAB}), {0xB9, 0x01, 0x04, 0x04, 0x05, 0x01, 96},
       false},
      {"user data past the CP length", CpData(0x39, {0x01, 0x05, 0x01, 0x91, 0x00, 0x09, 0xAB}),
       {0xB9, 0x01, 0x04, 0x04, 0x05, 0x01, 96}, false},
      {"CP length past the message", {0x39, 0x01, 0x20, 0x01, 0x05, 0x01, 0x91, 0x00, 0x01, 0xAB},
       {0xB9, 0x01, 0x04, 0x04, 0x05, 0x01, 96}, false},
      {"RP-ACK to no transaction", CpData(0x39, {0x03, 0x05}), {0xB9, 0x01, 0x04, 0x04, 0x05, 0x01, 98}, false},
      {"CP length 0", {0x39, 0x01, 0x00, 0x00, 0x00}, {0xB9, 0x10, 96}, true},
  };
  for (const Case& c : cases) {
    got.clear();
    // Set back by hand, so a case does not depend on how the one before it ended.
    v_cm_sms_rec_ti = CM_TI_NONE;
    v_sms_mtwtack_flag = 0;
    Send(MMCM_EST_IND, c.l3);
    EXPECT_TRUE(Of(CAPI_SMS_RECEIVE_IND).empty()) << c.what;
    EXPECT_EQ(Last(MMCM_DATA_REQ), c.answer) << c.what;
    EXPECT_EQ(Of(MMCM_REL_REQ).size(), c.released ? 1u : 0u) << c.what;
    // The instance is idle even where an RP-ERROR still waits for its CP-ACK.
    EXPECT_EQ(State(1), s_sms_idle) << c.what;
    Seconds(41);  // TC1M twice, then the end
    // One release in both kinds of case: the late ones have it after TC1M, the early one must not
    // get a second.
    EXPECT_EQ(Of(MMCM_REL_REQ).size(), 1u) << c.what;
    EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE) << c.what;
  }
}

TEST_F(SmsEntity, RequestsThatCannotBeCodedAreRefused) {
  // The first request has an address length of 3 in a parameter of 3, leaving no room for the
  // length octet itself. The last has 252 octets, which with the 4 added ones would make a CP
  // length of 256.
  struct Case {
    const char* what;
    Bytes req;
  } cases[] = {
      {"service-centre address as long as the parameter", {0, 3, 3, 0x91, 0x21}},
      {"empty parameter", {0, 0}},
      {"CP length above 255", Cat({{0, 252, 3, 0x91, 0x21, 0x43}, Bytes(248, 0x11)})},
  };
  for (const Case& c : cases) {
    got.clear();
    Send(CAPI_SMS_TRANSMIT_REQ, c.req, PROCESS_SPM);
    EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{0, 0x41, 0x20, 0})) << c.what;
    EXPECT_TRUE(Of(MMCM_EST_REQ).empty()) << c.what;
    // A refused request must also give back its TI, or later messages would be blocked.
    EXPECT_EQ(v_cm_sms_send_ti, CM_TI_NONE) << c.what;
    EXPECT_EQ(State(0), s_sms_idle) << c.what;
  }
  // The longest that fits: CP length 255.
  got.clear();
  Send(CAPI_SMS_TRANSMIT_REQ, Cat({{0, 251, 3, 0x91, 0x21, 0x43}, Bytes(247, 0x11)}), PROCESS_SPM);
  Send(MMCM_EST_CNF, {Last(MMCM_EST_REQ).at(0), 0xFF});
  // A parameter of 251 octets gives CP length 255, and 3 octets of header make 258.
  ASSERT_EQ(Last(MMCM_DATA_REQ).size(), 258u);
  EXPECT_EQ(Last(MMCM_DATA_REQ)[2], 255);
}

TEST_F(SmsEntity, OverGprs) {
  // GMM's radio priority must be known before the transfer; 3 is found again in the LLC request
  // below.
  Send(MMCM_RADIO_PRIORITY_IND, {249, 3}, PROCESS_GMM);
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(1), PROCESS_SPM);
  // No connection is set up; GMM gets a single octet with TI and PD.
  EXPECT_EQ(Last(MMCM_REG_STATE_REQ), (Bytes{0x09}));
  Send(MMCM_REG_STATE_CNF, {0x09, 0, 1}, PROCESS_GMM);
  // GMM's confirmation alone sets off the sending of the RP-DATA.
  const std::vector<smstest::Rec> llc = Of(LLM_UNITDATA_REQ);
  ASSERT_EQ(llc.size(), 1u);
  // The same octets as over MM, at octet 15 of the frame and in the message.
  EXPECT_EQ(llc[0].frame, kRpData);
  // The head is zero except for octet 8, which gives the place where the PDU starts.
  Bytes head(15, 0);
  head[8] = 15;
  EXPECT_EQ(llc[0].frame_head, head);
  t_llm_UnitDataReq q;
  // The message holds the fixed part and one copy of the PDU, with no padding to the structure's
  // size.
  ASSERT_EQ(llc[0].body.size(), offsetof(t_llm_UnitDataReq, v_FrameTrace) + kRpData.size());
  std::memcpy(&q, llc[0].body.data(), sizeof q);
  EXPECT_EQ(q.v_L3PDULgth, kRpData.size());
  EXPECT_EQ(q.v_RadioPriority, 3);
  EXPECT_EQ(q.v_PeakThPut, 0);
  EXPECT_EQ(Bytes(llc[0].body.end() - kRpData.size(), llc[0].body.end()), kRpData);
  SendFrame({0x89, 0x04});
  SendFrame(CpData(0x89, {0x03, 0x01}));
  EXPECT_EQ(Of(LLM_UNITDATA_REQ).back().frame, (Bytes{0x09, 0x04}));
  // The first octet is the bearer, 1 for GPRS, where MM's transactions show 0.
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{1, 0, 0, 0}));
  EXPECT_TRUE(Of(MMCM_REL_REQ).empty());

  // Mobile-terminated: the frame's RP-DATA reaches the supervisor.
  got.clear();
  SendFrame(CpData(0x29, {0x01, 0x09, 0x03, 0x91, 0x21, 0x43, 0x00, 0x02, 0xAB, 0xCD}));
  // TI 2 is answered with its flag bit set, 0xA9, as over MM.
  EXPECT_EQ(Of(LLM_UNITDATA_REQ).back().frame, (Bytes{0xA9, 0x04}));
  EXPECT_EQ(Last(CAPI_SMS_RECEIVE_IND), Cat({{1, 6}, kSc, kTpdu}));
}

TEST_F(SmsEntity, GprsWithoutRadioPriority) {
  // Establishment refused by GMM's state or for want of a priority.
  struct Case {
    const char* what;
    Bytes cnf;
  } cases[] = {
      {"no radio priority", {0x09, 0, 1}},
      {"not attached", {0x09, 0, 0}},
      {"no transfer", {0x09, 2, 1}},
  };
  for (const Case& c : cases) {
    got.clear();
    Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(1), PROCESS_SPM);
    // The TI may change from case to case, so the answer takes it from the last request.
    Send(MMCM_REG_STATE_CNF, {Last(MMCM_REG_STATE_REQ).at(0), c.cnf[1], c.cnf[2]}, PROCESS_GMM);
    EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{1, 0x41, 0x20, 0})) << c.what;
    EXPECT_TRUE(Of(LLM_UNITDATA_REQ).empty()) << c.what;
    EXPECT_EQ(State(0), s_sms_idle) << c.what;
  }
  // A frame with no priority known: level 2, the frame released, nothing
  // sent or delivered, and the receiving TI free for the next transaction.
  got.clear();
  const Bytes rp = {0x01, 0x09, 0x03, 0x91, 0x21, 0x43, 0x00, 0x02, 0xAB, 0xCD};
  void* f = SendFrame(CpData(0x29, rp));
  EXPECT_TRUE(HasGd(0x0B080202));
  // A link counter of 0 shows that the refused frame was given back and not leaked.
  EXPECT_EQ(rtk_ClusterOf(f)->v_Linkcounter, 0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE);
  // The same text over MM gets through, which proves that the refused frame left no TI occupied.
  Send(MMCM_EST_IND, CpData(0x39, rp));
  EXPECT_EQ(Of(CAPI_SMS_RECEIVE_IND).size(), 1u);
  // Ends the receiving transaction before the sending one is tested.
  Send(MMCM_REL_IND, {0xB9, 0xFF, 17, 0xFF});
  got.clear();
  // GMM detached while established: the transfer ends.
  Send(MMCM_RADIO_PRIORITY_IND, {249, 1}, PROCESS_GMM);
  MoEstablished(1);
  Send(MMCM_REG_STATE_IND, {249, 0, 0}, PROCESS_GMM);
  // The loss of the registration ends the open transfer like a lost connection, with local cause
  // 0x20.
  EXPECT_EQ(Last(CAPI_SMS_TRANSMIT_CNF), (Bytes{1, 0x41, 0x20, 0}));
  EXPECT_EQ(State(0), s_sms_idle);
}

TEST_F(SmsEntity, ChecksOfTheReceivedMessage) {
  // The router's view: kind and the message's octets.
  struct Case {
    u8 kind;
    Bytes l3;
    u8 want;
  } cases[] = {
      {2, CpData(0x89, {0x03, 0x01}), 1},  {2, CpData(0x89, {0x05, 0x01}), 0}, {5, CpData(0x89, {0x05, 0x01}), 1},
      {3, {0x89, 0x04}, 1},                {3, {0x83, 0x04}, 0},                 {14, {0x89, 0x10, 0x51}, 1},
      {28, {0x89, 0x01, 0x00}, 0},         {2, {0x89}, 0},
  };
  for (const Case& c : cases) {
    t_MsgHeader* m = l3proctest::NewMessage(MMCM_DATA_IND, c.l3, PROCESS_MM, PROCESS_CMR);
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    // Filled in as the router, so the check reads the message without an SMS instance having been
    // selected.
    cmr07_08UpdateProcessInfo(&o, PROCESS_CMR);
    EXPECT_EQ(sm03_04DataCheck(c.kind), c.want) << int(c.kind);
    // The message was never passed to a process, so the test releases it itself.
    RtkReleaseMemory(m);
  }
  // An unknown kind answers 0 and also raises a blocking defence.
  EXPECT_EQ(sm03_14Test(99), 0);
  EXPECT_TRUE(HasGd(0x0B030E01, DIN_GD_BLOCKING));
}

}  // namespace
