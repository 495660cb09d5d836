// Character-set conversion library: per-character decoders, character
// changers and encoders driven by one string loop, the length-prefixed
// UCS-2 string, the best set and encoding of a string, the large-glyph test
// and portable file names. Stateless; memory only through
// stp1_01StrGetMemory.
//
// Intermediate character: 2 bytes, big-endian UCS-2. Length-prefixed UCS-2
// string: a big-endian character count, then the characters big-endian.
#pragma once

#include "rtkgener.h"

// Character sets and transfer encodings (a bit set).
enum : u8 { STR_CHARSET_UCS2 = 4, STR_CHARSET_UTF8 = 7, STR_CHARSET_ISO88591 = 8 };
enum : u8 { STR_ENC_NONE = 0, STR_ENC_UTF8 = 2, STR_ENC_QUOPRINT = 4, STR_ENC_VERSIT = 16 };

// Results; a string keeps the largest met.
enum : u8 {
  STR_OK = 0,
  STR_CHAR_REPLACED = 2,
  STR_NOTHING_CONVERTED = 3,
  STR_OUTPUT_FULL = 4,
  STR_BAD_INPUT = 6,
  STR_BAD_INPUT_ENCODING = 7,
  STR_BAD_OUTPUT_ENCODING = 8,
  STR_CHAR_OUT_OF_RANGE = 9,
  STR_BAD_INPUT_CHARSET = 10,
  STR_BAD_OUTPUT_CHARSET = 11,
  STR_BAD_PARAMETER = 14,
};

// Longest output of one character (UTF-8, quoted-printable and versit).
constexpr u16 STR_MAX_CHAR_BYTES = 12;

typedef u8 (*t_str_DecodeChar)(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                               u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);
typedef u8 (*t_str_ChangeChar)(const u8* pp_InputChar, u8* pp_OutputChar);
typedef u16 (*t_str_EncodeChar)(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);

typedef struct st_str_UsedFunctions {
  t_str_DecodeChar DecodeChar;
  t_str_ChangeChar ChangeChar;
  t_str_EncodeChar EncodeChar;
} t_str_UsedFunctions;

// Symbols of the portable file-name form; symbol i is the value i.
extern const u8 a_str_encodeUCS2ToPosIX[64];

// ---- Length-prefixed UCS-2 -------------------------------------------------

// The byte length (count x 2); 0 for a null pointer.
u16 str06_ExtractLenFromUcs2WithLen(const u8* pp_InputString);
// Writes vp_StringLen / 2 as the count.
void str07_AddLenToUcs2WithLen(u8* pp_InputString, u16 vp_StringLen);

// ---- Per-character decoders --------------------------------------------------

u8 str10_DecCharFromNone1(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                          u16* pp_DecodedCharLen);
u8 str11_DecCharFromNone2(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                          u16* pp_DecodedCharLen);
u8 str13_DecCharFromUtf8(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                         u16* pp_DecodedCharLen);
u8 str14_DecCharFromQuoPrint(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                             u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);
u8 str16_DecCharFromVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                           u16* pp_DecodedCharLen);
u8 str17_DecCharFromUtf8QuoPrint(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                 u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);
u8 str18_DecCharFromUtf8Versit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                               u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);
u8 str19_DecCharFromQuoPrintVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                   u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);
u8 str1A_DecCharFromUtf8QuoPrintVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                       u16* pp_EncodedCharLen, u16* pp_DecodedCharLen);

// ---- Per-character encoders (bytes written) ----------------------------------

u16 str30_EncCharToNone1(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str31_EncCharToNone2(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str33_EncCharToUtf8(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str34_EncCharToQuoPrint(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str36_EncCharToVersit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str37_EncCharToUtf8QuoPrint(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str38_EncCharToUtf8Versit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str39_EncCharToQuoPrintVersit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);
u16 str3A_EncCharToUtf8QuoPrintVersit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar);

// ---- Character changers --------------------------------------------------------

u8 strA2_CnvCharUcs2ToUcs2(const u8* pp_InputChar, u8* pp_OutputChar);
u8 strA3_CnvCharUcs2ToIso88591(const u8* pp_InputChar, u8* pp_OutputChar);
u8 strA6_CnvCharAsciiToGsmExt(const u8* pp_InputChar, u8* pp_OutputChar);
u8 strA7_CnvCharGsmExtToAscii(const u8* pp_InputChar, u8* pp_OutputChar);
u8 strA9_CnvCharIso88591ToUcs2(const u8* pp_InputChar, u8* pp_OutputChar);

// ---- Lengths -----------------------------------------------------------------

// UTF-8 length of a character (1, 2 or 3).
u8 str80_CvtCharLenToUtf8(const u8* pp_InputChar);
// 3 when the byte must be escaped in quoted-printable, else 1.
u8 str81_CvtCharLenToQuoPrint(const u8* pp_InputChar);
// Input length of one quoted-printable unit, and of one UTF-8 character
// written in quoted-printable, in a 0-terminated text.
u8 str62_EncCharLenFromQuoPrint(const u8* pp_InputChar);
u8 str63_EncCharLenFromUtf8QuoPrint(const u8* pp_InputChar);

// ---- Generic loop and public converters ---------------------------------------

u8 strA0_CnvGenericChar(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_OutputLength,
                        u16* pp_InputEncodedCharLen, u16* pp_OutStrPosition, const t_str_UsedFunctions* pp_UsedFct);
// Byte lengths; pp_OutputStringLength may be null; no terminator.
u8 strC0_CnvGenericString(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                          u16* pp_OutputStringLength, u16 vp_OutputMaxLength, const t_str_UsedFunctions* pp_UsedFct);
u8 strC1_CnvFromAsciiToGsmExt(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength);
u8 strC2_CnvFromGsmExtToAscii(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength);
// Writes a length-prefixed UCS-2 string of at most vp_OutputMaxLength bytes.
u8 strC6_CnvToUcs2WithLen(const u8* pp_InputString, u16 vp_InputStringLength, u8 vp_InputCharset,
                          u8 vp_InputEncoding, u16 vp_OutputMaxLength, u8* pp_OutputString);
// Reads a length-prefixed UCS-2 string.
u8 strC7_CnvFromUcs2WithLen(const u8* pp_InputString, u8 vp_OutputCharset, u8 vp_OutputEncoding,
                            u16 vp_OutputMaxLength, u8* pp_OutputString, u16* pp_OutputStringLength);

// ---- Other functions ---------------------------------------------------------

// 1 when a character of the vp_InputStringLength bytes needs the large
// glyphs (U+0E00-U+0E70, U+3000-U+303F, U+4E00-U+9FAF), else 0; 2 for a
// null string or a length of 0.
u8 str08_Ucs2StringNeedZoom(const u16* pp_InputString, u16 vp_InputStringLength);
// Smallest set and encoding of a length-prefixed UCS-2 string; 0, or 1
// for a null pointer.
u8 str57_SearchOptimumCharsetEncoding(const u8* pp_InputString, u8* pp_OptimumCharset, u8* pp_OptimumEncoding);
// Portable names: word 0 of a UCS-2 name is its count. Each allocates its
// result with stp1_01StrGetMemory (the caller releases it); 1 on success,
// 0 for a name that has no portable form or is not one.
constexpr u16 STR_POSIX_MAX_CHARS = 95;
u8 strCF_CnvUcs2ToPosix(const u16* pp_FilenameInUCS2, u8** p_FilenameInPosIX);
u8 strD0_CnvPosixToUcs2(const u8* pp_FilenameInPosIX, u16** pp_FilenameInUCS2);
// Position of a symbol in the alphabet, 64 when it is not in it.
u8 ConvertPosIXToValue(u8 vp_Value);

// ---- Hooks -------------------------------------------------------------------

// Called before a converter returns an error code (type = that code,
// function number << 16 | serial); does nothing here.
void stp1_00SysError(u8 vp_Type, u32 vp_ErrorCode);
void* stp1_01StrGetMemory(u16 vp_Length);
