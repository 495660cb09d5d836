// Values of modules not built yet that the library reads.
#include "gufint.h"

u32 v_hm_FtaSoftwareVersion = 0x01;
