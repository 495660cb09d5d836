// The PC-connection module against recorded messages: its requests to the
// AT side, the AT side's indications and replies (short and overlong ones
// too), and its scripts' state flows run by the framework's interpreter.
#include <cstring>
#include <string>

#include "at.h"
#include "call.h"
#include "calint.h"
#include "atp.h"
#include "hcl.h"
#include "mms.h"
#include "pap.h"
#include "look.h"
#include "lk4int.h"
#include "lk8nav.h"
#include "settest.h"

using namespace settest;

namespace {

constexpr u32 k_AtCallFlag = 0x00800000, k_TimerFlag = 0x10;
constexpr u16 MOBI_ENV_SWITCHOFF_REQ = 0x0A11;  // the power module's request to the environment
constexpr u16 APPI_ACC_SWITCH_OFF_REQ = 0x2238;  // to the SIM access side

// A message laid out as the AT side sends it: the header, then the body.
alignas(8) u8 ga_Msg[512];
u32 AtMsg(u16 vp_Op, const Bytes& vp_Body, u16 vp_Length = 0) {
  std::memset(ga_Msg, 0xA5, sizeof ga_Msg);
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_Msg);
  *h = {};
  if (!vp_Body.empty()) std::memcpy(ga_Msg + sizeof(t_MsgHeader), vp_Body.data(), vp_Body.size());
  h->v_Length = vp_Length != 0 ? vp_Length : static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  h->v_OperationType = vp_Op;
  return rtk_PtrToU32(ga_Msg);
}
Bytes ComInfo(u8 vp_Id, u8 vp_Type, u8 vp_Counter, const std::string& vp_Text) {
  Bytes b = {vp_Id, vp_Type, vp_Counter};
  b.insert(b.end(), vp_Text.begin(), vp_Text.end());
  return b;
}

void Req(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_AT, vp_Code, a3);
  at0_1bs(&m);
}
void Ind(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(SG_AT, vp_Code);
  at0_3ip(vp_Msg, &m);
}
bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_AT, vp_Code, a3);
  return at0_4if(0, &m);
}
void Task(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_AT, vp_Code, a3);
  at0_5task(&m);
}

class AtTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    at0_0init();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    gs_look.v_flag = 0;
    s_mes = {};
  }
  void TearDown() override {
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    SetTest::TearDown();
  }
  // The framework starting a script on a message.
  static void Start(const t_mcc* pp_Script, u16 vp_Op = 0, u32 vp_Msg = 0) {
    s_mes = {};
    s_mes.v_OperationType = vp_Op;
    s_mes.v_MessageType = LK_MSG_IND;
    s_mes.v_Inparam = vp_Msg;
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  }
  // A message to the running script.
  static void Deliver(u16 vp_Op, u8 vp_Kind, u32 vp_Msg) {
    s_mes = {};
    s_mes.v_OperationType = vp_Op;
    s_mes.v_MessageType = vp_Kind;
    s_mes.v_Inparam = vp_Msg;
    lk1_2menu_edit_fsm();
  }
  static bool Running() { return gs_look.s_me.v_State != MCC_ZERO_S; }
  static size_t Count(u16 vp_Op) {
    size_t n = 0;
    for (const Sent& s : g_Sent) n += s.v_Op == vp_Op ? 1 : 0;
    return n;
  }
};

// ---------------------------------------------------------------- requests

TEST_F(AtTest, RequestsGoToTheCustomisationProcessWithTheirBodies) {
  gv_ComId = 7;
  struct Case {
    u16 code, a3, op;
    Bytes body;  // after the header
  };
  const Case k[] = {
      {AT_REQ_SWITCH_OFF, 0, MAPI_ATP_SWITCH_OFF_REQ, {}},
      {AT_REQ_KILL_COM, 1, MAPI_ATP_KILL_COM_REQ, {7, AT_KILL_END}},
      {AT_REQ_KILL_COM, 2, MAPI_ATP_KILL_COM_REQ, {7, AT_KILL_REJECT}},
      {AT_REQ_KILL_COM, 0, MAPI_ATP_KILL_COM_REQ, {7, AT_KILL_END}},
      {AT_REQ_KILL_COM, 3, MAPI_ATP_KILL_COM_REQ, {7, AT_KILL_END}},
      {AT_REQ_DISCONNECT_RSP, 0, MAPI_ATP_DISCONNECT_RSP, {}},
      {AT_REQ_CONNECT_RSP, 0, MAPI_ATP_CONNECT_RSP, {}},
      {AT_REQ_CONNECT_RJT, 0, MAPI_ATP_CONNECT_RJT, {18, 2}},
      {AT_REQ_PERMISSION_RSP, 0, MAPI_ATP_GET_PERMISSION_RSP, {0}},
      {AT_REQ_PERMISSION_RSP, 3, MAPI_ATP_GET_PERMISSION_RSP, {3}},
  };
  for (const Case& c : k) {
    g_Sent.clear();
    Req(c.code, c.a3);
    ASSERT_EQ(g_Sent.size(), 1u) << c.code;
    EXPECT_EQ(g_Sent[0].v_To, PROCESS_ATPCTM);
    EXPECT_EQ(g_Sent[0].v_Op, c.op);
    ASSERT_GE(g_Sent[0].v_Raw.size(), sizeof(t_MsgHeader) + c.body.size()) << c.code;
    EXPECT_EQ(Bytes(g_Sent[0].v_Raw.begin() + sizeof(t_MsgHeader),
                    g_Sent[0].v_Raw.begin() + static_cast<long>(sizeof(t_MsgHeader) + c.body.size())),
              c.body)
        << c.code << " " << c.a3;
  }
  g_Sent.clear();
  g_Backlight = -1;
  Req(AT_REQ_DISCONNECT_RSP);
  EXPECT_EQ(g_Backlight, 0) << "the light on with the stored time";
  g_Sent.clear();
  Req(6);
  Req(40);
  EXPECT_TRUE(g_Sent.empty());
}

// ---------------------------------------------------------------- indications

TEST_F(AtTest, ConnectionInformationIsBoundedAndTerminated) {
  Ind(AT_IP_COM_INFO, AtMsg(MAPI_ATP_COM_INFO_IND, ComInfo(3, AT_COM_GPRS, 1, std::string("internet") + '\0')));
  EXPECT_EQ(gv_ComId, 3);
  EXPECT_EQ(gv_ComType, AT_COM_GPRS);
  EXPECT_EQ(gv_CounterType, 1);
  EXPECT_STREQ(ga_PhoneNumber, "internet");
  // 161 characters without a terminator: 160 kept and terminated.
  Ind(AT_IP_COM_INFO, AtMsg(MAPI_ATP_COM_INFO_IND, ComInfo(4, AT_COM_CSD, 2, std::string(161, '7'))));
  EXPECT_EQ(std::string(ga_PhoneNumber), std::string(160, '7'));
  // A text that stops at the message's end: nothing past it is read (the
  // buffer behind holds 0xA5).
  Ind(AT_IP_COM_INFO, AtMsg(MAPI_ATP_COM_INFO_IND, ComInfo(5, AT_COM_CSD, 2, "1002")));
  EXPECT_STREQ(ga_PhoneNumber, "1002");
  EXPECT_TRUE(g_Reports.empty());
  // Too short for the three identifiers: nothing taken, reported.
  Ind(AT_IP_COM_INFO, AtMsg(MAPI_ATP_COM_INFO_IND, {9, 9}));
  EXPECT_EQ(gv_ComId, 5);
  EXPECT_STREQ(ga_PhoneNumber, "1002");
  EXPECT_EQ(g_Reports, std::vector<u32>{AT_GD_SHORT_IND});
}

TEST_F(AtTest, ByteCountsTakeReceivedAndSentApart) {
  Bytes b(8);
  const u32 rx = 1000, tx = 52;
  std::memcpy(b.data(), &rx, 4);
  std::memcpy(b.data() + 4, &tx, 4);
  Ind(AT_IP_BYTE_COUNT, AtMsg(MAPI_ATP_BYTE_COUNT_IND, b));
  EXPECT_EQ(gs_ByteCount.v_RxBytes, 1000u);
  EXPECT_EQ(gs_ByteCount.v_TxBytes, 52u);
  Ind(AT_IP_BYTE_COUNT, AtMsg(MAPI_ATP_BYTE_COUNT_IND, Bytes(7, 0xFF)));
  EXPECT_EQ(gs_ByteCount.v_RxBytes, 1000u);
  EXPECT_EQ(g_Reports.size(), 1u);
  Task(AT_TASK_CLEAR_COUNTERS);
  EXPECT_EQ(gs_ByteCount.v_RxBytes + gs_ByteCount.v_TxBytes, 0u);
}

TEST_F(AtTest, TheSpeechCallNumberGoesToTheEditBuffer) {
  Ind(AT_IP_SPEECH_CALL, AtMsg(MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND, {'1', '0', '0', '2', 0}));
  EXPECT_EQ(Entry(1), "1002");
  // A field without a terminator is cut inside it.
  Bytes b(sizeof(t_atp_ExternSpeechOutgoingCallInd) - sizeof(t_MsgHeader), '5');
  Ind(AT_IP_SPEECH_CALL, AtMsg(MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND, b));
  EXPECT_EQ(Entry(1), std::string(162, '5'));
  // An empty message dials nothing.
  Ind(AT_IP_SPEECH_CALL, AtMsg(MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND, {}));
  EXPECT_EQ(Entry(1), "");
}

TEST_F(AtTest, TheKillErrorPutsItsCauseTextInTheEditBuffer) {
  const t_mcc m = Op(SG_AT, AT_REQ_KILL_COM, 1);
  at0_2rp(AtMsg(MAPI_ATP_KILL_COM_ERR, {1, 18, 2}), LK_MSG_ERR, &m);
  EXPECT_EQ(Entry(1), lk2_13ErrorText(MAPI_ATP_KILL_COM_ERR, 18, 2, SG_AT));
  // The confirmation leaves the buffer alone.
  lk3_0InitEditBuffer();
  at0_2rp(AtMsg(MAPI_ATP_KILL_COM_CNF, {1}), LK_MSG_CNF, &m);
  EXPECT_EQ(Entry(1), "<none>");
}

// ---------------------------------------------------------------- conditions and actions

TEST_F(AtTest, ConditionsAndActions) {
  EXPECT_TRUE(If(AT_IF_STATE, 0));
  EXPECT_TRUE(If(AT_IF_COUNTER_TYPE, 2));
  EXPECT_TRUE(If(AT_IF_COM_TYPE, 255));
  EXPECT_TRUE(If(AT_IF_DISTURB_DISPLAY, 1));
  Task(AT_TASK_DISTURB_DISPLAY, 0);
  EXPECT_TRUE(If(AT_IF_DISTURB_DISPLAY, 0));
  Task(AT_TASK_TIMER_START, 2);
  EXPECT_TRUE(If(AT_IF_TIMER_START, 2));
  EXPECT_FALSE(If(AT_IF_AT_CALL_SCREEN));
  gs_look.v_flag |= k_AtCallFlag;
  EXPECT_TRUE(If(AT_IF_AT_CALL_SCREEN));
  EXPECT_FALSE(If(6, 0));
  // The reset of a connection.
  Ind(AT_IP_COM_INFO, AtMsg(MAPI_ATP_COM_INFO_IND, ComInfo(1, AT_COM_FAX, 1, "12")));
  gs_ByteCount = {5, 6};
  Task(AT_TASK_RESET_COM);
  EXPECT_TRUE(If(AT_IF_COUNTER_TYPE, 2) && If(AT_IF_COM_TYPE, 255));
  EXPECT_STREQ(ga_PhoneNumber, "");
  EXPECT_EQ(gs_ByteCount.v_TxBytes + gs_ByteCount.v_RxBytes, 0u);
  Task(AT_TASK_BUFFER_ONE);
  EXPECT_EQ(Entry(1), "1");
  // The melodies: 0 and 1 only.
  for (u16 v : {0, 1, 2}) Task(AT_TASK_MELODY, v);
  ASSERT_EQ(g_Melodies.size(), 2u);
  EXPECT_EQ(g_Melodies[0].v_Id, 71);
  EXPECT_EQ(g_Melodies[1].v_Id, 72);
  EXPECT_EQ(g_Melodies[1].v_Level, 4);
  EXPECT_EQ(g_Melodies[1].v_Priority, 2);
}

// ---------------------------------------------------------------- flows

TEST_F(AtTest, APcTakesTheLinkOnlyFromNoPc) {
  struct Case {
    u8 before, after;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{6, 6}}) {
    g_Sent.clear();
    gv_AtState = c.before;
    gs_ByteCount = {3, 4};
    Start(mcc_at_connect_ind, MAPI_ATP_CONNECT_IND, AtMsg(MAPI_ATP_CONNECT_IND, {0}));
    EXPECT_EQ(gv_AtState, c.after) << int(c.before);
    EXPECT_EQ(gs_ByteCount.v_TxBytes == 0, c.before == 0) << "counters cleared only with the state";
    EXPECT_EQ(Count(MAPI_ATP_CONNECT_RSP), 1u);
    EXPECT_FALSE(Running());
  }
  // The PC leaves: answered, state 0, the display flag back.
  gv_AtState = 1;
  gv_DisturbDisplay = false;
  Start(mcc_at_disconnect_ind, MAPI_ATP_DISCONNECT_IND, AtMsg(MAPI_ATP_DISCONNECT_IND, {0, 0, 0}));
  EXPECT_EQ(gv_AtState, 0);
  EXPECT_TRUE(gv_DisturbDisplay);
  EXPECT_EQ(Count(MAPI_ATP_DISCONNECT_RSP), 1u);
  // Permission is given.
  g_Sent.clear();
  Start(mcc_at_get_permission_rsp, MAPI_ATP_GET_PERMISSION_IND, AtMsg(MAPI_ATP_GET_PERMISSION_IND, {1, 0, 0, 0}));
  ASSERT_EQ(Count(MAPI_ATP_GET_PERMISSION_RSP), 1u);
  EXPECT_EQ(g_Sent[0].At(sizeof(t_MsgHeader)), 0);
}

TEST_F(AtTest, EndingAConnectionLeavesThePcOnTheLinkUnlessThereWasNone) {
  const std::pair<u8, u8> k[] = {{0, 0}, {2, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
  for (const auto& [before, after] : k) {
    g_Sent.clear();
    gv_AtState = before;
    gv_ComId = 9;
    Start(mcc_at_kill_com_req);
    ASSERT_TRUE(Running()) << "waits for the kill reply";
    ASSERT_EQ(Count(MAPI_ATP_KILL_COM_REQ), 1u);
    EXPECT_EQ(g_Sent[0].At(sizeof(t_MsgHeader)), 9);
    EXPECT_EQ(g_Sent[0].At(sizeof(t_MsgHeader) + 1), AT_KILL_END);
    Deliver(MAPI_ATP_KILL_COM_CNF, LK_MSG_CNF, AtMsg(MAPI_ATP_KILL_COM_CNF, {9, 0, 0, 0}));
    EXPECT_EQ(gv_AtState, after) << int(before);
    EXPECT_FALSE(Running());
  }
  // Rejected: kill type 17; an error leaves the state and shows its text.
  g_Sent.clear();
  gv_AtState = 3;
  Start(mcc_at_reject_incoming);
  ASSERT_EQ(Count(MAPI_ATP_KILL_COM_REQ), 1u);
  EXPECT_EQ(g_Sent.back().At(sizeof(t_MsgHeader) + 1), AT_KILL_REJECT);
  Deliver(MAPI_ATP_KILL_COM_ERR, LK_MSG_ERR, AtMsg(MAPI_ATP_KILL_COM_ERR, {9, 18, 2}));
  EXPECT_EQ(gv_AtState, 3);
  // The reply that comes outside a wait.
  lk2_11init_menu_edit_fsm();
  gv_AtState = 2;
  Start(mcc_at_kill_com_rsp, MAPI_ATP_KILL_COM_CNF, AtMsg(MAPI_ATP_KILL_COM_CNF, {9}));
  EXPECT_EQ(gv_AtState, 0);
}

TEST_F(AtTest, AConnectionThatEndsWithoutInformation) {
  // Packet data: state 0 or 1, no result, the AT-call flag untouched.
  for (const auto& [before, after] : {std::pair<u8, u8>{0, 0}, {6, 1}, {2, 1}}) {
    gv_AtState = before;
    gv_ComType = AT_COM_GPRS;
    gs_look.v_flag = k_AtCallFlag | k_TimerFlag;
    Start(mcc_at_com_noinfo_ind, MAPI_ATP_COM_NOINFO_IND, AtMsg(MAPI_ATP_COM_NOINFO_IND, {1, 0, 0, 0}));
    EXPECT_EQ(gv_AtState, after) << int(before);
    EXPECT_EQ(gs_look.v_flag, k_AtCallFlag | k_TimerFlag);
    EXPECT_EQ(gv_ComType, AT_COM_NONE);
  }
  // A data call: both flags cleared, the start state reset.
  gv_AtState = 6;
  gv_ComType = AT_COM_CSD;
  gv_timer_start_state = 1;
  gs_look.v_flag = k_AtCallFlag | k_TimerFlag;
  Start(mcc_at_com_noinfo_ind, MAPI_ATP_COM_NOINFO_IND, AtMsg(MAPI_ATP_COM_NOINFO_IND, {1, 0, 0, 0}));
  EXPECT_EQ(gv_AtState, 1);
  EXPECT_EQ(gs_look.v_flag & (k_AtCallFlag | k_TimerFlag), 0u);
  EXPECT_EQ(gv_timer_start_state, 0);
}

TEST_F(AtTest, OnlyATimedConnectionStartsTheCallTimer) {
  for (u8 counter : {1, 2, 0}) {
    lk2_11init_menu_edit_fsm();
    gs_look.v_flag = 0;
    gv_CounterType = counter;
    gv_ComType = AT_COM_GPRS;
    gv_timer_start_state = 2;
    Start(mcc_at_com_start_ind, MAPI_ATP_COM_START_IND, AtMsg(MAPI_ATP_COM_START_IND, {1, 0, 0, 0}));
    EXPECT_EQ(gv_AtState, 6);
    EXPECT_EQ((gs_look.v_flag & k_TimerFlag) != 0, counter == 1) << int(counter);
    EXPECT_EQ(gv_timer_start_state, counter == 1 ? 0 : 2) << int(counter);
  }
  // A data connection shows its screen and waits for the end key; the call
  // module's in-call flag, set while the call was set up, ends with its
  // start (the return to idle then takes the AT screen, not a call's).
  for (const u32 flags : {k_AtCallFlag | FL_INCALL, k_AtCallFlag}) {
    lk2_11init_menu_edit_fsm();
    gs_look.v_flag = flags;
    g_InCall = (flags & FL_INCALL) != 0;  // the framework's query (a spy here)
    gv_CounterType = 2;
    gv_ComType = AT_COM_CSD;
    Start(mcc_at_com_start_ind, MAPI_ATP_COM_START_IND, AtMsg(MAPI_ATP_COM_START_IND, {1, 0, 0, 0}));
    EXPECT_TRUE(Running());
    EXPECT_EQ(gs_look.v_flag & (FL_INCALL | k_AtCallFlag), k_AtCallFlag) << std::hex << flags;
  }
  gs_look.v_flag = 0;
  g_InCall = false;
}

TEST_F(AtTest, RootScreenWithoutADataCallDropsTheFlag) {
  for (const auto& [before, after] : {std::pair<u8, u8>{2, 0}, {1, 1}, {0, 0}}) {
    gv_AtState = before;
    gs_ByteCount = {1, 1};
    gs_look.v_flag = k_AtCallFlag;
    Start(mcc_at_back_to_at_screen);
    EXPECT_EQ(gv_AtState, after);
    EXPECT_EQ(gs_look.v_flag & k_AtCallFlag, 0u);
    EXPECT_EQ(gs_ByteCount.v_TxBytes == 0, before == 1) << int(before);
  }
}

// A call answered while a data call runs: the connection is killed first
// (type 16 connected, 17 for a data call ringing with a PC), its end moves the
// state as a kill's confirmation does, then the answer goes out.
TEST_F(AtTest, AnsweringAnotherCallEndsTheDataCallFirst) {
  const std::pair<u8, u8> k[] = {{AT_STATE_CONNECTED, AT_KILL_END}, {AT_STATE_MT_CABLE, AT_KILL_REJECT}};
  for (const auto& [state, kill] : k) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    g_Sent.clear();
    ga_CallTrack[2].v_State = CALL_MT_ALERT_STATE;
    ga_CallTrack[2].v_CallInfo = CALL_INFO_SPEECH;
    gv_AtState = state;
    gv_ComId = 7;
    gs_look.v_flag = k_AtCallFlag;
    Start(mcc_call_accept_incoming_screen);
    ASSERT_EQ(Count(MAPI_ATP_KILL_COM_REQ), 1u) << int(state);
    EXPECT_EQ(g_Sent.back().At(sizeof(t_MsgHeader)), 7);
    EXPECT_EQ(g_Sent.back().At(sizeof(t_MsgHeader) + 1), kill);
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 0u) << "not before the data call ended";
    Deliver(MAPI_ATP_COM_NOINFO_IND, LK_MSG_IND, AtMsg(MAPI_ATP_COM_NOINFO_IND, {7, 0, 0, 0}));
    EXPECT_EQ(gv_AtState, AT_STATE_IDLE);
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 1u) << int(state);
  }
  // Without a data call the answer goes out at once.
  lk2_11init_menu_edit_fsm();
  cal0_0init();
  g_Sent.clear();
  ga_CallTrack[2].v_State = CALL_MT_ALERT_STATE;
  gs_look.v_flag = 0;
  Start(mcc_call_accept_incoming_screen);
  EXPECT_EQ(Count(MAPI_ATP_KILL_COM_REQ), 0u);
  EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 1u);
}

// The network releases a data or fax call: the call module ends the AT
// side's call as its end would (2 or 0 give 0, anything else 1; the flags
// and the start state cleared), the entry freed; a speech call's release
// leaves the AT side alone.
TEST_F(AtTest, TheNetworksReleaseOfADataCallEndsTheAtSidesCall) {
  struct Case {
    u16 op;
    u8 info, before, after;
    bool ended;
  };
  const Case k[] = {
      {APPI_CALL_ASYNC_DISCONNECT_IND, CALL_INFO_DATA, AT_STATE_MT_CABLE, AT_STATE_IDLE, true},
      {APPI_CALL_ASYNC_DISCONNECT_IND, CALL_INFO_FAX, AT_STATE_MT_NO_CABLE, AT_STATE_INACTIVE, true},
      {APPI_CALL_DISCONNECT_IND, CALL_INFO_DATA, AT_STATE_CONNECTED, AT_STATE_IDLE, true},
      {APPI_CALL_ASYNC_DISCONNECT_IND, CALL_INFO_SPEECH, AT_STATE_IDLE, AT_STATE_IDLE, false},
  };
  for (const Case& c : k) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    ga_CallTrack[1].v_State = c.before == AT_STATE_CONNECTED ? CALL_ACTIVE_STATE : CALL_MT_ALERT_STATE;
    ga_CallTrack[1].v_CallInfo = c.info;
    gv_AtState = c.before;
    gv_ComType = AT_COM_CSD;
    gv_timer_start_state = 1;
    gs_look.v_flag = c.ended ? k_AtCallFlag | k_TimerFlag : 0;
    Bytes body;
    if (c.op == APPI_CALL_DISCONNECT_IND) {
      t_spc_AppiDisconnectCnf m{};  // the router's copy of the confirmation
      m.v_CallId = 1;
      const u8* b = reinterpret_cast<const u8*>(&m);
      body.assign(b + sizeof(t_MsgHeader), b + sizeof m);
    } else {
      t_spc_AppiAsyncDisconnectInd m{};
      m.v_CallId = 1;
      m.v_CauseSelect = 0x43;
      m.v_Cause = 16;
      const u8* b = reinterpret_cast<const u8*>(&m);
      body.assign(b + sizeof(t_MsgHeader), b + sizeof m);
    }
    Start(c.op == APPI_CALL_DISCONNECT_IND ? mcc_call_disconnect_ind : mcc_call_async_disconnect_ind, c.op,
          AtMsg(c.op, body));
    EXPECT_EQ(gv_AtState, c.after) << int(c.info) << "/" << int(c.before);
    EXPECT_EQ(ga_CallTrack[1].v_State, CALL_IDLE_STATE);
    EXPECT_EQ(gs_look.v_flag & (k_AtCallFlag | k_TimerFlag), 0u) << int(c.info) << "/" << int(c.before);
    EXPECT_EQ(gv_timer_start_state, c.ended ? 0 : 1) << int(c.info) << "/" << int(c.before);
    EXPECT_EQ(gv_ComType, c.ended ? AT_COM_NONE : AT_COM_CSD) << int(c.info) << "/" << int(c.before);
  }
}

// A call the PC set up, by its bearer: data and fax take the outgoing data
// screen (state 4, the flag, timer start 2) unless no PC is on the link;
// speech keeps the call screen.
TEST_F(AtTest, APcsDataOrFaxCallTakesTheOutgoingDataScreen) {
  struct Case {
    u8 octet3, before, after;
    bool flag;
  };
  const Case k[] = {{0xA2, AT_STATE_IDLE, AT_STATE_MO, true},
                    {0xA3, AT_STATE_IDLE, AT_STATE_MO, true},
                    {0xA2, AT_STATE_INACTIVE, AT_STATE_INACTIVE, false},
                    {0xA0, AT_STATE_IDLE, AT_STATE_IDLE, false}};
  for (const Case& c : k) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    gs_look.v_flag = 0;
    gv_AtState = c.before;
    gv_timer_start_state = 0;
    t_spc_AppiMoSetupCnf m{};
    m.v_CallId = 1;
    std::strcpy(m.s_CalledNumber.a_PhoneNumber, "1002");
    m.s_BcList.s_BcList1 = {7, {c.octet3, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6}};
    const u8* b = reinterpret_cast<const u8*>(&m);
    const Bytes body(b + sizeof(t_MsgHeader), b + sizeof m);
    Start(mcc_call_mo_setup_ind, APPI_CALL_MO_SETUP_IND, AtMsg(APPI_CALL_MO_SETUP_IND, body));
    EXPECT_EQ(gv_AtState, c.after) << std::hex << int(c.octet3) << " " << int(c.before);
    EXPECT_EQ((gs_look.v_flag & k_AtCallFlag) != 0, c.flag) << std::hex << int(c.octet3);
    EXPECT_EQ(gv_timer_start_state, c.flag ? 2 : 0);
  }
}

TEST_F(AtTest, SwitchOffOnlyWithAPc) {
  gv_AtState = 0;
  Start(mcc_at_switch_off_req);
  EXPECT_TRUE(g_Sent.empty());
  gv_AtState = 1;
  Start(mcc_at_switch_off_req);
  ASSERT_EQ(Count(MAPI_ATP_SWITCH_OFF_REQ), 1u);
  EXPECT_TRUE(Running());
  Deliver(MAPI_ATP_SWITCH_OFF_CNF, LK_MSG_CNF, AtMsg(MAPI_ATP_SWITCH_OFF_CNF, {}));
  EXPECT_EQ(gv_AtState, 0);
}

// The power module's switch-off: the clock stopped and the MMS client let
// go, then a PC (the AT side confirms); then the switch-off animation and
// the SIM side's switch-off. The environment is asked only when the
// switch-off timer expires, so that the SIM side can detach first.
TEST_F(AtTest, PowerSwitchOffLetsThePcAndTheSimSideGoBeforeTheEnvironment) {
  for (const u8 at : {1, 0}) {
    SCOPED_TRACE(int(at));
    g_Sent.clear();
    g_Timers.clear();
    gs_look.p_SwitchOffTimerSequence = nullptr;
    gv_MmsIsPowerOff = 0;
    v_RtcInitFlag = 1;
    AnimationTimerId = 0;
    gv_AtState = at;
    Start(mcc_pap_switch_off_ind);
    EXPECT_EQ(v_RtcInitFlag, 0);
    EXPECT_EQ(gv_MmsIsPowerOff, 1);
    EXPECT_EQ(Count(MAPI_ATP_SWITCH_OFF_REQ), at);
    if (at != 0) {
      EXPECT_TRUE(Running());
      EXPECT_EQ(Count(APPI_ACC_SWITCH_OFF_REQ), 0u);
      Deliver(MAPI_ATP_SWITCH_OFF_CNF, LK_MSG_CNF, AtMsg(MAPI_ATP_SWITCH_OFF_CNF, {}));
      EXPECT_EQ(gv_AtState, 0);
    }
    EXPECT_FALSE(Running());
    EXPECT_EQ(AnimationTimerId, 11);
    ASSERT_EQ(Count(APPI_ACC_SWITCH_OFF_REQ), 1u);
    EXPECT_EQ(Count(MOBI_ENV_SWITCHOFF_REQ), 0u);
    ASSERT_FALSE(g_Timers.empty());
    EXPECT_EQ(g_Timers.back().v_Id, lk_TimerId(TIMER_SWITCHOFF));
    EXPECT_EQ(g_Timers.back().v_Count, lk_MsTicks(PAP_SWITCH_OFF_DELAY_MS));
    // The timer's expiry, as the framework runs it.
    ASSERT_NE(gs_look.p_SwitchOffTimerSequence, nullptr);
    Start(gs_look.p_SwitchOffTimerSequence);
    ASSERT_EQ(Count(MOBI_ENV_SWITCHOFF_REQ), 1u);
    const Sent& off = g_Sent.back();
    EXPECT_EQ(off.v_Op, MOBI_ENV_SWITCHOFF_REQ);
    EXPECT_EQ(off.At(8), 1);
    EXPECT_FALSE(Running());
  }
}

}  // namespace
