// Stopping the processor's clock.
#include "din5reg.h"
#include "din6cpu.h"
#include "dpw.h"
#include "dpw9int.h"

namespace {
u32 gv_Stops;
}

u32 dpw9_Stops() { return gv_Stops; }
void dpw9_Spin(u32 vp_FrameTimer) {
  const u32 vl_Now = dpw9_FrameTimer();
  if (vp_FrameTimer == 0 || vl_Now >= vp_FrameTimer) {
    din6_Idle();
    return;
  }
  // Quarter-bits to nanoseconds (a frame is 60/13 ms), rounded up.
  constexpr u64 kFrameNs = 60000000ull / 13ull;
  din6_IdleFor(((vp_FrameTimer - vl_Now) * kFrameNs + DPW_FRAME_TICKS - 1) / DPW_FRAME_TICKS);
}

// The clock stays stopped until a request is pending. The processor takes
// the wake-up FIQ whatever the controller's level; the level of 7 that the
// background loop holds would keep it off here, so it is taken on waking.
void dpw2_0SetSleepMode() {
  ++gv_Stops;
  din5_Wr16(DPW_REG_CLOCK_CONTROL, static_cast<u16>(din5_Rd16(DPW_REG_CLOCK_CONTROL) | DPW_CLOCK_STOP));
  while (!din6_InterruptRequested() && !(din5_Rd16(DIN_REG_ICU_PENDING_CLEAR) & DPW_WAKEUP_BIT)) din6_Idle();
  din5_Wr16(DPW_REG_CLOCK_CONTROL, static_cast<u16>(din5_Rd16(DPW_REG_CLOCK_CONTROL) & ~DPW_CLOCK_STOP));
  if (din5_Rd16(DIN_REG_ICU_PENDING_CLEAR) & DPW_WAKEUP_BIT) {
    din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, static_cast<u16>(~DPW_WAKEUP_BIT));
    dpw0_12WakeUpTreatment();
  }
}
