// XID information fields: analysis of a received field against the current
// parameters, and the written form of parameters.
#include <cstring>

#include "din3gd.h"
#include "llcframe.h"

namespace {

// The limit tables end at LLC_XID_KU, so the layer-3 and Reset types must be handled before this
// is called. MD and MU may be 0 or at least 9, a gap that the minimum table cannot express.
bool InRange(u8 vp_Type, u32 vp_Value) {
  if (vp_Value < a_llm_MinParameterValue[vp_Type] || vp_Value > a_llm_MaxParameterValue[vp_Type]) return false;
  if ((vp_Type == LLC_XID_MD || vp_Type == LLC_XID_MU) && vp_Value != 0 && vp_Value < 9) return false;
  return true;
}

bool SkippedOnSapi17(u8 vp_Type) {
  return vp_Type == LLC_XID_IOV_I || (vp_Type >= LLC_XID_N201_I && vp_Type <= LLC_XID_KU);
}

// Value answered for an accepted parameter of a command.
u32 Lowered(u8 vp_Type, u32 vp_Value, const u32* pp_Current, bool vp_Abm) {
  u32 v = vp_Value;
  switch (vp_Type) {
    case LLC_XID_N201_U:
    case LLC_XID_N201_I:
    case LLC_XID_MD:
    case LLC_XID_MU:
    case LLC_XID_KD:
    case LLC_XID_KU:
      if (v > a_llm_MaxSupportedParameterValue[vp_Type]) v = a_llm_MaxSupportedParameterValue[vp_Type];
      break;
    default: break;
  }
  // In ABM a command cannot bring N201-I below the current value: with 600 in use, a proposed 500
  // is answered with 600. This comes after the cap, so the current value has the last word.
  if (vp_Type == LLC_XID_N201_I && vp_Abm && v < pp_Current[LLC_XID_N201_I]) v = pp_Current[LLC_XID_N201_I];
  return v;
}

void Answer(t_llc_Xid* x, u8 vp_Type, u32 vp_Value) {
  if (!llc02_02PutParameter(x->a_Answer, &x->v_AnswerLgth, vp_Type, vp_Value))
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 3));
}

}  // namespace

// *pp_Lgth is both the write position and the result. Room is checked before the first octet is
// written, so a refused parameter leaves block and length as they were.
bool llc02_02PutParameter(u8* pp_Block, u8* pp_Lgth, u8 vp_Type, u32 vp_Value) {
  const u8 n = a_llm_ParameterLgth[vp_Type];
  // The short header has two bits for the length, and an IOV's 4 octets do not fit in them. IOV-UI
  // therefore starts with 0x84, 0x10, while N201-U = 760 is written as 0x16, 0x02, 0xF8.
  const bool vl_Long = vp_Type == LLC_XID_IOV_UI || vp_Type == LLC_XID_IOV_I;
  const u8 vl_Need = static_cast<u8>(n + (vl_Long ? 2 : 1));
  if (*pp_Lgth == LLC_XID_EMPTY_ANSWER || *pp_Lgth + vl_Need > LLC_XID_BLOCK_MAX) return false;
  u8* p = pp_Block + *pp_Lgth;
  if (vl_Long) {
    *p++ = static_cast<u8>(0x80 | vp_Type << 2 | (n >> 6 & 3));
    *p++ = static_cast<u8>(n << 2);
  } else {
    *p++ = static_cast<u8>(vp_Type << 2 | n);
  }
  for (u8 i = 0; i < n; ++i) *p++ = static_cast<u8>(vp_Value >> (8 * (n - 1 - i)));
  *pp_Lgth = static_cast<u8>(*pp_Lgth + vl_Need);
  return true;
}

// A limit already equal to this mobile's maximum is left out. All six take at most 16 octets, so a
// block holding up to 36 has room for them.
void llc02_03ProposeLimits(const u32* pp_Current, u8* pp_Block, u8* pp_Lgth) {
  for (u8 t = LLC_XID_N201_U; t <= LLC_XID_KU; ++t)
    if (pp_Current[t] != a_llm_MaxSupportedParameterValue[t])
      llc02_02PutParameter(pp_Block, pp_Lgth, t, a_llm_MaxSupportedParameterValue[t]);
}

u8 llc02_04PutL3Header(u8* pp_Out, u16 vp_Length) {
  if (vp_Length <= 3) {
    pp_Out[0] = static_cast<u8>(0x2C | vp_Length);
    return 1;
  }
  // The length field has eight bits, so vp_Length must not exceed 255. A length of 100 gives 0xAD,
  // 0x90.
  pp_Out[0] = static_cast<u8>(0xAC | (vp_Length >> 6 & 3));
  pp_Out[1] = static_cast<u8>(vp_Length << 2);
  return 2;
}

// Works on a copy of the current parameters, so a false return has changed nothing but *x, whose
// outputs may then be half filled and must not be applied. Commands are answered and mostly
// tolerate bad parameters; in responses these end the analysis.
bool llc02_01AnalyseXid(const u8* f, u16 vp_Length, const u32* pp_Current, u32 vp_IovUI, t_llc_Xid* x) {
  std::memcpy(x->a_Work, pp_Current, sizeof x->a_Work);
  x->v_IovUI = vp_IovUI;
  x->v_IovUINamed = x->v_Reset = x->v_N201Changed = 0;
  x->v_PendingN201U = LLC_XID_NO_PENDING;
  x->v_AnswerLgth = 0;
  x->v_L3Offset = 0;
  x->v_L3Lgth = LLC_XID_NO_L3;
  const bool cmd = x->v_Command != 0;
  u16 vl_Seen = 0;
  bool vl_NamedIov = false;
  u16 pos = 0;
  while (pos < vp_Length) {
    const u8 o = f[pos];
    const bool vl_First = pos == 0;
    u16 vl_Hdr = 1, vl_Plen = o & 3;
    if (o & 0x80) {
      if (pos + 1u >= vp_Length) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 1));
        return false;
      }
      vl_Hdr = 2;
      vl_Plen = static_cast<u16>((o & 3) << 6 | f[pos + 1] >> 2);
    }
    if (pos + vl_Hdr + vl_Plen > vp_Length) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 1));
      return false;
    }
    const u8 t = o >> 2 & 0x1F;
    const u8* v = f + pos + vl_Hdr;
    // Moved on before the parameter is judged, so that each continue below goes to the next
    // parameter.
    pos = static_cast<u16>(pos + vl_Hdr + vl_Plen);
    // In a command, unknown types are ignored and the first occurrence of a type wins.
    if (t > LLC_XID_RESET || (vl_Seen & 1u << t)) {
      if (!cmd) return false;
      continue;
    }
    vl_Seen = static_cast<u16>(vl_Seen | 1u << t);
    if (t == LLC_XID_RESET) {
      // Reset must come first because it replaces all working values; parameters after it then
      // override the defaults.
      if (!cmd || !x->v_XidFrame || !vl_First) return false;
      x->v_Reset = 1;
      vl_NamedIov = true;
      if (x->p_Defaults != nullptr) std::memcpy(x->a_Work, x->p_Defaults, sizeof x->a_Work);
      continue;
    }
    if (t == LLC_XID_L3) {
      if (x->v_Sapi17) return false;
      x->v_L3Offset = static_cast<u8>(v - f);
      x->v_L3Lgth = static_cast<u8>(vl_Plen);
      continue;
    }
    // Skipped before the length and range checks, so even a malformed value of these types does no
    // harm to the analysis.
    if (x->v_Sapi17 && SkippedOnSapi17(t)) continue;
    const u8 n = a_llm_ParameterLgth[t];
    u32 vl_Value = 0;
    for (u16 i = 0; i < vl_Plen && i < 4; ++i) vl_Value = vl_Value << 8 | v[i];
    if (vl_Plen != n || !InRange(t, vl_Value)) {
      if (vl_Plen < n) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 2));
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 2));
      }
      if (!cmd) return false;
      // A command's unusable value is answered with the value that stays in force. The IOVs get no
      // answer.
      if (t != LLC_XID_IOV_UI && t != LLC_XID_IOV_I) Answer(x, t, x->a_Work[t]);
      continue;
    }
    if (!cmd) {
      if (t == LLC_XID_IOV_UI) {
        x->v_IovUI = vl_Value;
        x->v_IovUINamed = 1;
      } else {
        x->a_Work[t] = vl_Value;
      }
      continue;
    }
    switch (t) {
      case LLC_XID_VERSION:
        x->a_Work[t] = vl_Value;
        // The version is answered with 0 whatever was proposed.
        Answer(x, t, 0);
        break;
      case LLC_XID_IOV_UI:
        x->v_IovUI = vl_Value;
        x->v_IovUINamed = 1;
        vl_NamedIov = true;
        break;
      case LLC_XID_IOV_I:
        if (x->v_XidFrame) return false;
        x->a_Work[t] = vl_Value;
        vl_NamedIov = true;
        break;
      case LLC_XID_T200:
      case LLC_XID_N200:
        x->a_Work[t] = vl_Value;
        Answer(x, t, vl_Value);
        break;
      default: {
        if (t == LLC_XID_N201_U && x->v_Sapi17 && vl_Value > a_llm_MaxSupportedParameterValue[t])
          din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 4));
        const u32 a = Lowered(t, vl_Value, pp_Current, x->v_Abm != 0);
        if ((t == LLC_XID_N201_U || t == LLC_XID_N201_I) && a != pp_Current[t]) x->v_N201Changed = 1;
        x->a_Work[t] = a;
        Answer(x, t, a);
        break;
      }
    }
  }
  // Limits the field did not name. Silence in a response accepts this mobile's maxima, as
  // llc02_03ProposeLimits offers them. In a command, only a working value above the maximum is
  // lowered, and the answer tells the peer.
  for (u8 t = LLC_XID_N201_U; t <= LLC_XID_KU; ++t) {
    if ((vl_Seen & 1u << t) || (x->v_Sapi17 && t != LLC_XID_N201_U)) continue;
    const u32 m = a_llm_MaxSupportedParameterValue[t];
    if (!cmd) {
      x->a_Work[t] = m;
    } else if (x->a_Work[t] > m) {
      x->a_Work[t] = m;
      Answer(x, t, m);
    }
  }
  // A smaller N201-U waits until the answer is sent: with 760 in use and 500 agreed, a_Work keeps
  // 760 and v_PendingN201U holds 500. After a Reset it is applied at once.
  if (cmd && !x->v_Reset && x->a_Work[LLC_XID_N201_U] < pp_Current[LLC_XID_N201_U]) {
    x->v_PendingN201U = static_cast<u16>(x->a_Work[LLC_XID_N201_U]);
    x->a_Work[LLC_XID_N201_U] = pp_Current[LLC_XID_N201_U];
  }
  // Reset and the IOVs add nothing to the answer, yet an XID command naming them still needs one.
  if (cmd && x->v_XidFrame && vl_NamedIov && x->v_AnswerLgth == 0) x->v_AnswerLgth = LLC_XID_EMPTY_ANSWER;
  return true;
}
