// Editor and engineering module (slot SG_ED): the last key, echo and
// activation reported by the editor process, the screens of the dialled
// service and engineering codes, the internal test menu and the GPRS tool.
// What the framework, the other modules and the processor link may call.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
void ed0_0init();
void ed0_1bs(const t_mcc* pp_Mcc);
void ed0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void ed0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool ed0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void ed0_5task(const t_mcc* pp_Mcc);
enum : u8 { ED_NB_CNF_ERR = 8 };
extern t_ce ga_ed_cnf_err_tab[ED_NB_CNF_ERR];

// Requests (MCC_BS / MCC_BSRP, attribute 2).
enum : u16 {
  ED_REQ_EXT_ACTION = 0,   // editor action a3 to the editor process
  ED_REQ_MAT_ACTION = 1,   // the stored engineering row to MAT, page cleared
  ED_REQ_MAT_STOP = 2,     // stop MAT's refresh
  ED_REQ_STK_ACTIVITY = 3, // user activity to the toolkit
  ED_REQ_MAT_CHANGE = 4,   // the row again, next display variant
  ED_REQ_MAT_AGAIN = 5,    // the row again
  ED_REQ_MAT_ROW126 = 6,   // row 126, page cleared
  ED_REQ_LANGUAGE = 7,     // read the language setting
};
// Indications (MCC_IP, attribute 2).
enum : u16 {
  ED_IP_KEY_PRESSED = 0, ED_IP_ACTIVATION = 1, ED_IP_ECHO = 2, ED_IP_KEY_INFO = 3, ED_IP_KEY_RELEASED = 4,
  ED_IP_DBG_STR = 5, ED_IP_DBG_ERR = 6, ED_IP_HEADSET_KEY = 7, ED_IP_MAT_PAGE = 8,
};
// Conditions (MCC_IF, attribute 2; a3 the compared value).
enum : u16 {
  ED_IF_ACTION = 0, ED_IF_LAST_KEY = 1, ED_IF_DIGIT = 2, ED_IF_NOT_KEY = 3, ED_IF_LONG_KEY = 4, ED_IF_SHORT_KEY = 5,
  ED_IF_CAUSE = 6, ED_IF_HEADSET_KEY = 7, ED_IF_INPUT_MENU = 8, ED_IF_INPUT_ADDWORD = 9, ED_IF_DEBUG_SCREEN = 12,
  ED_IF_SPEED_DIAL = 13, ED_IF_NOFRESH = 14, ED_IF_FOLDER_OPEN = 15, ED_IF_ABORTED = 16, ED_IF_DTMF_IN_CALL = 18,
  ED_IF_GPRS_ATTACH = 19, ED_IF_ALERT_RSOFT = 20, ED_IF_SOS_MSG_MODE = 21,
};

// Actions of the editor process that the module's scripts name.
enum : u8 {
  ED_ACT_CHANGE_PIN_1 = 13, ED_ACT_CHANGE_PIN_2 = 14, ED_ACT_UNBLOCK_PUK_1 = 11, ED_ACT_UNBLOCK_PUK_2 = 12,
  ED_ACT_DIRECT_PHONEBOOK = 78, ED_ACT_ERROR_STACK = 80, ED_ACT_SUBLCD_CONTRAST = 89, ED_ACT_LCD_CONTRAST = 90,
  ED_ACT_GPRS_TOOL = 91, ED_ACT_INTERNAL_MENU = 92, ED_ACT_DISPLAY_IMEI = 93, ED_ACT_DISPLAY_SW = 94,
  ED_ACT_DISPLAY_SW_DEV = 95, ED_ACT_DISPLAY_HW = 96, ED_ACT_CALL_END_HIST = 211, ED_ACT_MMS_DEBUG = 221,
  ED_ACT_MMS_PROFILE = 222,
};
// Causes of a refused engineering code.
enum : u8 { ED_DBG_INV_NBR_OF_DIGITS = 0, ED_DBG_INV_ACC_LEV = 1, ED_DBG_NO_CAUSE = 2 };

// ---------------------------------------------------------------- state others read

enum : u16 { ED_STRING_SIZE = 1001, ED_KEY_STRING_SIZE = 328, ED_PAGE_BYTES = 105, ED_DBG_PARAM_BYTES = 32 };
// The last engineering-code activation (the message as it came, 46 bytes).
typedef struct st_ed_ActivationDbgStr {
  u8 a_Header[12];
  u16 v_Index;
  char a_Dbg_Param_String[ED_DBG_PARAM_BYTES];
} t_ed_ActivationDbgStr;
static_assert(sizeof(t_ed_ActivationDbgStr) == 46);

extern bool gv_EstablishDTMF, gv_RemoteHeadsetKeyPressed;
// gv_ed_Cause: the last cause of a refused engineering code (the security
// module has its own gv_Cause).
extern u8 gv_TestSosMsgMode, v_ChangeFlag, gv_Action, gv_DigitValue, gv_TypeOfPress, gv_EchoTypeOfPress, gv_ed_Cause,
    gv_NoFreshId;
extern u8 gv_SubtContrast_Refvol, gv_SubContrast_Regul, gv_SubtContrastLevel;
extern u16 gv_tat_debug_screen, gv_NoFreshLineNum, gv_ScrollIndex, v_ScreenNum_ForErrStack;
extern u32 v_NumErr, v_TotalErr;
extern char ga_EditedString[ED_STRING_SIZE];
extern char ga_DTMFEditedString[ED_KEY_STRING_SIZE], ga_Temp_EditedString[ED_KEY_STRING_SIZE];
extern t_ed_ActivationDbgStr gs_ActivationDbgStr;
extern char ga_DispParam[ED_PAGE_BYTES];
extern char gv_ListSST[13];

// ---------------------------------------------------------------- processor link
// The master's GPRS settings: the attach bit of the GPRS application
// parameters (bit 0 of the value), saved; the second also shows the result.
void ed0_111SetAttachModeSetting(u8 multiSlotClass);
void ed0_111SetGprsSetting(u8 multiSlotClass);

// ---------------------------------------------------------------- scripts
// Named by the framework.
extern const t_mcc mcc_ed_display_mat[], mcc_ed_IndParser[], mcc_ed_activation_dbg_str_ind[],
    mcc_ed_activation_int_ind[], mcc_ed_clear_key_info[], mcc_ed_dbg_str_err[], mcc_ed_dial_prep[],
    mcc_ed_key_released_ind[], mcc_ed_mat_change_refresh[], mcc_ed_mat_stop_refresh[],
    mcc_ed_send_user_activity_ind_to_stk[], mcc_ed_sos_dial_prep[];
// The others' entries: exits, indications, engineering pages, contrast
// pages, the test menu and the GPRS tool.
extern const t_mcc mcc_ed_retmenu1[], mcc_ed_exit[], mcc_ed_exit_return[], mcc_ed_editor_echo_ind[],
    mcc_ed_key_info_ind[], mcc_ed_key_pressed_ind[], mcc_ed_mat_action_ovr_rsp[], mcc_ed_mat_action_ok_ind[],
    mcc_ed_mat_action_nofresh_rsp[], mcc_ed_display_error_stack[], mcc_ed_display_call_end_hist[],
    mcc_ed_act_lcd_contrast[], mcc_ed_act_sublcd_contrast[], mcc_ed_act_internal_menu[], mcc_ed_act_gprs_tool[],
    mcc_ed_act_display_imei[], mcc_ed_act_display_sw[], mcc_ed_act_display_hw[], mcc_test_main_menu[],
    mcc_ed_act_chk_privacy_dir_phone_access[], mcc_ed_act_dir_phone_access[],
    mcc_gprs_main_menu[];
