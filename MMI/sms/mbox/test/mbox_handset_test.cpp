// The booted handset with a picture kept in the media box: its slot and
// list files on flash, read by the box, drawn by the framework as the idle
// wallpaper (golden picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "accpin.h"
#include "fixture.h"
#include "gfl.h"
#include "din0state.h"
#include "harness.h"
#include "keys.h"
#include "hostsim.h"
#include "lk5menu.h"
#include "lk8edit.h"
#include "lk8report.h"
#include "lk7anim.h"
#include "look.h"
#include "hfda.h"
#include "mbox.h"
#include "mboxpics.h"
#include "mboxems.h"
#include "mboxextract.h"
#include "lkflow.h"
#include "mmshook.h"
#include "sms7media.h"
#include "sms7scr.h"
#include "tfsapp.h"

extern const t_mcc mcc_mbox_image_rename_check[];
extern const t_mcc mcc_mbox_image_list[], mcc_mms_menu_write[];

// The save of an extracted object as its road runs it in the MMI's task:
// a key, the save under the edit buffer's name, the box's image list.
using namespace smsscr;
extern const t_mcc ka_SaveExtracted[];
const t_mcc ka_SaveWait[] = {WaitStart(), OnUserKey(K_SELECT, ka_SaveExtracted), Wait(0), Exit()};
const t_mcc ka_SaveExtracted[] = {Task(TASK_SMS_MEDIA_SAVED_MODE), Task(TASK_MBOX_INIT_MMS_IMAGE),
                                  Transf(mcc_mbox_image_list)};

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(MBOX_GOLDEN_DIR) + "/" + name + ".png"; }

using mboxpics::PutPicture;

// The folders of the slot, list, picture, sound and wallpaper files.
bool BoxFoldersExist() {
  for (const char* d : {TFS3FsDirs[FM_DN_USER_IMAGES], TFS3FsDirs[FM_DN_USER_SOUNDS], TFS3FsDirs[DIR_MMS],
                        TFS3FsDirs[DIR_MMS_MMSIMAGE], TFS3FsDirs[DIR_MMS_MMSSOUND], TFS3FsDirs[DIR_MMS_VOICE],
                        "/app/images/idle"}) {
    t_gfl_Stat st{};
    if (gfl05_06Stat(d, &st) != 0) return false;
  }
  return true;
}

TEST(MboxHandset, APictureOfTheBoxIsTheIdleWallpaper) {
  auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
  harness::Options o;
  o.sim_card = card.get();
  auto handset = std::make_unique<harness::Handset>(o);
  ASSERT_TRUE(handset->PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(*handset));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 20 * kSecond));
  // The start-up made the box's folders.
  EXPECT_TRUE(handset->RunUntil(BoxFoldersExist, 20 * kSecond));
  handset->Inject([] {
    PutPicture();
    mbox0_0init();
    gv_wallpaper = LK_WALLPAPER_MBOX;
  });
  handset->RunFor(kSecond / 10);
  EXPECT_EQ(gv_NbImage, 1);
  EXPECT_STREQ(MboxGetImageName(LK_WALLPAPER_MBOX), "frame");
  // The idle screen again, with its wallpaper.
  handset->Inject([] { lk_StartAnimation(IDLE_ANIMATION); });
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-idle-wallpaper")), "");
  handset.reset();
  hostsim_InsertCard(nullptr);
}

// One module action run by the MMI, as a script's TASK instruction runs it.
void RunTask(u16 vp_Code, u16 vp_Param) {
  t_mcc m{};
  m.v_attrib2 = vp_Code, m.v_attrib3 = vp_Param;
  sms0_5task(&m);
}

// The pixel at (x, y) of the panel.
u16 Pixel(const harness::Handset& h, int x, int y) { return h.Screen()[static_cast<size_t>(y) * 128 + x]; }

// On the booted handset's panel: the user's second EMS picture reached by
// stepping back from the first (its frame and cross at 48, 49; its name
// with arrows; "2/2"), then a picture taken out of a message the way the
// device layer takes it ("Select content", "1/1"), saved under a typed
// name, listed and shown by keys (golden pictures).
TEST(MboxHandset, TheUsersAndAnExtractedPictureAreDrawnAndTheExtractedOneSaved) {
  auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
  harness::Options o;
  o.sim_card = card.get();
  auto handset = std::make_unique<harness::Handset>(o);
  ASSERT_TRUE(handset->PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(*handset));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 20 * kSecond));
  ASSERT_TRUE(handset->RunUntil(BoxFoldersExist, 20 * kSecond));
  handset->Inject([] {
    PutPicture(0, "frame");
    PutPicture(1, "cross", true);
    mbox0_0init();
    Mbox_SortEmsPicture();
    RunTask(TASK_SMS_DISP_MY_PICTURE, 0);
    RunTask(TASK_SMS_DISP_MY_PICTURE, 2);
  });
  handset->RunFor(kSecond / 20);
  EXPECT_EQ(gv_MboxEmsIndex, 1);
  EXPECT_STREQ(gs_MboxView.a_Title, "cross.bmp");
  EXPECT_STREQ(gs_MboxView.a_Counter, "2/2");
  // The cross's two diagonals meet the frame's corners; inside it is blank.
  const u16 ink = Pixel(*handset, 48, 49), paper = Pixel(*handset, 50, 60);
  EXPECT_NE(ink, paper);
  EXPECT_EQ(Pixel(*handset, 48 + 31, 49), ink);
  EXPECT_EQ(Pixel(*handset, 48 + 10, 49 + 21), ink) << "on the rising diagonal";
  EXPECT_EQ(Pixel(*handset, 48 + 10, 49 + 10), ink) << "on the falling diagonal";
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-my-picture")), "");

  handset->Inject([] {
    static u8 bits[32 * 4];
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (x == y || y == 16) bits[y * 4 + x / 8] |= static_cast<u8>(0x80 >> (x % 8));
    ASSERT_TRUE(TestExtractPicture(32, 32, bits, sizeof bits));
    static const u8 k_Picture = SMS_MEDIA_PICTURE;
    gv_ExtractAllMedia.v_Count = 1;
    gv_ExtractAllMedia.a_Object[0] = {&k_Picture, 1};
    gv_ExtractedObjectCurrentIndex = 0;
    RunTask(TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX, 0);
    RunTask(TASK_MBOX_DISP_IMAGE, 0);
  });
  handset->RunFor(kSecond / 20);  // before the idle screen's next redraw
  EXPECT_STREQ(gs_MboxView.a_Title, "Select content");
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/1");
  EXPECT_EQ(gs_MboxView.x, 48);
  EXPECT_EQ(gs_MboxView.y, 47);
  EXPECT_EQ(Pixel(*handset, 48 + 5, 47 + 16), ink) << "the row of the message's picture";
  EXPECT_EQ(Pixel(*handset, 48 + 5, 47 + 5), ink) << "its diagonal";
  EXPECT_EQ(Pixel(*handset, 48 + 5, 47 + 20), paper);
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-extracted")), "");

  // Saved under the name typed (the save action in the MMI's task, as a
  // script runs it), then by keys: listed after the box's two pictures and
  // shown by the box's viewer, every pixel as the message's bits.
  auto press = [&](const char* k) {
    handset->Inject([] { v_din_LcdState = 1; });
    harness::Key key;
    ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
    ASSERT_TRUE(handset->PressKey(key));
    handset->RunFor(kSecond);
  };
  // Into the box's images by keys first (off the idle screen, which redraws itself).
  for (const char* k : {"LSK", "5", "UP", "SEND", "SEND"}) press(k);
  EXPECT_STREQ(gv_MboxScreenText, ">frame\n cross\n");
  handset->Inject([] { lk2_12start_menu_edit_fsm(ka_SaveWait, "line"); });
  handset->RunFor(kSecond / 10);
  press("LSK");
  EXPECT_EQ(cmp_nameresult, 0);
  EXPECT_EQ(gv_AvailFile, 0);
  ASSERT_EQ(gv_NbImage, 3);
  EXPECT_STREQ(gv_MboxScreenText, ">frame\n cross\n line\n");
  press("DOWN");
  press("DOWN");
  press("LSK");
  EXPECT_STREQ(gs_MboxView.a_Counter, "3/3");
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) wrong += (x == y || y == 16) != (Pixel(*handset, 48 + x, 49 + y) == ink);
  EXPECT_EQ(wrong, 0) << "pixels unlike the message's picture";
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-saved-view")), "");
  handset.reset();
  hostsim_InsertCard(nullptr);
}

// An animation taken out of a message, four frames of 300 ms (frame f a
// line across row 4f): shown at its place, its frames follow one another
// through the router's expiry of the frame timer and start again after the
// last; the box's stop task ends them.
TEST(MboxHandset, AnExtractedAnimationAdvancesItsFrames) {
  auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
  harness::Options o;
  o.sim_card = card.get();
  auto handset = std::make_unique<harness::Handset>(o);
  ASSERT_TRUE(handset->PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(*handset));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 20 * kSecond));
  handset->Inject([] {
    static u8 bits[4 * 32];
    for (int f = 0; f < 4; ++f) bits[f * 32 + 4 * f * 2] = bits[f * 32 + 4 * f * 2 + 1] = 0xFF;
    ASSERT_TRUE(TestExtractAnimation(16, 16, 4, 300, bits, sizeof bits));
    static const u8 k_Animation = SMS_MEDIA_ANIMATION;
    gv_ExtractAllMedia.v_Count = 1;
    gv_ExtractAllMedia.a_Object[0] = {&k_Animation, 1};
    gv_ExtractedObjectCurrentIndex = 0;
    RunTask(TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX, 0);
    RunTask(TASK_MBOX_DISP_IMAGE, 0);
  });
  handset->RunFor(kSecond / 20);
  ASSERT_EQ(gs_MboxView.x, 56);
  ASSERT_EQ(gs_MboxView.y, 57);
  const u16 paper = Pixel(*handset, 20, 100);
  const auto shown = [&](int f) {
    for (int k = 0; k < 4; ++k)
      if ((Pixel(*handset, 56 + 8, 57 + 4 * k) != paper) != (k == f)) return false;
    return true;
  };
  EXPECT_TRUE(shown(0)) << "the first frame";
  for (int f : {1, 2, 3, 0, 1}) EXPECT_TRUE(handset->RunUntil([&] { return shown(f); }, kSecond / 2)) << "frame " << f;
  handset->Inject([] { RunTask(TASK_MBOX_STOP_TIMER, 0); });
  handset->RunFor(kSecond / 20);
  int moved = 0;
  for (int i = 0; i < 10; ++i) {
    handset->RunFor(kSecond / 10);
    moved += shown(2) || shown(3) || shown(0) ? 1 : 0;
  }
  EXPECT_EQ(moved, 0) << "frames after the stop";
  handset.reset();
  hostsim_InsertCard(nullptr);
}

// A melody in the box and a file among the downloaded sounds.
int g_Saved;
void PutSounds() {
  static const u8 tune[20] = {'B', 'E', 'G', 'I', 'N'};
  u8 s = MBOX_SLOT_EMPTY;
  g_Saved = mbox_SaveNewMelody({1, 2, 0, sizeof tune, tune}, "beep", false, &s) ? 1 : 2;
  static const u8 mid[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  TFFS_01CreateFile(DIR_MMS_MMSSOUND, "tune.mid", mid, sizeof mid);
  gv_selected_line = 0;
}

// The box by keys from the idle screen: Messages, Media box, Downloaded
// images; the list, a picture shown, the next and previous one, set as
// wallpaper, rename, delete (the wallpaper asks first).
class MboxKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    ASSERT_TRUE(handset->RunUntil(
        [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; },
        20 * kSecond));
    ASSERT_TRUE(handset->RunUntil(BoxFoldersExist, 20 * kSecond));
    handset->Inject([this] {
      PutPicture(0, "frame");
      PutPicture(1, "cross", true);
      mbox0_0init();
      PutSounds();
      if (folderImages) PutFolderImages();
      if (bigSound) PutBigSound();
    });
    handset->RunFor(kSecond / 10);
    ASSERT_EQ(gv_NbImage, 2);
  }
  // A 1 x 1 GIF and a 51 KB file among the downloaded images.
  static void PutFolderImages() {
    static const u8 k_Gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                               0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    static u8 s_Big[51 * 1024];
    mboxpics::Write("/app/mms/mmsimage/dot.gif", k_Gif, sizeof k_Gif);
    mboxpics::Write("/app/mms/mmsimage/big.jpg", s_Big, sizeof s_Big);
  }
  // A downloaded sound of 50,176 bytes.
  static void PutBigSound() {
    static u8 s_Long[50176] = {'M', 'T', 'h', 'd'};
    mboxpics::Write("/app/mms/mmssound/long.mid", s_Long, sizeof s_Long);
  }
  bool folderImages = false, bigSound = false;
  void TearDown() override {
    if (HasFailure() && handset)
      std::printf("script state %u, screen [%s]\n", gs_look.s_me.v_State, gv_MboxScreenText);
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Press(const char* k) {
    handset->Inject([] { v_din_LcdState = 1; });  // a key in the dark is swallowed
    harness::Key key;
    ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
    ASSERT_TRUE(handset->PressKey(key));
  }
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      Press(k);
      if (HasFatalFailure()) return;
    }
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 5 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  bool AwaitMenu(u8 vp_Items) {
    return handset->RunUntil(
        [vp_Items] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == vp_Items; }, 5 * kSecond);
  }
  // The reports gone and the script waiting for keys again.
  bool AwaitUserWait() { return handset->RunFor(3 * kSecond), AwaitWait(MCC_USER_EVENT_WAIT_S); }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(MboxKeys, PicturesShownSetAsWallpaperRenamedAndDeleted) {
  Keys({"LSK"});  // the main grid
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"5"});  // Messages
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"UP", "SEND"});  // Media box, the last
  ASSERT_TRUE(AwaitMenu(4));
  Keys({"SEND"});  // Downloaded images
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gv_MboxScreenText, ">frame\n cross\n");
  ExpectScreen("mbox-images");
  Keys({"DOWN"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, " frame\n>cross\n");
  Keys({"LSK"});  // the picture
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gs_MboxView.a_Counter, "2/2");
  ExpectScreen("mbox-image-view");
  Keys({"RIGHT"});  // wraps to the first
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(gv_ImageListIndex, 0);
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/2");
  // Options, Set as wallpaper, yes: "Changed", the picture again.
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  const char* ka_Options[] = {"Send", "Set as wallpaper", "Rename", "Delete", "Properties"};
  for (u8 i = 0; i < 5; ++i) EXPECT_STREQ(lk_MenuItemText(i), ka_Options[i]) << int{i};
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Set as\nwallpaper?");
  ExpectScreen("mbox-set-wallpaper");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(gv_wallpaper, LK_WALLPAPER_MBOX + 0);
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/2");
  // Rename: the editor holds the old name.
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  Keys({"DOWN", "DOWN", "SEND"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond / 2);
  EXPECT_STREQ(gs_Editor.v_EditedString, "frame");
  // Three letters off, "c" by multi-tap: "frc", shown as the picture's title.
  Keys({"CLEAR", "CLEAR", "CLEAR", "2", "2", "2"});
  handset->RunFor(2 * kSecond);
  EXPECT_STREQ(gs_Editor.v_EditedString, "frc");
  ExpectScreen("mbox-rename");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(UserImageList[0].name, "frc");
  EXPECT_STREQ(Mbox_GetImageListName(0), "frc");
  ExpectScreen("mbox-renamed");
  // Properties (the last option): name, size and resolution; back.
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  Keys({"UP", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(std::string(gv_MboxScreenText).rfind(" Name :\nfrc.bmp\n", 0), 0u) << gv_MboxScreenText;
  EXPECT_NE(std::strstr(gv_MboxScreenText, "128 B"), nullptr) << gv_MboxScreenText;
  ExpectScreen("mbox-properties");
  Keys({"DOWN"});  // five lines a page: the resolution comes up
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_NE(std::strstr(gv_MboxScreenText, "32*32"), nullptr) << gv_MboxScreenText;
  Keys({"RSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/2");
  // Delete the wallpaper: asked as such, then the list of one.
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  Keys({"UP", "UP", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Used\nas wallpaper Delete?");
  ExpectScreen("mbox-delete-wallpaper");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(gv_NbImage, 1);
  EXPECT_STREQ(gv_MboxScreenText, ">cross\n");
  t_gfl_Stat st{};
  EXPECT_NE(gfl05_06Stat(TFS3FsFiles[FM_FN_USER_IMAGE_START], &st), 0) << "slot 0's file removed";
  Keys({"END"});
  EXPECT_TRUE(AwaitWait(MCC_ZERO_S));
}


// The sounds: a box melody and a downloaded file; the file set as ring
// tone, then its delete asks first and is refused, the melody deleted.
// Delete all images keeps the wallpaper and says so.
TEST_F(MboxKeys, SoundsRingToneAndDeleteAll) {
  ASSERT_EQ(g_Saved, 1);
  ASSERT_EQ(gv_NbMelody, 1);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"5"});  // Messages
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"UP", "SEND"});  // Media box
  ASSERT_TRUE(AwaitMenu(4));
  Keys({"DOWN", "SEND"});  // Downloaded sounds
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, ">beep\n tune.mid\n");
  // The file as ring tone of line 1: its name in the ring-tone block.
  Keys({"DOWN", "LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  EXPECT_STREQ(lk_MenuItemText(1), "Set as ring tone");
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Set as\nring tone?");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitUserWait());
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F01);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0] >> 2, 0) << "line 1's index: a file";
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 4), "tune.mid");
  // Its delete asks as the ring tone's; No keeps it.
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  Keys({"DOWN", "DOWN", "DOWN", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Used\nas ring tone Delete?");
  Keys({"RSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(TFFS_06GetFileStatus(DIR_MMS_MMSSOUND, "tune.mid"), 0);
  // The melody: "Delete?", then only the file is left.
  Keys({"UP", "LSK"});
  ASSERT_TRUE(AwaitMenu(5));
  Keys({"DOWN", "DOWN", "DOWN", "SEND"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Delete?");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(gv_NbMelody, 0);
  EXPECT_STREQ(gv_MboxScreenText, ">tune.mid\n");
  // Delete all images with the first one as wallpaper: it stays.
  handset->Inject([] { gv_wallpaper = LK_WALLPAPER_MBOX; });
  Keys({"RSK"});
  ASSERT_TRUE(AwaitMenu(4));
  Keys({"UP", "UP", "SEND"});  // Delete all
  ASSERT_TRUE(AwaitMenu(2));
  Keys({"SEND"});  // Downloaded images
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_STREQ(gv_MboxScreenText, "Delete all?");
  Keys({"LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gv_NbImage == 1; }, 5 * kSecond));
  EXPECT_STREQ(Mbox_GetImageListName(0), "frame");
  EXPECT_TRUE(AwaitMenu(2));  // "Used Media Not Deleted", the menu again
}

// A downloaded image sent from the box's options: the multimedia editor
// opens on a new message with the box's image on its page; one over 50 KB
// is refused. Left unsaved, the editor gives the box's options back.
class MboxKeysFolderImages : public MboxKeys {
 protected:
  void SetUp() override {
    folderImages = true;
    MboxKeys::SetUp();
  }
};
TEST_F(MboxKeysFolderImages, ADownloadedImageIsSentAsAMultimediaMessage) {
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"5"});  // Messages
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"UP", "SEND"});  // Media box
  ASSERT_TRUE(AwaitMenu(4));
  Keys({"SEND"});  // Downloaded images
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  ASSERT_EQ(gv_NbMMSImage, 2);
  const std::string list = gv_MboxScreenText;
  const u16 big = list.find(" big.jpg") < list.find(" dot.gif") ? 2 : 3;
  auto Send = [&](u16 vp_Position) {
    while (gv_ImageListIndex != vp_Position) {
      Keys({"DOWN"});
      if (!AwaitUserWait()) return;
    }
    Keys({"LSK"});  // the picture
    ASSERT_TRUE(AwaitUserWait());
    Keys({"LSK"});  // options
    ASSERT_TRUE(AwaitMenu(5));
    EXPECT_STREQ(lk_MenuItemText(0), "Send");
    ReportStr = nullptr;
    Keys({"SEND"});
  };
  Send(big);
  ASSERT_TRUE(handset->RunUntil([] { return ReportStr != nullptr; }, 5 * kSecond));
  EXPECT_STREQ(ReportStr, "Cannot\nadd more\nMax: 50KB");
  ASSERT_TRUE(AwaitUserWait()) << "the picture again";
  Keys({"RSK"});  // the list
  ASSERT_TRUE(AwaitUserWait());
  Send(static_cast<u16>(big == 2 ? 3 : 2));
  EXPECT_TRUE(handset->RunUntil([] { return lkflow::WaitsIn(mcc_mms_menu_write); }, 20 * kSecond))
      << "the multimedia editor";
  EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_MBOX_IMAGES) << "the editor takes the box's image";
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_CREATE) << "a new message";
  // The picture on the first page: stored, the image folder's file by name.
  handset->RunFor(kSecond);
  ASSERT_NE(gp_MmsEditPage, nullptr);
  ASSERT_NE(gp_MmsEditPage->p_Page, nullptr);
  const t_MmsEditPage& page = *gp_MmsEditPage->p_Page;
  EXPECT_EQ(gp_MmsEditPage->v_CurrentPage, 1);
  EXPECT_TRUE(page.s_Picture.v_IsStored);
  EXPECT_STREQ(page.s_Picture.a_Title, "dot.gif");
  EXPECT_EQ(page.s_Picture.v_ApplicationId, MMS_FOLDER_IMAGE);
  EXPECT_EQ(page.s_Picture.v_Size, 43u);
  EXPECT_FALSE(page.s_Sound.v_IsStored);
  ExpectScreen("mbox-send-mms-image");
  // Back, not saved: the box's options again.
  Keys({"CLEAR"});
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S)) << "Save to draft?";
  Keys({"RSK"});
  ASSERT_TRUE(AwaitMenu(5)) << "the box's options";
  EXPECT_STREQ(lk_MenuItemText(0), "Send");
  EXPECT_EQ(gp_MmsEditPage, nullptr) << "the editor stopped";
  Keys({"RSK"});
  ASSERT_TRUE(AwaitUserWait());
  Keys({"END"});
  EXPECT_TRUE(AwaitWait(MCC_ZERO_S));
}

// A downloaded sound sent from the box's options: the multimedia module's
// sound folder becomes the downloaded sounds', the editor opens on a new
// message with the sound on its first page; one of 49 KB or more is refused.
// Left unsaved, the editor gives the box's options back.
class MboxKeysBigSound : public MboxKeys {
 protected:
  void SetUp() override {
    bigSound = true;
    MboxKeys::SetUp();
  }
};
TEST_F(MboxKeysBigSound, ADownloadedSoundIsSentAsAMultimediaMessage) {
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"5"});  // Messages
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"UP", "SEND"});  // Media box
  ASSERT_TRUE(AwaitMenu(4));
  Keys({"DOWN", "SEND"});  // Downloaded sounds
  ASSERT_TRUE(AwaitUserWait());
  const std::string list = gv_MboxScreenText;
  ASSERT_NE(list.find("long.mid"), std::string::npos) << list;
  // The box's melody first, then the folder's files in their order.
  const u16 vl_Long = list.find("long.mid") < list.find("tune.mid") ? 1 : 2;
  auto Send = [&](u16 vp_Position) {
    while (gv_MboxMelIndex != vp_Position) {
      Keys({"DOWN"});
      if (!AwaitUserWait()) return;
    }
    Keys({"LSK"});  // options
    ASSERT_TRUE(AwaitMenu(5));
    EXPECT_STREQ(lk_MenuItemText(0), "Send");
    ReportStr = nullptr;
    Keys({"SEND"});
  };
  Send(vl_Long);
  ASSERT_TRUE(handset->RunUntil([] { return ReportStr != nullptr; }, 5 * kSecond));
  EXPECT_STREQ(ReportStr, "Cannot\nadd more\nMax: 50KB");
  ASSERT_TRUE(AwaitUserWait()) << "the list again";
  EXPECT_EQ(gp_MmsEditPage, nullptr) << "no editor";
  Send(static_cast<u16>(vl_Long == 1 ? 2 : 1));
  EXPECT_TRUE(handset->RunUntil([] { return lkflow::WaitsIn(mcc_mms_menu_write); }, 20 * kSecond))
      << "the multimedia editor";
  EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_MBOX_MMSSOUND);
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_CREATE) << "a new message";
  EXPECT_EQ(gv_ApplicationIdSound, MMS_FOLDER_SOUND) << "the downloaded sounds' folder";
  handset->RunFor(kSecond);
  ASSERT_NE(gp_MmsEditPage, nullptr);
  ASSERT_NE(gp_MmsEditPage->p_Page, nullptr);
  const t_MmsEditPage& page = *gp_MmsEditPage->p_Page;
  EXPECT_TRUE(page.s_Sound.v_IsStored);
  EXPECT_STREQ(page.s_Sound.a_Title, "tune.mid");
  EXPECT_EQ(page.s_Sound.v_ApplicationId, MMS_FOLDER_SOUND);
  EXPECT_EQ(page.s_Sound.v_Size, 8u);
  EXPECT_FALSE(page.s_Picture.v_IsStored);
  ExpectScreen("mbox-send-mms-sound");
  // Back, not saved: the box's options again.
  Keys({"CLEAR"});
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S)) << "Save to draft?";
  Keys({"RSK"});
  ASSERT_TRUE(AwaitMenu(5)) << "the box's options";
  EXPECT_STREQ(lk_MenuItemText(0), "Send");
  EXPECT_EQ(gp_MmsEditPage, nullptr) << "the editor stopped";
  Keys({"RSK"});
  ASSERT_TRUE(AwaitUserWait());
  Keys({"END"});
  EXPECT_TRUE(AwaitWait(MCC_ZERO_S));
}

// The box's memory status by keys: the last item of its menu, the
// multimedia side's figures with the box's pictures among the downloaded
// images, a line down, back to the menu.
TEST_F(MboxKeys, TheMemoryStatusIsTheMenusLastItem) {
  Keys({"LSK"});
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"5"});  // Messages
  ASSERT_TRUE(AwaitMenu(9));
  Keys({"UP", "SEND"});  // Media box
  ASSERT_TRUE(AwaitMenu(4));
  EXPECT_STREQ(lk_MenuItemText(3), "Memory status");
  Keys({"UP", "SEND"});  // Memory status, the last
  ASSERT_TRUE(AwaitUserWait());
  ASSERT_EQ(gs_MboxProperty.v_TotalLine, 12);
  const std::string shown = gv_MboxScreenText;
  EXPECT_EQ(shown.substr(0, 8), " Free :\n") << shown;
  EXPECT_STREQ(gs_MboxProperty.a_String[4], " Downloaded images :");
  EXPECT_STREQ(gs_MboxProperty.a_String[5], "1 KB") << "the box's two slot files";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5) << "five lines a page: " << shown;
  // The free and used space are the whole volume's: the rows of their
  // figures (52-61, 84-93) are not compared.
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-memory-status"), {{50, 63}, {82, 95}}), "");
  Keys({"DOWN"});
  ASSERT_TRUE(AwaitUserWait());
  EXPECT_EQ(std::string(gv_MboxScreenText).substr(0, 4), std::string(gs_MboxProperty.a_String[1]).substr(0, 4));
  Keys({"RSK"});
  EXPECT_TRUE(AwaitMenu(4));
}

// The typed name checked after the rename editor, a case per row: the
// report, whether the editor comes back, the picture's name afterwards.
// (A rename that writes is the key test's: started from here the script
// would run outside the MMI task.)
TEST_F(MboxKeys, RenameChecksTheTypedName) {
  struct Row {
    const char* typed;
    const char* report;
    u16 state;         // the script's wait afterwards
    const char* name;  // the picture's name afterwards
  };
  const Row rows[] = {
      {"", "Enter name", MCC_EDIT_S, "cross"},
      {"cr/ss", "Not allowed", MCC_EDIT_S, "cross"},
      {"cr*ss", "Not allowed", MCC_EDIT_S, "cross"},
      {"frame", "Already Exist", MCC_EDIT_S, "cross"},
      {"cross", "", MCC_USER_EVENT_WAIT_S, "cross"},  // unchanged: the picture again
  };
  for (const Row& r : rows) {
    static const Row* s_Row;
    s_Row = &r;
    handset->Inject([] {
      ReportStr = nullptr;
      gv_ImageListIndex = 1;
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(s_Row->typed);
      lk2_12start_menu_edit_fsm(mcc_mbox_image_rename_check, nullptr);
    });
    handset->RunFor(kSecond / 2);
    const std::string report = ReportStr == nullptr ? "" : ReportStr;
    EXPECT_EQ(report, r.report) << r.typed;
    EXPECT_TRUE(AwaitWait(r.state, 8 * kSecond)) << r.typed << " state " << gs_look.s_me.v_State;
    EXPECT_STREQ(UserImageList[gv_DspImageList[1]].name, r.name) << r.typed;
    handset->Inject([] { lk2_21_stop_editor(); });
    handset->RunFor(kSecond / 2);
  }
}

}  // namespace
