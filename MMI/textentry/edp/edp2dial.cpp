// Dial-string analysis: PIN procedures, direct phonebook access, service
// and engineering codes, examined after every change of a dial string.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "edp0int.h"
#include "phonebook.h"
#include "sec.h"
#include "spvdiri.h"
#include "tatman.h"

namespace {

// Recognises special strings in an editor's p_EditResult and turns them into messages. Three
// separate searches cover PIN and PUK procedures, a record number closed by a hash, and fixed or
// engineering codes; each returns 1 when it has taken the string and 0 when it stays an ordinary
// dial string. A search that takes the string has the echo sent first, then an activation or an
// error to pp_Rcv. The password search also leaves its verdict in gv_GsmStringError and passes the
// codes on to edp2_200SendChangePasswordReq.
enum : u8 { PIN_MIN = 4, PUK_MIN = 8, CODE_MAX = 8 };

void SendActivation(t_RtkObject* pp_Rcv, u8 vp_Action) {
  if (auto* m = rtk_NewMsg<t_edp_AppiActivationInd>()) {
    m->v_Action = vp_Action;
    edp1_62SendAppiMsg(APPI_EDP_ACTIVATION_INT_IND, &m->s_Header, pp_Rcv);
  }
}

void SendDbgError(t_RtkObject* pp_Rcv, u8 vp_Cause) {
  if (auto* m = rtk_NewMsg<t_edp_AppiDbgStrErr>()) {
    m->v_Cause = vp_Cause;
    edp1_62SendAppiMsg(APPI_EDP_DBG_STR_ERR, &m->s_Header, pp_Rcv);
  }
}

bool StartsWith(const char* pp_Str, const char* pp_Prefix, size_t vp_Length) {
  return std::strncmp(pp_Str, pp_Prefix, vp_Length) == 0;
}

// The check of a procedure's three codes (gv_GsmStringError).
u8 CheckCodes(u8 vp_Action, const size_t (&vp_Len)[3], bool vp_Same) {
  for (size_t n : vp_Len)
    if (n > CODE_MAX) return EDP_GSM_STR_TOO_LONG;
  const bool vl_Unblock = vp_Action == EDP_UNBLOCK_PUK_1 || vp_Action == EDP_UNBLOCK_PUK_2;
  if (vl_Unblock && vp_Len[0] < PUK_MIN) return EDP_GSM_STR_PUK_SHORT;
  // The third code is not measured here: lengths 4, 4 and 3 pass this line and come out as
  // EDP_GSM_STR_PIN_DIFFER, because the two new codes then cannot be the same.
  if ((!vl_Unblock && vp_Len[0] < PIN_MIN) || vp_Len[1] < PIN_MIN) return EDP_GSM_STR_PIN_SHORT;
  return vp_Same ? u8{EDP_GSM_STR_VALID} : u8{EDP_GSM_STR_PIN_DIFFER};
}

}  // namespace

u8 edp1_116SearchPassword(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_InitOrEdit) {
  const char* s = e->p_EditResult;
  if (s == nullptr) return 0;
  // The first matching row wins, which is unambiguous because each prefix includes its closing
  // star: "**04*" cannot match a string that starts with "**042*".
  const t_edp_PasswordCode* r = &a_edp_PasswordCodes[vp_InitOrEdit == EDP_SEARCH_PASSWORD ? EDP_FIRST_PUK_ROW : 0];
  for (; r->a_Code[0] != 0; ++r)
    if (StartsWith(s, r->a_Code, std::strlen(r->a_Code))) break;
  if (r->a_Code[0] == 0) return 0;

  // old*new*new# : exactly two stars, and the hash last.
  const char* p = s + std::strlen(r->a_Code);
  const char* vl_Hash = std::strchr(p, '#');
  if (vl_Hash == nullptr || vl_Hash[1] != 0) return 0;
  const char* vl_Start[3] = {p, nullptr, nullptr};
  size_t vl_Len[3] = {0, 0, 0};
  u8 vl_Field = 0;
  for (const char* q = p; q < vl_Hash; ++q) {
    if (*q != '*') continue;
    if (vl_Field == 2) return 0;
    // A field's length is known when the next star is met; the last field ends at the hash and is
    // measured after the loop. In "**04*1234*4321*4321#" all three lengths become 4.
    vl_Len[vl_Field] = static_cast<size_t>(q - vl_Start[vl_Field]);
    vl_Start[++vl_Field] = q + 1;
  }
  if (vl_Field != 2) return 0;
  vl_Len[2] = static_cast<size_t>(vl_Hash - vl_Start[2]);

  const bool vl_Same = vl_Len[1] == vl_Len[2] && std::memcmp(vl_Start[1], vl_Start[2], vl_Len[1]) == 0;
  // The verdict is stored before the return below, so an EDP_SEARCH_INIT call updates it without
  // sending anything. Verdicts other than EDP_GSM_STR_TOO_LONG do not hold the request back.
  gv_GsmStringError = CheckCodes(r->v_Action, vl_Len, vl_Same);
  // A code longer than the request's field is never cut to fit: the string
  // stays an ordinary dial string.
  if (vp_InitOrEdit == EDP_SEARCH_INIT || gv_GsmStringError == EDP_GSM_STR_TOO_LONG) return 0;

  edp1_104SendEchoIndication(pp_Rcv, e);
  SendActivation(pp_Rcv, r->v_Action);
  // PIN1 off: nothing to unblock (the MMI's screen says so).
  if (r->v_Action == EDP_UNBLOCK_PUK_1 && gv_Pin1Status == SEC_DISABLED) return 1;
  // The extra zeroed byte ends each code, since memcpy brings no terminator; the lengths are at
  // most CODE_MAX by now.
  char vl_Code[3][CODE_MAX + 1] = {};
  for (u8 i = 0; i < 3; ++i) std::memcpy(vl_Code[i], vl_Start[i], vl_Len[i]);
  edp2_200SendChangePasswordReq(r->v_Action, vl_Code[0], vl_Code[1], vl_Code[2]);
  return 1;
}

u8 edp1_117SearchDirectAccessPhonebook(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  const char* s = e->p_EditResult;
  if (s == nullptr) return 0;
  const size_t n = strnlen(s, 5);
  if (n < 2 || n > 4 || s[n - 1] != '#') return 0;
  // One to three digits before the hash (the record number is their value).
  for (size_t i = 0; i + 1 < n; ++i)
    if (s[i] < '0' || s[i] > '9') return 0;
  const u16 vl_Record = dir2_0GetRecordId(s);
  const u8 vl_Size = gv_FdnEnable != 0 ? gv_FdnRealSize : gv_AdnRealSize;
  // Record 0 does not exist, so "0#" stays a dial string. With fixed dialling on and
  // gv_FdnRealSize at 10, "10#" is taken and "11#" is not.
  if (vl_Record < 1 || vl_Record > vl_Size) return 0;
  edp1_104SendEchoIndication(pp_Rcv, e);
  SendActivation(pp_Rcv, EDP_DIRECT_PHONEBOOK_ACCESS);
  return 1;
}

u8 edp1_118SearchTarveloIdentifier(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  char* s = e->p_EditResult;
  if (s == nullptr) return 0;
  for (const t_edp_GSMIdentifier* g = s_edp_GSMStrDef; g->a_Str[0] != 0; ++g)
    if (StartsWith(s, g->a_Str, strnlen(g->a_Str, sizeof g->a_Str))) {
      edp1_104SendEchoIndication(pp_Rcv, e);
      SendActivation(pp_Rcv, g->v_ActionType);
      return 1;
    }

  const size_t n = edp_Len(e);
  if (n == 0 || s[n - 1] != '#') return 0;
  const bool vl_NoSim = acc3_20GetSimConfig() == ACC_SIM_NO_CARD;
  u16 r = 0;
  for (; r < MAT_NB_ROWS && a_MAT_ManFunc[r].v_CommandLength != 0; ++r) {
    if (r == EDP_DBG_NEVER_ROW || (r == EDP_DBG_NO_SIM_ROW && !vl_NoSim)) continue;
    const t_MAT_ManFunc& f = a_MAT_ManFunc[r];
    if (f.v_CommandLength <= n && StartsWith(s, f.a_Command, f.v_CommandLength)) break;
  }
  if (r >= MAT_NB_ROWS || a_MAT_ManFunc[r].v_CommandLength == 0) return 0;

  const t_MAT_ManFunc& f = a_MAT_ManFunc[r];
  edp1_104SendEchoIndication(pp_Rcv, e);
  const size_t vl_Want = size_t{f.v_CommandLength} + f.v_ParameterLength[0] + f.v_ParameterLength[1] +
                         f.v_ParameterLength[2] + 1;
  // When the command alone fills the string, this subtraction wraps to a huge value. The
  // comparison with vl_Want catches that case, because vl_Want counts at least one character more,
  // the hash.
  const size_t vl_ParamLen = n - f.v_CommandLength - 1;
  const u8 vl_Level = p_edp_Data != nullptr ? p_edp_Data->v_access_level : u8{0};
  if (n != vl_Want || vl_ParamLen >= sizeof(t_edp_AppiActivationDbgStrInd::a_Dbg_Param_String)) {
    SendDbgError(pp_Rcv, EDP_DBG_INV_NBR_OF_DIGITS);
  } else if (vl_Level < f.v_AccessRestrictions ||
             (vl_Level == MAT_ACCESS_FACTORY && f.v_AccessRestrictions != MAT_ACCESS_FACTORY)) {
    // Factory level is not simply the highest level: it opens the rows restricted to factory and
    // no others.
    SendDbgError(pp_Rcv, EDP_DBG_INV_ACC_LEV);
  } else if (auto* m = rtk_NewMsg<t_edp_AppiActivationDbgStrInd>()) {
    m->v_Index = r;
    std::memcpy(m->a_Dbg_Param_String, s + f.v_CommandLength, vl_ParamLen);
    // Writing over the hash shortens the string by one, so the cursor is pulled back to the new
    // end: in a string of 9 characters it may stand at 8 at most. The parameters have been copied
    // by then.
    s[n - 1] = 0;
    e->v_CursorPosition = std::min<u16>(e->v_CursorPosition, static_cast<u16>(n - 1));
    edp1_62SendAppiMsg(APPI_EDP_ACTIVATION_DBG_STR_IND, &m->s_Header, pp_Rcv);
  }
  return 1;
}
