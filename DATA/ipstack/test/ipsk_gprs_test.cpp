// A PDP context's network brought up through the socket layer with the
// stack task running: N-PDUs from SNDCP reach the IP module, the handset's
// answers leave as N-PDUs of the context's NSAPI.
#include <gtest/gtest.h>

#include "ipstacktest.h"
#include "sndcp.h"

namespace {

using ipdrvtest::Bytes;

constexpr u32 kHandset = ipdrvtest::Addr(10, 45, 0, 5);
constexpr u32 kGgsn = ipdrvtest::Addr(10, 45, 0, 1);

// What SNDCP got: the N-PDU's bytes, NSAPI, and whether its buffer was the
// block of a pool-23 packet (no copy).
struct Npdu {
  Bytes data;
  u8 nsapi;
  u8 offset;
};
std::vector<Npdu> g_Sn;

const t_OperationDescriptor* Sn(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == SN_NPDU_REQ) {
    const auto* r = reinterpret_cast<const t_sn_NpduReq*>(m);
    const u8* d = r->p_NpduPtr + r->v_NpduOffset;
    g_Sn.push_back({Bytes(d, d + r->v_NpduLength), r->v_Nsapi, r->v_NpduOffset});
    dmm0_5ReleaseMemory(r->p_NpduPtr);
  }
  RtkReleaseMemory(m);
  return nullptr;
}

int PoolBlocks() {
  int n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

class GprsNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Sn.clear();
    ASSERT_TRUE(ipdrvtest::StartKernelOnly());
    ipstacktest::HostRecorders();
    rtktest_HostFunction(PROCESS_SN, Sn);
    const u8 t = rtktest_TaskOf(PROCESS_SN);
    ASSERT_EQ(rtktest_SpawnTask(t, 110, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }), RTK_OK);
    ASSERT_EQ(rtktest_SpawnTask(IPSTACK_TASK, 120, [] {
                init_ipstack();
                run_ipstack();
              }),
              RTK_OK);
    rtktest_RunUntilIdle();
  }

  static t_ipstack_IPNetDesc Desc(u8 app, u16 nsapi, u32 local = kHandset) {
    t_ipstack_IPNetDesc d{};
    d.v_Type = 2;
    d.v_Nsapi = nsapi;
    d.v_AppId = {app, 0};
    d.v_DcmId = {PROCESS_DCM, 1};
    d.v_LocalAddr = local;
    std::strcpy(d.a_Username, "web");
    return d;
  }
  // An N-PDU from SNDCP in a pool-25 block, 16 octets into it.
  static void FromSn(const Bytes& d, u8 nsapi) {
    u8* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(ENIP_POOL_GENERAL, 0, static_cast<u32>(d.size() + 20)));
    ASSERT_NE(b, nullptr);
    std::memcpy(b + 16, d.data(), d.size());
    t_sn_NpduInd n{};
    n.p_NpduPtr = b;
    n.v_NpduLength = static_cast<u16>(d.size());
    n.v_NpduOffset = 16;
    n.v_Nsapi = nsapi;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SN), rtk_MakeIdentity(0, PROCESS_PPP), SN_NPDU_IND, n);
    rtktest_RunUntilIdle();
  }
  static Bytes Ping(u16 seq) {
    return ipdrvtest::Datagram({kGgsn, kHandset, 1, 0x1234, 0, 64, {}}, ipdrvtest::Icmp(8, 0, {0, 1, 0, static_cast<u8>(seq), 'h', 'i'}));
  }
  static std::vector<u8> Events(u8 to) {
    std::vector<u8> v;
    for (const auto& n : ipstacktest::g_Notes)
      if (n.to == to) v.push_back(n.event);
    return v;
  }
  int base = 0;
};

TEST_F(GprsNetwork, PingOverTheContextAndDown) {
  t_ipstack_IPNetDesc d = Desc(PROCESS_MMSNET, 5);
  u16 inst = 0xFFFF;
  ASSERT_EQ(_bsd_stack_up(&d, &inst), 0);
  rtktest_RunUntilIdle();
  EXPECT_EQ(Events(PROCESS_DCM), std::vector<u8>{IPSTACK_EV_IF_UP});
  ASSERT_NE(gPPP[0], nullptr);
  EXPECT_STREQ(gPPP[0]->itsName, "SNDCPInst");
  EXPECT_EQ(gIPDriverInfo[0].itsMTU, ENIP_PACKET_BUFFER - 4 - 9);
  EXPECT_EQ(_bsd_GetIpAddress(inst), kHandset);
  base = PoolBlocks();  // the stack's own packets are taken now
  FromSn(Ping(1), 5);
  ASSERT_EQ(g_Sn.size(), 1u);
  EXPECT_EQ(g_Sn[0].nsapi, 5);
  ASSERT_GE(g_Sn[0].data.size(), 28u);
  EXPECT_EQ(g_Sn[0].data[9], 1);    // ICMP
  EXPECT_EQ(g_Sn[0].data[20], 0);   // echo reply
  EXPECT_EQ(Bytes(g_Sn[0].data.end() - 2, g_Sn[0].data.end()), (Bytes{'h', 'i'}));
  // A datagram for an NSAPI without driver: its buffer goes back at once.
  FromSn(Ping(2), 6);
  EXPECT_EQ(g_Sn.size(), 1u);
  EXPECT_EQ(PoolBlocks(), base);
  EXPECT_EQ(enip_packet_in_use(), 0u);
  // Down: the manager told, the slot free, the core's packets back.
  ipstacktest::g_Notes.clear();
  ASSERT_EQ(_bsd_stack_down(inst), 0);
  rtktest_RunUntilIdle();
  EXPECT_EQ(Events(PROCESS_DCM), (std::vector<u8>{IPSTACK_EV_IF_FAILED, IPSTACK_EV_IF_DOWN}));
  EXPECT_EQ(gPPP[0], nullptr);
  EXPECT_EQ(gStackTaskId[inst].ipa_pid, 0xFF);
  FromSn(Ping(3), 5);
  EXPECT_EQ(g_Sn.size(), 1u);
  EXPECT_EQ(enip_packet_in_use(), 0u);
}

TEST_F(GprsNetwork, TwoSlotsAndAThirdContextIsRefused) {
  u16 a = 0, b = 0, c = 0, s = 0;
  t_ipstack_IPNetDesc da = Desc(PROCESS_MMSNET, 5), db = Desc(60, 6, ipdrvtest::Addr(10, 45, 0, 6)),
                      dc = Desc(61, 7, ipdrvtest::Addr(10, 45, 0, 7)), ds = Desc(62, 5);
  ASSERT_EQ(_bsd_stack_up(&da, &a), 0);
  ASSERT_EQ(_bsd_stack_up(&db, &b), 0);
  EXPECT_EQ(_bsd_stack_up(&dc, &c), -1);
  EXPECT_EQ(_bsd_getlasterror(c), 200);
  // A data call finds no slot either.
  ipsk_csd_set_link([](TStream*, u8*, u32) -> u32 { return 0; }, [](TStream*, u8*, u32) -> u32 { return 0; });
  t_ipstack_IPNetDesc csd = Desc(63, 255);
  csd.v_Type = 1;
  EXPECT_EQ(_bsd_stack_up(&csd, &c), -1);
  EXPECT_EQ(_bsd_getlasterror(c), 200);
  ipsk_csd_set_link(nullptr, nullptr);
  // The same NSAPI shares its driver.
  EXPECT_EQ(_bsd_stack_up(&ds, &s), 0);
  EXPECT_EQ(gPPPUsers[0], 2);
  rtktest_RunUntilIdle();
  // Each context's packets reach its own NSAPI.
  FromSn(ipdrvtest::Datagram({kGgsn, ipdrvtest::Addr(10, 45, 0, 6), 1, 0x1234, 0, 64, {}}, ipdrvtest::Icmp(8, 0, {0, 1, 0, 1})), 6);
  ASSERT_EQ(g_Sn.size(), 1u);
  EXPECT_EQ(g_Sn[0].nsapi, 6);
  for (u16 i : {s, a, b}) EXPECT_EQ(_bsd_stack_down(i), 0);
  rtktest_RunUntilIdle();
  EXPECT_EQ(gPPP[0], nullptr);
  EXPECT_EQ(gPPP[1], nullptr);
}

TEST_F(GprsNetwork, UpButNotRegisteredDropsPackets) {
  // An address the IP module will not take: the module is up, the
  // registration fails (event 2) and received packets are dropped.
  t_ipstack_IPNetDesc d = Desc(PROCESS_MMSNET, 5, ENIP_ADDR_NONE);
  u16 inst = 0;
  ASSERT_EQ(_bsd_stack_up(&d, &inst), 0);
  rtktest_RunUntilIdle();
  EXPECT_EQ(Events(PROCESS_DCM), std::vector<u8>{IPSTACK_EV_IF_FAILED});
  ASSERT_NE(gPPP[0], nullptr);
  base = PoolBlocks();
  FromSn(Ping(1), 5);
  EXPECT_TRUE(g_Sn.empty());
  EXPECT_EQ(reinterpret_cast<TSndcpDriver*>(gPPP[0])->itsDropped, 1u);
  EXPECT_EQ(PoolBlocks(), base);
  EXPECT_EQ(_bsd_stack_down(inst), 0);
  rtktest_RunUntilIdle();
}

}  // namespace
