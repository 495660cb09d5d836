// N-PDU transfer: the users' requests, segmentation into SN-PDUs,
// LLC's confirmations, reception and reassembly, the data volume.
#include <cstring>

#include "dmm.h"
#include "rtkgener.h"
#include "hfda.h"
#include "lint.h"
#include "llcframe.h"
#include "rld.h"
#include "sn0int.h"

namespace {

// Bits of an SN-PDU's first octet, whose low four bits are the NSAPI: SN_F marks a first segment,
// SN_T an unacknowledged SN-PDU, SN_M that more segments follow. SN_MAX_SEGMENTS follows from the
// four bits a segment number has, 0 to 15.
enum : u8 { SN_X = 0x80, SN_F = 0x40, SN_T = 0x20, SN_M = 0x10, SN_NSAPI_MASK = 0x0F, SN_MAX_SEGMENTS = 16 };
enum : u8 { SN_ENTITY_ID = 0 };
// Bound on a reassembled N-PDU including its offset and SN_FCS_ROOM, so that Reassemble and
// Deliver can carry the length in a u16.
constexpr u32 k_MaxNpdu = 0xFFFF;

u8 FirstHeader(bool vp_Ack) { return vp_Ack ? SN_DATA_HEADER_FIRST : SN_UNITDATA_HEADER_FIRST; }
u8 LaterHeader(bool vp_Ack) { return vp_Ack ? SN_DATA_HEADER_LATER : SN_UNITDATA_HEADER_LATER; }

// Segments of an N-PDU of vp_Lgth octets at N201 (at least one).
u32 SegmentCount(u32 vp_Lgth, u16 vp_N201, bool vp_Ack) {
  // The caller must have checked that N201 exceeds the first header; otherwise this unsigned
  // difference wraps or leaves no room.
  const u32 vl_First = vp_N201 - FirstHeader(vp_Ack);
  if (vp_Lgth <= vl_First) return 1;
  const u32 vl_Later = vp_N201 - LaterHeader(vp_Ack);
  // Rounds the rest up to whole later segments. With N201 = 500 and acknowledged headers of 3 and
  // 1 octets, 1000 octets give 497 in the first, 503 left over at 499 each, so 1 + 1001 / 499 = 3
  // segments.
  return 1 + (vp_Lgth - vl_First + vl_Later - 1) / vl_Later;
}

// Takes q out of the transmit queue without releasing it or its data. pp_Prev must be q's direct
// predecessor, or null when q is the head, since the list has no back links.
void Unlink(t_sn_Nsapi& n, t_sn_Npdu* pp_Prev, t_sn_Npdu* q) {
  if (pp_Prev != nullptr)
    pp_Prev->p_Next = q->p_Next;
  else
    n.p_TransmitQueue = q->p_Next;
  if (n.p_TransmitQueueTail == q) n.p_TransmitQueueTail = pp_Prev;
  // The waiting mark moves on to the successor, so that it cannot point at an entry the caller is
  // about to release. This matters when a confirmation arrives for the head after sn4_03Recovery
  // has put the mark back there.
  if (n.p_WaitingNpdu == q) n.p_WaitingNpdu = q->p_Next;
}

// Writes the N-PDU buffer's address into the frame head, lowest octet first: 0x12345678 is stored
// as 78 56 34 12. A null pointer stores four zero octets.
void PutNPdu(u8* pp_Frame, u8* pp_NPdu) {
  const u32 vl_Address = pp_NPdu != nullptr ? rtk_PtrToU32(pp_NPdu) : 0;
  for (u8 i = 0; i < 4; ++i) pp_Frame[LLC_HEAD_NPDU + i] = static_cast<u8>(vl_Address >> (8 * i));
}

// Releases a chain of frame buffers linked through their first octets.
void ReleaseChain(u8* pp_Chain) {
  while (pp_Chain != nullptr) {
    u8* vl_Next = nullptr;
    // The link lies inside the buffer itself, so it has to be read before the buffer is released.
    std::memcpy(&vl_Next, pp_Chain, sizeof vl_Next);
    dmm0_5ReleaseMemory(pp_Chain);
    pp_Chain = vl_Next;
  }
}

// Sends one N-PDU; false when no frame buffers could be had (nothing sent).
bool SendNpdu(u8 vp_Nsapi, t_sn_Nsapi& n, t_sn_Npdu* q, u16 vp_N201, bool vp_Ack) {
  const u8 vl_Offset = vp_Ack ? SN_ACK_OFFSET : SN_UNACK_OFFSET;
  // A retransmitted acknowledged N-PDU keeps its old number, taken from bits 4 to 11 of its last
  // reference: 0x2056 gives 0x05. Otherwise the NSAPI's send number is used, 8 bits wide in
  // acknowledged mode and 12 bits in unacknowledged mode.
  const u16 vl_Number = vp_Ack ? (q->v_NpduTransmitState == SN_ALREADY_TRANSMITTED
                                      ? static_cast<u16>(q->v_LastSnPduRef >> 4 & 0xFF)
                                      : static_cast<u16>(n.v_SendNpduNumber & 0xFF))
                               : static_cast<u16>(n.v_SendNpduNumber & 0xFFF);
  const u32 k = SegmentCount(q->v_NpduLgth, vp_N201, vp_Ack);
  // Every frame buffer first, so that an N-PDU goes whole or not at all.
  u8* pl_Chain = nullptr;
  for (u32 i = 0; i < k; ++i) {
    // Each buffer has room for LLC's head, a full N201 and the FCS, whatever the segment's real
    // size, because the split is made later.
    auto* f = static_cast<u8*>(dmm0_4GetMemoryNoTrap(SN_POOL_FRAME, SN_ENTITY_ID, u32{vl_Offset} + vp_N201 + SN_FCS_ROOM));
    if (f == nullptr) {
      ReleaseChain(pl_Chain);
      sn0_02Report(false, SN_GD(4, 1, 2));
      return false;
    }
    // Until a buffer is filled, its first octets hold the pointer to the buffer obtained before
    // it. That chains the frames without further memory.
    std::memcpy(f, &pl_Chain, sizeof pl_Chain);
    pl_Chain = f;
  }
  const u8* pl_Data = q->p_NpduData + q->v_NpduOffset;
  u32 vl_Left = q->v_NpduLgth;
  u16 vl_Ref = 0;
  const u8 vl_Rel = n.s_Qos.v_ReliabilityClass;
  // The count taken by SegmentCount and this loop must agree, as the loop takes one chained buffer
  // per segment without testing for the chain's end.
  for (u8 vl_Seg = 0; vl_Left != 0 || vl_Seg == 0; ++vl_Seg) {
    u8* f = pl_Chain;
    // The link must be taken out before the memset below clears the frame head.
    std::memcpy(&pl_Chain, f, sizeof pl_Chain);
    std::memset(f, 0, vl_Offset);
    const bool vl_First = vl_Seg == 0;
    const u8 h = vl_First ? FirstHeader(vp_Ack) : LaterHeader(vp_Ack);
    // The header counts against N201. A remainder that fits exactly with it is the last segment
    // and carries no M bit.
    const bool vl_More = vl_Left + h > vp_N201;
    const u16 vl_Take = static_cast<u16>(vl_More ? vp_N201 - h : vl_Left);
    u8* p = f + vl_Offset;
    // For NSAPI 5, the first of several acknowledged segments gets 0x40 | 0x10 | 5 = 0x55, its
    // unacknowledged counterpart 0x75, and a last, later acknowledged segment just 0x05.
    p[0] = static_cast<u8>((vl_First ? SN_F : 0) | (vp_Ack ? 0 : SN_T) | (vl_More ? SN_M : 0) | vp_Nsapi);
    u8 o = 1;
    if (vl_First) p[o++] = 0;  // DCOMP 0, PCOMP 0: no compression entity
    if (vp_Ack) {
      if (vl_First) p[o++] = static_cast<u8>(vl_Number);
    } else {
      // Segment number in the high four bits, then the 12-bit N-PDU number: segment 1 of N-PDU
      // 0x123 becomes 0x11 0x23. Later acknowledged segments have neither and depend on LLC's
      // order.
      p[o++] = static_cast<u8>(vl_Seg << 4 | (vl_Number >> 8 & 0x0F));
      p[o++] = static_cast<u8>(vl_Number);
    }
    std::memcpy(p + o, pl_Data, vl_Take);
    pl_Data += vl_Take;
    vl_Left -= vl_Take;
    f[LLC_HEAD_OFFSET] = vl_Offset;
    const bool vl_Last = !vl_More;
    // The last UI frame takes the N-PDU with it.
    if (!vp_Ack && vl_Last) PutNPdu(f, q->p_NpduData);
    t_ll_UnitDataReq r{};
    r.p_FramePtr = f;
    r.v_L3PDULgth = static_cast<u16>(o + vl_Take);
    r.v_SAPI = n.v_Sapi;
    r.v_RadioPriority = n.v_Rp;
    r.v_PeakThPut = n.s_Qos.v_PeakThroughput;
    r.v_Ciphering = LL_CIPHER_USED;
    // Reliability classes up to 3 take LL_RLC_ACK_MODE and LL_PROTECTED_UI. Class 4 changes only
    // the RLC mode, and class 5 changes both.
    r.v_ProtectedMode = vl_Rel > 4 ? 1 : LL_PROTECTED_UI;
    r.v_RLCMode = vl_Rel > 3 ? LL_RLC_UNACK_MODE : LL_RLC_ACK_MODE;
    // Reference by which sn3_02DataCnf recognises the segment: segment number in bits 12 to 15,
    // low octet of the N-PDU number in bits 4 to 11, NSAPI below. Segment 2 of N-PDU 5 on NSAPI 6
    // gives 0x2056.
    vl_Ref = static_cast<u16>(vl_Seg << 12 | (vl_Number & 0xFF) << 4 | vp_Nsapi);
    if (vp_Ack) r.v_L3PDURef = vl_Ref;
    r.v_FrameTrace[0] = p[0];
    if (!sn0_07Send(rtk_MakeIdentity(sn_SapiIndex(n.v_Sapi), PROCESS_LL), vp_Ack ? LL_DATA_REQ : LL_UNITDATA_REQ, &r,
                    sizeof r)) {
      sn0_02Report(false, SN_GD(4, 1, 3));
      if (!vp_Ack && vl_Last) PutNPdu(f, nullptr);
      dmm0_5ReleaseMemory(f);
    }
    if (vl_Last) break;
  }
  // The last segment's reference and the segment count together tell sn3_02DataCnf which
  // confirmation is due next. A retransmission sets both afresh, so confirmations are counted from
  // segment 0 again.
  q->v_LastSnPduRef = vl_Ref;
  q->v_SegmentNumberToReceive = static_cast<u8>(k);
  // The send number advances once per N-PDU, on its first transmission. A repeat must not use up a
  // number, or the peer would see a gap.
  if (q->v_NpduTransmitState == SN_NOT_YET_TRANSMITTED) {
    n.v_SendNpduNumber = static_cast<u16>((n.v_SendNpduNumber + 1) & (vp_Ack ? 0xFF : 0xFFF));
    q->v_NpduTransmitState = SN_ALREADY_TRANSMITTED;
  }
  return true;
}

// The N-PDU goes to the NSAPI's user.
void Deliver(u8 vp_Nsapi, t_sn_Nsapi& n, u8* pp_Buffer, u8 vp_Offset, u16 vp_Lgth) {
  t_sn_NpduInd b{};
  b.p_NpduPtr = pp_Buffer;
  b.v_NpduLength = vp_Lgth;
  b.v_NpduOffset = vp_Offset;
  b.v_Nsapi = vp_Nsapi;
  b.v_HeaderCompType = SN_NOT_COMPRESSED;
  b.v_DataCompType = SN_NOT_COMPRESSED;
  n.v_RxNbBytes += vp_Lgth;
  // Together with DeliverAck, which first stores the number just received, this leaves the number
  // expected next: after N-PDU 255 it is 0.
  n.v_ReceivedNpduNumber = static_cast<u16>((n.v_ReceivedNpduNumber + 1) & 0xFF);
  // The message header is left out of the data passed on. The buffer belongs to the user once the
  // send succeeds; on failure it is still ours and is released here.
  if (!sn0_07Send(rtk_MakeIdentity(n.v_InstanceUserEntity, n.v_ProcessUserEntity), SN_NPDU_IND,
                  reinterpret_cast<const u8*>(&b) + sizeof(t_MsgHeader), sizeof b - sizeof(t_MsgHeader)))
    dmm0_5ReleaseMemory(pp_Buffer);
}

// Acknowledged delivery: during recovery only the expected number ends it.
void DeliverAck(u8 vp_Nsapi, t_sn_Nsapi& n, u8* pp_Buffer, u8 vp_Offset, u16 vp_Lgth, u8 vp_Number) {
  if (n.v_Recovery == RECOVERY) {
    // A number other than the expected one is taken for a repeat of something already delivered
    // before the link was re-established, and dropped.
    if (vp_Number != static_cast<u8>(n.v_ReceivedNpduNumber)) {
      dmm0_5ReleaseMemory(pp_Buffer);
      return;
    }
    n.v_Recovery = NO_RECOVERY;
  }
  n.v_ReceivedNpduNumber = vp_Number;
  Deliver(vp_Nsapi, n, pp_Buffer, vp_Offset, vp_Lgth);
}

// Keeps a received segment; false (buffer released) when it cannot be kept.
bool Keep(t_sn_Nsapi& n, u8* pp_Buffer, u16 vp_Offset, u16 vp_Lgth, u8 vp_Seg) {
  t_sn_RcvNpdu& r = n.s_RcvNpdu;
  auto* g = static_cast<t_sn_Segment*>(RtkGetMemory(sizeof(t_sn_Segment)));
  // The sum includes the data offset and the FCS room, because Reassemble asks for one buffer
  // holding them all. On failure the segments already held stay queued, and the caller has to
  // reset the reassembly.
  if (g == nullptr || r.v_NpduLgth + vp_Lgth + r.v_NpduOffset + SN_FCS_ROOM > k_MaxNpdu) {
    if (g != nullptr) RtkReleaseMemory(g);
    sn0_02Report(false, SN_GD(3, 6, 1));
    dmm0_5ReleaseMemory(pp_Buffer);
    return false;
  }
  *g = {nullptr, pp_Buffer, vp_Offset, vp_Lgth, vp_Seg};
  // Inserts in ascending segment number, behind any equal number. Acknowledged segments are all
  // passed with number 0 and therefore stay in order of arrival.
  t_sn_Segment** pl_At = &r.p_SnPduQueue;
  while (*pl_At != nullptr && (*pl_At)->v_SegmentNumber <= vp_Seg) pl_At = &(*pl_At)->p_Next;
  g->p_Next = *pl_At;
  *pl_At = g;
  r.v_NpduLgth += vp_Lgth;
  ++r.v_ReassemblyReceivedSegmentNumber;
  return true;
}

// The held segments in one pool-25 buffer; null when none could be had
// (reported, the N-PDU lost). The reassembly is reset either way.
u8* Reassemble(t_sn_Nsapi& n, u16* pp_Lgth, u8* pp_Offset) {
  t_sn_RcvNpdu& r = n.s_RcvNpdu;
  // Offset and length are copied first because the reset below clears the record they come from.
  // The offset fits a u8, as Receiver refuses SN-PDUs whose data would start beyond 0xFF.
  const u8 vl_Offset = static_cast<u8>(r.v_NpduOffset);
  const u16 vl_Lgth = static_cast<u16>(r.v_NpduLgth);
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(SN_POOL_REASSEMBLY, SN_ENTITY_ID, u32{vl_Lgth} + vl_Offset + SN_FCS_ROOM));
  if (b == nullptr) {
    sn0_02Report(false, SN_GD(3, 7, 1));
  } else {
    u8* p = b + vl_Offset;
    // The queue is already in segment order, so copying the pieces end to end restores the N-PDU.
    for (const t_sn_Segment* g = r.p_SnPduQueue; g != nullptr; g = g->p_Next) {
      std::memcpy(p, g->p_Buffer + g->v_Offset, g->v_Lgth);
      p += g->v_Lgth;
    }
  }
  sn0_11ResetReassembly(n);
  *pp_Lgth = vl_Lgth;
  *pp_Offset = vl_Offset;
  return b;
}

// An unacknowledged N-PDU goes up once its first and every segment up to
// the last are held.
void Complete(u8 vp_Nsapi, t_sn_Nsapi& n) {
  const t_sn_RcvNpdu& r = n.s_RcvNpdu;
  // An offset of 0 means no first segment yet, and 0xFF that the last is still unknown. Once
  // segment 2 is known to be the last, three held segments make the N-PDU whole; duplicates must
  // therefore be kept out of the count.
  if (r.v_NpduOffset == 0 || r.v_ReassemblyLastReceiveSegment == 0xFF ||
      r.v_ReassemblyReceivedSegmentNumber != r.v_ReassemblyLastReceiveSegment + 1u)
    return;
  u16 vl_Total = 0;
  u8 vl_At = 0;
  u8* pl_Npdu = Reassemble(n, &vl_Total, &vl_At);
  if (pl_Npdu != nullptr) Deliver(vp_Nsapi, n, pl_Npdu, vl_At, vl_Total);
}

// The SN-PDU's NSAPI record when it may take it; else the buffer is
// released (with a report, but for NSAPIs below 5 outside normal SIMs).
t_sn_Nsapi* Receiver(u8* b, u16 vp_Offset, u16 vp_Lgth, u8 vp_Sapi, bool vp_Ack, u8 vp_Header, u8 vp_Function) {
  if (vp_Lgth == 0) {
    sn0_02Report(false, SN_GD(3, vp_Function, 1));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  const u8 o = b[vp_Offset];
  const u8 vl_Nsapi = o & SN_NSAPI_MASK;
  if (vl_Nsapi < SN_FIRST_NSAPI) {
    if (lint04_02IsSimMode(LINT_SIM_NORMAL)) sn0_02Report(false, SN_GD(3, vp_Function, 2));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  t_sn_Nsapi* n = sn_Exists(vl_Nsapi) ? &sn_Nsapi(vl_Nsapi) : nullptr;
  // The size given is that of a first segment. A later acknowledged one lacks the DCOMP/PCOMP and
  // number octets (3 - 2 = 1), a later unacknowledged one only the DCOMP/PCOMP octet (4 - 1 = 3).
  const u8 h = (o & SN_F) ? vp_Header : static_cast<u8>(vp_Header - (vp_Ack ? 2 : 1));
  // Wrong NSAPI, SAPI or mode; a header past the PDU; an offset the
  // indication cannot carry.
  if (n == nullptr || n->v_Sapi != vp_Sapi || sn_IsAck(*n) != vp_Ack || ((o & SN_T) != 0) == vp_Ack ||
      vp_Lgth < h || vp_Offset + h > 0xFF) {
    sn0_02Report(false, SN_GD(3, vp_Function, 3));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  // DCOMP and PCOMP: no entity is ever negotiated.
  if ((o & SN_F) && b[vp_Offset + 1] != 0) {
    sn0_02Report(false, SN_GD(3, vp_Function, 4));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  return n;
}

// Asks LLC to establish the link anew. While the SAPI is pending a request is already out, so
// further segments that arrive out of step do not start another.
void ReEstablish(u8 vp_Sapi) {
  t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(vp_Sapi)];
  if (s.v_State == SN_PENDING) return;
  sn0_05XidTypeReq(vp_Sapi, LL_ESTABLISH_REQ, nullptr, 0);
  // The state before the request is kept, and the request is marked as belonging to no particular
  // NSAPI.
  s.v_LastSapiState = s.v_State;
  s.v_State = SN_PENDING;
  s.v_LastReqNsapi = SN_NO_NSAPI;
  s.v_XidReqFrom = SN_RE_ESTABLISH;
  s.v_XidReqType = SN_LL_ESTABLISH_REQ;
}

// Whether the NSAPI's N-PDUs go to LLC now or wait for the link.
bool MaySend(const t_sn_Nsapi& n) {
  const u8 vl_State = sn_SapiOf(n).v_State;
  const bool vl_Ack = sn_IsAck(n);
  switch (n.v_Status) {
    // Acknowledged N-PDUs need the established link (ABM); unacknowledged ones also go in ADM. In
    // other link states, such as SN_PENDING, both wait.
    case ACTIVATED: return vl_State == ABM || (vl_State == ADM && !vl_Ack);
    // While the context is being modified or reset, acknowledged N-PDUs stay queued but
    // unacknowledged ones keep flowing, whatever the link state.
    case MODIFY:
    case RESET: return !vl_Ack;
    default: return false;
  }
}

// One timer serves every NSAPI. It is stopped before it is started, so several failed sends lead
// to one retry, counted from the latest failure.
void StartRetry() {
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_SN, SN_TIMER_RETRY);
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_SN), SN_RETRY_TICKS, RTK_TIMER_ONE_SHOT, 1);
}

}  // namespace

// Sends from p_WaitingNpdu to the end of the queue. In acknowledged mode the entries before that
// mark have been sent and await confirmation; in unacknowledged mode an entry leaves the queue as
// soon as it is sent.
void sn4_01DataTx(u8 vp_Nsapi) {
  if (!sn_Exists(vp_Nsapi)) return;
  t_sn_Nsapi& n = sn_Nsapi(vp_Nsapi);
  const t_sn_Sapi& s = sn_SapiOf(n);
  const bool vl_Ack = sn_IsAck(n);
  const u16 vl_N201 = vl_Ack ? s.v_N201I : s.v_N201U;
  if (n.p_WaitingNpdu == nullptr) return;
  // Guards the arithmetic in SegmentCount: an N201 of 1 in acknowledged mode would make the later
  // segment size 0 and the division fail. The queue is left as it is.
  if (vl_N201 <= FirstHeader(vl_Ack)) {
    sn0_02Report(false, SN_GD(4, 1, 1));
    return;
  }
  t_sn_Npdu* vl_Prev = nullptr;
  // Unlink needs the predecessor, which a singly linked queue yields only by walking from the
  // head.
  for (t_sn_Npdu* q = n.p_TransmitQueue; q != n.p_WaitingNpdu; q = q->p_Next) vl_Prev = q;
  for (t_sn_Npdu* q = n.p_WaitingNpdu; q != nullptr;) {
    t_sn_Npdu* vl_Next = q->p_Next;
    // More than 16 segments cannot be numbered.
    if (SegmentCount(q->v_NpduLgth, vl_N201, vl_Ack) > SN_MAX_SEGMENTS) {
      sn0_02Report(false, SN_GD(4, 1, 4));
      Unlink(n, vl_Prev, q);
      dmm0_5ReleaseMemory(q->p_NpduData);
      RtkReleaseMemory(q);
      q = vl_Next;
      continue;
    }
    if (!SendNpdu(vp_Nsapi, n, q, vl_N201, vl_Ack)) {
      // Nothing of this N-PDU was sent, so the mark stays on it and the retry timer resumes
      // exactly here, keeping the order.
      n.p_WaitingNpdu = q;
      StartRetry();
      return;
    }
    if (!vl_Ack) {
      Unlink(n, vl_Prev, q);
      RtkReleaseMemory(q);  // its buffer went with the last frame
    } else {
      vl_Prev = q;
    }
    q = vl_Next;
  }
  n.p_WaitingNpdu = nullptr;
}

// Resumes the activated NSAPIs of a SAPI, for use when its link state has changed. Acknowledged
// ones need ABM, others just a link that is not pending.
void sn4_02RestartSapi(u8 vp_Sapi) {
  const t_sn_Sapi& s = a_sn_Sapi[sn_SapiIndex(vp_Sapi)];
  for (u8 i = SN_FIRST_NSAPI; i < SN_FIRST_NSAPI + SN_NB_NSAPI; ++i) {
    const t_sn_Nsapi& n = sn_Nsapi(i);
    if (!n.v_Exists || n.v_Sapi != vp_Sapi || n.v_Status != ACTIVATED) continue;
    if (sn_IsAck(n) ? s.v_State == ABM : s.v_State != SN_PENDING) sn4_01DataTx(i);
  }
}

// Puts the waiting mark back to the head, so that all unconfirmed N-PDUs are sent again under
// their old numbers. It sends nothing itself; a later sn4_01DataTx does. For reception, RECOVERY
// makes DeliverAck drop numbers it does not expect.
void sn4_03Recovery(t_sn_Nsapi& n) {
  n.v_Recovery = RECOVERY;
  n.p_WaitingNpdu = n.p_TransmitQueue;
}

// Queues a user's N-PDU and sends it at once if the link allows. From the null check on, the N-PDU
// buffer is SNDCP's to release on every refusal.
const t_OperationDescriptor* sn3_01NpduReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_sn_NpduReq)) {
    sn0_02Report(true, SN_GD(3, 1, 1));
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_sn_NpduReq*>(m);
  if (r->p_NpduPtr == nullptr) {
    sn0_02Report(false, SN_GD(3, 1, 2));
    return nullptr;
  }
  t_sn_Nsapi* n = sn_Exists(r->v_Nsapi) ? &sn_Nsapi(r->v_Nsapi) : nullptr;
  // N-PDUs for a context that is gone or going, or still being activated over a pending link, are
  // dropped without a report.
  if (n == nullptr || n->v_Status == DEACTIVATED || n->v_Status == DEACTIVATING ||
      (n->v_Status == ACTIVATING && sn_SapiOf(*n).v_State == SN_PENDING)) {
    dmm0_5ReleaseMemory(r->p_NpduPtr);
    return nullptr;
  }
  // An empty N-PDU would make no SN-PDU and never be released.
  if (r->v_NpduLength == 0) {
    sn0_02Report(false, SN_GD(3, 1, 3));
    dmm0_5ReleaseMemory(r->p_NpduPtr);
    return nullptr;
  }
  auto* q = static_cast<t_sn_Npdu*>(RtkGetMemory(sizeof(t_sn_Npdu)));
  if (q == nullptr) {
    sn0_02Report(false, SN_GD(3, 1, 4));
    dmm0_5ReleaseMemory(r->p_NpduPtr);
    return nullptr;
  }
  *q = {nullptr, r->p_NpduPtr, 0, r->v_NpduLength, r->v_NpduOffset, 0, SN_NOT_YET_TRANSMITTED,
        r->v_HeaderCompType, r->v_DataCompType};
  if (n->p_TransmitQueueTail != nullptr)
    n->p_TransmitQueueTail->p_Next = q;
  else
    n->p_TransmitQueue = q;
  n->p_TransmitQueueTail = q;
  // If older N-PDUs are still waiting the mark stays on them, so the new one cannot overtake.
  if (n->p_WaitingNpdu == nullptr) n->p_WaitingNpdu = q;
  if (MaySend(*n)) {
    n->v_TxNbBytes += r->v_NpduLength;
    sn4_01DataTx(r->v_Nsapi);
  }
  return nullptr;
}

// Timer handler. The timer does not say which NSAPI failed, so each one with a waiting N-PDU is
// tried; if buffers are still short, sn4_01DataTx starts the timer again.
const t_OperationDescriptor* sn3_06RetryTx(t_RtkObject*) {
  for (u8 i = SN_FIRST_NSAPI; i < SN_FIRST_NSAPI + SN_NB_NSAPI; ++i)
    if (sn_Exists(i) && sn_Nsapi(i).p_WaitingNpdu != nullptr && MaySend(sn_Nsapi(i))) sn4_01DataTx(i);
  return nullptr;
}

// Matches LLC's confirmed references against the head of each NSAPI's transmit queue and releases
// an N-PDU once its last segment is confirmed. An unusable reference ends the handling of the
// whole message, except for one from a former SAPI, which is skipped.
const t_OperationDescriptor* sn3_02DataCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto* c = reinterpret_cast<const t_ll_DataCnf*>(m + 1);
  if (m->v_Length < sizeof(t_MsgHeader) + sizeof(t_ll_DataCnf) || c->v_L3PDURefNumber > LL_DATA_CNF_MAX_REF) {
    sn0_02Report(true, SN_GD(3, 2, 1));
    return nullptr;
  }
  for (u8 i = 0; i < c->v_L3PDURefNumber; ++i) {
    const u16 vl_Ref = c->v_L3PDURef[i];
    const u8 vl_Nsapi = vl_Ref & SN_NSAPI_MASK;
    if (!sn_Exists(vl_Nsapi)) {
      sn0_02Report(true, SN_GD(3, 2, 2));
      return nullptr;
    }
    t_sn_Nsapi& n = sn_Nsapi(vl_Nsapi);
    if (!sn_IsAck(n)) return nullptr;
    // A late confirmation from the SAPI an NSAPI left by modification.
    if (n.v_Sapi != c->v_SAPI) {
      sn0_02Report(false, SN_GD(3, 2, 4));
      continue;
    }
    t_sn_Npdu* q = n.p_TransmitQueue;
    // Segments must be confirmed in order. With last reference 0x2056 and 3 segments outstanding,
    // the one due is 2 + 1 - 3 = 0, so 0x0056; then 0x1056 and 0x2056 follow.
    if (q == nullptr || q->v_NpduTransmitState != SN_ALREADY_TRANSMITTED || q->v_SegmentNumberToReceive == 0 ||
        (q->v_LastSnPduRef >> 4 & 0xFF) != (vl_Ref >> 4 & 0xFF) ||
        (vl_Ref >> 12) != (q->v_LastSnPduRef >> 12) + 1u - q->v_SegmentNumberToReceive) {
      sn0_02Report(true, SN_GD(3, 2, 3));
      return nullptr;
    }
    if (--q->v_SegmentNumberToReceive == 0) {
      Unlink(n, nullptr, q);
      dmm0_5ReleaseMemory(q->p_NpduData);
      RtkReleaseMemory(q);
    }
  }
  return nullptr;
}

// Acknowledged reception. LLC delivers in order, so segments are simply appended, and a first or
// later segment at the wrong point means that the two ends are out of step.
const t_OperationDescriptor* sn3_04DataInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_rld_GrrDataInd)) {
    sn0_02Report(false, SN_GD(3, 4, 0));
    return nullptr;
  }
  const auto* d = reinterpret_cast<const t_rld_GrrDataInd*>(m);
  u8* b = rtk_U32ToPtr<u8>(d->p_LlcFramePtr);
  if (b == nullptr) return nullptr;
  const u16 vl_Off = d->v_PduOffset, vl_Lgth = d->v_PduLength;
  const u8 vl_Sapi = d->a_NonRlcParameter[LL_DATA_IND_SAPI];
  t_sn_Nsapi* n = Receiver(b, vl_Off, vl_Lgth, vl_Sapi, true, SN_DATA_HEADER_FIRST, 4);
  if (n == nullptr) return nullptr;
  const u8 o = b[vl_Off];
  const u8 vl_Nsapi = o & SN_NSAPI_MASK;
  const bool vl_First = (o & SN_F) != 0, vl_More = (o & SN_M) != 0;
  t_sn_RcvNpdu& r = n->s_RcvNpdu;
  if (n->v_ReassemblyState != SN_RECEIVE_SUBSEQUENT_SEGMENT) {
    if (!vl_First) {
      dmm0_5ReleaseMemory(b);
      ReEstablish(vl_Sapi);  // synchronisation lost
      return nullptr;
    }
    const u8 vl_Number = b[vl_Off + 2];
    if (!vl_More) {
      // A single-segment N-PDU is passed on in its received buffer, with the offset pointing
      // behind the 3-octet header, so nothing is copied.
      DeliverAck(vl_Nsapi, *n, b, static_cast<u8>(vl_Off + 3), static_cast<u16>(vl_Lgth - 3), vl_Number);
      return nullptr;
    }
    r.v_NpduOffset = static_cast<u16>(vl_Off + 3);
    r.v_NpduNumber = vl_Number;
    r.v_Dcomp_Pcomp = b[vl_Off + 1];
    if (Keep(*n, b, static_cast<u16>(vl_Off + 3), static_cast<u16>(vl_Lgth - 3), 0))
      n->v_ReassemblyState = SN_RECEIVE_SUBSEQUENT_SEGMENT;
    else
      sn0_11ResetReassembly(*n);
    return nullptr;
  }
  if (vl_First) {
    // Compared before the release, as both octets lie in the buffer. A repeat of the first segment
    // is dropped and the reassembly goes on; a different N-PDU here means the old one was never
    // finished.
    const bool vl_Same = b[vl_Off + 2] == r.v_NpduNumber && b[vl_Off + 1] == r.v_Dcomp_Pcomp;
    dmm0_5ReleaseMemory(b);
    if (vl_Same) {
      sn0_02Report(false, SN_GD(3, 4, 5));
      return nullptr;
    }
    sn0_11ResetReassembly(*n);
    ReEstablish(vl_Sapi);
    return nullptr;
  }
  // Later acknowledged segments carry one header octet and no number; passing 0 makes Keep append
  // them.
  if (!Keep(*n, b, static_cast<u16>(vl_Off + 1), static_cast<u16>(vl_Lgth - 1), 0)) {
    sn0_11ResetReassembly(*n);
    return nullptr;
  }
  if (vl_More) return nullptr;
  // Reassemble resets the record, so the number has to be saved before it.
  const u8 vl_Number = static_cast<u8>(r.v_NpduNumber);
  u16 vl_Total = 0;
  u8 vl_At = 0;
  u8* pl_Npdu = Reassemble(*n, &vl_Total, &vl_At);
  if (pl_Npdu != nullptr) DeliverAck(vl_Nsapi, *n, pl_Npdu, vl_At, vl_Total, vl_Number);
  return nullptr;
}

// Unacknowledged reception, where segments may be lost, repeated or out of order. The state waits
// for a first segment, collects the rest, or discards what remains of a broken N-PDU, with
// v_NpduNumber telling which N-PDU is meant.
const t_OperationDescriptor* sn3_05UnitDataInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_MsgHeader) + sizeof(t_ll_UnitDataInd)) {
    sn0_02Report(false, SN_GD(3, 5, 0));
    return nullptr;
  }
  const auto* d = reinterpret_cast<const t_ll_UnitDataInd*>(m + 1);
  u8* b = d->p_FramePtr;
  if (b == nullptr) return nullptr;
  const u16 vl_Off = d->v_PDUOffset, vl_Lgth = d->v_L3PDULgth;
  t_sn_Nsapi* n = Receiver(b, vl_Off, vl_Lgth, d->v_SAPI, false, SN_UNITDATA_HEADER_FIRST, 5);
  if (n == nullptr) return nullptr;
  const u8 o = b[vl_Off];
  const u8 vl_Nsapi = o & SN_NSAPI_MASK;
  const bool vl_First = (o & SN_F) != 0, vl_More = (o & SN_M) != 0;
  const u8* h = b + vl_Off + (vl_First ? 2 : 1);
  const u8 vl_Seg = vl_First ? 0 : static_cast<u8>(h[0] >> 4);
  // For a later segment, octets 0x21 0x05 mean segment 2 of N-PDU 0x105. In a first segment the
  // high four bits are not looked at.
  const u16 vl_Number = static_cast<u16>((h[0] & 0x0F) << 8 | h[1]);
  const u8 vl_Header = vl_First ? SN_UNITDATA_HEADER_FIRST : SN_UNITDATA_HEADER_LATER;
  const u16 vl_DataAt = static_cast<u16>(vl_Off + vl_Header), vl_DataLgth = static_cast<u16>(vl_Lgth - vl_Header);
  t_sn_RcvNpdu& r = n->s_RcvNpdu;
  // A first segment is held once its data offset is set (never 0: the
  // header comes before it).
  const bool vl_HaveFirst = r.v_NpduOffset != 0;
  if (vl_First) {
    if (n->v_ReassemblyState == SN_RECEIVE_SUBSEQUENT_SEGMENT && r.v_NpduNumber == vl_Number && vl_More) {
      if (vl_HaveFirst) {
        dmm0_5ReleaseMemory(b);
        return nullptr;
      }
      // The first after a later segment held for it.
      r.v_NpduOffset = vl_DataAt;
      r.v_Dcomp_Pcomp = b[vl_Off + 1];
      if (!Keep(*n, b, vl_DataAt, vl_DataLgth, 0)) {
        sn0_11ResetReassembly(*n);
        return nullptr;
      }
      // The segment held earlier may have been the last one: after 1 (last) and then 0, the N-PDU
      // is whole here.
      Complete(vl_Nsapi, *n);
      return nullptr;
    }
    // Any other first segment starts a new N-PDU, and whatever was held is given up.
    sn0_11ResetReassembly(*n);
    if (!vl_More) {
      Deliver(vl_Nsapi, *n, b, static_cast<u8>(vl_DataAt), vl_DataLgth);
      return nullptr;
    }
    r.v_NpduNumber = vl_Number;
    r.v_NpduOffset = vl_DataAt;
    r.v_Dcomp_Pcomp = b[vl_Off + 1];
    if (Keep(*n, b, vl_DataAt, vl_DataLgth, 0))
      n->v_ReassemblyState = SN_RECEIVE_SUBSEQUENT_SEGMENT;
    else
      sn0_11ResetReassembly(*n);
    return nullptr;
  }
  // Segment 0 is always the first.
  if (vl_Seg == 0) {
    sn0_02Report(false, SN_GD(3, 5, 7));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  // UI frames may pass each other: one later segment is held for its first
  // (so 1, 0, 2 reassembles); a second one before the first means the first
  // was lost, and the N-PDU is dropped to its last segment.
  if (n->v_ReassemblyState == SN_RECEIVE_FIRST_SEGMENT) {
    r.v_NpduNumber = vl_Number;
    if (!Keep(*n, b, vl_DataAt, vl_DataLgth, vl_Seg)) {
      sn0_11ResetReassembly(*n);
      return nullptr;
    }
    if (!vl_More) r.v_ReassemblyLastReceiveSegment = vl_Seg;
    n->v_ReassemblyState = SN_RECEIVE_SUBSEQUENT_SEGMENT;
    return nullptr;
  }
  if (n->v_ReassemblyState == SN_RECEIVE_SUBSEQUENT_SEGMENT && !vl_HaveFirst && r.v_NpduNumber == vl_Number &&
      r.p_SnPduQueue != nullptr && r.p_SnPduQueue->v_SegmentNumber != vl_Seg) {
    sn0_02Report(false, SN_GD(3, 5, 5));
    // Saved before the reset clears it: if the last segment has already been seen, held or just
    // now, nothing more of this N-PDU is expected and discarding would serve no purpose.
    const u8 vl_HeldLast = r.v_ReassemblyLastReceiveSegment;
    sn0_11ResetReassembly(*n);
    dmm0_5ReleaseMemory(b);
    if (vl_More && vl_HeldLast == 0xFF) {
      r.v_NpduNumber = vl_Number;
      n->v_ReassemblyState = SN_DISCARD;
    }
    return nullptr;
  }
  if (n->v_ReassemblyState == SN_DISCARD || r.v_NpduNumber != vl_Number) {
    // Another N-PDU's segment: dropped with what follows of that N-PDU.
    if (n->v_ReassemblyState != SN_DISCARD || r.v_NpduNumber != vl_Number) {
      sn0_11ResetReassembly(*n);
      r.v_NpduNumber = vl_Number;
      n->v_ReassemblyState = SN_DISCARD;
    }
    // The last segment ends the discarding, and the next N-PDU starts afresh.
    if (!vl_More) n->v_ReassemblyState = SN_RECEIVE_FIRST_SEGMENT;
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  bool vl_Have = false, vl_Above = false;
  for (const t_sn_Segment* g = r.p_SnPduQueue; g != nullptr; g = g->p_Next) {
    vl_Have = vl_Have || g->v_SegmentNumber == vl_Seg;
    vl_Above = vl_Above || g->v_SegmentNumber > vl_Seg;
  }
  const u8 vl_Last = r.v_ReassemblyLastReceiveSegment;
  // Repeats, and segments numbered above the known last one, are dropped while the reassembly
  // continues. This keeps the count that Complete relies on true.
  if (vl_Have || (vl_Last != 0xFF && vl_Seg > vl_Last)) {
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  // A last segment below segments already held: the N-PDU cannot be whole.
  if (!vl_More && vl_Above) {
    sn0_02Report(false, SN_GD(3, 5, 6));
    dmm0_5ReleaseMemory(b);
    sn0_11ResetReassembly(*n);
    return nullptr;
  }
  if (!Keep(*n, b, vl_DataAt, vl_DataLgth, vl_Seg)) {
    sn0_11ResetReassembly(*n);
    return nullptr;
  }
  // Recorded only after Keep succeeded. In the order 0, 2 (last), 1, segment 2 sets the last to 2
  // with two held, and segment 1 brings the count to 3 and completes the N-PDU.
  if (!vl_More) r.v_ReassemblyLastReceiveSegment = vl_Seg;
  Complete(vl_Nsapi, *n);
  return nullptr;
}

// ---------------------------------------------------------------- data volume

namespace {
// Adds to a four-octet big-endian counter in the RAM image, or overwrites it when vp_Set is true.
// A block that cannot be read is skipped, and the u32 sum wraps at 2^32.
void AddToBlock(u16 vp_Block, u32 vp_Bytes, bool vp_Set) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  u8 al_Value[4];
  u32 v = vp_Set ? vp_Bytes : rtk_GetBe32(p) + vp_Bytes;
  rtk_PutBe32(al_Value, v);
  hfd2_31SaveBlockNameInRamImage(vp_Block, al_Value);
}
}  // namespace

void sn5_60SetNewNsapiIndex(u8 vp_NsapiIndex) { v_sn_LatestNsapiIndex = vp_NsapiIndex; }

// Counts the same octets in two counters: the recent one, which sn5_63InitRecentDataVolume sets
// back to zero, and the total, which that reset leaves alone.
void sn5_62SaveDataVolume(u8, bool vp_Sent, u32 vp_Bytes) {
  AddToBlock(vp_Sent ? SN_BLOCK_RECENT_SENT : SN_BLOCK_RECENT_RECEIVED, vp_Bytes, false);
  AddToBlock(vp_Sent ? SN_BLOCK_TOTAL_SENT : SN_BLOCK_TOTAL_RECEIVED, vp_Bytes, false);
}

void sn5_63InitRecentDataVolume() {
  AddToBlock(SN_BLOCK_RECENT_SENT, 0, true);
  AddToBlock(SN_BLOCK_RECENT_RECEIVED, 0, true);
}
