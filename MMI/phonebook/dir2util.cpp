// Names, keys, number matching, SIM-name decoding, the AT index table of
// the cards and the flag reset when the phonebook is left.
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "din3gd.h"
#include "dscr.h"
#include "kdx.h"
#include "callpick.h"
#include "look.h"
#include "mmspick.h"
#include "orgpick.h"
#include "smc.h"
#include "smspick.h"
#include "smtp.h"
#include "sspick.h"
#include "spvneti.h"
#include "tfsapp.h"
#include "upvi.h"

namespace {

// One character of a UTF-8 text of vp_Len bytes at *rp_I; 0xFFFD for a
// broken sequence (one byte consumed).
u16 Utf8Next(const u8* pp_Text, size_t vp_Len, size_t* rp_I) {
  // *rp_I must be below vp_Len on entry. It moves on by at least one byte, which is what ends the
  // callers' loops. A four-byte sequence is not decoded and comes out as four times 0xFFFD.
  const size_t i = *rp_I;
  const u8 b = pp_Text[i];
  if (b < 0x80) {
    *rp_I = i + 1;
    return b;
  }
  // The follower must exist and have the form 10xxxxxx. C3 A9 gives 0xE9, while C3 41 gives 0xFFFD
  // for the first byte and leaves 0x41 to be read as a character of its own.
  if ((b & 0xE0) == 0xC0 && i + 1 < vp_Len && (pp_Text[i + 1] & 0xC0) == 0x80) {
    *rp_I = i + 2;
    return static_cast<u16>((b & 0x1F) << 6 | (pp_Text[i + 1] & 0x3F));
  }
  if ((b & 0xF0) == 0xE0 && i + 2 < vp_Len && (pp_Text[i + 1] & 0xC0) == 0x80 && (pp_Text[i + 2] & 0xC0) == 0x80) {
    *rp_I = i + 3;
    return static_cast<u16>((b & 0x0F) << 12 | (pp_Text[i + 1] & 0x3F) << 6 | (pp_Text[i + 2] & 0x3F));
  }
  *rp_I = i + 1;
  return 0xFFFD;
}

// Must agree with the number of bytes Utf8Put writes, since Ucs2ToUtf8 checks the room with this
// before it writes.
size_t Utf8Size(u16 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// Writes no closing zero and checks no size; the caller makes sure there is room. 0x20AC becomes
// E2 82 AC.
size_t Utf8Put(u16 c, char* o) {
  if (c < 0x80) {
    o[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    o[0] = static_cast<char>(0xC0 | c >> 6);
    o[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  o[0] = static_cast<char>(0xE0 | c >> 12);
  o[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  o[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

// Big-endian characters to UTF-8, stopping at 0x0000 or 0xFFFF and at the
// last whole character that fits with its zero.
size_t Ucs2ToUtf8(const u8* pp_Chars, size_t vp_Count, char* pp_Out, size_t vp_OutSize) {
  if (vp_OutSize == 0) return 0;
  size_t n = 0;
  for (size_t i = 0; i < vp_Count; ++i) {
    const u16 c = static_cast<u16>(pp_Chars[2 * i] << 8 | pp_Chars[2 * i + 1]);
    if (c == 0 || c == 0xFFFF) break;
    // The extra 1 keeps room for the zero. With 4 bytes of output one three-byte character still
    // fits, a second one ends the loop.
    if (n + Utf8Size(c) + 1 > vp_OutSize) break;
    n += Utf8Put(c, pp_Out + n);
  }
  pp_Out[n] = 0;
  return n;
}

// A UTF-8 name as the store's length-prefixed form (at most 20
// characters, as the key uses them).
void KeyName(const char* pp_Name, int vp_Length, u8 pp_Buf[4 + SMPB_KEY_SIZE]) {
  std::memset(pp_Buf, 0, 4 + SMPB_KEY_SIZE);
  size_t vl_Len = vp_Length < 0 ? 0 : static_cast<size_t>(vp_Length);
  // 20 characters of at most three bytes need no more than 60 bytes, so this cut can't shorten the
  // key. A negative length counts as 0 and gives an empty name.
  if (vl_Len > 60) vl_Len = 60;
  vl_Len = strnlen(pp_Name, vl_Len);
  const u8* t = reinterpret_cast<const u8*>(pp_Name);
  size_t i = 0;
  u8 n = 0;
  while (i < vl_Len && n < SMPB_KEY_SIZE / 2) {
    const u16 c = Utf8Next(t, vl_Len, &i);
    pp_Buf[2 + 2 * n] = static_cast<u8>(c >> 8);
    pp_Buf[3 + 2 * n] = static_cast<u8>(c);
    ++n;
  }
  // The count is below 256, so byte 0 keeps the zero from memset and the two bytes read as a
  // 16-bit big-endian count.
  pp_Buf[1] = n;
}

}  // namespace

// ---------------------------------------------------------------- text

void dir_Copy(char* pp_To, size_t vp_Size, const char* pp_From) {
  if (vp_Size == 0) return;
  // Null is copied as an empty text. A text that does not fit is cut between characters: for a
  // size of 4, the bytes 61 62 C3 A9 are cut to 61 62, because byte 3 is a continuation byte and
  // the cut moves back to its lead.
  size_t n = pp_From == nullptr ? 0 : strnlen(pp_From, vp_Size);
  if (n >= vp_Size) {
    n = vp_Size - 1;
    // Cut before a continuation byte's lead.
    while (n > 0 && (static_cast<u8>(pp_From[n]) & 0xC0) == 0x80) --n;
  }
  // memmove allows source and target to overlap.
  if (n > 0) std::memmove(pp_To, pp_From, n);
  pp_To[n] = 0;
}

// Copies a fixed-size field that may lack a closing zero: it ends at a zero, at the filler 0xFF,
// after vp_Max characters or when the target is full. vp_Size must be at least 1, since the zero
// is written in any case.
void dir_CopyNumber(char* pp_To, size_t vp_Size, const char* pp_From, size_t vp_Max) {
  size_t n = 0;
  while (n < vp_Max && n + 1 < vp_Size && pp_From[n] != 0 && static_cast<u8>(pp_From[n]) != 0xFF) {
    pp_To[n] = pp_From[n];
    ++n;
  }
  pp_To[n] = 0;
}

// Reads the digits before the last character, so "12#" gives 12, and a text of one character or
// none gives 0. The characters are not checked for being digits.
u16 dir2_0GetRecordId(const char* pp_String) {
  const size_t n = std::strlen(pp_String);
  u16 v = 0;
  for (size_t i = 0; i + 1 < n; ++i) v = static_cast<u16>(v * 10 + (pp_String[i] - '0'));
  return v;
}

// Counts equal characters from the end, which makes different prefixes harmless: "+4930123" and
// "030123" share "30123" and give 5.
int MatchingStrlen(const char* s1, const char* s2) {
  size_t a = std::strlen(s1), b = std::strlen(s2);
  int n = 0;
  while (a > 0 && b > 0 && s1[a - 1] == s2[b - 1]) {
    --a;
    --b;
    ++n;
  }
  return n;
}

// A name is missing when it is empty or consists of 0xFF filler up to its zero or the end of the
// field.
bool CheckNoName(const char* pp_Name, size_t vp_Size) {
  for (size_t i = 0; i < vp_Size && pp_Name[i] != 0; ++i)
    if (static_cast<u8>(pp_Name[i]) != 0xFF) return false;
  return true;
}

// The first character decides: a card name that starts with 0x0000 or 0xFFFF counts as missing.
bool CheckNoNameUcs2(const u8* pp_Name, size_t vp_Size) {
  if (vp_Size < 2) return true;
  const u16 c = static_cast<u16>(pp_Name[0] << 8 | pp_Name[1]);
  return c == 0 || c == 0xFFFF;
}

size_t dir2_CardTextToUtf8(const u8* pp_In, size_t vp_InSize, char* pp_Out, size_t vp_OutSize) {
  if (vp_OutSize == 0) return 0;
  pp_Out[0] = 0;
  if (vp_InSize < 2) return 0;
  size_t vl_Count = static_cast<size_t>(pp_In[0] << 8 | pp_In[1]);
  // The stored count is limited to what the field can hold: a 42-byte field has room for 20
  // characters, so a count of 30 is read as 20. A count of 0 ends at the next check, with the
  // output already empty.
  if (vl_Count > (vp_InSize - 2) / 2) vl_Count = (vp_InSize - 2) / 2;
  if (CheckNoNameUcs2(pp_In + 2, 2 * vl_Count)) return 0;
  return Ucs2ToUtf8(pp_In + 2, vl_Count, pp_Out, vp_OutSize);
}

// The output needs 61 bytes because 20 characters take up to three bytes each, plus the zero. A
// missing name gives an empty text.
void dir2_7ConvNameUCS2toUTF8(u8* pp_Out, const u8* pp_In) {
  // A card name field holds the count and 20 characters; the output 61
  // bytes.
  dir2_CardTextToUtf8(pp_In, SMPB_NAME_SIZE, reinterpret_cast<char*>(pp_Out), DIR_UTF8_NAME_SIZE);
}

void dir2_10SMPBconcateName(char* pp_Out, const char* pp_Last, const char* pp_First) {
  // The name is put together in a buffer of its own, so pp_Out may be the same memory as one of
  // the inputs. The space is added only when both parts are present, and dir_Copy cuts the result
  // between characters to 121 bytes.
  char b[121 + 121 + 2] = {};
  if (pp_Last[0] != 0 && pp_First[0] != 0)
    std::snprintf(b, sizeof b, "%s %s", pp_Last, pp_First);
  else
    std::snprintf(b, sizeof b, "%s", pp_Last[0] != 0 ? pp_Last : pp_First);
  dir_Copy(pp_Out, 121, b);
}

// Returns the number of bytes written, two per character, not the number of characters. No zero is
// appended, and a character that does not fit whole is left out.
int ConvNameToUcs(const char* pp_In, char* pp_Out, int vp_Length, int vp_OutSize) {
  const u8* t = reinterpret_cast<const u8*>(pp_In);
  const size_t vl_Len = vp_Length < 0 ? 0 : static_cast<size_t>(vp_Length);
  size_t i = 0;
  int n = 0;
  while (i < vl_Len && n + 2 <= vp_OutSize) {
    const u16 c = Utf8Next(t, vl_Len, &i);
    pp_Out[n++] = static_cast<char>(c >> 8);
    pp_Out[n++] = static_cast<char>(c);
  }
  return n;
}

// tgt needs vp_Max + 1 entries because of the closing zero. A table entry of 255 marks a character
// without an upper-case form here; it is kept, as are characters from 255 up.
int UpcaseUTF8ToUCS2(u16* tgt, const char* src, int vp_Max) {
  const u8* t = reinterpret_cast<const u8*>(src);
  const size_t vl_Len = std::strlen(src);
  size_t i = 0;
  int n = 0;
  while (i < vl_Len && n < vp_Max) {
    u16 c = Utf8Next(t, vl_Len, &i);
    if (c < 255 && UPPER[c] < 255) c = UPPER[c];
    tgt[n++] = c;
  }
  tgt[n] = 0;
  return n;
}

int UpcaseUTF8ToASCII(u8* tgt, const char* src, int vp_Max) {
  const u8* t = reinterpret_cast<const u8*>(src);
  const size_t vl_Len = std::strlen(src);
  size_t i = 0;
  int n = 0;
  while (i < vl_Len && n < vp_Max) {
    const u16 c = Utf8Next(t, vl_Len, &i);
    // One byte per character, so positions match the text. Characters from 255 up, and broken
    // sequences read as 0xFFFD, become 0xFE.
    tgt[n++] = c >= 255 ? 0xFE : UPPER[c] < 255 ? UPPER[c] : static_cast<u8>(c);
  }
  tgt[n] = 0;
  return n;
}

// ---------------------------------------------------------------- keys

void GetPhbCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length) {
  // The key is computed from the store's own name form, not from the UTF-8 bytes, so only the
  // first 20 characters take part. Names that differ after that get the same key.
  u8 b[4 + SMPB_KEY_SIZE];
  KeyName(pp_Name, vp_Length, b);
  smb2_24ComputeChecksum(b, pp_Key);
}
// Same key as GetPhbCheckSum, as with GetPhbOriginalCheckSum below; a change to the key has to be
// made in one place.
void GetPinyinCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length) { GetPhbCheckSum(pp_Name, pp_Key, vp_Length); }
void GetPhbOriginalCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length) {
  GetPhbCheckSum(pp_Name, pp_Key, vp_Length);
}

// Compares exactly vp_Length bytes as unsigned values. Zeros do not end the comparison, as a key
// may contain them.
int PhoneBookCheckSumCmp(const u8* s1, const u8* s2, int vp_Length) {
  for (int i = 0; i < vp_Length; ++i)
    if (s1[i] != s2[i]) return s1[i] < s2[i] ? -1 : 1;
  return 0;
}

// Both texts must end with a zero. A text that is the beginning of the other sorts first: "AB"
// against "ABC" gives -1.
int PhoneBookStrcmpUCS(const u16* s1, const u16* s2) {
  for (;; ++s1, ++s2) {
    if (*s1 != *s2) {
      if (*s1 == 0) return -1;
      if (*s2 == 0) return 1;
      return *s1 < *s2 ? -1 : 1;
    }
    if (*s1 == 0) return 0;
  }
}

// ---------------------------------------------------------------- SIM names

void dir2_SimNameToUtf8(const char* pp_Name, u8 vp_Alphabet, char* pp_Out, size_t vp_OutSize) {
  // pp_Name must be readable for 51 bytes, the size of the name field. An unused field, or a UCS2
  // name with an unknown first byte, gives an empty text.
  if (vp_OutSize == 0) return;
  pp_Out[0] = 0;
  if (CheckNoName(pp_Name, 51)) return;
  const u8* p = reinterpret_cast<const u8*>(pp_Name);
  if (vp_Alphabet != DIR_ALPHA_UCS2) {
    char g[DIR_SIM_DECODE_SIZE] = {};
    size_t n = 0;
    while (n < 51 && p[n] != 0 && p[n] != 0xFF) ++n;
    std::memcpy(g, pp_Name, n);
    // g is larger than the field, since GsmToLcd converts in place and the text may grow.
    GsmToLcd(g, static_cast<int>(n));
    dir_Copy(pp_Out, vp_OutSize, g);
    return;
  }
  // The layout both UCS2 branches aim for: the characters begin at t + 2, so one call at the end
  // converts either form.
  u8 t[2 + 2 * 127] = {};
  size_t vl_Count = 0;
  if (p[0] == 0x80) {
    // 0x80 form: count, then pairs within the record.
    vl_Count = p[1];
    if (vl_Count > (51 - 2) / 2) vl_Count = (51 - 2) / 2;
    std::memcpy(t + 2, p + 2, 2 * vl_Count);
  } else if (p[0] == 0x81 || p[0] == 0x82) {
    u8 r[51];
    // The converter works on a copy, so pp_Name keeps its content whatever happens to r.
    std::memcpy(r, p, sizeof r);
    vl_Count = upv5_2AllUcs2RecStrToUcs2RecStrType80(t + 1, r, sizeof t - 1, sizeof r);
    // 127 characters are what t can hold after its first two bytes; a larger count would read
    // beyond it.
    if (vl_Count > 127) vl_Count = 127;
  } else {
    return;
  }
  Ucs2ToUtf8(t + 2, vl_Count, pp_Out, vp_OutSize);
}

void DecodeSimData(char* pp_Name, u8 vp_Alphabet) {
  // The buffer holds 3 bytes per character and the zero (3 x 51 + 1).
  char r[51];
  // The decoded name overwrites the raw one, so the raw bytes have to be saved first. pp_Name must
  // have room for DIR_SIM_DECODE_SIZE bytes.
  std::memcpy(r, pp_Name, sizeof r);
  dir2_SimNameToUtf8(r, vp_Alphabet, pp_Name, DIR_SIM_DECODE_SIZE);
}

// ---------------------------------------------------------------- display

void dir_DisplayString(const char* s1, const char* s2, const char* s3) {
  // With s1 at its limit of 40 characters, the two line breaks and the zero leave room for 7
  // characters of s2. A longer s1 is shown without s2.
  char b[50];
  // s1 is text, never a format.
  if (std::strlen(s1) < 41 && s2 != nullptr && s2[0] != 0)
    std::snprintf(b, sizeof b, "%s\n\n%s", s1, s2);
  else
    std::snprintf(b, sizeof b, "%s", s1);
  char o[50 + 52];
  std::snprintf(o, sizeof o, "%s%s", b, s3 != nullptr ? s3 : "");
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(o);
}

// Shortens pp_String in place to fit vp_ImageLength and returns the number of characters kept, not
// counting the dots. A text exactly as wide as the limit is shortened too.
int CountImagLimitPhb(char* pp_String, int vp_ImageLength, u8 vp_FontId) {
  const u8* t = reinterpret_cast<const u8*>(pp_String);
  const size_t vl_Len = std::strlen(pp_String);
  int vl_Width = 0, n = 0;
  for (size_t i = 0; i < vl_Len;) {
    vl_Width += GetImageLengthNew(Utf8Next(t, vl_Len, &i), vp_FontId);
    ++n;
  }
  if (vl_Width < vp_ImageLength) return n;
  // Width left for text once three dots are set aside. With characters 10 wide, dots 4 wide and a
  // limit of 50, six characters are too wide; 38 remain and three characters are kept.
  const int vl_Rest = vp_ImageLength - 3 * GetImageLengthNew('.', vp_FontId);
  int w = 0, k = 0;
  size_t vl_Cut = 0;
  for (size_t i = 0; i < vl_Len;) {
    const size_t j = i;
    w += GetImageLengthNew(Utf8Next(t, vl_Len, &i), vp_FontId);
    if (w > vl_Rest) break;
    // Byte offset behind the last whole character that fits, so the cut can't split a UTF-8
    // sequence.
    vl_Cut = i;
    ++k;
    (void)j;
  }
  // "..." goes where the cut text ended; the caller's buffer holds the text.
  if (vl_Cut + 3 <= vl_Len) {
    std::memcpy(pp_String + vl_Cut, "...", 3);
    pp_String[vl_Cut + 3] = 0;
  } else {
    pp_String[vl_Cut] = 0;
  }
  return k;
}

s32 dir2_4TFSFileExistCheck(u16 vp_ApplicationId, const char* pp_FileName) {
  u16 n[DIR_FILE_NAME_SIZE + 1] = {};
  // Widens the name to 16 bits byte by byte. The extra element of n keeps the closing zero even
  // for a name of full length.
  for (size_t i = 0; i < DIR_FILE_NAME_SIZE && pp_FileName[i] != 0; ++i) n[i] = static_cast<u8>(pp_FileName[i]);
  s32 vl_Size = 0;
  // The call's return value is the answer; the size itself is not passed on.
  return mmscommon0_7TFSGetFileSize(static_cast<u8>(vp_ApplicationId), n, &vl_Size);
}

// ---------------------------------------------------------------- number compare length

namespace {
struct t_CmpLength {
  u16 v_Mcc;
  u8 v_Length;
};
// Number of digits to compare per country code, searched from the front. Countries not listed use
// k_DefaultCmpLength.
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
  // 0x62F2 gives 2 * 100 + 6 * 10 + 2 = 262 and so a length of 10. Bits 4 to 7 are left out.
  const u16 vl_Mcc = static_cast<u16>(((v >> 8) & 0xF) * 100 + ((v >> 12) & 0xF) * 10 + (v & 0xF));
  for (const t_CmpLength& e : k_CmpLengths)
    if (e.v_Mcc == vl_Mcc) return e.v_Length;
  return k_DefaultCmpLength;
}

// ---------------------------------------------------------------- AT index table

t_SMPBIndex SMPBFixedIndex[SMPB_AT_ROWS];
u16 SMPBFixedTotalIndex;
namespace {
// Work marks of CheckAllList: 1 for a logical id that has found its old row.
u8 TempLogicalId[SMPB_AT_ROWS];
bool v_IndexBuilt;
// Limits the total to SMPB_MAX_CARDS, so the loops over logical ids stay bounded whatever value
// the variable holds.
u16 Total() { return SMPBFixedTotalIndex < SMPB_MAX_CARDS ? SMPBFixedTotalIndex : u16{SMPB_MAX_CARDS}; }
}  // namespace

void InitialIzeSMPBIndex(u8 vp_CheckInitialState) {
  // With 1 the table is built once and then kept, so row numbers already given out stay valid. Any
  // other value rebuilds it, and row n is again logical card n.
  if (vp_CheckInitialState == 1 && v_IndexBuilt) return;
  for (u16 n = 1; n < SMPB_AT_ROWS; ++n) SMPBFixedIndex[n] = {};
  for (u16 n = 1; n <= Total(); ++n) SMPBFixedIndex[n] = {n, 1, n, ATPGetPhysicalIdOfSMPB(n)};
  v_IndexBuilt = true;
}

// Brings the table up to date without moving cards that are still there. With cards 10, 11, 12 in
// rows 1 to 3, removing 11 and adding 13 leaves 10 and 12 in their rows and puts 13 in row 2.
void CheckAllList() {
  for (u16 n = 1; n < SMPB_AT_ROWS; ++n) SMPBFixedIndex[n].Active = 0;
  std::memset(TempLogicalId, 0, sizeof TempLogicalId);
  for (u16 l = 1; l <= Total(); ++l) {
    const u16 p = ATPGetPhysicalIdOfSMPB(l);
    for (u16 n = 1; n < SMPB_AT_ROWS; ++n) {
      if (SMPBFixedIndex[n].PhysicalId == p) {
        SMPBFixedIndex[n] = {n, 1, l, p};
        TempLogicalId[l] = 1;
        break;
      }
    }
  }
  // New cards are placed after the old ones have reclaimed their rows; placed earlier, a new card
  // could take a row whose card is merely not matched yet.
  for (u16 l = 1; l <= Total(); ++l) {
    if (TempLogicalId[l] != 0) continue;
    for (u16 n = 1; n < SMPB_AT_ROWS; ++n) {
      if (SMPBFixedIndex[n].Active != 1) {
        SMPBFixedIndex[n] = {n, 1, l, ATPGetPhysicalIdOfSMPB(l)};
        break;
      }
    }
  }
  // Rows without a card are wiped last. The first pass needed their old physical ids, but kept any
  // longer they could match a later card.
  for (u16 n = 1; n < SMPB_AT_ROWS; ++n)
    if (SMPBFixedIndex[n].Active != 1) SMPBFixedIndex[n] = {};
}

u16 GetLogicalIdOfSMPBATP(u16 vp_AtIndex) {
  if (vp_AtIndex == 0 || vp_AtIndex >= SMPB_AT_ROWS) return 0xFFFF;
  return SMPBFixedIndex[vp_AtIndex].LogicalId;
}

// Inverse of GetLogicalIdOfSMPBATP: takes a logical id and returns the table row that holds it, or
// 0xFFFF when there is none.
u16 GetPhysicalIdOfSMPBATP(u16 vp_LogicalId) {
  if (vp_LogicalId == 0 || vp_LogicalId >= SMPB_AT_ROWS) return 0xFFFF;
  for (u16 n = 1; n < SMPB_AT_ROWS; ++n)
    if (SMPBFixedIndex[n].LogicalId == vp_LogicalId) return n;
  return 0xFFFF;
}

// Goes in two steps from the logical id, which counts from 1, through the index table to the row
// in a_smc_SPCT and its file number. Both indexes are checked, and 0xFFFF means no card.
u16 ATPGetPhysicalIdOfSMPB(u16 vp_LogicalId) {
  if (vp_LogicalId == 0 || vp_LogicalId > SMPB_TABLE_ROWS) return 0xFFFF;
  const u16 vl_Row = a_smb_SMPBIT[vp_LogicalId - 1];
  if (vl_Row >= SMC_TABLE_ROWS) return 0xFFFF;
  return a_smc_SPCT[vl_Row].v_FileNumber;
}
u16 GetPhysicalIdOfSMPB(u16 vp_LogicalId) { return ATPGetPhysicalIdOfSMPB(vp_LogicalId); }

// The way back: finds the row with this file number, then its place in the index table, plus 1 for
// the logical id. The search ends at the first matching row, even if the index table does not
// refer to it.
u16 ATPGetLogicalIdOfSMPB(u16 vp_PhysicalId) {
  for (u16 r = 1; r < SMPB_AT_ROWS; ++r) {
    if (a_smc_SPCT[r].v_FileNumber != vp_PhysicalId) continue;
    for (u16 i = 0; i < SMPB_MAX_CARDS; ++i)
      if (a_smb_SMPBIT[i] == r) return static_cast<u16>(i + 1);
    return 0xFFFF;
  }
  return 0xFFFF;
}
u16 GetLogicalIdOfSMPB(u16 vp_PhysicalId) { return ATPGetLogicalIdOfSMPB(vp_PhysicalId); }

// ---------------------------------------------------------------- leaving the phonebook

void dir_FlipOffFlagInit(bool vp_FolderExit) {
  // Several flags exist twice, for use outside a call (0) and during one (1). Just the set for the
  // present state is reset, so the other one keeps its values.
  const u8 c = CheckInCallState() ? 1 : 0;
  gv_SimFirstNew = 0;
  gv_AddNewFlag[c] = gv_SDPBFlag[c] = gv_callrecord_flag[c] = gv_IdlePBSaveMode[c] = 0;
  gv_PBCallSIM = gv_PBCallPHONE = gv_PBCallSPEED = gv_PBCallCL = gv_PBCallCR = gv_PBCallSDN = 0;
  gv_dir_return_flag = gv_calllog_flag = gv_IdlePBflag = 0;
  gv_delphoneflag = gv_delsimflag = gv_delbothflag = gv_SMSSendInPhoneBook = 0;
  if (c == 1)
    gs_DirVmsData.v_VmsPbFlagIncall = 0;
  else
    gs_DirVmsData.v_VmsPbFlag = 0;
  gv_CutAdrsPb = gv_CutEmailAdrsPb = gv_CutAdrsDialPrep = 0;
  gv_SmsPb[c] = gv_SmsPbInsert[c] = 0;
  gv_CallDtmfPb = 0;
  // These states are shared by both situations. During a call they are kept unless the folder
  // itself is being left.
  if (c == 0 || vp_FolderExit) {
    smtp0_IrdaStateSet(0);
    gv_OrgPb = gv_CfPb = 0;
    gs_MmsPhonebook.v_MmsPhonebook = 0;
  }
  dir7_ReleaseMenus();
}
