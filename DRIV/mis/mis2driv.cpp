// Medium interface switch: the drivers' confirmations and indications, the
// data from the media and DTR.
#include <cstring>

#include "mis9int.h"

namespace {

// Turns the drivers' messages into messages for the applications and keeps the port table in step
// with them. Drivers name an object kind and not a port, so most handlers first look the port up
// by kind, then update its row and inform the process stored there. Data from a medium goes one of
// three ways, by protocol, kind and mode: into the kernel as a message, to the application, or
// into the DSM buffer. DTR on opens the AT port and takes UART0 from the link layer's ports; DTR
// off closes it and gives UART0 back.
template <typename T>
const T* Msg(t_RtkObject* pp_Object) {
  // Callers compare Length with the size of T before they read through the result.
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}
u16 Length(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress->v_Length; }

void RestartRemoteTimer() {
  mis_StopTimer(MIS_TIMER_REMOTE);
  if (v_mis_RemoteDeviceTimeout) mis_StartTimer(MIS_TIMER_REMOTE, v_mis_RemoteDeviceTimeout);
}

// The driver's object names a port, or the handler reports it.
u8 PortOf(u8 vp_Object, u8 vp_Handler) {
  const u8 p = mis3_6FindPort(vp_Object);
  // The handler number sits above the low byte of the code: handler 8 adds 0x0800.
  if (p == MIS_NO_PORT) mis_Report(MIS_ERR_DRV_NO_PORT | u32{vp_Handler} << 8);
  return p;
}

void ConfirmConnect(u8 p, const t_drv_ConnectCnf* pp_Cnf) {
  t_mis_ConnectCnf sl_Cnf{};
  sl_Cnf.v_ManTransactionId = p;
  sl_Cnf.v_ObjectType = a_PortComEnv[p].v_ObjectType;
  sl_Cnf.v_PacketSize = pp_Cnf->v_LapPacketSize;
  std::memcpy(sl_Cnf.a_DeviceInfo, pp_Cnf->a_DeviceInfo, sizeof sl_Cnf.a_DeviceInfo);
  mis_Send(a_PortComEnv[p].v_AppliProcess, MOBI_MIS_CONNECT_CNF, sl_Cnf);
  // The MMI is told of the new connection except when it is the trace port.
  if (a_PortComEnv[p].v_ObjectType != MIS_OBJ_TRACE) mis3_11DeviceConnected(p, pp_Cnf->a_DeviceInfo);
}

// A kernel message from the PC, sent as it is: its header must give at
// least the header, the frame's length and a receiver the system hosts.
void InjectMessage(const u8* pp_Data, u16 vp_Length) {
  // The size is tested first so that the length field can be read at all. A frame of 12 bytes must
  // then carry 12 in its first two bytes.
  if (vp_Length < MIS_PC_HEADER || rtk_GetBe16(pp_Data) != vp_Length) {
    mis_Report(MIS_ERR_PC_MESSAGE);
    return;
  }
  const t_ProcessIdentity vl_Receiver = rtk_GetBe16(pp_Data + 4);
  if (!mis_Hosted(rtk_IdentityProcess(vl_Receiver))) {
    mis_Blocking(MIS_ERR_PC_RECEIVER);
    return;
  }
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  if (!pl_Msg) {
    mis_Report(MIS_ERR_PC_MESSAGE);
    return;
  }
  // Only the body is copied. The kernel header is not taken from the frame as it stands: the
  // length is set below and the other fields go through the send call. MIS_PC_HEADER and
  // sizeof(t_MsgHeader) must be equal for the body to fill the block exactly.
  std::memcpy(reinterpret_cast<u8*>(pl_Msg) + sizeof(t_MsgHeader), pp_Data + MIS_PC_HEADER,
              vp_Length - MIS_PC_HEADER);
  pl_Msg->v_Length = vp_Length;
  // Only the low byte of the sender field is kept, as process number with instance 0: 0x0312
  // becomes process 0x12.
  const t_ProcessIdentity vl_From = rtk_MakeIdentity(0, static_cast<u8>(rtk_GetBe16(pp_Data + 2)));
  if (Rtk05_2SendMsgToProcess(vl_From, vl_Receiver, rtk_GetBe16(pp_Data + 6), pl_Msg) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

void DataIndToApplication(u8 p, const t_drv_DataInd* pp_Ind, u16 vp_Length) {
  const t_mis_PortComEnv& e = a_PortComEnv[p];
  // Tested before the allocation, so no block is built for a process that cannot receive it.
  if (!mis_Hosted(e.v_AppliProcess)) return;
  t_mis_DataInd* pl_Ind = rtk_NewMsg<t_mis_DataInd>(static_cast<u16>(sizeof(t_mis_DataInd) + vp_Length));
  if (!pl_Ind) return;
  pl_Ind->v_ManTransactionId = p;
  pl_Ind->v_ControlByte = pp_Ind->v_ControlByte;
  pl_Ind->v_Length = vp_Length;
  pl_Ind->v_ChannelNb = pp_Ind->v_ChannelNb;
  // The data follows the record directly in both messages, so each side is offset by the size of
  // its own record.
  std::memcpy(reinterpret_cast<u8*>(pl_Ind) + sizeof(t_mis_DataInd),
              reinterpret_cast<const u8*>(pp_Ind) + sizeof(t_drv_DataInd), vp_Length);
  // Addressed to the instance stored in the row; on failure the block is still owned here.
  if (Rtk05_2SendMsgToProcess(kMisSelf, rtk_MakeIdentity(e.v_AppliInstance, e.v_AppliProcess), MOBI_MIS_DATA_IND,
                              &pl_Ind->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Ind);
}

}  // namespace

// These processes are not told when a driver's queue overflows. So mis1_7ApplDataReq still accepts
// their data during an overflow, and mis2_8DrivDrvStatusInd restarts their pending fetch itself
// when it ends.
bool mis_FlowApplication(u8 vp_Process) {
  return vp_Process == PROCESS_DSM || vp_Process == PROCESS_ATPCTM || vp_Process == PROCESS_PPPS;
}

// Completes a connect request. A refusal frees the port and is reported to the application; a
// success sets what the kind needs, and some kinds return without a confirmation.
const t_OperationDescriptor* mis2_0DrivDrvConnectCnf(t_RtkObject* pp_Object) {
  if (Length(pp_Object) < sizeof(t_drv_ConnectCnf)) return nullptr;
  const t_drv_ConnectCnf* c = Msg<t_drv_ConnectCnf>(pp_Object);
  const u8 p = PortOf(c->v_ObjectType, 0);
  if (p == MIS_NO_PORT) return nullptr;
  t_mis_PortComEnv& e = a_PortComEnv[p];
  if (c->v_ConnectStatus != 0) {
    // The kind is converted back to the one the application asked for. This has to come before
    // v_mis_ActiveMedium is reset below, because the conversion depends on it.
    mis3_10SendErr(e.v_AppliProcess, MOBI_MIS_CONNECT_ERR, mis3_8ConvertObjectType(c->v_ObjectType),
                   MIS_CAUSE_SELECT_GENERAL, MIS_CAUSE_DRIVER_REFUSED);
    // The AT port that DTR opened is gone: the next DTR on tries again,
    // and what it held on UART0 comes back.
    mis3_4ClearPort(p);
    if (c->v_ObjectType == MIS_OBJ_AT) {
      v_mis_ActiveMedium = MIS_MEDIUM_NONE;
      mis3_15ReleaseUart0FromDsl();
    }
    return nullptr;
  }
  switch (c->v_ObjectType) {
    // No confirmation follows: mis2_9DrivDrvDtrOn has already told the AT application of the
    // connection.
    case MIS_OBJ_AT:
      e.v_PacketSize = MIS_AT_PACKET_SIZE;
      v_mis_MediumInit = false;
      return nullptr;
    case MIS_OBJ_TRACE:
      // While a medium is active, the factory-test port is recorded on UART1 once the trace port
      // has connected.
      if (v_mis_ActiveMedium != MIS_MEDIUM_NONE) {
        const u8 t = mis3_6FindPort(MIS_OBJ_TAT);
        if (t != MIS_NO_PORT) a_PortComEnv[t].v_Uart = MIS_UART1;
      }
      break;
    // Instead of a confirmation, the driver is given the active medium to initialise with, and the
    // remote timer starts if a timeout is set.
    case MIS_OBJ_TAT:
      if (v_mis_ActiveMedium != MIS_MEDIUM_NONE) {
        t_drv_InitReq sl_Req{};
        sl_Req.v_Medium = v_mis_ActiveMedium;
        sl_Req.v_UartSwitchSource = v_mis_From_Uart_Switch;
        mis_Send(e.v_DriverProcess, MOBI_DRV_INIT_REQ, sl_Req);
        if (v_mis_RemoteDeviceTimeout) mis_StartTimer(MIS_TIMER_REMOTE, v_mis_RemoteDeviceTimeout);
      }
      return nullptr;
    case MIS_OBJ_BT8:
    case MIS_OBJ_BT_AT:
    case MIS_OBJ_BT10:
      // This size later limits the parts that mis1_8ApplDataReqToSend fetches.
      e.v_PacketSize = c->v_LapPacketSize;
      // A remote device has connected, so the wait for one ends.
      mis_StopTimer(MIS_TIMER_REMOTE);
      break;
    default:
      break;
  }
  ConfirmConnect(p, c);
  return nullptr;
}

const t_OperationDescriptor* mis2_1DrivDrvConnectInd(t_RtkObject* pp_Object) {
  if (Length(pp_Object) < sizeof(t_drv_ConnectInd)) return nullptr;
  const t_drv_ConnectInd* c = Msg<t_drv_ConnectInd>(pp_Object);
  // The driver is taken from the message because, if no port can be opened, there is no row to
  // name it.
  const u8 vl_Driver = rtk_IdentityProcess(c->s_Header.s_Transmitter);
  const u8 p = mis3_5OpenPortCom(c->v_ObjectType);
  // The driver is waiting for an answer, so a failure to open a port is sent back as a refusal
  // with status 1.
  if (p == MIS_NO_PORT) {
    t_drv_ConnectRsp sl_Rsp{};
    sl_Rsp.v_ObjectType = c->v_ObjectType;
    sl_Rsp.v_Status = 1;
    sl_Rsp.v_ChannelNb = c->v_ChannelNb;
    mis_Send(vl_Driver, MOBI_DRV_CONNECT_RSP, sl_Rsp);
    return nullptr;
  }
  mis_StopTimer(MIS_TIMER_REMOTE);
  t_mis_PortComEnv& e = a_PortComEnv[p];
  // Kept for mis1_4ApplConnectRsp and mis1_5ApplConnectRjt, which return it to the driver.
  e.v_ChannelNb = c->v_ChannelNb;
  // Relies on the values from MIS_OBJ_BT8 to MIS_OBJ_BT10 being consecutive: a kind numbered
  // between them would take its packet size from the driver as well.
  if (c->v_ObjectType >= MIS_OBJ_BT8 && c->v_ObjectType <= MIS_OBJ_BT10) e.v_PacketSize = c->v_PacketSize;
  t_mis_ConnectInd sl_Ind{};
  sl_Ind.v_ManTransactionId = p;
  sl_Ind.v_ObjectType = c->v_ObjectType;
  sl_Ind.v_PacketSize = e.v_PacketSize;
  std::memcpy(sl_Ind.a_DeviceInfo, c->a_DeviceInfo, sizeof sl_Ind.a_DeviceInfo);
  mis_Send(e.v_AppliProcess, MOBI_MIS_CONNECT_IND, sl_Ind);
  mis3_11DeviceConnected(p, c->a_DeviceInfo);
  return nullptr;
}

const t_OperationDescriptor* mis2_2DrivDrvDisconnectInd(t_RtkObject* pp_Object) {
  if (Length(pp_Object) < sizeof(t_drv_DisconnectReq)) return nullptr;
  // Done before the lookup, so the timer restarts even when the kind has no port.
  RestartRemoteTimer();
  const u8 p = PortOf(Msg<t_drv_DisconnectReq>(pp_Object)->v_ObjectType, 2);
  // Ports held by mis3_14HoldUart0ForDsl are marked not connected, so an indication for one of
  // them leaves its row in place for mis3_15ReleaseUart0FromDsl.
  if (p == MIS_NO_PORT || !mis3_9Connected(p)) return nullptr;
  t_mis_Port sl_Ind{};
  sl_Ind.v_ManTransactionId = p;
  mis_Send(a_PortComEnv[p].v_AppliProcess, MOBI_MIS_DISCONNECT_IND, sl_Ind);
  // Comes after the indication, which still needs the application stored in the row.
  mis3_4ClearPort(p);
  return nullptr;
}

const t_OperationDescriptor* mis2_3DrivDrvInitCnf(t_RtkObject*) {
  // Clears one bit and keeps the others: 3 becomes 1.
  v_mis_FreezeStatus = static_cast<u8>(v_mis_FreezeStatus & ~0x02);
  return nullptr;
}

const t_OperationDescriptor* mis2_4DrivDrvDeinitCnf(t_RtkObject*) {
  v_mis_UnFreezeStatus = static_cast<u8>(v_mis_UnFreezeStatus & ~0x02);
  return nullptr;
}

const t_OperationDescriptor* mis2_7DrivDrvDataInd(t_RtkObject* pp_Object) {
  if (Length(pp_Object) < sizeof(t_drv_DataInd)) return nullptr;
  const t_drv_DataInd* d = Msg<t_drv_DataInd>(pp_Object);
  const u16 vl_Room = mis_BodyBytes(&d->s_Header, sizeof(t_drv_DataInd));
  // The smaller of the claimed and the present length is used, as for the applications' data.
  const u16 vl_Length = d->v_Length < vl_Room ? d->v_Length : vl_Room;
  const u8* pl_Data = reinterpret_cast<const u8*>(d) + sizeof(t_drv_DataInd);
  const u8 p = mis3_6FindPort(d->v_ObjectType);
  if (p == MIS_NO_PORT || !mis3_9Connected(p)) {
    // 0x0700 is this handler's number in the place where PortOf puts it. PortOf is not used
    // because a port that is not connected is reported too.
    mis_Report(MIS_ERR_DRV_NO_PORT | 0x0700);
    return nullptr;
  }
  const t_mis_PortComEnv& e = a_PortComEnv[p];
  // On this protocol the AT mode plays no part: factory-test data is a kernel message from the PC,
  // and other data goes to the application.
  if (e.v_Protocol == MIS_SL3) {
    if (e.v_ObjectType == MIS_OBJ_TAT)
      InjectMessage(pl_Data, vl_Length);
    else
      DataIndToApplication(p, d, vl_Length);
    return nullptr;
  }
  switch (e.v_AT_Mode) {
    case MIS_MODE_COMMAND:
      DataIndToApplication(p, d, vl_Length);
      break;
    case MIS_MODE_PPP:
      // The data is searched for the escape sequence and still passed on whole.
      mis4_2MacroEscDetect(pl_Data, vl_Length);
      DataIndToApplication(p, d, vl_Length);
      break;
    default:
      mis4_2MacroEscDetect(pl_Data, vl_Length);
      // The DSM call takes a pointer to non-const data, hence the cast on the received message.
      dsm3_02WriteData(const_cast<u8*>(pl_Data), vl_Length, DSM_BUFFER_TYPE_UP);
      if (p_mis_StatusParam) {
        *p_mis_StatusParam = t_dsm_StatusParam{};
        dsm5_02WriteFlow(p_mis_StatusParam);
      }
      break;
  }
  return nullptr;
}

const t_OperationDescriptor* mis2_8DrivDrvStatusInd(t_RtkObject* pp_Object) {
  if (Length(pp_Object) < sizeof(t_drv_StatusInd)) return nullptr;
  const t_drv_StatusInd* s = Msg<t_drv_StatusInd>(pp_Object);
  const u8 p = PortOf(s->v_ObjectType, 8);
  if (p == MIS_NO_PORT) return nullptr;
  t_mis_PortComEnv& e = a_PortComEnv[p];
  // Handled before the overflow values, so a value meant for the MMI cannot be taken for a change
  // of flow.
  if (s->v_StatusSelect == MIS_SELECT_MMI) {
    mis3_12StatusInd(PROCESS_MMI, p, MIS_SELECT_MMI, s->v_StatusValue);
    return nullptr;
  }
  if (s->v_StatusValue == MIS_OVERFLOW_START) {
    // Recorded for each application, told or not, since mis1_8ApplDataReqToSend holds back on this
    // flag alone.
    e.v_Overflow = true;
    if (!mis_FlowApplication(e.v_AppliProcess))
      mis3_12StatusInd(e.v_AppliProcess, p, MIS_SELECT_FLOW, MIS_OVERFLOW_START);
  } else if (s->v_StatusValue == MIS_OVERFLOW_END) {
    e.v_Overflow = false;
    if (!mis_FlowApplication(e.v_AppliProcess)) {
      // A length and a callback still stored mean that a fetch was left unfinished.
      mis3_12StatusInd(e.v_AppliProcess, p, MIS_SELECT_FLOW, MIS_OVERFLOW_END);
    } else if (e.v_RemainingLength && e.ptr_Function) {
      t_mis_DataToSendReq sl_Req{};
      sl_Req.v_ManTransactionId = p;
      sl_Req.v_Length = e.v_RemainingLength;
      sl_Req.p_ReadFunctionToCall = e.ptr_Function;
      // Sent in the application's name, so the switch handles it as the application's own request
      // and confirms to it at the end.
      rtk_SendMsg(rtk_MakeIdentity(e.v_AppliInstance, e.v_AppliProcess), kMisSelf, MOBI_MIS_DATA_TO_SEND_REQ,
                  sl_Req);
    }
  }
  return nullptr;
}

// Opens the AT port and announces it to the AT application before the driver has confirmed. If the
// driver refuses, mis2_0DrivDrvConnectCnf undoes this.
const t_OperationDescriptor* mis2_9DrivDrvDtrOn(t_RtkObject*) {
  if (v_mis_ActiveMedium != MIS_MEDIUM_NONE) return nullptr;
  v_mis_ActiveMedium = MIS_MEDIUM_SERIAL;
  const u8 p = mis3_5OpenPortCom(MIS_OBJ_AT);
  // Must come before the rows are moved to UART1 below, since it picks the ports to hold by UART0,
  // and before the AT driver is asked to connect, since UART0 has to be free by then.
  if (p != MIS_NO_PORT) mis3_14HoldUart0ForDsl();
  if (vl_TraChangeUart) {
    vl_TraChangeUart = false;
    for (u8 vl_Object : {MIS_OBJ_TRACE, MIS_OBJ_TAT}) {
      const u8 t = mis3_6FindPort(vl_Object);
      if (t != MIS_NO_PORT) a_PortComEnv[t].v_Uart = MIS_UART1;
    }
  }
  // Tested only here, so that the move to UART1 takes place even when no AT port could be opened.
  if (p == MIS_NO_PORT) return nullptr;
  t_mis_PortComEnv& e = a_PortComEnv[p];
  e.v_PacketSize = MIS_AT_PACKET_SIZE;
  t_mis_ConnectInd sl_Ind{};
  sl_Ind.v_ManTransactionId = p;
  // The application is told MIS_OBJ_BT_AT, while the row and the driver use MIS_OBJ_AT.
  sl_Ind.v_ObjectType = MIS_OBJ_BT_AT;
  sl_Ind.v_PacketSize = MIS_AT_PACKET_SIZE;
  mis_Send(PROCESS_ATPCTM, MOBI_MIS_CONNECT_IND, sl_Ind);
  mis3_11DeviceConnected(p, nullptr);
  t_drv_ConnectReq sl_Req{};
  sl_Req.v_ObjectType = MIS_OBJ_AT;
  sl_Req.v_UartId = e.v_Uart;
  mis_Send(PROCESS_DSL, MOBI_DRV_CONNECT_REQ, sl_Req);
  return nullptr;
}

const t_OperationDescriptor* mis2_10DrivDrvDtrOff(t_RtkObject*) {
  const u8 p = mis3_6FindPort(MIS_OBJ_AT);
  // Another active medium means the serial line is not in use, so the loss of DTR changes nothing.
  if (!(v_mis_ActiveMedium == MIS_MEDIUM_NONE || v_mis_ActiveMedium == MIS_MEDIUM_SERIAL) || p == MIS_NO_PORT)
    return nullptr;
  t_mis_PortComEnv& e = a_PortComEnv[p];
  e.v_Overflow = false;
  e.v_AppliProcess = PROCESS_ATPCTM;
  t_mis_Port sl_Ind{};
  sl_Ind.v_ManTransactionId = p;
  mis_Send(PROCESS_ATPCTM, MOBI_MIS_DISCONNECT_IND, sl_Ind);
  t_drv_DisconnectReq sl_Req{};
  sl_Req.v_ObjectType = MIS_OBJ_AT;
  mis_Send(PROCESS_DSL, MOBI_DRV_DISCONNECT_REQ, sl_Req);
  v_mis_ActiveMedium = MIS_MEDIUM_NONE;
  mis3_4ClearPort(p);
  // Last, because the held ports' drivers are asked to connect again here, and the AT driver must
  // have been told to leave UART0 first.
  mis3_15ReleaseUart0FromDsl();
  return nullptr;
}

const t_OperationDescriptor* mis2_11DrivDrvDtrEsc(t_RtkObject*) {
  u8 p = mis3_6FindPort(MIS_OBJ_AT);
  // The AT port comes first; the Bluetooth AT port is used when there is none.
  if (p == MIS_NO_PORT) p = mis3_6FindPort(MIS_OBJ_BT_AT);
  if (p == MIS_NO_PORT) return nullptr;
  mis3_12StatusInd(PROCESS_ATPCTM, p, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR);
  return nullptr;
}
