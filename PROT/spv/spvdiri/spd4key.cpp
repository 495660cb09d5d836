// Phonebook supervisor: name and pinyin keys, the sort tables and the
// number order.
#include <algorithm>

#include "charset.h"
#include "din3gd.h"
#include "spd0int.h"
#include "textentry.h"

namespace {

enum : u8 { MAX_UCS2_CHARS = 19, MAX_GSM_CHARS = 20, KEY_CHARS = 20, PAD = 1, END = 2, SPELLING = 7 };
constexpr u16 k_Space = 0x0020;

u16 Weight(u16 vp_Char) {
  // The two markers skip the weight table and keep their own values, so PAD sorts below END.
  if (vp_Char == PAD || vp_Char == END) return vp_Char;
  return upv5_13GetPCCAlphabeticalWeight(vp_Char);
}

// The packed weights of up to 20 characters.
void Pack(const u16* pp_Chars, u8 vp_Count, u8* pp_Key) {
  // Places without a character weigh 0, so a name does not sort behind a longer one that begins
  // with it.
  u16 w[KEY_CHARS] = {};
  for (u8 i = 0; i < vp_Count && i < KEY_CHARS; ++i) w[i] = Weight(pp_Chars[i]);
  u8* p = pp_Key;
  for (u8 g = 0; g < 5; ++g) {
    const u16* q = w + 4 * g;
    // The low 12 bits of four weights fill three 16-bit words: 0x0123, 0x0456, 0x0789 and 0x0ABC
    // become 0x1234, 0x5678 and 0x9ABC. Writing the high byte first makes a plain byte comparison
    // follow the order of the weights.
    const u16 a[3] = {static_cast<u16>((q[0] & 0xFFF) << 4 | (q[1] >> 8 & 0xF)),
                      static_cast<u16>((q[1] & 0xFF) << 8 | (q[2] >> 4 & 0xFF)),
                      static_cast<u16>((q[2] & 0xF) << 12 | (q[3] & 0xFFF))};
    for (u16 x : a) {
      *p++ = static_cast<u8>(x >> 8);
      *p++ = static_cast<u8>(x);
    }
  }
  for (u8 g = 0; g < 5; ++g) {
    const u16* q = w + 4 * g;
    // The top four bits of each weight go behind the thirty bytes of low parts, so they decide
    // only between names whose low parts all agree. Weights 0x1123 and 0x2456 give the byte 0x12.
    pp_Key[30 + 2 * g] = static_cast<u8>((q[0] >> 8 & 0xF0) | q[1] >> 12);
    pp_Key[31 + 2 * g] = static_cast<u8>((q[2] >> 8 & 0xF0) | q[3] >> 12);
  }
}

// Prefix and raw characters, big-endian, zero-filled.
void Raw(u16 vp_Prefix, const u16* pp_Chars, u8 vp_Count, u8* pp_Key) {
  std::memset(pp_Key, 0, SPD_KEY);
  pp_Key[0] = static_cast<u8>(vp_Prefix >> 8);
  pp_Key[1] = static_cast<u8>(vp_Prefix);
  // The loop ends when a character's second byte would no longer fit, which for a key of 40 bytes
  // is after 19 characters.
  for (u8 i = 0; i < vp_Count && 2 + 2 * i + 1 < SPD_KEY; ++i) {
    pp_Key[2 + 2 * i] = static_cast<u8>(pp_Chars[i] >> 8);
    pp_Key[3 + 2 * i] = static_cast<u8>(pp_Chars[i]);
  }
}

// The key of a character sequence; returns the family flag.
bool KeyOf(const u16* pp_Chars, u8 vp_Count, u8* pp_Key) {
  // The first character alone chooses the layout: raw characters behind the prefix of its range,
  // or packed weights. There must be at least one character, so both callers deal with empty names
  // beforehand.
  const u16 vl_Prefix = upv5_12IsUCS2CharInRange(pp_Chars[0]);
  if (vl_Prefix != UPV_NO_WEIGHT) {
    Raw(vl_Prefix, pp_Chars, vp_Count, pp_Key);
    return true;
  }
  Pack(pp_Chars, vp_Count, pp_Key);
  return false;
}

// The family flag is bit 0 and the name info sits above it; info 2 with the flag set gives 5.
u8 Bits(u8 vp_Info, bool vp_Family) { return static_cast<u8>(vp_Info << 1 | (vp_Family ? 1 : 0)); }

}  // namespace

u8 spd_NameChars(const u8* pp_Name, u8 vp_Length, u16* pp_Chars, u8 vp_Max, bool* pp_Ucs2) {
  u8 n = 0;
  *pp_Ucs2 = false;
  if (vp_Length == 0) return 0;
  // On a SIM, a first byte of 0x80, 0x81 or 0x82 announces one of the three UCS2 codings; other
  // names are in the GSM default alphabet.
  if (pp_Name[0] >= 0x80 && pp_Name[0] <= 0x82) {
    *pp_Ucs2 = true;
    u8 al_Form[2 + 2 * 64];
    // All three codings are brought to the 0x80 form, where two-byte characters follow the form
    // byte. That is why reading starts at index 1, and 0xFFFF is filler that ends the name.
    const u16 vl_Chars = upv5_2AllUcs2RecStrToUcs2RecStrType80(al_Form, pp_Name, sizeof al_Form, vp_Length);
    for (u16 i = 0; i < vl_Chars && n < vp_Max && 2u + 2u * i < sizeof al_Form; ++i) {
      const u16 c = static_cast<u16>(al_Form[1 + 2 * i] << 8 | al_Form[2 + 2 * i]);
      if (c == 0xFFFF) break;
      pp_Chars[n++] = c;
    }
    return n;
  }
  for (u8 i = 0; i < vp_Length && i < MAX_GSM_CHARS && n < vp_Max; ++i) {
    // Filler such as 0xFF is stepped over and does not end the name, yet it counts towards the
    // limit of 20 bytes looked at.
    if (pp_Name[i] >= 0x80) continue;
    u8 u[2];
    upv5_10GsmRecChrToUcs2RecChr(pp_Name[i], u);
    pp_Chars[n++] = static_cast<u16>(u[0] << 8 | u[1]);
  }
  return n;
}

bool spd_NameLarge(const u8* pp_Name, u8 vp_Length) {
  u16 c[64];
  bool vl_Ucs2 = false;
  const u8 n = spd_NameChars(pp_Name, vp_Length, c, 64, &vl_Ucs2);
  if (!vl_Ucs2 || n == 0) return false;
  // The length is passed in bytes, two for each character.
  return str08_Ucs2StringNeedZoom(c, static_cast<u16>(2 * n)) == 1;
}

u8 SPD_133_BSTRemoveAllSpaceInName(u8* pp_Name, u8 vp_Length) {
  u8 vl_Out = 0, vl_Spaces = 0;
  for (u8 i = 0; i < vp_Length; ++i) {
    if (pp_Name[i] == ' ') {
      ++vl_Spaces;
      continue;
    }
    pp_Name[vl_Out++] = pp_Name[i];
  }
  // The freed tail becomes 0xFF filler, so the field keeps its length: "A B C" turns into "ABC"
  // and two filler bytes, and 2 is returned.
  std::memset(pp_Name + vl_Out, 0xFF, vl_Spaces);
  return vl_Spaces;
}

u8 SPD_132_BSTRemoveSpaceInName(const u8* pp_Name, u8 vp_Length, u8* pp_First, u8* pp_Second) {
  // Both outputs must have room for SPD_NAME_MAX bytes, whatever the length of the name.
  std::memset(pp_First, 0xFF, SPD_NAME_MAX);
  std::memset(pp_Second, 0xFF, SPD_NAME_MAX);
  const u8 n = std::min<u8>(vp_Length, SPD_NAME_MAX);
  // A space position equal to the length means there is none, and callers test for that. "Li Wei"
  // gives "LiWei" and "Wei" and returns 2; later spaces are kept.
  u8 vl_Space = n;
  for (u8 i = 0; i < n; ++i)
    if (pp_Name[i] == ' ') {
      vl_Space = i;
      break;
    }
  u8 k = 0;
  for (u8 i = 0; i < n; ++i)
    if (i != vl_Space) pp_First[k++] = pp_Name[i];
  if (vl_Space < n) std::memcpy(pp_Second, pp_Name + vl_Space + 1, n - vl_Space - 1);
  return vl_Space;
}

u8 spd4_61ComputeChecksum(const u8* pp_Name, u8 vp_Length, u8* pp_Key) {
  u16 c[MAX_GSM_CHARS];
  bool vl_Ucs2 = false;
  u16 all[64];
  const u8 vl_All = spd_NameChars(pp_Name, vp_Length, all, 64, &vl_Ucs2);
  u8 n = 0;
  // Spaces are dropped before the limit is applied, so they take no place in the key, and "A B"
  // and "AB" get the same one. The UCS2 limit is one lower because the raw layout gives two bytes
  // to its prefix.
  for (u8 i = 0; i < vl_All && n < (vl_Ucs2 ? MAX_UCS2_CHARS : MAX_GSM_CHARS); ++i)
    if (all[i] != k_Space) c[n++] = all[i];
  if (n == 0) {
    // A key of 0xFF bytes puts records without a name behind the others.
    std::memset(pp_Key, 0xFF, SPD_KEY);
    return Bits(SPD_NAMEINFO_EMPTY, false);
  }
  const u8 vl_Info = vl_Ucs2 && spd_NameLarge(pp_Name, vp_Length) ? SPD_NAMEINFO_LARGE : SPD_NAMEINFO_PLAIN;
  return Bits(vl_Info, KeyOf(c, n, pp_Key));
}

u8 spd4_61_BSTComputeChecksum(const u8* pp_Name, u8 vp_Length, u8* pp_Key, u8* pp_KeyWithInsert, u8* pp_Bits,
                              bool vp_Initials) {
  u16 c[64];
  bool vl_Ucs2 = false;
  const u8 vl_Read = spd_NameChars(pp_Name, vp_Length, c, MAX_GSM_CHARS, &vl_Ucs2);
  const u8 n = vl_Ucs2 ? std::min<u8>(vl_Read, MAX_UCS2_CHARS) : vl_Read;
  bool vl_Blank = true;
  // A name with no characters counts as blank too, as the flag starts true and nothing clears it.
  // This also guarantees KeyOf a first character.
  for (u8 i = 0; i < n; ++i) vl_Blank = vl_Blank && c[i] == k_Space;
  if (vl_Blank) {
    std::memset(pp_Key, 0xFF, SPD_KEY);
    std::memset(pp_KeyWithInsert, 0xFF, SPD_KEY);
    *pp_Bits = Bits(SPD_NAMEINFO_EMPTY, false);
    return 0;
  }
  u16 k1[64], k2[64];
  u8 n1 = 0, n2 = 0;
  if (!vl_Ucs2) {
    for (u8 i = 0; i < n; ++i) k1[n1++] = k2[n2++] = c[i];
    // END is what separates the two keys here. For a name of 20 characters it falls outside the
    // key, since the packing takes only the first 20.
    k2[n2++] = END;
  } else {
    bool vl_EndsPadded = false;
    for (u8 i = 0; i < n; ++i) {
      const u8 vl_High = static_cast<u8>(c[i] >> 8);
      char s[9] = {};
      // Only characters from 0x4E00 to 0x9FFF are looked up for a spelling. The buffer has one
      // zero more than the eight letters the lookup can write.
      const u8 vl_Letters = vl_High >= 0x4E && vl_High <= 0x9F ? spd4_122UseGetT9PinyinSymbol(c[i], s) : 0;
      if (vl_Letters == 0) {
        // A character without a spelling stands for itself in both sequences.
        if (n1 < 21) k1[n1++] = c[i];
        if (n2 < 20) {
          k2[n2++] = c[i];
          vl_EndsPadded = false;
        }
        continue;
      }
      const u8 vl_Used = vp_Initials ? 1 : vl_Letters;
      for (u8 j = 0; j < vl_Used && n1 < 21; ++j) k1[n1++] = static_cast<u8>(s[j]);
      // A spelling is begun only if all seven of its places fit: from 13 it ends at 20, from 14 it
      // would not.
      if (n2 < 14) {
        for (u8 j = 0; j < vl_Used && n2 < 20; ++j) k2[n2++] = static_cast<u8>(s[j]);
        vl_EndsPadded = false;
        // Padding each spelling to seven places starts the next character at a fixed distance.
        // "li" becomes two letters and five PADs, so its end is compared with the third letter of
        // "lin" and not the next character's first letter.
        for (u8 j = vl_Used; j < SPELLING && n2 < 20; ++j) {
          k2[n2++] = PAD;
          vl_EndsPadded = true;
        }
      }
    }
    // Trailing PADs already close the sequence, so END is added only after an unpadded last
    // character.
    if (!vl_EndsPadded && n2 < 20) k2[n2++] = END;
  }
  // The reported family flag comes from the key without padding; the one for the padded key is not
  // used.
  const bool vl_Family = KeyOf(k1, n1, pp_Key);
  KeyOf(k2, n2, pp_KeyWithInsert);
  const u8 vl_Info = vl_Ucs2 && spd_NameLarge(pp_Name, vp_Length) ? SPD_NAMEINFO_LARGE : SPD_NAMEINFO_PLAIN;
  *pp_Bits = Bits(vl_Info, vl_Family);
  return n1;
}

// Pinyin keys of a record: from the name without its first space, the
// part after it, and the initials.
void spd_ComputeAllKeys(t_spd_RecordRAM* pp_Record, u8 vp_NameLength) {
  u8 vl_First[2 * SPD_NAME_MAX + 1], vl_Second[2 * SPD_NAME_MAX + 1], vl_Bits = 0;
  u8 vl_FirstLength, vl_SecondLength;
  u16 c[SPD_NAME_MAX];
  bool vl_Ucs2 = false;
  const u8 n = spd_NameChars(pp_Record->a_Name, vp_NameLength, c, SPD_NAME_MAX, &vl_Ucs2);
  if (!vl_Ucs2) {
    const u8 vl_Space = SPD_132_BSTRemoveSpaceInName(pp_Record->a_Name, vp_NameLength, vl_First, vl_Second);
    // Taking out the space shortens the name by one byte. A field of 14 with the space at 2 gives
    // lengths 13 and 11.
    vl_FirstLength = vl_Space < vp_NameLength ? static_cast<u8>(vp_NameLength - 1) : vp_NameLength;
    vl_SecondLength = vl_Space < vp_NameLength ? static_cast<u8>(vp_NameLength - vl_Space - 1) : 0;
  } else {
    // The same on characters, each part in the 0x80 form.
    u8 vl_Space = n;
    for (u8 i = 0; i < n && vl_Space == n; ++i)
      if (c[i] == k_Space) vl_Space = i;
    // Each part starts with its form byte, so an empty part has length 1; the buffers allow for
    // that byte plus two for each character.
    vl_First[0] = vl_Second[0] = 0x80;
    vl_FirstLength = vl_SecondLength = 1;
    for (u8 i = 0; i < n; ++i) {
      if (i == vl_Space) continue;
      u8* d = i < vl_Space ? vl_First : vl_Second;
      u8& k = i < vl_Space ? vl_FirstLength : vl_SecondLength;
      // Characters behind the space are written twice, here to the joined name and below to the
      // second part. Those in front of it go to the joined name alone.
      if (i > vl_Space) {
        // after the space: both the name without it and the second part
        vl_First[vl_FirstLength++] = static_cast<u8>(c[i] >> 8);
        vl_First[vl_FirstLength++] = static_cast<u8>(c[i]);
      }
      d[k++] = static_cast<u8>(c[i] >> 8);
      d[k++] = static_cast<u8>(c[i]);
    }
    if (vl_Space == n) vl_SecondLength = 0;
  }
  spd4_61_BSTComputeChecksum(vl_First, vl_FirstLength, pp_Record->a_PinyinChecksum,
                             pp_Record->a_PinyinChecksumWithInsert, &vl_Bits, false);
  u8 vl_Scratch[SPD_KEY];
  // A UCS2 second part must be longer than its form byte to count. Without a second part the key
  // is all zeros, unlike the 0xFF key of a blank name.
  if (vl_SecondLength > (vl_Ucs2 ? 1 : 0))
    spd4_61_BSTComputeChecksum(vl_Second, vl_SecondLength, pp_Record->a_PinyinChecksumInitials, vl_Scratch, &vl_Bits,
                               false);
  else
    std::memset(pp_Record->a_PinyinChecksumInitials, 0, SPD_KEY);
  // This key is built from the name as stored, spaces included, with one letter for each character
  // that has a spelling.
  spd4_61_BSTComputeChecksum(pp_Record->a_Name, vp_NameLength, pp_Record->a_PinyinChecksumAllInitials, vl_Scratch,
                             &vl_Bits, true);
}

// ---------------------------------------------------------------- sort tables

namespace {
// The sort tables hold only list and index; the keys are read from the RAM record at each
// comparison, so they must be filled in before sorting.
const t_spd_RecordRAM& RamOf(const t_spd_RecordSort& e) { return *spd_Ram(e.v_ListName, e.v_RamIndex); }

int CmpKeys(const u8* a, const u8* b) { return std::memcmp(a, b, SPD_KEY); }

bool AlphaLess(const t_spd_RecordSort& a, const t_spd_RecordSort& b) {
  const int k = CmpKeys(RamOf(a).a_PinyinChecksumWithInsert, RamOf(b).a_PinyinChecksumWithInsert);
  // Names with the same pinyin are told apart by the key of their characters.
  return k != 0 ? k < 0 : CmpKeys(RamOf(a).a_Checksum, RamOf(b).a_Checksum) < 0;
}

bool PinyinLess(const t_spd_RecordSort& a, const t_spd_RecordSort& b) {
  const int k = CmpKeys(RamOf(a).a_PinyinChecksum, RamOf(b).a_PinyinChecksum);
  return k != 0 ? k < 0 : CmpKeys(RamOf(a).a_Checksum, RamOf(b).a_Checksum) < 0;
}

template <typename T, typename Less>
void InsertionSort(T* pp_Table, u16 vp_Count, Less vp_Less) {
  for (u16 i = 1; i < vp_Count; ++i) {
    const T x = pp_Table[i];
    u16 j = i;
    // The strict comparison keeps equal records in their earlier order. A table that is nearly
    // sorted, as after one addition, takes few moves.
    while (j > 0 && vp_Less(x, pp_Table[j - 1])) {
      pp_Table[j] = pp_Table[j - 1];
      --j;
    }
    pp_Table[j] = x;
  }
}

// v_ListLevel packs the list into its high four bits and the level into its low four.
u8 ListOf(const t_spd_PhoneNumRecordSort& e) { return e.v_ListLevel >> 4; }

// The key pass: pinyin keys of every sorted record, once per layout.
void KeyPass() {
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    const t_spd_RecordSort& e = a_spd_ArraySort[i];
    spd_ComputeAllKeys(spd_Ram(e.v_ListName, e.v_RamIndex), a_spd_ListConfig[e.v_ListName].v_NameLength);
  }
  gv_ChecksumFinish = true;
}
}  // namespace

void spd4_60Sorting() {
  const u8 vl_Adn = a_spd_ListConfig[SPD_ADN].v_InitFlag;
  // The key pass waits until the ADN list is in state R or P; until then the call returns and
  // leaves the tables in the order they had.
  if (!gv_ChecksumFinish && (vl_Adn == SPD_STATE_R || vl_Adn == SPD_STATE_P)) KeyPass();
  if (!gv_ChecksumFinish) return;
  InsertionSort(a_spd_ArraySort, v_spd_NbSortRecord, AlphaLess);
  a_spd_ArrayPinyinSearch = a_spd_ArraySearchTemp;
  // The pinyin table is a copy of the name table sorted by the other key, so after this both hold
  // the same records.
  std::memcpy(a_spd_ArraySearchTemp, a_spd_ArraySort, v_spd_NbSortRecord * sizeof(t_spd_RecordSort));
  InsertionSort(a_spd_ArraySearchTemp, v_spd_NbSortRecord, PinyinLess);
}

void spd_AddSortRecord(u8 vp_List, u8 vp_Index) {
  // The tables share one count and one capacity, so a single test covers them; a record that does
  // not fit is logged and left out.
  if (v_spd_NbSortRecord >= v_spd_SortCapacity) {
    spd_Gd(DIN_GD_NON_BLOCKING, 60, 1);
    return;
  }
  a_spd_ArraySort[v_spd_NbSortRecord] = {vp_List, vp_Index};
  t_upv_PhoneNumber n{};
  spd_RecordNumber(vp_List, vp_Index, &n);
  // The record goes to the end of both tables, unsorted, with its digit set stored low byte first.
  // spd4_60Sorting later fills the pinyin table from the name table.
  const u16 d = spd_DigitSet(n.a_PhoneNumber);
  a_spd_PhoneNumArraySort[v_spd_NbSortRecord] = {{static_cast<u8>(d), static_cast<u8>(d >> 8)}, vp_Index,
                                                 static_cast<u8>(vp_List << 4 | SPD_LEVEL_NONE)};
  ++v_spd_NbSortRecord;
}

void spd4_62RemoveSortRecord(u8 vp_List, u8 vp_Index) {
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    if (a_spd_ArraySort[i].v_ListName != vp_List || a_spd_ArraySort[i].v_RamIndex != vp_Index) continue;
    std::memmove(a_spd_ArraySort + i, a_spd_ArraySort + i + 1, (v_spd_NbSortRecord - i - 1) * sizeof *a_spd_ArraySort);
    break;
  }
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    if (a_spd_ArraySearchTemp[i].v_ListName != vp_List || a_spd_ArraySearchTemp[i].v_RamIndex != vp_Index) continue;
    std::memmove(a_spd_ArraySearchTemp + i, a_spd_ArraySearchTemp + i + 1,
                 (v_spd_NbSortRecord - i - 1) * sizeof *a_spd_ArraySearchTemp);
    break;
  }
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    const t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
    if (ListOf(e) != vp_List || e.v_RamIndex != vp_Index) continue;
    std::memmove(a_spd_PhoneNumArraySort + i, a_spd_PhoneNumArraySort + i + 1,
                 (v_spd_NbSortRecord - i - 1) * sizeof *a_spd_PhoneNumArraySort);
    // The count falls only here, once the third table is done, because the loops before it still
    // need the full length.
    --v_spd_NbSortRecord;
    a_spd_ArrayPinyinSearch = a_spd_ArraySearchTemp;
    return;
  }
}

void spd_RemoveListFromSort(u8 vp_List) {
  // Without the sort tables there is nothing to take out.
  if (a_spd_ArraySort == nullptr) return;
  auto Keep = [vp_List](auto* pp_Table, auto vp_ListOf) {
    u16 k = 0;
    for (u16 i = 0; i < v_spd_NbSortRecord; ++i)
      if (vp_ListOf(pp_Table[i]) != vp_List) pp_Table[k++] = pp_Table[i];
    return k;
  };
  Keep(a_spd_ArraySort, [](const t_spd_RecordSort& e) { return e.v_ListName; });
  Keep(a_spd_ArraySearchTemp, [](const t_spd_RecordSort& e) { return e.v_ListName; });
  // The count is taken from the last pass only; setting it earlier would cut short the passes
  // still to come.
  v_spd_NbSortRecord = Keep(a_spd_PhoneNumArraySort, [](const t_spd_PhoneNumRecordSort& e) { return ListOf(e); });
  a_spd_ArrayPinyinSearch = a_spd_ArraySearchTemp;
  v_spd_PhoneNumLevel = SPD_LEVEL_NONE;
}

// ---------------------------------------------------------------- number order

u16 spd_DigitSet(const char* pp_Number) {
  // One bit for each kind of character, regardless of order and repeats: "112*" sets bits 1, 2 and
  // 10, which is 0x0406. A "+" or any other character adds nothing.
  u16 d = 0;
  for (const char* p = pp_Number; *p != 0; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') d |= static_cast<u16>(1u << (c - '0'));
    else if (c == '*') d |= 1u << 10;
    else if (c == '#') d |= 1u << 11;
    else if (c == 'P' || c == 'p' || c == 'W' || c == 'w') d |= 1u << 12;
    else if (c == '?') d |= 1u << 13;
  }
  return d;
}

namespace {
// Digits of a stored number in dialling order (0xF ends).
u8 Nibbles(const u8* pp_Bcd, u8 vp_Bytes, u8* pp_Out, u8 vp_Max) {
  u8 n = 0;
  for (u8 i = 0; i < vp_Bytes && n < vp_Max; ++i) {
    // The low half of a byte holds the earlier digit: 0x21 0xF3 reads as 1, 2, 3, with 0xF as the
    // end.
    const u8 lo = pp_Bcd[i] & 0x0F, hi = pp_Bcd[i] >> 4;
    if (lo == 0xF) break;
    pp_Out[n++] = lo;
    if (hi == 0xF || n >= vp_Max) break;
    pp_Out[n++] = hi;
  }
  return n;
}

int CmpDigits(const u8* a, u8 na, const u8* b, u8 nb) {
  for (u8 i = 0; i < na && i < nb; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  // With equal leading digits the shorter number comes first, so 12 sorts before 123 and 123
  // before 13.
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The main digits and the extension digits of a cached record.
void StoredNumber(u8 vp_List, u8 vp_Index, bool* pp_Empty, u8* pp_TonNpi, u8* pp_Main, u8* pp_NbMain, u8* pp_Ext,
                  u8* pp_NbExt) {
  const t_spd_RecordRAM& r = *spd_Ram(vp_List, vp_Index);
  const u8 L = r.a_PhoneNum[0];
  *pp_Empty = L == 0 || L == 0xFF;
  *pp_NbMain = *pp_NbExt = 0;
  // For an empty record the type byte and the digit buffers are not written, so callers must look
  // at the flag first.
  if (*pp_Empty) return;
  *pp_TonNpi = r.a_PhoneNum[1];
  // The length includes the type byte, hence the 1 taken off; at most ten bytes, or twenty digits,
  // are read.
  const u8 vl_Bytes = static_cast<u8>(std::min<u8>(L, 11) - 1);
  *pp_NbMain = Nibbles(r.a_PhoneNum + 2, vl_Bytes, pp_Main, 20);
  // An extension is looked up only when the main number fills all ten bytes. v_EXTId counts from
  // 1, the records from 0.
  if (vl_Bytes == 10 && spd4_71TestRecExtCorrect(vp_List, r.v_EXTId) == 7) {
    const auto* e = reinterpret_cast<const t_spd_RecordExt*>(
        spd_Record(spd4_72ExtListAssociated(vp_List), static_cast<u8>(r.v_EXTId - 1)));
    if (e->v_Type == 2) {
      const u8 n = e->a_Data[0] == 0xFF ? 0 : std::min<u8>(e->a_Data[0], 10);
      *pp_NbExt = Nibbles(e->a_Data + 1, n, pp_Ext, 20);
    }
  }
}
}  // namespace

int spd_CompareNumbers(const t_spd_PhoneNumRecordSort& a, const t_spd_PhoneNumRecordSort& b) {
  bool ea, eb;
  u8 ta = 0, tb = 0, ma[20], mb[20], xa[20], xb[20], nma, nmb, nxa, nxb;
  StoredNumber(ListOf(a), a.v_RamIndex, &ea, &ta, ma, &nma, xa, &nxa);
  StoredNumber(ListOf(b), b.v_RamIndex, &eb, &tb, mb, &nmb, xb, &nxb);
  // Empty numbers go last and equal each other. Returning here also keeps the unfilled digit
  // buffers from being compared.
  if (ea || eb) return ea == eb ? 0 : (ea ? 1 : -1);
  // The type byte outranks the digits, so equal digits with different types do not sort together.
  if (ta != tb) return ta < tb ? -1 : 1;
  if (const int d = CmpDigits(ma, nma, mb, nmb); d != 0) return d;
  // With equal main digits, a number without extension digits comes before one that has them.
  if (nxa == 0 || nxb == 0) return nxa == nxb ? 0 : (nxa == 0 ? -1 : 1);
  return CmpDigits(xa, nxa, xb, nxb);
}

void spd4_103PhoneNumSorting() {
  InsertionSort(a_spd_PhoneNumArraySort, v_spd_NbSortRecord,
                [](const t_spd_PhoneNumRecordSort& a, const t_spd_PhoneNumRecordSort& b) {
                  return spd_CompareNumbers(a, b) < 0;
                });
}

void spd4_108PhoneNumAddSortRecord(u8 vp_List, u8 vp_Index) {
  if (v_spd_NbSortRecord >= v_spd_SortCapacity) {
    spd_Gd(DIN_GD_NON_BLOCKING, 108, 1);
    return;
  }
  t_upv_PhoneNumber n{};
  spd_RecordNumber(vp_List, vp_Index, &n);
  const u16 d = spd_DigitSet(n.a_PhoneNumber);
  const t_spd_PhoneNumRecordSort x = {{static_cast<u8>(d), static_cast<u8>(d >> 8)}, vp_Index,
                                      static_cast<u8>(vp_List << 4 | SPD_LEVEL_NONE)};
  u16 lo = 0, hi = v_spd_NbSortRecord;
  // The search relies on the number table being sorted already. Going right on equality puts the
  // new record behind its equals.
  while (lo < hi) {
    const u16 mid = static_cast<u16>((lo + hi) / 2);
    if (spd_CompareNumbers(a_spd_PhoneNumArraySort[mid], x) <= 0)
      lo = static_cast<u16>(mid + 1);
    else
      hi = mid;
  }
  // The capacity test above guarantees the free place that this move needs.
  std::memmove(a_spd_PhoneNumArraySort + lo + 1, a_spd_PhoneNumArraySort + lo,
               (v_spd_NbSortRecord - lo) * sizeof x);
  a_spd_PhoneNumArraySort[lo] = x;
  // In the name and pinyin tables the record is only appended, to keep the shared count true for
  // all three; its place there comes with the next spd4_60Sorting.
  a_spd_ArraySort[v_spd_NbSortRecord] = {vp_List, vp_Index};
  a_spd_ArraySearchTemp[v_spd_NbSortRecord] = {vp_List, vp_Index};
  ++v_spd_NbSortRecord;
}

// The record leaves all three tables at once, since they share one count.
void spd4_102PhoneNumRemoveSortRecord(u8 vp_List, u8 vp_Index) { spd4_62RemoveSortRecord(vp_List, vp_Index); }

// ---------------------------------------------------------------- pinyin through the kit

namespace {
T9FieldInfo s_spd_PinyinField;

// Selects a Chinese database: 0x0200 when the current one's second byte is
// 2, else 0x0100.
void SelectDatabase(T9FieldInfo* pp_Field, u16 vp_Ldb) {
  pp_Field->nLdbNum = vp_Ldb;
  T9Event e{T9_EVT_SELECT_LDB};
  T9HandleEvent(pp_Field, &e);
}
}  // namespace

u8 spd4_122UseGetT9PinyinSymbol(u16 vp_Char, char* pp_Out) {
  T9FieldInfo* f = T9GetFieldInfoPinyin();
  T9Event e{T9_EVT_PINYIN};
  e.data.psChar = &vp_Char;
  u16 r = f != nullptr ? T9HandleEvent(f, &e) : u16{T9_NOT_INITIALISED};
  // If there is no pinyin field, or the kit reports it as not initialised, the module's own field
  // is set up. r keeps its value, so the step below makes the first lookup on it.
  if (r == T9_NOT_INITIALISED) {
    f = &s_spd_PinyinField;
    std::memset(f, 0, sizeof *f);
    SetT9FieldInfoPinyin(f);
    AllocateT9forPinyin(80);
    AllocateT9ChineseforPinyin(50, 5, 128);
    SelectDatabase(f, 0x0204);
  }
  // The same event is sent again once after another database is selected; a second failure ends in
  // a result of 0.
  if (r == T9_WRONG_LDB || r == T9_NOT_INITIALISED) {
    SelectDatabase(f, (f->nLdbNum & 0xFF) == 2 ? 0x0200 : 0x0100);
    r = T9HandleEvent(f, &e);
  }
  // The spellings are in the field's Chinese record; the first is used.
  const auto* chn = static_cast<const T9AuxChineseInfo*>(f->uLangData);
  // 0 letters tells the caller that there is no spelling, and the character is then used as it is.
  if (r != T9_SUCCESS || chn == nullptr || chn->pbSpellBuf == nullptr) return 0;
  const u8* sp = chn->pbSpellBuf;
  const u32 max = chn->nSpellBufLenMax < 16 ? chn->nSpellBufLenMax : 16;
  u8 n = 0;
  // A zero or a space ends the first spelling. At most eight letters are written and no
  // terminator, so the caller has to go by the returned count or clear its buffer.
  for (u8 i = 0; i < max && sp[i] != 0 && sp[i] != ' ' && n < 8; ++i) {
    const u8 c = sp[i];
    if (c < 0x80) {
      pp_Out[n++] = static_cast<char>(c);
      continue;
    }
    const t_spd_PinyinSymbol* s = nullptr;
    // Bytes from 0x80 up stand for a group of letters given by the symbol table. An unknown one
    // ends the spelling but keeps the letters found so far.
    for (const t_spd_PinyinSymbol& row : T9_PinYin_Define)
      if (row.v_Code == c) s = &row;
    if (s == nullptr) break;
    for (u8 j = 0; j < s->v_Length && n < 8; ++j) pp_Out[n++] = s->a_Letters[j];
  }
  return n;
}
