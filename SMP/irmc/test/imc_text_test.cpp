// The synchronisation state and texts: change log, LUIDs, the sync-info
// file, object names, and the card conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "din3gd.h"
#include "imc.h"
#include "smpb.h"
#include "vfp.h"

namespace {

// The tests share the global a_imc_SyncInfo, with the phone book at index 0 and the calendar at
// index 1. SetUp wipes both, and the round-trip test also calls it halfway to lose the live state.
class SyncState : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(a_imc_SyncInfo, 0, sizeof a_imc_SyncInfo);
    imc5_00ResetSyncInfo(IMC_DB_PHONEBOOK);
    imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
  }
  // Returns the change lines newer than the counter since. The 19 skipped characters are the
  // header line with its CR and LF; "?" means the header was not found, which no expected text
  // matches.
  static std::string Log(u32 since) {
    char b[4000];
    const u16 n = imc5_98BuildChangeLog(IMC_DB_PHONEBOOK, since, 5, b, sizeof b);
    const std::string s(b, n);
    // Only the lines after the header.
    const size_t p = s.find("Maximum-Records:*\r\n");
    return p == std::string::npos ? "?" : s.substr(p + 19);
  }
  static size_t Lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
  }
};

TEST_F(SyncState, ChangeLogKeepsTheLastThirtyChanges) {
  // Change i gets counter i and LUID 2 * i, so an expected line can be worked out: change 31 reads
  // "M:31::62".
  for (u16 i = 1; i <= 31; ++i) EXPECT_EQ(imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, static_cast<u16>(2 * i), 'M'), i);
  // 31 changes went into 30 places, so counter 1 was pushed out and counter 2 is the oldest left.
  EXPECT_EQ(a_imc_SyncInfo[0].a_DatabaseChanges[0].v_ChangeCounter, 2u);
  // A lone "*" answers a request the log can no longer serve: since 0 would need change 1, which
  // is gone. Since 1 needs 2 to 31, all still there, and since 31 has nothing new, so no line at
  // all.
  const struct {
    u32 since;
    std::string first;
    size_t lines;
  } kCases[] = {{0, "*\r\n", 1}, {1, "M:2::4\r\n", 30}, {2, "M:3::6\r\n", 29}, {30, "M:31::62\r\n", 1}, {31, "", 0}};
  for (const auto& c : kCases) {
    const std::string l = Log(c.since);
    EXPECT_EQ(Lines(l), c.lines) << c.since;
    EXPECT_EQ(l.substr(0, c.first.size()), c.first) << c.since;
  }
  // The log now holds changes 11 to 40. Since 5 misses 6 to 10 and gets "*"; 10 is the lowest
  // counter still served in full.
  for (u16 i = 32; i <= 40; ++i) imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, static_cast<u16>(2 * i), 'M');
  EXPECT_EQ(Log(5), "*\r\n");
  EXPECT_EQ(Lines(Log(10)), 30u);
}

TEST_F(SyncState, TheSameCardKeepsOneEntryWithTheNewerCounter) {
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 4, 'M');
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 6, 'M');
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 4, 'D');
  EXPECT_EQ(Log(1), "M:2::6\r\nD:3::4\r\n");
  // With a full log, a card already in it does not push out the oldest.
  for (u16 i = 10; i < 38; ++i) imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, static_cast<u16>(2 * i), 'M');
  ASSERT_EQ(a_imc_SyncInfo[0].v_DatabaseChangesNb, 30);
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 6, 'M');
  EXPECT_EQ(a_imc_SyncInfo[0].v_DatabaseChangesNb, 30);
  // Card 6 had the oldest entry, with counter 2. Its update takes that entry out and adds one at
  // the end, so card 4 with counter 3 moves to the front and is not lost.
  EXPECT_EQ(a_imc_SyncInfo[0].a_DatabaseChanges[0].v_LUID, 4);
}

// Phone book LUIDs are even and calendar LUIDs odd, both in steps of two, so 16 calls end at 32.
// For the calendar the second argument decides whether a LUID is given: 0x04 and 0x20 get one,
// 0x40 and 0x02 get 0xFFFF.
TEST_F(SyncState, Luids) {
  u16 l = 0;
  for (int i = 0; i < 16; ++i) l = imc5_91GetDatabaseLuid(IMC_DB_PHONEBOOK, 0);
  EXPECT_EQ(l, 32);
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x04), 1);
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x20), 3);
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x40), 0xFFFF);
  // The refused request used up no LUID.
  EXPECT_EQ(a_imc_SyncInfo[1].v_LastLUIDUsed, 3);
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x02), 0xFFFF);
  a_imc_SyncInfo[0].v_LastLUIDUsed = 65532;
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_PHONEBOOK, 0), 2);
  // The next odd number would be 65535, the same as the refusal value 0xFFFF, so the count starts
  // again at 1.
  a_imc_SyncInfo[1].v_LastLUIDUsed = 65533;
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x01), 1);
}

TEST_F(SyncState, SyncFileRoundTripAndRefusals) {
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 12, 'D');
  a_imc_SyncInfo[1].v_LastLUIDUsed = 9;
  u8 f[IMC_SYNC_FILE_BYTES];
  imc5_10EncodeSyncFile(f);
  EXPECT_EQ(std::memcmp(f, "IRMC", 4), 0);
  EXPECT_EQ(f[4 + 6], 'D');
  // After the 4-byte label come two records of 252 bytes, so this is byte 245 of the calendar's
  // record.
  EXPECT_EQ(f[4 + 252 + 245], 9);
  // This must be a copy, as SetUp wipes the live record before decoding. What matches afterwards
  // can then only come from the file.
  const t_imc_SyncInfo before = a_imc_SyncInfo[0];
  SetUp();
  ASSERT_TRUE(imc5_11DecodeSyncFile(f, sizeof f));
  // Field by field: the records' padding is not part of the file.
  const t_imc_SyncInfo& after = a_imc_SyncInfo[0];
  EXPECT_EQ(after.v_ChangeCounter, before.v_ChangeCounter);
  EXPECT_EQ(after.v_LastLUIDUsed, before.v_LastLUIDUsed);
  EXPECT_EQ(after.v_DatabaseId, before.v_DatabaseId);
  ASSERT_EQ(after.v_DatabaseChangesNb, before.v_DatabaseChangesNb);
  for (u8 i = 0; i < IMC_LOG_ENTRIES; ++i) {
    EXPECT_EQ(after.a_DatabaseChanges[i].v_ChangeCounter, before.a_DatabaseChanges[i].v_ChangeCounter) << int(i);
    EXPECT_EQ(after.a_DatabaseChanges[i].v_LUID, before.a_DatabaseChanges[i].v_LUID) << int(i);
    EXPECT_EQ(after.a_DatabaseChanges[i].v_Change, before.a_DatabaseChanges[i].v_Change) << int(i);
  }
  EXPECT_EQ(a_imc_SyncInfo[1].v_LastLUIDUsed, 9);
  // No label, too short, a count or kind out of range: nothing taken.
  u8 g[IMC_SYNC_FILE_BYTES];
  // Damages one byte of a good file and puts 77 where a decode would write 9. A case passes only
  // if the decoder refuses and the 77 is still there, so a bad phone book record must also keep
  // the calendar's from being taken.
  const auto Refused = [&](size_t at, u8 v, u32 n) {
    std::memcpy(g, f, sizeof g);
    g[at] = v;
    a_imc_SyncInfo[1].v_LastLUIDUsed = 77;
    return !imc5_11DecodeSyncFile(g, n) && a_imc_SyncInfo[1].v_LastLUIDUsed == 77;
  };
  EXPECT_TRUE(Refused(0, 'X', sizeof g));
  EXPECT_TRUE(Refused(5, 0, sizeof g - 1));
  // Byte 248 of a record is its number of changes; 31 is one more than the log can hold.
  EXPECT_TRUE(Refused(4 + 248, 31, sizeof g));
  EXPECT_TRUE(Refused(4 + 6, 'Q', sizeof g));
}

// Logs and cards treat a bad number differently: a log without a readable number is an unknown
// object, while a card stays a card, with IMC_NO_NUMBER for an empty name and 0xFFFF for one that
// is not a number. 4294967296 is one past the u32 range and must not wrap to 0.
TEST(SyncObjects, NamesAndNumbers) {
  const struct {
    const char* name;
    u8 code;
    u32 number;
  } kCases[] = {
      {"telecom/devinfo.txt", IMC_OBJ_DEVINFO, IMC_NO_NUMBER},
      {"telecom/pb/info.log", IMC_OBJ_PB_INFO, IMC_NO_NUMBER},
      {"telecom/pb/luid/cc.log", IMC_OBJ_PB_CC, IMC_NO_NUMBER},
      {"telecom/pb/luid/17.log", IMC_OBJ_PB_LOG, 17},
      {"telecom/pb/luid/.log", IMC_TYPE_UNKNOWN, IMC_NO_NUMBER},
      {"telecom/pb/luid/x1.log", IMC_TYPE_UNKNOWN, IMC_NO_NUMBER},
      {"telecom/pb/luid/4294967296.log", IMC_TYPE_UNKNOWN, IMC_NO_NUMBER},
      {"telecom/pb/luid/24.vcf", IMC_OBJ_PB_CARD, 24},
      {"telecom/pb/luid/.vcf", IMC_OBJ_PB_CARD, IMC_NO_NUMBER},
      {"telecom/pb/luid/a.vcf", IMC_OBJ_PB_CARD, 0xFFFF},
      {"other.vcf", IMC_OBJ_PB_CARD, 0xFFFF},
      {"telecom/pb.vcf", IMC_OBJ_PB_ALL, IMC_NO_NUMBER},
      {"telecom/cal/luid/7.vcs", IMC_OBJ_CAL_CARD, 7},
      {"telecom/cal.vcs", IMC_OBJ_CAL_ALL, IMC_NO_NUMBER},
      {"telecom/cal/luid/3.log", IMC_OBJ_CAL_LOG, 3},
      {"telecom/x.txt", IMC_TYPE_UNKNOWN, IMC_NO_NUMBER},
  };
  for (const auto& c : kCases) {
    u32 n = 0;
    EXPECT_EQ(imc5_20ObjectCode(c.name, &n), c.code) << c.name;
    EXPECT_EQ(n, c.number) << c.name;
  }
}

// The results fit 555 bytes a phone book record and 200 a calendar record: 50000 gives 90 and 250.
// The 123 free rows cap the calendar only; the phone book still reports 200.
TEST_F(SyncState, InformationLogFreeRecords) {
  const struct {
    u8 db;
    u32 bytes;
    const char* free;
  } kCases[] = {{IMC_DB_PHONEBOOK, 50000, "Free-Records:90\r\n"},
                {IMC_DB_CALENDAR, 50000, "Free-Records:250\r\n"},
                {IMC_DB_PHONEBOOK, 111000, "Free-Records:200\r\n"},
                {IMC_DB_CALENDAR, 111000, "Free-Records:123\r\n"}};  // 555 > 302: the free rows
  for (const auto& c : kCases) {
    char b[2000];
    const u16 n = imc5_97BuildInformationLog(c.db, 4, c.bytes, 123, b, sizeof b);
    EXPECT_NE(std::string(b, n).find(c.free), std::string::npos) << c.bytes;
  }
  char small[40];
  // A text that does not fit is answered with length 0, not cut short.
  EXPECT_EQ(imc5_97BuildInformationLog(IMC_DB_PHONEBOOK, 4, 0, 0, small, sizeof small), 0);
}

TEST(CardConversion, NumbersTypesAndTexts) {
  t_PhoneBookExchange r{};
  const char16_t* kName = u"Müller";
  // The first two bytes hold the character count and the characters follow, high byte first: 'ü'
  // is stored as 0x00, 0xFC.
  r.a_lastNameUcs2[1] = 6;
  for (int i = 0; i < 6; ++i) {
    r.a_lastNameUcs2[2 + 2 * i] = static_cast<u8>(kName[i] >> 8);
    r.a_lastNameUcs2[3 + 2 * i] = static_cast<u8>(kName[i]);
  }
  // vCard cell (3 -> 4, slot 0), home (1 -> 6, slot 1), voice (7 -> 1).
  std::strcpy(r.a_telIdentifier[0].a_telValue, "+336");
  r.a_telIdentifier[0].v_telTypeMain = VFP_TEL_HOME;
  std::strcpy(r.a_telIdentifier[1].a_telValue, "0611");
  r.a_telIdentifier[1].v_telTypeMain = VFP_TEL_CELL;
  std::strcpy(r.a_telIdentifier[2].a_telValue, "0700");
  r.a_telIdentifier[2].v_telTypeMain = VFP_TEL_VOICE;
  std::strcpy(r.a_telIdentifier[3].a_telValue, "0800");  // a fourth is not kept
  // Here the default is an index from 0, so 1 means "0611". The stored record counts from 1: the
  // same number lands in slot 0 and its default reads 1.
  r.v_defaultNumber = 1;
  std::strcpy(r.a_email, "a_b@c.d");
  r.v_luid = 44;
  t_smb_RecordSmartMapi c;
  din3_GdClearReports();
  imc3_82VFPToSMPBRecord(r, &c);
  ASSERT_EQ(din3_GdReportCount(), 1u) << "the fourth number dropped with a trace";
  EXPECT_EQ(din3_GdReport(0).v_Code, IMC_GD_NUMBER_DROPPED);
  EXPECT_STREQ(c.a_Number[0].s_PhoneNum.a_PhoneNumber, "0611");
  // The type is in the upper four bits, hence the shift.
  EXPECT_EQ(c.a_Number[0].v_Type >> 4, 4);
  EXPECT_STREQ(c.a_Number[1].s_PhoneNum.a_PhoneNumber, "+336");
  EXPECT_EQ(c.a_Number[1].v_Type >> 4, 6);
  EXPECT_STREQ(c.a_Number[2].s_PhoneNum.a_PhoneNumber, "0700");
  EXPECT_EQ(c.a_Number[2].v_Type >> 4, 1);
  EXPECT_EQ(c.v_Defaultnumber, 1);  // the cell number, now in slot 0
  EXPECT_EQ(c.v_LUID, 44);
  EXPECT_STREQ(c.a_EmailAdress, "a_b@c.d");
  // And back.
  t_PhoneBookExchange b{};
  // The way back follows the slot order, not the order in r: the cell number comes first, so the
  // default returns as 0.
  imc3_80SMPBToVFPRecord(c, &b);
  // The whole array is compared, so the bytes behind the six characters must come back as zeros
  // too.
  EXPECT_EQ(std::memcmp(b.a_lastNameUcs2, r.a_lastNameUcs2, sizeof r.a_lastNameUcs2), 0);
  EXPECT_STREQ(b.a_email, "a_b@c.d");
  EXPECT_EQ(b.a_telIdentifier[0].v_telTypeMain, VFP_TEL_CELL);
  EXPECT_EQ(b.a_telIdentifier[1].v_telTypeMain, VFP_TEL_HOME);
  EXPECT_EQ(b.a_telIdentifier[2].v_telTypeMain, VFP_TEL_VOICE);
  EXPECT_EQ(b.v_defaultNumber, 0);
  EXPECT_EQ(b.v_luid, 44);
}

// The last name keeps a count of 0 from the zeroed record, so the one-letter formatted name is
// stored in its place.
TEST(CardConversion, FormattedNameStandsInForAnEmptyName) {
  t_PhoneBookExchange r{};
  r.a_formattedNameUcs2[1] = 1;
  r.a_formattedNameUcs2[3] = 'Z';
  std::strcpy(r.a_telIdentifier[0].a_telValue, "1");
  t_smb_RecordSmartMapi c;
  imc3_82VFPToSMPBRecord(r, &c);
  EXPECT_EQ(c.a_Name[1], 1);
  EXPECT_EQ(c.a_Name[3], 'Z');
  EXPECT_EQ(c.a_Number[0].v_Type >> 4, 5);  // no type: stored as 5
}

}  // namespace
