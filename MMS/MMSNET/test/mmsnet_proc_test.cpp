// The MMS network process in task 32 under the kernel, with a recorder in
// the data connection manager's place: start, confirmation, retries,
// refusals, stop, loss, linger, cancel, the initial state and the close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dalrun.h"
#include "dcmi.h"
#include "din3gd.h"
#include "hfda.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmsnet0int.h"
#include "rtkmsgtest.h"

namespace {
// One call of the post hook below. The event type and the last two arguments are dropped, since no
// test checks them.
struct Posted {
  V3_EVENT_ID id;
  MESSAGE_PARAM param;
  EVT_HANDLE handle;
};
std::vector<Posted> g_Posted;
std::vector<u8> g_GprsInd;
}  // namespace

// Takes the place of the engine's post: it records the call and reports success without running
// any handler, so tests see what the process posted and nothing reacts to it.
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle, int,
                                const char*) {
  g_Posted.push_back({aeId, amParam, aevtHandle});
  return V3_ENoError;
}
void mms18_67S2MGPRSInd(u8 vp_State) { g_GprsInd.push_back(vp_State); }
// The engine's memory and asserts: nothing here allocates.
void* DeviceMmsMalloc(MDword) { return nullptr; }
void DeviceMmsFree(void*) {}
void DeviceDebugAssert(int, const char*, int) {}
// No HTTP transaction runs here.
MBool DeviceHandleMsgStart(MDword, V3_ESTATUS) { return 1; }
void DeviceHandleMsgData(MDword, const MByte*, MInt32) {}
void DeviceHandleMsgEnd(MDword, V3_ESTATUS) {}
MInt32 DeviceRequestPostData(MDword, MByte*, MInt32, MInt32) { return 0; }

namespace {

// One message the recorder received. The bytes are a copy, so a record can be read long after the
// kernel has finished with the message.
struct Msg {
  t_OperationType op;
  u8 toInstance;
  std::vector<u8> bytes;
  // T must be trivially copyable. A message shorter than T leaves the rest of it zero, and a
  // longer one is cut off.
  template <typename T>
  T As() const {
    T t{};
    std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
  }
};
std::vector<Msg> g_Dcm;

// Runs as the host function of PROCESS_DCM and answers nothing by itself: each confirmation,
// refusal or loss is sent by the test. The receiver's instance is kept because a stop or a
// response must go to the instance that spoke last.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Dcm.push_back({m->v_OperationType, rtk_IdentityInstance(m->s_Receiver), std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

// Only the addresses matter here: they tell apart which waiting activation or timer a post belongs
// to. H takes 0 to 2.
EVT_STRUCT g_Handles[3];
EVT_HANDLE H(int i) { return &g_Handles[i]; }

class NetProcess : public rtkmsgtest::KernelTest {
 protected:
  // The recorder is installed and its task started before the network process, so there is a
  // receiver for whatever that process sends.
  void SetUp() override {
    KernelTest::SetUp();
    g_Posted.clear();
    g_GprsInd.clear();
    g_Dcm.clear();
    din3_GdClearReports();
    v_NumWapActivate = 0;
    rtktest_HostFunction(PROCESS_DCM, Record);
    const u8 vl_DcmTask = Rtk06_3DetermineTaskNumber(PROCESS_DCM);
    ASSERT_EQ(rtktest_SpawnTask(vl_DcmTask, 90, [vl_DcmTask] { Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_DcmTask)); }),
              RTK_OK);
    rtktest_HostProcess(PROCESS_MMSNET, s_mmsnet_NULL);
    // mmsnet0_0Init runs inside task 32 itself, before its message loop, so set-up is done before
    // the first message is handled.
    ASSERT_EQ(rtktest_SpawnTask(32, 108, [] {
                mmsnet0_0Init();
                Rtk05_1RunProcess(rtktest_TaskDescriptor(32));
              }),
              RTK_OK);
    // Lets both tasks start up before a test sends anything.
    rtktest_RunFor(1'000'000);
  }
  // Sends, then runs the kernel, so the reaction can be checked as soon as this returns. The
  // sender's instance matters for messages from the data connection manager, as the process
  // answers to it.
  template <typename T>
  static void Send(t_OperationType op, const T& body, u8 from = PROCESS_DCM, u8 fromInstance = 0) {
    rtk_SendMsg(rtk_MakeIdentity(fromInstance, from), rtk_MakeIdentity(0, PROCESS_MMSNET), op, body);
    rtktest_RunFor(1'000'000);
  }
  static void Signal(t_OperationType op) { Send(op, t_MsgHeader{}, PROCESS_MMS); }
  // States are compared by descriptor address. The result stays null if the kernel supplies none,
  // which then matches no state.
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSNET, 0, &s);
    return s;
  }
  // The assertion here leaves only this helper when it fails; the calling test carries on with the
  // failure recorded.
  static void Register() {
    t_upv_AppiMsgHeader h{};
    Send(MMSNET_APPI_NET_REGISTRATION_IND, h, PROCESS_MMI);
    ASSERT_EQ(State(), s_mmsnet_DEACTIVATED);
  }
  // The device layer's activation: age, record the handle, ask.
  static void Activate(u32 id, int h) {
    // Ageing comes before the insert, so entries already waiting grow older than the new one. That
    // makes id 1 the oldest after Activate(1, 0) and Activate(2, 1).
    mmsnet3_28UtilAddAgeDeactivateData();
    mmsnet3_25UtilSetCancelID(id, H(h), MMSNET_READY_ACTIVATION);
    Signal(MMSNET_ACTIVATION_ASER_IND);
  }
  // Confirms the start from a chosen instance. 86 is the application id that the start request
  // carries, and 7 is the value later expected in gv_MmsnetObject.vPppInstance.
  static void Cnf(u8 dcmInstance = 2) {
    t_dcm_MapiStartTransactionCnf c{};
    c.v_ApplicationId = 86;
    c.u_TransactionInfo.v_PPPInstance = 7;
    Send(MAPI_DCM_START_TRANSACTION_CNF, c, PROCESS_DCM, dcmInstance);
  }
  static void Err(u8 select, u8 cause) {
    t_dcm_MapiTransactionErr e{};
    e.v_ApplicationId = 86;
    e.v_CauseSelect = select;
    e.v_Cause = cause;
    Send(MAPI_DCM_START_TRANSACTION_ERR, e);
  }
  // Advances the tick count, then gives the tasks time to handle the timers that expired.
  static void Ticks(u32 n) {
    Tick(n);
    rtktest_RunFor(1'000'000);
  }
  static size_t Count(t_OperationType op) {
    size_t n = 0;
    for (const Msg& m : g_Dcm) n += m.op == op;
    return n;
  }
  // The completions reported to the device layer, in posting order; other events are filtered out.
  static std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>> Done() {
    std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>> v;
    for (const Posted& p : g_Posted)
      if (p.id == V3_EBNX_NetworkOpDone) v.push_back({p.handle, p.param});
    return v;
  }
};

// Without a registration the process stays in its initial state, yet it must still answer the
// activation: a caller left without a completion would keep waiting.
TEST_F(NetProcess, BeforeRegistrationTheOldestFailsAtOnce) {
  Activate(1, 0);
  EXPECT_EQ(State(), s_mmsnet_NULL);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 0u);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_EWAPNetFail}}));
}

TEST_F(NetProcess, StartConfirmedCompletesOnlyTheOldestThenStopGoesToTheConfirmingInstance) {
  Register();
  Activate(1, 0);
  Activate(2, 1);
  ASSERT_EQ(State(), s_mmsnet_ACTIVATING);
  ASSERT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 1u);  // the second waits for the running start
  const auto req = g_Dcm[0].As<t_dcm_MapiStartTransactionReq>();
  EXPECT_EQ(req.v_ApplicationId, 86);
  EXPECT_EQ(req.v_TransactionProfileNb, 1);
  EXPECT_EQ(req.a_ProfileList[0].v_BearerType, DCM_BEARER_GPRS);
  // 0x63 sets bits 0, 1, 5 and 6. Bits 0 and 1 are the two that TheContextAsksTheStoredQos checks
  // along with the QoS.
  EXPECT_EQ(req.a_ProfileList[0].u_BearerProfile.s_Gprs.v_GprsBearerProfileMask, 0x63);  // no APN
  Cnf(2);
  EXPECT_EQ(State(), s_mmsnet_ACTIVATED);
  EXPECT_EQ(gv_MmsnetObject.vState, MMSNET_ACTIVATED);
  EXPECT_EQ(gv_MmsnetObject.vPppInstance, 7);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_ENoError}}));
  EXPECT_EQ(g_GprsInd, std::vector<u8>{1});
  EXPECT_EQ(v_NumWapActivate, 1);
  // If the timer were still running, it would abort the transaction here as in
  // NoConfirmationAbortsTheStart.
  Ticks(MMSNET_PDP_REQ_TICKS + 10);  // the request timer was stopped
  EXPECT_EQ(State(), s_mmsnet_ACTIVATED);

  Signal(MMSNET_DEACTIVATION_ASER_IND);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  ASSERT_EQ(Count(MAPI_DCM_STOP_TRANSACTION_REQ), 1u);
  EXPECT_EQ(g_Dcm.back().toInstance, 2);
  // The second activation was signalled during ACTIVATING, not during the stop, so this
  // confirmation ends in DEACTIVATED without a new start. Compare the next test, where the signal
  // arrives in DEACTIVATING.
  Send(MAPI_DCM_STOP_TRANSACTION_CNF, t_dcm_MapiTransactionInfo{});
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
  EXPECT_EQ(g_GprsInd, (std::vector<u8>{1, 2}));
  // 16,262 ticks of 9,230 microseconds are 150,098,260 microseconds, cut down to 150 whole
  // seconds.
  EXPECT_EQ(gv_MmsnetObject.vTotalElapsedTime, 150u);  // 16,262 ticks of use
}

// The next transaction's activation while the last context is stopping:
// it starts once the stop is confirmed, not before and not on a refusal.
TEST_F(NetProcess, AnActivationWhileStoppingStartsOnceStopped) {
  Register();
  Activate(1, 0);
  Cnf(2);
  Signal(MMSNET_DEACTIVATION_ASER_IND);
  ASSERT_EQ(State(), s_mmsnet_DEACTIVATING);
  // Accepted but held back: the state and the number of start requests stay as they were until the
  // stop is confirmed.
  Activate(2, 1);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 1u);
  // A refused stop leaves the process waiting in DEACTIVATING, with the held activation still
  // pending.
  Send(MAPI_DCM_STOP_TRANSACTION_ERR, t_dcm_MapiTransactionErr{});
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 1u);
  Send(MAPI_DCM_STOP_TRANSACTION_CNF, t_dcm_MapiTransactionInfo{});
  EXPECT_EQ(State(), s_mmsnet_ACTIVATING);
  ASSERT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 2u);
  Cnf(3);
  EXPECT_EQ(State(), s_mmsnet_ACTIVATED);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_ENoError}, {H(1), V3_ENoError}}));
  // A stop with nothing waiting ends deactivated.
  Signal(MMSNET_DEACTIVATION_ASER_IND);
  Send(MAPI_DCM_STOP_TRANSACTION_CNF, t_dcm_MapiTransactionInfo{});
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 2u);
}

// The QoS of the MMS context comes from the user features word (big-endian,
// from bit 0: delay 3 bits, reliability 3, peak 4, precedence 3, then the
// minimum's four) and the two mean throughput bytes; the default is
// subscribed (all zero).
TEST_F(NetProcess, TheContextAsksTheStoredQos) {
  // Rows: the subscribed default, a distinct value in nearly every field, all fields at their
  // maximum, and a zero request with a non-zero minimum to show that the two halves are read
  // separately.
  struct Case {
    t_spg_Qos want, min;
    u8 spare;  // bits 26-31, ignored
  } k_Cases[] = {{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
                 {{3, 5, 9, 2, 18}, {4, 3, 1, 3, 9}, 0},
                 {{7, 7, 15, 7, 31}, {7, 7, 15, 7, 31}, 0x3F},
                 {{0, 0, 0, 0, 0}, {7, 0, 0, 1, 0}, 0x3F}};
  // These point into the RAM image, so what is written through them is what the process reads when
  // it builds its next start request.
  u8* w = hfd2_30ReadBlockNameInRamImage(0x1301);
  u8* mean = hfd2_30ReadBlockNameInRamImage(0x1309);
  u8* minMean = hfd2_30ReadBlockNameInRamImage(0x130A);
  ASSERT_TRUE(w != nullptr && mean != nullptr && minMean != nullptr);
  ASSERT_EQ(minMean, mean + 1);
  Register();
  u32 id = 1;
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(testing::Message() << "delay " << int(c.want.v_DelayClass) << " min delay " << int(c.min.v_DelayClass));
    // Packs 3 + 3 + 4 + 3 = 13 bits. Nothing is masked, so a value too wide for its field would
    // spill into the next one.
    const auto Four = [](const t_spg_Qos& q) {
      return u32{q.v_DelayClass} | u32{q.v_ReliabilityClass} << 3 | u32{q.v_PeakThroughput} << 6 |
             u32{q.v_PrecedenceClass} << 10;
    };
    // The minimum starts at bit 13 and ends at bit 25. For the second row the halves are 0xA6B and
    // 0xC5C, which gives 0x018B8A6B, stored below as 01 8B 8A 6B.
    const u32 word = Four(c.want) | Four(c.min) << 13 | u32{c.spare} << 26;
    for (int i = 0; i < 4; ++i) w[i] = static_cast<u8>(word >> (24 - 8 * i));
    *mean = c.want.v_MeanThroughput;
    *minMean = c.min.v_MeanThroughput;
    // Emptied for each case, so that the start request is g_Dcm[0] and the count is 1.
    g_Dcm.clear();
    Activate(id++, 0);
    ASSERT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 1u);
    const t_dcm_GprsBearerProfile g =
        g_Dcm[0].As<t_dcm_MapiStartTransactionReq>().a_ProfileList[0].u_BearerProfile.s_Gprs;
    for (const auto& [got, want] : {std::pair{g.s_QoS, c.want}, std::pair{g.s_QoSMin, c.min}}) {
      EXPECT_EQ(got.v_DelayClass, want.v_DelayClass);
      EXPECT_EQ(got.v_ReliabilityClass, want.v_ReliabilityClass);
      EXPECT_EQ(got.v_PeakThroughput, want.v_PeakThroughput);
      EXPECT_EQ(got.v_PrecedenceClass, want.v_PrecedenceClass);
      EXPECT_EQ(got.v_MeanThroughput, want.v_MeanThroughput);
    }
    EXPECT_EQ(g.v_GprsBearerProfileMask & 0x03, 0x03) << "the manager takes the QoS as given";
    // Takes the context up and down again, since the next case can only start from DEACTIVATED.
    Cnf(2);
    Signal(MMSNET_DEACTIVATION_ASER_IND);
    Send(MAPI_DCM_STOP_TRANSACTION_CNF, t_dcm_MapiTransactionInfo{});
    ASSERT_EQ(State(), s_mmsnet_DEACTIVATED);
  }
  // Puts the subscribed default back, so the last row's values do not reach later tests.
  std::memset(w, 0, 4);
  *mean = *minMean = 0;
}

// Cause 32 under select 65 is retried. The first request and three retries make four in all, and
// the caller hears of the failure only after the fourth refusal.
TEST_F(NetProcess, RetryableRefusalsRetryThreeTimesTwoSecondsApart) {
  Register();
  Activate(1, 0);
  for (int i = 0; i < 3; ++i) {
    Err(65, 32);
    ASSERT_EQ(State(), s_mmsnet_DEACTIVATED);
    EXPECT_TRUE(Done().empty());
    // Two ticks short of the delay nothing may be sent yet; the three ticks that follow pass it by
    // one. In round i the count goes from i + 1 to i + 2.
    Ticks(MMSNET_PDP_RETRY_TICKS - 2);
    EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), (size_t)i + 1);
    Ticks(3);
    ASSERT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), (size_t)i + 2);
    ASSERT_EQ(State(), s_mmsnet_ACTIVATING);
  }
  Err(65, 32);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_EWAPNetFail}}));
  EXPECT_EQ(mmsnet3_8UtilGetNetFailCode(), 32);
  // Twice the delay shows that no retry timer was left running after the final failure.
  Ticks(MMSNET_PDP_RETRY_TICKS * 2);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 4u);
}

// None of these is retried. 65/33 differs from the retried 65/32 by its cause alone, so select and
// cause must be judged together.
TEST_F(NetProcess, RefusalsThatFailAtOnce) {
  struct {
    u8 select, cause;
    bool gd;
  } k_Cases[] = {{25, 0, true}, {25, 2, true}, {25, 3, false}, {65, 33, false}, {73, 40, false}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(testing::Message() << int(c.select) << "/" << int(c.cause));
    // Cleared with the reports and posts, so each case is judged by its own refusal.
    gv_wntDcmError = 0;
    din3_GdClearReports();
    g_Posted.clear();
    // From the second case on, this registration arrives in DEACTIVATED and must leave the state
    // there.
    Register();
    Activate(1, 0);
    Err(c.select, c.cause);
    EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
    EXPECT_EQ(Done().size(), 1u);
    EXPECT_EQ(mmsnet3_8UtilGetNetFailCode(), c.cause);
    // The report's code is a base plus the cause, so 25/2 is looked for at MMSNET_GD_DCM_CAUSE +
    // 2. Other reports are ignored.
    bool vl_Gd = false;
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      vl_Gd |= din3_GdReport(i).v_Code == MMSNET_GD_DCM_CAUSE + c.cause;
    EXPECT_EQ(vl_Gd, c.gd);
  }
}

// The start may still be under way at the other side, so a stop is sent. The caller gets its
// failure at once, without waiting for that stop to be confirmed.
TEST_F(NetProcess, NoConfirmationAbortsTheStart) {
  Register();
  Activate(1, 0);
  Ticks(MMSNET_PDP_REQ_TICKS + 2);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  EXPECT_EQ(Count(MAPI_DCM_STOP_TRANSACTION_REQ), 1u);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_EWAPNetFail}}));
}

// The context is already gone, so the later deactivation only finishes the state change: asking
// for a stop or reporting the end of use again would be wrong.
TEST_F(NetProcess, LossWhileActivatedIsAcknowledgedAndTheNextStopSendsNothing) {
  Register();
  Activate(1, 0);
  Cnf(3);
  t_dcm_MapiTransactionErr ind{};
  Send(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, ind, PROCESS_DCM, 3);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  ASSERT_EQ(Count(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP), 1u);
  EXPECT_EQ(g_Dcm.back().toInstance, 3);
  EXPECT_FALSE(gv_MmsnetObject.vGprsIconSwitch);
  // The master hears that GPRS is no longer in use, once.
  EXPECT_EQ(g_GprsInd, (std::vector<u8>{1, 2}));
  Signal(MMSNET_DEACTIVATION_ASER_IND);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
  EXPECT_EQ(Count(MAPI_DCM_STOP_TRANSACTION_REQ), 0u);
  EXPECT_EQ(g_GprsInd, (std::vector<u8>{1, 2}));
}

// With no confirmed context there is nothing to wind down: the process goes straight to
// DEACTIVATED and fails the waiting activation.
TEST_F(NetProcess, LossWhileActivatingFailsTheOldest) {
  Register();
  Activate(1, 0);
  Send(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, t_dcm_MapiTransactionErr{});
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATED);
  EXPECT_EQ(Done(), (std::vector<std::pair<EVT_HANDLE, MESSAGE_PARAM>>{{H(0), V3_EWAPNetFail}}));
}

TEST_F(NetProcess, CancelStopsOnlyWhenNothingWaits) {
  Register();
  Activate(1, 0);
  Activate(2, 1);
  Cnf();
  // A cancel with another entry waiting moves to ACTIVATING and keeps the context. Once id 2 is
  // cleared, the next cancel finds none and stops; id 1 no longer counts after its confirmation.
  Signal(MMSNET_DEACTIVATE_CANCEL);  // the second still waits
  EXPECT_EQ(State(), s_mmsnet_ACTIVATING);
  EXPECT_EQ(Count(MAPI_DCM_STOP_TRANSACTION_REQ), 0u);
  mmsnet3_26UtilCancelClearByID(2);
  Signal(MMSNET_DEACTIVATE_CANCEL);
  EXPECT_EQ(State(), s_mmsnet_DEACTIVATING);
  EXPECT_EQ(Count(MAPI_DCM_STOP_TRANSACTION_REQ), 1u);
}

TEST_F(NetProcess, TxnEndedSilencesTheProcess) {
  Register();
  Signal(MMSNET_TXN_ENDED_REQ);
  EXPECT_EQ(State(), s_mmsnet_CLOSE);
  // In CLOSE an activation is dropped altogether: no request goes out, and unlike in the initial
  // state no failure is posted.
  Activate(1, 0);
  EXPECT_EQ(Count(MAPI_DCM_START_TRANSACTION_REQ), 0u);
  EXPECT_TRUE(Done().empty());
}

V3_ESTATUS g_RanIn;
// Adds the running process's name to the parameter, so a single value proves both that the
// parameter arrived and in which process the handler ran.
V3_ESTATUS RecordTask(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM param, EVT_HANDLE) {
  t_ProcessIdentityFields id{};
  Rtk05_12GetCurrentProcessIdentity(&id);
  g_RanIn = static_cast<V3_ESTATUS>(param + id.v_ProcessName);
  return V3_ENoError;
}

TEST_F(NetProcess, EngineEventsRunInTheNetworkTask) {
  Register();
  EVT_STRUCT h{RecordTask, nullptr, nullptr, 0};
  RTOS_EVENT_ID slot = -1;
  RtkInitSem(MMS_SEM_DEVICE, 1, 1);  // the engine lock and the device layer's waits
  RtkInitSem(MMS_SEM_LIST, 1, 1);
  RtkInitSem(MMS_SEM_WAP, 0, 1);
  RtkInitSem(MMS_SEM_MMI, 0, 1);
  alignas(8) static u8 heap[64 * 1024];  // the engine's heap, for its queue
  // The heap must be set up before InitQueue, which takes the queue's memory from it.
  ASSERT_TRUE(MMS_MemMgr_Initialise(heap, sizeof heap));
  ASSERT_EQ(InitQueue(), V3_ENoError);
  // The event itself waits in the engine's queue; the message sent below carries only the slot
  // filled in here.
  ASSERT_EQ(DAL_AddMessage(V3_EBNX_DnsNetworkOpDone, 1, 1000, &h, &slot), V3_ENoError);
  rtktest_ClearReports();  // the lock taken by the test's own thread (idle task) above
  g_RanIn = V3_ENoError;
  Send(MMSDAL_POST_RTOS_MSG, t_mms_post_rtos_msg{{}, slot, 0}, PROCESS_MMS);
  EXPECT_EQ(g_RanIn, 1000 + PROCESS_MMSNET);
  // Any report or kernel error left over fails the test and prints its code in hex.
  for (u32 i = 0; i < din3_GdReportCount(); ++i) ADD_FAILURE() << std::hex << din3_GdReport(i).v_Code;
  for (const auto& r : rtkmsgtest::Errors()) ADD_FAILURE() << std::hex << r.v_Code;
}

// An event handed over by MMSNET_POST_MESSAGE_IND while activated is
// posted to its handle; a null handle is a blocking report.
TEST_F(NetProcess, HandedEventsArePostedToTheirHandle) {
  Register();
  Activate(1, 0);
  Cnf();  // activated: handed events are taken
  // Drops the completion of the activation, so the handed event is the first post.
  g_Posted.clear();
  Send(MMSNET_POST_MESSAGE_IND, t_mmsnet_post_msg_ind{{}, V3_EBNX_DataReady, 0, 77, H(1)}, PROCESS_MMS);
  ASSERT_EQ(g_Posted.size(), 1u);
  EXPECT_EQ(g_Posted[0].id, V3_EBNX_DataReady);
  EXPECT_EQ(g_Posted[0].param, 77u);
  EXPECT_EQ(g_Posted[0].handle, H(1));
  EXPECT_EQ(din3_GdReportCount(), 0u);
  Send(MMSNET_POST_MESSAGE_IND, t_mmsnet_post_msg_ind{{}, V3_EBNX_DataReady, 0, 78, nullptr}, PROCESS_MMS);
  EXPECT_EQ(g_Posted.size(), 1u) << "nothing posted without a handle";
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, MMSNET_GD_NULL_HANDLE);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
}

TEST_F(NetProcess, PrivateTimerPostsToItsHandleOnceOrPeriodically) {
  Register();
  Activate(1, 0);
  Cnf();
  g_Posted.clear();
  // 0x565E serves as the value returned on creation, the parameter of each post and the key for
  // killing the timer.
  auto Timers = [] {
    size_t n = 0;
    for (const Posted& p : g_Posted) n += p.id == V3_EBNX_MMSNET_Timer && p.handle == H(2) && p.param == 0x565E;
    return n;
  };
  EXPECT_EQ(DeviceCreateMMSNET_Timer(1000, 0, H(2)), 0x565Eu);
  // Checked two ticks before the period ends and two ticks after it.
  Ticks(mmsnet_MsToTicks(1000) - 2);
  EXPECT_EQ(Timers(), 0u);
  Ticks(4);
  EXPECT_EQ(Timers(), 1u);
  Ticks(mmsnet_MsToTicks(1000) * 2);
  EXPECT_EQ(Timers(), 1u);  // one-shot
  DeviceCreateMMSNET_Timer(1000, 1, H(2));
  Ticks(mmsnet_MsToTicks(1000) * 3 + 10);  // each restart when the expiry is handled
  EXPECT_EQ(Timers(), 4u);
  EXPECT_TRUE(DeviceMMSKillTimer(0x565E));
  Ticks(mmsnet_MsToTicks(1000) * 2);
  EXPECT_EQ(Timers(), 4u);
}

TEST_F(NetProcess, DottedNamesAreAnsweredWithoutTheResolver) {
  const std::u16string k_Addr = u"10.1.2.3";
  // The answer is posted within the call itself; neither the kernel nor a tick has to run.
  ASSERT_EQ(DeviceResolveDnsToIpAsync(reinterpret_cast<const UCS2*>(k_Addr.c_str()), H(0)), V3_ENoError);
  ASSERT_EQ(g_Posted.size(), 1u);
  EXPECT_EQ(g_Posted[0].id, V3_EBNX_DnsNetworkOpDone);
  EXPECT_EQ(g_Posted[0].handle, H(0));
  const auto* pl_Name = reinterpret_cast<const MSafeString*>(g_Posted[0].param);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pl_Name->pString)), k_Addr);
  // The size is in bytes and includes the terminator: 8 characters give (8 + 1) * 2 = 18.
  EXPECT_EQ(pl_Name->size, (k_Addr.size() + 1) * 2);
  EXPECT_EQ(DeviceCancelResolveDnsToIpAsync(H(0)), V3_ETransactionCancelled);  // nothing pending
  EXPECT_EQ(DeviceResolveDnsToIpAsync(nullptr, H(0)), V3_ESysBadConfig);
  // Both refusals are given by the return value alone, so the number of posts stays at 1.
  const std::u16string k_Long(301, u'a');
  EXPECT_EQ(DeviceResolveDnsToIpAsync(reinterpret_cast<const UCS2*>(k_Long.c_str()), H(0)), V3_EBadArgument);
  EXPECT_EQ(g_Posted.size(), 1u);
}

TEST(NetUtil, ActivationTableAndElapsedTime) {
  // The table is global and needs no kernel, so it is emptied first and again at the end of the
  // table checks.
  mmsnet3_30UtilAllCancelClear();
  mmsnet3_25UtilSetCancelID(5, nullptr, MMSNET_INSERT_SESSION);  // the scheduler's session
  mmsnet3_28UtilAddAgeDeactivateData();
  // Id 5 already has a session, so its entry is reused and becomes ready. Id 6 has none and gets a
  // new entry with the other status.
  mmsnet3_25UtilSetCancelID(5, H(0), MMSNET_READY_ACTIVATION);
  mmsnet3_25UtilSetCancelID(6, H(1), MMSNET_READY_ACTIVATION);  // no session: a new entry
  t_MmsDeativateData* e = nullptr;
  u8 status = 0;
  ASSERT_TRUE(mmsnet3_24UtilGetCancelID(5, &e, &status));
  EXPECT_EQ(status, MMSNET_READY_ACTIVATION);
  ASSERT_TRUE(mmsnet3_24UtilGetCancelID(6, &e, &status));
  EXPECT_EQ(status, MMSNET_REDAY_ACTIVATION_INIT);
  // Returns how many activations wait and hands back the oldest: id 5, the only entry present when
  // the ages were raised.
  EXPECT_EQ(mmsnet3_2UtilSelectDeactivateDataByAge(&e), 2u);
  EXPECT_EQ(e->v_DeactivateID, 5u);
  EXPECT_TRUE(mmsnet3_27UtilCancelClearByHandle(H(0)));
  EXPECT_FALSE(mmsnet3_24UtilGetCancelID(5, nullptr, nullptr));
  // Id 6 still holds an entry, so only MMSNET_NB_DEACTIVATE - 1 of these fit and the last one is
  // dropped.
  for (u32 i = 0; i < MMSNET_NB_DEACTIVATE; ++i) mmsnet3_25UtilSetCancelID(100 + i, H(2), MMSNET_READY_ACTIVATION);
  EXPECT_FALSE(mmsnet3_24UtilGetCancelID(100 + MMSNET_NB_DEACTIVATE - 1, nullptr, nullptr));  // full
  mmsnet3_30UtilAllCancelClear();
  EXPECT_EQ(mmsnet3_2UtilSelectDeactivateDataByAge(&e), 0u);
  EXPECT_EQ(e, nullptr);

  // 9.23 ms a tick; past 71 minutes the product needs 64 bits.
  EXPECT_EQ(mmsnet3_21UtilElapsedSeconds(MMSNET_GPRS_USED_TICKS), 0u);
  // The argument is the ticks left on a timer that counts down, and one tick is taken off: 1001
  // below the full value is 1000 ticks, 9.23 s, cut to 9. The full value itself must give 0 and
  // not wrap below zero.
  EXPECT_EQ(mmsnet3_21UtilElapsedSeconds(MMSNET_GPRS_USED_TICKS - 1001), 9u);
  // 1,000,000 ticks make 9,230,000,000 microseconds, more than 32 bits hold, so a 32-bit product
  // would give a wrong result here.
  EXPECT_EQ(mmsnet3_21UtilElapsedSeconds(MMSNET_GPRS_USED_TICKS - 1'000'001), 9230u);
  EXPECT_EQ(mmsnet3_21UtilElapsedSeconds(1), (u32)((u64)(MMSNET_GPRS_USED_TICKS - 2) * 9230 / 1000000));
}

}  // namespace
