// The phonebook application until it is built: an empty phonebook, no
// call log, and names decoded to UTF-8 (GSM names kept as they are).
#include <cstring>

#include "phonebook.h"
#include "spvneti.h"

u16 SMPBTotalRecord;

void dir_CallLogDelete() {}

void DecodeSimData(char* pp_Name, u8 vp_Alphabet) {
  if (vp_Alphabet != 2) return;
  const u8* p = reinterpret_cast<const u8*>(pp_Name);
  // Application forms: 0x80 count pairs; 0x81 count base chars; 0x82
  // count base(2) chars.
  u16 c[64];
  u8 n = p[1] > 48 ? 48 : p[1];
  if (p[0] == 0x80) {
    n = n > 24 ? 24 : n;
    for (u8 i = 0; i < n; ++i) c[i] = static_cast<u16>(p[2 + 2 * i] << 8 | p[3 + 2 * i]);
  } else if (p[0] == 0x81 || p[0] == 0x82) {
    const u16 base = p[0] == 0x81 ? static_cast<u16>(p[2] << 7) : static_cast<u16>(p[2] << 8 | p[3]);
    const u8* d = p + (p[0] == 0x81 ? 3 : 4);
    for (u8 i = 0; i < n; ++i) c[i] = d[i] < 0x80 ? d[i] : static_cast<u16>(base + (d[i] & 0x7F));
  } else {
    n = 0;
  }
  char* o = pp_Name;
  for (u8 i = 0; i < n && c[i] != 0xFFFF; ++i) {
    if (c[i] < 0x80) {
      *o++ = static_cast<char>(c[i]);
    } else if (c[i] < 0x800) {
      *o++ = static_cast<char>(0xC0 | c[i] >> 6);
      *o++ = static_cast<char>(0x80 | (c[i] & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | c[i] >> 12);
      *o++ = static_cast<char>(0x80 | (c[i] >> 6 & 0x3F));
      *o++ = static_cast<char>(0x80 | (c[i] & 0x3F));
    }
  }
  *o = 0;
}
u8 CreateNewForStroke, StrokeORPinyin, PowerOnInitForStroke;
void dir1_21SendSlaveFdnInfoCnf() {}
u8 gv_VmsConnectWithLineInfo;
u8 gv_PBCallSIM, gv_PBCallPHONE, gv_PBCallSPEED, gv_PBCallCL, gv_PBCallCR, gv_PBCallSDN, gv_VMSCall;
char ga_DirReadLndNb[42];
u8 gv_DirFromNewCall;

namespace {
struct t_CmpLength {
  u16 v_Mcc;
  u8 v_Length;
};
constexpr t_CmpLength k_CmpLengths[] = {
    {219, 7}, {216, 7}, {274, 7}, {247, 7}, {415, 7}, {617, 7}, {422, 7}, {427, 7}, {250, 7},
    {424, 7}, {255, 7}, {259, 7}, {262, 10}, {404, 10}, {454, 8}, {466, 9}, {460, 11},
};
constexpr u8 k_DefaultCmpLength = 11;
}  // namespace

u8 dir2_GetNumberCmpLength() {
  // The visited MCC in the SIM's swapped-digit form: digit 1 in bits 8-11,
  // digit 2 in bits 12-15, digit 3 in bits 0-3.
  const u16 v = spn1_141GetVisitedMcc();
  const u16 vl_Mcc = static_cast<u16>(((v >> 8) & 0xF) * 100 + ((v >> 12) & 0xF) * 10 + (v & 0xF));
  for (const t_CmpLength& e : k_CmpLengths)
    if (e.v_Mcc == vl_Mcc) return e.v_Length;
  return k_DefaultCmpLength;
}
