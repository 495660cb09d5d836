// The whole handset: a kernel message in a factory-test frame from the PC
// reaches the switch through the serial link layer and, having no row
// there, comes back to the PC whole; DTR raised by the PC reaches the
// switch through GPIO 9, external interrupt 1 and the serial data link, and
// the PC's AT lines are answered while it holds DTR.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "mis.h"
#include "rtke.h"
#include "sl3.h"

namespace {

std::vector<t_OperationType> g_ToMis;

void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) == PROCESS_MIS) g_ToMis.push_back(pp_Msg->v_OperationType);
}

std::vector<u8> Frame(const std::vector<u8>& vp_Data) {
  std::vector<u8> f(vp_Data.size() + 5);
  sl305_03BuildFrame(SL3_TYPE_TAT, vp_Data.data(), static_cast<u16>(vp_Data.size()), f.data());
  return f;
}

bool Contains(const std::vector<u8>& vp_Hay, const std::vector<u8>& vp_Needle) {
  return std::search(vp_Hay.begin(), vp_Hay.end(), vp_Needle.begin(), vp_Needle.end()) != vp_Hay.end();
}

TEST(SwitchOnHandset, FactoryTestMessageWithoutARowComesBackToThePc) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(2'000'000'000ull);
  h.UartTake(0);
  const std::vector<u8> msg = {0x00, 0x0C, 0x00, 0x60, 0x00, PROCESS_MIS, 0x77, 0x77, 1, 2, 3, 4};
  h.UartSend(0, Frame(msg));
  h.RunFor(200'000'000);
  EXPECT_TRUE(Contains(h.UartTake(0), Frame(msg)));
  // A frame that holds no kernel message is dropped with a report.
  h.UartSend(0, Frame({0x00, 0x20, 0x00, 0x60}));
  h.RunFor(200'000'000);
  EXPECT_TRUE(h.HasGd(MIS_ERR_PC_MESSAGE));
  EXPECT_TRUE(h.Powered());
}

TEST(SwitchOnHandset, DtrFromThePcReachesTheSwitch) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(2'000'000'000ull);
  g_ToMis.clear();
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    hostuart_SetDtr(0, true);
  });
  h.RunFor(500'000'000);
  h.Inject([] { hostuart_SetDtr(0, false); });
  h.RunFor(3'000'000'000ull);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  EXPECT_EQ(std::count(g_ToMis.begin(), g_ToMis.end(), MOBI_DRV_DTR_ACTIVE_IND), 1);
  EXPECT_EQ(std::count(g_ToMis.begin(), g_ToMis.end(), MOBI_DRV_DTR_DESACTIVE_IND), 1);
  EXPECT_TRUE(h.Powered());
}


std::string Text(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

// Reports of the switch (0x48) and the link layer (0x46).
u32 SwitchAndLinkReports(const harness::Handset& h) {
  u32 n = 0;
  for (u32 i = 0; i < h.GdCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const u32 vl_Module = h.Gd(i).v_Code >> 24;
    n += vl_Module == 0x48 || vl_Module == 0x46;
  }
  return n;
}

// A PC that raises DTR (after the start, or before it as a terminal on the
// runner's pty does) is answered on the PC port; once DTR has gone, the
// factory test has the port again.
TEST(SwitchOnHandset, PcWithDtrOnGetsAtAnswersThenTheFactoryTestComesBack) {
  for (bool dtr_at_start : {false, true}) {
    SCOPED_TRACE(dtr_at_start);
    harness::Options o;
    if (dtr_at_start) o.before_boot = [] { hostuart_SetDtr(0, true); };
    harness::Handset h(o);
    ASSERT_TRUE(h.PowerOn());
    h.RunFor(2'000'000'000ull);
    if (!dtr_at_start) h.Inject([] { hostuart_SetDtr(0, true); });
    h.RunFor(500'000'000);
    h.UartTake(0);
    h.UartSend(0, {'A', 'T', '\r'});
    h.RunFor(500'000'000);
    EXPECT_EQ(Text(h.UartTake(0)), "AT\r\r\nOK\r\n");
    h.UartSend(0, {'A', 'T', 'E', '0', '\r'});
    h.RunFor(500'000'000);
    h.UartSend(0, {'A', 'T', '\r'});
    h.RunFor(500'000'000);
    EXPECT_EQ(Text(h.UartTake(0)), "ATE0\r\r\nOK\r\n\r\nOK\r\n");
    // A factory-test frame now is only bytes for the interpreter.
    const std::vector<u8> msg = {0x00, 0x0C, 0x00, 0x60, 0x00, PROCESS_MIS, 0x77, 0x77, 1, 2, 3, 4};
    h.UartSend(0, Frame(msg));
    h.RunFor(500'000'000);
    EXPECT_FALSE(Contains(h.UartTake(0), Frame(msg)));
    h.Inject([] { hostuart_SetDtr(0, false); });
    h.RunFor(3'000'000'000ull);
    h.UartTake(0);
    h.UartSend(0, Frame(msg));
    h.RunFor(200'000'000);
    EXPECT_TRUE(Contains(h.UartTake(0), Frame(msg)));
    EXPECT_EQ(SwitchAndLinkReports(h), 0u);
    EXPECT_TRUE(h.Powered());
  }
}

}  // namespace
