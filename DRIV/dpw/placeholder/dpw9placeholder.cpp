// Power saving until it is built: the idle loop only waits for the next
// interrupt.
#include "dpw.h"

#include "din3gd.h"
#include "din6cpu.h"

DIN_PROTECTED_RAM u32 v_dpw_SleepBitField;
u16 v_dpw_FrameInterruptInSleep;
u16 v_dpw_AskedSleepTime;
u8 v_dpw_DSPSleep;
DIN_PROTECTED_RAM u32 v_dpw_WakedUpTimeNew;
u8 v_dpw_StopSleepExit;
s16 v_dpw_SumDeltaFoi;

void dpw0_0BackgroundLoop() { din6_Idle(); }
// The sleep it asks for is kept; no frame is slept.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime) {
  if (vp_AskedSleepTime == 0) {
    v_dpw_AskedSleepTime = 0xFFFF;
    return;
  }
  v_dpw_FrameInterruptInSleep = 1;
  if (vp_AskedSleepTime >= 2) v_dpw_AskedSleepTime = static_cast<u16>(vp_AskedSleepTime - 1);
}
void dpw0_12WakeUpTreatment() {}
