// The whole handset: a normal power-on runs the environment's start
// sequence to the SIM start-up request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "hen.h"
#include "rtke.h"
#include "settings.h"

// Starts of the settings module.
u32 g_SettingsStarts;
void set0_02init() { ++g_SettingsStarts; }

namespace {

TEST(EnvOnHandset, NormalPowerOnReachesTheSimStartRequest) {
  harness::Handset h;
  g_SettingsStarts = 0;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  const t_OperationDescriptor* pl_State = nullptr;
  ASSERT_EQ(Rtk05_13GetCurrentInstanceState(PROCESS_ENV, 0, &pl_State), RTK_OK);
  EXPECT_EQ(pl_State, s_env_OnUnplugged);
  EXPECT_EQ(g_SettingsStarts, 1u);
  EXPECT_EQ(v_env_StartCode, 0);
  EXPECT_TRUE(env_MobileFlag(ENV_MOBILE_ON));
  // The on-key and low-battery slots were already filled: two warnings
  // only from the start (the empty SIM slot gives the SIM driver's own, the
  // power amplifier of the first source the cyclic process's 0x3C071B00).
  std::vector<t_din_GdReport> start;
  u32 vl_PaReports = 0;
  for (u32 i = 0; i < h.GdCount(); ++i) {
    if (h.Gd(i).v_Code == 0x3C071B00u) ++vl_PaReports;
    else if (h.Gd(i).v_Code >> 24 != 0x39) start.push_back(h.Gd(i));
  }
  EXPECT_EQ(vl_PaReports, 1u);
  std::string codes;
  for (const t_din_GdReport& r : start) codes += std::to_string(r.v_Code) + " ";
  ASSERT_EQ(start.size(), 2u) << codes;
  for (const t_din_GdReport& r : start) {
    EXPECT_EQ(r.v_Code, 0x2E001E00u);
    EXPECT_EQ(r.v_Level, DIN_GD_NON_BLOCKING);
  }
  // The on-key is ignored for about 2 s, then the inhibition ends.
  EXPECT_EQ(v_env_OnkeyInhibition, 0);
}

// The MMI's switch-off, as a flat battery or the master's power key starts
// it (the parameter supervisor's switch-off indication): the handset goes
// off after the SIM side and the parameter store, and General Defense hears
// nothing of it.
TEST(EnvOnHandset, MmiSwitchOffEndsWithoutAReport) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(10'000'000'000ull);
  const u32 vl_Before = h.GdCount();
  h.Inject([] {
    const u16 len = sizeof(t_MsgHeader) + 8;
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
    std::memset(m, 0, len);
    m->v_Length = len;
    m->v_OperationType = 0x295B;  // APPI_PAP_SWITCH_OFF_IND
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Rtk05_10SendFilledMsgToProcess(m);
  });
  ASSERT_TRUE(h.RunUntil([&h] { return !h.Powered(); }, 90'000'000'000ull));
  EXPECT_EQ(h.SwitchOffs(), 1u);
  std::string codes;
  for (u32 i = vl_Before; i < h.GdCount(); ++i) {
    char b[24];
    std::snprintf(b, sizeof b, " %08X/%u", h.Gd(i).v_Code, h.Gd(i).v_Level);
    codes += b;
  }
  EXPECT_EQ(codes, "");
}

}  // namespace
