// The toolkit screens' own records, codes and helpers.
#pragma once

#include "st.h"
#include "stki.h"

// Toolkit messages the framework's headers do not name.
enum : t_OperationType {
  ST_COMMAND_RJT = 0x360D, ST_NOTIFICATION_RSP = 0x3614, ST_SETUP_CALL_RSP = 0x361C, ST_DISPLAY_TEXT_RSP = 0x362C,
  ST_GET_INKEY_RSP = 0x3634, ST_PROCESSING_RSP = 0x363C, ST_GET_INPUT_RSP = 0x3644, ST_MENU_SELECTION_REQ = 0x3648,
  ST_PLAY_TONE_RSP = 0x3654, ST_SELECT_ITEM_RSP = 0x365C, ST_SETUP_MENU_RSP = 0x3664, ST_REMOVE_MENU_RSP = 0x366C,
  ST_ALL_DISCONNECTED_REQ = 0x3680, ST_REFRESH_CNF = 0x3699, ST_SETUP_CALL_TERMINATED_REQ = 0x36B0,
  ST_REPORT_RSP = 0x36D4, ST_SEND_SM_CNF = 0x36D9, ST_SEND_SM_ERR = 0x36DA, ST_SEND_SS_CNF = 0x36E1,
  ST_SEND_SS_ERR = 0x36E2, ST_LAUNCH_BROWSER_RSP = 0x7324, ST_WAP_BROWSER_DEACTIVATED_IND = 0x732B,
  ST_MENU_SELECTION_CNF = 0x3649, ST_MENU_SELECTION_ERR = 0x364A,
  // Commands, under this module's names.
  ST_SETUP_CALL_IND = 0x361B, ST_DISPLAY_TEXT_IND = 0x362B, ST_GET_INKEY_IND = 0x3633, ST_GET_INPUT_IND = 0x3643,
  ST_PLAY_TONE_IND = 0x3653, ST_SELECT_ITEM_IND = 0x365B, ST_SETUP_MENU_IND = 0x3663, ST_END_SESSION_IND = 0x36A3,
  ST_IDLE_TEXT_IND = 0x36C3, ST_NOTIFICATION_IND = 0x3613, ST_PROCESSING_IND = 0x363B, ST_REMOVE_MENU_IND = 0x366B,
  ST_REFRESH_IND = 0x369B,
};

// Requests (st0_1bs).
enum : u16 {
  BSRP_ST_SETUP_MENU_RSP = 0, BSRP_ST_REMOVE_MENU_RSP = 1, BSRP_ST_DISPLAY_TEXT_RSP = 2, BSRP_ST_COMMAND_RJT = 3,
  BSRP_ST_SELECT_ITEM_RSP = 4, BSRP_ST_MENU_SELECTION_REQ = 5, BSRP_ST_GET_INKEY_RSP = 6, BSRP_ST_GET_INPUT_RSP = 7,
  BSRP_ST_ALL_DISCONNECTED_REQ = 8, BSRP_ST_PLAY_TONE_RSP = 9, BSRP_ST_NOTIFICATION_RSP = 10,
  BSRP_ST_SETUP_CALL_TERM_REQ = 11, BSRP_ST_SETUP_RSP = 12, BSRP_ST_SEND_SM_WAIT = 13, BSRP_ST_REPORT_RSP = 14,
  BSRP_ST_NOTHING = 15, BSRP_ST_MORE_TIME_RSP = 16, BSRP_ST_NW_COMMAND_RJT = 17, BSRP_ST_LAUNCH_BROWSER_RSP = 18,
  BSRP_ST_BROWSER_DEACTIVATED = 19, BSRP_ST_BROWSER_COMMAND_RJT = 20,
};
// General results the scripts answer with (request 3), and the additional
// information of result 32.
enum : u8 {
  ST_TR_TERMINATED_BY_USER = 16, ST_TR_BACKWARD_MOVE = 17, ST_TR_NO_RESPONSE = 18, ST_TR_UNABLE = 32,
  ST_TR_USER_NOT_ACCEPTED = 34, ST_TR_BEYOND_CAPABILITIES = 48, ST_TR_SCREEN_BUSY = 1, ST_TR_BUSY_ON_CALL = 2,
};
// GET INKEY answer kinds (request 6's attribute).
enum : u8 { ST_INKEY_YES = 0, ST_INKEY_NO = 1, ST_INKEY_TEXT = 2 };

// Indications (st0_3ip).
enum : u16 {
  IP_ST_DISPLAY_TEXT = 0, IP_ST_DISPLAY_TEXT_COMMAND_NUMBER = 1, IP_ST_GET_INKEY = 2,
  IP_ST_GET_INKEY_COMMAND_NUMBER = 3, IP_ST_PROCESSING = 4, IP_ST_GET_INPUT = 5, IP_ST_GET_INPUT_COMMAND_NUMBER = 6,
  IP_ST_PLAY_TONE = 7, IP_ST_PLAY_TONE_COMMAND_NUMBER = 8, IP_ST_SELECT_ITEM = 9,
  IP_ST_SELECT_ITEM_COMMAND_NUMBER = 10, IP_ST_SETUP_MENU = 11, IP_ST_REMOVE_MENU = 12, IP_ST_END_CALL = 13,
  IP_ST_DISCONNECT = 14, IP_ST_REFRESH = 15, IP_ST_END_SESSION = 16, IP_ST_ABORT_SESSION = 17,
  IP_ST_NOTIFICATION = 18, IP_ST_SETUP_CALL = 19, IP_ST_CONTROL_BY_SIM = 20, IP_ST_LANGUAGE_NOTIFICATION = 21,
  IP_ST_SET_UP_IDLE_MODE_TEXT = 22, IP_ST_REPORT = 23, IP_ST_LAUNCH_BROWSER = 24,
  IP_ST_LAUNCH_BROWSER_COMMAND_NUMBER = 25,
};

// Conditions (st0_4if).
enum : u16 {
  IF_ST_PRIO = 0, IF_ST_CMD_IN_PROGRESS = 1, IF_ST_PROACTIVE_NEXT = 2, IF_ST_HIDE_ENTRY = 3, IF_ST_ALPHABET = 4,
  IF_ST_DEFAULT_ALPHABET = 5, IF_ST_RESPONSE_FORMAT = 6, IF_ST_CLEAR = 7, IF_ST_MENU_STK_ACTIVATED = 8,
  IF_ST_SESSION_ACTIVE = 10, IF_ST_TONE = 11, IF_ST_BUZZER_TONE = 12, IF_ST_PLAY_TONE_IN_PROGRESS = 13,
  IF_ST_DURATION = 14, IF_ST_DISPLAY_ALPHA_TEXT = 16, IF_ST_SETUP_TYPE_OF_COMMAND = 17,
  IF_ST_SETUP_CONFIRMATION = 18, IF_ST_ALPHAID1_VALID = 19, IF_ST_ALPHAID2_VALID = 20,
  IF_ST_DISPLAY_TEXT_IMMED = 21, IF_ST_REFRESH_TYPE = 22, IF_ST_FOLDER_CLOSED = 23, IF_ST_SETUP_MENU = 24,
  IF_ST_TYPE_OF_COMMAND = 25, IF_ST_CALL_PRESENT = 26, IF_ST_ALPHAID_PRESENT = 28, IF_ST_DISPLAY_REPORT = 29,
  IF_ST_MENU_STK_IN_CALL = 30, IF_ST_TYPE_OF_REPORT = 31, IF_ST_INKEY_SHORT = 32, IF_ST_INPUT_SHORT = 33,
  IF_ST_TERM_BY_END = 34, IF_ST_STK_ACTIVE = 35, IF_ST_PLAY_TONE_ALPHAID_PRESENT = 36, IF_ST_START_NOCALL = 37,
  IF_ST_START_IN_IDLE = 38, IF_ST_STORED_CONTEXT = 39, IF_ST_START_INCALL = 40, IF_ST_DEVICE_STATUS = 41,
  IF_ST_RESPONSE_ALPHABET = 42, IF_ST_TOOLKIT_USABLE = 43, FL_ST_REMOVE_MENU = 44, IF_ST_REMOVE_IDLE_TEXT = 45,
  IF_ST_QUIET_VIBRATE = 46, IF_ST_QUIET_SILENT = 47, IF_ST_NEW_SETUP_MENU = 48, IF_ST_INCALL_SECOND_ITEM = 49,
  IF_ST_SETUP_CALL_TYPE = 50, IF_ST_REFRESH_EMPTY_MENU = 51, IF_ST_OPERATOR_TEXT_TWICE = 52,
  // The last command's copy was refused (bad lengths or counts).
  IF_ST_COMMAND_REFUSED = 60,
  // The wait ended by the framework's toolkit no-response timer.
  IF_ST_NO_RESPONSE_TIMEOUT = 61,
  // A call of the call module is in state a3 (5 active, 6 held, 8 and 9
  // multiparty active and held).
  IF_ST_CALL_IN_STATE = 62,
};

// The framework's toolkit editors of digits and hidden digits (action 13).
enum : u16 { ST_EDITOR_NUMBER = 37, ST_EDITOR_PASSWORD = 38 };

// Actions (st0_5task).
enum : u16 {
  TASK_ST_SET_FLAG = 3, TASK_ST_WRITE_EB = 4, TASK_ST_SET_INDEX = 5, TASK_ST_SET_DEFAULT_PLAY_TIME = 6,
  TASK_ST_FREE_SELECTED_ITEM_LIST = 7, TASK_ST_FREE_SETUP_MENU_LIST = 8, TASK_ST_CREATE_MENU_LIST = 9,
  TASK_ST_SENDING_BAND = 10, TASK_ST_TRACE = 11, TASK_ST_BACKGROUND_COLOR = 12, TASK_ST_EDIT_WINDOW_HEIGHT = 13,
  TASK_ST_SET_STR_INPUT_SHORT = 14, TASK_ST_SET_TERM_BY_END = 15, TASK_ST_RESET_MAINMENU_INDEX = 16,
  TASK_ST_CHECK_CONTEXT = 17, TASK_ST_SET_RETURN_MAIN_MENU = 18, TASK_ST_CLEAR_SETUP_MENU = 20,
  TASK_ST_DISCARD_WAIT10 = 21, TASK_ST_DISCARD_WAIT6 = 22, TASK_ST_MAINLIGHT = 23, TASK_ST_SMS_TONE_PLAY = 24,
  TASK_ST_TONE_PLAY = 25, TASK_ST_REMOVE_IDLE_TEXT = 29, TASK_ST_VIBE_ON = 30, TASK_ST_VIBE_OFF = 31,
  TASK_ST_REPEAT_TONE = 32, TASK_ST_KEYPAD_UNLOCK = 33, TASK_ST_SET_IN_DTMF = 34, TASK_ST_REFRESH_DONE = 35,
};

// gv_StFlag bits.
enum : u16 {
  ST_FLAG_SESSION = 0x0001, ST_FLAG_COMMAND = 0x0002, ST_FLAG_BUZZER = 0x0004, ST_FLAG_MENU_BY_USER = 0x0008,
  ST_FLAG_MENU_IN_CALL = 0x0010, ST_FLAG_TONE = 0x0020, ST_FLAG_SETUP_MENU = 0x0040, ST_FLAG_START_NO_CALL = 0x0080,
  ST_FLAG_START_IDLE = 0x0100, ST_FLAG_START_IN_CALL = 0x0200, ST_FLAG_MENU_REMOVED = 0x0400,
  ST_FLAG_NEW_SETUP_MENU = 0x0800, ST_FLAG_MENU_LIST = 0x1000,
};

// Text ids.
enum : u16 {
  TXT_ST_SIM_SERVICES = 1923, TXT_ST_POPUP = 1924, TXT_ST_PROMPT_TEXT = 1925, TXT_ST_SIM_REFRESHING = 1928,
  TXT_ST_PLEASE_WAIT = 1929, TXT_ST_CONFIRM_CALL = 1930, TXT_ST_PROCESSING = 1931, TXT_ST_SENDING = 1933,
  TXT_ST_ERROR = 1934, TXT_ST_VALID_LENGTH = 1936, TXT_ST_SIM_BUSY = 1939, TXT_ST_NOT_AVAILABLE = 1940,
  TXT_ST_INITIALIZING = 1941, TXT_ST_MENU_TITLE = 1922, TXT_ST_LIST_TITLE = 1927,
};

enum : u8 { ST_MAX_ITEMS = 32, ST_ITEM_TEXT_MAX = 242, ST_ALPHA_SIZE = 242 };

// An item of the SIM's main menu or of a SELECT ITEM list.
typedef struct st_SelectItemList {
  u8 v_ItemIdentifier;
  u8 v_IconId;
  char* a_AlphaId;  // UTF-8, a pool block
} t_SelectItemList;

extern t_SelectItemList* gs_SelectItemList;
extern t_SelectItemList* gs_SetupMenuList;
extern u8 gv_SelectItemListCount, gv_SetupMenuListCount;
extern u8 gv_CommandNumber, gv_ItemIdentifier, gv_IconId, gv_ProactiveNext, gv_RefreshType, gv_ResponseFormat;
extern u8 gv_Alphabet, gv_DefaultAlphabet, gv_ResponseAlphabet, gv_HelpInfo, gv_SetupCallType, gv_TypeofReport;
extern u8 gv_StTermByEnd, gv_DisplayTextPass_count, gv_st_LaunchCondition, ga_AlphaId_no_present;
extern u8 gv_SetupMenuItemCount, gv_SelectItemCount;  // the menu position is the framework's (lk8nav.h)
extern bool gv_Refresh_Done, gv_StReturnMainMenu, gv_sat_presence, gv_StRepeatTone, gv_StRemoveIdleText;
extern u8 gv_StRefused;
extern u16 gv_GetInputMaxLength;
extern char ga_AlphaId2[485];
extern u8 ga_st_browser_bearer[4];
extern u8 ga_st_gateway_identity[STK_URL_SIZE], ga_st_browser_url[STK_URL_SIZE];
extern t_upv_BcList gs_BcList;

extern t_stk_AppiDisplayTextInd gs_st_AppiDisplayTextInd;
extern t_stk_AppiCommandInd gs_st_AppiProcessingInd, gs_st_AppiRemoveMenuInd, gs_st_AppiEndCallInd;
extern t_stk_AppiGetInkeyInd gs_st_AppiGetInkeyInd;
extern t_stk_AppiGetInputInd gs_st_AppiGetInputInd;
extern t_stk_AppiPlayToneInd gs_st_AppiPlayToneInd;
extern t_stk_AppiSelectItemInd gs_st_AppiSelectItemInd, gs_st_AppiSetupMenuInd;
extern t_stk_AppiRefreshInd gs_st_AppiRefreshInd;
extern t_stk_AppiNotificationInd gs_st_AppiNotificationInd;
extern t_stk_AppiSetupCallInd gs_st_AppiSetupCallInd;
extern t_stk_AppiControlBySimInd gs_st_AppiControlBySimInd;
extern t_stk_AppiIdleTextInd gs_st_SetUpIdleModeTextInd;
extern t_stk_AppiReportInd gs_st_AppiReportInd;
extern t_stk_AppiLaunchBrowserInd gs_st_AppiLaunchBrowserInd;

// A card text into zero-terminated UTF-8, cut at a whole character to fit
// vp_OutSize; false (and an empty text) for an unknown alphabet or a UCS2
// form whose count passes its field.
bool st1_DecodeText(const u8* pp_In, u16 vp_Length, u8 vp_Alphabet, char* pp_Out, u16 vp_OutSize);
// The characters a GET INPUT answer keeps for the asked maximum length
// (UCS2 answers: vp_Ucs2).
u16 st1_InputCap(u16 vp_MaxLength, bool vp_Ucs2);
// The answers with their texts.
void st1_7SendGetInkeyRsp(u8 vp_Type, u8 vp_Alphabet, u8 vp_CommandNumber, u8 vp_IconId, u8 vp_HelpRequest);
void st1_8SendGetInputRsp(u16 vp_MaxLength, u8 vp_Alphabet, u8 vp_CommandNumber, u8 vp_IconId, u8 vp_HelpRequest);
void st1_5SendMenuSelectionReq(u8 vp_ItemIdentifier, u8 vp_CommandNumber, u8 vp_HelpRequest);
// Pool blocks the lists hold (tests).
void st1_FreeSelectItemList();
void st1_FreeSetupMenuList();
