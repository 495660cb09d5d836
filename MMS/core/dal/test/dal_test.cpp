// The engine run time with the test device layer: the queue's slots and
// links, the 65th event, dispatch of handle events and of commands by id to
// the components (spies in their place), the network-side events, and the
// start, its undo and the stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dal0int.h"
#include "mmsdevtest.h"

namespace {

// What the component spies saw.
struct Call {
  // The name of the component function that was called, as passed to Seen.
  std::string who;
  V3_EVENT_ID id;
  V3_EVENT_TYPE type;
};
std::vector<Call> g_Calls;
std::vector<std::string> g_Steps;  // starts and undos, in order
std::string g_Failing;             // the start step that fails
// Read only when g_Failing names the running step, so clearing g_Failing is enough to switch the
// failure off.
V3_ESTATUS g_FailStatus = V3_ENoError;

// Records the step before deciding its result, so a failing start also appears in g_Steps.
V3_ESTATUS Step(const char* pp_Name) {
  g_Steps.push_back(pp_Name);
  return g_Failing == pp_Name ? g_FailStatus : V3_ENoError;
}

// Answers V3_EBadCommand because the dispatcher itself returns V3_ENoError for dropped commands; a
// test can then tell that the component's answer came through.
V3_ESTATUS Seen(const char* pp_Who, V3_EVENT_ID aeId, V3_EVENT_TYPE aeType) {
  g_Calls.push_back({pp_Who, aeId, aeType});
  return V3_EBadCommand;
}

}  // namespace

// Spies in the place of the components still to build.
V3_ESTATUS MM_Initialise() { return Step("MM_Initialise"); }
V3_ESTATUS MM_Close() { return Step("MM_Close"); }
// This entry receives neither id nor type, so the spy records fixed values and the routing test
// does not compare them.
V3_ESTATUS MM_StoreMessagePartAsync(EVT_HANDLE, void*) { return Seen("MM_StoreMessagePartAsync", V3_EBNX_NewSmsRecieved, 0); }
V3_ESTATUS TM_Initialize() { return Step("TM_Initialize"); }
V3_ESTATUS TM_CloseDown() { return Step("TM_CloseDown"); }
V3_ESTATUS TM_RouteNetworkEvent(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM, EVT_HANDLE) {
  return Seen("TM_RouteNetworkEvent", id, type);
}
V3_ESTATUS MM1_Initialize() { return Step("MM1_Initialize"); }
// The result of Step is discarded, so an undo without a status cannot be made to fail.
void MM1_Uninitialize() { Step("MM1_Uninitialize"); }
V3_ESTATUS MM1_EventHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM, EVT_HANDLE) {
  return Seen("MM1_EventHandler", id, type);
}
V3_ESTATUS PP_Initialize() { return Step("PP_Initialize"); }
V3_ESTATUS PP_UnInitialize() { return Step("PP_UnInitialize"); }
V3_ESTATUS PP_EventHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM, EVT_HANDLE) {
  return Seen("PP_EventHandler", id, type);
}
V3_ESTATUS Q7_InterfaceInitialise() { return Step("Q7_InterfaceInitialise"); }
void Q7_InterfaceUninitialise() { Step("Q7_InterfaceUninitialise"); }
V3_ESTATUS TKInterface_EvtHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM, EVT_HANDLE) {
  return Seen("TKInterface_EvtHandler", id, type);
}
V3_ESTATUS EV_EventHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM, EVT_HANDLE) {
  return Seen("EV_EventHandler", id, type);
}

namespace {

// A handle that records what reaches it and where it ran.
struct Spy {
  // Must stay the first member: SpyHandler casts the handle's address back to the Spy around it.
  EVT_STRUCT evt;
  std::vector<MESSAGE_PARAM> params;
  std::vector<u8> processes;
};
// Returns an error on purpose, to show that DAL_ClientProcessMessage does not pass a handler's
// answer on.
V3_ESTATUS SpyHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  Spy* s = reinterpret_cast<Spy*>(h);
  s->params.push_back(p);
  // Taken while the handler runs, so it shows the process the test device layer was in at that
  // moment.
  s->processes.push_back(mmsdevtest::Rec().running);
  return V3_EBadCommand;
}

// Gives each test a reset device layer, empty spy records and a handle whose handler is
// SpyHandler. The engine itself is not started, because some tests need to control the start.
class EngineRunTime : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    g_Calls.clear();
    g_Steps.clear();
    g_Failing.clear();
    spy_.evt.handler = SpyHandler;
  }
  // Runs after each test, so a path that enters the engine lock without leaving it fails whichever
  // test took it.
  void TearDown() override {
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
    EXPECT_EQ(mmsdevtest::Rec().badLeaves, 0);
    EXPECT_EQ(mmsdevtest::Rec().contended, 0);
  }
  // The assertion returns only from this helper, so a test goes on after a failed start. Clearing
  // g_Steps leaves just the steps that follow the start.
  void Start() {
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
    g_Steps.clear();
  }
  // A null handle is replaced by the spy's. Tests that need a null handle call
  // DVT_TracePostMessage directly.
  V3_ESTATUS Post(V3_EVENT_ID id, MESSAGE_PARAM p = 0, V3_EVENT_TYPE type = 0, EVT_HANDLE h = nullptr) {
    return DVT_TracePostMessage(id, type, p, h != nullptr ? h : &spy_.evt, __LINE__, "dal_test.cpp");
  }
  // Needs at least one announced event, since back() on an empty vector is undefined.
  static int LastSlot() { return mmsdevtest::Rec().announced.back().slot; }

  Spy spy_{};
};

TEST_F(EngineRunTime, OneEventIsOldestAndNewestAndItsSlotIsReused) {
  Start();
  ASSERT_EQ(Post(V3_EBNX_FileOpDone, 5), V3_ENoError);
  const int n = LastSlot();
  EXPECT_EQ(oldestEventIdx, n);
  EXPECT_EQ(newestEventIdx, n);
  EXPECT_EQ(g_EventSlotsUsed, 1);
  EXPECT_EQ(mmsdevtest::Rec().announced.size(), 1u) << "one announcement per event";
  ASSERT_EQ(mmsdevtest::Pump(), 1);
  EXPECT_EQ(spy_.params, std::vector<MESSAGE_PARAM>({5}));
  EXPECT_EQ(oldestEventIdx, -1);
  EXPECT_EQ(newestEventIdx, -1);
  // The freed slot becomes the head of the free list, which is why the next post below gets the
  // same number.
  EXPECT_EQ(firstFreeIdx, n);
  EXPECT_EQ(g_EventSlotsUsed, 0);
  ASSERT_EQ(Post(V3_EBNX_FileOpDone, 6), V3_ENoError);
  EXPECT_EQ(LastSlot(), n);
  // A slot that holds nothing runs nothing.
  mmsdevtest::Pump();
  // Three refusals: a freed slot that is no longer the oldest, the oldest of an empty queue, and a
  // number just past the last slot, 63.
  EXPECT_FALSE(DAL_ProcessRTOSMessage(n));
  EXPECT_FALSE(DAL_ProcessRTOSMessage(-1));
  EXPECT_FALSE(DAL_ProcessRTOSMessage(64));
  EXPECT_EQ(spy_.params.size(), 2u);
}

TEST_F(EngineRunTime, RunningTheMiddleEventLinksItsNeighbours) {
  Start();
  int s[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Post(V3_EBNX_FileOpDone, 10 + i), V3_ENoError);
    s[i] = LastSlot();
  }
  // Running by slot number takes an event out of posting order.
  ASSERT_TRUE(DAL_ProcessRTOSMessage(s[1]));
  EXPECT_EQ(spy_.params, std::vector<MESSAGE_PARAM>({11}));
  DAL_EVENT_QUEUE_ITEM& first = queueBlockBase[s[0] >> 5][s[0] & 31];
  DAL_EVENT_QUEUE_ITEM& third = queueBlockBase[s[2] >> 5][s[2] & 31];
  // The outer two must now point at each other, in both directions.
  EXPECT_EQ(first.nextEventIdx, s[2]);
  EXPECT_EQ(third.prevEventIdx, s[0]);
  EXPECT_EQ(oldestEventIdx, s[0]);
  EXPECT_EQ(newestEventIdx, s[2]);
  ASSERT_TRUE(DAL_ProcessRTOSMessage(-1)) << "a negative number runs the oldest";
  ASSERT_TRUE(DAL_ProcessRTOSMessage(-1));
  // 11 ran first by its number, then 10 and 12 as the oldest left each time.
  EXPECT_EQ(spy_.params, std::vector<MESSAGE_PARAM>({11, 10, 12}));
  EXPECT_FALSE(DAL_ProcessRTOSMessage(-1));
}

TEST_F(EngineRunTime, TheSixtyFifthEventIsRefusedAndTheFreedSlotTakesTheNext) {
  Start();
  // Fills every slot: both pages of 32 are in use after this loop.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Post(V3_EBNX_FileOpDone, i), V3_ENoError) << i;
  EXPECT_EQ(mmsdevtest::Rec().asserts, 0);
  EXPECT_EQ(Post(V3_EBNX_FileOpDone, 64), V3_EOutOfMemory);
  // The one assert is from DAL_AddMessage finding no free slot.
  EXPECT_EQ(mmsdevtest::Rec().asserts, 1);
  EXPECT_EQ(mmsdevtest::Rec().announced.size(), 64u) << "nothing announced for it";
  EXPECT_EQ(g_EventSlotsUsed, 64);
  const int vl_Oldest = oldestEventIdx;
  // Runs just the oldest event, which frees exactly one slot.
  ASSERT_EQ(mmsdevtest::Pump(1), 1);
  ASSERT_EQ(Post(V3_EBNX_FileOpDone, 65), V3_ENoError);
  EXPECT_EQ(LastSlot(), vl_Oldest);
  // 63 events left from the first filling plus the one posted with 65.
  EXPECT_EQ(mmsdevtest::Pump(), 64);
  std::vector<MESSAGE_PARAM> want;
  for (MESSAGE_PARAM i = 0; i < 64; ++i) want.push_back(i);
  // 64 is missing because that post was refused. 65 comes last although it sits in the slot of
  // event 0: order follows the links, not the slot numbers.
  want.push_back(65);
  EXPECT_EQ(spy_.params, want) << "in posting order";
}

TEST_F(EngineRunTime, TheSlotKeepsTheFirst127CharactersOfTheFileName) {
  Start();
  // Longer than the 128 bytes of fileName, which leave room for 127 characters and the terminator.
  const std::string vl_Name(200, 'f');
  ASSERT_EQ(DVT_TracePostMessage(V3_EBNX_FileOpDone, 0, 0, &spy_.evt, 4242, vl_Name.c_str()), V3_ENoError);
  const DAL_EVENT_QUEUE_ITEM& s = queueBlockBase[LastSlot() >> 5][LastSlot() & 31];
  EXPECT_EQ(std::string(s.fileName), vl_Name.substr(0, 127));
  EXPECT_EQ(s.lineNo, 4242);
  ASSERT_FALSE(mmsdevtest::Rec().log.empty());
  // The count in brackets already includes the event being posted, and ids are printed in decimal:
  // 31745 is 0x7C01.
  EXPECT_EQ(mmsdevtest::Rec().log.back(), "POSTING EVENT(1):V3_EBNX_FileOpDone(31745)\n");
  mmsdevtest::Pump();
  EXPECT_EQ(mmsdevtest::Rec().log.back(), "EVENT:V3_EBNX_FileOpDone(31745)\n");
  // Puts a bit above the status. The posting trace shows the whole parameter, 4194304 + 1, while
  // the running trace masks it with 0x7FF and looks up status 1.
  ASSERT_EQ(Post(V3_EBNX_OpError, 0x00400000 | V3_EOutOfMemory), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Rec().log.back(), "POSTING EVENT(1):V3_EBNX_OpError(31746) amParam=4194305(0x400001)\n");
  mmsdevtest::Pump();
  EXPECT_EQ(mmsdevtest::Rec().log.back(), "EVENT:V3_EBNX_OpError(31746) V3_EOutOfMemory: an allocation failed(1)\n");
}

TEST_F(EngineRunTime, EveryEventHasItsTraceName) {
  for (const DAL_EVENT_NAME* t : {evtTraceLookup, stubsEvtTraceLookup}) {
    // The entry after the last name must hold the null that ends the table.
    EXPECT_EQ(t[DAL_EVENT_NAMES].name, nullptr) << "114 names, then the end";
    // Looking each id up again also checks the sorting, since the binary search can miss an entry
    // that is out of order.
    for (int i = 0; i < DAL_EVENT_NAMES; ++i)
      EXPECT_STRNE(dal_EventName(t, t[i].id), "(unknown)") << std::hex << t[i].id;
  }
  EXPECT_STREQ(dal_EventName(evtTraceLookup, V3_EBNX_NetworkOpError), "V3_EBNX_NetworkOpError");
  EXPECT_STREQ(dal_EventName(evtTraceLookup, static_cast<V3_EVENT_ID>(0x1234)), "(unknown)");
}

TEST_F(EngineRunTime, HandleEventsGoToTheHandlerWithoutOneTheyAreDropped) {
  Start();
  // A command id with type 1 is the handle's.
  ASSERT_EQ(Post(V3_EBNX_OpenMessage, 7, 1), V3_ENoError);
  mmsdevtest::Pump();
  EXPECT_EQ(spy_.params, std::vector<MESSAGE_PARAM>({7}));
  EXPECT_TRUE(g_Calls.empty());
  // Called without the queue, to read the status that DAL_ProcessRTOSMessage does not pass on.
  EXPECT_EQ(DAL_ClientProcessMessage(V3_EBNX_FileOpDone, 0, 8, &spy_.evt), V3_ENoError)
      << "whatever the handler answers";
  EXPECT_EQ(mmsdevtest::Rec().asserts, 0);
  // Null handle or handler: reported at posting and at dispatch, dropped.
  EVT_STRUCT vl_NoHandler{};
  // Posting succeeds even without a usable handler; the assert is the only sign.
  EXPECT_EQ(DVT_TracePostMessage(V3_EBNX_FileOpDone, 0, 9, nullptr, 1, "x"), V3_ENoError);
  EXPECT_EQ(DVT_TracePostMessage(V3_EBNX_FileOpDone, 0, 9, &vl_NoHandler, 1, "x"), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Rec().asserts, 2);
  // Both count as run, because DAL_ProcessRTOSMessage returns true for a dropped event too.
  EXPECT_EQ(mmsdevtest::Pump(), 2);
  // Two asserts at posting and two more at dispatch.
  EXPECT_EQ(mmsdevtest::Rec().asserts, 4);
  // Only parameters 7 and 8 arrived; neither event with 9 reached the spy.
  EXPECT_EQ(spy_.params.size(), 2u);
}

TEST_F(EngineRunTime, CommandsGoToTheirComponentByIdOthersAreDropped) {
  struct Case {
    MDword id;
    const char* who;  // null: dropped
    // True where the component must receive the caller's type, false where the dispatcher passes
    // 0.
    bool withType;
  };
  // Mostly the ends of the id ranges, with ids just outside some of them, so a bound moved by one
  // shows up: 0x800C and 0x800E are routed but 0x800D is not.
  const Case kCases[] = {
      {0x8001, "EV_EventHandler", false},        {0x800C, "EV_EventHandler", false},
      {0x800D, nullptr, false},                  {0x800E, "EV_EventHandler", false},
      {0x8010, "EV_EventHandler", false},        {0x8011, nullptr, false},
      {0xB801, "EV_EventHandler", false},        {0xB802, nullptr, false},
      {0xB803, "EV_EventHandler", false},        {0xB80A, "EV_EventHandler", false},
      {0xC080, "EV_EventHandler", false},        {0xC0AA, "EV_EventHandler", false},
      {0xC0AB, nullptr, false},                  {0x8401, "PP_EventHandler", false},
      {0x8402, "PP_EventHandler", false},        {0x8403, nullptr, false},
      {0x8801, "MM1_EventHandler", false},       {0x8802, "MM1_EventHandler", false},
      {0x8806, "MM1_EventHandler", false},       {0x8809, "MM1_EventHandler", false},
      {0xB80B, "MM1_EventHandler", false},       {0x8803, "TKInterface_EvtHandler", true},
      {0x8805, "TKInterface_EvtHandler", true},  {0x8C04, "TM_RouteNetworkEvent", true},
      {0x8C06, "TM_RouteNetworkEvent", true},    {0x8C07, nullptr, false},
      {0xB80C, "MM_StoreMessagePartAsync", false}, {0xFFFF, nullptr, false},
  };
  Start();
  for (const Case& c : kCases) {
    g_Calls.clear();
    const auto id = static_cast<V3_EVENT_ID>(c.id);
    // Type 2 is neither 1, which would make it a handle event, nor 0, which could not be told from
    // the dispatcher's own 0.
    const V3_ESTATUS r = DAL_ClientProcessMessage(id, 2, 0, &spy_.evt);
    if (c.who == nullptr) {
      EXPECT_TRUE(g_Calls.empty()) << std::hex << c.id;
      EXPECT_EQ(r, V3_ENoError) << std::hex << c.id;
      continue;
    }
    ASSERT_EQ(g_Calls.size(), 1u) << std::hex << c.id;
    EXPECT_EQ(g_Calls[0].who, c.who) << std::hex << c.id;
    if (c.id != 0xB80C) {
      EXPECT_EQ(g_Calls[0].id, id);
      EXPECT_EQ(g_Calls[0].type, c.withType ? 2 : 0) << std::hex << c.id;
    }
    EXPECT_EQ(r, V3_EBadCommand) << "the component's answer is returned";
  }
  // The spy's handle went along with each command, yet its handler was never called.
  EXPECT_TRUE(spy_.params.empty());
  // Posted with type 0, the unrouted V3_EBNX_GetMessageSize is dropped too.
  g_Calls.clear();
  ASSERT_EQ(Post(V3_EBNX_GetMessageSize), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Pump(), 1);
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_TRUE(spy_.params.empty());
}

TEST_F(EngineRunTime, ElevenEventsRunInTheNetworkProcess) {
  // Written out here rather than taken from kDalNetworkEvents, so a changed table fails the test.
  const V3_EVENT_ID kNetwork[] = {
      V3_EBNX_MM1HandlePushMsgDone, V3_EBNX_DataReady,      V3_EBNX_SockError,        V3_EBNX_SockOpDone,
      V3_EBNX_DnsNetworkOpDone,     V3_EBNX_KillTimerDone,  V3_EBNX_MMSNET_Timer,     V3_EBNX_NetworkOpError,
      V3_EBNX_MM1UPMmsPostStart,    V3_EBNX_MM1UPMmsGet,    V3_EBNX_MM1UPMmsPostCancel};
  Start();
  // With nothing queued, slot 0 is free and has no id to compare.
  EXPECT_FALSE(DAL_IsMMSEventForNetworkThread(0)) << "an empty slot";
  V3_EVENT_ID id = V3_EBNX_End;
  EXPECT_FALSE(DAL_ReadMessageQueue(0, &id));
  EXPECT_EQ(id, 0);
  for (V3_EVENT_ID e : kNetwork) {
    RTOS_EVENT_ID n;
    // DAL_AddMessage announces nothing to the device layer, so the test runs the slot itself by
    // the number it gets back.
    ASSERT_EQ(DAL_AddMessage(e, 0, 0, &spy_.evt, &n), V3_ENoError);
    EXPECT_TRUE(DAL_IsMMSEventForNetworkThread(n)) << std::hex << e;
    ASSERT_TRUE(DAL_ProcessRTOSMessage(n));
  }
  int vl_True = 0;
  // Tries each nonzero 16-bit id. Running the event at once frees its slot; otherwise the 65th
  // would be refused.
  for (MDword e = 1; e <= 0xFFFF; ++e) {
    RTOS_EVENT_ID n;
    ASSERT_EQ(DAL_AddMessage(static_cast<V3_EVENT_ID>(e), 0, 0, &spy_.evt, &n), V3_ENoError);
    // Adds 1 for each id reported as a network event, so the sum shows that no id beyond the list
    // is accepted.
    vl_True += DAL_IsMMSEventForNetworkThread(n);
    ASSERT_TRUE(DAL_ReadMessageQueue(n, &id));
    ASSERT_EQ(id, e);
    ASSERT_TRUE(DAL_ProcessRTOSMessage(n));
  }
  EXPECT_EQ(vl_True, 11);
  // The pump runs them where the device layer sends them.
  g_Calls.clear();
  spy_.processes.clear();
  ASSERT_EQ(Post(V3_EBNX_SockOpDone), V3_ENoError);
  ASSERT_EQ(Post(V3_EBNX_FileOpDone), V3_ENoError);
  ASSERT_EQ(mmsdevtest::Pump(), 2);
  // The first event ran in the network process and the second in the messaging process, in posting
  // order.
  EXPECT_EQ(spy_.processes, std::vector<u8>({mmsdevtest::PROCESS_MMSNET_ID, mmsdevtest::PROCESS_MMS_ID}));
}

TEST_F(EngineRunTime, StartRunsTheComponentsInOrderAndAFailureUndoesThoseStarted) {
  ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  // Heap and queue start before these but have no spies, so they do not appear in the list.
  EXPECT_EQ(g_Steps, std::vector<std::string>({"MM_Initialise", "TM_Initialize", "MM1_Initialize", "PP_Initialize",
                                               "Q7_InterfaceInitialise"}));
  ASSERT_EQ(DAL_ApplicationUnInitialise(), V3_ENoError);
  g_Steps.clear();
  g_Failing = "PP_Initialize";
  g_FailStatus = V3_EOutOfMemory;
  mmsdevtest::Rec().leaked.clear();
  EXPECT_EQ(mmsdevtest::StartEngine(), V3_EOutOfMemory);
  // The failing parser is not undone itself; the three components before it are, newest first.
  EXPECT_EQ(g_Steps, std::vector<std::string>({"MM_Initialise", "TM_Initialize", "MM1_Initialize", "PP_Initialize",
                                               "MM1_Uninitialize", "TM_CloseDown", "MM_Close"}));
  // The queue and heap undos leave no entry in g_Steps, so their effects are checked instead.
  EXPECT_EQ(queueBlockBase, nullptr) << "the queue was freed";
  EXPECT_TRUE(mmsdevtest::Rec().leaked.empty()) << "the heap was terminated with nothing left";
  EXPECT_EQ(Post(V3_EBNX_FileOpDone), V3_EOutOfMemory) << "a stopped engine queues nothing";
  // Refused area: nothing else starts, nothing is undone.
  g_Steps.clear();
  g_Failing.clear();
  // The refusal comes from the heap step, the first one, so no component is reached.
  EXPECT_EQ(DAL_ApplicationInitialise(mmsdevtest::ClearedHeapArea() + 2, 1000), V3_EBadArgument);
  EXPECT_TRUE(g_Steps.empty());
  // The last step failing undoes all before it.
  g_Failing = "Q7_InterfaceInitialise";
  g_FailStatus = V3_EInitFailure;
  EXPECT_EQ(mmsdevtest::StartEngine(), V3_EInitFailure);
  // Five starts and four undos. The interface failed and is not undone, so the entry after the
  // starts is the parser's undo.
  EXPECT_EQ(g_Steps.size(), 9u);
  EXPECT_EQ(g_Steps[5], "PP_UnInitialize");
}

TEST_F(EngineRunTime, StopDropsQueuedEventsAndReportsLeaksAndStartsAgain) {
  Start();
  // Taken right after a start, as the level a later start must reach again.
  const MDword vl_Fresh = MMS_MemMgr_TotalAvailableMemory();
  ASSERT_EQ(Post(V3_EBNX_FileOpDone, 1), V3_ENoError);
  // Never freed, so that the heap has one block to report when it is terminated.
  void* pl_Leak = MMS_MemMgr_Allocate(40);
  ASSERT_EQ(DAL_ApplicationUnInitialise(), V3_ENoError);
  // An ordinary stop closes the components in their start order, unlike the undo of a failed
  // start.
  EXPECT_EQ(g_Steps, std::vector<std::string>({"MM_Close", "TM_CloseDown", "MM1_Uninitialize", "PP_UnInitialize",
                                               "Q7_InterfaceUninitialise"}));
  // Only the test's own block is reported, so the queue's pages were given back before the heap
  // ended.
  ASSERT_EQ(mmsdevtest::Rec().leaked.size(), 1u);
  EXPECT_EQ(mmsdevtest::Rec().leaked[0].block, pl_Leak);
  EXPECT_EQ(mmsdevtest::Pump(), 0) << "the queued event was dropped unrun";
  EXPECT_TRUE(spy_.params.empty());
  // The leak recovery: stop, clear, start again on the same area.
  Start();
  // One sync object for each of the two starts: DAL_ApplicationInitialise creates it anew.
  EXPECT_EQ(mmsdevtest::Rec().syncObjects, 2);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), vl_Fresh) << "the leak is gone";
  ASSERT_EQ(Post(V3_EBNX_FileOpDone, 2), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Pump(), 1);
  // Only the event posted after the restart ran; the one with parameter 1 did not come back.
  EXPECT_EQ(spy_.params, std::vector<MESSAGE_PARAM>({2}));
}

TEST_F(EngineRunTime, CodecsTakeTheDevicesMemoryOnlyWhenItSaysSo) {
  Start();
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  void* p = MMS_Codec_Allocate(100);
  // Without the device's setting, codec memory comes out of the engine heap, so the free total
  // drops.
  EXPECT_LT(MMS_MemMgr_TotalAvailableMemory(), vl_Free);
  MMS_Codec_Deallocate(p);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), vl_Free);
  // DAL_Initialise picks the codec allocator during the start, so the changed setting takes effect
  // only after a stop and a new start.
  ASSERT_EQ(DAL_ApplicationUnInitialise(), V3_ENoError);
  mmsdevtest::Rec().useDeviceMemForCodecs = true;
  Start();
  p = MMS_Codec_Allocate(100);
  EXPECT_EQ(mmsdevtest::Rec().deviceMallocs, 1);
  MMS_Codec_Deallocate(p);
  // The block is returned through the device's own free, the partner of the allocator that
  // supplied it.
  EXPECT_EQ(mmsdevtest::Rec().deviceFrees, 1);
}

}  // namespace
