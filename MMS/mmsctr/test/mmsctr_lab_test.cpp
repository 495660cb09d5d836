// An MMS between two booted handsets on the test network's GPRS cell: A
// (card 1001) attaches, its MMS module's send opens a context through the
// data connection manager and posts the m-send-req with TCP through the
// handset's own IP stack over GPRS to the test MMSC (tools/mmsc) in the
// network's namespace behind the GGSN; the MMSC pushes the notification
// through osmo-msc's SMPP interface; B (card 1002) receives it as an SMS
// over the air and retrieves the message over GPRS the same way. Real time,
// the test in the MMI's place for the registration and class switch only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
#include "mma0int.h"
#include "mmscommon.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "ipstack.h"
#include "mmsnet.h"
#include "mmssm.h"
#include "mmstask.h"
#include "mmstore.h"
#include "spn.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using mmstask::InMmsTask;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst (docs/gprslive.md).
constexpr u32 kFirstFn = 42688;
// The GGSN's side of the handsets' contexts, in the network's namespace.
const char kServerHost[] = "10.45.0.1";

double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ReadFile(const std::string& path) {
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

// What the engine's asynchronous store calls made by the test answered.
std::vector<std::pair<V3_EVENT_ID, MESSAGE_PARAM>> g_Events;
V3_ESTATUS RecordEvent(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
  g_Events.emplace_back(id, p);
  return V3_ENoError;
}
EVT_STRUCT g_Evt{RecordEvent, nullptr, nullptr, 0};

std::string g_Server;
void WriteProfile(void*) {
  wap1_1WriteEeprom(WAP_ID_HOME_URL, MMS_FIRST_PROFILE, reinterpret_cast<const u8*>(g_Server.c_str()));
  // The network process takes its bearer from the first profile.
  for (u8 p : {u8{0}, u8{MMS_FIRST_PROFILE}})
    wap1_1WriteEeprom(WAP_ID_GPRS_APN, p, reinterpret_cast<const u8*>("internet"));
}

// A stored body: multipart/mixed with one text part of n octets.
std::string Body(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  std::string b("\x84\xa3\x01\x01", 4);  // one part
  b += static_cast<char>(0x01);            // its header: 1 octet
  // data length as uintvar
  if (n >= 128) b += static_cast<char>(0x80 | (n >> 7));
  b += static_cast<char>(n & 0x7F);
  b += static_cast<char>(0x83);  // text/plain
  return b + text;
}
constexpr size_t kText = 2000;

MM_MESSAGE_ID g_Id = 0xFFFFFFFF;
void CreateOutgoing(void*) {
  g_Events.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlOutbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 16, 10, 0, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pToList = GetUcs2String("+1002/TYPE=PLMN");
  m.pSubject = GetUcs2String("Over GPRS");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  if (MM_CreateMessageEntryAsync(&g_Evt, h) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}
void StoreBody(void*) {
  g_Events.clear();
  const std::string b = Body(kText);
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = static_cast<MDword>(b.size());
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
  std::memcpy(d->pData, b.data(), b.size());
  if (MM_StoreMessageBodyAsync(g_Id, d, &g_Evt) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}

// What B's store holds of the retrieved message, and the virtual time from
// the test's ask to the end of the reading in the MMS task.
struct Held {
  MDword messages = 0;
  int location = -1;
  std::string subject, body;
  u64 took_ns = 0;
};
Held g_Held;
MM_MESSAGE_ID g_Retrieved = 0xFFFFFFFF;
const harness::Handset* g_Reader = nullptr;
u64 g_Asked = 0;
void LookAtStore(void*) {
  g_Held = Held{};
  MM_GetNumberOfMessages(&g_Held.messages);
  MM_S_MESSAGE_HEADER* hd = nullptr;
  if (MM_RetrieveMessageHeader(g_Retrieved, &hd) == V3_ENoError && hd != nullptr) {
    g_Held.location = hd->location;
    for (const UCS2* p = hd->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p)
      g_Held.subject += static_cast<char>(*p);
    hd->memHdr.freeFunc(hd);
  }
  static MByte buf[8192];
  MDword size = sizeof buf;
  if (MM_RetrieveMessageBody(g_Retrieved, buf, &size) == V3_ENoError && size <= sizeof buf)
    g_Held.body.assign(reinterpret_cast<const char*>(buf), size);
  g_Held.took_ns = g_Reader->Now() - g_Asked;
}

// An m-send-req to 1002 posted to the MMSC from the network's side (no
// sending handset): the MMSC stores it and pushes its notification. The
// answer's status line, or what went wrong.
std::string PostSendReq(u16 port, const std::string& subject) {
  static const char kHead[] = "\x8c\x80\x98P1\0\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\0\x96";
  std::string pdu(kHead, sizeof kHead - 1);
  pdu += subject + std::string(1, '\0') + Body(300);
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

std::string g_Noti;

class HandsetLabMms : public handsetlab::LabHandset {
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
  // MMS engine started with the server and the APN in its profile.
  void ReadyHandset(const std::string& msisdn, const std::string& imsi, const std::string& pcap, const Mmsc& mmsc) {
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
    InMmsTask(hs(), WriteProfile, nullptr);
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

// A's message over GPRS to the MMSC, which confirms it and pushes the
// notification to 1002 through the MSC; B receives the push as an SMS,
// the notification goes to the engine (the master's place) and B
// retrieves the message over GPRS; its store holds A's subject and body.
TEST_F(HandsetLabMms, MessageFrom1001ReachesTheMmscOverGprsAnd1002RetrievesIt) {
  Mmsc mmsc;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_TRUE(mmsc.Start(net)) << "the test MMSC did not start (NETLAB_SMPP set: " << (std::getenv("NETLAB_SMPP") != nullptr)
                               << ")";
  // ---- A sends
  ReadyHandset("1001", "001010000000001", "mms_a.pcap", mmsc);
  if (HasFatalFailure()) return;
  InMmsTask(hs(), CreateOutgoing, nullptr);
  ASSERT_TRUE(hs().RunUntil([] { return !g_Events.empty(); }, 10 * kSecond));
  ASSERT_EQ(g_Events[0].first, V3_EBNX_FileOpDone);
  g_Id = g_Events[0].second;
  InMmsTask(hs(), StoreBody, nullptr);
  ASSERT_TRUE(hs().RunUntil([] { return !g_Events.empty(); }, 10 * kSecond));
  ASSERT_EQ(g_Events[0].first, V3_EBNX_FileOpDone);

  size_t from = seen.size();
  const double wall0 = WallNow();
  const u64 virt0 = hs().Now();
  hs().Inject([] {
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
    if (st == ar_mmssm_Init) mmssm2_40SemSendListInitReq();
    mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, g_Id, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
  });
  t_mmsctr_TmEventCnf c{};
  const t_OperationType send_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ);
  if (!hs().RunUntil([&] { return Ended(send_cnf, from, &c); }, 75 * kSecond))
    std::printf("no end of the send after 75 s:%s\n", SocketState().c_str());
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(send_cnf, from, &c); }, 300 * kSecond))
      << "no end of the send" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double send_wall = WallNow() - wall0;
  const u64 virt0_end = hs().Now();
  EXPECT_FALSE(Sent(PROCESS_DCM, PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF).empty());
  std::string log = mmsc.Log();
  EXPECT_NE(log.find("m-send-req"), std::string::npos) << log;
  EXPECT_NE(log.find("to ['1002']"), std::string::npos) << log;
  EXPECT_NE(log.find("SMPP bound"), std::string::npos) << log;
  // The MSC took the push for 1002 (its form on the air: B's capture, below).
  EXPECT_NE(CentreTexts().find("1000 1002"), std::string::npos) << CentreTexts();
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  TearDown();
  seen.clear();
  std::printf("[ figures ] send of a %zu-octet message body over GPRS (context, POST, answer): %.1f s wall, %.1f s "
              "virtual; %s\n",
              Body(kText).size(), send_wall, (virt0_end - virt0) / 1e9,
              AirBlocks("mms_a.pcap", virt0 / 1e9, virt0_end / 1e9).c_str());

  // ---- B receives the push and retrieves
  ReadyHandset("1002", "001010000000002", "mms_b.pcap", mmsc);
  if (HasFatalFailure()) return;
  from = 0;
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return !Sent(PROCESS_MMS, PROCESS_MMI, handed).empty(); }, 120 * kSecond))
      << "no push reached the controller" << MmsTrail(0) << "\n" << CentreTexts();
  // The notification at the head of the controller's queue, copied on the
  // firmware's processor as the master's side would take it.
  {
    t_mms_mm_msg_cnf n{};
    const handsetlab::Seen s = Sent(PROCESS_MMS, PROCESS_MMI, handed)[0];
    std::memcpy(reinterpret_cast<u8*>(&n) + sizeof(t_MsgHeader), s.body.data(),
                std::min(s.body.size(), sizeof n - sizeof(t_MsgHeader)));
    ASSERT_EQ(n.v_MsgProcess, MMS_MM_MSG_PROCESS_SEND_NOTI);
    ASSERT_GT(n.v_DataSize, 0u);
    const u8* data = n.p_DataBuffer;
    const u32 size = n.v_DataSize;
    bool copied = false;
    hs().Inject([&] {
      g_Noti.assign(reinterpret_cast<const char*>(data), size);
      copied = true;
    });
    ASSERT_TRUE(hs().RunUntil([&] { return copied; }, kSecond));
  }
  EXPECT_EQ(static_cast<u8>(g_Noti[0]), 0x8C) << "an MMS PDU";
  EXPECT_EQ(static_cast<u8>(g_Noti[1]), 0x82) << "m-notification-ind";
  from = seen.size();
  const double wall1 = WallNow();
  const u64 virt1 = hs().Now();
  InMmsTask(hs(), [](void*) { MmsHandlePushMsg(reinterpret_cast<const MByte*>(g_Noti.data()), (MInt32)g_Noti.size()); },
            nullptr);
  const t_OperationType get_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(get_cnf, from, &c); }, 300 * kSecond))
      << "no end of the retrieval" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double get_wall = WallNow() - wall1;
  const u64 virt1_end = hs().Now();
  hs().RunUntil([&] { return mmsc.Log().find("m-acknowledge-ind") != std::string::npos ||
                             mmsc.Log().find("m-notifyresp-ind") != std::string::npos; },
                60 * kSecond);
  log = mmsc.Log();
  EXPECT_NE(log.find("message 00000001 retrieved"), std::string::npos) << log;
  g_Retrieved = c.v_MessageId;
  // The reading waits for its function (once the MMS task was held past
  // half a second here and the body was read before it was in).
  g_Reader = &hs();
  g_Asked = hs().Now();
  InMmsTask(hs(), LookAtStore, nullptr);
  EXPECT_EQ(g_Held.location, EMlInbox);
  EXPECT_EQ(g_Held.subject, "Over GPRS");
  EXPECT_EQ(g_Held.body, Body(kText)) << "the body as A stored it";
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  // tshark: the MMS exchanges inside GTP on the network's capture, the push
  // on B's air capture.
  EXPECT_EQ(GtpMmse(mmsc.port), (std::vector<std::string>{"|0x80", "|0x81", "|0x83", "|0x84", "|0x85"}))
      << "m-send-req, m-send-conf, m-notifyresp-ind, m-retrieve-conf, m-acknowledge-ind, nothing malformed";
  TearDown();
  EXPECT_EQ(handsetlab::Fields(rrmlab::Capture(net, "mms_b.pcap"), "mmse", {"_ws.malformed", "mmse.message_type"}),
            std::vector<std::string>{"\t0x82"})
      << "the push (SMS, WSP, m-notification-ind) on B's air";
  std::printf("[ figures ] retrieval over GPRS (context, GET): %.1f s wall, %.1f s virtual; %s; the store's "
              "read-back %.3f s virtual from the ask\n",
              get_wall, (virt1_end - virt1) / 1e9, AirBlocks("mms_b.pcap", virt1 / 1e9, virt1_end / 1e9).c_str(),
              g_Held.took_ns / 1e9);
}

}  // namespace

namespace {

// In manual reception, a push that comes as two SMS (a subject long enough
// to pass one SMS) reaches 1002 through the MSC: it is reassembled, handed
// over whole, and the engine's manual decision gives the MMI the
// notification with the server's size and class after the deferred answer;
// tshark reads the push on the air as m-notification-ind with its location.
// (A push in one SMS in automatic reception: the test above.)
TEST_F(HandsetLabMms, APushInTwoSmsReachesTheMmiInManualReception) {
  Mmsc mmsc;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_TRUE(mmsc.Start(net)) << "the test MMSC did not start";
  ReadyHandset("1002", "001010000000002", "mms_push.pcap", mmsc);
  if (HasFatalFailure()) return;
  InMmsTask(hs(), [](void*) {
    const u8 manual = MMS_RECEPTION_MANUAL;
    mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION, &manual);
  }, nullptr);
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  const std::string subject(130, 'S');
  std::string location;
  {
    const size_t from = seen.size();
    const size_t before = Sent(PROCESS_MMS, PROCESS_MMI, handed).size();
    const double wall0 = WallNow();
    const u64 virt0 = hs().Now();
    const std::string answer = PostSendReq(mmsc.port, subject);
    ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer << "\n" << mmsc.Log();
    const std::string id = "00000001";
    location = "http://" + std::string(kServerHost) + ":" + std::to_string(mmsc.port) + "/m/" + id;
    ASSERT_TRUE(hs().RunUntil([&] { return Sent(PROCESS_MMS, PROCESS_MMI, handed).size() > before; }, 120 * kSecond))
        << "no push reached the controller" << MmsTrail(from) << "\n" << mmsc.Log();
    const double handed_wall = WallNow() - wall0;
    const double handed_virt = (hs().Now() - virt0) / 1e9;
    {
      t_mms_mm_msg_cnf n{};
      const handsetlab::Seen h = Sent(PROCESS_MMS, PROCESS_MMI, handed).back();
      std::memcpy(reinterpret_cast<u8*>(&n) + sizeof(t_MsgHeader), h.body.data(),
                  std::min(h.body.size(), sizeof n - sizeof(t_MsgHeader)));
      ASSERT_EQ(n.v_MsgProcess, MMS_MM_MSG_PROCESS_SEND_NOTI);
      const u8* data = n.p_DataBuffer;
      const u32 size = n.v_DataSize;
      bool copied = false;
      hs().Inject([&] {
        g_Noti.assign(reinterpret_cast<const char*>(data), size);
        copied = true;
      });
      ASSERT_TRUE(hs().RunUntil([&] { return copied; }, kSecond));
    }
    ASSERT_GE(g_Noti.size(), 2u);
    EXPECT_EQ(static_cast<u8>(g_Noti[1]), 0x82) << "m-notification-ind";
    EXPECT_NE(g_Noti.find(subject), std::string::npos) << "the whole subject";
    EXPECT_NE(g_Noti.find(location), std::string::npos) << "the whole location, after the subject";
    EXPECT_GT(g_Noti.size(), 140u) << "more than one SMS holds";
    // The SMS suspended GPRS: the engine gets the notification once the
    // handset is back in packet service (its deferred answer goes over GPRS).
    hs().RunFor(15 * kSecond);
    ASSERT_TRUE(hs().RunUntil(
        [this] { return Attached() && v_gmm_LlcSuspended == 0 && State(PROCESS_MM) == s_mm_IdleUpdated; },
        90 * kSecond))
        << "GMM " << gmm99_02GetGMMState();
    // The MMI (for the master) takes it over; the engine gets it.
    hs().Inject([] {
      t_mms_mm_msg_retrieve_result_req r{};
      r.v_MsgProcess = MMS_MM_MSG_PROCESS_SEND_NOTI;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_MSG_REQ, r);
    });
    InMmsTask(hs(),
              [](void*) { MmsHandlePushMsg(reinterpret_cast<const MByte*>(g_Noti.data()), (MInt32)g_Noti.size()); },
              nullptr);
    // The notification to the MMI since `from`, or null.
    const auto notified = [&]() -> const handsetlab::Seen* {
      for (size_t k = from; k < seen.size(); ++k)
        if (seen[k].op == MAPI_MMSDAL_NOTIFY_IND && seen[k].to == PROCESS_MMI) return &seen[k];
      return nullptr;
    };
    ASSERT_TRUE(hs().RunUntil([&] { return notified() != nullptr; }, 120 * kSecond))
        << "no notification to the MMI" << MmsTrail(from) << "\n" << mmsc.Log();
    std::printf("[ figures ] push in %s: the MMSC's post to the controller's hand-over %.1f s wall, %.1f s virtual;"
                " to MAPI_MMSDAL_NOTIFY_IND (after the deferred answer over GPRS) %.1f s wall, %.1f s virtual\n",
                "two SMS", handed_wall, handed_virt, WallNow() - wall0,
                (hs().Now() - virt0) / 1e9);
    t_mms_notify_ind ind{};
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), notified()->body.data(),
                std::min(notified()->body.size(), sizeof ind - sizeof(t_MsgHeader)));
    // The size the server gave: its stored PDU's octets.
    const std::string log = mmsc.Log();
    const size_t at = log.find("stored as " + id + ": ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(ind.v_Size, static_cast<u32>(std::atoi(log.c_str() + at + 20))) << log;
    EXPECT_EQ(ind.v_MessageClass, 128) << "personal";
    EXPECT_EQ(ind.v_Status, V3_ENoError);
    ContextReleased();
  }
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  TearDown();
  const std::vector<std::string> rows =
      handsetlab::Fields(rrmlab::Capture(net, "mms_push.pcap"), "mmse",
                         {"_ws.malformed", "mmse.message_type", "mmse.content_location"});
  EXPECT_EQ(rows, (std::vector<std::string>{"\t0x82\t" + location}))
      << "the push (SMS, WSP, m-notification-ind) on the air, reassembled from two SMS";
}

}  // namespace
