// The call functions of the CM router that call control uses: the named
// conditions, the per-call DTMF ring and DTMF state, the bearer checks of
// incoming calls and modifications, and the hold and multiparty states.
#include <cstring>

#include "cc0int.h"

namespace {

// One ring per call instance, used as p_dtmf_buffer once the first digit is queued. A zero byte
// marks a free slot and the top bit of a used one is the stop mark, which leaves seven bits for
// the digit.
u8 a_cc_DtmfRing[CC_NB_INSTANCES][CC_DTMF_RING_SIZE];
u8 a_cc_DtmfFinish[CC_NB_INSTANCES];  // a CAPI_CALL_DTMF_SEND_FINISH_IND is due

u8 Next(u8 vp_Index) { return static_cast<u8>(vp_Index + 1 == CC_DTMF_RING_SIZE ? 0 : vp_Index + 1); }
u8 Prev(u8 vp_Index) { return static_cast<u8>(vp_Index == 0 ? CC_DTMF_RING_SIZE - 1 : vp_Index - 1); }
u8* Ring() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // The ring is attached on first use, so readers that don't go through here have to allow for a
  // null p_dtmf_buffer.
  if (d->p_dtmf_buffer == nullptr) d->p_dtmf_buffer = a_cc_DtmfRing[act_instance];
  return d->p_dtmf_buffer;
}
u8 Bit() { return static_cast<u8>(1u << act_instance); }

// Octet 3 of the bearer capability IE at the octet offset (IEI first).
u8 Octet3(u8 vp_At) { return vp_At + 2u < gv_cc_L3Len && gp_cc_L3[vp_At + 1] >= 1 ? gp_cc_L3[vp_At + 2] : u8{0}; }
// Finds the lowest instance that holds a transaction identifier. With no call at all it returns 0,
// the same as when instance 0 is in use.
u8 FirstCall() {
  for (u8 i = 0; i < CM_NB_CC; ++i)
    if (a_cm_process_trans_id[i] != CM_TI_NONE) return i;
  return 0;
}

}  // namespace

// Three bits per instance are packed in one word: instance 2 in state 3 occupies bits 6 to 8 as 3
// << 6 = 0xC0. An instance therefore has exactly one DTMF state at a time.
u8 cc_DtmfState() { return static_cast<u8>((v_cmr_dtmf_state >> (3 * act_instance)) & 7); }
void cc_SetDtmfState(u8 vp_State) {
  v_cmr_dtmf_state &= ~(7u << (3 * act_instance));
  v_cmr_dtmf_state |= static_cast<u32>(vp_State & 7) << (3 * act_instance);
}

bool cmr08_06CheckInfoElement(u8 vp_Slot) { return guf2_6IEPosition(vp_Slot); }

// Mostly a pure query, but condition 127 also changes state, so it must be evaluated once per
// answer and not repeated as a check.
u8 cmr08_10Test(u8 vp_Cond) {
  const u8 i = act_instance;
  switch (vp_Cond) {
    case 25:
    case 27: return a_cm_process_trans_id[i] != CM_TI_NONE;
    case 127: {
      const u8* p = guf3_3CapiGetParameter(1, &s_cm_capi_dcd_table);
      // A zero first parameter is the yes answer and puts DTMF back to idle. A missing parameter
      // counts as no, and then the cause comes from parameter 2 without its top bit, or is normal
      // clearing when that is missing too.
      if (p != nullptr && p[0] == 0) {
        cc_SetDtmfState(CC_DTMF_IDLE);
        return 1;
      }
      const u8* c = guf3_3CapiGetParameter(2, &s_cm_capi_dcd_table);
      cmr10_07SetCause(c != nullptr ? c[0] & 0x7F : u8{CC_CAUSE_NORMAL_CLEARING});
      return 0;
    }
    case 132: return v_uaf_component_type == 0xA1 && v_uaf_ss_operation_id == CM_OP_CHARGE_ADVICE;
    case 141: return s_cmr_Sync_Ind_Param[1] == 1 || s_cmr_Sync_Ind_Param[1] == 2;
    case 159:
      return v_uaf_ss_result != GUF_FAC_MALFORMED && v_uaf_ss_result != GUF_FAC_INVOKE_UNLISTED &&
             v_uaf_ss_result != GUF_FAC_RESULT_UNLISTED && v_uaf_ss_result != GUF_FAC_ERROR_UNLISTED;
    case 171: return cmr08_06CheckInfoElement(CC_SLOT_FACILITY);
    case 173: return i == 0;
    case 175: return (v_cm_info_mask_2_clr & 0x01) != 0;
    case 176: return (v_cm_info_mask_2_clr & 0x20) != 0;
    case 177: return (v_cm_info_mask_2_clr & 0x80) != 0;
    case 179: return (v_cm_info_mask_2_clr & 0x40) != 0;
    case 178: return (v_cm_info_mask_1_clr & 0x10) != 0;
    case 180: return (v_cm_info_mask_1_clr & 0x20) != 0;
    case 181: return (v_cm_info_mask_1_clr & 0x08) != 0;
    case 182: return (v_cm_info_mask_1_clr & 0x40) != 0;
    case 187: return cc_DtmfState() != CC_DTMF_IDLE;
    case 188: return s_cm_inst_list.hold_aux_state[i] == 0;
    case 191: return s_cm_inst_list.bearer_type[i] == 0;
    case 194: return cc_DtmfState() == CC_DTMF_START_SENT;
    case 195: return cc_DtmfState() == CC_DTMF_TONE_ON;
    case 196: return cc_DtmfState() == CC_DTMF_STOP_SENT;
    case 198: return cc_DtmfState() == CC_DTMF_STOP_ACKED;
    case 201: return (v_cmr_cce_active_state & Bit()) != 0;
    case 203: {
      const u8 c = static_cast<u8>(v_cm_dtmf_digit & 0x7F);
      // The digit is the one cmr08_23CopyFromDtmfBuf last copied out, so that call has to come
      // first. A pause already running also satisfies the condition, whatever the digit.
      return c == 'p' || c == 'P' || cc_DtmfState() == CC_DTMF_PAUSING;
    }
    case 204: return (v_cmr_cce_dtmf_preempted_state & Bit()) != 0;
    case 209: {
      const u8 f = FirstCall();
      // Multiparty state 1 is a build awaiting its result and 2 an established member. An
      // established multiparty counts only while this instance's hold state is not 0, that is,
      // held or changing.
      return s_cm_inst_list.mpty_aux_state[f] == 1 ||
             (s_cm_inst_list.mpty_aux_state[f] == 2 && s_cm_inst_list.hold_aux_state[i] != 0);
    }
    default: return 0;
  }
}

// Uses the same numbers as cmr08_10Test where both know a condition. The DTMF states exclude each
// other, so setting 195 makes 194 false without a separate reset.
void cmr08_09Set(u8 vp_Cond) {
  switch (vp_Cond) {
    // 255 is neither 1 nor 2, so condition 141 is false from here on.
    case 140: s_cmr_Sync_Ind_Param[1] = 255; break;
    case 194: cc_SetDtmfState(CC_DTMF_START_SENT); break;
    case 195: cc_SetDtmfState(CC_DTMF_TONE_ON); break;
    case 196: cc_SetDtmfState(CC_DTMF_STOP_SENT); break;
    case 198: cc_SetDtmfState(CC_DTMF_STOP_ACKED); break;
    case 135: cc_SetDtmfState(CC_DTMF_PAUSING); break;
    case 201: v_cmr_cce_active_state |= Bit(); break;
    case 204: v_cmr_cce_dtmf_preempted_state |= Bit(); break;
    default: break;
  }
}

void cmr08_08Reset(u8 vp_Cond) {
  switch (vp_Cond) {
    // Going idle ends whichever DTMF state was set, so this one reset also clears 194, 195, 196
    // and 198.
    case 187: cc_SetDtmfState(CC_DTMF_IDLE); break;
    case 201: v_cmr_cce_active_state &= static_cast<u8>(~Bit()); break;
    case 204: v_cmr_cce_dtmf_preempted_state &= static_cast<u8>(~Bit()); break;
    default: break;
  }
}

// ---------------------------------------------------------------- DTMF ring

u8 cmr08_20CheckDtmfBuf() {
  const T_cm_based_data* d = p_cc_LocalDataAddress;
  if (d->p_dtmf_buffer == nullptr) return CC_RING_EMPTY;
  // Equal indexes occur both when the ring is empty and when it is full. The slot they point to
  // decides: zero means empty, anything else means full.
  if (d->v_dtmf_buffer_first_index != d->v_dtmf_buffer_last_index) return CC_RING_WAITING;
  return d->p_dtmf_buffer[d->v_dtmf_buffer_first_index] == 0 ? u8{CC_RING_EMPTY} : u8{CC_RING_FULL};
}

// Queues digits behind those already waiting. With vp_StopMark 0 the digit '5' is stored as 0x35
// and its tone lasts until a stop request turns it into 0xB5; with 0x80 it is stored as 0xB5 at
// once.
void cmr08_26AddDtmfBuffer(const u8* pp_Digits, u16 vp_N, u8 vp_StopMark) {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  u8* r = Ring();
  a_cc_DtmfFinish[act_instance] = 1;
  // The newest waiting digit may still lack its stop mark. Setting it here ends that tone before
  // the new digits have their turn.
  if (cmr08_20CheckDtmfBuf() != CC_RING_EMPTY) r[Prev(d->v_dtmf_buffer_last_index)] |= 0x80;
  // The state is checked again for each digit because the previous write may have filled the last
  // slot. Digits that don't fit are dropped without notice to the caller.
  for (u16 k = 0; k < vp_N && cmr08_20CheckDtmfBuf() != CC_RING_FULL; ++k) {
    r[d->v_dtmf_buffer_last_index] = static_cast<u8>((pp_Digits[k] & 0x7F) | vp_StopMark);
    d->v_dtmf_buffer_last_index = Next(d->v_dtmf_buffer_last_index);
  }
}

void cmr08_29StopReqForDtmf() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // The stop applies to the newest digit, not to the one at the head. An empty ring has nothing
  // left to mark.
  if (cmr08_20CheckDtmfBuf() != CC_RING_EMPTY) Ring()[Prev(d->v_dtmf_buffer_last_index)] |= 0x80;
}

void cmr08_23CopyFromDtmfBuf() {
  const T_cm_based_data* d = p_cc_LocalDataAddress;
  // Only looks at the head; the digit stays queued until cmr08_22DeleteFromDtmfBuf. The stop mark
  // is stripped here and has to be read with cmr08_27TestStopInDtmfBuf.
  v_cm_dtmf_digit = d->p_dtmf_buffer != nullptr ? static_cast<u8>(d->p_dtmf_buffer[d->v_dtmf_buffer_first_index] & 0x7F)
                                                : u8{0};
}

void cmr08_22DeleteFromDtmfBuf() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY) return;
  // The slot must be zeroed before the index moves on. With one digit at slot 3 and the last index
  // at 4, both indexes become 4, and the zero found there reads as empty.
  Ring()[d->v_dtmf_buffer_first_index] = 0;
  d->v_dtmf_buffer_first_index = Next(d->v_dtmf_buffer_first_index);
  // Taking out the last digit is what reports the end of sending to the call supervisor.
  if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY) cc32_sendDtmfFinishInd(0, 0);
}

bool cmr08_27TestStopInDtmfBuf() {
  const T_cm_based_data* d = p_cc_LocalDataAddress;
  return d->p_dtmf_buffer != nullptr && (d->p_dtmf_buffer[d->v_dtmf_buffer_first_index] & 0x80) != 0;
}

void cmr08_24EmptyDtmfBuf() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // Resetting the indexes alone would not do: a digit left in slot 0 would make the ring look
  // full. No finish indication is sent here, and one that is due stays due.
  if (d->p_dtmf_buffer != nullptr) std::memset(d->p_dtmf_buffer, 0, CC_DTMF_RING_SIZE);
  d->v_dtmf_buffer_first_index = d->v_dtmf_buffer_last_index = 0;
}

void cc_SetDtmfFinish() { a_cc_DtmfFinish[act_instance] = 1; }

void cc32_sendDtmfFinishInd(u8 vp_Selector, u8 vp_Value) {
  // The flag makes the indication one-shot: it goes out once after being armed by queued digits or
  // cc_SetDtmfFinish, and further calls do nothing.
  if (a_cc_DtmfFinish[act_instance] == 0) return;
  a_cc_DtmfFinish[act_instance] = 0;
  cc_CapiCause(CAPI_CALL_DTMF_SEND_FINISH_IND, vp_Selector, vp_Value);
}

// ---------------------------------------------------------------- bearer checks

bool cmr08_02CheckComp() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // While this flag stays set, the saved bearer is still to be built from the phone's own speech
  // preferences. Accepting a data bearer below clears it.
  d->v_Flags |= CM_SAVED_BEARER;
  bool vl_Aux = false;
  for (int k = 0; k < 2; ++k) {
    const bool vl_Found = k == 0 ? guf2_6IEPosition(CC_SLOT_BC) : guf2_9RepeatIEPosition(CC_SLOT_BC);
    if (!vl_Found) break;
    // The search functions report through the shared sdl_base_offset, so the position is copied
    // before another search replaces it.
    const u8 at = sdl_base_offset;
    const u8 o3 = Octet3(at);
    const u8 vl_Itc = o3 & 7;
    // These two bits are the coding standard and the transfer mode; only zero in both is accepted.
    // A missing octet 3 reads as 0 and so passes as speech.
    if ((o3 & 0x18) != 0) {
      cmr10_07SetCause(CC_CAUSE_INCOMPATIBLE_DESTINATION);
      return false;
    }
    // Transfer capability 6 is speech on the second line, which the bearer built at the end must
    // repeat.
    if (vl_Itc == 6) vl_Aux = true;
    // Facsimile group 3 is a data bearer too: the data manager runs the
    // fax adaptor for a call to the handset.
    if (vl_Itc == 1 || vl_Itc == 2 || vl_Itc == 3) {
      const u8 n = gp_cc_L3[at + 1];
      // The length byte and contents must fit the save area and lie inside the message. With the
      // element at 10 and n = 7, the message needs at least 19 octets.
      if (n + 1u > CC_SAVED_BEARER_SIZE || at + 2u + n > gv_cc_L3Len) {
        cmr10_07SetCause(CC_CAUSE_INCOMPATIBLE_DESTINATION);
        return false;
      }
      s_cm_inst_list.bearer_type[act_instance] = 1;
      d->v_Flags &= static_cast<u16>(~CM_SAVED_BEARER);
      // Copied from the length byte on, without the identifier, and before octet 6b is altered, so
      // the saved bearer keeps the value received.
      std::memcpy(d->cm_saved_bearer_capab_ie, gp_cc_L3 + at + 1, n + 1u);
      // The message reported carries octet 6b's bits 6-7 as 3 where 2 came.
      if (n >= 7 && (gp_cc_L3[at + 8] & 0x60) == 0x40) gp_cc_L3[at + 8] |= 0x60;
    }
  }
  if (d->v_Flags & CM_SAVED_BEARER) cmr09_FillBearerIE(d->cm_saved_bearer_capab_ie, vl_Aux ? 1 : 0);
  return true;
}

bool cmr08_25CheckCompModify() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // The saved bearer becomes plain full-rate speech (length 1, octet 3 0xA0) before the check, so
  // it holds this value even when the modification is refused.
  d->cm_saved_bearer_capab_ie[0] = 1;
  d->cm_saved_bearer_capab_ie[1] = 0xA0;
  if (guf2_6IEPosition(CC_SLOT_BC)) {
    const u8 at = sdl_base_offset;
    // A missing octet 3 reads as 0xFF here, which fails the test below. Only plain speech is
    // accepted, so the second line's value 6 is refused as well.
    const u8 o3 = at + 2u < gv_cc_L3Len && gp_cc_L3[at + 1] >= 1 ? gp_cc_L3[at + 2] : u8{0xFF};
    if ((o3 & 0x18) == 0 && (o3 & 7) == 0) return true;
  }
  // Cause 58 is bearer capability not presently available; the diagnostic names element 4, the
  // bearer capability.
  cmr10_07SetCause(58);
  cmr10_01CreDiagnosticField(4);
  return false;
}

bool cmr08_28CheckDataITF() {
  const u8* p = guf3_3CapiGetParameter(0, &s_cm_capi_dcd_table);
  // The shortest usable list is a count, an element length and one octet. The long form is refused
  // because the offsets below assume a one-byte length.
  if (p == nullptr || p[0] < 3 || p[0] == CAPI_VAR_LONG) return false;
  const u8 vl_Len = p[0];
  const u8 vl_Count = p[1];
  // With two elements a repeat value sits between the count and the first element, which moves
  // that element from offset 2 to 3.
  u16 at = vl_Count == 2 ? 3 : 2;
  // An element is a data bearer when its transfer capability is neither 0 nor 6, the two speech
  // values. The bound is tested before the element is read.
  auto Data = [&](u16 e) { return e + 1u <= vl_Len && p[e] >= 1 && (p[e + 1] & 7) != 0 && (p[e + 1] & 7) != 6; };
  if (!Data(at)) return false;
  if (vl_Count != 2) return true;
  // Steps over the length byte and contents: a first element of length 1 at 3 puts the second at
  // 5. Both must be data bearers.
  at = static_cast<u16>(at + 1 + p[at]);
  return Data(at);
}

// ---------------------------------------------------------------- hold and multiparty

void cmr08_MptyRequest(u8 vp_Op) {
  // Enters only the waiting states; cmr08_MptyResult settles them. Hold state 0 is not held, 1
  // hold requested, 2 held, 3 retrieve requested. Multiparty state 0 is outside, 1 joining, 2
  // member, 3 splitting off.
  T_inst_list& l = s_cm_inst_list;
  const u8 self = act_instance;
  for (u8 k = 0; k < CM_NB_CC; ++k) {
    if (a_cm_process_trans_id[k] == CM_TI_NONE) continue;
    switch (vp_Op) {
      case CM_OP_SPLIT_MPTY:
        // The acting call is the one to be split off, and the remaining members are about to be
        // put on hold.
        if (k == self) {
          l.mpty_aux_state[k] = 3;
        } else if (l.mpty_aux_state[k] == 2) {
          l.hold_aux_state[k] = 1;
        }
        break;
      case CM_OP_RETRIEVE_MPTY:
        if (l.mpty_aux_state[k] == 2) l.hold_aux_state[k] = 3;
        break;
      case CM_OP_HOLD_MPTY:
        if (l.mpty_aux_state[k] == 2) l.hold_aux_state[k] = 1;
        break;
      case CM_OP_BUILD_MPTY:
        // Existing members keep state 2, so a refused build can later undo just the calls that
        // were joining.
        if (l.mpty_aux_state[k] == 0) l.mpty_aux_state[k] = 1;
        break;
      default: break;
    }
  }
}

void cmr08_MptyResult(u8 vp_Op, bool vp_Accepted) {
  // Must get the same operation, on the same acting instance, as the request, since a split treats
  // that call differently from the others.
  T_inst_list& l = s_cm_inst_list;
  const u8 self = act_instance;
  for (u8 k = 0; k < CM_NB_CC; ++k) {
    if (a_cm_process_trans_id[k] == CM_TI_NONE) continue;
    switch (vp_Op) {
      case CM_OP_SPLIT_MPTY:
        if (k == self) {
          // On success the split call is a single active call and the other members are held. On
          // refusal it is a member again and nobody is held.
          l.mpty_aux_state[k] = vp_Accepted ? 0 : 2;
          if (vp_Accepted) l.hold_aux_state[k] = 0;
        } else if (l.mpty_aux_state[k] == 2) {
          l.hold_aux_state[k] = vp_Accepted ? 2 : 0;
        }
        break;
      case CM_OP_RETRIEVE_MPTY:
        // A refused retrieve leaves the members held, just as a refused hold below leaves them
        // active.
        if (l.mpty_aux_state[k] == 2) l.hold_aux_state[k] = vp_Accepted ? 0 : 2;
        break;
      case CM_OP_HOLD_MPTY:
        if (l.mpty_aux_state[k] == 2) l.hold_aux_state[k] = vp_Accepted ? 2 : 0;
        break;
      case CM_OP_BUILD_MPTY:
        if (vp_Accepted) {
          // Joining calls are promoted first so that the next test catches them too. Multiparty
          // states 2 and 1 with hold states 2 and 0 end as 2 and 2 with 0 and 0.
          if (l.mpty_aux_state[k] == 1) l.mpty_aux_state[k] = 2;
          if (l.mpty_aux_state[k] == 2) l.hold_aux_state[k] = 0;
        } else if (l.mpty_aux_state[k] == 1) {
          l.mpty_aux_state[k] = 0;
        }
        break;
      default: break;
    }
  }
}
