// Text codecs: UCS2, UTF-8, the GSM default alphabet (unpacked and packed),
// the SIM's alpha-identifier forms, BCD digits, remaining-character counts
// and the masking of passwords in dialled strings.
//
// UCS2 strings are native u16 characters; lengths are in characters for
// UCS2 and in bytes for UTF-8 and GSM unless stated. Every decoder reads
// only inside the length it is given. Functions whose counters are 8-bit
// handle at most 255 characters and answer their failure value beyond.
#pragma once

#include "rtkgener.h"

typedef u16 ucs2;
typedef u16 ucs;
typedef u32 ucs4;
typedef u8 utf8;

// ---- Tables ----------------------------------------------------------------

extern const u16 ui_GsmToUnicodeTab[128];
extern const u16 ui_EXT_GsmToUnicodeTab[128];
// U+0000..U+00FF to GSM: below 0x80 the code, 0x80 | x the escape 0x1B x,
// UI_NO_GSM no form.
extern const u8 ui_UnicodeToGsmTab[256];
constexpr u8 UI_NO_GSM = 0x8A;
constexpr u8 UI_GSM_ESCAPE = 0x1B;

extern const u32 offsetsFromUTF8[6];
extern const char bytesFromUTF8[256];
extern const u8 firstByteMark[7];

// The scratch buffer of the UTF-8 / alpha-identifier conversions.
constexpr u16 UI_TEMP_CHARS = 1024;
extern ucs TempBufferUCS[UI_TEMP_CHARS + 1];

// ---- UTF-8 and UCS2 --------------------------------------------------------

// Up to len characters (stops at a 0 character); a null target only counts.
// Returns the UTF-8 byte count; writes no terminator.
u16 UCS2toUTF8(const ucs2* sourceStart, u16 len, utf8* targetStart);
// The same, stopping before a character that would pass targetlen bytes.
u16 UCS2toUTF8byLen(const ucs2* sourceStart, u16 len, utf8* targetStart, u16 targetlen);
// Decodes len bytes into len + 1 characters at most (a 0 follows); returns
// the character count. A broken 2- or 3-byte sequence gives one "?" and
// decoding goes on at the offending byte; a 4-byte sequence (no 16-bit
// form) and a lead byte 0xF8..0xFF give "?".
u16 UTF8toUCS2(const utf8* sourceStart, u16 len, ucs2* targetStart);
// The same with at most targetlen characters (and the 0 after them), a
// broken sequence giving its lead byte.
u16 UTF8toUCS2byLen(const utf8* sourceStart, u16 len, ucs2* targetStart, u16 targetlen);
// One character of a 0-terminated text; the bytes used (0 for a null
// pointer). A broken sequence gives its lead byte and 1.
u8 UTF8toUCS2_char(ucs2* pChar, const utf8* chars);
// Position after the character at chars and its length in len; the same
// position and 0 at the end of the text, for an invalid lead byte and for
// a sequence cut by a byte that does not continue it.
const utf8* FindNextUTF8(const utf8* chars, u8* len);
// Characters of the first len bytes (stops at 0).
u16 GetNbUTF8Char(const utf8* chars, u16 len);
// Bytes of the first n characters (stops at 0).
u16 GetNbUTF8Byte(const utf8* chars, u16 n);
// UCS2 to 8 bits (low byte) and back, up to n characters or a 0 (copied).
void strncpy_ua(u8* dst, const ucs2* src, u16 n);
void strncpy_au(ucs2* dst, const u8* src, u16 n);
// UCS2 to 8 bits (low byte), stopping at 0, 0xFFFF or vp_Max characters;
// adds no terminator.
void ConvUcs2AscT9(const u16* pp_Ucs2, char* pp_Out, u32 vp_Max);

// ---- GSM default alphabet --------------------------------------------------

constexpr u16 UI_NOT_GSM = 0xFFFF;
// One-septet GSM code of a character, UI_NOT_GSM without one (U+0000: 0).
u16 UI_IsGsmChar(ucs2 code);
// As above, with extension characters as 0x80 | code (euro 0xE5) and
// U+0040 as 0x80.
u16 UI_IsGsmChar_Quorv(ucs2 code);
// One-septet characters only, U+0040 as 0x80.
u16 UI_IsGsm7BitChar_Quorv(ucs2 code);
// UI_NOT_GSM when a character has no Quorv form, else the last one's code
// (0 for an empty string); len 0 = up to the 0 character.
u16 UI_IsGsmString(const ucs2* pStr, u16 len);

// Unpacked GSM to UCS2: at most Inlength bytes and Outlength characters
// (0 = Inlength), a 0 after them (Outlength + 1 characters of room). A
// byte above 0x7F ends it; 0x1B takes the next byte from the extension
// table (an unknown one as the default alphabet's character).
u16 UI_GsmToUnicode(ucs2* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength);
// The same into 8 bits (above U+00FF a space), a 0 byte after.
u16 UI_GsmToAscii(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength);
// UCS2 to unpacked GSM (Inlength 0 = Outlength): stops at a 0 character or
// after Outlength bytes; UI_NOT_GSM for a character without a one-septet
// form; 0xFF after the result when room remains.
u16 UI_UnicodeToGsm(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength);
// Quorv codes, "?" for a character without form, 0 after the result.
u16 UI_UnicodeToGsm_Quorv(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength);
// 8 bits to GSM, "." for a character without a one-septet form.
u16 UI_AsciiToGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength);

// ---- Packed GSM (septets least significant bit first) ----------------------

// Returns octets written (RetMode 0) or septets (1); UI_NOT_GSM for a
// character without a one-septet form. Inlength 0 = up to the 0 character.
u16 UI_UnicodeToPackedGsm(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength, u8 RetMode);
u16 UI_AsciiToPackedGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 RetMode);
// Packs Inlength septets (0: until a byte above 0x7F) into at most
// Outlength octets; septets (mode 1) or octets.
u16 UI_GsmToPackedGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode);
// Unpacks Inlength octets (mode 0) or septets (mode 1) into at most
// Outlength characters and a 0. Returns the characters; an octet 0xFF ends
// the input, and the result is then the units (octets or septets) consumed.
u16 UI_PackedGsmToUnicode(ucs2* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode);
// Septet values ended by 0xFF (Outlength + 1 bytes of room).
u16 UI_PackedGsmToGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode);
// Into 8 bits and a 0 (above U+00FF a space).
u16 UI_PackedGsmToAscii(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode);

// ---- SIM alpha identifiers -------------------------------------------------

enum : u8 {
  UCS2MODE_NOCOMPRESS = 0,
  UCS2MODE_COMPRESS81 = 1,
  UCS2MODE_COMPRESS82 = 2,
  UCS2MODE_AUTO = 3,
  UCS2MODE_FORSMS = 16,
  UCS2MODE_NONE = 255,
};
enum : u8 { UCS2_ID_80 = 0x80, UCS2_ID_81 = 0x81, UCS2_ID_82 = 0x82 };

// Byte layouts of the three UCS2 forms and the variant 0x80 form.
struct UCS2_NOCOMPRESS_ST {
  u8 id;
  u8 data[1];
};
struct UCS2_COMPRESS81_ST {
  u8 id;
  u8 nb_characters;
  u8 base_pointer;
  u8 data[1];
};
struct UCS2_COMPRESS82_ST {
  u8 id;
  u8 nb_characters;
  u8 base_pointer[2];
  u8 data[1];
};
struct UCS2_NOCOMPRESS_QUORV_ST {
  u8 id;
  u8 length;
  u8 data[1];
};

inline bool UI_IsAlphaID(const u8* str) { return str[0] < 0x83; }
// Form for the first length characters (0 = up to the 0 character);
// UCS2MODE_NONE for a null or empty text.
u8 UI_FindUCS2Mode(const ucs2* str, u16 length, ucs2* Page);
// Writes one UCS2 form into at most tarlength bytes; returns the bytes.
u16 UI_ConvertUnicodeToUCS2(u8* target, const ucs2* source, u16 tarlength, u16 srclength, u8 mode);
u16 UI_ConvertUnicodeToUCS2Quorv(u8* target, const ucs2* source, u16 tarlength, u16 srclength, u8 mode);
// GSM form when every character has a one-septet form, else the chosen
// UCS2 form; returns its length. Inlength 0 = up to the 0 character.
u16 UI_ConvertUnicodeToAlphaID(u8* strOut, const ucs2* strIn, u16 Outlength, u16 Inlength);
u16 UI_ConvertUnicodeToAlphaIDQuorv(u8* strOut, const ucs2* strIn, u16 Outlength, u16 Inlength);
// Through TempBufferUCS (at most 1024 bytes of input).
u16 UI_ConvertUTF8ToAlphaID(u8* strOut, const utf8* strIn, u16 Outlength, u16 Inlength);
u16 UI_ConvertAsciiToAlphaID(u8* strOut, const u8* strIn, u16 Outlength, u16 Inlength);
// Decodes a 0x80, 0x81 or 0x82 form of srclength bytes into at most
// tarlength characters, a 0 after them when room remains; only characters
// inside srclength are taken.
u16 UI_ConvertUCS2ToUnicode(ucs2* target, const u8* source, u16 tarlength, u16 srclength);
u16 UI_ConvertUCS2ToUnicodeQuorv(ucs2* target, const u8* source, u16 tarlength, u16 srclength);
// GSM or UCS2 decoder by the first byte; characters written.
u16 UI_ConvertAlphaIDToUnicode(ucs2* strOut, const u8* strIn, u16 Outlength, u16 Inlength);
// Through TempBufferUCS; the UTF-8 length (Outlength bytes at most, a 0
// after them when room remains).
u16 UI_ConvertAlphaIDToUTF8(utf8* strOut, const u8* strIn, u16 Outlength, u16 Inlength);
// 8 bits (above U+00FF a space) and a 0: Outlength + 1 bytes of room.
u16 UI_ConvertAlphaIDToAscii(u8* strOut, const u8* strIn, u16 Outlength, u16 Inlength);

// ---- Counting --------------------------------------------------------------

// UI_NOT_GSM when a character has no one-septet form, else 0 with the
// septets in nbTwoByte.
u16 UI_GetNbUseByte(const ucs2* StrIn, u16 Inlength, u16* nbTwoByte);
// 0 with the septets (escaped characters 2) in nbTwoByte; UI_NOT_GSM only
// past 255 characters.
u16 UI_GetNbUseByteForGSMAlphabet(const ucs2* StrIn, u16 Inlength, u16* nbTwoByte);
enum : u8 { UI_REMAIN_ALPHAID = 1, UI_REMAIN_SMS = 2, UI_REMAIN_GSM = 3 };
// Characters still fitting into MaxByte bytes; may be negative.
s16 UI_GetRemainChar(const ucs2* StrIn, u16 Inlength, u16 MaxByte, u8 mode);
s16 UI_GetRemainCharQuorv(const ucs2* StrIn, u16 Inlength, u16 MaxByte, u8 mode);

// ---- BCD (0..9, * # P ? / as 0xA..0xE, low nibble first) --------------------

// Digits packed from a 0-terminated text (an odd last high nibble 0); the
// digit count, 0 past 255 digits.
u8 UI_AsciiToBcd(const u8* str, u8* bcd);
u8 UI_UcsToBcd(const ucs2* str, u8* bcd);
// Up to len digits until the 0xF filler, then a 0; the digits written.
u8 UI_BcdToAscii(u8* str, const u8* bcd, u8 len);
u8 UI_BcdToUcs(ucs2* str, const u8* bcd, u8 len);
// Type byte (0x91 for a leading "+", else 0x81) then the digits from
// bcd[1], 0xF filling; the digit count, 0 past 255 digits.
u8 ui_Ucs2SmsAddressString(const ucs2* str, u8* bcd);

// ---- Display masking -------------------------------------------------------

// One row: up to three heads (unused ones null) sharing one tail.
constexpr u8 UI_NB_GSM_STRINGS = 18;
constexpr u8 UI_GSM_STRING_HEADS = 3;
struct ui_util_GsmStrings_t {
  const char* Head[UI_GSM_STRING_HEADS];
  const char* Tail;
};
extern const ui_util_GsmStrings_t ui_util_GsmStrings[UI_NB_GSM_STRINGS];
// Copies len bytes and a 0 into Dst (len + 1 bytes), the password fields
// of a known dialled string replaced by "-".
void ui_AnalyseEntry(u8* Dst, const u8* p_Str, u16 len);
