// Facility component scanner: checks one BER component of a facility IE
// against the grammar of guf1tab and writes its contents as a CAPI
// parameter list into a_cm_formatbuf.
#include "guf.h"

namespace {

// Storage for both output buffers. The references a_cm_formatbuf and a_cm_facilitybuf further down
// are bound to these members, so the declared array sizes have to agree.
struct FacilityArea {
  u8 a_Format[CM_FORMATBUF_SIZE];
  u8 a_Facility[CM_FACILITYBUF_SIZE];
};
FacilityArea gs_cm_FacilityArea;

// Both limits count level 0, so the deepest grammar level is 8 and the deepest output level is 2.
// Deeper input makes the scan fail as malformed.
enum : u8 { NEST_MAX = 9, CAPI_NEST_MAX = 3 };
constexpr u8 NONE = 255;
// Meaning of Start and End by kind: smallest and largest integer; high and low octet of an upper
// bound; first and last child row; and for the last kind either 255 with a maximum length, or the
// repeated row with a maximum element count.
enum : u8 { KIND_RANGE = 0, KIND_BOUND = 1, KIND_CONSTRUCTED = 2, KIND_PRIM_OR_SEQOF = 3 };
enum : u8 { TAG_GROUP = 0xFF, TAG_ELLIPSIS = 0xFB };
enum : u8 { ACT_DICT_22 = 22 };
constexpr u16 STEP_MAX = 2048;  // far above any component of 255 octets

// One open grammar element. For a SEQUENCE OF, Count stays on the repeated row and End holds the
// maximum number of elements instead of a row.
typedef struct {
  u8 Offset;     // grammar row of the element open at this level
  u8 Count;      // candidate row
  u8 Ellipsis;   // row after an extension marker passed here, 0: none
  u8 End;        // last candidate row
  u16 I_length;  // contents length
  u16 O_length;  // octets consumed inside
  u8 U_length;   // indefinite length form
  u16 v_Limit;   // component offset where this level's octets end
  u8 v_Elements;  // SEQUENCE OF: elements read
} ASN1_DYNAMIC_TAG_INFO;

typedef struct {
  u8 type;          // output list type
  s16 param_count;  // position of the last parameter written, -1: none
  u8 v_LenBase;     // the length octet this level fills when closed
} CAPI_DYNAMIC_MSG_INFO;

ASN1_DYNAMIC_TAG_INFO TAG_nest[NEST_MAX];
u8 nest_level;
CAPI_DYNAMIC_MSG_INFO capi_MSG_nest[CAPI_NEST_MAX];
s8 capi_nest_level;
// Index in a_cm_formatbuf of the length octet of the list opened by action 22, NONE while there is
// none. The octet after it counts the elements.
u8 feat_list_len_base;
// Last operation code, error code or reject problem read. The slot rows look it up to choose the
// parameter row, so the code has to come before the slot in the grammar.
u8 ss_operation_or_error_value;
u16 gv_guf_Pos;        // next octet of the component
u16 gv_guf_Written;    // octets written to a_cm_formatbuf
u8 gv_guf_RawLevel;    // level of the result SEQUENCE, NONE: none
u16 gv_guf_RawStart;   // its octets after the operation code
u16 gv_guf_RawLength;  // its consumed octets once closed
const u8* gp_guf_Comp;

// What Scan does next: consume a matched element, enter a group without consuming octets, close
// the level, retry after a skipped unknown element, or give up.
enum t_Next : u8 { NEXT_MATCHED, NEXT_ENTER, NEXT_END, NEXT_SKIPPED, NEXT_ERROR };
struct Element {
  u8 v_Row;
  u8 v_Header;
  u16 v_Length;
  bool v_Indefinite;
};

inline const ASN1_TAG_INFO& Row(u8 vp_Row) { return a_guf_asn1_COMPONENT_TAGS_table[vp_Row]; }
inline bool Mandatory(const ASN1_TAG_INFO& r) { return (r.Mask & 0x80) != 0; }
inline u8 Kind(const ASN1_TAG_INFO& r) { return static_cast<u8>((r.Mask >> 5) & 3); }
inline u8 Action(const ASN1_TAG_INFO& r) { return static_cast<u8>(r.Mask & 0x1F); }
// Tags of slot rows, one per component type. They match no octet: guf1_2GetNextTAG replaces the
// slot by the parameter row that belongs to the code just read.
inline bool SlotTag(u8 vp_Tag) { return vp_Tag == 0xFE || vp_Tag == 0xFD || vp_Tag == 0xFC || vp_Tag == 0xFA; }
inline bool SeqOf(const ASN1_DYNAMIC_TAG_INFO& l) {
  const ASN1_TAG_INFO& r = Row(l.Offset);
  return r.Tag != TAG_GROUP && Kind(r) == KIND_PRIM_OR_SEQOF && r.Start != 255;
}
// Octets left in the open level, clamped to 0 because the unsigned difference would otherwise wrap
// to a huge count.
inline u16 Remaining() { return TAG_nest[nest_level].v_Limit > gv_guf_Pos ? TAG_nest[nest_level].v_Limit - gv_guf_Pos : 0; }
inline u8 Octet(u16 vp_Offset) { return gp_guf_Comp[vp_Offset]; }

// Reads the tag and length octets at the position; false when they are not
// in the level's octets, use a long form, or the contents run past them.
bool ReadHeader(Element* pp_E) {
  u16 vl_Left = Remaining();
  if (vl_Left < 2) return false;
  u8 vl_Tag = Octet(gv_guf_Pos), vl_Len = Octet(gv_guf_Pos + 1);
  pp_E->v_Indefinite = false;
  pp_E->v_Header = 2;
  // Indefinite form is accepted for constructed tags (bit 0x20) alone, since its end is found by
  // parsing the children. The length is unknown here and reported as 0.
  if (vl_Len == 0x80) {
    if ((vl_Tag & 0x20) == 0) return false;
    pp_E->v_Indefinite = true;
    pp_E->v_Length = 0;
    return true;
  }
  // One extra length octet is the longest form taken. For 30 81 90 the header is 3 and the
  // contents 144 octets, so at least 147 must be left. 0x82 and above are refused.
  if (vl_Len == 0x81) {
    if (vl_Left < 3) return false;
    pp_E->v_Header = 3;
    vl_Len = Octet(gv_guf_Pos + 2);
  } else if (vl_Len > 0x80) {
    return false;
  }
  pp_E->v_Length = vl_Len;
  return pp_E->v_Header + vl_Len <= vl_Left;
}

bool Put(u8 vp_Octet) {
  if (gv_guf_Written >= CM_FORMATBUF_SIZE) return false;
  a_cm_formatbuf[gv_guf_Written++] = vp_Octet;
  return true;
}

u8 ListStart(u8 vp_Type) { return a_guf_capi_SS_MSG_to_PARAM_lookup[vp_Type].start; }
u8 ListEnd(u8 vp_Type) { return a_guf_capi_SS_MSG_to_PARAM_lookup[vp_Type].end; }
// Position of an action code in a list type, NONE when not listed.
u8 Position(u8 vp_Type, u8 vp_Action) {
  // The lookup gives a table index, the result is relative to the list. Action 20 in type 2 is
  // found at index 24, the list starts at 20, so the position is 4.
  u8 i = guf1_7Asn1SearchLookup(vp_Action, a_guf_capi_MSG_PARAMETERS_table, ListStart(vp_Type), ListEnd(vp_Type));
  return i == NONE ? NONE : static_cast<u8>(i - ListStart(vp_Type));
}

// Absent octets up to (not including) the position at the open output level.
bool FillTo(s16 vp_Position) {
  CAPI_DYNAMIC_MSG_INFO& c = capi_MSG_nest[capi_nest_level];
  while (c.param_count + 1 < vp_Position) {
    if (!Put(0)) return false;
    ++c.param_count;
  }
  return true;
}

// Closes the output levels from the open one down to vp_Level.
bool guf1_4Asn1PurgeCapiMsg(s8 vp_Level) {
  while (capi_nest_level >= vp_Level) {
    CAPI_DYNAMIC_MSG_INFO& c = capi_MSG_nest[capi_nest_level];
    if (!FillTo(static_cast<s16>(ListEnd(c.type) - ListStart(c.type) + 1))) return false;
    // Level 0 is padded but stays open, as it has no length octet of its own; writing through
    // v_LenBase 0 would overwrite the first output octet.
    if (capi_nest_level == 0) break;
    // The length excludes its own octet: with the base at 4 and 10 octets written, 5 follow.
    a_cm_formatbuf[c.v_LenBase] = static_cast<u8>(gv_guf_Written - c.v_LenBase - 1);
    // A type 3 list is an element of the action 22 list, so the enclosing length is brought up to
    // date whenever an element closes.
    if (c.type == 3 && feat_list_len_base != NONE)
      a_cm_formatbuf[feat_list_len_base] = static_cast<u8>(gv_guf_Written - feat_list_len_base - 1);
    --capi_nest_level;
  }
  return true;
}

// Finds where an action code is written: the open output level or, closing
// those in between, the nearest outer one that lists it. False: nowhere.
bool Locate(u8 vp_Action, u8* pp_Position, bool* pp_Error) {
  // Searching from the inside out gives the innermost list that knows the code precedence. Inner
  // levels are closed only once an outer position is found, so an unlisted code changes nothing.
  for (s8 l = capi_nest_level; l >= 0; --l) {
    u8 vl_P = Position(capi_MSG_nest[l].type, vp_Action);
    if (vl_P == NONE) continue;
    // Two elements on one position, or one behind the last written: the
    // first one stays.
    if (vl_P <= capi_MSG_nest[l].param_count) return false;
    if (l < capi_nest_level && !guf1_4Asn1PurgeCapiMsg(static_cast<s8>(l + 1))) {
      *pp_Error = true;
      return false;
    }
    *pp_Position = vl_P;
    return true;
  }
  return false;
}

// The caller must already have written the placeholder octet at vp_LenBase; guf1_4Asn1PurgeCapiMsg
// overwrites it on closing.
bool OpenOutput(u8 vp_Type, u8 vp_LenBase) {
  if (capi_nest_level + 1 >= CAPI_NEST_MAX) return false;
  ++capi_nest_level;
  capi_MSG_nest[capi_nest_level] = {vp_Type, -1, vp_LenBase};
  return true;
}

// Writes the output of an element (contents at pp_Contents, n octets).
bool guf1_5Asn1PutInCapiMsg(const u8* pp_Contents, u8 vp_Action, u8 vp_Tag, u16 vp_Length) {
  CAPI_DYNAMIC_MSG_INFO& c0 = capi_MSG_nest[capi_nest_level];
  // Single-octet values are taken from the last contents octet, 0 when the contents are empty.
  u8 vl_Value = vp_Length > 0 ? pp_Contents[vp_Length - 1] : 0;
  switch (vp_Action) {
    case 31:
      return true;
    case 28:
      v_uaf_component_type = vp_Tag;
      // An invoke uses list type 1 instead of the type chosen at the start. This must happen
      // before anything is written, because positions are relative to the list type.
      if (vp_Tag == 0xA1 && capi_MSG_nest[0].type == GUF_FAC_MODE_SS) capi_MSG_nest[0].type = 1;
      // A reject writes no component tag here; its problem tag and value come later through action
      // 27.
      if (vp_Tag == 0xA4) return true;
      if (c0.param_count >= 0) return true;
      if (!Put(vp_Tag)) return false;
      c0.param_count = 0;
      return true;
    case 26:
      v_uaf_network_invoke_id = vl_Value;
      return true;
    case 29:
    case 30:
      ss_operation_or_error_value = static_cast<u8>(guf1_1Asn1GetInteger(pp_Contents, pp_Contents + vp_Length,
                                                                        static_cast<u8>(vp_Length)));
      if (vp_Action == 30) v_uaf_ss_operation_id = ss_operation_or_error_value;
      // Remembers the SEQUENCE around the first operation code, so that
      // guf1_6Asn1ScanFacilityComponent can copy what follows the code. Scan has already moved
      // gv_guf_Pos past the code, which makes it the start of the parameter.
      if (vp_Action == 30 && gv_guf_RawLevel == NONE && nest_level > 0) {
        gv_guf_RawLevel = nest_level;
        gv_guf_RawStart = gv_guf_Pos;
        v_cm_facility_seq_length_undefined_flag = TAG_nest[nest_level].U_length;
      }
      if (!Put(ss_operation_or_error_value)) return false;
      ++c0.param_count;
      return true;
    case 27:
      if (c0.param_count >= 0) return true;
      if (!Put(vp_Tag) || !Put(vl_Value)) return false;
      c0.param_count = 1;
      // The problem value is kept as the code too, because the reject slot row looks it up next.
      ss_operation_or_error_value = vl_Value;
      return true;
    case 25: {
      // A new element of the list opened by action 22.
      if (feat_list_len_base == NONE) return true;
      // Closing down to level 1 finishes the previous element, and anything nested in it, before
      // the new one starts.
      if (capi_nest_level > 0 && !guf1_4Asn1PurgeCapiMsg(1)) return false;
      // Count octet of the list, directly behind its length octet.
      ++a_cm_formatbuf[feat_list_len_base + 1];
      u8 vl_Base = static_cast<u8>(gv_guf_Written);
      return Put(0) && OpenOutput(3, vl_Base);
    }
    default:
      break;
  }
  u8 vl_Pos = 0;
  bool vl_Error = false;
  if (!Locate(vp_Action, &vl_Pos, &vl_Error)) return !vl_Error;
  // Locate may have closed levels, so the open list is fetched again; c0 can refer to a closed
  // one.
  CAPI_DYNAMIC_MSG_INFO& c = capi_MSG_nest[capi_nest_level];
  if (!FillTo(vl_Pos)) return false;
  c.param_count = vl_Pos;
  switch (vp_Action) {
    case ACT_DICT_22:
      feat_list_len_base = static_cast<u8>(gv_guf_Written);
      // An empty list is length 1 and count 0. Action 25 raises the count, and closing an element
      // corrects the length.
      return Put(1) && Put(0);
    case 19:
    case 13:
    case 14:
    case 16:
    case 18: {
      u8 vl_Type = vp_Action == 19 ? 4 : vp_Action == 13 ? 5 : vp_Action == 18 ? 6 : 7;
      u8 vl_Base = static_cast<u8>(gv_guf_Written);
      return Put(0) && OpenOutput(vl_Type, vl_Base);
    }
    case 23:
      return Put(2) && Put(vp_Tag == 0x82 ? 1 : 0) && Put(vl_Value);
    case 15: {
      u8 i = guf1_7Asn1SearchLookup(vp_Tag, a_guf_capi_TAG_to_NOTIFICATION_table, 0, GUF_NOTIFICATION_TAGS - 1);
      // Tag 0x81 is at index 6 and gives 0, tag 0x82 at index 5 gives 1.
      return Put(1) && Put(static_cast<u8>(6 - i));
    }
    case 20: {
      u8 i = guf1_7Asn1SearchLookup(vp_Tag, a_guf_capi_TAG_to_NOTIFICATION_table, 0, GUF_NOTIFICATION_TAGS - 1);
      if (vp_Tag == 0x85) return Put(2) && Put(vl_Value) && Put(0);
      // The value is derived from the tag's place in the table. 0x8F is at index 2, so contents 0
      // give 2 and contents 1 give 1; 0x90 with empty contents gives 3.
      return Put(2) && Put(0) && Put(static_cast<u8>(i - vl_Value));
    }
    default:
      if (!Put(static_cast<u8>(vp_Length))) return false;
      for (u16 i = 0; i < vp_Length; ++i)
        if (!Put(pp_Contents[i])) return false;
      return true;
  }
}

// Checks a matched element against its row.
bool CheckKind(const ASN1_TAG_INFO& r, const Element& e) {
  const u8* pl_C = gp_guf_Comp + gv_guf_Pos + e.v_Header;
  switch (Kind(r)) {
    case KIND_RANGE: {
      // Four octets are the most a u32 can hold. Zero length is refused, which also rules out the
      // indefinite form. The value is read as unsigned, so a single FF counts as 255, not -1.
      if (e.v_Length < 1 || e.v_Length > 4) return false;
      u32 v = guf1_1Asn1GetInteger(pl_C, pl_C + e.v_Length, static_cast<u8>(e.v_Length));
      return v >= r.Start && v <= r.End;
    }
    case KIND_BOUND: {
      if (e.v_Length < 1 || e.v_Length > 4) return false;
      u32 v = guf1_1Asn1GetInteger(pl_C, pl_C + e.v_Length, static_cast<u8>(e.v_Length));
      return v <= static_cast<u32>(r.Start) * 256 + r.End;
    }
    case KIND_CONSTRUCTED:
      return true;
    default:
      if (r.Start != 255) return true;
      if (e.v_Indefinite) return false;
      // A maximum of 0 demands empty contents; otherwise at least one octet is required.
      return r.End == 0 ? e.v_Length == 0 : e.v_Length >= 1 && e.v_Length <= r.End;
  }
}

bool SkipElement() {
  Element e{};
  // The indefinite form can't be skipped, as its end would have to be found by parsing unknown
  // contents.
  if (!ReadHeader(&e) || e.v_Indefinite) return false;
  u16 n = static_cast<u16>(e.v_Header + e.v_Length);
  gv_guf_Pos = static_cast<u16>(gv_guf_Pos + n);
  TAG_nest[nest_level].O_length = static_cast<u16>(TAG_nest[nest_level].O_length + n);
  return true;
}

bool EndOfContents() { return Remaining() >= 2 && Octet(gv_guf_Pos) == 0 && Octet(gv_guf_Pos + 1) == 0; }

// Ends the level; the indefinite form must end with 00 00 here.
t_Next EndOfLevel() {
  ASN1_DYNAMIC_TAG_INFO& l = TAG_nest[nest_level];
  // For a definite level, unread octets are not noticed here but in CloseLevel, which compares the
  // consumed length with the announced one.
  if (l.U_length) {
    if (!EndOfContents()) return NEXT_ERROR;
    gv_guf_Pos = static_cast<u16>(gv_guf_Pos + 2);
    l.O_length = static_cast<u16>(l.O_length + 2);
  }
  return NEXT_END;
}

// Matches the next element against the candidate rows of the open level.
t_Next guf1_2GetNextTAG(Element* pp_E, u8* pp_Result) {
  ASN1_DYNAMIC_TAG_INFO& l = TAG_nest[nest_level];
  bool vl_SeqOf = SeqOf(l);
  // In a SEQUENCE OF, End is an element count, so the row comparison does not apply and the loop
  // leaves through a return.
  while (vl_SeqOf || l.Count <= l.End) {
    const ASN1_TAG_INFO& r = Row(l.Count);
    u16 vl_Left = Remaining();
    if (r.Tag == TAG_ELLIPSIS) {
      ++l.Count;
      // Remembers where to resume: if no row fits after this marker, an unknown element is skipped
      // and the rows from here are tried again.
      l.Ellipsis = l.Count;
      continue;
    }
    if (SlotTag(r.Tag)) {
      u8 k = 0;
      while (k < 4 && a_guf_asn1_COMP_to_SS_OPERATION_lookup[k].DumTag != r.Tag) ++k;
      const ASN1_COMPONENT_INFO& ci = a_guf_asn1_COMP_to_SS_OPERATION_lookup[k];
      // The search is confined to the component's own range because codes repeat: 16 as an invoke
      // leads to row 120, as an error to 254.
      u8 i = guf1_7Asn1SearchLookup(ss_operation_or_error_value, a_guf_asn1_SS_OPERATION_type_lookup, ci.Start,
                                    ci.End);
      if (i == NONE) {
        *pp_Result = ci.Nack;
        return NEXT_ERROR;
      }
      v_uaf_ss_result = ci.Ack;
      u8 p = a_guf_asn1_SS_OPERATION_to_PARAM_lookup[i];
      // 255 means no parameter is expected. 254 means one element of unknown layout may follow and
      // is skipped.
      if (p == 255) return EndOfLevel();
      if (p == 254) {
        if (vl_Left > 0 && !EndOfContents() && !SkipElement()) return NEXT_ERROR;
        return EndOfLevel();
      }
      // From here the level has this single candidate row.
      l.Count = l.End = p;
      continue;
    }
    bool vl_Exhausted = vl_Left == 0;
    // A group is entered without testing whether a child fits. If none does, it closes with no
    // octets consumed and the parent goes on. A 0 octet is not entered, since it may start the 00
    // 00 end marker.
    if (r.Tag == TAG_GROUP && !vl_Exhausted && Octet(gv_guf_Pos) != 0) {
      pp_E->v_Row = l.Count;
      return NEXT_ENTER;
    }
    if (!vl_Exhausted && Octet(gv_guf_Pos) == r.Tag) {
      l.Ellipsis = 0;
      pp_E->v_Row = l.Count;
      return ReadHeader(pp_E) ? NEXT_MATCHED : NEXT_ERROR;
    }
    if (vl_Exhausted && r.Tag == TAG_GROUP) return EndOfLevel();
    // This also applies to a SEQUENCE OF when its octets run out, so a repeated row that is not a
    // group must be optional or the list could never end.
    if (Mandatory(r)) return NEXT_ERROR;
    if (vl_SeqOf) return l.v_Elements > 0 ? EndOfLevel() : NEXT_ERROR;
    ++l.Count;
  }
  if (l.Ellipsis != 0 && Remaining() > 0 && !EndOfContents()) return SkipElement() ? NEXT_SKIPPED : NEXT_ERROR;
  return EndOfLevel();
}

// Moves past the matched or entered row at the open level, and opens a level
// for it when asked.
bool guf1_3Asn1IncrementTAGNestLevel(bool vp_Open, u8 vp_Row, u16 vp_Length, bool vp_Indefinite, bool vp_Group) {
  ASN1_DYNAMIC_TAG_INFO& l = TAG_nest[nest_level];
  if (SeqOf(l)) {
    // Refuses the element after the maximum. It also stops a repeated group whose children match
    // nothing, which would otherwise be entered without progress.
    if (++l.v_Elements > Row(l.Offset).End) return false;
  } else {
    // A group is a choice: making the current row the last one leaves no candidate after the first
    // match.
    if (Row(l.Offset).Tag == TAG_GROUP) l.End = l.Count;
    ++l.Count;
  }
  if (!vp_Open) return true;
  if (nest_level + 1 >= NEST_MAX) return false;
  const ASN1_TAG_INFO& r = Row(vp_Row);
  ASN1_DYNAMIC_TAG_INFO& n = TAG_nest[nest_level + 1];
  n.Offset = vp_Row;
  n.Count = r.Start;
  n.End = r.End;
  n.Ellipsis = 0;
  n.I_length = vp_Length;
  n.O_length = 0;
  n.U_length = vp_Indefinite ? 1 : 0;
  // A group has no length of its own and an indefinite element does not know it, so both are
  // bounded by the parent's limit.
  n.v_Limit = (vp_Group || vp_Indefinite) ? l.v_Limit : static_cast<u16>(gv_guf_Pos + vp_Length);
  n.v_Elements = 0;
  ++nest_level;
  return true;
}

// Closes the open level into its parent.
bool CloseLevel() {
  ASN1_DYNAMIC_TAG_INFO& l = TAG_nest[nest_level];
  ASN1_DYNAMIC_TAG_INFO& p = TAG_nest[nest_level - 1];
  // Scan charged the parent nothing for a group and just the header for an indefinite element, so
  // the consumed octets are added now. A definite element was charged in full and must have been
  // consumed exactly.
  if (Row(l.Offset).Tag == TAG_GROUP || l.U_length)
    p.O_length = static_cast<u16>(p.O_length + l.O_length);
  else if (l.O_length != l.I_length)
    return false;
  if (nest_level == gv_guf_RawLevel) gv_guf_RawLength = l.O_length;
  --nest_level;
  return true;
}

// Drives the parser one element or level at a time until level 0 ends. On acceptance pp_Length
// gets the octets consumed; on failure it is not written.
u8 Scan(u8* pp_Length) {
  for (u16 vl_Step = 0; vl_Step < STEP_MAX; ++vl_Step) {
    Element e{};
    u8 vl_Result = GUF_FAC_MALFORMED;
    switch (guf1_2GetNextTAG(&e, &vl_Result)) {
      case NEXT_MATCHED: {
        const ASN1_TAG_INFO& r = Row(e.v_Row);
        if (!CheckKind(r, e)) return GUF_FAC_MALFORMED;
        // Taken before gv_guf_Pos moves, as the output is written after the element has been
        // consumed.
        const u8* pl_Contents = gp_guf_Comp + gv_guf_Pos + e.v_Header;
        u8 vl_Tag = r.Tag;
        bool vl_Open = Kind(r) == KIND_CONSTRUCTED || (Kind(r) == KIND_PRIM_OR_SEQOF && r.Start != 255);
        u16 vl_Whole = static_cast<u16>(e.v_Header + e.v_Length);
        ASN1_DYNAMIC_TAG_INFO& l = TAG_nest[nest_level];
        if (vl_Open) {
          l.O_length = static_cast<u16>(l.O_length + (e.v_Indefinite ? e.v_Header : vl_Whole));
          gv_guf_Pos = static_cast<u16>(gv_guf_Pos + e.v_Header);
        } else {
          l.O_length = static_cast<u16>(l.O_length + vl_Whole);
          gv_guf_Pos = static_cast<u16>(gv_guf_Pos + vl_Whole);
        }
        if (!guf1_3Asn1IncrementTAGNestLevel(vl_Open, e.v_Row, e.v_Length, e.v_Indefinite, false))
          return GUF_FAC_MALFORMED;
        // The contents length of an indefinite element is not known yet, so its action sees empty
        // contents.
        u16 vl_N = vl_Open ? static_cast<u16>(e.v_Indefinite ? 0 : e.v_Length) : e.v_Length;
        if (!guf1_5Asn1PutInCapiMsg(pl_Contents, Action(r), vl_Tag, vl_N)) return GUF_FAC_MALFORMED;
        break;
      }
      case NEXT_ENTER: {
        const ASN1_TAG_INFO& r = Row(e.v_Row);
        if (!guf1_3Asn1IncrementTAGNestLevel(true, e.v_Row, 0, false, true)) return GUF_FAC_MALFORMED;
        if (!guf1_5Asn1PutInCapiMsg(gp_guf_Comp + gv_guf_Pos, Action(r), r.Tag, 0)) return GUF_FAC_MALFORMED;
        break;
      }
      case NEXT_END:
        if (nest_level == 0) {
          *pp_Length = static_cast<u8>(TAG_nest[0].O_length);
          return GUF_FAC_ACCEPTED;
        }
        if (!CloseLevel()) return GUF_FAC_MALFORMED;
        break;
      case NEXT_SKIPPED:
        // Count has run past the last row, so it is set back to the rows behind the extension
        // marker.
        TAG_nest[nest_level].Count = TAG_nest[nest_level].Ellipsis;
        break;
      case NEXT_ERROR:
        return vl_Result;
    }
  }
  return GUF_FAC_MALFORMED;
}

}  // namespace

u8 (&a_cm_formatbuf)[CM_FORMATBUF_SIZE] = gs_cm_FacilityArea.a_Format;
u8 (&a_cm_facilitybuf)[CM_FACILITYBUF_SIZE] = gs_cm_FacilityArea.a_Facility;
u8 v_cm_facility_length;
u8 v_cm_facility_params_length;
// Points into the caller's component, not into a copy, so it is valid only as long as that buffer
// is.
const u8* p_cm_facility_params_ptr;
u8 v_cm_facility_seq_length_undefined_flag;
u8 v_uaf_component_type, v_uaf_ss_operation_id, v_uaf_network_invoke_id = 255, v_uaf_ss_result;

// Reads the last vp_N octets before pp_End as an unsigned big-endian number, ignoring any before
// pp_Buffer. 01 2C gives 300, no octets give 0, and beyond four octets only the low 32 bits
// remain.
u32 guf1_1Asn1GetInteger(const u8* pp_Buffer, const u8* pp_End, u8 vp_N) {
  u32 v = 0;
  for (const u8* p = pp_End - vp_N; p < pp_End; ++p)
    if (p >= pp_Buffer) v = v << 8 | *p;
  return v;
}

u8 guf1_7Asn1SearchLookup(u8 vp_Value, const u8* pp_Table, u8 vp_First, u8 vp_Last) {
  // Both bounds are inclusive and the first hit wins. The wider index lets the loop end even for
  // vp_Last 255.
  for (u16 i = vp_First; i <= vp_Last; ++i)
    if (pp_Table[i] == vp_Value) return static_cast<u8>(i);
  return NONE;
}

// Scans one component of *pp_Length octets. The result is a GUF_FAC code or the value set for the
// recognised operation. *pp_Length is changed only for an accepted component of indefinite length.
u8 guf1_6Asn1ScanFacilityComponent(const u8* pp_Component, u8* pp_Length, u8 vp_Mode) {
  u8 vl_Total = *pp_Length;
  gp_guf_Comp = pp_Component;
  gv_guf_Pos = 0;
  gv_guf_Written = 0;
  gv_guf_RawLevel = NONE;
  gv_guf_RawStart = 0;
  gv_guf_RawLength = 0;
  nest_level = 0;
  // Starts as if group row 152 had been entered, with the four component rows 148 to 151 as
  // candidates. These numbers must follow any renumbering of the grammar table.
  TAG_nest[0] = {152, 148, 0, 151, vl_Total, 0, 0, vl_Total, 0};
  capi_nest_level = 0;
  // The mode doubles as the number of the outermost list type; values above GUF_FAC_MODE_CC are
  // treated as GUF_FAC_MODE_SS.
  capi_MSG_nest[0] = {static_cast<u8>(vp_Mode <= GUF_FAC_MODE_CC ? vp_Mode : u8{GUF_FAC_MODE_SS}), -1, 0};
  feat_list_len_base = NONE;
  ss_operation_or_error_value = 0;
  v_cm_facility_params_length = 0;
  p_cm_facility_params_ptr = nullptr;
  v_cm_facility_seq_length_undefined_flag = 0;

  u8 vl_Consumed = 0;
  u8 vl_Result = vl_Total < 2 ? u8{GUF_FAC_MALFORMED} : Scan(&vl_Consumed);
  if (vl_Result == GUF_FAC_ACCEPTED) {
    // Pads the parameters that never came, so an accepted output has all positions of its list.
    if (!guf1_4Asn1PurgeCapiMsg(0)) vl_Result = GUF_FAC_MALFORMED;
  }
  v_cm_facility_length = static_cast<u8>(gv_guf_Written);
  if (vl_Result != GUF_FAC_ACCEPTED) return vl_Result;

  // The recorded length covers the whole SEQUENCE contents: 3 octets of operation code (tag,
  // length, value) and, for the indefinite form, the closing 00 00. With 6 parameter octets it is
  // 9 or 11, and n is 6 both times.
  u16 vl_Trim = v_cm_facility_seq_length_undefined_flag ? 5 : 3;
  if (vp_Mode == GUF_FAC_MODE_SS && v_uaf_component_type == 0xA2 && gv_guf_RawLevel != NONE &&
      gv_guf_RawLength >= 4 && gv_guf_RawLength > vl_Trim) {
    u16 n = static_cast<u16>(gv_guf_RawLength - vl_Trim);
    // The copy is preceded by three octets, the last of them the length.
    if (n + 3u <= CM_FACILITYBUF_SIZE) {
      p_cm_facility_params_ptr = pp_Component + gv_guf_RawStart;
      a_cm_facilitybuf[0] = 1;
      a_cm_facilitybuf[1] = v_uaf_ss_operation_id;
      a_cm_facilitybuf[2] = static_cast<u8>(n);
      for (u16 i = 0; i < n; ++i) a_cm_facilitybuf[3 + i] = p_cm_facility_params_ptr[i];
      v_cm_facility_params_length = static_cast<u8>(n);
    }
  }
  // With an indefinite length the caller learns the real size from *pp_Length. With a definite
  // one, octets left over after the component make it malformed.
  bool vl_Indefinite = vl_Total >= 2 && pp_Component[1] == 0x80;
  if (vl_Indefinite) {
    *pp_Length = vl_Consumed;
    return v_uaf_ss_result;
  }
  return vl_Consumed == vl_Total ? v_uaf_ss_result : u8{GUF_FAC_MALFORMED};
}
