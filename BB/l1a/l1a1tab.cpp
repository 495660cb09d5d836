// Channel-start tables of the dedicated requests.
#include "l1aint.h"

const u8 a_l1a_Sdcch4Shift[4] = {29, 25, 19, 15};
const u8 a_l1a_Sdcch8Shift[8] = {0, 47, 43, 39, 35, 31, 27, 23};
const u8 a_l1a_TchFullAdvance[13] = {0, 3, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1};
