// RLC uplink: Packet Uplink Ack/Nack (decoding, contention resolution, final
// acknowledgement, window) and the resources asked of MAC during a TBF.
#include <cstring>

#include "din3gd.h"
#include "rlu0int.h"

// Turns the network's answers into window movement and into requests for more resources. An
// incoming message is decoded into a record, contention is settled first, then a final
// acknowledgement or a change of coding scheme is applied, and only then is the bitmap used. What
// follows depends on whether blocks waiting in layer 1 must be cleared: if so, sending pauses and
// the next state is remembered, otherwise blocks go out at once. The grant kept here falls as
// blocks are confirmed and is compared with the octets needed to decide on a request.
t_rlu_ResourceMngt s_rlu_ResourceMngt;

namespace {

// Position and size travel together, so a run of fields can be read in sequence and the overrun
// tested once at the end.
struct Reader {
  const u8* p;
  u32 size;
  u32 off;
  u32 Get(u32 n) { return lint03_01Get1to32Bits(p, size, &off, n); }
  bool Bit() { return Get(1) != 0; }
  bool Over() const { return lint03_06Overrun(off, size); }
};

u8 Seq(s32 v) { return static_cast<u8>(v & (RLU_SNS - 1)); }
u8 Ring(s32 v) { return static_cast<u8>(((v % RLU_RING) + RLU_RING) % RLU_RING); }

bool HasL1sBlocks() { return v_rlu_NbBlocksInL1s != 0; }

// More urgent: lower radio priority number, or equal and higher peak throughput.
bool MoreUrgent(u8 p1, u8 t1, u8 p2, u8 t2) { return p1 < p2 || (p1 == p2 && t1 > t2); }

}  // namespace

// Three blocks take 13 frames, hence the extra vp_K / 3: from frame 0, vp_K 0 gives 5 and vp_K 3
// gives 18. A frame number of 0xFFFF yields vp_K itself.
u16 rlu26_RelativeStart(u16 vp_Frame, u16 vp_K) {
  if (vp_Frame == 0xFFFF) return vp_K;
  const u32 t = u32{vp_Frame} + 4u * vp_K + vp_K / 3;
  u32 r;
  if (vp_K % 3 == 2) {
    r = t + 5;
  } else {
    // Starts one frame earlier when that falls on a multiple of 13: frame 9 with vp_K 0 gives 13,
    // not 14.
    r = (t + 4) % 13 == 0 ? t + 4 : t + 5;
  }
  return static_cast<u16>(r % L1_FN_MOD);
}

u16 rlu26_06DecodeStartingTime(const u8* pp_Msg, u32 vp_Size, u32* pp_Offset, u16 vp_Frame) {
  Reader r{pp_Msg, vp_Size, *pp_Offset};
  u16 v;
  if (r.Bit()) {
    v = rlu26_RelativeStart(vp_Frame, static_cast<u16>(r.Get(13)));
  } else {
    const u32 t1 = r.Get(5), t3 = r.Get(6), t2 = r.Get(5);
    // Finds the frame from its remainders modulo 26 and 51. With t1 0, t3 10 and t2 20, d is 16
    // and the frame 51 * 16 + 10 = 826, which leaves 20 modulo 26 and 10 modulo 51. Adding 26
    // keeps the difference from going negative.
    const u32 d = (t3 + 26 - t2 % 26) % 26;
    v = static_cast<u16>((51 * d + t3 + 1326 * t1) % L1_FN_MOD);
  }
  *pp_Offset = r.off;
  return v;
}

// Returns 1 only if the fields read lie inside the message. On 0 the output may be partly filled
// and must not be used.
u8 rlu26_01DecodePacketUplinkAckNack(const u8* pp_Msg, u8 vp_Length, u16 vp_Frame, t_rlu_PacketUplinkAckNack* pp_Out) {
  if (pp_Msg == nullptr || vp_Length < 2) return 0;
  t_rlu_PacketUplinkAckNack& o = *pp_Out;
  // Absent fields keep all bits set; the presence flags must then be cleared, as callers rely on
  // them.
  std::memset(&o, 0xFF, sizeof o);
  o.v_ContResolPresent = o.v_TimingAdvPresent = o.v_FixedAllocParamPresent = false;
  o.s_FixedAllocParams.v_RepeatAllocPresent = o.s_FixedAllocParams.v_TimeslotAllocPresent = false;
  Reader r{pp_Msg, vp_Length, 8};
  if (r.Get(2) != 0) return 0;
  o.v_UplinkTfi = static_cast<u8>(r.Get(5));
  if (r.Bit()) return 0;  // message escape
  o.v_ChannelCodingCommand = static_cast<u8>(r.Get(2));
  o.v_FinalAckIndication = static_cast<u8>(r.Get(1));
  o.v_StartingSequenceNumber = static_cast<u8>(r.Get(7));
  for (u8& b : o.a_ReceivedBlockBitmap) b = static_cast<u8>(r.Get(8));
  if (r.Over()) return 0;  // the mandatory part runs past the message
  if (r.Bit()) {
    o.v_ContentionResolutionTlli = r.Get(32);
    o.v_ContResolPresent = true;
  }
  if (r.Bit()) {
    o.v_TimingAdvPresent = true;
    if (r.Bit()) o.s_TimingAdvance.v_TimingAdvValue = static_cast<u8>(r.Get(6));
    if (r.Bit()) {
      o.s_TimingAdvance.v_UplinkTAIndex = static_cast<u8>(r.Get(4));
      o.s_TimingAdvance.v_UplinkTATimeslotNumber = static_cast<u8>(r.Get(3));
    }
  }
  if (r.Bit()) {
    o.v_Alpha = static_cast<u8>(r.Get(4));
    for (u8& g : o.a_Gamma)
      if (r.Bit()) g = static_cast<u8>(r.Get(5));
  }
  if (r.Bit()) r.off += r.Get(6);  // extension bits
  if (!r.Over() && r.Bit()) {
    t_rlu_FixedAllocParams& f = o.s_FixedAllocParams;
    o.v_FixedAllocParamPresent = true;
    f.v_FinalAllocation = static_cast<u8>(r.Get(1));
    if (r.Bit()) {
      f.v_TbfStartingTime = rlu26_06DecodeStartingTime(r.p, r.size, &r.off, vp_Frame);
      if (r.Bit()) {
        f.v_TimeslotAllocPresent = true;
        f.v_TimeSlotAlloc = static_cast<u8>(r.Get(8));
      }
      t_mac_UplinkFixedAllocForL1& a = f.s_UplinkFixedAllocForL1;
      std::memset(a.a_AllocBitmap, 0, sizeof a.a_AllocBitmap);
      a.v_DwCtrlTimeslot = 255;
      r.Get(1);
      u32 n;
      // Without an explicit length, the bitmap takes the rest of the message: 23 octets are 184
      // bits, so at bit 150 there are 34 left, within the cap of 64.
      if (r.Bit()) {
        const u32 vl_Bits = u32{vp_Length} * 8;
        n = r.off < vl_Bits ? vl_Bits - r.off : 0;
        if (n > 64) n = 64;
        a.v_BBP = 0;
      } else {
        a.v_BBP = static_cast<u8>(r.Get(1));
        n = r.Get(7);
      }
      // The length may exceed the array, so it is cut before the copy below writes to it.
      if (n > 8 * sizeof a.a_AllocBitmap) n = 8 * sizeof a.a_AllocBitmap;
      a.v_BitmapLength = static_cast<u8>(n);
      // Bits are stored from the top of each octet: bit 9 is mask 0x40 in octet 1.
      for (u32 i = 0; i < n; ++i)
        if (r.Bit()) a.a_AllocBitmap[i / 8] |= static_cast<u8>(0x80 >> (i % 8));
    } else {
      f.v_TsOverride = static_cast<u8>(r.Get(8));
      f.v_RepeatAllocPresent = true;
    }
  }
  return r.Over() ? 0 : 1;  // a field that ran past the message
}

// Without a message it reports the present state, and no transfer counts as settled; with one, a
// running transfer is required and an open contention needs the TLLI to match.
u8 rlu26_08TlliContentionSolved(const u8* pp_Message, u8 vp_Length) {
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (pp_Message == nullptr) return !Flag_TransferInProgress || !t.v_TlliContention;
  if (!Flag_TransferInProgress) return 0;
  if (!t.v_TlliContention) return 1;
  // Position of the contention flag after the fixed part: 8 + 2 + 5 + 1 + 2 + 1 + 7 + 64 = 90. A
  // change to the decoder's mandatory fields has to be repeated here.
  Reader r{pp_Message, vp_Length, 90};
  if (!r.Bit()) return 0;
  const u32 vl_Tlli = r.Get(32);
  return !r.Over() && vl_Tlli == t.v_Tlli;
}

// Tells whether layer 1 still holds a block that needs no further sending. Only the newest
// v_rlu_NbBlocksInL1s entries are looked at, as older ones have left layer 1.
u8 rlu26_09BlockAckedInL1sBuffer() {
  for (u8 k = 1; k <= v_rlu_NbBlocksInL1s && k <= RLU_BSN_RING; ++k) {
    const u8 bsn = a_rlu_BsnInL1SBuffer[(v_rlu_BsnInL1sBufferIndex + RLU_BSN_RING - k) % RLU_BSN_RING];
    if (a_rlu_Vb[bsn & (RLU_SNS - 1)] == RLU_VB_ACKED) return 1;
  }
  return 0;
}

// Applies a bitmap to the blocks between V(A) and V(S), then moves V(A) over the acknowledged run
// at its start. Returns 1 if a block was found missing and should be repeated.
u8 rlu21_31AcknowledgedRlcDataBlock(u16 vp_TdmaFrame, u8 vp_Ssn, const u8* ap_Bitmap) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  t_rlu_BlockBuffer& bb = s_rlu_BlockBuffer;
  if (t.v_TbfMode == RLU_MODE_UNACK) {
    // The bitmap is not used in this mode; the message only lifts the stall and raises v_N3102.
    t.v_WindowStall = false;
    const s32 n = s32{v_N3102} + t.v_PanInc;
    v_N3102 = static_cast<s16>(n > 32767 ? 32767 : n);
    return 0;
  }
  // Age in frames below which a missing block is not yet believed lost, because the network may
  // have written the bitmap before receiving it; v_BsCvMax 6 gives 20.
  const u32 vl_Threshold = t.v_BsCvMax > 1 ? 4u * t.v_BsCvMax - 4 : 0;
  const u8 vl_Out = Seq(m.v_VsBsn - m.v_VaBsn);
  u8 vl_Nack = 0;
  for (u8 i = 0; i < 64; ++i) {
    // The last bit of the bitmap stands for the block before vp_Ssn: with 20, i = 0 is BSN 19 in
    // octet 7 and i = 9 is BSN 10 in octet 6.
    const u8 bsn = Seq(vp_Ssn - 1 - i);
    // BSNs outside the window belong to no outstanding block, and their state must not change.
    if (Seq(bsn - m.v_VaBsn) >= vl_Out) continue;
    const bool vl_Ack = ap_Bitmap[7 - i / 8] >> (i % 8) & 1;
    if (vl_Ack) {
      // Final until V(A) passes: a later bitmap without this bit does not undo it.
      a_rlu_Vb[bsn] = RLU_VB_ACKED;
    } else if (a_rlu_Vb[bsn] != RLU_VB_ACKED) {
      const u32 vl_Age = (u32{vp_TdmaFrame} + L1_FN_MOD - a_rlu_SendBlockBuffer[bsn]) % L1_FN_MOD;
      if (vl_Age >= vl_Threshold) {
        a_rlu_Vb[bsn] = RLU_VB_NACK;
        vl_Nack = 1;
      } else {
        a_rlu_Vb[bsn] = RLU_VB_PENDING;
      }
    }
  }
  u8 a = 0;
  while (a < vl_Out && a_rlu_Vb[Seq(m.v_VaBsn + a)] == RLU_VB_ACKED) ++a;
  // With V(A) at 5 and blocks 5, 6 and 8 acknowledged, a is 2 and V(A) becomes 7; block 8 waits
  // for 7.
  if (a > 0) {
    const s32 n = s32{v_N3102} + t.v_PanInc;
    const s32 vl_Max = a_rlu_PanMaxConversion[t.v_PanMax & 7];
    v_N3102 = static_cast<s16>(t.v_PanInc == 0 ? v_N3102 : n > vl_Max ? vl_Max : n);
    // Has to precede the move of V(A), which bounds the search for finished frames.
    rlu21_35ReleaseLlcPointer(Ring(bb.v_VaIndex + a - 1));
    // The BSNs will be used again, and a leftover acknowledged state would make a new block look
    // received.
    for (u8 k = 0; k < a; ++k) a_rlu_Vb[Seq(m.v_VaBsn + k)] = RLU_VB_BUILT;
    m.v_VaBsn = Seq(m.v_VaBsn + a);
    bb.v_VaIndex = Ring(bb.v_VaIndex + a);
    if (Seq(m.v_VsBsn - m.v_VaBsn) < RLU_WS) t.v_WindowStall = false;
  }
  return vl_Nack;
}

// Works through one message in a fixed order; vl_Clear records that layer 1 is being emptied, so
// that it is asked only once and nothing new is sent meanwhile.
void rlu26_00AnalysePacketUplinkAckNack(const u8* pp_Message, u16 vp_Frame, u8 vp_Length) {
  if (!Flag_TransferInProgress) return;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (pp_Message == nullptr) {
    if (t.v_FinalAckReceived) rlu_SendWakeUp(RLU_WAKE_PRIORITY);
    return;
  }
  t_rlu_PacketUplinkAckNack d;
  if (rlu26_01DecodePacketUplinkAckNack(pp_Message, vp_Length, vp_Frame, &d) == 0) return;
  if (!s_rlu_ResourceMngt.v_DynamicAlloc) rlu_StopTimer(RLU_T3184);
  rlu_StopTimer(RLU_T3182);
  const t_rlu_FixedAllocParams& f = d.s_FixedAllocParams;
  const u8 vl_Info = !d.v_FixedAllocParamPresent ? 0 : f.v_RepeatAllocPresent ? 3 : f.v_TimeslotAllocPresent ? 2 : 1;
  bool vl_Resolved = false, vl_Clear = false, vl_Wake = false;
  if (t.v_TlliContention) {
    // The message does not settle the contention for this mobile, so neither its bitmap nor its
    // commands are applied.
    if (!d.v_ContResolPresent || d.v_ContentionResolutionTlli != t.v_Tlli) {
      rlu_SendWakeUp(RLU_WAKE_PRIORITY);
      return;
    }
    rlu_StopTimer(RLU_T3166);
    t.v_TlliContention = false;
    t.v_TlliContentionResolved = true;
    s_rlu_ResourceMngt.v_RequestOfResourcesAllowed = true;
    vl_Resolved = vl_Wake = true;
    if (HasL1sBlocks()) {
      vl_Clear = true;  // the blocks waiting there carry the TLLI
      rlu_ClearL1s();
    }
  }
  if (d.v_TimingAdvPresent || d.v_FixedAllocParamPresent || t.v_TlliContentionResolved)
    rlu_SendAckNackReq(d, vp_Frame, vl_Info, vl_Resolved ? 0 : 1);
  const bool vl_Final = d.v_FinalAckIndication == 1;
  t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  if (vl_Final) {
    if (HasL1sBlocks() && !vl_Clear) rlu_ClearL1s();
    t.v_FinalAckReceived = true;
    // Blocks handed to layer 1 count as sent.
    const u8 vl_Handed = Ring(s_rlu_BlockBuffer.v_VsSendIndex - s_rlu_BlockBuffer.v_VsIndex);
    // The modulus must equal RLU_ABS_MOD in the block code, or BSN and ring index would part.
    t.v_VsAbsoluteBsn = static_cast<u16>((t.v_VsAbsoluteBsn + vl_Handed) % 640);
    m.v_VsBsn = Seq(t.v_VsAbsoluteBsn);
    s_rlu_BlockBuffer.v_VsIndex = s_rlu_BlockBuffer.v_VsSendIndex;
    // Frames that ended in those blocks are confirmed now, once.
    if (vl_Handed != 0) rlu21_18AcknowledgeLlcFrames(Ring(s_rlu_BlockBuffer.v_VsIndex - 1), vl_Handed);
    rlu21_SegmInfoClear();
    if (t.v_TbfMode == RLU_MODE_UNACK) {
      m.v_VaBsn = m.v_VsBsn;
      s_rlu_BlockBuffer.v_VaIndex = s_rlu_BlockBuffer.v_VsIndex;
    }
    // A full bitmap ending at V(S) makes the ordinary routine below treat the outstanding blocks
    // as received, whatever the message listed.
    std::memset(d.a_ReceivedBlockBitmap, 0xFF, sizeof d.a_ReceivedBlockBitmap);
    d.v_StartingSequenceNumber = m.v_VsBsn;
  } else if (d.v_ChannelCodingCommand != t.v_DataCs) {
    // Blocks waiting in layer 1 were built for the old coding scheme.
    if (HasL1sBlocks()) {
      vl_Clear = true;
      rlu_ClearL1s();
    }
    t.v_DataCs = d.v_ChannelCodingCommand & 3;
    t.v_CsChange = true;
    vl_Wake = true;
  }
  // Kept from before the call, which may lift the stall; the change from stalled to open is what
  // matters below.
  const bool vl_WasStalled = t.v_WindowStall;
  const u8 vl_Nacked = rlu21_31AcknowledgedRlcDataBlock(vp_Frame, d.v_StartingSequenceNumber, d.a_ReceivedBlockBitmap);
  // What waits in layer 1 is then out of date: missing blocks or newly allowed ones should go
  // first, or a waiting block is already acknowledged.
  if (!vl_Final && ((vl_WasStalled && !t.v_WindowStall) || vl_Nacked || (t.v_LastBlockBuilt && rlu26_09BlockAckedInL1sBuffer()))) {
    if (HasL1sBlocks()) {
      if (!vl_Clear) rlu_ClearL1s();
      vl_Clear = vl_Wake = true;
    }
  }
  if (!vl_Clear && !vl_Final) {
    rlu18_20PrepareAndSendRlcDataBlocks(t.v_TlliContention ? 0 : 1);
    // In this mode the last block is repeated when everything built has been sent, up to
    // RLU_UNACK_LAST_MAX transmissions.
    if (t.v_TbfMode == RLU_MODE_UNACK && t.v_LastBlockBuilt &&
        s_rlu_BlockBuffer.v_VsSendIndex == s_rlu_BlockBuffer.v_VsBuildIndex) {
      t.v_ResentLastBlockUnackMode = true;
      if (v_rlu_NbLastBlockSentUnackMode < RLU_UNACK_LAST_MAX && !rlu18_L1sFull())
        rlu18_10SendUplinkRlcDataBlock(rlu18_IndexOfBsn(t.v_BsnOfLastBlock));
    }
  }
  // At least one octet is passed, because zero would raise a defence report.
  const u8 vl_Cv = rlu18_04ComputeCVvalue(rlu18_Payload(!t.v_TlliContention),
                                          s_rlu_ResourceMngt.v_NbOctetNeeded > 0 ? s_rlu_ResourceMngt.v_NbOctetNeeded : 1);
  const bool vl_Countdown = t.v_CountdownValue != 15 || vl_Cv != 15 || t.v_LastBlockBuilt;
  const t_OperationDescriptor* vl_Next = vl_Countdown ? s_rlu_CountdownProcedure : s_rlu_UplinkTransfer;
  // Resources can be asked for only outside the countdown.
  if (!t.v_TlliContention) s_rlu_ResourceMngt.v_RequestOfResourcesAllowed = !vl_Countdown;
  if (vl_Clear) {
    // The wait for the empty layer 1 comes first; the state chosen above is kept for afterwards.
    v_rlu_AckNackNextState = s_rlu_ClearL1sBuffer;
    v_rlu_ClearL1sPreviousState = vl_Next;
  } else {
    v_rlu_AckNackNextState = vl_Next;
  }
  if (vl_Wake && !vl_Final) rlu_SendWakeUp(RLU_WAKE_PRIORITY);
}

// ---- resources ----

void rlu24_ResetResources() {
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  r.v_NbOctetNeeded = 0;
  r.v_NbBlockAllowed = 0;
  r.v_NbOctetAllowed = r.v_NbOctetRequested = RLU_OCTETS_MAX;
  r.v_PriorityToRequest = r.v_PeakthputToRequest = 0;
  r.v_ResourcesToRequest = r.v_ResourcesRequested = r.v_RequestOfResourcesAllowed = false;
}

// An open-ended grant is not counted down; a limited one stops at 0.
void rlu24_01UpdateCurrentResources(u8 vp_Nb) {
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  if (!r.v_OpenEnded) r.v_NbBlockAllowed = r.v_NbBlockAllowed > vp_Nb ? static_cast<u16>(r.v_NbBlockAllowed - vp_Nb) : 0;
}

void rlu24_03SaveReceivedResources(const t_mac_RalUpTbfModifyCnfInd& rp_Body) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  t.v_DataCs = rp_Body.v_DataCs & 3;
  t.v_Tfi = rp_Body.v_UpTfi & 31;
  if (!r.v_DynamicAlloc) rlu_StopTimer(RLU_T3188);
  if (r.v_DynamicAlloc && !r.v_OpenEnded) {
    r.v_NbBlockAllowed = rtk_GetBe16(rp_Body.v_NbBlockGranted);
  } else {
    r.v_NbOctetAllowed = r.v_NbOctetRequested;
    // The octets requested become blocks, with one spare for the remainder: 1000 octets at 20 per
    // block give 51.
    r.v_NbBlockAllowed = r.v_OpenEnded ? RLU_BLOCKS_OPEN
                                       : static_cast<u16>(r.v_NbOctetAllowed / rlu18_Payload(!t.v_TlliContention) + 1);
  }
  rlu24_10ResourceActionOnTransfer(255);
}

// Compares the current and the next frame with what the TBF was granted, then asks at once, notes
// a request for later or does nothing.
void rlu24_10ResourceActionOnTransfer(u8 vp_Bsn) {
  t_rlu_ResourceMngt& r = s_rlu_ResourceMngt;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  const t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  if (cur.p_LlcFramePtr == nullptr) return;
  const u16 vl_CurFlags = rlu_Head(cur.p_LlcFramePtr)->v_Flags;
  const u8 cp = rlu_Priority(vl_CurFlags), ct = rlu_Peak(vl_CurFlags), cty = rlu_PduType(vl_CurFlags);
  u8* n = nullptr;
  u8 nm = 0, nq = 0;
  const bool vl_HasN = rlu18_17NextLlcFrame(&n, &nm, &nq);
  u8 np = RLU_NO_PRIORITY, nt = 0, nty = cty;
  if (vl_HasN) {
    const u16 fl = rlu_Head(n)->v_Flags;
    np = rlu_Priority(fl);
    nt = rlu_Peak(fl);
    nty = rlu_PduType(fl);
    // This TBF cannot carry a frame of the other mode, so nothing is asked on its behalf when that
    // frame is the more urgent.
    if (nm != t.v_TbfMode && MoreUrgent(np, nt, cp, ct)) return;
  }
  // One request at a time, whether sent or still noted.
  if (r.v_ResourcesRequested || r.v_ResourcesToRequest || !r.v_RequestOfResourcesAllowed) return;
  const bool vl_UseN = vl_HasN && nm == t.v_TbfMode;
  u8 qp = cp, qt = ct;
  if (vl_UseN && MoreUrgent(np, nt, cp, ct)) {
    qp = np;
    qt = nt;
  }
  const u8 vl_Type = vl_UseN ? nty : cty;
  // A rise in urgency is requested immediately, and the TBF record takes the new values at once,
  // so the same rise is not asked for twice.
  if (MoreUrgent(qp, qt, t.v_RadioPriority, t.v_PeakThPut)) {
    rlu_SendModifyReq(qp, qt, r.v_NbOctetNeeded, vl_Type);
    r.v_ResourcesRequested = true;
    r.v_PriorityToRequest = qp;
    r.v_PeakthputToRequest = qt;
    r.v_TypeToRequest = vl_Type;
    t.v_RadioPriority = qp;
    t.v_PeakThPut = qt;
    return;
  }
  if (MoreUrgent(t.v_RadioPriority, t.v_PeakThPut, cp, ct)) {
    const bool vl_FixedOpen = !r.v_DynamicAlloc && r.v_OpenEnded;
    const t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
    // The request to go lower may leave only once V(S) has reached vp_Bsn. With V(A) 10 and V(S)
    // 14, BSN 13 gives 4 >= 3 and is sent, while BSN 15 gives 4 >= 5 and is postponed.
    if (vl_FixedOpen && Seq(m.v_VsBsn - m.v_VaBsn) >= Seq(vp_Bsn - m.v_VaBsn)) {
      rlu_SendModifyReq(cp, ct, 0, vl_Type);
      r.v_ResourcesRequested = true;
      r.v_PriorityToRequest = cp;
      r.v_PeakthputToRequest = ct;
      r.v_TypeToRequest = vl_Type;
    } else {
      r.v_ResourcesToRequest = true;
      r.v_PriorityToRequest = cp;
      r.v_PeakthputToRequest = ct;
      r.v_BsnOfLastSendBlock = vp_Bsn;
      if (!vl_UseN) r.v_TypeToRequest = cty;
    }
    return;
  }
  if (!r.v_OpenEnded) {
    // Blocks already in layer 1 will use part of the grant: 10 allowed, 4 waiting and 20 octets
    // each leave room for 120, so 150 needed leads to a request.
    const s32 vl_Room = (s32{r.v_NbBlockAllowed} - v_rlu_NbBlocksInL1s) * (rlu18_22NbBytesCodingScheme(t.v_DataCs) - 2);
    if (vl_Room < r.v_NbOctetNeeded) {
      rlu_SendModifyReq(t.v_RadioPriority, t.v_PeakThPut, r.v_NbOctetNeeded, vl_Type);
      r.v_ResourcesRequested = true;
    }
  } else if (!r.v_DynamicAlloc) {
    rlu_SendModifyReq(t.v_RadioPriority, t.v_PeakThPut, 0, vl_Type);
    r.v_ResourcesRequested = true;
  }
}
