// The whole handset sends an MMS to the test MMSC (tools/mmsc) and a
// second handset retrieves it after the push; the master processor's model
// has a message sent and retrieved through the slave. The network is on
// loopback: the bsd_* calls are mapped onto Linux sockets here (test
// fixture, not firmware) and the stack's socket events are raised by
// polling them; the registration and the data connection manager's
// confirmation are sent in the network supervisor's and the manager's
// places, the push in the SMS supervisor's.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dcmi.h"
#include "din0state.h"
#include "duallink.h"
#include "handsetcell.h"
#include "harness.h"
#include "hostsim.h"
#include "hostdpram.h"
#include "shell.h"
#include "ipstack.h"
#include "mmsctr.h"
#include "mms.h"
#include "mmsdal.h"
#include "mmsdual.h"
#include "mmscommon.h"
#include "mmsglobals.h"
#include "mmshook.h"
#include "mmsmedia.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lkdraw.h"
#include "lkflow.h"
#include "look.h"
#include "mmstask.h"
#include "mmssm.h"
#include "mmstore.h"
#include "spn.h"
#include "spvmsgi.h"
#include "tfsapp.h"
#include "tipclink.h"

// ---- Linux sockets in the IP stack's place -----------------------------------

// The result box of an information without a script of its own.
extern const t_mcc mcc_mms_general_information_display_error_msg_report[];
extern char ga_MmsInfoTitle[40], ga_MmsInfoBody[200];

namespace {
// The MMS network process's registration input (its private header clashes with the controller's).
constexpr t_OperationType k_RegistrationInd = 0x2C0B;
// An operation the data connection manager does not take.
constexpr t_OperationType k_Hidden = 0x31FF;
s32 g_LastError;
s32 Fail(int e) {
  g_LastError = (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS) ? 201 : e == ECONNREFUSED ? 217 : 299;
  return -1;
}
// Open sockets: connect asked, connected (the event raised), closed (raised).
// An unconnected Linux socket polls writable: only an asked connect counts.
struct Sock {
  bool connecting = false, connected = false, ended = false;
};
std::map<int, Sock> g_Socks;
// Each connection's bytes, request and answer, for tshark; in close order.
std::map<int, std::pair<std::string, std::string>> g_Wire;
std::vector<std::pair<std::string, std::string>> g_Exchanges;
// Connections asked and not yet closed, and the most at one time.
int g_Open, g_MostOpen;
}  // namespace

s32 bsd_socket(u32, u32, u32, u32) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return Fail(errno);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  g_Socks[fd] = Sock{};
  return fd;
}
s32 bsd_bind(u32, const bsd_sockaddr*, s32) { return 0; }
s32 bsd_ioctl(u32, u32, u32*) { return 0; }
s32 bsd_connect(u32 s, const bsd_sockaddr* name, s32) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(name->port);
  a.sin_addr.s_addr = htonl(name->address);
  if (auto it = g_Socks.find((int)s); it != g_Socks.end() && !it->second.connecting) {
    it->second.connecting = true;
    g_MostOpen = std::max(g_MostOpen, ++g_Open);
  }
  return ::connect((int)s, (sockaddr*)&a, sizeof a) == 0 ? 0 : Fail(errno);
}
s32 bsd_send(u32 s, const void* buf, s32 len, s32) {
  const ssize_t n = ::send((int)s, buf, len, MSG_NOSIGNAL);
  if (n > 0) g_Wire[(int)s].first.append(static_cast<const char*>(buf), (size_t)n);
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_recv(u32 s, void* buf, s32 len, s32) {
  const ssize_t n = ::recv((int)s, buf, len, 0);
  if (n > 0) g_Wire[(int)s].second.append(static_cast<const char*>(buf), (size_t)n);
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_close(u32 s) {
  if (auto it = g_Socks.find((int)s); it != g_Socks.end() && it->second.connecting) --g_Open;
  g_Socks.erase((int)s);
  if (auto it = g_Wire.find((int)s); it != g_Wire.end()) {
    g_Exchanges.push_back(it->second);
    g_Wire.erase(it);
  }
  return ::close((int)s);
}
s32 bsd_shutdown(u32 s, s32) { return ::shutdown((int)s, SHUT_RDWR); }
s32 _bsd_getlasterror(u32) { return g_LastError; }
u32 bsd_inet_addr(const char* cp) {
  in_addr a{};
  return inet_pton(AF_INET, cp, &a) == 1 ? ntohl(a.s_addr) : 0xFFFFFFFFu;
}
s32 enip_tcph_sock_available(IPSocket s) {
  int n = 0;
  return ::ioctl((int)s, FIONREAD, &n) == 0 ? n : 0;
}
void enip_tcph_set_mms_sock_handle(u16) {}
void enip_tcph_set_mms_wnd_sock(u16) {}
u16 enip_tcph_get_mss_data() { return 1360; }
u16 enip_tcph_get_mms_wnd_size() { return 0; }

namespace {

// ---- The test MMSC -------------------------------------------------------------

struct Mmsc {
  pid_t pid = -1;
  u16 port = 0;
  std::string spool;

  bool Start(const char* post_status = nullptr) {
    char dir[] = "/tmp/mmscspoolXXXXXX";
    if (::mkdtemp(dir) == nullptr) return false;
    spool = dir;
    int out[2];
    if (::pipe(out) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      const std::string log = spool + "/log";
      if (post_status != nullptr)
        ::execlp("python3", "python3", MMSC_TOOL, "--spool", spool.c_str(), "--log", log.c_str(), "--post-status",
                 post_status, (char*)nullptr);
      else
        ::execlp("python3", "python3", MMSC_TOOL, "--spool", spool.c_str(), "--log", log.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char line[16] = {};
    for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    ::close(out[0]);
    port = (u16)std::atoi(line);
    return port != 0;
  }
  ~Mmsc() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (!spool.empty()) std::system(("rm -rf " + spool).c_str());
  }
  // The pushes handed over so far, as SMS user data, oldest first.
  std::vector<std::string> Pushes() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(spool.c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::strstr(e->d_name, ".ud") != nullptr && std::strstr(e->d_name, ".tmp") == nullptr)
          names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& n : names) {
      FILE* f = std::fopen((spool + "/" + n).c_str(), "r");
      if (f == nullptr) continue;
      std::string ud;
      for (unsigned b; std::fscanf(f, "%2x", &b) == 1;) ud += (char)b;
      std::fclose(f);
      out.push_back(ud);
    }
    return out;
  }
  std::string Log() const {
    std::string s;
    if (FILE* f = std::fopen((spool + "/log").c_str(), "r")) {
      char buf[512];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  }
};

// ---- The handset ---------------------------------------------------------------

struct Seen {
  t_OperationType op;
  u8 to;
  std::vector<u8> bytes;
};
std::vector<Seen> g_Seen;
// The network process's starts and stops of the data connection, not yet
// answered in the manager's place.
int g_StartsAsked, g_StopsAsked;

void Watch(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  if (to == PROCESS_MMSNET && rtk_IdentityProcess(m->s_Transmitter) == PROCESS_DCM) {
    g_Seen.push_back({m->v_OperationType, to, {}});
    return;
  }
  const u8 from = rtk_IdentityProcess(m->s_Transmitter);
  if (from == PROCESS_MMI && (to == PROCESS_MMS || to == PROCESS_MMSSM)) {
    g_Seen.push_back({m->v_OperationType, to, {}});
    return;
  }
  if (to != PROCESS_MMI && to != PROCESS_DCM && to != PROCESS_MMSMEDIA) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, to, std::vector<u8>(b, b + m->v_Length)});
  // The test answers the MMS context's start in the manager's place: the
  // real manager (no GPRS here) gets the request under an operation it
  // drops, so that its refusal does not race the test's confirmation.
  // The stop likewise (the real manager's refusal of a stop would keep the
  // network process deactivating).
  if (to == PROCESS_DCM &&
      (m->v_OperationType == MAPI_DCM_START_TRANSACTION_REQ || m->v_OperationType == MAPI_DCM_STOP_TRANSACTION_REQ)) {
    ++(m->v_OperationType == MAPI_DCM_START_TRANSACTION_REQ ? g_StartsAsked : g_StopsAsked);
    m->v_OperationType = k_Hidden;
  }
}

const Seen* Find(t_OperationType op, u8 to) {
  for (const Seen& s : g_Seen)
    if (s.op == op && s.to == to) return &s;
  return nullptr;
}

// Events of the engine's asynchronous store calls made by the test.
std::vector<std::pair<V3_EVENT_ID, MESSAGE_PARAM>> g_Events;
V3_ESTATUS Record(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
  g_Events.emplace_back(id, p);
  return V3_ENoError;
}
EVT_STRUCT g_Evt{Record, nullptr, nullptr, 0};

using mmstask::InMmsTask;
using mmstask::MakeDirectories;

bool StartEngine(harness::Handset& h) {
  h.Inject([] {
    g_Seen.clear();
    g_StartsAsked = g_StopsAsked = 0;
    p_RtkProcessTracePoint2 = Watch;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
                t_mmsctr_DummyReq{});
  });
  if (!h.RunUntil([] { return Find(MAPI_MMSCTR_DAL_INIT_REQ, PROCESS_MMI) != nullptr; }, 20'000'000'000ull))
    return false;
  InMmsTask(h, MakeDirectories, nullptr);
  return true;
}

std::string g_Server;
void WriteServer(void*) {
  wap1_1WriteEeprom(WAP_ID_HOME_URL, MMS_FIRST_PROFILE, reinterpret_cast<const u8*>(g_Server.c_str()));
}

// The network supervisor's registration, in its place.
void Registered(harness::Handset& h) {
  h.Inject([] {
    t_spn_AppiRegistrationInd r{};
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSNET), k_RegistrationInd, r);
  });
  h.RunFor(100'000'000);
}

// Runs the handset in steps of 5 ms of virtual time, raising the stack's
// events for the Linux sockets and confirming the data connection manager's
// start and stop in its place, until done() or `max_ns` have passed.
bool RunNetwork(harness::Handset& h, const std::function<bool()>& done, u64 max_ns) {
  const u64 end = h.Now() + max_ns;
  while (!done()) {
    if (h.Now() >= end) return false;
    h.RunFor(5'000'000);
    for (; g_StopsAsked > 0; --g_StopsAsked)
      h.Inject([] {
        t_dcm_MapiTransactionInfo c{};
        c.v_ApplicationId = PROCESS_MMSNET;
        rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_MMSNET),
                    MAPI_DCM_STOP_TRANSACTION_CNF, c);
      });
    for (; g_StartsAsked > 0; --g_StartsAsked)
      h.Inject([] {
        t_dcm_MapiStartTransactionCnf c{};
        c.v_ApplicationId = PROCESS_MMSNET;
        rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_MMSNET),
                    MAPI_DCM_START_TRANSACTION_CNF, c);
      });
    for (auto& [fd, st] : g_Socks) {
      if (!st.connecting || st.ended) continue;
      pollfd p{fd, (short)(st.connected ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 1);
      u8 ev = 0;
      if (!st.connected && (p.revents & (POLLOUT | POLLERR))) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        st.connected = err == 0;
        st.ended = err != 0;
        ev = err == 0 ? 5 : 6;
      } else if (st.connected && !st.ended && (p.revents & (POLLIN | POLLHUP))) {
        if (enip_tcph_sock_available(fd) > 0) {
          ev = 4;
        } else {
          st.ended = true;
          ev = 6;
        }
      }
      if (ev != 0)
        h.Inject([fd, ev] {
          t_tcpip_SockNotificationInd i{};
          i.v_SocketId = (u32)fd;
          i.v_Event = ev;
          rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPP), rtk_MakeIdentity(0, PROCESS_MMSNET),
                      IPSTACK_NOTIFICATION_IND, i);
        });
    }
  }
  return true;
}

// The confirmation `op` to the MMI with the engine's event `evt`, its status.
bool Reply(t_OperationType op, V3_EVENT_ID evt, t_mmsctr_TmEventCnf* out) {
  for (const Seen& s : g_Seen) {
    if (s.op != op || s.to != PROCESS_MMI || s.bytes.size() < sizeof(t_mmsctr_TmEventCnf)) continue;
    std::memcpy(out, s.bytes.data(), sizeof *out);
    if (out->v_EventId == evt) return true;
  }
  return false;
}

// What reached the MMI and the manager, for failure messages.
std::string Trail() {
  std::string s;
  char buf[64];
  for (const Seen& e : g_Seen) {
    std::snprintf(buf, sizeof buf, "%s 0x%04X (%zu)\n", e.to == PROCESS_DCM   ? "dcm"
                                  : e.to == PROCESS_MMI ? "mmi"
                                  : e.to == PROCESS_MMS ? "mmi>mms"
                                  : e.to == PROCESS_MMSSM ? "mmi>ssm"
                                                          : "dcm>net", (unsigned)e.op, e.bytes.size());
    s += buf;
  }
  return s;
}

// A stored body: its Content-Type (multipart/mixed) and one text part.
// The body A sends: one text part, or (set by a test) another.
std::string g_Body;
std::string Body() {
  if (!g_Body.empty()) return g_Body;
  std::string text;
  for (int i = 0; i < 600; ++i) text += (char)('a' + i % 26);
  std::string b("\x84\xa3\x01\x01\x84\x58\x83", 7);  // one part, header 1, data 600, text/plain
  return b + text;
}

MM_MESSAGE_ID g_Id = 0xFFFFFFFF;

void CreateOutgoing(void* pp_Subject) {
  g_Events.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlOutbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 16, 10, 0, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pToList = GetUcs2String("+1002/TYPE=PLMN");
  m.pSubject = GetUcs2String(pp_Subject != nullptr ? static_cast<const char*>(pp_Subject) : "Hello");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  if (MM_CreateMessageEntryAsync(&g_Evt, h) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}

void StoreBody(void*) {
  g_Events.clear();
  const std::string b = Body();
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = static_cast<MDword>(b.size());
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
  std::memcpy(d->pData, b.data(), b.size());
  if (MM_StoreMessageBodyAsync(g_Id, d, &g_Evt) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}

void ExpectNoBlockingReport(const harness::Handset& h) {
  for (u32 i = 0; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << h.Gd(i).v_Code;
}

// Handset A (booted, engine started, registered) stores a message to 1002
// and queues its send with the scheduler in the MMI's place; the MMS
// module's reply processing starts it when the scheduler grants it. The
// send's confirmation to the MMI, or null when none came.
// Powers the handset on, starts its engine, points it at the MMSC and
// registers it.
bool Ready(harness::Handset& h, const Mmsc& mmsc) {
  g_Server = "http://127.0.0.1:" + std::to_string(mmsc.port) + "/mms";
  if (!h.PowerOn()) return false;
  h.RunFor(3'000'000'000ull);
  if (!StartEngine(h)) return false;
  InMmsTask(h, WriteServer, nullptr);
  Registered(h);
  return true;
}

// An outgoing message to 1002 with its body; its id, or 0xFFFFFFFF.
MM_MESSAGE_ID StoreOutgoing(harness::Handset& h, const char* subject) {
  InMmsTask(h, CreateOutgoing, const_cast<char*>(subject));
  if (!h.RunUntil([] { return !g_Events.empty(); }, 10'000'000'000ull) || g_Events[0].first != V3_EBNX_FileOpDone)
    return 0xFFFFFFFF;
  g_Id = g_Events[0].second;
  InMmsTask(h, StoreBody, nullptr);
  if (!h.RunUntil([] { return !g_Events.empty(); }, 10'000'000'000ull) || g_Events[0].first != V3_EBNX_FileOpDone)
    return 0xFFFFFFFF;
  return g_Id;
}

bool SendFromA(harness::Handset& h, const Mmsc& mmsc, t_mmsctr_TmEventCnf* c) {
  if (!Ready(h, mmsc) || StoreOutgoing(h, nullptr) == 0xFFFFFFFF) return false;

  g_Seen.clear();
  h.Inject([] {
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
    if (st == ar_mmssm_Init) mmssm2_40SemSendListInitReq();
    mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, g_Id, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
  });
  const t_OperationType cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ);
  return RunNetwork(
      h, [&] { return Reply(cnf, V3_EBNX_NetworkOpDone, c) || Reply(cnf, V3_EBNX_OpError, c); },
      200'000'000'000ull);
}

TEST(MmsToTheMmsc, TheBootedHandsetsSendReachesTheMmscAndIsPushedTo1002) {
  Mmsc mmsc;
  ASSERT_TRUE(mmsc.Start()) << "the test MMSC did not start";
  harness::Handset h;
  t_mmsctr_TmEventCnf c{};
  ASSERT_TRUE(SendFromA(h, mmsc, &c)) << "no end of the send\n" << Trail() << mmsc.Log();
  EXPECT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << " param " << c.v_MessageParam << "\n"
                                                << Trail() << mmsc.Log();
  EXPECT_NE(Find(MAPI_MMSSM_START_SEND_IND, PROCESS_MMI), nullptr) << "the scheduler granted the send";
  EXPECT_NE(Find(MAPI_DCM_START_TRANSACTION_REQ, PROCESS_DCM), nullptr) << "the data connection was asked for";

  const std::string log = mmsc.Log();
  EXPECT_NE(log.find("m-send-req"), std::string::npos) << log;
  EXPECT_NE(log.find("to ['1002']"), std::string::npos) << log;
  const std::vector<std::string> pushes = mmsc.Pushes();
  ASSERT_EQ(pushes.size(), 1u) << log;
  EXPECT_EQ(pushes[0].substr(0, 7), std::string("\x06\x05\x04\x0b\x84\x23\xf0", 7));

  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ExpectNoBlockingReport(h);
}

// The MMSC answers the send's POST with HTTP 500: the send ends in an
// error and the MMS module keeps the user information of its status.
TEST(MmsToTheMmsc, ASendAnswered500EndsInTheUserInformationOfItsStatus) {
  Mmsc mmsc;
  ASSERT_TRUE(mmsc.Start("500")) << "the test MMSC did not start";
  harness::Handset h;
  t_mmsctr_TmEventCnf c{};
  ASSERT_TRUE(SendFromA(h, mmsc, &c)) << "no end of the send\n" << Trail() << mmsc.Log();
  EXPECT_EQ(c.v_EventId, V3_EBNX_OpError) << "param " << c.v_MessageParam << "\n" << Trail() << mmsc.Log();
  // The engine's status rides in the event's parameter.
  const auto status = static_cast<u16>(c.v_MessageParam & 0x7FF);  // the status bits of an error event
  EXPECT_EQ(status, 910) << "server error";
  EXPECT_NE(mmsc.Log().find("answered 500"), std::string::npos) << mmsc.Log();
  EXPECT_TRUE(mmsc.Pushes().empty()) << "nothing stored, nothing pushed";
  const u8 expected = 27;  // unable to process the request
  EXPECT_EQ(mms3_118GetMmsGeneralInformation(status), expected);
  ASSERT_TRUE(h.RunUntil([] { return Find(MAPI_MMSCTR_GENERAL_INFORMATION_IND, PROCESS_MMI) != nullptr; },
                         5'000'000'000ull))
      << Trail();
  t_mms_general_information_ind info{};
  std::memcpy(&info, Find(MAPI_MMSCTR_GENERAL_INFORMATION_IND, PROCESS_MMI)->bytes.data(), sizeof info);
  EXPECT_EQ(info.v_GeneralInformationType, expected) << "status " << status;
  EXPECT_EQ(info.v_MessageId, g_Id);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ExpectNoBlockingReport(h);
}

// ---- The handset with its card, on the virtual cell --------------------------

// The rig's watch beside the cell fixture's own recording.
void (*g_CellCapture)(t_MsgHeader*) = nullptr;
void WatchToo(t_MsgHeader* m) {
  Watch(m);
  if (g_CellCapture != nullptr) g_CellCapture(m);
}

class MmscOnTheHandsetWithACard : public handsetcell::OnCell {
 protected:
  // Registered with the built-in card, the idle screen up, the engine
  // started (by the phonebook's load, as on every boot), its server the
  // MMSC.
  void Boot(const Mmsc& mmsc) {
    Start(hostsim::DefaultProfile());
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(AwaitSent(PROCESS_MMS, PROCESS_MMI, MAPI_MMSCTR_DAL_INIT_REQ, 30 * kSecond)) << "the engine's start";
    handset->Inject([] {
      g_Seen.clear();
      g_StartsAsked = g_StopsAsked = 0;
      g_CellCapture = p_RtkProcessTracePoint2;
      p_RtkProcessTracePoint2 = WatchToo;
    });
    mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
    g_Server = "http://127.0.0.1:" + std::to_string(mmsc.port) + "/mms";
    mmstask::InMmsTask(*handset, WriteServer, nullptr);
    ::Registered(*handset);
  }
  void TearDown() override {
    OnCell::TearDown();  // the trace point as before the boot
    g_CellCapture = nullptr;
  }
  void Keys(const std::vector<const char*>& keys) {
    for (const char* name : keys) {
      handset->Inject([] { v_din_LcdState = 1; });  // a key in the dark is swallowed
      harness::Key k;
      ASSERT_TRUE(harness::KeyByName(name, &k)) << name;
      ASSERT_TRUE(handset->PressKey(k)) << name;
      handset->RunFor(kSecond / 5);
    }
  }
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  static constexpr u64 kSecond = handsetcell::kSecond;
};

// On the MMS main menu of the booted handset a send is queued (the
// scheduler in the editor's place) and the MMSC answers its POST 500: the
// user information of the status comes up as the result box over the
// menu ("Information", "Unable to process request", "Back"), and after its
// two seconds the menu is back as it was, the information cleared.
TEST_F(MmscOnTheHandsetWithACard, ASendAnswered500ShowsItsPopUpOverTheMenuAndTheMenuComesBack) {
  Mmsc mmsc;
  ASSERT_TRUE(mmsc.Start("500")) << "the test MMSC did not start";
  Boot(mmsc);
  if (HasFatalFailure()) return;
  const MM_MESSAGE_ID id = StoreOutgoing(*handset, "Refused");
  ASSERT_NE(id, 0xFFFFFFFFu);

  Keys({"LSK", "5", "DOWN", "SEND"});  // Messages, Multimedia messages
  ASSERT_TRUE(handset->RunUntil([] { return Title() == "MMS Main menu"; }, 5 * kSecond)) << Title();
  handset->RunFor(kSecond / 2);
  const std::vector<u16> menu = handset->Screen();
  const u8 waiting = gs_look.s_me.v_State;  // the menu's list waits for a key
  EXPECT_EQ(handset->ExpectScreen(std::string(MMS_GOLDEN_DIR) + "/mms-main-menu.png"), "") << "the menu as keys open it";

  g_Seen.clear();
  handset->Inject([] {
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
    if (st == ar_mmssm_Init) mmssm2_40SemSendListInitReq();
    mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, g_Id, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
  });
  const t_OperationType cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ);
  t_mmsctr_TmEventCnf c{};
  ASSERT_TRUE(RunNetwork(
      *handset, [&] { return Reply(cnf, V3_EBNX_NetworkOpDone, &c) || Reply(cnf, V3_EBNX_OpError, &c); },
      200'000'000'000ull))
      << "no end of the send\n" << Trail() << mmsc.Log();
  EXPECT_EQ(c.v_EventId, V3_EBNX_OpError) << Trail() << mmsc.Log();
  EXPECT_EQ(c.v_MessageParam & 0x7FF, 910u) << "server error";
  EXPECT_NE(mmsc.Log().find("answered 500"), std::string::npos) << mmsc.Log();

  const auto box = [] { return lkflow::WaitsIn(mcc_mms_general_information_display_error_msg_report); };
  ASSERT_TRUE(handset->RunUntil(box, 5 * kSecond)) << "no pop-up\n" << Trail();
  const Seen* info = Find(MAPI_MMSCTR_GENERAL_INFORMATION_IND, PROCESS_MMI);
  ASSERT_NE(info, nullptr) << Trail();
  t_mms_general_information_ind ind{};
  std::memcpy(&ind, info->bytes.data(), sizeof ind);
  EXPECT_EQ(ind.v_GeneralInformationType, 27) << "unable to process the request";
  EXPECT_EQ(ind.v_MessageId, id);
  EXPECT_STREQ(ga_MmsInfoTitle, "Information");
  EXPECT_STREQ(ga_MmsInfoBody, "Unable to process request") << "the text of information 27";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(std::string(MMSCTR_GOLDEN_DIR) + "/mmsc-500-popup.png"), "");

  ASSERT_TRUE(handset->RunUntil([&] { return !box(); }, 5 * kSecond)) << "the pop-up stays";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, waiting);
  EXPECT_EQ(Title(), "MMS Main menu");
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_EQ(DspList.NumberOfList, 6);
  EXPECT_TRUE(handset->Screen() == menu) << "the menu as it was";
  EXPECT_EQ(gv_GeneralInformation, 0);

  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_TRUE(handset->Gd(i).v_Level != DIN_GD_BLOCKING || handsetcell::ExpectedGd(handset->Gd(i).v_Code))
        << std::hex << handset->Gd(i).v_Code;
}

// The send confirmations that reached the MMI: message id and event.
std::vector<std::pair<MM_MESSAGE_ID, V3_EVENT_ID>> SendEnds() {
  std::vector<std::pair<MM_MESSAGE_ID, V3_EVENT_ID>> out;
  for (const Seen& e : g_Seen) {
    if (e.op != mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ) || e.to != PROCESS_MMI ||
        e.bytes.size() < sizeof(t_mmsctr_TmEventCnf))
      continue;
    t_mmsctr_TmEventCnf c{};
    std::memcpy(&c, e.bytes.data(), sizeof c);
    out.emplace_back(c.v_MessageId, c.v_EventId);
  }
  return out;
}

// The subjects of the m-send-req the MMSC stored, in its order, and the
// connections it saw opened.
std::vector<std::string> PostedSubjects(const std::string& log, int* connections) {
  std::vector<std::string> out;
  *connections = 0;
  for (size_t at = 0, nl; (nl = log.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = log.substr(at, nl - at);
    if (line.find("connection ") != std::string::npos && line.find(" opened at ") != std::string::npos) ++*connections;
    const size_t k = line.find("subject '");
    if (line.find("m-send-req") != std::string::npos && k != std::string::npos)
      out.push_back(line.substr(k + 9, line.rfind('\'') - k - 9));
  }
  return out;
}

// Three sends queued with the scheduler in the MMI's place reach the MMSC
// one connection after the other in queue order; with the second cancelled
// while the first runs, only the other two are posted.
TEST(MmsToTheMmsc, QueuedSendsArePostedOneAtATimeInQueueOrder) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "second cancelled" : "all three");
    Mmsc mmsc;
    ASSERT_TRUE(mmsc.Start()) << "the test MMSC did not start";
    harness::Handset h;
    ASSERT_TRUE(Ready(h, mmsc));
    static MM_MESSAGE_ID ids[3];
    const char* const subjects[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
      ids[i] = StoreOutgoing(h, subjects[i]);
      ASSERT_NE(ids[i], 0xFFFFFFFFu);
    }
    g_Seen.clear();
    g_Open = g_MostOpen = 0;
    h.Inject([] {
      const t_OperationDescriptor* st = nullptr;
      Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
      if (st == ar_mmssm_Init) mmssm2_40SemSendListInitReq();
      for (MM_MESSAGE_ID id : ids)
        mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, id, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
    });
    bool cancelled = false;
    const size_t want = cancel ? 2 : 3;
    ASSERT_TRUE(RunNetwork(
        h,
        [&] {
          if (cancel && !cancelled && g_Open > 0) {
            // The first send's connection is asked for: the second is cancelled.
            h.Inject([] { mmssm2_43SemCancelSessionReq(PROCESS_MMI, PROCESS_MMSSM, ids[1]); });
            cancelled = true;
          }
          return SendEnds().size() >= want;
        },
        300'000'000'000ull))
        << Trail() << mmsc.Log();
    EXPECT_EQ(cancelled, cancel);
    h.RunFor(2'000'000'000ull);  // nothing further starts
    std::vector<std::pair<MM_MESSAGE_ID, V3_EVENT_ID>> expected;
    for (int i = 0; i < 3; ++i)
      if (!cancel || i != 1) expected.emplace_back(ids[i], V3_EBNX_NetworkOpDone);
    EXPECT_EQ(SendEnds(), expected);
    EXPECT_EQ(g_MostOpen, 1) << "never two connections at once";
    int connections = 0;
    const std::vector<std::string> posted = PostedSubjects(mmsc.Log(), &connections);
    EXPECT_EQ(posted, cancel ? (std::vector<std::string>{"first", "third"})
                             : (std::vector<std::string>{"first", "second", "third"}))
        << mmsc.Log();
    EXPECT_EQ(connections, static_cast<int>(want)) << "one connection per post\n" << mmsc.Log();
    h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
    h.RunFor(10'000'000);
    ExpectNoBlockingReport(h);
  }
}

// What B's store holds of the retrieved message.
struct Held {
  MDword messages = 0;
  int location = -1;
  std::string subject, body;
};
Held g_Held;
MM_MESSAGE_ID g_Retrieved = 0xFFFFFFFF;

void LookAtB(void*) {
  g_Held = Held{};
  MM_GetNumberOfMessages(&g_Held.messages);
  MM_S_MESSAGE_HEADER* hd = nullptr;
  if (MM_RetrieveMessageHeader(g_Retrieved, &hd) == V3_ENoError && hd != nullptr) {
    g_Held.location = hd->location;
    for (const UCS2* p = hd->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p) g_Held.subject += (char)*p;
    hd->memHdr.freeFunc(hd);
  }
  static MByte buf[65536];
  MDword size = sizeof buf;
  if (MM_RetrieveMessageBody(g_Retrieved, buf, &size) == V3_ENoError && size <= sizeof buf)
    g_Held.body.assign(reinterpret_cast<const char*>(buf), size);
}

// The exchanges as a text2pcap dump (each request and answer one packet to
// port 80); tshark's MMSE rows: the malformed mark, then the message type.
// With vp_Field, each row ends with that field's values too.
std::vector<std::string> MmseRows(const std::string& vp_Field = "") {
  std::string dump;
  char cell[24];
  for (const auto& [request, answer] : g_Exchanges)
    for (const std::string* d : {&request, &answer}) {
      for (size_t i = 0; i < d->size(); i += 16) {
        std::snprintf(cell, sizeof cell, "%06zx", i);
        dump += cell;
        for (size_t k = i; k < std::min(d->size(), i + 16); ++k) {
          std::snprintf(cell, sizeof cell, " %02x", (u8)(*d)[k]);
          dump += cell;
        }
        dump += "\n";
      }
      dump += "\n";
    }
  char dir[] = "/tmp/mmsc_tshark_XXXXXX";
  if (::mkdtemp(dir) == nullptr) return {};
  const std::string txt = std::string(dir) + "/p.txt", pcap = std::string(dir) + "/p.pcap";
  if (FILE* f = std::fopen(txt.c_str(), "w")) {
    std::fputs(dump.c_str(), f);
    std::fclose(f);
  }
  const std::string out = fixture::Shell("text2pcap -q -T 40000,80 " + txt + " " + pcap +
                                         " >/dev/null 2>&1 && tshark -r " + pcap +
                                         " -Y mmse -T fields -E 'separator=|' -e _ws.malformed -e mmse.message_type" +
                                         (vp_Field.empty() ? "" : " -e " + vp_Field) + " 2>/dev/null");
  std::system((std::string("rm -rf ") + dir).c_str());
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) rows.push_back(out.substr(at, nl - at));
  return rows;
}

std::string s_Noti;

// A's message reaches B: the push (as the SMS supervisor passes on a push
// that came in one SMS) makes B retrieve it from the MMSC, and B's store
// holds it; B's notification answer or acknowledgement reaches the MMSC.
// One picture part of a file Pillow wrote, with its well-known content type.
std::string PictureBody(const std::string& file, char vp_Type) {
  std::string png;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) png.append(buf, n);
    std::fclose(f);
  }
  if (png.empty()) return "";
  std::string len;  // uintvar
  for (u32 v = u32(png.size()), last = 1; ; v >>= 7, last = 0) {
    len.insert(len.begin(), char((v & 0x7F) | (last ? 0 : 0x80)));
    if (v < 0x80) break;
  }
  return std::string("\x84\xa3\x01\x01", 4) + len + vp_Type + png;
}

// B retrieves what A sent and plays it: the text body, and pictures of
// Pillow's (a PNG shown, a GIF 321 pixels wide shown as the decoding-error
// picture); each played panel against its golden.
struct t_Played {
  const char* name;
  const char* file;  // of mmspics.py; none for the text
  char type;         // well-known content type with its top bit
  const char* sound = nullptr;  // a sound part instead: its content type
};
// A MIDI file of one note, and an AMR header with one empty frame.
const std::string kMidi("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\0\0\xff\x2f\0", 34);
const std::string kAmr("#!AMR\n\x7c", 7);
// One sound part with its content type as a text.
std::string SoundBody(const std::string& ctype, const std::string& data) {
  return std::string("\x84\xa3\x01", 3) + char(ctype.size() + 1) + char(data.size()) + ctype + '\0' + data;
}
class MmsToTheMmscPlayed : public ::testing::TestWithParam<t_Played> {};
INSTANTIATE_TEST_SUITE_P(Bodies, MmsToTheMmscPlayed,
                         ::testing::Values(t_Played{"text", nullptr, 0}, t_Played{"picture", "p.png", '\xa0'},
                                           t_Played{"wide", "strip.gif", '\x9d'},
                                           t_Played{"midi", nullptr, 0, "audio/midi"},
                                           t_Played{"amr", nullptr, 0, "audio/amr"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_P(MmsToTheMmscPlayed, HandsetBRetrievesTheMessageAfterThePushAndPlaysIt) {
  g_Body.clear();
  const bool vl_Midi = GetParam().sound != nullptr && std::string(GetParam().sound) == "audio/midi";
  if (GetParam().sound != nullptr) g_Body = SoundBody(GetParam().sound, vl_Midi ? kMidi : kAmr);
  if (GetParam().file != nullptr) {
    const std::string dir = "/tmp/mmsc-pics-" + std::to_string(getpid());
    const std::string run = std::string(" ") + MMSDAL_PICS + " " + dir + " 2>&1";
    fixture::Shell("mkdir -p " + dir + " && (python3" + run + " || /usr/bin/python3" + run + ")");
    g_Body = PictureBody(dir + "/" + GetParam().file, GetParam().type);
    fixture::Shell("rm -rf " + dir);
    if (g_Body.empty()) GTEST_SKIP() << "python3 with Pillow not installed";
  }
  Mmsc mmsc;
  ASSERT_TRUE(mmsc.Start()) << "the test MMSC did not start";
  g_Exchanges.clear();
  {
    harness::Handset a;
    t_mmsctr_TmEventCnf c{};
    ASSERT_TRUE(SendFromA(a, mmsc, &c)) << Trail() << mmsc.Log();
    ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << mmsc.Log();
    a.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
    a.RunFor(10'000'000);
  }
  const std::vector<std::string> pushes = mmsc.Pushes();
  ASSERT_EQ(pushes.size(), 1u);
  const std::string& ud = pushes[0];
  const size_t w = 1 + (u8)ud[0];
  ASSERT_GT(ud.size(), w + 3 + (u8)ud[w + 2]);
  s_Noti.clear();
  s_Noti = ud.substr(w + 3 + (u8)ud[w + 2]);
  ASSERT_LE(s_Noti.size(), size_t{SPM_WAP_DATA});

  harness::Handset b;
  ASSERT_TRUE(b.PowerOn());
  b.RunFor(3'000'000'000ull);
  ASSERT_TRUE(StartEngine(b));
  InMmsTask(b, WriteServer, nullptr);
  Registered(b);
  g_Seen.clear();
  b.Inject([] {
    t_spm_AppiReceiveMsgWapInd i{};
    i.v_LengthWap = (u8)s_Noti.size();
    std::memcpy(i.a_DataWap, s_Noti.data(), s_Noti.size());
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_MMS), APPI_SMS_RECEIVE_MSG_WAP_IND, i);
  });
  // The controller hands the whole notification to the MMI (for the master).
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  ASSERT_TRUE(b.RunUntil([handed] { return Find(handed, PROCESS_MMI) != nullptr; }, 30'000'000'000ull)) << Trail();
  t_mms_mm_msg_cnf n{};
  std::memcpy(&n, Find(handed, PROCESS_MMI)->bytes.data(), sizeof n);
  EXPECT_EQ(n.v_MsgProcess, MMS_MM_MSG_PROCESS_SEND_NOTI);
  EXPECT_EQ(n.v_DataSize, s_Noti.size());
  // No master takes it over: the controller gives it to the handset's own
  // engine; from there the scheduler, the MMS module and the engine run the
  // retrieval.
  const t_OperationType cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ);
  t_mmsctr_TmEventCnf c{};
  const bool ended = RunNetwork(
      b, [&] { return Reply(cnf, V3_EBNX_NetworkOpDone, &c) || Reply(cnf, V3_EBNX_OpError, &c); },
      300'000'000'000ull);
  ASSERT_TRUE(ended) << "no end of the retrieval\n" << Trail() << mmsc.Log();
  EXPECT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << " param " << c.v_MessageParam << "\n"
                                                << Trail() << mmsc.Log();
  // The answer to the server goes after the retrieval.
  RunNetwork(b, [&] { return mmsc.Log().find("m-acknowledge-ind") != std::string::npos ||
                             mmsc.Log().find("m-notifyresp-ind") != std::string::npos; },
             60'000'000'000ull);
  const std::string log = mmsc.Log();
  EXPECT_NE(log.find("message 00000001 retrieved"), std::string::npos) << log;
  EXPECT_TRUE(log.find("m-notifyresp-ind") != std::string::npos || log.find("m-acknowledge-ind") != std::string::npos)
      << log;

  // Every exchange as tshark reads it: send, confirmation, notification
  // answer, retrieval, acknowledgement; nothing malformed.
  if (fixture::Have("tshark") && fixture::Have("text2pcap")) {
    EXPECT_EQ(MmseRows(), (std::vector<std::string>{"|0x80", "|0x81", "|0x83", "|0x84", "|0x85"}));
    // The retrieval's part as the handset has it.
    const char* vl_Part = GetParam().sound != nullptr ? GetParam().sound
                          : GetParam().file == nullptr ? "text/plain"
                          : GetParam().type == '\xa0' ? "image/png"
                                                       : "image/gif";
    std::string retrieved;
    for (const std::string& r : MmseRows("wsp.header.content_type"))
      if (r.rfind("|0x84|", 0) == 0) retrieved = r;
    EXPECT_NE(retrieved.find(vl_Part), std::string::npos) << retrieved;
  } else {
    std::printf("[ skipped  ] the tshark check: tshark or text2pcap not installed\n");
  }

  g_Retrieved = c.v_MessageId;
  InMmsTask(b, LookAtB, nullptr);
  EXPECT_EQ(g_Held.messages, 1u);
  EXPECT_EQ(g_Held.location, EMlInbox);
  EXPECT_EQ(g_Held.subject, "Hello");
  EXPECT_EQ(g_Held.body, Body()) << "the body as A stored it";

  // B plays it: the play confirmed, then the viewer's start as the MMS
  // module gives it (display bit, resume, play mode) draws the slide's text
  // and the title bar of one slide on the panel.
  static t_MMIEventStruct play{};
  play = {};
  play.v_MMIEventType = MMI_EV_PLAY_MSG;
  play.v_InMessageId = g_Retrieved;
  g_Seen.clear();
  b.Inject([] {
    std::snprintf(ga_MmsMsgTitle, sizeof ga_MmsMsgTitle, "Hello");
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ,
                t_mmsctr_HandleReq{{}, &play});
  });
  const t_OperationType played = mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ);
  ASSERT_TRUE(b.RunUntil([played] { return Find(played, PROCESS_MMI) != nullptr; }, 20'000'000'000ull)) << Trail();
  t_mmsctr_EventCnf pc{};
  std::memcpy(&pc, Find(played, PROCESS_MMI)->bytes.data(), sizeof pc);
  EXPECT_EQ(pc.v_EventId, V3_EBNX_FileOpDone) << "param " << pc.v_MessageParam;
  b.Inject([] {
    gv_MmsMsgStatus |= 0x2;
    for (V3_EVENT_ID e : {V3_EBNX_Resume, V3_EBNX_PlayMode})
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_POST_MSG,
                  t_mmsctr_DalPostMsg{{}, e, 0, 0, nullptr});
  });
  b.RunFor(3'000'000'000ull);
  const std::vector<u16> panel = b.Screen();
  auto shown = [&](u8 icon) {
    const IconTable_t* i = mms1_00MmsIcon(icon);
    for (int r = 0; r < i->height; ++r)
      for (int k = 0; k < i->width; ++k) {
        const u16 px = u16(i->bitmap[2 * (r * i->width + k)] | i->bitmap[2 * (r * i->width + k) + 1] << 8);
        if (px != 0xFFFF && panel[size_t((i->y + r) * 128 + i->x + k)] != px) return false;
      }
    return true;
  };
  EXPECT_TRUE(shown(ICON_MMS_ARROW_LEFT_OFF) && shown(ICON_MMS_ARROW_RIGHT_OFF)) << "one slide: both arrows off";
  std::map<u16, int> colours;
  for (int y = 21; y <= 110; ++y)
    for (int x = 0; x < 124; ++x) ++colours[panel[size_t(y * 128 + x)]];
  if (GetParam().sound == nullptr) {
    EXPECT_GE(colours.size(), 2u) << "the slide's text or picture in the client area";
  }
  EXPECT_EQ(gv_NumSlide, 1);
  EXPECT_EQ(gv_TotalSlide, 1);
  if (GetParam().sound != nullptr) {
    // The MIDI sound goes to the melody process as given; the AMR one is
    // told to the MMI once as not supported.
    const Seen* req = Find(MMSMEDIA_PLAY_MELODY_REQ, PROCESS_MMSMEDIA);
    ASSERT_NE(req, nullptr) << Trail();
    t_mmsmedia_play_melody_req r{};
    std::memcpy(&r, req->bytes.data(), sizeof r);
    EXPECT_EQ(r.v_MelodyFormat, vl_Midi ? MMSMEDIA_FORMAT_MIDI : MMSMEDIA_FORMAT_AMR);
    EXPECT_EQ(r.v_DataLength, (vl_Midi ? kMidi : kAmr).size());
    size_t told = 0;
    for (const Seen& x : g_Seen) told += x.op == MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND && x.to == PROCESS_MMI;
    EXPECT_EQ(told, vl_Midi ? 0u : 1u);
  } else {
    EXPECT_EQ(b.ExpectScreen(std::string(MMSCTR_GOLDEN_DIR) + "/mmsc-played-" + GetParam().name + ".png"), "")
        << "the played message";
  }

  b.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  b.RunFor(10'000'000);
  ExpectNoBlockingReport(b);
  g_Body.clear();
}

// ---- The master processor ------------------------------------------------------

using duallink::Be16;
using duallink::Link;

// The header record a master writes (little-endian words, UTF-8 texts):
// a message of its outbox, or a notification of its inbox (transaction id,
// sender, location, whether its answer is pending).
struct Fields {
  u8 location = EMlOutbox;
  std::string tid, from, to, subject, url;
  u32 size = 0;
  u8 pendingAck = 0;
};
std::string HeaderRecord(const Fields& f) {
  std::string b;
  const auto Byte = [&b](u8 v) { b += static_cast<char>(v); };
  const auto Dword = [&b](u32 v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  const auto Text = [&](const std::string& t) {
    Dword(static_cast<u32>(t.size()));
    b += t;
  };
  const auto Time = [&] { Byte(0), Dword(0); };
  Byte(EMtMms), Time(), Byte(f.location), Dword(0), Byte(1), Byte(1), Dword(0);
  Text(f.tid), Text(""), Byte(0), Dword(0x12), Byte(0), Byte(0), Dword(f.size), Time(), Byte(0);
  Text(f.from), Text(f.to), Text(""), Text(""), Text(f.subject), Text(f.url);
  Byte(0), Byte(f.pendingAck), Byte(0), Time(), Time(), Text(""), Byte(0), Time(), Dword(0), Dword(0);
  return b;
}

// A text of a notification from `from` up to its NUL.
std::string NotiText(const std::string& pdu, size_t from) {
  if (from >= pdu.size()) return {};
  return pdu.substr(from, pdu.find('\0', from) - from);
}

// A stored body of one text part of n octets (multipart/mixed).
std::string TextBody(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  std::string len;  // uintvar
  for (size_t v = n; ; v >>= 7) {
    len.insert(len.begin(), static_cast<char>((v & 0x7F) | (len.empty() ? 0 : 0x80)));
    if (v < 0x80) break;
  }
  return std::string("\x84\xa3\x01\x01", 4) + len + "\x83" + text;
}

// The master's side over the dual-port RAM while the network runs.
struct TheMaster {
  harness::Handset& h;
  hostdpram::Master& m;
  std::vector<hostdpram::Message> seen;  // every S2M message, in order

  void Drain() {
    for (hostdpram::Message& r : m.TakeReceived()) seen.push_back(std::move(r));
  }
  // The index of the first message of this code from `from`.
  bool Seek(u16 code, size_t from, size_t* index) {
    Drain();
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].IpcCode() == code) return *index = i, true;
    return false;
  }
  // The slave's next message of this code from `*at` (then past it).
  const hostdpram::Message* Next(u16 code, size_t* at, u64 ns = 60'000'000'000ull) {
    size_t i = 0;
    if (!RunNetwork(h, [&] { return Seek(code, *at, &i); }, ns)) return nullptr;
    *at = i + 1;
    return &seen[i];
  }
  // The data in frames, each next one after the slave's 9210; the slave's
  // answer (code + 1 or + 2), 0 for none.
  u16 Save(u16 code, const std::string& data, size_t* at) {
    const u16 total = static_cast<u16>((data.size() + 2047) / 2048);
    for (u16 f = 1; f <= total; ++f) {
      m.Send(Link(code, 0, f, total, data.substr((f - 1u) * 2048, 2048)));
      if (f < total && Next(9210, at) == nullptr) return 0;
    }
    size_t i = 0;
    const auto answer = [&] { return Seek(code + 1, *at, &i) || Seek(code + 2, *at, &i); };
    if (!RunNetwork(h, answer, 20'000'000'000ull)) return 0;
    *at = i + 1;
    return seen[i].IpcCode();
  }
  // Frames from the slave (2072-byte messages) joined, each answered 9209.
  std::string Take(u16 code, size_t* at, std::vector<u16>* sizes) {
    std::string all;
    while (const hostdpram::Message* r = Next(code, at)) {
      EXPECT_EQ(r->Len(), 2072);
      const u16 size = Be16(r->bytes, 18), cur = Be16(r->bytes, 20), tot = Be16(r->bytes, 22);
      EXPECT_EQ(cur, sizes->size() + 1);
      sizes->push_back(size);
      all.append(r->bytes.begin() + 24, r->bytes.begin() + 24 + size);
      if (cur >= tot) break;
      m.Send(Link(9209, 0));
    }
    return all;
  }
};

// The master hands over a message (a 5,000-byte header and a 30 KB body in
// frames) and has it sent: the scheduler's start reaches the MMS module,
// which starts the send; the MMSC stores the m-send-req with the master's
// recipient, subject and part and the master hears 9091. The master then
// saves the MMSC's notification and asks for its retrieval: the message
// comes back to it as header and body frames.
TEST(MmsToTheMmsc, TheMastersSendReachesTheMmscAndItsRetrievalComesBackInFrames) {
  Mmsc mmsc;
  ASSERT_TRUE(mmsc.Start()) << "the test MMSC did not start";
  g_Exchanges.clear();
  harness::Handset h;
  ASSERT_TRUE(Ready(h, mmsc));
  ASSERT_TRUE(h.RunUntil([&] { return h.Master().Initialised(); }, 5'000'000'000ull));
  TheMaster master{h, h.Master(), {}};
  master.Drain();
  size_t at = master.seen.size();
  const t_OperationDescriptor* st = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
  EXPECT_EQ(st, ar_mmssm_Idle) << "the MMS module opened the scheduler's list at the engine's start";
  master.m.Send(Link(9208, 0));  // frame mode on
  h.RunFor(1'000'000'000ull);
  ASSERT_TRUE(gb_MmsDpram);

  const std::string subject = std::string(4900, 's') + " from the master";
  Fields out;
  out.to = "+1002/TYPE=PLMN";
  out.subject = subject;
  const std::string header = HeaderRecord(out);
  ASSERT_GT(header.size(), 4096u);
  ASSERT_EQ(master.Save(9040, header, &at), 9041) << Trail();
  const u32 id = gv_ImportMsgID;
  const std::string body = TextBody(30 * 1024 - 10);
  ASSERT_GT(body.size(), 14u * 2048);
  ASSERT_EQ(master.Save(9060, body, &at), 9061) << Trail();

  g_Seen.clear();
  master.m.Send(Link(9090, 0));
  size_t sendAt = at;
  const hostdpram::Message* sent = master.Next(9091, &sendAt, 200'000'000'000ull);
  ASSERT_NE(sent, nullptr) << Trail() << mmsc.Log();
  EXPECT_EQ(sent->Len(), 20);
  EXPECT_EQ(Be16(sent->bytes, 16), MMS_MM_MSG_PROCESS_S2M_SEND_CNF);
  EXPECT_EQ(Be16(sent->bytes, 18), 0);
  std::vector<u16> gprs;  // the GPRS-use indications before the answer
  for (size_t i = at; i < sendAt; ++i) {
    EXPECT_NE(master.seen[i].IpcCode(), 9092);
    if (master.seen[i].IpcCode() == 9211) gprs.push_back(Be16(master.seen[i].bytes, 18));
  }
  EXPECT_EQ(gprs, std::vector<u16>{1}) << "GPRS in use for the send";
  at = sendAt;
  EXPECT_NE(Find(MAPI_MMSSM_START_SEND_IND, PROCESS_MMI), nullptr) << "the scheduler granted the send";
  EXPECT_EQ(mmssm2_2GetSessionListStatus(id, nullptr), 0) << "the session ended";

  const std::string log = mmsc.Log();
  EXPECT_NE(log.find("m-send-req"), std::string::npos) << log;
  EXPECT_NE(log.find("to ['1002']"), std::string::npos) << log;
  EXPECT_NE(log.find(subject), std::string::npos) << "the master's subject";
  // The push (in several SMS: the subject rides in it) joined; the master
  // saves its notification as a header record.
  // Each segment: its header (ports, then reference, count and number).
  std::vector<std::string> segments = mmsc.Pushes();
  const std::string udh("\x0b\x05\x04\x0b\x84\x23\xf0\x00\x03", 9);
  for (const std::string& ud : segments) ASSERT_EQ(ud.substr(0, 9), udh);
  std::sort(segments.begin(), segments.end(),
            [](const std::string& a, const std::string& b) { return (u8)a[11] < (u8)b[11]; });
  std::string push;
  for (const std::string& ud : segments) push += ud.substr(12);
  ASSERT_GT(push.size(), 3u + (u8)push[2]) << log;
  const std::string noti = push.substr(3 + (u8)push[2]);
  Fields in;
  in.location = EMlInbox;
  ASSERT_EQ(noti.substr(0, 3), "\x8c\x82\x98");  // m-notification-ind, its transaction id first
  in.tid = NotiText(noti, 3);
  in.url = NotiText(noti, noti.find("http://"));
  in.size = 40'000;  // no subject, sender or recipient: those come from the MMSC
  in.pendingAck = 0;  // answered already: a deferred retrieval (a GET)
  ASSERT_EQ(in.url.substr(0, 7), "http://") << in.url;
  ASSERT_EQ(master.Save(9020, HeaderRecord(in), &at), 9021) << Trail();
  g_Seen.clear();
  master.m.Send(Link(9080, 0));
  std::vector<u16> sizes;
  const std::string back = master.Take(9050, &at, &sizes);
  ASSERT_EQ(sizes.size(), 3u) << Trail() << mmsc.Log();
  EXPECT_EQ(sizes.back(), back.size() - 4096);
  EXPECT_NE(back.find(subject), std::string::npos) << "the MMSC's subject";
  EXPECT_NE(back.find("+1002"), std::string::npos) << "the recipient";
  EXPECT_NE(back.find("+1000"), std::string::npos) << "the MMSC's sender";
  EXPECT_NE(Find(MAPI_MMSSM_START_RETRIEVE_IND, PROCESS_MMI), nullptr) << "the scheduler granted the retrieval";
  master.m.Send(Link(9051, 0));
  sizes.clear();
  const std::string got = master.Take(9070, &at, &sizes);
  EXPECT_EQ(sizes.size(), 15u);
  EXPECT_EQ(got, body) << "the part as the master saved it";
  master.m.Send(Link(9071, 0));
  const hostdpram::Message* done = master.Next(9081, &at);
  ASSERT_NE(done, nullptr) << Trail();
  EXPECT_EQ(Be16(done->bytes, 18), 0);
  EXPECT_NE(mmsc.Log().find("message 00000001 retrieved"), std::string::npos) << mmsc.Log();

  // Send and retrieval as tshark reads them, nothing malformed.
  if (fixture::Have("tshark") && fixture::Have("text2pcap")) {
    const std::vector<std::string> rows = MmseRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
              (std::vector<std::string>{"|0x80", "|0x81", "|0x84"}));
    for (const std::string& r : rows) EXPECT_EQ(r.substr(0, 1), "|") << r;
  } else {
    std::printf("[ skipped  ] the tshark check: tshark or text2pcap not installed\n");
  }
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ExpectNoBlockingReport(h);
}

}  // namespace
