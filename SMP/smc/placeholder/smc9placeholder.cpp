// The card table until the stores are built: no card.
#include "smc.h"

t_smc_TableLine a_smc_SPCT[SMC_TABLE_ROWS];
