// Medium interface switch (MIS, process 19, task 8): joins application
// objects (AT commands, trace, factory test, the link object, short-range
// kinds) to serial medium drivers (SL3 on UART0 or UART1, DSL on UART0)
// through a table of six ports. Follows DTR for the AT port, detects the
// "+++" escape, switches the AT port between command mode, circuit-switched
// data and PPP, passes flow control both ways and carries factory-test
// kernel messages between the PC and the processes. What other modules may
// call and the messages it receives.
#pragma once

#include "dsl.h"
#include "dsm.h"
#include "rtkcore.h"
#include "rtkproc.h"
#include "sl3.h"

// Applications' requests and the switch's answers (the port number is the
// transaction identity).
enum : t_OperationType {
  MOBI_MIS_CONNECT_REQ = 0x1300,
  MOBI_MIS_CONNECT_CNF = 0x1301,
  MOBI_MIS_CONNECT_ERR = 0x1302,
  MOBI_MIS_CONNECT_IND = 0x1303,
  MOBI_MIS_CONNECT_RSP = 0x1304,
  MOBI_MIS_CONNECT_RJT = 0x1305,
  MOBI_MIS_DISCONNECT_REQ = 0x1308,
  MOBI_MIS_DISCONNECT_CNF = 0x1309,
  MOBI_MIS_DISCONNECT_IND = 0x130B,
  MOBI_MIS_DEVICE_CONNECTED_IND = 0x1313,
  MOBI_MIS_DATA_REQ = 0x1318,
  MOBI_MIS_DATA_IND = 0x131B,
  MOBI_MIS_DATA_TO_SEND_REQ = 0x1320,
  MOBI_MIS_DATA_TO_SEND_CNF = 0x1321,
  MOBI_MIS_STATUS_REQ = 0x1328,
  MOBI_MIS_STATUS_IND = 0x132B,
  MOBI_MIS_ACTIVATE_REQ = 0x1330,
  MOBI_MIS_ACTIVATE_CNF = 0x1331,
  MOBI_MIS_ACTIVATE_ERR = 0x1332,
  MOBI_MIS_DESACTIVATE_REQ = 0x1338,
  MOBI_MIS_DESACTIVATE_CNF = 0x1339,
  MOBI_MIS_DESACTIVATE_ERR = 0x133A,
  MOBI_MIS_GET_CURRENT_MEDIUM_REQ = 0x1340,
  MOBI_MIS_GET_CURRENT_MEDIUM_CNF = 0x1341,
  MOBI_MIS_SWITCH_UART_REQ = 0x1348,
  MOBI_MIS_SWITCH_UART_CNF = 0x1349,
  MOBI_MIS_SWITCH_UART_ERR = 0x134A,
  MOBI_MIS_FREEZE_REQ = 0x1358,
  MOBI_MIS_FREEZE_CNF = 0x1359,
  MOBI_MIS_UNFREEZE_REQ = 0x1360,
  MOBI_MIS_UNFREEZE_CNF = 0x1361,
  MOBI_MIS_CONFIG_REQ = 0x1368,
  MOBI_MIS_DISCOVER_REQ = 0x1370,
  MOBI_MIS_DISCOVER_CNF = 0x1371,
  MOBI_MIS_SET_PUSH_PROFILE_REQ = 0x1390,
  MOBI_MIS_SET_PUSH_PROFILE_CNF = 0x1391,
  MOBI_MIS_CHANGE_SECURITY_MODE_REQ = 0x13D0,
  MOBI_MIS_CHANGE_SECURITY_MODE_CNF = 0x13D1,
  MOBI_MIS_CHANGE_SECURITY_MODE_ERR = 0x13D2,
  MOBI_MIS_MEDIUM_MANAGER_INIT_REQ = 0x64A0,
  MOBI_MIS_MEDIUM_MANAGER_INIT_CNF = 0x64A1,
};
// The drivers' messages that only the switch meets (the others: sl3.h, dsl.h).
enum : t_OperationType {
  MOBI_DRV_CONNECT_IND = 0x6403,
  MOBI_DRV_CONNECT_RSP = 0x6404,
  MOBI_DRV_DISCONNECT_IND = 0x640B,
  MOBI_DRV_CONFIG_REQ = 0x6420,
  MOBI_DRV_CONFIG_CNF = 0x6421,
  MOBI_DRV_CONFIG_ERR = 0x6422,
  MOBI_DRV_FREEZE_REQ = 0x6440,
  MOBI_DRV_FREEZE_CNF = 0x6441,
  MOBI_DRV_UNFREEZE_REQ = 0x6448,
  MOBI_DRV_UNFREEZE_CNF = 0x6449,
  MOBI_DRV_CHANGE_SECURITY_MODE_CNF = 0x6479,
  MOBI_DRV_CHANGE_SECURITY_MODE_ERR = 0x647A,
  MOBI_DRV_INIT_REQ = 0x13D8,
  MOBI_DRV_INIT_CNF = 0x13D9,
  MOBI_DRV_DEINIT_CNF = 0x13E1,
  TRA_ERR_SEND_TO_PC = 0x3B60,
};
enum : u16 { MIS_TIMER_ESCAPE = 0x6496, MIS_TIMER_REMOTE = 0x649E, MIS_TIMER_START = 0x64A6 };

enum : u8 { MIS_NB_PORTS = 6, MIS_NO_PORT = 0xFF, MIS_FREE_OBJECT = 254, MIS_NO_PROCESS = 255 };
enum : u8 { MIS_NO_DRIVER = 129 };
// Object types.
enum : u8 {
  MIS_OBJ_LINK = 0, MIS_OBJ_AT = 1, MIS_OBJ_TRACE = 4, MIS_OBJ_TAT = 6, MIS_OBJ_DATA = 7,
  MIS_OBJ_BT8 = 8, MIS_OBJ_BT_AT = 9, MIS_OBJ_BT10 = 10, MIS_NB_OBJECTS = 11,
};
enum t_mis_SelectedMedium : u8 { MIS_SL3 = 0, MIS_DSL = 1, MIS_BT = 2, MIS_NO_PROTOCOL = 3 };
enum t_mis_Uart : u8 { MIS_UART0 = 0, MIS_UART1 = 1, MIS_NO_UART = 2 };
enum t_mis_AT_Mode : u8 { MIS_MODE_CSD = 0, MIS_MODE_COMMAND = 1, MIS_MODE_PPP = 2 };
enum : u8 { MIS_CONNECTED = 0, MIS_NOT_CONNECTED = 1 };
// Active medium: none, or the DTR-connected serial medium.
enum : u8 { MIS_MEDIUM_SERIAL = 1, MIS_MEDIUM_NONE = 3 };
enum : u16 { MIS_AT_PACKET_SIZE = 170, MIS_MAX_FETCH = 0xFF00 };
// Status selects and values.
enum : u8 {
  MIS_SELECT_FLOW = 0, MIS_SELECT_ESCAPE = 1, MIS_SELECT_MODE = 2, MIS_SELECT_LINE4 = 4, MIS_SELECT_LINE5 = 5,
  MIS_SELECT_MMI = 7,
  MIS_MODE_COMMAND_VALUE = 10, MIS_MODE_CSD_VALUE = 11, MIS_MODE_PPP_VALUE = 12,
  MIS_OVERFLOW_START = 20, MIS_OVERFLOW_END = 21, MIS_ESCAPE_DTR = 22, MIS_ESCAPE_PLUS = 23,
};
// Error causes {select, value}.
enum : u8 {
  MIS_CAUSE_SELECT_GENERAL = 0, MIS_CAUSE_SELECT_SERVICE = 4,
  MIS_CAUSE_NO_PORT = 2, MIS_CAUSE_NOT_CONNECTED = 3, MIS_CAUSE_DRIVER_REFUSED = 8, MIS_CAUSE_NO_DEVICE = 11,
  MIS_CAUSE_NOT_AVAILABLE = 15,
};
// User event of task 8: DSM has data.
enum : u8 { MIS_EVT_DSM = 4 };
// Control byte of the data requests towards a driver.
enum : u8 { MIS_CTRL_DCD = 0x01, MIS_CTRL_RTS = 0x02 };

// Reports (module 0x48).
enum : u32 {
  MIS_ERR_INIT_CNF = 0x48060300,
  MIS_ERR_INIT_DEFAULT = 0x48060400,
  MIS_ERR_ACTIVATE_SERIAL = 0x48010001,
  MIS_ERR_DESACTIVATE_SERIAL = 0x48010100,
  MIS_ERR_CONNECT_TAT = 0x48010301,
  MIS_ERR_DATA_NOT_CONNECTED = 0x48010702,
  MIS_ERR_DATA_REFUSED = 0x48010704,
  MIS_ERR_TO_SEND_EARLY = 0x48010800,
  MIS_ERR_TO_SEND_TOO_MANY = 0x48010801,
  MIS_ERR_DRV_NO_PORT = 0x48020002,        // OR handler number << 8
  MIS_ERR_PC_MESSAGE = 0x48020703,         // a factory-test frame that is no kernel message
  MIS_ERR_PC_RECEIVER = 0x48020704,        // a factory-test message for no hosted process
  MIS_ERR_PORT_RANGE = 0x48010001,         // OR handler number << 8 (blocking)
};

typedef u16 (*t_mis_CallBack)(u16 vp_Max, u8* pp_ControlByte, u8* pp_Data);

typedef struct st_mis_PortComEnv {
  t_mis_CallBack ptr_Function;
  u16 v_RemainingLength;
  u16 v_PacketSize;
  u8 v_ConnectionState;
  u8 v_ObjectType;
  t_mis_SelectedMedium v_Protocol;
  t_mis_Uart v_Uart;
  u8 v_AppliProcess, v_DriverProcess;
  u8 v_AppliInstance, v_DriverInstance;
  bool v_Overflow;
  t_mis_AT_Mode v_AT_Mode;
  bool v_DsmRegistered;
  u8 v_ChannelNb;
} t_mis_PortComEnv;
extern t_mis_PortComEnv a_PortComEnv[MIS_NB_PORTS];

// What a new port of an object type gets.
typedef struct st_mis_ObjectDesc {
  t_mis_SelectedMedium v_Protocol;
  t_mis_Uart v_Uart;
  u8 v_AppliProcess, v_DriverProcess;
} t_mis_ObjectDesc;
extern const t_mis_ObjectDesc a_mis_ObjectTable[MIS_NB_OBJECTS];
extern const u8 a_mis_ObjectConvList[2][2];

extern u8 v_mis_ActiveMedium;
extern bool v_mis_MediumInit;
extern u8 v_mis_RemoteService;
extern u16 v_mis_RemoteDeviceTimeout;
extern u8 v_mis_PlusState;
extern u8 v_mis_StateAutobaud;
extern u8 v_mis_FreezeStatus, v_mis_UnFreezeStatus, v_mis_FreezeProcess;
extern u8 v_mis_PushProfileIndex;
extern u8 v_mis_PhoneBookSendAllState;
extern u8 v_mis_From_Uart_Switch;
extern bool vl_TraChangeUart;

// ---- Records -----------------------------------------------------------------

typedef struct st_mis_ConnectReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u32 v_RemoteDeviceAddress;
  u8 a_RemoteDeviceAddress[6];
} t_mis_ConnectReq;
// Connect indication and confirmation.
typedef struct st_mis_ConnectInd {
  t_MsgHeader s_Header;
  u8 v_ManTransactionId;
  u8 v_ObjectType;
  u16 v_PacketSize;
  u8 a_DeviceInfo[60];
} t_mis_ConnectInd, t_mis_ConnectCnf;
// The _ERR answers: the request's object (or port) and a cause.
typedef struct st_mis_Err {
  t_MsgHeader s_Header;
  u8 v_Object;
  u8 v_Select;
  u8 v_Value;
} t_mis_Err;
// Requests and answers that carry only the port.
typedef struct st_mis_Port {
  t_MsgHeader s_Header;
  u8 v_ManTransactionId;
} t_mis_Port;
// Data request and indication: the data follow the 16-byte record.
typedef struct st_mis_DataReq {
  t_MsgHeader s_Header;
  u8 v_ManTransactionId;
  u8 v_ControlByte;
  u16 v_Length;
  u8 v_ChannelNb;
  u8 v_Unused1;
  u16 v_Unused2;
} t_mis_DataReq, t_mis_DataInd;
static_assert(sizeof(t_mis_DataReq) == sizeof(t_drv_DataReq));
typedef struct st_mis_DataToSendReq {
  t_MsgHeader s_Header;
  u8 v_ManTransactionId;
  u16 v_Length;
  t_mis_CallBack p_ReadFunctionToCall;
} t_mis_DataToSendReq;
typedef struct st_mis_StatusReq {
  t_MsgHeader s_Header;
  u8 v_ManTransactionId;
  u8 v_StatusSelect;
  u8 v_StatusValue;
} t_mis_StatusReq, t_mis_StatusInd, t_mis_ConfigReq;
typedef struct st_mis_DeviceConnectedInd {
  t_MsgHeader s_Header;
  u8 v_Protocol;
  u8 v_RemoteService;
  u8 a_DeviceInfo[60];
} t_mis_DeviceConnectedInd;
typedef struct st_mis_ActivateReq {
  t_MsgHeader s_Header;
  u8 v_Medium;
  u8 v_RemoteService;
  u16 v_Timeout;
} t_mis_ActivateReq;
// The short-range medium's activation and deactivation answers.
typedef struct st_mis_ActivateCnf {
  t_MsgHeader s_Header;
  u8 v_Medium;
} t_mis_ActivateCnf, t_mis_DesactivateCnf;
typedef struct st_mis_SwitchUartReq {
  t_MsgHeader s_Header;
  u8 v_UartId;
  u8 v_ObjectType;
} t_mis_SwitchUartReq;
typedef struct st_mis_GetCurrentMediumCnf {
  t_MsgHeader s_Header;
  u8 v_ActiveMedium;
  u8 v_Connected;
} t_mis_GetCurrentMediumCnf;
// Discovery of short-range peers and the choice of the one to push to
// (v_DeviceId counts the peers found from 1).
typedef struct st_mis_DiscoverReq {
  t_MsgHeader s_Header;
  u8 v_RemoteService;
  u8 v_Mode;
} t_mis_DiscoverReq;
typedef struct st_mis_DiscoverCnf {
  t_MsgHeader s_Header;
  u8 v_RemoteDeviceNumber;
  u8 v_PoliceType;
} t_mis_DiscoverCnf;
typedef struct st_mis_SetPushProfileReq {
  t_MsgHeader s_Header;
  u8 v_DeviceId;
} t_mis_SetPushProfileReq;
typedef struct st_mis_ChangeSecurityModeReq {
  t_MsgHeader s_Header;
  u8 v_Mode;
} t_mis_ChangeSecurityModeReq;

// To the drivers.
typedef struct st_drv_ConnectInd {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u16 v_PacketSize;
  u8 v_ChannelNb;
  u8 a_DeviceInfo[60];
} t_drv_ConnectInd;
typedef struct st_drv_ConnectRsp {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_Status;
  u8 v_ChannelNb;
} t_drv_ConnectRsp;
typedef struct st_drv_ConfigReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_StatusSelect;
  u8 v_StatusValue;
} t_drv_ConfigReq;
typedef struct st_drv_InitReq {
  t_MsgHeader s_Header;
  u8 v_Medium;
  u8 v_UartSwitchSource;
} t_drv_InitReq;

// Kernel messages carried in factory-test frames: the 8-byte header in the
// system's byte order (length, transmitter, receiver, operation, each
// 16 bits big-endian), then the body as it is in memory.
enum : u16 { MIS_PC_HEADER = 8 };

// ---- Calls ---------------------------------------------------------------------

void mis6_0MisModuleInit();
// The short-range medium (MIS_BT): a driver present (the host's infrared
// stand-in registers itself) makes it activable; without one activation and
// deactivation are refused {4, 15}. Active between the two confirmations.
// A discovery finds the driver's one peer, none without a driver.
void mis7_SetShortRangeDriver(bool vp_Present);
bool mis7_ShortRangeActive();
// Flow control of a port's medium on behalf of its application (PPPS).
void mis4_9MacroOverflowStart(u8 vp_Port);
void mis4_10MacroOverflowEnd(u8 vp_Port);
// The escape scanner over one chunk of a port in a data mode.
void mis4_2MacroEscDetect(const u8* pp_Data, u16 vp_Length);
// Port of an object type (MIS_NO_PORT when none).
u8 mis3_6FindPort(u8 vp_ObjectType);
u8 mis3_8ConvertObjectType(u8 vp_ObjectType);

extern const t_OperationDescriptor s_mis_Init[];
extern const t_OperationDescriptor s_mis_Idle[];
extern const t_OperationDescriptor s_mis_Freeze[];
