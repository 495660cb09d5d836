// RLC downlink: control blocks, the reassembly of two segments under T3200,
// Packet Control Acknowledgements, and the messages queued per indication.
#include <cstring>

#include "din3gd.h"
#include "rld0int.h"
#include "rlu.h"

// Decodes downlink control blocks, answers the polls they carry and turns messages addressed to
// this mobile into messages for other processes. rld2_TreatPdu fills s_rld_ControlBlock from the
// MAC header, then analyses a message held in one block directly and takes a segment through
// Reassemble first. rld1_30AnalyseCtrlMessage runs rld4_Filter and queues what it returns;
// rld2_SendLists later sends the queue, or rld2_ClearLists releases it. A poll is answered before
// the analysis when the header's TFI already matched, otherwise only after the filter has matched.
// The answer reads p_Message, so Take must run before it.
t_rld_ControlBlock s_rld_ControlBlock;
// Segments waiting for their other half. The first v_rld_SaveCount entries are in use, oldest
// first, and a_SaveTimed runs parallel to them.
t_rld_SaveControlBlock a_rld_SaveControlBlock[RLD_SAVE_IDLE];
u8 v_rld_SaveCount;
u8 v_rld_AckQueue, v_rld_CtrlAck, v_rld_BurstType, v_rld_TFIInMACHeader;
bool v_rld_AckBlock;
u32 v_rld_PollingExecTime;
u8 v_rld_LastCtrlCs;

namespace {

bool a_T3200Running[RLD_NB_T3200];
bool a_SaveTimed[RLD_SAVE_IDLE];  // the entry's T3200 runs

// The message being analysed (one block, or two segments put together).
u8 a_Message[RLD_CTRL_MAX];
// Points into a_Message or into the received block itself, so it is valid only while that block is
// held; null when no message has been taken.
const u8* p_Message;
u8 v_MessageLength;

t_MsgHeader* a_Out[RLD_MAX_OUT];
u8 v_OutCount;
t_rld_PacketUplinkAckNack a_UpAckNack[4];
u8 v_UpAckNackCount;

constexpr t_TimerID Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_RLD, vp_Op); }

u8 Capacity() { return p_rld_State == s_rld_Transfer ? RLD_SAVE_TRANSFER : RLD_SAVE_IDLE; }

// Must run before RemoveEntry, which shifts later entries over the timer type read here. With
// RLD_T3200 + 16 stored, k is 2 and a_T3200Running[2] is freed.
void StopEntryTimer(u8 i) {
  const u8 k = static_cast<u8>((a_rld_SaveControlBlock[i].v_TimerOperationType - RLD_T3200) / 8);
  if (a_SaveTimed[i] && k < RLD_NB_T3200) {
    RtkStopTimer(Timer(a_rld_SaveControlBlock[i].v_TimerOperationType));
    a_T3200Running[k] = false;
  }
  a_SaveTimed[i] = false;
}

void RemoveEntry(u8 i) {
  for (u8 j = i; j + 1 < v_rld_SaveCount; ++j) {
    a_rld_SaveControlBlock[j] = a_rld_SaveControlBlock[j + 1];
    a_SaveTimed[j] = a_SaveTimed[j + 1];
  }
  --v_rld_SaveCount;
  a_SaveTimed[v_rld_SaveCount] = false;
}

void StartT3200(u8 i) {
  u8 k = 0;
  while (k < RLD_NB_T3200 && a_T3200Running[k]) ++k;
  if (k == RLD_NB_T3200) k = 0;
  const t_OperationType vl_Op = static_cast<t_OperationType>(RLD_T3200 + 8 * k);
  a_rld_SaveControlBlock[i].v_TimerOperationType = vl_Op;
  const t_FilterFromRRM& f = s_rld_FilterFromRRM;
  u32 vl_Ticks;
  // The duration follows the DRX mode: a period of 8 gives 16 ticks here, and in mode 1 a
  // v_BsCvMax of 4 gives 32. With zero no timer starts, and the segment waits untimed until its
  // other half, a newer segment or a reset removes it.
  if (f.v_DrxMode != 1) {
    if (f.v_DrxPeriod == 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_DRX_ZERO);
      return;
    }
    vl_Ticks = u32{f.v_DrxPeriod} * 2;
  } else {
    if (f.v_BsCvMax == 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_BSCV_ZERO);
      return;
    }
    vl_Ticks = u32{f.v_BsCvMax} * 8;
  }
  RtkStartTimer(Timer(vl_Op), Rtk06_3DetermineTaskNumber(PROCESS_RLD), vl_Ticks, RTK_TIMER_ONE_SHOT, 0);
  a_T3200Running[k] = true;
  a_SaveTimed[i] = true;
}

// The message the answer may read, before it is analysed.
void Take(const u8* pp_Message, u8 vp_Length) {
  p_Message = pp_Message;
  v_MessageLength = vp_Length;
}

void AnswerOrDefer() {
  if (v_rld_TFIInMACHeader == RLD_TFI_OURS) {
    rld1_31AckControlOrDataBlock(1);
  } else {
    v_rld_AckBlock = true;
  }
}

void Reassemble() {
  t_rld_ControlBlock& c = s_rld_ControlBlock;
  const u8 vl_Cap = Capacity();
  for (u8 i = 0; i < v_rld_SaveCount && i < vl_Cap; ++i) {
    t_rld_SaveControlBlock& s = a_rld_SaveControlBlock[i];
    if (s.v_RTI != c.s_BlockHeader.v_RTI) continue;
    if (s.v_BlockIndex == c.s_BlockHeader.v_RBSN) return;  // a duplicate
    const bool vl_StoredFirst = s.v_BlockIndex == 0;
    const u8* a = vl_StoredFirst ? s.p_Block : c.p_Data;
    const u8 la = vl_StoredFirst ? s.v_BlockLgth : c.v_DataLgth;
    const u8* b = vl_StoredFirst ? c.p_Data : s.p_Block;
    const u8 lb = vl_StoredFirst ? c.v_DataLgth : s.v_BlockLgth;
    // Copied before RemoveEntry, since s refers to a slot that the shift may overwrite. Two
    // segments of 21 octets make a message of 42.
    std::memcpy(a_Message, a, la);
    std::memcpy(a_Message + la, b, lb);
    const u8 vl_Length = static_cast<u8>(la + lb);
    StopEntryTimer(i);
    RemoveEntry(i);
    // rld2_TreatPdu left 255 here for a segment, which would keep rld1_31AckControlOrDataBlock
    // from answering; the real type is in the first octet of the joined message.
    c.v_MessageType = a_Message[0] >> 2;
    v_rld_CtrlAck = 3;
    Take(a_Message, vl_Length);
    AnswerOrDefer();
    rld1_30AnalyseCtrlMessage(vl_Length, a_Message);
    return;
  }
  // The oldest go, down to the capacity of the state (more may have been
  // kept in idle when a TBF started).
  while (v_rld_SaveCount >= vl_Cap) {
    // Makes room for one entry: with 2 held and a capacity of 2, one goes. The loop relies on a
    // capacity of at least 1.
    StopEntryTimer(0);
    RemoveEntry(0);
  }
  const u8 i = v_rld_SaveCount++;
  t_rld_SaveControlBlock& s = a_rld_SaveControlBlock[i];
  std::memset(s.p_Block, 0, sizeof s.p_Block);
  std::memcpy(s.p_Block, c.p_Data, c.v_DataLgth);
  s.v_BlockLgth = c.v_DataLgth;
  s.v_RTI = c.s_BlockHeader.v_RTI;
  s.v_BlockIndex = c.s_BlockHeader.v_RBSN;
  a_SaveTimed[i] = false;
  StartT3200(i);
  v_rld_CtrlAck = c.s_BlockHeader.v_RBSN ? 1 : 2;
  if (v_rld_TFIInMACHeader == RLD_TFI_OURS) rld1_31AckControlOrDataBlock(1);  // a segment: nothing is sent
}

}  // namespace

void rld2_ResetSaved() {
  for (u8 i = 0; i < v_rld_SaveCount; ++i) StopEntryTimer(i);
  v_rld_SaveCount = 0;
  for (bool& r : a_T3200Running) r = false;
  for (bool& r : a_SaveTimed) r = false;
}

// Frees the expired timer and gives up the segment it guarded. If no timed entry carries this
// type, the segment has already gone and nothing more happens.
void rld1_36DiscardControlBlock(t_OperationType vp_TimerOperationType) {
  const u8 k = static_cast<u8>((vp_TimerOperationType - RLD_T3200) / 8);
  if (k < RLD_NB_T3200) a_T3200Running[k] = false;
  for (u8 i = 0; i < v_rld_SaveCount; ++i) {
    if (a_SaveTimed[i] && a_rld_SaveControlBlock[i].v_TimerOperationType == vp_TimerOperationType) {
      a_SaveTimed[i] = false;
      RemoveEntry(i);
      return;
    }
  }
}

void rld2_TreatPdu(const t_pdu_down_array& rp_Entry, u8 vp_ReceptionChannel) {
  if (rp_Entry.pdu_down.tfi_bfi != 0 || rp_Entry.pdu_down.pdu_block == 0) return;
  const t_pdu_block* pl_Block = rtk_U32ToPtr<const t_pdu_block>(rp_Entry.pdu_down.pdu_block);
  const u8* d = pl_Block->data;
  t_rld_ControlBlock& c = s_rld_ControlBlock;
  t_rld_ControlBlockHeader& h = c.s_BlockHeader;
  h = {};
  // Forgets the previous message, so that an answer cannot read the address or flags of an older
  // one.
  Take(nullptr, 0);
  h.v_PayloadType = d[0] >> 6;
  if (h.v_PayloadType != 1 && h.v_PayloadType != 2) return;
  c.s_BlockInfo = {rp_Entry.exec_time.tdma_frame, rp_Entry.exec_time.qb, rp_Entry.pdu_down.full_pccch, pl_Block->cs};
  rld0_TraceCsChange(v_rld_LastCtrlCs, pl_Block->cs);
  v_rld_LastCtrlCs = pl_Block->cs;
  h.v_RRBP = d[0] >> 4 & 3;
  h.v_SP = d[0] >> 3 & 1;
  h.v_USF = d[0] & 7;
  u8 vl_Header = 1;
  // Type 2 has a second header octet. 0x96 gives RBSN 1, RTI 5, FS 1 and AC 0: the second and last
  // segment of message 5, with data from octet 2 on.
  if (h.v_PayloadType == 2) {
    h.v_RBSN = d[1] >> 7;
    h.v_RTI = d[1] >> 2 & 0x1F;
    h.v_FS = d[1] >> 1 & 1;
    h.v_AC = d[1] & 1;
    vl_Header = 2;
    if (h.v_AC) {
      h.v_PR = d[2] >> 6;
      h.v_TFI = d[2] >> 1 & 0x1F;
      h.v_D = d[2] & 1;
      vl_Header = 3;
    }
  }
  c.p_Data = d + vl_Header;
  c.v_DataLgth = static_cast<u8>(23 - vl_Header);
  // RBSN equal to FS means one of two segments, the first (0, 0) or the last (1, 1). The type is
  // known only after joining, and 255 holds back the answer until then.
  c.v_MessageType = h.v_PayloadType == 2 && h.v_RBSN == h.v_FS ? 255 : c.p_Data[0] >> 2;
  c.v_ReceptionChannel = vp_ReceptionChannel;

  // Deciding the answer.
  v_rld_AckQueue = L1S_Q_DL_CTRL_ACK;
  v_rld_BurstType = h.v_SP && c.v_MessageType == 1 ? RLD_BURST_ACCESS : RLD_BURST_NORMAL;
  if (h.v_AC) {
    if (h.v_D ? rld4_CompareDwTfi(h.v_TFI) : rld4_CompareUpTfi(h.v_TFI)) {
      v_rld_TFIInMACHeader = RLD_TFI_OURS;
      if (!h.v_D) v_rld_AckQueue = L1S_Q_UL_CTRL_ACK;
    } else {
      v_rld_TFIInMACHeader = RLD_TFI_OTHER;
      return;
    }
  } else {
    v_rld_TFIInMACHeader = RLD_TFI_NONE;
  }
  v_rld_AckBlock = false;
  if (h.v_PayloadType == 1 || (h.v_RBSN == 0 && h.v_FS == 1)) {
    v_rld_CtrlAck = h.v_PayloadType == 1 ? 3 : 2;
    Take(c.p_Data, c.v_DataLgth);
    AnswerOrDefer();
    rld1_30AnalyseCtrlMessage(c.v_DataLgth, c.p_Data);
  } else if (h.v_RBSN == 1 && h.v_FS == 0) {
    // A second segment that is not the last fits no message of two segments and is dropped.
    return;
  } else {
    Reassemble();
  }
}

// Builds a Packet Control Acknowledgement for the polled time. Block type 1 is a control block,
// whose time is computed here; type 0 comes from the data side, which passes its own time in
// sp_Polled.
void rld1_31AckControlOrDataBlock(u8 vp_BlockType, t_ExecTime sp_Polled) {
  const t_rld_ControlBlock& c = s_rld_ControlBlock;
  u8 vl_Priority = 0;
  if (vp_BlockType == 1) {
    if (!c.s_BlockHeader.v_SP || c.v_MessageType >= 128) return;
    // A header TFI match answers before rld4_Filter has parsed the polling request, so the burst
    // type bit is read here, behind whichever address form is present.
    if (c.v_MessageType == 4 && p_Message != nullptr) {
      u32 o = 8;
      const u8* m = p_Message;
      const u32 n = v_MessageLength;
      bool vl_Match = false;
      if (lint03_01Get1to32Bits(m, n, &o, 1) == 0) {
        o += 6;
        vl_Match = true;
      } else if (lint03_01Get1to32Bits(m, n, &o, 1) == 0) {
        vl_Match = rld4_22CompareTlli(lint03_01Get1to32Bits(m, n, &o, 32)) != 0;
      } else if (lint03_01Get1to32Bits(m, n, &o, 1) == 0) {
        const u16 vl_Tqi = static_cast<u16>(lint03_01Get1to32Bits(m, n, &o, 16));
        vl_Match = s_rld_FilterFromMac.v_FilterType == MAC_FILTER_TQI && vl_Tqi == s_rld_FilterFromMac.v_Tqi;
      } else {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_POLL_ADDRESS);
        return;
      }
      if (vl_Match) v_rld_BurstType = lint03_01Get1to32Bits(m, n, &o, 1) ? RLD_BURST_NORMAL : RLD_BURST_ACCESS;
    }
    if (c.v_MessageType == 3 && c.v_ReceptionChannel == RLD_CH_PCCCH) return;
    if (c.v_MessageType == 9 && p_Message != nullptr && v_MessageLength > 2 && (p_Message[2] & 0x20)) vl_Priority = 1;
    sp_Polled = rld1_40ComputeExecTime(c.s_BlockInfo.v_TdmaFrame, c.s_BlockInfo.v_QB, c.s_BlockHeader.v_RRBP);
    v_rld_PollingExecTime = u32{sp_Polled.v_TdmaFrame} << 16 | sp_Polled.v_Qb;
  } else if (vp_BlockType != 0) {
    return;
  }
  t_pack_tx_PDCH_req& r = s_rld_SendTxPdchReq;
  std::memset(&r, 0, sizeof r);
  const u8 ft = s_rld_FilterFromMac.v_FilterType;
  // A normal burst needs a TFI filter or an assignment just received, a zero upper half of
  // v_CtrlAck and no demand for access bursts. Everything else goes out as access bursts.
  const bool vl_Normal = (ft == MAC_FILTER_DW_TFI || ft == MAC_FILTER_UP_TFI || ft == MAC_FILTER_UP_AND_DW_TFI ||
                          (vp_BlockType == 1 && (c.v_MessageType == 2 || c.v_MessageType == 10))) &&
                         (s_rld_FilterFromRRM.v_CtrlAck >> 4) == 0 && v_rld_BurstType != RLD_BURST_ACCESS;
  if (vl_Normal) {
    t_PACCH_NB& nb = r.pdu_up.pacch_nb;
    const u32 t = v_rld_TlliToSend;
    nb.priority = vl_Priority;
    nb.type = 0;
    nb.data[0] = static_cast<u8>(0x40 + (v_rld_RetryBit & 1));
    // The TLLI straddles octets because eight header bits and six type bits precede it. For
    // 0xC0000001 with v_rld_CtrlAck 3, octets 1 and 5 are both 0x07; 48 bits are filled, hence the
    // start of the padding.
    nb.data[1] = static_cast<u8>(0x04 | t >> 30);
    nb.data[2] = static_cast<u8>(t >> 22);
    nb.data[3] = static_cast<u8>(t >> 14);
    nb.data[4] = static_cast<u8>(t >> 6);
    nb.data[5] = static_cast<u8>((t & 63) << 2 | (v_rld_CtrlAck & 3));
    lint03_05PadRemainingBits(48, nb.data, RLD_TX_BLOCK);
  } else {
    t_PACCH_AB& ab = r.pdu_up.pacch_ab;
    ab.priority = vl_Priority;
    ab.type = 1;
    // With v_rld_CtrlAck 3 the short form is 0x7F; the other, 11 bits long, is 0xFC 0xE0.
    if ((s_rld_FilterFromRRM.v_CtrlAck & 15) != 1) {
      ab.data[0] = static_cast<u8>(0x7C | (v_rld_CtrlAck & 3));
    } else {
      ab.data[0] = 0xFC;
      ab.data[1] = static_cast<u8>(0x80 + ((v_rld_CtrlAck << 5) & 0x60));
    }
  }
  r.exec_time = {sp_Polled.v_TdmaFrame, sp_Polled.v_Qb};
  r.s_Header.s_FsmHeader.v_Length = sizeof r;
  r.s_Header.s_FsmHeader.v_OperationType = MP_pack_tx_PDCH_req;
  r.s_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_RLD);
  r.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  r.s_Header.v_queue_id = v_rld_AckQueue;
  r.s_Header.v_message_id = 0;
  l1s19_0FifoSend(reinterpret_cast<t_req*>(&r));
}

void rld1_30AnalyseCtrlMessage(u8 vp_Length, const u8* pp_Message) {
  if (vp_Length == 0) return;
  const u8 vl_Type = pp_Message[0] >> 2;
  t_rld_FilterOut o{};
  const u8 vl_Ours = rld4_Filter(vl_Type, vp_Length, pp_Message, &o);
  // Comes after the filter, because that can still change the burst type and the queue of the
  // answer.
  if (vl_Ours && v_rld_AckBlock) rld1_31AckControlOrDataBlock(1);
  if (o.v_StartCtrlAck) {
    auto* m = reinterpret_cast<t_mac_RalDwStartCtrlAckReq*>(
        rld1_NewMsg(sizeof(t_mac_RalDwStartCtrlAckReq), RAL_DW_START_CTRL_ACK_REQ, PROCESS_MAC));
    if (m != nullptr) {
      const t_ExecTime t = s_rld_ExecTimePacketCellChangeOrder;
      m->v_PollingExecTime[0] = static_cast<u8>(t.v_TdmaFrame >> 8);
      m->v_PollingExecTime[1] = static_cast<u8>(t.v_TdmaFrame);
      m->v_PollingExecTime[2] = static_cast<u8>(t.v_Qb >> 8);
      m->v_PollingExecTime[3] = static_cast<u8>(t.v_Qb);
      rld2_QueueMessage(&m->s_Header);
    }
  }
  rld2_QueueMessage(o.p_Persistence);
  if (o.v_UplinkAckNack) rld2_QueueUplinkAckNack(pp_Message, vp_Length, s_rld_ControlBlock.s_BlockInfo.v_TdmaFrame);
  // These three carry the time of the poll answer for MAC, most significant octet first; without a
  // poll the field holds MAC_NOT_POLLED.
  if (o.p_Main != nullptr && (vl_Type == 2 || vl_Type == 7 || vl_Type == 10)) {
    const t_rld_ControlBlock& c = s_rld_ControlBlock;
    u32 vl_Poll = MAC_NOT_POLLED;
    if (c.s_BlockHeader.v_SP) {
      const t_ExecTime t = rld1_40ComputeExecTime(c.s_BlockInfo.v_TdmaFrame, c.s_BlockInfo.v_QB, c.s_BlockHeader.v_RRBP);
      vl_Poll = u32{t.v_TdmaFrame} << 16 | t.v_Qb;
    }
    u8* p = vl_Type == 2 ? reinterpret_cast<t_mac_RalPeerDwAssignReq*>(o.p_Main)->v_PollingExecTime
                         : reinterpret_cast<t_mac_RalPeerUpAssignReq*>(o.p_Main)->v_PollingExecTime;
    p[0] = static_cast<u8>(vl_Poll >> 24);
    p[1] = static_cast<u8>(vl_Poll >> 16);
    p[2] = static_cast<u8>(vl_Poll >> 8);
    p[3] = static_cast<u8>(vl_Poll);
  }
  rld2_QueueMessage(o.p_Main);
  rld2_QueueMessage(o.p_Paging);
}

// Takes ownership in every case: a message that finds the list full is released. Null is accepted,
// so the caller can pass on whatever the filter left empty.
void rld2_QueueMessage(t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr) return;
  if (v_OutCount == RLD_MAX_OUT) {
    RtkReleaseMemory(pp_Msg);
    return;
  }
  a_Out[v_OutCount++] = pp_Msg;
}

// Copies the message because the received block is released before rld2_SendLists has it analysed.
// With four already waiting, a further one is dropped.
void rld2_QueueUplinkAckNack(const u8* pp_Message, u8 vp_Length, u16 vp_Frame) {
  if (v_UpAckNackCount == 4) return;
  t_rld_PacketUplinkAckNack& u = a_UpAckNack[v_UpAckNackCount++];
  const u8 n = vp_Length < RLD_CTRL_MAX ? vp_Length : u8{RLD_CTRL_MAX};
  std::memset(u.a_Message, 0, sizeof u.a_Message);
  std::memcpy(u.a_Message, pp_Message, n);
  u.v_TdmaFrame = vp_Frame;
  u.v_CtrlMessageLength = n;
}

void rld2_ClearLists() {
  for (u8 i = 0; i < v_OutCount; ++i) RtkReleaseMemory(a_Out[i]);
  v_OutCount = 0;
  v_UpAckNackCount = 0;
  p_Message = nullptr;
}

void rld2_DropUplinkAckNacks() { v_UpAckNackCount = 0; }

// Hands each message to its receiver, then resets the count so that rld2_ClearLists cannot release
// it again. The uplink acknowledgements are analysed after the messages have been sent.
void rld2_SendLists() {
  for (u8 i = 0; i < v_OutCount; ++i) Rtk05_10SendFilledMsgToProcess(a_Out[i]);
  v_OutCount = 0;
  for (u8 i = 0; i < v_UpAckNackCount; ++i) {
    const t_rld_PacketUplinkAckNack& u = a_UpAckNack[i];
    rlu26_00AnalysePacketUplinkAckNack(u.a_Message, u.v_TdmaFrame, u.v_CtrlMessageLength);
  }
  v_UpAckNackCount = 0;
  p_Message = nullptr;
}
