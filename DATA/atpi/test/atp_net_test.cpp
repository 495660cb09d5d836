// SIM, phone-status and network commands: the requests the interpreter
// sends to the supervisors and the clock, and the answers it writes from
// their replies; the unsolicited +CREG and +CIEV lines.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "gda.h"
#include "hcl.h"
#include "hfda.h"
#include "hfdtest.h"
#include "rtktest.h"
#include "spc.h"
#include "spn.h"
#include "spvdiri.h"
#include "spvpapi.h"
#include "spvseci.h"

namespace {

using atptest::AtpTest;
using Bytes = std::vector<u8>;

// Answers are compared byte for byte, so the framing is part of the constant: an information line
// that ends in CR LF, followed by OK, shows two CR LF pairs in a row.
const std::string OK = "\r\nOK\r\n";
// The numeric form of the error, which holds while +CMEE is 1: Cme(16) is "\r\n+CME ERROR:
// 16\r\n". Once a test sets +CMEE=2 the same failure comes as text and has to be spelled out.
std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }
// ERROR of an extended command with +CMEE=1.
const std::string ERR = Cme(3);

// The body of a record after the kernel header, as To53 takes it.
template <class T>
Bytes After8(const T& r) {
  // T has to begin with the kernel header and be plain data, since its bytes are copied as they
  // lie in memory, padding included.
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof(T));
}

// Fixture for commands that need a supervisor. Ask types a line, Sent or Last shows the request it
// caused, and Reply plays the supervisor's part and returns what the PC then sees. The interpreter
// keeps its state in globals, so SetUp writes the values from which the expectations start.
class AtpNet : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    Supervisors();
    // Two bits wide; 1 selects numeric error codes, which Cme() and ERR rely on.
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
    // Status 3 for both codes with both password flags at 0 is the state in which AT+CPIN? answers
    // READY.
    v_atp_Pin1Status = v_atp_Pin2Status = 3;
    v_atp_Password1Status = v_atp_Password2Status = 0;
    v_atp_AddCpinInfo = 0;
    v_atp_CREGstat = 0;
    // No network known yet: from here AT+COPS? answers a bare "+COPS: 0" until a registration
    // indication comes in.
    v_atp_VisitedMcc = v_atp_VisitedMnc = 0xFFFF;
    v_atp_CopsFormat = 0;
    v_atp_BattChg = v_atp_FieldStrength = 0;
    // Drops whatever the setup made the interpreter write, so that it does not turn up in the
    // first answer compared.
    Output();
  }
  // Returns only what the line itself produced, because older output is dropped first. An empty
  // result means that no answer has been written yet, which for most commands here is the wait for
  // a supervisor.
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  template <class T>
  static std::string Reply(u8 vp_From, t_OperationType vp_Op, const T& r) {
    // Output is not dropped beforehand, unlike in Ask: text still pending from an earlier event
    // would appear in front of this answer.
    To53(vp_From, vp_Op, After8(r));
    return Output();
  }
  // The last message sent to a process with that operation, as T.
  template <class T>
  static T Last(u8 vp_To, t_OperationType vp_Op, size_t* pp_Count = nullptr) {
    // Sent keeps the earlier messages too, so the count is a running total. Callers take it before
    // and after a command to see whether exactly one request went out.
    const auto v = Sent(vp_To, vp_Op);
    if (pp_Count != nullptr) *pp_Count = v.size();
    // With no such message the result is all zero, which can look like a real record; check the
    // count where that matters.
    T r{};
    // Copies the shorter of the two lengths: a short message leaves the rest of T at zero, a long
    // one is cut.
    if (!v.empty()) std::memcpy(&r, v.back().a_Msg.data(), std::min(sizeof(T), v.back().a_Msg.size()));
    return r;
  }
  // Both codes in one confirmation, as the request asks for both. In the tests status 2 goes with
  // a code still to be entered, 3 with nothing to do and 5 with a blocked code; the other figures
  // are the same for both codes.
  static t_acc_PinStatusCnf PinStatus(u8 vp_Pin1, u8 vp_Pin2) {
    t_acc_PinStatusCnf c{};
    c.v_NbPin = 2;
    c.a_PinList[0] = {1, vp_Pin1, 3, 4, 8, 10};
    c.a_PinList[1] = {2, vp_Pin2, 3, 4, 8, 10};
    return c;
  }
  // Country and network codes are digits packed two to a byte, low half first, with F as filler.
  // 0x00F1 reads 0,0 then 1,F, so 001; 0x10 reads 0,1, so 01. State 2 is reported as +CREG 1, or
  // as 5 when the roaming value is 1.
  static t_spn_AppiRegistrationInd Registered(u8 vp_State, u8 vp_Roaming, u16 vp_Lac, u16 vp_Cell) {
    t_spn_AppiRegistrationInd i{};
    i.v_MccValue = 0x00F1;  // 001
    i.v_MncValue = 0x10;    // 01
    i.v_LacIdentity = vp_Lac;
    i.v_CellIdentity = vp_Cell;
    i.v_RegState = vp_State;
    i.v_RoamingValue = vp_Roaming;
    return i;
  }
};

// ---- PIN ------------------------------------------------------------------------------------

TEST_F(AtpNet, CpinReadAnswersTheStateOfTheCodes) {
  struct Case {
    u8 pin1, pin2, pw1, pw2;
    u16 add;
    std::string answer;
  };
  // Columns: status of PIN1 and PIN2, the two password flags, v_atp_AddCpinInfo, the answer.
  // Status 2 is not enough by itself: PIN1 also needs its flag, and PIN2 its flag and the value
  // 17, otherwise the answer is READY. Status 5 gives the PUK text with both flags at 0.
  const Case cases[] = {
      {3, 3, 0, 0, 0, "\r\n+CPIN: READY\r\n" + OK},
      {2, 3, 1, 0, 0, "\r\n+CPIN: SIM PIN\r\n" + OK},
      {5, 3, 0, 0, 0, "\r\n+CPIN: SIM PUK\r\n" + OK},
      {3, 2, 0, 1, 17, "\r\n+CPIN: SIM PIN2\r\n" + OK},
      {3, 5, 0, 0, 0, "\r\n+CPIN: SIM PUK2\r\n" + OK},  // PIN2 blocked
      {3, 2, 0, 1, 0, "\r\n+CPIN: READY\r\n" + OK},      // PIN2 not asked for by the card
      {2, 3, 0, 0, 0, "\r\n+CPIN: READY\r\n" + OK},      // PIN1 not outstanding
      {4, 3, 1, 0, 0, Cme(0)},                        // no state fits
  };
  for (const Case& c : cases) {
    v_atp_Password1Status = c.pw1;
    v_atp_Password2Status = c.pw2;
    v_atp_AddCpinInfo = c.add;
    size_t n0 = 0, n1 = 0;
    // Called for the count alone. Each read has to send a fresh request, so the total must go up
    // by one in every round.
    Last<t_acc_PinStatusReq>(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ, &n0);
    EXPECT_EQ(Ask("AT+CPIN?"), "");
    const auto r = Last<t_acc_PinStatusReq>(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ, &n1);
    ASSERT_EQ(n1, n0 + 1);
    EXPECT_EQ(r.v_NbPin, 2);
    EXPECT_EQ(r.a_PinIdList[0], 1);
    EXPECT_EQ(r.a_PinIdList[1], 2);
    // State 2 is the wait for the supervisor's reply; 1, checked after the reply, is ready for the
    // next command.
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(c.pin1, c.pin2)), c.answer)
        << int(c.pin1) << "," << int(c.pin2);
    EXPECT_EQ(State(), 1);
  }
}

// Setting a code takes two steps: an accepted line first asks for the status of both codes, and
// that confirmation decides between verification, unblocking and an error. Hence an empty answer
// to Ask, and often a second one to the status reply.
TEST_F(AtpNet, CpinSetVerifiesOrUnblocksByTheStatus) {
  // Refused before any request: non-digits, and codes longer than the card's field.
  for (const char* line : {"AT+CPIN=12a4", "AT+CPIN=\"12 4\"", "AT+CPIN=123456789", "AT+CPIN=1234567890123456",
                           "AT+CPIN=1234,99x"})
    EXPECT_EQ(Ask(line), ERR) << line;
  // The lines above fail on their text alone. Nine digits are refused, while the eight of the PUK
  // further down are accepted.
  EXPECT_TRUE(Sent(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ).empty());

  // PIN1 outstanding: verification with the code given.
  v_atp_Password1Status = 1;
  // Quotes around the code are optional: 1234 is given with them here and 1111 without them below.
  EXPECT_EQ(Ask("AT+CPIN=\"1234\""), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(2, 3)), "");
  auto v = Sent(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ);
  ASSERT_EQ(v.size(), 1u);
  // Captured messages include the kernel header, so they can be read as the whole record, whereas
  // bodies passed to To53 leave it out. The length is checked as well because the receiver gets
  // the record as raw bytes.
  EXPECT_EQ(v[0].a_Msg.size(), 24u);
  const auto* pv = reinterpret_cast<const t_spe_AppiPinReq*>(v[0].a_Msg.data());
  EXPECT_EQ(pv->v_PinId, 1);
  EXPECT_STREQ(pv->a_PinCode, "1234");
  // A wrong code: 16 whatever the card's cause, the cause kept.
  t_spe_AppiPinErr e{};
  e.v_CauseSelect = 71;
  e.v_Cause = 0x98;
  e.v_PinId = 1;
  e.v_Status = 2;
  e.v_PinTries = 2;
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_VERIFY_ERR, e), Cme(16));
  EXPECT_EQ(v_atp_CauseSelect, 71);
  EXPECT_EQ(v_atp_CauseValue, 0x98);
  // The flag stays at 1 after a wrong code, so the next AT+CPIN is again taken as a verification.
  EXPECT_EQ(v_atp_Password1Status, 1);
  EXPECT_EQ(State(), 1);
  // The right one.
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(2, 3)), "");
  t_spe_AppiPinCnf c{};
  c.v_PinId = 1;
  c.v_Status = 3;
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_VERIFY_CNF, c), OK);
  // A successful verification clears the flag; from here on the same command finds nothing
  // outstanding.
  EXPECT_EQ(v_atp_Password1Status, 0);

  // Nothing outstanding: 3; blocked codes with one parameter: 12 and 18.
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 3)), Cme(3));
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(5, 3)), Cme(12));
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 5)), Cme(18));
  // Still the two from the wrong and the right code: none of the three refusals above reached the
  // card.
  EXPECT_EQ(Sent(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ).size(), 2u);

  // PUK and a new PIN: the unblocking of the blocked code.
  EXPECT_EQ(Ask("AT+CPIN=\"87654321\",\"4321\""), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(5, 3)), "");
  v = Sent(PROCESS_SPE, APPI_SEC_PIN_UNBLOCK_REQ);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].a_Msg.size(), 40u);
  const auto* pu = reinterpret_cast<const t_spe_AppiPinChangeReq*>(v[0].a_Msg.data());
  // Identifier 0x11 stands for the unblocking of PIN1. The confirmation carries it too, and sets
  // v_atp_Pin1Status back to 3.
  EXPECT_EQ(pu->v_PinId, 0x11);
  EXPECT_STREQ(pu->a_OldPinCode, "87654321");
  EXPECT_STREQ(pu->a_NewPinCode, "4321");
  // The command line gives the new PIN once, but the request has two places for it, and both must
  // hold the same text.
  EXPECT_STREQ(pu->a_New2PinCode, "4321");
  c.v_PinId = 0x11;
  c.v_Status = 3;
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_UNBLOCK_CNF, c), OK);
  EXPECT_EQ(v_atp_Pin1Status, 3);
  // Two codes with nothing blocked: 3.
  EXPECT_EQ(Ask("AT+CPIN=1234,4321"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 3)), Cme(3));
}

TEST_F(AtpNet, BeforeTheSimOnlyTheFirstRowsRun) {
  // While this flag is 1 a command such as +CSQ is refused at once, but +CPIN? still runs, since
  // it is needed to find out which code the card wants.
  gv_atp_SIMCheckFlag = 1;
  EXPECT_EQ(Ask("AT+CSQ"), ERR);
  EXPECT_EQ(Ask("AT+CPIN?"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 3)), "\r\n+CPIN: READY\r\n" + OK);
  // AtpNet::SetUp does not write this global, so the test puts it back itself.
  gv_atp_SIMCheckFlag = 0;
}

// ---- Battery, signal, indicators -----------------------------------------------------------

TEST_F(AtpNet, CbcAndCsqFromTheParameterSupervisor) {
  struct Case {
    const char* cmd;
    u8 level, charger, field;
    std::string answer;
  };
  // Battery levels run to 20 and are answered in percent, five per step: 7 gives 35 and 20 gives
  // 100. Field strength is halved with the remainder dropped: 31 gives 15 and 1 gives 0. The value
  // 255 means unknown and has answers of its own, 3,0 whatever the charger says, and 99. The
  // second figure of +CSQ stays 99.
  const Case cases[] = {
      {"AT+CBC", 20, 1, 30, "\r\n+CBC: 1,100\r\n" + OK},
      {"AT+CBC", 7, 0, 30, "\r\n+CBC: 0,35\r\n" + OK},
      {"AT+CBC", 255, 1, 30, "\r\n+CBC: 3,0\r\n" + OK},  // unknown level
      {"AT+CSQ", 7, 0, 31, "\r\n+CSQ: 15,99\r\n" + OK},
      {"AT+CSQ", 7, 0, 0, "\r\n+CSQ: 0,99\r\n" + OK},
      {"AT+CSQ", 7, 0, 1, "\r\n+CSQ: 0,99\r\n" + OK},
      {"AT+CSQ", 7, 0, 255, "\r\n+CSQ: 99,99\r\n" + OK},  // unknown field strength
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.cmd), "");
    EXPECT_EQ(State(), 2);
    t_spp_StatusCnf r{};
    r.v_BatLevel = c.level;
    r.v_InCharge = c.charger;
    r.v_FieldStrength = c.field;
    // Both commands wait for the same confirmation, so the answer's form depends on which command
    // is pending and not on the message.
    EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), c.answer) << c.cmd << " " << int(c.level);
  }
  // One request for each of the seven rows; nothing is answered from an earlier reply.
  EXPECT_EQ(Sent(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ).size(), 7u);
  EXPECT_EQ(Sent(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ)[0].a_Msg.size(), 12u);
}

TEST_F(AtpNet, TheRestOfALineRunsAfterTheSupervisorsAnswer) {
  t_spp_StatusCnf r{};
  r.v_FieldStrength = 30;
  // The wait for the signal report suspends the line, and +CMEE=2 runs only when the reply has
  // come. It writes no text of its own, so a single OK closes the line.
  EXPECT_EQ(Ask("AT+CSQ;+CMEE=2"), "");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), "\r\n+CSQ: 15,99\r\n" + OK);
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2), 2u);
  // Two waits in one line, then a read: one final result at the end.
  EXPECT_EQ(Ask("AT+CBC;+CSQ;+CMEE?"), "");
  // No OK yet, because +CSQ and +CMEE? are still to run. The interpreter is already waiting for
  // the second report when this returns.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), "\r\n+CBC: 0,0\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), "\r\n+CSQ: 15,99\r\n\r\n+CMEE: 2\r\n" + OK);
  // A failing command ends the line: the rest is not run.
  EXPECT_EQ(Ask("AT+CSQ;+FOO;+CMEE=0"), "");
  // What +CSQ wrote stays, and the error takes the place of OK. It comes as text because the first
  // line of this test left +CMEE at 2.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), "\r\n+CSQ: 15,99\r\n\r\n+CME ERROR: operation not supported\r\n");
  // +CMEE=0 stood after the failing command, so the setting is unchanged.
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2), 2u);
  // "A/" repeats the whole line.
  EXPECT_EQ(Ask("A/"), "");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), "\r\n+CSQ: 15,99\r\n\r\n+CME ERROR: operation not supported\r\n");
  // One request from the first line, two from the second, one from the third and one from its
  // repetition.
  EXPECT_EQ(Sent(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ).size(), 5u);
}

TEST_F(AtpNet, CievReportsChangedIndicatorsWhenAsked) {
  // Builds a status report; the arguments are battery level, charger, low battery alarm and field
  // strength. In the +CIEV lines indicator 0 is the battery and 1 the signal.
  auto Ind = [](u8 level, u8 charger, u8 alarm, u8 field) {
    t_spp_StatusCnf r{};
    r.v_BatLevel = level;
    r.v_InCharge = charger;
    r.v_LowBattery = alarm;
    r.v_FieldStrength = field;
    return r;
  };
  // Not asked for: indicators kept, nothing sent.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 16)), "");
  // The report was silent but stored: level 12 reads as 3 and field 16 as 2. That stored pair is
  // the base for the comparisons that follow.
  EXPECT_EQ(Ask("AT+CIND?"), "\r\n+CIND: 3,2\r\n" + OK);
  EXPECT_EQ(Ask("AT+CMER=3,0,0,2"), OK);
  EXPECT_EQ(Ask("AT+CMER?"), "\r\n+CMER: 3,0,0,2,0\r\n" + OK);
  // With the charger connected the battery indicator is 5 whatever the level. The same report
  // repeated on charge gives the line again.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 1, 0, 16)), "\r\n+CIEV: 0,5\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 1, 0, 16)), "\r\n+CIEV: 0,5\r\n");
  // The charger goes and the field moves from 16 to 26 in one report, yet only the battery line is
  // written: a report yields one line, the battery first.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 26)), "\r\n+CIEV: 0,3\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 7)), "\r\n+CIEV: 1,0\r\n");
  // Off charge, a repeated report changes nothing and stays silent.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 7)), "");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(255, 0, 0, 255)), "");  // unknown
  // The alarm outweighs the level: 40 alone would read as 4, with the alarm it reads as 0.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 0, 1, 7)), "\r\n+CIEV: 0,0\r\n");  // alarm
  // The field rises from 7 to 20 here as well. It gets no line of its own, but it is stored, as
  // the 3 in the following +CIND answer shows.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 0, 0, 20)), "\r\n+CIEV: 0,4\r\n");
  EXPECT_EQ(Ask("AT+CIND?"), "\r\n+CIND: 4,3\r\n" + OK);
  // Settings outside the table.
  for (const char* line : {"AT+CMER=2", "AT+CMER=1,1", "AT+CMER=1,0,1", "AT+CMER=1,0,0,3", "AT+CMER=1,0,0,1,1",
                           "AT+CMEC=1", "AT+CMEC=0,0,2"})
    EXPECT_EQ(Ask(line), Cme(4)) << line;
  EXPECT_EQ(Ask("AT+CMEC=0,0,0"), OK);
  EXPECT_EQ(Ask("AT+CMER=0"), OK);
  // The charger has just been connected, which would give "0,5" with reporting on; +CMER=0 must
  // keep it silent.
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 1, 0, 20)), "");
}

// ---- Clock -----------------------------------------------------------------------------------

TEST_F(AtpNet, CclkSetChecksTheDate) {
  struct Case {
    const char* text;
    bool ok;
    u16 year;
  };
  // Two-digit years fall into 1999 to 2098: 99 gives 1999, 00 gives 2000 and 98 gives 2098.
  // February 29 passes in 2000 and fails in 2001. The zone counts quarter hours, from -47 to +48,
  // so -48 and +49 fail. Both digits of every field are required, and the separators must be
  // exact.
  const Case cases[] = {
      {"00/02/29,10:20:30+04", true, 2000}, {"01/02/29,10:20:30+04", false, 0}, {"99/12/31,23:59:59-47", true, 1999},
      {"98/01/01,00:00:00+48", true, 2098}, {"07/13/01,00:00:00+00", false, 0}, {"07/04/31,00:00:00+00", false, 0},
      {"07/01/00,00:00:00+00", false, 0},   {"07/01/01,24:00:00+00", false, 0}, {"07/01/01,00:60:00+00", false, 0},
      {"07/01/01,00:00:60+00", false, 0},   {"07/01/01,00:00:00-48", false, 0}, {"07/01/01,00:00:00+49", false, 0},
      {"07-01-01,00:00:00+00", false, 0},   {"07/01/01,00:00:00*00", false, 0}, {"7/01/01,00:00:00+00", false, 0},
      {"07/01/01,00:00:00+0", false, 0},    {"07/0a/01,00:00:00+00", false, 0},
  };
  size_t vl_Sent = 0;
  for (const Case& c : cases) {
    const std::string a = Ask(std::string("AT+CCLK=\"") + c.text + "\"");
    if (!c.ok) {
      EXPECT_EQ(a, Cme(25)) << c.text;
      continue;
    }
    EXPECT_EQ(a, "") << c.text;
    size_t n = 0;
    const auto r = Last<t_clk_MobiTimeDateSetupReq>(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ, &n);
    // vl_Sent grows for accepted dates only, so this also proves that the refused rows before it
    // sent nothing to the clock.
    EXPECT_EQ(n, ++vl_Sent);
    EXPECT_EQ(r.s_DateTime.Year(), c.year) << c.text;
    t_clk_MobiTimeDateSetupCnf k{};
    EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_CNF, k), OK);
  }
  // The last row accepted is 98/01/01 with zone +48, so this is the request examined here.
  const auto r = Last<t_clk_MobiTimeDateSetupReq>(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ);
  EXPECT_EQ(r.s_DateTime.Month(), 1);
  EXPECT_EQ(r.s_DateTime.Day(), 1);
  EXPECT_EQ(r.s_TimeZone.v_Byte, 48);
  Ask("AT+CCLK=\"99/12/31,23:59:59-47\"");
  const auto m = Last<t_clk_MobiTimeDateSetupReq>(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ);
  // gda_MakeDate goes no finer than minutes; the two values being equal shows that the 59 seconds
  // are not carried.
  EXPECT_EQ(m.s_DateTime.Value(), gda_MakeDate(1999, 12, 31, 23, 59).Value());
  // A negative zone is the size with the top bit set, not a two's complement: -47 is 0x80 | 47, or
  // 0xAF. The positive 48 above is stored as it is.
  EXPECT_EQ(m.s_TimeZone.v_Byte, 0x80 | 47);
  t_clk_MobiTimeDateSetupErr k{};
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_ERR, k), Cme(3));
}

TEST_F(AtpNet, CclkReadFormatsTheClock) {
  EXPECT_EQ(Ask("AT+CCLK?"), "");
  EXPECT_EQ(Sent(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ).size(), 1u);
  // Eight bytes are the kernel header alone; the request has no body.
  EXPECT_EQ(Sent(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ)[0].a_Msg.size(), 8u);
  t_clk_MobiTimeDateCnf c{};
  c.s_DateTime = gda_MakeDate(2007, 3, 3, 9, 5);
  c.s_TimeZone = gda_MakeZone(false, 4);
  // The stored time has no seconds, so the answer puts 00 there. MakeZone takes the sign first,
  // false for plus, and the count of quarter hours is padded to two digits.
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c), "\r\n+CCLK: \"07/03/03,09:05:00+04\"\r\n" + OK);
  Ask("AT+CCLK?");
  c.s_DateTime = gda_MakeDate(2010, 12, 31, 23, 59);
  c.s_TimeZone = gda_MakeZone(true, 12);
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c), "\r\n+CCLK: \"10/12/31,23:59:00-12\"\r\n" + OK);
}

// ---- Operators and registration --------------------------------------------------------------

TEST_F(AtpNet, CopsSetSendsTheRegistration) {
  // The fields of the request in message order: after the 12 bytes of the header come the country
  // code, the network code and the mode.
  struct Req {
    t_upv_AppiMsgHeader s_Header;
    u16 v_MccValue, v_MncValue;
    u8 v_RegMode;
  };
  struct Case {
    const char* line;
    std::string answer;  // "" = a request went out
    u16 mcc, mnc;
    u8 mode;
  };
  // An empty answer means that a registration must go out with the codes and mode given. Digits
  // are packed low half first: 208 becomes 0x02F8 and 01 becomes 0x10. A network given by name
  // goes out with both codes 0, automatic selection with both at 255. Mode 3 sets the format, is
  // answered at once and sends nothing.
  const Case cases[] = {
      {"AT+COPS=1,2,\"20801\"", "", 0x02F8, 0x10, 1},  // MCC 208, MNC 01
      {"AT+COPS=4,2,\"00101\"", "", 0x00F1, 0x10, 1},
      {"AT+COPS=1,0,\"Any\"", "", 0, 0, 1},
      {"AT+COPS=0", "", 255, 255, 0},
      {"AT+COPS=2", Cme(4), 0, 0, 0},
      {"AT+COPS=0,1", Cme(4), 0, 0, 0},
      {"AT+COPS=3,1", OK, 0, 0, 0},  // the format only
      {"AT+COPS=3,3", Cme(4), 0, 0, 0},
      {"AT+COPS=1", ERR, 0, 0, 0},
      {"AT+COPS=3", ERR, 0, 0, 0},
      {"AT+COPS=1,2,\"2080\"", ERR, 0, 0, 0},
      {"AT+COPS=1,2,\"2080x\"", ERR, 0, 0, 0},
  };
  for (const Case& c : cases) {
    size_t n0 = 0, n1 = 0;
    Last<Req>(PROCESS_SPN, APPI_NET_REGISTRATION_REQ, &n0);
    EXPECT_EQ(Ask(c.line), c.answer) << c.line;
    const Req r = Last<Req>(PROCESS_SPN, APPI_NET_REGISTRATION_REQ, &n1);
    if (!c.answer.empty()) {
      // Holds for the OK of mode 3 as much as for the errors: a row with an immediate answer must
      // not disturb the registration.
      EXPECT_EQ(n1, n0) << c.line;
      continue;
    }
    ASSERT_EQ(n1, n0 + 1) << c.line;
    EXPECT_EQ(Sent(PROCESS_SPN, APPI_NET_REGISTRATION_REQ).back().a_Msg.size(), 20u);
    EXPECT_EQ(r.s_Header.v_Broadcasting, 1);
    EXPECT_EQ(r.v_MccValue, c.mcc) << c.line;
    EXPECT_EQ(r.v_MncValue, c.mnc) << c.line;
    EXPECT_EQ(r.v_RegMode, c.mode) << c.line;
    // 2 is the searching status, set as soon as the request leaves and before the network has
    // answered.
    EXPECT_EQ(v_atp_CREGstat, 2);
    t_spn_AppiRegistrationCnf k{};
    EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_CNF, k), OK);
  }
  // Set by the mode 4 row. It remembers that a refusal may still be answered by trying automatic
  // selection.
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS2, 10, 1), 1u);  // mode 4
  // A refused registration in mode 4 falls back to automatic once.
  Ask("AT+COPS=4,2,\"00101\"");
  t_atp_CauseBody e{};
  e.v_CauseSelect = 16;
  e.v_Cause = 50;
  // The first refusal stays hidden from the PC. The interpreter sends a second request with mode 0
  // and goes on waiting.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_ERR, e), "");
  EXPECT_EQ(Last<Req>(PROCESS_SPN, APPI_NET_REGISTRATION_REQ).v_RegMode, 0);
  // Clearing the bit together with the retry is what limits it to one: the second refusal finds it
  // at 0 and is passed on as an error.
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS2, 10, 1), 0u);
  EXPECT_EQ(State(), 2);
  // Fourteen characters are the CR LF and "+CME ERROR: ". The number after them comes from the
  // translation of the cause and is left out of the check.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_ERR, e).substr(0, 14), "\r\n+CME ERROR: ");
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("AT+COPS=3,2"), OK);
  EXPECT_EQ(v_atp_CopsFormat, 2);
}

TEST_F(AtpNet, CopsReadAndListNameTheNetworkByItsDigits) {
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0\r\n" + OK);
  Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969));
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,0,\"TEST\"\r\n" + OK);  // the phone's table
  EXPECT_EQ(Ask("AT+COPS=3,2"), OK);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,2,\"00101\"\r\n" + OK);
  // The card's name of the network first; a network no one names by its digits.
  t_spn_AppiRegistrationInd i = Registered(2, 0, 1, 0x6969);
  // The quotes inside the name must not reach the PC, where they would end the quoted field early;
  // the answer has Lab Net.
  std::strcpy(i.s_PnnName.a_Text, "Lab \"Net\"");
  i.s_PnnName.v_PnnNameAlphabet = 4;
  Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, i);
  EXPECT_EQ(Ask("AT+COPS=3,1"), OK);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,1,\"Lab Net\"\r\n" + OK);
  i.s_PnnName.v_PnnNameAlphabet = 2;  // UCS2: not taken
  // 999 99 is in no table and its UCS2 name is not used, so the digits are given although the
  // format asks for a name.
  i.v_MccValue = 0x99F9;
  i.v_MncValue = 0x99;
  Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, i);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,1,\"99999\"\r\n" + OK);
  // Back to 001 01, the network against which the list below is compared.
  Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969));
  EXPECT_EQ(Ask("AT+COPS=3,2"), OK);

  EXPECT_EQ(Ask("AT+COPS=?"), "");
  const auto v = Sent(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ);
  ASSERT_EQ(v.size(), 1u);
  // The operation is checked by its number as well as by its name, so that a renumbered message
  // shows up here.
  EXPECT_EQ(v[0].v_Op, 0x2C38);
  t_spn_AppiAvailPlmnCnf c{};
  c.v_NbPlmn = 4;
  // The last field is the availability. Entries 0 and 2 both have 1 there, yet the first is
  // answered as 2, because it is the network on which the phone is registered.
  c.s_Plmn[0] = {0x00F1, 0x10, 1, 1};    // registered: 2
  c.s_Plmn[1] = {0x02F8, 0x10, 1, 0};    // forbidden: 3
  c.s_Plmn[2] = {0x13F0, 0x10F1, 1, 1};  // 310 011 (three MNC digits), available: 1
  c.s_Plmn[3] = {0x62F2, 0x20, 1, 7};    // unknown: 0
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_CNF, c),
            "\r\n+COPS: (2,\"\",\"\",\"00101\"),(3,\"\",\"\",\"20801\"),(1,\"\",\"\",\"310011\"),"
            "(0,\"\",\"\",\"26202\")\r\n" +
                OK);
  // An absurd count reads no further than the record.
  Ask("AT+COPS=?");
  // Only the end of the answer is checked: the count exceeds what the record holds, and what
  // matters is that the list still ends with OK.
  c.v_NbPlmn = 200;
  const std::string a = Reply(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_CNF, c);
  EXPECT_EQ(a.substr(a.size() - OK.size()), OK);
  Ask("AT+COPS=?");
  c.v_NbPlmn = 0;
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_CNF, c), "\r\n" + OK);
}

TEST_F(AtpNet, CregReportsChangesOnly) {
  EXPECT_EQ(Ask("AT+CREG?"), "\r\n+CREG: 0,0\r\n" + OK);
  // +CREG=0: nothing reported.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969)), "");
  EXPECT_EQ(Ask("AT+CREG=1"), OK);
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969)), "");  // no change
  // State 3 is answered as 4, the unknown status; the mapping is 1 to 0, 2 to 1 or 5, 3 to 4.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(3, 0, 1, 0x6969)), "\r\n+CREG: 4\r\n");
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(9, 0, 1, 0x6969)), "");  // not a state
  EXPECT_EQ(Ask("AT+CREG=2"), OK);
  // With +CREG=2 the area and cell follow as four upper-case hexadecimal digits with leading
  // zeros. Roaming turns the status from 1 into 5.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 1, 0x00AB, 0xBEEF)),
            "\r\n+CREG: 5,\"00AB\",\"BEEF\"\r\n");
  EXPECT_EQ(Ask("AT+CREG?"), "\r\n+CREG: 2,5,\"00AB\",\"BEEF\"\r\n" + OK);
  // Not registered: the status stands alone even with +CREG=2, since there is no area or cell to
  // give.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(1, 0, 1, 0x6969)), "\r\n+CREG: 0\r\n");
  // No registration: the +CIEV error line when indicators are asked for, then status 3.
  EXPECT_EQ(Ask("AT+CMER=3,0,0,1"), OK);
  t_atp_CauseBody n{};
  n.v_CauseSelect = 16;
  n.v_Cause = 50;
  // The expected number comes from the interpreter's own translation, so this checks the two lines
  // and their order, not the translation.
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_NO_REGISTRATION_IND, n),
            "\r\n+CIEV: " + std::to_string(atp1_116ExtractCMEError(16, 50)) + "\r\n\r\n+CREG: 3\r\n");
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0\r\n" + OK);
  // Not while the PC is away: stored, reported on no later connection.
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
  ASSERT_EQ(State(), 0);
  // The disconnection may have written text, which Reply would otherwise return with its own.
  Output();
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969)), "");
  // The status is kept up to date even in state 0, so a later +CREG? has the right value.
  EXPECT_EQ(v_atp_CREGstat, 1);
}

TEST_F(AtpNet, CgregSettingAndRead) {
  EXPECT_EQ(Ask("AT+CGREG=?"), "\r\n+CGREG: (0,1,2)\r\n" + OK);
  EXPECT_EQ(Ask("AT+CGREG=3"), ERR);
  EXPECT_EQ(Ask("AT+CGREG=2"), OK);
  // The setting is kept, and with no registration indicated the status beside it is 0.
  EXPECT_EQ(Ask("AT+CGREG?"), "\r\n+CGREG: 2,0\r\n" + OK);
}

// ---- Causes, IMSI, activity, bands, protocol -----------------------------------------------

TEST_F(AtpNet, StatusAnswers) {
  // The cause of the last failure is read from two stored records, one byte each, so the test
  // plants them there directly.
  hfd2_30ReadBlockNameInRamImage(0x110A)[0] = 66;
  hfd2_30ReadBlockNameInRamImage(0x110B)[0] = 17;
  EXPECT_EQ(Ask("AT+CEER"), "\r\n+CEER: \"Cause Select:66 Cause:17\"\r\n" + OK);
  // Low half first again, except that the low half of the first byte is not a digit. 0x09 gives 0,
  // the two 0x10 give 01 01, four zero bytes give eight zeros and the last 0x10 gives 01: fifteen
  // digits.
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // 001010000000001
  std::memcpy(hfd2_30ReadBlockNameInRamImage(0x0F4B), imsi, 8);
  EXPECT_EQ(Ask("AT+CIMI"), "\r\n001010000000001\r\n" + OK);
  // A record full of 0xFF holds no IMSI, and is answered with error 10.
  std::memset(hfd2_30ReadBlockNameInRamImage(0x0F4B), 0xFF, 8);
  EXPECT_EQ(Ask("AT+CIMI"), Cme(10));

  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 0\r\n" + OK);
  // The activity is worked out from the call globals: with a call present, status 17 reads as 3
  // (ringing), 2 as 4 (call in progress) and 8 as 2 (unknown).
  v_atp_CallIdStatus = 1;
  v_atp_CurrentCallStatus = 17;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 3\r\n" + OK);
  v_atp_CurrentCallStatus = 2;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 4\r\n" + OK);
  v_atp_CurrentCallStatus = 8;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 2\r\n" + OK);
  // AtpNet::SetUp does not reset these two, so the test clears them.
  v_atp_CallIdStatus = v_atp_CurrentCallStatus = 0;
}

TEST_F(AtpNet, BandSelectionRestartsTheNetwork) {
  struct Case {
    const char* line;
    u32 bands;
  };
  // Bits of the stored band word. The bands lie within the top five of its low sixteen bits, which
  // the mask 0xF800 picks out below.
  enum : u32 { PCS = 1u << 11, GSM850 = 1u << 12, DCS = 1u << 15 };
  const Case cases[] = {
      {"AT+BANDSEL=0", GSM850}, {"AT+BANDSEL=1", GSM850 | PCS}, {"AT+BANDSEL=2", DCS},
      {"AT+BANDSEL=3", GSM850 | PCS | DCS}, {"AT+BANDSEL=7", GSM850 | PCS | DCS},
  };
  u8* p = hfd2_30ReadBlockNameInRamImage(0x0701);
  // 0xC0FF has bits 15 and 14 set for the bands and the low eight for other uses. A selection must
  // replace the first group, clearing bit 14, and leave the second as it is.
  rtk_PutBe32(p, 0xC0FF);  // E-GSM and DCS, other bits set
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.line), "") << c.line;
    // Checked before the confirmation is played: the new bands have to be stored by the time the
    // network is told to restart.
    EXPECT_EQ(rtk_GetBe32(p) & 0xF800u, c.bands) << c.line;
    EXPECT_EQ(rtk_GetBe32(p) & 0x07FFu, 0xFFu);
    EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_RESTART_CNF, t_upv_AppiMsgHeader{}), OK);
  }
  EXPECT_EQ(Sent(PROCESS_SPN, APPI_NET_RESTART_REQ).size(), 5u);
  EXPECT_EQ(Sent(PROCESS_SPN, APPI_NET_RESTART_REQ)[0].a_Msg.size(), 12u);
  EXPECT_EQ(Ask("AT+BANDSEL=x"), ERR);
}

TEST_F(AtpNet, CprotSwitchesToTheObjectExchange) {
  for (const char* line : {"AT+CPROT=1", "AT+CPROT=0,\"1.0\",7", "AT+CPROT=0,\"1.0\""})
    EXPECT_EQ(Ask(line), Cme(4)) << line;
  EXPECT_TRUE(Sent(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_IND).empty());
  // The simulated MMI is kept from answering, so the response is given by hand below and the state
  // in between can be looked at.
  g_Mmi = atptest::Mmi::Silent;
  EXPECT_EQ(Ask("AT+CPROT=0,\"1.0\",8"), "");
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_IND).size(), 1u);
  // Set while the switch waits for the MMI. Its response writes CONNECT, moves the interpreter to
  // state 6 and clears the flag.
  EXPECT_EQ(v_atp_SwitchProto, 1);
  To53(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_RSP);
  EXPECT_EQ(Output(), "\r\nCONNECT\r\n");
  EXPECT_EQ(State(), 6);
  EXPECT_EQ(v_atp_SwitchProto, 0);
  // Disconnecting ends the object exchange, which the test would otherwise leave open.
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
}


// ---- Phonebook ----------------------------------------------------------------------------------

class AtpPhonebook : public AtpNet {
 protected:
  void SetUp() override {
    AtpNet::SetUp();
    g_Drain = true;
  }
  // The answer to the status request with which the phonebook commands begin: places used, places
  // in all and the last one used. A number length of 21 is reported to the PC as 20, while the
  // name length of 14 is reported unchanged.
  static t_spd_AppiListStatusCnf Status(u8 full, u8 total, u8 last, u16 type = 1) {
    t_spd_AppiListStatusCnf c{};
    c.v_ListTypeOnAppi = type;
    c.v_NbTotalRecordInListVisible = c.v_NbTotalRecordInListSIM = total;
    c.v_NbFullRecordInList = full;
    c.v_PhoneNumberLengthAllowed = 21;
    c.v_NameLength = 14;
    c.v_FirstInList = 1;
    c.v_LastInList = last;
    return c;
  }
  // One directory entry. The index serves as both record numbers, while alpha is the separate
  // number in the order of names, which a search by name uses to go on.
  static t_spd_AppiReadCnf Record(u8 index, const char* number, u8 ton, const char* name, u16 alpha = 0) {
    t_spd_AppiReadCnf c{};
    c.v_ListTypeOnAppi = 1;
    c.v_RecordId = index;
    c.v_RecordIdPhysical = index;
    c.v_RecordIdAlpha = alpha;
    c.v_Alphabet = 4;
    c.s_Record.s_PhoneNum.v_TonNpi = ton;
    std::strncpy(c.s_Record.s_PhoneNum.a_PhoneNumber, number, sizeof c.s_Record.s_PhoneNum.a_PhoneNumber);
    c.s_Record.v_Alphabet = 4;
    std::strncpy(c.s_Record.a_Name, name, sizeof c.s_Record.a_Name);
    return c;
  }
  // The last read request of that kind; the count of both kinds.
  static t_spd_AppiReadReq LastRead(t_OperationType op = APPI_DIR_READ_REQ, size_t* n = nullptr) {
    const auto v = Sent(PROCESS_SPD, op);
    if (n != nullptr) *n = Sent(PROCESS_SPD, APPI_DIR_READ_REQ).size() + Sent(PROCESS_SPD, APPI_DIR_READ_NEXT_REQ).size();
    t_spd_AppiReadReq r{};
    if (!v.empty()) std::memcpy(&r, v.back().a_Msg.data(), std::min(sizeof r, v.back().a_Msg.size()));
    return r;
  }
  // The default cause is the one the tests use for a record that is not there, which ends a
  // listing normally.
  static std::string Err(t_OperationType op, u8 select = 16, u8 cause = 71) {
    t_atp_CauseBody e{};
    e.v_CauseSelect = select;
    e.v_Cause = cause;
    return Reply(PROCESS_SPD, op, e);
  }
  // The first half of a phonebook command: the line must write nothing and wait for the store's
  // status, which is then supplied. Lines refused on their text alone do not get that far and go
  // through Ask.
  static std::string Storage(const std::string& line, const t_spd_AppiListStatusCnf& c) {
    EXPECT_EQ(Ask(line), "") << line;
    return Reply(PROCESS_SPD, APPI_DIR_LIST_STATUS_CNF, c);
  }
};

TEST_F(AtpPhonebook, CpbsSelectsAndReportsTheStore) {
  EXPECT_EQ(Storage("AT+CPBS?", Status(3, 250, 9)), "\r\n+CPBS: \"SM\",3,250\r\n" + OK);  // never chosen: SM
  // The list type starts at byte 12, just after the header, low byte first.
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).back().a_Msg[12], 1);
  EXPECT_EQ(Ask("AT+CPBS=\"fd\""), OK);
  // Lower case is accepted, but the choice is stored in capitals, in the record that later
  // commands read.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(0x110C)), 2), "FD");
  EXPECT_EQ(Storage("AT+CPBS?", Status(1, 10, 1, 2)), "\r\n+CPBS: \"FD\",1,10\r\n" + OK);
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).back().a_Msg[12], 2);
  for (const char* bad : {"AT+CPBS=\"XX\"", "AT+CPBS=\"S\"", "AT+CPBS=\"SMS\""}) EXPECT_EQ(Ask(bad), ERR) << bad;
  struct Case {
    const char* name;
    u16 type;
  };
  // The types above 0xFF need both bytes of the field: 0x800 arrives as 0x00 and 0x08, which the
  // check below joins again.
  for (const Case& c : {Case{"SM", 1}, Case{"ON", 4}, Case{"DC", 0x100}, Case{"RC", 0x200}, Case{"MC", 0x800}}) {
    EXPECT_EQ(Ask(std::string("AT+CPBS=\"") + c.name + "\""), OK);
    EXPECT_EQ(Storage("AT+CPBS?", Status(0, 0, 0, c.type)), Cme(23)) << c.name;  // total 0
    const auto r = Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).back().a_Msg;
    EXPECT_EQ(r[12] | r[13] << 8, c.type) << c.name;
  }
  EXPECT_EQ(Ask("AT+CPBS=\"SM\""), OK);
  EXPECT_EQ(Ask("AT+CPBS?"), "");
  EXPECT_EQ(Err(APPI_DIR_LIST_STATUS_ERR).substr(0, 14), "\r\n+CME ERROR: ");
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpPhonebook, CpbrListsARangeOneRecordPerAnswer) {
  EXPECT_EQ(Storage("AT+CPBR=?", Status(3, 250, 250)), "\r\n+CPBR: (1-250),20,14\r\n" + OK);
  // The end is beyond the store and is cut to 250 rather than refused; the listing below stops at
  // that entry.
  EXPECT_EQ(Storage("AT+CPBR=1,300", Status(3, 250, 250)), "");
  size_t n = 0;
  auto r = LastRead(APPI_DIR_READ_REQ, &n);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(r.v_ListTypeOnAppi, 1);
  EXPECT_EQ(r.v_RecordId, 1);
  EXPECT_EQ(r.v_ResearchType, 13);
  EXPECT_EQ(r.v_Alphabet, 4);
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_READ_REQ).back().a_Msg.size(), 140u);
  // The MMI gets one of these with each read: one here, and three once three records have been
  // read.
  EXPECT_EQ(Sent(PROCESS_MMI, APPI_KVRPL_SYNC_IND).size(), 1u);
  // No CR LF closes the entry yet. The next one brings its own in front, and the last is closed
  // together with the final result.
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(1, "+33612345678", 145, "Anna")),
            "\r\n+CPBR: 1,\"+33612345678\",145,\"Anna\"");
  r = LastRead(APPI_DIR_READ_NEXT_REQ, &n);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(r.v_RecordId, 1);  // the next after the one answered
  EXPECT_EQ(r.v_ResearchType, 13);
  EXPECT_EQ(State(), 2);
  // Empty places are passed over without a line: after entry 1 the supervisor's next record is 17.
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(17, "112", 129, "")), "\r\n+CPBR: 17,\"112\",129,\"\"");
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(250, "0123", 129, "Zed")),
            "\r\n+CPBR: 250,\"0123\",129,\"Zed\"\r\n" + OK);
  LastRead(APPI_DIR_READ_REQ, &n);
  // Entry 250 is the end of the range, so no further read went out after it.
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Sent(PROCESS_MMI, APPI_KVRPL_SYNC_IND).size(), 3u);

  // A range ending on an empty location ends there with OK.
  EXPECT_EQ(Storage("AT+CPBR=2,5", Status(3, 250, 250)), "");
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(3, "55", 129, "B")), "\r\n+CPBR: 3,\"55\",129,\"B\"");
  EXPECT_EQ(Err(APPI_DIR_READ_ERR), "\r\n" + OK);  // closes the last entry's line
  EXPECT_EQ(State(), 1);
  // A single entry, research type 11.
  EXPECT_EQ(Storage("AT+CPBR=3", Status(3, 250, 250)), "");
  // A single entry is asked for with type 11, a range with 13.
  EXPECT_EQ(LastRead().v_ResearchType, 11);
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(3, "55", 129, "B")), "\r\n+CPBR: 3,\"55\",129,\"B\"\r\n" + OK);
  // Ranges refused, and an empty store.
  for (const char* line : {"AT+CPBR=5,2", "AT+CPBR=0", "AT+CPBR=251", "AT+CPBR=0,3", "AT+CPBR=251,260"})
    EXPECT_EQ(Storage(line, Status(3, 250, 250)), Cme(21)) << line;
  EXPECT_EQ(Storage("AT+CPBR=10", Status(3, 250, 9)), Cme(21));  // beyond the last entry
  // A range over a store with places but no entries is an empty listing and ends in OK. A store
  // with no places at all, as in the next line, gives 23.
  EXPECT_EQ(Storage("AT+CPBR=1,10", Status(0, 250, 0)), OK);
  EXPECT_EQ(Storage("AT+CPBR=?", Status(0, 0, 0)), Cme(23));
}

TEST_F(AtpPhonebook, CardRecordsReachThePcWithinTheirFields) {
  Storage("AT+CPBR=1,3", Status(3, 250, 250));
  // No terminator in the number or the name, 0xFF filling, a UCS2 name
  // whose count overstates its bytes.
  auto c = Record(1, "", 129, "");
  std::memset(c.s_Record.s_PhoneNum.a_PhoneNumber, '1', sizeof c.s_Record.s_PhoneNum.a_PhoneNumber);
  std::memset(c.s_Record.a_Name, 'A', sizeof c.s_Record.a_Name);
  // The lengths are bounded by the fields and not by a terminator: 42 characters of the number and
  // 51 of the name.
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, c),
            "\r\n+CPBR: 1,\"" + std::string(42, '1') + "\",129,\"" + std::string(51, 'A') + "\"");
  c = Record(2, "", 129, "");
  std::memset(c.s_Record.s_PhoneNum.a_PhoneNumber, 0xFF, sizeof c.s_Record.s_PhoneNum.a_PhoneNumber);
  std::memset(c.s_Record.a_Name, 0xFF, sizeof c.s_Record.a_Name);
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, c), "\r\n+CPBR: 2,\"\",129,\"\"");
  c = Record(3, "9", 129, "");
  c.s_Record.v_Alphabet = 2;
  c.s_Record.a_Name[0] = static_cast<char>(0x80);
  c.s_Record.a_Name[1] = static_cast<char>(200);
  // Each character takes two bytes, high byte first. The high ones are still zero from Record, so
  // every pair reads as x. Of the 200 claimed, 24 are taken.
  for (size_t k = 2; k + 1 < sizeof c.s_Record.a_Name; k += 2) c.s_Record.a_Name[k + 1] = 'x';
  const std::string a = Reply(PROCESS_SPD, APPI_DIR_READ_CNF, c);
  EXPECT_EQ(a, "\r\n+CPBR: 3,\"9\",129,\"" + std::string(24, 'x') + "\"\r\n" + OK);
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpPhonebook, CpbfSearchesByName) {
  EXPECT_EQ(Storage("AT+CPBF=?", Status(3, 250, 250)), "\r\n+CPBF: 20,14\r\n" + OK);
  EXPECT_EQ(Storage("AT+CPBF=\"An\"", Status(3, 250, 250)), "");
  auto r = LastRead();
  EXPECT_EQ(r.v_ResearchType, 5);
  // No starting record: the search begins from the name alone. Going on from a match uses its
  // alphabetical number, here 3, and not its index 7.
  EXPECT_EQ(r.v_RecordId, 0xFFFF);
  EXPECT_STREQ(r.a_SearchedString, "An");
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(7, "1", 129, "Anna", 3)), "\r\n+CPBF: 7,\"1\",129,\"Anna\"");
  r = LastRead(APPI_DIR_READ_NEXT_REQ);
  EXPECT_EQ(r.v_RecordId, 3);  // by the alphabetical identifier
  EXPECT_EQ(r.v_ResearchType, 5);
  EXPECT_EQ(Err(APPI_DIR_READ_ERR), "\r\n" + OK);  // closes the last entry's line
  EXPECT_EQ(Storage("AT+CPBF=\"Abcdefghijklmno\"", Status(3, 250, 250)), Cme(24));
}

TEST_F(AtpPhonebook, CpbwWritesAndDeletes) {
  EXPECT_EQ(Storage("AT+CPBW=?", Status(3, 250, 250)), "\r\n+CPBW: (1-250),20,(129,145),14\r\n" + OK);
  // The index alone deletes.
  EXPECT_EQ(Storage("AT+CPBW=5", Status(3, 250, 250)), "");
  auto d = Sent(PROCESS_SPD, APPI_DIR_DELETE_REQ);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].a_Msg.size(), 16u);
  // Deletion goes by the physical place, the number the PC uses. In the confirmation a name-order
  // number of 0xFFFF shows that the place was empty, and that is answered with 21.
  EXPECT_EQ(reinterpret_cast<const t_spd_AppiDeleteReq*>(d[0].a_Msg.data())->v_RecordIdPhysical, 5);
  t_spd_AppiDeleteCnf k{};
  k.v_RecordIdPhysical = 5;
  k.v_RecordIdAlpha = 2;
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_DELETE_CNF, k), OK);
  Storage("AT+CPBW=6", Status(3, 250, 250));
  k.v_RecordIdAlpha = 0xFFFF;  // nothing was there
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_DELETE_CNF, k), Cme(21));

  struct Case {
    const char* line;
    u8 record, ton, config, alphabet;
    const char* number;
    std::string name;
  };
  // Columns: the line, then record, number type, configuration and alphabet expected, then number
  // and name. Without a type, 255 and configuration 0 go out. The UCS2 name is 0x80, the count 3
  // and three pairs, eight bytes; the length is given explicitly because the text contains zeros.
  const Case cases[] = {
      {"AT+CPBW=,\"0612\"", 0, 255, 0, 4, "0612", ""},  // first free place
      {"AT+CPBW=7,\"+3361\",145,\"Anna\"", 7, 145, 0xFF, 4, "+3361", "Anna"},
      {"AT+CPBW=,\"*31#\",129,\"Zo\xC3\xAB\"", 0, 129, 0xFF, 2, "*31#",
       std::string("\x80\x03\x00Z\x00o\x00\xEB", 8)},  // one non-ASCII character: all in UCS2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Storage(c.line, Status(3, 250, 250)), "") << c.line;
    const auto v = Sent(PROCESS_SPD, APPI_DIR_SAVE_REQ);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().a_Msg.size(), 132u);
    const auto* q = reinterpret_cast<const t_spd_AppiSaveReq*>(v.back().a_Msg.data());
    EXPECT_EQ(q->v_ListTypeOnAppi, 1);
    EXPECT_EQ(q->v_RecordIdPhysical, c.record) << c.line;
    EXPECT_EQ(q->s_Record.s_PhoneNum.v_TonNpi, c.ton) << c.line;
    EXPECT_EQ(q->s_Record.s_PhoneNum.v_Config, c.config) << c.line;
    EXPECT_STREQ(q->s_Record.s_PhoneNum.a_PhoneNumber, c.number);
    EXPECT_EQ(q->s_Record.v_Alphabet, c.alphabet) << c.line;
    // Compared by length, since a string comparison would stop at the first zero byte of a UCS2
    // name.
    EXPECT_EQ(std::string(q->s_Record.a_Name, c.name.size()), c.name) << c.line;
    EXPECT_EQ(q->s_Record.a_Name[c.name.size()], 0);
    EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_SAVE_CNF, t_spd_AppiSaveCnf{}), OK);
  }
  EXPECT_EQ(Storage("AT+CPBW=,\"1\"", Status(3, 250, 250)), "");
  EXPECT_EQ(Err(APPI_DIR_SAVE_ERR, 16, 72).substr(0, 14), "\r\n+CME ERROR: ");  // full

  struct Bad {
    const char* line;
    std::string answer;
  };
  // Lengths are checked as stored, not as typed: seven accented letters need 2 + 7 * 2 = 16 bytes
  // and exceed the 14 allowed. Number 21 is a bad place, 24 a long name, 25 broken UTF-8, 26 a
  // long number and 27 a bad digit. A fifth parameter gives the plain ERROR.
  const Bad bad[] = {
      {"AT+CPBW=0,\"1\"", Cme(21)},
      {"AT+CPBW=251,\"1\"", Cme(21)},
      {"AT+CPBW=1,\"1\",128", Cme(3)},
      {"AT+CPBW=1,\"1234567890123456789012\"", Cme(26)},
      {"AT+CPBW=1,\"12x\"", Cme(27)},
      {"AT+CPBW=1,\"1\",129,\"Abcdefghijklmno\"", Cme(24)},
      {"AT+CPBW=1,\"1\",129,\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"", Cme(24)},  // 7 in UCS2
      {"AT+CPBW=1,\"1\",129,\"\xC3\"", Cme(25)},
      {"AT+CPBW=1,\"1\",129,\"A\",\"2\"", "\r\nERROR\r\n"},
  };
  for (const Bad& b : bad) EXPECT_EQ(Storage(b.line, Status(3, 250, 250)), b.answer) << b.line;
  // Three from the table and the one refused as full; no bad line sent a save.
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_SAVE_REQ).size(), 4u);
}

TEST_F(AtpPhonebook, EmergencyNumbers) {
  EXPECT_EQ(Ask("AT+CPBS=\"EN\""), OK);
  // Places not filled stay empty, and an empty one ends the list for the interpreter.
  auto Numbers = [](std::initializer_list<const char*> list) {
    t_spc_AppiEmergencyNumbersCnf c{};
    size_t k = 0;
    for (const char* n : list) std::strncpy(c.a_EmergencyNumbersList[k++].a_EmergencyNumber, n, SPC_EMERGENCY_TEXT);
    return c;
  };
  // The counterpart of Storage for the EN store, whose numbers come from the call supervisor
  // instead of the directory.
  auto Ask2 = [&](const char* line, std::initializer_list<const char*> list) {
    EXPECT_EQ(Ask(line), "") << line;
    return Reply(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_CNF, Numbers(list));
  };
  EXPECT_EQ(Ask2("AT+CPBR=?", {"112", "911"}), "\r\n+CPBR: (1-2),6,0\r\n" + OK);
  EXPECT_EQ(Sent(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_REQ).size(), 1u);
  EXPECT_EQ(Ask2("AT+CPBR=?", {"112"}), "\r\n+CPBR: (1),6,0\r\n" + OK);
  EXPECT_EQ(Ask2("AT+CPBS?", {"112", "911", "08"}), "\r\n+CPBS: \"EN\",3,6\r\n" + OK);
  // All numbers arrive in one confirmation, so the whole range is written at once, without a
  // request for each entry.
  EXPECT_EQ(Ask2("AT+CPBR=1,2", {"112", "911"}),
            "\r\n+CPBR: 1,\"112\",129,\"\"\r\n\r\n+CPBR: 2,\"911\",129,\"\"\r\n" + OK);
  EXPECT_EQ(Ask2("AT+CPBR=7", {"112", "911"}), Cme(21));
  EXPECT_EQ(Ask2("AT+CPBR=1", {}), Cme(21));
  // The emergency list cannot be written: the answer is 3, and no save reaches the directory.
  EXPECT_EQ(Ask2("AT+CPBW=1,\"112\"", {"112"}), Cme(3));
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_SAVE_REQ).size(), 0u);
}

TEST_F(AtpPhonebook, CnumListsTheOwnNumbers) {
  // Own numbers are list type 4, the one that +CPBS calls ON, and are read without that store
  // being selected.
  EXPECT_EQ(Storage("AT+CNUM", Status(2, 2, 2, 4)), "");
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).back().a_Msg[12], 4);
  auto r = LastRead();
  EXPECT_EQ(r.v_ListTypeOnAppi, 4);
  EXPECT_EQ(r.v_RecordId, 1);
  EXPECT_EQ(r.v_ResearchType, 13);
  auto c = Record(1, "+33612345678", 145, "Voice");
  c.s_Record.s_Bearer.v_Length = 0;
  // The name comes first here, and with no bearer stored the line ends after the number type. The
  // second entry has one, and three service figures follow.
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, c), "\r\n+CNUM: \"Voice\",\"+33612345678\",145");
  c = Record(2, "0612", 129, "Data");
  const u8 bc[] = {0xA1, 0x88, 0x21, 0x15, 0x63, 0xA6};  // unrestricted digital, 9600
  c.s_Record.s_Bearer.v_Length = sizeof bc;
  std::memcpy(c.s_Record.s_Bearer.a_Contents, bc, sizeof bc);
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, c), "\r\n+CNUM: \"Data\",\"0612\",129,71,0,0\r\n" + OK);
}


// D> finds the number and hands it to the dial command: a data call goes
// to the call supervisor (refused here), an emergency number to the MMI.
TEST_F(AtpPhonebook, DirectDialFindsTheNumber) {
  // Starting a call writes nothing to the PC; the result comes later with the supervisor's answer.
  const std::string Dialled = "";
  const auto Refused = [this] {
    t_spc_AppiMoSetupErr e{};
    return Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e);
  };
  // The dial command takes the number as its first parameter, a pointer and a length, so the text
  // is built from both and not from a terminator.
  auto DialledNumber = [] {
    return std::string(s_atp_CurrentCommandInfo.a_ParamList[0].p_Param, s_atp_CurrentCommandInfo.a_ParamList[0].v_ParamLength);
  };
  EXPECT_EQ(Storage("ATD>\"Anna\"", Status(3, 250, 250)), "");
  auto r = LastRead();
  // Dialling asks for the name with type 4, where +CPBF uses 5; a bare index, as in the next call,
  // is read with 11.
  EXPECT_EQ(r.v_ResearchType, 4);
  EXPECT_STREQ(r.a_SearchedString, "Anna");
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(7, "+3361", 145, "Anna")), Dialled);
  EXPECT_EQ(DialledNumber(), "+3361");
  EXPECT_EQ(Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ).s_CalledNumber.v_TonNpi, 145);
  EXPECT_EQ(Refused(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(s_atp_CurrentCommandInfo.v_NumberOfParam, 1);
  EXPECT_EQ(Storage("ATD>5;", Status(3, 250, 250)), "");
  r = LastRead();
  EXPECT_EQ(r.v_ResearchType, 11);
  EXPECT_EQ(r.v_RecordId, 5);
  EXPECT_EQ(Err(APPI_DIR_READ_ERR, 16, 71).substr(0, 14), "\r\n+CME ERROR: ");
  EXPECT_EQ(Storage("ATD>\"FD\"2", Status(3, 10, 10, 2)), "");
  // The store named in the line is used for this call although SM is the current one.
  EXPECT_EQ(Sent(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ).back().a_Msg[12], 2);
  EXPECT_EQ(LastRead().v_ListTypeOnAppi, 2);
  EXPECT_EQ(Reply(PROCESS_SPD, APPI_DIR_READ_CNF, Record(2, "0612", 129, "B")), Dialled);
  EXPECT_EQ(DialledNumber(), "0612");
  EXPECT_EQ(Refused(), "\r\nNO CARRIER\r\n");
  // Refused.
  EXPECT_EQ(Storage("ATD>0", Status(3, 250, 250)), Cme(21));
  EXPECT_EQ(Storage("ATD>251", Status(3, 250, 250)), Cme(21));
  EXPECT_EQ(Storage("ATD>\"Abcdefghijklmno\"", Status(3, 250, 250)), Cme(24));
  // An unknown store is refused from the text, before any status request, hence Ask and not
  // Storage.
  EXPECT_EQ(Ask("ATD>\"XX\"2"), Cme(22));
  // The emergency numbers.
  t_spc_AppiEmergencyNumbersCnf e{};
  std::strcpy(e.a_EmergencyNumbersList[0].a_EmergencyNumber, "112");
  std::strcpy(e.a_EmergencyNumbersList[1].a_EmergencyNumber, "911");
  EXPECT_EQ(Ask("ATD>\"EN\"2"), "");
  // The second number is handed to the MMI, which makes the call itself. The PC gets OK at once,
  // and no setup request is awaited.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_CNF, e), OK);
  EXPECT_STREQ(Last<t_atp_ExternSpeechOutgoingCallInd>(PROCESS_MMI, MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND).a_PhoneNumber,
               "911");
  EXPECT_EQ(State(), 3);
  // One tick more than the period, so that it has surely run out and the interpreter is back in
  // state 1.
  Run(ATP_CONNECT_DISCONNECT_TICKS + 1);  // the MMI takes the PC back
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("ATD>\"EN\"3"), "");
  // Only two places are filled, so the third is empty and counts as an invalid index.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_CNF, e), Cme(21));
}

}  // namespace
