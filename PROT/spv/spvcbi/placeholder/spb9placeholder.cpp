// The cell-broadcast supervisor until it is built: its new-SIM flag.
#include "spvcbi.h"

u8 gv_FlagNewSIM;
