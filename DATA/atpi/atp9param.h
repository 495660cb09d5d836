// What a command handler reads of the command being run: its name and its
// parameters as the parser split them.
#pragma once

#include <cstring>

#include "atp.h"

namespace atpparam {

inline const t_atp_CurrentCommandInfo& Cmd() { return s_atp_CurrentCommandInfo; }
inline const t_atp_ParamList& Param(u8 k) { return s_atp_CurrentCommandInfo.a_ParamList[k]; }
// Parameter k is on the line (possibly empty).
inline bool Given(u8 k) { return Cmd().v_NumberOfParam > k; }
// Parameter k is on the line and not empty.
inline bool Has(u8 k) { return Given(k) && Param(k).v_ParamLength != 0; }
inline bool Quoted(u8 k) { return Given(k) && Param(k).v_ParamType == ATP_PARAM_STRING; }
inline bool Is(const char* pp_Name) { return std::strcmp(Cmd().a_Command, pp_Name) == 0; }
// Parameter k as a decimal number of at most vp_Digits digits; false when
// absent or anything else.
inline bool Digits(u8 k, u8 vp_Digits, u32* pp_Value) {
  *pp_Value = 0;
  if (!Has(k) || Param(k).v_ParamLength > vp_Digits) return false;
  for (u8 i = 0; i < Param(k).v_ParamLength; ++i) {
    const u8 c = static_cast<u8>(Param(k).p_Param[i]);
    if (!atp4_103IsDigit(c)) return false;
    *pp_Value = *pp_Value * 10 + (c - '0');
  }
  return true;
}

// Text parameter k with its NUL into a field; empty when absent; false
// (nothing copied) when it does not fit: a cut path or name would name
// another file.
template <size_t N>
bool Take(u8 k, u8 (&ra_Field)[N]) {
  std::memset(ra_Field, 0, N);
  if (!Has(k)) return true;
  if (Param(k).v_ParamLength >= N) return false;
  std::memcpy(ra_Field, Param(k).p_Param, Param(k).v_ParamLength);
  return true;
}
template <size_t N>
bool Take(u8 k, char (&ra_Field)[N]) {
  return Take(k, reinterpret_cast<u8(&)[N]>(ra_Field));
}

}  // namespace atpparam
