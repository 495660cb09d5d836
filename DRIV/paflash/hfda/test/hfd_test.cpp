#include <cstring>

#include "hfd0int.h"
#include "hfdtest.h"

namespace {

std::vector<u8> Ram(u8 s) {
  const u8* p = a_hee_Sections[s].p_RamImage;
  return std::vector<u8>(p, p + a_hee_Sections[s].v_Size);
}

std::vector<u8> FlashCopy(u8 s) { return hfdtest_Peek(a_AddressValidSection[s], hfd_Size(s)); }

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
  EXPECT_EQ(v[0], Sum(v)) << int(s);
}

constexpr u8 kUsedInFlash[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                               19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

}  // namespace

// ---- Tables ----------------------------------------------------------------------

TEST(PstoreTables, BlockNamesGiveOffsetAndLength) {
  struct Case {
    u16 name;
    u32 offset;
    u16 length;
  } cases[] = {
      {0x0F00, 0, 10620}, {0x0F01, 8, 92},     {0x0F08, 132, 76},   {0x0F68, 2512, 12},
      {0x0F7F, 10076, 6}, {0x0F9C, 3912, 6152}, {0x0F9D, 10064, 12}, {0x0F85, 10092, 264},
      {0x0901, 12, 4},    {0x0929, 3996, 96},   {0x0C3D, 2608, 40},  {0x0E13, 140, 40},
      {0x0705, 48, 0},    {0x1701, 240, 8},     {0x1C3C, 3194, 54},  {0x001F, 68, 2},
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
      EXPECT_LE(rl.p_BlockTable[r].v_BlockOffset + rl.p_BlockTable[r].v_BlockLength, rl.v_Size)
          << int(s) << " row " << r;
    }
    EXPECT_EQ(rl.v_Size % 4, 0) << int(s);
    EXPECT_EQ(a_SectionToSector[s], rl.v_Sector) << int(s);
  }
  for (u8 k = 0; k < HFD_NB_LOGICAL_SECTORS; ++k) {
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
  EXPECT_EQ(hfd2_5ComputesChecksum(v.data() + 1, 2647), 221);
  const u8 bytes[] = {0xFF, 0x02, 0x01};
  EXPECT_EQ(hfd2_5ComputesChecksum(bytes, 3), 0x02);
}

// ---- Start on a virgin flash -------------------------------------------------------------

TEST_F(PstoreTest, VirginFlashIsFormattedAndEverySectionGetsItsDefaults) {
  hfdtest_Start();
  for (u8 k = 0; k < 4; ++k) {
    EXPECT_EQ(hfdtest_Peek(0x7A0000 + k * 0x10000u, 4), (std::vector<u8>{0x00, k, 0xFF, 0x04}));
  }
  EXPECT_EQ(a_EraseSector[0], 0x7E0000u);
  auto cnf = hfdtest_ReceivedOf(MOBI_FMM_INIT_PARAM_CNF);
  ASSERT_EQ(cnf.size(), 2u);
  EXPECT_EQ(cnf[0].As<t_fmm_InitParamCnf>().v_SectionTable, 0x00008000u);
  EXPECT_EQ(cnf[1].As<t_fmm_InitParamCnf>().v_SectionTable, 0x1FFF7FFFu);

  // Stub first slots read as damaged; section 0 is never in flash.
  EXPECT_EQ(hfd2_16TatGetSectionStatus(0 + 1), HEE_STATUS_ABSENT);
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
  EXPECT_EQ(FlashCopy(15), ram);
  // Built-in RAM defaults.
  EXPECT_EQ(Ram(5)[0], 0x46);
  EXPECT_EQ(Ram(6)[0], 215);
  EXPECT_EQ(Ram(2)[100], 0xFF);
  // Special flash defaults: the call list is a header, the rest erased.
  std::vector<u8> callList = FlashCopy(12);
  EXPECT_EQ(std::vector<u8>(callList.begin(), callList.begin() + 8),
            (std::vector<u8>{221, 1, 0x0A, 0x58, '1', '2', '3', '4'}));
  EXPECT_EQ(callList[8], 0xFF);
}
