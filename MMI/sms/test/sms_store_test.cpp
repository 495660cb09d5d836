// Phone-memory store file: load, validity test, write and delete, the
// published used count, failures.
#include <cstring>

#include "smstest.h"
#include "rtkcore.h"
#include "rtkpool.h"
#include "tfsapp.h"
#include "tipc.h"

using namespace smstest;

namespace {
// A blank store is the whole file in 0xFF bytes, so a slot that was never written, or was deleted,
// reads as 0xFF throughout.
std::vector<u8> Empty() { return std::vector<u8>(SMS_FILE_SIZE, 0xFF); }
// Copies a record to its slot's byte offset without a bounds check: f must still have its full
// size and slot must be below 200. Slot 199 starts at 199 * 198 = 39402 and ends on the file's
// last byte, 39599.
void PutRec(std::vector<u8>& f, u16 slot, const std::vector<u8>& r) { std::memcpy(&f[slot * SMS_RECORD_SIZE], r.data(), r.size()); }
}  // namespace

class SmsStore : public SmsTest {};

TEST_F(SmsStore, MissingFileIsCreatedEmpty) {
  // 200 slots of 198 bytes each; the free count below is the same 200.
  EXPECT_EQ(sms2_55GetSmsDataFileSize(), 39600);
  sms1_3MeInit();
  EXPECT_EQ(File(), Empty());
  EXPECT_EQ(gv_NbInboxList + gv_NbOutboxList, 0);
  EXPECT_TRUE(gv_SmsServiceReadInitEnd);
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 0);
  EXPECT_EQ(sms2_6GetNumOfMeFreeSlot(), 200);
}

TEST_F(SmsStore, LoadKeepsOnlyMarkedRecordsOfKnownStatus) {
  auto f = Empty();
  // The last slot, so a load that stops one record early fails here.
  PutRec(f, 199, MeRecord(3, "1002"));
  PutRec(f, 10, MeRecord(3, "1003", {}, {0x62, 0x21, 0x51, 0, 0, 0, 0}, "x", false));  // no marker
  auto bad = MeRecord(3, "1004");
  bad[1] = 9;  // unknown status with the marker
  PutRec(f, 11, bad);
  // Status 3 with the top bit set has to load like a plain 3 and keep that bit in the image.
  PutRec(f, 20, MeRecord(0x83, "1005"));
  // Fields that do not fit: user-data length, address length, header length.
  auto udl = MeRecord(1, "1007");
  // One more than the 140 octets of user data a record has room for, from byte 38 to byte 177.
  udl[37] = 141;
  PutRec(f, 40, udl);
  auto addr = MeRecord(1, "1008");
  // One digit more than the 20 that the ten octets of an address can hold.
  addr[16] = 21;
  PutRec(f, 41, addr);
  auto udh = MeRecord(1, "1009", {1, 2, 1});
  // Byte 38 is the first of the user data, the header's own length octet; 30 claims more than the
  // short text behind it fills.
  udh[38] = 30;
  PutRec(f, 42, udh);
  PutRec(f, 30, MeRecord(5, "1006"));
  PutFile(f);
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 2);
  ASSERT_EQ(gv_NbOutboxList, 1);
  std::vector<u16> pos;
  for (u16 i = 0; i < gv_NbInboxList; ++i) pos.push_back(ga_sms_InboxMenuTable[i].v_AbsPos);
  // Slots are compared as a set because the test does not rely on the order in which the load
  // lists them.
  EXPECT_THAT(pos, ::testing::UnorderedElementsAre(199, 20));
  EXPECT_EQ(ga_sms_PhoneRecordImage[10].v_Status, 0);
  EXPECT_EQ(ga_sms_PhoneRecordImage[11].v_Status, 0);
  for (u16 n : {40, 41, 42}) EXPECT_EQ(ga_sms_PhoneRecordImage[n].v_Status, 0) << n;
  EXPECT_EQ(ga_sms_PhoneRecordImage[20].v_Status, 0x83);
  EXPECT_STREQ(ga_sms_PhoneRecordImage[199].a_OaDa, "1002");
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 3);
  // Finds which of the two inbox entries came from slot 20, the one with the top status bit; the
  // other is then 1 - locked. The two need different list indexes, 129 and 106.
  const u16 locked = ga_sms_InboxMenuTable[0].v_AbsPos == 20 ? 0 : 1;
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, locked), 129);
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, 1 - locked), 106);
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_OUTBOX, 0), 107);
}

TEST_F(SmsStore, ShortFileLeavesTheRestFree) {
  auto f = Empty();
  PutRec(f, 1, MeRecord(1, "1002"));
  // Both records go in while f is full size; the cut to 50 slots, 9900 bytes, then drops slot 100,
  // whose record would start at byte 19800.
  PutRec(f, 100, MeRecord(1, "1003"));
  f.resize(50 * SMS_RECORD_SIZE);
  PutFile(f);
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(ga_sms_InboxMenuTable[0].v_AbsPos, 1);
  EXPECT_EQ(ga_sms_PhoneRecordImage[100].v_Status, 0);
}

TEST_F(SmsStore, WriteChangesOnlyItsSlotsAndDeleteOfNothingKeepsTheFile) {
  auto f = Empty();
  PutRec(f, 4, MeRecord(1, "1002"));
  PutRec(f, 7, MeRecord(1, "1003"));
  PutFile(f);
  std::vector<u8> recs = MeRecord(5, "2001");
  const auto r2 = MeRecord(7, "2002");
  recs.insert(recs.end(), r2.begin(), r2.end());
  // Slot lists end with 0xFFFF. The records lie back to back in the same order as the slots, so 5
  // takes the first and 6 the second: bytes 5 * 198 = 990 to 7 * 198 - 1 = 1385, the range the
  // loop leaves out.
  const u16 slots[] = {5, 6, 0xFFFF};
  EXPECT_TRUE(sms2_52WriteMeFlash(slots, recs.data()));
  const auto g = File();
  ASSERT_EQ(g.size(), f.size());
  for (size_t i = 0; i < g.size(); ++i)
    if (i < 990 || i > 1385) {
      ASSERT_EQ(g[i], f[i]) << i;
    }
  EXPECT_TRUE(std::equal(recs.begin(), recs.end(), g.begin() + 990));
  // A list of the terminator alone is a valid request that succeeds and leaves the file as it was.
  const u16 none[] = {0xFFFF};
  EXPECT_TRUE(sms2_38DeleteMeFlashNew(none));
  EXPECT_EQ(File(), g);
  const u16 del[] = {4, 0xFFFF};
  EXPECT_TRUE(sms2_38DeleteMeFlashNew(del));
  EXPECT_TRUE(std::all_of(File().begin() + 4 * 198, File().begin() + 5 * 198, [](u8 b) { return b == 0xFF; }));
}

TEST_F(SmsStore, FailedWriteBackAnswersFalseAndSavesNothing) {
  // The load creates the file, which the remove below needs in order to answer 0.
  sms1_3MeInit();
  // A directory in the file's place: the write-back cannot open it.
  t_gfl_Path p{};
  ASSERT_EQ(TFFS_FRemove("/app/sms.dat"), 0);
  ASSERT_EQ(TFFS_Mkdir("/app/sms.dat", 0x1FF), 0);
  const u16 slots[] = {0, 0xFFFF};
  const auto r = MeRecord(1, "1002");
  EXPECT_FALSE(sms2_52WriteMeFlash(slots, r.data()));
  EXPECT_FALSE(sms2_38DeleteMeFlashNew(slots));
  // A save whose write failed is not indexed.
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  // A SUBMIT whose address has four digits with the two in each octet swapped: 01 20 reads 1002.
  // The last two octets are the text, counted by the 0x02 before them.
  const u8 tpdu[] = {0x11, 0x00, 0x04, 0x81, 0x01, 0x20, 0x00, 0x04, 0xA7, 0x02, 'h', 'i'};
  std::memcpy(ga_SmsWriteBuf[0].a_Tpdu, tpdu, sizeof tpdu);
  EXPECT_FALSE(sms3_40SaveMeMsg(7));
  EXPECT_EQ(gv_NbOutboxList, 0);
  EXPECT_EQ(ga_sms_PhoneRecordImage[0].v_Status, 0);
  (void)p;
}

TEST_F(SmsStore, SavedMessageIsListedAgainAfterARestart) {
  sms1_3MeInit();
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  const u8 tpdu[] = {0x11, 0x00, 0x04, 0x81, 0x01, 0x20, 0x00, 0x04, 0xA7, 0x02, 'h', 'i'};
  std::memcpy(ga_SmsWriteBuf[0].a_Tpdu, tpdu, sizeof tpdu);
  ASSERT_TRUE(sms3_40SaveMeMsg(7));
  ASSERT_EQ(gv_NbOutboxList, 1);
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 1);
  // The remount and the table reset play the restart, so the entry found after the second load has
  // to come from the file.
  ASSERT_EQ(ffsr_Remount(true), 1);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  ASSERT_EQ(gv_NbOutboxList, 1);
  EXPECT_STREQ(ga_sms_OutboxMenuTable[0].a_OaDa, "1002");
  const auto f = File();
  ASSERT_EQ(f.size(), SMS_FILE_SIZE);
  // The argument of sms3_40SaveMeMsg ends up as the record's status byte.
  EXPECT_EQ(f[1], 7);
  EXPECT_EQ(f[2], 0);     // empty service-centre address
  EXPECT_EQ(f[3], 0x81);
  // The last eight of the record's 198 bytes.
  EXPECT_EQ(std::string(f.begin() + 190, f.begin() + 198), "DEADBEEF");
}

TEST_F(SmsStore, LoadingTwiceDoesNotListPhoneMessagesTwice) {
  auto f = Empty();
  PutRec(f, 3, MeRecord(1, "1002"));
  PutFile(f);
  SimRecord(1, 1, "1009");
  // Puts a SIM message in the list first, since a reload must replace only the phone's entries.
  // The expected 2 is this one and slot 3: a duplicate would give 3, a cleared list 1.
  sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[0], 1, 0);
  sms1_3MeInit();
  sms1_3MeInit();
  EXPECT_EQ(gv_NbInboxList, 2);
}

TEST_F(SmsStore, WithoutAWorkingBufferNothingChanges) {
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  PutRec(f, 0, MeRecord(1, "1002"));
  PutFile(f);
  // Pool 27 handed out in blocks until it has none left of the file's size.
  std::vector<void*> taken;
  while (void* p = Rtk50_11GetDynMemory(SMS_POOL_STORE | RTK_DYN_NO_TRAP, SMS_FILE_SIZE)) taken.push_back(p);
  sms1_3MeInit();
  // The flag must not report a finished read when the load had no buffer to read into.
  EXPECT_FALSE(gv_SmsServiceReadInitEnd);
  EXPECT_EQ(gv_NbInboxList, 0);
  const u16 slots[] = {0, 0xFFFF};
  EXPECT_FALSE(sms2_38DeleteMeFlashNew(slots));
  EXPECT_EQ(File(), f);
  // With the blocks back in the pool the same call succeeds, so the earlier failure left nothing
  // behind that stops a later load.
  for (void* p : taken) RtkReleaseMemory(p);
  sms1_3MeInit();
  EXPECT_EQ(gv_NbInboxList, 1);
  // Every operation gave the index lock back.
  EXPECT_EQ(a_SemDescTable[SMS_SEM_INDEX].v_CurrentValue, 1);
}

namespace {

// Protection set and cleared on every phone-memory part of a chain, in the
// file, the record images and after a restart.
TEST_F(SmsStore, ProtectionCoversEveryPartAndSurvivesARestart) {
  auto f = Empty();
  // The braces give reference 5, two parts, and the part's number. Slots 3 and 4 thus form one
  // list entry and slot 6 the other, hence the inbox count of 2.
  PutRec(f, 3, MeRecord(1, "1002", {5, 2, 1}));
  PutRec(f, 4, MeRecord(1, "1002", {5, 2, 2}));
  PutRec(f, 6, MeRecord(1, "1003"));
  PutFile(f);
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 2);
  // Only a concatenated message has p_ConcMsgInfo set. The choice falls to 1 without looking at
  // that entry, so the next line checks it.
  u16 chain = ga_sms_InboxMenuTable[0].p_ConcMsgInfo != nullptr ? 0 : 1;
  ASSERT_NE(ga_sms_InboxMenuTable[chain].p_ConcMsgInfo, nullptr);
  ASSERT_TRUE(sms3_SetLockMe(chain, SMS_LIST_INBOX, true));
  auto g = File();
  for (u16 s : {3, 4}) {
    EXPECT_EQ(g[s * SMS_RECORD_SIZE + 1], SPM_READ | SMS_STATUS_LOCK) << s;
    EXPECT_EQ(ga_sms_PhoneRecordImage[s].v_Status, SPM_READ | SMS_STATUS_LOCK) << s;
  }
  EXPECT_EQ(g[6 * SMS_RECORD_SIZE + 1], SPM_READ) << "the other message";
  ASSERT_EQ(ffsr_Remount(true), 1);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  EXPECT_EQ(ga_sms_PhoneRecordImage[4].v_Status, SPM_READ | SMS_STATUS_LOCK);
  // The list was built anew, so the chain's index is looked up again and not carried over.
  chain = ga_sms_InboxMenuTable[0].p_ConcMsgInfo != nullptr ? 0 : 1;
  ASSERT_TRUE(sms3_SetLockMe(chain, SMS_LIST_INBOX, false));
  g = File();
  for (u16 s : {3, 4}) EXPECT_EQ(g[s * SMS_RECORD_SIZE + 1], SPM_READ) << s;
  // The list holds entries 0 and 1 only, so index 5 must be refused.
  EXPECT_FALSE(sms3_SetLockMe(5, SMS_LIST_INBOX, true)) << "no such entry";
}

}  // namespace
