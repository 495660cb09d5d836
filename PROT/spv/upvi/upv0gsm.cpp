// Text of the SIM and the air in the GSM default alphabet (packed 7-bit or
// one character per byte, extension characters behind the escape 0x1B) to
// and from the applications' PCC format, and the SIM alpha-field codings.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "upvi.h"

namespace {

// Converts text between the GSM default alphabet and zero-terminated PCC strings, and copies UCS2
// fields without translating them. Decoding runs through upv0_12, which fetches one septet or byte
// at a time and resolves escapes; encoding runs through upv0_13, which feeds a SeptetWriter that
// packs or stores the septets. upv0_14 to upv0_17 are these two with the DCS fixed. For alpha
// fields, upv0_8 lets upv0_7 classify the first byte and hands the answer to upv0_6 as the coding,
// while upv0_9 encodes in the other direction. No state outlives a call.
enum : u32 {
  GD_CODING = 0x66000600,
  GD_8BIT_ALPHA = 0x66000900,
  GD_TOO_LONG = 0x66000A00,
  GD_BAD_DCS = 0x66006400,
  GD_NO_PAIR = 0x66006500,
  GD_NO_ROOM = 0x66006501,
};

constexpr u8 k_Escape = 0x1B;
// The GSM code of the at sign is 0, which would end a PCC string, so it travels as 0x80 there.
constexpr u8 k_AtSignPcc = 0x80;

// Septet k of a packed string: it starts at bit 7k (GSM 03.38 packing).
u8 Septet(const u8* pp_Packed, u16 vp_Index) {
  const u32 vl_Bit = 7u * vp_Index;
  const u8* pl_Byte = pp_Packed + vl_Bit / 8;
  const u8 vl_Shift = static_cast<u8>(vl_Bit % 8);
  u16 vl_Value = static_cast<u16>(pl_Byte[0] >> vl_Shift);
  // With a shift of 0 or 1 all seven bits lie in the first byte. Septet 7 starts at bit 49, byte 6
  // with shift 1, so the last of 8 septets in 7 bytes is read without touching an eighth byte.
  // Septet 1 has shift 7 and takes one bit from byte 0 and six from byte 1.
  if (vl_Shift > 1) vl_Value = static_cast<u16>(vl_Value | pl_Byte[1] << (8 - vl_Shift));
  return static_cast<u8>(vl_Value & 0x7F);
}

// PCC byte of an extension code, 0 when there is no pair.
u8 PccOfExtension(u8 vp_Code) {
  // The search covers table 0 alone and relies on its closing entry with GSM code 0xFF.
  for (const t_upv_ExtensionPair* p = a_upv_ExtensionTables[0]; p->v_GsmCode != 0xFF; ++p)
    if (p->v_GsmCode == vp_Code) return p->v_PccCode;
  return 0;
}

// Extension code of a PCC byte, 0xFF when there is no pair.
u8 ExtensionOfPcc(u8 vp_Pcc) {
  for (const t_upv_ExtensionPair* p = a_upv_ExtensionTables[0]; p->v_GsmCode != 0xFF; ++p)
    if (p->v_PccCode == vp_Pcc) return p->v_GsmCode;
  return 0xFF;
}

// Output of septets, packed or one per byte, into at most vp_Max bytes; a
// null output only counts. A septet that does not fit whole is dropped.
class SeptetWriter {
 public:
  SeptetWriter(u8* pp_Out, u16 vp_Max, bool vp_Packed) : p_Out(pp_Out), v_Max(vp_Max), v_Packed(vp_Packed) {}

  bool Room(u16 vp_Septets) const {
    // Packed room is counted in bits: 7 bytes hold 56 bits and so exactly 8 septets, while 6 bytes
    // hold 48 bits and take 6.
    return v_Packed ? 7u * (v_Septets + vp_Septets) <= 8u * v_Max : v_Bytes + vp_Septets <= v_Max;
  }

  bool Put(u8 vp_Septet) {
    if (!Room(1)) return false;
    ++v_Septets;
    if (!v_Packed) {
      Emit(vp_Septet);
      return true;
    }
    // At most 7 bits wait here between calls, so the new septet goes above them and one call
    // completes at most one octet. The lowest bits leave first, which is the order Septet reads.
    v_Pending |= static_cast<u32>(vp_Septet & 0x7F) << v_Bits;
    v_Bits = static_cast<u8>(v_Bits + 7);
    while (v_Bits >= 8) {
      Emit(static_cast<u8>(v_Pending));
      v_Pending >>= 8;
      v_Bits = static_cast<u8>(v_Bits - 8);
    }
    return true;
  }

  // Flushes the last partial octet (its spare bits 0), pads unpacked output
  // with 0xFF; returns the bytes written.
  u16 Finish() {
    if (v_Packed && v_Bits > 0) Emit(static_cast<u8>(v_Pending));
    // The padding is not part of the returned count. Packed output gets none, so bytes behind its
    // last octet keep their old content.
    if (!v_Packed && p_Out != nullptr) std::memset(p_Out + v_Bytes, 0xFF, v_Max - v_Bytes);
    return v_Bytes;
  }

 private:
  void Emit(u8 vp_Byte) {
    if (p_Out != nullptr) p_Out[v_Bytes] = vp_Byte;
    ++v_Bytes;
  }

  u8* p_Out;
  u16 v_Max;
  bool v_Packed;
  u16 v_Bytes = 0;
  u16 v_Septets = 0;
  u32 v_Pending = 0;
  u8 v_Bits = 0;
};

}  // namespace

// vp_GsmLength counts septets when packed and bytes when unpacked, escapes included. The
// terminator comes on top of vp_MaxPCCString, so the output buffer needs one byte more than that.
u16 upv0_12AllGsmFormatsToPCCFormat(const u8* pp_GsmString, u16 vp_GsmLength, u8* pp_PCCString,
                                    u16 vp_MaxPCCString, u8 vp_DCS) {
  if (vp_DCS != UPV_DCS_PACKED && vp_DCS != UPV_DCS_UNPACKED) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BAD_DCS);
    pp_PCCString[0] = 0;
    return 0;
  }
  const bool vl_Packed = vp_DCS == UPV_DCS_PACKED;
  u16 vl_Out = 0;
  bool vl_Escape = false;
  for (u16 k = 0; pp_GsmString != nullptr && k < vp_GsmLength && vl_Out < vp_MaxPCCString; ++k) {
    const u8 c = vl_Packed ? Septet(pp_GsmString, k) : pp_GsmString[k];
    if (c == k_Escape) {
      // Two escapes in a row give one space and clear the state; a single escape at the end of the
      // text gives nothing.
      if (vl_Escape) pp_PCCString[vl_Out++] = ' ';
      vl_Escape = !vl_Escape;
      continue;
    }
    // A septet cannot have bit 7 set, so this ends unpacked text, typically at its 0xFF padding.
    if (c & 0x80) break;
    if (vl_Escape) {
      vl_Escape = false;
      // An escaped code without a pair falls through and is shown as the plain character of the
      // same code.
      const u8 vl_Pcc = PccOfExtension(c);
      if (vl_Pcc != 0) {
        pp_PCCString[vl_Out++] = vl_Pcc;
        continue;
      }
    }
    pp_PCCString[vl_Out++] = c == 0 ? k_AtSignPcc : c;
  }
  pp_PCCString[vl_Out] = 0;
  return vl_Out;
}

// Returns bytes written, not characters: 8 plain characters packed give 7. That number is
// therefore not the septet count that upv0_12 expects for packed text.
u16 upv0_13PCCFormattoAllGsmFormats(const u8* pp_PCCString, u8* pp_GsmString, u16 vp_MaxGsmLength,
                                    u8 vp_DCS) {
  if (vp_DCS != UPV_DCS_PACKED && vp_DCS != UPV_DCS_UNPACKED) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BAD_DCS);
    return 0;
  }
  SeptetWriter w(pp_GsmString, vp_MaxGsmLength, vp_DCS == UPV_DCS_PACKED);
  for (const u8* p = pp_PCCString; p != nullptr && *p != 0; ++p) {
    u8 c = *p;
    if (c == k_AtSignPcc) {
      c = 0;
    } else if (c > k_AtSignPcc) {
      const u8 vl_Code = ExtensionOfPcc(c);
      // Room for both septets is checked first, so that an escape is never written without its
      // code. Where the pair does not fit or does not exist, a space takes its place if one septet
      // is still free.
      if (vl_Code != 0xFF && w.Room(2)) {
        w.Put(k_Escape);
        w.Put(vl_Code);
        continue;
      }
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Code == 0xFF ? GD_NO_PAIR : GD_NO_ROOM);
      c = ' ';
    }
    if (!w.Put(c)) break;
  }
  return w.Finish();
}

u16 upv0_14GsmToAsciiFormat(const u8* pp_GsmString, u16 vp_GsmLength, u8* pp_AsciiString, u16 vp_MaxAsciiStr) {
  return upv0_12AllGsmFormatsToPCCFormat(pp_GsmString, vp_GsmLength, pp_AsciiString, vp_MaxAsciiStr,
                                         UPV_DCS_UNPACKED);
}

u16 upv0_15AsciiToGsmFormat(const u8* pp_AsciiString, u8* pp_GsmString, u16 vp_MaxGsmLength) {
  return upv0_13PCCFormattoAllGsmFormats(pp_AsciiString, pp_GsmString, vp_MaxGsmLength, UPV_DCS_UNPACKED);
}

u16 upv0_16Coding7BitsToAscii(const u8* pp_GsmString, u16 vp_NbCharacters, u8* pp_AsciiString,
                              u16 vp_MaxAsciiStr) {
  return upv0_12AllGsmFormatsToPCCFormat(pp_GsmString, vp_NbCharacters, pp_AsciiString, vp_MaxAsciiStr,
                                         UPV_DCS_PACKED);
}

u16 upv0_17CodingAsciiTo7Bits(const u8* pp_AsciiString, u8* pp_GsmString, u16 vp_MaxGsmLength) {
  return upv0_13PCCFormattoAllGsmFormats(pp_AsciiString, pp_GsmString, vp_MaxGsmLength, UPV_DCS_PACKED);
}

u8 upv0_7DecodGsmCoding(const u8* pp_GsmString) {
  if (pp_GsmString == nullptr) return UPV_ALPHABET_NONE;
  const u8 c = pp_GsmString[0];
  // 0x80 to 0x82 are the UCS2 tags of a SIM alpha field. A first byte of 0xFF means an unused
  // field, and one below 0x80 is already a default-alphabet character.
  if (c >= 0x80 && c <= 0x82) return UPV_ALPHABET_UCS2;
  if (c == 0xFF || !(c & 0x80)) return UPV_ALPHABET_NONE;
  return 255;
}

u16 upv0_6CodingStructuredString(u8 vp_Coding, const u8* pp_GsmString, u16 vp_Length, u8* pp_AsciiString,
                                 u16 vp_MaxAsciiStr) {
  switch (vp_Coding) {
    case UPV_DCS_PACKED:
    case UPV_DCS_UNPACKED:
      return upv0_12AllGsmFormatsToPCCFormat(pp_GsmString, vp_Length, pp_AsciiString, vp_MaxAsciiStr, vp_Coding);
    case UPV_ALPHABET_UCS2:
      return upv0_10CompleteEndString(pp_GsmString, vp_Length, pp_AsciiString, vp_MaxAsciiStr);
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CODING);
      return 0;
  }
}

u8 upv0_8DecodGsmFormat(const u8* pp_GsmString, u16 vp_Length, u8* pp_AsciiString, u16 vp_MaxAsciiStr) {
  // An empty field is passed as null so that its first byte is not read.
  const u8 vl_Coding = upv0_7DecodGsmCoding(vp_Length != 0 ? pp_GsmString : nullptr);
  upv0_6CodingStructuredString(vl_Coding, pp_GsmString, vp_Length, pp_AsciiString, vp_MaxAsciiStr);
  return vl_Coding;
}

u16 upv0_9DecodStringFormat(u8 vp_Alphabet, const u8* pp_AsciiString, u16 vp_MaxAsciiStr, u8* pp_GsmString,
                            u16 vp_GsmLength) {
  switch (vp_Alphabet) {
    case UPV_DCS_PACKED:
    case UPV_DCS_UNPACKED:
      return upv0_13PCCFormattoAllGsmFormats(pp_AsciiString, pp_GsmString, vp_GsmLength, vp_Alphabet);
    case UPV_ALPHABET_8BIT:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_8BIT_ALPHA);
      return 0;
    case UPV_UCS2_80:
    case UPV_UCS2_81:
    case UPV_UCS2_82:
      // The tag byte needs one place of its own; without this test vp_GsmLength - 1 would wrap to
      // a huge size.
      if (vp_GsmLength == 0) return 0;
      pp_GsmString[0] = vp_Alphabet;
      return static_cast<u16>(
          upv0_10CompleteEndString(pp_AsciiString, vp_MaxAsciiStr, pp_GsmString + 1, vp_GsmLength - 1) + 1);
    default: {
      const u16 vl_Count = std::min(vp_MaxAsciiStr, vp_GsmLength);
      std::memcpy(pp_GsmString, pp_AsciiString, vl_Count);
      return vl_Count;
    }
  }
}

u16 upv0_10CompleteEndString(const u8* pp_InputString, u16 vp_MaxInStr, u8* pp_OutputString, u16 vp_MaxOutStr) {
  // The fill comes before the copy, so input and output must not overlap. With 4 bytes in and room
  // for 10, the last 6 stay 0xFF.
  std::memset(pp_OutputString, 0xFF, vp_MaxOutStr);
  u16 vl_Count = vp_MaxInStr;
  if (vl_Count > vp_MaxOutStr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TOO_LONG);
    vl_Count = vp_MaxOutStr;
  }
  if (vl_Count != 0) std::memcpy(pp_OutputString, pp_InputString, vl_Count);
  return vp_MaxInStr;
}
