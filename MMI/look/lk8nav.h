// Menu and navigation instructions, key waits: the menu globals they keep
// beside the tables of lk5menu.h, the lists of dynamic menus and the
// handlers of the opcode table.
#pragma once

#include "lk5menu.h"
#include "look.h"

// A dynamic menu's list: items start with their checked flag.
typedef struct st_LookListItem {
  u8 v_Marked;
  const char* v_ItemName;
} t_LookListItem;
struct st_LookList {
  u16 v_NumberOfItems;
  u16 v_SelectedItem;
  t_LookListItem* v_ListItems;
};

enum : u8 { LK_MAIN_ITEMS = 51 };
extern u8 MainSubScrollDspIndex[LK_MENU_SETS][LK_MAIN_ITEMS], MainSubMenuId[LK_MENU_SETS][LK_MAIN_ITEMS],
    MaxItemMainSub[LK_MENU_SETS][LK_MAIN_ITEMS];
extern u8 ga_MenuIndexImage[LK_MENU_STRINGS];
extern u8 OnPosition;
extern t_LookList* gp_CurMenuList;
extern u8 gv_SetSelectedItem, gv_StSelectedItem, gv_StDefaultMainMenu_offset, gv_StDefaultMainMenu_base;
extern u8 DirectMenuActiveId, MainMenuTimerId, IdleStart;
extern u8 gv_ActiveMenu_WaitingEvent_StatusFlag, gv_ActiveMenu_WaitingEvent_ArrivalFlag;
extern u16 ga_ActvieMenu_WaitingEvent[4][5];
extern u8 gv_CheckKeypadLock;  // 1 while the keypad-lock check waits for its key
extern u8 gv_IgnoreLongPress_Aftershort;
extern u8 gv_KeyInfo;  // a key code the waits substitute for the script
extern const t_mcc* p_mcc_save;  // the in-call wait's instruction and state
extern u16 v_State_save;

// What the menus and waits read of modules not built yet (lk9pending.cpp).
extern u8 MenuDisth_CallLog;      // the call log shows its own dynamic list
extern u8 gv_Count_NoRegi_IND;    // no-registration indications counted
bool check_low_info();
void lk6_look_skin_register();
extern u8 vl_increase_vol;  // the ring's volume ramp: its level now
// A short side key on a ringing call: the ramp ends, the ringer's level
// (mel_vol, 1 to 5) steps and the playing melody takes it. False for other
// keys and long presses.
bool lk8_RingerVolumeKey(u8 vp_Key, u8 vp_TypeOfPress);
u8 smtp0_IsIrdaInConfirmState();  // an infrared confirmation is open

// Key codes of the navigation and the waits.
enum : u8 { LK_K_CLEAR_HELD = 1, LK_K_CLEAR = 2, LK_K_DIGIT = 3, LK_K_UP = 4, LK_K_DOWN = 5, LK_K_LEFT = 6,
            LK_K_RIGHT = 7, LK_K_SEND = 8, LK_K_END = 9, LK_K_OK = 13, LK_K_LSOFT = 14, LK_K_RSOFT = 15,
            LK_K_VOL_UP = 16, LK_K_EAR = 17, LK_K_INT = 18, LK_K_VOL_DOWN = 19 };

// Reports of the menus.
enum : u32 {
  LK_GD_JUMPMAIN_EMPTY = 0x86010B0Au,
  LK_GD_CALLLOG_RETURN_EMPTY = 0x86010C19u,
  LK_GD_MENU_EMPTY_START = 0x86013A16u,
  LK_GD_MENU_EMPTY_STATIC = 0x86013A17u,
  LK_GD_MENU_EMPTY_DYN = 0x86013A18u,
  LK_GD_CALLLOG_EMPTY = 0x86013B19u,
  LK_GD_MENU_TOO_MANY = 0x86013A19u,  // a module's item count above the strings
};

// Operation types the menus and the waits test.
namespace lknav {
enum : u16 {
  APPI_NET_REGISTRATION_CNF = 0x2C09,
  APPI_NET_REGISTRATION_IND = 0x2C0B,
  MAPI_ATP_CONNECT_IND = 0x3403,
  MAPI_ATP_DISCONNECT_IND = 0x340B,
  MAPI_ATP_COM_INFO_IND = 0x343B,
  MAPI_ATP_BYTE_COUNT_IND = 0x346B,
  APPI_SS_UNSTRUCTURED_NOTIFY_IND = 0x2B4B,
  APPI_CALL_NOTIFICATION_IND = 0x2D93,
  APPI_CALL_ANSWER_IND = 0x2D03,
  APPI_CALL_DISCONNECT_CNF = 0x2D39,
  APPI_CALL_DISCONNECT_ERR = 0x2D3A,
  APPI_SMS_SEND_MSG_CNF = 0x2709,
  APPI_SMS_SEND_MSG_ERR = 0x270A,
  APPI_STK_SEND_SM_CNF = 0x36D9,
  APPI_STK_SEND_SM_ERR = 0x36DA,
  APPI_STK_SETUP_CALL_IND = 0x361B,
  APPI_STK_DISPLAY_TEXT_IND = 0x362B,
  APPI_STK_GET_INPUT_IND = 0x3643,
  APPI_STK_SELECT_ITEM_IND = 0x365B,
  MAPI_IRMC_INBOX_OBJECT_IND = 0x5213,
};
}  // namespace lknav
enum : u8 { LK_PROCESS_MMS = 77, LK_PROCESS_CALL_SPV = 45 };
// Primitive number of a message of the multimedia process: bits 3 to 7.
constexpr u8 lk_MmsPrimitive(u16 vp_Op) { return static_cast<u8>((vp_Op >> 3) & 0x1F); }

// Stores the running context (2: by the call state) and runs the script
// reset: the yield of the waits.
u16 lk8_Yield();

// Handlers (lk8nav.cpp).
u16 lk8_MccMenu(t_me* pp_Me);
u16 lk8_MccNavigStart(t_me* pp_Me);
u16 lk8_MccNavigS(t_me* pp_Me);
u16 lk8_MccCNavig(t_me* pp_Me);
u16 lk8_MccENavigS(t_me* pp_Me);
u16 lk8_MccJumpMain(t_me* pp_Me);
u16 lk8_MccNext(t_me* pp_Me);  // JUMPMENU, DYNMENU_INDICATOR
// The refresh marker (MCC_DYNMENU_INDICATOR) just before the items of the
// block holding pp_Item; null when there is none.
const t_mcc* lk8_DynMenuIndicator(const t_mcc* pp_Item);
u16 lk8_MccMenuOption(t_me* pp_Me);
u16 lk8_MccSetSelectedItem(t_me* pp_Me);
// Key waits (lk8key.cpp).
u16 lk8_MccLongFilter(t_me* pp_Me);
u16 lk8_MccGetKey(t_me* pp_Me);
u16 lk8_MccGetKeyS(t_me* pp_Me);
u16 lk8_MccGetKeyTimer(t_me* pp_Me);
u16 lk8_MccGetKeyTimerS(t_me* pp_Me);
u16 lk8_MccTGetKey(t_me* pp_Me);
u16 lk8_MccTGetKeyS(t_me* pp_Me);
u16 lk8_MccGetKeyInCall(t_me* pp_Me);
u16 lk8_MccGetKeyInCallS(t_me* pp_Me);
u16 lk8_MccGetKeyAcceptReject(t_me* pp_Me);
u16 lk8_MccGetKeyAcceptRejectS(t_me* pp_Me);
u16 lk8_MccGetKeyInBnx(t_me* pp_Me);
u16 lk8_MccGetKeyInBnxS(t_me* pp_Me);
u16 lk8_MccGetKeyInMms(t_me* pp_Me);
u16 lk8_MccGetKeyInMmsS(t_me* pp_Me);
u16 lk8_MccGetKeyMsgboxInMms(t_me* pp_Me);
u16 lk8_MccGetKeyMsgboxInMmsS(t_me* pp_Me);
