// SIM access: bringing the card up, the commands, file selection, status
// words, record counting, going idle, driver errors and bad answers.
#include <gtest/gtest.h>

#include "saptest.h"
#include "upvi.h"

namespace {

using saptest::Command;
using saptest::Msg;

// IndexIds of the files, sent as the first byte of a file request. Files run up to 69; 70 is what
// SAP holds when nothing is known to be selected.
enum : u8 { ICCID = 8, ADN = 11, SMS = 13, PLMNSEL = 27, ACM = 38, LP = 49, IMSI = 50, PHASE = 59 };
// The CHV number, then the code filled up with FF to the eight bytes that VERIFY carries.
const std::vector<u8> kPin = {1, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF};

class SapTest : public saptest::SapTest {
 protected:
  // Body of a record update: three header bytes, then length bytes of 0xAB. resize fills just the
  // bytes it adds, so the header stays: Record(ADN, 3, 30) has 33 bytes.
  static std::vector<u8> Record(u8 index, u8 record, u8 length) {
    std::vector<u8> v = {index, record, length};
    v.resize(3 + length, 0xAB);
    return v;
  }
  // File id of SELECT number i, counted from 0 since the commands were last cleared. n++ is
  // reached only for a SELECT, so other commands do not shift the count. The id is sent high byte
  // first: 6F 07 gives 0x6F07. Returns 0 when there were fewer.
  u16 SelectedId(size_t i) const {
    size_t n = 0;
    for (const Command& c : commands)
      if (c.ins == 0xA4 && n++ == i) return static_cast<u16>(c.data[0] << 8 | c.data[1]);
    return 0;
  }
  // The type byte of each reset asked of the driver, in order: 2 is the first try at 1.8 V, 1 is 3
  // V, and 16 is added for slow speed.
  std::vector<u8> ResetTypes() const {
    std::vector<u8> v;
    for (const Msg& m : driver)
      if (m.op == TDA_RESET_CARD_REQ) v.push_back(m.body(0));
    return v;
  }
};

// ---- Bringing the card up ----------------------------------------------------------

TEST_F(SapTest, DetectedCardIsResetSelectedClockedAndAnnounced) {
  ASSERT_TRUE(Detect());
  EXPECT_EQ(ResetTypes(), (std::vector<u8>{2}));
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0].ins, 0xA4);
  EXPECT_EQ(commands[0].data, (std::vector<u8>{0x7F, 0x20}));
  EXPECT_EQ(commands[1].ins, 0xC0);
  EXPECT_EQ(commands[1].p3, 22);  // SW2 of 9F 16
  // The length of DF GSM's response data is kept and later used as P3 of STATUS.
  EXPECT_EQ(v_sap_LengthStatus, 22);
  EXPECT_EQ(v_sap_ClockStatus, 2);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_IN_IND), nullptr);
  EXPECT_EQ(saptest::g_SimNo, (std::vector<u8>{1}));
  EXPECT_EQ(v_sap_DirectoryIndexId, 3);
  EXPECT_EQ(TimerLeft(SAP_TIMER_DETECTED), u32{SAP_TICKS_DETECTED});
  EXPECT_TRUE(sap_Flag(SAP_SIM_CARD_OK));
}

TEST_F(SapTest, SupplyAndClockFollowTheFileCharacteristics) {
  struct Case {
    const char* classes;
    const char* clockstop;
    std::vector<u8> resets;
    u8 status, request;
  } const cases[] = {
      {"classes B C", "clockstop any", {2}, 2, 2},
      {"classes B", "clockstop any", {2, 1}, 2, 2},
      {"classes C", "clockstop no", {2, 1}, 10, 10},
      {"classes B C", "clockstop prefer-high", {2}, 18, 2},
      {"classes B C", "clockstop only-low", {2}, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.classes) + " / " + c.clockstop);
    // Each case needs a card that has not been up yet, so the fixture is taken down and set up by
    // hand. gtest's own TearDown then matches the last SetUp.
    saptest::SapTest::TearDown();
    SetUp();
    // Each pair replaces a piece of the default profile's text. Where a case names the default
    // itself, the text stays as it is.
    UseCard(saptest::Profile({{"classes B C", c.classes}, {"clockstop any", c.clockstop}}));
    ASSERT_TRUE(Detect());
    EXPECT_EQ(ResetTypes(), c.resets);
    EXPECT_EQ(v_sap_ClockStatus, c.status);
    // The last clock request counts. 0 means none was sent and equals no case's value, so a
    // missing request fails the check.
    u8 vl_Request = 0;
    for (const Msg& m : driver)
      if (m.op == TDA_SET_CARD_CLOCK_REQ) vl_Request = m.body(0);
    EXPECT_EQ(vl_Request, c.request);
  }
}

TEST_F(SapTest, CardWithoutDfGsmIsServedThrough7F21) {
  std::string text(hostsim::DefaultProfileText());
  // Replaces the id wherever it stands, in the paths of the files below it too. The loop ends
  // because the new text does not contain 7F20 again.
  for (size_t at; (at = text.find("7F20")) != std::string::npos;) text.replace(at, 4, "7F21");
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  ASSERT_TRUE(hostsim::ParseProfile(text, p, err)) << err.text;
  UseCard(std::move(p));
  ASSERT_TRUE(Detect());
  // 7F20 is tried first, and the card's refusal leads to 7F21. SAP_DIR_DCS records the choice, so
  // later reads go through 7F21.
  EXPECT_EQ(SelectedId(0), 0x7F20);
  EXPECT_EQ(SelectedId(1), 0x7F21);
  EXPECT_TRUE(sap_Flag(SAP_DIR_DCS));
  Clear();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  const Msg* c = Last(MOBI_SAP_BINARY_READ_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body16(2), 9);
  EXPECT_EQ(c->body(4), 0x08);
  EXPECT_EQ(c->body(12), 0x10);
  EXPECT_EQ(SelectedId(0), 0x6F07);  // 7F21 is current already
}

TEST_F(SapTest, ActivationOtherThanResetZeroOrOneIsRefused) {
  // Type 2 is what the bring-up itself asks of the driver first, but a request may not choose it:
  // it is refused before a reset goes out.
  Send(MOBI_SAP_ACTIVATE_CARD_REQ, {2});
  const Msg* e = Last(MOBI_SAP_ACTIVATE_CARD_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->body(0), 0x51);
  EXPECT_EQ(e->body(1), 0x49);
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_TRUE(ResetTypes().empty());
  Send(MOBI_SAP_ACTIVATE_CARD_REQ, {1});
  EXPECT_NE(Last(MOBI_SAP_ACTIVATE_CARD_CNF), nullptr);
  EXPECT_EQ(ResetTypes(), (std::vector<u8>{1}));
  EXPECT_EQ(State(), s_sap_Ready);
}

TEST_F(SapTest, InvalidActivationLeavesACardThatIsUp) {
  Up();
  Send(MOBI_SAP_ACTIVATE_CARD_REQ, {7});
  ASSERT_NE(Last(MOBI_SAP_ACTIVATE_CARD_ERR), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_ACTIVATE_CARD_ERR)->body(1), 0x49);
  EXPECT_EQ(State(), s_sap_Ready);
  EXPECT_TRUE(sap_Flag(SAP_SIM_CARD_OK));
  // Up leaves the recorded messages cleared, so an empty list shows that the refused request did
  // not reset the running card.
  EXPECT_TRUE(ResetTypes().empty());
}

TEST_F(SapTest, CardThatFindsNoDfGsmIsSwitchedOff) {
  std::string text(hostsim::DefaultProfileText());
  // 7F30 is neither of the two ids that are tried, so both SELECTs fail.
  for (size_t at; (at = text.find("7F20")) != std::string::npos;) text.replace(at, 4, "7F30");
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  ASSERT_TRUE(hostsim::ParseProfile(text, p, err)) << err.text;
  UseCard(std::move(p));
  Detect();
  EXPECT_EQ(ResetTypes(), (std::vector<u8>{2, 1}));  // tried again at 3 V
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_SIM_CARD_IN_IND), nullptr);
  // The SW1 of the failed SELECT, from 94 04, file not found.
  EXPECT_EQ(v_sap_DisconnectCause, 0x94);
  EXPECT_EQ(driver.back().op, TDA_DISCONNECT_CARD_REQ);
}

// ---- Commands --------------------------------------------------------------------

TEST_F(SapTest, CommandsAreBuiltAsTheTableSays) {
  Up();
  // P2 4 addresses a record by number, P2 3 the previous one. The cyclic ACM is therefore written
  // with P1 0 though the request names record 2. The requests to read give no length: 30 and 10
  // come from what the card says about the file when it is selected.
  struct Case {
    const char* what;
    t_OperationType op;
    std::vector<u8> body;
    u8 ins, p1, p2, p3;
    std::vector<u8> data;
  } const cases[] = {
      {"read record", MOBI_SAP_RECORD_READ_REQ, {ADN, 2}, 0xB2, 2, 4, 30, {}},
      {"cyclic update: previous, whatever the record", MOBI_SAP_RECORD_UPDATE_REQ, {ACM, 2, 3, 1, 2, 3},
       0xDC, 0, 3, 3, {1, 2, 3}},
      {"linear update: absolute", MOBI_SAP_RECORD_UPDATE_REQ, Record(ADN, 3, 30), 0xDC, 3, 4, 30,
       std::vector<u8>(30, 0xAB)},
      {"read binary of the file size", MOBI_SAP_BINARY_READ_REQ, {ICCID}, 0xB0, 0, 0, 10, {}},
      {"update binary", MOBI_SAP_BINARY_UPDATE_REQ, {LP, 0, 2, 0, 0x01, 0x02}, 0xD6, 0, 0, 2, {1, 2}},
      {"increase", MOBI_SAP_RECORD_INCREASE_REQ, {ACM, 3, 0, 0, 5}, 0x32, 0, 0, 3, {0, 0, 5}},
      {"unblock CHV1 is P2 0", MOBI_SAP_PIN_UNBLOCK_REQ,
       {1, '1', '2', '3', '4', '5', '6', '7', '8', '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}, 0x2C, 0, 0, 16,
       {'1', '2', '3', '4', '5', '6', '7', '8', '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}},
      {"unblock CHV2 is P2 2", MOBI_SAP_PIN_UNBLOCK_REQ,
       {2, '8', '7', '6', '5', '4', '3', '2', '1', '5', '6', '7', '8', 0xFF, 0xFF, 0xFF, 0xFF}, 0x2C, 0, 2, 16,
       {'8', '7', '6', '5', '4', '3', '2', '1', '5', '6', '7', '8', 0xFF, 0xFF, 0xFF, 0xFF}},
      {"verify", MOBI_SAP_PIN_VERIFY_REQ, kPin, 0x20, 0, 1, 8, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}},
      {"disable is P2 1", MOBI_SAP_PIN_DISABLE_REQ, {7, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}, 0x26, 0, 1,
       8, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // The rows run in order on one card, and that order matters: unblocking CHV1 sets its code to
  // 1234, which the verify and disable rows then present.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Send(c.op, c.body);
    // A row may cause SELECT and GET RESPONSE as well, so the command is looked up by its INS
    // rather than by position.
    const Command* cmd = LastIns(c.ins);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->p1, c.p1);
    EXPECT_EQ(cmd->p2, c.p2);
    EXPECT_EQ(cmd->p3, c.p3);
    EXPECT_EQ(cmd->data, c.data);
    const Msg* reply = got.empty() ? nullptr : &got.back();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->op, c.op + 1) << std::hex << reply->op;  // the card took each one
    EXPECT_EQ(reply->to, rtk_MakeIdentity(0, PROCESS_SPE));
  }
  // Once the requests are answered, SAP must hold no message block of theirs any more.
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(SapTest, RunGsmAlgorithmGivesSresAndKc) {
  Up();
  // Index 3 is DF GSM, where RUN GSM ALGORITHM needs to be. RAND follows in bytes 1 to 16, then
  // two bytes that the card does not see and SAP returns with the result.
  std::vector<u8> body = {3};
  for (u8 i = 0; i < 16; ++i) body.push_back(static_cast<u8>(0x10 + i));
  body.push_back(7);  // AC reference
  body.push_back(2);  // CKSN
  Send(MOBI_SAP_RUN_GSM_ALGO_REQ, body);
  const Msg* c = Last(MOBI_SAP_RUN_GSM_ALGO_CNF);
  ASSERT_NE(c, nullptr);
  u8 rand[16], sres[4], kc[8];
  for (u8 i = 0; i < 16; ++i) rand[i] = static_cast<u8>(0x10 + i);
  // The expected values are computed with the virtual card's own algorithm and Ki. In the confirm
  // SRES takes bytes 1 to 4 and Kc bytes 5 to 12, and the two returned bytes follow at 13 and 14.
  hostsim::RunTestAlgorithm(card->Profile().ki, rand, sres, kc);
  for (u8 i = 0; i < 4; ++i) EXPECT_EQ(c->body(1 + i), sres[i]);
  for (u8 i = 0; i < 8; ++i) EXPECT_EQ(c->body(5 + i), kc[i]);
  EXPECT_EQ(c->body(13), 7);
  EXPECT_EQ(c->body(14), 2);
}

// ---- Selection -------------------------------------------------------------------

TEST_F(SapTest, SameFileTwiceIsSelectedOnce) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  EXPECT_EQ(Count(MOBI_SAP_BINARY_READ_CNF), 2u);
  EXPECT_EQ(CountIns(0xA4), 1u);  // DF GSM is current since the start
  EXPECT_EQ(CountIns(0xB0), 2u);
}

TEST_F(SapTest, KnownDirectoryIsPassedWithoutGetResponse) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {ICCID});  // MF: status not known yet
  EXPECT_EQ(SelectedId(0), 0x3F00);
  // One GET RESPONSE for the MF and one for EF ICCID.
  EXPECT_EQ(CountIns(0xC0), 2u);
  Clear();
  Send(MOBI_SAP_RECORD_READ_REQ, {ADN, 1});  // MF known, DF TELECOM not
  EXPECT_EQ(SelectedId(0), 0x7F10);
  EXPECT_EQ(CountIns(0xC0), 2u);
  Clear();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});  // the MF's and DF GSM's status are kept
  std::vector<u8> ins;
  for (const Command& c : commands) ins.push_back(c.ins);
  // SELECT 3F00, SELECT 7F20, SELECT 6F07, GET RESPONSE, READ BINARY. The two directories are
  // passed without GET RESPONSE, but the file is asked for its data again.
  EXPECT_EQ(ins, (std::vector<u8>{0xA4, 0xA4, 0xA4, 0xC0, 0xB0}));
  EXPECT_EQ(SelectedId(1), 0x7F20);
  EXPECT_NE(Last(MOBI_SAP_BINARY_READ_CNF), nullptr);
}

TEST_F(SapTest, PinCommandForgetsTheSelection) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  Send(MOBI_SAP_PIN_VERIFY_REQ, kPin);
  // 70 stands for no known file. The next read has to start at the MF: 3F00, 7F20, 6F07, which
  // puts the IMSI at SELECT number 2.
  EXPECT_EQ(v_sap_DirectoryIndexId, 70);
  EXPECT_EQ(v_sap_FileIndexId, 70);
  Clear();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  EXPECT_EQ(SelectedId(0), 0x3F00);
  EXPECT_EQ(SelectedId(2), 0x6F07);
}

TEST_F(SapTest, FailedSelectLeavesTheCurrentFile) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  // DF GSM is current, so the first command of the next read is the SELECT of the file itself, and
  // that is what 6F 00 answers.
  forced = {{0x6F, 0x00}};
  Send(MOBI_SAP_BINARY_READ_REQ, {58});  // EF AD
  EXPECT_NE(Last(MOBI_SAP_BINARY_READ_ERR), nullptr);
  // The file asked for goes to v_sap_FileIndexIdSelSaved, while v_sap_FileIndexId changes on
  // success. After the failure SAP still agrees with the card, where IMSI is selected.
  EXPECT_EQ(v_sap_FileIndexId, IMSI);
  EXPECT_EQ(v_sap_FileIndexIdSelSaved, 58);
}

TEST_F(SapTest, ReadLengthsAreBoundedForPlmnSelectorAndImsi) {
  // Both files are made larger than SAP reads: the PLMN selector's 300 bytes are cut to 255, the
  // most one P3 can ask for, and the IMSI's 12 bytes to 9.
  Up({{"ef 7F20/6F30 transparent 24", "ef 7F20/6F30 transparent 300"},
      {"ef 7F20/6F07 transparent 9", "ef 7F20/6F07 transparent 12"}});
  Send(MOBI_SAP_BINARY_READ_REQ, {PLMNSEL});
  EXPECT_EQ(LastIns(0xB0)->p3, 255);
  ASSERT_NE(Last(MOBI_SAP_BINARY_READ_CNF), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_BINARY_READ_CNF)->body16(2), 255);
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  EXPECT_EQ(LastIns(0xB0)->p3, 9);
}

// ---- Status words -------------------------------------------------------------------

TEST_F(SapTest, StatusWordsOfTheMainCommand) {
  Up();
  // Without this read, the forced answers below would go to a SELECT instead of the READ BINARY.
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});  // selected
  struct Case {
    std::vector<u8> answer;
    bool ok;
    bool traced;
  } const cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x90, 0x00}, true, false},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x91, 0x10}, true, false},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x92, 0x03}, true, true},
      {{0x92, 0x40}, false, false},
      {{0x98, 0x04}, false, false},
      {{0x67, 0x09}, false, false},
  };
  // 92 has two meanings: 92 03 is a success after three retries inside the card and still carries
  // the data, while 92 40 is a memory problem and becomes an error. Just the former leaves a
  // SAP_GD_STATUS_92 report.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer[c.answer.size() - 2]) + " " + std::to_string(c.answer.back()));
    Clear();
    din3_GdClearReports();
    forced = {c.answer};
    // Cleared so that no row starts with the 91 of the row before it.
    v_sap_ToolkitSW1 = 0;
    Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
    if (c.ok) {
      ASSERT_NE(Last(MOBI_SAP_BINARY_READ_CNF), nullptr);
      EXPECT_EQ(Last(MOBI_SAP_BINARY_READ_CNF)->body(4), 1);
    } else {
      const Msg* e = Last(MOBI_SAP_BINARY_READ_ERR);
      ASSERT_NE(e, nullptr);
      // An error's body holds the file's IndexId, the cause and then both status words.
      EXPECT_EQ(e->body(0), IMSI);
      EXPECT_EQ(e->body(1), 0x47);
      EXPECT_EQ(e->body(2), c.answer[0]);
      EXPECT_EQ(e->body(3), c.answer[1]);
    }
    EXPECT_EQ(HasGd(SAP_GD_STATUS_92), c.traced);
    while (State() != s_sap_Ready) Ticks(1);
  }
}

TEST_F(SapTest, FileNotFoundMarksItAbsentAndAPhaseOneCard) {
  // EF PHASE is cut out of the profile, so its SELECT gets 94 04. For this file SAP takes that as
  // an answer too: the card is phase 1, and the file is marked as not available.
  Up({{"ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata 02\n", ""}});
  Send(MOBI_SAP_BINARY_READ_REQ, {PHASE});
  const Msg* e = Last(MOBI_SAP_BINARY_READ_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->body(0), PHASE);
  EXPECT_EQ(e->body(2), 0x94);
  EXPECT_EQ(e->body(3), 0x04);
  EXPECT_EQ(v_sap_Phase, 1);
  EXPECT_EQ(a_upv_StatusOfFile[PHASE].v_Activation, UPV_STATUS_NO);
}

TEST_F(SapTest, PhaseIsTheFirstByteOfEfPhase) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {PHASE});
  EXPECT_EQ(v_sap_Phase, 2);
  EXPECT_FALSE(sap_Flag(SAP_READING_PHASE));
}

TEST_F(SapTest, ErrorNamesTheFileAsTheRequestKindSays) {
  Up();
  // The refused SELECT is that of a directory on the way, yet the error names ADN, the file the
  // request was about.
  forced = {{0x98, 0x04}};  // the first SELECT refused
  Send(MOBI_SAP_RECORD_READ_REQ, {ADN, 1});
  ASSERT_NE(Last(sap_Err(MOBI_SAP_RECORD_READ_REQ)), nullptr);
  EXPECT_EQ(Last(sap_Err(MOBI_SAP_RECORD_READ_REQ))->body(0), ADN);  // the path's last element
  // Gives SAP a current file. A PIN request names none, so its error falls back on this one.
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  forced = {{0x98, 0x40}};
  Send(MOBI_SAP_PIN_VERIFY_REQ, kPin);
  ASSERT_NE(Last(MOBI_SAP_PIN_VERIFY_REQ + 2), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_PIN_VERIFY_REQ + 2)->body(0), IMSI);  // the file last selected
}

// ---- Counting with SEEK ---------------------------------------------------------------

TEST_F(SapTest, EnquiryCountsMatchingRecordsWithSeekTypeOne) {
  Up();
  // Counts the records that match a pattern of one byte, FF, as an unused ADN record starts with.
  Send(MOBI_SAP_FILE_ENQUIRE_REQ, {ADN, 1, 0xFF});
  const Msg* c = Last(MOBI_SAP_FILE_ENQUIRE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(0), ADN);
  EXPECT_EQ(c->body(1), 15);         // the EF's response data
  EXPECT_EQ(c->body(2 + 5), 0x3A);   // file id 6F3A
  EXPECT_EQ(c->body(36), 7);         // records 4 to 10
  EXPECT_EQ(v_sap_TypeSeekPhase0, 1);
  std::vector<u8> p2;
  for (const Command& cmd : commands)
    if (cmd.ins == 0xA2) p2.push_back(cmd.p2);
  // 0x10 is type 1 from the beginning, 0x12 type 1 from the next record. The first SEEK finds
  // record 4 and six more find 5 to 10. Type 1 returns the record number, so the count stops at
  // the last of the ten records without an eighth SEEK.
  EXPECT_EQ(p2, (std::vector<u8>{0x10, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12}));
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(SapTest, PhaseOneCardCountsWithTypeZero) {
  // The card is phase 1 and has no EF PHASE, so the read below leaves v_sap_Phase at 1.
  Up({{"classes B C", "classes B C\nphase 1"}, {"ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata 02\n", ""}});
  Send(MOBI_SAP_BINARY_READ_REQ, {PHASE});
  ASSERT_EQ(v_sap_Phase, 1);
  Clear();
  Send(MOBI_SAP_FILE_ENQUIRE_REQ, {ADN, 1, 0xFF});
  const Msg* c = Last(MOBI_SAP_FILE_ENQUIRE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(36), 7);
  EXPECT_EQ(v_sap_TypeSeekPhase0, 0);
  EXPECT_EQ(commands.front().ins, 0xA4);
  const Command* first = nullptr;
  for (const Command& cmd : commands)
    if (cmd.ins == 0xA2 && first == nullptr) first = &cmd;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->p2, 0x10);  // the trial, refused with 6B
  // After the refused trial the count is done with type 0, whose answer has no record number. The
  // enquirer sees none of this: it gets a single confirm.
  EXPECT_EQ(LastIns(0xA2)->p2, 0x02);
  EXPECT_EQ(Count(MOBI_SAP_FILE_ENQUIRE_CNF), 1u);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(SapTest, SmsCountedWithTypeOneStopsAtRecord100) {
  Up({{"ef 7F10/6F3C linear 10x176", "ef 7F10/6F3C linear 120x176"}});
  // Set beforehand as if an earlier trial had shown that the card takes type 1.
  v_sap_TypeSeekPhase0 = SAP_SEEK_TYPE_1;
  Send(MOBI_SAP_FILE_ENQUIRE_REQ, {SMS, 1, 0xFF});
  const Msg* c = Last(MOBI_SAP_FILE_ENQUIRE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(36), 90);  // records 11 to 100 of 120
  // The file size in the confirm is cut to match the count: 100 * 176 = 17600 bytes instead of the
  // card's 120 * 176 = 21120.
  EXPECT_EQ(c->body(2 + 2) << 8 | c->body(2 + 3), 100 * 176);
}

TEST_F(SapTest, SeekAnswerWithRecordZeroEndsTheCount) {
  Up();
  v_sap_TypeSeekPhase0 = SAP_SEEK_TYPE_1;
  Send(MOBI_SAP_RECORD_READ_REQ, {ADN, 1});  // EF ADN current
  Clear();
  // In order: SELECT; its response data with size 0x012C = 300 and record length 30, so ten
  // records; a SEEK and its GET RESPONSE naming record 4; a second SEEK naming record 0. ADN is
  // selected again although it is current, because the enquiry returns the file's response data.
  forced = {{0x9F, 0x0F},
            {0, 0, 0x01, 0x2C, 0x6F, 0x3A, 4, 0, 0x11, 0, 0, 1, 2, 1, 30, 0x90, 0x00},
            {0x9F, 0x01},
            {4, 0x90, 0x00},
            {0x9F, 0x01},
            {0, 0x90, 0x00}};
  Send(MOBI_SAP_FILE_ENQUIRE_REQ, {ADN, 1, 0xFF});
  const Msg* c = Last(MOBI_SAP_FILE_ENQUIRE_CNF);
  ASSERT_NE(c, nullptr);
  // Record 4 counts, record 0 does not. It ends the count although records 5 to 10 were not
  // reached.
  EXPECT_EQ(c->body(36), 1);
  EXPECT_EQ(CountIns(0xA2), 2u);
}

TEST_F(SapTest, AuthenticationOvertakesACountAndAPinRequestWaits) {
  for (const bool vl_Auth : {true, false}) {
    SCOPED_TRACE(vl_Auth ? "authentication" : "PIN");
    saptest::SapTest::TearDown();
    SetUp();
    Up();
    // Holding back the card's answers lets the second request arrive while the enquiry is still at
    // its beginning.
    hold = true;
    Send(MOBI_SAP_FILE_ENQUIRE_REQ, {ADN, 1, 0xFF});
    std::vector<u8> run = {3};
    run.resize(19, 0x11);
    if (vl_Auth) {
      Send(MOBI_SAP_RUN_GSM_ALGO_REQ, run);
    } else {
      Send(MOBI_SAP_PIN_VERIFY_REQ, kPin);
    }
    Pump([&] { return CountIns(0xA2) >= 3; });
    hold = false;
    Pump();
    // Positions in got plus one, so that 0 means the message did not come.
    size_t vl_Other = 0, vl_Enquiry = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // The PIN request is expected to end in its error here. What matters is its place after the
      // enquiry's confirm.
      if (got[i].op == MOBI_SAP_RUN_GSM_ALGO_CNF || got[i].op == sap_Err(MOBI_SAP_PIN_VERIFY_REQ)) vl_Other = i + 1;
      if (got[i].op == MOBI_SAP_FILE_ENQUIRE_CNF) vl_Enquiry = i + 1;
    }
    ASSERT_NE(vl_Other, 0u);
    ASSERT_NE(vl_Enquiry, 0u);
    if (vl_Auth) {
      EXPECT_LT(vl_Other, vl_Enquiry);
    } else {
      EXPECT_GT(vl_Other, vl_Enquiry);
    }
    EXPECT_EQ(Last(MOBI_SAP_FILE_ENQUIRE_CNF)->body(36), 7);  // counted again, whole
    EXPECT_EQ(HeldBlocks(), 0);
  }
}

// ---- Going idle ------------------------------------------------------------------------

TEST_F(SapTest, IdleCardSleepsAfterTwoTicks) {
  Up();
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  EXPECT_EQ(TimerLeft(SAP_TIMER_SLEEP), 2u);
  // A timer set to 2 runs out on the third tick: two ticks send nothing, and one more sends the
  // sleep request.
  Ticks(2);
  EXPECT_NE(driver.back().op, TDA_SET_CARD_SLEEP_MODE_REQ);
  Ticks(1);
  EXPECT_EQ(driver.back().op, TDA_SET_CARD_SLEEP_MODE_REQ);
  EXPECT_EQ(State(), s_sap_Ready);  // confirmed
  EXPECT_TRUE(sap_Flag(SAP_SIM_CARD_IN_SLEEP_MODE));
  EXPECT_EQ(TimerLeft(SAP_TIMER_SLEEP), 0u);
}

TEST_F(SapTest, QueuedRequestIsServedBeforeSleep) {
  Up();
  hold = true;
  // With the answers held, this read keeps SAP out of Ready, and the two requests after it are
  // queued. Even the session request waits, though it needs no card command.
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  Send(MOBI_SAP_BINARY_READ_REQ, {ICCID});
  Send(MOBI_SAP_SIM_SESSION_REQ);
  EXPECT_EQ(Count(MOBI_SAP_SIM_SESSION_CNF), 0u);  // kept outside Ready
  hold = false;
  Pump();
  EXPECT_EQ(Count(MOBI_SAP_BINARY_READ_CNF), 2u);
  ASSERT_NE(Last(MOBI_SAP_SIM_SESSION_CNF), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_SIM_SESSION_CNF)->body(0), 1);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(SapTest, SessionIsAnsweredAtOnceWithTheCardState) {
  Send(MOBI_SAP_SIM_SESSION_REQ, {}, PROCESS_TAT);
  ASSERT_NE(Last(MOBI_SAP_SIM_SESSION_CNF), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_SIM_SESSION_CNF)->body(0), 0);
  // The reply goes to whichever process asked, here PROCESS_TAT.
  EXPECT_EQ(Last(MOBI_SAP_SIM_SESSION_CNF)->to, rtk_MakeIdentity(0, PROCESS_TAT));
  Up();
  Send(MOBI_SAP_SIM_SESSION_REQ, {}, PROCESS_TAT);
  EXPECT_EQ(Last(MOBI_SAP_SIM_SESSION_CNF)->body(0), 1);
  EXPECT_TRUE(commands.empty());
}

TEST_F(SapTest, DeactivationSwitchesTheCardOff) {
  Up();
  Send(MOBI_SAP_DEACTIVATE_CARD_REQ);
  EXPECT_EQ(v_sap_DisconnectCause, 0x1420);
  EXPECT_NE(Last(MOBI_SAP_DEACTIVATE_CARD_CNF), nullptr);
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_FALSE(sap_Flag(SAP_SIM_CARD_OK));
  // Deactivating a card that is already off is confirmed as well, so a repeated request does not
  // leave its sender waiting.
  Send(MOBI_SAP_DEACTIVATE_CARD_REQ);
  EXPECT_EQ(Count(MOBI_SAP_DEACTIVATE_CARD_CNF), 2u);
}

// ---- Driver errors ----------------------------------------------------------------------

TEST_F(SapTest, DriverErrorsOnceTheCardIsUp) {
  // One row for each driver error type: the report expected, with 0 for none, its level, and
  // whether SIM_CARD_OUT_IND or ERROR_IND is sent. Types 0 and 4 announce the card as out, and
  // type 14 is the one row with an ERROR_IND. In every row the card ends switched off with the
  // type as disconnect cause.
  struct Case {
    u8 type;
    u32 gd;
    u8 level;
    bool out, error;
  } const cases[] = {
      {0, 0x050016F2, 2, true, false},  {1, 0x05001601, 1, false, false}, {2, 0x05001602, 1, false, false},
      {3, 0x05001603, 1, false, false}, {4, 0x05001700, 2, true, false},  {5, 0x05001605, 1, false, false},
      {6, 0x05001606, 1, false, false}, {7, 0x05001607, 1, false, false}, {8, 0x05001608, 1, false, false},
      {9, 0x050016F0, 1, false, false}, {10, 0x050016F1, 1, false, false}, {11, 0x050016F3, 1, false, false},
      {12, 0x050016F4, 1, false, false}, {13, 0x05001688, 1, false, false}, {14, 0, 0, false, true},
      {15, 0x05001688, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Makes each row a first failure. Left over from the row before, the counter would turn the
    // next hard failure into an ERROR_IND to PROCESS_ACC. Up is needed in each round because the
    // last error switched the card off.
    v_sap_HardCauseFailure = 0;
    Up();
    din3_GdClearReports();
    DriverError(c.type);
    if (c.gd != 0) {
      EXPECT_TRUE(HasGd(c.gd, c.level));
    }
    EXPECT_EQ(Last(MOBI_SAP_SIM_CARD_OUT_IND) != nullptr, c.out);
    EXPECT_EQ(Last(MOBI_SAP_ERROR_IND) != nullptr, c.error);
    EXPECT_EQ(State(), s_sap_CardOff);
    EXPECT_EQ(v_sap_DisconnectCause, c.type);
    EXPECT_EQ(driver.back().op, TDA_DISCONNECT_CARD_REQ);
  }
}

TEST_F(SapTest, SecondHardFailureWithinTheDetectionTimeGoesToAcc) {
  Up();
  DriverError(HSMC_ERR_ATR);
  EXPECT_TRUE(HasGd(0x05001601, DIN_GD_BLOCKING));
  EXPECT_EQ(v_sap_HardCauseFailure, 1);
  // The restart keeps protected RAM: the card comes up again and fails.
  Up();
  din3_GdClearReports();
  DriverError(HSMC_ERR_ATR);
  // The second failure is not reported as blocking again: PROCESS_ACC is told instead, and the
  // counter returns to 0, so a third failure would count as a first one.
  EXPECT_FALSE(HasGd(0x05001601, DIN_GD_BLOCKING));
  const Msg* e = Last(MOBI_SAP_ERROR_IND);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->to, rtk_MakeIdentity(0, PROCESS_ACC));
  EXPECT_EQ(e->body(0), 0x46);
  EXPECT_EQ(e->body(1), 0x48);
  EXPECT_EQ(e->body(2), 1);
  EXPECT_EQ(v_sap_HardCauseFailure, 0);
  // After the detection time a failure counts as a first one again.
  Up();
  DriverError(HSMC_ERR_ATR);
  ASSERT_EQ(v_sap_HardCauseFailure, 1);
  Up();
  // The detection timer has to run out, which takes one tick more than its length. Its end clears
  // the failure counter.
  Ticks(SAP_TICKS_DETECTED + 1);
  EXPECT_EQ(v_sap_HardCauseFailure, 0);
}

TEST_F(SapTest, SlowSpeedResetForWaitingAndParityErrorsAtStart) {
  // The reset stays unanswered, so the errors below arrive while the card is still being brought
  // up.
  hold = true;
  FromDriver(TDA_CARD_PRESENCE_ACTIVE_IND);
  DriverError(HSMC_ERR_WAITING, 0);
  EXPECT_EQ(ResetTypes(), (std::vector<u8>{2, 2 | 16}));  // still at the first voltage
  EXPECT_EQ(v_sap_EnhcdSpeedPb, 1);
  DriverError(HSMC_ERR_ATR, 1);
  EXPECT_EQ(ResetTypes().back(), 1 | 16);  // the other voltage
  hold = false;
  // The reset is confirmed by hand, because the card's own answer was held back. The bring-up then
  // completes at slow speed.
  FromDriver(TDA_RESET_CARD_CNF, std::vector<u8>(35, 0));
  EXPECT_EQ(State(), s_sap_Ready);
  Clear();
  for (u8 i = 0; i < 6; ++i) Send(MOBI_SAP_BINARY_READ_REQ, {ICCID});
  DriverError(HSMC_ERR_WAITING, 0);  // six answers since the reset: no retry
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
}

TEST_F(SapTest, WaitingErrorOnATerminalProfileIsItsError) {
  Up();
  // The card gives no answer to the profile, so the waiting error arrives while this command is
  // pending. For TERMINAL PROFILE it fails the request alone: the card stays up, unlike with other
  // commands.
  hold = true;
  std::vector<u8> profile = {16};
  profile.resize(17, 0xFF);
  Send(MOBI_SAP_TERMINAL_PROFILE_REQ, profile, PROCESS_ACC);
  DriverError(HSMC_ERR_WAITING);
  const Msg* e = Last(MOBI_SAP_TERMINAL_PROFILE_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->to, rtk_MakeIdentity(0, PROCESS_ACC));
  EXPECT_EQ(e->body(1), SAP_CAUSE_TERMINAL_PROFILE);
  EXPECT_EQ(State(), s_sap_Ready);
  EXPECT_EQ(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
}

TEST_F(SapTest, HardFailureBeforeTheCardIsUpIsCardOut) {
  hold = true;
  FromDriver(TDA_CARD_PRESENCE_ACTIVE_IND);
  DriverError(HSMC_ERR_ATR, 1);  // at 1.8 V: try 3 V
  // 3 V fails as well and no other voltage is left, so the card is given up.
  DriverError(HSMC_ERR_ATR, 1);
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
  EXPECT_EQ(saptest::g_SimNo, (std::vector<u8>{0}));
  EXPECT_TRUE(HasGd(0x05001601));
  // The same error type gives a blocking report once the card is up, but not here: a card that
  // does not answer at start must not stop the handset.
  EXPECT_FALSE(HasGd(0x05001601, DIN_GD_BLOCKING));
}

TEST_F(SapTest, RemovalInAnyStateIsCardOut) {
  Up();
  hold = true;
  // Leaves a read waiting for its answer, so that the removal also has to release the blocks held
  // for it.
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  FromDriver(TDA_CARD_PRESENCE_PASSIVE_IND);
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
  EXPECT_EQ(HeldBlocks(), 0);
  // The answer of the removed card comes late: dropped and reported.
  Answer({0x90, 0x00});
  EXPECT_TRUE(HasGd(SAP_GD_ANSWER_CARD_OFF));
  EXPECT_FALSE(HasGd(SAP_GD_ANSWER_CARD_OFF, DIN_GD_BLOCKING));
  EXPECT_EQ(State(), s_sap_CardOff);
}

// ---- Bad input ---------------------------------------------------------------------------

TEST_F(SapTest, OutsideInputGetsAnErrorAndNeverStopsTheHandset) {
  Up();
  // Cause 0x49 marks a request refused for its content, 0x47 a bad answer from the card. For an
  // IndexId out of range the report's low byte is the IndexId itself: 0x47 is 71, 0xC8 is 200. gd
  // 0 means that no particular report is checked.
  struct Case {
    const char* what;
    t_OperationType op;
    std::vector<u8> body;
    std::vector<std::vector<u8>> answers;
    u8 cause;
    u32 gd;
  } const cases[] = {
      {"IndexId above 70", MOBI_SAP_BINARY_READ_REQ, {71}, {}, 0x49, 0x05000E47},
      {"IndexId far beyond", MOBI_SAP_RECORD_READ_REQ, {200, 1}, {}, 0x49, 0x05000EC8},
      {"VERIFY code not digits", MOBI_SAP_PIN_VERIFY_REQ, {1, '1', 'x', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}, {}, 0x49,
       0x05004500},
      {"VERIFY padding", MOBI_SAP_PIN_VERIFY_REQ, {1, '1', '2', '3', '4', 0x00, 0xFF, 0xFF, 0xFF}, {}, 0x49,
       0x05004501},
      {"zero file identifier", MOBI_SAP_BINARY_READ_REQ, {58},
       {{0x9F, 0x0F}, {0, 0, 0, 4, 0, 0, 4, 0, 0, 0, 0, 1, 2, 0, 0, 0x90, 0x00}}, 0x47, 0x05002900},
      {"answer without status words", MOBI_SAP_BINARY_READ_REQ, {58}, {{0x90}}, 0x47, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    din3_GdClearReports();
    forced.assign(c.answers.begin(), c.answers.end());
    Send(c.op, c.body);
    const Msg* e = Last(static_cast<t_OperationType>(c.op + 2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->body(1), c.cause);
    if (c.gd != 0) {
      EXPECT_TRUE(HasGd(c.gd));
    }
    for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
    EXPECT_NE(State(), s_sap_CardOff);
    // A row whose request is refused early, or that ends early, must not leave answers behind for
    // the next one.
    forced.clear();
    while (State() != s_sap_Ready) Ticks(1);
  }
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(SapTest, CardAnswersFillFixedFieldsNoFurther) {
  Up();
  Send(MOBI_SAP_RECORD_READ_REQ, {ADN, 1});  // DF TELECOM and EF ADN current
  // 60 bytes where the card usually gives 15. The fields the enquiry relies on are set to fit ADN:
  // file id 6F3A, a linear file and a record length of 30.
  std::vector<u8> big(60, 0x5A);
  big[4] = 0x6F;
  big[5] = 0x3A;
  big[13] = 1;
  big[14] = 30;
  big.push_back(0x90);
  big.push_back(0x00);
  forced = {{0x9F, 60}, big};
  // A pattern length of 0 asks for the file's data without counting records.
  Send(MOBI_SAP_FILE_ENQUIRE_REQ, {ADN, 0});
  const Msg* c = Last(MOBI_SAP_FILE_ENQUIRE_CNF);
  ASSERT_NE(c, nullptr);
  // The field takes 34 bytes, 2 to 35. One more would overwrite the count at byte 36, which has to
  // stay 0.
  EXPECT_EQ(c->body(1), 34);
  EXPECT_EQ(c->body(36), 0);  // v_SeekNumber untouched
  std::vector<u8> run = {3};
  run.resize(19, 0);
  std::vector<u8> long_answer(40, 0x77);
  long_answer.push_back(0x90);
  long_answer.push_back(0x00);
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});  // DF GSM current
  // 40 bytes instead of the 12 that SRES and Kc need. They fill bytes 1 to 12; byte 13 would read
  // 0x77 if the copy went on.
  forced = {{0x9F, 40}, long_answer};
  Send(MOBI_SAP_RUN_GSM_ALGO_REQ, run);
  const Msg* r = Last(MOBI_SAP_RUN_GSM_ALGO_CNF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->body(12), 0x77);  // Kc's last byte
  EXPECT_EQ(r->body(13), 0);     // the AC reference, not card bytes
}

}  // namespace
