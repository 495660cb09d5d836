// SMS screens: the condition and action codes of the module's scripts,
// their texts, and the record builders the script file uses.
#pragma once

#include "look.h"
#include "smsint.h"
#include "smssend.h"

// Conditions (MCC_IF, MCC_ELSEIF with SG_SMS).
enum t_SmsIf : u16 {
  IF_SMS_COUNT = 1, IF_SMS_TOBEREAD = 2, IF_SMS_NO_PHONE_NUMBER = 3, IF_SMS_NO_PHONE_NUMBER2 = 4,
  IF_SMS_NO_NAME = 5, IF_SMS_REQUESTED_BY_MMI = 6, IF_SMS_STK_MODIFIED = 7, IF_SMS_REDUCE_MENU = 8,
  IF_SMS_FORWARD_MSG = 9, IF_SMS_STORED_MESSAGE_TYPE = 10, IF_SMS_IN_REPLY = 11, IF_SMS_VALIDITY_PERIOD = 12,
  IF_SMS_MESSAGE_TYPE = 13, IF_SMS_REPLY_PATH = 14, IF_SMS_DELIVERY_REPORT = 15, IF_SMS_MSG_LIST = 28,
  IF_SMS_IN_CUTNUMBER = 38, IF_SMS_IN_DIR = 40, IF_SMS_SAVE_TO = 41, IF_SMS_SPV_READ_INIT_END = 44,
  IF_SMS_ME_COUNT = 48, IF_SMS_SIM_COUNT = 49, IF_SMS_MORE_MSG_SEND = 60, IF_SMS_MORE_MSG_SEND_MULTI_RECIPIENT = 61,
  IF_SMS_ADD_RECIPIENT = 62, IF_SMS_CHECK_NUM_TPDU = 65, IF_SMS_SC_IS_EMPTY = 66,
  IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK = 67, IF_SMS_SCA_ONCE_IS_EMPTY = 68, IF_SMS_SEND_MSG_ERR = 69,
  IF_SMS_OTHER_MSG = 70, IF_SMS_CONCAT_RX_END = 73, IF_SMS_MSG_FULL = 74, IF_SMS_INIT_END = 77,
  IF_SMS_ME_AVAILABLE = 78, IF_SMS_ME_CHECK_AVAILABLE = 83, IF_SMS_SIM_CHECK_AVAILABLE = 84,
  IF_SMS_ME_CHECK_AVAILABLE_SENT = 85, IF_SMS_CHECK_MENU_ID = 88, IF_SMS_EDIT_FOR_BACK = 89,
  IF_SMS_EMS_FOR_BACK = 90, IF_SMS_BNX_CONCAT_MSG = 93, IF_SMS_MORE_MSG_SAVE = 94, IF_SMS_SAVED_IN_SIM = 95, IF_SMS_MORE_TO_DELETE_IN_SIM = 96,
  IF_SMS_TOREAD_EXIST_IN_SIM = 97, IF_SMS_TOREAD_EXIST_IN_ME = 98, IF_SMS_CHECK_INCOMPLET_MSG = 100,
  IF_SMS_INCALL_EDITOR_FLAG = 127, IF_SMS_TEXT_EDITOR_LOC = 128, IF_SMS_MULTI_RECIPIENT_NB = 129,
  IF_SMS_SIM_ME_FULL = 130, IF_SMS_SIM_FULL = 131, IF_SMS_MORE_TO_SEARCH = 132, IF_SMS_SENDING_NOW = 136,
  IF_SMS_FAIL_RETRY = 137, IF_SMS_FAIL_SAVE = 138, IF_SMS_FAIL_BARRED = 139, IF_SMS_FAIL_SCA = 140,
  IF_SMS_CHECK_SKR_BACK_IN_5TH_ADDRESS = 141, IF_SMS_PHONEBOOK_INIT_DONE = 144, IF_SMS_OADA_NOT_EXIST = 145,
  IF_SMS_MSG_MTI = 147, IF_SMS_MSG_TYPE = 158, IF_SMS_SENDING_SLIDING = 167, IF_SMS_SENDING_SLIDING_STOP = 168,
  IF_SMS_IN_CALL = 172, IF_SMS_EDIT_RECIPIENTS_STORED = 174, IF_SMS_NO_RECIPIENT = 176, IF_SMS_USING_STATUS = 178,
  IF_SMS_OPTION_FROM_LIST = 181, IF_SMS_PHONE_NUMBER_IS_VALID = 182, IF_SMS_MSG_TYPE_STATUS_REPORT = 184, IF_SMS_CHECKED_DELETE_ALL = 46, IF_SMS_TO_DELETE_COUNT = 47,
  IF_SMS_RECIPIENT_IS_DUPLICATED = 192, IF_SMS_MSG_REPLY_AND_DELETE = 193, IF_SMS_STATUS_LOCKED = 198,
  IF_SMS_DELETE_ALL_CHECK_LOCK = 203, IF_SMS_PRESET_MSG = 16, IF_SMS_PRESET_MSG_INSERT = 17, IF_EMPTY_PRESET_MSG = 33,
  IF_SMS_CHECK_PRESET_EMPTY = 180, IF_WAP_BOOKMARKS_FROM_SMS = 30, IF_OVERWRITE_BOOKMARK = 31,
  IF_SMS_EMPTY_CHECK_EMOTICON_EDIT = 21, IF_SMS_MY_EMOTICON_EDIT_OR_SEND = 22, IF_MSG_TYPE_CALLBACK_URL = 71,
  IF_SMS_CHECK_CARD_MEMORY_FULL = 75, IF_SMS_FOLDER_CLOSED = 134, IF_SMS_REJECTED_BECAUSE_FROM_CUTEMAIL = 142,
  IF_SMS_CHECK_CHINESE = 146, IF_SMS_CHECK_NUM_OF_DIGIT_SC = 166, IF_SMS_IKEY_SEND = 173,
  IF_SMS_NO_RECIEP_AND_FROM_IKEY = 177, IF_TEXT_EDITOR_FROM_SMS = 206, IF_TEXT_EDITOR_FROM_CB = 207,
  IF_SMS_EMOTICON_SEND_INSERT = 18, IF_SMS_CHECK_EMOTICON_FLAG = 19, IF_SMS_EMPTY_CHECK_EMOTICON = 20,
  IF_SMS_PLAY_MESSAGE = 209, IF_SMS_VMAIL_WAITING = 91, IF_SMS_RESET_VM_WAITING_IND = 92,
  IF_SMS_WAITING_IND_INIT_STEP = 143, IF_SMS_MSG_CLASS0 = 133, IF_SMS_READ_SVC_NUM = 210, IF_SMS_CREATE_SEND_EMOTICON = 215, END_OF_SMS_IF = 217,
  // Transfer, protection and cut address.
  IF_SMS_SIM_TRANSFER_AVAILABLE = 79, IF_SMS_LOC_BOTH = 80, IF_SMS_LOC_ME = 81, IF_SMS_MORE_MSG_TO_TRANSFER = 82,
  IF_SMS_MENU_OPTIONS_INBOX_FLASH = 195, IF_SMS_LOCK_STATUS_SELECT = 197, IF_SMS_CUT_ADDRESS_COUNT = 29,
  IF_SMS_CUTNUMCOUNT = 32, IF_SMS_CUT_URL_COUNT = 34, IF_SMS_CUT_EMAIL_COUNT = 36, IF_SMS_CUT_ADDRESS_WHAT = 37,
  IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED = 204,
  // The module's own: the copy into phone memory was not written; the
  // store refused a delete (a message's records or a folder of "Delete all").
  IF_SMS_TRANSFER_FAILED = 240, IF_SMS_DELETE_FAILED = 241,
  // The module's own: the message being written fills its last part (12).
  IF_SMS_LAST_TPDU = 242,
  // Group delete, editor state and style, class-0 room, the rest of the list.
  IF_SMS_CUT_URL_COUNT_VOICECALL = 35, IF_SMS_DELETE_ALL_MSG_NOT_EXIST_FIRST = 43, IF_SMS_CLIENT_EDITOR_ACTIVE = 50,
  IF_SMS_BRENIX_CLIENT_NOT_ACTIVE = 51, IF_SMS_PRESET_MELODY = 52, IF_SMS_TEXT_SIZE = 55, IF_SMS_TEXT_MODE = 56,
  IF_SMS_TEXT_BOLD = 57, IF_SMS_TEXT_ITALIC = 58, IF_SMS_TEXT_ALIGNMENT = 59, IF_SMS_WRITE_SIZE_OVER = 63,
  IF_SMS_WRITE_MAX_PREOBJ_NUM_OVER = 64, IF_CBURL_EXPIREDATE = 72, IF_SMS_CLASS0_SIM_AVAILABLE = 86,
  IF_SMS_CLASS0_ME_AVAILABLE = 87, IF_SMS_CHANGE_STATUS_SENT = 99, IF_SMS_SET_MELODY = 135, IF_MBOX_SOUND_CHECK = 161,
  IF_MBOX_SOUND_EMPTY = 162, IF_SMS_MMS_COMMON_CHAR_SUP_SET = 165, IF_SMS_LIST_INDEX = 175,
  IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID = 183, IF_SMS_M_SECRETARY_COND = 194, IF_SMS_GROUP_DELETE_CHECK_ISALL = 199,
  IF_SMS_GROUP_DELETE_CHECK_LASTONE = 200, IF_SMS_GROUP_DELETE_CHECK_LOCK = 201, IF_SMS_GROUP_DELETE_KEEP_LOCK = 202,
  IF_SMS_DELETE_LOCKED_REPORT_CHECK = 205, IF_SMS_BOTH_LOC_TRANSFER_SET_CHECK = 208, IF_SMS_LOC_SIM_IN_LIST = 212,
  IF_SMS_LOC_ME_IN_LIST = 213, IF_SMS_OPTION_CHECK_NOT_NORMAL_FROM_LIST = 214,
};
// The newest stored context of the call state is the text editor's own,
// stored by its options key: a return to the editor restores it.
enum : u16 { IF_SMS_TEXT_EDITOR_STORED = 263 };

// Actions (MCC_TASK with SG_SMS).
enum t_SmsTask : u16 {
  TASK_SMS_SET_LIST_TYPE = 0, TASK_SMS_SET_ALERT = 1, TASK_SMS_STORE_NUMBER = 2, TASK_SMS_MENU_REDUCE_FLAG = 4, TASK_SMS_RESET_MSG_TYPE = 6,
  TASK_SMS_PRESET = 7, TASK_SMS_SAVE_PRESET_MSG = 14, TASK_SMS_DISP_OBJ_LIST = 19, TASK_SMS_STOP_TIMER = 20, TASK_SMS_UPDATE_MEMCAP_ME = 103, TASK_SMS_PB_INSERT_FLAG = 176,
  TASK_SMS_SET_DEL_ALL_MENU_IMAGE_INDEX = 87, TASK_SMS_CUTEMAIL_REJECT_OTHER = 37,
  TASK_SMS_CLEAR_MENU_TIMER = 204, TASK_SMS_SET_STATUS_LOCK = 217, TASK_SMS_OVERWRITE_FLAG = 124,
  TASK_SMS_OVERWRITE_FLAG_SET = 125, TASK_OVERWRITE_BOOKMARK = 126, TASK_SMS_OVERWRITE_FLAG_RETURN = 127, TASK_SMS_SET_RP = 12, TASK_SMS_SET_DR = 13, TASK_SMS_ALERT = 15, TASK_SMS_BNX_POST_EVT = 17,
  TASK_SMS_BNX_PLAY_EVT_PROCESS = 18, TASK_SMS_CREATE_MENU = 21, TASK_SMS_SCROLL_MENUIDX = 22,
  TASK_SMS_BNX_STOP_TIMER = 25, TASK_SMS_SORT_MSG = 26, TASK_SMS_SAVE_MSG_BUF = 27, TASK_SMS_SAVE_ME = 28,
  TASK_SMS_READ_MSG = 29, TASK_SMS_SET_FLAG = 35, TASK_SMS_SET_CASE_FLAG = 36, TASK_SMS_SET_BY_MENU_IDX = 38, TASK_SMS_SELECT_PUT_NAME = 41,
  TASK_SMS_GET_PHONE_NUM = 39, TASK_SMS_SET_EDIT_FOR_BACK = 43, TASK_SMS_SET_EMS_FOR_BACK = 44,
  TASK_SMS_SET_PLEASE_WAIT_TIMER = 46, TASK_SMS_TGETKEY_TIMER_DURATION = 48, TASK_SMS_MEMSTATUS_VIEW = 50,
  TASK_SMS_SET_RETRY_MSG = 85, TASK_SMS_REDUCE_DEL_ALL_FLAG = 88, TASK_SMS_DELETE_ALL_ME = 92,
  TASK_SMS_CLEAR_COUNT_ZERO_FLAG = 99, TASK_SMS_DELETE_ALL_SIM_INBOX = 100, TASK_SMS_DELETE_ALL_SIM_OUTBOX = 101, TASK_SMS_MULTI_RECIPIENT = 86, TASK_SMS_FROM_PB_TO_SMS = 84, TASK_SMS_APPLY_SCA = 91, TASK_SMS_RESET_SAVE_INDEX = 93,
  TASK_SMS_INCREASE_SAVE_INDEX = 94, TASK_SMS_DELETE_INDEX_LIST = 95, TASK_SMS_DELETE_MENU_TABLE = 96,
  TASK_SMS_RESET_SEND_INDEX = 97, TASK_SMS_INCREASE_SEND_INDEX = 98, TASK_SMS_CHANGE_STATUS_ME = 102,
  TASK_SMS_SET_INCALL_EDITOR_FLAG = 104, TASK_SMS_RESET_SEARCH_NAME_INDEX = 105,
  TASK_SMS_INCREASE_SEARCH_NAME_INDEX = 106, TASK_SMS_UPDATE_LOOK_FLAG = 109, TASK_SMS_CLEAR_USERWAIT_CTX = 110,
  TASK_SMS_CONFIRM_DRAW = 111, TASK_SMS_DESTROY_MSG = 113, TASK_SMS_SET_PHONEBOOK_INIT = 114,
  TASK_SMS_GET_MSG_STATUS = 138, TASK_SMS_CLASS_0_TEXT = 32, TASK_SMS_SHIFT_TEXT = 172, TASK_SMS_STOP_TEXT_SHIFT_TIMER = 173,
  TASK_SMS_USING_SET = 178, TASK_SMS_SET_IKEY_SEND = 177, TASK_SMS_SET_SEND_FLAG = 179,
  TASK_SMS_VIEW_FROM_IDLE_FLAG2 = 180, TASK_SMS_OPTION_FROM_LIST = 182, TASK_SMS_DELETE_SET_FLAG = 185,
  TASK_SMS_PROFILE_ACTIVATE = 186, TASK_SMS_SERVICE_CENTER = 187, TASK_SMS_EMOTICON_FLAG_CLEAR = 196,
  TASK_SMS_EMOTICON_SAVE_INDEX = 192, TASK_SMS_EMOTICON_SEND_INSERT = 194, TASK_SMS_EMOTICON_SEND_OR_OPTION = 195,
  TASK_SMS_EMOTICON_CURENT_INDEX = 197, TASK_SMS_EMOTICON_DELETE = 199, TASK_MY_EMOTICON_SAVE_INDEX = 200,
  TASK_MY_EMOTICON_WRITE_EBUF = 201, TASK_MY_EMOTICON_WRITE_E2P = 202,
  TASK_SMS_BACKUP_PHONE_NUM = 212, TASK_SMS_RESTORE_PHONE_NUM = 213, TASK_SMS_REPLY_AND_DELETE = 214,
  TASK_SMS_SET_LOCATION_FLAG = 215, TASK_SMS_SMS_CB_FLAG = 222, TASK_SMS_DIVERT_FLAG = 223, TASK_SMS_SET_PLAY_MESSAGE = 225,
  TASK_SMS_READ_SVC_CENTER = 226, TASK_SMS_PHONEBOOK_FLAG_SET = 230, TASK_SMS_CREATE_SEND_EMOTICON = 231,
  // The PC connection's phone-memory store requests.
  TASK_READ_CMGR = 149, TASK_EXEC_CMGR = 150, TASK_EXEC_CMGW = 151, TASK_EXEC_CMGD = 152,
  // Its media-folder requests.
  TASK_READ_FSIF = 139, TASK_READ_FSCD = 140, TASK_EXEC_FSCD = 141, TASK_EXEC_FSCI = 142, TASK_EXEC_FSDI = 143,
  TASK_EXEC_FSDL = 144, TASK_EXEC_FSFE = 145, TASK_EXEC_FSFR = 146, TASK_EXEC_FSFW = 147, TASK_EXEC_FSSL = 148,
  END_OF_SMS_TASK = 232,
  // The module's own: the user left the sending screen with END.
  TASK_SMS_SEND_AWAY = 240,
  // The envelope indicator by the memory and the unread messages.
  TASK_SMS_CTRL_MSG_ICON = 241,
  // The number picked in the phonebook (`SmsPbInsertPhoneNum`) into the text.
  TASK_SMS_INSERT_PB_NUMBER = 245,
  // Transfer and protection.
  TASK_SMS_COPY_TRANSF_MSG = 30, TASK_SMS_TRANSF_MSG = 31, TASK_SMS_INCREASE_TRANSFER_INDEX = 130,
  TASK_SMS_GET_TRANSFER_DESTINATION = 131, TASK_SMS_GET_TRANSFER_CHOICE = 132, TASK_SMS_CHOICE_TO_ME = 133,
  TASK_SMS_CHOICE_TO_SIM = 134, TASK_SMS_DELETE_ALL_NOT_KEEP_LOCK = 220, TASK_SMS_INSERT_CUT_NUMBER = 16,
  TASK_SMS_GET_LOCK_STATUS = 216, TASK_SMS_DECODE_MSG_TYPE = 24, TASK_PREPARE_CALLBACK_URL_TEXT = 45,
  // The module's own: after a transfer, the original's parts left in its
  // old store are taken out of the list (the copy stays); the cut-address
  // list's line up (0) or down (1).
  TASK_SMS_TRANSFER_END = 246, TASK_SMS_CUT_ADDRESS_SCROLL = 247, TASK_SMS_PRESET_SCROLL = 248,
  // The module's own: the save index of a transfer onto the SIM past the
  // parts that are there already.
  TASK_SMS_TRANSFER_SKIP_SIM = 250,
  // The emoticon list's line up (0) or down (1); the module's own: the
  // user's emoticon on the list's line is the one edited, sent or deleted.
  TASK_SMS_EMOTICON_SCROLL = 249, TASK_SMS_MY_EMOTICON_OF_LINE = 251, TASK_SMS_EMOTICON_CREATE_LIST = 191, TASK_SMS_EMOTICON_SELECT_INDEX = 193,
  // Reading, deleting, memory status, bookmarks and the rest of the list.
  TASK_SMS_STORE_MSG = 3, TASK_SMS_REGISTER_RESTORE_FUNCTION = 23, TASK_SMS_SAVE_CLASS0_MSG_T0_ME = 42,
  TASK_SMS_GET_NUM_SIM_MSG_TO_DELETE = 49,
  TASK_SMS_SET_TEXT_STYLE_FLAG = 83, TASK_SMS_DELETE_ALL = 89, TASK_SMS_GET_MEMORY_STATUS = 90,
  TASK_SMS_PUT_NUM_FOR_SEARCH = 107, TASK_SMS_VIEW_MEMORY_STATUS = 108, TASK_SMS_GET_SEND_MSG_ERROR_CAUSE = 112,
  TASK_SMS_SET_CURLIST = 115, TASK_SMS_SAVE_BOOKMARK = 122, TASK_SMS_SAVE_URL_EBUF = 123,
  TASK_SMS_CHECK_NEW_SMS = 135, TASK_SMS_PRE_CHECK_NEW_SMS = 136, TASK_SMS_AFTER_VIEW = 137,
  TASK_SMS_MMS_COMMON_SETTING_CHARACTER_SUPPORT_SELECT = 171,
  TASK_SMS_NAME_NUMBER = 174, TASK_SMS_REDRAW_CLIENT_WINDOW = 175, TASK_SMS_SET_FLAG_CLASS0 = 183,
  TASK_SMS_RESET_EXTRACT_BUFFER_FOR_CUT_ADDR = 188, TASK_SMS_CUT_ADDRESS_EMAIL_SETTING = 189,
  TASK_SMS_EMOTICON_SET_CURLIST = 198, TASK_MY_EMOTICON_SET_CURLIST = 203, TASK_SMS_GROUP_DELETE_KEEP_LOCK = 219,
  TASK_SMS_SET_DELETE_REPORT_FLAG = 221, TASK_SMS_BOTH_LOC_TRANSFER_SET = 224,
  TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION = 229,
};

// The module's own codes of the cut-address, URL and class-0 roads
// (sms7cut.cpp): the shown callback URL has expired; the bookmark was not
// saved (ten held or the store refused); the class-0 message did not go
// into phone memory; the cut list was taken from the class-0 message (1)
// or from the message read (0).
enum : u16 { IF_SMS_CBURL_EXPIRED = 270, IF_SMS_BOOKMARK_NOT_SAVED = 271, IF_SMS_CLASS0_ME_NOT_SAVED = 272,
             IF_SMS_CUT_FROM_CLASS0 = 273 };
// The edit buffer's bookmark (TASK_SMS_SAVE_BOOKMARK) into the first free
// entry of the bookmark block; the shown callback URL's address into the
// edit buffer; the selected cut e-mail address into it.
enum : u16 { TASK_SMS_BOOKMARK_SAVE = 270, TASK_SMS_CBURL_TO_EBUF = 271, TASK_SMS_CUT_EMAIL_TO_EBUF = 272 };
// The module's own: after an object went into the message, a message past
// its 12 parts takes it out again and is marked too long (IF_SMS_WRITE_SIZE_OVER).
enum : u16 { TASK_SMS_OBJECT_SIZE_CHECK = 273 };
bool sms7_CutIf(u16 vp_Code, u16 v, bool* pp_Answer);
bool sms7_CutTask(u16 vp_Code, u16 v);
// The bookmark block: ten entries of a title (32 bytes) and an address
// (141 bytes), 180 bytes each.
enum : u16 { SMS_BLOCK_BOOKMARKS = 0x130B, SMS_BOOKMARKS = 10, SMS_BOOKMARK_BYTES = 180, SMS_BOOKMARK_TITLE = 32,
             SMS_BOOKMARK_URL_AT = 32, SMS_BOOKMARK_URL = 141 };
// The module's own codes of the sending screen's name (sms7lastscr.cpp):
// the recipient being sent to handed to the phonebook's name search, the
// name found kept for it.
enum : u16 { TASK_SMS_SEND_NAME_SEARCH = 290, TASK_SMS_SEND_NAME_PUT = 291 };
bool sms7_LastTask(u16 vp_Code);
// The codes above, in sms7codes.cpp: false when the code is not theirs.
bool sms7_MoreIf(u16 vp_Code, u16 v, bool* pp_Answer);
bool sms7_MoreTask(u16 vp_Code, u16 v, u16 v2);
// Group delete: the chosen entries of the shown list, how many, the one
// being deleted; protected ones kept; the deleted count.
enum : u16 { SMS_GROUP_DELETE_MAX = SMS_LIST_MAX };
extern u16 ga_Group_Delete_All_Table[SMS_GROUP_DELETE_MAX];
extern u16 gv_Group_Delete_All_Number, gv_Group_Delete_Index, gv_RealDeletedIdx;
extern u8 gv_NotDeleteLock;
// Set by the reading and delete screens.
extern u8 gv_SmsPresetMelody, gv_SmsBothLocTransfer, gv_SmsFlagClass0, gv_SimDeleteAllInList, gv_MeDeleteAllInList,
    gv_SmsNumSimMsgToDelete, gv_NbPreMsgToRead, gv_SmsDeleteAfterView, gv_IsToBeRead, gv_NameNumber;
// The class-0 message went into phone memory (1) or could not (0).
extern u8 gv_SmsClass0MeSaved;
// A bookmark taken from a cut URL (133 characters after an added
// "http://"); a cut e-mail address for the phonebook's entry.
enum : u16 { SMS_BOOKMARK_MAX = 140, SMS_BOOKMARK_PREFIXED_MAX = 133, SMS_CUT_EMAIL_MAX = 51 };
// A title, a text and two soft keys as the module's confirmations draw them.
void sms7_DrawText(u16 vp_Title, const char* pp_Body, u16 vp_Left, u16 vp_Right);

// The settings module's conditions the scripts test: messages protected
// by the privacy password (18 with 128), offline mode (74).
enum : u16 { SET_IF_OFFLINE_MODE = 74 };

// Case bits of the write screen (TASK_SMS_SET_CASE_FLAG).
enum : u16 {
  SMS_CASE_FORWARD = 0x0001, SMS_CASE_CUT = 0x0004, SMS_CASE_DIR = 0x0008, SMS_CASE_NUMBER1 = 0x0020,
  SMS_CASE_NUMBER2 = 0x0040, SMS_CASE_KNOWN = 0x0100, SMS_CASE_CL_INCALL = 0x1000, SMS_CASE_NEW = 96,
  SMS_CASE_ALL = 0x110F,
};
// The user waits of the send road (attribute 4 of their wait record).
enum : u16 {
  USER_WAIT_SMS_SENDING = 1, USER_WAIT_SMS_FAIL_RETRY = 2, USER_WAIT_SMS_FAIL_SAVE = 3,
  USER_WAIT_SMS_FAIL_BARRED = 4, USER_WAIT_SMS_FAIL_SCA = 5,
};
// Send-failure confirmations (TASK_SMS_CONFIRM_DRAW), and the module's own
// questions drawn the same way.
enum : u16 { SMS_CONFIRM_RETRY = 0, SMS_CONFIRM_BARRED = 2, SMS_CONFIRM_SCA = 3, SMS_CONFIRM_FDN = 4,
             SMS_CONFIRM_OFFLINE = 5, SMS_CONFIRM_DELETE = 6, SMS_CONFIRM_SAVE_OUTBOX = 7,
             SMS_CONFIRM_DELETE_ALL = 8, SMS_CONFIRM_KEEP_PROTECTED = 9, SMS_CONFIRM_TRANSFER = 10 };
// Selectors of TASK_SMS_SET_BY_MENU_IDX.
enum : u16 { SMS_SEL_MSG_INDEX = 0, SMS_SEL_VALID_PERIOD = 1, SMS_SEL_SAVE_TO = 11, SMS_SEL_SUBMIT_TYPE = 12,
             SMS_SEL_DELETE_ALL = 13 };
// The delete-all check list: its lines (bit n of gv_SmsFlagDelAll), and the
// list kind of TASK_SMS_CREATE_MENU that draws it.
enum : u8 { SMS_DEL_ALL = 0, SMS_DEL_SIM_INBOX = 1, SMS_DEL_ME_INBOX = 2, SMS_DEL_SIM_OUTBOX = 3, SMS_DEL_ME_OUTBOX = 4,
            SMS_DEL_WITH_LOCKED = 5, SMS_DEL_LINES = 6 };
enum : u16 { SMS_MENU_DELETE_ALL = 7, SMS_DEL_NONE_CHECKED = 6 };
// The cut-address list (TASK_SMS_CREATE_MENU) and its lines' kinds
// (IF_SMS_CUT_ADDRESS_WHAT): numbers, then e-mail addresses, then URLs.
enum : u16 { SMS_MENU_PRESET = 1, SMS_MENU_CUT_ADDRESS = 6 };
enum : u8 { SMS_CUT_NONE = 0, SMS_CUT_NUMBER = 1, SMS_CUT_EMAIL = 2, SMS_CUT_URL = 3 };
extern u8 gv_CutAddressIndex;
// Transfer: 2 either store, 1 the message goes to the SIM, 0 to phone
// memory (the framework's outbox menu names it); the destination, 0 the
// SIM, 1 phone memory.
extern u8 gv_SmsTransferDestination;
// The parts of the message being transferred (0: no transfer goes on).
extern u8 gv_SmsTransferParts;
// The kind of a cut-address line, and its text (null past the last).
u8 sms7_CutKind(u8 vp_Line);
const char* sms7_CutText(u8 vp_Line);
// The cut-address list of the selected message's text (or of the class-0
// text): the count.
u8 sms7_CutAddresses(bool vp_Class0);
// The cut-address text and its lists emptied.
void sms7_ClearCutAddresses();
bool sms7_OptionIf(u16 vp_Code, u16 v, bool* pp_Answer);
bool sms7_OptionTask(u16 vp_Code, u16 v, u16 v2);
void sms7_ResetOptions();
extern u8 gv_SmsFlagDelAll, gv_SmsDelAllLine;
// Engine events the scripts post.
enum : u16 { SMS_EVT_SCROLL_UP = 8, SMS_EVT_SCROLL_DOWN = 9, SMS_EVT_PAGE_UP = 12, SMS_EVT_PAGE_DOWN = 13, SMS_EVT_LEAVE = 14, SMS_EVT_PART_COUNT = 15, SMS_EVT_MODIFY = 27, SMS_EVT_CREATE = 28 };
enum : u16 { SMS_MAX_RECIPIENTS = 5 };
// The recipient list's line (past the last: the adding slot), and the
// module's own step of TASK_SMS_MULTI_RECIPIENT that puts the edit
// buffer's number in the selected one's place.
extern u8 gv_SmsRecipientLine;
enum : u16 { SMS_RECIPIENT_REPLACE = 13 };
// Where a received message was stored (gv_StoredMsgType).
enum : u16 { SMS_STORED_NORMAL = 0, SMS_STORED_CLASS0 = 1, SMS_STORED_SIM_EXCEEDED = 2, SMS_STORED_MEM_EXCEEDED = 3 };
// TASK_SMS_SET_FLAG selectors.
enum : u16 { SMS_FLAG_OBJECT_TYPE = 0, SMS_FLAG_PRESET_INSERT = 1, SMS_FLAG_PRESET_MODE = 2,
             SMS_FLAG_ALERT_IN_CALL = 4 };
// The MMI flag of a pending class-0 message (64 of the flag word's upper
// half, as the MCC_FLAG instruction writes it: the bit the idle screen
// reads); the look flags of the voice-mail icon.
enum : u16 { SMS_MMI_FLAG_CLASS0 = 64, SMS_LOOK_VMAIL_ON = 4, SMS_LOOK_VMAIL_OFF = 5 };
constexpr u32 SMS_MMI_FLAG_CLASS0_BIT = u32{SMS_MMI_FLAG_CLASS0} << 16;

// Preset messages: blocks SMS_BLOCK_PRESET + index, 70 big-endian UCS2
// characters each; the steps of TASK_SMS_PRESET.
enum : u16 { SMS_BLOCK_PRESET = 3934, SMS_PRESET_COUNT = 10, SMS_PRESET_BYTES = 140, SMS_PRESET_CHARS = 70,
             SMS_PRESET_UTF8_MAX = 210 };
enum : u16 { SMS_PRESET_EDIT = 8, SMS_PRESET_DELETE = 9, SMS_PRESET_MMS = 10, SMS_PRESET_INSERT = 11 };
extern u8 gv_PresetMsgIndex, gv_IsEmptyPresetMsg;
bool sms7_PresetHoldsText();
// The UTF-8 text (at most 210 bytes read) as the selected preset, cut to
// its 70 characters; false when no block was saved.
bool sms7_SavePreset(const char* pp_Utf8);
void sms7_Preset(u16 vp_Step);
// The preset list drawn (TASK_SMS_CREATE_MENU 1); with 0 or 1 the selection
// moves up or down first (the module's own TASK_SMS_PRESET_SCROLL), 2 only
// draws.
void sms7_PresetList(u16 vp_Step);

// The preset objects' preview (TASK_SMS_DISP_OBJ_LIST): the kind in
// gv_SmsObjectType, the shown one's index; parameter 0 first, 1 next,
// 2 previous, wrapping.
enum : u8 { SMS_OBJ_PICTURE = 2, SMS_OBJ_ANIMATION = 3, SMS_PRESET_PICTURES = 32, SMS_PRESET_ANIMATIONS = 25 };
extern u8 gv_SmsPresetObjectIndex;
// Saving a URL as a bookmark over an existing one.
extern u8 gv_FlagOverwrite, gv_FlagOverwrite_Return, gv_OverWriteBookmark;
void sms7_PresetObjectStep(u16 vp_Step);
// The shown preset object: the title with arrows, the device layer's view.
void sms7_ShowPresetObject();

// Emoticon templates: the groups (gv_Emoticon_select_flag) and the user's
// own in blocks SMS_BLOCK_MY_EMOTICON + index.
enum : u8 { SMS_EMOTICON_FEELING = 1, SMS_EMOTICON_ACTION = 2, SMS_EMOTICON_ETC = 3, SMS_EMOTICON_MINE = 4,
            SMS_MY_EMOTICONS = 20, SMS_MY_EMOTICON_LEN = 20 };
enum : u16 { SMS_BLOCK_MY_EMOTICON = 3975 };
extern u8 gv_Emoticon_select_flag, gv_Emoticon_index, gv_Emoticon_sms_flag, gv_Emoticon_send_option_flag,
    gv_MyEmoticonIndex;
extern char ga_MyEmoticonName[SMS_MY_EMOTICONS][SMS_MY_EMOTICON_LEN + 1];
// The emoticon of a group's line, or null.
const char* sms7_Emoticon(u8 vp_Group, u8 vp_Index);
void sms7_LoadMyEmoticons();
bool sms7_EmoticonIf(u16 vp_Code, u16 v, bool* pp_Answer);
bool sms7_EmoticonTask(u16 vp_Code, u16 v);

// Texts of the screens.
enum : u16 {
  TX_SMS_SIM = 322, TX_SMS_PHONE = 323, TX_SMS_EMPTY = 341, TX_SMS_ERROR = 809, TX_SMS_ON = 528, TX_SMS_OFF = 529,
  TX_SMS_MEMORY_FULL = 1332, TX_SMS_CONFIRM = 811, TX_SMS_ALL = 240, TX_SMS_VOICE_MAIL = 1484, TX_SMS_BROADCAST = 241, TX_SMS_SENDING = 1646, TX_SMS_NO_NUMBER = 1912,
  TX_SMS_NOT_ALLOWED = 2475, TX_SMS_SIM_FULL = 2839, TX_SMS_UNKNOWN_ERROR = 675, TX_SMS_SIM_FULL_POPUP = 1330,
  TX_SMS_MESSAGES = 2600, TX_SMS_CREATE, TX_SMS_INBOX, TX_SMS_OUTBOX, TX_SMS_EMOTICONS, TX_SMS_DELETE_ALL,
  TX_SMS_INITIALIZING, TX_SMS_ENTER_TEXT, TX_SMS_OPTIONS, TX_SMS_SEND, TX_SMS_TEXT, TX_SMS_ADD_MEDIA,
  TX_SMS_ADD_EMOTICON, TX_SMS_ADD_FROM_PB, TX_SMS_PRESET, TX_SMS_SAVE_MESSAGE, TX_SMS_DUPLICATED, TX_SMS_SENT,
  TX_SMS_ENTER_CENTRE, TX_SMS_SAVED, TX_SMS_SAVE_TO, TX_SMS_PLEASE_WAIT, TX_SMS_LOADING, TX_SMS_NEEDS_REPLY,
  TX_SMS_NO_MESSAGE, TX_SMS_DELETED, TX_SMS_DELETING, TX_SMS_DELETE_Q, TX_SMS_REPLY, TX_SMS_FORWARD,
  TX_SMS_DELETE, TX_SMS_CALL_BACK, TX_SMS_PROTECTED, TX_SMS_PHONE_FULL, TX_SMS_ENTER_NUMBER, TX_SMS_TOO_LONG,
  TX_SMS_FAIL_RETRY, TX_SMS_FAIL_BARRED, TX_SMS_FAIL_SCA, TX_SMS_FAIL_FDN, TX_SMS_SAVE_OUTBOX, TX_SMS_SETTINGS,
  TX_SMS_CENTRE, TX_SMS_VALIDITY, TX_SMS_MSG_TYPES, TX_SMS_REPLY_PATH, TX_SMS_DELIVERY_REPORT, TX_SMS_1H,
  TX_SMS_6H, TX_SMS_24H, TX_SMS_1W, TX_SMS_MAXIMUM, TX_SMS_MEM_STATUS, TX_SMS_NO_SENDER, TX_SMS_INCOMPLETE,
  TX_SMS_REPORT, TX_SMS_INCOMPATIBLE, TX_SMS_RECIPIENTS, TX_SMS_TYPE_TEXT, TX_SMS_TYPE_FAX, TX_SMS_TYPE_VOICE,
  TX_SMS_TYPE_ERMES, TX_SMS_TYPE_X400, TX_SMS_TYPE_EMAIL, TX_SMS_OFFLINE, TX_SMS_REPLY_DELETE, TX_SMS_SHORT_MESSAGES, TX_SMS_MMS, TX_SMS_NOTHING_SELECTED, TX_SMS_DELETE_ALL_Q,
  TX_SMS_WITH_PROTECTED, TX_SMS_CUT_ADDRESS,
  TX_SMS_MEDIA_BOX = 2680,
  // Plain menus show consecutive texts from their first: each menu its block.
  TX_SMS_MENU_SHORT = 2926, TX_SMS_MENU_MMS, TX_SMS_MENU_VOICE_MAIL, TX_SMS_MENU_BROADCAST, TX_SMS_MENU_SETTINGS,
  TX_SMS_MENU_MMS_SETTINGS, TX_SMS_MENU_MEM_STATUS, TX_SMS_MENU_PRESET, TX_SMS_MENU_MEDIA_BOX,
  TX_SMS_SAVE_PHONE = 2678, TX_SMS_SAVE_SIM,
  TX_SMS_OPT_REPLY = 2743, TX_SMS_OPT_REPLY_DELETE, TX_SMS_OPT_FORWARD, TX_SMS_OPT_DELETE, TX_SMS_OPT_CALL_BACK,
  TX_SMS_OUT_DELETE, TX_SMS_OUT_SEND,
  TX_SMS_CLASS0_SAVE = 2845, TX_SMS_CLASS0_CUT,
  TX_SMS_NO_ADDRESS = 2286, TX_SMS_LOCK_OFF_DONE = 2672, TX_SMS_CANT_PROTECT, TX_SMS_KEEP_PROTECTED_Q,
  TX_SMS_PROTECTED_NOT_DELETED, TX_SMS_TRANSFER_Q, TX_SMS_TRANSFERED,
  // The options of a message being read, each menu its block.
  TX_SMS_OUTOPT_DELETE = 1385, TX_SMS_OUTOPT_CUT, TX_SMS_OUTOPT_SEND, TX_SMS_OUTOPT_TRANSFER,
  TX_SMS_INOPT_REPLY = 1390, TX_SMS_INOPT_REPLY_DELETE, TX_SMS_INOPT_FORWARD, TX_SMS_INOPT_DELETE,
  TX_SMS_INOPT_CALL_BACK, TX_SMS_INOPT_TRANSFER, TX_SMS_INOPT_CUT, TX_SMS_INOPT_SAVE_MEDIA,
  TX_SMS_OUTLOCK_DELETE = 1406, TX_SMS_OUTLOCK_CUT, TX_SMS_OUTLOCK_SEND, TX_SMS_OUTLOCK_PROTECTION,
  TX_SMS_OUTLOCK_TRANSFER,
  TX_SMS_INLOCK_REPLY = 1411, TX_SMS_INLOCK_REPLY_DELETE, TX_SMS_INLOCK_FORWARD, TX_SMS_INLOCK_DELETE,
  TX_SMS_INLOCK_CALL_BACK, TX_SMS_INLOCK_TRANSFER, TX_SMS_INLOCK_CUT, TX_SMS_INLOCK_PROTECTION,
  TX_SMS_INLOCK_SAVE_MEDIA,
  TX_SMS_VM_CONNECT = 1370, TX_SMS_VM_NUMBER,
  TX_SMS_EMO_FEELING = 1430, TX_SMS_EMO_ACTION, TX_SMS_EMO_ETC, TX_SMS_EMO_MINE, TX_SMS_EMO_DESCRIPTIONS = 1442,
  TX_SMS_CUT_TITLE = 1420, TX_SMS_CUT_SEND_MESSAGE, TX_SMS_CUT_CALL, TX_SMS_CANT_TRANSFER,
  // The editor's text style: its menus, then the lines of the size, mode
  // and alignment lists.
  TX_SMS_STYLE_SIZE = 1485, TX_SMS_STYLE_MODE, TX_SMS_STYLE_BOLD, TX_SMS_STYLE_ITALIC, TX_SMS_STYLE_ALIGNMENT,
  TX_SMS_CHSTYLE_MODE, TX_SMS_CHSTYLE_ALIGNMENT, TX_SMS_SIZE_SMALL, TX_SMS_SIZE_NORMAL, TX_SMS_SIZE_LARGE,
  TX_SMS_MODE_NORMAL, TX_SMS_MODE_UNDERLINE, TX_SMS_MODE_STRIKE, TX_SMS_MODE_REVERSE, TX_SMS_ALIGN_LEFT,
  TX_SMS_ALIGN_CENTRE, TX_SMS_ALIGN_RIGHT,
  // A preset message's options.
  TX_SMS_PRESETOPT_EDIT = 1502, TX_SMS_PRESETOPT_SEND, TX_SMS_PRESETOPT_DELETE,
  // The preset options with the multimedia message among them (a block).
  TX_SMS_PRESETMMS_EDIT = 4480, TX_SMS_PRESETMMS_SEND, TX_SMS_PRESETMMS_DELETE, TX_SMS_PRESETMMS_SEND_MMS,
  // The options of the message selected in a list: the outbox's, a
  // report's or a message that is not text, a received text's.
  TX_SMS_LISTOUT_VIEW = 2913, TX_SMS_LISTOUT_DELETE, TX_SMS_LISTOUT_DELETE_ALL, TX_SMS_LISTOUT_SEND,
  TX_SMS_LISTOTHER_VIEW = 2917, TX_SMS_LISTOTHER_DELETE, TX_SMS_LISTOTHER_DELETE_ALL,
  TX_SMS_LISTOPT_VIEW = 2920, TX_SMS_LISTOPT_REPLY, TX_SMS_LISTOPT_FORWARD, TX_SMS_LISTOPT_DELETE,
  TX_SMS_LISTOPT_DELETE_ALL, TX_SMS_LISTOPT_CALL_BACK,
  // A user emoticon's options from "Emoticon templates".
  TX_SMS_MYEMO_SEND = 2935, TX_SMS_MYEMO_EDIT, TX_SMS_MYEMO_DELETE,
  // A stored recipient's options.
  TX_SMS_RCPT_EDIT = 2938, TX_SMS_RCPT_DELETE,
  // The options of a cut number, e-mail address and URL; bookmarks; the
  // browser during a call; a callback URL past its date.
  TX_SMS_CUTNUM_SEND = 4050, TX_SMS_CUTNUM_SEND_MMS, TX_SMS_CUTNUM_CALL,
  TX_SMS_CUTMAIL_SEND_MMS = 4053, TX_SMS_CUTMAIL_SAVE_PB,
  TX_SMS_CUTURL_GO = 4055, TX_SMS_CUTURL_BOOKMARK, TX_SMS_BOOKMARKS_FULL, TX_SMS_NOT_IN_CALL,
  TX_SMS_EXPIRED = 3718, TX_SMS_MMS_MEMORY_FULL = 3238,
};
// Soft-key labels.
enum : u16 { SK_SMS_SAVE = 12, SK_SMS_SELECT = 13, SK_SMS_BACK = 14, SK_SMS_OK = 17, SK_SMS_YES = 24, SK_SMS_NO = 25, SK_SMS_RETRY = 87, SK_SMS_OPTIONS = 5,
             SK_SMS_SEND = 150 };

// The text of a send-failure confirmation, and the recipients' lines
// (number, or the name the phonebook gives it).
u16 sms7_ConfirmText(u16 vp_Variant);
void sms7_RecipientLines(char* pp_Out, size_t vp_Room);
// Module variables of the screens.
extern u8 gv_sms_edit_mode, gv_sms_ems_mode, gv_sms_using_flag, gv_sms_incall_editor_flag, gv_sms_reply_and_delete,
    gv_CreateSendEmoticon, gv_sms_option_from_list, gv_Flag_Sms_Cb, gv_sms_ikey_send, gv_MenuLevelReduce,
    gv_sms_view_from_idle2, gv_SmsDeletingFlag, gv_SmsRecipients;
// 1 while a send goes on without its screen (END was pressed on it).
extern u8 gv_sms_SendAway;
extern char gv_SmsPhoneNumBackup[SMS_NUMBER_MAX + 1];
// What the module's own screens last drew (the body text).
extern char gv_SmsScreenText[512];
extern bool gv_SmsPlayingMessage;
extern u16 gv_SmsWaitMs;
// Resets what the screens keep (the module's exit and the tests).
void sms7_ResetScreens();

namespace smsscr {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return {MCC_IF, SG_SMS, code, a3, 0, link, 0}; }
// A condition that calls its link and comes back.
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return {MCC_IF, SG_SMS, code, a3, 1, link, 0}; }
constexpr t_mcc IfOf(u8 slot, u16 code, u16 a3, const t_mcc* link) { return {MCC_IF, slot, code, a3, 0, link, 0}; }
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return {MCC_TASK, SG_SMS, code, a3, a4, nullptr, 0}; }
constexpr t_mcc TaskOf(u8 slot, u16 code, u16 a3 = 0) { return {MCC_TASK, slot, code, a3, 0, nullptr, 0}; }
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return {MCC_BS, SG_SMS, code, a3, 0, nullptr, 0}; }
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* err) { return {MCC_BSRP, SG_SMS, code, a3, 0, err, 0}; }
constexpr t_mcc Ibsrp(u16 code, u16 a3, const t_mcc* err) { return {MCC_IBSRP, SG_SMS, code, a3, 0, err, 0}; }
constexpr t_mcc Rsp(u16 code, const t_mcc* err) { return {MCC_RSP, SG_SMS, code, 0, 0, err, 0}; }
constexpr t_mcc Ip(u16 code) { return {MCC_IP, SG_SMS, code, 0, 0, nullptr, 0}; }
constexpr t_mcc Call(const t_mcc* link) { return {MCC_CALL, 0, 0, 0, 0, link, 0}; }
constexpr t_mcc Transf(const t_mcc* link) { return {MCC_TRANSF, 0, 0, 0, 0, link, 0}; }
constexpr t_mcc Return() { return {MCC_RETURN, 0, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc Exit() { return {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc RetMenu(u8 levels) { return {MCC_RETMENU, levels, 0, 0, 0, nullptr, 0}; }
// Pop-up reports: a text, or the edit buffer's first entry.
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return {MCC_REPORT, type, 2, 0, text, nullptr, 0}; }
constexpr t_mcc ReportBuffer(u8 type = REPORT_INFO) { return {MCC_REPORT, type, 2, 0, 0, nullptr, 0}; }
// Menus: the block's head (level, item count, the first item's text;
// digits select) and its items; the title is the item that opened it.
constexpr t_mcc Menu(u16 level, u16 count, u16 first) {
  return {MCC_MENU, 0, first, count, static_cast<u16>(level | 0x0040), nullptr, 0};
}
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// A menu of the module's own group: the framework adds the transfer's
// destination to the "Transfer" item of the reading screen's options.
constexpr t_mcc SmsMenu(u16 level, u16 count, u16 first) {
  return {MCC_MENU, SG_SMS, first, count, static_cast<u16>(level | 0x0040), nullptr, 0};
}
// A setting (radio) list's head.
constexpr t_mcc SettingMenu(u16 level, u16 count, u16 first) {
  return {MCC_MENU, 0, first, count, static_cast<u16>(level | 0x0040 | 0x0010), nullptr, 0};
}
// A setting item marked while the module condition holds.
constexpr t_mcc SetItem(u8 op, u16 cond, u16 value, u16 text, const t_mcc* link) {
  return {op, SG_SMS, cond, value, 0, link, text};
}
// An editor: id, the keys that end it, its title.
constexpr t_mcc Edit(u16 editor, u16 keys, u16 title) { return {MCC_EDIT, SG_SMS, editor, keys, title, nullptr, 0}; }
// The key that ended an editor, and a branch on it
// (the editor module's data 3 and condition 1).
enum : u16 { ED_IP_KEY = 3, ED_IF_KEY = 1 };
constexpr t_mcc TakeKey() { return {MCC_IP, SG_ED, ED_IP_KEY, 0, 0, nullptr, 0}; }
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return {MCC_IF, SG_ED, ED_IF_KEY, key, 0, link, 0}; }
// User waits: the events with their scripts, then the wait (its user-wait
// id). A call alert, a disconnection or an alarm stores the context and
// goes to the root.
constexpr t_mcc WaitStart() { return {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc OnEvent(u16 op, const t_mcc* link) { return {MCC_USER_EVENT, 6, op, 0, 0, link, 0}; }
constexpr t_mcc Interrupt(u16 op) { return {MCC_USER_EVENT, 0, op, 0, 0, nullptr, 0}; }
constexpr t_mcc OnUserKey(u8 key, const t_mcc* link, u8 uop = 6) { return {MCC_USER_KEY, uop, key, 0, 0, link, 0}; }
// The user wait's time-out (the wait's seconds, or the milliseconds the
// script variable holds).
constexpr t_mcc Timeout(const t_mcc* link) {
  return {MCC_USER_TIMER, 6, static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) >> 16),
          static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) & 0xFFFF), 0, link, 0};
}
// Messages the wait does not list are kept for after it.
constexpr t_mcc Wait(u16 user_wait, u16 keys = 0) { return {MCC_USER_EVENT_WAIT, 4, keys, 0, user_wait, nullptr, 0}; }
constexpr t_mcc Animation(u8 mode, u16 id) { return {MCC_ANIMATION, mode, id, 0, 0, nullptr, 0}; }
constexpr t_mcc Watchdog() { return {MCC_WATCHDOG, 0, 0, 0, 0, nullptr, 0}; }

// Keys as the scripts test them.
enum : u16 { K_BACK_HELD = 1, K_BACK = 2, K_UP = 4, K_DOWN = 5, K_LEFT = 6, K_RIGHT = 7, K_SEND = 8, K_END = 9,
             K_SELECT = 14, K_BACK_SOFT = 15, K_PAGE_UP = 16, K_INT = 18, K_PAGE_DOWN = 19 };
// Editors: the messaging engine's, and the number editor.
enum : u16 { ED_BNX = 55, ED_SMS_NUMBER = 31, ED_PRESET_MSG = 66 };
// Keys that end the editors and confirmations: OK/SEND, END, CLEAR
// held, both soft keys.
constexpr u16 EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
// Events of the send wait.
enum : u16 { EV_SEND_CNF = 0x2709, EV_SEND_ERR = 0x270A, EV_CALL_ALERT = 0x2DDB, EV_CALL_DISCONNECT = 0x2DF3,
             EV_ALARM = 0x213B };
// The replies of a delete request (the delete-all waits).
enum : u16 { EV_DELETE_CNF = 0x2769, EV_DELETE_ERR = 0x276A };
// The sending animation; the idle screen's (wallpaper frames).
enum : u16 { SMS_ANI_SENDING = 15, SMS_ANI_IDLE = 12 };
#define SMS_INTERRUPTS \
  smsscr::Interrupt(smsscr::EV_CALL_ALERT), smsscr::Interrupt(smsscr::EV_CALL_DISCONNECT), \
      smsscr::Interrupt(smsscr::EV_ALARM)

}  // namespace smsscr

#define SMS_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]
