// The GPRS common library until it is built: the last serving cell is kept
// in RAM only, the SIM mode is not recorded: no mode bit is ever set; no
// routing-area update is owed at switch-off; the
// capability elements are fixed ones of a GPRS class B handset on GSM 900
// and DCS 1800 (multislot class 10), and the frame traces are on; the CSN.1
// bit reader and writer are complete.
#include <cstring>

#include "lint.h"

namespace {
u16 gv_lint_LastServingCell = 0xFFFF;
constexpr u8 LINT_SPARE = 0x2B;
}  // namespace

void lint02_04SetLastServingCell(u16 vp_Arfcn) { gv_lint_LastServingCell = vp_Arfcn; }
u16 lint02_05ReadLastServingCell() { return gv_lint_LastServingCell; }
void lint04_01SetSimMode(u8) {}
bool lint04_02IsSimMode(u8) { return false; }
bool lint02_06ReadRauAtSwitchOff() { return false; }

u32 lint03_01Get1to32Bits(const u8* pp_Data, u32* pp_Offset, u32 vp_NbOfBits) {
  u32 vl_Value = 0;
  u32 vl_Pos = *pp_Offset;
  for (u32 i = 0; i < vp_NbOfBits; ++i, ++vl_Pos) {
    vl_Value = vl_Value << 1 | ((pp_Data[vl_Pos >> 3] >> (7 - (vl_Pos & 7))) & 1u);
  }
  *pp_Offset = vl_Pos;
  return vl_Value;
}

bool lint03_02InterperateLHvalue(const u8* pp_Data, u32* pp_Offset) {
  const u32 vl_Pos = (*pp_Offset)++;
  const u8 vl_Shift = static_cast<u8>(7 - (vl_Pos & 7));
  return ((pp_Data[vl_Pos >> 3] >> vl_Shift) & 1u) != ((LINT_SPARE >> vl_Shift) & 1u);
}

s32 lint03_04Put1to32Bits(u8* pp_Buf, s32 vp_BitPos, u32 vp_Value, u32 vp_NbOfBits, u32 vp_BufSize) {
  if (vp_BitPos < 0 || vp_NbOfBits == 0 || vp_NbOfBits > 32 ||
      static_cast<u64>(vp_BitPos) + vp_NbOfBits > static_cast<u64>(vp_BufSize) * 8) {
    return -1;
  }
  u32 vl_Pos = static_cast<u32>(vp_BitPos);
  const u32 vl_FirstOctet = vl_Pos >> 3;
  for (u32 i = vp_NbOfBits; i-- > 0; ++vl_Pos) {
    const u32 vl_Octet = vl_Pos >> 3;
    const u8 vl_Mask = static_cast<u8>(0x80u >> (vl_Pos & 7));
    if (vl_Octet != vl_FirstOctet && (vl_Pos & 7) == 0) pp_Buf[vl_Octet] = 0;
    if ((vp_Value >> i) & 1u) pp_Buf[vl_Octet] = static_cast<u8>(pp_Buf[vl_Octet] | vl_Mask);
  }
  return static_cast<s32>(vl_Pos);
}

void lint03_05PadRemainingBits(s32 vp_BitPos, u8* pp_Buf, u32 vp_BufSize) {
  if (vp_BitPos < 0) return;
  u32 vl_Octet = static_cast<u32>(vp_BitPos) >> 3;
  const u8 vl_Used = static_cast<u8>(vp_BitPos & 7);
  if (vl_Octet >= vp_BufSize) return;
  if (vl_Used != 0) {
    const u8 vl_Low = static_cast<u8>(0xFFu >> vl_Used);
    pp_Buf[vl_Octet] = static_cast<u8>((pp_Buf[vl_Octet] & ~vl_Low) | (LINT_SPARE & vl_Low));
    ++vl_Octet;
  }
  for (; vl_Octet < vp_BufSize; ++vl_Octet) pp_Buf[vl_Octet] = LINT_SPARE;
}
namespace {
void Fill(u8* pp_Value, u8* pp_Length, const u8* pp_Octets, u8 vp_Count) {
  std::memcpy(pp_Value, pp_Octets, vp_Count);
  *pp_Length = vp_Count;
}
}  // namespace

// Network capability: GEA/1, SMS over GPRS and over dedicated channels.
void lint01_01MsNeCapa(u8* pp_Value, u8* pp_Length, void*) {
  static const u8 k[] = {0xE4, 0x00};
  Fill(pp_Value, pp_Length, k, sizeof k);
}
// Radio access capability: E-GSM 900 (power class 4, GPRS multislot class
// 10) and DCS 1800 (power class 1).
void lint01_02MsRaCapa(u8* pp_Value, u8* pp_Length, void*) {
  static const u8 k[] = {0x12, 0x51, 0x15, 0x44, 0xC4, 0x94, 0x00};
  Fill(pp_Value, pp_Length, k, sizeof k);
}
// DRX: split paging cycle 0x0A, split on CCCH, non-DRX timer 0.
void lint01_03MsDRXParameter(u8* pp_Value, u8* pp_Length, void*) {
  static const u8 k[] = {0x0A, 0x08};
  Fill(pp_Value, pp_Length, k, sizeof k);
}
bool lint01_04Trace() { return true; }
