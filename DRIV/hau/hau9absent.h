// State and services of other modules as the audio manager uses them. The
// MMI's smafplaying2 has a weak placeholder in hau9absent.cpp (0: the
// synthesiser never plays in this system) until the MMI is linked.
#pragma once

#include "din0state.h"
#include "hfda.h"
#include "rtkgener.h"

extern u8 smafplaying2;
