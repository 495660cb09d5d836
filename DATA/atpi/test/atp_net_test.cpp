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
#include "spn.h"
#include "spvpapi.h"
#include "spvseci.h"

namespace {

using atptest::AtpTest;
using Bytes = std::vector<u8>;

const std::string OK = "\r\nOK\r\n";
std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }
// ERROR of an extended command with +CMEE=1.
const std::string ERR = Cme(3);

// The body of a record after the kernel header, as To53 takes it.
template <class T>
Bytes After8(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof(T));
}

class AtpNet : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    Supervisors();
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
    v_atp_Pin1Status = v_atp_Pin2Status = 3;
    v_atp_Password1Status = v_atp_Password2Status = 0;
    v_atp_AddCpinInfo = 0;
    v_atp_CREGstat = 0;
    v_atp_VisitedMcc = v_atp_VisitedMnc = 0xFFFF;
    v_atp_CopsFormat = 0;
    v_atp_BattChg = v_atp_FieldStrength = 0;
    Output();
  }
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  template <class T>
  static std::string Reply(u8 vp_From, t_OperationType vp_Op, const T& r) {
    To53(vp_From, vp_Op, After8(r));
    return Output();
  }
  // The last message sent to a process with that operation, as T.
  template <class T>
  static T Last(u8 vp_To, t_OperationType vp_Op, size_t* pp_Count = nullptr) {
    const auto v = Sent(vp_To, vp_Op);
    if (pp_Count != nullptr) *pp_Count = v.size();
    T r{};
    if (!v.empty()) std::memcpy(&r, v.back().a_Msg.data(), std::min(sizeof(T), v.back().a_Msg.size()));
    return r;
  }
  static t_acc_PinStatusCnf PinStatus(u8 vp_Pin1, u8 vp_Pin2) {
    t_acc_PinStatusCnf c{};
    c.v_NbPin = 2;
    c.a_PinList[0] = {1, vp_Pin1, 3, 4, 8, 10};
    c.a_PinList[1] = {2, vp_Pin2, 3, 4, 8, 10};
    return c;
  }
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
  const Case cases[] = {
      {3, 3, 0, 0, 0, "\r\n+CPIN: READY" + OK},
      {2, 3, 1, 0, 0, "\r\n+CPIN: SIM PIN" + OK},
      {5, 3, 0, 0, 0, "\r\n+CPIN: SIM PUK" + OK},
      {3, 2, 0, 1, 17, "\r\n+CPIN: SIM PIN2" + OK},
      {3, 5, 0, 0, 0, "\r\n+CPIN: SIM PUK2" + OK},  // PIN2 blocked
      {3, 2, 0, 1, 0, "\r\n+CPIN: READY" + OK},      // PIN2 not asked for by the card
      {2, 3, 0, 0, 0, "\r\n+CPIN: READY" + OK},      // PIN1 not outstanding
      {4, 3, 1, 0, 0, Cme(0)},                        // no state fits
  };
  for (const Case& c : cases) {
    v_atp_Password1Status = c.pw1;
    v_atp_Password2Status = c.pw2;
    v_atp_AddCpinInfo = c.add;
    size_t n0 = 0, n1 = 0;
    Last<t_acc_PinStatusReq>(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ, &n0);
    EXPECT_EQ(Ask("AT+CPIN?"), "");
    const auto r = Last<t_acc_PinStatusReq>(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ, &n1);
    ASSERT_EQ(n1, n0 + 1);
    EXPECT_EQ(r.v_NbPin, 2);
    EXPECT_EQ(r.a_PinIdList[0], 1);
    EXPECT_EQ(r.a_PinIdList[1], 2);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(c.pin1, c.pin2)), c.answer)
        << int(c.pin1) << "," << int(c.pin2);
    EXPECT_EQ(State(), 1);
  }
}

TEST_F(AtpNet, CpinSetVerifiesOrUnblocksByTheStatus) {
  // Refused before any request: non-digits, and codes longer than the card's field.
  for (const char* line : {"AT+CPIN=12a4", "AT+CPIN=\"12 4\"", "AT+CPIN=123456789", "AT+CPIN=1234567890123456",
                           "AT+CPIN=1234,99x"})
    EXPECT_EQ(Ask(line), ERR) << line;
  EXPECT_TRUE(Sent(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ).empty());

  // PIN1 outstanding: verification with the code given.
  v_atp_Password1Status = 1;
  EXPECT_EQ(Ask("AT+CPIN=\"1234\""), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(2, 3)), "");
  auto v = Sent(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ);
  ASSERT_EQ(v.size(), 1u);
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
  EXPECT_EQ(v_atp_Password1Status, 1);
  EXPECT_EQ(State(), 1);
  // The right one.
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(2, 3)), "");
  t_spe_AppiPinCnf c{};
  c.v_PinId = 1;
  c.v_Status = 3;
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_VERIFY_CNF, c), OK);
  EXPECT_EQ(v_atp_Password1Status, 0);

  // Nothing outstanding: 3; blocked codes with one parameter: 12 and 18.
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 3)), Cme(3));
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(5, 3)), Cme(12));
  EXPECT_EQ(Ask("AT+CPIN=1111"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 5)), Cme(18));
  EXPECT_EQ(Sent(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ).size(), 2u);

  // PUK and a new PIN: the unblocking of the blocked code.
  EXPECT_EQ(Ask("AT+CPIN=\"87654321\",\"4321\""), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(5, 3)), "");
  v = Sent(PROCESS_SPE, APPI_SEC_PIN_UNBLOCK_REQ);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].a_Msg.size(), 40u);
  const auto* pu = reinterpret_cast<const t_spe_AppiPinChangeReq*>(v[0].a_Msg.data());
  EXPECT_EQ(pu->v_PinId, 0x11);
  EXPECT_STREQ(pu->a_OldPinCode, "87654321");
  EXPECT_STREQ(pu->a_NewPinCode, "4321");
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
  gv_atp_SIMCheckFlag = 1;
  EXPECT_EQ(Ask("AT+CSQ"), ERR);
  EXPECT_EQ(Ask("AT+CPIN?"), "");
  EXPECT_EQ(Reply(PROCESS_SPE, APPI_SEC_PIN_STATUS_CNF, PinStatus(3, 3)), "\r\n+CPIN: READY" + OK);
  gv_atp_SIMCheckFlag = 0;
}

// ---- Battery, signal, indicators -----------------------------------------------------------

TEST_F(AtpNet, CbcAndCsqFromTheParameterSupervisor) {
  struct Case {
    const char* cmd;
    u8 level, charger, field;
    std::string answer;
  };
  const Case cases[] = {
      {"AT+CBC", 20, 1, 30, "\r\n+CBC: 1,100" + OK},
      {"AT+CBC", 7, 0, 30, "\r\n+CBC: 0,35" + OK},
      {"AT+CBC", 255, 1, 30, "\r\n+CBC: 3,0" + OK},  // unknown level
      {"AT+CSQ", 7, 0, 31, "\r\n+CSQ: 15,99" + OK},
      {"AT+CSQ", 7, 0, 0, "\r\n+CSQ: 0,99" + OK},
      {"AT+CSQ", 7, 0, 1, "\r\n+CSQ: 0,99" + OK},
      {"AT+CSQ", 7, 0, 255, "\r\n+CSQ: 99,99" + OK},  // unknown field strength
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.cmd), "");
    EXPECT_EQ(State(), 2);
    t_spp_StatusCnf r{};
    r.v_BatLevel = c.level;
    r.v_InCharge = c.charger;
    r.v_FieldStrength = c.field;
    EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_CNF, r), c.answer) << c.cmd << " " << int(c.level);
  }
  EXPECT_EQ(Sent(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ).size(), 7u);
  EXPECT_EQ(Sent(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ)[0].a_Msg.size(), 12u);
}

TEST_F(AtpNet, CievReportsChangedIndicatorsWhenAsked) {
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
  EXPECT_EQ(Ask("AT+CIND?"), "\r\n+CIND: 3,2\r\n" + OK);
  EXPECT_EQ(Ask("AT+CMER=3,0,0,2"), OK);
  EXPECT_EQ(Ask("AT+CMER?"), "\r\n+CMER: 3,0,0,2,0\r\n" + OK);
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 1, 0, 16)), "\r\n+CIEV: 0,5\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 1, 0, 16)), "\r\n+CIEV: 0,5\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 26)), "\r\n+CIEV: 0,3\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 7)), "\r\n+CIEV: 1,0\r\n");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(12, 0, 0, 7)), "");
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(255, 0, 0, 255)), "");  // unknown
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 0, 1, 7)), "\r\n+CIEV: 0,0\r\n");  // alarm
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 0, 0, 20)), "\r\n+CIEV: 0,4\r\n");
  EXPECT_EQ(Ask("AT+CIND?"), "\r\n+CIND: 4,3\r\n" + OK);
  // Settings outside the table.
  for (const char* line : {"AT+CMER=2", "AT+CMER=1,1", "AT+CMER=1,0,1", "AT+CMER=1,0,0,3", "AT+CMER=1,0,0,1,1",
                           "AT+CMEC=1", "AT+CMEC=0,0,2"})
    EXPECT_EQ(Ask(line), Cme(4)) << line;
  EXPECT_EQ(Ask("AT+CMEC=0,0,0"), OK);
  EXPECT_EQ(Ask("AT+CMER=0"), OK);
  EXPECT_EQ(Reply(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_IND, Ind(40, 1, 0, 20)), "");
}

// ---- Clock -----------------------------------------------------------------------------------

TEST_F(AtpNet, CclkSetChecksTheDate) {
  struct Case {
    const char* text;
    bool ok;
    u16 year;
  };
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
    EXPECT_EQ(n, ++vl_Sent);
    EXPECT_EQ(r.s_DateTime.Year(), c.year) << c.text;
    t_clk_MobiTimeDateSetupCnf k{};
    EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_CNF, k), OK);
  }
  const auto r = Last<t_clk_MobiTimeDateSetupReq>(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ);
  EXPECT_EQ(r.s_DateTime.Month(), 1);
  EXPECT_EQ(r.s_DateTime.Day(), 1);
  EXPECT_EQ(r.s_TimeZone.v_Byte, 48);
  Ask("AT+CCLK=\"99/12/31,23:59:59-47\"");
  const auto m = Last<t_clk_MobiTimeDateSetupReq>(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ);
  EXPECT_EQ(m.s_DateTime.Value(), gda_MakeDate(1999, 12, 31, 23, 59).Value());
  EXPECT_EQ(m.s_TimeZone.v_Byte, 0x80 | 47);
  t_clk_MobiTimeDateSetupErr k{};
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_ERR, k), Cme(3));
}

TEST_F(AtpNet, CclkReadFormatsTheClock) {
  EXPECT_EQ(Ask("AT+CCLK?"), "");
  EXPECT_EQ(Sent(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ).size(), 1u);
  EXPECT_EQ(Sent(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ)[0].a_Msg.size(), 8u);
  t_clk_MobiTimeDateCnf c{};
  c.s_DateTime = gda_MakeDate(2007, 3, 3, 9, 5);
  c.s_TimeZone = gda_MakeZone(false, 4);
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c), "\r\n+CCLK: \"07/03/03,09:05:00+04\"\r\n" + OK);
  Ask("AT+CCLK?");
  c.s_DateTime = gda_MakeDate(2010, 12, 31, 23, 59);
  c.s_TimeZone = gda_MakeZone(true, 12);
  EXPECT_EQ(Reply(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c), "\r\n+CCLK: \"10/12/31,23:59:00-12\"\r\n" + OK);
}

// ---- Operators and registration --------------------------------------------------------------

TEST_F(AtpNet, CopsSetSendsTheRegistration) {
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
  const Case cases[] = {
      {"AT+COPS=1,2,\"20801\"", "", 0x02F8, 0x10, 1},  // MCC 208, MNC 01
      {"AT+COPS=4,2,\"00101\"", "", 0x00F1, 0x10, 1},
      {"AT+COPS=1,0,\"Any\"", "", 0, 0, 1},
      {"AT+COPS=0", "", 255, 255, 0},
      {"AT+COPS=2", Cme(4), 0, 0, 0},
      {"AT+COPS=0,1", Cme(4), 0, 0, 0},
      {"AT+COPS=3,1", Cme(4), 0, 0, 0},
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
      EXPECT_EQ(n1, n0) << c.line;
      continue;
    }
    ASSERT_EQ(n1, n0 + 1) << c.line;
    EXPECT_EQ(Sent(PROCESS_SPN, APPI_NET_REGISTRATION_REQ).back().a_Msg.size(), 20u);
    EXPECT_EQ(r.s_Header.v_Broadcasting, 1);
    EXPECT_EQ(r.v_MccValue, c.mcc) << c.line;
    EXPECT_EQ(r.v_MncValue, c.mnc) << c.line;
    EXPECT_EQ(r.v_RegMode, c.mode) << c.line;
    EXPECT_EQ(v_atp_CREGstat, 2);
    t_spn_AppiRegistrationCnf k{};
    EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_CNF, k), OK);
  }
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS2, 10, 1), 1u);  // mode 4
  // A refused registration in mode 4 falls back to automatic once.
  Ask("AT+COPS=4,2,\"00101\"");
  t_atp_CauseBody e{};
  e.v_CauseSelect = 16;
  e.v_Cause = 50;
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_ERR, e), "");
  EXPECT_EQ(Last<Req>(PROCESS_SPN, APPI_NET_REGISTRATION_REQ).v_RegMode, 0);
  EXPECT_EQ(atp_GetField(ATP_BLOCK_BITS2, 10, 1), 0u);
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_ERR, e).substr(0, 14), "\r\n+CME ERROR: ");
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("AT+COPS=3,2"), OK);
  EXPECT_EQ(v_atp_CopsFormat, 2);
}

TEST_F(AtpNet, CopsReadAndListNameTheNetworkByItsDigits) {
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0\r\n" + OK);
  Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969));
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,0,\"\"\r\n" + OK);
  EXPECT_EQ(Ask("AT+COPS=3,2"), OK);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0,2,\"00101\"\r\n" + OK);

  EXPECT_EQ(Ask("AT+COPS=?"), "");
  const auto v = Sent(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].v_Op, 0x2C38);
  t_spn_AppiAvailPlmnCnf c{};
  c.v_NbPlmn = 4;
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
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(3, 0, 1, 0x6969)), "\r\n+CREG: 4\r\n");
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(9, 0, 1, 0x6969)), "");  // not a state
  EXPECT_EQ(Ask("AT+CREG=2"), OK);
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 1, 0x00AB, 0xBEEF)),
            "\r\n+CREG: 5,\"00AB\",\"BEEF\"\r\n");
  EXPECT_EQ(Ask("AT+CREG?"), "\r\n+CREG: 2,5,\"00AB\",\"BEEF\"\r\n" + OK);
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(1, 0, 1, 0x6969)), "\r\n+CREG: 0\r\n");
  // No registration: the +CIEV error line when indicators are asked for, then status 3.
  EXPECT_EQ(Ask("AT+CMER=3,0,0,1"), OK);
  t_atp_CauseBody n{};
  n.v_CauseSelect = 16;
  n.v_Cause = 50;
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_NO_REGISTRATION_IND, n),
            "\r\n+CIEV: " + std::to_string(atp1_116ExtractCMEError(16, 50)) + "\r\n\r\n+CREG: 3\r\n");
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("AT+COPS?"), "\r\n+COPS: 0\r\n" + OK);
  // Not while the PC is away: stored, reported on no later connection.
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
  ASSERT_EQ(State(), 0);
  Output();
  EXPECT_EQ(Reply(PROCESS_SPN, APPI_NET_REGISTRATION_IND, Registered(2, 0, 1, 0x6969)), "");
  EXPECT_EQ(v_atp_CREGstat, 1);
}

TEST_F(AtpNet, CgregSettingAndRead) {
  EXPECT_EQ(Ask("AT+CGREG=?"), "\r\n+CGREG: (0,1,2)\r\n" + OK);
  EXPECT_EQ(Ask("AT+CGREG=3"), ERR);
  EXPECT_EQ(Ask("AT+CGREG=2"), OK);
  EXPECT_EQ(Ask("AT+CGREG?"), "\r\n+CGREG: 2,0\r\n" + OK);
}

// ---- Causes, IMSI, activity, bands, protocol -----------------------------------------------

TEST_F(AtpNet, StatusAnswers) {
  hfd2_30ReadBlockNameInRamImage(0x110A)[0] = 66;
  hfd2_30ReadBlockNameInRamImage(0x110B)[0] = 17;
  EXPECT_EQ(Ask("AT+CEER"), "\r\n+CEER: \"Cause Select:66 Cause:17\"\r\n" + OK);
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // 001010000000001
  std::memcpy(hfd2_30ReadBlockNameInRamImage(0x0F4B), imsi, 8);
  EXPECT_EQ(Ask("AT+CIMI"), "\r\n001010000000001\r\n" + OK);
  std::memset(hfd2_30ReadBlockNameInRamImage(0x0F4B), 0xFF, 8);
  EXPECT_EQ(Ask("AT+CIMI"), Cme(10));

  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 0\r\n" + OK);
  v_atp_CallIdStatus = 1;
  v_atp_CurrentCallStatus = 17;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 3\r\n" + OK);
  v_atp_CurrentCallStatus = 2;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 4\r\n" + OK);
  v_atp_CurrentCallStatus = 8;
  EXPECT_EQ(Ask("AT+CPAS"), "\r\n+CPAS: 2\r\n" + OK);
  v_atp_CallIdStatus = v_atp_CurrentCallStatus = 0;
}

TEST_F(AtpNet, BandSelectionRestartsTheNetwork) {
  struct Case {
    const char* line;
    u32 bands;
  };
  enum : u32 { PCS = 1u << 11, GSM850 = 1u << 12, DCS = 1u << 15 };
  const Case cases[] = {
      {"AT+BANDSEL=0", GSM850}, {"AT+BANDSEL=1", GSM850 | PCS}, {"AT+BANDSEL=2", DCS},
      {"AT+BANDSEL=3", GSM850 | PCS | DCS}, {"AT+BANDSEL=7", GSM850 | PCS | DCS},
  };
  u8* p = hfd2_30ReadBlockNameInRamImage(0x0701);
  rtk_PutBe32(p, 0xC0FF);  // E-GSM and DCS, other bits set
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.line), "") << c.line;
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
  g_Mmi = atptest::Mmi::Silent;
  EXPECT_EQ(Ask("AT+CPROT=0,\"1.0\",8"), "");
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_IND).size(), 1u);
  EXPECT_EQ(v_atp_SwitchProto, 1);
  To53(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_RSP);
  EXPECT_EQ(Output(), "\r\nCONNECT\r\n");
  EXPECT_EQ(State(), 6);
  EXPECT_EQ(v_atp_SwitchProto, 0);
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
}

}  // namespace
