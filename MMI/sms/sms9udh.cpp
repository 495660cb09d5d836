// User-data header of a short message: the elements the supervisor needs,
// walked inside the header length.
#include <cstring>

#include "sms.h"

namespace {
// The 8-bit and 16-bit forms of concatenation and port carry the same facts in different widths,
// so each pair fills the same output fields and differs only in its flag.
enum : u8 {
  IEI_CONCAT_8 = 0x00, IEI_SPECIAL = 0x01, IEI_PORT_8 = 0x04, IEI_PORT_16 = 0x05, IEI_CONCAT_16 = 0x08,
  IEI_WCMP = 0x09,
};
// The length each known element must have (0: any).
u8 Expected(u8 vp_Iei) {
  switch (vp_Iei) {
    case IEI_CONCAT_8: return 3;
    case IEI_SPECIAL: return 2;
    case IEI_PORT_8: return 2;
    case IEI_PORT_16: return 4;
    case IEI_CONCAT_16: return 4;
    default: return 0;
  }
}
enum : u8 { SMS_UDH_LENGTH_LIMIT = 161 };
u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
}  // namespace

// pp_Header[0] counts the octets after itself, and the caller must provide that many. The output
// is zeroed first, so it is defined on every return. A bad total length or a truncated element
// ends the walk, while a known element of the wrong length is skipped and the rest is still
// decoded, but the result is false.
bool sms2_34DecodeSmsUdh(t_SmsUdhDecode* pp_Decoded, const u8* pp_Header) {
  std::memset(pp_Decoded, 0, sizeof *pp_Decoded);
  if (pp_Header[0] >= SMS_UDH_LENGTH_LIMIT) return false;
  const u16 vl_End = static_cast<u16>(pp_Header[0] + 1);
  u16 i = 1;
  bool vl_Ok = true;
  while (i < vl_End) {
    // The first test keeps the read of the length octet inside the header, so it must stay first.
    // With a length of 5, vl_End is 6: an element at 1 with 3 data octets ends exactly at 6 and
    // passes, while one starting at 5 has no room for its length.
    if (i + 2 > vl_End || i + 2 + pp_Header[i + 1] > vl_End) {
      pp_Decoded->v_PortDestination = 0;
      return false;
    }
    const u8 vl_Iei = pp_Header[i];
    const u8 vl_Len = pp_Header[i + 1];
    const u8* e = pp_Header + i + 2;
    // Moved on before the length check, so that its continue reaches the next element instead of
    // looping on this one.
    i = static_cast<u16>(i + 2 + vl_Len);
    if (Expected(vl_Iei) != 0 && Expected(vl_Iei) != vl_Len) {
      vl_Ok = false;
      continue;
    }
    // A repeated element overwrites the earlier values, but the flags add up.
    switch (vl_Iei) {
      case IEI_CONCAT_8:
        pp_Decoded->v_ConcatPresent = true;
        pp_Decoded->v_ConcatRef = e[0];
        pp_Decoded->v_ConcatTotal = e[1];
        pp_Decoded->v_ConcatSeq = e[2];
        pp_Decoded->v_Flags |= SMS_UDH_CONCAT_8;
        break;
      case IEI_CONCAT_16:
        pp_Decoded->v_ConcatPresent = true;
        pp_Decoded->v_ConcatRef = Be16(e);
        pp_Decoded->v_ConcatTotal = e[2];
        pp_Decoded->v_ConcatSeq = e[3];
        pp_Decoded->v_Flags |= SMS_UDH_CONCAT_16;
        break;
      case IEI_PORT_8:
        pp_Decoded->v_PortPresent = true;
        pp_Decoded->v_PortDestination = e[0];
        pp_Decoded->v_PortSource = e[1];
        pp_Decoded->v_Flags |= SMS_UDH_PORT_8;
        break;
      case IEI_PORT_16:
        pp_Decoded->v_PortPresent = true;
        pp_Decoded->v_PortDestination = Be16(e);
        pp_Decoded->v_PortSource = Be16(e + 2);
        pp_Decoded->v_Flags |= SMS_UDH_PORT_16;
        break;
      case IEI_SPECIAL: {
        // Bit 7 is ignored for the test but kept in the stored type: 0x80 is stored as it is,
        // while 0x81 leaves type and count 0 with the element still marked present.
        const bool vl_Voice = (e[0] & 0x7F) == 0;
        pp_Decoded->v_SpecialPresent = true;
        pp_Decoded->v_SpecialType = vl_Voice ? e[0] : u8{0};
        pp_Decoded->v_SpecialCount = vl_Voice ? e[1] : u8{0};
        pp_Decoded->v_Flags |= SMS_UDH_SPECIAL;
        break;
      }
      case IEI_WCMP:
        pp_Decoded->v_Wcmp = true;
        pp_Decoded->v_Flags |= SMS_UDH_WCMP;
        break;
      default: break;
    }
  }
  return vl_Ok;
}
