// Indications of the call supervisor, each run by the interpreter as the
// one-line indication script that the call scripts start.
#include "caltest.h"

using namespace caltest;

namespace {

class CallInd : public CallTest {
 protected:
  static t_spc_AppiSetupInd Setup(u8 vp_Id, const char* pp_Number, u8 vp_Presentation = 0, u8 vp_Octet3 = 0) {
    t_spc_AppiSetupInd m{};
    m.v_CallId = vp_Id;
    m.s_CallingNumber.v_PresentationIndicator = vp_Presentation;
    cal_Copy(m.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, 42, pp_Number);
    if (vp_Octet3 != 0) m.s_BcList.s_BcList1 = {1, {vp_Octet3}};
    return m;
  }
  void Async(u8 vp_Id, u8 vp_Select, u8 vp_Cause) {
    t_spc_AppiAsyncDisconnectInd m{};
    m.v_CallId = vp_Id;
    m.v_CauseSelect = vp_Select;
    m.v_Cause = vp_Cause;
    Ind(IP_CAL_ASYNC_DISCONNECT, APPI_CALL_ASYNC_DISCONNECT_IND, m);
  }
};

TEST_F(CallInd, AnIncomingSetUpTakesItsStateLineBearerAndNumber) {
  const struct {
    const char* number;
    u8 presentation;
    const char* shown;
  } numbers[] = {
      {"0123", 0, "0123"},   {"", 0, "Unknown"},       {"+", 0, "Unknown"},  {"01a3", 0, "01a3"},
      {"0123", 0x20, "0123"}, {"01a3", 0x20, "Unknown"}, {"", 0x20, "Unknown"}, {"+", 0x20, "Unknown"},
  };
  for (const auto& n : numbers) {
    cal0_0init();
    Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(3, n.number, n.presentation));
    EXPECT_STREQ(ga_CallTrack[3].a_PhoneNumber, n.shown) << n.number << " pi " << int(n.presentation);
    EXPECT_EQ(ga_CallTrack[3].v_State, CALL_MT_SETUP_STATE);
    EXPECT_EQ(gv_CurrentCallId, 3);
  }

  t_spc_AppiSetupInd m = Setup(5, "0456", 0, 0xA6);
  m.v_LineId = 2;
  m.s_BcList.v_RepeatIndicator = 1;
  gv_ShowCallerInfo = 0;
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, m);
  gv_ShowCallerInfo = 1;
  const t_CallTrackElement& c = ga_CallTrack[5];
  EXPECT_STREQ(c.a_PhoneNumber, "Unknown") << "caller numbers hidden";
  EXPECT_EQ(c.v_LineId, 2);
  EXPECT_EQ(c.s_BCStore.v_BCParse, 1);
  EXPECT_EQ(c.s_BCStore.v_RepeatIndicator, 1);
  EXPECT_EQ(c.s_BCStore.v_Bc.a_Contents[0], 0xA6);
  EXPECT_EQ(c.v_CallInfo, CALL_INFO_SPEECH);
  EXPECT_EQ(gs_LastMsg.v_MsgType, APPI_CALL_SETUP_IND);
  EXPECT_EQ(gs_LastMsg.v_CallIdLastMsg, 5);
  EXPECT_TRUE(gv_IncomingCall);
}

TEST_F(CallInd, ASetUpWaitsBehindAnotherCallButNotBehindADataCall) {
  const struct {
    u8 other_state, other_info;
    u8 expected;
  } cases[] = {
      {CALL_ONHOLD_STATE, CALL_INFO_SPEECH, CALL_MT_WAITING_STATE},
      {CALL_ACTIVE_STATE, CALL_INFO_SPEECH, CALL_MT_WAITING_STATE},
      {CALL_MPTYONHOLD_STATE, CALL_INFO_SPEECH, CALL_MT_WAITING_STATE},
      {CALL_ACTIVE_STATE, CALL_INFO_DATA, CALL_MT_SETUP_STATE},
      {CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, CALL_MT_SETUP_STATE},
      {CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, CALL_MT_SETUP_STATE},
  };
  for (const auto& c : cases) {
    cal0_0init();
    Put(1, c.other_state, c.other_info);
    Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(2, "0123"));
    EXPECT_EQ(ga_CallTrack[2].v_State, c.expected) << int(c.other_state) << "/" << int(c.other_info);
  }
  // Dialling with a data call active: the data call counts.
  cal0_0init();
  Put(0, CALL_MO_SETUP_STATE);
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_DATA);
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(2, "0123"));
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_MT_WAITING_STATE);
}

TEST_F(CallInd, BadSetUpsAreReportedAndChangeNothing) {
  Put(3, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0999");
  const t_CallTrackElement before = ga_CallTrack[3];
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(3, "0123"));  // busy entry
  t_spc_AppiSetupInd m = Setup(4, "0123");
  std::memset(m.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, '7', 42);  // no end in its field
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, m);
  m = Setup(4, "0123");
  m.s_BcList.s_BcList1.v_Length = 14;  // longer than its field
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, m);
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(8, "0123"));
  Ip(IP_CAL_SETUP, FromSpc(APPI_CALL_SETUP_IND, Setup(4, "0123"), 40));  // cut short
  EXPECT_EQ(Gd(), (std::vector<u32>{0x82030002, 0x820300F0, 0x820300F0, 0x82030000, 0x820300F0}));
  EXPECT_EQ(std::memcmp(&before, &ga_CallTrack[3], sizeof before), 0);
  EXPECT_EQ(ga_CallTrack[4].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(gs_LastMsg.v_MsgType, 0);
}

TEST_F(CallInd, AlertsMoveRingingCallsAndAreRefusedForOthers) {
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(1, "0111"));
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  Ind(IP_CAL_USER_ALERT, APPI_CALL_USER_ALERT_IND, a);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MT_ALERT_STATE);
  EXPECT_EQ(Entry(1), "0111");
  EXPECT_EQ(cal4_24GetLineId(), 1);
  EXPECT_EQ(cal4_41IsMTCallInState(), 1);

  Ind(IP_CAL_USER_ALERT, APPI_CALL_USER_ALERT_IND, a);  // already ringing
  EXPECT_EQ(Gd(), std::vector<u32>{0x82030101});
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MT_ALERT_STATE);

  // A second call waits behind the first and rings as a waiting call.
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Ind(IP_CAL_SETUP, APPI_CALL_SETUP_IND, Setup(2, "0222"));
  a.v_CallId = 2;
  Ind(IP_CAL_USER_ALERT, APPI_CALL_USER_ALERT_IND, a);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_WAITING_STATE);

  // Outgoing alert and proceeding only for a call being set up.
  t_spc_AppiCallId mo{};
  mo.v_CallId = 1;
  Ind(IP_CAL_MO_ALERT, APPI_CALL_MO_ALERT_IND, mo);
  t_spc_AppiMoProceedInd p{};
  p.v_CallId = 1;
  Ind(IP_CAL_MO_PROCEED, APPI_CALL_MO_PROCEED_IND, p);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x82030101, 0x82030202, 0x82030302}));
  Put(6, CALL_MO_SETUP_STATE);
  mo.v_CallId = 6;
  Ind(IP_CAL_MO_ALERT, APPI_CALL_MO_ALERT_IND, mo);
  EXPECT_TRUE(ga_CallTrack[6].v_MoAlertIndRx);
  EXPECT_EQ(gs_LastMsg.v_MsgType, APPI_CALL_MO_ALERT_IND);
}

TEST_F(CallInd, AConnectActivatesTheCallWithTheConnectedNumber) {
  const struct {
    u8 pi;
    const char* connected;
    const char* shown;
  } cases[] = {{0, "0456", "0456"}, {0, "", "0123"}, {0x20, "0456", "Unknown"}, {0x40, "", "Unknown"}};
  for (const auto& c : cases) {
    cal0_0init();
    Put(2, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "0123");
    cal_Copy(ga_CallTrack[2].a_CallerName, CALL_NUMBER_SIZE, "Bob");
    t_spc_AppiMoConnectInd m{};
    m.v_CallId = 2;
    m.s_ConnectedNumber.v_PresentationIndicator = c.pi;
    cal_Copy(m.s_ConnectedNumber.s_PhoneNumber.a_PhoneNumber, 42, c.connected);
    Ind(IP_CAL_MO_CONNECT, APPI_CALL_MO_CONNECT_IND, m);
    EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ACTIVE_STATE);
    EXPECT_STREQ(ga_CallTrack[2].a_PhoneNumber, c.shown);
    EXPECT_STREQ(ga_CallTrack[2].a_CallerName, c.pi != 0 ? "" : "Bob");
    EXPECT_EQ(Entry(1), c.shown);
  }
}

TEST_F(CallInd, AFirstLocalReleaseWhileDiallingIsRetriedTheSecondEndsTheCall) {
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "0123");
  Async(1, 0x41, 43);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MO_SETUP_STATE);
  EXPECT_EQ(ga_CallTrack[1].v_Retry, 1);
  EXPECT_EQ(gv_CallHistIndex, -1) << "no history record";
  EXPECT_EQ(gs_LastMsg.v_MsgType, APPI_CALL_ASYNC_DISCONNECT_IND);

  Async(1, 0x41, 43);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(gv_CallHistIndex, 0);
  EXPECT_EQ(ga_CallHist[0].v_Cause, 43);
  EXPECT_EQ(Entry(2), "0123");
}

TEST_F(CallInd, AsyncReleasesWriteTheirTextsMissedCallsAndHistory) {
  Put(4, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0444");
  Async(4, 0x43, 16);
  EXPECT_EQ(Entry(1), "Call missed");
  EXPECT_EQ(Entry(2), "0444");
  EXPECT_TRUE(gv_IsMissedCall);
  EXPECT_STREQ(ga_MissedCallNumber, "0444");

  Put(5, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0555");
  Async(5, 0x43, 50);
  EXPECT_EQ(Entry(1), "Check Operator Service");
  EXPECT_EQ(ga_MissedCallNumber[0], 0);

  Put(6, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0666");
  Async(6, 0x47, 15);
  EXPECT_EQ(Entry(1), "Unknown Error\nCall ended");

  Async(9, 0x43, 31);  // no call: only the history
  EXPECT_EQ(Gd(), std::vector<u32>{0x82030500});
  // The ring keeps the last three: index 0, 1, 2, then 0 again.
  EXPECT_EQ(gv_CallHistIndex, 0);
  EXPECT_EQ(gv_CallHistMax, 2);
  EXPECT_EQ(ga_CallHist[0].v_Cause, 31);
  EXPECT_EQ(ga_CallHist[2].v_Cause, 15);
}

TEST_F(CallInd, AutomaticRedialKeepsTheDialledNumberWithItsPrefix) {
  gv_AutoRedial = 1;
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "0123");
  ga_CallTrack[1].v_ClirSelect = 0xA2;
  t_spc_AppiAsyncDisconnectInd m{};
  m.v_CallId = 1;
  m.v_CauseSelect = 0x43;
  m.v_Cause = 17;
  m.v_MaxNumberOfCallRepeatAttempts = 3;
  m.v_RepeatCallAttemptWaitingTime = 5;
  Ind(IP_CAL_ASYNC_DISCONNECT, APPI_CALL_ASYNC_DISCONNECT_IND, m);
  gv_AutoRedial = 0;
  EXPECT_EQ(gv_AutoRedialInProgress, 1);
  EXPECT_EQ(gv_MaxCurrentCallAttemt, 3);
  EXPECT_EQ(gv_CurrentCallAttemptWaitingTime, 5);
  EXPECT_STREQ(ga_PhonenumForRedial, "#31#0123");
}

TEST_F(CallInd, NotificationsSetTheAudioPathOrTheTextAndSkipFaxCalls) {
  Put(2, CALL_MO_SETUP_STATE);
  const struct {
    u8 id, audio_before, audio_after, display;
    const char* text;
  } cases[] = {
      {0x12, 3, 4, 0, ""}, {0x10, 2, 1, 0, ""}, {0x11, 1, 2, 0, ""}, {0x05, 2, 2, 1, "Call is Waiting"},
      {0x92, 2, 2, 0, ""}, {0x77, 2, 2, 0, ""},
  };
  for (const auto& c : cases) {
    ga_CallTrack[2].v_AudioPathStatus = c.audio_before;
    ga_NotificationString[0] = 0;
    t_spc_AppiNotificationInd n{};
    n.v_CallId = 2;
    n.v_NotificationId = c.id;
    Ind(IP_CAL_NOTIFICATION, APPI_CALL_NOTIFICATION_IND, n);
    EXPECT_EQ(ga_CallTrack[2].v_AudioPathStatus, c.audio_after) << std::hex << int(c.id);
    EXPECT_EQ(gv_NotificationUserDisplay, c.display) << std::hex << int(c.id);
    EXPECT_STREQ(ga_NotificationString, c.text);
  }

  Put(3, CALL_ACTIVE_STATE, CALL_INFO_FAX);
  gv_NotificationUserDisplay = 1;
  gs_LastMsg = {};
  t_spc_AppiNotificationInd n{};
  n.v_CallId = 3;
  n.v_NotificationId = 0x06;
  Ind(IP_CAL_NOTIFICATION, APPI_CALL_NOTIFICATION_IND, n);
  EXPECT_EQ(gv_NotificationUserDisplay, 1) << "a fax call's notification is not processed";
  EXPECT_EQ(gs_LastMsg.v_MsgType, 0);
}

TEST_F(CallInd, RouterCopiesOfConfirmationsActAsTheConfirmations) {
  t_spc_AppiMoSetupCnf s{};
  s.v_CallId = 4;
  cal_Copy(s.s_CalledNumber.a_PhoneNumber, 42, "0404");
  Ind(IP_CAL_MO_STK, APPI_CALL_MO_SETUP_IND, s);
  EXPECT_EQ(ga_CallTrack[4].v_State, CALL_MO_SETUP_STATE);
  EXPECT_EQ(ga_CallTrack[4].v_InitiatedBy, 2);
  EXPECT_STREQ(ga_CallTrack[4].a_PhoneNumber, "0404");
  EXPECT_EQ(gs_LastMsg.v_MsgType, APPI_CALL_MO_SETUP_IND);

  Put(5, CALL_MT_ALERT_STATE);
  t_spc_AppiCallCnf a{};
  a.v_CallId = 5;
  Ind(IP_CAL_ANSWER, 0x2D03, a);
  EXPECT_EQ(ga_CallTrack[5].v_State, CALL_ACTIVE_STATE);

  t_spc_AppiDisconnectCnf d{};
  d.v_CallId = 5;
  Ind(IP_CAL_DISCONNECT, APPI_CALL_DISCONNECT_IND, d);
  EXPECT_EQ(ga_CallTrack[5].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(Entry(1), "Call ended");
  EXPECT_EQ(gs_LastMsg.v_CallState, CALL_ACTIVE_STATE);

  t_spc_AppiEctInd e{};
  e.v_CallId = 4;
  cal_Copy(e.s_PartyNumber.s_PhoneNumber.a_PhoneNumber, 40, "0777");
  Ind(IP_CAL_ECT, APPI_CALL_ECT_IND, e);
  EXPECT_EQ(Entry(1), "0777");
  std::memset(e.s_PartyNumber.s_PhoneNumber.a_PhoneNumber, '1', 40);
  Ind(IP_CAL_ECT, APPI_CALL_ECT_IND, e);
  EXPECT_EQ(Entry(1), "0777") << "a number without its end is not shown";
  EXPECT_EQ(Gd(), std::vector<u32>{0x820307F0});
}

}  // namespace
