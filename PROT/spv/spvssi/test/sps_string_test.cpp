// Service strings: what each parses into, the string each command builds
// back, and the fixed-dialling comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sps0int.h"

namespace {

// Checks the functions that parse a service string into a command record, build the string back,
// compare two strings for fixed dialling, and code or decode USSD texts. They are called directly,
// with no task running. The string tests go through Parse, which keeps the result code beside the
// record: the code tells why a string is no command, while the record then carries that string as
// USSD. Two globals, v_upv_PhaseCPHS and v_sps_SetupSsInFdn, change what these functions answer,
// so the tests that set them share a fixture that resets both.
struct Parsed {
  u8 result;
  t_upv_AppiSsRestriction c;
};

Parsed Parse(const char* s) {
  // Zeroed first, so that octets the parser leaves alone are equal in two records; the memcmp of
  // whole records further down relies on it.
  Parsed p{};
  p.result = sps3_1CheckGsmString(s, &p.c);
  return p;
}

class SpsStringTest : public ::testing::Test {
 protected:
  // Both are globals that outlive a test. Left set, they would change which strings the next test
  // sees as commands or as equal.
  void TearDown() override {
    v_upv_PhaseCPHS = 0;
    v_sps_SetupSsInFdn = false;
  }
};

TEST_F(SpsStringTest, PrefixesGiveTheOperation) {
  // The prefix alone does not settle the code: "**03*330*" gives 0x90, while an empty or missing
  // field after 03 gives SPS_SS_NONE.
  struct {
    const char* s;
    u8 op, ss;
  } const k_Cases[] = {
      {"**03*330*1234*5678*5678#", SPS_OP_REGISTER_PASSWORD, 0x90},
      {"**03**1234*5678*5678#", SPS_OP_REGISTER_PASSWORD, SPS_SS_NONE},
      {"**03#", SPS_OP_REGISTER_PASSWORD, SPS_SS_NONE},
      {"**21*0123#", SPS_OP_REGISTER, 0x21},
      {"##002#", SPS_OP_ERASE, 0x20},
      {"*#43#", SPS_OP_INTERROGATE, 0x41},
      {"*#30#", SPS_OP_INTERROGATE, 0x11},
      {"#33*1234#", SPS_OP_DEACTIVATE, 0x92},
      {"*353*1234*11#", SPS_OP_ACTIVATE, 0x99},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.s);
    const Parsed p = Parse(c.s);
    EXPECT_EQ(p.result, SPS_VALID);
    EXPECT_EQ(p.c.v_OperationType, c.op);
    // Read through s_Erasure whatever the operation, which works only while v_SsCode has the same
    // place in the structures of all the operations listed here.
    EXPECT_EQ(p.c.u_AppiCommands.s_Erasure.v_SsCode, c.ss);
  }
}

TEST_F(SpsStringTest, RegistrationFields) {
  const Parsed p = Parse("**21*+4912345*11#");
  ASSERT_EQ(p.result, SPS_VALID);
  ASSERT_EQ(p.c.v_OperationType, SPS_OP_REGISTER);
  const t_upv_AppiRegistrationReq& r = p.c.u_AppiCommands.s_Registration;
  EXPECT_EQ(r.v_SsCode, 0x21);
  EXPECT_EQ(r.v_BasicServiceCode, 11);
  EXPECT_EQ(r.v_NoReplyTimer, SPS_NO_TIME);
  EXPECT_STREQ(r.s_PhoneNumber.a_PhoneNumber, "+4912345");
  EXPECT_EQ(r.s_PhoneNumber.v_TonNpi, UPV_TONNPI_INTERNATIONAL);

  // Fields count by position, so the empty one between the two "*" leaves the basic service at
  // SPS_BS_NONE and 25 lands in the timer. Without "+", the number's type is unknown.
  const Parsed t = Parse("**61*0123**25#");
  ASSERT_EQ(t.result, SPS_VALID);
  EXPECT_EQ(t.c.u_AppiCommands.s_Registration.v_SsCode, 0x2A);
  EXPECT_EQ(t.c.u_AppiCommands.s_Registration.v_BasicServiceCode, SPS_BS_NONE);
  EXPECT_EQ(t.c.u_AppiCommands.s_Registration.v_NoReplyTimer, 25);
  EXPECT_EQ(t.c.u_AppiCommands.s_Registration.s_PhoneNumber.v_TonNpi, UPV_TONNPI_UNKNOWN);

  // A leading "+" goes to the number.
  const Parsed plus = Parse("+**21*4912345#");
  ASSERT_EQ(plus.result, SPS_VALID);
  EXPECT_STREQ(plus.c.u_AppiCommands.s_Registration.s_PhoneNumber.a_PhoneNumber, "+4912345");
  EXPECT_EQ(plus.c.u_AppiCommands.s_Registration.s_PhoneNumber.v_TonNpi, UPV_TONNPI_INTERNATIONAL);
}

// The short erasure form, the activation retried as a registration.
TEST_F(SpsStringTest, SpecialForms) {
  // The field after 21 is normally the number, which an erasure may not have. A valid basic
  // service there is taken as such, so 11 passes, while 12345 in the same place is refused with
  // 146 below.
  const Parsed e = Parse("##21*11#");
  ASSERT_EQ(e.result, SPS_VALID);
  EXPECT_EQ(e.c.v_OperationType, SPS_OP_ERASE);
  EXPECT_EQ(e.c.u_AppiCommands.s_Erasure.v_SsCode, 0x21);
  EXPECT_EQ(e.c.u_AppiCommands.s_Erasure.v_BasicServiceCode, 11);

  // An activation has no place for a number, so the string is read again as a registration; the
  // record says SPS_OP_REGISTER although only one "*" was dialled.
  const Parsed a = Parse("*21*0123456#");
  ASSERT_EQ(a.result, SPS_VALID);
  EXPECT_EQ(a.c.v_OperationType, SPS_OP_REGISTER);
  EXPECT_STREQ(a.c.u_AppiCommands.s_Registration.s_PhoneNumber.a_PhoneNumber, "0123456");

  EXPECT_EQ(Parse("*#21#").c.u_AppiCommands.s_Interrogation.v_InfoStorage, 255);
}

// Strings that are no command go as USSD, carrying the whole string.
TEST_F(SpsStringTest, RefusedStringsBecomeUssd) {
  // The result keeps the reason of the refusal, but the operation is SPS_OP_USSD in each case and
  // the text is the string as dialled, including a leading "+". A caller must therefore look at
  // the operation, not just at the result, to know what will be sent.
  struct {
    const char* s;
    u8 result;
  } const k_Cases[] = {
      {"##21*12345#", 146},        // number where the row forbids it
      {"**61*0123**35#", 162},     // no-reply time out of 5..30
      {"**21#", 145},              // number missing
      {"*#100#", 159},             // unknown service code
      {"*33*12a4#", 13},           // password not digits
      {"*33*123#", 147},           // password of 3 digits
      {"*43*23#", 156},            // unknown basic service
      {"*#43*11*5#", 142},         // characters left
      {"**21*12345*11*5#", 164},   // time forbidden for 21
      {"hello", SPS_IS_USSD},      // no prefix
      {"+*21#", SPS_IS_USSD},      // "+" before a non-registration
      {"*21*1234A", 142},          // no closing "#"
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.s);
    const Parsed p = Parse(c.s);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.c.v_OperationType, SPS_OP_USSD);
    EXPECT_STREQ(p.c.u_AppiCommands.s_Ussd.s_UssdString.a_UssdString, c.s);
  }
}

TEST_F(SpsStringTest, PhoneNumbersAndCphsReset) {
  // The prefix is taken off and kept as v_ClirSelect: 161 for "*31#", 162 for "#31#", 0 for none.
  // A "+" before the prefix moves to the number behind it.
  const Parsed s = Parse("*31#0123");
  EXPECT_EQ(s.result, SPS_IS_PHONE_NUMBER);
  EXPECT_EQ(s.c.v_OperationType, SPS_OP_PHONE_NUMBER);
  EXPECT_EQ(s.c.u_AppiCommands.s_PhoneType.v_ClirSelect, 161);
  EXPECT_STREQ(s.c.u_AppiCommands.s_PhoneType.s_PhoneNumber.a_PhoneNumber, "0123");
  EXPECT_EQ(Parse("#31#0123").c.u_AppiCommands.s_PhoneType.v_ClirSelect, 162);
  EXPECT_EQ(Parse("0123").c.u_AppiCommands.s_PhoneType.v_ClirSelect, 0);
  const Parsed plus = Parse("+#31#4912");
  EXPECT_STREQ(plus.c.u_AppiCommands.s_PhoneType.s_PhoneNumber.a_PhoneNumber, "+4912");

  // Runs while the phase is still 0, which is why the same string can be USSD here and a language
  // reset two lines on.
  EXPECT_EQ(Parse("*#0044#").c.v_OperationType, SPS_OP_USSD);  // not a CPHS card
  v_upv_PhaseCPHS = 2;
  const Parsed uk = Parse("*#0044#");
  ASSERT_EQ(uk.result, SPS_VALID);
  EXPECT_EQ(uk.c.v_OperationType, SPS_OP_CPHS_LANG_RESET);
  // The dialling code is the last two digits, 0044 giving 44; 00 asks for the automatic choice
  // instead. 0999 does not start with 00 and stays USSD.
  EXPECT_EQ(uk.c.u_AppiCommands.s_CphsLangReset.v_IntDialCode, 44);
  EXPECT_FALSE(uk.c.u_AppiCommands.s_CphsLangReset.v_Automatic);
  EXPECT_TRUE(Parse("*#0000#").c.u_AppiCommands.s_CphsLangReset.v_Automatic);
  EXPECT_EQ(Parse("*#0045#").c.v_OperationType, SPS_OP_CPHS_LANG_RESET);
  EXPECT_EQ(Parse("*#0999#").c.v_OperationType, SPS_OP_USSD);
}

// Every command builds back a string that parses to the same command.
TEST_F(SpsStringTest, CommandsBuildBackTheirString) {
  // The built string may differ from the dialled one: "##21*11#" comes back in its full form with
  // the empty number field, "##21**11#". What must hold is that parsing it again gives the same
  // record.
  struct {
    const char* s;
    const char* built;
  } const k_Cases[] = {
      {"**21*+4912345*11#", "**21*+4912345*11#"},
      {"**61*0123**25#", "**61*0123**25#"},
      {"##21*11#", "##21**11#"},
      {"*#43#", "*#43#"},
      {"#33*1234*11#", "#33*1234*11#"},
      {"**03*330*1234*5678*5678#", "**03*330*1234*5678*5678#"},
      {"**03**1234*5678*5678#", "**03**1234*5678*5678#"},
      {"*31#0123", "*31#0123"},
      {"*#100#", "*#100#"},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.s);
    const Parsed p = Parse(c.s);
    t_upv_SsString out;
    const u8 r = sps3_40ConvertSsStruct(&p.c, &out);
    EXPECT_STREQ(out.a_SsString, c.built);
    // The builder returns the code that parsing would give, also for strings that are no command:
    // "*#100#" builds back with its 159, not with SPS_VALID.
    EXPECT_EQ(r, p.result);
    EXPECT_EQ(out.v_Config, UPV_CONFIG_GIVEN);
    const Parsed again = Parse(out.a_SsString);
    EXPECT_EQ(again.c.v_OperationType, p.c.v_OperationType);
    EXPECT_EQ(std::memcmp(&again.c, &p.c, sizeof p.c), 0);
  }
  // A registration given by an application without "+" but international.
  t_upv_AppiSsRestriction c{};
  c.v_OperationType = SPS_OP_REGISTER;
  // The type says international but the digits have no "+", so the builder must add it; otherwise
  // the string would parse back as a number of unknown type. The absent basic service and time
  // leave no empty fields at the end.
  c.u_AppiCommands.s_Registration = {{}, 0, 0x2B, SPS_BS_NONE, SPS_NO_TIME, {UPV_TONNPI_INTERNATIONAL, 0, "4912"}};
  t_upv_SsString out;
  EXPECT_EQ(sps3_40ConvertSsStruct(&c, &out), SPS_VALID);
  EXPECT_STREQ(out.a_SsString, "**62*+4912#");
  EXPECT_EQ(out.v_TonNpi, UPV_TONNPI_INTERNATIONAL);
  // A code its row does not allow.
  c.u_AppiCommands.s_Registration.v_SsCode = 0x41;
  EXPECT_EQ(sps3_40ConvertSsStruct(&c, &out), SPS_ERR_SS_CODE);
}

TEST_F(SpsStringTest, BasicServiceNumbers) {
  // Numbers outside the table, such as 23 and 101, give 255 for both kind and code. 10 and 20
  // share code 0x00 and differ in kind only, so the two values must be used together.
  struct {
    u8 number, kind, code;
  } const k_Cases[] = {{11, SPS_BS_TELESERVICE, 0x11}, {10, SPS_BS_TELESERVICE, 0x00}, {20, SPS_BS_BEARER, 0x00},
                       {29, SPS_BS_BEARER, 0x78},      {89, SPS_BS_TELESERVICE, 0xD1}, {100, SPS_BS_TELESERVICE, 0x10},
                       {101, 255, 255},                {23, 255, 255}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(int{c.number});
    const t_sps_BsCode b = sps3_11ConvertBsCode(c.number);
    EXPECT_EQ(b.v_Kind, c.kind);
    EXPECT_EQ(b.v_Code, c.code);
  }
  // The way back, from kind and code to the number; an unknown code gives SPS_BS_NONE rather than
  // an error.
  EXPECT_EQ(sps4_110BasicServiceCode(SPS_BS_TELESERVICE, 0x70), 12);
  EXPECT_EQ(sps4_110BasicServiceCode(SPS_BS_BEARER, 0x48), 207);
  EXPECT_EQ(sps4_110BasicServiceCode(SPS_BS_BEARER, 0x99), SPS_BS_NONE);
}

TEST_F(SpsStringTest, FixedDiallingComparison) {
  // The stored string may hold "?" for any one character, so "?1" accepts 11 but not 13. Commands
  // must agree in operation and in every field, the password included.
  struct {
    const char* dialled;
    const char* stored;
    u8 equal;
  } const k_Cases[] = {
      {"**21*0123*11#", "**21*0123*11#", 1},
      {"**21*0123*11#", "**21*0123*?1#", 1},   // wildcard
      {"**21*0123*11#", "**21*0123*13#", 0},
      {"*#21#", "##21#", 0},                    // other operation
      {"*33*1234#", "*33*1235#", 0},            // passwords as texts
      {"*100#", "*100#", 1},                    // USSD
      {"*100#", "*101#", 0},
      {"0123456", "0123456", 1},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(std::string(c.dialled) + " / " + c.stored);
    // Both sides are reduced to zero or not, as the table asks only whether the strings match.
    EXPECT_EQ(sps3_50CmpGsmString(c.dialled, c.stored, 0) != 0, c.equal != 0);
  }
  // Numbers keep the number comparison: a stored prefix, the digits matched.
  EXPECT_NE(sps3_50CmpGsmString("0123456", "0123", UPV_CMP_PREFIX), 0);
  EXPECT_EQ(sps3_50CmpGsmString("0123456", "0124", UPV_CMP_PREFIX), 0);
  EXPECT_EQ(sps3_50CmpGsmString("*31#0123", "#31#0123", 0), 0);
  // As plain text: the same command written otherwise differs.
  EXPECT_EQ(sps3_50CmpGsmString("**61*0123**25#", "**61*0123**25#", 255), 1);
  // While this is set, the two spellings of one erasure differ. Once it is cleared they are
  // compared as commands, and both parse to code 0x21 with basic service 11.
  v_sps_SetupSsInFdn = true;
  EXPECT_EQ(sps3_50CmpGsmString("##21**11#", "##21*11#", 0), 0);
  v_sps_SetupSsInFdn = false;
  EXPECT_EQ(sps3_50CmpGsmString("##21**11#", "##21*11#", 0), 1);
}

TEST_F(SpsStringTest, NumbersFromTheCard) {
  // The text is changed in place. "+" stays before a registration, which has a number to take it,
  // and before a plain number; "*#21#" has none, so it loses both the "+" and its type. A plain
  // number without a type becomes unknown.
  struct {
    const char* text;
    u8 ton;
    const char* want;
    u8 want_ton;
  } const k_Cases[] = {
      {"+**21*0123#", UPV_TONNPI_INTERNATIONAL, "+**21*0123#", UPV_TONNPI_INTERNATIONAL},
      {"+*#21#", UPV_TONNPI_INTERNATIONAL, "*#21#", UPV_TONNPI_NONE},
      {"+4912", UPV_TONNPI_INTERNATIONAL, "+4912", UPV_TONNPI_INTERNATIONAL},
      {"0123", UPV_TONNPI_NONE, "0123", UPV_TONNPI_UNKNOWN},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.text);
    t_upv_PhoneNumber n{};
    n.v_TonNpi = c.ton;
    std::strcpy(n.a_PhoneNumber, c.text);
    sps3_2GsmStringType(&n);
    EXPECT_STREQ(n.a_PhoneNumber, c.want);
    EXPECT_EQ(n.v_TonNpi, c.want_ton);
  }
}

}  // namespace

namespace {

// {scheme parameter, data parameter} of a text.
std::vector<u8> Coded(u8 vp_Alphabet, const char* pp_Text, u8 vp_Scheme = 0x0F) {
  // Holds the scheme parameter (length 1 and the scheme), the length octet of the data and up to
  // 160 octets of text. n returns how many were written.
  u8 out[3 + 3 + 160];
  u16 n = 0;
  EXPECT_TRUE(sps2_104FormatUssd(vp_Scheme, vp_Alphabet, pp_Text, out, &n));
  return std::vector<u8>(out, out + n);
}

// The 7-bit filler: a CR only where the last octet would have 7 spare bits.
TEST(SpsUssdTest, SevenBitPacking) {
  // Seven characters take 49 bits of 7 octets, leaving 7 spare bits that would read as an extra
  // "@", so a CR fills them; 15 characters give 105 of 112 bits, the same case. Six leave 6 spare
  // bits and eight leave none, so neither gets a filler.
  struct {
    const char* text;
    u8 octets;
    bool cr;
  } const k_Cases[] = {
      {"123456", 6, false}, {"1234567", 7, true},  {"12345678", 7, false}, {"12345678901234", 13, false},
      {"123456789012345", 14, true},
      {"1234567\r", 8, false},  // ends with CR on the boundary: a second CR, in an octet of its own
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.text);
    const std::vector<u8> b = Coded(UPV_ALPHABET_GSM, c.text);
    ASSERT_EQ(b.size(), 3u + c.octets);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0x0F);
    EXPECT_EQ(b[2], c.octets);
    // A filler sits in the upper seven bits of the last octet, hence the shift. In the last case
    // the added CR starts a new octet and sits in its lower seven bits, so the check is false
    // although a CR was added.
    EXPECT_EQ(b.back() >> 1 == 0x0D, c.cr);
  }
  EXPECT_EQ(Coded(UPV_ALPHABET_GSM, "*#100#"), (std::vector<u8>{1, 0x0F, 6, 0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01}));
  EXPECT_EQ(Coded(UPV_ALPHABET_8BIT, "ab", 0x44), (std::vector<u8>{1, 0x44, 2, 'a', 'b'}));
  // The application form is 0x80, the number of characters, then two octets each. The texts
  // contain zero octets, so the length must come from that count and not from a search for the
  // closing zero. Only the 4 text octets are sent.
  const char ucs2[] = {char(0x80), 2, 0x00, 0x41, 0x04, 0x10, 0};
  EXPECT_EQ(Coded(UPV_ALPHABET_UCS2, ucs2, 0x48), (std::vector<u8>{1, 0x48, 4, 0x00, 0x41, 0x04, 0x10}));
}

TEST(SpsUssdTest, ReceivedText) {
  // Eight characters fill 7 octets exactly, so a CR at the end is taken as filler and dropped.
  // With nine, ending in two CR, one is dropped and the other belongs to the text. Scheme 0x10
  // puts a language and a CR before the text; these go too, but v_InitialDCS still reports 0x10.
  struct {
    std::vector<u8> scheme;
    const char* text;
    const char* shown;
  } const k_Cases[] = {
      {{1, 0x0F}, "ABCDEFG\r", "ABCDEFG"},     // 8 characters ending in CR
      {{1, 0x0F}, "ABCDEF", "ABCDEF"},
      {{1, 0x10}, "EN\rHello", "Hello"},      // language first
      {{1, 0x0F}, "ABCDEFG\r\r", "ABCDEFG\r"}, // 9 ending in two CR
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.shown);
    u8 packed[200];
    const u16 n = upv0_13PCCFormattoAllGsmFormats(reinterpret_cast<const u8*>(c.text), packed, sizeof packed,
                                                  UPV_DCS_PACKED);
    std::vector<u8> data{static_cast<u8>(n)};
    data.insert(data.end(), packed, packed + n);
    t_sps_UssdString s;
    ASSERT_TRUE(sps4_101UssdString(c.scheme.data(), data.data(), &s));
    EXPECT_EQ(s.v_Alphabet, UPV_ALPHABET_GSM);
    EXPECT_EQ(s.v_InitialDCS, c.scheme[1]);
    EXPECT_STREQ(s.a_UssdString, c.shown);
  }
  t_sps_UssdString s;
  // Absent parameters are reported as no text, not as an empty one.
  EXPECT_FALSE(sps4_101UssdString(nullptr, nullptr, &s));
  // UCS2 with a trailing CR character: the application form without it.
  const std::vector<u8> scheme{1, 0x48}, ucs2{6, 0x00, 0x41, 0x04, 0x10, 0x00, 0x0D};
  ASSERT_TRUE(sps4_101UssdString(scheme.data(), ucs2.data(), &s));
  EXPECT_EQ(s.v_Alphabet, UPV_ALPHABET_UCS2);
  // Compared octet by octet, since the zero octets inside would end a string comparison early.
  // Three characters came in and the count says 2, as the closing CR is gone.
  EXPECT_EQ(std::vector<u8>(s.a_UssdString, s.a_UssdString + 6), (std::vector<u8>{0x80, 2, 0x00, 0x41, 0x04, 0x10}));
}

}  // namespace
