// The generic character and string loops and the public string converters.
#include <cstring>

#include "str0int.h"

namespace {

// Converts whole strings by running each character through three exchangeable steps: decode,
// change set, encode. The public converters pick the three functions and hand them to one loop,
// which tracks input position, output length, room and line column. Two common combinations have a
// fast run that handles plain stretches and leaves the rest to the single-character path. A status
// accepted here lets the loop go on; any other ends it and empties the result.
inline bool str_Accepted(u8 r) { return r == STR_OK || r == 1 || r == STR_CHAR_REPLACED; }

// The set's decoder replaced by the one of the encoding; null for an
// encoding that is not supported.
t_str_DecodeChar str_Decoder(u8 vp_Encoding, t_str_DecodeChar vp_SetDecoder) {
  // The encoding is a set of flags and each supported combination has its own case. For
  // STR_ENC_NONE the result is the argument, so it is null if that was null.
  switch (vp_Encoding) {
    case STR_ENC_NONE: return vp_SetDecoder;
    case STR_ENC_UTF8: return str13_DecCharFromUtf8;
    case STR_ENC_QUOPRINT: return str14_DecCharFromQuoPrint;
    case STR_ENC_UTF8 | STR_ENC_QUOPRINT: return str17_DecCharFromUtf8QuoPrint;
    case STR_ENC_VERSIT: return str16_DecCharFromVersit;
    case STR_ENC_UTF8 | STR_ENC_VERSIT: return str18_DecCharFromUtf8Versit;
    case STR_ENC_QUOPRINT | STR_ENC_VERSIT: return str19_DecCharFromQuoPrintVersit;
    case STR_ENC_UTF8 | STR_ENC_QUOPRINT | STR_ENC_VERSIT: return str1A_DecCharFromUtf8QuoPrintVersit;
    default: return nullptr;
  }
}

// Mirrors str_Decoder: the same flag combinations, with the set's own encoder for STR_ENC_NONE.
t_str_EncodeChar str_Encoder(u8 vp_Encoding, t_str_EncodeChar vp_SetEncoder) {
  switch (vp_Encoding) {
    case STR_ENC_NONE: return vp_SetEncoder;
    case STR_ENC_UTF8: return str33_EncCharToUtf8;
    case STR_ENC_QUOPRINT: return str34_EncCharToQuoPrint;
    case STR_ENC_UTF8 | STR_ENC_QUOPRINT: return str37_EncCharToUtf8QuoPrint;
    case STR_ENC_VERSIT: return str36_EncCharToVersit;
    case STR_ENC_UTF8 | STR_ENC_VERSIT: return str38_EncCharToUtf8Versit;
    case STR_ENC_QUOPRINT | STR_ENC_VERSIT: return str39_EncCharToQuoPrintVersit;
    case STR_ENC_UTF8 | STR_ENC_QUOPRINT | STR_ENC_VERSIT: return str3A_EncCharToUtf8QuoPrintVersit;
    default: return nullptr;
  }
}

}  // namespace

// Takes one character through all three steps. The output buffer must have room for the longest
// encoded character, as no limit is passed in.
u8 strA0_CnvGenericChar(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_OutputLength,
                        u16* pp_InputEncodedCharLen, u16* pp_OutStrPosition, const t_str_UsedFunctions* pp_UsedFct) {
  u8 a_Decoded[2] = {0, 0};
  u8 a_Changed[2] = {0, 0};
  u16 vl_Used = 0, vl_Decoded = 0;
  *pp_OutputLength = 0;
  u8 r = pp_UsedFct->DecodeChar(pp_InputChar, vp_NbLeftByte, a_Decoded, &vl_Used, &vl_Decoded);
  // A decoded length of 0, as for a soft line break, skips the other steps; the input still counts
  // as used and nothing is written.
  if (r == STR_OK && vl_Decoded != 0) {
    r = pp_UsedFct->ChangeChar(a_Decoded, a_Changed);
    if (str_Accepted(r)) *pp_OutputLength = pp_UsedFct->EncodeChar(a_Changed, pp_OutStrPosition, pp_OutputChar);
  }
  // On failure both lengths are 0, whatever the decoder has already used.
  if (!str_Accepted(r)) {
    *pp_OutputLength = 0;
    vl_Used = 0;
  }
  if (pp_InputEncodedCharLen != nullptr) *pp_InputEncodedCharLen = vl_Used;
  return r;
}

namespace {

enum class t_str_Run : u8 { NONE, QP_ENCODE, QP_DECODE };

// The fast run that does what the three functions do, where there is one.
t_str_Run str_RunOf(const t_str_UsedFunctions* f, u16 vp_Len) {
  if (f->ChangeChar != strA2_CnvCharUcs2ToUcs2) return t_str_Run::NONE;
  // Input of odd length is kept out, because str11 reports it at the first character while the run
  // would first convert the complete pairs.
  if (f->DecodeChar == str11_DecCharFromNone2 && f->EncodeChar == str37_EncCharToUtf8QuoPrint && vp_Len % 2 == 0) {
    return t_str_Run::QP_ENCODE;
  }
  if (f->DecodeChar == str17_DecCharFromUtf8QuoPrint && f->EncodeChar == str31_EncCharToNone2) {
    return t_str_Run::QP_DECODE;
  }
  return t_str_Run::NONE;
}

// Both lengths are in bytes. The status returned is the numerically largest one met, except when
// every character was replaced. pp_OutputStringLength may be null.
u8 str_CnvGenericString(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                        u16* pp_OutputStringLength, u16 vp_OutputMaxLength, const t_str_UsedFunctions* pp_UsedFct,
                        bool vp_Fast) {
  if (pp_InputString == nullptr || vp_InputStringLength == 0 || pp_OutputString == nullptr) {
    stp1_00SysError(STR_BAD_PARAMETER, str_Code(0xC0, 0));
    if (pp_OutputStringLength != nullptr) *pp_OutputStringLength = 0;
    return STR_BAD_PARAMETER;
  }
  u8 vl_Status = STR_OK;
  u16 vl_In = 0, vl_Out = 0, vl_Column = 0;
  u16 vl_Room = vp_OutputMaxLength;
  // Stays true only while each step so far gave STR_CHAR_REPLACED.
  bool vl_AllReplaced = true;
  // With no room the loop is never entered, so the status is set here and the flag cleared to keep
  // it from being overwritten.
  if (vl_Room == 0) {
    vl_Status = STR_OUTPUT_FULL;
    vl_AllReplaced = false;
  }
  const t_str_Run vl_Run = vp_Fast ? str_RunOf(pp_UsedFct, vp_InputStringLength) : t_str_Run::NONE;
  while (vl_In < vp_InputStringLength && vl_Room != 0) {
    if (vl_Run != t_str_Run::NONE) {
      // The run takes what it can from the current position, possibly nothing. The
      // single-character path below then handles the character that stopped it, and the next turn
      // tries the run again.
      const u16 vl_Done =
          vl_Run == t_str_Run::QP_ENCODE
              ? str_QpEncodeRun(pp_InputString, vp_InputStringLength, &vl_In, pp_OutputString, &vl_Out, &vl_Room,
                                &vl_Column)
              : str_QpDecodeRun(pp_InputString, vp_InputStringLength, &vl_In, pp_OutputString, &vl_Out, &vl_Room);
      if (vl_Done != 0) vl_AllReplaced = false;
      // Without this the decoder would be called with no bytes left.
      if (vl_In >= vp_InputStringLength) break;
    }
    // Encoded in place while the longest character fits, else aside.
    u8 a_Char[STR_MAX_CHAR_BYTES];
    const bool vl_InPlace = vl_Room >= STR_MAX_CHAR_BYTES;
    // An encoder knows no limit, so near the end of the buffer it writes to a_Char and the result
    // is copied only if it fits.
    u8* pl_Char = vl_InPlace ? pp_OutputString + vl_Out : a_Char;
    u16 vl_Len = 0, vl_Used = 0;
    u8 r = strA0_CnvGenericChar(pp_InputString + vl_In, static_cast<u16>(vp_InputStringLength - vl_In), pl_Char,
                                &vl_Len, &vl_Used, &vl_Column, pp_UsedFct);
    if (r != STR_CHAR_REPLACED) vl_AllReplaced = false;
    if (!str_Accepted(r)) {
      // A failure discards what was already converted: the reported length is 0, though bytes may
      // have been written.
      vl_Out = 0;
      if (r > vl_Status) vl_Status = r;
      break;
    }
    vl_In = static_cast<u16>(vl_In + vl_Used);
    // A character is never cut. With 2 bytes of room and "=E9" to write, nothing is copied, vl_Out
    // stays, and setting the room to 0 ends the loop.
    if (vl_Len > vl_Room) {
      vl_Room = 0;
      r = STR_OUTPUT_FULL;
      vl_AllReplaced = false;
    } else {
      if (!vl_InPlace) std::memcpy(pp_OutputString + vl_Out, a_Char, vl_Len);
      vl_Room = static_cast<u16>(vl_Room - vl_Len);
      vl_Out = static_cast<u16>(vl_Out + vl_Len);
      // The output counts as full only if input remains; text that fits exactly keeps its status.
      if (vl_In < vp_InputStringLength && vl_Room == 0) {
        r = STR_OUTPUT_FULL;
        vl_AllReplaced = false;
      }
    }
    if (r > vl_Status) vl_Status = r;
  }
  // Input that gave nothing but replacements gets a status of its own, yet the '?' characters and
  // their length are still delivered.
  if (vl_AllReplaced) vl_Status = STR_NOTHING_CONVERTED;
  if (pp_OutputStringLength != nullptr) *pp_OutputStringLength = vl_Out;
  return vl_Status;
}

}  // namespace

u8 strC0_CnvGenericString(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                          u16* pp_OutputStringLength, u16 vp_OutputMaxLength, const t_str_UsedFunctions* pp_UsedFct) {
  return str_CnvGenericString(pp_InputString, vp_InputStringLength, pp_OutputString, pp_OutputStringLength,
                              vp_OutputMaxLength, pp_UsedFct, true);
}

// Same conversion without the fast runs, so its result can serve to check theirs.
u8 str_CnvGenericStringByChar(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength,
                              const t_str_UsedFunctions* pp_UsedFct) {
  return str_CnvGenericString(pp_InputString, vp_InputStringLength, pp_OutputString, pp_OutputStringLength,
                              vp_OutputMaxLength, pp_UsedFct, false);
}

u8 strC1_CnvFromAsciiToGsmExt(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength) {
  // Single bytes in and out: the decoder widens each byte, the changer maps it and the encoder
  // writes the low half.
  static const t_str_UsedFunctions s_Fct = {str10_DecCharFromNone1, strA6_CnvCharAsciiToGsmExt,
                                            str30_EncCharToNone1};
  return strC0_CnvGenericString(pp_InputString, vp_InputStringLength, pp_OutputString, pp_OutputStringLength,
                                vp_OutputMaxLength, &s_Fct);
}

u8 strC2_CnvFromGsmExtToAscii(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength) {
  static const t_str_UsedFunctions s_Fct = {str10_DecCharFromNone1, strA7_CnvCharGsmExtToAscii,
                                            str30_EncCharToNone1};
  return strC0_CnvGenericString(pp_InputString, vp_InputStringLength, pp_OutputString, pp_OutputStringLength,
                                vp_OutputMaxLength, &s_Fct);
}

// Writes a character count followed by the two-byte characters. vp_OutputMaxLength covers both, so
// it must be at least 2.
u8 strC6_CnvToUcs2WithLen(const u8* pp_InputString, u16 vp_InputStringLength, u8 vp_InputCharset,
                          u8 vp_InputEncoding, u16 vp_OutputMaxLength, u8* pp_OutputString) {
  if (vp_OutputMaxLength < 2 || pp_OutputString == nullptr) {
    stp1_00SysError(STR_BAD_PARAMETER, str_Code(0xC6, 2));
    return STR_BAD_PARAMETER;
  }
  u8 vl_Result = STR_OK;
  t_str_UsedFunctions sl_Fct = {nullptr, nullptr, str31_EncCharToNone2};
  // UTF-8 is treated as UCS-2 with the UTF-8 flag, so the changer stays the identity and the flag
  // selects the decoder.
  if (vp_InputCharset == STR_CHARSET_UTF8) {
    vp_InputCharset = STR_CHARSET_UCS2;
    vp_InputEncoding = static_cast<u8>(vp_InputEncoding | STR_ENC_UTF8);
  }
  if (vp_InputCharset == STR_CHARSET_UCS2) {
    sl_Fct.DecodeChar = str11_DecCharFromNone2;
    sl_Fct.ChangeChar = strA2_CnvCharUcs2ToUcs2;
  } else if (vp_InputCharset == STR_CHARSET_ISO88591) {
    sl_Fct.DecodeChar = str10_DecCharFromNone1;
    sl_Fct.ChangeChar = strA9_CnvCharIso88591ToUcs2;
  } else {
    stp1_00SysError(STR_BAD_INPUT_CHARSET, str_Code(0xC6, 0));
    vl_Result = STR_BAD_INPUT_CHARSET;
  }
  const t_str_DecodeChar vl_Decoder = str_Decoder(vp_InputEncoding, sl_Fct.DecodeChar);
  // Asks again with a decoder that is not null: after a bad charset, vl_Decoder can be null though
  // the encoding is valid. This way each error is reported for its own cause, and the charset
  // error is the one returned.
  if (str_Decoder(vp_InputEncoding, str10_DecCharFromNone1) == nullptr) {
    stp1_00SysError(STR_BAD_INPUT_ENCODING, str_Code(0xC6, 1));
    if (vl_Result == STR_OK) vl_Result = STR_BAD_INPUT_ENCODING;
  }
  sl_Fct.DecodeChar = vl_Decoder;
  u16 vl_Out = 0;
  if (vl_Result == STR_OK) {
    // Two bytes are kept free in front for the count. A limit of exactly 2 leaves no room and
    // gives STR_OUTPUT_FULL for input that is not empty.
    vl_Result = strC0_CnvGenericString(pp_InputString, vp_InputStringLength, pp_OutputString + 2, &vl_Out,
                                       static_cast<u16>(vp_OutputMaxLength - 2), &sl_Fct);
  }
  // Runs after errors too, so the count is then 0 and not left unset. Two characters make vl_Out 4
  // and the stored count 2.
  str07_AddLenToUcs2WithLen(pp_OutputString, vl_Out);
  return vl_Result;
}

u8 strC7_CnvFromUcs2WithLen(const u8* pp_InputString, u8 vp_OutputCharset, u8 vp_OutputEncoding,
                            u16 vp_OutputMaxLength, u8* pp_OutputString, u16* pp_OutputStringLength) {
  t_str_UsedFunctions sl_Fct = {str11_DecCharFromNone2, nullptr, nullptr};
  u8 vl_Result = STR_OK;
  if (vp_OutputCharset == STR_CHARSET_UTF8) {
    vp_OutputCharset = STR_CHARSET_UCS2;
    vp_OutputEncoding = static_cast<u8>(vp_OutputEncoding | STR_ENC_UTF8);
  }
  if (vp_OutputCharset == STR_CHARSET_UCS2) {
    sl_Fct.ChangeChar = strA2_CnvCharUcs2ToUcs2;
    sl_Fct.EncodeChar = str31_EncCharToNone2;
  } else if (vp_OutputCharset == STR_CHARSET_ISO88591) {
    sl_Fct.ChangeChar = strA3_CnvCharUcs2ToIso88591;
    sl_Fct.EncodeChar = str30_EncCharToNone1;
  } else {
    stp1_00SysError(STR_BAD_OUTPUT_CHARSET, str_Code(0xC7, 0));
    vl_Result = STR_BAD_OUTPUT_CHARSET;
  }
  const t_str_EncodeChar vl_Encoder = str_Encoder(vp_OutputEncoding, sl_Fct.EncodeChar);
  if (str_Encoder(vp_OutputEncoding, str30_EncCharToNone1) == nullptr) {
    stp1_00SysError(STR_BAD_OUTPUT_ENCODING, str_Code(0xC7, 1));
    if (vl_Result == STR_OK) vl_Result = STR_BAD_OUTPUT_ENCODING;
  }
  sl_Fct.EncodeChar = vl_Encoder;
  // Returns before anything is written: output and length keep their old contents.
  if (vl_Result != STR_OK) return vl_Result;
  // A null input is passed on, so that the string loop reports it and sets the length to 0; adding
  // 2 to it first would hide it from that test.
  if (pp_InputString == nullptr) {
    return strC0_CnvGenericString(nullptr, 0, pp_OutputString, pp_OutputStringLength, vp_OutputMaxLength, &sl_Fct);
  }
  // The count is skipped and turned into bytes. A count of 0 gives length 0, which the loop
  // answers with STR_BAD_PARAMETER.
  return strC0_CnvGenericString(pp_InputString + 2, str06_ExtractLenFromUcs2WithLen(pp_InputString),
                                pp_OutputString, pp_OutputStringLength, vp_OutputMaxLength, &sl_Fct);
}
