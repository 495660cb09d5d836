// SIM toolkit process: its state, the data-object decoder, the envelopes
// and the handlers of its state tables.
#pragma once

#include "accessi.h"
#include "sapi.h"
#include "stki.h"

// General Defense module byte and the codes of this process.
enum : u32 {
  STK_GD_UNEXPECTED = 0x6CFF0000,  // | operation type
  STK_GD_ENVELOPE_TAG = 0x6C1E0200,  // | low byte of the operation type
  STK_GD_RESTRICTION_TYPE = 0x6C200300,
  STK_GD_ENVELOPE_ERR = 0x6C051300,  // | tag low nibble << 4 | SW1 low nibble
  STK_GD_DATA_CUT = 0x6C310100,      // SMS-PP response data beyond 128 bytes
  STK_GD_BAD_REQUEST = 0x6C320100,   // | operation type low byte: a request that does not fit
  STK_GD_SS_RESULT = 0x6C330100,     // | length: a SEND SS result longer than its message
};

// Parameter blocks read.
enum : u16 { STK_BLOCK_SETTINGS2 = 0x0F07, STK_BLOCK_SETUP = 0x0700, STK_BLOCK_POLLING = 0x0F53 };
enum : u32 { STK_TEST_STK = 0x00000001, STK_SETUP_CR_BIT = 1u << 22, STK_SETUP_EMPTY_STRING = 1u << 23 };

// SIM file table rows of the toolkit services.
enum : u8 { STK_ROW_PROACTIVE = 71, STK_ROW_PP_DOWNLOAD = 72, STK_ROW_MENU_SELECTION = 73,
            STK_ROW_CALL_CONTROL = 75, STK_ROW_USSD_IN_CC = 76 };

// ---------------------------------------------------------------- flags

typedef struct st_stk_Flags {
  u8 v_Byte0;
  u8 v_Byte1;
  u8 v_Byte2;
  u8 v_TypeOfCommand;
} t_stk_Flags;
// Byte 0.
enum : u8 { STK_CMD_MODIF = 0x08, STK_UCS2_ERROR = 0x04, STK_CR_BIT = 0x02, STK_EMPTY_WITH_DCS = 0x01 };
// Byte 1: filled while a control answer is decoded; the CCP count is 2 bits.
enum : u8 { STK_BC_REPEAT_IND_FOUND = 0x20, STK_TWO_ADDRESS_FOUND = 0x10, STK_CCP_FOUND = 0x0C };
extern t_stk_Flags s_stk_Flags;
inline bool stk_Flag(u8 vp_Mask) { return (s_stk_Flags.v_Byte0 & vp_Mask) != 0; }
inline void stk_SetFlag(u8 vp_Mask, bool vp_On) {
  s_stk_Flags.v_Byte0 = static_cast<u8>(vp_On ? s_stk_Flags.v_Byte0 | vp_Mask : s_stk_Flags.v_Byte0 & ~vp_Mask);
}
inline u8 stk_CcpFound() { return static_cast<u8>((s_stk_Flags.v_Byte1 & STK_CCP_FOUND) >> 2); }
inline void stk_SetCcpFound(u8 vp_Count) {
  s_stk_Flags.v_Byte1 = static_cast<u8>((s_stk_Flags.v_Byte1 & ~STK_CCP_FOUND) | (vp_Count & 3) << 2);
}

// ---------------------------------------------------------------- state

typedef struct st_stk_LocalInfo {
  u16 v_Mcc;
  u16 v_Mnc;
  u16 v_Lac;
  u16 v_CellIdentity;
  u8 v_RegistrationState;
} t_stk_LocalInfo;

// An envelope: its group, its BER-TLV tag and its buffer (byte 0 = the
// size of the BER-TLV that follows).
enum : u16 { STK_ENVELOPE_BUFFER = 264 };
enum : u8 { STK_ENV_GROUP = 2, STK_ENV_CONTENTS = 3 };
typedef struct st_stk_EnvelopesToSend {
  u8 v_EnvGroup;
  u8 v_CurrentEnvCommandTag;
  u16 v_Used;  // bytes of contents written from STK_ENV_CONTENTS
  u8* p_EnvelopeReq;
  st_stk_EnvelopesToSend* p_Next;
} t_stk_EnvelopesToSend;

// Envelope tags.
enum : u8 { STK_ENV_SMS_PP = 0xD1, STK_ENV_CB = 0xD2, STK_ENV_MENU = 0xD3, STK_ENV_CALL_CONTROL = 0xD4,
            STK_ENV_MO_SMS_CONTROL = 0xD5 };
// Simple-TLV tags (without the comprehension-required bit).
enum : u8 {
  STK_TAG_COMMAND_DETAILS = 0x01, STK_TAG_DEVICE_IDS = 0x02, STK_TAG_RESULT = 0x03, STK_TAG_ALPHA_ID = 0x05,
  STK_TAG_ADDRESS = 0x06, STK_TAG_CCP = 0x07, STK_TAG_SUBADDRESS = 0x08, STK_TAG_SS_STRING = 0x09,
  STK_TAG_USSD_STRING = 0x0A, STK_TAG_SMS_TPDU = 0x0B, STK_TAG_CB_PAGE = 0x0C, STK_TAG_ITEM_ID = 0x10,
  STK_TAG_LOCATION = 0x13, STK_TAG_HELP = 0x15, STK_TAG_BC_REPEAT = 0x2A, STK_TAG_CR = 0x80,
};
// Device identities.
enum : u8 { STK_DEV_KEYPAD = 0x01, STK_DEV_SIM = 0x81, STK_DEV_TERMINAL = 0x82, STK_DEV_NETWORK = 0x83 };
// Proactive command types this process knows by name.
enum : u8 { STK_CMD_MORE_TIME = 0x02, STK_CMD_SET_UP_CALL = 0x10 };
// General results of a TERMINAL RESPONSE.
enum : u8 { STK_RESULT_OK = 0x00, STK_RESULT_MODIFIED_BY_CC = 0x05, STK_RESULT_BEYOND_CAPABILITIES = 0x30 };
// Control answer causes to ACC.
enum : u8 { STK_CAUSE_NOT_UNDERSTOOD = 9, STK_CAUSE_NOT_ALLOWED = 11, STK_CAUSE_MODIFIED = 12 };

extern t_stk_LocalInfo s_stk_LocalInformation;
extern u8 v_stk_SimCommandType;
extern t_upv_RcvObject s_stk_RcvObject;
extern const t_OperationDescriptor* p_stk_State;
extern t_upv_CheckRestrictionErr* p_stk_SimControl;
extern t_upv_CheckRestrictionErr* p_stk_SimControlRedial;
extern t_stk_EnvelopesToSend* p_stk_MessageSent;
extern u8 v_stk_CurrentEnvCommandTag;
extern bool v_stk_TrPending;  // a TERMINAL RESPONSE waits for its answer
extern const t_stk_Profile s_stk_TestProfile;

extern const t_OperationDescriptor a_stk_Idle[], a_stk_SIMWait[], a_stk_Common[], a_stk_MmiWait[],
    a_stk_CallWait[], a_stk_ServiceWait[];

typedef const t_OperationDescriptor* t_stk_Handler(t_RtkObject* pp_Object);

// ---------------------------------------------------------------- decoder (stk4dec.cpp)

enum : u8 { STK4_MODE_PROACTIVE = 0, STK4_MODE_CONTROL = 1 };
// General results of the walk.
enum : u8 { STK4_OK = 0, STK4_PARTIAL = 1, STK4_TYPE_NOT_UNDERSTOOD = 0x31, STK4_DATA_NOT_UNDERSTOOD = 0x32,
            STK4_VALUES_MISSING = 0x36 };
// Expected-object rows: the tag without its CR bit (0xFE: a list chosen at
// run time), the mask, and the length range (a composite: its child rows).
enum : u8 { STK4_MANDATORY = 0x80, STK4_COMPOSITE = 0x40, STK4_OPTIONAL = 0x20, STK4_LIST = 0xFE };
typedef struct st_stk4_TagInfo {
  u8 v_Tag;
  u8 v_Mask;
  u8 v_Start;
  u8 v_End;
} t_stk4_TagInfo;
// Rows 202 to 219 of the table (rows below 202 are the per-command lists
// of proactive commands, which nothing here reads).
enum : u8 { STK4_FIRST_ROW = 202, STK4_LAST_ROW = 219, STK4_ROOT_PROACTIVE = 205, STK4_ROOT_CONTROL = 219,
            STK4_NB_PROACTIVE_TYPES = 21, STK4_NEST_LEVELS = 4 };
extern const t_stk4_TagInfo a_stk4_ComponentTagsTable[STK4_LAST_ROW - STK4_FIRST_ROW + 1];
extern const u8 a_stk4_ProactiveTypes[STK4_NB_PROACTIVE_TYPES];
const t_stk4_TagInfo& stk4_Row(u8 vp_Row);

typedef struct st_stk4_DynamicTagInfo {
  u8 v_Offset;
  u8 v_Count;
  u8 v_UnexploredCount;
  u8 v_MinimumCount;
  u8 v_MandatoryCount;
  u8 v_End;
  u16 v_ILength;
  u16 v_OLength;
  u16 v_ULength;
} t_stk4_DynamicTagInfo;

// One walk over a BER-TLV structure (control mode: the answer's response
// data, result byte first, with p_stk_SimControl set).
u8 stk4_1ScanSimCommand(const u8* pp_Data, u16 vp_Length, u8 vp_Mode);

// The TERMINAL RESPONSE to a command of vp_Length bytes into pp_Out (255
// bytes); returns its size.
u16 stk20_6FillTerminalRsp(const u8* pp_Cmd, u16 vp_Length, u8* pp_Out);

// ---------------------------------------------------------------- the MMI's commands (stk21mmi.cpp)

// The commands and answers exchanged with the MMI's toolkit screens.
enum : t_OperationType {
  STK_MMI_COMMAND_RJT = 0x360D, STK_MMI_SETUP_CALL_IND = 0x361B, STK_MMI_SETUP_CALL_RSP = 0x361C,
  STK_MMI_DISPLAY_TEXT_IND = 0x362B, STK_MMI_DISPLAY_TEXT_RSP = 0x362C, STK_MMI_GET_INKEY_IND = 0x3633,
  STK_MMI_GET_INKEY_RSP = 0x3634, STK_MMI_GET_INPUT_IND = 0x3643, STK_MMI_GET_INPUT_RSP = 0x3644,
  STK_MMI_PLAY_TONE_IND = 0x3653, STK_MMI_PLAY_TONE_RSP = 0x3654, STK_MMI_SELECT_ITEM_IND = 0x365B,
  STK_MMI_SELECT_ITEM_RSP = 0x365C, STK_MMI_SETUP_MENU_IND = 0x3663, STK_MMI_SETUP_MENU_RSP = 0x3664,
  STK_MMI_REMOVE_MENU_IND = 0x366B, STK_MMI_REMOVE_MENU_RSP = 0x366C, STK_MMI_IDLE_TEXT_IND = 0x36C3,
  STK_MMI_NOTIFICATION_IND = 0x3613, STK_MMI_NOTIFICATION_RSP = 0x3614, STK_MMI_REFRESH_IND = 0x369B,
  STK_MMI_REFRESH_CNF = 0x3699, STK_MMI_REPORT_RSP = 0x36D4, STK_MMI_SEND_SM_CNF = 0x36D9,
  STK_MMI_SEND_SM_ERR = 0x36DA, STK_MMI_SEND_SS_CNF = 0x36E1, STK_MMI_SEND_SS_ERR = 0x36E2,
  STK_MMI_LAUNCH_BROWSER_IND = 0x7323, STK_MMI_LAUNCH_BROWSER_RSP = 0x7324,
};
// Command types the MMI serves.
enum : u8 { STK_CMD_PLAY_TONE = 0x20, STK_CMD_DISPLAY_TEXT = 0x21, STK_CMD_GET_INKEY = 0x22,
            STK_CMD_GET_INPUT = 0x23, STK_CMD_SELECT_ITEM = 0x24, STK_CMD_SET_UP_MENU = 0x25,
            STK_CMD_IDLE_TEXT = 0x28, STK_CMD_REFRESH = 0x01, STK_CMD_SEND_SS = 0x11, STK_CMD_SEND_USSD = 0x12,
            STK_CMD_SEND_SMS = 0x13, STK_CMD_SEND_DTMF = 0x14, STK_CMD_LAUNCH_BROWSER = 0x15 };
// stk21_1ToMmi: sent to the MMI, not one of its commands, or else the
// general result to answer at once.
enum : u8 { STK21_SENT = 0x00, STK21_NOT_MMI = 0xFF, STK_RESULT_HELP = 0x13, STK_RESULT_ME_UNABLE = 0x20, STK_RESULT_NETWORK_UNABLE = 0x21,
            STK_RESULT_USER_CLEARED = 0x23, STK_RESULT_DATA_NOT_UNDERSTOOD = 0x32,
            STK_RESULT_VALUES_MISSING = 0x36 };
enum : u8 { STK_TAG_DURATION = 0x04, STK_TAG_TEXT = 0x0D, STK_TAG_TONE = 0x0E, STK_TAG_ITEM = 0x0F,
            STK_TAG_RESPONSE_LENGTH = 0x11, STK_TAG_DEFAULT_TEXT = 0x17, STK_TAG_ICON = 0x1E,
            STK_TAG_IMMEDIATE_RESPONSE = 0x2B, STK_TAG_FILE_LIST = 0x12, STK_TAG_DTMF_STRING = 0x2C,
            STK_TAG_URL = 0x31, STK_TAG_BEARER = 0x32, STK_TAG_GATEWAY = 0x33 };
// The cause selects of the MMI's refusals: a general result, a network
// cause, a browser cause.
enum : u8 { STK_RJT_RESULT = 18, STK_RJT_NETWORK = 67, STK_RJT_BROWSER = 178 };

// The command served by the MMI (or the call of a SET UP CALL) and its
// number; the TERMINAL RESPONSE echoes its command details.
typedef struct st_stk_MmiCommand {
  u8 a_Command[256];
  u16 v_Length;
  u8 v_Type, v_Qualifier, v_Number;
  t_upv_PhoneNumber s_Called;
  u8 v_CallId;  // the call of a SET UP CALL (0: none yet)
} t_stk_MmiCommand;
extern t_stk_MmiCommand s_stk_MmiCommand;

// Decodes a proactive command into its indication for the MMI and sends
// it (the item chain of a menu or list kept); the result as above.
u8 stk21_1ToMmi(const u8* pp_Cmd, u16 vp_Length);
// A text string object (DCS, data) as the MMI's text: alphabet and bytes
// into a field of vp_Size; false when it does not fit or the DCS is unknown.
bool stk21_3TextToMmi(const u8* pp_Value, u16 vp_Length, u8* pp_Alphabet, u8* pp_Field, u16 vp_Size);
// An alpha identifier (SIM alpha format) as the MMI's; false when it does
// not fit.
bool stk21_4AlphaToMmi(const u8* pp_Value, u16 vp_Length, t_upv_AlphaId* pp_Alpha);
// The TERMINAL RESPONSE of the kept command: head, result (with its
// additional information when vp_Info is given) and vp_Extra bytes of
// further objects.
void stk21_5Respond(u8 vp_Result, int vp_Info, const u8* pp_Extra = nullptr, u16 vp_Extra = 0);
u16 stk20_17FillHead(const u8* pp_Cmd, u16 vp_Length, u8* pp_Out);
void stk20_15SendTerminalResponse(const u8* pp_Response, u16 vp_Length);
// The state after a command went to the MMI: its answer awaited, or (a
// command the MMI does not answer) the TERMINAL RESPONSE sent at once.
const t_OperationDescriptor* stk21_9Sent();
// Releases the item chain.
void stk21_6FreeItems();

// ---------------------------------------------------------------- services (stk23svc.cpp)

// The objects of a command kept for its service (SMS TPDU and address, SS,
// USSD or DTMF string, the refresh's files), checked when the command came.
typedef struct st_stk_ServiceData {
  u8 a_Pdu[177];  // SEND SMS: length, SC address, TPDU (the SMS supervisor's form)
  u8 v_Dcs;       // SEND USSD: the string's scheme
  u8 v_Alphabet;  // SEND USSD: 0 GSM, 1 8-bit
  char a_Text[162];  // SS string, USSD text or DTMF digits
  u8 v_NbFiles;
  u8 a_IndexId[61];  // REFRESH: the SIM file rows named
  bool v_SsResultAwaited;  // SEND SS confirmed: the network's result follows
} t_stk_ServiceData;
extern t_stk_ServiceData s_stk_Service;
// Checks a notification's or REFRESH's object (the TPDU, SS, USSD or DTMF
// string, the file list; pp_Address the SC address of a SEND SMS, may be
// null) and keeps it: 0 when the service can run, else the general result
// to answer at once.
u8 stk23_1Prepare(u8 vp_Type, u8 vp_Qualifier, const u8* pp_Object, u16 vp_Length, const u8* pp_Address,
                  u16 vp_AddressLength);
// Starts the kept command's service: its state, or the TERMINAL RESPONSE
// sent with the failure and SIMWait.
const t_OperationDescriptor* stk23_2Start();
// The text string object of a USSD answer (DCS and data) into pp_Out; its
// value length (0 when it does not fit).
u16 stk23_3UssdText(const u8* pp_Body, u16 vp_Length, u8* pp_Out, u16 vp_Size);

// ---------------------------------------------------------------- handlers

t_stk_Handler stk1_1StartInitReq, stk1_2SwitchOff, stk20_1SimToolkitInd, stk20_2TerminalResponseCnf,
    stk20_3TerminalResponseErr, stk22_2LocalInfoInd, stk30_7SetUpCallTerminatedReq, stk31_1SmsPPDownload,
    stk31_2CBDownload, stk33_1MenuSelectionReq, stk32_1SimControl, stk30_2SimEnvelopeCnf, stk30_1SimEnvelopeErr,
    stk30_9SmartCardAvailableInfoInd, stk30_10SmartCardAvailableInfoCnf, stk5_9SemEvtDefault, stk5_0Ignore,
    stk21_2MmiAnswer, stk21_7CallConnected, stk21_8CallFailed, stk21_10CallStarted, stk21_11CallCleared,
    stk23_10SmsSent, stk23_11SsAnswer, stk23_12UssdAnswer, stk23_13DtmfSent, stk23_14RefreshAnswer, stk23_15CallEnded,
    stk23_16SsResult;

void stk1_5ActivateDefaultPolling();
void stk5_10ResetPointersAndFlags();
// Releases an envelope with its buffer and clears the pointer.
void stk30_8FreeEnvelope(t_stk_EnvelopesToSend*& rp_Env);
void stk5_11ResetFlags();
// The contents of a control envelope from the control record (false: they
// do not fit), and the BER-TLV tag and length written before them.
bool stk32_2FillSimControl(t_stk_EnvelopesToSend* pp_Env);
void stk30_4FillTagLengthOfBERTLV(t_stk_EnvelopesToSend* pp_Env);
// The control record built from a request (false: no block).
bool stk32_3SaveSimControlParam(const t_upv_CheckRestrictionReq& rp_Req);
// Releases the kept redial copy.
void stk32_7FreeRedial();

// Objects: tag (with the CR bit when v_stk_CrBit), length (0x81 form from
// 128 bytes), value. False when the buffer has no room: nothing written.
bool stk5_1FillTagLengthAndValue(t_stk_EnvelopesToSend* pp_Env, u8 vp_Tag, u16 vp_Length, const u8* pp_Value);
// Device identities (source, the SIM) at pp_Out; returns their size, 4.
u8 stk5_2FillDeviceIdTLV(u8* pp_Out, u8 vp_Source);
u8 stk_Tag(u8 vp_Tag);
void stk_Gd(u32 vp_Code);
