// The layer-3 decoder: walks a downlink CC, SS or MM message against its
// description, evaluates each IE found, removes incorrect or unrecognised
// optional IEs in place and records where the known IEs lie.
#include <cstring>

#include "din3gd.h"
#include "guf.h"

// Turns a raw message into a table of IE offsets while cutting bad optional IEs out of the
// caller's buffer. guf2_30DecodeL3Msg picks the message rows and location table from the protocol
// discriminator, then passes one description row after another to guf6_15CheckIE, which dispatches
// on the format and leaves its verdict in file-level flags. The main loop reads those flags to
// record the IE, carry on or stop. Cursor and v_guf_MsgLength are shared by all steps, so one
// message must be finished before the next starts. Removals lie beyond the IEs already recorded,
// or clear the slot of the group they take, so other offsets stay valid.
T_guf_IeOffsetRep a_guf_IEI_offset_table[GUF_NB_IE_SLOTS];
u8 sdl_base_offset;
u8 v_guf_CheckMsgResult;
u8 v_guf_MsgLength;
u8 a_cm_cause_oct5_diag[CM_DIAG_MAX];
u8 v_cm_act_diag_counter;

namespace {

enum : u8 { PD_CC = 3, PD_MM = 5, PD_SS = 11, REPEAT_IEI = 0x0D };
enum : u32 { GD_IE_PAST_END = 0x2C021A00 };
// Search modes of a tagged IE.
enum : u8 { MODE_NIBBLE, MODE_SINGLE, MODE_OCTET, MODE_TLV };

u8* gp_guf_Msg;
bool gv_guf_element_error_flag, gv_guf_unrec_inf_elem_flag, gv_guf_comprehension_ie_found, gv_guf_IE_found;
bool gv_guf_removed;   // an unrecognised IE was taken out during this IE's search
u8 gv_guf_FoundAt;     // octet of the IE found
u8 gv_guf_Pd;
u8 gv_guf_StartParam, gv_guf_EndParam;
// The read cursor. It counts half-octets because a type V IE may fill only half an octet; octet 2
// is position 4.
u16 gv_guf_ie_start;  // half-octets
const u8* gp_guf_Lookup;
u8 gv_guf_LookupCount;

u8 Format(u8 vp_K) { return a_guf_MessageContent[vp_K].v_PresFormat & GUF_FORMAT_MASK; }
bool Mandatory(u8 vp_K) { return (a_guf_MessageContent[vp_K].v_PresFormat & GUF_PRESENCE_MASK) == GUF_M; }
// With a length of 2 half-octets, tag and value share one octet: 0xD1 is IEI 0x0D with value 1.
bool Nibble(u8 vp_K) { return Format(vp_K) == GUF_TV && a_guf_MessageContent[vp_K].v_Length == 2; }
u8 Iei(u8 vp_K) { return a_guf_MessageContent[vp_K].v_IEI; }
u8 Slot(u8 vp_Iei) { return guf2_03SearchLookup(vp_Iei, gp_guf_Lookup, gv_guf_LookupCount); }
u8 OctetPos() { return static_cast<u8>((gv_guf_ie_start + 1) / 2); }
void SetPos(u8 vp_Octet) { gv_guf_ie_start = static_cast<u16>(vp_Octet * 2); }

// Returns 1 for incorrect content. A function number beyond the table falls back to F_NO_CHECK
// instead of indexing past its end.
u8 Evaluate(u8 vp_K, const u8* pp_Ie) {
  const u8 vl_F = a_guf_MessageContent[vp_K].v_Function;
  return a_guf_CheckIeFunc[vl_F < GUF_NB_CHECK_FUNC ? vl_F : u8{F_NO_CHECK}](pp_Ie);
}

// The row matches an IEI octet found in the message.
bool Matches(u8 vp_K, u8 vp_Octet) { return Nibble(vp_K) ? (vp_Octet >> 4) == Iei(vp_K) : vp_Octet == Iei(vp_K); }

// End of the TLV IE at pos, kept inside the message.
u8 TlvEnd(u8 vp_Pos) {
  if (vp_Pos + 1 >= v_guf_MsgLength) return v_guf_MsgLength;
  // Needs 16 bits, since a length octet of 255 would wrap in eight. A tag at 10 with length 3 ends
  // at 15, the octet after the IE.
  const u16 vl_End = static_cast<u16>(vp_Pos + 2 + gp_guf_Msg[vp_Pos + 1]);
  return static_cast<u8>(vl_End < v_guf_MsgLength ? vl_End : v_guf_MsgLength);
}

void guf6_01CreDiagnosticField(u8 vp_Iei) {
  if (gv_guf_Pd == PD_CC && v_cm_act_diag_counter < CM_DIAG_MAX) a_cm_cause_oct5_diag[v_cm_act_diag_counter++] = vp_Iei;
}

// Moves the octets from `to` to the end down to `from`.
void guf6_02ExcludeIncorrectIe(u8* pp_Msg, u8 vp_From, u8 vp_To) {
  if (vp_To > v_guf_MsgLength) vp_To = v_guf_MsgLength;
  // An empty range only moves the cursor. With 20 octets, cutting from 5 to 9 moves 11 of them,
  // leaves 16 and puts the cursor on octet 5, where the following IE now lies.
  if (vp_From < vp_To) {
    std::memmove(pp_Msg + vp_From, pp_Msg + vp_To, static_cast<size_t>(v_guf_MsgLength - vp_To));
    v_guf_MsgLength = static_cast<u8>(v_guf_MsgLength - (vp_To - vp_From));
  }
  SetPos(vp_From);
}

// A shift octet at pos: false when nothing is left to search.
bool guf6_03TestForShift(u8* pp_Msg, u8* pp_Pos) {
  const u8 vl_Octet = pp_Msg[*pp_Pos];
  if (gv_guf_Pd != PD_CC || (vl_Octet & 0xF0) != 0x90) return true;
  if ((vl_Octet & 0x08) == 0) {  // locking shift: the rest is not ours
    *pp_Pos = v_guf_MsgLength;
    return false;
  }
  if ((vl_Octet & 0x07) == 0) return true;
  // A non-locking shift to another codeset covers just the next IE, which is stepped over together
  // with the shift: one octet if its top bit is set, otherwise a TLV. Both stay in the message.
  const u8 vl_Next = static_cast<u8>(*pp_Pos + 1);
  if (vl_Next >= v_guf_MsgLength) {
    *pp_Pos = v_guf_MsgLength;
    return false;
  }
  *pp_Pos = pp_Msg[vl_Next] >= 0x80 ? static_cast<u8>(vl_Next + 1) : TlvEnd(vl_Next);
  return *pp_Pos < v_guf_MsgLength;
}

bool ShiftSkipped(u8* pp_Msg, u8 vp_Pos) {
  u8 vl_Pos = vp_Pos;
  const bool vl_Go = guf6_03TestForShift(pp_Msg, &vl_Pos);
  if (vl_Pos != vp_Pos || !vl_Go) SetPos(vl_Pos);
  return vl_Pos != vp_Pos || !vl_Go;
}

void Unrecognised(u8 vp_Iei) {
  gv_guf_unrec_inf_elem_flag = true;
  gv_guf_removed = true;
  guf6_01CreDiagnosticField(vp_Iei);
}

void ElementError(u8* pp_Msg, u8 vp_K, u8 vp_From, u8 vp_To) {
  gv_guf_IE_found = false;
  gv_guf_element_error_flag = true;
  guf6_01CreDiagnosticField(Iei(vp_K));
  guf6_02ExcludeIncorrectIe(pp_Msg, vp_From, vp_To);
}

// Searches from the cursor for the IE of row vp_K. Unknown IEs on the way are cut out, but an
// octet claimed by a later row ends the search with the cursor still on it, so that row can find
// it.
void guf6_10CheckIeWithTag(u8* pp_Msg, u8 vp_K, u8 vp_Mode) {
  SetPos(OctetPos());
  while (OctetPos() < v_guf_MsgLength) {
    const u8 vl_Pos = OctetPos();
    if (ShiftSkipped(pp_Msg, vl_Pos)) continue;
    const u8 vl_Octet = pp_Msg[vl_Pos];
    const u8 vl_Left = static_cast<u8>(v_guf_MsgLength - vl_Pos);
    if (vp_Mode == MODE_NIBBLE ? (vl_Octet >> 4) == Iei(vp_K) : vl_Octet == Iei(vp_K)) {
      u16 vl_Step = 1;
      if (vp_Mode == MODE_TLV) {
        // Without a length octet the step exceeds any possible vl_Left, so the test below rejects
        // the IE.
        vl_Step = vl_Left >= 2 ? static_cast<u16>(2 + pp_Msg[vl_Pos + 1]) : u16{0xFFFF};
      } else if (vp_Mode == MODE_OCTET && a_guf_MessageContent[vp_K].v_Length > 2) {
        // v_Length counts half-octets, tag included: 4 gives a step of two octets.
        vl_Step = static_cast<u16>(a_guf_MessageContent[vp_K].v_Length / 2);
      }
      if (vl_Step > vl_Left) {  // runs past the end: nothing of it is read
        ElementError(pp_Msg, vp_K, vl_Pos, v_guf_MsgLength);
        return;
      }
      gv_guf_IE_found = true;
      // Unknown IEs cut out before the match must not make this row look failed; gv_guf_removed
      // still remembers them.
      gv_guf_unrec_inf_elem_flag = false;
      gv_guf_FoundAt = vl_Pos;
      const u8 vl_End = static_cast<u8>(vl_Pos + vl_Step);
      // An empty TLV counts as found without being evaluated, so evaluators meet a zero length
      // only through LV rows.
      if (vp_Mode == MODE_TLV && pp_Msg[vl_Pos + 1] == 0) {
        SetPos(vl_End);
        return;
      }
      // In nibble mode the value sits in the tag octet itself; otherwise evaluation starts behind
      // the tag. For a type T row that is already outside the IE, so such rows need F_NO_CHECK.
      if (Evaluate(vp_K, vp_Mode == MODE_NIBBLE ? pp_Msg + vl_Pos : pp_Msg + vl_Pos + 1) == 1) {
        ElementError(pp_Msg, vp_K, vl_Pos, vl_End);
        return;
      }
      SetPos(vl_End);
      return;
    }
    // True means the wanted IE is absent and the octet belongs to a later row, so it must not be
    // cut out as unknown.
    const bool vl_Later = guf2_20InTheIETable(pp_Msg, Iei(vp_K), vl_Octet, vp_K, gv_guf_EndParam);
    if ((vl_Octet & 0x80) == 0) {
      // When the repeat indicator is missing, an unknown TLV is left to the next row's search.
      if (a_guf_MessageContent[vp_K].v_Function == F_CC_REPIND || vl_Later) break;
      Unrecognised(vl_Octet);
      // A tag whose upper half is 0 demands comprehension, so the main loop answers with a
      // mandatory error even if this row is optional.
      if ((vl_Octet >> 4) == 0) gv_guf_comprehension_ie_found = true;
      guf6_02ExcludeIncorrectIe(pp_Msg, vl_Pos, TlvEnd(vl_Pos));
      continue;
    }
    if (vl_Later) break;
    Unrecognised(vl_Octet);
    guf6_02ExcludeIncorrectIe(pp_Msg, vl_Pos, static_cast<u8>(vl_Pos + 1));
  }
  if (!gv_guf_IE_found && Mandatory(vp_K)) {
    guf6_01CreDiagnosticField(Iei(vp_K));
    gv_guf_unrec_inf_elem_flag = true;
  }
}

void Missing(u8 vp_K) {
  guf6_01CreDiagnosticField(Iei(vp_K));
  gv_guf_unrec_inf_elem_flag = true;
}

// Clears the flags of the previous row before checking this one. Tagged formats are searched for,
// while LV and V IEs must stand exactly at the cursor.
void guf6_15CheckIE(u8* pp_Msg, u8 vp_K) {
  gv_guf_element_error_flag = gv_guf_unrec_inf_elem_flag = gv_guf_comprehension_ie_found = false;
  gv_guf_IE_found = gv_guf_removed = false;
  const u8 vl_Length = a_guf_MessageContent[vp_K].v_Length;
  const u16 vl_Half = gv_guf_ie_start;
  switch (Format(vp_K)) {
    case GUF_TV: guf6_10CheckIeWithTag(pp_Msg, vp_K, vl_Length == 2 ? MODE_NIBBLE : MODE_OCTET); return;
    case GUF_T: guf6_10CheckIeWithTag(pp_Msg, vp_K, MODE_SINGLE); return;
    case GUF_TLV: guf6_10CheckIeWithTag(pp_Msg, vp_K, MODE_TLV); return;
    case GUF_LV: {
      const u8 vl_Pos = OctetPos();
      if (vl_Pos >= v_guf_MsgLength) return Missing(vp_K);
      const u16 vl_End = static_cast<u16>(vl_Pos + 1 + pp_Msg[vl_Pos]);
      if (vl_End > v_guf_MsgLength) return ElementError(pp_Msg, vp_K, vl_Pos, v_guf_MsgLength);
      if (Evaluate(vp_K, pp_Msg + vl_Pos) == 1) return ElementError(pp_Msg, vp_K, vl_Pos, static_cast<u8>(vl_End));
      gv_guf_IE_found = true;
      SetPos(static_cast<u8>(vl_End));
      return;
    }
    default: {  // V
      // Both sides are in half-octets: a value of length 10 at cursor 4 needs 14, so a message of
      // at least 7 octets.
      if (vl_Half + vl_Length > u16{v_guf_MsgLength} * 2 || vl_Length == 0) return Missing(vp_K);
      if (Evaluate(vp_K, pp_Msg + vl_Half / 2) == 1) {
        // Nothing is cut out and the cursor stays put. The V rows of the table are all mandatory,
        // so the main loop stops after this.
        gv_guf_element_error_flag = true;
        guf6_01CreDiagnosticField(Iei(vp_K));
        return;
      }
      gv_guf_IE_found = true;
      gv_guf_ie_start = static_cast<u16>(vl_Half + vl_Length);
      return;
    }
  }
}

// Records the IE just found at its slot; a second occurrence of a CC IE
// that came without its repeat indicator is taken out.
void Record(u8* pp_Msg, u8 vp_K, u8 vp_Slot, u16 vp_Before) {
  const u8 vl_Format = Format(vp_K);
  // An untagged IE is recorded one octet early, where its tag would be, so its length or value
  // lies at offset + 1. At cursor 4 this gives (4 - 2) / 2 = 1.
  const u8 vl_At = vl_Format == GUF_V || vl_Format == GUF_LV ? static_cast<u8>((vp_Before - 2) / 2) : gv_guf_FoundAt;
  T_guf_IeOffsetRep& rl_Slot = a_guf_IEI_offset_table[vp_Slot];
  if (rl_Slot.v_IE_offset == GUF_NONE) {
    rl_Slot.v_IE_offset = vl_At;
  } else if (rl_Slot.v_IE_repeat == GUF_NONE) {
    // Applies to rows such as SETUP's second 0x04, two rows after its 0x0D row. Where no such row
    // exists, as for the second cause of RELEASE, the repeat is recorded instead.
    if (gv_guf_Pd == PD_CC && rl_Slot.v_IE_repeat_ind == GUF_NONE && vp_K >= gv_guf_StartParam + 2 &&
        Iei(static_cast<u8>(vp_K - 2)) == REPEAT_IEI) {
      guf6_02ExcludeIncorrectIe(pp_Msg, vl_At, OctetPos());
    } else {
      rl_Slot.v_IE_repeat = vl_At;
    }
  }
}

}  // namespace

u8 guf2_40Eval(const u8*) { return 0; }

void guf2_15ResetTheIETable() { std::memset(a_guf_IEI_offset_table, GUF_NONE, sizeof a_guf_IEI_offset_table); }

// Both bounds are inclusive. They are needed because protocols share type codes: 0x3A is FACILITY
// in CC and in SS.
u8 guf2_04SearchMsgType(u8 vp_Type, u8 vp_First, u8 vp_Last) {
  for (u8 i = vp_First; i <= vp_Last && i < GUF_NB_MSG_TYPES; ++i) {
    if (a_guf_MessageType[i].v_MsgType == vp_Type) return i;
  }
  return GUF_NONE;
}

// The index found serves as the slot in the offset table. The first match wins, so 0x08 in CC is
// slot 12 although it is listed again later. An unlisted IEI such as 0x0D has no slot.
u8 guf2_03SearchLookup(u8 vp_Iei, const u8* pp_Table, u8 vp_Count) {
  for (u8 i = 0; i < vp_Count; ++i) {
    if (pp_Table[i] == vp_Iei) return i;
  }
  return GUF_NONE;
}

// Considers only rows after the first one with vp_Expected. In CONNECT, while 0x1C is awaited,
// 0x7E matches row 25 and gives true.
bool guf2_20InTheIETable(const u8*, u8 vp_Expected, u8 vp_Found, u8 vp_First, u8 vp_Last) {
  u8 k = vp_First;
  while (k <= vp_Last && Iei(k) != vp_Expected) ++k;
  for (++k; k <= vp_Last && k < GUF_NB_IE_DESCRIPTIONS; ++k) {
    if (Matches(k, vp_Found)) return true;
  }
  return false;
}

static bool Position(u8 vp_Slot, u8 T_guf_IeOffsetRep::*pp_Field) {
  if (vp_Slot >= GUF_NB_IE_SLOTS) return false;
  // Written even when the IE is absent, so the return value must be tested before the offset is
  // used.
  sdl_base_offset = a_guf_IEI_offset_table[vp_Slot].*pp_Field;
  return sdl_base_offset != GUF_NONE;
}
bool guf2_6IEPosition(u8 vp_Slot) { return Position(vp_Slot, &T_guf_IeOffsetRep::v_IE_offset); }
bool guf2_8RepeatIndPosition(u8 vp_Slot) { return Position(vp_Slot, &T_guf_IeOffsetRep::v_IE_repeat_ind); }
bool guf2_9RepeatIEPosition(u8 vp_Slot) { return Position(vp_Slot, &T_guf_IeOffsetRep::v_IE_repeat); }

// Checks what follows the described IEs without changing the message. Well-formed unknown IEs are
// passed over; a tag demanding comprehension or a TLV running past the end changes the result and
// stops the scan.
void guf2_26TestMessageEnd(const u8* pp_Msg, u8 vp_Octet) {
  u16 p = vp_Octet;
  while (p < v_guf_MsgLength) {
    const u8 vl_Iei = pp_Msg[p];
    if (vl_Iei >= 0x80) {
      ++p;
      continue;
    }
    if ((vl_Iei >> 4) == 0) {
      guf6_01CreDiagnosticField(vl_Iei);
      v_guf_CheckMsgResult = GUF_MSG_MANDATORY_ERROR;
      return;
    }
    if (p + 1 >= v_guf_MsgLength || p + 2 + pp_Msg[p + 1] > v_guf_MsgLength) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_IE_PAST_END | vl_Iei);
      v_guf_CheckMsgResult = GUF_MSG_OPTIONAL_REMOVED;
      return;
    }
    p = static_cast<u16>(p + 2 + pp_Msg[p + 1]);
  }
}

// A message that is too short for a type, or has an unknown protocol or type, returns GUF_MSG_OK
// with an empty table and its length untouched. The result alone does not tell it from a message
// without IEs.
void guf2_30DecodeL3Msg(u8* pp_Msg, u8* pp_Length) {
  v_guf_CheckMsgResult = GUF_MSG_OK;
  gv_guf_element_error_flag = gv_guf_unrec_inf_elem_flag = gv_guf_comprehension_ie_found = false;
  guf2_15ResetTheIETable();
  const u8 vl_Length = *pp_Length;
  if (vl_Length == 0) return;
  gv_guf_Pd = pp_Msg[0] & 0x0F;
  u8 vl_First, vl_Last;
  switch (gv_guf_Pd) {
    // These row numbers follow the order of a_guf_MessageType; a message type inserted there
    // shifts the ranges here.
    case PD_CC: vl_First = 0, vl_Last = 23, gp_guf_Lookup = a_guf_cm_MMCC_IEI_loc_lookup_table,
                gv_guf_LookupCount = GUF_CC_SLOTS; break;
    case PD_SS: vl_First = 24, vl_Last = 26, gp_guf_Lookup = a_guf_sse_MMSS_IEI_loc_lookup_table,
                gv_guf_LookupCount = GUF_SS_SLOTS; break;
    case PD_MM: vl_First = 27, vl_Last = 36, gp_guf_Lookup = a_guf_mma_MM_IEI_loc_lookup_table,
                gv_guf_LookupCount = GUF_MM_SLOTS; break;
    default: return;
  }
  if (vl_Length < 2) return;
  const u8 vl_Row = guf2_04SearchMsgType(pp_Msg[1], vl_First, vl_Last);
  if (vl_Row == GUF_NONE) return;
  gp_guf_Msg = pp_Msg;
  v_guf_MsgLength = vl_Length;
  gv_guf_StartParam = a_guf_MessageType[vl_Row].v_StartParam;
  gv_guf_EndParam = a_guf_MessageType[vl_Row].v_EndParam;
  if (gv_guf_StartParam == GUF_NONE) {
    guf2_26TestMessageEnd(pp_Msg, 2);
    return;
  }
  gv_guf_ie_start = 4;
  if (vl_Length <= 2) {
    for (u8 k = gv_guf_StartParam; k <= gv_guf_EndParam; ++k) {
      if (!Mandatory(k)) continue;
      Missing(k);
      v_guf_CheckMsgResult = GUF_MSG_MANDATORY_ERROR;
      break;
    }
    return;
  }
  for (u8 k = gv_guf_StartParam; k <= gv_guf_EndParam; ++k) {
    // Kept because the check moves the cursor, while Record locates an untagged IE by where it
    // began.
    const u16 vl_Before = gv_guf_ie_start;
    const u8 vl_Slot = Slot(Iei(k));
    const u8 vl_Next = k < gv_guf_EndParam ? Slot(Iei(static_cast<u8>(k + 1))) : u8{GUF_NONE};
    const u8 vl_Prev = k > gv_guf_StartParam ? Slot(Iei(static_cast<u8>(k - 1))) : u8{GUF_NONE};
    guf6_15CheckIE(pp_Msg, k);
    if (!gv_guf_element_error_flag && !gv_guf_unrec_inf_elem_flag) {
      // Once the walk leaves a group, an announced repeat must have both occurrences. SETUP with
      // 0xD1 and a single 0x04 fails here at row 3, with 0x04 as the diagnostic.
      if (vl_Prev != GUF_NONE && vl_Prev != vl_Slot) {
        T_guf_IeOffsetRep& rl_Prev = a_guf_IEI_offset_table[vl_Prev];
        if (rl_Prev.v_IE_repeat_ind != GUF_NONE && (rl_Prev.v_IE_offset == GUF_NONE || rl_Prev.v_IE_repeat == GUF_NONE)) {
          guf6_01CreDiagnosticField(Iei(static_cast<u8>(k - 1)));
          v_guf_CheckMsgResult = GUF_MSG_REPEAT_ERROR;
          rl_Prev.v_IE_repeat_ind = GUF_NONE;
          break;
        }
      }
      // An unrecognised IE taken out before the one found still counts.
      if (gv_guf_comprehension_ie_found) {
        v_guf_CheckMsgResult = GUF_MSG_MANDATORY_ERROR;
        break;
      }
      if (gv_guf_removed && v_guf_CheckMsgResult == GUF_MSG_OK) v_guf_CheckMsgResult = GUF_MSG_OPTIONAL_REMOVED;
      // The indicator has no slot of its own, so its position is stored with the IE it announces,
      // which is the next row.
      if (gv_guf_Pd == PD_CC && gv_guf_IE_found && Iei(k) == REPEAT_IEI && vl_Next != GUF_NONE) {
        a_guf_IEI_offset_table[vl_Next].v_IE_repeat_ind = gv_guf_FoundAt;
      } else if (gv_guf_IE_found && vl_Slot != GUF_NONE) {
        Record(pp_Msg, k, vl_Slot, vl_Before);
      }
      continue;
    }
    // Reached when the IE was bad, a mandatory one was missing, or unknown IEs were cut out
    // without finding this one.
    if (Mandatory(k) || gv_guf_comprehension_ie_found) {
      v_guf_CheckMsgResult = GUF_MSG_MANDATORY_ERROR;
      break;
    }
    v_guf_CheckMsgResult = GUF_MSG_OPTIONAL_REMOVED;
    if (vl_Slot != GUF_NONE && a_guf_IEI_offset_table[vl_Slot].v_IE_repeat_ind != GUF_NONE) {
      // The whole repeated group goes.
      T_guf_IeOffsetRep& rl_Group = a_guf_IEI_offset_table[vl_Slot];
      guf6_02ExcludeIncorrectIe(pp_Msg, rl_Group.v_IE_repeat_ind, OctetPos());
      rl_Group = {GUF_NONE, GUF_NONE, GUF_NONE};
      v_guf_CheckMsgResult = GUF_MSG_REPEAT_ERROR;
      break;
    }
  }
  // Relies on the numeric order of the result codes to skip the tail after a worse result.
  if (v_guf_CheckMsgResult <= GUF_MSG_OPTIONAL_REMOVED && OctetPos() < v_guf_MsgLength) {
    guf2_26TestMessageEnd(pp_Msg, OctetPos());
  }
  *pp_Length = v_guf_MsgLength;
}
