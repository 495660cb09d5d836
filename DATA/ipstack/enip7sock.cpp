// Socket core: the socket table and handles, binding, options, the socket
// operations and the notifications to the applications.
#include <cstring>

#include "din3gd.h"
#include "ipstack.h"

_IPApplTaskDB gStackTaskId[IPSTACK_NB_APPL];

namespace {

enum : u32 { IP_HDR = 20, GD_BAD_INSTANCE = 0xDB0300BDu };
enum : u16 { AUTO_PORT_FIRST = 4096, AUTO_PORT_WRAP = 8191, AUTO_PORT_COUNT = 4095 };

TResolverSocketProc p_ResolverCheck;

bool IpUp() { return (gIP.itsModule.itsAuto.itsState & AUTO_CLASS_MASK) == AUTO_UP; }

void ReleaseQueue(TIPSocket* s) {
  while (TDLListElem* e = DLL_RemHead(&s->itsInQueue)) enip_packet_release(static_cast<TPacket*>(e));
}

void AppendToIF(TIPSocket* s, TIPInterface* itf) {
  os_get_mutex(itf->itsMutex);
  s->itsIF = itf;
  DLL_InsTail(&itf->itsSockets, s);
  os_release_mutex(itf->itsMutex);
}

bool PortUsedLocked(TIPInterface* itf, TIPSocket* except, u16 port) {
  os_get_mutex(itf->itsMutex);
  const bool vl_Used = enip_sockh_is_port_used(itf, except, port);
  os_release_mutex(itf->itsMutex);
  return vl_Used;
}

bool IsUdp(const TIPSocket* s) { return s->itsType == SOCK_DGRAM_TYPE && s->itsProto == IPPROTO_UDP_NUM; }

// Looks the socket up and runs the operation on it, the socket mutex held.
template <typename F>
pmerror WithSocket(IPSocket handle, F&& f) {
  TIPSocket* s = nullptr;
  const pmerror vl_Result = enip_sockh_from_handle(handle, &s);
  if (vl_Result != ENIP_OK) return vl_Result;
  const pmerror vl_Op = f(s);
  os_release_mutex(s->itsMutex);
  return vl_Op;
}

pmerror UdpOnly(const TIPSocket* s) {
  if (s->itsType == SOCK_STREAM_TYPE) return ENIP_ERR_NOT_SUPPORTED;
  return IsUdp(s) ? ENIP_OK : ENIP_ERR_PROTO;
}

bool ReadBool(const void* value) {
  u32 v;
  std::memcpy(&v, value, 4);
  return v != 0;
}

void WriteBool(void* value, bool b) {
  const u32 v = b ? 1 : 0;
  std::memcpy(value, &v, 4);
}

}  // namespace

// ---- Notifications --------------------------------------------------------

void enip_sockp_set_resolver_check(TResolverSocketProc proc) { p_ResolverCheck = proc; }

void PostMessageToApp(u8 event, u32 socketId, u32 instance, bool toApp) {
  if (instance >= IPSTACK_NB_APPL) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_INSTANCE);
    return;
  }
  const _IPApplTaskDB& e = gStackTaskId[instance];
  t_ProcessIdentity vl_To;
  if (!toApp) {
    vl_To = rtk_MakeIdentity(e.ipa_dcm_iid, e.ipa_dcm_pid);
  } else if (socketId != ENIP_SOCKET_NONE && p_ResolverCheck && p_ResolverCheck(socketId)) {
    vl_To = rtk_MakeIdentity(0, PROCESS_DNR);
  } else {
    vl_To = rtk_MakeIdentity(e.ipa_app_iid, e.ipa_pid);
  }
  // A record nobody holds has no process to tell.
  if ((vl_To & 0xFF) == 0xFF) return;
  t_tcpip_SockNotificationInd sl_Ind{};
  sl_Ind.v_SocketId = socketId;
  sl_Ind.v_AppInstance = instance;
  sl_Ind.v_Event = event;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPP), vl_To, IPSTACK_NOTIFICATION_IND, sl_Ind);
}

void enip_sockp_notification(u32 what) {
  if (what != 8) return;
  for (u32 i = 0; i < IPSTACK_NB_APPL; ++i)
    if (gStackTaskId[i].ipa_pid != 0xFF) PostMessageToApp(IPSTACK_EV_BUFFERS, ENIP_SOCKET_NONE, i, true);
}

void enip_sockp_socket_notification(TIPSocket* s, u8 notification) {
  if (notification >= ENIP_NB_SOCK_NOTIFICATIONS || ar_enip_SockEvent[notification] == 0xFF) return;
  PostMessageToApp(ar_enip_SockEvent[notification], s->itsHandle, s->itsIntData.itsAppInstance, true);
}

void enip_sockh_notification(TIPSocket* s, u8 notification) { enip_sockp_socket_notification(s, notification); }

// ---- Handles --------------------------------------------------------------

pmerror enip_sockh_from_handle(IPSocket handle, TIPSocket** out) {
  if (!IpUp()) return ENIP_ERR_IP_DOWN;
  os_get_mutex(gIP.itsSMutex);
  TIPSocket* s = gIP.itsSockets[handle & 7];
  if (!s || s->itsHandle != handle) {
    os_release_mutex(gIP.itsSMutex);
    return ENIP_ERR_BAD_HANDLE;
  }
  os_get_mutex(s->itsMutex);
  os_release_mutex(gIP.itsSMutex);
  *out = s;
  return ENIP_OK;
}

pmerror enip_sockh_is_valid(IPSocket handle) {
  return WithSocket(handle, [](TIPSocket* s) -> pmerror {
    if (s->itsProto == IPPROTO_UDP_NUM) return ENIP_ERR_PROTO;
    u8 r = 0;
    enip_tcph_sock_get_state_internal(s, nullptr, &r);
    return r == 2 ? ENIP_OK : ENIP_ERR_NOT_CONNECTED;
  });
}

TIPSocket* enip_sockh_from_ipheader(TIPInterface* itf, bool findSource, const u8* ipHeader) {
  const u32 vl_Ihl = (ipHeader[0] & 0x0Fu) * 4u;
  const u8 vl_Proto = ipHeader[9];
  const u8* t = ipHeader + vl_Ihl;
  const u16 vl_Local = c_read_u16(t + (findSource ? 0 : 2));
  const u16 vl_Remote = c_read_u16(t + (findSource ? 2 : 0));
  const u32 vl_RemoteIP = c_read_u32(ipHeader + (findSource ? 16 : 12));
  os_get_mutex(gIP.itsSMutex);
  TIPSocket* s = nullptr;
  for (TDLListElem* e = itf->itsSockets.itsHead; e && !s; e = e->itsNext) {
    TIPSocket* c = static_cast<TIPSocket*>(e);
    if (c->itsProto != vl_Proto || c->itsLocalPort != vl_Local) continue;
    if (vl_Proto == IPPROTO_TCP_NUM && (c->itsRemoteIP != vl_RemoteIP || c->itsRemotePort != vl_Remote)) continue;
    s = c;
  }
  if (s) os_get_mutex(s->itsMutex);
  os_release_mutex(gIP.itsSMutex);
  return s;
}

// ---- Creation and destruction ---------------------------------------------

pmerror enip_socket_create(u8 type, u8 proto, IPSocket* out, const u16* instance) {
  if (!out) return ENIP_ERR_INVALID_ARG;
  if (type == SOCK_DGRAM_TYPE) {
    if (proto != 0 && proto != IPPROTO_UDP_NUM) return ENIP_ERR_PROTO;
    proto = IPPROTO_UDP_NUM;
  } else if (type == SOCK_STREAM_TYPE) {
    if (proto != 0 && proto != IPPROTO_TCP_NUM) return ENIP_ERR_PROTO;
    proto = IPPROTO_TCP_NUM;
  } else {
    return ENIP_ERR_NOT_SUPPORTED;
  }
  return enip_sockh_create_internal(type, proto, out, nullptr, instance) ? ENIP_OK : ENIP_ERR_NO_MEMORY;
}

TIPSocket* enip_sockh_create_internal(u8 type, u8 proto, IPSocket* out, TIPSocket* accepted, const u16* param) {
  if (!IpUp()) return nullptr;
  TIPSocket* s = static_cast<TIPSocket*>(os_malloc(sizeof(TIPSocket)));
  if (!s) return nullptr;
  std::memset(static_cast<void*>(s), 0, sizeof(TIPSocket));
  os_get_mutex(gIP.itsSMutex);
  u32 vl_Slot = 0;
  while (vl_Slot < ENIP_NB_SOCKETS && gIP.itsSockets[vl_Slot]) ++vl_Slot;
  if (vl_Slot == ENIP_NB_SOCKETS) {
    os_release_mutex(gIP.itsSMutex);
    os_free(s);
    return nullptr;
  }
  s->itsMutex = os_create_mutex();
  if (!s->itsMutex) {
    os_release_mutex(gIP.itsSMutex);
    os_free(s);
    return nullptr;
  }
  s->itsHandle = vl_Slot + gIP.itsHandleShift;
  gIP.itsHandleShift = gIP.itsHandleShift > 0xFFFFFFFFu - 8u - 7u ? 8u : gIP.itsHandleShift + 8u;
  if (accepted)
    s->itsIntData.itsAppInstance = accepted->itsIntData.itsAppInstance;
  else
    s->itsIntData.itsAppInstance = param ? *param : 0xFFFF;
  enip_timer_init(&s->itsRetrTimer, &gIP.itsModule);
  enip_timer_init(&s->itsConnectShutdownTimer, &gIP.itsModule);
  enip_timer_init(&s->itsDelayedACKTimer, &gIP.itsModule);
  DLL_Init(&s->itsInQueue);
  s->itsType = type;
  s->itsProto = proto;
  s->itsLastICMPUnreachableError = ICMP_ERR_NONE;
  s->itsTTL = 64;
  s->itsTOS = 0;
  s->itsIPFlags = IPSOCK_CREATED;
  s->itsTCPFlags = 0x02;
  gIP.itsSockets[vl_Slot] = s;
  os_release_mutex(gIP.itsSMutex);
  if (out) *out = s->itsHandle;
  return s;
}

pmerror enip_socket_destroy(IPSocket handle) { return enip_sockh_destroy_internal(handle, true); }

pmerror enip_sockh_destroy_internal(IPSocket handle, bool lockInterface) {
  os_get_mutex(gIP.itsSMutex);
  TIPSocket* s = gIP.itsSockets[handle & 7];
  if (!s || s->itsHandle != handle) {
    os_release_mutex(gIP.itsSMutex);
    return ENIP_ERR_BAD_HANDLE;
  }
  gIP.itsSockets[handle & 7] = nullptr;
  os_get_mutex(s->itsMutex);
  if (s->itsProto == IPPROTO_TCP_NUM) enip_tcph_sock_cleanup(s, !lockInterface);
  os_release_mutex(s->itsMutex);
  os_destroy_mutex(s->itsMutex);
  if (TIPInterface* itf = s->itsIF) {
    if (lockInterface) os_get_mutex(itf->itsMutex);
    DLL_RemElem(&itf->itsSockets, s);
    if (lockInterface) os_release_mutex(itf->itsMutex);
  }
  ReleaseQueue(s);
  enip_timer_cancel(&s->itsRetrTimer);
  enip_timer_cancel(&s->itsConnectShutdownTimer);
  enip_timer_cancel(&s->itsDelayedACKTimer);
  os_free(s);
  os_release_mutex(gIP.itsSMutex);
  return ENIP_OK;
}

void enip_sockh_IF_init(TIPInterface* itf) {
  itf->itsAutoBindPort = static_cast<u16>(AUTO_PORT_FIRST + os_get_tick_count() % AUTO_PORT_COUNT);
}

void enip_sockh_IF_term(TIPInterface* itf) {
  while (TDLListElem* e = itf->itsSockets.itsHead) {
    const IPSocket h = static_cast<TIPSocket*>(e)->itsHandle;
    if (enip_sockh_destroy_internal(h, false) != ENIP_OK) DLL_RemHead(&itf->itsSockets);
  }
}

// ---- Binding --------------------------------------------------------------

bool enip_sockh_is_port_used(TIPInterface* itf, TIPSocket* except, u16 port) {
  for (TDLListElem* e = itf->itsSockets.itsHead; e; e = e->itsNext)
    if (e != except && static_cast<TIPSocket*>(e)->itsLocalPort == port) return true;
  return false;
}

pmerror enip_socket_bind(IPSocket handle, u32 localIP, u16 localPort) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (s->itsProto != IPPROTO_UDP_NUM && s->itsProto != IPPROTO_TCP_NUM) return ENIP_ERR_PROTO;
    if ((s->itsIF && localIP != 0 && localIP != s->itsIF->itsDriverInfo.itsLocalIP) ||
        (s->itsLocalPort != 0 && localPort != 0 && localPort != s->itsLocalPort))
      return ENIP_ERR_NO_IF;
    if (localIP == ENIP_ADDR_NONE) return ENIP_ERR_INVALID_ARG;
    TIPInterface* pl_New = nullptr;
    if (!s->itsIF && localIP != 0 && (localIP >> 24) != 127) {
      pl_New = enip_iph_find_IF(localIP);
      if (!pl_New) return ENIP_ERR_NO_LOCAL_ADDR;
      if (s->itsLocalPort && PortUsedLocked(pl_New, s, s->itsLocalPort)) return ENIP_ERR_ADDR_IN_USE;
    }
    TIPInterface* pl_If = s->itsIF ? s->itsIF : pl_New;
    if (localPort != 0 && localPort != s->itsLocalPort) {
      if (pl_If && PortUsedLocked(pl_If, s, localPort)) return ENIP_ERR_ADDR_IN_USE;
      s->itsLocalPort = localPort;
    }
    if (pl_New) AppendToIF(s, pl_New);
    return ENIP_OK;
  });
}

pmerror enip_sockh_autobind_IF(TIPSocket* s, u32 destIP) {
  if (s->itsIF) return ENIP_OK;
  if (destIP == 0 || destIP == ENIP_ADDR_NONE) return ENIP_ERR_INVALID_ARG;
  for (TIPInterface& itf : gIP.itsInterfaces) {
    if (itf.itsDriverInfo.itsLocalIP == ENIP_ADDR_NONE) continue;
    if (s->itsLocalPort && PortUsedLocked(&itf, s, s->itsLocalPort)) continue;
    s->itsIPFlags |= IPSOCK_AUTO_IF;
    AppendToIF(s, &itf);
    return ENIP_OK;
  }
  return ENIP_ERR_NO_IF;
}

pmerror enip_sockh_autobind_port(TIPSocket* s) {
  TIPInterface* itf = s->itsIF;
  if (!itf) return ENIP_ERR_NO_IF;
  if (s->itsLocalPort) return ENIP_OK;
  pmerror vl_Result = ENIP_ERR_NO_IF;
  os_get_mutex(itf->itsMutex);
  for (u32 i = 0; i < AUTO_PORT_COUNT; ++i) {
    u16 p = static_cast<u16>(itf->itsAutoBindPort + 1);
    if (p >= AUTO_PORT_WRAP) p = AUTO_PORT_FIRST;
    itf->itsAutoBindPort = p;
    if (!enip_sockh_is_port_used(itf, s, p)) {
      s->itsLocalPort = p;
      vl_Result = ENIP_OK;
      break;
    }
  }
  os_release_mutex(itf->itsMutex);
  return vl_Result;
}

pmerror enip_sockh_dgram_connect(TIPSocket* s, u32 destIP, u16 destPort) {
  if ((s->itsRemoteIP || s->itsRemotePort) && (s->itsRemoteIP != destIP || s->itsRemotePort != destPort))
    ReleaseQueue(s);
  s->itsRemoteIP = destIP;
  s->itsRemotePort = destPort;
  return ENIP_OK;
}

// ---- Sending helpers ------------------------------------------------------

pmerror enip_sockh_packet_allocate(TIPSocket* s, u32 ipPayloadLen, PacketFlags kind, TPacket** out) {
  TIPInterface* itf = s->itsIF;
  if (!itf) return ENIP_ERR_NO_IF;
  const TIPDriverInfo& d = itf->itsDriverInfo;
  if (ipPayloadLen > 65515u || ipPayloadLen + IP_HDR > d.itsMTU) return ENIP_ERR_MSG_SIZE;
  TPacket* p = enip_packet_allocate(&gIP.itsModule, ipPayloadLen + IP_HDR + d.itsFrontOverhead + d.itsBackOverhead, kind);
  if (!p) return ENIP_ERR_NO_PACKET;
  p->itsData = p->itsBuffer + d.itsFrontOverhead;
  p->itsMarker = p->itsData + IP_HDR;
  p->itsDataLen = ipPayloadLen + IP_HDR;
  *out = p;
  return ENIP_OK;
}

pmerror enip_sockh_prepare_send(TIPSocket* s, TPacket* p, u32 destIP) {
  if (enip_sockh_autobind_port(s) != ENIP_OK) return ENIP_ERR_ADDR_IN_USE;
  u8* h = p->itsData;
  h[0] = 0x45;
  h[1] = s->itsTOS;
  c_write_u16(h + 2, static_cast<u16>(p->itsDataLen));
  c_write_u16(h + 4, 0);
  c_write_u16(h + 6, (s->itsIPFlags & IPSOCK_DONT_FRAG) ? 0x4000 : 0);
  h[8] = s->itsTTL;
  h[9] = s->itsProto;
  c_write_u16(h + 10, 0);
  c_write_u32(h + 12, s->itsIF->itsDriverInfo.itsLocalIP);
  c_write_u32(h + 16, destIP);
  return ENIP_OK;
}

// ---- Options --------------------------------------------------------------

pmerror enip_socket_set_option(IPSocket handle, u32 option, const void* value, u32 length) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    const u8* v = static_cast<const u8*>(value);
    switch (option) {
      case 0:
        if (length != 1 || !v || v[0] == 0) return ENIP_ERR_INVALID_ARG;
        s->itsTTL = v[0];
        return ENIP_OK;
      case 1:
        if (length != 1 || !v) return ENIP_ERR_INVALID_ARG;
        s->itsTOS = v[0];
        return ENIP_OK;
      case 2:
      case 3:
      case 4:
      case 5:
      case 6: {
        if (length != 4 || !v) return ENIP_ERR_INVALID_ARG;
        const bool b = ReadBool(v);
        auto Set = [b](u8& f, u8 bit) { f = static_cast<u8>(b ? (f | bit) : (f & ~bit)); };
        if (option == 2) s->itsTCPFlags = static_cast<u8>(b ? (s->itsTCPFlags & ~0x02) : (s->itsTCPFlags | 0x02));
        if (option == 3) Set(s->itsIPFlags, IPSOCK_DONT_FRAG);
        if (option == 4) Set(s->itsTCPFlags, 0x20);
        if (option == 5) Set(s->itsTCPCongestionFlags, 0x01);
        if (option == 6) Set(s->itsTCPCongestionFlags, 0x02);
        return ENIP_OK;
      }
      default: return ENIP_ERR_NO_OPTION;
    }
  });
}

pmerror enip_socket_get_option(IPSocket handle, u32 option, void* value, u32 size, u32* length) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    u8* v = static_cast<u8*>(value);
    switch (option) {
      case 0:
      case 1:
        if (size < 1 || !v) return ENIP_ERR_INVALID_ARG;
        v[0] = option == 0 ? s->itsTTL : s->itsTOS;
        if (length) *length = 1;
        return ENIP_OK;
      case 2:
      case 3:
      case 4:
        if (size < 4 || !v) return ENIP_ERR_INVALID_ARG;
        WriteBool(v, option == 2   ? !(s->itsTCPFlags & 0x02)
                     : option == 3 ? (s->itsIPFlags & IPSOCK_DONT_FRAG) != 0
                                   : (s->itsTCPFlags & 0x20) != 0);
        if (length) *length = 4;
        return ENIP_OK;
      default: return ENIP_ERR_NO_OPTION;
    }
  });
}

// ---- Socket operations ----------------------------------------------------

pmerror enip_socket_sendto(IPSocket handle, u32 destIP, u16 destPort, const u8* data, u32 len) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = UdpOnly(s)) return e;
    if (!data && len) return ENIP_ERR_INVALID_ARG;
    TPacket* p = nullptr;
    pmerror e = enip_udph_presendto_ex(s, len, &p, destIP);
    if (e != ENIP_OK) return e;
    if (len) std::memcpy(p->itsMarker, data, len);
    e = enip_udph_sendto_ex(s, p, len, destIP, destPort);
    if (e == ENIP_OK) enip_sockh_notification(s, SOCKN_SENT);
    return e;
  });
}

pmerror enip_socket_recvfrom(IPSocket handle, u32* srcIP, u16* srcPort, u8* buffer, u32 size, u32* len) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = UdpOnly(s)) return e;
    if (!len) return ENIP_ERR_INVALID_ARG;
    return enip_udph_sock_recvfrom(s, srcIP, srcPort, buffer, size, len);
  });
}

pmerror enip_socket_recv_packet(IPSocket handle, u32* srcIP, u16* srcPort, TPacket** packet) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = UdpOnly(s)) return e;
    if (!packet) return ENIP_ERR_INVALID_ARG;
    return enip_udph_sock_recv_packet(s, srcIP, srcPort, packet);
  });
}

pmerror enip_socket_connect(IPSocket handle, u32 destIP, u16 destPort, u32 timeout) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (IsUdp(s)) return enip_sockh_dgram_connect(s, destIP, destPort);
    if (s->itsProto != IPPROTO_TCP_NUM) return ENIP_ERR_PROTO;
    return enip_tcph_sock_connect(s, destIP, destPort, timeout);
  });
}

static pmerror TcpOnly(const TIPSocket* s) { return s->itsProto == IPPROTO_TCP_NUM ? ENIP_OK : ENIP_ERR_PROTO; }

pmerror enip_socket_send(IPSocket handle, const u8* data, u32 len, u32* sent) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = TcpOnly(s)) return e;
    if (!sent || !data) return ENIP_ERR_INVALID_ARG;
    *sent = 0;
    if (len == 0) return ENIP_OK;
    const pmerror e = enip_tcph_sock_send(s, data, len, sent);
    if (e == ENIP_OK) enip_sockh_notification(s, SOCKN_SENT);
    return e;
  });
}

pmerror enip_socket_recv(IPSocket handle, u8* buffer, u32 size, u32* received, bool peek) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = TcpOnly(s)) return e;
    if (!received || !buffer) return ENIP_ERR_INVALID_ARG;
    *received = 0;
    if (size == 0) return ENIP_OK;
    return peek ? enip_tcph_sock_recv_msg_peek(s, buffer, size, received) : enip_tcph_sock_recv(s, buffer, size, received);
  });
}

pmerror enip_socket_shutdown(IPSocket handle, u8 mode, u32 timeout) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = TcpOnly(s)) return e;
    if (mode > 3) return ENIP_ERR_INVALID_ARG;
    if (mode & 1)
      if (pmerror e = enip_tcph_shutdown_read(s)) return e;
    return (mode & 2) ? enip_tcph_shutdown_write(s, timeout) : pmerror{ENIP_OK};
  });
}

pmerror enip_socket_abort(IPSocket handle) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = TcpOnly(s)) return e;
    return enip_tcph_sock_abort_internal(s, false);
  });
}

pmerror enip_socket_get_state(IPSocket handle, u8* local, u8* remote) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (pmerror e = TcpOnly(s)) return e;
    enip_tcph_sock_get_state_internal(s, local, remote);
    return ENIP_OK;
  });
}

pmerror enip_socket_get_tcp_state(IPSocket handle, u8* state) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (!state) return ENIP_ERR_INVALID_ARG;
    *state = s->itsState;
    return ENIP_OK;
  });
}

pmerror enip_socket_is_data_available(IPSocket handle, u32* flag) {
  return WithSocket(handle, [&](TIPSocket* s) -> pmerror {
    if (!flag) return ENIP_ERR_INVALID_ARG;
    *flag = s->itsInQueue.itsHead ? 1 : 0;
    return ENIP_OK;
  });
}

#define ENIP_GETTER(name, type, field)                                    \
  pmerror name(IPSocket handle, type* out) {                              \
    return WithSocket(handle, [&](TIPSocket* s) -> pmerror {              \
      if (!out) return ENIP_ERR_INVALID_ARG;                              \
      *out = s->field;                                                    \
      return ENIP_OK;                                                     \
    });                                                                   \
  }
ENIP_GETTER(enip_socket_get_type, u8, itsType)
ENIP_GETTER(enip_socket_get_proto, u8, itsProto)
ENIP_GETTER(enip_socket_get_local_port, u16, itsLocalPort)
ENIP_GETTER(enip_socket_get_remote_ip, u32, itsRemoteIP)
ENIP_GETTER(enip_socket_get_remote_port, u16, itsRemotePort)
#undef ENIP_GETTER
