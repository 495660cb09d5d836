// The HTTP client against a real HTTP/1.1 server (Python's http.server) on
// Linux loopback: the bsd_* calls are mapped onto Linux sockets here (test
// fixture, not firmware) and the stack's events are raised by polling.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dalrun.h"
#include "dnr.h"
#include "ipstack.h"
#include "mmsnet0int.h"
#include "rtkmsgtest.h"

namespace {
s32 g_LastError;
s32 Fail(int e) {
  g_LastError = (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS) ? 201 : e == ECONNREFUSED ? 217 : 299;
  return -1;
}
}  // namespace

s32 bsd_socket(u32, u32, u32, u32) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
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
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_recv(u32 s, void* buf, s32 len, s32) {
  const ssize_t n = ::recv((int)s, buf, len, 0);
  return n >= 0 ? (s32)n : Fail(errno);
}
s32 bsd_close(u32 s) { return ::close((int)s); }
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
void _bsd_enip_get_DNS_IP(u8*, u8*) {}
void dnr_SetDnsAddress(u16, const u8*, const u8*) {}
s32 bsd_gethostbyname(const char*, bsd_hostent*, s32*, u16, u32) { return 7; }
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
std::string Stored() {
  std::string b(30000, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = (char)((i * 7) & 0xFF);
  return b;
}

class Loopback : public rtkmsgtest::KernelTest {
 protected:
  static void SetUpTestSuite() {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    s_Server = ::fork();
    if (s_Server == 0) {
      ::dup2(out[1], 1);
      ::execlp("python3", "python3", MMSC_SCRIPT, (char*)nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char line[16] = {};
    for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    s_Port = (u16)std::atoi(line);
    ::close(out[0]);
  }
  static void TearDownTestSuite() {
    if (s_Server > 0) {
      ::kill(s_Server, SIGTERM);
      ::waitpid(s_Server, nullptr, 0);
    }
  }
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

}  // namespace
