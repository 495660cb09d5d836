// Supplementary-service components: the invokes, return results, return
// errors and rejects that the mobile sends, built backwards into the CM
// processes' facility area, and the analysis of received facility IEs.
#include "cmr08fac.h"

#include "cmr.h"
#include "din3gd.h"

// Turns decoded CAPI requests into BER components and walks through the components of a received
// facility IE. The builders take parameters from this table and the operation from
// v_uaf_ss_operation_id, and write from the end of a_cm_formatbuf, so that a length is known by
// the time its header is put in front. That area holds one component at a time, which must be used
// before the next build. On reception cmr08_05CheckFac finds one component per call,
// cmr08_04DcdFacilityFromSdl leaves its decoded fields in the v_uaf variables, and
// cmr08_03AnalyseFacility judges them for the SS entity.
T_capi_decode_table s_cm_capi_dcd_table;

namespace {

enum : u32 { GD_FAC_CODE = 0x08081301 };
enum : u8 {
  TAG_INTEGER = 0x02, TAG_OCTETS = 0x04, TAG_NULL = 0x05, TAG_NUMERIC = 0x12, TAG_IA5 = 0x16,
  TAG_SEQUENCE = 0x30, TAG_PORTION = 0x6C, INVOKE = 0xA1, RESULT = 0xA2, ERROR = 0xA3, REJECT = 0xA4,
  MY_INVOKE_ID = 1, ERR_MAX_USSD = 72, OP_FORWARD_CHECK = 38, OP_USSD_REQ = 60, OP_USSD_NOTIFY = 61,
};
enum : u8 { SS_REGISTER = 0x3B, SS_FACILITY = 0x3A, SS_RELEASE_COMPLETE = 0x2A };

// A component written backwards from the end of a_cm_formatbuf.
class Back {
 public:
  // Taken before an element's contents are written; Wrap later measures the contents from it.
  u16 Mark() const { return m_Pos; }
  void Put(u8 vp_Octet) {
    if (m_Pos == 0) {
      // The failure is remembered, not reported at once: callers write on unchecked and only Done
      // tells them.
      m_Ok = false;
      return;
    }
    a_cm_formatbuf[--m_Pos] = vp_Octet;
  }
  void Octets(const u8* pp_Data, u16 vp_N) {
    if (vp_N > m_Pos) {
      m_Ok = false;
      return;
    }
    // Copied last octet first, because Put moves downwards; the data still ends up in its normal
    // order.
    for (u16 i = vp_N; i > 0; --i) Put(pp_Data[i - 1]);
  }
  // Tag and length in front of what was written since the mark.
  void Wrap(u8 vp_Tag, u16 vp_Mark) {
    const u16 n = static_cast<u16>(vp_Mark - m_Pos);
    // Only one length octet, or 0x81 and one, is ever written, so 255 is the limit. Contents of
    // 200 octets get the tag, 0x81 and 0xC8.
    if (n > 255) m_Ok = false;
    if (!m_Ok) return;
    Put(static_cast<u8>(n));
    if (n >= 128) Put(0x81);
    Put(vp_Tag);
  }
  // A null pp_Data is allowed with vp_N 0 and gives an empty element, the tag followed by length
  // 0.
  void Primitive(u8 vp_Tag, const u8* pp_Data, u16 vp_N) {
    const u16 m = Mark();
    Octets(pp_Data, vp_N);
    Wrap(vp_Tag, m);
  }
  void Byte(u8 vp_Tag, u8 vp_Value) { Primitive(vp_Tag, &vp_Value, 1); }
  bool Done() {
    v_cm_facility_length = m_Ok ? static_cast<u8>(CM_FORMATBUF_SIZE - m_Pos) : 0;
    return m_Ok;
  }

 private:
  u16 m_Pos = CM_FORMATBUF_SIZE;
  bool m_Ok = true;
};

// Contents of variable parameter n of the decoded request; null when absent.
const u8* Var(u8 vp_N, u16* pp_Len) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_cm_capi_dcd_table);
  *pp_Len = 0;
  if (p == nullptr || p[0] == CAPI_VAR_ABSENT) return nullptr;
  // The long form is the marker, a big-endian 16-bit length and the contents; otherwise the first
  // octet is itself the length.
  if (p[0] == CAPI_VAR_LONG) {
    *pp_Len = rtk_GetBe16(p + 1);
    return *pp_Len == 0 ? nullptr : p + 3;
  }
  *pp_Len = p[0];
  // A short parameter of length 0 still gives a pointer, with *pp_Len 0, so here null means absent
  // and not empty.
  return p + 1;
}
u8 Fixed(u8 vp_N) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_cm_capi_dcd_table);
  return p != nullptr ? p[0] : u8{0};
}

// ussd-DataCodingScheme (0x04 0x00 without one) and ussd-String, in a
// SEQUENCE.
void UssdArg(Back& b, u8 vp_DcsParam, u8 vp_StringParam) {
  const u16 m = b.Mark();
  u16 n = 0;
  const u8* s = Var(vp_StringParam, &n);
  // The string is written first so that it follows the coding scheme in the finished component;
  // the other argument builders also run from last element to first.
  b.Primitive(TAG_OCTETS, s, n);
  u16 d = 0;
  const u8* dcs = Var(vp_DcsParam, &d);
  b.Primitive(TAG_OCTETS, dcs, dcs != nullptr ? 1 : 0);
  b.Wrap(TAG_SEQUENCE, m);
}

// forwardCUG-Info from the CUG parameter of CAPI_CALL_SETUP_REQ: flags
// (bit 0 suppress outgoing access, bit 1 suppress preferential CUG), index.
void CugArg(Back& b) {
  u16 n = 0;
  const u8* p = Var(1, &n);
  const u8 vl_Flags = n > 0 ? p[0] : 0;
  const u16 m = b.Mark();
  if (vl_Flags & 0x01) b.Primitive(0x82, nullptr, 0);  // suppressOA
  if (vl_Flags & 0x02) b.Primitive(0x81, nullptr, 0);  // suppressPrefCUG
  // Octet 0 of the parameter holds the flags, the rest is the index: a length of 3 gives two index
  // octets. Written last, the index comes first in the SEQUENCE.
  if (n > 1) b.Primitive(0x80, p + 1, static_cast<u16>(n - 1));
  b.Wrap(TAG_SEQUENCE, m);
}

// callDeflection from CAPI_CALL_DISCONNECT_REQ: deflected-to number and
// subaddress.
void DeflectionArg(Back& b) {
  const u16 m = b.Mark();
  u16 n = 0;
  const u8* sub = Var(5, &n);
  if (sub != nullptr) b.Primitive(0x81, sub, n);
  const u8* nbr = Var(4, &n);
  // The number element is written even when the parameter is absent, then with length 0, while a
  // missing subaddress is left out.
  b.Primitive(0x80, nbr, n);
  b.Wrap(TAG_SEQUENCE, m);
}

// The argument of the other SS operations of CAPI_SS_FACILITY_REQ.
void SsArg(Back& b, u8 vp_Op) {
  u16 n = 0;
  const u8* code = Var(2, &n);
  // This operation takes a bare OCTET STRING, without the SEQUENCE of the others, and only the
  // first octet of the parameter.
  if (vp_Op == CM_OP_REGISTER_PASSWORD) {
    b.Primitive(TAG_OCTETS, code, n > 0 ? 1 : 0);
    return;
  }
  const u16 m = b.Mark();
  // The order of these steps fixes the order sent: the code, 0x82 or 0x83, 0x84, 0x86, then 0x85.
  // Moving one would break the SEQUENCE, whose elements have fixed places.
  const u8* p = Var(6, &n);
  if (p != nullptr) b.Byte(0x85, p[0]);
  if (vp_Op == CM_OP_REGISTER_SS && (p = Var(5, &n)) != nullptr) b.Primitive(0x86, p, n);
  if ((p = Var(4, &n)) != nullptr) b.Primitive(0x84, p, n);
  // The first octet chooses between bearer service (0x82) and teleservice (0x83), the second is
  // the code; with fewer than two octets the element is left out.
  if ((p = Var(3, &n)) != nullptr && n >= 2) b.Byte(p[0] != 0 ? 0x82 : 0x83, p[1]);
  if ((p = Var(2, &n)) != nullptr) b.Byte(TAG_OCTETS, p[0]);
  b.Wrap(TAG_SEQUENCE, m);
}

}  // namespace

bool cmr08_17FillFacGsm() {
  Back b;
  const u16 m = b.Mark();
  const u8 vl_Op = v_uaf_ss_operation_id;
  if (v_cm_OpType == CAPI_SS_FACILITY_REQ) {
    u16 n = 0;
    if (vl_Op == CM_OP_USSD_REQUEST) {
      UssdArg(b, 7, 8);
    } else if (vl_Op == CM_OP_USSD_DATA) {
      const u8* s = Var(8, &n);
      b.Primitive(TAG_IA5, s, n);
    } else {
      SsArg(b, vl_Op);
    }
  } else if (v_cm_OpType == CAPI_CALL_SETUP_REQ && vl_Op == CM_OP_FORWARD_CUG_INFO) {
    CugArg(b);
  } else if (v_cm_OpType == CAPI_CALL_DISCONNECT_REQ && vl_Op == CM_OP_CALL_DEFLECTION) {
    DeflectionArg(b);
  }
  // Operation and identifier go in front of the argument, if there is one. Operation 124 without
  // an argument becomes A1 06 02 01 01 02 01 7C, and v_cm_facility_length is 8.
  b.Byte(TAG_INTEGER, vl_Op);
  b.Byte(TAG_INTEGER, MY_INVOKE_ID);
  b.Wrap(INVOKE, m);
  return b.Done();
}

bool cmr08_18FillFacRsp() {
  Back b;
  const u16 m = b.Mark();
  const u8 vl_Op = v_uaf_ss_operation_id;
  u16 n = 0;
  if (vl_Op == CM_OP_GET_PASSWORD) {
    const u16 s = b.Mark();
    const u8* pw = Var(4, &n);
    b.Primitive(TAG_NUMERIC, pw, n);
    b.Byte(TAG_INTEGER, vl_Op);
    b.Wrap(TAG_SEQUENCE, s);
  } else if (vl_Op != CM_OP_CHARGE_ADVICE && Var(3, &n) != nullptr) {
    const u16 s = b.Mark();
    UssdArg(b, 2, 3);
    b.Byte(TAG_INTEGER, vl_Op);
    b.Wrap(TAG_SEQUENCE, s);
  }
  b.Byte(TAG_INTEGER, v_uaf_network_invoke_id);
  b.Wrap(RESULT, m);
  return b.Done();
}

bool cmr08_19FillFacEnd(u8 vp_Code) {
  // Problem tag and value of the rejects; the return errors' error code.
  u8 vl_Tag = REJECT, vl_Problem = 0, vl_Value = 0;
  bool vl_WithId = true;
  switch (vp_Code) {
    case CM_FAC_SECOND_USSD: vl_Tag = ERROR, vl_Problem = TAG_INTEGER, vl_Value = ERR_MAX_USSD; break;
    case CM_FAC_RETURN_ERROR: vl_Tag = ERROR, vl_Problem = TAG_INTEGER, vl_Value = Fixed(1); break;
    case GUF_FAC_RESULT_UNLISTED: vl_Problem = 0x82, vl_Value = 1; break;
    case GUF_FAC_ERROR_UNLISTED: vl_Problem = 0x83, vl_Value = 1; break;
    case CM_FAC_REJECT_COMPONENT:
      vl_Problem = 0x80, vl_Value = 1;
      // 255 stands for no identifier decoded, so the reject then carries NULL in its place.
      vl_WithId = v_uaf_network_invoke_id != 255;
      break;
    case GUF_FAC_INVOKE_UNLISTED: vl_Problem = 0x81, vl_Value = 1; break;
    // The identifier of a malformed component cannot be relied on, so NULL replaces it: A4 05 05
    // 00 80 01 02.
    case GUF_FAC_MALFORMED: vl_Problem = 0x80, vl_Value = 2, vl_WithId = false; break;
    case CM_FAC_FOREIGN_RESULT: vl_Problem = 0x82, vl_Value = 0; break;
    case CM_FAC_FOREIGN_ERROR: vl_Problem = 0x83, vl_Value = 0; break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FAC_CODE);
      // Clears the length so that a component built earlier is not taken for the answer to this
      // code.
      v_cm_facility_length = 0;
      return false;
  }
  Back b;
  const u16 m = b.Mark();
  b.Byte(vl_Problem, vl_Value);
  if (vl_WithId) {
    b.Byte(TAG_INTEGER, v_uaf_network_invoke_id);
  } else {
    b.Primitive(TAG_NULL, nullptr, 0);
  }
  b.Wrap(vl_Tag, m);
  return b.Done();
}

// A length of 8 gives the last 8 octets of the area. After a failed build the length is 0 and the
// pointer lies just past the area, so it must not be read.
const u8* cmr08_FacilityComponent() { return a_cm_formatbuf + (CM_FORMATBUF_SIZE - v_cm_facility_length); }

// ---------------------------------------------------------------- analysis

namespace {
u8 gv_cm_FacCursor = GUF_NONE;  // next component, octet of the message
u8 gv_cm_FacEnd;                // end of the facility IE
}  // namespace

// Needed before the first cmr08_05CheckFac of each message: the cursor otherwise keeps its offset
// in the previous message, at whose end no component would be found.
void cmr08_FacRestart() { gv_cm_FacCursor = GUF_NONE; }

void cmr08_04DcdFacilityFromSdl(const u8* pp_Comp, u8* pp_Length, u8 vp_MsgKind) {
  // Cleared before the scan so that a component without these fields does not inherit them from
  // the one before.
  v_uaf_network_invoke_id = 255;
  v_uaf_component_type = 0;
  v_uaf_ss_result = GUF_FAC_ACCEPTED;
  v_uaf_ss_result = guf1_6Asn1ScanFacilityComponent(pp_Comp, pp_Length, vp_MsgKind);
}

bool cmr08_05CheckFac(const u8* pp_Msg, u8 vp_Length, u8 vp_Slot, u8 vp_MsgKind) {
  if (gv_cm_FacCursor == GUF_NONE) {
    if (!guf2_6IEPosition(vp_Slot)) return false;
    const u16 vl_Len = static_cast<u16>(sdl_base_offset) + 1;
    if (vl_Len >= vp_Length) return false;
    u16 vl_Start = static_cast<u16>(sdl_base_offset + 2);
    u16 vl_End = static_cast<u16>(vl_Start + pp_Msg[vl_Len]);
    // An IE that claims more octets than the message has is cut off at the end of the message.
    if (vl_End > vp_Length) vl_End = vp_Length;
    gv_cm_FacEnd = static_cast<u8>(vl_End);
    gv_cm_FacCursor = static_cast<u8>(vl_Start);
    if (vl_Start < vl_End && pp_Msg[vl_Start] == TAG_PORTION) {
      // Component portion: its length must cover the rest of the IE.
      const u16 vl_Header = vl_Start + 1 < vl_End && pp_Msg[vl_Start + 1] == 0x81 ? 3 : 2;
      // 0xFFFF replaces a missing length octet and can never match. With the IE contents at 4 to
      // 13 and a two-octet header, the declared length must be 14 - 4 - 2 = 8.
      const u16 vl_Declared = vl_Start + vl_Header - 1 < vl_End ? pp_Msg[vl_Start + vl_Header - 1] : 0xFFFF;
      if (vl_Declared != vl_End - vl_Start - vl_Header) {
        v_uaf_network_invoke_id = 255;
        v_uaf_component_type = 0;
        v_uaf_ss_result = GUF_FAC_MALFORMED;
        // Moving the cursor to the end lets the caller see the malformed result once; the next
        // call returns false.
        gv_cm_FacCursor = gv_cm_FacEnd;
        return true;
      }
      gv_cm_FacCursor = static_cast<u8>(vl_Start + vl_Header);
    }
  }
  if (gv_cm_FacCursor >= gv_cm_FacEnd) return false;
  const u8* c = pp_Msg + gv_cm_FacCursor;
  const u8 vl_Left = static_cast<u8>(gv_cm_FacEnd - gv_cm_FacCursor);
  // Stays at this value, above any vl_Left, when the length is incomplete or of an unsupported
  // form, which leads to the malformed branch below.
  u16 vl_Total = 0xFFFF;
  if (vl_Left >= 2) {
    if (c[1] == 0x80) {
      vl_Total = vl_Left;  // indefinite form: the scanner says how far it went
    } else if (c[1] == 0x81) {
      if (vl_Left >= 3) vl_Total = static_cast<u16>(3 + c[2]);
    } else if (c[1] < 0x80) {
      vl_Total = static_cast<u16>(2 + c[1]);
    }
  }
  // Without a usable length the next component cannot be found, so the rest of the IE is given up
  // after this one result.
  if (vl_Total > vl_Left) {
    v_uaf_network_invoke_id = 255;
    v_uaf_component_type = 0;
    v_uaf_ss_result = GUF_FAC_MALFORMED;
    gv_cm_FacCursor = gv_cm_FacEnd;
    return true;
  }
  u8 vl_Len = static_cast<u8>(vl_Total);
  cmr08_04DcdFacilityFromSdl(c, &vl_Len, vp_MsgKind);
  // If the scanner reports no octets used, the declared size is taken instead; it is at least 2,
  // so the cursor moves on and a caller's loop ends.
  if (vl_Len == 0) vl_Len = static_cast<u8>(vl_Total);
  gv_cm_FacCursor = static_cast<u8>(gv_cm_FacCursor + vl_Len);
  return true;
}

u8 cmr08_03AnalyseFacility(u8 vp_MsgType, u8 vp_Ti) {
  const u8 vl_Decoded = v_uaf_ss_result;
  // Type and operation mean nothing for a malformed component, so the verdict stands as it is.
  if (vl_Decoded == GUF_FAC_MALFORMED) return vl_Decoded;
  const u8 vl_Op = v_uaf_ss_operation_id;
  switch (v_uaf_component_type) {
    case INVOKE:
      // What an invoke may ask depends on the message: nothing in RELEASE COMPLETE, password or
      // USSD in FACILITY, USSD or the forward check in REGISTER.
      if (vp_MsgType == SS_RELEASE_COMPLETE) return GUF_FAC_INVOKE_UNLISTED;
      if (vp_MsgType == SS_FACILITY) {
        if (vl_Op == CM_OP_GET_PASSWORD) return CM_FAC_GET_PASSWORD;
        return vl_Op == OP_USSD_REQ || vl_Op == OP_USSD_NOTIFY ? u8{CM_FAC_USSD_INVOKE} : u8{GUF_FAC_INVOKE_UNLISTED};
      }
      if (vp_MsgType == SS_REGISTER) {
        if (vl_Op == OP_USSD_REQ || vl_Op == OP_USSD_NOTIFY) return CM_FAC_USSD_INVOKE;
        return vl_Op == OP_FORWARD_CHECK ? u8{CM_FAC_FORWARD_CHECK} : u8{GUF_FAC_INVOKE_UNLISTED};
      }
      return vl_Decoded;
    case RESULT:
      // REGISTER opens a transaction, so it cannot answer an invoke sent earlier within it; the
      // same holds for errors below.
      if (vp_MsgType == SS_REGISTER) return GUF_FAC_RESULT_UNLISTED;
      return v_uaf_network_invoke_id != vp_Ti ? u8{CM_FAC_FOREIGN_RESULT} : vl_Decoded;
    case ERROR:
      if (vp_MsgType == SS_REGISTER) return GUF_FAC_ERROR_UNLISTED;
      return v_uaf_network_invoke_id != vp_Ti ? u8{CM_FAC_FOREIGN_ERROR} : vl_Decoded;
    // Rejects and unknown types end here. In RELEASE COMPLETE they count as a listed error, since
    // the transaction is over and no reject can follow.
    default:
      return vp_MsgType == SS_RELEASE_COMPLETE ? u8{GUF_FAC_ERROR_LISTED} : u8{CM_FAC_REJECT_COMPONENT};
  }
}
