// Pushed notifications through the controller's queue, the device layer's
// retrieval decision, reception states, delivery reports and settings, and
// the transport glue's choice of transport.
#include <cstring>
#include <string>

#include "hcl.h"
#include "hfda.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "mmsdaltest.h"
#include "mmsnet.h"
#include "mmsnetutil.h"
#include "spvmsgi.h"

using namespace mmsdaltest;

namespace {
u16 g_StoredMessages;
// The one number the SMS filter treats as blocked; an empty string means that none is.
std::string g_Blocked;
}  // namespace

u16 mms3_207GetNumberOfMsg() { return g_StoredMessages; }
// This rig has no clock chip: a fixed date.
void RtcGetTimeAndDate(t_ClkDateTime* pp_Time) { *pp_Time = t_ClkDateTime{}; pp_Time->v_Year = 26, pp_Time->v_Month = 12, pp_Time->v_Date = 16; }
// The emptiness test comes first so that an empty number does not match an empty g_Blocked. The
// comparison is of the whole text: with "+111" blocked, "+111/TYPE=PLMN" passes, so a caller has
// to cut off the suffix before asking.
bool sms2_90IsFilteringNumber(const char* pp_Number) { return !g_Blocked.empty() && g_Blocked == pp_Number; }

namespace {

// A notification PDU of n bytes: message type, then filler bytes.
std::vector<u8> Pdu(u8 vp_Type, size_t n, u8 vp_Fill) {
  // The length n must be at least 1, because the first byte is written unconditionally. The fill
  // byte is what tells two PDUs of equal length apart in the comparisons.
  std::vector<u8> v(n, vp_Fill);
  v[0] = 0x8C;
  if (n > 1) v[1] = vp_Type;
  return v;
}

// Fixture for two kinds of test. Some call Running, feed segments as SMS indications and move the
// clock with Tick, so the controller does the work; others call the queue, device or glue
// functions directly. The queue, the receiving list and the RAM image are globals that outlive a
// test, hence the resets in SetUp.
class Notifications : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    g_StoredMessages = 0;
    g_Blocked.clear();
    // Clears the first eight bytes of both settings blocks, so a test starts from zeroes there and
    // sets only what it needs.
    std::memset(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_RECEIVE), 0, 8);
    std::memset(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SEND), 0, 8);
    // With the connection down the long notification timer applies. Tests that want the short one
    // set MMSNET_ACTIVATED after Running.
    gv_MmsnetObject.vState = MMSNET_DEACTIVATED;
    for (t_MmsRetrievingList& e : ga_ReceivingList) {
      e = t_MmsRetrievingList{};
      // 0xFFFFFFFF marks a free entry. The value-initialised 0 would count as a message id, and
      // the tests that count entries would find the whole list in use.
      e.v_MessageId = 0xFFFFFFFF;
    }
    mmsctr2_8InitMNotiQueue();
    StartController();
  }
  static void Setting(u16 vp_Block, u8 vp_Offset, u8 vp_Value) {
    hfd2_30ReadBlockNameInRamImage(vp_Block)[vp_Offset] = vp_Value;
  }
  // Brings the controller from its start to idle. The messages of the initialisation are cleared
  // away, so that later counts cover only what the test caused. A failed ASSERT here leaves only
  // this helper; the test itself runs on.
  static void Running() {
    Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
    ASSERT_EQ(State(), a_mmsctr_Idle);
    g_Got.clear();
  }
  // Plays the SMS side: one call is one WAP push segment. The copy is capped at the size of
  // a_DataWap but the length field is not, and that field has eight bits, so the data must fit the
  // array.
  static void Segment(const std::vector<u8>& rp_Data, u16 vp_Ref, u8 vp_Total, u8 vp_Number) {
    t_spm_AppiReceiveMsgWapInd sl_Ind{};
    sl_Ind.v_LengthWap = static_cast<u8>(rp_Data.size());
    std::memcpy(sl_Ind.a_DataWap, rp_Data.data(), std::min(rp_Data.size(), sizeof sl_Ind.a_DataWap));
    sl_Ind.v_DatagramRefNo = vp_Ref;
    sl_Ind.v_TotalSegment = vp_Total;
    sl_Ind.v_SegmentCount = vp_Number;
    Send(APPI_SMS_RECEIVE_MSG_WAP_IND, sl_Ind, PROCESS_SPM);
  }
  // The notifications handed to the MMI so far, as bytes.
  static std::vector<std::vector<u8>> HandedOver() {
    std::vector<std::vector<u8>> v;
    for (const Msg& m : Of(mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ))) {
      const auto c = m.As<t_mms_mm_msg_cnf>();
      // The same confirmation type serves other kinds of MM message request too; only those that
      // push a notification count.
      if (c.v_MsgProcess != MMS_MM_MSG_PROCESS_SEND_NOTI) continue;
      // The message carries a pointer, so the bytes are read when this helper runs and not when
      // the message was sent. Tests therefore compare only the newest entry, since the queue may
      // have moved under the older ones.
      v.emplace_back(c.p_DataBuffer, c.p_DataBuffer + c.v_DataSize);
    }
    return v;
  }
  // The MMI's acknowledgement of a handed-over notification. It names no particular one: it
  // applies to the head of the queue, and only if that has been handed over.
  static void TakeOver() {
    t_mms_mm_msg_retrieve_result_req sl_Req{};
    sl_Req.v_MsgProcess = MMS_MM_MSG_PROCESS_SEND_NOTI;
    Send(MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
  }
  static size_t Used() {
    size_t n = 0;
    // An entry is in use when its first byte is not zero, which holds for any PDU built here
    // because they start with 0x8C. A segment parked in gv_SecondNoti lies outside this array and
    // is not counted.
    for (const t_MNotiQueue& e : MNotiQueue) n += e.a_NotiQueue[0] != 0;
    return n;
  }
  // Runs a function in task context and brings its result back. The local r is captured by
  // reference, so this relies on InTask having run the function before it returns.
  static u32 Call(std::function<u32()> fn) {
    u32 r = 0;
    InTask([&] { r = fn(); });
    return r;
  }
};

// ---- Queue ---------------------------------------------------------------------------------------

TEST_F(Notifications, ASingleSegmentIsHandedOverAfterTenSecondsWithoutAConnectionAndOnceOnly) {
  Running();
  const std::vector<u8> n = Pdu(0x82, 40, 0x41);
  Segment(n, 7, 1, 1);
  Tick(MMS_NOTI_TICKS_LONG);  // a kernel timer ends on the tick after its count
  EXPECT_TRUE(HandedOver().empty());
  Tick(1);
  ASSERT_EQ(HandedOver().size(), 1u);
  EXPECT_EQ(HandedOver()[0], n);
  // Re-examined every second, never sent again until taken over.
  Tick(3 * MMS_NOTI_TICKS_SHORT);
  EXPECT_EQ(HandedOver().size(), 1u);
  // Only the take-over frees the entry; being sent to the MMI does not.
  TakeOver();
  EXPECT_EQ(Used(), 0u);
}

// The SMS supervisor gives a push that came in one SMS as segment 0 of 0.
TEST_F(Notifications, AnUnsegmentedPushIsOneWholeNotification) {
  Running();
  const std::vector<u8> n = Pdu(0x82, 60, 0x42);
  // Sent as an indication, 0 of 0 is accepted as complete. The queue function itself drops a total
  // of 0, as the test of bad segments shows, so the two levels must not be confused.
  Segment(n, 0, 0, 0);
  Tick(MMS_NOTI_TICKS_LONG + 1);
  ASSERT_EQ(HandedOver().size(), 1u);
  EXPECT_EQ(HandedOver()[0], n);
}

TEST_F(Notifications, WithTheDataConnectionUpTheNextOneFollowsOneSecondAfterTheTakeOver) {
  Running();
  // Set after Running and before the first segment, so that the short timer applies from the first
  // notification on.
  gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  const std::vector<u8> a = Pdu(0x82, 30, 0x61), b = Pdu(0x86, 20, 0x62);
  Segment(a, 1, 1, 1);
  Segment(b, 2, 1, 1);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  ASSERT_EQ(HandedOver().size(), 1u);
  EXPECT_EQ(HandedOver()[0], a);
  TakeOver();
  // Index 0 is the head. The second entry has to move down when the first is taken over, because
  // handing over works from the head.
  EXPECT_TRUE(mmsctr2_22CheckDeliveryReport(0)) << "the delivery report moved to the head";
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  ASSERT_EQ(HandedOver().size(), 2u);
  EXPECT_EQ(HandedOver()[1], b);
}

// A handset without a master taking MMS: a handed-over notification that
// is not taken over within ten rounds of the short timer goes to the
// handset's own engine, once; a take-over that comes later leaves the
// next notification queued.
TEST_F(Notifications, ANotificationNotTakenOverGoesToTheHandsetsOwnEngine) {
  Running();
  gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  // The engine has to read this PDU, so Pdu's filler would not do. The table ends with the field
  // that announces the URL, and the URL follows with its closing zero: 22 + 19 + 1 = 42 bytes,
  // which fits one segment.
  std::vector<u8> pdu = {0x8C, 0x82, 0x98, 'T', '-', '2', 0, 0x8D, 0x90, 0x8A, 0x80, 0x8E, 0x02, 0x17, 0x70,
                         0x88, 0x04, 0x81, 0x02, 0x0E, 0x10, 0x83};
  const std::string url = "http://mmsc.test/m2";
  pdu.insert(pdu.end(), url.begin(), url.end());
  pdu.push_back(0);
  Segment(pdu, 4, 1, 1);
  const std::vector<u8> next = Pdu(0x86, 20, 0x62);
  Segment(next, 5, 1, 1);
  // Counts the occupied entries of the receiving list, which shows that the engine has got a
  // notification and made a decision on it.
  const auto toEngine = [] {
    size_t n = 0;
    for (const t_MmsRetrievingList& e : ga_ReceivingList) n += e.v_MessageId != 0xFFFFFFFF;
    return n;
  };
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  ASSERT_EQ(HandedOver().size(), 1u);
  // The hand-over above started the wait. This passes all rounds but the last one, each taking one
  // tick more than the timer's count.
  Tick((MMS_NOTI_MASTER_ROUNDS - 1) * (MMS_NOTI_TICKS_SHORT + 1));
  // Lets the tasks run on, so that the zero expected next is a decision and not merely a message
  // still on its way.
  rtktest_RunFor(100'000'000);
  EXPECT_EQ(toEngine(), 0u) << "the master still has time";
  EXPECT_EQ(Used(), 2u);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  rtktest_RunFor(100'000'000);
  EXPECT_EQ(toEngine(), 1u) << "the engine's decision on it";
  ASSERT_EQ(Used(), 1u);
  EXPECT_TRUE(mmsctr2_22CheckDeliveryReport(0)) << "the next one at the head";
  TakeOver();  // late, for the notification already gone
  // The head is now a notification that the MMI has not been given yet. If the late take-over
  // removed it, the delivery report would be lost.
  EXPECT_EQ(Used(), 1u);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  ASSERT_EQ(HandedOver().size(), 2u);
  EXPECT_EQ(HandedOver()[1], next);
}

// Segment orders: what ends complete at the head.
TEST_F(Notifications, SegmentsAreJoinedByReferenceInEitherOrder) {
  // Only the first segment starts with the PDU header; the others are plain continuation bytes.
  // Together they make 120 + 100 + 50 = 270 bytes, under the entry's 280, so no case here may
  // raise the length report.
  const std::vector<u8> first = Pdu(0x82, 120, 0x31), second(100, 0x32), third(50, 0x33);
  std::vector<u8> whole2 = first;
  whole2.insert(whole2.end(), second.begin(), second.end());
  std::vector<u8> whole3 = whole2;
  whole3.insert(whole3.end(), third.begin(), third.end());
  // Points at the vectors above instead of copying them, so those must outlive the table.
  struct Step {
    const std::vector<u8>* data;
    u16 ref;
    u8 total, number;
  };
  const std::vector<u8> otherFirst = Pdu(0x82, 60, 0x51), otherSecond(10, 0x52);
  std::vector<u8> other = otherFirst;
  other.insert(other.end(), otherSecond.begin(), otherSecond.end());
  // In "reversed", segment 2 comes when nothing is collecting and has to wait for segment 1. In
  // "three, last before middle", segment 3 has to wait for segment 2 although the entry is already
  // open. In "interleaved", the first segment with reference 4 displaces reference 9, whose second
  // segment then completes nothing.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::vector<u8>> complete;  // entries 0.. complete in this order
  } cases[] = {
      {"in order", {{&first, 9, 2, 1}, {&second, 9, 2, 2}}, {whole2}},
      {"reversed", {{&second, 9, 2, 2}, {&first, 9, 2, 1}}, {whole2}},
      {"three in order", {{&first, 9, 3, 1}, {&second, 9, 3, 2}, {&third, 9, 3, 3}}, {whole3}},
      // A new first segment discards the notification still collecting.
      {"interleaved", {{&first, 9, 2, 1}, {&otherFirst, 4, 2, 1}, {&second, 9, 2, 2}, {&otherSecond, 4, 2, 2}}, {other}},
      {"three, last before middle", {{&first, 9, 3, 1}, {&third, 9, 3, 3}, {&second, 9, 3, 2}}, {whole3}},
      {"repeated segment", {{&first, 9, 2, 1}, {&first, 9, 2, 1}, {&second, 9, 2, 2}, {&second, 9, 2, 2}}, {whole2}},
      // Never handed over with a hole in it.
      {"lost middle", {{&first, 9, 3, 1}, {&third, 9, 3, 3}}, {}},
  };
  for (const auto& c : cases) {
    // Needed for each case, because "lost middle" and others can leave an unfinished entry or a
    // waiting segment behind.
    mmsctr2_8InitMNotiQueue();
    // Calls the queue directly, without controller or timers, so the result can be read at once.
    for (const Step& s : c.steps) mmsctr2_10EnQueueMNoti(s.data->data(), static_cast<u8>(s.data->size()), s.ref, s.total, s.number);
    size_t k = 0;
    for (const t_MNotiQueue& e : MNotiQueue) {
      // An entry still waiting for segments is passed over and not counted; this is how "lost
      // middle" ends with no complete entry.
      if (!e.v_ThisIsLastWAPPush) continue;
      // Guards the index into the expected list and at the same time catches one complete entry
      // too many. The comparison after the loop catches one too few.
      ASSERT_LT(k, c.complete.size()) << c.name;
      EXPECT_EQ(std::vector<u8>(e.a_NotiQueue, e.a_NotiQueue + e.v_DataOffset), c.complete[k]) << c.name;
      ++k;
    }
    EXPECT_EQ(k, c.complete.size()) << c.name;
  }
  EXPECT_FALSE(HasGd(MMSDAL_GD_NOTI_TOO_LONG, DIN_GD_NON_BLOCKING));
}

// Each kind of drop must return MNOTI_DROPPED, raise its own report and leave nothing half stored
// in the queue.
TEST_F(Notifications, BadSegmentsAndOverrunsAreDroppedWithAReport) {
  const std::vector<u8> n = Pdu(0x82, 20, 0x41);
  const struct {
    const char* name;
    u8 length, total, number;
  } bad[] = {{"empty", 0, 1, 1}, {"longer than 160", 161, 1, 1}, {"number 0", 20, 1, 0},
             {"number above total", 20, 1, 2}, {"total 0", 20, 0, 0}};
  // 200 bytes, so that the calls with lengths up to 161 read inside the buffer, also those that
  // start two bytes in.
  std::vector<u8> big(200, 0x41);
  big[0] = 0x8C, big[1] = 0x82;
  for (const auto& c : bad) {
    din3_GdClearReports();
    EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data(), c.length, 1, c.total, c.number), MNOTI_DROPPED) << c.name;
    EXPECT_TRUE(HasGd(MMSDAL_GD_NOTI_SEGMENT, DIN_GD_NON_BLOCKING)) << c.name;
    EXPECT_EQ(Used(), 0u) << c.name;
  }
  // Two segments of 160 pass the entry's 280 bytes: the notification goes.
  din3_GdClearReports();
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data(), 160, 3, 2, 1), MNOTI_APPENDED);
  // Starts two bytes in so that the continuation does not look like a new PDU header. 160 + 160 =
  // 320 passes 280, and the first segment, stored a moment ago, is given up with it.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data() + 2, 160, 3, 2, 2), MNOTI_DROPPED);
  EXPECT_TRUE(HasGd(MMSDAL_GD_NOTI_TOO_LONG, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(Used(), 0u);
  // A continuation too long for the parking place is not parked.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data() + 2, 142, 5, 2, 2), MNOTI_DROPPED);
  EXPECT_EQ(gv_SecondNoti.PDULength, 0);
  // 141 bytes is the most that can be parked; 142 was refused just before and left the parking
  // place empty.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data() + 2, 141, 5, 2, 2), MNOTI_PARKED);
  // The reversed pair of 141 + 141 bytes fits; 160 + 141 does not.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(big.data(), 160, 5, 2, 1), MNOTI_DROPPED);
  // The parked part and the first segment would make 301 bytes. The first segment must not stay
  // behind as an entry that can never complete.
  EXPECT_EQ(Used(), 0u);

  // Fifty complete entries: a new first segment overwrites nothing.
  for (u16 r = 0; r < MMS_NOTI_QUEUE; ++r) ASSERT_EQ(mmsctr2_10EnQueueMNoti(n.data(), 20, r, 1, 1), MNOTI_COMPLETE);
  din3_GdClearReports();
  std::vector<u8> other = Pdu(0x82, 20, 0x7A);
  // Reference 99 differs from the 0 to 49 already queued, so this is clearly a new notification
  // and not a repeat.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(other.data(), 20, 99, 1, 1), MNOTI_DROPPED);
  EXPECT_TRUE(HasGd(MMSDAL_GD_NOTI_OVERFLOW, DIN_GD_NON_BLOCKING));
  // The refused PDU has the fill byte 0x7A, so an overwritten entry would show in this comparison.
  for (const t_MNotiQueue& e : MNotiQueue) EXPECT_EQ(std::vector<u8>(e.a_NotiQueue, e.a_NotiQueue + 20), n);
  // And a continuation with nowhere to go is dropped, not parked.
  EXPECT_EQ(mmsctr2_10EnQueueMNoti(other.data() + 2, 10, 99, 2, 2), MNOTI_DROPPED);
}

// A rejection is settled without the MMI: the entry leaves the queue with no take-over, and the
// user hears of it only when the box is full.
TEST_F(Notifications, RejectedNotificationsGoToTheEngineAndNothingToTheMmi) {
  Running();
  gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  Setting(MMS_BLOCK_RECEIVE, MMS_RECV_RECEPTION, MMS_RECEPTION_REJECT);
  Segment(Pdu(0x82, 30, 0x41), 1, 1, 1);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  EXPECT_TRUE(HandedOver().empty());
  EXPECT_EQ(Used(), 0u);
  EXPECT_TRUE(Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND).empty());

  // With 30 messages stored the user is told the box is full, even when
  // rejecting.
  g_StoredMessages = MMS_MAX_STORED_MESSAGES;
  Segment(Pdu(0x82, 30, 0x42), 2, 1, 1);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  // Nothing has been cleared since the first notification, which sent no such message, so the
  // single one found belongs to the second.
  ASSERT_EQ(Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND).size(), 1u);
  const auto i = Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND)[0].As<t_mms_general_information_ind>();
  EXPECT_EQ(i.v_GeneralInformationType, MMI_MAX_MSG_NUM_OVER);
  EXPECT_EQ(i.v_MessageId, 0u);
  EXPECT_TRUE(HandedOver().empty());
}

// An m-notification-ind in two segments, rejected by the settings: the
// engine decides to delete it and opens a session for its answer.
TEST_F(Notifications, ARejectedNotificationReachesTheEnginesDecisionAndItsAnswer) {
  Running();
  gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  Setting(MMS_BLOCK_RECEIVE, MMS_RECV_RECEPTION, MMS_RECEPTION_REJECT);
  std::vector<u8> pdu = {0x8C, 0x82, 0x98, 'T', '-', '1', 0, 0x8D, 0x90, 0x8A, 0x80, 0x8E, 0x02, 0x17, 0x70,
                         0x88, 0x04, 0x81, 0x02, 0x0E, 0x10, 0x83};
  const std::string url = "http://mmsc.test/m1";
  pdu.insert(pdu.end(), url.begin(), url.end());
  pdu.push_back(0);
  // Cuts after byte 12, between the field 0x8E and its value. Neither part can be read alone, so
  // the engine's decision also proves that the segments were joined.
  Segment(std::vector<u8>(pdu.begin(), pdu.begin() + 12), 3, 2, 1);
  Segment(std::vector<u8>(pdu.begin() + 12, pdu.end()), 3, 2, 2);
  Tick(MMS_NOTI_TICKS_SHORT + 1);
  rtktest_RunFor(100'000'000);
  EXPECT_TRUE(HandedOver().empty());
  size_t rejected = 0;
  // The status alone is not enough: a free entry is recognised by its id, so both are checked.
  for (const t_MmsRetrievingList& e : ga_ReceivingList)
    rejected += e.v_MessageId != 0xFFFFFFFF && e.v_MmsStatusType == MMS_NOTI_IND_RECEIVED_REJECTED;
  EXPECT_EQ(rejected, 1u);
  EXPECT_EQ(Of(MMSNET_ACTIVATION_ASER_IND).size(), 1u) << "the answer to the server needs the context";
}

TEST_F(Notifications, SenderAndClassRejectionOfTheQueuedPdu) {
  // From: 0x89 length 0x80 "text", class 0x8A value.
  const auto From = [](const std::string& s) {
    // The length covers the 0x80 and the closing zero as well as the text: for "+111" it is 4 + 2
    // = 6.
    std::vector<u8> v = {0x8C, 0x82, 0x89, static_cast<u8>(s.size() + 2), 0x80};
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
    return v;
  };
  std::vector<u8> advert = From("+111/TYPE=PLMN");
  advert.insert(advert.end(), {0x8A, 0x81});
  // A PDU without a sender field counts as anonymous. Advertisements have their own setting but
  // are reported by the same function as anonymous senders. A blocked number is recognised only
  // with its /TYPE=PLMN suffix: "+111" alone passes even though that number is blocked.
  const struct {
    const char* name;
    std::vector<u8> pdu;
    u8 anonymous, advertisement;
    const char* blocked;
    bool anonymousReject, blockReject;
  } cases[] = {
      {"plain", From("+111/TYPE=PLMN"), 1, 1, "", false, false},
      {"Anonymous, reject on", From("Anonymous"), 1, 0, "", true, false},
      {"Anonymous, reject off", From("Anonymous"), 0, 0, "", false, false},
      {"no sender, reject on", {0x8C, 0x82, 0x98, 0x41}, 1, 0, "", true, false},
      {"advertisement, reject on", advert, 0, 1, "", true, false},
      {"advertisement, reject off", advert, 0, 0, "", false, false},
      {"blocked number", From("+111/TYPE=PLMN"), 0, 0, "+111", false, true},
      {"blocked without suffix", From("+111"), 0, 0, "+111", false, false},
  };
  for (const auto& c : cases) {
    // All three are set in each case, because the previous case's values would otherwise still
    // apply.
    Setting(MMS_BLOCK_RECEIVE, MMS_RECV_ANONYMOUS_REJECT, c.anonymous);
    Setting(MMS_BLOCK_RECEIVE, MMS_RECV_ADVERT_REJECT, c.advertisement);
    g_Blocked = c.blocked;
    const u16 n = static_cast<u16>(c.pdu.size());
    EXPECT_EQ(mms3_332AnonymousReject(c.pdu.data(), n), c.anonymousReject) << c.name;
    EXPECT_EQ(mms3_254BlockNumberReject(c.pdu.data(), n), c.blockReject) << c.name;
  }
}

// ---- Retrieval decision and reception states -------------------------------------------------------

TEST_F(Notifications, RetrievalDecision) {
  // The sender reaches the device layer as 16-bit text. Only "Anonymous" with a capital letter
  // counts as an anonymous sender; the small-letter form is treated like any other address.
  const std::vector<u16> plain = U("+4917/TYPE=PLMN"), anonymous = U("Anonymous"), small = U("anonymous");
  // The returned condition and the new state go in pairs: 1 with 10 (retrieve now), 2 with 11
  // (deferred), 3 with 12 (rejected). A rejection by sender, class or blocked number overrides the
  // reception mode: "blocked, automatic" gives 3 and 12 where plain automatic gives 2 and 11.
  const struct {
    const char* name;
    u8 reception, anonymousReject, advertReject, cls;
    const std::vector<u16>* from;
    const char* blocked;
    // A message status left by an earlier attempt, 0 for none. It can change the outcome: manual
    // reception gives condition 2, but with the earlier status 4 it gives 1.
    u8 priorStatus;
    u8 condition, state, fake;
    bool notify;
  } cases[] = {
      {"manual", 0, 0, 0, 128, &plain, "", 0, 2, 11, 4, false},
      {"automatic", 1, 0, 0, 128, &plain, "", 0, 2, 11, 3, false},
      {"reject", 2, 0, 0, 128, &plain, "", 0, 3, 12, 0, false},
      {"immediate (other mode)", 3, 0, 0, 128, &plain, "", 0, 1, 10, 0, true},
      {"no sender, anonymous reject", 1, 1, 0, 128, nullptr, "", 0, 3, 12, 0, false},
      {"no sender, anonymous allowed", 1, 0, 0, 128, nullptr, "", 0, 2, 11, 3, false},
      {"advertisement", 0, 0, 1, 129, &plain, "", 0, 3, 12, 0, false},
      {"informational", 0, 0, 1, 130, &plain, "", 0, 3, 12, 0, false},
      {"blocked, automatic", 1, 0, 0, 128, &plain, "+4917", 0, 3, 12, 0, false},
      {"Anonymous, reject on", 0, 1, 0, 128, &anonymous, "", 0, 3, 12, 0, false},
      {"Anonymous, reject off", 0, 0, 0, 128, &anonymous, "", 0, 2, 11, 4, false},
      {"anonymous in small letters", 0, 1, 0, 128, &small, "", 0, 2, 11, 4, false},
      {"earlier download failed, manual", 0, 0, 0, 128, &plain, "", 4, 1, 10, 4, false},
      {"earlier deferred download failed", 1, 0, 0, 128, &plain, "", 2, 2, 11, 0, false},
      {"deferred mark reset", 0, 0, 0, 128, &plain, "", 12, 2, 11, 0, false},
  };
  u32 id = 100;
  for (const auto& c : cases) {
    // A new id for each case, so that the state and status stored for one cannot influence the
    // next.
    ++id;
    g_Got.clear();
    Setting(MMS_BLOCK_RECEIVE, MMS_RECV_RECEPTION, c.reception);
    Setting(MMS_BLOCK_RECEIVE, MMS_RECV_ANONYMOUS_REJECT, c.anonymousReject);
    Setting(MMS_BLOCK_RECEIVE, MMS_RECV_ADVERT_REJECT, c.advertReject);
    g_Blocked = c.blocked;
    if (c.priorStatus != 0) InTask([&] { mms3_108SetMmsMessageStatus(id, c.priorStatus); });
    const u32 got = Call([&] {
      return DeviceCheckMmsRetrievalCondition(id, 5000, c.cls, c.from != nullptr ? c.from->data() : nullptr);
    });
    EXPECT_EQ(got, c.condition) << c.name;
    EXPECT_EQ(mms3_100GetReceivingMmsStatus(id), c.state) << c.name;
    EXPECT_EQ(mms3_124GetReceivingMultitaskingFake(id), c.fake) << c.name;
    t_mms_notify_save saved{};
    // The notification's data is saved whatever the decision, also for a rejected message.
    EXPECT_TRUE(mms3_101GetNotifyInfo(id, &saved)) << c.name;
    EXPECT_EQ(saved.v_Size, 5000u) << c.name;
    // The decision uses this mark up: the status is back at 0 afterwards.
    if (c.priorStatus == 12) {
      EXPECT_EQ(mms3_109GetMmsMessageStatus(id), 0) << c.name;
    }
    const auto n = Of(MAPI_MMSDAL_NOTIFY_IND);
    // Condition 1 alone does not bring the indication. The repeated manual download also returns
    // 1, yet the MMI is not notified.
    ASSERT_EQ(n.size(), c.notify ? 1u : 0u) << c.name;
    if (c.notify) {
      EXPECT_EQ(n[0].As<t_mms_notify_ind>().v_Size, 5000u);
      EXPECT_EQ(n[0].As<t_mms_notify_ind>().v_MessageClass, c.cls);
    }
  }
}

// Drives DeviceEndAck from a given state and checks the state after it, the one indication that
// may follow and the report.
TEST_F(Notifications, AcknowledgementEndsFollowTheStateTable) {
  enum Ind { NONE, DELETE, END_RETRIEVAL, NOTIFY };
  // In states 22 and 25 a plain failure keeps the state while a cancellation clears it, and
  // END_RETRIEVAL goes out either way. State 12 keeps its state on failure too but still sends
  // DELETE. States 11 and 24 are not expected here: they stay as they are and only a report is
  // made.
  const struct {
    const char* name;
    u8 state, messageStatus;
    V3_ESTATUS status;
    u8 after;
    Ind ind;
    u32 gd;  // level 2, 0 none
  } cases[] = {
      {"10 ok", 10, 0, V3_ENoError, 20, NONE, 0},
      {"10 failed", 10, 0, V3_EWAPDataError, 0, NONE, MMSDAL_GD_END_ACK_FAIL},
      {"11 ok is illegal", 11, 0, V3_ENoError, 11, NONE, MMSDAL_GD_END_ACK},
      {"12 ok", 12, 0, V3_ENoError, 0, DELETE, 0},
      {"12 failed", 12, 0, V3_EWAPDataError, 12, DELETE, 0},
      {"22 ok", 22, 0, V3_ENoError, 0, END_RETRIEVAL, 0},
      {"22 failed, download failed before", 22, 4, V3_EWAPDataError, 22, END_RETRIEVAL, 0},
      {"22 cancelled", 22, 4, V3_ETransactionCancelled, 0, END_RETRIEVAL, 0},
      {"23 ok", 23, 0, V3_ENoError, 0, NOTIFY, 0},
      {"25 failed", 25, 0, V3_EWAPDataError, 25, END_RETRIEVAL, 0},
      {"25 cancelled", 25, 0, V3_ETransactionCancelled, 0, END_RETRIEVAL, 0},
      {"24 ok", 24, 0, V3_ENoError, 24, NONE, MMSDAL_GD_END_ACK_OTHER},
      {"30 failed", 30, 0, V3_EWAPDataError, 0, NONE, MMSDAL_GD_END_ACK_FAIL_OTHER},
  };
  u32 id = 200;
  for (const auto& c : cases) {
    ++id;
    g_Got.clear();
    din3_GdClearReports();
    InTask([&] {
      mms3_98SetReceivingMmsStatus(id, c.state);
      // 777 and 3 are marks: in the NOTIFY case they must come back in the indication, which shows
      // that it is built from the saved data.
      t_mms_notify_save s{id, 777, 128, 0, 3, 0};
      mms3_99SaveNotifyInfo(id, &s);
      if (c.messageStatus != 0) mms3_108SetMmsMessageStatus(id, c.messageStatus);
      DeviceEndAck(id, c.status);
    });
    EXPECT_EQ(mms3_100GetReceivingMmsStatus(id), c.after) << c.name;
    const auto acks = Of(MAPI_MMSDAL_END_ACK_IND);
    // Two indications go out for each call, also in the states that are only reported, and both
    // carry the status unchanged.
    ASSERT_EQ(acks.size(), 2u) << c.name;
    for (const Msg& m : acks) EXPECT_EQ(m.As<t_mms_id_status_ind>().v_EStatus, c.status) << c.name;
    EXPECT_EQ(Of(MAPI_MMSDAL_DELETENOTI_IND).size(), c.ind == DELETE ? 1u : 0u) << c.name;
    EXPECT_EQ(Of(MAPI_MMSDAL_END_RETRIEVAL_IND).size(), c.ind == END_RETRIEVAL ? 1u : 0u) << c.name;
    ASSERT_EQ(Of(MAPI_MMSDAL_NOTIFY_IND).size(), c.ind == NOTIFY ? 1u : 0u) << c.name;
    if (c.ind == NOTIFY) {
      const auto n = Of(MAPI_MMSDAL_NOTIFY_IND)[0].As<t_mms_notify_ind>();
      EXPECT_EQ(n.v_Size, 777u);
      EXPECT_EQ(n.v_MutlitaskingFake, 3);
      // The case stored no message status, so this value comes from the end of the acknowledgement
      // itself.
      EXPECT_EQ(n.v_MmsMessageStatus, MMS_DEFERRED_DOWNLOAD_FAIL);
    }
    if (c.gd != 0) {
      EXPECT_TRUE(HasGd(c.gd, DIN_GD_NON_BLOCKING)) << c.name;
    } else {
      EXPECT_EQ(din3_GdReportCount(), 0u) << c.name;
    }
    // Only "22 failed, download failed before" gets here: while the message keeps its state, the
    // failed acknowledgement must not wipe the older download failure.
    if (c.messageStatus != 0 && c.after != 0) {
      EXPECT_EQ(mms3_109GetMmsMessageStatus(id), c.messageStatus) << c.name;
    }
    // Puts back to 0 any state the case left standing, such as 20 or 22, so that it does not
    // linger in the list during later cases.
    InTask([&] { if (mms3_100GetReceivingMmsStatus(id) != 0) mms3_98SetReceivingMmsStatus(id, 0); });
  }
}

TEST_F(Notifications, BeginStepsAndAFailedImmediateRetrieval) {
  const struct {
    u8 before, afterRetrieval, afterAck;
  } cases[] = {{0, 21, 25}, {10, 20, 22}, {11, 25, 25}};
  u32 id = 300;
  for (const auto& c : cases) {
    ++id;
    InTask([&] {
      if (c.before != 0) mms3_98SetReceivingMmsStatus(id, c.before);
      DeviceBeginRetrieval(id);
    });
    EXPECT_EQ(mms3_100GetReceivingMmsStatus(id), c.afterRetrieval) << int(c.before);
    // A separate run in the task, so that the state between the two steps can be read.
    InTask([&] { DeviceBeginAck(id); });
    EXPECT_EQ(mms3_100GetReceivingMmsStatus(id), c.afterAck) << int(c.before);
  }
  EXPECT_TRUE(HasGd(MMSDAL_GD_BEGIN_RETRIEVAL, DIN_GD_NON_BLOCKING));
  // Nothing was cleared during the loop, so this counts one indication for each case, the one that
  // raised the report included.
  EXPECT_EQ(Of(MAPI_MMSDAL_BEGIN_RETRIEVAL_IND).size(), 3u);
  EXPECT_EQ(Of(MAPI_MMSDAL_BEGIN_ACK_IND).size(), 3u);

  g_Got.clear();
  InTask([&] {
    mms3_98SetReceivingMmsStatus(400, MMS_RETRIEVING_IMMEDIATE);
    DeviceEndRetrieval(400, V3_EWAPDataError);
  });
  // A failed immediate retrieval leaves no state behind; the user learns of it from the general
  // information message, which carries the id and the error.
  EXPECT_EQ(mms3_100GetReceivingMmsStatus(400), 0);
  ASSERT_EQ(Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND).size(), 1u);
  const auto i = Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND)[0].As<t_mms_general_information_ind>();
  EXPECT_EQ(i.v_GeneralInformationType, MMI_AUTO_RETRIEVING_FAIL);
  EXPECT_EQ(i.v_MessageId, 400u);
  EXPECT_EQ(i.v_EStatus, V3_EWAPDataError);
}

TEST_F(Notifications, DeliveryReportCarriesTheRecipientWithoutItsType) {
  const std::vector<u16> to = U("+491234567890/TYPE=PLMN");
  InTask([&] { DeviceNotifyMMSDelivered(55, to.data(), nullptr, 129); });
  // The address is left in a global string and not in the message, so the next report overwrites
  // it. It has to be read before then, as the second call below shows.
  EXPECT_STREQ(ga_GeneralInformationString, "+491234567890");
  ASSERT_EQ(Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND).size(), 1u);
  const auto i = Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND)[0].As<t_mms_general_information_ind>();
  EXPECT_EQ(i.v_GeneralInformationType, MMI_DELIVERY_REPORT);
  EXPECT_EQ(i.v_MessageId, 55u);
  EXPECT_EQ(i.v_EStatus, 129);
  // A long address stops at 51 bytes.
  const std::vector<u16> longTo = U(std::string(70, '7').c_str());
  InTask([&] { DeviceNotifyMMSDelivered(56, longTo.data(), nullptr, 0); });
  EXPECT_EQ(std::string(ga_GeneralInformationString), std::string(51, '7'));
}

// ---- Settings and addresses ---------------------------------------------------------------------

TEST_F(Notifications, SettingsAnswers) {
  MM_S_TIME_STAMP t{};
  // The same t is used throughout, so each call has to write the type afresh: 5 gives no time at
  // all, 4 gives a relative seven days.
  Setting(MMS_BLOCK_SEND, MMS_SEND_VALIDITY, 5);
  DeviceConfigMmsExpiryTime(&t, 1);
  EXPECT_EQ(t.type, ETimestampNull);
  Setting(MMS_BLOCK_SEND, MMS_SEND_VALIDITY, 4);
  DeviceConfigMmsExpiryTime(&t, 1);
  EXPECT_EQ(t.type, ETimestampRelative);
  EXPECT_EQ(t.day, 7);
  Setting(MMS_BLOCK_SEND, MMS_SEND_DELIVERY_AFTER, 0);
  DeviceConfigMmsDeliverTime(&t, 1);
  EXPECT_EQ(t.type, ETimestampNull);
  // The top value means one month, set in the month field and not as a number of days.
  Setting(MMS_BLOCK_SEND, MMS_SEND_DELIVERY_AFTER, 7);
  DeviceConfigMmsDeliverTime(&t, 1);
  EXPECT_EQ(t.type, ETimestampRelative);
  EXPECT_EQ(t.month, 1);
  // The code is 128 plus the setting.
  for (const auto& [setting, code] : {std::pair{0, 128}, {1, 129}, {2, 130}}) {
    Setting(MMS_BLOCK_SEND, MMS_SEND_PRIORITY, static_cast<u8>(setting));
    EXPECT_EQ(DeviceConfigMmsPriority(1), code);
  }
  Setting(MMS_BLOCK_SEND, MMS_SEND_ADDRESS_HIDING, 1);
  EXPECT_EQ(DeviceConfigMmsHideOrigin(), EOptOn);
  Setting(MMS_BLOCK_SEND, MMS_SEND_ADDRESS_HIDING, 0);
  EXPECT_EQ(DeviceConfigMmsHideOrigin(), EOptOff);
  Setting(MMS_BLOCK_RECEIVE, MMS_RECV_REPORT_ALLOWED, 1);
  EXPECT_EQ(DeviceConfigMmsReportsAllowed(), 1);
  Setting(MMS_BLOCK_SEND, MMS_SEND_DELIVERY_REPORT, 1);
  EXPECT_EQ(DeviceConfigMmsDeliverReport(1), 1);
  // Switching on delivery reports must not switch on read replies as well.
  EXPECT_EQ(DeviceConfigMmsReadReply(1), 0);
}

TEST_F(Notifications, DefaultServerIsTheCurrentProfilesUrl) {
  u8* server = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SERVER);
  server[MMS_SERVER_CURRENT] = 2;
  // The profile block has to match the index written above: the base, plus the first MMS profile,
  // plus 2. The cast is needed because the sum is an int.
  u8* profile = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(u16{WAP_BLOCK_PROFILE0} + MMS_FIRST_PROFILE + 2));
  const auto Server = [] {
    MSafeString* s = nullptr;
    EXPECT_EQ(MMS_DeviceConfigDefaultServer(&s), V3_ENoError);
    std::string r = Narrow(s->pString);
    EXPECT_EQ(s->size, 2 * r.size() + 2);
    // The caller owns the string and frees it through the function in its own header. The text was
    // copied before, since s is gone after this.
    s->memHeader.freeFunc(s);
    return r;
  };
  std::memset(profile + WAP_HOME_URL, 0, WAP_HOME_URL_SIZE);
  EXPECT_EQ(Server(), "http://");
  std::strcpy(reinterpret_cast<char*>(profile + WAP_HOME_URL), "http://mmsc.test:8002/mms");
  EXPECT_EQ(Server(), "http://mmsc.test:8002/mms");
  EXPECT_EQ(gs_MMSServerProfile_Index, 2);
  // 7 + 120 = 127 characters, longer than the limit, so the answer must be cut and still be
  // terminated.
  const std::string longUrl = "http://" + std::string(120, 'a');
  std::strcpy(reinterpret_cast<char*>(profile + WAP_HOME_URL), longUrl.c_str());
  EXPECT_EQ(Server(), longUrl.substr(0, MMS_SERVER_URL_MAX));
}

TEST_F(Notifications, NetworkCodesOfTheStoredImsi) {
  // The results hold the digits swapped in pairs, with F filling an odd place: 310 becomes 0x13
  // and 0xF0, so 0x13F0, while the two-digit 01 is just 0x10. The IMSI does not say how long its
  // network code is; 001 01 and 001 001 share a country code and differ in that length.
  const struct {
    std::vector<u8> imsi;
    u16 mcc, mnc;
  } cases[] = {
      {{0x09, 0x10, 0x10, 0x10, 0x32}, 0x00F1, 0x10},    // 001 01
      {{0x09, 0x10, 0x00, 0x11, 0x32}, 0x00F1, 0x00F1},  // 001 001
      {{0x39, 0x01, 0x62, 0xF0}, 0x13F0, 0x62F0},        // 310 260
      {{0x29, 0x26, 0x10, 0x10}, 0x62F2, 0x10},          // 262 01
      {{0x39, 0x20, 0x27, 0x10}, 0x03F2, 0x27F0},        // 302 720
  };
  u8* block = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_IMSI);
  for (const auto& c : cases) {
    // Fills the block first, because the IMSIs differ in length and a shorter one would otherwise
    // be followed by bytes of the one before.
    std::memset(block, 0xFF, 8);
    std::memcpy(block, c.imsi.data(), c.imsi.size());
    u16 mcc = 0, mnc = 0;
    DeviceGetMccAndMnc(&mcc, &mnc);
    EXPECT_EQ(mcc, c.mcc) << std::hex << mcc;
    EXPECT_EQ(mnc, c.mnc) << std::hex << mnc;
  }
}

TEST_F(Notifications, AddressesCompareByWholeEntries) {
  // A comma ends an entry just as the end of the text does, so "123,9" equals "123". Both must end
  // at the same place: "12,3" against "12X" differs in the third character. Two empty addresses do
  // not count as equal.
  const struct {
    const char *a, *b;
    bool equal;
  } cases[] = {{"123", "123", true},  {"123", "1234", false}, {"1234", "123", false}, {"12", "13", false},
               {"", "", false},       {"123,9", "123", true}, {"123", "123,456", true}, {"12,3", "12X", false}};
  for (const auto& c : cases)
    EXPECT_EQ(DeviceCompareAddresses(U(c.a).data(), U(c.b).data()), c.equal ? 1 : 0) << c.a << " / " << c.b;
}

// ---- Transport glue -----------------------------------------------------------------------------

TEST_F(Notifications, RequestsOnTheWapTransportFailAndHttpReachesTheClient) {
  mmsnet3_7UtilSetTransportProtocol(0);
  // Cleared by hand so that the checks below can tell whether a request touched the HTTP client.
  gv_InterfaceInitialised = false;
  MDword h = 0;
  EXPECT_EQ(DevicePostRequest(&h, "http://mmsc/", "application/vnd.wap.mms-message", 100), V3_ENotSupported);
  EXPECT_EQ(DeviceGetRequest(&h, "http://mmsc/x"), V3_ENotSupported);
  EXPECT_FALSE(gv_InterfaceInitialised) << "no HTTP activity on the WAP transport";
  mmsnet3_7UtilSetTransportProtocol(1);
  // The client's own check of the URL answers.
  EXPECT_EQ(DeviceGetRequest(&h, "ftp://mmsc/x"), V3_EBadArgument);
  // The refused URL was enough to start the interface, so the request did get past the choice of
  // transport, and no network was needed to show it.
  EXPECT_TRUE(gv_InterfaceInitialised);
}

}  // namespace
