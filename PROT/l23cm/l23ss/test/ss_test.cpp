// The SS entity behind the real CM router in task 9, MM and the SS
// supervisor replaced by a test process that records what reaches them:
// the REGISTER of each request, the response timer, network USSD, the
// answers of the network and the failures of the MM connection.
#include <gtest/gtest.h>

#include <cmath>

#include "cmr.h"
#include "l3dissect.h"
#include "l3proctest.h"
#include "mm.h"
#include "rtkmsgtest.h"
#include "ss.h"

namespace {

using l3proctest::Bytes;
using l3proctest::Cat;

// One message as it reached MM or the supervisor: operation, receiving process and the body
// without its header.
struct Rec {
  t_OperationType op;
  u8 to;
  Bytes body;
};
// Points to the running test's vector and is null between tests, when Recorder drops what it gets.
std::vector<Rec>* g_Got;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // A length not above the header's counts as an empty body; the subtraction would otherwise wrap
  // around.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + n)});
  return nullptr;
}
// One recording function stands for both MM and the supervisor: SetUp points PROCESS_MM and
// PROCESS_SPS at this entry, and Rec::to tells them apart.
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

// USSD "*#100#" in the GSM default alphabet, DCS 0x0F.
const Bytes kUssd = {0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01};
// Tag and operation take one byte each, the rest are length and value: five absent parameters (0),
// the DCS (1, 0x0F), then the string (6 and its bytes).
const Bytes kUssdReq = Cat({{0xA1, 59, 0, 0, 0, 0, 0, 1, 0x0F, 6}, kUssd});
// The lengths nest: 0x0B covers DCS and string (3 + 8), 0x13 adds invoke id, operation and
// sequence header (3 + 3 + 2), 0x15 adds the component's tag and length. 0x7F 0x01 0x00 is the SS
// version indicator.
const Bytes kRegister = Cat({{0x1B, 0x3B, 0x1C, 0x15, 0xA1, 0x13, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x0B, 0x04,
                              0x01, 0x0F, 0x04, 0x06},
                             kUssd,
                             {0x7F, 0x01, 0x00}});
// CAPI_SS_FACILITY_CNF of a local or network cause: 13 absent parameters.
Bytes Cnf(u8 sel, u8 val) { return Cat({{sel, val}, Bytes(13, 0)}); }
// The network's unstructuredSS-Request (invoke 3, op 60) in a REGISTER on TI 0.
const Bytes kNetworkUssd = {0x0B, 0x3B, 0x1C, 0x14, 0xA1, 0x12, 0x02, 0x01, 0x03, 0x02, 0x01, 60, 0x30, 0x0A,
                            0x04, 0x01, 0x0F, 0x04, 0x05, 0xAA, 0x51, 0x4C, 0x36, 0x02};

// Runs the router and the SS entity in task 9 and the recorder in task 30. Tests send through
// Send, let time pass with Seconds and then look at got and at the instance's state.
class SsEntity : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    g_Got = &got;
    for (u8 p : {PROCESS_MM, PROCESS_SPS}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
    rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
    rtktest_HostProcess(PROCESS_SS, s_ss_Idle);
    cmr_InitTask();
    ss03_1InitTask();
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
    StartTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
  }
  // got dies with the fixture, so the recorder must lose its pointer to it first.
  void TearDown() override { g_Got = nullptr; }

  // Everything is addressed to the router, also what is meant for the SS entity, so its routing by
  // operation and transaction identifier is tested too. The kernel then runs, and the effects are
  // recorded on return.
  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MM) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_CMR));
    rtktest_RunFor(1'000'000);
  }
  static void Seconds(double s) {
    // A tick stands for two TDMA frames of 4615 us. 60.2 s gives 60.2e6 / 4615 / 2 = 6522.2,
    // rounded up to 6523 ticks.
    const u32 n = static_cast<u32>(std::ceil(s * 1e6 / 4615.0 / 2));
    for (u32 i = 0; i < n; ++i) {
      Tick();
      rtktest_RunFor(1000);
    }
  }
  std::vector<Rec> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  Bytes Last(t_OperationType op) const { return l3proctest::Last(got, op); }
  // Instance 0 is the handset's own transaction, instance 1 the network's.
  static const t_OperationDescriptor* State(u8 instance) {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_SS, instance, &s);
    return s;
  }
  // The USSD request up to its REGISTER.
  void UssdRegistered() {
    Send(CAPI_SS_FACILITY_REQ, kUssdReq, PROCESS_SPS);
    Send(MMCM_EST_CNF, {0x1B, 0xFF});
  }

  std::vector<Rec> got;
};

TEST_F(SsEntity, UssdRequestAndSilence) {
  Send(CAPI_SS_FACILITY_REQ, kUssdReq, PROCESS_SPS);
  EXPECT_EQ(Last(MMCM_EST_REQ), (Bytes{0x1B, 0}));
  // The REGISTER must not leave before MM confirms the connection.
  EXPECT_TRUE(Of(MMCM_DATA_REQ).empty());
  EXPECT_EQ(State(0), s_ss_Conn);
  Send(MMCM_EST_CNF, {0x1B, 0xFF});
  EXPECT_EQ(Last(MMCM_DATA_REQ), kRegister);
  EXPECT_EQ(State(0), s_ss_Data);
  // 60 s from the request: RELEASE COMPLETE 127, release, "A" 0x26.
  Seconds(59.8);
  EXPECT_EQ(Of(MMCM_DATA_REQ).size(), 1u);
  // 59.8 s and 0.3 s more enclose the 60 s limit: nothing at the first check, everything at the
  // second.
  Seconds(0.3);
  ASSERT_EQ(Of(MMCM_DATA_REQ).size(), 2u);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x1B, 0x2A, 0x08, 0x02, 0xE0, 0xFF}));
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x1B, 5}));
  EXPECT_EQ(Last(CAPI_SS_FACILITY_CNF), Cnf(0x41, 0x26));
  // On a timeout the supervisor hears last, after the RELEASE COMPLETE and the release.
  EXPECT_EQ(got.back().op, CAPI_SS_FACILITY_CNF);
  EXPECT_EQ(State(0), s_ss_Idle);
  EXPECT_EQ(v_cm_ss_send_ti, CM_TI_NONE);
}

TEST_F(SsEntity, UssdDataHasNoVersionAndThirtySeconds) {
  Send(CAPI_SS_FACILITY_REQ, {0xA1, 19, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}, PROCESS_SPS);
  // Operation 19 has a shorter limit than operation 59: 29.8 s and 30.1 s enclose its 30 s.
  Seconds(29.8);
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_CNF).empty());
  Seconds(0.3);
  // No connection yet: no RELEASE COMPLETE, only the release.
  EXPECT_TRUE(Of(MMCM_DATA_REQ).empty());
  EXPECT_EQ(Of(MMCM_REL_REQ).size(), 1u);
  EXPECT_EQ(Last(CAPI_SS_FACILITY_CNF), Cnf(0x41, 0x26));
  got.clear();
  Send(CAPI_SS_FACILITY_REQ, {0xA1, 19, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}, PROCESS_SPS);
  Send(MMCM_EST_CNF, {0x1B, 0xFF});
  // The message ends with the component; the version indicator that closes kRegister is absent.
  EXPECT_EQ(Last(MMCM_DATA_REQ),
            (Bytes{0x1B, 0x3B, 0x1C, 0x0D, 0xA1, 0x0B, 0x02, 0x01, 0x01, 0x02, 0x01, 19, 0x16, 0x03, 'a', 'b', 'c'}));
}

TEST_F(SsEntity, ClearBeforeTheConnectionSendsNothing) {
  Send(CAPI_SS_FACILITY_REQ, kUssdReq, PROCESS_SPS);
  Send(CAPI_SS_CLEAR_REQ, {}, PROCESS_SPS);
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x1B, 5}));
  EXPECT_EQ(State(0), s_ss_Idle);
  // The confirmation crosses the clearing and meets an idle entity, which must not send the
  // REGISTER. The 61 s then show that the response timer was stopped.
  Send(MMCM_EST_CNF, {0x1B, 0xFF});
  Seconds(61);
  EXPECT_TRUE(Of(MMCM_DATA_REQ).empty());
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_CNF).empty());
  // Cleared after the REGISTER: RELEASE COMPLETE 16.
  got.clear();
  UssdRegistered();
  Send(CAPI_SS_CLEAR_REQ, {}, PROCESS_SPS);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x1B, 0x2A, 0x08, 0x02, 0xE0, 0x90}));
  EXPECT_EQ(Of(MMCM_REL_REQ).size(), 1u);
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_CNF).empty());
}

// The transaction identifier octet is 0x1B from the handset and 0x9B from the network: the same
// identifier with the flag bit set. Selector 0x49 marks a cause from the network, 0x41 a local
// one. In the malformed case the component claims 9 octets but has one.
TEST_F(SsEntity, NetworkEndsTheOriginatedTransaction) {
  struct Case {
    const char* what;
    Bytes l3;
    Bytes cnf_head;
  } cases[] = {
      {"RELEASE COMPLETE alone", {0x9B, 0x2A}, Cnf(0, 0)},
      {"RELEASE COMPLETE with Cause", {0x9B, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 29}, Cnf(0x49, 29)},
      {"return result", {0x9B, 0x2A, 0x1C, 0x05, 0xA2, 0x03, 0x02, 0x01, 0x01}, {0xA2}},
      {"return error 34", {0x9B, 0x2A, 0x1C, 0x08, 0xA3, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 34}, {0xA3, 34}},
      {"malformed component", {0x9B, 0x2A, 0x1C, 0x03, 0xA2, 0x09, 0x02}, Cnf(0x41, 0x14)},
  };
  // The cases share one entity, so each also shows that the one before left it ready for a new
  // request.
  for (const Case& c : cases) {
    got.clear();
    UssdRegistered();
    // Drops the messages of the setup, so that the checks see only the effect of the network's
    // message.
    got.clear();
    Send(MMCM_DATA_IND, c.l3);
    const Bytes cnf = Last(CAPI_SS_FACILITY_CNF);
    ASSERT_GE(cnf.size(), c.cnf_head.size()) << c.what;
    // For a decoded component only the leading parameters are compared; a cause confirmation is
    // compared whole.
    EXPECT_EQ(Bytes(cnf.begin(), cnf.begin() + c.cnf_head.size()), c.cnf_head) << c.what;
    EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x1B, 5})) << c.what;
    EXPECT_EQ(State(0), s_ss_Idle) << c.what;
    Seconds(61);  // no timer left
    EXPECT_EQ(Of(CAPI_SS_FACILITY_CNF).size(), 1u) << c.what;
  }
}

TEST_F(SsEntity, BadComponentInFacilityIsRejected) {
  UssdRegistered();
  got.clear();
  // A component portion 0x6C whose length is not the IE's length - 2.
  Send(MMCM_DATA_IND, {0x9B, 0x3A, 0x07, 0x6C, 0x03, 0xA2, 0x03, 0x02, 0x01, 0x01});
  // RELEASE COMPLETE with Cause 29 and a reject component: a NULL (0x05 0x00) in place of the
  // invoke id, then general problem 2.
  EXPECT_EQ(Last(MMCM_DATA_REQ),
            (Bytes{0x1B, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 29, 0x1C, 0x07, 0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}));
  EXPECT_EQ(Last(CAPI_SS_FACILITY_CNF), Cnf(0x41, 0x14));
  EXPECT_EQ(Of(MMCM_REL_REQ).size(), 1u);
  EXPECT_EQ(State(0), s_ss_Idle);
}

// MM's cause, byte 2 of the body, decides the local cause, and an unlisted one such as 99 still
// gives one. MMCM_REL_IND asks for no release in return, MMCM_ERR_IND for exactly one.
TEST_F(SsEntity, MmFailures) {
  struct Case {
    t_OperationType op;
    u8 mm_cause;
    u8 local;
    size_t rel_req;
  } cases[] = {
      {MMCM_REL_IND, 16, 0x27, 0}, {MMCM_REL_IND, 3, 0x22, 0}, {MMCM_REL_IND, 99, 0x20, 0},
      {MMCM_ERR_IND, 17, 0x2D, 1}, {MMCM_REL_IND, 0, 0x2D, 0},
  };
  for (const Case& c : cases) {
    // Before and after MMCM_EST_CNF the outcome must be the same, as s_ss_Conn and s_ss_Data use
    // the same handlers.
    for (bool connected : {false, true}) {
      got.clear();
      Send(CAPI_SS_FACILITY_REQ, kUssdReq, PROCESS_SPS);
      if (connected) Send(MMCM_EST_CNF, {0x1B, 0xFF});
      Send(c.op, {0x1B, 0xFF, c.mm_cause, 0xFF});
      EXPECT_EQ(Last(CAPI_SS_FACILITY_CNF), Cnf(0x41, c.local)) << int(c.mm_cause);
      EXPECT_EQ(Of(MMCM_REL_REQ).size(), c.rel_req) << int(c.mm_cause);
      EXPECT_EQ(State(0), s_ss_Idle);
    }
  }
}

TEST_F(SsEntity, NetworkUssdIsAnsweredAndCompleted) {
  Send(MMCM_EST_IND, kNetworkUssd);
  // The network's identifier 0 is kept with the flag bit set, which is why the handset's messages
  // here begin with 0x8B.
  EXPECT_EQ(v_cm_ss_rec_ti, 8);
  const Bytes ind = Last(CAPI_SS_FACILITY_IND);
  ASSERT_GE(ind.size(), 2u);
  EXPECT_EQ(Bytes(ind.begin(), ind.begin() + 2), (Bytes{0xA1, 60}));
  EXPECT_EQ(State(1), s_ss_Data);
  // The user's answer: a return result to invoke 3 in FACILITY.
  Send(CAPI_SS_FACILITY_RSP, {0xA2, 60, 1, 0x0F, 2, 0x31, 0x18, 0}, PROCESS_SPS);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x8B, 0x3A, 0x13, 0xA2, 0x11, 0x02, 0x01, 0x03, 0x30, 0x0C, 0x02, 0x01, 60,
                                        0x30, 0x07, 0x04, 0x01, 0x0F, 0x04, 0x02, 0x31, 0x18}));
  // Answering does not end the transaction; the network's RELEASE COMPLETE below does.
  EXPECT_EQ(State(1), s_ss_Data);
  Send(MMCM_DATA_IND, {0x0B, 0x2A});
  // The supervisor's completion indication comes before the release to MM.
  EXPECT_EQ(got.back().op, MMCM_REL_REQ);
  EXPECT_EQ(Last(CAPI_SS_FACILITY_COMPLETE_IND), Bytes{});
  EXPECT_EQ(Of(CAPI_SS_FACILITY_COMPLETE_IND).size(), 1u);
  EXPECT_EQ(v_cm_ss_rec_ti, CM_TI_NONE);
  EXPECT_EQ(State(1), s_ss_Idle);
}

TEST_F(SsEntity, NetworkUssdRefusedOrUnanswered) {
  // The user refuses: return error with the response's error code.
  Send(MMCM_EST_IND, kNetworkUssd);
  // In a return error the second byte is the error code: 36 comes back as the last octet of the
  // message below.
  Send(CAPI_SS_FACILITY_RSP, {0xA3, 36, 0, 0, 0}, PROCESS_SPS);
  EXPECT_EQ(Last(MMCM_DATA_REQ),
            (Bytes{0x8B, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 29, 0x1C, 0x08, 0xA3, 0x06, 0x02, 0x01, 0x03, 0x02, 0x01, 36}));
  // ss06_02 passes a local cause here too, but End confirms only instance 0.
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_CNF).empty());
  EXPECT_EQ(State(1), s_ss_Idle);
  // No answer within 60 s: RELEASE COMPLETE 127, no confirmation.
  got.clear();
  Send(MMCM_EST_IND, kNetworkUssd);
  Seconds(60.2);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x8B, 0x2A, 0x08, 0x02, 0xE0, 0xFF}));
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_CNF).empty());
  EXPECT_EQ(v_cm_ss_rec_ti, CM_TI_NONE);
}

TEST_F(SsEntity, NetworkRegisterWithoutFacilityIsReleased) {
  // A REGISTER with no facility has nothing to answer: MM gets the release alone, with no RELEASE
  // COMPLETE before it.
  Send(MMCM_EST_IND, {0x0B, 0x3B});
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x8B, 5}));
  EXPECT_TRUE(Of(CAPI_SS_FACILITY_IND).empty());
  EXPECT_EQ(v_cm_ss_rec_ti, CM_TI_NONE);
  // A forwardCheckSS-Indication: reported, then RELEASE COMPLETE 16.
  got.clear();
  // Operation 38 needs no answer, so the transaction ends at once, without waiting for the
  // supervisor.
  Send(MMCM_EST_IND, {0x0B, 0x3B, 0x1C, 0x08, 0xA1, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 38});
  EXPECT_EQ(Of(CAPI_SS_FACILITY_IND).size(), 1u);
  EXPECT_EQ(Last(MMCM_DATA_REQ), (Bytes{0x8B, 0x2A, 0x08, 0x02, 0xE0, 0x90}));
  EXPECT_EQ(Last(MMCM_REL_REQ), (Bytes{0x8B, 5}));
  EXPECT_EQ(v_cm_ss_rec_ti, CM_TI_NONE);
}

TEST_F(SsEntity, RequestThatCannotBeCodedIsRefused) {
  // A USSD string longer than the facility area.
  Send(CAPI_SS_FACILITY_REQ, Cat({{0xA1, 59, 0, 0, 0, 0, 0, 1, 0x0F, 250}, Bytes(250, 0x31)}), PROCESS_SPS);
  EXPECT_EQ(Last(CAPI_SS_FACILITY_CNF), Cnf(0x41, 0x14));
  // The refusal comes before MM is involved, so there is neither a connection request nor an
  // identifier left in use.
  EXPECT_TRUE(Of(MMCM_EST_REQ).empty());
  EXPECT_EQ(v_cm_ss_send_ti, CM_TI_NONE);
  EXPECT_EQ(State(0), s_ss_Idle);
}

// Sends each kind of message the entity builds through an independent decoder, so that a mistake
// shared by the code and the expected bytes above would show.
TEST_F(SsEntity, EveryMessageAsBuiltDissected) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  // REGISTER, RELEASE COMPLETE 127; FACILITY with a return result;
  // RELEASE COMPLETE 29 with a return error; with a reject.
  UssdRegistered();
  Seconds(60.2);
  Send(MMCM_EST_IND, kNetworkUssd);
  Send(CAPI_SS_FACILITY_RSP, {0xA2, 60, 1, 0x0F, 2, 0x31, 0x18, 0}, PROCESS_SPS);
  // Possible only because the result before it left the transaction open.
  Send(CAPI_SS_FACILITY_RSP, {0xA3, 36, 0, 0, 0}, PROCESS_SPS);
  UssdRegistered();
  Send(MMCM_DATA_IND, {0x9B, 0x3A, 0x07, 0x6C, 0x03, 0xA2, 0x03, 0x02, 0x01, 0x01});
  std::vector<Bytes> sent;
  for (const Rec& r : Of(MMCM_DATA_REQ)) sent.push_back(r.body);
  // In order: REGISTER, RELEASE COMPLETE 127, FACILITY with the result, RELEASE COMPLETE with the
  // return error, a second REGISTER, RELEASE COMPLETE with the reject. The indices in wants follow
  // this order; 4 is left out as it repeats 0.
  ASSERT_EQ(sent.size(), 6u);
  const std::vector<std::string> text = fixture_DissectDtap(sent);
  ASSERT_EQ(text.size(), sent.size());
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(text[i].find("Malformed"), std::string::npos) << text[i];
  const std::vector<std::pair<size_t, const char*>> wants = {
      {0, "processUnstructuredSS-Request (59)"}, {0, "USSD String: *#100#"}, {0, "SS Version Indicator"},
      {0, "TIO: 1"}, {1, "(127) Interworking, unspecified"}, {2, "returnResultLast"}, {2, "invokeID: 3"},
      {2, "unstructuredSS-Request (60)"}, {2, "USSD String: 10"}, {3, "(29) Facility rejected"},
      {3, "unexpectedDataValue (36)"}, {5, "Component: reject (4)"},
  };
  for (const auto& [i, want] : wants) EXPECT_NE(text[i].find(want), std::string::npos) << want << "\n" << text[i];
}

}  // namespace
