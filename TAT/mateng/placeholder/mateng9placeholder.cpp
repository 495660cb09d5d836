// The engineering mode until it is built: no LCD routines to install.
#include "mateng.h"

void mat73_03InitLCD() {}
u8 mat73_05StartAutotestMode(u8) { return 0; }
