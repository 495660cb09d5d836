// The data connection manager: routing, sharing and refusals in the
// controller, and the GPRS procedures with the IP stack's interface events.
#include <gtest/gtest.h>

#include <cstring>

#include "dcm0int.h"
#include "spc.h"
#include "spn.h"
#include "spvtest.h"

using spvtest::Received;

namespace {

// ---- the test's own IP stack, GPRS counters and data volumes

struct StackUp {
  // The descriptor only points to its options, so they are copied into pco and the pointer is
  // cleared. Checks can then read them after the caller's buffer has gone.
  t_ipstack_IPNetDesc desc;
  t_ipstack_Pco pco;
};
// Holds one entry for each bring-up call, refused ones included, so its size counts attempts and
// not live interfaces.
std::vector<StackUp> g_Up;
std::vector<u32> g_Down;
s32 g_UpResult = 0;
u16 g_NextInstance = 0;
u16 g_FailureCause = 0;
bool g_PcoFails = false;
u32 g_Rx = 0, g_Tx = 0;
struct Volume {
  u8 nsapi;
  bool sent;
  u32 bytes;
};
std::vector<Volume> g_Volumes;

}  // namespace

// Replaces the stack's bring-up. A success hands out the next instance number, starting from 0 in
// each test. A refusal, chosen through g_UpResult, gives 0xFFFF and uses up no number.
s32 _bsd_stack_up(const t_ipstack_IPNetDesc* d, u16* inst) {
  StackUp u{*d, {}};
  if (d->p_Pco) u.pco = *d->p_Pco;
  u.desc.p_Pco = nullptr;
  g_Up.push_back(u);
  *inst = g_UpResult == 0 ? g_NextInstance++ : u16{0xFFFF};
  return g_UpResult;
}
// Only records the request. No interface event follows by itself, so a test must send
// IPSTACK_EV_IF_DOWN through Event to let the release go on.
s32 _bsd_stack_down(u32 inst) {
  g_Down.push_back(inst);
  return 0;
}
u16 _bsd_get_failure_cause(u32) { return g_FailureCause; }
// Writes a simplified layout that the tests can read back: 0x80, the option flags, the name
// length, then the name. The user "web" gives 3 + 3 = 6 bytes. When g_PcoFails is set it returns
// -1 and leaves the output untouched.
s32 _bsd_encode_pco(const t_PCORequest* in, t_ipstack_Pco* out) {
  if (g_PcoFails) return -1;
  out->v_Length = static_cast<u8>(3 + in->username_len);
  out->a_PcoValue[0] = 0x80;
  out->a_PcoValue[1] = static_cast<u8>(in->optionFlags);
  out->a_PcoValue[2] = in->username_len;
  std::memcpy(out->a_PcoValue + 3, in->username, in->username_len);
  return 0;
}
void spg1_080GetNbBytes(u8, u32* rx, u32* tx) {
  *rx = g_Rx;
  *tx = g_Tx;
}
void sn5_62SaveDataVolume(u8 n, bool sent, u32 bytes) { g_Volumes.push_back({n, sent, bytes}); }

namespace {

using Bytes = std::vector<u8>;

// Recorders for the supervisors and the PPP server that the fixture lacks.
constexpr u8 ka_More[] = {PROCESS_SPN, PROCESS_SPG, PROCESS_PPPS};
// The fixture that Record logs into. It is null outside a running test, and Record then ignores
// what arrives.
spvtest::SpvTest* g_Self;
// Logs receiver, sender, operation and a copy of the bytes in the fixture's list, which Last and
// Count are then used to query. The null result means that no operation table is run for the
// message.
const t_OperationDescriptor* Record(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE || !g_Self) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Self->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, Bytes(b, b + m->v_Length)});
  return nullptr;
}
t_ProcessDescriptor ga_More[sizeof ka_More];
const t_TaskDescriptor k_MoreTask = {ga_More, 31, 31, sizeof ka_More};

// Builds a GPRS profile. Both mask bits are set even when the user name is empty. The APN is
// copied by its own length without a terminator, so it must fit a_ApnValue.
t_dcm_Profile Gprs(const char* apn, u8 mode = DCM_STACK_OWN, const char* user = "") {
  t_dcm_Profile p{};
  p.v_BearerType = DCM_BEARER_GPRS;
  p.v_StackMode = mode;
  t_dcm_GprsBearerProfile& g = p.u_BearerProfile.s_Gprs;
  g.s_Apn.v_Length = static_cast<u8>(std::strlen(apn));
  std::memcpy(g.s_Apn.a_ApnValue, apn, g.s_Apn.v_Length);
  // The limit of 33 lets a 32-character name arrive with its terminator, which the refusal test
  // needs: the name has to be too long for the manager, not cut short here.
  std::strncpy(g.u_IdOrPco.s_LoginPassword.a_UserName, user, 33);
  g.v_GprsBearerProfileMask = DCM_GPRS_APN | DCM_GPRS_USER;
  return p;
}

// Drives the manager from both sides: the helpers send what applications, supervisors and the IP
// stack would send, and the recorders and stubs keep what comes out. Messages for the controller
// go through AppiToProc, those for a transaction instance through ToInst.
class DcmTest : public spvtest::SpvProcessTest {
 public:
  DcmTest() : SpvProcessTest(PROCESS_DCM, a_dcm_Controller) {}
  void InitProcess() override { dcm0_0InitProcess(); }

  void SetUp() override {
    // The stubs' state is global and outlives a test, so it is reset before the base class sets up
    // the process. Instance numbers start at 0 again, which many checks rely on.
    g_Up.clear();
    g_Down.clear();
    g_Volumes.clear();
    g_UpResult = 0;
    g_NextInstance = 0;
    g_FailureCause = 0;
    g_PcoFails = false;
    g_Rx = g_Tx = 0;
    SpvProcessTest::SetUp();
    g_Self = this;
    for (u8 i = 0; i < sizeof ka_More; ++i) {
      ga_More[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_More[i]};
      // Routes each extra process to entry i of the recorder task. The table must be filled before
      // the task that serves it is started.
      s_ProcessImplementationTable[ka_More[i]] = {&k_MoreTask, i};
    }
    StartTask(31, 95, [] { Rtk05_1RunProcess(&k_MoreTask); });
  }
  void TearDown() override {
    g_Self = nullptr;
    SpvProcessTest::TearDown();
  }

  // A message to a DCM instance: the body after the kernel header.
  static void ToInst(u8 from, u8 inst, t_OperationType op, const Bytes& body) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + body.size())));
    // The length covers header and body, so a deliberately short body reaches the manager as a
    // short message.
    m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
    if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(inst, PROCESS_DCM), op, m);
  }
  template <class T>
  static Bytes Of(const T& v) {
    const u8* b = reinterpret_cast<const u8*>(&v);
    return Bytes(b, b + sizeof v);
  }

  // With state 2 a start goes straight to the context activation. With state 1 the manager first
  // asks for attachment.
  void GprsState(u8 s) { AppiToProc(APPI_NET_GPRS_AVAILABILITY_IND, {s}, PROCESS_SPN); }
  // Fills only the first profile, whatever nb says. Passing nb = 2 is therefore a way to send a
  // profile count the manager must refuse.
  void Start(u8 from, u8 app, const t_dcm_Profile& p, u8 nb = 1) {
    t_dcm_MapiStartTransactionReq r{};
    r.v_ApplicationId = app;
    r.v_TransactionProfileNb = nb;
    r.a_ProfileList[0] = p;
    const Bytes b = Of(r);
    // Skips 12 bytes: the 8 of the kernel header and 4 more that AppiToProc callers leave out.
    // Bodies given to ToInst for such messages spell these 4 out as zeros, as Rsp does.
    AppiToProc(MAPI_DCM_START_TRANSACTION_REQ, Bytes(b.begin() + 12, b.end()), from);
  }
  static void Rsp(u8 from, u8 inst, u8 app) { ToInst(from, inst, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP, {0, 0, 0, 0, app}); }
  void Stop(u8 from, u8 app) { AppiToProc(MAPI_DCM_STOP_TRANSACTION_REQ, {app}, from); }
  void ActivateCnf(u8 inst, u8 nsapi, Bytes addr = {10, 45, 0, 5}) {
    t_spg_PdpActivateCnf c{};
    c.s_PdpAddressInfo.v_Length = static_cast<u8>(addr.size());
    std::memcpy(c.s_PdpAddressInfo.a_AddressInfo, addr.data(), addr.size());
    c.s_PdpType = {1, 0x21};
    c.s_Pco.v_Length = 2;
    c.s_Pco.a_PcoValue[0] = 0x80;
    c.s_Qos = {1, 2, 3, 4, 5};
    c.v_Nsapi = nsapi;
    const Bytes b = Of(c);
    ToInst(PROCESS_SPG, inst, APPI_GCALL_PDP_ACTIVATE_CNF, Bytes(b.begin() + 8, b.end()));
  }
  // Sends an interface event that belongs to no socket. The stack instance tells apart the
  // applications sharing one context, since each has its own interface.
  void Event(u8 inst, u32 stackInstance, u8 event) {
    t_tcpip_SockNotificationInd n{};
    n.v_SocketId = ENIP_SOCKET_NONE;
    n.v_AppInstance = stackInstance;
    n.v_Event = event;
    const Bytes b = Of(n);
    ToInst(PROCESS_PPP, inst, IPSTACK_NOTIFICATION_IND, Bytes(b.begin() + 8, b.end()));
  }
  // The current state is a pointer to an operation table, so tests compare it by address with the
  // a_dcm_ tables. It stays null if the kernel call does not set it.
  const t_OperationDescriptor* InstState(u8 inst) const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_DCM, inst, &s);
    return s;
  }
  // The error a MAPI error message carries: {application, select, cause}.
  static Bytes Err(const Received* r) { return r ? r->appi(0, 3) : Bytes{}; }

  // A GPRS transaction of MMSNET (application 1, stack mode 0) up on instance 1.
  void UpOnInstance1() {
    GprsState(2);
    Start(PROCESS_MMSNET, 1, Gprs("internet"));
    ActivateCnf(1, 5);
    // A failed ASSERT leaves only this helper, not the test that called it, so later failures in
    // the same test may just follow from this one.
    ASSERT_EQ(g_Up.size(), 1u);
    Event(1, 0, IPSTACK_EV_IF_UP);
    ASSERT_NE(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF), nullptr);
  }
};

// Follows one transaction through its whole life: activation, interface up, confirmation, stop,
// interface down, deactivation, and back to Idle with its table slot empty. At several steps it
// also checks that a confirmation has not been sent too early.
TEST_F(DcmTest, GprsTransactionUpAndDownOnTheHandsetsStack) {
  GprsState(2);
  EXPECT_EQ(dcm2_5GetGprsNetworkAvailability(), DCM_GPRS_AVAILABLE);
  Start(PROCESS_MMSNET, 1, Gprs("internet", DCM_STACK_OWN, "web"));
  const Received* a = Last(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ);
  ASSERT_NE(a, nullptr);
  // The request comes from instance 1, not from the controller, so the supervisor's answers must
  // be sent to instance 1. That instance uses slot 0 of p_ContextTable.
  EXPECT_EQ(a->from, rtk_MakeIdentity(1, PROCESS_DCM));
  t_spg_PdpActivateReq r{};
  // Copying the smaller of the two sizes keeps the read inside the recorded bytes and the write
  // inside the structure.
  std::memcpy(&r, a->bytes.data(), std::min(sizeof r, a->bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.s_GprsBearerProfile.s_Apn.a_ApnValue), 8), "internet");
  // For the handset's own stack the context's data goes to PROCESS_PPP. A PPP server profile names
  // PROCESS_PPPS here instead.
  EXPECT_EQ(r.v_Process, PROCESS_PPP);
  EXPECT_EQ(r.s_GprsBearerProfile.s_PdpType.v_PdpAddressType, 0x21);  // default IPv4
  // The options carry flags 0x16 and the user name.
  EXPECT_EQ(r.s_GprsBearerProfile.s_Pco.v_Length, 6);
  EXPECT_EQ(r.s_GprsBearerProfile.s_Pco.a_PcoValue[1], 0x16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.s_GprsBearerProfile.s_Pco.a_PcoValue + 3), 3), "web");
  EXPECT_EQ(InstState(1), a_dcm_PdpActivation);

  ActivateCnf(1, 5);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_COUNTER_IND), 1u);
  ASSERT_EQ(g_Up.size(), 1u);
  const t_ipstack_IPNetDesc& d = g_Up[0].desc;
  EXPECT_EQ(d.v_Type, 2);
  EXPECT_EQ(d.v_Nsapi, 5);
  // The four address bytes are packed with the first one highest: 10, 45, 0, 5 become 0x0A, 0x2D,
  // 0x00, 0x05.
  EXPECT_EQ(d.v_LocalAddr, 0x0A2D0005u);
  EXPECT_EQ(d.v_DcmId.ProcessName, PROCESS_DCM);
  EXPECT_EQ(d.v_DcmId.ProcessInst, 1);
  EXPECT_EQ(d.v_AppId.ProcessName, PROCESS_MMSNET);
  EXPECT_EQ(std::string(d.a_Username), "web");
  EXPECT_EQ(g_Up[0].pco.v_Length, 2);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF), 0u);  // waits for the interface

  Event(1, 0, IPSTACK_EV_IF_UP);
  const Received* c = Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 1);         // application
  EXPECT_EQ(c->appi(2), 0);         // stack mode
  EXPECT_EQ(c->appi32(4), 0u);      // the IP stack instance
  EXPECT_EQ(InstState(1), a_dcm_PdpActivated);

  Stop(PROCESS_MMSNET, 1);
  EXPECT_EQ(g_Down, std::vector<u32>{0});
  Event(1, 0, IPSTACK_EV_IF_DOWN);
  ASSERT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 1u);
  EXPECT_EQ(Last(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ)->body(0), 5);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 0u);
  // The counters change only after the deactivation was requested, so the values in the stop
  // indication show that they are read no earlier than its confirmation.
  g_Tx = 1000;
  g_Rx = 0xFFFFFFFFu;
  // Messages of the GPRS call supervisor have their body straight after the kernel header, here
  // just the NSAPI, without the four zero bytes of the MAPI ones.
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {5});
  const Received* k = Last(PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->appi32(0), 1000u);
  // 0xFFFFFFFF marks a count that is not known. It is still passed on to the application, but no
  // data volume may be saved from it.
  EXPECT_EQ(k->appi32(4), 0xFFFFFFFFu);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 1u);
  // Only the known count is saved as data volume.
  ASSERT_EQ(g_Volumes.size(), 1u);
  EXPECT_EQ(g_Volumes[0].nsapi, 5);
  EXPECT_TRUE(g_Volumes[0].sent);
  EXPECT_EQ(g_Volumes[0].bytes, 1000u);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(p_ContextTable[0], nullptr);
}

// Each malformed request must be answered with select 25, cause 2, and must reach neither
// supervisor.
TEST_F(DcmTest, BadStartsAreRefusedBeforeAnyCall) {
  GprsState(2);
  t_dcm_Profile csd{};
  csd.v_BearerType = DCM_BEARER_CSD;
  // No registration was reported in this test either, yet the expected cause is 2 and not 0, the
  // cause for a missing bearer. The profile is thus judged before availability.
  csd.u_BearerProfile.s_Csd.v_CsdBearerProfileMask = DCM_CSD_BC;  // no number
  const std::string k_Long(32, 'u');
  struct Case {
    const char* what;
    t_dcm_Profile p;
    u8 nb;
  } cases[] = {
      {"two profiles", Gprs("internet"), 2},
      {"CSD without a number", csd, 1},
      {"user name of 32 characters", Gprs("internet", DCM_STACK_OWN, k_Long.c_str()), 1},
      {"stack mode 3", Gprs("internet", 3), 1},
  };
  // Each case has its own application number, so the error found by Last cannot be one left over
  // from the case before.
  u8 app = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(PROCESS_MMSNET, app, c.p, c.nb);
    EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{app, 25, 2}));
    ++app;
  }
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 0u);
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ), 0u);
  // A second start of the same application while its first exists.
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  // The APN differs, but the application is already known by its process and number, so this is
  // refused and does not open a second context.
  Start(PROCESS_MMSNET, 1, Gprs("other"));
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 25, 2}));
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 1u);
  // A start too short to hold a profile.
  AppiToProc(MAPI_DCM_START_TRANSACTION_REQ, {7, 1}, PROCESS_MMSNET);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{7, 25, 2}));
}

// Covers both limits: seven transactions at once, and three applications on one transaction.
// Exceeding either gives select 25, cause 1.
TEST_F(DcmTest, EqualProfilesShareAndTheEighthTransactionIsRefused) {
  GprsState(2);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  Start(PROCESS_MMSNET, 2, Gprs("internet"));
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 1u);
  ASSERT_NE(p_ContextTable[0], nullptr);
  EXPECT_EQ(p_ContextTable[1], nullptr);
  Start(PROCESS_MMSNET, 3, Gprs("mms"));
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 2u);
  EXPECT_EQ(Last(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ)->from, rtk_MakeIdentity(2, PROCESS_DCM));
  const char* apns[] = {"a", "b", "c", "d", "e"};
  // Applications 4 to 8 open five more contexts. With "internet" and "mms" that makes seven, so
  // application 9 with a new APN finds none free.
  for (u8 i = 0; i < 5; ++i) Start(PROCESS_MMSNET, static_cast<u8>(4 + i), Gprs(apns[i]));
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 7u);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR), 0u);
  Start(PROCESS_MMSNET, 9, Gprs("f"));
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{9, 25, 1}));
  // A fourth application on a shared transaction finds no slot.
  Start(PROCESS_ATPCTM, 1, Gprs("internet"));
  Start(PROCESS_ATPCTM, 2, Gprs("internet"));
  EXPECT_EQ(Err(Last(PROCESS_ATPCTM, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{2, 25, 1}));
  // Both sharers are served by the one confirmation.
  ActivateCnf(1, 5);
  // Three interfaces come up, two for MMSNET and one for ATPCTM. The count of 2 below covers only
  // the messages sent to MMSNET.
  EXPECT_EQ(g_Up.size(), 3u);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_COUNTER_IND), 2u);
}

// Goes through the requests the controller handles itself: a stop for an unknown application,
// counter reads, and a stop-all. The rest of the release then runs on the instance.
TEST_F(DcmTest, StopsCountersAndStopAllInTheController) {
  Stop(PROCESS_MMSNET, 4);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_ERR)), (Bytes{4, 25, 2}));
  UpOnInstance1();
  g_Rx = 70;
  g_Tx = 30;
  AppiToProc(MAPI_DCM_READ_COUNTER_REQ, {1}, PROCESS_MMSNET);
  const Received* c = Last(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF);
  ASSERT_NE(c, nullptr);
  // The first value is the sent count and the second the received one, the reverse of the order in
  // which the stubbed supervisor call returns them.
  EXPECT_EQ(c->appi32(0), 30u);
  EXPECT_EQ(c->appi32(4), 70u);
  // The PPP server's request is answered to the AT command process; it
  // holds no transaction, so the counts are 0.
  AppiToProc(MAPI_DCM_READ_COUNTER_REQ, {3}, PROCESS_PPPS);
  const Received* p = Last(PROCESS_ATPCTM, MAPI_DCM_READ_COUNTER_CNF);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->appi32(0), 0u);
  EXPECT_EQ(p->appi(8), 3);
  EXPECT_EQ(Count(PROCESS_PPPS, MAPI_DCM_READ_COUNTER_CNF), 0u);
  // Stop-all without a data call: confirmed to the MMI at once; the
  // application is told its bearer went.
  AppiToProc(MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ, {}, PROCESS_MMI);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_DCM_STOP_ALL_TRANSACTIONS_CNF), 1u);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND)), (Bytes{1, 25, 3}));
  EXPECT_FALSE(v_dcm_StopAllTransactionsFlag);
  // The response goes to the instance that told it.
  EXPECT_EQ(Last(PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND)->from, rtk_MakeIdentity(1, PROCESS_DCM));
  Rsp(PROCESS_MMSNET, 1, 1);
  EXPECT_EQ(g_Down, std::vector<u32>{0});
  Event(1, 0, IPSTACK_EV_IF_DOWN);
  ASSERT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 1u);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {5});
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  // The application never asked for a stop. It was told by the indication and answered it, so no
  // stop confirmation is due.
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 0u);
}

// An application may ask the instance that carries its transaction: the
// instance answers as the controller does, a connected context's counts
// from the GPRS call supervisor, the PPP server's answer to the AT side.
TEST_F(DcmTest, ReadCounterAtTheTransactionInstance) {
  GprsState(2);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  // The APN is the same, but the stack mode differs, so this start gets its own context on
  // instance 2 and does not share the first.
  Start(PROCESS_PPPS, 3, Gprs("internet", DCM_STACK_PPP_SERVER));
  ASSERT_EQ(InstState(1), a_dcm_PdpActivation);
  ASSERT_EQ(InstState(2), a_dcm_PdpActivation);
  ActivateCnf(1, 5);
  ActivateCnf(2, 6);
  Event(1, 0, IPSTACK_EV_IF_UP);
  ASSERT_EQ(InstState(1), a_dcm_PdpActivated);
  // Instance 2 got no interface event. A PPP server's transaction is active as soon as its context
  // is confirmed, while instance 1 also needed its interface up.
  ASSERT_EQ(InstState(2), a_dcm_PdpActivated);
  g_Rx = 70;
  g_Tx = 30;
  const size_t gd = Gd().size();
  ToInst(PROCESS_MMSNET, 1, MAPI_DCM_READ_COUNTER_REQ, {0, 0, 0, 0, 1});
  const Received* c = Last(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->from, rtk_MakeIdentity(1, PROCESS_DCM));
  EXPECT_EQ(c->appi32(0), 30u);
  EXPECT_EQ(c->appi32(4), 70u);
  EXPECT_EQ(c->appi(8), 1);
  ToInst(PROCESS_PPPS, 2, MAPI_DCM_READ_COUNTER_REQ, {0, 0, 0, 0, 3});
  const Received* p = Last(PROCESS_ATPCTM, MAPI_DCM_READ_COUNTER_CNF);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->appi32(0), 30u);
  EXPECT_EQ(p->appi(8), 3);
  EXPECT_EQ(Count(PROCESS_PPPS, MAPI_DCM_READ_COUNTER_CNF), 0u);
  // Comparing the number of reports before and after shows that both requests were expected in
  // this state. The unknown application below does leave a report.
  EXPECT_EQ(Gd().size(), gd) << std::hex << Gd().back();  // no unexpected event
  // An application the instance does not know: 0 and 0, reported.
  ToInst(PROCESS_MMSNET, 1, MAPI_DCM_READ_COUNTER_REQ, {0, 0, 0, 0, 9});
  c = Last(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi32(0), 0u);
  EXPECT_EQ(c->appi(8), 9);
  EXPECT_EQ(Gd().back(), 0x6F032700u);
}

// Runs the attachment twice, once refused and once accepted. The refusal must leave nothing
// behind, as the second start uses the same application and instance.
TEST_F(DcmTest, StartWhileDetachedGoesThroughAttachment) {
  GprsState(1);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  const Received* r = Last(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->appi(0, 2), (Bytes{2, 1}));
  // Instance 1 waits in GprsAttachment, but the request carries the controller's identity. The
  // answer therefore goes to the controller and reaches the waiting instance from there.
  EXPECT_EQ(r->from, rtk_MakeIdentity(0, PROCESS_DCM));
  EXPECT_EQ(InstState(1), a_dcm_GprsAttachment);
  // Refused: (25, 0), Idle.
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_CNF, {0}, PROCESS_SPN);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 25, 0}));
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(p_ContextTable[0], nullptr);
  // Accepted: the activation follows.
  GprsState(1);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_CNF, {2}, PROCESS_SPN);
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 1u);
  EXPECT_EQ(InstState(1), a_dcm_PdpActivation);
  EXPECT_EQ(dcm2_5GetGprsNetworkAvailability(), 2);
}

// No context exists yet, so the stop is confirmed without any deactivation. As no other
// transaction is waiting, a second class request, {64, 0}, follows the first.
TEST_F(DcmTest, StopDuringAttachmentDetachesTheLast) {
  GprsState(1);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  Stop(PROCESS_MMSNET, 1);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 1u);
  const Received* d = Last(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->appi(0, 2), (Bytes{64, 0}));
  EXPECT_EQ(d->from, rtk_MakeIdentity(0, PROCESS_DCM));
  EXPECT_EQ(InstState(1), a_dcm_Idle);
}

TEST_F(DcmTest, NetworkReleaseDuringATransfer) {
  UpOnInstance1();
  g_Tx = 5;
  g_Rx = 6;
  // The network gives the cause first and the select second, while the application's message has
  // them the other way round: {36, 73} arrives as {1, 73, 36}.
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_RELEASE_IND, {36, 73});  // cause, select
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND)), (Bytes{1, 73, 36}));
  // The final counts are sent right after the release, before the application has answered.
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND), 1u);
  EXPECT_EQ(InstState(1), a_dcm_PdpDeactivation);
  Rsp(PROCESS_MMSNET, 1, 1);
  EXPECT_EQ(g_Down, std::vector<u32>{0});
  Event(1, 0, IPSTACK_EV_IF_DOWN);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(p_ContextTable[0], nullptr);
  // The network has already released the context, so only the interface is taken down and no
  // deactivation is requested.
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 0u);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 0u);
}

TEST_F(DcmTest, InterfaceFailuresGiveTheMappedCause) {
  struct Case {
    u16 ppp;
    u8 cause;
  } cases[] = {{3, 0}, {6, 1}, {2, 2}, {5, 3}, {0, 3}};
  for (const Case& c : cases) EXPECT_EQ(dcm_MapPppCause(c.ppp), c.cause) << c.ppp;
  // Before the confirmation: the start fails with (26, n) and the context goes.
  GprsState(2);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  ActivateCnf(1, 5);
  g_FailureCause = 3;
  Event(1, 0, IPSTACK_EV_IF_FAILED);
  // The error is held back until the context has been deactivated, so an application that starts
  // again at once finds its old transaction gone.
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR), 0u);
  ASSERT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 1u);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {5});
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 26, 0}));
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  // A bring-up refused at once.
  g_UpResult = -1;
  g_FailureCause = 6;
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  // The stack refuses inside this step, so no interface event is needed: the deactivation request
  // follows directly, and the error again waits for its confirmation.
  ActivateCnf(1, 6);
  ASSERT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 2u);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {6});
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 26, 1}));
  // After the confirmation: the application is told asynchronously.
  g_UpResult = 0;
  g_FailureCause = 2;
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  ActivateCnf(1, 7);
  // The last number handed out. The first start took 0 and the refused one took none, so this is
  // 1.
  Event(1, g_NextInstance - 1u, IPSTACK_EV_IF_UP);
  // The same event gave a start error before the confirmation. After it, the application has a
  // running transaction and gets a stop indication instead.
  Event(1, g_NextInstance - 1u, IPSTACK_EV_IF_FAILED);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND)), (Bytes{1, 26, 2}));
}

TEST_F(DcmTest, SecondApplicationJoinsAndLeaves) {
  UpOnInstance1();
  // Joins a context that is already active. The confirmed context is reused, so the new
  // application's interface is brought up at once, with stack instance 1.
  Start(PROCESS_ATPCTM, 4, Gprs("internet"));
  ASSERT_EQ(g_Up.size(), 2u);
  EXPECT_EQ(g_Up[1].desc.v_AppId.ProcessName, PROCESS_ATPCTM);
  EXPECT_EQ(Count(PROCESS_ATPCTM, MAPI_DCM_START_COUNTER_IND), 1u);
  Event(1, 1, IPSTACK_EV_IF_UP);
  const Received* c = Last(PROCESS_ATPCTM, MAPI_DCM_START_TRANSACTION_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi32(4), 1u);  // its own IP stack instance
  // One of the two stops: confirmed once its interface is released; the
  // context stays for the other.
  Stop(PROCESS_ATPCTM, 4);
  EXPECT_EQ(g_Down, std::vector<u32>{1});
  // A failed interface also counts as released when a stop is in progress, so the application gets
  // a normal stop confirmation and not an error.
  Event(1, 1, IPSTACK_EV_IF_FAILED);
  EXPECT_EQ(Count(PROCESS_ATPCTM, MAPI_DCM_STOP_TRANSACTION_CNF), 1u);
  EXPECT_EQ(Count(PROCESS_ATPCTM, MAPI_DCM_STOP_COUNTER_IND), 1u);
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 0u);
  EXPECT_EQ(InstState(1), a_dcm_PdpActivated);
  EXPECT_EQ(dcm3_2DedicatedAppliFound({0, PROCESS_ATPCTM}, 4, nullptr), nullptr);
}

// The PPP server runs its own protocol towards its peer, so the handset's stack stays out of it.
// The confirmation carries the context's NSAPI, address, options and quality of service instead of
// a stack instance.
TEST_F(DcmTest, PppServerGetsThePdpContext) {
  GprsState(2);
  Start(PROCESS_PPPS, 2, Gprs("internet", DCM_STACK_PPP_SERVER));
  t_spg_PdpActivateReq r{};
  const Received* a = Last(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ);
  ASSERT_NE(a, nullptr);
  std::memcpy(&r, a->bytes.data(), std::min(sizeof r, a->bytes.size()));
  EXPECT_EQ(r.v_Process, PROCESS_PPPS);
  ActivateCnf(1, 9, {10, 0, 0, 7});
  EXPECT_TRUE(g_Up.empty());
  const Received* c = Last(PROCESS_PPPS, MAPI_DCM_START_TRANSACTION_CNF);
  ASSERT_NE(c, nullptr);
  t_dcm_MapiStartTransactionCnf k{};
  std::memcpy(&k, c->bytes.data(), std::min(sizeof k, c->bytes.size()));
  EXPECT_EQ(k.v_StackMode, 2);
  const t_dcm_PdpInfo& i = k.u_TransactionInfo.s_PdpInfo;
  EXPECT_EQ(i.v_NSapi, 9);
  EXPECT_EQ(i.s_PdPAddressInfo.v_Length, 4);
  EXPECT_EQ(i.s_PdPAddressInfo.a_AddressInfo[3], 7);
  EXPECT_EQ(i.s_Pco.v_Length, 2);
  EXPECT_EQ(i.s_Qos.v_MeanThroughput, 5);
  // Alone, its stop releases the context.
  Stop(PROCESS_PPPS, 2);
  // There is no interface to take down, so the deactivation follows the stop directly, without an
  // event in between.
  ASSERT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), 1u);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {9});
  EXPECT_EQ(Count(PROCESS_PPPS, MAPI_DCM_STOP_TRANSACTION_CNF), 1u);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
}

TEST_F(DcmTest, OptionsThatCannotBeEncodedAndBadNetworkValues) {
  GprsState(2);
  g_PcoFails = true;
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  // An encoding failure ends the start locally: no activation goes out, and the instance is back
  // in Idle with its slot free for the next attempt.
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 26, 226}));
  EXPECT_EQ(Count(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), 0u);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(p_ContextTable[0], nullptr);
  // A confirmation whose options claim more than their field holds: kept
  // empty, nothing read past it.
  g_PcoFails = false;
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  t_spg_PdpActivateCnf c{};
  c.s_PdpAddressInfo.v_Length = 4;
  // The length claims 255 bytes. The manager has to test it against the field before copying, and
  // still brings the interface up, only without options.
  c.s_Pco.v_Length = 255;
  c.v_Nsapi = 5;
  Bytes b = Of(c);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_ACTIVATE_CNF, Bytes(b.begin() + 8, b.end()));
  ASSERT_EQ(g_Up.size(), 1u);
  EXPECT_EQ(g_Up[0].pco.v_Length, 0);
  // A truncated confirmation changes nothing.
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_ACTIVATE_CNF, {1, 2});
  EXPECT_EQ(g_Up.size(), 1u);
}

// Follows the availability of both bearers through registration, a voice or data call starting and
// ending, and loss of registration, and checks the refusal cause at each stage.
TEST_F(DcmTest, RegistrationAndBearerAvailability) {
  EXPECT_FALSE(dcm2_2BearerAvailability(DCM_BEARER_GPRS));
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 25, 0}));
  // The registration state is the ninth byte of the body. The value 2 is stored by the manager as
  // 1, meaning registered.
  Bytes reg(8, 0);
  reg.push_back(2);
  AppiToProc(APPI_NET_REGISTRATION_IND, reg, PROCESS_SPN);
  EXPECT_EQ(s_dcm_BearersInfos.v_GsmNetworkRegistrationState, 1);
  EXPECT_TRUE(dcm2_2BearerAvailability(DCM_BEARER_CSD));
  AppiToProc(APPI_CALL_COM_START_IND, {1}, PROCESS_SPC);
  EXPECT_FALSE(dcm2_2BearerAvailability(DCM_BEARER_CSD));
  EXPECT_EQ(dcm2_4ReasonForBearerFailure(DCM_BEARER_CSD), DCM_BUSY);
  GprsState(2);
  Start(PROCESS_MMSNET, 1, Gprs("internet"));
  // GPRS itself is available here, but the call in progress blocks it too. The cause is therefore
  // 4, not the 0 given earlier for a missing bearer.
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 25, 4}));
  AppiToProc(APPI_CALL_COM_END_IND, {1}, PROCESS_SPC);
  AppiToProc(APPI_NET_NO_REGISTRATION_IND, {0, 0, 0}, PROCESS_SPN);
  EXPECT_EQ(s_dcm_BearersInfos.v_GsmNetworkRegistrationState, 0);
  EXPECT_EQ(dcm2_4ReasonForBearerFailure(DCM_BEARER_CSD), DCM_REFUSED);
  // 7 is no known bearer. The answer is false, and a report is left as well.
  EXPECT_FALSE(dcm2_2BearerAvailability(7));
  EXPECT_EQ(Gd().back(), 0x6F020200u);
}

}  // namespace

namespace {

// Reuses the stubs and helpers of DcmTest for data calls, where the call supervisor takes the
// place of the GPRS one and DSM reports the data path.
class DcmCsdTest : public DcmTest {
 public:
  static t_dcm_Profile Csd(const char* number) {
    t_dcm_Profile p{};
    p.v_BearerType = DCM_BEARER_CSD;
    t_dcm_CsdBearerProfile& c = p.u_BearerProfile.s_Csd;
    std::strcpy(c.s_CalledNumber.a_PhoneNumber, number);
    c.s_BcList.s_BcList1 = {7, {0xA1, 0x88, 0x89, 0x21, 0x15, 0x63, 0xA0}};
    std::strcpy(c.s_LoginPassword.a_UserName, "dial");
    c.v_CsdBearerProfileMask = DCM_CSD_NUMBER | DCM_CSD_BC | DCM_CSD_USER;
    return p;
  }
  static void Appi1(u8 from, u8 inst, t_OperationType op, Bytes body) {
    // The call supervisor's messages have four more bytes between the kernel header and their
    // contents. They are added as zeros, so callers give only the contents.
    body.insert(body.begin(), 4, 0);
    ToInst(from, inst, op, body);
  }
  // A data call of MMSNET's application 1 with its PPP client coming up.
  void Connected() {
    Bytes reg(8, 0);
    reg.push_back(2);
    AppiToProc(APPI_NET_REGISTRATION_IND, reg, PROCESS_SPN);
    Start(PROCESS_MMSNET, 1, Csd("+33123"));
    const Received* s = Last(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
    ASSERT_NE(s, nullptr);
    t_spc_AppiMoSetupReq r{};
    std::memcpy(&r, s->bytes.data(), std::min(sizeof r, s->bytes.size()));
    EXPECT_EQ(r.v_RestrictionCmd, 3);
    EXPECT_STREQ(r.s_CalledNumber.a_PhoneNumber, "+33123");
    EXPECT_EQ(r.s_LlcList.v_Llc1Length, 6);
    EXPECT_EQ(r.s_LlcList.a_Llc1Contents[5], 0xBB);
    EXPECT_EQ(r.v_CugIndex, 0xFFFF);
    EXPECT_EQ(InstState(1), a_dcm_CallSetup);
    Appi1(PROCESS_SPC, 1, APPI_CALL_MO_SETUP_CNF, {4});
    Appi1(PROCESS_SPC, 1, APPI_CALL_MO_CONNECT_IND, {4});
    EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_COUNTER_IND), 1u);
    // This message names no transaction, so it goes to the controller, which passes it to the
    // instance that has the call.
    AppiToProc(MOBI_DSM_CONNECT_IND, {}, PROCESS_DSM);  // through the controller
    ASSERT_EQ(g_Up.size(), 1u);
    EXPECT_EQ(g_Up[0].desc.v_Type, 1);
    // A data call has no PDP context to take an NSAPI or address from, so the descriptor holds 255
    // and 65535 in those fields, and type 1 where GPRS uses 2.
    EXPECT_EQ(g_Up[0].desc.v_Nsapi, 255);
    EXPECT_EQ(g_Up[0].desc.v_LocalAddr, 65535u);
    EXPECT_STREQ(g_Up[0].desc.a_Username, "dial");
    EXPECT_EQ(InstState(1), a_dcm_CallConnected);
  }
};

// With a data call up, the MMI's confirmation must wait until the call has ended. Without one it
// is sent at once, as the controller test shows.
TEST_F(DcmCsdTest, DataCallUpThenStopAllWaitsForTheCallsEnd) {
  Connected();
  Event(1, 0, IPSTACK_EV_IF_UP);
  ASSERT_NE(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF), nullptr);
  AppiToProc(MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ, {}, PROCESS_MMI);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_DCM_STOP_ALL_TRANSACTIONS_CNF), 0u);
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_IND)), (Bytes{1, 25, 3}));
  // Stop-all refuses new starts meanwhile.
  Start(PROCESS_ATPCTM, 2, Gprs("internet"));
  EXPECT_EQ(Err(Last(PROCESS_ATPCTM, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{2, 25, 1}));
  Rsp(PROCESS_MMSNET, 1, 1);
  EXPECT_EQ(g_Down, std::vector<u32>{0});
  Event(1, 0, IPSTACK_EV_IF_DOWN);
  const Received* d = Last(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ);
  ASSERT_NE(d, nullptr);
  // The 4 is the call number given in the set-up confirmation, handed back so that the right call
  // is cleared.
  EXPECT_EQ(d->appi(0, 2), (Bytes{4, 16}));
  EXPECT_EQ(InstState(1), a_dcm_Disconnection);
  // The call number 4 comes after seven zero bytes here, not first as in the set-up and connect
  // messages.
  Appi1(PROCESS_SPC, 1, APPI_CALL_DISCONNECT_CNF, {0, 0, 0, 0, 0, 0, 0, 4});
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_DCM_STOP_ALL_TRANSACTIONS_CNF), 1u);
  EXPECT_FALSE(v_dcm_StopAllTransactionsFlag);
}

// A data call's instance answers a read-counter request in CallSetup and
// CallConnected: no GPRS counts, so 0 and 0 with the report.
TEST_F(DcmCsdTest, ReadCounterAtTheCallsInstance) {
  Bytes reg(8, 0);
  reg.push_back(2);
  AppiToProc(APPI_NET_REGISTRATION_IND, reg, PROCESS_SPN);
  Start(PROCESS_MMSNET, 1, Csd("+33123"));
  // Non-zero counters make the check meaningful: zeros in the answer show that these GPRS values
  // were not used for a data call.
  g_Rx = g_Tx = 50;
  for (const t_OperationDescriptor* state : {a_dcm_CallSetup, a_dcm_CallConnected}) {
    // The first pass finds the instance still in CallSetup. The second connects the call before
    // asking again, so both states are tested on one transaction.
    if (state == a_dcm_CallConnected) {
      Appi1(PROCESS_SPC, 1, APPI_CALL_MO_CONNECT_IND, {4});
      AppiToProc(MOBI_DSM_CONNECT_IND, {}, PROCESS_DSM);
    }
    ASSERT_EQ(InstState(1), state);
    // Counting before and after proves that this request was answered, since Last alone could
    // return the answer from the first pass.
    const size_t n = Count(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF);
    ToInst(PROCESS_MMSNET, 1, MAPI_DCM_READ_COUNTER_REQ, {0, 0, 0, 0, 1});
    ASSERT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF), n + 1);
    const Received* c = Last(PROCESS_MMSNET, MAPI_DCM_READ_COUNTER_CNF);
    EXPECT_EQ(c->appi32(0), 0u);
    EXPECT_EQ(c->appi32(4), 0u);
    EXPECT_EQ(Gd().back(), 0x6F032701u);
    EXPECT_EQ(InstState(1), state);
  }
}

TEST_F(DcmCsdTest, PppClientFailureReleasesTheCall) {
  Connected();
  g_FailureCause = 6;
  // The interface never came up, so the start is still unconfirmed. The call is cleared first, and
  // the start error, with PPP cause 6 mapped to 1, follows once that is done.
  Event(1, 0, IPSTACK_EV_IF_FAILED);
  ASSERT_EQ(Count(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR), 0u);
  Appi1(PROCESS_SPC, 1, APPI_CALL_DISCONNECT_CNF, {0, 0, 0, 0, 0, 0, 0, 4});
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 26, 1}));
  // Counting had begun when the call connected, so it has to be closed with a stop indication even
  // though the start failed.
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND), 1u);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  EXPECT_EQ(p_ContextTable[0], nullptr);
}

TEST_F(DcmCsdTest, SetupErrorAndOvertakingCall) {
  Bytes reg(8, 0);
  reg.push_back(2);
  AppiToProc(APPI_NET_REGISTRATION_IND, reg, PROCESS_SPN);
  Start(PROCESS_MMSNET, 1, Csd("123"));
  Appi1(PROCESS_SPC, 1, APPI_CALL_MO_SETUP_ERR, {16, 17});
  // Select 16 and cause 17 from the call supervisor are passed on unchanged, unlike PPP failures,
  // which are mapped.
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 16, 17}));
  // The call never connected, so no counting was started and none has to be ended.
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND), 0u);
  EXPECT_EQ(InstState(1), a_dcm_Idle);
  // Another call overtakes the set-up: (25, 0) once the call is gone.
  Start(PROCESS_MMSNET, 1, Csd("123"));
  // Builds the indication form of the set-up operation from its request code. The start error is
  // not due yet: it follows only when the disconnection is confirmed below.
  Appi1(PROCESS_SPC, 1, upv_OpWithKind(APPI_CALL_MO_SETUP_REQ, UPV_IND), {});
  EXPECT_EQ(InstState(1), a_dcm_IncomingCall);
  Appi1(PROCESS_SPC, 1, APPI_CALL_DISCONNECT_CNF, {});
  EXPECT_EQ(Err(Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_ERR)), (Bytes{1, 25, 0}));
  EXPECT_EQ(InstState(1), a_dcm_Idle);
}

}  // namespace
