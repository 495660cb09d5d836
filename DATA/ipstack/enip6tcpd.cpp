// TCP data transfer: sending with Nagle's rule, segment output, the
// retransmission queue and timer, round-trip estimation, the persist mode,
// congestion control, the receive queue and window, and reading.
#include <cstring>

#include "din3gd.h"
#include "ipstack.h"

// 0xFFFF stands for no socket being watched; handles are compared in their low 16 bits.
u16 gv_mms_sock_handle = 0xFFFF;
u16 gv_mms_mss_data;
u16 gv_mms_wnd_sock = 0xFFFF;
u32 gv_mms_wnd_size;

namespace {

enum : u32 {
  IP_HDR = 20,
  TCP_HDR = 20,
  SRTT_STEP = 512,
  MAX_BACKOFF = 8,
  GD_WND_GROWN = 0xDB020ABDu,
  GD_PERSIST_ON = 0xDB0216F2u,
  GD_PERSIST_OFF = 0xDB0216F0u,
};

inline void Count(u32 i, u32 n = 1) { ga_enip_TcpStats[i] += n; }
void Report(u32 code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, code); }

inline u8* Tcp(TPacket* p) { return p->itsData + IP_HDR; }
// The header length sits in the upper four bits, in units of four octets: 0x50 gives 20, 0x60
// gives 24.
inline u32 HeaderLen(const u8* t) { return (t[12] >> 4) * 4u; }
inline u32 DataLen(TPacket* p) { return p->itsDataLen - IP_HDR - HeaderLen(Tcp(p)); }
inline TPacket* RetrHead(TIPSocket* s) { return static_cast<TPacket*>(s->itsRetrQueue.itsHead); }

u16 Clamp16(u32 v) { return static_cast<u16>(v > 0xFFFF ? 0xFFFF : v); }
u32 Clamp(u32 v, u32 lo, u32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Each back-off step doubles the time: an RTO of 1000 at step 3 gives 8000, cut at TCP_RTO_MAX.
u32 RetrTime(const TIPSocket* s) {
  const u64 t = u64{s->itsRTO} << s->itsExpBackOff;
  return t > TCP_RTO_MAX ? TCP_RTO_MAX : static_cast<u32>(t);
}

// A copy of a stored segment with a fresh acknowledgement, window and
// checksum: false when pool 23 gave none.
bool SendCopy(TIPSocket* s, TPacket* stored, bool retransmission) {
  // The stored segment stays in the retransmission queue; only the copy is handed to the IP layer.
  TPacket* c = enip_packet_duplicate(&gIP.itsModule, stored, PKT_UPLINK);
  if (!c) return false;
  u8* t = Tcp(c);
  const u32 ack = s->itsRCV_NXT;
  if (t[13] & TCP_ACK) c_write_u32(t + 8, ack);
  const u16 wnd = enip_tcph_rcv_wnd_advertise(s);
  c_write_u16(t + 14, wnd);
  if (retransmission) {
    Count(TCPS32_RETRANS_SEGS);
    Count(TCPS32_RETRANS_OCTETS, DataLen(c));
  } else if (wnd && (t[13] & TCP_ACK) && SEQ_GT(ack + wnd, s->itsRCV_ADV)) {
    s->itsRCV_ADV = ack + wnd;
  }
  enip_tcph_write(s->itsIF, c, t, c->itsDataLen - IP_HDR, c->itsDataLen, false);
  return true;
}

// The flag on the socket says that some segment may be waiting. It makes later segments wait too
// and lets enip_tcph_send_unsent return early when there is nothing to do.
void MarkUnsent(TIPSocket* s, TPacket* q) {
  q->itsTCPSegment.itsfUnsent = true;
  s->itsfUnsent = true;
}

u32 InQueueBytes(const TIPSocket* s) {
  u32 n = 0;
  for (const TDLListElem* e = s->itsInQueue.itsHead; e; e = e->itsNext) {
    const TPacket* p = static_cast<const TPacket*>(e);
    // In the receive queue itsData is the next unread octet and itsMarker the end of the data.
    n += static_cast<u32>(p->itsMarker - p->itsData);
  }
  return n;
}

pmerror Copy(TIPSocket* s, u8* buffer, u32 size, u32* received, bool consume) {
  *received = 0;
  if (!s->itsInQueue.itsHead) {
    u8 r = 0;
    enip_tcph_sock_get_state_internal(s, nullptr, &r);
    // An empty queue has three meanings: more may come, the connection failed, or the peer closed
    // in order. The last gives ENIP_OK with zero octets.
    if (r != 0) return ENIP_ERR_WOULD_BLOCK;
    return s->itsTCPError != ENIP_OK ? ENIP_ERR_NOT_CONNECTED : ENIP_OK;
  }
  u8 r0 = 0;
  // Taken before reading, because removing the last data can turn the receiving side from open to
  // closed.
  enip_tcph_sock_get_state_internal(s, nullptr, &r0);
  u32 vl_Got = 0;
  TDLListElem* e = s->itsInQueue.itsHead;
  while (e && vl_Got < size) {
    TPacket* p = static_cast<TPacket*>(e);
    // Moved on first, as the packet may be released below.
    e = e->itsNext;
    const u32 avail = static_cast<u32>(p->itsMarker - p->itsData);
    const u32 n = avail < size - vl_Got ? avail : size - vl_Got;
    std::memcpy(buffer + vl_Got, p->itsData, n);
    vl_Got += n;
    if (!consume) continue;
    if (n == avail) {
      DLL_RemElem(&s->itsInQueue, p);
      enip_packet_release(p);
    } else {
      // A packet read in part stays at the head. With packets of 300 and 500 octets and a size of
      // 400, the first is released and the second keeps 400.
      p->itsData += n;
    }
  }
  *received = vl_Got;
  if (!consume) return ENIP_OK;
  enip_tcph_rcv_wnd_increase(s, vl_Got);
  u8 r1 = 0;
  enip_tcph_sock_get_state_internal(s, nullptr, &r1);
  // The peer had closed earlier but unread data delayed the notice; now that it has been read, the
  // reader is told and a finished connection becomes fully CLOSED.
  if (r0 != 0 && r1 == 0) {
    enip_sockh_notification(s, SOCKN_RECV_CLOSED);
    if (s->itsState == TCPS_CLOSED_UNREAD) enip_tcph_change_sock_state(s, TCPS_CLOSED);
  } else if (s->itsInQueue.itsHead) {
    enip_sockh_notification(s, SOCKN_DATA);
  }
  return ENIP_OK;
}

}  // namespace

// ---- Sending --------------------------------------------------------------

pmerror enip_tcph_sock_send(TIPSocket* s, const u8* data, u32 len, u32* sent) {
  *sent = 0;
  if (s->itsState != TCPS_ESTABLISHED && s->itsState != TCPS_CLOSE_WAIT) return ENIP_ERR_NOT_CONNECTED;
  if (s->itsSND_WND == 0) return ENIP_ERR_WINDOW_ZERO;
  const u32 mss = s->itsRemoteMSS;
  // With nothing in flight the window is taken to be at least three segments, 4380 at an MSS of
  // 1460.
  if (s->itsSND_MAX == s->itsSND_UNA && s->itsSND_WND < 3 * mss) s->itsSND_WND = Clamp16(3 * mss);
  TPacket* head = s->itsWriteHead;
  const u32 held = head ? DataLen(head) : 0;
  u8 flags = TCP_PSH | TCP_ACK;
  // Only what completes the segment is taken: with an MSS of 1460 and 1000 octets held, 460 of 800
  // are accepted, and PSH is left off because more follows.
  if (held + len > mss) {
    len = mss - held;
    flags = TCP_ACK;
  }
  const u32 usable = s->itsSND_CWND < s->itsSND_WND ? s->itsSND_CWND : s->itsSND_WND;
  const u32 inflight = s->itsSND_MAX - s->itsSND_UNA;
  // What is in flight and held back also counts against the window: usable 4000, in flight 2920
  // and held 1000 leave 80. The difference can be negative, hence the signed type.
  if (held + len + inflight > usable) {
    const s64 l = s64{usable} - inflight - held;
    len = l > 0 ? static_cast<u32>(l) : 0;
    flags &= static_cast<u8>(~TCP_PSH);
  }
  // Nagle's rule: a full segment, half the peer's window, or nothing in flight lets the data go.
  // Otherwise it is held in itsWriteHead until enip_tcph_manage_ack sees everything acknowledged.
  const bool vl_Now = held + len == mss || held + len >= s->itsSND_WND / 2u || inflight == 0 ||
                      !(s->itsTCPFlags & TCPF_NAGLE);
  if (len == 0) {
    // Makes the next acknowledgement of new data notify the sender that it can try again.
    s->itsfSendBlocked = true;
    return ENIP_ERR_QUEUE_FULL;
  }
  const u32 vl_Saved = s->itsSND_NXT;
  const bool vl_Behind = SEQ_LT(s->itsSND_NXT, s->itsSND_MAX);
  // New data must get unused sequence numbers, so sending continues from the highest one; the old
  // position is put back afterwards.
  if (vl_Behind) s->itsSND_NXT = s->itsSND_MAX;
  pmerror e = ENIP_OK;
  if (vl_Now && !head) {
    e = enip_tcph_send_segment(s, flags, data, len, nullptr);
  } else {
    if (!head) {
      // Allocated for a whole segment, so that later calls can add to it; the limit on held + len
      // above keeps the copy inside.
      e = enip_sockh_packet_allocate(s, mss + TCP_HDR, PKT_INTERNAL_A, &head);
      if (e == ENIP_OK) e = enip_sockh_prepare_send(s, head, s->itsRemoteIP);
      if (e == ENIP_OK) {
        head->itsDataLen = IP_HDR + TCP_HDR;
        u8* t = Tcp(head);
        std::memset(t, 0, TCP_HDR);
        t[12] = 5 << 4;
        s->itsWriteHead = head;
      } else if (head) {
        enip_packet_release(head);
      }
    }
    if (e == ENIP_OK) {
      std::memcpy(head->itsData + head->itsDataLen, data, len);
      head->itsDataLen += len;
      Tcp(head)[13] |= flags;
      if (vl_Now) {
        // Cleared before the segment is written, because the retransmission queue owns it from
        // then on.
        s->itsWriteHead = nullptr;
        e = enip_tcph_write_segment(s, head);
      }
    }
  }
  if (vl_Behind) s->itsSND_NXT = vl_Saved;
  if (e != ENIP_OK) return e;
  *sent = len;
  return ENIP_OK;
}

pmerror enip_tcph_send_segment(TIPSocket* s, u8 flags, const u8* data, u32 len, TPacket* aPacket) {
  if (aPacket) {
    // The received packet is released before anything is sent, so data lying inside its buffer
    // would be gone and is refused.
    const bool vl_Inside = data && data >= aPacket->itsBuffer && data < aPacket->itsBuffer + aPacket->itsBufferLen;
    enip_packet_release(aPacket);
    if (vl_Inside) return ENIP_ERR_INVALID_ARG;
  }
  const bool vl_Occupies = len || (flags & (TCP_SYN | TCP_FIN));
  const u32 hdr = (flags & TCP_SYN) ? TCP_HDR + 4 : TCP_HDR;
  TPacket* p = nullptr;
  // What occupies sequence numbers is kept for retransmission and comes from another pool than a
  // bare acknowledgement, which is sent once. A SYN may fall back to the uplink pool.
  pmerror e = enip_sockh_packet_allocate(s, hdr + len, vl_Occupies ? PKT_INTERNAL_A : PKT_UPLINK, &p);
  if (e == ENIP_ERR_NO_PACKET && (flags & TCP_SYN)) e = enip_sockh_packet_allocate(s, hdr + len, PKT_UPLINK, &p);
  if (e != ENIP_OK) return e;
  e = enip_sockh_prepare_send(s, p, s->itsRemoteIP);
  if (e != ENIP_OK) {
    enip_packet_release(p);
    return e;
  }
  u8* t = Tcp(p);
  std::memset(t, 0, hdr);
  t[12] = static_cast<u8>(hdr / 4 << 4);
  t[13] = flags;
  if (flags & TCP_SYN) {
    t[20] = 2;
    t[21] = 4;
    c_write_u16(t + 22, s->itsRemoteMSS);
  }
  if (len) std::memcpy(t + hdr, data, len);
  return enip_tcph_write_segment(s, p);
}

// Takes over the packet. With data, SYN or FIN it is stored in the retransmission queue and a copy
// is sent; otherwise the packet itself goes out. A missing copy is no error, since the stored
// segment is marked and sent later.
pmerror enip_tcph_write_segment(TIPSocket* s, TPacket* p) {
  u8* h = p->itsData;
  u8* t = Tcp(p);
  const u32 vl_Data = DataLen(p);
  const u32 vl_SegLen = vl_Data + ((t[13] & TCP_SYN) ? 1 : 0) + ((t[13] & TCP_FIN) ? 1 : 0);
  // An acknowledgement still owed travels with this segment, so the delay timer is no longer
  // needed.
  if (s->itsTCPFlags & TCPF_ACK_OWED) {
    t[13] |= TCP_ACK;
    if (vl_SegLen == 0) Count(TCPS32_ACK_ONLY);
    s->itsTCPFlags &= static_cast<u8>(~TCPF_ACK_OWED);
    enip_timer_cancel(&s->itsDelayedACKTimer);
  }
  c_write_u16(h + 2, static_cast<u16>(p->itsDataLen));
  c_write_u16(t, s->itsLocalPort);
  c_write_u16(t + 2, s->itsRemotePort);
  c_write_u32(t + 4, s->itsSND_NXT);
  const u32 ack = (t[13] & TCP_ACK) ? s->itsRCV_NXT : 0;
  c_write_u32(t + 8, ack);
  const u16 wnd = enip_tcph_rcv_wnd_advertise(s);
  c_write_u16(t + 14, wnd);
  c_write_u16(t + 16, 0);
  c_write_u16(t + 18, 0);
  s->itsSND_NXT += vl_SegLen;
  TPacket* out = p;
  const u32 vl_TcpLen = p->itsDataLen - IP_HDR;
  if (vl_SegLen) {
    // With SND_NXT at 1000 and 100 octets, SND_NXT becomes 1100 and the last number is 1099; an
    // acknowledgement of 1100 then releases the segment.
    p->itsTCPSegment.itsLastSEQNumber = s->itsSND_NXT - 1;
    p->itsTCPSegment.itsIPLen = static_cast<u16>(p->itsDataLen);
    if (SEQ_GT(s->itsSND_NXT, s->itsSND_MAX)) s->itsSND_MAX = s->itsSND_NXT;
    // The lowest bit is not part of the time: set, it excludes the segment from round-trip
    // measurement, as for a SYN.
    p->itsTCPSegment.itsTransmitTime = (os_get_tick_count() & ~1u) | ((t[13] & TCP_SYN) ? 1u : 0u);
    // Computed before the copy is made, so the copy already carries it and enip_tcph_write need
    // not compute it again.
    c_write_u16(t + 16, enip_tcph_compute_checksum(h, t, vl_TcpLen));
    p->itsTCPSegment.itsfUnsent = false;
    // Behind segments still waiting for a copy it waits too, so the
    // stream leaves in order.
    out = s->itsfUnsent ? nullptr : enip_packet_duplicate(&gIP.itsModule, p, PKT_UPLINK);
    const bool vl_WasEmpty = s->itsRetrQueue.itsHead == nullptr;
    DLL_InsTail(&s->itsRetrQueue, p);
    // If the queue was not empty, the timer is already due to an older segment and is left alone.
    if (vl_WasEmpty) {
      s->itsExpBackOff = 0;
      enip_tcph_start_retr_timer(s, false);
    }
    if (!out) {
      // Goes when pool 23 reopens (or at its retransmission).
      const bool vl_Behind = s->itsfUnsent;
      MarkUnsent(s, p);
      if (vl_Behind) enip_tcph_send_unsent(s);
      return ENIP_OK;
    }
  }
  if (wnd && (t[13] & TCP_ACK) && SEQ_GT(ack + wnd, s->itsRCV_ADV)) s->itsRCV_ADV = ack + wnd;
  enip_tcph_write(s->itsIF, out, Tcp(out), vl_TcpLen, out->itsDataLen, vl_SegLen != 0);
  return ENIP_OK;
}

void enip_tcph_write(TIPInterface* itf, TPacket* p, u8* tcpHeader, u32 tcpLen, u32 ipLen, bool checksumDone) {
  if (!checksumDone) {
    c_write_u16(tcpHeader + 16, 0);
    c_write_u16(tcpHeader + 16, enip_tcph_compute_checksum(p->itsData, tcpHeader, tcpLen));
  }
  Count(TCPS32_OUT_SEGS);
  enip_iph_write(itf, p, ipLen);
}

// ---- Retransmission -------------------------------------------------------

void enip_tcph_start_retr_timer(TIPSocket* s, bool incrementBackOff) {
  enip_timer_cancel(&s->itsRetrTimer);
  // With nothing stored the timer stays off, except in the persist mode, where it drives the
  // probes.
  if (!s->itsRetrQueue.itsHead && !(s->itsTCPFlags & TCPF_PERSIST)) return;
  if (incrementBackOff && s->itsExpBackOff < MAX_BACKOFF) ++s->itsExpBackOff;
  enip_timer_start(&s->itsRetrTimer, RetrTime(s));
}

void enip_tcph_update_retr_queue(TIPSocket* s) {
  enip_timer_cancel(&s->itsRetrTimer);
  bool vl_Released = false;
  while (TPacket* q = RetrHead(s)) {
    // The queue is in sequence order, so the search ends at the first segment not fully
    // acknowledged; one acknowledged in part stays whole.
    if (!SEQ_LT(q->itsTCPSegment.itsLastSEQNumber, s->itsSND_UNA)) break;
    DLL_RemHead(&s->itsRetrQueue);
    enip_packet_release(q);
    vl_Released = true;
  }
  if (vl_Released) s->itsExpBackOff = 0;
  TPacket* q = RetrHead(s);
  if (!q) {
    if (s->itsTCPFlags & TCPF_PERSIST) enip_tcph_start_retr_timer(s, false);  // probes go on
    return;
  }
  // The timer runs from the sending of the oldest segment left: a time of 3000 with 1200 already
  // gone leaves 1800. If it is overdue, the segment goes out now, which can also drop the
  // connection.
  const u32 T = RetrTime(s);
  const u32 e = os_get_tick_count() - (q->itsTCPSegment.itsTransmitTime & ~1u);
  if (e <= T)
    enip_timer_start(&s->itsRetrTimer, T - e);
  else
    enip_tcph_retransmit(s);
}

void enip_tcph_retransmit(TIPSocket* s) {
  // While the peer's window is closed, probes replace retransmission. They have no limit on
  // attempts; only the interval grows.
  if (s->itsTCPFlags & TCPF_PERSIST) {
    enip_tcph_send_probe(s);
    enip_tcph_start_retr_timer(s, true);
    return;
  }
  if (TPacket* q = RetrHead(s)) {
    // Established connections are given up at back-off 8, the opening ones at 5. The drop releases
    // the queue, so the function must return at once.
    if (s->itsExpBackOff >= (s->itsState >= TCPS_ESTABLISHED ? MAX_BACKOFF : 5u)) {
      enip_tcph_drop(s, ENIP_ERR_TIMEOUT);
      return;
    }
    // The low bit is set because an acknowledgement could belong to either transmission, which
    // makes its time useless as a sample.
    q->itsTCPSegment.itsTransmitTime = os_get_tick_count() | 1u;
    s->itsSRTT = Clamp16(u32{s->itsSRTT} + SRTT_STEP);
    enip_tcph_compute_RTO(s);
    if (SendCopy(s, q, true))
      q->itsTCPSegment.itsfUnsent = false;
    else
      MarkUnsent(s, q);
  }
  enip_tcph_start_retr_timer(s, true);
}

void enip_tcph_send_unsent(TIPSocket* s) {
  if (!s->itsfUnsent || !gfUplinkAllowed || (s->itsTCPFlags & TCPF_PERSIST)) return;
  for (TDLListElem* e = s->itsRetrQueue.itsHead; e; e = e->itsNext) {
    TPacket* q = static_cast<TPacket*>(e);
    if (!q->itsTCPSegment.itsfUnsent) continue;
    // Its round trip counts from now; a retransmitted one stays unsampled.
    const u32 vl_Was = q->itsTCPSegment.itsTransmitTime;
    q->itsTCPSegment.itsTransmitTime = (os_get_tick_count() & ~1u) | (vl_Was & 1u);
    // On failure the loop stops, so that no later segment overtakes this one; the socket's flag
    // stays set for another try.
    if (!SendCopy(s, q, false)) {
      q->itsTCPSegment.itsTransmitTime = vl_Was;
      return;
    }
    q->itsTCPSegment.itsfUnsent = false;
    // The timer watches the head, so it restarts at the time the head really leaves.
    if (e == s->itsRetrQueue.itsHead) enip_tcph_start_retr_timer(s, false);
  }
  s->itsfUnsent = false;
}

void enip_tcph_send_probe(TIPSocket* s) {
  const u32 vl_Next = s->itsSND_NXT;
  // An empty segment with a number already passed makes the peer answer with an acknowledgement
  // that carries its current window.
  s->itsSND_NXT = vl_Next - 1;
  enip_tcph_send_segment(s, TCP_ACK, nullptr, 0, nullptr);
  s->itsSND_NXT = vl_Next;
}

void enip_tcph_manage_ack(TIPSocket* s) {
  if (s->itsfSendBlocked) {
    // Cleared before the notification, so that a send it leads to can set it again.
    s->itsfSendBlocked = false;
    enip_sockh_notification(s, SOCKN_SENT);
  }
  // Everything sent has been acknowledged, so data held back by Nagle's rule may go.
  if (s->itsWriteHead && s->itsSND_UNA == s->itsSND_MAX) {
    TPacket* h = s->itsWriteHead;
    s->itsWriteHead = nullptr;
    enip_tcph_write_segment(s, h);
  }
}

// ---- Round trip -----------------------------------------------------------

void enip_tcph_update_rtt(TIPSocket* s, u32 ack, u32 now) {
  bool vl_Sampled = false;
  for (TDLListElem* e = s->itsRetrQueue.itsHead; e; e = e->itsNext) {
    TPacket* q = static_cast<TPacket*>(e);
    if (!SEQ_LT(q->itsTCPSegment.itsLastSEQNumber, ack)) break;
    if (q->itsTCPSegment.itsTransmitTime & 1u) continue;
    const u32 t = now - q->itsTCPSegment.itsTransmitTime;
    q->itsTCPSegment.itsTransmitTime |= 1u;  // one sample per segment
    vl_Sampled = true;
    // The first sample is taken over as it is, within the limits.
    if (s->itsSRTT == 0) {
      s->itsSRTT = static_cast<u16>(Clamp(t, TCP_RTO_MIN, TCP_RTO_MAX));
    } else if (t > 2u * s->itsRTO) {
      s->itsSRTT = Clamp16(u32{s->itsSRTT} + SRTT_STEP);
    } else {
      // An eighth of the difference is applied. With an average of 800 and a sample of 1600 the
      // step is 100 and the average 900; a variation of 40 becomes 40 - 10 + 200 = 230, below its
      // limit of 450.
      const s32 d = (static_cast<s32>(t) - s->itsSRTT) / 8;
      s->itsSRTT = static_cast<u16>(Clamp(static_cast<u32>(s->itsSRTT + d), TCP_RTO_MIN, TCP_RTO_MAX));
      const u32 ad = static_cast<u32>(d < 0 ? -d : d);
      u16 v = static_cast<u16>(s->itsRTTVar - s->itsRTTVar / 4 + 2 * ad);
      if (v > s->itsSRTT / 2) v = static_cast<u16>(s->itsSRTT / 2);
      s->itsRTTVar = v;
    }
  }
  if (vl_Sampled) enip_tcph_compute_RTO(s);
}

void enip_tcph_compute_RTO(TIPSocket* s) {
  // The average plus four times the variation, 900 + 920 = 1820 in the example above; without a
  // sample the RTO stays as it is.
  u32 rto = s->itsSRTT ? u32{s->itsSRTT} + 4u * s->itsRTTVar : s->itsRTO;
  rto = Clamp(rto, (s->itsTCPFlags & TCPF_PERSIST) ? TCP_RTO_PERSIST_MIN : TCP_RTO_MIN, TCP_RTO_MAX);
  s->itsRTO = static_cast<u16>(rto);
}

// ---- Windows --------------------------------------------------------------

void enip_tcph_update_send_wnd(TIPSocket* s, const u8* t, bool force) {
  const u16 wnd = c_read_u16(t + 14);
  const u32 seq = c_read_u32(t + 4);
  const u32 ack = c_read_u32(t + 8);
  enip_tcph_set_mms_wnd_size(wnd, static_cast<u16>(s->itsHandle));
  // Late segments must not bring back an old window. It is taken from a newer sequence number, or
  // from the same one with a newer acknowledgement; if both are equal, only a larger window
  // counts.
  if (!(force || SEQ_LT(s->itsSND_WL1, seq) ||
        (s->itsSND_WL1 == seq && (SEQ_LT(s->itsSND_WL2, ack) || (s->itsSND_WL2 == ack && wnd > s->itsSND_WND)))))
    return;
  s->itsSND_WND = wnd;
  s->itsSND_WL1 = seq;
  s->itsSND_WL2 = ack;
  if (wnd == 0 && !(s->itsTCPFlags & TCPF_PERSIST)) {
    // Set before the calls below, since the RTO limit and the timer without stored segments both
    // depend on it.
    s->itsTCPFlags |= TCPF_PERSIST;
    Report(GD_PERSIST_ON);
    s->itsExpBackOff = 0;
    enip_tcph_compute_RTO(s);
    enip_tcph_start_retr_timer(s, false);
  } else if (wnd > 0 && (s->itsTCPFlags & TCPF_PERSIST)) {
    // Cleared first; otherwise the retransmission below would send another probe instead of the
    // stored segment.
    s->itsTCPFlags &= static_cast<u8>(~TCPF_PERSIST);
    Report(GD_PERSIST_OFF);
    enip_timer_cancel(&s->itsRetrTimer);
    enip_sockh_notification(s, SOCKN_WINDOW_OPEN);
    s->itsExpBackOff = 0;
    enip_tcph_compute_RTO(s);
    if (s->itsRetrQueue.itsHead) enip_tcph_retransmit(s);
    if (s->itsTCPFlags & TCPF_FIN_OWED) enip_tcph_send_FIN(s);
  }
}

void enip_tcph_update_congestion_wnd(TIPSocket* s) {
  const u32 mss = s->itsRemoteMSS;
  u32 c = s->itsSND_CWND;
  if (s->itsDuplicatedAck > 4) c = s->itsSSTHRESH;
  // Below the threshold the window grows by one MSS per acknowledgement, above it by about one per
  // window: with 1460 and a window of 5840 the step is 365.
  c += s->itsSSTHRESH > c ? mss : (c ? mss * mss / c : mss);
  if (c > s->itsSND_WND) c = s->itsSND_WND;
  s->itsSND_CWND = Clamp16(c);
}

u16 enip_tcph_rcv_wnd_advertise(TIPSocket* s) {
  const s32 vl_Adv = static_cast<s32>(s->itsRCV_ADV - s->itsRCV_NXT);
  // A window once offered is not taken back: with RCV_ADV at 8000, RCV_NXT at 3000 and 4000 free,
  // 5000 is advertised.
  if (vl_Adv > static_cast<s32>(s->itsRCV_WND)) {
    s->itsRCV_WND = Clamp16(static_cast<u32>(vl_Adv));
    Report(GD_WND_GROWN);
  }
  // After a zero window has been advertised, zero is repeated until a whole segment fits, so that
  // the peer is not drawn into sending tiny ones.
  if (s->itsTCPFlags & TCPF_WND_CLOSED) {
    if (s->itsRCV_WND < s->itsRemoteMSS || !s->itsIF) return 0;
    s->itsTCPFlags &= static_cast<u8>(~TCPF_WND_CLOSED);
    return s->itsRCV_WND;
  }
  if (s->itsRCV_WND == 0) s->itsTCPFlags |= TCPF_WND_CLOSED;
  return s->itsRCV_WND;
}

void enip_tcph_rcv_wnd_increase(TIPSocket* s, u32 n) {
  s->itsRCV_WND = Clamp16(u32{s->itsRCV_WND} + n);
  // In other states no data is accepted, so the peer needs no window update.
  if (s->itsState < TCPS_ESTABLISHED || s->itsState > TCPS_FIN_WAIT_2) return;
  const u32 mss = s->itsRemoteMSS;
  // A window advertised closed reopens at one MSS; an open one is updated
  // once its right edge can move by one MSS, so a full window whose last
  // ACK is delayed does not hold the peer back.
  const bool vl_Update = (s->itsTCPFlags & TCPF_WND_CLOSED)
                             ? s->itsRCV_WND >= mss
                             : SEQ_GE(s->itsRCV_NXT + s->itsRCV_WND, s->itsRCV_ADV + mss);
  if (vl_Update) enip_tcph_send_segment(s, TCP_ACK, nullptr, 0, nullptr);
}

// ---- Receiving ------------------------------------------------------------

void enip_tcph_deliver(TIPSocket* s, TPacket* p, const u8* data, u32 len) {
  if (TPacket* last = static_cast<TPacket*>(s->itsInQueue.itsTail)) {
    const u32 room = last->itsBufferLen - last->itsDataLen;
    const u32 n = room < len ? room : len;
    std::memcpy(last->itsBuffer + last->itsDataLen, data, n);
    last->itsDataLen += n;
    last->itsMarker += n;
    data += n;
    len -= n;
  }
  if (len == 0) {
    enip_packet_release(p);
    return;
  }
  // The data lies in this packet's own buffer, behind the headers, and may overlap its new place.
  std::memmove(p->itsBuffer, data, len);
  p->itsData = p->itsBuffer;
  p->itsMarker = p->itsBuffer + len;
  p->itsDataLen = len;
  DLL_InsTail(&s->itsInQueue, p);
}

pmerror enip_tcph_sock_recv(TIPSocket* s, u8* buffer, u32 size, u32* received) {
  return Copy(s, buffer, size, received, true);
}

pmerror enip_tcph_sock_recv_msg_peek(TIPSocket* s, u8* buffer, u32 size, u32* received) {
  return Copy(s, buffer, size, received, false);
}

// Gives the number of unread octets, or -1 for a bad handle or a socket that is not TCP. With
// nothing left and the receiving side closed it is -2 after an orderly end and -3 after an error.
s32 enip_tcph_sock_available(IPSocket handle) {
  TIPSocket* s = nullptr;
  if (enip_sockh_from_handle(handle, &s) != ENIP_OK) return -1;
  s32 n = -1;
  if (s->itsProto == IPPROTO_TCP_NUM) {
    n = static_cast<s32>(InQueueBytes(s));
    u8 r = 0;
    enip_tcph_sock_get_state_internal(s, nullptr, &r);
    if (n == 0 && r == 0)
      n = s->itsTCPError != ENIP_OK ? -3 : -2;
  }
  os_release_mutex(s->itsMutex);
  return n;
}

// Frees the segment that arrived last from each socket's queue. It was not yet worked in, so
// RCV_NXT does not cover it and the peer sends it again.
bool enip_tcph_drain() {
  bool vl_Freed = false;
  for (TIPSocket* s : gIP.itsSockets) {
    if (!s || s->itsProto != IPPROTO_TCP_NUM) continue;
    if (TDLListElem* e = DLL_RemTail(&s->itsInSegQueue)) {
      enip_packet_release(static_cast<TPacket*>(e));
      vl_Freed = true;
    }
  }
  return vl_Freed;
}

// ---- Records of the MMS network process -----------------------------------

void enip_tcph_set_mms_sock_handle(u16 handle) {
  gv_mms_sock_handle = handle;
  // Cleared, so that 0 is read until the watched socket has received its SYN options.
  gv_mms_mss_data = 0;
}

void enip_tcph_set_mss_data(u16 mss, TIPSocket* s) {
  if (static_cast<u16>(s->itsHandle) == gv_mms_sock_handle) gv_mms_mss_data = mss;
}

u16 enip_tcph_get_mss_data() {
  // Reading ends the watch but keeps the value; the window watch below goes on after reading.
  gv_mms_sock_handle = 0xFFFF;
  return gv_mms_mss_data;
}

void enip_tcph_set_mms_wnd_sock(u16 handle) {
  gv_mms_wnd_sock = handle;
  gv_mms_wnd_size = 0;
}

void enip_tcph_set_mms_wnd_size(u32 window, u16 handle) {
  if (handle == gv_mms_wnd_sock) gv_mms_wnd_size = window;
}

u16 enip_tcph_get_mms_wnd_size() { return static_cast<u16>(gv_mms_wnd_size); }
