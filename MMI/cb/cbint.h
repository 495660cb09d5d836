// What the cell-broadcast module's files share: the page element and its
// lists, the current page, the area information, the settings.
#pragma once

#include "cb.h"

enum : u8 { CB_RECV = 75, CB_LATEST = 15, CB_SAVED = 80, CB_TEXT = 93, CB_TEMP = 95, CB_MAX_PAGES = 15 };
enum : u16 { CB_DISPLAY = 4231, CB_HZ_ID = 221, CB_HZ_MCC = 0x62F2, CB_HZ_MNC = 0x0070, CB_ROUTED_BELOW = 40960 };
enum : u16 { CB_BLOCK_FLAGS = 0x0F69, CB_BLOCK_CHANNELS = 0x0F6A, CB_BLOCK_SAVED = 0x0B01 };

// A page: identifier (0xFFFF empty), page << 4 | pages, reference, the
// alphabet and the text.
typedef struct st_hee_smscb_recv_msgs_element {
  u16 v_Id;
  u8 v_PageNumber;
  u8 v_RefNumber;
  u8 v_RecvMsg[1 + CB_TEXT];
} t_hee_smscb_recv_msgs_element;
static_assert(sizeof(t_hee_smscb_recv_msgs_element) == 98);

typedef struct st_hee_smscb_serial_number {
  u8 v_GS;
  u16 v_MessageCode;
  u8 v_UpdateNumber;
} t_hee_smscb_serial_number;

typedef struct st_hee_smscb_recv_msgs {
  t_hee_smscb_recv_msgs_element a_Msg[CB_SAVED];
} t_hee_smscb_recv_msgs;
static_assert(sizeof(t_hee_smscb_recv_msgs) == 7840);

typedef struct st_hee_settings_smscb_flags {
  u16 v_sms_cb_flag_lang;
  u8 v_sms_cb_flag_onoff;
  u8 v_sms_cb_flag_allch;
} t_hee_settings_smscb_flags;
static_assert(sizeof(t_hee_settings_smscb_flags) == 4);

typedef struct HZ_tag {
  u8 v_Line1ZonalIndicator;
  u8 v_AlphabetLine1;
  u8 a_Pad1[2];
  char a_Line1ZonalLabel[13];
  u8 a_Pad2[3];
  u8 v_Line2ZonalIndicator;
  u8 v_AlphabetLine2;
  u8 a_Pad3[2];
  char a_Line2ZonalLabel[13];
} t_HZ_tag;
static_assert(sizeof(t_HZ_tag) == 37);

extern t_hee_smscb_recv_msgs_element gs_RecvCbMsg[CB_RECV];
extern t_hee_smscb_serial_number gs_RecvCbSerNum[CB_RECV];
extern t_hee_smscb_recv_msgs_element gs_LatestCbMsg[CB_LATEST];
extern t_hee_smscb_recv_msgs gs_SavedCbMsg;
extern char CbTempBuff[CB_TEMP];
extern char ga_CBMessageForDisplaying[CB_DISPLAY];
extern u8 gv_GS, gv_UpdateNumber, gv_PageNumber, gv_MaxPage, gv_Class, gv_Language, gv_AlphaID;
extern u16 gv_MessageCode, gv_MsgId;
extern t_HZ_tag gs_HZInformation;
extern u8 gv_flag_CbViewing, gv_flag_HZ_tag, gv_flag_HZ_msg, gv_flag_HZCB_Received, gv_SmsCB_Result;
extern u8 gv_NbMaxMsgIdinSIM, gv_IndexMsg, gv_NbMsgId;
extern u16 gv_LocalCode;
// The page was dropped (language, CB menus, or a page that fits nowhere).
extern u8 gv_CbPageDropped;

// Page lists (cb0main.cpp).
void cb2_100CbMsgList_Init(t_hee_smscb_recv_msgs_element* pp_List, u8 n);
void cb2_101CbMsgList_Delete(t_hee_smscb_recv_msgs_element* pp_Element);
u16 cb2_104CbMsgList_get_nb_total(const t_hee_smscb_recv_msgs_element* pp_List, u8 n);
u8 cb2_107CbMsgList_get_index(const t_hee_smscb_recv_msgs_element* pp_List, u8 n, u16 k);
u8 cb2_108CbMsgList_get_nb_mpcb(const t_hee_smscb_recv_msgs_element* pp_List, u8 n);
// A page indication stored (indication code 0) and the area check (4).
void cb1_ReceivePage(const struct st_MsgHeader* pp_Msg);
void cb1_CheckHZPage(const struct st_MsgHeader* pp_Msg);
// The newest message is complete (condition 21).
bool cb1_LatestComplete();
// Messages shown: 7 saved, 8 received (element index), 21 the newest.
void cb1_ShowSaved(u8 vp_Element);
void cb1_ShowReceived(u8 vp_Element);
void cb1_ShowLatest();
// Save (code 1) and delete (2 received, 3 all received, 6 saved, 7 all
// saved) of the message at an element.
void cb1_SaveReceived(u8 vp_Element);
void cb1_DeleteReceived(u8 vp_Element);
void cb1_DeleteSaved(u8 vp_Element);
void cb1_DeleteAllReceived();
void cb1_DeleteAllSaved();
void cb1_LoadSaved();
void cb1_StoreSaved();
void cb1_ClearHZDisplay();
// Action 23: the area indicator and label.
void cb1_HZProcessing();
// The text of a message's pages, decoded and appended (UTF-8).
void cb1_AppendPage(char* pp_Out, size_t vp_Size, const t_hee_smscb_recv_msgs_element& rp_Page);
void cb1_TrimEnd(char* pp_Text);
// A text of 12 characters or more wider than vp_Width pixels in the font is
// cut where "..." still fits and "..." put there, within vp_Size bytes.
void cb1_CutToWidth(char* pp_Text, size_t vp_Size, u16 vp_Width, u8 vp_Font);

// Channel list and settings (cb2list.cpp).
u8 cb2_0CbmiList_get_empty();
u8 cb2_1CbmiList_get_disabled();
u8 cb2_2CbmiList_get_index(u16 vp_Id);
u8 cb2_3CbmiList_get_nb_enabled();
u8 cb2_4CbmiList_get_nb_total();
u8 cb2_5CbmiList_add_from_sim(u16 vp_Id);
void cb2_7CbmiList_del(u16 vp_Id);
void cb2_8CbmiList_IndexingSetAll(u8 vp_Index, u16 vp_Id, u16 vp_Flag, const u8* pp_Title);
void cb2_9CbmiList_IndexingDel(u8 vp_Index);
void cb2_12CbmiList_IndexingSet_title(u8 vp_Index, const u8* pp_Title);
void cb2_13CbmiList_compress();
u16 cb2_16CbmiList_get_msgid(u8 vp_Index);
void cb2_18CbmiList_SetAll_ActiveFlag(u16 vp_Flag);
const u8* cb1_2read_eeprom(u8 vp_Item);
t_hee_settings_smscb_flags cb1_Flags();
void cb1_ToggleLanguage(u8 vp_Entry);
// The language mask read when the language menu opened.
extern u16 gv_CbLangBackup;
