// Call CAPI translation: the call supervisor's requests into call-control
// data (the SETUP to send, causes, DTMF digits, components), the CAPI_CALL
// answers built from what call control learns, the data-service requests,
// and the speech bearer capability from the codec preferences.
#include <cstring>

#include "accessi.h"
#include "cc0int.h"
#include "din3gd.h"
#include "dsm.h"
#include "hfda.h"
#include "rtke.h"

// Tells whether the component wanted with a disconnect could not be built. The request itself
// still succeeds, so this has to be read separately; each disconnect request clears it first.
u8 v_cc_facility_refused;

namespace {

enum : u32 { GD_CODEC = 0x08090101, GD_DSM_OP = 0x08091401 };
// At most CODEC_COUNT preferences are read, and CODEC_END closes a shorter list.
enum : u8 { CM_MAX_MSG = 251, CODEC_END = 9, CODEC_COUNT = 4 };
// Codec preferences in the setup parameter block (block 0x704).
constexpr u16 CM_CODEC_PRIORITY_AT = 48;
constexpr u8 a_cmr_Codec_Mapping_Table[] = {0, 1, 2, 255, 4, 5};

// A message body written forwards with a bound.
struct Out {
  // Once ok is false it stays false, so a caller can write a whole message and check once at the
  // end. Later short writes may still land, which makes the contents unusable after a failure.
  u8* p;
  u16 cap, n = 0;
  bool ok = true;
  void Put(u8 v) {
    if (n >= cap) {
      ok = false;
      return;
    }
    p[n++] = v;
  }
  void Octets(const u8* d, u16 k) {
    // The octets are copied whole or not at all, never cut to fit.
    if (n + k > cap) {
      ok = false;
      return;
    }
    if (k > 0) std::memcpy(p + n, d, k);
    n = static_cast<u16>(n + k);
  }
  // A CAPI variable parameter: length byte (0 absent, 255 + 16-bit).
  void Var(const u8* d, u16 k) {
    if (d == nullptr || k == 0) {
      Put(0);
      return;
    }
    // A length of 255 or more needs the long form: 300 is written as 255, 1, 44 and then the 300
    // octets.
    if (k >= CAPI_VAR_LONG) {
      Put(CAPI_VAR_LONG);
      Put(static_cast<u8>(k >> 8));
    }
    Put(static_cast<u8>(k));
    Octets(d, k);
  }
};

// Contents and length of variable parameter n of the decoded request.
const u8* Var(u8 vp_N, u16* pp_Len) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_cm_capi_dcd_table);
  *pp_Len = 0;
  // A missing and an absent parameter both come back as null with length 0, so callers need a
  // single test.
  if (p == nullptr || p[0] == CAPI_VAR_ABSENT) return nullptr;
  if (p[0] == CAPI_VAR_LONG) {
    *pp_Len = rtk_GetBe16(p + 1);
    return p + 3;
  }
  *pp_Len = p[0];
  return p + 1;
}
u8 Fixed(u8 vp_N) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_cm_capi_dcd_table);
  // A missing parameter reads as 0, which callers can't tell from a real zero.
  return p != nullptr ? p[0] : u8{0};
}
u8 Ti() { return a_cm_process_trans_id[act_instance]; }

// A list parameter (count, repeat value when two, elements as LV) as IEs
// of the IEI, preceded by a repeat indicator for two. The last element and
// whether the list was usable come back.
bool PutList(Out& o, const u8* pp_List, u16 vp_Len, u8 vp_Iei, bool vp_Line2, u8 vp_Line2Value,
             const u8** pp_Last) {
  // An absent list is no error: nothing is written, and pp_Last is left as the caller set it.
  if (pp_List == nullptr || vp_Len < 1) return true;
  const u8 vl_Count = pp_List[0];
  if (vl_Count != 1 && vl_Count != 2) return false;
  u16 at = 1;
  if (vl_Count == 2) {
    if (vp_Len < 2) return false;
    // The repeat indicator is a single octet with its value in the low half, so a repeat value of
    // 1 becomes 0xD1.
    o.Put(static_cast<u8>(0xD0 | (pp_List[1] & 0x0F)));
    at = 2;
  }
  for (u8 k = 0; k < vl_Count; ++k) {
    // First the length byte, then the whole element must lie inside the parameter. A false return
    // can leave earlier elements in the output, so the caller has to discard it.
    if (at >= vp_Len || at + 1u + pp_List[at] > vp_Len) return false;
    const u8 n = pp_List[at];
    o.Put(vp_Iei);
    o.Put(n);
    const u16 vl_Start = o.n;
    o.Octets(pp_List + at + 1, n);
    if (vp_Line2 && n >= 1 && o.ok) o.p[vl_Start] = static_cast<u8>((o.p[vl_Start] & ~7) | (vp_Line2Value ? 6 : 0));
    // Points at the length byte in the output, after the line change, so length and contents can
    // be copied as one block. With two elements the second one wins.
    if (pp_Last != nullptr && o.ok) *pp_Last = o.p + vl_Start - 1;
    at = static_cast<u16>(at + 1 + n);
  }
  return true;
}
void PutTlv(Out& o, u8 vp_Iei, u8 vp_Param) {
  u16 n = 0;
  const u8* p = Var(vp_Param, &n);
  if (p == nullptr) return;
  // The element has a one-byte length, so longer contents fail the message as a whole.
  if (n > 255) {
    o.ok = false;
    return;
  }
  o.Put(vp_Iei);
  o.Put(static_cast<u8>(n));
  o.Octets(p, n);
}

t_MsgHeader* KeepMessage(const u8* pp_Msg, u16 vp_N) {
  // The buffer is filled behind its header and handed to the caller, which stores it as the kept
  // SETUP.
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_N);
  std::memcpy(m + 1, pp_Msg, vp_N);
  return m;
}

// Builds the SETUP in a local buffer in the order its elements are sent, and allocates the kept
// message only at the end. Every failure thus leaves kept_setup_ptr untouched, though the saved
// bearer may already have been replaced.
bool BuildSetup() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  u8 buf[CM_MAX_MSG];
  Out o{buf, CM_MAX_MSG};
  o.Put(static_cast<u8>(Ti() << 4 | CM_PD_CC));
  o.Put(CC_SETUP);
  u16 n = 0;
  // The line is read ahead of the bearer because it changes the bearer's octet 3, and because n is
  // reused by the next read.
  const u8* vl_Line = Var(10, &n);
  const bool vl_HasLine = vl_Line != nullptr;
  const u8 vl_Line2 = vl_HasLine && vl_Line[0] != 0 ? 1 : 0;
  const u8* bcl = Var(0, &n);
  if (bcl != nullptr) {
    const u8* last = nullptr;
    if (!PutList(o, bcl, n, 0x04, vl_HasLine, vl_Line2, &last)) return false;
    if (last != nullptr) {
      // The saved copy holds the length byte as well, hence the extra one. It is what the open
      // request to the data service is later built from.
      if (last[0] + 1u > CC_SAVED_BEARER_SIZE) return false;
      std::memcpy(d->cm_saved_bearer_capab_ie, last, last[0] + 1u);
      // Bearer type 1 is a data call. The DSP is set up from the saved copy, so this has to follow
      // it.
      if (s_cm_inst_list.bearer_type[act_instance] == 1) dsm1_21ConfigureDsp(d->cm_saved_bearer_capab_ie);
    }
  } else {
    u8 bc[1 + 1 + CODEC_COUNT];
    // Without a bearer in the request the call is speech, built from the codec preferences.
    cmr09_FillBearerIE(bc, vl_Line2);
    std::memcpy(d->cm_saved_bearer_capab_ie, bc, bc[0] + 1u);
    o.Put(0x04);
    o.Octets(bc, static_cast<u16>(bc[0] + 1));
  }
  const bool vl_Cug = Var(1, &n) != nullptr;
  if (vl_Cug) {
    // The operation must be set before the component is built, since it selects what is built. The
    // result is then picked up through v_cm_facility_length and cmr08_FacilityComponent.
    v_uaf_ss_operation_id = CM_OP_FORWARD_CUG_INFO;
    if (!cmr08_17FillFacGsm()) return false;
    o.Put(0x1C);
    o.Put(v_cm_facility_length);
    o.Octets(cmr08_FacilityComponent(), v_cm_facility_length);
  }
  PutTlv(o, 0x5D, 2);
  PutTlv(o, 0x5E, 3);
  PutTlv(o, 0x6D, 4);
  const u8* llc = Var(5, &n);
  if (!PutList(o, llc, n, 0x7C, false, 0, nullptr)) return false;
  const u8* hlc = Var(6, &n);
  if (!PutList(o, hlc, n, 0x7D, false, 0, nullptr)) return false;
  // The supplementary service version accompanies the component above, so it goes out only for a
  // closed user group call.
  if (vl_Cug) {
    o.Put(0x7F);
    o.Put(0x01);
    o.Put(0x00);
  }
  const u8* clir = Var(9, &n);
  // This element is one octet without a length, so the parameter's first byte is sent as it
  // stands.
  if (clir != nullptr) o.Put(clir[0]);
  if (!o.ok) return false;
  d->kept_setup_ptr = KeepMessage(buf, o.n);
  return true;
}

void BuildEmergencySetup() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  u8 buf[3 + 1 + 1 + CODEC_COUNT];
  buf[0] = static_cast<u8>(Ti() << 4 | CM_PD_CC);
  buf[1] = CC_EMERGENCY_SETUP;
  buf[2] = 0x04;
  cmr09_FillBearerIE(buf + 3, 0);
  std::memcpy(d->cm_saved_bearer_capab_ie, buf + 3, buf[3] + 1u);
  // Four octets come before the contents: two of header, the identifier and the length. With four
  // codecs the length is 5 and the message 9 octets, exactly the size of buf.
  d->kept_setup_ptr = KeepMessage(buf, static_cast<u16>(4 + buf[3]));
}

void SendCapi(t_OperationType vp_Op, const u8* pp_Body, u16 vp_N) {
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_N);
  std::memcpy(m + 1, pp_Body, vp_N);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_SPC);
  m->v_OperationType = vp_Op;
  cmr07_04PutMsgBuf(m);
}

// The received IE of the slot as a CAPI parameter (its length and contents).
void IeParam(Out& o, u8 vp_Slot) {
  if (!guf2_6IEPosition(vp_Slot) || sdl_base_offset + 1u >= gv_cc_L3Len) {
    o.Put(0);
    return;
  }
  const u8 at = sdl_base_offset;
  const u8 n = gp_cc_L3[at + 1];
  // An element that claims more than was received is cut at the end of the message: at 20 with
  // length 10 in a message of 27 octets, 5 are passed on.
  o.Var(gp_cc_L3 + at + 2, static_cast<u16>(at + 2u + n <= gv_cc_L3Len ? n : gv_cc_L3Len - at - 2u));
}

// A received list (one IE, or a repeat indicator and two) as a CAPI list.
void ListParam(Out& o, u8 vp_Slot) {
  // Each search overwrites sdl_base_offset, so its result is stored before the next one runs.
  u8 e[2] = {GUF_NONE, GUF_NONE};
  if (guf2_6IEPosition(vp_Slot)) e[0] = sdl_base_offset;
  if (guf2_9RepeatIEPosition(vp_Slot)) e[1] = sdl_base_offset;
  u8 vl_Repeat = GUF_NONE;
  if (guf2_8RepeatIndPosition(vp_Slot)) vl_Repeat = sdl_base_offset;
  if (e[0] == GUF_NONE) {
    o.Put(0);
    return;
  }
  const u8 vl_Count = e[1] != GUF_NONE ? 2 : 1;
  u8 tmp[2 + 2 * 256];
  Out l{tmp, sizeof tmp};
  l.Put(vl_Count);
  // Two elements without a repeat indicator are reported with repeat value 1.
  if (vl_Count == 2) l.Put(vl_Repeat != GUF_NONE ? static_cast<u8>(gp_cc_L3[vl_Repeat] & 0x0F) : u8{1});
  for (u8 k = 0; k < vl_Count; ++k) {
    const u8 at = e[k];
    if (at + 1u >= gv_cc_L3Len) break;
    const u8 n = static_cast<u8>(at + 2u + gp_cc_L3[at + 1] <= gv_cc_L3Len ? gp_cc_L3[at + 1] : gv_cc_L3Len - at - 2u);
    l.Put(n);
    l.Octets(gp_cc_L3 + at + 2, n);
  }
  // The list is assembled apart because its total length has to be written ahead of it.
  o.Var(tmp, l.n);
}

}  // namespace

// ---------------------------------------------------------------- requests

bool cmr09_02DcdCapiMsg(t_OperationType vp_Op) {
  if (!guf3_1CapiDecodeMsg(vp_Op, act_msg_addr, &s_cm_capi_dcd_table)) {
    // Nothing of an earlier request is read in its place.
    s_cm_capi_dcd_table.v_MsgDecodeLen = 0;
    return false;
  }
  u16 n = 0;
  switch (vp_Op) {
    case CAPI_CALL_SETUP_REQ: return BuildSetup();
    case CAPI_CALL_SETUP_EMERGENCY_REQ: BuildEmergencySetup(); return true;
    case CAPI_CALL_DISCONNECT_REQ: {
      v_cm_facility_length = 0;
      v_cc_facility_refused = 0;
      // Parameter 1 tells how to read parameter 2: with 0xA1, an invoke component, it is an
      // operation to send along, otherwise it is the clearing cause.
      if (Fixed(1) != 0xA1) {
        cmr10_07SetCause(Fixed(2) & 0x7F);
        return true;
      }
      cmr10_07SetCause(CC_CAUSE_NORMAL_CLEARING);
      v_uaf_ss_operation_id = Fixed(2);
      // Deflection is possible only while the call is in s_cc_CallCnf. In another state the call
      // is just cleared normally, with the facility length still 0.
      if (v_uaf_ss_operation_id == CM_OP_CALL_DEFLECTION && p_cmr_FsmState != s_cc_CallCnf) return true;
      if (!cmr08_17FillFacGsm()) v_cc_facility_refused = 1;
      return true;
    }
    case CAPI_CALL_DTMF_START_REQ: {
      const u8 vl_Digit = Fixed(1);
      // No stop mark: the tone goes on until the stop request, or the next queued digit, sets it.
      cmr08_26AddDtmfBuffer(&vl_Digit, 1, 0);
      return true;
    }
    case CAPI_CALL_DTMF_SEND_REQ: {
      const u8* s = Var(1, &n);
      // Each digit of a string carries its own stop mark, as no stop request follows it.
      if (s != nullptr) cmr08_26AddDtmfBuffer(s, n, 0x80);
      return true;
    }
    case CAPI_CALL_DTMF_STOP_REQ: cmr08_29StopReqForDtmf(); return true;
    case CAPI_CALL_INFO_REQ: {
      const u8* c = Var(3, &n);
      // The operation code is the second octet of the parameter. Anything shorter gives operation
      // 0.
      v_uaf_ss_operation_id = c != nullptr && n >= 2 ? c[1] : 0;
      return cmr08_17FillFacGsm();
    }
    default: return true;
  }
}

// Writes a length byte, octet 3 and one octet per codec, so pp_Dest needs room for six bytes.
// Preferences 1, 0, 9 give 3, 0x40, 0x01, 0x80.
void cmr09_FillBearerIE(u8* pp_Dest, u8 vp_Line2) {
  const u8* codes = s_hee_SetupParam + CM_CODEC_PRIORITY_AT;
  u8 n = 0;
  bool fr = false, hr = false, hrFirst = false;
  while (n < CODEC_COUNT && codes[n] != CODEC_END) {
    // Code 0 is full rate and 1 half rate. Half rate is preferred only when it is listed before
    // full rate.
    if (codes[n] == 1 && !fr) hrFirst = true;
    if (codes[n] == 0) fr = true;
    if (codes[n] == 1) hr = true;
    ++n;
  }
  pp_Dest[0] = static_cast<u8>(n + 1);
  // The top bit marks the last octet of the group. It belongs to octet 3 only when no codec
  // follows; otherwise the final codec carries it.
  u8 o3 = n == 0 ? 0x80 : 0x00;
  if (vp_Line2) o3 |= 6;
  // With both rates listed, 0x40 prefers half rate and 0x60 full rate; in the other cases 0x20
  // asks for a full rate channel.
  o3 |= fr && hr ? (hrFirst ? 0x40 : 0x60) : 0x20;
  pp_Dest[1] = o3;
  for (u8 k = 0; k < n; ++k) {
    u8 v = codes[k];
    // An unusable code is reported but still sent, cut to four bits so that it can't set the top
    // bit by accident.
    if (v == 3 || v >= sizeof a_cmr_Codec_Mapping_Table) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CODEC);
      v &= 0x0F;
    }
    pp_Dest[2 + k] = static_cast<u8>(v | (k + 1 == n ? 0x80 : 0));
  }
}

// Turns a mobility management cause into a local CAPI cause and returns the number of bytes
// written. pp_Dest needs room for two.
u8 cmr09_10FillWithLocalCause(bool vp_Ss, u8 vp_MmCause, u8* pp_Dest) {
  u8 v;
  switch (vp_MmCause) {
    // Cause 0 also arrives when no cause was supplied, so the choice depends on whether a
    // supplementary service was asked for and on the SIM configuration.
    case 0:
    case 14:
    case 15: v = vp_Ss ? 0x2D : acc3_20GetSimConfig() == 128 ? 0x2C : 0x2B; break;
    case 1: v = 0x21; break;
    case 3: v = 0x22; break;
    case 4: v = 0x23; break;
    case 6: v = 0x24; break;
    case 13: v = 0x25; break;
    case 16: v = 0x27; break;
    case 17: v = vp_Ss ? 0x2D : 0x2C; break;
    default: v = 0x20; break;
  }
  pp_Dest[0] = CAPI_CAUSE_LOCAL;
  pp_Dest[1] = v;
  return 2;
}

u8 cc_MmCause() {
  // Only these two primitives carry a cause, in the third body byte; a shorter body or another
  // message gives 0.
  if (act_msg_param_len >= 3 && (v_cm_OpType == MMCM_REL_IND || v_cm_OpType == MMCM_ERR_IND))
    return reinterpret_cast<const u8*>(act_msg_addr + 1)[2];
  return 0;
}

// Settles what the hold and retrieve requests left pending. An acknowledgement moves to the
// requested state, a rejection back to the former one, so a rejected retrieve ends as held (2).
// Either way the timer guarding the request is stopped.
void cmr09_03DcdCcMsg() {
  const u8 i = act_instance;
  switch (v_cm_msg_header_msg_type) {
    case CC_DISCONNECT:
    case CC_RELEASE:
    case CC_RELEASE_COMPLETE: ++p_cc_LocalDataAddress->cm_clearing_msg_nr; break;
    case CC_HOLD_ACK:
      s_cm_inst_list.hold_aux_state[i] = 2;
      cc24_29TimerStop(CC_HOLD_TIMER);
      break;
    case CC_HOLD_REJECT:
      s_cm_inst_list.hold_aux_state[i] = 0;
      cc24_29TimerStop(CC_HOLD_TIMER);
      break;
    case CC_RETRIEVE_ACK:
      s_cm_inst_list.hold_aux_state[i] = 0;
      cc24_29TimerStop(CC_RETRIEVE_TIMER);
      break;
    case CC_RETRIEVE_REJECT:
      s_cm_inst_list.hold_aux_state[i] = 2;
      cc24_29TimerStop(CC_RETRIEVE_TIMER);
      break;
    default: break;
  }
}

void cmr09_20BldDsmMsg(t_OperationType vp_Op, u8 vp_Param) {
  const T_cm_based_data* d = p_cc_LocalDataAddress;
  u8 b[3 + CC_SAVED_BEARER_SIZE];
  u16 n = 2;
  b[0] = Ti();
  switch (vp_Op) {
    case MOBI_DSM_OPEN_REQ: {
      // An oversized saved length is treated as an empty bearer, which keeps the copy below within
      // b.
      const u8 k = d->cm_saved_bearer_capab_ie[0] < CC_SAVED_BEARER_SIZE ? d->cm_saved_bearer_capab_ie[0] : u8{0};
      // Counts what follows this byte: the 1, the bearer's length byte and its contents. A bearer
      // of length 5 gives 7 here and 9 octets in total.
      b[1] = static_cast<u8>(k + 2);
      b[2] = 1;
      std::memcpy(b + 3, d->cm_saved_bearer_capab_ie, k + 1u);
      // Needed when k was forced to 0, because the copy brought the oversized length along.
      b[3] = k;
      n = static_cast<u16>(4 + k);
      break;
    }
    case MOBI_DSM_CLOSE_REQ:
    case MOBI_DSM_PAUSE_REQ:
    case MOBI_DSM_RESUME_REQ: b[1] = vp_Param; break;
    // Leaves before a message buffer is allocated, so nothing has to be released.
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DSM_OP); return;
  }
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(n);
  std::memcpy(m + 1, b, n);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_DSM);
  m->v_OperationType = vp_Op;
  cmr07_04PutMsgBuf(m);
}

// ---------------------------------------------------------------- answers

void cc_CapiCause(t_OperationType vp_Op, u8 vp_Selector, u8 vp_Value) {
  // The transaction identifier of the acting instance leads the body, as in the other answers, and
  // tells the supervisor which call is meant.
  const u8 b[] = {Ti(), vp_Selector, vp_Value};
  SendCapi(vp_Op, b, sizeof b);
}

void cc_CapiEmpty(t_OperationType vp_Op) {
  const u8 b[] = {Ti()};
  SendCapi(vp_Op, b, sizeof b);
}

void cc_CapiInfo(u8 vp_Mask1, u8 vp_Mask2, const u8* pp_Info, u16 vp_N) {
  // Room for the three leading bytes, a long-form length and 256 octets of information.
  u8 b[3 + 3 + 256];
  Out o{b, sizeof b};
  o.Put(Ti());
  o.Put(vp_Mask1);
  o.Put(vp_Mask2);
  o.Var(pp_Info, vp_N);
  SendCapi(CAPI_CALL_INFO_IND, b, o.n);
}

void cc_CapiSetupInd() {
  u8 b[600];
  Out o{b, sizeof b};
  o.Put(Ti());
  const bool vl_Bc = guf2_6IEPosition(CC_SLOT_BC);
  // Read before ListParam, whose searches move sdl_base_offset. 0xFF stands for no bearer and
  // matches neither speech value below.
  const u8 vl_Itc = vl_Bc && sdl_base_offset + 2u < gv_cc_L3Len ? gp_cc_L3[sdl_base_offset + 2] & 7 : u8{0xFF};
  ListParam(o, CC_SLOT_BC);
  if (guf2_6IEPosition(CC_SLOT_SIGNAL) && sdl_base_offset + 1u < gv_cc_L3Len) {
    // The signal element has no length byte; its value directly follows the identifier.
    o.Var(gp_cc_L3 + sdl_base_offset + 1, 1);
  } else {
    o.Put(0);
  }
  IeParam(o, CC_SLOT_CALLING);
  IeParam(o, CC_SLOT_CALLING_SUB);
  IeParam(o, CC_SLOT_CALLED);
  IeParam(o, CC_SLOT_CALLED_SUB);
  IeParam(o, CC_SLOT_REDIRECTING);
  IeParam(o, CC_SLOT_REDIRECTING_SUB);
  ListParam(o, CC_SLOT_LLC);
  ListParam(o, CC_SLOT_HLC);
  if (vl_Itc == 6 || vl_Itc == 0) {
    const u8 vl_Line = vl_Itc == 6 ? 1 : 0;
    o.Var(&vl_Line, 1);
  } else {
    o.Put(0);
  }
  SendCapi(CAPI_CALL_SETUP_IND, b, o.n);
}

void cc_CapiConnectActiveInd() {
  u8 b[1 + 2 * 257];
  Out o{b, sizeof b};
  o.Put(Ti());
  // The connected number can be read only while the current message is the network's CONNECT. In
  // other cases both parameters are written as absent, so the body keeps its layout.
  if (act_msg_addr != nullptr && v_cm_OpType == MMCM_DATA_IND && v_cm_msg_header_msg_type == CC_CONNECT) {
    IeParam(o, CC_SLOT_CONNECTED);
    IeParam(o, CC_SLOT_CONNECTED_SUB);
  } else {
    o.Put(0);
    o.Put(0);
  }
  SendCapi(CAPI_CALL_CONNECT_ACTIVE_IND, b, o.n);
}
