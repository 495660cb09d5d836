// The factory test until it is built: the RAM test finds no fault and the
// mode calls and result texts do nothing; no background loop is installed.
#include "tatmain.h"

void tatd1_00RamTest() {}
bool tatd1_03RamTestChecking() { return false; }
void tat0_05TatConfiguration() {}
void tat0_07TatModeDisplay() {}
void tat1_02BackGroundLoop(u8, u8) {}
void tat1_06Idle() {}
void tat10_12BackGroundLoopInCustomerMode() {}
void (*p_tatmain_BackgroundLoop)();
u32 v_hm_FtaSoftwareVersion = 0x01;
void tat71_88DisplayResultString(u16) {}
