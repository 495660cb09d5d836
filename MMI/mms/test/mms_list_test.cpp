// The MMS module's transfer lists: marks and frees, the receiving list's
// status and notification records, the sending list's rules, overflows that
// store nothing, and the list semaphore released after every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "din3gd.h"
#include "mms.h"
#include "rtkmsgtest.h"

namespace {
// Filled by the trace function below in call order and emptied by SetUp, so a test can compare the
// whole list and not just search it.
std::vector<std::string> g_Traces;
}  // namespace

// Defined outside the unnamed namespaces so that the module's own calls link to it. The text is
// copied by its given length, so it needs no terminator.
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) { g_Traces.emplace_back(pp_Text, vp_Length); }

namespace {

// Code and level must match in the same report; a code filed at another level does not count.
bool HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == level) return true;
  return false;
}
bool AnyBlocking() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  return false;
}

class Lists : public ::testing::Test {
 protected:
  // The kernel must run before the semaphore is created. The reports are cleared last, so anything
  // filed during the set-up is not charged to the test.
  void SetUp() override {
    ASSERT_TRUE(rtkmsgtest::StartKernel());
    RtkInitSem(64, 1, 1);
    mms0_0init();
    g_Traces.clear();
    din3_GdClearReports();
  }
  void TearDown() override {
    // Every guarded call gave the semaphore back.
    EXPECT_EQ(a_SemDescTable[64].v_CurrentValue, 1u);
    // Fails any test that filed a blocking report, even if its body never looked for one.
    EXPECT_FALSE(AnyBlocking());
  }
};

TEST_F(Lists, RetrievingListMarksFreesAndResets) {
  EXPECT_FALSE(mms3_13GetRetrievingStatus());
  // Marking 7 twice takes one entry, index 0, so 8 lands at index 1, which is read directly below.
  mms3_12SetRetrievingList(7, 2);
  mms3_12SetRetrievingList(7, 2);
  mms3_12SetRetrievingList(8, 2);
  EXPECT_TRUE(mms3_130CheckRetrievingListWithMessageId(7));
  EXPECT_EQ(ga_RetrievingList[1].v_MessageId, 8u);  // 7 reused its entry
  EXPECT_TRUE(mms3_13GetRetrievingStatus());
  // Status 0 frees the entry. The second free finds no 7 and only files the non-blocking report.
  mms3_12SetRetrievingList(7, 0);
  EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(7));
  mms3_12SetRetrievingList(7, 0);
  EXPECT_TRUE(HasGd(MMS_GD_RETRIEVING_UNKNOWN, DIN_GD_NON_BLOCKING));
  // The reset frees both lists.
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(9, MMS_RETRIEVING_DEFERRED));
  // Id 0 with status 1 is the reset: it drops 8 from the retrieving list and 9 from the receiving
  // list.
  mms3_12SetRetrievingList(0, 1);
  EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(8));
  EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(9));
  // The free mark is never stored as an id.
  mms3_12SetRetrievingList(0xFFFFFFFF, 2);
  EXPECT_FALSE(mms3_13GetRetrievingStatus());
}

TEST_F(Lists, ReceivingListKeepsStatusNotificationAndCounts) {
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(1, MMS_NOTI_IND_RECEIVED_DEFERRED));
  ASSERT_TRUE(mms3_108SetMmsMessageStatus(1, 12));
  ASSERT_TRUE(mms3_108SetMmsMessageStatus(2, 4));  // a new id takes an entry
  EXPECT_EQ(mms3_100GetReceivingMmsStatus(1), MMS_NOTI_IND_RECEIVED_DEFERRED);
  EXPECT_EQ(mms3_109GetMmsMessageStatus(1), 12u);
  EXPECT_EQ(mms3_109GetMmsMessageStatus(3), 0u);
  // The second value, 3000, is the one read back as v_Size.
  const t_mms_notify_save in{1, 3000, 128, 0, 2, 12};
  EXPECT_TRUE(mms3_99SaveNotifyInfo(1, &in));
  EXPECT_FALSE(mms3_99SaveNotifyInfo(3, &in));
  t_mms_notify_save out{9, 9, 9, 9, 9, 9};
  EXPECT_TRUE(mms3_101GetNotifyInfo(1, &out));
  EXPECT_EQ(out.v_Size, 3000u);
  // A failed lookup also clears the record: the 3000 left by the lookup before becomes 0, so no
  // stale size remains.
  EXPECT_FALSE(mms3_101GetNotifyInfo(3, &out));
  EXPECT_EQ(out.v_Size, 0u);
  EXPECT_TRUE(mms3_123SetReceivingMultitaskingFake(1, 3));
  EXPECT_EQ(mms3_124GetReceivingMultitaskingFake(1), 3u);
  EXPECT_FALSE(mms3_126SetReceivingNetworkActivate(3));
  EXPECT_TRUE(mms3_126SetReceivingNetworkActivate(1));
  EXPECT_EQ(ga_ReceivingList[0].v_NetworkActivate, 1);
  EXPECT_TRUE(mms3_127SetReceivingNetworkDeActivate(1));
  // Counted sessions: only the receive states of a transfer.
  struct Case {
    u8 type;
    u8 counted;
  };
  // The tried values sit at the edges: 10, 12, 20 and 25 count, their neighbours 9, 13 and 26 do
  // not. Entry 2, listed through its message status alone, adds nothing to the count.
  for (const Case c : {Case{9, 0}, Case{10, 1}, Case{12, 1}, Case{13, 0}, Case{20, 1}, Case{25, 1}, Case{26, 0}}) {
    ASSERT_TRUE(mms3_98SetReceivingMmsStatus(1, c.type));
    EXPECT_EQ(mms3_110GetNumRetrieveWapSessionUse(), c.counted) << int{c.type};
  }
  EXPECT_TRUE(mms3_219GetReceivingStatus());
  // Idle frees the entry whole; idle again is reported and changes nothing.
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(1, MMS_IDLE));
  EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(1));
  EXPECT_EQ(mms3_124GetReceivingMultitaskingFake(1), 0u);
  mms3_98SetReceivingMmsStatus(1, MMS_IDLE);
  EXPECT_TRUE(HasGd(MMS_GD_RECEIVING_IDLE_TWICE, DIN_GD_NON_BLOCKING));
  EXPECT_TRUE(mms3_129CheckReceivingListWithMessageId(2));
}

TEST_F(Lists, SendingListRules) {
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(5, MMS_SENDING));
  EXPECT_TRUE(mms3_220GetSendingStatus());
  EXPECT_TRUE(mms3_221GetSendingStatusByID(5));
  // All ones means that the id is not being cancelled.
  EXPECT_EQ(mms3_119GetMmsCancellingId(5), 0xFFFFFFFFu);
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(5, MMS_SENDING_CANCELLING));
  EXPECT_EQ(mms3_119GetMmsCancellingId(5), 5u);
  // A transfer being cancelled still counts as a session in use.
  EXPECT_EQ(mms3_111GetNumSendWapSessionUse(), 1u);
  // A cancel of an entry at type 0 leaves 0; of an unknown id stores nothing.
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(6, 9));
  // Idle frees index 1, which 7 then takes, as 5 still holds index 0. The direct write to
  // ga_SendingList[1] depends on this.
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(6, MMS_IDLE));
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(7, 1));
  ga_SendingList[1].v_MmsStatusType = MMS_IDLE;  // an entry kept at type 0
  mms3_112SetSendingMmsStatus(7, MMS_SENDING_CANCELLING);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(7), 0u);
  mms3_112SetSendingMmsStatus(8, MMS_SENDING_CANCELLING);
  EXPECT_FALSE(mms3_128CheckSendingListWithMessageId(8));
  EXPECT_TRUE(HasGd(MMS_GD_SENDING_CANCEL_UNKNOWN, DIN_GD_NON_BLOCKING));
  EXPECT_FALSE(mms3_128CheckSendingListWithMessageId(6));
  // 6 was freed above, so this second idle is the one reported.
  mms3_112SetSendingMmsStatus(6, MMS_IDLE);
  EXPECT_TRUE(HasGd(MMS_GD_SENDING_IDLE_TWICE, DIN_GD_NON_BLOCKING));
  // Id 0 with this status empties the whole list, so 5 goes without being named.
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(0, MMS_SENDING_ALL_FALSE));
  EXPECT_FALSE(mms3_220GetSendingStatus());
  EXPECT_FALSE(mms3_128CheckSendingListWithMessageId(5));
}

TEST_F(Lists, OverflowsStoreNothingAndKeepTheList) {
  // Ids start at 1 because id 0 carries the resets.
  for (u32 id = 1; id <= MMS_NB_SENDING; ++id) ASSERT_TRUE(mms3_112SetSendingMmsStatus(id, MMS_SENDING));
  EXPECT_FALSE(mms3_112SetSendingMmsStatus(100, MMS_SENDING));
  EXPECT_FALSE(mms3_128CheckSendingListWithMessageId(100));
  EXPECT_TRUE(HasGd(MMS_GD_SENDING_OVERFLOW, DIN_GD_NON_BLOCKING));
  EXPECT_TRUE(mms3_112SetSendingMmsStatus(20, 41));  // listed ids still change
  // One bound fills both the receiving and the retrieving list.
  for (u32 id = 1; id <= MMS_NB_RETRIEVING; ++id) {
    ASSERT_TRUE(mms3_98SetReceivingMmsStatus(id, MMS_ACK_IND));
    mms3_12SetRetrievingList(id, 2);
  }
  EXPECT_FALSE(mms3_98SetReceivingMmsStatus(100, MMS_ACK_IND));
  // A message status for a new id needs a receiving entry too, so it overflows the same list under
  // its own code.
  EXPECT_FALSE(mms3_108SetMmsMessageStatus(101, 4));
  mms3_12SetRetrievingList(102, 2);
  EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(100));
  EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(101));
  EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(102));
  EXPECT_EQ(mms3_110GetNumRetrieveWapSessionUse(), MMS_NB_RETRIEVING);
  for (u32 code : {MMS_GD_RECEIVING_OVERFLOW, MMS_GD_MESSAGE_STATUS_OVERFLOW, MMS_GD_RETRIEVING_OVERFLOW})
    EXPECT_TRUE(HasGd(code, DIN_GD_NON_BLOCKING)) << std::hex << code;
  // The second receiving text comes from the message status of 101. The retrieving overflow files
  // a report but traces nothing.
  EXPECT_EQ(g_Traces, (std::vector<std::string>{"Overflow Sending List", "Overflow Receiving List",
                                                "Overflow Receiving List"}));
}

}  // namespace
