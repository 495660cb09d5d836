// Hooks of the settings and debug pages, which are not built yet: no band
// to select and no debug screen to prepare; the section resets are the
// parameter store's.
#include "hfda.h"
#include "mateng.h"


void tat71_201FullResetE2PSection() { hfd2_730MCE2pSectionResetInFlash(HFD_RESET_FULL); }
void tat71_202CustResEEPsection() { hfd2_730MCE2pSectionResetInFlash(HFD_RESET_CUSTOMER); }
void tat71_203WapResEEPsection() { hfd2_730MCE2pSectionResetInFlash(HFD_RESET_WAP); }
u8 tat71_220BandSelection(u8) { return 0; }
void tat71_76DebugScreenInfo() {}
