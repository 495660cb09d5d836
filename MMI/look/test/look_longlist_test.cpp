// The long-list instruction on the framework's test rig: its waits by list
// kind, keys and saved positions, and the message boxes' look-up of sender
// names (reads to the SIM and the phone memory, the move made once the page's
// names are in) over the real message index.
#include <cstring>
#include <map>

#include "din3gd.h"
#include "hau.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8list.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "looktest.h"
#include "mbox.h"
#include "melody.h"
#include "mms.h"
#include "navscripts.h"
#include "rtke.h"
#include "sms.h"
#include "smsint.h"
#include "spm0int.h"
#include "smspick.h"

using namespace looktest;

void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// The melody driver and the audio path, recorded.
void hmel1_20SendStartMessage(u8 vp_Id, u8 vp_Level, u8, u8, u32, u8) {
  g_Calls.push_back("mel " + std::to_string(vp_Id) + "/" + std::to_string(vp_Level));
}
void hmel1_21SendStopMessage(u8 vp_Id, u8 vp_Kind) {
  g_Calls.push_back("stop " + std::to_string(vp_Id) + "/" + std::to_string(vp_Kind));
}
void Play_Imelody(u8 vp_Slot) { g_Calls.push_back("imelody " + std::to_string(vp_Slot)); }
void Play_MMSSound(const char* pp_Name) { g_Calls.push_back(std::string("file ") + pp_Name); }
void hmel1_SetMultiPolyMelodyVolume(u8 vp_Level) { g_Calls.push_back("poly " + std::to_string(vp_Level)); }
t_NewVolume hau3_3SetVolume(u8 vp_Mode, u8 vp_Level) {
  g_Calls.push_back("audio " + std::to_string(vp_Mode) + "/" + std::to_string(vp_Level));
  return t_NewVolume{};
}

namespace {
std::vector<std::string> g_Reads;             // "sim <number>" / "phone <number>"
std::map<std::string, std::string> g_Book;    // what the phonebook finds, by number
}  // namespace

// The phonebook's read for a message's sender.
void dir1_6SendReadReqForSms(u8 vp_Loc, const char* pp_Number) {
  g_Reads.push_back(std::string(vp_Loc == 0 ? "sim " : "phone ") + pp_Number);
}

namespace {
// After the test modules record their tasks: the phonebook's name choice
// (task 63) gives the name the book holds for the searched number, the
// message module names its entries.
void Tasks(u8 vp_Slot, const t_mcc* m) {
  if (vp_Slot == SG_DIR && m->v_attrib2 == 63) {
    const auto it = g_Book.find(gv_SmsPhoneNumber);
    std::snprintf(gv_SmsName, sizeof gv_SmsName, "%s", it == g_Book.end() ? "" : it->second.c_str());
  }
  if (vp_Slot == SG_SMS) sms0_5task(m);
}
}  // namespace

namespace {

enum : u16 { DIR_READ_CNF = 0x2A21, DIR_READ_ERR = 0x2A22, SMPB_READ_CNF = 0x5409, SMPB_READ_ERR = 0x540A,
             SMS_RECEIVE_IND = 0x2723, SOME_IND = 0x2C0B, SOME_CNF = 0x2C21 };

constexpr t_mcc k_Picked[] = {I(MCC_TASK, 0, 77), I(MCC_EXIT)};
constexpr t_mcc k_Long[] = {I(MCC_LONG_LIST, 0, 0, 0, 0, k_Picked), AFTER};
constexpr t_mcc k_LongNoLink[] = {I(MCC_LONG_LIST), AFTER};

class LongList : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    DrainMmiTask();
    gs_look.v_flag = 0;
    g_Reads.clear();
    g_Book.clear();
    g_TaskHook = Tasks;
    gv_SmsPhoneInitDone = true;
    DspLongList = {};
    InboxCurrentList = InboxFirstDspList = OutboxCurrentList = OutboxFirstDspList = 0;
  }
  void TearDown() override {
    for (u8 t : {TIMER_USER_DELAY, TIMER_LIST_TEXT_SLIDING, TIMER_LIST_VALUE_SLIDING}) RtkStopTimer(lk_TimerId(t));
    // The list left keeps its current row until the next one replaces it.
    lk_DestroyLongList(&DspLongList);
    DspLongList = {};
    lk5_3DeleteAllStoredMsg();
    gv_NbInboxList = gv_NbOutboxList = 0;
    LookTest::TearDown();
  }
  // A box of n messages from "100<i>"; the first `named` ones already named.
  static void Box(u8 vp_List, u16 n, u16 named, u16 cur, u16 first) {
    t_sms_MenuTable* t = vp_List == SMS_LIST_OUTBOX ? ga_sms_OutboxMenuTable : ga_sms_InboxMenuTable;
    for (u16 i = 0; i < n; ++i) {
      t[i] = {};
      std::snprintf(t[i].a_OaDa, sizeof t[i].a_OaDa, "100%u", i);
      t[i].v_PhonebookSearched = i < named;
    }
    (vp_List == SMS_LIST_OUTBOX ? gv_NbOutboxList : gv_NbInboxList) = n;
    gv_SmsListType = vp_List;
    Put(vp_List == SMS_LIST_OUTBOX ? LONGLIST_SMS_OUTBOX : LONGLIST_SMS_INBOX, t, n, cur, first);
  }
  static void Put(u8 vp_Type, void* pp_Data, u16 n, u16 cur, u16 first) {
    lk_PutLongList(&DspLongList, vp_Type, pp_Data, n, cur, first);
    const Position_t pos{0, 20, 128, 90};
    lk_SetLongListExtInfo(&DspLongList, &pos, KCP_FRAMESTYLE_NONE, 1);
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  static void Press(u8 k, u8 press = 0) {
    g_Calls.clear();
    Dispatch(Key(k, 0, press));
  }
  static void Answer(u16 op) {
    g_Calls.clear();
    Dispatch(Msg(op, op < 0x5000 ? 42 : 84, {0, 0, 0, 0}));
  }
};

TEST_F(LongList, TheWaitFollowsTheListKind) {
  const struct {
    u8 type;
    u16 state;
  } cases[] = {{LONGLIST_SMS_INBOX, MCC_LONG_LIST_SMS_INBOX_S},
               {LONGLIST_SMS_OUTBOX, MCC_LONG_LIST_SMS_OUTBOX_S},
               {LONGLIST_MBOX_IMAGE, MCC_LONG_LIST_S},
               {LONGLIST_MMS_MELODY, MCC_LONG_LIST_S}};
  for (const auto& c : cases) {
    Put(c.type, nullptr, 3, 0, 0);
    gv_KbdConfig = 0;
    Start(k_Long);
    EXPECT_EQ(State(), c.state) << int(c.type);
    EXPECT_EQ(Me().v_MsgToBeRestored, 4);
    EXPECT_EQ(gv_KbdConfig, 2);
    EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY)) != 0, c.type == LONGLIST_MMS_MELODY) << int(c.type);
    lk6_ClearOneContext(CT_CURRENT, 0);
  }
}

// SEND keeps the position for the list kind and follows the link; the left
// soft key in a message box and a missing link go on; CLEAR forgets the
// position, CLEAR held keeps it.
TEST_F(LongList, SelectingAndLeavingKeepOrForgetThePosition) {
  Put(LONGLIST_MBOX_IMAGE, nullptr, 12, 7, 3);
  Start(k_Long);
  Press(LK_K_DOWN);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_EQ(DspLongList.CurList, 8);
  Press(LK_K_SEND);
  EXPECT_TRUE(Saw("task 0/77")) << "the link";
  EXPECT_EQ(gv_ImageListIndex, 8);
  EXPECT_EQ(MboxImageFirstDspList, DspLongList.FirstDspList);

  Box(SMS_LIST_INBOX, 3, 3, 1, 0);
  Start(k_Long);
  Press(LK_K_LSOFT);
  EXPECT_TRUE(Saw("task 0/99")) << "the left soft key of a message box goes on";
  EXPECT_EQ(InboxCurrentList, 1);

  Start(k_Long);
  Press(LK_K_CLEAR_HELD, 1);
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_EQ(InboxCurrentList, 1);
  Start(k_LongNoLink);
  Press(LK_K_CLEAR);
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_EQ(InboxCurrentList, 0);
  Start(k_Long);
  Press(LK_K_DIGIT);
  EXPECT_TRUE(Saw("tone 80"));
  Press(LK_K_LEFT);
  EXPECT_TRUE(Saw("tone 80")) << "no level outside melody lists";
  EXPECT_EQ(State(), MCC_LONG_LIST_SMS_INBOX_S);
}

TEST_F(LongList, ANewMessageInterruptsOnlyTheInbox) {
  Box(SMS_LIST_OUTBOX, 3, 3, 0, 0);
  Start(k_Long);
  Answer(SMS_RECEIVE_IND);
  EXPECT_EQ(State(), MCC_LONG_LIST_SMS_OUTBOX_S) << "consumed";
  Answer(SOME_IND);
  EXPECT_NE(State(), MCC_LONG_LIST_SMS_OUTBOX_S) << "other indications store and reset";
  lk6_ClearOneContext(CT_CURRENT, 0);
  Box(SMS_LIST_INBOX, 3, 3, 0, 0);
  Start(k_Long);
  Answer(SMS_RECEIVE_IND);
  EXPECT_NE(State(), MCC_LONG_LIST_SMS_INBOX_S);
}

// DOWN on the last shown row brings in row 5, whose sender is not looked up:
// the SIM is asked, keys are swallowed and other messages kept until the
// answer names it; then the move is made.
TEST_F(LongList, APageMoveWaitsForTheNamesOfItsNewRows) {
  Box(SMS_LIST_INBOX, 7, 5, 4, 0);
  g_Book["1005"] = "Anna";
  Start(k_Long);
  Press(LK_K_DOWN);
  EXPECT_EQ(g_Reads, std::vector<std::string>{"sim 1005"});
  EXPECT_EQ(DspLongList.CurList, 4) << "not moved yet";
  EXPECT_EQ(Me().v_MsgToBeRestored, 0);
  Press(LK_K_DOWN);
  EXPECT_EQ(DspLongList.CurList, 4) << "keys are swallowed";
  Answer(SOME_CNF);
  EXPECT_EQ(StoredCount(), 1u) << "kept for later";
  Answer(DIR_READ_CNF);
  EXPECT_TRUE(Saw("rp 5/0 k1"));
  EXPECT_TRUE(Saw("task 5/63"));
  EXPECT_STREQ(ga_sms_InboxMenuTable[5].v_Name, "Anna");
  EXPECT_TRUE(ga_sms_InboxMenuTable[5].v_PhonebookSearched);
  EXPECT_EQ(DspLongList.CurList, 5);
  EXPECT_EQ(DspLongList.FirstDspList, 1);
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
  EXPECT_EQ(g_Reads.size(), 1u);
  Press(LK_K_UP);
  EXPECT_EQ(DspLongList.CurList, 4) << "named rows move at once";
  EXPECT_EQ(g_Reads.size(), 1u);
}

// UP on row 0 of 12 shows rows 7-11: the SIM and the phone memory are asked
// in turn until every sender of the window is looked up.
TEST_F(LongList, TheLookUpAlternatesUntilTheWindowIsNamed) {
  Box(SMS_LIST_INBOX, 12, 9, 0, 0);
  g_Book["1009"] = "Bo";
  g_Book["10010"] = "Cy";
  Start(k_Long);
  Press(LK_K_UP);
  const struct {
    u16 answer;
    const char* rp;
    const char* next;  // the read that follows; null: the move is made
  } steps[] = {{DIR_READ_ERR, "rp 5/0 k2", "phone 1009"},  // not on the SIM: the phone memory
               {SMPB_READ_CNF, "rp 5/15 k1", "sim 10010"},
               {DIR_READ_CNF, "rp 5/0 k1", "phone 10011"},
               {SMPB_READ_ERR, "rp 5/15 k2", nullptr}};
  ASSERT_EQ(g_Reads, std::vector<std::string>{"sim 1009"});
  for (const auto& s : steps) {
    g_Reads.clear();
    Answer(s.answer);
    EXPECT_TRUE(Saw(s.rp)) << s.rp;
    if (s.next == nullptr) {
      EXPECT_TRUE(g_Reads.empty());
      continue;
    }
    ASSERT_EQ(g_Reads.size(), 1u) << s.rp;
    EXPECT_EQ(g_Reads[0], s.next);
    EXPECT_EQ(DspLongList.CurList, 0) << "waiting";
  }
  EXPECT_STREQ(ga_sms_InboxMenuTable[9].v_Name, "Bo");
  EXPECT_STREQ(ga_sms_InboxMenuTable[10].v_Name, "Cy");
  EXPECT_STREQ(ga_sms_InboxMenuTable[11].v_Name, "");
  EXPECT_TRUE(ga_sms_InboxMenuTable[11].v_PhonebookSearched);
  EXPECT_EQ(DspLongList.CurList, 11);
  EXPECT_EQ(DspLongList.FirstDspList, 7);
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
}

// The outbox shows its newest message first: row i is entry n - 1 - i.
TEST_F(LongList, TheOutboxWindowNamesItsEntries) {
  Box(SMS_LIST_OUTBOX, 7, 0, 4, 0);
  for (u16 i = 2; i < 7; ++i) ga_sms_OutboxMenuTable[i].v_PhonebookSearched = true;
  Start(k_Long);
  Press(LK_K_DOWN);
  EXPECT_EQ(g_Reads, std::vector<std::string>{"sim 1001"}) << "row 5 is entry 1";
}

TEST_F(LongList, MovesAreMadeAtOnceWithoutTheLookUp) {
  gv_SmsPhoneInitDone = false;
  Box(SMS_LIST_INBOX, 7, 0, 4, 0);
  Start(k_Long);
  Press(LK_K_DOWN);
  EXPECT_TRUE(g_Reads.empty()) << "the phonebook is not ready";
  EXPECT_EQ(DspLongList.CurList, 5);
  gv_SmsPhoneInitDone = true;
  Press(LK_K_UP);
  EXPECT_TRUE(g_Reads.empty()) << "inside the page";
  EXPECT_EQ(DspLongList.CurList, 4);
}

// An answer after the look-up ended: dropped, a SIM confirmation reported.
TEST_F(LongList, ALateAnswerIsDropped) {
  Box(SMS_LIST_INBOX, 7, 0, 0, 0);
  Start(k_Long);
  din3ErrorCode = 0;
  for (u16 op : {DIR_READ_ERR, SMPB_READ_CNF, SMPB_READ_ERR, DIR_READ_CNF}) {
    Answer(op);
    EXPECT_FALSE(Saw("rp 5/0 k1")) << op;
    EXPECT_TRUE(g_Reads.empty());
    EXPECT_EQ(State(), MCC_LONG_LIST_SMS_INBOX_S);
  }
  EXPECT_EQ(din3ErrorCode, LK_GD_NO_SEARCH_WINDOW);
  EXPECT_EQ(DspLongList.CurList, 0);
}

// The media box's melody list previews its user melodies: a stored one as
// slot + 6 at the preview level, an iMelody at the level it keeps over the
// moves (the level applied only after a move with an iMelody previewed
// before); with nothing polyphonic playing the volume keys step an iMelody
// entry's level (1 to 5) on the audio path, other entries take none.
TEST_F(LongList, UserMelodiesPreviewByTheirKindAndAnIMelodyKeepsItsLevel) {
  gv_NbMelody = 3;
  gv_DspMelodyList[0] = 3, gv_DspMelodyList[1] = 5, gv_DspMelodyList[2] = 6;
  for (u8 i : {3, 5, 6}) UserMelodyList[i] = {}, std::snprintf(UserMelodyList[i].name, sizeof UserMelodyList[i].name, "m%u", i);
  UserMelodyList[5].mode = UserMelodyList[6].mode = KRE_MELODY_IMELODY;
  mmi_melody_level = 4;
  mmi_is_prev_imelody = true;
  Put(LONGLIST_MBOX_MELODY, nullptr, 3, 1, 0);
  Start(k_Long);
  mel_vol = 2;
  g_Calls.clear();
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("imelody 5"));
  EXPECT_FALSE(Saw("audio 3/12")) << "not after the list's start";
  EXPECT_EQ(mmi_imelody_level_updown, 4);
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("audio 3/12")) << "after a move with an iMelody before: mel_vol + 10";
  EXPECT_TRUE(Saw("imelody 6"));
  // Volume keys on an iMelody with nothing polyphonic playing.
  smafplaying2 = 0;
  for (int i = 0; i < 5; ++i) Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 5);
  EXPECT_TRUE(Saw("audio 3/15"));
  for (int i = 0; i < 6; ++i) Press(LK_K_VOL_DOWN);
  EXPECT_EQ(mel_vol, 1);
  EXPECT_TRUE(Saw("audio 3/11"));
  EXPECT_FALSE(Saw("tone 80"));
  // A stored melody: slot + 6, and the iMelody mark cleared.
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("mel 9/1"));
  EXPECT_FALSE(mmi_is_prev_imelody);
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 1) << "a stored melody takes no level without a polyphonic sound";
  for (const std::string& c : g_Calls) EXPECT_NE(c.rfind("audio", 0), 0u) << c;
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("imelody 5"));
  EXPECT_FALSE(Saw("audio 3/11")) << "the melody before was no iMelody";
  EXPECT_TRUE(mmi_is_prev_imelody);
  Press(LK_K_CLEAR);
  EXPECT_TRUE(Saw("stop 0/3"));
  gv_NbMelody = 0;
}

}  // namespace
