// The supplementary-services supervisor in its task: the EF CFF step and
// the forwarding flags, operations through the restriction check to the
// stack and their results, passwords, USSD both ways, and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "accessi.h"
#include "guf.h"
#include "sps0int.h"
#include "sapi.h"
#include "spvtest.h"

namespace {

using Bytes = std::vector<u8>;
enum : u8 { EF_CFF = 47, PEER_TASK = 29, PEER_PRIO = 89 };

// Peer is entered in a process descriptor as a plain function, without a fixture to refer to, so
// it reaches the running test through this pointer. SetUp sets it and TearDown clears it.
spvtest::SpvTest* g_Test;
// Files a received message in the running test's got, copying v_Length bytes from the start of the
// header, so the byte offsets the tests use count the header too. Objects that are no message, and
// messages that come while no test is set, are ignored.
const t_OperationDescriptor* Peer(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, Bytes(b, b + m->v_Length)});
  return nullptr;
}
// Filled in by SetUp for each test; k_PeerTask holds only its address, so the constant descriptor
// sees the new entry.
t_ProcessDescriptor ga_Peer[1];
const t_TaskDescriptor k_PeerTask = {ga_Peer, PEER_TASK, PEER_TASK, 1};

// A variable CAPI parameter.
Bytes Var(const Bytes& b) {
  // The length byte comes first: {0x21} becomes {1, 0x21}, and an empty input the single byte 0,
  // which is also how an absent parameter looks. The length must fit in one byte.
  Bytes v{static_cast<u8>(b.size())};
  v.insert(v.end(), b.begin(), b.end());
  return v;
}
// Cut to what is there, so a message that is too short fails the comparison instead of being read
// past its end.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }
Bytes Cat(std::initializer_list<Bytes> l) {
  Bytes r;
  for (const Bytes& b : l) r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Runs the supervisor as PROCESS_SPS and plays its neighbours: the restriction check, the card and
// the stack. PROCESS_CMR gets a small task of its own, whose messages Peer files in the same got
// as the others, so Last and Count work on them alike.
class SpsTest : public spvtest::SpvProcessTest {
 protected:
  SpsTest() : SpvProcessTest(PROCESS_SPS, ar_sps_Idle) {}
  void SetUp() override {
    // The base comes first; then the peer's descriptor, its table entry and g_Test are set before
    // the task starts, so Peer finds them in place from its first message on.
    SpvProcessTest::SetUp();
    ga_Peer[0] = {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_CMR};
    s_ProcessImplementationTable[PROCESS_CMR] = {&k_PeerTask, 0};
    g_Test = this;
    StartTask(PEER_TASK, PEER_PRIO, [] { Rtk05_1RunProcess(&k_PeerTask); });
    Offer(EF_CFF);
  }
  void TearDown() override {
    // Cleared before the base tears down, so that a message Peer still gets meanwhile is not
    // filed.
    g_Test = nullptr;
    v_upv_PhaseCPHS = 0;
    SpvProcessTest::TearDown();
  }
  void InitProcess() override { sps1_0InitProcess(); }

  // The step with EF CFF {0x55, 0x55}.
  void Ready(const Bytes& vp_Cff = {0x55, 0x55}) {
    // Takes the process through its start-up read to idle. Clearing got afterwards keeps start-up
    // messages out of the later Last and Count results.
    Step(SPV_SS_START_INIT_CFUFLAG_REQ, 30);
    ReadCnf(EF_CFF, vp_Cff);
    got.clear();
  }
  // A request, its restriction check accepted: the facility request sent.
  Bytes Through(t_OperationType vp_Op, const Bytes& vp_Body, u8 vp_From = PROCESS_MMI) {
    // Plays both sides of the check: the request goes in, the check request's first parameter is
    // echoed in the confirmation, and what then went to the stack is returned without its header.
    // An empty result means that a message was not found. got is not cleared here, so counts add
    // up over several calls.
    AppiToProc(vp_Op, vp_Body, vp_From);
    const auto* q = Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ);
    if (q == nullptr) return {};
    AppiToProc(SPV_CHECK_RESTRICTION_CNF, {q->appi(0)}, PROCESS_ACC);
    const auto* f = Last(PROCESS_CMR, CAPI_SS_FACILITY_REQ);
    return f == nullptr ? Bytes{} : Bytes(f->bytes.begin() + sizeof(t_MsgHeader), f->bytes.end());
  }
  // CAPI_SS_FACILITY_CNF / _IND of 15 / 7 parameters, the rest absent.
  void FacilityCnf(Bytes vp_Params) {
    // Fifteen zero octets are added behind the given parameters, not up to a total of fifteen.
    // Each reads as a parameter of length 0, so a test writes out only the leading parameters it
    // needs.
    vp_Params.resize(vp_Params.size() + 15, 0);
    ToProc(CAPI_SS_FACILITY_CNF, vp_Params, PROCESS_CMR);
  }
  void FacilityInd(Bytes vp_Params) {
    vp_Params.resize(vp_Params.size() + 7, 0);
    ToProc(CAPI_SS_FACILITY_IND, vp_Params, PROCESS_CMR);
  }
  static Bytes Registration(u8 vp_Ss, u8 vp_Bs, const char* pp_Number) {
    // Six octets precede the number field, hence the copy to offset 6. The type octet follows the
    // first character: 145 with "+", 129 without. The field has 42 octets, so a number of up to 41
    // characters keeps its closing zero.
    Bytes b{0, vp_Ss, vp_Bs, SPS_NO_TIME, pp_Number[0] == '+' ? u8{145} : u8{129}, 255};
    b.resize(b.size() + 42, 0);
    std::memcpy(b.data() + 6, pp_Number, std::strlen(pp_Number));
    return b;
  }
  static Bytes Ussd(const char* pp_Text, u8 vp_Alphabet = 0) {
    // The text starts at offset 4 in a field of 162 octets; at most 161 characters leave room for
    // the closing zero.
    Bytes b{0, 1, vp_Alphabet, 0};
    b.resize(b.size() + 162, 0);
    std::memcpy(b.data() + 4, pp_Text, std::strlen(pp_Text));
    return b;
  }
  // Reads from parameter octet at up to a 0, a 0xFF or the end of the message. The 12 is the
  // distance of appi(0) from the start of the message, so the message must have at least that many
  // octets.
  static std::string Text(const spvtest::Received* r, size_t at) {
    std::string s;
    for (size_t i = at; i < r->bytes.size() - 12 && r->appi(i) != 0 && r->appi(i) != 0xFF; ++i) s += char(r->appi(i));
    return s;
  }
};

// A failed read must still end the start-up: the flags fall back to 0x55, the check supervisor
// gets the ERR in place of the CNF, and the MMI is told its services either way.
TEST_F(SpsTest, StartUpReadsTheForwardingFlags) {
  Step(SPV_SS_START_INIT_CFUFLAG_REQ, 30);
  EXPECT_EQ(State(), ar_sps_ReadCfuFile);
  ReadCnf(EF_CFF, {0xA5, 0x5A});
  EXPECT_EQ(State(), ar_sps_Idle);
  EXPECT_EQ(Stored(0x0F3E, 1), Bytes{0xA5});
  ASSERT_NE(Last(PROCESS_ACC, SPV_START_INIT_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SS_SERVICES_IND)->appi(1), UPV_ACCESS_CHV1_OK);
  // A read error: not active, services 1.
  Step(SPV_SS_START_INIT_CFUFLAG_REQ, 30);
  SimErr(sap_Err(MOBI_SAP_BINARY_READ_REQ), EF_CFF);
  EXPECT_EQ(Stored(0x0F3E, 1), Bytes{0x55});
  ASSERT_NE(Last(PROCESS_ACC, SPV_START_INIT_ERR), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SS_SERVICES_IND)->appi(1), 1);
}

TEST_F(SpsTest, RegistrationGoesThroughTheCheckToTheStack) {
  Ready();
  // The check sees basic service 11 as dialled, while the stack gets {0, 0x10}, the code of number
  // 100. In the number, "+" gives 0x91 and the digits follow in swapped pairs: 49 as 0x94, 12 as
  // 0x21, 34 as 0x43, and the single 5 as 0xF5.
  const Bytes f = Through(APPI_SS_REGISTRATION_REQ, Registration(0x21, 11, "+4912345"));
  const auto* q = Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->appi(0), 1);  // a supplementary-service string
  EXPECT_EQ(Text(q, 2 + 2), "**21*+4912345*11#");
  // 161, registerSS, CFU, all speech (11 sent as 100), the number in BCD, no subaddress or time.
  EXPECT_EQ(f, Cat({{161, 10}, Var({0x21}), Var({0, 0x10}), Var({0x91, 0x94, 0x21, 0x43, 0xF5}), {0, 0, 0, 0}}));
  EXPECT_EQ(State(), ar_sps_WaitNetwork);
  // Active (Q P R A = 0 1 1 1): line 1 forwarded, EF CFF written.
  FacilityCnf({162, 0, 0, 0, 0, 0});  // parameters 0-5, then absent
  const auto* c = Last(PROCESS_MMI, sps_Cnf(APPI_SS_REGISTRATION_REQ));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 0x21);
  EXPECT_EQ(c->appi(1), 1);
  EXPECT_EQ(c->appi(2), 100);  // the request's basic service
  EXPECT_EQ(c->appi(3), 1);    // without status: active
  EXPECT_NE(Last(PROCESS_MMI, APPI_SS_FEATURE_SS_IND), nullptr);
  EXPECT_EQ(Head(Requested(MOBI_SAP_BINARY_UPDATE_REQ), 6), (Bytes{EF_CFF, 0, 2, 0, 0x5A, 0x55}));
  EXPECT_EQ(State(), ar_sps_SaveCfuFile);
  UpdateCnf(EF_CFF);
  EXPECT_EQ(State(), ar_sps_Idle);
}

// Line 2 follows a result without basic service only when not active.
TEST_F(SpsTest, ForwardingFlagsWithoutBasicService) {
  struct {
    u8 status;
    Bytes cff;
    u8 byte0;
  } const k_Cases[] = {{0x07, {0x55, 0x55}, 0x5A}, {0x00, {0xAA, 0xAA}, 0x55}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(int{c.status});
    Ready(c.cff);
    Through(APPI_SS_INTERROGATION_REQ, {0, 0x21, SPS_BS_NONE, 0});
    got.clear();
    FacilityCnf({162, 0, 0, 0, 1, c.status});
    EXPECT_EQ(Last(PROCESS_MMI, sps_Cnf(APPI_SS_INTERROGATION_REQ))->appi(2), 0);
    EXPECT_EQ(Requested(MOBI_SAP_BINARY_UPDATE_REQ).at(4), c.byte0);
    // Without this confirmation the process would stay in its write state, and the next case could
    // not start from idle.
    UpdateCnf(EF_CFF);
  }
}

TEST_F(SpsTest, ResultsAndErrors) {
  Ready();
  // A feature list of two elements: {BS tele 0x11, status active, number +33612, time 20}, {BS bearer 0x00}.
  Through(APPI_SS_INTERROGATION_REQ, {0, 0x2A, SPS_BS_NONE, 0});
  // Each element carries its own length before its parameters, and the list starts with the number
  // of elements. The second element has nothing but its basic service, so the rest of its entry
  // must come from defaults.
  const Bytes e1 = Cat({Var({0, 0x11}), Var({0x07}), Var({0x91, 0x33, 0x16, 0xF2}), Var({}), Var({20})});
  const Bytes e2 = Cat({Var({1, 0x00})});
  const Bytes list = Cat({{2}, Var(e1), Var(e2)});
  FacilityCnf(Cat({{162, 0, 0, 0, 0, 0, 0, 0, 0}, Var(list)}));
  const auto* c = Last(PROCESS_MMI, sps_Cnf(APPI_SS_INTERROGATION_REQ));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(1), 2);
  EXPECT_EQ(c->appi(2), 11);
  EXPECT_EQ(c->appi(3), 1);
  EXPECT_EQ(c->appi(4), 20);
  EXPECT_EQ(Text(c, 2 + 3 + 2), "+33612");
  // An entry takes 27 octets and the first starts at 2, so the second starts at 29 and its status
  // is at 30.
  EXPECT_EQ(c->appi(2 + 27), 20);  // bearer 0x00: 02.30 number 20
  EXPECT_EQ(c->appi(2 + 27 + 1), 1);  // the overall status
  EXPECT_EQ(State(), ar_sps_Idle);
  // The network's error: component and cause, type 1.
  Through(APPI_SS_ERASURE_REQ, {0, 0x29, SPS_BS_NONE});
  FacilityCnf({163, 13});
  const auto* e = Last(PROCESS_MMI, sps_Err(APPI_SS_ERASURE_REQ));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0, 3), (Bytes{163, 13, 1}));
  // A request whose command is no valid string: refused at once.
  AppiToProc(APPI_SS_ERASURE_REQ, {0, 0x41, SPS_BS_NONE});
  EXPECT_EQ(Last(PROCESS_MMI, sps_Err(APPI_SS_ERASURE_REQ))->appi(0, 2), (Bytes{16, SPS_ERR_SS_CODE}));
  EXPECT_EQ(State(), ar_sps_Idle);
}

TEST_F(SpsTest, StoredPasswordIsSentOnce) {
  Ready();
  // The activation brings its password along. The first password indication is answered with it,
  // without asking the MMI; the second finds it used up and goes to the MMI, so the count of
  // responses stays at 1 until the user's answer makes it 2.
  Bytes act{0, 0x92, SPS_BS_NONE, '1', '2', '3', '4', 0};
  Through(APPI_SS_ACTIVATION_REQ, act);
  got.clear();
  FacilityInd({161, 18, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(Bytes(Last(PROCESS_CMR, CAPI_SS_FACILITY_RSP)->bytes.begin() + 8,
                  Last(PROCESS_CMR, CAPI_SS_FACILITY_RSP)->bytes.end()),
            (Bytes{162, 18, 0, 0, 4, '1', '2', '3', '4'}));
  FacilityInd({161, 18, 0, 0, 0, 0, 1, 0});
  ASSERT_NE(Last(PROCESS_MMI, APPI_SS_GET_PASSWORD_IND), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SS_GET_PASSWORD_IND)->appi(0), 0);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_RSP), 1u);
  AppiToProc(APPI_SS_GET_PASSWORD_RSP, {'9', '8', '7', '6', 0});
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_RSP), 2u);
  // A bad password ends the operation and clears the session.
  FacilityInd({161, 18, 0, 0, 0, 0, 1, 3});
  EXPECT_EQ(Last(PROCESS_MMI, sps_Err(APPI_SS_ACTIVATION_REQ))->appi(0, 3), (Bytes{16, 168, 1}));
  EXPECT_NE(Last(PROCESS_CMR, CAPI_SS_CLEAR_REQ), nullptr);
  EXPECT_EQ(State(), ar_sps_Idle);
}

TEST_F(SpsTest, UssdRequestAndRetry) {
  Ready();
  const Bytes f = Through(APPI_SS_UNSTRUCTURED_SEND_REQ, Ussd("*#100#"));
  EXPECT_EQ(Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ)->appi(0), 2);
  // Six characters take 42 bits, thus 6 octets with 6 spare bits and no filler. The first octet is
  // "*" (0x2A) with the lowest bit of "#" (0x23) on top: 0xAA.
  EXPECT_EQ(f, (Bytes{161, 59, 0, 0, 0, 0, 0, 1, 0x0F, 6, 0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01}));
  EXPECT_EQ(State(), ar_sps_UssdResponse);
  // "Your extension is 1001" in 7 bits.
  u8 packed[40];
  const u16 n = upv0_13PCCFormattoAllGsmFormats(reinterpret_cast<const u8*>("Your extension is 1001"), packed,
                                                sizeof packed, UPV_DCS_PACKED);
  FacilityCnf(Cat({{162, 0, 0, 0, 0}, Var({0x0F}), Var(Bytes(packed, packed + n))}));
  const auto* c = Last(PROCESS_MMI, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Text(c, 2), "Your extension is 1001");
  EXPECT_EQ(State(), ar_sps_Idle);
  // Refused 67/29: sent again once as 8-bit operation 19, then the error.
  got.clear();
  Through(APPI_SS_UNSTRUCTURED_SEND_REQ, Ussd("*#100#"));
  FacilityCnf({67, 29});
  const auto* r = Last(PROCESS_CMR, CAPI_SS_FACILITY_REQ);
  ASSERT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_REQ), 2u);
  EXPECT_EQ(Bytes(r->bytes.begin() + 8, r->bytes.end()),
            (Bytes{161, 19, 0, 0, 0, 0, 0, 1, 0x0F, 6, '*', '#', '1', '0', '0', '#'}));
  FacilityCnf({67, 29});
  // Still 2, the first request and its one repeat: a second refusal must not start another round.
  // The error's third octet is 2 for USSD, where the erasure above had 1.
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_REQ), 2u);
  EXPECT_EQ(Last(PROCESS_MMI, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ))->appi(0, 3), (Bytes{67, 29, 2}));
  EXPECT_EQ(State(), ar_sps_Idle);
}

TEST_F(SpsTest, NetworkUssdIsAnsweredOnlyWhileAwaited) {
  Ready();
  // After a USSD request of the MMI's, an answer nobody awaits goes back to it.
  Through(APPI_SS_UNSTRUCTURED_SEND_REQ, Ussd("*#100#"));
  // Ends the MMI's request, so that the answer sent next has no network question to belong to.
  FacilityCnf({162, 0});
  AppiToProc(APPI_SS_UNSTRUCTURED_RSP, {1, 0, '1', 0});
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_RSP), 0u);
  EXPECT_EQ(Last(PROCESS_MMI, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ))->appi(0, 3), (Bytes{16, 1, 2}));
  FacilityInd(Cat({{161, 60, 0, 0}, Var({0x44}), Var({'M', 'e', 'n', 'u'})}));
  const auto* i = Last(PROCESS_MMI, APPI_SS_UNSTRUCTURED_IND);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(Text(i, 2), "Menu");
  AppiToProc(APPI_SS_UNSTRUCTURED_RSP, {1, 0, '2', 0}, PROCESS_MMI);
  const auto* r = Last(PROCESS_CMR, CAPI_SS_FACILITY_RSP);
  ASSERT_NE(r, nullptr);
  // The answer goes out in the scheme of the question, 0x44, as plain octets. With the question
  // answered, the rejection below must not send a second response.
  EXPECT_EQ(Bytes(r->bytes.begin() + 8, r->bytes.end()), (Bytes{162, 60, 1, 0x44, 1, '2', 0}));
  AppiToProc(APPI_SS_UNSTRUCTURED_RJT, {16, 1});
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_FACILITY_RSP), 1u);
  ToProc(CAPI_SS_FACILITY_COMPLETE_IND, {}, PROCESS_CMR);
  EXPECT_NE(Last(PROCESS_MMI, APPI_SS_SESSION_COMPLETE_IND), nullptr);
}

TEST_F(SpsTest, Clearing) {
  Ready();
  // With no operation running there is nothing to clear: the MMI gets an error and the stack hears
  // nothing. With one running, the stack is told at once, but the MMI's confirmation follows only
  // after the ticks have passed.
  AppiToProc(APPI_SS_CLEAR_REQ);
  EXPECT_NE(Last(PROCESS_MMI, APPI_SS_CLEAR_ERR), nullptr);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_CLEAR_REQ), 0u);
  Through(APPI_SS_UNSTRUCTURED_SEND_REQ, Ussd("*#100#"));
  AppiToProc(APPI_SS_CLEAR_REQ);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SS_CLEAR_REQ), 1u);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SS_CLEAR_CNF), nullptr);
  Tick(110);
  EXPECT_NE(Last(PROCESS_MMI, APPI_SS_CLEAR_CNF), nullptr);
  EXPECT_EQ(State(), ar_sps_Idle);
}

TEST_F(SpsTest, CheckedStringsAndDeferredRequests) {
  Ready();
  Bytes s(162, 0);
  std::memcpy(s.data(), "##21*12345#", 11);
  AppiToProc(APPI_SS_CHECK_GSM_STRING_REQ, s, PROCESS_ATPCTM);
  const auto* c = Last(PROCESS_ATPCTM, APPI_SS_CHECK_GSM_STRING_CNF);
  ASSERT_NE(c, nullptr);
  // The record's offsets count the 12 octets that appi leaves out, hence the subtraction. An
  // erasure takes no number, so the string comes back as USSD.
  EXPECT_EQ(c->appi(offsetof(t_upv_AppiSsRestriction, v_OperationType) - 12), SPS_OP_USSD);
  // A second operation waits for the first.
  Through(APPI_SS_INTERROGATION_REQ, {0, 0x41, SPS_BS_NONE, 0});
  AppiToProc(APPI_SS_INTERROGATION_REQ, {0, 0x11, SPS_BS_NONE, 0});
  // The second request is held back without even a restriction check; the first one's result
  // releases it, and the count rises to 2.
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ), 1u);
  FacilityCnf({162, 0});
  EXPECT_EQ(Count(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ), 2u);
}

}  // namespace
