// The settings and identification handlers that the interpreter's own
// result and line handling depends on: E, Q, V, X, &C, &D, the S-registers,
// +CMEE, +CREG, +CGMI; the ignored commands; and the answer of the
// handlers not built yet.
#include <cstring>

#include "atp9int.h"
#include "din7idle.h"

namespace {

const t_atp_ParamList& Param(u8 k) { return s_atp_CurrentCommandInfo.a_ParamList[k]; }
bool Has(u8 k) { return s_atp_CurrentCommandInfo.v_NumberOfParam > k && Param(k).v_ParamLength != 0; }

// A decimal parameter; false when it is not one or exceeds vp_Max.
bool Value(u8 k, u32 vp_Max, u32* pp_Value) {
  *pp_Value = 0;
  if (!Has(k)) return true;
  const char* p = Param(k).p_Param;
  if (Param(k).v_ParamLength > 5) return false;
  for (; *p != 0; ++p) {
    if (!atp4_103IsDigit(static_cast<u8>(*p))) return false;
    *pp_Value = *pp_Value * 10 + static_cast<u32>(*p - '0');
  }
  return *pp_Value <= vp_Max;
}

u8 SetProfileField(u8 vp_Shift, u8 vp_Bits, u32 vp_Max) {
  u32 v;
  if (!Value(0, vp_Max, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_PROFILE, vp_Shift, vp_Bits, v);
  return ATP_OK;
}

// An answer framed by S3 S4, sent at once.
void Answer(const char* pp_Text) {
  u16 n = 0;
  a_atp_Result[n++] = static_cast<char>(atp_S3());
  a_atp_Result[n++] = static_cast<char>(atp_S4());
  const size_t vl_Len = std::strlen(pp_Text);
  std::memcpy(a_atp_Result + n, pp_Text, vl_Len);
  n = static_cast<u16>(n + vl_Len);
  a_atp_Result[n++] = static_cast<char>(atp_S3());
  a_atp_Result[n++] = static_cast<char>(atp_S4());
  atp3_200SendDataReq(n);
}

// S-register number of the command name, remembered for the bare "S".
u8 v_SRegister;
constexpr u8 k_NoRegister = 0xFF;

u8 SIndex(u8 vp_Register) {
  switch (vp_Register) {
    case 0: return ATP_S0;
    case 1: return ATP_S1;
    case 3: return ATP_S3;
    case 4: return ATP_S4;
    case 5: return ATP_S5;
    case 7: return ATP_S7;
    case 8: return ATP_S8;
    case 10: return ATP_S10;
    default: return k_NoRegister;
  }
}

u8 Register() {
  const char* pl_Name = s_atp_CurrentCommandInfo.a_Command;
  if (pl_Name[0] == 'S' && pl_Name[1] != 0) {
    u32 v = 0;
    for (const char* p = pl_Name + 1; *p != 0 && v < 100; ++p) v = v * 10 + static_cast<u32>(*p - '0');
    v_SRegister = v < 100 ? static_cast<u8>(v) : k_NoRegister;
  }
  return v_SRegister;
}

}  // namespace

u8 atp5_3ECommand() { return SetProfileField(ATP_BIT_ECHO, 1, 1); }
u8 atp5_12QCommand() { return SetProfileField(ATP_BIT_QUIET, 1, 1); }
u8 atp5_11VCommand() { return SetProfileField(ATP_BIT_VERBOSE, 1, 1); }
u8 atp5_14XCommand() { return SetProfileField(ATP_SHIFT_X, 3, 4); }
u8 atp5_17zCCommand() { return SetProfileField(ATP_BIT_DCD, 1, 1); }
u8 atp5_18zDCommand() { return SetProfileField(ATP_SHIFT_DTR, 2, 2); }

u8 atp5_19SetSParameter() {
  const u8 vl_Register = Register();
  u32 v;
  if (!Has(0) || !Value(0, 255, &v)) return ATP_ERROR;
  switch (vl_Register) {
    case 0:
    case 8:
      break;
    case 2: return v == 43 ? ATP_OK : ATP_ERROR;
    case 3: return v == 13 ? ATP_OK : ATP_ERROR;
    case 4: return v == 10 ? ATP_OK : ATP_ERROR;
    case 5: return v == 8 ? ATP_OK : ATP_ERROR;
    case 7:
      if (v < 1) return ATP_ERROR;
      break;
    case 10:
      if (v < 1 || v > 254) return ATP_ERROR;
      break;
    default:
      return ATP_ERROR;
  }
  atp_SetSReg(SIndex(vl_Register), static_cast<u8>(v));
  return ATP_OK;
}

u8 atp3_12SReadCmd() {
  const u8 vl_Register = Register();
  const u8 vl_Index = vl_Register == 2 ? k_NoRegister : SIndex(vl_Register);
  if (vl_Index == k_NoRegister && vl_Register != 2) return ATP_ERROR;
  const u8 v = vl_Register == 2 ? 43 : atp_SReg(vl_Index);
  const char al_Text[4] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                           static_cast<char>('0' + v % 10), 0};
  Answer(al_Text);
  return ATP_OK;
}

u8 atp5_27SetCMEEParameter() {
  u32 v;
  if (!Value(0, 2, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, v);
  return ATP_OK;
}
u8 atp3_25CMEETestCmd() {
  Answer("+CMEE: (0-2)");
  return ATP_OK;
}
u8 atp3_26CMEEReadCmd() {
  char al_Text[] = "+CMEE: 0";
  al_Text[7] = static_cast<char>('0' + atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2));
  Answer(al_Text);
  return ATP_OK;
}

u8 atp5_36SetCREGParameter() {
  u32 v;
  if (!Value(0, 2, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CREG, 2, v);
  return ATP_OK;
}

u8 atp5_30CGMICommand() {
  if (s_atp_CurrentCommandInfo.v_CommandType != ATP_KIND_SET) return ATP_OK;
  Answer(GetManufacturerId());
  return ATP_OK;
}

u8 atp5_99IgnoredCommand() { return ATP_OK; }

u8 atp9_NotLanded() {
  v_atp_ErrorType = ATP_ERR_CME;
  v_atp_AddInfo = 4;
  return ATP_ERROR;
}

u8 atp9_SmsTextNotLanded(const char*, u16) {
  v_atp_ErrorType = ATP_ERR_CMS;
  v_atp_AddInfo = 500;
  return ATP_RET_SENT;
}
