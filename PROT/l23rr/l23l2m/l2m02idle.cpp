// States NULL, IDLE and EIP: initialisation, establishment, and the
// actions the other states share.
#include <cstring>

#include "l2m0int.h"

// The instance being served. Each handler calls l2m_Inst first, even when it drops the result,
// because the helpers find the instance through this pointer and not by an argument.
T_l2m_based_data* v_l2m_BasedInstDataPtr = &v_l2m_based_data[0];
t_MsgHeader* v_l2m_FsmMsgPtr;
t_MsgHeader* v_l2m_DownlinkFsmMsgPtr;
u16 v_l2m_MemResRecReq;
u8 v_l2m_timer_count_occured;
u8 v_l2m_sapi;
u8 v_l2m_dest_instance;
t_l2m_frame_error v_l2m_error_cause;
bool vl_l2m_RejSentFb0;

namespace {
enum : u32 { GD_BAD_CHN_MSG = 0x0F020101, GD_BAD_UNIT_DATA = 0x0F020501 };
enum : u8 { MAX_RETRIES = 5 };

T_l2m_based_data* P() { return v_l2m_BasedInstDataPtr; }
}  // namespace

// ---------------------------------------------------------------- shared

bool l2m02_StoreChnMsg(bool vp_KeepN201) {
  T_l2m_based_data* p = P();
  const t_MsgHeader* m = v_l2m_FsmMsgPtr;
  // Nothing may be read through b until the first comparison below has shown that its two leading
  // octets are there. A refused message leaves the instance as it was.
  const auto* b = reinterpret_cast<const T_l3_chn_msg*>(m + 1);
  // The information field must fit its frame and l2m_info.
  if (m->v_Length < sizeof(t_MsgHeader) + 2 || b->length > L2M_INFO_MAX ||
      m->v_Length < sizeof(t_MsgHeader) + 2 + b->length) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_CHN_MSG);
    return false;
  }
  // 0x20 gives channel type 2 (SDCCH); the low nibble, the SAPI, is not looked at here.
  p->channel_type = b->chn_sapi >> 4;
  if (!vp_KeepN201) p->l2m_n201 = l2m_N201(p->channel_type);
  p->l2m_length = b->length;
  std::memcpy(p->l2m_info, b->msg, b->length);
  return true;
}

void l2m02_SendUnitData() {
  const t_MsgHeader* m = v_l2m_FsmMsgPtr;
  const auto* b = reinterpret_cast<const T_l3_message*>(m + 1);
  if (m->v_Length < sizeof(t_MsgHeader) + 2 || b->length > L2M_UNIT_DATA_OCTETS ||
      m->v_Length < sizeof(t_MsgHeader) + 2 + b->length) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_UNIT_DATA);
    return;
  }
  l2m10_23CreateUi(b);
  l2m10_28SendUplinkMsg(L2M_UI);
}

// Looks at the slot of the last timer count, whereas Retry below works on the slot that has just
// expired.
bool l2m02_InRecovery() { return P()->l2m_timer_recovery[l2m_SlotIndex(P()->l2m_last_timer_count)]; }
void l2m02_LeaveRecovery() { P()->l2m_timer_recovery[l2m_SlotIndex(P()->l2m_last_timer_count)] = false; }

namespace {

// First expiry enters timer recovery; true when the N200 retries are spent,
// else the caller repeats its frame, which is counted.
bool Retry(u8 vp_N200) {
  T_l2m_based_data* p = P();
  const u8 i = l2m_SlotIndex(v_l2m_timer_count_occured);
  if (!p->l2m_timer_recovery[i]) {
    p->l2m_retranscount[i] = 0;
    p->l2m_timer_recovery[i] = true;
  }
  // With N200 = 5 and expiries on one slot, the first five count 1 to 5 and return false; the
  // sixth finds 5 and returns true. The frame thus goes out once and is repeated five times.
  if (p->l2m_retranscount[i] >= vp_N200) return true;
  ++p->l2m_retranscount[i];
  return false;
}

// pp_Create takes no argument, so the F bit has to be in the instance before the call.
void Answer(void (*pp_Create)(), t_l2_frame_type vp_Kind, u8 vp_F) {
  P()->l2m_f_bit = vp_F;
  pp_Create();
  l2m10_28SendUplinkMsg(vp_Kind);
}

}  // namespace

// ---------------------------------------------------------------- NULL, IDLE

t_l2m_Next l2m02_01Connect(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  l2m11_InitInstance();
  return nullptr;
}

t_l2m_Next l2m02_02Idle_PH_DATA_IND(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  switch (l2m09_12FrameType()) {
    case L2M_SABM:
      // A SABM without the P bit gets no answer and opens nothing.
      if (!v_l2m_Rx.pf) break;
      l2m11_DiscardIFrames();
      Answer(l2m10_22CreateUa, L2M_UA, 1);
      l2m10_ResetSequence();
      // No request of RR named a channel when the network opens the link, so the type, and N201
      // with it, come from the received frame.
      p->channel_type = v_l2m_Rx.chan;
      p->l2m_n201 = l2m_N201(p->channel_type);
      l2m12_SendSapi(DL_ESTABLISH_IND);
      return s_l2m_MFES;
    case L2M_DISC: Answer(l2m10_24CreateDm, L2M_DM, v_l2m_Rx.pf); break;
    case L2M_RR_C:
    case L2M_REJ_C:
    case L2M_I_COMMAND:
      // Without a link a command is answered by DM only if it polls; otherwise it is dropped.
      if (v_l2m_Rx.pf) Answer(l2m10_24CreateDm, L2M_DM, 1);
      break;
    case L2M_UI: l2m12_SendUnitDataInd(); break;
    case L2M_FRAME_ERROR: l2m12_01CheckFrameError(); break;
    default: break;
  }
  return s_l2m_IDLE;
}

t_l2m_Next l2m02_03Idle_DL_ESTABLISH_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // On a refused message no SABM is sent and null keeps the state at IDLE.
  if (!l2m02_StoreChnMsg(false)) return nullptr;
  p->l2m_p_bit = 1;
  l2m08_ClearAllSlots();
  l2m11_DiscardIFrames();
  if (p->l2m_sapi == 0) v_dsp_hando_inprogress = 0;
  l2m10_20CreateSabm(true);
  // T200 is not started here but by the hook layer 1 calls when it takes the frame.
  l2m10_28SendUplinkMsg(L2M_SABM);
  return s_l2m_EIP;
}

t_l2m_Next l2m02_04Idle_DL_RELEASE_REQ(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // There is no link to take down, so the release is confirmed at once with no frame sent.
  for (bool& r : p->l2m_timer_recovery) r = false;
  l2m12_SendSapi(DL_RELEASE_CNF);
  return nullptr;
}

t_l2m_Next l2m02_05UnitDataReq(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  l2m02_SendUnitData();
  return nullptr;
}

// ---------------------------------------------------------------- EIP

t_l2m_Next l2m02_06Eip_PH_DATA_IND(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  const t_l2_frame_type vl_Type = l2m09_12FrameType();
  switch (vl_Type) {
    case L2M_SABM:
      // Both sides are establishing: the peer gets its UA, but the state stays until the answer to
      // our own SABM comes.
      if (v_l2m_Rx.pf) Answer(l2m10_22CreateUa, L2M_UA, 1);
      break;
    case L2M_DISC:
      l2m08_08StopT200(1);
      Answer(l2m10_24CreateDm, L2M_DM, v_l2m_Rx.pf);
      l2m12_SendSapi(DL_RELEASE_IND);
      return s_l2m_IDLE;
    case L2M_UA: {
      if (!v_l2m_Rx.pf) break;
      l2m08_08StopT200(1);
      l2m02_LeaveRecovery();
      // Contention resolution: the UA must repeat the SABM's information field. If 05 24 was
      // stored, a UA with length 2 and 05 24 opens the link, any other content ends in
      // L2M_CONTENTION_FAILED and a release. With nothing stored, any UA with the F bit will do.
      // The lengths are compared first, so memcmp stays within what was received.
      const bool vl_Same = p->l2m_length == 0 ||
                           (v_l2m_Rx.l == p->l2m_length && std::memcmp(v_l2m_Rx.info, p->l2m_info, p->l2m_length) == 0);
      // Cleared only after the comparison, and for both outcomes.
      p->l2m_length = 0;
      if (vl_Same) {
        l2m10_ResetSequence();
        l2m12_SendSapi(DL_ESTABLISH_CNF);
        return s_l2m_MFES;
      }
      l2m12_SendMdlError(L2M_CONTENTION_FAILED);
      l2m12_SendSapi(DL_RELEASE_IND);
      return s_l2m_IDLE;
    }
    case L2M_DM:
      if (!v_l2m_Rx.pf) break;
      l2m08_08StopT200(1);
      l2m12_SendSapi(DL_RELEASE_IND);
      return s_l2m_IDLE;
    case L2M_UI: l2m12_SendUnitDataInd(); break;
    case L2M_FRAME_ERROR: l2m12_01CheckFrameError(); break;
    default: break;
  }
  return nullptr;
}

t_l2m_Next l2m02_07Eip_T200(t_RtkObject* pp_Object) {
  T_l2m_based_data* p = l2m_Inst(pp_Object);
  // An expiry that is no longer current must not use up a retry or send another SABM.
  if (!l2m08_ExpiryIsCurrent(pp_Object)) return nullptr;
  if (Retry(MAX_RETRIES)) {
    // The retries are spent: the stored field is dropped, and RR gets the cause before the
    // release.
    p->l2m_length = 0;
    l2m08_ClearSlot(v_l2m_timer_count_occured);
    l2m12_SendMdlError(L2M_T200_EXPIRED);
    l2m12_SendSapi(DL_RELEASE_IND);
    return s_l2m_IDLE;
  }
  // The SABM is built anew, so the stored field has to last until a UA comes or the retries are
  // spent.
  l2m10_20CreateSabm(true);
  l2m10_28SendUplinkMsg(L2M_SABM_EXP);
  return nullptr;
}

t_l2m_Next l2m02_08Eip_DL_RELEASE_REQ(t_RtkObject* pp_Object) {
  l2m_Inst(pp_Object);
  // The attempt is dropped on this side only, without a DISC; the row then moves to IDLE, where a
  // late expiry is ignored.
  l2m08_08StopT200(1);
  l2m12_SendSapi(DL_RELEASE_CNF);
  return nullptr;
}

// Shared by the RESUME and RELEASE retries.
bool l2m02_Retry(u8 vp_N200) { return Retry(vp_N200); }
