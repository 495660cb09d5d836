// Device layer run time: the engine lock between tasks, event posts and
// their senders, private timers, clock values and expiry dates.
#include <cstring>
#include <string>
#include <vector>

#include "dalrun.h"
#include "mms.h"
#include "mmsglobals.h"
#include "mmsdaltest.h"

using namespace mmsdaltest;

namespace {

class RunTime : public MmsTask {};

// Reads the count straight from the kernel's table. SetUp gives the device semaphore a count of 1,
// so 0 means held, while the MMI semaphore starts at 0 and shows 1 once released.
s16 SemValue(u8 vp_Sem) { return a_SemDescTable[vp_Sem].v_CurrentValue; }

// Task 27 enters twice and spawns task 28 while inside. The strings pushed to steps record who got
// through and when, so the order of the pushes is the result being checked.
TEST_F(RunTime, NestedEntriesTakeTheLockOnceAndOthersWait) {
  std::vector<std::string> steps;
  InTask(
      [&] {
        DEV_SYNCOBJECTID id = 0;
        EXPECT_EQ(DeviceCreateSyncObject(&id), V3_ENoError);
        EXPECT_EQ(id, MMS_SEM_DEVICE);
        TraceDeviceEnterCriticalSection(id, __LINE__, __FILE__);
        TraceDeviceEnterCriticalSection(id, __LINE__, __FILE__);
        // The second enter by the owner raises v_NumEntranceSem and leaves the semaphore alone.
        // Taking it again at a count of 0 would block the task on itself.
        EXPECT_EQ(SemValue(MMS_SEM_DEVICE), 0);
        EXPECT_EQ(v_NumEntranceSem, 2);
        steps.push_back("27 in");
        // Task 28 now wants in and waits; its stray leave first changes nothing.
        ASSERT_EQ(rtktest_SpawnTask(28, 250, [&] {
                    // A leave by a task that is not the owner gives a non-blocking report, and
                    // owner and depth stay at 27 and 2. The closure uses MMS_SEM_DEVICE rather
                    // than id, because id is a local of task 27's function and may be gone when
                    // this task gets the lock.
                    TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
                    EXPECT_TRUE(HasGd(MMSDAL_GD_LEAVE, DIN_GD_NON_BLOCKING));
                    EXPECT_EQ(v_TaskGetSem, 27);
                    EXPECT_EQ(v_NumEntranceSem, 2);
                    TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
                    steps.push_back("28 in");
                    TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
                  }),
                  RTK_OK);
        EXPECT_EQ(steps.size(), 1u) << "task 28 must wait for the lock";
        // The depth goes from 2 to 1 here, so the semaphore stays taken and task 28 stays blocked.
        TraceDeviceLeaveCriticalSection(id, __LINE__, __FILE__);
        EXPECT_EQ(steps.size(), 1u) << "the inner leave keeps the lock";
        // Pushed before the last leave, since that leave may let task 28 run at once and push its
        // own string first.
        steps.push_back("27 out");
        TraceDeviceLeaveCriticalSection(id, __LINE__, __FILE__);
      },
      27);
  rtktest_RunFor(10'000'000);
  EXPECT_EQ(steps, (std::vector<std::string>{"27 in", "27 out", "28 in"}));
  // A free lock has owner 0 and a semaphore count of 1, and both must be back after the last
  // leave.
  EXPECT_EQ(v_TaskGetSem, 0);
  EXPECT_EQ(SemValue(MMS_SEM_DEVICE), 1);
}

// gv_MmsMmiSendPending says that the MMI waits, and the WapGetSem or MediaGetSem flag says for
// which holder. The MMI semaphore is released when the matching task makes its last leave, and
// both flags are then cleared.
TEST_F(RunTime, LastLeaveOfTheNetworkOrMelodyTaskReleasesTheWaitingMmi) {
  // With the WAP transport the network side is task 16.
  mmsnet3_7UtilSetTransportProtocol(0);
  gv_MmsMmiSendPending = 1;
  gv_MmsMmiSendPendingWapGetSem = 1;
  // Captures nothing, so the same function can run in several tasks. The check between the two
  // leaves shows that a drop in depth from 2 to 1 does not wake the MMI.
  const auto enterTwiceLeaveTwice = [] {
    TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
    TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
    TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
    EXPECT_EQ(SemValue(MMS_SEM_MMI), 0) << "not on an inner leave";
    TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
  };
  InTask(enterTwiceLeaveTwice, 31);
  EXPECT_EQ(SemValue(MMS_SEM_MMI), 0) << "task 31 is not the network task";
  EXPECT_EQ(gv_MmsMmiSendPending, 1);
  InTask(enterTwiceLeaveTwice, 16);
  EXPECT_EQ(SemValue(MMS_SEM_MMI), 1);
  EXPECT_EQ(gv_MmsMmiSendPending, 0);
  EXPECT_EQ(gv_MmsMmiSendPendingWapGetSem, 0);
  EXPECT_EQ(SemValue(MMS_SEM_DEVICE), 1);
  // The melody task's last leave releases the MMI that waited for it.
  RtkSemConsume(MMS_SEM_MMI);
  // The consume has put the MMI semaphore back to 0, so a 1 further down can come only from the
  // release tested here.
  gv_MmsMmiSendPending = 1;
  gv_MmsMmiSendPendingMediaGetSem = 1;
  InTask(enterTwiceLeaveTwice, 16);
  EXPECT_EQ(SemValue(MMS_SEM_MMI), 0) << "the network task was not the holder waited for";
  InTask(enterTwiceLeaveTwice, 28);
  EXPECT_EQ(SemValue(MMS_SEM_MMI), 1);
  EXPECT_EQ(gv_MmsMmiSendPending, 0);
  EXPECT_EQ(gv_MmsMmiSendPendingMediaGetSem, 0);
}

// Each case posts one event from a chosen task and reads sender and receiver from the recorded
// message header. The receiver follows from the event and the sender from the calling task: task
// 15 posts as the MMI whether the event goes to the network or to the MMS process.
TEST_F(RunTime, PostsGoToTheProcessOfTheEventWithTheCallersIdentity) {
  mmsnet3_7UtilSetTransportProtocol(1);
  struct Case {
    u8 task;
    V3_EVENT_ID event;
    u8 to, from;
  } const cases[] = {
      {15, V3_EBNX_DataReady, PROCESS_MMSNET, PROCESS_MMI},
      {28, V3_EBNX_SockOpDone, PROCESS_MMSNET, PROCESS_MMSMEDIA},
      {31, V3_EBNX_Timer, PROCESS_MMS, PROCESS_MMS},
      {15, V3_EBNX_SaveMsg, PROCESS_MMS, PROCESS_MMI},
  };
  InTask([] { StartEngine(); });
  // The MMS process's posts are recorded, not run.
  rtktest_HostFunction(PROCESS_MMS, Record);
  // Task 27 runs the loop that takes messages from the mailbox and hands them to Record. Without
  // it the posts to the MMS process would stay queued and g_Got would be empty.
  ASSERT_EQ(rtktest_SpawnTask(27, 100, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
  for (const Case& c : cases) {
    // Emptied per case, so that the size of 1 below counts this post alone.
    g_Got.clear();
    InTask([&] { DVT_TracePostMessage(c.event, 0, 0, nullptr, __LINE__, __FILE__); }, c.task);
    const std::vector<Msg> posts = Of(MMSDAL_POST_RTOS_MSG);
    ASSERT_EQ(posts.size(), 1u) << std::hex << c.event;
    EXPECT_EQ(posts[0].to, c.to) << std::hex << c.event;
    EXPECT_EQ(posts[0].from, c.from) << std::hex << c.event;
    // The message body carries an id into the engine's queue. Reading the queue with that id has
    // to give back the event that was posted.
    const auto body = posts[0].As<t_mms_post_rtos_msg>();
    V3_EVENT_ID queued{};
    EXPECT_TRUE(DAL_ReadMessageQueue(body.v_RTOSEventId, &queued));
    EXPECT_EQ(queued, c.event);
  }
  // With the WAP transport the network events go to the WAP process.
  mmsnet3_7UtilSetTransportProtocol(0);
  rtktest_HostFunction(PROCESS_WNET, Record);
  ASSERT_EQ(rtktest_SpawnTask(16, 116, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(16)); }), RTK_OK);
  g_Got.clear();
  InTask([] { DVT_TracePostMessage(V3_EBNX_DataReady, 0, 0, nullptr, __LINE__, __FILE__); }, 31);
  ASSERT_EQ(Of(MMSDAL_POST_RTOS_MSG).size(), 1u);
  EXPECT_EQ(Of(MMSDAL_POST_RTOS_MSG)[0].to, PROCESS_WNET);
}

TEST_F(RunTime, TimersRunInTicksOfTheirPeriodWithAFloor) {
  // The pairs fit a tick of about 9.23 ms, rounded up: 1000 / 9.23 is 108.3 and gives 109, 60000 /
  // 9.23 is 6500.5 and gives 6501, and 150 / 9.23 is 16.3 and gives 17.
  const std::pair<u32, u32> ticks[] = {{0, 17}, {100, 17}, {150, 17}, {151, 17}, {1000, 109}, {60000, 6501}};
  for (auto [asked, expected] : ticks) {
    // The test applies the 150 ms floor itself before converting. That DeviceMMSCreateTimer
    // applies it too is seen below, where a request for 100 is stored as a period of 150.
    const u32 ms = asked < 151 ? 150 : asked;
    EXPECT_EQ(mmsdal1_15TimerTicks(ms), expected) << asked;
  }
  EVT_STRUCT handle{};
  const MDword first = DeviceMMSCreateTimer(100, 0, &handle);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(gs_MmsPrivateTimer[0].v_Period, 150u);
  // The kernel counts the tick in progress as one more.
  EXPECT_EQ(RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_MMS, 0x4D06)), 17u + 1);
  // Ids count from 1 while table entries count from 0, so id 2 is entry 1. The kernel timer
  // numbers of neighbouring entries are 8 apart: 0x4D06, 0x4D0E, and 0x4D16 for the third.
  const MDword second = DeviceMMSCreateTimer(1000, 1, &handle);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(gs_MmsPrivateTimer[1].v_TimerID, 0x4D0E);
  EXPECT_EQ(RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_MMS, 0x4D0E)), 109u + 1);
  // Two entries are taken already, so starting at 2 fills the table exactly, and no report may
  // come before it is full.
  for (int i = 2; i < MMS_NB_PRIVATE_TIMERS; ++i) EXPECT_NE(DeviceMMSCreateTimer(500, 0, &handle), 0u);
  EXPECT_FALSE(HasGd(MMSDAL_GD_TIMERS, DIN_GD_BLOCKING));
  // With no entry left the call returns 0, which cannot be mistaken for an id because ids start at
  // 1, and raises a blocking report.
  EXPECT_EQ(DeviceMMSCreateTimer(500, 0, &handle), 0u);
  EXPECT_TRUE(HasGd(MMSDAL_GD_TIMERS, DIN_GD_BLOCKING));
}

// Expiries travel through the controller to the handler in the handle, so the controller has to be
// started and idle before timers are created.
TEST_F(RunTime, KillsAndExpiries) {
  StartController();
  Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
  ASSERT_EQ(State(), a_mmsctr_Idle);
  struct Fired {
    V3_EVENT_ID id;
    MESSAGE_PARAM param;
  };
  // Static because the handler below is a lambda without captures and can reach only static data.
  // The contents would outlive one run of the test, hence the clear.
  static std::vector<Fired> fired;
  fired.clear();
  static EVT_STRUCT handle{};
  handle.handler = [](V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM param, EVT_HANDLE) {
    fired.push_back({id, param});
    return V3_ENoError;
  };
  MDword oneShot = 0, periodic = 0, killed = 0;
  InTask([&] {
    oneShot = DeviceMMSCreateTimer(200, 0, &handle);
    periodic = DeviceMMSCreateTimer(300, 1, &handle);
    killed = DeviceMMSCreateTimer(300, 0, &handle);
    EXPECT_TRUE(DeviceMMSKillTimer(killed));
    EXPECT_EQ(RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_MMS, 0x4D16)), 0u) << "its kernel timer stopped";
  });
  Tick(18);
  ASSERT_EQ(fired.size(), 0u) << "nothing before 22 ticks (200 ms)";
  // This makes 118 ticks in all. The one-shot fires once, and 300 ms is 33 ticks, so the periodic
  // timer fires about three times, near 33, 66 and 99. That gives the minimum of 4.
  Tick(100);
  ASSERT_GE(fired.size(), 4u);
  EXPECT_EQ(fired[0].id, V3_EBNX_Timer);
  EXPECT_EQ(fired[0].param, oneShot);
  size_t periodicFired = 0;
  for (const Fired& f : fired) periodicFired += f.param == periodic;
  // Everything but one entry belongs to the periodic timer. As the first entry is the one-shot, it
  // fired once and the killed timer did not fire.
  EXPECT_EQ(periodicFired, fired.size() - 1);
  InTask([&] {
    // An expired one-shot is still found by its id, so the kill returns false without a report,
    // and a repeat does the same.
    EXPECT_FALSE(DeviceMMSKillTimer(oneShot)) << "expired: the entry keeps its id";
    EXPECT_FALSE(DeviceMMSKillTimer(oneShot));
    EXPECT_TRUE(DeviceMMSKillTimer(periodic));
    EXPECT_FALSE(HasGd(MMSDAL_GD_KILL_UNKNOWN, DIN_GD_NON_BLOCKING));
    // An id that is found nowhere returns true like a successful kill. The non-blocking report is
    // what tells the two apart, which is why its absence is checked just before.
    EXPECT_TRUE(DeviceMMSKillTimer(periodic)) << "killed once: found nowhere";
    EXPECT_TRUE(HasGd(MMSDAL_GD_KILL_UNKNOWN, DIN_GD_NON_BLOCKING));
  });
  const size_t before = fired.size();
  Tick(100);
  EXPECT_EQ(fired.size(), before);
}

TEST_F(RunTime, SafeStringsReleaseTheirKernelBlocks) {
  auto* text = static_cast<UCS2*>(RtkGetMemory(8));
  // The structure is a local and only its text is a kernel block. The free function releases the
  // text and sets pString to null, which makes the second call harmless.
  MSafeString kept{{mmsdal1_8FreeMmsSafeString}, 8, text};
  kept.memHeader.freeFunc(&kept);
  EXPECT_EQ(kept.pString, nullptr);
  kept.memHeader.freeFunc(&kept);  // twice: nothing left to release
  auto* safe = static_cast<MSafeString*>(RtkGetMemory(sizeof(MSafeString)));
  *safe = MSafeString{{mmsdal1_9FreeDefServerMSafeString}, 8, static_cast<UCS2*>(RtkGetMemory(8))};
  // Here structure and text are both kernel blocks, and safe is not read again after this call.
  safe->memHeader.freeFunc(safe);
  mmsdal1_6DummyNullFunction(&kept);
  EXPECT_EQ(din3_GdReportCount(), 0u) << "no block released twice";
}

TEST_F(RunTime, FailedEngineAssertionsStopTheHandset) {
  DeviceDebugAssert(1, "kept.cpp", 1);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  const std::string longName(2000, 'f');
  DeviceDebugAssert(0, longName.c_str(), 321);
  EXPECT_TRUE(HasGd(MMSDAL_GD_ASSERT, DIN_GD_BLOCKING));
  // Of the 2000 characters 1023 are kept, and the text ends with a zero after them, since the
  // comparison reads it as a C string.
  EXPECT_EQ(std::string(al_MmsBnxAssertString), longName.substr(0, 1023));
  EXPECT_EQ(gv_MmsBnxAssertLine, 321);
}

// The validity codes add 1 hour for 0, 6 hours for 1, 12 hours for 2, one day for 3 and 7 days for
// 4. Other codes, tried with 5 and 9, give an all-zero stamp.
TEST_F(RunTime, ExpiryDatesByValidityPeriod) {
  const MM_S_TIME_STAMP feb25{ETimestampAbsolute, 2008, 2, 25, 22, 30, 12};
  // The rows cross day, month and year ends. 25 February plus 7 is day 32: less 29 in 2008 it is 3
  // March, less 28 in 2007 it is 4 March. 20:00 on 31 December plus 12 hours is hour 32, so 8:00
  // on 1 January.
  const struct {
    u8 validity;
    MM_S_TIME_STAMP from, expected;
  } cases[] = {
      {4, feb25, {ETimestampAbsolute, 2008, 3, 3, 22, 30, 12}},
      {4, {ETimestampAbsolute, 2007, 2, 25, 22, 30, 12}, {ETimestampAbsolute, 2007, 3, 4, 22, 30, 12}},
      {0, feb25, {ETimestampAbsolute, 2008, 2, 25, 23, 30, 12}},
      {1, feb25, {ETimestampAbsolute, 2008, 2, 26, 4, 30, 12}},
      {2, {ETimestampAbsolute, 2008, 12, 31, 20, 0, 0}, {ETimestampAbsolute, 2009, 1, 1, 8, 0, 0}},
      {3, {ETimestampAbsolute, 2000, 2, 28, 1, 2, 3}, {ETimestampAbsolute, 2000, 2, 29, 1, 2, 3}},
      {5, feb25, {}},
      {9, feb25, {}},
  };
  for (const auto& c : cases) {
    // Filled with values that no row expects, so a field the function fails to write shows up,
    // above all where the result must be zero.
    MM_S_TIME_STAMP out{ETimestampRelative, 1, 1, 1, 1, 1, 1};
    mmsdal1_11ComputeDateAndTime(&c.from, c.validity, &out);
    EXPECT_EQ(out.type, c.expected.type) << int(c.validity);
    EXPECT_EQ(std::vector<int>({out.year, out.month, out.day, out.hour, out.min, out.sec}),
              std::vector<int>({c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.min,
                                c.expected.sec}))
        << int(c.validity) << " from " << c.from.year << "-" << int(c.from.month) << "-" << int(c.from.day);
  }
}

}  // namespace

// The lookup takes a number, a type or a text, and the test passes one with the others null. A
// miss gives a row with type 0 and number 0xFF, not a null pointer.
TEST(MediaTypes, ContentTypesByNumberTypeAndText) {
  const u16 k_Jpeg = 0x1E, k_Related = 0x33, k_None = 0xFF, k_Unused = 0x7E;
  EXPECT_STREQ(DeviceDecodeMimeType(&k_Jpeg, nullptr, nullptr)->contStr, "image/jpeg");
  EXPECT_EQ(DeviceDecodeMimeType(&k_Related, nullptr, nullptr)->eContTypeEnum, 20);
  for (const u16* n : {&k_None, &k_Unused}) {
    const MIME_S_CONT_TYPE_TABLE* r = DeviceDecodeMimeType(n, nullptr, nullptr);
    EXPECT_EQ(r->eContTypeEnum, 0);
    EXPECT_EQ(r->nWellknowValue, 0xFF);
  }
  // By type: the first row of the type, so WBMP 4 gets its own row.
  const struct {
    u16 type;
    const char* text;
    // 0xFF as a number does not mean an unknown type: audio/midi and image/bmp have it too. The
    // type or the text has to be checked to recognise a miss.
    u16 number;
  } k_ByType[] = {{23, "image/vnd.wap.wbmp", 0x21}, {4, "image/vnd.wap.wbmp", 0x21}, {11, "audio/midi", 0xFF},
                  {201, "image/bmp", 0xFF},        {17, "text/plain", 0x03},         {0x7777, "", 0xFF}};
  for (const auto& c : k_ByType) {
    const MIME_S_CONT_TYPE_TABLE* r = DeviceDecodeMimeType(nullptr, &c.type, nullptr);
    EXPECT_STREQ(r->contStr, c.text) << c.type;
    EXPECT_EQ(r->nWellknowValue, c.number) << c.type;
  }
  // By text, case ignored; a name in several groups takes the first.
  const struct {
    const char* text;
    // The whole text must match: image/jpe is one letter short, image/jpegx one too long, and both
    // give 0.
    u16 type;
  } k_ByText[] = {{"IMAGE/PNG", 24}, {"image/x-xbitmap", 8}, {"audio/x-wav", 21}, {"video/H263-2000", 305},
                  {"audio/mpeg", 401}, {"image/jpe", 0},      {"image/jpegx", 0},  {"", 0}};
  for (const auto& c : k_ByText)
    EXPECT_EQ(DeviceDecodeMimeType(nullptr, nullptr, c.text)->eContTypeEnum, c.type) << c.text;
  EXPECT_EQ(DeviceDecodeMimeType(nullptr, nullptr, nullptr)->eContTypeEnum, 0);
  EXPECT_EQ(q7_ContentTypesCount, 135u);
}

TEST(MediaTypes, ObjectTypeOfAWideName) {
  auto wide = [](const char* a) {
    std::vector<UCS2> w(a, a + std::strlen(a));
    w.push_back(0);
    return w;
  };
  EXPECT_EQ(DeviceOM_GetObjectType(wide("Photo.JPG").data()), 8);
  EXPECT_EQ(DeviceOM_GetObjectType(wide("tune.mid").data()), 11);
  EXPECT_EQ(DeviceOM_GetObjectType(wide("noext").data()), EMtUnknown);
  EXPECT_EQ(DeviceOM_GetObjectType(nullptr), EMtUnknown);
  // Only the first 44 characters count: an extension past them is not seen.
  EXPECT_EQ(DeviceOM_GetObjectType(wide((std::string(40, 'a') + ".png").c_str()).data()), 24);
  // 41 letters and ".png" make 45 characters. The cut at 44 leaves ".pn", which matches no type,
  // while 40 letters make exactly 44 and pass.
  EXPECT_EQ(DeviceOM_GetObjectType(wide((std::string(41, 'a') + ".png").c_str()).data()), EMtUnknown);
  std::vector<UCS2> w = wide("x.gif");
  w[0] = 0x4E2D;  // a wide character does not hide the extension
  EXPECT_EQ(DeviceOM_GetObjectType(w.data()), 9);
}
