// Card files, summary lines, sort keys and the name index.
#include <cstdio>
#include <cstring>

#include "charset.h"
#include "din3gd.h"
#include "smpb.h"

// Converts cards between the record form and a packed byte form, and boils a card down to a
// summary line with a sort key, the last digits of its numbers and an email checksum. The encoder
// may add melody and picture names to the association tables, and the summary line then looks up
// the same entries, so a card is encoded before its line is computed. a_smb_SMPBIT holds line
// numbers, not cards; sorting it reads each line's key through smc0_3ReadSPCTbyIndex. Adding and
// deleting index entries leave the count v_NbFull to the caller.
u16 a_smb_SMPBIT[SMPB_TABLE_ROWS];
u8 a_smb_PhoneFound[3];
t_smb_ListConfig a_smb_ListConfig[3];
const u16 a_smb_ApplicationId[SMPB_NB_DIRS] = {0x0901, 0x1101, 0x1201, 0x1301, 0x1401,
                                               0x1501, 0x1601, 0x1701, 0x1801, 0x1901};

namespace {
// Filled on first use. Entry 1 is nonzero once the table is built, so smb2_25ComputeChecksum32
// tests it to see whether the table is ready.
u32 a_Crc[256];

// A text field is a zero byte, a character count, then two bytes per character with the high byte
// first. Character 0 of a field is therefore bytes 2 and 3.
u16 Char(const u8* f, u16 i) { return static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]); }

// Characters of a text field, cut to its capacity; 0xFF (absent) is 0.
u8 Count(const u8* f, u8 vp_Max) {
  if (f[1] == 0xFF) return 0;
  return f[1] > vp_Max ? vp_Max : f[1];
}

bool Zoom(const u8* f, u8 vp_Max) {
  const u8 n = Count(f, vp_Max);
  if (n == 0) return false;
  // Sized for a note, the longest text passed in, so vp_Max must not exceed SMPB_NOTE_CHARS. The
  // call below takes its length in bytes, hence n * 2.
  u16 a[SMPB_NOTE_CHARS];
  for (u8 i = 0; i < n; ++i) a[i] = Char(f, i);
  return str08_Ucs2StringNeedZoom(a, static_cast<u16>(n * 2)) == 1;
}

// Upper case of the letters that have one in the weighed scripts.
u16 Fold(u16 c) {
  // Lower and upper case lie 0x20 apart in these ranges, so 0xE9 becomes 0xC9. 0xF7 is left out
  // because it is the division sign, not a letter.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9) ||
      (c >= 0x430 && c <= 0x44F))
    return static_cast<u16>(c - 0x20);
  // This Cyrillic row lies 0x50 above its capitals: 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<u16>(c - 0x50);
  return c;
}

// Expects a character already folded to upper case, since a lower-case letter would fall through
// to 1. The string is indexed from 'A', so 'S' at index 18 gives 7. A space gives 0, and what is
// neither letter, digit nor space gives 1.
u8 Keypad(u16 c) {
  static const char kLetters[] = "22233344455566677778889999";
  if (c >= 'A' && c <= 'Z') return static_cast<u8>(kLetters[c - 'A'] - '0');
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  if (c == ' ') return 0;
  return 1;
}

// Keypad digit in the high 4 bits, the case-folded alphabetical rank in
// the low 12 (the supervisor's weight, which keeps the order).
u16 Weight(u16 c) {
  const u16 f = Fold(c);
  const u16 w = upv5_13GetPCCAlphabeticalWeight(f);
  // Only the upper 12 bits of the weight fit beside the digit. A character without a weight gets
  // 0xFFF and so sorts behind the weighed ones.
  return static_cast<u16>(Keypad(f) << 12 | (w == UPV_NO_WEIGHT ? 0xFFF : w >> 4));
}

u8 EmailLength(const char* e) { return static_cast<u8>(strnlen(e, SMPB_EMAIL_CHARS)); }

// Setting of a card as stored: association entry, or the built-in number.
u16 SettingValue(u8 vp_Table, u8 vp_BuiltIn, const char* pp_File, u16 vp_AppId, bool vp_Add) {
  if (vp_BuiltIn != 0xFF) return static_cast<u16>(vp_BuiltIn << 8 | 0xFF);
  const u16 i = smb4_400FindSettingInRam(vp_Table, pp_File, vp_AppId, vp_Add);
  if (i == SMPB_NO_ENTRY) return 0xFFFF;
  return static_cast<u16>(0xF000 | i);
}

// Bounded cursor over the card bytes. p_ never passes n_, so the subtraction in Take cannot go
// negative, and a request that does not fit fails without moving the position.
class Reader {
 public:
  Reader(const u8* d, u16 n) : d_(d), n_(n) {}
  bool Byte(u8* v) {
    if (p_ >= n_) return false;
    *v = d_[p_++];
    return true;
  }
  const u8* Take(u16 k) {
    if (k > n_ - p_) return nullptr;
    const u8* r = d_ + p_;
    p_ = static_cast<u16>(p_ + k);
    return r;
  }

 private:
  const u8* d_;
  u16 n_;
  u16 p_ = 0;
};

// A text field of at most vp_Max characters from (length, characters).
bool ReadText(Reader& r, u8* f, u8 vp_Max, u8* pp_Zoom) {
  u8 n;
  // The length counts bytes, so an odd value cannot be whole characters. Checking it against
  // vp_Max before the copy keeps the text inside the field.
  if (!r.Byte(&n) || (n & 1) != 0 || n / 2 > vp_Max) return false;
  const u8* c = r.Take(n);
  if (c == nullptr) return false;
  f[0] = 0;
  f[1] = static_cast<u8>(n / 2);
  std::memcpy(f + 2, c, n);
  *pp_Zoom = Zoom(f, vp_Max) ? 1 : 0;
  return true;
}

bool ReadEmail(Reader& r, char* e) {
  u8 n;
  if (!r.Byte(&n) || n > SMPB_EMAIL_CHARS) return false;
  const u8* c = r.Take(n);
  // A zero inside the address is refused because the rest of the code takes the first zero as its
  // end; the text would come back shorter than its stored length.
  if (c == nullptr || std::memchr(c, 0, n) != nullptr) return false;
  std::memcpy(e, c, n);
  e[n] = 0;
  return true;
}

void DecodeSetting(u8 vp_Table, u8 b0, u8 b1, u8* pp_BuiltIn, char* pp_File, u16* pp_AppId) {
  *pp_BuiltIn = b0;
  std::memset(pp_File, 0, SMPB_FILE_NAME_SIZE);
  *pp_AppId = 0xFFFF;
  // Without the F nibble the value is a built-in number and the second byte is unused. The
  // defaults set above then stand: empty file name and application 0xFFFF.
  if ((b0 & 0xF0) != 0xF0) return;
  const u16 i = static_cast<u16>((b0 & 0x0F) << 8 | b1);
  const t_smb_AssocTable& t = a_smb_Assoc[vp_Table];
  // A reference to a free entry, or to one past v_Max, is not an error. The setting then stays at
  // its raw first byte with no file name, which is also how a stored 0xFFFF decodes.
  if (!t.v_Loaded || i >= t.v_Max || t.a_Entry[i].v_CountUsed == 0xFFFF) return;
  *pp_BuiltIn = 0xFF;
  std::memcpy(pp_File, t.a_Entry[i].a_Filename, SMPB_FILE_NAME_SIZE);
  pp_File[SMPB_FILE_NAME_SIZE - 1] = 0;
  *pp_AppId = t.a_Entry[i].v_ApplicationId;
}
}  // namespace

u8 smb2_22IsUcs2Card(const t_smb_RecordSmartMapi* c) {
  return Zoom(c->a_Name, SMPB_NAME_CHARS) || Zoom(c->a_FirstName, SMPB_NAME_CHARS) ? 1 : 0;
}

// Packs a card as header, two names, the numbers, two emails, note, group and two settings, each
// variable part led by its length byte. The record is changed on the way: counts are cut to
// capacity and strings are terminated. The caller must give b room for the largest card, and
// pp_Length is set only on SMPB_DONE.
u8 smb2_14EncodingMapiToFmm(t_smb_RecordSmartMapi* c, u16* pp_Length, u8* b, u8 vp_ChangeMask) {
  const bool vl_NoName = c->a_Name[1] == 0xFF || c->a_Name[1] == 0;
  const bool vl_NoFirst = c->a_FirstName[1] == 0xFF || c->a_FirstName[1] == 0;
  bool vl_Number = false;
  for (const t_smb_Number& n : c->a_Number) vl_Number |= n.s_PhoneNum.a_PhoneNumber[0] != 0;
  const bool vl_NoNote = c->a_Note[1] == 0xFF || c->a_Note[1] == 0;
  // Two separate refusals: a card without either name, unless SMPB_ENCODE_NAMELESS allows it, and
  // a card that has nothing besides its names. Both come before the association tables are
  // touched.
  if ((vl_NoName && vl_NoFirst && (vp_ChangeMask & SMPB_ENCODE_NAMELESS) == 0) ||
      (vl_NoNote && c->a_EmailAdress[0] == 0 && !vl_Number && c->a_EmailAdress2[0] == 0))
    return SMPB_EMPTY;
  u16 p = 0;
  std::memcpy(b, "SMPB", 4);
  p = 4;
  b[p++] = static_cast<u8>(c->v_LUID >> 8);
  b[p++] = static_cast<u8>(c->v_LUID);
  b[p++] = c->v_Defaultnumber;
  for (u8* f : {c->a_Name, c->a_FirstName}) {
    const u8 n = Count(f, SMPB_NAME_CHARS);
    // An absent field keeps its 0xFF mark in the record but is written with length 0, so decoding
    // it later gives an empty field rather than an absent one.
    if (f[1] != 0xFF) f[1] = n;
    b[p++] = static_cast<u8>(2 * n);
    std::memcpy(b + p, f + 2, 2 * n);
    p = static_cast<u16>(p + 2 * n);
  }
  for (t_smb_Number& n : c->a_Number) {
    u8 a_Bcd[22];
    n.s_PhoneNum.a_PhoneNumber[sizeof n.s_PhoneNum.a_PhoneNumber - 1] = 0;
    const u8 l = n.s_PhoneNum.a_PhoneNumber[0] == 0 ? 0 : upv3_21PhoneNumToBcd(&n.s_PhoneNum, a_Bcd, sizeof a_Bcd);
    // A slot with no number, or one that converts to nothing, is a single zero byte, and its type
    // is not stored.
    if (l == 0) {
      b[p++] = 0;
      continue;
    }
    // The leading length byte of a_Bcd is replaced by one that also counts the type. With l = 6
    // the stored length is 7: six bytes from a_Bcd + 1, then the type.
    b[p++] = static_cast<u8>(l + 1);  // TON, digits, type
    std::memcpy(b + p, a_Bcd + 1, l);
    p = static_cast<u16>(p + l);
    b[p++] = n.v_Type;
  }
  for (char* e : {c->a_EmailAdress, c->a_EmailAdress2}) {
    const u8 n = EmailLength(e);
    e[n] = 0;
    b[p++] = n;
    std::memcpy(b + p, e, n);
    p = static_cast<u16>(p + n);
  }
  const u8 vl_Note = Count(c->a_Note, SMPB_NOTE_CHARS);
  if (c->a_Note[1] != 0xFF) c->a_Note[1] = vl_Note;
  b[p++] = static_cast<u8>(2 * vl_Note);
  std::memcpy(b + p, c->a_Note + 2, 2 * vl_Note);
  p = static_cast<u16>(p + 2 * vl_Note);
  b[p++] = c->v_CallerGroupSetting;
  // The table lookup compares up to SMPB_FILE_NAME_SIZE characters, while a new entry stores one
  // less plus a zero. Cutting the name here makes the same name match again next time.
  c->a_MelodySetting[SMPB_FILE_NAME_SIZE - 1] = 0;
  c->a_GraphicSetting[SMPB_FILE_NAME_SIZE - 1] = 0;
  // Bit 1 of the mask covers the melody and bit 2 the picture. A set bit counts one more use of
  // the entry, so it belongs only to a setting that is new to the card.
  const u16 m = SettingValue(SMPB_MELODY, c->v_MelodySetting, c->a_MelodySetting, c->v_MelodyApplicationId,
                             (vp_ChangeMask & 1) != 0);
  const u16 g = SettingValue(SMPB_GRAPHIC, c->v_GraphicSetting, c->a_GraphicSetting, c->v_GraphicApplicationId,
                             (vp_ChangeMask & 2) != 0);
  b[p++] = static_cast<u8>(m >> 8);
  b[p++] = static_cast<u8>(m);
  b[p++] = static_cast<u8>(g >> 8);
  b[p++] = static_cast<u8>(g);
  *pp_Length = p;
  return SMPB_DONE;
}

// Reads the parts in the order the encoder writes them and stops with SMPB_CORRUPT at the first
// one that does not fit, leaving the record partly filled. Bytes after the last setting are
// ignored.
u8 smb2_13EncodingFmmToMapi(const u8* pp_Data, u16 vp_Length, t_smb_RecordSmartMapi* c) {
  std::memset(c, 0xFF, sizeof *c);
  Reader r(pp_Data, vp_Length);
  const u8* h = r.Take(7);
  if (h == nullptr || std::memcmp(h, "SMPB", 4) != 0) return SMPB_CORRUPT;
  c->v_LUID = static_cast<u16>(h[4] << 8 | h[5]);
  c->v_Defaultnumber = h[6];
  if (!ReadText(r, c->a_Name, SMPB_NAME_CHARS, &c->v_NameNeedZoom) ||
      !ReadText(r, c->a_FirstName, SMPB_NAME_CHARS, &c->v_FirstNameNeedZoom))
    return SMPB_CORRUPT;
  for (t_smb_Number& n : c->a_Number) {
    u8 l;
    if (!r.Byte(&l)) return SMPB_CORRUPT;
    std::memset(&n, 0xFF, sizeof n);
    if (l == 0) {
      upv3_20BcdToPhoneNum(nullptr, 0, &n.s_PhoneNum, sizeof n.s_PhoneNum.a_PhoneNumber - 1);
      n.v_Type = 0xFF;
      continue;
    }
    // The least is TON and type. The most is 22, because a_Bcd has to hold its own length byte
    // plus l - 1 bytes of number.
    if (l < 2 || l > 22) return SMPB_CORRUPT;
    const u8* d = r.Take(l);
    if (d == nullptr) return SMPB_CORRUPT;
    u8 a_Bcd[22];
    // Rebuilds the length byte that the encoder dropped: a stored length of 7 gives 6 here, and
    // the seventh byte is the type.
    a_Bcd[0] = static_cast<u8>(l - 1);
    std::memcpy(a_Bcd + 1, d, l - 1u);
    upv3_20BcdToPhoneNum(a_Bcd, l, &n.s_PhoneNum, sizeof n.s_PhoneNum.a_PhoneNumber - 1);
    n.v_Type = d[l - 1];
  }
  if (!ReadEmail(r, c->a_EmailAdress) || !ReadEmail(r, c->a_EmailAdress2)) return SMPB_CORRUPT;
  if (!ReadText(r, c->a_Note, SMPB_NOTE_CHARS, &c->v_NoteNeedZoom)) return SMPB_CORRUPT;
  const u8* t = r.Take(5);
  if (t == nullptr) return SMPB_CORRUPT;
  c->v_CallerGroupSetting = t[0];
  DecodeSetting(SMPB_MELODY, t[1], t[2], &c->v_MelodySetting, c->a_MelodySetting, &c->v_MelodyApplicationId);
  DecodeSetting(SMPB_GRAPHIC, t[3], t[4], &c->v_GraphicSetting, c->a_GraphicSetting, &c->v_GraphicApplicationId);
  std::memset(c->a_Reserved, 0, sizeof c->a_Reserved);
  return SMPB_DONE;
}

// Writes name, space and first name as one text field, cut to what vp_Size holds. With 42 bytes
// there is room for 20 characters, so a name of 12 and a first name of 10 give 12, the space and
// the first 7. The space appears only when both parts have text.
void smb2_33ConcatenationNameAndFisrtName(const u8* pp_Name, const u8* pp_First, u8* o, u8 vp_Size) {
  const u8 vl_Max = static_cast<u8>((vp_Size - 2) / 2);
  const u8 a = Count(pp_Name, SMPB_NAME_CHARS), f = Count(pp_First, SMPB_NAME_CHARS);
  std::memset(o, 0, vp_Size);
  u8 n = 0;
  for (u8 i = 0; i < a && n < vl_Max; ++i, ++n) std::memcpy(o + 2 + 2 * n, pp_Name + 2 + 2 * i, 2);
  if (a != 0 && f != 0 && n < vl_Max) {
    o[2 + 2 * n] = 0;
    o[3 + 2 * n] = ' ';
    ++n;
  }
  for (u8 i = 0; i < f && n < vl_Max; ++i, ++n) std::memcpy(o + 2 + 2 * n, pp_First + 2 + 2 * i, 2);
  o[1] = n;
}

// Builds a key that memcmp can order. It returns 255 for an empty name or a raw key and 0 for a
// weighed one. An empty name is all 0xFF and so sorts last.
u8 smb2_24ComputeChecksum(const u8* pp_Name, u8* k) {
  const u8 n = Count(pp_Name, SMPB_NAME_CHARS);
  if (n == 0) {
    std::memset(k, 0xFF, SMPB_KEY_SIZE);
    return 255;
  }
  const u16 r = upv5_12IsUCS2CharInRange(Char(pp_Name, 0));
  // The first character alone picks the form. A raw key starts with its rank and goes on with at
  // most 19 characters as they are, unweighed and unfolded.
  if (r != UPV_NO_WEIGHT) {
    std::memset(k, 0, SMPB_KEY_SIZE);
    k[0] = static_cast<u8>(r >> 8);
    k[1] = static_cast<u8>(r);
    const u8 m = n < 19 ? n : 19;
    std::memcpy(k + 2, pp_Name + 2, 2 * m);
    return 255;
  }
  // Positions past the end stay zero, so a name sorts before a longer one that begins with it.
  u16 w[SMPB_NAME_CHARS] = {};
  for (u8 i = 0; i < n; ++i) w[i] = Weight(Char(pp_Name, i));
  for (u8 i = 0; i < SMPB_NAME_CHARS; i += 2) {
    // Two 12-bit ranks share three bytes: 0x123 and 0x456 become 12 34 56. The keypad digits go
    // two to a byte from offset 30, behind the ranks, so they serve the digit search and do not
    // disturb the alphabetical order.
    const u16 a = w[i] & 0xFFF, b = w[i + 1] & 0xFFF;
    u8* o = k + 3 * (i / 2);
    o[0] = static_cast<u8>(a >> 4);
    o[1] = static_cast<u8>((a & 0xF) << 4 | b >> 8);
    o[2] = static_cast<u8>(b);
    k[30 + i / 2] = static_cast<u8>((w[i] >> 12) << 4 | w[i + 1] >> 12);
  }
  return 0;
}

// The last digit goes in the high nibble: "1234" gives 0x43 and a lone "7" gives 0xF7. 0xFF means
// no digits and 0xEF a number with * or #. A leading + is not counted as a digit.
u8 smb2_32LastTwoDigitBCD(const char* pp_Number) {
  char s[43];
  upv3_23RemoveDtmf(pp_Number, s, sizeof s);
  const char* d = s[0] == '+' ? s + 1 : s;
  const size_t n = std::strlen(d);
  if (n == 0) return 0xFF;
  if (std::strpbrk(d, "*#") != nullptr) return 0xEF;
  auto v = [](char c) -> u8 { return c == '?' ? 0xD : static_cast<u8>((c - '0') & 0xF); };
  if (n == 1) return static_cast<u8>(0xF0 | v(d[0]));
  return static_cast<u8>(v(d[n - 1]) << 4 | v(d[n - 2]));
}

void smb4_212InitCrc() {
  for (u32 i = 0; i < 256; ++i) {
    u32 r = i << 24;
    // Long division by the CRC-32 polynomial, highest bit first, one step for each bit of the
    // index byte.
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    a_Crc[i] = r;
  }
}

void smb2_25ComputeChecksum32(const u8* pp_Bytes, u16 vp_Length, u32* pp_Crc) {
  if (a_Crc[1] == 0) smb4_212InitCrc();
  u32 r = 0;
  auto Shift = [&r](u8 c) { r = a_Crc[r >> 24] ^ (r << 8 | c); };
  for (u16 i = 0; i < vp_Length; ++i) Shift(pp_Bytes[i]);
  // Bytes enter at the low end of the register, so four zero bytes are needed to push the last
  // ones through the table. The single byte 1 gives 0x04C11DB7, and an empty input gives 0.
  for (int i = 0; i < 4; ++i) Shift(0);
  *pp_Crc = r;
}

u8 smb2_21ComputeSPCTLine(const t_smb_RecordSmartMapi* c, u16 vp_FileNumber, u16 vp_FileSize, t_smc_TableLine* l) {
  std::memset(l, 0xFF, sizeof *l);
  l->v_FileNumber = vp_FileNumber;
  l->v_FileSize = vp_FileSize;
  l->v_LUID = c->v_LUID;
  t_smb_SmartData d;
  std::memset(&d, 0xFF, sizeof d);
  u8 a_Both[42];
  smb2_33ConcatenationNameAndFisrtName(c->a_Name, c->a_FirstName, a_Both, sizeof a_Both);
  const u8 vl_Raw = smb2_24ComputeChecksum(a_Both, d.a_Checksum);
  // The low three bits of the default number sit in bits 1 to 3, between the flags: 2 is stored as
  // 4.
  d.v_Flags = static_cast<u8>((vl_Raw == 255 ? SMPB_FLAG_ALPHA : 0) |
                              (Zoom(c->a_Name, SMPB_NAME_CHARS) ? SMPB_FLAG_NAME_ZOOM : 0) |
                              (Zoom(c->a_FirstName, SMPB_NAME_CHARS) ? SMPB_FLAG_FIRST_ZOOM : 0) |
                              (Zoom(c->a_Note, SMPB_NOTE_CHARS) ? SMPB_FLAG_NOTE_ZOOM : 0) |
                              (c->v_Defaultnumber & 7) << 1);
  for (u8 i = 0; i < 3; ++i) {
    char s[43];
    std::memcpy(s, c->a_Number[i].s_PhoneNum.a_PhoneNumber, 42);
    s[42] = 0;
    // A first byte of 0 or 0xFF means an empty slot, which gets the same 0xFF as a number without
    // digits.
    d.a_PhoneNumbersLastDigits[i] = s[0] == 0 || static_cast<u8>(s[0]) == 0xFF ? 0xFF : smb2_32LastTwoDigitBCD(s);
  }
  std::memcpy(l->a_SmartData, &d, sizeof d);
  l->v_GroupSetting = c->v_CallerGroupSetting;
  // Looked up without adding, so the use count does not rise a second time. A name that the
  // encoder has not yet put in the table gives 0xFFFF here.
  l->v_MelodySetting =
      SettingValue(SMPB_MELODY, c->v_MelodySetting, c->a_MelodySetting, c->v_MelodyApplicationId, false);
  l->v_GraphicSetting =
      SettingValue(SMPB_GRAPHIC, c->v_GraphicSetting, c->a_GraphicSetting, c->v_GraphicApplicationId, false);
  smb2_25ComputeChecksum32(reinterpret_cast<const u8*>(c->a_EmailAdress), EmailLength(c->a_EmailAdress),
                           &l->v_Email1Checksum);
  return SMPB_DONE;
}

// ---- Index --------------------------------------------------------------------

namespace {
// Returns a pointer into the line itself. The sort holds one key while it reads others, so a line
// must stay in place across further reads.
const u8* Key(u16 vp_Line) {
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(vp_Line, &l) != SMC_OK) return nullptr;
  return l->a_SmartData;
}
}  // namespace

// Insertion sort, cheap when only the last entry is new. Equal keys keep their order because the
// shift stops at >= 0.
void smb2_0SortSMPBIT() {
  const u16 n = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  for (u16 i = 1; i < n; ++i) {
    const u16 v = a_smb_SMPBIT[i];
    const u8* k = Key(v);
    if (k == nullptr) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000200u | v);
      continue;
    }
    u16 j = i;
    while (j > 0) {
      const u8* p = Key(a_smb_SMPBIT[j - 1]);
      // An unreadable neighbour ends the shift, so such an entry keeps its position and nothing
      // moves past it.
      if (p == nullptr || std::memcmp(k, p, SMPB_KEY_SIZE) >= 0) break;
      a_smb_SMPBIT[j] = a_smb_SMPBIT[j - 1];
      --j;
    }
    a_smb_SMPBIT[j] = v;
  }
}

// Puts the line behind the last used entry, unsorted. The caller must then raise v_NbFull, or the
// next call overwrites the same slot, and sort. Returns 255 when stored and 3 when the table is
// full.
u8 smb2_1AddSMPBITIndex(u16 vp_Line) {
  const u16 n = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  if (n >= SMPB_TABLE_ROWS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000201u);
    return 3;
  }
  a_smb_SMPBIT[n] = vp_Line;
  return 255;
}

// Takes a position in the index, not a line number. The whole table moves up, not just the used
// part, and the freed last slot becomes 0xFFFF.
void smb2_2DelSMPBITIndex(u16 vp_Position) {
  if (vp_Position >= SMPB_TABLE_ROWS) return;
  std::memmove(a_smb_SMPBIT + vp_Position, a_smb_SMPBIT + vp_Position + 1,
               (SMPB_TABLE_ROWS - 1 - vp_Position) * sizeof(u16));
  a_smb_SMPBIT[SMPB_TABLE_ROWS - 1] = 0xFFFF;
}

// ---- File names and kinds ---------------------------------------------------

u8 smb2_40FileName(u16 vp_FileNumber, char* pp_Out) {
  // Five digits, ".vcf" and the final zero need 10 bytes, so a u16 always fits in the 11 given.
  // The result is the length without the zero: 7 for "123.vcf".
  return static_cast<u8>(std::snprintf(pp_Out, 11, "%u.vcf", static_cast<unsigned>(vp_FileNumber)));
}

// Blocks of 200 file numbers share a directory, and the ten directories repeat every 2000: 450
// gives 225, then 2, and 2000 gives 0 again.
u8 smb2_41DirectoryIndex(u16 vp_FileNumber) { return static_cast<u8>((vp_FileNumber / 2 / 100) % 10); }

u8 smb4_250TestData(const u8* d, u16 n, const char* pp_Filename) {
  if (d == nullptr || n < 4) return SMPB_FILE_UNKNOWN;
  // Tables are tested first because their headers also begin with "SMPB". A table needs its
  // matching file name, so data given without a name is never reported as one.
  const bool vl_Table = n >= 6 && pp_Filename != nullptr;
  if (vl_Table && std::memcmp(d, "SMPBMT", 6) == 0 && std::strcmp(pp_Filename, "SMPBMT") == 0)
    return SMPB_FILE_MELODY;
  if (vl_Table && std::memcmp(d, "SMPBGT", 6) == 0 && std::strcmp(pp_Filename, "SMPBGT") == 0)
    return SMPB_FILE_GRAPHIC;
  if (std::memcmp(d, "SMPB", 4) != 0) return SMPB_FILE_UNKNOWN;
  // A card: its name is its file number and ".vcf".
  if (pp_Filename != nullptr) {
    const size_t l = std::strlen(pp_Filename);
    // Five characters are the least: one digit and the extension.
    if (l < 5 || std::strcmp(pp_Filename + l - 4, ".vcf") != 0) return SMPB_FILE_UNKNOWN;
    for (size_t i = 0; i + 4 < l; ++i)
      if (pp_Filename[i] < '0' || pp_Filename[i] > '9') return SMPB_FILE_UNKNOWN;
  }
  return SMPB_FILE_CARD;
}
