// The GPRS call supervisor: NSAPIs, the quality-of-service check, the
// dial-string check, activation, aborts, network deactivation,
// modification and release, against DCM and session management.
#include <cstring>

#include "accessi.h"
#include "sndcp.h"
#include "spg0int.h"
#include "spvtest.h"

namespace {

using Bytes = std::vector<u8>;

// The first value is the delay class, the third the peak and the last the mean throughput. Profile
// requests this and ActCnf confirms it by default, so an unmodified pair passes an all-zero
// minimum.
constexpr t_spg_Qos k_Qos{1, 2, 5, 1, 10};

// Plays DCM, session management and ACC around one supervisor process: helpers send it messages
// with chosen bodies, and the tests read its state and the last messages it sent.
class SpgTest : public spvtest::SpvProcessTest {
 protected:
  SpgTest() : SpvProcessTest(PROCESS_SPG, a_spg_Init) {}
  void InitProcess() override {
    // A first byte of 0 switches the dial-string check off, so activations go straight to session
    // management unless a test sets the block otherwise.
    Block(SPG_BLOCK_FDN_CHECK, {0});
    spg0_01InitInstance();
    Step(SPV_GCALL_START_INIT_PDP_REQ, SPG_STEP);
  }

 public:
  // The default minimum is all zero, which accepts any quality, and the address is left empty.
  static t_spg_GprsBearerProfile Profile(const char* vp_Apn = "internet", t_spg_Qos vp_Min = {}) {
    t_spg_GprsBearerProfile p{};
    p.s_Qos = k_Qos;
    p.s_QosMin = vp_Min;
    p.s_PdpType = {0x01, 0x21};
    p.s_Apn.v_Length = static_cast<u8>(std::strlen(vp_Apn));
    std::memcpy(p.s_Apn.a_ApnValue, vp_Apn, p.s_Apn.v_Length);
    return p;
  }
  // DCM instance vp_Instance asks.
  void Activate(const t_spg_GprsBearerProfile& vp_Profile, u8 vp_Instance = 0) const {
    t_spg_PdpActivateReq q{};
    q.s_GprsBearerProfile = vp_Profile;
    // The data user differs from the DCM sender on purpose, so a test can tell which of the two
    // was registered with SNDCP.
    q.v_Process = PROCESS_PPP;
    q.v_Instance = 2;
    // The header is cut off because SendFrom puts its own in front.
    const u8* b = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
    SendFrom(vp_Instance, APPI_GCALL_PDP_ACTIVATE_REQ, Bytes(b, b + sizeof q - sizeof(t_MsgHeader)));
  }
  // NSAPI 0 asks for the context of the sending instance.
  void Deactivate(u8 vp_Nsapi, u8 vp_Instance = 0) const {
    SendFrom(vp_Instance, APPI_GCALL_PDP_DEACTIVATE_REQ, {vp_Nsapi});
  }
  static void SendFrom(u8 vp_Instance, t_OperationType vp_Op, const Bytes& vp_Body) {
    auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
    // The body starts right behind the kernel header, where the supervisor expects it.
    std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
    // The transmitter identity carries the DCM instance; the supervisor stores it as the owner and
    // sends its answers there.
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(vp_Instance, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_SPG), vp_Op, m);
  }
  // SM's confirmation with the negotiated QoS and an address.
  void ActCnf(u8 vp_Nsapi, t_spg_Qos vp_Qos = k_Qos, u8 vp_SmLength = 6) const {
    t_sm_CapiSmPdpActCnf c{};
    c.s_Qos = vp_Qos;
    // The length counts the two type octets, so the default 6 stands for the four address octets
    // 10, 0, 0, 7.
    c.s_PdpAddress = {vp_SmLength, 0x01, 0x21, {10, 0, 0, 7}};
    c.v_Nsapi = vp_Nsapi;
    const u8* b = reinterpret_cast<const u8*>(&c) + sizeof(t_MsgHeader);
    Send(PROCESS_SM, PROCESS_SPG, CAPI_SM_PDP_ACT_CNF, Bytes(b, b + sizeof c - sizeof(t_MsgHeader)));
  }
  void Sm(t_OperationType vp_Op, const Bytes& vp_Body) const { Send(PROCESS_SM, PROCESS_SPG, vp_Op, vp_Body); }
  // The last message to DCM of this type: its body (vp_Count bytes).
  Bytes ToDcm(t_OperationType vp_Op, size_t vp_Count = 0) const {
    const spvtest::Received* r = Last(PROCESS_DCM, vp_Op);
    // An empty result means no such message came, so comparing with expected bytes fails cleanly
    // instead of reading through null.
    if (r == nullptr) return {};
    const auto b = r->bytes.begin() + sizeof(t_MsgHeader);
    // A count of 0 returns the whole body; any other count is cut to what was received.
    return vp_Count == 0 ? Bytes(b, r->bytes.end()) : Bytes(b, b + std::min<size_t>(vp_Count, r->bytes.end() - b));
  }
  // Reads from the relay SMR, not SM. The default three bytes are NSAPI, cause select and cause;
  // the count is not cut to the body, so it must not exceed it.
  Bytes ToSm(t_OperationType vp_Op, size_t vp_Count = 3) const {
    const spvtest::Received* r = Last(PROCESS_SMR, vp_Op);
    if (r == nullptr) return {};
    return Bytes(r->bytes.begin() + sizeof(t_MsgHeader), r->bytes.begin() + sizeof(t_MsgHeader) + vp_Count);
  }
  // An activation confirmed: NSAPI vp_Nsapi active.
  void Active(u8 vp_Nsapi, u8 vp_Instance = 0) {
    Activate(Profile(), vp_Instance);
    ActCnf(vp_Nsapi);
    ASSERT_EQ(spg1_110CheckNSapi(vp_Nsapi), SPG_STATE_ACTIVE);
  }
};

TEST_F(SpgTest, QualityOfServiceAgainstTheMinimum) {
  const u8 n = spg1_070AllocateNsapi();
  ASSERT_EQ(n, 5);
  // For the delay class a smaller value is better, for peak and mean throughput a larger one. An
  // offered 0 passes. A mean of 31 is best effort: it fails a minimum of 10 although 31 is larger,
  // and passes a minimum of 0 or 31.
  struct Case {
    t_spg_Qos qos, min;
    bool pass;
  } cases[] = {
      {{2, 2, 5, 2, 10}, {2, 2, 5, 2, 10}, true},   {{3, 2, 5, 2, 10}, {2, 2, 5, 2, 10}, false},  // delay
      {{2, 3, 5, 2, 10}, {2, 2, 5, 2, 10}, false},  {{2, 2, 5, 3, 10}, {2, 2, 5, 2, 10}, false},  // precedence
      {{2, 2, 4, 2, 10}, {2, 2, 5, 2, 10}, false},  {{2, 2, 9, 2, 10}, {2, 2, 5, 2, 10}, true},   // peak
      {{2, 2, 5, 2, 9}, {2, 2, 5, 2, 10}, false},   {{0, 0, 0, 0, 0}, {2, 2, 5, 2, 10}, true},    // subscribed
      {{2, 2, 5, 2, 31}, {2, 2, 5, 2, 10}, false},  {{2, 2, 5, 2, 31}, {2, 2, 5, 2, 0}, true},    // best effort
      {{2, 2, 5, 2, 31}, {2, 2, 5, 2, 31}, true},   {{2, 2, 5, 2, 1}, {2, 2, 5, 2, 31}, true},
      {{9, 9, 1, 9, 1}, {0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    // Written straight into the allocated entry, so each row tests the check alone without an
    // activation.
    spg_Entry(n)->s_QosMin = c.min;
    EXPECT_EQ(spg1_120CheckQos(&c.qos, n), c.pass) << int(c.qos.v_DelayClass) << int(c.qos.v_MeanThroughput);
  }
}

TEST_F(SpgTest, ActivationRegistersTheNsapiAndConfirms) {
  got.clear();
  Activate(Profile());
  EXPECT_EQ(State(), a_spg_WaitPdPActivateReq);
  const spvtest::Received* r = Last(PROCESS_SN, SN_REGISTER_REQ);
  ASSERT_NE(r, nullptr);
  t_sn_RegisterReq sn{};
  // The copy is limited to the smaller of structure and message, so neither is overrun.
  std::memcpy(&sn, r->bytes.data(), std::min(sizeof sn, r->bytes.size()));
  EXPECT_EQ(sn.v_Nsapi, 5);
  EXPECT_EQ(sn.s_NsapiCompDesc.v_Process, PROCESS_PPP);
  EXPECT_EQ(sn.s_NsapiCompDesc.v_Instance, 2);
  EXPECT_EQ(sn.s_NsapiCompDesc.v_UseDefaultParameter, 1);
  t_sm_CapiSmPdpActReq q{};
  r = Last(PROCESS_SMR, CAPI_SM_PDP_ACT_REQ);
  ASSERT_NE(r, nullptr);
  std::memcpy(&q, r->bytes.data(), std::min(sizeof q, r->bytes.size()));
  EXPECT_EQ(q.v_Nsapi, 5);
  // The profile has no address, so only the two type octets are counted.
  EXPECT_EQ(q.s_PdpAddress.v_Length, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(q.s_Apn.a_ApnValue), q.s_Apn.v_Length), "internet");
  // Address lengths from SM: its length minus 2, none below 2, at most 18.
  for (auto [sm, dcm] : {std::pair<u8, u8>{6, 4}, {1, 0}, {40, 18}}) {
    // In the first round the activation from above is still waiting for its confirmation; later
    // rounds need a new one because the last round freed the NSAPI.
    if (spg1_110CheckNSapi(5) == SPG_STATE_FREE) Activate(Profile());
    // The length goes in as 6, 1 and 40 and comes out as 4, 0 and 18; the last is 38 cut to the
    // field.
    ActCnf(5, k_Qos, sm);
    t_spg_PdpActivateCnf c{};
    const Bytes b = ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF);
    ASSERT_FALSE(b.empty());
    std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), b.data(), std::min(b.size(), sizeof c - 8));
    EXPECT_EQ(c.s_PdpAddressInfo.v_Length, dcm);
    EXPECT_EQ(c.v_Nsapi, 5);
    EXPECT_EQ(State(), a_spg_Idle);
    Deactivate(5);
    // The confirmation frees NSAPI 5, so the next round is given the same one.
    Sm(CAPI_SM_PDP_DEACT_CNF, {5});
  }
}

TEST_F(SpgTest, RefusalsAndTheEighthContext) {
  // A requested QoS below the minimum: 73/37 and the NSAPI freed.
  Activate(Profile("a", {1, 1, 9, 1, 10}));
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_QOS_REFUSED}));
  EXPECT_EQ(spg1_110CheckNSapi(5), SPG_STATE_FREE);
  // Fills NSAPIs 5 to 11, the seven contexts allowed at once.
  for (u8 n = 5; n < 12; ++n) Active(n);
  got.clear();
  Activate(Profile());
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_NO_RESOURCES}));
  // The eighth request must end at the allocation and not reach session management.
  EXPECT_EQ(Count(PROCESS_SMR, CAPI_SM_PDP_ACT_REQ), 0u);
  // A negotiated QoS that fails: torn down, then 73/37.
  Deactivate(11);
  Sm(CAPI_SM_PDP_DEACT_CNF, {11});
  Activate(Profile("b", {0, 0, 0, 0, 10}));
  // The request's mean of 10 meets the minimum of 10, so the activation starts, but the confirmed
  // 31 is best effort and fails it.
  ActCnf(11, {1, 2, 5, 1, 31});
  EXPECT_EQ(ToSm(CAPI_SM_PDP_DEACT_REQ), (Bytes{11, SPG_CAUSE_SELECT, SPG_QOS_REFUSED}));
  Sm(CAPI_SM_PDP_DEACT_CNF, {11});
  // NSAPI 11 was not given up by DCM, so the teardown's confirmation produces the error that
  // answers the activation.
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_QOS_REFUSED}));
  EXPECT_EQ(State(), a_spg_Idle);
  // The network's refusal gives its pair.
  Activate(Profile());
  t_sm_CapiSmPdpActRej j{};
  j.v_Nsapi = 11, j.v_CauseSelect = 0x49, j.v_Cause = 27;
  // 8 is the size of the message header, which Sm adds itself.
  const u8* b = reinterpret_cast<const u8*>(&j) + 8;
  Sm(CAPI_SM_PDP_ACT_REJ, Bytes(b, b + sizeof j - 8));
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{0x49, 27}));
  // A second activation while one runs: 73/41.
  Activate(Profile());
  got.clear();
  // Neither given up nor the same profile, so the running activation cannot serve this request.
  Activate(Profile("other"), 1);
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_BUSY}));
}

TEST_F(SpgTest, DeactivationDuringActivationAndTheSameRequestAgain) {
  Activate(Profile());
  got.clear();
  // Names no NSAPI, so the context is found by instance 0. The activation is still running, so
  // both errors come back instead of a confirmation.
  Deactivate(0);
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_NETWORK_FAILURE}));
  EXPECT_NE(Last(PROCESS_DCM, APPI_GCALL_PDP_DEACTIVATE_ERR), nullptr);
  // The later confirmation is torn down without a further message.
  got.clear();
  // The context is on the abort list by now, so the confirmation triggers a teardown with cause
  // 36, not 37.
  ActCnf(5);
  EXPECT_EQ(ToSm(CAPI_SM_PDP_DEACT_REQ), (Bytes{5, SPG_CAUSE_SELECT, SPG_REGULAR}));
  Sm(CAPI_SM_PDP_DEACT_CNF, {5});
  // DCM was answered at the deactivation, so neither a confirmation nor a second error may follow.
  EXPECT_EQ(Count(PROCESS_DCM, APPI_GCALL_PDP_ACTIVATE_CNF) + Count(PROCESS_DCM, APPI_GCALL_PDP_ACTIVATE_ERR), 0u);
  EXPECT_EQ(spg1_110CheckNSapi(5), SPG_STATE_FREE);
  EXPECT_EQ(State(), a_spg_Idle);

  // Aborted, then asked again with the same profile: the first one serves.
  Activate(Profile());
  Deactivate(5);
  got.clear();
  // Sent while the aborted activation still runs: the equal profile takes it off the abort list,
  // so no busy error comes and the pending confirmation counts for this request.
  Activate(Profile());
  EXPECT_EQ(Count(PROCESS_DCM, APPI_GCALL_PDP_ACTIVATE_ERR), 0u);
  ActCnf(5);
  EXPECT_NE(Last(PROCESS_DCM, APPI_GCALL_PDP_ACTIVATE_CNF), nullptr);
  EXPECT_EQ(State(), a_spg_Idle);
}

TEST_F(SpgTest, DeactivationModificationAndRelease) {
  Active(5);
  Active(6, 1);
  // DCM's deactivation: CNF at once, SM asked, freed on its confirmation.
  got.clear();
  // NSAPI 0 from instance 1 must pick 6, not the 5 that instance 0 holds.
  Deactivate(0, 1);
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_DEACTIVATE_CNF, 1), (Bytes{6}));
  EXPECT_EQ(ToSm(CAPI_SM_PDP_DEACT_REQ), (Bytes{6, SPG_CAUSE_SELECT, SPG_REGULAR}));
  Sm(CAPI_SM_PDP_DEACT_CNF, {6});
  EXPECT_EQ(spg1_110CheckNSapi(6), SPG_STATE_FREE);
  // The network's deactivation: answered, completed with its cause.
  Active(6);
  // The indication carries select before cause; the message to DCM has them the other way round,
  // hence 36 before 0x49 below.
  Sm(CAPI_SM_PDP_DEACT_IND, {6, 0x49, 36});
  EXPECT_EQ(ToSm(CAPI_SM_PDP_DEACT_RSP, 1), (Bytes{6}));
  Sm(CAPI_SM_PDP_DEACT_COMPLETE_IND, {6});
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND, 3), (Bytes{6, 36, 0x49}));
  // A modification that passes; one that fails is torn down with 73/37.
  Sm(CAPI_SM_PDP_MOD_IND, {2, 2, 5, 2, 10, 5});
  EXPECT_EQ(ToSm(CAPI_SM_PDP_MOD_RSP, 1), (Bytes{5}));
  Sm(CAPI_SM_PDP_MOD_COMPLETE_IND, {5});
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND, 6), (Bytes{2, 2, 5, 2, 10, 5}));
  // A mean of 10 becomes the minimum, so the best effort value 31 in the next indication is
  // refused.
  spg_Entry(5)->s_QosMin = {0, 0, 0, 0, 10};
  Sm(CAPI_SM_PDP_MOD_IND, {2, 2, 5, 2, 31, 5});
  EXPECT_EQ(ToSm(CAPI_SM_PDP_DEACT_REQ), (Bytes{5, SPG_CAUSE_SELECT, SPG_QOS_REFUSED}));
  // During a modification this confirmation gives DCM a completed deactivation, whereas during an
  // activation it would give an ACTIVATE_ERR.
  Sm(CAPI_SM_PDP_DEACT_CNF, {5});
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND, 3), (Bytes{5, SPG_QOS_REFUSED, SPG_CAUSE_SELECT}));
  EXPECT_EQ(spg1_110CheckNSapi(5), SPG_STATE_FREE);
  // A network activation on a used NSAPI: refused 73/40.
  Active(5);
  Active(6);
  t_sm_CapiSmPdpActInd i{};
  i.v_Nsapi = 6;
  const u8* b = reinterpret_cast<const u8*>(&i) + 8;
  // The refusal also frees NSAPI 6, so only NSAPI 5 is left for the release below.
  Sm(CAPI_SM_PDP_ACT_IND, Bytes(b, b + sizeof i - 8));
  EXPECT_EQ(ToSm(CAPI_SM_PDP_ACT_ERR), (Bytes{6, SPG_CAUSE_SELECT, SPG_NOT_SUPPORTED}));
  // Release: every context freed, DCM told.
  got.clear();
  // Select 0x41 comes before cause 0x20 here, and the order is swapped towards DCM.
  Sm(CAPI_SM_REL_IND, {0x41, 0x20});
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_RELEASE_IND), (Bytes{0x20, 0x41}));
  EXPECT_EQ(v_Nb_PdpContextActivated, 0);
  // The IMSI detach's disconnection is answered.
  Appi(PROCESS_ACC, PROCESS_SPG, SPV_GCALL_DISCONNECT_IND);
  EXPECT_NE(Last(PROCESS_ACC, SPV_GCALL_DISCONNECT_RSP), nullptr);
}

TEST_F(SpgTest, DialStringCheckedAgainstFixedDialling) {
  // A nonzero first byte turns the check on for the activations that follow.
  Block(SPG_BLOCK_FDN_CHECK, {1});
  Activate(Profile());
  EXPECT_EQ(State(), a_spg_WaitPdPCheckRestriction);
  const spvtest::Received* r = Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ);
  ASSERT_NE(r, nullptr);
  const Bytes q(r->bytes.begin() + sizeof(t_MsgHeader), r->bytes.end());
  ASSERT_GE(q.size(), 12u);
  // Type 0 (call), command 2, TON/NPI 0x80, "*99#".
  EXPECT_EQ(Bytes(q.begin() + 4, q.begin() + 12), (Bytes{0, 2, 0x80, 0, '*', '9', '9', '#'}));
  // Refused: the check's pair.
  t_upv_CheckRestrictionErr e{};
  // A pair unlike any of the supervisor's own shows that the check's cause is passed through.
  e.v_CauseSelect = 16, e.v_Cause = 84;
  const u8* b = reinterpret_cast<const u8*>(&e) + 8;
  Send(PROCESS_ACC, PROCESS_SPG, SPV_CHECK_RESTRICTION_ERR, Bytes(b, b + sizeof e - 8));
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{16, 84}));
  EXPECT_EQ(spg1_110CheckNSapi(5), SPG_STATE_FREE);
  // Allowed: activation goes on.
  Activate(Profile());
  // The handler does not read this body; the message type alone lets the activation go on.
  Send(PROCESS_ACC, PROCESS_SPG, SPV_CHECK_RESTRICTION_CNF, Bytes(8, 0));
  EXPECT_NE(Last(PROCESS_SMR, CAPI_SM_PDP_ACT_REQ), nullptr);
  ActCnf(5);
  // Abandoned while checked: 73/38 and the deactivation refused.
  got.clear();
  // NSAPI 5 is active from the step before, so this request runs on another NSAPI.
  Activate(Profile("x"));
  // While the check is outstanding this only sets a flag; DCM's two errors come with the check's
  // answer.
  Deactivate(0);
  Send(PROCESS_ACC, PROCESS_SPG, SPV_CHECK_RESTRICTION_CNF, Bytes(8, 0));
  EXPECT_EQ(ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR), (Bytes{SPG_CAUSE_SELECT, SPG_NETWORK_FAILURE}));
  EXPECT_NE(Last(PROCESS_DCM, APPI_GCALL_PDP_DEACTIVATE_ERR), nullptr);
  // The messages were cleared before this activation, so the count shows that an abandoned check
  // never leads to a request to session management.
  EXPECT_EQ(Count(PROCESS_SMR, CAPI_SM_PDP_ACT_REQ), 0u);
  EXPECT_EQ(State(), a_spg_Idle);
}

}  // namespace
