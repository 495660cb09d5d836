// Uplink frames: building, T200 references and queues; the I-frame engine
// with a window of one frame: segmentation, acknowledgement, retransmission,
// acknowledgement by substitution; downlink reassembly.
#include <cstring>

#include "l2m0int.h"
#include "trace.h"

u8 v_l2m_TraceUplinkMsgFifo[40];

namespace {

enum : u8 { FILL = 0x2B, RECORD = 40, SACCH_L1_HEADER = 2, TRACE_CODE = 17, MSG_LIMIT = 252 };
enum : u16 { NO_T200 = 0xABCD };
enum : u32 { GD_QUEUE_FULL = 0x0F0A1004, GD_TOO_LONG = 0x0F0A0F03, GD_BAD_REQUEST = 0x0F0A1005 };

// The last I frame and the last RR response built, per instance.
t_l1_DataReqRecord* pa_LastIframe[2];
t_l1_DataReqRecord* pa_LastRrResponse[2];

u8 Me() { return l2m_InstanceId(v_l2m_BasedInstDataPtr); }

u8* FrameOf(t_l1_DataReqRecord* pp_Record) {
  return pp_Record->Body.DataChanType == L2M_SACCH ? pp_Record->Body.Data + SACCH_L1_HEADER : pp_Record->Body.Data;
}

// A new record on a channel, filled; none when the pools are empty.
u8* NewFrame(T_channel_type vp_Chan) {
  auto* r = static_cast<t_l1_DataReqRecord*>(RtkGetMemory(RECORD));
  v_l2m_BasedInstDataPtr->LastAllocMsgPtr = r;
  if (r == nullptr) return nullptr;
  std::memset(r, 0, RECORD);
  r->Body.DataChanType = vp_Chan;
  std::memset(r->Body.Data, FILL, sizeof r->Body.Data);
  return FrameOf(r);
}

u8 Address(u8 vp_Sapi, u8 vp_Cr) { return static_cast<u8>(vp_Sapi << 2 | vp_Cr << 1 | 1); }

void Simple(T_channel_type vp_Chan, u8 vp_Cr, u8 vp_Control) {
  u8* f = NewFrame(vp_Chan);
  if (f == nullptr) return;
  f[0] = Address(v_l2m_BasedInstDataPtr->l2m_sapi, vp_Cr);
  f[1] = vp_Control;
  f[2] = 0x01;
}

// The record is the last element of the instance's queue (interrupts masked).
bool IsLastQueued(const t_l1_DataReqRecord* pp_Record) {
  const t_RtkQueueEnv& q = v_l2m_BasedInstDataPtr->l2m_fifo_id == L2M_FIFO_SAPI3 ? l2_fifo_sapi3 : l2_fifo_sapi0;
  return pp_Record != nullptr && q.p_Last != nullptr && q.p_Last->u_obj.p_PtrObj == pp_Record;
}

void Trace(t_l1_DataReqRecord* pp_Record) {
  std::memcpy(v_l2m_TraceUplinkMsgFifo, pp_Record, RECORD);
  tra1_2TraceApplOutput(PROCESS_L2M, Me(), TRACE_CODE, nullptr, RECORD, v_l2m_TraceUplinkMsgFifo);
}

void Refused(t_l1_DataReqRecord* pp_Record) {
  RtkReleaseMemory(pp_Record);
  l2m11_EmptyFifo(v_l2m_BasedInstDataPtr);
  if (v_l2m_BasedInstDataPtr->l2m_sapi == 0) l2m11_EmptySacch();
  l2m12_SendMdlError(L2M_UNSOLICITED_DM_MFES);
}

T_l3_message* Head() {
  T_l3_queue& q = v_l2m_BasedInstDataPtr->l3_queue;
  return reinterpret_cast<T_l3_message*>(q.l3_msg_ptr[q.read_index] + 1);
}

void ReleaseHead() {
  T_l3_queue& q = v_l2m_BasedInstDataPtr->l3_queue;
  RtkReleaseMemory(q.l3_msg_ptr[q.read_index]);
  q.l3_msg_ptr[q.read_index] = nullptr;
  q.read_index = static_cast<u8>((q.read_index + 1) % L2M_L3_QUEUE_MAX);
  --q.num_of_entries;
}

u8 IControl(u8 vp_Ns) {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  return static_cast<u8>(p->l2m_vr << 5 | p->l2m_p_bit << 4 | (vp_Ns & 7) << 1);
}

bool InRecovery() {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  return p->l2m_timer_recovery[l2m_SlotIndex(p->l2m_last_timer_count)];
}

}  // namespace

void l2m10_20CreateSabm(bool vp_WithInfo) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  u8* f = NewFrame(p->channel_type);
  if (f == nullptr) return;
  f[0] = Address(p->l2m_sapi, 0);
  f[1] = static_cast<u8>(0x2F | p->l2m_p_bit << 4);
  f[2] = 0x01;
  if (vp_WithInfo && p->l2m_length != 0) {
    f[2] = static_cast<u8>(p->l2m_length << 2 | 1);
    std::memcpy(f + 3, p->l2m_info, p->l2m_length);
  }
}

void l2m10_21CreateDisc() {
  Simple(v_l2m_BasedInstDataPtr->channel_type, 0, static_cast<u8>(0x43 | v_l2m_BasedInstDataPtr->l2m_p_bit << 4));
}
void l2m10_22CreateUa() { Simple(v_l2m_Rx.chan, 1, static_cast<u8>(0x63 | v_l2m_BasedInstDataPtr->l2m_f_bit << 4)); }
void l2m10_24CreateDm() { Simple(v_l2m_Rx.chan, 1, static_cast<u8>(0x0F | v_l2m_BasedInstDataPtr->l2m_f_bit << 4)); }

void l2m10_23CreateUi(const T_l3_message* pp_Req) {
  u8* f = NewFrame(L2M_SACCH);
  if (f == nullptr) return;
  const u8 vl_Length = pp_Req->length <= L2M_UNIT_DATA_OCTETS ? pp_Req->length : u8{L2M_UNIT_DATA_OCTETS};
  f[0] = Address(pp_Req->sapi & 7, 0);
  f[1] = 0x03;
  f[2] = static_cast<u8>(vl_Length << 2 | 1);
  std::memcpy(f + 3, pp_Req->msg, vl_Length);
}

void l2m10_BuildIframe(const u8* pp_Info, u8 vp_Length) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  u8* f = NewFrame(p->channel_type);
  if (f == nullptr) return;
  f[0] = Address(p->l2m_sapi, 0);
  f[1] = IControl(p->l2m_vs);
  f[2] = static_cast<u8>(vp_Length << 2 | p->l2m_m_bit << 1 | 1);
  std::memcpy(f + 3, pp_Info, vp_Length);
  pa_LastIframe[Me()] = p->LastAllocMsgPtr;
}

void l2m10_25CreateIframe(bool vp_Resend) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  if (!vp_Resend) {
    const T_l3_message* m = Head();
    const u16 vl_Offset = static_cast<u16>(p->l2m_n201 * p->l3_segment_index);
    l2m10_BuildIframe(m->msg + vl_Offset, p->l2m_m_bit ? p->l2m_n201 : static_cast<u8>(m->length - vl_Offset));
    return;
  }
  u8* f = NewFrame(p->channel_type);
  if (f == nullptr) return;
  std::memcpy(p->LastAllocMsgPtr->Body.Data, p->v_l2m_RetrIfPtr, L2M_FRAME);
  f[1] = IControl(static_cast<u8>(p->l2m_vs - 1));
  pa_LastIframe[Me()] = p->LastAllocMsgPtr;
}

void l2m10_26CreateRRResponse() {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  Simple(p->channel_type, 1, static_cast<u8>(p->l2m_vr << 5 | p->l2m_f_bit << 4 | 0x01));
  pa_LastRrResponse[Me()] = p->LastAllocMsgPtr;
}

void l2m10_32CreateRRPolling() {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  Simple(p->channel_type, 0, static_cast<u8>(p->l2m_vr << 5 | 0x11));
}

void l2m10_27CreateRejResponse() {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  Simple(v_l2m_Rx.chan, 1, static_cast<u8>(p->l2m_vr << 5 | p->l2m_f_bit << 4 | 0x09));
  if (p->l2m_f_bit == 0) vl_l2m_RejSentFb0 = true;
}

void l2m10_28SendUplinkMsg(t_l2_frame_type vp_Kind) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  t_l1_DataReqRecord* r = p->LastAllocMsgPtr;
  if (r == nullptr) return;
  r->Header = {RECORD, rtk_MakeIdentity(Me(), PROCESS_L2M), rtk_MakeIdentity(0, PROCESS_L1S), PH_DATA_REQ};
  u8 vl_Slot = L2M_SLOT_NONE;
  u8 vl_Fifo = p->l2m_fifo_id;
  bool vl_MayReplace = false;
  switch (vp_Kind) {
    case L2M_SABM: case L2M_DISC: case L2M_DISC_REL: case L2M_REJ_C:
      vl_Slot = l2m08_FreshSlot();
      p->l2m_rr_piggy = false;
      break;
    case L2M_SABM_EXP: case L2M_DISC_EXP: case L2M_SABM_OR_DISC_EXP:
      vl_Slot = p->l2m_last_timer_count;
      break;
    case L2M_I_COMMAND: case L2M_RR_C:
      vl_Slot = l2m08_FreshSlot();
      vl_MayReplace = true;
      break;
    case L2M_I_COMMAND_EXP:
      vl_Slot = p->l2m_last_timer_count;
      vl_MayReplace = true;
      break;
    case L2M_RR_R:
      p->l2m_rr_piggy = (FrameOf(r)[1] & 0x10) == 0;
      break;
    case L2M_UI:
      r->Body.DataChanType = L2M_SACCH;
      vl_Fifo = L2M_FIFO_SACCH;
      break;
    default:  // UA, DM, REJ_R
      p->l2m_rr_piggy = false;
      break;
  }
  if (vl_Slot != L2M_SLOT_NONE) {
    p->l2m_t200_started = true;
    r->Body.T200Ref = static_cast<u16>(Me() << 8 | vl_Slot);
    r->Body.T200Val = l2m_T200(r->Body.DataChanType, p->l2m_sapi);
  } else {
    r->Body.T200Ref = static_cast<u16>(Me() << 8 | L2M_SLOT_NONE);
    r->Body.T200Val = NO_T200;
  }
  Trace(r);
  if (vl_MayReplace) {
    const bool vl_Piggy = p->l2m_rr_piggy;
    p->l2m_rr_piggy = false;
    const u32 vl_Status = mc_rtk_save_disable_int();
    t_l1_DataReqRecord* pl_Response = pa_LastRrResponse[Me()];
    if (vl_Piggy && IsLastQueued(pl_Response)) {
      l2m11_08OverwriteFifo(vl_Fifo, r, pl_Response);
      mc_rtk_restore_int(vl_Status);
      pa_LastRrResponse[Me()] = nullptr;
      RtkReleaseMemory(pl_Response);
      return;
    }
    mc_rtk_restore_int(vl_Status);
  }
  if (l2m11_07PutFifo(vl_Fifo, r) != L2M_PUT_DONE) Refused(r);
}

// ---------------------------------------------------------------- I frames

void l2m08_27SendIframe() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  if (p->l2m_vs != p->l2m_va || p->l3_queue.num_of_entries == 0 || InRecovery()) return;
  const T_l3_message* m = Head();
  const u16 vl_Rest = static_cast<u16>(m->length - p->l2m_n201 * p->l3_segment_index);
  p->l2m_p_bit = 0;
  p->l2m_m_bit = vl_Rest > p->l2m_n201 ? 1 : 0;
  l2m08_ClearSlot(l2m08_01GetTimerCount());
  l2m10_25CreateIframe(false);
  if (p->LastAllocMsgPtr == nullptr) return;
  std::memcpy(p->v_l2m_RetrIfPtr, p->LastAllocMsgPtr->Body.Data, L2M_FRAME);
  l2m10_28SendUplinkMsg(L2M_I_COMMAND);
  p->l3_segment_index = p->l2m_m_bit ? static_cast<u8>(p->l3_segment_index + 1) : 0;
  p->l2m_vs = (p->l2m_vs + 1) & 7;
}

void l2m08_29ResendIframe() {
  l2m10_25CreateIframe(true);
  l2m10_28SendUplinkMsg(L2M_I_COMMAND_EXP);
}

bool l2m10_NrValid(u8 vp_Nr) {
  const T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  return ((vp_Nr - p->l2m_va) & 7) <= ((p->l2m_vs - p->l2m_va) & 7);
}

void l2m10_Acknowledge(u8 vp_Nr) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  if (!l2m10_NrValid(vp_Nr) || vp_Nr == p->l2m_va) return;
  p->l2m_va = vp_Nr;
  if (p->l2m_iframe_res_rec_just_sent) {
    p->l2m_iframe_res_rec_just_sent = false;
    if (p->l2m_sapi == 0 && p->l2m_info[0] == 0x06 && (p->l2m_info[1] == 0x2C || p->l2m_info[1] == 0x28)) {
      v_dsp_hando_inprogress = 0x28;
    }
    return;
  }
  if (p->l2m_va == p->l2m_vs && p->l2m_m_bit == 0 && p->l3_queue.num_of_entries != 0) ReleaseHead();
}

void l2m10_31SubstituteIframeForAck() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u32 vl_Status = mc_rtk_save_disable_int();
  t_l1_DataReqRecord* r = pa_LastIframe[Me()];
  if (IsLastQueued(r) && (FrameOf(r)[1] & 1) == 0) {
    FrameOf(r)[1] = IControl(static_cast<u8>(p->l2m_vs - 1));
    mc_rtk_restore_int(vl_Status);
    return;
  }
  mc_rtk_restore_int(vl_Status);
  l2m10_26CreateRRResponse();
  l2m10_28SendUplinkMsg(L2M_RR_R);
  vl_l2m_RejSentFb0 = false;
}

bool l2m10_30IframeCmdEntryCheck(bool* pp_Deliver) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u8 vl_Ns = v_l2m_Rx.ns, vl_Nr = v_l2m_Rx.nr;
  *pp_Deliver = false;
  const bool vl_Recovery = InRecovery();
  if (vl_Ns == p->l2m_vr && l2m10_NrValid(vl_Nr)) {
    if (vl_Nr != p->l2m_va && !vl_Recovery) l2m08_08StopT200(1);
    l2m10_Acknowledge(vl_Nr);
    p->l2m_vr = (p->l2m_vr + 1) & 7;
    *pp_Deliver = true;
    const bool vl_Outstanding = p->l2m_vs != p->l2m_va;
    if (vl_Recovery) {
      if ((p->channel_type == L2M_FACCH_F || p->channel_type == L2M_FACCH_H) && vl_Outstanding) {
        l2m10_31SubstituteIframeForAck();
      }
      return false;
    }
    if (p->l3_queue.num_of_entries == 0) {
      l2m10_31SubstituteIframeForAck();
      return false;
    }
    if (vl_Outstanding) {
      l2m10_31SubstituteIframeForAck();
      return false;
    }
    if (v_l2m_Rx.pf) l2m10_31SubstituteIframeForAck();
    return true;
  }
  if (vl_Ns != p->l2m_vr) {
    if (l2m10_NrValid(vl_Nr) && vl_Nr != p->l2m_va) {
      if (!vl_Recovery) l2m08_08StopT200(1);
      l2m10_Acknowledge(vl_Nr);
    }
    if (vl_Ns == ((p->l2m_vr - 1) & 7) && v_l2m_Rx.pf && !vl_l2m_RejSentFb0) {
      l2m10_26CreateRRResponse();
      l2m10_28SendUplinkMsg(L2M_RR_R);
      vl_l2m_RejSentFb0 = false;
    } else {
      p->l2m_reject_cond = true;
      p->l2m_f_bit = v_l2m_Rx.pf;
      l2m10_27CreateRejResponse();
      l2m10_28SendUplinkMsg(L2M_REJ_R);
    }
    if (!vl_Recovery) l2m08_27SendIframe();
    return false;
  }
  // N(S) in sequence but N(R) out of range.
  if (v_l2m_Rx.m == 0) {
    p->l2m_p_bit = 1;
    *pp_Deliver = true;
  }
  l2m12_SendMdlError(L2M_SEQUENCE_ERROR);
  return false;
}

void l2m10_15ConcatenateMsg() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u8 vl_L = v_l2m_Rx.l, vl_M = v_l2m_Rx.m;
  if (p->l2m_discard_segments) {
    p->l2m_discard_segments = vl_M != 0;
    return;
  }
  if (p->l2m_l3_msg_ptr == nullptr) {
    auto* pl_Msg = static_cast<T_l2m_SpecificMessage*>(RtkGetMemory(sizeof(T_l2m_SpecificMessage)));
    if (pl_Msg == nullptr) return;
    std::memset(pl_Msg, 0, sizeof *pl_Msg);
    pl_Msg->body.sapi = p->l2m_sapi;
    p->l2m_l3_msg_ptr = pl_Msg;
    p->l2m_l3_info_ptr = &pl_Msg->body;
    p->l2m_msg_buff_alloc_flag = true;
  }
  T_l3_message* b = p->l2m_l3_info_ptr;
  if (b->length + vl_L >= MSG_LIMIT) {
    // The network's message is too long: it is dropped up to its end.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TOO_LONG);
    l2m11_ReleaseReassembly();
    p->l2m_discard_segments = vl_M != 0;
    return;
  }
  std::memcpy(b->msg + b->length, v_l2m_Rx.info, vl_L);
  b->length = static_cast<u8>(b->length + vl_L);
  if (vl_M) return;
  T_l2m_SpecificMessage* pl_Done = p->l2m_l3_msg_ptr;
  p->l2m_l3_msg_ptr = nullptr;
  p->l2m_l3_info_ptr = nullptr;
  p->l2m_msg_buff_alloc_flag = false;
  l2m12_SendDataInd(pl_Done);
}

void l2m10_ResetSequence() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  p->l2m_vs = p->l2m_va = p->l2m_vr = 0;
}

// ---------------------------------------------------------------- L3 queue

// Keeps a DL_DATA_REQ's message for I frames, linked so that it outlives
// its handling; false when it was refused.
bool l2m10_16QueueL3Message(t_MsgHeader* pp_Msg) {
  T_l3_queue& q = v_l2m_BasedInstDataPtr->l3_queue;
  const auto* m = reinterpret_cast<const T_l3_message*>(pp_Msg + 1);
  if (pp_Msg->v_Length < sizeof(t_MsgHeader) + 2 || m->length == 0 ||
      pp_Msg->v_Length < sizeof(t_MsgHeader) + 2 + m->length) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_REQUEST);
    return false;
  }
  if (q.num_of_entries >= L2M_L3_QUEUE_MAX) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_QUEUE_FULL);
    return false;
  }
  RtkLinkMemory(pp_Msg);
  q.l3_msg_ptr[q.write_index] = pp_Msg;
  q.write_index = static_cast<u8>((q.write_index + 1) % L2M_L3_QUEUE_MAX);
  ++q.num_of_entries;
  return true;
}
