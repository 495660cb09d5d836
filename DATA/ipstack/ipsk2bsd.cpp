// The socket interface of the stack: BSD-style calls in the callers' tasks,
// one socket error per application, and bringing network connections up
// and down for the applications.
#include <cstring>

#include "din3gd.h"
#include "ipstack.h"

// Socket calls find the application instance behind a handle, check their arguments, pass the work
// to the enip layer and store any mapped error in that instance's table entry, where
// _bsd_getlasterror reads it. Connections are counted per driver: _bsd_stack_up claims an entry
// and either starts a driver or joins a running one, and _bsd_stack_down gives the entry back and
// stops the driver with its last user. _bsd_stack_up has to come before bsd_socket, which refuses
// an instance whose entry is free. gStackMutex covers connection changes, while socket fields are
// read under the socket's own mutex.
TBsdDrvUpProc ga_bsd_DrvUp[3];
// Indexed by connection type, 1 or 2. With no procedure for a type, _bsd_stack_down just frees the
// entry.
TBsdDrvDownProc ga_bsd_DrvDown[3];
// Raised when an application joins a running driver and lowered in _bsd_stack_down; the driver is
// only taken down when no user remains.
u16 gPPPUsers[IPSTACK_NB_DRIVERS];
// One pair for the whole stack, not per driver: it holds what the latest SetDriverDns call left.
u8 gv_DNS1[4];
u8 gv_DNS2[4];

namespace {

enum : u32 {
  GD_CLOSE_CLOSED = 0xDB000000u,
  GD_CLOSE_CONNECTED = 0xDB000001u,
  GD_CLOSE_OTHER = 0xDB000002u,
  NO_INSTANCE = 0xFFFFFFFFu,
  SOL_SOCKET = 0xFFFF,
  SOL_TCP = 6,
  SOL_IP = 0,
};

// The range test comes first, so NO_INSTANCE from a bad handle never indexes the table.
bool InUse(u32 i) { return i < IPSTACK_NB_APPL && gStackTaskId[i].ipa_pid != 0xFF; }

// Returns -1 so that callers can return it directly. With a bad or free instance there is nowhere
// to store the error, and only the -1 tells of it.
s32 Fail(u32 instance, s32 socketError) {
  if (InUse(instance)) gStackTaskId[instance].ipa_bsd_errno = socketError;
  return -1;
}
s32 FailStack(u32 instance, pmerror e) { return Fail(instance, bsd_map_error(e)); }

// The application instance of a socket (NO_INSTANCE for a bad handle).
u32 InstanceOf(u32 s) {
  TIPSocket* p = nullptr;
  // On success the socket comes back with its mutex held, so it has to be released on the way out.
  // The instance is read before that, while the socket cannot go away.
  if (enip_sockh_from_handle(s, &p) != ENIP_OK) return NO_INSTANCE;
  const u32 i = p->itsIntData.itsAppInstance;
  os_release_mutex(p->itsMutex);
  return i;
}

// Runs f on the locked socket: its result is a stack error.
template <typename F>
pmerror Locked(u32 s, F&& f) {
  TIPSocket* p = nullptr;
  const pmerror e = enip_sockh_from_handle(s, &p);
  if (e != ENIP_OK) return e;
  // The pointer is good only while f runs. The mutex is released whatever f returns, so f must not
  // release it itself.
  const pmerror r = f(p);
  os_release_mutex(p->itsMutex);
  return r;
}

// A length of 0 to 15 has no room for the 16-byte address the callers write.
bool NameLenBad(const s32* len) { return !len || (*len >= 0 && *len <= 15); }

void FillAddr(bsd_sockaddr* a, u32 address, u16 port) {
  // Clears the bytes that no field below sets, so the caller never sees old memory in them.
  std::memset(a, 0, sizeof *a);
  a->family = BSD_AF_INET;
  a->port = port;
  a->address = address;
}

void StoreDns(u8* out, u32 address) {
  // Lowest octet first: 0x0A000001 is stored as 1, 0, 0, 10.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<u8>(address >> (8 * i));
}

void SetDriverDns(u16 d, u32 dns1, u32 dns2, u32 flags) {
  TIPDriverInfo& info = gIPDriverInfo[d];
  // A zero address replaces the old one only if the flag says the network sent it; otherwise the
  // known server is kept.
  if ((flags & PCO_DNS1) || dns1) info.itsDNS1 = dns1;
  if ((flags & PCO_DNS2) || dns2) info.itsDNS2 = dns2;
  for (TIPInterface& itf : gIP.itsInterfaces)
    if (itf.itsDriverInfo.itsRegistrationID == info.itsRegistrationID && info.itsRegistrationID) {
      itf.itsDriverInfo.itsDNS1 = info.itsDNS1;
      itf.itsDriverInfo.itsDNS2 = info.itsDNS2;
    }
  StoreDns(gv_DNS1, info.itsDNS1);
  StoreDns(gv_DNS2, info.itsDNS2);
}

// Has the same effect as FreeEntry in ipsk1task.cpp; a change to what a free entry holds belongs
// in both.
void FreeEntry(_IPApplTaskDB& e) {
  e.ipa_ntype = 0;
  e.ipa_nsapi = 0;
  e.ipa_pid = e.ipa_dcm_pid = 0xFF;
  e.ipa_app_iid = e.ipa_dcm_iid = 0;
  e.ipa_drv_id = e.ipa_if_id = 0;
  if (e.ipa_fcause == 1) e.ipa_fcause = 0;
}

bool CoreInUse() {
  for (const _IPApplTaskDB& e : gStackTaskId)
    if (e.ipa_pid != 0xFF) return true;
  return false;
}

// Null when the stored number lies beyond the interface table, so callers have to test it.
TIPInterface* EntryIF(u32 i) {
  const u32 id = gStackTaskId[i].ipa_if_id;
  return id < ENIP_NB_IF ? &gIP.itsInterfaces[id] : nullptr;
}

}  // namespace

// The first matching row wins, and a stack error without a row becomes 200.
s32 bsd_map_error(pmerror error) {
  if (error == ENIP_OK) return 0;
  for (u32 i = 0; i < kv_bsd_ErrMapSize; ++i)
    if (ka_bsd_ErrMap[i].itsStackError == error) return ka_bsd_ErrMap[i].itsSocketError;
  return 200;
}

// ---- Sockets --------------------------------------------------------------

s32 bsd_socket(u32 af, u32 type, u32 protocol, u32 vp_ApplInstance) {
  // Only the low 16 bits name the instance: 0x10002 means entry 2.
  const u32 i = vp_ApplInstance & 0xFFFF;
  if (i >= IPSTACK_NB_APPL) return -1;  // 0x2003: no entry to hold it
  if (!InUse(i)) return -1;             // 0x205D likewise
  if (af != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
  u8 vl_Type;
  // Protocol 0 takes the default for the type. A mismatch, such as a stream socket with protocol
  // 11, ends as ENIP_ERR_PROTO.
  if (type == BSD_SOCK_STREAM && (protocol == 0 || protocol == IPPROTO_TCP_NUM))
    vl_Type = SOCK_STREAM_TYPE;
  else if (type == BSD_SOCK_DGRAM && (protocol == 0 || protocol == 11))
    vl_Type = SOCK_DGRAM_TYPE;
  else
    return FailStack(i, ENIP_ERR_PROTO);
  IPSocket h = 0;
  const u16 inst = static_cast<u16>(i);
  const pmerror e = enip_socket_create(vl_Type, 0, &h, &inst);
  if (e != ENIP_OK) return FailStack(i, e);
  return static_cast<s32>(h);
}

s32 bsd_bind(u32 s, const bsd_sockaddr* addr, s32 namelen) {
  // Looked up first so that each failure below has an entry to go to. A bad handle gives
  // NO_INSTANCE here and is then refused by the stack call.
  const u32 i = InstanceOf(s);
  if (!addr || namelen != 16) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (addr->family != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
  const pmerror e = enip_socket_bind(s, addr->address, addr->port);
  return e ? FailStack(i, e) : 0;
}

s32 bsd_connect(u32 s, const bsd_sockaddr* name, s32 namelen) {
  const u32 i = InstanceOf(s);
  if (!name || namelen != 16) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (name->family != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
  u8 type = 0, proto = 0;
  // Each step runs only if the one before succeeded, so e keeps the first error.
  pmerror e = enip_socket_get_type(s, &type);
  if (!e) e = enip_socket_get_proto(s, &proto);
  if (!e && type == SOCK_STREAM_TYPE && proto != IPPROTO_TCP_NUM) e = ENIP_ERR_PROTO;
  if (!e) e = enip_socket_connect(s, name->address, name->port, 0);
  return e ? FailStack(i, e) : 0;
}

s32 bsd_send(u32 s, const void* buf, s32 len, s32 flags) {
  const u32 i = InstanceOf(s);
  if (!buf || len < 0) return FailStack(i, ENIP_ERR_INVALID_ARG);
  // An empty send succeeds before the flags or the handle's validity count for anything.
  if (len == 0) return 0;
  if (flags != 0) return Fail(i, BSD_E_FLAGS);
  u32 n = 0;
  const pmerror e = enip_socket_send(s, static_cast<const u8*>(buf), static_cast<u32>(len), &n);
  return e ? FailStack(i, e) : static_cast<s32>(n);
}

s32 bsd_recv(u32 s, void* buf, s32 len, s32 flags) {
  const u32 i = InstanceOf(s);
  if (!buf || len < 0) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (len == 0) return 0;
  if (flags != 0) return Fail(i, BSD_E_FLAGS);
  u32 n = 0;
  const pmerror e = enip_socket_recv(s, static_cast<u8*>(buf), static_cast<u32>(len), &n, false);
  return e ? FailStack(i, e) : static_cast<s32>(n);
}

s32 bsd_sendto(u32 s, const void* buf, s32 len, s32 flags, const bsd_sockaddr* to, s32 tolen) {
  const u32 i = InstanceOf(s);
  if (!buf || len < 0) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (flags != 0) return Fail(i, BSD_E_FLAGS);
  u32 ip = 0;
  u16 port = 0;
  // Without a destination, address 0 and port 0 go down to the stack. Unlike bsd_send, a length of
  // 0 is passed on too, since an empty datagram can be sent.
  if (to) {
    if (to->family != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
    if (tolen != 16) return Fail(i, BSD_E_ADDRLEN);
    ip = to->address;
    port = to->port;
  }
  const pmerror e = enip_socket_sendto(s, ip, port, static_cast<const u8*>(buf), static_cast<u32>(len));
  return e ? FailStack(i, e) : len;
}

s32 bsd_recvfrom(u32 s, void* buf, s32 len, s32 flags, bsd_sockaddr* from, s32* fromlen) {
  const u32 i = InstanceOf(s);
  if (!buf || len < 0 || (from && NameLenBad(fromlen))) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (flags != 0) return Fail(i, BSD_E_FLAGS);
  // from is read as well as written: the caller has to set its family before the call.
  if (from && from->family != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
  u8 proto = 0;
  pmerror e = enip_socket_get_proto(s, &proto);
  u32 n = 0, ip = 0;
  u16 port = 0;
  if (!e && proto == IPPROTO_TCP_NUM) {
    e = enip_socket_recv(s, static_cast<u8*>(buf), static_cast<u32>(len), &n, false);
    // Stream data carries no sender of its own, so the address and port come from the socket.
    if (!e) e = enip_socket_get_remote_ip(s, &ip);
    if (!e) e = enip_socket_get_remote_port(s, &port);
  } else if (!e) {
    // A datagram longer than the buffer stays queued: not cut short silently.
    e = Locked(s, [&](TIPSocket* p) -> pmerror {
      // With 600 bytes at the head and a 512-byte buffer the call fails with ENIP_ERR_MSG_SIZE,
      // and a second call with more room gets the whole datagram. An empty queue passes, leaving
      // the result to enip_socket_recvfrom.
      const TPacket* q = static_cast<const TPacket*>(p->itsInQueue.itsHead);
      return q && q->itsDataLen > static_cast<u32>(len) ? pmerror{ENIP_ERR_MSG_SIZE} : pmerror{ENIP_OK};
    });
    if (!e) e = enip_socket_recvfrom(s, &ip, &port, static_cast<u8*>(buf), static_cast<u32>(len), &n);
  }
  if (e) return FailStack(i, e);
  if (from) {
    FillAddr(from, ip, port);
    *fromlen = 16;
  }
  return static_cast<s32>(n);
}

s32 _bsd_recvudpbuffer(u32 s, TBSDBuffer* aBuffer, s32 flags, bsd_sockaddr* from, s32* fromlen) {
  const u32 i = InstanceOf(s);
  if (!aBuffer || (from && NameLenBad(fromlen))) return FailStack(i, ENIP_ERR_INVALID_ARG);
  if (flags != 0) return Fail(i, BSD_E_FLAGS);
  if (from && from->family != BSD_AF_INET) return Fail(i, BSD_E_AFNOSUPPORT);
  u32 ip = 0;
  u16 port = 0;
  TPacket* p = nullptr;
  const pmerror e = enip_socket_recv_packet(s, &ip, &port, &p);
  if (e) return FailStack(i, e);
  // The packet itself is handed over without a copy, and itsData points into it. The caller owns
  // it until _bsd_releasebuffer; until then it is missing from its pool.
  aBuffer->itsPacket = p;
  aBuffer->itsData = p->itsData;
  aBuffer->itsDataLen = p->itsDataLen;
  if (from) {
    FillAddr(from, ip, port);
    *fromlen = 16;
  }
  return static_cast<s32>(p->itsDataLen);
}

void _bsd_releasebuffer(TBSDBuffer* aBuffer) {
  if (!aBuffer) return;
  enip_packet_release(aBuffer->itsPacket);
  // Cleared so that the released data can no longer be reached through the buffer.
  aBuffer->itsPacket = nullptr;
  aBuffer->itsData = nullptr;
  aBuffer->itsDataLen = 0;
}

s32 bsd_shutdown(u32 s, s32 how) {
  const u32 i = InstanceOf(s);
  if (how < 0 || how > 2) return FailStack(i, ENIP_ERR_INVALID_ARG);
  // The stack counts one higher than BSD: how 0, 1 and 2 become 1, 2 and 3, and 3 closes both
  // directions.
  const pmerror e = enip_socket_shutdown(s, static_cast<u8>(how + 1), 0);
  return e ? FailStack(i, e) : 0;
}

s32 bsd_close(u32 s) {
  // The instance has to be read before the socket is destroyed, because the handle leads nowhere
  // afterwards.
  const u32 i = InstanceOf(s);
  u8 proto = 0, state = 0;
  pmerror e = enip_socket_get_proto(s, &proto);
  if (!e) e = enip_socket_get_tcp_state(s, &state);
  if (e) return FailStack(i, e);
  if (proto != IPPROTO_TCP_NUM) {
    e = enip_socket_destroy(s);
    return e ? FailStack(i, e) : 0;
  }
  if (state != TCPS_ESTABLISHED) {
    // Closing a TCP socket that is not established is reported without blocking, with a code that
    // tells a closed state from the others, and then carried out.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, state == TCPS_CLOSED ? GD_CLOSE_CLOSED : GD_CLOSE_OTHER);
    e = enip_socket_destroy(s);
    return e ? FailStack(i, e) : 0;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CLOSE_CONNECTED);
  enip_socket_shutdown(s, 3, 0);
  e = enip_socket_destroy(s);
  // Closing an established connection returns -1 even though the socket is gone: the stored error
  // says it was still connected, unless the destroy failed with an error of its own.
  return FailStack(i, e ? e : pmerror{ENIP_ERR_ALREADY_CONNECTED});
}

s32 bsd_ioctl(u32 s, u32 cmd, u32* argp) {
  const u32 i = InstanceOf(s);
  pmerror e = ENIP_OK;
  if (cmd == BSD_FIONREAD) {
    if (!argp) return FailStack(i, ENIP_ERR_INVALID_ARG);
    e = Locked(s, [&](TIPSocket* p) -> pmerror {
      const TPacket* q = static_cast<const TPacket*>(p->itsInQueue.itsHead);
      u32 n = 0;
      // Counts the first queued packet only, not the whole queue, and an empty queue gives 0. For
      // TCP it is the distance from itsData to itsMarker.
      if (q) n = p->itsProto == IPPROTO_TCP_NUM ? static_cast<u32>(q->itsMarker - q->itsData) : q->itsDataLen;
      *argp = n;
      p->itsIntData.itsFlags &= static_cast<u8>(~0x02);
      return ENIP_OK;
    });
  } else if (cmd == BSD_FIONBIO || cmd == BSD_SIOCATMARK) {
    e = ENIP_ERR_NO_OPTION;
  } else {
    // Other commands do nothing beyond checking that the handle is valid.
    e = Locked(s, [](TIPSocket*) -> pmerror { return ENIP_OK; });
  }
  return e ? FailStack(i, e) : 0;
}

s32 bsd_fcntl(u32 s, u32 cmd, u32 arg) {
  // Other commands succeed without looking at the socket. BSD_FIONBIO goes on to bsd_ioctl, which
  // refuses it.
  if (cmd != BSD_FIONBIO) return 0;
  u32 v = arg == 0 ? 1 : 0;
  return bsd_ioctl(s, BSD_FIONBIO, &v);
}

s32 bsd_getsockopt(u32 s, u32 level, u32 optname, void* optval, s32* optlen) {
  const u32 i = InstanceOf(s);
  if (!optval || !optlen || *optlen <= 0) return FailStack(i, ENIP_ERR_INVALID_ARG);
  const u32 room = static_cast<u32>(*optlen);
  // The value is collected in v and copied out only after every check, so a failed call leaves the
  // caller's buffer and length as they were.
  u32 v = 0;
  u32 size = 4;
  pmerror e = ENIP_OK;
  if (level == SOL_SOCKET) {
    e = Locked(s, [&](TIPSocket* p) -> pmerror {
      switch (optname) {
        case 2: v = p->itsState == TCPS_LISTEN ? 1 : 0; return ENIP_OK;
        case 0x1001: v = p->itsSND_WND; return ENIP_OK;
        case 0x1002: v = p->itsRCV_WND; return ENIP_OK;
        // Reading the pending error also clears it, so a second read gives 0.
        case 0x1007:
          v = static_cast<u32>(bsd_map_error(p->itsTCPError));
          p->itsTCPError = ENIP_OK;
          return ENIP_OK;
        case 0x1008: v = p->itsProto == IPPROTO_TCP_NUM ? 1 : 2; return ENIP_OK;
        case 0x2003: {
          const u32 a = p->itsIntData.itsAppInstance;
          if (a >= IPSTACK_NB_APPL) return ENIP_ERR_INVALID_ARG;
          const u32 mtu = gIPDriverInfo[gStackTaskId[a].ipa_drv_id % IPSTACK_NB_DRIVERS].itsMTU;
          // An MTU of 1400 gives 1372. At 28 or less the answer is 0, as the unsigned subtraction
          // would otherwise wrap to a huge size.
          v = mtu > 28 ? mtu - 28 : 0;
          return ENIP_OK;
        }
        default: return ENIP_ERR_INVALID_ARG;
      }
    });
  } else if (level == SOL_TCP && optname == 0x4001) {
    u32 len = 0;
    e = enip_socket_get_option(s, 2, &v, 4, &len);
  } else if (level == SOL_IP && (optname == 7 || optname == 8)) {
    u8 b = 0;
    u32 len = 0;
    // Options 7 and 8 are the stack's options 0 and 1, and their value is a single byte.
    e = enip_socket_get_option(s, optname - 7, &b, 1, &len);
    v = b;
    size = 1;
  } else {
    e = ENIP_ERR_INVALID_ARG;
  }
  if (!e && room < size) e = ENIP_ERR_INVALID_ARG;
  if (e) return FailStack(i, e);
  if (size == 1)
    *static_cast<u8*>(optval) = static_cast<u8>(v);
  else
    std::memcpy(optval, &v, 4);
  *optlen = static_cast<s32>(size);
  return 0;
}

s32 bsd_setsockopt(u32 s, u32 level, u32 optname, const void* optval, s32 optlen) {
  const u32 i = InstanceOf(s);
  if (!optval || optlen <= 0) return FailStack(i, ENIP_ERR_INVALID_ARG);
  const u8* b = static_cast<const u8*>(optval);
  const u32 len = static_cast<u32>(optlen);
  pmerror e = ENIP_OK;
  if (level == SOL_SOCKET) {
    e = Locked(s, [&](TIPSocket* p) -> pmerror {
      TIPSocketIntData& d = p->itsIntData;
      if (optname == 0x80) {
        if (len < 4) return ENIP_ERR_INVALID_ARG;
        // The value is two 16-bit fields, a switch and then seconds. They are copied out because
        // optval need not be aligned.
        u16 on, secs;
        std::memcpy(&on, b, 2);
        std::memcpy(&secs, b + 2, 2);
        if (on) {
          d.itsFlags |= 0x02;
          d.itsLinger = secs;
        } else {
          d.itsFlags &= static_cast<u8>(~0x02);
        }
        return ENIP_OK;
      }
      // This is 0xFFFFFF7F, the complement of 0x80, and its sense is reversed: zero sets the flag
      // and any other value clears it.
      if (optname == (~0x80u & 0xFFFFFFFFu)) {
        if (len < 2) return ENIP_ERR_INVALID_ARG;
        u16 v;
        std::memcpy(&v, b, 2);
        d.itsFlags = static_cast<u8>(v == 0 ? (d.itsFlags | 0x02) : (d.itsFlags & ~0x02));
        return ENIP_OK;
      }
      if (optname == 0x1005 || optname == 0x1006) {
        if (len < 8) return ENIP_ERR_INVALID_ARG;
        // The value is seconds then microseconds, kept in milliseconds: a read timeout of 2 s and
        // 500000 us becomes 2500.
        s32 sec, usec;
        std::memcpy(&sec, b, 4);
        std::memcpy(&usec, b + 4, 4);
        if (optname == 0x1005)
          d.itsSendTimeOut = static_cast<u32>(sec) * 1000u;
        else
          d.itsReadTimeOut = static_cast<u32>(sec) * 1000u + static_cast<u32>(usec) / 1000u;
        return ENIP_OK;
      }
      return ENIP_ERR_INVALID_ARG;
    });
  } else if (level == SOL_TCP && (optname == 0x4001 || optname == 0x4002 || optname == 0x4004)) {
    if (len < 4) {
      e = ENIP_ERR_INVALID_ARG;
    } else {
      // Maps 0x4001, 0x4002 and 0x4004 to the stack's options 2, 5 and 6.
      const u32 core = optname == 0x4001 ? 2 : optname == 0x4002 ? 5 : 6;
      e = enip_socket_set_option(s, core, b, 4);
    }
  } else if (level == SOL_IP && (optname == 7 || optname == 8)) {
    e = enip_socket_set_option(s, optname - 7, b, 1);
  } else {
    e = ENIP_ERR_INVALID_ARG;
  }
  return e ? FailStack(i, e) : 0;
}

u32 bsd_inet_addr(const char* cp) { return cp ? enip_ipc_inet_addr(cp) : ENIP_ADDR_NONE; }

char* bsd_inet_ntoa(u32 in, char* aBuffer, u32 aLen) {
  // The text goes into the caller's buffer, so no static storage is shared between tasks. Null
  // means it could not be written.
  if (!aBuffer || enip_ipc_inet_ntoa(in, aBuffer, aLen) != ENIP_OK) return nullptr;
  return aBuffer;
}

s32 bsd_accept(u32 s, bsd_sockaddr*, s32*) { return Fail(InstanceOf(s), BSD_E_NOTIMPL); }
s32 bsd_listen(u32 s, s32) { return Fail(InstanceOf(s), BSD_E_NOTIMPL); }

s32 bsd_getpeername(u32 s, bsd_sockaddr* name, s32* namelen) {
  const u32 i = InstanceOf(s);
  if (!name || NameLenBad(namelen)) return FailStack(i, ENIP_ERR_INVALID_ARG);
  const pmerror e = Locked(s, [&](TIPSocket* p) -> pmerror {
    FillAddr(name, p->itsRemoteIP, p->itsRemotePort);
    return ENIP_OK;
  });
  if (e) return FailStack(i, e);
  *namelen = 16;
  return 0;
}

s32 bsd_getsockname(u32 s, bsd_sockaddr* name, s32* namelen) {
  const u32 i = InstanceOf(s);
  if (!name || NameLenBad(namelen)) return FailStack(i, ENIP_ERR_INVALID_ARG);
  const pmerror e = Locked(s, [&](TIPSocket* p) -> pmerror {
    // The local address belongs to the interface, so a socket not yet tied to one reports 0 with
    // its port.
    FillAddr(name, p->itsIF ? p->itsIF->itsDriverInfo.itsLocalIP : 0, p->itsLocalPort);
    return ENIP_OK;
  });
  if (e) return FailStack(i, e);
  *namelen = 16;
  return 0;
}

// ---- Applications and network connections --------------------------------

s32 _bsd_stack_up(const t_ipstack_IPNetDesc* pp_DrvDesc, u16* pp_ApplInstance) {
  // The type check also keeps the index into ga_bsd_DrvUp in range. No entry has been claimed yet,
  // so the -1 comes without a stored error.
  if (!pp_DrvDesc || !pp_ApplInstance || (pp_DrvDesc->v_Type != 1 && pp_DrvDesc->v_Type != 2)) return -1;
  const t_ipstack_IPNetDesc& d = *pp_DrvDesc;
  // Held from the search until the driver has been started or joined, so that two tasks cannot
  // claim the same entry.
  os_get_mutex(gStackMutex);
  *pp_ApplInstance = 0xFFFF;
  u32 vl_Share = NO_INSTANCE, vl_Free = NO_INSTANCE;
  // The last entry is never handed out here. The scan goes on past the first free entry, because
  // the caller may already own a later one.
  for (u32 i = 0; i < IPSTACK_NB_APPL - 1; ++i) {
    const _IPApplTaskDB& e = gStackTaskId[i];
    if (e.ipa_pid == 0xFF) {
      if (vl_Free == NO_INSTANCE) vl_Free = i;
      continue;
    }
    // A process instance can hold one connection. A second request fails with 0x2060, but still
    // learns the number of the entry it has.
    if (e.ipa_pid == d.v_AppId.ProcessName && e.ipa_app_iid == d.v_AppId.ProcessInst) {
      *pp_ApplInstance = static_cast<u16>(i);
      os_release_mutex(gStackMutex);
      return FailStack(i, 0x2060);
    }
    // A connection of the same type can be shared; type 2 must match in NSAPI as well.
    if (vl_Share == NO_INSTANCE && e.ipa_ntype == d.v_Type && (d.v_Type != 2 || e.ipa_nsapi == d.v_Nsapi))
      vl_Share = i;
  }
  if (vl_Free == NO_INSTANCE) {
    os_release_mutex(gStackMutex);
    return -1;  // 0x2002: no entry to hold it
  }
  _IPApplTaskDB& e = gStackTaskId[vl_Free];
  // Filled in before the driver starts, because the driver's procedure is given this entry's
  // number.
  e.ipa_ntype = d.v_Type;
  e.ipa_nsapi = d.v_Nsapi;
  e.ipa_pid = d.v_AppId.ProcessName;
  e.ipa_app_iid = d.v_AppId.ProcessInst;
  e.ipa_dcm_pid = d.v_DcmId.ProcessName;
  e.ipa_dcm_iid = d.v_DcmId.ProcessInst;
  e.ipa_bsd_errno = 0;
  e.ipa_fcause = 0;
  *pp_ApplInstance = static_cast<u16>(vl_Free);
  pmerror vl_Err = ENIP_OK;
  bool vl_UpNow = false;
  if (vl_Share == NO_INSTANCE) {
    vl_Err = enip_stack_init();
    if (!vl_Err) vl_Err = ga_bsd_DrvUp[d.v_Type] ? ga_bsd_DrvUp[d.v_Type](vl_Free, &d) : pmerror{0x2061};
  } else {
    const u16 drv = gStackTaskId[vl_Share].ipa_drv_id;
    e.ipa_drv_id = drv;
    e.ipa_if_id = gStackTaskId[vl_Share].ipa_if_id;
    TModule* m = drv < IPSTACK_NB_DRIVERS ? gPPP[drv] : nullptr;
    if (!m) {
      vl_Err = ENIP_ERR_INVALID_ARG;
    } else {
      // Counted before the state is examined and taken back below if joining fails.
      ++gPPPUsers[drv];
      const AutoState st = m->itsAuto.itsState & AUTO_CLASS_MASK;
      // A link already up with an address will send no further notice, so this application is told
      // separately. Up without an address, stopping or down are errors. In the remaining states
      // the driver is still coming up, and PPP_AutoNotifyProc reports the outcome.
      if (st == AUTO_UP && gIPDriverInfo[drv].itsLocalIP != ENIP_ADDR_NONE && gIPDriverInfo[drv].itsLocalIP != 0)
        vl_UpNow = true;
      else if (st == AUTO_UP)
        vl_Err = 0x2061;
      else if (st == AUTO_STOPPING || st == AUTO_DOWN)
        vl_Err = ENIP_ERR_PPP_STARTED;
      if (vl_Err) --gPPPUsers[drv];
    }
  }
  if (vl_Err) {
    // The entry goes back; its socket error stays readable.
    e.ipa_bsd_errno = bsd_map_error(vl_Err);
    FreeEntry(e);
    // Comes after FreeEntry, as CoreInUse would otherwise count the failed entry. When joining
    // failed the stack is left alone, since it was not started for this call.
    if (vl_Share == NO_INSTANCE && !CoreInUse()) enip_stack_cleanup();
    os_release_mutex(gStackMutex);
    return -1;
  }
  if (d.p_Pco) {
    t_PCONetworkInfo info;
    _bsd_decode_pco(d.p_Pco, &info);
    SetDriverDns(e.ipa_drv_id % IPSTACK_NB_DRIVERS, info.v_DNS1_IPAddr, info.v_DNS2_IPAddr, info.v_NetworkResponseFlag);
  }
  os_release_mutex(gStackMutex);
  // Posted after the mutex is released, so the application can call in at once without waiting for
  // this task.
  if (vl_UpNow) PostMessageToApp(IPSTACK_EV_IF_UP, ENIP_SOCKET_NONE, vl_Free, false);
  return 0;
}

s32 _bsd_stack_down(u32 vp_ApplInstance) {
  if (vp_ApplInstance >= IPSTACK_NB_APPL) return -1;
  _IPApplTaskDB& e = gStackTaskId[vp_ApplInstance];
  if (e.ipa_pid == 0xFF) {
    // A freed entry may still hold the cause of a lost link. The first call clears it and returns
    // 0; the next finds nothing and fails with the mapping of 0x2061.
    if (e.ipa_fcause) {
      e.ipa_fcause = 0;
      return 0;
    }
    e.ipa_bsd_errno = bsd_map_error(0x2061);
    return -1;
  }
  os_get_mutex(gStackMutex);
  // The application's sockets go first, before the driver they use can be taken down.
  for (TIPSocket* s : gIP.itsSockets)
    if (s && s->itsIntData.itsAppInstance == vp_ApplInstance) enip_socket_destroy(s->itsHandle);
  const u16 drv = e.ipa_drv_id;
  if (drv < IPSTACK_NB_DRIVERS && gPPPUsers[drv] > 0) --gPPPUsers[drv];
  // Other applications still use the driver, so only this entry is given back. The message goes
  // out before FreeEntry wipes the process it is meant for.
  if (drv < IPSTACK_NB_DRIVERS && gPPPUsers[drv] > 0) {
    PostMessageToApp(IPSTACK_EV_IF_FAILED, ENIP_SOCKET_NONE, vp_ApplInstance, false);
    FreeEntry(e);
  } else if (ga_bsd_DrvDown[e.ipa_ntype % 3]) {
    // The entry is not freed here; PPP_AutoNotifyProc does it when the driver reports that it is
    // down.
    ga_bsd_DrvDown[e.ipa_ntype % 3](vp_ApplInstance);
  } else {
    FreeEntry(e);
  }
  os_release_mutex(gStackMutex);
  return 0;
}

s32 _bsd_getlasterror(u32 appInstance) {
  // Free entries can be read too, which lets a caller ask why _bsd_stack_up failed. A number out
  // of range gives BSD_E_INVAL.
  return appInstance < IPSTACK_NB_APPL ? gStackTaskId[appInstance].ipa_bsd_errno : BSD_E_INVAL;
}

void _bsd_setlasterror(u32 appInstance, s32 anErrno) {
  if (InUse(appInstance)) gStackTaskId[appInstance].ipa_bsd_errno = anErrno;
}

u16 _bsd_get_failure_cause(u32 appInstance) {
  return appInstance < IPSTACK_NB_APPL ? gStackTaskId[appInstance].ipa_fcause & 0xFF : 0;
}

s32 _bsd_getlocaladdr(u32 vp_ApplInstance, u32* in) {
  if (!in || vp_ApplInstance >= IPSTACK_NB_APPL) return FailStack(vp_ApplInstance, ENIP_ERR_INVALID_ARG);
  os_get_mutex(gStackMutex);
  // Without an interface the call still returns 0 and stores ENIP_ADDR_NONE, so callers have to
  // test the address as well.
  const TIPInterface* itf = EntryIF(vp_ApplInstance);
  *in = itf ? itf->itsDriverInfo.itsLocalIP : ENIP_ADDR_NONE;
  os_release_mutex(gStackMutex);
  return 0;
}

u32 _bsd_GetIpAddress(u32 vp_ApplInstance) {
  u32 a = ENIP_ADDR_NONE;
  return _bsd_getlocaladdr(vp_ApplInstance, &a) == 0 ? a : ENIP_ADDR_NONE;
}

s32 _bsd_getremoteaddr(u32 vp_ApplInstance, u32* in) {
  if (!in || vp_ApplInstance >= IPSTACK_NB_APPL) return FailStack(vp_ApplInstance, ENIP_ERR_INVALID_ARG);
  TIPInterface* itf = EntryIF(vp_ApplInstance);
  if (!itf) return FailStack(vp_ApplInstance, ENIP_ERR_INVALID_ARG);
  os_get_mutex(itf->itsMutex);
  // Takes the peer of the first socket on the interface. With no socket there the call fails and
  // leaves *in unchanged.
  const TIPSocket* s = static_cast<const TIPSocket*>(itf->itsSockets.itsHead);
  if (s) *in = s->itsRemoteIP;
  os_release_mutex(itf->itsMutex);
  return s ? 0 : FailStack(vp_ApplInstance, ENIP_ERR_INVALID_ARG);
}

u32 _bsd_GetDnsAddress(u32 vp_AppInstance) {
  if (vp_AppInstance >= IPSTACK_NB_APPL) return ENIP_ADDR_NONE;
  os_get_mutex(gStackMutex);
  TIPDriverInfo& d = gIPDriverInfo[gStackTaskId[vp_AppInstance].ipa_drv_id % IPSTACK_NB_DRIVERS];
  const u32 a = d.itsDNS1;
  // Swaps the two servers after each call, so with A and B the answers run A, B, A. Without a
  // second server the first is returned every time.
  if (d.itsDNS2 != ENIP_ADDR_NONE) {
    d.itsDNS1 = d.itsDNS2;
    d.itsDNS2 = a;
  }
  os_release_mutex(gStackMutex);
  return a;
}

void _bsd_enip_get_DNS_IP(u8* DNS1, u8* DNS2) {
  // These copies do not follow the swapping in _bsd_GetDnsAddress. Either pointer may be null.
  if (DNS1) std::memcpy(DNS1, gv_DNS1, 4);
  if (DNS2) std::memcpy(DNS2, gv_DNS2, 4);
}

t_ipstack_ProcessId _bsd_GetProcessId(u32 vp_AppInstance) {
  // An unused or out-of-range instance gives process 0, instance 0 rather than the 0xFF kept in
  // the table.
  if (!InUse(vp_AppInstance)) return t_ipstack_ProcessId{0, 0};
  const _IPApplTaskDB& e = gStackTaskId[vp_AppInstance];
  return t_ipstack_ProcessId{e.ipa_pid, e.ipa_app_iid};
}
