// Packets and their pools, ports and streams.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "ipstack.h"

bool gfPacketInit;
// Set when a PKT_INTERNAL_A request finds no packet, cleared by the next release of a packet
// carrying that flag, which then wakes the IP module.
bool gfOutOfWriteBuf;
bool gfUplinkAllowed = true;
bool gfCsdAllowed = true;
TPacket* p_TcpPackets[ENIP_NB_TCP_PACKETS];
TPacket* p_ReasPackets[ENIP_NB_REAS_PACKETS];
// Indexed by the bit number of the refused kind, so a kind of value 4 adds to entry 2.
u32 ga_enip_PacketAllocFailures[8];

namespace {

constexpr u32 kAlign = alignof(TPacket);
TMutex sPacketMutex;
// Second copy of the pointers made at init, from which enip_packet_term restores any p_ReasPackets
// entry that was replaced since.
TPacket* ReasPacketsBackup[ENIP_NB_REAS_PACKETS];
u32 v_InUse;

enum : u32 {
  GD_UPLINK_CLOSED = 0xDB0106E0u,
  GD_DMM_REFUSED = 0xDB010601u,
  GD_NO_WRITE_BUF = 0xDB0106F1u,
  GD_WRITE_BUF_BACK = 0xDB0108F0u,
  GD_GPRS_OPEN = 0xDB0100F0u,
  GD_GPRS_CLOSED = 0xDB0100F1u,
  GD_CSD_OPEN = 0xDB0101F0u,
  GD_CSD_CLOSED = 0xDB0101F1u,
};

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

void CountFailure(PacketFlags vp_Kind) {
  for (u32 b = 0; b < 8; ++b)
    if (vp_Kind & (1u << b)) ++ga_enip_PacketAllocFailures[b];
}

// The memset wipes the whole header, so anything particular to a block, such as itsBlockPad, has
// to be set afterwards. For a header-only packet, itsBuffer pointing at itsInlineBuffer means that
// no outside buffer is attached.
void SetupFree(TPacket* p, PacketFlags vp_Flags, u32 vp_BufferLen) {
  std::memset(p, 0, sizeof(TPacket));
  p->itsFlags = vp_Flags;
  p->itsBuffer = p->itsInlineBuffer;
  p->itsData = p->itsBuffer;
  p->itsBufferLen = vp_BufferLen;
}

// Clears only PKT_FREE; the kind flags stay, as enip_packet_release chooses from them how to give
// the memory back. The single reference belongs to the caller.
void Hand(TPacket* p, u32 vp_DataLen) {
  p->itsFlags &= static_cast<PacketFlags>(~PKT_FREE);
  p->itsData = p->itsBuffer;
  p->itsMarker = nullptr;
  p->itsDataLen = vp_DataLen;
  p->itsNext = p->itsPrev = nullptr;
  p->itsRefCount = 1;
  ++v_InUse;
}

// Asks for kAlign bytes more than the packet needs, so that the start can be moved up to an
// aligned address. If kAlign is 8 and the block address ends in 4, the pad is (8 - 4) % 8 = 4; an
// aligned address gives 8 % 8 = 0.
TPacket* FromDmm(TModule* m, u8 vp_Pool, u32 vp_DataLen) {
  u8* pl_Block = static_cast<u8*>(
      dmm0_4GetMemoryNoTrap(vp_Pool, m ? m->its_nsapi : 0, enip_packet_block_size(ENIP_PACKET_BUFFER) + kAlign));
  if (!pl_Block) {
    Report(GD_DMM_REFUSED);
    return nullptr;
  }
  // Dynamic-pool blocks are aligned on 4 bytes only.
  const u8 vl_Pad = static_cast<u8>((kAlign - reinterpret_cast<uintptr_t>(pl_Block) % kAlign) % kAlign);
  TPacket* p = reinterpret_cast<TPacket*>(pl_Block + vl_Pad);
  SetupFree(p, PKT_FREE | PKT_GENERAL | PKT_UPLINK, ENIP_PACKET_BUFFER);
  p->itsBlockPad = vl_Pad;
  Hand(p, vp_DataLen);
  return p;
}

TPacket* FromArray(TPacket* const* pp_Array, u32 vp_Count, PacketFlags vp_Kind, u32 vp_DataLen) {
  for (u32 i = 0; i < vp_Count; ++i) {
    TPacket* p = pp_Array[i];
    if (p && (p->itsFlags & PKT_FREE) && (p->itsFlags & vp_Kind)) {
      Hand(p, vp_DataLen);
      return p;
    }
  }
  return nullptr;
}

TPacket* AllocateLocked(TModule* m, u32 vp_DataLen, PacketFlags vp_Kind) {
  switch (vp_Kind) {
    case PKT_GENERAL: return FromDmm(m, ENIP_POOL_GENERAL, vp_DataLen);
    case PKT_UPLINK:
      if (!gfUplinkAllowed) {
        Report(GD_UPLINK_CLOSED);
        return nullptr;
      }
      return FromDmm(m, ENIP_POOL_UPLINK, vp_DataLen);
    case PKT_INTERNAL_A:
    case PKT_INTERNAL_B: {
      TPacket* p = FromArray(p_TcpPackets, ENIP_NB_TCP_PACKETS, vp_Kind, vp_DataLen);
      if (!p && vp_Kind == PKT_INTERNAL_A) {
        gfOutOfWriteBuf = true;
        Report(GD_NO_WRITE_BUF);
      }
      return p;
    }
    case PKT_HEADER_ONLY: {
      TPacket* p = static_cast<TPacket*>(os_malloc(sizeof(TPacket)));
      if (!p) return nullptr;
      SetupFree(p, PKT_FREE | PKT_HEADER_ONLY, 0);
      Hand(p, vp_DataLen);
      return p;
    }
    case PKT_REASSEMBLY: return FromArray(p_ReasPackets, ENIP_NB_REAS_PACKETS, vp_Kind, vp_DataLen);
    default: return nullptr;
  }
}

}  // namespace

bool enip_packet_init() {
  if (gfPacketInit) return true;
  sPacketMutex = os_create_mutex();
  for (u32 i = 0; i < ENIP_NB_TCP_PACKETS; ++i) {
    TPacket* p = static_cast<TPacket*>(os_malloc(enip_packet_block_size(ENIP_PACKET_BUFFER)));
    p_TcpPackets[i] = p;
    if (!p) continue;
    // Entries 0 to 2 serve only kind A, 3 to 5 only kind B, and the rest either. FromArray scans
    // from index 0, so a shared entry is used only once the reserved ones of that kind are taken.
    const PacketFlags vl_Kind = i < 3 ? PKT_INTERNAL_A : i < 6 ? PKT_INTERNAL_B : PKT_INTERNAL_A | PKT_INTERNAL_B;
    SetupFree(p, PKT_FREE | vl_Kind, ENIP_PACKET_BUFFER);
  }
  for (u32 i = 0; i < ENIP_NB_REAS_PACKETS; ++i) {
    TPacket* p = static_cast<TPacket*>(os_malloc(enip_packet_block_size(ENIP_REAS_BUFFER)));
    p_ReasPackets[i] = p;
    ReasPacketsBackup[i] = p;
    if (p) SetupFree(p, PKT_FREE | PKT_REASSEMBLY, ENIP_REAS_BUFFER);
  }
  v_InUse = 0;
  gfPacketInit = true;
  return true;
}

// Array packets are freed whether or not they are in use, so no holder may keep one past this
// call.
void enip_packet_term() {
  if (!gfPacketInit) return;
  for (u32 i = 0; i < ENIP_NB_REAS_PACKETS; ++i) {
    if (p_ReasPackets[i] != ReasPacketsBackup[i]) p_ReasPackets[i] = ReasPacketsBackup[i];
    os_free(p_ReasPackets[i]);
    p_ReasPackets[i] = nullptr;
  }
  for (TPacket*& p : p_TcpPackets) {
    os_free(p);
    p = nullptr;
  }
  os_destroy_mutex(sPacketMutex);
  sPacketMutex = 0;
  gfPacketInit = false;
}

TPacket* enip_packet_allocate(TModule* m, u32 dataLen, PacketFlags kind) {
  if (!gfPacketInit) return nullptr;
  // A length beyond the kind's buffer is refused, never stored.
  if (dataLen > enip_packet_maxdatalen(m, kind)) {
    CountFailure(kind);
    return nullptr;
  }
  os_get_mutex(sPacketMutex);
  TPacket* p = AllocateLocked(m, dataLen, kind);
  os_release_mutex(sPacketMutex);
  if (!p) CountFailure(kind);
  return p;
}

// Drops one reference; only the last one gives the packet back. An array packet then needs no more
// than PKT_FREE, while dmm blocks and headers return to their allocators.
void enip_packet_release(TPacket* p) {
  if (!p) return;
  os_get_mutex(sPacketMutex);
  if (p->itsFlags & PKT_FREE) {
    os_release_mutex(sPacketMutex);
    return;
  }
  if (p->itsRefCount > 1) {
    --p->itsRefCount;
    os_release_mutex(sPacketMutex);
    return;
  }
  const PacketFlags vl_Flags = p->itsFlags;
  p->itsFlags |= PKT_FREE;
  p->itsNext = p->itsPrev = nullptr;
  --v_InUse;
  if (vl_Flags & (PKT_GENERAL | PKT_UPLINK)) {
    // Undoes the alignment shift of FromDmm, as dmm must get back the address it handed out.
    dmm0_5ReleaseMemory(reinterpret_cast<u8*>(p) - p->itsBlockPad);
  } else if (vl_Flags & PKT_HEADER_ONLY) {
    if (p->itsBuffer != p->itsInlineBuffer && p->itsFreeProc) p->itsFreeProc(p->itsBuffer);
    os_free(p);
  }
  os_release_mutex(sPacketMutex);
  // Notifications run after the mutex is released, so a module can allocate from inside its
  // callback without meeting a lock still held here.
  for (TModule* pl_Driver : gPPP)
    if (pl_Driver) enip_module_packet_avail(pl_Driver, vl_Flags, 1);
  if (gfOutOfWriteBuf && (vl_Flags & PKT_INTERNAL_A)) {
    gfOutOfWriteBuf = false;
    enip_module_packet_avail(&gIP.itsModule, vl_Flags, 1);
    Report(GD_WRITE_BUF_BACK);
  }
}

// Ends the stack's hold without freeing data: itsRefCount is ignored, a dmm block is not returned,
// and no module is told of a free packet.
void enip_packet_hand_over(TPacket* p) {
  if (!p) return;
  os_get_mutex(sPacketMutex);
  if (!(p->itsFlags & PKT_FREE)) {
    p->itsFlags |= PKT_FREE;
    p->itsNext = p->itsPrev = nullptr;
    --v_InUse;
    // A header-only packet's header goes back; its buffer travels.
    if (p->itsFlags & PKT_HEADER_ONLY) os_free(p);
  }
  os_release_mutex(sPacketMutex);
}

// Copies the whole buffer rather than the data alone, so the room in front of itsData is kept.
// itsData and itsMarker are rebased by offset: data 40 bytes into the source begins 40 bytes into
// the copy. The source keeps its own references.
TPacket* enip_packet_duplicate(TModule* m, TPacket* p, PacketFlags kind) {
  if (!p || p->itsBufferLen > enip_packet_maxdatalen(m, kind)) return nullptr;
  TPacket* d = enip_packet_allocate(m, p->itsDataLen, kind);
  if (!d) return nullptr;
  // Catches PKT_HEADER_ONLY, whose length limit is not backed by a buffer: such a packet arrives
  // here with itsBufferLen 0.
  if (d->itsBufferLen < p->itsBufferLen) {
    enip_packet_release(d);
    return nullptr;
  }
  std::memcpy(d->itsBuffer, p->itsBuffer, p->itsBufferLen);
  d->itsData = d->itsBuffer + (p->itsData - p->itsBuffer);
  d->itsMarker = p->itsMarker ? d->itsBuffer + (p->itsMarker - p->itsBuffer) : nullptr;
  d->itsTCPSegment = p->itsTCPSegment;
  return d;
}

// Wraps the NPDU without copying it. On success the buffer is released through freeProc together
// with the packet; on null the caller still owns it.
TPacket* enip_packet_convert(TModule* m, const TSndcpPacket* npdu, TPacketFreeProc freeProc) {
  if (!npdu || !npdu->p_NpduPtr) return nullptr;
  TPacket* p = enip_packet_allocate(m, npdu->v_NpduLength, PKT_HEADER_ONLY);
  if (!p) return nullptr;
  p->itsBuffer = npdu->p_NpduPtr;
  p->itsData = npdu->p_NpduPtr + npdu->v_NpduOffset;
  p->itsDataLen = npdu->v_NpduLength;
  // The offset counts too, because itsBuffer starts at the NPDU pointer: 100 bytes at offset 12
  // give a buffer length of 112.
  p->itsBufferLen = static_cast<u32>(npdu->v_NpduLength) + npdu->v_NpduOffset;
  p->itsFreeProc = freeProc;
  return p;
}

u32 enip_packet_maxdatalen(TModule*, PacketFlags kind) {
  switch (kind) {
    case PKT_GENERAL:
    case PKT_UPLINK:
    case PKT_INTERNAL_A:
    case PKT_INTERNAL_B: return ENIP_PACKET_BUFFER;
    case PKT_HEADER_ONLY: return ENIP_HEADER_ONLY_MAX;
    case PKT_REASSEMBLY: return ENIP_REAS_BUFFER;
    default: return 0;
  }
}

u32 enip_packet_max_size(TModule*) { return ENIP_PACKET_BUFFER; }
void enip_packet_shrink(TPacket*) {}

PacketFlags enip_get_tcp_packets_flag(u32 index) {
  if (!gfPacketInit || index >= ENIP_NB_TCP_PACKETS || !p_TcpPackets[index]) return 0;
  return p_TcpPackets[index]->itsFlags;
}

u32 enip_packet_in_use() { return v_InUse; }

// Zero opens the uplink. The state is stored before the module is told, so a retry from the
// callback already finds the gate open.
void ipstack_dmm_gprs_fc(u8 newState) {
  gfUplinkAllowed = newState == 0;
  Report(gfUplinkAllowed ? GD_GPRS_OPEN : GD_GPRS_CLOSED);
  enip_module_packet_avail(&gIP.itsModule, PKT_GENERAL | PKT_UPLINK, gfUplinkAllowed ? 1 : 0);
}

void ipstack_dmm_csd_fc(u8 newState) {
  gfCsdAllowed = newState == 0;
  Report(gfCsdAllowed ? GD_CSD_OPEN : GD_CSD_CLOSED);
  enip_module_packet_avail(&gIP.itsModule, PKT_GENERAL | PKT_UPLINK, gfCsdAllowed ? 1 : 0);
}

// ---- Ports ----------------------------------------------------------------

void enip_port_init(TPort* port, TModule* m, TPortReceiveProc receive) {
  port->itsNext = port->itsPrev = nullptr;
  port->itsModule = m;
  port->itsReceiveProc = receive;
}

void enip_listport_init(TListPort* port, TModule* m) {
  enip_port_init(&port->itsPort, m, enip_listport_recv_proc);
  DLL_Init(&port->itsPacketList);
  if (m) DLL_InsTail(&m->itsListPortList, &port->itsPort);
}

// The caller gives up the packet in either case: it goes to the receive procedure, or is released
// when there is none or its module is down.
void enip_port_send(TPort* remote, TPacket* p) {
  if (!remote || !remote->itsReceiveProc ||
      (remote->itsModule && (remote->itsModule->itsAuto.itsState & AUTO_CLASS_MASK) == AUTO_DOWN)) {
    enip_packet_release(p);
    return;
  }
  remote->itsReceiveProc(remote, p);
}

// The cast requires itsPort to be the first member of TListPort. A run is posted only when the
// list goes from empty to filled, so the module's run has to drain the list completely, as
// enip_iph_run does.
void enip_listport_recv_proc(TPort* port, TPacket* p) {
  TListPort* pl_List = reinterpret_cast<TListPort*>(port);
  const bool vl_WasEmpty = pl_List->itsPacketList.itsHead == nullptr;
  DLL_InsTail(&pl_List->itsPacketList, p);
  if (vl_WasEmpty && port->itsModule) enip_module_post_run(port->itsModule);
}

// ---- Streams --------------------------------------------------------------

void enip_stream_init(TStream* s, TStreamProc readProc, TStreamProc writeProc) {
  // Both events start pending, so that enip_module_connect_to_stream posts a first run as soon as
  // a module is attached.
  s->itsFlags = STREAM_READ_EVENT | STREAM_WRITE_EVENT | STREAM_DATA | STREAM_WRITABLE;
  s->itsModule = nullptr;
  s->itsReadStart = s->itsReadEnd = s->itsReadBuf;
  s->itsWriteStart = s->itsWriteEnd = s->itsWriteBuf;
  s->itsReadProc = readProc;
  s->itsWriteProc = writeProc;
}

namespace {
void PostStream(TStream* s) {
  if (s->itsModule) enip_module_post_run(s->itsModule);
}
}  // namespace

void enip_module_connect_to_stream(TModule* m, TStream* s) {
  s->itsModule = m;
  if (s->itsFlags & (STREAM_READ_EVENT | STREAM_WRITE_EVENT | STREAM_ERROR)) PostStream(s);
}

void enip_stream_notify_read_available(TStream* s) {
  s->itsFlags |= STREAM_DATA;
  if (!(s->itsFlags & STREAM_READ_EVENT)) {
    s->itsFlags |= STREAM_READ_EVENT;
    PostStream(s);
  }
}

void enip_stream_notify_write_available(TStream* s) {
  if (!(s->itsFlags & STREAM_WRITABLE)) {
    s->itsFlags |= STREAM_WRITABLE;
    PostStream(s);
  }
}

void enip_stream_notify_error(TStream* s) {
  s->itsFlags = STREAM_ERROR | STREAM_WRITE_EVENT | STREAM_READ_EVENT;
  PostStream(s);
}

void enip_stream_flush(TStream* s) {
  if (s->itsWriteEnd > s->itsWriteStart) {
    s->itsFlags |= STREAM_FLUSH;
    enip_stream_do_flush(s);
  }
}

// Pushes pending bytes until the buffer is empty or the write procedure takes none. With 100 bytes
// pending and a procedure that takes 60 and then 40, itsWriteStart advances twice, and the empty
// buffer is rewound to itsWriteBuf.
void enip_stream_do_flush(TStream* s) {
  while ((s->itsFlags & STREAM_WRITABLE) && !(s->itsFlags & STREAM_STOPPED)) {
    if (s->itsWriteEnd <= s->itsWriteStart) break;
    const u32 vl_Pending = static_cast<u32>(s->itsWriteEnd - s->itsWriteStart);
    // Lowered during the call, so that a flush re-entered from the write procedure cannot send the
    // same bytes twice.
    s->itsFlags &= static_cast<u8>(~STREAM_WRITABLE);
    u32 vl_Moved = s->itsWriteProc ? s->itsWriteProc(s, s->itsWriteStart, vl_Pending) : 0;
    if (vl_Moved > vl_Pending) vl_Moved = vl_Pending;
    s->itsFlags |= STREAM_WRITABLE;
    if (vl_Moved == 0) return;
    s->itsWriteStart += vl_Moved;
  }
  if (s->itsWriteEnd <= s->itsWriteStart) {
    s->itsWriteStart = s->itsWriteEnd = s->itsWriteBuf;
    s->itsFlags &= static_cast<u8>(~STREAM_FLUSH);
    if ((s->itsFlags & STREAM_WRITABLE) && !(s->itsFlags & STREAM_WRITE_EVENT)) {
      s->itsFlags |= STREAM_WRITE_EVENT;
      PostStream(s);
    }
  }
}
