// Editor process EDP (process 55, task 15): the stacked editors of the
// handset's text fields, the APPI_EDP_ messages, the editor types' key
// handling and what the MMI calls directly. Messages are little-endian
// records; every body starts at byte 12 (t_upv_AppiMsgHeader).
#pragma once

#include <cstddef>

#include "rtke.h"
#include "upvi.h"

// ---------------------------------------------------------------- messages
enum : t_OperationType {
  // The low three bits of a value tell its kind: 0 request, 1 confirmation, 2 error, 3 indication,
  // 4 response. 0x3718, 0x3719 and 0x371A are thus one request and its two possible answers; a new
  // message should keep to this.
  APPI_EDP_DIFF_KBD_EVENT_REQ = 0x3700,
  APPI_EDP_DIFF_KBD_EVENT_CNF = 0x3701,
  APPI_EDP_EDITOR_ECHO_IND = 0x370B,
  APPI_EDP_END_EDITOR_REQ = 0x3710,
  APPI_EDP_END_EDITOR_CNF = 0x3711,
  APPI_EDP_INIT_EDITOR_REQ = 0x3718,
  APPI_EDP_INIT_EDITOR_CNF = 0x3719,
  APPI_EDP_INIT_EDITOR_ERR = 0x371A,
  APPI_EDP_CHANGE_EDITOR_STATE_REQ = 0x3720,
  APPI_EDP_CHANGE_EDITOR_STATE_CNF = 0x3721,
  APPI_EDP_CHANGE_EDITOR_STATE_ERR = 0x3722,
  APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ = 0x3728,
  APPI_EDP_CHANGE_EDITOR_PRIORITY_CNF = 0x3729,
  APPI_EDP_CHANGE_EDITOR_PRIORITY_ERR = 0x372A,
  APPI_EDP_RESET_EDITOR_REQ = 0x3730,
  APPI_EDP_RESET_EDITOR_CNF = 0x3731,
  APPI_EDP_RESET_EDITOR_ERR = 0x3732,
  APPI_EDP_CHANGE_CAPS_MODE_REQ = 0x3738,
  APPI_EDP_CHANGE_CAPS_MODE_CNF = 0x3739,
  APPI_EDP_CHANGE_CAPS_MODE_ERR = 0x373A,
  APPI_EDP_STOP_ALPHANUM_TIMEOUT_REQ = 0x3740,
  APPI_EDP_STOP_ALPHANUM_TIMEOUT_CNF = 0x3741,
  APPI_EDP_KEY_WORD_DETECTED_IND = 0x374B,
  APPI_EDP_KEY_INFO_IND = 0x3753,
  APPI_EDP_KEY_PRESSED_IND = 0x375B,
  APPI_EDP_KEY_RELEASED_IND = 0x3763,
  APPI_EDP_CHANGE_KBD_CONFIG_REQ = 0x3768,
  APPI_EDP_ACTIVATION_DBG_STR_IND = 0x3773,
  APPI_EDP_DBG_STR_ERR = 0x377A,
  APPI_EDP_ACTIVATION_EXT_CNF = 0x3781,
  APPI_EDP_ACTIVATION_EXT_IND = 0x3783,
  APPI_EDP_ACTIVATION_INT_IND = 0x378B,
  APPI_EDP_T9_ENTERMENU_IND = 0x3793,
  APPI_EDP_T9_ENTERMENU_RSP = 0x3794,
  APPI_EDP_T9_MODECHANGE_IND = 0x379B,
  APPI_EDP_T9_MODECHANGE_RSP = 0x379C,
  APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND = 0x37A3,
  // This value lies outside the 0x37xx block of the editor's own messages, so a range test on that
  // block misses it.
  TATMAN_ACC_LEV_IND = 0x3D03,
};
// Timers of the process (operation of the timer identity).
enum : u16 { EDP_ALPHANUM_TIMER = 0x37FF, EDP_BNX_PACKED_TIMER = 0x37FE };
// One tick is about 9.2 ms (1000 / 109), so a new time in milliseconds must be converted before it
// replaces this value.
enum : u32 { EDP_ALPHANUM_TICKS = 109 };  // 1000 ms

// Editor types.
enum : u8 {
  // The values are also row numbers of ar_edp_EditorSpecif, so a type cannot be added or moved
  // without changing that table in the same way.
  EDP_NUMERIC_EDIT = 0, EDP_DIAL_PREP_EDIT = 1, EDP_DIAL_PREP_RESTRICTED_EDIT = 2, EDP_PHONE_NUMBER_EDIT = 3,
  EDP_PHONE_NUMBER_RESTRICTED_EDIT = 4, EDP_SCRATCH_PAD_EDIT = 5, EDP_ALPHANUMERIC_EDIT = 6,
  EDP_PASSWORD_EDIT = 7, EDP_DATE_EDIT = 8, EDP_TIME_EDIT = 9, EDP_TIME_AUTO_INC_DEC_EDIT = 10,
  EDP_CALCULATOR = 11, EDP_CONVERSION = 12, EDP_PUCT_EDIT = 13, EDP_DIAL_STK_EDIT = 14,
  EDP_PASSWORD_STK_EDIT = 15, EDP_IP_ADDRESS_EDIT = 16, EDP_APN_EDIT = 17, EDP_T9_MODE = 18,
  // The T9 types must stay contiguous from 18 to 24. The START and END names repeat the first and
  // last value so that a range test can use them.
  EDP_T9_MODE_START = 18, EDP_T9_ABC_MODE = 19, EDP_T9_ONLYABC_MODE = 20, EDP_T9_BRENIX = 21,
  EDP_T9_PHONENUM_MODE = 22, EDP_T9_MMS_NUM_MODE = 23, EDP_T9_DIGIT_MODE = 24, EDP_T9_MODE_END = 24,
  EDP_NOT_EDIT = 25, EDP_MAX_EDITOR_TYPE = 26,
};
enum : u8 { EDP_CONV_UNICODE = 0, EDP_CONV_UTF8 = 1, EDP_CONV_ALPHAID = 2, EDP_CONV_SMS = 3, EDP_CONV_GSMCODE = 4 };
enum : u8 { EDP_NORMAL = 0, EDP_EMPTY = 1, EDP_FULL = 2, EDP_START_OF_VALIDATION = 3, EDP_END_OF_VALIDATION = 4 };
enum : u8 { EDP_EDITOR_SUSPENDED = 0, EDP_EDITOR_ACTIF = 1, EDP_EDITOR_ACTIF_NOCNF = 2 };
enum : u8 { EDP_NOT_PROCESSED = 0, EDP_NOT_EDITOR_KEY = 1 };
enum : u8 { EDP_DIFFUSE_EVENT_NOT_REQUIRED = 0, EDP_DIFFUSE_EVENT_REQUIRED = 1 };
enum : u8 { EDP_SHORT_CUT = 0, EDP_DIRECT_ACCESS_TO_PHONEBOOK = 1 };
enum : u8 { EDP_DBG_INV_NBR_OF_DIGITS = 0, EDP_DBG_INV_ACC_LEV = 1, EDP_DBG_NO_CAUSE = 2 };
enum : u8 {
  EDP_CURSORSTYLE_NONE = 0, EDP_CURSORSTYLE_BAR = 1, EDP_CURSORSTYLE_CHAR = 2, EDP_CURSORSTYLE_WORD = 3,
  EDP_CURSORSTYLE_REVERSE = 4, EDP_CURSORSTYLE_UNDERLINE = 5, EDP_CURSORSTYLE_INVALID = 255,
};
// Digit values handed to AddDigit.
enum : u8 {
  // Values above the decimal digits stand for the other characters a dial string can hold, so a
  // digit must not be turned into text by simply adding '0'.
  EDP_DIGIT_STAR = 11, EDP_DIGIT_HASH = 12, EDP_DIGIT_PAUSE = 13, EDP_DIGIT_WAIT = 14, EDP_DIGIT_SLASH = 15,
  EDP_DIGIT_INTERNATIONAL = 16, EDP_DIGIT_WILD = 17,
};
// Logical keys of the keyboard driver.
enum : u8 {
  // These are key numbers, not digit values: 3 means that a digit key was used, and which digit it
  // was travels separately in v_DigitValue. Star and hash alone have the same number, 11 and 12,
  // in both lists.
  EDP_KEY_CLEAR_LONG = 1, EDP_KEY_CLEAR = 2, EDP_KEY_DIGIT = 3, EDP_KEY_LEFT = 6, EDP_KEY_RIGHT = 7,
  EDP_KEY_STAR = 11, EDP_KEY_HASH = 12,
};
enum : u8 { EDP_PRESS_SHORT = 0, EDP_PRESS_LONG = 1 };
// The first two values equal EDP_PRESS_SHORT and EDP_PRESS_LONG; the third has no matching press.
enum : u8 { EDP_CLEAR_ONE = 0, EDP_CLEAR_LONG = 1, EDP_CLEAR_RESET = 2 };
// Actions recognised in dial strings (APPI_EDP_ACTIVATION_INT_IND) and
// asked for by the MMI (APPI_EDP_ACTIVATION_EXT_IND).
enum : u8 {
  // The numbers travel in the one-byte v_Action of the activation messages, so they must stay
  // below 256 and mean the same to both sides.
  EDP_VERIFY_PASSWD = 0, EDP_VERIFY_PIN1 = 1, EDP_VERIFY_PIN2 = 2, EDP_ENABLE_PIN1 = 3, EDP_DISABLE_PIN1 = 4,
  EDP_UNBLOCK_PUK_1 = 11, EDP_UNBLOCK_PUK_2 = 12, EDP_CHANGE_PIN_1 = 13, EDP_CHANGE_PIN_2 = 14,
  EDP_SEND_SS_PASSWORD = 20, EDP_REGISTER_BARRING_CODE = 21, EDP_SAVE_OLD = 22, EDP_SAVE_NEW1 = 23,
  EDP_SAVE_NEW2 = 24, EDP_ABORT_PIN = 25,
  // Call barring: five actions a service (all, voice, data, fax, line 2).
  EDP_BAOC_ALL = 26, EDP_BAOIC_ALL = 31, EDP_BAOIC_EX_HC_ALL = 36, EDP_CANCEL_BAOC_ALL = 41,
  EDP_CANCEL_BAOIC = 46, EDP_CANCEL_BAOIC_EXHC = 51, EDP_BAIC_ALL = 56, EDP_ROAMING_ALL = 61,
  EDP_CANCEL_BAIC_ALL = 66, EDP_CANCEL_BAIC_ROAM = 71, EDP_CANCEL_BAR_ALL = 76, EDP_CANCEL_BAR_ALL_LINE2 = 77,
  EDP_DIRECT_PHONEBOOK_ACCESS = 78, EDP_ERROR_STACK = 80, EDP_AUTO_PASSWORD_VALID = 81,
  EDP_SUBLCD_CONTRAST = 89, EDP_LCD_CONTRAST = 90, EDP_GPRS_TOOL = 91, EDP_INTERNAL_MENU = 92,
  EDP_DISPLAY_IMEI = 93, EDP_DISPLAY_SW = 94, EDP_DISPLAY_SW_DEV = 95, EDP_DISPLAY_HW = 96,
  // The maximum is one past the last action, 222, so a valid action is strictly below it.
  EDP_CALL_END_HIST = 211, EDP_MMS_DEBUG = 221, EDP_MMS_PROFILE = 222, EDP_MAX_ACTION = 223,
};
// gv_GsmStringError: the check of a PIN procedure or of a code to send.
enum : u8 {
  EDP_GSM_STR_VALID = 0, EDP_GSM_STR_PIN_SHORT = 1, EDP_GSM_STR_PUK_SHORT = 2, EDP_GSM_STR_PIN_DIFFER = 3,
  EDP_GSM_STR_TOO_LONG = 4,  // a code longer than the request's field: not sent
};
// The two END values lie just past the editor numbers 0 to 3 and so cannot be mistaken for an
// editor. Raising the number of editors would make them collide.
enum : u8 { EDP_NB_EDITORS = 4, EDP_END_ALL = 4, EDP_END_CURRENT = 5 };
// Echoed and confirmed strings: at most this many bytes and a terminator.
enum : u16 { EDP_STRING_SIZE = 1001, EDP_STRING_MAX = 1000 };

typedef struct st_edp_State {
  u8 v_Mode;
  u8 v_Shift;
  u8 v_ChineseTone;
  u8 v_unused;
  u16 v_T9State;
  // Unsigned here but signed in the reply bodies and in t_edp_EditorDef: a stored -1 would read as
  // 65535 through this field.
  u16 v_nbRemain;
} t_edp_State;
// The structure sits in front of the string in several replies, so a change of its size would move
// the text that receivers read.
static_assert(sizeof(t_edp_State) == 8);

typedef struct st_edp_AppiDiffKbdEventReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Diffuse;
} t_edp_AppiDiffKbdEventReq;

typedef struct st_edp_AppiEditorIdReq {  // END, CHANGE_PRIORITY, RESET, STOP_ALPHANUM_TIMEOUT
  t_upv_AppiMsgHeader s_Header;
  u8 v_EditorID;
} t_edp_AppiEditorIdReq;

typedef struct st_edp_AppiInitEditorReq {
  t_upv_AppiMsgHeader s_Header;
  // The fields from here to v_Dummy fill bytes 12 to 25 and are copied to the head of
  // t_edp_EditorDef. Both lists must keep the same order and types, or the editor would start with
  // shifted values.
  u8 v_EditorType;
  u8 v_MaskType;
  u16 v_MaxLength;
  u16 v_MinLength;
  u8 v_LeftEvt;
  u8 v_RightEvt;
  u8 v_LowerCaseEvt;
  u8 v_UpperCaseEvt;
  u8 v_PinID;
  u8 v_ConvType;
  u8 v_EditorCtx;
  u8 v_Dummy;
  char v_EditedString[EDP_STRING_SIZE];
} t_edp_AppiInitEditorReq;
// 26 bytes before the string and its 1001 make 1027, and the alignment of the 16-bit fields rounds
// this up to 1028.
static_assert(offsetof(t_edp_AppiInitEditorReq, v_EditedString) == 26 && sizeof(t_edp_AppiInitEditorReq) == 1028);

typedef struct st_edp_AppiInitEditorCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CursorPosition;
  u8 v_CursorType;
  u8 v_WordLength;
  u16 v_InputLength;
  u8 v_Status;
  u8 v_EditorID;
  s16 v_nbRemain;
  t_edp_State s_edp_State;
  char v_EditedString[EDP_STRING_SIZE];
} t_edp_AppiInitEditorCnf;
// The string starts at an even 30 and ends at 1031, so one padding byte brings the record to 1032.
static_assert(offsetof(t_edp_AppiInitEditorCnf, s_edp_State) == 22 &&
              offsetof(t_edp_AppiInitEditorCnf, v_EditedString) == 30 && sizeof(t_edp_AppiInitEditorCnf) == 1032);

typedef struct st_edp_AppiChangeEditorStateReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_EditorID;
  u8 v_StateValue;
} t_edp_AppiChangeEditorStateReq;

typedef struct st_edp_AppiChangeEditorStateCnf {
  t_upv_AppiMsgHeader s_Header;
  // A padding byte follows this field because the cursor position must start at an even offset,
  // 14. Another one follows v_CompLength for the same reason.
  u8 v_EditorState;
  u16 v_CursorPosition;
  u8 v_CursorType;
  u8 v_WordLength;
  u8 v_CompLength;
  u16 v_InputLength;
  u8 v_Status;
  u8 v_EditorID;
  s16 v_nbRemain;
  t_edp_State s_edp_State;
  char v_EditedString[EDP_STRING_SIZE];
} t_edp_AppiChangeEditorStateCnf;
// The common fields do not stand where APPI_EDP_INIT_EDITOR_CNF has them: the string starts at 34
// here and at 30 there. Code that fills or reads one body cannot be used on the other.
static_assert(offsetof(t_edp_AppiChangeEditorStateCnf, v_CursorPosition) == 14 &&
              offsetof(t_edp_AppiChangeEditorStateCnf, v_InputLength) == 20 &&
              offsetof(t_edp_AppiChangeEditorStateCnf, v_nbRemain) == 24 &&
              offsetof(t_edp_AppiChangeEditorStateCnf, v_EditedString) == 34 &&
              sizeof(t_edp_AppiChangeEditorStateCnf) == 1036);

typedef struct st_edp_AppiChangeEditorPriorityCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_EditorID;
  u8 a_Filler[3];
} t_edp_AppiChangeEditorPriorityCnf;
static_assert(sizeof(t_edp_AppiChangeEditorPriorityCnf) == 16);

typedef struct st_edp_AppiChangeCapsModeReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Mode;
} t_edp_AppiChangeCapsModeReq;

// Echo body: APPI_EDP_EDITOR_ECHO_IND, _RESET_EDITOR_CNF, _STOP_ALPHANUM_TIMEOUT_CNF.
typedef struct st_edp_AppiEditorEchoInd {
  // One layout serves three messages, so a field added for one of them changes the other two as
  // well.
  t_upv_AppiMsgHeader s_Header;
  u16 v_CursorPosition;
  u8 v_CursorType;
  u8 v_WordLength;
  u8 v_CompLength;
  u8 v_Status;
  u8 v_EditorID;
  u8 v_TypeOfPress;
  u16 v_InputLength;
  s16 v_nbRemain;
  t_edp_State s_edp_State;
  char v_EditedString[EDP_STRING_SIZE];
} t_edp_AppiEditorEchoInd;
// Here the input length comes after the status bytes, at 20, and the string starts at 32, unlike
// in both confirmations above.
static_assert(offsetof(t_edp_AppiEditorEchoInd, v_InputLength) == 20 &&
              offsetof(t_edp_AppiEditorEchoInd, s_edp_State) == 24 &&
              offsetof(t_edp_AppiEditorEchoInd, v_EditedString) == 32 && sizeof(t_edp_AppiEditorEchoInd) == 1034);

typedef struct st_edp_AppiKeyInfoInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_TypeOfPress;
  // The digit is at byte 14 here but at byte 13 in t_edp_AppiKeyPressedInd, which has no type of
  // press, so the two records cannot be read through each other.
  u8 v_DigitValue;
  u8 v_EditedStringImpact;
} t_edp_AppiKeyInfoInd;
static_assert(sizeof(t_edp_AppiKeyInfoInd) == 16);

typedef struct st_edp_AppiKeyPressedInd {  // also APPI_EDP_KEY_RELEASED_IND
  t_upv_AppiMsgHeader s_Header;
  u8 v_KeyInfo;
  u8 v_DigitValue;
  u8 a_Filler[2];
} t_edp_AppiKeyPressedInd;
static_assert(sizeof(t_edp_AppiKeyPressedInd) == 16);

typedef struct st_edp_AppiActivationInd {  // APPI_EDP_ACTIVATION_INT_IND, _EXT_IND
  t_upv_AppiMsgHeader s_Header;
  u8 v_Action;
  u8 a_Filler[3];
} t_edp_AppiActivationInd;

// An engineering code accepted: its row and the characters after the code.
typedef struct st_edp_AppiActivationDbgStrInd {
  t_upv_AppiMsgHeader s_Header;
  // The index already lies on an even offset, so the parameter text follows it directly at 14 and
  // the record ends at 46 without padding.
  u16 v_Index;
  char a_Dbg_Param_String[32];
} t_edp_AppiActivationDbgStrInd;
static_assert(offsetof(t_edp_AppiActivationDbgStrInd, a_Dbg_Param_String) == 14 &&
              sizeof(t_edp_AppiActivationDbgStrInd) == 46);

typedef struct st_edp_AppiDbgStrErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Cause;
} t_edp_AppiDbgStrErr;

typedef struct st_tatman_AccLev_Ind {
  // This is the one record here built on t_MsgHeader instead of t_upv_AppiMsgHeader, so take the
  // place of its body from this type and not from the rule of byte 12.
  t_MsgHeader s_Header;
  u8 v_AccLevel;
} t_tatman_AccLev_Ind;

// ---------------------------------------------------------------- process data
typedef struct st_edp_EditorDef {
  // The 14 bytes copied from the INIT request.
  u8 v_EditorType;
  u8 v_MaskType;
  u16 v_MaxLength;
  u16 v_MinLength;
  u8 v_LeftEvt;
  u8 v_RightEvt;
  u8 v_LowerCaseEvt;
  u8 v_UpperCaseEvt;
  u8 v_PinID;
  u8 v_ConvType;
  u8 v_EditorCtx;
  u8 v_Dummy;
  u16 v_CursorPosition;  // bytes of the edited string
  // This block, the echo and the confirmation block have their sizes in v_EditSize, v_EchoSize and
  // v_CnfSize. Anything that lengthens a string must compare with the matching size and leave room
  // for the terminator.
  char* p_EditResult;    // UTF-8, terminated
  // For the phone editor types this text, and not p_EditResult, goes into the echo, so both must
  // be kept up to date after a change.
  char* p_EchoStr;
  u8* p_CnfChar;
  u8 v_LowerOrUpperInd;
  u8 v_KeyLineInd;
  u8 v_CharInd;
  u8 v_EditorState;
  u16 v_LengthOfInputString;
  u8 v_WordLength;
  u8 v_NbRightPress, v_NbLeftPress;
  u8 v_WaitAllowed, v_Subaddress, v_IntAllowed, v_WildAllowed, v_IncLengthWhenInt;
  u8 v_AlphaNumTimeout;
  u8 v_TypeOfPress;
  // Untyped, so that users of this header do not need the T9 types; the code that uses the
  // pointers must cast them.
  void* t9FieldInfo;
  void* t9PhoneState;
  u16 t9State, t9InputState, LastKey;
  s16 nbRemain;
  // The backup is held in 16-bit units while p_EditResult is UTF-8, so a copy between them needs a
  // conversion and not a plain move of bytes.
  u16* p_BackupStr;
  u16 v_BackupLength;
  u16 v_BackupCurPos;
  u8 v_CompLength;
  // Sizes of the blocks, and the kept prefix of the restricted phone editors.
  u16 v_EditSize;
  u16 v_EchoSize;
  u16 v_CnfSize;
  u16 v_InitialLength;
} t_edp_EditorDef;

// Codes saved between the steps of an external change (a 32-byte block).
enum : u8 { EDP_SAVED_CODE_SIZE = 10 };
typedef struct st_edp_ParserDef {
  char v_OldPin[EDP_SAVED_CODE_SIZE];
  char v_New1Pin[EDP_SAVED_CODE_SIZE];
  char v_New2Pin[EDP_SAVED_CODE_SIZE];
  // A value of 5, for example, says that the old and the second new code are missing. The bit must
  // be tested before a saved code is compared or sent.
  u8 v_TooLong;  // bit 0 old, 1 first new, 2 second new: that code did not fit and was not kept
  u8 v_Filler;
} t_edp_ParserDef;
// Three codes of 10 bytes and the two last bytes fill the 32-byte block exactly, so a longer code
// size also needs a larger block.
static_assert(sizeof(t_edp_ParserDef) == 32);

typedef struct st_edp_InstanceUserData {
  t_edp_EditorDef s_edp_Editor[EDP_NB_EDITORS];
  t_edp_ParserDef* p_ParserData;
  u8 v_edp_DiffRequired;
  // Signed, unlike the editor numbers in the messages, so rule out a negative value before using
  // it as an index into s_edp_Editor.
  s8 v_CurrentEditorInd;
  u8 v_access_level;
} t_edp_InstanceUserData;

// Row of the behaviour table.
typedef void (*t_edp_InitFn)(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
// The digit is a value from the EDP_DIGIT_ list or a plain digit, not a character code.
typedef void (*t_edp_AddDigitFn)(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u8 vp_Digit, u8 vp_TypeOfPress);
typedef void (*t_edp_ClearFn)(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u8 vp_TypeOfClear);
typedef void (*t_edp_MoveFn)(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u8 vp_TypeOfPress);
enum : u32 {
  // The flags are given out from bit 31 downwards and the lowest in use is bit 19, so the next
  // free one is bit 18. The unsigned 1u matters for bit 31, which a signed shift could not form
  // properly.
  EDP_STAR_ALLOWED = 1u << 31, EDP_HASH_ALLOWED = 1u << 30, EDP_SPEED_MOVE_ALLOWED = 1u << 29,
  EDP_CANCEL_PART_ALLOWED = 1u << 28, EDP_CLEAR_ACTION = 1u << 27, EDP_DIGIT_AUTO_REPEAT = 1u << 26,
  EDP_CHECK_GSM_STRING = 1u << 25, EDP_CHECK_GSM_DEBUG_STRING = 1u << 24, EDP_STATUS_CALC = 1u << 23,
  EDP_KEY_RELEASE = 1u << 22, EDP_WAIT_PAUSE = 1u << 21, EDP_INTERNATIONAL_IN_STR = 1u << 20,
  EDP_ONLY_ONE_POINT = 1u << 19,
};
// One row describes a whole editor type: the flags say what its keys may do, and the five
// functions carry it out on the editor they are handed. They keep no editor of their own, so
// several stacked editors can share a row.
typedef struct st_edp_AllowedKeys {
  u32 v_Flags;
  t_edp_InitFn p_Init;
  t_edp_AddDigitFn p_AddDigit;
  t_edp_ClearFn p_Clear;
  t_edp_MoveFn p_MoveLeft;
  t_edp_MoveFn p_MoveRight;
} t_edp_AllowedKeys;
// The index is v_EditorType, which arrives in a message, so it must be checked to be below
// EDP_MAX_EDITOR_TYPE before a row is read.
extern const t_edp_AllowedKeys ar_edp_EditorSpecif[EDP_MAX_EDITOR_TYPE];

extern t_edp_InstanceUserData* p_edp_Data;  // null before edp0_0Init
extern t_edp_EditorDef* ptr_CurrentEditor;
extern u8 v_edp_PrcDest;
extern const t_OperationDescriptor a_edp_StandbyEd[];

// ---------------------------------------------------------------- calls from task 15
void edp0_0Init();
u16 edp0_GetCursorPos();
// The same place is given twice, as UTF-8 bytes and as 16-bit characters: after "a" and U+00E9 it
// is 3 and 2. The two must agree, or the cursor could land inside a character.
void edp0_SetCursorPos(u16 CurPosUtf8, u16 CurPosUnicode);

// Calculator and conversion state (MMI's drawing and the organiser's screen).
enum : u8 { EDP_CALCULATOR_FOPERATOR = 0, EDP_CALCULATOR_CUROPERATOR = 1, EDP_CALCULATOR_FPOINT = 2 };
typedef enum {
  EDP_CURRENCY = 0, EDP_LENGTH = 1, EDP_WEIGHT = 2, EDP_VOLUME = 3, EDP_AREA = 4, EDP_TEMPERATURE = 5
} EdpConversionType_t;
typedef enum {
  EDP_CONVERSION_FOCUS_EDITOR = 0, EDP_CONVERSION_FOCUS_SPIN1 = 1, EDP_CONVERSION_FOCUS_SPIN2 = 2
} EdpConversionFocus_t;
typedef struct st_edp_calculator {
  // Room for 50 characters and a terminator; the conversion's string below has room for 15.
  char InputStr[51];
  u8 CurOperator;
  u8 fOperator;
  u8 fPoint;
} t_edp_calculator;
typedef struct st_edp_conversion {
  char InputStr[16];
  // Kept as a byte although the values come from EdpConversionType_t, whose own size is up to the
  // compiler.
  u8 ConversionType;
  u8 ConversionCurFocus;
  u8 fPoint;
  u8 fMinus;
} t_edp_conversion;
// There is one calculator and one conversion state for the whole process, not one for each editor,
// so two stacked editors of the same type would share it.
extern t_edp_calculator s_edp_calculator;
extern t_edp_conversion s_edp_conversion;
// The selectors count fOperator, CurOperator, fPoint, while the structure holds CurOperator first,
// so the selector cannot serve as an offset into the fields.
u8 edp1_GetCurCalculatorState(u8 Type);
void edp1_SetCurConversionType(u8 Type);
void edp1_SetCurConversionFocus(u8 Focus);

// ---------------------------------------------------------------- for the editor types
// Status of the editor's string (every reply carries it).
u8 edp1_102SearchStatus(const t_edp_EditorDef* pp_Ed);
// Phone editor types (1, 2, 3, 4, 5, 14): the echo carries p_EchoStr.
bool edp1_63CheckPhoneEditor(u8 vp_Type);
void edp1_62SendAppiMsg(u16 vp_OpType, t_upv_AppiMsgHeader* pp_Msg, t_RtkObject* pp_ReceivedMsg);
void edp1_64SendIndicate(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed, u16 vp_Msg, u8 vp_SendCursorAllowed);
void edp1_104SendEchoIndication(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
void edp1_105ForwardKeyInfo(t_RtkObject* pp_Rcv, u8 vp_StrImpact);
void edp1_115StopCurrentEditor(t_RtkObject* pp_Rcv, t_edp_EditorDef* pp_Ed);
// The keypad configuration of an editor (none for the scratch pad).
void edp1_SendKbdConfig(const t_edp_EditorDef* pp_Ed);
