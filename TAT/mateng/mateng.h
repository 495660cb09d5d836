// Engineering mode and manual tests: the LCD routines of the factory test.
#pragma once

#include "rtkgener.h"

void mat73_03InitLCD();
// The factory-test hook of the SIM start-up: with 68, the SIM card type to
// use for a special operation mode of EF AD; with 252, the card is gone.
u8 mat73_05StartAutotestMode(u8 vp_Code);
