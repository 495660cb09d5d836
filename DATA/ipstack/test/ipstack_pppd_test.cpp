// The data call's PPP client against Linux pppd as the dial-up server, in
// real time: pppd runs in a small Linux PC (tools/pclinux) whose serial
// line is the pty the client's byte stream is on. PAP, CHAP and MS-CHAP
// accepted by pppd, IPCP's addresses and both DNS servers, a ping from
// Linux, pppd's echo requests, a wrong password, and a stream that corrupts
// one octet in 1,000 each way carrying a 100 KB TCP echo byte-identical.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <deque>
#include <regex>

#include "dnr.h"
#include "ipstacktest.h"
#include "l3dissect.h"
#include "pclinux.h"
#include "pppctest.h"
#include "rtktestcore.h"

namespace {

using Bytes = std::vector<u8>;
using Clock = std::chrono::steady_clock;

constexpr u32 kHandset = ipdrvtest::Addr(10, 99, 0, 2);
constexpr u32 kServer = ipdrvtest::Addr(10, 99, 0, 1);
constexpr u32 kDns2 = ipdrvtest::Addr(10, 99, 0, 3);

// The byte stream between the client and the pty; each octet either way is
// corrupted with probability 1/corruptOneIn (0: never).
struct Line {
  std::deque<u8> in;  // from the pty, for the client
  Bytes out;          // from the client, for the pty
  Bytes fromPty;      // every octet as the pty gave it
  Bytes toPty;        // every octet the client wrote
  u32 corruptOneIn = 0;
  u32 corruptedIn = 0;
  u32 corruptedOut = 0;
  u32 rng = 2463534242u;

  bool Hit() {
    if (!corruptOneIn) return false;
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng % corruptOneIn == 0;
  }
  u8 Corrupt(u8 b, u32& count) {
    if (!Hit()) return b;
    ++count;
    return static_cast<u8>(b ^ (1u << (rng >> 8) % 8));
  }
};
Line* g_Line;

u32 LineRead(TStream*, u8* b, u32 n) {
  u32 k = 0;
  while (k < n && !g_Line->in.empty()) {
    b[k++] = g_Line->in.front();
    g_Line->in.pop_front();
  }
  return k;
}

u32 LineWrite(TStream*, u8* b, u32 n) {
  g_Line->toPty.insert(g_Line->toPty.end(), b, b + n);
  for (u32 i = 0; i < n; ++i) g_Line->out.push_back(g_Line->Corrupt(b[i], g_Line->corruptedOut));
  return n;
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  u32 x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<u8>(x >> 16);
  }
  return b;
}

// The frames of an octet stream, from the address field to the end of the
// information; `bad` counts those with a wrong check sequence.
std::vector<Bytes> Deframe(const Bytes& raw, u32& bad) {
  std::vector<Bytes> frames;
  Bytes cur;
  bool esc = false;
  for (u8 b : raw) {
    if (b == 0x7E) {
      if (cur.size() >= 4) {
        if (pppctest::Fcs(cur.data(), cur.size()) == 0xF0B8) {
          cur.resize(cur.size() - 2);
          frames.push_back(cur);
        } else {
          ++bad;
        }
      }
      cur.clear();
      esc = false;
    } else if (b == 0x7D) {
      esc = true;
    } else {
      cur.push_back(esc ? static_cast<u8>(b ^ 0x20) : b);
      esc = false;
    }
  }
  return frames;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The guest's script: secrets, pppd as the dial-up server (without the
// hardware flow control of Debian's /etc/ppp/options: a pty has no CTS), then `body` once
// Linux routes to the handset over ppp0 (not at all if the link does not come up), then
// pppd ended and the interface counters written to netdev.txt.
std::string Script(const std::string& method, const std::string& secret, const std::string& body,
                   const std::string& options = "") {
  return "printf 'user * %s *\\n' '" + secret + "' > /etc/ppp/pap-secrets\n" +
         "cp /etc/ppp/pap-secrets /etc/ppp/chap-secrets\n"
         "pppd /dev/ttyS0 115200 local nocrtscts noipdefault 10.99.0.1:10.99.0.2 ms-dns 10.99.0.1 ms-dns 10.99.0.3 " +
         method + " " + options +
         " nodetach debug logfile /tmp/rig/pppd.log > /dev/null 2>&1 &\n"
         "pid=$!\n"
         "(sleep 1500; kill $pid) 2>/dev/null &\n"
         "up=0\n"
         "while [ -d /proc/$pid ]; do\n"
         "  if ip route get 10.99.0.2 2>/dev/null | grep -q 'dev ppp0'; then up=1; break; fi\n"
         "  sleep 0.2\n"
         "done\n"
         "if [ $up = 1 ]; then\n" +
         body +
         "\n  cat /proc/net/dev > netdev.txt\n"
         "  kill $pid\n"
         "fi\n"
         "wait $pid\n"
         "echo pppd ended\n";
}

class PppdDial : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    pc = std::make_unique<pclinux::Pc>("ipstack_pppd_" + name, FW_SOURCE_DIR);
    if (!pc->Ready()) GTEST_SKIP() << pc->Why();
    if (access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd not installed (Debian ppp)";
    ASSERT_TRUE(ipdrvtest::StartKernelOnly());
    ipstacktest::HostRecorders();
    ASSERT_EQ(rtktest_SpawnTask(IPSTACK_TASK, 120, [] {
                init_ipstack();
                run_ipstack();
              }),
              RTK_OK);
    rtktest_RunUntilIdle();
    g_Line = &line;
    ipsk_csd_set_link(LineRead, LineWrite);
    start = Clock::now();
    baseTicks = Rtk80_14GetTickCounterValue();
  }
  void TearDown() override {
    ipsk_csd_set_link(nullptr, nullptr);
    if (pc) pc->Stop();
    g_Line = nullptr;
  }

  // Moves octets both ways and lets the kernel's ticks follow the wall
  // clock, for at most ms or until done holds; false on the time limit.
  bool Serve(u32 ms, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (done && done()) return true;
      pollfd p{pc->Line(), POLLIN, 0};
      poll(&p, 1, 5);
      u8 buf[4096];
      ssize_t n;
      bool got = false;
      while ((n = read(pc->Line(), buf, sizeof buf)) > 0) {
        line.fromPty.insert(line.fromPty.end(), buf, buf + n);
        for (ssize_t i = 0; i < n; ++i) line.in.push_back(line.Corrupt(buf[i], line.corruptedIn));
        got = true;
      }
      if (got && stream) enip_stream_notify_read_available(stream);
      const u32 ticks = baseTicks + static_cast<u32>(
                                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                                            .count() /
                                        9230);
      while (Rtk80_14GetTickCounterValue() < ticks) {
        RtkEnterRegion();
        Rtk8_TimerHandler();
        RtkLeaveRegion();
      }
      rtktest_RunUntilIdle();
      size_t off = 0;
      while (off < line.out.size()) {
        const ssize_t w = write(pc->Line(), line.out.data() + off, line.out.size() - off);
        if (w <= 0) break;
        off += static_cast<size_t>(w);
      }
      line.out.erase(line.out.begin(), line.out.begin() + static_cast<long>(off));
    }
    return done && done();
  }

  // Boots the PC with the script; the handset dials once pppd listens.
  void Boot(const std::string& script) {
    pc->Write("run.sh", script);
    ASSERT_TRUE(pc->Boot());
    ASSERT_TRUE(Serve(120000, [&] { return pc->Has("pppd.log", "Connect: ppp0") || pc->Finished(); }))
        << "pppd did not start\n" << pc->Read("guest.log") << pc->Read("qemu.log");
    ASSERT_TRUE(pc->Has("pppd.log", "Connect: ppp0")) << pc->Read("guest.log") << pc->Read("qemu.log");
  }

  void Dial(const char* password = "secret") {
    t_ipstack_IPNetDesc d{};
    d.v_Type = 1;
    d.v_AppId = {PROCESS_MMSNET, 0};
    d.v_DcmId = {PROCESS_DCM, 0};
    std::strcpy(d.a_Username, "user");
    std::strcpy(d.a_Password, password);
    u16 inst = 0xFFFF;
    ASSERT_EQ(_bsd_stack_up(&d, &inst), 0);
    ASSERT_EQ(inst, 0);
    rtktest_RunUntilIdle();
    stream = ipsk_csd_stream(static_cast<u8>(gStackTaskId[0].ipa_drv_id));
    ASSERT_NE(stream, nullptr);
  }

  bool Has(u8 event) {
    const auto e = ipstacktest::EventsTo(PROCESS_DCM);
    return std::find(e.begin(), e.end(), event) != e.end();
  }

  // Dials and waits for the interface: up, or failed.
  bool DialUp(const char* password = "secret", u32 ms = 60000) {
    Dial(password);
    Serve(ms, [&] { return Has(IPSTACK_EV_IF_UP) || Has(IPSTACK_EV_IF_FAILED); });
    return Has(IPSTACK_EV_IF_UP);
  }

  // Serves until the PC has powered off.
  void Finish(u32 ms = 120000) {
    EXPECT_TRUE(Serve(ms, [&] { return pc->Finished(); })) << pc->Read("guest.log");
    EXPECT_EQ(pc->Status(), 0) << pc->Read("guest.log");
  }

  // The client's counters while its link exists.
  const TPPPStat* Stats() const {
    return gPPP[0] ? &reinterpret_cast<const TPPP*>(gPPP[0])->itsStats : nullptr;
  }

  // Linux's receive errors on ppp0, from /proc/net/dev.
  long LinuxRxErrors() const {
    std::smatch m;
    const std::string t = pc->Read("netdev.txt");
    if (!std::regex_search(t, m, std::regex("ppp0:\\s*\\d+\\s+\\d+\\s+(\\d+)"))) return -1;
    return std::stol(m[1]);
  }

  // A TCP connection to Linux's port 5000; false when it did not open.
  bool Connect() {
    const u16 inst = 0;
    if (enip_socket_create(SOCK_STREAM_TYPE, 0, &h, &inst) != ENIP_OK) return false;
    if (enip_socket_connect(h, kServer, 5000, 0) != ENIP_OK) return false;
    Serve(60000, [&] { return State() != TCPS_SYN_SENT; });
    return State() == TCPS_ESTABLISHED;
  }
  u8 State() {
    u8 s = 0;
    enip_socket_get_tcp_state(h, &s);
    return s;
  }
  // Reads into `received` until n octets came or ms passed; `step` runs
  // before each read.
  void Receive(size_t n, u32 ms, const std::function<void()>& step = nullptr) {
    Bytes buf(4096);
    Serve(ms, [&] {
      if (step) step();
      u32 k = 0;
      while (enip_socket_recv(h, buf.data(), static_cast<u32>(buf.size()), &k, false) == ENIP_OK && k)
        received.insert(received.end(), buf.begin(), buf.begin() + k);
      return received.size() >= n;
    });
  }

  std::unique_ptr<pclinux::Pc> pc;
  IPSocket h{};
  Bytes received;
  Line line;
  TStream* stream = nullptr;
  Clock::time_point start;
  u32 baseTicks = 0;
};

// PAP: pppd accepts the handset, which learns its address and both DNS
// servers; Linux's pings are answered; pppd's echo requests are answered
// (at least two in 13 s at an interval of 5 s; pppd logs echoes on an open
// link only with a second `debug`); pppd's hang-up reaches the
// applications as cause 2; tshark finds no malformed frame on the line.
TEST_F(PppdDial, PapAddressesPingAndEchoes) {
  Boot(Script("require-pap",
              "secret",
              "  ping -c 3 -i 0.5 -W 5 10.99.0.2 > ping.txt 2>&1\n"
              "  sleep 12",
              "lcp-echo-interval 5 lcp-echo-failure 3 debug"));
  ASSERT_TRUE(DialUp()) << pc->Read("pppd.log");
  EXPECT_EQ(_bsd_GetIpAddress(0), kHandset);
  const u32 a = _bsd_GetDnsAddress(0);
  const u32 b = _bsd_GetDnsAddress(0);
  EXPECT_EQ(std::min(a, b), kServer);
  EXPECT_EQ(std::max(a, b), kDns2);
  Finish();
  const std::string log = pc->Read("pppd.log");
  EXPECT_NE(log.find("PAP peer authentication succeeded for user"), std::string::npos) << log;
  EXPECT_NE(log.find("local  IP address 10.99.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("remote IP address 10.99.0.2"), std::string::npos) << log;
  EXPECT_NE(pc->Read("ping.txt").find("3 packets transmitted, 3 received"), std::string::npos)
      << pc->Read("ping.txt");
  EXPECT_GE(Count(log, "rcvd [LCP EchoRep"), 2u) << log;
  EXPECT_EQ(Count(log, "No response to"), 0u) << log;
  EXPECT_TRUE(Has(IPSTACK_EV_IF_FAILED));
  EXPECT_EQ(_bsd_get_failure_cause(0), PPP_CAUSE_PEER_TERMINATE);

  // Both directions of the line as tshark reads them: every frame whole, no
  // malformed one, the values negotiated.
  if (std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tshark or text2pcap not installed: the line not read";
  u32 bad = 0;
  std::vector<Bytes> frames = Deframe(line.toPty, bad);
  const size_t ours = frames.size();
  for (Bytes& f : Deframe(line.fromPty, bad)) frames.push_back(std::move(f));
  EXPECT_EQ(bad, 0u);
  ASSERT_GE(ours, 10u);
  ASSERT_GE(frames.size() - ours, 10u);
  const std::string out = fixture_DissectFrames(9, frames);
  ASSERT_NE(out.find("Link Control Protocol"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Expert Info (Error"), std::string::npos) << out;
  EXPECT_NE(out.find("0x000a0000"), std::string::npos);
  EXPECT_NE(out.find("10.99.0.3"), std::string::npos);  // the second DNS server in IPCP
  EXPECT_NE(out.find("Echo Reply"), std::string::npos);
  EXPECT_NE(out.find("Protocol Reject"), std::string::npos);  // pppd's IPv6CP
}

// CHAP with MD5 and MS-CHAP: the method agreed in LCP, the response to the
// challenge accepted (pppd 2.4.9 logs no "succeeded" line for CHAP: its
// Success packet follows the response with the same identifier), the same
// addresses.
struct ChapCase {
  const char* option;
  const char* lcp;       // the authentication option pppd's request got acked with
  const char* response;  // the response's value as pppd logs it
};
class PppdChap : public PppdDial, public ::testing::WithParamInterface<ChapCase> {};

TEST_P(PppdChap, Accepted) {
  Boot(Script(GetParam().option, "secret", "  sleep 1"));
  ASSERT_TRUE(DialUp()) << pc->Read("pppd.log");
  EXPECT_EQ(_bsd_GetIpAddress(0), kHandset);
  Finish();
  const std::string log = pc->Read("pppd.log");
  EXPECT_TRUE(std::regex_search(log, std::regex(std::string("rcvd \\[LCP ConfAck id=0x[0-9a-f]+ [^\\n]*<auth chap ") +
                                                   GetParam().lcp + ">\\]")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(std::string("rcvd \\[CHAP Response id=(0x[0-9a-f]+) <") +
                                                   GetParam().response +
                                                   ">, name = \"user\"\\]\nsent \\[CHAP Success id=\\1 ")))
      << log;
}
// MD5: 16 octets; MS-CHAP: 49, the first 24 zero, the last 1.
INSTANTIATE_TEST_SUITE_P(Methods, PppdChap,
                         ::testing::Values(ChapCase{"require-chap", "MD5", "[0-9a-f]{32}"},
                                           ChapCase{"require-mschap", "MS", "0{48}[0-9a-f]{48}01"}));

// A password pppd does not know: PAP is refused, the applications get
// cause 3 and the link goes down.
TEST_F(PppdDial, WrongPasswordGivesCause3) {
  Boot(Script("require-pap", "other", ""));
  EXPECT_FALSE(DialUp("secret"));
  EXPECT_EQ(_bsd_get_failure_cause(0), PPP_CAUSE_AUTH_REFUSED);
  Finish();
  EXPECT_NE(pc->Read("pppd.log").find("PAP peer authentication failed for user"), std::string::npos)
      << pc->Read("pppd.log");
}

// The resolver on the servers IPCP gave: dnsmasq in the PC on both
// addresses, the handset's answers as dig reports them there (the queries
// alternate between the two servers).
std::vector<t_dnr_NotificationInd> g_Inds;
const t_OperationDescriptor* App(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == DNR_NOTIFICATION_IND) {
    t_dnr_NotificationInd i;
    std::memcpy(&i, m, sizeof i);
    g_Inds.push_back(i);
  }
  return nullptr;  // the engine releases the message
}
alignas(8) u8 g_Host[DNR_HOSTENT_BYTES];

TEST_F(PppdDial, ResolverAgainstDnsmasqOnIpcpsServers) {
  if (access("/usr/sbin/dnsmasq", X_OK) != 0 ||
      std::system("command -v dig >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dnsmasq or dig not installed";
  Boot(Script("require-pap", "secret",
              "  ip addr add 10.99.0.3/32 dev lo\n"
              "  dnsmasq --no-daemon --no-resolv --no-hosts --bind-interfaces --listen-address=10.99.0.1,10.99.0.3 "
              "--host-record=a.test,10.1.1.1 --cname=c.test,a.test --log-queries --user=root "
              "--pid-file=/run/dnsmasq.pid > dnsmasq.log 2>&1 &\n"
              "  dns=$!\n"
              "  sleep 1\n"
              "  dig @10.99.0.1 a.test +short > dig_a.txt 2>&1\n"
              "  dig @10.99.0.3 c.test +short > dig_c.txt 2>&1\n"
              "  touch listening\n"
              "  while [ ! -e done ] && [ -d /proc/$pid ]; do sleep 0.2; done\n"
              "  kill $dns"));
  ASSERT_TRUE(DialUp()) << pc->Read("pppd.log");
  ASSERT_TRUE(Serve(30000, [&] { return pc->Exists("listening"); })) << pc->Read("guest.log");
  g_Inds.clear();
  rtktest_HostFunction(PROCESS_DNR, dnr0_1TreatEvent);
  rtktest_HostFunction(PROCESS_MMSNET, App);
  dnr0_0Init();
  const struct {
    const char* name;
    const char* dig;  // dig +short
    const char* host;
  } cases[] = {{"a.test", "10.1.1.1\n", "a.test"}, {"c.test", "a.test.\n10.1.1.1\n", "a.test"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = g_Inds.size();
    s32 len = 0;
    const s32 r = bsd_gethostbyname(c.name, reinterpret_cast<bsd_hostent*>(g_Host), &len, 0, 0);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 4);
    Serve(15000, [&] { return g_Inds.size() > before; });
    ASSERT_EQ(g_Inds.size(), before + 1) << pc->Read("dnsmasq.log");
    EXPECT_EQ(g_Inds.back().v_DnrStatus, DNR_DONE);
    EXPECT_EQ(g_Inds.back().v_HostAddr, ipdrvtest::Addr(10, 1, 1, 1));
    EXPECT_STREQ(reinterpret_cast<const char*>(g_Inds.back().a_HostName), c.host);
    EXPECT_EQ(pc->Read(std::string("dig_") + c.name[0] + ".txt"), c.dig);
  }
  EXPECT_EQ(Count(pc->Read("dnsmasq.log"), "from 10.99.0.2"), 2u) << pc->Read("dnsmasq.log");
  pc->Write("done", "");
  Finish();
}

// 100 KB to a Linux echo service over the clean line, in full-size frames,
// and back byte-identical; what Linux received is compared too.
TEST_F(PppdDial, TcpEchoWhole) {
  Boot(Script("require-pap", "secret",
              "  ncat -l 10.99.0.1 5000 -e '/usr/bin/tee rx.bin' > ncat.txt 2>&1 &\n"
              "  nc=$!\n"
              "  sleep 0.5; touch listening\n"
              "  (sleep 300; kill $nc) 2>/dev/null &\n"
              "  wait $nc"));
  ASSERT_TRUE(DialUp()) << pc->Read("pppd.log");
  ASSERT_TRUE(Serve(30000, [&] { return pc->Exists("listening"); })) << pc->Read("guest.log");
  ASSERT_TRUE(Connect());
  const Bytes data = Pattern(100 * 1024);
  size_t off = 0;
  Receive(data.size(), 240000, [&] {
    for (int i = 0; i < 4 && off < data.size(); ++i) {
      u32 n = 0;
      if (enip_socket_send(h, data.data() + off, static_cast<u32>(data.size() - off), &n) != ENIP_OK) break;
      off += n;
    }
  });
  ASSERT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  enip_socket_shutdown(h, 2, 0);
  Finish();
  const std::string rx = pc->Read("rx.bin");
  EXPECT_TRUE(rx.size() == data.size() && std::memcmp(rx.data(), data.data(), data.size()) == 0)
      << rx.size() << " octets at Linux";
}

// One octet in 1,000 corrupted each way: the link comes up through
// retransmissions, both sides count bad frames, and 100 KB from a Linux
// TCP sender reach the handset byte-identical. pppd's `mtu 296 mru 296`
// keep the frames short both ways: at this rate a 1,400-octet frame is
// corrupted with a probability of 3/4, and TCP then hardly gets a segment
// through (1,360 octets in 5 minutes, tried). Even so about one segment in
// four is lost and most losses wait for Linux's retransmission timer: 150
// to 350 s here, so the limit is 20 minutes.
TEST_F(PppdDial, CorruptedStreamCarriesTcpWhole) {
  line.corruptOneIn = 1000;
  const Bytes data = Pattern(100 * 1024);
  pc->Write("data.bin", std::string(data.begin(), data.end()));
  Boot(Script("require-pap", "secret",
              "  ncat -l 10.99.0.1 5000 --send-only < data.bin > ncat.txt 2>&1 &\n"
              "  nc=$!\n"
              "  sleep 0.5; touch listening\n"
              "  (sleep 1300; kill $nc) 2>/dev/null &\n"
              "  wait $nc\n"
              "  while [ ! -e done ] && [ -d /proc/$pid ]; do sleep 0.2; done",
              "mtu 296 mru 296"));
  ASSERT_TRUE(DialUp("secret", 90000)) << pc->Read("pppd.log");
  ASSERT_TRUE(Serve(60000, [&] { return pc->Exists("listening"); })) << pc->Read("guest.log");
  ASSERT_TRUE(Connect());
  const auto t0 = Clock::now();
  Receive(data.size(), 1200000);
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  const TPPPStat* st = Stats();
  ASSERT_NE(st, nullptr);
  const u32 bad = st->itsStats16[PPPS16_FCS_ERRORS] + st->itsStats16[PPPS16_BAD_FRAMES];
  EXPECT_GT(bad, 0u);
  pc->Write("done", "");
  Finish();
  const long linuxBad = LinuxRxErrors();
  EXPECT_GT(linuxBad, 0) << pc->Read("netdev.txt");
  std::printf("100 KB over a line corrupting 1/1000 each way: %.1f s; octets corrupted %u towards the handset, "
              "%u from it; bad frames at the handset %u, at Linux %ld\n",
              secs, line.corruptedIn, line.corruptedOut, bad, linuxBad);
}

}  // namespace
