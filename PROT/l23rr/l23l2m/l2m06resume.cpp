// States RESUME and RELEASE: the return to a channel after a change, and
// the release with DISC.
#include <cstring>

#include "l2m0int.h"

namespace {
enum : u32 { GD_UNKNOWN_RESUMPTION = 0x0F060109, GD_RESUME_FRAME = 0x0F060100 };
// The limit for repeating both SABM in RESUME and DISC in RELEASE, in place of the channel's N200.
enum : u8 { MAX_RETRIES = 5 };

T_l2m_based_data* P() { return v_l2m_BasedInstDataPtr; }

// The completion or failure message as the first I frame, N(S) 0.
void SendFirstIframe() {
  T_l2m_based_data* p = P();
  if (p->l2m_length == 0) return;
  p->l2m_p_bit = 0;
  p->l2m_m_bit = 0;
  l2m08_ClearSlot(l2m08_01GetTimerCount());
  l2m10_BuildIframe(p->l2m_info, p->l2m_length);
  // Without a record nothing was built, and leaving here keeps V(S) at 0, so no frame counts as
  // outstanding.
  if (p->LastAllocMsgPtr == nullptr) return;
  // The copy for a repetition is taken before the record is handed over for sending.
  std::memcpy(p->v_l2m_RetrIfPtr, p->LastAllocMsgPtr->Body.Data, L2M_FRAME);
  l2m10_28SendUplinkMsg(L2M_I_COMMAND);
  // With V(A) 0 after the reset, V(S) 1 marks this frame as outstanding, so that T200 in MFES
  // repeats it.
  p->l2m_vs = 1;
  p->l2m_iframe_res_rec_just_sent = true;
}

}  // namespace

t_l2m_Next l2m06_01Resume_PH_DATA_IND(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const t_l2_frame_type vl_Type = l2m09_12FrameType();
  switch (vl_Type) {
    case L2M_UA:
      if (p->l2m_suspended_channel) {
        l2m08_08StopT200(1);
        return s_l2m_SUSPEND;
      }
      // Only a UA with F 1 answers our SABM; with F 0 it is ignored and T200 keeps running.
      if (!v_l2m_Rx.pf) break;
      l2m08_08StopT200(1);
      l2m02_LeaveRecovery();
      // Must precede SendFirstIframe, which sets V(S) to 1; a later reset would wipe out the
      // record of that frame.
      l2m10_ResetSequence();
      if (v_l2m_MemResRecReq == DL_RECONNECT_REQ) {
        l2m12_SendSapi(DL_RECONNECT_CNF);
      } else if (v_l2m_MemResRecReq == DL_RESUME_REQ) {
        l2m12_SendSapi(DL_RESUME_CNF);
      } else {
        // An unknown request is reported, yet RR still gets a confirmation and the link goes on to
        // MFES.
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UNKNOWN_RESUMPTION);
        l2m12_SendSapi(DL_ESTABLISH_CNF);
      }
      SendFirstIframe();
      return s_l2m_MFES;
    case L2M_DM:
      if (!v_l2m_Rx.pf) break;
      // The peer refuses the link on this channel. Going back to SUSPEND leaves RR free to resume
      // or reconnect.
      l2m08_08StopT200(1);
      l2m12_SendMdlError(L2M_UNSOLICITED_DM_MFES);
      return s_l2m_SUSPEND;
    case L2M_UI: l2m12_SendUnitDataInd(); break;
    case L2M_FRAME_ERROR: {
      // Tried once more as if it came on the other of SACCH and FACCH/F.
      const T_channel_type vl_Other = v_l2m_Rx.chan == L2M_SACCH ? L2M_FACCH_F : L2M_SACCH;
      const auto* pl_Ind = reinterpret_cast<const Ph_DataInd_t*>(v_l2m_FsmMsgPtr + 1);
      // Decoded for the report only; the frame is not acted upon. The call overwrites v_l2m_Rx,
      // which is why the other channel is worked out before it.
      const t_l2_frame_type vl_Again = l2m09_DecodeFrame(pl_Ind, vl_Other);
      const bool vl_Decoded = vl_Again != L2M_FRAME_ERROR && vl_Again != L2M_IGNORE;
      // The low digits of the code are 0 in GD_RESUME_FRAME, so they can carry the channel type on
      // which the frame was readable, or stay 0 if it was not.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RESUME_FRAME | (vl_Decoded ? vl_Other : 0));
      break;
    }
    default: break;
  }
  return nullptr;
}

t_l2m_Next l2m06_02Resume_T200(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // The second condition covers the time between a suspension and the next SABM, when no retry may
  // be counted.
  if (!l2m08_ExpiryIsCurrent(pp_Object) || p->l2m_channel_just_suspended) return nullptr;
  // A true result means that the retries are used up; otherwise the SABM is sent again.
  if (l2m02_Retry(MAX_RETRIES)) {
    l2m12_SendMdlError(L2M_T200_EXPIRED);
    return s_l2m_SUSPEND;
  }
  l2m10_20CreateSabm(false);
  l2m10_28SendUplinkMsg(L2M_SABM_EXP);
  return nullptr;
}

t_l2m_Next l2m06_03Release_PH_DATA_IND(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  switch (l2m09_12FrameType()) {
    case L2M_SABM:
      // The DM turns down a new link while ours is being released, and its F bit echoes the
      // received P bit.
      P()->l2m_f_bit = v_l2m_Rx.pf;
      l2m10_24CreateDm();
      l2m10_28SendUplinkMsg(L2M_DM);
      break;
    case L2M_DISC:
    case L2M_UA:
      // With the bit at 0 the frame does not confirm the release, and T200 goes on repeating the
      // DISC.
      if (!v_l2m_Rx.pf) break;
      l2m08_08StopT200(1);
      l2m02_LeaveRecovery();
      l2m12_SendSapi(DL_RELEASE_CNF);
      l2m11_DiscardIFrames();
      return s_l2m_IDLE;
    case L2M_DM:
      if (!v_l2m_Rx.pf) break;
      l2m08_08StopT200(1);
      // A DM says that the peer has no link, so RR gets an indication here, where a UA leads to a
      // confirmation.
      l2m12_SendSapi(DL_RELEASE_IND);
      return s_l2m_IDLE;
    case L2M_UI: l2m12_SendUnitDataInd(); break;
    case L2M_FRAME_ERROR: l2m12_01CheckFrameError(); break;
    default: break;
  }
  return nullptr;
}

t_l2m_Next l2m06_04Release_DL_RELEASE_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  // A repeated request does not wait for the peer any longer: the timers are stopped, so no
  // further DISC follows, and RR is answered at once.
  l2m08_08StopT200(0);
  l2m08_ClearAllSlots();
  l2m12_SendSapi(DL_RELEASE_CNF);
  return nullptr;
}

t_l2m_Next l2m06_05Release_MDL_RELEASE_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  l2m08_08StopT200(0);
  l2m12_SendSapi(DL_RELEASE_CNF);
  return nullptr;
}

t_l2m_Next l2m06_06Release_T200(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  if (!l2m08_ExpiryIsCurrent(pp_Object)) return nullptr;
  // A peer that never answers cannot hold up the release: after the last retry RR gets the same
  // confirmation as after a UA.
  if (l2m02_Retry(MAX_RETRIES)) {
    l2m12_SendSapi(DL_RELEASE_CNF);
    l2m11_DiscardIFrames();
    return s_l2m_IDLE;
  }
  p->l2m_p_bit = 1;
  l2m10_21CreateDisc();
  l2m10_28SendUplinkMsg(L2M_DISC_EXP);
  return nullptr;
}
