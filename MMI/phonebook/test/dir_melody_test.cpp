// The card's alert melody taken from a downloaded sound: the sound area on
// the flash file system, its list read as the sound list reads it, then
// action 71 run as a one-instruction script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ffsrig.h"
#include "gfl.h"
#include "lk5menu.h"
#include "mms.h"
#include "mmshook.h"
#include "rtktestcore.h"
#include "tfsapp.h"

#include "dirint.h"

namespace {

class DirMelody : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    gfl00_01Initialisations();
    TFFS_100TFFSInitBaseDir();
    gv_ApplicationIdSound = DIR_MMS_MMSSOUND;
    // A previous card's file that must not survive a failed pick.
    gv_SMPBAlertMelId = 3;
    gv_SMPBMelodyApplicationId = FM_DN_USER_SOUNDS;
    std::strcpy(ga_SMPBMelodyFileName, "old.mid");
  }
  void TearDown() override {
    mmscommon0_63TFSFreeSetFileList();
    ffsr_Shutdown();
  }
  static void Put(const char* pp_Name) {
    const std::string path = std::string(TFS3FsDirs[DIR_MMS_MMSSOUND]) + "/" + pp_Name;
    t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    gfl02_04Fwrite("MThd", 1, 4, f);
    gfl02_01Fclose(f);
  }
  static void Task71(u16 vp_A3) {
    const t_mcc m = {MCC_TASK, 5, 71, vp_A3, 0, nullptr, 0};
    dir0_5task(&m);
  }
};

// The sound list shows the user melodies first: row (user count + i) is
// file i of the sound area, by its sorted name.
TEST_F(DirMelody, DownloadedSoundBecomesTheCardsAlertFile) {
  Put("bell.mid");
  Put("arp.mmf");
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_42TFSGetNumOfFiles(DIR_MMS_MMSSOUND), 2u);
  gv_NbMelody = 2;
  struct Case {
    u16 row;
    const char* file;
  };
  for (const Case& c : {Case{3, "bell.mid"}, Case{2, "arp.mmf"}}) {
    gv_MboxMelIndex = c.row;
    Task71(1);
    EXPECT_EQ(gv_SMPBAlertMelId, 255) << c.row;
    EXPECT_EQ(gv_SMPBMelodyApplicationId, DIR_MMS_MMSSOUND) << c.row;
    EXPECT_STREQ(ga_SMPBMelodyFileName, c.file) << c.row;
  }
  // Choosing no alert afterwards drops the file.
  Task71(2);
  EXPECT_EQ(gv_SMPBAlertMelId, 255);
  EXPECT_EQ(gv_SMPBMelodyApplicationId, 0xFFFF);
  EXPECT_STREQ(ga_SMPBMelodyFileName, "");
}

// A row that names no file (a user melody's row, past the list, or the
// list not read) leaves the card without a file, never the old one.
TEST_F(DirMelody, RowWithoutAFileGivesNoFileName) {
  Put("bell.mid");
  struct Case {
    u16 row, users;
    bool read;
  };
  for (const Case& c : {Case{1, 2, true}, Case{3, 2, true}, Case{0xFFFF, 0, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " users " << c.users << " read " << c.read);
    mmscommon0_63TFSFreeSetFileList();
    if (c.read) {
      ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
    }
    gv_NbMelody = c.users;
    gv_MboxMelIndex = c.row;
    gv_SMPBAlertMelId = 3;
    gv_SMPBMelodyApplicationId = FM_DN_USER_SOUNDS;
    std::strcpy(ga_SMPBMelodyFileName, "old.mid");
    Task71(1);
    EXPECT_EQ(gv_SMPBAlertMelId, 255);
    EXPECT_EQ(gv_SMPBMelodyApplicationId, 0xFFFF);
    EXPECT_STREQ(ga_SMPBMelodyFileName, "");
  }
}

}  // namespace
