// Medium interface switch: its state, the port table and the helpers that
// address applications and drivers.
#include <cstring>

#include "din3gd.h"
#include "mis9int.h"

// Holds the switch's shared state and the port table, whose row index is the port number used in
// messages. mis3_5OpenPortCom takes a free row and fills it from the object table, and
// mis3_4ClearPort makes it free again by writing MIS_FREE_OBJECT. The other helpers check a port,
// build the common messages, and lend UART0 to the AT port and take it back.
t_mis_PortComEnv a_PortComEnv[MIS_NB_PORTS];
u8 v_mis_ActiveMedium = MIS_MEDIUM_NONE;
bool v_mis_MediumInit;
u8 v_mis_RemoteService;
bool v_mis_ShortRangeDriver, v_mis_ShortRangeActive;
u16 v_mis_RemoteDeviceTimeout;
u8 v_mis_PlusState;
u8 v_mis_StateAutobaud;
u8 v_mis_LastCts;
u8 v_mis_FreezeStatus, v_mis_UnFreezeStatus, v_mis_FreezeProcess;
// 0xFF means that no push device is chosen.
u8 v_mis_PushProfileIndex = 0xFF;
u8 v_mis_PhoneBookSendAllState;
u8 v_mis_From_Uart_Switch;
bool v_mis_DeactivateRequest;
bool vl_TraChangeUart;
// One bit per port, bit p for row p, so the table cannot grow past eight rows without a wider
// type.
u8 v_mis_HeldForDsl;
u8 v_mis_PoliceType;
t_mis_DiscDevices s_mis_DiscDevices;
t_dsm_StatusParam* p_mis_StatusParam;

bool mis_Hosted(u8 vp_Process) {
  // The range test protects the table access; a process counts as hosted when it has task
  // descriptors.
  return vp_Process < RTK_NB_PROCESS_IN_SYS && s_ProcessImplementationTable[vp_Process].p_TaskDescriptors != nullptr;
}

void mis_Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
void mis_Blocking(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// Counts periods of 4615 microseconds, two to a tick, plus one so that the result is never zero.
// 10 seconds give 2166 periods, 1083 pairs and so 1084 ticks. The product fits in 32 bits up to
// 4294 seconds.
u32 mis_Ticks(u32 vp_Seconds) { return (vp_Seconds * 1000000u / 4615u) / 2u + 1u; }

void mis_StartTimer(u16 vp_Op, u32 vp_Seconds, u32 vp_Slip) {
  // vp_Op is part of the timer's identity, so mis_StopTimer finds the timer by the same value.
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_MIS, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MIS),
                mis_Ticks(vp_Seconds), RTK_TIMER_ONE_SHOT, vp_Slip);
}

void mis_StopTimer(u16 vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_MIS, vp_Op)); }

u16 mis_BodyBytes(const t_MsgHeader* pp_Msg, u16 vp_Offset) {
  // Avoids a wrap below zero: length 20 with offset 12 gives 8, and length 12 or less gives 0.
  return pp_Msg->v_Length > vp_Offset ? static_cast<u16>(pp_Msg->v_Length - vp_Offset) : 0;
}

void mis3_4ClearPort(u8 p) {
  // Otherwise mis3_15ReleaseUart0FromDsl would reconnect a row that is free or has a new owner.
  v_mis_HeldForDsl = static_cast<u8>(v_mis_HeldForDsl & ~(1u << p));
  t_mis_PortComEnv& r = a_PortComEnv[p];
  // Also drops the overflow flag and any pending fetch, so the next user of the row does not
  // inherit them.
  r = t_mis_PortComEnv{};
  r.v_ConnectionState = MIS_NOT_CONNECTED;
  r.v_ObjectType = MIS_FREE_OBJECT;
  r.v_Protocol = MIS_NO_PROTOCOL;
  r.v_Uart = MIS_NO_UART;
  r.v_AppliProcess = r.v_DriverProcess = MIS_NO_PROCESS;
  r.v_AT_Mode = MIS_MODE_COMMAND;
}

namespace {
const t_mis_ObjectDesc& Desc(u8 vp_Object) {
  // A kind outside the table gets these neutral values instead of a read past its end.
  static const t_mis_ObjectDesc kNone{MIS_NO_PROTOCOL, MIS_NO_UART, MIS_NO_PROCESS, MIS_NO_PROCESS};
  return vp_Object < MIS_NB_OBJECTS ? a_mis_ObjectTable[vp_Object] : kNone;
}
}  // namespace

// This and the next three setters look up the row's v_ObjectType, so it must be set before they
// are called.
void mis3_0SetUart(u8 p) { a_PortComEnv[p].v_Uart = Desc(a_PortComEnv[p].v_ObjectType).v_Uart; }
void mis3_1SetProtocol(u8 p) { a_PortComEnv[p].v_Protocol = Desc(a_PortComEnv[p].v_ObjectType).v_Protocol; }
void mis3_2SetAppliProcess(u8 p) {
  a_PortComEnv[p].v_AppliProcess = Desc(a_PortComEnv[p].v_ObjectType).v_AppliProcess;
}
void mis3_3SetDriverProcess(u8 p) {
  a_PortComEnv[p].v_DriverProcess = Desc(a_PortComEnv[p].v_ObjectType).v_DriverProcess;
}

// Called with MIS_FREE_OBJECT it finds a free row. For other kinds there is at most one match,
// because mis3_5OpenPortCom refuses a second.
u8 mis3_6FindPort(u8 vp_ObjectType) {
  for (u8 p = 0; p < MIS_NB_PORTS; ++p)
    if (a_PortComEnv[p].v_ObjectType == vp_ObjectType) return p;
  return MIS_NO_PORT;
}

u8 mis3_5OpenPortCom(u8 vp_ObjectType) {
  // One port per kind, since drivers name only the kind and a second port could not be told apart.
  if (mis3_6FindPort(vp_ObjectType) != MIS_NO_PORT) return MIS_NO_PORT;
  if (vp_ObjectType == MIS_OBJ_BT8 && !(v_mis_RemoteService & 0x04)) return MIS_NO_PORT;
  const u8 p = mis3_6FindPort(MIS_FREE_OBJECT);
  if (p == MIS_NO_PORT) return MIS_NO_PORT;
  mis3_4ClearPort(p);
  t_mis_PortComEnv& r = a_PortComEnv[p];
  r.v_ObjectType = vp_ObjectType;
  // Set at opening, before a driver has confirmed, so mis3_9Connected is already true while the
  // connection is being made.
  r.v_ConnectionState = MIS_CONNECTED;
  mis3_1SetProtocol(p);
  mis3_0SetUart(p);
  mis3_2SetAppliProcess(p);
  mis3_3SetDriverProcess(p);
  r.v_AppliInstance = r.v_DriverInstance = 0;
  r.v_AT_Mode = MIS_MODE_COMMAND;
  r.v_DsmRegistered = false;
  r.v_ChannelNb = 0;
  return p;
}

u8 mis3_8ConvertObjectType(u8 vp_ObjectType) {
  if (v_mis_ActiveMedium != MIS_MEDIUM_SERIAL) return vp_ObjectType;
  // Each pair is swapped in either direction, so with distinct pairs a second conversion restores
  // the kind. This happens only while the serial medium is active.
  for (const u8* pair : a_mis_ObjectConvList) {
    if (pair[0] == vp_ObjectType) return pair[1];
    if (pair[1] == vp_ObjectType) return pair[0];
  }
  return vp_ObjectType;
}

u8 mis3_7CheckPort(u8 vp_Port, u8 vp_Handler) {
  if (vp_Port < MIS_NB_PORTS) return vp_Port;
  // Checks the range only, not whether the port is in use. Handler 14 adds 0x0E00 to the code.
  mis_Blocking(MIS_ERR_PORT_RANGE | u32{vp_Handler} << 8);
  return MIS_NO_PORT;
}

bool mis3_9Connected(u8 p) {
  return p < MIS_NB_PORTS && a_PortComEnv[p].v_ObjectType != MIS_FREE_OBJECT &&
         a_PortComEnv[p].v_ConnectionState == MIS_CONNECTED;
}

void mis3_10SendErr(u8 vp_Process, t_OperationType vp_Op, u8 vp_Object, u8 vp_Select, u8 vp_Value) {
  t_mis_Err sl_Err{};
  sl_Err.v_Object = vp_Object;
  sl_Err.v_Select = vp_Select;
  sl_Err.v_Value = vp_Value;
  mis_Send(vp_Process, vp_Op, sl_Err);
}

void mis3_11DeviceConnected(u8 p, const u8* pp_DeviceInfo) {
  t_mis_DeviceConnectedInd sl_Ind{};
  sl_Ind.v_Protocol = a_PortComEnv[p].v_Protocol;
  sl_Ind.v_RemoteService = v_mis_RemoteService;
  // A null pointer is allowed and leaves the device information at its initial value.
  if (pp_DeviceInfo) std::memcpy(sl_Ind.a_DeviceInfo, pp_DeviceInfo, sizeof sl_Ind.a_DeviceInfo);
  mis_Send(PROCESS_MMI, MOBI_MIS_DEVICE_CONNECTED_IND, sl_Ind);
}

void mis3_12StatusInd(u8 vp_Process, u8 vp_Port, u8 vp_Select, u8 vp_Value) {
  t_mis_StatusInd sl_Ind{};
  sl_Ind.v_ManTransactionId = vp_Port;
  sl_Ind.v_StatusSelect = vp_Select;
  sl_Ind.v_StatusValue = vp_Value;
  mis_Send(vp_Process, MOBI_MIS_STATUS_IND, sl_Ind);
}

void mis3_13DriverData(u8 p, u8 vp_Control, const u8* pp_Data, u16 vp_Length) {
  const t_mis_PortComEnv& r = a_PortComEnv[p];
  // The upper bound keeps record and data together within the 16-bit message size.
  if (!mis_Hosted(r.v_DriverProcess) || vp_Length > 0xFFFF - sizeof(t_drv_DataReq)) return;
  t_drv_DataReq* pl_Req = rtk_NewMsg<t_drv_DataReq>(static_cast<u16>(sizeof(t_drv_DataReq) + vp_Length));
  if (!pl_Req) return;
  pl_Req->v_ObjectType = r.v_ObjectType;
  pl_Req->v_ControlByte = vp_Control;
  pl_Req->v_Length = vp_Length;
  pl_Req->v_ChannelNb = r.v_ChannelNb;
  // The data is copied, so the caller keeps its buffer; it may be null when the length is zero.
  if (vp_Length) std::memcpy(reinterpret_cast<u8*>(pl_Req) + sizeof(t_drv_DataReq), pp_Data, vp_Length);
  if (Rtk05_2SendMsgToProcess(kMisSelf, rtk_MakeIdentity(r.v_DriverInstance, r.v_DriverProcess), MOBI_DRV_DATA_REQ,
                              &pl_Req->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Req);
}

// The link layer's ports on UART0 let the AT port's driver have the UART
// (the UART driver serves one user at a time): their driver lets it go and
// they stay in the table, not connected, until UART0 is given back.
void mis3_14HoldUart0ForDsl() {
  for (u8 p = 0; p < MIS_NB_PORTS; ++p) {
    const t_mis_PortComEnv& r = a_PortComEnv[p];
    if (r.v_Protocol != MIS_SL3 || r.v_Uart != MIS_UART0 || !mis3_9Connected(p)) continue;
    t_drv_DisconnectReq sl_Req{};
    sl_Req.v_ObjectType = r.v_ObjectType;
    mis_Send(r.v_DriverProcess, MOBI_DRV_DISCONNECT_REQ, sl_Req);
    // The row keeps its kind, so no other port of that kind can be opened while it waits.
    a_PortComEnv[p].v_ConnectionState = MIS_NOT_CONNECTED;
    // Port 2 sets bit 0x04.
    v_mis_HeldForDsl = static_cast<u8>(v_mis_HeldForDsl | 1u << p);
  }
}

// UART0 given back: the held ports connect their driver again.
void mis3_15ReleaseUart0FromDsl() {
  for (u8 p = 0; p < MIS_NB_PORTS; ++p) {
    if (!(v_mis_HeldForDsl & 1u << p)) continue;
    v_mis_HeldForDsl = static_cast<u8>(v_mis_HeldForDsl & ~(1u << p));
    t_mis_PortComEnv& r = a_PortComEnv[p];
    r.v_ConnectionState = MIS_CONNECTED;
    // The driver starts afresh, so an overflow from before the hold must not block data.
    r.v_Overflow = false;
    t_drv_ConnectReq sl_Req{};
    sl_Req.v_ObjectType = r.v_ObjectType;
    // Read from the row now, so a port moved to UART1 in the meantime reconnects there.
    sl_Req.v_UartId = r.v_Uart;
    mis_Send(r.v_DriverProcess, MOBI_DRV_CONNECT_REQ, sl_Req);
  }
}

void mis7_SetShortRangeDriver(bool vp_Present) {
  v_mis_ShortRangeDriver = vp_Present;
  // The active flag must not outlast the driver.
  if (!vp_Present) v_mis_ShortRangeActive = false;
}
bool mis7_ShortRangeActive() { return v_mis_ShortRangeActive; }
