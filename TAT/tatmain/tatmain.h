// Factory test: the RAM test of the start-up, the factory-test mode and its
// background loops.
#pragma once

#include "rtkgener.h"

void tatd1_00RamTest();
bool tatd1_03RamTestChecking();  // true: RAM faulty
void tat0_05TatConfiguration();
void tat0_07TatModeDisplay();
void tat1_02BackGroundLoop(u8 vp_A, u8 vp_B);
void tat1_06Idle();  // frame routine in factory test
void tat10_12BackGroundLoopInCustomerMode();
extern void (*p_tatmain_BackgroundLoop)();
// Software version word of the factory test: its low byte holds the two
// digits of the software version number, the first in the high nibble.
extern u32 v_hm_FtaSoftwareVersion;
// Shows result text number vp_Index of the factory test's table.
void tat71_88DisplayResultString(u16 vp_Index);
