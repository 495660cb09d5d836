// The call supervisor until it is built: no network, no country code.
#include "spvcomi.h"

u32 spc3_61CheckCurrentMcc() { return 0; }
