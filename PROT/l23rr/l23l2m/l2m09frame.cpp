// Decoding of downlink frames, and the instance layer 1 sends them to.
#include "l2m0int.h"

t_l2m_RxFrame v_l2m_Rx;

namespace {

enum : u8 { FILL = 0x2B, SAPI_3 = 3, HEADER = 3, SACCH_L1_HEADER = 2 };

const u8* FrameStart(const Ph_DataInd_t* pp_Ind) {
  return pp_Ind->DataChanType == L2M_SACCH ? pp_Ind->Data + SACCH_L1_HEADER : pp_Ind->Data;
}

// Octets of information a frame on this channel can hold.
u8 Room(T_channel_type vp_Chan) {
  // The address, control and length octets take 3 octets of each frame, and on SACCH the layer 1
  // header takes 2 more.
  const u8 vl_Frame = vp_Chan == L2M_SACCH ? u8{L2M_FRAME} - u8{SACCH_L1_HEADER} : u8{L2M_FRAME};
  return static_cast<u8>(vl_Frame - HEADER);
}

// The return value only says that the frame is bad; the reason is left in v_l2m_error_cause.
t_l2_frame_type Error(t_l2m_frame_error vp_Reason) {
  v_l2m_error_cause = vp_Reason;
  return L2M_FRAME_ERROR;
}

bool IsCommand(t_l2_frame_type vp_Type) {
  return vp_Type == L2M_SABM || vp_Type == L2M_DISC || vp_Type == L2M_I_COMMAND || vp_Type == L2M_UI;
}

t_l2_frame_type ControlType(u8 vp_Control, u8 vp_Cr) {
  if ((vp_Control & 1) == 0) return L2M_I_COMMAND;
  if ((vp_Control & 3) == 1) {
    switch (vp_Control >> 2 & 3) {
      case 0: return vp_Cr ? L2M_RR_C : L2M_RR_R;
      case 1: return L2M_IGNORE;  // RNR
      case 2: return vp_Cr ? L2M_REJ_C : L2M_REJ_R;
      default: return Error(L2M_CONTROL_FIELD_ERROR);
    }
  }
  // The P/F bit is masked out, so that 0x63 and 0x73 are both a UA.
  switch (vp_Control & ~0x10) {
    case 0x03: return L2M_UI;
    case 0x43: return L2M_DISC;
    case 0x63: return L2M_UA;
    case 0x0F: return L2M_DM;
    case 0x2F: return L2M_SABM;
    default: return Error(L2M_CONTROL_FIELD_ERROR);
  }
}

t_l2_frame_type CheckLength(t_l2_frame_type vp_Type, T_channel_type vp_Chan) {
  // Both come from v_l2m_Rx, so the decoder must have filled it before this call.
  const u8 l = v_l2m_Rx.l, m = v_l2m_Rx.m;
  switch (vp_Type) {
    case L2M_SABM:
    case L2M_UA:
      // The information field must also fit the frame it came in.
      if (l > L2M_INFO_MAX || l > Room(vp_Chan) || m) return Error(L2M_U_FRAME_ERROR);
      break;
    case L2M_DISC:
    case L2M_DM:
      if (l || m) return Error(L2M_U_FRAME_ERROR);
      break;
    case L2M_RR_C:
    case L2M_RR_R:
      if (l || m) return Error(L2M_S_FRAME_ERROR);
      break;
    case L2M_I_COMMAND:
    case L2M_UI: {
      const u8 vl_N201 = l2m_N201(vp_Chan);
      if (l > vl_N201 || (vp_Type == L2M_I_COMMAND && l == 0)) return Error(L2M_I_FRAME_LENGTH_ERR);
      // Only a full segment may announce another one: on SDCCH, with N201 20, a length of 19 with
      // M 1 is an error.
      if (l < vl_N201 && m) return Error(L2M_INCORRECT_M_BIT_ERR);
      break;
    }
    default: break;
  }
  return vp_Type;
}

}  // namespace

t_l2_frame_type l2m09_DecodeFrame(const Ph_DataInd_t* pp_Ind, T_channel_type vp_Chan) {
  // The frame is read where a frame of vp_Chan starts.
  const u8* f = vp_Chan == L2M_SACCH ? pp_Ind->Data + SACCH_L1_HEADER : pp_Ind->Data;
  const u8 vl_Address = f[0], vl_Control = f[1], vl_Length = f[2];
  v_l2m_Rx.frame = f;
  v_l2m_Rx.chan = vp_Chan;
  // Example: control 0x32 gives P 1, N(S) 1 and N(R) 1, and length octet 0x53 gives L 20 with M 1.
  v_l2m_Rx.pf = vl_Control >> 4 & 1;
  v_l2m_Rx.ns = vl_Control >> 1 & 7;
  v_l2m_Rx.nr = vl_Control >> 5;
  v_l2m_Rx.m = vl_Length >> 1 & 1;
  v_l2m_Rx.l = vl_Length >> 2;
  // Points into the indication and is not a copy, so it is valid only as long as that message.
  v_l2m_Rx.info = f + HEADER;
  const u8 vl_Sapi = vl_Address >> 2 & 7;
  if (vl_Sapi == 0) {
    v_l2m_sapi = 0;
    v_l2m_dest_instance = 0;
  } else if (vl_Sapi == SAPI_3) {
    v_l2m_sapi = SAPI_3;
    v_l2m_dest_instance = 1;
  } else {
    // v_l2m_Rx has already been overwritten here, while v_l2m_sapi and v_l2m_dest_instance keep
    // their old values.
    return L2M_IGNORE;
  }
  const u8 vl_Cr = vl_Address >> 1 & 1;
  t_l2_frame_type vl_Type = ControlType(vl_Control, vl_Cr);
  if (vl_Type == L2M_FRAME_ERROR || vl_Type == L2M_IGNORE) return vl_Type;
  vl_Type = CheckLength(vl_Type, vp_Chan);
  if (vl_Type == L2M_FRAME_ERROR) return vl_Type;
  const bool vl_Response = vl_Type == L2M_UA || vl_Type == L2M_DM;
  // RR and REJ need no check, since C/R has already chosen between their command and response
  // types. Only the first fault found is reported, in the order control, length, C/R, EA, EL.
  if ((IsCommand(vl_Type) && !vl_Cr) || (vl_Response && vl_Cr)) return Error(L2M_WRONG_CR_BIT);
  if ((vl_Address & 1) == 0) return Error(L2M_EA_BIT_EQ_0);
  if ((vl_Length & 1) == 0) return Error(L2M_EL_BIT_EQ_0);
  return vl_Type;
}

t_l2_frame_type l2m09_12FrameType() {
  // The indication starts right behind the kernel's message header.
  const auto* pl_Ind = reinterpret_cast<const Ph_DataInd_t*>(v_l2m_FsmMsgPtr + 1);
  return l2m09_DecodeFrame(pl_Ind, pl_Ind->DataChanType);
}

u8 l2m09_15CalcInstance(Ph_DataInd_t* pp_Frame) {
  const u8* f = FrameStart(pp_Frame);
  const u8 vl_Sapi = f[0] >> 2 & 7;
  if (vl_Sapi != 0 && vl_Sapi != SAPI_3) return 255;
  // A fill frame is a UI with P 0, an empty information field and the fill octet behind the
  // header. The raw octets are examined, so v_l2m_Rx stays untouched.
  if (f[1] == 0x03 && f[2] == 0x01 && f[HEADER] == FILL) return 255;
  return vl_Sapi == 0 ? 0 : 1;
}
