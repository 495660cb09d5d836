// The keyboard process: short, long and repeated presses, key modes, the
// dark display, overload and the editor's configuration.
#include "kbdtest.h"
#include "look.h"
#include "sms.h"

// The MMI's answers to the keyboard: the idle screen and a call in progress.
bool g_IdleMenu = true;
bool g_InCall;
// Defined outside the unnamed namespace so that DarkDisplayDelivers links to these two answers.
bool CheckIdleMenu() { return g_IdleMenu; }
bool CheckInCallState() { return g_InCall; }

namespace {

using namespace kbdtest;
using V = std::vector<t_OperationType>;

// Physical codes as KeyFrame receives them, before the parameter table maps them: 11 comes out as
// digit 2.
enum : u8 { PHY_END = 1, PHY_STAR = 2, PHY_DIGIT_2 = 11, PHY_CLEAR = 16, PHY_SEND = 25, PHY_UNUSED = 26 };

class HkbdTest : public KbdTest {
 protected:
  void SetUp() override {
    KbdTest::SetUp();
    // These globals outlive a test, so a call left on by one would change the next.
    g_IdleMenu = true;
    g_InCall = false;
  }
  // The press types of the key infos the editor got, with their ticks.
  static std::vector<std::pair<u8, u32>> Infos() {
    std::vector<std::pair<u8, u32>> v;
    // In a key info body, byte 0 is the event, byte 1 the press type and byte 2 the digit.
    for (const Seen& s : To(PROCESS_EDP))
      if (s.v_Op == MOBI_HKBD_KEY_INFO_IND) v.push_back({s.a_Body[1], s.v_Tick});
    return v;
  }
};

TEST_F(HkbdTest, ShortPressInModeZeroAndOne) {
  Key(PHY_DIGIT_2, 10);
  Advance(15);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND}));
  EXPECT_EQ(To(PROCESS_EDP)[1].a_Body, Body({3, 0, 2}));
  Configure(1, {HKBD_EV_DIGIT});
  g_Seen.clear();
  Key(PHY_DIGIT_2, 10);
  Advance(15);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND, MOBI_HKBD_KEY_RELEASED_IND}));
  EXPECT_EQ(To(PROCESS_EDP)[2].a_Body, Body({3, 2}));
  EXPECT_EQ(s_hkbd_CurrentKey.v_PhyCodeUsed, 28);
}

TEST_F(HkbdTest, LongClearIsLogicalEventOneOnceThenNothing) {
  // The hold of 200 ticks also covers several restarts of the timer, which send nothing because
  // hkbd1_6LongRunning reports only in mode 2.
  Key(PHY_CLEAR, 200);
  Advance(210);
  const std::vector<Seen> seen = To(PROCESS_EDP);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND, MOBI_HKBD_KEY_INFO_IND}));
  EXPECT_EQ(seen[0].a_Body, Body({HKBD_EV_CLEAR, 0}));
  EXPECT_EQ(seen[2].a_Body, Body({HKBD_EV_CLEAR_LONG, HKBD_LONG, 0}));
  // One-shot of 103 ticks runs 104.
  EXPECT_EQ(seen[2].v_Tick - seen[0].v_Tick, 104u);
}

TEST_F(HkbdTest, ModeTwoRepeatsAfter38ThenEvery22) {
  Configure(2, {HKBD_EV_DIGIT});
  // With the press info at tick 0, repeats fall at 39, 62 and 85; the next would come at 108,
  // after the release at 100.
  Key(PHY_DIGIT_2, 100);
  Advance(110);
  const auto infos = Infos();
  ASSERT_GE(infos.size(), 4u);
  EXPECT_EQ(infos[0].first, HKBD_PRESS);
  EXPECT_EQ(infos[1].first, HKBD_REPEAT);
  EXPECT_EQ(infos[1].second - infos[0].second, 39u);
  EXPECT_EQ(infos[2].first, HKBD_REPEAT);
  // Restarted one-shot of 22 ticks: it runs 23.
  EXPECT_EQ(infos[2].second - infos[1].second, 23u);
  EXPECT_EQ(infos[3].second - infos[2].second, 23u);
}

TEST_F(HkbdTest, ModeThreeReportsAtReleaseOrOnlyTheLongInfo) {
  Configure(3, {HKBD_EV_DIGIT});
  // Released before the long time: the info waits for the release and is still typed as a press.
  Key(PHY_DIGIT_2, 20);
  Advance(30);
  auto infos = Infos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].first, HKBD_PRESS);
  EXPECT_GE(infos[0].second, 20u);
  g_Seen.clear();
  // Held past 104 ticks, the long info is sent instead and the release adds none.
  Key(PHY_DIGIT_2, 150);
  Advance(160);
  infos = Infos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].first, HKBD_LONG);
}

TEST_F(HkbdTest, LongEndGivesNoLongInfo) {
  // 150 ticks is past the long time, so the absence of a third message shows SendInfo holding back
  // the long END.
  Key(PHY_END, 150);
  Advance(160);
  EXPECT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND}));
}

TEST_F(HkbdTest, DarkDisplayWithoutCallGivesOnlyNoMeaning) {
  v_din_LcdState = 0;
  g_IdleMenu = false;
  // If delivered, mode 1 would send a release and 120 ticks would give a long info, so the empty
  // result covers both.
  Configure(1, {HKBD_EV_DIGIT});
  Key(PHY_DIGIT_2, 120);
  Advance(130);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  EXPECT_EQ(OpsTo(PROCESS_MMI), (V{MOBI_HKBD_NO_MEANING_KEY_IND}));
  // On the idle screen digits pass.
  g_IdleMenu = true;
  Key(PHY_DIGIT_2, 2);
  Advance(4);
  // Press, info and release: the digit is still in mode 1.
  EXPECT_EQ(To(PROCESS_EDP).size(), 3u);
  // SEND does not, even there; END does during a call.
  g_Seen.clear();
  Key(PHY_SEND, 2);
  Advance(4);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  g_InCall = true;
  Key(PHY_END, 2);
  Advance(4);
  EXPECT_EQ(To(PROCESS_EDP).size(), 2u);
}

TEST_F(HkbdTest, ForbiddenKeysProduceNothing) {
  ForbidKeyImageNavi = true;
  // KeyFrame returns before it maps the code or starts the timer, so even a long hold gives
  // neither a message nor a report.
  Key(PHY_DIGIT_2, 150);
  Advance(160);
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(HkbdTest, OverloadedEditorDropsKeysButEnd) {
  // With its task suspended the editor leaves its messages queued, and 20 of them reach its limit
  // in a_hkbd_MaxMailbox.
  RtkSuspendTask(15);
  for (int i = 0; i < 20; ++i) {
    t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
    pl_Msg->v_Length = sizeof(t_MsgHeader);
    Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_EDP), 0x1234, pl_Msg);
  }
  v_hdkb_u8Flags = 1;
  Key(PHY_DIGIT_2, 2);
  hostkeypad_KeyAt(At(4), PHY_END, 2 * kTickNs);
  Advance(10);
  EXPECT_EQ(RtkNumberMsgInMailBox(15, RTK_COUNT_NORMAL), 22u);  // END press and its info
  RtkResumeTask(15);
  rtktest_RunFor(1);
  std::vector<Seen> keys;
  for (const Seen& s : To(PROCESS_EDP))
    if (s.v_Op != 0x1234) keys.push_back(s);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].a_Body, Body({HKBD_EV_END, 0}));
  // RR hears both presses, the dropped one too.
  ASSERT_EQ(To(PROCESS_RR).size(), 2u);
  // The dropped digit keeps its event and value, since KeyFrame invalidates only the code used.
  EXPECT_EQ(To(PROCESS_RR)[0].a_Body, Body({HKBD_EV_DIGIT, 2}));
}

TEST_F(HkbdTest, ConfigurationOfClearSetsBothAndBadRequestsStop) {
  Configure(1, {HKBD_EV_CLEAR});
  EXPECT_EQ(a_hkbd_KeyMode[HKBD_EV_CLEAR_LONG], 1);
  EXPECT_EQ(a_hkbd_KeyMode[HKBD_EV_CLEAR], 1);
  Configure(4, {HKBD_EV_SEND, HKBD_EV_STAR});
  EXPECT_EQ(a_hkbd_KeyMode[HKBD_EV_SEND], 4);
  EXPECT_EQ(a_hkbd_KeyMode[HKBD_EV_STAR], 4);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  Configure(5, {HKBD_EV_SEND});
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x43010B07));
  // 22 fits the mode array, but no key produces that event.
  Configure(1, {22});
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x43010B06));
  // A length beyond the message is cut to what it carries.
  t_hkbd_ConfigReq* pl_Req = static_cast<t_hkbd_ConfigReq*>(RtkGetMemory(sizeof(t_hkbd_ConfigReq)));
  // Room for one event only: of the 200 claimed, hkbd1_2UpdateMode reads one.
  pl_Req->s_Header.v_Length = offsetof(t_hkbd_ConfigReq, v_KeyInfo) + 1;
  pl_Req->v_KeyMode = 2;
  pl_Req->v_Length = 200;
  pl_Req->v_KeyInfo[0] = HKBD_EV_HASH;
  // Event 23 would be refused with a report if it were read, so the count of 0 below proves the
  // cut.
  pl_Req->v_KeyInfo[1] = 23;
  din3_GdClearReports();
  Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_HKBD), MOBI_HKBD_CONFIG_REQ, &pl_Req->s_Header);
  rtktest_RunFor(1);
  EXPECT_EQ(a_hkbd_KeyMode[HKBD_EV_HASH], 2);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(HkbdTest, UnusedKeyIsWarnedAndSilent) {
  // At 120 ticks the long timer has expired as well, and KeyUsed keeps that step silent too.
  Key(PHY_UNUSED, 120);
  Advance(130);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x43010B05));
  EXPECT_TRUE(To(PROCESS_EDP).empty());
}

TEST_F(HkbdTest, KeyTraceForTheAtInterpreter) {
  gv_IsKeyTraceOnOff = 1;
  Key(PHY_STAR, 150);
  Advance(160);
  std::vector<u8> types;
  // Here the press type is the third byte, unlike the key info body, where it is the second.
  for (const Seen& s : To(PROCESS_ATPCTM)) types.push_back(s.a_Body[2]);
  EXPECT_EQ(types, (std::vector<u8>{0, 1, 3}));
  EXPECT_EQ(To(PROCESS_ATPCTM)[0].a_Body, Body({HKBD_EV_STAR, 0, 0}));
}

TEST_F(HkbdTest, AutoAnswerActsAsSend) {
  hkbd1_15SendAutoAnswer();
  rtktest_RunFor(1);
  EXPECT_TRUE(To(PROCESS_EDP).empty());
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(0x0F0A);
  // The first call sent nothing; the value 1 in the low three bits of this byte turns auto-answer
  // on.
  pl_Block[3] = 1;
  hkbd1_15SendAutoAnswer();
  rtktest_RunFor(1);
  ASSERT_EQ(OpsTo(PROCESS_EDP), (V{MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND}));
  EXPECT_EQ(To(PROCESS_EDP)[1].a_Body, Body({HKBD_EV_SEND, 0, 0}));
}

}  // namespace
