// The box view: inbox unread first, each group newest first with equal
// stamps in list order, other boxes by time only, and the selection kept
// by id or moved to the first message, never left in a released list.
#include <gtest/gtest.h>

#include <vector>

#include "din3gd.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmsreply.h"
#include "rtkmsgtest.h"

namespace {

// Checks the box view built by mms3_15SortingMessageHeaderList and the states derived from a
// message header. A row of test data becomes a header inside a List, whose address the test puts
// in gs_MmsContext; sorting then fills gp_SortingMessageHeaderList, which View reads back as ids,
// and settles the selected header. The later tests select or pass a single header directly, vary
// its acknowledgement, retrieval and type fields along with the transfer lists, and count the
// diagnostic reports. Context and view are global, so the fixture empties them before and after a
// test.
struct Msg {
  u32 id;
  u16 year;
  u8 month, day, hour, min, sec;
  bool read;
};

// A general list the test owns, released through its own free function.
struct List {
  // ptrs points into this vector and list points into ptrs, so neither may move its storage later.
  // The constructor gives headers its full size at once, and a copied List would still point at
  // the original's data.
  std::vector<MM_S_MESSAGE_HEADER> headers;
  std::vector<MM_S_MESSAGE_HEADER*> ptrs;
  MM_S_MESSAGE_HEADER_LIST list{};
  static inline int freed = 0;
  explicit List(const std::vector<Msg>& msgs) : headers(msgs.size()) {
    for (size_t i = 0; i < msgs.size(); ++i) {
      MM_S_MESSAGE_HEADER& h = headers[i];
      const Msg& m = msgs[i];
      h.id = m.id;
      h.timestamp.year = m.year;
      h.timestamp.month = m.month;
      h.timestamp.day = m.day;
      h.timestamp.hour = m.hour;
      h.timestamp.min = m.min;
      h.timestamp.sec = m.sec;
      h.read = m.read;
      ptrs.push_back(&h);
    }
    // Counts the release and frees nothing, since the vectors own the storage.
    list.memHdr.freeFunc = [](void*) { ++freed; };
    list.size = static_cast<MDword>(ptrs.size());
    // Taken after the last push_back, which may move the array.
    list.ppList = ptrs.data();
  }
};

std::vector<u32> View() {
  std::vector<u32> v;
  for (u32 i = 0; i < gv_SortingMessageHeaderNumber; ++i) v.push_back(gp_SortingMessageHeaderList[i].p_Header->id);
  return v;
}

class Box : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtkmsgtest::StartKernel());
    gs_MmsContext = {};
    gp_SortingMessageHeaderList = nullptr;
    gv_SortingMessageHeaderNumber = 0;
    List::freed = 0;
  }
  void TearDown() override {
    mms3_16FreeSortingMessageHeaderList();
    // A test's own List is already destroyed here while the context may still point at it, so the
    // pointers are dropped before the next test.
    gs_MmsContext = {};
  }
};

// Messages 1, 3 and 6 share one stamp to test ties, 5 is one second newer than 2, and 7 is the
// oldest but unread, which puts it before the read ones in the inbox.
const std::vector<Msg> kMessages = {
    {1, 2026, 12, 1, 10, 0, 0, true},  {2, 2026, 12, 3, 9, 0, 0, false}, {3, 2026, 12, 1, 10, 0, 0, false},
    {4, 2026, 11, 30, 23, 59, 59, true}, {5, 2026, 12, 3, 9, 0, 1, true}, {6, 2026, 12, 1, 10, 0, 0, true},
    {7, 2025, 12, 31, 0, 0, 0, false},
};

TEST_F(Box, InboxUnreadFirstOtherBoxesByTimeOnly) {
  List l(kMessages);
  gs_MmsContext.p_GeneralMessageHeaderList = &l.list;
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  // Unread 2, 3 and 7 by falling time, then read 5, 1, 6 and 4, where 1 stays before 6 because
  // their stamps are equal.
  EXPECT_EQ(View(), (std::vector<u32>{2, 3, 7, 5, 1, 6, 4}));
  for (u8 box : {MMS_MSGBOX_OUTBOX, MMS_MSGBOX_DRAFT}) {
    mms3_15SortingMessageHeaderList(box);
    EXPECT_EQ(View(), (std::vector<u32>{5, 2, 1, 3, 6, 4, 7})) << int{box};
  }
  // One entry past the count exists and holds a null header, so the array can also be walked to a
  // null end.
  EXPECT_EQ(gp_SortingMessageHeaderList[gv_SortingMessageHeaderNumber].p_Header, nullptr);
}

TEST_F(Box, SelectionFollowsItsIdOrFallsBackToTheFirst) {
  // On the heap so that it can be destroyed midway: the next sort then has no old header left to
  // read.
  auto* l1 = new List(kMessages);
  gs_MmsContext.p_GeneralMessageHeaderList = &l1->list;
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  gs_MmsContext.p_MM_SelectedMessageHeader = gp_SortingMessageHeaderList[4].p_Header;  // id 1
  // A new list of the box: the old one is released first.
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  EXPECT_EQ(List::freed, 1);
  // Selection and view must be gone before l1 is deleted, because both lead into its headers.
  EXPECT_EQ(gs_MmsContext.p_MM_SelectedMessageHeader, nullptr);
  EXPECT_EQ(gp_SortingMessageHeaderList, nullptr);
  delete l1;
  List l2({{9, 2026, 1, 1, 0, 0, 0, true}, {1, 2026, 1, 2, 0, 0, 0, true}});
  gs_MmsContext.p_GeneralMessageHeaderList = &l2.list;
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  ASSERT_NE(gs_MmsContext.p_MM_SelectedMessageHeader, nullptr);
  EXPECT_EQ(gs_MmsContext.p_MM_SelectedMessageHeader, &l2.headers[1]);
  // The selected message is gone from the next list: the first one.
  gs_MmsContext.p_MM_SelectedMessageHeader = &l2.headers[1];
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  List l3({{20, 2026, 1, 1, 0, 0, 0, true}, {21, 2026, 1, 3, 0, 0, 0, true}});
  gs_MmsContext.p_GeneralMessageHeaderList = &l3.list;
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_OUTBOX);
  // Message 21 is newer than 20, so the first of the view is the second header of the list: the
  // fallback goes by sorted order.
  EXPECT_EQ(gs_MmsContext.p_MM_SelectedMessageHeader, &l3.headers[1]);
  // An empty list leaves no view and no selection.
  List empty({});
  gs_MmsContext.p_GeneralMessageHeaderList = &empty.list;
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  EXPECT_EQ(gp_SortingMessageHeaderList, nullptr);
  EXPECT_EQ(gv_SortingMessageHeaderNumber, 0u);
  EXPECT_EQ(gs_MmsContext.p_MM_SelectedMessageHeader, nullptr);
  gs_MmsContext.p_GeneralMessageHeaderList = nullptr;
}

}  // namespace

namespace {

TEST_F(Box, SelectedMessageStateByAckRetrievalAndMode) {
  // The first three fields decide the status, and pred is the one predicate that must be true for
  // it, null where none of the five applies. The same flags differ by type: acknowledgement
  // pending and not retrieved is a failed notification answer for type 2 but a failed download for
  // type 1.
  struct Case {
    u8 ack, retrieved, type, status;
    bool (*pred)();
  };
  const Case cases[] = {
      {1, 0, 2, MMS_DEFERRED_NOTI_ACK_FAIL, mms3_102CheckDeferredNotiAckFail},
      {0, 0, 2, MMS_DEFERRED_DOWNLOAD_FAIL, mms3_103CheckDeferredDownloadFailOrNotiArrived},
      {0, 1, 2, MMS_DEFERRED_DOWNLOAD_ACK_FAIL, mms3_104CheckDeferredDownloadAckFailOrSuccess},
      {1, 0, 1, MMS_IMMEDIATE_DOWNLOAD_FAIL, mms3_105CheckImmediateDownloadFail},
      {1, 1, 1, MMS_IMMEDIATE_ACK_FAIL, mms3_106CheckImmediateAckFail},
      {1, 0, 3, MMS_REJECT_NOTI_ACK_FAIL, nullptr},
      {0, 0, 3, MMS_REJECT_SUCCESS, nullptr},
      {0, 1, 1, MMS_MESSAGE_DOWNLOADED, nullptr},
      {1, 1, 3, MMS_MESSAGE_DOWNLOADED, nullptr},
      {0, 0, 1, MMS_MESSAGE_STATUS_BROKEN, nullptr},
      {1, 0, 0, MMS_MESSAGE_STATUS_BROKEN, nullptr},
  };
  const std::vector<bool (*)()> preds = {mms3_102CheckDeferredNotiAckFail, mms3_103CheckDeferredDownloadFailOrNotiArrived,
                                         mms3_104CheckDeferredDownloadAckFailOrSuccess,
                                         mms3_105CheckImmediateDownloadFail, mms3_106CheckImmediateAckFail};
  MM_S_MESSAGE_HEADER h{};
  gs_MmsContext.p_MM_SelectedMessageHeader = &h;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.ack} << int{c.retrieved} << int{c.type});
    h.messageTypeHeader.mms.pendingAck = c.ack;
    h.messageTypeHeader.mms.retrieved = c.retrieved;
    h.messageTypeHeader.mms.retrievalType = c.type;
    din3_GdClearReports();
    EXPECT_EQ(mms3_107CheckMessageStatusInMailBox(), c.status);
    EXPECT_EQ(din3_GdReportCount() != 0, c.status == MMS_MESSAGE_STATUS_BROKEN);
    // Comparing all five with the expected one also fails a row in which a second predicate
    // answers true.
    for (auto* p : preds) EXPECT_EQ(p(), p == c.pred);
    EXPECT_EQ(din3_GdReportCount(), c.status == MMS_MESSAGE_STATUS_BROKEN ? 1u : 0u);  // predicates report nothing
  }
  // The pending acknowledgement set through the view reaches the selection.
  h.id = 77;
  // The last row left the flag at 1, so reading 0 afterwards shows a real change.
  mms3_122SetPendingAck(77, 0);
  EXPECT_EQ(h.messageTypeHeader.mms.pendingAck, 0u);
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
  EXPECT_FALSE(mms3_102CheckDeferredNotiAckFail());
}

TEST_F(Box, AListedInboxMessageInATransferByItsReceivingEntry) {
  RtkInitSem(64, 1, 1);
  mms0_0init();  // the transfer lists free
  struct Case {
    u8 retrieved, ack, type;  // type 255: no receiving entry
    u8 result;
    u32 report;  // 0: none
  };
  // An entry that contradicts the header is reported, with a low digit that varies by the
  // contradiction: an idle entry for a message not yet retrieved adds 3. The result is still 1 in
  // the reported rows.
  const Case cases[] = {
      {1, 0, 255, 0, 0},
      {1, 0, MMS_IDLE, 0, 0},
      {1, 1, MMS_IDLE, 1, MMS_GD_RETRIEVING_BROKEN | 1},
      {1, 1, MMS_ACK_IND, 1, 0},
      {1, 0, MMS_ACK_IND, 1, MMS_GD_RETRIEVING_BROKEN},
      {1, 1, MMS_RETRIEVING_DEFERRED, 1, MMS_GD_RETRIEVING_BROKEN | 2},
      {0, 0, MMS_RETRIEVING_IMMEDIATE, 1, 0},
      {0, 0, MMS_NOTI_IND_RECEIVED_DEFERRED, 1, 0},
      {0, 1, MMS_NOTI_RESP_IND_DEFERRED, 1, 0},
      {0, 0, MMS_NOTI_RESP_IND_DEFERRED, 1, MMS_GD_RETRIEVING_BROKEN | 1},
      {0, 0, MMS_IDLE, 1, MMS_GD_RETRIEVING_BROKEN | 3},
  };
  MM_S_MESSAGE_HEADER h{};
  h.id = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.retrieved} << int{c.ack} << " " << int{c.type});
    // A row starts without an entry for id 9. Since removing an absent one is itself reported, the
    // reports are cleared after this setup and not before it.
    mms3_98SetReceivingMmsStatus(9, MMS_IDLE);  // frees it (reported when absent)
    if (c.type == MMS_IDLE) {
      // Setting MMS_IDLE through mms3_98SetReceivingMmsStatus would remove the entry, so an idle
      // one has to be made by this call.
      ASSERT_TRUE(mms3_108SetMmsMessageStatus(9, 1));  // an entry of type 0
    } else if (c.type != 255) {
      ASSERT_TRUE(mms3_98SetReceivingMmsStatus(9, c.type));
    }
    h.messageTypeHeader.mms.retrieved = c.retrieved;
    h.messageTypeHeader.mms.pendingAck = c.ack;
    din3_GdClearReports();
    gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
    EXPECT_EQ(mms3_74GetRetrievingStatusById(&h), c.result);
    EXPECT_EQ(din3_GdReportCount(), c.report != 0 ? 1u : 0u);
    // The count is tested again because EXPECT_EQ goes on after a failure, and then there may be
    // no report 0 to read.
    if (c.report != 0 && din3_GdReportCount() == 1) {
      EXPECT_EQ(din3_GdReport(0).v_Code, c.report);
      EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
    }
    gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
    EXPECT_EQ(mms3_74GetRetrievingStatusById(&h), 0) << "only while the inbox is shown";
  }
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;

  // A transaction runs by the editor's mode or the transfer lists.
  mms3_98SetReceivingMmsStatus(9, MMS_IDLE);
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  EXPECT_FALSE(mms3_84CheckOnTransaction());
  for (u8 mode : {MMS_EDITOR_SENDING, MMS_EDITOR_RETRIEVING}) {
    gv_MmsEditorMode = mode;
    EXPECT_TRUE(mms3_84CheckOnTransaction());
  }
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(5, MMS_SENDING));
  EXPECT_TRUE(mms3_84CheckOnTransaction());
  // Removed before the receiving entry is made, so the next true answer can only come from that
  // one.
  mms3_112SetSendingMmsStatus(5, MMS_IDLE);
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(6, MMS_RETRIEVING_IMMEDIATE));
  EXPECT_TRUE(mms3_84CheckOnTransaction());
  mms3_98SetReceivingMmsStatus(6, MMS_IDLE);
  EXPECT_FALSE(mms3_84CheckOnTransaction());
}

}  // namespace
