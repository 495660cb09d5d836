// Names, keys, number matching and the AT index table of the cards.
#include <gtest/gtest.h>

#include "dirtest.h"
#include "smc.h"

namespace dirtest {
namespace {

class DirText : public DirTest {};

TEST_F(DirText, RecordIdAndCommonTail) {
  struct Id {
    const char* text;
    u16 id;
  };
  for (const Id& c : {Id{"7#", 7}, Id{"#", 0}, Id{"12#", 12}, Id{"", 0}, Id{"65537#", 1}})
    EXPECT_EQ(dir2_0GetRecordId(c.text), c.id) << c.text;
  struct Tail {
    const char *a, *b;
    int n;
  };
  for (const Tail& c : {Tail{"2345", "12345", 4}, Tail{"2345", "2346", 0}, Tail{"", "1", 0}, Tail{"+4930123", "030123", 5}})
    EXPECT_EQ(MatchingStrlen(c.a, c.b), c.n) << c.a << " " << c.b;
}

TEST_F(DirText, EmptySimNames) {
  char ff[51];
  std::memset(ff, 0xFF, sizeof ff);
  EXPECT_TRUE(CheckNoName(ff, sizeof ff));
  EXPECT_TRUE(CheckNoName(""));
  EXPECT_FALSE(CheckNoName("\xFF" "A"));
  char out[DIR_SIM_NAME_SIZE] = "x";
  dir2_SimNameToUtf8(ff, DIR_ALPHA_GSM, out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST_F(DirText, CompareLengthByVisitedCountry) {
  // The visited MCC in swapped-digit form: digit 1 bits 8-11, digit 2 bits 12-15, digit 3 bits 0-3.
  struct Case {
    u16 mcc;
    u8 length;
  };
  for (const Case& c : {Case{0x54F4, 8}, Case{0x32F4, 11}, Case{0x64F0, 11}, Case{0x62F2, 10}, Case{0x12F9, 7},
                        Case{0x64F6, 9}}) {
    spvtest::g_VisitedMcc = c.mcc;
    EXPECT_EQ(dir2_GetNumberCmpLength(), c.length) << std::hex << c.mcc;
  }
}

TEST_F(DirText, NameKeysCompareAsUnsignedBytesAndIgnoreCase) {
  u8 a[SMPB_KEY_SIZE], b[SMPB_KEY_SIZE], e[SMPB_KEY_SIZE];
  GetPhbCheckSum("anna", a, 4);
  GetPhbCheckSum("ANNA", b, 4);
  EXPECT_EQ(PhoneBookCheckSumCmp(a, b, SMPB_KEY_SIZE), 0);
  GetPhbCheckSum("", e, 0);
  EXPECT_EQ(e[0], 0xFF);
  EXPECT_EQ(e[39], 0xFF);
  EXPECT_EQ(PhoneBookCheckSumCmp(a, e, SMPB_KEY_SIZE), -1) << "an empty name sorts last";
  // U+8000 against U+7FFF: the first byte 0x80 is above 0x7F.
  GetPhbCheckSum("\xE8\x80\x80", a, 3);
  GetPhbCheckSum("\xE7\xBF\xBF", b, 3);
  EXPECT_EQ(PhoneBookCheckSumCmp(a, b, SMPB_KEY_SIZE), 1);
  // "Bob" before "Bobby": the name ends in zero bytes.
  GetPhbCheckSum("Bob", a, 3);
  GetPhbCheckSum("Bobby", b, 5);
  EXPECT_EQ(PhoneBookCheckSumCmp(a, b, SMPB_KEY_SIZE), -1);
}

TEST_F(DirText, CardNamesConvertWithinTheirBuffers) {
  // Twenty CJK characters fill a card name field: 60 bytes of UTF-8.
  std::u16string cjk(20, u'\u5F20');
  u8 field[SMPB_NAME_SIZE];
  CardText(field, sizeof field, cjk);
  u8 out[DIR_UTF8_NAME_SIZE + 8];
  std::memset(out, 0xAA, sizeof out);
  dir2_7ConvNameUCS2toUTF8(out, field);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), Utf8(cjk));
  EXPECT_EQ(out[DIR_UTF8_NAME_SIZE], 0xAA) << "wrote past 61 bytes";
  // A count beyond the field reads no further than the field.
  field[1] = 200;
  dir2_7ConvNameUCS2toUTF8(out, field);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(out)), 60u);
  // A small target is cut after a whole character.
  char small[8];
  EXPECT_EQ(dir2_CardTextToUtf8(field, sizeof field, small, sizeof small), 6u);
}

TEST_F(DirText, SimNameForms) {
  char rec[51];
  char out[DIR_SIM_DECODE_SIZE];
  SimUcs2(rec, u"\u674E\u56DB");
  dir2_SimNameToUtf8(rec, DIR_ALPHA_UCS2, out, sizeof out);
  EXPECT_EQ(std::string(out), Utf8(u"\u674E\u56DB"));
  // A count larger than the record stops at the record.
  rec[1] = static_cast<char>(0xF0);
  dir2_SimNameToUtf8(rec, DIR_ALPHA_UCS2, out, sizeof out);
  EXPECT_LE(std::strlen(out), 3u * 24);
  // 0x81: count, base byte (bits 7-14 of the base), then characters.
  const u8 r81[51] = {0x81, 2, 0x08, 0x41, 0x82};
  std::memcpy(rec, r81, sizeof rec);
  dir2_SimNameToUtf8(rec, DIR_ALPHA_UCS2, out, sizeof out);
  EXPECT_EQ(std::string(out), Utf8(u"A\u0402"));
  std::memset(rec, 0, sizeof rec);
  std::memcpy(rec, "Bob", 3);
  dir2_SimNameToUtf8(rec, DIR_ALPHA_GSM, out, sizeof out);
  EXPECT_STREQ(out, "Bob");
}

TEST_F(DirText, DisplayStringTakesTextNotFormat) {
  dir_DisplayString("%s%n%x", "b", nullptr);
  EXPECT_EQ(Entry1(), "%s%n%x\n\nb");
  std::string longer(60, 'x');
  dir_DisplayString(longer.c_str(), "b", "!");
  EXPECT_EQ(Entry1(), std::string(49, 'x') + "!");
}

// Cards 1..n in name order, row i of the card table holding file number f.
void Store(const std::vector<u16>& rp_Files) {
  std::memset(a_smb_SMPBIT, 0, sizeof a_smb_SMPBIT);
  std::memset(a_smc_SPCT, 0, sizeof a_smc_SPCT);
  for (size_t i = 0; i < rp_Files.size(); ++i) {
    a_smb_SMPBIT[i] = static_cast<u16>(i + 1);
    a_smc_SPCT[i + 1].v_FileNumber = rp_Files[i];
  }
  SMPBFixedTotalIndex = static_cast<u16>(rp_Files.size());
}

TEST_F(DirText, AtIndexesSurviveDeleteAndAdd) {
  Store({11, 12, 13, 14, 15, 16});
  InitialIzeSMPBIndex(0);
  EXPECT_EQ(GetPhysicalIdOfSMPBATP(5), 5);
  Store({11, 12, 13, 14, 16});  // the card at AT index 5 is gone
  CheckAllList();
  for (u16 n : {1, 2, 3, 4}) EXPECT_EQ(SMPBFixedIndex[n].LogicalId, n);
  EXPECT_EQ(SMPBFixedIndex[5].Index, 0);
  EXPECT_EQ(SMPBFixedIndex[5].Active, 0);
  EXPECT_EQ(SMPBFixedIndex[6].PhysicalId, 16);
  EXPECT_EQ(GetLogicalIdOfSMPBATP(6), 5);
  Store({10, 11, 12, 13, 14, 16});  // a new card sorts first
  CheckAllList();
  EXPECT_EQ(SMPBFixedIndex[5].PhysicalId, 10) << "the new card takes the lowest free row";
  EXPECT_EQ(GetLogicalIdOfSMPBATP(5), 1);
  EXPECT_EQ(GetLogicalIdOfSMPBATP(1), 2);
  EXPECT_EQ(GetLogicalIdOfSMPBATP(6), 6);
  EXPECT_EQ(GetLogicalIdOfSMPBATP(0), 0xFFFF);
  EXPECT_EQ(GetLogicalIdOfSMPBATP(301), 0xFFFF);
  EXPECT_EQ(ATPGetLogicalIdOfSMPB(16), 6);
  EXPECT_EQ(ATPGetLogicalIdOfSMPB(99), 0xFFFF);
}

}  // namespace
}  // namespace dirtest
