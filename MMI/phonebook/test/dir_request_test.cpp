// Requests of the module's request entry: receivers, sizes and bodies.
#include <gtest/gtest.h>

#include "dirtest.h"
#include "din3gd.h"

namespace dirtest {
namespace {

// Drives the phonebook's request entry with a request code and kind, and checks the messages that
// come out of it: receiver, operation, size and body. The tests first put the list type, the
// record numbers and the texts into the module's globals, since the requests are built from them,
// then call Bs and look at the captured messages in got. Some tests also check the globals
// afterwards, because a request may use up flags or fill shared fields. Refused requests show up
// as an absent message.
class DirRequest : public DirTest {};

TEST_F(DirRequest, CodesGoToTheirReceiverAtTheirSize) {
  struct Case {
    u16 code, a3;
    u8 to;
    u16 op, size;
  };
  // Codes 6, 15 and 17 share operation 0x5408 and size 60, so a row can't tell their searches
  // apart; the bodies of 15 and 17 are checked in CardReadsByNumberNameAndPosition.
  const Case cases[] = {
      {0, 5, PROCESS_SPD, 0x2A20, 140},  {1, 0, PROCESS_SPD, 0x2A40, 132},  {2, 0, PROCESS_SPD, 0x2A10, 16},
      {3, 0, PROCESS_SPD, 0x2A18, 16},   {4, 0, PROCESS_SPD, 0x2A38, 16},   {5, 1, PROCESS_SPD, 0x2A00, 16},
      {6, 0, PROCESS_SMPB, 0x5408, 60},  {7, 0, PROCESS_SMPB, 0x5448, 16},  {8, 0, PROCESS_SMPB, 0x5488, 12},
      {9, 0, PROCESS_SMPB, 0x5478, 20},  {10, 0, PROCESS_SMPB, 0x5490, 12}, {11, 0, PROCESS_SMPB, 0x54A0, 12},
      {12, 0, PROCESS_SMPB, 0x5400, 20}, {14, 0, PROCESS_SMPB, 0x5420, 556}, {15, 0, PROCESS_SMPB, 0x5408, 60},
      {17, 0, PROCESS_SMPB, 0x5408, 60}, {23, 13, PROCESS_SMPB, 0x54C0, 110}, {25, 1, PROCESS_SMPB, 0x54E8, 92},
      {26, 0, PROCESS_TIPC, 0x2A9B, 22},
  };
  for (const Case& c : cases) {
    got.clear();
    gv_ListType = DIR_LIST_ADN;
    Bs(c.code, c.a3);
    // Must be an ASSERT: the lines below read got[0], which doesn't exist if nothing was sent.
    ASSERT_EQ(got.size(), 1u) << "code " << c.code;
    EXPECT_EQ(got[0].process(), c.to) << "code " << c.code;
    EXPECT_EQ(got[0].op, c.op) << "code " << c.code;
    EXPECT_EQ(got[0].bytes.size(), c.size) << "code " << c.code;
    EXPECT_EQ(rtk_IdentityProcess(got[0].from), PROCESS_MMI);
  }
  got.clear();
  Bs(27);
  EXPECT_TRUE(got.empty());
  // The table is indexed by request code. Row 25 belongs to the request sent above as 0x54E8, and
  // its confirmation is the next number, 0x54E9.
  EXPECT_EQ(ga_dir_cnf_err_tab[4].v_err, 0);
  EXPECT_EQ(ga_dir_cnf_err_tab[25].v_cnf, 0x54E9) << "the e-mail search waits for its own answer";
}

TEST_F(DirRequest, SaveNamesInGsmOrUcs2) {
  gv_ListType = DIR_LIST_ADN;
  gv_AddNew = 1;
  dir_Copy(ga_DirName, sizeof ga_DirName, "Bob");
  dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, "+4930123");
  Bs(1);
  auto r = SentAs<t_spd_AppiSaveReq>(PROCESS_SPD, APPI_DIR_SAVE_REQ);
  EXPECT_EQ(r.v_ListTypeOnAppi, SPD_CODE_ADN);
  EXPECT_EQ(r.v_RecordIdPhysical, 0) << "a new entry lets SPD pick the record";
  EXPECT_EQ(r.s_Record.v_Alphabet, DIR_ALPHA_GSM);
  EXPECT_STREQ(r.s_Record.a_Name, "Bob");
  EXPECT_STREQ(r.s_Record.s_PhoneNum.a_PhoneNumber, "+4930123");
  EXPECT_EQ(r.s_Record.s_PhoneNum.v_TonNpi, 0xFF);
  // One character outside the GSM alphabet turns the whole name to the 0x80 form.
  dir_Copy(ga_DirName, sizeof ga_DirName, Utf8(u"Bo\u0411").c_str());
  Bs(1);
  r = SentAs<t_spd_AppiSaveReq>(PROCESS_SPD, APPI_DIR_SAVE_REQ);
  EXPECT_EQ(r.s_Record.v_Alphabet, DIR_ALPHA_UCS2);
  // The form is 0x80, the character count, then two bytes per character, high byte first: 2 + 3 *
  // 2 = 8 bytes, with U+0411 as 0x04, 0x11.
  const u8 want[] = {0x80, 3, 0, 'B', 0, 'o', 0x04, 0x11};
  EXPECT_EQ(0, std::memcmp(r.s_Record.a_Name, want, sizeof want));
}

TEST_F(DirRequest, Ucs2NameTooLongIsRefusedNotCut) {
  gv_ListType = DIR_LIST_ADN;
  gv_AddNew = 1;
  // In the 0x80 form 24 characters take 2 + 48 = 50 bytes; one more would need 52.
  dir_Copy(ga_DirName, sizeof ga_DirName, Utf8(std::u16string(24, u'\u0411')).c_str());
  Bs(1);
  EXPECT_EQ(Count(PROCESS_SPD, APPI_DIR_SAVE_REQ), 1u) << "24 characters fit";
  dir_Copy(ga_DirName, sizeof ga_DirName, Utf8(std::u16string(25, u'\u0411')).c_str());
  // Without this the save accepted above would still be counted below.
  got.clear();
  Bs(1);
  EXPECT_EQ(Count(PROCESS_SPD, APPI_DIR_SAVE_REQ), 0u);
  // The script gets a save error, and the reply shows why.
  const spvtest::Received* e = Last(PROCESS_MMI, APPI_DIR_SAVE_ERR);
  ASSERT_NE(e, nullptr);
  t_spd_AppiRecordErr err{};
  std::memcpy(static_cast<void*>(&err), e->bytes.data(), sizeof err);
  // The refusal was posted to the module's own process, so the test passes its body to the reply
  // entry by hand.
  Rp(1, 0, DIR_RP_ERR, APPI_DIR_SAVE_ERR, err);
  EXPECT_EQ(Entry1(), "Name too long");
  EXPECT_EQ(gv_maxnamelong, 1);
  EXPECT_EQ(gv_AddNew, 0);
}

TEST_F(DirRequest, ListReadScrollsAndSearches) {
  struct Case {
    u8 list;
    u16 full, fdn, id;
    bool up;
    u16 want;
  };
  // Each row leaves the other list's count at 0, so using the wrong count shows. Up from record 1
  // wraps in both lists; down from the last goes from 3 to 1 in the FDN list but stays on 5 in the
  // ADN list.
  const Case cases[] = {
      {DIR_LIST_ADN, 5, 0, 1, true, 5},  {DIR_LIST_ADN, 5, 0, 5, false, 5}, {DIR_LIST_ADN, 5, 0, 2, false, 3},
      {DIR_LIST_FDN, 0, 3, 3, false, 1}, {DIR_LIST_FDN, 0, 3, 1, true, 3},
  };
  for (const Case& c : cases) {
    gv_ListType = c.list;
    gv_NbFullRecords = c.full;
    gv_NbFdnRecords = c.fdn;
    gv_RecordId = c.id;
    (c.up ? gv_ScrollUp : gv_ScrollDown) = 1;
    Bs(0, 5);
    const auto r = SentAs<t_spd_AppiReadReq>(PROCESS_SPD, APPI_DIR_READ_REQ);
    EXPECT_EQ(r.v_RecordId, c.want) << "list " << int(c.list) << " from " << c.id;
    EXPECT_EQ(r.v_ResearchType, 7);
    EXPECT_EQ(r.v_ListTypeOnAppi, c.list);
    // The request uses up the scroll flag; one left set would still be up in the next row.
    EXPECT_EQ(gv_ScrollUp | gv_ScrollDown, 0);
  }
  gv_ListType = DIR_LIST_ADN;
  SetEntry1("");
  Bs(18, 5);
  auto r = SentAs<t_spd_AppiReadReq>(PROCESS_SPD, APPI_DIR_READ_REQ);
  EXPECT_EQ(r.v_RecordId, 1) << "an empty search reads the first entry";
  EXPECT_EQ(r.v_Alphabet, DIR_ALPHA_GSM);
  EXPECT_EQ(r.a_SearchedString[0], 0);
  SetEntry1("ab");
  Bs(18, 5);
  r = SentAs<t_spd_AppiReadReq>(PROCESS_SPD, APPI_DIR_READ_REQ);
  // The search text is sent in capitals and in the 0x80 form, even though "ab" fits the GSM
  // alphabet. Record 0 goes with a search by text.
  const u8 want[] = {0x80, 2, 0, 'A', 0, 'B'};
  EXPECT_EQ(r.v_RecordId, 0);
  EXPECT_EQ(r.v_Alphabet, DIR_ALPHA_UCS2);
  EXPECT_EQ(0, std::memcmp(r.a_SearchedString, want, sizeof want));
  EXPECT_EQ(gv_SearchOn, 0);
}

TEST_F(DirRequest, DeleteOnAListWithoutRecordsReportsAndNamesNone) {
  gv_ListType = DIR_LIST_SDN;
  gv_RecordIdPhysical = 4;
  Bs(2, 0);
  const auto r = SentAs<t_spd_AppiDeleteReq>(PROCESS_SPD, APPI_DIR_DELETE_REQ);
  EXPECT_EQ(r.v_ListTypeOnAppi, 0);
  EXPECT_EQ(r.v_RecordIdPhysical, 4);
  EXPECT_EQ(Gd(), std::vector<u32>{0x84010303u});
  gv_ListType = DIR_LIST_VMS;
  // A current index other than 0 proves that the 0 expected below comes from kind 10.
  gs_DirVmsData.v_VmsCurIndex = 2;
  Bs(2, 10);
  const auto v = SentAs<t_spd_AppiDeleteReq>(PROCESS_SPD, APPI_DIR_DELETE_REQ);
  EXPECT_EQ(v.v_ListTypeOnAppi, SPD_CODE_MBOXN);
  EXPECT_EQ(v.v_RecordIdPhysical, 0) << "kind 10 deletes the whole list";
}

TEST_F(DirRequest, CardSaveCutsNameAndNote) {
  gv_AddNew = 1;
  dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, std::string(25, 'n').c_str());
  dir_Copy(ga_SMPBNote, sizeof ga_SMPBNote, Utf8(std::u16string(60, u'\u5F20')).c_str());
  dir_Copy(ga_DirSMPBRecordPhoneNb[1], DIR_NUMBER_SIZE, "0301234");
  gv_SMPBRecordItemId = 1;
  gv_SMPBAlertMelId = 3;
  Bs(14);
  const auto r = SentAs<t_smb_MapiSaveReq>(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ);
  EXPECT_EQ(r.v_RecordId, 0);
  EXPECT_EQ(r.s_Record.a_Name[1], 20);
  // Character n has its low byte at index 1 + 2n: the 20th name character at 41, the 50th note
  // character at 101, where U+5F20 leaves 0x20. The 25 and 60 characters given are cut to 20 and
  // 50.
  EXPECT_EQ(r.s_Record.a_Name[41], 'n');
  EXPECT_EQ(r.s_Record.a_Note[1], 50);
  EXPECT_EQ(r.s_Record.a_Note[101], 0x20);
  EXPECT_EQ(r.s_Record.a_Number[0].v_Type, 0x40);
  EXPECT_EQ(r.s_Record.a_Number[1].v_Type, 0x60);
  EXPECT_EQ(r.s_Record.a_Number[2].v_Type, 0x50);
  EXPECT_STREQ(r.s_Record.a_Number[1].s_PhoneNum.a_PhoneNumber, "0301234");
  EXPECT_EQ(r.s_Record.v_MelodySetting, 3);
  // The number of the item being edited, here item 1, is also copied to these two shared fields.
  EXPECT_STREQ(ga_DirSMPBPhoneNb, "0301234");
  EXPECT_STREQ(ga_PBNumber, "0301234");
}

TEST_F(DirRequest, CardReadsByNumberNameAndPosition) {
  // The "#31#" prefix must be dropped before the search, or the stored number would not match.
  dir_Copy(ga_DirSMPBPhoneNb, DIR_NUMBER_SIZE, "#31#0301234");
  Bs(15, 12);
  auto r = SentAs<t_smb_MapiReadReq>(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  EXPECT_EQ(r.v_ResearchType, 1);
  EXPECT_STREQ(r.a_SearchedString, "0301234");
  SetEntry1("");
  Bs(17);
  r = SentAs<t_smb_MapiReadReq>(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  EXPECT_EQ(r.v_RecordId, 1) << "an empty name reads card 1";
  EXPECT_EQ(r.v_ResearchType, 2);
  SMPBTotalRecord = 4;
  gv_SMPBRecordId = 1;
  gv_ScrollUp = 1;
  Bs(15, 0);
  r = SentAs<t_smb_MapiReadReq>(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  EXPECT_EQ(r.v_RecordId, 4) << "up from card 1 wraps to the last";
}

TEST_F(DirRequest, FdnInfoForTheMaster) {
  gv_FdnEnable = 1;
  // The sizes 250, 10 and 14 differ so that each can be recognised by its place in the body.
  gv_AdnRealSize = 250;
  gv_FdnRealSize = 10;
  gv_SdnNameLength = 14;
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 1;
  a_upv_StatusOfFile[UPV_EF_ADN].v_InvBit3 = 0;
  a_upv_StatusOfFile[UPV_EF_SDN].v_Activation = 0;
  Bs(26);
  const spvtest::Received* m = Last(PROCESS_TIPC, 0x2A9B);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->appi(0, 10), (Bytes{1, 0, 1, 1, 250, 10, 0, 0, 0, 14}));
  dir1_21SendSlaveFdnInfoCnf();
  const spvtest::Received* c = Last(PROCESS_TIPC, 0x2A99);
  ASSERT_NE(c, nullptr);
  // From the same state this answer differs from the indication in two bytes: index 3 is 0 instead
  // of 1, and the last is 0 instead of the SDN name length 14.
  EXPECT_EQ(c->appi(0, 10), (Bytes{1, 0, 1, 0, 250, 10, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace dirtest
