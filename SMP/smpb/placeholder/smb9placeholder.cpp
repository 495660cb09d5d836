// The phone-memory store until it is built: its name key and an empty
// name-order table.
#include "smpb.h"

u16 a_smb_SMPBIT[SMPB_TABLE_ROWS];

u8 smb2_24ComputeChecksum(const u8* pp_NameBuffer, u8* pp_CheckSum) {
  const u8 vl_Count = pp_NameBuffer[1] > SMPB_KEY_SIZE / 2 ? SMPB_KEY_SIZE / 2 : pp_NameBuffer[1];
  u8 n = 0;
  for (; n < vl_Count; ++n) {
    u8 hi = pp_NameBuffer[2 + 2 * n], lo = pp_NameBuffer[3 + 2 * n];
    if ((hi == 0 && lo == 0) || (hi == 0xFF && lo == 0xFF)) break;
    if (hi == 0 && lo >= 'a' && lo <= 'z') lo = static_cast<u8>(lo - 'a' + 'A');
    pp_CheckSum[2 * n] = hi;
    pp_CheckSum[2 * n + 1] = lo;
  }
  const u8 vl_Fill = n == 0 ? 0xFF : 0;
  for (u8 i = static_cast<u8>(2 * n); i < SMPB_KEY_SIZE; ++i) pp_CheckSum[i] = vl_Fill;
  return n;
}
