// Section resets: what each kind deletes and saves, the report it ends
// with, and the defaults that the next start reads.
#include <vector>
#include <cstring>
#include <string>

#include "ffsrig.h"
#include "hfd0int.h"
#include "hfdtest.h"
#include "gfl.h"
#include "rtkcore.h"
#include "settings.h"
#include "tffsal.h"

namespace {

// The reset functions run on the test thread itself, which Boot turns into process MMI for the
// kernel. SetUp boots a fresh unnamed image, so a test that needs its flash to outlive a power
// cycle has to power off and boot again on a named one.
class ResetTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(nullptr, true); }
  void TearDown() override { hostnor_PowerOff(); }

  // FMM started on the image; the volume formatted (first boot) and mounted,
  // the file calls made by the test thread directly on the flash.
  void Boot(const char* pp_Image, bool vp_Format) {
    hfdtest_Boot(pp_Image);
    hfdtest_Start();
    TAT_Mode = 1;
    hfdtest_MountFiles(vp_Format);
    p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  }
  static bool Put(const char* pp_Path, const std::string& rp_Data) {
    t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "w");
    if (f == nullptr) return false;
    gfl02_04Fwrite(rp_Data.data(), 1, static_cast<s32>(rp_Data.size()), f);
    return gfl02_01Fclose(f) == 0;
  }
  static bool Exists(const char* pp_Path) {
    // A reset can leave TAT_Mode at 0, so it goes back to 1 before the file call. A test that
    // wants to see the mode a reset left must read it before calling this.
    TAT_Mode = 1;
    t_gfl_Stat s;
    return gfl05_06Stat(pp_Path, &s) == 0;
  }
  // Phone-book records, a folder among them, the SMS store and MMS files.
  static void Files() {
    ASSERT_EQ(gfl05_03Mkdir("/app/phonebookRecords", 0xFF8), 0);
    // The parent folder has to exist first. The record paths below rely on sb and sb9 being in
    // this list.
    for (const char* d : a_hfd_SmpbDirs) ASSERT_EQ(gfl05_03Mkdir(d, 0xFF8), 0);
    ASSERT_TRUE(Put("/app/phonebookRecords/sb/r1", std::string(1, 'a')));
    ASSERT_TRUE(Put("/app/phonebookRecords/sb/r2", std::string(256, 'b')));
    ASSERT_TRUE(Put("/app/phonebookRecords/sb9/r3", std::string(257, 'c')));
    ASSERT_EQ(gfl05_03Mkdir("/app/phonebookRecords/sb/keep", 0xFF8), 0);
    ASSERT_TRUE(Put("/app/sms.dat", "sms"));
    for (const char* d : {"/app/mms", "/app/mms/inbox"}) ASSERT_EQ(gfl05_03Mkdir(d, 0xFF8), 0);
    ASSERT_TRUE(Put("/app/mms/inbox/m", "mms"));
  }
  // Changes one byte through the pointer the read returns and passes that same pointer to the
  // save. The 40 ticks come to about 369 ms of virtual time, which tests with their own tick
  // counts must add to theirs.
  static void Save(u16 v_BlockName, u32 vp_At, u8 vp_Value) {
    u8* p = hfd2_30ReadBlockNameInRamImage(v_BlockName);
    p[vp_At] = vp_Value;
    hfd2_31SaveBlockNameInRamImage(v_BlockName, p);
    hfdtest_Tick(40);  // the write-behind stores it
  }
  // The high byte of a block name is its section: 0x0F02 takes entry 15, and the block's offset is
  // then added to the start of that section's defaults.
  static const u8* Default(u16 v_BlockName) {
    return v_hee_SectionInformation[v_BlockName >> 8].p_DefaultSectionAddress + hfd2_29BlockNameOffset(v_BlockName);
  }
};

TEST_F(ResetTest, CustomerResetKeepsTheLanguageDeletesRecordsAndStartsOnDefaults) {
  Files();
  // Sizes count in steps of 256 bytes: the 1-byte record counts 256, the 256-byte one 256 and the
  // 257-byte one 512, 1024 in all. The folder keep adds nothing.
  EXPECT_EQ(hfd2_900GetTotalSize_SmpbOnTffsAppVol(), 256 + 256 + 512);
  Save(0x0F08, 69, 5);
  Save(0x0F02, 0, static_cast<u8>(Default(0x0F02)[0] ^ 0xFF));

  hfd2_730MCE2pSectionResetInFlash(HFD_RESET_CUSTOMER);
  EXPECT_EQ(gv_SaveLanguage, 5);
  // Has to come before the first Exists, which sets TAT_Mode to 1 again.
  EXPECT_EQ(TAT_Mode, 0u);
  EXPECT_FALSE(Exists("/app/sms.dat"));
  EXPECT_FALSE(Exists("/app/phonebookRecords/sb/r1"));
  EXPECT_FALSE(Exists("/app/phonebookRecords/sb9/r3"));
  // Only the files in a record folder are deleted; a folder inside it stays and still counts
  // nothing in the total.
  EXPECT_TRUE(Exists("/app/phonebookRecords/sb/keep"));
  EXPECT_TRUE(Exists("/app/mms/inbox/m"));  // a customer reset keeps MMS files
  EXPECT_EQ(hfd2_900GetTotalSize_SmpbOnTffsAppVol(), 0);

  // The report comes late: not yet after 55 ticks (about 508 ms), but there by tick 60 (about 554
  // ms).
  hfdtest_Tick(55);
  EXPECT_FALSE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_CUSTOMER));
  hfdtest_Tick(5);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_CUSTOMER));
}

// Both boots use the same named image, so the second start finds what the reset left in flash.
// SetUp's unnamed image has to be powered off first, and the second boot mounts the volume without
// formatting it.
TEST_F(ResetTest, NextStartReadsTheDefaults) {
  t_hfdtest_Image image;
  hostnor_PowerOff();
  Boot(image.v_Path.c_str(), true);
  // Flipping all bits gives a value that differs from the default whatever the default is, so the
  // last check can't pass on an unchanged byte.
  Save(0x0F02, 0, static_cast<u8>(Default(0x0F02)[0] ^ 0xFF));
  hfd2_730MCE2pSectionResetInFlash(HFD_RESET_FULL);
  hfdtest_Tick(60);
  // Power goes off only once the report has shown that the reset came to its end.
  ASSERT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_FULL));
  hostnor_PowerOff();
  Boot(image.v_Path.c_str(), false);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F02)[0], Default(0x0F02)[0]);
}

// The phone's copies of KcGPRS and LOCIGPRS (a card without the GPRS
// files): no key, no P-TMSI, not updated.
TEST_F(ResetTest, GprsFilesOfThePhoneStartWithNoKeyAndNoPtmsi) {
  const u8* kc = Default(0x1604);
  const u8* loci = Default(0x1605);
  // Byte 8 follows the eight key bytes and holds the key sequence number, where 7 means no key.
  EXPECT_EQ(kc[8], 0x07);
  const u8 want[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x01};
  EXPECT_EQ(std::vector<u8>(loci, loci + 14), std::vector<u8>(want, want + 14));
  EXPECT_EQ(Default(0x1603)[0], 0xFF);  // the last serving cell's, before them
  EXPECT_EQ(Default(0x1603)[1], 0xFF);
}

TEST_F(ResetTest, EachTypeEndsWithItsReport) {
  struct Case {
    u8 type;
    u32 code;
  };
  // HFD_RESET_MASS ends with the code of HFD_RESET_FULL, and type 5 ends with HFD_GD_RESET_OTHER.
  const Case cases[] = {{HFD_RESET_FULL, HFD_GD_RESET_FULL},           {HFD_RESET_MASS, HFD_GD_RESET_FULL},
                        {HFD_RESET_SERVICE, HFD_GD_RESET_SERVICE},     {HFD_RESET_MMS, HFD_GD_RESET_MMS},
                        {HFD_RESET_CONNECTIVITY, HFD_GD_RESET_CONNECTIVITY},
                        {HFD_RESET_MULTIMEDIA, HFD_GD_RESET_MULTIMEDIA}, {HFD_RESET_WAP, HFD_GD_RESET_WAP},
                        {5, HFD_GD_RESET_OTHER}};
  Files();
  for (const Case& c : cases) {
    // Without clearing, the reports of earlier types would break the check for exactly one report.
    din3_GdClearReports();
    TAT_Mode = 1;
    hfd2_730MCE2pSectionResetInFlash(c.type);
    hfdtest_Tick(60);
    EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, c.code)) << int(c.type);
    EXPECT_EQ(hfdtest_Reports().size(), 1u) << int(c.type);
  }
  EXPECT_FALSE(Exists("/app/mms/inbox/m"));
}

TEST_F(ResetTest, WapResetWaitsForTheDefaultWapBlocks) {
  Save(0x1402, 0, static_cast<u8>(Default(0x1402)[0] ^ 0xFF));
  EXPECT_FALSE(IsDefaultWapSettings());
  hfd2_730MCE2pSectionResetInFlash(HFD_RESET_WAP);
  EXPECT_TRUE(IsDefaultWapSettings());
  // The byte changes before Save runs its 40 ticks, so the blocks are off their defaults through
  // all of the 100 ticks up to the check. Other types report within 60.
  Save(0x1403, 3, static_cast<u8>(Default(0x1403)[3] ^ 0xFF));  // changed again meanwhile
  hfdtest_Tick(60);
  EXPECT_FALSE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_WAP));
  Save(0x1403, 3, Default(0x1403)[3]);
  hfdtest_Tick(30);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_WAP));
}

TEST_F(ResetTest, ResettableSectionsAndAfterSalesReset) {
  u8 settings[sizeof s_hee_SettingParam];
  Save(0x0F02, 0, static_cast<u8>(Default(0x0F02)[0] ^ 0xFF));
  // Taken after the change above, so settings put back to their defaults in RAM would show up in
  // the comparison.
  std::memcpy(settings, s_hee_SettingParam, sizeof settings);
  const u8* d15 = v_hee_SectionInformation[15].p_DefaultSectionAddress;
  u8* copy15 = a_ConvertRamFmmTable[15];
  // Both bytes are changed straight in the copy, without a save. XOR with 0x5A makes them differ
  // from the defaults, so a kept byte and a reset one can be told apart.
  copy15[1040] = static_cast<u8>(d15[1040] ^ 0x5A);  // kept
  copy15[300] = static_cast<u8>(d15[300] ^ 0x5A);    // reset
  u8 kept = copy15[1040];
  hfd2_710MCResetFlashSettingsForSAV();
  hfdtest_Tick(2);
  EXPECT_FALSE(hfdtest_Reported(DIN_GD_BLOCKING, 0x410105A8));
  EXPECT_EQ(std::memcmp(settings, s_hee_SettingParam, sizeof settings), 0);  // RAM untouched
  EXPECT_EQ(copy15[1040], kept);
  EXPECT_EQ(copy15[300], d15[300]);
  hfdtest_Tick(40);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x410105A8));

  hfd2_700MCResetSectionsInFlash();
  hfdtest_Tick(2);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_RESET_SECTIONS));
}

TEST_F(ResetTest, RecordThatCannotBeRemovedStopsTheHandset) {
  Files();
  // Read and search permission without write: files in sb can't be unlinked, which makes the
  // removal fail. The failure in sb doesn't keep sb9 from being emptied in the same call.
  ASSERT_EQ(gfl05_08Chmod("/app/phonebookRecords/sb", GFL_S_IRUSR | GFL_S_IXUSR), 0);
  hfd2_800Delete_SmpbOnTffsAppVol();
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, HFD_GD_SMPB_REMOVE));
  EXPECT_FALSE(Exists("/app/phonebookRecords/sb9/r3"));
}

}  // namespace
