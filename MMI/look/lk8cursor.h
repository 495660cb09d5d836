// The edit position as the editor process keeps it, for the editor
// display's line moves: read and set (its characters before the position)
// through these, registered by the editor process at its start; without
// them the input box's index stands.
#pragma once

#include "rtkgener.h"

typedef u16 (*t_lk_GetCursorPos)();
typedef void (*t_lk_SetCursorPos)(u16 vp_Utf8, u16 vp_Chars);
void lk_SetEditorCursorAccess(t_lk_GetCursorPos pp_Get, t_lk_SetCursorPos pp_Set);
