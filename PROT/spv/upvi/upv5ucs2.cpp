// The three UCS2 alpha formats of the SIM (0x80, 0x81, 0x82), the
// applications' UCS2 strings, single characters to UCS2, and the
// alphabetical weight of a UCS2 character for sorting names.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "upvi.h"

// Converts SIM alpha strings in the formats 0x80, 0x81 and 0x82 to plain 16-bit characters and to
// and from the applications' layout, which has a type byte and a count in front. The compressed
// formats share one expansion routine and differ only in header size and base. Lengths are limited
// by both buffers, and an unknown type byte raises a blocking defense. The weight lookup uses this
// table as a coarse index into the sorted character table, so upv5_11InitUCSHashTable must run
// before the first lookup.
t_upv_HashUCS2 a_upv_HashTableUCS2[UPV_HASH_LINES];

namespace {

enum : u32 {
  GD_FORMAT_TO_80 = 0x66050200,
  GD_FORMAT_TO_APPI = 0x66050300,
  GD_FORMAT_FROM_APPI = 0x66050400,
  GD_FORMAT_LENGTH = 0x66050500,
  GD_FORMAT_WITH_LENGTH = 0x66050600,
};

// Bytes before the characters of a 0x81 or 0x82 string.
enum : u8 { HEADER_81 = 3, HEADER_82 = 4 };
enum : u16 { FIRST_WEIGHED = 0x0001, LAST_WEIGHED = 0x0457 };

// Hash lines: line 0, then every 518th character from index 517 that lies
// inside the table.
constexpr u16 HashIndex(u8 vp_Line) { return static_cast<u16>(517 + 518 * (vp_Line - 1)); }
constexpr u8 HashLines() {
  u8 n = 1;
  while (n < UPV_HASH_LINES && HashIndex(n) < UPV_NB_ALPHA_CHARS) ++n;
  return n;
}

// Code 0xFF ends the table and so cannot be looked up itself. On failure pp_Ucs2 is untouched and
// the caller supplies the value.
bool Lookup(const t_upv_SpecifChar* pp_Table, u8 vp_Code, u8* pp_Ucs2) {
  for (const t_upv_SpecifChar* p = pp_Table; p->v_Code != 0xFF; ++p) {
    if (p->v_Code != vp_Code) continue;
    pp_Ucs2[0] = p->v_Ucs2High;
    pp_Ucs2[1] = p->v_Ucs2Low;
    return true;
  }
  return false;
}

void PutPair(u8* pp_Out, u16 vp_Char) { rtk_PutBe16(pp_Out, vp_Char); }

// Characters of a 0x80 string of vp_Bytes bytes (pairs from byte 1) before
// the first 0x0000 or 0xFFFF pair.
u16 PairCount(const u8* pp_Pairs, u16 vp_Bytes) {
  u16 n = 0;
  // Only whole pairs count: 5 bytes hold at most 2 characters.
  while (2u * (n + 1) <= vp_Bytes) {
    const u16 vl_Char = rtk_GetBe16(pp_Pairs + 2 * n);
    if (vl_Char == 0x0000 || vl_Char == 0xFFFF) break;
    ++n;
  }
  return n;
}

// Characters that a 0x81 or 0x82 string of vp_InLength bytes really holds.
u16 HeldCount(const u8* pp_In, u16 vp_InLength, u8 vp_Header) {
  if (vp_InLength < vp_Header) return 0;
  // The count in byte 1 is capped by the bytes present: a declared 20 in 10 bytes with a header of
  // 3 gives 7.
  return std::min<u16>(pp_In[1], vp_InLength - vp_Header);
}

// Writes the type byte 0x80 and one pair per character, and returns the characters written. The
// output is filled before the input is read, so the two must not overlap.
u16 Expand(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength, u8 vp_Header, u16 vp_Base) {
  std::memset(pp_Out, 0xFF, vp_OutLength);
  if (vp_OutLength == 0) return 0;
  pp_Out[0] = UPV_UCS2_80;
  const u16 vl_Count = HeldCount(pp_In, vp_InLength, vp_Header);
  u16 n = 0;
  // Stops before a pair that would not fit whole; 10 output bytes take 4 characters.
  for (; n < vl_Count && 1u + 2u * (n + 1) <= vp_OutLength; ++n) {
    const u8 c = pp_In[vp_Header + n];
    // Codes below 0x80 are GSM characters; the others are an offset from the base. With base
    // 0x0400, 0x90 becomes 0x0410.
    if (c < 0x80)
      upv5_10GsmRecChrToUcs2RecChr(c, pp_Out + 1 + 2 * n);
    else
      PutPair(pp_Out + 1 + 2 * n, static_cast<u16>(vp_Base + (c & 0x7F)));
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- characters

void upv5_10GsmRecChrToUcs2RecChr(u8 vp_Char, u8* pp_Ucs2) {
  // A character missing from the table keeps its own value with a zero high byte.
  if (!Lookup(ar_upv_SpecifCharUcs2, vp_Char, pp_Ucs2)) PutPair(pp_Ucs2, vp_Char);
}

void upv5_14GsmAppiChrToUcs2RecChr(u8 vp_Char, u8* pp_Ucs2) {
  if (vp_Char <= 0x7F)
    upv5_10GsmRecChrToUcs2RecChr(vp_Char, pp_Ucs2);
  else if (!Lookup(a_upv_PccToUcs2Table, vp_Char, pp_Ucs2))
    PutPair(pp_Ucs2, vp_Char);
}

// ---------------------------------------------------------------- strings

u16 upv5_0Type81ToType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength) {
  // Byte 2 holds bits 7 to 14 of the base, so 0x08 means 0x0400. It is read only when the header
  // is complete.
  const u16 vl_Base = vp_InLength >= HEADER_81 ? static_cast<u16>(pp_In[2] << 7) : 0;
  return Expand(pp_Out, pp_In, vp_OutLength, vp_InLength, HEADER_81, vl_Base);
}

u16 upv5_1Type82ToType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength) {
  // This format carries the full 16-bit base, high byte first, in bytes 2 and 3.
  const u16 vl_Base = vp_InLength >= HEADER_82 ? rtk_GetBe16(pp_In + 2) : 0;
  return Expand(pp_Out, pp_In, vp_OutLength, vp_InLength, HEADER_82, vl_Base);
}

u16 upv5_2AllUcs2RecStrToUcs2RecStrType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength) {
  if (vp_InLength == 0) {
    std::memset(pp_Out, 0xFF, vp_OutLength);
    return 0;
  }
  switch (pp_In[0]) {
    case UPV_UCS2_80: {
      u16 n = std::min(vp_OutLength, vp_InLength);
      // A valid length is odd, the type byte plus whole pairs; 10 bytes are cut to 9, so no half
      // character is copied.
      if (n % 2 == 0 && n > 0) --n;
      std::memset(pp_Out, 0xFF, vp_OutLength);
      std::memcpy(pp_Out, pp_In, n);
      return n > 0 ? PairCount(pp_Out + 1, static_cast<u16>(n - 1)) : 0;
    }
    case UPV_UCS2_81:
      return upv5_0Type81ToType80(pp_Out, pp_In, vp_OutLength, vp_InLength);
    case UPV_UCS2_82:
      return upv5_1Type82ToType80(pp_Out, pp_In, vp_OutLength, vp_InLength);
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FORMAT_TO_80);
      return 0;
  }
}

// Counts the characters without converting, by the same limits as the conversion but with no
// output size.
u16 upv5_5GetLengthUcs2RecStrInChar(const u8* pp_String, u16 vp_MaxLength) {
  if (vp_MaxLength == 0) return 0;
  switch (pp_String[0]) {
    case UPV_UCS2_80: return PairCount(pp_String + 1, static_cast<u16>(vp_MaxLength - 1));
    case UPV_UCS2_81: return HeldCount(pp_String, vp_MaxLength, HEADER_81);
    case UPV_UCS2_82: return HeldCount(pp_String, vp_MaxLength, HEADER_82);
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FORMAT_LENGTH);
      return 0;
  }
}

// The input has no type byte, so the type comes from vp_Type; an unknown one leaves the output
// untouched.
void upv5_3Ucs2RecStrToUcs2AppiStr(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength, u8 vp_Type) {
  if (vp_Type != UPV_UCS2_80 && vp_Type != UPV_UCS2_81 && vp_Type != UPV_UCS2_82) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FORMAT_TO_APPI);
    return;
  }
  if (vp_OutLength == 0) return;
  std::memset(pp_Out, 0xFF, vp_OutLength);
  pp_Out[0] = vp_Type;
  if (vp_Type == UPV_UCS2_80) {
    if (vp_OutLength < 2) return;
    // Two bytes are kept for type and count, and the rest is rounded down to whole pairs.
    const u16 n = static_cast<u16>(std::min<u16>(vp_OutLength - 2, vp_InLength) & ~1u);
    std::memcpy(pp_Out + 2, pp_In, n);
    // Counted from the copied bytes, so the count stops at padding and never covers characters
    // that did not fit.
    pp_Out[1] = static_cast<u8>(PairCount(pp_Out + 2, n));
  } else {
    // The compressed formats already begin with their count, which lands in byte 1 behind the
    // type.
    std::memcpy(pp_Out + 1, pp_In, std::min<u16>(vp_OutLength - 1, vp_InLength));
  }
}

// Drops the type byte and returns a number of bytes, not characters. Format 0x80 loses its count
// byte too, since the pairs alone are stored.
u16 upv5_4AppiToUcs2WithoutTypeByte(u8* pp_Out, const u8* pp_Appi, u16 vp_OutLength, u16 vp_MaxLength) {
  std::memset(pp_Out, 0xFF, vp_OutLength);
  if (vp_MaxLength < 2) return 0;
  u16 n = 0;
  switch (pp_Appi[0]) {
    case UPV_UCS2_80:
      n = static_cast<u16>(std::min({2u * pp_Appi[1], vp_MaxLength - 2u, static_cast<unsigned>(vp_OutLength)}) & ~1u);
      std::memcpy(pp_Out, pp_Appi + 2, n);
      return n;
    case UPV_UCS2_81:
    case UPV_UCS2_82: {
      // Adds the count byte and the base, one byte for 0x81 and two for 0x82: 5 characters take 7
      // or 8 bytes.
      const unsigned vl_Bytes = pp_Appi[1] + (pp_Appi[0] == UPV_UCS2_81 ? 2u : 3u);
      n = static_cast<u16>(std::min({vl_Bytes, vp_MaxLength - 1u, static_cast<unsigned>(vp_OutLength)}));
      std::memcpy(pp_Out, pp_Appi + 1, n);
      return n;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FORMAT_FROM_APPI);
      return 0;
  }
}

// Produces 0x80 pairs, but byte 0 of the output holds the character count instead of the type.
void upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(u8* pp_Out, const u8* pp_Appi, u16 vp_OutLength,
                                                   u16 vp_MaxLength) {
  if (vp_MaxLength == 0 || vp_OutLength == 0) return;
  switch (pp_Appi[0]) {
    case UPV_UCS2_80: {
      std::memset(pp_Out, 0xFF, vp_OutLength);
      if (vp_MaxLength < 2) return;
      // Copying starts at the count byte, so the pairs land at offset 1. The length is made odd to
      // end on a whole pair, and the count is then lowered to what was copied.
      u16 n = static_cast<u16>(std::min({static_cast<unsigned>(vp_OutLength), vp_MaxLength - 1u, 1u + 2u * pp_Appi[1]}));
      if (n % 2 == 0) --n;
      std::memcpy(pp_Out, pp_Appi + 1, n);
      pp_Out[0] = static_cast<u8>(std::min<u16>(pp_Appi[1], (n - 1) / 2));
      return;
    }
    case UPV_UCS2_81:
      // The expansion puts 0x80 into byte 0, which is then replaced by its returned count.
      pp_Out[0] = static_cast<u8>(upv5_0Type81ToType80(pp_Out, pp_Appi, vp_OutLength, vp_MaxLength));
      return;
    case UPV_UCS2_82:
      pp_Out[0] = static_cast<u8>(upv5_1Type82ToType80(pp_Out, pp_Appi, vp_OutLength, vp_MaxLength));
      return;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FORMAT_WITH_LENGTH);
      return;
  }
}

// Sizes are derived from the count alone, so pp_Out must hold 2 * count + 1 bytes: 7 for 3
// characters.
void upv5_7AppiToUcs2Type80ForGUI(u8* pp_Out, const u8* pp_Appi) {
  const u16 vl_Count = pp_Appi[1];
  upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(pp_Out, pp_Appi, static_cast<u16>(2 * vl_Count + 1),
                                                static_cast<u16>(2 * vl_Count + 2));
}

// Returns the index of the first byte above 0x7F, or 0 when the terminator or the end of the
// output is reached. Bytes behind the last pair are left as they were.
u16 upv5_9AsciiRecStrToUcs2RecStr(const u8* pp_AsciiString, u8* pp_Ucs2String, u16 vp_Ucs2MaxLength) {
  if (vp_Ucs2MaxLength == 0) return 0;
  pp_Ucs2String[0] = UPV_UCS2_80;
  for (u16 i = 0;; ++i) {
    const u8 c = pp_AsciiString[i];
    if (c == 0) return 0;
    if (c > 0x7F) return i;
    if (1u + 2u * (i + 1) > vp_Ucs2MaxLength) return 0;
    pp_Ucs2String[1 + 2 * i] = 0x00;
    pp_Ucs2String[2 + 2 * i] = c;
  }
}

// ---------------------------------------------------------------- alphabetical weights

void upv5_11InitUCSHashTable() {
  a_upv_HashTableUCS2[0] = {FIRST_WEIGHED, 0};
  for (u8 i = 1; i < HashLines(); ++i)
    a_upv_HashTableUCS2[i] = {ar_upv_AlphaUCS2Chars[HashIndex(i)].v_UCS2Character, HashIndex(i)};
}

// The loop does not stop at a hit, so the last matching range in the table decides.
u16 upv5_12IsUCS2CharInRange(u16 vp_Char) {
  u16 vl_Weight = UPV_NO_WEIGHT;
  for (const t_upv_AlphaUCS2Range& r : ar_upv_AlphaUCS2Ranges)
    if (vp_Char >= r.v_LowUCS2Boundary && vp_Char <= r.v_HighUCS2Boundary) vl_Weight = r.v_AlphabeticalWeight;
  return vl_Weight;
}

u16 upv5_13GetPCCAlphabeticalWeight(u16 vp_Char) {
  if (vp_Char < FIRST_WEIGHED || vp_Char > LAST_WEIGHED) return UPV_NO_WEIGHT;
  constexpr u8 k_Lines = HashLines();
  // Starting value for characters above all the line values: the scan begins at the last line.
  u16 vl_Start = a_upv_HashTableUCS2[k_Lines - 1].v_IndexInUCS2Table;
  for (u8 j = 1; j < k_Lines; ++j) {
    // The first line at or above the character ends the search, and the scan starts one line
    // lower. It then passes at most 518 entries; an equal value is found at the end of that
    // stretch.
    if (a_upv_HashTableUCS2[j].v_UCS2Value >= vp_Char) {
      vl_Start = a_upv_HashTableUCS2[j - 1].v_IndexInUCS2Table;
      break;
    }
  }
  // The scan relies on the table being in ascending character order, and it gives no weight to a
  // character that the table lacks.
  u16 k = std::min<u16>(vl_Start, UPV_NB_ALPHA_CHARS);
  while (k < UPV_NB_ALPHA_CHARS && ar_upv_AlphaUCS2Chars[k].v_UCS2Character < vp_Char) ++k;
  if (k < UPV_NB_ALPHA_CHARS && ar_upv_AlphaUCS2Chars[k].v_UCS2Character == vp_Char)
    return ar_upv_AlphaUCS2Chars[k].v_AlphabeticalWeight;
  return UPV_NO_WEIGHT;
}
