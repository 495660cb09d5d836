// Acknowledged transfer in ABM: numbered I frames kept for repetition, S
// frames, the window, T201 and the wait-for-data timer, in-sequence
// delivery of received I frames.
#include "din3gd.h"
#include "dmm.h"
#include "lint.h"
#include "ll0int.h"

namespace {

// One record for each entity, picked by its instance number. p_AckMode points here during
// acknowledged operation and is null once ll04_00Drop has run.
t_ll_AckMode a_ll_AckModeStore[LL_NB_ENTITIES];

enum : u8 { S_RR = 0, S_ACK = 1, S_RNR = 2, S_SACK = 3 };
enum : u8 { LL_I_SACK_MAX = LLC_I_INFO_OFFSET - 5, LL_S_SACK_MAX = 32 };

// Steps from one number forward to the other, modulo 512. The added 512 keeps the difference
// positive: from 510 to 3 gives 3 - 510 + 512 = 5.
u16 Dist(u16 vp_From, u16 vp_To) { return ll_Mod(vp_To - vp_From + 512u); }
// vp_N within [vp_Lo, vp_Hi) modulo 512.
bool Within(u16 vp_N, u16 vp_Lo, u16 vp_Hi) { return Dist(vp_Lo, vp_N) < Dist(vp_Lo, vp_Hi); }

// The request body follows the message header. Valid only for an occupied slot.
t_ll_DataReq* Req(const t_ll_SndIBuffer& s) { return reinterpret_cast<t_ll_DataReq*>(s.p_DataReq + 1); }

void ReleaseSlot(t_ll_SndIBuffer& s) {
  if (s.p_DataReq != nullptr) {
    // The frame goes first, because its address is read from the message that is released next.
    llc01_06ReleaseFrame(Req(s)->p_FramePtr);
    RtkReleaseMemory(s.p_DataReq);
  }
  s = {};
}

// Needs p_AckMode to be set. Both timers are stopped first, so that neither is left running for
// frames that no longer exist.
void ReleaseAll(t_ll& c) {
  t_ll_AckMode& a = *c.p_AckMode;
  ll00_06StopTimer(c, LL_T201_EXP);
  ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
  for (t_ll_SndIBuffer& s : a.a_SndIBufferPtr) ReleaseSlot(s);
  for (t_MsgHeader*& m : a.a_RcvIBufferPtr) {
    if (m == nullptr) continue;
    // A held frame consists of two memories, the buffer it points to and the indication message;
    // both are released.
    ll00_17ReleaseInd(m);
    RtkReleaseMemory(m);
    m = nullptr;
  }
}

// References of acknowledged frames, sent to SNDCP in messages of at most
// four.
struct Confirm {
  t_ll& c;
  t_ll_DataCnf* p = nullptr;
  void Add(u16 vp_Ref) {
    // The message is made with the first reference, so no empty confirmation is sent. If there is
    // no memory, this reference is passed over and the next call tries again.
    if (p == nullptr) {
      p = ll_NewBody<t_ll_DataCnf>();
      if (p == nullptr) return;
      p->v_SAPI = c.v_SAPIValue;
    }
    p->v_L3PDURef[p->v_L3PDURefNumber++] = vp_Ref;
    if (p->v_L3PDURefNumber == LL_DATA_CNF_MAX_REF) Flush();
  }
  // There is no destructor to do this, so a user must call it after the last Add. Six references
  // go out as four from Add and two from here.
  void Flush() {
    if (p != nullptr) ll00_07Send(c, p, PROCESS_SN, LL_DATA_CNF);
    p = nullptr;
  }
};

// During suspension T201 is only marked; ll04_11Resume starts it when it finds the mark.
void StartT201OrFreeze(t_ll& c) {
  if (c.v_Suspend)
    c.p_AckMode->v_T201Frozen = true;
  else
    ll00_05StartTimer(c, LL_T201_EXP);
}

void StopT201If(t_ll& c, u16 vp_Frame) {
  t_ll_AckMode& a = *c.p_AckMode;
  // T201 guards a single frame. News about another frame must not stop it.
  if (a.v_FrameWaitingAck != vp_Frame) return;
  ll00_06StopTimer(c, LL_T201_EXP);
  a.v_FrameWaitingAck = LL_NO_FRAME;
}

void Acknowledge(t_ll& c, u16 vp_Frame, Confirm& rp_Cnf) {
  t_ll_AckMode& a = *c.p_AckMode;
  t_ll_SndIBuffer& s = a.a_SndIBufferPtr[vp_Frame];
  // The slot is empty if a bitmap has already acknowledged this frame; the later walk of V(A)
  // passes over it again.
  if (s.p_DataReq == nullptr) return;
  StopT201If(c, vp_Frame);
  a.v_UpBufferSize = a.v_UpBufferSize >= s.v_L3PDULgth ? a.v_UpBufferSize - s.v_L3PDULgth : 0;
  // The reference is read from the request, so this must come before ReleaseSlot.
  rp_Cnf.Add(Req(s)->v_L3PDURef);
  ReleaseSlot(s);
}

void MarkReady(t_ll& c, u16 vp_Frame) {
  t_ll_SndIBuffer& s = c.p_AckMode->a_SndIBufferPtr[vp_Frame];
  // A frame in LL_UP_I_SEND has not been reported as sent by RLC yet, so the peer cannot be
  // missing it and it is not repeated.
  if (s.v_State == LL_UP_I_WAIT) s.v_State = LL_UP_I_READY_TO_SEND;
  StopT201If(c, vp_Frame);
}

// OC of an uplink I frame: less 512 for a frame numbered before the last
// wrap of V(S).
u32 UpOc(const t_ll_AckMode& a, u16 vp_NS) { return a.v_OC_I_Up - (vp_NS > a.v_VS ? 512u : 0u); }

// A sent I frame is ciphered in its buffer: deciphered back before it goes
// again.
void DecipherBack(t_ll& c, u16 vp_NS) {
  if (!v_llm_CipherIFrame) return;
  const t_ll_SndIBuffer& s = c.p_AckMode->a_SndIBufferPtr[vp_NS];
  // The information always starts at LLC_I_INFO_OFFSET, whatever header length the frame had.
  // Taking the 4 octets before it as header fits both the short header and one with a bitmap.
  u8* f = Req(s)->p_FramePtr + LLC_I_INFO_OFFSET - 4;
  const u16 n = static_cast<u16>(4 + s.v_L3PDULgth + LLC_FCS_LGTH);
  t_dsp_LLCParam sl_Param{};
  // N(S), overflow counter and IOV have to be those the frame was ciphered with; UpOc gives the
  // counter back even if V(S) has wrapped since.
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, static_cast<u16>(n - LLC_FCS_LGTH), 1, n, true, LLC_KIND_I,
                      ll_Param(c, LLC_XID_IOV_I), 1, 4, vp_NS, UpOc(*c.p_AckMode, vp_NS));
  llc03_06Treat(&sl_Param);
}

// At V(D) nothing is stored yet, so the longest permitted PDU is assumed.
u16 LengthAt(const t_ll& c, u16 vp_NS) {
  const t_ll_AckMode& a = *c.p_AckMode;
  return vp_NS != a.v_VD ? a.a_SndIBufferPtr[vp_NS].v_L3PDULgth : static_cast<u16>(ll_Param(c, LLC_XID_N201_I));
}

// Repeats a frame: counter, SEND, deciphered back, sent. False when N200
// is exceeded.
bool Repeat(t_ll& c, u16 vp_NS, u8 vp_A) {
  t_ll_SndIBuffer& s = c.p_AckMode->a_SndIBufferPtr[vp_NS];
  // The count is raised before the test: with N200 at 3, three repetitions go out and the fourth
  // call returns false without sending.
  if (++s.v_RetransmissionCounter > ll_Param(c, LLC_XID_N200)) return false;
  s.v_State = LL_UP_I_SEND;
  // ll04_03TransmitXX_XXI ciphers in place, so without this step the information would be ciphered
  // a second time.
  DecipherBack(c, vp_NS);
  if (vp_A) {
    // A frame with the A bit brings T201 into play once it is sent, so the wait timer is not
    // needed beside it.
    ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
  } else {
    ll04_14StartWait(c);
  }
  ll04_03TransmitXX_XXI(c, vp_NS, vp_A, ll04_02TransmitIorS(c, true));
  return true;
}

// An acknowledgement: true when a repetition exceeded N200.
bool ProcessAck(t_ll& c, u16 vp_NR, u8 vp_SType, const u8* pp_Bitmap, u8 vp_K) {
  t_ll_AckMode& a = *c.p_AckMode;
  Confirm sl_Cnf{c};
  // N(R) acknowledges everything before it. With V(A) = 510 and N(R) = 2 these are 510, 511, 0 and
  // 1. The caller has checked that N(R) lies within V(A) .. V(S).
  while (a.v_VA != vp_NR) {
    Acknowledge(c, a.v_VA, sl_Cnf);
    a.v_VA = ll_Mod(a.v_VA + 1u);
  }
  if (a.v_VA == a.v_VS) ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
  // Nothing is outstanding any more, so there is nothing to repeat and new frames may follow.
  if (vp_NR == a.v_VS) {
    sl_Cnf.Flush();
    if (c.v_RemoteReceiverReady) ll04_24TransmitStoredIFrame(c);
    return false;
  }
  if (vp_SType == S_ACK || vp_SType == S_SACK) {
    // ACK and SACK both say that frame N(R) itself is missing.
    MarkReady(c, vp_NR);
    if (vp_SType == S_ACK) {
      // ACK reports one frame received behind the gap, the one just after N(R).
      const u16 vl_Next = ll_Mod(vp_NR + 1u);
      if (Within(vl_Next, a.v_VA, a.v_VS)) Acknowledge(c, vl_Next, sl_Cnf);
    } else {
      u16 fr = ll_Mod(vp_NR + 1u);
      // Bit j, counted from the highest bit, stands for frame N(R) + 1 + j. With N(R) = 5 and a
      // first octet of 0xA0, frames 6 and 8 are acknowledged and 7 is marked for repetition,
      // provided they lie before V(S).
      for (u16 j = 0; j < vp_K * 8u && Within(fr, a.v_VA, a.v_VS); ++j, fr = ll_Mod(fr + 1u)) {
        if (pp_Bitmap[j / 8] & (0x80 >> (j % 8)))
          Acknowledge(c, fr, sl_Cnf);
        else
          MarkReady(c, fr);
      }
      // Frames behind the end of the bitmap count as not received.
      for (; Within(fr, a.v_VA, a.v_VS); fr = ll_Mod(fr + 1u)) MarkReady(c, fr);
    }
  }
  sl_Cnf.Flush();
  // A busy peer gets no repetitions; the frames stay marked for later.
  if (!c.v_RemoteReceiverReady) return false;
  a.v_FrameWillAskAck = LL_NO_FRAME;
  if (ll04_22AckRequested(c, a.v_VS, LengthAt(c, a.v_VS))) {
    // With the window or the buffer full, the last outstanding frame has to ask for an
    // acknowledgement. The search goes back from V(S) - 1, where adding 511 is one step back, over
    // idle slots, and takes the frame only if it is about to be repeated.
    u16 p = ll_Mod(a.v_VS + 511u);
    while (Within(p, vp_NR, a.v_VS) && a.a_SndIBufferPtr[p].v_State == LL_UP_I_IDLE) p = ll_Mod(p + 511u);
    if (Within(p, vp_NR, a.v_VS) && a.a_SndIBufferPtr[p].v_State == LL_UP_I_READY_TO_SEND) a.v_FrameWillAskAck = p;
  }
  if (c.v_Suspend) return false;
  for (u16 fr = vp_NR; fr != a.v_VS; fr = ll_Mod(fr + 1u)) {
    if (a.a_SndIBufferPtr[fr].v_State != LL_UP_I_READY_TO_SEND) continue;
    // True makes the caller re-establish the link. The confirmations are already on their way by
    // then.
    if (!Repeat(c, fr, fr == a.v_FrameWillAskAck)) return true;
  }
  // New frames go only after the repetitions.
  ll04_24TransmitStoredIFrame(c);
  return false;
}

void Deliver(t_ll& c, t_MsgHeader* m) {
  // The received indication itself goes on to SNDCP under a new operation. If it cannot be sent,
  // its buffer and the message are released here.
  if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, PROCESS_SN), LL_DATA_IND, m) != RTK_OK) {
    ll00_17ReleaseInd(m);
    RtkReleaseMemory(m);
  }
}

// The I part of a received frame; its A bit cleared when answered here.
void IHandler(t_ll& c, t_MsgHeader* m, u8* b, const t_llc_FrameDesc& d, u8 vp_Header, u16 n, u8* pp_A) {
  t_ll_AckMode& a = *c.p_AckMode;
  const u16 ns = d.v_NS;
  auto* pl_Ind = reinterpret_cast<t_rld_GrrDataInd*>(m);
  // Outside the window, or a PDU offset the indication cannot carry.
  if (Dist(a.v_VR, ns) >= ll_Param(c, LLC_XID_KD) || pl_Ind->v_PduOffset + vp_Header > 0xFF) {
    dmm0_5ReleaseMemory(b);
    return;
  }
  // V(DR) is one past the highest frame received. Distances are taken from V(R), so the test also
  // holds across the wrap: V(R) = 5 and N(S) = 7 move it from 5 to 8.
  if (Dist(a.v_VR, ns) >= Dist(a.v_VR, a.v_VDR)) a.v_VDR = ll_Mod(ns + 1u);
  // The indication is turned into SNDCP's in place. Offset 10, header 4 and n = 107 become offset
  // 14 and length 100, with an FCS of 3 octets.
  pl_Ind->v_PduOffset = static_cast<u8>(pl_Ind->v_PduOffset + vp_Header);
  pl_Ind->v_PduLength = static_cast<u16>(n - vp_Header - LLC_FCS_LGTH);
  pl_Ind->a_NonRlcParameter[LL_DATA_IND_SAPI] = c.v_SAPIValue;
  RtkLinkMemory(m);  // the entity keeps it past the handler
  const bool vl_InSequence = ns == a.v_VR;
  if (vl_InSequence) {
    Deliver(c, m);
    a.v_VR = ll_Mod(a.v_VR + 1u);
    // Closing a gap also frees the frames held behind it. With 6 and 7 held, the arrival of 5
    // delivers 5, 6 and 7 and leaves V(R) at 8.
    while (a.a_RcvIBufferPtr[a.v_VR] != nullptr) {
      Deliver(c, a.a_RcvIBufferPtr[a.v_VR]);
      a.a_RcvIBufferPtr[a.v_VR] = nullptr;
      a.v_VR = ll_Mod(a.v_VR + 1u);
    }
  } else if (a.a_RcvIBufferPtr[ns] != nullptr) {  // already held
    // A repeated frame is given up together with the link taken above.
    ll00_17ReleaseInd(m);
    RtkReleaseMemory(m);
  } else {
    a.a_RcvIBufferPtr[ns] = m;
  }
  // A new gap is reported at once: after frame 4, frame 7 triggers a status, while frame 8 right
  // after it does not. The A bit is then cleared so that ll04_08IorS does not answer twice.
  if (!vl_InSequence && ns != ll_Mod(a.v_LastNSReceived + 1u)) {
    ll04_03TransmitXX_XXI(c, LL_NO_FRAME, 0, ll04_02TransmitIorS(c, false));
    *pp_A = 0;
  }
  a.v_LastNSReceived = ns;
}

}  // namespace

void ll04_01Create(t_ll& c) {
  // Must come before the record is cleared, or the addresses of the stored frames would be lost.
  if (c.p_AckMode != nullptr) ReleaseAll(c);
  t_ll_AckMode& a = a_ll_AckModeStore[c.v_InstanceValue];
  c.p_AckMode = &a;
  a = {};
  // 0 is a valid frame number, so "no frame" needs its own marker.
  a.v_FrameWaitingAck = a.v_FrameWillAskAck = LL_NO_FRAME;
  // Makes frame 0 the expected successor, as 511 + 1 is 0 modulo 512.
  a.v_LastNSReceived = 511;
  a.v_WaitFirstIFrame = true;
  c.v_RemoteReceiverReady = true;
  ll00_06StopTimer(c, LL_T200_EXP);
}

void ll04_00Drop(t_ll& c) {
  if (c.p_AckMode == nullptr) return;
  ReleaseAll(c);
  // Null tells the other methods that there is no acknowledged operation; a second call then does
  // nothing.
  c.p_AckMode = nullptr;
}

// Tells whether frame vp_NS would go beyond the buffer or the window. Senders ask it about the
// following frame too, to know whether the present one must carry the A bit.
bool ll04_22AckRequested(const t_ll& c, u16 vp_NS, u32 vp_Length) {
  const t_ll_AckMode& a = *c.p_AckMode;
  const u32 vl_MU = ll_Param(c, LLC_XID_MU);
  // M(U) counts units of 16 octets, and 0 means that no limit is tested: 10 allows 160 octets
  // outstanding. The sum is made in 64 bits so that it cannot overflow.
  if (vl_MU != 0 && static_cast<u64>(a.v_UpBufferSize) + vp_Length > static_cast<u64>(vl_MU) * 16) return true;
  // With V(A) = 10 and k(U) = 16, frames 10 to 25 may be outstanding and 26 may not.
  return vp_NS == ll_Mod(a.v_VA + ll_Param(c, LLC_XID_KU));
}

u8 ll04_02TransmitIorS(const t_ll& c, bool vp_IFrame) {
  if (!c.v_LocalReceiverReady) return S_RNR;
  if (vp_IFrame) return S_RR;
  const t_ll_AckMode& a = *c.p_AckMode;
  // V(DR) equal to V(R) means that nothing is held behind a gap.
  if (a.v_VDR == a.v_VR) return S_RR;
  // Just one frame is missing and the next one is held, which ACK can say without a bitmap. A
  // larger distance needs SACK.
  if (a.v_VDR == ll_Mod(a.v_VR + 2u)) return S_ACK;
  return S_SACK;
}

void ll04_03TransmitXX_XXI(t_ll& c, u16 vp_NS, u8 vp_A, u8 vp_SType) {
  t_ll_AckMode& a = *c.p_AckMode;
  const bool vl_I = vp_NS != LL_NO_FRAME;
  if (vl_I && !lint04_02IsSimMode(LINT_SIM_NORMAL)) vp_A = 1;
  u8 k = 0;
  if (vp_SType == S_SACK) {
    // The bitmap reaches to the highest frame received, V(DR) - 1. V(R) = 5 and V(DR) = 9 give a
    // distance of 3 and so one octet.
    k = static_cast<u8>(Dist(a.v_VR, ll_Mod(a.v_VDR + 511u)) / 8 + 1);
    const u8 vl_Max = vl_I ? u8{LL_I_SACK_MAX} : u8{LL_S_SACK_MAX};
    if (k > vl_Max) k = vl_Max;
  }
  u8 al_Bitmap[LL_S_SACK_MAX] = {};
  // Bit j stands for frame V(R) + 1 + j, the same order ProcessAck reads. Frame V(R) itself has no
  // bit, as it is known to be missing.
  for (u16 j = 0; j < k * 8u; ++j)
    if (a.a_RcvIBufferPtr[ll_Mod(a.v_VR + 1u + j)] != nullptr) al_Bitmap[j / 8] |= static_cast<u8>(0x80 >> (j % 8));
  const u16 nr = a.v_VR;
  const u8 vl_PduType = vp_SType == S_ACK || vp_SType == S_SACK ? 0 : 1;
  if (vl_I) {
    t_ll_SndIBuffer& s = a.a_SndIBufferPtr[vp_NS];
    t_ll_DataReq* r = Req(s);
    u8* b = r->p_FramePtr;
    const u8 vl_Header = static_cast<u8>(vp_SType == S_SACK ? k + 5 : 4);
    // The header is built backwards from the information, which keeps its place when a repetition
    // has a header of another length.
    const u8 vl_Offset = static_cast<u8>(LLC_I_INFO_OFFSET - vl_Header);
    u8* f = b + vl_Offset;
    f[0] = llc01_Address(0, c.v_SAPIValue);
    // N(S) and N(R) have 9 bits each and are split over the octets. N(S) = 300, N(R) = 70 and A =
    // 0 give 0x12, 0xC1 and 0x18 plus the S bits.
    f[1] = static_cast<u8>((vp_A & 1) << 6 | (vp_NS >> 4 & 0x1F));
    f[2] = static_cast<u8>((vp_NS & 0x0F) << 4 | (nr >> 6 & 7));
    f[3] = static_cast<u8>((nr & 0x3F) << 2 | vp_SType);
    if (vp_SType == S_SACK) {
      // The number of bitmap octets is stored less one.
      f[4] = static_cast<u8>(k - 1);
      std::memcpy(f + 5, al_Bitmap, k);
    }
    const u16 n = static_cast<u16>(vl_Header + s.v_L3PDULgth + LLC_FCS_LGTH);
    t_dsp_LLCParam sl_Param{};
    llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, static_cast<u16>(n - LLC_FCS_LGTH), 0, n,
                        v_llm_CipherIFrame != 0, LLC_KIND_I, ll_Param(c, LLC_XID_IOV_I), 1, vl_Header, vp_NS,
                        UpOc(a, vp_NS));
    // This changes the information in the buffer if ciphering is on, which is why Repeat calls
    // DecipherBack first.
    llc03_06Treat(&sl_Param);
    llc01_01WriteHead(b, 0, n, vl_Offset);
    RtkLinkMemory(b);  // RLC's release leaves it in the slot
    auto* q = rtk_NewMsg<t_rlu_GrrDataReq>();
    if (q == nullptr) {
      // Only the extra link is given back; the slot keeps the frame for a repetition.
      RtkReleaseMemory(b);
      return;
    }
    q->p_LlcFramePtr = rtk_PtrToU32(b);
    q->v_PduLength = n;
    q->v_Sapi = c.v_SAPIValue;
    q->v_RadioPriority = r->v_RadioPriority;
    q->v_PeakThPut = r->v_PeakThPut;
    q->v_EstabCause = RLU_CAUSE_USER_DATA;
    q->v_LlPduType = vl_PduType;
    for (u8 i = 0; i < 3; ++i) q->v_FrameTrace[i] = f[i];
    if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, PROCESS_RLU), GRR_DATA_REQ, &q->s_Header) != RTK_OK) {
      RtkReleaseMemory(q);
      RtkReleaseMemory(b);
    }
    return;
  }
  const u16 n = static_cast<u16>(3 + k + LLC_FCS_LGTH);
  u8* b = nullptr;
  u8* f = ll00_11NewOwnFrame(n, &b);
  if (f == nullptr) return;
  f[0] = llc01_Address(0, c.v_SAPIValue);
  f[1] = static_cast<u8>(0x80 | (vp_A & 1) << 5 | (nr >> 6 & 7));
  f[2] = static_cast<u8>((nr & 0x3F) << 2 | vp_SType);
  if (k != 0) std::memcpy(f + 3, al_Bitmap, k);
  t_dsp_LLCParam sl_Param{};
  // S frames are not ciphered, so number, counter and IOV are passed as 0.
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, static_cast<u16>(n - LLC_FCS_LGTH), 0, n, false, LLC_KIND_OTHER,
                      0, 1, 0, 0, 0);
  llc03_06Treat(&sl_Param);
  ll00_10SendFrame(c, b, n, GRR_DATA_REQ, vl_PduType);
}

void ll04_14StartWait(t_ll& c) {
  if (lint04_02IsSimMode(LINT_SIM_NORMAL)) ll00_05StartTimer(c, LL_WAIT_SNPDU_EXP);
}

void ll04_24TransmitStoredIFrame(t_ll& c) {
  t_ll_AckMode& a = *c.p_AckMode;
  if (c.v_Suspend || !c.v_RemoteReceiverReady) return;
  while (a.v_VS != a.v_VD) {
    t_ll_SndIBuffer& s = a.a_SndIBufferPtr[a.v_VS];
    // The window or the peer's buffer is full; the frame stays in its slot until an
    // acknowledgement calls this again.
    if (ll04_22AckRequested(c, a.v_VS, s.v_L3PDULgth)) return;
    s.v_State = LL_UP_I_SEND;
    a.v_UpBufferSize += s.v_L3PDULgth;
    const u16 vl_Next = ll_Mod(a.v_VS + 1u);
    // Looks one frame ahead, with the present one already counted in the buffer size. With V(A) =
    // 0 and k(U) = 2, frame 0 goes without the A bit and frame 1 with it, since frame 2 could not
    // follow.
    const bool vl_Ask = ll04_22AckRequested(c, vl_Next, LengthAt(c, vl_Next));
    if (vl_Ask)
      ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
    else
      ll04_14StartWait(c);
    ll04_03TransmitXX_XXI(c, a.v_VS, vl_Ask ? 1 : 0, ll04_02TransmitIorS(c, true));
    // Moved only after the frame is sent, because UpOc compares N(S) with V(S). Frame 511 thus
    // uses the counter from before it rises by 512.
    a.v_VS = vl_Next;
    if (a.v_VS == 0) a.v_OC_I_Up += 512;
    if (vl_Ask) return;
  }
}

const t_OperationDescriptor* ll04_05DataReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_MsgHeader) + offsetof(t_ll_DataReq, v_FrameTrace)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(4, 5, 1));
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_ll_DataReq*>(m + 1);
  if (c.p_AckMode == nullptr) {
    llc01_06ReleaseFrame(r->p_FramePtr);
    return nullptr;
  }
  t_ll_AckMode& a = *c.p_AckMode;
  // A PDU longer than N201-I, or a store with no free slot left.
  if (r->p_FramePtr == nullptr || r->v_L3PDULgth > ll_Param(c, LLC_XID_N201_I) ||
      Dist(a.v_VA, a.v_VD) >= LL_NB_SLOTS - 1 || a.a_SndIBufferPtr[a.v_VD].p_DataReq != nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(4, 5, 2));
    llc01_06ReleaseFrame(r->p_FramePtr);
    return nullptr;
  }
  // The message stays with the slot beyond this handler; ReleaseSlot gives it back.
  RtkLinkMemory(m);
  t_ll_SndIBuffer& s = a.a_SndIBufferPtr[a.v_VD];
  s.p_DataReq = m;
  s.v_L3PDULgth = r->v_L3PDULgth;
  s.v_State = LL_UP_I_READY_TO_SEND;
  s.v_RetransmissionCounter = 0;
  a.v_VD = ll_Mod(a.v_VD + 1u);
  // Sends at once if the window allows, otherwise the frame waits in its slot.
  ll04_24TransmitStoredIFrame(c);
  return nullptr;
}

const t_OperationDescriptor* ll04_06T201Exp(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  if (c.p_AckMode == nullptr) return nullptr;
  t_ll_AckMode& a = *c.p_AckMode;
  a.s_T201Timer.v_Pending = false;
  // With a busy peer T201 guards no frame but paces the polling: each expiry sends an S frame with
  // the A bit, until N200 is exceeded.
  if (!c.v_RemoteReceiverReady) {
    if (++a.s_T201Timer.v_RetransmissionCounter > ll_Param(c, LLC_XID_N200)) return ll03_16Reestablish(c);
    // Kept across the restart of the timer, so that the count towards N200 goes on.
    const u8 vl_Counter = a.s_T201Timer.v_RetransmissionCounter;
    ll04_03TransmitXX_XXI(c, LL_NO_FRAME, 1, ll04_02TransmitIorS(c, false));
    // The peer stays polled while it is busy, so N200 can end it.
    ll00_05StartTimer(c, LL_T201_EXP);
    a.s_T201Timer.v_RetransmissionCounter = vl_Counter;
    return nullptr;
  }
  const u16 w = a.v_FrameWaitingAck;
  if (w == LL_NO_FRAME) return nullptr;
  t_ll_SndIBuffer& s = a.a_SndIBufferPtr[w];
  if (s.v_State != LL_UP_I_WAIT) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(4, 6, 1));
    return nullptr;
  }
  // The guarded frame is repeated with the A bit, and T201 starts again when RLC has sent it.
  if (!Repeat(c, w, 1)) return ll03_16Reestablish(c);
  return nullptr;
}

const t_OperationDescriptor* ll04_07WaitSnpduExp(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  if (c.p_AckMode == nullptr) return nullptr;
  c.p_AckMode->s_WaitSNPDUTimer.v_Pending = false;
  ll04_03TransmitXX_XXI(c, LL_NO_FRAME, 1, ll04_02TransmitIorS(c, false));
  return nullptr;
}

const t_OperationDescriptor* ll04_08IorS(t_ll& c, t_MsgHeader* m, u8* f, u16 n, const t_llc_FrameDesc& d) {
  t_ll_AckMode& a = *c.p_AckMode;
  u8* b = rtk_U32ToPtr<u8>(reinterpret_cast<t_rld_GrrDataInd*>(m)->p_LlcFramePtr);
  const bool vl_I = (d.v_Type & 1) == 0;
  const u8 vl_SType = static_cast<u8>(d.v_Type / 2);
  u8 vl_Header = 0;
  if (vl_I) {
    vl_Header = static_cast<u8>(1 + d.v_ControlLgth + d.v_BitmapLgth);
    u32 vl_FrameOc = 0, vl_StoredOc = 0;
    llc03_02DownlinkOcI(d.v_NS, a.v_VR, static_cast<u16>(ll_Param(c, LLC_XID_KD)), a.v_OC_I_Dn, &vl_FrameOc,
                        &vl_StoredOc);
    const u8 vl_Index = v_llm_TLLIIndex & 1;
    t_dsp_LLCParam sl_Param{};
    llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, static_cast<u16>(n - LLC_FCS_LGTH), 1, n,
                        a_llm_TLLIContext[vl_Index].v_CipheringAlgo != LL_NO_ALGO, LLC_KIND_I,
                        ll_Param(c, LLC_XID_IOV_I), vl_Index, vl_Header, d.v_NS, vl_FrameOc);
    if (!llc03_06Treat(&sl_Param)) {
      dmm0_5ReleaseMemory(b);
      return nullptr;
    }
    // Stored only after the frame has passed the check, so a damaged N(S) cannot shift the
    // counter.
    a.v_OC_I_Dn = vl_StoredOc;
  } else if (!ll00_16FcsRight(c, f, n)) {
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  // IHandler may hand on or release the buffer before ProcessAck reads the bitmap, so a copy is
  // taken first.
  u8 al_Bitmap[LL_S_SACK_MAX] = {};
  const u8 k = d.v_BitmapLgth > LL_S_SACK_MAX ? u8{LL_S_SACK_MAX} : d.v_BitmapLgth;
  if (k != 0) std::memcpy(al_Bitmap, f + d.v_BitmapOffset, k);
  if (vl_SType != S_RNR) {
    if (!c.v_RemoteReceiverReady) {
      c.v_RemoteReceiverReady = true;
      ll00_06StopTimer(c, LL_T201_EXP);
      // T201 was polling the busy peer until now. Without a guarded frame, sending or waiting
      // resumes; with one, T201 starts anew for it.
      if (a.v_FrameWaitingAck == LL_NO_FRAME) {
        if (a.v_VS == a.v_VD)
          ll04_14StartWait(c);
        else
          ll04_24TransmitStoredIFrame(c);
      } else {
        StartT201OrFreeze(c);
      }
    }
  } else {
    c.v_RemoteReceiverReady = false;
    ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
    ll00_06StopTimer(c, LL_T201_EXP);
    // T201 now paces the polling, and its count begins again with each RNR.
    StartT201OrFreeze(c);
    a.s_T201Timer.v_RetransmissionCounter = 0;
  }
  u8 vl_A = d.v_A;
  // Done before the acknowledgement is processed, so that frames sent from there already carry the
  // new V(R).
  if (vl_I) IHandler(c, m, b, d, vl_Header, n, &vl_A);
  // N(R) within V(A) .. V(S); any other is ignored.
  if (Dist(a.v_VA, d.v_NR) <= Dist(a.v_VA, a.v_VS) && ProcessAck(c, d.v_NR, vl_SType, al_Bitmap, k)) {
    if (!vl_I) dmm0_5ReleaseMemory(b);
    return ll03_16Reestablish(c);
  }
  if (vl_A) ll04_03TransmitXX_XXI(c, LL_NO_FRAME, 0, ll04_02TransmitIorS(c, false));
  if (!vl_I) dmm0_5ReleaseMemory(b);
  return nullptr;
}

void ll04_09Suspend(t_ll& c) {
  t_ll_AckMode& a = *c.p_AckMode;
  ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
  if (a.s_T201Timer.v_Pending) {
    // The count of repetitions must outlast the stop.
    const u8 vl_Counter = a.s_T201Timer.v_RetransmissionCounter;
    ll00_06StopTimer(c, LL_T201_EXP);
    a.s_T201Timer.v_RetransmissionCounter = vl_Counter;
    a.v_T201Frozen = true;
  }
}

// The caller has to clear v_Suspend first, or the stored frames would not be sent.
void ll04_11Resume(t_ll& c) {
  t_ll_AckMode& a = *c.p_AckMode;
  if (a.v_T201Frozen) {
    a.v_T201Frozen = false;
    ll00_05StartTimer(c, LL_T201_EXP);
  }
  if (a.v_VS == a.v_VD)
    ll04_14StartWait(c);
  else
    ll04_24TransmitStoredIFrame(c);
}

void ll04_12LocalReceiver(t_ll& c) {
  ll04_03TransmitXX_XXI(c, LL_NO_FRAME, 0, c.v_LocalReceiverReady ? S_RR : S_RNR);
}

// Called when RLC has finished with a frame. Timers start here and not at the request, so that
// time spent queueing does not count. Returns false for UI frames and true for the rest.
bool ll04_13Completion(t_ll& c, const u8* f) {
  const u8 c1 = f[1];
  t_ll_AckMode* a = c.p_AckMode;
  if ((c1 & 0x80) == 0) {  // I
    if (a == nullptr) return true;
    const u16 ns = static_cast<u16>((c1 & 0x1F) << 4 | f[2] >> 4);
    t_ll_SndIBuffer& s = a->a_SndIBufferPtr[ns];
    // A slot in another state no longer waits for this transmission, for example when the frame
    // has been acknowledged meanwhile.
    if (s.v_State == LL_UP_I_READY_TO_SEND || s.v_State == LL_UP_I_SEND) {
      if (c1 & 0x40) {
        a->v_FrameWaitingAck = ns;
        StartT201OrFreeze(c);
      }
      s.v_State = LL_UP_I_WAIT;
    }
    return true;
  }
  if ((c1 & 0xC0) == 0x80) {  // S
    // With a busy peer T201 is already in use for the polling and is left alone.
    if (a == nullptr || !(c1 & 0x20) || !c.v_RemoteReceiverReady) return true;
    // Goes back from V(S) - 1 to V(A) and lets T201 guard the latest frame that still waits for an
    // acknowledgement.
    for (u16 p = a->v_VS; p != a->v_VA;) {
      p = ll_Mod(p + 511u);
      if (a->a_SndIBufferPtr[p].v_State == LL_UP_I_WAIT) {
        a->v_FrameWaitingAck = p;
        StartT201OrFreeze(c);
        break;
      }
    }
    return true;
  }
  if ((c1 & 0xE0) == 0xC0) return false;  // UI
  const u8 vl_M = c1 & 0x0F;
  const bool vl_Command = (f[0] & LLC_CR) == 0;
  if (vl_M == LLC_M_SABM && vl_Command) {
    // The state is tested so that the late report of a SABM given up meanwhile starts no T200.
    if (c.v_SABMCmdState == LL_SABM_SEND) {
      c.v_SABMCmdState = LL_SABM_WAIT;
      ll00_05StartTimer(c, LL_T200_EXP);
    }
  } else if (vl_M == LLC_M_XID && vl_Command) {
    if (c.v_XIDCmdState == LL_XID_SEND) {
      c.v_XIDCmdState = LL_XID_WAIT;
      ll00_05StartTimer(c, LL_T200_EXP);
    }
  } else if (vl_M == LLC_M_XID) {
    if (c.v_XIDRspState == LL_XID_RSP_SEND) c.v_XIDRspState = LL_XID_RSP_IDLE;
  }
  return true;
}

bool ll01_16DataCnf(u8* pp_FrameBuffer) {
  if (pp_FrameBuffer == nullptr) return true;
  // The offset in the head leads to the LLC frame, whose first octet gives the SAPI and with it
  // the entity.
  const u8* f = pp_FrameBuffer + pp_FrameBuffer[LLC_HEAD_OFFSET];
  const u8 i = ll_InstanceOf(f[0] & 0x0F);
  if (i == LL_NB_ENTITIES || a_ll_Context[i].v_SAPIValue == 0) return true;
  return ll04_13Completion(a_ll_Context[i], f);
}
