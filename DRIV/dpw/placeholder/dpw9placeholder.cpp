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

void dpw0_0BackgroundLoop() { din6_Idle(); }
void dpw0_12WakeUpTreatment() {}
