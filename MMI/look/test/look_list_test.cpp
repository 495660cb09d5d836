// List instructions on the framework's test rig: the one-line list, the
// display list's waits by type, selections, check toggles, melody previews.
#include <cstring>

#include "hau.h"
#include "hen0data.h"
#include "lk5menu.h"
#include "lk8list.h"
#include "lk8nav.h"
#include "looktest.h"
#include "navscripts.h"
#include "dscr.h"
#include "mbox.h"
#include "mms.h"
#include "rtke.h"
#include "sms.h"

using namespace looktest;

void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// Only the id and level reach the log; a check such as "mel 9/2" says nothing about the other four
// arguments.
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

// Carries no list of its own: the test must hand one over with lk3_9WritePointer before starting
// it.
constexpr t_mcc k_Line[] = {I(MCC_LIST), AFTER};
// The count given to the create instruction matches the add instructions that follow, here 3 for
// indexes 0 to 2.
constexpr t_mcc k_Radio[] = {I(MCC_SET_LIST, 0, 20, 128, 90), I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, 3, 0),
                             I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100), I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101),
                             I(MCC_ADD_LIST, 2, LK_ADD_TEXT, 0, 102), I(MCC_DISP_LIST), AFTER};
constexpr t_mcc k_Check[] = {I(MCC_SET_LIST, 0, 20, 128, 90), I(MCC_CREATE_LIST, KCP_LISTINDEX_CHECK, 2, 0),
                             I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100), I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101),
                             I(MCC_DISP_LIST), AFTER};
constexpr t_mcc k_Ring[] = {I(MCC_SET_LIST, 0, 20, 128, 90), I(MCC_CREATE_LIST, KCP_LISTINDEX_RINGTONE, 3, 0),
                            I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100), I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101),
                            I(MCC_ADD_LIST, 2, LK_ADD_TEXT, 0, 102), I(MCC_DISP_LIST), AFTER};

class List : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    DrainMmiTask();
    gs_look.v_flag = 0;
  }
  // The list and its timers are globals, so they are cleared before the base class winds down; a
  // timer left running could expire into the next test. List_Destroy also runs here after tests
  // that built no DspList or already released it, so it has to accept an empty list.
  void TearDown() override {
    List_Destroy(&DspList);
    for (u8 t : {TIMER_USER_DELAY, TIMER_LIST_TEXT_SLIDING, TIMER_LIST_VALUE_SLIDING}) RtkStopTimer(lk_TimerId(t));
    lk5_3DeleteAllStoredMsg();
    LookTest::TearDown();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  // Compares whole strings, so "mel 9/2" does not match "mel 9/20".
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  // Empties the log before the key goes in, so a following Saw covers this one key press only.
  // This makes the negative checks meaningful, but anything logged earlier has to be checked
  // before the next Press.
  static void Press(u8 k, u8 d = 0) {
    g_Calls.clear();
    Dispatch(Key(k, d));
  }
};

TEST_F(List, TheOneLineListWrapsBothWaysAndOkStoresTheSelection) {
  t_LookListItem items[3] = {{0, "one"}, {1, "two"}, {0, "three"}};
  t_LookList l{3, 0, items};
  // The machine works on this very structure, so l and items must outlive the key presses, and the
  // moves can be read back from l.v_SelectedItem.
  lk3_9WritePointer(&l);
  Start(k_Line);
  EXPECT_EQ(State(), MCC_LIST_S);
  EXPECT_EQ(Me().v_KeyFilter, 0x033D);
  // Three items starting at 0: UP wraps to 2, DOWN wraps back to 0, and the next DOWN gives 1, the
  // value OK then stores.
  Press(LK_K_UP);
  EXPECT_EQ(l.v_SelectedItem, 2);
  EXPECT_EQ(State(), MCC_LIST_S);
  Press(LK_K_DOWN);
  EXPECT_EQ(l.v_SelectedItem, 0);
  Press(LK_K_DOWN);
  EXPECT_EQ(l.v_SelectedItem, 1);
  Press(LK_K_DIGIT, 5);
  EXPECT_TRUE(Saw("tone 80")) << "outside the filter";
  Press(LK_K_OK);
  EXPECT_EQ(lk3_6ReadVariable(), 1u);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(List, ARadioListEndsOnSelectionAndACheckListStaysAndToggles) {
  Start(k_Radio);
  EXPECT_EQ(State(), MCC_NAVIG_LIST_RADIO);
  EXPECT_EQ(gv_KbdConfig, 2);
  Press(LK_K_DOWN);
  EXPECT_EQ(DspList.CurList, 1);
  Press(LK_K_SEND);
  EXPECT_TRUE(Saw("task 0/99"));
  // Both halves of the test build into DspList, so the radio list goes before the check list is
  // created.
  List_Destroy(&DspList);

  Start(k_Check);
  EXPECT_EQ(State(), MCC_NAVIG_LIST_CHECK);
  ASSERT_NE(DspList.pList, nullptr);
  // Copied before the key, because SEND changes the entry's state in place.
  const u8 before = DspList.pList[0].state;
  Press(LK_K_SEND);
  EXPECT_EQ(State(), MCC_NAVIG_LIST_CHECK);
  EXPECT_NE(DspList.pList[0].state, before);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_FALSE(Saw("task 0/99"));
  Press(LK_K_RSOFT);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(List, AMelodyListPreviewsTheHighlightedEntryAfterItsDelay) {
  Start(k_Ring);
  EXPECT_EQ(State(), MCC_NAVIG_LIST_RADIO);
  g_Calls.clear();
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("mel 111/" + std::to_string(mel_vol)));
  ASSERT_FALSE(g_Calls.empty());
  // The order matters here, so the first log entry is checked instead of searching with Saw.
  EXPECT_EQ(g_Calls.front(), "stop 0/3") << "the playing melody stops first";
  Press(LK_K_DOWN);
  EXPECT_TRUE(Saw("stop 0/3")) << "a move stops the preview";
  EXPECT_FALSE(Saw("tone 56")) << "melody lists move silently";
  EXPECT_FALSE(Saw("mel 112/" + std::to_string(mel_vol))) << "not at the key";
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("mel 112/" + std::to_string(mel_vol)));
  // Already at the top level, the key leaves 5 unchanged but still starts the preview again at
  // that level.
  mel_vol = 5;
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 5);
  EXPECT_TRUE(Saw("mel 112/5"));
}

// The media box's melody list: user melodies by their slots (a stored one
// as slot + 6, an iMelody converted), then sound files by their names; the
// volume keys step the playing preview's level, a polyphonic sound keeps
// playing at its new level.
TEST_F(List, UserMelodiesAndSoundFilesPreviewAndTakeTheVolumeKeys) {
  constexpr t_mcc k_Melodies[] = {I(MCC_SET_LIST, 0, 20, 128, 90), I(MCC_CREATE_LIST, KCP_LISTINDEX_MELODY, 3, 0),
                                  I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100), I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101),
                                  I(MCC_ADD_LIST, 2, LK_ADD_TEXT, 0, 102), I(MCC_DISP_LIST), AFTER};
  // Two user melodies for three list entries: entries 0 and 1 map to slots 3 and 5, and entry 2,
  // past the count, is previewed as a sound file named by its text.
  gv_NbMelody = 2;
  gv_DspMelodyList[0] = 3, gv_DspMelodyList[1] = 5;
  UserMelodyList[3] = {}, UserMelodyList[5] = {};
  UserMelodyList[5].mode = KRE_MELODY_IMELODY;
  Start(k_Melodies);
  ASSERT_EQ(State(), MCC_NAVIG_LIST_RADIO);
  mel_vol = 2;
  g_Calls.clear();
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("mel 9/2")) << "slot 3 + 6";
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("imelody 5"));
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw(std::string("file ") + lk_get_text(102)));
  // Nothing plays: the keys change nothing and give no error tone.
  smafplaying2 = 0;
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 2);
  EXPECT_FALSE(Saw("tone 80"));
  // A sound file playing keeps playing at the stepped level.
  smafplaying2 = 1;
  // Cleared first so that the 1 checked below can only come from the volume key.
  Flag_For_Yamaha_Play_Continue = 0;
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 3);
  EXPECT_EQ(Flag_For_Yamaha_Play_Continue, 1);
  EXPECT_TRUE(Saw("poly " + std::to_string(MelodyLevel[3])));
  EXPECT_FALSE(Saw("stop 0/3")) << "restarted";
  // A stored user melody restarts at the new level.
  Press(LK_K_UP), Press(LK_K_UP);
  // Two UPs led from entry 2 back to entry 0, slot 3. The level steps from 3 to 2, hence "mel
  // 9/2", without any delay timer being dispatched in between.
  Press(LK_K_VOL_DOWN);
  EXPECT_EQ(mel_vol, 2);
  EXPECT_TRUE(Saw("mel 9/2"));
  // These are plain globals that the fixture's own TearDown does not reset, so they are put back
  // for the tests that follow.
  smafplaying2 = 0, Flag_For_Yamaha_Play_Continue = 0, gv_NbMelody = 0;
}

// The EMS user melodies: the preview plays the iMelody of the entry's slot;
// with nothing playing the volume keys step its level between 1 and 5.
TEST_F(List, EmsUserMelodiesPlayTheirIMelodyAndStepItsLevel) {
  constexpr t_mcc k_Ems[] = {I(MCC_SET_LIST, 0, 20, 128, 90),
                             I(MCC_CREATE_LIST, KCP_LISTINDEX_EMS_USER_MELODY, 2, 0),
                             I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100), I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101),
                             I(MCC_DISP_LIST), AFTER};
  // List entries map to slots through this table: DOWN goes to entry 1, so slot 2 is the one
  // played.
  EmsMelodyList[0] = 7, EmsMelodyList[1] = 2;
  Start(k_Ems);
  g_Calls.clear();
  Press(LK_K_DOWN);
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(Saw("imelody 2"));
  smafplaying2 = 0;
  mel_vol = 4;
  Press(LK_K_VOL_UP);
  EXPECT_TRUE(Saw("audio 3/15")) << "level + 10 to the audio path";
  for (int i = 0; i < 2; ++i) Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 5);
  // Four presses bring 5 down to 1 and two more push against the limit. As the log holds the last
  // press only, the "audio 3/11" below shows that the level is sent on even when it did not
  // change.
  for (int i = 0; i < 6; ++i) Press(LK_K_VOL_DOWN);
  EXPECT_EQ(mel_vol, 1) << "the iMelody level stops at 1";
  EXPECT_TRUE(Saw("audio 3/11"));
  EXPECT_FALSE(Saw("tone 80"));
  EXPECT_FALSE(Saw("imelody 2")) << "no restart while nothing plays";
}

// The current entry set before a list is built is the one it shows
// highlighted; the transfer goes to its link only from that entry, from any
// other it ends the screen and steps on.
TEST_F(List, TheCurrentEntrySetBeforeTheListIsHighlightedAndChoosesTheTransfer) {
  // The current entry is set ahead of the create instruction, so this also checks that building
  // the list does not reset it to 0.
  constexpr t_mcc k_Set[] = {I(MCC_SET_CURLIST, 2), I(MCC_SET_LIST, 0, 20, 128, 90),
                             I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, 3, 0), I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, 100),
                             I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, 101), I(MCC_ADD_LIST, 2, LK_ADD_TEXT, 0, 102),
                             I(MCC_DISP_LIST), AFTER};
  Start(k_Set);
  ASSERT_EQ(State(), MCC_NAVIG_LIST_RADIO);
  EXPECT_EQ(DspList.CurList, 2);
  EXPECT_EQ(gv_RadioOn, 2);
  EXPECT_EQ(CurrentLongList, 2);
  // Static because k_Transf is constexpr and stores this array's address, which must be a constant
  // expression.
  static constexpr t_mcc k_Linked[] = {I(MCC_TASK, 0, 7), I(MCC_EXIT)};
  constexpr t_mcc k_Transf[] = {I(MCC_TRANSF_CURLIST, 2, 0, 0, 0, k_Linked), AFTER};
  const struct {
    u16 cur;
    bool linked;
  } cases[] = {{2, true}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cur);
    // Set directly on the list k_Set left behind; the transfer reads the current entry from there,
    // so no keys are needed.
    DspList.CurList = c.cur;
    g_Calls.clear();
    Start(k_Transf);
    EXPECT_EQ(Saw("task 0/7"), c.linked);
    EXPECT_EQ(Saw("task 0/99"), !c.linked) << "the next instruction";
  }
  constexpr t_mcc k_Release[] = {I(MCC_RELEASE_LIST), AFTER};
  Start(k_Release);
}

TEST_F(List, AnIndicationLeavesTheListAndTheReleaseEndsIt) {
  Start(k_Radio);
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 45, {0, 0, 0, 0}));
  EXPECT_NE(State(), MCC_NAVIG_LIST_RADIO);
  EXPECT_TRUE(Saw("store ctx"));
  EXPECT_TRUE(Saw("stop 0/3"));
  constexpr t_mcc k_Release[] = {I(MCC_RELEASE_LIST), AFTER};
  // The release has to work although the indication has already taken the machine out of the
  // list's wait.
  Start(k_Release);
  EXPECT_EQ(DspList.pList, nullptr);
  EXPECT_EQ(Me().v_MsgToBeRestored, 63);
}

// A current item wider than its window slides: a pixel a step from its
// rendered strip, 109 ticks at the ends, 8 between; a move to a short item
// stops it.
TEST_F(List, ALongCurrentItemSlidesBackAndForth) {
  ListActiveColor = 0x1234;
  // Stops short of displaying, so that the two texts can be added by hand before k_Show draws the
  // list.
  constexpr t_mcc k_Make[] = {I(MCC_SET_LIST, 0, 20, 128, 90), I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, 2, 0), AFTER};
  Start(k_Make);
  char long_text[] = "A ringing tone with a name far too long for one line";
  char short_text[] = "Short";
  AddList(&DspList, 0, LK_ADD_TEXT, long_text, 0);
  AddList(&DspList, 1, LK_ADD_TEXT, short_text, 0);
  constexpr t_mcc k_Show[] = {I(MCC_DISP_LIST), AFTER};
  Start(k_Show);
  const u32 id = lk_TimerId(TIMER_LIST_TEXT_SLIDING);
  // A width above 2 keeps the steps checked after the loop (0, 1, width and width + 1) distinct
  // and the turning points apart.
  ASSERT_GT(DspList.TextSlidingWidth, 2u);
  EXPECT_GT(RtkTimerExtractValue(id), 0u);
  const Position_t p = DspList.TextSlidingPos;
  int sw = 0, sh = 0;
  const u16* strip = dsc0_Buffer(DSC0_STRIP_FIRST, &sw, &sh);
  const u16* screen = dsc0_ScreenBuffer(0);
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(screen, nullptr);
  const u16 width = DspList.TextSlidingWidth;
  std::vector<u16> counts;
  std::vector<u32> ticks;
  // One full trip there and back takes 2 * width + 1 expiries. With a width of 10 the counts run
  // 0, 1 up to 10, then 9 down to 0 at index 20.
  for (int i = 0; i <= 2 * width; ++i) {
    DispatchTimer(id);
    counts.push_back(DspList.TextSlidingCount);
    ticks.push_back(RtkTimerExtractValue(id) - 1);  // the kernel counts the tick under way
    // Counts the pixels where the window on the screen, 128 pixels to a row, differs from the
    // strip read from the current offset. The bounds keep the comparison inside the strip when it
    // is smaller than the window.
    int wrong = 0;
    for (int r = 0; r < p.h && r < sh; ++r)
      for (int k = 0; k < p.w && DspList.TextSlidingCount + k < sw; ++k)
        wrong += screen[(p.y + r) * 128 + p.x + k] != strip[r * sw + DspList.TextSlidingCount + k];
    ASSERT_EQ(wrong, 0) << "step " << i;
  }
  EXPECT_EQ(counts[0], 0) << "the first expiry turns at the start";
  EXPECT_EQ(ticks[0], 109u);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(ticks[1], 8u);
  EXPECT_EQ(counts[width], width);
  EXPECT_EQ(ticks[width], 109u);
  EXPECT_EQ(counts[width + 1], width - 1);
  EXPECT_EQ(counts.back(), 0);
  Press(LK_K_DOWN);
  EXPECT_EQ(DspList.CurList, 1);
  EXPECT_EQ(DspList.TextSlidingWidth, 0);
  // A remaining time of 0 means the timer is no longer running.
  EXPECT_EQ(RtkTimerExtractValue(id), 0u) << "a short item does not slide";
}

}  // namespace
