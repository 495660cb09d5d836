// States MFES and SUSPEND: acknowledged transfer and the suspension
// before a channel change.
#include "l2m0int.h"

namespace {
enum : u32 { GD_SUSPENDED_TWICE = 0x0F050709 };

T_l2m_based_data* P() { return v_l2m_BasedInstDataPtr; }

// The F bit travels through the record, since l2m10_26CreateRRResponse takes no argument, so it
// has to be stored before the frame is built.
void RrResponse(u8 vp_F) {
  P()->l2m_f_bit = vp_F;
  l2m10_26CreateRRResponse();
  l2m10_28SendUplinkMsg(L2M_RR_R);
}

bool Outstanding() { return P()->l2m_vs != P()->l2m_va; }

// Handles RR and REJ in MFES. N(R) is checked before anything else, so a frame with an invalid one
// is reported without moving V(A), touching T200 or being answered.
void Supervisory(t_l2_frame_type vp_Type) {
  T_l2m_based_data* p = P();
  const u8 vl_Nr = v_l2m_Rx.nr, vl_F = v_l2m_Rx.pf;
  if (!l2m10_NrValid(vl_Nr)) {
    l2m12_SendMdlError(L2M_SEQUENCE_ERROR);
    return;
  }
  // Read once on arrival, because the branches below may leave the recovery. The later test for an
  // unsolicited F bit needs the state from before that, or the awaited answer to a poll would be
  // reported as an error.
  const bool vl_Recovery = l2m02_InRecovery();
  switch (vp_Type) {
    case L2M_RR_C:
      if (vl_Nr != p->l2m_va) {
        l2m10_Acknowledge(vl_Nr);
        if (!vl_Recovery) l2m08_08StopT200(1);
      }
      if (vl_F) RrResponse(1);
      if (!vl_Recovery) l2m08_27SendIframe();
      break;
    case L2M_RR_R:
      if (vl_Recovery) {
        // In recovery a response with F 0 is not the answer to the poll, so it is dropped along
        // with its N(R).
        if (!vl_F) break;
        l2m02_LeaveRecovery();
      }
      if (vl_Nr != p->l2m_va) {
        l2m08_08StopT200(1);
        l2m10_Acknowledge(vl_Nr);
      }
      if (!vl_Recovery && vl_F) l2m12_SendMdlError(L2M_UNSOLICITED_SUPERVISORY);
      l2m08_27SendIframe();
      break;
    case L2M_REJ_C:
      if (vl_F) RrResponse(1);
      // V(A) has to move before Outstanding() compares it. With V(S) 3, an N(R) of 2 leaves one
      // frame to repeat, while an N(R) of 3 leaves none.
      p->l2m_va = vl_Nr;
      if (!vl_Recovery) {
        l2m08_08StopT200(1);
        if (Outstanding()) l2m08_29ResendIframe();  // nothing to repeat otherwise
      }
      break;
    default:  // REJ response
      if (vl_Recovery) {
        if (!vl_F) break;
        l2m08_08StopT200(1);
        l2m02_LeaveRecovery();
        // The P bit was set by the T200 handler for the poll, which this response has now
        // answered.
        p->l2m_p_bit = 0;
        // An unchanged N(R) means the peer did not get the outstanding frame, which is repeated. A
        // changed one acknowledges it, and sending goes on with the next.
        if (vl_Nr == p->l2m_va) {
          // With nothing outstanding, what was queued during the recovery.
          if (vl_Nr != p->l2m_vs) l2m08_29ResendIframe();
          else l2m08_27SendIframe();
        } else {
          l2m10_Acknowledge(vl_Nr);
          l2m08_27SendIframe();
        }
        break;
      }
      l2m08_08StopT200(1);
      // Example with V(A) 3 and V(S) 4: N(R) 3 rejects frame 3, which is repeated, while N(R) 4
      // confirms it and takes the last branch, where V(A) becomes 4.
      if (vl_Nr != p->l2m_vs) {
        p->l2m_va = vl_Nr;
        l2m08_29ResendIframe();
      } else if (vl_Nr == p->l2m_va) {
        // Nothing outstanding and nothing newly acknowledged: the next
        // queued message (after a poll of a recovery that has ended).
        l2m08_27SendIframe();
      } else {
        p->l2m_va = vl_Nr;
      }
      // Outside a recovery no poll is open, so a response with F 1 is reported, but only after its
      // N(R) has been used.
      if (vl_F) l2m12_SendMdlError(L2M_UNSOLICITED_SUPERVISORY);
      break;
  }
}

void IFrame() {
  T_l2m_based_data* p = P();
  p->l2m_f_bit = p->l2m_p_bit = v_l2m_Rx.pf;
  // Starts as false, so that nothing is passed on to reassembly unless the entry check asks for
  // it. The two results are independent: a frame may cause sending, delivery, both or neither.
  bool vl_Deliver = false;
  const bool vl_Send = l2m10_30IframeCmdEntryCheck(&vl_Deliver);
  if (vl_Send) l2m08_27SendIframe();
  if (vl_Deliver) l2m10_15ConcatenateMsg();
}

}  // namespace

// ---------------------------------------------------------------- shared

void l2m05_Suspend() {
  // Used both for the first suspension and for a repeated one. l3_queue itself is left alone, so
  // its messages survive the channel change, and the segment index goes back to 0 for the message
  // being sent.
  T_l2m_based_data* p = P();
  p->l3_segment_index = 0;
  // Keeps the fact that a frame was unacknowledged. l2m05_11Suspend_DL_RECONNECT_REQ drops the
  // head of the queue only if this bit is 0.
  if (Outstanding()) p->l2m_m_bit = 1;
  l2m11_EmptyFifo(p);
  // The SACCH queue is emptied by the SAPI 0 instance only, so suspending SAPI 3 does not disturb
  // it.
  if (p->l2m_sapi == 0) l2m11_EmptySacch();
  l2m12_SendSuspendCnf();
  // While this is set, l2m06_02Resume_T200 ignores expiries. l2m05_ResumptionStart clears it once
  // the new SABM has been handed over.
  p->l2m_channel_just_suspended = true;
}

void l2m05_QueueData() {
  // The result is not used, unlike in MFES, where it triggers l2m08_27SendIframe: without a
  // channel the data only waits in the queue.
  l2m10_16QueueL3Message(v_l2m_FsmMsgPtr);
}

t_l2m_Next l2m05_ResumptionStart(u16 vp_Request) {
  T_l2m_based_data* p = P();
  // Comes first, so that a refused request leaves before this function has changed the record or
  // sent anything.
  if (!l2m02_StoreChnMsg(true)) return nullptr;
  p->l2m_suspended_channel = false;
  p->l2m_p_bit = 1;
  // This is the slot that l2m08_FreshSlot would hand out next, so the SABM does not inherit the
  // retry count or recovery flag of an older frame.
  l2m08_ClearSlot(l2m08_01GetTimerCount());
  p->l2m_reject_cond = false;
  l2m11_ReleaseReassembly();
  l2m10_20CreateSabm(false);
  l2m10_28SendUplinkMsg(L2M_SABM);
  p->l2m_channel_just_suspended = false;
  // Remembered for the UA, when the choice between DL_RESUME_CNF and DL_RECONNECT_CNF depends on
  // it.
  v_l2m_MemResRecReq = vp_Request;
  return s_l2m_RESUME;
}

t_l2m_Next l2m05_ReleaseFromSuspension() {
  T_l2m_based_data* p = P();
  const auto* b = reinterpret_cast<const T_dl_release_req*>(v_l2m_FsmMsgPtr + 1);
  // The length is tested first, so that mode is read only if the message contains it. A shorter
  // message counts as a normal release with DISC.
  const bool vl_Local = v_l2m_FsmMsgPtr->v_Length >= sizeof(t_MsgHeader) + 2 && b->mode != 0;
  // A local release sends no frame: all four timers are stopped and RR gets its confirmation at
  // once.
  if (vl_Local) {
    l2m08_08StopT200(0);
    l2m12_SendSapi(DL_RELEASE_CNF);
    return s_l2m_IDLE;
  }
  p->l2m_suspended_channel = false;
  l2m08_ClearSlot(l2m08_01GetTimerCount());
  // The P bit asks for an answer with F 1. In RELEASE a UA or DM with F 0 is ignored.
  p->l2m_p_bit = 1;
  l2m10_21CreateDisc();
  l2m10_28SendUplinkMsg(L2M_DISC);
  p->l2m_channel_just_suspended = false;
  return s_l2m_RELEASE;
}

// ---------------------------------------------------------------- MFES

t_l2m_Next l2m05_01Mfes_PH_DATA_IND(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const t_l2_frame_type vl_Type = l2m09_12FrameType();
  switch (vl_Type) {
    case L2M_SABM:
      if (!v_l2m_Rx.pf) break;
      p->l2m_f_bit = 1;
      l2m10_22CreateUa();
      l2m10_28SendUplinkMsg(L2M_UA);
      l2m10_ResetSequence();
      p->channel_type = v_l2m_Rx.chan;
      p->l2m_n201 = l2m_N201(p->channel_type);
      l2m12_SendSapi(DL_ESTABLISH_IND);
      p->l2m_reject_cond = false;
      l2m11_DiscardIFrames();
      break;
    case L2M_DISC:
      l2m08_08StopT200(0);
      p->l2m_reject_cond = false;
      p->l2m_f_bit = v_l2m_Rx.pf;
      l2m10_22CreateUa();
      l2m10_28SendUplinkMsg(L2M_UA);
      l2m12_SendSapi(DL_RELEASE_IND);
      return s_l2m_IDLE;
    case L2M_UA: l2m12_SendMdlError(L2M_UNSOLICITED_UA); break;
    case L2M_DM:
      // With F 0 the DM is reported under its own cause. With F 1 it is reported only outside a
      // recovery, since during one it may answer our poll.
      if (!v_l2m_Rx.pf) {
        l2m12_SendMdlError(L2M_UNSOLICITED_DM_MFES);
      } else if (!l2m02_InRecovery()) {
        l2m12_SendMdlError(L2M_UNSOLICITED_DM);
      }
      break;
    case L2M_RR_C:
    case L2M_RR_R:
    case L2M_REJ_C:
    case L2M_REJ_R: Supervisory(vl_Type); break;
    case L2M_I_COMMAND: IFrame(); break;
    case L2M_UI: l2m12_SendUnitDataInd(); break;
    case L2M_FRAME_ERROR: l2m12_01CheckFrameError(); break;
    default: break;
  }
  return nullptr;
}

t_l2m_Next l2m05_02Mfes_T200(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // An expiry from a slot other than the one last handed out belongs to an older frame and must
  // not cause a repetition.
  if (!l2m08_ExpiryIsCurrent(pp_Object)) return nullptr;
  const u8 i = l2m_SlotIndex(v_l2m_timer_count_occured);
  if (!p->l2m_timer_recovery[i]) {
    // Everything was acknowledged before the expiry was handled, so there is nothing to recover.
    if (!Outstanding()) return nullptr;
    p->l2m_retranscount[i] = 0;
    p->l2m_timer_recovery[i] = true;
    p->l2m_p_bit = 1;
    l2m08_29ResendIframe();
  } else if (p->l2m_retranscount[i] < l2m_N200(p->channel_type)) {
    if (Outstanding()) {
      p->l2m_p_bit = 1;
      l2m08_29ResendIframe();
    } else {
      l2m08_ClearSlot(l2m08_01GetTimerCount());
      l2m10_32CreateRRPolling();
      l2m10_28SendUplinkMsg(L2M_RR_C);
    }
  } else {
    p->l2m_timer_recovery[i] = false;
    l2m12_SendMdlError(L2M_T200_EXPIRED);
    return nullptr;
  }
  ++p->l2m_retranscount[i];
  return nullptr;
}

t_l2m_Next l2m05_03Mfes_DL_DATA_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  if (l2m10_16QueueL3Message(v_l2m_FsmMsgPtr)) l2m08_27SendIframe();
  return nullptr;
}

t_l2m_Next l2m05_04Mfes_DL_ESTABLISH_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const auto* b = reinterpret_cast<const T_l3_chn_msg*>(v_l2m_FsmMsgPtr + 1);
  // Only a request without a message is accepted on an existing link. The length test also keeps
  // b->length from being read beyond a short message.
  if (v_l2m_FsmMsgPtr->v_Length < sizeof(t_MsgHeader) + 2 || b->length != 0) return nullptr;
  l2m08_08StopT200(0);
  // The channel type is in the upper four bits: a chn_sapi of 0x23 gives type 2.
  p->channel_type = b->chn_sapi >> 4;
  p->l2m_n201 = l2m_N201(p->channel_type);
  l2m08_ClearAllSlots();
  l2m11_DiscardIFrames();
  l2m10_ResetSequence();
  l2m12_SendSapi(DL_ESTABLISH_CNF);
  return nullptr;
}

t_l2m_Next l2m05_05Mfes_DL_SUSPEND_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  // Stopping the latest slot is enough, since l2m08_ExpiryIsCurrent turns away expiries of the
  // others.
  l2m08_08StopT200(1);
  l2m02_LeaveRecovery();
  l2m05_Suspend();
  return nullptr;
}

t_l2m_Next l2m05_06Mfes_DL_RELEASE_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const auto* b = reinterpret_cast<const T_dl_release_req*>(v_l2m_FsmMsgPtr + 1);
  l2m08_08StopT200(0);
  if (v_l2m_FsmMsgPtr->v_Length >= sizeof(t_MsgHeader) + 2 && b->mode != 0) {
    l2m12_SendSapi(DL_RELEASE_CNF);
    l2m11_DiscardIFrames();
    return s_l2m_IDLE;
  }
  l2m08_ClearSlot(l2m08_01GetTimerCount());
  p->l2m_p_bit = 1;
  l2m10_21CreateDisc();
  l2m10_28SendUplinkMsg(L2M_DISC);
  return s_l2m_RELEASE;
}

t_l2m_Next l2m05_08Mfes_MDL_RELEASE_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  l2m08_08StopT200(0);
  // RR did not ask for this with a DL_RELEASE_REQ, so it gets an indication and not a
  // confirmation. No DISC is sent.
  l2m12_SendSapi(DL_RELEASE_IND);
  l2m11_DiscardIFrames();
  return nullptr;
}

// ---------------------------------------------------------------- SUSPEND

t_l2m_Next l2m05_07Suspend_DL_SUSPEND_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // RR's fault, not the handset's: reported, and suspended again.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SUSPENDED_TWICE);
  l2m05_Suspend();
  // l2m06_01Resume_PH_DATA_IND tests this flag when a UA arrives; l2m05_ResumptionStart clears it.
  p->l2m_suspended_channel = true;
  return nullptr;
}

t_l2m_Next l2m05_09Suspend_PH_DATA_IND(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  const t_l2_frame_type vl_Type = l2m09_12FrameType();
  if (vl_Type == L2M_UI) l2m12_SendUnitDataInd();
  if (vl_Type == L2M_FRAME_ERROR) l2m12_01CheckFrameError();
  return nullptr;
}

t_l2m_Next l2m05_10Suspend_DL_RESUME_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  return l2m05_ResumptionStart(DL_RESUME_REQ);
}

t_l2m_Next l2m05_11Suspend_DL_RECONNECT_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  T_l3_queue& q = p->l3_queue;
  // The oldest message is given up only if its slot shows at least 5 retries and no frame was
  // unacknowledged, now or at the suspension. The queue owns the message, so it is released before
  // the index moves on; index 19 wraps to 0.
  if (p->l2m_retranscount[l2m_SlotIndex(p->l2m_last_timer_count)] >= 5 && q.num_of_entries != 0 &&
      !Outstanding() && p->l2m_m_bit == 0) {
    RtkReleaseMemory(q.l3_msg_ptr[q.read_index]);
    q.l3_msg_ptr[q.read_index] = nullptr;
    q.read_index = static_cast<u8>((q.read_index + 1) % L2M_L3_QUEUE_MAX);
    --q.num_of_entries;
  }
  return l2m05_ResumptionStart(DL_RECONNECT_REQ);
}

t_l2m_Next l2m05_12Suspend_DL_RELEASE_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  return l2m05_ReleaseFromSuspension();
}

t_l2m_Next l2m05_13QueueDataReq(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  l2m05_QueueData();
  return nullptr;
}
