// The stack task as the handset boots it: brought up and pinged through
// the test driver, it answers from task 13.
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

}  // namespace
