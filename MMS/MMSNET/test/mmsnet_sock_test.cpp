// MMS sockets and the HTTP client over a scripted IP stack: the send queue
// and its heartbeat, partial sends, flow control, close with queued data,
// receive with nothing, the table of 3, the heartbeat's periods; GET and
// POST transactions, statuses, the queue, the time-out and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dalrun.h"
#include "dnr.h"
#include "hfda.h"
#include "ipstack.h"
#include "mmscommon.h"
#include "mmsdevice.h"
#include "mmsnet0int.h"
#include "rtkmsgtest.h"

namespace {
// The stack: sockets numbered from 1; each send accepts what the script
// says (-1 with the error code, or a byte count; empty: everything).
struct Stack {
  // Grows by one per bsd_socket call and is not reused after a close, so it tells how many sockets
  // were opened: 2 after the first, 3 after the second.
  s32 nextSocket = 1;
  std::deque<s32> sendScript;
  s32 lastError = 0;
  std::string wire;
  std::vector<u32> closed;
  // Used once inbox is empty: bsd_recv then returns a length without writing a byte, so tests that
  // set it can check lengths but not contents.
  s32 available = 0;
  std::string inbox;  // bytes the server sent
} g_Stack;
}  // namespace

s32 bsd_socket(u32, u32, u32, u32) { return g_Stack.nextSocket++; }
s32 bsd_ioctl(u32, u32, u32*) { return 0; }
s32 bsd_connect(u32, const bsd_sockaddr*, s32) { return 0; }
s32 bsd_close(u32 s) {
  g_Stack.closed.push_back(s);
  return 0;
}
s32 bsd_shutdown(u32, s32) { return 0; }
s32 bsd_send(u32, const void* buf, s32 len, s32) {
  s32 n = len;
  // One script entry is used up per call. Once the script runs out, a send takes the whole buffer,
  // so a test scripts just the sends it cares about.
  if (!g_Stack.sendScript.empty()) {
    n = g_Stack.sendScript.front();
    g_Stack.sendScript.pop_front();
    // An error is written as its code with the sign turned: -213 stores 213 for _bsd_getlasterror
    // and the call itself returns -1.
    if (n < 0) {
      g_Stack.lastError = -n;
      return -1;
    }
    // The entry is an upper limit, so a script value larger than the block cannot make the append
    // below read past the caller's buffer.
    n = std::min(n, len);
  }
  g_Stack.wire.append(static_cast<const char*>(buf), n);
  return n;
}
s32 bsd_recv(u32, void* buf, s32 len, s32 flags) {
  if (!g_Stack.inbox.empty()) {
    const s32 n = std::min<s32>(len, (s32)g_Stack.inbox.size());
    std::memcpy(buf, g_Stack.inbox.data(), n);
    // A peeked block stays in inbox and is returned again by the next call, so a reader can look
    // for a line end before taking the bytes.
    if (flags != 2) g_Stack.inbox.erase(0, n);  // 2: peek
    return n;
  }
  return std::min(len, g_Stack.available);
}
s32 _bsd_getlasterror(u32) { return g_Stack.lastError; }
s32 bsd_bind(u32, const bsd_sockaddr*, s32) { return 0; }
pmerror enip_sockh_is_valid(IPSocket) { return 0; }
// Host names yield all ones, the usual "not a dotted address" answer, which sends a request by
// name on to the resolver.
u32 bsd_inet_addr(const char* cp) { return std::string(cp) == "127.0.0.1" ? 0x7F000001u : 0xFFFFFFFFu; }
// Has to prefer inbox over available just as bsd_recv does, or the announced length would differ
// from what a read returns.
s32 enip_tcph_sock_available(IPSocket) { return g_Stack.inbox.empty() ? g_Stack.available : (s32)g_Stack.inbox.size(); }
void enip_tcph_set_mms_sock_handle(u16) {}
void enip_tcph_set_mms_wnd_sock(u16) {}
u16 enip_tcph_get_mss_data() { return 1360; }
u16 enip_tcph_get_mms_wnd_size() { return 0; }
PacketFlags enip_get_tcp_packets_flag(u32) { return 0; }
// Engine events run at once on their handle.
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM param, EVT_HANDLE h, int,
                                const char*) {
  // The handler runs inside the posting call, so a test sees its effects as soon as the code it
  // called returns.
  if (h != nullptr && h->handler != nullptr) h->handler(id, type, param, h);
  return V3_ENoError;
}
// A resolver that always waits, with servers.
void _bsd_enip_get_DNS_IP(u8* a, u8* b) {
  a[0] = 10;
  b[0] = 0;
}
void dnr_SetDnsAddress(u16, const u8*, const u8*) {}
// Neither the host entry nor the error is filled in, so a lookup stays pending until the request
// is cancelled.
s32 bsd_gethostbyname(const char*, bsd_hostent*, s32*, u16, u32) { return 0; }
void mms18_67S2MGPRSInd(u8) {}
void* DeviceMmsMalloc(MDword) { return nullptr; }
void DeviceMmsFree(void*) {}
void DeviceDebugAssert(int, const char*, int) {}

namespace {
struct UpCall {
  char kind;  // S start, D data, E end
  MDword handle;
  MDword status;  // or the data length
};
std::vector<UpCall> g_Up;
std::string g_Received;
std::string g_PostBody;
// Bytes of g_PostBody already handed out, which is also the next offset DeviceRequestPostData
// accepts. It never passes the body's size, so the subtraction there cannot wrap.
size_t g_PostAt;
}  // namespace
MBool DeviceHandleMsgStart(MDword h, V3_ESTATUS s) {
  g_Up.push_back({'S', h, s});
  return 1;
}
void DeviceHandleMsgData(MDword h, const MByte* d, MInt32 n) {
  g_Up.push_back({'D', h, (MDword)n});
  // Blocks are joined here, so tests compare the whole body however it was split on the way.
  g_Received.append((const char*)d, n);
}
void DeviceHandleMsgEnd(MDword h, V3_ESTATUS s) { g_Up.push_back({'E', h, s}); }
// As the engine: a block only from where the PDU stands.
MInt32 DeviceRequestPostData(MDword, MByte* buf, MInt32 size, MInt32 offset) {
  // A repeated or skipped offset gets nothing, and the byte comparison of the sent body then
  // fails. The sign is tested first because the cast would turn -1 into a huge offset.
  if (offset < 0 || static_cast<size_t>(offset) != g_PostAt) return 0;
  // The last block is shorter: 30720 bytes asked for 1360 at a time give 22 full blocks, 29920
  // bytes, and then 800.
  const size_t n = std::min<size_t>(size, g_PostBody.size() - g_PostAt);
  std::memcpy(buf, g_PostBody.data() + g_PostAt, n);
  g_PostAt += n;
  return (MInt32)n;
}

namespace {
std::vector<std::pair<u8, MDword>> g_Calls;
void Callback(u8 kind, MDword status, void*) { g_Calls.push_back({kind, status}); }

class Sockets : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Stack = Stack{};
    g_Calls.clear();
    mmsnet2_1SocketReset();
    gv_MmsnetObject = t_MMSNET_OBJECT{};
    // Has to follow the assignment above, which resets the whole object and the state with it.
    gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  }
  // Returns null when no socket could be made, so callers assert on the result. EXPECT is used
  // here because the ASSERT macros need a function returning void.
  static MSocket* Connected() {
    MSocket* ps = nullptr;
    EXPECT_TRUE(Q7_DeviceSocketNew(&ps, 1));
    if (ps == nullptr) return nullptr;
    Q7_DeviceSocketSetCallback(ps, Callback, nullptr);
    EXPECT_EQ(Q7_DeviceSocketConnect(ps, "127.0.0.1", 80), V3_ESocketSucc);
    // bsd_connect above just returns 0 and raises no event, so the state is written by hand.
    ps->nState = MSOCK_CONNECTED;  // the stack's connected event
    return ps;
  }
};

TEST_F(Sockets, QueueOfFiveBlocksOf1360SentOnePerHeartbeatOneNotification) {
  MSocket* ps = Connected();
  ASSERT_NE(ps, nullptr);
  const std::string big(1361, 'x');
  u16 id = 0;
  // One byte over the largest block. The refusal uses up neither a queue slot nor an id: five
  // blocks still fit afterwards and the last of them gets id 5.
  EXPECT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)big.data(), 1361, &id), V3_ESocketErr);
  std::string expected;
  for (char c = 'a'; c < 'a' + 5; ++c) {
    const std::string block(c == 'a' ? 1360 : 10, c);
    ASSERT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)block.data(), (MDword)block.size(), &id), V3_ESocketSucc);
    expected += block;
  }
  EXPECT_EQ(id, 5);
  EXPECT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)"f", 1, &id), V3_ESocketQueueFull);
  // The first block needs three beats: 700 bytes, an error that sends nothing, then 660 to make
  // 1360. The four blocks of 10 take one beat each, which makes the seven beats below.
  g_Stack.sendScript = {700, -201, 660};  // a part, would block, the rest
  for (int beat = 0; beat < 7; ++beat) Q7_DeviceSocketHeartBeat(ps);
  EXPECT_EQ(g_Stack.wire, expected);
  EXPECT_EQ(g_Calls, (std::vector<std::pair<u8, MDword>>{{SOCKETNOTIFICATION_SEND, 5}}));  // once, with the last id
  Q7_DeviceSocketHeartBeat(ps);  // nothing left
  EXPECT_EQ(g_Stack.wire, expected);
}

TEST_F(Sockets, BufferErrorsBlockAndFreeAndOtherErrorsReachTheOwner) {
  MSocket* ps = Connected();
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)"abc", 3, nullptr), V3_ESocketSucc);
  g_Stack.sendScript = {-213};
  Q7_DeviceSocketHeartBeat(ps);
  EXPECT_EQ(ps->nState, MSOCK_CONNECTED | MSOCK_BLOCKED);
  // The first beat used up the script, so a send attempted now would be accepted whole. An empty
  // wire therefore shows that no send was tried.
  Q7_DeviceSocketHeartBeat(ps);  // blocked: nothing tried
  EXPECT_TRUE(g_Stack.wire.empty());
  ps->nState = MSOCK_CONNECTED;
  // Unlike 213, this code leaves the socket unblocked, as the next beat sends again, and stretches
  // one heartbeat period to 15000 ms.
  g_Stack.sendScript = {-227};
  Q7_DeviceSocketHeartBeat(ps);
  EXPECT_EQ(mmsnet2_47AdjustedHeartBeat(), 15000u);  // once
  EXPECT_EQ(mmsnet2_47AdjustedHeartBeat(), 400u);
  g_Stack.sendScript = {-217};
  Q7_DeviceSocketHeartBeat(ps);
  // The single entry also shows that the two buffer errors before it were kept from the owner.
  EXPECT_EQ(g_Calls, (std::vector<std::pair<u8, MDword>>{{SOCKETNOTIFICATION_ERROR, V3_ESocketConnRefused}}));
  Q7_DeviceSocketHeartBeat(ps);  // the entry stayed queued
  EXPECT_EQ(g_Stack.wire, "abc");
}

TEST_F(Sockets, CloseWithQueuedDataAndReceiveWithNothing) {
  MSocket* ps = Connected();
  ASSERT_NE(ps, nullptr);
  MByte buf[16];
  MInt16 len = sizeof buf;
  EXPECT_EQ(Q7_DeviceSocketRecv(ps, buf, &len), V3_ESocketNoData);
  EXPECT_EQ(len, 0);
  g_Stack.available = 5;
  // The length goes in as capacity and comes back as count. The read without data set it to 0, so
  // it has to be restored before the next call.
  len = sizeof buf;
  EXPECT_EQ(Q7_DeviceSocketRecv(ps, buf, &len), V3_ESocketSucc);
  EXPECT_EQ(len, 5);
  ASSERT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)"abc", 3, nullptr), V3_ESocketSucc);
  // Kept aside because the close sets ps to null, and the number is needed to check which socket
  // the stack closed.
  const u16 s = ps->s;
  Q7_DeviceSocketClose(&ps);
  EXPECT_EQ(ps, nullptr);
  EXPECT_EQ(gp_MmsnetSock, nullptr);
  EXPECT_EQ(g_Stack.closed, std::vector<u32>{s});
  // The queued bytes are dropped, not flushed, and the owner learns of it through the status of
  // the close notification.
  EXPECT_EQ(g_Calls, (std::vector<std::pair<u8, MDword>>{{SOCKETNOTIFICATION_CLOSE, V3_ESocketNotConnected}}));
  EXPECT_TRUE(g_Stack.wire.empty());
}

TEST_F(Sockets, RecvLineTakesExactlyOneLine) {
  MSocket* ps = Connected();
  ASSERT_NE(ps, nullptr);
  MByte buf[16];
  MInt16 len = sizeof buf;
  g_Stack.inbox = "HTTP/1.1 200\r\nrest";
  ASSERT_EQ(Q7_DeviceSocketRecvLine(ps, buf, &len), V3_ESocketSucc);
  EXPECT_EQ(std::string((const char*)buf, len), "HTTP/1.1 200\r\n");
  EXPECT_EQ(g_Stack.inbox, "rest");  // the rest stays for the next read
  len = sizeof buf;
  EXPECT_EQ(Q7_DeviceSocketRecvLine(ps, buf, &len), V3_ESocketNoData);  // no whole line
  EXPECT_EQ(len, 0);
  EXPECT_EQ(g_Stack.inbox, "rest");
  EXPECT_TRUE(Q7_DeviceSocketIsValid(ps));
  EXPECT_EQ(Q7_DeviceSocketBind(ps, 8080), V3_ESocketSucc);
  MSocket other{};
  EXPECT_FALSE(Q7_DeviceSocketIsValid(&other));  // not in the table
  Q7_DeviceSocketClose(&ps);
}

TEST_F(Sockets, TableOfThreeRefusesAFourthAndClosesIt) {
  MSocket* a[3] = {};
  for (MSocket*& ps : a) ASSERT_TRUE(Q7_DeviceSocketNew(&ps, 1));
  MSocket* extra = nullptr;
  EXPECT_FALSE(Q7_DeviceSocketNew(&extra, 1));
  // Sockets are numbered from 1, so 4 is the one the full table had no room for; the three in the
  // table stay open.
  EXPECT_EQ(g_Stack.closed, std::vector<u32>{4});
  Q7_DeviceSocketClose(&a[1]);
  EXPECT_TRUE(Q7_DeviceSocketNew(&extra, 1));
  gv_MmsnetObject.vState = MMSNET_DEACTIVATED;
  EXPECT_FALSE(Q7_DeviceSocketNew(&a[1], 1));
  for (MSocket*& ps : a)
    if (ps != nullptr) Q7_DeviceSocketClose(&ps);
  Q7_DeviceSocketClose(&extra);
}

// Adds a fresh client and helpers that play the network. A transaction runs Connect, Drain, Answer
// in that order, and Kinds sums up what the engine was told.
class Http : public Sockets {
 protected:
  void SetUp() override {
    Sockets::SetUp();
    g_Up.clear();
    g_Received.clear();
    g_PostBody.clear();
    // Goes back together with the body, otherwise the offset check would refuse the first block of
    // the next post.
    g_PostAt = 0;
    ASSERT_EQ(HT_InterfaceInitialise(), 0u);
    // Removes a proxy set by an earlier test, such as the one in RefusedRequestsQueueNothing, so
    // requests go to the host in the URL.
    HTTP_SetProxy(nullptr);
  }
  void TearDown() override { HT_InterfaceInitialise(); }
  // The stack connects the open socket.
  static void Connect() {
    ASSERT_NE(gp_MmsnetSock, nullptr);
    // Set before the notification, so a client that sends from inside its callback already finds a
    // connected socket.
    gp_MmsnetSock->nState = MSOCK_CONNECTED;
    gp_MmsnetSock->pfnNotify(SOCKETNOTIFICATION_CONNECT, V3_ESocketSucc, gp_MmsnetSock->pUserData);
  }
  // Heartbeats until the send queue is empty; answers the beats taken.
  static int Drain() {
    int beats = 0;
    // The global is read again on each turn because a beat may close the socket. The limit of 1000
    // keeps a queue that never empties from hanging the run.
    while (gp_MmsnetSock != nullptr && gp_MmsnetSock->q[0].v_Filled && beats < 1000) {
      Q7_DeviceSocketHeartBeat(gp_MmsnetSock);
      ++beats;
    }
    return beats;
  }
  // The server's answer arrives in blocks of `step` bytes.
  static void Answer(const std::string& bytes, size_t step = 1360) {
    // The client closes its socket once the answer is complete or refused, so the remaining blocks
    // are then left out.
    for (size_t at = 0; at < bytes.size() && gp_MmsnetSock != nullptr; at += step) {
      // Replaces the inbox instead of adding to it, so the client has to read each block
      // completely during the notification.
      g_Stack.inbox = bytes.substr(at, step);
      gp_MmsnetSock->pfnNotify(SOCKETNOTIFICATION_RECEIVE, V3_ESocketSucc, gp_MmsnetSock->pUserData);
    }
  }
  // Runs of data calls shrink to one letter, so S, D, D, D, E reads "SDE" whatever the block size.
  // A repeated start or end still shows.
  static std::string Kinds() {
    std::string k;
    for (const UpCall& u : g_Up)
      if (k.empty() || u.kind != 'D' || k.back() != 'D') k += u.kind;
    return k;
  }
};

TEST_F(Http, GetStreamsTheBodyAndEndsAfterTheClose) {
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, "http://127.0.0.1:8080/mms/1"), V3_ENoError);
  EXPECT_EQ(h, 1u);
  Connect();
  Drain();
  EXPECT_TRUE(g_Stack.wire.starts_with("GET /mms/1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"));
  // A GET reports its start once the request is out and before any answer; a POST reports it only
  // with the answer.
  ASSERT_EQ(Kinds(), "S");
  EXPECT_EQ(g_Up[0].status, V3_ENoError);
  const std::string body(5000, 'm');
  // The header is 41 bytes, so the first block of 700 carries 659 bytes of body with it, and the
  // 5041 bytes arrive in eight blocks.
  Answer("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body, 700);
  EXPECT_EQ(g_Received, body);
  EXPECT_EQ(Kinds(), "SDE");
  EXPECT_EQ(g_Up.back().status, V3_ENoError);
  EXPECT_EQ(gp_MmsnetSock, nullptr);  // closed before the end was told
}

TEST_F(Http, StatusesEndTheGet) {
  // The last case has a good status, but "zz" is not a hexadecimal chunk size, so the failure
  // comes from the body and no data is passed on.
  const std::pair<const char*, MDword> k_Cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", V3_EWAPMessageNotFound},
      {"HTTP/1.1 500 Oops\r\n\r\n", V3_EWAPServerError},
      {"HTTP/1.1 503 Busy\r\n\r\n", V3_EHTTPServiceUnavailable},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", V3_EWAPDataError}};
  for (auto [answer, status] : k_Cases) {
    SCOPED_TRACE(answer);
    g_Up.clear();
    MDword h = 0;
    ASSERT_EQ(HTTP_GetRequest(&h, "http://127.0.0.1/m"), V3_ENoError);
    Connect();
    Drain();
    Answer(answer);
    EXPECT_EQ(Kinds(), "SE");
    EXPECT_EQ(g_Up.back().status, status);
  }
}

TEST_F(Http, PostPullsTheBodyInBlocksAndPassesTheAnswerOn) {
  g_PostBody.assign(30 * 1024, '\0');
  // The pattern repeats every 256 bytes and 1360 is no multiple of 256, so a lost, doubled or
  // shifted block changes the bytes compared below.
  for (size_t i = 0; i < g_PostBody.size(); ++i) g_PostBody[i] = (char)(i * 7);
  MDword h = 0;
  ASSERT_EQ(HTTP_PostRequest(&h, "http://127.0.0.1/mmsc", "application/vnd.wap.mms-message", 30 * 1024),
            V3_ENoError);
  Connect();
  // The second operand goes on if Drain stopped at its limit of 1000 beats. The sum is the same
  // whichever operand runs first.
  const int beats = Drain() + [] {
    int b = 0;
    while (gp_MmsnetSock != nullptr && gp_MmsnetSock->q[0].v_Filled) b += Drain();
    return b;
  }();
  // A beat sends at most one block of 1360 bytes, so 30720 bytes need at least 22 beats even
  // without the header.
  EXPECT_GE(beats, 30 * 1024 / 1360);
  const size_t head = g_Stack.wire.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  EXPECT_NE(g_Stack.wire.find("Content-Length: 30720\r\n"), std::string::npos);
  EXPECT_EQ(g_Stack.wire.substr(head + 4), g_PostBody);  // byte-exact
  EXPECT_TRUE(g_Up.empty());  // nothing before the answer
  // The literal is split because a, b and c are hexadecimal digits and would otherwise become part
  // of the \x98 escape. It makes the 6 bytes that Content-Length announces.
  const std::string conf = "\x8c\x81\x98" "abc";
  // The interim 100 answer has to be skipped without a start of its own. Blocks of 9 cut the first
  // status line right before its code.
  Answer("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n" + conf, 9);
  EXPECT_EQ(Kinds(), "SDE");
  EXPECT_EQ(g_Received, conf);
  EXPECT_EQ(g_Up.back().status, V3_ENoError);
}

// The answer's header and body in one block (and in small ones): the
// engine hears the start before the body either way.
TEST_F(Http, PostAnswerInOneBlockStartsBeforeItsBody) {
  const std::string conf = "\x8c\x81\x98" "abc";
  for (size_t step : {1360, 5}) {
    SCOPED_TRACE(step);
    g_Up.clear();
    g_Received.clear();
    g_PostBody = "pdu";
    g_PostAt = 0;
    MDword h = 0;
    ASSERT_EQ(HTTP_PostRequest(&h, "http://127.0.0.1/mmsc", "application/vnd.wap.mms-message", 3), V3_ENoError);
    Connect();
    while (gp_MmsnetSock != nullptr && gp_MmsnetSock->q[0].v_Filled) Drain();
    // The answer is 44 bytes: one block with a step of 1360, nine blocks with a step of 5.
    Answer("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n" + conf, step);
    EXPECT_EQ(Kinds(), "SDE");
    EXPECT_EQ(g_Received, conf);
    EXPECT_EQ(g_Up.back().status, V3_ENoError);
  }
}

TEST_F(Http, RefusedRequestsQueueNothing) {
  MDword h = 0;
  EXPECT_EQ(HTTP_GetRequest(&h, "ftp://x/y"), V3_EBadArgument);
  EXPECT_EQ(HTTP_GetRequest(&h, "http://x:99999/y"), V3_ESysBadConfig);
  EXPECT_EQ(HTTP_PostRequest(&h, "http://x/y", "t", 0), V3_EBadArgument);
  t_MmsnetProxyConf conf{{0, 0, 0, 0, 0, 80}, "", 1};
  HTTP_SetProxy(&conf);
  EXPECT_EQ(HTTP_GetRequest(&h, "http://x/y"), V3_ESysBadConfig);  // a proxy port, no proxy
  EXPECT_EQ(gp_MmsnetSock, nullptr);
  // A refusal is told by the return value alone; the engine gets no start and no end for it.
  EXPECT_TRUE(g_Up.empty());
}

TEST_F(Http, SecondTransactionWaitsForTheFirstClose) {
  MDword a = 0, b = 0;
  ASSERT_EQ(HTTP_GetRequest(&a, "http://127.0.0.1/a"), V3_ENoError);
  ASSERT_EQ(HTTP_GetRequest(&b, "http://127.0.0.1/b"), V3_ENoError);
  EXPECT_EQ(g_Stack.nextSocket, 2);  // one connection
  Connect();
  Drain();
  // Completing the first transaction closes its socket and opens the one for the second within
  // this call, so the next Connect already acts on the new socket.
  Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nA");
  EXPECT_EQ(g_Stack.closed.size(), 1u);
  EXPECT_EQ(g_Stack.nextSocket, 3);  // its own connection
  Connect();
  Drain();
  EXPECT_NE(g_Stack.wire.find("GET /b HTTP/1.1"), std::string::npos);
  Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nB");
  EXPECT_EQ(g_Received, "AB");
  // Start, data and end for each of the two, so index 3 is the start of the second.
  ASSERT_EQ(g_Up.size(), 6u);
  EXPECT_EQ(g_Up[3].handle, b);
}

TEST_F(Http, TimeoutEndsTheWaitUnlessABlockIsInFlight) {
  MDword h = 0;
  ASSERT_EQ(HTTP_GetRequest(&h, "http://127.0.0.1/a"), V3_ENoError);
  Connect();
  Drain();
  // The bytes wait in the stack without a receive notification, so it is up to the time-out itself
  // to find them.
  g_Stack.inbox = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  HTTP_ResponseTimeout();  // the block is handled first
  EXPECT_EQ(Kinds(), "SDE");
  EXPECT_EQ(g_Up.back().status, V3_ENoError);
  g_Up.clear();
  ASSERT_EQ(HTTP_GetRequest(&h, "http://127.0.0.1/b"), V3_ENoError);
  Connect();
  Drain();
  HTTP_ResponseTimeout();
  EXPECT_EQ(Kinds(), "SE");
  EXPECT_EQ(g_Up.back().status, V3_ESocketTimedout);
}

TEST_F(Http, EngineRequestsReachTheClientOnlyOnTheHttpTransport) {
  MDword h = 0;
  mmsnet3_7UtilSetTransportProtocol(0);
  EXPECT_EQ(DeviceGetRequest(&h, "http://127.0.0.1/m"), V3_ENotSupported);
  EXPECT_EQ(DevicePostRequest(&h, "http://127.0.0.1/m", "application/vnd.wap.mms-message", 10), V3_ENotSupported);
  EXPECT_EQ(gp_MmsnetSock, nullptr);
  EXPECT_EQ(h, 0u);
  mmsnet3_7UtilSetTransportProtocol(1);
  ASSERT_EQ(DeviceGetRequest(&h, "http://127.0.0.1/m"), V3_ENoError);
  // The refused calls above used up no handle, so the first accepted request still gets 1.
  EXPECT_EQ(h, 1u);
  Connect();
  Drain();
  EXPECT_TRUE(g_Stack.wire.starts_with("GET /m HTTP/1.1\r\n"));
  // The cancel reaches the client: nothing more is reported for it.
  g_Up.clear();
  DeviceCancelRequest(h);
  Answer("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_TRUE(g_Received.empty());
}

TEST_F(Http, CancelDuringTheLookupReportsNothingAndStartsTheNext) {
  hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0)[WAP_PROXY_USE] = 1;  // the link's DNS servers
  MDword a = 0, b = 0;
  ASSERT_EQ(HTTP_GetRequest(&a, "http://mmsc.example/a"), V3_ENoError);  // waits for the resolver
  // This address needs no lookup, yet the request waits because the one before it still holds the
  // queue.
  ASSERT_EQ(HTTP_GetRequest(&b, "http://127.0.0.1/b"), V3_ENoError);
  EXPECT_EQ(gp_MmsnetSock, nullptr);
  HTTP_CancelRequest(a);
  EXPECT_TRUE(g_Up.empty());
  ASSERT_NE(gp_MmsnetSock, nullptr);  // the next one connects
  Connect();
  Drain();
  EXPECT_NE(g_Stack.wire.find("GET /b"), std::string::npos);
  EXPECT_EQ(g_Stack.wire.find("GET /a"), std::string::npos);
}

TEST(SocketUtil, HeartbeatPeriodsAndErrorMapping) {
  // The first two rows differ only in the busy flag, which alone moves the period from 400 to 4500
  // ms.
  struct {
    u8 b, u;
    bool busy;
    u32 ms;
  } k_Periods[] = {
      {9, 0, false, 400}, {9, 0, true, 4500}, {9, 1, true, 4000}, {9, 7, true, 2680}, {9, 8, true, 400},
      {5, 2, true, 4500},  // 9 - U >= B
      {5, 5, true, 3000},  // D = 1, Q = 2
      {5, 8, true, 500},   // D = 4 > B - Q
      {2, 8, true, 4500},  // B <= 2
      {8, 8, true, 500},   // D = 7, Q = 3
      {6, 6, true, 2500},  // D = 3, Q = 2
  };
  for (const auto& c : k_Periods)
    EXPECT_EQ(mmsnet2_48HeartBeatPeriod(c.b, c.u, c.busy), c.ms) << int(c.b) << "/" << int(c.u);
  // Both values fit a tick of about 9.23 ms: 400 ms are a little over 43 ticks and come out as 44.
  EXPECT_EQ(mmsnet_MsToTicks(400), 44u);
  EXPECT_EQ(mmsnet_MsToTicks(120000), 13002u);
  // 213 and 227 share one status although the socket treats them differently, so the status alone
  // does not tell them apart. The last code has no entry of its own and gets the general error.
  const std::pair<s32, V3_ESTATUS> k_Errors[] = {{201, V3_ESocketWouldBlock}, {213, V3_ESocketQueueFull},
                                                 {227, V3_ESocketQueueFull},  {214, V3_ESocketAlreadyConnected},
                                                 {215, V3_ESocketNotConnected}, {216, V3_ESocketTimedout},
                                                 {217, V3_ESocketConnRefused}, {221, V3_EOutOfMemory},
                                                 {240, V3_ESocketNetUnreach}, {999, V3_ESocketErr}};
  for (auto [code, status] : k_Errors) EXPECT_EQ(mmsnet2_30GetSockErr(code), status) << code;
}

}  // namespace
