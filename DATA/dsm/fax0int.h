// The fax adaptor's own records and functions: the process (task 3) and
// the per-frame coding it shares with the DSP result interrupt.
#pragma once

#include "dsm0int.h"

// ---------------------------------------------------------------- primitives

enum : t_OperationType {
  FAX_FRH_REQ = 0x500, FAX_FRM_REQ = 0x508, FAX_FRS_REQ = 0x510, FAX_FTH_REQ = 0x518, FAX_FTM_REQ = 0x520,
  FAX_FTS_REQ = 0x528, FAX_T30_DATA_REQ = 0x530, FAX_UP_DATA_END = 0x538, FAX_UP_TCF_END = 0x540,
  FAX_DN_STATUS_REQ = 0x548, FAX_DN_DATA_START = 0x550, FAX_DN_DATA_END = 0x558, FAX_MSG_REC_REQ = 0x568,
  FAX_SEND_DATA_REQ = 0x570,
};
// Timers (identity 5 << 16 | operation type).
enum : t_OperationType {
  FAX_RND_TRIP_TIMER = 0x512, FAX_MSG_TRA_TIMER = 0x513, FAX_MTC_CONNECT_TIMER = 0x57E, FAX_FTH_TIMER = 0x586,
  FAX_FTM_TIMER = 0x58E,
};

// FAX_T30_MAX bounds a frame in the collecting buffer, in both frame messages and in the downlink
// decoder's block. FAX_CMD_READ must not exceed it, because fax1_0DoProcessing reads commands and
// frames into one array of FAX_T30_MAX octets.
enum : u8 { FAX_T30_MAX = 98, FAX_CMD_READ = 30, FAX_TCF_DRAIN = 150 };
enum : u16 { FAX_TCF_BUFFER = 2048 };
enum : u8 { DLE = 0x10, ETX = 0x03 };

// The body is sent from v_Param on, so v_Param must stay the first field behind s_Header.
// v_FinalCmd is true for a command closed by a carriage return and false for one closed by ';'.
typedef struct st_fax_AtDataReq {
  t_MsgHeader s_Header;
  u8 v_Param;
  bool v_FinalCmd;
} t_fax_AtDataReq;
typedef struct st_fax_T30DataReq {
  t_MsgHeader s_Header;
  u8 a_Data[FAX_T30_MAX];
  u8 v_Length;
} t_fax_T30DataReq;
// The length stands before the frame so that the sender can cut the message behind the last used
// octet: a 5-octet frame travels as a body of 6. Read no more than v_Length octets of v_HdlcFrame.
typedef struct st_fax_DnStatusReq {
  t_MsgHeader s_Header;
  u8 v_Length;
  u8 v_HdlcFrame[FAX_T30_MAX];
} t_fax_DnStatusReq;
typedef struct st_fax_OpenCnf {
  t_MsgHeader s_Header;
  u8 v_ResultCnf;
} t_fax_OpenCnf;
typedef struct st_fax_ModifyInd {
  t_MsgHeader s_Header;
  u8 v_Channel;
} t_fax_ModifyInd;

// ---------------------------------------------------------------- records

enum t_fax_DnDataEnable : u8 { FAX_DATA_ENABLE = 0, FAX_TCF_ENABLE = 1, FAX_DISABLE = 2 };
enum t_fax_RadioRate : u8 { FAX_9600_BPS = 0, FAX_4800_BPS = 1, FAX_2400_BPS = 2 };
enum t_fax_State : u8 {
  FAX_SYNC = 0, FAX_STATUS = 1, FAX_FLAG = 2, FAX_MSG_REC = 3, FAX_MSG_TRA = 4, FAX_USER_DATA = 5,
};
enum t_fax_UpMsgType : u8 {
  FAX_UP_SYNC = 0, FAX_UP_STATUS = 1, FAX_UP_MSG_REC = 2, FAX_UP_MSG_TRA = 3, FAX_UP_DATA = 4, FAX_UP_TCF = 5,
};
enum t_fax_UpMsgFlag : u8 { FAX_UP_FINAL = 0, FAX_UP_NOT_FINAL = 1, FAX_UP_DATA_WAIT = 2, FAX_UP_DATA_OK = 3 };
// Taken from the low three bits of octet 1 of a received radio frame, so 6 and 7 can arrive as
// well; fax10_01Dn reports those.
enum t_fax_DnMsgType : u8 {
  FAX_DN_SYNC = 0, FAX_DN_STATUS = 1, FAX_DN_MSG_REC = 2, FAX_DN_MSG_TRA = 3, FAX_DN_DATA = 4, FAX_DN_NO_BYTE = 5,
};
// Serves as the index into ka_Responses, so the order here and there must agree.
enum t_fax_ResponseCode : u8 {
  FAX_OK_RESPONSE = 0, FAX_CONNECT_RESPONSE = 1, FAX_NO_CARRIER_RESPONSE = 2, FAX_ERROR_RESPONSE = 3,
  FAX_FCERROR_RESPONSE = 4,
};
enum t_fax_AtType : u8 { FAX_AT = 0, FAX_T30 = 1 };
// Two parsers share this numbering: fax1_1AtCmd runs from FAX_WAIT_A to FAX_WAIT_ETX, fax1_2T30
// from FAX_WAIT_FF to FAX_WAIT_DLE_2.
enum : u8 {
  FAX_WAIT_A = 3, FAX_WAIT_T, FAX_WAIT_PLUS, FAX_WAIT_F, FAX_WAIT_R_OR_T, FAX_FR_CMD, FAX_FT_CMD, FAX_WAIT_EQUAL,
  FAX_WAIT_PARAM, FAX_WAIT_ETX, FAX_WAIT_FF, FAX_WAIT_DLE_1, FAX_WAIT_DLE_2, FAX_PARSE_LAST = FAX_WAIT_DLE_2,
};
// The order H, M, S within each group matters: the parser adds 1 or 2 to FAX_FRH or FAX_FTH, so
// +FTM becomes 21 + 1 = 22.
enum : u8 { FAX_FRH = 18, FAX_FRM, FAX_FRS, FAX_FTH, FAX_FTM, FAX_FTS };
enum : u8 { FAX_SYNC_FRAME = 0, FAX_STATUS_FRAME = 1 };

typedef struct st_fax_Timer {
  u16 v_Value;  // ms
  bool v_Flag;
  bool v_Launch;
} t_fax_Timer;

// Once linked, the message and its p_Data belong to the queue, and fax9_11NextMsg releases both.
// p_Data must therefore be null or a block of its own from RtkGetMemory.
typedef struct st_fax_UpMsg {
  st_fax_UpMsg* p_UpMsgNext;
  u8* p_Data;     // status messages: the frame and its check sequence
  u8* p_DataPtr;  // next octet to code
  u16 v_Length;   // octets still to code, or frames still to send
  u16 v_Count;
  u8 v_Type;
  u8 v_Flag;
  u8 v_BytePosition;  // in the 8-octet sync-word cycle
} t_fax_UpMsg;

typedef struct st_fax_DnStatusStore {
  st_fax_DnStatusStore* p_DnStatusMsgNext;
  u8* p_HdlcFrame;
  u8 v_Length;
} t_fax_DnStatusStore;

typedef struct st_fax_UpHdlc {
  u16 v_Word;
  u8 a_HdlcByte[5];
  u8 v_HdlcWr, v_HdlcRd;
  u8 v_OneCount;
  u8 v_WordOffset;
  u8 v_Index;
  bool v_EndHdlc;
  u8 v_NbPreambleBytes;
} t_fax_UpHdlc;

// The bit decoder's state, kept from one radio frame to the next because octets and HDLC frames
// may straddle them. p_HdlcFrame is owned here until fax10_03DnStatusSend or fax10_09HdlcInit
// releases it; p_HdlcFramePtr points behind the last octet stored.
typedef struct st_fax_DnHdlc {
  u8* p_HdlcFrame;
  u8* p_HdlcFramePtr;
  u16 v_Word;
  u8 v_HdlcCount;
  u8 v_OneCount;
  u8 v_WordIndex;
  bool v_FlagFound;
} t_fax_DnHdlc;

typedef struct st_fax_UpData {
  u8 v_AddDle;
  u8 v_LastByte;
  u8 v_InsSyncFrame;
  // Latched at the first FAX_DN_MSG_TRA frame, so that a run of them gives one FAX_SEND_DATA_REQ;
  // a frame of another type clears it.
  bool v_MsgRecAck;
  u8 v_Index;
} t_fax_UpData;

typedef struct st_fax_DnData {
  u8 v_LastByte;
} t_fax_DnData;

typedef struct st_fax_MsgSync {
  u8 v_FrameType;
} t_fax_MsgSync;

// The downlink tests p_fax alone and then uses p_DnHdlc, p_UpData and p_DnData, so these must be
// in place before p_fax is set.
typedef struct st_fax {
  t_fax_UpMsg *p_UpMsgWr, *p_UpMsgRd;
  t_fax_DnStatusStore *p_DnStatusMsgWr, *p_DnStatusMsgRd;
  t_fax_UpHdlc* p_UpHdlc;
  t_fax_DnHdlc* p_DnHdlc;
  t_fax_UpData* p_UpData;
  t_fax_DnData* p_DnData;
  t_fax_MsgSync* p_MsgSync;
  // p_WrTcf is an octet offset into p_fax_DownlinkTCFBuffer, not a pointer.
  u32 p_RdTcf, p_WrTcf;
  // Running check register: fax11_02FcsCalculation carries on from it, so it has to be back at
  // 0xFFFF before a new frame is summed.
  u16 v_FcsWord;
  u8 a_InputDataBuffer[48];
  u8 v_RadioState;
  u8 v_DnDataEnable;
  t_fax_Timer s_RndTripTimer, s_MsgTraTimer, s_FthTimer, s_FtmTimer;
  u8 v_RadioRate;
  u8 v_TcfRecTimeOut;
  u8 v_NbInputDataBytes;
  bool v_DnStatusFinalFlag;
  bool v_UpStatusDcsDetect;
  bool v_UpStatusFinalFlag;
  bool v_7200UserRate;
  // The downlink decodes one status octet out of this many; 0 is treated as 1.
  u8 v_SpeedFactor;
  u8 v_DcsSpeedField;
  u8 v_Origination;
  u8 v_CMMParam;
  u8 v_NewUserRate;
  bool v_Connect;
  u8 v_SADn;
  u8 v_TcfRecSubState : 4;
  u8 v_MsgTraSubState : 2;
  u8 v_TcfTraSubState : 3;
  u8 v_CMMPending : 3;
  u8 v_BcsTraSubState : 3;
} t_fax;

extern t_fax* p_fax;
extern u8 v_fax_State, v_fax_AtParsingState, v_fax_T30ParsingState, v_fax_CmdParam, v_fax_CmdType;
extern u8 v_fax_T30Indice;
extern u8 a_fax_T30Msg[FAX_T30_MAX];
extern u8* p_fax_DownlinkTCFBuffer;

// Constant tables.
extern const u8 a_fax_DleEtx[2];
extern const u8 FAX_REVERSE[256];
extern const u8 a_fax_SyncWord[8];
extern const u8 a_fax_TxBufferLength[3];
extern const u16 a_fax_Mask[16];

enum : u32 {
  FAX_GD_STATE = 0x79010001u, FAX_GD_AT_STATE = 0x79010101u, FAX_GD_T30_STATE = 0x79010201u,
  FAX_GD_LONG_FRAME = 0x79010202u, FAX_GD_CMD = 0x79010401u, FAX_GD_UNEXPECTED = 0x79020401u,
  FAX_GD_FRH_SUB = 0x79030301u, FAX_GD_TCFTRA_PROCESS = 0x79050101u, FAX_GD_TCFTRA_FRM = 0x79050202u,
  FAX_GD_TCFTRA_END = 0x79050301u, FAX_GD_TCFTRA_START = 0x79050401u, FAX_GD_TCFREC_END = 0x79060101u,
  FAX_GD_TCFREC_FTM = 0x79060201u, FAX_GD_TCFREC_PROCESS = 0x79060501u, FAX_GD_INPUT = 0x79091401u,
  // The five values above FAX_GD_DN_STATE, up to 0x790A0106, are reported by fax10_01Dn too and
  // must stay free.
  FAX_GD_DN_STATE = 0x790A0101u, FAX_GD_RESPONSE = 0x790B0101u, FAX_GD_START_TIMER = 0x790B0401u,
  FAX_GD_STOP_TIMER = 0x790B0701u, FAX_GD_RATE = 0x79120101u, FAX_GD_ORIGIN = 0x79120102u,
  FAX_GD_MODIFY_ORIGIN = 0x79120501u, FAX_GD_MODIFY_PENDING = 0x79120502u,
};

// Commands and frames from the PC (process side).
void fax1_0DoProcessing();
void fax1_1AtCmd(const u8* pp_Octets, u16 vp_Count);
void fax1_2T30(const u8* pp_Octets, u16 vp_Count);
// Results and helpers shared by both sides.
void fax11_01AtResponse(u8 vp_Code);
// Every octet for the PC goes through here, with interrupts masked, so
// the process and the interrupt never write the buffer at once.
void fax11_08Write(const u8* pp_Octets, u16 vp_Count);
void fax11_02FcsCalculation(const u8* pp_Octets, u16 vp_Count);
bool fax11_03FcsCheck();
void fax11_04StartTimer(t_OperationType vp_Timer);
void fax11_07StopTimer(t_OperationType vp_Timer);
bool fax11_05CheckDataCarrier(u8 vp_Param);
void fax_Report(u8 vp_Level, u32 vp_Code);
void fax_SendSelf(t_OperationType vp_Op, const void* pp_Body = nullptr, u16 vp_Len = 0);
void fax_SendDsm(t_OperationType vp_Op, const void* pp_Body = nullptr, u16 vp_Len = 0);

// Queues.
t_fax_UpMsg* fax2_01NewMsg(u8 vp_Type, u8 vp_Flag, u16 vp_Length);
// Takes ownership of the message even when p_fax is null; it is then released at once.
void fax2_05LinkUpList(t_fax_UpMsg* pp_Msg);
void fax9_11NextMsg();
void fax2_06FlushDnStatus();
void fax2_07FlushUp();

// Uplink coding (interrupt side) and its resets.
void fax9_01Up();
void fax9_10UpInit();
void fax9_12HdlcInit();
void fax9_13MsgInit();
void fax9_19DataInit();
void fax9_23SendFiveSync();
// Downlink decoding (interrupt side) and its resets.
void fax10_01Dn();
void fax10_09HdlcInit();
void fax10_15DataInit();
void fax10_16DnInit();
// Doubles every DLE of the octets into pp_Out (room for 2 × count).
u16 fax10_17AddTransp(const u8* pp_In, u16 vp_Count, u8* pp_Out);

// Process.
extern const t_OperationDescriptor s_fax_Idle[];
extern const t_OperationDescriptor s_fax_BcsTra[];
extern const t_OperationDescriptor s_fax_BcsRec[];
extern const t_OperationDescriptor s_fax_TcfTra[];
extern const t_OperationDescriptor s_fax_TcfRec[];
extern const t_OperationDescriptor s_fax_MsgTra[];
extern const t_OperationDescriptor s_fax_MsgRec[];
void fax3_04SendHdlcFrame(const u8* pp_Frame, u8 vp_Length);
void fax3_09DcsFrameAnalyse(const u8* pp_Fcf, u8 vp_Left);
void fax12_03Release();
