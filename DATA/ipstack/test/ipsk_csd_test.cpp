// A data call's network brought up through the socket layer: the stack task
// runs the PPP client on the call's byte stream against a scripted dial-up
// server; the interface gets IPCP's address and DNS servers, answers a
// ping, and goes down with the peer's cause.
#include <gtest/gtest.h>

#include "ipstacktest.h"
#include "pppctest.h"

namespace {

using pppctest::Bytes;
using pppctest::Frame;
using pppctest::Packet;

constexpr u32 kHandset = ipdrvtest::Addr(10, 99, 0, 2);
constexpr u32 kServer = ipdrvtest::Addr(10, 99, 0, 1);

class CsdNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartKernelOnly());
    ipstacktest::HostRecorders();
    ASSERT_EQ(rtktest_SpawnTask(IPSTACK_TASK, 120, [] {
                init_ipstack();
                run_ipstack();
              }),
              RTK_OK);
    rtktest_RunUntilIdle();
    ipsk_csd_set_link(pppctest::Link::Read, pppctest::Link::Write);
  }
  void TearDown() override { ipsk_csd_set_link(nullptr, nullptr); }

  static void Tick(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
      rtktest_RunUntilIdle();
    }
  }

  void In(u16 proto, const Bytes& info) {
    link.Send(pppctest::Encode(proto, info));
    rtktest_RunUntilIdle();
  }

  std::vector<Frame> Of(u16 proto) {
    std::vector<Frame> r;
    for (Frame& f : link.Take())
      if (f.proto == proto) r.push_back(f);
    EXPECT_EQ(link.bad, 0u);
    return r;
  }

  void Ack(u16 proto) {
    auto f = Of(proto);
    ASSERT_FALSE(f.empty());
    Bytes a = f.back().info;
    a[0] = 2;
    In(proto, a);
  }

  // Up to IPCP's exchange: address and both DNS servers offered.
  void Dial() {
    t_ipstack_IPNetDesc d{};
    d.v_Type = 1;
    d.v_AppId = {PROCESS_MMSNET, 0};
    d.v_DcmId = {PROCESS_DCM, 0};
    std::strcpy(d.a_Username, "user");
    std::strcpy(d.a_Password, "secret");
    u16 inst = 0xFFFF;
    ASSERT_EQ(_bsd_stack_up(&d, &inst), 0);
    ASSERT_EQ(inst, 0);
    rtktest_RunUntilIdle();
    link.notify = ipsk_csd_stream(static_cast<u8>(gStackTaskId[0].ipa_drv_id));
    ASSERT_NE(link.notify, nullptr);
    Ack(PPP_LCP);
    In(PPP_LCP, Packet(1, 1, {2, 6, 0, 0x0A, 0, 0, 3, 4, 0xC0, 0x23}));
    auto pap = Of(PPP_PAP);
    ASSERT_EQ(pap.size(), 1u);
    In(PPP_PAP, Packet(2, pap[0].info[1], {0}));
    auto r = Of(PPP_IPCP);
    ASSERT_EQ(r.size(), 1u);
    In(PPP_IPCP, Packet(3, r[0].info[1],
                        {3, 6, 10, 99, 0, 2, 129, 6, 10, 99, 0, 1, 131, 6, 10, 99, 0, 3}));
    Ack(PPP_IPCP);
    In(PPP_IPCP, Packet(1, 7, {3, 6, 10, 99, 0, 1}));
  }

  pppctest::Link link;
};

TEST_F(CsdNetwork, UpWithIpcpsAddressesPingAndPeerTerminate) {
  Dial();
  EXPECT_EQ(ipstacktest::EventsTo(PROCESS_DCM), std::vector<u8>{IPSTACK_EV_IF_UP});
  EXPECT_EQ(_bsd_GetIpAddress(0), kHandset);
  // The resolver's servers alternate between the two IPCP gave.
  EXPECT_EQ(_bsd_GetDnsAddress(0), kServer);
  EXPECT_EQ(_bsd_GetDnsAddress(0), ipdrvtest::Addr(10, 99, 0, 3));
  EXPECT_EQ(_bsd_GetDnsAddress(0), kServer);

  // A ping from the server is answered over the link.
  ipdrvtest::Ip ip;
  ip.src = kServer;
  ip.dst = kHandset;
  ip.proto = 1;
  In(PPP_IP, ipdrvtest::Datagram(ip, ipdrvtest::Icmp(8, 0, {0, 1, 0, 1, 'h', 'i'})));
  auto f = Of(PPP_IP);
  ASSERT_EQ(f.size(), 1u);
  ASSERT_GE(f[0].info.size(), 28u);
  EXPECT_EQ(c_read_u32(&f[0].info[16]), kServer);
  EXPECT_EQ(f[0].info[20], 0);  // echo reply

  // The server hangs up: the applications learn cause 2; the link is down
  // after its one Terminate-Request.
  ipstacktest::g_Notes.clear();
  In(PPP_LCP, Packet(5, 9, {}));
  EXPECT_EQ(ipstacktest::EventsTo(PROCESS_DCM), std::vector<u8>{IPSTACK_EV_IF_FAILED});
  EXPECT_EQ(_bsd_get_failure_cause(0), PPP_CAUSE_PEER_TERMINATE);
  Tick(3100 * 1000 / 9230);
  EXPECT_EQ(gPPP[0], nullptr);
  EXPECT_EQ(ipstacktest::EventsTo(PROCESS_DCM), (std::vector<u8>{IPSTACK_EV_IF_FAILED, IPSTACK_EV_IF_DOWN}));
}

// (Without a link given, the data services manager's is used: ipsk_dsm_test.)
TEST_F(CsdNetwork, WithBadCredentialsNothingStarts) {
  t_ipstack_IPNetDesc d{};
  d.v_Type = 1;
  d.v_AppId = {PROCESS_MMSNET, 0};
  d.v_DcmId = {PROCESS_DCM, 0};
  u16 inst = 0;
  std::memset(d.a_Password, 'x', sizeof d.a_Password);  // no terminator
  EXPECT_EQ(_bsd_stack_up(&d, &inst), -1);
  EXPECT_EQ(gPPP[0], nullptr);
}

}  // namespace
