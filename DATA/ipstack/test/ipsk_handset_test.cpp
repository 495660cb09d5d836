// The stack task as the handset boots it: brought up and pinged through
// the test driver, it answers from task 13; a socket's connect leaves.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace {

TEST(IpStackHandset, TheBootedStackTaskAnswersAPing) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  const u32 reports = h.GdCount();
  std::unique_ptr<ipdrvtest::Peer> peer;
  pmerror up = 0xFFFF;
  ipdrvtest::Ip ip;
  ip.proto = 1;
  const ipdrvtest::Bytes ping = ipdrvtest::Datagram(ip, ipdrvtest::Icmp(8, 0, {0, 9, 0, 1, 'h', 'i'}));
  h.Inject([&] {
    up = enip_stack_init();
    peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
    peer->Deliver(ping);
  });
  ASSERT_TRUE(h.RunUntil([&] { return peer && !peer->sent.empty(); }, 1'000'000'000));
  EXPECT_EQ(up, ENIP_OK);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(peer->sent[0][20], 0);  // echo reply
  EXPECT_EQ(c_read_u32(peer->sent[0].data() + 16), ipdrvtest::kRemote);
  EXPECT_EQ(enip_packet_in_use(), 0u);
  EXPECT_EQ(h.GdCount(), reports);
}

// A socket of the booted stack, called on the firmware's processor: its
// connect sends the SYN through the interface of its instance.
TEST(IpStackHandset, ASocketsConnectSendsItsSyn) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  std::unique_ptr<ipdrvtest::Peer> peer;
  h.Inject([&] {
    enip_stack_init();
    peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
  });
  ASSERT_TRUE(h.RunUntil([&] { return peer != nullptr; }, 1'000'000'000));
  IPSocket s{};
  pmerror created = 0xFFFF, connected = 0xFFFF;
  h.Inject([&] {
    const u16 instance = 0;
    created = enip_socket_create(SOCK_STREAM_TYPE, 0, &s, &instance);
    connected = enip_socket_connect(s, ipdrvtest::kRemote, 7, 0);
  });
  ASSERT_TRUE(h.RunUntil([&] { return !peer->sent.empty(); }, 3'000'000'000));
  EXPECT_EQ(created, ENIP_OK);
  EXPECT_EQ(connected, ENIP_OK);
  const ipdrvtest::Bytes& syn = peer->sent[0];
  ASSERT_GE(syn.size(), 40u);
  EXPECT_EQ(syn[9], 6);                                     // TCP
  EXPECT_EQ(c_read_u32(syn.data() + 12), ipdrvtest::kLocal);
  EXPECT_EQ(c_read_u32(syn.data() + 16), ipdrvtest::kRemote);
  EXPECT_EQ(c_read_u16(syn.data() + 22), 7);                // destination port
  EXPECT_EQ(syn[33] & 0x12, 0x02);                          // SYN alone
  h.Inject([&] { enip_socket_destroy(s); });
  h.RunFor(100'000'000);
}

}  // namespace
