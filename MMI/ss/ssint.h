// Supplementary services module: its state, the records it reads and the
// result builders shared by its files.
#pragma once

#include "spvssi.h"
#include "ssmmi.h"
#include "upvi.h"

// Request codes (script v_attrib2 of MCC_BS/MCC_BSRP).
enum : u16 {
  // The values index tables: row k of ga_ss_cnf_err_tab answers request k, and its 11 rows cover
  // codes 0 to 10 only. Renumbering a code moves it to another row. SS_NB_REQUESTS is a count, one
  // past the last code (13 + 1 = 14).
  BSRP_SS_CHECK_GSM_STRING = 0, BSRP_SS_REGISTER_PASSWORD = 1, BSRP_SS_DEACTIVATION = 2, BSRP_SS_ACTIVATION = 3,
  BSRP_SS_REGISTRATION = 4, BSRP_SS_ERASURE = 5, BSRP_SS_INTERROGATION = 6, BSRP_SS_USS_REQUEST = 7,
  BSRP_SS_SERVICES = 8, BSRP_SS_CLEAR = 9, BSRP_SS_UNSTRUCTURED_RSP = 10, BSRP_SS_UNSTRUCTURED_RJT = 11,
  BSRP_SS_UNSTRUCTURED_NOTIFY_RSP = 12, BSRP_SS_UNSTRUCTURED_NOTIFY_RJT = 13, SS_NB_REQUESTS = 14,
};
// Request sources (v_attrib3).
enum : u16 { SS_SRC_MENU = 1, SS_SRC_STRING = 2 };
// Indications.
enum : u16 {
  // Each group of codes starts again at 0 and the enums are unnamed, so the compiler accepts a
  // code of one group where another is meant.
  IP_SS_UNSTRUCTURED = 0, IP_SS_UNSTRUCTURED_NOTIFY = 1, IP_SS_UNSTRUCTURED_NOTIFY_SAVE = 2,
  IP_APPI_SS_SESSION_COMPLETE_IND = 3, IP_SS_FEATURE_IND = 4,
};
// Conditions.
enum : u16 {
  IF_SS_IS_GSM_STRING = 0, IF_SS_GSM_STR_LONG = 1, IF_SS_NO_NUMBER = 2, IF_SS_CF_ACTIVE = 3,
  IF_SS_REQUESTED_BY_SS = 4, IF_SS_PHONENUMBER_DISPLAY = 5, IF_SS_STK_MODIFIED = 6,
  IF_SS_REQUESTED_THROUGH_MENU = 7, IF_SS_CLIR_SUBSCRIPTION = 8, IF_SS_REQ_ABORTED_BY_USER = 9,
  IF_SS_CLEAR_CONTEXT = 10, IF_SS_USSD_REQUEST = 11, IF_SET_CALLERID = 12, IF_SET_ACTIVE_LINE = 13,
  IF_CHECK_VOICE_CALLS_STATUS = 14, IF_CHECK_DATA_CALLS_STATUS = 15, IF_ACTIVE_LINE_AVAILABLE = 16,
  IF_SS_CHECK_NUMOF_POPUP_VALUE = 17, IF_CHECK_CSP_FOR_CF = 18, IF_CHECK_CSP_FOR_CB = 19,
  IF_CHECK_ALS_ACTIVELINE = 20, IF_CHECK_PHONE_NUMBER_LENGTH = 21, IF_CHECK_PB_RET_SCREEN01 = 22,
  // The key tests show the password rule: "123" brings a report page and then the editor again
  // with nothing sent, while "1234" goes out.
  IF_CHECK_PB_RET_SCREEN02 = 23, IF_PASSWORD_LENGTH_TOO_SHORT = 24, IF_CHECK_DIVERT_ICON_FLAG = 25,
  IF_CHECK_SS_PW_FLAG_IN_LOOK = 26, IF_SS_CHECK_CFU_INIT = 27, IF_SS_CHECK_CFU_INIT_FOR_MENU = 28,
  IF_CHECK_START_WRITE_LINE = 29, IF_SS_MODIFIED_STRING = 30,
};
// The network-services menu knows this condition only through ssmmi.h, which repeats the number
// 16. Renumbering the conditions without changing both stops the build here. The casts bring two
// different enum types to u16 for the comparison.
static_assert(u16{SS_IF_NO_ACTIVE_LINE} == u16{IF_ACTIVE_LINE_AVAILABLE});
// Actions.
enum : u16 {
  TASK_SS_SET_CLIR = 0, TASK_SS_SET_MENU_INDICATOR = 1, TASK_SS_STK_STATUS_MODIFY = 2,
  TASK_SS_RESET_CLIR_EEPROM = 3, TASK_SS_RESET_CF_EEPROM = 4, TASK_SS_REQUESTED_THROUGH_MENU = 5,
  TASK_SS_USER_ABORT_FLAG = 6, TASK_SS_CLEAR_CONTEXT = 7, TASK_SS_REQUESTED_BY_SS = 8,
  TASK_SS_USSD_REQUEST_BY_SS = 9, TASK_SS_STATUS_REPORT_UP = 10, TASK_SS_STATUS_REPORT_DOWN = 11,
  TASK_SS_SET_CALLERID = 12, TASK_SS_DSP_BACKGROUND = 13, TASK_WRITE_CF_NUM_INTO_EBUF = 14,
  // Codes 16 to 19 lie between the 5 s and 30 s actions, which fits steps of 5 s: 20 s would be 15
  // + 3 = 18. Keep them free.
  TASK_SET_NO_REPLY_TIME_5 = 15, TASK_SET_NO_REPLY_TIME_30 = 20, TASK_SS_CFU_ICON_UPDATE = 21,
  TASK_SS_SET_ACTIVE_LINE = 22, TASK_FILL_EDIT_BUFFER01 = 23, TASK_FILL_EDIT_BUFFER02 = 24,
  TASK_FILL_EDIT_BUFFER03 = 25, TASK_FILL_EDIT_BUFFER04 = 26, TASK_NUM_SCREEN_IND = 27,
  TASK_CHECK_ALS_ACTIVELINE = 28, TASK_SS_RESET_SAVED_STATUS_RESULT = 29, TASK_SS_SAVE_STATUS_RESULT = 30,
  TASK_CLEAR_PB_NUM_ARRAY = 31, TASK_SET_PB_FLAG = 32, TASK_SET_FLAG_REQ_THRU_MENU = 33,
  TASK_MUTI_SS_POPUP_SOUND = 34, TASK_SS_STOP_TIMER = 35,
};

// Parameter blocks and their fields.
enum : u16 { SS_BLOCK_LINE = 0x0F05, SS_BLOCK_CALLERID = 0x0F06, SS_BLOCK_CF = 0x0F07, SS_BLOCK_CF_FLAGS = 0x0F3E };
// A number of 21 characters with a three-digit time needs 21 + 2 + 3 + 6 = 32 characters and a
// terminator, so it fits a page row of 37.
enum : u8 { SS_NUM_BYTES = 22, SS_PAGE_NUM_BYTES = 37, SS_PAGES = 4, SS_STRING_MAX = 162 };
enum : u8 { CALLERID_SEND_NUMBER = 0, CALLERID_HIDE_NUMBER = 1, CALLERID_DEFAULT = 2 };
// Lies outside the 5 to 30 s of the no-reply actions, so it cannot be mistaken for a chosen time.
enum : u8 { SS_NO_TIME = 0xFF };

// Module state.
extern u8 gv_NumberOfSSFeatures, gv_StatusIndex, gv_CheckCspForCF, gv_UssdPlaceOfMessage, gv_UssdStrLength;
extern bool gv_PhoneNumDisp, gv_RequestedBySgSS, gv_SSReqThruMenu, gv_SsStkModified, gv_AbortedByUser,
    gv_ClearPwdContext, gv_USSDRequest, gv_CFUInitFinish;
// gv_screen_num_indicator counts pages from 1, while C arrays start at 0. In the "*#21#" test it
// runs 1, 2, 3 and gv_NumOfDsp_PopUp ends at 3, though the network lists four services, because
// fax gets no page.
extern u8 a_cf_voice_noreplytime, a_cf_fax_noreplytime, a_cf_data_noreplytime, gv_CFStatus, gv_SSMenuIndicator,
    gv_SSBasicServiceCode, no_reply_time, gv_requested_BasicServiceCode, gv_What_SSrequest, gv_NumOfDsp_PopUp,
    gv_screen_num_indicator, gv_SsDivertGrouping, gv_saved_status_result;
// One title serves all pages; the three lines have an entry for each page.
extern u16 v_status_result, Title, FirstLine[SS_PAGES], SecondLine[SS_PAGES], ThirdLine[SS_PAGES];
extern u32 gv_SSClirSubscription, gv_SSClirStatus;
extern char temp_num_for_interr[SS_PAGES][SS_PAGE_NUM_BYTES];
// These hold 22 bytes but CfPbPhoneNum only 21, so a copy of SS_NUM_BYTES from the picked number
// would read past its end.
extern char a_cf_voice_num[SS_NUM_BYTES], a_cf_fax_num[SS_NUM_BYTES], a_cf_data_num[SS_NUM_BYTES],
    a_cf_voicenum_forunavailale[SS_NUM_BYTES], divert_phnum[SS_NUM_BYTES];

// Results (ss1disp.cpp).
void ss1_29BuildDisplayString(u8 v_SsCode, const t_sps_FeatureStruct* a_Feature, bool v_RegPassword);
// In the "*#31#" test, status 4 with option 2 reads "Send Number" under the title "CLIR".
void ss1_30BuildClirDisplayString(u8 v_ClirOption, u8 v_SsStatus);
void ss1_31BuildClipDisplayString(u8 v_SsStatus);
void ss1_33CopyAndDeleteSpace(const char* p_StingIn, char* p_StringOut, u16 v_Size);
// New forwarding nibble after a result for the code with the status.
u8 ss1_32SetCFStatus(u8 v_SsCode, u8 v_SsStatus, u8 v_CurrStatus);
// A number with its no-reply time ("%s (%d sec.)"), cut to the buffer.
void ss1_FormatNumberTime(const char* pp_Num, u8 vp_Time, char* pp_Out, u16 vp_Size);
// The four page-line actions.
void ss1_FillLine(u16 vp_Task, u16 vp_Text, u16 vp_Flags);
bool ss1_IsVoice(u8 vp_Bs);
bool ss1_IsData(u8 vp_Bs);
bool ss1_IsFax(u8 vp_Bs);
// Saved analysis result (null before the first).
const t_upv_AppiSsRestriction* ss1_SavedString();
