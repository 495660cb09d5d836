/*
 * Drives the parameter store through its calls and FMM's messages on a simulated NOR flash and a
 * tick clock that moves when a test moves it. A typical test starts the store, saves or sends a
 * request, lets ticks pass, and then compares the RAM image, the flash copy, the answers and the
 * defence reports. Flash is read through a_AddressValidSection, so the helpers follow a section
 * when a save or a compaction moves it. The timing checks depend on the 28-tick write-behind and
 * on the erase time of a sector, so a change to those delays has to be made here too.
 */
#include <cstring>

#include "hfd0int.h"
#include "hfdtest.h"
#include "rtktest.h"

namespace {

// Takes a copy, so a later change to the image does not alter what a test kept. The section must
// have a RAM record.
std::vector<u8> Ram(u8 s) {
  const u8* p = a_hee_Sections[s].p_RamImage;
  return std::vector<u8>(p, p + a_hee_Sections[s].v_Size);
}

// Looks the address up at each call; two calls around a save can read two different places.
std::vector<u8> FlashCopy(u8 s) { return hfdtest_Peek(a_AddressValidSection[s], hfd_Size(s)); }

// Starts at byte 1 because byte 0 holds the checksum itself. The sum wraps at 256.
u8 Sum(const std::vector<u8>& v) {
  u8 sum = 0;
  for (size_t i = 1; i < v.size(); ++i) sum = static_cast<u8>(sum + v[i]);
  return sum;
}

// A flash copy with a good header and checksum.
void ExpectValidCopy(u8 s) {
  std::vector<u8> v = FlashCopy(s);
  EXPECT_EQ(rtk_GetBe32(&v[4]), HEE_SIGNATURE) << int(s);
  EXPECT_EQ(rtk_GetBe16(&v[2]), hfd_Size(s)) << int(s);
  EXPECT_EQ(v[1], a_hee_Sections[s].v_Version) << int(s);
  // The sum is worked out here separately, so the store's own checksum function is not trusted to
  // check itself.
  EXPECT_EQ(v[0], Sum(v)) << int(s);
}

// Sections 1 to 28 without 8, which has its own test further down. Section 0 is not kept in flash.
constexpr u8 kUsedInFlash[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                               19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

}  // namespace

// ---- Tables ----------------------------------------------------------------------

TEST(PstoreTables, BlockNamesGiveOffsetAndLength) {
  // The rows cover the odd cases too: an empty block (0x0705) and rows that are not in offset
  // order, such as 0x0F9C at 3912 coming after 0x0F7F at 10076. Block 0x0F9C ends at 3912 + 6152 =
  // 10064, where 0x0F9D begins.
  struct Case {
    u16 name;
    u32 offset;
    u16 length;
  } cases[] = {
      {0x0F00, 0, 10620}, {0x0F01, 8, 92},     {0x0F08, 132, 76},   {0x0F68, 2512, 12},
      {0x0F7F, 10076, 6}, {0x0F9C, 3912, 6152}, {0x0F9D, 10064, 12}, {0x0F85, 10092, 264},
      {0x0901, 12, 4},    {0x0929, 3996, 96},   {0x0C3D, 2608, 40},  {0x0E13, 140, 40},
      {0x0705, 48, 0},    {0x1701, 240, 8},     {0x1C3C, 3194, 54},  {0x001F, 68, 2},
      {0x0804, 8, 12},    {0x080B, 20, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hfd2_29BlockNameOffset(c.name), c.offset) << std::hex << c.name;
    EXPECT_EQ(hfd_RowOf(c.name).v_BlockLength, c.length) << std::hex << c.name;
  }
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F00), s_hee_SettingParam);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F6A), s_hee_SettingParam + 2528);
}

TEST(PstoreTables, EveryRowLiesInsideItsSectionAndEverySectorHoldsItsSlots) {
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    if (s == HEE_SECTION_UNUSED) continue;
    const t_hee_Section& rl = a_hee_Sections[s];
    for (u16 r = 0; r < rl.v_Rows; ++r) {
      if (s == 0 && r == 31) continue;  // behind the record, not used
      // A block may end exactly at the section's end but not beyond it, or a save would write into
      // whatever follows the image.
      EXPECT_LE(rl.p_BlockTable[r].v_BlockOffset + rl.p_BlockTable[r].v_BlockLength, rl.v_Size)
          << int(s) << " row " << r;
    }
    EXPECT_EQ(rl.v_Size % 4, 0) << int(s);
    // The sector is held in two tables, and they must agree.
    EXPECT_EQ(a_SectionToSector[s], rl.v_Sector) << int(s);
  }
  for (u8 k = 0; k < HFD_NB_LOGICAL_SECTORS; ++k) {
    // Adds up one slot for each section of the sector, each followed by its link word. Sector 3
    // needs 4 + 19000 + 7 * 4 = 19032 bytes, and the rest of its 65536 is room for newer copies.
    u32 used = HFD_SECTOR_HEADER_SIZE;
    for (u8 i = 0; i < a_SectionInSector[k].v_Count; ++i) {
      u8 s = a_SectionInSector[k].p_Sections[i];
      EXPECT_EQ(a_SectionToSector[s], k);
      used += hfd_Size(s) + HFD_LINK_SIZE;
    }
    EXPECT_LT(used, 65536u);
  }
}

TEST(PstoreTables, ChecksumIsTheWrappingSumOfTheBytes) {
  // Section 12's special default header: checksum 221.
  std::vector<u8> v(2648, 0xFF);
  v[1] = 1;
  v[2] = 0x0A;
  v[3] = 0x58;
  std::memcpy(&v[4], "1234", 4);
  // The header bytes give 1 + 10 + 88 + 202 = 301, and the 2640 bytes of 0xFF add 176 modulo 256.
  // 477 modulo 256 is 221.
  EXPECT_EQ(hfd2_5ComputesChecksum(v.data() + 1, 2647), 221);
  const u8 bytes[] = {0xFF, 0x02, 0x01};
  // 0xFF + 0x02 + 0x01 is 0x102, of which the low byte is kept.
  EXPECT_EQ(hfd2_5ComputesChecksum(bytes, 3), 0x02);
}

// ---- Start on a virgin flash -------------------------------------------------------------

TEST_F(PstoreTest, VirginFlashIsFormattedAndEverySectionGetsItsDefaults) {
  hfdtest_Start();
  for (u8 k = 0; k < 4; ++k) {
    // Four sectors, 64 KB apart, each with its own number in the second header byte. The fifth, at
    // 0x7E0000, is the spare.
    EXPECT_EQ(hfdtest_Peek(0x7A0000 + k * 0x10000u, 4), (std::vector<u8>{0x00, k, 0xFF, 0x04}));
  }
  EXPECT_EQ(a_EraseSector[0], 0x7E0000u);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_INIT_PARAM_CNF);
  // The settings, section 15, are loaded and confirmed first; the second confirmation covers the
  // other sections.
  ASSERT_EQ(cnf.size(), 2u);
  EXPECT_EQ(cnf[0].As<t_fmm_InitParamCnf>().v_SectionTable, 0x00008000u);
  EXPECT_EQ(cnf[1].As<t_fmm_InitParamCnf>().v_SectionTable, 0x1FFF7FFFu);

  // Stub first slots read as damaged; section 0 is never in flash.
  EXPECT_EQ(hfd2_16TatGetSectionStatus(0 + 1), HEE_STATUS_ABSENT);
  // The call takes the section number plus one.
  for (u8 s : kUsedInFlash) EXPECT_EQ(hfd2_16TatGetSectionStatus(s + 1), HEE_STATUS_VERSION_OR_SIZE) << int(s);
  EXPECT_EQ(s_hee_InitStatus[0] >> 30, HEE_STATUS_VERSION_OR_SIZE);  // radio section field

  for (u8 s : kUsedInFlash) {
    if (s == 1) continue;  // its built-in default never has the right version
    ExpectValidCopy(s);
  }
  // Settings: the default image with a recomputed checksum.
  std::vector<u8> ram = Ram(15);
  EXPECT_EQ(ram[1], 55);
  EXPECT_EQ(rtk_GetBe16(&ram[2]), 10620);
  EXPECT_EQ(ram[0], Sum(ram));
  // The recomputed checksum must be in both places, not in the flash copy alone.
  EXPECT_EQ(FlashCopy(15), ram);
  // Built-in RAM defaults.
  EXPECT_EQ(Ram(5)[0], 0x46);
  EXPECT_EQ(Ram(6)[0], 215);
  EXPECT_EQ(Ram(2)[100], 0xFF);
  // Special flash defaults: the call list is a header, the rest erased.
  std::vector<u8> callList = FlashCopy(12);
  // The checksum 221 is the one worked out in the checksum test above for the same bytes.
  EXPECT_EQ(std::vector<u8>(callList.begin(), callList.begin() + 8),
            (std::vector<u8>{221, 1, 0x0A, 0x58, '1', '2', '3', '4'}));
  EXPECT_EQ(callList[8], 0xFF);
}

// ---- Saves and the write-behind ---------------------------------------------------------

namespace {
// Four rising bytes, so that a shifted or swapped byte shows up in a comparison.
std::vector<u8> Bytes4(u8 a) { return {a, static_cast<u8>(a + 1), static_cast<u8>(a + 2), static_cast<u8>(a + 3)}; }
}  // namespace

TEST_F(PstoreTest, SavedBlockIsInRamAtOnceAndInFlash28TicksAfterTheLastSave) {
  hfdtest_Start();
  u32 before = a_AddressValidSection[15];
  std::vector<u8> data = Bytes4(0x40);
  // The call returns the block's place in the RAM image: 0x0F02 lies at offset 100.
  EXPECT_EQ(hfd2_31SaveBlockNameInRamImage(0x0F02, data.data()), s_hee_SettingParam + 100);
  EXPECT_EQ(std::vector<u8>(s_hee_SettingParam + 100, s_hee_SettingParam + 104), data);
  hfdtest_Tick(20);
  std::vector<u8> data2 = Bytes4(0x50);
  hfd2_31SaveBlockNameInRamImage(0x0F03, data2.data());  // restarts the write-behind
  // Now 48 ticks after the first save but 28 after the second. Had the second save not restarted
  // the delay, the section would already be in flash.
  hfdtest_Tick(28);
  EXPECT_EQ(a_AddressValidSection[15], before);
  u32 ops = hostnor_OperationCount();
  u32 free = a_DefineSector[3].v_AddressFreeSector;
  hfdtest_Tick(1);
  ASSERT_NE(a_AddressValidSection[15], before);
  EXPECT_GT(hostnor_OperationCount(), ops);
  // One new copy for both saves, linked from the old one.
  EXPECT_EQ(a_AddressValidSection[15], free);
  EXPECT_EQ(a_DefineSector[3].v_AddressFreeSector, free + 10620 + 4);
  // The word right behind the old copy holds the address of the new one without its top four bits.
  EXPECT_EQ(rtk_GetBe32(hfdtest_Peek(before + 10620, 4).data()), a_AddressValidSection[15] & 0x0FFFFFFF);
  std::vector<u8> flash = FlashCopy(15);
  EXPECT_EQ(std::vector<u8>(flash.begin() + 100, flash.begin() + 108),
            (std::vector<u8>{0x40, 0x41, 0x42, 0x43, 0x50, 0x51, 0x52, 0x53}));
  ExpectValidCopy(15);
  // The mark that the section is due must be gone, or it would be written again.
  EXPECT_EQ(a_FlashUpdateTable[15], 0);
}

// The security section: no phone password and the lock off at first; a
// saved password reaches flash like any block.
TEST_F(PstoreTest, TheSecurityBlocksStartEmptyAndKeepWhatIsSaved) {
  hfdtest_Start();
  ASSERT_NE(hfd2_30ReadBlockNameInRamImage(0x0804), nullptr);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(0x0804) + 4), 0u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(0x080B)), 0x0FFFFFFFu);
  std::vector<u8> data(12, 0);
  rtk_PutBe32(data.data(), 0x20000457);
  // Block 0x080B fills bytes 20 to 31, the last of the 32-byte section.
  EXPECT_EQ(hfd2_31SaveBlockNameInRamImage(0x080B, data.data()), s_hee_SecurityParam + 20);
  // 28 ticks of delay and the one on which the write happens.
  hfdtest_Tick(29);
  std::vector<u8> flash = FlashCopy(8);
  EXPECT_EQ(std::vector<u8>(flash.begin() + 20, flash.begin() + 32), data);
  ExpectValidCopy(8);
}

// A load request after the start (the environment asks for the other
// sections again on every confirmation of section 15) loads nothing a
// second time: a block saved since stays in RAM and reaches flash.
TEST_F(PstoreTest, ALoadRequestAfterTheStartKeepsWhatWasSavedSince) {
  hfdtest_Start();
  const std::vector<u8> user = {'u', 's', 'e', 'r'};
  // The two ways to save a block: through the call, which changes the RAM image, and by message,
  // which changes FMM's copy and leaves the RAM image as it was. in_ram says which of the two to
  // expect.
  struct Saver {
    const char* what;
    void (*save)(const std::vector<u8>&);
    bool in_ram;
  };
  const Saver savers[] = {
      {"RAM image",
       [](const std::vector<u8>& d) {
         std::memcpy(s_hee_KbdParam + 8, d.data(), 4);
         hfd2_31SaveBlockNameInRamImage(0x1000, s_hee_KbdParam);
       },
       true},
      {"FMM copy",
       [](const std::vector<u8>& d) {
         t_fmm_SaveBlockNameReq save{};
         save.v_BlockName = 0x1000;
         // The message replaces the whole 40-byte section, so it starts from the present image and
         // changes four bytes of it.
         std::memcpy(save.a_DataToWrite, Ram(16).data(), 40);
         std::memcpy(save.a_DataToWrite + 8, d.data(), 4);
         hfdtest_SendMsg(MOBI_FMM_SAVE_BLOCKNAME_REQ, save);
       },
       false},
  };
  u32 table = 0x1FFF7FFF;
  for (const Saver& k : savers) {
    std::vector<u8> data = user;
    // Makes the data differ for each way ('R', then 'F'), so the second round cannot pass on what
    // the first one stored.
    data[0] = static_cast<u8>(k.what[0]);
    k.save(data);
    // Sent before any tick, while the new data is not yet in flash. A second load at this point
    // would bring back the old bytes.
    hfdtest_Send(MOBI_FMM_INIT_PARAM_REQ, &table, 4);
    if (k.in_ram) {
      EXPECT_EQ(std::vector<u8>(s_hee_KbdParam + 8, s_hee_KbdParam + 12), data) << k.what;
    }
    hfdtest_Tick(29);
    std::vector<u8> flash = FlashCopy(16);
    EXPECT_EQ(std::vector<u8>(flash.begin() + 8, flash.begin() + 12), data) << k.what;
  }
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_INIT_PARAM_CNF);
  // Two confirmations from the start and one for each request sent here.
  ASSERT_EQ(cnf.size(), 4u);
  EXPECT_EQ(cnf[3].As<t_fmm_InitParamCnf>().v_SectionTable, table);
}

// Spoils one header or data byte of a good copy at a time and loads the section again. A lost
// signature means absent, a wrong version or size share one status, and a changed data byte shows
// as a checksum error.
TEST_F(PstoreTest, DamagedFlashCopyGetsItsStatusAndTheDefaults) {
  hfdtest_Start();
  struct Case {
    const char* what;
    u32 offset;
    u8 value;
    u8 status;
  } cases[] = {
      {"signature", 4, 'X', HEE_STATUS_ABSENT},
      {"version", 1, 8, HEE_STATUS_VERSION_OR_SIZE},
      {"size", 3, 44, HEE_STATUS_VERSION_OR_SIZE},
      {"checksum", 20, 0x5A, HEE_STATUS_CHECKSUM},
  };
  for (const Case& c : cases) {
    std::vector<u8> user = {'u', 's', 'e', 'r'};
    std::memcpy(s_hee_KbdParam + 8, user.data(), 4);
    // Writes a good copy with known contents first, so that each case starts from a valid section
    // and not from the repair of the one before.
    hfd2_31SaveBlockNameInRamImage(0x1000, s_hee_KbdParam);
    hfdtest_Tick(29);
    u32 copy = a_AddressValidSection[16];
    std::vector<u8> image = hfdtest_Peek(copy, 40);
    image[c.offset] = c.value;
    // Changes flash behind the store's back; the RAM image and the tables do not know of it.
    hfdtest_Poke(copy, image);
    // Clears the reports so that the check at the end of the loop sees those of this case alone.
    din3_GdClearReports();
    hfd2_0CheckValidityData(16);
    EXPECT_EQ(hfd2_16TatGetSectionStatus(17), c.status) << c.what;
    // Two-bit fields counted from the top: the keyboard field is bits 27 and 26, the third one.
    EXPECT_EQ(s_hee_InitStatus[0] >> 26 & 3u, c.status) << c.what;  // keyboard field
    EXPECT_EQ(s_hee_KbdParam[8], v_hee_SectionInformation[16].p_DefaultSectionAddress[8]) << c.what;  // defaults in RAM
    EXPECT_NE(a_AddressValidSection[16], copy) << c.what;  // and a new flash copy
    ExpectValidCopy(16);
    // Of the four cases the wrong size alone is reported, with the section number in the low byte
    // of the code.
    EXPECT_EQ(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x41020100 | 16), std::string(c.what) == "size") << c.what;
  }
}

// Both calls return null and leave a report. Section 0 gives a blocking one, sections 12 and 14 a
// non-blocking one, with separate codes for reading and saving.
TEST_F(PstoreTest, SectionsWithoutRamImageAreRefusedToTheCalls) {
  hfdtest_Start();
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0001), nullptr);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41021E00));
  EXPECT_EQ(hfd2_31SaveBlockNameInRamImage(0x0001, s_hee_AddrParam), nullptr);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41021F00));
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0C01), nullptr);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x41021E06));
  EXPECT_EQ(hfd2_31SaveBlockNameInRamImage(0x0E01, s_hee_AddrParam), nullptr);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x41021F06));
}

TEST_F(PstoreTest, BlockRequestsReachTheSectionsWithoutRamImage) {
  hfdtest_Start();
  // Debug section: the whole section may be read.
  t_fmm_ReadBlockNameReq read{};
  read.v_BlockName = 0x0E00;
  hfdtest_SendMsg(MOBI_FMM_READ_BLOCKNAME_REQ, read);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_READ_BLOCKNAME_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  // The answer has its full size although the section fills 180 of the 240 data bytes.
  EXPECT_EQ(cnf[0].a_Bytes.size(), 252u);
  const auto& debug = cnf[0].As<t_fmm_ReadBlockNameCnf>();
  EXPECT_EQ(std::vector<u8>(debug.a_Data, debug.a_Data + 12),
            (std::vector<u8>{214, 0, 0, 180, '1', '2', '3', '4', 0, 0, 0, 0}));
  // Call list: the whole section is refused.
  read.v_BlockName = 0x0C00;
  hfdtest_SendMsg(MOBI_FMM_READ_BLOCKNAME_REQ, read);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41011E01));
  // Still the one answer from before: a refused read is reported and gets no confirmation.
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_READ_BLOCKNAME_CNF).size(), 1u);

  // A call-list record: saved with and without answer, read back, written behind.
  t_fmm_SaveBlockNameReq save{};
  save.v_BlockName = 0x0C02;
  save.v_Reply = 0;
  std::memset(save.a_DataToWrite, 0x3C, 40);
  hfdtest_SendMsg(MOBI_FMM_SAVE_BLOCKNAME_REQ, save);
  EXPECT_TRUE(hfdtest_ReceivedOf(MOBI_FMM_SAVE_BLOCKNAME_CNF).empty());
  save.v_Reply = 1;
  save.v_BlockName = 0x0C03;
  hfdtest_SendMsg(MOBI_FMM_SAVE_BLOCKNAME_REQ, save);
  ASSERT_EQ(hfdtest_ReceivedOf(MOBI_FMM_SAVE_BLOCKNAME_CNF).size(), 1u);
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_SAVE_BLOCKNAME_CNF)[0].As<t_fmm_SaveBlockNameCnf>().v_BlockName, 0x0C03);
  read.v_BlockName = 0x0C02;
  hfdtest_SendMsg(MOBI_FMM_READ_BLOCKNAME_REQ, read);
  // Byte 39 is the last of the 40-byte record, so the whole length came back.
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_READ_BLOCKNAME_CNF).back().As<t_fmm_ReadBlockNameCnf>().a_Data[39], 0x3C);
  hfdtest_Tick(29);
  std::vector<u8> flash = FlashCopy(12);
  // Record 0x0C02 starts at 248 and 0x0C03 at 288, 40 bytes further on. The first byte of one and
  // the last byte of the other are checked.
  EXPECT_EQ(flash[248], 0x3C);
  EXPECT_EQ(flash[288 + 39], 0x3C);
  ExpectValidCopy(12);

  // A block longer than a message carries is refused.
  save.v_BlockName = 0x0B01;
  hfdtest_SendMsg(MOBI_FMM_SAVE_BLOCKNAME_REQ, save);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x410104A0));
  // The refusal must not mark the section as due for flash.
  EXPECT_EQ(a_FlashUpdateTable[11], 0);

  // An operation FMM does not serve here.
  hfdtest_Send(0x72AB);
  // The unknown operation gives two reports, and the second carries the operation number in its
  // low half.
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x41016D02));
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, 0x416E72AB));

  t_fmm_FreeSpaceReq free{};
  free.v_SectorNumber = 2;
  hfdtest_SendMsg(MOBI_FMM_FREE_SPACE_REQ, free);
  auto space = hfdtest_ReceivedOf(MOBI_FMM_FREE_SPACE_CNF);
  ASSERT_EQ(space.size(), 1u);
  // The table counts bytes, while the answer counts 16-bit words.
  EXPECT_EQ(space[0].As<t_fmm_FreeSpaceCnf>().v_FreeSize, a_DefineSector[2].v_FreeSize / 2);
  EXPECT_EQ(space[0].As<t_fmm_FreeSpaceCnf>().v_SectorNumber, 2);
}

// ---- Compaction, recovery, switch-off ------------------------------------------------------

namespace {
// Saves a settings block and lets the write-behind run.
void SaveSettings(u8 value) {
  // Each call uses up a new slot of 10620 + 4 bytes in sector 3, which is how the tests below fill
  // the sector.
  std::vector<u8> data = Bytes4(value);
  hfd2_31SaveBlockNameInRamImage(0x0F02, data.data());
  hfdtest_Tick(29);
}

// Joins the flash copies of a sector's sections in table order, so two results can be compared as
// a whole. Passing HEE_SECTION_UNUSED leaves none out.
std::vector<u8> SectorSections(u8 k, u8 except) {
  std::vector<u8> all;
  for (u8 i = 0; i < a_SectionInSector[k].v_Count; ++i) {
    u8 s = a_SectionInSector[k].p_Sections[i];
    if (s == except) continue;
    std::vector<u8> v = FlashCopy(s);
    all.insert(all.end(), v.begin(), v.end());
  }
  return all;
}
}  // namespace

TEST_F(PstoreTest, FullSectorIsCompactedIntoTheSpareWhileSavesGoOn) {
  hfdtest_Start();
  // Read before the compaction, because the table points to the former spare afterwards.
  u32 old = a_DefineSector[3].v_AddressBeginSector;
  u8 value = 1;
  while (a_DefineSector[3].v_FreeSize >= 10620 + 4) SaveSettings(value++);
  std::vector<u8> others = SectorSections(3, 15);
  SaveSettings(0x77);  // does not fit: compaction
  EXPECT_EQ(a_DefineSector[3].v_AddressBeginSector, 0x7E0000u);
  // The first header byte is 0x01 while the old sector still has to be erased, and becomes 0x00
  // when that is done.
  EXPECT_EQ(hfdtest_Peek(0x7E0000, 4), (std::vector<u8>{0x01, 0x03, 0xFF, 0x04}));
  EXPECT_EQ(a_EraseSector[0], old);
  // Saved while the old sector erases: into the FMM copy at once.
  std::vector<u8> kbd(s_hee_KbdParam, s_hee_KbdParam + 40);
  kbd[9] = 0x99;
  hfd2_31SaveBlockNameInRamImage(0x1000, kbd.data());
  // FMM takes the save at once, though it cannot go to flash until the erase has ended.
  EXPECT_EQ(a_ConvertRamFmmTable[16][9], 0x99);
  // Long enough for the first erase check at 109 ticks and for the write that waited behind it.
  hfdtest_Tick(120);
  EXPECT_EQ(hfdtest_Peek(0x7E0000, 4), (std::vector<u8>{0x00, 0x03, 0xFF, 0x04}));
  EXPECT_EQ(hfdtest_Peek(old, 16), std::vector<u8>(16, 0xFF));
  EXPECT_EQ(FlashCopy(15)[100], 0x77);
  ExpectValidCopy(15);
  EXPECT_EQ(FlashCopy(16)[9], 0x99);  // flushed after the compaction
  kbd = FlashCopy(16);
  std::vector<u8> now = SectorSections(3, 15);
  // The other sections moved unchanged, except the one saved meanwhile.
  EXPECT_EQ(now.size(), others.size());
  // The save changed byte 9 of the keyboard section, and its checksum byte changed with it: two
  // bytes at most.
  u32 diffs = 0;
  for (size_t i = 0; i < now.size(); ++i) diffs += now[i] != others[i];
  EXPECT_LE(diffs, 2u);
  // The sector header, the sections and seven link words, then 44 more bytes for the second
  // keyboard copy (40) and its link (4).
  EXPECT_EQ(a_DefineSector[3].v_AddressFreeSector, 0x7E0000u + 4 + 19000 + 7 * 4 + 44);
}

TEST_F(PstoreTest, FailedAppendIsRepairedByARecoveryCompaction) {
  hfdtest_Start();
  u32 old = a_DefineSector[3].v_AddressBeginSector;
  std::vector<u8> others = SectorSections(3, 15);
  std::vector<u8> data = Bytes4(0x21);
  hfd2_31SaveBlockNameInRamImage(0x0F02, data.data());
  // Armed after the save, so that it strikes the write-behind and not the start.
  hostnor_ArmFailure(3);  // inside the new slot
  hfdtest_Tick(29);
  // The sector has moved to the spare: the store leaves the half-written slot behind instead of
  // trying it again.
  EXPECT_EQ(a_DefineSector[3].v_AddressBeginSector, 0x7E0000u);
  EXPECT_EQ(FlashCopy(15)[100], 0x21);
  ExpectValidCopy(15);
  // The recovery must carry the other sections over unchanged.
  EXPECT_EQ(SectorSections(3, 15), others);
  hfdtest_Tick(120);
  EXPECT_EQ(hfdtest_Peek(0x7E0000, 2), (std::vector<u8>{0x00, 0x03}));
  EXPECT_EQ(hfdtest_Peek(old, 16), std::vector<u8>(16, 0xFF));
  EXPECT_FALSE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41041EA6));
}

TEST_F(PstoreTest, SwitchOffFlushesWhatIsDirtyThenAnswersAndWritesNoMore) {
  hfdtest_Start();
  hfdtest_Send(MOBI_FMM_SWITCH_OFF_REQ);
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_SWITCH_OFF_CNF).size(), 1u);
  // After the answer nothing more reaches flash; a new start-mode
  // indication brings FMM back without a new scan.
  u32 ops = hostnor_OperationCount();
  std::vector<u8> data = Bytes4(0x31);
  hfd2_31SaveBlockNameInRamImage(0x0F02, data.data());
  // Well past the 28 ticks after which the save would otherwise be written.
  hfdtest_Tick(40);
  EXPECT_EQ(hostnor_OperationCount(), ops);
  u8 mode = 0;
  hfdtest_Send(MOBI_FMM_INIT_START_MODE_IND, &mode, 1);
  // A save made while FMM was switched off is not lost; it is taken up when FMM comes back.
  EXPECT_EQ(a_ConvertRamFmmTable[15][100], 0x31);  // the deferred save
  hfdtest_Send(MOBI_FMM_SWITCH_OFF_REQ);
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_SWITCH_OFF_CNF).size(), 2u);
  // No tick has passed since FMM came back, so the switch-off wrote the section itself.
  EXPECT_EQ(FlashCopy(15)[100], 0x31);
  ExpectValidCopy(15);
}

// ---- Factory test -----------------------------------------------------------------------------

TEST_F(PstoreTest, FactoryTestStatusOfASection) {
  hfdtest_Start();
  t_fmm_TatStatusSectionReq req{};
  // The factory test has its own section numbers: 4 maps to nothing, and 13 is section 15.
  req.v_BlockNameSection = 4;  // no section
  hfdtest_SendMsg(MOBI_FMM_TAT_STATUS_SECTION_REQ, req);
  req.v_BlockNameSection = 13;  // settings
  // Spoils the RAM image without a save, to show below that the request loads the section from
  // flash again.
  s_hee_SettingParam[500] ^= 0xFF;
  hfdtest_SendMsg(MOBI_FMM_TAT_STATUS_SECTION_REQ, req);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_TAT_STATUS_SECTION_CNF);
  ASSERT_EQ(cnf.size(), 2u);
  const auto& none = cnf[0].As<t_fmm_TatStatusSectionCnf>();
  EXPECT_EQ(cnf[0].a_Bytes.size(), 28u);
  EXPECT_EQ(none.v_BlockNameSection, 4);
  EXPECT_EQ(none.v_StatusSection, 1);
  EXPECT_EQ(none.v_SizeOfSection, 0);
  EXPECT_EQ(none.v_FlashAddressOfsection, 0u);
  EXPECT_EQ(none.v_Last, 1);
  const auto& settings = cnf[1].As<t_fmm_TatStatusSectionCnf>();
  EXPECT_EQ(settings.v_SizeOfSection, 10620);
  EXPECT_EQ(settings.v_RamAddressOfsection, rtk_PtrToU32(s_hee_SettingParam));
  EXPECT_EQ(settings.v_FlashAddressOfsection, a_AddressValidSection[15]);
  EXPECT_EQ(settings.v_StatusSection, HEE_STATUS_VALID);
  EXPECT_EQ(settings.v_Version, 55);
  EXPECT_EQ(settings.v_Checksum, FlashCopy(15)[0]);
  EXPECT_EQ(Ram(15), FlashCopy(15));  // reloaded from flash
  req.v_BlockNameSection = 40;
  hfdtest_SendMsg(MOBI_FMM_TAT_STATUS_SECTION_REQ, req);
  // The refused number 40 is 0x28 in the low part of the report code.
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41050028));
}

TEST_F(PstoreTest, FactoryTestResetMakesTheSectionTakeItsDefaultsAtTheNextLoad) {
  hfdtest_Start(1);
  // Changes the RAM image without the save call, so nothing is due for flash until the update
  // request.
  std::memset(s_hee_KbdParam + 8, 0x42, 4);
  t_fmm_TatUpdateSectionReq update{};
  update.v_BlockNameSection = 2;  // keyboard
  update.v_Target = 1;            // RAM image to flash
  hfdtest_SendMsg(MOBI_FMM_TAT_UPDATE_SECTION_REQ, update);
  ASSERT_EQ(hfdtest_ReceivedOf(MOBI_FMM_TAT_UPDATE_SECTION_CNF).size(), 1u);
  EXPECT_EQ(FlashCopy(16)[8], 0x42);
  ExpectValidCopy(16);

  t_fmm_TatResetSectionReq reset{};
  reset.v_BlockNameSection = 2;
  hfdtest_SendMsg(MOBI_FMM_TAT_RESET_SECTION_REQ, reset);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_TAT_RESET_SECTION_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].As<t_fmm_TatResetSectionCnf>().v_BlockNameSection, 2);
  // The reset leaves the RAM image as erased bytes; the defaults come with the load that follows.
  EXPECT_EQ(Ram(16), std::vector<u8>(40, 0xFF));
  hfd2_0CheckValidityData(16);
  EXPECT_EQ(hfd2_16TatGetSectionStatus(17), HEE_STATUS_VERSION_OR_SIZE);
  EXPECT_EQ(Ram(16)[8], v_hee_SectionInformation[16].p_DefaultSectionAddress[8]);
  ExpectValidCopy(16);
}

TEST_F(PstoreTest, FactoryTestRawSaveToFlashWritesOneByteOfItsWord) {
  hfdtest_Start(1);
  struct {
    t_fmm_TatSaveReq req;
    // Room behind a_Data, which is declared with one byte, for the data that follows it.
    u8 more[4];
  } save{};
  save.req.v_AddressOfData = 0x7A5001;  // odd: the low byte of the word at 0x7A5000
  save.req.v_SizeOfData = 2;
  save.req.v_Target = 1;
  save.req.a_Data[0] = 0x5A;
  // Body length without the header: 20 + 2 - 8 = 14. The header is left out because the body alone
  // is passed on.
  u16 length = static_cast<u16>(offsetof(t_fmm_TatSaveReq, a_Data) + 2 - sizeof(t_MsgHeader));
  hfdtest_Send(MOBI_FMM_TAT_SAVE_REQ, reinterpret_cast<const u8*>(&save) + sizeof(t_MsgHeader), length);
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_TAT_SAVE_CNF).size(), 1u);
  EXPECT_EQ(hfdtest_Peek(0x7A5000, 2), (std::vector<u8>{0xFF, 0x5A}));
  // Outside the data window: refused with an error answer.
  save.req.v_AddressOfData = 0x100000;
  hfdtest_Send(MOBI_FMM_TAT_SAVE_REQ, reinterpret_cast<const u8*>(&save) + sizeof(t_MsgHeader), length);
  EXPECT_EQ(hfdtest_ReceivedOf(MOBI_FMM_TAT_SAVE_ERR).size(), 1u);

  t_fmm_TatReadReq read{};
  read.v_AddressOfData = 0x7A5000;
  read.v_SizeOfData = 3;
  hfdtest_SendMsg(MOBI_FMM_TAT_READ_REQ, read);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_TAT_READ_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].a_Bytes.size(), 15u);
  // The three bytes follow the 8-byte header and the 4-byte size. The neighbours of the written
  // byte are still erased.
  EXPECT_EQ(std::vector<u8>(cnf[0].a_Bytes.begin() + 12, cnf[0].a_Bytes.end()), (std::vector<u8>{0xFF, 0x5A, 0xFF}));
}

TEST_F(PstoreTest, UpdateSectionAndCleanSectorRequests) {
  hfdtest_Start();
  hfdtest_Tick(29);  // what the start saved
  // Without a save call the section is not due, so the flash copy can change through the update
  // request alone.
  s_hee_KbdParam[9] = 0x6B;
  t_fmm_UpdateSectionReq update{};
  update.v_BlockNameSection = 0x1000;
  update.v_Reply = 1;
  hfdtest_SendMsg(MOBI_FMM_UPDATE_SECTION_REQ, update);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_UPDATE_SECTION_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].As<t_fmm_UpdateSectionCnf>().v_BlockNameSection, 0x1000);
  EXPECT_EQ(FlashCopy(16), Ram(16));
  ExpectValidCopy(16);

  std::vector<u8> before = SectorSections(3, HEE_SECTION_UNUSED);
  u32 old = a_DefineSector[3].v_AddressBeginSector;
  t_fmm_CleanSectorReq clean{};
  clean.v_SectorNumber = 3;
  clean.v_Reply = 1;
  hfdtest_SendMsg(MOBI_FMM_CLEAN_SECTOR_REQ, clean);
  // The answer waits for the old sector to be erased, which is first checked after 109 ticks.
  EXPECT_TRUE(hfdtest_ReceivedOf(MOBI_FMM_CLEAN_SECTOR_CNF).empty());
  hfdtest_Tick(110);
  auto done = hfdtest_ReceivedOf(MOBI_FMM_CLEAN_SECTOR_CNF);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].As<t_fmm_CleanSectorCnf>().v_SectorNumber, 3);
  EXPECT_EQ(a_DefineSector[3].v_AddressBeginSector, 0x7E0000u);
  EXPECT_EQ(hfdtest_Peek(0x7E0000, 2), (std::vector<u8>{0x00, 0x03}));
  EXPECT_EQ(a_EraseSector[0], old);
  EXPECT_EQ(SectorSections(3, HEE_SECTION_UNUSED), before);
  // Compaction keeps the newest copy of each section, so what is left is one slot for each.
  EXPECT_EQ(a_DefineSector[3].v_AddressFreeSector, 0x7E0000u + 4 + 19000 + 7 * 4);
}

TEST_F(PstoreTest, FactoryTestResetInAFullSectorAnswersWhenTheOldSectorIsErased) {
  hfdtest_Start(1);
  u8 value = 1;
  while (a_DefineSector[3].v_FreeSize >= 10620 + 4) SaveSettings(value++);
  t_fmm_TatResetSectionReq reset{};
  reset.v_BlockNameSection = 13;  // settings
  hfdtest_SendMsg(MOBI_FMM_TAT_RESET_SECTION_REQ, reset);
  EXPECT_TRUE(hfdtest_ReceivedOf(MOBI_FMM_TAT_RESET_SECTION_CNF).empty());
  // The section's new slot is left erased, header included.
  EXPECT_EQ(hfdtest_Peek(a_AddressValidSection[15], 8), std::vector<u8>(8, 0xFF));
  hfdtest_Tick(110);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_TAT_RESET_SECTION_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  // This late answer carries the block name 0x0F00 and not the number 13 from the request.
  EXPECT_EQ(cnf[0].As<t_fmm_TatResetSectionCnf>().v_BlockNameSection, 0x0F00);
  EXPECT_EQ(hfdtest_Peek(a_DefineSector[3].v_AddressBeginSector, 2), (std::vector<u8>{0x00, 0x03}));
  hfd2_0CheckValidityData(15);
  // The erased header has no signature, hence absent.
  EXPECT_EQ(hfd2_16TatGetSectionStatus(16), HEE_STATUS_ABSENT);
  ExpectValidCopy(15);
}

TEST_F(PstoreTest, GettersOfCalibrationHardwareVersionAndImei) {
  hfdtest_Start();
  // The default image is longer than the RAM image, so just its first 4528 bytes are copied.
  std::memcpy(s_hee_EepromBaseBand, s_hee_DefaultEepromBaseBand.data(), 4528);
  EXPECT_EQ(hfd2_80IsCalSectionDefaultValue(3), 0);
  // One flipped bit is enough to count as calibrated.
  s_hee_EepromBaseBand[28 + 23] ^= 1;
  EXPECT_EQ(hfd2_80IsCalSectionDefaultValue(3), 1);
  std::memcpy(s_hee_BatParam, s_hee_DefaultBatParam.data(), 320);
  s_hee_BatParam[0] ^= 0xFF;  // the header does not count
  EXPECT_EQ(hfd2_80IsCalSectionDefaultValue(4), 0);
  s_hee_BatParam[319] ^= 1;
  EXPECT_EQ(hfd2_80IsCalSectionDefaultValue(4), 1);
  // A selector the call does not know comes back unchanged, so a result other than 0 and 1 means a
  // wrong argument.
  EXPECT_EQ(hfd2_80IsCalSectionDefaultValue(7), 7);
  EXPECT_EQ(hfd2_81ReadSlaveHWVersion(), s_hee_ProductionParam + 30);
  const u8 imei[] = {0x35, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12};
  std::memcpy(s_hee_ImeiParam + 8, imei, 7);
  t_hee_Imei out{};
  // Filled beforehand to show that the call leaves this field alone.
  out.v_hee_Sp = 0xA5;
  hee2_01ImeiReturn(&out);
  EXPECT_EQ(std::vector<u8>(out.v_hee_Tac, out.v_hee_Tac + 3), (std::vector<u8>{0x35, 0x12, 0x34}));
  EXPECT_EQ(out.v_hee_Fac, 0x56);
  EXPECT_EQ(std::vector<u8>(out.v_hee_Snr, out.v_hee_Snr + 3), (std::vector<u8>{0x78, 0x90, 0x12}));
  EXPECT_EQ(out.v_hee_Sp, 0xA5);
  // 30 asks for section 29, the first number past the table. The result 0 equals HEE_STATUS_VALID,
  // so the report is what tells the two apart.
  EXPECT_EQ(hfd2_16TatGetSectionStatus(30), 0);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_BLOCKING, 0x41021000));
}

TEST_F(PstoreTest, SynchronousSaveWaitsUntilTheSectionIsInFlash) {
  hfdtest_Start();
  hfdtest_Tick(29);
  bool done = false;
  std::vector<u8> data = Bytes4(0x61);
  // The call blocks its task until the section is in flash, so it runs in a second task while this
  // one moves the clock. data and done are captured by reference and must outlive that task.
  ASSERT_EQ(rtktest_SpawnTask(20, 100, [&] {
              hfd2_33SaveBlockNameInRamImageSemaphore(0x0F02, data.data());
              done = true;
            }),
            RTK_OK);
  hfdtest_Tick(28);
  EXPECT_FALSE(done);
  hfdtest_Tick(1);
  EXPECT_TRUE(done);
  EXPECT_EQ(FlashCopy(15)[100], 0x61);
}
