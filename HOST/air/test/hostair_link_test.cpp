// Virtual Um link: the frame lock against a simulated network clock, the
// uplink datagrams byte for byte, and the sockets on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "hostvumlink.h"

namespace {

// ---- Frame lock ----------------------------------------------------------------

// A network whose frames last 4.615 ms and whose blocks (FN mod 51 = 2, 6,
// 12, 16 on an idle cell) arrive with 0 to 1.7 ms early jitter, and now
// and then 10 ms late; the handset's frames follow the lock's lengths.
// One quarter bit, ns.
constexpr double kQbNs = 60000000.0 / 13.0 / 5000.0;

struct Net {
  static constexpr double kNetworkNs = 4615000.0;
  double base_ns = 3.0e6;  // network frame fn0 is sent at base_ns
  u32 fn0 = 5000;
  u32 late_every = 200;
  // A loaded network: this share of its blocks comes up to late_ns late
  // (the first one always).
  double late_share = 0;
  double late_ns = 0;
  bool late_squared = false;  // lateness late_ns * u * u rather than * u
  // The DSP's time base (qb): its windows lie that much later in each
  // handset frame, the frames follow it.
  s32 shift_qb = 0;
  std::mt19937 rng{7};
  FrameLock lock;
  u64 frame = 0;
  u64 start = 0;   // the handset frame's start
  u32 next_fn;     // next network frame to consider
  u32 blocks = 0;
  u32 missed = 0;  // blocks that came after their last burst's handset frame had started
  std::deque<std::pair<u32, double>> air;  // sent, not yet taken

  Net() : next_fn(fn0) {}
  double SentAt(u32 fn_count) const { return base_ns + fn_count * kNetworkNs; }
  // The handset runs vp_Frames frames.
  void Frames(u32 vp_Frames) {
    std::uniform_real_distribution<double> jitter(-1.7e6, 0);
    std::uniform_real_distribution<double> unit(0, 1);
    for (u32 k = 0; k < vp_Frames; ++k) {
      // What the network sent up to now.
      for (;;) {
        const u32 n = next_fn - fn0;
        double t = SentAt(n) + jitter(rng) + (n % late_every == 7 ? 10e6 : 0);
        if (SentAt(n) - 2e6 > static_cast<double>(start)) break;
        const bool first = !lock.Locked() && lock.Stats().v_Acquisitions == 0;
        if (late_share > 0 && (first || unit(rng) < late_share)) {
          const double u = first ? 1.0 : unit(rng);
          t = SentAt(n) + late_ns * (late_squared ? u * u : u);
        }
        const u32 fn = next_fn % AIR_HYPERFRAME;
        const u32 t3 = fn % 51;
        if (t3 == 2 || t3 == 6 || t3 == 12 || t3 == 16) air.push_back({fn, t});
        ++next_fn;
      }
      lock.Tick(frame, start);
      lock.SetDelay(shift_qb * kQbNs);
      while (!air.empty() && air.front().second <= static_cast<double>(start)) {
        const auto [fn, t] = air.front();
        air.pop_front();
        if (lock.Locked()) {
          ++blocks;
          // Its last burst is read in handset frame fn + 3 - offset, less
          // the whole frames of the DSP's time base.
          const u64 last =
              (fn + 3 + AIR_HYPERFRAME - lock.FnOffset() - static_cast<u32>(shift_qb / AIR_QB_FRAME)) % AIR_HYPERFRAME;
          if (last < frame % AIR_HYPERFRAME) ++missed;
        }
        lock.Arrival(fn, static_cast<u64>(t));
      }
      start += lock.Length();
      ++frame;
    }
  }
  // Handset frame start less the time its network frame is sent (no jitter).
  double Phase() const {
    const double fn = static_cast<double>((frame + lock.FnOffset()) % AIR_HYPERFRAME);
    return static_cast<double>(start) - SentAt(static_cast<u32>(fn - fn0));
  }
};

TEST(FrameLock, FollowsANetworkClock84PpmFastWithItsJitter) {
  Net r;
  r.Frames(30 * 217);  // 30 s
  ASSERT_TRUE(r.lock.Locked());
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 1u);
  EXPECT_NEAR(r.lock.PeriodNs(), Net::kNetworkNs, Net::kNetworkNs * 15e-6);
  // Over the next two minutes the frame starts stay within half a
  // millisecond of the network's (less its mean jitter), and every block
  // but the late ones is in before its last burst is read.
  r.lock.ClearStats();
  r.missed = r.blocks = 0;
  double lo = 1e12, hi = -1e12;
  for (int i = 0; i < 120 * 10; ++i) {
    r.Frames(22);
    lo = std::min(lo, r.Phase());
    hi = std::max(hi, r.Phase());
  }
  EXPECT_LT(hi - lo, 0.5e6);
  EXPECT_NEAR((hi + lo) / 2, -0.85e6, 0.5e6);
  EXPECT_EQ(r.missed, 0u);
  EXPECT_GT(r.blocks, 2000u);
  EXPECT_LT(static_cast<double>(r.lock.Stats().v_SumAbsNs) / r.lock.Stats().v_Samples, 0.8e6);
  EXPECT_LE(r.lock.Stats().v_Outliers, r.blocks / 40);  // the late ones
}

TEST(FrameLock, AFirstBlockLateAndBurstsOfLateOnesDoNotShiftTheFrameNumbers) {
  // A third of the blocks up to 12 ms late, the first one 12 ms: the lock
  // is taken again on the first block in time and then kept.
  Net r;
  r.late_share = 0.35;
  r.late_ns = 12e6;
  while (r.lock.Stats().v_Acquisitions == 0) r.Frames(1);
  const u32 late = r.lock.FnOffset();
  r.Frames(108);  // half a second: eight blocks
  ASSERT_TRUE(r.lock.Locked());
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 2u);
  EXPECT_NE(r.lock.FnOffset(), late);
  EXPECT_LT(std::fabs(r.Phase()), 3e6);
  r.Frames(10 * 217);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 2u);
  r.lock.ClearStats();
  r.Frames(60 * 217);
  EXPECT_TRUE(r.lock.Locked());
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 2u);
  EXPECT_GT(r.lock.Stats().v_Samples, 600u);  // of about 1000
  // The handset's frames stay on the network's numbers, within a few
  // milliseconds of the times they are sent.
  EXPECT_LT(std::fabs(r.Phase()), 3e6);
}

TEST(FrameLock, EveryBlockSomewhatLateAsFromALoadedNetworkKeepsTheFirstReference) {
  // Lateness as measured on a loaded machine: median 3 ms, one in ten
  // beyond 9 ms, up to 12 ms.
  Net r;
  r.late_share = 1.0;
  r.late_ns = 12e6;
  r.late_squared = true;
  r.Frames(120 * 217);
  ASSERT_TRUE(r.lock.Locked());
  EXPECT_LE(r.lock.Stats().v_Acquisitions, 2u);
  EXPECT_LT(std::fabs(r.Phase()), 3e6);
}

TEST(FrameLock, KeepsItsOffsetOverTheHyperframeWrapAndStartsOverAfterANetworkRestart) {
  Net r;
  r.fn0 = r.next_fn = AIR_HYPERFRAME - 2000;
  r.Frames(2000);
  ASSERT_TRUE(r.lock.Locked());
  const u32 offset = r.lock.FnOffset();
  r.Frames(2000);  // the network's frame numbers wrapped
  EXPECT_EQ(r.lock.FnOffset(), offset);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 1u);
  EXPECT_EQ(r.lock.Stats().v_Outliers, 0u);
  EXPECT_EQ(r.lock.NetworkFn(r.frame), (r.frame + offset) % AIR_HYPERFRAME);

  // The network restarts from frame 0, two frames and a bit later.
  r.air.clear();
  r.base_ns = static_cast<double>(r.start) + 11e6;
  r.fn0 = r.next_fn = 0;
  r.Frames(1000);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 2u);
  EXPECT_GE(r.lock.Stats().v_Outliers, static_cast<u32>(FrameLock::OUTLIERS_TO_RESTART));
  EXPECT_LT(std::fabs(r.Phase() + 0.85e6), 1.5e6);
}

TEST(FrameLock, TheDspsTimeBaseDelaysTheFramesAndKeepsTheirNumbers) {
  // Timing advances of layer 1 that add up to four frames and more (a
  // resynchronisation, a packet transfer's timing): the frames start that
  // much later, so the windows moved by them still find each block in
  // before its last burst, with the same frame numbers; taken back, the
  // frames catch up over a few shortened ones.
  Net r;
  r.Frames(10 * 217);
  ASSERT_TRUE(r.lock.Locked());
  const u32 offset = r.lock.FnOffset();
  r.shift_qb = 4 * AIR_QB_FRAME + 1500;
  r.Frames(217);
  r.missed = r.blocks = 0;
  r.Frames(30 * 217);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 1u);
  EXPECT_EQ(r.lock.FnOffset(), offset);
  EXPECT_GT(r.blocks, 500u);
  EXPECT_EQ(r.missed, 0u);
  const double delay = r.shift_qb * kQbNs;
  EXPECT_NEAR(r.Phase(), delay - 0.85e6, 0.5e6);

  r.shift_qb = -700;
  r.Frames(217);
  r.missed = r.blocks = 0;
  r.Frames(30 * 217);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 1u);
  EXPECT_EQ(r.lock.FnOffset(), offset);
  EXPECT_EQ(r.missed, 0u);
  EXPECT_NEAR(r.Phase(), -700 * kQbNs - 0.85e6, 0.5e6);
}

TEST(FrameLock, ANetworkClockSteppedTooLateToReadStartsOver) {
  // The network stalls once and keeps its new phase, 16 ms (three and a
  // half frames) later: no block comes before its last burst is read, so
  // the lock is taken again and the blocks are read once more.
  Net r;
  r.Frames(10 * 217);
  ASSERT_TRUE(r.lock.Locked());
  ASSERT_EQ(r.lock.Stats().v_Acquisitions, 1u);
  r.base_ns += 16e6;
  r.Frames(10 * 217);
  EXPECT_EQ(r.lock.Stats().v_Acquisitions, 2u);
  r.missed = r.blocks = 0;
  r.Frames(30 * 217);
  EXPECT_TRUE(r.lock.Locked());
  EXPECT_GT(r.blocks, 500u);
  EXPECT_LE(r.missed, r.blocks / 40);  // the late ones
}

// ---- Uplink --------------------------------------------------------------------

TEST(VumUplink, DatagramsCarryTheUplinkFlagFrameSubTypeAndData) {
  u8 out[AIR_GSMTAP_MAX];
  // A RACH with RA 0x0A in FN 9796 on 871, as the network accepted it.
  t_air_Uplink rach{871, 0, 9796, AIR_SUB_RACH, 0, 1, {0x0A}};
  ASSERT_EQ(hostair_EncodeUplink(rach, out), 17u);
  EXPECT_EQ(std::vector<u8>(out, out + 17),
            (std::vector<u8>{0x02, 0x04, 0x01, 0x00, 0x43, 0x67, 0, 0, 0x00, 0x00, 0x26, 0x44, 0x03, 0x00, 0x00, 0x00,
                             0x0A}));
  // SACCH/4 of sub-channel 1 on PCS 600, last frame of the hyperframe.
  t_air_Uplink sacch{static_cast<u16>(AIR_PCS | 600), 0, AIR_HYPERFRAME - 1, 0x87, 1, AIR_BLOCK, {0x07, 0x00, 0x01}};
  ASSERT_EQ(hostair_EncodeUplink(sacch, out), AIR_GSMTAP_HEADER + AIR_BLOCK);
  EXPECT_EQ(std::vector<u8>(out, out + 19),
            (std::vector<u8>{0x02, 0x04, 0x01, 0x00, 0xC2, 0x58, 0, 0, 0x00, 0x29, 0x6F, 0xFF, 0x87, 0x00, 0x01, 0x00,
                             0x07, 0x00, 0x01}));
  struct {
    t_air_Uplink b;
    const char* why;
  } bad[] = {
      {{871, 0, 1, 7, 0, 0, {}}, "empty"},
      {{871, 0, 1, 7, 0, AIR_PDCH_BLOCK + 1, {}}, "longer than a PDCH block"},
      {{871, 8, 1, 7, 0, AIR_BLOCK, {}}, "timeslot 8"},
      {{871, 0, AIR_HYPERFRAME, 7, 0, AIR_BLOCK, {}}, "frame beyond the hyperframe"},
      {{1024, 0, 1, 7, 0, AIR_BLOCK, {}}, "carrier 1024"},
  };
  for (const auto& c : bad) EXPECT_EQ(hostair_EncodeUplink(c.b, out), 0u) << c.why;
}

TEST(VumGroup, GroupAndPortAreCheckedWhole) {
  std::string g;
  u16 p = 0;
  EXPECT_TRUE(hostair_ParseGroup("239.193.23.1:4729", &g, &p));
  EXPECT_EQ(g, "239.193.23.1");
  EXPECT_EQ(p, 4729);
  for (const char* bad : {"239.193.23.1", "239.193.23.1:", "239.193.23.1:0", "239.193.23.1:65536",
                          "239.193.23.1:47a9", "127.0.0.1:4729", "host:4729", ":4729", "239.193.23.1:123456"})
    EXPECT_FALSE(hostair_ParseGroup(bad, &g, &p)) << bad;
}

// ---- Sockets on loopback -------------------------------------------------------

class VumSockets : public ::testing::Test {
 protected:
  // ctest runs this binary in more than one process at once: each has its own port.
  const u16 kPort = static_cast<u16>(40000 + getpid() % 20000);
  void SetUp() override {
    config.v_DownGroup = "239.193.23.91";
    config.v_UpGroup = "239.193.23.92";
    config.v_DownPort = config.v_UpPort = kPort;
    std::string error;
    if (!link.Open(config, &error)) GTEST_SKIP() << "no multicast on loopback here: " << error;
    tx = socket(AF_INET, SOCK_DGRAM, 0);
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(tx, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
  }
  void TearDown() override {
    if (tx >= 0) close(tx);
  }
  void SendTo(const char* group, const std::vector<u8>& d) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    inet_pton(AF_INET, group, &sa.sin_addr);
    ASSERT_EQ(sendto(tx, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa),
              static_cast<ssize_t>(d.size()));
  }
  // Frames until vp_Count datagrams were taken (at most a second of wall time).
  void TakeUntil(u32 vp_Count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (link.Received() < vp_Count && std::chrono::steady_clock::now() < end) {
      link.Frame(frame, frame * AIR_FRAME_NS);
      ++frame;
      usleep(1000);
    }
  }
  static std::vector<u8> Block(u16 vp_Channel, u32 vp_Fn, u8 vp_First) {
    std::vector<u8> d = {2, 4, 1, 0, static_cast<u8>(vp_Channel >> 8), static_cast<u8>(vp_Channel), 63, 63,
                         static_cast<u8>(vp_Fn >> 24), static_cast<u8>(vp_Fn >> 16), static_cast<u8>(vp_Fn >> 8),
                         static_cast<u8>(vp_Fn), AIR_SUB_CCCH, 0, 0, 0};
    for (u32 i = 0; i < AIR_BLOCK; ++i) d.push_back(i == 0 ? vp_First : 0x2B);
    return d;
  }
  t_air_VumConfig config;
  VumLink link;
  int tx = -1;
  u64 frame = 100;
};

TEST_F(VumSockets, TheDownlinkGroupIsTakenLockedOntoAndReadOthersAndUplinkAreNot) {
  EXPECT_EQ(link.Um().Receive(871, 0).v_Kind, AIR_NOTHING);  // not locked: nothing heard
  SendTo("239.193.23.91", Block(0x0367, 11130, 0x15));
  SendTo("239.193.23.91", Block(0x4367, 11130, 0x01));  // a station's uplink
  SendTo("239.193.23.92", Block(0x0367, 11130, 0x99));  // the uplink group: never joined
  std::vector<u8> big(200, 2);
  SendTo("239.193.23.91", big);
  TakeUntil(3);
  usleep(20000);
  link.Frame(frame, frame * AIR_FRAME_NS);
  EXPECT_EQ(link.Received(), 3u);
  EXPECT_EQ(link.Truncated(), 1u);
  EXPECT_EQ(link.Um().Dropped(AIR_VUM_UPLINK), 1u);
  ASSERT_TRUE(link.Lock().Locked());
  // Network frame 11130 is the handset frame it arrived in, within a frame.
  const u64 f = (11130 + AIR_HYPERFRAME - link.Lock().FnOffset()) % AIR_HYPERFRAME;
  EXPECT_LE(f, frame);
  EXPECT_GE(f + 2, frame - 0);
  bool read = false;
  for (s64 k = -2; k <= 2 && !read; ++k) {
    const t_air_Rx r = link.Um().Receive(871, (static_cast<s64>(f) + 3 + k) * AIR_QB_FRAME);
    if (r.v_Kind == AIR_NORMAL && r.v_BlockFn == 11130) read = r.a_Block[0] == 0x15;
  }
  EXPECT_TRUE(read);
}

// Out of reach: the blocks arriving are read and dropped (nothing heard,
// no lock), nothing goes up; back in reach the next block is heard.
TEST_F(VumSockets, AFadedLinkHearsNothingAndSendsNothing) {
  link.Fade(true);
  SendTo("239.193.23.91", Block(0x0367, 11130, 0x15));
  TakeUntil(1);
  EXPECT_EQ(link.Received(), 1u);
  EXPECT_FALSE(link.Lock().Locked());
  t_air_Uplink u{871, 2, 11138, AIR_SUB_FACCH_F, 0, AIR_BLOCK, {0x01}};
  EXPECT_FALSE(link.Send(u));
  EXPECT_EQ(link.Sent(), 0u);
  link.Fade(false);
  SendTo("239.193.23.91", Block(0x0367, 11181, 0x16));
  TakeUntil(2);
  EXPECT_TRUE(link.Lock().Locked());
  EXPECT_TRUE(link.Send(u));
  EXPECT_EQ(link.Sent(), 1u);
}

// A handset process held by a loaded machine for a third of a second
// (every timeslot of a busy network: about 600 blocks) finds every block
// waiting when it runs again.
TEST_F(VumSockets, AHeldHandsetLosesNoDownlinkBlock) {
  constexpr u32 kBlocks = 600;
  // As the link asks; a system that grants less cannot keep them.
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  int bytes = VumLink::RECEIVE_BUFFER;
  if (setsockopt(probe, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) < 0)
    setsockopt(probe, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  socklen_t length = sizeof bytes;
  getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &bytes, &length);
  close(probe);
  if (bytes < VumLink::RECEIVE_BUFFER) GTEST_SKIP() << "receive buffers limited to " << bytes << " bytes here";
  for (u32 i = 0; i < kBlocks; ++i)
    SendTo("239.193.23.91", Block(static_cast<u16>(0x0360 | (i & 7)), 11130 + i / 8, 0x15));
  TakeUntil(kBlocks);
  EXPECT_EQ(link.Received(), kBlocks);
}

TEST_F(VumSockets, UplinkBlocksGoToTheUplinkGroup) {
  const int rx = socket(AF_INET, SOCK_DGRAM, 0);
  const int one = 1;
  setsockopt(rx, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kPort);
  inet_pton(AF_INET, "239.193.23.92", &sa.sin_addr);
  ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ip_mreq m{};
  m.imr_multiaddr = sa.sin_addr;
  m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(setsockopt(rx, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m), 0);

  EXPECT_TRUE(link.Send({871, 0, 9796, AIR_SUB_RACH, 0, 1, {0x0A}}));
  EXPECT_FALSE(link.Send({871, 0, 9796, AIR_SUB_RACH, 0, 0, {}}));
  EXPECT_EQ(link.Sent(), 1u);
  EXPECT_EQ(link.SendFailures(), 1u);
  pollfd p{rx, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  u8 buf[64];
  const ssize_t n = recv(rx, buf, sizeof buf, 0);
  ASSERT_EQ(n, 17);
  EXPECT_EQ(buf[4], 0x43);
  EXPECT_EQ(buf[12], AIR_SUB_RACH);
  EXPECT_EQ(buf[16], 0x0A);
  close(rx);
}

}  // namespace
