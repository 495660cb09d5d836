// SMS commands and answers: the settings, the requests to the SMS supervisor
// (the test answers as it) and the lines written from its answers; the
// conversions between PC texts, PDUs and user data.
#include <gmock/gmock.h>

#include <cstring>

#include "atp9sms.h"
#include "atptest.h"
#include "dsm.h"
#include "l3dissect.h"
#include "sms.h"
#include "spc.h"
#include "spvcbi.h"

using namespace atptest;

namespace {

using Bytes = std::vector<u8>;

// The body without its header, as To53 wants it. Bodies written as byte lists in the tests start
// at the same point, so their first byte is the one after the header.
template <class T>
Bytes After8(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof(T));
}
template <class T>
T As(const Seen& s) {
  // Fields past the end of a short message stay zero.
  T r{};
  std::memcpy(static_cast<void*>(&r), s.a_Msg.data(), std::min(sizeof(T), s.a_Msg.size()));
  return r;
}

// An empty string returns early because the converter refuses a length of 0. Text that is not hex
// fails the test but still returns a buffer, since a fatal ASSERT cannot be used in a function
// with a result.
Bytes Hex(const std::string& h) {
  Bytes b(h.size() / 2);
  if (h.empty()) return b;
  EXPECT_TRUE(atp1_145HexToBin(h.data(), static_cast<u16>(h.size()), b.data(), static_cast<u16>(b.size()))) << h;
  return b;
}

// "hello" in packed septets; a SUBMIT to +4746... without SC address, and
// a DELIVER from +4912345 with an SC address, both of "hello".
const std::string k_Submit = "0011000B916407281553F80000AA05E8329BFD06";
// 22 octets: first octet 04, 7 digits of type 91, the digits in swapped pairs (94 21 43 F5 is
// 4912345), two zero octets, the time, then 5 septets of text. The time swaps its digits too: 42
// 21 61 10 02 03 40 is 24/12/16,01:20:30+04.
const std::string k_DeliverTpdu = "040791942143F5000042216110020340" "05E8329BFD06";
// Seven octets follow the length: type 91 and 49170000000 in swapped pairs, the odd last digit
// filled up with F. With its length octet the address takes 8 octets, which the tests add to the
// TPDU length.
const std::string k_Sca = "07919471000000F0";

// A record {status, SC address, TPDU} as the supervisor reads it.
Bytes Record(u8 vp_Status, const std::string& vp_Hex) {
  // The places behind the TPDU stay 0xFF, so an empty text with SPM_FREE gives an unused record.
  // The hex must fit in SPM_RECORD_LENGTH - 1 octets.
  Bytes r(SPM_RECORD_LENGTH, 0xFF);
  r[0] = vp_Status;
  const Bytes b = Hex(vp_Hex);
  if (!b.empty()) std::memcpy(r.data() + 1, b.data(), b.size());
  return r;
}

// The tests play both neighbours of the interpreter. Ask and Pc type as the PC, ToSpm shows what
// went to the supervisor, and Reply and the helpers built on it send the answer back and return
// the lines this produced. In text mode a read message also waits for a name from PROCESS_SPD,
// which Named or NotReady supplies. Requests are kept for the whole test, so the counts checked
// are running totals.
class AtpSms : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    Supervisors();
    g_Drain = true;
    // Without echo the expected strings hold the answers alone and not the typed line.
    atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_ECHO, 1, 0);
    Output();
  }
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  static std::vector<Seen> ToSpm(t_OperationType vp_Op) { return Sent(PROCESS_SPM, vp_Op); }
  // Unlike Ask this drops nothing first. A test that has typed a message text calls Output before
  // it when earlier output would disturb the comparison.
  static std::string Reply(t_OperationType vp_Op, const Bytes& vp_Body) {
    To53(PROCESS_SPM, vp_Op, vp_Body);
    return Output();
  }
  static std::string ReadPdu(u8 vp_Pos, const Bytes& vp_Record) {
    t_spm_AppiReadMsgPduCnf c{};
    c.v_PosInSim = vp_Pos;
    // The record goes in whole, its status octet first, and must be SPM_RECORD_LENGTH long, as
    // Record makes it.
    std::memcpy(c.a_StatusAndMessagePdu, vp_Record.data(), SPM_RECORD_LENGTH);
    return Reply(APPI_SMS_READ_MSG_PDU_CNF, After8(c));
  }
  // The supervisor's own decoding of a record, as its text-mode read answers.
  static std::string ReadText(u8 vp_Pos, const Bytes& vp_Record) {
    t_spm_Sms s;
    // The status is handed over apart from the octets, so decoding starts at octet 1 with one
    // octet less. The user data is kept raw, for the interpreter to convert into text.
    spm2_5DecodeSms(vp_Record.data() + 1, SPM_RECORD_LENGTH - 1, &s, vp_Record[0], SPM_UD_RAW);
    t_spm_AppiReadMsgCnf c{};
    c.v_PosInSim = vp_Pos;
    c.v_MessageStatus = s.v_Status;
    c.s_ServCentAdd = s.s_ServCentAdd;
    c.u_MsgTPDU = s.u_SmsTPDU;
    return Reply(APPI_SMS_READ_MSG_CNF, After8(c));
  }
  // A refusal's body by octets: the cause selection is at offset 4 and the cause at offset 5.
  static Bytes Cause(u8 vp_Select, u8 vp_Cause) { return Bytes{0, 0, 0, 0, vp_Select, vp_Cause, 0, 0}; }
  // The phonebook's answer to the name asked for a message's address: a
  // record with that name (alphabet 2: 8 bytes of UCS2 record), or a
  // refusal (nothing found) for null.
  static std::string Named(const char* pp_Name, u8 vp_Alphabet = 4) {
    if (pp_Name == nullptr) {
      To53(PROCESS_SPD, APPI_DIR_READ_ERR, Cause(16, 71));
      return Output();
    }
    t_spd_AppiReadCnf c{};
    c.v_ListTypeOnAppi = 3;
    c.s_Record.v_Alphabet = vp_Alphabet;
    // A UCS2 name contains zero octets, at which a plain C string would end; its 8 octets are
    // therefore taken by length.
    const std::string n = vp_Alphabet == 2 ? std::string(pp_Name, 8) : std::string(pp_Name);
    std::memcpy(c.s_Record.a_Name, n.data(), std::min(n.size(), sizeof c.s_Record.a_Name));
    To53(PROCESS_SPD, APPI_DIR_READ_CNF, After8(c));
    return Output();
  }
  // The phonebook's refusal of a search of both lists: one of them not ready.
  static std::string NotReady() {
    t_spd_AppiReadErr e{};
    e.v_CauseSelect = 16;
    e.v_Cause = 'Q';
    e.v_ListTypeOnAppi = 3;
    // The refusal carries the number that was searched, copied from the latest request. At least
    // one name request must have been made before, as back() needs an element.
    std::strcpy(e.a_SearchedString, NameRequests().back().a_SearchedString);
    To53(PROCESS_SPD, APPI_DIR_READ_ERR, After8(e));
    return Output();
  }
  // Every name request of the test so far, oldest first; back() is the latest.
  static std::vector<t_spd_AppiReadReq> NameRequests() {
    std::vector<t_spd_AppiReadReq> v;
    for (const Seen& s : Sent(PROCESS_SPD, APPI_DIR_READ_REQ)) v.push_back(As<t_spd_AppiReadReq>(s));
    return v;
  }
  static std::string NewMessage(u8 vp_Pos, const std::string& vp_Pdu) {
    t_spm_AppiReceiveMsgPduInd i{};
    i.v_PosInSim = vp_Pos;
    const Bytes b = Hex(vp_Pdu);
    // The length octet counts the SC address and the TPDU but not itself.
    i.a_LengthAndMessagePdu[0] = static_cast<u8>(b.size());
    std::memcpy(i.a_LengthAndMessagePdu + 1, b.data(), b.size());
    return Reply(APPI_SMS_RECEIVE_MSG_PDU_IND, After8(i));
  }
  // A data call connected: the interpreter in data mode.
  static void DataCall() {
    ASSERT_EQ(Ask("AT+CBST=7,0,1"), "\r\nOK\r\n");
    ASSERT_EQ(Ask("ATD1002"), "");
    t_spc_AppiMoSetupCnf c{};
    c.v_CallId = 1;
    c.s_BcList.s_BcList1 = {7, {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6}};
    To53(PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, After8(c));
    t_spc_AppiMoConnectInd i{};
    i.v_CallId = 1;
    To53(PROCESS_SPC, APPI_CALL_MO_CONNECT_IND, After8(i));
    To53(PROCESS_DSM, MOBI_DSM_CONNECT_IND, {1});
    ASSERT_EQ(Output(), "\r\nCONNECT 9600\r\n");
    ASSERT_EQ(State(), 5);
  }
  // The escape arrives as a status message, not as typed characters, and returns what the
  // interpreter writes on leaving data mode, including messages it held back.
  static std::string Escape() {
    t_mis_StatusInd d{};
    d.v_ManTransactionId = 1;
    d.v_StatusSelect = MIS_SELECT_ESCAPE;
    d.v_StatusValue = MIS_ESCAPE_PLUS;
    To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
    return Output();
  }
};

}  // namespace

// ---- Conversions ---------------------------------------------------------------------------------

TEST(AtpSmsCodec, HexBothWays) {
  u8 b[4];
  EXPECT_TRUE(atp1_145HexToBin("0aFf", 4, b, 4));
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[1], 0xFF);
  // In turn: nothing, an odd number of digits, a letter past F, a space, and five octets for a
  // room of four.
  for (const char* bad : {"", "0", "0G", "0a ", "0a0a0a0a0a"})
    EXPECT_FALSE(atp1_145HexToBin(bad, static_cast<u16>(std::strlen(bad)), b, 4)) << bad;
  // Two octets make four digits; the comparison as a C string also proves that a terminator is
  // written.
  char h[9];
  atp6_69BinaryToHexString(h, b, 2);
  EXPECT_STREQ(h, "0AFF");
}

// The length is worked out from the TPDU's own fields, and 0 means that no whole TPDU can be read.
// In 1100039121F30000AA00 the 3 digits take 2 octets: 4 octets up to the address type, 2 of
// digits, 2 for protocol and coding, 1 of period and 1 of user-data length make 10.
TEST(AtpSmsCodec, TpduLengthFromItsFields) {
  struct {
    std::string hex;
    // For the SUBMIT the leading 00 is cut off, since it is the empty SC address and not part of
    // the TPDU; 20 octets become 19.
    u16 length;
  } const ka[] = {
      {k_Submit.substr(2), 19},
      {k_DeliverTpdu, 22},
      {"1100039121F30000AA00", 10},           // relative period, no user data
      {"1900039121F3000811700212222300", 0},  // absolute period cut short
      {"0100039121F300080600410042", 0},      // UCS2 length beyond the octets
      {"01001591", 0},                         // 21 digits: no address is that long
      {"020103912143112170021222231121700212222300", 21},  // status report
      {"03", 0},
  };
  for (const auto& c : ka) {
    const Bytes b = Hex(c.hex);
    EXPECT_EQ(atp6_TpduLength(b.data(), static_cast<u16>(b.size())), c.length) << c.hex;
  }
}

TEST(AtpSmsCodec, PcPduChecksLengthAndTakesStoredSca) {
  // Eight octets are the address, the rest of the block is filler and must not reach the PDU.
  const u8 ka_Stored[ATP_SCA_SIZE] = {0x07, 0x91, 0x94, 0x71, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF};
  u8 p[SPM_PDU_MAX];
  const std::string h = k_Submit;
  // The PC's text starts with 00, an empty SC address, so the stored one takes its place. The
  // length given, 19, counts the TPDU without any SC address.
  EXPECT_EQ(atp6_BuildPduFromPc(h.data(), static_cast<u16>(h.size()), 19, ka_Stored, p), SPM_PDU_SUBMIT);
  EXPECT_EQ(p[0], 8 + 19);  // SC address inserted
  EXPECT_EQ(0, std::memcmp(p + 1, ka_Stored, 8));
  // Octet 0 is the length and octets 1 to 8 are the address, so the TPDU starts at 9.
  EXPECT_EQ(p[9], 0x11);
  // A PDU that brings its own SC address keeps it: 8 + 22 octets.
  const std::string d = k_Sca + k_DeliverTpdu;
  EXPECT_EQ(atp6_BuildPduFromPc(d.data(), static_cast<u16>(d.size()), 22, ka_Stored, p), SPM_PDU_DELIVER);
  EXPECT_EQ(p[0], 8 + 22);
  for (u32 vl_Length : {18u, 20u, 0u, 255u})
    EXPECT_EQ(atp6_BuildPduFromPc(h.data(), static_cast<u16>(h.size()), vl_Length, ka_Stored, p), 255) << vl_Length;
  const std::string vl_Odd = h + "0";
  EXPECT_EQ(atp6_BuildPduFromPc(vl_Odd.data(), static_cast<u16>(vl_Odd.size()), 19, ka_Stored, p), 255);
  // Here the length parameter, 20, agrees with the octets typed, but the TPDU's fields end after
  // 19, so counting octets alone would let it through.
  const std::string vl_Long = h + "00";  // a byte past the TPDU's own end
  EXPECT_EQ(atp6_BuildPduFromPc(vl_Long.data(), static_cast<u16>(vl_Long.size()), 20, ka_Stored, p), 255);
  // An SC address of 12 octets is longer than an address can be. The length parameter agrees
  // again: 20 octets less 1 and 12 leave 7.
  const std::string vl_BigSca = "0C" + h.substr(2);
  EXPECT_EQ(atp6_BuildPduFromPc(vl_BigSca.data(), static_cast<u16>(vl_BigSca.size()), 7, ka_Stored, p), 255);
}

TEST(AtpSmsCodec, TextToUserDataPacksOrFallsToUcs2) {
  char raw[SPM_UD_MAX];
  // The result is the alphabet, 0 for packed septets and 2 for UCS2. The first octet counts
  // septets in one case and octets in the other.
  EXPECT_EQ(atp6_TextToUserData("hello", 5, raw), 0);
  EXPECT_EQ(static_cast<u8>(raw[0]), 5);
  // Five septets are 35 bits and take five octets.
  EXPECT_EQ(0, std::memcmp(raw + 1, "\xE8\x32\x9B\xFD\x06", 5));
  // One Cyrillic letter: everything in UCS2, cut to 70 characters.
  std::string t = "\xD0\x96" + std::string(100, 'a');
  // 101 characters are cut to 70, which is 140 octets. Index 140 is the low octet of the 70th
  // character, so the cut falls between characters.
  EXPECT_EQ(atp6_TextToUserData(t.data(), static_cast<u16>(t.size()), raw), 2);
  EXPECT_EQ(static_cast<u8>(raw[0]), 140);
  EXPECT_EQ(static_cast<u8>(raw[1]), 0x04);
  EXPECT_EQ(static_cast<u8>(raw[2]), 0x16);
  EXPECT_EQ(static_cast<u8>(raw[140]), 'a');
  // 200 GSM characters: 160 kept.
  t.assign(200, 'b');
  EXPECT_EQ(atp6_TextToUserData(t.data(), static_cast<u16>(t.size()), raw), 0);
  // 160 septets fill 140 octets. The cast matters where char is signed, as 160 would otherwise
  // compare as a negative number.
  EXPECT_EQ(static_cast<u8>(raw[0]), 160);
}

TEST(AtpSmsCodec, UserDataToText) {
  char out[400];
  const u8 ka_Hello[] = {5, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
  atp6_UserDataToText(ka_Hello, sizeof ka_Hello, 0, false, out, sizeof out);
  EXPECT_STREQ(out, "hello");
  // The flag asks for hex digits instead of text; the length octet is left out of them.
  atp6_UserDataToText(ka_Hello, sizeof ka_Hello, 0, true, out, sizeof out);
  EXPECT_STREQ(out, "E8329BFD06");
  const u8 ka_Ucs2[] = {4, 0x04, 0x16, 0x20, 0xAC};
  atp6_UserDataToText(ka_Ucs2, sizeof ka_Ucs2, 2, false, out, sizeof out);
  EXPECT_STREQ(out, "\xD0\x96\xE2\x82\xAC");
  // A length past the bytes given stops at them; a small room keeps whole characters.
  const u8 ka_Short[] = {160, 0xE8, 0x32};
  // The length says 160 septets but two octets are given: 16 bits hold two whole septets, "he".
  atp6_UserDataToText(ka_Short, sizeof ka_Short, 0, false, out, sizeof out);
  EXPECT_STREQ(out, "he");
  // The first character takes 2 octets in UTF-8 and the second 3. With the terminator that makes
  // 6, so in a room of 4 the second is left out whole and not cut in the middle.
  atp6_UserDataToText(ka_Ucs2, sizeof ka_Ucs2, 2, false, out, 4);
  EXPECT_STREQ(out, "\xD0\x96");
}

// ---- Settings --------------------------------------------------------------------------------------

TEST_F(AtpSms, SettingsAndTheirErrors) {
  struct {
    const char* line;
    const char* answer;
  } const ka[] = {
      {"AT+CMGF=1", "\r\nOK\r\n"},
      {"AT+CMGF?", "\r\n+CMGF: 1\r\n\r\nOK\r\n"},
      {"AT+CMGF=2", "\r\nERROR\r\n"},
      {"AT+CSDH=1", "\r\nOK\r\n"},
      {"AT+CSDH?", "\r\n+CSDH: 1\r\n\r\nOK\r\n"},
      {"AT+CSMS=0", "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n"},
      {"AT+CSMS=1", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CSMS=2", "\r\nERROR\r\n"},
      {"AT+CNMI=1,2,0,0,0", "\r\nOK\r\n"},
      {"AT+CNMI?", "\r\n+CNMI: 1,2,0,0,0\r\n\r\nOK\r\n"},
      {"AT+CNMI=3", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CNMI=1,1,1", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CNMI=4", "\r\nERROR\r\n"},
      {"AT+CNMI=1,1,0,0,2", "\r\nERROR\r\n"},
      {"AT+CNMI?", "\r\n+CNMI: 1,2,0,0,0\r\n\r\nOK\r\n"},
      {"AT+CSCA=\"+49171000000\",145", "\r\nOK\r\n"},
      {"AT+CSCA?", "\r\n+CSCA: \"+49171000000\",145\r\n\r\nOK\r\n"},
      {"AT+CSCA=\"12a\"", "\r\nERROR\r\n"},
      {"AT+CSCA=\"123\",128", "\r\nERROR\r\n"},
      {"AT+CSAS", "\r\nOK\r\n"},
      {"AT+CSCA=\"5555\",129", "\r\nOK\r\n"},
      {"AT+CRES=0", "\r\nOK\r\n"},
      {"AT+CSCA?", "\r\n+CSCA: \"+49171000000\",145\r\n\r\nOK\r\n"},
      {"AT+CRES=2", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CSMP=17,167,0,8", "\r\nOK\r\n"},
      {"AT+CSMP?", "\r\n+CSMP: 17,167,0,8\r\n\r\nOK\r\n"},
      {"AT+CSMP=25", "\r\nERROR\r\n"},  // the format changes: a period is needed
      {"AT+CSMP=25,\"24/02/29,10:20:30+04\",0,0", "\r\nOK\r\n"},
      {"AT+CSMP?", "\r\n+CSMP: 25,\"24/02/29,10:20:30+04\",0,0\r\n\r\nOK\r\n"},
      {"AT+CSMP=25,\"23/02/29,10:20:30+04\"", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CSMP=25,\"24/04/31,10:20:30+04\"", "\r\n+CMS ERROR: 303\r\n"},
      {"AT+CSMP=1,167", "\r\n+CMS ERROR: 303\r\n"},  // no validity-period format
  };
  for (const auto& c : ka) EXPECT_EQ(Ask(c.line), c.answer) << c.line;
}

// The settings are kept by the parameter store across a restart.
class AtpSmsRestart : public AtpSms {
 protected:
  void SetUp() override {
    // The path must be set before the base class starts the program, so that the parameter store
    // uses this file from the beginning.
    g_Image = image.v_Path.c_str();
    AtpSms::SetUp();
  }
  void TearDown() override {
    AtpSms::TearDown();
    // The pointer leads into image, which goes away with the fixture; it is cleared so that later
    // tests do not follow it.
    g_Image = nullptr;
  }
  t_hfdtest_Image image;
};

TEST_F(AtpSmsRestart, SettingsSurviveARestart) {
  // Nothing is saved explicitly here: no +CSAS is given, and the values must still be there after
  // the restart.
  Ask("AT+CMGF=1;+CSCA=\"+49171000000\",145;+CNMI=2,1;+CSMP=17,11,0,0");
  Restart();
  // Drops what the restart wrote, so that the answers below stand alone.
  Output();
  EXPECT_EQ(Ask("AT+CMGF?"), "\r\n+CMGF: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CSCA?"), "\r\n+CSCA: \"+49171000000\",145\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CNMI?"), "\r\n+CNMI: 2,1,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CSMP?"), "\r\n+CSMP: 17,11,0,0\r\n\r\nOK\r\n");
}

TEST_F(AtpSms, StorageCountsFromTheSupervisor) {
  // The store name is accepted in lower case. Choosing the card also asks for the SIM's message
  // parameters, once.
  Ask("AT+CPMS=\"sm\",\"SM\"");
  ASSERT_EQ(ToSpm(APPI_SMS_READ_PARAM_REQ).size(), 1u);
  auto l = ToSpm(APPI_SMS_STATUS_MSG_LIST_REQ);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].a_Msg[12], 15);  // all kinds
  EXPECT_EQ(l[0].a_Msg[13], 15);  // used places
  // The count is the octet at offset 6. The answer needs used places and all places, so the first
  // confirmation writes nothing and triggers the second request.
  EXPECT_EQ(Reply(APPI_SMS_STATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 15, 3}), "");
  l = ToSpm(APPI_SMS_STATUS_MSG_LIST_REQ);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].a_Msg[13], 31);  // every place
  // Used 3 of 20, repeated for the three stores, as all of them are the card.
  EXPECT_EQ(Reply(APPI_SMS_STATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 31, 20}), "\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n");
  Ask("AT+CPMS?");
  Reply(APPI_SMS_STATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 15, 4});
  EXPECT_EQ(Reply(APPI_SMS_STATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 31, 20}),
            "\r\n+CPMS: \"SM\",4,20,\"SM\",4,20,\"SM\",4,20\r\n\r\nOK\r\n");
  for (const char* bad : {"AT+CPMS=\"ME\",\"SM\"", "AT+CPMS=\"SM\",\"ME\"", "AT+CPMS=\"XX\""})
    EXPECT_EQ(Ask(bad), "\r\n+CMS ERROR: 303\r\n") << bad;
  // Two requests for each of the two good commands; the refused ones asked nothing.
  EXPECT_EQ(ToSpm(APPI_SMS_STATUS_MSG_LIST_REQ).size(), 4u);
  // The SIM's service centre replaces the stored one.
  t_spm_AppiSaveParamReqReadParamCnf p{};
  p.s_Smsp.s_ParamIndicators = 0;
  std::strcpy(p.s_Smsp.s_ServCentAdd.a_PhoneNumber, "+3312345");
  p.s_Smsp.s_ServCentAdd.v_TonNpi = 145;
  // The answer to the parameter request of the first +CPMS comes long after that command has
  // ended, and the centre is still taken over.
  Reply(APPI_SMS_READ_PARAM_CNF, After8(p));
  EXPECT_EQ(Ask("AT+CSCA?"), "\r\n+CSCA: \"+3312345\",145\r\n\r\nOK\r\n");
}

// ---- Phone memory ("ME") ------------------------------------------------------------------------------

namespace {

// The phone memory's store is played as PROCESS_MMI, with requests of its own. It answers with
// decoded messages in both modes, so there is no PDU read here: in PDU mode the interpreter has to
// encode the message again.
class AtpSmsMe : public AtpSms {
 protected:
  void SetUp() override {
    AtpSms::SetUp();
    // The store's name is written straight into the RAM image, which saves each test the +CPMS
    // dialogue with its requests and answers.
    u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_STORAGE);
    p[0] = 'M';
    p[1] = 'E';
  }
  static std::vector<Seen> ToMmi(u16 vp_Op) { return Sent(PROCESS_MMI, static_cast<t_OperationType>(vp_Op)); }
  static std::string FromMmi(u16 vp_Op, const Bytes& vp_Body) {
    To53(PROCESS_MMI, static_cast<t_OperationType>(vp_Op), vp_Body);
    return Output();
  }
  // The MMI's read answer of place vp_Pos: a record decoded, or empty.
  static std::string MeRead(u8 vp_Pos, const Bytes& vp_Record) {
    t_spm_AppiReadMsgCnf c{};
    c.v_MsgId = vp_Pos;
    c.v_ListId = 15;
    c.v_PosInSim = vp_Pos;
    // An unused place has nothing to decode: status and TPDU stay zero, and the interpreter has to
    // recognise the place as empty from that.
    if (vp_Record[0] != SPM_FREE) {
      t_spm_Sms sl;
      spm2_5DecodeSms(vp_Record.data() + 1, SPM_RECORD_LENGTH - 1, &sl, vp_Record[0], SPM_UD_RAW);
      c.v_MessageStatus = vp_Record[0];
      c.s_ServCentAdd = sl.s_ServCentAdd;
      c.u_MsgTPDU = sl.u_SmsTPDU;
    }
    return FromMmi(APPI_SMS_MEREAD_MSG_CNF, After8(c));
  }
};

}  // namespace

TEST_F(AtpSmsMe, StorageCountsFromThePhoneMemory) {
  EXPECT_EQ(Ask("AT+CPMS=\"me\",\"ME\",\"ME\""), "");
  EXPECT_EQ(ToSpm(APPI_SMS_READ_PARAM_REQ).size(), 1u);
  auto q = ToMmi(APPI_SMS_MESTATUS_MSG_LIST_REQ);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].a_Msg[13], 31);  // the places first
  // The order is the reverse of the card's: all places first, used ones second. Answers given in
  // the card's order would be mixed up.
  EXPECT_EQ(FromMmi(APPI_SMS_MESTATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 31, 200, 0}), "");
  q = ToMmi(APPI_SMS_MESTATUS_MSG_LIST_REQ);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].a_Msg[13], 15);  // then the used ones
  EXPECT_EQ(FromMmi(APPI_SMS_MESTATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 15, 3, 0}),
            "\r\n+CPMS: 3,200,3,200,3,200\r\n\r\nOK\r\n");
  const u8* b = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_STORAGE);
  // The lower-case "me" typed above has not gone into the block as it was typed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 2), "ME");
  Ask("AT+CPMS?");
  FromMmi(APPI_SMS_MESTATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 31, 200, 0});
  EXPECT_EQ(FromMmi(APPI_SMS_MESTATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 15, 4, 0}),
            "\r\n+CPMS: \"ME\",4,200,\"ME\",4,200,\"ME\",4,200\r\n\r\nOK\r\n");
  // An answer of the card's store meanwhile is refused, not taken as the count.
  Ask("AT+CPMS?");
  // An answer from the wrong store ends the command with an error instead of leaving it waiting.
  EXPECT_EQ(Reply(APPI_SMS_STATUS_MSG_LIST_CNF, {0, 0, 0, 0, 15, 15, 4}), "\r\nERROR\r\n");
  EXPECT_TRUE(ToSpm(APPI_SMS_STATUS_MSG_LIST_REQ).empty());
}

TEST_F(AtpSmsMe, ReadsGoToTheMmiInBothModes) {
  // Places 1 to 200 only, refused before any request.
  for (const char* bad : {"AT+CMGR=0", "AT+CMGR=201", "AT+CMGD=201", "AT+CMSS=0"})
    EXPECT_EQ(Ask(bad), "\r\n+CMS ERROR: 321\r\n") << bad;
  EXPECT_TRUE(ToMmi(APPI_SMS_MEREAD_MSG_REQ).empty());
  // PDU mode: the decoded answer encoded again as the card's record would show.
  Ask("AT+CMGR=200");
  auto q = ToMmi(APPI_SMS_MEREAD_MSG_REQ);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(As<t_spm_AppiReadMsgReq>(q[0]).v_MsgId, 200);
  EXPECT_TRUE(ToSpm(APPI_SMS_READ_MSG_PDU_REQ).empty());
  // The decoded message must come back as the same octets the record was made from, SC address
  // included, with 22 counting the TPDU alone.
  EXPECT_EQ(MeRead(200, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu)),
            "\r\n+CMGR: 0,,22\r\n" + k_Sca + k_DeliverTpdu + "\r\n\r\nOK\r\n");
  Ask("AT+CMGR=7");
  EXPECT_EQ(MeRead(7, Record(SPM_FREE, "")), "\r\n+CMS ERROR: 321\r\n");
  // Text mode: after the synchronisation notices, with the name of the sender.
  Ask("AT+CMGF=1");
  // Notices may have gone out before, so the number is taken first and one more is expected.
  const size_t vl_Sync = Sent(PROCESS_MMI, APPI_KVRPL_SYNC_IND).size();
  Ask("AT+CMGR=3");
  EXPECT_EQ(Sent(PROCESS_MMI, APPI_KVRPL_SYNC_IND).size(), vl_Sync + 1);
  // The message is there, but the line waits for the sender's name.
  EXPECT_EQ(MeRead(3, Record(SPM_READ, k_Sca + k_DeliverTpdu)), "");
  EXPECT_EQ(Named("Anna"),
            "\r\n+CMGR: \"REC READ\",\"+4912345\",\"Anna\",\"24/12/16,01:20:30+04\"\r\nhello\r\n\r\nOK\r\n");
  EXPECT_TRUE(ToSpm(APPI_SMS_READ_MSG_REQ).empty());
  EXPECT_EQ(State(), 1);
}

// The MMI is asked for place after place, whatever its content, so the interpreter itself leaves
// out empty places and messages of another status. Place 4 and the last place, 200, are unread;
// place 5 holds a sent message and must not appear.
TEST_F(AtpSmsMe, ListWalksEveryPlaceAndKeepsTheMasksMessages) {
  const Bytes vl_Unread = Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu);
  const Bytes vl_Sent = Record(SPM_SENT, "00" + k_Submit.substr(2));
  Ask("AT+CMGL");  // REC UNREAD, PDU mode
  std::string vl_Out;
  for (u8 n = 1; n <= 200; ++n) {
    auto q = ToMmi(APPI_SMS_MEREAD_MSG_REQ);
    ASSERT_EQ(q.size(), n);
    ASSERT_EQ(As<t_spm_AppiReadMsgReq>(q.back()).v_MsgId, n);
    // The mixed choice yields a temporary, which the reference keeps alive until the end of the
    // loop body.
    const Bytes& r = n == 4 || n == 200 ? vl_Unread : n == 5 ? vl_Sent : Record(SPM_FREE, "");
    vl_Out += MeRead(n, r);
  }
  // The OK comes with the last place, in the same output as its message.
  EXPECT_EQ(vl_Out, "\r\n+CMGL: 4,0,,22\r\n" + k_Sca + k_DeliverTpdu + "\r\n" + "\r\n+CMGL: 200,0,,22\r\n" + k_Sca +
                        k_DeliverTpdu + "\r\n\r\nOK\r\n");
  EXPECT_EQ(ToMmi(APPI_SMS_MEREAD_MSG_REQ).size(), 200u);
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpSmsMe, WriteAndDeleteThroughTheMmi) {
  Ask("AT+CMGF=1");
  Ask("AT+CMGW=\"+4912345\",145,\"REC READ\"");
  // Ctrl-Z, 0x1A, ends the text and starts the saving.
  Pc("hello\x1a");
  auto w = ToMmi(APPI_SMS_MESAVE_MSG_REQ);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(As<t_spm_AppiSaveMsgReq>(w[0]).v_MessageStatus, SPM_READ);
  // A received status makes the message a DELIVER, so the address typed is its sender and not its
  // destination.
  EXPECT_STREQ(As<t_spm_AppiSaveMsgReq>(w[0]).u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "+4912345");
  EXPECT_TRUE(ToSpm(APPI_SMS_SAVE_MSG_REQ).empty());
  Output();
  EXPECT_EQ(FromMmi(APPI_SMS_MESAVE_MSG_CNF, {0, 0, 0, 0, 9, 0, 0, 0}), "\r\n+CMGW: 9\r\n\r\nOK\r\n");
  Ask("AT+CMGW=\"1002\"");
  Pc("full\x1a");
  Output();
  // The refusal has the same causes as one from the card, and the same conversion: 91 becomes 322,
  // memory full.
  EXPECT_EQ(FromMmi(APPI_SMS_MESAVE_MSG_ERR, {0, 0, 0, 0, 16, 91, 0, 0}), "\r\n+CMS ERROR: 322\r\n");
  // PDU mode: the PDU decoded for the MMI's store.
  Ask("AT+CMGF=0");
  Ask("AT+CMGW=19,3");
  Pc(k_Submit + "\x1a");
  w = ToMmi(APPI_SMS_MESAVE_MSG_REQ);
  // Two text writes came before, the refused one included.
  ASSERT_EQ(w.size(), 3u);
  const auto q = As<t_spm_AppiSaveMsgReq>(w[2]);
  EXPECT_EQ(q.v_MessageStatus, SPM_SENT);
  // The digits of the PDU, 64 07 28 15 53 F8, with each pair swapped.
  EXPECT_STREQ(q.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "+46708251358");
  EXPECT_EQ(static_cast<u8>(q.u_MsgTPDU.s_Submit.a_UserData[0]), 5);
  Output();
  // The save has to be answered before the next command, as the interpreter is still waiting for
  // it.
  FromMmi(APPI_SMS_MESAVE_MSG_CNF, {0, 0, 0, 0, 10, 0, 0, 0});
  // Delete.
  Ask("AT+CMGD=12");
  auto d = ToMmi(APPI_SMS_MEDELETE_MSG_REQ);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].a_Msg[12], 12);
  EXPECT_EQ(FromMmi(APPI_SMS_MEDELETE_MSG_CNF, {0, 0, 0, 0, 12, 0, 0, 0}), "\r\nOK\r\n");
  EXPECT_TRUE(ToSpm(APPI_SMS_DELETE_MSG_REQ).empty());
}

TEST_F(AtpSmsMe, ResendSendsWithoutASecondCopy) {
  Ask("AT+CMGF=1");
  Ask("AT+CMSS=5,\"1002\"");
  ASSERT_EQ(ToMmi(APPI_SMS_MEREAD_MSG_REQ).size(), 1u);
  // The stored message has another destination; the number in the command must replace it.
  MeRead(5, Record(SPM_TO_BE_SENT, "00" + k_Submit.substr(2)));
  auto s = ToSpm(APPI_SMS_SEND_MSG_REQ);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_STREQ(As<t_spm_AppiSendMsgReq>(s[0]).u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002");
  t_spm_AppiSendMsgCnf c{};
  c.u_MsgTPDU.s_Submit.v_MsgRef = 8;
  EXPECT_EQ(Reply(APPI_SMS_SEND_MSG_CNF, After8(c)), "\r\n+CMSS: 8\r\n\r\nOK\r\n");
  // A resend from the card writes the message back as sent and waits for that. Here the answer
  // comes right after the sending and nothing is saved in either store.
  EXPECT_TRUE(ToMmi(APPI_SMS_MESAVE_MSG_REQ).empty());
  EXPECT_TRUE(ToSpm(APPI_SMS_SAVE_MSG_REQ).empty());
}

// ---- Read and list ----------------------------------------------------------------------------------

TEST_F(AtpSms, ReadInPduModeAndItsErrors) {
  Ask("AT+CMGR=7");
  auto r = ToSpm(APPI_SMS_READ_MSG_PDU_REQ);
  ASSERT_EQ(r.size(), 1u);
  const auto q = As<t_spm_AppiReadMsgReq>(r[0]);
  EXPECT_EQ(q.v_MsgId, 7);
  // With list status 0 the number is a place in the store. In a list read it is the rank among the
  // messages of the mask, see ListWalksTheSupervisorsList.
  EXPECT_EQ(q.v_ListStatus, 0);
  EXPECT_EQ(q.v_ListId, 15);
  // Status 0 is received unread; the length 22 leaves out the 8 octets of the SC address that are
  // printed in front.
  EXPECT_EQ(ReadPdu(7, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu)),
            "\r\n+CMGR: 0,,22\r\n" + k_Sca + k_DeliverTpdu + "\r\n\r\nOK\r\n");
  EXPECT_EQ(State(), 1);
  Ask("AT+CMGR=8");
  EXPECT_EQ(ReadPdu(8, Record(SPM_FREE, "")), "\r\n+CMS ERROR: 321\r\n");
  Ask("AT+CMGR=9");
  EXPECT_EQ(Reply(APPI_SMS_READ_MSG_PDU_ERR, Cause(16, 6)), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(Ask("AT+CMGR=256"), "\r\n+CMS ERROR: 321\r\n");
  // A record whose TPDU runs past its end is not shown.
  Ask("AT+CMGR=10");
  // The user-data length is 255, far more than the rest of the record can hold.
  EXPECT_EQ(ReadPdu(10, Record(SPM_SENT, "00110003912143000004FF")), "\r\n+CMS ERROR: 500\r\n");
  // Places 7 to 10 were asked for; 256 was refused beforehand.
  EXPECT_EQ(ToSpm(APPI_SMS_READ_MSG_PDU_REQ).size(), 4u);
}

TEST_F(AtpSms, ListWalksTheSupervisorsList) {
  Ask("AT+CMGL");  // REC UNREAD
  auto r = ToSpm(APPI_SMS_READ_MSG_PDU_REQ);
  ASSERT_EQ(r.size(), 1u);
  // The mask has one bit for each status: unread is bit 0.
  EXPECT_EQ(As<t_spm_AppiReadMsgReq>(r[0]).v_ListStatus, 1);
  EXPECT_EQ(As<t_spm_AppiReadMsgReq>(r[0]).v_MsgId, 1);
  EXPECT_EQ(ReadPdu(4, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu)),
            "\r\n+CMGL: 4,0,,22\r\n" + k_Sca + k_DeliverTpdu + "\r\n");
  // The message read leaves the unread list: the next is number 1 again.
  r = ToSpm(APPI_SMS_READ_MSG_PDU_REQ);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(As<t_spm_AppiReadMsgReq>(r[1]).v_MsgId, 1);
  // The supervisor answers with the status it wrote back: still shown unread.
  EXPECT_EQ(ReadPdu(9, Record(SPM_READ, k_Sca + k_DeliverTpdu)),
            "\r\n+CMGL: 9,0,,22\r\n" + k_Sca + k_DeliverTpdu + "\r\n");
  // The supervisor's "nothing there" is an error for +CMGR, but for a list it is the normal end
  // and gives OK.
  EXPECT_EQ(Reply(APPI_SMS_READ_MSG_PDU_ERR, Cause(16, 6)), "\r\nOK\r\n");
  EXPECT_EQ(State(), 1);
  // A supervisor that gives the same place again ends the list.
  Ask("AT+CMGL");
  ReadPdu(4, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu));
  // The repeated message is still written, but no request follows. Without this stop a supervisor
  // that never moves on would keep the list running for ever. The 17 characters compared are the
  // header line.
  EXPECT_EQ(ReadPdu(4, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu)).substr(0, 17), "\r\n+CMGL: 4,0,,22\r");
  // Three requests of the first list and two of this one.
  EXPECT_EQ(ToSpm(APPI_SMS_READ_MSG_PDU_REQ).size(), 5u);
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpSms, ListParameters) {
  EXPECT_EQ(Ask("AT+CMGL=?"), "\r\n+CMGL: (0-4)\r\n\r\nOK\r\n");
  // PDU mode: the status numbers, 4 every message.
  struct {
    const char* line;
    // The expected mask is 1 shifted by the status number, so status 3 gives 8, and 31 has the
    // five lowest bits set for every message; -1 marks a line that must be refused.
    int mask;
  } const ka_Pdu[] = {{"AT+CMGL=0", 1}, {"AT+CMGL=1", 2}, {"AT+CMGL=2", 4}, {"AT+CMGL=3", 8},
                      {"AT+CMGL=4", 31}, {"AT+CMGL", 1},  {"AT+CMGL=5", -1}, {"AT+CMGL=\"ALL\"", -1}};
  for (const auto& c : ka_Pdu) {
    // Requests add up over the test, so the number before the line is needed to see that exactly
    // one was added.
    const size_t n = ToSpm(APPI_SMS_READ_MSG_PDU_REQ).size();
    const std::string a = Ask(c.line);
    if (c.mask < 0) {
      EXPECT_EQ(a, "\r\n+CMS ERROR: 304\r\n") << c.line;
      continue;
    }
    auto r = ToSpm(APPI_SMS_READ_MSG_PDU_REQ);
    ASSERT_EQ(r.size(), n + 1) << c.line;
    EXPECT_EQ(As<t_spm_AppiReadMsgReq>(r.back()).v_ListStatus, c.mask) << c.line;
    // An empty list ends the command; otherwise the next line would meet an interpreter still
    // waiting.
    Reply(APPI_SMS_READ_MSG_PDU_ERR, Cause(16, 6));
  }
  Ask("AT+CMGF=1");
  struct {
    const char* line;
    int mask;
  } const ka[] = {{"AT+CMGL=\"ALL\"", 31}, {"AT+CMGL=\"STO SENT\"", 8}, {"AT+CMGL=1", 2},
                  {"AT+CMGL=8", 31},     {"AT+CMGL=\"PRO READ\"", -1}, {"AT+CMGL=5", -1},
                  {"AT+CMGL=\"all\"", -1}, {"AT+CMGL", 1}};
  // Text mode takes the names in capitals and also numbers, but there every message is 8 and not
  // 4, and a refusal is a plain ERROR as long as +CMEE is off.
  for (const auto& c : ka) {
    const size_t n = ToSpm(APPI_SMS_READ_MSG_REQ).size();
    const std::string a = Ask(c.line);
    if (c.mask < 0) {
      EXPECT_EQ(a, "\r\nERROR\r\n") << c.line;
      continue;
    }
    auto r = ToSpm(APPI_SMS_READ_MSG_REQ);
    ASSERT_EQ(r.size(), n + 1) << c.line;
    EXPECT_EQ(As<t_spm_AppiReadMsgReq>(r.back()).v_ListStatus, c.mask) << c.line;
    Reply(APPI_SMS_READ_MSG_ERR, Cause(16, 6));
  }
  // With +CMEE an SMS command's error is its +CMS error; others keep +CME.
  Ask("AT+CMEE=1");
  EXPECT_EQ(Ask("AT+CMGL=5"), "\r\n+CMS ERROR: 305\r\n");
  EXPECT_EQ(Ask("AT+CMGF=2"), "\r\n+CMS ERROR: 305\r\n");
  EXPECT_EQ(Ask("AT+CMEE=9"), "\r\n+CME ERROR: 3\r\n");
  Ask("AT+CMGF=0");
  EXPECT_EQ(Ask("AT+CSMS=7"), "\r\n+CMS ERROR: 304\r\n");
}

TEST_F(AtpSms, ReadInTextMode) {
  Ask("AT+CMGF=1");
  Ask("AT+CMGR=2");
  ASSERT_EQ(ToSpm(APPI_SMS_READ_MSG_REQ).size(), 1u);
  EXPECT_EQ(Sent(PROCESS_MMI, APPI_KVRPL_SYNC_IND).size(), 1u);
  // The line waits for the phonebook's name of the sender.
  EXPECT_EQ(ReadText(2, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu)), "");
  auto q = NameRequests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].v_ListTypeOnAppi, 3);  // the card's and the fixed-dialling names
  // No record number is given, as the search goes by the phone number.
  EXPECT_EQ(q[0].v_RecordId, 0xFFFF);
  EXPECT_EQ(q[0].v_ResearchType, 1);  // by number
  EXPECT_STREQ(q[0].a_SearchedString, "+4912345");
  EXPECT_EQ(Named("Anna"),
            "\r\n+CMGR: \"REC UNREAD\",\"+4912345\",\"Anna\",\"24/12/16,01:20:30+04\"\r\nhello\r\n\r\nOK\r\n");
  Ask("AT+CSDH=1");
  Ask("AT+CMGR=2");
  ReadText(2, Record(SPM_READ, k_Sca + k_DeliverTpdu));
  // +CSDH=1 adds the address type, the first octet, protocol, coding, the service centre with its
  // type and the length, 5 septets.
  EXPECT_EQ(Named(nullptr),  // no such number: an empty name
            "\r\n+CMGR: \"REC READ\",\"+4912345\",\"\",\"24/12/16,01:20:30+04\",145,4,0,0,\"+49170000000\",145,5\r\n"
            "hello\r\n\r\nOK\r\n");
  // A stored message shows the name of its destination; a UCS2 name is converted.
  Ask("AT+CMGR=3");
  ReadText(3, Record(SPM_TO_BE_SENT, "00" + k_Submit.substr(2)));
  EXPECT_STREQ(NameRequests().back().a_SearchedString, "+46708251358");
  EXPECT_EQ(Named("\x80\x02\x00\x41\x00\x62\xFF\xFF", 2),
            "\r\n+CMGR: \"STO UNSENT\",\"+46708251358\",\"Ab\",145,17,0,0,170,\"\",129,5\r\nhello\r\n\r\nOK\r\n");
  // With a user-data header the user data goes out as hex; the list asks a name per message.
  Ask("AT+CSDH=0");
  Ask("AT+CMGL=\"ALL\"");
  // First octet 44 announces a header in the user data. The length 0C is 12 septets, 84 bits, thus
  // 11 octets: 6 of header and 5 of text. Reading the header as septets would give nonsense, so
  // all 11 go out as hex.
  EXPECT_EQ(ReadText(5, Record(SPM_READ, k_Sca + "440791942143F5000042216110020340" "0C050003010201E8329BFD06")), "");
  EXPECT_EQ(Named("Bo"), "\r\n+CMGL: 5,\"REC READ\",\"+4912345\",\"Bo\",\"24/12/16,01:20:30+04\"\r\n050003010201"
                         "E8329BFD06\r\n");
  EXPECT_EQ(Reply(APPI_SMS_READ_MSG_ERR, Cause(16, 6)), "\r\nOK\r\n");
  // Three single reads and one list message, each with one request.
  EXPECT_EQ(NameRequests().size(), 4u);
  // PDU lines have no name: nothing asked.
  Ask("AT+CMGF=0");
  Ask("AT+CMGR=2");
  EXPECT_NE(ReadPdu(2, Record(SPM_READ, k_Sca + k_DeliverTpdu)), "");
  EXPECT_EQ(NameRequests().size(), 4u);
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpSms, NameSearchFallsBackToTheCardsListAlone) {
  Ask("AT+CMGF=1");
  Ask("AT+CMGR=2");
  ReadText(2, Record(SPM_READ, k_Sca + k_DeliverTpdu));
  // A card without fixed dialling: both lists refused, the card's asked.
  EXPECT_EQ(NotReady(), "");
  auto q = NameRequests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].v_ListTypeOnAppi, 1);
  EXPECT_STREQ(q[1].a_SearchedString, "+4912345");
  EXPECT_THAT(Named("Anna"), ::testing::StartsWith("\r\n+CMGR: \"REC READ\",\"+4912345\",\"Anna\","));
  // A new message: the same in Idle; not while a command waits for the phonebook.
  Ask("AT+CNMI=1,2");
  t_spm_Sms sl;
  const Bytes r = Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu);
  spm2_5DecodeSms(r.data() + 1, SPM_RECORD_LENGTH - 1, &sl, SPM_TO_BE_READ, SPM_UD_RAW);
  t_spm_AppiReceiveMsgInd i{};
  i.v_PosInSim = 6;
  i.v_MessageStatus = SPM_TO_BE_READ;
  i.s_ServCentAdd = sl.s_ServCentAdd;
  i.u_MsgTPDU = sl.u_SmsTPDU;
  Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i));
  EXPECT_EQ(NotReady(), "");
  // Two searches for +CMGR and two for the new message.
  EXPECT_EQ(NameRequests().size(), 4u);
  EXPECT_THAT(Named("Anna"), ::testing::StartsWith("\r\n+CMT: \"+4912345\",\"Anna\","));
  Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i));
  Line("AT+CPBR=1\r");  // waits for the phonebook
  // The command now needs the phonebook, so the second search is not made: the message goes out at
  // once with an empty name, and the total rises by the first search only.
  EXPECT_THAT(NotReady(), ::testing::StartsWith("\r\n+CMT: \"+4912345\",\"\","));
  EXPECT_EQ(NameRequests().size(), 5u);
}

TEST_F(AtpSms, PhonebookNameInTheStorageBlockAnswersAtOnce) {
  u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_STORAGE);
  ASSERT_NE(p, nullptr);
  // A phonebook's name stands in the block, which is no message store. Commands that need the
  // store are refused at once instead of sending a request.
  p[0] = 'F';
  p[1] = 'D';
  // PDU-mode reads go to the card's store whatever the block holds.
  EXPECT_EQ(Ask("AT+CMGR=1"), "");
  EXPECT_EQ(ReadPdu(1, Record(SPM_FREE, "")), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(Ask("AT+CMGD=1"), "\r\n+CMS ERROR: 302\r\n");
  Ask("AT+CMGF=1");
  for (const char* line : {"AT+CMGR=1", "AT+CMGL", "AT+CMGD=1", "AT+CMSS=1"})
    EXPECT_EQ(Ask(line), "\r\n+CMS ERROR: 302\r\n") << line;
  // +CMGW shows its refusal only after the text: the store is looked at when the message is
  // complete.
  Ask("AT+CMGW");
  Output();
  Pc("hi\x1a");
  EXPECT_EQ(Output(), "\r\n+CMS ERROR: 302\r\n");
  EXPECT_TRUE(ToSpm(APPI_SMS_READ_MSG_REQ).empty());
  // The one PDU read is the +CMGR from before text mode.
  EXPECT_EQ(ToSpm(APPI_SMS_READ_MSG_PDU_REQ).size(), 1u);
  EXPECT_TRUE(ToSpm(APPI_SMS_SAVE_MSG_REQ).empty());
  EXPECT_TRUE(ToSpm(APPI_SMS_DELETE_MSG_REQ).empty());
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpSms, Delete) {
  Ask("AT+CMGD=3");
  auto d = ToSpm(APPI_SMS_DELETE_MSG_REQ);
  ASSERT_EQ(d.size(), 1u);
  // The place is one octet, behind four octets of body, as in the confirmation below.
  EXPECT_EQ(d[0].a_Msg[12], 3);
  EXPECT_EQ(d[0].a_Msg[8], 1);  // broadcasting
  EXPECT_EQ(Reply(APPI_SMS_DELETE_MSG_CNF, {0, 0, 0, 0, 3, 0, 0, 0}), "\r\nOK\r\n");
  Ask("AT+CMGD=4");
  // Cause 1 becomes 302, unlike cause 6 of the reads, which becomes 321.
  EXPECT_EQ(Reply(APPI_SMS_DELETE_MSG_ERR, Cause(16, 1)), "\r\n+CMS ERROR: 302\r\n");
  for (const char* bad : {"AT+CMGD=0", "AT+CMGD=256"}) EXPECT_EQ(Ask(bad), "\r\n+CMS ERROR: 321\r\n") << bad;
  // The requests for places 3 and 4; 0 and 256 are outside the range and are refused without
  // asking.
  EXPECT_EQ(ToSpm(APPI_SMS_DELETE_MSG_REQ).size(), 2u);
}

// ---- Write and send -------------------------------------------------------------------------------

TEST_F(AtpSms, SendPduInsertsTheStoredServiceCentre) {
  Ask("AT+CSCA=\"+49171000000\",145");
  EXPECT_EQ(Ask("AT+CMGS=19"), "\r\n> ");
  Pc(k_Submit + "\x1a");
  auto s = ToSpm(APPI_SMS_SEND_MSG_PDU_REQ);
  ASSERT_EQ(s.size(), 1u);
  const auto q = As<t_spm_AppiSendMsgPduReq>(s[0]);
  EXPECT_EQ(q.v_RestrictionCmd, 3);
  // +49171000000 in swapped pairs is 94 71 01 00 00 F0. With length and type it makes 8 octets in
  // place of the 00 typed, so 27 in all.
  const Bytes e = Hex("07919471010000F0" + k_Submit.substr(2));
  EXPECT_EQ(q.a_LengthAndMessagePdu[0], e.size());
  EXPECT_EQ(0, std::memcmp(q.a_LengthAndMessagePdu + 1, e.data(), e.size()));
  Output();
  t_spm_AppiSendMsgPduCnf c{};
  // The confirmation returns the PDU that was sent, so the request's octets are reused and only
  // the reference is changed.
  std::memcpy(c.a_LengthAndMessagePdu, q.a_LengthAndMessagePdu, SPM_PDU_MAX);
  // One length octet, 8 of SC address and the first octet of the TPDU come before the message
  // reference.
  c.a_LengthAndMessagePdu[1 + 8 + 1] = 42;  // the reference the supervisor gave
  EXPECT_EQ(Reply(APPI_SMS_SEND_MSG_PDU_CNF, After8(c)), "\r\n+CMGS: 42\r\n\r\nOK\r\n");
  Ask("AT+CMGS=19");
  Pc(k_Submit + "\x1a");
  EXPECT_EQ(Reply(APPI_SMS_SEND_MSG_PDU_ERR, Cause(16, 33)), "\r\n+CMS ERROR: 301\r\n");
  EXPECT_EQ(State(), 1);
}

// A PC may send the whole message without waiting for the prompt. The characters after the
// carriage return must go to the message text and not be read as a second command line.
TEST_F(AtpSms, PduTypedBeforeThePromptIsTheMessage) {
  Output();
  Pc("AT+CMGS=19\r" + k_Submit + "\x1a");
  EXPECT_EQ(Output(), "\r\n> ");
  const auto s = ToSpm(APPI_SMS_SEND_MSG_PDU_REQ);
  ASSERT_EQ(s.size(), 1u);
  // The collecting of text has ended with Ctrl-Z.
  EXPECT_EQ(v_atp_GetSMSMsg, 0);
  // The next line is a command again.
  Reply(APPI_SMS_SEND_MSG_PDU_ERR, Cause(16, 33));
  // The send has to be answered first; only then is the interpreter free for a new line.
  Pc("AT\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
}

TEST_F(AtpSms, BadPdusAreRefusedBeforeAnythingIsSent) {
  struct {
    const char* line;
    std::string text;
    const char* answer;
  } const ka[] = {
      {"AT+CMGS=18", k_Submit, "\r\nERROR\r\n"},  // length parameter off by one
      {"AT+CMGS=19", k_Submit.substr(0, 10) + "ZZ" + k_Submit.substr(12), "\r\nERROR\r\n"},
      {"AT+CMGS=22", k_Sca + k_DeliverTpdu, "\r\nERROR\r\n"},  // a DELIVER is not sent
      {"AT+CMGW=19,0", k_Submit, "\r\nERROR\r\n"},  // received status, SUBMIT
      {"AT+CMGW=19,5", k_Submit, "\r\nERROR\r\n"},  // PRO status
  };
  // These lines are correct in themselves, so the prompt appears and the error follows the text.
  // The ones in the next loop fail on their parameters and never get a prompt.
  for (const auto& c : ka) {
    EXPECT_EQ(Ask(c.line), "\r\n> ") << c.line;
    Pc(c.text + "\x1a");
    EXPECT_EQ(Output(), c.answer) << c.line;
  }
  for (const char* bad : {"AT+CMGS", "AT+CMGS=256", "AT+CMGS=19,1", "AT+CMGW=19,8", "AT+CMGS=\"19\""})
    EXPECT_EQ(Ask(bad), "\r\nERROR\r\n") << bad;
  // Neither sending nor saving was asked for in any of the cases.
  EXPECT_TRUE(ToSpm(APPI_SMS_SEND_MSG_PDU_REQ).empty());
  EXPECT_TRUE(ToSpm(APPI_SMS_SAVE_MSG_PDU_REQ).empty());
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpSms, WritePduWithItsStatus) {
  Ask("AT+CMGW=22,1");
  Pc(k_Sca + k_DeliverTpdu + "\x1a");
  auto w = ToSpm(APPI_SMS_SAVE_MSG_PDU_REQ);
  ASSERT_EQ(w.size(), 1u);
  const auto q = As<t_spm_AppiSaveMsgPduReq>(w[0]);
  // Place 0 leaves the choice to the supervisor, whose confirmation names the place, here 12.
  EXPECT_EQ(q.v_PosInSim, 0);
  EXPECT_EQ(q.a_StatusAndMessagePdu[0], SPM_READ);
  // Behind the status comes the SC address with its length, 7, the same layout as a record that is
  // read.
  EXPECT_EQ(q.a_StatusAndMessagePdu[1], 7);
  EXPECT_EQ(Reply(APPI_SMS_SAVE_MSG_PDU_CNF, {0, 0, 0, 0, 12, 0, 0, 0}), "\r\n+CMGW: 12\r\n\r\nOK\r\n");
  // Without a status the message counts as stored and not yet sent.
  Ask("AT+CMGW=19");  // STO UNSENT
  Pc(k_Submit + "\x1a");
  w = ToSpm(APPI_SMS_SAVE_MSG_PDU_REQ);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(As<t_spm_AppiSaveMsgPduReq>(w[1]).a_StatusAndMessagePdu[0], SPM_TO_BE_SENT);
  EXPECT_EQ(Reply(APPI_SMS_SAVE_MSG_PDU_ERR, Cause(16, 91)), "\r\n+CMS ERROR: 322\r\n");
}

TEST_F(AtpSms, SendTextInGsmOrUcs2) {
  Ask("AT+CMGF=1");
  Ask("AT+CSCA=\"+49171000000\",145");
  Ask("AT+CSMP=17,167,0,0");
  EXPECT_EQ(Ask("AT+CMGS=\"+46708251358\""), "\r\n> ");
  Pc("hello\x1a");
  auto s = ToSpm(APPI_SMS_SEND_MSG_REQ);
  ASSERT_EQ(s.size(), 1u);
  auto q = As<t_spm_AppiSendMsgReq>(s[0]);
  EXPECT_EQ(q.v_RestrictionCmd, 3);
  EXPECT_EQ(q.v_MessageStatus, SPM_TO_BE_SENT);
  EXPECT_STREQ(q.s_ServCentAdd.a_PhoneNumber, "+49171000000");
  const t_spm_SubmitMessageTPDU& m = q.u_MsgTPDU.s_Submit;
  // The reference is a filler; the supervisor gives the real one, which the confirmation brings
  // back for the +CMGS line.
  EXPECT_EQ(m.v_MsgRef, 255);
  // First octet 17 is 0x11; the message type in its lowest bits is left out here, as the TPDU's
  // kind gives it.
  EXPECT_EQ(m.v_BitFieldByte1, 0x10);
  EXPECT_STREQ(m.s_DestAdd.a_PhoneNumber, "+46708251358");
  EXPECT_EQ(m.s_DCS.v_Alphabet, 0);
  EXPECT_EQ(static_cast<u8>(m.a_UserData[0]), 5);
  // The supervisor encodes it as the PDU the PC would have given.
  t_spm_Sms sl{};
  sl.v_Status = SPM_TO_BE_SENT;
  sl.s_ServCentAdd = q.s_ServCentAdd;
  sl.u_SmsTPDU = q.u_MsgTPDU;
  u8 al_Pdu[SPM_PDU_MAX];
  ASSERT_NE(spm2_35EncodeSms(&sl, al_Pdu), 0);
  // The pieces are the SC address, first octet 11 with reference FF, the destination of 11 digits,
  // then protocol, coding, the period A7 (167 from +CSMP), 5 septets and the text.
  const Bytes e = Hex("07919471010000F0" "11FF" "0B916407281553F8" "0000A705E8329BFD06");
  ASSERT_EQ(al_Pdu[0], e.size());
  EXPECT_EQ(0, std::memcmp(al_Pdu + 1, e.data(), e.size()));
  Output();
  t_spm_AppiSendMsgCnf c{};
  c.u_MsgTPDU.s_Submit.v_MsgRef = 7;
  EXPECT_EQ(Reply(APPI_SMS_SEND_MSG_CNF, After8(c)), "\r\n+CMGS: 7\r\n\r\nOK\r\n");
  // A Cyrillic letter: UCS2, cut to 70 characters.
  Ask("AT+CMGS=\"1002\",129");
  // 91 characters are typed and 70 are kept, which the length of 140 octets below shows.
  Pc("\xD0\x96" + std::string(90, 'x') + "\x1a");
  s = ToSpm(APPI_SMS_SEND_MSG_REQ);
  ASSERT_EQ(s.size(), 2u);
  q = As<t_spm_AppiSendMsgReq>(s[1]);
  EXPECT_EQ(q.u_MsgTPDU.s_Submit.s_DCS.v_Alphabet, 2);
  EXPECT_EQ(static_cast<u8>(q.u_MsgTPDU.s_Submit.a_UserData[0]), 140);
  EXPECT_EQ(q.u_MsgTPDU.s_Submit.s_DestAdd.v_TonNpi, 129);
  // In turn: no address, a letter in it, a type without its top bit pattern for a known plan
  // accepted, and an address without quotes. All are refused before the prompt.
  for (const char* bad : {"AT+CMGS", "AT+CMGS=\"12a\"", "AT+CMGS=\"123\",128", "AT+CMGS=123"})
    EXPECT_EQ(Ask(bad), "\r\nERROR\r\n") << bad;
}

// The report bit of the first octet is 0x20, so 49 is 17 with the bit set. The four cases show
// that the handset's setting alone decides: 0x10 when off, even with 49, and 0x30 when on, even
// with 17.
TEST_F(AtpSms, StatusReportRequestFollowsTheHandsetsSetting) {
  Ask("AT+CMGF=1");
  u8* pl_Settings = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_SETTINGS_3);
  ASSERT_NE(pl_Settings, nullptr);
  // fo with and without its own SRR bit; the handset's delivery-report setting off and on.
  struct {
    const char* csmp;
    bool report;
    u8 fo;
  } const ka[] = {{"AT+CSMP=17,167,0,0", false, 0x10},
                  {"AT+CSMP=49,167,0,0", false, 0x10},
                  {"AT+CSMP=17,167,0,0", true, 0x30},
                  {"AT+CSMP=49,167,0,0", true, 0x30}};
  for (const auto& c : ka) {
    ASSERT_EQ(Ask(c.csmp), "\r\nOK\r\n") << c.csmp;
    // The setting is changed in the RAM image directly, and the other bits of the octet are kept.
    pl_Settings[0] = static_cast<u8>(c.report ? pl_Settings[0] | 0x20 : pl_Settings[0] & ~0x20);  // bit 29
    Ask("AT+CMGS=\"1002\"");
    Pc("hi\x1a");
    const auto s = ToSpm(APPI_SMS_SEND_MSG_REQ);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(As<t_spm_AppiSendMsgReq>(s.back()).u_MsgTPDU.s_Submit.v_BitFieldByte1, c.fo) << c.csmp << c.report;
    // A refused send frees the interpreter for the next case.
    Reply(APPI_SMS_SEND_MSG_ERR, Cause(16, 1));
  }
}

TEST_F(AtpSms, WriteTextAndResendFromStorage) {
  Ask("AT+CMGF=1");
  Ask("AT+CMGW=\"+4912345\",145,\"REC READ\"");
  Pc("hello\x1a");
  auto w = ToSpm(APPI_SMS_SAVE_MSG_REQ);
  ASSERT_EQ(w.size(), 1u);
  const auto q = As<t_spm_AppiSaveMsgReq>(w[0]);
  EXPECT_EQ(q.v_MessageStatus, SPM_READ);
  EXPECT_STREQ(q.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "+4912345");
  EXPECT_EQ(Reply(APPI_SMS_SAVE_MSG_CNF, {0, 0, 0, 0, 6, 0, 0, 0}), "\r\n+CMGW: 6\r\n\r\nOK\r\n");
  // "PRO READ" is a known status, so the prompt appears and the refusal comes after the text.
  // "ALL" is no status of a single message and fails at once.
  EXPECT_EQ(Ask("AT+CMGW=\"1\",129,\"PRO READ\""), "\r\n> ");
  Pc("x\x1a");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  EXPECT_EQ(Ask("AT+CMGW=\"1\",129,\"ALL\""), "\r\nERROR\r\n");
  EXPECT_EQ(ToSpm(APPI_SMS_SAVE_MSG_REQ).size(), 1u);

  // +CMSS reads the stored message, sends it to the new address and marks it sent.
  Ask("AT+CMSS=3,\"+3312\",145");
  ASSERT_EQ(ToSpm(APPI_SMS_READ_MSG_REQ).size(), 1u);
  // The read only fetches the message; nothing is written for the PC yet.
  EXPECT_EQ(ReadText(3, Record(SPM_TO_BE_SENT, "00" + k_Submit.substr(2))), "");
  auto s = ToSpm(APPI_SMS_SEND_MSG_REQ);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_STREQ(As<t_spm_AppiSendMsgReq>(s[0]).u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "+3312");
  t_spm_AppiSendMsgCnf c{};
  c.u_MsgTPDU.s_Submit.v_MsgRef = 9;
  // The message is sent, but the answer waits until its new status is saved. The reference 9 has
  // to be kept over that second exchange.
  EXPECT_EQ(Reply(APPI_SMS_SEND_MSG_CNF, After8(c)), "");
  w = ToSpm(APPI_SMS_SAVE_MSG_REQ);
  ASSERT_EQ(w.size(), 2u);
  // The same place is given again, so the stored message is replaced and no copy is made.
  EXPECT_EQ(As<t_spm_AppiSaveMsgReq>(w[1]).v_PosInSim, 3);
  EXPECT_EQ(As<t_spm_AppiSaveMsgReq>(w[1]).v_MessageStatus, SPM_SENT);
  EXPECT_EQ(Reply(APPI_SMS_SAVE_MSG_CNF, {0, 0, 0, 0, 3, 0, 0, 0}), "\r\n+CMSS: 9\r\n\r\nOK\r\n");
  // Only stored messages are sent again.
  Ask("AT+CMSS=4");
  // A received message has a sender and no destination, so it is refused after the read and before
  // any sending.
  EXPECT_EQ(ReadText(4, Record(SPM_READ, k_Sca + k_DeliverTpdu)), "\r\n+CMS ERROR: 302\r\n");
  EXPECT_EQ(ToSpm(APPI_SMS_SEND_MSG_REQ).size(), 1u);
}

// ---- New messages -------------------------------------------------------------------------------------

TEST_F(AtpSms, NewMessageIndications) {
  const auto Ind = [](u8 vp_Pos, const std::string& vp_Pdu) {
    t_spm_AppiReceiveMsgPduInd i{};
    i.v_PosInSim = vp_Pos;
    const Bytes b = Hex(vp_Pdu);
    i.a_LengthAndMessagePdu[0] = static_cast<u8>(b.size());
    std::memcpy(i.a_LengthAndMessagePdu + 1, b.data(), b.size());
    return Reply(APPI_SMS_RECEIVE_MSG_PDU_IND, After8(i));
  };
  const std::string vl_Msg = k_Sca + k_DeliverTpdu;
  EXPECT_EQ(Ind(3, vl_Msg), "");  // +CNMI mode 0
  Ask("AT+CNMI=1,1");
  EXPECT_EQ(Ind(3, vl_Msg), "\r\n+CMTI: \"SM\",3\r\n");
  Ask("AT+CNMI=1,2");
  EXPECT_EQ(Ind(4, vl_Msg), "\r\n+CMT: ,22\r\n" + vl_Msg + "\r\n");
  // Class 2 (DCS 0x12) is stored and indicated by place.
  std::string vl_Class2 = vl_Msg;
  // The coding octet is the ninth of the TPDU, 16 hex digits after its start.
  vl_Class2.replace(k_Sca.size() + 16, 2, "12");
  EXPECT_EQ(Ind(5, vl_Class2), "\r\n+CMTI: \"SM\",5\r\n");
  EXPECT_EQ(Ind(0, vl_Class2), "");  // not stored: no place to tell
  // Text mode takes the decoded indication only.
  Ask("AT+CMGF=1");
  // The supervisor may report a message in both forms; each mode uses one of them, so the message
  // is not shown twice.
  EXPECT_EQ(Ind(6, vl_Msg), "");
  t_spm_Sms s;
  const Bytes r = Record(SPM_TO_BE_READ, vl_Msg);
  spm2_5DecodeSms(r.data() + 1, SPM_RECORD_LENGTH - 1, &s, SPM_TO_BE_READ, SPM_UD_RAW);
  t_spm_AppiReceiveMsgInd i{};
  i.v_PosInSim = 6;
  i.v_MessageStatus = SPM_TO_BE_READ;
  i.s_ServCentAdd = s.s_ServCentAdd;
  i.u_MsgTPDU = s.u_SmsTPDU;
  EXPECT_EQ(Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i)), "");  // the sender's name first
  ASSERT_EQ(NameRequests().size(), 1u);
  EXPECT_EQ(Named("Anna"), "\r\n+CMT: \"+4912345\",\"Anna\",\"24/12/16,01:20:30+04\"\r\nhello\r\n");
  EXPECT_EQ(State(), 1);
  // A second message while the name is asked: the first goes out without
  // its name, neither is lost, and the late answer shows nothing.
  EXPECT_EQ(Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i)), "");
  const std::string vl_Line = "\r\n+CMT: \"+4912345\",\"\",\"24/12/16,01:20:30+04\"\r\nhello\r\n";
  // A search is still open, so the second message starts none of its own: it goes out directly
  // behind the first, also without a name.
  EXPECT_EQ(Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i)), vl_Line + vl_Line);
  EXPECT_EQ(Named("Anna"), "");
  // One request for the first message and one for the pair.
  EXPECT_EQ(NameRequests().size(), 2u);
  // A command's own phonebook read after the message's lookup is still its own.
  EXPECT_EQ(Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i)), "");
  Line("AT+CPBR=1\r");
  // The command was typed while the message's search was open. The refusal belongs to that search
  // and releases the message; it must not end +CPBR, which then goes on with its own request.
  EXPECT_EQ(Named(nullptr), vl_Line);
  ASSERT_EQ(Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).size(), 1u);
}

TEST_F(AtpSms, MessagesInDataModeFollowTheEscapeOrNoCarrier) {
  const std::string vl_Msg = k_Sca + k_DeliverTpdu;
  Ask("AT+CNMI=2,1");
  DataCall();
  EXPECT_EQ(NewMessage(3, vl_Msg), "");
  // The line would corrupt the data of the call, so it is held and comes after the OK of the
  // escape.
  EXPECT_EQ(Escape(), "\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n");
  EXPECT_EQ(Ask("ATO"), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(NewMessage(4, vl_Msg), "");
  // There is room for one message: the one from place 5 replaces the one from place 4, as the
  // output after the disconnection shows.
  EXPECT_EQ(NewMessage(5, vl_Msg), "");  // the last one is kept
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CauseSelect = 67;
  d.v_Cause = 16;
  d.v_CallId = 1;
  To53(PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND, After8(d));
  // The end of the call releases the held message too, behind NO CARRIER.
  EXPECT_EQ(Output(), "\r\nNO CARRIER\r\n\r\n+CMTI: \"SM\",5\r\n");
  EXPECT_EQ(State(), 1);
  // +CNMI mode 1 drops what comes in data mode.
  Ask("AT+CNMI=1,1");
  DataCall();
  EXPECT_EQ(NewMessage(6, vl_Msg), "");
  EXPECT_EQ(Escape(), "\r\nOK\r\n");
}

TEST_F(AtpSms, TextMessageInDataModeFollowsTheEscapeWithItsName) {
  Ask("AT+CMGF=1;+CNMI=2,2");
  DataCall();
  t_spm_Sms sl;
  const Bytes r = Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu);
  spm2_5DecodeSms(r.data() + 1, SPM_RECORD_LENGTH - 1, &sl, SPM_TO_BE_READ, SPM_UD_RAW);
  t_spm_AppiReceiveMsgInd i{};
  i.v_MessageStatus = SPM_TO_BE_READ;
  i.s_ServCentAdd = sl.s_ServCentAdd;
  i.u_MsgTPDU = sl.u_SmsTPDU;
  EXPECT_EQ(Reply(APPI_SMS_RECEIVE_MSG_IND, After8(i)), "");
  // Asking for the name is put off together with the message.
  EXPECT_TRUE(NameRequests().empty());  // nothing asked during the session
  // The escape starts the search, so the OK comes alone and the message follows with the answer.
  EXPECT_EQ(Escape(), "\r\nOK\r\n");
  ASSERT_EQ(NameRequests().size(), 1u);
  EXPECT_EQ(Named("Anna"), "\r\n+CMT: \"+4912345\",\"Anna\",\"24/12/16,01:20:30+04\"\r\nhello\r\n");
  EXPECT_EQ(State(), 1);
}

// A page: serial 0x4010, message 50, DCS 0x0F (GSM), page 1 of 1, "hello"
// then the carriage returns that fill it.
TEST_F(AtpSms, CellBroadcastPages) {
  Bytes page(SPB_PAGE, 0);
  // Serial 0x4010 is printed as 16400, 0x0032 as 50 and 0x0F as 15; 0x11 holds page 1 and 1 page
  // in its two halves. The last five octets are the packed text.
  const u8 ka_Head[] = {0x40, 0x10, 0x00, 0x32, 0x0F, 0x11, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
  std::memcpy(page.data(), ka_Head, sizeof ka_Head);
  // Septets 5.. are CR (0x0D), packed after "hello".
  for (u32 k = 5; k < 93; ++k) {
    // Septet k starts at bit 7k of the text, which begins at octet 6. For k = 5 that is bit 35:
    // octet 10, shifted by 3, so 06 becomes 6E.
    const u32 b = 7 * k;
    page[6 + b / 8] = static_cast<u8>(page[6 + b / 8] | 0x0D << (b % 8));
    // A septet shifted by more than one bit runs over into the next octet, which receives the
    // upper bits. The last, k = 92, ends in octet 87 of the 88.
    if (b % 8 > 1 && 6 + b / 8 + 1 < SPB_PAGE) page[6 + b / 8 + 1] = static_cast<u8>(0x0D >> (8 - b % 8));
  }
  // Both forms of the indication are sent in each mode. The decoded one is empty, so the text
  // shown later can come from the page's octets only.
  const auto Page = [&page] {
    t_spb_AppiReceiveMsgInd t{};
    To53(PROCESS_SPB, APPI_CB_RECEIVE_MSG_IND, After8(t));
    t_spb_AppiReceiveMsgPduInd u{};
    u.a_LengthAndMessagePdu[0] = SPB_PAGE;
    std::memcpy(u.a_LengthAndMessagePdu + 1, page.data(), SPB_PAGE);
    To53(PROCESS_SPB, APPI_CB_RECEIVE_MSG_PDU_IND, After8(u));
    return Output();
  };
  EXPECT_EQ(Page(), "");  // +CNMI bm 0
  Ask("AT+CNMI=1,0,2");
  std::string vl_Hex(2 * SPB_PAGE, ' ');
  // The terminator falls on the string's own closing zero, so room for the digits alone is enough.
  atp6_69BinaryToHexString(vl_Hex.data(), page.data(), SPB_PAGE);
  EXPECT_EQ(Page(), "\r\n+CBM: 88\r\n" + vl_Hex + "\r\n");
  Ask("AT+CMGF=1");
  // The fill characters at the end of the page are left out of the text.
  EXPECT_EQ(Page(), "\r\n+CBM: 16400,50,15,1,1\r\nhello\r\n");
  // Held in data mode (+CNMI mode 2), sent after the escape.
  Ask("AT+CNMI=2,0,2");
  DataCall();
  EXPECT_EQ(Page(), "");
  EXPECT_EQ(Escape(), "\r\nOK\r\n\r\n+CBM: 16400,50,15,1,1\r\nhello\r\n");
}

// The PDUs +CMGR prints and the ones sent for the PC, read by tshark in an
// RP-DATA (to the phone for a DELIVER, from it for a SUBMIT): decoded
// without a malformed mark, with their text.
TEST_F(AtpSms, DissectorReadsThePdusAsShownAndSent) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap missing";
  std::vector<Bytes> rps;
  // Wraps an SC address and TPDU into the transport message that the dissector expects. The number
  // of messages so far serves as the reference, so the three differ.
  const auto Rp = [&rps](const u8* pp_Pdu, size_t n) {
    // {SC address length, SC address, TPDU}
    const u8 vl_Sca = pp_Pdu[0];
    const u8* t = pp_Pdu + 1 + vl_Sca;
    // The two lowest bits of the first octet give the kind: 0 is a DELIVER, which travels to the
    // phone.
    const bool vl_Deliver = (t[0] & 3) == 0;
    Bytes rp = {static_cast<u8>(vl_Deliver ? 0x01 : 0x00), static_cast<u8>(rps.size())};
    const Bytes sca(pp_Pdu, pp_Pdu + 1 + vl_Sca);
    // Originator comes before destination. For a message to the phone the service centre is the
    // originator and the destination is empty, as a single 0; from the phone it is the other way
    // round.
    if (vl_Deliver) {
      rp.insert(rp.end(), sca.begin(), sca.end());
      rp.push_back(0);
    } else {
      rp.push_back(0);
      rp.insert(rp.end(), sca.begin(), sca.end());
    }
    rp.push_back(static_cast<u8>(n - 1 - vl_Sca));
    rp.insert(rp.end(), t, pp_Pdu + n);
    rps.push_back(rp);
  };
  // +CMGR's hex line in PDU mode.
  Ask("AT+CMGR=1");
  const std::string a = ReadPdu(1, Record(SPM_TO_BE_READ, k_Sca + k_DeliverTpdu));
  // The search starts behind the opening line break and finds the end of the header line; the hex
  // runs from there to the next line break.
  const size_t b = a.find("\r\n", 3) + 2;
  const Bytes shown = Hex(a.substr(b, a.find("\r\n", b) - b));
  Rp(shown.data(), shown.size());
  // A PC PDU completed with the stored service centre.
  const u8 ka_Stored[ATP_SCA_SIZE] = {0x07, 0x91, 0x94, 0x71, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF};
  u8 p[SPM_PDU_MAX];
  ASSERT_EQ(atp6_BuildPduFromPc(k_Submit.data(), static_cast<u16>(k_Submit.size()), 19, ka_Stored, p), SPM_PDU_SUBMIT);
  // The length octet in front belongs to the interface with the supervisor and is left out.
  Rp(p + 1, p[0]);
  // A text-mode send in UCS2, as the supervisor encodes it.
  Ask("AT+CMGF=1");
  Ask("AT+CSMP=17,167,0,0");
  Ask("AT+CMGS=\"+4912345\"");
  Pc("\xD0\x96\xD0\xB4\x1a");
  const auto q = As<t_spm_AppiSendMsgReq>(ToSpm(APPI_SMS_SEND_MSG_REQ).at(0));
  t_spm_Sms sl{};
  sl.v_Status = SPM_TO_BE_SENT;
  // No +CSCA is given in this test, so the service centre is filled in here before encoding.
  std::strcpy(sl.s_ServCentAdd.a_PhoneNumber, "+49171010000");
  sl.s_ServCentAdd.v_TonNpi = 145;
  sl.u_SmsTPDU = q.u_MsgTPDU;
  ASSERT_NE(spm2_35EncodeSms(&sl, p), 0);
  Rp(p + 1, p[0]);
  // Reassembly is off, so each message is dissected by itself. The frames come back in the order
  // of the Rp calls.
  const std::vector<std::string> f =
      fixture_SplitFrames(fixture_DissectUserFrames("gsm_a_rp", rps, "-o gsm_sms.reassemble:FALSE"));
  ASSERT_EQ(f.size(), 3u);
  for (const std::string& t : f) EXPECT_EQ(t.find("Malformed"), std::string::npos) << t;
  EXPECT_NE(f[0].find("SMS-DELIVER"), std::string::npos) << f[0];
  EXPECT_NE(f[0].find("hello"), std::string::npos) << f[0];
  EXPECT_NE(f[1].find("SMS-SUBMIT"), std::string::npos) << f[1];
  EXPECT_NE(f[1].find("hello"), std::string::npos) << f[1];
  EXPECT_NE(f[2].find("\xD0\x96\xD0\xB4"), std::string::npos) << f[2];
}
