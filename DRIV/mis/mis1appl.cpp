// Medium interface switch: the applications' requests.
#include <cstddef>
#include <cstring>

#include "mis9int.h"

namespace {

// Takes the applications' requests one message at a time and either answers the sender directly or
// turns the request into one for a driver. A connect request opens a row in a_PortComEnv, and its
// index is the port number that later response, data, status and disconnect requests carry in
// v_ManTransactionId. Those handlers test the message length, check the port range, and where it
// matters check that the port is connected, before they touch the row. Reject and disconnect free
// the row again. Each handler returns nullptr whatever became of the request, so a failure shows
// only in an error message or a defence report.
template <typename T>
const T* Msg(t_RtkObject* pp_Object) {
  // The cast checks neither the operation nor the length, so a caller may read only the fields
  // that Short or a test of v_Length has shown to be present.
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}

// The application that sent a request.
u8 Sender(t_RtkObject* pp_Object) { return rtk_IdentityProcess(pp_Object->u_ReceivedObj.p_MessageAddress->s_Transmitter); }

void PortAnswer(u8 vp_Process, t_OperationType vp_Op, u8 vp_Port) {
  t_mis_Port sl_Msg{};
  // The port index travels as the transaction id, which is how the application and the switch name
  // the same row to each other.
  sl_Msg.v_ManTransactionId = vp_Port;
  mis_Send(vp_Process, vp_Op, sl_Msg);
}

// Stopping first makes the period count from now. With v_mis_RemoteDeviceTimeout at zero the timer
// stays stopped.
void RestartRemoteTimer() {
  mis_StopTimer(MIS_TIMER_REMOTE);
  if (v_mis_RemoteDeviceTimeout) mis_StartTimer(MIS_TIMER_REMOTE, v_mis_RemoteDeviceTimeout);
}

// v_Length counts the header as well as the body, so vp_Need is measured from the start of the
// message, as in sizeof(t_MsgHeader) + 1 for one byte of body.
bool Short(t_RtkObject* pp_Object, u16 vp_Need) {
  return pp_Object->u_ReceivedObj.p_MessageAddress->v_Length < vp_Need;
}

}  // namespace

const t_OperationDescriptor* mis1_0ApplActivateReq(t_RtkObject* pp_Object) {
  const t_mis_ActivateReq* r = Msg<t_mis_ActivateReq>(pp_Object);
  // A request too short to hold the medium is treated as MIS_NO_PROTOCOL, so it ends in the error
  // answer at the bottom and not in a read past the message.
  const u8 vl_Medium = Short(pp_Object, 9) ? MIS_NO_PROTOCOL : r->v_Medium;
  // These two media are not for an application to activate: the request is reported as a blocking
  // error and the sender gets no answer.
  if (vl_Medium == MIS_SL3 || vl_Medium == MIS_DSL) {
    mis_Blocking(MIS_ERR_ACTIVATE_SERIAL);
    return nullptr;
  }
  // Activation sets a flag and is confirmed at once; no driver is asked.
  if (vl_Medium == MIS_BT && v_mis_ShortRangeDriver) {
    v_mis_ShortRangeActive = true;
    t_mis_ActivateCnf sl_Cnf{};
    sl_Cnf.v_Medium = vl_Medium;
    mis_Send(Sender(pp_Object), MOBI_MIS_ACTIVATE_CNF, sl_Cnf);
    return nullptr;
  }
  // This error concerns no object kind, so the causes move up one place: the cause group sits in
  // v_Object, the cause itself in v_Select, and v_Value returns the refused medium.
  t_mis_Err sl_Err{};
  sl_Err.v_Object = MIS_CAUSE_SELECT_SERVICE;
  sl_Err.v_Select = MIS_CAUSE_NOT_AVAILABLE;
  sl_Err.v_Value = vl_Medium;
  mis_Send(Sender(pp_Object), MOBI_MIS_ACTIVATE_ERR, sl_Err);
  return nullptr;
}

const t_OperationDescriptor* mis1_1ApplDesactivateReq(t_RtkObject* pp_Object) {
  const t_mis_ActivateReq* r = Msg<t_mis_ActivateReq>(pp_Object);
  const u8 vl_Medium = Short(pp_Object, 9) ? MIS_NO_PROTOCOL : r->v_Medium;
  if (vl_Medium == MIS_SL3 || vl_Medium == MIS_DSL) {
    mis_Blocking(MIS_ERR_DESACTIVATE_SERIAL);
    return nullptr;
  }
  if (vl_Medium == MIS_BT && v_mis_ShortRangeDriver) {
    // The driver stays marked as present, so a later activate request can succeed again.
    v_mis_ShortRangeActive = false;
    t_mis_DesactivateCnf sl_Cnf{};
    sl_Cnf.v_Medium = vl_Medium;
    mis_Send(Sender(pp_Object), MOBI_MIS_DESACTIVATE_CNF, sl_Cnf);
    return nullptr;
  }
  // As in the activate error, the causes start in the object field; here the last field is 0 and
  // does not repeat the medium.
  mis3_10SendErr(Sender(pp_Object), MOBI_MIS_DESACTIVATE_ERR, MIS_CAUSE_SELECT_SERVICE, MIS_CAUSE_NOT_AVAILABLE, 0);
  return nullptr;
}

// The short-range driver's peers: the stand-in has one (its configured
// peer), no driver none.
const t_OperationDescriptor* mis1_50ApplDiscoverReq(t_RtkObject* pp_Object) {
  // The list is emptied before the count is set, and that count is the upper limit for the ids
  // that mis1_51ApplSetPushProfileReq accepts.
  s_mis_DiscDevices = t_mis_DiscDevices{};
  s_mis_DiscDevices.v_Count = v_mis_ShortRangeDriver ? 1 : 0;
  t_mis_DiscoverCnf sl_Cnf{};
  sl_Cnf.v_RemoteDeviceNumber = s_mis_DiscDevices.v_Count;
  sl_Cnf.v_PoliceType = v_mis_PoliceType;
  mis_Send(Sender(pp_Object), MOBI_MIS_DISCOVER_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* mis1_51ApplSetPushProfileReq(t_RtkObject* pp_Object) {
  // A missing id is read as 0, which matches no device because ids start at 1.
  const u8 vl_Id = Short(pp_Object, offsetof(t_mis_SetPushProfileReq, v_DeviceId) + 1)
                       ? 0
                       : Msg<t_mis_SetPushProfileReq>(pp_Object)->v_DeviceId;
  // Turns the 1-based id into an index, with 0xFF for no device. With one device found, id 1 gives
  // index 0, while ids 0 and 2 give 0xFF.
  v_mis_PushProfileIndex = vl_Id >= 1 && vl_Id <= s_mis_DiscDevices.v_Count ? static_cast<u8>(vl_Id - 1) : 0xFF;
  // The confirmation is sent even when the id matched nothing; the application learns of that when
  // it asks to connect a MIS_OBJ_BT10 object.
  mis_Send(Sender(pp_Object), MOBI_MIS_SET_PUSH_PROFILE_CNF, t_MsgHeader{});
  return nullptr;
}

// Refuses what cannot be connected, opens a port, and passes the request to that port's driver.
// Success is not confirmed here: the driver's answer arrives in mis2_0DrivDrvConnectCnf, which
// tells the application.
const t_OperationDescriptor* mis1_3ApplConnectReq(t_RtkObject* pp_Object) {
  const t_mis_ConnectReq* r = Msg<t_mis_ConnectReq>(pp_Object);
  const u8 vl_App = Sender(pp_Object);
  // A request cut short (its device address missing) is refused, never read past.
  if (Short(pp_Object, sizeof(t_mis_ConnectReq))) {
    // The error names the requested kind if that byte arrived, otherwise 0.
    const u8 vl_Kind = Short(pp_Object, sizeof(t_MsgHeader) + 1) ? 0 : r->v_ObjectType;
    mis3_10SendErr(vl_App, MOBI_MIS_CONNECT_ERR, vl_Kind, MIS_CAUSE_SELECT_SERVICE, MIS_CAUSE_NOT_AVAILABLE);
    return nullptr;
  }
  const u8 vl_Object = r->v_ObjectType;
  // Applications cannot open these kinds. The AT port is opened by DTR, in mis2_9DrivDrvDtrOn.
  if (vl_Object == MIS_OBJ_AT || vl_Object == MIS_OBJ_DATA) {
    mis3_10SendErr(vl_App, MOBI_MIS_CONNECT_ERR, vl_Object, MIS_CAUSE_SELECT_SERVICE, MIS_CAUSE_NOT_AVAILABLE);
    return nullptr;
  }
  if (vl_Object == MIS_OBJ_TAT) {
    mis_Blocking(MIS_ERR_CONNECT_TAT);
    return nullptr;
  }
  t_drv_ConnectReq sl_Req{};
  sl_Req.v_DeviceAddr = r->v_RemoteDeviceAddress;
  std::memcpy(sl_Req.a_ExtDeviceAddress, r->a_RemoteDeviceAddress, sizeof sl_Req.a_ExtDeviceAddress);
  if (vl_Object == MIS_OBJ_BT10) {
    // An index of 0xFF, left by an unknown id or an earlier disconnect, stops here before it can
    // be used on the device list.
    if (v_mis_PushProfileIndex >= MIS_NB_PORTS) {
      mis3_10SendErr(vl_App, MOBI_MIS_CONNECT_ERR, vl_Object, MIS_CAUSE_SELECT_GENERAL, MIS_CAUSE_NO_DEVICE);
      return nullptr;
    }
    // For this kind the peer is the device chosen by mis1_51ApplSetPushProfileReq, so its address
    // replaces the one copied from the request.
    std::memcpy(sl_Req.a_ExtDeviceAddress, s_mis_DiscDevices.a_Device[v_mis_PushProfileIndex],
                sizeof sl_Req.a_ExtDeviceAddress);
  }
  // The port is opened and the driver addressed under the converted kind, while the errors below
  // use vl_Object, so the application sees the kind it asked for.
  const u8 vl_Converted = mis3_8ConvertObjectType(vl_Object);
  const u8 p = mis3_5OpenPortCom(vl_Converted);
  // Besides a full table, this covers a kind that already has a port and a MIS_OBJ_BT8 request
  // without the needed bit in v_mis_RemoteService.
  if (p == MIS_NO_PORT) {
    mis3_10SendErr(vl_App, MOBI_MIS_CONNECT_ERR, vl_Object, MIS_CAUSE_SELECT_GENERAL, MIS_CAUSE_NO_PORT);
    return nullptr;
  }
  // A kind without a driver in this system cannot be connected.
  if (!mis_Hosted(a_PortComEnv[p].v_DriverProcess)) {
    // The port was already taken by mis3_5OpenPortCom. Without this the kind would stay occupied
    // and later requests for it would find no port.
    mis3_4ClearPort(p);
    mis3_10SendErr(vl_App, MOBI_MIS_CONNECT_ERR, vl_Object, MIS_CAUSE_SELECT_SERVICE, MIS_CAUSE_NOT_AVAILABLE);
    return nullptr;
  }
  sl_Req.v_ObjectType = vl_Converted;
  sl_Req.v_UartId = a_PortComEnv[p].v_Uart;
  sl_Req.v_ServiceType = v_mis_RemoteService;
  mis_Send(a_PortComEnv[p].v_DriverProcess, MOBI_DRV_CONNECT_REQ, sl_Req);
  return nullptr;
}

// Accepts a connection that a driver announced through mis2_1DrivDrvConnectInd, by sending the
// response back to that driver.
const t_OperationDescriptor* mis1_4ApplConnectRsp(t_RtkObject* pp_Object) {
  if (Short(pp_Object, sizeof(t_MsgHeader) + 1)) return nullptr;
  // The second argument is the handler's number, which mis3_7CheckPort puts into the error code. A
  // port out of range is reported there and gets no answer.
  const u8 p = mis3_7CheckPort(Msg<t_mis_Port>(pp_Object)->v_ManTransactionId, 4);
  if (p == MIS_NO_PORT) return nullptr;
  const t_mis_PortComEnv& r = a_PortComEnv[p];
  if (!mis3_9Connected(p)) {
    mis3_10SendErr(Sender(pp_Object), MOBI_MIS_CONNECT_ERR, r.v_ObjectType, MIS_CAUSE_SELECT_GENERAL,
                   MIS_CAUSE_NOT_CONNECTED);
    return nullptr;
  }
  // The AT port that DTR opens needs no response: mis2_9DrivDrvDtrOn sends that driver a connect
  // request itself.
  if (r.v_Protocol == MIS_DSL) return nullptr;
  t_drv_ConnectRsp sl_Rsp{};
  // v_Status keeps its initial zero, which accepts; mis1_5ApplConnectRjt sends 1 to refuse.
  sl_Rsp.v_ObjectType = r.v_ObjectType;
  sl_Rsp.v_ChannelNb = r.v_ChannelNb;
  mis_Send(r.v_DriverProcess, MOBI_DRV_CONNECT_RSP, sl_Rsp);
  return nullptr;
}

const t_OperationDescriptor* mis1_5ApplConnectRjt(t_RtkObject* pp_Object) {
  if (Short(pp_Object, sizeof(t_MsgHeader) + 1)) return nullptr;
  const u8 p = mis3_7CheckPort(Msg<t_mis_Port>(pp_Object)->v_ManTransactionId, 5);
  if (p == MIS_NO_PORT) return nullptr;
  const t_mis_PortComEnv& r = a_PortComEnv[p];
  if (!mis3_9Connected(p)) {
    mis3_10SendErr(Sender(pp_Object), MOBI_MIS_CONNECT_ERR, r.v_ObjectType, MIS_CAUSE_SELECT_GENERAL,
                   MIS_CAUSE_NOT_CONNECTED);
    return nullptr;
  }
  t_drv_ConnectRsp sl_Rsp{};
  sl_Rsp.v_ObjectType = r.v_ObjectType;
  sl_Rsp.v_Status = 1;
  sl_Rsp.v_ChannelNb = r.v_ChannelNb;
  mis_Send(r.v_DriverProcess, MOBI_DRV_CONNECT_RSP, sl_Rsp);
  // The row is freed last because r refers to it: clearing it earlier would wipe the driver, kind
  // and channel that the response needs.
  mis3_4ClearPort(p);
  return nullptr;
}

const t_OperationDescriptor* mis1_6ApplDisconnectReq(t_RtkObject* pp_Object) {
  if (Short(pp_Object, sizeof(t_MsgHeader) + 1)) return nullptr;
  const u8 p = mis3_7CheckPort(Msg<t_mis_Port>(pp_Object)->v_ManTransactionId, 6);
  if (p == MIS_NO_PORT) return nullptr;
  RestartRemoteTimer();
  // The confirmation goes out before the state is looked at, so a request for a port that is
  // already closed is confirmed too.
  PortAnswer(Sender(pp_Object), MOBI_MIS_DISCONNECT_CNF, p);
  const t_mis_PortComEnv& r = a_PortComEnv[p];
  // A MIS_DSL port is confirmed but stays open; the AT port is closed by mis2_10DrivDrvDtrOff.
  if (mis3_9Connected(p) && r.v_Protocol != MIS_DSL) {
    t_drv_DisconnectReq sl_Req{};
    sl_Req.v_ObjectType = r.v_ObjectType;
    mis_Send(r.v_DriverProcess, MOBI_DRV_DISCONNECT_REQ, sl_Req);
    // The chosen push device is forgotten with the connection, except while
    // v_mis_PhoneBookSendAllState is set.
    if (v_mis_PhoneBookSendAllState == 0) v_mis_PushProfileIndex = 0xFF;
    mis3_4ClearPort(p);
  }
  return nullptr;
}

const t_OperationDescriptor* mis1_7ApplDataReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_mis_DataReq)) return nullptr;
  const t_mis_DataReq* r = Msg<t_mis_DataReq>(pp_Object);
  const u8 p = mis3_7CheckPort(r->v_ManTransactionId, 7);
  if (p == MIS_NO_PORT) return nullptr;
  // Data for a port that is not connected is dropped with a report, and the application gets no
  // message about it.
  if (!mis3_9Connected(p)) {
    mis_Report(MIS_ERR_DATA_NOT_CONNECTED);
    return nullptr;
  }
  const t_mis_PortComEnv& e = a_PortComEnv[p];
  // The driver queues what it is given; an application not told of its
  // overflow cannot hold back, so only the others are refused.
  if ((e.v_Overflow && !mis_FlowApplication(e.v_AppliProcess)) || !mis_Hosted(e.v_DriverProcess)) {
    mis_Report(MIS_ERR_DATA_REFUSED);
    return nullptr;
  }
  u8 vl_Control = r->v_ControlByte;
  // In command mode the RTS bit is added whatever the application put in its control byte.
  if (e.v_AT_Mode == MIS_MODE_COMMAND) vl_Control |= MIS_CTRL_RTS;
  // The length field is not relied on alone: it is cut to the bytes that really follow the record.
  // A request that claims 50 bytes but carries 10 sends 10.
  const u16 vl_Room = mis_BodyBytes(m, sizeof(t_mis_DataReq));
  const u16 vl_Length = r->v_Length < vl_Room ? r->v_Length : vl_Room;
  mis3_13DriverData(p, vl_Control, reinterpret_cast<const u8*>(r) + sizeof(t_mis_DataReq), vl_Length);
  return nullptr;
}

// A part of at most a packet is fetched through the application's callback
// and sent; the rest is asked for again by a request to the switch itself.
const t_OperationDescriptor* mis1_8ApplDataReqToSend(t_RtkObject* pp_Object) {
  if (Short(pp_Object, sizeof(t_mis_DataToSendReq))) return nullptr;
  const t_mis_DataToSendReq* r = Msg<t_mis_DataToSendReq>(pp_Object);
  const u8 vl_App = Sender(pp_Object);
  const u8 p = mis3_7CheckPort(r->v_ManTransactionId, 8);
  if (p == MIS_NO_PORT) return nullptr;
  t_mis_PortComEnv& e = a_PortComEnv[p];
  // Without a connection or a callback nothing can be fetched, so the request is confirmed at once
  // and the application is not left waiting.
  if (!mis3_9Connected(p) || !r->p_ReadFunctionToCall) {
    PortAnswer(vl_App, MOBI_MIS_DATA_TO_SEND_CNF, p);
    return nullptr;
  }
  // The length and callback are stored before the overflow test, because mis2_8DrivDrvStatusInd
  // uses them to take the transfer up again when the overflow ends.
  e.v_RemainingLength = r->v_Length;
  e.ptr_Function = r->p_ReadFunctionToCall;
  if (e.v_Overflow) return nullptr;
  // With a packet size of 300, a limit no smaller than that and a callback that fills each part,
  // 1000 bytes go out as 300, 300, 300 and 100.
  u16 n = r->v_Length < e.v_PacketSize ? r->v_Length : e.v_PacketSize;
  if (n > MIS_MAX_FETCH) n = MIS_MAX_FETCH;  // the block must hold it with its record
  u8* pl_Block = static_cast<u8*>(RtkGetMemory(static_cast<u16>(n + 20)));
  if (!pl_Block) return nullptr;
  u8 vl_Control = 0;
  // The callback is given the room n and returns how many bytes it wrote. It is not called for a
  // length of zero.
  const u16 w = n ? e.ptr_Function(n, &vl_Control, pl_Block) : 0;
  // A count above n breaks the callback's contract, so nothing is sent and the block is released
  // before the report.
  if (w > n) {
    RtkReleaseMemory(pl_Block);
    mis_Blocking(MIS_ERR_TO_SEND_TOO_MANY);
    return nullptr;
  }
  if (e.v_AT_Mode == MIS_MODE_COMMAND) vl_Control |= MIS_CTRL_RTS;
  if (w) mis3_13DriverData(p, vl_Control, pl_Block, w);
  // mis3_13DriverData has made its own copy, so the block can go back at once.
  RtkReleaseMemory(pl_Block);
  // Cannot go below zero, since w is at most n and n at most v_Length. After a first part of 300
  // out of 1000, 700 remain.
  e.v_RemainingLength = static_cast<u16>(r->v_Length - w);
  // Nothing more to fetch, or a callback that gives nothing: done.
  if (e.v_RemainingLength == 0 || w == 0) {
    e.v_RemainingLength = 0;
    e.ptr_Function = nullptr;
    PortAnswer(vl_App, MOBI_MIS_DATA_TO_SEND_CNF, p);
    return nullptr;
  }
  // One part is sent per message and not in a loop, which lets other messages, such as an overflow
  // indication, be handled between parts.
  t_mis_DataToSendReq sl_Next{};
  sl_Next.v_ManTransactionId = p;
  sl_Next.v_Length = e.v_RemainingLength;
  sl_Next.p_ReadFunctionToCall = e.ptr_Function;
  // The application is given as transmitter, not the switch. Sender then yields it on the next
  // pass, and the final confirmation reaches the right process.
  rtk_SendMsg(rtk_MakeIdentity(0, vl_App), kMisSelf, MOBI_MIS_DATA_TO_SEND_REQ, sl_Next);
  return nullptr;
}

const t_OperationDescriptor* mis1_9ApplStatusReq(t_RtkObject* pp_Object) {
  // The three bytes are the port, the selector and the value.
  if (Short(pp_Object, sizeof(t_MsgHeader) + 3)) return nullptr;
  const t_mis_StatusReq* r = Msg<t_mis_StatusReq>(pp_Object);
  const u8 p = mis3_7CheckPort(r->v_ManTransactionId, 9);
  if (p == MIS_NO_PORT) return nullptr;
  switch (r->v_StatusSelect) {
    case MIS_SELECT_MODE:
      mis4_11EnterMode(p, r->v_StatusValue);
      break;
    // Both line selectors go to the AT object's driver whatever port the request names; the port
    // is only checked for range.
    case MIS_SELECT_LINE4:
    case MIS_SELECT_LINE5: {
      t_drv_ConfigReq sl_Req{};
      sl_Req.v_ObjectType = MIS_OBJ_AT;
      sl_Req.v_StatusSelect = r->v_StatusSelect;
      sl_Req.v_StatusValue = r->v_StatusValue;
      mis_Send(PROCESS_DSL, MOBI_DRV_CONFIG_REQ, sl_Req);
      break;
    }
    default:
      break;
  }
  return nullptr;
}

const t_OperationDescriptor* mis1_12ApplFreezeReq(t_RtkObject* pp_Object) {
  // Both are assigned outright, so bits from an earlier freeze are lost, including the 0x02 bit
  // that mis2_3DrivDrvInitCnf and mis2_4DrivDrvDeinitCnf clear.
  v_mis_FreezeStatus = v_mis_UnFreezeStatus = 1;
  v_mis_FreezeProcess = Sender(pp_Object);
  mis_Send(PROCESS_SL3, MOBI_DRV_FREEZE_REQ, t_MsgHeader{});
  return nullptr;
}

const t_OperationDescriptor* mis1_14ApplConfigReq(t_RtkObject* pp_Object) {
  if (Short(pp_Object, sizeof(t_MsgHeader) + 3)) return nullptr;
  const t_mis_ConfigReq* r = Msg<t_mis_ConfigReq>(pp_Object);
  const u8 p = mis3_7CheckPort(r->v_ManTransactionId, 14);
  if (p == MIS_NO_PORT) return nullptr;
  t_drv_ConfigReq sl_Req{};
  // The port serves only to find the object kind; the request goes to PROCESS_SL3 without a look
  // at the port's own driver.
  sl_Req.v_ObjectType = a_PortComEnv[p].v_ObjectType;
  sl_Req.v_StatusSelect = r->v_StatusSelect;
  sl_Req.v_StatusValue = r->v_StatusValue;
  mis_Send(PROCESS_SL3, MOBI_DRV_CONFIG_REQ, sl_Req);
  return nullptr;
}

const t_OperationDescriptor* mis1_15ApplSwitchUartReq(t_RtkObject* pp_Object) {
  const t_mis_SwitchUartReq* r = Msg<t_mis_SwitchUartReq>(pp_Object);
  const u8 vl_App = Sender(pp_Object);
  // The length test must stay first: the && stops there for a short request, before the two fields
  // are read.
  const bool vl_Ok = !Short(pp_Object, sizeof(t_MsgHeader) + 2) &&
                     (r->v_ObjectType == MIS_OBJ_TRACE || r->v_ObjectType == MIS_OBJ_TAT) &&
                     (r->v_UartId == MIS_UART0 || r->v_UartId == MIS_UART1);
  if (!vl_Ok) {
    mis3_10SendErr(vl_App, MOBI_MIS_SWITCH_UART_ERR, MIS_CAUSE_SELECT_SERVICE, MIS_CAUSE_NOT_AVAILABLE, 0);
    return nullptr;
  }
  const u8 p = mis3_6FindPort(r->v_ObjectType);
  if (p == MIS_NO_PORT) {
    mis3_10SendErr(vl_App, MOBI_MIS_SWITCH_UART_ERR, MIS_CAUSE_SELECT_GENERAL, MIS_CAUSE_NOT_CONNECTED, 0);
    return nullptr;
  }
  if (a_PortComEnv[p].v_Uart != r->v_UartId) {
    t_drv_DisconnectReq sl_Req{};
    sl_Req.v_ObjectType = r->v_ObjectType;
    mis_Send(a_PortComEnv[p].v_DriverProcess, MOBI_DRV_DISCONNECT_REQ, sl_Req);
  }
  // Sent as well when the port is already on the requested UART, in which case the driver hears
  // nothing.
  mis_Send(vl_App, MOBI_MIS_SWITCH_UART_CNF, t_MsgHeader{});
  return nullptr;
}

const t_OperationDescriptor* mis1_30ApplChangeSecurityModeReq(t_RtkObject* pp_Object) {
  const t_mis_ChangeSecurityModeReq* r = Msg<t_mis_ChangeSecurityModeReq>(pp_Object);
  // The length test comes first so that v_Mode is not read when it is missing. Modes from 2 up are
  // refused.
  if (Short(pp_Object, sizeof(t_MsgHeader) + 1) || r->v_Mode >= 2)
    mis3_10SendErr(Sender(pp_Object), MOBI_MIS_CHANGE_SECURITY_MODE_ERR, MIS_CAUSE_SELECT_SERVICE,
                   MIS_CAUSE_NOT_AVAILABLE, 0);
  return nullptr;
}

// A driver's answer on the security mode goes on to the MMI.
const t_OperationDescriptor* mis1_31ForwardSecurityAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Any operation other than the driver's confirmation is passed on as the error.
  const t_OperationType vl_Op = m->v_OperationType == MOBI_DRV_CHANGE_SECURITY_MODE_CNF
                                    ? MOBI_MIS_CHANGE_SECURITY_MODE_CNF
                                    : MOBI_MIS_CHANGE_SECURITY_MODE_ERR;
  if (!mis_Hosted(PROCESS_MMI)) return nullptr;
  t_MsgHeader* pl_Copy = static_cast<t_MsgHeader*>(RtkGetMemory(m->v_Length));
  if (!pl_Copy) return nullptr;
  // The copy includes the header, so v_Length comes with it; the new operation and addresses are
  // given to the send call.
  std::memcpy(pl_Copy, m, m->v_Length);
  // After a failed send the block still belongs to this handler and has to be released.
  if (Rtk05_2SendMsgToProcess(kMisSelf, rtk_MakeIdentity(0, PROCESS_MMI), vl_Op, pl_Copy) != RTK_OK)
    RtkReleaseMemory(pl_Copy);
  return nullptr;
}

const t_OperationDescriptor* mis1_32ApplGetCurrentMediumReq(t_RtkObject* pp_Object) {
  t_mis_GetCurrentMediumCnf sl_Cnf{};
  sl_Cnf.v_ActiveMedium = v_mis_ActiveMedium;
  // Derived from the medium alone; no port is looked at.
  sl_Cnf.v_Connected = v_mis_ActiveMedium != MIS_MEDIUM_NONE ? 1 : 0;
  mis_Send(Sender(pp_Object), MOBI_MIS_GET_CURRENT_MEDIUM_CNF, sl_Cnf);
  return nullptr;
}

// Gives a message a handler that does nothing, which keeps it away from
// mis1_11ApplAllOthersMessages and so from the PC.
const t_OperationDescriptor* mis1_40Ignore(t_RtkObject*) { return nullptr; }

// Messages without a row of their own go to the PC whole while the
// factory-test port is connected, in the frame's byte order.
const t_OperationDescriptor* mis1_11ApplAllOthersMessages(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const u8 p = mis3_6FindPort(MIS_OBJ_TAT);
  if (p == MIS_NO_PORT || !mis3_9Connected(p)) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Without this test the body length below would wrap around to a huge count.
  if (m->v_Length < sizeof(t_MsgHeader)) return nullptr;
  u8* pl_Frame = static_cast<u8*>(RtkGetMemory(m->v_Length));
  if (!pl_Frame) return nullptr;
  // The frame's header is four 16-bit fields: length at 0, transmitter at 2, receiver at 4 and
  // operation at 6. InjectMessage in mis2driv.cpp reads the same layout.
  rtk_PutBe16(pl_Frame, m->v_Length);
  // The transmitter is rebuilt from its process number with instance 0.
  rtk_PutBe16(pl_Frame + 2, rtk_MakeIdentity(0, rtk_IdentityProcess(m->s_Transmitter)));
  rtk_PutBe16(pl_Frame + 4, m->s_Receiver);
  rtk_PutBe16(pl_Frame + 6, m->v_OperationType);
  // The block has room for v_Length bytes, so MIS_PC_HEADER must equal sizeof(t_MsgHeader): a
  // larger value would write past the end, a smaller one would leave a gap there.
  std::memcpy(pl_Frame + MIS_PC_HEADER, reinterpret_cast<const u8*>(m) + sizeof(t_MsgHeader),
              m->v_Length - sizeof(t_MsgHeader));
  mis3_13DriverData(p, 0, pl_Frame, m->v_Length);
  RtkReleaseMemory(pl_Frame);
  return nullptr;
}
