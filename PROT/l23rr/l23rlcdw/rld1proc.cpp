// RLC downlink: the process, its configuration, the downlink TBF and the
// bookkeeping of the control blocks it hands to layer 1.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "rld0int.h"
#include "rlu.h"
#include "trace.h"

// Runs the downlink RLC process as state tables (idle, transfer, test mode) whose handlers receive
// kernel messages and timers. MAC opens a TBF in idle, which resets the receive window and starts
// T3190; received blocks then go to the data and control code, and release, abort or expiry leads
// back to idle. Control blocks handed to layer 1 are remembered by their execution time, and the
// action they stand for is carried out or dropped once layer 1 confirms or rejects that time.
// These records are shared with the other RLD sources, and rld1_24InitRLCDown must run before the
// first message.
t_FilterFromMac s_rld_FilterFromMac;
t_FilterFromRRM s_rld_FilterFromRRM;
u8 v_rld_Mode;
u16 v_rld_T3192Value;
u32 v_rld_CurrentTlliForDwTBF, v_rld_TlliToSend;
u8 v_rld_RetryBit;
bool v_rld_SendEstablishRsp;
// Set to 1 when the release has been announced to MAC. It keeps rld3_17ReleaseDwTBF from
// announcing twice and tells ModifyInd that a fresh transfer begins.
u8 v_rld_WaitReleaseCnf, v_rld_OneDataBlockReceived;
u16 v_rld_ExpNbT3190;
// An execution-time slot is unused when both halves are RLD_FREE. Zero is a real time, so static
// zeroing is not enough and the initialisation has to clear the slots explicitly.
t_ExecTime s_rld_ExecTimeChannelDesc, s_rld_ExecTimeRelease, s_rld_ExecTimeFAI;
t_ExecTime s_rld_ExecTimePacketTbfRelease, s_rld_ExecTimePacketTbfRelease2;
// Messages owned here while their acknowledgement is pending. ServeCnf either sends or releases
// them, then nulls the pointer together with its slot.
t_MsgHeader *p_rld_SavedPacketTbfRelease, *p_rld_SavedPacketTbfRelease2;
t_ExecTime s_rld_ExecTimePacketCellChangeOrder;
t_MsgHeader* p_rld_SaveRlmDwCellChangeInd;
t_ChannelRequest s_rld_ChannelRequest;
// 1 while a channel request still waits to be sent; 0 once it is queued with an acknowledgement. A
// rejection by layer 1 raises it again.
u8 v_rld_ChannelDescriptionToBeSend;
u8 a_rld_SavedPacketDownlinkAckNack[RLD_TX_BLOCK];
t_pack_tx_PDCH_req s_rld_SendTxPdchReq;
// Defaults that hold until GRR_CONFIG_REQ replaces them; rld1_24InitRLCDown restores the same two
// values.
u16 v_rld_PduLengthMax = 769;
u8 v_rld_PduOffset = 53;
const t_OperationDescriptor* p_rld_State;

namespace {

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_RLD); }
constexpr t_TimerID Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_RLD, vp_Op); }

// Stops the timer first, so a second start counts the full duration again instead of meeting a
// timer that is still running.
void Start(t_OperationType vp_Op, u32 vp_Ticks) {
  RtkStopTimer(Timer(vp_Op));
  RtkStartTimer(Timer(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_RLD), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}
void Stop(t_OperationType vp_Op) { RtkStopTimer(Timer(vp_Op)); }

// Milliseconds to timer ticks of two TDMA frames (4.615 ms each), plus one so that rounding down
// cannot shorten the wait. 500 ms gives 108 frames, 54 pairs, 55 ticks. The product reaches
// 1,500,000, so it has to be computed in 32 bits.
u32 T3192Ticks() { return (u32{v_rld_T3192Value} * 1000 / 4615) / 2 + 1; }

// Null when the kernel object is not a message, for example a timer; handlers test the result
// before they read the body.
const t_MsgHeader* Msg(t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}
template <typename T>
const T* Body(t_RtkObject* pp_Object) {
  return mac_Body<T>(Msg(pp_Object));
}

// Sends a primitive that is only a header. If no memory is left, nothing is sent and the caller is
// not told.
void SendEmpty(t_OperationType vp_Op) {
  if (t_MsgHeader* m = rld1_NewMsg(sizeof(t_MsgHeader), vp_Op, PROCESS_MAC)) Rtk05_10SendFilledMsgToProcess(m);
}

void ClearSlot(t_ExecTime& rp_Slot) { rp_Slot = RLD_UNUSED; }

}  // namespace

// Milliseconds, indexed by the three-bit T3192 code. Code 3 gives 0, which rld3_17ReleaseDwTBF
// treats as release without waiting.
const u16 a_rld_T3192Table[8] = {500, 1000, 1500, 0, 80, 120, 160, 200};
const u8 a_rld_TabRrbp[4] = {13, 17, 21, 26};

// vp_Length counts the header as well as the body. The whole message is zeroed, so callers fill in
// only the fields that differ from 0. Returns null when the pool is empty; the caller owns the
// message until it is sent.
t_MsgHeader* rld1_NewMsg(u16 vp_Length, t_OperationType vp_Op, u8 vp_To) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  if (m == nullptr) return nullptr;
  std::memset(m, 0, vp_Length);
  m->v_Length = vp_Length;
  m->v_OperationType = vp_Op;
  m->s_Transmitter = Self();
  m->s_Receiver = rtk_MakeIdentity(0, vp_To);
  return m;
}

// Sends a message built earlier, overwriting its operation and addresses. Null is accepted because
// a held slot may have no message with it.
void rld1_SendToMac(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr) return;
  pp_Msg->v_OperationType = vp_Op;
  pp_Msg->s_Transmitter = Self();
  pp_Msg->s_Receiver = rtk_MakeIdentity(0, PROCESS_MAC);
  Rtk05_10SendFilledMsgToProcess(pp_Msg);
}

void rld1_SendRelease(u8 vp_Cause) {
  auto* m = reinterpret_cast<t_mac_Release*>(rld1_NewMsg(sizeof(t_mac_Release), RAL_DW_TBF_RELEASE_REQ, PROCESS_MAC));
  if (m == nullptr) return;
  m->v_RelCause = vp_Cause;
  Rtk05_10SendFilledMsgToProcess(&m->s_Header);
}

// Finds the frame in which a polled answer is due. Offsets 13 and 26 keep the frame's position
// modulo 13, but 17 and 21 may miss a block start (0, 4 or 8) and then need one frame more. Frame
// 8 with code 1 gives 25, remainder 12, so 26 is returned; frame 0 gives 17, remainder 4, and
// stays.
t_ExecTime rld1_40ComputeExecTime(u16 vp_Frame, u16 vp_Qb, u8 vp_Rrbp) {
  vp_Rrbp &= 3;
  u32 f = (u32{vp_Frame} + a_rld_TabRrbp[vp_Rrbp]) % L1_FN_MOD;
  if (vp_Rrbp == 1 || vp_Rrbp == 2) {
    const u32 r = f % 13;
    if (r != 0 && r != 4 && r != 8) f = (f + 1) % L1_FN_MOD;
  }
  return {static_cast<u16>(f), vp_Qb};
}

// Returns window, flags and reassembly to the start of a TBF. The slots for the uplink
// acknowledgement, held TBF releases and cell change are left alone, so their confirmations still
// count after the downlink TBF has ended.
void rld1_34InitDataTransfer() {
  v_rld_Vq = v_rld_Vr = 0;
  rld3_FreeStore();
  std::memset(a_rld_Vn, 0, sizeof a_rld_Vn);
  v_rld_WaitReleaseCnf = 0;
  v_rld_OneDataBlockReceived = 0;
  v_rld_FBIReceived = false;
  v_rld_WaitBeginPDU = 0;
  v_rld_ChannelDescriptionToBeSend = 0;
  ClearSlot(s_rld_ExecTimeChannelDesc);
  ClearSlot(s_rld_ExecTimeRelease);
  // A half-built frame still belongs to this process, so its buffer is given back before the
  // pointers are cleared; otherwise it would be lost.
  if (v_rld_LLCPDUCurrentlyBuilt) {
    dmm0_5ReleaseMemory(p_rld_StartPdu);
    v_rld_LLCPDUCurrentlyBuilt = false;
  }
  p_rld_StartPdu = p_rld_OnPdu = nullptr;
  v_rld_CurrentLengthPdu = 0;
}

void rld1_24InitRLCDown() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_RLD, &vl_Instance);
  p_rld_State = s_rld_Idle;
  // Must precede rld1_34InitDataTransfer, which releases p_rld_StartPdu when this flag is set.
  v_rld_LLCPDUCurrentlyBuilt = false;
  rld1_34InitDataTransfer();
  v_rld_ExpNbT3190 = 0;
  // 255 is no valid coding scheme (0 to 3), so the first block received differs from the
  // remembered value.
  for (t_rld_DataBlock& b : a_rld_DataBlockTab) b.s_BlockInfo.v_CS = 255;
  v_rld_LastCtrlCs = 255;
  s_rld_FilterFromMac = {};
  ClearSlot(s_rld_ExecTimeFAI);
  ClearSlot(s_rld_ExecTimePacketTbfRelease);
  ClearSlot(s_rld_ExecTimePacketTbfRelease2);
  ClearSlot(s_rld_ExecTimePacketCellChangeOrder);
  p_rld_SavedPacketTbfRelease = p_rld_SavedPacketTbfRelease2 = p_rld_SaveRlmDwCellChangeInd = nullptr;
  s_rld_FilterFromRRM = {};
  std::memset(s_rld_FilterFromRRM.a_Imsi, 0xFF, sizeof s_rld_FilterFromRRM.a_Imsi);
  v_rld_CurrentTlliForDwTBF = v_rld_TlliToSend = 0;
  v_rld_RetryBit = 0;
  v_rld_PduLengthMax = 769;
  v_rld_PduOffset = 53;
  rld2_ResetSaved();
}

// May be called repeatedly. The first call stops T3190 and announces cause 3, followed at once by
// cause 0 when T3192 is zero. Later calls only restart T3192, so the final cause 0 from
// T3192Expiry is put off each time.
void rld3_17ReleaseDwTBF() {
  if (v_rld_WaitReleaseCnf == 0) {
    Stop(RLD_T3190);
    rld1_SendRelease(3);
    if (v_rld_T3192Value == 0) rld1_SendRelease(0);
    v_rld_WaitReleaseCnf = 1;
  }
  if (v_rld_T3192Value != 0) Start(RLD_T3192, T3192Ticks());
}

namespace {

// ---- handlers of every state ----

const t_OperationDescriptor* PcccchInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_l1s_Header) + sizeof(t_pack_rx_PCCCH_ind)) return nullptr;
  const auto* l = reinterpret_cast<const t_l1s_Msg*>(m);
  rld2_ClearLists();
  // A local copy of the entry, with the block still referenced by its 32-bit address. Tracing and
  // treatment both read the block, so it is released after them; the messages they queued go out
  // last.
  t_pdu_down_array e{l->pack_rx_PCCCH_ind.exec_time, l->pack_rx_PCCCH_ind.pdu_down};
  rld0_TraceBlocks(RLD_TRACE_PCCCH, &e, 1);
  rld2_TreatPdu(e, RLD_CH_PCCCH);
  if (e.pdu_down.pdu_block != 0) RtkReleaseMemory(rtk_U32ToPtr<void>(e.pdu_down.pdu_block));
  rld2_SendLists();
  return nullptr;
}

void StoreRef(t_PacketReqRef& r, const t_mac_PacketReqRef& s) {
  r.v_RandomAccessInfo = rtk_GetBe16(s.v_RandomAccessInfo);
  r.v_FrameNumber = rtk_GetBe16(s.v_FrameNumber);
  r.v_ReqRefValid = 1;
}

// Takes over the filter MAC wants applied to control messages. Paging value 2 and retry bit 255
// mean "unchanged". Both are handled before the filter type is checked, so they take effect even
// if the type is out of range.
const t_OperationDescriptor* RefToFilterInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalRefToFilterInd>(pp_Object);
  if (b == nullptr) return nullptr;
  t_FilterFromMac& f = s_rld_FilterFromMac;
  if (b->v_Paging != 2) f.v_Paging = b->v_Paging;
  if (b->v_RetryBit < 255) v_rld_RetryBit = b->v_RetryBit;
  if (b->v_FilterType > MAC_FILTER_UP_AND_DW_TFI) return nullptr;
  f.v_FilterType = b->v_FilterType;
  if (b->v_FilterType == MAC_FILTER_REQ_REF) {
    t_PacketReqRef* a[3] = {&f.s_PacketReqRef1, &f.s_PacketReqRef2, &f.s_PacketReqRef3};
    // Up to three request references are held, filled from the first free place. With A, B and C
    // present, D pushes out the oldest and leaves B, C, D.
    for (t_PacketReqRef* r : a) {
      if (r->v_ReqRefValid == 0) {
        StoreRef(*r, b->s_PacketReqRef);
        return nullptr;
      }
    }
    f.s_PacketReqRef1 = f.s_PacketReqRef2;
    f.s_PacketReqRef2 = f.s_PacketReqRef3;
    StoreRef(f.s_PacketReqRef3, b->s_PacketReqRef);
    return nullptr;
  }
  // Any filter type other than a request reference ends the search for an earlier access, so the
  // references are invalidated together.
  f.s_PacketReqRef1.v_ReqRefValid = f.s_PacketReqRef2.v_ReqRefValid = f.s_PacketReqRef3.v_ReqRefValid = 0;
  switch (b->v_FilterType) {
    case MAC_FILTER_TQI: f.v_Tqi = rtk_GetBe16(b->v_Tqi); break;
    case MAC_FILTER_DW_TFI:
      f.v_DwTfi = b->v_DwTfi;
      f.v_TimeslotAllocDw = b->v_TimeslotAllocDw;
      break;
    case MAC_FILTER_UP_TFI:
      f.v_UpTfi = b->v_UpTfi;
      f.v_TimeslotAllocUp = b->v_TimeslotAllocUp;
      break;
    case MAC_FILTER_UP_AND_DW_TFI:
      f.v_DwTfi = b->v_DwTfi;
      f.v_TimeslotAllocDw = b->v_TimeslotAllocDw;
      f.v_UpTfi = b->v_UpTfi;
      f.v_TimeslotAllocUp = b->v_TimeslotAllocUp;
      break;
    default: break;
  }
  return nullptr;
}

// Reads octet by octet, so the source needs no alignment. The casts keep a top octet of 0x80 or
// more from overflowing a signed int.
u32 Be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

const t_OperationDescriptor* UpdateConfigReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + sizeof(t_rld_RlmDwUpdateConfigReq)) return nullptr;
  const auto* b = reinterpret_cast<const t_rld_RlmDwUpdateConfigReq*>(m + 1);
  t_FilterFromRRM& f = s_rld_FilterFromRRM;
  const u32 vl_Tlli = Be32(b->a_Tlli), vl_Ptmsi = Be32(b->a_Ptmsi);
  // A changed TLLI or P-TMSI moves the previous one to the old place, so both remain known during
  // a change; repeating the same value keeps the old one. TLLI 0 means no identity, and all four
  // are wiped along with the TBF's TLLI.
  if (vl_Tlli != 0) {
    if (vl_Tlli != f.v_NewTlli) {
      f.v_OldTlli = f.v_NewTlli;
      f.v_NewTlli = vl_Tlli;
    }
    if (vl_Ptmsi != f.v_NewPtmsi) {
      f.v_OldPtmsi = f.v_NewPtmsi;
      f.v_NewPtmsi = vl_Ptmsi;
    }
    if (v_rld_CurrentTlliForDwTBF == 0) v_rld_CurrentTlliForDwTBF = f.v_NewTlli;
  } else {
    f.v_OldTlli = f.v_NewTlli = f.v_OldPtmsi = f.v_NewPtmsi = 0;
    v_rld_CurrentTlliForDwTBF = 0;
  }
  f.v_Tmsi = Be32(b->a_Tmsi);
  std::memcpy(f.a_Imsi, b->a_Imsi, sizeof f.a_Imsi);
  f.v_BsCvMax = b->v_BsCvMax;
  f.v_CtrlAck = b->v_CtrlAck;
  f.v_DrxMode = b->v_DrxMode;
  f.v_DrxPeriod = rtk_GetBe16(b->v_DrxPeriod);
  return nullptr;
}

const t_OperationDescriptor* GrrConfigReq(t_RtkObject* pp_Object) {
  const auto* b = Body<t_rld_GrrConfigReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // A length of 0 or above 1560 is reported and the request dropped whole, so length and offset
  // keep their previous, matching values.
  if (b->v_PduLengthMax > RLD_PDU_LENGTH_LIMIT || b->v_PduLengthMax == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, RLD_GD_CONFIG);
    return nullptr;
  }
  v_rld_PduLengthMax = b->v_PduLengthMax;
  v_rld_PduOffset = b->v_PduOffset;
  return nullptr;
}

const t_OperationDescriptor* UpdateTxTlli(t_RtkObject* pp_Object) {
  if (const auto* b = Body<t_rld_RllUpdateTxTlliReq>(pp_Object)) v_rld_TlliToSend = b->v_Tlli;
  return nullptr;
}

const t_OperationDescriptor* RetryBit(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + 1) return nullptr;
  v_rld_RetryBit = reinterpret_cast<const t_rld_RlmUpdateRetryBit*>(m + 1)->v_RetryBit & 1;
  return nullptr;
}

const t_OperationDescriptor* T3200Expiry(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return nullptr;
  // The low 16 bits of the timer identity are the operation, which tells the eight T3200 instances
  // apart: 0x0716 is the first, 0x071E the second.
  rld1_36DiscardControlBlock(static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF));
  return nullptr;
}

// Matches layer 1's answer to the pending slots by frame and quarter bit. More than one slot can
// match the same answer, so the tests are independent rather than exclusive. vp_Sent is false for
// a rejection.
void ServeCnf(const t_MsgHeader* m, bool vp_Sent) {
  const auto* l = reinterpret_cast<const t_l1s_Msg*>(m);
  const t_ExecTime t{l->pack_tx_PDCH_cnf.exec_time.tdma_frame, l->pack_tx_PDCH_cnf.exec_time.qb};
  const u8 vl_Id = l->s_Header.v_message_id;
  // Message id 1 marks the acknowledgement that ChannelRequestInd sent again with the request. If
  // it is rejected, the request is marked as waiting once more.
  if (vl_Id == 1 && rld_Same(s_rld_ExecTimeChannelDesc, t)) {
    if (vp_Sent) {
      SendEmpty(RAL_DW_TBF_CHANNEL_REQUEST_RSP);
      v_rld_ChannelDescriptionToBeSend = 0;
    } else {
      v_rld_ChannelDescriptionToBeSend = 1;
    }
    ClearSlot(s_rld_ExecTimeChannelDesc);
  }
  if (rld_Same(s_rld_ExecTimeRelease, t)) {
    if (vp_Sent) {
      ClearSlot(s_rld_ExecTimeRelease);
      rld3_17ReleaseDwTBF();
    } else if (vl_Id == 0 && !rld_Used(s_rld_ExecTimeChannelDesc)) {
      ClearSlot(s_rld_ExecTimeRelease);
    }
  }
  if (rld_Same(s_rld_ExecTimeFAI, t)) {
    if (vp_Sent) rlu26_00AnalysePacketUplinkAckNack(nullptr, 0, 0);
    ClearSlot(s_rld_ExecTimeFAI);
  }
  // References, so that clearing a slot or pointer in the loop changes the process records
  // themselves.
  struct Held {
    t_ExecTime& slot;
    t_MsgHeader*& msg;
  };
  Held al_Held[] = {{s_rld_ExecTimePacketTbfRelease, p_rld_SavedPacketTbfRelease},
                    {s_rld_ExecTimePacketTbfRelease2, p_rld_SavedPacketTbfRelease2}};
  for (Held& h : al_Held) {
    if (!rld_Same(h.slot, t)) continue;
    if (vp_Sent) {
      // Sending hands the message over and rejection releases it. Either way the pointer is nulled
      // below, so it cannot be sent or freed a second time.
      rld1_SendToMac(RAL_PEER_TBF_RELEASE_REQ, h.msg);
    } else if (h.msg != nullptr) {
      RtkReleaseMemory(h.msg);
    }
    h.msg = nullptr;
    ClearSlot(h.slot);
  }
  if (rld_Same(s_rld_ExecTimePacketCellChangeOrder, t)) {
    // Without an active filter MAC is told how the control acknowledgement ended: 0 for sent, 2
    // for rejected.
    if (s_rld_FilterFromMac.v_FilterType == MAC_FILTER_NONE) {
      auto* e = reinterpret_cast<t_mac_RalDwEndCtrlAckReq*>(
          rld1_NewMsg(sizeof(t_mac_RalDwEndCtrlAckReq), RAL_DW_END_CTRL_ACK_REQ, PROCESS_MAC));
      if (e != nullptr) {
        e->v_CtrlAckStatus = vp_Sent ? 0 : 2;
        Rtk05_10SendFilledMsgToProcess(&e->s_Header);
      }
    }
    // RR learns of the cell change only after the acknowledgement has gone out; on rejection the
    // held indication is discarded.
    if (p_rld_SaveRlmDwCellChangeInd != nullptr) {
      if (vp_Sent) {
        Rtk05_10SendFilledMsgToProcess(p_rld_SaveRlmDwCellChangeInd);
      } else {
        RtkReleaseMemory(p_rld_SaveRlmDwCellChangeInd);
      }
      p_rld_SaveRlmDwCellChangeInd = nullptr;
    }
    ClearSlot(s_rld_ExecTimePacketCellChangeOrder);
  }
}

const t_OperationDescriptor* TxCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // The length check covers the header and execution time only, which is all ServeCnf reads from
  // the message.
  if (m != nullptr && m->v_Length >= sizeof(t_l1s_Header) + sizeof(t_exec_time)) ServeCnf(m, true);
  return nullptr;
}
const t_OperationDescriptor* TxRej(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m != nullptr && m->v_Length >= sizeof(t_l1s_Header) + sizeof(t_exec_time)) ServeCnf(m, false);
  return nullptr;
}

const t_OperationDescriptor* Unexpected(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLD_GD_UNEXPECTED);
  return nullptr;
}

// ---- idle ----

const t_OperationDescriptor* PdchInd(t_RtkObject* pp_Object, u8 vp_State) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind)) return nullptr;
  // Output lists and block count belong to one indication, so both are emptied before the new
  // blocks are treated.
  rld2_ClearLists();
  v_rld_DataBlockNb = 0;
  rld6_01TreatPdchInd(reinterpret_cast<const t_l1s_Msg*>(m), vp_State);
  return nullptr;
}
const t_OperationDescriptor* PdchIndIdle(t_RtkObject* pp_Object) { return PdchInd(pp_Object, RLD_IDLE); }
const t_OperationDescriptor* PdchIndTransfer(t_RtkObject* pp_Object) { return PdchInd(pp_Object, RLD_TRANSFER); }

// Opens a TBF if it is meant for this mobile. A nonzero TLLI matching neither the new nor the old
// one is refused with cause 0 and the process stays idle; TLLI 0 is taken as addressed to the
// current one.
const t_OperationDescriptor* EstablishInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalDwTbfEstablishInd>(pp_Object);
  if (b == nullptr) return s_rld_Idle;
  t_FilterFromRRM& f = s_rld_FilterFromRRM;
  const u32 vl_Tlli = Be32(b->v_Tlli);
  if (vl_Tlli != 0 && vl_Tlli != f.v_NewTlli && vl_Tlli != f.v_OldTlli) {
    rld1_SendRelease(0);
    return s_rld_Idle;
  }
  if (vl_Tlli == 0) {
    v_rld_CurrentTlliForDwTBF = f.v_NewTlli;
  } else {
    v_rld_CurrentTlliForDwTBF = vl_Tlli;
    // The network has used the new TLLI, so the old identities are dropped and a later assignment
    // with the old TLLI is refused.
    if (vl_Tlli == f.v_NewTlli) f.v_OldTlli = f.v_OldPtmsi = 0;
  }
  v_rld_SendEstablishRsp = b->v_RespStatus != 0;
  rld1_34InitDataTransfer();
  v_rld_T3192Value = a_rld_T3192Table[b->v_T3192Value & 7];
  v_rld_Mode = b->v_RlcMode == RLD_MODE_UNACK ? RLD_MODE_UNACK : RLD_MODE_ACK;
  s_rld_FilterFromMac.v_DwTfi = b->v_DwTfi & 0x1F;
  Start(RLD_T3190, RLD_T3190_TICKS);
  // Handlers consult p_rld_State, so it has to change together with the state returned to the
  // kernel.
  p_rld_State = s_rld_Transfer;
  return s_rld_Transfer;
}

const t_OperationDescriptor* AbortIdle(t_RtkObject*) {
  SendEmpty(RAL_DW_TBF_ABORT_RSP);
  return nullptr;
}

// ---- transfer ----

const t_OperationDescriptor* ChannelRequestInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalDwTbfChannelRequestInd>(pp_Object);
  if (b == nullptr) return nullptr;
  s_rld_ChannelRequest = {b->v_RlcMode, b->v_RadioPrio, b->v_PeakThroughput, b->v_LlPduType,
                          rtk_GetBe16(b->v_NbOctetCount)};
  v_rld_ChannelDescriptionToBeSend = 1;
  // With no final acknowledgement pending, the request just stays marked as waiting. Otherwise it
  // is written into the saved acknowledgement, which is sent for the same execution time.
  if (rld_Used(s_rld_ExecTimeRelease)) {
    // The final acknowledgement is queued: sent again with the request.
    v_rld_ChannelDescriptionToBeSend = 0;
    t_pack_tx_PDCH_req& r = s_rld_SendTxPdchReq;
    std::memset(&r, 0, sizeof r);
    t_PACCH_NB& nb = r.pdu_up.pacch_nb;
    std::memcpy(nb.data, a_rld_SavedPacketDownlinkAckNack, RLD_TX_BLOCK);
    const t_ChannelRequest& c = s_rld_ChannelRequest;
    // The request starts at bit 4 of octet 11, and the upper three bits already there are kept.
    // The octet count spans three octets: 1500 (0x05DC) puts 0 in the low half of octet 12, 0x5D
    // in octet 13 and 0xC0 in octet 14.
    nb.data[11] = static_cast<u8>((nb.data[11] & 0xE0) | 0x10 | (c.v_PeakThroughput & 15));
    nb.data[12] = static_cast<u8>((c.v_RadioPrio & 3) << 6 | (c.v_RlcMode & 1) << 5 | (c.v_LLCPDUType & 1) << 4 |
                                  (c.v_NbOctetCount >> 12));
    nb.data[13] = static_cast<u8>(c.v_NbOctetCount >> 4);
    nb.data[14] = static_cast<u8>((c.v_NbOctetCount & 15) << 4);
    // The message ends after 14 octets and 4 bits, hence 116; the two offsets below must agree
    // with it.
    lint03_05PadRemainingBits(116, nb.data, RLD_TX_BLOCK);
    nb.byte_offset = 14;
    nb.bit_offset = 4;
    nb.priority = 1;
    nb.sign_var_insert = nb.i_level_insert = 1;
    r.exec_time = {s_rld_ExecTimeRelease.v_TdmaFrame, s_rld_ExecTimeRelease.v_Qb};
    r.s_Header.s_FsmHeader.v_Length = sizeof r;
    r.s_Header.s_FsmHeader.v_OperationType = MP_pack_tx_PDCH_req;
    r.s_Header.s_FsmHeader.s_Transmitter = Self();
    r.s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
    r.s_Header.v_queue_id = L1S_Q_DL_ACK_NACK;
    r.s_Header.v_message_id = 1;
    l1s19_0FifoSend(reinterpret_cast<t_req*>(&r));
    // Both slots now hold the same time, so one confirmation with id 1 answers the channel request
    // and also releases the TBF.
    s_rld_ExecTimeChannelDesc = s_rld_ExecTimeRelease;
  }
  return nullptr;
}

const t_OperationDescriptor* ModifyInd(t_RtkObject* pp_Object) {
  const auto* b = Body<t_mac_RalDwTbfModifyInd>(pp_Object);
  if (b == nullptr) return nullptr;
  s_rld_FilterFromMac.v_DwTfi = b->v_DwTfi & 0x1F;
  v_rld_Mode = b->v_RlcMode == RLD_MODE_UNACK ? RLD_MODE_UNACK : RLD_MODE_ACK;
  // The old transfer was already released, so the change starts a new one with an empty window,
  // and T3192 must not end it. In a running transfer the window and partial frame are kept.
  if (v_rld_WaitReleaseCnf == 1) {
    rld1_34InitDataTransfer();
    Stop(RLD_T3192);
  }
  Start(RLD_T3190, RLD_T3190_TICKS);
  return nullptr;
}

const t_OperationDescriptor* DwUpdateConfigInd(t_RtkObject* pp_Object) {
  if (const auto* b = Body<t_mac_RalDwUpdateConfigInd>(pp_Object))
    v_rld_T3192Value = a_rld_T3192Table[b->v_T3192Value & 7];
  return nullptr;
}

const t_OperationDescriptor* ToIdle() {
  p_rld_State = s_rld_Idle;
  return s_rld_Idle;
}

const t_OperationDescriptor* T3190Expiry(t_RtkObject*) {
  Stop(RLD_T3192);
  // Cause 2 if at least one data block arrived, 1 if none did. The flag has to be read before the
  // reset below clears it.
  rld1_SendRelease(v_rld_OneDataBlockReceived ? 2 : 1);
  rld1_34InitDataTransfer();
  ++v_rld_ExpNbT3190;
  return ToIdle();
}

// Announces the end with cause 0 but does not go to idle; that happens when MAC's
// RAL_DW_TBF_RELEASE_CNF reaches ReleaseCnf.
const t_OperationDescriptor* T3192Expiry(t_RtkObject*) {
  rld1_SendRelease(0);
  return nullptr;
}

const t_OperationDescriptor* ReleaseCnf(t_RtkObject*) {
  rld1_34InitDataTransfer();
  Stop(RLD_T3190);
  Stop(RLD_T3192);
  return ToIdle();
}

// Shared by transfer and test mode. The answer goes out after timers and buffers are cleaned up,
// so nothing of the aborted TBF remains when MAC receives it.
const t_OperationDescriptor* Abort(t_RtkObject*) {
  Stop(RLD_T3192);
  Stop(RLD_T3190);
  rld1_34InitDataTransfer();
  SendEmpty(RAL_DW_TBF_ABORT_RSP);
  return ToIdle();
}

// ---- test mode B ----

const t_OperationDescriptor* PdchIndTestMode(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr || m->v_Length < sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind)) return nullptr;
  rld2_ClearLists();
  rld5_19PackRxPdchIndTestMode(reinterpret_cast<const t_l1s_Msg*>(m));
  return nullptr;
}

// Unlike T3190Expiry, this reports cause 2 whether or not data arrived and does not count the
// expiry.
const t_OperationDescriptor* T3190TestMode(t_RtkObject*) {
  rld1_SendRelease(2);
  rld1_34InitDataTransfer();
  v_rld_DataBlockReceived = false;
  return ToIdle();
}

const t_OperationDescriptor* ReleaseCnfTestMode(t_RtkObject* pp_Object) {
  v_rld_DataBlockReceived = false;
  return ReleaseCnf(pp_Object);
}

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// For handlers that choose the next state themselves: their return value is used, whereas ROW
// names no next state.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
#define CONTINUE(state) {{nullptr}, state, RTK_OP_CONTINUE}

// Rows shared by the three states through CONTINUE. Only the first two T3200 instances are here,
// matching the two saved control blocks of transfer; s_rld_Idle adds the other six for its eight.
// The default row catches what no other row names.
const t_OperationDescriptor s_rld_Common[] = {
    ROW(MP_pack_rx_PCCCH_ind, PcccchInd),
    ROW(RAL_REF_TO_FILTER_IND, RefToFilterInd),
    ROW(RLM_DW_UPDATE_CONFIG_REQ, UpdateConfigReq),
    ROW(GRR_CONFIG_REQ, GrrConfigReq),
    ROW(RLL_UPDATE_TX_TLLI_REQ, UpdateTxTlli),
    ROW(RLM_UPDATE_RETRY_BIT_REQ, RetryBit),
    ROW(RLD_T3200, T3200Expiry),
    ROW(RLD_T3200 + 8, T3200Expiry),
    ROW(MP_pack_tx_PDCH_cnf, TxCnf),
    ROW(MP_pack_tx_PDCH_rej, TxRej),
    {{nullptr}, nullptr, MP_pack_clr_PDCH_cnf},  // layer 1's answer to a test-mode clear
    {{Unexpected}, nullptr, RTK_OP_DEFAULT},
};

}  // namespace

// The only table that accepts an establishment; during a transfer the same message falls through
// to Unexpected.
const t_OperationDescriptor s_rld_Idle[] = {
    ROW(MP_pack_rx_PDCH_ind, PdchIndIdle),
    ROW_RESULT(RAL_DW_TBF_ESTABLISH_IND, EstablishInd),
    ROW(RLD_T3200 + 16, T3200Expiry),
    ROW(RLD_T3200 + 24, T3200Expiry),
    ROW(RLD_T3200 + 32, T3200Expiry),
    ROW(RLD_T3200 + 40, T3200Expiry),
    ROW(RLD_T3200 + 48, T3200Expiry),
    ROW(RLD_T3200 + 56, T3200Expiry),
    ROW(RAL_DW_TBF_ABORT_IND, AbortIdle),
    CONTINUE(s_rld_Common),
};

// Test mode can be entered only from here, as s_rld_Idle has no row for RAL_DW_TEST_MODE_IND and a
// TBF must already exist.
const t_OperationDescriptor s_rld_Transfer[] = {
    ROW(MP_pack_rx_PDCH_ind, PdchIndTransfer),
    ROW(RAL_DW_TBF_CHANNEL_REQUEST_IND, ChannelRequestInd),
    ROW(RAL_DW_TBF_MODIFY_IND, ModifyInd),
    ROW(RAL_DW_UPDATE_CONFIG_IND, DwUpdateConfigInd),
    ROW_RESULT(RLD_T3190, T3190Expiry),
    ROW(RLD_T3192, T3192Expiry),
    ROW_RESULT(RAL_DW_TBF_RELEASE_CNF, ReleaseCnf),
    ROW_RESULT(RAL_DW_TBF_ABORT_IND, Abort),
    ROW_RESULT(RAL_DW_TEST_MODE_IND, rld1_45GprsTestModeInd),
    CONTINUE(s_rld_Common),
};

// Has no rows for channel requests, modification or T3192, so these end in the default row while
// test mode lasts.
const t_OperationDescriptor s_rld_TestMode[] = {
    ROW(MP_pack_rx_PDCH_ind, PdchIndTestMode),
    ROW_RESULT(RAL_DW_TEST_MODE_IND, rld1_45GprsTestModeInd),
    ROW(RAL_DW_UPDATE_CONFIG_IND, DwUpdateConfigInd),
    ROW_RESULT(RLD_T3190, T3190TestMode),
    ROW_RESULT(RAL_DW_TBF_RELEASE_CNF, ReleaseCnfTestMode),
    ROW_RESULT(RAL_DW_TBF_ABORT_IND, Abort),
    CONTINUE(s_rld_Common),
};

void rld0_Trace(u8 vp_Code, u8* pp_Data, u16 vp_Size) {
  tra1_2TraceApplOutput(PROCESS_RLD, 0, vp_Code, nullptr, static_cast<s16>(vp_Size), pp_Data);
}

void rld0_TraceBlocks(u8 vp_Code, const t_pdu_down_array* pp_Blocks, u32 vp_Nb) {
  u8 al_Record[4 * RLD_TRACE_BLOCK] = {};
  // The record has room for four blocks of 8 octets, so a larger count is cut before the loop can
  // write past it.
  if (vp_Nb > 4) vp_Nb = 4;
  for (u32 k = 0; k < vp_Nb; ++k) {
    const t_pdu_down_array& e = pp_Blocks[k];
    u8* r = al_Record + k * RLD_TRACE_BLOCK;
    rtk_PutBe16(r, e.exec_time.qb);
    r[2] = e.pdu_down.tfi_bfi;
    r[3] = e.pdu_down.full_pccch;
    // Without a block, octets 4 to 7 of the entry stay zero while its time and status are still
    // traced.
    if (e.pdu_down.pdu_block == 0) continue;
    const auto* b = rtk_U32ToPtr<const t_pdu_block>(e.pdu_down.pdu_block);
    r[4] = b->cs;
    std::memcpy(r + 5, b->data, 3);
  }
  rld0_Trace(vp_Code, al_Record, static_cast<u16>(vp_Nb * RLD_TRACE_BLOCK));
}

void rld0_TraceCsChange(u8 vp_Previous, u8 vp_Cs) {
  // Only a change is recorded; after initialisation the previous value is 255, so the first
  // block's scheme counts as one.
  if (vp_Previous == vp_Cs) return;
  u8 al_Record[2] = {vp_Previous, vp_Cs};
  rld0_Trace(RLD_TRACE_CS, al_Record, sizeof al_Record);
}
