// Engineering mode and manual tests: the LCD routines of the factory test.
#pragma once

#include "rtkgener.h"

void mat73_03InitLCD();
// The factory-test hook of the SIM start-up: with 68, the SIM card type to
// use for a special operation mode of EF AD; with 252, the card is gone.
u8 mat73_05StartAutotestMode(u8 vp_Code);

// Parameter-section resets: all, the customer's, the WAP sections.
void tat71_201FullResetE2PSection();
void tat71_202CustResEEPsection();
void tat71_203WapResEEPsection();
// Selects the radio band; the result goes back to the master.
u8 tat71_220BandSelection(u8 vp_Band);
// Prepares the debug screen, sent to the link as MOBI_TIPC_DBGSCREEN_CNF.
void tat71_76DebugScreenInfo();
