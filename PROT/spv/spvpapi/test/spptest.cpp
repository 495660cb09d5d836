/*
 * Sets the start mode and status word before the process initialises, then brings it to Idle.
 */
#include "spptest.h"

#include "din0crash.h"

namespace spptest {

void SppTest::InitProcess() {
  v_din_InitMode = init_mode;
  s_spp_Status = status_before;
  spp0_0InitProcess();
}

void SppTest::Start() {
  Step(SPV_PAP_START_INIT_FIELDLEV_REQ, SPP_INIT_FIELDLEV, false);
  got.clear();
}

}  // namespace spptest
