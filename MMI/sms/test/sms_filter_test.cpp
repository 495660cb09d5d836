// The number filter: the general test by the visited country's compare
// length, the pairwise test, and the entries written by index.
#include <gtest/gtest.h>

#include <cstring>

#include "phonebook.h"
#include "sms.h"
#include "spvneti.h"

namespace {

void Block(u8 vp_Index, const char* pp_Number) {
  t_SmsPhoneNumber e{};
  std::strncpy(e.a_SmsPhonebookPhoneNum, pp_Number, sizeof e.a_SmsPhonebookPhoneNum - 1);
  ASSERT_TRUE(sms2_91SetFilteringNumber(vp_Index, e));
}

class SmsFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(ga_SmsFilteringNumber, 0, sizeof ga_SmsFilteringNumber);
    v_spn_VisitedMcc = 0x64F0;  // 460: 11 digits
  }
};

}  // namespace

TEST_F(SmsFilter, CompareLengthFollowsTheVisitedCountry) {
  struct {
    u16 mcc;
    u8 n;
  } cases[] = {{0x64F0, 11}, {0x62F2, 10}, {0x12F6, 7}, {0x54F4, 8}, {0x64F6, 9}, {0x02F2, 11}, {0xFFFF, 11}};
  for (const auto& c : cases) {
    v_spn_VisitedMcc = c.mcc;
    EXPECT_EQ(dir2_GetNumberCmpLength(), c.n) << std::hex << c.mcc;
  }
}

TEST_F(SmsFilter, GeneralTestMatchesWholeOrTheLastNCharacters) {
  Block(3, "13912345678");  // 11 digits
  Block(9, "+4930123");
  struct {
    u16 mcc;
    const char* number;
    bool blocked;
  } cases[] = {
      {0x64F0, "", false},
      {0x64F0, "13912345678", true},
      {0x64F0, "+8613912345678", true},  // "+", country code and the 11 digits
      {0x64F0, "3912345678", false},     // 10 digits: shorter than N
      {0x64F0, "+4930123", true},        // equal strings, shorter than N
      {0x64F0, "4930123", false},        // the "+" is kept
      {0x12F6, "4930123", true},         // N 7: the last 7 agree
      {0x12F6, "0012345678", true},
      {0x12F6, "0012345670", false},
  };
  for (const auto& c : cases) {
    v_spn_VisitedMcc = c.mcc;
    EXPECT_EQ(sms2_90IsFilteringNumber(c.number), c.blocked) << c.number << " " << std::hex << c.mcc;
  }
  // An emptied entry blocks nothing.
  Block(3, "");
  v_spn_VisitedMcc = 0x64F0;
  EXPECT_FALSE(sms2_90IsFilteringNumber("13912345678"));
}

TEST_F(SmsFilter, PairwiseTest) {
  struct {
    const char *a, *b;
    bool match;
  } cases[] = {
      {"+8613912345678", "13912345678", true},  // the shorter, 11 digits, is a tail
      {"1234567", "1234567", true},
      {"1234567", "21234567", false},         // below 11 and different lengths
      {"1234567", "1234568", false},
      {"123456789012", "923456789012", true},  // 12 digits, only the first differs
      {"12345678901", "92345678901", false},   // 11 digits, only the first differs
      {"123456789012", "993456789012", false},
      {"+", "+", false},
      {"", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sms3_76CmpPhoneNumber_blacklist(c.a, c.b), c.match) << c.a << " " << c.b;
    EXPECT_EQ(sms3_76CmpPhoneNumber_blacklist(c.b, c.a), c.match) << c.b << " " << c.a;
  }
}

TEST_F(SmsFilter, EntriesAreWrittenWholeByIndexAndEndedWithinTheirFields) {
  t_SmsPhoneNumber e;
  std::memset(&e, 'x', sizeof e);
  e.v_SmsPhonebook = true;
  EXPECT_FALSE(sms2_91SetFilteringNumber(SMS_NB_FILTERING, e));
  ASSERT_TRUE(sms2_91SetFilteringNumber(0, e));
  EXPECT_TRUE(ga_SmsFilteringNumber[0].v_SmsPhonebook);
  EXPECT_EQ(std::strlen(ga_SmsFilteringNumber[0].a_SmsPhonebookName), SMS_FILTER_NAME - 1u);
  EXPECT_EQ(std::strlen(ga_SmsFilteringNumber[0].a_SmsPhonebookPhoneNum), SMS_FILTER_NUMBER - 1u);
  for (u8 i = 1; i < SMS_NB_FILTERING; ++i) EXPECT_EQ(ga_SmsFilteringNumber[i].a_SmsPhonebookPhoneNum[0], 0);
}
