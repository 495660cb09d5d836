// MAC's requests to layer 1: uplink control blocks into layer 1's FIFO and
// the MACPH configuration messages to the layer-1 task. One-shot values
// (timing advance, starting time, before-time allocation, received frame)
// are reset once copied.
#include <cstring>

#include "l1s.h"
#include "lint.h"
#include "mac0int.h"

// Turns the MAC records into requests for layer 1 along two paths. Uplink control blocks are built
// in this one static request, which is cleared, filled and passed to l1s19_0FifoSend for each
// block. Configuration goes out in newly allocated messages to PROCESS_L1A, filled from the TBF
// records, the stored downlink assignment and the cell record. The allocation is tested before a
// one-shot value is consumed, so a failed send leaves it for the next one.
t_req s_mac_MpPackTxPdchReq;

namespace {

template <typename B>
struct t_Macph {
  t_MsgHeader s_Header;
  B s_Body;
};

template <typename B>
t_Macph<B>* NewMacph() {
  return mac_NewFilled<t_Macph<B>>();
}

template <typename B>
void SendMacph(t_Macph<B>* pp_Msg, t_OperationType vp_Op) {
  mac_Send(pp_Msg, vp_Op, PROCESS_L1A);
}

void CopyFreqAlloc(t_l1a_FreqAlloc& rp_To, const t_mac_MobileAllocation& rp_From) {
  rp_To.Maio = rp_From.v_Maio;
  rp_To.Hsn = rp_From.v_Hsn;
  rp_To.FreqBand = rp_From.v_FreqBand;
  rp_To.NbFreq = rp_From.v_NbFreq;
  // The copy has the size of the target array, so a_Freq must be at least as large as MA.
  std::memcpy(rp_To.MA, rp_From.a_Freq, sizeof rp_To.MA);
  // A list that ends in ARFCN 0 is turned so that 0 comes first: {5, 10, 0} becomes {0, 5, 10}.
  // The range test must stay in front, because it guards the index NbFreq - 1.
  if (rp_To.NbFreq >= 1 && rp_To.NbFreq <= PH_MA_MAX && rp_To.MA[rp_To.NbFreq - 1] == 0) {
    mac04_12MoveArfcnZero(rp_To.MA, rp_To.NbFreq);
  }
}

void CopyTa(t_l1a_Packet_TA& rp_To, const t_mac_TA& rp_From) {
  rp_To.TA = rp_From.v_TimingAdvValue;
  rp_To.UL_TA_Index = rp_From.v_UplinkTAIndex;
  rp_To.UL_TA_TN = rp_From.v_UplinkTATimeslotNumber;
  rp_To.DL_TA_Index = rp_From.v_DownlinkTAIndex;
  rp_To.DL_TA_TN = rp_From.v_DownlinkTATimeslotNumber;
}

// The stored timing advance, then none.
void TakeTa(t_l1a_Packet_TA& rp_To) {
  t_mac_TA& ta = s_mac_UpAndDwTbf.s_TimingAdvance;
  CopyTa(rp_To, ta);
  // 0xFF marks the timing advance as used up, so that a later request does not apply the old one
  // again.
  std::memset(&ta, 0xFF, sizeof ta);
}

// The gamma of each timeslot of either direction, 0xFF for the others.
void CopyGammas(u8* pp_To) {
  const u8 vl_Slots = static_cast<u8>(s_mac_UplinkTbf.v_TimeslotAllocUp | s_mac_DownlinkTbf.v_TimeslotAllocDw);
  // Bit 0x80 is timeslot 0, and the shift binds tighter than the mask. With 0x40 up and 0x60 down,
  // the union 0x60 gives timeslots 1 and 2 their gamma and the other six 0xFF.
  for (u8 i = 0; i < 8; ++i) pp_To[i] = (vl_Slots & 0x80u >> i) != 0 ? s_mac_UpAndDwTbf.a_Gamma[i] : 0xFF;
}

u16 TakeStartingTime() {
  const u16 vl_Time = s_mac_UpAndDwTbf.v_StartingTime;
  s_mac_UpAndDwTbf.v_StartingTime = MAC_NO_TIME;
  return vl_Time;
}

void FillTxHeader(u8 vp_TypeOfQueue, u16 vp_qb, u16 vp_FrameNumber) {
  t_req& r = s_mac_MpPackTxPdchReq;
  // The same buffer serves both burst types, so what the last block left in these parts is cleared
  // first.
  std::memset(&r, 0, sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH));
  r.s_Header.s_FsmHeader = {sizeof(t_pack_tx_PDCH_req), rtk_MakeIdentity(0, PROCESS_MAC),
                            rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_tx_PDCH_req};
  r.s_Header.v_queue_id = vp_TypeOfQueue;
  r.pack_tx_PDCH.exec_time = {vp_FrameNumber, vp_qb};
}

}  // namespace

void mac04_12MoveArfcnZero(u16* pp_FreqList, u8 vp_Length) {
  // One entry has nothing to move, and the upper limit keeps the memmove within PH_MA_MAX entries.
  // The last entry is overwritten, so the caller must know that it is the 0 being moved.
  if (vp_Length < 2 || vp_Length > PH_MA_MAX) return;
  std::memmove(pp_FreqList + 1, pp_FreqList, (vp_Length - 1u) * sizeof(u16));
  pp_FreqList[0] = 0;
}

void mac04_00SendNormalBurstCtrlBlock(u8 vp_RepeatPackResReq, u8 vp_ByteOffset, u8 vp_BitOffset, u8 vp_SignVarInsert,
                                      u8 vp_ILevelInsert, u8 vp_TypeOfQueue, u16 vp_qb, u16 vp_FrameNumber,
                                      u16 vp_BlockIdentifier, const u8* pp_CtrlBlock) {
  FillTxHeader(vp_TypeOfQueue, vp_qb, vp_FrameNumber);
  t_PACCH_NB& nb = s_mac_MpPackTxPdchReq.pack_tx_PDCH.pdu_up.pacch_nb;
  // Priority 2 goes to blocks with 4 in the upper six bits of the second octet, that is 0x10 to
  // 0x13; other blocks get 0.
  nb.priority = (pp_CtrlBlock[1] >> 2) == 4 ? 2 : 0;
  nb.type = vp_RepeatPackResReq != 0 ? 2 : 0;
  nb.byte_offset = vp_ByteOffset;
  nb.bit_offset = vp_BitOffset;
  nb.sign_var_insert = vp_SignVarInsert;
  nb.i_level_insert = vp_ILevelInsert;
  nb.bsn = vp_BlockIdentifier;
  nb.cs = 0;
  std::memcpy(nb.data, pp_CtrlBlock, sizeof nb.data);
  l1s19_0FifoSend(&s_mac_MpPackTxPdchReq);
}

void mac04_01SendAccessBurstCtrlBlock(u8 vp_TypeOfQueue, u16 vp_qb, u16 vp_FrameNumber, const u8* pp_CtrlBlock) {
  FillTxHeader(vp_TypeOfQueue, vp_qb, vp_FrameNumber);
  t_PACCH_AB& ab = s_mac_MpPackTxPdchReq.pack_tx_PDCH.pdu_up.pacch_ab;
  ab.priority = 0;
  ab.type = 1;
  ab.data[0] = pp_CtrlBlock[0];
  ab.data[1] = pp_CtrlBlock[1];
  l1s19_0FifoSend(&s_mac_MpPackTxPdchReq);
}

void mac04_02SendMacphPackDlSingleBlockReq() {
  auto* m = NewMacph<t_l1a_Macph_PackDlSingleBlockReq>();
  if (m == nullptr) return;
  t_mac_PacketDownlinkAssignment& a = s_mac_DownAssignment;
  m->s_Body.StartTime = a.v_StartingTime;
  // This starting time belongs to the stored assignment and not to the common TBF record, so
  // TakeStartingTime cannot reset it.
  a.v_StartingTime = MAC_NO_TIME;
  m->s_Body.TimeSlot = mac05_30TimeslotBitmapToTimeslotNumber(a.v_TimeslotAllocation);
  m->s_Body.Tsc = a.v_Tsc;
  CopyFreqAlloc(m->s_Body.FreqAlloc, a.s_MobileAllocationAT);
  SendMacph(m, MACPH_PACK_DL_SINGLE_BLOCK_REQ);
}

// Builds the fixed bits of the access request and states the number of random bits beside them. An
// unknown type is reported and returns before any memory is taken.
void mac04_03SendMacphPackFullPccchReq(const t_mac_PrachCtrlParam* pp_PrachCtrlParam, u8 vp_PrachType) {
  const u8 vl_Prio = s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio & 3u;
  const u8 vl_Class = lint02_01GetMultislotClass();
  const u32 vl_Octets = s_mac_UplinkTbf.s_ChannelReqDesc.v_NbOctetCount;
  // Rounded up to blocks of 16 octets: 100 octets give 7 blocks, which the short types code as 6,
  // so 0x98 plus the priority on 11 bits and 0x30 on 8 bits.
  const u32 vl_Blocks = (vl_Octets + 15u) / 16u;
  const bool vl_Eleven = s_mac_CellInfo.v_AccessBurstType != 0;
  u32 vl_Data;
  u8 vl_Random = 3;
  switch (vp_PrachType) {
    // The class is sent less one, above the two priority bits: class 5 with priority 2 gives 18.
    case MAC_PRACH_ONE_PHASE_11: vl_Data = (vl_Class - 1u) << 2 | vl_Prio; break;
    case MAC_PRACH_ONE_PHASE_8: vl_Data = 0x80u | (vl_Class - 1u) << 2; vl_Random = 2; break;
    case MAC_PRACH_SHORT_11: vl_Data = 0x80u | (vl_Blocks - 1u) << 2 | vl_Prio; break;
    case MAC_PRACH_SHORT_8: vl_Data = (vl_Blocks - 1u) << 3; break;
    case MAC_PRACH_TWO_PHASE_11: vl_Data = 0xC0u | vl_Prio; break;
    case MAC_PRACH_TWO_PHASE_8: vl_Data = 0x40; break;
    case MAC_PRACH_PAGE_11: vl_Data = 0xC4; break;
    case MAC_PRACH_PAGE_8: vl_Data = 0x48; break;
    case MAC_PRACH_CELL_UPDATE_11: vl_Data = 0xC8; break;
    case MAC_PRACH_CELL_UPDATE_8: vl_Data = 0x50; break;
    case MAC_PRACH_MM_11: vl_Data = 0xCC; break;
    case MAC_PRACH_MM_8: vl_Data = 0x58; break;
    case MAC_PRACH_SINGLE_BLOCK_11: vl_Data = 0xD0; break;
    case MAC_PRACH_SINGLE_BLOCK_8: vl_Data = 0x60; break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, MAC_GD_PRACH_TYPE);
      return;
  }
  // Relies on the order of the enumeration: the page type and those after it take their random
  // size from the cell's burst type, while the phase and short types must come before it and keep
  // the size set above.
  if (vp_PrachType >= MAC_PRACH_PAGE_11) vl_Random = vl_Eleven ? 5 : 3;
  auto* m = NewMacph<t_l1a_Macph_PackFullPccchReq>();
  if (m == nullptr) return;
  m->s_Body.PRACH_ControlParam = {pp_PrachCtrlParam->v_MaxRetrans, pp_PrachCtrlParam->v_S,
                                  pp_PrachCtrlParam->v_TxInteger, pp_PrachCtrlParam->v_PersLevel};
  m->s_Body.AccessBurstType = s_mac_CellInfo.v_AccessBurstType;
  m->s_Body.PRACH_RandomSize = vl_Random;
  m->s_Body.PRACH_Data = static_cast<u8>(vl_Data);
  m->s_Body.PMAX = s_mac_CellInfo.v_PMax;
  SendMacph(m, MACPH_PACK_FULL_PCCCH_REQ);
}

void mac04_04SendMacphPackRepeatAllocReq(const t_mac_RalUpUplinkAckNackReq* pp_RalUpUplinkAckNackReq) {
  auto* m = NewMacph<t_l1a_Macph_PackRepeatAllocReq>();
  if (m == nullptr) return;
  // Copied with CopyTa and not TakeTa, so the stored timing advance survives for the next request
  // that carries it.
  CopyTa(m->s_Body.Packet_TA, s_mac_UpAndDwTbf.s_TimingAdvance);
  CopyGammas(m->s_Body.Gamma);
  m->s_Body.Alpha = s_mac_UpAndDwTbf.s_GlobalPowCtrlParam.v_Alpha;
  m->s_Body.TsOverride = pp_RalUpUplinkAckNackReq->v_TsOverride;
  m->s_Body.FN_Modulo42432 = rtk_GetBe16(pp_RalUpUplinkAckNackReq->v_FrameNumber);
  SendMacph(m, MACPH_PACK_REPEAT_ALLOC_REQ);
}

// The two actions decide which allocation parts are filled; power control, frequencies and timing
// go out whatever they are. One-shot values are consumed on the way, so a second call does not
// send the same request again.
void mac04_06SendMacphPackTransferReq(u8 vp_DwAction, u8 vp_UpAction) {
  auto* m = NewMacph<t_l1a_Macph_PackTransferReq>();
  if (m == nullptr) return;
  t_l1a_Macph_PackTransferReq& b = m->s_Body;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  const t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  const t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  b.TBF_Mode.DL_Action = vp_DwAction;
  b.TBF_Mode.UL_Action = vp_UpAction;
  b.TBF_Mode.MAC_Mode = r.v_MacMode;
  if (vp_DwAction == MAC_TBF_SET || vp_DwAction == MAC_TBF_KEEP) {
    b.DL_Allocation.DL_MeasMapping = {d.s_MeasMapping.v_MeasStartingTime, d.s_MeasMapping.v_MeasInterval,
                                      d.s_MeasMapping.v_MeasBitmap};
    b.DL_Allocation.DL_TFI = d.v_DwTfi;
    b.DL_Allocation.DL_TimeslotAllocation = d.v_TimeslotAllocDw;
  }
  t_l1a_UL_Allocation& ul = b.UL_Allocation;
  if (vp_UpAction == MAC_TBF_SET || vp_UpAction == MAC_TBF_KEEP) {
    // The stored MAC mode picks which uplink layout is filled, so it must be set before this call.
    if (r.v_MacMode == MAC_MODE_FIXED) {
      const t_mac_UplinkFixedAllocForRlc& f = u.s_UplinkFixedAllocForRlc;
      ul.UL_FixedAllocation.UL_DownlinkControlTimeslot = u.v_DwCtrlTimeslot;
      ul.UL_FixedAllocation.UL_BlocksOrBlockPeriods = f.v_BBP;
      ul.UL_FixedAllocation.UL_AllocationBitmapLength = f.v_BitmapLength;
      std::memcpy(ul.UL_FixedAllocation.UL_AllocationBitmap, f.a_AllocBitmap, sizeof f.a_AllocBitmap);
    } else {
      std::memcpy(ul.UL_DynamicAllocation.UL_USF, u.a_Usf, sizeof u.a_Usf);
      ul.UL_DynamicAllocation.UL_USF_Granularity = u.v_UsfGranularity;
    }
    ul.TLLI = v_mac_Tlli;
    ul.UL_TFI = u.v_UpTfi;
    ul.UL_TimeslotAllocation = u.v_TimeslotAllocUp;
  } else if (vp_UpAction == MAC_TBF_SINGLE_BLOCK) {
    ul.TLLI = v_mac_Tlli;
    ul.UL_TimeslotAllocation = u.v_TimeslotAllocUp;
  }
  TakeTa(b.Packet_TA);
  b.BTS_DownPwrControl.P0 = r.s_BtsDownPowerControl.v_P0;
  b.BTS_DownPwrControl.PR_Mode = r.s_BtsDownPowerControl.v_PrMode;
  b.BTS_DownPwrControl.BTS_PWR_CTRL_Mode = r.s_BtsDownPowerControl.v_BtsPwrCtrlMode;
  CopyGammas(b.Gamma);
  b.Alpha = r.s_GlobalPowCtrlParam.v_Alpha;
  b.PMAX = s_mac_CellInfo.v_PMax;
  b.AccessBurstType = s_mac_CellInfo.v_AccessBurstType;
  b.Tsc = r.v_Tsc;
  b.StartTime = TakeStartingTime();
  const t_mac_MobileAllocation& ma = r.s_CurrentMa;
  // A single frequency goes out as 254, whatever number the allocation has. Several frequencies
  // without a number that layer 1 can be given go out as 255, otherwise as the allocation's
  // number.
  if (ma.v_NbFreq == 1) {
    b.IntChanId = 254;
  } else if (ma.v_MaNumber == MAC_MA_SI13 || ma.v_MaNumber == MAC_MA_DIRECT || ma.v_MaNumber == 0xFF) {
    b.IntChanId = 255;
  } else {
    b.IntChanId = ma.v_MaNumber;
  }
  CopyFreqAlloc(b.FreqAlloc, ma);
  // The copy in b.StartTime is tested because TakeStartingTime has already reset the stored one.
  // The count 254 goes out here in place of a list, and a stored before-time allocation is left
  // untouched.
  if (s_mac_DownAssignment.v_PDAInIdle52 == 1 && vp_DwAction == MAC_TBF_SET &&
      (r.v_PollingExecTime != MAC_NOT_POLLED || b.StartTime != MAC_NO_TIME)) {
    b.FreqAllocBefore.NbFreq = 254;
  } else if (r.s_MaBeforeTime.v_MaNumber != 0xFF) {
    CopyFreqAlloc(b.FreqAllocBefore, r.s_MaBeforeTime);
    r.s_MaBeforeTime.v_MaNumber = 0xFF;
  }
  b.FN_Modulo42432 = r.v_ReceivedCtrlBlockFn;
  r.v_ReceivedCtrlBlockFn = MAC_NO_TIME;
  SendMacph(m, MACPH_PACK_TRANSFER_REQ);
}

void mac04_07SendMacphPackUlSingleBlockReq() {
  auto* m = NewMacph<t_l1a_Macph_PackUlSingleBlockReq>();
  if (m == nullptr) return;
  t_l1a_Macph_PackUlSingleBlockReq& b = m->s_Body;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  b.StartTime = TakeStartingTime();
  b.TimeSlot = mac05_30TimeslotBitmapToTimeslotNumber(s_mac_UplinkTbf.v_TimeslotAllocUp);
  // An empty uplink bitmap makes the timeslot 0xFF; the range test keeps that from being used as
  // an index into the eight gammas.
  b.Gamma_TN = b.TimeSlot < 8 ? r.a_Gamma[b.TimeSlot] : 0xFF;
  b.Alpha = r.s_GlobalPowCtrlParam.v_Alpha;
  b.PMAX = s_mac_CellInfo.v_PMax;
  b.Tsc = r.v_Tsc;
  TakeTa(b.Packet_TA);
  CopyFreqAlloc(b.FreqAlloc, r.s_CurrentMa);
  std::memcpy(b.Data, a_mac_RrmCtrlBlock, sizeof b.Data);
  SendMacph(m, MACPH_PACK_UL_SINGLE_BLOCK_REQ);
}

void mac04_09SendMacphPackUpdateTaTxReq(u8 vp_TaTxUpdated) {
  auto* m = NewMacph<t_l1a_Macph_PackUpdateTaTxReq>();
  if (m == nullptr) return;
  t_l1a_Macph_PackUpdateTaTxReq& b = m->s_Body;
  const t_mac_GlobalPowCtrlParam& g = s_mac_UpAndDwTbf.s_GlobalPowCtrlParam;
  // Taken whatever vp_TaTxUpdated says, so the stored timing advance is gone after this request.
  TakeTa(b.Packet_TA);
  b.GlobalPowerControlParam.Alpha = g.v_Alpha;
  b.GlobalPowerControlParam.T_AVG_W = g.v_TAvgW;
  b.GlobalPowerControlParam.T_AVG_T = g.v_TAvgT;
  b.GlobalPowerControlParam.Pb = g.v_Pb;
  b.GlobalPowerControlParam.PC_MeasChan = g.v_PcMeas;
  b.GlobalPowerControlParam.N_AVG_I = g.v_NAvgI;
  CopyGammas(b.Gamma);
  b.PMAX = s_mac_CellInfo.v_PMax;
  b.TA_TX_Update = vp_TaTxUpdated;
  SendMacph(m, MACPH_PACK_UPDATE_TA_TX_REQ);
}

void mac04_10SendMacphPackPdchReleaseReq(u8 vp_TimeslotAvailable) {
  auto* m = NewMacph<t_l1a_Macph_PackPdchReleaseReq>();
  if (m == nullptr) return;
  m->s_Body.TimeSlots_Available = vp_TimeslotAvailable;
  SendMacph(m, MACPH_PACK_PDCH_RELEASE_REQ);
}

void mac04_11SendMacphPackTestModeReq(u8 vp_Mode) {
  auto* m = NewMacph<t_l1a_Macph_PackTestModeReq>();
  if (m == nullptr) return;
  m->s_Body.Mode = vp_Mode;
  SendMacph(m, MACPH_PACK_TEST_MODE_REQ);
}

void mac04_13SendMacphPackCtrlAckReq(u8 vp_MaxRetrans) {
  auto* m = NewMacph<t_l1a_Macph_PackCtrlAckReq>();
  if (m == nullptr) return;
  t_l1a_Macph_PackCtrlAckReq& b = m->s_Body;
  b.PMAX = s_mac_CellInfo.v_PMax;
  // The low 16 bits hold the quarter-bit part of the polling time. With GSM's 5000 quarter bits
  // per frame and 625 per timeslot, 1900 gives timeslot 3.
  b.TimeSlot = static_cast<u8>((s_mac_UpAndDwTbf.v_PollingExecTime & 0xFFFFu) % L1_QB_PER_FRAME / L1_QB_PER_SLOT);
  b.Tsc = s_mac_DownAssignment.v_Tsc;
  b.AccessBurstType = s_mac_CellInfo.v_AccessBurstType;
  // vp_MaxRetrans acts as a switch here: 0xFF adds the frequencies of the stored assignment, and
  // the value itself is not put in the message.
  if (vp_MaxRetrans == 0xFF) CopyFreqAlloc(b.FreqAlloc, s_mac_DownAssignment.s_MobileAllocationAT);
  SendMacph(m, MACPH_PACK_CTRL_ACK_REQ);
}

void mac04_14SendMacphPackUpdateFullPccchReq(u8 vp_PersistenceLevel) {
  auto* m = NewMacph<t_l1a_Macph_PackUpdateFullPccchReq>();
  if (m == nullptr) return;
  m->s_Body.PersistenceLevel = vp_PersistenceLevel;
  SendMacph(m, MACPH_PACK_UPDATE_FULL_PCCCH_REQ);
}
