// MMS sockets over a scripted IP stack: the send queue and its heartbeat,
// partial sends, flow control, close with queued data, receive with nothing,
// the table of 3, and the heartbeat's periods.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dalrun.h"
#include "ipstack.h"
#include "mmsnet0int.h"
#include "rtkmsgtest.h"

namespace {
// The stack: sockets numbered from 1; each send accepts what the script
// says (-1 with the error code, or a byte count; empty: everything).
struct Stack {
  s32 nextSocket = 1;
  std::deque<s32> sendScript;
  s32 lastError = 0;
  std::string wire;
  std::vector<u32> closed;
  s32 available = 0;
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
  if (!g_Stack.sendScript.empty()) {
    n = g_Stack.sendScript.front();
    g_Stack.sendScript.pop_front();
    if (n < 0) {
      g_Stack.lastError = -n;
      return -1;
    }
    n = std::min(n, len);
  }
  g_Stack.wire.append(static_cast<const char*>(buf), n);
  return n;
}
s32 bsd_recv(u32, void*, s32 len, s32) { return std::min(len, g_Stack.available); }
s32 _bsd_getlasterror(u32) { return g_Stack.lastError; }
u32 bsd_inet_addr(const char* cp) { return std::string(cp) == "127.0.0.1" ? 0x7F000001u : 0xFFFFFFFFu; }
s32 enip_tcph_sock_available(IPSocket) { return g_Stack.available; }
void enip_tcph_set_mms_sock_handle(u16) {}
void enip_tcph_set_mms_wnd_sock(u16) {}
u16 enip_tcph_get_mss_data() { return 1360; }
u16 enip_tcph_get_mms_wnd_size() { return 0; }
PacketFlags enip_get_tcp_packets_flag(u32) { return 0; }
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE, int, const char*) {
  return V3_ENoError;
}
void mms18_67S2MGPRSInd(u8) {}
void* DeviceMmsMalloc(MDword) { return nullptr; }
void DeviceMmsFree(void*) {}
void DeviceDebugAssert(int, const char*, int) {}

namespace {
std::vector<std::pair<u8, MDword>> g_Calls;
void Callback(u8 kind, MDword status, void*) { g_Calls.push_back({kind, status}); }

class Sockets : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Stack = Stack{};
    g_Calls.clear();
    gv_MmsnetObject = t_MMSNET_OBJECT{};
    gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  }
  static MSocket* Connected() {
    MSocket* ps = nullptr;
    EXPECT_TRUE(Q7_DeviceSocketNew(&ps, 1));
    if (ps == nullptr) return nullptr;
    Q7_DeviceSocketSetCallback(ps, Callback, nullptr);
    EXPECT_EQ(Q7_DeviceSocketConnect(ps, "127.0.0.1", 80), V3_ESocketSucc);
    ps->nState = MSOCK_CONNECTED;  // the stack's connected event
    return ps;
  }
};

TEST_F(Sockets, QueueOfFiveBlocksOf1360SentOnePerHeartbeatOneNotification) {
  MSocket* ps = Connected();
  ASSERT_NE(ps, nullptr);
  const std::string big(1361, 'x');
  u16 id = 0;
  EXPECT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)big.data(), 1361, &id), V3_ESocketErr);
  std::string expected;
  for (char c = 'a'; c < 'a' + 5; ++c) {
    const std::string block(c == 'a' ? 1360 : 10, c);
    ASSERT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)block.data(), (MDword)block.size(), &id), V3_ESocketSucc);
    expected += block;
  }
  EXPECT_EQ(id, 5);
  EXPECT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)"f", 1, &id), V3_ESocketQueueFull);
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
  Q7_DeviceSocketHeartBeat(ps);  // blocked: nothing tried
  EXPECT_TRUE(g_Stack.wire.empty());
  ps->nState = MSOCK_CONNECTED;
  g_Stack.sendScript = {-227};
  Q7_DeviceSocketHeartBeat(ps);
  EXPECT_EQ(mmsnet2_47AdjustedHeartBeat(), 15000u);  // once
  EXPECT_EQ(mmsnet2_47AdjustedHeartBeat(), 400u);
  g_Stack.sendScript = {-217};
  Q7_DeviceSocketHeartBeat(ps);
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
  len = sizeof buf;
  EXPECT_EQ(Q7_DeviceSocketRecv(ps, buf, &len), V3_ESocketSucc);
  EXPECT_EQ(len, 5);
  ASSERT_EQ(Q7_DeviceSocketSend(ps, (const MByte*)"abc", 3, nullptr), V3_ESocketSucc);
  const u16 s = ps->s;
  Q7_DeviceSocketClose(&ps);
  EXPECT_EQ(ps, nullptr);
  EXPECT_EQ(gp_MmsnetSock, nullptr);
  EXPECT_EQ(g_Stack.closed, std::vector<u32>{s});
  EXPECT_EQ(g_Calls, (std::vector<std::pair<u8, MDword>>{{SOCKETNOTIFICATION_CLOSE, V3_ESocketNotConnected}}));
  EXPECT_TRUE(g_Stack.wire.empty());
}

TEST_F(Sockets, TableOfThreeRefusesAFourthAndClosesIt) {
  MSocket* a[3] = {};
  for (MSocket*& ps : a) ASSERT_TRUE(Q7_DeviceSocketNew(&ps, 1));
  MSocket* extra = nullptr;
  EXPECT_FALSE(Q7_DeviceSocketNew(&extra, 1));
  EXPECT_EQ(g_Stack.closed, std::vector<u32>{4});
  Q7_DeviceSocketClose(&a[1]);
  EXPECT_TRUE(Q7_DeviceSocketNew(&extra, 1));
  gv_MmsnetObject.vState = MMSNET_DEACTIVATED;
  EXPECT_FALSE(Q7_DeviceSocketNew(&a[1], 1));
  for (MSocket*& ps : a)
    if (ps != nullptr) Q7_DeviceSocketClose(&ps);
  Q7_DeviceSocketClose(&extra);
}

TEST(SocketUtil, HeartbeatPeriodsAndErrorMapping) {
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
  EXPECT_EQ(mmsnet_MsToTicks(400), 44u);
  EXPECT_EQ(mmsnet_MsToTicks(120000), 13002u);
  const std::pair<s32, V3_ESTATUS> k_Errors[] = {{201, V3_ESocketWouldBlock}, {213, V3_ESocketQueueFull},
                                                 {227, V3_ESocketQueueFull},  {214, V3_ESocketAlreadyConnected},
                                                 {215, V3_ESocketNotConnected}, {216, V3_ESocketTimedout},
                                                 {217, V3_ESocketConnRefused}, {221, V3_EOutOfMemory},
                                                 {240, V3_ESocketNetUnreach}, {999, V3_ESocketErr}};
  for (auto [code, status] : k_Errors) EXPECT_EQ(mmsnet2_30GetSockErr(code), status) << code;
}

}  // namespace
