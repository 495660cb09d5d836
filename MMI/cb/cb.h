// Cell-broadcast application (slot SG_CB of the MMI): the pages the
// broadcast supervisor passes on, the received, newest and saved message
// lists, the idle-screen text, the area information of the registration,
// the channel list and the reception and language settings.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

enum : u8 { CB_ITEM_LANG = 0, CB_ITEM_ALLCH = 1, CB_ITEM_ONOFF = 2, CB_ITEM_FLAGS = 3, CB_ITEM_CHANNELS = 4,
            CB_ITEM_SAVED = 5 };
enum : u8 { CB_NB_CHANNELS = 15, CB_TITLE = 16, CB_NONE = 255 };
enum : u16 { CB_EMPTY_ID = 0xFFFF };

// A channel: identifier (0xFFFF empty), active flag (1 listened to), title.
typedef struct st_hee_settings_smscb_msgid_element {
  u16 v_Id;
  u16 v_ActiveFlag;
  u8 v_Title[CB_TITLE];
} t_hee_settings_smscb_msgid_element;
static_assert(sizeof(t_hee_settings_smscb_msgid_element) == 20);

// The channel list (block 0x0F6A); only the SIM's maximum of it is used.
extern t_hee_settings_smscb_msgid_element gs_CbMsgId[CB_NB_CHANNELS];
// Empties all 15 channels.
void cb2_6CbmiList_init();
// Writes an item of the module's settings to its parameter block.
void cb1_3write_eeprom(u8 vp_Item, const void* pp_Data);
// Loads the channel list and empties what no channel can hold.
void cb2_17CbmiList_Init_ReadFlash();
// The cell-broadcast text and the area indicator leave the idle screen.
void cb1_ClearCBDisplay();
// The area labels of a registration (vp_Registered 1) or a lost one (0).
void cb1_SaveHZInformation(const struct st_MsgHeader* pp_Msg, u8 vp_Registered);
// The idle screen's text of the newest message; sets or clears 0x20 in
// *pp_Flags (the text needs the viewer).
const char* cb1_GetReceivedCbMsg(u32* pp_Flags);
// Area information present.
bool cb1_CheckHZAvaliable();
// A page's data-coding-scheme language is accepted by the mask.
bool cb1_CheckLanguage(u8 vp_Language);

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

// Set while a broadcast message is viewed; the framework ends a viewing
// whose script has gone.
extern u8 gv_flag_CbViewing;

// The module's scripts that others start.
extern const t_mcc mcc_cb_receive_msg_ind[], mcc_cb_status_ind[], mcc_sms_cb_HZ_processing[],
    mcc_sms_cb_send_listen_req[], mcc_sms_cb_clear_and_start_cb_redisplay_timer[], mcc_sms_cb_menu[],
    mcc_sms_cb_menu_read_current_message[], mcc_sms_cb_redisplay[];
