// TCP connections: set-up and tear-down, the state machine and its timers,
// and the processing of every arriving segment. Active open only.
#include <cstring>

#include "din3gd.h"
#include "ipstack.h"

// Indexed by the TCPS32 values; the data transfer functions count into the same array.
u32 ga_enip_TcpStats[TCPS32_COUNT];

namespace {

enum : u32 {
  IP_HDR = 20,
  TCP_HDR = 20,
  MIN_MSS = 64,
  GD_CLOSED_SOCKET = 0xDB0200BDu,
  GD_OUT_OF_ORDER_ACK = 0xDB020010u,
  GD_DUP_ACK = 0xDB020011u,
  GD_DUP_ACK_RESTART = 0xDB020012u,
  GD_OLD_ACK = 0xDB020015u,
};

// Null when no analyser is set. It is called before the header length and checksum are checked, so
// it must cope with short or damaged segments.
TTcpAnalyserProc p_Analyser;

inline void Count(u32 i) { ++ga_enip_TcpStats[i]; }
// TCPS_CLOSED_UNREAD counts as closed: the connection is over and only data for the reader is
// left.
inline bool Closed(const TIPSocket* s) { return s->itsState == TCPS_CLOSED || s->itsState == TCPS_CLOSED_UNREAD; }
void Report(u32 code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, code); }

void ReleaseList(TDLList* l) {
  while (TDLListElem* e = DLL_RemHead(l)) enip_packet_release(static_cast<TPacket*>(e));
}

// A queued arriving segment: itsMarker its first octet still to deliver,
// itsTCPSegment its sequence number, data length and flags.
inline u32 SegSeq(const TPacket* p) { return p->itsTCPSegment.itsLastSEQNumber; }
inline u32 SegLen(const TPacket* p) { return p->itsTCPSegment.itsIPLen; }
// In the queue of arriving segments this field holds the flags; in the retransmission queue the
// same field holds the time of sending.
inline u8 SegFlags(const TPacket* p) { return static_cast<u8>(p->itsTCPSegment.itsTransmitTime); }
inline u8* SegTcp(const TPacket* p) { return p->itsData + (p->itsData[0] & 0x0Fu) * 4u; }

// SYN and FIN each take one sequence number, so 100 octets with a FIN occupy 101.
u32 Octets(u32 dataLen, u8 flags) { return dataLen + ((flags & TCP_SYN) ? 1 : 0) + ((flags & TCP_FIN) ? 1 : 0); }

void SendAck(TIPSocket* s, TPacket* received = nullptr) { enip_tcph_send_segment(s, TCP_ACK, nullptr, 0, received); }

// Moves SND_UNA to an acknowledgement of new data.
void NewAck(TIPSocket* s, u32 ack) {
  s->itsSND_UNA = ack;
  // Needs the new SND_UNA, since it releases the stored segments that lie wholly below it.
  enip_tcph_update_retr_queue(s);
  if (s->itsTCPCongestionFlags & 0x01) enip_tcph_update_congestion_wnd(s);
  // Cleared only after the congestion window was updated, which still reads the count to recognise
  // a recovery.
  s->itsDuplicatedAck = 0;
  enip_tcph_manage_ack(s);
}

// Gets the acknowledgements that do not advance SND_UNA. Data in the segment or a changed window
// means it is no sign of loss, and the count starts over. The retransmissions made here raise the
// back-off and can drop the connection, so the caller checks the state afterwards.
void DuplicateAck(TIPSocket* s, const u8* t, u32 ack, u32 dataLen) {
  const u16 vl_Wnd = c_read_u16(t + 14);
  if (dataLen != 0 || vl_Wnd != s->itsSND_WND) {
    s->itsDuplicatedAck = 0;
    Report(GD_OLD_ACK);
    return;
  }
  // Not a repeat of the current edge, or nothing is being timed: counting restarts, and this one
  // becomes number 1 below.
  if (ack != s->itsSND_UNA || !s->itsRetrTimer.itsfStarted) {
    s->itsDuplicatedAck = 0;
    Report(GD_DUP_ACK_RESTART);
  }
  ++s->itsDuplicatedAck;
  Report(GD_DUP_ACK);
  if (!(s->itsTCPCongestionFlags & 0x01) || !s->itsRetrQueue.itsHead) return;
  const u32 mss = s->itsRemoteMSS;
  // The fourth repeat retransmits without waiting for the timer. With an MSS of 1460 and a usable
  // window of 8760, half the window is 3 segments, so SSTHRESH becomes 4380. The window is one MSS
  // during the retransmission and 4380 + 5840 = 10220 after it.
  if (s->itsDuplicatedAck == 4) {
    const u32 vl_Flight = s->itsSND_WND < s->itsSND_CWND ? s->itsSND_WND : s->itsSND_CWND;
    u32 vl_Segs = vl_Flight / 2 / mss;
    if (vl_Segs < 2) vl_Segs = 2;
    s->itsSSTHRESH = static_cast<u16>(vl_Segs * mss > 0xFFFF ? 0xFFFF : vl_Segs * mss);
    enip_timer_cancel(&s->itsRetrTimer);
    s->itsSND_CWND = static_cast<u16>(mss);
    Report(0xDB020013u);
    enip_tcph_retransmit(s);
    const u32 c = s->itsSSTHRESH + 4 * mss;
    s->itsSND_CWND = static_cast<u16>(c > 0xFFFF ? 0xFFFF : c);
  } else if (s->itsDuplicatedAck > 4) {
    const u32 c = s->itsSND_CWND + mss;
    s->itsSND_CWND = static_cast<u16>(c > 0xFFFF ? 0xFFFF : c);
    Report(0xDB020014u);
    enip_tcph_retransmit(s);
  }
}

// Stop ends the pass over the queue; after Go and Restart alike, WorkInSegQueue looks for the next
// segment.
enum class Next { Go, Stop, Restart };

// One in-order segment of the queue (taken out of it); step 8 of arrival.
Next ProcessInOrder(TIPSocket* s, TPacket* q, u32* accepted) {
  const u8* t = SegTcp(q);
  u32 seq = SegSeq(q);
  u32 len = SegLen(q);
  u8 flags = SegFlags(q);
  const u32 ack = c_read_u32(t + 8);
  // Octets that arrived since the segment was queued are cut off. With RCV_NXT at 1050, a segment
  // from 1000 with 100 octets keeps the last 50.
  const u32 skip = s->itsRCV_NXT - seq;
  if (skip != 0) {
    if (skip >= Octets(len, flags)) {
      Count(TCPS32_DUP_SEGS);
      enip_packet_release(q);
      return Next::Go;
    }
    // Limited to the data, so that a FIN behind it survives: 100 octets plus FIN from 1000, with
    // RCV_NXT at 1100, leaves just the FIN.
    const u32 n = skip < len ? skip : len;
    q->itsMarker += n;
    len -= n;
    seq += n;
  }
  if (s->itsState == TCPS_SYN_RECEIVED) {
    // The handshake is completed only by an acknowledgement between SND_UNA and SND_NXT. Anything
    // else is answered with a reset that takes its sequence number from the wrong acknowledgement.
    if (!SEQ_LE(s->itsSND_UNA, ack) || !SEQ_LE(ack, s->itsSND_NXT)) {
      enip_tcph_reply_frame(s, s->itsIF, q, q->itsData, SegTcp(q), ack, 0, TCP_RST);
      return Next::Stop;
    }
    // Forced, because there is no earlier window from the peer to compare with.
    enip_tcph_update_send_wnd(s, t, true);
    enip_tcph_change_sock_state(s, TCPS_ESTABLISHED);
  }
  if (SEQ_LT(s->itsSND_UNA, ack)) {
    // New data acknowledged after a fast retransmission ends the recovery, and the widened window
    // falls back to the threshold. This must come before NewAck, which clears the count tested
    // here.
    if ((s->itsTCPCongestionFlags & 0x01) && s->itsDuplicatedAck > 4) s->itsSND_CWND = s->itsSSTHRESH;
    NewAck(s, ack);
  } else {
    DuplicateAck(s, t, ack, len);
  }
  if (Closed(s)) {  // retransmission limit while acknowledging
    enip_packet_release(q);
    return Next::Stop;
  }
  enip_tcph_update_send_wnd(s, t, false);
  // Nothing sent is left unacknowledged, which moves the closing states below forward.
  const bool vl_AllAcked = SEQ_GE(ack, s->itsSND_NXT);
  switch (s->itsState) {
    case TCPS_FIN_WAIT_1:
      if (vl_AllAcked) enip_tcph_change_sock_state(s, TCPS_FIN_WAIT_2);
      break;
    case TCPS_CLOSING:
      enip_packet_release(q);
      if (!vl_AllAcked) return Next::Restart;
      enip_tcph_change_sock_state(s, TCPS_TIME_WAIT);
      return Next::Stop;
    case TCPS_LAST_ACK:
      if (vl_AllAcked) {
        enip_packet_release(q);
        enip_tcph_change_sock_state(s, TCPS_CLOSED);
        return Next::Stop;
      }
      break;
    default: break;
  }
  // Taken after the acknowledgement has been worked in, so that one segment can do both steps: in
  // FIN_WAIT_1, an acknowledgement of everything leads to FIN_WAIT_2, and a FIN in the same
  // segment then leads on to TIME_WAIT.
  const u8 st = s->itsState;
  bool vl_Consumed = false;
  if (len && (st == TCPS_ESTABLISHED || st == TCPS_FIN_WAIT_1 || st == TCPS_FIN_WAIT_2)) {
    // Octets beyond the window offered are not taken (the peer sends them again).
    if (len > s->itsRCV_WND) {
      len = s->itsRCV_WND;
      flags &= static_cast<u8>(~TCP_FIN);
    }
    if (len) {
      // Read before the delivery, which fills the queue and would hide the change from empty.
      const bool vl_WasEmpty = s->itsInQueue.itsHead == nullptr;
      // The delivery takes over the packet, so neither it nor the header pointer may be used after
      // this.
      enip_tcph_deliver(s, q, q->itsMarker, len);
      vl_Consumed = true;
      s->itsRCV_NXT += len;
      // RCV_NXT rises and the window falls by the same amount, so the right edge stays put: 1000 +
      // 5000 becomes 2000 + 4000 after 1000 octets.
      s->itsRCV_WND = static_cast<u16>(s->itsRCV_WND - len);
      if (vl_WasEmpty) enip_sockh_notification(s, SOCKN_DATA);
      Count(TCPS32_ACCEPTED_SEGS);
      ++*accepted;
    }
  } else if (len) {
    flags &= static_cast<u8>(~TCP_FIN);  // data not taken: the FIN behind it is not reached either
  }
  if (!vl_Consumed) enip_packet_release(q);
  if ((flags & TCP_FIN) && st != TCPS_CLOSED && st != TCPS_LISTEN && st != TCPS_SYN_SENT) {
    // The FIN takes one sequence number and is acknowledged at once, before the change of state
    // that may end the connection.
    s->itsRCV_NXT += 1;
    SendAck(s);
    switch (st) {
      case TCPS_SYN_RECEIVED:
      case TCPS_ESTABLISHED: enip_tcph_change_sock_state(s, TCPS_CLOSE_WAIT); break;
      case TCPS_FIN_WAIT_1: enip_tcph_change_sock_state(s, TCPS_CLOSING); break;
      case TCPS_FIN_WAIT_2: enip_tcph_change_sock_state(s, TCPS_TIME_WAIT); break;
      default: break;
    }
  }
  return Closed(s) ? Next::Stop : Next::Go;
}

// Queues a segment for in-order work; an exact repeat of one already
// waiting is released instead.
void QueueSegment(TIPSocket* s, TPacket* p) {
  for (TDLListElem* e = s->itsInSegQueue.itsHead; e; e = e->itsNext) {
    const TPacket* q = static_cast<const TPacket*>(e);
    // A waiting segment with the same start and at least the same length covers the new one. A
    // longer new one is queued as well, and ProcessInOrder later cuts off the overlap.
    if (SegSeq(q) == SegSeq(p) && Octets(SegLen(q), SegFlags(q)) >= Octets(SegLen(p), SegFlags(p))) {
      Count(TCPS32_DUP_SEGS);
      enip_packet_release(p);
      return;
    }
  }
  DLL_InsTail(&s->itsInSegQueue, p);
}

// The queue is in order of arrival, not of sequence, so the search starts at the head again after
// each segment. With RCV_NXT at 1000 and segments from 1200 and 1000 waiting, the 200 octets from
// 1000 go first and make the one from 1200 deliverable. Each round removes one segment, so the
// loop ends.
void WorkInSegQueue(TIPSocket* s) {
  u32 vl_Accepted = 0;
  for (;;) {
    TPacket* q = nullptr;
    for (TDLListElem* e = s->itsInSegQueue.itsHead; e; e = e->itsNext)
      if (SEQ_LE(SegSeq(static_cast<TPacket*>(e)), s->itsRCV_NXT)) {
        q = static_cast<TPacket*>(e);
        break;
      }
    if (!q) break;
    DLL_RemElem(&s->itsInSegQueue, q);
    const Next n = ProcessInOrder(s, q, &vl_Accepted);
    if (n == Next::Stop) break;
  }
  if (Closed(s)) return;
  // Something is left that could not be worked in, normally behind a gap. An immediate
  // acknowledgement shows the peer where the gap begins.
  if (s->itsInSegQueue.itsHead) {
    Report(GD_OUT_OF_ORDER_ACK);
    SendAck(s);
  }
  if (vl_Accepted) {
    const bool vl_WasOwed = (s->itsTCPFlags & TCPF_ACK_OWED) != 0;
    // Set before sending, because enip_tcph_write_segment clears it and stops the delay timer. Two
    // accepted segments, or one on top of an acknowledgement still owed, are answered at once; a
    // single one waits for the timer or for outgoing data.
    s->itsTCPFlags |= TCPF_ACK_OWED;
    if (vl_WasOwed || vl_Accepted >= 2) {
      SendAck(s);
    } else if (s->itsTCPFlags & TCPF_ACK_OWED) {
      enip_timer_start(&s->itsDelayedACKTimer, TCP_DELAYED_ACK);
      Count(TCPS32_DELAYED_ACKS);
    }
  }
}

// Arrival in SYN_SENT; true when the segment goes on to step 7 (with its
// SYN removed).
bool SynSent(TIPSocket* s, TIPInterface* itf, TPacket* p, u8* t, u32* seq, u8* flags) {
  const u32 ack = c_read_u32(t + 8);
  const bool vl_HasAck = (*flags & TCP_ACK) != 0;
  // The acknowledgement must cover our SYN: with an ISS of 1000 and SND_NXT at 1001, only 1001 is
  // accepted. A wrong one is answered with a reset, unless the segment is itself a reset.
  if (vl_HasAck && !(SEQ_GT(ack, s->itsISS) && SEQ_LE(ack, s->itsSND_NXT))) {
    if (*flags & TCP_RST)
      enip_packet_release(p);
    else
      enip_tcph_reply_frame(s, itf, p, p->itsData, t, ack, 0, TCP_RST);
    return false;
  }
  if (*flags & TCP_RST) {
    // A reset counts as a refusal only if it acknowledges our SYN; otherwise it is ignored.
    if (vl_HasAck) enip_tcph_drop(s, ENIP_ERR_REFUSED);
    enip_packet_release(p);
    return false;
  }
  if (vl_HasAck && !SEQ_LE(s->itsSND_UNA, ack)) {
    enip_packet_release(p);
    return false;
  }
  if (vl_HasAck) enip_tcph_update_rtt(s, ack, os_get_tick_count());
  if (!(*flags & TCP_SYN)) {
    enip_packet_release(p);
    return false;
  }
  s->itsIRS = *seq;
  // The peer's SYN takes one sequence number. The advertised edge starts at the same place, as no
  // window has been offered yet.
  s->itsRCV_NXT = s->itsRCV_ADV = *seq + 1;
  if (vl_HasAck) {
    // Acknowledges our SYN, so the next call can release it from the retransmission queue.
    s->itsSND_UNA = s->itsISS + 1;
    enip_tcph_update_retr_queue(s);
    enip_tcph_update_send_wnd(s, t, true);
    enip_tcph_change_sock_state(s, TCPS_ESTABLISHED);
  } else {
    // A SYN without an acknowledgement means that both sides opened at once; ours is still to be
    // acknowledged.
    enip_tcph_change_sock_state(s, TCPS_SYN_RECEIVED);
  }
  if (enip_tcph_send_segment(s, TCP_ACK, nullptr, 0, nullptr) != ENIP_OK) {
    // Releases the segment first and then tries the acknowledgement once more; false tells the
    // caller that the segment is gone.
    SendAck(s, p);
    return false;
  }
  *flags &= static_cast<u8>(~TCP_SYN);
  *seq += 1;
  return true;
}

// The right edge is excluded, so a window of zero admits nothing; the caller treats that case
// separately.
bool InWindow(const TIPSocket* s, u32 x) {
  return SEQ_GE(x, s->itsRCV_NXT) && SEQ_LT(x, s->itsRCV_NXT + s->itsRCV_WND);
}

}  // namespace

void enip_tcph_set_analyser(TTcpAnalyserProc proc) { p_Analyser = proc; }

// ---- States ---------------------------------------------------------------

void enip_tcph_sock_get_state_internal(TIPSocket* s, u8* local, u8* remote) {
  static const u8 ka_Local[14] = {0, 0, 0, 0, 1, 1, 2, 3, 0, 2, 3, 3, 0, 0};
  static const u8 ka_Remote[14] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0};
  // A state outside the tables is read as state 0.
  const u8 st = s->itsState < 14 ? s->itsState : 0;
  u8 l = ka_Local[st];
  u8 r = ka_Remote[st];
  // Unread data keeps the receiving side from counting as closed, so the closing shows only when
  // the reader has taken the last octet.
  if (st >= TCPS_FIN_WAIT_1 && r == 0 && s->itsInQueue.itsHead) r = 2;
  // Reading the state also has an effect: in these states a FIN still owed is given up.
  if (st == TCPS_CLOSED || st == TCPS_FIN_WAIT_2 || st == TCPS_CLOSED_UNREAD)
    s->itsTCPFlags &= static_cast<u8>(~TCPF_FIN_OWED);
  if (local) *local = l;
  if (remote) *remote = r;
}

// The state asked for is not always the one stored. TIME_WAIT becomes CLOSED at once, DROPPED
// throws away unread data and becomes CLOSED, and CLOSED with data still unread becomes
// CLOSED_UNREAD. The second comparison catches requests that turn out to be no change after that.
void enip_tcph_change_sock_state(TIPSocket* s, u8 state) {
  if (state == s->itsState) return;
  if (state == TCPS_TIME_WAIT) state = TCPS_CLOSED;
  if (state == TCPS_DROPPED) {
    ReleaseList(&s->itsInQueue);
    state = TCPS_CLOSED;
  }
  if (state == TCPS_CLOSED && s->itsInQueue.itsHead) state = TCPS_CLOSED_UNREAD;
  if (state == s->itsState) return;
  u8 l0, r0, l1, r1;
  // Both directions are compared before and after the change, so each closing notification is sent
  // only when its direction goes from open to closed.
  enip_tcph_sock_get_state_internal(s, &l0, &r0);
  s->itsState = state;
  if (state == TCPS_ESTABLISHED) {
    enip_timer_cancel(&s->itsConnectShutdownTimer);
    enip_sockh_notification(s, SOCKN_CONNECTED);
    // The peer is this interface's own address, so small segments need not be held back.
    if (s->itsIF && s->itsRemoteIP == s->itsIF->itsDriverInfo.itsLocalIP) s->itsTCPFlags &= static_cast<u8>(~TCPF_NAGLE);
  }
  if (state == TCPS_FIN_WAIT_2 || state == TCPS_CLOSED_UNREAD || state == TCPS_CLOSED)
    enip_timer_cancel(&s->itsConnectShutdownTimer);
  enip_tcph_sock_get_state_internal(s, &l1, &r1);
  if (l0 != 0 && l1 == 0) enip_sockh_notification(s, SOCKN_SEND_CLOSED);
  if (r0 != 0 && r1 == 0) enip_sockh_notification(s, SOCKN_RECV_CLOSED);
  // Releases the stored segments, so a caller that can cause this must not use a packet of these
  // queues afterwards. From CLOSED_UNREAD it is reached when Copy has handed over the last data.
  if (state == TCPS_CLOSED) {
    enip_timer_cancel(&s->itsRetrTimer);
    enip_timer_cancel(&s->itsConnectShutdownTimer);
    enip_timer_cancel(&s->itsDelayedACKTimer);
    ReleaseList(&s->itsInSegQueue);
    ReleaseList(&s->itsRetrQueue);
    enip_packet_release(s->itsWriteHead);
    s->itsWriteHead = nullptr;
  }
}

// ---- Connection set-up and tear-down ---------------------------------------

pmerror enip_tcph_sock_init(TIPSocket* s) {
  TIPInterface* itf = s->itsIF;
  const u32 now = os_get_tick_count();
  // Each connection starts at least 65536 further on, plus 128 per tick: after 1000 ticks the step
  // is 193536. The sum may wrap.
  itf->itsTCPISS += 65536u + 128u * (now - itf->itsTCPISSTime);
  itf->itsTCPISSTime = now;
  const u32 iss = itf->itsTCPISS;
  // The MTU less 40 octets of IP and TCP header, for example 1460 from 1500, but not below
  // MIN_MSS.
  const u32 mss = itf->itsDriverInfo.itsMTU > 40 + MIN_MSS ? itf->itsDriverInfo.itsMTU - 40 : MIN_MSS;
  s->itsRemoteIP = 0;
  s->itsRemotePort = 0;
  s->itsISS = iss;
  s->itsIRS = s->itsRCV_NXT = 0xFFFFFFFFu;
  s->itsSND_UNA = s->itsSND_NXT = s->itsSND_MAX = s->itsSND_WL1 = iss;
  s->itsSND_WL2 = 0;
  s->itsRemoteMSS = static_cast<u16>(mss);
  // Five segments are offered to the peer, 7300 octets at an MSS of 1460. The send window is
  // assumed to be three, 4380, until the peer names its own.
  s->itsRCV_WND = static_cast<u16>(5 * mss > 0xFFFF ? 0xFFFF : 5 * mss);
  s->itsSND_WND = static_cast<u16>(3 * mss > 0xFFFF ? 0xFFFF : 3 * mss);
  s->itsRCV_ADV = 0xFFFFFFFFu;
  // The largest value, so that this window does not limit sending; the flags cleared below leave
  // congestion control off.
  s->itsSND_CWND = 65535;
  s->itsSSTHRESH = 2;
  s->itsDuplicatedAck = 0;
  s->itsRTO = TCP_RTO_INITIAL;
  s->itsSRTT = s->itsRTTVar = 0;
  s->itsRTTStart = 0;
  s->itsExpBackOff = 0;
  s->itsfUnsent = false;
  s->itsTCPFlags &= 0x32;
  s->itsTCPCongestionFlags = 0;
  s->itsTCPError = ENIP_OK;
  ReleaseList(&s->itsInSegQueue);
  ReleaseList(&s->itsRetrQueue);
  ReleaseList(&s->itsInQueue);
  enip_packet_release(s->itsWriteHead);
  s->itsWriteHead = nullptr;
  return ENIP_OK;
}

pmerror enip_tcph_sock_connect(TIPSocket* s, u32 destIP, u16 destPort, u32 timeout) {
  if (s->itsState != TCPS_CLOSED) return ENIP_ERR_ALREADY_CONNECTED;
  if (destIP == 0 || destIP == ENIP_ADDR_NONE || destPort == 0) return ENIP_ERR_INVALID_ARG;
  // The interface must be chosen before enip_tcph_sock_init, which reads its MTU and sequence
  // counter. The remote address and port follow after it, because it clears them.
  pmerror e = enip_sockh_autobind_IF(s, destIP);
  if (e != ENIP_OK) return e;
  if (enip_sockh_autobind_port(s) != ENIP_OK) return ENIP_ERR_ADDR_IN_USE;
  enip_tcph_sock_init(s);
  s->itsRemoteIP = destIP;
  s->itsRemotePort = destPort;
  enip_timer_start(&s->itsConnectShutdownTimer, timeout == 0 || timeout > TCP_CONNECT_TIMEOUT ? TCP_CONNECT_TIMEOUT : timeout);
  e = enip_tcph_send_segment(s, TCP_SYN, nullptr, 0, nullptr);
  if (e != ENIP_OK) {
    enip_timer_cancel(&s->itsConnectShutdownTimer);
    // The state is still CLOSED, so no change of state would clean up; the queue and the timers
    // are cleared by hand and a new attempt can be made.
    ReleaseList(&s->itsRetrQueue);
    enip_timer_cancel(&s->itsRetrTimer);
    return e;
  }
  s->itsState = TCPS_SYN_SENT;
  return ENIP_OK;
}

// Unread data cannot be given up quietly: the peer gets a reset and the connection is dropped.
// With nothing unread only a flag is set, and data arriving later is answered with a reset in
// enip_tcph_frame_read.
pmerror enip_tcph_shutdown_read(TIPSocket* s) {
  if (s->itsInQueue.itsHead) {
    if (s->itsState != TCPS_CLOSED && s->itsState != TCPS_CLOSED_UNREAD)
      enip_tcph_send_segment(s, TCP_RST | TCP_ACK, nullptr, 0, nullptr);
    enip_tcph_drop(s, ENIP_ERR_RESET);
    return ENIP_ERR_RESET;
  }
  s->itsTCPFlags |= TCPF_READ_SHUT;
  return ENIP_OK;
}

pmerror enip_tcph_shutdown_write(TIPSocket* s, u32 timeout) {
  if (timeout == 0 || timeout > TCP_SHUTDOWN_TIMEOUT) timeout = TCP_SHUTDOWN_TIMEOUT;
  switch (s->itsState) {
    case TCPS_CLOSED: return ENIP_ERR_NOT_CONNECTED;
    case TCPS_LISTEN:
    case TCPS_SYN_SENT: enip_tcph_change_sock_state(s, TCPS_CLOSED); return ENIP_OK;
    case TCPS_SYN_RECEIVED:
    case TCPS_ESTABLISHED:
      // Limits the wait for the peer's answer; enip_tcph_run moves the connection on when it
      // expires.
      enip_timer_start(&s->itsConnectShutdownTimer, timeout);
      enip_tcph_change_sock_state(s, TCPS_FIN_WAIT_1);
      enip_tcph_send_FIN(s);
      return ENIP_OK;
    case TCPS_CLOSE_WAIT:
      enip_timer_start(&s->itsConnectShutdownTimer, timeout);
      enip_tcph_change_sock_state(s, TCPS_LAST_ACK);
      enip_tcph_send_FIN(s);
      return ENIP_OK;
    default: return ENIP_OK;
  }
}

pmerror enip_tcph_send_FIN(TIPSocket* s) {
  // A closed window holds the FIN back. It stays owed and is sent when the window opens or by a
  // later enip_tcph_run.
  if (s->itsSND_WND == 0) {
    s->itsTCPFlags |= TCPF_FIN_OWED;
    return ENIP_OK;
  }
  if (TPacket* h = s->itsWriteHead) {
    s->itsWriteHead = nullptr;
    // Data still held back takes the FIN along, so that one segment carries both in the right
    // order.
    h->itsData[IP_HDR + 13] |= TCP_FIN;
    enip_tcph_write_segment(s, h);
    s->itsTCPFlags &= static_cast<u8>(~TCPF_FIN_OWED);
    return ENIP_OK;
  }
  if (enip_tcph_send_segment(s, TCP_FIN | TCP_ACK, nullptr, 0, nullptr) != ENIP_OK)
    s->itsTCPFlags |= TCPF_FIN_OWED;
  else
    s->itsTCPFlags &= static_cast<u8>(~TCPF_FIN_OWED);
  return ENIP_OK;
}

pmerror enip_tcph_sock_abort_internal(TIPSocket* s, bool interfaceGone) {
  if (s->itsState == TCPS_CLOSED) return ENIP_ERR_NOT_CONNECTED;
  // Relies on the numeric order of the states. If the reset cannot be sent, the connection stays
  // as it is and the caller gets the error.
  if (!interfaceGone && s->itsState >= TCPS_SYN_RECEIVED && s->itsState <= TCPS_CLOSE_WAIT) {
    const pmerror e = enip_tcph_send_segment(s, TCP_RST | TCP_ACK, nullptr, 0, nullptr);
    if (e != ENIP_OK) return e;
  }
  enip_tcph_drop(s, ENIP_ERR_ABORTED);
  return ENIP_OK;
}

void enip_tcph_drop(TIPSocket* s, pmerror error) {
  // A timeout does not replace an earlier error: an ICMP error noted during the connect remains
  // the reported cause.
  if (!(error == ENIP_ERR_TIMEOUT && s->itsTCPError != ENIP_OK)) s->itsTCPError = error;
  enip_tcph_change_sock_state(s, TCPS_DROPPED);
}

void enip_tcph_sock_cleanup(TIPSocket* s, bool interfaceGone) {
  if (s->itsState != TCPS_CLOSED && enip_tcph_sock_abort_internal(s, interfaceGone) != ENIP_OK)
    enip_tcph_drop(s, ENIP_ERR_ABORTED);  // the socket goes in any case
  // Repeated here because a socket that is already CLOSED skips the steps above.
  enip_timer_cancel(&s->itsRetrTimer);
  enip_timer_cancel(&s->itsConnectShutdownTimer);
  enip_timer_cancel(&s->itsDelayedACKTimer);
  ReleaseList(&s->itsInSegQueue);
  ReleaseList(&s->itsRetrQueue);
  enip_packet_release(s->itsWriteHead);
  s->itsWriteHead = nullptr;
}

void enip_tcph_report_icmp_error(TIPSocket* s, u8 type, u8 code) {
  // An established connection ignores protocol or port unreachable and fragmentation needed. Other
  // errors are only noted and do not end the connection.
  if (s->itsState == TCPS_ESTABLISHED && type == 3 && (code == 2 || code == 3 || code == 4)) return;
  s->itsTCPError = ENIP_ERR_ICMP;
}

// The TCP header has no length field, so the length is passed in. Over a received segment with its
// checksum in place the result must be 0; for sending, the field must be 0 beforehand.
u16 enip_tcph_compute_checksum(const u8* ipHeader, const u8* tcpHeader, u32 tcpLen) {
  u8 pseudo[12];
  std::memcpy(pseudo, ipHeader + 12, 8);
  pseudo[8] = 0;
  pseudo[9] = IPPROTO_TCP_NUM;
  c_write_u16(pseudo + 10, static_cast<u16>(tcpLen));
  return enip_ipc_compute_checksum(enip_ipc_compute_checksum(0xFFFF, pseudo, sizeof pseudo), tcpHeader, tcpLen);
}

// ---- Timers ---------------------------------------------------------------

void enip_tcph_run(TIPSocket* s) {
  bool vl_JustExpired = false;
  if (enip_timer_expired(&s->itsConnectShutdownTimer)) {
    enip_timer_cancel(&s->itsConnectShutdownTimer);
    vl_JustExpired = true;
    if (s->itsState < TCPS_ESTABLISHED)
      enip_tcph_drop(s, ENIP_ERR_TIMEOUT);
    else if (s->itsState == TCPS_FIN_WAIT_1)
      enip_tcph_change_sock_state(s, TCPS_FIN_WAIT_2);
    else if (s->itsState == TCPS_CLOSING)
      enip_tcph_change_sock_state(s, TCPS_TIME_WAIT);
    else if (s->itsState == TCPS_LAST_ACK)
      enip_tcph_change_sock_state(s, TCPS_CLOSED);
  }
  // Left out in the round in which the shutdown timer expired, as the wait has just been given up.
  if (!vl_JustExpired && (s->itsTCPFlags & TCPF_FIN_OWED) && s->itsState != TCPS_CLOSED) enip_tcph_send_FIN(s);
  if (enip_timer_expired(&s->itsRetrTimer)) {
    enip_timer_cancel(&s->itsRetrTimer);
    if (s->itsTCPCongestionFlags & 0x01) {
      const u32 mss = s->itsRemoteMSS;
      // Half the usable window, but at least two segments, becomes the threshold: 8760 gives 4380,
      // while 4380 gives 2920 at an MSS of 1460. Sending then starts again from one segment.
      const u32 w = (s->itsSND_WND < s->itsSND_CWND ? s->itsSND_WND : s->itsSND_CWND) / 2;
      const u32 t = w > 2 * mss ? w : 2 * mss;
      s->itsSSTHRESH = static_cast<u16>(t > 0xFFFF ? 0xFFFF : t);
      s->itsSND_CWND = static_cast<u16>(mss);
    }
    enip_tcph_retransmit(s);
  }
  if (enip_timer_expired(&s->itsDelayedACKTimer)) {
    enip_timer_cancel(&s->itsDelayedACKTimer);
    if ((s->itsTCPFlags & TCPF_ACK_OWED) && s->itsState != TCPS_CLOSED) SendAck(s);
  }
  if (s->itsState != TCPS_CLOSED) enip_tcph_send_unsent(s);
}

// ---- Arrival --------------------------------------------------------------

void enip_tcph_manage_options(TIPSocket* s, const u8* options, u32 length, bool isSYN) {
  u32 mss = TCP_DEFAULT_MSS;
  // Only MSS options at the very start are read; another option first leaves the default in place.
  for (u32 i = 0; i + 4 <= length && options[i] == 2 && options[i + 1] == 4; i += 4) mss = c_read_u16(options + i + 2);
  if (!isSYN) return;
  if (mss < MIN_MSS) mss = MIN_MSS;
  // The value is only ever lowered: with 1460 from our MTU and 536 from the peer, 536 is used.
  if (mss < s->itsRemoteMSS) s->itsRemoteMSS = static_cast<u16>(mss);
  enip_tcph_set_mss_data(static_cast<u16>(mss), s);
}

void enip_tcph_reply_frame(TIPSocket* s, TIPInterface* itf, TPacket* p, u8* ipHeader, u8* tcpHeader, u32 seq, u32 ack,
                           u8 flags) {
  u8* h = ipHeader;
  // The answer is built over the received headers, so ports and addresses are saved first. If the
  // IP header had options, the new TCP header also starts further forward than the old one.
  u8 ports[4];
  std::memcpy(ports, tcpHeader, 4);
  u8 addr[8];
  std::memcpy(addr, h + 12, 8);
  u8* t = h + IP_HDR;
  h[0] = 0x45;
  h[1] = 0;
  c_write_u16(h + 2, IP_HDR + TCP_HDR);
  c_write_u16(h + 6, 0);
  h[8] = s ? s->itsTTL : 64;
  h[9] = IPPROTO_TCP_NUM;
  std::memcpy(h + 12, addr + 4, 4);
  std::memcpy(h + 16, addr, 4);
  std::memcpy(t, ports + 2, 2);
  std::memcpy(t + 2, ports, 2);
  c_write_u32(t + 4, seq);
  c_write_u32(t + 8, ack);
  t[12] = 5 << 4;
  t[13] = flags;
  u16 vl_Wnd = 0;
  if (s && s->itsState != TCPS_CLOSED && s->itsState < TCPS_TIME_WAIT) {
    vl_Wnd = enip_tcph_rcv_wnd_advertise(s);
    // Only an acknowledgement of what was received moves the advertised edge.
    if (vl_Wnd && (flags & TCP_ACK) && ack == s->itsRCV_NXT && SEQ_GT(ack + vl_Wnd, s->itsRCV_ADV))
      s->itsRCV_ADV = ack + vl_Wnd;
  }
  c_write_u16(t + 14, vl_Wnd);
  c_write_u16(t + 16, 0);
  c_write_u16(t + 18, 0);
  p->itsData = h;
  p->itsDataLen = IP_HDR + TCP_HDR;
  if (flags & TCP_RST) Count(TCPS32_OUT_RSTS);
  // The received packet itself goes out as the answer, so the caller no longer owns it.
  enip_tcph_write(itf, p, t, TCP_HDR, IP_HDR + TCP_HDR, false);
}

void enip_tcph_frame_read(TIPInterface* itf, TPacket* p) {
  u8* h = p->itsData;
  u8* t = p->itsMarker;
  const u32 vl_TcpLen = p->itsDataLen - static_cast<u32>(t - h);
  Count(TCPS32_IN_SEGS);
  if (p_Analyser) p_Analyser(t, vl_TcpLen);
  const u32 vl_Off = vl_TcpLen >= TCP_HDR ? (t[12] >> 4) * 4u : 0;
  if (vl_TcpLen < TCP_HDR || vl_Off < TCP_HDR || vl_Off > vl_TcpLen ||
      enip_tcph_compute_checksum(h, t, vl_TcpLen) != 0) {
    Count(TCPS32_IN_ERRORS);
    enip_packet_release(p);
    return;
  }
  u32 seq = c_read_u32(t + 4);
  const u32 ack = c_read_u32(t + 8);
  u8 flags = t[13] & 0x3F;
  u32 len = vl_TcpLen - vl_Off;
  // The socket comes back with its mutex held; both ways out below release it.
  TIPSocket* s = enip_sockh_from_ipheader(itf, false, h);
  if (!s || s->itsState == TCPS_CLOSED || s->itsState >= TCPS_TIME_WAIT) {
    if (s) Report(GD_CLOSED_SOCKET);
    if (flags & TCP_RST)
      enip_packet_release(p);
    else if (flags & TCP_ACK)
      enip_tcph_reply_frame(s, itf, p, h, t, ack, 0, TCP_RST);
    else
      enip_tcph_reply_frame(s, itf, p, h, t, 0, seq + Octets(len, flags), TCP_RST | TCP_ACK);
    if (s) os_release_mutex(s->itsMutex);
    return;
  }
  // A SYN without options goes through here as well, so that the default MSS takes effect.
  if (vl_Off > TCP_HDR || (flags & TCP_SYN)) enip_tcph_manage_options(s, t + TCP_HDR, vl_Off - TCP_HDR, (flags & TCP_SYN) != 0);
  u8* data = t + vl_Off;
  bool vl_Go = true;
  if (s->itsState == TCPS_SYN_SENT) {
    vl_Go = SynSent(s, itf, p, t, &seq, &flags);
  } else {
    const u32 n = Octets(len, flags);
    // A segment is accepted if its first or last octet lies in the window. With RCV_NXT at 1000
    // and a window of 500, 200 octets from 900 pass and 200 from 800 do not. An empty segment at a
    // closed window must sit exactly at RCV_NXT.
    const bool vl_Ok = n ? s->itsRCV_WND > 0 && (InWindow(s, seq) || InWindow(s, seq + n - 1))
                         : (s->itsRCV_WND > 0 ? InWindow(s, seq) : seq == s->itsRCV_NXT);
    if (n && SEQ_LE(seq + n, s->itsRCV_NXT)) Count(TCPS32_DUP_SEGS);
    if (!vl_Ok) {
      if (flags & TCP_RST)
        enip_packet_release(p);
      else
        SendAck(s, p);
      vl_Go = false;
    } else if (flags & TCP_RST) {
      enip_tcph_drop(s, ENIP_ERR_RESET);
      enip_packet_release(p);
      vl_Go = false;
    } else {
      // Must come before the segment is worked in, because the acknowledged segments that carry
      // the sending times are released then.
      if (flags & TCP_ACK) enip_tcph_update_rtt(s, ack, os_get_tick_count());
      if (SEQ_LT(seq, s->itsRCV_NXT)) {
        // Cuts off what was already received, the SYN first, as it comes before the data: from
        // 1000 with 100 octets and RCV_NXT at 1040, 60 octets from 1040 remain.
        u32 d = s->itsRCV_NXT - seq;
        if (flags & TCP_SYN) {
          flags &= static_cast<u8>(~TCP_SYN);
          --d;
          ++seq;
        }
        const u32 c = d < len ? d : len;
        data += c;
        len -= c;
        seq += c;
        if (d > c) flags &= static_cast<u8>(~TCP_FIN);
      }
      // A SYN still present here lies inside the window of an existing connection; both sides are
      // reset.
      if (flags & TCP_SYN) {
        enip_tcph_reply_frame(s, itf, p, h, t, (flags & TCP_ACK) ? ack : s->itsSND_NXT, 0, TCP_RST);
        enip_tcph_drop(s, ENIP_ERR_RESET);
        vl_Go = false;
      }
    }
  }
  if (vl_Go) {
    if (!(flags & TCP_ACK)) {
      enip_packet_release(p);
    } else if (SEQ_GT(ack, s->itsSND_MAX)) {
      SendAck(s, p);
    } else if ((s->itsTCPFlags & TCPF_READ_SHUT) && len) {
      enip_tcph_reply_frame(s, itf, p, h, t, ack, 0, TCP_RST);
      enip_tcph_drop(s, ENIP_ERR_RESET);
    } else {
      // QueueSegment and ProcessInOrder read the trimmed values from these fields, not from the
      // header, so they must be set first.
      p->itsMarker = data;
      p->itsTCPSegment.itsLastSEQNumber = seq;
      p->itsTCPSegment.itsIPLen = static_cast<u16>(len);
      p->itsTCPSegment.itsTransmitTime = flags;
      QueueSegment(s, p);
      WorkInSegQueue(s);
    }
  }
  os_release_mutex(s->itsMutex);
}
