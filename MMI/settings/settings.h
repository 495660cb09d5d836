// Settings application: its start, the display contrast and the languages
// that the parameter store keeps.
#pragma once

#include "rtkgener.h"

// Hands the identity block and the versions to the processor link.
void set0_02init();
extern u8 gv_MainContrastLevel;  // 0-5
extern u8 gv_MainUfbContrastLevel;  // contrast of the main display
extern u8 gv_TextLanguage;
extern u8 gv_SaveLanguage;  // kept across a reset of the settings
extern u8 gv_ConnectionTone;  // the connection tone is on
