// The terminal profile: written only by the toolkit's start-up step.
#include "stki.h"

t_stk_Profile s_stk_Profile = {
    {0xDF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x02, 0x00, 0x00, 0x08, 0x09, 0x26}};

// The item chain of the last SELECT ITEM or SET UP MENU (none yet).
t_stk_ItemObject* p_stk_ItemObjects = nullptr;
t_stk_ItemObject* p_stk_TempItem = nullptr;
