// A PC dials up through the whole booted handset on the test network's GPRS
// cell (virtual Um, real time, the default card): the test types GPRS
// commands on the PC port itself, then a Linux PC (tools/pclinux, a QEMU
// guest on a pty that the test joins to UART0) runs chat and pppd, dials
// ATD*99***1#, gets its address from the GGSN's pool, pings the GGSN and
// moves a TCP transfer each way; pppd's hang-up ends in NO CARRIER and the
// context is gone at the GGSN.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dcmi.h"
#include "dsl.h"
#include "gmm0int.h"
#include "handsetlab.h"
#include "handset_lab_ipaddr.h"
#include "hostuart.h"
#include "pclinux.h"
#include "mis.h"
#include "mma0int.h"
#include "ppp0int.h"
#include "rlu0int.h"
#include "l1s.h"
#include "ll0int.h"
#include "rtkpool.h"
#include "sm.h"
#include "sn0int.h"
#include "spn.h"
#include "hostdspair.h"
#include "hostcpu.h"
#include "hostwall.h"

extern bool v_rld_LLCPDUCurrentlyBuilt;

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst; the test powers on from here.
constexpr u32 kFirstFn = 42688;
const char kImsi[] = "001010000000001";
// RLC payload rate and the rate with RLC/MAC headers of CS-1 to CS-4,
// kbit/s per timeslot, and the PDTCH block length of each.
constexpr double kPayloadRate[4] = {8.0, 12.0, 14.4, 20.0};
constexpr double kRadioRate[4] = {9.05, 13.4, 15.6, 21.4};
constexpr int kBlockLength[4] = {23, 34, 40, 54};

// Octets of each TCP transfer: DIALUP_OCTETS, else 32 KiB.
int TransferOctets() {
  const char* e = std::getenv("DIALUP_OCTETS");
  const int n = e != nullptr ? std::atoi(e) : 0;
  return n > 0 ? n : 32768;
}

// Seconds allowed for the session after the dial: 600, or for a long
// transfer (DIALUP_OCTETS=1048576 for the 1 MB check) both directions at
// 8 kbit/s, well under half the rate a cell's one CS-1 timeslot carries.
int SessionSeconds(int octets) {
  return std::max(600, 300 + 2 * octets / 1000);
}

// Receive buffer of the transfer's sockets (both ends): DIALUP_WINDOW in
// octets (0: the system's own), else 16 KiB, which stalled the upload
// before its flow fix. With the system's own windows the download runs
// far slower and timed out once under the whole suite's load.
int TransferWindow() {
  const char* e = std::getenv("DIALUP_WINDOW");
  return e != nullptr ? std::max(0, std::atoi(e)) : 16384;
}

// The coding scheme (1 to 4) of most PDTCH blocks in one direction of the
// air capture and the timeslots they used; 0 when tshark found none.
int PrevailingScheme(const std::string& pcap, bool uplink, int* timeslots) {
  const std::string out = rrmlab::Run("tshark -n -r " + pcap + " -Y 'gsmtap.chan_type == 13 && gsmtap.uplink == " +
                                      (uplink ? "1" : "0") + "' -T fields -e gsmtap.ts -e udp.length 2>/dev/null");
  int count[4] = {};
  u32 ts = 0;
  std::istringstream in(out);
  for (int t = 0, len = 0; in >> t >> len;) {
    for (int k = 0; k < 4; ++k)
      if (len == 24 + kBlockLength[k]) ++count[k];
    if (t >= 0 && t < 8) ts |= 1u << t;
  }
  *timeslots = __builtin_popcount(ts);
  const int* best = std::max_element(count, count + 4);
  return *best == 0 ? 0 : static_cast<int>(best - count) + 1;
}

// n octets of a fixed pseudo-random pattern.
Bytes Pattern(size_t n) {
  Bytes b(n);
  u32 x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<u8>(x >> 16);
  }
  return b;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The DSP's last radio jobs (frame, procedure, carrier, window, what the
// air held there), for a failure's message.
std::string RadioTail() {
  std::string out = "\nradio:";
  const auto& jobs = hostdsp_RadioJobs();
  const size_t from = jobs.size() > 60 ? jobs.size() - 60 : 0;
  char b[160];
  for (size_t i = from; i < jobs.size(); ++i) {
    const t_hostdsp_RadioJob& j = jobs[i];
    std::snprintf(b, sizeof b, "\n job f%llu p%04X w%04X c%u s%d b%u cell%u fn%u tn%u k%d tx%d",
                  static_cast<unsigned long long>(j.v_Frame), j.v_ProcId, j.v_JobWord, j.v_Carrier, j.v_Start, j.v_Burst,
                  j.v_Cell, j.v_CellFn, j.v_CellTn, static_cast<int>(j.v_Kind), j.v_Tx);
    out += b;
  }
  return out + "\nl1 fn " + std::to_string(s_l1s_Gl.fn);
}

class HandsetLabDialup : public handsetlab::LabHandset {
 protected:
  void TearDown() override {
    if (pc) pc->Stop();
    if (!peer_pid.empty()) rrmlab::Run("kill " + peer_pid + " 2>/dev/null");
    LabHandset::TearDown();
  }

  // Waits (real time, printed) until the network's downlink frame number
  // is at kFirstFn or above; false when no downlink block came.
  bool AwaitFrame() {
    netlab::Downlink dl(net);
    if (!dl.Open()) return false;
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::seconds(240);
    netlab::Block b;
    while (std::chrono::steady_clock::now() < end) {
      if (!dl.Receive(b, 1000)) return false;
      if (b.fn >= kFirstFn) {
        std::printf("[ figures ] waited %.1f s for FN %u\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), b.fn);
        return true;
      }
    }
    return false;
  }

  // One of SM's 7 entities waits for the network's answer to an
  // activation or a deactivation.
  static bool SmPending() {
    for (u8 i = 0; i < 7; ++i) {
      const t_OperationDescriptor* s = nullptr;
      Rtk05_13GetCurrentInstanceState(PROCESS_SM, i, &s);
      if (s == s_sm_ActPen || s == s_sm_DeactPen) return true;
    }
    return false;
  }
  // How far the handset's clock lies behind the wall clock, ms.
  static long long BehindMs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const u64 wall = hostcpu_VirtualAtRealtime(static_cast<s64>(t.tv_sec) * 1000000000 + t.tv_nsec);
    return (static_cast<long long>(wall) - static_cast<long long>(hostcpu_Now())) / 1000000;
  }
  // Moves the octets between the PC's line and UART0: what the PC sends
  // goes to the handset; what the handset sends is kept in `line` and, once
  // the guest runs, written to the PC.
  void Shuttle() {
    u8 b[kLineBuffer];
    // At most kLineBuffer octets wait for the UART, as in a serial line's
    // buffers: the rest stays with the PC (its queues and TCP's window),
    // not in an endless queue ahead of the PC's next LCP frame.
    while (guest) {
      const size_t waiting = hostuart_RxWaiting(0);
      if (waiting >= kLineBuffer) break;
      const ssize_t n = read(pc->Line(), b, kLineBuffer - waiting);
      if (n <= 0) break;
      hs().UartSend(0, Bytes(b, b + n));
      to_handset += static_cast<size_t>(n);
    }
    const Bytes out = hs().UartTake(0);
    line.append(out.begin(), out.end());
    if (!guest) return;
    to_pc.insert(to_pc.end(), out.begin(), out.end());
    to_pc_total += out.size();
    while (!to_pc.empty()) {
      const ssize_t n = write(pc->Line(), to_pc.data(), to_pc.size());
      if (n <= 0) break;
      to_pc.erase(to_pc.begin(), to_pc.begin() + n);
    }
  }
  bool Serve(u64 ns, const std::function<bool()>& done) {
    return hs().RunUntil(
        [&] {
          Shuttle();
          Trace();
          return done();
        },
        ns);
  }
  // The flow state along the serial path: SNDCP's queue, waiting N-PDUs and
  // highest reassembly state (2: discarding), free octets of pools 23 to 25,
  // the PPP server's XOFF, the driver's RTS and queue, the switch's
  // overflow of the AT port, octets waiting at the UART and moved so far;
  // the air: datagrams, the frame lock, the DSP's reads (all, with a block),
  // layer 1's mode, the DSP's time base (qb) and the clock's lag.
  std::string Flow() const {
    const u8 p = mis3_6FindPort(MIS_OBJ_AT);
    unsigned snq = 0, snwait = 0, rluq = 0, reasm = 0;
    for (const t_sn_Nsapi& n : a_sn_Nsapi) {
      for (const t_sn_Npdu* q = n.p_TransmitQueue; q != nullptr; q = q->p_Next) ++snq;
      snwait += n.p_WaitingNpdu != nullptr ? 1 : 0;
      reasm = std::max<unsigned>(reasm, n.v_ReassemblyState);
    }
    for (u8 k = 0; k < RLU_NB_QUEUE; ++k) rluq += s_rlu_AckLlcBuffer.v_NbLlcFrame[k] + s_rlu_UnackLlcBuffer.v_NbLlcFrame[k];
    const t_OperationDescriptor* rs = State(PROCESS_RLU);
    const t_OperationDescriptor* const states[] = {s_rlu_UplinkIdle, s_rlu_WaitEstablishment, s_rlu_TbfForbidden,
                                                   s_rlu_ContentionResolution, s_rlu_UplinkTransfer,
                                                   s_rlu_ClearL1sBuffer, s_rlu_CountdownProcedure};
    int ri = -1;
    for (int k = 0; k < 7; ++k)
      if (rs == states[k]) ri = k;
    const t_air_LockStats& lk = hs().Vum()->Lock().Stats();
    char b[480];
    std::snprintf(b, sizeof b,
                  "sn %u/%u reasm %u rlu %u st %d pools %u/%u/%u xoff %u rts %u dslq %u overflow %u cnf %u uart %zu in %zu out %zu "
                  "um %u locked %d acq %u out %u last %lld max %lld reads %u/%u l1 %u shift %d behind %lld ms",
                  snq, snwait, reasm, rluq, ri,
                  Rtk50_13AvailableDynPoolSize(23), Rtk50_13AvailableDynPoolSize(24),
                  Rtk50_13AvailableDynPoolSize(25), v_ppp_XoffSent, v_dsl_RTS_status,
                  pDslQueueObj != nullptr ? pDslQueueObj->v_Count : 0u,
                  p != MIS_NO_PORT ? a_PortComEnv[p].v_Overflow : 0, v_Gppp.v_CnfMis ? 1u : 0u,
                  hostuart_RxWaiting(0), to_handset, to_pc_total, hs().Vum()->Received(),
                  hs().Vum()->Lock().Locked() ? 1 : 0, lk.v_Acquisitions, lk.v_Outliers,
                  static_cast<long long>(lk.v_LastNs), static_cast<long long>(lk.v_MaxAbsNs), hs().Vum()->Um().Reads(),
                  hs().Vum()->Um().BlockReads(), static_cast<unsigned>(s_l1s_Gl.mode), static_cast<int>(hostdsp_TimeShift()), BehindMs());
    return b;
  }
  // Pool 25's taken blocks (user bytes), SNDCP's held segments, the PPP
  // server's queued descriptors and RLC's frame being built.
  static std::string Pool25Blocks() {
    const t_RtkDynPoolDesc& d = a_DynPoolDescTable[25 - RTK_FIRST_DYN_POOL];
    std::string out;
    const t_RtkDynBlock* b = d.p_FirstBlock;
    for (int i = 0; b != nullptr && i < 200; ++i) {
      if (b->s_DynCluster.v_PoolNumber == RTK_DYN_END_MARKER) break;
      const u32 at = rtk_PtrToU32(b);
      if (b->s_DynCluster.v_Linkcounter != 0) out += " " + std::to_string(b->p_NextBlock - at - sizeof(t_RtkDynBlock));
      b = rtk_U32ToPtr<const t_RtkDynBlock>(b->p_NextBlock);
    }
    unsigned segs = 0, dl = 0;
    for (const t_sn_Nsapi& n : a_sn_Nsapi)
      for (const t_sn_Segment* g = n.s_RcvNpdu.p_SnPduQueue; g != nullptr; g = g->p_Next) ++segs;
    for (const t_ppp_PPPDownLinkBuffer* q = v_Gppp.s_DownLinkQueue.p_Head; q != nullptr; q = q->itsNext) ++dl;
    out += " segs " + std::to_string(segs) + " pppq " + std::to_string(dl) +
           (v_Gppp.p_DownLinkBuffer != nullptr ? " cur" : "") + (v_rld_LLCPDUCurrentlyBuilt ? " rld" : "");
    for (const t_ll& c : a_ll_Context) out += c.v_LocalReceiverReady ? " R" : " B";
    return out;
  }
  // DIALUP_TRACE=1: the flow state every 5 s of a session.
  void Trace() {
    static const bool on = std::getenv("DIALUP_TRACE") != nullptr;
    if (!on || !guest) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_trace) return;
    next_trace = now + std::chrono::seconds(5);
    std::printf("[ flow ] %s p25:%s\n", Flow().c_str(), Pool25Blocks().c_str());
    std::fflush(stdout);
  }
  // The test as the PC: a command line and everything up to its final
  // result ("OK", "ERROR", "+CME ERROR: n", "NO CARRIER").
  std::string Ask(const std::string& command, u64 ns = 10 * kSecond) {
    const size_t from = line.size();
    hs().UartSend(0, Bytes(command.begin(), command.end()));
    hs().UartSend(0, {'\r'});
    static const std::regex kFinal("\r\n(OK|ERROR|\\+CME ERROR: \\d+|NO CARRIER)\r\n$");
    Serve(ns, [&] { return std::regex_search(line.substr(from), kFinal); });
    return line.substr(from);
  }
  // Why a wait ended early: the handset's power, watchdog resets and
  // switch-offs, and the virtual seconds since `from`.
  std::string Machine(u64 from) {
    return "\npowered " + std::to_string(hs().Powered()) + " resets " + std::to_string(hs().Resets()) +
           " switch-offs " + std::to_string(hs().SwitchOffs()) + " after " +
           std::to_string((hs().Now() - from) / kSecond) + " s\nreports:" + UnexpectedGd();
  }
  // The messages of these processes from the nth seen on, with their
  // virtual time, for a failure's message.
  std::string TrailOf(std::initializer_list<u8> processes, size_t from) const {
    std::string t = "\nmessages:";
    char b[40];
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      bool hit = false;
      for (u8 p : processes) hit = hit || s.from == p || s.to == p;
      if (!hit) continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f", s.from, s.to, s.op, s.at / 1e9);
      t += b;
      // The context requests and their refusals with their first octets.
      if ((s.op & 0xFF00) == 0x3000 || (s.op & 0xFF00) == 0x3100 || s.from == PROCESS_SPG || s.to == PROCESS_SPG)
        t += "[" + handsetlab::Hex(Bytes(s.body.begin(), s.body.begin() + std::min<size_t>(s.body.size(), 48))) + "]";
    }
    return t;
  }
  // Octets as text with the control characters in hex.
  static std::string Printable(const std::string& text) {
    std::string out;
    char b[8];
    for (unsigned char c : text) {
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        std::snprintf(b, sizeof b, "<%02X>", c);
        out += b;
      }
    }
    return out;
  }
  std::string PdpContexts() { return Vty("ggsn", "show pdp-context ggsn ggsn0"); }
  // A background process of the namespace (its pid as the shell printed
  // it), ended at the tear-down.
  void AddPid(std::string pid) {
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (!pid.empty()) peer_pid += (peer_pid.empty() ? "" : " ") + pid;
  }
  // Has fn run in the MMS task (posted now; `done` once it ran); InTask
  // waits for it.
  static void RunFn(void* f) { (*static_cast<std::function<void()>*>(f))(); }
  void Post(std::function<void()>* fn) {
    hs().Inject([fn] { LabInMmsTask(RunFn, fn); });
  }
  bool InTask(const std::function<void()>& fn, u64 max_ns = 5 * kSecond) {
    bool done = false;
    std::function<void()> f = [&] {
      fn();
      done = true;
    };
    Post(&f);
    return hs().RunUntil([&] { return done; }, max_ns);
  }
  // Downlink LLC frames the PCU has dropped past their lifetime so far (its
  // BSSGP LLC-DISCARDED reports).
  long long PcuDiscardedFrames() const {
    const std::string log = ReadFile(net.dir + "/log/pcu.log");
    long long n = 0;
    for (size_t at = 0; (at = log.find("Tx LLC-DISCARDED", at)) != std::string::npos; ++at) {
      const size_t f = log.find("FRAMES=", at);
      if (f != std::string::npos && f < log.find('\n', at)) n += std::atoll(log.c_str() + f + 7);
    }
    return n;
  }
  // Polls of the PCU's downlink TBFs that got no Packet Downlink Ack/Nack
  // so far ("poll timeout" of a DIR=DL TBF in its log).
  long long PcuDownlinkPollTimeouts() const {
    const std::string log = ReadFile(net.dir + "/log/pcu.log");
    long long n = 0;
    for (size_t at = 0; (at = log.find(" poll timeout for FN=", at)) != std::string::npos; ++at) {
      const size_t line = log.rfind('\n', at);
      const size_t from = line == std::string::npos ? 0 : line;
      if (log.find("DIR=DL", from) < at) ++n;
    }
    return n;
  }
  static long long FileSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<long long>(f.tellg()) : -1;
  }
  // The GGSN no longer lists that address (it may take a moment).
  bool GoneAtGgsn(const std::string& address) {
    for (int i = 0; i < 20; ++i) {
      if (PdpContexts().find(address) == std::string::npos) return true;
      Serve(kSecond, [] { return false; });
    }
    return false;
  }

  static constexpr size_t kLineBuffer = 4096;
  std::unique_ptr<pclinux::Pc> pc;
  bool guest = false;
  std::string line;  // every octet the handset sent on UART0
  size_t to_handset = 0;  // octets from the PC
  size_t to_pc_total = 0;  // octets to the PC
  std::chrono::steady_clock::time_point next_trace;
  Bytes to_pc;
  std::string peer_pid;
};

// The guest's script: chat and pppd dial the handset; once ppp0 carries the
// route to the GGSN, the address, DNS, 100 pings and the transfers; then
// pppd is ended (its hang-up) and waited for.
std::string Script(int octets, int window, bool transfer = true) {
  const std::string session = std::to_string(SessionSeconds(octets));
  return "pppd /dev/ttyS0 115200 nocrtscts local noauth usepeerdns noipdefault defaultroute nodetach debug "
         "logfile /tmp/rig/pppd.log connect \"chat -v -s '' AT OK 'AT+CGDCONT=1,\\\"IP\\\",\\\"internet\\\"' OK "
         "'ATD*99***1#' CONNECT\" > chat.log 2>&1 &\n"
         "pid=$!\n"
         "(sleep " + std::to_string(SessionSeconds(octets) + 900) + "; kill $pid) 2>/dev/null &\n"
         "up=0\n"
         "while [ -d /proc/$pid ]; do\n"
         "  if ip route get 10.45.0.1 2>/dev/null | grep -q 'dev ppp0'; then up=1; break; fi\n"
         "  sleep 0.2\n"
         "done\n"
         "if [ $up = 1 ]; then\n"
         "  ip -4 addr show ppp0 > addr.txt\n"
         "  cat /etc/ppp/resolv.conf > dns.txt 2>&1\n"
         "  ping -n -c 100 -i 0.2 -W 10 10.45.0.1 > ping.txt 2>&1\n" +
         (transfer ? "  timeout " + session + " python3 /tmp/rig/tcppeer.py fetch --host 10.45.0.1 --port 5001 --size " +
                         std::to_string(octets) + " --window " + std::to_string(window) +
                         " --lifetime " + session + " > tcp.txt 2>&1\n"
                   : std::string()) +
         "  kill $pid\n"
         "fi\n"
         "wait $pid\n"
         "echo pppd ended\n";
}

// The answer holds that line text and ends in OK.
::testing::AssertionResult Answers(const std::string& answer, const std::string& text) {
  if (answer.find("\r\n" + text) != std::string::npos && answer.size() >= 6 &&
      answer.compare(answer.size() - 6, 6, "\r\nOK\r\n") == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << text << " in " << answer;
}

// Field k (0 first) of the line of `text` that starts with `key`.
std::string Field(const std::string& text, const std::string& key, int k) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(key + " ", 0) != 0) continue;
    std::istringstream f(l.substr(key.size() + 1));
    std::string w;
    for (int i = 0; i <= k && f >> w; ++i) {
      if (i == k) return w;
    }
  }
  return "";
}

TEST_F(HandsetLabDialup, PppdDialsTheGgsnThroughTheAtPort) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  pc = std::make_unique<pclinux::Pc>(net.dir + "/dialup_pc", FW_SOURCE_DIR);
  if (!pc->Ready()) GTEST_SKIP() << pc->Why();
  if (access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd not installed (Debian ppp)";
  const int octets = TransferOctets();

  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  // The SGSN keeps an MS's contexts across a new attach by IMSI.
  rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + std::string(kImsi) + " cancel update-procedure");
  Start("handset_lab_dialup.pcap",
        {PROCESS_ATP_PS, PROCESS_ATPCTM, PROCESS_DCM, PROCESS_SPG, PROCESS_PPPS, PROCESS_RR, PROCESS_MAC, PROCESS_L1A});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  // Attached first, from the MMI's class switch: the network supervisor
  // confirms a dial's class switch before GMM's attach is through, and SM
  // then refuses the activation (GMM retrying); MM's own location updating
  // (which suspends GPRS) over too.
  FromMmi(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ, {0, 0, 0, 0, 1, 0});
  ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_GMM) == s_gmm_RegNormalService; }, 120 * kSecond))
      << Trail();
  ASSERT_TRUE(hs().RunUntil(
      [] { return State(PROCESS_MM) == s_mm_IdleUpdated && State(PROCESS_GMM) == s_gmm_RegNormalService &&
                  v_gmm_LlcSuspended == 0; },
      90 * kSecond))
      << Trail();
  hs().Inject([] { hostuart_SetDtr(0, true); });
  Serve(kSecond, [] { return false; });

  EXPECT_EQ(Ask("ATE0+CMEE=1"), "ATE0+CMEE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGREG=2"), "\r\nOK\r\n");

  // DIALUP_PCU="no queue codel;queue lifetime infinite" (the PCU's own
  // settings, ";" between them) for a figure run on another queue policy.
  if (const char* q = std::getenv("DIALUP_PCU"); q != nullptr && *q != '\0') {
    std::vector<std::string> cmds{"configure terminal", "pcu"};
    std::istringstream in(q);
    for (std::string c; std::getline(in, c, ';');) cmds.push_back(c);
    cmds.push_back("end");
    rrmlab::Vty(net, "pcu", cmds);
    const std::string cfg = Vty("pcu", "show running-config");
    std::printf("[ figures ] the PCU's settings: %s; its queue:\n", q);
    std::istringstream lines(cfg);
    for (std::string l; std::getline(lines, l);)
      if (l.find("queue") != std::string::npos) std::printf("%s\n", l.c_str());
  }

  // The PC dials: pppd up over GPRS, then the checks in the guest.
  peer_pid = rrmlab::Run("python3 " FW_SOURCE_DIR "/tools/netlab/tcppeer.py serve --port 5001 --size " +
                         std::to_string(octets) + " --window " + std::to_string(TransferWindow()) +
                         " --lifetime " + std::to_string(SessionSeconds(octets) + 900) + " > " + pc->Dir() +
                         "/peer.txt 2>&1 & echo $!");
  while (!peer_pid.empty() && (peer_pid.back() == '\n' || peer_pid.back() == ' ')) peer_pid.pop_back();
  pc->Write("tcppeer.py", ReadFile(FW_SOURCE_DIR "/tools/netlab/tcppeer.py"));
  pc->Write("run.sh", Script(octets, TransferWindow()));
  const size_t dial_from = line.size();
  const size_t seen_from = seen.size();
  guest = true;
  ASSERT_TRUE(pc->Boot());
  ASSERT_TRUE(Serve(300 * kSecond, [&] { return pc->Exists("addr.txt") || pc->Finished(); }))
      << "pppd did not come up\n"
      << pc->Read("chat.log") << pc->Read("pppd.log") << pc->Read("guest.log");
  const std::string dial = line.substr(dial_from);
  EXPECT_NE(dial.find("\r\nCONNECT"), std::string::npos) << dial.substr(0, 200);
  const u64 served_from = hs().Now();
  const long long polls_missed0 = PcuDownlinkPollTimeouts();
  ASSERT_TRUE(Serve((SessionSeconds(octets) + 900) * kSecond, [&] { return pc->Finished(); }))
      << pc->Read("guest.log") << Flow() << Machine(served_from)
      << TrailOf({PROCESS_RR, PROCESS_MAC, PROCESS_L1A}, seen_from) << RadioTail();
  // The hang-up: NO CARRIER after pppd's end, and then the context's
  // deactivation through with the network: the checks below read files and
  // run tshark without serving the handset, and a DEACTIVATE ACCEPT missed
  // meanwhile left SM waiting for T3390 when AT+CGACT=1,1 came (+CME 148).
  Serve(10 * kSecond, [&] { return line.find("NO CARRIER", dial_from) != std::string::npos; });
  EXPECT_TRUE(Serve(30 * kSecond, [] { return !SmPending(); })) << "SM still in a context exchange";
  guest = false;
  std::printf("[ figures ] downlink polls the PCU saw unanswered in the session: %lld\n",
              PcuDownlinkPollTimeouts() - polls_missed0);
  // Written once the session's figures are taken: the handset is not served
  // meanwhile.
  if (const char* t = std::getenv("DIALUP_TRAIL")) {
    std::ofstream(t) << TrailOf({PROCESS_RR, PROCESS_MAC, PROCESS_L1A}, seen_from) << "\n";
  }

  const std::string log = pc->Read("pppd.log");
  const std::string addr = pc->Read("addr.txt");
  std::smatch a;
  ASSERT_TRUE(std::regex_search(log, a, std::regex("local  IP address (10\\.45\\.\\d+\\.\\d+)")))
      << log << "\nline: " << Printable(line.substr(dial_from, 600))
      << TrailOf({PROCESS_ATP_PS, PROCESS_ATPCTM, PROCESS_DCM, PROCESS_PPPS, PROCESS_SPG}, seen_from);
  const std::string pc_address = a[1];
  // The PPP server's side as pppd logs it: our LCP request (the receive
  // map and PAP), our Reject of its magic number and both compressions,
  // PAP accepted, the network's DNS server in IPCP.
  EXPECT_TRUE(std::regex_search(log, std::regex("rcvd \\[LCP ConfReq id=0x[0-9a-f]+ <asyncmap 0xa0000> <auth pap>\\]")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("rcvd \\[LCP ConfRej id=0x[0-9a-f]+ <magic 0x[0-9a-f]+> <pcomp> <accomp>\\]")))
      << log;
  EXPECT_NE(log.find("PAP authentication succeeded"), std::string::npos) << log;
  EXPECT_NE(log.find("primary   DNS address 10.45.0.1"), std::string::npos) << log;
  EXPECT_NE(addr.find("inet " + pc_address), std::string::npos) << addr;
  EXPECT_NE(pc->Read("dns.txt").find("nameserver 10.45.0.1"), std::string::npos) << pc->Read("dns.txt") << log;

  const std::string ping = pc->Read("ping.txt");
  std::smatch p;
  ASSERT_TRUE(std::regex_search(ping, p, std::regex("(\\d+) packets transmitted, (\\d+) received"))) << ping;
  EXPECT_EQ(p[2].str(), "100") << ping;
  std::smatch r;
  if (std::regex_search(ping, r, std::regex("= ([0-9.]+)/([0-9.]+)/([0-9.]+)/"))) {
    std::printf("[ figures ] ping 10.45.0.1 from the PC over PPP and GPRS: %s of 100, min/mean/max %s/%s/%s ms\n",
                p[2].str().c_str(), r[1].str().c_str(), r[2].str().c_str(), r[3].str().c_str());
  }

  const std::string tcp = pc->Read("tcp.txt");
  const std::string peer = pc->Read("peer.txt");
  EXPECT_NE(Field(tcp, "upsent", 0), "")
      << tcp << "\noctets on the line since the dial: " << to_handset << " from the PC, "
      << line.size() - dial_from << " to it\nflow: " << Flow() << "\nreports:" << UnexpectedGd();
  EXPECT_EQ(Field(tcp, "upsent", 0), Field(peer, "up", 0)) << tcp << peer;
  EXPECT_EQ(Field(peer, "up", 1), std::to_string(octets)) << peer;
  EXPECT_NE(Field(tcp, "down", 0), "") << tcp;
  EXPECT_EQ(Field(tcp, "down", 0), Field(peer, "down", 0)) << tcp << peer;
  EXPECT_EQ(Field(tcp, "down", 1), std::to_string(octets)) << tcp;
  const double up_s = std::atof(Field(peer, "up", 2).c_str());
  const double down_s = std::atof(Field(tcp, "down", 2).c_str());
  // Goodput against the radio limit of the coding scheme the PCU used most.
  for (const bool uplink : {true, false}) {
    const double s = uplink ? up_s : down_s;
    int timeslots = 0;
    const int cs = PrevailingScheme(CaptureFile(), uplink, &timeslots);
    if (s <= 0 || cs == 0 || timeslots == 0) continue;
    const double kbit = octets * 8 / s / 1000;
    const double limit = kRadioRate[cs - 1] * timeslots, payload = kPayloadRate[cs - 1] * timeslots;
    std::printf("[ figures ] TCP %s over PPP and GPRS: %d octets in %.1f s = %.2f kbit/s; CS-%d on %d timeslot(s): "
                "%.0f %% of %.2f kbit/s with RLC/MAC headers, %.0f %% of the %.1f kbit/s RLC payload rate "
                "(window %d)\n",
                uplink ? "uplink" : "downlink", octets, s, kbit, cs, timeslots, 100 * kbit / limit, limit,
                100 * kbit / payload, payload, TransferWindow());
  }

  // The hang-up: NO CARRIER on the line and the context gone at the GGSN.
  EXPECT_NE(line.find("\r\nNO CARRIER\r\n", dial_from), std::string::npos) << line.substr(dial_from, 100);
  EXPECT_TRUE(GoneAtGgsn(pc_address)) << PdpContexts();
  EXPECT_TRUE(Answers(Ask("AT+CGACT?"), "+CGACT: 1,0\r\n"));

  // The GPRS commands typed on the port: an activation (attaching first
  // where the dial's attach is gone), the context's address is the GGSN's.
  EXPECT_EQ(Ask("AT+CGDCONT=1,\"IP\",\"internet\""), "\r\nOK\r\n");
  EXPECT_TRUE(Answers(Ask("AT+CGDCONT?"), "+CGDCONT: 1,\"IP\",\"internet\","));
  const std::string act = Ask("AT+CGACT=1,1", 180 * kSecond);
  EXPECT_TRUE(act.size() >= 6 && act.compare(act.size() - 6, 6, "\r\nOK\r\n") == 0) << act << Trail() << "\nflow: " << Flow();
  EXPECT_TRUE(Answers(Ask("AT+CGREG?"), "+CGREG: 2,1,\""));
  EXPECT_TRUE(Answers(Ask("AT+CGACT?"), "+CGACT: 1,1\r\n"));
  std::smatch m;
  const std::string paddr = Ask("AT+CGPADDR=1");
  ASSERT_TRUE(std::regex_match(paddr, m, std::regex("\r\n\\+CGPADDR: 1,\"(10\\.45\\.\\d+\\.\\d+)\"\r\n\r\nOK\r\n")))
      << paddr;
  const std::string address = m[1];
  const std::string pdp = PdpContexts();
  EXPECT_NE(pdp.find(kImsi), std::string::npos) << pdp;
  EXPECT_NE(pdp.find(address), std::string::npos) << pdp;
  EXPECT_EQ(Ask("AT+CGACT=0,1", 60 * kSecond), "\r\nOK\r\n");
  EXPECT_TRUE(GoneAtGgsn(address)) << PdpContexts();
  EXPECT_TRUE(Answers(Ask("AT+CGACT?"), "+CGACT: 1,0\r\n"));
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// The same dial from a detached handset: the dial's class switch attaches,
// and the activation follows MM's own location updating after the attach.
TEST_F(HandsetLabDialup, PppdDialsFromADetachedHandset) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  pc = std::make_unique<pclinux::Pc>(net.dir + "/dialup_detached_pc", FW_SOURCE_DIR);
  if (!pc->Ready()) GTEST_SKIP() << pc->Why();
  if (access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd not installed (Debian ppp)";

  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + std::string(kImsi) + " cancel update-procedure");
  Start("handset_lab_dialup_detached.pcap",
        {PROCESS_ATP_PS, PROCESS_ATPCTM, PROCESS_DCM, PROCESS_SPG, PROCESS_PPPS, PROCESS_SPN, PROCESS_SMR});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_MM) == s_mm_IdleUpdated; }, 90 * kSecond)) << Trail();
  ASSERT_NE(State(PROCESS_GMM), s_gmm_RegNormalService) << "attached before the dial";
  hs().Inject([] { hostuart_SetDtr(0, true); });
  Serve(kSecond, [] { return false; });
  EXPECT_EQ(Ask("ATE0+CMEE=1"), "ATE0+CMEE=1\r\r\nOK\r\n");

  pc->Write("run.sh", Script(0, 0, false));
  const size_t dial_from = line.size();
  const size_t seen_from = seen.size();
  guest = true;
  ASSERT_TRUE(pc->Boot());
  ASSERT_TRUE(Serve(300 * kSecond, [&] { return pc->Exists("addr.txt") || pc->Finished(); }))
      << "pppd did not come up\n"
      << pc->Read("chat.log") << pc->Read("pppd.log") << pc->Read("guest.log");
  ASSERT_TRUE(Serve(600 * kSecond, [&] { return pc->Finished(); })) << pc->Read("guest.log") << Flow();
  Serve(10 * kSecond, [&] { return line.find("NO CARRIER", dial_from) != std::string::npos; });
  guest = false;

  const std::string log = pc->Read("pppd.log");
  std::smatch a;
  ASSERT_TRUE(std::regex_search(log, a, std::regex("local  IP address (10\\.45\\.\\d+\\.\\d+)")))
      << log << "\nline: " << Printable(line.substr(dial_from, 600))
      << TrailOf({PROCESS_ATP_PS, PROCESS_ATPCTM, PROCESS_DCM, PROCESS_PPPS, PROCESS_SPG, PROCESS_SPN, PROCESS_SMR},
                 seen_from);
  EXPECT_NE(line.find("\r\nCONNECT", dial_from), std::string::npos) << Printable(line.substr(dial_from, 200));
  const std::string ping = pc->Read("ping.txt");
  std::smatch p;
  ASSERT_TRUE(std::regex_search(ping, p, std::regex("(\\d+) packets transmitted, (\\d+) received"))) << ping;
  EXPECT_EQ(p[2].str(), "100") << ping;
  EXPECT_NE(line.find("\r\nNO CARRIER\r\n", dial_from), std::string::npos) << line.substr(dial_from, 100);
  EXPECT_TRUE(GoneAtGgsn(a[1])) << PdpContexts();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// The data connection manager's own-stack transaction through the GGSN: a
// test process in the MMS network process's place starts a GPRS
// transaction on APN `internet` in stack mode 0; the GGSN lists the
// context; the namespace's pings of the handset's address are answered by
// its IP stack; a socket of the stack echoes 100 KB through ncat on the
// GGSN's side and the resolver gets echo.test from dnsmasq there; the stop
// takes the context away and the counters are the IP octets that crossed.
TEST_F(HandsetLabDialup, OwnStackTransactionThroughTheGgsn) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");

  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + std::string(kImsi) + " cancel update-procedure");
  Start("handset_lab_own_stack.pcap", {PROCESS_DCM, PROCESS_SPG, PROCESS_MMSNET});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  FromMmi(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ, {0, 0, 0, 0, 1, 0});
  ASSERT_TRUE(hs().RunUntil(
      [] { return State(PROCESS_MM) == s_mm_IdleUpdated && State(PROCESS_GMM) == s_gmm_RegNormalService &&
                  v_gmm_LlcSuspended == 0; },
      120 * kSecond))
      << Trail();

  // The start: stack mode 0, APN internet; confirmed with the IP stack's instance.
  t_dcm_MapiStartTransactionReq r{};
  r.v_ApplicationId = 1;
  r.v_TransactionProfileNb = 1;
  t_dcm_Profile& prof = r.a_ProfileList[0];
  prof.v_BearerType = DCM_BEARER_GPRS;
  prof.v_StackMode = DCM_STACK_OWN;
  t_dcm_GprsBearerProfile& g = prof.u_BearerProfile.s_Gprs;
  g.s_Apn.v_Length = 8;
  std::memcpy(g.s_Apn.a_ApnValue, "internet", 8);
  g.v_GprsBearerProfileMask = DCM_GPRS_APN;
  const size_t seen_from = seen.size();
  const u64 v0 = hs().Now();
  const auto w0 = std::chrono::steady_clock::now();
  hs().Inject([r] {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSNET), rtk_MakeIdentity(0, PROCESS_DCM), MAPI_DCM_START_TRANSACTION_REQ, r);
  });
  const auto toApp = [&](t_OperationType op) { return !Sent(PROCESS_DCM, PROCESS_MMSNET, op).empty(); };
  ASSERT_TRUE(hs().RunUntil(
      [&] { return toApp(MAPI_DCM_START_TRANSACTION_CNF) || toApp(MAPI_DCM_START_TRANSACTION_ERR); }, 120 * kSecond))
      << TrailOf({PROCESS_DCM, PROCESS_SPG, PROCESS_MMSNET}, seen_from);
  ASSERT_TRUE(toApp(MAPI_DCM_START_TRANSACTION_CNF)) << TrailOf({PROCESS_DCM, PROCESS_SPG, PROCESS_MMSNET}, seen_from);
  const double start_virtual = static_cast<double>(hs().Now() - v0) / 1e9;
  const double start_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  const Bytes cb = Sent(PROCESS_DCM, PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF)[0].body;
  t_dcm_MapiStartTransactionCnf cnf{};
  std::memcpy(reinterpret_cast<u8*>(&cnf) + sizeof(t_MsgHeader), cb.data(),
              std::min(cb.size(), sizeof cnf - sizeof(t_MsgHeader)));
  EXPECT_EQ(cnf.v_StackMode, DCM_STACK_OWN);
  const u16 instance = static_cast<u16>(cnf.u_TransactionInfo.v_PPPInstance);
  const u32 own = LabIpStackAddress(instance);
  const std::string address = std::to_string(own >> 24) + "." + std::to_string(own >> 16 & 0xFF) + "." +
                              std::to_string(own >> 8 & 0xFF) + "." + std::to_string(own & 0xFF);
  ASSERT_EQ(address.rfind("10.45.", 0), 0u) << address;
  const std::string pdp = PdpContexts();
  EXPECT_NE(pdp.find(kImsi), std::string::npos) << pdp;
  EXPECT_NE(pdp.find(address), std::string::npos) << pdp;
  EXPECT_TRUE(toApp(MAPI_DCM_START_COUNTER_IND));

  // The socket, resolver and goodput part below, with the GGSN's tun
  // captured from here on (OWN_STACK_PINGS_ONLY=1 leaves it out).
  const bool with_socket = std::getenv("OWN_STACK_PINGS_ONLY") == nullptr;
  const std::string apn0 = net.dir + "/own_stack_apn0.pcap";
  if (with_socket) {
    LabTraceBlockingReports();
    std::remove(apn0.c_str());
    AddPid(rrmlab::Run("dumpcap -q -i apn0 -w " + apn0 + " > /dev/null 2>&1 & echo $!"));
    Serve(10 * kSecond, [&] { return FileSize(apn0) > 0; });
  }

  // The namespace's pings, answered by the handset's IP stack.
  std::future<std::string> ping = std::async(std::launch::async, [address] {
    return rrmlab::Run("ping -n -I apn0 -c 10 -i 0.5 -W 10 " + address + " 2>&1");
  });
  hs().RunUntil([&] { return ping.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120 * kSecond);
  const std::string pinged = ping.get();
  EXPECT_NE(pinged.find("10 packets transmitted, 10 received"), std::string::npos) << pinged;

  // The handset's own socket. First the uplink's goodput: 100 KB into a
  // sink of ncat's (only ACKs come back, so the downlink, slower at the
  // PCU's CS-2, does not hold them behind an echo). Then a connection to
  // ncat's echo carries 100 KB back unchanged (what ncat got is kept too).
  const long long pcu_discards0 = with_socket ? PcuDiscardedFrames() : 0;
  if (with_socket) {
    const std::string sunk = net.dir + "/own_stack_sink.bin";
    std::remove(sunk.c_str());
    AddPid(rrmlab::Run("ncat -l --recv-only 10.45.0.1 7008 > " + sunk + " 2>/dev/null & echo $!"));
    const std::string rx = net.dir + "/own_stack_rx.bin";
    std::remove(rx.c_str());
    AddPid(rrmlab::Run("ncat -l -k 10.45.0.1 7007 -e '/usr/bin/tee " + rx + "' > /dev/null 2>&1 & echo $!"));
    Serve(5 * kSecond, [] {
      const std::string l = rrmlab::Run("ss -ltn");
      return l.find("10.45.0.1:7007") != std::string::npos && l.find("10.45.0.1:7008") != std::string::npos;
    });
    const Bytes data = Pattern(100 * 1024);
    const auto connect = [&](u16 port) {
      s32 so = -1, error = -1;
      EXPECT_TRUE(InTask([&] { so = LabSocketConnect(instance, 0x0A2D0001u, port, &error); })) << Machine(v0);
      EXPECT_GE(so, 0) << "socket error " << error;
      if (so < 0) return so;
      const bool established = hs().RunUntil([&] { return LabSocketState(so) == 6; }, 60 * kSecond);
      EXPECT_TRUE(established) << "TCP state " << int{LabSocketState(so)} << "; " << LabIpStackState()
                               << "\napn0:\n" << rrmlab::Run("tshark -n -r " + apn0 + " 2>/dev/null | tail -20")
                               << Machine(v0);
      return established ? so : -1;
    };
    const auto close = [&](s32 so) {
      InTask([&] { LabSocketShutdown(so); });
      hs().RunUntil([&] { return LabSocketState(so) == 0 || LabSocketState(so) >= 9; }, 30 * kSecond);
      InTask([&] { LabSocketDestroy(so); });
    };

    const s32 up = connect(7008);
    ASSERT_GE(up, 0);
    {
      size_t off = 0;
      u64 next = 0;
      bool pumping = false;
      std::function<void()> pump = [&] {
        while (off < data.size()) {
          const u32 n = LabSocketSend(up, data.data() + off, static_cast<u32>(data.size() - off));
          if (n == 0) break;
          off += n;
        }
        pumping = false;
      };
      const u64 t0 = hs().Now();
      const bool whole = hs().RunUntil(
          [&] {
            if (!pumping && hs().Now() >= next) {
              pumping = true;
              next = hs().Now() + 20'000'000;
              Post(&pump);
            }
            const u8 st = LabSocketState(up);
            return FileSize(sunk) >= static_cast<long long>(data.size()) || (st != 6 && st != 9);
          },
          600 * kSecond);
      const double up_s = static_cast<double>(hs().Now() - t0) / 1e9;
      hs().RunUntil([&] { return !pumping; }, kSecond);
      EXPECT_TRUE(whole) << off << " sent, " << FileSize(sunk) << " at ncat, TCP state " << int{LabSocketState(up)}
                         << "; " << LabIpStackState() << Machine(v0);
      const std::string got = ReadFile(sunk);
      EXPECT_TRUE(got.size() == data.size() && std::memcmp(got.data(), data.data(), data.size()) == 0)
          << got.size() << " octets at ncat's sink";
      close(up);
      int timeslots = 0;
      const int cs = PrevailingScheme(CaptureFile(), true, &timeslots);
      if (whole && cs != 0 && timeslots != 0) {
        const double kbit = data.size() * 8 / up_s / 1000, limit = kRadioRate[cs - 1] * timeslots;
        std::printf("[ figures ] own socket TCP uplink to the GGSN side: %zu octets in %.1f s = %.2f kbit/s; CS-%d on "
                    "%d timeslot(s): %.0f %% of %.2f kbit/s with RLC/MAC headers, %.0f %% of the %.1f kbit/s payload "
                    "rate\n",
                    data.size(), up_s, kbit, cs, timeslots, 100 * kbit / limit, limit,
                    100 * kbit / (kPayloadRate[cs - 1] * timeslots), kPayloadRate[cs - 1] * timeslots);
      }
    }

    const s32 so = connect(7007);
    ASSERT_GE(so, 0);
    Bytes echoed;
    size_t off = 0;
    u64 next = 0;
    bool pumping = false;
    // Sends what the socket takes and reads what waits, in the task.
    std::function<void()> pump = [&] {
      while (off < data.size()) {
        const u32 n = LabSocketSend(so, data.data() + off, static_cast<u32>(data.size() - off));
        if (n == 0) break;
        off += n;
      }
      u8 b[2048];
      for (u32 n; (n = LabSocketRecv(so, b, sizeof b)) != 0;) echoed.insert(echoed.end(), b, b + n);
      pumping = false;
    };
    const u64 t0 = hs().Now();
    u64 t_up = 0;
    const bool whole = hs().RunUntil(
        [&] {
          if (t_up == 0 && FileSize(rx) >= static_cast<long long>(data.size())) t_up = hs().Now();
          if (!pumping && hs().Now() >= next) {
            pumping = true;
            next = hs().Now() + 20'000'000;
            Post(&pump);
          }
          return echoed.size() >= data.size() || LabSocketState(so) != 6;
        },
        600 * kSecond);
    hs().RunUntil([&] { return !pumping; }, kSecond);
    const double echo_s = static_cast<double>(hs().Now() - t0) / 1e9;
    EXPECT_TRUE(whole) << off << " sent, " << echoed.size() << " echoed, TCP state " << int{LabSocketState(so)} << "; "
                       << LabIpStackState() << Machine(v0);
    EXPECT_EQ(echoed.size(), data.size());
    EXPECT_TRUE(echoed == data);
    const std::string got = ReadFile(rx);
    EXPECT_TRUE(got.size() == data.size() && std::memcmp(got.data(), data.data(), data.size()) == 0)
        << got.size() << " octets at ncat";
    close(so);
    if (t_up != 0)
      std::printf("[ figures ] own socket TCP echo: 100 KB at ncat after %.1f s, echoed whole after %.1f s\n",
                  static_cast<double>(t_up - t0) / 1e9, echo_s);

    // The resolver: dnsmasq on apn0 answers echo.test with the GGSN's address.
    AddPid(rrmlab::Run("dnsmasq --keep-in-foreground --no-resolv --no-hosts --interface=apn0 --bind-interfaces "
                       "--address=/echo.test/10.45.0.1 --log-queries --log-facility=- --user=root --pid-file=" + net.dir + "/own_stack_dns.pid > " +
                       net.dir + "/own_stack_dns.txt 2>&1 & echo $!"));
    Serve(5 * kSecond, [] { return rrmlab::Run("ss -lun 'sport = :53'").find("10.45.0.1:53") != std::string::npos; });
    const size_t dns_from = seen.size();
    s32 request = -1;
    InTask([&] { request = LabResolve("echo.test", instance); });
    const auto answered = [&]() -> const handsetlab::Seen* {
      for (size_t i = dns_from; i < seen.size(); ++i)
        if (seen[i].op == LabDnrNotificationOp() && seen[i].to == PROCESS_MMSNET) return &seen[i];
      return nullptr;
    };
    EXPECT_TRUE(hs().RunUntil([&] { return answered() != nullptr; }, 30 * kSecond))
        << "request " << request << "; " << LabIpStackState() << "\n" << ReadFile(net.dir + "/own_stack_dns.txt")
        << Machine(v0);
    if (const handsetlab::Seen* a = answered(); a != nullptr && a->body.size() >= 8) {
      EXPECT_EQ(a->body[2], 8) << "status";  // done
      u32 host = 0;
      std::memcpy(&host, a->body.data() + 4, 4);
      EXPECT_EQ(host, 0x0A2D0001u);
    }

  }

  // The stop: confirmed, the context gone, the counters the IP octets that
  // crossed the GGSN's tun each way (the pings' alone without the socket).
  hs().Inject([] {
    t_dcm_MapiTransactionInfo s{};
    s.v_ApplicationId = 1;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSNET), rtk_MakeIdentity(0, PROCESS_DCM), MAPI_DCM_STOP_TRANSACTION_REQ, s);
  });
  EXPECT_TRUE(hs().RunUntil([&] { return toApp(MAPI_DCM_STOP_TRANSACTION_CNF); }, 60 * kSecond))
      << TrailOf({PROCESS_DCM, PROCESS_SPG}, seen_from) << Machine(v0);
  EXPECT_TRUE(GoneAtGgsn(address)) << PdpContexts();
  const auto counters = Sent(PROCESS_DCM, PROCESS_MMSNET, MAPI_DCM_STOP_COUNTER_IND);
  ASSERT_EQ(counters.size(), 1u);
  t_dcm_MapiCounterTransactionInfo c{};
  std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), counters[0].body.data(),
              std::min(counters[0].body.size(), sizeof c - sizeof(t_MsgHeader)));
  if (with_socket) hs().RunFor(kSecond);
  const auto octets = [&](const std::string& filter) {
    long long n = 0;
    for (const std::string& l : handsetlab::Fields(apn0, filter, {"ip.len"})) n += std::atoll(l.c_str());
    return n;
  };
  EXPECT_EQ(c.v_TxNbBytes, with_socket ? octets("ip.src == " + address) : 10 * 84);
  // The PCU drops downlink LLC frames that wait past their lifetime (the
  // echo outruns its CS-2): each such frame costs the handset at most one
  // datagram of its MTU that the GGSN's tun did carry.
  const long long towards = with_socket ? octets("ip.dst == " + address) : 10 * 84;
  const long long discards = with_socket ? PcuDiscardedFrames() - pcu_discards0 : 0;
  if (discards == 0) {
    EXPECT_EQ(c.v_RxNbBytes, towards);
  } else {
    EXPECT_LE(c.v_RxNbBytes, towards);
    EXPECT_GE(c.v_RxNbBytes, towards - discards * 1396) << discards << " LLC frames dropped by the PCU";
    std::printf("[ figures ] the PCU dropped %lld downlink LLC frame(s) past their lifetime: %lld octets at the tun, "
                "%u counted\n", discards, towards, c.v_RxNbBytes);
  }
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  std::printf("[ figures ] own stack: start to confirmation %.2f s virtual, %.2f s wall; counters tx %u rx %u\n",
              start_virtual, start_wall, c.v_TxNbBytes, c.v_RxNbBytes);
}

}  // namespace
