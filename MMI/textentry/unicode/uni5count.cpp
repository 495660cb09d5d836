// Remaining characters of a field.
#include "uni0int.h"

namespace {

// Works out how many more characters fit in a field of MaxByte bytes, given the text already in
// it. Text with GSM codes throughout is measured in septets, other text mostly by the size of the
// UCS2 form it would take. A negative result tells how far the text is over the limit.
s16 uni_Remain(const ucs2* StrIn, u16 Inlength, u16 MaxByte, u8 mode, bool vp_Quorv) {
  const s32 n = Inlength;
  const s32 m = MaxByte;
  u32 k = 0;
  s32 r = 0;
  switch (mode) {
    case UI_REMAIN_ALPHAID: {
      if (uni_CountSeptets(StrIn, Inlength, false, &k)) {
        r = m - static_cast<s32>(k);
        break;
      }
      ucs2 vl_Page = 0;
      switch (UI_FindUCS2Mode(StrIn, Inlength, &vl_Page)) {
        case UCS2MODE_NOCOMPRESS:
          // The header is two bytes with a count byte, otherwise one: for m = 21 and n = 5 this
          // leaves 4 or 5 characters.
          r = vp_Quorv ? (m - (2 * n + 2)) / 2 : (m - (2 * n + 1)) / 2;
          break;
        case UCS2MODE_COMPRESS81:
          r = m - (n + 3);
          break;
        case UCS2MODE_COMPRESS82:
          r = m - (n + 4);
          break;
        default:
          r = 0;
          break;
      }
      break;
    }
    case UI_REMAIN_SMS:
      // Septets are packed here, so the sum is in bits: 140 bytes holding 10 septets leave (1120 -
      // 70) / 7 = 150.
      r = uni_CountSeptets(StrIn, Inlength, false, &k) ? (8 * m - 7 * static_cast<s32>(k)) / 7 : (m - 2 * n) / 2;
      break;
    case UI_REMAIN_GSM:
      if (vp_Quorv) {
        r = uni_CountSeptets(StrIn, Inlength, false, &k) ? m - static_cast<s32>(k) : 0;
      } else {
        // The result can be ignored, as counting with escapes does not fail.
        uni_CountSeptets(StrIn, Inlength, true, &k);
        r = m - static_cast<s32>(k);
      }
      break;
    default:
      r = (m - 2 * n) / 2;
      break;
  }
  // Needed because 65535 bytes give up to 74897 septets, beyond the range of s16.
  return static_cast<s16>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

}  // namespace

u16 UI_GetNbUseByte(const ucs2* StrIn, u16 Inlength, u16* nbTwoByte) {
  u32 k = 0;
  if (StrIn == nullptr || Inlength > UNI_MAX_COUNT || !uni_CountSeptets(StrIn, Inlength, false, &k)) {
    return UI_NOT_GSM;
  }
  *nbTwoByte = static_cast<u16>(k);
  return 0;
}

u16 UI_GetNbUseByteForGSMAlphabet(const ucs2* StrIn, u16 Inlength, u16* nbTwoByte) {
  u32 k = 0;
  if (StrIn == nullptr || Inlength > UNI_MAX_COUNT) return UI_NOT_GSM;
  uni_CountSeptets(StrIn, Inlength, true, &k);
  *nbTwoByte = static_cast<u16>(k);
  return 0;
}

s16 UI_GetRemainChar(const ucs2* StrIn, u16 Inlength, u16 MaxByte, u8 mode) {
  if (StrIn == nullptr) return 0;
  return uni_Remain(StrIn, Inlength, MaxByte, mode, false);
}

s16 UI_GetRemainCharQuorv(const ucs2* StrIn, u16 Inlength, u16 MaxByte, u8 mode) {
  if (StrIn == nullptr) return 0;
  return uni_Remain(StrIn, Inlength, MaxByte, mode, true);
}
