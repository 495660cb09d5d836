// The cell's BCCH: which system information each block of the TC cycle carries.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "netlab.h"

namespace {

constexpr std::uint8_t kSi1 = 0x19, kSi2 = 0x1a, kSi3 = 0x1b, kSi4 = 0x1c, kSi13 = 0x00;
constexpr std::size_t kL2Block = 23;
constexpr std::uint32_t kBcchNormFn51 = 2;

// Message type by TC = (FN / 51) mod 8; the GPRS cell sends SI13 at TC 4.
constexpr std::array<std::uint8_t, 8> kCsCycle = {kSi1, kSi2, kSi3, kSi4, kSi2, kSi2, kSi3, kSi4};
constexpr std::array<std::uint8_t, 8> kGprsCycle = {kSi1, kSi2, kSi3, kSi4, kSi13, kSi2, kSi3, kSi4};

TEST(NetlabBcch, SystemInformationFollowsTheTcCycle) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const auto& cycle = net.mode == "gprs" ? kGprsCycle : kCsCycle;
  netlab::Downlink dl(net);
  ASSERT_TRUE(dl.Open()) << dl.Error();

  // Two whole cycles: 16 BCCH blocks, about 3.8 s.
  std::array<int, 8> seen{};
  int bcch = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  netlab::Block b;
  while (bcch < 16 && std::chrono::steady_clock::now() < end) {
    if (!dl.Receive(b, 1000) || b.sub_type != netlab::kBcch) continue;
    ++bcch;
    ASSERT_EQ(b.arfcn, net.arfcn);
    ASSERT_EQ(b.timeslot, 0);
    ASSERT_EQ(b.fn % 51, kBcchNormFn51) << "BCCH block at FN " << b.fn;
    ASSERT_EQ(b.payload.size(), kL2Block);
    ASSERT_EQ(b.payload[1] & 0x0f, 0x06) << "not RR";
    const unsigned tc = (b.fn / 51) % 8;
    EXPECT_EQ(b.payload[2], cycle[tc]) << "TC " << tc << " FN " << b.fn;
    ++seen[tc];
  }
  ASSERT_EQ(bcch, 16) << "BCCH blocks within 15 s";
  for (unsigned tc = 0; tc < 8; ++tc) EXPECT_EQ(seen[tc], 2) << "TC " << tc;
}

}  // namespace
