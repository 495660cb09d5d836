// Data services manager (process DSM, 29, task 11) with the radio link
// protocol (process RLP, 4, task 3) and the L2R relay: what the protocol
// stack, the serial side and the DSP interface call of them, and the
// messages they receive.
#pragma once

#include "rtkproc.h"

// ---------------------------------------------------------------- records

enum t_dsm_ServiceType : u8 { DSM_SERVICE_FAX = 0, DSM_SERVICE_RLP = 1, DSM_SERVICE_DATA = 2, DSM_SERVICE_NONE = 0xFF };
enum : u8 { DSM_UR_300_BPS = 1, DSM_UR_1200_BPS = 2, DSM_UR_2400_BPS = 3, DSM_UR_4800_BPS = 4, DSM_UR_9600_BPS = 5 };
enum : u8 { DSM_CE_TRANSPARENT = 0, DSM_CE_NON_TRANSPARENT = 1 };
enum : u8 { DSM_ITC_SPEECH = 0, DSM_ITC_UDI_DATA = 1, DSM_ITC_PLMN_DATA = 2, DSM_ITC_FAX = 3, DSM_ITC_ALTERNATE = 7 };
enum : u8 { DSM_RCR_FR = 0, DSM_RCR_HR = 1 };
enum : u8 { DSM_ONE_STOP_BIT = 0, DSM_TWO_STOP_BITS = 1 };
enum : u8 { DSM_SEVEN_DATA_BITS = 0, DSM_EIGHT_DATA_BITS = 1 };
enum : u8 { DSM_ODD_PARITY = 0, DSM_EVEN_PARITY = 2, DSM_NO_PARITY = 3, DSM_0_PARITY = 4, DSM_1_PARITY = 5 };
enum : u8 { DSM_MOC = 0, DSM_MTC = 1 };

// The service of a data call (8 bytes: the body of FAX_OPEN_REQ).
typedef struct st_dsm_Service {
  u8 v_UserRate, v_CE, v_ITC, v_RCR, v_NSB, v_NDB, v_Parity, v_Origination;
} t_dsm_Service;
static_assert(sizeof(t_dsm_Service) == 8);

enum : u8 { DSM_XID_CMD = 0, DSM_XID_RSP = 1, DSM_XID_CONTENTION = 2 };
// T1 and T2 in units of 10 ms.
typedef struct st_dsm_XidParameters {
  u8 v_Type, v_Version, v_IWFToMS, v_MSToIWF, v_T1, v_N2, v_T2;
} t_dsm_XidParameters;

// V.24 line status: 0 is on; v_X set: the other side must stop sending.
typedef struct st_dsm_StatusParam {
  u8 v_SA, v_SB, v_X, v_BreakLen;
} t_dsm_StatusParam;

// 1 when the SIM is a test card (set by the AT interpreter).
extern u8 v_dsm_TestSimCard;
// The radio side may exchange frames (read in the DSP result interrupt).
extern bool v_dsm_Initialised;
extern bool v_dsm_RlpInReset;
// The data-configuration word written for the DSP interface at set-up.
extern u16 v_dsm_DataConfig;

// ---------------------------------------------------------------- direct calls

// Pauses the rate adaption (or the L2R uplink) of a connected data call.
void dsm1_03PauseReq();
// Resumes what dsm1_03PauseReq paused.
void dsm1_04ResumeReq();
// Whether the data side accepts a channel (its channel-type octet) and a
// channel mode; non-zero is yes.
u8 dsm1_05ModifyReq(u8 vp_ChannelType, u8 vp_ChannelMode);
enum : u8 { DSM_CHANNEL_MODE_9600 = 3, DSM_CHANNEL_MODE_4800 = 11, DSM_CHANNEL_MODE_2400 = 19 };
// Configures the data path for a data call's bearer capability (length,
// contents) before the data service is opened.
void dsm1_21ConfigureDsp(const u8* pp_BearerCapability);

enum : u32 { DSM_DATA_BUFFER_BYTES = 50 };
extern u8 DSM_DATA_TX_BUFFER[DSM_DATA_BUFFER_BYTES];  // uplink data the DSP reads
extern u8 DSM_DATA_RX_BUFFER[DSM_DATA_BUFFER_BYTES];  // downlink data the DSP writes

// On the DSP's uplink event: the next uplink block of an active data call.
void dsm4_01UplinkData();
// On the DSP's downlink event: the received block to the data call.
void dsm4_02DownlinkData();

// The serial side of a data call: data towards the terminal (DN) and from
// it (UP), and the V.24 status.
enum t_dsm_BufferType : u8 { DSM_BUFFER_TYPE_UP = 0, DSM_BUFFER_TYPE_DN = 1 };
// Copies up to vp_BytesToCopy bytes out of the buffer, stopping at a break;
// the count copied (0 without a connection context).
u16 dsm3_01ReadData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType);
// Copies the bytes into the buffer; the count taken (one octet of the ring
// always stays free).
u16 dsm3_02WriteData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType);
// Zero-copy access: commits the previous reservation, then reserves up to
// vp_Count contiguous octets; their start in *pp_Ptr, the count returned.
u16 dsm3_03ReadDataPtr(u8** pp_Ptr, u16 vp_Count, t_dsm_BufferType v_BufferType);
u16 dsm3_04WriteDataPtr(u8** pp_Ptr, u16 vp_Count, t_dsm_BufferType v_BufferType);
// Empties a buffer and drops its breaks.
void dsm3_07ClearData(t_dsm_BufferType v_BufferType);
// Octets held.
u16 dsm3_08ReadDataSize(t_dsm_BufferType v_BufferType);
// The status towards the terminal; none without a connection context.
t_dsm_StatusParam* dsm5_01ReadFlow();
// The terminal side's status; a break length marks a break at the uplink
// buffer's write position.
void dsm5_02WriteFlow(t_dsm_StatusParam* pp_Status);
// The status towards the network; none without a connection context.
t_dsm_StatusParam* dsm5_03RdFlow();
// The network's status; a break length marks a break at the downlink
// buffer's write position.
void dsm5_04WrFlow(const t_dsm_StatusParam* pp_Status);
// True when a status change for the terminal is waiting.
bool dsm5_08ReadFlowPending();

// ---------------------------------------------------------------- messages

enum : t_OperationType {
  MOBI_DSM_OPEN_REQ = 0x1D00,
  MOBI_DSM_OPEN_CNF = 0x1D01,
  MOBI_DSM_CLOSE_REQ = 0x1D08,
  MOBI_DSM_CLOSE_CNF = 0x1D09,
  MOBI_DSM_PAUSE_REQ = 0x1D10,
  MOBI_DSM_RESUME_REQ = 0x1D18,
  MOBI_DSM_MODIFY_REQ = 0x1D20,
  MOBI_DSM_MODIFY_CNF = 0x1D21,
  MOBI_DSM_MODIFY_IND = 0x1D23,
  MOBI_DSM_STATUS_REQ = 0x1D28,
  MOBI_DSM_REGISTER_REQ = 0x1D30,
  MOBI_DSM_CONNECT_IND = 0x1D3B,
  MOBI_DSM_DISCONNECT_IND = 0x1D43,
  MOBI_DSM_TRANSPARENT_OPEN_REQ = 0x1D49,
};
enum t_dsm_ResultCnf : u8 { DSM_RESULT_ERROR = 0, DSM_RESULT_OK = 1, DSM_RESULT_NEGATIVE = 2 };
enum t_dsm_CloseReq : u8 { DSM_CLOSE_PROTOCOL = 0, DSM_CLOSE_ALL = 1 };
enum : u8 { RLP_DISCONNECT = 0, FAX_DISCONNECT = 1 };

// MOBI_DSM_OPEN_REQ: octet 0 the transaction identifier, the bearer
// capability's length at octet 3 and its contents after it.
enum : u16 { DSM_OPEN_REQ_BC_OFFSET = 3 };
typedef struct st_dsm_OpenCnf {
  t_MsgHeader s_Header;
  u8 v_TransactionId, v_Result;
} t_dsm_OpenCnf;
typedef struct st_dsm_CloseReqMsg {
  t_MsgHeader s_Header;
  u8 v_TransactionId, v_CloseReq;
} t_dsm_CloseReqMsg;
typedef t_dsm_OpenCnf t_dsm_CloseCnf;
typedef struct st_dsm_ModifyInd {
  t_MsgHeader s_Header;
  u8 v_ChannelMode;
} t_dsm_ModifyInd;
typedef struct st_dsm_DisconnectInd {
  t_MsgHeader s_Header;
  u8 v_Cause;
} t_dsm_DisconnectInd;
typedef struct st_dsm_TransparentOpenReq {
  t_MsgHeader s_Header;
  u8 v_Result;
} t_dsm_TransparentOpenReq;

// The radio-link-protocol parameters of +CRLP (type DSM_STATUS_CRLP); a
// value out of its range is not taken.
enum : u8 { DSM_STATUS_CRLP = 0 };
typedef struct st_dsm_StatusReq {
  t_MsgHeader s_Header;
  t_dsm_XidParameters s_Xid;
  u8 v_StatusType;
} t_dsm_StatusReq;

// Registration of the serial side: how it is told that data or a status
// change waits for it, at most every v_TimeOut ms.
enum : u8 { DSM_REGISTER_EVENT = 0, DSM_REGISTER_FUNCTION = 1, DSM_REGISTER_MESSAGE = 2 };
typedef struct st_dsm_RegisterReq {
  t_MsgHeader s_Header;
  void (*p_Function)();
  u16 v_TimeOut;
  u8 v_RegisterType;
  u8 v_TaskId;  // the process whose task gets the event
  u8 v_EventNumber;
} t_dsm_RegisterReq;

// ---------------------------------------------------------------- radio link protocol

enum : t_OperationType {
  RLP_ACTIV_REQ = 0x400, RLP_INACTIV_REQ = 0x408, RLP_OPEN_REQ = 0x410, RLP_OPEN_CNF = 0x411,
  RLP_CLOSE_REQ = 0x418, RLP_XID_REQ = 0x420, RLP_XID_IND = 0x423, RLP_ERROR_IND = 0x42B,
  RLP_CONN_REQ = 0x430, RLP_CONN_CNF = 0x431, RLP_CONN_IND = 0x433, RLP_CONN_RSP = 0x434,
  RLP_DISC_REQ = 0x438, RLP_DISC_CNF = 0x439, RLP_DISC_IND = 0x43B, RLP_RESET_REQ = 0x440,
  RLP_RESET_CNF = 0x441, RLP_RESET_IND = 0x443, RLP_RESET_RSP = 0x444, RLP_UI_IND = 0x44B,
  RLP_DATA_IND = 0x453,
};
typedef struct st_rlp_XidMsg {
  t_MsgHeader s_Header;
  t_dsm_XidParameters s_Xid;
} t_rlp_XidMsg;
typedef struct st_rlp_ResultMsg {
  t_MsgHeader s_Header;
  u8 v_Result;
} t_rlp_ResultMsg;
enum : u8 { RLP_INFO_BYTES = 25, RLP_FRAME_BYTES = 27 };
typedef struct st_rlp_FrameMsg {
  t_MsgHeader s_Header;
  u8 a_Frame[RLP_FRAME_BYTES];  // header (2 octets) and information field
} t_rlp_FrameMsg;

// The fax adaptor's primitives the manager uses.
enum : t_OperationType {
  FAX_PROCESS_REQ = 0x560, FAX_OPEN_REQ = 0x5A0, FAX_OPEN_CNF = 0x5A1, FAX_CLOSE_REQ = 0x5A8,
  FAX_DISCONNECT_IND = 0x5B3, FAX_MODIFY_IND = 0x5BB,
};

// Process start-up: the instances and their initial states.
void dsm0_01Init();
void rlp0_01Init();
void fax0_01Init();
extern const t_OperationDescriptor s_dsm_Close[];
extern const t_OperationDescriptor s_rlp_Close[];
extern const t_OperationDescriptor s_fax_Close[];

// ---------------------------------------------------------------- fax adaptor

// The data manager's hooks of a fax call, once per radio frame: the next
// uplink frame into DSM_DATA_TX_BUFFER, the frame in DSM_DATA_RX_BUFFER.
void fax9_01Up();
void fax10_01Dn();
// A channel mode change (DSM_CHANNEL_MODE_...) of an open fax call; false
// for another mode or without a fax call.
bool fax12_05Modify(u8 vp_ChannelMode);
