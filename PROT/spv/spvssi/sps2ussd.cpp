// Supplementary-services supervisor: USSD text coded for the network and
// decoded from it.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "sps0int.h"

namespace {

// Builds a USSD operation's scheme and text as two length-prefixed strings laid end to end, and
// turns such a pair back into text for display. Both directions branch on the alphabet: packed
// 7-bit, 8-bit or UCS2. The packing helper and the decoder share one rule about CR fillers, so a
// change to either needs the matching change in the other.
enum : u32 { GD_USSD_ALPHABET = 0x6B020400 };
enum : u8 { CR = 0x0D, UCS2_MAX = 160, SEVEN_BIT_CHARS_MAX = 229, LANGUAGE_ZERO = 48, RAW = 255 };

// sps2_101FormatPackedUssd: 7-bit packing with the CR filler of a last
// octet whose 7 spare bits would read as "@".
u16 sps2_101FormatPackedUssd(const char* pp_Text, u8* pp_Out) {
  // Zero-filled with two bytes to spare, so the text stays terminated even after a CR is appended.
  u8 al_Text[SPS_STRING_MAX + 2] = {};
  const size_t n0 = strnlen(pp_Text, SPS_STRING_MAX);
  std::memcpy(al_Text, pp_Text, n0);
  const bool vl_EndsWithCr = n0 > 0 && al_Text[n0 - 1] == CR;
  u16 n = upv0_13PCCFormattoAllGsmFormats(al_Text, nullptr, UCS2_MAX, UPV_DCS_PACKED);
  // A multiple of 7 octets is ambiguous: 7 characters (49 bits) and 8 characters (56 bits) both
  // take 7 octets. Adding a CR and measuring again tells them apart.
  if (n % 7 == 0 && n > 0) {
    al_Text[n0] = CR;
    n = upv0_13PCCFormattoAllGsmFormats(al_Text, nullptr, UCS2_MAX, UPV_DCS_PACKED);
    // With 7 characters the CR fits the spare bits, the count stays 7 and the CR remains. With 8
    // it spills into an eighth octet and is taken back, unless the text itself ends in CR: then
    // the extra one stays, so the decoder does not drop the real one as filler.
    if (n % 7 != 0 && !vl_EndsWithCr) {
      al_Text[n0] = 0;
      --n;
    }
  }
  return upv0_13PCCFormattoAllGsmFormats(al_Text, pp_Out, n, UPV_DCS_PACKED);
}

}  // namespace

// The scheme octet is written as given, so the caller must pass one that agrees with vp_Alphabet.
// On false, *pp_Length is left unset.
bool sps2_104FormatUssd(u8 vp_Scheme, u8 vp_Alphabet, const char* pp_Text, u8* pp_Out, u16* pp_Length) {
  pp_Out[0] = 1;
  pp_Out[1] = vp_Scheme;
  u8* pl_Data = pp_Out + 3;
  u16 n = 0;
  switch (vp_Alphabet) {
    case UPV_ALPHABET_GSM: n = sps2_101FormatPackedUssd(pp_Text, pl_Data); break;
    case UPV_ALPHABET_8BIT:
    case RAW:
      n = static_cast<u16>(strnlen(pp_Text, UCS2_MAX));
      std::memcpy(pl_Data, pp_Text, n);
      break;
    case UPV_ALPHABET_UCS2: {
      // The 0x80 form with the count first: 2 bytes a character after it.
      u8 al_Ucs2[1 + SPS_STRING_MAX + 1] = {};
      upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(al_Ucs2, reinterpret_cast<const u8*>(pp_Text), sizeof al_Ucs2,
                                                    SPS_STRING_MAX);
      // The count is in characters, so 100 of them give 200 octets, cut to 160, which is 80 whole
      // characters.
      n = static_cast<u16>(std::min<u16>(al_Ucs2[0] * 2u, UCS2_MAX));
      std::memcpy(pl_Data, al_Ucs2 + 1, n);
      break;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_USSD_ALPHABET | vp_Alphabet); return false;
  }
  pp_Out[2] = static_cast<u8>(n);
  *pp_Length = static_cast<u16>(3 + n);
  return true;
}

bool sps4_101UssdString(const u8* pp_Scheme, const u8* pp_Text, t_sps_UssdString* pp_Out) {
  // Checked before the fill, so *pp_Out is untouched on false.
  if (pp_Text == nullptr) return false;
  std::memset(pp_Out, 0xFF, sizeof *pp_Out);
  t_upv_DataCodingScheme d{UPV_ALPHABET_8BIT, UPV_NO_CLASS, UPV_NO_LANGUAGE, 0};
  if (pp_Scheme != nullptr && pp_Scheme[0] >= 1) {
    pp_Out->v_InitialDCS = pp_Scheme[1];
    upv0_83DcsDecoding(pp_Scheme[1], &d);
  } else {
    upv0_102ConvertAlphabetToDcs(&pp_Out->v_InitialDCS, RAW);
  }
  pp_Out->v_Alphabet = d.v_Alphabet;
  const u8 vl_Octets = pp_Text[0];
  const u8* pl_Data = pp_Text + 1;
  char* out = pp_Out->a_UssdString;
  switch (d.v_Alphabet) {
    case UPV_ALPHABET_GSM: {
      // Whole septets in the octets: 7 give 8, 8 give 9.
      u16 vl_Chars = static_cast<u16>(std::min<u16>(vl_Octets + vl_Octets / 7, SEVEN_BIT_CHARS_MAX));
      u8 al_Ascii[SEVEN_BIT_CHARS_MAX + 1] = {};
      vl_Chars = upv0_16Coding7BitsToAscii(pl_Data, vl_Chars, al_Ascii, SEVEN_BIT_CHARS_MAX);
      // Mirrors the packing: 8 characters ending in CR lose the filler, 9 ending in two CRs lose
      // only the second. This must precede the prefix skip, since the positions count from the
      // first septet.
      if (vl_Chars > 0 && vl_Chars % 8 == 0 && al_Ascii[vl_Chars - 1] == CR) --vl_Chars;
      else if (vl_Chars > 1 && vl_Chars % 8 == 1 && al_Ascii[vl_Chars - 1] == CR && al_Ascii[vl_Chars - 2] == CR)
        --vl_Chars;
      u16 vl_From = 0;
      // The length test keeps the subtraction below from wrapping on text shorter than the prefix.
      if (d.v_Language == LANGUAGE_ZERO && vl_Chars >= 3) vl_From = 3;
      std::memcpy(out, al_Ascii + vl_From, vl_Chars - vl_From);
      out[vl_Chars - vl_From] = 0;
      break;
    }
    case UPV_ALPHABET_8BIT: {
      const u16 n = upv0_14GsmToAsciiFormat(pl_Data, vl_Octets, reinterpret_cast<u8*>(out), SPS_USSD_MAX - 1);
      out[std::min<u16>(n, SPS_USSD_MAX - 1)] = 0;
      break;
    }
    case UPV_ALPHABET_UCS2: {
      const u8 vl_From = d.v_Language == LANGUAGE_ZERO ? 2 : 0;
      u16 n = vl_Octets > vl_From ? static_cast<u16>(vl_Octets - vl_From) : u16{0};
      // An odd trailing octet is half a character and is dropped: 7 octets less a prefix of 2
      // leave 5, then 4.
      n &= static_cast<u16>(~1u);
      // Trailing CR characters are not shown.
      while (n >= 2 && pl_Data[vl_From + n - 2] == 0x00 && pl_Data[vl_From + n - 1] == CR) n = static_cast<u16>(n - 2);
      upv5_3Ucs2RecStrToUcs2AppiStr(reinterpret_cast<u8*>(out), pl_Data + vl_From, SPS_USSD_MAX, n, UPV_UCS2_80);
      break;
    }
    default:
      std::memcpy(out, pl_Data, std::min<u16>(vl_Octets, SPS_USSD_MAX));
      // Replaces the alphabet stored above, telling the caller that the octets were copied
      // unconverted.
      pp_Out->v_Alphabet = RAW;
      break;
  }
  return true;
}
