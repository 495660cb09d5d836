// Cell-broadcast application: the channel list that the cell-broadcast
// supervisor clears or loads at its start-up.
#pragma once

#include "mcc.h"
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
// The cell-broadcast text of the idle screen is dropped (a new network).
void cb1_ClearCBDisplay();
// The home-zone labels of a registration (vp_Registered 1) or a lost one.
void cb1_SaveHZInformation(const struct st_MsgHeader* pp_Msg, u8 vp_Registered);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// cell broadcast module, and its reply rows (row k answers request k).
void cb0_0init();
void cb0_1bs(const t_mcc* pp_Mcc);
void cb0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void cb0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool cb0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void cb0_5task(const t_mcc* pp_Mcc);
enum : u8 { CB_NB_CNF_ERR = 3 };
extern t_ce ga_cb_cnf_err_tab[CB_NB_CNF_ERR];

// The module's scripts, one area in definition order.
extern const t_mcc ga_cb_mcc[2];
inline constexpr const t_mcc* mcc_cb_receive_msg_ind = &ga_cb_mcc[0];
