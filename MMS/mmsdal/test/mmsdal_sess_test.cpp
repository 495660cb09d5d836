// Data sessions of the engine: admission against the sessions in use, the
// memory and the engine heap, the first activation through the network
// process and the ones that share its connection, and the release that
// keeps the connection for an automatic retrieval.
#include <vector>

#include "mms.h"
#include "mmsbox.h"
#include "mmsdaltest.h"
#include "mmsglobals.h"
#include "mmsnetutil.h"
#include "mmssm.h"

using namespace mmsdaltest;

namespace {
// One captured call of DVT_TracePostMessage. For V3_EBNX_NetworkOpDone the param holds the result
// code that Outcome reads.
struct Posted {
  V3_EVENT_ID id;
  MESSAGE_PARAM param;
  EVT_HANDLE handle;
};
std::vector<Posted> g_Posted;
// Values that the replacement functions below return, so a test sets the load the admission check
// sees without opening real sessions.
u8 g_Send, g_Retrieve, g_Active, g_All, g_Full;
MDword g_Heap;
u8 g_SessionType;
}  // namespace

// Records the post instead of queuing it, so no running engine is needed to see an outcome. It
// stands outside the unnamed namespace, as do the functions after it, because the code under test
// has to link to them.
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle, int,
                                const char*) {
  g_Posted.push_back({aeId, amParam, aevtHandle});
  return V3_ENoError;
}
u8 mms3_75IsMemoryFull() { return g_Full; }
u8 mms3_111GetNumSendWapSessionUse() { return g_Send; }
u8 mms3_110GetNumRetrieveWapSessionUse() { return g_Retrieve; }
MDword MMS_MemMgr_TotalAvailableMemory() { return g_Heap; }
u8 mmssm2_20SemGetNumSessionActivate() { return g_Active; }
u8 mmssm2_25SemGetNumAllSessions() { return g_All; }
// A g_SessionType of 0 means that the scheduler has no entry: the result is 0 and pp_Entry is left
// untouched. Otherwise the entry is zeroed apart from its transmission type.
u8 mmssm2_2GetSessionListStatus(u32, t_MmsSmSessionList* pp_Entry) {
  if (g_SessionType == 0) return 0;
  *pp_Entry = t_MmsSmSessionList{};
  pp_Entry->v_MmsSmTrasmissionType = g_SessionType;
  return 1;
}

namespace {

class Sessions : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    // These globals outlive a test, so the counters, flags and cancel records are put back here
    // and the tests do not depend on their order.
    g_Posted.clear();
    g_Send = g_Retrieve = g_Active = g_All = g_Full = 0;
    // Just enough for a first session while none is active. With one active, the heap must also
    // cover MMS_SESSION_MEMORY.
    g_Heap = MMS_SESSION_BASE_MEMORY;
    g_SessionType = 0;
    v_NumWapActivate = 0;
    gv_MmsNumWapSession = 0;
    gv_MmsWapSessionClosePending = false;
    gv_AllWapSessionReleased = 0;
    gv_wntDcmError = 0;
    gv_BrowserActivated = 0;
    mmsnet3_30UtilAllCancelClear();
    mmsnet3_7UtilSetTransportProtocol(1);
    for (t_MmsRetrievingList& e : ga_ReceivingList) {
      e = t_MmsRetrievingList{};
      e.v_MessageId = 0xFFFFFFFF;
    }
    StartController();
    // Cleared after the controller has started, so that messages from its start are not counted by
    // the tests.
    g_Got.clear();
  }
  EVT_STRUCT h{};
  // The call returns V3_ENoError even for a refused session. The real result arrives as a post to
  // h, so tests look at Outcome.
  void Activate(u32 id) {
    InTask([&] { EXPECT_EQ(DeviceNetworkActivateAsync(id, &h), V3_ENoError); });
  }
  void Deactivate(u32 id) {
    InTask([&] { EXPECT_EQ(DeviceNetworkDeactivateAsync(id, &h), V3_ENoError); });
  }
  // The outcome posted to the handle, or -1 when none yet.
  long Outcome() const {
    // The latest matching post wins. A test that expects a second outcome equal to the first has
    // to clear g_Posted in between.
    long r = -1;
    for (const Posted& p : g_Posted)
      if (p.id == V3_EBNX_NetworkOpDone && p.handle == &h) r = static_cast<long>(p.param);
    return r;
  }
};

TEST_F(Sessions, RefusedActivationsEndWithBusyOrStorageFull) {
  // Each row breaks one condition. Sends and retrievals count together, 10 + 9 = 19, and the heap
  // row is a single byte below what a second session needs.
  const struct {
    const char* name;
    u8 send, retrieve, full, active, all, browser;
    MDword heap;
    long outcome;
  } cases[] = {
      {"19 in use", 10, 9, 0, 0, 0, 0, MMS_SESSION_BASE_MEMORY, V3_EWAPBusy},
      {"memory full", 0, 1, 1, 0, 0, 0, MMS_SESSION_BASE_MEMORY, V3_EStorageFull},
      {"heap short of one more session", 0, 0, 0, 1, 1, 0, MMS_SESSION_BASE_MEMORY + MMS_SESSION_MEMORY - 1,
       V3_EWAPBusy},
      {"scheduler holds 20", 0, 0, 0, 0, 20, 0, MMS_SESSION_BASE_MEMORY, V3_EWAPBusy},
      {"browser active", 0, 0, 0, 0, 0, 1, MMS_SESSION_BASE_MEMORY, V3_EWAPBusy},
  };
  for (const auto& c : cases) {
    g_Posted.clear();
    g_Got.clear();
    g_Send = c.send, g_Retrieve = c.retrieve, g_Full = c.full, g_Active = c.active, g_All = c.all;
    g_Heap = c.heap;
    gv_BrowserActivated = c.browser;
    // Puts in a record for message 7 beforehand, so the check below can show that the refusal
    // removed it.
    mmsnet3_25UtilSetCancelID(7, nullptr, MMSNET_INSERT_SESSION);
    Activate(7);
    EXPECT_EQ(Outcome(), c.outcome) << c.name;
    EXPECT_TRUE(Of(MMSNET_ACTIVATION_ASER_IND).empty()) << c.name;
    EXPECT_FALSE(mmsnet3_24UtilGetCancelID(7, nullptr, nullptr)) << c.name << ": its record is cleared";
    EXPECT_EQ(gv_NetworkActivateEvtHandle, nullptr) << c.name;
    EXPECT_EQ(gv_MmsNumWapSession, 0) << c.name;
  }
  // One send session in use may still go while the memory is full.
  g_Posted.clear();
  // Differs from the refused "memory full" row in that the session in use is a send and not a
  // retrieval.
  g_Send = 1, g_Retrieve = 0, g_Full = 1, g_Active = 0, g_All = 0, g_Heap = MMS_SESSION_BASE_MEMORY;
  gv_BrowserActivated = 0;
  Activate(8);
  EXPECT_EQ(Of(MMSNET_ACTIVATION_ASER_IND).size(), 1u);
}

TEST_F(Sessions, TheFirstActivationOpensTheContextAndLaterOnesShareIt) {
  g_Send = 1;
  Activate(7);
  // The network process is only a recorder in this rig and never answers, so the activation stays
  // open with no outcome.
  EXPECT_EQ(Outcome(), -1) << "completed by the network process when the context is up";
  EXPECT_EQ(Of(MMSNET_ACTIVATION_ASER_IND).size(), 1u);
  t_MmsDeativateData* e = nullptr;
  ASSERT_TRUE(mmsnet3_24UtilGetCancelID(7, &e, nullptr));
  // The activation itself stored this record with the caller's handle.
  EXPECT_EQ(e->v_CancelHandle, &h);
  EXPECT_EQ(gv_MmsNumWapSession, 1);

  // The network process counted the open context.
  v_NumWapActivate = 1;
  g_Got.clear();
  Activate(8);
  EXPECT_EQ(Outcome(), V3_ENoError);
  EXPECT_TRUE(Of(MMSNET_ACTIVATION_ASER_IND).empty());
  EXPECT_EQ(v_NumWapActivate, 2);

  // An automatic retrieval while no context is open and none was released
  // reuses the one being kept.
  v_NumWapActivate = 0;
  g_Posted.clear();
  // With the same count of 0 but no scheduler entry, message 7 above went to the network process.
  // The automatic type is what makes the difference here.
  g_SessionType = MMSSM_TR_RETRIEVE_AUTOMATIC;
  Activate(9);
  EXPECT_EQ(Outcome(), V3_ENoError);
  EXPECT_TRUE(Of(MMSNET_ACTIVATION_ASER_IND).empty());
}

TEST_F(Sessions, WapTransportRefusesAtOnce) {
  mmsnet3_7UtilSetTransportProtocol(0);
  Activate(7);
  EXPECT_EQ(Outcome(), V3_ENotSupported);
  EXPECT_TRUE(Of(MMSNET_ACTIVATION_ASER_IND).empty());
  EXPECT_EQ(v_NumWapActivate, 0);
}

// Releasing the last session closes the connection unless the message was answered as deferred and
// is marked manual on auto. In that case the close is left pending, yet the count drops to 0 and
// the caller still gets success.
TEST_F(Sessions, ReleaseKeepsTheContextForAnAutomaticRetrievalAfterADeferredAnswer) {
  InTask([] {
    mms3_98SetReceivingMmsStatus(7, MMS_NOTI_RESP_IND_DEFERRED);
    mms3_123SetReceivingMultitaskingFake(7, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO);
  });
  v_NumWapActivate = 1;
  Deactivate(7);
  EXPECT_TRUE(gv_MmsWapSessionClosePending);
  EXPECT_TRUE(Of(MMSNET_DEACTIVATION_ASER_IND).empty());
  EXPECT_EQ(v_NumWapActivate, 0);
  EXPECT_EQ(Outcome(), V3_ENoError);

  // A manual one closes it.
  InTask([] { mms3_123SetReceivingMultitaskingFake(7, MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL); });
  v_NumWapActivate = 1;
  // The release before this one sent nothing, so the single deactivation message counted below
  // belongs to this call, which also clears the pending mark.
  Deactivate(7);
  EXPECT_FALSE(gv_MmsWapSessionClosePending);
  EXPECT_EQ(Of(MMSNET_DEACTIVATION_ASER_IND).size(), 1u);
  EXPECT_EQ(gv_AllWapSessionReleased, 1);

  // With two open, the release only counts down.
  g_Got.clear();
  v_NumWapActivate = 2;
  Deactivate(8);
  EXPECT_EQ(v_NumWapActivate, 1);
  EXPECT_TRUE(Of(MMSNET_DEACTIVATION_ASER_IND).empty());
}

}  // namespace
