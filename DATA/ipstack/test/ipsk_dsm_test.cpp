// A data call's PPP client on the data services manager's link: it
// registers with DSM, writes its frames to the terminal side's uplink,
// reads the downlink, and stops writing while the far side asks (X = 1).
#include <gtest/gtest.h>

#include "dsm.h"
#include "ipstacktest.h"

namespace {

using ipdrvtest::Bytes;

Bytes g_Up;        // what the PPP client wrote
Bytes g_Down;      // what it may read
t_dsm_StatusParam g_Flow{};
t_dsm_StatusParam g_Written{1, 1, 1, 1};
std::vector<Bytes> g_Dsm;  // messages to DSM, from byte 8

}  // namespace

u16 dsm3_01ReadData(u8* b, u16 n, t_dsm_BufferType t) {
  if (t != DSM_BUFFER_TYPE_DN) return 0;
  const u16 k = static_cast<u16>(std::min<size_t>(n, g_Down.size()));
  std::copy(g_Down.begin(), g_Down.begin() + k, b);
  g_Down.erase(g_Down.begin(), g_Down.begin() + k);
  return k;
}
u16 dsm3_02WriteData(u8* b, u16 n, t_dsm_BufferType t) {
  if (t != DSM_BUFFER_TYPE_UP) return 0;
  g_Up.insert(g_Up.end(), b, b + n);
  return n;
}
t_dsm_StatusParam* dsm5_01ReadFlow() { return &g_Flow; }
void dsm5_02WriteFlow(t_dsm_StatusParam* s) { g_Written = *s; }

namespace {

const t_OperationDescriptor* Dsm(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  if (m->v_OperationType == MOBI_DSM_REGISTER_REQ) g_Dsm.push_back(Bytes(b + 8, b + m->v_Length));
  RtkReleaseMemory(m);
  return nullptr;
}

class DsmLink : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Up.clear();
    g_Down.clear();
    g_Dsm.clear();
    g_Flow = {};
    ASSERT_TRUE(ipdrvtest::StartKernelOnly());
    ipstacktest::HostRecorders();
    rtktest_HostFunction(PROCESS_DSM, Dsm);
    const u8 t = rtktest_TaskOf(PROCESS_DSM);
    ASSERT_EQ(rtktest_SpawnTask(t, 110, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }), RTK_OK);
    ASSERT_EQ(rtktest_SpawnTask(IPSTACK_TASK, 120, [] {
                init_ipstack();
                run_ipstack();
              }),
              RTK_OK);
    rtktest_RunUntilIdle();
    ipsk_csd_set_link(nullptr, nullptr);
  }
  static void Event() {
    Link_RunProc();
    rtktest_RunUntilIdle();
  }
};

TEST_F(DsmLink, RegistersWritesAndObeysFlowControl) {
  t_ipstack_IPNetDesc d{};
  d.v_Type = 1;
  d.v_AppId = {PROCESS_MMSNET, 0};
  d.v_DcmId = {PROCESS_DCM, 1};
  std::strcpy(d.a_Username, "user");
  u16 inst = 0xFFFF;
  ASSERT_EQ(_bsd_stack_up(&d, &inst), 0);
  rtktest_RunUntilIdle();
  ASSERT_EQ(g_Dsm.size(), 1u);
  // Time-out 100, by event, process 37, event 8.
  t_dsm_RegisterReq r{};
  ASSERT_GE(g_Dsm[0].size(), sizeof r - sizeof(t_MsgHeader));
  std::memcpy(reinterpret_cast<u8*>(&r) + sizeof(t_MsgHeader), g_Dsm[0].data(), sizeof r - sizeof(t_MsgHeader));
  EXPECT_EQ(r.v_TimeOut, 100);
  EXPECT_EQ(r.v_RegisterType, DSM_REGISTER_EVENT);
  EXPECT_EQ(r.v_TaskId, PROCESS_PPP);
  EXPECT_EQ(r.v_EventNumber, 8);
  EXPECT_EQ(g_Written.v_X, 0);
  EXPECT_EQ(g_Written.v_SA, 0);
  ASSERT_NE(gPPP[0], nullptr);
  EXPECT_STREQ(gPPP[0]->itsName, "PPPCInst");
  // The LCP request went out framed on the uplink.
  ASSERT_GE(g_Up.size(), 8u);
  EXPECT_EQ(g_Up.front(), 0x7E);
  EXPECT_EQ(g_Up.back(), 0x7E);
  // Downlink bytes are read on the event (garbage is dropped by the framing).
  g_Down = {0x7E, 1, 2, 3, 0x7E};
  Event();
  EXPECT_TRUE(g_Down.empty());
  // A stop while running keeps further output back.
  g_Flow.v_X = 1;
  Event();
  const size_t n = g_Up.size();
  ASSERT_NE(ipsk_csd_stream(0), nullptr);
  EXPECT_TRUE(ipsk_csd_stream(0)->itsFlags & STREAM_STOPPED);
  EXPECT_EQ(_bsd_stack_down(inst), 0);  // LCP Terminate-Request queued
  rtktest_RunUntilIdle();
  EXPECT_EQ(g_Up.size(), n);
  g_Flow.v_X = 0;
  Event();
  EXPECT_GT(g_Up.size(), n);
}

}  // namespace
