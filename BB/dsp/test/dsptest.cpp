#include "dsptest.h"

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "hostdsp.h"

namespace dsptest {

namespace {
std::vector<u8> g_Handled;
void Handler() { g_Handled.push_back(v_dsp_QueueId); }
}  // namespace

DspTest::DspTest() : handled(g_Handled) {}

void DspTest::SetUp() {
  bustest_AttachProcessor();
  hostdsp_Reset();
  ASSERT_TRUE(hostdsp_AttachBus());
  din3_GdClearReports();
  g_Handled.clear();
  din2_9ResetDspResultIntTo(Handler);
  DSP7_0InitAll(2);
  dsp_StartState();
}

void DspTest::TearDown() { s_dsp_Consumers = {}; }

std::vector<u32> DspTest::Reports() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

std::vector<u16> DspTest::Trace(const u16* vp_From) {
  return std::vector<u16>(vp_From, static_cast<const u16*>(p_TRA_BuffPtr));
}

std::vector<u16> DspTest::ListAt(const std::vector<u16>& m) {
  // m[3] and m[4] are the address halves, high first; m[2] is eight times the word count, so 0x20
  // yields 4 words.
  if (m.size() != 5) return {};
  const u16* p = rtk_U32ToPtr<const u16>(static_cast<u32>(m[3]) << 16 | m[4]);
  return std::vector<u16>(p, p + (m[2] >> 3));
}

}  // namespace dsptest
