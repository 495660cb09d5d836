// RLC uplink: data blocks, countdown, sending to layer 1 and the
// confirmation of blocks sent.
#include <cstring>

#include "din3gd.h"
#include "rlu0int.h"
#include "trace.h"

// Cuts the current LLC frame into RLC blocks, hands them to layer 1 and follows them until they
// are reported sent. The blocks live in a ring in which V(A), V(S), the send index and the build
// index follow each other in that order. Building advances the last, handing over to layer 1 the
// third, and the report of transmission V(S); V(A) follows V(S) at once in unacknowledged mode and
// otherwise waits for the network. Sending prefers blocks reported missing, then new ones, then
// those still without an answer.
t_rlu_UplinkRlcDataBlock a_UplinkRlcDataBlock[RLU_RING];
t_rlu_BlockBuffer s_rlu_BlockBuffer;
t_rlu_BlockBufferMngt s_rlu_BlockBufferMngt;
// State of each block by BSN: built, pending, refused or acknowledged. Some tests compare with <=
// RLU_VB_PENDING, so the order of the values matters.
u8 a_rlu_Vb[RLU_SNS];
// TDMA frame in which each BSN was last sent; its age decides whether a missing acknowledgement is
// believed.
u16 a_rlu_SendBlockBuffer[RLU_SNS];
// BSNs in the order handed to layer 1; v_rlu_BsnInL1sBufferIndex is the next slot to write, so the
// newest entry lies just before it.
u8 a_rlu_BsnInL1SBuffer[RLU_BSN_RING];
u8 v_rlu_BsnInL1sBufferIndex, v_rlu_NbBlocksInL1s, v_rlu_NbLastBlockSentUnackMode;

namespace {

t_pack_tx_PDCH_req s_rlu_MpPackTxPdchReq;

// v_VsAbsoluteBsn runs modulo the least multiple of the ring and of the
// sequence space, so that both indexes derived from it stay continuous.
constexpr u16 RLU_ABS_MOD = 640;

// The % of a negative number is negative or zero in C++, hence the second step: -1 becomes
// RLU_RING - 1.
u8 Ring(s32 v) { return static_cast<u8>(((v % RLU_RING) + RLU_RING) % RLU_RING); }
// Masking needs RLU_SNS to be a power of two; it also wraps negative differences.
u8 Seq(s32 v) { return static_cast<u8>(v & (RLU_SNS - 1)); }

// Measured from the send index, not V(S), so blocks still waiting in layer 1 use up the window
// too.
bool Stalled() { return Ring(s_rlu_BlockBuffer.v_VsSendIndex - s_rlu_BlockBuffer.v_VaIndex) >= RLU_WS; }

// Header of the block, from the TBF record and the octets needed.
void FillRlcBlockHeaders(bool vp_Resolved, u8 vp_Bsn, t_rlu_UplinkRlcDataBlock& rp_B) {
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  const u8 b = rlu18_Payload(vp_Resolved);
  s16& n = s_rlu_ResourceMngt.v_NbOctetNeeded;
  if (n <= 0) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_HEADER_ZERO);
  const u8 cv = n <= 0 ? 0 : rlu18_04ComputeCVvalue(b, n);
  // Written for each block, so rebuilding after a rewind also withdraws an earlier last-block
  // mark.
  t.v_LastBlockBuilt = cv == 0;
  if (cv == 0) t.v_BsnOfLastBlock = vp_Bsn;
  rp_B.BlockCpt = vp_Bsn;
  rp_B.CodingScheme = vp_Resolved || t.v_TlliCs == 1 ? t.v_DataCs : 0;
  // The ring slot is reused, and an old pointer would make a frame look finished in this block.
  rp_B.p_LastBoundaryFrame = 0;
  // The countdown value sits above the stall and retry bits: value 15 with retry 1 gives 61. The
  // stall bit is left 0 here and set by SetStall on retransmission.
  rp_B.MacHeader = static_cast<u8>(cv << 2 | (t.v_RetryBit & 1));
  rp_B.RlcHeader1 = static_cast<u8>((t.v_Tfi & 31) << 1 | (vp_Resolved ? 0 : 1));
  // The low bit at 1 says that no length octet follows; InsertExtensionByte clears it if one is
  // added. BSN 20 gives 41.
  rp_B.RlcHeader2 = static_cast<u8>(vp_Bsn << 1 | 1);
  if (!vp_Resolved)
    for (u8 i = 0; i < 4; ++i) rp_B.RlcData[i] = static_cast<u8>(t.v_Tlli >> (24 - 8 * i));
}

// Copies what fits of the current frame to octet vp_Start: the octets copied.
u16 FillRlcPduWithLlcData(t_rlu_UplinkRlcDataBlock& rp_B, u8 vp_Start, u8 vp_End) {
  t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  const t_rlu_LlcFrameHeader* h = rlu_Head(cur.p_LlcFramePtr);
  // vp_End is itself a usable octet, hence the + 1.
  const u16 vl_Space = static_cast<u16>(vp_End - vp_Start + 1);
  const u16 vl_Left = h->v_Size > cur.v_DataIndex ? static_cast<u16>(h->v_Size - cur.v_DataIndex) : 0;
  u16 n = vl_Left < vl_Space ? vl_Left : vl_Space;
  s16& vl_Needed = s_rlu_ResourceMngt.v_NbOctetNeeded;
  // Example with 20 octets left, 20 free and 100 needed: 19 are copied and the count goes to 101,
  // then 82. The caller's extra length octet brings it to 81, exactly 19 fewer than before.
  if (vl_Left == vl_Space && (rp_B.MacHeader >> 2 & 15) != 0 && n > 0) {
    --n;  // the frame ends in the next block, behind a length indicator
    ++vl_Needed;
  }
  std::memcpy(rp_B.RlcData + vp_Start, cur.p_LlcFramePtr + h->v_Offset + cur.v_DataIndex, n);
  cur.v_DataIndex = static_cast<u16>(cur.v_DataIndex + n);
  vl_Needed = static_cast<s16>(vl_Needed - n);
  if (vl_Needed < 0) {
    vl_Needed = 0;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_COPY_NEG);
  }
  return n;
}

// Length octets stand together at the front, so the data after them, including a TLLI, moves up by
// one. The octet before the new one loses its end mark. vp_Start must still lie inside the block,
// as the last octet moves there.
void InsertExtensionByte(t_rlu_UplinkRlcDataBlock& rp_B, u8 k, u8 vp_Start, u8 vp_Li) {
  if (k == 0) {
    rp_B.RlcHeader2 &= 0xFE;
  } else {
    rp_B.RlcData[k - 1] &= 0xFE;
  }
  std::memmove(rp_B.RlcData + k + 1, rp_B.RlcData + k, vp_Start - k);
  // The length goes above the M and E bits, both set until a later step corrects them: 19 gives
  // 79.
  rp_B.RlcData[k] = static_cast<u8>(vp_Li << 2 | 2 | 1);
}

// Fills one ring slot from the current frame and as many following frames as fit. The octets
// needed must be up to date on entry, since the header's countdown value is computed from them
// before any data is copied.
void BuildRLCDataBlock(bool vp_Resolved, u8 vp_Index) {
  t_rlu_UplinkRlcDataBlock& b = a_UplinkRlcDataBlock[vp_Index];
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  const u8 vl_Cs = vp_Resolved || t.v_TlliCs == 1 ? t.v_DataCs : 0;
  u8 vl_Start = vp_Resolved ? 0 : 4;
  // Index of the last data octet: with B octets for the coding scheme, data takes 0 to B - 3, the
  // B - 2 octets that rlu18_Payload counts.
  const u8 vl_End = static_cast<u8>(rlu18_22NbBytesCodingScheme(vl_Cs) - 3);
  const u8 vl_Bsn = rlu18_BsnOfIndex(vp_Index);
  a_rlu_Vb[vl_Bsn] = RLU_VB_BUILT;
  FillRlcBlockHeaders(vp_Resolved, vl_Bsn, b);
  u8 k = 0, vl_Segments = 0;
  s16& vl_Needed = s_rlu_ResourceMngt.v_NbOctetNeeded;
  while (vl_Start <= vl_End && s_rlu_LlcCurrentFrame.p_LlcFramePtr != nullptr) {
    const u16 n = FillRlcPduWithLlcData(b, vl_Start, vl_End);
    vl_Start = static_cast<u8>(vl_Start + n);
    ++vl_Segments;
    // Space left after the copy means that this segment needs a length octet; a segment reaching
    // the end of the block has none.
    if (vl_Start <= vl_End) {
      InsertExtensionByte(b, k, vl_Start, static_cast<u8>(n));
      ++k;
      ++vl_Start;
      if (--vl_Needed < 0) {
        vl_Needed = 0;
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_LI_NEG);
      }
    }
    u8* f = s_rlu_LlcCurrentFrame.p_LlcFramePtr;
    if (s_rlu_LlcCurrentFrame.v_DataIndex >= rlu_Head(f)->v_Size) {
      // Only the last frame to end here is kept, which is enough because confirmation also covers
      // the frames sent before it. It is noted before the next call replaces the current frame.
      b.p_LastBoundaryFrame = rtk_PtrToU32(f);
      rlu18_15GoToNextLlcFrame();
    } else if (n == 0) {
      break;
    }
  }
  // When each segment has its own length octet, nothing follows the last one in this block, so its
  // M bit may have to be withdrawn.
  if (k != 0 && k == vl_Segments) {
    const t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
    if (cur.p_LlcFramePtr == nullptr || cur.v_DataIndex == 0) b.RlcData[k - 1] &= static_cast<u8>(~2);
    // One octet was held back for the next block: length 0 marks this, since the real end of the
    // frame is still to come.
    if (cur.p_LlcFramePtr != nullptr && rlu_Head(cur.p_LlcFramePtr)->v_Size - cur.v_DataIndex == 1)
      b.RlcData[k - 1] = 1;  // LI 0, M 0, E 1
  }
  if (vl_Start <= vl_End) std::memset(b.RlcData + vl_Start, 0x2B, vl_End - vl_Start + 1);
  if (vl_End + 1 < static_cast<u8>(sizeof b.RlcData)) b.RlcData[vl_End + 1] = 0;
}

// Each round either sends a block already built or builds one more, until neither is possible. The
// result is 1 when layer 1 is full.
u8 PrepareAndSendNewRlcDataBlocks(bool vp_Resolved) {
  t_rlu_BlockBuffer& bb = s_rlu_BlockBuffer;
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  u8 vl_Built = 0;
  bool vl_Exhausted = false;
  for (;;) {
    const u8 vl_NotSent = Ring(bb.v_VsBuildIndex - bb.v_VsSendIndex);
    const s32 vl_Free = s32{t.v_L1sBufferSize} - v_rlu_NbBlocksInL1s;
    // While contention is open, first transmissions stop at the N3104 limit.
    if (t.v_TlliContention) {
      // Blocks built but not confirmed count as well, since N3104 grows only on confirmation. With
      // v_BsCvMax 6, v_N3104 20 and 4 such blocks, 27 - 20 - 4 leaves 3.
      const s32 vl_Allow = 3 * s32{t.v_BsCvMax} + 9 - v_N3104 - Ring(bb.v_VsBuildIndex - bb.v_VsIndex);
      vl_Exhausted = vl_Allow <= 0;
    }
    const bool vl_MaySend = vl_NotSent != 0 && vl_Free > 0 && !t.v_WindowStall && !Stalled();
    // No more is built than layer 1 can take now, which keeps the blocks lost in a rewind few.
    const bool vl_MayBuild = s_rlu_LlcCurrentFrame.p_LlcFramePtr != nullptr && vl_NotSent < vl_Free &&
                             vl_Built < RLU_BATCH_NEW && !vl_Exhausted && Ring(bb.v_VsBuildIndex - bb.v_VaIndex) < RLU_WS;
    if (vl_MaySend) {
      rlu18_10SendUplinkRlcDataBlock(bb.v_VsSendIndex);
      bb.v_VsSendIndex = Ring(bb.v_VsSendIndex + 1);
    } else if (vl_MayBuild) {
      t_rlu_LlcSegmInfoBuffer& e = a_rlu_LlcSegmInfoBuffer[Ring(bb.v_VsBuildIndex - bb.v_VsIndex) % RLU_SEGM];
      // Saved before building, because BuildRLCDataBlock moves the position on and
      // rlu21_32L1sBufferEmpty must find the old one.
      e = {s_rlu_LlcCurrentFrame.p_LlcFramePtr, s_rlu_LlcCurrentFrame.v_DataIndex, s_rlu_ResourceMngt.v_NbOctetNeeded};
      BuildRLCDataBlock(vp_Resolved, bb.v_VsBuildIndex);
      bb.v_VsBuildIndex = Ring(bb.v_VsBuildIndex + 1);
      ++vl_Built;
    } else {
      break;
    }
  }
  if (rlu18_L1sFull()) return 1;
  // The batch limit, not a lack of room, ended the loop, so a wake-up carries on the work.
  if (vl_Built == RLU_BATCH_NEW && !vl_Exhausted) rlu_SendWakeUp(RLU_WAKE_SEND);
  return 0;
}

// The window may have closed or opened since the block was built, so the stall bit is refreshed
// before each retransmission.
void SetStall(u8 vp_Index) {
  u8& h = a_UplinkRlcDataBlock[vp_Index].MacHeader;
  h = static_cast<u8>(Stalled() ? h | 2 : h & ~2);
}

u8 ReSendUnackRlcDataBlocks() {
  t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  u8 vl_Sent = 0;
  for (u8 bsn = m.v_VaBsn; bsn != m.v_VsBsn; bsn = Seq(bsn + 1)) {
    if (rlu18_L1sFull()) return 1;
    if (a_rlu_Vb[bsn] != RLU_VB_NACK) continue;
    const u8 i = rlu18_IndexOfBsn(bsn);
    SetStall(i);
    rlu18_10SendUplinkRlcDataBlock(i);
    // No longer refused, so the next pass does not send it again; the round over pending blocks
    // restarts at V(A).
    a_rlu_Vb[bsn] = RLU_VB_PENDING;
    m.v_PendingAckBsn = m.v_VaBsn;
    if (++vl_Sent == RLU_BATCH_RESEND && !rlu18_L1sFull()) {
      rlu_SendWakeUp(RLU_WAKE_SEND);
      return 0;
    }
  }
  return rlu18_L1sFull() ? 1 : 0;
}

// Goes round the unacknowledged blocks, resuming where the previous call stopped so that each gets
// its turn. A result of 1 means that there was something to repeat.
u8 ReSendPendingAckRlcDataBlocks() {
  t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  // Only blocks already handed to layer 1 are sent again.
  const u8 vl_End = t.v_LastBlockBuilt ? rlu18_BsnOfIndex(s_rlu_BlockBuffer.v_VsSendIndex) : m.v_VsBsn;
  const u8 vl_Span = Seq(vl_End - m.v_VaBsn);
  if (vl_Span == 0) return 0;
  bool vl_Any = false;
  for (u8 k = 0; k < vl_Span && !vl_Any; ++k) vl_Any = a_rlu_Vb[Seq(m.v_VaBsn + k)] <= RLU_VB_PENDING;
  if (!vl_Any) return 0;
  // V(A) may have passed the saved position; a BSN outside the span restarts at V(A).
  u8 bsn = Seq(m.v_PendingAckBsn - m.v_VaBsn) < vl_Span ? m.v_PendingAckBsn : m.v_VaBsn;
  u8 vl_Sent = 0;
  for (u8 vl_Steps = 0; !rlu18_L1sFull(); ++vl_Steps) {
    if (a_rlu_Vb[bsn] <= RLU_VB_PENDING) {
      const u8 i = rlu18_IndexOfBsn(bsn);
      SetStall(i);
      rlu18_10SendUplinkRlcDataBlock(i);
      ++vl_Sent;
    }
    bsn = Seq(bsn + 1);
    if (bsn == vl_End) bsn = m.v_VaBsn;
    if (vl_Sent == RLU_BATCH_RESEND || vl_Steps > RLU_SNS) {
      if (!rlu18_L1sFull() && !t.v_LastBlockBuilt) rlu_SendWakeUp(RLU_WAKE_SEND);
      break;
    }
  }
  m.v_PendingAckBsn = bsn;
  return 1;
}

}  // namespace

// Blocks remaining after this one, divided by the timeslots and rounded up; above v_BsCvMax the
// answer is 15. With 20 octets per block and 2 slots, 100 octets leave 4 blocks and give 2, while
// 101 leave 5 and give 3.
u8 rlu18_04ComputeCVvalue(s32 vp_NbOctetsInOneBlock, s32 vp_NbOctetLeftToBuild) {
  s32 vl_Nts = s_rlu_ResourceMngt.v_TimeslotAlloc;
  if (vp_NbOctetLeftToBuild <= 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_CV_N);
    return 0;
  }
  if (vp_NbOctetsInOneBlock <= 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_CV_B);
    return 15;
  }
  if (vl_Nts == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_CV_NTS);
    vl_Nts = 1;
  }
  const s32 q = vp_NbOctetLeftToBuild / vp_NbOctetsInOneBlock, r = vp_NbOctetLeftToBuild % vp_NbOctetsInOneBlock;
  const s32 x = r != 0 ? q : q - 1;
  const s32 cv = (x + vl_Nts - 1) / vl_Nts;
  return cv > s_rlu_TbfMngt.v_BsCvMax ? 15 : static_cast<u8>(cv);
}

// Data octets of one block; an unresolved contention costs four more for the TLLI.
u8 rlu18_Payload(bool vp_Resolved) {
  const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (vp_Resolved) return static_cast<u8>(rlu18_22NbBytesCodingScheme(t.v_DataCs) - 2);
  return static_cast<u8>(rlu18_22NbBytesCodingScheme(t.v_TlliCs == 1 ? t.v_DataCs : 0) - 6);
}

// Ring position and BSN keep the same distance from V(A): with V(A) at BSN 5 in slot 10, slot 13
// holds BSN 8. Both values of V(A) must therefore move together.
u8 rlu18_BsnOfIndex(u8 vp_Index) {
  return Seq(s_rlu_BlockBufferMngt.v_VaBsn + Ring(vp_Index - s_rlu_BlockBuffer.v_VaIndex));
}
u8 rlu18_IndexOfBsn(u8 vp_Bsn) {
  const u8 d = Seq(vp_Bsn - s_rlu_BlockBufferMngt.v_VaBsn);
  // A block behind V(A) (the last block of an unacknowledged TBF) lies before it in the ring.
  return d < RLU_WS ? Ring(s_rlu_BlockBuffer.v_VaIndex + d) : Ring(s_rlu_BlockBuffer.v_VaIndex - (RLU_SNS - d));
}

// Index and BSN both restart at 0. v_VsAbsoluteBsn lies in the TBF record and has to restart with
// them, as V(S) is later derived from it.
void rlu18_ResetBlocks() {
  s_rlu_BlockBuffer = {};
  s_rlu_BlockBufferMngt = {};
  std::memset(a_rlu_Vb, 0, sizeof a_rlu_Vb);
  v_rlu_NbBlocksInL1s = 0;
  v_rlu_NbLastBlockSentUnackMode = 0;
  v_rlu_BsnInL1sBufferIndex = 0;
}

// Six blocks per timeslot, so 2 slots ask for 12 before the bounds apply. The slot count is also
// kept for the countdown value and for dating sent blocks.
void rlu18_SetL1sBufferSize(u8 vp_Timeslots) {
  u32 n = 6u * vp_Timeslots;
  // Layer 1's data queue and the ring of BSNs handed to it bound it too;
  // the queue keeps one record for the clear request, which takes its
  // place behind the blocks (a full queue refuses it).
  if (n > RLU_L1_QUEUE - 1) n = RLU_L1_QUEUE - 1;
  if (n > RLU_BSN_RING) n = RLU_BSN_RING;
  s_rlu_TbfMngt.v_L1sBufferSize = static_cast<u8>(n);
  s_rlu_ResourceMngt.v_TimeslotAlloc = vp_Timeslots;
}

bool rlu18_L1sFull() { return v_rlu_NbBlocksInL1s >= s_rlu_TbfMngt.v_L1sBufferSize; }

namespace {

// Trace records 91 (the block from its MAC header) to 100, one field each.
enum : u8 { RLU_TRACE_BLOCK = 91 };

void TraceBlock(t_rlu_UplinkRlcDataBlock& b) {
  // Reads on from the MAC header through both RLC headers into the data, so these members must
  // stay adjacent in the record.
  tra1_2TraceApplOutput(PROCESS_RLU, 0, RLU_TRACE_BLOCK, nullptr, static_cast<s16>(3 + sizeof b.RlcData), &b.MacHeader);
  u8 al_Field[] = {b.CodingScheme,
                   static_cast<u8>(b.MacHeader >> 6),
                   static_cast<u8>(b.MacHeader >> 2 & 15),
                   static_cast<u8>(b.MacHeader >> 1 & 1),
                   static_cast<u8>(b.MacHeader & 1),
                   static_cast<u8>(b.RlcHeader1 >> 1 & 31),
                   static_cast<u8>(b.RlcHeader1 & 1),
                   static_cast<u8>(b.RlcHeader2 >> 1),
                   static_cast<u8>(b.RlcHeader2 & 1)};
  for (u8 i = 0; i < sizeof al_Field; ++i)
    tra1_2TraceApplOutput(PROCESS_RLU, 0, static_cast<u8>(RLU_TRACE_BLOCK + 1 + i), nullptr, 1, &al_Field[i]);
}

}  // namespace

// Does not test for room, so callers check the layer 1 limit first.
void rlu18_10SendUplinkRlcDataBlock(u8 vp_Index) {
  t_rlu_UplinkRlcDataBlock& b = a_UplinkRlcDataBlock[vp_Index];
  TraceBlock(b);
  a_rlu_BsnInL1SBuffer[v_rlu_BsnInL1sBufferIndex] = static_cast<u8>(b.BlockCpt);
  v_rlu_BsnInL1sBufferIndex = static_cast<u8>((v_rlu_BsnInL1sBufferIndex + 1) % RLU_BSN_RING);
  ++v_rlu_NbBlocksInL1s;
  // The last block of an unacknowledged TBF goes out at most four times.
  if (s_rlu_TbfMngt.v_TbfMode == RLU_MODE_UNACK && (b.MacHeader >> 2 & 15) == 0) ++v_rlu_NbLastBlockSentUnackMode;
  t_pack_tx_PDCH_req& r = s_rlu_MpPackTxPdchReq;
  r.s_Header.s_FsmHeader.v_Length = sizeof r;
  r.s_Header.s_FsmHeader.v_OperationType = MP_pack_tx_PDCH_req;
  r.s_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_RLU);
  r.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
  r.s_Header.v_message_id = 0;
  r.exec_time = {0, 0};
  // Layer 1 gets only the block's address, so the slot must not be rebuilt while layer 1 still
  // holds it.
  r.pdu_up.pdtch.p_data = rtk_PtrToU32(&b);
  l1s19_0FifoSend(reinterpret_cast<t_req*>(&r));
}

// Nonzero vp_WithTlli builds blocks without the TLLI. Pending blocks are repeated only when the
// window is full or the last block is built, as new data takes precedence.
u8 rlu18_20PrepareAndSendRlcDataBlocks(u8 vp_WithTlli) {
  const bool vl_Resolved = vp_WithTlli != 0;
  if (s_rlu_TbfMngt.v_TbfMode == RLU_MODE_UNACK) return PrepareAndSendNewRlcDataBlocks(vl_Resolved);
  if (ReSendUnackRlcDataBlocks() != 0) return 1;
  if (PrepareAndSendNewRlcDataBlocks(vl_Resolved) != 0) return 1;
  if (Stalled() || s_rlu_TbfMngt.v_LastBlockBuilt) ReSendPendingAckRlcDataBlocks();
  return rlu18_L1sFull() ? 1 : 0;
}

// Blocks may be first transmissions or repeats; only the first ones, counted in c, move V(S), use
// up the grant and confirm frames.
void rlu21_30ConfirmedRlcDataBlock(u16 vp_TdmaFrame, u8 vp_NbBlocks, const u16* pp_BsnTransmitted) {
  t_rlu_BlockBuffer& bb = s_rlu_BlockBuffer;
  t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  if (vp_NbBlocks > L1_TX_BSN_MAX) vp_NbBlocks = L1_TX_BSN_MAX;
  v_rlu_NbBlocksInL1s = vp_NbBlocks < v_rlu_NbBlocksInL1s ? static_cast<u8>(v_rlu_NbBlocksInL1s - vp_NbBlocks) : 0;
  const u8 vl_Nts = s_rlu_ResourceMngt.v_TimeslotAlloc;
  const u8 s = rlu18_BsnOfIndex(bb.v_VsSendIndex);
  // Only blocks handed to layer 1 can be new, each once.
  const u8 vl_Handed = Ring(bb.v_VsSendIndex - bb.v_VsIndex);
  u8 c = 0;
  for (u8 i = 0; i < vp_NbBlocks; ++i) {
    const u8 bsn = Seq(pp_BsnTransmitted[i]);
    // Blocks are taken in groups of one per timeslot, the first group sent 9 frames before the
    // report, the next 5 and the rest 1. Adding L1_FN_MOD keeps the subtraction from going
    // negative.
    const u16 d = i < vl_Nts ? 9 : i < 2 * vl_Nts ? 5 : 1;
    a_rlu_SendBlockBuffer[bsn] = static_cast<u16>((vp_TdmaFrame + L1_FN_MOD - d) % L1_FN_MOD);
    if (a_rlu_Vb[bsn] != RLU_VB_ACKED) a_rlu_Vb[bsn] = RLU_VB_PENDING;
    // With V(S) at 10 and 4 blocks handed over, s is 14: BSN 12 passes both tests, while BSN 8 is
    // a repeat and fails.
    if (Seq(s - bsn) <= Seq(s - m.v_VsBsn) && Seq(bsn - m.v_VsBsn) < vl_Handed) ++c;
  }
  if (c > vl_Handed) c = vl_Handed;
  rlu24_01UpdateCurrentResources(c);
  if (c == 0) return;
  if (s_rlu_LlcCurrentFrame.p_LlcFramePtr == nullptr) s_rlu_ResourceMngt.v_NbOctetNeeded = 0;
  // Moves the entries down so that entry 0 again belongs to the new V(S); after c = 2, the old
  // entry 2 is first. The freed tail is cleared.
  std::memmove(a_rlu_LlcSegmInfoBuffer, a_rlu_LlcSegmInfoBuffer + (c < RLU_SEGM ? c : RLU_SEGM),
               sizeof(t_rlu_LlcSegmInfoBuffer) * (c < RLU_SEGM ? RLU_SEGM - c : 0));
  std::memset(a_rlu_LlcSegmInfoBuffer + (c < RLU_SEGM ? RLU_SEGM - c : 0), 0,
              sizeof(t_rlu_LlcSegmInfoBuffer) * (c < RLU_SEGM ? c : RLU_SEGM));
  if (t.v_TlliContention) v_N3104 = static_cast<u16>(v_N3104 + c);
  // One counter drives both the BSN and the ring index, so they cannot drift apart.
  t.v_VsAbsoluteBsn = static_cast<u16>((t.v_VsAbsoluteBsn + c) % RLU_ABS_MOD);
  m.v_VsBsn = Seq(t.v_VsAbsoluteBsn);
  bb.v_VsIndex = Ring(t.v_VsAbsoluteBsn);
  // The newest confirmed block gives the TBF its countdown value and is where the search for
  // finished frames begins.
  const u8 vl_Prev = Ring(bb.v_VsIndex - 1);
  t.v_CountdownValue = a_UplinkRlcDataBlock[vl_Prev].MacHeader >> 2 & 15;
  if (t.v_CountdownValue == 0) t.v_LastBlockSent = true;
  if (Seq(m.v_VsBsn - m.v_VaBsn) >= RLU_WS) t.v_WindowStall = true;
  rlu21_18AcknowledgeLlcFrames(vl_Prev, c);
  // No bitmap moves the window in this mode, so V(A) simply follows V(S).
  if (t.v_TbfMode == RLU_MODE_UNACK) {
    m.v_VaBsn = m.v_VsBsn;
    bb.v_VaIndex = bb.v_VsIndex;
  }
}
