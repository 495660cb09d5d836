// The interpreter with ATPCTM: connection, line collection, permission,
// the parser, the table's dispatch, final results and errors, the transmit
// buffer, command mode, SMS text entry and ATPCTM's custom commands.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "dsm.h"
#include "rtktest.h"
#include "atptest.h"
#include "din7idle.h"
#include "spvdiri.h"

namespace {

using atptest::AtpTest;
using atptest::Mmi;

std::string Body(const atptest::Seen& s) { return std::string(s.a_Msg.begin() + 8, s.a_Msg.end()); }
std::vector<u8> Bytes(const atptest::Seen& s) { return std::vector<u8>(s.a_Msg.begin() + 8, s.a_Msg.end()); }
std::string Param(u8 k) {
  const t_atp_ParamList& p = s_atp_CurrentCommandInfo.a_ParamList[k];
  return std::string(p.p_Param, p.v_ParamLength);
}

// ---- Connection -----------------------------------------------------------------------

TEST_F(AtpTest, ConnectionIsAnsweredAndReportedToTheMmi) {
  EXPECT_EQ(State(), 1);  // the set-up's connection was accepted
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
  const auto d = Sent(PROCESS_MMI, MAPI_ATP_DISCONNECT_IND);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(Bytes(d[0]), (std::vector<u8>{18, 130, MIS_BT, 0}));
  EXPECT_EQ(State(), 0);
  EXPECT_EQ(s_atp_RcvObject.v_ManTransactionId, ATP_NO_TRANSACTION);

  // A new connection while the MMI stays silent: asked again every 542 ticks.
  g_Mmi = Mmi::Silent;
  t_mis_ConnectInd c{};
  c.v_ManTransactionId = 2;
  c.v_ObjectType = MIS_OBJ_BT_AT;
  c.v_PacketSize = 170;
  To53(PROCESS_MIS, MOBI_MIS_CONNECT_IND,
       std::vector<u8>(reinterpret_cast<const u8*>(&c) + 8, reinterpret_cast<const u8*>(&c) + sizeof c));
  const auto rsp = Sent(PROCESS_MIS, MOBI_MIS_CONNECT_RSP);
  ASSERT_EQ(rsp.size(), 1u);
  EXPECT_EQ(rsp[0].a_Msg[8], 2);
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_CONNECT_IND).size(), 1u);
  Run(541);
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_CONNECT_IND).size(), 1u);
  Run(2);
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_CONNECT_IND).size(), 2u);
  EXPECT_EQ(State(), 0);
  // Refused: Blocked, where only hang-up runs and +CPROT gives NO CARRIER.
  To53(PROCESS_MMI, MAPI_ATP_CONNECT_RJT, {0, 0});
  EXPECT_EQ(State(), 3);
  Output();
  Line("AT+CPROT=0\r");
  EXPECT_EQ(Output(), "\r\nNO CARRIER\r\n");
  Line("ATE1\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  Line("ATH\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");  // no call to release
}

TEST_F(AtpTest, SimConfigurationSetsTheTestSimFlag) {
  To53(PROCESS_ACC, 0x222B, {0, 0, 0, 0, 1});
  EXPECT_EQ(v_dsm_TestSimCard, 1);
  To53(PROCESS_ACC, 0x222B, {0, 0, 0, 0, 0});
  EXPECT_EQ(v_dsm_TestSimCard, 0);
}

// ---- Lines from the PC through ATPCTM --------------------------------------------------

struct LineCase {
  const char* v_Typed;
  const char* v_Answer;  // after the echo
};

TEST_F(AtpTest, LinesFromThePcAnswerAfterTheirEcho) {
  const LineCase ka_Cases[] = {
      {"AT\r", "\r\nOK\r\n"},
      {"at\r", "\r\nOK\r\n"},
      {"ATE1V1\r", "\r\nOK\r\n"},
      {"AT+CMEE=1;+CREG=2\r", "\r\nOK\r\n"},
      {"AT+CGMI E1\r", "\r\n+CME ERROR: 3\r\n"},   // only ";" or S3 after an extended command
      {"AT+CMEE=1 E1\r", "\r\n+CME ERROR: 3\r\n"},  // one parameter "1E1"
      {"AT+CMEE=\r", "\r\nOK\r\n"},                 // no value: nothing changes
      {"AT+CMEE?\r", "\r\n+CMEE: 1\r\n\r\nOK\r\n"},
      {"AT+CIND=1\r", "\r\n+CME ERROR: 3\r\n"},     // test and read only
      {"AT+IMEINUM\r", "\r\n+CME ERROR: 4\r\n"},  // never found, as a name with no row
      {"AT+GPRSCELL?\r", "\r\n+GPRSCELL: 0\r\n\r\nOK\r\n"},  // no cell locked
      {"ATS0=007\r", "\r\nOK\r\n"},
      {"ATS0?\r", "\r\n007\r\n\r\nOK\r\n"},
      {"ATS0=\r", "\r\nERROR\r\n"},
      {"ATS3=10\r", "\r\nERROR\r\n"},
      {"AT+FOO\r", "\r\n+CME ERROR: 4\r\n"},     // no row: not supported
      {"AT+CMEE=0;+FOO\r", "\r\nERROR\r\n"},
      {"AT+CMEE=1\r", "\r\nOK\r\n"},
      {"AXT\r", ""},                                 // not a line: echo only
  };
  for (const LineCase& c : ka_Cases) {
    Pc(c.v_Typed);
    EXPECT_EQ(Output(), std::string(c.v_Typed) + c.v_Answer) << c.v_Typed;
  }
}

TEST_F(AtpTest, ParametersAreCutAsTheLineWrites) {
  struct Case {
    const char* v_Line;
    std::vector<std::string> a_Params;
    u8 v_Type0;
  };
  const Case ka_Cases[] = {
      {"AT+CMEE=1 E1\r", {"1E1"}, ATP_PARAM_BARE},
      {"AT+CPBW=0012\r", {"12"}, ATP_PARAM_BARE},
      {"AT+CPBW=\"0012\"\r", {"0012"}, ATP_PARAM_STRING},
      {"AT+CPBW=1,\"a,b\"\r", {"1", "a,b"}, ATP_PARAM_BARE},
      {"AT+CPBW=,0,\"\"\r", {"", "0", ""}, ATP_PARAM_BARE},
      {"ATS0=007\r", {"7"}, ATP_PARAM_BARE},
      {"ATS7=0\r", {"0"}, ATP_PARAM_BARE},
      {"ATE 0 1\r", {"1"}, ATP_PARAM_BARE},
  };
  for (const Case& c : ka_Cases) {
    Line(c.v_Line);
    ASSERT_EQ(s_atp_CurrentCommandInfo.v_NumberOfParam, c.a_Params.size()) << c.v_Line;
    for (u8 k = 0; k < c.a_Params.size(); ++k) EXPECT_EQ(Param(k), c.a_Params[k]) << c.v_Line;
    EXPECT_EQ(s_atp_CurrentCommandInfo.a_ParamList[0].v_ParamType, c.v_Type0) << c.v_Line;
  }
}

TEST_F(AtpTest, ParameterCountsAndLengthsAreChecked) {
  Supervisors();
  Line("AT+CMEE=1\r");
  Output();
  auto List = [](int n) {
    std::string s = "AT+CPBW=";
    for (int i = 0; i < n; ++i) s += (i ? ",1" : "1");
    return s + "\r";
  };
  Line(List(22));
  EXPECT_EQ(Output(), "");  // accepted: the phonebook's sizes are asked for
  EXPECT_EQ(State(), 2);
  To53(PROCESS_SPD, APPI_DIR_LIST_STATUS_ERR, {0, 0, 0, 0, 16, 79});
  EXPECT_EQ(Output().substr(0, 14), "\r\n+CME ERROR: ");
  Line(List(23));
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");
  Line(List(31));
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");
  Line("AT+CPBW=1,\"ab\r");  // quote not closed
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");
  // A parameter longer than its descriptor allows never reaches the handler.
  Line("AT+CCLK=\"07/03/03,09:05:00+4x\"\r");  // 20: the handler's own answer
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 25\r\n");
  Line("AT+CCLK=\"07/03/03,09:05:00+04x\"\r");
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");
}

TEST_F(AtpTest, DialStringsAreReducedAndFlagged) {
  struct Case {
    const char* v_Line;
    const char* v_Name;
    std::vector<std::string> a_Params;
    u8 v_Semicolon, v_Clir;
  };
  // Parsed only: the MMI inhibits the dial commands.
  g_Inhibit = ATP_CLASS_OTHER | ATP_CLASS_GPRS | ATP_CLASS_GPRS_DIAL;
  Pc("AT\r");  // ATPCTM keeps the MMI's mask for the next lines
  const Case ka_Cases[] = {
      {"ATD123;\r", "D", {"123"}, 1, 0},
      {"ATD(012) 345\r", "D", {"012345"}, 0, 0},
      {"ATDT0,1W2P3\r", "D", {"01P2P3"}, 0, 0},
      {"ATD+331i;\r", "D", {"+331"}, 1, ATP_CLIR_INVOKE},
      {"ATD112I\r", "D", {"112"}, 0, ATP_CLIR_SUPPRESS},
      {"ATDT*99#\r", "D*99", {}, 0, 0},
      {"ATD*99***1#\r", "D*99", {"", "", "1"}, 0, 0},
      {"ATD*98*2#\r", "D*98", {"2"}, 0, 0},
      {"ATD>12\r", "D>", {"12"}, 0, 0},
      {"ATD>\"Anna\"3;\r", "D>", {"Anna", "3"}, 1, 0},
  };
  for (const Case& c : ka_Cases) {
    Line(c.v_Line);
    EXPECT_STREQ(s_atp_CurrentCommandInfo.a_Command, c.v_Name) << c.v_Line;
    ASSERT_EQ(s_atp_CurrentCommandInfo.v_NumberOfParam, c.a_Params.size()) << c.v_Line;
    for (u8 k = 0; k < c.a_Params.size(); ++k) EXPECT_EQ(Param(k), c.a_Params[k]) << c.v_Line;
    EXPECT_EQ(s_atp_Flags.v_SemicolonFound, c.v_Semicolon) << c.v_Line;
    EXPECT_EQ(s_atp_Flags.v_ClirSelect, c.v_Clir) << c.v_Line;
  }
  g_Inhibit = 0;
  Pc("AT\r");
  Line("AT+CMEE=1\r");
  Output();
  Line("ATD*99*1*2*3*4#\r");  // a fourth field
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");
  Line("ATD*98*x#\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  Line("ATD>\"Anna\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
}

TEST_F(AtpTest, RestrictedSetBeforeTheSimAndInhibitedClasses) {
  To53(PROCESS_ACC, 0x221B, {0, 0, 0, 0, 128, 0, 0});  // SIM out
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
  Output();
  Line("AT+CBC\r");
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 3\r\n");  // not in the restricted set
  Line("AT+SWVER\r");  // in the restricted set
  EXPECT_EQ(Output(), std::string("\r\n+SWVER: ") + GetBuildSoftwareVersion() + "\r\n\r\nOK\r\n");
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 0);

  // The MMI's inhibit mask against the classes of the commands.
  To53(PROCESS_ACC, 0x220B, {0, 0, 0, 0, 128, 0, 0});
  g_Inhibit = ATP_CLASS_GPRS;
  Pc("ATE0\r");  // the MMI's answer to this line is the mask of the next ones
  Output();
  Pc("ATD*99#\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  Pc("ATV1\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  g_Inhibit = ATP_CLASS_OTHER;
  Pc("ATE0\r");
  Pc("ATV1\r");
  Output();
  Pc("ATV1\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
}

// ---- Line collection and permission ---------------------------------------------------

TEST_F(AtpTest, PiecesStartAndEditTheLine) {
  Line("A");
  Line("T\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  Line("A T\r");
  EXPECT_EQ(Output(), "");
  Line("ATX\b\b");  // leaves "A": silent
  EXPECT_EQ(Output(), "");
  Line("T\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  Line("ATEX\b1\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  // 999 characters with S3: cut to two, ERROR.
  Line("AT" + std::string(997, 'E') + "\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  EXPECT_EQ(State(), 1);
}

TEST_F(AtpTest, RepeatAndOutstandingPermission) {
  Line("A/");
  EXPECT_EQ(Output(), "\r\nOK\r\n");  // nothing to repeat yet
  Line("AT+CMEE?\r");
  EXPECT_EQ(Output(), "\r\n+CMEE: 0\r\n\r\nOK\r\n");
  Line("A/");
  EXPECT_EQ(Output(), "\r\n+CMEE: 0\r\n\r\nOK\r\n");
  // A second line before the first one's permission: ERROR for it.
  RtkEnterRegion();  // both lines queued before either runs
  for (const char* l : {"ATE0\r", "ATE0\r"}) {
    const std::string s(l);
    std::vector<u8> b(8 + s.size());
    b[0] = 1;
    b[1] = 0x80;
    b[2] = static_cast<u8>(s.size());
    std::memcpy(b.data() + 8, s.data(), s.size());
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(8 + b.size())));
    std::memcpy(m + 1, b.data(), b.size());
    m->v_Length = static_cast<u16>(8 + b.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_ATP_PS),
                            MAPI_ATPCTM_CMD_COMPLETE_REQ, m);
  }
  RtkLeaveRegion();
  Run();
  EXPECT_EQ(Output(), "\r\nERROR\r\n");  // the first is lost with it: the line buffer is shared
}

// ---- Final results ----------------------------------------------------------------------

TEST_F(AtpTest, FinalResultsFollowTheSettings) {
  struct Case {
    u8 v_Code, v_Type, v_V, v_X, v_Cmee;
    u16 v_Info;
    const char* v_Out;
  };
  const Case ka_Cases[] = {
      {ATP_OK, 0, 1, 4, 0, 0, "\r\nOK\r\n"},
      {ATP_OK, 0, 0, 4, 0, 0, "0\r"},
      {ATP_CONNECT_19200, 0, 0, 4, 0, 0, "16\r"},
      {ATP_CARRIER_2400, 0, 0, 4, 0, 0, "47\r"},
      {ATP_NO_DIALTONE, 0, 1, 1, 0, 0, "\r\nNO CARRIER\r\n"},
      {ATP_NO_DIALTONE, 0, 1, 2, 0, 0, "\r\nNO DIALTONE\r\n"},
      {ATP_BUSY, 0, 1, 2, 0, 0, "\r\nNO CARRIER\r\n"},
      {ATP_BUSY, 0, 1, 3, 0, 0, "\r\nBUSY\r\n"},
      {ATP_ERROR, ATP_ERR_CME, 1, 4, 1, 11, "\r\n+CME ERROR: 11\r\n"},
      {ATP_ERROR, ATP_ERR_CME, 1, 4, 2, 11, "\r\n+CME ERROR: SIM PIN required\r\n"},
      {ATP_ERROR, ATP_ERR_CME, 1, 4, 0, 11, "\r\nERROR\r\n"},
      {ATP_ERROR, ATP_ERR_CMS, 1, 4, 2, 321, "\r\n+CMS ERROR: 321\r\n"},
      {ATP_ERROR, ATP_ERR_CMS, 0, 4, 0, 500, "\r\n+CMS ERROR: 500\r\n"},
      {ATP_ERROR, ATP_ERR_CIEV, 1, 4, 0, 3, ""},
  };
  for (const Case& c : ka_Cases) {
    atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_VERBOSE, 1, c.v_V);
    atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_X, 3, c.v_X);
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, c.v_Cmee);
    v_atp_AddInfo = c.v_Info;
    atp1_102SendResult(c.v_Code, c.v_Type);
    Run();
    EXPECT_EQ(Output(), c.v_Out) << int(c.v_Code) << " V" << int(c.v_V) << " X" << int(c.v_X);
  }
  // +CIEV error line only with indicator reporting on.
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_IND, 2, 1);
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_MODE, 3, 1);
  atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_VERBOSE, 1, 1);
  v_atp_AddInfo = 3;
  atp1_102SendResult(ATP_ERROR, ATP_ERR_CIEV);
  Run();
  EXPECT_EQ(Output(), "\r\n+CIEV: 3\r\n");
  // The final-result mark (bit 7) after OK, not after CONNECT; CONNECT by
  // the bearer rate, then data mode.
  EXPECT_EQ(ControlBytes().back() & 0x80, 0x80);
  v_atp_BearerRate = 4;
  atp1_102SendResult(ATP_CONNECT, 0);
  Run();
  EXPECT_EQ(Output(), "\r\nCONNECT 4800\r\n");
  EXPECT_EQ(ControlBytes().back() & 0x80, 0);
  const auto st = Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ);
  ASSERT_FALSE(st.empty());
  EXPECT_EQ(st.back().a_Msg[10], MIS_MODE_CSD_VALUE);
  v_atp_BearerRate = 0;
  // Q1: nothing to the PC.
  atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_QUIET, 1, 1);
  atp1_102SendResult(ATP_OK, 0);
  Run();
  EXPECT_EQ(Output(), "");
  atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_QUIET, 1, 0);
}

TEST(AtpErrors, CausesTranslateAsTabled) {
  struct Case {
    u8 v_Select, v_Cause;
    u16 v_Cme, v_Cms;
  };
  const Case ka_Cases[] = {
      {16, 1, 3, 302},     {16, 9, 32, 331},    {16, 150, 16, 500},  {16, 156, 27, 500}, {16, 200, 100, 500},
      {16, 91, 100, 322},  {66, 7, 107, 7},     {66, 99, 100, 99},   {73, 29, 149, 29},  {73, 99, 148, 99},
      {71, 8, 10, 310},    {71, 2, 22, 321},    {176, 4, 20, 4},     {176, 13, 14, 13},  {65, 1, 100, 500},
      {9, 9, 100, 9},
  };
  for (const Case& c : ka_Cases) {
    EXPECT_EQ(atp1_116ExtractCMEError(c.v_Select, c.v_Cause), c.v_Cme) << int(c.v_Select) << "/" << int(c.v_Cause);
    EXPECT_EQ(atp1_117ExtractCMSError(c.v_Select, c.v_Cause), c.v_Cms) << int(c.v_Select) << "/" << int(c.v_Cause);
  }
}

// ---- Transmit buffer and command mode -------------------------------------------------

TEST_F(AtpTest, ResultHeldWhileTheTransmitBufferDrains) {
  std::memset(a_atp_Result, 'x', ATP_TX_SIZE);
  atp1_153MisDatatoSendReq(ATP_TX_SIZE);
  Run();
  const auto req = Sent(PROCESS_MIS, MOBI_MIS_DATA_TO_SEND_REQ);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const t_mis_DataToSendReq*>(req[0].a_Msg.data())->v_Length, ATP_TX_SIZE);
  atp1_153MisDatatoSendReq(1);  // one more does not fit
  EXPECT_TRUE(hfdtest_Reported(DIN_GD_NON_BLOCKING, ATP_GD_TX_OVERFLOW | ATP_NB_COMMANDS));
  atp1_102SendResult(ATP_OK, 0);
  Run();
  EXPECT_EQ(Output(), "");  // held
  u8 al_Data[ATP_TX_SIZE];
  u8 vl_Control = 0;
  EXPECT_EQ(atp1_154ReadTxBuffer(400, &vl_Control, al_Data), 400);
  EXPECT_EQ(vl_Control & 0x02, 0x02);
  EXPECT_EQ(atp1_154ReadTxBuffer(ATP_TX_SIZE, &vl_Control, al_Data), ATP_TX_SIZE - 400);
  EXPECT_EQ(al_Data[ATP_TX_SIZE - 401], 'x');
  To53(PROCESS_MIS, MOBI_MIS_DATA_TO_SEND_CNF, {1, 0, 0, 0});
  EXPECT_EQ(Output(), "\r\n\r\nOK\r\n");  // the open line closed first
  EXPECT_EQ(s_atp_TxBuffer.p_Buffer, nullptr);
}

TEST_F(AtpTest, EscapeAndDtrReturnToCommandMode) {
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, {1, MIS_SELECT_ESCAPE, MIS_ESCAPE_PLUS});
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  ASSERT_EQ(Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ).size(), 1u);
  atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTR, 2, 0);
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, {1, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR});
  EXPECT_EQ(Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ).size(), 1u);  // &D0: ignored
  atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTR, 2, 1);
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, {1, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR});
  EXPECT_EQ(Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ).size(), 2u);
  EXPECT_EQ(Sent(PROCESS_MIS, MOBI_MIS_STATUS_REQ).back().a_Msg[10], MIS_MODE_COMMAND_VALUE);
}

// ---- SMS text entry ---------------------------------------------------------------------

std::string g_SmsText;
u8 SmsHandler(const char* p, u16 n) {
  g_SmsText.assign(p, n);
  return ATP_RET_DONE;
}

TEST_F(AtpTest, SmsTextEntryPromptsEndsAndLimits) {
  p_atp_SmsTextHandler = SmsHandler;
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1, 1);
  atp_SetField(ATP_BLOCK_PROFILE, ATP_BIT_ECHO, 1, 0);
  auto Open = [] {
    v_atp_GetSMSMsg = 1;
    v_atp_SmsCommand = 79;
    atp1_170SendConfig();
    Run();
  };
  Open();
  Pc("hello\r");
  EXPECT_EQ(Output(), "\r\n> ");
  EXPECT_EQ(ControlBytes().back() & 1, 1);  // DCD on while +CMGS text is entered
  Pc("there\x1b");
  EXPECT_EQ(Output(), "\r\n\r\nOK\r\n");  // ESC: the text is dropped
  EXPECT_TRUE(g_SmsText.empty());
  EXPECT_EQ(State(), 1);
  // No permission requests while the text is entered.
  const size_t vl_Asked = Sent(PROCESS_MMI, MAPI_ATP_GET_PERMISSION_IND).size();
  Open();
  Pc(std::string(321, 'a') + "\x1a");
  EXPECT_EQ(g_SmsText, std::string(321, 'a'));
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(Sent(PROCESS_MMI, MAPI_ATP_GET_PERMISSION_IND).size(), vl_Asked);
  // 322 characters are refused.
  g_SmsText.clear();
  rtktest_RunFor(1'000);
  p_atp_SmsTextHandler = SmsHandler;
  v_atp_GetSMSMsg = 1;
  Line(std::string(322, 'b') + "\x1a");
  EXPECT_TRUE(g_SmsText.empty());
  p_atp_SmsTextHandler = atp9_SmsTextNotLanded;
}

// ---- ATPCTM -------------------------------------------------------------------------------

TEST_F(AtpTest, CustomCommandsPlayBesideStandardOnes) {
  Pc("ATE0\r");
  Output();
  Pc("AT*CHECKSTATE;+CGMI\r");
  EXPECT_EQ(Output(), "\r\nATP state: IDLE\r\n\r\nVELMORA\r\n\r\nOK\r\n");
  Pc("AT*CHECKSTATE;+CGMI=1;*PROPRIETARYX\r");
  EXPECT_EQ(Output(), "\r\nATP state: IDLE\r\n\r\nERROR\r\n");
  Pc("AT*PROPRIETARYX\r");
  EXPECT_EQ(Output(), "\r\n*PROPRIETARYX command received\r\n\r\nOK\r\n");
  Pc("AT*CALLATP\r");
  EXPECT_EQ(Output(), "\r\n*CALLATP command local\r\n\r\nOK\r\n");
  // Input during a sequence waits for its end.
  To53(PROCESS_MIS, MOBI_MIS_DATA_IND, {});
  Output();
  Pc("AT*CHECKSTATE\r");
  EXPECT_EQ(Output(), "\r\nATP state: IDLE\r\n\r\nOK\r\n");
}

TEST_F(AtpTest, AccumulationFindsLinesAndRefusesOverflow) {
  Pc("AT");
  Pc("E0\r");
  EXPECT_EQ(Output(), "ATE0\r\r\nOK\r\n");
  Pc("junk\rAT\r");  // a CR before any AT drops what came before it
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  Pc("A/");  // complete without CR
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  Pc("\b\bATX\b\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  Pc("AT" + std::string(598, 'E'));
  Pc("EE\r");
  EXPECT_EQ(Output(), "\r\nERROR\r\n");
  EXPECT_EQ(v_atpctm_ReceivedCommandLength, 0);
  Pc("AT\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
}

TEST_F(AtpTest, LinesSentBackToBackAreEachAnsweredInOrder) {
  std::string vl_Hundred;
  for (int k = 0; k < 100; ++k) vl_Hundred += "AT\r";
  Pc("ATE0\rAT\r");
  Run(10);  // a waiting line goes a tick after the last one's end
  EXPECT_EQ(Output(), "ATE0\rAT\r\r\nOK\r\n\r\nOK\r\n");
  Pc(vl_Hundred);
  Run(400);
  std::string vl_Oks;
  for (int k = 0; k < 100; ++k) vl_Oks += "\r\nOK\r\n";
  EXPECT_EQ(Output(), vl_Oks);
  // The same in pieces as the serial link hands them up.
  for (size_t k = 0; k < vl_Hundred.size(); k += 16) Pc(vl_Hundred.substr(k, 16));
  Run(400);
  EXPECT_EQ(Output(), vl_Oks);
  // In order, each with its own answer; a line split across writes waits
  // for its end.
  Pc("AT+CMEE=1\rAT+CMEE?\rAT+FO");
  Run(10);
  EXPECT_EQ(Output(), "\r\nOK\r\n\r\n+CMEE: 1\r\n\r\nOK\r\n");
  Pc("O\rAT+CMEE=0\r");
  Run(10);
  EXPECT_EQ(Output(), "\r\n+CME ERROR: 4\r\n\r\nOK\r\n");
  EXPECT_EQ(v_atpctm_ReceivedCommandLength, 0);
}

TEST_F(AtpTest, AFragmentDoesNotOutliveThePort) {
  Pc("ATE0\r");
  Output();
  Pc("AT+CME");
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, {1});
  t_mis_ConnectInd c{};
  c.v_ManTransactionId = 1;
  c.v_ObjectType = MIS_OBJ_BT_AT;
  c.v_PacketSize = 170;
  To53(PROCESS_MIS, MOBI_MIS_CONNECT_IND,
       std::vector<u8>(reinterpret_cast<const u8*>(&c) + 8, reinterpret_cast<const u8*>(&c) + sizeof c));
  Output();
  Pc("AT\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
  // A short drop of DTR (the port closed a moment) as well.
  Pc("AT+CME");
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, {1, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR});
  Output();
  Pc("AT\r");
  EXPECT_EQ(Output(), "\r\nOK\r\n");
}

}  // namespace
