// The framework's editor display, seen from the editor process's tests
// (its headers and the framework's share message names, so they meet here
// through plain types only).
#pragma once

#include "rtkgener.h"

namespace edptest {

// A line move (up true, else down) of an input box showing the text laid
// out in lines of vp_PerLine bytes, its own index at *pp_Index; 1 when
// the cursor moved, the box's new index back in *pp_Index.
u8 LookLineMove(const char* pp_Text, u16 vp_PerLine, bool vp_Up, u16* pp_Index);

}  // namespace edptest
