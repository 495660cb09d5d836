// The module in the booted handset: the settings and speed-dial blocks it
// reads, written, then read back after a restart on the same flash, shape
// the set-up request the call supervisor gets and name the call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "calint.h"
#include "harness.h"
#include "hfda.h"
#include "rtke.h"

namespace {

std::vector<t_spc_AppiMoSetupReq> g_Requests;

void Watch(t_MsgHeader* pp_Msg) {
  if (pp_Msg->v_OperationType != APPI_CALL_MO_SETUP_REQ || rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_SPC)
    return;
  t_spc_AppiMoSetupReq r{};
  std::memcpy(static_cast<void*>(&r), pp_Msg, std::min<size_t>(pp_Msg->v_Length, sizeof r));
  g_Requests.push_back(r);
}

constexpr u64 kSecond = 1'000'000'000ull;

TEST(CallHandset, SettingsAndSpeedDialWrittenAreReadBackAfterARestart) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(kSecond);
  h.Inject([] {
    upv0_SaveBlockBits(0x0F07, 0, 0x2, 0x2);                // CLIR subscribed
    upv0_SaveBlockBits(0x0F06, 0, 3u << 27, 1u << 27);      // hide my number
    upv0_SaveBlockBits(0x0F05, 0, 7u << 10, 2u << 10);      // line 2 active
    u8 rec[96] = {};
    std::strcpy(reinterpret_cast<char*>(rec), "Dora");
    std::strcpy(reinterpret_cast<char*>(rec + 51), "0123");
    hfd2_31SaveBlockNameInRamImage(0x0906, rec);
  });
  h.RunFor(5 * kSecond);
  // RAM forgets them: what comes back is what the flash kept.
  h.Inject([] {
    for (u16 b : {0x0F05, 0x0F06, 0x0F07, 0x0906}) std::memset(hfd2_30ReadBlockNameInRamImage(b), 0, 4);
    std::memset(hfd2_30ReadBlockNameInRamImage(0x0906), 0, 96);
  });

  ASSERT_TRUE(h.PowerOn()) << "restart on the same flash";
  h.RunFor(kSecond);
  g_Requests.clear();
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    const t_mcc mcc = {MCC_BSRP, SG_CALL, BSRP_CAL_MO_SETUP, 2, 0, nullptr, 0};
    if (cal4_8MoCheckSetup("0123")) cal0_1bs(&mcc);
    gv_OperCallId = 0;
    const t_mcc number = {MCC_TASK, SG_CALL, 16, 0, 0, nullptr, 0};
    const t_mcc name = {MCC_TASK, SG_CALL, 18, 0, 0, nullptr, 0};
    cal0_5task(&number);
    cal0_5task(&name);
  });
  h.RunFor(kSecond / 10);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(kSecond / 10);
  ASSERT_EQ(g_Requests.size(), 1u);
  const t_spc_AppiMoSetupReq& r = g_Requests[0];
  EXPECT_STREQ(r.s_CalledNumber.a_PhoneNumber, "0123");
  EXPECT_EQ(r.v_ClirSelect, 0xA2);
  EXPECT_EQ(r.v_ALSLineId, 1);
  EXPECT_EQ(r.s_BcList.s_BcList1.a_Contents[0], 6) << "speech on line 2";
  EXPECT_STREQ(gv_CallByName, "Dora");
}

}  // namespace
