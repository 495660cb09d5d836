// Call control in the whole handset: an emergency set-up from the call
// supervisor's side goes through the CM router and call control to the
// real MM and RR; with no network answering on the default cell the MM
// connection does not come and the call is cleared back to the supervisor.
#include <gtest/gtest.h>

#include <vector>

#include "cc.h"
#include "harness.h"
#include "mm.h"
#include "rtke.h"

namespace {

struct Seen {
  t_OperationType op;
  u8 to;
  std::vector<u8> body;
};
std::vector<Seen> g_Seen;

void Watch(t_MsgHeader* pp_Msg) {
  const u8 to = rtk_IdentityProcess(pp_Msg->s_Receiver);
  const u8 from = rtk_IdentityProcess(pp_Msg->s_Transmitter);
  if (from != PROCESS_CC && to != PROCESS_CC) return;
  const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
  const size_t n = pp_Msg->v_Length > sizeof(t_MsgHeader) ? pp_Msg->v_Length - sizeof(t_MsgHeader) : 0;
  g_Seen.push_back({pp_Msg->v_OperationType, to, std::vector<u8>(b, b + n)});
}
bool SeenOp(t_OperationType op) {
  for (const Seen& s : g_Seen)
    if (s.op == op) return true;
  return false;
}

TEST(CcHandsetTest, EmergencyCallWithoutNetworkIsClearedToTheSupervisor) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(5'000'000'000ull);
  h.Inject([] {
    g_Seen.clear();
    p_RtkProcessTracePoint2 = Watch;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_CMR), CAPI_CALL_SETUP_EMERGENCY_REQ);
  });
  ASSERT_TRUE(h.RunUntil([] { return SeenOp(CAPI_CALL_DISCONNECT_IND); }, 120'000'000'000ull));
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  std::vector<t_OperationType> ops;
  for (const Seen& s : g_Seen) ops.push_back(s.op);
  // Confirmed to the supervisor, the MM connection asked for, released.
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops[0], CAPI_CALL_SETUP_EMERGENCY_REQ);
  EXPECT_EQ(ops[1], CAPI_CALL_SETUP_CNF);
  EXPECT_EQ(g_Seen[1].body, (std::vector<u8>{0, 0, 0}));
  EXPECT_EQ(ops[2], MMCM_EST_EM_REQ);
  EXPECT_EQ(g_Seen[2].body[0], 0x03);
  // MM does not answer without a network: T303 ends the set-up with the
  // local cause of MM cause 0, and the MM connection is released.
  ASSERT_EQ(g_Seen.size(), 5u);
  EXPECT_EQ(ops[3], CAPI_CALL_DISCONNECT_IND);
  EXPECT_EQ(g_Seen[3].to, PROCESS_SPC);
  EXPECT_EQ(g_Seen[3].body, (std::vector<u8>{0, 0x41, 0x2B}));
  EXPECT_EQ(ops[4], MMCM_REL_REQ);
  EXPECT_EQ(g_Seen[4].body[0], 0x03);
  const t_OperationDescriptor* st = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_CC, 0, &st);
  EXPECT_EQ(st, s_cc_Null);
  EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
  for (u32 i = 0; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << h.Gd(i).v_Code;
}

}  // namespace
