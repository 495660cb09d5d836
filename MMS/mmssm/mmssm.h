// The MMS session scheduler as others use it.
#pragma once

#include "rtkgener.h"

// Number of multimedia-message sessions active.
u8 mmssm2_20SemGetNumSessionActivate();
