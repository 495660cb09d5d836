// Mobility management until it is built: no cell.
#include "mm.h"

u16 v_mma_cell_identity[2];
