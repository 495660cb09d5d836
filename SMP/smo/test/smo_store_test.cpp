// The organiser store in its task with the file service and the area
// manager on the flash file system, a clock in the driver's place:
// loading, saves, reads, deletes, alarms, clock changes and shut-down.
#include <map>
#include <set>

#include "accessi.h"
#include "charset.h"
#include "hcl.h"
#include "imc.h"
#include "meatest.h"
#include "smo.h"
#include "smpb.h"

// Drives the store purely by messages and judges it by the messages recorded in g_Got and the
// files left under /app/so. Card files that a test needs at start-up are written before Load,
// which plays the SIM card indication and brings the store to its ready state. After that each
// request helper goes through Ask, which empties g_Got, sends the request and leaves the replies
// to be picked out by operation. Results must therefore be copied out before the next helper call.
// The time the store sees comes from g_Now, which tests move by hand and which keeps its value
// until set again.
extern const t_OperationDescriptor ar_smo_Init[];
extern const t_OperationDescriptor ar_smo_Ready[];
extern const t_OperationDescriptor a_smo_ShutDown[];

namespace {

using meatest::g_Got;
using meatest::Msg;
using meatest::Of;
using D = t_gda_DateBitField;
// Hour and minute default to zero, so At(2004, 6, 1) is midnight at the start of 1 June.
D At(u32 y, u32 m, u32 d, u32 h = 0, u32 mi = 0) { return gda_MakeDate(y, m, d, h, mi); }
// Fixed-width text lets the tests compare dates as strings and show them readably in a failure. A
// result such as "2004-05-03 09:45" takes 16 characters and its terminator, well inside the
// buffer.
std::string Str(D d) {
  char b[32];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u", d.Year(), d.Month(), d.Day(), d.Hour(), d.Minutes());
  return b;
}

// The clock's place: the time asked for is g_Now, unless held.
D g_Now;
// While this is set a time request is recorded but not answered, which keeps the store waiting in
// the middle of an operation. SetUp clears it for each test.
bool g_HoldClock;
// Records what arrives before looking at it, so alarm set-up and delete requests, which get no
// reply here, can still be found by Programmed.
const t_OperationDescriptor* Clock(t_RtkObject* o) {
  meatest::Record(o);
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_CLK_TIME_DATE_REQ && !g_HoldClock) {
    t_clk_MobiTimeDateCnf c{};
    c.s_DateTime = g_Now;
    // Receiver and transmitter are swapped, so the answer returns to the very process and instance
    // that asked.
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, MOBI_CLK_TIME_DATE_CNF, c);
  }
  return nullptr;
}

// Builds a valid plain card that tests then bend. The LUID stays 0, so a test that writes the card
// with PutCard sets it first, while a create through Save gets its LUID from the store. The flags
// argument carries both the flag bits and the repeat period, as in SMO_FLAG_REMINDER |
// SMO_PERIOD_DAILY.
t_smo_CardRecord Card(u8 type, D start, D end, u8 flags = 0, u8 days = 0) {
  t_smo_CardRecord c;
  // Clears the whole record, so fields not set below, such as the priority and the anticipation
  // time, are zero and two cards built alike start out alike.
  std::memset(&c, 0, sizeof c);
  c.v_CardType = type;
  c.s_StartDateTime = start;
  c.s_EndDateTime = end;
  c.s_OriginDate = smo_MakeDate(start.Year(), start.Month(), start.Day());
  // The end of the series lies far ahead, so a repeating card does not run out during a test
  // unless the test shortens it.
  c.s_RepeatUntil = smo_MakeDate(2098, 12, 31);
  c.s_CardInfo = {flags, days};
  c.a_text[0] = 2, c.a_text[1] = 'h', c.a_text[2] = 'i';
  return c;
}

class Store : public meatest::AreaTest {
 protected:
  void SetUp() override {
    upv5_11InitUCSHashTable();
    // The store runs for real here, so it is taken off the list of recorded processes. The erase
    // needs PROCESS_SMO to be in that list.
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_SMO));
    // The clock's state is reset before the tasks start, so a time request during start-up already
    // gets 3 May 2004 08:00 and nothing is left over from the test before.
    g_Now = At(2004, 5, 3, 8);
    g_HoldClock = false;
    imc5_00ResetSyncInfo(1);
    AreaTest::SetUp();
    Start();
  }
  void HostReal() override {
    real_ = {PROCESS_SMO, PROCESS_CLK};
    rtktest_HostFunction(PROCESS_CLK, Clock);
    // The store begins in its initial state table; it is Load that takes it to ar_smo_Ready.
    rtktest_HostProcess(PROCESS_SMO, ar_smo_Init);
    smc0_0Init();
    smo2_00InitInstance();
  }
  static void Load() {
    // Unlike Ask this does not empty g_Got, so a test that checks what the load itself sends
    // clears the list first.
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SMO), APPI_ACC_SIM_CARD_IN_IND);
    Run();
  }
  template <typename T>
  static void Ask(t_OperationType op, const T& body, u8 vp_From = PROCESS_MMI) {
    // Emptying the list first means a later Of() sees just the messages caused by this request.
    // Anything still wanted from the previous request has to be copied out before.
    g_Got.clear();
    Send(vp_From, PROCESS_SMO, op, body);
  }
  struct Answer {
    // A position in the index or a LUID, depending on the research type of the request: a first
    // card saved with type 0 answers 0, one saved with type 1 answers its own LUID.
    u16 id;
    u8 cause;  // 0 confirmed, 0xEE no answer
    // Filled from a save or read confirmation; after a refusal or a delete it is an empty record
    // and must not be compared.
    t_smo_CardRecord card;
  };
  // An id of SMO_NONE creates a card, any other id modifies the card it names, by position for
  // research 0 and by LUID for research 1.
  static Answer Save(const t_smo_CardRecord& c, u16 id = SMO_NONE, u8 research = 0, u8 from = PROCESS_MMI) {
    t_smo_MapiSaveReq r{};
    r.s_CardRecord = c;
    r.v_CardId = id;
    r.v_ResearchType = research;
    Ask(MAPI_SMO_SAVE_REQ, r, from);
    if (!Of(MAPI_SMO_SAVE_CNF).empty()) {
      const auto a = Of(MAPI_SMO_SAVE_CNF)[0].As<t_smo_MapiSaveCnf>();
      return {a.v_CardId, 0, a.s_CardRecord};
    }
    // Both silence and more than one error end up as 0xEE, so a doubled refusal cannot pass for a
    // proper one.
    if (Of(MAPI_SMO_SAVE_ERR).size() != 1) return {0, 0xEE, {}};
    const auto e = Of(MAPI_SMO_SAVE_ERR)[0].As<t_smo_MapiSaveErr>();
    EXPECT_EQ(e.v_CauseSelect, SMO_CAUSE_SELECT);
    return {e.v_CardId, e.v_Cause, {}};
  }
  // The tests use research 0 for a position, 1 for a LUID, 2 and 3 for the occurrence of a series
  // before and after the date, and 4 and 5 for the previous and next card or event. An empty date
  // leaves the date out of the search.
  static Answer Read(u8 research, u16 id, D date = {}, u8 mask = SMO_TYPES_ALL, u8 param = 0) {
    t_smo_MapiReadReq r{};
    r.s_DateTime = date;
    r.v_CardId = id;
    r.v_CardType = mask;
    r.v_ResearchType = research;
    r.v_ResearchParam = param;
    Ask(MAPI_SMO_READ_REQ, r);
    if (!Of(MAPI_SMO_READ_CNF).empty()) {
      const auto a = Of(MAPI_SMO_READ_CNF)[0].As<t_smo_MapiReadCnf>();
      return {a.v_CardId, 0, a.s_CardRecord};
    }
    if (Of(MAPI_SMO_READ_ERR).size() != 1) return {0, 0xEE, {}};
    return {0, Of(MAPI_SMO_READ_ERR)[0].As<t_smo_MapiReadErr>().v_Cause, {}};
  }
  // With an id one card is deleted; with SMO_NONE the date and the type mask choose the cards, and
  // an empty date takes every card of the mask.
  static Answer Delete(D date, u16 id, u8 mask, u8 research = 0) {
    t_smo_MapiDeleteReq r{};
    r.s_DateTime = date;
    r.v_CardId = id;
    r.v_CardType = mask;
    r.v_ResearchType = research;
    Ask(MAPI_SMO_DELETE_REQ, r);
    if (!Of(MAPI_SMO_DELETE_CNF).empty()) return {Of(MAPI_SMO_DELETE_CNF)[0].As<t_smo_MapiDeleteCnf>().v_CardId, 0, {}};
    if (Of(MAPI_SMO_DELETE_ERR).size() != 1) return {0, 0xEE, {}};
    return {0, Of(MAPI_SMO_DELETE_ERR)[0].As<t_smo_MapiDeleteErr>().v_Cause, {}};
  }
  // The tests use research 7 with param 1 to count cards whose alarm is still set, and research 8
  // with param 1 to count those waiting for display.
  static t_smo_MapiListStatusCnf Counts(u8 mask = SMO_TYPES_ALL, u8 research = 0, u8 param = 0) {
    t_smo_MapiListStatusReq r{};
    r.v_CardType = mask;
    r.v_ResearchType = research;
    r.v_ResearchParam = param;
    Ask(MAPI_SMO_LIST_STATUS_REQ, r);
    EXPECT_EQ(Of(MAPI_SMO_LIST_STATUS_CNF).size(), 1u);
    // The expectation above does not stop the test, so a missing answer yields zero counts instead
    // of an access to an empty list.
    return Of(MAPI_SMO_LIST_STATUS_CNF).empty() ? t_smo_MapiListStatusCnf{}
                                                : Of(MAPI_SMO_LIST_STATUS_CNF)[0].As<t_smo_MapiListStatusCnf>();
  }
  // The clock's alarm as the store last set it ("" when deleted, "-" when
  // untouched since the last request).
  static std::string Programmed() {
    // Messages are taken in the order recorded and the last one wins: a delete followed by a
    // set-up gives the new time. As it reads g_Got, it must be called before another request
    // empties the list.
    std::string s = "-";
    for (const Msg& m : g_Got) {
      if (m.op == MOBI_CLK_ALARM_SETUP_REQ) s = Str(m.As<t_clk_MobiAlarmSetupReq>().s_DateTime);
      if (m.op == MOBI_CLK_ALARM_DEL_REQ) s = "";
    }
    return s;
  }
  // The alarm fires at the programmed minute.
  static u8 Fire(D at) {
    // The time moves first, so that a time request made while the alarm is handled gets the
    // alarm's own minute. It stays there for the rest of the test.
    g_Now = at;
    Ask(MOBI_CLK_ALARM_EVENT_IND, t_MsgHeader{}, PROCESS_CLK);
    // Cards due together share one indication, so the result is a mask of card types, and 0 means
    // that nothing was reported.
    return Of(MAPI_SMO_ALARM_IND).empty() ? 0 : Of(MAPI_SMO_ALARM_IND)[0].As<t_smo_MapiAlarmInd>().v_CardType;
  }
  // Turns a plain name into the form it has on the file system, by way of UCS2, so test files are
  // found under the same names as the store's own.
  static std::string Stored(const std::string& name) {
    const std::vector<u16> n = meatest::Name(name);
    u8* p = nullptr;
    strCF_CnvUcs2ToPosix(n.data(), &p);
    // The converter hands over a memory block that the caller releases, so the text is copied out
    // before the release.
    std::string s(reinterpret_cast<char*>(p));
    RtkReleaseMemory(p);
    return s;
  }
  // Writes a card file behind the store's back, using the store's own conversion and packing, as
  // if an earlier run had left it. No check is made here, which is what lets tests plant cards
  // that the load has to reject.
  static void PutCard(const t_smo_CardRecord& c, const std::string& name) {
    t_smo_FmmRecord f;
    smo2_10MapiToFmm(&c, &f);
    u8 b[SMO_FILE_MAX];
    const u16 n = smo2_12Pack(&f, b);
    // The length is passed explicitly because the packed bytes may contain zeros.
    Put("/app/so/" + Stored(name), std::string(reinterpret_cast<char*>(b), n));
  }
  static std::string GetCard(u16 luid) { return Get("/app/so/" + Stored(std::to_string(luid) + ".vcs")); }
};

TEST_F(Store, LoadsSoundFilesAndSkipsCorruptOnes) {
  // Before the load the counts are refused.
  t_smo_MapiListStatusReq q{};
  q.v_CardType = SMO_TYPES_ALL;
  // Sent by hand because Counts expects a confirmation, and here a refusal is the right answer.
  Ask(MAPI_SMO_LIST_STATUS_REQ, q, PROCESS_IRMC);
  ASSERT_EQ(Of(MAPI_SMO_LIST_STATUS_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_LIST_STATUS_ERR)[0].As<t_smo_MapiListStatusErr>().v_Cause, SMO_CAUSE_OTHER);
  EXPECT_EQ(Of(MAPI_SMO_LIST_STATUS_ERR)[0].to, PROCESS_IRMC);

  t_smo_CardRecord a = Card(SMO_CARD_MEETING, At(2004, 5, 4, 10), At(2004, 5, 4, 11));
  a.v_Luid = 5;
  PutCard(a, "5.vcs");
  t_smo_CardRecord t = Card(SMO_CARD_TO_DO, At(2004, 5, 1, 9), At(2004, 5, 1, 9));
  t.v_Luid = 9;
  PutCard(t, "9.vcs");
  t_smo_CardRecord w = Card(SMO_CARD_MEETING, At(2004, 5, 4, 10), At(2004, 5, 4, 11), SMO_PERIOD_WEEKLY, 0);
  w.v_Luid = 11;
  PutCard(w, "11.vcs");  // weekly without a day
  // The record says LUID 13 while the file is called 15.vcs, so its contents are sound and just
  // the mismatch can reject it.
  t.v_Luid = 13;
  PutCard(t, "15.vcs");                       // named after another LUID
  Put("/app/so/" + Stored("17.vcs"), "SMX");  // not a card
  // Has the three opening letters of a real card file, so it gets past a check on those and has to
  // be rejected for what follows.
  Put("/app/so/" + Stored("19.vcs"), std::string("SMO") + std::string(60, '\xFF'));
  Load();
  // Four bad files do not keep the store from becoming ready.
  EXPECT_EQ(State(PROCESS_SMO), ar_smo_Ready);
  const auto c = Counts();
  EXPECT_EQ(c.v_CardNb, 2);
  EXPECT_EQ(c.a_ListSize[smo2_03TypeSlot(SMO_CARD_MEETING)], 1);
  EXPECT_EQ(c.a_ListSize[smo2_03TypeSlot(SMO_CARD_TO_DO)], 1);
  // The last LUID is the largest loaded, sent to the synchronisation.
  Ask(MAPI_SMO_LAST_LUID_USED_REQ, t_upv_AppiMsgHeader{}, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMO_LAST_LUID_USED_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_LAST_LUID_USED_CNF)[0].to, PROCESS_IRMC);
  // The skipped files carry higher numbers, 11 to 19, and must not raise this value; 9 comes from
  // the to-do that was accepted.
  EXPECT_EQ(Of(MAPI_SMO_LAST_LUID_USED_CNF)[0].As<t_smo_MapiLastLuidUsedCnf>().v_LastLuidUsed, 9);
  // Schedule section before the to-dos before the others.
  EXPECT_EQ(Read(0, 0).card.v_Luid, 9);
  EXPECT_EQ(Read(0, 1).card.v_Luid, 5);
}

// Messages as sent: operation, sender and receiver (process, instance).
struct Sent {
  t_OperationType op;
  u8 from, from_instance, to, to_instance;
};
// Kept at file level because the trace function captures nothing and so has no other place to
// write to.
std::vector<Sent> g_Sent;

// Follows the load through a trace of the messages sent: instance 0 starts instance 1, which asks
// for the application path and, when done, hands back to instance 0.
TEST_F(Store, InstanceOneLoadsAndReportsToInstanceZero) {
  t_smo_CardRecord a = Card(SMO_CARD_MEETING, At(2004, 5, 4, 10), At(2004, 5, 4, 11));
  a.v_Luid = 5;
  PutCard(a, "5.vcs");
  g_Sent.clear();
  p_RtkProcessTracePoint2 = [](t_MsgHeader* m) {
    g_Sent.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityInstance(m->s_Transmitter),
                      rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver)});
  };
  Load();
  // Taken out straight after the load, so the list holds the load's messages and later tests are
  // not traced.
  p_RtkProcessTracePoint2 = nullptr;
  int paths = 0, start = 0, hand_over = 0;
  for (const Sent& m : g_Sent) {
    // The trace sees messages of other processes too, which would upset the counts below.
    if (m.from != PROCESS_SMO) continue;
    if (m.op == MAPI_MEA_GET_APPLICATION_PATH_REQ) {
      ++paths;
      EXPECT_EQ(m.from_instance, 1);
    }
    if (m.op == MOBI_FMM_MGF_INIT_REQ) {
      ++start;
      EXPECT_EQ(m.from_instance, 0);
      EXPECT_EQ(m.to_instance, 1);
    }
    if (m.op == MOBI_FMM_MGF_INIT_CNF) {
      ++hand_over;
      EXPECT_EQ(m.from_instance, 1);
      EXPECT_EQ(m.to_instance, 0);
    }
  }
  EXPECT_EQ(paths, 1);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(hand_over, 1);
  EXPECT_EQ(State(PROCESS_SMO), ar_smo_Ready);
  EXPECT_EQ(Counts().v_CardNb, 1);
}

TEST_F(Store, SavesReadsAndRefusals) {
  Load();
  const Answer a = Save(Card(SMO_CARD_MEETING, At(2004, 5, 4, 10), At(2004, 5, 4, 11)));
  ASSERT_EQ(a.cause, 0);
  // Research 0 answers with the position, and the first card of an empty store is at 0.
  EXPECT_EQ(a.id, 0);
  const u16 luid = a.card.v_Luid;
  EXPECT_EQ(luid % 2, 1) << "organiser LUIDs are odd";
  ASSERT_EQ(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND).size(), 1u);
  const auto ch = Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND)[0].As<t_smo_MapiSynchroChangeRecordInd>();
  EXPECT_EQ(ch.v_CardId, luid);
  EXPECT_EQ(ch.v_Change, SMO_CHANGE_CREATED);
  EXPECT_EQ(Of(MAPI_SMO_LIST_STATUS_IND).size(), 1u);
  EXPECT_EQ(GetCard(luid).substr(0, 3), "SMO");
  // A second card by LUID from the synchronisation: no change reported.
  const Answer b = Save(Card(SMO_CARD_SCHEDULE, At(2004, 5, 5, 10), At(2004, 5, 5, 10), 0), SMO_NONE, 1, PROCESS_IRMC);
  ASSERT_EQ(b.cause, 0);
  EXPECT_EQ(b.id, b.card.v_Luid);
  EXPECT_NE(b.id, luid);
  // The synchronisation made this change itself, so it is not told about it, unlike the create
  // from the MMI above.
  EXPECT_TRUE(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND).empty());
  // Modify by position: the schedule card is first in the index.
  t_smo_CardRecord m = Card(SMO_CARD_MEETING, At(2004, 5, 6, 10), At(2004, 5, 6, 12));
  // The schedule card pushed the meeting from position 0 to 1. The modify replaces the contents
  // and keeps the LUID, which the read by LUID below confirms.
  const Answer mod = Save(m, 1);
  ASSERT_EQ(mod.cause, 0);
  EXPECT_EQ(mod.card.v_Luid, luid);
  EXPECT_EQ(Read(1, luid).card.s_StartDateTime.Value(), At(2004, 5, 6, 10).Value());

  struct Row {
    const char* what;
    t_smo_CardRecord c;
    u16 id;
    u8 research, cause;
  } rows[] = {
      {"position 350", m, 350, 0, SMO_CAUSE_REFUSED},
      {"position not used", m, 7, 0, SMO_CAUSE_NOT_FOUND},
      {"unknown LUID", m, 999, 1, SMO_CAUSE_NOT_FOUND},
      {"end before start", Card(SMO_CARD_MEETING, At(2004, 5, 6, 10), At(2004, 5, 6, 9)), SMO_NONE, 0,
       SMO_CAUSE_REFUSED},
      {"weekly without days", Card(SMO_CARD_MEETING, At(2004, 5, 6, 10), At(2004, 5, 6, 11), SMO_PERIOD_WEEKLY),
       SMO_NONE, 0, SMO_CAUSE_REFUSED},
  };
  // Position 350 is refused outright, whereas 7 is a possible position that is simply unused while
  // two cards are stored.
  for (const Row& r : rows) EXPECT_EQ(Save(r.c, r.id, r.research).cause, r.cause) << r.what;
  // None of the refused saves may have added or removed a card.
  EXPECT_EQ(Counts().v_CardNb, 2);

  // At this point position 0 is the schedule card of 5 May 10:00 and position 1 the meeting of 6
  // May 10:00 to 12:00. Searching forward from 5 May 11:00 passes the first and gives the second;
  // searching forward from 6 May 11:00 still gives the meeting because it is running.
  struct ReadRow {
    const char* what;
    u8 research;
    u16 id;
    D date;
    u8 mask;
    u8 cause;
    u16 luid;
  } reads[] = {
      {"position", 0, 0, {}, 0xFF, 0, b.id},
      {"position at its start", 0, 1, At(2004, 5, 6, 10), 0xFF, 0, luid},
      {"position at another minute", 0, 1, At(2004, 5, 6, 11), 0xFF, SMO_CAUSE_NOT_FOUND, 0},
      {"LUID", 1, luid, {}, 0xFF, 0, luid},
      {"first card", 5, SMO_NONE, {}, 0xFF, 0, b.id},
      {"card after position 0", 5, 0, {}, 0xFF, 0, luid},
      {"first meeting", 5, SMO_NONE, {}, SMO_CARD_MEETING, 0, luid},
      {"event after a date", 5, SMO_NONE, At(2004, 5, 5, 11), 0xFF, 0, luid},
      {"running event", 5, SMO_NONE, At(2004, 5, 6, 11), 0xFF, 0, luid},
      {"event before a date", 4, SMO_NONE, At(2004, 5, 6, 9), 0xFF, 0, b.id},
      {"after 2099", 5, SMO_NONE, At(2099, 1, 1), 0xFF, SMO_CAUSE_NOT_FOUND, 0},
      {"nothing after", 5, SMO_NONE, At(2004, 6, 1), 0xFF, SMO_CAUSE_NOT_FOUND, 0},
  };
  for (const ReadRow& r : reads) {
    const Answer x = Read(r.research, r.id, r.date, r.mask);
    EXPECT_EQ(x.cause, r.cause) << r.what;
    if (r.cause == 0) {
      EXPECT_EQ(x.card.v_Luid, r.luid) << r.what;
    }
  }
}

// On 7 May at 12:00 that day's occurrence, 10:00 to 11:00, is over, so the next one is on 8 May
// and the previous one on 7 May. Start and end move together, which keeps the length of one hour.
TEST_F(Store, ReadOfADailyCardMovesItToTheOccurrence) {
  Load();
  ASSERT_EQ(Save(Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_PERIOD_DAILY)).cause, 0);
  const Answer r = Read(3, 0, At(2004, 5, 7, 12));
  ASSERT_EQ(r.cause, 0);
  EXPECT_EQ(Str(r.card.s_StartDateTime), "2004-05-08 10:00");
  EXPECT_EQ(Str(r.card.s_EndDateTime), "2004-05-08 11:00");
  const Answer p = Read(2, 0, At(2004, 5, 7, 12));
  EXPECT_EQ(Str(p.card.s_StartDateTime), "2004-05-07 10:00");
  EXPECT_EQ(Read(2, 0, At(2004, 5, 1, 12)).cause, SMO_CAUSE_NOT_FOUND) << "before the series";
}

// A create refused as full: no file request, no file more in the directory.
void ExpectFullWithoutFiles(int vp_FilesBefore) {
  // This function stands outside Store and cannot reach its protected helpers, so it clears the
  // list and sends the request itself.
  g_Got.clear();
  t_smo_MapiSaveReq r{};
  r.s_CardRecord = Card(SMO_CARD_TO_DO, At(2004, 5, 3, 10), At(2004, 5, 3, 10));
  r.v_CardId = SMO_NONE;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMO), MAPI_SMO_SAVE_REQ, r);
  rtktest_RunFor(100'000'000);
  ASSERT_EQ(Of(MAPI_SMO_SAVE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_SAVE_ERR)[0].As<t_smo_MapiSaveErr>().v_Cause, SMO_CAUSE_FULL);
  EXPECT_EQ(Of(MAPI_SMO_SAVE_ERR)[0].As<t_smo_MapiSaveErr>().v_CardId, SMO_NONE);
  t_gfl_DIR* d = gfl04_02Opendir("/app/so");
  // A failed assertion leaves this function alone, not the calling test; here it also keeps a null
  // directory away from the loop.
  ASSERT_NE(d, nullptr);
  int n = 0;
  while (gfl04_03Readdir(d) != nullptr) ++n;
  gfl04_01Closedir(d);
  // The caller gives the number of card files it put there: 0 when other stores filled the table,
  // SMO_MAX_CARDS when the cards themselves did.
  EXPECT_EQ(n, vp_FilesBefore);
}

TEST_F(Store, FullTableRefusesWithoutTouchingFiles) {
  Load();
  // The shared table filled by other stores' lines.
  t_smc_TableLine l;
  std::memset(&l, 0, sizeof l);
  // Starts at 2 and goes up by 2, so the foreign lines have even LUIDs and cannot be mistaken for
  // organiser cards, whose LUIDs are odd.
  l.v_LUID = 2;
  // A create returns 0 on success, so the loop ends at the first line the table refuses, whatever
  // its size.
  for (u16 line; !smc0_1CreateSPCT(&l, &line);) l.v_LUID = static_cast<u16>(l.v_LUID + 2);
  ExpectFullWithoutFiles(0);
}

TEST_F(Store, ThreeHundredTwoCardsRefuseTheNext) {
  for (u16 i = 0; i < SMO_MAX_CARDS; ++i) {
    // Starts are spread over 1 to 28 May while the end stays at 1 May. For a to-do this is
    // accepted, though a meeting ending before it starts is refused.
    t_smo_CardRecord c = Card(SMO_CARD_TO_DO, At(2004, 5, 1 + i % 28, 10), At(2004, 5, 1, 10));
    // Gives the odd LUIDs 1, 3, 5 and so on, each matching its file name as the load requires.
    c.v_Luid = static_cast<u16>(2 * i + 1);
    PutCard(c, std::to_string(c.v_Luid) + ".vcs");
  }
  Load();
  EXPECT_EQ(Counts().v_CardNb, SMO_MAX_CARDS);
  ExpectFullWithoutFiles(SMO_MAX_CARDS);
}

TEST_F(Store, Deletes) {
  Load();
  std::vector<u16> luids;
  const D days[] = {At(2004, 5, 1, 10), At(2004, 5, 2, 10), At(2004, 5, 9, 10)};
  for (D s : days) luids.push_back(Save(Card(SMO_CARD_MEETING, s, s)).card.v_Luid);
  const u16 daily = Save(Card(SMO_CARD_SCHEDULE, At(2004, 5, 1, 10), At(2004, 5, 1, 11), SMO_PERIOD_DAILY)).card.v_Luid;
  const u16 todo = Save(Card(SMO_CARD_TO_DO, At(2004, 5, 1, 8), At(2004, 5, 1, 8))).card.v_Luid;
  EXPECT_EQ(Delete({}, SMO_NONE, 0).cause, SMO_CAUSE_NOT_FOUND) << "empty mask";
  // Five cards are stored, so position 40 is empty.
  EXPECT_EQ(Delete({}, 40, 0xFF).cause, SMO_CAUSE_NOT_FOUND);
  // One card by LUID (case 2).
  const Answer one = Delete({}, todo, 0, 1);
  EXPECT_EQ(one.cause, 0);
  EXPECT_EQ(one.id, todo);
  EXPECT_EQ(GetCard(todo), "<none>");
  ASSERT_EQ(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND)[0].As<t_smo_MapiSynchroChangeRecordInd>().v_CardId, todo);
  EXPECT_EQ(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND)[0].As<t_smo_MapiSynchroChangeRecordInd>().v_Change,
            SMO_CHANGE_DELETED);
  // Events that ended by 5 May 12:00 (case 3): two meetings deleted, the
  // daily series trimmed to 6 May.
  const Answer past = Delete(At(2004, 5, 5, 12), SMO_NONE, 0xFF);
  EXPECT_EQ(past.cause, 0);
  EXPECT_EQ(past.id, SMO_NONE);
  EXPECT_EQ(GetCard(luids[0]), "<none>");
  EXPECT_EQ(GetCard(luids[1]), "<none>");
  // The meeting of 9 May lies after the given date and stays.
  EXPECT_NE(GetCard(luids[2]), "<none>");
  ASSERT_EQ(Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND).size(), 1u);
  const auto l = Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND)[0].As<t_smo_MapiSynchroChangeRecordListInd>();
  std::map<u16, u8> got;
  // A list shorter than SMO_CHANGE_LIST is closed by SMO_NONE, while a full one has no end mark,
  // hence both conditions. The map makes the comparison independent of the order of reporting.
  for (int i = 0; i < SMO_CHANGE_LIST && l.a_LuidList[i] != SMO_NONE; ++i) got[l.a_LuidList[i]] = l.a_ChangeList[i];
  EXPECT_EQ(got, (std::map<u16, u8>{
                     {luids[0], SMO_CHANGE_DELETED}, {luids[1], SMO_CHANGE_DELETED}, {daily, SMO_CHANGE_MODIFIED}}));
  const Answer d = Read(1, daily);
  // The occurrence of 5 May ended at 11:00, before the given 12:00, so the first one kept is that
  // of 6 May. The origin date moves with the start.
  EXPECT_EQ(Str(d.card.s_StartDateTime), "2004-05-06 10:00");
  EXPECT_EQ(d.card.s_OriginDate, smo_MakeDate(2004, 5, 6));
  // Everything (case 1): 2 cards and 33 more, every LUID reported, thirty
  // a message.
  for (int i = 0; i < 33; ++i)
    ASSERT_EQ(Save(Card(SMO_CARD_TO_DO, At(2004, 6, 1 + i % 28, 9), At(2004, 6, 1, 9))).cause, 0);
  EXPECT_EQ(Delete({}, SMO_NONE, 0xFF).cause, 0);
  // The messages must be copied here, since Counts below empties g_Got.
  const auto lists = Of(MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND);
  EXPECT_EQ(Counts().v_CardNb, 0);
  ASSERT_EQ(lists.size(), 2u);
  std::set<u16> all;
  for (const Msg& m : lists) {
    const auto x = m.As<t_smo_MapiSynchroChangeRecordListInd>();
    for (int i = 0; i < SMO_CHANGE_LIST && x.a_LuidList[i] != SMO_NONE; ++i) all.insert(x.a_LuidList[i]);
  }
  // 2 cards and 33 to-dos make 35 LUIDs, thirty in the first message and five in the second. The
  // set drops duplicates, so a LUID reported twice in place of another would show.
  EXPECT_EQ(all.size(), 35u);
}

TEST_F(Store, AlarmsFireAndMoveOn) {
  Load();
  // Earlier than the first alarm at 07:45, so the three reminders still lie ahead when the cards
  // are saved.
  g_Now = At(2004, 5, 3, 7);
  // Two cards alarmed at 09:45; a daily card alarmed 15 minutes before 08:00.
  t_smo_CardRecord m = Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_FLAG_REMINDER);
  m.s_AnticipateTime = {SMO_ANT_MINUTES, 15};
  t_smo_CardRecord t = Card(SMO_CARD_TO_DO, At(2004, 5, 3, 9, 45), At(2004, 5, 3, 9, 45), SMO_FLAG_REMINDER);
  t_smo_CardRecord d =
      Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 8), At(2004, 5, 3, 8, 30), SMO_FLAG_REMINDER | SMO_PERIOD_DAILY);
  d.s_AnticipateTime = {SMO_ANT_MINUTES, 15};
  // The series has just two occurrences, 3 and 4 May, so its second alarm is its last.
  d.s_RepeatUntil = smo_MakeDate(2004, 5, 4);
  ASSERT_EQ(Save(m).cause, 0);
  EXPECT_EQ(Programmed(), "2004-05-03 09:45");
  ASSERT_EQ(Save(t).cause, 0);
  EXPECT_EQ(Programmed(), "2004-05-03 09:45") << "same minute: the to-do, first in the index";
  ASSERT_EQ(Save(d).cause, 0);
  EXPECT_EQ(Programmed(), "2004-05-03 07:45");

  EXPECT_EQ(Fire(At(2004, 5, 3, 7, 45)), SMO_CARD_SCHEDULE);
  // The series next rings on 4 May at 07:45, so the two cards of 09:45 today come first.
  EXPECT_EQ(Programmed(), "2004-05-03 09:45");
  EXPECT_EQ(Str(Read(0, 0).card.s_StartDateTime), "2004-05-04 08:00") << "moved to the next day";
  // Both cards due at 09:45 in one indication.
  EXPECT_EQ(Fire(At(2004, 5, 3, 9, 45)), SMO_CARD_MEETING | SMO_CARD_TO_DO);
  EXPECT_EQ(Programmed(), "2004-05-04 07:45");
  const auto waiting = Counts(0xFF, 8, 1);
  // Reporting a card does not end its wait for display: the schedule card from 07:45 still counts
  // beside the two just fired.
  EXPECT_EQ(waiting.v_CardNb, 3);
  EXPECT_EQ(Counts(0xFF, 7, 1).v_CardNb, 1) << "only the series keeps an alarm";
  // Cleared displays are not reported again; a second clear is refused.
  // Index: schedule 0, to-do 1, meeting 2.
  for (u16 pos : {0, 2}) {
    t_smo_MapiUpdateDisplayStatusReq u{};
    u.v_CardId = pos;
    Ask(MAPI_SMO_UPDATE_DISPLAY_STATUS_REQ, u);
    EXPECT_EQ(Of(MAPI_SMO_UPDATE_DISPLAY_STATUS_CNF).size(), 1u) << pos;
  }
  t_smo_MapiUpdateDisplayStatusReq u{};
  // The zeroed request names position 0, whose display was cleared in the loop above.
  Ask(MAPI_SMO_UPDATE_DISPLAY_STATUS_REQ, u);
  ASSERT_EQ(Of(MAPI_SMO_UPDATE_DISPLAY_STATUS_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_UPDATE_DISPLAY_STATUS_ERR)[0].As<t_smo_MapiUpdateDisplayStatusErr>().v_Cause, SMO_CAUSE_STATE);
  // The series' last occurrence: no alarm is left to program; the to-do
  // still waits for display and is reported again.
  EXPECT_EQ(Fire(At(2004, 5, 4, 7, 45)), SMO_CARD_SCHEDULE | SMO_CARD_TO_DO);
  // The dash means that neither a set-up nor a delete was sent to the clock, which differs from an
  // alarm that was deleted.
  EXPECT_EQ(Programmed(), "-");
  EXPECT_EQ(Str(Read(0, 0).card.s_StartDateTime), "2004-05-04 08:00");
  EXPECT_EQ(Counts(0xFF, 7, 1).v_CardNb, 0);
}

TEST_F(Store, AnticipationSurvivesARestart) {
  // A card written by an earlier run: reminder two weeks ahead.
  t_smo_CardRecord c =
      Card(SMO_CARD_MEETING, At(2004, 6, 20, 10), At(2004, 6, 20, 11), SMO_FLAG_REMINDER | SMO_FLAG_ALARM);
  // Two weeks before 20 June 10:00 is 6 June 10:00, still ahead of the clock's 1 June 12:00, so
  // the load has to program it.
  c.s_AnticipateTime = {SMO_ANT_WEEKS, 2};
  c.v_Luid = 3;
  PutCard(c, "3.vcs");
  g_Now = At(2004, 6, 1, 12);
  // Load keeps earlier messages, so they are dropped here and Programmed sees what the load sent.
  g_Got.clear();
  Load();
  EXPECT_EQ(State(PROCESS_SMO), ar_smo_Ready);
  EXPECT_EQ(Programmed(), "2004-06-06 10:00");
}

TEST_F(Store, ClockAndZoneChanges) {
  Load();
  g_Now = At(2004, 5, 3, 7);
  t_smo_CardRecord moving = Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_FLAG_REMINDER);
  t_smo_CardRecord fixed = Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_FLAG_TIME_RECORD);
  const u16 a = Save(moving).card.v_Luid;
  const u16 b = Save(fixed).card.v_Luid;
  // The alarm fired at 10:00; the clock then goes back two hours.
  EXPECT_EQ(Fire(At(2004, 5, 3, 10)), SMO_CARD_MEETING);
  EXPECT_EQ(Counts(0xFF, 7, 1).v_CardNb, 0);
  t_clk_MobiTimeDateSetupCnf back{};
  // g_Now stays at 10:00, so the new time reaches the store in this indication and nowhere else.
  back.s_DateTime = At(2004, 5, 3, 8, 30);
  back.v_DateTimeModify = 1;
  Ask(MOBI_CLK_TIME_DATE_SETUP_IND, back, PROCESS_CLK);
  EXPECT_EQ(Programmed(), "2004-05-03 10:00");
  EXPECT_EQ(Counts(0xFF, 7, 1).v_CardNb, 1) << "the reminder is armed again";
  // A zone change of one hour: the card without the time-record flag moves.
  t_clk_MobiTimeDateSetupCnf zone{};
  zone.s_DateTime = At(2004, 5, 3, 9, 30);
  // The offset counts in quarter hours: 4 make the one hour that takes the card from 10:00 to
  // 11:00.
  zone.s_TimeZoneDelta = gda_MakeZone(false, 4);
  zone.v_DateTimeModify = 1;
  Ask(MOBI_CLK_TIME_DATE_SETUP_IND, zone, PROCESS_CLK);
  EXPECT_EQ(Str(Read(1, a).card.s_StartDateTime), "2004-05-03 11:00");
  EXPECT_EQ(Str(Read(1, b).card.s_StartDateTime), "2004-05-03 10:00");
  // The same zone offset is sent again with the modify mark off, so a store that looked at the
  // offset alone would move the card on to 12:00.
  zone.v_DateTimeModify = 0;
  Ask(MOBI_CLK_TIME_DATE_SETUP_IND, zone, PROCESS_CLK);
  EXPECT_EQ(Str(Read(1, a).card.s_StartDateTime), "2004-05-03 11:00") << "nothing changed";
}

TEST_F(Store, TimeSlots) {
  Load();
  // Index: schedule (daily 10:00-11:00 from 3 May), to-dos (9 May 2 then 0),
  // meeting 4 May 09:00-12:00.
  ASSERT_EQ(Save(Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_PERIOD_DAILY)).cause, 0);
  t_smo_CardRecord t0 = Card(SMO_CARD_TO_DO, At(2004, 5, 9, 10), At(2004, 5, 9, 10));
  t_smo_CardRecord t2 = t0;
  t2.v_Priority = 2;
  ASSERT_EQ(Save(t0).cause, 0);
  ASSERT_EQ(Save(t2).cause, 0);
  ASSERT_EQ(Save(Card(SMO_CARD_MEETING, At(2004, 5, 4, 9), At(2004, 5, 4, 12))).cause, 0);
  // Positions list each matching card once, events count occurrences: from 5 to 7 May the single
  // daily card gives position 0 and three events. Cards come in order of time, so the meeting that
  // began at 09:00 precedes the series at 10:00 despite its higher position. A slot of one minute
  // matches a start at exactly that minute: 10:01 finds nothing although the occurrence runs until
  // 11:00.
  struct Row {
    const char* what;
    D from, to;
    u8 mask;
    std::vector<u16> positions;
    u16 events;
  } rows[] = {
      {"one minute of the series", At(2004, 5, 6, 10), At(2004, 5, 6, 10), 0xFF, {0}, 1},
      {"a minute of nothing", At(2004, 5, 6, 10, 1), At(2004, 5, 6, 10, 1), 0xFF, {}, 0},
      {"the meeting running, then the series", At(2004, 5, 4, 9, 30), At(2004, 5, 4, 10, 30), 0xFF, {3, 0}, 2},
      {"three days of the series", At(2004, 5, 5, 0), At(2004, 5, 7, 23), SMO_CARD_SCHEDULE, {0}, 3},
      {"to-dos by priority", At(2004, 5, 9, 0), At(2004, 5, 9, 23), SMO_CARD_TO_DO, {1, 2}, 2},
  };
  for (const Row& r : rows) {
    t_smo_MapiTimeSlotStatusReq q{};
    q.s_DateTimeStart = r.from;
    q.s_DateTimeEnd = r.to;
    q.v_CardType = r.mask;
    Ask(MAPI_SMO_TIME_SLOT_STATUS_REQ, q, PROCESS_IRMC);
    ASSERT_EQ(Of(MAPI_SMO_TIME_SLOT_STATUS_CNF).size(), 1u) << r.what;
    const auto c = Of(MAPI_SMO_TIME_SLOT_STATUS_CNF)[0].As<t_smo_MapiTimeSlotStatusCnf>();
    EXPECT_EQ(c.v_CardNb, r.positions.size()) << r.what;
    EXPECT_EQ(c.v_EventNb, r.events) << r.what;
    EXPECT_EQ(c.v_DateTimeStatus, r.positions.empty() ? 0 : 1) << r.what;
    for (size_t k = 0; k < r.positions.size(); ++k) EXPECT_EQ(c.a_TimeSlotInfo[k], r.positions[k]) << r.what;
    // The position after the last one found closes the list.
    EXPECT_EQ(c.a_TimeSlotInfo[r.positions.size()], SMO_NONE) << r.what;
    // The same slot asked through the list request must give the same number of cards; the first
    // answer was copied into c before g_Got is emptied.
    Ask(MAPI_SMO_TIME_SLOT_LIST_STATUS_REQ, q, PROCESS_IRMC);
    ASSERT_EQ(Of(MAPI_SMO_TIME_SLOT_LIST_STATUS_CNF).size(), 1u) << r.what;
    EXPECT_EQ(Of(MAPI_SMO_TIME_SLOT_LIST_STATUS_CNF)[0].As<t_smo_MapiTimeSlotListStatusCnf>().v_CardNb,
              r.positions.size());
  }
  // A slot ending before it starts gets no answer.
  t_smo_MapiTimeSlotStatusReq bad{};
  bad.s_DateTimeStart = At(2004, 5, 6, 10);
  bad.s_DateTimeEnd = At(2004, 5, 6, 9);
  bad.v_CardType = 0xFF;
  Ask(MAPI_SMO_TIME_SLOT_STATUS_REQ, bad);
  EXPECT_TRUE(Of(MAPI_SMO_TIME_SLOT_STATUS_CNF).empty());
  // Silence alone could also mean a lost request; the report shows that the store saw the slot and
  // rejected it.
  EXPECT_TRUE(meatest::HasGd(0xC6000304u));
  // The report was expected, so it is cleared before the test ends.
  din3_GdClearReports();
}

TEST_F(Store, EventsWaitingForDisplay) {
  Load();
  g_Now = At(2004, 5, 3, 7);
  // Gives the cause and the position found, with 0 and 0xEE meaning the same as in Answer.
  auto Waiting = [](u8 research, u16 id) -> std::pair<u8, u16> {
    t_smo_MapiReadToBeDisplayEventReq q{};
    q.v_CardId = id;
    q.v_CardType = 0xFF;
    q.v_ResearchType = research;
    Ask(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_REQ, q);
    if (!Of(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_CNF).empty())
      return {0, Of(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_CNF)[0].As<t_smo_MapiReadToBeDisplayEventCnf>().v_CardId};
    if (Of(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_ERR).empty()) return {0xEE, 0};
    return {Of(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_ERR)[0].As<t_smo_MapiReadToBeDisplayEventErr>().v_Cause, 0};
  };
  EXPECT_EQ(Waiting(5, SMO_NONE).first, SMO_CAUSE_NOT_FOUND) << "nothing waits";
  // A to-do alarmed at 09:00 (position 0), a meeting alarmed at 08:30
  // (position 1), a meeting without reminder (position 2).
  ASSERT_EQ(Save(Card(SMO_CARD_TO_DO, At(2004, 5, 3, 9), At(2004, 5, 3, 9), SMO_FLAG_REMINDER)).cause, 0);
  ASSERT_EQ(Save(Card(SMO_CARD_MEETING, At(2004, 5, 3, 8, 30), At(2004, 5, 3, 9), SMO_FLAG_REMINDER)).cause, 0);
  ASSERT_EQ(Save(Card(SMO_CARD_MEETING, At(2004, 5, 3, 11), At(2004, 5, 3, 12))).cause, 0);
  EXPECT_EQ(Fire(At(2004, 5, 3, 8, 30)), SMO_CARD_MEETING);
  // The meeting has not been cleared from display, so it is reported again with the to-do.
  EXPECT_EQ(Fire(At(2004, 5, 3, 9)), SMO_CARD_MEETING | SMO_CARD_TO_DO);
  // Research 5 steps forward and 4 backward in order of time, not of position: forward gives the
  // meeting of 08:30 at position 1, then the to-do of 09:00 at position 0, then nothing. Position
  // 2 exists but has no event waiting, hence the cause for a wrong state.
  struct Row {
    u8 research;
    u16 id;
    u8 cause;
    u16 pos;
  } rows[] = {{5, SMO_NONE, 0, 1}, {5, 1, 0, 0}, {5, 0, SMO_CAUSE_NOT_FOUND, 0}, {4, SMO_NONE, 0, 0},
              {4, 0, 0, 1},        {0, 0, 0, 0}, {0, 2, SMO_CAUSE_STATE, 0},     {7, SMO_NONE, SMO_CAUSE_STATE, 0}};
  for (const Row& r : rows) {
    const auto got = Waiting(r.research, r.id);
    EXPECT_EQ(got.first, r.cause) << int(r.research) << " " << r.id;
    if (r.cause == 0) {
      EXPECT_EQ(got.second, r.pos) << int(r.research) << " " << r.id;
    }
  }
}

// A shut-down that arrives in the middle of a create waits for the pending clock answer; then the
// create is refused and no file is asked for.
TEST_F(Store, ShutDownDuringACreate) {
  Load();
  // The clock holds its answer: the create waits in its state.
  g_HoldClock = true;
  // The reminder makes the create ask for the time, and with the clock held no reply of either
  // kind comes, which Save gives as 0xEE.
  ASSERT_EQ(Save(Card(SMO_CARD_TO_DO, At(2004, 5, 3, 10), At(2004, 5, 3, 10), SMO_FLAG_REMINDER)).cause, 0xEE);
  Send(PROCESS_MEA, PROCESS_SMO, MAPI_MEA_SHUT_DOWN_APPLI_REQ, t_MsgHeader{});
  EXPECT_TRUE(Of(MAPI_MEA_SHUT_DOWN_APPLI_CNF).empty());
  t_clk_MobiTimeDateCnf c{};
  c.s_DateTime = g_Now;
  // The clock stays held, so its answer is sent by hand to let the waiting create go on.
  Send(PROCESS_CLK, PROCESS_SMO, MOBI_CLK_TIME_DATE_CNF, c);
  ASSERT_EQ(Of(MAPI_SMO_SAVE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMO_SAVE_ERR)[0].As<t_smo_MapiSaveErr>().v_Cause, SMO_CAUSE_SHUT_DOWN);
  EXPECT_EQ(Of(MAPI_SMO_SAVE_ERR)[0].As<t_smo_MapiSaveErr>().v_CardId, SMO_NONE);
  EXPECT_EQ(State(PROCESS_SMO), a_smo_ShutDown);
  EXPECT_TRUE(Of(MAPI_SPA_CREATE_REQ).empty());
}

}  // namespace
