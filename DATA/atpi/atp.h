// AT command interpreter (ATP_PS, process 52, task 15): command lines from
// the PC through ATPCTM, the parser, the command table and its dispatch,
// final results and errors, the transmit buffer for long answers, command
// and data mode, and the connection handshake with the MMI. Every message it
// sends leaves wrapped for ATPCTM (atp5_351SendOutgoingMsg). What other
// modules may call and the messages it receives.
#pragma once

#include <initializer_list>

#include "atpctm.h"
#include "mis.h"
#include "rtke.h"

// ---- Messages with the MMI ---------------------------------------------------
enum : t_OperationType {
  MAPI_ATP_CONNECT_IND = 0x3403,
  MAPI_ATP_CONNECT_RSP = 0x3404,
  MAPI_ATP_CONNECT_RJT = 0x3405,
  MAPI_ATP_DISCONNECT_IND = 0x340B,
  MAPI_ATP_DISCONNECT_RSP = 0x340C,
  MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND = 0x3413,
  MAPI_ATP_SWITCH_OFF_REQ = 0x3420,
  MAPI_ATP_SWITCH_OFF_CNF = 0x3421,
  MAPI_ATP_PROT_SWITCH_IND = 0x3433,
  MAPI_ATP_PROT_SWITCH_RSP = 0x3434,
  MAPI_ATP_COM_INFO_IND = 0x343B,
  MAPI_ATP_COM_NOINFO_IND = 0x3443,
  MAPI_ATP_COM_START_IND = 0x344B,
  MAPI_ATP_COM_STOP_IND = 0x3453,
  MAPI_ATP_KILL_COM_REQ = 0x3458,
  MAPI_ATP_KILL_COM_CNF = 0x3459,
  MAPI_ATP_GET_PERMISSION_IND = 0x3463,
  MAPI_ATP_GET_PERMISSION_RSP = 0x3464,
  MAPI_ATP_BYTE_COUNT_IND = 0x346B,
  APPI_KVRPL_SYNC_IND = 0x7CF3,  // the PC reads or changes the stores
};

// Timers (started in ATPCTM's name: 53 << 16 | operation type).
enum : t_OperationType {
  ATP_CMD_ABORT_TIMER = 0x3506,
  ATP_RING_TIMER = 0x350E,
  ATP_COMPLETION_TIMER = 0x3516,
  ATP_CONNECT_DISCONNECT_TIMER = 0x351E,
  ATP_S1_RESET_TIMER = 0x3526,
  ATP_BYTE_COUNT_TIMER = 0x352E,
};
enum : u32 {
  ATP_CMD_ABORT_TICKS = 14,
  ATP_RING_TICKS = 542,
  ATP_CONNECT_DISCONNECT_TICKS = 542,
  ATP_S1_RESET_TICKS = 867,
  ATP_BYTE_COUNT_TICKS = 109,
};

typedef struct st_atp_MediumInd {  // connect indication
  t_MsgHeader s_Header;
  u8 v_Medium;
} t_atp_MediumInd;
typedef struct st_atp_CauseMsg {  // connect reject
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_atp_CauseMsg;
typedef struct st_atp_DisconnectInd {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_Medium;
} t_atp_DisconnectInd;
typedef struct st_atp_GetPermissionInd {
  t_MsgHeader s_Header;
  u8 v_EventDescription;
  u8 a_Spare[3];
} t_atp_GetPermissionInd;
static_assert(sizeof(t_atp_GetPermissionInd) == 12);
typedef struct st_atp_GetPermissionRsp {
  t_MsgHeader s_Header;
  u8 v_InhibitActions;
} t_atp_GetPermissionRsp;
typedef struct st_atp_KillComReq {
  t_MsgHeader s_Header;
  u8 v_ComId;
  u8 v_KillType;
} t_atp_KillComReq;

// A connection of the PC: identifier (a call, or cid + 15), type (0 data
// call, 1 fax call, 2 GPRS), counter type, number or APN.
enum : u8 { ATP_COM_INFO_SIZE = 161, ATP_GPRS_COM_ID = 15 };
typedef struct st_atp_MapiComInfoInd {
  t_MsgHeader s_Header;
  u8 v_ComId;
  u8 v_ComType;
  u8 v_CounterType;
  char a_ComInfo[ATP_COM_INFO_SIZE];
} t_atp_MapiComInfoInd;
static_assert(sizeof(t_atp_MapiComInfoInd) == 172);
// MAPI_ATP_COM_START_IND, _COM_NOINFO_IND, _COM_STOP_IND, _KILL_COM_CNF.
typedef struct st_atp_MapiComIdInd {
  t_MsgHeader s_Header;
  u8 v_ComId;
  u8 a_Spare[3];
} t_atp_MapiComIdInd;
static_assert(sizeof(t_atp_MapiComIdInd) == 12);
// MAPI_ATP_BYTE_COUNT_IND: the counts of the dial-up session.
typedef struct st_atp_MapiByteCountInd {
  t_MsgHeader s_Header;
  u32 v_RxByteCounter;
  u32 v_TxByteCounter;
} t_atp_MapiByteCountInd;
static_assert(sizeof(t_atp_MapiByteCountInd) == 16);
// A voice or emergency call dialled by the PC, for the MMI to place.
typedef struct st_atp_ExternSpeechOutgoingCallInd {
  t_MsgHeader s_Header;
  char a_PhoneNumber[163];
  u8 v_Medium;
} t_atp_ExternSpeechOutgoingCallInd;
static_assert(sizeof(t_atp_ExternSpeechOutgoingCallInd) == 172);

// ---- Messages from ATPCTM ----------------------------------------------------
// A complete command line, laid out as a MIS data indication.
typedef t_mis_DataInd t_atpctm_MapiCmdCompleteReq;
typedef struct st_atpctm_MapiSendStringReq {  // also ATPCTM's own continuation
  t_MsgHeader s_Header;
  u16 v_Length;
  u8 v_ErrorType;
  u8 v_Spare;
} t_atpctm_MapiSendStringReq, t_atpctm_MapiNextCmdReq;
static_assert(sizeof(t_atpctm_MapiSendStringReq) == 12);

// ---- Command line ------------------------------------------------------------
enum : u16 {
  ATP_LINE_SIZE = 1000,
  ATP_SMS_SIZE = 2000,
  ATP_RESULT_SIZE = 2000,
  ATP_TX_SIZE = 1280,  // a page of five file lines
  ATP_MAX_DATA = 1999,
};
// Names up to nine characters (KEYCHKOFF) and their NUL.
enum : u8 { ATP_MAX_PARAM = 30, ATP_NAME_SIZE = 10 };

// Final result codes (index of the result text table).
enum : u8 {
  ATP_OK = 0, ATP_CONNECT = 1, ATP_RING = 2, ATP_NO_CARRIER = 3, ATP_ERROR = 4, ATP_CONNECT_1200 = 5,
  ATP_NO_DIALTONE = 6, ATP_BUSY = 7, ATP_NO_ANSWER = 8, ATP_CONNECT_2400 = 10, ATP_CONNECT_4800 = 11,
  ATP_CONNECT_9600 = 12, ATP_CONNECT_19200 = 13, ATP_CARRIER_2400 = 16, ATP_CARRIER_4800 = 17,
  ATP_CARRIER_9600 = 18, ATP_NO_RESULT_HELD = 19, ATP_CARRIER_BY_RATE = 20, ATP_NO_FINAL_RESULT = 21,
  ATP_NB_RESULTS = 19,
};
// Error kinds.
enum : u8 { ATP_ERR_PLAIN = 0, ATP_ERR_CME = 1, ATP_ERR_CMS = 2, ATP_ERR_CIEV = 3 };
// v_atp_ReturnState.
enum : u8 {
  ATP_RET_DONE = 0, ATP_RET_SPV_WAIT = 1, ATP_RET_STOP_LINE = 2, ATP_RET_BLOCKED = 3, ATP_RET_SENT = 4,
  ATP_RET_DATA = 5,  // the handler sent CONNECT itself: data state
};
// Command kinds (the table's supported-kind bits).
enum : u8 { ATP_KIND_TEST = 1, ATP_KIND_SET = 2, ATP_KIND_READ = 4 };
// Parameter types.
enum : u8 { ATP_PARAM_BARE = 1, ATP_PARAM_STRING = 3 };
// Restriction classes against the MMI's inhibit mask.
enum : u8 { ATP_CLASS_OTHER = 4, ATP_CLASS_GPRS = 8, ATP_CLASS_GPRS_DIAL = 16 };

typedef struct st_atp_ParamList {
  u8 v_ParamLength;
  u8 v_ParamType;
  char* p_Param;
} t_atp_ParamList;

typedef struct st_atp_CurrentCommandInfo {
  u8 v_ExtendedCmd;
  u8 v_CommandType;
  u8 v_CurrentCommand;
  u8 v_NumberOfParam;
  char a_Command[ATP_NAME_SIZE];
  t_atp_ParamList a_ParamList[ATP_MAX_PARAM];
} t_atp_CurrentCommandInfo;
extern t_atp_CurrentCommandInfo s_atp_CurrentCommandInfo;

typedef struct st_atp_SupportedParamList {
  u8 v_SetOption;  // 0 none, 1 optional, 2 mandatory
  u8 v_CharacterSet;
  u8 Dummy;
  u8 v_MaxLength;
} t_atp_SupportedParamList;
enum : u8 { ATP_PARAM_NONE = 0, ATP_PARAM_OPTIONAL = 1, ATP_PARAM_MANDATORY = 2 };

typedef struct st_atp_CommandList {
  const char* p_Command;
  u8 v_MaxParameters;
  u8 v_SupportedTypes;
  u16 v_FunctionIndex;
  t_atp_SupportedParamList a_SupportedParam[ATP_MAX_PARAM];
} t_atp_CommandList;

typedef u8 (*t_atp_Handler)();
typedef struct st_atp_Function {
  t_atp_Handler ar_Function[3];  // set/execute, test, read
} t_atp_Function;

// The command rows (a_atp_CommandList) are in atpcmdtab.h.
enum : u8 { ATP_NB_COMMANDS = 160 };
extern const t_atp_Function as_atp_Function[];
extern const u8 a_atp_GPRSAllowedCommands[];

// Result texts and numbers, verbose +CME texts.
extern const char* const p_atp_ResultList[ATP_NB_RESULTS];
extern const u8 a_atp_ResultNumber[ATP_NB_RESULTS];
enum : u8 { ATP_NB_CME_TEXTS = 151 };
extern const char* const p_atp_CMEErrorParam[ATP_NB_CME_TEXTS];

// ---- Interpreter variables ---------------------------------------------------
typedef struct st_atp_RcvObject {
  u8 v_ManTransactionId;  // 255 = no connection
  u8 v_Medium;
  u16 v_RemotePacketSize;
} t_atp_RcvObject;
enum : u8 { ATP_NO_TRANSACTION = 255 };

typedef struct st_atp_Flags {
  u8 v_SemicolonFound;
  u8 v_ATFound;
  u8 v_ACharFound;
  u8 v_DisconnectionType;
  u8 v_ClirSelect;  // 0, 161 "i", 162 "I"
} t_atp_Flags;
enum : u8 { ATP_CLIR_INVOKE = 161, ATP_CLIR_SUPPRESS = 162 };

typedef struct st_atp_TxBuffer {
  u8* p_Buffer;
  u8* p_Read;
  u8* p_Write;
  u16 v_Length;
} t_atp_TxBuffer;

extern t_atp_RcvObject s_atp_RcvObject;
extern t_atp_Flags s_atp_Flags;
extern t_atp_TxBuffer s_atp_TxBuffer;
extern char* p_atp_ReceivedCommand;
extern u16 v_atp_LengthReceivedCommand;
extern char* p_LastCmd;
extern char a_atp_Result[ATP_RESULT_SIZE];
extern u8 v_atp_ReturnState, v_atp_Result, v_atp_ErrorType;
extern u16 v_atp_AddInfo;
extern u8 v_atp_ResultCode, v_atp_RspType;
extern const t_OperationDescriptor* p_atp_StateAfterOverflow;
extern u8 v_atp_GetSMSMsg;
extern u8 v_atp_AskMmiPermission;
extern u8 v_atp_MapiConnectionTimerStatus;
extern u8 v_atp_SwitchProto;
extern u8 v_atp_autobauding;
extern u8 v_atp_InhibitAbort;
extern u8 gv_atp_SIMCheckFlag;
extern u8 gv_atp_FileUpDownCheck, gv_atp_FileListDownCheck;
extern u8 v_atp_CallIdStatus, v_atp_CurrentCallStatus, v_atp_BearerRate, v_atp_CallType;
extern u8 v_atp_PdpOpen;
extern u8 v_atp_MtCallAwait;
extern u8 v_atp_SmsCommand;  // row of the SMS command whose text is entered

// ---- Settings (parameter section 17) -----------------------------------------
enum : u16 {
  ATP_BLOCK_BITS = 0x1101,
  ATP_BLOCK_BITS2 = 0x1102,
  ATP_BLOCK_PROFILE = 0x110D,
  ATP_BLOCK_S0 = 0x110E,
  ATP_BLOCK_PROFILE0 = 0x1116,  // profile 1 follows
  ATP_BLOCK_SCA = 0x1118,
  ATP_BLOCK_IDENTITY = 0x0100,    // bytes 8 to 14: the IMEI
  ATP_BLOCK_PRODUCTION = 0x1701,  // bytes 0 to 3: the production checksum
};
// A stored profile: the profile word, then S0, S1, S3, S4, S5, S7, S8, S10.
enum : u8 { ATP_PROFILE_SIZE = 12, ATP_SCA_SIZE = 12 };
// S-registers of the current profile, in block order.
enum : u8 { ATP_S0, ATP_S1, ATP_S3, ATP_S4, ATP_S5, ATP_S7, ATP_S8, ATP_S10, ATP_NB_SREG };
// Profile bits (block 0x110d).
enum : u8 {
  ATP_BIT_ECHO = 31, ATP_BIT_QUIET = 30, ATP_BIT_VERBOSE = 29, ATP_SHIFT_X = 26, ATP_SHIFT_DTR = 24,
  ATP_BIT_DCD = 23, ATP_SHIFT_DCE_BY_DTE = 21, ATP_SHIFT_DTE_BY_DCE = 19, ATP_SHIFT_FLOW = 16, ATP_SHIFT_FCLASS = 15,
};
// Flow control towards MIS: status select 3, none or hardware.
enum : u8 { ATP_MIS_SELECT_FLOW_CONTROL = 3, ATP_FLOW_NONE = 14, ATP_FLOW_HARDWARE = 16 };
// Bits of block 0x1101 and 0x1102.
enum : u8 { ATP_SHIFT_CMEE = 7, ATP_SHIFT_CREG = 5, ATP_SHIFT_CMER_IND = 14, ATP_SHIFT_CMER_MODE = 11,
            ATP_BIT_CMGF = 9, ATP_SHIFT_CHARSET = 6 };

u32 atp_GetField(u16 vp_Block, u8 vp_Shift, u8 vp_Bits);
void atp_SetField(u16 vp_Block, u8 vp_Shift, u8 vp_Bits, u32 vp_Value);
u8 atp_SReg(u8 vp_Index);
void atp_SetSReg(u8 vp_Index, u8 vp_Value);
inline u8 atp_S3() { return atp_SReg(ATP_S3); }
inline u8 atp_S4() { return atp_SReg(ATP_S4); }
inline u8 atp_S5() { return atp_SReg(ATP_S5); }

// ---- Calls ---------------------------------------------------------------------
void atp1_100InitInstance();
void atp1_101SetDefaultRegistersValue(bool vp_WithServiceCentre);
void atp1_102SendResult(u8 vp_ResultCode, u8 vp_RspType);
void atp1_108SwitchMode(u8 vp_Mode);
void atp1_153MisDatatoSendReq(u16 vp_Length);
void atp1_168SendMapiAtpGetPermissionInd(u8 vp_EventDescription, void* pp_Msg);
u16 atp1_116ExtractCMEError(u8 vp_CauseSelect, u8 vp_Cause);
u16 atp1_117ExtractCMSError(u8 vp_CauseSelect, u8 vp_Cause);
void atp1_170SendConfig();
// Hands the settings changed since the last call to the parameter store.
void atp1_171SaveSettings();
// Inverts the data-facilities bit of the setup block and saves it: 1 now
// on, 0 now off, -1 without the block.
s32 atp1_155ToggleDataManagement();
// The transmit buffer's read function that MIS calls.
u16 atp1_154ReadTxBuffer(u16 vp_Max, u8* pp_ControlByte, u8* pp_Data);
void atp3_200SendDataReq(u16 vp_Length);
// Sends a message through ATPCTM; the inner message is released.
void atp5_351SendOutgoingMsg(u8 vp_TxProcess, u8 vp_TxInstance, u8 vp_RxProcess, u8 vp_RxInstance,
                             t_OperationType vp_Op, t_MsgHeader* pp_Msg);
// Builds and sends a message of vp_Length bytes from 53 to vp_To.
void atp5_350Send(u8 vp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length);

// Parser.
u8 atp2_1ParseLine(u8 vp_InhibitActions);
u8 atp2_7CharUppercase(u8 vp_Char);
u8 atp2_8RemoveSpace(const char* pp);
bool atp2_11CheckIfPhoneNumber(const char* pp_String, u16 vp_Length);
u8 atp2_12CheckCommandRestrictions(u8 vp_InhibitActions, u8 vp_Result);
void atp4_0FreeStructure();
bool atp4_2StoreParameter(const char* pp_Param, u16 vp_Length, bool vp_WithRemovingLeadingZero, u8 vp_ParamType);
bool atp4_103IsDigit(u8 vp_Char);
bool atp4_104IsPhonenum(u8 vp_Char);
u8 atp4_102CheckCharacterSet(const char* pp_Parameter);

// Table and dispatch.
u8 atp4_100FindCommand(const char* pp_Name);
// True when the name has a row, whether or not it is open before the SIM.
bool atp4_110CommandExists(const char* pp_Name);
u8 atp4_3TreatCommand();
u8 atp4_101VerifyParameter(u8 vp_Row);

// State tables.
extern const t_OperationDescriptor a_atp_Init[];
extern const t_OperationDescriptor a_atp_Idle[];
extern const t_OperationDescriptor a_atp_SpvWait[];
extern const t_OperationDescriptor a_atp_Blocked[];
extern const t_OperationDescriptor a_atp_Overflow[];
extern const t_OperationDescriptor a_atp_Data[];
extern const t_OperationDescriptor a_atp_Obex[];
// Code of a state for the state query (6 for Obex).
u8 atp1_StateCode(const t_OperationDescriptor* pp_State);

// Reports (module 0x74).
enum : u32 {
  ATP_GD_TX_OVERFLOW = 0x74019700,  // | current command
  ATP_GD_PACKET_SIZE = 0x7403C800,  // | current command
  ATP_GD_UNEXPECTED = 0x74000100,
  ATP_GD_SHORT_MSG = 0x74000200,
  ATP_GD_CHARSET = 0x74018E00,  // +CSCS value without a format
};

// ---- Character sets (+CSCS) -------------------------------------------------------
enum : u8 { ATP_NB_CHARSETS = 1 };
extern const char* const a_atp_CharSet[ATP_NB_CHARSETS];
// Purposes of a PC text.
enum : u8 { ATP_PURPOSE_SMS = 39, ATP_PURPOSE_PHONEBOOK = 42 };
// The conversion format of the +CSCS setting.
u8 atp1_142GetUpvCharSet();
// A phone text to the PC's character set at pp_Out, at most vp_Room bytes
// with its NUL; alphabet 2: a length byte (characters) then UCS2, else a
// NUL-ended text in that format (255 the PC's, 0 GSM). Returns the NUL's
// position; a text that does not fit is cut there and v_atp_ResultCut set.
char* atp1_134CharSetConvertMEtoTE(char* pp_Out, const u8* pp_Text, u8 vp_Alphabet, u16 vp_Room);
// vp_Length characters of PC text to the phone's codes at pp_Out (at most
// vp_Room bytes with the NUL); *pp_Format the result's format. 0, or 4
// when the result does not fit or cannot be converted (nothing stored).
u8 atp1_135CharSetConvertTEtoME(u8* pp_Out, u8* pp_Format, const u8* pp_Text, u16 vp_Length, u8 vp_Purpose,
                                u16 vp_Room);

// ---- Responses in a_atp_Result -------------------------------------------------------
// Positions are offsets in a_atp_Result; each function returns the position
// after what it wrote. Writing stops before the buffer's last byte and sets
// v_atp_ResultCut; the sending functions then answer 4 (ERROR).
extern u8 v_atp_ResultCut;
// One character, or a NUL-ended text, at pos.
u16 atp3_PutChar(u16 pos, char c);
u16 atp3_PutText(u16 pos, const char* pp_Text);
u16 atp3_214FillExtendedCmdResult(u16 pos);
u16 atp3_218FillCmdResult(u16 pos);
u16 atp3_201IntegerToAscii(u32 vp_Value, u16 pos);
u16 atp3_211FillIntegerAndComa(u32 vp_Value, u16 pos);
u16 atp3_207FillIntegerList(u16 pos, std::initializer_list<u32> vp_Values);
// "-" between the values when vp_Comma is 0: (0-2).
u16 atp3_203FillBracketedList(u8 vp_Comma, u16 pos, std::initializer_list<u32> vp_Values);
u16 atp3_216FillParameterList(u16 pos, u32 vp_From, u32 vp_To);
// A quoted phone text in the PC's character set (alphabet as atp1_134).
u16 atp3_212ConvertMEToTE(u16 pos, const u8* pp_Text, u8 vp_Alphabet);
u16 atp3_213ConvertMEToTEWithComa(u16 pos, const u8* pp_Text, u8 vp_Alphabet);
void atp3_215AddCRLF(u16* pp_Pos);
u16 atp5_115FormatString(u8 vp_Digits, u32 vp_Value, u16 pos);
// The header and the values, sent with no line end.
u8 atp3_202FillSendListOfParameters(std::initializer_list<u32> vp_Values);
// S3 S4 at vp_End and everything before it sent.
u8 atp3_231CrlfSendString(u16 vp_End);
