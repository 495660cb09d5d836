// The phone-memory phonebook "ME" through +CPBS, +CPBR and +CPBW; the test
// plays the phone-memory phonebook store (84).
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "dirint.h"
#include "phonebook.h"
#include "smc.h"
#include "spc.h"
#include "smpb.h"

namespace {

using atptest::AtpTest;
using atptest::Seen;

const std::string OK = "\r\nOK\r\n";
// SetUp puts the two-bit CMEE field to 1, so errors are expected in their numeric form and not as
// plain ERROR.
std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }

// To53 takes process, operation and body apart, so the header at the front of r is left out. The
// structure must therefore start with a t_MsgHeader.
template <class T>
std::vector<u8> BodyOf(const T& r) {
  return std::vector<u8>(reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), reinterpret_cast<const u8*>(&r) + sizeof r);
}
// The message is copied from its header on, unlike BodyOf. A message shorter than T leaves the
// remaining fields zero and a longer one is cut, so the tests that care about the length check
// a_Msg.size() themselves.
template <class T>
T As(const Seen& s) {
  T r{};
  std::memcpy(&r, s.a_Msg.data(), std::min(sizeof r, s.a_Msg.size()));
  return r;
}

void PutUcs2(u8* pp_Field, const std::u16string& vp_Text) {
  pp_Field[0] = static_cast<u8>(vp_Text.size() >> 8);
  pp_Field[1] = static_cast<u8>(vp_Text.size());
  for (size_t i = 0; i < vp_Text.size(); ++i) {
    pp_Field[2 + 2 * i] = static_cast<u8>(vp_Text[i] >> 8);
    pp_Field[3 + 2 * i] = static_cast<u8>(vp_Text[i]);
  }
}

// Each test follows the same dialogue: an AT line makes the interpreter ask the store for its
// number of cards, Status answers, and only then comes the read, save or delete request or the
// refusal of the index. A test that forgets Status leaves the command waiting.
class AtpMe : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    Watch({PROCESS_SMPB});
    // These counters live outside the fixture, and the tests change and check SMPBTotalRecord, so
    // a count from an earlier test must not carry over.
    SMPBTotalRecord = SMPBFixedTotalIndex = 0;
    // The store's tables as its cards 1 to 5 would leave them (each card
    // its own file).
    for (u16 i = 0; i < 5; ++i) {
      // The index table counts from 0 and the cards from 1: entry 0 holds card 1 with file 100,
      // entry 4 holds card 5 with file 104.
      a_smb_SMPBIT[i] = static_cast<u16>(i + 1);
      a_smc_SPCT[i + 1].v_FileNumber = static_cast<u16>(100 + i);
    }
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
    // Choosing "ME" is answered at once, without a list-status exchange. The commands of the tests
    // below reach PROCESS_SMPB because of this choice.
    ASSERT_EQ(Ask("AT+CPBS=\"ME\""), OK);
  }
  static std::string Ask(const std::string& vp_Line) {
    // Output hands over what was written and empties it; this first call drops leftovers, so the
    // result belongs to this line alone.
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // The store's answer to its list-status request: n cards.
  static void Status(u16 n) {
    // Sent keeps the earlier requests too, so this proves that a status request was made during
    // the test, not that a new one is pending. A failed ASSERT leaves this helper only; the test
    // goes on.
    ASSERT_FALSE(Sent(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ).empty());
    t_smb_MapiListStatusCnf c{};
    c.v_NbRecord = n;
    c.v_ListType = SMPB_LT_PHONEBOOK;
    To53(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_CNF, BodyOf(c));
  }
  static t_smb_MapiReadCnf Card(const char* pp_Number, const std::u16string& vp_Name) {
    t_smb_MapiReadCnf c{};
    std::strcpy(c.s_Record.a_Number[0].s_PhoneNum.a_PhoneNumber, pp_Number);
    c.s_Record.a_Number[0].s_PhoneNum.v_TonNpi = 129;
    // The two unused numbers are filled with 0xFF, digits and type alike. +CPBR shows such a
    // number as an empty string with type 255.
    for (int i = 1; i < 3; ++i) {
      std::memset(c.s_Record.a_Number[i].s_PhoneNum.a_PhoneNumber, 0xFF, 42);
      c.s_Record.a_Number[i].s_PhoneNum.v_TonNpi = 0xFF;
    }
    PutUcs2(c.s_Record.a_Name, vp_Name);
    PutUcs2(c.s_Record.a_Note, u"\u00e9t\u00e9");
    std::strcpy(c.s_Record.a_EmailAdress, "a@b.c");
    // All bits set stands for a setting not chosen; the read line shows these values as they are,
    // 255 and 65535.
    c.s_Record.v_MelodySetting = c.s_Record.v_GraphicSetting = 0xFF;
    c.s_Record.v_MelodyApplicationId = c.s_Record.v_GraphicApplicationId = 0xFFFF;
    std::strcpy(c.s_Record.a_MelodySetting, "tune.mid");
    return c;
  }
};

TEST_F(AtpMe, StatusAndReadTestAnswers) {
  Output();
  Line("AT+CPBS?\r");
  const std::vector<Seen> r = Sent(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].a_Msg.size(), 16u);
  EXPECT_EQ(As<t_smb_MapiListStatusReq>(r[0]).v_ListType, SMPB_LT_PHONEBOOK);
  // Nothing may be written before the store has answered, as the count is part of the line.
  EXPECT_EQ(Output(), "");
  Status(3);
  EXPECT_EQ(Output(), "\r\n+CPBS: \"ME\",3,300\r\n" + OK);
  Line("AT+CPBR=?\r");
  // The test form asks the store as well, so it needs its own answer before the line appears.
  Status(3);
  EXPECT_EQ(Output(), "\r\n+CPBR: (1-300),40,20,0,51,0\r\n" + OK);
  // A store error: the extended error of its causes.
  Line("AT+CPBS?\r");
  t_smb_MapiListStatusErr e{};
  e.v_CauseSelect = SMPB_CAUSE_SELECT;
  e.v_Cause = SMPB_CAUSE_NOT_LOADED;
  To53(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_ERR, BodyOf(e));
  // The expected number comes from the interpreter's own conversion. This checks that both cause
  // fields arrive there unchanged, not which number they give.
  EXPECT_EQ(Output(), Cme(atp1_116ExtractCMEError(SMPB_CAUSE_SELECT, SMPB_CAUSE_NOT_LOADED)));
}

// A range beyond the cards is cut to the last; each card one line.
TEST_F(AtpMe, ReadRangesCardByCard) {
  Line("AT+CPBR=2,9\r");
  Status(3);
  std::vector<Seen> r = Sent(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].a_Msg.size(), 60u);
  EXPECT_EQ(As<t_smb_MapiReadReq>(r[0]).v_RecordId, 2);
  EXPECT_EQ(As<t_smb_MapiReadReq>(r[0]).v_ResearchType, 2);
  // With three cards the range 2 to 9 becomes 2 to 3, but only the request for card 2 is out. The
  // next one follows the answer, so the store has one read pending at a time.
  EXPECT_EQ(Output(), "");
  To53(PROCESS_SMPB, MAPI_SMPB_READ_CNF, BodyOf(Card("123", u"Zo\u00eb")));
  EXPECT_EQ(Output(),
            "\r\n+CPBR: 2,\"123\",129,\"Zo\xc3\xab\",\"\",255,\"\",255,\"\",,\"\",,\"a@b.c\",\"\",\"\xc3\xa9t\xc3\xa9\","
            "0,65535,255,255,65535,\"tune.mid\",\"\"\r\n");
  r = Sent(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(As<t_smb_MapiReadReq>(r[1]).v_RecordId, 3);
  To53(PROCESS_SMPB, MAPI_SMPB_READ_CNF, BodyOf(Card("456", u"Al")));
  const std::string last = Output();
  // rfind from position 0 can match at the start only, so this is a test for the beginning of the
  // line.
  EXPECT_EQ(last.rfind("\r\n+CPBR: 3,\"456\",129,\"Al\",", 0), 0u) << last;
  EXPECT_EQ(last.substr(last.size() - OK.size()), OK);
  // Still two requests: the walk stops at card 3 and does not ask the store for a fourth.
  EXPECT_EQ(Sent(PROCESS_SMPB, MAPI_SMPB_READ_REQ).size(), 2u);

  // The limit is the number of cards, 3, and not the 300 places that +CPBS reports, so 4 is
  // refused. A range running backwards gets the same error as index 0.
  const std::pair<const char*, int> bad[] = {{"AT+CPBR=0", 21}, {"AT+CPBR=4", 21}, {"AT+CPBR=3,2", 21}};
  for (const auto& [line, err] : bad) {
    Line(std::string(line) + "\r");
    Status(3);
    EXPECT_EQ(Output(), Cme(err)) << line;
  }
  EXPECT_EQ(Sent(PROCESS_SMPB, MAPI_SMPB_READ_REQ).size(), 2u);
}

TEST_F(AtpMe, IndexAloneDeletes) {
  Line("AT+CPBW=2\r");
  Status(3);
  const std::vector<Seen> d = Sent(PROCESS_SMPB, MAPI_SMPB_DELETE_REQ);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].a_Msg.size(), 20u);
  EXPECT_EQ(As<t_smb_MapiDeleteReq>(d[0]).v_RecordId, 2);
  // The delete confirmation has the layout of the save confirmation.
  t_smb_MapiSaveCnf c{};
  c.v_ListType = SMPB_LT_PHONEBOOK;
  c.v_RecordId = 2;
  Output();
  To53(PROCESS_SMPB, MAPI_SMPB_DELETE_CNF, BodyOf(c));
  EXPECT_EQ(Output(), "\r\n+CPBW: 2\r\n" + OK);
  // The interpreter keeps the count up to date itself: 3 from Status, less the card deleted.
  EXPECT_EQ(SMPBTotalRecord, 2);
  for (const char* line : {"AT+CPBW=0", "AT+CPBW=5"}) {
    Line(std::string(line) + "\r");
    Status(2);
    EXPECT_EQ(Output(), Cme(21)) << line;
  }
  EXPECT_EQ(Sent(PROCESS_SMPB, MAPI_SMPB_DELETE_REQ).size(), 1u);
}

// A write with an index creates a new card; the fourth and fifth numbers
// change nothing; texts too long for their field are refused.
TEST_F(AtpMe, WritesCreateANewCard) {
  // The third number is left empty on purpose, between "666" and "777". If the fourth number slid
  // into a free field, a_Number[2] below would show it.
  Line("AT+CPBW=1,\"555\",129,\"Zo\xc3\xab\",\"666\",129,,,\"777\",129,\"888\",129,\"x@y.z\",,\"note\",3,,,,,\"m.mid\"\r");
  Status(3);
  const std::vector<Seen> s = Sent(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].a_Msg.size(), 556u);
  const auto q = As<t_smb_MapiSaveReq>(s[0]);
  EXPECT_EQ(q.v_RecordId, 0) << "always a new card";
  const t_smb_RecordSmartMapi& c = q.s_Record;
  EXPECT_STREQ(c.a_Number[0].s_PhoneNum.a_PhoneNumber, "555");
  EXPECT_EQ(c.a_Number[0].v_Type, 0x40);
  EXPECT_STREQ(c.a_Number[1].s_PhoneNum.a_PhoneNumber, "666");
  EXPECT_EQ(c.a_Number[1].v_Type, 0x60);
  EXPECT_EQ(c.a_Number[2].s_PhoneNum.a_PhoneNumber[0], 0) << "numbers 4 and 5 have no field";
  EXPECT_EQ(c.a_Number[2].s_PhoneNum.v_TonNpi, 0xFF);
  EXPECT_EQ(std::vector<u8>(c.a_Name, c.a_Name + 8), (std::vector<u8>{0, 3, 0, 'Z', 0, 'o', 0, 0xEB}));
  EXPECT_EQ(std::vector<u8>(c.a_Note, c.a_Note + 4), (std::vector<u8>{0, 4, 0, 'n'}));
  EXPECT_STREQ(c.a_EmailAdress, "x@y.z");
  EXPECT_STREQ(c.a_MelodySetting, "m.mid");
  EXPECT_EQ(c.v_CallerGroupSetting, 3);
  EXPECT_EQ(c.v_Defaultnumber, 1);
  EXPECT_EQ(c.v_MelodySetting, 0xFF);
  EXPECT_EQ(c.v_GraphicApplicationId, 0xFFFF);
  t_smb_MapiSaveCnf a{};
  // v_RecordId stays 0, so the 4 in the answer can come from v_RecordIdAlpha only.
  a.v_RecordIdAlpha = 4;
  Output();
  To53(PROCESS_SMPB, MAPI_SMPB_SAVE_CNF, BodyOf(a));
  EXPECT_EQ(Output(), "\r\n+CPBW: 4\r\n" + OK);
  EXPECT_EQ(SMPBTotalRecord, 4);

  // The store refuses: its causes.
  Line("AT+CPBW=,\"1\"\r");
  Status(4);
  t_smb_MapiRecordErr e{};
  e.v_CauseSelect = SMPB_CAUSE_SELECT;
  e.v_Cause = SMPB_CAUSE_NO_ROOM;
  Output();
  To53(PROCESS_SMPB, MAPI_SMPB_SAVE_ERR, BodyOf(e));
  EXPECT_EQ(Output(), Cme(atp1_116ExtractCMEError(SMPB_CAUSE_SELECT, SMPB_CAUSE_NO_ROOM)));

  // 21 characters of name, 51 of note: refused, nothing asked.
  const std::string name21(21, 'n'), note51(51, 'o');
  // The commas of the second line leave the fields between the number and the note empty, so the
  // note is what is too long. Both lines still need the card count first, hence Status before the
  // error.
  for (const std::string& line : {"AT+CPBW=,\"1\",129,\"" + name21 + "\"", "AT+CPBW=,\"1\",,,,,,,,,,,,,\"" + note51 + "\""}) {
    Line(line + "\r");
    Status(4);
    EXPECT_EQ(Output(), Cme(24)) << line;
  }
  // The two requests are the write that succeeded and the one the store refused for want of room.
  EXPECT_EQ(Sent(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ).size(), 2u);
}

}  // namespace

namespace {

// D> from "ME" by location: the card read, its first number dialled; a
// location past the cards or the store's refusal are extended errors.
TEST_F(AtpMe, DirectDialByLocation) {
  Supervisors();
  Line("ATD>2\r");
  Status(3);
  const std::vector<Seen> r = Sent(PROCESS_SMPB, MAPI_SMPB_READ_REQ);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(As<t_smb_MapiReadReq>(r[0]).v_RecordId, 2);
  To53(PROCESS_SMPB, MAPI_SMPB_READ_CNF, BodyOf(Card("0612", u"B")));
  // The parameter is a pointer with a length, so the string is built from both and not from a
  // terminator. The dialled number has replaced the location typed.
  EXPECT_EQ(std::string(s_atp_CurrentCommandInfo.a_ParamList[0].p_Param,
                        s_atp_CurrentCommandInfo.a_ParamList[0].v_ParamLength),
            "0612");
  EXPECT_EQ(Sent(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ).size(), 1u);
  t_spc_AppiMoSetupErr e{};
  Output();
  To53(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, BodyOf(e));
  EXPECT_EQ(Output(), "\r\nNO CARRIER\r\n");

  Line("ATD>4\r");
  Status(3);
  EXPECT_EQ(Output(), Cme(21));
  Line("ATD>1\r");
  Status(3);
  t_smb_MapiRecordErr f{};
  f.v_CauseSelect = SMPB_CAUSE_SELECT;
  f.v_Cause = SMPB_CAUSE_NOT_FOUND;
  To53(PROCESS_SMPB, MAPI_SMPB_READ_ERR, BodyOf(f));
  EXPECT_EQ(Output(), Cme(atp1_116ExtractCMEError(SMPB_CAUSE_SELECT, SMPB_CAUSE_NOT_FOUND)));
  // Still the call from "ATD>2" alone: neither a location past the cards nor a failed read starts
  // a call.
  EXPECT_EQ(Sent(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ).size(), 1u);
}

}  // namespace
