// Set and execute handlers of the V.25ter settings (E, Q, V, X, &C, &D,
// flow control, S-registers), the stored profiles (Z, &F, &W, &V), the
// identification commands, +CMEE, +CSCS, +CREG; the ignored commands; and
// the answer of the handlers not built yet.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "din7idle.h"
#include "hfda.h"
#include "spc.h"

// Handles AT commands that change, store or print modem settings and identity texts. Handlers take
// their arguments from the shared current-command record through Has, Param and Value, and hand
// back a result code. Settings go into bit fields and S-register blocks of the RAM image, and
// flow-control changes are also sent to the MIS process. Stored profiles are one big-endian word
// followed by the S-register bytes, a layout that Z, &W and &V must agree on. Text replies are
// built in a_atp_Result and sent before the handler returns. The S register chosen last stays in
// v_atp_SCurrentRegister between commands.
u8 v_atp_SCurrentRegister;
const char* const a_atp_CharSet[ATP_NB_CHARSETS] = {"GSM"};

namespace {

const t_atp_ParamList& Param(u8 k) { return s_atp_CurrentCommandInfo.a_ParamList[k]; }
// The count is tested first, so the list is not read past its filled entries. An entry of length 0
// counts as absent, which lets a handler leave one field alone while setting another.
bool Has(u8 k) { return s_atp_CurrentCommandInfo.v_NumberOfParam > k && Param(k).v_ParamLength != 0; }

// A decimal parameter (absent: 0); false when it is not one or exceeds vp_Max.
bool Value(u8 k, u32 vp_Max, u32* pp_Value) {
  *pp_Value = 0;
  if (!Has(k)) return true;
  const char* p = Param(k).p_Param;
  // Six digits give at most 999999, so the u32 sum below cannot overflow before the range test.
  if (Param(k).v_ParamLength > 6) return false;
  for (u8 i = 0; i < Param(k).v_ParamLength && p[i] != 0; ++i) {
    if (!atp4_103IsDigit(static_cast<u8>(p[i]))) return false;
    *pp_Value = *pp_Value * 10 + static_cast<u32>(p[i] - '0');
  }
  return *pp_Value <= vp_Max;
}

// The value is checked before anything is written, so a refused command leaves the field as it
// was. An absent parameter writes 0, because Value reports it as 0. vp_Max can be tighter than the
// field width: X has 3 bits but stops at 4.
u8 SetProfileField(u8 vp_Shift, u8 vp_Bits, u32 vp_Max) {
  u32 v;
  if (!Value(0, vp_Max, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_PROFILE, vp_Shift, vp_Bits, v);
  return ATP_OK;
}

// An answer framed by S3 S4, sent at once.
u8 Answer(const char* pp_Text) {
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  const size_t vl_Len = std::strlen(pp_Text);
  // Five bytes beyond the text are kept free for framing. A text that does not fit is refused, not
  // cut.
  if (vl_Len + 5 > ATP_RESULT_SIZE) return ATP_ERROR;
  std::memcpy(a_atp_Result + n, pp_Text, vl_Len);
  return atp3_231CrlfSendString(static_cast<u16>(n + vl_Len));
}

void SendFlowControl(u8 vp_Value) {
  t_mis_StatusReq sl_Req{};
  sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  sl_Req.v_StatusSelect = ATP_MIS_SELECT_FLOW_CONTROL;
  sl_Req.v_StatusValue = vp_Value;
  atp_Out(PROCESS_MIS, MOBI_MIS_STATUS_REQ, sl_Req);
}

// The S-register blocks in profile order: S0, S1, S3, S4, S5, S7, S8, S10.
void ReadSRegisters(u8* pp_Out) {
  // k is the position in the profile, not the register number: the byte for S10 sits at index
  // ATP_S10.
  for (u8 k = 0; k < ATP_NB_SREG; ++k) pp_Out[k] = atp_SReg(k);
}

// Profile word: the active fields of block 0x110d (bits 31-15); the spare
// bits are written 0.
constexpr u32 k_ProfileMask = 0xFFFF8000u;

}  // namespace

// Turns the digits after the first character into a register number, or 0xFF when they are no
// number below 100. "S10" gives 1, then 10; "S100" reaches 100 and fails the last test. A bare "S"
// gives 0, so the caller must test for that case itself.
u8 atp5_SRegisterOfName(const char* pp_Name) {
  u32 v = 0;
  for (const char* p = pp_Name + 1; *p != 0; ++p) {
    if (!atp4_103IsDigit(static_cast<u8>(*p)) || v >= 100) return 0xFF;
    v = v * 10 + static_cast<u32>(*p - '0');
  }
  return v < 100 ? static_cast<u8>(v) : 0xFF;
}

u8 atp5_109SetIfBoolean(u8 vp_Shift) { return SetProfileField(vp_Shift, 1, 1); }

u8 atp5_3ECommand() { return atp5_109SetIfBoolean(ATP_BIT_ECHO); }
u8 atp5_12QCommand() { return atp5_109SetIfBoolean(ATP_BIT_QUIET); }
u8 atp5_11VCommand() { return atp5_109SetIfBoolean(ATP_BIT_VERBOSE); }
u8 atp5_14XCommand() { return SetProfileField(ATP_SHIFT_X, 3, 4); }
u8 atp5_17zCCommand() { return SetProfileField(ATP_BIT_DCD, 1, 1); }
u8 atp5_18zDCommand() { return SetProfileField(ATP_SHIFT_DTR, 2, 2); }

u8 atp5_43zKCommand() {
  u32 v;
  // Only 0 and 4 pass. &K4 sets both direction fields to 1 and the flow field to 4; &K0, or &K
  // alone, clears all three.
  if (!Value(0, 4, &v) || (v != 0 && v != 4)) return ATP_ERROR;
  const bool vl_Hardware = v == 4;
  atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DCE_BY_DTE, 2, vl_Hardware ? 1 : 0);
  atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTE_BY_DCE, 2, vl_Hardware ? 1 : 0);
  atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_FLOW, 3, v);
  atp1_171SaveSettings();
  SendFlowControl(vl_Hardware ? ATP_FLOW_HARDWARE : ATP_FLOW_NONE);
  return ATP_OK;
}

u8 atp5_41SetIFCParameter() {
  u32 a, b;
  // Both parameters are checked before either is stored, so a bad second one cannot leave half a
  // change behind.
  if (!Value(0, 1, &a) || !Value(1, 1, &b)) return ATP_ERROR;
  if (Has(0)) {
    atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DCE_BY_DTE, 2, a);
    // Keeps the field that &K writes in step with +IFC: 1 becomes 4 and 0 stays 0. Only the first
    // parameter drives it, and only that one triggers the message to MIS.
    atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_FLOW, 3, a != 0 ? 4 : 0);
  }
  if (Has(1)) atp_SetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTE_BY_DCE, 2, b);
  atp1_171SaveSettings();
  if (Has(0)) SendFlowControl(a != 0 ? ATP_FLOW_HARDWARE : ATP_FLOW_NONE);
  return ATP_OK;
}

u8 atp5_40SetICFParameter() {
  for (u8 k = 0; k < s_atp_CurrentCommandInfo.v_NumberOfParam && k < 2; ++k) {
    u32 v;
    // A parameter that is present must be exactly 3; an absent one is accepted. Nothing is stored.
    if (Has(k) && (!Value(k, 3, &v) || v != 3)) return ATP_ERROR;
  }
  return ATP_OK;
}

u8 atp5_6SetIPRParameter() {
  u32 v;
  if (!Value(0, 19200, &v)) return ATP_ERROR;
  // The rate is only checked against the list; no setting changes. An absent parameter reads as 0
  // and passes.
  return (v == 0 || v == 2400 || v == 4800 || v == 9600 || v == 19200) ? ATP_OK : ATP_ERROR;
}

u8 atp5_56WCommand() {
  u32 v;
  return Value(0, 0, &v) ? ATP_OK : ATP_ERROR;
}

u8 atp5_19SetSParameter() {
  const char* pl_Name = s_atp_CurrentCommandInfo.a_Command;
  // A bare S keeps the register chosen by an earlier command. The choice is stored before the
  // value is checked, so it holds even if this command then fails. A bad name stores 0xFF, which
  // ends in the default case.
  if (pl_Name[1] != 0) v_atp_SCurrentRegister = atp5_SRegisterOfName(pl_Name);
  u32 v;
  // Here a missing value is an error, unlike in the other setters, where it means 0.
  if (!Has(0) || !Value(0, 255, &v)) return ATP_ERROR;
  u8 vl_Index;
  switch (v_atp_SCurrentRegister) {
    case 0: vl_Index = ATP_S0; break;
    case 8: vl_Index = ATP_S8; break;
    // S2 to S5 are fixed: writing the value they already stand for succeeds without storing
    // anything, and any other value is refused.
    case 2: return v == 43 ? ATP_OK : ATP_ERROR;
    case 3: return v == 13 ? ATP_OK : ATP_ERROR;
    case 4: return v == 10 ? ATP_OK : ATP_ERROR;
    case 5: return v == 8 ? ATP_OK : ATP_ERROR;
    case 7:
      if (v < 1) return ATP_ERROR;
      vl_Index = ATP_S7;
      break;
    case 10:
      if (v < 1 || v > 254) return ATP_ERROR;
      vl_Index = ATP_S10;
      break;
    default:
      return ATP_ERROR;
  }
  atp_SetSReg(vl_Index, static_cast<u8>(v));
  return ATP_OK;
}

// ---- Profiles ---------------------------------------------------------------------------

u8 atp5_15ZCommand() {
  if (gv_atp_SIMCheckFlag != 0) {
    v_atp_AddInfo = 10;
    // The result goes out here, so the return code tells the caller that no final result is left
    // to send.
    atp1_102SendResult(ATP_ERROR, ATP_ERR_CME);
    return ATP_NO_FINAL_RESULT;
  }
  u32 v;
  if (!Value(0, 1, &v)) return ATP_ERROR;
  // An active call is released first.
  if ((v_atp_CurrentCallStatus & 0x02) != 0) {
    t_spc_AppiDisconnectReq sl_Req{};
    sl_Req.v_CallId = 0;
    // The lowest set bit picks the call, and ids count from 1: status 0x04 has bit 2 set and gives
    // id 3. With no bit set the id stays 0.
    for (u8 k = 0; k < 8; ++k)
      if ((v_atp_CallIdStatus & (1u << k)) != 0) {
        sl_Req.v_CallId = static_cast<u8>(k + 1);
        break;
      }
    sl_Req.v_DisconnectType = 16;
    atp_Out(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ, sl_Req);
  }
  const u8* p = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(ATP_BLOCK_PROFILE0 + v));
  if (p == nullptr) return ATP_ERROR;
  u8 al_Profile[ATP_PROFILE_SIZE];
  // Works on a local copy, so the block reads and saves that follow cannot disturb the bytes being
  // restored.
  std::memcpy(al_Profile, p, sizeof al_Profile);
  u8* pl_Active = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE);
  if (pl_Active == nullptr) return ATP_ERROR;
  // Bits 31-15 come from the stored profile; the low 15 bits keep their active value, since a
  // profile does not hold them.
  const u32 vl_Word = (rtk_GetBe32(pl_Active) & ~k_ProfileMask) | (rtk_GetBe32(al_Profile) & k_ProfileMask);
  u8 al_Word[4];
  rtk_PutBe32(al_Word, vl_Word);
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_PROFILE, al_Word);
  for (u8 k = 0; k < ATP_NB_SREG; ++k)
    hfd2_31SaveBlockNameInRamImage(static_cast<u16>(ATP_BLOCK_S0 + k), &al_Profile[4 + k]);
  atp1_170SendConfig();
  return ATP_OK;
}

u8 atp5_16zFCommand() {
  u32 v;
  if (!Value(0, 0, &v)) return ATP_ERROR;
  atp1_101SetDefaultRegistersValue(false);
  return ATP_OK;
}

u8 atp5_35zWCommand() {
  u32 v;
  if (!Value(0, 1, &v)) return ATP_ERROR;
  const u8* pl_Active = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE);
  if (pl_Active == nullptr) return ATP_ERROR;
  atp1_171SaveSettings();
  u8 al_Profile[ATP_PROFILE_SIZE];
  rtk_PutBe32(al_Profile, rtk_GetBe32(pl_Active) & k_ProfileMask);
  ReadSRegisters(al_Profile + 4);
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(ATP_BLOCK_PROFILE0 + v), al_Profile);
  return ATP_OK;
}

namespace {

// One group of &V: title, settings line, S-register line; sent at once.
void ShowProfile(const char* pp_Title, const u8* pp_Profile) {
  const u32 w = rtk_GetBe32(pp_Profile);
  // Shifts the field down and masks it to its width: 3 bits use the mask 7.
  const auto F = [w](u8 vp_Shift, u8 vp_Bits) { return static_cast<unsigned>((w >> vp_Shift) & ((1u << vp_Bits) - 1)); };
  char al_Text[200];
  const int n = std::snprintf(
      al_Text, sizeof al_Text,
      "%s%s\r\nE%u Q%u V%u X%u &C%u &D%u &K%u +FCLASS:%u\r\n"
      "S00:%03u S03:%03u S04:%03u S05:%03u S07:%03u S08:%03u S10:%03u\r\n",
      atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_VERBOSE, 1) != 0 ? "\r\n" : "", pp_Title, F(ATP_BIT_ECHO, 1),
      F(ATP_BIT_QUIET, 1), F(ATP_BIT_VERBOSE, 1), F(ATP_SHIFT_X, 3), F(ATP_BIT_DCD, 1), F(ATP_SHIFT_DTR, 2),
      F(ATP_SHIFT_FLOW, 3), F(ATP_SHIFT_FCLASS, 1), pp_Profile[4 + ATP_S0], pp_Profile[4 + ATP_S3],
      pp_Profile[4 + ATP_S4], pp_Profile[4 + ATP_S5], pp_Profile[4 + ATP_S7], pp_Profile[4 + ATP_S8],
      pp_Profile[4 + ATP_S10]);
  // snprintf returns the length the full text would need, so the count is held to the 199
  // characters really in the buffer; a negative result becomes 0.
  const u16 vl_Length = static_cast<u16>(n < 0 ? 0 : n < static_cast<int>(sizeof al_Text) ? n : sizeof al_Text - 1);
  std::memcpy(a_atp_Result, al_Text, vl_Length);
  atp3_200SendDataReq(vl_Length);
}

}  // namespace

u8 atp5_34zVCommand() {
  u32 v;
  if (!Value(0, 0, &v)) return ATP_ERROR;
  const u8* pl_Active = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE);
  const u8* pl_P0 = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE0);
  const u8* pl_P1 = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PROFILE0 + 1);
  // All three blocks are checked before the first group is sent, so an error cannot follow a
  // partial listing.
  if (pl_Active == nullptr || pl_P0 == nullptr || pl_P1 == nullptr) return ATP_ERROR;
  u8 al_Active[ATP_PROFILE_SIZE];
  std::memcpy(al_Active, pl_Active, 4);
  // Builds the active settings in the stored layout so that ShowProfile can print all three alike.
  ReadSRegisters(al_Active + 4);
  ShowProfile("ACTIVE PROFILE:", al_Active);
  ShowProfile("STORED PROFILE 0:", pl_P0);
  ShowProfile("STORED PROFILE 1:", pl_P1);
  return ATP_OK;
}

// ---- Identification ------------------------------------------------------------------------

u8 atp5_39ICommand() {
  u32 v;
  if (!Value(0, 9, &v)) return ATP_ERROR;
  char al_Text[80];
  switch (v) {
    case 0:
      return Answer(GetATModelID());
    case 1: {
      const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_PRODUCTION);
      if (p == nullptr) return ATP_ERROR;
      std::snprintf(al_Text, sizeof al_Text, "0x%x", static_cast<unsigned>(rtk_GetBe32(p)));
      return Answer(al_Text);
    }
    case 3:
      std::snprintf(al_Text, sizeof al_Text, "%08X", static_cast<unsigned>(GetSoftwareVersion()));
      // Drops the last two of the eight hex digits: 0x01020304 prints as 010203.
      al_Text[6] = 0;
      return Answer(al_Text);
    case 4:
      std::snprintf(al_Text, sizeof al_Text, "%s %s", GetManufacturerId(), GetTcdNumber());
      return Answer(al_Text);
    case 5:
      return Answer(GetManufacturerId());
    case 9: {
      const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_IDENTITY);
      if (p == nullptr) return ATP_ERROR;
      p += 8;
      std::snprintf(al_Text, sizeof al_Text, "%.2x%.2x%.2x %.2x %.2x%.2x%.2x 0", p[0], p[1], p[2], p[3], p[4], p[5],
                    p[6]);
      return Answer(al_Text);
    }
    default:
      // The unlisted numbers 2, 6, 7 and 8 succeed without any text.
      return ATP_OK;
  }
}

u8 atp5_67GCAPCommand() { return Answer("+GCAP:+FCLASS,+CGSM"); }
u8 atp5_30CGMICommand() { return Answer(GetManufacturerId()); }
u8 atp5_31CGMMCommand() {
  atp5_SendKvrplSync();
  return Answer(GetATModelID());
}
u8 atp5_32CGMRCommand() { return Answer(GetBuildSoftwareVersion()); }

// The IMEI as PC programs take it: the 14 digits of the identity and the
// check digit (the over-the-air spare 0 of I9 is no check digit).
u8 atp5_33CGSNCommand() {
  t_hee_Imei sl_Imei{};
  hee2_01ImeiReturn(&sl_Imei);
  const u8 al_Bytes[7] = {sl_Imei.v_hee_Tac[0], sl_Imei.v_hee_Tac[1], sl_Imei.v_hee_Tac[2], sl_Imei.v_hee_Fac,
                          sl_Imei.v_hee_Snr[0], sl_Imei.v_hee_Snr[1], sl_Imei.v_hee_Snr[2]};
  char al_Text[16];
  u32 vl_Sum = 0;
  for (u8 k = 0; k < 14; ++k) {
    // Two digits per byte, high half first: byte 0x49 gives 4, then 9.
    const u8 d = static_cast<u8>((k % 2 == 0 ? al_Bytes[k / 2] >> 4 : al_Bytes[k / 2]) & 0x0F);
    if (d > 9) return ATP_ERROR;  // no IMEI written
    al_Text[k] = static_cast<char>('0' + d);
    const u8 w = k % 2 != 0 ? static_cast<u8>(2 * d) : d;
    // Luhn sum: every second digit is doubled, and a two-digit product loses 9, so 7 gives 14 and
    // counts as 5.
    vl_Sum += w > 9 ? w - 9u : w;
  }
  // Digits 49015420323751 sum to 52 and give check digit 8. The outer remainder turns 10 into 0
  // when the sum already ends in 0.
  al_Text[14] = static_cast<char>('0' + (10 - vl_Sum % 10) % 10);
  al_Text[15] = 0;
  return Answer(al_Text);
}

// ---- Other settings -----------------------------------------------------------------------

u8 atp5_27SetCMEEParameter() {
  u32 v;
  if (!Value(0, 2, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, v);
  return ATP_OK;
}

u8 atp5_48SetCSCSParameter() {
  if (!Has(0)) return ATP_OK;
  // The name must match exactly, in length and in case. Its index 0 in the table is what gets
  // stored.
  if (Param(0).v_ParamLength != 3 || std::strncmp(Param(0).p_Param, a_atp_CharSet[0], 3) != 0) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2, 0);
  return ATP_OK;
}

u8 atp5_36SetCREGParameter() {
  u32 v;
  if (!Value(0, 2, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CREG, 2, v);
  return ATP_OK;
}

u8 atp5_99IgnoredCommand() { return ATP_OK; }

// Unlike the setters, which return a bare ATP_ERROR, this also leaves an error class and number in
// shared variables.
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
