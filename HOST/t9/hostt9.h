// The predictive-text kit, as far as the firmware uses it: the pinyin
// spelling of one Chinese character (event 0x41) from a small table, with
// the kit's answers 8 (field not allocated) and 7 (no Chinese database
// selected). Install() hands the kit to the firmware (p_txt_T9Kit);
// Reset() forgets the allocation and the database.
#pragma once

#include "textentry.h"

namespace hostt9 {
void Install();
void Reset();
// Databases the kit accepts as Chinese: 0x0204, 0x0200, 0x0100.
bool ChineseDatabase(u16 vp_Ldb);
}  // namespace hostt9
