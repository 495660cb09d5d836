// TCP against Linux's, on the tun device in a network namespace of the
// test's own, in real time: an echo service and a sink take 1 MB from a
// handset socket, whole and in order, with and without lost segments; a
// receiver that stops reading closes the window; tshark reads the capture.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>

#include "iptun.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;
using ipdrvtest::Child;
using ipdrvtest::Spawn;

constexpr u32 kMB = 1 << 20;

Bytes Pattern(size_t n) {
  Bytes b(n);
  u32 x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<u8>(x >> 16);
  }
  return b;
}

std::string Sha256(const Bytes& b) {
  const std::string path = "ipstack_tcp_net_data.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  Child c = Spawn("sha256sum " + path);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(c.out, buf, sizeof buf)) != 0)
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  ipdrvtest::Stop(c);
  return out.substr(0, 64);
}

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return out;
    } else {
      usleep(1000);
    }
  }
}

// The TCP header of a datagram, or null.
const u8* TcpOf(const Bytes& d) {
  if (d.size() < 40 || d[9] != 6) return nullptr;
  return d.data() + (d[0] & 0x0F) * 4;
}
size_t TcpData(const Bytes& d) {
  const u8* t = TcpOf(d);
  return t ? d.size() - static_cast<size_t>(t - d.data()) - (t[12] >> 4) * 4u : 0;
}

class TcpNet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartStack());
    pcap = std::string("ipstack_tcp_net_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pcap";
    tun = std::make_unique<ipdrvtest::TunLink>(pcap);
    if (!tun->Ready()) GTEST_SKIP() << tun->Why();
  }

  // Loses each datagram with probability p, and notes when the handset sent
  // each data segment (dropped ones too, which the capture never sees).
  void Loss(double p, u32 seed) {
    rng.seed(seed);
    tun->drop = [this, p](const Bytes& d, bool fromHandset) {
      if (fromHandset && TcpData(d) > 1) {
        const u8* t = TcpOf(d);
        sends.push_back({static_cast<u32>(t[4] << 24 | t[5] << 16 | t[6] << 8 | t[7]),
                         std::chrono::steady_clock::now()});
      }
      return std::uniform_real_distribution<double>(0, 1)(rng) < p;
    };
  }
  struct Send {
    u32 seq;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Send> sends;

  // A connection to Linux's port; false when it did not open in 20 s.
  bool Connect(u16 port) {
    const u16 inst = 0;
    if (enip_socket_create(SOCK_STREAM_TYPE, 0, &h, &inst) != ENIP_OK) return false;
    if (enip_socket_connect(h, ipdrvtest::kTunLinux, port, 0) != ENIP_OK) return false;
    tun->Serve(20000, [this] { return State() != TCPS_SYN_SENT; });
    return State() == TCPS_ESTABLISHED;
  }

  u8 State() {
    u8 s = 0;
    enip_socket_get_tcp_state(h, &s);
    return s;
  }

  // Sends out (then shuts writing when asked) and reads whatever comes,
  // until `expect` octets came back or vp_Ms passed.
  void Transfer(const Bytes& out, size_t expect, bool shut, u32 vp_Ms) {
    size_t off = 0;
    bool shutDone = false;
    Bytes buf(8192);
    const auto t0 = std::chrono::steady_clock::now();
    tun->Serve(vp_Ms, [&] {
      for (int i = 0; i < 4 && off < out.size(); ++i) {
        u32 n = 0;
        const pmerror e = enip_socket_send(h, out.data() + off, static_cast<u32>(out.size() - off), &n);
        if (e == ENIP_ERR_WINDOW_ZERO) ++zeroWindowRefusals;
        if (e != ENIP_OK) break;
        off += n;
      }
      if (off == out.size() && !sendDone) {
        sendDone = true;
        sendMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      }
      if (shut && off == out.size() && !shutDone) {
        shutDone = enip_socket_shutdown(h, 2, 0) == ENIP_OK;
      }
      u32 n = 0;
      while (enip_socket_recv(h, buf.data(), static_cast<u32>(buf.size()), &n, false) == ENIP_OK && n)
        received.insert(received.end(), buf.begin(), buf.begin() + n);
      return received.size() >= expect && off == out.size() && (!shut || shutDone);
    });
    sent = off;
  }

  // Lines of tshark's fields for the capture, under a display filter.
  std::vector<std::string> Fields(const std::string& filter, const std::string& fields) {
    Child t = Spawn("tshark -r " + pcap + " -o tcp.check_checksum:TRUE -o tcp.relative_sequence_numbers:FALSE -Y '" +
                    filter + "' -T fields -E separator=, " + fields + " 2>/dev/null");
    const std::string text = ReadAll(t.out);
    ipdrvtest::Stop(t);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  std::string pcap;
  std::unique_ptr<ipdrvtest::TunLink> tun;
  IPSocket h = 0;
  std::mt19937 rng;
  Bytes received;
  size_t sent = 0;
  bool sendDone = false;
  double sendMs = 0;
  u32 zeroWindowRefusals = 0;
};

TEST_F(TcpNet, EchoServiceReturnsAMegabyte) {
  if (!ipdrvtest::Installed("ncat")) GTEST_SKIP() << "ncat not installed";
  Child server = Spawn("exec ncat -l -k 192.0.2.254 7007 -e /bin/cat");
  tun->Serve(500);
  ASSERT_TRUE(Connect(7007));
  const Bytes data = Pattern(kMB);
  Transfer(data, data.size(), false, 60000);
  ASSERT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  std::printf("echo of 1 MB: %.0f ms\n", sendMs);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  tun->Serve(300);
  ipdrvtest::Stop(server);
  if (!ipdrvtest::Installed("tshark")) GTEST_SKIP() << "tshark not installed: capture not read";
  // Our SYN: MSS = MTU - 40.
  const std::vector<std::string> syn = Fields("ip.src==192.0.2.1 && tcp.flags.syn==1", "-e tcp.options.mss_val");
  ASSERT_EQ(syn.size(), 1u);
  EXPECT_EQ(syn[0], "1369");
  // Good checksums, nothing beyond the window, no analysis complaint without loss.
  EXPECT_TRUE(Fields("ip.src==192.0.2.1 && tcp.checksum.status!=1", "-e frame.number").empty());
  // (Zero windows come and go: the test reads only between its turns.)
  const std::vector<std::string> flagged =
      Fields("tcp.analysis.retransmission || tcp.analysis.fast_retransmission || tcp.analysis.duplicate_ack || "
             "tcp.analysis.lost_segment || tcp.analysis.out_of_order || tcp.analysis.ack_lost_segment",
             "-e frame.number -e _ws.expert.message");
  EXPECT_TRUE(flagged.empty()) << flagged.size() << " flagged, first " << (flagged.empty() ? "" : flagged[0]);
}

TEST_F(TcpNet, EchoServiceWithTwoPercentLossBothWays) {
  if (!ipdrvtest::Installed("ncat")) GTEST_SKIP() << "ncat not installed";
  Child server = Spawn("exec ncat -l -k 192.0.2.254 7007 -e /bin/cat");
  tun->Serve(500);
  Loss(0.02, 7);
  ASSERT_TRUE(Connect(7007));
  const Bytes data = Pattern(kMB);
  Transfer(data, data.size(), false, 150000);
  ASSERT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  EXPECT_GT(tun->dropped_in, 0u);
  EXPECT_GT(tun->dropped_out, 0u);
  std::printf("echo of 1 MB with 2%% loss: %.0f ms, %u + %u lost\n", sendMs, tun->dropped_in, tun->dropped_out);
  enip_socket_destroy(h);
  ipdrvtest::Stop(server);
  if (!ipdrvtest::Installed("tshark")) GTEST_SKIP() << "tshark not installed: capture not read";
  // Our retransmissions come no sooner than the least RTO, no later than the
  // greatest: each data segment sent again, timed from its last sending
  // (a few milliseconds of the fixture's polling allowed).
  std::map<u32, std::chrono::steady_clock::time_point> last;
  size_t again = 0;
  for (const Send& x : sends) {
    const auto it = last.find(x.seq);
    if (it != last.end()) {
      ++again;
      const double gap = std::chrono::duration<double>(x.at - it->second).count();
      EXPECT_GE(gap, 0.240) << "segment " << x.seq;
      EXPECT_LE(gap, 64.1) << "segment " << x.seq;
    }
    last[x.seq] = x.at;
  }
  EXPECT_GT(again, 0u) << "no segment was sent again";
  std::printf("%zu data segments of ours sent again\n", again);
  EXPECT_TRUE(Fields("ip.src==192.0.2.1 && tcp.checksum.status!=1", "-e frame.number").empty());
}

// nc takes the megabyte and ends at our FIN; its sha256 must match, also
// when the first SYN, the first data segment or our FIN is lost once.
TEST_F(TcpNet, SinkGetsEverythingDespiteSelectedLosses) {
  if (!ipdrvtest::Installed("nc") || !ipdrvtest::Installed("sha256sum")) GTEST_SKIP() << "nc not installed";
  const Bytes data = Pattern(kMB);
  const std::string want = Sha256(data);
  const struct {
    const char* what;
    std::function<bool(const u8*, size_t)> match;
  } cases[] = {
      {"none", [](const u8*, size_t) { return false; }},
      {"first SYN", [](const u8* t, size_t) { return (t[13] & TCP_SYN) != 0; }},
      {"first data segment", [](const u8*, size_t n) { return n > 0; }},
      {"our FIN", [](const u8* t, size_t) { return (t[13] & TCP_FIN) != 0; }},
  };
  u16 port = 7100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    tun->drop = [&](const Bytes& d, bool fromHandset) {
      const u8* t = TcpOf(d);
      if (done || !fromHandset || !t || !c.match(t, TcpData(d))) return false;
      done = true;
      return true;
    };
    Child sink = Spawn("nc -l 192.0.2.254 " + std::to_string(port) + " </dev/null | sha256sum");
    tun->Serve(500);
    received.clear();
    sendDone = false;
    ASSERT_TRUE(Connect(port));
    Transfer(data, 0, true, 60000);
    EXPECT_EQ(sent, data.size());
    const std::string out = tun->Run(sink, 30000);
    EXPECT_EQ(out.substr(0, 64), want);
    if (std::string(c.what) != "none") {
      EXPECT_TRUE(done);
    }
    enip_socket_destroy(h);
    ++port;
  }
}

TEST_F(TcpNet, ReceiverThatStopsReadingClosesTheWindow) {
  if (!ipdrvtest::Installed("socat")) GTEST_SKIP() << "socat not installed";
  // socat stops reading while the shell sleeps, then reads everything.
  Child server = Spawn("exec socat -u TCP-LISTEN:7200,bind=192.0.2.254,rcvbuf=8192 SYSTEM:'sleep 12; cat >/dev/null'");
  tun->Serve(500);
  ASSERT_TRUE(Connect(7200));
  const Bytes data = Pattern(kMB / 2);
  Transfer(data, 0, false, 60000);
  EXPECT_EQ(sent, data.size());
  EXPECT_GT(zeroWindowRefusals, 0u);
  enip_socket_destroy(h);
  ipdrvtest::Stop(server);
  if (!ipdrvtest::Installed("tshark")) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_FALSE(Fields("ip.src==192.0.2.254 && tcp.window_size_value==0", "-e frame.number").empty());
  EXPECT_FALSE(Fields("ip.src==192.0.2.1 && (tcp.analysis.zero_window_probe || tcp.analysis.keep_alive)", "-e frame.number").empty());
  EXPECT_TRUE(Fields("ip.src==192.0.2.1 && tcp.checksum.status!=1", "-e frame.number").empty());
}

// Figures, on request (--gtest_also_run_disabled_tests): goodput of 4 MB
// each way with 0, 1 and 5 % of the datagrams lost in each direction.
TEST_F(TcpNet, DISABLED_GoodputFigures) {
  if (!ipdrvtest::Installed("nc")) GTEST_SKIP() << "nc not installed";
  const Bytes data = Pattern(4 * kMB);
  {
    std::FILE* f = std::fopen("ipstack_tcp_net_4mb.bin", "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  u16 port = 7300;
  for (double loss : {0.0, 0.01, 0.05}) {
    Loss(loss, 11);
    // Up: the handset sends, nc takes it; done when nc has seen our FIN.
    Child sink = Spawn("nc -l 192.0.2.254 " + std::to_string(port) + " </dev/null | wc -c");
    tun->Serve(500);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Connect(port));
    received.clear();
    Transfer(data, 0, true, 600000);
    const std::string up = tun->Run(sink, 600000);
    const double upS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(std::stoul(up), data.size());
    enip_socket_destroy(h);
    ++port;
    // Down: nc sends the file and closes; the handset reads to the end.
    Child src = Spawn("nc -N -l 192.0.2.254 " + std::to_string(port) + " <ipstack_tcp_net_4mb.bin");
    tun->Serve(500);
    t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Connect(port));
    received.clear();
    Bytes buf(8192);
    tun->Serve(600000, [&] {
      u32 n = 0;
      pmerror e;
      while ((e = enip_socket_recv(h, buf.data(), static_cast<u32>(buf.size()), &n, false)) == ENIP_OK && n)
        received.insert(received.end(), buf.begin(), buf.begin() + n);
      return e == ENIP_OK && n == 0;
    });
    const double downS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(received == data);
    tun->Run(src, 5000);
    enip_socket_destroy(h);
    ++port;
    std::printf("loss %.0f%%: up %.2f MB/s (%.1f s), down %.2f MB/s (%.1f s)\n", loss * 100, 4 / upS, upS, 4 / downS,
                downS);
  }
}

// Linux to Linux over a tun pair relayed by the test, with the same losses:
// the baseline of the goodput figures. The receiver runs in a namespace of
// its own behind the second tun.
class LinuxPair {
  LinuxPair(const LinuxPair&) = delete;
  LinuxPair& operator=(const LinuxPair&) = delete;

 public:
  LinuxPair() {
    a_ = Open("iphA");
    b_ = Open("iphB");
    ready_ = a_ >= 0 && b_ >= 0 &&
             std::system("ip addr add 10.9.0.1/24 dev iphA && ip link set iphA up") == 0;
  }
  ~LinuxPair() {
    if (a_ >= 0) close(a_);
    if (b_ >= 0) close(b_);
  }
  bool Ready() const { return ready_; }
  // The receiver's namespace takes the second tun.
  bool Adopt(pid_t pid) { return std::system(("ip link set iphB netns " + std::to_string(pid)).c_str()) == 0; }
  // Relays both ways until the program ends; returns its output.
  std::string Run(Child c, u32 vp_Ms, const std::function<bool(const Bytes&, bool)>& drop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(vp_Ms);
    u8 buf[70000];
    for (;;) {
      pollfd p[3] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}, {c.out, POLLIN, 0}};
      poll(p, 3, 5);
      ssize_t n;
      while ((n = read(a_, buf, sizeof buf)) > 0)
        if (!drop(Bytes(buf, buf + n), true)) (void)!write(b_, buf, static_cast<size_t>(n));
      while ((n = read(b_, buf, sizeof buf)) > 0)
        if (!drop(Bytes(buf, buf + n), false)) (void)!write(a_, buf, static_cast<size_t>(n));
      char t[512];
      while ((n = read(c.out, t, sizeof t)) > 0) c.text.append(t, static_cast<size_t>(n));
      if (n == 0 || std::chrono::steady_clock::now() > end) break;
    }
    ipdrvtest::Stop(c);
    return c.text;
  }

 private:
  static int Open(const char* name) {
    const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK);
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, TUNSETIFF, &ifr) != 0) {
      if (fd >= 0) close(fd);
      return -1;
    }
    return fd;
  }
  int a_ = -1, b_ = -1;
  bool ready_ = false;
};

TEST_F(TcpNet, DISABLED_LinuxGoodputFigures) {
  if (!ipdrvtest::Installed("nc") || !ipdrvtest::Installed("unshare")) GTEST_SKIP() << "nc or unshare missing";
  const Bytes data = Pattern(4 * kMB);
  {
    std::FILE* f = std::fopen("ipstack_tcp_net_4mb.bin", "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  u16 port = 7400;
  for (double loss : {0.0, 0.01, 0.05}) {
    Loss(loss, 11);
    LinuxPair pair;  // the second tun goes with the receiver's namespace
    ASSERT_TRUE(pair.Ready());
    const std::string setup =
        "while ! ip link show iphB >/dev/null 2>&1; do sleep 0.02; done; ip link set lo up; "
        "ip addr add 10.9.0.2/24 dev iphB; ip link set iphB up; ";
    Child sink = Spawn("exec unshare -n sh -c '" + setup + "nc -l 10.9.0.2 " + std::to_string(port) + " | wc -c'");
    ASSERT_TRUE(pair.Adopt(sink.pid));
    usleep(300000);
    Child src = Spawn("sleep 0.3; nc -N 10.9.0.2 " + std::to_string(port) + " <ipstack_tcp_net_4mb.bin");
    const auto t0 = std::chrono::steady_clock::now();
    const std::string out = pair.Run(sink, 600000, tun->drop);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - 0.3;
    ipdrvtest::Stop(src);
    EXPECT_EQ(std::strtoul(out.c_str(), nullptr, 10), data.size()) << out;
    std::printf("Linux to Linux, loss %.0f%%: %.2f MB/s (%.1f s)\n", loss * 100, 4 / s, s);
    ++port;
  }
}

}  // namespace
