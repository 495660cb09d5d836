// AT customisation process (ATPCTM, process 53, task 15): stands between
// the world and the AT interpreter (52). Unwraps what the interpreter sends,
// passes everything addressed to the interpreter on to it, assembles the
// command lines from the PC, asks the MMI for permission and plays lines
// holding custom commands one command at a time. What other modules may call
// and the messages it receives.
#pragma once

#include "rtke.h"

enum : t_OperationType {
  MAPI_ATPCTM_OUTGOING_MESSAGE_IND = 0x3503,
  MAPI_ATPCTM_CONFIG_ATP_IND = 0x350B,
  MAPI_ATPCTM_COMMAND_END_IND = 0x3513,
  ATPCTM_NEXT_LINE_TIMER = 0x3536,  // ATPCTM's own: the next buffered line
  MAPI_ATPCTM_QUERY_ATP_STATE_REQ = 0x3518,
  MAPI_ATPCTM_QUERY_ATP_STATE_CNF = 0x3519,
  MAPI_ATPCTM_CMD_COMPLETE_REQ = 0x3520,
  MAPI_ATPCTM_SEND_STRING_REQ = 0x3528,
  MAPI_ATPCTM_DEMO_OP_TYPE_IND = 0x3533,
  MAPI_ATPCTM_MAX_OP_TYPE_IND = 0x353B,
};

// The envelope of every message the interpreter sends; the inner message,
// its own header included, starts at byte 16.
typedef struct st_atpctm_MapiOutgoingMsgInd {
  t_MsgHeader s_Header;
  u8 v_TransmitterProcess;
  u8 v_TransmitterInstance;
  u8 v_ReceiverProcess;
  u8 v_ReceiverInstance;
  u16 v_OpType;
  u16 v_Spare;
} t_atpctm_MapiOutgoingMsgInd;
static_assert(sizeof(t_atpctm_MapiOutgoingMsgInd) == 16);
enum : u16 { ATPCTM_ENVELOPE_HEADER = 16 };

typedef struct st_atpctm_MapiConfigAtpInd {
  t_MsgHeader s_Header;
  u8 v_BackSpace;
  u8 v_LF;
  u8 v_CR;
  u8 v_ManTransactionId;
  u8 v_SMSEditMode;
} t_atpctm_MapiConfigAtpInd;
typedef struct st_atpctm_MapiCommandEndInd {
  t_MsgHeader s_Header;
  u8 v_ErrorType;
} t_atpctm_MapiCommandEndInd;
typedef struct st_atpctm_MapiQueryAtpStateCnf {
  t_MsgHeader s_Header;
  u8 v_CurrentState;
} t_atpctm_MapiQueryAtpStateCnf;

// Interpreter configuration mirrored here.
typedef struct st_atpctm_AtpConf {
  u8 v_BackSpace;
  u8 v_CR;
  u8 v_LF;
  u8 v_SMSEditMode;
  u8 v_ManTransactionId;
  u8 v_MMIPermission;
} t_atpctm_AtpConf;
extern t_atpctm_AtpConf s_atpctm_AtpConf;

enum : u16 { ATPCTM_LINE_SIZE = 600, ATPCTM_MAX_CMDS = 32 };
// Command types and actions of an isolated command.
enum : u8 { ATPCTM_CMD_EXT = 5, ATPCTM_CMD_SREG = 8, ATPCTM_CMD_BASIC = 11 };
enum : u8 { ATPCTM_ACT_EXEC = 13, ATPCTM_ACT_SET = 14, ATPCTM_ACT_READ = 15, ATPCTM_ACT_TEST = 16 };
typedef struct st_atpctm_ATCmd {
  u8 v_CmdType;
  u8 v_ActionType;
  u16 v_CmdNumber;
  u16 v_NameStart, v_NameLength, v_ParamStart, v_ParamsLength;
  char* a_CmdName;
  char* a_CmdParams;
} t_atpctm_ATCmd;

// Custom commands (index = v_CmdNumber).
enum : u8 {
  ATPCTM_NO_INTERCEPTION = 0, ATPCTM_PROPRIETARYX = 1, ATPCTM_PROPRIETARYZ = 2, ATPCTM_CHECKSTATE = 3,
  ATPCTM_CALLATP = 4, ATPCTM_MAX_CUSTOM_CMD = 5,
};
extern const char* const CustomCmd[ATPCTM_MAX_CUSTOM_CMD + 1];

// Interception tables.
typedef u8 (*t_atpctm_InterceptFn)(u8* pp_TxProcess, u8* pp_TxInstance, u8* pp_RxProcess, u8* pp_RxInstance,
                                   u16* pp_OpType, t_MsgHeader* pp_Msg, u8* pp_Intercepted,
                                   const t_OperationDescriptor** pp_Next);
typedef struct st_atpctm_MsgInterceptDef {
  u16 v_OpType;
  t_atpctm_InterceptFn p_Function;
} t_atpctm_MsgInterceptDef;
extern const t_atpctm_MsgInterceptDef as_atpctm_OutMsg[];
extern const t_atpctm_MsgInterceptDef as_atpctm_InMsg[];

extern char* p_atpctm_ReceivedCommand;
extern u16 v_atpctm_ReceivedCommandLength;
extern char* p_atpctm_ATCmdString;
extern u16 v_atpctm_ATCmdLength;
extern t_atpctm_ATCmd* p_atpctm_CmdSeq;
extern u8 v_atpctm_CurrentCmd;
extern u8 v_atpctm_InhibitResult;
extern u8 v_atpctm_CallCount;
extern u8 v_atpctm_PermissionWaited;
extern u8 v_atpctm_PermissionToAsk;
// 1 from a line's hand-over to its command end: the lines after it wait.
extern u8 v_atpctm_LineBusy;

void atpctm1_0InitInstance();
// Accumulates the bytes of one serial indication (the line buffer's part);
// true when a complete command was isolated into p_atpctm_ATCmdString.
bool atpctm1_5Accumulate(const u8* pp_Data, u16 vp_Length, bool* pp_Refused);
// Takes the first complete buffered line unless one is running; the rest
// stays buffered.
bool atpctm1_6TakeLine();
// Forgets the buffered input (the PC came or went).
void atpctm1_7EmptyInput();
// Isolates the commands of a line into p_atpctm_CmdSeq; false on a syntax
// error (the list is then released).
bool atpctm1_104IsolateCommands(const char* pp_Line, u16 vp_Length);
void atpctm1_105FreeCmdSeq();

extern const t_OperationDescriptor a_atpctm_Idle[];
extern const t_OperationDescriptor a_atpctm_RunCmd[];
extern const t_OperationDescriptor a_atpctm_Wait[];
extern const t_OperationDescriptor a_atpctm_Nomsg[];

// The network supervisor's class switch (ATPCTM's *PROPRIETARYZ).
enum : t_OperationType { ATPCTM_NET_SWITCH_CLASS_REQ = 0x2C58, ATPCTM_NET_SWITCH_CLASS_CNF = 0x2C59 };
typedef struct st_atpctm_SwitchClassReq {
  t_MsgHeader s_Header;
  u8 v_Broadcasting, v_rfu, a_Filler[2];
  u8 v_RegGprsClass;
  u8 v_PdpActivation;
  u8 a_Spare[2];
} t_atpctm_SwitchClassReq;
static_assert(sizeof(t_atpctm_SwitchClassReq) == 16);
