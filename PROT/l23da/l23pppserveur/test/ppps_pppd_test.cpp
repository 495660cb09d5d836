// The PPP server against Linux pppd as the dialling PC, in real time: pppd
// runs in a small Linux PC (tools/pclinux) whose serial line is the pty the
// server's MIS stream is on. The test stands in for DCM (the context's
// address 192.0.2.1 and two DNS servers in the confirmation) and for SNDCP,
// whose N-PDUs it moves to and from a tun device in a network namespace of
// the test's own (192.0.2.254 on Linux's side).
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

#include "pclinux.h"
#include "ppptest.h"

namespace {

using ppptest::Bytes;
using ppptest::Opt32;
using ppptest::Packet;
using Clock = std::chrono::steady_clock;

constexpr int kOctets = 102400;

// A shell command in the background, ended by its id.
struct Child {
  pid_t pid = -1;
  ~Child() { Stop(); }
  void Start(const std::string& command) {
    pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
};

// The guest's script: pppd dials as the PC does after CONNECT, then `body`
// once Linux routes 192.0.2.254 over ppp0 (not at all if the link does not
// come up), then pppd ended and the interface counters written.
std::string Script(const std::string& options, const std::string& body) {
  return "pppd /dev/ttyS0 115200 local nocrtscts noauth user u password p usepeerdns noipdefault defaultroute "
         "nodetach debug logfile /tmp/rig/pppd.log " +
         options +
         " > /dev/null 2>&1 &\n"
         "pid=$!\n"
         "(sleep 900; kill $pid) 2>/dev/null &\n"
         "up=0\n"
         "while [ -d /proc/$pid ]; do\n"
         "  if ip route get 192.0.2.254 2>/dev/null | grep -q 'dev ppp0'; then up=1; break; fi\n"
         "  sleep 0.2\n"
         "done\n"
         "if [ $up = 1 ]; then\n"
         "  ip addr show ppp0 > addr.txt\n"
         "  cp /etc/ppp/resolv.conf dns.txt 2>/dev/null\n" +
         body +
         "\n  cat /proc/net/dev > netdev.txt\n"
         "  kill $pid\n"
         "fi\n"
         "wait $pid\n"
         "echo pppd ended\n";
}

class PppdPc : public ppptest::PppTest {
 protected:
  void SetUp() override {
    PppTest::SetUp();
    if (HasFatalFailure()) return;
    pc = std::make_unique<pclinux::Pc>(
        std::string("ppps_pppd_") + ::testing::UnitTest::GetInstance()->current_test_info()->name(), FW_SOURCE_DIR);
    if (!pc->Ready()) GTEST_SKIP() << pc->Why();
    if (access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd not installed (Debian ppp)";
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "network namespaces not allowed here: " << std::strerror(errno);
    tun = open("/dev/net/tun", O_RDWR | O_NONBLOCK);
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, "ppt0", IFNAMSIZ - 1);
    ASSERT_TRUE(tun >= 0 && ioctl(tun, TUNSETIFF, &ifr) == 0) << "tun device refused";
    ASSERT_EQ(std::system("ip link set lo up && ip addr add 192.0.2.254/24 dev ppt0 && ip link set ppt0 up"), 0);
    start = Clock::now();
  }
  void TearDown() override {
    if (pc) pc->Stop();
    if (tun >= 0) close(tun);
    PppTest::TearDown();
  }

  // Moves the line's octets both ways (each corrupted with probability
  // 1/corruptOneIn), plays DCM and SNDCP, and lets the kernel's ticks follow
  // the wall clock, for at most ms or until done holds.
  bool Serve(u32 ms, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (done()) return true;
      pollfd p[2] = {{pc->Line(), POLLIN, 0}, {tun, POLLIN, 0}};
      poll(p, 2, 5);
      u8 buf[2048];
      ssize_t n;
      while ((n = read(pc->Line(), buf, 256)) > 0) {
        for (ssize_t i = 0; i < n; ++i) buf[i] = Corrupt(buf[i], corruptedIn);
        // The AT interpreter opens the session at CONNECT, just before pppd speaks.
        if (!opened) Open(TYPE_IP), opened = true;
        Pc(Bytes(buf, buf + n));
      }
      while ((n = read(tun, buf, sizeof buf)) > 0)
        if ((buf[0] >> 4) == 4 && State() == s_ppp_Network) NpduInd(Bytes(buf, buf + n)), ++down;
      const u32 due = static_cast<u32>(
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / 9230);
      for (; ticks < due; ++ticks) Tick();
      Run();
      PlayNeighbours();
      Bytes out;
      for (; toPc < pcRx.size(); ++toPc) out.push_back(Corrupt(pcRx[toPc], corruptedOut));
      for (size_t off = 0; off < out.size();) {
        const ssize_t w = write(pc->Line(), out.data() + off, out.size() - off);
        if (w <= 0) {
          poll(p, 0, 1);
          continue;
        }
        off += static_cast<size_t>(w);
      }
    }
    return done();
  }

  // DCM's answers and SNDCP's uplink to the tun, for what came since the last look.
  void PlayNeighbours() {
    for (; seen < got.size(); ++seen) {
      if (got[seen].op == MAPI_DCM_START_TRANSACTION_REQ) {
        ++startRequests;
        const Bytes nak = Packet(3, 0, l3proctest::Cat({Opt32(129, 0xC00002FE), Opt32(131, 0xC00002FD)}));
        Bytes pco = {0x80, 0x80, 0x21, static_cast<u8>(nak.size())};
        pco.insert(pco.end(), nak.begin(), nak.end());
        DcmStartCnf({192, 0, 2, 1}, pco);
      } else if (got[seen].op == MAPI_DCM_STOP_TRANSACTION_REQ) {
        DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
      }
    }
    for (; up < npdus.size(); ++up)
      if (write(tun, npdus[up].data(), npdus[up].size()) < 0) ++lostUp;
  }

  u8 Corrupt(u8 b, u32& count) {
    if (!corruptOneIn) return b;
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    if (rng % corruptOneIn) return b;
    ++count;
    return static_cast<u8>(b ^ (1u << (rng >> 8) % 8));
  }

  void Boot(const std::string& script) {
    pc->Write("run.sh", script);
    ASSERT_TRUE(pc->Boot());
  }
  void Finish(u32 ms) {
    EXPECT_TRUE(Serve(ms, [&] { return pc->Finished(); })) << pc->Read("guest.log") << pc->Read("pppd.log");
    EXPECT_EQ(pc->Status(), 0) << pc->Read("guest.log");
  }

  // Linux's receive errors on ppp0, from /proc/net/dev; -1 without them.
  long LinuxRxErrors() const {
    std::smatch m;
    const std::string t = pc->Read("netdev.txt");
    if (!std::regex_search(t, m, std::regex("ppp0:\\s*\\d+\\s+\\d+\\s+(\\d+)"))) return -1;
    return std::stol(m[1]);
  }

  std::unique_ptr<pclinux::Pc> pc;
  int tun = -1;
  bool opened = false;
  Clock::time_point start;
  u32 ticks = 0;
  size_t toPc = 0, seen = 0, up = 0;
  u32 startRequests = 0, down = 0, lostUp = 0;
  u32 corruptOneIn = 0, corruptedIn = 0, corruptedOut = 0, rng = 2463534242u;
};

// PAP: pppd's log shows our LCP request, our Reject of its magic number
// and compressions (pppd asks no MRU of 1500), the PAP success, the context's address and the
// confirmation's DNS servers; Linux's pings to the tun side are answered
// through SNDCP's place; pppd's hang-up gives the context back.
TEST_F(PppdPc, PapIpcpAddressesAndPings) {
  Boot(Script("", "  ping -c 10 -i 0.3 -W 5 192.0.2.254 > ping.txt 2>&1"));
  Finish(180000);
  const std::string log = pc->Read("pppd.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("rcvd \\[LCP ConfReq id=0x[0-9a-f]+ <asyncmap 0xa0000> <auth pap>\\]")))
      << log;
  EXPECT_TRUE(
      std::regex_search(log, std::regex("rcvd \\[LCP ConfRej id=0x[0-9a-f]+ <magic 0x[0-9a-f]+> <pcomp> <accomp>\\]")))
      << log;
  EXPECT_NE(log.find("PAP authentication succeeded"), std::string::npos) << log;
  EXPECT_NE(log.find("local  IP address 192.0.2.1"), std::string::npos) << log;
  EXPECT_NE(log.find("primary   DNS address 192.0.2.254"), std::string::npos) << log;
  EXPECT_NE(log.find("secondary DNS address 192.0.2.253"), std::string::npos) << log;
  EXPECT_NE(pc->Read("addr.txt").find("inet 192.0.2.1"), std::string::npos) << pc->Read("addr.txt");
  EXPECT_NE(pc->Read("ping.txt").find("10 packets transmitted, 10 received"), std::string::npos)
      << pc->Read("ping.txt");
  EXPECT_EQ(startRequests, 1u);
  EXPECT_GE(npdus.size(), 10u);
  EXPECT_GE(down, 10u);
  EXPECT_EQ(lostUp, 0u);
  EXPECT_EQ(v_ppp_FcsErrors, 0u);
  EXPECT_EQ(State(), s_ppp_LinkDead) << "pppd's hang-up did not close the session";
  EXPECT_EQ(Of(MAPI_DCM_STOP_TRANSACTION_REQ).size(), 1u);
}

// A PC that will not authenticate: LCP opens without authentication and
// the server terminates the link with its reason; no context is asked for.
TEST_F(PppdPc, RefusedAuthenticationIsTerminated) {
  Boot(Script("refuse-pap refuse-chap refuse-mschap refuse-mschap-v2 refuse-eap", ""));
  Finish(120000);
  const std::string log = pc->Read("pppd.log");
  EXPECT_NE(log.find("peer refused to authenticate"), std::string::npos) << log;
  EXPECT_FALSE(pc->Exists("addr.txt"));
  EXPECT_EQ(startRequests, 0u);
  EXPECT_EQ(State(), s_ppp_LinkDead);
}

// One octet in 1,000 corrupted each way: LCP and IPCP still open, both ends
// count bad check sequences, and 100 KB from the tun side reach the PC
// byte-identical (`mtu 296`, so that a frame is lost with about one chance
// in four rather than three in four).
TEST_F(PppdPc, CorruptedLineCarriesTcpWhole) {
  corruptOneIn = 1000;
  Bytes data(kOctets);
  u32 x = 12345;
  for (u8& b : data) b = static_cast<u8>((x = x * 1103515245u + 12345u) >> 16);
  std::ofstream(pc->Dir() + "/up.bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kOctets);
  Child server;
  server.Start("exec ncat -l 192.0.2.254 5000 --send-only < " + pc->Dir() + "/up.bin");
  Boot(Script("mtu 296",
              "  ncat -w 60 192.0.2.254 5000 --recv-only > /tmp/rig/got.bin 2> ncat.txt; echo $? > ncat.status"));
  Finish(900000);
  std::ifstream f(pc->Dir() + "/got.bin", std::ios::binary);
  const Bytes back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back.size(), data.size()) << pc->Read("ncat.txt") << pc->Read("guest.log");
  EXPECT_TRUE(back == data) << "the transfer arrived changed";
  EXPECT_GT(corruptedIn, 0u);
  EXPECT_GT(corruptedOut, 0u);
  EXPECT_GT(v_ppp_FcsErrors, 0u);
  EXPECT_GT(LinuxRxErrors(), 0) << pc->Read("netdev.txt");
  std::printf("[ figures ] %d octets in %.0f s; corrupted %u to the server, %u to the PC; the server counted %u bad "
              "FCS, Linux %ld receive errors\n",
              kOctets, std::chrono::duration<double>(Clock::now() - start).count(), corruptedIn, corruptedOut,
              v_ppp_FcsErrors, LinuxRxErrors());
}

}  // namespace
