// UDP: two-step sending, reception into the sockets' queues, receiving.
#include <cstring>

#include "ipstack.h"

namespace {

enum : u32 { IP_HDR = 20, UDP_HDR = 8 };

inline void Count(u32 i) { ++gIP.itsStats32[i]; }

TPacket* QueueHead(TIPSocket* s) { return static_cast<TPacket*>(s->itsInQueue.itsHead); }

}  // namespace

// The sum covers the two addresses, the protocol and the UDP length ahead of the datagram itself.
// That length is read from the UDP header, so it must be written, or checked against the packet,
// before the call.
u16 enip_udph_compute_checksum(const u8* ipHeader, const u8* udpHeader) {
  u8 pseudo[12];
  std::memcpy(pseudo, ipHeader + 12, 8);
  pseudo[8] = 0;
  pseudo[9] = IPPROTO_UDP_NUM;
  std::memcpy(pseudo + 10, udpHeader + 4, 2);
  const u16 vl_Sum = enip_ipc_compute_checksum(0xFFFF, pseudo, sizeof pseudo);
  return enip_ipc_compute_checksum(vl_Sum, udpHeader, c_read_u16(udpHeader + 4));
}

// Binding comes first because the MTU check reads the interface it chooses. With an MTU of 1500,
// 1472 octets pass and 1473 do not. The marker is then moved on so that the caller's data leaves
// room for the UDP header.
pmerror enip_udph_presendto_ex(TIPSocket* s, u32 dataLen, TPacket** out, u32 destIP) {
  const pmerror vl_Bind = enip_sockh_autobind_IF(s, destIP ? destIP : s->itsRemoteIP);
  if (vl_Bind != ENIP_OK) return vl_Bind;
  if (dataLen + UDP_HDR + IP_HDR > s->itsIF->itsDriverInfo.itsMTU) return ENIP_ERR_MSG_SIZE;
  const pmerror vl_Result = enip_sockh_packet_allocate(s, dataLen + UDP_HDR, PKT_UPLINK, out);
  if (vl_Result != ENIP_OK) return vl_Result;
  (*out)->itsMarker += UDP_HDR;
  return ENIP_OK;
}

// Takes over the packet: it is released on each error and handed to the IP layer on success, so
// the caller must not touch it afterwards.
pmerror enip_udph_sendto_ex(TIPSocket* s, TPacket* p, u32 dataLen, u32 destIP, u16 destPort) {
  const u16 vl_Port = destPort ? destPort : s->itsRemotePort;
  const u32 vl_Ip = destIP ? destIP : s->itsRemoteIP;
  if (vl_Port == 0 || vl_Ip == 0) {
    enip_packet_release(p);
    return ENIP_ERR_INVALID_ARG;
  }
  const pmerror vl_Result = enip_sockh_prepare_send(s, p, vl_Ip);
  if (vl_Result != ENIP_OK) {
    enip_packet_release(p);
    return vl_Result;
  }
  u8* h = p->itsData;
  u8* u = h + IP_HDR;
  const u16 vl_Len = static_cast<u16>(dataLen + UDP_HDR);
  c_write_u16(u, s->itsLocalPort);
  c_write_u16(u + 2, vl_Port);
  c_write_u16(u + 4, vl_Len);
  c_write_u16(u + 6, 0);
  u16 vl_Sum = enip_udph_compute_checksum(h, u);
  // In UDP a checksum of zero means that none was computed, so a computed zero goes out as 0xFFFF.
  c_write_u16(u + 6, vl_Sum == 0 ? 0xFFFF : vl_Sum);
  // An earlier ICMP error would make enip_sudph_sock_recv_internal refuse; a new send clears it.
  s->itsLastICMPUnreachableError = ICMP_ERR_NONE;
  Count(IPS32_UDP_OUT);
  enip_iph_write(s->itsIF, p, IP_HDR + vl_Len);
  return ENIP_OK;
}

void enip_udph_frame_read(TIPInterface* itf, TPacket* p) {
  u8* h = p->itsData;
  u8* u = p->itsMarker;
  const u32 vl_Payload = p->itsDataLen - static_cast<u32>(u - h);
  Count(IPS32_UDP_IN);
  const u32 vl_Len = vl_Payload >= UDP_HDR ? c_read_u16(u + 4) : 0;
  // The UDP length may be shorter than what arrived, as with a padded frame, but not longer: 12 in
  // a payload of 18 passes, 20 does not.
  if (vl_Payload < UDP_HDR || vl_Len < UDP_HDR || vl_Len > vl_Payload ||
      (c_read_u16(u + 6) != 0 && enip_udph_compute_checksum(h, u) != 0)) {
    Count(IPS32_UDP_IN_ERRORS);
    enip_packet_release(p);
    return;
  }
  const u32 vl_Src = c_read_u32(h + 12);
  const u16 vl_SrcPort = c_read_u16(u);
  const u16 vl_DstPort = c_read_u16(u + 2);
  // Lock order is the stack's mutex first, then the socket's; both are released in reverse.
  os_get_mutex(gIP.itsSMutex);
  TIPSocket* s = nullptr;
  for (TDLListElem* e = itf->itsSockets.itsHead; e; e = e->itsNext) {
    TIPSocket* c = static_cast<TIPSocket*>(e);
    // A remote address or port of zero matches any sender, and the first match in the list wins.
    if (c->itsProto == IPPROTO_UDP_NUM && c->itsLocalPort == vl_DstPort &&
        (c->itsRemoteIP == 0 || c->itsRemoteIP == vl_Src) && (c->itsRemotePort == 0 || c->itsRemotePort == vl_SrcPort)) {
      s = c;
      break;
    }
  }
  if (!s) {
    os_release_mutex(gIP.itsSMutex);
    Count(IPS32_UDP_NO_PORT);
    enip_packet_release(p);
    return;
  }
  os_get_mutex(s->itsMutex);
  // From here the marker points at the IP header and itsData at the payload; the receive functions
  // find the sender through the marker.
  p->itsMarker = h;
  p->itsData = u + UDP_HDR;
  p->itsDataLen = vl_Len - UDP_HDR;
  const bool vl_WasEmpty = s->itsInQueue.itsHead == nullptr;
  DLL_InsTail(&s->itsInQueue, p);
  // Only the step from empty to filled is notified; the readers notify again while datagrams
  // remain.
  if (vl_WasEmpty) enip_sockh_notification(s, SOCKN_DATA);
  os_release_mutex(s->itsMutex);
  os_release_mutex(gIP.itsSMutex);
}

pmerror enip_sudph_sock_recv_internal(TIPSocket* s, TPacket** out, u32* srcIP, u16* srcPort) {
  if (s->itsLastICMPUnreachableError != ICMP_ERR_NONE) return ENIP_ERR_REFUSED;
  TPacket* p = QueueHead(s);
  if (!p) return ENIP_ERR_WOULD_BLOCK;
  const u8* h = p->itsMarker;
  if (srcIP) *srcIP = c_read_u32(h + 12);
  if (srcPort) *srcPort = c_read_u16(h + (h[0] & 0x0Fu) * 4u);
  if (out) *out = p;
  return ENIP_OK;
}

pmerror enip_udph_sock_recvfrom(TIPSocket* s, u32* srcIP, u16* srcPort, u8* buffer, u32 size, u32* len) {
  TPacket* p = nullptr;
  const pmerror vl_Result = enip_sudph_sock_recv_internal(s, &p, srcIP, srcPort);
  if (vl_Result != ENIP_OK) return vl_Result;
  if (len) *len = p->itsDataLen;
  // Without a buffer the call only reports the length, and the datagram stays queued.
  if (!buffer) return ENIP_ERR_MSG_SIZE;
  // A smaller buffer gets the first octets and the rest goes with the packet, while len holds the
  // full length.
  std::memcpy(buffer, p->itsData, size < p->itsDataLen ? size : p->itsDataLen);
  DLL_RemElem(&s->itsInQueue, p);
  enip_packet_release(p);
  if (s->itsInQueue.itsHead) enip_sockh_notification(s, SOCKN_DATA);
  return ENIP_OK;
}

// The packet leaves the queue and belongs to the caller, who must release it.
pmerror enip_udph_sock_recv_packet(TIPSocket* s, u32* srcIP, u16* srcPort, TPacket** out) {
  TPacket* p = nullptr;
  const pmerror vl_Result = enip_sudph_sock_recv_internal(s, &p, srcIP, srcPort);
  if (vl_Result != ENIP_OK) return vl_Result;
  DLL_RemElem(&s->itsInQueue, p);
  p->itsNext = p->itsPrev = nullptr;
  *out = p;
  if (s->itsInQueue.itsHead) enip_sockh_notification(s, SOCKN_DATA);
  return ENIP_OK;
}

void enip_udph_report_icmp_error(TIPSocket* s, u8 type, u8) {
  if (type == 3) enip_sockh_notification(s, SOCKN_ICMP_UNREACH);
}
