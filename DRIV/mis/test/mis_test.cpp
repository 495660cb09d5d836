// Medium interface switch: start-up, the AT port that DTR opens and closes,
// data both ways in command mode, the "+++" escape with its silences, the
// modes and DSM's registration, data fetched by packet, flow control, the
// factory-test messages between the PC and the processes, the UART switch,
// the freeze and the requests it refuses. The test acts as ENV, the
// drivers (SL3, DSL), ATPCTM, DSM, TAT, the MMI and the display process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "din3gd.h"
#include "dsm.h"
#include "mis.h"
#include "rtke.h"
#include "rtkmsgtest.h"

// The data services manager's serial side, as the test plays it.
namespace {
// Up collects what the switch writes for DSM, Down holds what it has still to fetch.
std::vector<u8> g_DsmUp, g_DsmDown;
t_dsm_StatusParam g_DsmFlow;
// Counts the writes, so a test can tell that entering CSD mode cleared the flow once.
u32 g_DsmFlowWrites;
}  // namespace
// Takes bytes off the front, so successive calls continue where the last one stopped: 200 bytes
// read with a limit of 170 give 170, then 30, then 0.
u16 dsm3_01ReadData(u8* pp_Buffer, u16 vp_Count, t_dsm_BufferType) {
  const u16 n = static_cast<u16>(vp_Count < g_DsmDown.size() ? vp_Count : g_DsmDown.size());
  std::memcpy(pp_Buffer, g_DsmDown.data(), n);
  g_DsmDown.erase(g_DsmDown.begin(), g_DsmDown.begin() + n);
  return n;
}
u16 dsm3_02WriteData(u8* pp_Buffer, u16 vp_Count, t_dsm_BufferType) {
  g_DsmUp.insert(g_DsmUp.end(), pp_Buffer, pp_Buffer + vp_Count);
  return vp_Count;
}
// Hands out the global itself, so a test that sets v_X changes what the switch sees at its next
// DSM event.
t_dsm_StatusParam* dsm5_01ReadFlow() { return &g_DsmFlow; }
void dsm5_02WriteFlow(t_dsm_StatusParam* pp_Status) {
  ++g_DsmFlowWrites;
  // Only v_SA is taken over; v_X belongs to the test, which plays DSM's side, and survives the
  // switch's writes.
  g_DsmFlow.v_SA = pp_Status->v_SA;
}

namespace {

// One message received by a played process. The body starts after the header, so the offsets in
// the tests count from the first byte behind it.
struct Seen {
  u8 v_To;
  t_OperationType v_Op;
  t_ProcessIdentity v_From;
  std::vector<u8> a_Body;
};
std::vector<Seen> g_Seen;

// The first bytes of a body (records of three bytes carry a padding byte).
std::vector<u8> Head(const std::vector<u8>& vp_Body, size_t n = 3) {
  // The minimum keeps the copy inside a body shorter than n.
  return std::vector<u8>(vp_Body.begin(), vp_Body.begin() + static_cast<long>(std::min(n, vp_Body.size())));
}

// Handler of the played processes. It copies the body out, since the record in g_Seen must outlive
// the kernel's message, and ignores objects that are not messages.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({rtk_IdentityProcess(m->s_Receiver), m->v_OperationType, m->s_Transmitter,
                    std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
  return nullptr;
}

// A process must be listed here for its messages to land in g_Seen; an expectation about an
// unlisted one would find nothing.
constexpr u8 kPlayed[] = {PROCESS_ENV,  PROCESS_SL3, PROCESS_DSL, PROCESS_ATPCTM, PROCESS_DSM,
                          PROCESS_TAT,  PROCESS_MMI, PROCESS_HSC, PROCESS_PPPS,   PROCESS_TD_SC};

// The fetch callback of the data-to-send requests: a counter over 500 bytes.
u16 g_Fetched;
// The counter runs on from call to call, so a lost, repeated or swapped packet shows up as a break
// in the byte sequence.
u16 Fetch(u16 vp_Max, u8*, u8* pp_Data) {
  for (u16 i = 0; i < vp_Max; ++i) pp_Data[i] = static_cast<u8>(g_Fetched + i);
  g_Fetched = static_cast<u16>(g_Fetched + vp_Max);
  return vp_Max;
}
// Claims one byte more than the limit without writing one, which is enough to provoke the switch's
// check of the returned count.
u16 FetchTooMuch(u16 vp_Max, u8*, u8*) { return static_cast<u16>(vp_Max + 1); }

class Mis : public rtkmsgtest::KernelTest {
 protected:
  // Some tests call this again inside a loop to start each case from fresh, so the records and
  // DSM's side must be cleared here and not only by construction.
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    g_Seen.clear();
    g_DsmUp.clear();
    g_DsmDown.clear();
    g_DsmFlow = {};
    g_DsmFlowWrites = 0;
    g_Fetched = 0;
    std::vector<u8> tasks;
    for (u8 p : kPlayed) {
      rtktest_HostFunction(p, Record);
      const u8 t = rtktest_TaskOf(p);
      // Processes may share a task; each task is noted once, because it is started once and then
      // runs the processes it hosts.
      if (std::find(tasks.begin(), tasks.end(), t) == tasks.end()) tasks.push_back(t);
    }
    u8 vl_Prio = 150;
    // Each task gets its own priority from 150 up. Ten played processes make at most ten tasks, so
    // the numbers stay under the switch's 200.
    for (u8 t : tasks) StartTask(t, vl_Prio++, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
    rtktest_HostProcess(PROCESS_MIS, s_mis_Init);
    // The module's init creates the process instance inside the switch's own task, before that
    // task begins to take messages.
    StartTask(rtktest_TaskOf(PROCESS_MIS), 200, [] {
      mis6_0MisModuleInit();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS)));
    });
  }

  // Lets the kernel deliver what was sent and what the switch sends on. The sending helpers end
  // with it, so g_Seen can be checked right after them.
  static void Run() { rtktest_RunFor(1'000'000); }
  template <typename T>
  static void ToMis(u8 vp_From, t_OperationType vp_Op, const T& vp_Body, u16 vp_Length = sizeof(T)) {
    rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MIS), vp_Op, vp_Body, vp_Length);
    Run();
  }
  // Sends a body given as raw bytes, for records that are cut short or carry data behind them. The
  // message lives in kernel memory and is not released here once sent.
  static void Bytes(u8 vp_From, t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
    std::vector<u8> m(sizeof(t_MsgHeader) + vp_Body.size());
    std::memcpy(m.data() + sizeof(t_MsgHeader), vp_Body.data(), vp_Body.size());
    t_MsgHeader* h = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(m.size())));
    std::memcpy(h, m.data(), m.size());
    // Set after the copy, which has filled the header with zeros; the kernel call is given the
    // identities and the operation separately.
    h->v_Length = static_cast<u16>(m.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MIS), vp_Op, h);
    Run();
  }
  // Keeps the order of arrival, so index 0 is the first such message since g_Seen was last
  // cleared.
  static std::vector<Seen> To(u8 vp_Process, t_OperationType vp_Op) {
    std::vector<Seen> v;
    for (const Seen& s : g_Seen)
      if (s.v_To == vp_Process && s.v_Op == vp_Op) v.push_back(s);
    return v;
  }
  static u32 Reports(u32 vp_Code) {
    u32 n = 0;
    // The count of reports may pass the size of the log, so both bound the loop.
    for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) n += din3_GdReport(i).v_Code == vp_Code;
    return n;
  }

  // Start-up confirmed by the link layer: the factory-test port is port 0.
  static void Start() {
    // Brings the switch from the start state to Idle. The confirmation must name the factory-test
    // object, otherwise the switch treats it as a blocking error.
    ToMis(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ, t_MsgHeader{});
    t_drv_ConnectCnf c{};
    c.v_ObjectType = MIS_OBJ_TAT;
    c.v_ChannelNb = 0xFF;
    ToMis(PROCESS_SL3, MOBI_DRV_CONNECT_CNF, c);
    // Drops the start-up traffic, so that tests count only what they cause themselves.
    g_Seen.clear();
  }
  // Builds a driver's data indication by hand: the object at 0, the length at 2 and 3 with the low
  // byte first, the channel at 4 and the data from 8.
  static void DriverData(u8 vp_From, u8 vp_Object, const std::vector<u8>& vp_Data) {
    std::vector<u8> b(sizeof(t_drv_DataInd) - sizeof(t_MsgHeader) + vp_Data.size());
    b[0] = vp_Object;
    b[2] = static_cast<u8>(vp_Data.size());
    b[3] = static_cast<u8>(vp_Data.size() >> 8);
    b[4] = 0xFF;
    std::memcpy(b.data() + 8, vp_Data.data(), vp_Data.size());
    Bytes(vp_From, MOBI_DRV_DATA_IND, b);
  }
  static void Typed(const std::string& vp_Text) {
    DriverData(PROCESS_DSL, MIS_OBJ_AT, std::vector<u8>(vp_Text.begin(), vp_Text.end()));
  }
  // DTR on: the AT port; its number.
  static u8 DtrOn() {
    t_drv_DtrInd d{};
    d.v_ObjectType = MIS_OBJ_AT;
    d.v_ChannelNb = 0xFF;
    ToMis(PROCESS_DSL, MOBI_DRV_DTR_ACTIVE_IND, d);
    return mis3_6FindPort(MIS_OBJ_AT);
  }
  static void Status(u8 vp_From, u8 vp_Port, u8 vp_Select, u8 vp_Value) {
    t_mis_StatusReq r{};
    r.v_ManTransactionId = vp_Port;
    r.v_StatusSelect = vp_Select;
    r.v_StatusValue = vp_Value;
    ToMis(vp_From, MOBI_MIS_STATUS_REQ, r);
  }
  static void DriverStatus(u8 vp_From, u8 vp_Object, u8 vp_Value) {
    t_drv_StatusInd s{};
    s.v_ObjectType = vp_Object;
    s.v_ChannelNb = 0xFF;
    s.v_StatusValue = vp_Value;
    ToMis(vp_From, MOBI_DRV_STATUS_IND, s);
  }
  // The switch's second in ticks: 1000000 / 4615 is 216, half of it 108, plus one gives 109.
  static constexpr u32 kSecond = (1000000 / 4615) / 2 + 1;
  // One tick past the second, 110 in all, so the guard timer has run out; the run then lets its
  // handler act.
  static void Silence() {
    Tick(kSecond + 1);
    Run();
  }
};

TEST_F(Mis, StartUpConfirmsOnTheLinkLayersAnswerOrAfterOneSecond) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    // Each pass needs a switch that has not started yet, so the fixture is set up again.
    SetUp();
    ToMis(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ, t_MsgHeader{});
    const std::vector<Seen> req = To(PROCESS_SL3, MOBI_DRV_CONNECT_REQ);
    ASSERT_EQ(req.size(), 1u);
    // Bytes 4 and 5 of a connect request's body are the object and the UART.
    EXPECT_EQ(req[0].a_Body[4], MIS_OBJ_TAT);
    EXPECT_EQ(req[0].a_Body[5], MIS_UART0);
    // This operation is in the start state's saved list, so it must neither be lost nor reach the
    // PC before the start has ended.
    ToMis(PROCESS_HSC, TRA_ERR_SEND_TO_PC, t_MsgHeader{});  // waits for the end of the start
    EXPECT_TRUE(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).empty());
    if (answered) {
      t_drv_ConnectCnf c{};
      c.v_ObjectType = MIS_OBJ_TAT;
      ToMis(PROCESS_SL3, MOBI_DRV_CONNECT_CNF, c);
    } else {
      // 108 ticks are one short of the second and must confirm nothing; two more make 110 and pass
      // it.
      Tick(kSecond - 1);
      Run();
      EXPECT_TRUE(To(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF).empty());
      Tick(2);
      Run();
    }
    EXPECT_EQ(To(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF).size(), 1u);
    // Only the timer's way out leaves a report; the confirmation to ENV is the same in both.
    EXPECT_EQ(Reports(MIS_ERR_INIT_CNF), answered ? 0u : 1u);
    // Then the deferred message goes to the PC on the factory-test port.
    const std::vector<Seen> pc = To(PROCESS_SL3, MOBI_DRV_DATA_REQ);
    ASSERT_EQ(pc.size(), 1u);
    EXPECT_EQ(pc[0].a_Body[0], MIS_OBJ_TAT);
    // The PC sees a whole kernel message, high bytes first: length 8 for a bare header, then
    // sender, receiver and operation 0x3B60.
    EXPECT_EQ(std::vector<u8>(pc[0].a_Body.begin() + 8, pc[0].a_Body.end()),
              (std::vector<u8>{0x00, 0x08, 0x00, PROCESS_HSC, 0x00, PROCESS_MIS, 0x3B, 0x60}));
  }
}

TEST_F(Mis, DtrOpensTheAtPortOnceAndClosesIt) {
  Start();
  const u8 p = DtrOn();
  ASSERT_NE(p, MIS_NO_PORT);
  const std::vector<Seen> ind = To(PROCESS_ATPCTM, MOBI_MIS_CONNECT_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].a_Body[0], p);
  // ATPCTM is told of MIS_OBJ_BT_AT, although the driver below is asked to connect MIS_OBJ_AT.
  EXPECT_EQ(ind[0].a_Body[1], MIS_OBJ_BT_AT);
  // The port's packet size, low byte first. The data tests rely on this 170 when they count
  // packets.
  EXPECT_EQ(ind[0].a_Body[2] | ind[0].a_Body[3] << 8, 170);
  EXPECT_EQ(To(PROCESS_MMI, MOBI_MIS_DEVICE_CONNECTED_IND).size(), 1u);
  const std::vector<Seen> conn = To(PROCESS_DSL, MOBI_DRV_CONNECT_REQ);
  ASSERT_EQ(conn.size(), 1u);
  EXPECT_EQ(conn[0].a_Body[4], MIS_OBJ_AT);
  EXPECT_EQ(conn[0].a_Body[5], MIS_UART0);
  EXPECT_EQ(v_mis_ActiveMedium, MIS_MEDIUM_SERIAL);
  g_Seen.clear();
  EXPECT_EQ(DtrOn(), p);  // again: nothing
  EXPECT_TRUE(g_Seen.empty());
  t_drv_DtrInd d{};
  d.v_ObjectType = MIS_OBJ_AT;
  ToMis(PROCESS_DSL, MOBI_DRV_DTR_DESACTIVE_IND, d);
  // Closing tells the application and the driver once each and frees the port, so the medium falls
  // back to none.
  EXPECT_EQ(To(PROCESS_ATPCTM, MOBI_MIS_DISCONNECT_IND).size(), 1u);
  EXPECT_EQ(To(PROCESS_DSL, MOBI_DRV_DISCONNECT_REQ).size(), 1u);
  EXPECT_EQ(mis3_6FindPort(MIS_OBJ_AT), MIS_NO_PORT);
  EXPECT_EQ(v_mis_ActiveMedium, MIS_MEDIUM_NONE);
  g_Seen.clear();
  // The closed port must open again with a new connect request; this one is left unconfirmed for
  // the refusal below.
  DtrOn();
  EXPECT_EQ(To(PROCESS_DSL, MOBI_DRV_CONNECT_REQ).size(), 1u);
  // A driver that refuses the AT port leaves no medium behind.
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_AT;
  // A non-zero status is the driver's refusal; the tests that leave it at zero play an accepted
  // connection.
  c.v_ConnectStatus = 1;
  ToMis(PROCESS_DSL, MOBI_DRV_CONNECT_CNF, c);
  const std::vector<Seen> err = To(PROCESS_ATPCTM, MOBI_MIS_CONNECT_ERR);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(Head(err[0].a_Body), (std::vector<u8>{MIS_OBJ_BT_AT, 0, 8}));
  EXPECT_EQ(v_mis_ActiveMedium, MIS_MEDIUM_NONE);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// The UART driver serves one user per UART: while DTR is on, the factory-
// test port lets the AT port's driver have UART0, and takes it back when
// DTR goes or the driver refuses the AT port.
TEST_F(Mis, AtPortBorrowsUart0FromTheFactoryTestPort) {
  Start();
  // Keeps the messages for both drivers in one list in their order of arrival, which separate
  // lookups by process would lose.
  auto ops = [] {
    std::vector<std::pair<u8, t_OperationType>> v;
    for (const Seen& s : g_Seen)
      if (s.v_To == PROCESS_SL3 || s.v_To == PROCESS_DSL) v.push_back({s.v_To, s.v_Op});
    return v;
  };
  using Ops = std::vector<std::pair<u8, t_OperationType>>;
  const u8 tat = mis3_6FindPort(MIS_OBJ_TAT);
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    g_Seen.clear();
    const u8 p = DtrOn();
    // The order matters: the link layer has to leave UART0 before the serial data link asks for
    // it.
    EXPECT_EQ(ops(), (Ops{{PROCESS_SL3, MOBI_DRV_DISCONNECT_REQ}, {PROCESS_DSL, MOBI_DRV_CONNECT_REQ}}));
    EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_DISCONNECT_REQ)[0].a_Body[0], MIS_OBJ_TAT);
    // The held port keeps its number, so the application's identity for it stays valid across the
    // loan.
    EXPECT_EQ(mis3_6FindPort(MIS_OBJ_TAT), tat);  // kept, not connected
    // Meanwhile nothing goes to the PC as a factory-test frame.
    ToMis(PROCESS_HSC, 0x7777, t_MsgHeader{});
    EXPECT_TRUE(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).empty());
    g_Seen.clear();
    if (refused) {
      t_drv_ConnectCnf c{};
      c.v_ObjectType = MIS_OBJ_AT;
      c.v_ConnectStatus = 1;
      ToMis(PROCESS_DSL, MOBI_DRV_CONNECT_CNF, c);
      // After a refusal the AT driver has nothing to disconnect, so the link layer's reconnection
      // is the only request.
      EXPECT_EQ(ops(), (Ops{{PROCESS_SL3, MOBI_DRV_CONNECT_REQ}}));
    } else {
      t_drv_DtrInd d{};
      d.v_ObjectType = MIS_OBJ_AT;
      ToMis(PROCESS_DSL, MOBI_DRV_DTR_DESACTIVE_IND, d);
      // The same rule the other way round: the AT driver lets go of UART0 before the link layer
      // gets it back.
      EXPECT_EQ(ops(), (Ops{{PROCESS_DSL, MOBI_DRV_DISCONNECT_REQ}, {PROCESS_SL3, MOBI_DRV_CONNECT_REQ}}));
    }
    EXPECT_EQ(mis3_6FindPort(MIS_OBJ_AT), MIS_NO_PORT);
    EXPECT_NE(p, MIS_NO_PORT);
    const std::vector<Seen> conn = To(PROCESS_SL3, MOBI_DRV_CONNECT_REQ);
    ASSERT_EQ(conn.size(), 1u);
    EXPECT_EQ(conn[0].a_Body[4], MIS_OBJ_TAT);
    EXPECT_EQ(conn[0].a_Body[5], MIS_UART0);
    // The link layer's confirmation is taken quietly; the port works again.
    g_Seen.clear();
    t_drv_ConnectCnf c{};
    c.v_ObjectType = MIS_OBJ_TAT;
    c.v_ChannelNb = 0xFF;
    ToMis(PROCESS_SL3, MOBI_DRV_CONNECT_CNF, c);
    EXPECT_TRUE(g_Seen.empty());
    // The same message as above now gets through, which shows the port is connected again and not
    // merely still listed.
    ToMis(PROCESS_HSC, 0x7777, t_MsgHeader{});
    EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).size(), 1u);
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Mis, CommandModeCarriesDataBothWays) {
  Start();
  const u8 p = DtrOn();
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_AT;
  ToMis(PROCESS_DSL, MOBI_DRV_CONNECT_CNF, c);
  g_Seen.clear();
  Typed("AT+CGMI\r");
  const std::vector<Seen> ind = To(PROCESS_ATPCTM, MOBI_MIS_DATA_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].a_Body[0], p);
  EXPECT_EQ(std::string(ind[0].a_Body.begin() + 8, ind[0].a_Body.end()), "AT+CGMI\r");
  // A data request's body has 8 bytes before its data: the port at 0, the control at 1 and the
  // length from 2.
  std::vector<u8> req(8 + 4);
  req[0] = p;
  req[1] = MIS_CTRL_DCD;
  req[2] = 4;
  std::memcpy(req.data() + 8, "OK\r\n", 4);
  Bytes(PROCESS_ATPCTM, MOBI_MIS_DATA_REQ, req);
  const std::vector<Seen> out = To(PROCESS_DSL, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].a_Body[0], MIS_OBJ_AT);
  // ATPCTM asked for DCD alone; the switch adds RTS itself.
  EXPECT_EQ(out[0].a_Body[1], MIS_CTRL_DCD | MIS_CTRL_RTS);  // RTS in command mode
  EXPECT_EQ(std::string(out[0].a_Body.begin() + 8, out[0].a_Body.end()), "OK\r\n");
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// "+++" framed by two silences of 1 s is the escape; in any other framing
// the bytes are data.
TEST_F(Mis, PlusEscapeNeedsASilenceOnEachSide) {
  struct {
    const char* what;
    std::vector<std::string> chunks;
    bool silence_before, escape;
  } const cases[] = {
      {"in one chunk", {"+++"}, true, true},
      {"over three chunks", {"+", "+", "+"}, true, true},
      {"two then another byte", {"++a"}, true, false},
      {"a byte after them", {"+++", "x"}, true, false},
      {"no silence before", {"+++"}, false, false},
      {"four of them", {"++++"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Start();
    const u8 p = DtrOn();
    // The escape is tried from PPP mode, so both the mode and the application's process must
    // change back when it succeeds.
    Status(PROCESS_ATPCTM, p, MIS_SELECT_MODE, MIS_MODE_PPP_VALUE);
    EXPECT_EQ(a_PortComEnv[p].v_AppliProcess, PROCESS_PPPS);
    // Ordinary bytes leave the plus count at 0. Without the silence that follows in most cases,
    // the next "+++" therefore starts from 0 and counts for nothing.
    Typed("data");
    if (c.silence_before) Silence();
    // The chunks come with no silence between them. Traced from state 1, "++a" gives 2, 3, 0;
    // "+++" then "x" reaches 4 and falls to 0; "++++" reaches 4 and falls to 0 on the last.
    for (const std::string& s : c.chunks) Typed(s);
    // The chunks went to the application as data; clearing them leaves only what the closing
    // silence causes.
    g_Seen.clear();
    // In state 4 this completes the escape; in the failing cases it merely arms the count again
    // and the mode stays PPP.
    Silence();
    const std::vector<Seen> esc = To(PROCESS_ATPCTM, MOBI_MIS_STATUS_IND);
    if (c.escape) {
      ASSERT_EQ(esc.size(), 1u);
      EXPECT_EQ(Head(esc[0].a_Body), (std::vector<u8>{p, MIS_SELECT_ESCAPE, MIS_ESCAPE_PLUS}));
      EXPECT_EQ(a_PortComEnv[p].v_AT_Mode, MIS_MODE_COMMAND);
      EXPECT_EQ(a_PortComEnv[p].v_AppliProcess, PROCESS_ATPCTM);
    } else {
      EXPECT_TRUE(esc.empty());
      EXPECT_EQ(a_PortComEnv[p].v_AT_Mode, MIS_MODE_PPP);
    }
  }
}

TEST_F(Mis, DtrEscapeAndModesWithOneRegistrationPerConnection) {
  Start();
  const u8 p = DtrOn();
  t_drv_DtrInd d{};
  d.v_ObjectType = MIS_OBJ_AT;
  ToMis(PROCESS_DSL, MOBI_DRV_DTR_ESC_IND, d);
  const std::vector<Seen> esc = To(PROCESS_ATPCTM, MOBI_MIS_STATUS_IND);
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(Head(esc[0].a_Body), (std::vector<u8>{p, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR}));
  Status(PROCESS_ATPCTM, p, MIS_SELECT_MODE, MIS_MODE_CSD_VALUE);
  EXPECT_EQ(a_PortComEnv[p].v_AT_Mode, MIS_MODE_CSD);
  EXPECT_EQ(a_PortComEnv[p].v_AppliProcess, PROCESS_DSM);
  // Entering CSD mode writes the cleared flow once.
  EXPECT_EQ(g_DsmFlowWrites, 1u);
  std::vector<Seen> reg = To(PROCESS_DSM, MOBI_DSM_REGISTER_REQ);
  ASSERT_EQ(reg.size(), 1u);
  // Steps back by the header's size so that the record's fields line up with the stored body. The
  // header itself was not kept, so its fields must not be read through this pointer.
  const t_dsm_RegisterReq* r = reinterpret_cast<const t_dsm_RegisterReq*>(reg[0].a_Body.data() - sizeof(t_MsgHeader));
  EXPECT_EQ(r->v_TaskId, PROCESS_MIS);
  EXPECT_EQ(r->v_TimeOut, 100);
  EXPECT_EQ(r->v_RegisterType, 0);
  EXPECT_EQ(r->v_EventNumber, 4);
  // Circuit-switched data: the PC's bytes go to DSM, DSM's to the driver.
  Typed("abc");
  EXPECT_EQ(g_DsmUp, (std::vector<u8>{'a', 'b', 'c'}));
  // In CSD mode the bytes go through DSM's write function and not as a message to its process.
  EXPECT_TRUE(To(PROCESS_DSM, MOBI_MIS_DATA_IND).empty());
  g_DsmDown = std::vector<u8>(200, 'z');
  // Stands for DSM's signal that it has something; the switch then looks at both the flow and the
  // data.
  RtkSetEvent(rtktest_TaskOf(PROCESS_MIS), MIS_EVT_DSM);
  Run();
  std::vector<Seen> down = To(PROCESS_DSL, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(down.size(), 1u);
  // One event fetches one packet, so 170 of the 200 bytes go out behind the 8 bytes of fields and
  // 30 stay for the next event.
  EXPECT_EQ(down[0].a_Body.size(), 8u + 170);
  EXPECT_EQ(down[0].a_Body[1], MIS_CTRL_DCD | MIS_CTRL_RTS);
  // DSM stops the terminal: an overflow start with no data goes first.
  g_DsmFlow.v_X = 1;
  g_Seen.clear();
  RtkSetEvent(rtktest_TaskOf(PROCESS_MIS), MIS_EVT_DSM);
  Run();
  down = To(PROCESS_DSL, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(down.size(), 2u);
  // The change of flow travels first, as a data request of length 0 with RTS dropped.
  EXPECT_EQ(down[0].a_Body, (std::vector<u8>{MIS_OBJ_AT, MIS_CTRL_DCD, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(down[1].a_Body.size(), 8u + 30);
  // The last 30 bytes still go out after the stop, with the stop's control byte.
  EXPECT_EQ(down[1].a_Body[1], MIS_CTRL_DCD);
  Status(PROCESS_ATPCTM, p, MIS_SELECT_MODE, MIS_MODE_CSD_VALUE);
  // Counts from the last clearing of the list, so the first registration above does not show here.
  EXPECT_TRUE(To(PROCESS_DSM, MOBI_DSM_REGISTER_REQ).empty());  // registered already
  // Command mode forgets the registration and gives the port back to ATPCTM, so the next CSD entry
  // must register again.
  Status(PROCESS_ATPCTM, p, MIS_SELECT_MODE, MIS_MODE_COMMAND_VALUE);
  EXPECT_EQ(a_PortComEnv[p].v_AppliProcess, PROCESS_ATPCTM);
  Status(PROCESS_ATPCTM, p, MIS_SELECT_MODE, MIS_MODE_CSD_VALUE);
  EXPECT_EQ(To(PROCESS_DSM, MOBI_DSM_REGISTER_REQ).size(), 1u);  // forgotten in command mode
}

TEST_F(Mis, DataToSendGoesByPacketsWithOneConfirmation) {
  Start();
  const u8 p = DtrOn();
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_AT;
  ToMis(PROCESS_DSL, MOBI_DRV_CONNECT_CNF, c);
  g_Seen.clear();
  t_mis_DataToSendReq r{};
  r.v_ManTransactionId = p;
  r.v_Length = 500;
  r.p_ReadFunctionToCall = Fetch;
  ToMis(PROCESS_ATPCTM, MOBI_MIS_DATA_TO_SEND_REQ, r);
  const std::vector<Seen> out = To(PROCESS_DSL, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(out.size(), 3u);
  std::vector<u8> all;
  // 500 bytes in packets of 170 make two full ones and a rest of 160.
  const u16 sizes[] = {170, 170, 160};
  for (u32 i = 0; i < 3; ++i) {
    const u16 n = static_cast<u16>(out[i].a_Body[2] | out[i].a_Body[3] << 8);
    EXPECT_EQ(n, sizes[i]);
    all.insert(all.end(), out[i].a_Body.begin() + 8, out[i].a_Body.end());
  }
  ASSERT_EQ(all.size(), 500u);
  // The fetched bytes count up modulo 256, so equality at each index proves that the packets
  // arrived complete and in order.
  for (u32 i = 0; i < 500; ++i) ASSERT_EQ(all[i], static_cast<u8>(i));
  const std::vector<Seen> cnf = To(PROCESS_ATPCTM, MOBI_MIS_DATA_TO_SEND_CNF);
  // The confirmation answers the whole request, not its packets: one for three data requests.
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].a_Body[0], p);
  // A callback that writes more than it was asked for stops the handset.
  r.p_ReadFunctionToCall = FetchTooMuch;
  ToMis(PROCESS_ATPCTM, MOBI_MIS_DATA_TO_SEND_REQ, r);
  // The stop may be noted by the kernel's test support or in the report log, so either is
  // accepted.
  EXPECT_TRUE(rtktest_Reported(DIN_GD_BLOCKING, MIS_ERR_TO_SEND_TOO_MANY) || Reports(MIS_ERR_TO_SEND_TOO_MANY));
}

TEST_F(Mis, FlowControlStopsAndResumes) {
  Start();
  const u8 p = DtrOn();
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_AT;
  ToMis(PROCESS_DSL, MOBI_DRV_CONNECT_CNF, c);
  // Sets the port's overflow flag, which holds back the fetched data below until the driver
  // reports the end.
  DriverStatus(PROCESS_DSL, MIS_OBJ_AT, MIS_OVERFLOW_START);
  EXPECT_TRUE(a_PortComEnv[p].v_Overflow);
  EXPECT_TRUE(To(PROCESS_ATPCTM, MOBI_MIS_STATUS_IND).empty());  // ATPCTM is not told
  g_Seen.clear();
  t_mis_DataToSendReq r{};
  r.v_ManTransactionId = p;
  r.v_Length = 300;
  r.p_ReadFunctionToCall = Fetch;
  ToMis(PROCESS_ATPCTM, MOBI_MIS_DATA_TO_SEND_REQ, r);
  // The request itself is accepted and remembered, with neither data nor an error as the answer.
  EXPECT_TRUE(To(PROCESS_DSL, MOBI_DRV_DATA_REQ).empty());  // held
  // ATPCTM is not told, so its result sent meanwhile (the final OK after a
  // long listing) goes to the driver's queue rather than being lost.
  std::vector<u8> req(8 + 4);
  req[0] = p;
  req[2] = 4;
  std::memcpy(req.data() + 8, "OK\r\n", 4);
  Bytes(PROCESS_ATPCTM, MOBI_MIS_DATA_REQ, req);
  EXPECT_EQ(Reports(MIS_ERR_DATA_REFUSED), 0u);
  const std::vector<Seen> ok = To(PROCESS_DSL, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(std::string(ok[0].a_Body.begin() + 8, ok[0].a_Body.end()), "OK\r\n");
  DriverStatus(PROCESS_DSL, MIS_OBJ_AT, MIS_OVERFLOW_END);
  EXPECT_FALSE(a_PortComEnv[p].v_Overflow);
  // The list was not cleared in between, so the OK counts as well: 1 for it and 2 for the held 300
  // bytes.
  EXPECT_EQ(To(PROCESS_DSL, MOBI_DRV_DATA_REQ).size(), 3u);  // the OK, then the rest resumed: 170 and 130
  // The confirmation comes with the last packet, after the overflow has ended.
  EXPECT_EQ(To(PROCESS_ATPCTM, MOBI_MIS_DATA_TO_SEND_CNF).size(), 1u);
  // Another application hears of the flow itself.
  DriverStatus(PROCESS_SL3, MIS_OBJ_TAT, MIS_OVERFLOW_START);
  DriverStatus(PROCESS_SL3, MIS_OBJ_TAT, MIS_OVERFLOW_END);
  const std::vector<Seen> tat = To(PROCESS_TAT, MOBI_MIS_STATUS_IND);
  ASSERT_EQ(tat.size(), 2u);
  // The leading 0 is the factory-test port's number, the first one opened at start-up.
  EXPECT_EQ(Head(tat[0].a_Body), (std::vector<u8>{0, MIS_SELECT_FLOW, MIS_OVERFLOW_START}));
  EXPECT_EQ(Head(tat[1].a_Body), (std::vector<u8>{0, MIS_SELECT_FLOW, MIS_OVERFLOW_END}));
}

// An application told of the overflow holds back: its data meanwhile is
// refused.
TEST_F(Mis, OverflowRefusesTheDataOfAnApplicationToldOfIt) {
  Start();
  const u8 tat = mis3_6FindPort(MIS_OBJ_TAT);
  std::vector<u8> req(8 + 1);
  req[0] = tat;
  req[2] = 1;
  DriverStatus(PROCESS_SL3, MIS_OBJ_TAT, MIS_OVERFLOW_START);
  // Sent in spite of the overflow notice: unlike ATPCTM's result in the test above, it is reported
  // as refused and does not reach the driver.
  Bytes(PROCESS_TAT, MOBI_MIS_DATA_REQ, req);
  EXPECT_EQ(Reports(MIS_ERR_DATA_REFUSED), 1u);
  EXPECT_TRUE(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).empty());
  DriverStatus(PROCESS_SL3, MIS_OBJ_TAT, MIS_OVERFLOW_END);
  Bytes(PROCESS_TAT, MOBI_MIS_DATA_REQ, req);
  // Still the one report from before: after the overflow's end the same request passes and reaches
  // the link layer.
  EXPECT_EQ(Reports(MIS_ERR_DATA_REFUSED), 1u);
  EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).size(), 1u);
}

// A kernel message in the PC's frame, header big-endian.
std::vector<u8> PcMessage(u16 vp_Length, u16 vp_From, u16 vp_To, u16 vp_Op, const std::vector<u8>& vp_Body) {
  std::vector<u8> m = {static_cast<u8>(vp_Length >> 8), static_cast<u8>(vp_Length), static_cast<u8>(vp_From >> 8),
                       static_cast<u8>(vp_From),        static_cast<u8>(vp_To >> 8),  static_cast<u8>(vp_To),
                       static_cast<u8>(vp_Op >> 8),     static_cast<u8>(vp_Op)};
  m.insert(m.end(), vp_Body.begin(), vp_Body.end());
  return m;
}

TEST_F(Mis, FactoryTestFramesCarryKernelMessagesBothWays) {
  Start();
  // 11 is the 8-byte header and 3 bytes of body. The sender carries 0x01 in its high byte, which
  // the switch must not pass on: the receiver sees instance 0.
  DriverData(PROCESS_SL3, MIS_OBJ_TAT, PcMessage(11, 0x0100 | PROCESS_TATSC, PROCESS_HSC, 0x2001, {1, 2, 3}));
  const std::vector<Seen> hsc = To(PROCESS_HSC, 0x2001);
  ASSERT_EQ(hsc.size(), 1u);
  EXPECT_EQ(hsc[0].v_From, rtk_MakeIdentity(0, PROCESS_TATSC));
  EXPECT_EQ(hsc[0].a_Body, (std::vector<u8>{1, 2, 3}));
  struct {
    const char* what;
    std::vector<u8> frame;
  } const bad[] = {
      {"shorter than a header", {0, 7, 0, 1, 0, PROCESS_HSC, 0x20}},
      {"length other than the frame's", PcMessage(12, PROCESS_TATSC, PROCESS_HSC, 0x2001, {1, 2, 3})},
      {"length below a header", PcMessage(4, PROCESS_TATSC, PROCESS_HSC, 0x2001, {})},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    din3_GdClearReports();
    g_Seen.clear();
    DriverData(PROCESS_SL3, MIS_OBJ_TAT, b.frame);
    EXPECT_TRUE(To(PROCESS_HSC, 0x2001).empty());
    // A bad frame is dropped with exactly one report and nothing delivered, and the handset goes
    // on.
    EXPECT_EQ(Reports(MIS_ERR_PC_MESSAGE), 1u);
  }
  // A message with no row goes to the PC whole.
  g_Seen.clear();
  Bytes(PROCESS_HSC, 0x2002, {9, 8});
  std::vector<Seen> pc = To(PROCESS_SL3, MOBI_DRV_DATA_REQ);
  ASSERT_EQ(pc.size(), 1u);
  // The way back uses the same layout: length 10 for the header and two bytes, with HSC as sender
  // and the switch as receiver.
  EXPECT_EQ(std::vector<u8>(pc[0].a_Body.begin() + 8, pc[0].a_Body.end()),
            PcMessage(10, PROCESS_HSC, PROCESS_MIS, 0x2002, {9, 8}));
  // Not while the factory-test port is gone.
  t_drv_DisconnectReq d{};
  d.v_ObjectType = MIS_OBJ_TAT;
  // The link layer ends the connection; TAT is told once, and a message without a row then has no
  // port to leave by.
  ToMis(PROCESS_SL3, MOBI_DRV_DISCONNECT_IND, d);
  EXPECT_EQ(To(PROCESS_TAT, MOBI_MIS_DISCONNECT_IND).size(), 1u);
  g_Seen.clear();
  Bytes(PROCESS_HSC, 0x2002, {9, 8});
  EXPECT_TRUE(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).empty());
}

TEST_F(Mis, FactoryTestMessageForNoProcessStopsTheHandset) {
  Start();
  // The frame itself is well formed, a bare header of 8 bytes. What stops the handset is receiver
  // 200, which is no process of the system.
  DriverData(PROCESS_SL3, MIS_OBJ_TAT, PcMessage(8, PROCESS_TATSC, 200, 0x2001, {}));
  EXPECT_TRUE(rtktest_Reported(DIN_GD_BLOCKING, MIS_ERR_PC_RECEIVER) || Reports(MIS_ERR_PC_RECEIVER));
}

TEST_F(Mis, UartSwitchFreezeAndRefusedRequests) {
  Start();
  t_mis_SwitchUartReq s{};
  s.v_UartId = MIS_UART1;
  s.v_ObjectType = MIS_OBJ_TAT;
  // Moving an open port to the other UART disconnects its driver and is confirmed to the asker.
  ToMis(PROCESS_TAT, MOBI_MIS_SWITCH_UART_REQ, s);
  EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_DISCONNECT_REQ).size(), 1u);
  EXPECT_EQ(To(PROCESS_TAT, MOBI_MIS_SWITCH_UART_CNF).size(), 1u);
  // The trace object has a table row but no open port here, while number 5 has an empty row; the
  // two refusals carry different codes, 0 and 3 against 4 and 15.
  s.v_ObjectType = MIS_OBJ_TRACE;
  ToMis(PROCESS_TAT, MOBI_MIS_SWITCH_UART_REQ, s);
  s.v_ObjectType = 5;
  ToMis(PROCESS_TAT, MOBI_MIS_SWITCH_UART_REQ, s);
  std::vector<Seen> err = To(PROCESS_TAT, MOBI_MIS_SWITCH_UART_ERR);
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0].a_Body[0], 0);
  EXPECT_EQ(err[0].a_Body[1], 3);
  EXPECT_EQ(err[1].a_Body[0], 4);
  EXPECT_EQ(err[1].a_Body[1], 15);

  struct {
    const char* what;
    t_OperationType op;
    std::vector<u8> body, answer;
    t_OperationType answer_op;
  } const refused[] = {
      {"connect the AT object", MOBI_MIS_CONNECT_REQ, {MIS_OBJ_AT}, {MIS_OBJ_AT, 4, 15}, MOBI_MIS_CONNECT_ERR},
      {"push without a profile", MOBI_MIS_CONNECT_REQ, {MIS_OBJ_BT10}, {MIS_OBJ_BT10, 0, 11}, MOBI_MIS_CONNECT_ERR},
      {"a kind without a driver", MOBI_MIS_CONNECT_REQ, {MIS_OBJ_BT_AT}, {MIS_OBJ_BT_AT, 4, 15}, MOBI_MIS_CONNECT_ERR},
      {"activate short range", MOBI_MIS_ACTIVATE_REQ, {2, 0, 0, 0}, {4, 15, 2}, MOBI_MIS_ACTIVATE_ERR},
      {"security mode 2", MOBI_MIS_CHANGE_SECURITY_MODE_REQ, {2}, {4, 15, 0}, MOBI_MIS_CHANGE_SECURITY_MODE_ERR},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    // Connect requests are filled up to the full record, less the 8-byte header. A short one is
    // refused with 4 and 15, which would hide the code each case is after.
    std::vector<u8> body(r.op == MOBI_MIS_CONNECT_REQ ? sizeof(t_mis_ConnectReq) - 8 : r.body.size());
    std::memcpy(body.data(), r.body.data(), r.body.size());
    g_Seen.clear();
    Bytes(PROCESS_MMI, r.op, body);
    const std::vector<Seen> a = To(PROCESS_MMI, r.answer_op);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Head(a[0].a_Body), r.answer);
  }
  // The refused connect requests must not leave a port allocated, or repeated attempts would use
  // up the table.
  EXPECT_EQ(mis3_6FindPort(MIS_OBJ_BT_AT), MIS_NO_PORT);  // no port left behind
  // A connect request cut short is refused without reading past it.
  g_Seen.clear();
  // The same object as in the push case above, but three bytes long: the answer is now 4 and 15
  // instead of 0 and 11, so the length is judged before the profile.
  Bytes(PROCESS_MMI, MOBI_MIS_CONNECT_REQ, {MIS_OBJ_BT10, 0, 0});
  const std::vector<Seen> cut = To(PROCESS_MMI, MOBI_MIS_CONNECT_ERR);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(Head(cut[0].a_Body), (std::vector<u8>{MIS_OBJ_BT10, 4, 15}));
  // These three get no answer and cause no driver traffic when they arrive as a bare header.
  for (t_OperationType op : {MOBI_MIS_CONNECT_RSP, MOBI_MIS_CONNECT_RJT, MOBI_MIS_DISCONNECT_REQ}) {
    g_Seen.clear();
    ToMis(PROCESS_MMI, op, t_MsgHeader{});
    EXPECT_TRUE(g_Seen.empty()) << op;
  }

  // Freeze and unfreeze; the switch then waits for the link layer again.
  g_Seen.clear();
  // The switch asks the link layer first and confirms to TAT only after the link layer has
  // confirmed; the unfreeze runs the same way.
  ToMis(PROCESS_TAT, MOBI_MIS_FREEZE_REQ, t_MsgHeader{});
  EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_FREEZE_REQ).size(), 1u);
  ToMis(PROCESS_SL3, MOBI_DRV_FREEZE_CNF, t_MsgHeader{});
  EXPECT_EQ(To(PROCESS_TAT, MOBI_MIS_FREEZE_CNF).size(), 1u);
  ToMis(PROCESS_TAT, MOBI_MIS_UNFREEZE_REQ, t_MsgHeader{});
  EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_UNFREEZE_REQ).size(), 1u);
  ToMis(PROCESS_SL3, MOBI_DRV_UNFREEZE_CNF, t_MsgHeader{});
  EXPECT_EQ(To(PROCESS_TAT, MOBI_MIS_UNFREEZE_CNF).size(), 1u);
  g_Seen.clear();
  // Unfreezing ended in the start state and not in Idle, so this message is saved as it was during
  // the first start.
  ToMis(PROCESS_HSC, TRA_ERR_SEND_TO_PC, t_MsgHeader{});  // deferred in the start state
  EXPECT_TRUE(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).empty());
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_TAT;
  // The link layer's answer leads to Idle, and the saved message then goes to the PC.
  ToMis(PROCESS_SL3, MOBI_DRV_CONNECT_CNF, c);
  EXPECT_EQ(To(PROCESS_SL3, MOBI_DRV_DATA_REQ).size(), 1u);
}

// The short-range medium once its driver is there: activation and
// deactivation confirmed to the asker with the medium, the AT port's
// medium left alone; without the driver both are refused again.
TEST_F(Mis, DiscoveryFindsTheShortRangeDriversPeer) {
  Start();
  struct Case {
    bool driver;
    u8 found;
    u8 device;
    u8 index;
  };
  // The device number counts from 1 and the stored index from 0. With one peer found, device 1
  // gives index 0, device 2 lies past the list and device 0 names none, so both give 0xFF; without
  // the driver nothing is found and device 1 gives 0xFF too.
  for (const Case& c : {Case{true, 1, 1, 0}, Case{true, 1, 2, 0xFF}, Case{true, 1, 0, 0xFF}, Case{false, 0, 1, 0xFF}}) {
    SCOPED_TRACE(testing::Message() << c.driver << " device " << int{c.device});
    mis7_SetShortRangeDriver(c.driver);
    g_Seen.clear();
    Bytes(PROCESS_MMI, MOBI_MIS_DISCOVER_REQ, {0, 1});
    const std::vector<Seen> d = To(PROCESS_MMI, MOBI_MIS_DISCOVER_CNF);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].a_Body[0], c.found);
    Bytes(PROCESS_MMI, MOBI_MIS_SET_PUSH_PROFILE_REQ, {c.device});
    // The request is confirmed even when the number matches no peer; only the stored index tells
    // the difference.
    EXPECT_EQ(To(PROCESS_MMI, MOBI_MIS_SET_PUSH_PROFILE_CNF).size(), 1u);
    EXPECT_EQ(v_mis_PushProfileIndex, c.index);
  }
  // A request cut short chooses no peer.
  mis7_SetShortRangeDriver(true);
  // A peer is known again at this point, so the 0xFF below is due to the missing device byte and
  // not to an empty list.
  Bytes(PROCESS_MMI, MOBI_MIS_DISCOVER_REQ, {0, 1});
  g_Seen.clear();
  ToMis(PROCESS_MMI, MOBI_MIS_SET_PUSH_PROFILE_REQ, t_MsgHeader{});
  EXPECT_EQ(To(PROCESS_MMI, MOBI_MIS_SET_PUSH_PROFILE_CNF).size(), 1u);
  EXPECT_EQ(v_mis_PushProfileIndex, 0xFF);
  // The start clears the active flag but not the driver setting, so the test takes the driver away
  // again for those that follow.
  mis7_SetShortRangeDriver(false);
}

TEST_F(Mis, ShortRangeMediumActivatesOnlyWithItsDriver) {
  Start();
  const u8 at = DtrOn();
  ASSERT_NE(at, MIS_NO_PORT);
  mis7_SetShortRangeDriver(true);
  for (t_OperationType op : {MOBI_MIS_ACTIVATE_REQ, MOBI_MIS_DESACTIVATE_REQ}) {
    SCOPED_TRACE(op);
    g_Seen.clear();
    Bytes(PROCESS_MMI, op, {MIS_BT, 0, 0, 0});
    // Relies on each confirmation's number being the request's plus one.
    const std::vector<Seen> a = To(PROCESS_MMI, static_cast<t_OperationType>(op + 1));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].a_Body[0], MIS_BT);
    EXPECT_EQ(mis7_ShortRangeActive(), op == MOBI_MIS_ACTIVATE_REQ);
    // The AT port was opened first; switching the short-range medium on or off must not take the
    // active medium or the port from it.
    EXPECT_EQ(v_mis_ActiveMedium, MIS_MEDIUM_SERIAL);
    EXPECT_EQ(mis3_6FindPort(MIS_OBJ_AT), at);
  }
  // Another medium number has no driver even now.
  g_Seen.clear();
  // Medium 5 is refused although a short-range driver is present, so the check goes by medium and
  // not just by the driver's presence.
  Bytes(PROCESS_MMI, MOBI_MIS_ACTIVATE_REQ, {5, 0, 0, 0});
  ASSERT_EQ(To(PROCESS_MMI, MOBI_MIS_ACTIVATE_ERR).size(), 1u);
  Bytes(PROCESS_MMI, MOBI_MIS_ACTIVATE_REQ, {MIS_BT, 0, 0, 0});
  ASSERT_TRUE(mis7_ShortRangeActive());
  // Taking the driver away while the medium is active also ends the activity, without a
  // deactivation request.
  mis7_SetShortRangeDriver(false);
  EXPECT_FALSE(mis7_ShortRangeActive());
  g_Seen.clear();
  Bytes(PROCESS_MMI, MOBI_MIS_ACTIVATE_REQ, {MIS_BT, 0, 0, 0});
  const std::vector<Seen> err = To(PROCESS_MMI, MOBI_MIS_ACTIVATE_ERR);
  ASSERT_EQ(err.size(), 1u);
  // With the driver gone the refusal is the same as before it came: 4 and 15, followed by the
  // medium asked for.
  EXPECT_EQ(Head(err[0].a_Body), (std::vector<u8>{4, 15, MIS_BT}));
  EXPECT_TRUE(To(PROCESS_MMI, MOBI_MIS_ACTIVATE_CNF).empty());
}

}  // namespace
