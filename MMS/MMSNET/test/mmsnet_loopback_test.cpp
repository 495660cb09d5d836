// The HTTP client against a real HTTP/1.1 server (Python's http.server) on
// Linux loopback: the bsd_* calls are mapped onto Linux sockets here (test
// fixture, not firmware) and the stack's events are raised by polling.
#include <arpa/inet.h>
#include <netdb.h>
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
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dalrun.h"
#include "dcmi.h"
#include "dnr.h"
#include "hfda.h"
#include "mmscommon.h"
#include "ipstack.h"
#include "mmsnet0int.h"
#include "rtkmsgtest.h"
#include "shell.h"

namespace {
// What crossed each connection, for tshark: the request, then the answer.
struct Wire {
  int fd;
  std::string out, in;
};
std::vector<Wire> g_Wire;
Wire* WireOf(u32 s) {
  for (auto w = g_Wire.rbegin(); w != g_Wire.rend(); ++w)
    if (w->fd == (int)s) return &*w;
  return nullptr;
}
s32 g_LastError;
s32 Fail(int e) {
  g_LastError = (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS) ? 201 : e == ECONNREFUSED ? 217 : 299;
  return -1;
}
}  // namespace

s32 bsd_socket(u32, u32, u32, u32) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  if (fd >= 0) g_Wire.push_back({fd, {}, {}});
  return fd;
}
s32 bsd_ioctl(u32, u32, u32*) { return 0; }
s32 bsd_connect(u32 s, const bsd_sockaddr* name, s32) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(name->port);
  a.sin_addr.s_addr = htonl(name->address);
  return ::connect((int)s, (sockaddr*)&a, sizeof a) == 0 ? 0 : Fail(errno);
}
s32 bsd_send(u32 s, const void* buf, s32 len, s32) {
  const ssize_t n = ::send((int)s, buf, len, MSG_NOSIGNAL);
  if (n > 0 && WireOf(s) != nullptr) WireOf(s)->out.append((const char*)buf, n);
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_recv(u32 s, void* buf, s32 len, s32) {
  const ssize_t n = ::recv((int)s, buf, len, 0);
  if (n > 0 && WireOf(s) != nullptr) WireOf(s)->in.append((const char*)buf, n);
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_close(u32 s) {
  if (Wire* w = WireOf(s)) w->fd = -1;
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
PacketFlags enip_get_tcp_packets_flag(u32) { return 0; }
// The link's name servers: any, the lookups below never leave the host.
void _bsd_enip_get_DNS_IP(u8* dns1, u8*) { std::memcpy(dns1, "\x7f\x00\x00\x35", 4); }
void dnr_SetDnsAddress(u16, const u8*, const u8*) {}
// The resolver answered by Linux (getaddrinfo), at once.
s32 bsd_gethostbyname(const char* name, bsd_hostent* host, s32*, u16, u32) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return DNR_FAILED;
  TDNRHostent he{};
  he.itsNbAddr = 1;
  he.itsAddr[0] = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(res);
  he.itsNamesLen = static_cast<u16>(std::min<size_t>(std::strlen(name) + 1, sizeof he.itsNames));
  std::memcpy(he.itsNames, name, he.itsNamesLen);
  dnr_fill_user_buffer(&he, host);
  return DNR_DONE;
}
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM param, EVT_HANDLE h, int,
                                const char*) {
  if (h != nullptr && h->handler != nullptr) h->handler(id, type, param, h);
  return V3_ENoError;
}
void mms18_67S2MGPRSInd(u8) {}
void* DeviceMmsMalloc(MDword) { return nullptr; }
void DeviceMmsFree(void*) {}
void DeviceDebugAssert(int, const char*, int) {}

namespace {
struct Result {
  std::vector<char> kinds;
  std::vector<MDword> statuses;
  std::string body;
  bool ended = false;
};
Result g_R;
std::string g_Post;
size_t g_PostAt;
}  // namespace

MBool DeviceHandleMsgStart(MDword, V3_ESTATUS s) {
  g_R.kinds.push_back('S');
  g_R.statuses.push_back(s);
  if (s != V3_ENoError) g_R.ended = true;
  return 1;
}
void DeviceHandleMsgData(MDword, const MByte* d, MInt32 n) { g_R.body.append((const char*)d, n); }
void DeviceHandleMsgEnd(MDword, V3_ESTATUS s) {
  g_R.kinds.push_back('E');
  g_R.statuses.push_back(s);
  g_R.ended = true;
}
MInt32 DeviceRequestPostData(MDword, MByte* buf, MInt32 size, MInt32) {
  const size_t n = std::min<size_t>(size, g_Post.size() - g_PostAt);
  std::memcpy(buf, g_Post.data() + g_PostAt, n);
  g_PostAt += n;
  return (MInt32)n;
}

namespace {
std::string Uintvar(size_t n) {
  std::string out(1, (char)(n & 0x7F));
  for (n >>= 7; n != 0; n >>= 7) out.insert(out.begin(), (char)(0x80 | (n & 0x7F)));
  return out;
}

// The server's stored PDU (mmsc_loopback.py): a 30,000-byte m-send-req,
// one text part filling what the header leaves.
std::string Stored() {
  static const char k_Head[] = "\x8c\x80\x98T1\0\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\0\x96Hello\0\x84\xa3\x01\x01";
  std::string b(k_Head, sizeof k_Head - 1);
  size_t n = 30000 - b.size() - 1;
  n -= Uintvar(n).size();
  b += Uintvar(n) + "\x83";
  for (size_t i = 0; i < n; ++i) b += (char)('a' + i % 26);
  return b;
}

// Starts a Python server that prints its port as its first line; its pid.
pid_t StartServer(const std::vector<std::string>& args, u16* port) {
  int out[2];
  *port = 0;
  if (::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char line[16] = {};
  for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
  }
  *port = (u16)std::atoi(line);
  ::close(out[0]);
  return pid;
}

void StopServer(pid_t pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
}

class Loopback : public rtkmsgtest::KernelTest {
 protected:
  static void SetUpTestSuite() { s_Server = StartServer({"python3", MMSC_SCRIPT}, &s_Port); }
  static void TearDownTestSuite() { StopServer(s_Server); }
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_NE(s_Port, 0) << "the loopback server did not start";
    gv_MmsnetObject = t_MMSNET_OBJECT{};
    gv_MmsnetObject.vState = MMSNET_ACTIVATED;
    HT_InterfaceInitialise();
    mmsnet2_1SocketReset();
    HTTP_SetProxy(nullptr);
    g_R = Result{};
    g_PostAt = 0;
  }
  std::string Url(const char* path) { return "http://127.0.0.1:" + std::to_string(s_Port) + path; }
  // Raises the stack's events by polling the socket until the transaction
  // has ended (20 s at most on a loaded machine).
  static void Pump() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_R.ended && std::chrono::steady_clock::now() < end) {
      MSocket* ps = gp_MmsnetSock;
      if (ps == nullptr) break;
      pollfd p{ps->s, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 5);
      if ((ps->nState & MSOCK_CONNECTED) == 0) {
        if (p.revents & POLLOUT) {
          ps->nState = MSOCK_CONNECTED;
          ps->pfnNotify(SOCKETNOTIFICATION_CONNECT, V3_ESocketSucc, ps->pUserData);
        }
        continue;
      }
      Q7_DeviceSocketHeartBeat(ps);
      if (gp_MmsnetSock != ps) continue;
      if (p.revents & POLLIN) {
        if (enip_tcph_sock_available(ps->s) > 0)
          ps->pfnNotify(SOCKETNOTIFICATION_RECEIVE, V3_ESocketSucc, ps->pUserData);
        else  // the server closed
          ps->pfnNotify(SOCKETNOTIFICATION_ERROR, V3_ESocketNotConnected, ps->pUserData);
      }
    }
  }
  static pid_t s_Server;
  static u16 s_Port;
};
pid_t Loopback::s_Server;
u16 Loopback::s_Port;

TEST_F(Loopback, GetsByLengthAndChunkedAndMapsStatuses) {
  const struct {
    const char* path;
    MDword status;
    bool body;
  } k_Cases[] = {{"/len", V3_ENoError, true},          {"/chunked", V3_ENoError, true},
                 {"/404", V3_EWAPMessageNotFound, false}, {"/500", V3_EWAPServerError, false},
                 {"/503", V3_EHTTPServiceUnavailable, false}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.path);
    g_R = Result{};
    MDword h = 0;
    ASSERT_EQ(HTTP_GetRequest(&h, Url(c.path).c_str()), V3_ENoError);
    Pump();
    ASSERT_TRUE(g_R.ended);
    EXPECT_EQ(g_R.kinds, (std::vector<char>{'S', 'E'}));
    EXPECT_EQ(g_R.statuses.back(), c.status);
    EXPECT_EQ(g_R.body, c.body ? Stored() : std::string());
  }
}

TEST_F(Loopback, PostArrivesByteExactWithItsHeadersInOrder) {
  g_Post = Stored();
  MDword h = 0;
  ASSERT_EQ(HTTP_PostRequest(&h, Url("/mmsc").c_str(), "application/vnd.wap.mms-message", (MDword)g_Post.size()),
            V3_ENoError);
  Pump();
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.kinds, (std::vector<char>{'S', 'E'}));
  EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  EXPECT_EQ(g_R.body, std::string("\x8c\x81\x98" "abc\0", 7));  // the server's checks passed
}

// A host name goes through the resolver (Linux's answer in its place).
TEST_F(Loopback, HostNamesAreResolvedBeforeTheConnection) {
  // The profile's name server (the profile's, as no proxy is used).
  u8* pl_Wap = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + gv_MmsnetObject.vCurrentProxy);
  ASSERT_NE(pl_Wap, nullptr);
  u8 a_Kept[4];
  std::memcpy(a_Kept, pl_Wap + WAP_GPRS_DNS1, 4);
  std::memcpy(pl_Wap + WAP_GPRS_DNS1, "\x7f\x00\x00\x35", 4);
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, ("http://localhost:" + std::to_string(s_Port) + "/len").c_str()), V3_ENoError);
  Pump();
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  EXPECT_TRUE(g_R.body == Stored());
  g_R = Result{};
  ASSERT_EQ(HTTP_GetRequest(&h, "http://no-such-host.invalid/len"), V3_ENoError);
  Pump();
  EXPECT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.kinds, std::vector<char>{'S'});
  EXPECT_EQ(g_R.statuses, std::vector<MDword>{V3_ESocketNetUnreach});
  std::memcpy(pl_Wap + WAP_GPRS_DNS1, a_Kept, 4);
}

TEST_F(Loopback, RefusedConnectionFailsTheStart) {
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, "http://127.0.0.1:1/x"), V3_ENoError);
  for (int i = 0; i < 200 && !g_R.ended; ++i) {
    MSocket* ps = gp_MmsnetSock;
    if (ps == nullptr) break;
    pollfd p{ps->s, POLLOUT, 0};
    ::poll(&p, 1, 10);
    if (p.revents & (POLLERR | POLLHUP)) ps->pfnNotify(SOCKETNOTIFICATION_CONNECT, V3_ESocketConnRefused, ps->pUserData);
  }
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.kinds, std::vector<char>{'S'});
  EXPECT_EQ(g_R.statuses.back(), V3_ESocketConnRefused);
}

// The connections so far as a text2pcap dump, one packet per direction of
// each (the port pair fixed, so tshark takes every packet as HTTP).
std::string CaptureText() {
  std::string out;
  char cell[24];
  for (const Wire& w : g_Wire)
    for (const std::string* d : {&w.out, &w.in}) {
      if (d->empty()) continue;
      for (size_t i = 0; i < d->size(); i += 16) {
        std::snprintf(cell, sizeof cell, "%06zx", i);
        out += cell;
        for (size_t k = i; k < std::min(d->size(), i + 16); ++k) {
          std::snprintf(cell, sizeof cell, " %02x", (u8)(*d)[k]);
          out += cell;
        }
        out += "\n";
      }
      out += "\n";
    }
  return out;
}

// tshark's rows for the HTTP messages of a dump: fields joined by "|".
std::vector<std::string> TsharkRows(const std::string& text, const std::string& fields) {
  char dir[] = "/tmp/mmsnet_tshark_XXXXXX";
  if (::mkdtemp(dir) == nullptr) return {};
  const std::string txt = std::string(dir) + "/c.txt", pcap = std::string(dir) + "/c.pcap";
  if (FILE* f = std::fopen(txt.c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::string out = fixture::Shell("text2pcap -q -T 40000,80 " + txt + " " + pcap +
                                         " >/dev/null 2>&1 && tshark -r " + pcap +
                                         " -Y http -T fields -E 'separator=|' -E occurrence=f " + fields + " 2>/dev/null");
  std::system((std::string("rm -rf ") + dir).c_str());
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) rows.push_back(out.substr(at, nl - at));
  return rows;
}

// What went over loopback, read by tshark: each request as HTTP, the
// m-send-req posted and served (by length and chunked) and the m-send-conf
// decoded as MMSE, nothing malformed.
TEST_F(Loopback, ExchangesReadAsHttpWithMmseBodiesInTshark) {
  for (const char* p : {"tshark", "text2pcap"})
    if (!fixture::Have(p)) GTEST_SKIP() << p << " not installed";
  g_Wire.clear();
  for (const char* path : {"/len", "/chunked"}) {
    g_R = Result{};
    MDword h = 0;
    ASSERT_EQ(HTTP_GetRequest(&h, Url(path).c_str()), V3_ENoError);
    Pump();
    ASSERT_EQ(g_R.body, Stored()) << path;
  }
  g_R = Result{};
  g_Post = Stored();
  MDword h = 0;
  ASSERT_EQ(HTTP_PostRequest(&h, Url("/mmsc").c_str(), "application/vnd.wap.mms-message", (MDword)g_Post.size()),
            V3_ENoError);
  Pump();
  ASSERT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  const std::vector<std::string> rows =
      TsharkRows(CaptureText(), "-e _ws.malformed -e http.request.method -e http.request.uri -e http.response.code "
                                "-e mmse.message_type -e mmse.transaction_id -e mmse.to -e mmse.subject");
  const std::string send = "|0x80|T1|+1002/TYPE=PLMN|Hello";
  const std::vector<std::string> want = {
      "|GET|/len|||||",     "|||200" + send, "|GET|/chunked|||||", "|||200" + send,
      "|POST|/mmsc|" + send, "|||200|0x81|abc||",
  };
  EXPECT_EQ(rows, want);
}

// The network process running in task 32 (activated) with a recorder in
// the connection manager's place, and a GET to a server that takes the
// request and never answers, sent until it has left.
std::vector<t_OperationType> g_ToDcm;
const t_OperationDescriptor* RecordDcm(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) g_ToDcm.push_back(pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  return nullptr;
}

class Hosted : public Loopback {
 protected:
  void SetUp() override {
    Loopback::SetUp();
    g_ToDcm.clear();
    rtktest_HostFunction(PROCESS_DCM, RecordDcm);
    const u8 vl_DcmTask = Rtk06_3DetermineTaskNumber(PROCESS_DCM);
    ASSERT_EQ(rtktest_SpawnTask(vl_DcmTask, 90, [vl_DcmTask] { Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_DcmTask)); }),
              RTK_OK);
    rtktest_HostProcess(PROCESS_MMSNET, s_mmsnet_ACTIVATED);
    ASSERT_EQ(rtktest_SpawnTask(32, 108, [] {
                mmsnet0_0Init();
                Rtk05_1RunProcess(rtktest_TaskDescriptor(32));
              }),
              RTK_OK);
    rtktest_RunFor(1'000'000);
    gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  }
  static void Ticks(u32 n) {
    Tick(n);
    rtktest_RunFor(1'000'000);
  }
  // The IP stack's notification of a socket event to the process.
  static void StackEvent(u32 socket, u8 event) {
    t_tcpip_SockNotificationInd m{};
    m.v_SocketId = socket;
    m.v_Event = event;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_MMSNET), MMSNET_IPSTACK_NOTIFICATION_IND, m);
    rtktest_RunFor(1'000'000);
  }
  // Runs the transaction in virtual time, the network taken as instant:
  // what Linux reports is raised as the stack's events (connected 5, data
  // 4, closed 7) at once; a tick passes only when nothing is pending. The
  // ticks it took.
  static u32 RunInVirtualTime(u32 limit) {
    u32 ticks = 0;
    while (!g_R.ended && ticks < limit) {
      MSocket* ps = gp_MmsnetSock;
      if (ps != nullptr) {
        // Connected with nothing queued, only the server can move: wait for it.
        const bool connected = (ps->nState & MSOCK_CONNECTED) != 0;
        pollfd p{ps->s, (short)(connected ? POLLIN : POLLOUT), 0};
        ::poll(&p, 1, connected && !ps->q[0].v_Filled ? 50 : 0);
        if (!connected && (p.revents & POLLOUT)) {
          StackEvent(ps->s, 5);
          continue;
        }
        if (connected && (p.revents & POLLIN)) {
          StackEvent(ps->s, enip_tcph_sock_available(ps->s) > 0 ? 4 : 7);
          continue;
        }
      }
      Ticks(1);
      ++ticks;
    }
    return ticks;
  }
};

// Paced by the heartbeat (400 ms here): a 100 KB POST goes out one
// 1,360-byte block per beat, the request text of a GET likewise, while
// the answer is read as the stack delivers it.
TEST_F(Hosted, HeartbeatPacesWhatIsSentNotWhatIsReceived) {
  const u32 k_Beat = mmsnet_MsToTicks(400);
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, Url("/big").c_str()), V3_ENoError);
  const u32 get = RunInVirtualTime(60'000);
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  EXPECT_EQ(g_R.body.size(), 100000u);
  EXPECT_LE(get, 3 * k_Beat) << "the request is one block";

  g_Post = g_R.body;  // the server's 100,000-byte PDU goes back
  g_PostAt = 0;
  g_R = Result{};
  ASSERT_EQ(HTTP_PostRequest(&h, Url("/big").c_str(), "application/vnd.wap.mms-message", (MDword)g_Post.size()),
            V3_ENoError);
  const u32 post = RunInVirtualTime(60'000);
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  EXPECT_EQ(g_R.body, std::string("\x8c\x81\x98" "abc\0", 7)) << "the server took the whole PDU";
  const u32 blocks = (100000 + 1359) / 1360;  // the body; the request text is one more
  EXPECT_GE(post, blocks * k_Beat);
  EXPECT_LE(post, (blocks + 5) * k_Beat);
  RecordProperty("get_100k_virtual_ms", std::to_string(get * 4615 * 2 / 1000));
  RecordProperty("post_100k_virtual_ms", std::to_string(post * 4615 * 2 / 1000));
}

class Silent : public Hosted {
 protected:
  void SetUp() override {
    Hosted::SetUp();
    MDword h = 0;
    ASSERT_EQ(HTTP_GetRequest(&h, Url("/silent").c_str()), V3_ENoError);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_R.kinds.empty() && std::chrono::steady_clock::now() < end) {
      MSocket* ps = gp_MmsnetSock;
      ASSERT_NE(ps, nullptr);
      pollfd p{ps->s, POLLOUT, 0};
      ::poll(&p, 1, 5);
      if ((ps->nState & MSOCK_CONNECTED) == 0) {
        if (p.revents & POLLOUT) {
          ps->nState = MSOCK_CONNECTED;
          ps->pfnNotify(SOCKETNOTIFICATION_CONNECT, V3_ESocketSucc, ps->pUserData);
        }
      } else {
        Q7_DeviceSocketHeartBeat(ps);
      }
    }
    ASSERT_EQ(g_R.kinds, std::vector<char>{'S'}) << "the request has left";
  }
  static void ExpectTimedOut() {
    ASSERT_TRUE(g_R.ended);
    EXPECT_EQ(g_R.kinds, (std::vector<char>{'S', 'E'}));
    EXPECT_EQ(g_R.statuses.back(), V3_ESocketTimedout);
  }
};

// In virtual time: the linger timer (120 s since the last socket send or
// receive) ends the wait with the socket's time-out; a receive restarts it,
// and then the HTTP client's 130 s response timer ends the wait, with the
// same time-out.
class SilentTimers : public Silent, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentTimers, EndTheWaitInVirtualTime) {
  constexpr u32 k_Response = mmsnet_MsToTicks(HTTP_RESPONSE_TIMEOUT_MS);
  static_assert(MMSNET_LINGER_TICKS < k_Response);
  const bool received = GetParam();
  Ticks(MMSNET_LINGER_TICKS - 100);
  if (received) {
    MByte buf[16];
    MInt16 n = sizeof buf;
    EXPECT_EQ(Q7_DeviceSocketRecv(gp_MmsnetSock, buf, &n), V3_ESocketNoData);
  }
  const u32 k_End = received ? k_Response : MMSNET_LINGER_TICKS;
  Ticks(k_End - (MMSNET_LINGER_TICKS - 100) - 3);
  EXPECT_FALSE(g_R.ended) << "still waiting just before the end";
  Ticks(6);
  ExpectTimedOut();
  EXPECT_TRUE(g_ToDcm.empty()) << "the context stays";
}
INSTANTIATE_TEST_SUITE_P(NoReceiveOrAReceiveAt119s, SilentTimers, ::testing::Bool());

// The context lost during the transaction: the loss is acknowledged and the
// socket's owner gets the time-out at once.
TEST_F(Silent, ContextLostDuringTheTransactionTimesOutItsSocket) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_MMSNET), MAPI_DCM_ASYNC_STOP_TRANSACTION_IND,
              t_dcm_MapiTransactionErr{});
  rtktest_RunFor(1'000'000);
  ExpectTimedOut();
  EXPECT_EQ(g_ToDcm, std::vector<t_OperationType>{MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP});
}

// ---- Against the project's test MMSC ----------------------------------------

// An m-send-req from an insert-address sender to 1002: one text part of n bytes.
std::string SendReq(size_t n) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) text[i] = (char)('a' + i % 26);
  static const char k_Head[] = "\x8c\x80\x98" "A1\0\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\0\x96Hello";
  std::string pdu(k_Head, sizeof k_Head);  // the last NUL ends the subject
  pdu += std::string("\x84\xa3\x01\x01", 4) + Uintvar(n) + "\x83" + text;
  return pdu;
}

// The value of header `code` in an MMS PDU (generic value rules); empty when absent.
std::string Field(const std::string& pdu, u8 code) {
  for (size_t at = 0; at < pdu.size() && ((u8)pdu[at] & 0x80) != 0;) {
    const u8 c = (u8)pdu[at++];
    if (at >= pdu.size()) break;
    const u8 v = (u8)pdu[at];
    size_t end = v < 31 ? at + 1 + v : v < 128 ? pdu.find('\0', at) + 1 : at + 1;
    if (v == 31 || end == 0 || end > pdu.size()) break;
    if (c == code) return pdu.substr(at, end - at);
    if (c == 0x84) break;
    at = end;
  }
  return {};
}

std::vector<std::string> SpoolFiles(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strstr(e->d_name, ".ud") != nullptr && std::strstr(e->d_name, ".tmp") == nullptr) out.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size() && std::isxdigit((unsigned char)hex[i]); i += 2)
    out += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
  return out;
}

// The MMSC of tools/mmsc, its pushes handed over in a spool folder.
class ToTheMmsc : public Loopback {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/mmscspoolXXXXXX";
    s_Spool = ::mkdtemp(dir) != nullptr ? dir : "";
    s_Server = StartServer({"python3", MMSC_TOOL, "--spool", s_Spool, "--log", s_Spool + "/log"}, &s_Port);
  }
  static void TearDownTestSuite() {
    StopServer(s_Server);
    if (!s_Spool.empty()) std::system(("rm -rf " + s_Spool).c_str());
  }
  // Posts a PDU; the answer's body (the transaction must end with 0 twice).
  std::string Post(const std::string& pdu) {
    g_R = Result{};
    g_Post = pdu;
    g_PostAt = 0;
    MDword h = 0;
    EXPECT_EQ(HTTP_PostRequest(&h, Url("/mms").c_str(), "application/vnd.wap.mms-message", (MDword)pdu.size()),
              V3_ENoError);
    Pump();
    EXPECT_TRUE(g_R.ended);
    EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
    return g_R.body;
  }
  static std::string s_Spool;
};
std::string ToTheMmsc::s_Spool;

// A sends 30,000 bytes of text to 1002; the MMSC confirms, pushes the
// notification as binary SMS user data, and B's GET of its location
// brings the same body back; B's answers are taken.
TEST_F(ToTheMmsc, SentMessageIsNotifiedAndRetrievedWhole) {
  const std::string req = SendReq(30000);
  const std::string conf = Post(req);
  ASSERT_GE(conf.size(), 10u);
  EXPECT_EQ(conf.substr(0, 9), std::string("\x8c\x81\x98" "A1\0\x8d\x90", 8) + "\x92");
  EXPECT_EQ(Field(conf, 0x92), "\x80") << "response status Ok";
  const std::string id = Field(conf, 0x8B);
  ASSERT_FALSE(id.empty()) << "a message id";

  const std::vector<std::string> files = SpoolFiles(s_Spool);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, 5), "1002-");
  std::string hex;
  {
    FILE* f = std::fopen((s_Spool + "/" + files[0]).c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[1024];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) hex.append(buf, n);
    std::fclose(f);
  }
  const std::string ud = FromHex(hex);
  ASSERT_GE(ud.size(), 10u);
  ASSERT_LE(ud.size(), 140u) << "one SMS";
  EXPECT_EQ(ud.substr(0, 7), std::string("\x06\x05\x04\x0b\x84\x23\xf0", 7)) << "to WAP push port 2948";
  const size_t w = 1 + (u8)ud[0];
  ASSERT_EQ((u8)ud[w + 1], 0x06) << "WSP push";
  const std::string noti = ud.substr(w + 3 + (u8)ud[w + 2]);
  EXPECT_EQ(noti.substr(0, 2), "\x8c\x82");
  const std::string size = Field(noti, 0x8E);
  ASSERT_EQ(size.size(), 3u);
  EXPECT_EQ(((u8)size[1] << 8) | (u8)size[2], (int)req.size());
  std::string location = Field(noti, 0x83);
  ASSERT_GT(location.size(), 1u);
  location.pop_back();
  EXPECT_EQ(location, Url("/m/") + id.substr(0, id.size() - 1));

  g_R = Result{};
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, location.c_str()), V3_ENoError);
  Pump();
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.statuses, (std::vector<MDword>{V3_ENoError, V3_ENoError}));
  EXPECT_EQ(g_R.body.substr(0, 2), "\x8c\x84");
  EXPECT_EQ(Field(g_R.body, 0x96), std::string("Hello\0", 6));
  const std::string body = req.substr(req.find("\x84\xa3"));
  ASSERT_GE(g_R.body.size(), body.size());
  EXPECT_EQ(g_R.body.substr(g_R.body.size() - body.size()), body) << "the body byte for byte";

  const std::string tid = Field(noti, 0x98);
  EXPECT_EQ(Post("\x8c\x83\x98" + tid + std::string("\x8d\x90\x95\x81", 4)), "") << "m-notifyresp-ind";
  EXPECT_EQ(Post("\x8c\x85\x98" + tid + std::string("\x8d\x90", 2)), "") << "m-acknowledge-ind";
}

TEST_F(ToTheMmsc, UnknownLocationIsNotFound) {
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, Url("/m/99999").c_str()), V3_ENoError);
  Pump();
  ASSERT_TRUE(g_R.ended);
  EXPECT_EQ(g_R.statuses.back(), V3_EWAPMessageNotFound);
}

}  // namespace
