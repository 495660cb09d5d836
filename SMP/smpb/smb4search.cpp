// Searches over the summary lines, and the melody and picture tables.
#include <cstring>

#include "smpb.h"

// Finds entries of a sorted index by name, keypad digits, phone number, email or setting, and
// keeps the two tables that map melody and picture files to small numbers. The searches read
// summary lines only, comparing prepared keys and checksums instead of whole cards. Cards refer to
// a table entry by its position, as 0xF000 plus the index, so entries are freed in place and never
// moved. Each table remembers its last added and last freed entry, which smb4_422RollBack undoes
// until smb4_423ResetMarkers forgets them.
t_smb_AssocTable a_smb_Assoc[2];

namespace {
// Null means the line could not be read, and the callers differ on it: the name search gives up,
// the digit search counts it as no match, and the phone search moves on.
const t_smb_SmartData* Data(const u16* pp_Index, u16 vp_Pos) {
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(pp_Index[vp_Pos], &l) != SMC_OK) return nullptr;
  return reinterpret_cast<const t_smb_SmartData*>(l->a_SmartData);
}
const t_smc_TableLine* Line(const u16* pp_Index, u16 vp_Pos) {
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(pp_Index[vp_Pos], &l) != SMC_OK) return nullptr;
  return l;
}

// Pairs of a byte from 0x80 up and the UCS-2 character it becomes. '@' needs an entry because its
// own GSM code is 0, which ends the text here.
const u16 a_GsmExt[][2] = {{0x80, 0x40}, {0x90, 0x5B}, {0x91, 0x5E}, {0x92, 0x5D}, {0x93, 0x5C},
                           {0xA2, 0x7B}, {0xA3, 0x7C}, {0xB2, 0x7D}, {0xEF, 0x7E}, {0xF0, 0x20AC}};
}  // namespace

// Turns GSM text into a text field, ending at a zero byte, at vp_Length or when the field is full.
// With vp_Size 42 that is at most 20 characters.
void smb2_34GSMToUcs2(const u8* g, u16 vp_Length, u8* f, u8 vp_Size) {
  const u8 vl_Max = static_cast<u8>((vp_Size - 2) / 2);
  std::memset(f, 0, vp_Size);
  u8 n = 0;
  for (u16 i = 0; i < vp_Length && n < vl_Max && g[i] != 0; ++i, ++n) {
    // A byte from 0x80 up that is not in a_GsmExt stays a space, so the positions of the other
    // characters are kept.
    u16 c = 0x20;
    if (g[i] < 0x80) {
      u8 pr[2];
      upv5_10GsmRecChrToUcs2RecChr(g[i], pr);
      c = static_cast<u16>(pr[0] << 8 | pr[1]);
    } else {
      for (const auto& e : a_GsmExt)
        if (e[0] == g[i]) c = e[1];
    }
    f[2 + 2 * n] = static_cast<u8>(c >> 8);
    f[3 + 2 * n] = static_cast<u8>(c);
  }
  f[1] = n;
}

void smb2_28ComputeAlphaSearch(const char* s, u8 vp_Alphabet, u8* k) {
  u8 f[42];
  if (vp_Alphabet == 2) {
    // With alphabet 2 the input already is a text field, and 42 bytes are read whatever its count
    // says. The count is then cut so the key is built from characters inside f.
    std::memcpy(f, s, sizeof f);
    if (f[1] > SMPB_NAME_CHARS) f[1] = SMPB_NAME_CHARS;
  } else {
    smb2_34GSMToUcs2(reinterpret_cast<const u8*>(s), 42, f, sizeof f);
  }
  smb2_24ComputeChecksum(f, k);
}

// Packs digits two to a byte, as in the last ten bytes of a sort key, and returns how many were
// taken. "123" gives 12 3F and 3. It stops at the first character that is not a digit.
u8 smb2_29ComputeDigitSearch(const char* d, u8* k) {
  std::memset(k, 0xFF, 10);
  u8 n = 0;
  for (; n < SMPB_NAME_CHARS && d[n] >= '0' && d[n] <= '9'; ++n) {
    const u8 v = static_cast<u8>(d[n] - '0');
    if (n % 2 == 0)
      k[n / 2] = static_cast<u8>(v << 4 | 0xF);
    else
      k[n / 2] = static_cast<u8>((k[n / 2] & 0xF0) | v);
  }
  return n;
}

// Needs pp_Index in key order, since the first greater key settles the result. Type 3 matches a
// beginning; the others take an equal key first. Failing that, 4 and 5 take the next greater entry
// and 6 and 7 the one before it, with 4 and 6 wrapping round the ends. Other types accept only
// equality.
bool smb4_200ManageAlphaResearch(u8 t, const char* s, u8 vp_Alphabet, u16 vp_Start, u16 vp_NbFull,
                                 const u16* pp_Index, u16* pp_Found) {
  u8 f[42];
  if (vp_Alphabet == 2) {
    std::memcpy(f, s, sizeof f);
    if (f[1] > SMPB_NAME_CHARS) f[1] = SMPB_NAME_CHARS;
  } else {
    smb2_34GSMToUcs2(reinterpret_cast<const u8*>(s), 42, f, sizeof f);
  }
  u8 k[SMPB_KEY_SIZE];
  const bool vl_RawKey = smb2_24ComputeChecksum(f, k) == 255 && f[1] != 0;
  const u8 n = f[1] == 0xFF ? 0 : f[1];
  for (u16 p = vp_Start; p < vp_NbFull; ++p) {
    const t_smb_SmartData* d = Data(pp_Index, p);
    if (d == nullptr) return false;
    int c;
    if (t == 3) {
      u8 ck[SMPB_KEY_SIZE];
      std::memcpy(ck, d->a_Checksum, sizeof ck);
      u16 m;
      if (vl_RawKey && (d->v_Flags & (SMPB_FLAG_NAME_ZOOM | SMPB_FLAG_FIRST_ZOOM)) != 0) {
        // Two bytes of rank and two per character. The key holds 19 characters, so a longer text
        // is compared on those alone.
        m = static_cast<u16>((n < 19 ? n : 19) * 2 + 2);
      } else {
        // A rank takes one and a half bytes. Three letters need 4.5, so 5 bytes are compared, and
        // the low half of the fifth, part of the fourth letter's rank, is cleared to match the
        // zero in k. An empty text compares no bytes and matches the first line tried.
        m = static_cast<u16>((3 * n + 1) / 2);
        if (n % 2 == 1) ck[m - 1] &= 0xF0;
      }
      c = std::memcmp(ck, k, m);
      if (c == 0) {
        *pp_Found = p;
        return true;
      }
      if (c < 0) continue;
      return false;
    }
    c = std::memcmp(d->a_Checksum, k, SMPB_KEY_SIZE);
    if (c < 0) continue;
    if (c == 0) {
      *pp_Found = p;
      return true;
    }
    switch (t) {
      case 4:
      case 5: *pp_Found = p; return true;
      case 6:
      case 7:
        // p is the first greater key, so the entry before it is the nearest smaller one. At p = 0
        // there is none: type 6 goes round to the last entry and type 7 fails.
        if (p > 0) {
          *pp_Found = static_cast<u16>(p - 1);
          return true;
        }
        if (t == 6 && vp_NbFull > 0) {
          *pp_Found = static_cast<u16>(vp_NbFull - 1);
          return true;
        }
        return false;
      default: return false;
    }
  }
  if (vp_NbFull == 0) return false;
  // Getting here means that no key from vp_Start on was equal or greater. Type 4 wraps to the
  // first entry, 6 and 7 take the last, and 5 finds nothing.
  if (t == 4) {
    *pp_Found = 0;
    return true;
  }
  if (t == 6 || t == 7) {
    *pp_Found = static_cast<u16>(vp_NbFull - 1);
    return true;
  }
  return false;
}

// The index is ordered by name, not by digits, so a mismatch says nothing about the later entries.
// The scan runs from vp_Start to the end and then from 0 back up to vp_Start.
bool smb4_201ManageDigitResearch(const char* pp_Digits, u16 vp_Start, u16 vp_NbFull, const u16* pp_Index,
                                 u16* pp_Found) {
  u8 k[10];
  const u8 n = smb2_29ComputeDigitSearch(pp_Digits, k);
  const u8 b = static_cast<u8>((n + 1) / 2);
  auto Match = [&](u16 p) {
    const t_smb_SmartData* d = Data(pp_Index, p);
    if (d == nullptr) return false;
    u8 c[10];
    std::memcpy(c, d->a_Checksum + 30, 10);
    // With an odd count the last low nibble of k is F, so the entry's next digit is masked the
    // same way: for "123" an entry with 12 34 is compared as 12 3F.
    if (n % 2 == 1) c[b - 1] |= 0x0F;
    return std::memcmp(c, k, b) == 0;
  };
  for (u16 p = vp_Start; p < vp_NbFull; ++p)
    if (Match(p)) {
      *pp_Found = p;
      return true;
    }
  for (u16 p = 0; p < vp_Start && p < vp_NbFull; ++p)
    if (Match(p)) {
      *pp_Found = p;
      return true;
    }
  return false;
}

// Compares the last two digits only, so a hit is a candidate: numbers ending in 45 all give 0x54.
// To go on after a hit, the caller starts again at the next position, as there is no wrap.
bool smb4_202ManagePhoneResearch(const char* pp_Number, u16 vp_Start, u16 vp_NbFull, const u16* pp_Index,
                                 u16* pp_Found) {
  const u8 k = smb2_32LastTwoDigitBCD(pp_Number);
  // These two values stand for no digits and for * or #. Searching for them would match every
  // empty slot or every such number.
  if (k == 0xFF || k == 0xEF) return false;
  for (u16 p = vp_Start; p < vp_NbFull; ++p) {
    const t_smb_SmartData* d = Data(pp_Index, p);
    if (d == nullptr) continue;
    bool vl_Any = false;
    for (u8 s = 0; s < 3; ++s) {
      // Tells the caller which of the three numbers matched: 1 for a match, 0xFF for none. It is
      // overwritten for each line read, so it must be used before the next search.
      a_smb_PhoneFound[s] = d->a_PhoneNumbersLastDigits[s] == k ? 1 : 0xFF;
      vl_Any |= a_smb_PhoneFound[s] == 1;
    }
    if (vl_Any) {
      *pp_Found = p;
      return true;
    }
  }
  return false;
}

// e is a length byte followed by the address, and vp_Start counts from 1. The result is the line
// number from the index, not a position. Returns 0xFF when found, 0 when not and 1 for bad
// arguments. Only the checksum of a card's first email is compared.
u8 smb4_210SearchByEmail(u8 vp_Id, const char* e, u16 vp_Start, u16* pp_Line) {
  if (vp_Id != 1) return 1;
  const u8 n = static_cast<u8>(e[0]);
  if (n == 0 || n > 74) return 1;
  const u16 vl_Full = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  if (vp_Start == 0 || vp_Start > vl_Full) return 1;
  u32 c;
  smb2_25ComputeChecksum32(reinterpret_cast<const u8*>(e + 1), n, &c);
  for (u16 p = static_cast<u16>(vp_Start - 1); p < vl_Full; ++p) {
    const t_smc_TableLine* l = Line(a_smb_SMPBIT, p);
    if (l != nullptr && l->v_Email1Checksum == c) {
      *pp_Line = a_smb_SMPBIT[p];
      return 0xFF;
    }
  }
  return 0;
}

// Types 12, 13 and 14 look for a group, a melody and a picture. vp_Rank counts matches from 1 and
// picks the one whose position is returned. Returns 1 for an unknown type or a file not in the
// table, and 0 with the outputs untouched when there are fewer matches than vp_Rank.
u8 smb4_205SearchBySettingValue(u8 t, u8 vp_Setting, u16 vp_AppId, const char* pp_File, u16 vp_Rank,
                                u16* pp_Position, u16* pp_NbMatch) {
  u16 vl_Value = 0;
  if (t == 13 || t == 14) {
    const u16 i = smb4_400FindSettingInRam(t == 13 ? SMPB_MELODY : SMPB_GRAPHIC, pp_File, vp_AppId, false);
    if (i == SMPB_NO_ENTRY) return 1;
    vl_Value = static_cast<u16>(0xF000 | i);
  } else if (t != 12) {
    return 1;
  }
  const u16 vl_Full = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  u16 vl_Count = 0, vl_Pos = 0xFFFF;
  for (u16 p = 0; p < vl_Full; ++p) {
    const t_smc_TableLine* l = Line(a_smb_SMPBIT, p);
    if (l == nullptr) continue;
    const bool m = t == 12 ? l->v_GroupSetting == vp_Setting
                   : t == 13 ? l->v_MelodySetting == vl_Value
                             : l->v_GraphicSetting == vl_Value;
    if (!m) continue;
    // The loop goes on after the wanted match because pp_NbMatch has to be the total.
    ++vl_Count;
    if (vl_Count == vp_Rank) vl_Pos = p;
  }
  if (vl_Pos == 0xFFFF) return 0;
  *pp_Position = vl_Pos;
  *pp_NbMatch = vl_Count;
  return 0xFF;
}

// ---- Association tables ---------------------------------------------------

void smb4_399InitSettingTable(u8 vp_Table) {
  t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  std::memset(&t, 0, sizeof t);
  t.v_Loaded = true;
  t.v_AddModified = t.v_DelModified = SMPB_NO_ENTRY;
}

// Returns the position of the entry with this file name and application, or SMPB_NO_ENTRY. With
// vp_Add an existing entry gains one use and a missing one is created with a count of 1. An empty
// name, or one starting with 0xFF, is never looked up.
u16 smb4_400FindSettingInRam(u8 vp_Table, const char* pp_File, u16 vp_AppId, bool vp_Add) {
  t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  if (!t.v_Loaded || pp_File == nullptr || pp_File[0] == 0 || static_cast<u8>(pp_File[0]) == 0xFF)
    return SMPB_NO_ENTRY;
  u16 vl_Free = SMPB_NO_ENTRY;
  for (u16 i = 0; i < t.v_Max; ++i) {
    t_smb_SettingInRam& e = t.a_Entry[i];
    // 0xFFFF in v_CountUsed marks a free entry. Its old name is still there, so it has to be
    // skipped before the names are compared.
    if (e.v_CountUsed == 0xFFFF) {
      if (vl_Free == SMPB_NO_ENTRY) vl_Free = i;
      continue;
    }
    if (e.v_ApplicationId == vp_AppId && strncmp(e.a_Filename, pp_File, SMPB_FILE_NAME_SIZE) == 0) {
      if (vp_Add) ++e.v_CountUsed;
      return i;
    }
  }
  if (!vp_Add) return SMPB_NO_ENTRY;
  u16 i = t.v_DelModified != SMPB_NO_ENTRY ? t.v_DelModified : vl_Free;
  if (i == SMPB_NO_ENTRY) {
    if (t.v_Max >= SMPB_ASSOC_MAX) return SMPB_NO_ENTRY;
    i = t.v_Max++;
  }
  if (i == t.v_DelModified) t.v_DelModified = SMPB_NO_ENTRY;
  t_smb_SettingInRam& e = t.a_Entry[i];
  std::memset(e.a_Filename, 0, sizeof e.a_Filename);
  strncpy(e.a_Filename, pp_File, SMPB_FILE_NAME_SIZE - 1);
  e.v_ApplicationId = vp_AppId;
  e.v_CountUsed = 1;
  e.v_Setting = i;
  // Set only for a newly created entry, not when an existing one gains a use.
  t.v_AddModified = i;
  return i;
}

// Takes back one use of a stored setting value. Built-in numbers and references to free or missing
// entries are ignored, so any stored value can be passed.
void smb4_405DeleteSettingInRam(u8 vp_Table, u16 vp_Value) {
  t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  if ((vp_Value & 0xF000) != 0xF000 || !t.v_Loaded) return;
  const u16 i = vp_Value & 0x0FFF;
  if (i >= t.v_Max || t.a_Entry[i].v_CountUsed == 0xFFFF) return;
  if (--t.a_Entry[i].v_CountUsed != 0) return;
  // Only the count changes. The name and application stay, which is what lets smb4_422RollBack
  // bring the entry back.
  t.a_Entry[i].v_CountUsed = 0xFFFF;
  t.v_DelModified = i;
  if (i + 1 == t.v_Max) --t.v_Max;
}

// Tells whether a stored value already stands for the setting in the record, without changing a
// use count. A built-in number is compared with the high byte, a file by looking up its entry:
// 0xF003 matches if the file is at position 3.
bool smb4_406SettingIdentical(u8 vp_Table, u16 vp_Stored, const t_smb_RecordSmartMapi* c) {
  const u8 b = vp_Table == SMPB_MELODY ? c->v_MelodySetting : c->v_GraphicSetting;
  if (b != 0xFF) return vp_Stored >> 8 == b && (vp_Stored & 0xF000) != 0xF000;
  if ((vp_Stored & 0xF000) != 0xF000) return false;
  const char* f = vp_Table == SMPB_MELODY ? c->a_MelodySetting : c->a_GraphicSetting;
  const u16 a = vp_Table == SMPB_MELODY ? c->v_MelodyApplicationId : c->v_GraphicApplicationId;
  char s[SMPB_FILE_NAME_SIZE];
  strncpy(s, f, sizeof s - 1);
  s[sizeof s - 1] = 0;
  return smb4_400FindSettingInRam(vp_Table, s, a, false) == (vp_Stored & 0x0FFF);
}

// Writes a 6-byte header and one fixed-size record per entry, numbers high byte first. Returns the
// length, or 0 when the buffer is too small.
u16 smb4_420EncodeTable(u8 vp_Table, u8* o, u16 vp_Size) {
  const t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  const u16 n = static_cast<u16>(6 + SMPB_ASSOC_ENTRY * t.v_Max);
  if (n > vp_Size) return 0;
  std::memcpy(o, vp_Table == SMPB_MELODY ? "SMPBMT" : "SMPBGT", 6);
  // Free entries are written too, with their count of 0xFFFF, because leaving them out would shift
  // the positions that cards refer to.
  for (u16 i = 0; i < t.v_Max; ++i) {
    const t_smb_SettingInRam& e = t.a_Entry[i];
    u8* p = o + 6 + SMPB_ASSOC_ENTRY * i;
    p[0] = static_cast<u8>(e.v_Setting >> 8);
    p[1] = static_cast<u8>(e.v_Setting);
    p[2] = static_cast<u8>(e.v_ApplicationId >> 8);
    p[3] = static_cast<u8>(e.v_ApplicationId);
    p[4] = static_cast<u8>(e.v_CountUsed >> 8);
    p[5] = static_cast<u8>(e.v_CountUsed);
    std::memcpy(p + 6, e.a_Filename, SMPB_FILE_NAME_SIZE);
    p[51] = 0;
  }
  return n;
}

bool smb4_421DecodeTable(u8 vp_Table, const u8* d, u16 n) {
  // Cleared before the checks, so malformed data gives false and leaves an empty, usable table.
  smb4_399InitSettingTable(vp_Table);
  if (n < 6 || (n - 6) % SMPB_ASSOC_ENTRY != 0 || (n - 6) / SMPB_ASSOC_ENTRY > SMPB_ASSOC_MAX) return false;
  t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  const u16 m = static_cast<u16>((n - 6) / SMPB_ASSOC_ENTRY);
  for (u16 i = 0; i < m; ++i) {
    const u8* p = d + 6 + SMPB_ASSOC_ENTRY * i;
    t_smb_SettingInRam& e = t.a_Entry[i];
    // The position is what cards refer to, so it is taken as the number and the stored one is not
    // read.
    e.v_Setting = i;
    e.v_ApplicationId = static_cast<u16>(p[2] << 8 | p[3]);
    e.v_CountUsed = static_cast<u16>(p[4] << 8 | p[5]);
    std::memcpy(e.a_Filename, p + 6, SMPB_FILE_NAME_SIZE);
    e.a_Filename[SMPB_FILE_NAME_SIZE - 1] = 0;
    // A count of 0 is turned into the free mark, so an entry in use has at least 1 and the
    // decrement in smb4_405DeleteSettingInRam cannot wrap.
    if (e.v_CountUsed == 0) e.v_CountUsed = 0xFFFF;
  }
  t.v_Max = m;
  return true;
}

void smb4_422RollBack(u8 vp_Table) {
  t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  if (t.v_AddModified != SMPB_NO_ENTRY && t.v_AddModified < t.v_Max) {
    t.a_Entry[t.v_AddModified].v_CountUsed = 0xFFFF;
    if (t.v_AddModified + 1 == t.v_Max) --t.v_Max;
  }
  if (t.v_DelModified != SMPB_NO_ENTRY) {
    // An entry is freed when its count falls from 1 to 0, so 1 is the count it had before.
    t.a_Entry[t.v_DelModified].v_CountUsed = 1;
    if (t.v_DelModified >= t.v_Max) t.v_Max = static_cast<u16>(t.v_DelModified + 1);
  }
  smb4_423ResetMarkers(vp_Table);
}

// To be called once a change is to stay. Otherwise a later rollback would undo it along with its
// own.
void smb4_423ResetMarkers(u8 vp_Table) {
  a_smb_Assoc[vp_Table].v_AddModified = a_smb_Assoc[vp_Table].v_DelModified = SMPB_NO_ENTRY;
}
