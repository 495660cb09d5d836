// The factory-test process in task 17 on the kernel fixture, its peers
// (the switch, the environment process, ACC, MAT) replaced by a recorder:
// commands as the switch delivers them (bodies big-endian, as the PC wrote
// them), the answers' addressing and bytes, the RAM blocks, bad commands,
// asynchronous results and time-outs, the background-loop report and the
// UART0 flow control.
#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din0state.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "hostbus.h"
#include "hostuart.h"
#include "l3proctest.h"
#include "sl3.h"
#include "rtkmsgtest.h"
#include "tatmain.h"

namespace {

using Bytes = std::vector<u8>;

// One received message, kept as a byte copy. The copy lets a test check the contents after the
// kernel has taken its message buffer back.
struct Rec {
  t_OperationType op;
  t_ProcessIdentity from, to;
  Bytes msg;  // the whole message, header included
};
// Points at the running test's own list from SetUp to TearDown. While it is null the recorder
// drops what it gets, so a late message cannot write into a fixture that no longer exists.
std::vector<Rec>* g_Got;

// Stands in for each peer process. It copies v_Length bytes starting at the header, so offsets in
// Rec::msg count from the header and the body begins at byte 8.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, m->s_Transmitter, m->s_Receiver, Bytes(b, b + m->v_Length)});
  return nullptr;
}
// One entry serves four processes: SetUp maps MIS, ENV, ACC and MAT all to index 0 of this task.
// Which peer a message was meant for shows only in Rec::to.
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 1};

// High byte first, as command bodies carry their numbers: 0x6960 becomes 69 60. Message headers
// are in native order, so expected headers are spelled out byte by byte instead.
Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }
Bytes Be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }
Bytes Cat(std::initializer_list<Bytes> parts) { return l3proctest::Cat(parts); }

class TatProcess : public rtkmsgtest::KernelTest {
 protected:
  // The order matters: the bus devices, the semaphore and the process table must be ready before
  // the two tasks start, because TAT can send to its peers as soon as it runs.
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    // CTS starts at false so that setting it to true in the flow-control test counts as a change.
    hostuart_SetCts(0, false);
    // One unit of at most one: a single frame may be in flight. The flow-control tests count on
    // the starting value 1.
    RtkInitSem(TAT_SEM_UART0, 1, 1);
    tatmain_Reset();
    g_Got = &got;
    for (u8 p : {PROCESS_MIS, PROCESS_ENV, PROCESS_ACC, PROCESS_MAT}) s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  void TearDown() override { g_Got = nullptr; }

  // A command from the PC through the switch (or from another process).
  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MIS, u8 instance = 0) {
    t_MsgHeader* m = l3proctest::NewMessage(op, body, from, PROCESS_TAT);
    // Replaces the transmitter to bring in the instance, which NewMessage is not given. This has
    // to come before the send, since the answer's addressing is derived from it.
    m->s_Transmitter = rtk_MakeIdentity(instance, from);
    Rtk05_10SendFilledMsgToProcess(m);
    // Lets the tasks work the message off before returning, so a caller can look at the recorded
    // answers straight away.
    rtktest_RunFor(1'000'000);
  }
  // The code fills the first two bytes of the body and `rest` follows at message offset 10.
  // Callers that pass a 32-bit value put two zero bytes before it, which moves it to offset 12.
  void Main(u16 command, const Bytes& rest = {}, u8 instance = 0) {
    Send(TAT_MAIN_REQ, Cat({Be16(command), rest}), PROCESS_MIS, instance);
  }
  // Uses ACC as the sender because an activation from there is not answered. The list is cleared
  // all the same, so each test starts counting from zero.
  void Activate() {
    Send(TAT_INIT_REQ, {0x3C, 0x11, 1, 0}, PROCESS_ACC);
    got.clear();
  }
  // Expects exactly one recorded message. With none it notes the failure and returns an empty
  // record, so the test can go on. The reference points into `got`: it is no longer valid after
  // the next clear, nor after a send that makes the list grow.
  const Rec& Only() {
    EXPECT_EQ(got.size(), 1u);
    static const Rec none{};
    return got.empty() ? none : got.back();
  }
  // Returns the address from the answer, or 0 if the block was refused or the answer has the wrong
  // length. The answer stays in got[0], where callers read the size and the error; the next
  // Allocate or Free clears it.
  u32 Allocate(u32 size) {
    got.clear();
    Main(TATMAIN_ALLOCATE_RAM, Cat({{0, 0}, Be32(size)}));
    const Rec& r = Only();
    EXPECT_EQ(r.op, TATMAIN_ALLOCATE_RAM_ANSWER);
    EXPECT_EQ(r.msg.size(), TATMAIN_ALLOC_LENGTH);
    return r.msg.size() == TATMAIN_ALLOC_LENGTH ? rtk_GetBe32(&r.msg[TATMAIN_ALLOC_ADDRESS]) : 0;
  }
  // Returns the error byte of the answer, or 0xFF for an answer of unexpected length.
  u8 Free(u32 address) {
    got.clear();
    Main(TATMAIN_FREE_RAM, Cat({{0, 0}, Be32(address)}));
    const Rec& r = Only();
    EXPECT_EQ(r.op, TATMAIN_FREE_RAM_ANSWER);
    return r.msg.size() == TATTOP_ANSWER_LENGTH ? r.msg[TATTOP_ERROR] : 0xFF;
  }
  // Looks through all reports since the last din3_GdClearReports, not just the latest, so one
  // blocking report among several others is found.
  bool Blocking() const {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
    return false;
  }

  std::vector<Rec> got;
};

TEST_F(TatProcess, BeforeActivationEveryCommandGetsOnlyTheUnknownEvent) {
  // The body is a complete one: a code, two filler bytes and a 32-bit 64. The refusal therefore
  // comes from the state and not from a short message.
  for (t_OperationType op : {TAT_AUDIO_REQ, TAT_RF_REQ, TAT_SC_REQ, TAT_ADC_REQ, TAT_SIM_REQ, TAT_MAIN_REQ,
                             TAT_FLASH_REQ, TAT_PMU_REQ}) {
    got.clear();
    Send(op, {0x69, 0x40, 0, 0, 0, 0, 0, 64});
    const Rec& r = Only();
    EXPECT_EQ(r.op, TAT_UNKNOWN_EVENT_IND) << op;
    // Eight bytes are the bare header: the event has no body and does not say which command was
    // refused.
    EXPECT_EQ(r.msg.size(), 8u);
    EXPECT_EQ(r.from, rtk_MakeIdentity(0, PROCESS_TAT));
    EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_MIS));
  }
  EXPECT_EQ(l3proctest::StateOf(PROCESS_TAT), s_tat_INIT);
}

TEST_F(TatProcess, ActivationAnswersOnlySendersOtherThanAccMatAndTat) {
  struct Case {
    u8 from;
    bool answered;
  };
  for (Case c : {Case{PROCESS_ACC, false}, Case{PROCESS_MAT, false}, Case{PROCESS_ENV, true}}) {
    got.clear();
    // Each case leaves the process in s_tat_ON, so the state is put back by hand before the next
    // activation.
    l3proctest::SetState(PROCESS_TAT, s_tat_INIT);
    Send(TAT_INIT_REQ, {0x3C, 0x11, 1, 0}, c.from);
    EXPECT_EQ(l3proctest::StateOf(PROCESS_TAT), s_tat_ON);
    ASSERT_EQ(got.size(), c.answered ? 1u : 0u) << int(c.from);
    if (c.answered) {
      EXPECT_EQ(got[0].op, TAT_ENV_TEST_ACTIVE);
      EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_ENV));
      // Header in native order: length 12, from process 0x3C instance 0, to process 10 instance 0,
      // code 0x3C11 with the low byte first. Four zero bytes follow as the body.
      EXPECT_EQ(got[0].msg, Cat({{12, 0, 0x3C, 0, 10, 0, 0x11, 0x3C}, {0, 0, 0, 0}}));
    }
  }
}

TEST_F(TatProcess, AllocationEchoesTheFullSizeAndReleasesOnlyItsOwnBlocksOnce) {
  Activate();
  // 65,600 bytes: 64 are taken, 65,600 echoed.
  const u32 a = Allocate(65'600);
  // Only the low 16 bits of the size count: 65,600 is 0x10040, which leaves 0x40 = 64. The answer
  // still repeats the full 32-bit value.
  ASSERT_NE(a, 0u);
  EXPECT_EQ(rtk_GetBe32(&got[0].msg[TATMAIN_ALLOC_SIZE]), 65'600u);
  EXPECT_EQ(got[0].msg[TATMAIN_ALLOC_ERROR], TAT_ERR_NONE);
  EXPECT_TRUE(RtkIsMemory(rtk_U32ToPtr(a)));
  const t_RtkCluster* c = rtk_ClusterOf(rtk_U32ToPtr(a));
  EXPECT_EQ(a_PoolDescTable[c->v_PoolNumber].v_ClusterLength, 96u);  // the smallest pool that holds 64
  EXPECT_EQ(Free(a), TAT_ERR_NONE);
  // The block is no longer in use after the first release, so the same address is refused the
  // second time. Address 0 is refused in the same way.
  EXPECT_EQ(Free(a), TAT_ERR_RELEASE);
  EXPECT_EQ(Free(0), TAT_ERR_RELEASE);
  // A block in use elsewhere is refused and stays in use.
  void* pl_Other = RtkGetMemory(40);
  EXPECT_EQ(Free(rtk_PtrToU32(pl_Other)), TAT_ERR_RELEASE);
  // A link counter of 1 shows that the refused command did not take away the other user's hold on
  // the block.
  EXPECT_EQ(rtk_ClusterOf(pl_Other)->v_Linkcounter, 1);
  RtkReleaseMemory(pl_Other);
  // Nothing to take: 65,536 (0 bytes) and more than any pool gives.
  for (u32 size : {65'536u, 60'000u}) {
    EXPECT_EQ(Allocate(size), 0u);
    EXPECT_EQ(rtk_GetBe32(&got[0].msg[TATMAIN_ALLOC_SIZE]), 0u);
    EXPECT_EQ(got[0].msg[TATMAIN_ALLOC_ERROR], TAT_ERR_ALLOC);
  }
  EXPECT_FALSE(Blocking());
}

TEST_F(TatProcess, AnswerComesFromTheTransmittersInstanceToItsInstanceZero) {
  Activate();
  // Address 0 gives a quick answer with a release error. Only the addressing matters here:
  // instance 1 of the transmitter becomes the instance of the answer's sender, while the receiver
  // is instance 0.
  Main(TATMAIN_FREE_RAM, Cat({{0, 0}, Be32(0)}), 1);
  const Rec& r = Only();
  EXPECT_EQ(r.from, rtk_MakeIdentity(1, PROCESS_TAT));
  EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_MIS));
}

TEST_F(TatProcess, DefenceCommands) {
  Activate();
  Main(TATMAIN_NON_BLOCKING_GD);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(l3proctest::HasGd(TATMAIN_GD_COMMAND, DIN_GD_NON_BLOCKING));
  // An ordinary command after the non-blocking report shows that the process is still serving
  // requests.
  Main(TATMAIN_FREE_RAM, Cat({{0, 0}, Be32(0)}));
  EXPECT_EQ(Only().op, TATMAIN_FREE_RAM_ANSWER);
  Main(TATMAIN_BLOCKING_GD);
  EXPECT_TRUE(l3proctest::HasGd(TATMAIN_GD_COMMAND, DIN_GD_BLOCKING));
}

// A short message or a code of no command is answered as an unknown event
// and reported at level 2; the handset goes on.
TEST_F(TatProcess, BadCommandsGetTheUnknownEvent) {
  Activate();
  struct Case {
    Bytes body;
    u32 code;
  };
  // A message that ends before its needed fields is reported as TATMAIN_GD_SHORT, a complete one
  // whose code is not accepted as TATMAIN_GD_HANDLER. The RECO case is long enough but names the
  // answer code 0x7160. The last case has 67 measurement bytes where 68 are needed.
  const Case k_Cases[] = {
      {{0x69}, TATMAIN_GD_SHORT},                                      // no whole code
      {Be16(0x6960), TATMAIN_GD_HANDLER},                              // past the family
      {Be16(0x6944), TATMAIN_GD_HANDLER},                              // not a multiple of 8
      {Cat({Be16(TATMAIN_ALLOCATE_RAM), {0, 0, 0, 0}}), TATMAIN_GD_SHORT},  // size cut off
      {Be16(TATMAIN_IGN_RESULT), TATMAIN_GD_SHORT},                    // no response
      {Cat({Be16(TATMAIN_RECO_RESULT), Be16(0x7160), {1}}), TATMAIN_GD_HANDLER},
      {Cat({Be16(TATMAIN_POWER_MEASURE_RESULT), {0, 0}, Bytes(67, 1)}), TATMAIN_GD_SHORT},
  };
  for (const Case& c : k_Cases) {
    got.clear();
    din3_GdClearReports();
    // Uses Send and not Main because the first case is a single byte, which Main could not build:
    // it puts in a full 16-bit code each time.
    Send(TAT_MAIN_REQ, c.body);
    EXPECT_EQ(Only().op, TAT_UNKNOWN_EVENT_IND);
    EXPECT_TRUE(l3proctest::HasGd(c.code, DIN_GD_NON_BLOCKING)) << std::hex << c.code;
    EXPECT_FALSE(Blocking());
  }
  // So does a family command shorter than its body.
  got.clear();
  Send(TAT_RF_REQ, Be16(0x6D00));
  EXPECT_EQ(Only().op, TAT_UNKNOWN_EVENT_IND);
  got.clear();
  // The ADC family behaves differently: the bare code 0x6000 brings no message at all, not even
  // the unknown event.
  Send(TAT_ADC_REQ, Be16(0x6000));
  EXPECT_TRUE(got.empty());
}

TEST_F(TatProcess, AsynchronousResultsGoToTheStoredTransmitterAndFreeTheirResource) {
  Activate();
  // CONFIG and RX_OFFSET belong to none of the results sent below. They are set to show that each
  // result clears its own flag and leaves the others alone.
  s_tatsc_ressources = TAT_RES_IGN | TAT_RES_RECO_2 | TAT_RES_CONFIG;
  s_tatrf_ressources = TAT_RES_POWER_MEASURE | TAT_RES_RX_OFFSET;
  Main(TATMAIN_IGN_RESULT, {1}, 1);
  EXPECT_EQ(Only().op, TATSC_IGN_ANSWER);
  // Length 12, from process 0x3C instance 1 to instance 0 of MIS, code 0x6F10 with the low byte
  // first. The response 1 sits in the second byte of the body, behind the zero error byte.
  EXPECT_EQ(got[0].msg, Cat({{12, 0, 0x3C, 1, PROCESS_MIS, 0, 0x10, 0x6F}, {0, 1, 0, 0}}));  // native header
  EXPECT_EQ(got[0].from, rtk_MakeIdentity(1, PROCESS_TAT));
  got.clear();
  Main(TATMAIN_RECO_RESULT, Cat({Be16(TATSC_RECO2_ANSWER), {1}}));
  EXPECT_EQ(Only().op, TATSC_RECO2_ANSWER);
  EXPECT_EQ(got[0].msg[TATMAIN_RESPONSE_OUT], 1);
  // The IGN result has cleared its flag and the RECO_2 result its own, so CONFIG is what remains
  // of the three.
  EXPECT_EQ(s_tatsc_ressources, u32{TAT_RES_CONFIG});
  got.clear();
  Bytes measure(68);
  // The values 1 to 68 are all different, so a shifted or shortened copy would show in the
  // comparison.
  for (u8 i = 0; i < 68; ++i) measure[i] = u8(i + 1);
  Main(TATMAIN_POWER_MEASURE_RESULT, Cat({{0, 0}, measure}));
  EXPECT_EQ(Only().op, TATRF_POWER_MEASURE_ANSWER);
  // 80 is the 8-byte header, 4 bytes of status and filler, and the 68 measured bytes, which
  // therefore start at offset 12.
  ASSERT_EQ(got[0].msg.size(), 80u);
  EXPECT_EQ(Bytes(got[0].msg.begin() + 12, got[0].msg.end()), measure);
  EXPECT_EQ(s_tatrf_ressources, u32{TAT_RES_RX_OFFSET});
}

TEST_F(TatProcess, LineTestTimeOutsAnswerNoEvent) {
  Activate();
  struct Case {
    u16 timer;
    t_ProcessIdentity* transmitter;
    u32 flag;
    t_OperationType answer;
  };
  // Each line test has its own timer, stored transmitter, resource flag and answer code. A row
  // that mixed up two tests would fail on the code or on the flag left set.
  const Case k_Cases[] = {{TAT_TIMER_IGN, &v_tatsc_IgnTransmitter, TAT_RES_IGN, TATSC_IGN_ANSWER},
                          {TAT_TIMER_RECO1, &v_tatsc_Reco1Transmitter, TAT_RES_RECO_1, TATSC_RECO1_ANSWER},
                          {TAT_TIMER_RECO2, &v_tatsc_Reco2Transmitter, TAT_RES_RECO_2, TATSC_RECO2_ANSWER},
                          {TAT_TIMER_RECO3, &v_tatsc_Reco3Transmitter, TAT_RES_RECO_3, TATSC_RECO3_ANSWER}};
  for (const Case& c : k_Cases) {
    got.clear();
    *c.transmitter = rtk_MakeIdentity(1, PROCESS_MIS);
    // Only the flag of this case is set, so the final value 0 proves that the time-out cleared the
    // right one.
    s_tatsc_ressources = c.flag;
    // The timer is started directly, without the command that normally does it. That is why the
    // transmitter and the flag are filled in by hand first.
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_TAT, c.timer), 17, 3, RTK_TIMER_ONE_SHOT, 0);
    Tick(4);  // a one-shot timer expires at the tick after its count
    rtktest_RunFor(1'000'000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, c.answer);
    EXPECT_EQ(got[0].from, rtk_MakeIdentity(1, PROCESS_TAT));
    EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_MIS));
    EXPECT_EQ(Bytes(got[0].msg.begin() + 8, got[0].msg.end()), Bytes({0, TATMAIN_NO_EVENT, 0, 0}));
    EXPECT_EQ(s_tatsc_ressources, 0u);
  }
}

TEST_F(TatProcess, SystemControlVersionsBurstModeAndLineTestsEndingByTheirTimeOut) {
  Activate();
  v_hm_HighProductSoftwareVersion = 0x01020304;
  v_hm_LowProductSoftwareVersion = 0x0A0B0C0D;
  Send(TAT_SC_REQ, Be16(0x6F00));
  const Rec& v = Only();
  EXPECT_EQ(v.op, 0x6F00);
  // 20 bytes: header, four status bytes and the two versions. The versions go out high byte first
  // like all body values, while the header stays in native order.
  EXPECT_EQ(v.msg, Cat({{20, 0, PROCESS_TAT, 0, PROCESS_MIS, 0, 0x00, 0x6F}, {0, 0, 0, 0}, Be32(0x01020304),
                        Be32(0x0A0B0C0D)}));
  got.clear();
  Send(TAT_SC_REQ, {0x80, 0x68, 1, 0});
  EXPECT_EQ(Only().op, 0x8068);
  EXPECT_EQ(Only().msg[TATTOP_ERROR], TAT_ERR_NONE);

  struct Case {
    u16 code;
    u32 flag;
    t_OperationType answer;
  };
  for (Case c : {Case{0x6F10, TAT_RES_IGN, TATSC_IGN_ANSWER}, Case{0x8030, TAT_RES_RECO_1, TATSC_RECO1_ANSWER},
                 Case{0x8038, TAT_RES_RECO_2, TATSC_RECO2_ANSWER}, Case{0x8040, TAT_RES_RECO_3, TATSC_RECO3_ANSWER}}) {
    got.clear();
    Send(TAT_SC_REQ, Cat({Be16(c.code), Be16(20)}), PROCESS_MIS, 1);  // 20 ms: 3 ticks
    // Nothing is answered yet. The flag set by the command marks the line test as running until
    // its result or its time-out.
    EXPECT_TRUE(got.empty()) << c.code;
    EXPECT_EQ(s_tatsc_ressources, c.flag);
    // The same test again, now from instance 0. It is refused as busy at once, and the checks
    // below show that the first run goes on: nothing after 2 ticks, its answer after 4, since a
    // count of 3 expires at the following tick.
    Send(TAT_SC_REQ, Cat({Be16(c.code), Be16(20)}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, c.code);
    EXPECT_EQ(got[0].msg[TATTOP_ERROR], TAT_ERR_BUSY);
    got.clear();
    Tick(2);
    rtktest_RunFor(1'000'000);
    EXPECT_TRUE(got.empty());
    Tick(2);
    rtktest_RunFor(1'000'000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, c.answer);
    EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_MIS));
    EXPECT_EQ(got[0].msg[TATMAIN_RESPONSE_OUT], TATMAIN_NO_EVENT);
    EXPECT_EQ(s_tatsc_ressources, 0u);
  }
  // A command of the family not built yet, and one too short for its body.
  for (const Bytes& b : {Be16(0x6F20), Be16(0x6F10)}) {
    got.clear();
    Send(TAT_SC_REQ, b);
    EXPECT_EQ(Only().op, TAT_UNKNOWN_EVENT_IND);
  }
  EXPECT_FALSE(Blocking());
}

TEST_F(TatProcess, BackgroundLoopReport) {
  v_hm_HighProductSoftwareVersion = 0x01020304;
  v_hm_LowProductSoftwareVersion = 0x0A0B0C0D;
  // Called directly from the test, so no activation is needed. The two arguments become the sender
  // and the receiver of the report.
  tat1_02BackGroundLoop(PROCESS_ENV, PROCESS_MIS);
  rtktest_RunFor(1'000'000);
  const Rec& r = Only();
  EXPECT_EQ(r.from, rtk_MakeIdentity(0, PROCESS_ENV));
  EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_MIS));
  EXPECT_EQ(r.op, TAT_BACKGROUND_LOOP_REQ);
  // 40 bytes: the header, the four letters BGLF, four zeros, the two versions high byte first and
  // 16 zeros.
  ASSERT_EQ(r.msg.size(), 40u);
  EXPECT_EQ(Bytes(r.msg.begin() + 8, r.msg.end()),
            Cat({{'B', 'G', 'L', 'F', 0, 0, 0, 0, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D}, Bytes(16, 0)}));
}

TEST_F(TatProcess, StartConfigurationNeedsTheRamTestMarkers) {
  // The RAM test has not run in this test yet, so its markers are absent and the configuration
  // reports a blocking error.
  tat0_05TatConfiguration();
  EXPECT_TRUE(l3proctest::HasGd(TATMAIN_GD_RAM_MARKERS, DIN_GD_BLOCKING));
  din3_GdClearReports();
  tatd1_00RamTest();
  tat0_05TatConfiguration();
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(v_tat_HsmcTask, Rtk06_3DetermineTaskNumber(PROCESS_HSMC));
  EXPECT_EQ(p_sl3_TxUart0FlowControlInitialState, nullptr) << "flow control not asked for";
  // Asked for: the external interrupt 1 routine and the serial link's hooks.
  v_TatFlowControlActivated = true;
  tat0_05TatConfiguration();
  // Cleared as soon as the configuration has read it, because the flag is global and would carry
  // over into later tests.
  v_TatFlowControlActivated = false;
  EXPECT_EQ(p_din_AddressExt1Int, tat0_18Uart0TxFlowControlTreatment);
  EXPECT_EQ(p_sl3_RxUart0FlowControl, tat0_12Uart0RxFlowControl);
  EXPECT_EQ(p_sl3_TxUart0FlowControlInitialState, tat0_16TxUart0FlowControlInitialState);
  EXPECT_EQ(p_sl3_TxUart0FlowControl, tat0_14Uart0TxFlowControl);
  // The interrupt routine and the three hooks are global as well, so they are put back before the
  // test ends.
  din2_47RestoreExt1Int();
  p_sl3_RxUart0FlowControl = p_sl3_TxUart0FlowControlInitialState = p_sl3_TxUart0FlowControl = nullptr;
}

// One frame in flight: the semaphore is taken before a frame and given
// back when the PC changes CTS; no change, or none in 196 ticks, stops
// the handset with the count of interrupts.
TEST_F(TatProcess, Uart0FlowControl) {
  // Sets the state directly, so no activation message is needed before the time-outs below can be
  // handled.
  l3proctest::SetState(PROCESS_TAT, s_tat_ON);
  const auto Ubcon = [] { return hostbus_Read8(TAT_UART0_UBCON); };
  tat0_16TxUart0FlowControlInitialState();
  // The initial state takes the only unit, so the line counts as occupied until the PC changes
  // CTS.
  EXPECT_EQ(a_SemDescTable[TAT_SEM_UART0].v_CurrentValue, 0);
  tat0_14Uart0TxFlowControl();
  hostuart_SetCts(0, true);
  tat0_18Uart0TxFlowControlTreatment();
  EXPECT_EQ(a_SemDescTable[TAT_SEM_UART0].v_CurrentValue, 1);
  EXPECT_EQ(v_tattop_CountCheckCts, 0);
  Tick(200);
  rtktest_RunFor(1'000'000);
  // 200 ticks are past the limit of 196. No report means that the interrupt with the CTS change
  // has ended the wait.
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // Each received frame toggles the output line.
  const u8 vl_Before = Ubcon() & TAT_UBCON_FLOW_OUT;
  tat0_12Uart0RxFlowControl();
  EXPECT_NE(Ubcon() & TAT_UBCON_FLOW_OUT, vl_Before);
  // An interrupt without a change.
  tat0_16TxUart0FlowControlInitialState();
  EXPECT_EQ(Ubcon() & TAT_UBCON_FLOW_OUT, 0);
  // CTS has stayed at true since the last interrupt, so the next one finds no change. The 1 in the
  // low part of the report is the number of interrupts counted.
  tat0_14Uart0TxFlowControl();
  tat0_18Uart0TxFlowControlTreatment();
  EXPECT_TRUE(l3proctest::HasGd(TAT_GD_FLOW_NO_CHANGE | 1, DIN_GD_BLOCKING));
  // No interrupt at all: the time-out after 196 ticks (one-shot: at the next).
  Tick(196);
  rtktest_RunFor(1'000'000);
  // After exactly 196 ticks nothing is reported yet; the next tick brings the time-out. It still
  // carries the count 1 from the interrupt above.
  EXPECT_FALSE(l3proctest::HasGd(TAT_GD_FLOW_TIMEOUT | 1, DIN_GD_BLOCKING));
  Tick(1);
  rtktest_RunFor(1'000'000);
  EXPECT_TRUE(l3proctest::HasGd(TAT_GD_FLOW_TIMEOUT | 1, DIN_GD_BLOCKING));
}

// A family built on the common dispatch: a command that completes later
// (its flag stays set), one with an answer field, one with a flag of its own.
u32 g_Runs;
// Counts its runs, so the test can tell a command that was refused from one that was carried out.
u8 RunLoop(const t_MsgHeader*, t_MsgHeader*) { return ++g_Runs, TAT_ERR_NONE; }
// Copies the first byte after the command code (offset 10) to the first byte after the status
// bytes of the answer (offset 12). It returns an error on purpose, to show that the answer field
// is sent along with it.
u8 RunEcho(const t_MsgHeader* c, t_MsgHeader* a) {
  tattop_Bytes(a)[12] = reinterpret_cast<const u8*>(c)[10];
  return TAT_ERR_FAILED;
}
// Each row holds the code, its resource flag, the shortest accepted message, the answer length,
// whether it completes later, and the routine. A length of 10 is the header plus the code; 11 asks
// for one more byte. The first and third rows differ in their flag and in when they complete.
const t_tattop_Command k_TestCommands[] = {
    {0x6B00, TAT_RES_AUDIO_LOOP, 10, 12, true, RunLoop},
    {0x6B08, 0, 11, 16, false, RunEcho},
    {0x6B10, TAT_RES_AUDIO_UPDATE, 10, 12, false, RunLoop},
};
// The 3 is the number of rows and must follow the table. The last value is the report made for a
// code the table does not have.
const t_tattop_Family k_TestFamily = {&s_tataudio_ressources, k_TestCommands, 3, 0x531E0102};
const t_OperationDescriptor* TestFamily(t_RtkObject* pp_Object) { return tattop_Dispatch(pp_Object, k_TestFamily); }
// The default entry catches each operation that no earlier entry names, so it comes last.
const t_OperationDescriptor k_TestState[] = {{{TestFamily}, nullptr, TAT_AUDIO_REQ},
                                             {{tat1_01SemUnknownEvent}, nullptr, RTK_OP_DEFAULT}};

TEST_F(TatProcess, FamilyDispatchAnswersBusyAndLeavesTheRunningCommand) {
  l3proctest::SetState(PROCESS_TAT, k_TestState);
  g_Runs = 0;
  Send(TAT_AUDIO_REQ, {0x6B, 0x00});
  EXPECT_TRUE(got.empty());  // it answers later
  EXPECT_EQ(s_tataudio_ressources, u32{TAT_RES_AUDIO_LOOP});
  // The flag of the first run is still set, so the second is answered busy without calling the
  // routine: g_Runs stays 1 and the flag is not cleared.
  Send(TAT_AUDIO_REQ, {0x6B, 0x00});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, 0x6B00);
  EXPECT_EQ(Bytes(got[0].msg.begin() + 8, got[0].msg.end()), Bytes({TAT_ERR_BUSY, 0, 0, 0}));
  EXPECT_EQ(g_Runs, 1u);
  EXPECT_EQ(s_tataudio_ressources, u32{TAT_RES_AUDIO_LOOP});
  got.clear();
  // This command has a different flag, so the running loop does not block it. It completes at once
  // and clears its own flag only.
  Send(TAT_AUDIO_REQ, {0x6B, 0x10});
  EXPECT_EQ(Only().op, 0x6B10);
  EXPECT_EQ(got[0].msg[TATTOP_ERROR], TAT_ERR_NONE);
  EXPECT_EQ(s_tataudio_ressources, u32{TAT_RES_AUDIO_LOOP});
  got.clear();
  Send(TAT_AUDIO_REQ, {0x6B, 0x08, 0x5A}, PROCESS_MIS, 1);
  ASSERT_EQ(Only().msg.size(), 16u);
  EXPECT_EQ(got[0].from, rtk_MakeIdentity(1, PROCESS_TAT));
  EXPECT_EQ(got[0].msg[TATTOP_ERROR], TAT_ERR_FAILED);
  EXPECT_EQ(got[0].msg[12], 0x5A);
  // No such command, a body cut short, no whole code.
  const std::pair<Bytes, u32> k_Bad[] = {
      {{0x6B, 0x18}, 0x531E0102}, {{0x6B, 0x08}, TATTOP_GD_SHORT}, {{0x6B}, TATTOP_GD_SHORT}};
  for (const auto& [b, code] : k_Bad) {
    got.clear();
    din3_GdClearReports();
    Send(TAT_AUDIO_REQ, b);
    EXPECT_EQ(Only().op, TAT_UNKNOWN_EVENT_IND);
    EXPECT_EQ(din3_GdReportCount(), 1u);
    EXPECT_TRUE(l3proctest::HasGd(code, DIN_GD_NON_BLOCKING)) << std::hex << code;
  }
}

TEST_F(TatProcess, DeactivatedFlowControlTouchesNothing) {
  v_tattop_deactivated = true;
  tat0_16TxUart0FlowControlInitialState();
  tat0_14Uart0TxFlowControl();
  tat0_18Uart0TxFlowControlTreatment();
  // Still the 1 from SetUp. With flow control active, the first of these calls would have taken
  // the semaphore down to 0.
  EXPECT_EQ(a_SemDescTable[TAT_SEM_UART0].v_CurrentValue, 1);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

}  // namespace
