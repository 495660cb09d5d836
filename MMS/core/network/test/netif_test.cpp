// The network interface against a recording requester: sessions by the
// transport's handle, response blocks of 4096 octets, the PDU supply,
// refusals, cancels, unknown handles, oversized responses and pushes.
#include "mm1test.h"

namespace {

using mm1test::Bytes;
using mm1test::Got;
using mm1test::Pattern;

// Drives the interface from both sides: requests are posted as MM1 would post them, and the tests
// then call the transport's up-calls directly with the handle that came back. Events for the
// requester collect in spy_, while Net() shows what reached the device layer. Up-calls mostly
// queue their events, so a test has to pump before it looks at spy_. The fixture holds one post
// and one get record at a time, and a test that asks again must free the earlier one first.
class NetworkInterface : public mm1test::Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    spy_.records = true;
  }
  void TearDown() override {
    // The poster owns these records. They come from the engine heap, so they go back before the
    // base class tears the engine down.
    MMS_MemMgr_Deallocate(post_);
    MMS_MemMgr_Deallocate(get_);
    Engine::TearDown();
  }
  // A post of `size` octets as MM1 asks for it; the transport's handle.
  MDword Post(MDword size) {
    post_ = static_cast<MM1_S_MMSPOSTSTART*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSPOSTSTART)));
    *post_ = MM1_S_MMSPOSTSTART{&handle_, url_, type_, size, &spy_.evt, 7};
    // The event carries only the record's address, so post_ has to outlive the pump that handles
    // it.
    DVT_TracePostMessage(V3_EBNX_MM1UPMmsPostStart, 2, rtk_PtrToU32(post_), nullptr, __LINE__, __FILE__);
    mmsdevtest::Pump();
    return handle_;
  }
  MDword Get() {
    get_ = static_cast<MM1_S_MMSGET*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSGET)));
    *get_ = MM1_S_MMSGET{&handle_, url_, &spy_.evt, 7};
    DVT_TracePostMessage(V3_EBNX_MM1UPMmsGet, 2, rtk_PtrToU32(get_), nullptr, __LINE__, __FILE__);
    mmsdevtest::Pump();
    return handle_;
  }
  void Cancel(MDword h) {
    // Not kept in the fixture, because ProcessUPMmsPostCancel frees the record whether or not it
    // finds a session.
    auto* c = static_cast<MM1_S_POSTCANCEL*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_POSTCANCEL)));
    *c = MM1_S_POSTCANCEL{h, &spy_.evt, 7};
    DVT_TracePostMessage(V3_EBNX_MM1UPMmsPostCancel, 2, rtk_PtrToU32(c), nullptr, __LINE__, __FILE__);
    mmsdevtest::Pump();
  }
  // Sizes of the data events in order of arrival. A null data event would be listed too, with
  // whatever size the spy recorded for it.
  std::vector<MInt32> Blocks() const {
    std::vector<MInt32> r;
    for (const Got& g : spy_.got)
      if (g.id == V3_EBNX_MM1HandleMessageData) r.push_back(g.size);
    return r;
  }

  MDword handle_ = 0;
  char url_[24] = "http://mmsc.test/mms";
  char type_[40] = "application/vnd.wap.mms-message";
  MM1_S_MMSPOSTSTART* post_ = nullptr;
  MM1_S_MMSGET* get_ = nullptr;
};

TEST_F(NetworkInterface, ResponseDataReachesTheRequesterIn4096OctetBlocks) {
  struct Case {
    std::vector<size_t> pieces;
    std::vector<MInt32> atOnce;  // before the end
    std::vector<MInt32> all;
  };
  // Ten pieces of 1000: the fifth completes the first block with 96 octets and leaves 904, the
  // ninth completes the second with 192 and leaves 808, and the tenth brings the rest to 1808,
  // which waits for the end. In the last case the 9000 fills 3996 octets of the first block and
  // leaves 5004 as a block of its own, which the final 100 pushes out.
  const Case cases[] = {
      {std::vector<size_t>(10, 1000), {4096, 4096}, {4096, 4096, 1808}},
      {{10000}, {4096}, {4096, 5904}},
      {{4095}, {}, {4095}},
      {{4096}, {4096}, {4096}},
      {{100, 9000, 100}, {4096, 5004}, {4096, 5004, 100}},
  };
  for (const Case& c : cases) {
    spy_.got.clear();
    spy_.body.clear();
    const MDword h = Get();
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
    Bytes all;
    for (size_t n : c.pieces) {
      const Bytes b = Pattern(n, static_cast<u8>(all.size()));
      all.insert(all.end(), b.begin(), b.end());
      EXPECT_TRUE(Q7_MmsHandleMsgData(h, b.data(), static_cast<MInt32>(n)));
    }
    mmsdevtest::Pump();
    // Checked before the end, to tell blocks posted when full from the one flushed by
    // Q7_MmsHandleMsgEnd.
    EXPECT_EQ(Blocks(), c.atOnce);
    Q7_MmsHandleMsgEnd(h, V3_ENoError);
    mmsdevtest::Pump();
    EXPECT_EQ(Blocks(), c.all);
    // The sizes alone would not show octets lost or swapped at a block boundary.
    EXPECT_EQ(spy_.body, all);
    ASSERT_EQ(Of(V3_EBNX_MM1HandleMessageEnd).size(), 1u);
    // Get allocates a new record in each round, and TearDown frees only the last one held.
    MMS_MemMgr_Deallocate(get_);
    get_ = nullptr;
  }
}

TEST_F(NetworkInterface, APostIsAnsweredAtOnceAndSuppliesItsPduThroughTheRequester) {
  spy_.pdu = Pattern(2500);
  const MDword h = Post(2500);
  // The answer came without the queue, before any block is asked for.
  ASSERT_EQ(spy_.got.size(), 1u);
  EXPECT_EQ(spy_.got[0].id, V3_EBNX_MM1UpMmsPostStartDone);
  EXPECT_EQ(spy_.got[0].param, V3_ENoError);
  ASSERT_EQ(Net().requests.size(), 1u);
  EXPECT_EQ(Net().requests[0].url, "http://mmsc.test/mms");
  EXPECT_EQ(Net().requests[0].contentType, "application/vnd.wap.mms-message");
  // A null buffer is answered from the size given with the request, without asking the requester.
  EXPECT_EQ(Q7_MmsRequestPostData(h, nullptr, 0, 0), 2500);
  EXPECT_EQ(mmsdevtest::PullPdu(h, 1024), spy_.pdu);
  // A get has no PDU to give.
  const size_t asked = Of(V3_EBNX_MM1RequestPostData).size();
  const MDword g = Get();
  u8 b[16];
  EXPECT_EQ(Q7_MmsRequestPostData(g, nullptr, 0, 0), 0);
  EXPECT_EQ(Q7_MmsRequestPostData(g, b, 16, 0), 0);
  // The unchanged count shows that the interface refused by itself, before any dispatch to the
  // requester.
  EXPECT_EQ(Of(V3_EBNX_MM1RequestPostData).size(), asked);
  MMS_MemMgr_Deallocate(post_);
  // Nulled so that TearDown does not free the record a second time.
  post_ = nullptr;
}

TEST_F(NetworkInterface, ARefusedRequestAnswersTheTransportsStatusAndLeavesNoSession) {
  Net().set.postStatus = V3_EWAPServerConnectFail;
  Post(100);
  // The refusal is itself an event, posted while the request is handled, so the queue is run once
  // more before the check.
  mmsdevtest::Pump();
  ASSERT_EQ(spy_.got.size(), 1u);
  EXPECT_EQ(spy_.got[0].id, V3_EBNX_MM1UpMmsPostStartDone);
  EXPECT_EQ(spy_.got[0].param, V3_EWAPServerConnectFail);
  Net().set.getStatus = V3_EWAPNetUnreachable;
  Get();
  mmsdevtest::Pump();
  ASSERT_EQ(spy_.got.size(), 2u);
  EXPECT_EQ(spy_.got[1].id, V3_EBNX_MM1UpMmsGetDone);
  EXPECT_EQ(spy_.got[1].param, V3_EWAPNetUnreachable);
  // Up-calls for handles the interface does not hold do nothing.
  u8 b[8] = {};
  // A refused session never receives a transport handle, so one left behind would still sit under
  // an arena reference; the last value probes for that.
  for (MDword h : {MDword{0}, MDword{1}, MDword{0x100}, MDword{Q7_FIRST_OBJECT_REF}}) {
    EXPECT_FALSE(Q7_MmsHandleMsgStart(h, V3_ENoError));
    EXPECT_FALSE(Q7_MmsHandleMsgData(h, b, 8));
    EXPECT_EQ(Q7_MmsRequestPostData(h, nullptr, 0, 0), 0);
    EXPECT_EQ(Q7_MmsRequestPostData(h, b, 8, 0), 0);
    Q7_MmsHandleMsgEnd(h, V3_ENoError);
  }
  mmsdevtest::Pump();
  // Still the two refusals: none of the up-calls above posted anything.
  EXPECT_EQ(spy_.got.size(), 2u);
}

TEST_F(NetworkInterface, ACancelEndsARunningRequestAndAnEndedOneAnswersCancelled) {
  const MDword h = Get();
  Cancel(h);
  EXPECT_EQ(Net().cancels, std::vector<MDword>({h}));
  ASSERT_EQ(Of(V3_EBNX_MM1MmsPostCancelDone).size(), 1u);
  EXPECT_EQ(Of(V3_EBNX_MM1MmsPostCancelDone)[0].param, V3_ENoError);
  // The cancel destroyed the session, so a late response start finds nothing under the handle.
  EXPECT_FALSE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  Cancel(h);
  // The second cancel finds no session and must not reach the device layer again.
  EXPECT_EQ(Net().cancels.size(), 1u);
  ASSERT_EQ(Of(V3_EBNX_MM1MmsPostCancelDone).size(), 2u);
  EXPECT_EQ(Of(V3_EBNX_MM1MmsPostCancelDone)[1].param, V3_ETransactionCancelled);
}

TEST_F(NetworkInterface, AnErrorAtResponseStartEndsTheSessionWithoutAnEnd) {
  const MDword h = Get();
  EXPECT_FALSE(Q7_MmsHandleMsgStart(h, V3_EHTTPServiceUnavailable));
  u8 b[4] = {};
  // The failed start has already destroyed the session, so this data and the end below are ignored
  // and only the start event is left to find.
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b, 4));
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_EQ(Of(V3_EBNX_MM1HandleMessageStart).size(), 1u);
  EXPECT_EQ(Of(V3_EBNX_MM1HandleMessageStart)[0].status, V3_EHTTPServiceUnavailable);
  EXPECT_TRUE(Of(V3_EBNX_MM1HandleMessageEnd).empty());
  EXPECT_TRUE(Of(V3_EBNX_MM1HandleMessageData).empty());
}

TEST_F(NetworkInterface, EmptyDataIsReportedAsANullBlock) {
  const MDword h = Get();
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  u8 b[4] = {};
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, nullptr, 4));
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b, 0));
  // The size is tested while still signed; converted first, -5 would become a huge count and end
  // the session as oversized.
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b, -5));
  mmsdevtest::Pump();
  const std::vector<Got> d = Of(V3_EBNX_MM1HandleMessageData);
  ASSERT_EQ(d.size(), 3u);
  for (const Got& g : d) EXPECT_EQ(g.param, 0u);
  // Empty data does not end the session, so the normal end is still needed to release it.
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::Pump();
}

TEST_F(NetworkInterface, AResponsePastTheLimitIsCancelledAndEndsAsADataError) {
  // Set ahead of the response start, which is where the session takes its limit.
  Net().set.maxReceived = 10000;
  const MDword h = Get();
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  const Bytes b = Pattern(5000);
  EXPECT_TRUE(Q7_MmsHandleMsgData(h, b.data(), 5000));
  EXPECT_TRUE(Q7_MmsHandleMsgData(h, b.data(), 5000));  // exactly the limit
  // 10000 octets are already counted, and 10000 > 10000 - 1 ends the request.
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b.data(), 1));
  EXPECT_EQ(Net().cancels, std::vector<MDword>({h}));
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b.data(), 1));
  // The session is gone by now, so this adds no second end event; the check below expects just the
  // one with the data error.
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::Pump();
  const std::vector<Got> e = Of(V3_EBNX_MM1HandleMessageEnd);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].status, V3_EWAPDataError);
}

TEST_F(NetworkInterface, APushIsCopiedAndARefusedOneReachesTheDeviceLayer) {
  const Bytes push = {0x8C, 0x82, 0x98, 'x', 0};
  const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
  Q7_MmsHandlePushMsg(push.data(), static_cast<MInt32>(push.size()), &ts);
  // A null body returns before anything is allocated or posted, so it adds no second error.
  Q7_MmsHandlePushMsg(nullptr, 5, nullptr);
  mmsdevtest::Pump();
  // The transaction manager refuses a notification without its mandatory
  // fields: MM1 reports the refusal, which the interface hands to the device
  // layer (as an octet).
  ASSERT_EQ(Net().postErrors.size(), 1u);
  EXPECT_EQ(Net().postErrors[0].first, E_FunPack);
  // TKInterface_EvtHandler masks the error word with 0xFF, so the status is cut down the same way
  // for the comparison.
  EXPECT_EQ(Net().postErrors[0].second, static_cast<u8>(V3_EWAPMandatoryIeMissing));
}

TEST_F(NetworkInterface, WithoutMemoryEachPathReportsItAndKeepsNothing) {
  // The session has to exist before the heap is filled, because its end record is allocated along
  // with it and is needed at the bottom of the test.
  const MDword h = Get();
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  char url[] = "http://mmsc.test/x";
  // Allocated early for the same reason: once the heap is full there would be no record to post.
  auto* r = static_cast<MM1_S_MMSPOSTSTART*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSPOSTSTART)));
  MDword h2 = 0;
  *r = MM1_S_MMSPOSTSTART{&h2, url, type_, 10, &spy_.evt, 8};
  // Take every block the heap has left.
  std::vector<void*> held;
  // Takes blocks of 65536 octets until one is refused, then halves the size, down to single
  // octets, so that even the smallest request fails afterwards.
  for (MDword n = 1 << 16; n != 0; n /= 2)
    while (void* p = MMS_MemMgr_Allocate(n)) held.push_back(p);
  const Bytes b = Pattern(100);
  // No block can be allocated, so the requester gets a null data event and the transport gets
  // false.
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, b.data(), 100));
  Q7_MmsHandlePushMsg(b.data(), 100, nullptr);
  // Here TKSessionConstructor fails, and the request is answered before DevicePostRequest is
  // called.
  DVT_TracePostMessage(V3_EBNX_MM1UPMmsPostStart, 2, rtk_PtrToU32(r), nullptr, __LINE__, __FILE__);
  mmsdevtest::Pump();
  // Released only after the pump, so that the queued post also meets a full heap.
  for (void* p : held) MMS_MemMgr_Deallocate(p);
  MMS_MemMgr_Deallocate(r);
  const std::vector<Got> d = Of(V3_EBNX_MM1HandleMessageData);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].param, 0u);
  const std::vector<Got> p = Of(V3_EBNX_MM1UpMmsPostStartDone);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].param, V3_EOutOfMemory);
  // The single request is the get from the start of the test.
  EXPECT_EQ(Net().requests.size(), 1u);  // the post never reached the transport
  ASSERT_EQ(Net().postErrors.size(), 1u);
  EXPECT_EQ(Net().postErrors[0].second, 0x86);  // V3_EWAPRequestFail's low octet
  // The session outlived the failed block. Nothing is held in its buffer, so the end comes without
  // another data event.
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::Pump();
  EXPECT_EQ(Of(V3_EBNX_MM1HandleMessageEnd).size(), 1u);
}

}  // namespace
