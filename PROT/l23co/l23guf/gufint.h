// What the layer-3 common library uses of modules not built yet.
#pragma once

#include "rtkgener.h"

// Software version words of the build: the low byte of this one holds the
// two digits of the software version number, the first in the high nibble.
extern u32 v_hm_FtaSoftwareVersion;
