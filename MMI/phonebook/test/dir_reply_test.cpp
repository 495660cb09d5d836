// Replies by request code: SIM reads, card reads, list status, saves, and
// the start-up and compare-length rules of the module.
#include <gtest/gtest.h>

#include "dirtest.h"

namespace dirtest {
namespace {

// Fixture for the reply tests. Its two builders give zeroed confirmations with only the tested
// fields set, so a test changes what it needs and sends the struct as the reply body.
class DirReply : public DirTest {
 protected:
  // The name is all 0xFF, an unused SIM name. The number is copied without its terminator and
  // relies on the zeroed struct to end it, so it must be shorter than the field. The defaults 3
  // and 7 differ so that a mix-up of alpha and physical record ids shows.
  static t_spd_AppiReadCnf SimCnf(const char* pp_Number, u16 vp_Alpha = 3, u8 vp_Physical = 7) {
    t_spd_AppiReadCnf c{};
    c.v_RecordIdAlpha = vp_Alpha;
    c.v_RecordIdPhysical = vp_Physical;
    std::memset(c.s_Record.a_Name, 0xFF, sizeof c.s_Record.a_Name);
    c.s_Record.v_Alphabet = DIR_ALPHA_GSM;
    std::memcpy(c.s_Record.s_PhoneNum.a_PhoneNumber, pp_Number, std::strlen(pp_Number));
    return c;
  }
  // Only the first number of the card is filled. An empty number or e-mail copies nothing and
  // leaves the field zeroed, which is how a card without a number is made. The record id 2 is what
  // the list index must show later.
  static t_smb_MapiReadCnf Card(const std::u16string& rp_Name, const char* pp_Number, const char* pp_Email = "") {
    t_smb_MapiReadCnf c{};
    CardText(c.s_Record.a_Name, sizeof c.s_Record.a_Name, rp_Name);
    std::memcpy(c.s_Record.a_Number[0].s_PhoneNum.a_PhoneNumber, pp_Number, std::strlen(pp_Number));
    std::memcpy(c.s_Record.a_EmailAdress, pp_Email, std::strlen(pp_Email));
    c.v_RecordIdAlpha = 2;
    return c;
  }
};

TEST_F(DirReply, SimReadFillsTheEntryAndTheLine) {
  gv_ListType = DIR_LIST_ADN;
  // The display index picks the row that the reply fills, so the record ids are expected in
  // element 1 of both arrays.
  gv_NbTotalDspIndex = 1;
  t_spd_AppiReadCnf c = SimCnf("0301");
  Rp(0, 5, DIR_RP_CNF, APPI_DIR_READ_CNF, c);
  EXPECT_STREQ(ga_DirName, "") << "an all-0xFF name is no name";
  EXPECT_STREQ(ga_DirPhoneNb, "0301");
  EXPECT_EQ(ga_SimIndex[1].Index, 3);
  EXPECT_EQ(ga_DirAdnNumTotal[1], 7);
  EXPECT_EQ(gv_ReadSuccess, 1);
  // The same record again, now with a UCS2 name and another request kind: this time the in-call
  // name is checked, in UTF-8.
  SimUcs2(c.s_Record.a_Name, u"\u674E\u56DB");
  c.s_Record.v_Alphabet = DIR_ALPHA_UCS2;
  Rp(0, 1, DIR_RP_CNF, APPI_DIR_READ_CNF, c);
  EXPECT_EQ(std::string(ga_IncallDirName), Utf8(u"\u674E\u56DB"));
  EXPECT_EQ(gv_PBSetAlert, 255);
}

TEST_F(DirReply, SimReadErrorsClearAndShowTheCause) {
  t_spd_AppiReadErr e{};
  e.v_CauseSelect = 16;
  e.v_Cause = 71;
  // Each kind clears the common name and the success flag, but only its own extra name: 1 the
  // in-call one, 20 the number check one. All are refilled on each pass so that a clear left over
  // from the previous kind can't satisfy the check.
  for (u16 kind : {1, 12, 20}) {
    gv_ReadSuccess = 1;
    dir_Copy(ga_IncallDirName, sizeof ga_IncallDirName, "old");
    dir_Copy(ga_NumCheckDirName, sizeof ga_NumCheckDirName, "old");
    dir_Copy(ga_DirName, sizeof ga_DirName, "old");
    SetEntry1("");
    Rp(0, kind, DIR_RP_ERR, APPI_DIR_READ_ERR, e);
    EXPECT_EQ(gv_ReadSuccess, 0);
    EXPECT_STREQ(ga_DirName, "");
    if (kind == 1) {
      EXPECT_STREQ(ga_IncallDirName, "");
    }
    if (kind == 20) {
      EXPECT_STREQ(ga_NumCheckDirName, "");
    }
    // Entry 1 starts empty, so text in it afterwards is the cause being shown. Kind 12 is the
    // silent one.
    EXPECT_EQ(Entry1().empty(), kind == 12) << "kind " << kind;
  }
}

TEST_F(DirReply, CardReadForTheList) {
  SMPBTotalRecord = 3;
  // No number: the list shows the e-mail address, cut at 39 bytes with "...".
  const std::string mail = std::string(40, 'm') + "@host.com";
  t_smb_MapiReadCnf c = Card(u"Zoe", "", mail.c_str());
  c.s_Record.v_MelodySetting = 7;
  c.s_Record.v_GraphicSetting = 88;
  Rp(6, 0, DIR_RP_CNF, MAPI_SMPB_READ_CNF, c);
  EXPECT_STREQ(ga_DirSMPBName, "Zoe");
  EXPECT_EQ(std::string(ga_DirFLASHNb[0]), mail.substr(0, 39) + "...");
  // The card's melody setting of 7 does not come through as the alert id, which reads 255, while
  // the graphic setting 88 is kept as it is.
  EXPECT_EQ(gv_SMPBAlertMelId, 255);
  EXPECT_EQ(gv_SMPBGraphicId, 88);
  EXPECT_EQ(ga_PhoneIndex[0].Index, 2);
  EXPECT_EQ(gv_ReadSuccess, 1);
  // With both a number and an e-mail on the card, the number takes the list line.
  c = Card(u"Zoe", "0301", "z@h");
  Rp(6, 0, DIR_RP_CNF, MAPI_SMPB_READ_CNF, c);
  EXPECT_STREQ(ga_DirFLASHNb[0], "0301");
  // CJK names and notes of full length keep every character.
  c = Card(std::u16string(20, u'\u5F20'), "1");
  // Each of these ideographs takes three bytes in UTF-8, so 50 of them need 150 bytes plus the
  // terminator, and the 20-character name needs 60 plus one. Buffers sized by character count
  // would cut them.
  CardText(c.s_Record.a_Note, sizeof c.s_Record.a_Note, std::u16string(50, u'\u674E'));
  Rp(15, 0, DIR_RP_CNF, MAPI_SMPB_READ_CNF, c);
  EXPECT_EQ(std::string(ga_DirSMPBName), Utf8(std::u16string(20, u'\u5F20')));
  EXPECT_EQ(std::string(ga_SMPBNote), Utf8(std::u16string(50, u'\u674E')));
}

// A card can name a melody file that is no longer there. The melody id, application id and file
// name must then fall back together, to 0xFF, 0xFFFF and an empty name, so that no half-set melody
// remains. The rest of the card, such as its name, is still taken.
TEST_F(DirReply, CallerCardWithAMissingMelodyFileKeepsTheDefaults) {
  t_smb_MapiReadCnf c = Card(u"Ann", "0301");
  c.s_Record.v_MelodySetting = 0xFF;
  c.s_Record.v_MelodyApplicationId = 3;
  std::memcpy(c.s_Record.a_MelodySetting, "gone.mid", 8);
  c.s_Record.v_GraphicSetting = 100;
  Rp(15, 6, DIR_RP_CNF, MAPI_SMPB_READ_CNF, c);
  EXPECT_EQ(gs_IncallCard.v_MelId, 0xFF);
  EXPECT_EQ(gs_IncallCard.v_MelodyApplicationId, 0xFFFF);
  EXPECT_STREQ(gs_IncallCard.a_MelodyFileName, "");
  EXPECT_EQ(gs_IncallCard.v_GraphicId, 0xFF);
  EXPECT_STREQ(gs_IncallCard.a_Name, "Ann");
  // A failed read empties the in-call card, so the previous caller's name can't be shown for the
  // next one.
  Rp(15, 6, DIR_RP_ERR, MAPI_SMPB_READ_ERR, t_smb_MapiRecordErr{});
  EXPECT_EQ(gv_ReadSuccess, 0);
  EXPECT_STREQ(gs_IncallCard.a_Name, "");
}

// One confirmation is interpreted by the current list type: the voice mail list fills its own
// data, where 14 reported records become 10, and the ADN list fills the general counters and the
// availability flags.
TEST_F(DirReply, ListStatusByList) {
  t_spd_AppiListStatusCnf c{};
  c.v_NbTotalRecordInListSIM = 14;
  c.v_NbFullRecordInList = 3;
  c.v_NameLength = 12;
  gv_ListType = DIR_LIST_VMS;
  Rp(3, 0, DIR_RP_CNF, APPI_DIR_LIST_STATUS_CNF, c);
  EXPECT_EQ(gs_DirVmsData.v_VmsNbTotalRecords, 10);
  EXPECT_EQ(gs_DirVmsData.v_VmsAvailInSim, 2);
  u8 b[4];
  dir_VmsDataBytes(gs_DirVmsData, b);
  EXPECT_EQ(b[0], 0x80);
  gv_ListType = DIR_LIST_ADN;
  c.v_NbTotalRecordInListVisible = 250;
  c.v_FirstInList = 1;
  c.v_LastInList = 9;
  Rp(3, 0, DIR_RP_CNF, APPI_DIR_LIST_STATUS_CNF, c);
  EXPECT_EQ(gv_NbFullRecords, 3);
  EXPECT_EQ(gv_NbTotalRecordInList, 250);
  EXPECT_EQ(gv_LastInList, 9);
  EXPECT_EQ(gv_ListAvailable, 1);
  EXPECT_EQ(gv_ListEmpty, 0);
  // List type 9 matches no list here. The confirmation and the error are each reported once with
  // the same code, hence two equal entries.
  gv_ListType = 9;
  Rp(3, 0, DIR_RP_CNF, APPI_DIR_LIST_STATUS_CNF, c);
  Rp(3, 0, DIR_RP_ERR, APPI_DIR_LIST_STATUS_ERR, t_spd_AppiListStatusErr{});
  EXPECT_EQ(Gd(), (std::vector<u32>{0x84000204u, 0x84000204u}));
  // A body shorter than its record changes nothing.
  gv_ListType = DIR_LIST_ADN;
  // The body is all zeroes and its length is given as 14. Had it been read, the count of full
  // records would have dropped from 3 to 0.
  Rp(3, 0, DIR_RP_CNF, APPI_DIR_LIST_STATUS_CNF, t_spd_AppiListStatusCnf{}, 14);
  EXPECT_EQ(gv_NbFullRecords, 3);
}

TEST_F(DirReply, SdnRowsStopAtTheBuffer) {
  t_spd_AppiReadCnf c = SimCnf("112");
  // Starts at the last row: the first reply fills it and moves the index to DIR_SDN_ROWS. The
  // second finds no row left, yet the index still advances, to DIR_SDN_ROWS + 1, so the index
  // can't be used as a count of stored rows.
  gv_DirSdnCnfId = DIR_SDN_ROWS - 1;
  Rp(20, 8, DIR_RP_CNF, APPI_DIR_READ_CNF, c);
  EXPECT_STREQ(gs_dir_SdnListBuffer[DIR_SDN_ROWS - 1].a_Number, "112");
  Rp(20, 8, DIR_RP_CNF, APPI_DIR_READ_CNF, c);  // one more than the buffer holds
  EXPECT_EQ(gv_DirSdnCnfId, DIR_SDN_ROWS + 1);
  gv_DirOwnnbID = 40;
  Rp(19, 7, DIR_RP_CNF, APPI_DIR_READ_CNF, c);
  EXPECT_EQ(gv_ReadSuccess, 1);
}

// Start-up derives the compare length from the visited network code, 11 for 0x64F0 and 9 for
// 0x32F4. A task action derives it again from the current code, giving 10 and then 7, so a change
// of network takes effect without a restart.
TEST_F(DirReply, CompareLengthsAtStartAndAtEachAction) {
  spvtest::g_VisitedMcc = 0x64F0;
  dir0_0init();
  EXPECT_EQ(DIR_NUMBER_CMP_LENGTH, 11);
  EXPECT_EQ(CLI_CMP_PHONENUM_LEN, 11);
  spvtest::g_VisitedMcc = 0x32F4;
  dir0_0init();
  EXPECT_EQ(DIR_NUMBER_CMP_LENGTH, 9);
  EXPECT_EQ(gv_ListType, DIR_LIST_ADN);
  spvtest::g_CurrentMcc = 0x262;
  const t_mcc m = {MCC_TASK, 5, 0, 0, 0, nullptr, 0};
  dir0_5task(&m);
  EXPECT_EQ(CLI_CMP_PHONENUM_LEN, 10);
  spvtest::g_CurrentMcc = 0x250;
  dir0_5task(&m);
  EXPECT_EQ(DIR_NUMBER_CMP_LENGTH, 7);
}

// The GSM text takes one byte per character: 14 - 5 leaves 9. One character outside that alphabet
// turns the whole name to UCS2, with a leading byte and two bytes per character: 14 - 1 - 10
// leaves 3 bytes, room for 1 character. A text already too long gives 0, not a wrapped value.
TEST_F(DirReply, RemainingSimNameLength) {
  const u16 gsm[] = {'H', 'e', 'l', 'l', 'o', 0};
  const u16 other[] = {'H', 'e', 0x4E2D, 'l', 'o', 0};
  EXPECT_EQ(GetRemainSimLength(gsm, 10, 14), 9);
  EXPECT_EQ(GetRemainSimLength(other, 10, 14), 1);
  EXPECT_EQ(GetRemainSimLength(other, 40, 14), 0);
}

TEST_F(DirReply, SearchAfterEverySimNameShowsTheCardWithTheSimHeld) {
  gv_NbFullRecords = 2;
  SMPBTotalRecord = 2;
  gv_NbTotalDspIndex = 0;
  ga_SimIndex[0] = {2, 0, 0};
  ga_PhoneIndex[0] = {1, 0, 0};
  dir_Copy(ga_DirSIMName[0], 154, "Carl");  // the last SIM name, below the text
  dir_Copy(ga_DirFLASHName[0], 127, "Maria");
  // Record 2 of 2 is the last SIM entry, so the SIM side has nothing further to offer. "Carl"
  // sorts before "Ma" and "Maria" after it, so the row must go to the card, while the SIM entry
  // stays held rather than shown.
  gv_RecordId = 2;
  SMPBIndex = 1;
  SetEntry1("Ma");
  CaseTASK_DIR_SIM_SMPB_SELECTION_BY_EDIT();
  EXPECT_EQ(ga_SimPhoneId[0], 0x11);
  EXPECT_EQ(ga_PhoneIndex[0].mode, DIR_MODE_SHOWN);
  EXPECT_EQ(ga_SimIndex[0].mode, DIR_MODE_HELD);
  EXPECT_STREQ(ga_DirPhoneNbTotal[0], ga_DirFLASHNb[0]);
}

TEST_F(DirReply, MailboxIndicationAndSaveAnswer) {
  t_spd_AppiListStatusInd i{};
  i.v_ListTypeOnAppi = SPD_CODE_MBOXN;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof i));
  // The copy overwrites the message header too, so the length and operation type have to be set
  // after it.
  std::memcpy(static_cast<void*>(m), &i, sizeof i);
  m->v_Length = sizeof i;
  m->v_OperationType = APPI_DIR_LIST_STATUS_IND;
  const t_mcc ip = {MCC_IP, 5, 1, 0, 0, nullptr, 0};
  dir0_3ip(rtk_PtrToU32(m), &ip);
  // The handler leaves the message to its caller, so the test releases it.
  RtkReleaseMemory(m);
  EXPECT_EQ(gs_DirVmsData.v_VmsAvailInSim, 1);
  gv_ListType = DIR_LIST_ADN;
  // The add flag makes the confirmation count a new record, 4 to 5, and is cleared afterwards so
  // that a later save isn't counted as an addition.
  gv_AddNew = 1;
  gv_NbFullRecords = 4;
  dir_Copy(ga_DirName, sizeof ga_DirName, "Bob");
  t_spd_AppiSaveCnf c{};
  c.v_RecordIdAlpha = 2;
  c.v_RecordIdPhysical = 9;
  Rp(1, 0, DIR_RP_CNF, APPI_DIR_SAVE_CNF, c);
  EXPECT_EQ(gv_NbFullRecords, 5);
  EXPECT_EQ(gv_RecordSaveId, 2);
  EXPECT_EQ(gv_SaveSimLoc, 9);
  EXPECT_STREQ(ga_DirSIMName[0], "Bob");
  EXPECT_EQ(gv_AddNew, 0);
}

// A store in SMPB's place: cards kept in key order, answering saves and
// position reads from the requests the module sent.
class CardStore {
 public:
  std::vector<t_smb_RecordSmartMapi> cards;
  // Inserts before the first card with a greater key, so cards with equal keys stay in the order
  // they were saved. The result is a position counted from 1, and it holds only until a later save
  // lands in front of it.
  u16 Save(const t_smb_MapiSaveReq& r) {
    u8 k[SMPB_KEY_SIZE], o[SMPB_KEY_SIZE];
    smb2_24ComputeChecksum(r.s_Record.a_Name, k);
    size_t i = 0;
    for (; i < cards.size(); ++i) {
      smb2_24ComputeChecksum(cards[i].a_Name, o);
      if (PhoneBookCheckSumCmp(k, o, SMPB_KEY_SIZE) < 0) break;
    }
    cards.insert(cards.begin() + static_cast<long>(i), r.s_Record);
    return static_cast<u16>(i + 1);
  }
  // Positions start at 1. Zero or a position past the end throws from at(), which fails the test
  // instead of giving an empty card.
  t_smb_MapiReadCnf Read(u16 vp_Position) const {
    t_smb_MapiReadCnf c{};
    c.s_Record = cards.at(vp_Position - 1);
    c.v_RecordIdAlpha = vp_Position;
    return c;
  }
};

TEST_F(DirReply, CardsRoundTripThroughSaveAndRead) {
  CardStore store;
  const std::vector<std::string> names = {"Zoe", Utf8(u"\u5F20\u4E09"), "adam", Utf8(u"\u00C9mile")};
  for (const std::string& n : names) {
    // Set again for every card, since each one is to be saved as a new record.
    gv_AddNew = 1;
    dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, n.c_str());
    dir_Copy(ga_DirSMPBRecordPhoneNb[0], DIR_NUMBER_SIZE, "0301");
    dir_Copy(ga_SMPBNote, sizeof ga_SMPBNote, Utf8(u"note \u674E").c_str());
    Bs(14);
    t_smb_MapiSaveCnf c{};
    // The store keeps the record exactly as the module sent it, so a conversion error on the way
    // out shows up when the card is read back.
    c.v_RecordIdAlpha = store.Save(SentAs<t_smb_MapiSaveReq>(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ));
    Rp(14, 0, DIR_RP_CNF, MAPI_SMPB_SAVE_CNF, c);
  }
  EXPECT_EQ(SMPBTotalRecord, 4);
  std::vector<std::string> read;
  // Scrolling down from record 0 makes the first request ask for position 1. The module itself
  // picks each position, and the store answers the one requested, so the loop checks the scrolling
  // as well as the text.
  gv_SMPBRecordId = 0;
  for (u16 i = 0; i < SMPBTotalRecord; ++i) {
    gv_ScrollDown = 1;
    Bs(15, 0);
    const auto q = SentAs<t_smb_MapiReadReq>(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
    Rp(15, 0, DIR_RP_CNF, MAPI_SMPB_READ_CNF, store.Read(q.v_RecordId));
    read.push_back(ga_DirSMPBName);
    EXPECT_EQ(std::string(ga_SMPBNote), Utf8(u"note \u674E"));
  }
  // Name keys: an ideograph first (a raw key), then letters by weight,
  // accents beside their letter.
  EXPECT_EQ(read, (std::vector<std::string>{Utf8(u"\u5F20\u4E09"), "adam", Utf8(u"\u00C9mile"), "Zoe"}));
}

}  // namespace
}  // namespace dirtest
