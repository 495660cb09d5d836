// MMS sockets over the IP stack: a table of 3, a 5-deep send queue each
// drained by the heartbeat, flow control on the stack's buffer errors and
// one callback per socket.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "ipstack.h"
#include "mmscommon.h"
#include "mmsnet0int.h"

MSocket* gp_MmsnetSock;
u32 gv_MmsnetHeartbeatTime = 400;

namespace {
struct t_Mmsnet_Socket {
  MSocket v_MSocket;
  bool v_IsOccupied;
};
t_Mmsnet_Socket a_SocketQueue[MMSNET_NB_SOCKETS];
u16 v_NextId;
enum : u32 { MMSNET_GD_BAD_ADDRESS = 0xEE010D02, MMSNET_GD_NULL_SOCKET = 0xEE010D03 };
enum : u8 { MMSNET_TCP_SLOTS = 12, MMSNET_SLOT_IN_FLIGHT = 0x09 };

t_TimerID Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_MMSNET, vp_Op); }
void StartTimer(t_OperationType vp_Op, u32 vp_Ticks) {
  RtkStopTimer(Timer(vp_Op));
  RtkStartTimer(Timer(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MMSNET), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

MSocket* Find(u32 vp_SocketId) {
  for (t_Mmsnet_Socket& e : a_SocketQueue)
    if (e.v_IsOccupied && e.v_MSocket.s == vp_SocketId) return &e.v_MSocket;
  return nullptr;
}
t_Mmsnet_Socket* EntryOf(const MSocket* ps) {
  for (t_Mmsnet_Socket& e : a_SocketQueue)
    if (e.v_IsOccupied && &e.v_MSocket == ps) return &e;
  return nullptr;
}
MSocket* LastWritten() {
  for (t_Mmsnet_Socket& e : a_SocketQueue)
    if (e.v_IsOccupied && e.v_MSocket.v_LastSocDataWritten) return &e.v_MSocket;
  return nullptr;
}
void Notify(MSocket* ps, u8 vp_Kind, MDword vp_Status) {
  if (ps != nullptr && ps->pfnNotify != nullptr) ps->pfnNotify(vp_Kind, vp_Status, ps->pUserData);
}

void StartHeartbeat() { StartTimer(MMSNET_SOCKET_HEARTBEAT_TIMER, mmsnet_MsToTicks(mmsnet2_47AdjustedHeartBeat())); }

void SendStep(MSocket* ps) {
  SendDataQueue& e = ps->q[0];
  const u16 n = e.nDataLen - e.nBytesSent;
  for (t_Mmsnet_Socket& t : a_SocketQueue) t.v_MSocket.v_LastSocDataWritten = false;
  ps->v_LastSocDataWritten = true;
  const s32 vl_Sent = bsd_send(ps->s, e.aData + e.nBytesSent, n, 0);
  if (vl_Sent < 0) {
    const s32 vl_Code = _bsd_getlasterror(gv_MmsnetObject.vPppInstance);
    const V3_ESTATUS vl_Status = mmsnet2_30GetSockErr(vl_Code);
    if (vl_Code == 213 || vl_Code == 226) {
      ps->nState |= MSOCK_BLOCKED;
    } else if (vl_Code == 227) {
      ps->nState &= static_cast<u8>(~MSOCK_BLOCKED);
      gv_MmsnetHeartbeatTime = 15000;
    }
    if (vl_Status != V3_ESocketWouldBlock && vl_Status != V3_ESocketQueueFull)
      Notify(ps, SOCKETNOTIFICATION_ERROR, vl_Status);
    return;
  }
  e.nBytesSent = static_cast<u16>(e.nBytesSent + (u32)vl_Sent);
  if (e.nBytesSent < e.nDataLen) return;
  const u16 vl_Id = e.nID;
  for (u8 i = 0; i + 1 < MMSNET_SEND_QUEUE; ++i) ps->q[i] = ps->q[i + 1];
  ps->q[MMSNET_SEND_QUEUE - 1].v_Filled = false;
  if (!ps->q[0].v_Filled) Notify(ps, SOCKETNOTIFICATION_SEND, vl_Id);
}
}  // namespace

V3_ESTATUS mmsnet2_30GetSockErr(s32 vp_StackCode) {
  switch (vp_StackCode) {
    case 201: return V3_ESocketWouldBlock;
    case 213: case 226: case 227: return V3_ESocketQueueFull;
    case 214: return V3_ESocketAlreadyConnected;
    case 215: return V3_ESocketNotConnected;
    case 216: return V3_ESocketTimedout;
    case 217: return V3_ESocketConnRefused;
    case 221: return V3_EOutOfMemory;
    case 240: return V3_ESocketNetUnreach;
    default: return V3_ESocketErr;
  }
}

u32 mmsnet2_48HeartBeatPeriod(u8 vp_B, u8 vp_U, bool vp_Slot0Used) {
  if (!vp_Slot0Used) return 400;
  const u32 B = vp_B > 9 ? 9 : vp_B, U = vp_U;
  if (B == 9) {
    if (U == 0) return 4500;
    if (U <= 7) return 4220 - 220 * U;
    return 400;
  }
  if (!(U + B > 9 && B > 2)) return 4500;  // 9 - U < B
  const u32 D = B - (9 - U);
  const u32 Q = (B >= 3 && B <= 5) ? 2 : B / 3 + (B % 3 == 2 ? 1 : 0);
  return B - Q >= D ? 3250 - 250 * D : 500;
}

u32 mmsnet2_47AdjustedHeartBeat() {
  if (gv_MmsnetHeartbeatTime > 400) {
    const u32 v = gv_MmsnetHeartbeatTime;
    gv_MmsnetHeartbeatTime = 400;
    return v;
  }
  const u16 vl_Mss = enip_tcph_get_mss_data();
  const u32 vl_Seg = (vl_Mss >= 1 && vl_Mss <= MMSNET_SEND_MAX) ? vl_Mss : u32{MMSNET_SEND_MAX};
  const u32 vl_Wnd = enip_tcph_get_mms_wnd_size();
  u32 B = vl_Wnd == 0 ? 9 : vl_Wnd / vl_Seg;
  if (B > 9) B = 9;
  u8 U = 0;
  for (u32 i = 0; i < MMSNET_TCP_SLOTS; ++i)
    if ((enip_get_tcp_packets_flag(i) & MMSNET_SLOT_IN_FLIGHT) == MMSNET_SLOT_IN_FLIGHT) ++U;
  return mmsnet2_48HeartBeatPeriod(static_cast<u8>(B), U, enip_get_tcp_packets_flag(0) != 0);
}

void mmsnet2_1SocketReset() {
  for (t_Mmsnet_Socket& e : a_SocketQueue) e = t_Mmsnet_Socket{};
  gp_MmsnetSock = nullptr;
  gv_MmsnetHeartbeatTime = 400;
}

MBool Q7_DeviceSocketOpenCommSession(MUint, MUint) { return 1; }
void Q7_DeviceSocketCloseCommSession() {}

MBool Q7_DeviceSocketNew(MSocket** pps, MUint nType) {
  if (pps == nullptr || gv_MmsnetObject.vState != MMSNET_ACTIVATED) return 0;
  static constexpr u32 k_Protocol[] = {6, 11, 0};
  if (nType < 1 || nType > 3) return 0;
  const s32 s = bsd_socket(BSD_AF_INET, BSD_SOCK_STREAM, k_Protocol[nType - 1], gv_MmsnetObject.vPppInstance);
  if (s < 0) return 0;
  t_Mmsnet_Socket* pl_Free = nullptr;
  for (t_Mmsnet_Socket& e : a_SocketQueue)
    if (!e.v_IsOccupied && pl_Free == nullptr) pl_Free = &e;
  if (pl_Free == nullptr) {  // a socket out of the table could never be found again
    bsd_close(static_cast<u32>(s));
    return 0;
  }
  u32 vl_On = 1;
  bsd_ioctl(static_cast<u32>(s), BSD_FIONBIO, &vl_On);
  pl_Free->v_IsOccupied = true;
  MSocket& m = pl_Free->v_MSocket;
  m.s = static_cast<u16>(s);
  m.nState = 0;
  m.v_SockType = static_cast<u8>(nType);
  m.v_LastSocDataWritten = false;
  m.pfnNotify = nullptr;
  m.pUserData = nullptr;
  for (SendDataQueue& q : m.q) q.v_Filled = false;
  gp_MmsnetSock = &m;
  *pps = &m;
  return 1;
}

void Q7_DeviceSocketSetCallback(MSocket* ps, SOCKETCALLBACK pfn, void* pUserData) {
  if (ps == nullptr) return;
  ps->pfnNotify = pfn;
  ps->pUserData = pUserData;
}

V3_ESTATUS Q7_DeviceSocketConnect(MSocket* ps, const char* pszServer, u16 nPort) {
  if (ps == nullptr || pszServer == nullptr || pszServer[0] == 0) return V3_EInvalidArgument;
  const u32 vl_Addr = bsd_inet_addr(pszServer);
  if (vl_Addr == 0xFFFFFFFF) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_BAD_ADDRESS);
    return V3_EInvalidArgument;
  }
  bsd_sockaddr sl_To{};
  sl_To.family = BSD_AF_INET;
  sl_To.port = bsd_htons(nPort);
  sl_To.address = vl_Addr;
  if (bsd_connect(ps->s, &sl_To, sizeof sl_To) == 0) {
    ps->nState |= MSOCK_CONNECTING;
    enip_tcph_set_mms_sock_handle(ps->s);
    enip_tcph_set_mms_wnd_sock(ps->s);
    return V3_ESocketSucc;
  }
  const V3_ESTATUS vl_Status = mmsnet2_30GetSockErr(_bsd_getlasterror(gv_MmsnetObject.vPppInstance));
  if (vl_Status == V3_ESocketWouldBlock) return vl_Status;
  ps->nState |= vl_Status == V3_ESocketAlreadyConnected ? MSOCK_CONNECTED : MSOCK_FAILED;
  return vl_Status;
}

V3_ESTATUS Q7_DeviceSocketSend(MSocket* ps, const MByte* pBuf, MDword nLen, u16* pnID) {
  if (ps == nullptr || pBuf == nullptr || nLen == 0 || nLen > MMSNET_SEND_MAX) return V3_ESocketErr;
  SendDataQueue* pl_Free = nullptr;
  for (SendDataQueue& q : ps->q)
    if (!q.v_Filled) {
      pl_Free = &q;
      break;
    }
  if (pl_Free == nullptr) return V3_ESocketQueueFull;
  StartTimer(MMSNET_LINGER_TIMER, MMSNET_LINGER_TICKS);
  std::memcpy(pl_Free->aData, pBuf, nLen);
  pl_Free->v_Filled = true;
  pl_Free->nDataLen = static_cast<u16>(nLen);
  pl_Free->nBytesSent = 0;
  v_NextId = static_cast<u16>(v_NextId % 65535 + 1);
  pl_Free->nID = v_NextId;
  if (pnID != nullptr) *pnID = v_NextId;
  return V3_ESocketSucc;
}

void Q7_DeviceSocketHeartBeat(MSocket* ps) {
  if (ps == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_NULL_SOCKET);
    return;
  }
  if (ps->nState == MSOCK_CONNECTED && ps->q[0].v_Filled) SendStep(ps);
}

MBool Q7_DeviceSocketCanRead(MSocket* ps, MDword* pdwBytesCanBeRead) {
  if (ps == nullptr || (ps->nState & MSOCK_CONNECTED) == 0) return 0;
  const s32 n = enip_tcph_sock_available(ps->s);
  if (n < 1) return 0;
  if (pdwBytesCanBeRead != nullptr) *pdwBytesCanBeRead = static_cast<MDword>(n);
  return 1;
}

V3_ESTATUS Q7_DeviceSocketRecv(MSocket* ps, MByte* pBuf, MInt16* pLen) {
  if (ps == nullptr || pBuf == nullptr || pLen == nullptr || *pLen <= 0) return V3_EInvalidArgument;
  StartTimer(MMSNET_LINGER_TIMER, MMSNET_LINGER_TICKS);
  if (!Q7_DeviceSocketCanRead(ps, nullptr)) {
    *pLen = 0;
    return V3_ESocketNoData;
  }
  const s32 n = bsd_recv(ps->s, pBuf, *pLen, 0);
  if (n < 0) {
    *pLen = 0;
    return mmsnet2_30GetSockErr(_bsd_getlasterror(gv_MmsnetObject.vPppInstance));
  }
  *pLen = static_cast<MInt16>(n);
  return V3_ESocketSucc;
}

void Q7_DeviceSocketClose(MSocket** pps) {
  if (pps == nullptr || *pps == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_NULL_SOCKET);
    return;
  }
  MSocket* ps = *pps;
  RtkStopTimer(Timer(MMSNET_LINGER_TIMER));
  RtkStopTimer(Timer(MMSNET_SOCKET_HEARTBEAT_TIMER));
  gv_MmsnetHeartbeatTime = 400;
  if (bsd_close(ps->s) != 0 && _bsd_getlasterror(gv_MmsnetObject.vPppInstance) == 214 &&
      bsd_shutdown(ps->s, 2) == 0)
    bsd_close(ps->s);
  Notify(ps, SOCKETNOTIFICATION_CLOSE, V3_ESocketNotConnected);
  if (t_Mmsnet_Socket* e = EntryOf(ps)) *e = t_Mmsnet_Socket{};  // the queued copies go with it
  *pps = nullptr;
  if (gp_MmsnetSock == ps) gp_MmsnetSock = nullptr;
}

V3_ESTATUS Q7_DeviceSocketRecvLine(MSocket* ps, MByte* pBuf, MInt16* pLen) {
  if (ps == nullptr || pBuf == nullptr || pLen == nullptr || *pLen <= 0) return V3_EInvalidArgument;
  const MInt16 vl_Size = *pLen;
  *pLen = 0;
  if (!Q7_DeviceSocketCanRead(ps, nullptr)) return V3_ESocketNoData;
  const s32 vl_Peeked = bsd_recv(ps->s, pBuf, vl_Size, 2);
  if (vl_Peeked < 0) {
    const V3_ESTATUS s = mmsnet2_30GetSockErr(_bsd_getlasterror(gv_MmsnetObject.vPppInstance));
    Notify(ps, SOCKETNOTIFICATION_ERROR, s);
    return s;
  }
  s32 vl_Line = 0;
  while (vl_Line < vl_Peeked && pBuf[vl_Line] != '\n') ++vl_Line;
  if (vl_Line == vl_Peeked) {
    std::memset(pBuf, 0, vl_Size);
    return V3_ESocketNoData;
  }
  const s32 n = bsd_recv(ps->s, pBuf, vl_Line + 1, 0);
  if (n != vl_Line + 1) return V3_ESocketErr;
  std::memset(pBuf + n, 0, vl_Size - n);
  *pLen = static_cast<MInt16>(n);
  return V3_ESocketSucc;
}

V3_ESTATUS Q7_DeviceSocketBind(MSocket* ps, u16 nPort) {
  if (ps == nullptr) return V3_ESocketErr;
  bsd_sockaddr sl_Addr{};
  sl_Addr.family = BSD_AF_INET;
  sl_Addr.port = bsd_htons(nPort);
  return bsd_bind(ps->s, &sl_Addr, sizeof sl_Addr) == 0 ? V3_ESocketSucc : V3_ESocketErr;
}

MBool Q7_DeviceSocketIsValid(MSocket* ps) {
  const t_Mmsnet_Socket* e = EntryOf(ps);
  if (e == nullptr) return 0;
  if (ps->v_SockType != 1) return 1;
  return enip_sockh_is_valid(ps->s) == 0 ? 1 : 0;
}

MDword Q7_DeviceSocketGetMaxRecvPacketSize() { return Q7_DeviceSocketGetMaxSendPacketSize(); }

u16 Q7_DeviceGetSocketPort() {
  const u8* pl_Wap = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + gv_MmsnetObject.vCurrentProxy);
  if (pl_Wap == nullptr) return 0;
  return static_cast<u16>(pl_Wap[WAP_GPRS_LINK + 4] << 8 | pl_Wap[WAP_GPRS_LINK + 5]);
}

MDword Q7_DeviceSocketGetMaxSendPacketSize() {
  const u16 vl_Mss = enip_tcph_get_mss_data();
  return (vl_Mss >= 1 && vl_Mss < MMSNET_SEND_MAX) ? MDword{vl_Mss} : MDword{MMSNET_SEND_MAX};
}

// The socket written last hears a time-out (linger, loss); with none a
// level-2 report.
void mmsnet2_39SocketTimeout() {
  const MSocket* ps = LastWritten();
  if (ps == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_NO_SOCKET);
    return;
  }
  mmsnet2_39CallSocketCallback(SOCKETNOTIFICATION_ERROR, static_cast<u16>(ps->s), V3_ESocketTimedout);
}

void mmsnet2_39CallSocketCallback(s16 vp_Notification, u16 vp_SocketId, u32 vp_Status) {
  t_mmsnet_CallCallbackInd sl_Ind{};
  sl_Ind.v_Notification = vp_Notification;
  sl_Ind.v_SocketId = vp_SocketId;
  sl_Ind.v_Status = vp_Status;
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_MMSNET);
  rtk_SendMsg(vl_Self, vl_Self, MMSNET_CALL_CALLBACK_FUNC_IND, sl_Ind);
}

// The deferred callback: to the socket's owner when the socket is still in
// the table (a socket closed meanwhile hears nothing).
MMSNET_HANDLER(mmsnet1_40SemCallCallbackFunc) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_mmsnet_CallCallbackInd)) return nullptr;
  const auto* m = reinterpret_cast<const t_mmsnet_CallCallbackInd*>(pl_Msg);
  Notify(Find(m->v_SocketId), static_cast<u8>(m->v_Notification), m->v_Status);
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_18SemPPPNotification) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_tcpip_SockNotificationInd)) return nullptr;
  const auto* m = reinterpret_cast<const t_tcpip_SockNotificationInd*>(pl_Msg);
  MSocket* ps = Find(m->v_SocketId);
  if (ps == nullptr) return nullptr;
  switch (m->v_Event) {
    case 2: ps->nState = 0; break;
    case 3:
    case 8:
      if (MSocket* pl_Last = LastWritten()) pl_Last->nState &= static_cast<u8>(~MSOCK_BLOCKED);
      break;
    case 4:
      if (ps->nState != 0) Notify(ps, SOCKETNOTIFICATION_RECEIVE, V3_ESocketSucc);
      break;
    case 5:
      ps->nState = static_cast<u8>((ps->nState & ~MSOCK_CONNECTING) | MSOCK_CONNECTED);
      Notify(ps, SOCKETNOTIFICATION_CONNECT, V3_ESocketSucc);
      StartHeartbeat();
      return s_mmsnet_ACTIVATED;
    case 6:
    case 7:
      if (ps->nState != 0) Notify(ps, SOCKETNOTIFICATION_ERROR, V3_ESocketNotConnected);
      break;
    case 10:
      if (ps->nState & MSOCK_CONNECTED) {
        Notify(ps, SOCKETNOTIFICATION_ERROR, V3_ESocketNetUnreach);
        ps->nState = 0;
        return s_mmsnet_DEACTIVATING;
      }
      break;
    case 11: Notify(ps, SOCKETNOTIFICATION_SEND, V3_ESocketSucc); break;
    default: break;
  }
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_MMSNET, &pl_State);
  return pl_State;
}

MMSNET_HANDLER(mmsnet1_41SemHeartbeat) {
  if (gp_MmsnetSock == nullptr) return nullptr;
  StartHeartbeat();
  Q7_DeviceSocketHeartBeat(gp_MmsnetSock);
  return nullptr;
}
