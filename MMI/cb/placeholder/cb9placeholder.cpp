// The cell-broadcast application until it is built: a channel list that is
// cleared and loaded as empty, and writes that keep nothing.
#include <cstring>

#include "cb.h"

u16 gs_CbMsgId[CB_NB_CHANNELS];

void cb2_6CbmiList_init() { std::memset(gs_CbMsgId, 0xFF, sizeof gs_CbMsgId); }
void cb1_3write_eeprom(u8, const u16*) {}
void cb2_17CbmiList_Init_ReadFlash() { cb2_6CbmiList_init(); }
void cb1_ClearCBDisplay() {}
void cb1_SaveHZInformation(const struct st_MsgHeader*, u8) {}
