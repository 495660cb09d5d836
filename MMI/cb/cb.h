// Cell-broadcast application: the channel list that the cell-broadcast
// supervisor clears or loads at its start-up.
#pragma once

#include "rtkgener.h"

enum : u8 { CB_ITEM_CHANNELS = 4, CB_NB_CHANNELS = 15 };
// The channel list (message identifiers, 0xFFFF unused).
extern u16 gs_CbMsgId[CB_NB_CHANNELS];
// Clears the channel list.
void cb2_6CbmiList_init();
// Writes an item of the module's settings to its parameter block.
void cb1_3write_eeprom(u8 vp_Item, const u16* pp_Data);
// Loads the channel list from its parameter block.
void cb2_17CbmiList_Init_ReadFlash();
