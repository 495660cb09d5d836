// The manual factory-test rows: MAT sends TAT the PC's commands and shows
// TAT's answers (TAT, the melody driver and the environment are recorders
// here; the answers are sent by hand).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "l3proctest.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "tatman.h"
#include "tattop.h"

namespace {

using Bytes = std::vector<u8>;
struct Rec {
  t_OperationType op;
  u8 to;
  Bytes msg;
};
std::vector<Rec>* g_Got;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + m->v_Length)});
  return nullptr;
}
const t_ProcessDescriptor g_Peers[] = {
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MMI},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_TAT},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MEL},
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_ENV},
};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 4};

u16 Be16At(const Bytes& b, size_t o) { return static_cast<u16>(b[o] << 8 | b[o + 1]); }

class Factory : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    tatman_Reset();
    v_MAT_TxChannel = 65;
    v_MAT_TxLevelGSM = 5;
    v_MAT_TxLevelDCS = 0;
    g_Got = &got;
    for (u8 p : {PROCESS_MMI, PROCESS_EDP, PROCESS_TAT, PROCESS_MEL, PROCESS_ENV})
      s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_MAT, s_mat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_MAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  void TearDown() override { g_Got = nullptr; }

  void Run(u16 row, const char* params = "") {
    got.clear();
    t_tatman_DoActionReq r{};
    r.v_TablIndex = row;
    std::strncpy(r.a_CommandParam, params, sizeof r.a_CommandParam - 1);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, r);
    rtktest_RunFor(1'000'000);
  }
  // TAT's 12-byte answer with its error.
  void Answer(t_OperationType op, u8 error = 0) {
    got.clear();
    auto* a = static_cast<t_MsgHeader*>(RtkGetMemory(12));
    std::memset(a, 0, 12);
    a->v_Length = 12;
    reinterpret_cast<u8*>(a)[8] = error;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_TAT), rtk_MakeIdentity(0, PROCESS_MAT), op, a);
    rtktest_RunFor(1'000'000);
  }
  std::vector<Rec> To(u8 p) {
    std::vector<Rec> r;
    for (const Rec& g : got)
      if (g.to == p) r.push_back(g);
    return r;
  }
  // The packed lines of the last page to the MMI.
  std::vector<std::string> Page() {
    const std::vector<Rec> mmi = To(PROCESS_MMI);
    if (mmi.empty()) return {};
    const Bytes& b = mmi.back().msg;
    u16 n = 0;
    std::memcpy(&n, b.data() + 8, 2);
    std::vector<std::string> v;
    for (u16 at = 0; at < n && v.size() < 3;) {
      v.emplace_back(reinterpret_cast<const char*>(b.data() + 10 + at));
      at = static_cast<u16>(at + v.back().size() + 1);
    }
    return v;
  }
  std::vector<Rec> got;
};

TEST_F(Factory, ChannelAndLevelRanges) {
  struct Channel {
    const char* param;
    bool sent;
  };
  const Channel k_Channels[] = {{"0124", true}, {"0975", true}, {"0512", true}, {"0885", true}, {"0125", false},
                                {"0974", false}, {"0886", false}, {"0930", false}, {"0000", true}};
  for (const Channel& c : k_Channels) {
    v_MAT_TxChannel = 65;
    Run(12, c.param);
    const std::vector<Rec> tat = To(PROCESS_TAT);
    ASSERT_EQ(tat.size(), c.sent ? 1u : 0u) << c.param;
    if (c.sent) {
      EXPECT_EQ(tat[0].op, TAT_RF_REQ);
      EXPECT_EQ(tat[0].msg.size(), 28u);
      EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D40);
      EXPECT_EQ(Be16At(tat[0].msg, 18), std::stoi(c.param));
    } else {
      EXPECT_EQ(v_MAT_TxChannel, 65) << c.param;
      EXPECT_EQ(Page()[1], "Parameter out") << c.param;
    }
  }
  struct Level {
    const char* channel;
    const char* level;
    bool sent;
  };
  const Level k_Levels[] = {{"0512", "00", true}, {"0512", "16", false}, {"0885", "15", true},
                            {"0065", "04", false}, {"0065", "19", true}, {"0975", "05", true}};
  for (const Level& l : k_Levels) {
    Run(12, l.channel);
    Run(22, l.level);
    const std::vector<Rec> tat = To(PROCESS_TAT);
    ASSERT_EQ(tat.size(), l.sent ? 1u : 0u) << l.channel << " " << l.level;
    if (l.sent) {
      EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D38);
      EXPECT_EQ(tat[0].msg[12], std::stoi(l.level));
      Answer(0x6D38);
      EXPECT_EQ(Page()[0], "Tx Level:");
      EXPECT_EQ(Page()[1], std::to_string(std::stoi(l.level)));
    }
  }
  Answer(0x6D38, 3);
  EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
  Run(12, "0062");
  Answer(0x6D40);
  EXPECT_EQ(Page()[0], "Channel No");
  EXPECT_EQ(Page()[1], "62");
}

// The burst is two messages; its page comes with the second's answer.
TEST_F(Factory, TxBurstAndItsStop) {
  Run(12, "0062");
  Run(22, "05");
  Run(15, "2");
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 2u);
  const Bytes& slots = tat[0].msg;
  ASSERT_EQ(slots.size(), 128u);
  EXPECT_EQ(Be16At(slots, 8), 0x6D90);
  EXPECT_EQ(slots[11], 1);
  EXPECT_EQ(slots[108 + 3], 6);
  EXPECT_EQ(slots[108 + 0], 0xFF);
  EXPECT_EQ(Be16At(slots, 48), 62);
  EXPECT_EQ(slots[50], 5);
  EXPECT_EQ(slots[51], 2);
  EXPECT_EQ(slots[123], 55);  // radio temperature
  ASSERT_EQ(tat[1].msg.size(), 16u);
  EXPECT_EQ(Be16At(tat[1].msg, 8), 0x6D98);
  EXPECT_EQ(tat[1].msg[10], 3);
  EXPECT_EQ(tat[1].msg[12], 3);
  Answer(0x6D90);
  EXPECT_TRUE(Page().empty());
  Answer(0x6D98);
  EXPECT_EQ(Page(), (std::vector<std::string>{"Tx Burst", "ON", ""}));
  Run(MAT_STOP_ROW);
  tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(tat[0].msg[11], 3);
  EXPECT_EQ(tat[0].msg[108 + 3], 0);
  EXPECT_EQ(Page()[0], "Command #*5200");
  EXPECT_EQ(Page()[1], "Stopped");
}

TEST_F(Factory, AudioLoopStopAndLateAnswer) {
  Run(11);
  std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(tat[0].op, TAT_AUDIO_REQ);
  ASSERT_EQ(tat[0].msg.size(), 40u);
  EXPECT_EQ(Be16At(tat[0].msg, 10), 0x6B18);
  EXPECT_EQ(tat[0].msg[13], 3);  // out switch
  EXPECT_EQ(tat[0].msg[37], 16);
  Answer(0x6B00);
  EXPECT_EQ(Page(), (std::vector<std::string>{"Sidetone", "Enabled", ""}));
  Run(MAT_STOP_ROW);
  tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 10), 0x6B20);
  EXPECT_EQ(Page()[0], "Command #*4100");
  EXPECT_EQ(Page()[1], "Stopped");
  Answer(0x6B00);
  EXPECT_TRUE(To(PROCESS_MMI).empty());  // after a stop: nothing shown
  Run(MAT_STOP_ROW);
  EXPECT_TRUE(To(PROCESS_TAT).empty());
  EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
  // The earpiece tone and the accessory loop answer with their own texts.
  Run(13, "1");
  EXPECT_EQ(Be16At(To(PROCESS_TAT)[0].msg, 10), 0x6B28);
  EXPECT_EQ(To(PROCESS_TAT)[0].msg[30], 2);
  Answer(0x6B00);
  EXPECT_EQ(Page()[0], "Earpiece");
  Run(14);
  Answer(0x6B00);
  EXPECT_EQ(Page()[0], "Audio Loop");
}

TEST_F(Factory, MelodyAfcAndHardwareTest) {
  Run(13, "0");
  std::vector<Rec> mel = To(PROCESS_MEL);
  ASSERT_EQ(mel.size(), 1u);
  EXPECT_EQ(mel[0].op, 0x0C00);
  EXPECT_EQ(mel[0].msg[8], 0);
  EXPECT_EQ(mel[0].msg[9], 2);
  EXPECT_EQ(mel[0].msg[10], 3);
  EXPECT_EQ(Page()[0], "Buzzer");
  Run(24);
  EXPECT_EQ(To(PROCESS_MEL)[0].msg[8], 1);
  EXPECT_EQ(Page()[1], "Mute");
  Run(21, "4095");
  const std::vector<Rec> tat = To(PROCESS_TAT);
  ASSERT_EQ(tat.size(), 1u);
  EXPECT_EQ(Be16At(tat[0].msg, 8), 0x6D08);
  EXPECT_EQ(Be16At(tat[0].msg, 14), 4095);
  EXPECT_EQ(tat[0].msg[16], 1);
  EXPECT_EQ(tat[0].msg[17], 16);
  Answer(0x6D08);
  EXPECT_EQ(Page()[1], "4095");
  Run(177);
  const std::vector<Rec> env = To(PROCESS_ENV);
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].op, 0x0A2B);
  EXPECT_EQ(Page()[1], "  HW Module Test");
}

}  // namespace
