// The call scripts run by the framework's interpreter: keys and the
// supervisor's replies go to the running script, indications start their
// script as the root would.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "at.h"
#include "cal6scr.h"
#include "caltest.h"
#include "dirint.h"
#include "hcl.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk8input.h"
#include "lk8report.h"
#include "lk4ind.h"
#include "lk8screen.h"
#include "lkflow.h"
#include "hau.h"
#include "hen0data.h"
#include "melody.h"

using namespace caltest;

extern const t_mcc mcc_call_send_start_0[], mcc_call_send_stop_0[], mcc_call_send_start_9[], mcc_call_send_stop_9[],
    mcc_call_send_start_star[], mcc_call_send_stop_star[], mcc_call_send_start_hash[], mcc_call_send_stop_hash[],
    mcc_call_mpty_split2[], mcc_call_mpty_clear_comp1[], mcc_call_mpty_split_menu_screen[], mcc_call_menu_function[],
    mcc_call_prepare_retry_outgoing_call[], mcc_call_mo_setup_sos[], mcc_call_toggle_voiceclarity[],
    mcc_call_dtmf_screen[], mcc_call_prev_send_dtmf_screen[], mcc_stk_call_hold[], mcc_stk_call_mpty_hold[],
    mcc_call_incoming_call_keyhandling_not_anykey[], mcc_call_incoming_keyhandling_anykey[],
    mcc_call_incall_ss_editor[], mcc_call_reject_call_ss_editor[], mcc_call_incall_ss_editor_datacall[],
    mcc_call_check_scratchpad_contents_datacall[], mcc_call_incoming_call_keyhandling_in_datacall[],
    mcc_call_mocall_softkey_display[], mcc_call_mtcall_softkey_display[],
    mcc_call_display_softkey_normal_active_call_loudspk_on[], mcc_call_display_softkey_normal_active_call_loudspk_off[],
    mcc_call_display_single_active_icon[], mcc_call_single_icon_off[], mcc_generate_connection_tone[],
    mcc_call_set_aoc_active[], mcc_call_set_aoc_hold[], mcc_call_phonebook_save[], mcc_call_show_outgoing_call_get_key[],
    mcc_call_clear_voicecall_track_in_csd[], mcc_call_check_disc_stk[], mcc_call_sub_set_name_with_als_info[],
    mcc_call_sub_set_number_with_als_info[], mcc_call_start_shift_timer[], mcc_call_stop_shift_timer[],
    mcc_call_timeout_ind[], mcc_call_back_to_call[], mcc_call_show_data_fax_getkey[],
    mcc_call_handlingkey_in_redialmode[];

extern const t_mcc mcc_call_show_outgoing_call_get_key[], mcc_call_incoming_call_keyhandling_not_anykey[],
    mcc_call_wait_keyhandling_not_anykey_answer[], mcc_3rd_call_wait_keyhandling_not_anykey_answer[];

namespace {

class CallFlow : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    // The screen, melody and editor drivers' requests go to a recorder,
    // which gives them back.
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
  }
  // A script started as the root starts it, with an optional dial string.
  static void Start(const t_mcc* pp_Script, const char* pp_String = nullptr) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, pp_String);
    Serve();
  }
  // An indication: its script runs on the message.
  template <typename T>
  static void Indicate(const t_mcc* pp_Script, u16 vp_Op, const T& rp_Body) {
    t_MsgHeader* m = FromSpc(vp_Op, rp_Body);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
    RtkReleaseMemory(m);
    Serve();
  }
  static void Press(u8 vp_Key, u8 vp_Digit = 0) { Dispatch(lkflow::KeyInfo(vp_Key, vp_Digit)); }
  // The editor process's confirmation that the editor opened on pp_Text
  // (the body after the header: cursor at 4, input length at 8, the editor
  // at 11, the text from 22).
  static void EditorStarts(const char* pp_Text) {
    const size_t n = std::strlen(pp_Text), body = 22 + n + 1;
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u32>(sizeof(t_MsgHeader) + body)));
    std::memset(m, 0, sizeof(t_MsgHeader) + body);
    m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body);
    m->v_OperationType = APPI_EDP_INIT_EDITOR_CNF;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    u8* b = reinterpret_cast<u8*>(m + 1);
    b[4] = b[8] = static_cast<u8>(n);
    b[6] = 1;
    b[11] = 2;
    b[12] = 20;
    std::memcpy(b + 22, pp_Text, n);
    Dispatch(m);
  }
  static void ReportTimesOut() { lkflow::ReportTimesOut(); }
  static std::string Shown() { return lkflow::Shown(); }
  static bool WaitsIn(const t_mcc* pp_Script) { return lkflow::WaitsIn(pp_Script); }
  static bool Ended() { return gs_look.s_me.v_State == MCC_ZERO_S; }
  static t_spc_AppiCallId Id(u8 vp_Id) {
    t_spc_AppiCallId m{};
    m.v_CallId = vp_Id;
    return m;
  }
  static t_spc_AppiDisconnectCnf Released(u8 vp_Id) {
    t_spc_AppiDisconnectCnf m{};
    m.v_CallId = vp_Id;
    return m;
  }
  u8 SentCallId(u16 vp_Op) const { return SentAs<t_spc_AppiCallId>(vp_Op).v_CallId; }
};

TEST_F(CallFlow, DiallingConnectsAndTheEndKeyEndsTheCall) {
  Start(mcc_call_mo_setup, "1002");
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 1u);
  EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, "1002");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S) << "waits for the confirmation";
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0u) << "in a call from the dial on";

  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 1;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MO_SETUP_STATE);
  EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key));
  EXPECT_EQ(Entry(1), "1002");
  EXPECT_EQ(gv_OperCallId, 1);

  Indicate(mcc_call_mo_alert_ind, APPI_CALL_MO_ALERT_IND, Id(1));
  EXPECT_TRUE(ga_CallTrack[1].v_MoAlertIndRx);
  EXPECT_EQ(gv_CallProgress_Or_AlertIndReceived, 1);
  EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key));

  t_spc_AppiMoConnectInd con{};
  con.v_CallId = 1;
  Indicate(mcc_call_mo_connect_ind, APPI_CALL_MO_CONNECT_IND, con);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ACTIVE_STATE);
  EXPECT_EQ(gv_MoConnectRx, 1);
  EXPECT_EQ(gv_AOCCallId, 1);
  EXPECT_TRUE(WaitsIn(mcc_call_incall)) << "the active call's screen takes the keys";
  EXPECT_EQ(Entry(1), "1002");

  got.clear();
  Press(LK_K_END);
  ASSERT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_DisconnectType, CAL_DISC_NORMAL);
  Reply(APPI_CALL_DISCONNECT_CNF, Released(1));
  EXPECT_EQ(Shown().rfind("Call ended", 0), 0u) << Shown();
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_IDLE_STATE);
  ReportTimesOut();
  EXPECT_TRUE(Ended()) << "back to the idle screen";
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  EXPECT_EQ(gv_MoConnectRx, 0) << "the in-call state is reset";
  EXPECT_EQ(gs_look.v_flag & FL_INCALL, 0u);
}

// As the routing runs them: the check scripts take the outgoing alert and
// the connect themselves. A dialling call keeps its screen through the
// editor process's late reports and a notification without text.
TEST_F(CallFlow, ADiallingCallKeepsItsScreenAndTheRoutingsChecksTakeTheProgress) {
  Start(mcc_call_mo_setup, "1002");
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 1;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  ASSERT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key));

  for (u16 op : {0x375B, 0x3721}) {  // key pressed, editor state changed
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader) + 4));
    std::memset(m, 0, sizeof(t_MsgHeader) + 4);
    m->v_Length = sizeof(t_MsgHeader) + 4;
    m->v_OperationType = op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
    EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key)) << std::hex << op;
  }
  t_spc_AppiNotificationInd n{};
  n.v_CallId = 1;
  n.v_NotificationId = 0x10;  // in-band audio: no text
  Indicate(mcc_call_show_notification, APPI_CALL_NOTIFICATION_IND, n);
  EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key)) << "not the end of the calls";
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0u);

  Indicate(mcc_call_mo_alert_ind_check, APPI_CALL_MO_ALERT_IND, Id(1));
  EXPECT_TRUE(ga_CallTrack[1].v_MoAlertIndRx);
  EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key));
  t_spc_AppiMoConnectInd con{};
  con.v_CallId = 1;
  Indicate(mcc_call_mo_connect_ind_check, APPI_CALL_MO_CONNECT_IND, con);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ACTIVE_STATE);
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
}

TEST_F(CallFlow, TheEndKeyWhileDiallingReleasesTheCall) {
  Start(mcc_call_mo_setup, "1002");
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 2;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  got.clear();
  Press(LK_K_END);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 2);
  Reply(APPI_CALL_DISCONNECT_CNF, Released(2));
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

// What a dial string does beside the calls already present.
TEST_F(CallFlow, DiallingChecksTheStringAndTheCallsAlreadyPresent) {
  Start(mcc_call_mo_setup, "P12");
  EXPECT_EQ(SentTotal(), 0u);
  EXPECT_EQ(Shown(), "Check number");
  ReportTimesOut();
  EXPECT_TRUE(Ended());

  Put(3, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0333");
  Put(4, CALL_ONHOLD_STATE, CALL_INFO_SPEECH, "0444");
  Start(mcc_call_mo_setup, "1002");
  EXPECT_EQ(SentTotal(), 0u);
  EXPECT_EQ(Shown(), "3rd call not allowed");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_call_incall)) << "back to the calls";

  // An active call alone is held first, without a report, then the number
  // is dialled.
  cal4_0InitCallInfo(4);
  got.clear();
  ReportStr = nullptr;
  Start(mcc_call_mo_setup, "1002");
  ASSERT_EQ(Sent(APPI_CALL_HOLD_REQ), 1u);
  EXPECT_EQ(SentCallId(APPI_CALL_HOLD_REQ), 3);
  EXPECT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 0u);
  ga_CallTrack[3].v_State = CALL_ONHOLD_STATE;
  Reply(APPI_CALL_HOLD_CNF, Id(3));
  EXPECT_EQ(Shown(), "") << "no Held report";
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 1u);
  EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, "1002");
}

// Without normal service only an emergency number is dialled.
TEST_F(CallFlow, OnlyEmergencyNumbersAreDialledWithoutService) {
  const struct {
    const char* dial;
    u8 status;
    bool dialled;
  } cases[] = {{"112", 1, true}, {"1002", 0, false}};
  for (const auto& c : cases) {
    cal0_0init();
    got.clear();
    ReportStr = nullptr;
    Start(mcc_call_mo_setup_sos, c.dial);
    ASSERT_EQ(Sent(APPI_CALL_CHECK_EMERGENCY_REQ), 1u) << c.dial;
    t_spc_AppiCheckEmergencyCnf cnf{};
    cnf.v_EmergencyStatus = c.status;
    Reply(APPI_CALL_CHECK_EMERGENCY_CNF, cnf);
    EXPECT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), c.dialled ? 1u : 0u) << c.dial;
    if (c.dialled) {
      EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, c.dial);
    } else {
      EXPECT_EQ(Shown(), "Emergency calls only");
    }
    lk2_11init_menu_edit_fsm();
  }
}

TEST_F(CallFlow, ASetUpErrorShowsItsTextOrSendsTheCallTheSimChanged) {
  Start(mcc_call_mo_setup, "1002");
  t_spc_AppiMoSetupErr err{};
  err.v_CauseSelect = CAL_SELECT_NETWORK;
  err.v_Cause = 17;
  Reply(APPI_CALL_MO_SETUP_ERR, err);
  EXPECT_FALSE(Shown().empty());
  EXPECT_EQ(Shown(), Entry(1));
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  // The SIM changed the call: sent as changed, or refused when the handset
  // cannot carry its bearer.
  got.clear();
  Start(mcc_call_mo_setup, "1002");
  err.v_CauseSelect = CAL_SELECT_SIM;
  err.v_Cause = 12;
  t_upv_AppiCallRestriction& r = err.u_RestrictionData.s_CallRestriction;
  r.s_BcList.s_BcList1 = {1, {0xA0}};
  cal_Copy(r.s_CalledNumber.a_PhoneNumber, 42, "1003");
  Reply(APPI_CALL_MO_SETUP_ERR, err);
  EXPECT_EQ(Shown(), "Call Modified");
  ReportTimesOut();
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 2u);
  EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, "1003");

  Start(mcc_call_mo_setup, "1002");
  r.s_BcList.s_BcList1 = {1, {0xA2}};
  Reply(APPI_CALL_MO_SETUP_ERR, err);
  EXPECT_EQ(Shown(), "Not available");
  ReportTimesOut();
  EXPECT_TRUE(Ended()) << "handed to the toolkit";
}

// The newest entry of a typed call log as stored: number and name (the test
// thread has no clock, so the entry's date stays empty).
std::pair<std::string, std::string> NewestLogged(u8 vp_List) {
  const auto* n = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_RecordBlock(vp_List, 0)));
  const auto* m = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_NameBlock(vp_List, 0)));
  return {std::string(n, strnlen(n, 42)), std::string(m, strnlen(m, 51))};
}

// The phonebook names the calls (SIM list here; the cards find nothing) and
// the call logs take them: a ringing call is logged as received only once
// answered, a dialled number before its set-up goes out. A number dialled
// from a phonebook list is not searched again, only logged.
TEST_F(CallFlow, CallsAreNamedFromThePhonebookAndLogged) {
  dir_CallLogDelete();
  simNames = {{"Bob", "1002"}};
  t_spc_AppiSetupInd s{};
  s.v_CallId = 1;
  cal_Copy(s.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, 42, "1002");
  Indicate(mcc_call_setup_ind, APPI_CALL_SETUP_IND, s);
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  Indicate(mcc_call_user_alert_ind, APPI_CALL_USER_ALERT_IND, a);
  ASSERT_TRUE(WaitsIn(mcc_call_incoming_call_keyhandling_not_anykey));
  EXPECT_STREQ(ga_CallTrack[1].a_CallerName, "Bob");
  EXPECT_EQ(Count(PROCESS_SMPB, MAPI_SMPB_READ_REQ), 1u) << "the cards first";
  EXPECT_EQ(NewestLogged(DIR_CL_RECEIVED).first, "") << "not before the answer";
  Press(LK_K_SEND);
  ga_CallTrack[1].v_State = CALL_ACTIVE_STATE;
  Reply(APPI_CALL_ANSWER_CNF, Id(1));
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
  EXPECT_EQ(NewestLogged(DIR_CL_RECEIVED), std::make_pair(std::string("1002"), std::string("Bob")));

  const struct {
    const char* dial;
    u8 from_list;
    const char* name;  // on the call and in the log
    size_t searches;
  } cases[] = {{"1002", 0, "Bob", 1}, {"1003", 0, "", 1}, {"1004", 1, "", 0}};
  for (const auto& c : cases) {
    cal0_0init();
    got.clear();
    gv_PBCallSIM = c.from_list;
    gv_CallByName[0] = 0;
    Start(mcc_call_mo_setup, c.dial);
    ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 1u) << c.dial;
    EXPECT_EQ(Count(PROCESS_SMPB, MAPI_SMPB_READ_REQ), c.searches) << c.dial;
    EXPECT_EQ(NewestLogged(DIR_CL_DIALLED), std::make_pair(std::string(c.dial), std::string(c.name)));
    t_spc_AppiMoSetupCnf cnf{};
    cnf.v_CallId = 1;
    Reply(APPI_CALL_MO_SETUP_CNF, cnf);
    EXPECT_STREQ(ga_CallTrack[1].a_CallerName, c.name) << c.dial;
  }
  gv_PBCallSIM = 0;
}

TEST_F(CallFlow, AnIncomingCallRingsAndIsAnsweredOrRejected) {
  t_spc_AppiSetupInd s{};
  s.v_CallId = 1;
  cal_Copy(s.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, 42, "1002");
  Indicate(mcc_call_setup_ind, APPI_CALL_SETUP_IND, s);
  ASSERT_EQ(Sent(APPI_CALL_SETUP_RSP), 1u);
  EXPECT_EQ(SentAs<t_spc_AppiSetupRsp>(APPI_CALL_SETUP_RSP).v_CallId, 1);

  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  Indicate(mcc_call_user_alert_ind, APPI_CALL_USER_ALERT_IND, a);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_MT_ALERT_STATE);
  EXPECT_TRUE(WaitsIn(mcc_call_incoming_call_keyhandling_not_anykey));
  EXPECT_EQ(Entry(1), "1002");

  Press(LK_K_VOL_UP);
  EXPECT_TRUE(WaitsIn(mcc_call_incoming_call_keyhandling_not_anykey)) << "side keys keep it ringing";
  got.clear();
  Press(LK_K_SEND);
  ASSERT_EQ(Sent(APPI_CALL_ANSWER_REQ), 1u);
  EXPECT_EQ(SentCallId(APPI_CALL_ANSWER_REQ), 1);
  ga_CallTrack[1].v_State = CALL_ACTIVE_STATE;
  Reply(APPI_CALL_ANSWER_CNF, Id(1));
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
  EXPECT_EQ(gv_AOCCallId, 1);

  // A second caller rejected with the end key: user busy.
  cal0_0init();
  got.clear();
  s.v_CallId = 2;
  Indicate(mcc_call_setup_ind, APPI_CALL_SETUP_IND, s);
  a.v_CallId = 2;
  Indicate(mcc_call_user_alert_ind, APPI_CALL_USER_ALERT_IND, a);
  Press(LK_K_END);
  ASSERT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_DisconnectType, CAL_DISC_USER_BUSY);
  Reply(APPI_CALL_DISCONNECT_CNF, Released(2));
  EXPECT_EQ(Shown(), "Incoming call rejected");
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

TEST_F(CallFlow, OnlyAnUnknownBearerIsRejectedAndACollidingDialIsReleased) {
  // Neither speech, data nor fax: rejected; data (3.1 kHz audio) and fax
  // calls are taken, the AT side refusing every incoming call.
  for (const auto& [octet3, taken] : {std::pair<u8, bool>{0xA4, false}, {0xA2, true}, {0xA3, true}}) {
    cal0_0init();
    got.clear();
    t_spc_AppiSetupInd s{};
    s.v_CallId = 3;
    s.s_BcList.s_BcList1 = {1, {octet3}};
    cal_Copy(s.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, 42, "0333");
    Indicate(mcc_call_setup_ind, APPI_CALL_SETUP_IND, s);
    EXPECT_EQ(Sent(APPI_CALL_SETUP_RSP), taken ? 1u : 0u) << std::hex << int(octet3);
    EXPECT_EQ(Sent(APPI_CALL_SETUP_RJT), taken ? 0u : 1u) << std::hex << int(octet3);
  }

  // A call rings while one is dialled: the dialling call is released.
  cal0_0init();
  got.clear();
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "1002");
  Put(2, CALL_MT_SETUP_STATE, CALL_INFO_SPEECH, "0222");
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 2;
  Indicate(mcc_call_user_alert_ind, APPI_CALL_USER_ALERT_IND, a);
  ASSERT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 1);
  EXPECT_TRUE(WaitsIn(mcc_call_incoming_call_keyhandling_not_anykey));
}

TEST_F(CallFlow, AReleaseOfAnAnnouncedCallShowsNothingAndARingingOneIsMissed) {
  Put(2, CALL_MT_SETUP_STATE, CALL_INFO_SPEECH, "0222");
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 2;
  d.v_CauseSelect = CAL_SELECT_NETWORK;
  d.v_Cause = 16;
  ReportStr = nullptr;
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  Put(2, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0222");
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_EQ(Shown(), "Call missed\n0222");
  ReportTimesOut();
  EXPECT_TRUE(Ended());

  // The far end's normal clearing of a call in progress: "Call ended", for
  // normal clearing and normal unspecified alike; other causes their text.
  for (u8 cause : {16, 31, 17}) {
    Put(2, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0222");
    d.v_Cause = cause;
    Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
    EXPECT_EQ(Shown().rfind(cause == 17 ? "User busy" : "Call ended", 0), 0u) << int{cause} << ": " << Shown();
    ReportTimesOut();
    EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  }
  // A call whose connection was lost (the link lost, no re-establishment):
  // "Call lost"; other local causes keep the cause lists' text.
  d.v_CauseSelect = CAL_SELECT_LOCAL;
  for (u8 cause : {0x2B, 0x2C, 0x20}) {
    Put(2, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0222");
    d.v_Cause = cause;
    Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
    EXPECT_EQ(Shown().rfind(cause == 0x20 ? "Unknown Error" : "Call lost", 0), 0u) << int{cause} << ": " << Shown();
    ReportTimesOut();
    EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  }
}

// The call-related strings sent in a call, by situation: the request
// sent (or none) and the report.
TEST_F(CallFlow, InCallStringsActByTheCallsPresent) {
  enum Kind : u8 { A = CALL_ACTIVE_STATE, H = CALL_ONHOLD_STATE, W = CALL_WAITING_STATE, R = CALL_MT_ALERT_STATE };
  const struct {
    std::vector<u8> states;  // calls 1, 2... in these states
    const char* typed;
    u16 op;   // request sent, 0 none
    u8 id;    // its call, 0 not checked
    const char* shown;
  } cases[] = {
      {{A, H}, "2", APPI_CALL_SWAP_REQ, 0, ""},
      {{A}, "2", APPI_CALL_HOLD_REQ, 1, ""},
      {{H}, "2", APPI_CALL_RETRIEVE_REQ, 1, ""},
      {{A, W}, "2", APPI_CALL_HOLD_REQ, 1, ""},
      {{R}, "2", APPI_CALL_ANSWER_REQ, 1, ""},
      {{A, H}, "3", APPI_CALL_MPTY_REQ, 2, ""},
      {{A, H}, "4", APPI_CALL_ECT_REQ, 0, ""},
      {{A, H}, "0", APPI_CALL_DISCONNECT_REQ, 2, ""},
      {{A, W}, "0", APPI_CALL_DISCONNECT_REQ, 2, ""},
      {{A, H}, "1", APPI_CALL_DISCONNECT_REQ, 1, ""},
      {{A, H}, "11", APPI_CALL_DISCONNECT_REQ, 1, ""},
      {{A, H}, "12", 0, 0, "Not allowed"},
      {{A, H}, "21", APPI_CALL_HOLD_REQ, 1, ""},
      {{A, H}, "22", APPI_CALL_SWAP_REQ, 0, ""},
      {{A}, "3", 0, 0, "Not allowed"},
      {{A}, "4", 0, 0, "Not allowed"},
      {{A}, "0", 0, 0, "Not allowed"},
      {{R}, "3", 0, 0, "Not allowed"},
      {{R}, "0", APPI_CALL_DISCONNECT_REQ, 1, ""},
      {{A, W}, "5551", 0, 0, "Not allowed"},
      {{A}, "*#21#", 0, 0, ""},  // to the supplementary services module's string check
      {{A}, "5551", APPI_CALL_HOLD_REQ, 1, ""},
      {{A}, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    got.clear();
    ReportStr = nullptr;
    for (size_t i = 0; i < c.states.size(); ++i) Put(static_cast<u8>(i + 1), c.states[i], CALL_INFO_SPEECH, "0100");
    Start(mcc_call_check_scratchpad_contents, c.typed);
    const std::string what = std::string("\"") + c.typed + "\" with " + std::to_string(c.states.size()) + " calls";
    EXPECT_EQ(SentTotal(), c.op != 0 ? 1u : 0u) << what;
    if (c.op != 0) {
      EXPECT_EQ(Sent(c.op), 1u) << what;
      u8 vl_Id = c.id;
      if (c.op == APPI_CALL_DISCONNECT_REQ) {
        vl_Id = SentAs<t_spc_AppiDisconnectReq>(c.op).v_CallId;
      } else if (c.op == APPI_CALL_MPTY_REQ) {
        vl_Id = SentAs<t_spc_AppiMptyReq>(c.op).v_CallId;
      } else if (c.id != 0) {
        vl_Id = SentCallId(c.op);
      }
      EXPECT_EQ(vl_Id, c.id) << what;
    }
    EXPECT_EQ(Shown(), c.shown) << what;
    EXPECT_EQ(Count(PROCESS_SPS, 0x2B60), c.typed[0] == '*' ? 1u : 0u) << what << ": the string analysed";
  }
}

// The operation's confirmation gives its report and the calls again.
TEST_F(CallFlow, CallOperationsReportTheirResult) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Put(2, CALL_ONHOLD_STATE, CALL_INFO_SPEECH, "0222");
  Start(mcc_call_check_scratchpad_contents, "2");
  t_spc_AppiStatusList st{};
  Reply(APPI_CALL_SWAP_CNF, st);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ONHOLD_STATE);
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ACTIVE_STATE);
  EXPECT_EQ(Shown(), "Swapped");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_call_incall));

  Start(mcc_call_check_scratchpad_contents, "4");
  EXPECT_EQ(Sent(APPI_CALL_ECT_REQ), 1u);
  t_upv_AppiMsgHeader ect{};
  Reply(APPI_CALL_ECT_CNF, ect);
  EXPECT_EQ(Shown(), "Calls transferred");
  ReportTimesOut();

  // An error reply shows its text and goes back to the calls.
  got.clear();
  Start(mcc_call_check_scratchpad_contents, "2");
  t_spc_AppiSwapErr e{};
  e.v_CauseSelect = CAL_SELECT_NETWORK;
  e.v_Cause = 29;
  Reply(APPI_CALL_SWAP_ERR, e);
  EXPECT_EQ(Shown(), "Swap refused");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
}

// The call screens' text of the call in front.
TEST_F(CallFlow, TheCallTextNamesTheCallInFront) {
  enum : u8 { A = CALL_ACTIVE_STATE, H = CALL_ONHOLD_STATE, MA = CALL_MPTYACTIVE_STATE, MH = CALL_MPTYONHOLD_STATE };
  const struct {
    std::vector<u8> states;
    u8 shown;
    const char* text;
  } cases[] = {
      {{A}, A, "0101"},          {{H, A}, A, "2> 0102"}, {{A, MH}, A, "1> 0101"}, {{MA, MA}, A, "Multiparty"},
      {{MA, H}, A, "0101"},      {{MH}, H, "0101"},      {{A, H}, H, "0102"},
  };
  for (const auto& c : cases) {
    cal0_0init();
    for (size_t i = 0; i < c.states.size(); ++i) {
      const std::string n = "010" + std::to_string(i + 1);
      Put(static_cast<u8>(i + 1), c.states[i], CALL_INFO_SPEECH, n.c_str());
    }
    Task(calscr::TASK_CAL_SET_CALL_DISPLAY, c.shown);
    EXPECT_EQ(Entry(1), c.text) << c.text;
  }
  cal_Copy(ga_CallTrack[1].a_CallerName, CALL_NUMBER_SIZE, "Ann");
  Task(calscr::TASK_CAL_SET_CALL_DISPLAY, CALL_ACTIVE_STATE);
  EXPECT_EQ(Entry(1), "1> Ann") << "the name before the number";
}

// A notification of the network names the call it is about; a hold
// notification changes nothing on screen but the report.
TEST_F(CallFlow, ANotificationIsReportedWithItsCall) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  t_spc_AppiNotificationInd n{};
  n.v_CallId = 1;
  n.v_NotificationId = 0x06;
  Indicate(mcc_call_show_notification, APPI_CALL_NOTIFICATION_IND, n);
  EXPECT_EQ(Shown(), "Holding\n0111");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_call_incall));

  // In-band audio is no text: straight back to the call.
  ReportStr = nullptr;
  n.v_NotificationId = 0x10;
  Indicate(mcc_call_show_notification, APPI_CALL_NOTIFICATION_IND, n);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(WaitsIn(mcc_call_incall));

  // For a call already released, with none left: the script ends and the
  // in-call state is left to the screen it interrupted (a release's report
  // ends it).
  cal4_0InitCallInfo(1);
  gs_look.v_flag |= FL_INCALL;
  Indicate(mcc_call_show_notification, APPI_CALL_NOTIFICATION_IND, n);
  EXPECT_TRUE(Ended());
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0u);
}

// A waiting call answered with "2": the active call is held first.
TEST_F(CallFlow, AWaitingCallIsAnsweredAfterTheActiveOneIsHeld) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Put(2, CALL_WAITING_STATE, CALL_INFO_SPEECH, "0222");
  Start(mcc_call_check_scratchpad_contents, "2");
  ASSERT_EQ(Sent(APPI_CALL_HOLD_REQ), 1u);
  EXPECT_EQ(Sent(APPI_CALL_ANSWER_REQ), 0u);
  ga_CallTrack[1].v_State = CALL_ONHOLD_STATE;
  Reply(APPI_CALL_HOLD_CNF, Id(1));
  ASSERT_EQ(Sent(APPI_CALL_ANSWER_REQ), 1u);
  EXPECT_EQ(SentCallId(APPI_CALL_ANSWER_REQ), 2);
  ga_CallTrack[2].v_State = CALL_ACTIVE_STATE;
  Reply(APPI_CALL_ANSWER_CNF, Id(2));
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
}

// The end key ends the call in front; a multiparty member by member.
TEST_F(CallFlow, TheEndKeyEndsAMultipartyMemberByMember) {
  Put(1, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Put(2, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0222");
  Start(mcc_call_show_calls);
  EXPECT_EQ(Entry(1), "Multiparty");
  Press(LK_K_END);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 1);
  Reply(APPI_CALL_DISCONNECT_CNF, Released(1));
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 2);
  Reply(APPI_CALL_DISCONNECT_CNF, Released(2));
  EXPECT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 2u);
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

// A dialled call the supervisor asked to retry is set up again after 7 s;
// the end key ends the retry.
// Automatic redial: a released call waits in "Redialing mode"; the end of
// the wait dials the number again with mcc_call_redial_again (here through
// the wait's own timer row, the routing being a spy; in the handset the
// routing takes the timer and runs the same script).
TEST_F(CallFlow, AutomaticRedialDialsAgainWhenItsWaitEnds) {
  gv_AutoRedial = 1;
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "1002");
  cal_Copy(ga_CallTrack[1].a_OriginePhoneNumber, CALL_NUMBER_SIZE, "1002");
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 1;
  d.v_CauseSelect = 0x43;
  d.v_Cause = 17;
  d.v_MaxNumberOfCallRepeatAttempts = 3;
  d.v_RepeatCallAttemptWaitingTime = 5;
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_call_handlingkey_in_redialmode)) << Shown();
  ASSERT_NE(RtkTimerExtractValue(lk_TimerId(TIMER_REDIALMODE)), 0u);

  got.clear();
  RtkStopTimer(lk_TimerId(TIMER_REDIALMODE));
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_REDIALMODE);
  lk1_0dispatch(&o);
  Serve();
  ASSERT_EQ(Sent(APPI_CALL_MO_SETUP_REQ), 1u);
  EXPECT_STREQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).s_CalledNumber.a_PhoneNumber, "1002");
  EXPECT_EQ(SentAs<t_spc_AppiMoSetupReq>(APPI_CALL_MO_SETUP_REQ).v_RepeatCallAttemptNumber, 1);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S) << "waits for the confirmation";
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 1;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key));
  EXPECT_EQ(Entry(1), "1002");
  gv_AutoRedial = 0;
}

TEST_F(CallFlow, ARetriedCallIsDialledAgainOrEndedByTheUser) {
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "1002");
  cal_Copy(ga_CallTrack[1].a_OriginePhoneNumber, CALL_NUMBER_SIZE, "1002");
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CallId = 1;
  d.v_CauseSelect = CAL_SELECT_LOCAL;
  d.v_Cause = 43;
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_EQ(ga_CallTrack[1].v_Retry, 1);
  EXPECT_TRUE(WaitsIn(mcc_call_prepare_retry_outgoing_call));

  Press(LK_K_END);
  EXPECT_EQ(Shown(), "Call ended\n1002");
  EXPECT_FALSE(cal4_4AreAnyCallsPresent()) << "the retry is dropped";
  ReportTimesOut();
  EXPECT_TRUE(Ended());
}

}  // namespace

namespace {

// The network stops answering: the supervisor's own time-outs end each wait
// with a release, and nothing stays in the table.
TEST_F(CallFlow, WaitsWithoutAReplyEndThroughTheSupervisorsRelease) {
  t_spc_AppiAsyncDisconnectInd d{};
  d.v_CauseSelect = CAL_SELECT_NETWORK;
  d.v_Cause = 102;  // recovery on timer expiry

  // Answer sent, no confirmation: the release ends the wait.
  Put(1, CALL_MT_SETUP_STATE, CALL_INFO_SPEECH, "1002");
  t_spc_AppiUserAlertInd a{};
  a.v_CallId = 1;
  Indicate(mcc_call_user_alert_ind, APPI_CALL_USER_ALERT_IND, a);
  Press(LK_K_SEND);
  ASSERT_EQ(Sent(APPI_CALL_ANSWER_REQ), 1u);
  d.v_CallId = 1;
  Reply(APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_TRUE(Ended()) << "the wait gives the release to the root";
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_FALSE(Shown().empty());
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  // Hold sent, no confirmation: the same.
  Put(2, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "1003");
  gs_look.v_flag |= FL_INCALL;
  Start(mcc_call_check_scratchpad_contents, "2");
  ASSERT_EQ(Sent(APPI_CALL_HOLD_REQ), 1u);
  d.v_CallId = 2;
  Reply(APPI_CALL_ASYNC_DISCONNECT_IND, d);
  EXPECT_TRUE(Ended());
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  // A release asked for and never confirmed: the network's release
  // answers it.
  Put(3, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "1004");
  gs_look.v_flag |= FL_INCALL;
  Start(mcc_call_show_calls);
  Press(LK_K_END);
  ASSERT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 1u);
  d.v_CallId = 3;
  Reply(APPI_CALL_ASYNC_DISCONNECT_IND, d);
  Indicate(mcc_call_async_disconnect_ind, APPI_CALL_ASYNC_DISCONNECT_IND, d);
  ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

TEST_F(CallFlow, DtmfDigitsStartAndStop) {
  const struct {
    const t_mcc* start;
    const t_mcc* stop;
    char digit;
  } keys[] = {{mcc_call_send_start_0, mcc_call_send_stop_0, '0'},
              {mcc_call_send_start_9, mcc_call_send_stop_9, '9'},
              {mcc_call_send_start_star, mcc_call_send_stop_star, '*'},
              {mcc_call_send_start_hash, mcc_call_send_stop_hash, '#'}};
  for (const auto& k : keys) {
    got.clear();
    Start(k.start);
    Start(k.stop);
    const auto m = AllSent(APPI_CALL_DTMF_REQ);
    ASSERT_EQ(m.size(), 2u) << k.digit;
    EXPECT_EQ(m[0]->appi(0), 1);
    EXPECT_EQ(m[0]->appi(1), k.digit);
    EXPECT_EQ(m[1]->appi(0), 0);
    EXPECT_EQ(m[1]->appi(1), k.digit);
  }

}

// A digit key in a call starts its DTMF tone on a call that takes DTMF and
// opens the in-call string with the digit; the key's release stops the
// tone. Nothing goes out for a call that only rings or is held, under an
// in-call menu, or with the keys muted.
TEST_F(CallFlow, KeypadDigitsSendDtmfOnlyOnACallThatTakesIt) {
  const struct {
    const char* what;
    u8 state;
    u8 menu, keys;  // gv_MenuNavigation, gv_DtmfSet
    bool sent;
  } k_Cases[] = {
      {"active", CALL_ACTIVE_STATE, 0, 1, true},    {"dialling", CALL_MO_SETUP_STATE, 0, 1, true},
      {"multiparty", CALL_MPTYACTIVE_STATE, 0, 1, true}, {"ringing", CALL_MT_ALERT_STATE, 0, 1, false},
      {"held", CALL_ONHOLD_STATE, 0, 1, false},     {"menu open", CALL_ACTIVE_STATE, 1, 1, false},
      {"keys muted", CALL_ACTIVE_STATE, 0, 0, false},
  };
  for (const auto& c : k_Cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    Put(1, c.state, CALL_INFO_SPEECH, "0111");
    gv_MenuNavigation = c.menu;
    gv_DtmfSet = c.keys;
    Start(mcc_call_incall);
    got.clear();
    Press(LK_K_DIGIT, 7);
    EXPECT_EQ(Entry(1), "7") << c.what << ": the in-call string starts with the digit";
    auto m = AllSent(APPI_CALL_DTMF_REQ);
    ASSERT_EQ(m.size(), c.sent ? 1u : 0u) << c.what;
    if (c.sent) {
      EXPECT_EQ(m[0]->appi(0), 1) << c.what;
      EXPECT_EQ(m[0]->appi(1), '7') << c.what;
    }
    got.clear();
    lk2_ChaeckStartDTMF();  // the key's release
    lk2_ChaeckStartDTMF();  // a second release stops nothing more
    m = AllSent(APPI_CALL_DTMF_REQ);
    ASSERT_EQ(m.size(), c.sent ? 1u : 0u) << c.what;
    if (c.sent) {
      EXPECT_EQ(m[0]->appi(0), 0) << c.what;
      EXPECT_EQ(m[0]->appi(1), '7') << c.what;
    }
  }
}

// "Send DTMF" of the options: the typed digits go out as a stored string,
// the pop-up showing what is sent and what is left; the end brings the
// call's screen back. Anything but DTMF characters sends nothing; a key
// on the pop-up stops the sending with the tone in progress.
TEST_F(CallFlow, TypedDtmfDigitsGoOutWithThePopUpAndAKeyStopsThem) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Start(mcc_call_send_dtmf_screen, "4#");
  ASSERT_TRUE(lk_DtmfLeftToSend());
  EXPECT_STREQ(ga_CallTrack[1].a_DTMFBuffer, "4#");
  EXPECT_EQ(Entry(2), "4#") << "nothing sent yet";
  const u32 k_Timer = lk_TimerId(TIMER_CALL_DTMF_STRING);
  EXPECT_EQ(RtkTimerExtractValue(k_Timer), lk_MsTicks(2500));
  const struct {
    std::vector<std::pair<u8, char>> dtmf;
    const char* sent;
    const char* left;
  } k_Steps[] = {{{}, "", "4#"}, {{{1, '4'}}, "4", "#"}, {{{0, '4'}, {1, '#'}}, "4#", ""}};
  for (size_t i = 0; i < std::size(k_Steps); ++i) {
    got.clear();
    Start(gs_look.p_CallDtmfStringTimerSequence);
    const auto m = AllSent(APPI_CALL_DTMF_REQ);
    ASSERT_EQ(m.size(), k_Steps[i].dtmf.size()) << "step " << i;
    for (size_t j = 0; j < m.size(); ++j) {
      EXPECT_EQ(m[j]->appi(0), k_Steps[i].dtmf[j].first) << "step " << i;
      EXPECT_EQ(m[j]->appi(1), k_Steps[i].dtmf[j].second) << "step " << i;
    }
    if (i > 0) {
      EXPECT_EQ(Entry(1), k_Steps[i].sent) << "step " << i;
      EXPECT_EQ(Entry(2), k_Steps[i].left) << "step " << i;
    }
  }
  got.clear();
  Start(gs_look.p_CallDtmfStringTimerSequence);
  EXPECT_EQ(AllSent(APPI_CALL_DTMF_REQ).size(), 1u) << "the last tone stops";
  EXPECT_FALSE(lk_DtmfLeftToSend());
  EXPECT_EQ(RtkTimerExtractValue(k_Timer), 0u);
  EXPECT_TRUE(WaitsIn(mcc_call_incall)) << "the call's screen again";

  for (const char* bad : {"12a", "", "1234567890123456789012345678901234567890123"}) {
    lk2_11init_menu_edit_fsm();
    got.clear();
    Start(mcc_call_send_dtmf_screen, bad);
    EXPECT_FALSE(lk_DtmfLeftToSend()) << bad;
    EXPECT_EQ(ga_CallTrack[1].a_DTMFBuffer[0], 0) << bad;
    EXPECT_EQ(SentTotal(), 0u) << bad;
  }

  lk2_11init_menu_edit_fsm();
  Start(mcc_call_send_dtmf_screen, "56");
  Start(gs_look.p_CallDtmfStringTimerSequence);
  Start(gs_look.p_CallDtmfStringTimerSequence);  // "5" sounding
  Start(mcc_call_prev_send_dtmf_screen);  // the pop-up's wait, as the routing gives it back
  got.clear();
  Press(LK_K_CLEAR);
  const auto m = AllSent(APPI_CALL_DTMF_REQ);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->appi(0), 0);
  EXPECT_EQ(m[0]->appi(1), '5');
  EXPECT_FALSE(lk_DtmfLeftToSend());
  EXPECT_EQ(RtkTimerExtractValue(k_Timer), 0u);
  EXPECT_EQ(ga_CallTrack[1].a_DTMFBuffer[0], 0);
  EXPECT_TRUE(WaitsIn(mcc_call_incall));
}

// A service string typed for "Send DTMF": the pop-up shows its password
// fields masked, for a call dialled here as for one another application set
// up; the tones carry the real digits.
TEST_F(CallFlow, TypedDtmfPasswordsAreMaskedInThePopUpAndSentWhole) {
  const char* k_Typed = "**04*1234*5678*5678#";
  const char* k_Shown = "**04*----*----*----#";
  for (u8 vl_By : {0, 2}) {
    lk2_11init_menu_edit_fsm();
    Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
    ga_CallTrack[1].v_InitiatedBy = vl_By;
    Start(mcc_call_send_dtmf_screen, k_Typed);
    ASSERT_TRUE(lk_DtmfLeftToSend()) << int(vl_By);
    EXPECT_STREQ(ga_CallTrack[1].a_DTMFBuffer, k_Shown) << int(vl_By);
    EXPECT_EQ(Entry(2), k_Shown) << int(vl_By) << ": nothing sent yet";
    std::string vl_Tones, vl_Popups;
    for (int i = 0; i < 64 && lk_DtmfLeftToSend(); ++i) {
      got.clear();
      Start(gs_look.p_CallDtmfStringTimerSequence);
      for (const auto* m : AllSent(APPI_CALL_DTMF_REQ))
        if (m->appi(0) == 1) vl_Tones += static_cast<char>(m->appi(1));
      if (lk_DtmfLeftToSend()) vl_Popups += Entry(1) + "|" + Entry(2) + "\n";
    }
    EXPECT_EQ(vl_Tones, k_Typed) << int(vl_By) << ": the real digits";
    EXPECT_NE(vl_Popups.find("**04*--"), std::string::npos) << vl_Popups;
    for (const char* pw : {"1234", "5678"}) EXPECT_EQ(vl_Popups.find(pw), std::string::npos) << int(vl_By) << vl_Popups;
  }
}

// Voice clarity from the options: on the earpiece it is switched on; with
// the loudspeaker on the user confirms switching it off first (soft key 1,
// key 18 or send), or keeps it.
TEST_F(CallFlow, VoiceClarityAsksToLeaveTheLoudspeakerFirst) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  auto AuriSel = [&]() -> int {
    const spvtest::Received* r = Last(PROCESS_HAU, MOBI_HAU_CHANGE_AURISEL_REQ);
    return r == nullptr ? -1 : r->bytes.at(offsetof(t_MOBI_HAU_CHANGE_AURISEL_REQ, v_AuriSelReq));
  };
  gv_loudspk_on_after_connect = 0;
  got.clear();
  Start(mcc_call_toggle_voiceclarity);
  EXPECT_EQ(AuriSel(), 1);
  EXPECT_TRUE(WaitsIn(mcc_call_incall));

  for (u8 key : {LK_K_LSOFT, LK_K_SEND, LK_K_INT, LK_K_RSOFT}) {
    lk2_11init_menu_edit_fsm();
    gv_loudspk_on_after_connect = 1;
    got.clear();
    Start(mcc_call_toggle_voiceclarity);
    EXPECT_EQ(Count(PROCESS_HAU, MOBI_HAU_CHANGE_AURISEL_REQ), 0u) << "asks first";
    Press(key);
    const bool yes = key != LK_K_RSOFT;
    EXPECT_EQ(gv_loudspk_on_after_connect, yes ? 0 : 1) << int(key);
    const spvtest::Received* organ = Last(PROCESS_HAU, MOBI_HAU_CHANGE_ORGAN_REQ);
    ASSERT_EQ(organ != nullptr, yes) << int(key);
    if (yes) {
      EXPECT_EQ(organ->bytes.at(offsetof(t_MOBI_HAU_CHANGE_ORGAN_REQ, v_Organ)), 9) << int(key);
    }
    EXPECT_TRUE(WaitsIn(mcc_call_incall)) << int(key);
  }
}

// Hold asked by the SIM toolkit: the active call (or the multiparty) is
// held with the "Held" report; an error reply is refused to the toolkit
// (network command rejected, cause 29) and its text shown.
TEST_F(CallFlow, TheToolkitsHoldHoldsOrIsRefusedToTheToolkit) {
  constexpr u16 k_StCommandRjt = 0x360D;
  for (const bool mpty : {false, true}) {
    SCOPED_TRACE(mpty);
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    Put(1, mpty ? CALL_MPTYACTIVE_STATE : CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
    if (mpty) Put(2, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0222");
    gs_look.v_flag |= FL_INCALL;
    got.clear();
    Start(mpty ? mcc_stk_call_mpty_hold : mcc_stk_call_hold);
    const u16 op = mpty ? APPI_CALL_MPTY_REQ : APPI_CALL_HOLD_REQ;
    ASSERT_EQ(Sent(op), 1u);
    if (mpty) {
      t_spc_AppiMptyCnf cnf{};
      cnf.v_MptyOperation = CAL_MPTY_HOLD;
      Reply(APPI_CALL_MPTY_CNF, cnf);
    } else {
      Reply(APPI_CALL_HOLD_CNF, Id(1));
    }
    EXPECT_EQ(Shown(), "Held");
    EXPECT_EQ(Count(PROCESS_STK, k_StCommandRjt), 0u);
    ReportTimesOut();

    lk2_11init_menu_edit_fsm();
    Put(1, mpty ? CALL_MPTYACTIVE_STATE : CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
    if (mpty) Put(2, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0222");
    got.clear();
    Start(mpty ? mcc_stk_call_mpty_hold : mcc_stk_call_hold);
    if (mpty) {
      t_spc_AppiMptyErr e{};
      e.v_CauseSelect = CAL_SELECT_NETWORK;
      e.v_Cause = 29;
      e.v_MptyOperation = CAL_MPTY_HOLD;
      Reply(APPI_CALL_MPTY_ERR, e);
    } else {
      t_spc_AppiCallErr e{};
      e.v_CauseSelect = CAL_SELECT_NETWORK;
      e.v_Cause = 29;
      e.v_CallId = 1;
      Reply(APPI_CALL_HOLD_ERR, e);
    }
    ASSERT_EQ(Count(PROCESS_STK, k_StCommandRjt), 1u);
    const spvtest::Received* r = Last(PROCESS_STK, k_StCommandRjt);
    EXPECT_NE(std::find(r->bytes.begin() + 12, r->bytes.end(), 29), r->bytes.end()) << "cause 29";
    EXPECT_FALSE(Shown().empty());
    ReportTimesOut();
    EXPECT_TRUE(WaitsIn(mcc_call_incall));
  }
}

// "1002P12P34": once connected, 2.5 s, the leading pause of 3 s, then 1 and
// 2 for 300 ms each (start, then stop at the next step), a pause of 3 s,
// 3 and 4; the end stops the timer. Each step is the DTMF string timer's
// script, run here as its expiry runs it.
TEST_F(CallFlow, StoredDigitsGoOutWithTheirPausesAfterTheConnect) {
  Start(mcc_call_mo_setup, "1002P12P34");
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 1;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  t_spc_AppiMoConnectInd con{};
  con.v_CallId = 1;
  got.clear();
  Indicate(mcc_call_mo_connect_ind, APPI_CALL_MO_CONNECT_IND, con);
  EXPECT_EQ(Sent(APPI_CALL_DTMF_SEND_REQ), 0u);
  EXPECT_EQ(Sent(APPI_CALL_DTMF_REQ), 0u);
  const u32 k_Timer = lk_TimerId(TIMER_CALL_DTMF_STRING);
  auto Period = [&] { return RtkTimerExtractValue(k_Timer); };
  ASSERT_TRUE(lk_DtmfLeftToSend());
  EXPECT_EQ(Period(), lk_MsTicks(2500));
  // Expected after each expiry: the timer's next period (0: stopped) and
  // the DTMF requests sent (start 1 / stop 0, digit).
  const struct {
    u32 ms;
    std::vector<std::pair<u8, char>> dtmf;
  } k_Steps[] = {
      {3000, {}},                      // the leading "P"
      {300, {{1, '1'}}},
      {300, {{0, '1'}, {1, '2'}}},
      {3000, {{0, '2'}}},              // "P"
      {300, {{1, '3'}}},
      {300, {{0, '3'}, {1, '4'}}},
      {0, {{0, '4'}}},                 // the end
  };
  for (size_t i = 0; i < std::size(k_Steps); ++i) {
    got.clear();
    Start(gs_look.p_CallDtmfStringTimerSequence);
    const auto m = AllSent(APPI_CALL_DTMF_REQ);
    ASSERT_EQ(m.size(), k_Steps[i].dtmf.size()) << "step " << i;
    for (size_t j = 0; j < m.size(); ++j) {
      EXPECT_EQ(m[j]->appi(0), k_Steps[i].dtmf[j].first) << "step " << i;
      EXPECT_EQ(m[j]->appi(1), k_Steps[i].dtmf[j].second) << "step " << i;
    }
    EXPECT_EQ(Period(), k_Steps[i].ms == 0 ? 0 : lk_MsTicks(k_Steps[i].ms)) << "step " << i;
  }
  EXPECT_FALSE(lk_DtmfLeftToSend());
}

// An alerting outgoing call without in-band audio plays the ring-back tone
// (melody 65); the network's in-band announcement stops it, and so does the
// connect when no announcement came.
TEST_F(CallFlow, RingBackUntilInBandAudioOrTheConnect) {
  auto Melodies = [&](u8 vp_Command) {
    std::vector<u8> v;
    for (const spvtest::Received& r : got)
      if (r.process() == PROCESS_MEL && r.op == MOBI_MEL_MULTIPOLY_MELODY_REQ && r.body(0) == vp_Command)
        v.push_back(r.body(1));
    return v;
  };
  for (bool vl_InBand : {true, false}) {
    cal0_0init();
    got.clear();
    Start(mcc_call_mo_setup, "1002");
    t_spc_AppiMoSetupCnf cnf{};
    cnf.v_CallId = 1;
    Reply(APPI_CALL_MO_SETUP_CNF, cnf);
    Indicate(mcc_call_mo_alert_ind_check, APPI_CALL_MO_ALERT_IND, Id(1));
    rtktest_RunUntilIdle();
    EXPECT_EQ(Melodies(HMEL_CMD_START), std::vector<u8>{65});
    EXPECT_EQ(ga_CallTrack[1].v_AudioPathStatus, 3);
    got.clear();
    if (vl_InBand) {
      t_spc_AppiNotificationInd n{};
      n.v_CallId = 1;
      n.v_NotificationId = 0x10;
      Indicate(mcc_call_notification_ind, APPI_CALL_NOTIFICATION_IND, n);
      EXPECT_EQ(ga_CallTrack[1].v_AudioPathStatus, 4);
    } else {
      t_spc_AppiMoConnectInd con{};
      con.v_CallId = 1;
      Indicate(mcc_call_mo_connect_ind_check, APPI_CALL_MO_CONNECT_IND, con);
    }
    rtktest_RunUntilIdle();
    EXPECT_EQ(Melodies(HMEL_CMD_STOP), std::vector<u8>{65}) << (vl_InBand ? "in-band" : "connect");
  }
  // The network's in-band announcement while an active call's release waits
  // for its reply: the released call stays the operated one (its charge and
  // duration are the release's), nothing is stopped.
  cal0_0init();
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "1002");
  gv_OperCallId = 1;
  got.clear();
  t_spc_AppiNotificationInd n{};
  n.v_CallId = 1;
  n.v_NotificationId = 0x10;
  Indicate(mcc_call_notification_ind, APPI_CALL_NOTIFICATION_IND, n);
  rtktest_RunUntilIdle();
  EXPECT_EQ(gv_OperCallId, 1);
  EXPECT_TRUE(Melodies(HMEL_CMD_STOP).empty());
}

// The sending ends when no call can take DTMF any more.
TEST_F(CallFlow, StoredDigitsStopWhenTheCallIsGone) {
  Start(mcc_call_mo_setup, "1002P5");
  t_spc_AppiMoSetupCnf cnf{};
  cnf.v_CallId = 1;
  Reply(APPI_CALL_MO_SETUP_CNF, cnf);
  t_spc_AppiMoConnectInd con{};
  con.v_CallId = 1;
  Indicate(mcc_call_mo_connect_ind, APPI_CALL_MO_CONNECT_IND, con);
  Start(gs_look.p_CallDtmfStringTimerSequence);  // the leading pause
  ga_CallTrack[1].v_State = CALL_ONHOLD_STATE;
  got.clear();
  Start(gs_look.p_CallDtmfStringTimerSequence);
  EXPECT_EQ(Sent(APPI_CALL_DTMF_REQ), 0u);
  EXPECT_FALSE(lk_DtmfLeftToSend());
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_CALL_DTMF_STRING)), 0u);
}

// The member menus list the members and the choice acts on that member.
TEST_F(CallFlow, AMultipartyMemberIsChosenByItsPlaceInTheMenu) {
  Put(2, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0222");
  Put(5, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0555");
  cal_Copy(ga_CallTrack[5].a_CallerName, CALL_NUMBER_SIZE, "Eve");
  Task(calscr::TASK_CAL_GET_MPTYINFO_MENU, 1, 2);
  EXPECT_STREQ(lk_MenuItemText(0), "0222");
  EXPECT_STREQ(lk_MenuItemText(1), "Eve");

  Start(mcc_call_mpty_split2);
  ASSERT_EQ(Sent(APPI_CALL_MPTY_REQ), 1u);
  const auto r = SentAs<t_spc_AppiMptyReq>(APPI_CALL_MPTY_REQ);
  EXPECT_EQ(r.v_CallId, 5);
  EXPECT_EQ(r.v_MptyOperation, CAL_MPTY_SPLIT);

  got.clear();
  Start(mcc_call_mpty_clear_comp1);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 2);

  // One member left: nothing to split.
  cal0_0init();
  got.clear();
  Put(2, CALL_MPTYACTIVE_STATE, CALL_INFO_SPEECH, "0222");
  Start(mcc_call_mpty_split_menu_screen);
  EXPECT_EQ(SentTotal(), 0u);
  EXPECT_EQ(Shown(), "Only one call in multiparty");
}

// The options menu's choice runs its function.
TEST_F(CallFlow, TheOptionsMenuChoiceRunsItsFunction) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Put(2, CALL_ONHOLD_STATE, CALL_INFO_SPEECH, "0222");
  const struct {
    u16 item;   // in the active-and-held menu
    u16 op;     // request, 0 none
    u16 mute;   // gv_Mute after
  } cases[] = {{0, APPI_CALL_SWAP_REQ, 0}, {1, APPI_CALL_MPTY_REQ, 0}, {3, 0, 1},
               {8, APPI_CALL_ECT_REQ, 0},  {9, APPI_CALL_DISCONNECT_REQ, 0}};
  for (const auto& c : cases) {
    got.clear();
    gv_Mute = 0;
    Task(calscr::TASK_CAL_OPTION_DYNMENU, 0, 11);
    gs_call_SelectItemMenu.v_SelectedItem = c.item;
    Start(mcc_call_menu_function);
    EXPECT_EQ(SentTotal(), c.op != 0 ? 1u : 0u) << c.item;
    if (c.op != 0) {
      EXPECT_EQ(Sent(c.op), 1u) << c.item;
    }
    EXPECT_EQ(gv_Mute, c.mute) << c.item;
    lk2_11init_menu_edit_fsm();
  }
}

// End in the in-call string editor ends the call in front as on the call's
// screen (a ringing call is refused as busy); send still checks the string.
TEST_F(CallFlow, TheEndKeyInTheInCallStringEditorEndsTheCall) {
  enum Kind : u8 { A = CALL_ACTIVE_STATE, H = CALL_ONHOLD_STATE, R = CALL_MT_ALERT_STATE };
  const struct {
    const char* what;
    const t_mcc* script;  // opened by a digit key on the call's screen when null
    std::vector<u8> states;
    u8 key;
    u16 op;
    u8 id, type;  // the release's call and type
  } cases[] = {
      {"digit on the call's screen", nullptr, {A}, LK_K_END, APPI_CALL_DISCONNECT_REQ, 1, CAL_DISC_NORMAL},
      {"digit, active and held", nullptr, {A, H}, LK_K_END, APPI_CALL_DISCONNECT_REQ, 1, CAL_DISC_NORMAL},
      {"digit, send", nullptr, {A, H}, LK_K_SEND, APPI_CALL_SWAP_REQ, 0, 0},
      {"string editor", mcc_call_incall_ss_editor, {A}, LK_K_END, APPI_CALL_DISCONNECT_REQ, 1, CAL_DISC_NORMAL},
      {"ringing call's editor", mcc_call_reject_call_ss_editor, {R}, LK_K_END, APPI_CALL_DISCONNECT_REQ, 1,
       CAL_DISC_USER_BUSY},
      {"data call's editor", mcc_call_incall_ss_editor_datacall, {R}, LK_K_END, APPI_CALL_DISCONNECT_REQ, 1,
       CAL_DISC_USER_BUSY},
  };
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    for (size_t i = 0; i < c.states.size(); ++i) Put(static_cast<u8>(i + 1), c.states[i], CALL_INFO_SPEECH, "0100");
    if (c.script == nullptr) {
      Start(mcc_call_incall);
      Press(LK_K_DIGIT, 2);
      ASSERT_EQ(Entry(1), "2") << c.what;
    } else {
      Start(c.script, "2");
    }
    EditorStarts("2");
    ASSERT_EQ(gs_look.s_me.v_State, MCC_EDIT_S) << c.what;
    got.clear();
    Press(c.key);
    ASSERT_EQ(Sent(c.op), 1u) << c.what;
    if (c.op == APPI_CALL_DISCONNECT_REQ) {
      const auto r = SentAs<t_spc_AppiDisconnectReq>(c.op);
      EXPECT_EQ(r.v_CallId, c.id) << c.what;
      EXPECT_EQ(r.v_DisconnectType, c.type) << c.what;
    }
    InputBox_Destroy(&gs_Editor.s_InputBox);  // the editor's stop is not confirmed here
  }
}

// A call ringing while a data call runs: its own keys, and of the strings
// only "0" (reject), "1" and "2" (answer, the data call ended first).
TEST_F(CallFlow, ACallRingingDuringADataCallTakesOnlyItsStrings) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_DATA, "0100");
  Put(2, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0200");
  gs_look.v_flag |= 0x800000;  // the AT call screen
  Start(mcc_call_incoming_call_handling);
  EXPECT_TRUE(WaitsIn(mcc_call_incoming_call_keyhandling_in_datacall));
  const struct {
    const char* typed;
    u16 op;
    const char* shown;
  } cases[] = {{"0", APPI_CALL_DISCONNECT_REQ, ""}, {"3", 0, "Not allowed"}, {"1234", 0, "Not allowed"}, {"", 0, ""}};
  for (const auto& c : cases) {
    lk2_11init_menu_edit_fsm();
    got.clear();
    ReportStr = nullptr;
    Start(mcc_call_check_scratchpad_contents_datacall, c.typed);
    EXPECT_EQ(SentTotal(), c.op != 0 ? 1u : 0u) << c.typed;
    if (c.op != 0) {
      EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(c.op).v_CallId, 2) << "the ringing call, not the data call";
    }
    EXPECT_EQ(Shown(), c.shown) << c.typed;
  }
  // "1" answers: the data call is ended first (the AT side's answer awaited).
  lk2_11init_menu_edit_fsm();
  got.clear();
  Start(mcc_call_check_scratchpad_contents_datacall, "1");
  EXPECT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 0u);
  EXPECT_EQ(Shown(), "");
  gs_look.v_flag &= ~0x800000u;
}

// Soft keys and the call icon by the call's progress, the loudspeaker and
// an emergency call.
TEST_F(CallFlow, SoftKeysAndTheCallIconFollowTheCall) {
  const u16 OPTIONS = 5, REJECT = 6, ACCEPT = 7, SOS = 40, SPK_ON = 183, SPK_OFF = 184;
  const struct {
    const char* what;
    const t_mcc* script;
    u8 state;
    u8 answered, loudspeaker, emergency;
    u16 left, right;
  } cases[] = {
      {"dialling, no answer yet", mcc_call_mocall_softkey_display, CALL_MO_SETUP_STATE, 0, 0, 0, 0, 0},
      {"dialling, answered", mcc_call_mocall_softkey_display, CALL_MO_SETUP_STATE, 1, 0, 0, 0, SPK_ON},
      {"dialling, loudspeaker", mcc_call_mocall_softkey_display, CALL_MO_SETUP_STATE, 1, 1, 0, 0, SPK_OFF},
      // The right soft key rejects a ringing call, loudspeaker or not.
      {"ringing", mcc_call_mtcall_softkey_display, CALL_MT_ALERT_STATE, 0, 0, 0, ACCEPT, REJECT},
      {"ringing, loudspeaker", mcc_call_mtcall_softkey_display, CALL_MT_ALERT_STATE, 0, 1, 0, ACCEPT, REJECT},
      {"active", mcc_call_display_softkey_normal_active_call_loudspk_off, CALL_ACTIVE_STATE, 1, 0, 0, OPTIONS, SPK_ON},
      {"active, loudspeaker", mcc_call_display_softkey_normal_active_call_loudspk_on, CALL_ACTIVE_STATE, 1, 1, 0,
       OPTIONS, SPK_OFF},
      {"emergency", mcc_call_display_softkey_normal_active_call_loudspk_off, CALL_ACTIVE_STATE, 1, 0, 1, SOS, SPK_ON},
  };
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    Put(1, c.state, CALL_INFO_SPEECH, "112");
    gv_CallProgress_Or_AlertIndReceived = c.answered;
    gv_loudspk_on_after_connect = c.loudspeaker;
    gv_OperCallId = 1;
    ga_CallTrack[1].v_EmergStatus = c.emergency != 0;
    gs_Softkey = {};
    Start(c.script);
    EXPECT_EQ(gs_Softkey.v_sg, SG_CALL) << c.what;
    EXPECT_EQ(gs_Softkey.v_left, c.left) << c.what;
    EXPECT_EQ(gs_Softkey.v_right, c.right) << c.what;
  }
  // The icon flashes until the network answers, then stays; off after.
  for (u8 answered : {0, 1}) {
    gv_CallProgress_Or_AlertIndReceived = answered;
    Start(mcc_call_display_single_active_icon);
    EXPECT_EQ(ga_MainIndicator[LK_IND_OFFHOOK].v_State, answered ? LK_IND_STATE_ON : LK_IND_STATE_FLASH);
  }
  Start(mcc_call_single_icon_off);
  EXPECT_EQ(ga_MainIndicator[LK_IND_OFFHOOK].v_State, LK_IND_STATE_OFF);
}

// Each call screen draws the soft keys its keys answer to, the call icon
// and the caller block: the name over the number, or the number alone.
TEST_F(CallFlow, CallScreensDrawTheirSoftKeysIconAndCaller) {
  const u16 OPTIONS = 5, REJECT = 6, ACCEPT = 7, RETRIEVE = 10, SPK_ON = 183, SPK_OFF = 184;
  struct Call {
    u8 id, state;
    const char* name;
  };
  const struct {
    const char* what;
    std::vector<Call> calls;
    u8 answered, loudspeaker;
    u16 left, right;
    u8 icon;
    const t_mcc* keys;
    bool name_over_number;
  } cases[] = {
      {"dialling", {{1, CALL_MO_SETUP_STATE, "Ann"}}, 0, 0, 0, 0, LK_IND_STATE_FLASH,
       mcc_call_show_outgoing_call_get_key, true},
      {"dialling, answered", {{1, CALL_MO_SETUP_STATE, ""}}, 1, 0, 0, SPK_ON, LK_IND_STATE_ON,
       mcc_call_show_outgoing_call_get_key, false},
      {"ringing", {{1, CALL_MT_ALERT_STATE, "Ann"}}, 0, 0, ACCEPT, REJECT, LK_IND_STATE_OFF,
       mcc_call_incoming_call_keyhandling_not_anykey, true},
      {"active", {{1, CALL_ACTIVE_STATE, "Ann"}}, 1, 0, OPTIONS, SPK_ON, LK_IND_STATE_ON, mcc_call_incall, false},
      {"active, loudspeaker", {{1, CALL_ACTIVE_STATE, ""}}, 0, 1, OPTIONS, SPK_OFF, LK_IND_STATE_ON,
       mcc_call_incall, false},
      {"held", {{1, CALL_ONHOLD_STATE, ""}}, 1, 0, OPTIONS, RETRIEVE, LK_IND_STATE_ON, mcc_call_incall, false},
      {"active and held", {{1, CALL_ACTIVE_STATE, ""}, {2, CALL_ONHOLD_STATE, ""}}, 1, 0, OPTIONS, SPK_ON,
       LK_IND_STATE_ON, mcc_call_incall, false},
      {"waiting", {{1, CALL_ACTIVE_STATE, ""}, {2, CALL_WAITING_STATE, "Ann"}}, 1, 0, ACCEPT, REJECT,
       LK_IND_STATE_ON, mcc_call_wait_keyhandling_not_anykey_answer, true},
      {"third call", {{1, CALL_ACTIVE_STATE, ""}, {2, CALL_ONHOLD_STATE, ""}, {3, CALL_WAITING_STATE, ""}}, 1, 1,
       OPTIONS, SPK_OFF, LK_IND_STATE_ON, mcc_3rd_call_wait_keyhandling_not_anykey_answer, false},
  };
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    lk_InitIndicator();
    for (const Call& k : c.calls) {
      Put(k.id, k.state, CALL_INFO_SPEECH, "0123");
      std::snprintf(ga_CallTrack[k.id].a_CallerName, CALL_NUMBER_SIZE, "%s", k.name);
    }
    gv_CallProgress_Or_AlertIndReceived = c.answered;
    gv_loudspk_on_after_connect = c.loudspeaker;
    gs_Softkey = {};
    std::fill(vScreenMem, vScreenMem + 128 * 128, u16{0x1234});
    Start(mcc_call_show_calls);
    EXPECT_TRUE(WaitsIn(c.keys)) << c.what;
    EXPECT_EQ(gs_Softkey.v_sg, SG_CALL) << c.what;
    EXPECT_EQ(gs_Softkey.v_left, c.left) << c.what;
    EXPECT_EQ(gs_Softkey.v_right, c.right) << c.what;
    EXPECT_EQ(ga_MainIndicator[LK_IND_OFFHOOK].v_State, c.icon) << c.what;
    // The name line at 76 to 91 and the number line at 94 to 109 of the
    // block; the number alone is centred on them at 85.
    const auto Drawn = [](int y) {
      return std::any_of(vScreenMem + y * 128, vScreenMem + (y + 1) * 128, [](u16 p) { return p != 0; });
    };
    if (c.name_over_number) {
      EXPECT_TRUE(Drawn(78) && Drawn(104)) << c.what << ": name and number";
      EXPECT_FALSE(Drawn(92)) << c.what << ": a gap between them";
    }
  }
  // The last call gone, the icon goes off.
  Start(mcc_call_no_calls);
  EXPECT_EQ(ga_MainIndicator[LK_IND_OFFHOOK].v_State, LK_IND_STATE_OFF);
}

// The connection tone's script marks the network's first answer and lights
// the icon once; not for a data call or with a waiting call announced.
TEST_F(CallFlow, TheNetworksFirstAnswerIsMarkedOnce) {
  const struct {
    const char* what;
    u8 info, answered, announced;
    bool marks;
  } cases[] = {
      {"speech call", CALL_INFO_SPEECH, 0, 0, true},
      {"already answered", CALL_INFO_SPEECH, 1, 0, false},
      {"data call", CALL_INFO_DATA, 0, 0, false},
      {"a waiting call announced", CALL_INFO_SPEECH, 0, 1, false},
  };
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    lk_InitIndicator();
    Put(1, CALL_MO_SETUP_STATE, c.info, "0100");
    if (c.announced) Put(2, CALL_MT_WAITING_STATE, CALL_INFO_SPEECH, "0200");
    gv_OperCallId = 1;
    gv_CurrentCallId = 1;
    gv_CallProgress_Or_AlertIndReceived = c.answered;
    Start(mcc_generate_connection_tone);
    EXPECT_EQ(gv_CallProgress_Or_AlertIndReceived, c.marks || c.answered ? 1 : 0) << c.what;
    EXPECT_EQ(ga_MainIndicator[LK_IND_OFFHOOK].v_State, c.marks ? LK_IND_STATE_ON : LK_IND_STATE_OFF) << c.what;
  }
}

// The charged call follows hold and retrieval; a number is not saved from
// an emergency call; a data call's connection ends the in-call flag.
TEST_F(CallFlow, ChargeSaveAndDataCallEntries) {
  Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0111");
  Put(2, CALL_ONHOLD_STATE, CALL_INFO_SPEECH, "0222");
  Start(mcc_call_set_aoc_hold);
  EXPECT_EQ(gv_AOCCallId, 2);
  Start(mcc_call_set_aoc_active);
  EXPECT_EQ(gv_AOCCallId, 1);

  gv_OperCallId = 1;
  ga_CallTrack[1].v_EmergStatus = true;
  ReportStr = nullptr;
  Start(mcc_call_phonebook_save, "112");
  EXPECT_EQ(Shown(), "Not allowed");

  lk2_11init_menu_edit_fsm();
  Put(3, CALL_ACTIVE_STATE, CALL_INFO_DATA, "0333");
  gs_look.v_flag |= FL_INCALL;
  Start(mcc_call_clear_voicecall_track_in_csd);
  EXPECT_EQ(gs_look.v_flag & FL_INCALL, 0u);
  EXPECT_EQ(ga_CallTrack[3].v_State, CALL_ACTIVE_STATE) << "the data call stays";
  EXPECT_EQ(ga_CallTrack[2].v_State, CALL_ONHOLD_STATE);
}

// The return to a call (from idle, or after a report) with no speech call
// in progress: a speech call being dialled or ringing keeps its screen, a
// PC's data call goes back to the AT prompt's screen by its state, and with
// neither the in-call flag ends. Before, a PC's data call being dialled
// came back on the speech call's screen.
TEST_F(CallFlow, TheCallsReturnWithoutASpeechCallInProgress) {
  constexpr u32 k_AtCallFlag = 0x800000;
  const struct {
    const char* what;
    u8 state, info;
    u32 flags;
    u8 at_state;
    const t_mcc* waits;  // null: the script ended
  } cases[] = {
      {"a speech call dialled", CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, 0, AT_STATE_IDLE,
       mcc_call_show_outgoing_call_get_key},
      {"a speech call ringing", CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, 0, AT_STATE_IDLE,
       mcc_call_incoming_call_keyhandling_not_anykey},
      {"a PC's data call dialled", CALL_MO_SETUP_STATE, CALL_INFO_DATA, k_AtCallFlag, AT_STATE_MO,
       mcc_at_outgoing_csd_getkey},
      {"a PC's fax call ringing", CALL_MT_ALERT_STATE, CALL_INFO_FAX, k_AtCallFlag, AT_STATE_MT_CABLE,
       mcc_call_show_data_fax_getkey},
      {"a data call without its AT screen", CALL_MO_SETUP_STATE, CALL_INFO_DATA, 0, AT_STATE_IDLE, nullptr},
      {"no call", CALL_IDLE_STATE, CALL_INFO_SPEECH, 0, AT_STATE_IDLE, nullptr},
  };
  for (const auto& c : cases) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    if (c.state != CALL_IDLE_STATE) Put(1, c.state, c.info, "0100");
    gv_AtState = c.at_state;
    gs_look.v_flag = FL_INCALL | c.flags;
    Start(mcc_call_back_to_call);
    if (c.waits != nullptr) {
      EXPECT_TRUE(WaitsIn(c.waits)) << c.what;
      EXPECT_NE(gs_look.v_flag & FL_INCALL, 0u) << c.what;
    } else {
      EXPECT_TRUE(Ended()) << c.what;
      EXPECT_EQ(gs_look.v_flag & (FL_INCALL | k_AtCallFlag), 0u) << c.what;
    }
  }
  gs_look.v_flag = 0;
  gv_AtState = AT_STATE_INACTIVE;
}

// A dialling call is released by the user unless the toolkit dialled it;
// the outer display's texts carry the line mark; the shift timer starts and
// stops.
TEST_F(CallFlow, ReleaseByTheToolkitOuterTextsAndTheShiftTimer) {
  Put(1, CALL_MO_SETUP_STATE, CALL_INFO_SPEECH, "0123456789");
  gv_OperCallId = 1;
  Start(mcc_call_check_disc_stk);
  ASSERT_EQ(Sent(APPI_CALL_DISCONNECT_REQ), 1u);
  EXPECT_EQ(SentAs<t_spc_AppiDisconnectReq>(APPI_CALL_DISCONNECT_REQ).v_CallId, 1);

  lk2_11init_menu_edit_fsm();
  cal0_0init();
  Put(1, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0123456789");
  std::strcpy(ga_CallTrack[1].a_CallerName, "Ann");
  Task(calscr::TASK_CAL_SET_SHIFT_CALL_STATE, CALL_MT_ALERT_STATE);
  gv_AlsLine_info = 2;
  Start(mcc_call_sub_set_name_with_als_info);
  const std::string name = Entry(1);
  EXPECT_NE(name.find("Ann"), std::string::npos) << name;
  EXPECT_NE(name, "Ann") << "the line mark";
  Start(mcc_call_sub_set_number_with_als_info);
  EXPECT_EQ(Entry(1).find("Ann"), std::string::npos) << Entry(1);
  EXPECT_NE(Entry(1).find("789"), std::string::npos) << "the number: " << Entry(1);

  Start(mcc_call_start_shift_timer);
  EXPECT_GT(RtkTimerExtractValue(lk_TimerId(TIMER_CALL_TEXT_SHIFT)), 0u);
  Start(mcc_call_stop_shift_timer);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_CALL_TEXT_SHIFT)), 0u);
}

// The waiting call's screen (here a third call's) moves a caller text too
// wide for its line; the in-call menu over it keeps the steps off the
// screen; answering or rejecting the waiting call stops the shifting.
TEST_F(CallFlow, TheWaitingCallsTextShiftsUntilItIsAnsweredOrRejected) {
  const u32 k_Timer = lk_TimerId(TIMER_CALL_TEXT_SHIFT);
  for (const t_mcc* vl_End : {mcc_call_accept_wait, mcc_call_reject_wait}) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    Put(1, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0100");
    Put(3, CALL_ONHOLD_STATE, CALL_INFO_SPEECH, "0101");
    Put(2, CALL_WAITING_STATE, CALL_INFO_SPEECH, "01234567890123456789");
    Start(mcc_call_show_3rd_call);
    EXPECT_GT(RtkTimerExtractValue(k_Timer), 0u);
    EXPECT_EQ(gv_CallTextShiftTimerStarted, 1);
    EXPECT_EQ(gv_CallShiftFlag & 1, 1);
    const std::string vl_Before = ga_Call_ShiftNumber;
    lk2_11init_menu_edit_fsm();
    Start(mcc_call_incall_menu);
    EXPECT_EQ(gv_CallShiftFlag & 1, 0) << "nothing drawn over the menu";
    Task(calscr::TASK_CAL_SHIFT_TEXT);
    EXPECT_NE(vl_Before, ga_Call_ShiftNumber) << "the text still moves";
    if (gs_call_SelectItemMenu.v_ListItems != nullptr) RtkReleaseMemory(gs_call_SelectItemMenu.v_ListItems);
    gs_call_SelectItemMenu = {};
    lk2_11init_menu_edit_fsm();
    Start(vl_End);
    EXPECT_EQ(RtkTimerExtractValue(k_Timer), 0u) << (vl_End == mcc_call_accept_wait ? "answered" : "rejected");
    EXPECT_EQ(gv_CallTextShiftTimerStarted, 0);
  }
}

// The answer timer (automatic answer, headset in) stops when the call it
// waits for is answered, refused, gone or the last call ended.
TEST_F(CallFlow, TheAnswerTimerStopsWithItsCall) {
  const u32 k_Timer = lk_TimerId(TIMER_AUTO_ANSWER);
  u8 vl_On = 1;
  set1_1write_eeprom(SET_ITEM_AUTO_ANSWER, &vl_On);
  s_env_DeviceStatus.v_Flags |= ENV_DEVICE_EARJACK;
  const struct {
    const char* what;
    u8 key;         // pressed on the ringing screen, 0 none
    bool released;  // the call gone before the expiry
  } cases[] = {{"send", LK_K_SEND, false}, {"end", LK_K_END, false}, {"gone", 0, true}};
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    got.clear();
    Put(1, CALL_MT_ALERT_STATE, CALL_INFO_SPEECH, "0100");
    Start(mcc_call_show_incoming_call);
    ASSERT_NE(RtkTimerExtractValue(k_Timer), 0u) << c.what;
    if (c.key != 0) Press(c.key);
    if (c.released) {
      ga_CallTrack[1].v_State = CALL_IDLE_STATE;
      Start(mcc_call_timeout_ind);
      EXPECT_EQ(Sent(APPI_CALL_ANSWER_REQ), 0u) << c.what;
    }
    EXPECT_EQ(RtkTimerExtractValue(k_Timer), 0u) << c.what;
  }
  Start(mcc_call_show_incoming_call);
  ASSERT_NE(RtkTimerExtractValue(k_Timer), 0u);
  Start(mcc_call_no_calls);
  EXPECT_EQ(RtkTimerExtractValue(k_Timer), 0u) << "no call left";
  s_env_DeviceStatus.v_Flags &= static_cast<u8>(~ENV_DEVICE_EARJACK);
  vl_On = 0;
  set1_1write_eeprom(SET_ITEM_AUTO_ANSWER, &vl_On);
}

}  // namespace
