// The toolkit's data-object decoder: walks the SIMPLE-TLV objects of a
// proactive command or of a control answer against the expected-object
// rows, checks order, presence and lengths, and fills the control record.
#include <algorithm>
#include <cstring>

#include "stk0int.h"

// Decodes in one pass over the bytes without building a tree: stk4_1ScanSimCommand resets the
// state, then acts on one step code after another from stk4_2GetNextTAG. A composite object opens
// a level in a_stk4_TagNest with its own range of expected rows, and the level closes when its
// bytes are used up. Accepted simple objects go at once to stk4_4PutInAppiMsg, so a scan that
// fails later leaves behind what was already stored. The position, the levels and the flags are
// file-wide variables, so two scans must not overlap.
t_stk4_DynamicTagInfo a_stk4_TagNest[STK4_NEST_LEVELS];
u8 v_stk4_NestLevel;
t_stk4_DynamicTagInfo* p_stk4_TagNestLast;
u8 s_stk4_Flags;

namespace {

// Both bits live in s_stk4_Flags and tell a first address or CCP from a second one, since the two
// arrive under the same tag.
enum : u8 { FIRST_ADDRESS_FOUND = 0x10, FIRST_CCP_FOUND = 0x08 };
// Step codes of stk4_2GetNextTAG. They share its return byte with the STK4_ errors, which
// stk4_1ScanSimCommand hands on through its default case, so a new code must differ from those
// too.
enum : u8 { TAG_FOUND = 0, LIST_END = 2, PADDING = 3, UNKNOWN = 4, CONTROL_RESULT = 5 };
// NONE is the largest u8, so the first missing row compares lower than it when v_MinimumCount is
// set.
enum : u8 { NONE = 255, UCS2_CAPACITY = 162 };

// The walk in progress.
struct t_Walk {
  const u8* p_Data;
  u16 v_Length;
  u16 v_Pos;
  u8 v_Mode;
  u8 v_ResultByte;  // of a control answer
};
t_Walk s_Walk;

// An object just read: its first byte, its row, where its value starts and
// how long it is.
struct t_Object {
  u8 v_Tag;
  u8 v_Row;
  u16 v_Value;
  u16 v_Length;
};

// Below level 0 the composite's own length also ends the objects, even if the data goes on after
// it.
bool MoreData() {
  if (s_Walk.v_Pos >= s_Walk.v_Length) return false;
  return v_stk4_NestLevel == 0 || p_stk4_TagNestLast->v_OLength < p_stk4_TagNestLast->v_ILength;
}

bool KnownCommandType(u8 vp_Type) {
  return std::find(std::begin(a_stk4_ProactiveTypes), std::end(a_stk4_ProactiveTypes), vp_Type) !=
         std::end(a_stk4_ProactiveTypes);
}

// Makes the new level current with nothing consumed yet. The index is not checked here: the
// composite case tests it against STK4_NEST_LEVELS before calling.
void OpenLevel(u8 vp_Row, u8 vp_First, u8 vp_Last, u16 vp_Length) {
  ++v_stk4_NestLevel;
  p_stk4_TagNestLast = &a_stk4_TagNest[v_stk4_NestLevel];
  *p_stk4_TagNestLast = {vp_Row, vp_First, vp_First, NONE, NONE, vp_Last, vp_Length, 0, 0};
}

// Works in place and zeroes spaces from the end only, so "A B  " becomes "A B" and a text of
// spaces becomes empty. strnlen keeps the search inside vp_Size if no terminator is found.
void StripTrailingSpaces(u8* pp_Text, u16 vp_Size) {
  u16 n = static_cast<u16>(strnlen(reinterpret_cast<const char*>(pp_Text), vp_Size));
  while (n > 0 && pp_Text[n - 1] == ' ') pp_Text[--n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- text

void stk4_17CopyAndDeleteSpace(u8* pp_Text, u16 vp_Size) { StripTrailingSpaces(pp_Text, vp_Size); }

// A SIM alpha field into pp_Out (vp_OutSize bytes); returns its coding.
u8 stk4_9DecodGsmFormat(const u8* pp_In, u16 vp_Length, u8* pp_Out, u16 vp_OutSize) {
  // An empty field gives an empty text and 255 in place of a coding.
  if (vp_Length == 0) {
    pp_Out[0] = 0;
    return 255;
  }
  // A first byte in this range names the UCS2 layout and is not text, so it is passed on
  // separately and the text starts one byte later.
  if (pp_In[0] >= UPV_UCS2_80 && pp_In[0] <= UPV_UCS2_82) {
    if (!stk_Announces(k_stk_Ucs2Display)) stk_SetFlag(STK_UCS2_ERROR, true);
    upv5_3Ucs2RecStrToUcs2AppiStr(pp_Out, pp_In + 1, vp_OutSize, static_cast<u16>(vp_Length - 1), pp_In[0]);
    return UPV_ALPHABET_UCS2;
  }
  const u8 vl_Coding = upv0_8DecodGsmFormat(pp_In, vp_Length, pp_Out, static_cast<u16>(vp_OutSize - 1));
  stk4_17CopyAndDeleteSpace(pp_Out, vp_OutSize);
  return vl_Coding;
}

// Clears the whole field to 0xFF before decoding and hands over at most 241 input bytes. For an
// empty field v_Alphabet becomes 255 while v_Presence is still 1.
void stk4_15FillAlphaId(t_upv_AlphaId* pp_Alpha, const u8* pp_In, u16 vp_Length) {
  pp_Alpha->v_Presence = 1;
  std::memset(pp_Alpha->a_AlphaId, 0xFF, sizeof pp_Alpha->a_AlphaId);
  pp_Alpha->v_Alphabet = stk4_9DecodGsmFormat(pp_In, std::min<u16>(vp_Length, 241),
                                              reinterpret_cast<u8*>(pp_Alpha->a_AlphaId), sizeof pp_Alpha->a_AlphaId);
}

// A USSD string's text (after its coding scheme byte) into pp_Out
// (UCS2_CAPACITY bytes); returns its coding.
u8 stk4_7CodingStructuredString(u8 vp_Dcs, const u8* pp_In, u16 vp_Length, u8* pp_Out) {
  t_upv_DataCodingScheme sl_Dcs;
  upv0_83DcsDecoding(vp_Dcs, &sl_Dcs);
  const u8 vl_Coding = sl_Dcs.v_Alphabet;
  // Counted in characters, and used only by the upv0_6CodingStructuredString branch; the other two
  // work from the byte length.
  u16 vl_Count = vp_Length;
  if (vl_Coding == UPV_ALPHABET_GSM) {
    // Seven-bit characters are packed, so 7 bytes hold 8 of them and 8 bytes hold 9.
    vl_Count = static_cast<u16>(vp_Length * 8 / 7);
    // When the bytes divide evenly by 7, the last character fills the top seven bits of the last
    // byte. A carriage return (13) there is padding: 7 bytes ending in 0x1A give 7 characters, not
    // 8.
    if (vp_Length != 0 && vp_Length % 7 == 0 && pp_In[vp_Length - 1] >> 1 == 13) --vl_Count;
  }
  if (vl_Count >= UCS2_CAPACITY) vl_Count = UCS2_CAPACITY - 1;
  if (vl_Coding == UPV_ALPHABET_UCS2) {
    if (!stk_Announces(k_stk_Ucs2Display)) stk_SetFlag(STK_UCS2_ERROR, true);
    // An odd last byte is dropped, as 5 bytes hold two whole characters; then 00 00 pairs at the
    // end are removed as fill.
    u16 n = vp_Length & ~1u;
    while (n >= 2 && pp_In[n - 1] == 0 && pp_In[n - 2] == 0) n = static_cast<u16>(n - 2);
    upv5_3Ucs2RecStrToUcs2AppiStr(pp_Out, pp_In, UCS2_CAPACITY, n, UPV_UCS2_80);
  } else if (vl_Coding == UPV_ALPHABET_8BIT) {
    // No terminator is written here, so the caller has to clear pp_Out first, as the USSD case of
    // stk4_4PutInAppiMsg does.
    std::memcpy(pp_Out, pp_In, std::min<u16>(vp_Length, UCS2_CAPACITY - 1));
  } else {
    upv0_6CodingStructuredString(vl_Coding, pp_In, vl_Count, pp_Out, UCS2_CAPACITY - 1);
    stk4_17CopyAndDeleteSpace(pp_Out, UCS2_CAPACITY);
  }
  return vl_Coding;
}

// ---------------------------------------------------------------- the control record

namespace {

// A BCD number object as a number buffer: length byte, TON/NPI, digits.
struct t_BcdBuffer {
  u8 a_Bytes[1 + 255];
  u8 v_Size;
};
// The leading byte counts the value alone, while v_Size counts that byte as well: a value of 3
// bytes gives 3 and 4.
t_BcdBuffer BcdBuffer(const u8* pp_Value, u16 vp_Length) {
  t_BcdBuffer b{};
  b.a_Bytes[0] = static_cast<u8>(vp_Length);
  std::memcpy(b.a_Bytes + 1, pp_Value, vp_Length);
  b.v_Size = static_cast<u8>(vp_Length + 1);
  return b;
}

// A value too long for a_Contents is refused, not cut, and the scan then ends with
// STK4_DATA_NOT_UNDERSTOOD. The record is cleared in either case.
bool FillCcp(t_upv_Bc* pp_Bc, const u8* pp_Value, u16 vp_Length) {
  std::memset(pp_Bc, 0, sizeof *pp_Bc);
  if (vp_Length > sizeof pp_Bc->a_Contents) return false;
  pp_Bc->v_Length = static_cast<u8>(vp_Length);
  std::memcpy(pp_Bc->a_Contents, pp_Value, vp_Length);
  return true;
}

}  // namespace

// One accepted object into the control record (control mode) or the
// command type (proactive mode). False: the object cannot be stored.
bool stk4_4PutInAppiMsg(const u8* pp_Data, u8 vp_Tag, u16 vp_Value, u16 vp_Length) {
  const u8* v = pp_Data + vp_Value;
  if (s_Walk.v_Mode == STK4_MODE_PROACTIVE) {
    // The type is the second byte of the command details: 01 26 00 gives 0x26. stk4_2GetNextTAG
    // needs it when it reaches the list row.
    if (vp_Tag == STK_TAG_COMMAND_DETAILS && vp_Length >= 2) v_stk_SimCommandType = v[1];
    return true;
  }
  t_upv_CheckRestrictionErr* r = p_stk_SimControl;
  // The alpha identifier is handled before the result byte is tested, so it is kept whatever the
  // card's answer was.
  if (vp_Tag == STK_TAG_ALPHA_ID) {
    if (stk_Announces(k_stk_AlphaIdInCc)) stk4_15FillAlphaId(&r->s_AlphaId, v, vp_Length);
    return true;
  }
  // Only result 0x02 replaces the request's data; under other results the objects are checked but
  // not stored.
  if (s_Walk.v_ResultByte != 0x02) return true;
  t_upv_RestrictionData& d = r->u_RestrictionData;
  switch (vp_Tag) {
    case STK_TAG_ADDRESS: {
      const t_BcdBuffer b = BcdBuffer(v, vp_Length);
      if (r->v_RestrictionType == ACC_RESTRICT_CALL) {
        t_upv_PhoneNumberAndDtmf& n = d.s_CallRestriction.s_PhoneNumAndDtmf;
        std::memset(&n, 0, sizeof n);
        upv3_25BcdToPhoneNumAndDtmf(b.a_Bytes, b.v_Size, &n, sizeof n.a_PhoneNumAndDtmf - 1);
      } else if (r->v_RestrictionType == ACC_RESTRICT_SMS) {
        // Position decides the meaning: the first address is the service centre, the next one the
        // destination.
        const bool vl_First = (s_stk4_Flags & FIRST_ADDRESS_FOUND) == 0;
        t_upv_PhoneNumber& n = vl_First ? d.s_SmsRestriction.s_ServCentAdd : d.s_SmsRestriction.s_DestAdd;
        upv3_20BcdToPhoneNum(b.a_Bytes, b.v_Size, &n, 40);
        if (vl_First)
          s_stk4_Flags |= FIRST_ADDRESS_FOUND;
        else
          s_stk_Flags.v_Byte1 |= STK_TWO_ADDRESS_FOUND;
      }
      return true;
    }
    case STK_TAG_CCP: {
      t_upv_BcList& l = d.s_CallRestriction.s_BcList;
      if ((s_stk4_Flags & FIRST_CCP_FOUND) == 0) {
        if (!FillCcp(&l.s_BcList1, v, vp_Length)) return false;
        s_stk4_Flags |= FIRST_CCP_FOUND;
        stk_SetCcpFound(1);
        return true;
      }
      // Cleared before the profile is asked, so no earlier second CCP remains when this one is not
      // kept.
      std::memset(&l.s_BcList2, 0, sizeof l.s_BcList2);
      if (!stk_Announces(k_stk_2ndCcpInCc)) return true;
      if (!FillCcp(&l.s_BcList2, v, vp_Length)) return false;
      stk_SetCcpFound(2);
      return true;
    }
    case STK_TAG_SS_STRING: {
      const t_BcdBuffer b = BcdBuffer(v, vp_Length);
      t_upv_SsString& s = d.s_SsRestriction.s_SsString;
      std::memset(&s, 0, sizeof s);
      upv3_28BcdToSsString(b.a_Bytes, b.v_Size, &s, sizeof s.a_SsString - 1);
      return true;
    }
    case STK_TAG_USSD_STRING: {
      t_upv_UssdRestriction& u = d.s_UssdRestriction;
      u.v_UssdType = 1;
      std::memset(u.s_UssdString.a_UssdString, 0, sizeof u.s_UssdString.a_UssdString);
      u.s_UssdString.v_InitialDCS = v[0];
      u.s_UssdString.v_Alphabet = stk4_7CodingStructuredString(
          v[0], v + 1, static_cast<u16>(vp_Length - 1), reinterpret_cast<u8*>(u.s_UssdString.a_UssdString));
      return true;
    }
    case STK_TAG_BC_REPEAT: {
      t_upv_BcList& l = d.s_CallRestriction.s_BcList;
      l.v_RepeatIndicator = 0;
      // The indicator counts only once a first CCP has been stored; otherwise it stays 0 and the
      // object is still accepted.
      if (stk_Announces(k_stk_2ndCcpInCc) && (s_stk4_Flags & FIRST_CCP_FOUND) != 0) {
        l.v_RepeatIndicator = v[0];
        s_stk_Flags.v_Byte1 |= STK_BC_REPEAT_IND_FOUND;
      }
      return true;
    }
    default:  // subaddress: accepted, not kept
      return true;
  }
}

// ---------------------------------------------------------------- the walk

// The list of a control answer: the checked request's, or the one its
// first object names (which may change the kind of the request).
bool stk4_6EnvelopeInitCount(const u8* pp_Data, u16 vp_Position) {
  t_upv_CheckRestrictionErr* r = p_stk_SimControl;
  if (r == nullptr) return false;
  static constexpr u8 ka_Lists[4][2] = {{206, 211}, {212, 213}, {214, 215}, {216, 218}};
  // The kind indexes ka_Lists below, so higher values are turned away first.
  if (r->v_RestrictionType > ACC_RESTRICT_SMS) return false;
  u8 vl_Kind = r->v_RestrictionType;
  switch (pp_Data[vp_Position] & 0x7F) {
    case STK_TAG_ADDRESS:
      // An address does not turn a short message into a call, because both kinds carry addresses.
      if (vl_Kind != ACC_RESTRICT_SMS) vl_Kind = ACC_RESTRICT_CALL;
      break;
    case STK_TAG_SS_STRING: vl_Kind = ACC_RESTRICT_SS; break;
    case STK_TAG_USSD_STRING: vl_Kind = ACC_RESTRICT_USSD; break;
    default: break;
  }
  if (vl_Kind != r->v_RestrictionType) {
    stk_SetFlag(STK_CMD_MODIF, true);
    r->v_RestrictionType = vl_Kind;
    // The data of the old kind must not be read as that of the new one.
    std::memset(&r->u_RestrictionData, 0, sizeof r->u_RestrictionData);
  }
  t_stk4_DynamicTagInfo& l = *p_stk4_TagNestLast;
  l.v_Count = l.v_UnexploredCount = ka_Lists[vl_Kind][0];
  l.v_End = ka_Lists[vl_Kind][1];
  return true;
}

// Reads the next object of the current level (results above, or 0x31,
// 0x32, 0x36).
u8 stk4_2GetNextTAG(t_Object* pp_Object) {
  t_stk4_DynamicTagInfo& l = *p_stk4_TagNestLast;
  const u8* d = s_Walk.p_Data;
  const bool vl_More = MoreData();
  // The first byte of a control answer is its result, where 0x00 is a valid value and must not be
  // skipped as padding.
  const bool vl_AtResult = s_Walk.v_Mode == STK4_MODE_CONTROL && s_Walk.v_Pos == 0;
  if (vl_More && !vl_AtResult && (d[s_Walk.v_Pos] == 0x00 || d[s_Walk.v_Pos] == 0xFF)) {
    ++s_Walk.v_Pos;
    // Padding counts towards the composite's length, or the level could not close with equal
    // lengths.
    ++l.v_OLength;
    return PADDING;
  }
  const u8 vl_Tag = vl_More ? static_cast<u8>(d[s_Walk.v_Pos] & 0x7F) : u8{0};
  u8 vl_Result = LIST_END;
  // Rows are searched forward from v_Count, so an object that comes after a later one is not
  // matched. If row 2 matches while mandatory row 1 was passed over, v_MinimumCount keeps 1 and a
  // subsequent object for row 1 is unknown.
  for (; l.v_Count <= l.v_End; ++l.v_Count) {
    const t_stk4_TagInfo& r = stk4_Row(l.v_Count);
    if (r.v_Tag == STK4_LIST) {
      if (s_Walk.v_Mode == STK4_MODE_CONTROL) {
        if (!vl_More || !vl_AtResult) continue;
        const u8 vl_Answer = d[0] & 0x7F;
        if (vl_Answer > 0x02) return STK4_DATA_NOT_UNDERSTOOD;
        s_Walk.v_ResultByte = vl_Answer;
        s_stk4_Flags &= static_cast<u8>(~(FIRST_ADDRESS_FOUND | FIRST_CCP_FOUND));
        s_stk_Flags.v_Byte1 &= static_cast<u8>(~(STK_BC_REPEAT_IND_FOUND | STK_TWO_ADDRESS_FOUND | STK_CCP_FOUND));
        vl_Result = CONTROL_RESULT;
        break;
      }
      // The type is judged once the mandatory objects before it came.
      if (l.v_MinimumCount == NONE && !KnownCommandType(v_stk_SimCommandType)) return STK4_TYPE_NOT_UNDERSTOOD;
      l.v_Count = l.v_End;  // no further objects are expected
      continue;
    }
    if (vl_More && r.v_Tag == vl_Tag) {
      // An unknown object runs the search to the end of the rows; this is where the search resumes
      // after it.
      l.v_UnexploredCount = static_cast<u8>(l.v_Count + 1);
      // The object may follow an unknown one whose search had already marked this row as missing.
      if (l.v_MinimumCount == l.v_Count) l.v_MinimumCount = NONE;
      if (l.v_MandatoryCount == l.v_Count) l.v_MandatoryCount = NONE;
      vl_Result = TAG_FOUND;
      break;
    }
    if ((r.v_Mask & STK4_OPTIONAL) == 0 && l.v_Count < l.v_MinimumCount) l.v_MinimumCount = l.v_Count;
  }
  if (vl_Result == LIST_END && vl_More) vl_Result = UNKNOWN;
  if (vl_Result == LIST_END) return LIST_END;
  // The length field: one byte, or 0x81 and the length.
  const u16 p = s_Walk.v_Pos;
  u16 vl_Header = 2, vl_Value = 0;
  if (p + 1 >= s_Walk.v_Length) {
    // A result byte on its own is a complete answer with no length field.
    if (vl_Result != CONTROL_RESULT) return STK4_VALUES_MISSING;
    vl_Header = 1;
  } else if (d[p + 1] < 0x80) {
    vl_Value = d[p + 1];
  } else if (d[p + 1] == 0x81) {
    if (p + 2 >= s_Walk.v_Length) return STK4_VALUES_MISSING;
    vl_Header = 3;
    vl_Value = d[p + 2];
  } else {
    return STK4_DATA_NOT_UNDERSTOOD;
  }
  const u16 vl_Size = static_cast<u16>(vl_Header + vl_Value);
  if (p + vl_Size > s_Walk.v_Length) return STK4_VALUES_MISSING;
  // Running past the whole data means values are missing, but running past the enclosing composite
  // means the lengths contradict each other.
  if (v_stk4_NestLevel > 0 && l.v_OLength + vl_Size > l.v_ILength) return STK4_DATA_NOT_UNDERSTOOD;
  *pp_Object = {d[p], l.v_Count, static_cast<u16>(p + vl_Header), vl_Value};
  s_Walk.v_Pos = static_cast<u16>(p + vl_Size);
  // The enclosing level is charged for a composite's full size before its contents are walked, so
  // nothing is added when the inner level closes.
  l.v_OLength = static_cast<u16>(l.v_OLength + vl_Size);
  return vl_Result;
}

u8 stk4_1ScanSimCommand(const u8* pp_Data, u16 vp_Length, u8 vp_Mode) {
  s_Walk = {pp_Data, vp_Length, 0, vp_Mode, 0};
  std::memset(a_stk4_TagNest, 0, sizeof a_stk4_TagNest);
  s_stk4_Flags = 0;
  if (vp_Mode == STK4_MODE_PROACTIVE) v_stk_SimCommandType = 0;
  v_stk4_NestLevel = 0;
  p_stk4_TagNestLast = &a_stk4_TagNest[0];
  const u8 vl_Root = vp_Mode == STK4_MODE_CONTROL ? STK4_ROOT_CONTROL : STK4_ROOT_PROACTIVE;
  a_stk4_TagNest[0] = {vl_Root, vl_Root, vl_Root, NONE, NONE, vl_Root, vp_Length, 0, 0};
  if (vp_Mode == STK4_MODE_CONTROL && p_stk_SimControl == nullptr) return STK4_DATA_NOT_UNDERSTOOD;
  u8 vl_Result = STK4_OK;
  for (;;) {
    t_Object o{};
    const u8 vl_Step = stk4_2GetNextTAG(&o);
    t_stk4_DynamicTagInfo& l = *p_stk4_TagNestLast;
    switch (vl_Step) {
      case TAG_FOUND: {
        const t_stk4_TagInfo& r = stk4_Row(o.v_Row);
        // Moves past the row so that a repeated object has to match a later row.
        ++l.v_Count;
        if ((r.v_Mask & STK4_COMPOSITE) != 0) {
          if (v_stk4_NestLevel + 1 >= STK4_NEST_LEVELS) return STK4_DATA_NOT_UNDERSTOOD;
          OpenLevel(o.v_Row, r.v_Start, r.v_End, o.v_Length);
          // The position already stands after the composite; it goes back to the first inner
          // object.
          s_Walk.v_Pos = o.v_Value;
        } else if (o.v_Length >= r.v_Start && o.v_Length <= r.v_End) {
          if (!stk4_4PutInAppiMsg(pp_Data, o.v_Tag & 0x7F, o.v_Value, o.v_Length)) return STK4_DATA_NOT_UNDERSTOOD;
        } else if ((o.v_Tag & STK_TAG_CR) != 0) {
          return STK4_DATA_NOT_UNDERSTOOD;
        }
        break;
      }
      case LIST_END:
        if (v_stk4_NestLevel == 0) return s_Walk.v_Pos > vp_Length ? u8{STK4_VALUES_MISSING} : vl_Result;
        // Inner objects must fill the composite exactly: a length of 9 is met by objects of 5 and
        // 4 bytes, headers included.
        if (l.v_OLength != l.v_ILength) return STK4_DATA_NOT_UNDERSTOOD;
        if (l.v_MinimumCount != NONE) return STK4_VALUES_MISSING;
        --v_stk4_NestLevel;
        p_stk4_TagNestLast = &a_stk4_TagNest[v_stk4_NestLevel];
        break;
      case PADDING:
        break;
      case UNKNOWN:
        if ((o.v_Tag & STK_TAG_CR) != 0) return STK4_DATA_NOT_UNDERSTOOD;
        // The scan goes on, and this result is returned at the end if nothing worse happens.
        vl_Result = STK4_PARTIAL;
        l.v_Count = l.v_UnexploredCount;
        break;
      case CONTROL_RESULT:
        ++l.v_Count;
        if (o.v_Length == 0) return vl_Result;
        // The row range 0 to 0 is a placeholder until stk4_6EnvelopeInitCount sets the real one.
        OpenLevel(o.v_Row, 0, 0, o.v_Length);
        s_Walk.v_Pos = o.v_Value;
        if (!stk4_6EnvelopeInitCount(pp_Data, s_Walk.v_Pos)) return STK4_DATA_NOT_UNDERSTOOD;
        break;
      default:
        return vl_Step;
    }
  }
}
