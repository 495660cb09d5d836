// The booted handset: DTR from the PC reaches the interpreter through the
// medium switch and ATPCTM; the interpreter answers the switch and tells
// the MMI, whose answer comes back to it through ATPCTM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "atp.h"
#include "harness.h"
#include "hostsim.h"
#include "hostuart.h"
#include "din0state.h"
#include "hkbd.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostdpram.h"
#include "hostkeypad.h"
#include "hostcpu.h"

namespace {

// Powers on, lets the handset register, then raises the PC's DTR.
bool PcOnLink(harness::Handset& h) {
  if (!h.PowerOn()) return false;
  h.RunFor(20'000'000'000ull);
  h.Inject([] { hostuart_SetDtr(0, true); });
  h.RunFor(500'000'000);
  return true;
}

struct Hop {
  u8 v_From, v_To;
  t_OperationType v_Op;
  bool operator==(const Hop&) const = default;
};
std::vector<Hop> g_Hops;

void Watch(t_MsgHeader* m) {
  const u8 from = rtk_IdentityProcess(m->s_Transmitter), to = rtk_IdentityProcess(m->s_Receiver);
  if (from == PROCESS_MMI || to == PROCESS_MMI || to == PROCESS_ATP_PS || from == PROCESS_ATPCTM)
    g_Hops.push_back({from, to, m->v_OperationType});
}

bool Has(const Hop& h) {
  for (const Hop& x : g_Hops)
    if (x == h) return true;
  return false;
}

TEST(AtHandset, PcConnectionReachesTheInterpreterAndTheMmi) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(2'000'000'000ull);
  g_Hops.clear();
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    hostuart_SetDtr(0, true);
  });
  h.RunFor(500'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  EXPECT_TRUE(Has({PROCESS_MIS, PROCESS_ATP_PS, MOBI_MIS_CONNECT_IND}));
  EXPECT_TRUE(Has({PROCESS_ATPCTM, PROCESS_MIS, MOBI_MIS_CONNECT_RSP}));
  EXPECT_TRUE(Has({PROCESS_ATPCTM, PROCESS_MMI, MAPI_ATP_CONNECT_IND}));
  EXPECT_TRUE(Has({PROCESS_MMI, PROCESS_ATPCTM, MAPI_ATP_CONNECT_RSP}));
  EXPECT_TRUE(Has({PROCESS_MMI, PROCESS_ATP_PS, MAPI_ATP_CONNECT_RSP}));
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

std::string Text(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

std::string Ask(harness::Handset& h, const std::string& line, u64 ns = 1'000'000'000ull) {
  h.UartTake(0);
  h.UartSend(0, std::vector<u8>(line.begin(), line.end()));
  h.RunFor(ns);
  return Text(h.UartTake(0));
}

// The booted handset with the default card answers the SIM, network and
// phonebook commands from its own supervisors, stand-ins and card.
TEST(AtHandset, SimNetworkAndPhonebookAnswers) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  EXPECT_EQ(Ask(h, "ATE0+CMEE=1\r"), "ATE0+CMEE=1\r\r\nOK\r\n");
  struct Case {
    const char* line;
    const char* answer;  // a regular expression
  };
  const Case cases[] = {
      {"AT+CPIN?\r", "\r\n\\+CPIN: READY\r\n\r\nOK\r\n"},
      {"AT+CSQ\r", "\r\n\\+CSQ: [0-9]+,99\r\n\r\nOK\r\n"},
      {"AT+CBC\r", "\r\n\\+CBC: [013],[0-9]+\r\n\r\nOK\r\n"},
      {"AT+CIMI\r", "\r\n001010000000001\r\n\r\nOK\r\n"},
      {"AT+CREG?\r", "\r\n\\+CREG: 0,[0-5]\r\n\r\nOK\r\n"},
      {"AT+CPBS?\r", "\r\n\\+CPBS: \"SM\",3,10\r\n\r\nOK\r\n"},
      {"AT+CPBR=?\r", "\r\n\\+CPBR: \\(1-10\\),20,16\r\n\r\nOK\r\n"},
      {"AT+CPBR=1,5\r",
       "\r\n\\+CPBR: 1,\"0123456789\",129,\"Alice\"\r\n\\+CPBR: 2,\"\\+447900112233\",145,\"Bob\"\r\n"
       "\\+CPBR: 3,\"123\",129,\"Voicemail\"\r\n\r\nOK\r\n"},
      {"AT+CCLK?\r", "\r\n\\+CCLK: \"[0-9]{2}/[0-9]{2}/[0-9]{2},[0-9]{2}:[0-9]{2}:00[-+][0-9]{2}\"\r\n\r\nOK\r\n"},
      // The network by the phone's name for it once registered; detached on a
      // cell without GPRS.
      {"AT+COPS?\r", "\r\n\\+COPS: 0(,0,\"TEST\")?\r\n\r\nOK\r\n"},
      {"AT+CGATT?\r", "\r\n\\+CGATT: 0\r\n\r\nOK\r\n"},
      // Lines back to back, and the rest of a line after a supervisor's answer.
      {"AT\rAT+CMEE?\r", "\r\nOK\r\n\r\n\\+CMEE: 1\r\n\r\nOK\r\n"},
      {"AT+CSQ;+CMEE=2\r", "\r\n\\+CSQ: [0-9]+,99\r\n\r\nOK\r\n"},
      {"AT+CMEE?;+CMEE=1\r", "\r\n\\+CMEE: 2\r\n\r\nOK\r\n"},
      // PDU mode lists every message with 4; the card's one is unread.
      {"AT+CMGL=?\r", "\r\n\\+CMGL: \\(0-4\\)\r\n\r\nOK\r\n"},
      {"AT+CMGL=4\r", "\r\n\\+CMGL: 1,[01],,[0-9]+\r\n[0-9A-F]+\r\n\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    const std::string a = Ask(h, c.line, 3'000'000'000ull);
    EXPECT_TRUE(std::regex_match(a, std::regex(c.answer))) << c.line << " -> " << a;
  }
  EXPECT_TRUE(h.Powered());
}


// A card of 250 ADN records, 200 of them filled (every fifth is empty):
// names "Name001".., numbers 0600000001..; record 7 has a UCS2 name.
hostsim::SimProfile BigPhonebook() {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear 250x30 read=CHV1 update=CHV1\n";
  for (int k = 1; k <= 250; ++k) {
    if (k % 5 == 0) continue;
    char alpha[64], digits[16], bcd[16], line[160];
    if (k == 7)
      std::snprintf(alpha, sizeof alpha, "80005A006F00EBFFFFFFFFFFFFFFFFFF");
    else
      std::snprintf(alpha, sizeof alpha, "\"Name%03d\" FFFFFFFFFFFFFFFFFF", k);
    std::snprintf(digits, sizeof digits, "0600000%03d", k);
    for (int i = 0; i < 5; ++i) std::snprintf(bcd + 2 * i, 3, "%c%c", digits[2 * i + 1], digits[2 * i]);
    std::snprintf(line, sizeof line, "record %d %s 06 81 %s FF FF\n", k, alpha, bcd);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

// AT+CPBR=1,300 on a card of 250 records lists the filled ones up to 250,
// each once and in order, then OK.
TEST(AtHandset, CpbrListsAFullCard) {
  hostsim::SimCard card(BigPhonebook());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  EXPECT_EQ(Ask(h, "ATE0+CMEE=1\r"), "ATE0+CMEE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CPBS?\r", 3'000'000'000ull), "\r\n+CPBS: \"SM\",200,250\r\n\r\nOK\r\n");
  const std::string a = Ask(h, "AT+CPBR=1,300\r", 20'000'000'000ull);
  std::string expected;
  for (int k = 1; k <= 250; ++k) {
    if (k % 5 == 0) continue;
    char line[80];
    if (k == 7)
      std::snprintf(line, sizeof line, "\r\n+CPBR: 7,\"0600000007\",129,\"Zoe\"");
    else
      std::snprintf(line, sizeof line, "\r\n+CPBR: %d,\"0600000%03d\",129,\"Name%03d\"", k, k, k);
    expected += line;
  }
  expected += "\r\n\r\nOK\r\n";
  EXPECT_EQ(a, expected);
  EXPECT_TRUE(h.Powered());
}


// The default card with PIN2 blocked, an own number and two emergency
// numbers.
hostsim::SimProfile CardWithExtras() {
  std::string text(hostsim::DefaultProfileText());
  auto Replace = [&text](const std::string& from, const std::string& to) {
    const size_t a = text.find(from);
    EXPECT_NE(a, std::string::npos) << from;
    if (a != std::string::npos) text.replace(a, from.size(), to);
  };
  Replace("chv2 \"5678\"", "chv2 \"5678\" attempts=0");
  Replace("ef 7F10/6F40 linear 2x30 read=CHV1 update=CHV1",
          "ef 7F10/6F40 linear 2x30 read=CHV1 update=CHV1\n"
          "record 1 \"Me\" FFFFFFFFFFFFFFFFFFFFFFFFFFFF 07 91 3316325476F8 FFFFFFFF FF FF");
  Replace("# ---- DF TELECOM ----", "ef 7F20/6FB7 transparent 6 read=ALW update=ADM\ndata 11F2FF 19F1FF\n# ---- DF TELECOM ----");
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

// +CPIN? names the blocked PIN2, +CNUM the card's own number, "EN" the
// call supervisor's emergency numbers.
TEST(AtHandset, BlockedPin2OwnNumberAndEmergencyNumbers) {
  hostsim::SimCard card(CardWithExtras());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  EXPECT_EQ(Ask(h, "ATE0+CMEE=1\r"), "ATE0+CMEE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CPIN?\r", 3'000'000'000ull), "\r\n+CPIN: SIM PUK2\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CNUM\r", 3'000'000'000ull), "\r\n+CNUM: \"Me\",\"+33612345678\",145\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CPBS=\"EN\"\r"), "\r\nOK\r\n");
  const std::string a = Ask(h, "AT+CPBR=?\r", 3'000'000'000ull);
  EXPECT_TRUE(std::regex_match(a, std::regex("\r\n\\+CPBR: \\(1-[2-6]\\),6,0\r\n\r\nOK\r\n"))) << a;
  EXPECT_EQ(Ask(h, "AT+CPBR=1,2\r", 3'000'000'000ull),
            "\r\n+CPBR: 1,\"112\",129,\"\"\r\n\r\n+CPBR: 2,\"911\",129,\"\"\r\n\r\nOK\r\n");
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

// The booted handset: a context defined in the real parameter section and
// read back; the default setup block holds no GPRS class.
TEST(AtHandset, GprsContextsInTheBootedHandset) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  EXPECT_EQ(Ask(h, "ATE0+CMEE=1\r"), "ATE0+CMEE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGDCONT=1,\"IP\",\"internet\"\r"), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGQREQ=1,1,4,3,9,31\r"), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGDCONT?\r"), "\r\n+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGQREQ?\r"), "\r\n+CGQREQ: 1,1,4,3,9,31\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGACT?\r"), "\r\n+CGACT: 1,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGCLASS?\r"), "\r\n+CGCLASS: \"CC\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CGATT=1\r"), "\r\n+CME ERROR: 3\r\n");
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

// The default card's one message (read, from 0123456789, "hello") through
// the booted handset's SMS supervisor, in PDU and text mode; a message
// written, read back, listed and deleted.
TEST(AtHandset, SmsOnTheCard) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  ASSERT_EQ(Ask(h, "ATE0\r"), "ATE0\r\r\nOK\r\n");
  const std::string k_Pdu = "07914477581006500" "40A81103254769800006221318140000005E8329BFD06";
  struct Case {
    const char* line;
    std::string answer;
  };
  const Case cases[] = {
      {"AT+CPMS=\"SM\"\r", "\r\n+CPMS: 1,10,1,10,1,10\r\n\r\nOK\r\n"},
      {"AT+CMGR=1\r", "\r\n+CMGR: 1,,23\r\n" + k_Pdu + "\r\n\r\nOK\r\n"},
      {"AT+CMGR=2\r", "\r\n+CMS ERROR: 321\r\n"},
      {"AT+CMGL\r", "\r\nOK\r\n"},
      {"AT+CMGF=1;+CMGL=\"ALL\"\r",
       "\r\n+CMGL: 1,\"REC READ\",\"0123456789\",\"Alice\",\"26/12/13,18:04:00+00\"\r\nhello\r\n\r\nOK\r\n"},
      {"AT+CMGR=1\r", "\r\n+CMGR: \"REC READ\",\"0123456789\",\"Alice\",\"26/12/13,18:04:00+00\"\r\nhello\r\n\r\nOK\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(h, c.line, 3'000'000'000ull), c.answer) << c.line;
  EXPECT_EQ(Ask(h, "AT+CMGW=\"+4912345\",145,\"STO UNSENT\"\r"), "\r\n> ");
  EXPECT_EQ(Ask(h, "hi there\x1a", 3'000'000'000ull), "\r\n+CMGW: 2\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGR=2\r", 3'000'000'000ull),
            "\r\n+CMGR: \"STO UNSENT\",\"+4912345\",\"\"\r\nhi there\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGF=0;+CMGR=2\r", 3'000'000'000ull).substr(0, 15), "\r\n+CMGR: 2,,18\r");
  EXPECT_EQ(Ask(h, "AT+CMGD=2\r", 3'000'000'000ull), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGR=2\r", 3'000'000'000ull), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

// The default card with seven messages: read, unread, sent, unsent, a
// concatenated pair and a class-2 message (unread).
hostsim::SimProfile SmsCard() {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3C");
  const size_t b = text.find("ef 7F10/6F40");
  const std::string sca = "07914477581006 50 ";
  const char* const records[] = {
      "01 | 04 0A811032547698 00 00 62213181400000 05E8329BFD06",
      "03 | 04 0791942143F5 00 00 62213181400000 08E834888E2ECBCB",
      "05 | 11 00 04810120 00 00 A7 04F3B29B0E",
      "07 | 11 00 04810120 00 00 A7 056479D84C07",
      "01 | 44 0791942143F5 00 00 62213181400000 100500032A0201E061391DF4769741",
      "01 | 44 0791942143F5 00 00 62213181400000 0F0500032A0202E061391D44BFBF01",
      "03 | 04 0791942143F5 00 12 62213181400000 096376783E07D1EF6F",
  };
  std::string ef = "ef 7F10/6F3C linear 10x176 read=CHV1 update=CHV1\n";
  int k = 0;
  for (const char* r : records) {
    std::string line(r);
    line.replace(line.find("| "), 2, sca);
    ef += "record " + std::to_string(++k) + " " + line + "\n";
  }
  text.replace(a, b - a, ef);
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

// The phone memory's store through the MMI's SMS module: written, counted,
// read, listed with the phonebook's names and deleted; the card's store
// stays as it was.
TEST(AtHandset, SmsInPhoneMemory) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  ASSERT_EQ(Ask(h, "ATE0\r"), "ATE0\r\r\nOK\r\n");
  constexpr u64 k_Wait = 3'000'000'000ull;
  EXPECT_EQ(Ask(h, "AT+CPMS=\"ME\",\"ME\",\"ME\"\r", k_Wait), "\r\n+CPMS: 0,200,0,200,0,200\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGF=1;+CMGW=\"0123456789\",129,\"REC UNREAD\"\r"), "\r\n> ");
  EXPECT_EQ(Ask(h, "from alice\x1a", k_Wait), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGW=\"+447900112233\"\r"), "\r\n> ");
  EXPECT_EQ(Ask(h, "to bob\x1a", k_Wait), "\r\n+CMGW: 2\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGW=\"555\"\r"), "\r\n> ");
  EXPECT_EQ(Ask(h, "nobody\x1a", k_Wait), "\r\n+CMGW: 3\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CPMS?\r", k_Wait), "\r\n+CPMS: \"ME\",3,200,\"ME\",3,200,\"ME\",3,200\r\n\r\nOK\r\n");
  // The unread list shows the first; reading it made it read.
  const std::string a = Ask(h, "AT+CMGL\r", 10'000'000'000ull);
  EXPECT_TRUE(std::regex_match(a, std::regex("\r\n\\+CMGL: 1,\"REC UNREAD\",\"0123456789\",\"Alice\",\"[^\"]*\"\r\n"
                                             "from alice\r\n\r\nOK\r\n")))
      << a;
  EXPECT_EQ(Ask(h, "AT+CMGL=\"REC UNREAD\"\r", 10'000'000'000ull), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGL=\"STO UNSENT\"\r", 10'000'000'000ull),
            "\r\n+CMGL: 2,\"STO UNSENT\",\"+447900112233\",\"Bob\",\r\nto bob\r\n"
            "\r\n+CMGL: 3,\"STO UNSENT\",\"555\",\"\",\r\nnobody\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGF=0;+CMGR=2\r", k_Wait).substr(0, 15), "\r\n+CMGR: 2,,19\r");
  EXPECT_EQ(Ask(h, "AT+CMGD=2\r", k_Wait), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGR=2\r", k_Wait), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGR=201\r", k_Wait), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(Ask(h, "AT+CPMS=\"SM\"\r", k_Wait), "\r\n+CPMS: 1,10,1,10,1,10\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CPMS=\"ME\"\r", k_Wait), "\r\n+CPMS: 2,200,2,200,2,200\r\n\r\nOK\r\n");
  EXPECT_TRUE(h.Powered());
}

TEST(AtHandset, SmsListOfEveryKind) {
  hostsim::SimCard card(SmsCard());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  ASSERT_EQ(Ask(h, "ATE0\r"), "ATE0\r\r\nOK\r\n");
  // The unread ones in PDU mode; listing them makes them read.
  EXPECT_EQ(Ask(h, "AT+CMGF=0;+CMGL\r", 5'000'000'000ull),
            "\r\n+CMGL: 2,0,,24\r\n0791447758100650040791942143F5000062213181400000" "08E834888E2ECBCB\r\n"
            "\r\n+CMGL: 7,0,,25\r\n0791447758100650040791942143F5001262213181400000" "096376783E07D1EF6F\r\n"
            "\r\nOK\r\n");
  const std::string t = "\"26/12/13,18:04:00\\+00\"";
  const std::string a = Ask(h, "AT+CMGF=1;+CMGL=\"ALL\"\r", 5'000'000'000ull);
  EXPECT_TRUE(std::regex_match(
      a, std::regex("\r\n\\+CMGL: 1,\"REC READ\",\"0123456789\",\"Alice\"," + t + "\r\nhello\r\n"
                    "\r\n\\+CMGL: 2,\"REC READ\",\"\\+4912345\",\"\"," + t + "\r\nhi there\r\n"
                    "\r\n\\+CMGL: 3,\"STO SENT\",\"1002\",\"\",\r\nsent\r\n"
                    "\r\n\\+CMGL: 4,\"STO UNSENT\",\"1002\",\"\",\r\ndraft\r\n"
                    "\r\n\\+CMGL: 5,\"REC READ\",\"\\+4912345\",\"\"," + t + "\r\n0500032A0201E061391DF4769741\r\n"
                    "\r\n\\+CMGL: 6,\"REC READ\",\"\\+4912345\",\"\"," + t + "\r\n0500032A0202E061391D44BFBF01\r\n"
                    "\r\n\\+CMGL: 7,\"REC READ\",\"\\+4912345\",\"\"," + t + "\r\nclass two\r\n\r\nOK\r\n")))
      << a;
  EXPECT_EQ(Ask(h, "AT+CMGL=\"REC UNREAD\"\r", 3'000'000'000ull), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+CMGF=0;+CMGR=7\r", 3'000'000'000ull),
            "\r\n+CMGR: 1,,25\r\n0791447758100650040791942143F50012622131814000000" "96376783E07D1EF6F\r\n\r\nOK\r\n");
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

std::vector<std::pair<t_OperationType, std::vector<u8>>> g_ToEditor;
void WatchEditor(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Receiver) != PROCESS_EDP || rtk_IdentityProcess(m->s_Transmitter) != PROCESS_HKBD) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_ToEditor.push_back({m->v_OperationType, std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
}

// The factory commands on the booted handset: the injected key reaches the
// editor as the keyboard's, the vibrator bit and the main light follow,
// TEST and SWVER answer their lines.
TEST(AtHandset, FactoryCommandsDriveTheHardware) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  g_ToEditor.clear();
  h.Inject([] { p_RtkProcessTracePoint2 = WatchEditor; });
  EXPECT_EQ(Ask(h, "AT+KEY=5\r"), "AT+KEY=5\r\r\nOK\r\n");
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  ASSERT_EQ(g_ToEditor.size(), 2u);
  EXPECT_EQ(g_ToEditor[0].first, MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(g_ToEditor[0].second[0], 3);
  EXPECT_EQ(g_ToEditor[0].second[1], 5);
  EXPECT_EQ(g_ToEditor[1].first, MOBI_HKBD_KEY_INFO_IND);

  static u16 s_Gpio;
  const auto Gpio = [&h] {
    h.Inject([] { s_Gpio = hostbus_Read16(0xFFFF840A); });
    h.RunFor(1'000'000);
    return s_Gpio;
  };
  EXPECT_EQ(Ask(h, "AT+VIBON\r"), "AT+VIBON\r\r\nOK\r\n");
  EXPECT_NE(Gpio() & 0x0008, 0);
  EXPECT_EQ(Ask(h, "AT+VIBOFF\r"), "AT+VIBOFF\r\r\nOK\r\n");
  EXPECT_EQ(Gpio() & 0x0008, 0);

  EXPECT_EQ(Ask(h, "AT+BLTOFF\r"), "AT+BLTOFF\r\r\nOK\r\n");
  const u8 off = v_din_LcdlightOn;
  EXPECT_EQ(Ask(h, "AT+BLTON\r"), "AT+BLTON\r\r\nOK\r\n");
  EXPECT_NE(v_din_LcdlightOn, off) << "the main light went on";

  const std::string t = Ask(h, "AT+TEST\r");
  EXPECT_TRUE(std::regex_match(t, std::regex("AT\\+TEST\r\r\n@[^@]*@([^@]*@){5}[0-9]+@[0-9a-f]{6} [0-9a-f]{2} [0-9a-f]{6} 0@0@\\$\r\n\r\nOK\r\n")))
      << t;
  const std::string s = Ask(h, "AT+SWVER\r");
  EXPECT_TRUE(std::regex_match(s, std::regex("AT\\+SWVER\r\r\n\\+SWVER: [^\r\n]+\r\n\r\nOK\r\n"))) << s;
  EXPECT_TRUE(h.Powered());
}

// BLOCKING saves the flag, stops the handset with its report and offers the
// RAM dump; the next start's TEST line shows the flag the start keeps.
TEST(AtHandset, BlockingStopsAndTheNextStartReportsTheFlag) {
  harness::ScratchImage image("atp_blocking");
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  o.image_path = image.path();
  const std::regex flag("AT\\+TEST\r\r\n@[^@]*@([^@]*@){6}[^@]* 0@([01])@\\$\r\n\r\nOK\r\n");
  std::smatch m;
  {
    harness::Handset h(o);
    ASSERT_TRUE(PcOnLink(h));
    const std::string t = Ask(h, "AT+TEST\r");
    ASSERT_TRUE(std::regex_match(t, m, flag)) << t;
    EXPECT_EQ(m[2], "0");
    // The flag is also the RAM dump's: the report offers the dump (0xFF on
    // the port) and waits; three presses of key 7 end it with a switch-off.
    h.UartTake(0);
    h.UartSend(0, {'A', 'T', '+', 'B', 'L', 'O', 'C', 'K', 'I', 'N', 'G', '\r'});
    for (u64 i = 1; i <= 3; ++i) hostkeypad_StrokeAt(h.Now() + 2'000'000'000ull + i * 200'000'000, 7);
    h.RunFor(5'000'000'000ull);
    EXPECT_FALSE(h.Powered());
    EXPECT_EQ(h.SwitchOffs(), 1u);
    const std::vector<u8> out = h.UartTake(0);
    EXPECT_NE(std::find(out.begin(), out.end(), 0xFF), out.end()) << "the dump offered";
    EXPECT_TRUE(h.HasGd(0x7405F5FFu));
    bool blocking = false;
    for (u32 i = 0; i < h.GdCount(); ++i)
      blocking = blocking || (h.Gd(i).v_Code == 0x7405F5FFu && h.Gd(i).v_Level == DIN_GD_BLOCKING);
    EXPECT_TRUE(blocking);
  }
  // Every start copies the master processor's RAM-dump flag (shared record
  // byte 27) over the block: the next TEST shows the master's choice.
  for (const char* master : {"0", "1"}) {
    static u8 s_Master;
    s_Master = static_cast<u8>(master[0] - '0');
    o.before_boot = [] { hostdpram::TheMaster().SetShared8(288 + 27, s_Master); };
    harness::Handset h(o);
    ASSERT_TRUE(PcOnLink(h));
    const std::string t = Ask(h, "AT+TEST\r");
    ASSERT_TRUE(std::regex_match(t, m, flag)) << t;
    EXPECT_EQ(m[2], master);
  }
}

}  // namespace

namespace {

u32 Crc32(const std::string& s) {
  u32 c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// The PC companion's files through the MMI's media-folder executors and
// the flash file system: a picture uploaded in packets, listed, downloaded
// back whole and deleted; a wrong CRC leaves no file.
TEST(AtHandset, PictureUploadedListedDownloadedAndDeleted) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(PcOnLink(h));
  ASSERT_EQ(Ask(h, "ATE0+CMEE=1\r"), "ATE0+CMEE=1\r\r\nOK\r\n");
  constexpr u64 k_Wait = 3'000'000'000ull;
  std::string f(2000, '\0');
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<char>(i * 13 + (i >> 7));
  EXPECT_EQ(Ask(h, "AT+FSCD=\"/Downloaded images\"\r", k_Wait), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+FSCD=\"/Nowhere\"\r", k_Wait), "\r\n+CME ERROR: 20\r\n");
  EXPECT_EQ(Ask(h, "AT+FSCD?\r", k_Wait), "\r\n+FSCD: \"/Downloaded images\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+FSFW=0,\"pic.png\",109,\"\",2000," + std::to_string(Crc32(f)) + "\r", k_Wait), "##>\r\n");
  for (size_t at = 0; at < 1536; at += 512) EXPECT_EQ(Ask(h, f.substr(at, 512), k_Wait), "\r\n##>\r\n") << at;
  EXPECT_EQ(Ask(h, f.substr(1536), k_Wait), "\r\nOK\r\n");
  // A wrong CRC: nothing written.
  EXPECT_EQ(Ask(h, "AT+FSFW=0,\"bad.png\",109,\"\",100,1\r", k_Wait), "##>\r\n");
  EXPECT_EQ(Ask(h, f.substr(0, 100), k_Wait), "\r\n+CME ERROR: 105\r\n");

  const std::string l = Ask(h, "AT+FSDL=\"/Downloaded images\"\r", k_Wait);
  EXPECT_TRUE(std::regex_match(l, std::regex("\r\n\\+FSDL: 0,\"pic.png\",109,\"\",0,0,2000,0,\"[0-9: ]+\",\"\",\"\"#OK#\r\n")))
      << l;
  EXPECT_EQ(Ask(h, "##>", k_Wait), "\r\nOK\r\n");

  const std::string d = Ask(h, "AT+FSFR=0,\"pic.png\"\r", k_Wait);
  EXPECT_EQ(d, "\r\n+FSFR: 0,\"pic.png\",106,\"\",0,2000,0,\"\",\"\",\"\"," + std::to_string(Crc32(f)) + "#OK#\r\n");
  std::string back;
  for (int k = 0; k < 4; ++k) {
    const std::string p = Ask(h, "##>", k_Wait);
    const size_t n = k < 3 ? 512 : 464;
    char al[32];
    std::snprintf(al, sizeof al, "\r\n+FSFR: %6zu,%4d,", n, k);
    ASSERT_EQ(p.size(), std::string(al).size() + n + 6) << k;
    EXPECT_EQ(p.substr(0, std::string(al).size()), al);
    EXPECT_EQ(p.substr(p.size() - 6), "#OK#\r\n");
    back += p.substr(std::string(al).size(), n);
  }
  EXPECT_EQ(back, f);
  EXPECT_EQ(Ask(h, "##>", k_Wait), "\r\nOK\r\n");

  EXPECT_EQ(Ask(h, "AT+FSFE=0,\"pic.png\"\r", k_Wait), "\r\nOK\r\n");
  EXPECT_EQ(Ask(h, "AT+FSFR=0,\"pic.png\"\r", k_Wait), "\r\n+CME ERROR: 2000\r\n");
  EXPECT_EQ(Ask(h, "AT+FSDL=\"/Downloaded images\"\r", k_Wait), "\r\nOK\r\n");
  EXPECT_TRUE(h.Powered());
}

}  // namespace

namespace {

// A PC that writes the moment it opens the port (DTR and the line in one
// instant) gets its answer, whether the handset is awake or in deep sleep
// then (the UART may take the first byte before the DTR interrupt runs),
// after the port was closed for longer than the drop window each time.
TEST(AtHandset, ALineWrittenAsThePortOpensIsAnswered) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(20'000'000'000ull);
  struct Line {
    const char* v_Sent;
    const char* v_Answer;
  };
  const Line k_Lines[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"ATI\r", "ATI\r\r\nWVX-Q5N2\r\n\r\nOK\r\n"},
      {"AT+CMEE?\r", "AT+CMEE?\r\r\n+CMEE: 0\r\n\r\nOK\r\n"},
  };
  int vl_Asleep = 0, vl_Awake = 0;
  // Closed for 2.2 s and then 37 ms longer each time: the opens fall at
  // every phase of the paging cycle, in deep sleep and out of it.
  for (int i = 0; i < 24; ++i) {
    const Line& l = k_Lines[i % 3];
    bool vl_Slept = false;
    h.UartTake(0);
    h.Inject([&vl_Slept, &l] {
      vl_Slept = hostchip_InDeepSleep();
      hostuart_SetDtr(0, true);
      hostuart_TestSend(0, std::string(l.v_Sent));
    });
    h.RunFor(2'000'000'000ull);
    ++(vl_Slept ? vl_Asleep : vl_Awake);
    EXPECT_EQ(Text(h.UartTake(0)), l.v_Answer) << "open " << i << (vl_Slept ? " in deep sleep" : " awake");
    h.Inject([] { hostuart_SetDtr(0, false); });
    h.RunFor(2'200'000'000ull + 37'000'000ull * static_cast<u64>(i));
  }
  EXPECT_GE(vl_Asleep, 4);
  EXPECT_GE(vl_Awake, 4);
}

}  // namespace

namespace {

// A PC that opens the port while the handset starts (before power-on, as
// the SIM comes up, while the MMI is still busy with its start) and types
// AT every second as a modem program does: answered from some point on,
// and every line after that.
TEST(AtHandset, APortOpenedDuringStartUpIsAnsweredOnceTheHandsetIsUp) {
  struct Case {
    const char* v_What;
    s64 v_OpenNs;  // after power-on; < 0: before it
  };
  const Case k_Cases[] = {
      {"before power-on", -1},
      {"as the serial link starts", 900'000'000},
      {"as the SIM's start-up ends", 1'100'000'000},
      {"while the MMI starts", 1'530'000'000},
      {"once it is up", 3'000'000'000},
  };
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.v_What);
    hostsim::SimCard card(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = &card;
    if (c.v_OpenNs < 0) o.before_boot = [] { hostuart_SetDtr(0, true); };
    harness::Handset h(o);
    ASSERT_TRUE(h.PowerOn());
    if (c.v_OpenNs >= 0) {
      h.RunFor(static_cast<u64>(c.v_OpenNs) - h.Now());
      h.Inject([] { hostuart_SetDtr(0, true); });
    }
    std::vector<std::string> vl_Answers;
    for (int i = 0; i < 12; ++i) {
      h.UartTake(0);
      h.Inject([] { hostuart_TestSend(0, std::string("AT\r")); });
      h.RunFor(1'000'000'000ull);
      vl_Answers.push_back(Text(h.UartTake(0)));
    }
    const auto vl_First = std::find(vl_Answers.begin(), vl_Answers.end(), "AT\r\r\nOK\r\n");
    ASSERT_NE(vl_First, vl_Answers.end());
    EXPECT_LE(vl_First - vl_Answers.begin(), 6);
    for (auto it = vl_First; it != vl_Answers.end(); ++it)
      EXPECT_EQ(*it, "AT\r\r\nOK\r\n") << "line " << (it - vl_Answers.begin());
  }
}

}  // namespace
