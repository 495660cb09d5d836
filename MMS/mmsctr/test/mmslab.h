// Two booted handsets, one after the other, on the test network's GPRS cell
// with the test MMSC (tools/mmsc) behind the GGSN, its pushes through
// osmo-msc's SMPP interface: the MMSC runner, the handset made ready for MMS
// (card, registration, GPRS attach, the engine started with the MMSC's URL
// and the APN in its profile), the transfers' ends and the captures' MMS
// rows and air blocks. Real time; the test sends the registration's class
// switch in the MMI's place.
//
//   class MyLab : public mmslab::MmsLab {};
//   TEST_F(MyLab, X) {
//     mmslab::Mmsc mmsc;
//     ASSERT_TRUE(net.Ready()) << net.Error();
//     ASSERT_TRUE(mmsc.Start(net));
//     ReadyHandset("1001", "001010000000001", "a.pcap", mmsc);
//     if (HasFatalFailure()) return;
//     ...  // queue a send, then
//     t_mmsctr_TmEventCnf c{};
//     ASSERT_TRUE(hs().RunUntil([&] { return Ended(mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ), 0, &c); },
//                               300 * handsetlab::kSecond));
//     ContextReleased();
//     TearDown();
//     EXPECT_EQ(GtpMmse(mmsc.port)[0], "|0x80");
//   }
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dcmi.h"
#include "gmm0int.h"
#include "handsetlab.h"
#include "ipstack.h"
#include "mma0int.h"
#include "mmscommon.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmsnet.h"
#include "mmstask.h"
#include "spn.h"

namespace mmslab {

using handsetlab::kSecond;
using mmstask::InMmsTask;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst (docs/notes/gprslive.md).
inline constexpr u32 kFirstFn = 42688;
// The GGSN's side of the handsets' contexts, in the network's namespace.
inline constexpr char kServerHost[] = "10.45.0.1";

// An m-send-req (or any MMS PDU) posted from the network's side to the
// test MMSC on that port: the answer's status line, or what went wrong.
inline std::string Post(u16 port, const std::string& pdu) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "no socket";
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, kServerHost, &a.sin_addr);
  std::string answer = "no connection";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "POST /mms HTTP/1.1\r\nHost: mmsc\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                            "Content-Length: " + std::to_string(pdu.size()) + "\r\nConnection: close\r\n\r\n" + pdu;
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[256] = {};
    const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    answer = n > 0 ? std::string(buf, static_cast<size_t>(n)).substr(0, std::string(buf).find('\r')) : "no answer";
  }
  ::close(fd);
  return answer;
}

inline double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The test MMSC on the GGSN's address, its pushes to osmo-msc over SMPP.
struct Mmsc {
  pid_t pid = -1;
  u16 port = 0;
  std::string log;

  bool Start(const netlab::Network& net) {
    const char* smpp = std::getenv("NETLAB_SMPP");
    const char* secret_file = std::getenv("NETLAB_SMPP_SECRET");
    const char* system_id = std::getenv("NETLAB_SMPP_SYSTEM_ID");
    if (smpp == nullptr || secret_file == nullptr || system_id == nullptr) return false;
    std::string secret = ReadFile(secret_file);
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == ' ')) secret.pop_back();
    log = net.dir + "/mmsc.log";
    std::remove(log.c_str());
    int out[2];
    if (::pipe(out) != 0) return false;
    const std::string listen = std::string(kServerHost) + ":0";
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::setenv("MMSC_SMPP_PASSWORD", secret.c_str(), 1);
      ::execlp("python3", "python3", MMSC_TOOL, "--listen", listen.c_str(), "--smpp", smpp, "--smpp-system-id",
               system_id, "--log", log.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char line[16] = {};
    for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    ::close(out[0]);
    port = static_cast<u16>(std::atoi(line));
    return port != 0;
  }
  ~Mmsc() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string Log() const { return ReadFile(log); }
};

// The MMSC's URL and the APN written into the first MMS profile (the
// current one on a new image) through the profiles' own store call, in the
// MMS task.
inline std::string g_Server;
inline void WriteProfile(void*) {
  wap1_1WriteEeprom(WAP_ID_HOME_URL, MMS_FIRST_PROFILE, reinterpret_cast<const u8*>(g_Server.c_str()));
  wap1_1WriteEeprom(WAP_ID_GPRS_APN, MMS_FIRST_PROFILE, reinterpret_cast<const u8*>("internet"));
}

class MmsLab : public handsetlab::LabHandset {
 protected:
  // Waits (real time) until the network's downlink frame number is at
  // kFirstFn or above.
  bool AwaitFrame() {
    netlab::Downlink dl(net);
    if (!dl.Open()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    netlab::Block b;
    while (std::chrono::steady_clock::now() < end) {
      if (!dl.Receive(b, 1000)) return false;
      if (b.fn >= kFirstFn) return true;
    }
    return false;
  }
  static hostsim::SimProfile Card(const std::string& msisdn) {
    hostsim::SimProfile profile = hostsim::DefaultProfile();
    if (msisdn == "1002") {
      hostsim::ProfileError err;
      EXPECT_TRUE(hostsim::DefaultProfileWith(
          {{"ki 000102030405060708090a0b0c0d0e0f", "ki 101112131415161718191a1b1c1d1e1f"},
           {"data 08 09 10 10 00 00 00 00 10", "data 08 09 10 10 00 00 00 00 20"}},
          profile, err))
          << err.text;
    }
    return profile;
  }
  bool Attached() const { return State(PROCESS_GMM) == s_gmm_RegNormalService; }
  // Powered on with the subscriber's card, registered, GPRS attached from
  // the MMI's class switch, MM registered again after its own update; the
  // MMS engine started, with the server and the APN in its profile unless
  // the test types them by keys (vp_WriteProfile false).
  void ReadyHandset(const std::string& msisdn, const std::string& imsi, const std::string& pcap, const Mmsc& mmsc,
                    bool vp_WriteProfile = true) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    ASSERT_EQ(net.mode, "gprs");
    ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
    rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + imsi + " cancel update-procedure");
    Start(pcap, {PROCESS_GMM, PROCESS_MMSNET, PROCESS_DCM, PROCESS_SPG, PROCESS_MMS, PROCESS_MMSSM, PROCESS_SPM}, Card(msisdn));
    if (HasFatalFailure()) return;
    // The engine is up before the network can deliver a push.
    StartEngine();
    if (HasFatalFailure()) return;
    g_Server = "http://" + std::string(kServerHost) + ":" + std::to_string(mmsc.port) + "/mms";
    if (vp_WriteProfile) InMmsTask(hs(), WriteProfile, nullptr);
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    const size_t at_switch = seen.size();
    FromMmi(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ, {0, 0, 0, 0, 1, 0});
    ASSERT_TRUE(hs().RunUntil([this] { return Attached(); }, 120 * kSecond)) << "GMM " << gmm99_02GetGMMState();
    ASSERT_TRUE(hs().RunUntil(
        [this, at_switch] {
          bool lau = false;
          for (size_t i = at_switch; i < seen.size(); ++i)
            lau = lau || (seen[i].from == PROCESS_GMM && seen[i].to == PROCESS_MM && seen[i].op == MMGM_LAU_REJ);
          return lau && State(PROCESS_MM) == s_mm_IdleUpdated && v_gmm_LlcSuspended == 0;
        },
        90 * kSecond))
        << "MM " << mma99_02GetMMState();
  }
  void StartEngine() {
    hs().Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
                  t_mmsctr_DummyReq{});
    });
    ASSERT_TRUE(hs().RunUntil([this] { return !Sent(kAny, PROCESS_MMI, MAPI_MMSCTR_DAL_INIT_REQ).empty(); },
                              20 * kSecond));
    InMmsTask(hs(), mmstask::MakeDirectories, nullptr);
  }
  // The controller's confirmation `op` to the MMI ending a transfer (done
  // or failed), from the nth message seen on.
  bool Ended(t_OperationType op, size_t from, t_mmsctr_TmEventCnf* out) const {
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      if (s.op != op || s.to != PROCESS_MMI || s.body.size() + sizeof(t_MsgHeader) < sizeof *out) continue;
      std::memcpy(reinterpret_cast<u8*>(out) + sizeof(t_MsgHeader), s.body.data(), sizeof *out - sizeof(t_MsgHeader));
      if (out->v_EventId == V3_EBNX_NetworkOpDone || out->v_EventId == V3_EBNX_OpError) return true;
    }
    return false;
  }
  // The packet-data blocks of a handset's capture (virtual time, read once
  // the handset is gone) between two instants: "uplink n blocks, downlink
  // m blocks, k octets" (octets of the blocks' radio payload).
  std::string AirBlocks(const std::string& pcap, double from_s, double to_s) const {
    char f[96];
    std::snprintf(f, sizeof f, "frame.time_epoch >= %.3f && frame.time_epoch <= %.3f && gsmtap.chan_type == 13",
                  from_s, to_s);
    std::istringstream in(rrmlab::Run("tshark -n -r " + rrmlab::Capture(net, pcap) + " -Y '" + f +
                                      "' -T fields -e gsmtap.uplink -e frame.len 2>/dev/null"));
    int up = 0, down = 0;
    long octets = 0;
    for (int u, len; in >> u >> len;) {
      (u != 0 ? up : down) += 1;
      octets += len - 58;  // Ethernet, IPv4, UDP and GSMTAP headers
    }
    return "uplink " + std::to_string(up) + " blocks, downlink " + std::to_string(down) + " blocks, " +
           std::to_string(octets) + " octets";
  }
  // tshark's MMSE rows (malformed mark, message type) of the HTTP to and
  // from the MMSC inside GTP on the network's capture.
  std::string GtpMmseRaw(u16 port) const {
    return rrmlab::Run("tshark -n -r " + net.dir + "/air.pcap -d udp.port==2152,gtp -d tcp.port==" +
                       std::to_string(port) + ",http -Y 'mmse && tcp.port==" + std::to_string(port) +
                       "' -T fields -E 'separator=|' -e _ws.malformed -e mmse.message_type 2>/dev/null");
  }
  std::vector<std::string> GtpMmse(u16 port) const {
    std::istringstream in(GtpMmseRaw(port));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) rows.push_back(line);
    return rows;
  }
  // What the handset's MMS side and the data connection manager said, for
  // failures.
  std::string MmsTrail(size_t from) {
    std::string t = "\nmessages:";
    char b[40];
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      if (s.from != PROCESS_MMSNET && s.to != PROCESS_MMSNET && s.from != PROCESS_DCM && s.to != PROCESS_DCM &&
          s.to != PROCESS_MMI && s.to != PROCESS_MMS)
        continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f", s.from, s.to, s.op, s.at / 1e9);
      t += b;
      if (s.op == IPSTACK_NOTIFICATION_IND && s.body.size() > 8) t += "[" + std::to_string(s.body[8]) + "]";
    }
    return t + SocketState() + "\nreports:" + UnexpectedGd();
  }
  // The MMS socket's state byte, its send queue and the stack's send
  // window, read on the firmware's processor.
  std::string SocketState() {
    std::string out;
    hs().Inject([&out] {
      const MSocket* ps = gp_MmsnetSock;
      if (ps == nullptr) {
        out = "\nno MMS socket";
        return;
      }
      char b[64];
      std::snprintf(b, sizeof b, "\nsocket %u state %u queue:", ps->s, ps->nState);
      out = b;
      for (const SendDataQueue& q : ps->q) {
        std::snprintf(b, sizeof b, " %d/%u/%u", q.v_Filled, q.nBytesSent, q.nDataLen);
        out += b;
      }
      TIPSocket* p = nullptr;
      if (enip_sockh_from_handle(ps->s, &p) == ENIP_OK && p != nullptr) {
        char c[200];
        std::snprintf(c, sizeof c, " tcp state %u una %u nxt %u max %u wnd %u cwnd %u head %d blocked %d mss %u",
                      p->itsState, p->itsSND_UNA, p->itsSND_NXT, p->itsSND_MAX, p->itsSND_WND, p->itsSND_CWND,
                      p->itsWriteHead != nullptr, p->itsfSendBlocked, p->itsRemoteMSS);
        out += c;
        os_release_mutex(p->itsMutex);
      }
    });
    hs().RunFor(10'000'000);
    return out;
  }
  // Runs until MMSNET has stopped its transaction and the data connection
  // manager confirmed it (the GGSN keeps no context for the next test).
  void ContextReleased() {
    hs().RunUntil([this] { return !Sent(PROCESS_MMSNET, PROCESS_DCM, MAPI_DCM_STOP_TRANSACTION_REQ).empty(); },
                  150 * kSecond);
    hs().RunUntil([this] { return !Sent(PROCESS_DCM, PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_CNF).empty(); },
                  30 * kSecond);
  }
};

}  // namespace mmslab
