// Engineering mode and manual tests: the LCD routines of the factory test.
#pragma once

#include "rtkgener.h"

void mat73_03InitLCD();
