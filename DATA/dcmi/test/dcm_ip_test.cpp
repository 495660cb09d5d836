// The data connection manager with the real IP stack: a GPRS transaction's
// context brings up the stack's GPRS driver, the application gets its IP
// stack instance, the handset answers a ping as an N-PDU of the context's
// NSAPI, a socket's SYN leaves the same way from the PDP address, and the
// stop takes the interface and the context down.
#include <gtest/gtest.h>

#include <cstring>

#include "bustest.h"
#include "dcm0int.h"
#include "dmm.h"
#include "spn.h"
#include "spvtest.h"

using spvtest::Received;

namespace {

using Bytes = std::vector<u8>;

constexpr u8 ka_More[] = {PROCESS_SPN, PROCESS_SPG, PROCESS_SN};
spvtest::SpvTest* g_Self;
std::vector<Bytes> g_Npdus;  // what SN got, with the NSAPI last

// Runs for each object that reaches the three recorded processes. An N-PDU is copied to g_Npdus
// and its buffer released, while other messages go to the fixture's log. It returns null on each
// path, so it hands back no operation table to run.
const t_OperationDescriptor* Record(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE || !g_Self) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == SN_NPDU_REQ) {
    const auto* r = reinterpret_cast<const t_sn_NpduReq*>(m);
    // The packet starts v_NpduOffset bytes into the buffer, and the copy has to be complete before
    // the buffer is released below.
    Bytes d(r->p_NpduPtr + r->v_NpduOffset, r->p_NpduPtr + r->v_NpduOffset + r->v_NpduLength);
    d.push_back(r->v_Nsapi);
    g_Npdus.push_back(d);
    dmm0_5ReleaseMemory(r->p_NpduPtr);
    return nullptr;
  }
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Self->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, Bytes(b, b + m->v_Length)});
  return nullptr;
}
t_ProcessDescriptor ga_More[sizeof ka_More];
const t_TaskDescriptor k_MoreTask = {ga_More, 31, 31, sizeof ka_More};

// The Internet checksum: 16-bit big-endian words are added, an odd last byte counts as a high
// byte, carries are folded back in and the result is inverted. Ping's IP header sums to 0x9980, so
// the function returns 0x667F.
u16 Sum(const Bytes& d, size_t from, size_t n) {
  u32 s = 0;
  for (size_t i = from; i + 1 < from + n; i += 2) s += u32{d[i]} << 8 | d[i + 1];
  if (n & 1) s += u32{d[from + n - 1]} << 8;
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return static_cast<u16>(~s);
}

// An ICMP echo request from 10.45.0.1 to 10.45.0.5.
Bytes Ping() {
  // The total length 30 is 20 bytes of IP header plus 10 of ICMP. Bytes 10, 11, 22 and 23 must
  // still be zero when summed, because the checksums are written there afterwards.
  Bytes d = {0x45, 0, 0, 30, 0, 1, 0, 0, 64, 1, 0, 0, 10, 45, 0, 1, 10, 45, 0, 5, 8, 0, 0, 0, 0, 7, 0, 1, 'o', 'k'};
  u16 c = Sum(d, 0, 20);
  d[10] = static_cast<u8>(c >> 8);
  d[11] = static_cast<u8>(c);
  c = Sum(d, 20, 10);
  d[22] = static_cast<u8>(c >> 8);
  d[23] = static_cast<u8>(c);
  return d;
}

// Runs the controller beside two further tasks, one for the recorders and one for the real IP
// stack. Pools, semaphores and the process table are set up before those tasks start.
class DcmIpTest : public spvtest::SpvProcessTest {
 public:
  DcmIpTest() : SpvProcessTest(PROCESS_DCM, a_dcm_Controller) {}
  void InitProcess() override {
    bustest_AttachProcessor();
    dmm0_0Init();
    dmm0_1AssociatePool(ENIP_POOL_UPLINK, 30, 70);
    dmm0_1AssociatePool(ENIP_POOL_GENERAL, 55, 80);
    for (u8 s = OS_FIRST_MUTEX_SEM; s < OS_FIRST_MUTEX_SEM + OS_NB_MUTEX; ++s) RtkInitSem(s, 1, 1);
    g_Npdus.clear();
    g_Self = this;
    for (u8 i = 0; i < sizeof ka_More; ++i) {
      ga_More[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_More[i]};
      s_ProcessImplementationTable[ka_More[i]] = {&k_MoreTask, i};
    }
    StartTask(31, 95, [] { Rtk05_1RunProcess(&k_MoreTask); });
    StartTask(IPSTACK_TASK, 120, [] {
      init_ipstack();
      run_ipstack();
    });
    // The manager starts last, and the kernel then runs until idle so that the start-up work is
    // over before a test sends its first message.
    dcm0_0InitProcess();
    rtktest_RunUntilIdle();
  }
  void TearDown() override {
    // Cleared before the base class tears down, so that Record drops late messages instead of
    // logging them into a dying fixture.
    g_Self = nullptr;
    SpvProcessTest::TearDown();
  }
  static void ToInst(u8 from, u8 inst, t_OperationType op, const Bytes& body) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + body.size())));
    m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
    if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(inst, PROCESS_DCM), op, m);
    rtktest_RunUntilIdle();
  }
};

TEST_F(DcmIpTest, GprsTransactionCarriesTheHandsetsOwnIp) {
  AppiToProc(APPI_NET_GPRS_AVAILABILITY_IND, {2}, PROCESS_SPN);
  t_dcm_MapiStartTransactionReq r{};
  r.v_ApplicationId = 1;
  r.v_TransactionProfileNb = 1;
  t_dcm_Profile& p = r.a_ProfileList[0];
  p.v_BearerType = DCM_BEARER_GPRS;
  p.u_BearerProfile.s_Gprs.s_Apn = {8, {'i', 'n', 't', 'e', 'r', 'n', 'e', 't'}};
  p.u_BearerProfile.s_Gprs.v_GprsBearerProfileMask = DCM_GPRS_APN;
  const u8* rb = reinterpret_cast<const u8*>(&r);
  // AppiToProc is given the structure from byte 12, whereas ToInst takes it from byte 8, straight
  // after the kernel header.
  AppiToProc(MAPI_DCM_START_TRANSACTION_REQ, Bytes(rb + 12, rb + sizeof r), PROCESS_MMSNET);
  rtktest_RunUntilIdle();
  ASSERT_NE(Last(PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ), nullptr);
  // The context, with a primary DNS server in its options.
  t_spg_PdpActivateCnf k{};
  k.s_PdpAddressInfo = {4, {10, 45, 0, 5}};
  k.s_PdpType = {1, 0x21};
  const u8 pco[] = {0x80, 0x80, 0x21, 0x0A, 0x03, 0x00, 0x00, 0x0A, 0x81, 0x06, 10, 45, 0, 1};
  k.s_Pco.v_Length = sizeof pco;
  std::memcpy(k.s_Pco.a_PcoValue, pco, sizeof pco);
  k.v_Nsapi = 5;
  const u8* kb = reinterpret_cast<const u8*>(&k);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_ACTIVATE_CNF, Bytes(kb + 8, kb + sizeof k));
  const Received* c = Last(PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF);
  ASSERT_NE(c, nullptr);
  const u32 inst = c->appi32(4);
  EXPECT_EQ(inst, 0u);
  EXPECT_EQ(_bsd_GetIpAddress(inst), 0x0A2D0005u);
  EXPECT_EQ(_bsd_GetDnsAddress(inst), 0x0A2D0001u);
  // A ping through SNDCP's place is answered on NSAPI 5.
  const Bytes ping = Ping();
  // For the 30-byte ping this asks for 46 bytes: 8 in front of the packet, matching v_NpduOffset,
  // and 8 behind it.
  u8* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(ENIP_POOL_GENERAL, 0, static_cast<u32>(ping.size() + 16)));
  ASSERT_NE(b, nullptr);
  std::memcpy(b + 8, ping.data(), ping.size());
  t_sn_NpduInd n{};
  n.p_NpduPtr = b;
  n.v_NpduLength = static_cast<u16>(ping.size());
  n.v_NpduOffset = 8;
  n.v_Nsapi = 5;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SN), rtk_MakeIdentity(0, PROCESS_PPP), SN_NPDU_IND, n);
  rtktest_RunUntilIdle();
  ASSERT_EQ(g_Npdus.size(), 1u);
  const Bytes& reply = g_Npdus[0];
  ASSERT_EQ(reply.size(), ping.size() + 1);
  EXPECT_EQ(reply.back(), 5);
  // Byte 20 is the first after the IP header, the ICMP type, which was 8 in the request.
  EXPECT_EQ(reply[20], 0);  // echo reply
  EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 16), (Bytes{10, 45, 0, 5}));
  // The application's socket connects: its SYN is an N-PDU of NSAPI 5 from
  // the context's address.
  const s32 so = bsd_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, inst);
  ASSERT_GE(so, 0) << _bsd_getlasterror(inst);
  bsd_sockaddr to{};
  to.family = BSD_AF_INET;
  to.port = 7;
  to.address = 0x0A2D0001u;
  // Nothing here answers the SYN, so a result of 0 does not mean that a handshake was completed.
  EXPECT_EQ(bsd_connect(static_cast<u32>(so), &to, sizeof to), 0) << _bsd_getlasterror(inst);
  rtktest_RunUntilIdle();
  ASSERT_EQ(g_Npdus.size(), 2u);
  const Bytes& syn = g_Npdus[1];
  // 20 bytes of IP header, 20 of TCP header and the appended NSAPI make 41.
  ASSERT_GE(syn.size(), 41u);
  EXPECT_EQ(syn.back(), 5);
  EXPECT_EQ(syn[9], 6);
  EXPECT_EQ(Bytes(syn.begin() + 12, syn.begin() + 20), (Bytes{10, 45, 0, 5, 10, 45, 0, 1}));
  // Byte 33 holds the TCP flags. The mask keeps SYN (0x02) and ACK (0x10), so this demands a SYN
  // without an ACK.
  EXPECT_EQ(syn[33] & 0x12, 0x02);
  // Stop: the interface goes, then the context.
  AppiToProc(MAPI_DCM_STOP_TRANSACTION_REQ, {1}, PROCESS_MMSNET);
  rtktest_RunUntilIdle();
  ASSERT_NE(Last(PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ), nullptr);
  // Checked before the deactivation is confirmed: the interface is already gone while the context
  // still waits for its answer.
  EXPECT_EQ(gPPP[0], nullptr);
  ToInst(PROCESS_SPG, 1, APPI_GCALL_PDP_DEACTIVATE_CNF, {5});
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF), 1u);
  EXPECT_EQ(Count(PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND), 1u);
  EXPECT_EQ(p_ContextTable[0], nullptr);
}

}  // namespace
