// Calls from the PC: dial, the data bearer, the call supervisor's and the
// data services manager's answers, release results, hang-up, incoming
// calls and bearer negotiation.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "dsm.h"
#include "hfda.h"
#include "rtktest.h"
#include "spc.h"

namespace {

using atptest::AtpTest;
using Bytes = std::vector<u8>;

// The tests compare whole outputs against these strings, with the CR LF on both sides, so an extra
// or missing line around a result code fails the comparison too.
const std::string OK = "\r\nOK\r\n";
const std::string ERROR = "\r\nERROR\r\n";
const std::string NO_CARRIER = "\r\nNO CARRIER\r\n";
// S7 = 50 s in kernel ticks.
constexpr u32 kS7Ticks = (50u * 1'000'000u / 4615u) / 2u + 1u;

// Cuts the message header off a struct, because To53 takes just the body that follows it. T has to
// start with its t_MsgHeader and be plain data, since its bytes are copied as they lie in memory,
// padding included.
template <class T>
Bytes After8(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof(T));
}

class AtpCall : public AtpTest {
 protected:
  // Supervisors() must run before a test sends its first line. The Output() after it throws away
  // whatever the start printed, so that a test which begins with Reply() does not find that text
  // in its first answer.
  void SetUp() override {
    AtpTest::SetUp();
    Supervisors();
    Output();
  }
  // Text still waiting is dropped before the line goes in, so the return value holds just what
  // this line caused. Unsolicited text such as RING or CONNECT has to be read with Output() before
  // the next Ask(), or it is lost.
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // Delivers a struct as a message from another process. Unlike Ask() it drops nothing beforehand:
  // text left over from an earlier step comes back in front of the answer.
  template <class T>
  static std::string Reply(u8 vp_From, t_OperationType vp_Op, const T& r) {
    To53(vp_From, vp_Op, After8(r));
    return Output();
  }
  // Gives the newest recorded message of this kind, or an all-zero T when there was none. A
  // message shorter than T leaves the tail zero, and a longer one is cut at sizeof(T). A check for
  // a zero field therefore also passes without a message; use pp_Count or a non-zero field to
  // prove that something was sent.
  template <class T>
  static T Last(u8 vp_To, t_OperationType vp_Op, size_t* pp_Count = nullptr) {
    const auto v = Sent(vp_To, vp_Op);
    if (pp_Count != nullptr) *pp_Count = v.size();
    T r{};
    if (!v.empty()) std::memcpy(&r, v.back().a_Msg.data(), std::min(sizeof(T), v.back().a_Msg.size()));
    return r;
  }
  // Counts from the start of the test, not from the last step, so later checks in one test expect
  // running totals such as 1 and then 2.
  static size_t Count(u8 vp_To, t_OperationType vp_Op) { return Sent(vp_To, vp_Op).size(); }
  // A data call on 9600 bit/s, connected and in data mode: call 1.
  static void Connected() {
    // The order follows a real call: dial, set-up confirmation with the call id, connection, data
    // link. The ASSERT macros leave just this helper, so a test goes on after a failure here and
    // its later checks then fail as well.
    ASSERT_EQ(Ask("AT+CBST=7,0,1"), OK);
    ASSERT_EQ(Ask("ATD1002"), "");
    t_spc_AppiMoSetupCnf c{};
    c.v_CallId = 1;
    // The network confirms the same bearer that was asked for. The low four bits of the fifth
    // octet are the user rate: 0x15 gives 5, which is the 9600 in the CONNECT line below.
    c.s_BcList.s_BcList1 = {7, {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6}};
    ASSERT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, c), "");
    t_spc_AppiMoConnectInd i{};
    i.v_CallId = 1;
    ASSERT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_CONNECT_IND, i), "");
    // CONNECT waits for this message. The supervisor's connect indication alone prints nothing,
    // because the data link does not exist yet.
    To53(PROCESS_DSM, MOBI_DSM_CONNECT_IND, {1});
    ASSERT_EQ(Output(), "\r\nCONNECT 9600\r\n");
    ASSERT_EQ(State(), 5);
  }
  // Releases call 1, the id that Connected() sets up, so it has to follow Connected().
  static std::string Released(u8 vp_Cause) {
    t_spc_AppiAsyncDisconnectInd d{};
    d.v_CauseSelect = 67;
    d.v_Cause = vp_Cause;
    d.v_CallId = 1;
    return Reply(PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  }
};

// Without +CBST the stored defaults give a data bearer: a speech bearer
// would make the PC's data call a speech call for the network and the MMI.
TEST_F(AtpCall, DataDialWithoutCbstAsksForTheDefaultDataBearer) {
  EXPECT_EQ(Ask("ATD1002"), "");
  const auto r = Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
  const u8 ka_Bc[7] = {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6};
  // Must be an ASSERT: if no request was sent, r is all zero and the length of 0 stops the test
  // here, before seven empty octets are compared.
  ASSERT_EQ(r.s_BcList.s_BcList1.v_Length, 7);
  EXPECT_EQ(Bytes(r.s_BcList.s_BcList1.a_Contents, r.s_BcList.s_BcList1.a_Contents + 7), Bytes(ka_Bc, ka_Bc + 7));
}

TEST_F(AtpCall, DataDialSendsTheBearerAndConnects) {
  ASSERT_EQ(Ask("AT+CBST=7,0,1"), OK);
  // The P splits the string: 1002 is the number to call, and 12# is held back in a_atp_DTMF until
  // the other side has answered. The empty answer is right, as the final result comes with the
  // connection.
  EXPECT_EQ(Ask("ATD1002P12#"), "");
  EXPECT_EQ(State(), 2);
  size_t n = 0;
  const auto r = Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, &n);
  // Exactly one request: a second one would set up a second call for the same line.
  ASSERT_EQ(n, 1u);
  EXPECT_STREQ(r.s_CalledNumber.a_PhoneNumber, "1002");
  EXPECT_EQ(r.s_CalledNumber.v_TonNpi, 129);
  EXPECT_EQ(r.v_RestrictionCmd, 3);
  EXPECT_EQ(r.v_CugIndex, 0xFFFF);
  EXPECT_EQ(r.s_Header.v_Broadcasting, 1);
  const u8 ka_Bc[7] = {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6};
  ASSERT_EQ(r.s_BcList.s_BcList1.v_Length, 7);
  EXPECT_EQ(Bytes(r.s_BcList.s_BcList1.a_Contents, r.s_BcList.s_BcList1.a_Contents + 7), Bytes(ka_Bc, ka_Bc + 7));
  EXPECT_EQ(r.s_BcList.s_BcList2.v_Length, 0);
  EXPECT_EQ(r.s_LlcList.v_Llc1Length, 0);
  EXPECT_STREQ(a_atp_DTMF, "12#");

  t_spc_AppiMoSetupCnf c{};
  c.v_CallId = 1;
  c.s_BcList.s_BcList1 = {7, {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6}};
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, c), "");
  // The MMI hears of the call at the set-up confirmation, the first message that carries a call
  // id. Type 0 is what a data call reports; the fax call further down reports 1.
  const auto info = Last<t_atp_MapiComInfoInd>(PROCESS_MMI, MAPI_ATP_COM_INFO_IND);
  EXPECT_EQ(info.v_ComId, 1);
  EXPECT_EQ(info.v_ComType, 0);
  EXPECT_STREQ(info.a_ComInfo, "1002");
  t_spc_AppiMoConnectInd i{};
  i.v_CallId = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_CONNECT_IND, i), "");
  // The held digits leave as soon as the supervisor reports the connection, before the data link
  // is up. The buffer is then emptied, so that the next call does not send them again.
  EXPECT_STREQ(Last<t_spc_AppiDtmfSendReq>(PROCESS_SPC, APPI_CALL_DTMF_SEND_REQ).a_DtmfBuffer, "12#");
  EXPECT_EQ(a_atp_DTMF[0], 0);
  To53(PROCESS_DSM, MOBI_DSM_CONNECT_IND, {1});
  EXPECT_EQ(Output(), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(State(), 5);
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_COM_START_IND).v_ComId, 1);
  // The completion timer stopped with the connection.
  Run(kS7Ticks + 1);
  // kS7Ticks works out as 50,000,000 / 4615 = 10834, halved to 5417, plus 1 = 5418. The run above
  // covers 5419 ticks, so a timer still running would have released the call by now.
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ), 0u);
}

TEST_F(AtpCall, AsynchronousReleaseNamesTheCause) {
  struct Case {
    u8 v_X, v_Cause;
    const char* v_Text;
  };
  // Cause 17 reads BUSY with X at 3 or 4 and falls back to NO CARRIER at 2 and 0. Causes 18 and 19
  // read NO ANSWER at 4, and 16 is a plain NO CARRIER even there.
  const Case ka_Cases[] = {
      {4, 17, "\r\nBUSY\r\n"},      {3, 17, "\r\nBUSY\r\n"},       {2, 17, "\r\nNO CARRIER\r\n"},
      {0, 17, "\r\nNO CARRIER\r\n"}, {4, 18, "\r\nNO ANSWER\r\n"}, {4, 19, "\r\nNO ANSWER\r\n"},
      {4, 16, "\r\nNO CARRIER\r\n"},
  };
  for (const Case& c : ka_Cases) {
    // The round before left its own X value behind. Connected() compares the full text with the
    // rate, and under X0 the standard result is a bare CONNECT, so X goes back to 4 for the dial.
    atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_X, 3, 4);
    Connected();
    // X changes while the call is up, which shows that the release text depends on the value at
    // release time and not on the one at dial time.
    atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_X, 3, c.v_X);
    EXPECT_EQ(Released(c.v_Cause), c.v_Text) << int(c.v_X) << " " << int(c.v_Cause);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(v_atp_CurrentCallId, ATP_NO_CALL);
    // The stored cause is the network's, even where the text hides it: the row {2, 17} answers NO
    // CARRIER, and the block still holds 17.
    EXPECT_EQ(*hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CAUSE), c.v_Cause);
  }
  // One stop indication for each of the seven rounds; the count runs over the whole loop.
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_COM_STOP_IND), 7u);
}

TEST_F(AtpCall, HangUpAfterADtrDropAnswersNoCarrier) {
  Connected();
  t_mis_StatusInd d{};
  d.v_ManTransactionId = 1;
  d.v_StatusSelect = MIS_SELECT_ESCAPE;
  d.v_StatusValue = MIS_ESCAPE_DTR;
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
  // The DTR drop brings the PC back to command state but does not end the call: ATH still finds
  // call 1 and asks the supervisor to release it.
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("ATH"), "");
  const auto r = Last<t_spc_AppiDisconnectReq>(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ);
  EXPECT_EQ(r.v_CallId, 1);
  EXPECT_EQ(r.v_DisconnectType, 16);
  t_spc_AppiDisconnectCnf c{};
  c.v_CallId = 1;
  // ATH prints nothing by itself; the result waits for the supervisor's confirmation. After a DTR
  // drop it is NO CARRIER, whereas after an escape sequence the same steps end in OK.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_DISCONNECT_CNF, c), NO_CARRIER);
  EXPECT_EQ(v_atp_CallIdStatus, 0);
  // Without a call there is nothing to release.
  EXPECT_EQ(Ask("ATH"), OK);
  EXPECT_EQ(Ask("ATH1"), ERROR);
}

TEST_F(AtpCall, HangUpAfterEscapeAnswersOk) {
  Connected();
  t_mis_StatusInd d{};
  d.v_ManTransactionId = 1;
  d.v_StatusSelect = MIS_SELECT_ESCAPE;
  d.v_StatusValue = MIS_ESCAPE_PLUS;
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
  EXPECT_EQ(Output(), OK);
  // ATO returns to the call that is still up and repeats the CONNECT line with its rate. The PC is
  // then in data mode again, so a second escape is needed before ATH can be typed.
  EXPECT_EQ(Ask("ATO"), "\r\nCONNECT 9600\r\n");
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
  Output();
  EXPECT_EQ(Ask("ATH"), "");
  t_spc_AppiDisconnectCnf c{};
  c.v_CallId = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_DISCONNECT_CNF, c), OK);
  // With the call gone there is nothing to return to, so ATO gives NO CARRIER rather than ERROR.
  EXPECT_EQ(Ask("ATO"), NO_CARRIER);
}

TEST_F(AtpCall, CompletionTimeoutReleasesTheCall) {
  ASSERT_EQ(Ask("ATD1002"), "");
  t_spc_AppiMoSetupCnf c{};
  // The id differs from the usual 1, so the release request checked below must have taken it from
  // this confirmation.
  c.v_CallId = 2;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, c), "");
  // Runs to tick 5416, two short of the 5418 in kS7Ticks, and nothing may be released yet. Four
  // more ticks reach 5420, past the limit, and the release request must be there.
  Run(kS7Ticks - 2);
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ), 0u);
  Run(4);
  EXPECT_EQ(Last<t_spc_AppiDisconnectReq>(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ).v_CallId, 2);
  t_spc_AppiDisconnectCnf d{};
  d.v_CallId = 2;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_DISCONNECT_CNF, d), NO_CARRIER);
}

TEST_F(AtpCall, RefusedSetUpAnswersByTheCause) {
  // Numeric error reports have to be on, or the first refusal would not show the number 27.
  ASSERT_EQ(Ask("AT+CMEE=1"), OK);
  ASSERT_EQ(Ask("ATD1002"), "");
  t_spc_AppiMoSetupErr e{};
  e.v_CauseSelect = SPC_SELECT_OWN;
  e.v_Cause = 8;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), "\r\n+CME ERROR: 27\r\n");
  // Each refusal ends the attempt, so every case dials anew. With the same cause select, cause 8
  // gives a +CME ERROR, while 33 gives NO CARRIER and is stored as the release cause.
  ASSERT_EQ(Ask("ATD1002"), "");
  e.v_Cause = 33;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), NO_CARRIER);
  EXPECT_EQ(*hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CAUSE), 33);
  // Call control by the card turns the call into a voice call: the MMI places it.
  ASSERT_EQ(Ask("ATD1002"), "");
  // Clears the cause and select of the cases before, so that the card's refusal carries nothing
  // but its own values.
  e = {};
  e.v_CauseSelect = SPC_SELECT_SIM;
  e.v_Cause = 4;
  // The MMI must get this number from the refusal and not the 1002 that was typed, since the card
  // may replace the number.
  std::strcpy(e.u_RestrictionData.s_CallRestriction.s_CalledNumber.a_PhoneNumber, "5555");
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), OK);
  EXPECT_STREQ(Last<t_atp_ExternSpeechOutgoingCallInd>(PROCESS_MMI, MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND).a_PhoneNumber,
               "5555");
  EXPECT_EQ(State(), 3);
}

TEST_F(AtpCall, VoiceAndEmergencyDialsGoToTheMmi) {
  // Two ways to a voice call: the semicolon at the end, and the emergency number, which needs
  // none. Both answer OK at once, as the MMI and not the PC carries the call on.
  const char* const ka_Lines[] = {"ATD0612;", "ATD112"};
  const char* const ka_Numbers[] = {"0612", "112"};
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(Ask(ka_Lines[k]), OK) << ka_Lines[k];
    EXPECT_EQ(State(), 3) << ka_Lines[k];
    // The semicolon belongs to one line. Left set, the flag could make a voice call of the next
    // data dial.
    EXPECT_EQ(s_atp_Flags.v_SemicolonFound, 0);
    EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_DISCONNECT_IND), k + 1);
    const auto m = Last<t_atp_ExternSpeechOutgoingCallInd>(PROCESS_MMI, MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND);
    EXPECT_STREQ(m.a_PhoneNumber, ka_Numbers[k]);
    EXPECT_EQ(m.v_Medium, s_atp_RcvObject.v_Medium);
    Run(ATP_CONNECT_DISCONNECT_TICKS + 1);  // the MMI gives the PC back
    EXPECT_EQ(State(), 1);
  }
  // The PC side sends no set-up of its own for these dials; otherwise the MMI's call would be
  // placed twice.
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ), 0u);
}

TEST_F(AtpCall, DialRefusals) {
  // The characters a dial string may hold.
  EXPECT_EQ(Ask("ATD"), "\r\n0123456789*#+ABCD,TWP@;!\r\n" + OK);
  // More digits than a number holds.
  EXPECT_EQ(Ask("ATD" + std::string(43, '1')), ERROR);
  // Non-transparent below 9600 bit/s is no bearer.
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CE, 2, 1);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_RATE, 4, 3);
  // The two fields are written straight into the stored block, because +CBST does not let the pair
  // in: AT+CBST=4,0,1 is refused in BearerSettings. The dial has to check the stored pair again.
  EXPECT_EQ(Ask("ATD1002"), ERROR);
  // Service strings are not dialled.
  EXPECT_EQ(Ask("ATD*21*1234#"), ERROR);
  // None of the refused lines above may have reached the supervisor.
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ), 0u);
  EXPECT_EQ(Ask("ATA"), ERROR);  // no call alerting
}

TEST_F(AtpCall, IncomingCallsAreLeftToTheMmi) {
  t_spc_AppiSetupInd i{};
  i.v_CallId = 3;
  i.v_CallType = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_SETUP_IND, i), "");
  // The reject copies the id and type of the offered call. Its cause is 26 while the PC is idle
  // and 2 while it has a call of its own, as the second half of the test shows.
  auto r = Last<t_spc_AppiSetupRjt>(PROCESS_SPC, APPI_CALL_SETUP_RJT);
  EXPECT_EQ(r.v_CauseSelect, 18);
  EXPECT_EQ(r.v_Cause, 26);
  EXPECT_EQ(r.v_CallId, 3);
  EXPECT_EQ(r.v_CallType, 1);
  Connected();
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_SETUP_IND, i), "");
  r = Last<t_spc_AppiSetupRjt>(PROCESS_SPC, APPI_CALL_SETUP_RJT);
  EXPECT_EQ(r.v_Cause, 2);
  // Turning the second call away leaves the first one undisturbed in data mode.
  EXPECT_EQ(State(), 5);
}

TEST_F(AtpCall, BearerSettings) {
  struct Case {
    const char* v_Line;
    const char* v_Answer;
  };
  // The rows build on each other: a query shows what the last accepted line stored, so rows cannot
  // be moved freely. For example, 4,0,1 is refused with error 4, but 4,0,0 is taken, because speed
  // 4 goes with the transparent service alone.
  const Case ka_Cases[] = {
      {"AT+CBST=71,0,1", "\r\nOK\r\n"},   {"AT+CBST?", "\r\n+CBST: 71,0,1\r\n\r\nOK\r\n"},
      {"AT+CBST=0,0,1", "\r\nOK\r\n"},    {"AT+CBST?", "\r\n+CBST: 0,0,1\r\n\r\nOK\r\n"},
      {"AT+CBST=4,0,1", "\r\n+CME ERROR: 4\r\n"}, {"AT+CBST=5", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CBST=7,1,1", "\r\n+CME ERROR: 3\r\n"}, {"AT+CBST=7,0,0", "\r\nOK\r\n"},
      {"AT+CBST?", "\r\n+CBST: 7,0,0\r\n\r\nOK\r\n"}, {"AT+CBST=4,0,0", "\r\nOK\r\n"},
      {"AT+CBST?", "\r\n+CBST: 4,0,0\r\n\r\nOK\r\n"}, {"AT+CBST=7,0,2", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CBST=7,0,4", "\r\n+CME ERROR: 3\r\n"}, {"AT+CMOD=0", "\r\nOK\r\n"},
      {"AT+CMOD=1", "\r\n+CME ERROR: 3\r\n"},     {"AT+CSTA=145", "\r\nOK\r\n"},
      {"AT+CSTA?", "\r\n+CSTA: 145\r\n\r\nOK\r\n"}, {"AT+CSTA=128", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CR=1", "\r\nOK\r\n"},          {"AT+CR?", "\r\n+CR: 1\r\n\r\nOK\r\n"},
      {"AT+CRC=2", "\r\n+CME ERROR: 3\r\n"},      {"AT+FCLASS=1", "\r\nOK\r\n"},
      {"AT#CLS=0", "\r\nOK\r\n"},         {"AT+FCLASS=2", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CRLP=61,61,48,6,0", "\r\nOK\r\n"}, {"AT+CRLP=62", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CRLP=10,10,43", "\r\n+CME ERROR: 3\r\n"},   {"AT+CRLP=,,,0", "\r\n+CME ERROR: 3\r\n"},
      {"AT+CRLP=,,,,1", "\r\n+CME ERROR: 3\r\n"},
  };
  // Without +CMEE=1 the refusals would not show the numbers that the table expects.
  ASSERT_EQ(Ask("AT+CMEE=1"), OK);
  for (const Case& c : ka_Cases) EXPECT_EQ(Ask(c.v_Line), c.v_Answer) << c.v_Line;
  const auto d = Last<t_dsm_StatusReq>(PROCESS_DSM, MOBI_DSM_STATUS_REQ);
  EXPECT_EQ(d.s_Xid.v_IWFToMS, 61);
  EXPECT_EQ(d.s_Xid.v_MSToIWF, 61);
  EXPECT_EQ(d.s_Xid.v_T1, 48);
  EXPECT_EQ(d.s_Xid.v_N2, 6);
  // One request for all the +CRLP lines: the data services manager hears of the complete, accepted
  // line and not of the refused ones after it.
  EXPECT_EQ(Count(PROCESS_DSM, MOBI_DSM_STATUS_REQ), 1u);
  // A value accepted before the failing one stays.
  EXPECT_EQ(*hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CRLP_IWS), 10);
  // These come from +CRLP=10,10,43: both tens were stored before 43 was refused. The stored values
  // are now 10 while the manager was last told 61.
  EXPECT_EQ(*hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CRLP_IWS + 1), 10);
}

TEST_F(AtpCall, FaxAndTransparentBearers) {
  ASSERT_EQ(Ask("AT+CBST=71,0,1"), OK);  // UDI, 9600, non-transparent
  ASSERT_EQ(Ask("ATD1003"), "");
  auto r = Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
  const u8 ka_Udi[7] = {0xA1, 0x88, 0x89, 0x21, 0x15, 0x63, 0xA0};
  EXPECT_EQ(Bytes(r.s_BcList.s_BcList1.a_Contents, r.s_BcList.s_BcList1.a_Contents + 7), Bytes(ka_Udi, ka_Udi + 7));
  // The low-layer octets go along with the unrestricted digital bearer. The transparent calls
  // below must send none, hence their length check of 0.
  const u8 ka_Llc[6] = {0x88, 0x90, 0x21, 0x48, 0x40, 0xBB};
  ASSERT_EQ(r.s_LlcList.v_Llc1Length, 6);
  EXPECT_EQ(Bytes(r.s_LlcList.a_Llc1Contents, r.s_LlcList.a_Llc1Contents + 6), Bytes(ka_Llc, ka_Llc + 6));
  // An empty refusal ends the dial so that the next one can start; its text does not matter here.
  t_spc_AppiMoSetupErr e{};
  Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e);
  // Transparent: unstructured, connection element 0; 9600 (V.32) and 2400 (V.22bis).
  struct Transparent {
    const char* v_Cbst;
    u8 a_Bc[7];
  };
  // Against the non-transparent 0x88 and 0xA6, the second octet has its 0x30 bits set and the last
  // has connection element 0: (0x86 >> 5) & 3 = 0, where 0xA6 gives 1. The fifth octet carries the
  // rate, 5 or 3.
  const Transparent ka_Transparent[] = {{"AT+CBST=7,0,0", {0xA2, 0xB8, 0x81, 0x21, 0x15, 0x63, 0x86}},
                                        {"AT+CBST=4,0,0", {0xA2, 0xB8, 0x81, 0x21, 0x13, 0x43, 0x83}}};
  for (const Transparent& t : ka_Transparent) {
    ASSERT_EQ(Ask(t.v_Cbst), OK);
    ASSERT_EQ(Ask("ATD1005"), "");
    r = Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
    EXPECT_EQ(Bytes(r.s_BcList.s_BcList1.a_Contents, r.s_BcList.s_BcList1.a_Contents + 7), Bytes(t.a_Bc, t.a_Bc + 7))
        << t.v_Cbst;
    EXPECT_EQ(r.s_LlcList.v_Llc1Length, 0);
    Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e);
  }
  // The digital bearer stays stored while the fax class is chosen. The request must still be a fax
  // one, so its first octet ends in 3 and not in 1.
  ASSERT_EQ(Ask("AT+CBST=71,0,1"), OK);
  ASSERT_EQ(Ask("AT+FCLASS=1"), OK);
  ASSERT_EQ(Ask("ATD1004"), "");
  r = Last<t_spc_AppiMoSetupReq>(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
  const u8 ka_Fax[7] = {0xA3, 0xB8, 0x89, 0x20, 0x15, 0x63, 0x80};
  EXPECT_EQ(Bytes(r.s_BcList.s_BcList1.a_Contents, r.s_BcList.s_BcList1.a_Contents + 7), Bytes(ka_Fax, ka_Fax + 7));
  t_spc_AppiMoSetupCnf c{};
  c.v_CallId = 1;
  // The network lowers the rate: 0x15 was asked for, 0x13 comes back. The rate kept for the call
  // must follow the answer, which is why 3 and not 5 is expected below.
  c.s_BcList.s_BcList1 = {7, {0xA3, 0xB8, 0x89, 0x20, 0x13, 0x63, 0x80}};
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, c), "");
  EXPECT_EQ(Last<t_atp_MapiComInfoInd>(PROCESS_MMI, MAPI_ATP_COM_INFO_IND).v_ComType, 1);
  EXPECT_EQ(v_atp_CallType, 4);
  EXPECT_EQ(v_atp_BearerRate, 3);
}

// Bearer capability octets from octet 3: ITC, structure, layer 1, async,
// 6a (rate), 6b (parity), 6c (connection element, modem).
t_upv_BcList Offer(u8 vp_Itc, u8 vp_Rate, u8 vp_Ce, u8 vp_Modem = 6, bool vp_Async = true) {
  t_upv_BcList b{};
  // Offer(2, 5, 1) gives 0xC2, 0x88, 0x21, 0x21, 0x55, 0x65, 0xA6. The 0xC0, 0x50 and 0x65 differ
  // from what the answer must hold, so negotiation has to rewrite them and cannot just copy the
  // offer.
  b.s_BcList1 = {7,
                 {static_cast<u8>(0xC0 | vp_Itc), 0x88, 0x21, static_cast<u8>(0x20 | (vp_Async ? 1 : 0)),
                  static_cast<u8>(0x50 | vp_Rate), 0x65, static_cast<u8>(0x80 | vp_Ce << 5 | vp_Modem)}};
  return b;
}

TEST(AtpBearer, NegotiationOfAnOfferedBearer) {
  struct Case {
    const char* v_Name;
    t_upv_BcList s_Offer;
    u8 v_Result, v_Rate, v_Ce, v_CallType;
  };
  // An offer of 4800 non-transparent is raised to rate 5, and connection element 2, either kind,
  // is settled as 1. Refused offers expect call type 255, which also shows that the type of the
  // row before does not linger.
  const Case ka_Cases[] = {
      {"transparent 4800", Offer(2, 4, 0), 0, 0, 0, 255},
      {"non-transparent 4800", Offer(2, 4, 1), 1, 5, 1, 2},
      {"non-transparent 9600", Offer(2, 5, 1), 1, 5, 1, 2},
      {"either, 9600", Offer(2, 5, 2), 1, 5, 1, 2},
      {"non-transparent 14400", Offer(2, 8, 1), 0, 0, 0, 255},
      {"synchronous data", Offer(1, 5, 1, 0, false), 0, 0, 0, 255},
      {"fax transparent 9600", Offer(3, 5, 0, 0), 1, 5, 0, 4},
      {"fax non-transparent", Offer(3, 5, 1, 0), 0, 0, 0, 255},
      {"fax asynchronous 4800", Offer(3, 4, 0, 0), 0, 0, 0, 255},
      {"speech", Offer(0, 0, 0), 0, 0, 0, 255},
  };
  for (const Case& c : ka_Cases) {
    t_upv_BcList a{};
    EXPECT_EQ(atp1_105BearerNegociation(&c.s_Offer, &a), c.v_Result) << c.v_Name;
    EXPECT_EQ(v_atp_CallType, c.v_CallType) << c.v_Name;
    // A refused offer has no answer worth reading, so the octet checks are for accepted rows.
    if (c.v_Result == 0) continue;
    const u8* o = a.s_BcList1.a_Contents;
    EXPECT_EQ(o[0] & 0xE0, 0xA0) << c.v_Name;          // full rate only
    EXPECT_EQ(o[4] & 0x0F, c.v_Rate) << c.v_Name;      // user rate
    EXPECT_EQ(o[4] & 0x50, 0x10) << c.v_Name;          // 8 data bits, 1 stop bit
    EXPECT_EQ(o[5] & 0x07, 3) << c.v_Name;             // no parity
    EXPECT_EQ((o[6] >> 5) & 3, c.v_Ce) << c.v_Name;    // connection element
    // The structure bits must agree with the connection element: 0x30 for transparent and 0 for
    // non-transparent.
    EXPECT_EQ(o[1] & 0x30, c.v_Ce == 0 ? 0x30 : 0) << c.v_Name;
    EXPECT_EQ(a.s_BcList2.v_Length, 0) << c.v_Name;
  }
  // A speech first bearer gives way to a data second bearer.
  t_upv_BcList b = Offer(0, 0, 0);
  b.s_BcList2 = Offer(2, 5, 1).s_BcList1;
  t_upv_BcList a{};
  EXPECT_EQ(atp1_105BearerNegociation(&b, &a), 1);
  EXPECT_EQ(a.s_BcList1.a_Contents[0] & 7, 2);
  // What negotiation gives back unchanged is supported.
  EXPECT_TRUE(atp1_160BearerSupported(&a));
  // The same call fails as it was offered, with speech in front: support is judged on the list as
  // it stands, without negotiating.
  EXPECT_FALSE(atp1_160BearerSupported(&b));
}

TEST(AtpBearer, ExtensionOctetsAreAdjusted) {
  t_upv_BcList b = Offer(2, 5, 1);
  // Offer() fills seven octets; the length of 10 makes the three extension octets written below
  // part of the bearer.
  b.s_BcList1.v_Length = 10;
  b.s_BcList1.a_Contents[6] = 0x26;  // 6c without its end mark
  b.s_BcList1.a_Contents[7] = 0x0F;  // 6d
  b.s_BcList1.a_Contents[8] = 0x80;  // 6e, end mark
  b.s_BcList1.a_Contents[9] = 0x85;  // 6f: dropped for non-transparent
  t_upv_BcList a{};
  ASSERT_EQ(atp1_105BearerNegociation(&b, &a), 1);
  EXPECT_EQ(a.s_BcList1.a_Contents[7], 0x01);
  EXPECT_EQ(a.s_BcList1.a_Contents[8], 0x98);
  // Ten octets shrink to nine. The last one kept, 0x98, has its top bit set and so still ends the
  // group, and the dropped octet is cleared as well as left out of the length.
  EXPECT_EQ(a.s_BcList1.v_Length, 9);
  EXPECT_EQ(a.s_BcList1.a_Contents[9], 0);
}

}  // namespace

namespace {

TEST_F(AtpCall, KillFromTheMmiEndsTheCallFirst) {
  // Nothing to end: confirmed at once.
  To53(PROCESS_MMI, MAPI_ATP_KILL_COM_REQ, {0, 0, 0, 0, 7, 0});
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF), 1u);
  Connected();
  To53(PROCESS_MMI, MAPI_ATP_KILL_COM_REQ, {0, 0, 0, 0, 1, 0});
  // Still the one confirmation from before: with a call up, the MMI's answer is held back until
  // the supervisor confirms the release.
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF), 1u);
  EXPECT_EQ(Last<t_spc_AppiDisconnectReq>(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ).v_CallId, 1);
  t_spc_AppiDisconnectCnf c{};
  c.v_CallId = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_DISCONNECT_CNF, c), NO_CARRIER);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF), 2u);
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF).v_ComId, 1);
  // The pending action has to be cleared once it is done, so that a later release does not confirm
  // a kill nobody asked for.
  EXPECT_EQ(v_atp_PDP_ClosingAction, 0);
  EXPECT_EQ(State(), 1);
}

}  // namespace

namespace {

TEST_F(AtpCall, ReleaseByAnotherApplication) {
  const t_OperationType k_Ind = 0x2D3B;  // APPI_CALL_DISCONNECT_IND
  t_spc_AppiDisconnectCnf c{};
  c.v_CallId = 4;
  EXPECT_EQ(Reply(PROCESS_SPC, k_Ind, c), "");  // not the PC's call
  Connected();
  // Now the PC has call 1, and the end of call 4 must still leave it alone; the id decides, not
  // the mere presence of a call.
  EXPECT_EQ(Reply(PROCESS_SPC, k_Ind, c), "");
  EXPECT_EQ(State(), 5);
  c.v_CallId = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, k_Ind, c), NO_CARRIER);
  EXPECT_EQ(State(), 1);
  // The supervisor has already ended the call, so the PC side must not ask for its release again.
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ), 0u);
}

}  // namespace

namespace {

TEST_F(AtpCall, DebugCodeShowsTheBearers) {
  ASSERT_EQ(Ask("AT+CBST=7,0,1"), OK);
  // The code switches the print on; it is then dialled as a number would be.
  const std::string vl_Print = "\r\nLongueur Bearer:7\r\nBearer : 0xA2 0x88 0x81 0x21 0x15 0x63 0xA6 \r\n";
  EXPECT_EQ(Ask(std::string("ATD") + k_atp_DebugBearerCode), vl_Print);
  EXPECT_EQ(v_atp_DebugBearer, 1);
  t_spc_AppiMoSetupErr e{};
  // Ends the dialled code so that the next number can be dialled. The print setting survives the
  // call: the following ATD1002 shows its bearer too.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), NO_CARRIER);
  EXPECT_EQ(Ask("ATD1002"), vl_Print);
  t_spc_AppiMoProceedInd p{};
  // The print follows the length field: two octets are shown here, not the seven of the request.
  p.s_BcList.s_BcList1 = {2, {0xA2, 0x88}};
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_PROCEED_IND, p), "\r\nLongueur Bearer:2\r\nBearer : 0xA2 0x88 \r\n");
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), NO_CARRIER);
  // Dialled again, the code switches it off.
  EXPECT_EQ(Ask(std::string("ATD") + k_atp_DebugBearerCode), "");
  EXPECT_EQ(v_atp_DebugBearer, 0);
  // The dial that switched the print off was still placed as a call, so it needs its refusal as
  // well.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, e), NO_CARRIER);
}

}  // namespace

namespace {

TEST_F(AtpCall, AlertingCallRingsAndIsAnswered) {
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 2;
  a.v_CallType = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_USER_ALERT_IND, a), "\r\nRING\r\n");
  // S1 counts the rings: 1 with the alert itself, 2 after one more ring period.
  EXPECT_EQ(atp_SReg(ATP_S1), 1);
  Run(ATP_RING_TICKS + 1);
  EXPECT_EQ(Output(), "\r\nRING\r\n");
  EXPECT_EQ(atp_SReg(ATP_S1), 2);
  ASSERT_EQ(Ask("AT+CRC=1"), OK);
  Run(ATP_RING_TICKS + 1);
  // The setting changed between two rings and applies from the next one. No set-up indication with
  // a bearer came before this alert; in the speech test below, where one did, the same call type 1
  // prints VOICE.
  EXPECT_EQ(Output(), "\r\n+CRING: REL ASYNC\r\n");
  EXPECT_EQ(Ask("ATA"), "");
  EXPECT_EQ(Last<t_spc_AppiCallId>(PROCESS_SPC, APPI_CALL_ANSWER_REQ).v_CallId, 2);
  EXPECT_EQ(Last<t_atp_MapiComInfoInd>(PROCESS_MMI, MAPI_ATP_COM_INFO_IND).v_ComId, 2);
  // Three whole periods without output show that ATA stopped the ring timer, not merely skipped
  // one ring.
  Run(3 * ATP_RING_TICKS);
  EXPECT_EQ(Output(), "");  // no more rings
  t_spc_AppiCallId c{};
  c.v_CallId = 2;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_ANSWER_CNF, c), "");
  To53(PROCESS_DSM, MOBI_DSM_CONNECT_IND, {1});
  // No rate follows CONNECT here: in this test no message supplied a bearer, unlike the
  // confirmation in Connected().
  EXPECT_EQ(Output(), "\r\nCONNECT\r\n");
  EXPECT_EQ(State(), 5);
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 2;
  d.v_Cause = 16;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND, d), NO_CARRIER);
}

TEST_F(AtpCall, RingingStopsWithTheCall) {
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 3;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_USER_ALERT_IND, a), "\r\nRING\r\n");
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 3;
  d.v_Cause = 16;
  // The caller gave up before the PC answered, so there is no NO CARRIER; the ringing just stops.
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND, d), "");
  // The ring count outlives the call and is cleared by its own timer, after ATP_S1_RESET_TICKS.
  EXPECT_EQ(atp_SReg(ATP_S1), 1);
  Run(ATP_S1_RESET_TICKS + 1);
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(atp_SReg(ATP_S1), 0);
  EXPECT_EQ(Ask("ATA"), ERROR);
}

}  // namespace

namespace {

// A speech call answered with ATA has no data link: OK, and the MMI owns the
// call; S7 does not release it, and its end later gives NO CARRIER.
TEST_F(AtpCall, SpeechCallAnsweredByThePcIsLeftToTheMmi) {
  // Offered with a speech bearer; the supervisor's alert names every call a voice call (1).
  t_spc_AppiSetupInd i{};
  i.v_CallId = 1;
  i.v_CallType = 1;
  // One octet is enough: the low three bits of 0xA0 are 0, speech. This is what turns the later
  // ring into VOICE, since the alert itself has the same type as in the data case.
  i.s_BcList.s_BcList1 = {1, {0xA0}};
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_SETUP_IND, i), "");
  ASSERT_EQ(Ask("AT+CRC=1"), OK);
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  a.v_CallType = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_USER_ALERT_IND, a), "\r\n+CRING: VOICE\r\n");
  EXPECT_EQ(Ask("ATA"), "");
  t_spc_AppiCallId c{};
  c.v_CallId = 1;
  EXPECT_EQ(Reply(PROCESS_SPC, APPI_CALL_ANSWER_CNF, c), OK);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_DISCONNECT_IND), 1u);
  EXPECT_EQ(State(), 3);
  Run(ATP_CONNECT_DISCONNECT_TICKS + 1);  // the MMI gives the PC back
  EXPECT_EQ(State(), 1);
  // Goes past the 5418 ticks of S7 in case answering had left the completion timer running.
  Run(kS7Ticks + 2);
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ), 0u) << "S7 released the answered call";
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Ask("AT"), OK);
  t_spc_AppiDisconnectCnf d{};
  d.v_CallId = 1;
  // The PC is back in command state, yet the call id is still known, so the end of the call
  // reaches the PC as NO CARRIER.
  EXPECT_EQ(Reply(PROCESS_SPC, 0x2D3B /* APPI_CALL_DISCONNECT_IND */, d), NO_CARRIER);
  EXPECT_EQ(State(), 1);
}

}  // namespace
