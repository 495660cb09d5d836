// The synchronous part's test fixture (l1stest.h): start-up state, the DSP
// stand-in on the bus, the journal.
#include "dpw.h"
#include "hostdsp.h"
#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"

namespace l1test {

void L1sTest::SetUp() {
  L1Test::SetUp();
  hostdsp_Reset();
  ASSERT_TRUE(hostdsp_AttachBus());
  l1s7_0InitGlobal();
  l1t0_4InitTrace();
  v_dpw_FrameInterruptInSleep = 1;
  Calls();
}

void L1sTest::At(s32 vp_Fn) {
  s_l1s_Gl.fn = vp_Fn;
  s_l1s_Gl.fn_mod42432 = static_cast<u16>(vp_Fn % L1_FN_MOD);
  l1s6_14SetT123();
}

}  // namespace l1test
