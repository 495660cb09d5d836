// Phonebook supervisor: the request check, the research types and the
// positions of a found record.
#include <algorithm>

#include "din3gd.h"
#include "spd0int.h"

namespace {

constexpr u16 NOT_FOUND = 0;

// One list can answer to several code bits; a shared bit is enough.
bool InMask(u16 vp_Code, u8 vp_List) { return (ar_spd_SpvDirListToAppiList[vp_List] & vp_Code) != 0; }

// A UCS2 string in the 0x80 form has its character count in the second byte, so 0x80 followed by 0
// is empty as well.
bool StringEmpty(const char* pp_String, u8 vp_Alphabet) {
  const u8 b0 = static_cast<u8>(pp_String[0]);
  if (b0 == 0) return true;
  return vp_Alphabet == UPV_ALPHABET_UCS2 && b0 == 0x80 && pp_String[1] == 0;
}

// The search string as a SIM alpha field (GSM bytes or the 0x80 form).
u8 StringAsAlpha(const char* pp_String, u8 vp_Alphabet, u8* pp_Out, u8 vp_Size) {
  // 42 bytes are copied from pp_String whatever the text length, so the caller's buffer must be at
  // least that long. The result is the number of bytes used in pp_Out.
  std::memset(pp_Out, 0xFF, vp_Size);
  char s[43];
  std::memcpy(s, pp_String, 42);
  s[42] = 0;
  if (vp_Alphabet == UPV_ALPHABET_UCS2 && static_cast<u8>(s[0]) >= 0x80 && static_cast<u8>(s[0]) <= 0x82) {
    u8 f[2 + 2 * 21];
    std::memset(f, 0xFF, sizeof f);
    upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(f, reinterpret_cast<const u8*>(s), sizeof f, 42);
    // f[0] is taken as a character count. Three characters give 1 + 2 * 3 = 7 bytes; the limit of
    // 20 gives 41, which still fits the 42-byte field of StringKeys.
    const u8 n = std::min<u8>(f[0], 20);
    pp_Out[0] = 0x80;
    std::memcpy(pp_Out + 1, f + 1, std::min<u16>(2 * n, vp_Size - 1));
    return static_cast<u8>(std::min<u16>(1 + 2 * n, vp_Size));
  }
  return static_cast<u8>(upv0_15AsciiToGsmFormat(reinterpret_cast<const u8*>(s), pp_Out, vp_Size));
}

// Keys of a search string: name key, pinyin keys; returns the characters.
struct t_Keys {
  // Each key is compared with its counterpart in the cached record: a_Name with a_Checksum,
  // a_Pinyin with a_PinyinChecksum and a_Insert with a_PinyinChecksumWithInsert.
  u8 a_Name[SPD_KEY], a_Pinyin[SPD_KEY], a_Insert[SPD_KEY];
  // Decides how many key bytes the prefix comparisons look at.
  u8 v_Chars;
  bool v_Family;
};
// Converts the string to a SIM alpha field and runs it through the checksum functions, so that its
// keys can be compared bytewise with those of the records.
t_Keys StringKeys(const char* pp_String, u8 vp_Alphabet, bool vp_RemoveSpaces) {
  t_Keys k{};
  u8 a[42];
  u8 n = StringAsAlpha(pp_String, vp_Alphabet, a, sizeof a);
  u16 c[64];
  bool vl_Ucs2 = false;
  u8 vl_Chars = spd_NameChars(a, n, c, 42, &vl_Ucs2);
  // Only the character count drops: four characters with one space among them count as 3. The keys
  // are still computed from the unchanged field.
  if (vp_RemoveSpaces) {
    u8 m = 0;
    for (u8 i = 0; i < vl_Chars; ++i)
      if (c[i] != 0x0020) ++m;
    vl_Chars = m;
  }
  k.v_Chars = vl_Chars;
  const u8 b = spd4_61ComputeChecksum(a, n, k.a_Name);
  k.v_Family = (b & 1) != 0;
  u8 vl_Bits = 0;
  spd4_61_BSTComputeChecksum(a, n, k.a_Pinyin, k.a_Insert, &vl_Bits, false);
  return k;
}

// A key begins with another over n characters (packed: (3n + 1) / 2 bytes,
// the last low nibble cleared).
bool PrefixPacked(const u8* pp_Key, const u8* pp_Prefix, u8 vp_Chars, int* pp_Order = nullptr) {
  // A character takes three nibbles. For 3 characters that is 9 nibbles, so 5 bytes are compared
  // and the low nibble of the fifth, which belongs to the next character, is masked off on both
  // sides.
  const u8 L = static_cast<u8>(std::min<u16>((3 * std::min<u8>(vp_Chars, 42) + 1) / 2, SPD_KEY));
  // No characters means no match; the order is then reported as positive, as if the key sorted
  // after the prefix.
  if (L == 0) {
    if (pp_Order) *pp_Order = 1;
    return false;
  }
  u8 a[SPD_KEY], b[SPD_KEY];
  std::memcpy(a, pp_Key, L);
  std::memcpy(b, pp_Prefix, L);
  a[L - 1] &= 0xF0;
  b[L - 1] &= 0xF0;
  const int r = std::memcmp(a, b, L);
  // The sign tells a caller walking a sorted table whether the key lies before (negative) or after
  // (positive) the prefix.
  if (pp_Order) *pp_Order = r;
  return r == 0;
}

// Unpacked variant for family names: two bytes per character plus two more, so one character
// compares 4 bytes.
bool PrefixRaw(const u8* pp_Key, const u8* pp_Prefix, u8 vp_Chars) {
  const u8 L = static_cast<u8>(std::min<u16>(2 * vp_Chars + 2, SPD_KEY));
  return std::memcmp(pp_Key, pp_Prefix, L) == 0;
}

const t_spd_RecordRAM& RamOf(const t_spd_RecordSort& e) { return *spd_Ram(e.v_ListName, e.v_RamIndex); }

// Entries of the mask in a sort table, walked from the n-th (1-based).
u16 MaskCount(const t_spd_RecordSort* pp_Table, u16 vp_Code) {
  u16 n = 0;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) n += InMask(vp_Code, pp_Table[i].v_ListName);
  return n;
}
// Index in the table of the n-th entry of the mask; v_spd_NbSortRecord if none.
u16 NthOfMask(const t_spd_RecordSort* pp_Table, u16 vp_Code, u16 vp_N) {
  // vp_N = 0 matches nothing, because k is at least 1 when it is compared. The result is then
  // v_spd_NbSortRecord, the same end mark as for a position past the last entry.
  u16 k = 0;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i)
    if (InMask(vp_Code, pp_Table[i].v_ListName) && ++k == vp_N) return i;
  return v_spd_NbSortRecord;
}
u16 LastOfMask(const t_spd_RecordSort* pp_Table, u16 vp_Code) {
  // The decrement sits in the condition so that index 0 is visited and the unsigned counter still
  // ends the loop.
  for (u16 i = v_spd_NbSortRecord; i-- > 0;)
    if (InMask(vp_Code, pp_Table[i].v_ListName)) return i;
  return v_spd_NbSortRecord;
}

// Table entries hold 0-based indexes while callers expect 1-based record numbers; 0 stays free for
// NOT_FOUND.
u16 Found(const t_spd_RecordSort& e, t_spd_Found* pp_Found) {
  pp_Found->v_List = e.v_ListName;
  return static_cast<u16>(e.v_RamIndex + 1);
}
// Turns the end mark of NthOfMask and LastOfMask into NOT_FOUND and leaves pp_Found as it was.
u16 FoundAt(const t_spd_RecordSort* pp_Table, u16 vp_Index, t_spd_Found* pp_Found) {
  return vp_Index < v_spd_NbSortRecord ? Found(pp_Table[vp_Index], pp_Found) : NOT_FOUND;
}

// (insert key, name key) of an entry against the string's.
int CmpEntry(const t_spd_RecordSort& e, const t_Keys& k) {
  // The insert key decides and the name key breaks ties. Alphabetical stops at the first greater
  // entry for types 9 and 10, which requires a_spd_ArraySort to be in this order.
  const int a = std::memcmp(RamOf(e).a_PinyinChecksumWithInsert, k.a_Insert, SPD_KEY);
  return a != 0 ? a : std::memcmp(RamOf(e).a_Checksum, k.a_Name, SPD_KEY);
}
// Equal insert keys are enough as long as the entry's name key does not sort before the string's.
bool EqualAs4(const t_spd_RecordSort& e, const t_Keys& k) {
  return std::memcmp(RamOf(e).a_PinyinChecksumWithInsert, k.a_Insert, SPD_KEY) == 0 &&
         std::memcmp(RamOf(e).a_Checksum, k.a_Name, SPD_KEY) >= 0;
}
bool BeginsAs5(const t_spd_RecordSort& e, const t_Keys& k) {
  const t_spd_RecordRAM& r = RamOf(e);
  // Raw comparison is used only when both the record and the string are family names; a mixed pair
  // goes through the packed form.
  if (spd_IsFamily(r) && k.v_Family) return PrefixRaw(r.a_Checksum, k.a_Name, k.v_Chars);
  return PrefixPacked(r.a_Checksum, k.a_Name, k.v_Chars);
}

// 0 and 0xFFFF both mean "from the first entry"; other values are positions within the mask.
u16 StartOf(u16 vp_N) { return vp_N == 0 || vp_N == 0xFFFF ? 1 : vp_N; }

// Alphabetical research types 4 to 10.
u16 Alphabetical(u8 vp_Type, u16 vp_Code, u16 vp_N, const char* pp_String, u8 vp_Alphabet, t_spd_Found* pp_Found) {
  const t_spd_RecordSort* t = a_spd_ArraySort;
  const u16 vl_Count = MaskCount(t, vp_Code);
  // Without a string the types simply step through the mask by position and differ in what happens
  // past the end: 7 wraps to the first entry and 9 stays on the last. Type 10 does so only when
  // vp_N exceeds the size of the whole table; otherwise it finds nothing, like the remaining
  // types.
  if (StringEmpty(pp_String, vp_Alphabet)) {
    const u16 i = NthOfMask(t, vp_Code, vp_N);
    if (i < v_spd_NbSortRecord) return FoundAt(t, i, pp_Found);
    if (vp_Type == 7) return FoundAt(t, NthOfMask(t, vp_Code, 1), pp_Found);
    if (vp_Type == 9 || (vp_Type == 10 && vp_N > v_spd_NbSortRecord)) return FoundAt(t, LastOfMask(t, vp_Code), pp_Found);
    return NOT_FOUND;
  }
  const t_Keys k = StringKeys(pp_String, vp_Alphabet, false);
  const u16 vl_From = NthOfMask(t, vp_Code, StartOf(vp_N));
  u16 vl_Before = v_spd_NbSortRecord;
  for (u16 i = vl_From; i < v_spd_NbSortRecord; ++i) {
    if (!InMask(vp_Code, t[i].v_ListName)) continue;
    switch (vp_Type) {
      case 4:
        if (EqualAs4(t[i], k)) return Found(t[i], pp_Found);
        break;
      case 5:
        // An equal entry is accepted as in type 4; beyond that, an entry that sorts later must
        // also begin with the string.
        if (EqualAs4(t[i], k) || (CmpEntry(t[i], k) > 0 && BeginsAs5(t[i], k))) return Found(t[i], pp_Found);
        break;
      case 6:
      case 7:
      case 8:
        // Types 6, 7 and 8 take the first entry at or after the string. They differ after the
        // loop: 6 falls back to the last entry of the mask, 7 to the first, 8 to nothing.
        if (CmpEntry(t[i], k) >= 0 || EqualAs4(t[i], k)) return Found(t[i], pp_Found);
        break;
      default:  // 9, 10
        if (EqualAs4(t[i], k)) return Found(t[i], pp_Found);
        // A break would only leave the switch, so the index is moved to the last entry and the
        // loop ends on its next step. Until then vl_Before follows the last entry that sorts
        // before the string.
        if (CmpEntry(t[i], k) > 0) i = v_spd_NbSortRecord - 1;
        else vl_Before = i;
        break;
    }
  }
  (void)vl_Count;
  if (vp_Type == 6) return FoundAt(t, LastOfMask(t, vp_Code), pp_Found);
  if (vp_Type == 7) return FoundAt(t, NthOfMask(t, vp_Code, 1), pp_Found);
  if (vp_Type == 9 || vp_Type == 10) {
    // No equal entry was met, so the nearest earlier one is the answer. When there is none, type 9
    // gives the last entry of the mask and type 10 nothing.
    if (vl_Before < v_spd_NbSortRecord) return Found(t[vl_Before], pp_Found);
    if (vp_Type == 9) return FoundAt(t, LastOfMask(t, vp_Code), pp_Found);
  }
  return NOT_FOUND;
}

// Keypad digits against the top nibbles of the name key.
bool DigitsMatch(const t_spd_RecordRAM& r, const char* pp_Digits) {
  // Digits are read from byte 30 of the key on, two per byte with the high nibble first: "25"
  // matches a byte of 0x25. At most 20 digits are checked, any other character rejects the record,
  // and an empty string matches.
  for (u8 i = 0; pp_Digits[i] != 0 && i < 20; ++i) {
    const char c = pp_Digits[i];
    if (c < '0' || c > '9') return false;
    const u8 b = r.a_Checksum[30 + i / 2];
    const u8 vl_Nibble = i % 2 == 0 ? b >> 4 : b & 0x0F;
    if (vl_Nibble != c - '0') return false;
  }
  return true;
}

// ---------------------------------------------------------------- numbers

void WithoutPlus(const char* pp_In, char* pp_Out, u8 vp_Size) {
  // Dropping '+' from both sides lets "+4412" and "4412" compare as equal. Output that does not
  // fit is cut, and the terminator is always written.
  u8 n = 0;
  for (u8 i = 0; pp_In[i] != 0 && n + 1 < vp_Size; ++i)
    if (pp_In[i] != '+') pp_Out[n++] = pp_In[i];
  pp_Out[n] = 0;
}

// Walks the records of each list in the mask and not a sort table. Lists that are not in
// SPD_STATE_P are passed over, as are SPD_INFNB, empty records and records without a number.
u16 NumberSearch(u8 vp_Type, u16 vp_Code, const char* pp_String, t_spd_Found* pp_Found) {
  char s[43];
  WithoutPlus(pp_String, s, sizeof s);
  const u8 vl_SearchLength = static_cast<u8>(std::strlen(s));
  u8 vl_Best = 0, vl_BestLength = 0xFF;
  u16 vl_Record = NOT_FOUND;
  for (u8 l = 0; l <= SPD_BDN; ++l) {
    if (l == SPD_INFNB || !InMask(vp_Code, l) || a_spd_ListConfig[l].v_InitFlag != SPD_STATE_P) continue;
    for (u8 i = 0; i < a_spd_ListConfig[l].v_VisibleSize; ++i) {
      if (spd4_35SimRecordEmpty(l, i)) continue;
      t_upv_PhoneNumber n{};
      spd_RecordNumber(l, i, &n);
      char d[43];
      WithoutPlus(n.a_PhoneNumber, d, sizeof d);
      const u8 vl_Length = static_cast<u8>(std::strlen(d));
      if (vl_Length == 0) continue;
      u8 vl_Score;
      if (vp_Type == 2) {
        // Type 2 cuts the stored number to the search length, so searching "0612" finds
        // "0612345678".
        if (vl_Length > vl_SearchLength) d[vl_SearchLength] = 0;
        vl_Score = p_upv_CmpGsmString(s, d, 0);
      } else if (vp_Type == 3) {
        char cut[43];
        std::memcpy(cut, s, sizeof cut);
        // Type 3 works the other way: the search string is cut to the length of the stored number,
        // which must not be the longer one. Among the matches the shortest number wins, and the
        // first one on equal lengths.
        if (vl_Length < vl_SearchLength) cut[vl_Length] = 0;
        if (p_upv_CmpGsmString(cut, d, 0) == 0 || vl_Length > vl_SearchLength) continue;
        if (vl_Length < vl_BestLength) {
          vl_BestLength = vl_Length;
          vl_Record = static_cast<u16>(i + 1);
          pp_Found->v_List = l;
        }
        continue;
      } else {
        vl_Score = p_upv_CmpGsmString(s, d, 0);
      }
      // A score of 0 is no match. The strict comparison keeps the earliest record when scores are
      // equal.
      if (vl_Score > vl_Best) {
        vl_Best = vl_Score;
        vl_Record = static_cast<u16>(i + 1);
        pp_Found->v_List = l;
      }
    }
  }
  return vl_Record;
}

u8 LevelOf(const t_spd_PhoneNumRecordSort& e) { return e.v_ListLevel & 0x0F; }
// The list shares this byte in the high nibble and has to survive each level change, so a level
// must fit in 4 bits.
void SetLevel(t_spd_PhoneNumRecordSort& e, u8 vp_Level) {
  e.v_ListLevel = static_cast<u8>((e.v_ListLevel & 0xF0) | (vp_Level & 0x0F));
}
u8 ListOfNumber(const t_spd_PhoneNumRecordSort& e) { return e.v_ListLevel >> 4; }

bool Contains(const t_spd_PhoneNumRecordSort& e, const char* pp_String, u16 vp_Digits) {
  // The stored digit set is a cheap first filter: if a digit of the search string does not occur
  // in the number at all, the number need not be rebuilt from the cache for the text search.
  const u16 d = static_cast<u16>(e.a_Digits[0] | e.a_Digits[1] << 8);
  if ((d & vp_Digits) != vp_Digits) return false;
  t_upv_PhoneNumber n{};
  spd_RecordNumber(ListOfNumber(e), e.v_RamIndex, &n);
  return std::strstr(n.a_PhoneNumber, pp_String) != nullptr;
}

u16 NumberContains(u8 vp_Op, u16 vp_Code, u16 vp_N, const char* pp_String, t_spd_Found* pp_Found) {
  // A read request builds the subset of numbers containing the string; other operations step
  // through the subset left by the last read. An entry belongs to it when its level equals
  // v_spd_PhoneNumLevel, which is the length of the string.
  if (v_spd_PhoneNumOpType == APPI_DIR_READ_REQ) {
    char s[11] = {};
    std::strncpy(s, pp_String, 10);
    const u8 L = static_cast<u8>(std::strlen(s));
    const u16 vl_Digits = spd_DigitSet(s);
    const char* o = a_spd_PhoneNumSearchString;
    const u8 vl_OldLength = static_cast<u8>(std::strlen(o));
    const bool vl_Same = v_spd_PhoneNumLevel != SPD_LEVEL_NONE && v_spd_PhoneNumListTypeOnAppi == (vp_Code & 0xFF);
    u16 vl_Count = 0;
    // The string grew, for instance from "06" to "061": a number containing the longer one was
    // already in the subset, so only current members are tested again.
    if (vl_Same && L > 0 && vl_OldLength > 0 && L > vl_OldLength && std::strncmp(s, o, vl_OldLength) == 0) {
      for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
        t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
        if (LevelOf(e) != v_spd_PhoneNumLevel) continue;
        SetLevel(e, Contains(e, s, vl_Digits) ? L : u8{SPD_LEVEL_NONE});
      }
    } else if (vl_Same && L > 0 && L < vl_OldLength && std::strncmp(s, o, L) == 0) {
      for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
        t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
        if (!InMask(vp_Code, ListOfNumber(e))) continue;
        // The string got shorter. Members contain the shorter string too and just take the new
        // level, while entries outside the subset have to be tested again.
        if (LevelOf(e) == SPD_LEVEL_NONE || LevelOf(e) < L) {
          if (Contains(e, s, vl_Digits)) SetLevel(e, L);
        } else {
          SetLevel(e, L);
        }
      }
    } else if (!(vl_Same && L == vl_OldLength && std::strcmp(s, o) == 0)) {
      for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
        t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
        const bool m = InMask(vp_Code, ListOfNumber(e)) && (L == 0 || Contains(e, s, vl_Digits));
        SetLevel(e, m ? L : u8{SPD_LEVEL_NONE});
      }
    }
    for (u16 i = 0; i < v_spd_NbSortRecord; ++i) vl_Count += LevelOf(a_spd_PhoneNumArraySort[i]) == L;
    std::memcpy(a_spd_PhoneNumSearchString, s, sizeof s);
    v_spd_PhoneNumLevel = L;
    v_spd_PhoneNumListTypeOnAppi = static_cast<u8>(vp_Code);
    v_spd_PhoneNumNbSubRecord = vl_Count;
  }
  (void)vp_Op;
  u16 n = vp_N;
  // Position 0 stands for the last member. One past the last wraps to the first, but only for a
  // read-next; with 5 members, 6 becomes 1 there and finds nothing otherwise.
  if (n == 0) n = v_spd_PhoneNumNbSubRecord;
  if (n == v_spd_PhoneNumNbSubRecord + 1 && v_spd_PhoneNumOpType == APPI_DIR_READ_NEXT_REQ) n = 1;
  if (n == 0 || n > v_spd_PhoneNumNbSubRecord) return NOT_FOUND;
  u16 k = 0;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    const t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
    if (LevelOf(e) != v_spd_PhoneNumLevel || ++k != n) continue;
    pp_Found->v_List = ListOfNumber(e);
    return static_cast<u16>(e.v_RamIndex + 1);
  }
  return NOT_FOUND;
}

// ---------------------------------------------------------------- single lists

bool Empty(u8 vp_List, u16 vp_Record) { return spd4_35SimRecordEmpty(vp_List, static_cast<u8>(vp_Record - 1)); }

// Looks for a non-empty record from vp_N on. Types 12 and 13 go forward, the others backward; 12
// and 14 wrap at the ends, while 13 and 15 stop with NOT_FOUND.
u16 Scan(u8 vp_List, u16 vp_N, u8 vp_Type) {
  const u8 vl_Size = a_spd_ListConfig[vp_List].v_VisibleSize;
  if (vl_Size == 0) return NOT_FOUND;
  const bool vl_Forward = vp_Type == 12 || vp_Type == 13;
  const bool vl_Wrap = vp_Type == 12 || vp_Type == 14;
  u16 n = vp_N;
  // The wrapping types accept a start one step outside the list. In a list of 10, position 11
  // starts at 1 for type 12 and position 0 starts at 10 for type 14.
  if (vp_Type == 12 && n == vl_Size + 1u) n = 1;
  if (vp_Type == 14 && n == 0) n = vl_Size;
  if (n == 0 || n > vl_Size) return NOT_FOUND;
  // At most vl_Size steps are made, so a wrapping scan of an entirely empty list comes to an end.
  for (u16 step = 0; step < vl_Size; ++step) {
    if (!Empty(vp_List, n)) return n;
    if (vl_Forward) {
      if (n == vl_Size) {
        if (!vl_Wrap) return NOT_FOUND;
        n = 1;
      } else {
        ++n;
      }
    } else {
      if (n == 1) {
        if (!vl_Wrap) return NOT_FOUND;
        n = vl_Size;
      } else {
        --n;
      }
    }
  }
  return NOT_FOUND;
}

u16 ByBearer(u8 vp_List, u8 vp_Type) {
  // Indexed by research type minus 17, so a caller must pass types 17 to 20 only.
  static constexpr u8 ka_Capability[4] = {0, 3, 2, 6};
  const u8 c = spd4_75CcpListAssociated(vp_List);
  bool vl_AnyLink = false;
  u16 vl_WithoutLink = NOT_FOUND;
  for (u8 i = 0; i < a_spd_ListConfig[vp_List].v_VisibleSize; ++i) {
    if (spd4_35SimRecordEmpty(vp_List, i)) continue;
    const u8 id = spd_Ram(vp_List, i)->v_CCPId;
    // The link check comes first: for a list without a bearer satellite c is SPD_NO_LIST, and a
    // result other than 3 keeps it from being used as an index.
    if (spd4_70TestRecCcpCorrect(vp_List, id) == 3 && a_spd_ListConfig[c].v_InitFlag == SPD_STATE_P) {
      vl_AnyLink = true;
      const u8* x = spd_Record(c, static_cast<u8>(id - 1));
      t_upv_Bc b{};
      b.v_Length = x[0] == 0xFF ? 0 : std::min<u8>(x[0], 8);
      std::memcpy(b.a_Contents, x + 1, b.v_Length);
      if (upv3_60GetTransInfoElement(&b) == ka_Capability[vp_Type - 17]) return static_cast<u16>(i + 1);
    } else if (vl_WithoutLink == NOT_FOUND) {
      vl_WithoutLink = static_cast<u16>(i + 1);
    }
  }
  // The whole list is scanned before a record without a usable bearer is considered. Type 17
  // accepts it whenever no bearer matched; types 18 to 20 accept it only if no record in the list
  // has a usable one.
  return vp_Type == 17 || !vl_AnyLink ? vl_WithoutLink : NOT_FOUND;
}

// ---------------------------------------------------------------- information numbers

const t_spd_RecordInfNb& Inf(u16 vp_Record) {
  return *reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(SPD_INFNB, static_cast<u8>(vp_Record - 1)));
}
// The tree of information numbers is stored flat: the low four bits of the flags give the depth,
// and a record's children follow it. Records are numbered from 1.
u8 InfLevel(u16 vp_Record) { return Inf(vp_Record).v_Flags & 0x0F; }
bool InfEmpty(u16 vp_Record) { return Inf(vp_Record).v_Flags == 0xFF; }
// The parent is the nearest earlier record with a smaller level. With levels 1, 2, 3, 2 the parent
// of record 4 is record 1. The result is 0 when there is none.
u16 InfParent(u16 vp_Record) {
  const u8 vl_Level = InfLevel(vp_Record);
  for (u16 r = vp_Record; r-- > 1;)
    if (!InfEmpty(r) && InfLevel(r) < vl_Level) return r;
  return 0;
}
u16 InfNext(u16 vp_Record) {
  const u16 vl_Size = a_spd_ListConfig[SPD_INFNB].v_VisibleSize;
  for (u16 r = static_cast<u16>(vp_Record + 1); r <= vl_Size; ++r)
    if (!InfEmpty(r)) return r;
  return 0;
}

// Types 24 to 27 read record vp_N without checking it, so the request must first have passed
// spd4_32TestRequestCorrect, which refuses numbers out of range and empty records.
u16 InfNavigation(u8 vp_Type, u16 vp_N) {
  const u16 vl_Size = a_spd_ListConfig[SPD_INFNB].v_VisibleSize;
  if (vp_Type == 23) {
    for (u16 r = 1; r <= vl_Size; ++r)
      if (!InfEmpty(r) && InfLevel(r) == 1) return r;
    return NOT_FOUND;
  }
  if (vp_Type == 26) {
    // A first child can only be the next non-empty record, and only when it lies exactly one level
    // deeper.
    const u16 c = InfNext(vp_N);
    return c != 0 && InfLevel(c) == InfLevel(vp_N) + 1 ? c : NOT_FOUND;
  }
  if (vp_Type == 27) return InfParent(vp_N);
  // 24, 25: siblings under the same parent, wrapping.
  const u16 vl_Parent = InfParent(vp_N);
  // A sibling has the same level and the same parent. With levels 1, 2, 3, 2, going forward from
  // record 4 finds no later sibling and wraps to record 2. A record without siblings leads back to
  // itself.
  const u8 vl_Level = InfLevel(vp_N);
  u16 vl_First = 0, vl_Last = 0, vl_Next = 0, vl_Previous = 0;
  for (u16 r = 1; r <= vl_Size; ++r) {
    if (InfEmpty(r) || InfLevel(r) != vl_Level || InfParent(r) != vl_Parent) continue;
    if (vl_First == 0) vl_First = r;
    vl_Last = r;
    if (r < vp_N) vl_Previous = r;
    if (r > vp_N && vl_Next == 0) vl_Next = r;
  }
  if (vp_Type == 24) return vl_Next != 0 ? vl_Next : vl_First;
  return vl_Previous != 0 ? vl_Previous : vl_Last;
}

// ---------------------------------------------------------------- pinyin

// The initials filter of a pinyin candidate.
bool InitialsAccept(const t_spd_RecordRAM& r) {
  // Returns true when the record passes the filter. A first byte of 127 counts as no initials,
  // like 0, and with neither filter set each record passes.
  const u8 i0 = static_cast<u8>(a_SearchedString_Initials[0]), s0 = static_cast<u8>(a_SearchedString_Stroke[0]);
  const bool vl_InitialsEmpty = i0 == 0 || i0 == 127;
  if (vl_InitialsEmpty && s0 == 0) return true;
  auto OneSpace = [](const char* s) {
    // This is the 0x80 form of a single space; it also lets each record pass.
    return static_cast<u8>(s[0]) == 0x80 && s[1] == 1 && s[2] == 0 && s[3] == 0x20;
  };
  if (OneSpace(a_SearchedString_Initials) || OneSpace(a_SearchedString_Stroke)) return true;
  // The stroke string is used in preference to the initials when both are set.
  const char* f = s0 != 0 ? a_SearchedString_Stroke : a_SearchedString_Initials;
  char s[42] = {};
  std::memcpy(s, f, 40);
  const u8 vl_Alphabet = static_cast<u8>(s[0]) == 0x80 ? UPV_ALPHABET_UCS2 : UPV_ALPHABET_8BIT;
  const t_Keys k = StringKeys(s, vl_Alphabet, false);
  // Which key of the record is compared depends on whether initials were given, even if the text
  // being compared is the stroke string.
  return PrefixPacked(vl_InitialsEmpty ? r.a_PinyinChecksumAllInitials : r.a_PinyinChecksumInitials, k.a_Pinyin,
                      k.v_Chars);
}

u16 Pinyin(u16 vp_Code, u16 vp_N, const char* pp_String, u8 vp_Alphabet, t_spd_Found* pp_Found) {
  // An empty string steps through the table that a_spd_ArrayPinyinSearch points to at the moment,
  // which may be the result of an earlier search. A position beyond the mask gives the first entry
  // of the table.
  if (StringEmpty(pp_String, vp_Alphabet)) {
    const t_spd_RecordSort* t = a_spd_ArrayPinyinSearch;
    const u16 i = NthOfMask(t, vp_Code, vp_N);
    if (i < v_spd_NbSortRecord) return Found(t[i], pp_Found);
    return v_spd_NbSortRecord != 0 ? Found(t[0], pp_Found) : NOT_FOUND;
  }
  a_spd_ArrayPinyinSearch = a_spd_ArraySearchTemp;
  v_CountInitialsSearchIndex = 0;
  gv_FirstFound = 0;
  gv_NbFound = 0;
  // The result table starts as a full copy, so that places not overwritten by hits still hold
  // valid entries.
  std::memcpy(a_spd_ArraySearchByInitials, a_spd_ArraySearchTemp, v_spd_NbSortRecord * sizeof(t_spd_RecordSort));
  const t_Keys k = StringKeys(pp_String, vp_Alphabet, false);
  const t_spd_RecordSort* t = a_spd_ArraySearchTemp;
  u16 vl_Result = NOT_FOUND;
  u16 vl_LastPassed = v_spd_NbSortRecord;
  bool vl_First = true;
  if (k.v_Chars != 0) {
    for (u16 i = NthOfMask(t, vp_Code, StartOf(vp_N)); i < v_spd_NbSortRecord; ++i) {
      if (!InMask(vp_Code, t[i].v_ListName)) continue;
      int vl_Order = 0;
      if (PrefixPacked(RamOf(t[i]).a_PinyinChecksum, k.a_Pinyin, k.v_Chars, &vl_Order)) {
        if (!InitialsAccept(RamOf(t[i]))) continue;
        if (vl_First) {
          gv_FirstFound = i;
          vl_First = false;
        }
        // Hits are written one after another from the place of the first hit on, closing the gaps
        // left by entries that the mask or the initials filter rejected.
        const u16 vl_At = static_cast<u16>(gv_FirstFound + v_CountInitialsSearchIndex);
        if (vl_At < v_spd_NbSortRecord) a_spd_ArraySearchByInitials[vl_At] = t[i];
        ++v_CountInitialsSearchIndex;
        if (vl_Result == NOT_FOUND) vl_Result = Found(t[i], pp_Found);
        ++gv_NbFound;
      } else if (vl_Order > 0) {
        break;
      } else {
        vl_LastPassed = i;
      }
    }
  }
  // Later position requests go through this pointer and therefore count in the table just built.
  a_spd_ArrayPinyinSearch = a_spd_ArraySearchByInitials;
  // With no hit, the last entry that sorts before the string is offered as the nearest one.
  if (vl_Result == NOT_FOUND && vl_LastPassed < v_spd_NbSortRecord) return Found(t[vl_LastPassed], pp_Found);
  return vl_Result;
}

u16 NameInPinyinOrder(u8 vp_Type, u16 vp_Code, u16 vp_N, const char* pp_String, u8 vp_Alphabet,
                      t_spd_Found* pp_Found) {
  const t_spd_RecordSort* t = a_spd_ArrayPinyinSearch;
  if (v_spd_NbSortRecord == 0) return NOT_FOUND;
  if (StringEmpty(pp_String, vp_Alphabet)) return Found(t[0], pp_Found);
  const t_Keys k = StringKeys(pp_String, vp_Alphabet, vp_Type == 30);
  // Two zero bytes at the start of the name key select the raw comparison instead of the packed
  // one.
  const bool vl_Cjk = k.a_Name[0] == 0 && k.a_Name[1] == 0;
  auto Match = [&](const t_spd_RecordSort& e) {
    return vl_Cjk ? PrefixRaw(RamOf(e).a_Checksum, k.a_Name, k.v_Chars)
                  : PrefixPacked(RamOf(e).a_Checksum, k.a_Name, k.v_Chars);
  };
  if (vp_Type == 30) {
    // Here vp_N is a position in the whole table, not within the mask;
    // spd4_125GetPinyinExactIdentifier yields positions of that kind. 0 starts at the first entry
    // and 0xFFFF at the last.
    u16 vl_From = vp_N == 0 ? 0 : (vp_N == 0xFFFF ? static_cast<u16>(v_spd_NbSortRecord - 1) : static_cast<u16>(vp_N - 1));
    u16 vl_Result = NOT_FOUND;
    gv_NbFound = 0;
    for (u16 i = vl_From; i < v_spd_NbSortRecord; ++i) {
      if (!InMask(vp_Code, t[i].v_ListName) || !Match(t[i])) continue;
      // The loop goes on after the first hit so that gv_NbFound counts all matches from the start
      // position on.
      ++gv_NbFound;
      if (vl_Result == NOT_FOUND) vl_Result = Found(t[i], pp_Found);
    }
    if (vl_Result != NOT_FOUND) return vl_Result;
    // Without a match the last SPD_ADN entry is returned, whatever the mask says.
    for (u16 i = v_spd_NbSortRecord; i-- > 0;)
      if (t[i].v_ListName == SPD_ADN) return Found(t[i], pp_Found);
    return NOT_FOUND;
  }
  if (vp_N != 0) {
    u16 vl_From = vp_N >= 0xFFFE ? static_cast<u16>(v_spd_NbSortRecord - 1)
                                 : std::min<u16>(static_cast<u16>(vp_N - 1), static_cast<u16>(v_spd_NbSortRecord - 1));
    // Type 29 searches backward. Index 0 needs no test, because the first entry is returned anyway
    // when nothing matches.
    for (u16 i = vl_From; i >= 1; --i)
      if (InMask(vp_Code, t[i].v_ListName) && Match(t[i])) return Found(t[i], pp_Found);
  }
  return Found(t[0], pp_Found);
}

}  // namespace

// ---------------------------------------------------------------- the request check

u8 spd4_32TestRequestCorrect(u8 vp_Op, u16 vp_Code, u16 vp_RecordId, u8 vp_ResearchType, const char* pp_String) {
  // Returns SPD_ACCEPTED, an error code, or the v_InitFlag of a list that is not ready.
  // spd4_02ManageResearch repeats few of these checks, so a request has to pass here first.
  if (vp_ResearchType > SPD_RESEARCH_MAX && vp_ResearchType != SPD_RESEARCH_NONE) return SPD_ERR_RESEARCH;
  if (vp_ResearchType == 16 && ((vp_Code & 0x00FF) != 0 || vp_Op != SPD_REQ_READ)) return SPD_ERR_INCONSISTENT;
  const bool vl_HasString = pp_String != nullptr && pp_String[0] != 0;
  // A follow-up to a number search uses the subset that NumberContains stored, so it may bring
  // neither a string nor a list of its own. One position past the last member is allowed, because
  // read-next wraps from there.
  if (vp_ResearchType == 22 && v_spd_PhoneNumOpType != APPI_DIR_READ_REQ) {
    if (vl_HasString || vp_Code != SPD_CODE_ALL) return SPD_ERR_NUMBER_SEARCH;
    if (v_spd_PhoneNumLevel == SPD_LEVEL_NONE || vp_RecordId > v_spd_PhoneNumNbSubRecord + 1u)
      return SPD_ERR_INCONSISTENT;
    return SPD_ACCEPTED;
  }
  u8 l = spd_ListOfCode(vp_Code);
  if (l != SPD_NO_LIST) {
    // Call sub-lists have no configuration of their own; state and access are judged on SPD_CLIST,
    // but the size below comes from the sub-list.
    const u8 vl_List = spd_IsSubList(l) ? u8{SPD_CLIST} : l;
    const t_spd_ListConfig& c = a_spd_ListConfig[vl_List];
    if (!vl_HasString && (vp_ResearchType < 17 || vp_ResearchType > 20)) {
      const u16 vl_Size = spd_IsSubList(l) ? a_spd_EepromListConfig[l - SPD_FIRST_SUBLIST] : c.v_RealSize;
      // One past the end is let through for the researches that wrap, and 0xFFFF as a special
      // start value. With 10 records, 11 passes and 12 is refused.
      if (vp_RecordId > vl_Size && vp_RecordId != vl_Size + 1u && vp_RecordId != 0xFFFF) return SPD_ERR_RANGE;
    }
    if (l == SPD_ADN && upv1_11FdnRestrictedMode() && !upv_AccessGranted(upv1_13TestAllAccessFiles(UPV_EF_ADN)))
      return SPD_ERR_NOT_IN_FDN;
    if (l == SPD_BDN && !upv1_12BdnRestrictedMode() && vp_Op == SPD_REQ_READ) return SPD_ERR_BDN_OFF;
    if (c.v_InitFlag == SPD_STATE_R) {
      // While a list is still in SPD_STATE_R, reads of types 11 to 15 are accepted for records
      // below v_RecordNum of the list being initialised; anything else gets the state back.
      const bool vl_Read = vp_ResearchType >= 11 && vp_ResearchType <= 15 && vp_RecordId != 0 &&
                           vp_RecordId < s_spd_InitConfig.v_RecordNum && s_spd_InitConfig.v_ListType == vl_List;
      return vl_Read && vp_Op == SPD_REQ_READ ? u8{SPD_ACCEPTED} : c.v_InitFlag;
    }
    if (c.v_InitFlag != SPD_STATE_P) return c.v_InitFlag;
    if (l == SPD_INFNB) {
      if (vp_Op != SPD_REQ_READ) return SPD_ERR_INCONSISTENT;
      if (vp_ResearchType < 23 || vp_ResearchType > 27) return 205;
      // Type 23 starts from the top of the tree and needs no record; the others move from an
      // existing one.
      if (vp_ResearchType != 23) {
        if (vp_RecordId == 0 || vp_RecordId > c.v_VisibleSize) return SPD_ERR_RANGE;
        if (InfEmpty(vp_RecordId)) return 204;
      }
      if (vp_ResearchType == 26) {
        if (Inf(vp_RecordId).v_EntryType != 0) return 205;
        // A level has four bits, so nothing can lie below level 15.
        if (InfLevel(vp_RecordId) == 15) return 203;
        const u16 vl_Next = InfNext(vp_RecordId);
        // The next non-empty record must be deeper, otherwise the current one has no children and
        // the answer is 202.
        if (vl_Next == 0 || InfLevel(vl_Next) <= InfLevel(vp_RecordId)) return 202;
      }
      if (vp_ResearchType == 27 && InfLevel(vp_RecordId) < 2) return 203;
    }
  } else {
    // A combination: known lists only, for a research over several, each
    // of them present.
    constexpr u16 k_Known = 0x007F | 0x3F00;
    // These types work on one list. A combination is still accepted for a save with record 0,
    // where the first empty record of several lists is wanted.
    const bool vl_OneList = (vp_ResearchType >= 11 && vp_ResearchType <= 20 && vp_ResearchType != 16) ||
                            (vp_ResearchType >= 23 && vp_ResearchType <= 27) || vp_ResearchType == SPD_RESEARCH_NONE;
    if (vp_Code == 0 || (vp_Code & ~k_Known) != 0 || (vl_OneList && !(vp_Op == SPD_REQ_SAVE && vp_RecordId == 0)))
      return SPD_ERR_LIST;
    // The first list of the combination that cannot be used decides the answer, so one unready
    // list refuses the whole request.
    for (u8 i = 0; i < 21; ++i) {
      if (ar_spd_SpvDirListToAppiList[i] == 0 || !InMask(vp_Code, i)) continue;
      const u8 vl_List = spd_IsSubList(i) ? u8{SPD_CLIST} : i;
      if (i == SPD_ADN && upv1_11FdnRestrictedMode() && !upv_AccessGranted(upv1_13TestAllAccessFiles(UPV_EF_ADN)))
        return SPD_ERR_NOT_IN_FDN;
      if (i == SPD_BDN && !upv1_12BdnRestrictedMode()) return SPD_ERR_BDN_OFF;
      if (a_spd_ListConfig[vl_List].v_InitFlag != SPD_STATE_P) return a_spd_ListConfig[vl_List].v_InitFlag;
    }
  }
  // NumberContains keeps 10 characters of the string; a longer one would be cut without notice.
  if (vp_ResearchType == 22 && pp_String != nullptr && std::strlen(pp_String) > 10) return SPD_ERR_NUMBER_SEARCH;
  return SPD_ACCEPTED;
}

// ---------------------------------------------------------------- locating a record

u16 spd4_02ManageResearch(u8 vp_Op, u16 vp_Code, u16 vp_RecordId, u8 vp_ResearchType, u8 vp_Alphabet,
                          const char* pp_String, t_spd_Found* pp_Found) {
  // The result is a 1-based record number, or the value from the call list functions for
  // SPD_CLIST, and 0 when nothing is found. v_List starts as the list of the code and is replaced
  // by the searches that cover several lists.
  pp_Found->v_List = spd_ListOfCode(vp_Code);
  pp_Found->v_SubList = SPD_NO_LIST;
  const u8 l = pp_Found->v_List;
  // A call sub-list: N counts its entries in the order table.
  if (spd_IsSubList(l) && (vp_ResearchType == SPD_RESEARCH_NONE ||
                           (vp_ResearchType >= SPD_RESEARCH_RECORD && vp_ResearchType <= 15))) {
    pp_Found->v_List = SPD_CLIST;
    pp_Found->v_SubList = l;
    return spd_ClistSubListRow(l, vp_RecordId);
  }
  // Must come before the switch: type 16 is about call sub-lists, and its code may combine
  // several, so the sub-list of the entry found is reported separately.
  if (vp_ResearchType == 16) {
    pp_Found->v_List = SPD_CLIST;
    return spd_ClistMaskRow(vp_Code, vp_RecordId, &pp_Found->v_SubList);
  }
  switch (vp_ResearchType) {
    case SPD_RESEARCH_NONE:
    case SPD_RESEARCH_RECORD: {
      // Saving to record 0 means "anywhere free": lists are tried in the order of their numbers,
      // and SPD_INFNB is left out.
      if (vp_Op == SPD_REQ_SAVE && vp_RecordId == 0) {
        for (u8 k = 0; k <= SPD_BDN; ++k) {
          if (!InMask(vp_Code, k) || k == SPD_INFNB) continue;
          const t_spd_ListConfig& c = a_spd_ListConfig[k];
          for (u8 i = 0; i < c.v_VisibleSize; ++i)
            if (spd4_35SimRecordEmpty(k, i)) {
              pp_Found->v_List = k;
              return static_cast<u16>(i + 1);
            }
        }
        return NOT_FOUND;
      }
      if (l == SPD_NO_LIST || !spd_IsMain(l)) return NOT_FOUND;
      return vp_RecordId >= 1 && vp_RecordId <= a_spd_ListConfig[l].v_VisibleSize ? vp_RecordId : NOT_FOUND;
    }
    case 12:
    case 13:
    case 14:
    case 15:
      if (l == SPD_NO_LIST || !spd_IsMain(l)) return NOT_FOUND;
      return Scan(l, vp_RecordId, vp_ResearchType);
    case 1:
    case 2:
    case 3:
      return NumberSearch(vp_ResearchType, vp_Code, pp_String, pp_Found);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      return Alphabetical(vp_ResearchType, vp_Code, vp_RecordId, pp_String, vp_Alphabet, pp_Found);
    case 17:
    case 18:
    case 19:
    case 20:
      if (l == SPD_NO_LIST || !spd_IsSortable(l)) return NOT_FOUND;
      return ByBearer(l, vp_ResearchType);
    case 21: {
      const t_spd_RecordSort* t = a_spd_ArraySort;
      // Starts at the vp_RecordId-th entry of the mask and passes over family names.
      for (u16 i = NthOfMask(t, vp_Code, StartOf(vp_RecordId)); i < v_spd_NbSortRecord; ++i)
        if (InMask(vp_Code, t[i].v_ListName) && !spd_IsFamily(RamOf(t[i])) && DigitsMatch(RamOf(t[i]), pp_String))
          return Found(t[i], pp_Found);
      return NOT_FOUND;
    }
    case 22:
      return NumberContains(vp_Op, vp_Code, vp_RecordId, pp_String, pp_Found);
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      if (l != SPD_INFNB) return NOT_FOUND;
      return InfNavigation(vp_ResearchType, vp_RecordId);
    case 28:
      return Pinyin(vp_Code, vp_RecordId, pp_String, vp_Alphabet, pp_Found);
    case 29:
    case 30:
      return NameInPinyinOrder(vp_ResearchType, vp_Code, vp_RecordId, pp_String, vp_Alphabet, pp_Found);
    default:
      return NOT_FOUND;
  }
}

// ---------------------------------------------------------------- positions

namespace {
// Counts the entries of the mask up to the wanted record. If the record is absent the last
// position is returned; 0xFFFF means that the mask has no entries or the list has no place in the
// table.
u16 PositionIn(const t_spd_RecordSort* pp_Table, u16 vp_Code, u8 vp_List, u8 vp_Record) {
  if (vp_List > SPD_BDN) return 0xFFFF;
  u16 n = 0;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    if (!InMask(vp_Code, pp_Table[i].v_ListName)) continue;
    ++n;
    if (pp_Table[i].v_ListName == vp_List && pp_Table[i].v_RamIndex + 1 == vp_Record) return n;
  }
  return n == 0 ? 0xFFFF : n;
}
}  // namespace

u16 spd4_26GetAlphaIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record) {
  return PositionIn(a_spd_ArraySort, vp_Code, vp_List, vp_Record);
}

// Counts in the table a_spd_ArrayPinyinSearch points to, so the answer depends on the last pinyin
// search.
u16 spd4_125GetPinyinIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record) {
  return PositionIn(a_spd_ArrayPinyinSearch, vp_Code, vp_List, vp_Record);
}

// Ignores the mask and gives the place in the whole table. An absent record gives one more than
// the number of entries, unlike the masked variants.
u16 spd4_125GetPinyinExactIdentifier(u16, u8 vp_List, u8 vp_Record) {
  if (vp_List > SPD_BDN) return 0xFFFF;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i)
    if (a_spd_ArrayPinyinSearch[i].v_ListName == vp_List && a_spd_ArrayPinyinSearch[i].v_RamIndex + 1 == vp_Record)
      return static_cast<u16>(i + 1);
  return static_cast<u16>(v_spd_NbSortRecord + 1);
}

// Counts only members of the current number search, so positions match those NumberContains steps
// through.
u16 spd4_114GetPhoneNumIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record) {
  if (vp_List > SPD_BDN) return 0xFFFF;
  u16 n = 0;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    const t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
    if (!InMask(vp_Code, ListOfNumber(e)) || LevelOf(e) != v_spd_PhoneNumLevel) continue;
    ++n;
    if (ListOfNumber(e) == vp_List && e.v_RamIndex + 1 == vp_Record) return n;
  }
  return n == 0 ? 0xFFFF : n;
}

// Puts a new or changed record into the active number search. Its entry must already be in
// a_spd_PhoneNumArraySort with its digits set, and must not be a counted member yet, since the
// count goes up whatever level the entry had.
void spd_NumberSubsetAdd(u8 vp_List, u8 vp_Index) {
  if (v_spd_PhoneNumLevel == SPD_LEVEL_NONE) return;
  const u16 vl_Digits = spd_DigitSet(a_spd_PhoneNumSearchString);
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
    if (ListOfNumber(e) != vp_List || e.v_RamIndex != vp_Index) continue;
    if ((v_spd_PhoneNumListTypeOnAppi & ar_spd_SpvDirListToAppiList[vp_List]) != 0 &&
        Contains(e, a_spd_PhoneNumSearchString, vl_Digits)) {
      SetLevel(e, v_spd_PhoneNumLevel);
      ++v_spd_PhoneNumNbSubRecord;
    }
  }
}

// Takes a record out of the count of the active search. The entry's own level is left alone, so
// this has to run while the entry is still in the table and still carries its old level.
void spd_NumberSubsetRemove(u8 vp_List, u8 vp_Index) {
  if (v_spd_PhoneNumLevel == SPD_LEVEL_NONE) return;
  for (u16 i = 0; i < v_spd_NbSortRecord; ++i) {
    const t_spd_PhoneNumRecordSort& e = a_spd_PhoneNumArraySort[i];
    // The test against 0 keeps the unsigned count from wrapping around.
    if (ListOfNumber(e) == vp_List && e.v_RamIndex == vp_Index && LevelOf(e) == v_spd_PhoneNumLevel &&
        v_spd_PhoneNumNbSubRecord != 0)
      --v_spd_PhoneNumNbSubRecord;
  }
}
