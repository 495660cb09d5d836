// Trace: the transport of trace frames to the UART, the trace process
// (PROCESS_TD_SC) with its control table, the kernel's trace hooks, the
// application records and the trace flags.
#pragma once

#include "rtkproc.h"

// ---- Transport ------------------------------------------------------------

enum : u32 {
  TRA_RING_SIZE = 8192,
  TRA_RING_USED = 8190,    // TraceMaxIndex
  TRA_BATCH_MAX = 1024,    // bytes of records in one transfer
  TRA_RX_AREA = 1024,      // message area of the receive path
  TRA_SEQ_MODULUS = 65025, // two base-255 digits
};
enum : u8 {
  TRA_STATE_FILLING = 10,
  TRA_STATE_READY = 0xAA,
  TRA_STATE_SENT = 0xFF,
  TRA_STATE_WRAP = 0,
  TRA_FRAME_TYPE = 2,
  TRA_IORB_MODE = 0x24,  // with the restart bit
};
enum : u32 { TRA_ERR_RX_DROPPED = 0x010707FF, TRA_ERR_UNKNOWN_REQUEST = 0x01030200 };

typedef struct st_kidTraLostData {
  u32 ulFirstFn;
  u32 ulLastFn;
  s32 ulNrOfLostMsg;
  s32 ulSizeLost;
} t_kidTraLostData;

extern u8 CIRCULAR_BUFFER_Base[TRA_RING_SIZE];
extern u8* pTraceBufferBase;
extern u32 TraceWriteIndex;
extern u32 TraceReadIndex;
extern u16 usKidTra02_MsgSeq;  // the number the next closed record takes
extern t_kidTraLostData tTraLostMsg;
extern u16 vLostMsgSeqNo;
extern u8 vIorbBusy;
extern u32 vLengthCheck;
extern u8 kidTraceEnable;     // trace output enabled, from the parameter store
extern u8 v_E2pInitialised;   // the parameters have been loaded

void kidTra00_Init();
u16 kidTra01_GetMsgSeq();  // 0: frames built outside the ring
// Reserves a record for vp_Length data bytes; null when refused or lost.
void* kidTra01_AllocateBuffer(u16 vp_Length);
// Appends vp_Length bytes; a chunk that would pass the reserved length is
// not copied. Always false.
bool kidTra01_FillBuffer(void* pp_Element, const u8* pp_Data, s32 vp_Length);
// Closes the record: sequence number, checksum, ready; starts sending when
// the line is idle.
void kidTra01_ExecuteBuffer(void* pp_Element);
u8 kidTra01_InitCRC(const u8* pp_Data, u32 vp_Length);
void kidTra01_Copy(void* pp_Element, const u8* pp_Data, s32 vp_Length);
void kidTra01_PlaceCRC(void* pp_Element);
// Sends what lies between the read and write indexes by polling.
void kidTra07_EmergencyFlush();
u32 kidTra07_GetTime();  // frame number of layer 1's time record
void kidTra07_ForbidSleep();
void kidTra07_AllowSleep();
void kidTra07_FlushL1Buffers();
u8* tra7_GetBufferBase();
u32 tra7_GetBufferSize();

// ---- Trace process ----------------------------------------------------------

enum : t_OperationType {
  TRA_SYS_ON_REQ = 0x3B00,
  TRA_SELECT_EVENT_REQ = 0x3B08,
  TRA_SYS_OFF_REQ = 0x3B10,
  TRA_OFF_REQ = 0x3B18,
  TRA_SAVE_REQ = 0x3B20,
  TRA_CONF_INIT_REQ = 0x3B28,
  TRA_APPL_ON_REQ = 0x3B30,
  TRA_APPL_OFF_REQ = 0x3B38,
  TRA_SATURATION_IND = 0x3B4B,
  TRA_SYS_SEND_TO_PC = 0x3B50,
  TRA_APPL_SEND_TO_PC_OP = 0x3B58,
  TRA_TIMEOUT_SEND_TO_PC = 0x3B68,
  TRA_SEND_FRAME_TO_PC_REQ = 0x3B78,
  TRA_SYS_APPL_ON_REQ = 0x3B88,
  TRA_VERSION_REQ = 0x3B90,
  TRA_VERSION_RSP = 0x3B98,
  TRA_GLOBALVAR_CFG = 0x3BA0,
  TRA_GLOBALVAR_ENABLE = 0x3BA8,
  TRA_GLOBALVAR_DISABLE = 0x3BB0,
  TRA_TARG_CONFIG = 0x3BC0,
  TRA_START_PROC_TRACE = 0x3BC8,
  TRA_END_PROC_TRACE = 0x3BD0,
  TRA_IS_PROC_TRACE = 0x3BD8,
};

enum : u8 {
  TRA_TCT_ENTRIES = 129,
  TRA_EVENTS = 5,
  TRA_HISTORY = 64,
  TRA_TARG_CONFIG_BYTES = 104,
  TRA_PROC_ADDRESSES = 31,
};
enum : u16 { TRA_TEXT_BUFFER = 1000 };

// v_Flags.
enum : u8 {
  TRA_RX_LEVEL = 0x03,
  TRA_TX_LEVEL = 0x0C,
  TRA_APPL_ON = 0x10,
  TRA_PROC_ON = 0x20,
  TRA_EXCLUDE_LISTED = 0x40,
  TRA_ALL_OPERATIONS = 0x80,
};

typedef struct st_TCTEntry {
  u8 v_Flags;
  u8 v_MaxInputLengthSys;
  u8 v_MaxOutputLengthSys;   // units of 4 bytes
  u8 v_MaxOutputLengthAppl;  // units of 4 bytes; 0: no cut
  u16 a_SystemEventList[TRA_EVENTS];
} t_TCTEntry;
extern t_TCTEntry a_tra0_TCTList[TRA_TCT_ENTRIES];
extern bool gv_StartTransaction;
extern char tra1_trace_buffer[TRA_TEXT_BUFFER + 1];
extern char szTheTargetSWVersion[52];
extern u8 v_tra_AutomaticStart;
// The trace parameter block (104 bytes), set by whoever loads the
// parameters; without it the configuration sent carries zeros.
extern const u8* p_tra_TraceParam;
extern u8 v_tra5_ProcTraceState;
extern u8 v_tra5_ProcTraceBusy;

// Bodies of the PC's requests, after the 8-byte header (big-endian words).
// TRA_SYS_ON_REQ: process, flags, input length, output length.
// TRA_SELECT_EVENT_REQ: process, type, then up to five operations (u16).
// TRA_SYS_OFF_REQ, TRA_APPL_OFF_REQ: process.
// TRA_APPL_ON_REQ: process, output length.
// TRA_SYS_APPL_ON_REQ: {sys flags, input, output, appl output} per process.
// TRA_START_PROC_TRACE: one process number per byte.
enum : u8 { TRA_SYS_APPL_ENTRY = 4 };

void tra12_0InitTraceModule();
void tra12_3InitForAllProcesses();
// Clears the table: every v_Flags 0x80, the rest 0.
void tra0_ClearTable();
// Packs the table into 64 bytes (even process in the high nibble) and back.
void tra6_2TCT2EEPROM(u8* pp_Packed);
void tra6_3EEPROM2TCT(const u8* pp_Packed);
bool tra0_11IsTraceRequired(u8 vp_Process, u16 vp_Operation);
bool tra0_15ProtocolSystemTraceFilter(u16 vp_Operation, u8 vp_Process);
void tra0_12SendTargetConfig();

// The kernel's dispatch hooks and the application records.
void tra0_7TraceSysP1(st_RtkObject* pp_Object);
void tra0_6TraceSysP2(st_MsgHeader* pp_Message);
// An application trace record of a process: a code and vp_Size bytes; code
// 255 with a text traces the text up to its first 0x04 or zero byte.
void tra1_2TraceApplOutput(u8 vp_Process, u8 vp_Instance, u8 vp_Code, u8* pp_String, s16 vp_Size, void* pp_Data);
void tra1_3trace(u8 vp_Process, const char* pp_Format, ...) __attribute__((format(printf, 2, 3)));
u8 IsTraceEnable();

extern const t_OperationDescriptor s_tra_INIT[];
