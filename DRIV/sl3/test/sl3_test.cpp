// Serial link layer: frames on the UARTs, the objects' queues and their
// thresholds, received frames and their faults, the link object's speed and
// the closing of UART1 after its frame. The test acts as the medium
// interface switch (MIS).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dpw.h"
#include "duart.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sl3.h"
#include "uarttest.h"

namespace {

struct Seen {
  t_OperationType v_Op;
  std::vector<u8> a_Body;
};
std::vector<Seen> g_Mis;

const t_OperationDescriptor* Mis(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Mis.push_back({m->v_OperationType, std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
  return nullptr;
}

void Send(u8 vp_Uart, const std::vector<u8>& vp_Bytes) { hostuart_TestSend(vp_Uart, vp_Bytes.data(), vp_Bytes.size()); }

std::vector<u8> Frame(u8 vp_Type, const std::vector<u8>& vp_Data) {
  std::vector<u8> f(vp_Data.size() + 5);
  sl305_03BuildFrame(vp_Type, vp_Data.data(), static_cast<u16>(vp_Data.size()), f.data());
  return f;
}

enum : u8 { OBJ_LINK = 0, OBJ_TRACE = 4, OBJ_TAT = 6 };

class Sl3 : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostuart_Reset();
    hostuart_AttachCpu();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    ASSERT_TRUE(hostuart_AttachTest(0));
    ASSERT_TRUE(hostuart_AttachTest(1));
    ASSERT_EQ(RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1), RTK_OK);
    din3_GdClearReports();
    g_Mis.clear();
    v_UartAvailable[0] = v_UartAvailable[1] = true;
    uarttest::WireUart0();
    uarttest::WireUart1();
    rtktest_HostFunction(PROCESS_MIS, Mis);
    StartTask(rtktest_TaskOf(PROCESS_MIS), 190, [] {
      Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS)));
    });
    rtktest_HostProcess(PROCESS_SL3, s_sl3_IDLE);
    StartTask(20, 200, [] {
      sl300_00InitSl3Process();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(20));
    });
  }
  void TearDown() override { hostuart_Reset(); }

  static void Run(u64 ns = 50'000'000) { rtktest_RunFor(ns); }
  template <typename T>
  static void ToSl3(t_OperationType vp_Op, const T& vp_Body, u16 vp_Length = sizeof(T)) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_SL3), vp_Op, vp_Body, vp_Length);
  }
  static void Connect(u8 vp_Object, u8 vp_Uart) {
    t_drv_ConnectReq r{};
    r.v_ObjectType = vp_Object;
    r.v_UartId = vp_Uart;
    ToSl3(MOBI_DRV_CONNECT_REQ, r);
  }
  static void Disconnect(u8 vp_Object) {
    t_drv_DisconnectReq r{};
    r.v_ObjectType = vp_Object;
    ToSl3(MOBI_DRV_DISCONNECT_REQ, r);
  }
  static void Data(u8 vp_Object, const std::vector<u8>& vp_Data) {
    struct {
      t_drv_DataReq r;
      u8 d[64];
    } m{};
    m.r.v_ObjectType = vp_Object;
    m.r.v_Length = static_cast<u16>(vp_Data.size());
    std::memcpy(m.d, vp_Data.data(), vp_Data.size());
    ToSl3(MOBI_DRV_DATA_REQ, m, static_cast<u16>(sizeof(t_drv_DataReq) + vp_Data.size()));
  }
  static std::vector<t_OperationType> MisOps() {
    std::vector<t_OperationType> v;
    for (const Seen& s : g_Mis) v.push_back(s.v_Op);
    return v;
  }
  static u32 Reports(u32 vp_Code) {
    u32 n = 0;
    for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) n += din3_GdReport(i).v_Code == vp_Code;
    return n;
  }
  static std::vector<u8> StatusValues() {
    std::vector<u8> v;
    for (const Seen& s : g_Mis)
      if (s.v_Op == MOBI_DRV_STATUS_IND) v.push_back(s.a_Body[3]);
    return v;
  }
};

TEST(Sl3Frame, LayoutAndChecksum) {
  const u8 abc[] = {'a', 'b', 'c'};
  u8 out[8];
  sl305_03BuildFrame(2, abc, 3, out);
  EXPECT_EQ(std::vector<u8>(out, out + 8), (std::vector<u8>{0xAA, 0x02, 0x00, 0x03, 0x61, 0x62, 0x63, 0xD5}));
  sl305_03BuildFrame(2, nullptr, 0, out);
  EXPECT_EQ(std::vector<u8>(out, out + 5), (std::vector<u8>{0xAA, 0x02, 0x00, 0x00, 0xFE}));
  EXPECT_EQ(sl3_QueueOfObject(OBJ_TAT), 3);
  EXPECT_EQ(sl3_QueueOfObject(9), SL3_QUEUE_UNKNOWN);
  EXPECT_EQ(sl3_QueueOfType(SL3_TYPE_LINK), 1);
}

TEST_F(Sl3, ConnectedObjectSendsAndReceivesFrames) {
  Connect(OBJ_TAT, 0);
  Run();
  ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF}));
  EXPECT_EQ(g_Mis[0].a_Body.size(), 68u);
  EXPECT_EQ(g_Mis[0].a_Body[0], OBJ_TAT);
  EXPECT_EQ(g_Mis[0].a_Body[4], 0xFF);
  Data(OBJ_TAT, {'a', 'b', 'c'});
  Run();
  EXPECT_EQ(hostuart_TestTake(0), (std::vector<u8>{0xAA, 0x03, 0x00, 0x03, 0x61, 0x62, 0x63, 0xD4}));
  EXPECT_TRUE(v_dpw_SleepBitField & 0x20000);  // access window
  g_Mis.clear();
  Send(0, Frame(SL3_TYPE_TAT, {'x', 'y', 'z'}));
  Run();
  ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_DATA_IND}));
  EXPECT_EQ(g_Mis[0].a_Body, (std::vector<u8>{OBJ_TAT, 0, 3, 0, 0xFF, 0, 0, 0, 'x', 'y', 'z'}));
  EXPECT_EQ(v_dpw_SleepBitField & 0xC000, 0u);
  Tick(43);
  Run();
  EXPECT_TRUE(v_dpw_SleepBitField & 0x20000);
  Tick(3);  // past 44 ticks: the access window closes
  Run();
  EXPECT_EQ(v_dpw_SleepBitField & 0x20000, 0u);
}

TEST_F(Sl3, ReceivedFaultsAreReportedAndTheHuntGoesOn) {
  Connect(OBJ_TRACE, 1);
  Run();
  std::vector<u8> off = Frame(SL3_TYPE_TRACE, {1, 2});
  off.back() = static_cast<u8>(off.back() + 1);
  const std::vector<u8> good = Frame(SL3_TYPE_TRACE, {7});
  struct {
    const char* what;
    std::vector<u8> bytes;
    u32 code;
  } const cases[] = {
      {"empty frame", {0xAA, 0x02, 0x00, 0x00, 0xFE}, 0},
      {"checksum off by one", off, SL3_ERR_RX_CHECKSUM},
      {"unknown type", Frame(5, {1}), SL3_ERR_RX_TYPE},
      {"queue closed", Frame(SL3_TYPE_TAT, {1}), SL3_ERR_RX_NOT_OPEN},
      {"noise before the frame", {0x00, 0x13, 0x55}, 0},
      {"too long for the buffer", {0xAA, 0x02, 0x03, 0xFC}, 0},  // 1,020 bytes announced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    din3_GdClearReports();
    g_Mis.clear();
    std::vector<u8> bytes = c.bytes;
    bytes.insert(bytes.end(), good.begin(), good.end());
    Send(1, bytes);
    Run();
    if (c.code) {
      EXPECT_EQ(Reports(c.code), 1u);
    }
    EXPECT_EQ(din3_GdReportCount(), c.code ? 1u : 0u);
    ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_DATA_IND}));  // the next frame only
    EXPECT_EQ(g_Mis[0].a_Body.back(), 7);
  }
  // The longest frame that fits the buffer arrives whole.
  g_Mis.clear();
  Send(1, Frame(SL3_TYPE_TRACE, std::vector<u8>(SL3_MAX_DATA, 0x5A)));
  Run(200'000'000);
  ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_DATA_IND}));
  EXPECT_EQ(g_Mis[0].a_Body.size(), 8u + SL3_MAX_DATA);
  EXPECT_EQ(g_Mis[0].a_Body.back(), 0x5A);
}

TEST_F(Sl3, QueueThresholdsSendOverflowStartAndEnd) {
  struct {
    u8 object, uart, start, end;
  } const cases[] = {{OBJ_TAT, 0, 20, 10}, {OBJ_TRACE, 1, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.object));
    Connect(c.object, c.uart);
    Run();
    g_Mis.clear();
    Data(c.object, {0});  // on the line
    for (int i = 1; i < c.start; ++i) Data(c.object, {static_cast<u8>(i)});
    Run(1000);
    EXPECT_TRUE(StatusValues().empty());
    Data(c.object, {0x55});  // the queue's overflow start
    Run(1000);
    EXPECT_EQ(StatusValues(), (std::vector<u8>{SL3_STATUS_OVERFLOW_START}));
    // Drains: the end comes once the count falls to the threshold.
    const u64 frame = 6 * hostuart_CharTimeNs(c.uart);
    Run((c.start - c.end - 1) * frame);
    EXPECT_EQ(StatusValues().size(), 1u);
    Run(3 * frame);
    EXPECT_EQ(StatusValues(), (std::vector<u8>{SL3_STATUS_OVERFLOW_START, SL3_STATUS_OVERFLOW_END}));
    Run(500'000'000);
    EXPECT_EQ(hostuart_TestTake(c.uart).size(), (c.start + 1u) * 6);
    EXPECT_EQ(din3_GdReportCount(), 0u);
  }
}

TEST_F(Sl3, LinkObjectRunsAt38400AndIsConfirmedOnceTheFrameHasGone) {
  Connect(OBJ_TRACE, 1);
  Run();
  const u64 fast = hostuart_CharTimeNs(1);
  Data(OBJ_TRACE, std::vector<u8>(40, 1));
  Run(1000);
  Connect(OBJ_LINK, 1);
  Run(1000);
  EXPECT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF}));  // the trace object's only
  Run(100'000'000);
  EXPECT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF, MOBI_DRV_CONNECT_CNF}));
  EXPECT_EQ(g_Mis[1].a_Body[0], OBJ_LINK);
  EXPECT_EQ(hostuart_TestTake(1).size(), 45u);
  EXPECT_NEAR(static_cast<double>(hostuart_CharTimeNs(1)), 3.0 * fast, 10.0);  // 38,400 bit/s
}

TEST_F(Sl3, LastObjectOffUart1ClosesItAfterTheFrameInTransit) {
  Connect(OBJ_TRACE, 1);
  Run();
  EXPECT_FALSE(v_UartAvailable[1]);
  Data(OBJ_TRACE, std::vector<u8>(40, 1));
  Disconnect(OBJ_TRACE);
  Run(1000);
  EXPECT_FALSE(v_UartAvailable[1]);  // still sending
  EXPECT_TRUE(s_sl3_CtrlFlags & SL3_UART1_CLOSED_BUT_USED);
  Run(100'000'000);
  EXPECT_TRUE(v_UartAvailable[1]);
  EXPECT_EQ(hostuart_TestTake(1).size(), 45u);
  EXPECT_FALSE(s_sl3_CtrlFlags & SL3_UART1_CLOSED_BUT_USED);
}

// The factory-test process's UART1 loop: the link opens a free UART1, sends
// the frame, receives it back through the plug, and closes only what it opened.
TEST_F(Sl3, Uart1LoopTestReceivesItsFrameAndClosesOnlyWhatItOpened) {
  static u8 f[8];  // where the DMA unit can reach it
  static bool opened, written, again;
  const std::vector<u8> frame = Frame(SL3_TYPE_TAT, {1, 2, 3});
  std::memcpy(f, frame.data(), sizeof f);
  Connect(OBJ_TAT, 0);
  Run();
  g_Mis.clear();
  hostuart_SetLoopPlug(1, true);
  // The test process's part runs in a task, as the factory-test process does.
  StartTask(5, 180, [] {
    opened = sl3_Uart1TestOpen();
    written = sl3_Uart1TestWrite(f, sizeof f);
    again = sl3_Uart1TestWrite(f, sizeof f);  // busy until sent
  });
  Run(100'000'000);
  ASSERT_TRUE(opened && written);
  EXPECT_FALSE(again);
  EXPECT_FALSE(v_UartAvailable[1]);
  ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_DATA_IND}));
  EXPECT_EQ(g_Mis[0].a_Body, (std::vector<u8>{OBJ_TAT, 0, 3, 0, 0xFF, 0, 0, 0, 1, 2, 3}));
  EXPECT_TRUE(s_sl3_CtrlFlags & SL3_UART1_AVAILABLE);  // sent
  sl3_Uart1TestClose();
  EXPECT_TRUE(v_UartAvailable[1]);
  EXPECT_FALSE(sl3_Uart1TestWrite(f, sizeof f));  // closed
  // A UART1 an object uses is the test's to write on but stays open.
  hostuart_SetLoopPlug(1, false);
  Connect(OBJ_TRACE, 1);
  Run();
  ASSERT_TRUE(sl3_Uart1TestOpen());
  sl3_Uart1TestClose();
  EXPECT_FALSE(v_UartAvailable[1]);
  Data(OBJ_TRACE, {4});
  Run();
  EXPECT_EQ(hostuart_TestTake(1), Frame(SL3_TYPE_TRACE, {4}));
}

// UART0 is closed at once, even in the middle of a frame: the frame's
// block and its transmit veto go with it, and the next connection sends.
TEST_F(Sl3, LastObjectOffUart0DuringAFrameLeavesNothingBehind) {
  auto held_blocks = [] {
    u32 n = 0;
    for (const t_RtkPoolDesc& p : a_PoolDescTable) n += p.v_NeededClusters;
    return n;
  };
  Run();
  const u32 before = held_blocks();
  Connect(OBJ_TAT, 0);
  Run();
  Data(OBJ_TAT, std::vector<u8>(40, 1));
  Data(OBJ_TAT, std::vector<u8>(40, 2));  // waits in the queue
  Run(1000);
  EXPECT_TRUE(v_dpw_SleepBitField & 0x4000);
  Disconnect(OBJ_TAT);
  Run(1'000'000'000);  // past the access window
  EXPECT_TRUE(v_UartAvailable[0]);
  EXPECT_EQ(v_dpw_SleepBitField & 0xC000, 0u);
  EXPECT_EQ(held_blocks(), before);
  EXPECT_LT(hostuart_TestTake(0).size(), 45u);  // cut
  Connect(OBJ_TAT, 0);
  Run();
  Data(OBJ_TAT, {7, 8, 9});
  Run(100'000'000);
  EXPECT_EQ(hostuart_TestTake(0), Frame(SL3_TYPE_TAT, {7, 8, 9}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Sl3, RequestsForUnknownOrClosedObjectsAreReported) {
  Connect(9, 0);
  Connect(OBJ_TAT, 0);
  Connect(OBJ_TAT, 0);
  Disconnect(OBJ_TRACE);
  Data(9, {1});
  ToSl3(0x6499, t_MsgHeader{});
  Run();
  for (u32 code : {SL3_ERR_OPEN_UNKNOWN, SL3_ERR_OPEN_TWICE, SL3_ERR_CLOSE_NOT_OPEN, SL3_ERR_DATA_UNKNOWN,
                   SL3_ERR_DEFAULT})
    EXPECT_EQ(Reports(code), 1u) << std::hex << code;
  EXPECT_EQ(din3_GdReportCount(), 5u);
}

// The UART's sleep vetoes: transmitting from the write to the end of the
// frame, a frame arriving from its start byte to its last byte.
TEST_F(Sl3, TransmitAndReceiveVetoesLastAsLongAsTheirFrame) {
  struct {
    u8 object, uart;
    u32 tx, rx;
  } const cases[] = {{OBJ_TAT, 0, 0x4000, 0x8000}, {OBJ_TRACE, 1, 0x40000, 0x80000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.uart});
    Connect(c.object, c.uart);
    Run();
    Data(c.object, std::vector<u8>(40, 1));
    Run(1000);
    EXPECT_EQ(v_dpw_SleepBitField & (c.tx | c.rx), c.tx);
    Run(100'000'000);
    EXPECT_EQ(v_dpw_SleepBitField & (c.tx | c.rx), 0u);
    const std::vector<u8> f = Frame(a_sl3_Sl3QueueParam[sl3_QueueOfObject(c.object)].v_ApType, {7, 8, 9});
    Send(c.uart, std::vector<u8>(f.begin(), f.begin() + 5));
    Run();
    EXPECT_EQ(v_dpw_SleepBitField & (c.tx | c.rx), c.rx);
    Send(c.uart, std::vector<u8>(f.begin() + 5, f.end()));
    Run();
    EXPECT_EQ(v_dpw_SleepBitField & (c.tx | c.rx), 0u);
    g_Mis.clear();
    Disconnect(c.object);
    Run(100'000'000);
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
}


// The factory test's flow-control hooks: around each frame sent on UART0
// and for each frame received there, never for UART1.
std::vector<char> g_Hooks;
TEST_F(Sl3, Uart0FlowControlHooksFrameEachUart0Frame) {
  p_sl3_TxUart0FlowControlInitialState = [] { g_Hooks.push_back(hostuart_TestTake(0).empty() ? 'b' : '!'); };
  p_sl3_TxUart0FlowControl = [] { g_Hooks.push_back('e'); };
  p_sl3_RxUart0FlowControl = [] { g_Hooks.push_back('r'); };
  g_Hooks.clear();
  Connect(OBJ_TAT, 0);
  Connect(OBJ_TRACE, 1);
  Run();
  Data(OBJ_TAT, {1, 2, 3});
  Run();
  EXPECT_EQ(hostuart_TestTake(0).size(), 8u);
  EXPECT_EQ(g_Hooks, (std::vector<char>{'b', 'e'})) << "before the first byte, then at the end";
  Data(OBJ_TRACE, {1, 2, 3});
  Send(1, Frame(SL3_TYPE_TRACE, {4}));
  Run();
  EXPECT_EQ(g_Hooks.size(), 2u) << "UART1 has none";
  Send(0, Frame(SL3_TYPE_TAT, {4}));
  Run();
  EXPECT_EQ(g_Hooks, (std::vector<char>{'b', 'e', 'r'}));
  p_sl3_TxUart0FlowControlInitialState = p_sl3_TxUart0FlowControl = p_sl3_RxUart0FlowControl = nullptr;
}

bool g_PcDtr;
bool PcDtr() { return g_PcDtr; }

// With the PC's DTR on, what the hunt reads on UART0 is the PC's: kept in
// order (a start byte among it opens no frame), up to the room, for the AT
// link to take once; without DTR the hunt looks for frames again.
TEST_F(Sl3, HuntKeepsThePcsBytesWhileItsDtrIsOn) {
  Connect(OBJ_TAT, 0);
  Run();
  g_Mis.clear();
  p_sl3_Uart0PcActive = PcDtr;
  g_PcDtr = true;
  const std::vector<u8> k_Line = {'A', 'T', 0xAA, 0x03, 0x00, 0x01, '\r'};
  Send(0, k_Line);
  Run();
  EXPECT_TRUE(g_Mis.empty());
  EXPECT_EQ(v_dpw_SleepBitField & 0x8000, 0u);  // no frame arriving
  u8 al_Out[SL3_PC_BYTES];
  u8 n = sl304_TakePcBytes(al_Out, sizeof al_Out);
  EXPECT_EQ(std::vector<u8>(al_Out, al_Out + n), k_Line);
  EXPECT_EQ(sl304_TakePcBytes(al_Out, sizeof al_Out), 0);  // taken once
  Send(0, std::vector<u8>(SL3_PC_BYTES + 10, 'x'));
  Run();
  n = sl304_TakePcBytes(al_Out, 5);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(sl304_TakePcBytes(al_Out, sizeof al_Out), 0);
  g_PcDtr = false;
  Send(0, Frame(SL3_TYPE_TAT, {'q'}));
  Run();
  ASSERT_EQ(MisOps(), (std::vector<t_OperationType>{MOBI_DRV_DATA_IND}));
  EXPECT_EQ(g_Mis[0].a_Body.back(), 'q');
  EXPECT_EQ(sl304_TakePcBytes(al_Out, sizeof al_Out), 0);
  p_sl3_Uart0PcActive = nullptr;
}

}  // namespace
