// RLC downlink: data blocks, the acknowledged-mode receive window, the
// Packet Downlink Ack/Nack and the LLC frames cut out of the blocks.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "llc.h"
#include "rld0int.h"

// Takes the blocks of one layer 1 indication, answers polls on data blocks and cuts LLC frames out
// of their data. rld6_01TreatPdchInd passes control blocks to rld2_TreatPdu and puts data blocks
// into a_rld_DataBlockTab, where TreatDataBlock marks each for delivery, storage or release.
// rld3_20BuildPduForLLC then empties the table through Extract and rld3_14BuildPdu, which carries
// an unfinished frame from block to block. In acknowledged mode v_rld_Vq is the oldest BSN still
// missing and v_rld_Vr the one after the newest received; blocks ahead of a gap wait in
// p_rld_DataBuffer. Sequence numbers run modulo 128.
u8 v_rld_Vr, v_rld_Vq;
// Non-zero for a BSN received within the window, the source of the acknowledgement bitmap;
// rld1_22CheckBSNModeAck clears entries before their numbers are used again.
u8 a_rld_Vn[RLD_SNS];
t_rld_StoreDataBlock p_rld_DataBuffer[RLD_SNS];
bool v_rld_FBIReceived;
t_rld_DataBlock a_rld_DataBlockTab[4];
u8 v_rld_DataBlockNb;
u8 *p_rld_StartPdu, *p_rld_OnPdu;
u16 v_rld_CurrentLengthPdu;
bool v_rld_LLCPDUCurrentlyBuilt;
u8 v_rld_WaitBeginPDU;

const u8 a_rld_TabCs[4] = {20, 30, 36, 50};

namespace {

const u8 a_Zero[50] = {};

void Free(t_pdu_block* pp_Block) {
  if (pp_Block != nullptr) RtkReleaseMemory(pp_Block);
}
void FreeAddress(u32 vp_Block) {
  if (vp_Block != 0) RtkReleaseMemory(rtk_U32ToPtr<void>(vp_Block));
}

}  // namespace

void rld3_FreeStore() {
  for (t_rld_StoreDataBlock& s : p_rld_DataBuffer) {
    Free(s.p_PduBlock);
    s = {};
  }
}

// Returns the count of length octets, or -1 for a chain that cannot be followed. Octets 0x2A 0x15
// mean length 10 with another to follow, then 5 as the last: in a block of 20 the sum 15 fits the
// 18 octets left and the result is 2; in a block of 16 it does not fit.
s32 rld3_CheckLiChain(const u8* pp_Data, u8 vp_Size) {
  u32 n = 0, vl_Sum = 0;
  for (;;) {
    if (n >= vp_Size) return -1;  // the chain runs past the block
    const u8 o = pp_Data[n++];
    vl_Sum += o >> 2;
    const u8 me = o & 3;
    if (me == 2) continue;  // (M, E) = (1, 0): another follows
    if (me == 0) return -1;
    break;
  }
  return vl_Sum <= vp_Size - n ? static_cast<s32>(n) : -1;
}

// Accepts a BSN inside the window that starts at V(Q) and moves V(R) past it if it is the newest.
// A repeated BSN inside the window also returns true.
bool rld1_22CheckBSNModeAck(u8 vp_Bsn) {
  const u8 q = v_rld_Vq, r = v_rld_Vr, b = vp_Bsn & 127;
  u8 vl_New = r;
  if (q < RLD_WS) {
    if (b < q || b >= q + RLD_WS) return false;
    if (b >= r) vl_New = static_cast<u8>(b + 1);
  } else if (b < q - RLD_WS) {
    // Here the window wraps past 127. With a window of 64 and V(Q) 100, BSNs 100 to 127 and 0 to
    // 35 are accepted. BSN 3 moves V(R) from 102 to 4, but leaves it alone if it already stands at
    // 5.
    if (!(r > b && r < q)) vl_New = static_cast<u8>(b + 1);
  } else if (b >= q) {
    if (q <= r && r <= b) vl_New = static_cast<u8>(b + 1);
  } else {
    return false;
  }
  vl_New &= 127;
  // The BSNs that leave the window behind it.
  for (u8 i = static_cast<u8>(r + RLD_WS) & 127; i != ((vl_New + RLD_WS) & 127); i = (i + 1) & 127) a_rld_Vn[i] = 0;
  // By now a step of V(R) from 10 to 13 has cleared entries 74 to 76, for a window of 64, so old
  // marks cannot pass for new blocks.
  v_rld_Vr = vl_New;
  return true;
}

namespace {

void SendBlock(u8 vp_Queue, u8 vp_Id, t_ExecTime sp_At) {
  t_pack_tx_PDCH_req& r = s_rld_SendTxPdchReq;
  r.exec_time = {sp_At.v_TdmaFrame, sp_At.v_Qb};
  r.s_Header.s_FsmHeader.v_Length = sizeof r;
  r.s_Header.s_FsmHeader.v_OperationType = MP_pack_tx_PDCH_req;
  r.s_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_RLD);
  r.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  r.s_Header.v_queue_id = vp_Queue;
  r.s_Header.v_message_id = vp_Id;
  l1s19_0FifoSend(reinterpret_cast<t_req*>(&r));
}

}  // namespace

// Call it after V(Q), V(R) and a_rld_Vn have taken in the block, since the answer reports them.
void rld3_06AckDataBlock(const t_rld_DataBlock& rp_Block) {
  const t_rld_DataBlockHeader& h = rp_Block.s_BlockHeader;
  // Noted even without a poll, because the answer to the final block may be asked for by a later
  // one.
  if (h.v_FBI) v_rld_FBIReceived = true;
  if (!h.v_SP) return;
  const t_ExecTime t = rld1_40ComputeExecTime(rp_Block.s_BlockInfo.v_TdmaFrame, rp_Block.s_BlockInfo.v_QB, h.v_RRBP);
  if (v_rld_Mode == RLD_MODE_UNACK && v_rld_FBIReceived) {
    v_rld_CtrlAck = 3;
    v_rld_BurstType = RLD_BURST_NORMAL;
    v_rld_AckQueue = L1S_Q_DL_CTRL_ACK;
    rld1_31AckControlOrDataBlock(0, t);
    s_rld_ExecTimeRelease = t;
    return;
  }
  if (rld_Same(s_rld_ExecTimeChannelDesc, t)) return;
  // Final only when the last block has come and nothing is missing below it, which is when V(R)
  // equals V(Q).
  const u8 vl_Fai = v_rld_FBIReceived && v_rld_Vr == v_rld_Vq ? 1 : 0;
  const u8 vl_Ssn = v_rld_Vr;
  u8 bm[8] = {};
  if (v_rld_Mode == RLD_MODE_ACK) {
    // Bit 0 of bm[7] is BSN SSN - 1, and older ones go upwards: with SSN 10, BSN 9 sets bit 0 of
    // bm[7] and BSN 1 sets bit 0 of bm[6].
    for (u8 i = 0; i < 64; ++i)
      if (a_rld_Vn[(vl_Ssn - 1 - i) & 127]) bm[7 - i / 8] |= static_cast<u8>(1u << (i % 8));
  }
  t_pack_tx_PDCH_req& r = s_rld_SendTxPdchReq;
  std::memset(&r, 0, sizeof r);
  t_PACCH_NB& nb = r.pdu_up.pacch_nb;
  u8* d = nb.data;
  const u8 tfi = s_rld_FilterFromMac.v_DwTfi & 0x1F;
  d[0] = static_cast<u8>(0x40 + (v_rld_RetryBit & 1));
  // Fields cross octets here: TFI 13 and SSN 10 give 0x09 in octet 1, 0xA1 in octet 2 (0xB1 when
  // final) and 0x40 as the top of octet 3, which is why each bitmap octet is split after its upper
  // five bits.
  d[1] = static_cast<u8>(0x08 | tfi >> 3);
  d[2] = static_cast<u8>((tfi & 7) << 5 | vl_Fai << 4 | vl_Ssn >> 3);
  d[3] = static_cast<u8>((vl_Ssn & 7) << 5 | bm[0] >> 3);
  for (u8 i = 4; i <= 10; ++i) d[i] = static_cast<u8>(bm[i - 4] << 5 | bm[i - 3] >> 3);
  d[11] = static_cast<u8>(bm[7] << 5);
  u8 vl_Id = 0;
  // Without a request, bit 91 stays 0 and padding starts at bit 92; with one, that bit is 1 and
  // the request fills up to bit 115. The offsets 11/4 and 14/4 name the same two padding
  // positions.
  if (v_rld_ChannelDescriptionToBeSend != 1) {
    lint03_05PadRemainingBits(92, d, RLD_TX_BLOCK);
    nb.byte_offset = 11;
    nb.bit_offset = 4;
  } else {
    v_rld_ChannelDescriptionToBeSend = 0;
    if (!rld_Used(s_rld_ExecTimeChannelDesc)) s_rld_ExecTimeChannelDesc = t;
    const t_ChannelRequest& c = s_rld_ChannelRequest;
    d[11] |= static_cast<u8>(0x10 | (c.v_PeakThroughput & 15));
    d[12] = static_cast<u8>((c.v_RadioPrio & 3) << 6 | (c.v_RlcMode & 1) << 5 | (c.v_LLCPDUType & 1) << 4 |
                            c.v_NbOctetCount >> 12);
    d[13] = static_cast<u8>(c.v_NbOctetCount >> 4);
    d[14] = static_cast<u8>((c.v_NbOctetCount & 15) << 4);
    lint03_05PadRemainingBits(116, d, RLD_TX_BLOCK);
    nb.byte_offset = 14;
    nb.bit_offset = 4;
    vl_Id = 1;
  }
  nb.priority = vl_Fai || vl_Id ? 1 : 0;
  nb.type = 0;
  nb.sign_var_insert = nb.i_level_insert = 1;
  if (vl_Fai) {
    std::memcpy(a_rld_SavedPacketDownlinkAckNack, d, RLD_TX_BLOCK);
    a_rld_SavedPacketDownlinkAckNack[11] &= 0xE0;
    std::memset(a_rld_SavedPacketDownlinkAckNack + 12, 0, RLD_TX_BLOCK - 12);
  }
  SendBlock(L1S_Q_DL_ACK_NACK, vl_Id, t);
  if (vl_Fai) s_rld_ExecTimeRelease = t;
}

namespace {

void Deliver() {
  if (v_rld_Mode == RLD_MODE_ACK) {
    llm01_01DataInd(v_rld_CurrentTlliForDwTBF, p_rld_StartPdu, v_rld_CurrentLengthPdu, v_rld_PduOffset);
  } else {
    llm01_02UnitDataInd(v_rld_CurrentTlliForDwTBF, p_rld_StartPdu, v_rld_CurrentLengthPdu, v_rld_PduOffset);
  }
  v_rld_LLCPDUCurrentlyBuilt = false;
  p_rld_StartPdu = p_rld_OnPdu = nullptr;
  v_rld_CurrentLengthPdu = 0;
}

}  // namespace

// Adds one segment to the frame being built and passes the frame on when the flag is RLD_SEG_END.
// START and CONTINUE are handled alike: a frame is opened whenever none is in progress.
void rld3_14BuildPdu(const u8* pp_Data, u16 vp_Length, u8 vp_Flag) {
  if (v_rld_WaitBeginPDU) {
    if (vp_Flag == RLD_SEG_END) v_rld_WaitBeginPDU = 0;
    return;
  }
  if (!v_rld_LLCPDUCurrentlyBuilt) {
    // The frame's length is not known at its first segment, so room is taken for the longest one,
    // behind v_rld_PduOffset spare octets.
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, u32{v_rld_PduLengthMax} + v_rld_PduOffset));
    if (b == nullptr) {
      // The frame's later segments go with it: a frame started from its
      // middle would be passed on as a frame.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_NO_BUFFER);
      if (vp_Flag != RLD_SEG_END) v_rld_WaitBeginPDU = 1;
      return;
    }
    p_rld_StartPdu = b;
    p_rld_OnPdu = b + v_rld_PduOffset;
    v_rld_CurrentLengthPdu = 0;
    v_rld_LLCPDUCurrentlyBuilt = true;
  }
  if (u32{v_rld_CurrentLengthPdu} + vp_Length > v_rld_PduLengthMax) {
    // Too long for any frame: dropped here, with the rest of it.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_TOO_LONG);
    dmm0_5ReleaseMemory(p_rld_StartPdu);
    v_rld_LLCPDUCurrentlyBuilt = false;
    p_rld_StartPdu = p_rld_OnPdu = nullptr;
    v_rld_CurrentLengthPdu = 0;
    if (vp_Flag != RLD_SEG_END) v_rld_WaitBeginPDU = 1;
    return;
  }
  if (vp_Length != 0) std::memcpy(p_rld_OnPdu, pp_Data, vp_Length);
  p_rld_OnPdu += vp_Length;
  v_rld_CurrentLengthPdu = static_cast<u16>(v_rld_CurrentLengthPdu + vp_Length);
  if (vp_Flag == RLD_SEG_END) Deliver();
}

namespace {

// One block's segments; the chain was checked when the block came.
void Extract(u8 vp_Cs, const u8* pp_Data, u8 vp_Fbi, u8 vp_E) {
  const u8 vl_Size = rld_DataSize(vp_Cs);
  if (vp_E) {
    rld3_14BuildPdu(pp_Data, vl_Size, vp_Fbi ? RLD_SEG_END : RLD_SEG_CONTINUE);
    return;
  }
  const s32 n = rld3_CheckLiChain(pp_Data, vl_Size);
  if (n < 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_BAD_BLOCK);
    return;
  }
  const u8* p = pp_Data + n;
  u32 vl_Remaining = vl_Size - static_cast<u32>(n);
  for (s32 i = 0; i < n; ++i) {
    const u8 li = pp_Data[i] >> 2, me = pp_Data[i] & 3;
    if (me == 1) {  // (0, 1): the last
      // A zero length in the last octet means the frame does not end in this block, so the rest is
      // passed on as unfinished.
      if (li != 0) {
        rld3_14BuildPdu(p, li, RLD_SEG_END);
      } else {
        rld3_14BuildPdu(p, static_cast<u16>(vl_Remaining), RLD_SEG_CONTINUE);
      }
      return;
    }
    rld3_14BuildPdu(p, li, RLD_SEG_END);
    p += li;
    vl_Remaining -= li;
    if (me == 3) {  // (1, 1): a new frame starts in the rest
      rld3_14BuildPdu(p, static_cast<u16>(vl_Remaining), vp_Fbi ? RLD_SEG_END : RLD_SEG_START);
      return;
    }
  }
}

void ExtractUnack(const t_rld_DataBlock& b) {
  const u8 vl_Size = rld_DataSize(b.v_CS);
  // Lost blocks are replaced by zeros so that the frame still gets a full block for each: with
  // V(Q) 5 and BSN 8, three are filled in and V(Q) becomes 9.
  for (u8 s = v_rld_Vq; s != b.s_BlockHeader.v_BSN; s = (s + 1) & 127) rld3_14BuildPdu(a_Zero, vl_Size, RLD_SEG_CONTINUE);
  v_rld_Vq = (b.s_BlockHeader.v_BSN + 1) & 127;
  Extract(b.v_CS, b.p_Data, b.s_BlockHeader.v_FBI, b.s_BlockHeader.v_E);
}

// Header of a data block into the slot.
void AnalyseDataBlock(t_rld_DataBlock& rp_Slot, const t_pdu_down_array& rp_Entry, t_pdu_block* pp_Block) {
  rld0_TraceCsChange(rp_Slot.s_BlockInfo.v_CS, pp_Block->cs);
  rp_Slot.s_BlockInfo = {rp_Entry.exec_time.tdma_frame, rp_Entry.exec_time.qb, rp_Entry.pdu_down.full_pccch,
                         pp_Block->cs};
  const u8* d = pp_Block->data;
  t_rld_DataBlockHeader& h = rp_Slot.s_BlockHeader;
  h.v_PayloadType = d[0] >> 6;
  h.v_RRBP = d[0] >> 4 & 3;
  h.v_SP = d[0] >> 3 & 1;
  h.v_USF = d[0] & 7;
  h.v_PR = d[1] >> 6;
  h.v_TFI = d[1] >> 1 & 0x1F;
  h.v_FBI = d[1] & 1;
  h.v_BSN = d[2] >> 1;
  h.v_E = d[2] & 1;
  rp_Slot.p_PduBlock = pp_Block;
  rp_Slot.p_Data = d + 3;
  rp_Slot.v_CS = pp_Block->cs;
  rp_Slot.v_DataLgth = rld_DataSize(pp_Block->cs);
  rp_Slot.v_BlockStatus = RLD_BLOCK_FREE;
}

void TreatDataBlock(t_rld_DataBlock& b) {
  // The default covers each early return below: rld3_20BuildPduForLLC will release the block.
  b.v_BlockStatus = RLD_BLOCK_FREE;
  v_rld_OneDataBlockReceived = 1;
  if (v_rld_SendEstablishRsp) {
    if (t_MsgHeader* m = rld1_NewMsg(sizeof(t_MsgHeader), RAL_DW_TBF_ESTABLISH_RSP, PROCESS_MAC))
      Rtk05_10SendFilledMsgToProcess(m);
    v_rld_SendEstablishRsp = false;
  }
  const t_rld_DataBlockHeader& h = b.s_BlockHeader;
  // A damaged block is rejected before it touches the window: a poll is still answered, but the
  // block is not marked as received.
  if (b.v_DataLgth == 0 || (h.v_E == 0 && rld3_CheckLiChain(b.p_Data, b.v_DataLgth) < 0)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_BAD_BLOCK);
    rld3_06AckDataBlock(b);
    return;
  }
  if (v_rld_Mode == RLD_MODE_UNACK) {
    rld3_06AckDataBlock(b);
    b.v_BlockStatus = RLD_BLOCK_DELIVER;
    return;
  }
  if (!rld1_22CheckBSNModeAck(h.v_BSN)) {
    rld3_06AckDataBlock(b);
    return;
  }
  a_rld_Vn[h.v_BSN] = 1;
  if (h.v_BSN == v_rld_Vq) {
    // With V(Q) at 5 and blocks 6 and 7 stored, BSN 5 takes V(Q) to 8. It moves before the answer,
    // so that the answer can be final.
    v_rld_Vq = (v_rld_Vq + 1) & 127;
    while (p_rld_DataBuffer[v_rld_Vq].p_PduBlock != nullptr) v_rld_Vq = (v_rld_Vq + 1) & 127;
    rld3_06AckDataBlock(b);
    b.v_BlockStatus = RLD_BLOCK_DELIVER;
    return;
  }
  rld3_06AckDataBlock(b);
  t_rld_StoreDataBlock& s = p_rld_DataBuffer[h.v_BSN];
  if (s.p_PduBlock != nullptr) return;  // a duplicate
  s = {b.p_PduBlock, b.p_Data, h.v_FBI, h.v_E, b.v_DataLgth};
  // The store owns the block from here on, so rld3_20BuildPduForLLC must skip this slot without
  // releasing it.
  b.v_BlockStatus = RLD_BLOCK_STORED;
}

}  // namespace

// Runs the window and the answer but keeps no data and leaves the block to the caller. The header
// is filled in even when false reports a damaged block.
bool rld3_30TestModeDataBlock(const t_pdu_down_array& rp_Entry, t_pdu_block* pp_Block, t_rld_DataBlockHeader* pp_Header) {
  t_rld_DataBlock b{};
  AnalyseDataBlock(b, rp_Entry, pp_Block);
  *pp_Header = b.s_BlockHeader;
  v_rld_OneDataBlockReceived = 1;
  const t_rld_DataBlockHeader& h = b.s_BlockHeader;
  if (b.v_DataLgth == 0 || (h.v_E == 0 && rld3_CheckLiChain(b.p_Data, b.v_DataLgth) < 0)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_BAD_BLOCK);
    rld3_06AckDataBlock(b);
    return false;
  }
  if (v_rld_Mode == RLD_MODE_ACK && rld1_22CheckBSNModeAck(h.v_BSN)) {
    a_rld_Vn[h.v_BSN] = 1;
    // Nothing is stored: V(Q) passes the blocks received.
    while (a_rld_Vn[v_rld_Vq] != 0 && v_rld_Vq != v_rld_Vr) v_rld_Vq = (v_rld_Vq + 1) & 127;
  }
  rld3_06AckDataBlock(b);
  return true;
}

void rld3_20BuildPduForLLC() {
  for (u8 k = 0; k < v_rld_DataBlockNb; ++k) {
    t_rld_DataBlock& b = a_rld_DataBlockTab[k];
    if (b.v_BlockStatus == RLD_BLOCK_STORED) continue;
    if (b.v_BlockStatus == RLD_BLOCK_DELIVER) {
      if (v_rld_Mode == RLD_MODE_UNACK) {
        ExtractUnack(b);
      } else {
        Extract(b.v_CS, b.p_Data, b.s_BlockHeader.v_FBI, b.s_BlockHeader.v_E);
        // Delivers the stored blocks that follow without a gap, the same run that V(Q) passed in
        // TreatDataBlock, and empties their slots for the next use of those BSNs.
        for (u8 s = (b.s_BlockHeader.v_BSN + 1) & 127; p_rld_DataBuffer[s].p_PduBlock != nullptr; s = (s + 1) & 127) {
          t_rld_StoreDataBlock& st = p_rld_DataBuffer[s];
          Extract(st.p_PduBlock->cs, st.p_Data, st.v_FBI, st.v_E);
          Free(st.p_PduBlock);
          st = {};
        }
      }
    }
    Free(b.p_PduBlock);
    b.p_PduBlock = nullptr;
  }
  v_rld_DataBlockNb = 0;
}

void rld6_01TreatPdchInd(const t_l1s_Msg* pp_PackRxPdchInd, u8 vp_RldState) {
  const t_pdu_received& r = pp_PackRxPdchInd->pack_rx_PDCH_ind.pdu_received;
  u32 n = r.length & 0xFF;
  if (n > 4) n = 4;
  rld0_TraceBlocks(RLD_TRACE_PDCH, r.pdu_down_array, n);
  for (u32 k = 0; k < n; ++k) {
    const t_pdu_down_array& e = r.pdu_down_array[k];
    const u32 vl_Addr = e.pdu_down.pdu_block;
    if (vl_Addr == 0) continue;
    if (e.pdu_down.tfi_bfi != 0) {
      FreeAddress(vl_Addr);
      continue;
    }
    auto* pl_Block = rtk_U32ToPtr<t_pdu_block>(vl_Addr);
    const u8 pt = pl_Block->data[0] >> 6;
    if (pt == 1 || pt == 2) {
      rld2_TreatPdu(e, RLD_CH_PACCH);
      // Released at once: an uplink acknowledgement kept for later has been copied, and
      // rld2_SendLists clears the pointer left in p_Message.
      FreeAddress(vl_Addr);
    } else if (pt == 0 && vp_RldState == RLD_TRANSFER && v_rld_DataBlockNb < 4) {
      // Each data block accepted in transfer restarts T3190, so the timer measures the time since
      // the last one.
      RtkStopTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190));
      RtkStartTimer(rtk_TimerIdentity(0, PROCESS_RLD, RLD_T3190), Rtk06_3DetermineTaskNumber(PROCESS_RLD),
                    RLD_T3190_TICKS, RTK_TIMER_ONE_SHOT, 0);
      t_rld_DataBlock& s = a_rld_DataBlockTab[v_rld_DataBlockNb++];
      AnalyseDataBlock(s, e, pl_Block);
      TreatDataBlock(s);
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, pt == 0 ? RLD_GD_DATA_IN_IDLE : RLD_GD_PAYLOAD_3);
      FreeAddress(vl_Addr);
    }
  }
  rld2_SendLists();
  if (vp_RldState == RLD_TRANSFER) rld3_20BuildPduForLLC();
}
