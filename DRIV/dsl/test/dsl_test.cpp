// Serial data link: connection on UART0, the receive poll and its chunks,
// RTS, the queue of data requests with its thresholds, DCD, the DTR input
// with its short drops, disconnection and the reports of wrong requests.
// The test acts as the medium interface switch (MIS) and as the PC.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dpw.h"
#include "dsl.h"
#include "duart.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "hosttimer.h"
#include "hostuart.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "uarttest.h"

namespace {

// Runs the data link's state table on the host kernel against simulated UART, timer and GPIO
// hardware. A test sends requests as PROCESS_MIS and bytes as the PC, lets simulated time pass
// with Run, and then checks the messages that the Mis routine collected in g_Mis, the reports
// logged through din3 and the bytes that came out on the line. Requests are handled while Run or
// Tick advances the kernel, so checks on their effects come after it. g_Mis and v_UartAvailable
// outlive a test, so SetUp resets them.
struct Seen {
  t_OperationType v_Op;
  std::vector<u8> a_Body;
  u64 v_Time;
};
std::vector<Seen> g_Mis;

// v_Length counts from the start of the header, so the copy runs from behind the header to b +
// v_Length. Copying keeps the body readable after the handler returns, whatever becomes of the
// message.
const t_OperationDescriptor* Mis(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Mis.push_back({m->v_OperationType, std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length), hostcpu_Now()});
  return nullptr;
}

// Timer unit 1's channel 2 as the timer interrupt dispatches it.
void TimerLine() {
  // Both the compare flag and its enable bit must be set, so a match that happens while the poll
  // is stopped never reaches the driver.
  if ((hostbus_Read8(HOSTTIMER1_FLAGS) & HOSTTIMER1_FLAG_COMPARE2) &&
      (hostbus_Read16(HOSTTIMER1_CONTROL) & HOSTTIMER1_CTL_COMPARE2)) {
    // Bit 0x80 is cleared before the driver's routine runs, so a change the routine makes to that
    // bit is kept.
    hostbus_Write16(HOSTTIMER1_CONTROL, static_cast<u16>(hostbus_Read16(HOSTTIMER1_CONTROL) & ~0x80));
    if (p_din_AddressTimer_1Channel_2Int) p_din_AddressTimer_1Channel_2Int();
  }
}

enum : u8 { CTRL_DCD = 1, CTRL_RTS = 2, CTRL_URGENT = 4 };
constexpr u64 kPollNs = DSL_RX_PERIOD * HOSTTIMER1_PER_NS / HOSTTIMER1_STEPS;

class Dsl : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostuart_Reset();
    hostuart_AttachCpu();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    ASSERT_TRUE(hostuart_AttachTest(0));
    ASSERT_TRUE(hostuart_AttachTest(1));
    ASSERT_TRUE(hosttimer_AttachBus());
    ASSERT_TRUE(hostkeypad_AttachBus());
    hosttimer_Reset();
    hostkeypad_Reset();
    // The DTR input is inverted: high means DTR off. Each test therefore starts with DTR off, and
    // the callback below drives the pin low when UART0's DTR goes on.
    hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, true);
    hostuart_OnDtrChange([](u8 n, bool on) {
      if (n == 0) hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, !on);
    });
    // dua1Init_1Open and dua1Init_2Close take this semaphore, so it must exist with one free unit
    // before a connection opens UART0.
    ASSERT_EQ(RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1), RTK_OK);
    din3_GdClearReports();
    g_Mis.clear();
    // A test that ends while connected leaves UART0 marked as taken, and the next connection would
    // be refused.
    v_UartAvailable[0] = v_UartAvailable[1] = true;
    uarttest::WireUart0();
    uarttest::Wrap(1, &p_din_AddressExt1Int, nullptr);
    rtktest_SetInterrupt(HOSTTIMER_LINE, 3, TimerLine);
    rtktest_HostFunction(PROCESS_MIS, Mis);
    StartTask(rtktest_TaskOf(PROCESS_MIS), 190, [] {
      Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS)));
    });
    rtktest_HostProcess(PROCESS_DSL, s_dsl_Idle);
    // Initialisation runs inside the link's own task and ahead of its message loop, so it is
    // finished before the first request is handled.
    StartTask(20, 200, [] {
      dsl1_0Init();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(20));
    });
  }
  void TearDown() override { hostuart_Reset(); }

  static void Run(u64 ns = 10'000'000) { rtktest_RunFor(ns); }
  template <typename T>
  static void ToDsl(t_OperationType vp_Op, const T& vp_Body, u16 vp_Length = sizeof(T)) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_DSL), vp_Op, vp_Body, vp_Length);
  }
  static void Connect(u8 vp_Object = DSL_OBJECT) {
    t_drv_ConnectReq r{};
    r.v_ObjectType = vp_Object;
    ToDsl(MOBI_DRV_CONNECT_REQ, r);
  }
  static void Disconnect(u8 vp_Object = DSL_OBJECT) {
    t_drv_DisconnectReq r{};
    r.v_ObjectType = vp_Object;
    ToDsl(MOBI_DRV_DISCONNECT_REQ, r);
  }
  // The buffer takes at most 512 data bytes. Only the request and the bytes in use are sent, so 3
  // data bytes give a length of sizeof(t_drv_DataReq) + 3. An empty vector still sends the control
  // byte, which is how tests switch RTS and DCD without transmitting.
  static void Data(const std::vector<u8>& vp_Data, u8 vp_Control = CTRL_DCD | CTRL_RTS, u8 vp_Object = DSL_OBJECT) {
    struct {
      t_drv_DataReq r;
      u8 d[512];
    } m{};
    m.r.v_ObjectType = vp_Object;
    m.r.v_ControlByte = vp_Control;
    m.r.v_Length = static_cast<u16>(vp_Data.size());
    if (!vp_Data.empty()) std::memcpy(m.d, vp_Data.data(), vp_Data.size());
    ToDsl(MOBI_DRV_DATA_REQ, m, static_cast<u16>(sizeof(t_drv_DataReq) + vp_Data.size()));
  }
  static std::vector<t_OperationType> Ops() {
    std::vector<t_OperationType> v;
    for (const Seen& s : g_Mis) v.push_back(s.v_Op);
    return v;
  }
  static std::vector<Seen> Of(t_OperationType vp_Op) {
    std::vector<Seen> v;
    for (const Seen& s : g_Mis)
      if (s.v_Op == vp_Op) v.push_back(s);
    return v;
  }
  // An indication's body has eight bytes ahead of its data, so the chunks are joined from index 8,
  // in the order they arrived.
  static std::vector<u8> Received() {
    std::vector<u8> v;
    for (const Seen& s : Of(MOBI_DRV_DATA_IND)) v.insert(v.end(), s.a_Body.begin() + 8, s.a_Body.end());
    return v;
  }
  // The report count can pass the size of the log, hence the second bound. Codes are compared
  // whole, so a code with a state or operation merged in must be asked for in that form.
  static u32 Reports(u32 vp_Code) {
    u32 n = 0;
    for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) n += din3_GdReport(i).v_Code == vp_Code;
    return n;
  }
  static std::vector<u8> Bytes(size_t n, u8 first = 0) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(first + i);
    return v;
  }
};

TEST_F(Dsl, ConnectOpensUart0ConfirmsAndPollsTheRing) {
  Connect();
  Run(1000);
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF}));
  EXPECT_EQ(g_Mis[0].a_Body[0], DSL_OBJECT);
  EXPECT_EQ(g_Mis[0].a_Body[1], 0);  // status
  EXPECT_EQ(g_Mis[0].a_Body[4], 0xFF);
  EXPECT_FALSE(v_UartAvailable[0]);
  EXPECT_TRUE(v_dpw_SleepBitField & DSL_VETO);
  const u64 t0 = hostcpu_Now();
  hostuart_TestSend(0, "AT\r");
  Run(3 * kPollNs);
  const std::vector<Seen> ind = Of(MOBI_DRV_DATA_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].a_Body, (std::vector<u8>{DSL_OBJECT, 0, 3, 0, 0xFF, 0, 0, 0, 'A', 'T', '\r'}));
  // Polls run from the connection on, about 1000 ns before t0, so the first chunk arrives roughly
  // one period after t0, inside the 5000 ns tolerance.
  EXPECT_NEAR(static_cast<double>(ind[0].v_Time - t0), static_cast<double>(kPollNs), 5000.0);
  // Steady input comes up poll by poll.
  g_Mis.clear();
  hostuart_TestSend(0, Bytes(1000).data(), 1000);
  Run(20 * kPollNs);
  const std::vector<Seen> more = Of(MOBI_DRV_DATA_IND);
  ASSERT_GE(more.size(), 2u);
  EXPECT_NEAR(static_cast<double>(more[1].v_Time - more[0].v_Time), static_cast<double>(kPollNs), 5000.0);
  EXPECT_EQ(Received(), Bytes(1000));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// RTS off stops the polls: the ring fills to its half and software flow
// control holds the PC. RTS on again: 492 bytes at the first poll, the rest
// at the next ones.
TEST_F(Dsl, RtsOffHoldsThePcAndAFullRingComesUpIn492ByteChunks) {
  Connect();
  Run(1000);
  Data({}, CTRL_DCD);  // RTS off
  Run(1000);
  g_Mis.clear();
  hostuart_TestSend(0, Bytes(600).data(), 600);
  Run(20 * kPollNs);
  EXPECT_TRUE(Of(MOBI_DRV_DATA_IND).empty());
  EXPECT_TRUE(hostuart_RtsFlowOff(0));
  EXPECT_GT(hostuart_RxWaiting(0), 0u);
  Data({}, CTRL_DCD | CTRL_RTS);
  // One period and a little more, so exactly one poll has run and its chunk can be checked alone.
  Run(kPollNs + 10000);
  std::vector<Seen> ind = Of(MOBI_DRV_DATA_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].a_Body.size(), 8u + DSL_MAX_CHUNK);
  // The length is stored low byte first: 492 is 0x1EC, so index 2 holds 0xEC and index 3 holds
  // 0x01.
  EXPECT_EQ(ind[0].a_Body[2] | ind[0].a_Body[3] << 8, DSL_MAX_CHUNK);
  Run(20 * kPollNs);
  EXPECT_FALSE(hostuart_RtsFlowOff(0));
  EXPECT_EQ(Received(), Bytes(600));  // nothing lost, in order
  EXPECT_EQ(din3_GdReportCount(), 1u);  // DCD on
}

// One request goes straight to the line and does not count as waiting; four more bring the count
// to 4, still without a status. The urgent one makes 5 and starts the overflow, and five more make
// 10, the limit.
TEST_F(Dsl, QueueKeepsOrderLetsUrgentOvertakeAndSignalsOverflow) {
  Connect();
  Run(1000);
  g_Mis.clear();
  Data(std::vector<u8>(100, 'a'));  // on the line
  for (u8 i = 0; i < 4; ++i) Data(std::vector<u8>(2, static_cast<u8>('b' + i)));
  Run(1000);
  EXPECT_TRUE(Of(MOBI_DRV_STATUS_IND).empty());
  EXPECT_EQ(pDslQueueObj->v_Count, 4);
  Data({'U'}, CTRL_DCD | CTRL_RTS | CTRL_URGENT);  // the fifth waiting: overflow starts
  Run(1000);
  ASSERT_EQ(Of(MOBI_DRV_STATUS_IND).size(), 1u);
  EXPECT_EQ(Of(MOBI_DRV_STATUS_IND)[0].a_Body, (std::vector<u8>{DSL_OBJECT, 0, 0xFF, 20}));
  for (u8 i = 0; i < 5; ++i) Data({static_cast<u8>('v' + i)});
  Run(1000);
  EXPECT_EQ(pDslQueueObj->v_Count, DSL_MAX_WAITING);
  Data({'X'});  // the eleventh: refused
  Run(1000);
  EXPECT_EQ(Reports(DSL_ERR_DATA_QUEUE_FULL), 1u);
  Run(500'000'000);
  std::vector<u8> want(100, 'a');
  // The urgent byte went in after 'b' to 'e' but is expected right behind the block already on the
  // line, which it does not interrupt.
  want.push_back('U');
  for (u8 i = 0; i < 4; ++i) want.insert(want.end(), 2, static_cast<u8>('b' + i));
  for (u8 i = 0; i < 5; ++i) want.push_back(static_cast<u8>('v' + i));
  EXPECT_EQ(hostuart_TestTake(0), want);
  const std::vector<Seen> st = Of(MOBI_DRV_STATUS_IND);
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[1].a_Body[3], 21);
  EXPECT_TRUE(v_DslEmptyQueue);
  EXPECT_TRUE(v_dsl_Uart0Available);
  EXPECT_EQ(din3_GdReportCount(), 2u);  // DCD on, the refused one
}

// The overflow ends when the count falls to 2: after the start at 5, three
// transmissions later.
TEST_F(Dsl, OverflowEndsWhenTwoAreLeftWaiting) {
  Connect();
  Run(1000);
  g_Mis.clear();
  Data(std::vector<u8>(20, 'a'));
  for (u8 i = 0; i < 5; ++i) Data(std::vector<u8>(20, static_cast<u8>('b' + i)));
  Run(1000);
  ASSERT_EQ(Of(MOBI_DRV_STATUS_IND).size(), 1u);
  const u64 one = 20 * hostuart_CharTimeNs(0);
  // Two and a half messages long: this stops in the middle of the third message, so small delays
  // cannot change the count. Of the five that were waiting, 'b' and 'c' have been taken, which
  // leaves 3.
  Run(3 * one - one / 2);  // 'a', 'b' and 'c' gone: 3 waiting
  EXPECT_EQ(Of(MOBI_DRV_STATUS_IND).size(), 1u);
  Run(one);  // 'd' taken: 2 waiting
  ASSERT_EQ(Of(MOBI_DRV_STATUS_IND).size(), 2u);
  EXPECT_EQ(Of(MOBI_DRV_STATUS_IND)[1].a_Body[3], 21);
  EXPECT_EQ(pDslQueueObj->v_Count, 2);
}

TEST_F(Dsl, DcdFollowsTheControlByte) {
  Connect();
  Run(1000);
  EXPECT_EQ(v_dsl_DCD_status, DSL_DCD_OFF);
  Data({'a'}, CTRL_DCD | CTRL_RTS);
  Run(1000);
  EXPECT_EQ(v_dsl_DCD_status, DSL_DCD_ON);
  EXPECT_EQ(Reports(DSL_ERR_DCD_ON), 1u);
  Data({'b'}, CTRL_RTS);
  Run(1000);
  EXPECT_EQ(v_dsl_DCD_status, DSL_DCD_OFF);
  // The code includes the DCD state found when the request came, which was still on from 'a'.
  EXPECT_EQ(Reports(DSL_ERR_DATA_NO_DCD | DSL_DCD_ON), 1u);
  EXPECT_EQ(Reports(DSL_ERR_DCD_OFF), 1u);
  Run(100'000'000);
  EXPECT_EQ(hostuart_TestTake(0), (std::vector<u8>{'a', 'b'}));  // both sent
  Data({}, CTRL_DCD | CTRL_RTS);
  Run(1000);
  Disconnect();
  Run(1000);
  EXPECT_EQ(Reports(DSL_ERR_DISCONNECT_DCD), 1u);
  EXPECT_EQ(v_dsl_DCD_status, DSL_DCD_OFF);
}

TEST_F(Dsl, DisconnectFreesTheUartAndStopsThePolls) {
  Connect();
  Run(1000);
  Data(std::vector<u8>(200, 'a'));
  Data(std::vector<u8>(20, 'b'));
  Run(1000);
  Disconnect();
  Run(1000);
  EXPECT_EQ(pDslQueueObj, nullptr);
  EXPECT_EQ(p_dsl_Data, nullptr);
  EXPECT_TRUE(v_UartAvailable[0]);
  EXPECT_FALSE(v_dpw_SleepBitField & DSL_VETO);
  EXPECT_FALSE(hostbus_Read16(HOSTTIMER1_CONTROL) & HOSTTIMER1_CTL_COMPARE2);
  g_Mis.clear();
  hostuart_TestSend(0, "AT\r");
  Run(10 * kPollNs);
  EXPECT_TRUE(Of(MOBI_DRV_DATA_IND).empty());
  // A new connection starts afresh.
  Connect();
  Run(1000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF}));
  EXPECT_EQ(pDslQueueObj->v_Count, 0);
  EXPECT_EQ(Reports(DSL_ERR_DISCONNECT_DCD), 1u);
  EXPECT_EQ(din3_GdReportCount(), 2u);  // DCD on, and off at the disconnection
}

TEST_F(Dsl, UartHeldByAnotherUserRefusesTheConnection) {
  // dua1Init_1Open returns null without a report for a taken UART, so the refusal must show as a
  // nonzero status in the confirmation.
  v_UartAvailable[0] = false;
  Connect();
  Run(1000);
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_CONNECT_CNF}));
  EXPECT_NE(g_Mis[0].a_Body[1], 0);
  EXPECT_EQ(pDslQueueObj, nullptr);
  EXPECT_FALSE(v_dpw_SleepBitField & DSL_VETO);
}

TEST_F(Dsl, WrongRequestsAreReported) {
  struct {
    const char* what;
    void (*act)();
    u32 code;
  } const cases[] = {
      {"connect another object", [] { Connect(7); }, DSL_ERR_CONNECT_OBJECT},
      {"disconnect another object", [] { Disconnect(7); }, DSL_ERR_DISCONNECT_OBJECT},
      {"disconnect while not connected", [] { Disconnect(); }, DSL_ERR_DISCONNECT_NOT_CONNECTED},
      {"data while not connected", [] { Data({'a'}); }, DSL_ERR_DATA_OBJECT},
      {"unknown message", [] { ToDsl(0x6499, t_MsgHeader{}); }, DSL_ERR_EVENT | 0x6499},
  };
  // These cases run in turn while nothing is connected, and the reports are cleared each time so
  // that every count belongs to its own request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    din3_GdClearReports();
    c.act();
    Run(1000);
    EXPECT_EQ(Reports(c.code), 1u);
  }
  Connect();
  Run(1000);
  din3_GdClearReports();
  // Three wrong events on a live connection: a second connect, data for object 7 and a character
  // with a line error. The refused data must not reach the line.
  Connect();
  Data({'a'}, CTRL_DCD, 7);
  hostuart_TestSendWithError(0, 'x', 5);
  Run(10 * kPollNs);
  EXPECT_EQ(Reports(DSL_ERR_CONNECT_TWICE), 1u);
  EXPECT_EQ(Reports(DSL_ERR_DATA_OBJECT), 1u);
  EXPECT_EQ(Reports(DSL_ERR_LINE), 1u);
  EXPECT_TRUE(hostuart_TestTake(0).empty());
}

// DTR on GPIO bit 9: a drop under 2 s is an escape, a longer one DTR off
// when the 2 s end.
TEST_F(Dsl, DtrDropsShortAndLong) {
  hostuart_SetDtr(0, true);
  dsl0_9ActivatedDriver();
  Run(1000);
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_DTR_ACTIVE_IND}));
  EXPECT_EQ(g_Mis[0].a_Body, (std::vector<u8>{DSL_OBJECT, 0xFF}));
  EXPECT_EQ(hostbus_Read16(HOSTKEYPAD_CONTROL) & 0x21, 0x01);
  g_Mis.clear();
  hostuart_SetDtr(0, false);
  Run(1000);
  Tick(DSL_DTR_WINDOW_TICKS - 1);
  Run(1000);
  hostuart_SetDtr(0, true);
  Run(1000);
  // Goes past the window's end: a drop already counted as an escape must not turn into DTR off
  // later.
  Tick(DSL_DTR_WINDOW_TICKS + 10);
  Run(1000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_DTR_ESC_IND}));
  g_Mis.clear();
  hostuart_SetDtr(0, false);
  Run(1000);
  Tick(DSL_DTR_WINDOW_TICKS - 1);
  Run(1000);
  EXPECT_TRUE(g_Mis.empty());
  Tick(2);  // the kernel counts the tick in progress as well
  Run(1000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_DTR_DESACTIVE_IND}));
  EXPECT_EQ(v_dsl_DtrState, DSL_DTR_OFF);
  g_Mis.clear();
  hostuart_SetDtr(0, true);  // back: on again
  Run(1000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_DTR_ACTIVE_IND}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Dsl, DeactivationReportsDtrOffOnceAndStopsWatching) {
  hostuart_SetDtr(0, true);
  dsl0_9ActivatedDriver();
  dsl0_9ActivatedDriver();  // a second activation keeps the routine
  Run(1000);
  EXPECT_EQ(Of(MOBI_DRV_DTR_ACTIVE_IND).size(), 2u);
  g_Mis.clear();
  dsl0_8DeactivatedDriver();  // DTR still on: nothing to report
  hostuart_SetDtr(0, false);
  Run(1000);
  Tick(DSL_DTR_WINDOW_TICKS + 2);
  Run(1000);
  EXPECT_TRUE(g_Mis.empty());  // not watched any more
  hostuart_SetDtr(0, true);
  dsl0_9ActivatedDriver();
  Run(1000);
  hostuart_SetDtr(0, false);
  Run(1000);
  dsl0_8DeactivatedDriver();  // dropped and off: reported once, the window's end adds nothing
  Tick(DSL_DTR_WINDOW_TICKS + 2);
  Run(1000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MOBI_DRV_DTR_ACTIVE_IND, MOBI_DRV_DTR_DESACTIVE_IND}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Dsl, DcdOnUart1SwitchesItsSpeed) {
  ASSERT_TRUE(hostuart_AttachBus());
  // Starts from the disabled state so that fast is the normal character time, to compare with
  // during DCD and afterwards.
  dsl1_11DisableDcdOnTx1();
  const u64 fast = hostuart_CharTimeNs(1);
  dsl1_10EnableDcdOnTx1();
  EXPECT_TRUE(v_dsl_DcdOnTxUart1);
  // Characters take 96 times as long with DCD on, so the speed drops to 1/96, checked within 2
  // percent.
  EXPECT_NEAR(static_cast<double>(hostuart_CharTimeNs(1)), 96.0 * static_cast<double>(fast), 0.02 * 96 * fast);
  EXPECT_EQ(Reports(DSL_ERR_TX1_ENABLED), 1u);
  dsl1_11DisableDcdOnTx1();
  EXPECT_FALSE(v_dsl_DcdOnTxUart1);
  EXPECT_EQ(hostuart_CharTimeNs(1), fast);
}

}  // namespace
