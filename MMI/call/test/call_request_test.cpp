// Requests to the call supervisor and the replies that answer them, each
// request run by the interpreter as a one-line script.
#include "caltest.h"

using namespace caltest;

namespace {

// Condition 6 parses the dial string into entry 0 of the call table and the set-up action then
// builds its request from that entry, so Dial checks first and sets up second. Replies are
// injected afterwards with Reply, and the tests read the table, the edit buffer and the Gd reports
// for their effect.
class CallRequest : public CallTest {
 protected:
  // The dial string is checked (condition 6) and, when valid, set up as a
  // new call: the request the supervisor got.
  bool Dial(const char* pp_String) {
    SetEntry1(pp_String);
    // A refused string returns here, before any request, which lets the callers expect that
    // nothing was sent.
    if (!If(6, 1)) return false;
    Bsrp(BSRP_CAL_MO_SETUP, 2);
    return true;
  }
  static std::string Digits(size_t n) { return std::string(n, '5'); }
  // Overwrites the first four bytes of the block, so fields sharing that word become 0. ASSERT_NE
  // needs a function returning void, and on a null block it leaves only this helper, not the test
  // that called it.
  void SetBlockBits(u16 vp_Block, u32 vp_Word) {
    u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
    ASSERT_NE(p, nullptr);
    rtk_PutBe32(p, vp_Word);
  }
};

TEST_F(CallRequest, DialStringsGiveTheNumberClirAndDtmfOfTheSetUp) {
  // These strings sit on both sides of the length limits: 40 digits pass with or without a leading
  // plus, 41 fail, and 42 DTMF digits pass where 43 fail. They are named locals because the table
  // keeps a pointer into plus41.
  const std::string plus41 = "+" + Digits(40), dtmf42 = "1P" + Digits(42), dtmf43 = "1P" + Digits(43);
  // A null number means the request carries the dial string unchanged. Refused rows leave the
  // later fields out since the loop never reads them. A capital P splits off the DTMF digits and
  // the slash is dropped, so "0123P45/6" gives "0123" and "456", while a small p stays in the
  // number.
  const struct {
    std::string dial;
    bool valid;
    const char* number;
    u8 clir;
    std::string dtmf;
  } cases[] = {
      {"*31#0123", true, "0123", 0xA1, ""},
      {"#31#0123", true, "0123", 0xA2, ""},
      {"#31#", false},
      {"", false},
      {"0123P45/6", true, "0123", 0, "456"},
      {"0123p45", true, "0123p45", 0, ""},
      {"P12", false},
      {plus41, true, plus41.c_str(), 0, ""},
      {Digits(41), false},
      {Digits(40), true, nullptr, 0, ""},
      {dtmf42, true, "1", 0, Digits(42)},
      {dtmf43, false},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh table and an empty message list; otherwise the count of one
    // request below would include earlier rows.
    cal0_0init();
    got.clear();
    ASSERT_EQ(Dial(c.dial.c_str()), c.valid) << c.dial;
    EXPECT_EQ(ga_CallTrack[0].v_Retry, 0);
    if (!c.valid) {
      EXPECT_EQ(SentTotal(), 0u);
      continue;
    }
    ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 1u) << c.dial;
    const auto r = SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ);
    const std::string number = c.number != nullptr ? c.number : c.dial;
    EXPECT_EQ(r.s_CalledNumber.a_PhoneNumber, number) << c.dial;
    // The type octet follows the first character alone: "+555..." gives 0x91, "0123" gives 0x81.
    EXPECT_EQ(r.s_CalledNumber.v_TonNpi, number[0] == '+' ? 0x91 : 0x81);
    EXPECT_EQ(r.v_ClirSelect, c.clir) << c.dial;
    EXPECT_EQ(r.a_DtmfBuffer, c.dtmf) << c.dial;
    EXPECT_EQ(r.v_RestrictionCmd, 3);
    EXPECT_EQ(r.v_CugIndex, 0xFFFF);
    EXPECT_EQ(r.s_BcList.s_BcList1.v_Length, 0);
    EXPECT_EQ(ga_CallTrack[0].v_State, CALL_MO_SETUP_STATE);
    // The edit buffer ends with the bare number, so "*31#0123" is shown as "0123".
    EXPECT_EQ(Entry(1), number) << "the outgoing-call screen's number";
    // The string as typed, prefix and DTMF part included, is kept as well, but cut to 41
    // characters: dtmf42 is 44 long and loses its last three digits.
    EXPECT_STREQ(ga_CallTrack[0].a_OriginePhoneNumber, std::string(c.dial, 0, 41).c_str());
  }
}

TEST_F(CallRequest, ClirAndLineComeFromTheSettingsWhenTheStringGivesNone) {
  // Without the subscription the result is 0 whatever the setting. With it, setting 0 gives 0xA1,
  // 1 gives 0xA2, and 2 and 3 give 0. The number "1470123" turns setting 1 into 0xA1 under mcc
  // 0x32F4, but not under 0x64F0.
  const struct {
    bool subscribed;
    u8 clir;
    const char* number;
    u16 mcc;
    u8 expected;
  } cases[] = {
      {false, 1, "0123", 0x32F4, 0},   {true, 0, "0123", 0x32F4, 0xA1}, {true, 1, "0123", 0x32F4, 0xA2},
      {true, 1, "1470123", 0x32F4, 0xA1}, {true, 1, "1470123", 0x64F0, 0xA2}, {true, 2, "0123", 0, 0},
      {true, 3, "0123", 0, 0},
  };
  for (const auto& c : cases) {
    got.clear();
    cal0_0init();
    SetBlockBits(0x0F07, c.subscribed ? 2u : 0u);
    // The setting occupies two bits from bit 27 up: clir 3 becomes 0x18000000.
    SetBlockBits(0x0F06, static_cast<u32>(c.clir) << 27);
    SetBlockBits(0x0F3B, static_cast<u32>(c.mcc) << 16);
    SetBlockBits(0x0F05, 2u << 10);  // line 2 active
    ASSERT_TRUE(Dial(c.number));
    const auto r = SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ);
    EXPECT_EQ(r.v_ClirSelect, c.expected) << c.number << " clir " << int(c.clir);
    EXPECT_EQ(r.v_ALSLineId, 1);
    EXPECT_EQ(r.s_BcList.s_BcList1.a_Contents[0], 6) << "speech on line 2";
  }
}

TEST_F(CallRequest, AutomaticRedialCountsAttemptsAndARetryRepeatsItsNumber) {
  // With this flag set, condition 6 takes ga_PhonenumForRedial instead of the edit buffer; the
  // "999" entered below proves which one was read.
  gv_AutoRedialInProgress = 1;
  gv_CurrentCallAttempt = 3;
  cal_Copy(ga_PhonenumForRedial, sizeof ga_PhonenumForRedial, "*31#0123");
  SetEntry1("999");
  ASSERT_TRUE(If(6, 1)) << "the redial number is checked, not the edit buffer";
  EXPECT_STREQ(ga_CallTrack[0].a_PhoneNumber, "0123");
  Bsrp(BSRP_CAL_MO_SETUP, 2);
  // The request carries the counter as it stood before the set-up, and only then is it raised: 3
  // is sent and 4 is stored.
  EXPECT_EQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).v_RepeatCallAttemptNumber, 3);
  EXPECT_EQ(gv_CurrentCallAttempt, 4);

  Task(67, 1);  // the retry condition of the call being set up
  // Parameter 3 repeats the call already in entry 0. The counter stays at 4 and the request again
  // says 3, so a retry does not use up an attempt.
  Bsrp(BSRP_CAL_MO_SETUP, 3);
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 2u);
  EXPECT_EQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).v_RepeatCallAttemptNumber, 3);
  EXPECT_EQ(gv_CurrentCallAttempt, 4);
  EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, "0123");

  // A parameter the set-up does not know sends nothing and leaves one report.
  Bsrp(BSRP_CAL_MO_SETUP, 7);
  EXPECT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 2u);
  EXPECT_EQ(Gd(), std::vector<u32>{0x82000100});
}

TEST_F(CallRequest, CallOperationsCarryTheOperatedCallAndNeedASuitableOne) {
  Put(2, CALL_MT_ALERT_STATE);
  Put(3, CALL_ACTIVE_STATE);
  Put(4, CALL_ONHOLD_STATE);
  // Each operation is tried on an unsuitable call and then on a suitable one: answer needs an
  // alerting call, hold an active one, retrieve a held one. A refusal sends no message at all.
  const struct {
    u8 oper;
    u16 code;
    u16 op;
    bool sent;
  } cases[] = {
      {0, BSRP_CAL_ANSWER, APPI_CALL_ANSWER_REQ, false},     {2, BSRP_CAL_ANSWER, APPI_CALL_ANSWER_REQ, true},
      {4, BSRP_CAL_HOLD, APPI_CALL_HOLD_REQ, false},         {3, BSRP_CAL_HOLD, APPI_CALL_HOLD_REQ, true},
      {3, BSRP_CAL_RETRIEVE, APPI_CALL_RETRIEVE_REQ, false}, {4, BSRP_CAL_RETRIEVE, APPI_CALL_RETRIEVE_REQ, true},
  };
  for (const auto& c : cases) {
    got.clear();
    gv_OperCallId = c.oper;
    Bsrp(c.code);
    EXPECT_EQ(SentTotal(), c.sent ? 1u : 0u) << c.code << " on " << int(c.oper);
    if (c.sent) {
      EXPECT_EQ(SentAs<t_spc_AppiCallId>(c.op).v_CallId, c.oper);
    }
  }

  // The disconnect type follows from the state of the operated call: one still alerting is turned
  // away as busy, while an active or held one ends normally.
  const struct {
    u8 oper;
    u8 type;
  } disc[] = {{2, CAL_DISC_USER_BUSY}, {3, CAL_DISC_NORMAL}, {4, CAL_DISC_NORMAL}};
  for (const auto& d : disc) {
    got.clear();
    gv_OperCallId = d.oper;
    Bsrp(BSRP_CAL_DISCONNECT);
    const auto r = SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ);
    EXPECT_EQ(r.v_CallId, d.oper);
    EXPECT_EQ(r.v_DisconnectType, d.type) << int(d.oper);
  }

  got.clear();
  gv_OperCallId = 3;
  Bs(BS_CAL_SEND_DTMF_CONNECTED);
  EXPECT_EQ(SentTotal(), 0u) << "no digits stored";
  cal_Copy(ga_CallTrack[3].a_DTMFBuffer, CALL_DTMF_SIZE, "45");
  Bs(BS_CAL_SEND_DTMF_CONNECTED);
  EXPECT_STREQ(SentAs<t_spc_AppiDtmfSendReq>(APPI_CALL_DTMF_SEND_REQ).a_DtmfBuffer, "45");

  got.clear();
  // One code carries both the key and the direction: 4 starts "4" and 23 stops "#". Code 24 adds
  // no message, hence two messages from three actions.
  Bs(BS_CAL_SEND_DTMF_DIGIT, 4);
  Bs(BS_CAL_SEND_DTMF_DIGIT, 23);
  Bs(BS_CAL_SEND_DTMF_DIGIT, 24);
  const auto dtmf = AllSent(APPI_CALL_DTMF_REQ);
  ASSERT_EQ(dtmf.size(), 2u);
  EXPECT_EQ(dtmf[0]->appi(0), 1);  // start "4"
  EXPECT_EQ(dtmf[0]->appi(1), '4');
  EXPECT_EQ(dtmf[1]->appi(0), 0);  // stop "#"
  EXPECT_EQ(dtmf[1]->appi(1), '#');
}

TEST_F(CallRequest, AnIncomingCallIsAcceptedWithItsBearerAndRejectedAsBusy) {
  Put(5, CALL_MT_ALERT_STATE);
  t_CallTrackElement& c = ga_CallTrack[5];
  // The initialiser gives call type 1, repeat indicator 2 and one bearer of a single octet. The
  // members left out become zero, which is why the second bearer is expected with length 0.
  c.s_BCStore = {1, 2, {1, {0xA0}}};
  gv_OperCallId = 5;
  Bs(BS_CAL_SETUP);
  const auto r = SentAs<t_spc_AppiSetupRsp>(APPI_CALL_SETUP_RSP);
  EXPECT_EQ(r.v_CallId, 5);
  EXPECT_EQ(r.v_CallType, 1);
  EXPECT_EQ(r.s_BcList.v_RepeatIndicator, 2);
  EXPECT_EQ(r.s_BcList.s_BcList1.v_Length, 1);
  EXPECT_EQ(r.s_BcList.s_BcList1.a_Contents[0], 0xA0);
  EXPECT_EQ(r.s_BcList.s_BcList2.v_Length, 0);

  Bs(BS_CAL_SETUP_RJT);
  const auto j = SentAs<t_spc_AppiSetupRjt>(APPI_CALL_SETUP_RJT);
  EXPECT_EQ(j.v_Cause, 26);
  EXPECT_EQ(j.v_CallId, 5);
  // c refers to the table entry itself, so it shows the clearing done by the rejection.
  EXPECT_EQ(c.v_State, CALL_IDLE_STATE) << "a speech call's entry is cleared";
}

TEST_F(CallRequest, ASetUpConfirmationMovesEntryZeroToTheCallIdentity) {
  // Until the network side gives an identity, the dialled call lives in entry 0. The confirmation
  // names call 3, and number, DTMF digits and state all move there, leaving entry 0 free for the
  // next dialling.
  ASSERT_TRUE(Dial("0123P9"));
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 3;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  EXPECT_EQ(ga_CallTrack[3].v_State, CALL_MO_SETUP_STATE);
  EXPECT_STREQ(ga_CallTrack[3].a_PhoneNumber, "0123");
  EXPECT_STREQ(ga_CallTrack[3].a_DTMFBuffer, "9");
  EXPECT_EQ(ga_CallTrack[3].v_CallInfo, CALL_INFO_SPEECH);
  EXPECT_EQ(ga_CallTrack[0].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(ga_CallTrack[0].a_PhoneNumber[0], 0);
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  EXPECT_NE(gs_look.s_me.v_State, MCC_BSRP_S) << "the script went on";
}

TEST_F(CallRequest, ErrorRepliesCheckTheIdentityAndAnUnknownCallIsCleared) {
  // A gd of 0 means no report is expected, and a null text means the edit buffer is not checked.
  // Identities 8, 9 and 12 lie outside the table: they are reported and leave call 2 alone. Select
  // 0x10 with cause 25 clears the call, with cause 24 it does not. Hold and retrieve show their
  // text even when the identity is refused.
  const struct {
    u16 code, op;
    u8 id, select, cause;
    u32 gd;
    bool cleared;
    const char* text;
  } cases[] = {
      {BSRP_CAL_ANSWER, APPI_CALL_ANSWER_ERR, 9, 0, 0, 0x82010700, false, "<none>"},
      {BSRP_CAL_ANSWER, APPI_CALL_ANSWER_ERR, 2, 0x10, 25, 0, true, nullptr},
      {BSRP_CAL_HOLD, APPI_CALL_HOLD_ERR, 8, 0x10, 25, 0x82010D00, false, "Hold refused"},
      {BSRP_CAL_HOLD, APPI_CALL_HOLD_ERR, 2, 0x10, 25, 0, true, "Hold refused"},
      {BSRP_CAL_HOLD, APPI_CALL_HOLD_ERR, 2, 0x10, 24, 0, false, "Hold refused"},
      {BSRP_CAL_RETRIEVE, APPI_CALL_RETRIEVE_ERR, 12, 0, 0, 0x82011000, false, "Retrieve refused"},
      {BSRP_CAL_RETRIEVE, APPI_CALL_RETRIEVE_ERR, 2, 0x10, 25, 0, true, "Retrieve refused"},
      {BSRP_CAL_DISCONNECT, APPI_CALL_DISCONNECT_ERR, 8, 0, 0, 0x82010A00, false, "<none>"},
      {BSRP_CAL_DISCONNECT, APPI_CALL_DISCONNECT_ERR, 2, 0x10, 25, 0, true, nullptr},
  };
  for (const auto& c : cases) {
    cal0_0init();
    // Reports and edit buffer text would otherwise carry over, and each row expects exactly its
    // own.
    din3_GdClearReports();
    lk3_0InitEditBuffer();
    Put(2, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0123");
    gv_OperCallId = 2;
    Bsrp(c.code);
    t_spc_AppiCallErr e{};
    e.v_CauseSelect = c.select;
    e.v_Cause = c.cause;
    e.v_CallId = c.id;
    Reply(c.op, e);
    EXPECT_EQ(Gd(), c.gd == 0 ? std::vector<u32>{} : std::vector<u32>{c.gd}) << std::hex << c.op;
    EXPECT_EQ(ga_CallTrack[2].v_State, c.cleared ? CALL_IDLE_STATE : CALL_ACTIVE_STATE) << std::hex << c.op;
    if (c.text != nullptr) {
      EXPECT_EQ(Entry(1), c.text) << std::hex << c.op;
    }
  }
}

TEST_F(CallRequest, ConfirmationsWithAnIdentityOutsideTheTableAreReportedAndChangeNothing) {
  const struct {
    u16 code, op;
    u32 gd;
  } cases[] = {
      {BSRP_CAL_ANSWER, APPI_CALL_ANSWER_CNF, 0x82010600},
      {BSRP_CAL_DISCONNECT, APPI_CALL_DISCONNECT_CNF, 0x82010900},
  };
  for (const auto& c : cases) {
    cal0_0init();
    din3_GdClearReports();
    Put(2, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0123");
    // A copy of the whole entry lets the comparison below catch a change in any field, not just in
    // the state.
    const t_CallTrackElement before = ga_CallTrack[2];
    gv_OperCallId = 2;
    Bsrp(c.code);
    t_spc_AppiDisconnectCnf cnf{};  // the call identity where both replies carry it
    static_assert(offsetof(t_spc_AppiDisconnectCnf, v_CallId) == offsetof(t_spc_AppiCallCnf, v_CallId));
    cnf.v_CallId = 8;
    Reply(c.op, cnf);
    EXPECT_EQ(Gd(), std::vector<u32>{c.gd}) << std::hex << c.op;
    EXPECT_EQ(std::memcmp(&before, &ga_CallTrack[2], sizeof before), 0) << std::hex << c.op;
    // A refused reply is not recorded as the last message either, so later conditions cannot act
    // on it.
    EXPECT_EQ(gs_LastMsg.v_MsgType, 0) << std::hex << c.op;
  }
}

TEST_F(CallRequest, ASetUpErrorShowsItsTextAndClearsTheDialledCall) {
  ASSERT_TRUE(Dial("0123"));
  // Zero initialisation leaves the identity at 0, which addresses the dialled call in entry 0.
  t_spc_AppiMoSetupErr e{};
  e.v_CauseSelect = 0x10;
  e.v_Cause = 9;
  gv_RegState = 1;
  Reply(APPI_CALL_MO_SETUP_ERR, e);
  EXPECT_EQ(Entry(1), "Emergency calls only");
  EXPECT_EQ(ga_CallTrack[0].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(gv_StkModified, 3);

  // The first error cleared entry 0, so the call has to be dialled again before another reply can
  // be tried on it.
  ASSERT_TRUE(Dial("0123"));
  e.v_CallId = 8;
  Reply(APPI_CALL_MO_SETUP_ERR, e);
  EXPECT_EQ(Gd(), std::vector<u32>{0x82010400});
  EXPECT_EQ(ga_CallTrack[0].v_State, CALL_MO_SETUP_STATE) << "an invalid identity changes nothing";

  ASSERT_TRUE(Dial("0123"));
  e.v_CallId = 0;
  gv_RegState = 2;
  e.s_AlphaId.v_Presence = 1;
  // The text ends in three padding spaces, which must be gone from the screen.
  cal_Copy(e.s_AlphaId.a_AlphaId, sizeof e.s_AlphaId.a_AlphaId, "Barred by SIM   ");
  Reply(APPI_CALL_MO_SETUP_ERR, e);
  EXPECT_EQ(Entry(1), "Barred by SIM") << "the SIM's text without its trailing spaces";
}

TEST_F(CallRequest, ACallTheSimChangedIsKeptAndSentAgainAsChanged) {
  ASSERT_TRUE(Dial("0123"));
  t_spc_AppiMoSetupErr e{};
  // This select and cause pair marks a call that was changed, not refused. The new number, CLIR
  // choice and DTMF digits travel in the restriction data of the same error message.
  e.v_CauseSelect = 0x47;
  e.v_Cause = 12;
  e.v_CallType = 0;
  // r refers into e, so the bearer set through it near the end of the test changes the message
  // that is sent again.
  t_upv_AppiCallRestriction& r = e.u_RestrictionData.s_CallRestriction;
  cal_Copy(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber, "+4412");
  r.s_CalledNumber.v_TonNpi = 0x91;
  r.v_ClirSelect = 0xA2;
  cal_Copy(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer, "77");
  Reply(APPI_CALL_MO_SETUP_ERR, e);
  EXPECT_EQ(gv_StkModified, 1);
  EXPECT_EQ(ga_CallTrack[0].v_InitiatedBy, 1);
  ASSERT_NE(gs_AppiMoSetupErr, nullptr) << "the message is kept past its dispatch";

  // Parameter 1 builds the request from the kept message and then lets it go. Command 4 replaces
  // the usual 3, and all values come from the message: "+4412", not the dialled "0123".
  Bsrp(BSRP_CAL_MO_SETUP, 1);
  EXPECT_EQ(gs_AppiMoSetupErr, nullptr);
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 2u);
  const auto q = SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ);
  EXPECT_EQ(q.v_RestrictionCmd, 4);
  EXPECT_STREQ(q.s_CalledNumber.a_PhoneNumber, "+4412");
  EXPECT_EQ(q.s_CalledNumber.v_TonNpi, 0x91);
  EXPECT_EQ(q.v_ClirSelect, 0xA2);
  EXPECT_STREQ(q.a_DtmfBuffer, "77");

  // Changed into a call that is not speech: nothing kept, entry 0 cleared.
  ASSERT_TRUE(Dial("0123"));
  r.s_BcList.s_BcList1 = {1, {0xA1}};
  Reply(APPI_CALL_MO_SETUP_ERR, e);
  // gv_StkModified tells the outcomes apart: 1 for a kept speech call, 2 for one changed into
  // something else; the plain error in the test above gave 3.
  EXPECT_EQ(gv_StkModified, 2);
  EXPECT_EQ(gs_AppiMoSetupErr, nullptr);
  EXPECT_EQ(ga_CallTrack[0].v_State, CALL_IDLE_STATE);
}

TEST_F(CallRequest, ADisconnectConfirmationWritesTheReleaseResult) {
  Put(4, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0123");
  cal_Copy(ga_CallTrack[4].a_CallerName, CALL_NUMBER_SIZE, "Ann");
  gv_OperCallId = 4;
  Bsrp(BSRP_CAL_DISCONNECT);
  t_spc_AppiDisconnectCnf cnf{};
  cnf.v_CallId = 4;
  Reply(APPI_CALL_DISCONNECT_CNF, cnf);
  EXPECT_EQ(Entry(1), "Call missed");
  EXPECT_EQ(Entry(2), "Ann");
  EXPECT_TRUE(gv_IsMissedCall);
  EXPECT_STREQ(ga_MissedCallNumber, "0123");
  EXPECT_STREQ(ga_MissedCallName, "Ann");
  EXPECT_EQ(gs_LastMsg.v_MsgType, APPI_CALL_DISCONNECT_CNF);
  // The record holds the state the call had when the confirmation came, so it stays readable after
  // the entry is cleared.
  EXPECT_EQ(gs_LastMsg.v_CallState, CALL_MT_ALERT_STATE);
  EXPECT_EQ(ga_CallTrack[4].v_State, CALL_MT_ALERT_STATE) << "the scripts clear it";

  Task(20, 0, 0);
  EXPECT_EQ(ga_CallTrack[4].v_State, CALL_IDLE_STATE);
}

TEST_F(CallRequest, SwapAndMultipartyConfirmationsMoveTheStates) {
  Put(1, CALL_ACTIVE_STATE);
  Put(2, CALL_ONHOLD_STATE);
  Bsrp(BSRP_CAL_SWAP);
  EXPECT_EQ(Sent(APPI_CALL_SWAP_REQ), 1u);
  // The status list is all zero, so the new states come from exchanging the old ones, not from the
  // reply.
  Reply(APPI_CALL_SWAP_CNF, t_spc_AppiStatusList{});
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ONHOLD_STATE);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ACTIVE_STATE);

  Bsrp(BSRP_CAL_MPTY, CAL_MPTY_BUILD);
  EXPECT_EQ(SentAs<t_spc_AppiMptyReq>(APPI_CALL_MPTY_REQ).v_MptyOperation, CAL_MPTY_BUILD);
  t_spc_AppiMptyCnf m{};
  m.v_MptyOperation = CAL_MPTY_HOLD;  // not the operation asked for
  Reply(APPI_CALL_MPTY_CNF, m);
  EXPECT_EQ(Gd(), std::vector<u32>{0x82020101});
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ONHOLD_STATE);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ACTIVE_STATE);
  // The operation is stored even though it does not match and no state moved, so this variable
  // alone does not show that a request succeeded.
  EXPECT_EQ(gv_MptyOpCnf, CAL_MPTY_HOLD);

  Bsrp(BSRP_CAL_MPTY, CAL_MPTY_BUILD);
  m.v_MptyOperation = CAL_MPTY_BUILD;
  Reply(APPI_CALL_MPTY_CNF, m);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MPTYACTIVE_STATE);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_MPTYACTIVE_STATE);
  EXPECT_EQ(gv_NewMptyBuilt, 1);

  Bsrp(BSRP_CAL_MPTY, CAL_MPTY_SPLIT);
  m.v_MptyOperation = CAL_MPTY_SPLIT;
  // The list is indexed by identity minus one. Only call 2 is marked active, so it leaves the
  // group, and call 1 becomes the held multiparty side.
  m.a_CallIdListStatus[1] = SPC_STATUS_ACTIVE;  // call 2
  Reply(APPI_CALL_MPTY_CNF, m);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MPTYONHOLD_STATE);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ACTIVE_STATE);

  Bsrp(BSRP_CAL_SWAP);
  Reply(APPI_CALL_SWAP_CNF, t_spc_AppiStatusList{});
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MPTYACTIVE_STATE) << "the held multiparty call comes back";
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ONHOLD_STATE);

  Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD);
  t_spc_AppiMptyErr err{};
  // The operation in the error picks the first line of the screen and the cause the second.
  err.v_CauseSelect = 0xA3;
  err.v_Cause = 126;
  err.v_MptyOperation = CAL_MPTY_HOLD;
  Reply(APPI_CALL_MPTY_ERR, err);
  EXPECT_EQ(Entry(1), "Hold");
  EXPECT_EQ(Entry(2), "Too many users");
}

TEST_F(CallRequest, TheEmergencyCheckAsksForTheEditBufferNumberAndKeepsTheAnswer) {
  SetEntry1("112");
  Bsrp(BSRP_CAL_CHECK_EMERGENCY);
  const auto q = SentAs<t_spc_AppiCheckEmergencyReq>(APPI_CALL_CHECK_EMERGENCY_REQ);
  EXPECT_STREQ(q.s_CalledNumber.a_PhoneNumber, "112");
  EXPECT_EQ(q.v_RestrictionCmd, 3);
  t_spc_AppiCheckEmergencyCnf c{};
  c.v_EmergencyStatus = 1;
  Reply(APPI_CALL_CHECK_EMERGENCY_CNF, c);
  // The answer outlives its message and can be read both by the function and by condition 4.
  EXPECT_EQ(cal4_42CheckEmergencyCall(), 1);
  EXPECT_TRUE(If(4, 1));
}

}  // namespace
