// Settings, profiles and identification through the interpreter; the read
// and test responses and the formatting functions; the converters between
// the phone's texts and the PC's character set.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "din7idle.h"
#include "dmn.h"
#include "hfda.h"
#include "hfdtest.h"
#include "rtktest.h"
#include "rtktestcore.h"
#include "spc.h"

namespace {

using atptest::AtpTest;

// Fixture for commands that are answered without the MMI's help. Ask gives the PC's side of a
// command, while Profile and Block read the RAM image directly, so a test can check the stored
// value as well as the answer.
class AtpSettings : public AtpTest {
 protected:
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // The active profile as one big-endian word, so that the ATP_BIT and ATP_SHIFT positions count
  // from its lowest bit.
  static u32 Profile() { return rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE)); }
  // Returns a copy, so a result taken before a command does not change when the block is written
  // later.
  static std::vector<u8> Block(u16 vp_Block, u8 n) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
    return std::vector<u8>(p, p + n);
  }
  static std::vector<std::vector<u8>> FlowRequests() {
    // Picks the flow control requests out of the status requests to the medium. Octets 8, 9 and 10
    // of the message are the transaction, the kind of status and its value.
    std::vector<std::vector<u8>> v;
    for (const atptest::Seen& s : Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ))
      if (s.a_Msg[9] == ATP_MIS_SELECT_FLOW_CONTROL) v.push_back({s.a_Msg[8], s.a_Msg[9], s.a_Msg[10]});
    return v;
  }
};

// Plain ERROR is what a refused command gives while +CMEE is 0. A test that sets another level has
// to expect the numbered form instead.
const std::string OK = "\r\nOK\r\n", ERR = "\r\nERROR\r\n";

// ---- Read and test responses --------------------------------------------------------

TEST_F(AtpSettings, ReadAndTestResponsesAsTabled) {
  // The rows run in one session and build on each other: ATS7=60 changes the register that ATS7?
  // reads next, and ATS? then reads register 7 because it was the last one named.
  struct Case {
    const char* line;
    std::string answer;
  };
  const Case cases[] = {
      {"AT+CMEE=?", "\r\n+CMEE: (0-2)\r\n" + OK},
      {"AT+CMEE?", "\r\n+CMEE: 0\r\n" + OK},
      {"ATS2?", "\r\n043\r\n" + OK},
      {"ATS7=60", OK},
      {"ATS7?", "\r\n060\r\n" + OK},
      {"ATS?", "\r\n060\r\n" + OK},  // the last register named
      {"ATS3?", "\r\n013\r\n" + OK},
      {"ATS1?", "\r\n000\r\n" + OK},
      {"AT#CLS=?", "\r\n#CLS: (0)\r\n" + OK},
      {"AT+FCLASS?", "\r\n+FCLASS: 0\r\n" + OK},
      {"AT+CMGL=?", "\r\n+CMGL: (0-4)\r\n" + OK},
      {"AT+CBST?", "\r\n+CBST: 7,0,1\r\n" + OK},  // the default data bearer
      {"AT+CBST=?", "\r\n+CBST: (0,4,7,68,71),(0),(0,1)\r\n" + OK},
      {"AT+CRLP=?", "\r\n+CRLP: (0-61),(0-61),(44-255),(1-255),(0)\r\n" + OK},
      {"AT+IPR=?", "\r\n+IPR: (2400,4800,9600,19200)\r\n" + OK},
      {"AT+IPR?", "\r\n+IPR: 0\r\n" + OK},
      {"AT+FRH=?", "\r\n+FRH: 3\r\n" + OK},
      {"AT+FTM?", "\r\n+FTM: 96\r\n" + OK},
      {"AT+CSTA?", "\r\n+CSTA: 129\r\n" + OK},
      {"AT+CR=?", "\r\n+CR: (0,1)\r\n" + OK},
      {"AT+ICF?", "\r\n+ICF: 3,3\r\n" + OK},
      {"AT+IFC?", "\r\n+IFC: 0,0\r\n" + OK},
      {"AT+IFC=?", "\r\n+IFC: (0,1),(0-1)\r\n" + OK},
      {"AT+CIND=?", "\r\n+CIND: (\"battchg\",(0-5)),(\"signal\",(0-4))\r\n" + OK},
      {"AT+CMER?", "\r\n+CMER: 0,0,0,0,0\r\n" + OK},
      {"AT+CSCS=?", "\r\n+CSCS: (\"GSM\")\r\n" + OK},
      {"AT+CSCS?", "\r\n+CSCS: \"GSM\"\r\n" + OK},
      {"AT+CNMI?", "\r\n+CNMI: 0,0,0,0,0\r\n" + OK},
      {"AT+CSQ=?", "\r\n+CSQ: (0-31,99),(99)\r\n" + OK},
      {"AT+CPROT=?", "\r\n+CPROT: 0,\r\n" + OK},
      {"AT+CSMS?", "\r\n+CSMS: 0,1,1,1\r\n" + OK},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.line), c.answer) << c.line;
}

TEST_F(AtpSettings, ResponsesFollowTheBlocks) {
  // +CBST from the bearer fields: rate 3, transfer 2 -> speed 4; rate 5,
  // transfer 5 -> 0; transfer 1 -> 68 / 71; rate 4 -> ERROR.
  struct Case {
    u32 rate, trans, mode, sync, ce;
    const char* answer;
  };
  // The second value of the answer is twice the mode, plus one when sync is 0: mode 1 with sync 1
  // gives 2, mode 1 with sync 0 gives 3. The third value is the ce field unchanged.
  const Case cases[] = {{3, 2, 0, 1, 0, "\r\n+CBST: 4,0,0\r\n"},  {5, 5, 0, 0, 1, "\r\n+CBST: 0,1,1\r\n"},
                        {5, 2, 1, 1, 1, "\r\n+CBST: 7,2,1\r\n"},  {3, 1, 1, 0, 2, "\r\n+CBST: 68,3,2\r\n"},
                        {5, 1, 0, 1, 0, "\r\n+CBST: 71,0,0\r\n"}};
  for (const Case& c : cases) {
    atp_SetField(ATP_BLOCK_BITS, 19, 4, c.rate);
    atp_SetField(ATP_BLOCK_BITS, 14, 3, c.trans);
    atp_SetField(ATP_BLOCK_BITS, 17, 1, c.mode);
    atp_SetField(ATP_BLOCK_BITS, 18, 1, c.sync);
    atp_SetField(ATP_BLOCK_BITS, 12, 2, c.ce);
    EXPECT_EQ(Ask("AT+CBST?"), std::string(c.answer) + OK) << c.answer;
  }
  // This rate has no matching speed, so the whole answer becomes ERROR rather than a line with a
  // made-up value.
  atp_SetField(ATP_BLOCK_BITS, 19, 4, 4);
  EXPECT_EQ(Ask("AT+CBST?"), ERR);
  // Text mode lists the statuses; the CNMI fields.
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1, 1);
  EXPECT_EQ(Ask("AT+CMGL=?"), "\r\n+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")\r\n" + OK);
  atp_SetField(0x1103, 7, 9, 0x1A5);  // 11 01 00 10 1
  EXPECT_EQ(Ask("AT+CNMI?"), "\r\n+CNMI: 3,1,0,2,1\r\n" + OK);
  // A +CSCS value outside the named sets has no name.
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2, 2);
  EXPECT_EQ(Ask("AT+CSCS?"), ERR);
  // +CPMS=?: the selected storage three times (a block never written is the
  // SIM); another name: the bare header.
  hfd2_31SaveBlockNameInRamImage(0x110C, reinterpret_cast<const u8*>("\0\0"));
  EXPECT_EQ(Ask("AT+CPMS=?"), "\r\n+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n" + OK);
  hfd2_31SaveBlockNameInRamImage(0x110C, reinterpret_cast<const u8*>("SM"));
  EXPECT_EQ(Ask("AT+CPMS=?"), "\r\n+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n" + OK);
  hfd2_31SaveBlockNameInRamImage(0x110C, reinterpret_cast<const u8*>("ME"));
  EXPECT_EQ(Ask("AT+CPMS=?"), "\r\n+CPMS: (\"ME\"),(\"ME\"),(\"ME\")\r\n" + OK);
  hfd2_31SaveBlockNameInRamImage(0x110C, reinterpret_cast<const u8*>("FD"));
  EXPECT_EQ(Ask("AT+CPMS=?"), "\r\n+CPMS: \r\n" + OK);
  // +CSCA: the BCD number and its type.
  const u8 sca[ATP_SCA_SIZE] = {5, 0x91, 0x44, 0x77, 0x58, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The length 5 counts the type octet and four number octets. 0x91 is 145 and puts the plus sign
  // in front. Each number octet holds its first digit in the low half, so 0x58 reads 85 and 0x10
  // reads 01, giving +44778501; the 0xFF filling is not read.
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_SCA, sca);
  EXPECT_EQ(Ask("AT+CSCA?"), "\r\n+CSCA: \"+44778501\",145\r\n" + OK);
  // Numeric mode: no S3 S4 before the header.
  EXPECT_EQ(Ask("ATV0"), "0\r");
  // In numeric mode the CR LF in front of the line goes away, but the one behind it stays, and the
  // result code is 0 with a CR only.
  EXPECT_EQ(Ask("AT+CMEE=?"), "+CMEE: (0-2)\r\n0\r");
  EXPECT_EQ(Ask("ATS2?"), "043\r\n0\r");
}

TEST_F(AtpSettings, FormattingFunctions) {
  // No command has been parsed here, so the current command and its name are set by hand; the
  // header "+CMEE: " is made from them.
  s_atp_CurrentCommandInfo.v_CurrentCommand = 58;
  std::strcpy(s_atp_CurrentCommandInfo.a_Command, "CMEE");
  u16 n = atp3_214FillExtendedCmdResult(0);
  // Each function writes at the offset it is given and returns the next free one, so the calls
  // chain through n. A first argument of 0 gives a range, (0-2); a 1 gives a list, (1,5,9).
  n = atp3_203FillBracketedList(0, n, {0, 2});
  n = atp3_203FillBracketedList(1, n, {1, 5, 9});
  n = atp3_216FillParameterList(n, 3, 6);
  // 4000000000 is above the largest signed 32-bit number, so a signed conversion would show up as
  // a minus sign.
  n = atp3_211FillIntegerAndComa(4000000000u, n);
  n = atp3_207FillIntegerList(n, {7, 0, 12});
  // The first argument is the width: 7 in three places becomes 007. 345 does not fit two places
  // and returns n unchanged, so 1234 follows 007 directly.
  n = atp5_115FormatString(3, 7, n);
  n = atp5_115FormatString(2, 345, n);  // too large: nothing written
  n = atp5_115FormatString(4, 1234, n);
  EXPECT_EQ(std::string(a_atp_Result, n), "\r\n+CMEE: (0-2)(1,5,9)(3,4,5,6)4000000000,7,0,120071234");
  n = atp3_201IntegerToAscii(0, 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(a_atp_Result[1], 0);
  // A phone text quoted in the PC's set (GSM: the at sign written as 0).
  n = atp3_213ConvertMEToTEWithComa(0, reinterpret_cast<const u8*>("a\x80" "b"), 255);
  EXPECT_EQ(std::string(a_atp_Result, n), std::string("\"a\0b\",", 6));
}

TEST_F(AtpSettings, ResponsesStopAtTheEndOfTheBufferAndAnswerError) {
  // A long name written near the end: cut before the last byte, ERROR.
  std::string name(300, 'x');
  // Starting 100 octets before the end, a text of 300 cannot fit. It is cut so that the last octet
  // of the buffer stays 0, and v_atp_ResultCut remembers the loss.
  u16 n = atp3_212ConvertMEToTE(ATP_RESULT_SIZE - 100, reinterpret_cast<const u8*>(name.c_str()), 255);
  EXPECT_LE(n, ATP_RESULT_SIZE - 1);
  EXPECT_EQ(a_atp_Result[ATP_RESULT_SIZE - 1], 0);
  EXPECT_EQ(v_atp_ResultCut, 1);
  // Sending a cut result returns ATP_ERROR and clears the flag, so the next answer starts fresh.
  EXPECT_EQ(atp3_231CrlfSendString(n), ATP_ERROR);
  EXPECT_EQ(v_atp_ResultCut, 0);
  // The same from a UCS2 record, and with no room at all.
  std::vector<u8> rec = {200};
  // 200 characters of two octets each, the number that the count in front announces. The cut has
  // to work for this format too, with only 50 octets left.
  for (int k = 0; k < 200; ++k) rec.insert(rec.end(), {0x01, 0x59});
  n = atp3_212ConvertMEToTE(ATP_RESULT_SIZE - 50, rec.data(), DMN_UCS2);
  EXPECT_LE(n, ATP_RESULT_SIZE - 1);
  EXPECT_EQ(v_atp_ResultCut, 1);
  // No send follows here, so the test clears the flag itself before the next check.
  v_atp_ResultCut = 0;
  char out[4] = {'z', 'z', 'z', 'z'};
  // With a size of 0 not even the terminating zero may be written: the start is returned, the
  // first octet stays as it was, and the loss is flagged.
  EXPECT_EQ(atp1_134CharSetConvertMEtoTE(out, reinterpret_cast<const u8*>("abc"), 255, 0), out);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(v_atp_ResultCut, 1);
  v_atp_ResultCut = 0;
  Run();
  Output();
}

// ---- Converters of the interpreter ------------------------------------------------------

TEST_F(AtpSettings, PhoneTextsReachThePcInItsSet) {
  struct Case {
    std::vector<u8> record;  // a UCS2 record: count, characters
    std::string out;
  };
  // é has a GSM code, 0x05. The r with a caron and the í have none and become plain letters. The
  // at sign becomes 0, and the euro sign is replaced by a question mark.
  const Case cases[] = {
      {{1, 0x00, 0xE9}, "\x05"},
      {{2, 0x01, 0x59, 0x00, 0xED}, "ri"},
      {{2, 0x00, 0x40, 0x20, 0xAC}, std::string("\0?", 2)},
      {{0}, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    std::memset(out, 'z', sizeof out);
    char* end = atp1_134CharSetConvertMEtoTE(out, c.record.data(), DMN_UCS2, sizeof out);
    // Taken up to the returned end, since a converted at sign is a zero octet and would cut a C
    // string short.
    EXPECT_EQ(std::string(out, end), c.out);
    if (!c.out.empty()) {
      EXPECT_EQ(*end, 0);
    }
  }
  // A GSM text with an extension character (the phone's single code) gets
  // its escape sequence.
  char out[16];
  char* end = atp1_134CharSetConvertMEtoTE(out, reinterpret_cast<const u8*>("A"), 0, sizeof out);
  EXPECT_EQ(std::string(out, end), "A");
  // A NUL-ended text in the PC's UCS2: whole characters before the first
  // zero byte, never read past it.
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2, 2);
  const u8 odd[] = {0x01, 0x59, 0x4E, 0x00};
  // 0x4E00 is a character whose second octet is 0. That zero ends the text, and the 0x4E left
  // alone is dropped, so just 0x0159 goes out.
  end = atp1_134CharSetConvertMEtoTE(out, odd, 255, sizeof out);
  EXPECT_EQ(std::string(out, end), "\x01\x59");
}

TEST_F(AtpSettings, PcTextsReachThePhone) {
  u8 out[64];
  // Starts at a value outside the expected formats, so a call that forgot to set it would be
  // noticed.
  u8 format = 99;
  // GSM set: copied to the phone's codes (the alphabet's 0 is the at sign).
  const u8 gsm[] = {'a', 0x00, 'b'};
  // The length is passed explicitly because the text contains a zero octet. On the phone's side
  // that character becomes 0x80, which lets the result be a zero-ended string.
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, gsm, 3, ATP_PURPOSE_PHONEBOOK, sizeof out), ATP_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "a\x80" "b");
  EXPECT_EQ(format, DMN_GSM);
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, gsm, 3, ATP_PURPOSE_SMS, sizeof out), ATP_OK);
  EXPECT_EQ(format, DMN_FORMAT_NONE);
  // Three characters and the terminating zero need four octets, so a buffer of three is refused.
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, gsm, 3, ATP_PURPOSE_SMS, 3), ATP_ERROR);
  // UCS2 set: a search name exactly in GSM becomes GSM; else it stays a
  // counted UCS2 string; an SMS text is approximated.
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2, 2);
  const u8 exact[] = {0x00, 0x40, 0x00, 0xE9};
  // For UCS2 the length counts characters, not octets: 2 for these four octets.
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, exact, 2, ATP_PURPOSE_PHONEBOOK, sizeof out), ATP_OK);
  EXPECT_EQ(format, DMN_GSM);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "\x80\x05");
  const u8 approx[] = {0x01, 0x59, 0x00, 0x61};
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, approx, 2, ATP_PURPOSE_PHONEBOOK, sizeof out), ATP_OK);
  EXPECT_EQ(format, DMN_UCS2);
  // The octets 0 and 2 stand ahead of the two characters, and a single zero octet closes the
  // string.
  EXPECT_EQ(std::vector<u8>(out, out + 7), (std::vector<u8>{0, 2, 0x01, 0x59, 0x00, 0x61, 0}));
  // The same text for the SMS purpose gives up the accent instead of the format: 0x0159 becomes r,
  // and the result is GSM.
  EXPECT_EQ(atp1_135CharSetConvertTEtoME(out, &format, approx, 2, ATP_PURPOSE_SMS, sizeof out), ATP_OK);
  EXPECT_EQ(format, DMN_GSM);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "ra");
  // A value outside 0-2 is reported and taken as GSM.
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2, 3);
  EXPECT_EQ(atp1_142GetUpvCharSet(), DMN_GSM);
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, ATP_GD_CHARSET));
}

// ---- Settings ----------------------------------------------------------------------------

TEST_F(AtpSettings, SettingsAcceptTheirValuesAndLeaveTheBlockOnError) {
  struct Case {
    const char* line;
    bool ok;
    u8 shift, bits;
    u32 value;  // the field afterwards
  };
  // The rows build on each other. A refused row expects the value left by the row before it, as
  // ATE2 after ATE1 and ATX5 after ATX3. A command with no number counts as 0, so ATE switches the
  // echo off.
  const Case cases[] = {
      {"ATE0", true, ATP_BIT_ECHO, 1, 0},     {"ATE", true, ATP_BIT_ECHO, 1, 0},
      {"ATE1", true, ATP_BIT_ECHO, 1, 1},     {"ATE2", false, ATP_BIT_ECHO, 1, 1},
      {"ATX3", true, ATP_SHIFT_X, 3, 3},      {"ATX5", false, ATP_SHIFT_X, 3, 3},
      {"ATX", true, ATP_SHIFT_X, 3, 0},       {"AT&C0", true, ATP_BIT_DCD, 1, 0},
      {"AT&C2", false, ATP_BIT_DCD, 1, 0},    {"AT&D1", true, ATP_SHIFT_DTR, 2, 1},
      {"AT&D3", false, ATP_SHIFT_DTR, 2, 1},  {"ATV2", false, ATP_BIT_VERBOSE, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.line), c.ok ? OK : ERR) << c.line;
    EXPECT_EQ((Profile() >> c.shift) & ((1u << c.bits) - 1), c.value) << c.line;
  }
  // Q1: no result codes from then on, this one included.
  EXPECT_EQ(Ask("ATQ1"), "");
  // Still silent, because quiet mode also hides the ERROR; only the bit read from the profile
  // shows that the 2 was refused.
  EXPECT_EQ(Ask("ATQ2"), "");
  EXPECT_EQ((Profile() >> ATP_BIT_QUIET) & 1, 1u);
  EXPECT_EQ(Ask("ATQ0"), OK);
  struct SCase {
    const char* line;
    bool ok;
    u8 index, value;
  };
  const SCase sregs[] = {
      {"ATS3=13", true, ATP_S3, 13},  {"ATS3=10", false, ATP_S3, 13}, {"ATS4=10", true, ATP_S4, 10},
      {"ATS5=9", false, ATP_S5, 8},   {"ATS0=255", true, ATP_S0, 255}, {"ATS0=256", false, ATP_S0, 255},
      {"ATS7=0", false, ATP_S7, 50},  {"ATS7=1", true, ATP_S7, 1},     {"ATS8=0", true, ATP_S8, 0},
      {"ATS10=255", false, ATP_S10, 14}, {"ATS10=254", true, ATP_S10, 254}, {"ATS=3", true, ATP_S10, 3},
      {"ATS1=1", false, ATP_S1, 0},   {"ATS6=1", true, ATP_S1, 0},    {"ATS11=5", true, ATP_S1, 0},
      {"ATS2=43", true, ATP_S1, 0},   {"ATS2=44", false, ATP_S1, 0},
  };
  // ATS=3 writes register 10, the last one named. ATS6, ATS11 and ATS2 are accepted but have no
  // value to compare here, so their rows look at S1, which stays 0. S2 takes only 43. Values out
  // of range leave the register as it was instead of being limited.
  for (const SCase& c : sregs) {
    EXPECT_EQ(Ask(c.line), c.ok ? OK : ERR) << c.line;
    EXPECT_EQ(atp_SReg(c.index), c.value) << c.line;
  }
  // Others: W, +ICF, +IPR, +CSCS, +CMEE.
  const std::pair<const char*, bool> others[] = {
      {"ATW", true},           {"ATW0", true},          {"ATW1", false},         {"AT+ICF=3,3", true},
      {"AT+ICF=3,1", false},   {"AT+IPR=9600", true},   {"AT+IPR=0", true},      {"AT+IPR=1200", false},
      {"AT+CSCS=\"GSM\"", true}, {"AT+CSCS=\"UCS2\"", false}, {"AT+CMEE=3", false}, {"AT+CMEE=2", true},
      {"ATB1", true},          {"AT&S1", true},
  };
  // The order matters: once +CMEE=2 is accepted, a refusal would no longer read plain ERROR, so
  // only rows expecting OK come after it.
  for (const auto& c : others) EXPECT_EQ(Ask(c.first), c.second ? OK : ERR) << c.first;
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2), 2u);
}

TEST_F(AtpSettings, FlowControlIsToldToTheMedium) {
  const u8 tx = s_atp_RcvObject.v_ManTransactionId;
  struct Case {
    const char* line;
    bool ok;
    u32 dce, dte, flow;
    u8 status;  // 0: none sent
  };
  // &K4 and +IFC=1,1 lead to the same three fields, and so do &K0 and +IFC=0,0. With +IFC=,1 just
  // one direction is on, which is stored but neither changes the flow field nor tells the medium
  // anything.
  const Case cases[] = {
      {"AT&K4", true, 1, 1, 4, ATP_FLOW_HARDWARE}, {"AT&K", true, 0, 0, 0, ATP_FLOW_NONE},
      {"AT&K4", true, 1, 1, 4, ATP_FLOW_HARDWARE}, {"AT&K0", true, 0, 0, 0, ATP_FLOW_NONE},
      {"AT&K3", false, 0, 0, 0, 0},                {"AT+IFC=1,1", true, 1, 1, 4, ATP_FLOW_HARDWARE},
      {"AT+IFC=0,0", true, 0, 0, 0, ATP_FLOW_NONE}, {"AT+IFC=2,0", false, 0, 0, 0, 0},
      {"AT+IFC=0,2", false, 0, 0, 0, 0},           {"AT+IFC=,1", true, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const size_t before = FlowRequests().size();
    EXPECT_EQ(Ask(c.line), c.ok ? OK : ERR) << c.line;
    EXPECT_EQ((Profile() >> ATP_SHIFT_DCE_BY_DTE) & 3, c.dce) << c.line;
    EXPECT_EQ((Profile() >> ATP_SHIFT_DTE_BY_DCE) & 3, c.dte) << c.line;
    EXPECT_EQ((Profile() >> ATP_SHIFT_FLOW) & 7, c.flow) << c.line;
    const auto after = FlowRequests();
    if (c.status == 0) {
      EXPECT_EQ(after.size(), before) << c.line;
    } else {
      // Has to be an assertion, since the next line reads the last element.
      ASSERT_EQ(after.size(), before + 1) << c.line;
      EXPECT_EQ(after.back(), (std::vector<u8>{tx, ATP_MIS_SELECT_FLOW_CONTROL, c.status})) << c.line;
    }
  }
}

// ---- Profiles ----------------------------------------------------------------------------

TEST_F(AtpSettings, ProfilesAreStoredRestoredAndShown) {
  const std::string defaults =
      "\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X4 &C1 &D2 &K0 +FCLASS:0\r\n"
      "S00:000 S03:013 S04:010 S05:008 S07:050 S08:002 S10:014\r\n"
      "\r\nSTORED PROFILE 0:\r\nE1 Q0 V1 X4 &C1 &D2 &K0 +FCLASS:0\r\n"
      "S00:000 S03:013 S04:010 S05:008 S07:050 S08:002 S10:014\r\n"
      "\r\nSTORED PROFILE 1:\r\nE1 Q0 V1 X4 &C1 &D2 &K0 +FCLASS:0\r\n"
      "S00:000 S03:013 S04:010 S05:008 S07:050 S08:002 S10:014\r\n";
  // The output is sent as separate data requests, one for each of the three profile groups and one
  // for OK.
  const size_t requests = Sent(PROCESS_MIS, MOBI_MIS_DATA_REQ).size();
  EXPECT_EQ(Ask("AT&V"), defaults + OK);
  EXPECT_EQ(Sent(PROCESS_MIS, MOBI_MIS_DATA_REQ).size(), requests + 4);  // three groups and OK
  // Profile 1: E0 X2 &K4 S0=3 S7=60.
  EXPECT_EQ(Ask("ATE0X2&K4S0=3S7=60&W1"), OK);
  // First the profile word, then S0, S1, S3, S4, S5, S7, S8 and S10. Against the default
  // 0xB2800000, E0 clears the top bit, X2 puts 010 into bits 28 to 26, and &K4 puts 01, 01 and 100
  // into bits 22 to 16, which gives 0x2AAC0000.
  EXPECT_EQ(Block(ATP_BLOCK_PROFILE0 + 1, 12), (std::vector<u8>{0x2A, 0xAC, 0x00, 0x00, 3, 0, 13, 10, 8, 60, 2, 14}));
  EXPECT_EQ(Block(ATP_BLOCK_PROFILE0, 12), (std::vector<u8>{0xB2, 0x80, 0, 0, 0, 0, 13, 10, 8, 50, 2, 14}));
  // Restores the defaults to the active profile only; the stored profile 1 keeps its values, as
  // the ATZ1 below shows.
  EXPECT_EQ(Ask("AT&F"), OK);
  EXPECT_EQ(Profile(), 0xB2800000u);
  EXPECT_EQ(atp_SReg(ATP_S7), 50);
  // Cleared so that the 13 found after ATZ1 can only come from the reset passing the setting on
  // again.
  s_atpctm_AtpConf.v_CR = 0;  // told again by the reset
  EXPECT_EQ(Ask("ATZ1"), OK);
  EXPECT_EQ(s_atpctm_AtpConf.v_CR, 13);
  // Compares bits 31 to 15, which hold the settings changed above, and ignores the lower ones.
  EXPECT_EQ(Profile() >> 15, 0x2AAC0000u >> 15);
  EXPECT_EQ(atp_SReg(ATP_S0), 3);
  EXPECT_EQ(atp_SReg(ATP_S7), 60);
  EXPECT_EQ(Ask("AT&V").substr(0, 64), "\r\nACTIVE PROFILE:\r\nE0 Q0 V1 X2 &C1 &D2 &K4 +FCLASS:0\r\nS00:003 S0");
  EXPECT_EQ(Ask("ATZ"), OK);
  EXPECT_EQ(Profile(), 0xB2800000u);
  EXPECT_EQ(Ask("ATZ2"), ERR);
  EXPECT_EQ(Ask("AT&W2"), ERR);
  EXPECT_EQ(Ask("AT&F1"), ERR);
}

std::vector<std::vector<u8>> g_Spc;
// Stands in for the call process: it keeps a copy of each disconnect request, v_Length octets
// long, because the test looks at it after this function has returned. Other messages and other
// objects are ignored.
const t_OperationDescriptor* SpcPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == APPI_CALL_DISCONNECT_REQ)
    g_Spc.emplace_back(reinterpret_cast<const u8*>(m), reinterpret_cast<const u8*>(m) + m->v_Length);
  return nullptr;
}

TEST_F(AtpSettings, ResetReleasesTheCallAndNeedsTheSim) {
  g_Spc.clear();
  rtktest_HostFunction(PROCESS_SPC, SpcPlayer);
  // Static, so that the lambda below can use it without a capture; a lambda with a capture would
  // not convert to a plain function pointer.
  static u8 s_Task = Rtk06_3DetermineTaskNumber(PROCESS_SPC);
  ASSERT_EQ(rtktest_SpawnTask(s_Task, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(s_Task)); }), RTK_OK);
  EXPECT_EQ(Ask("ATZ0"), OK);
  EXPECT_TRUE(g_Spc.empty());  // no call
  // With a call present, the reset has to release it. The call number comes from the position of
  // the bit: 0x04 is the third bit, so call 3.
  v_atp_CurrentCallStatus = 2;
  v_atp_CallIdStatus = 0x04;
  EXPECT_EQ(Ask("ATZ1"), OK);
  ASSERT_EQ(g_Spc.size(), 1u);
  const auto& req = *reinterpret_cast<const t_spc_AppiDisconnectReq*>(g_Spc[0].data());
  EXPECT_EQ(req.v_CallId, 3);
  EXPECT_EQ(req.v_DisconnectType, 16);
  v_atp_CurrentCallStatus = 0;
  // With this flag set, ATZ is refused with error 10. +CMEE is raised to 1 first so that the
  // number is visible. The flag is a global and is put back at the end of the test.
  gv_atp_SIMCheckFlag = 1;
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
  EXPECT_EQ(Ask("ATZ"), "\r\n+CME ERROR: 10\r\n");
  gv_atp_SIMCheckFlag = 0;
}

// Settings and profiles are kept by the parameter store across a restart.
class AtpRestart : public AtpSettings {
 protected:
  void SetUp() override {
    // The image has to be named before the base class sets up, and it is released only after the
    // base class has torn down. g_Image points into the path string of the member image, so it
    // must not outlive the fixture.
    g_Image = image.v_Path.c_str();
    AtpSettings::SetUp();
  }
  void TearDown() override {
    AtpSettings::TearDown();
    g_Image = nullptr;
  }
  t_hfdtest_Image image;
};

TEST_F(AtpRestart, SettingsAndProfilesSurviveARestart) {
  EXPECT_EQ(Ask("ATS0=2&W1"), OK);
  EXPECT_EQ(Ask("ATV0"), "0\r");
  Restart();
  // Both settings survive: S0 is still 2, and the answer is still in numeric form although V0 was
  // never stored with &W. So the active settings are kept as well as the stored profiles.
  EXPECT_EQ(Ask("ATS0?"), "002\r\n0\r");
  EXPECT_EQ(Ask("AT&F"), OK);  // V1 again
  EXPECT_EQ(Ask("ATS0?"), "\r\n000\r\n" + OK);
  Restart();
  // Profile 1 was stored before ATV0, so it brings back S0=2 together with V1, and the answer is
  // in text form.
  EXPECT_EQ(Ask("ATZ1"), OK);
  EXPECT_EQ(atp_SReg(ATP_S0), 2);
  EXPECT_EQ(Ask("AT&F"), OK);
  const std::string active = Ask("AT&V");
  EXPECT_EQ(active.substr(0, 73), "\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X4 &C1 &D2 &K0 +FCLASS:0\r\nS00:000 S03:013 S04");
  EXPECT_NE(active.find("STORED PROFILE 1:\r\nE1 Q0 V1 X4 &C1 &D2 &K0 +FCLASS:0\r\nS00:002"), std::string::npos);
}

// ---- Identification ------------------------------------------------------------------------

TEST_F(AtpSettings, IdentificationAnswers) {
  // Points into the RAM image itself, so writing through it changes what the commands read. The
  // identity starts at octet 8 of the block, two digits to an octet with the first in the high
  // half, unlike the +CSCA number.
  u8* imei = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_IDENTITY) + 8;
  const u8 digits[7] = {0x35, 0x21, 0x09, 0x04, 0x51, 0x23, 0x89};
  std::memcpy(imei, digits, sizeof digits);
  u8* production = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PRODUCTION);
  // Printed as one hexadecimal number without leading zeros, so 00 12 AB CD becomes 0x12abcd.
  const u8 sum[4] = {0x00, 0x12, 0xAB, 0xCD};
  std::memcpy(production, sum, sizeof sum);
  // The expected texts come from the same functions as the answers, so the test does not depend on
  // the values of a particular build.
  const std::string m = GetManufacturerId(), model = GetATModelID(), rev = GetBuildSoftwareVersion();
  const struct {
    const char* line;
    std::string answer;
  } cases[] = {
      {"ATI0", "\r\n" + model + "\r\n" + OK},
      {"ATI", "\r\n" + model + "\r\n" + OK},
      {"ATI1", "\r\n0x12abcd\r\n" + OK},
      {"ATI2", OK},
      {"ATI3", "\r\n120107\r\n" + OK},
      {"ATI4", "\r\n" + m + " " + GetTcdNumber() + "\r\n" + OK},
      {"ATI5", "\r\n" + m + "\r\n" + OK},
      {"ATI6", OK},
      {"ATI7", OK},
      {"ATI8", OK},
      {"ATI9", "\r\n352109 04 512389 0\r\n" + OK},
      {"AT+GCAP", "\r\n+GCAP:+FCLASS,+CGSM\r\n" + OK},
      {"AT+CGMI", "\r\n" + m + "\r\n" + OK},
      {"AT+GMI", "\r\n" + m + "\r\n" + OK},
      {"AT+FMI", "\r\n" + m + "\r\n" + OK},
      {"AT+CGMM", "\r\n" + model + "\r\n" + OK},
      {"AT+CGMR", "\r\n" + rev + "\r\n" + OK},
      {"AT+FMR", "\r\n" + rev + "\r\n" + OK},
      {"AT+CGMI=?", OK},
      {"AT+CGSN", "\r\n352109045123893\r\n" + OK},  // 14 digits and the check digit
      {"AT+GSN", "\r\n352109045123893\r\n" + OK},
      {"AT+CGSN=?", OK},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.line), c.answer) << c.line;
  // One for the whole table, so none of the other identification commands sends it.
  EXPECT_EQ(hfdtest_ReceivedOf(0x7C03).size(), 1u);  // APPI_ENV_KVRPL_SYNC_IND before +CGMM
  const struct {
    u8 digits[7];
    const char* answer;
  } imeis[] = {
      {{0x49, 0x01, 0x54, 0x20, 0x32, 0x37, 0x51}, "490154203237518"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "000000000000000"},
      {{0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, "999999999999994"},
  };
  // The fifteenth digit is worked out, not stored: double every second digit, add up all digits
  // and fill up to the next ten. For 49015420323751 the sum is 52, so the digit is 8; fourteen
  // nines give 126 and so 4; all zeros give 0.
  for (const auto& c : imeis) {
    std::memcpy(imei, c.digits, sizeof c.digits);
    EXPECT_EQ(Ask("AT+CGSN"), "\r\n" + std::string(c.answer) + "\r\n" + OK) << c.answer;
  }
  // A single octet that holds no decimal digits is enough for the whole number to be refused.
  imei[6] = 0xFF;  // never written
  EXPECT_EQ(Ask("AT+CGSN"), ERR);
}

}  // namespace
