// The IP module: interfaces, input checks, reassembly, ICMP and output.
#include <cstring>

#include "ipstack.h"

TIP gIP;

namespace {

enum : u32 { IP_HDR = 20, FRAG_MF = 0x2000, FRAG_DF = 0x4000, FRAG_OFFSET = 0x1FFF, HOLE_NONE = 0xFFFF };

inline void Count16(u32 i) { ++gIP.itsStats16[i]; }
inline void Count32(u32 i, u32 n = 1) { gIP.itsStats32[i] += n; }

void Discard(TPacket* p) {
  Count16(IPS16_IN_DISCARDS);
  enip_packet_release(p);
}

bool IfInUse(const TIPInterface& itf) { return itf.itsDriverInfo.itsLocalIP != ENIP_ADDR_NONE; }

// ---- Reassembly -----------------------------------------------------------

// Datagram bytes a reassembly buffer holds on this interface, leaving the
// driver's overheads around it.
u32 Capacity(const TIPInterface* itf) {
  const u32 vl_Over = itf ? itf->itsDriverInfo.itsFrontOverhead + itf->itsDriverInfo.itsBackOverhead : 0;
  return vl_Over >= ENIP_REAS_BUFFER ? 0 : (ENIP_REAS_BUFFER - vl_Over) & ~3u;
}

// A hole [first, last] keeps at payload offset first its last offset and
// the offset of the next hole.
u8* HoleAt(TIPRHeader* r, u32 f) { return r->itsPacket->itsData + IP_HDR + f; }
// Descriptors live inside the missing bytes themselves, 4 bytes per hole, so the list needs no
// memory of its own. The last offset is inclusive.
void WriteHole(TIPRHeader* r, u32 f, u16 last, u16 next) {
  c_write_u16(HoleAt(r, f), last);
  c_write_u16(HoleAt(r, f) + 2, next);
}
void LinkHole(TIPRHeader* r, u32 prev, u16 f) {
  if (prev == HOLE_NONE)
    r->itsFirstHolePos = f;
  else
    c_write_u16(HoleAt(r, prev) + 2, f);
}

// Callers hold gIP.itsRHMutex. vp_ReleaseBuffer is false when the finished packet is being passed
// on, or its new owner would be left with a released buffer. Setting itsSrcIP to ENIP_ADDR_NONE is
// what makes the slot free.
void FreeSlot(TIPRHeader* r, bool vp_ReleaseBuffer) {
  enip_timer_cancel(&r->itsTimer);
  if (vp_ReleaseBuffer && r->itsPacket) enip_packet_release(r->itsPacket);
  r->itsPacket = nullptr;
  r->itsSrcIP = ENIP_ADDR_NONE;
  r->itsTDL = 0;
  r->itsFirstHolePos = HOLE_NONE;
}

// Consumes p whatever the outcome and returns the rebuilt datagram once no hole is left, otherwise
// null. Say two fragments carry 1480 and 520 bytes and fit the buffer. The first (offset 0, MF)
// replaces the initial hole with one starting at 1480; the second (offset field 185, no MF)
// removes that one and sets itsTDL to 2000, so the total length becomes 2020. The reverse order of
// arrival gives the same result.
TPacket* enip_iph_manage_reassembly(TIPInterface* itf, TPacket* p, u32 vp_Ihl, u32 vp_Total) {
  const u8* h = p->itsData;
  const u32 vl_Src = c_read_u32(h + 12);
  const u16 vl_Id = c_read_u16(h + 4);
  const u8 vl_Proto = h[9];
  const u16 vl_Frag = c_read_u16(h + 6);
  const bool vl_More = (vl_Frag & FRAG_MF) != 0;
  const u32 o = (vl_Frag & FRAG_OFFSET) * 8u;
  const u32 n = vp_Total - vp_Ihl;

  os_get_mutex(gIP.itsRHMutex);
  TIPRHeader* r = nullptr;
  for (TIPRHeader& s : gIP.itsRHeaders)
    if (s.itsSrcIP == vl_Src && s.itsSrcIP != ENIP_ADDR_NONE && s.itsID == vl_Id && s.itsProto == vl_Proto) r = &s;
  const u32 C = Capacity(itf);
  TPacket* pl_Done = nullptr;
  // A fragment followed by others is a multiple of 8 octets and leaves room
  // for the next hole's descriptor.
  const bool vl_Bad = C < 68 || n == 0 || o >= C - IP_HDR || o + n > C - IP_HDR ||
                      (vl_More && (n % 8 != 0 || o + n + 4 > C - IP_HDR));
  // C < 68 is tested first, so C - IP_HDR cannot wrap below zero in the later terms. One bad
  // fragment throws away everything collected for its datagram.
  if (vl_Bad) {
    if (r) FreeSlot(r, true);
    Count16(IPS16_REAS_FAILS);
    Count16(IPS16_IN_DISCARDS);
  } else {
    if (!r) {
      for (TIPRHeader& s : gIP.itsRHeaders)
        if (s.itsSrcIP == ENIP_ADDR_NONE) {
          r = &s;
          break;
        }
      if (!r) {
        Count16(IPS16_REAS_FAILS);
        Count16(IPS16_IN_DISCARDS);
      } else {
        const u32 vl_Front = itf->itsDriverInfo.itsFrontOverhead;
        TPacket* b = enip_packet_allocate(&gIP.itsModule, vl_Front + C, PKT_REASSEMBLY);
        if (!b) {
          r = nullptr;
          Count16(IPS16_IN_DISCARDS);
        } else {
          b->itsData = b->itsBuffer + vl_Front;
          b->itsDataLen = C;
          r->itsSrcIP = vl_Src;
          r->itsID = vl_Id;
          r->itsProto = vl_Proto;
          r->itsPacket = b;
          r->itsTDL = 0;
          // Provisional header from whichever fragment came first; the fragment at offset 0
          // replaces it later. The byte 0x45 states a 20-byte header, since options are not kept.
          std::memcpy(b->itsData, h, IP_HDR);
          b->itsData[0] = 0x45;
          r->itsFirstHolePos = 0;
          WriteHole(r, 0, static_cast<u16>(C - 1), HOLE_NONE);
          // Started once per datagram and not restarted by later fragments, so the time limit runs
          // from the first arrival.
          enip_timer_start(&r->itsTimer, ENIP_REAS_TIMEOUT_MS);
          Count16(IPS16_REAS_STARTED);
        }
      }
    }
    if (r) {
      const u32 vl_End = o + n - 1;
      u32 vl_Prev = HOLE_NONE;
      u32 f = r->itsFirstHolePos;
      while (f != HOLE_NONE) {
        const u32 vl_Last = c_read_u16(HoleAt(r, f));
        const u32 vl_Next = c_read_u16(HoleAt(r, f) + 2);
        if (o > vl_Last || vl_End < f) {
          vl_Prev = f;
          f = vl_Next;
          continue;
        }
        // Unlink the hole, put back what the fragment leaves of it.
        LinkHole(r, vl_Prev, static_cast<u16>(vl_Next));
        // The part before the fragment keeps its start f, so only its end changes: a hole from 0
        // to 2999 hit by a fragment at 1480 leaves 0 to 1479.
        if (o > f) {
          WriteHole(r, f, static_cast<u16>(o - 1), static_cast<u16>(vl_Next));
          LinkHole(r, vl_Prev, static_cast<u16>(f));
          vl_Prev = f;
        }
        // Without MF nothing can follow the fragment, so the rest of the hole is dropped instead
        // of put back.
        if (vl_End < vl_Last && vl_More) {
          const u32 vl_New = o + n;
          WriteHole(r, vl_New, static_cast<u16>(vl_Last), static_cast<u16>(vl_Next));
          LinkHole(r, vl_Prev, static_cast<u16>(vl_New));
          vl_Prev = vl_New;
        }
        f = vl_Next;
      }
      if (!vl_More) r->itsTDL = static_cast<u16>(o + n);
      u8* d = r->itsPacket->itsData;
      if (o == 0) {
        std::memcpy(d, h, IP_HDR);
        d[0] = 0x45;
      }
      // Data goes in after the hole list is updated; copying earlier would destroy the descriptors
      // that the walk reads.
      std::memcpy(d + IP_HDR + o, h + vp_Ihl, n);
      if (r->itsFirstHolePos == HOLE_NONE && r->itsTDL != 0) {
        pl_Done = r->itsPacket;
        const u32 vl_Len = r->itsTDL + IP_HDR;
        c_write_u16(d + 2, static_cast<u16>(vl_Len));
        pl_Done->itsDataLen = vl_Len;
        pl_Done->itsMarker = d + IP_HDR;
        FreeSlot(r, false);
        Count16(IPS16_REAS_OK);
      }
    }
  }
  os_release_mutex(gIP.itsRHMutex);
  enip_packet_release(p);
  return pl_Done;
}

// ---- ICMP -----------------------------------------------------------------

void enip_icmp_reply_EchoRequest(TIPInterface* itf, TPacket* p, u8* icmp, u32 len) {
  u8* h = p->itsData;
  const u32 vl_Src = c_read_u32(h + 12);
  const u32 vl_Dst = c_read_u32(h + 16);
  // A request with options has its ICMP part moved down, by 4 bytes for a 24-byte header; source
  // and target can overlap, hence memmove.
  if (icmp != h + IP_HDR) std::memmove(h + IP_HDR, icmp, len);
  icmp = h + IP_HDR;
  h[0] = 0x45;
  c_write_u16(h + 2, static_cast<u16>(IP_HDR + len));
  c_write_u16(h + 6, FRAG_DF);
  h[8] = 64;
  c_write_u32(h + 12, vl_Dst);
  c_write_u32(h + 16, vl_Src);
  // Turns the request, type 8, into a reply, type 0. The checksum field must be zero while the sum
  // is computed. The IP identification and header checksum are left to enip_iph_write, which also
  // takes the packet.
  icmp[0] = 0;
  icmp[2] = icmp[3] = 0;
  c_write_u16(icmp + 2, enip_ipc_compute_checksum(0xFFFF, icmp, len));
  Count32(IPS32_ECHO_REPLIES);
  enip_iph_write(itf, p, IP_HDR + len);
}

// The quoted header stands for a datagram sent from here, so its source address selects the
// interface and its source port the local socket.
void enip_icmp_manage_DestUnreach(const u8* icmp, u32 len) {
  // 28 bytes are the 8 of the ICMP header plus a minimal 20-byte IP header. The check below also
  // wants 4 bytes of ports, so a quoted header without options needs at least 32.
  if (len < 28) {
    Count16(IPS16_ICMP_IN_ERRORS);
    return;
  }
  const u8* e = icmp + 8;
  const u32 vl_Ihl = (e[0] & 0x0Fu) * 4u;
  if ((e[0] >> 4) != 4 || vl_Ihl < IP_HDR || vl_Ihl + 4 > len - 8 ||
      enip_ipc_compute_checksum(0xFFFF, e, vl_Ihl) != 0) {
    Count16(IPS16_ICMP_IN_ERRORS);
    return;
  }
  const u8 vl_Proto = e[9];
  if (vl_Proto != IPPROTO_UDP_NUM && vl_Proto != IPPROTO_TCP_NUM) return;
  TIPInterface* itf = enip_iph_find_IF(c_read_u32(e + 12));
  if (!itf) return;
  const u16 vl_Port = c_read_u16(e + vl_Ihl);
  // The table's mutex comes first, then the socket's own; enip_iph_run uses the same order, and
  // reversing it in one place could deadlock.
  os_get_mutex(gIP.itsSMutex);
  TIPSocket* s = nullptr;
  for (TDLListElem* x = itf->itsSockets.itsHead; x; x = x->itsNext) {
    TIPSocket* c = static_cast<TIPSocket*>(x);
    if (c->itsProto == vl_Proto && c->itsLocalPort == vl_Port) {
      s = c;
      break;
    }
  }
  if (s) {
    os_get_mutex(s->itsMutex);
    s->itsLastICMPUnreachableError = icmp[1];
    if (vl_Proto == IPPROTO_UDP_NUM)
      enip_udph_report_icmp_error(s, 3, icmp[1]);
    else
      enip_tcph_report_icmp_error(s, 3, icmp[1]);
    os_release_mutex(s->itsMutex);
  }
  os_release_mutex(gIP.itsSMutex);
}

}  // namespace

// Owns the packet: an echo request leaves again as the reply in the same buffer, and other
// messages are released here. The length relies on itsDataLen having been cut to the IP total
// length, or link padding would enter the checksum.
void enip_icmp_frame_read(TIPInterface* itf, TPacket* p) {
  u8* icmp = p->itsMarker;
  const u32 len = p->itsDataLen - static_cast<u32>(icmp - p->itsData);
  if (len < 8 || enip_ipc_compute_checksum(0xFFFF, icmp, len) != 0) {
    Count16(IPS16_ICMP_IN_ERRORS);
    enip_packet_release(p);
    return;
  }
  Count32(IPS32_ICMP_IN);
  Count32(IPS32_ICMP_IN_OCTETS, len);
  if (icmp[0] == 8) {
    enip_icmp_reply_EchoRequest(itf, p, icmp, len);
    return;
  }
  if (icmp[0] == 3) enip_icmp_manage_DestUnreach(icmp, len);
  enip_packet_release(p);
}

// ---- Module, interfaces ---------------------------------------------------

bool enip_ip_init(TPostRunProc postRun) {
  std::memset(static_cast<void*>(&gIP), 0, sizeof gIP);
  gIP.itsSMutex = os_create_mutex();
  if (!gIP.itsSMutex) return false;
  gIP.itsRHMutex = os_create_mutex();
  if (!gIP.itsRHMutex) {
    os_destroy_mutex(gIP.itsSMutex);
    gIP.itsSMutex = 0;
    return false;
  }
  enip_module_init(&gIP.itsModule, "IP", nullptr, nullptr, enip_iph_run, nullptr, postRun, enip_iph_packet_avail);
  enip_listport_init(&gIP.itsInPort, &gIP.itsModule);
  for (TIPInterface& itf : gIP.itsInterfaces) {
    itf.itsDriverInfo.itsLocalIP = ENIP_ADDR_NONE;
    itf.itsMutex = 0;
    DLL_Init(&itf.itsSockets);
  }
  gIP.itsHandleShift = 8;
  for (TIPRHeader& r : gIP.itsRHeaders) {
    r.itsSrcIP = ENIP_ADDR_NONE;
    r.itsFirstHolePos = HOLE_NONE;
    enip_timer_init(&r.itsTimer, &gIP.itsModule);
  }
  gIP.itsDNS1 = gIP.itsDNS2 = ENIP_ADDR_NONE;
  return true;
}

void enip_ip_term() {
  os_destroy_mutex(gIP.itsSMutex);
  os_destroy_mutex(gIP.itsRHMutex);
  gIP.itsSMutex = gIP.itsRHMutex = 0;
}

// Writes itsIFIndex, itsIPPort and, if it was too large, a lower itsMTU into the caller's info.
// The slot counts as in use only once that info is copied into it, after the mutex and socket list
// are ready.
bool enip_ip_register_driver(TIPDriverInfo* info) {
  if (!info || info->itsLocalIP == ENIP_ADDR_NONE) return false;
  TIPInterface* itf = nullptr;
  u32 i = 0;
  for (; i < ENIP_NB_IF; ++i)
    if (!IfInUse(gIP.itsInterfaces[i])) {
      itf = &gIP.itsInterfaces[i];
      break;
    }
  if (!itf) return false;
  info->itsIFIndex = i;
  itf->itsMutex = os_create_mutex();
  if (!itf->itsMutex) return false;
  const u32 vl_Over = u32{info->itsFrontOverhead} + info->itsBackOverhead;
  const u32 vl_Max = vl_Over < ENIP_PACKET_BUFFER ? ENIP_PACKET_BUFFER - vl_Over : 0;
  if (info->itsMTU > vl_Max) info->itsMTU = vl_Max;
  DLL_Init(&itf->itsSockets);
  enip_sockh_IF_init(itf);
  itf->itsSendingID = static_cast<u16>(os_get_tick_count() / 1000u + c_xrand_imp(8192));
  info->itsIPPort = &gIP.itsInPort.itsPort;
  itf->itsDriverInfo = *info;
  return true;
}

void enip_ip_unregister_driver(u32 registrationID) {
  TIPInterface* itf = nullptr;
  for (TIPInterface& x : gIP.itsInterfaces)
    if (IfInUse(x) && x.itsDriverInfo.itsRegistrationID == registrationID) itf = &x;
  if (!itf) return;
  // Runs while the interface still has its address and mutex; both are taken away further down.
  enip_sockh_IF_term(itf);
  bool vl_Other = false;
  for (TIPInterface& x : gIP.itsInterfaces)
    if (&x != itf && IfInUse(x)) vl_Other = true;
  if (!vl_Other)
    for (TIPSocket* s : gIP.itsSockets)
      if (s) enip_sockh_destroy_internal(s->itsHandle, false);
  const TMutex vl_Mutex = itf->itsMutex;
  os_get_mutex(vl_Mutex);
  itf->itsDriverInfo.itsLocalIP = ENIP_ADDR_NONE;
  itf->itsDriverInfo.itsRegistrationID = 0;
  itf->itsMutex = 0;
  os_release_mutex(vl_Mutex);
  os_destroy_mutex(vl_Mutex);
}

// Refuses ENIP_ADDR_NONE up front, since that value would match an unused slot.
TIPInterface* enip_iph_find_IF(u32 address) {
  if (address == ENIP_ADDR_NONE) return nullptr;
  for (TIPInterface& x : gIP.itsInterfaces)
    if (x.itsDriverInfo.itsLocalIP == address) return &x;
  return nullptr;
}

// Takes the packet in every case. The caller supplies length, addresses, protocol and TTL;
// identification and checksum are set here. The checksum covers 20 bytes, so the header must have
// no options.
void enip_iph_write(TIPInterface* itf, TPacket* p, u32 ipLen) {
  u8* h = p->itsData;
  if (!itf || !IfInUse(*itf) || ipLen < IP_HDR || h[8] == 0) {
    Count16(IPS16_OUT_TTL_DROPS);
    enip_packet_release(p);
    return;
  }
  os_get_mutex(itf->itsMutex);
  const u16 vl_Id = ++itf->itsSendingID;
  os_release_mutex(itf->itsMutex);
  c_write_u16(h + 4, vl_Id);
  h[10] = h[11] = 0;
  c_write_u16(h + 10, enip_ipc_compute_checksum(0xFFFF, h, IP_HDR));
  p->itsDataLen = ipLen;
  Count32(IPS32_OUT_DATAGRAMS);
  Count32(IPS32_OUT_OCTETS, ipLen);
  enip_port_send(itf->itsDriverInfo.itsDriverPort, p);
}

void enip_iph_r_run() {
  os_get_mutex(gIP.itsRHMutex);
  for (TIPRHeader& r : gIP.itsRHeaders)
    if (r.itsSrcIP != ENIP_ADDR_NONE && enip_timer_expired(&r.itsTimer)) {
      FreeSlot(&r, true);
      Count16(IPS16_REAS_FAILS);
    }
  os_release_mutex(gIP.itsRHMutex);
}

// Expired reassemblies go first, which gives their buffers back before new fragments ask for one.
// The input list is emptied fully, as enip_listport_recv_proc posts no run for a list that already
// holds packets.
void enip_iph_run(TAuto*) {
  enip_iph_r_run();
  while (TDLListElem* e = DLL_RemHead(&gIP.itsInPort.itsPacketList)) enip_iph_frame_read(static_cast<TPacket*>(e));
  for (u32 i = 0; i < ENIP_NB_SOCKETS; ++i) {
    os_get_mutex(gIP.itsSMutex);
    TIPSocket* s = gIP.itsSockets[i];
    if (!s || s->itsProto != IPPROTO_TCP_NUM || s->itsState == TCPS_CLOSED) {
      os_release_mutex(gIP.itsSMutex);
      continue;
    }
    // The socket is locked before the table lock is dropped, leaving no moment with neither held;
    // enip_tcph_run then works without blocking the table.
    os_get_mutex(s->itsMutex);
    os_release_mutex(gIP.itsSMutex);
    enip_tcph_run(s);
    os_release_mutex(s->itsMutex);
  }
}

// Each check guards the reads after it: 20 bytes must be there before the header is read, and the
// header must lie within the total length before the checksum runs over it. Every refusal here
// adds to IPS16_IN_DISCARDS beside any counter of its own.
void enip_iph_frame_read(TPacket* p) {
  if ((gIP.itsModule.itsAuto.itsState & AUTO_CLASS_MASK) != AUTO_UP) {
    Discard(p);
    return;
  }
  u8* h = p->itsData;
  if (p->itsDataLen < IP_HDR) {
    Count16(IPS16_HDR_LEN_ERRORS);
    Discard(p);
    return;
  }
  if ((h[0] >> 4) != 4) {
    Count16(IPS16_VERSION_ERRORS);
    Discard(p);
    return;
  }
  const u32 vl_Total = c_read_u16(h + 2);
  // The low nibble counts 4-byte words: a first byte of 0x46 means version 4 and a 24-byte header.
  const u32 vl_Ihl = (h[0] & 0x0Fu) * 4u;
  if (vl_Total > p->itsDataLen || vl_Ihl < IP_HDR || vl_Ihl > vl_Total) {
    Count16(IPS16_HDR_LEN_ERRORS);
    Discard(p);
    return;
  }
  p->itsDataLen = vl_Total;
  if (enip_ipc_compute_checksum(0xFFFF, h, vl_Ihl) != 0) {
    Count16(IPS16_CHECKSUM_ERRORS);
    Discard(p);
    return;
  }
  const u32 vl_Src = c_read_u32(h + 12);
  // ENIP_ADDR_NONE also marks a free reassembly slot, so a datagram from that address must not get
  // that far.
  if (vl_Src == 0 || vl_Src == ENIP_ADDR_NONE) {
    Discard(p);
    return;
  }
  p->itsMarker = h + vl_Ihl;
  TIPInterface* itf = enip_iph_find_IF(c_read_u32(h + 16));
  if (!itf) {
    Count16(IPS16_NO_IF);
    Discard(p);
    return;
  }
  Count32(IPS32_IN_DATAGRAMS);
  Count32(IPS32_IN_OCTETS, vl_Total);
  // The mask leaves out just DF: a field of 0x4000 skips reassembly, while 0x2000 or a nonzero
  // offset enters it.
  if ((c_read_u16(h + 6) & 0xBFFFu) != 0) {
    p = enip_iph_manage_reassembly(itf, p, vl_Ihl, vl_Total);
    if (!p) return;
  }
  switch (p->itsData[9]) {
    case IPPROTO_ICMP_NUM: enip_icmp_frame_read(itf, p); break;
    case IPPROTO_UDP_NUM: enip_udph_frame_read(itf, p); break;
    case IPPROTO_TCP_NUM: enip_tcph_frame_read(itf, p); break;
    default:
      Count16(IPS16_UNKNOWN_PROTO);
      Discard(p);
      break;
  }
}

void enip_iph_packet_avail(TModule*, PacketFlags flags, u8 newState) {
  if (newState == 1 && (flags & (PKT_UPLINK | PKT_INTERNAL_A))) enip_sockp_notification(8);
}

// Gives up every unfinished datagram to get its buffer back, and returns true if there was at
// least one. These are not counted in IPS16_REAS_FAILS.
bool enip_ip_drain() {
  bool vl_Freed = false;
  os_get_mutex(gIP.itsRHMutex);
  for (TIPRHeader& r : gIP.itsRHeaders)
    if (r.itsSrcIP != ENIP_ADDR_NONE) {
      FreeSlot(&r, true);
      vl_Freed = true;
    }
  os_release_mutex(gIP.itsRHMutex);
  return vl_Freed;
}

// ---- Addresses and checksums ----------------------------------------------

u32 enip_ipc_inet_addr(const char* text) {
  if (!text) return ENIP_ADDR_NONE;
  u32 vl_Addr = 0;
  const char* c = text;
  for (u32 part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*c != '.') return ENIP_ADDR_NONE;
      ++c;
    }
    if (*c < '0' || *c > '9') return ENIP_ADDR_NONE;
    u32 v = 0;
    while (*c >= '0' && *c <= '9') {
      v = v * 10 + static_cast<u32>(*c - '0');
      // Tested after each digit, so v cannot overflow however long the digit string is: 256 is
      // refused at its third digit.
      if (v > 255) return ENIP_ADDR_NONE;
      ++c;
    }
    vl_Addr = vl_Addr << 8 | v;
  }
  return *c == '\0' ? vl_Addr : ENIP_ADDR_NONE;
}

pmerror enip_ipc_inet_ntoa(u32 address, char* buffer, u32 size) {
  if (!buffer || size < 16) return ENIP_ERR_INVALID_ARG;
  char* o = buffer;
  for (int part = 3; part >= 0; --part) {
    const u32 v = address >> (part * 8) & 0xFFu;
    if (v >= 100) *o++ = static_cast<char>('0' + v / 100);
    if (v >= 10) *o++ = static_cast<char>('0' + v / 10 % 10);
    *o++ = static_cast<char>('0' + v % 10);
    if (part) *o++ = '.';
  }
  *o = '\0';
  return ENIP_OK;
}

// Ones' complement sum over big-endian words. Pass 0xFFFF as previous to start afresh, or the
// result for earlier data of even length to continue it. Words 0xFFFF and 0x0002 add up to
// 0x10001, fold to 0x0002 and return 0xFFFD. Run over data that includes its own correct checksum,
// the result is 0, which is what the input checks test.
u16 enip_ipc_compute_checksum(u16 previous, const u8* data, u32 length) {
  u32 sum = static_cast<u16>(~previous);
  u32 i = 0;
  for (; i + 1 < length; i += 2) sum += static_cast<u32>(data[i]) << 8 | data[i + 1];
  if (i < length) sum += static_cast<u32>(data[i]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFFu) + (sum >> 16);
  return static_cast<u16>(~sum);
}
