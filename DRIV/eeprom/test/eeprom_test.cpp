// The serial EEPROM back end against the bus stand-in's EEPROM, through
// the I2C driver, from the parameter store's task.
#include <cstring>

#include "hee.h"
#include "hfda.h"
#include "hi2ctest.h"
#include "hosttimer.h"

namespace {

using namespace hi2ctest;

enum : u16 { BATTERY_AT = 0x0100, CALL_LIST_AT = 0x1000, DEBUG_AT = 0x2000 };

// Fixture with a 64 KB EEPROM on the simulated bus and three section addresses set. It creates
// semaphore 6 itself, which each read and write takes first.
class HeeTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    hosttimer_Reset();
    ASSERT_TRUE(hosttimer_AttachBus());
    RtkInitSem(HEE_EEPROM_SEM, 1, 1);
    hosti2c_Attach(HEE_EEPROM_SLAVE, &eeprom);
    SetAddress(4, BATTERY_AT);
    SetAddress(HEE_EEPROM_CALL_LIST, CALL_LIST_AT);
    SetAddress(HEE_EEPROM_DEBUG, DEBUG_AT);
  }
  static void SetAddress(u8 vp_EepromSection, u16 vp_Address) {
    // Must use the same place as hee0_00ConversionSection: the entry of section 13 is at byte 32.
    rtk_PutBe16(s_hee_AddrParam + 6 + 2 * vp_EepromSection, vp_Address);
  }
  // Each run gets its own task number and a priority value one lower, such as 12 with 150 and then
  // 13 with 149, so a test can start several in turn. The bodies capture nothing, which is why the
  // tests keep their data in static variables.
  void AsFmm(std::function<void()> vp_Body, u64 vp_Ns = 500 * MS) {
    AsTask(static_cast<u8>(12 + v_Runs), std::move(vp_Body), vp_Ns, static_cast<u8>(150 - v_Runs));
    ++v_Runs;
  }
  u8 v_Runs = 0;
  // 65536 bytes cover each address that 16 bits can name.
  hosti2c_Eeprom eeprom{65536};
};

TEST_F(HeeTest, PagesAlignedOn32AndReadsInChunks) {
  static u8 s_Data[1500], s_Back[1500];
  for (u32 i = 0; i < sizeof s_Data; ++i) s_Data[i] = static_cast<u8>(i * 7 + 3);
  static bool s_Write, s_Read, s_Small;
  AsFmm([] {
    s_Write = hee0_02EepromWrite(0x01F0, s_Data, 100);
    // Starts on a page boundary and needs 47 pages. Reading it back takes two chunks, so the
    // address has to be set a second time.
    s_Small = hee0_02EepromWrite(0x4000, s_Data, sizeof s_Data);
    s_Read = hee0_01EepromRead(0x4000, s_Back, sizeof s_Back);
  }, 2000 * MS);
  EXPECT_TRUE(s_Write);
  EXPECT_TRUE(s_Small);
  EXPECT_TRUE(s_Read);
  EXPECT_EQ(std::memcmp(eeprom.Data() + 0x01F0, s_Data, 100), 0);
  // The bytes just before and just after the 100 written ones (0x01F0 + 100 is 0x0254) must still
  // be erased.
  EXPECT_EQ(eeprom.Data()[0x01EF], 0xFF);
  EXPECT_EQ(eeprom.Data()[0x0254], 0xFF);
  EXPECT_EQ(std::memcmp(s_Back, s_Data, sizeof s_Data), 0);
  // 16 + 32 + 32 + 20 bytes, then 1500 bytes from an aligned address.
  EXPECT_EQ(eeprom.PageWrites(), 4u + (1500 + 31) / 32);
  EXPECT_EQ(a_SemDescTable[HEE_EEPROM_SEM].v_CurrentValue, 1);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(HeeTest, SecondAttemptSavesAFailedTransfer) {
  // One failure uses up the first of the two attempts, so the write must succeed without a report.
  eeprom.FailNextWrites(1);
  static const u8 s_Data[3] = {1, 2, 3};
  static bool s_Ok;
  AsFmm([] { s_Ok = hee0_02EepromWrite(0x0020, s_Data, 3); });
  EXPECT_TRUE(s_Ok);
  EXPECT_EQ(eeprom.Data()[0x22], 3);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// A device that answers writes but never a read.
struct NoRead : hosti2c_Eeprom {
  NoRead() : hosti2c_Eeprom(256) {}
  // Answering the address write matters: the driver then gets as far as the read itself, and the
  // failure carries the read's own code.
  bool Address(bool vp_Read) override { return !vp_Read && hosti2c_Eeprom::Address(false); }
};

TEST_F(HeeTest, TransfersThatFailTwiceAreBlockingAndFreeTheSemaphore) {
  static u8 s_Buf[4];
  static bool s_Results[3];
  // Two failures use up both attempts of one page write. Each of the three runs here fails at a
  // different step and so leaves a different code.
  eeprom.FailNextWrites(2);
  AsFmm([] { s_Results[0] = hee0_02EepromWrite(0x0040, s_Buf, 4); });
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x38000204));

  // With no device on the bus, a read already fails at its address write.
  hosti2c_Detach(HEE_EEPROM_SLAVE);
  AsFmm([] { s_Results[1] = hee0_01EepromRead(0x0040, s_Buf, 4); });
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x38000107));

  static NoRead s_NoRead;
  hosti2c_Attach(HEE_EEPROM_SLAVE, &s_NoRead);
  AsFmm([] { s_Results[2] = hee0_01EepromRead(0x0040, s_Buf, 4); });
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x38000103));

  for (bool r : s_Results) EXPECT_FALSE(r);
  // Three failed accesses, and the semaphore is free again.
  EXPECT_EQ(a_SemDescTable[HEE_EEPROM_SEM].v_CurrentValue, 1);
  EXPECT_EQ(eeprom.Data()[0x40], 0xFF);
}

// The EEPROM defaults of the call list and the debug log carry headers
// whose checksum the special checksum finds again.
TEST_F(HeeTest, SpecialDefaultsMatchTheirChecksums) {
  static u8 s_Sums[3];
  // The defaults must come first, since the checksums are read back from the EEPROM.
  AsFmm([] {
    hee0_33SpecialEEPROMDefault(HEE_EEPROM_DEBUG);
    hee0_33SpecialEEPROMDefault(HEE_EEPROM_CALL_LIST);
    s_Sums[0] = hee0_30SpecialChecksum(HEE_EEPROM_DEBUG);
    s_Sums[1] = hee0_30SpecialChecksum(HEE_EEPROM_CALL_LIST);
    s_Sums[2] = hee0_30SpecialChecksum(7);
  }, 3000 * MS);
  const u8* d = eeprom.Data() + DEBUG_AT;
  const u8 al_DebugHeader[] = {214, 0, 0, 180, '1', '2', '3', '4', 0, 0, 0, 0, 0xFF};
  EXPECT_EQ(std::memcmp(d, al_DebugHeader, sizeof al_DebugHeader), 0);
  EXPECT_EQ(d[179], 0xFF);
  EXPECT_EQ(d[180], 0xFF);  // untouched beyond the section
  EXPECT_EQ(s_Sums[0], 214);
  const u8* c = eeprom.Data() + CALL_LIST_AT;
  EXPECT_EQ(c[1], 1);
  EXPECT_EQ(rtk_GetBe16(c + 2), 2648);
  EXPECT_EQ(rtk_GetBe32(c + 4), 0x31323334u);
  EXPECT_EQ(c[2647], 0xFF);
  // The stored byte was calculated from the fill value, the special checksum from the bytes read
  // back; both ways must agree.
  EXPECT_EQ(s_Sums[1], c[0]);
  EXPECT_EQ(s_Sums[2], 0);
}

TEST_F(HeeTest, ResetSectionFillsImageAndEepromAndMarksItAbsent) {
  std::memset(s_hee_BatParam, 0x12, sizeof s_hee_BatParam);
  // One byte more than the 320 of the section, so that the last one shows a write that runs too
  // far.
  std::memset(eeprom.Data() + BATTERY_AT, 0x34, 321);
  static u8 s_Result, s_Unknown[2];
  // Sections 0 and 30 have no parameter section: each must return 0 and leave one blocking report,
  // two in all.
  AsFmm([] {
    s_Result = hee0_40ResetSectionEEprom(4);
    s_Unknown[0] = hee0_40ResetSectionEEprom(0);
    s_Unknown[1] = hee0_40ResetSectionEEprom(30);
  }, 1000 * MS);
  EXPECT_EQ(s_Result, 1);
  for (u8 r : s_Unknown) EXPECT_EQ(r, 0);
  for (u32 i = 0; i < 320; ++i) ASSERT_EQ(s_hee_BatParam[i], 0xFF) << i;
  for (u32 i = 0; i < 320; ++i) ASSERT_EQ(eeprom.Data()[BATTERY_AT + i], 0xFF) << i;
  EXPECT_EQ(eeprom.Data()[BATTERY_AT + 320], 0x34);
  EXPECT_EQ(hfd2_16TatGetSectionStatus(4), HEE_STATUS_ABSENT);
  u32 vl_Blocking = 0;
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == 0x38002801) ++vl_Blocking;
  EXPECT_EQ(vl_Blocking, 2u);
}

// Needs no bus, task or semaphore, because these routines work on RAM alone.
TEST(HeeRam, ChecksumsSignatureStatusAndRamDefault) {
  // The bytes after the first add up to 0x100, which is 0 in eight bits. The 0x10 in front must
  // not count.
  const u8 al_Image[] = {0x10, 1, 2, 3, 0xFA};
  EXPECT_EQ(hee0_09ComputesChecksumInRam(al_Image + 1, 4), 0x00);
  // The expected checksum comes from the scratch header, so changing this byte alone turns the
  // result.
  s_hee_ScratchHeader[0] = 0x00;
  EXPECT_TRUE(hee0_08VerifyChecksumInRam(al_Image, sizeof al_Image));
  s_hee_ScratchHeader[0] = 0x01;
  EXPECT_FALSE(hee0_08VerifyChecksumInRam(al_Image, sizeof al_Image));
  std::memcpy(s_hee_ScratchHeader + 4, "1234", 4);
  EXPECT_TRUE(hee0_06VerifySignature());
  s_hee_ScratchHeader[7] = '5';
  EXPECT_FALSE(hee0_06VerifySignature());

  u32 vl_High = 0, vl_Low = 0;
  // Fields 0..15 from the top: 3,2,1,0 repeated.
  hee0_15StatusTranslation(0xE4E4E4E4, &vl_High, &vl_Low);
  EXPECT_EQ(vl_Low, 0x32103210u);
  EXPECT_EQ(vl_High, 0x32103210u);
  // Only field 0 and field 15 are set, which pins down both ends: the top nibble of the low word
  // and the bottom nibble of the high word.
  hee0_15StatusTranslation(0xC0000003, &vl_High, &vl_Low);
  EXPECT_EQ(vl_Low, 0x30000000u);
  EXPECT_EQ(vl_High, 0x00000003u);

  // A fill other than 0 makes the zeros checked below proof that the default wrote them.
  std::memset(s_hee_OamParam, 0x55, sizeof s_hee_OamParam);
  hee0_32SpecialRAMDefault(HEE_EEPROM_OAM);
  const u8 al_Header[] = {0x46, 4, 0, 120, '1', '2', '3', '4', 0};
  EXPECT_EQ(std::memcmp(s_hee_OamParam, al_Header, sizeof al_Header), 0);
  EXPECT_EQ(s_hee_OamParam[119], 0);
  EXPECT_EQ(hee0_09ComputesChecksumInRam(s_hee_OamParam + 1, 119), 0x46);
  EXPECT_TRUE(hee0_39ResetEEpromSettingsForSAV());
}

}  // namespace
