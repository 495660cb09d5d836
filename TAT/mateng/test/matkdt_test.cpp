// The keypad test pages (KDT) in task 17 on the kernel fixture: TAT and
// the parameter store answer every request at once, the display, keypad
// and melody drivers record; keys arrive as the keypad driver sends them
// to the editor's identity. The screen is TAT/tatlcd's copy.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "din3gd.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hkbd.h"
#include "l3proctest.h"
#include "matkdt.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "tatlcd.h"
#include "tattop.h"

namespace {

using Bytes = std::vector<u8>;

struct Rec {
  t_OperationType op;
  u8 to;
  Bytes msg;
};
std::vector<Rec>* g_Got;
bool g_Hold;           // TAT keeps its answers back
Bytes g_Debug;         // the error record the parameter store holds
constexpr u32 kDebugFlash = 0x1000;

u16 Be16At(const Bytes& b, size_t o) { return static_cast<u16>(b[o] << 8 | b[o + 1]); }

void Answer(const t_MsgHeader* r, t_OperationType op, const Bytes& body) {
  auto* a = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(8 + body.size())));
  a->v_Length = static_cast<u16>(8 + body.size());
  std::memcpy(reinterpret_cast<u8*>(a) + 8, body.data(), body.size());
  Rtk05_2SendMsgToProcess(r->s_Receiver, r->s_Transmitter, op, a);
}

// Scenario status in TAT's answer to a scenario update.
u8 g_ScenarioStatus;

// TAT answers a command with its code; the parameter store serves the
// error record's section and resets.
const t_OperationDescriptor* Peer(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  g_Got->push_back({m->v_OperationType, to, Bytes(b, b + m->v_Length)});
  const Bytes& msg = g_Got->back().msg;
  if (to == PROCESS_TAT && !g_Hold && m->v_Length >= 10) {
    const u16 code = Be16At(msg, 8);
    const u16 n = code == 0x7008 ? 20 : code == 0x7010 ? 104 : code == 0x6F78 ? 16 : code == 0x6D20 ? 80 : 12;
    Bytes body(n - 8, 0);
    if (code == 0x6D90) body[2] = g_ScenarioStatus;
    Answer(m, code, body);
  }
  if (to == PROCESS_FMM && m->v_OperationType == MOBI_FMM_TAT_STATUS_SECTION_REQ) {
    t_fmm_TatStatusSectionCnf c{};
    c.v_SizeOfSection = static_cast<u16>(g_Debug.size());
    c.v_FlashAddressOfsection = kDebugFlash;
    const u8* p = reinterpret_cast<const u8*>(&c);
    Answer(m, MOBI_FMM_TAT_STATUS_SECTION_CNF, Bytes(p + 8, p + sizeof c));
  }
  if (to == PROCESS_FMM && m->v_OperationType == MOBI_FMM_TAT_READ_REQ) {
    const auto* r = reinterpret_cast<const t_fmm_TatReadReq*>(m);
    Bytes body(4 + r->v_SizeOfData, 0);
    std::memcpy(body.data(), &r->v_SizeOfData, 4);
    std::memcpy(body.data() + 4, g_Debug.data() + (r->v_AddressOfData - kDebugFlash), r->v_SizeOfData);
    Answer(m, MOBI_FMM_TAT_READ_CNF, body);
  }
  if (to == PROCESS_FMM && m->v_OperationType == MOBI_FMM_TAT_RESET_SECTION_REQ)
    Answer(m, MOBI_FMM_TAT_RESET_SECTION_CNF, Bytes(sizeof(t_fmm_TatResetSectionCnf) - 8, 0));
  return nullptr;
}
const t_ProcessDescriptor g_Peers[] = {
    {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_TAT},
    {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_FMM},
    {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HSC},
    {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_HKBD},
    {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MEL},
};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 5};

// The key message of a key number, as the keypad driver writes it.
std::pair<u8, u8> KeyBytes(u8 k) {
  if (k <= 9) return {HKBD_EV_DIGIT, a_hkbd_phy_to_edp_tab1[k]};
  if (k == MATENG_KEY_CLEAR) return {HKBD_EV_CLEAR, 0};
  return {a_hkbd_phy_to_edp_tab1[k], 0};
}

class Kdt : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    mateng_Reset();
    matkdt_Reset();
    tatlcd_Reset();
    g_Got = &got;
    g_Hold = false;
    g_Debug.assign(180, 0);
    for (u8 p : {PROCESS_TAT, PROCESS_FMM, PROCESS_HSC, PROCESS_HKBD, PROCESS_MEL})
      s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_KDT, s_mat_OFF);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_KDT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  void TearDown() override { g_Got = nullptr; }

  void Start(u8 mode = MATENG_MODE_AUTOTEST) {
    t_mateng_StartMatReqScPc r{};
    r.v_Mode = mode;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_KDT), rtk_MakeIdentity(0, PROCESS_KDT), MATENG_START_MAT_REQ, r);
    rtktest_RunFor(1'000'000);
  }
  // A key released, sent to the editor's identity.
  void Key(u8 k) {
    const auto [info, digit] = KeyBytes(k);
    t_hkbd_KeyReleasedInd r{};
    r.v_KeyInfo = info;
    r.v_DigitValue = digit;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, 55), MOBI_HKBD_KEY_RELEASED_IND, r);
    rtktest_RunFor(1'000'000);
  }
  void Timer(t_OperationType op) {
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_KDT, op), 17, 1, RTK_TIMER_ONE_SHOT, 0);
    for (int i = 0; i < 3; ++i) {
      Tick();
      rtktest_RunFor(10'000);
    }
  }
  std::string Row(u8 r) {
    std::string s = tatlcd_Row(r);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::vector<Rec> To(u8 process) {
    std::vector<Rec> r;
    for (const Rec& g : got)
      if (g.to == process) r.push_back(g);
    return r;
  }
  std::vector<Rec> got;
};

// Channel, level and band steps of the radio tests.
TEST(ManualRadio, WrapsPerBand) {
  struct Channel {
    u8 band;
    u16 from;
    s8 step;
    u16 to;
  };
  const Channel k_Channels[] = {
      {0, 124, 1, 1}, {0, 1, -10, 124}, {0, 55, 10, 65}, {1, 1023, 1, 975}, {1, 975, -1, 1023},
      {2, 885, 10, 512}, {2, 512, -1, 885}, {3, 0x832A, 1, 0x8200}, {4, 251, 1, 128}, {4, 128, -10, 251},
  };
  for (const Channel& c : k_Channels)
    EXPECT_EQ(mat71_NextChannel(c.band, c.from, c.step), c.to) << int(c.band) << " " << c.from << " " << int(c.step);
  struct Level {
    u8 band, from;
    s8 step;
    u8 to;
  };
  const Level k_Levels[] = {{0, 19, 1, 5}, {0, 5, -1, 19}, {0, 10, 1, 11}, {2, 0, -1, 15}, {2, 15, 1, 0}, {4, 19, 1, 5}};
  for (const Level& l : k_Levels)
    EXPECT_EQ(mat71_NextTxLevel(l.band, l.from, l.step), l.to) << int(l.band) << " " << int(l.from);
  s8 rx = -21;
  EXPECT_FALSE(mat71_NextRxLevel(&rx, 1));
  EXPECT_EQ(rx, -21);
  rx = -119;
  EXPECT_FALSE(mat71_NextRxLevel(&rx, -1));
  EXPECT_TRUE(mat71_NextRxLevel(&rx, 1));
  EXPECT_EQ(rx, -118);
  EXPECT_EQ(mat71_NextBand(0, 0x05), 2);
  EXPECT_EQ(mat71_NextBand(2, 0x05), 0);
  EXPECT_EQ(mat71_NextBand(4, 0x1F), 0);
  EXPECT_EQ(mat71_NextBand(1, 0x02), 1);  // the only band stays
}

// Every key message the driver can send names its key number.
TEST(KeyNumbers, FromTheDriversMessage) {
  for (u8 k = 0; k < 29; ++k) {
    if (k >= 10 && k <= 28 && k != MATENG_KEY_CLEAR) {
      // Keys whose logical event an earlier key number already has are
      // found at that number.
      bool earlier = false;
      for (u8 j = 10; j < k; ++j) earlier |= a_hkbd_phy_to_edp_tab1[j] == a_hkbd_phy_to_edp_tab1[k];
      if (earlier) continue;
    }
    const auto [info, digit] = KeyBytes(k);
    t_hkbd_KeyReleasedInd r{};
    r.s_Header.v_Length = sizeof r;
    r.v_KeyInfo = info;
    r.v_DigitValue = digit;
    EXPECT_EQ(mat73_01HKBDGetPhyCode(&r.s_Header), k);
  }
  din3_GdClearReports();
  t_hkbd_KeyReleasedInd bad{};
  bad.s_Header.v_Length = sizeof bad;
  bad.v_DigitValue = 99;
  EXPECT_EQ(mat73_01HKBDGetPhyCode(&bad.s_Header), 0xFF);
  EXPECT_TRUE(l3proctest::HasGd(0x57730100, DIN_GD_BLOCKING));
  bad.s_Header.v_Length = 9;  // too short for its two bytes
  EXPECT_EQ(mat73_01HKBDGetPhyCode(&bad.s_Header), 0xFF);
}

TEST_F(Kdt, StartTakesTheEditorsKeysAndRunsTheMemoryTest) {
  Start();
  EXPECT_EQ(Row(0), "MEMORY TEST");
  EXPECT_EQ(Row(6), "RAM BAD");  // the stand-in TAT answers no pattern
  const std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_GE(tat.size(), 2u);
  EXPECT_EQ(Be16At(tat[0].msg, 8), 0x7008);
  EXPECT_EQ(Be16At(tat.back().msg, 8), 0x7010);
  EXPECT_EQ(v_mateng_mode, MATENG_MODE_AUTOTEST);
  // Keys sent to the editor now reach KDT: "9" shows the production page.
  Key(8);
  EXPECT_EQ(Row(0), "PROD INFO");
  EXPECT_EQ(Row(6), "120107A1");
  EXPECT_NE(v_mateng_TrackTest & 0x200000, 0u);
}

TEST_F(Kdt, SameKeyTwiceShowsTheIdlePageWithThePreviousKey) {
  Start();
  Key(MATENG_KEY_SEND);
  EXPECT_EQ(Row(0), "MANUAL TEST");
  EXPECT_EQ(Row(2), "  GOOD");
  Key(MATENG_KEY_SEND);
  EXPECT_EQ(v_mateng_ActifTestNumber, MATENG_IDLE_TEST);
  EXPECT_EQ(Row(0), "SEN MANUAL");
  EXPECT_EQ(Row(2), "0f  AUTOTEST");
  EXPECT_EQ(Row(6).substr(0, 3), "00 ");
  Key(MATENG_KEY_END);
  EXPECT_EQ(Row(2), "BAD");
}

TEST_F(Kdt, KeysWithoutATestAndTheServiceCard) {
  Start(MATENG_MODE_SERVICE);
  // Softkey numbers 20 to 26 are in no page.
  for (u8 k : {3, 20, 22, 26}) {
    Key(k);
    EXPECT_EQ(Row(0), "KEY WITHOUT") << int(k);
  }
  Key(26);
  EXPECT_EQ(Row(0), "SERVICE");
  EXPECT_EQ(Row(2), "CARD");
}

TEST_F(Kdt, AnotherVersionPairMakesEveryKeyUnavailable) {
  v_tatman_LowProductSoftwareVersionId = 0x120107A2;
  Start();
  EXPECT_TRUE(To(PROCESS_TAT).empty());
  for (u8 k : {u8{0}, u8{9}, u8{MATENG_KEY_OK}, u8{MATENG_KEY_HASH}, u8{MATENG_KEY_CLEAR}}) {
    Key(k);
    EXPECT_EQ(Row(0), "MAT IS") << int(k);
    EXPECT_EQ(Row(2), "UNAVAILABLE");
    EXPECT_EQ(Row(4), "DOWNLOAD NEW");
    EXPECT_EQ(Row(6), "MAT SOFTWARE");
  }
}

TEST_F(Kdt, BuzzerDropsKeysWhileItsMinimumDurationRuns) {
  Start();
  got.clear();
  Key(0);
  EXPECT_EQ(Row(0), "BUZZER");
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 2u);  // 41 into 0xFFFF8702, then 204 into 0xFFFF8707
  EXPECT_EQ(tat[0].msg[11], 1);
  EXPECT_EQ(tat[0].msg[15], 0x02);
  EXPECT_EQ(tat[0].msg[19], 41);
  EXPECT_EQ(tat[1].msg[15], 0x07);
  EXPECT_EQ(tat[1].msg[19], 204);
  Key(MATENG_KEY_SEND);
  EXPECT_EQ(Row(0), "BUZZER");  // dropped
  Timer(MATENG_MIN_DURATION_TIMER);
  got.clear();
  Key(MATENG_KEY_SEND);
  EXPECT_EQ(Row(2), "  GOOD");
  tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);  // the buzzer off on its leave
  EXPECT_EQ(tat[0].msg[19], 255);
}

TEST_F(Kdt, TimeOutShowsTheFailureAndTheNextKeyRuns) {
  Start();
  Key(0);
  Timer(MATENG_TIME_OUT_TIMER);
  EXPECT_EQ(Row(0), "TEST FAIL");
  EXPECT_EQ(Row(4), "IME OUT");
  EXPECT_EQ(v_mateng_ActifTestNumber, MATENG_IDLE_TEST);
  EXPECT_EQ(v_mateng_MinDurationTimerArmed, 0);
  Key(MATENG_KEY_END);
  EXPECT_EQ(Row(2), "BAD");
}

TEST_F(Kdt, PageSelectionInstallsThePageOfTheDigit) {
  Start();
  Key(MATENG_KEY_OK);
  EXPECT_EQ(Row(0), "     PAGE");
  EXPECT_EQ(Row(4), "     00");
  Key(0);  // "1" selects page 1
  EXPECT_EQ(Row(4), "     01");
  Key(MATENG_KEY_END);  // leaves the selection: page 1 holds the TX burst on "7"
  EXPECT_EQ(Row(0), "KEY WITHOUT");
  EXPECT_EQ(v_mateng_SelectedPage, 1);
  EXPECT_NE(v_mateng_TrackTest & (1u << 30), 0u);
  got.clear();
  Key(6);
  EXPECT_EQ(Row(0), "ANTENNA TST");
}

// Page 1: the TX burst programs slot 3 and starts the scenario; the page
// shows only once both answers are in; its keys change the channel and
// level with their wraps; any other key stops the burst.
TEST_F(Kdt, TxBurstStepsChannelAndLevelAndStopsOnLeave) {
  v_mateng_SelectedPage = 1;
  Start();
  got.clear();
  g_Hold = true;
  Key(6);
  EXPECT_EQ(Row(0), "");  // cleared, no page before the answers
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D90);
  const Bytes& cfg = tat[0].msg;
  EXPECT_EQ(cfg[11], 1);
  EXPECT_EQ(cfg[108 + 3], 6);
  EXPECT_EQ(cfg[108 + 0], 0);
  EXPECT_EQ(Be16At(cfg, 12 + 36), 55);
  EXPECT_EQ(cfg[12 + 36 + 2], 10);
  EXPECT_EQ(cfg[12 + 36 + 3], 3);
  g_Hold = false;
  t_MsgHeader* a = static_cast<t_MsgHeader*>(RtkGetMemory(12));
  std::memset(a, 0, 12);
  a->v_Length = 12;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_TAT), rtk_MakeIdentity(0, PROCESS_KDT), 0x6D90, a);
  rtktest_RunFor(1'000'000);
  EXPECT_EQ(Row(0), "ANTENNA TST");
  EXPECT_EQ(Row(2), "CHANNEL 0055");
  EXPECT_EQ(Row(4), "Tx Level 10");
  EXPECT_EQ(Be16At(To(PROCESS_TAT).back().msg, 8), 0x6D98);

  struct Step {
    u8 key;
    const char* channel;
    const char* level;
  };
  a_matman_Channel[0] = 124;
  const Step k_Steps[] = {
      {MATENG_KEY_END, "CHANNEL 0001", "Tx Level 10"},  {MATENG_KEY_HASH, "CHANNEL 0124", "Tx Level 10"},
      {MATENG_KEY_STAR, "CHANNEL 0001", "Tx Level 10"}, {MATENG_KEY_SEND, "CHANNEL 0124", "Tx Level 10"},
      {MATENG_KEY_SEND, "CHANNEL 0123", "Tx Level 10"}, {MATENG_KEY_END, "CHANNEL 0124", "Tx Level 10"},
      {MATENG_KEY_UP, "CHANNEL 0124", "Tx Level 11"},   {MATENG_KEY_DOWN, "CHANNEL 0124", "Tx Level 10"},
  };
  for (const Step& s : k_Steps) {
    Key(s.key);
    EXPECT_EQ(Row(2), s.channel) << int(s.key);
    EXPECT_EQ(Row(4), s.level) << int(s.key);
    EXPECT_EQ(v_mateng_ActifTestNumber, 6) << int(s.key);  // the burst stays the running test
  }
  a_matman_TxLevel[0] = 19;
  got.clear();
  Key(MATENG_KEY_RIGHT);
  EXPECT_EQ(Row(4), "Tx Level 05");
  ASSERT_EQ(To(PROCESS_TAT).size(), 1u);
  EXPECT_EQ(Be16At(To(PROCESS_TAT)[0].msg, 8), 0x6D38);
  // With bands 0 and 2 allowed, "C" goes to DCS and back.
  v_mateng_FrequencyBand = 0x05;
  Key(MATENG_KEY_CLEAR);
  EXPECT_EQ(Row(2), "CHANNEL 0699");
  Key(MATENG_KEY_CLEAR);
  EXPECT_EQ(Row(2), "CHANNEL 0124");

  got.clear();
  Key(2);  // the sleep test of page 1: the burst is stopped first
  tat = To(PROCESS_TAT);
  ASSERT_GE(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D90);
  EXPECT_EQ(tat[0].msg[11], 3);
  EXPECT_EQ(tat[0].msg[108 + 3], 0xFF);
  EXPECT_EQ(v_matman_TxInProgress, 0);
  EXPECT_EQ(Row(0), "SLEEP MODE");
  EXPECT_EQ(a_mateng_FctArray[MATENG_KEY_END], a_mateng_FctArray[MATENG_KEY_SEND]);  // keys back to page 1's
}

TEST_F(Kdt, PowerMeasurementShowsEachRoundAndRefusesRxLevelPastItsRange) {
  v_mateng_SelectedPage = 1;
  Start();
  Key(8);
  EXPECT_EQ(Row(0), "POWER 0055-090");
  EXPECT_EQ(Row(2), "-000 -000 -000");
  a_matman_RxLevel[0] = -21;
  Key(MATENG_KEY_UP);
  EXPECT_EQ(Row(0), "POWER 0055-021");
  Key(MATENG_KEY_DOWN);
  EXPECT_EQ(Row(0), "POWER 0055-022");
  Key(MATENG_KEY_END);
  EXPECT_EQ(Row(0), "POWER 0056-022");
}

// After a TX burst the scenario still runs: the measurement reads its
// results without a second start, which TAT would refuse.
TEST_F(Kdt, PowerMeasurementOverARunningScenarioStartsNothing) {
  v_mateng_SelectedPage = 1;
  Start();
  for (u8 status : {u8{2}, u8{3}}) {
    g_ScenarioStatus = status;
    got.clear();
    Key(8);
    std::vector<u16> codes;
    for (const Rec& r : To(PROCESS_TAT))
      if (r.msg.size() >= 10) codes.push_back(Be16At(r.msg, 8));
    const bool vl_Started = std::find(codes.begin(), codes.end(), 0x6D98) != codes.end();
    EXPECT_EQ(vl_Started, status == 2) << int(status);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0x6D20), codes.end()) << int(status);
    EXPECT_EQ(Row(0), "POWER 0055-090") << int(status);
    Key(0);  // leave
  }
  g_ScenarioStatus = 0;
}

// Page 1's "#": the error record read through the parameter store; with
// more than one record the arrows browse, "C" resets the record and its
// section; otherwise "UP" stays the page's sleep test.
struct DefenseCase {
  u8 count, last;
  const char* row0;
  bool browse;
};
class Defenses : public Kdt, public ::testing::WithParamInterface<DefenseCase> {};

TEST_P(Defenses, ListBrowsesAndResets) {
  const DefenseCase c = GetParam();
  g_Debug[8] = c.count;
  g_Debug[9] = c.last;
  for (u8 i = 0; i < 3; ++i) {
    g_Debug[12 + 8 * i] = i == 2 ? 1 : 2;
    g_Debug[12 + 8 * i + 4] = 0x5B;
    g_Debug[12 + 8 * i + 7] = static_cast<u8>(0x10 + i);
  }
  v_mateng_SelectedPage = 1;
  Start();
  Key(0);
  Key(MATENG_KEY_HASH);
  EXPECT_EQ(Row(0), c.row0);
  if (c.count == 1 || c.browse) {
    EXPECT_EQ(Row(6), c.last == 2 ? "Bloc 5B000012" : "Bloc 5B000010");
    EXPECT_EQ(Row(4), c.last == 2 ? "Bloc 02 5B" : "No Bloc 00 5B");
  }
  Key(MATENG_KEY_UP);
  if (c.browse) {
    EXPECT_EQ(v_tatman_ErrorIndex, 3);
    Key(MATENG_KEY_DOWN);
    Key(MATENG_KEY_DOWN);
    EXPECT_EQ(Row(6), "Bloc 5B000011");
  } else {
    EXPECT_EQ(Row(0), "SLEEP MODE");
    Key(MATENG_KEY_HASH);
  }
  if (c.row0 == std::string("NO DEFENSES")) return;
  got.clear();
  Key(MATENG_KEY_CLEAR);
  EXPECT_EQ(Row(0), "NO DEFENSES");
  const std::vector<Rec> fmm = To(PROCESS_FMM);
  ASSERT_EQ(fmm.size(), 1u);
  EXPECT_EQ(fmm[0].op, MOBI_FMM_TAT_RESET_SECTION_REQ);
  EXPECT_EQ(v_tatman_NumberOfErrors, 0);
}
INSTANTIATE_TEST_SUITE_P(Kdt, Defenses,
                         ::testing::Values(DefenseCase{0, 0, "NO DEFENSES", false},
                                           DefenseCase{255, 3, "NO DEFENSES", false},
                                           DefenseCase{1, 0, "DEFENSES", false}, DefenseCase{3, 2, "DEFENSES", true}));

TEST_F(Kdt, TrackingAnswersTheTestsRunAndClears) {
  Start();
  Key(MATENG_KEY_SEND);
  Key(MATENG_KEY_STAR);
  got.clear();
  s_ProcessImplementationTable[PROCESS_MIS] = {&g_PeerTask, 0};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_KDT), MATENG_TRACK_TEST_REQ);
  rtktest_RunFor(1'000'000);
  const std::vector<Rec> ind = To(PROCESS_HKBD);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].op, MATENG_TRACK_TEST_IND);
  u32 v = 0;
  std::memcpy(&v, ind[0].msg.data() + 8, 4);
  EXPECT_EQ(v, 0x8000u | 0x10000u | 0x200u);
  EXPECT_EQ(v_mateng_TrackTest, 0u);
}

// The test-SIM check: only the bytes the card gave are compared.
TEST_F(Kdt, TestSimPatternsFromEfAd) {
  u8* pl_Patterns = hfd2_30ReadBlockNameInRamImage(0x0702);
  ASSERT_NE(pl_Patterns, nullptr);
  const u8 k_Patterns[12] = {0x81, 0, 0, 0x82, 0, 0, 0x83, 0, 0, 0x84, 0, 0};
  std::memcpy(pl_Patterns, k_Patterns, 12);
  hfd2_31SaveBlockNameInRamImage(0x0702, pl_Patterns);
  // Pattern 3 starts the pages as a service card.
  got.clear();
  const u8 k_Service[3] = {0x83, 0, 0};
  mat73_05StartAutotestMode(68, k_Service, 3);
  rtktest_RunFor(1'000'000);
  EXPECT_EQ(v_mateng_mode, MATENG_MODE_SERVICE);
  const std::vector<Rec> tat = To(PROCESS_TAT);
  bool init = false;
  for (const Rec& r : tat) init |= r.op == TAT_INIT_REQ && Be16At(r.msg, 8) == 0x3C11 && r.msg[10] == 1;
  EXPECT_TRUE(init);
  struct Case {
    Bytes ad;
    u8 result;
  };
  const Case k_Cases[] = {
      {{0x84, 0, 0}, 34}, {{0x82, 0, 0, 9}, 249}, {{0x83, 0, 0}, 251}, {{0x85, 0, 0}, 51},
      {{0x84, 0}, 51}, {{0x84}, 51}, {{}, 51},
  };
  for (const Case& c : k_Cases)
    EXPECT_EQ(mat73_05StartAutotestMode(68, c.ad.empty() ? nullptr : c.ad.data(), static_cast<u16>(c.ad.size())),
              c.result)
        << c.ad.size();
  EXPECT_EQ(mat73_05StartAutotestMode(252), 252);
}

}  // namespace
