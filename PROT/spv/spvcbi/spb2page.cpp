// Cell-broadcast supervisor: a page of 88 octets decoded (serial number,
// identifier, coding, page parameter, text), and one element read from an
// encoded page.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "spb0int.h"

namespace {

enum : u8 { CONTENT = 82, LANGUAGE_PREFIXED = 48, CR = 0x0D, MAX_CHARS = 93 };
enum : u8 { FN_ELEMENT = 32 };

u8 OneIfZero(u8 v) { return v == 0 ? 1 : v; }

// The content octets as text in a_Data.
void spb2_11DecodeData(const u8* pp_Content, const t_upv_DataCodingScheme& rp_Dcs, char* pp_Out) {
  std::memset(pp_Out, 0, SPB_TEXT);
  const bool vl_Prefix = rp_Dcs.v_Language == LANGUAGE_PREFIXED;
  if (rp_Dcs.v_Alphabet == UPV_ALPHABET_8BIT) {
    // A zero byte and the count in front, as the UCS2 form has them.
    pp_Out[0] = 0;
    pp_Out[1] = static_cast<char>(CONTENT);
    std::memcpy(pp_Out + 2, pp_Content, CONTENT);
    return;
  }
  if (rp_Dcs.v_Alphabet == UPV_ALPHABET_UCS2) {
    u16 c[CONTENT / 2];
    u8 n = 0;
    for (u8 i = vl_Prefix ? 2 : 0; i + 1 < CONTENT; i = static_cast<u8>(i + 2))
      c[n++] = static_cast<u16>(pp_Content[i] << 8 | pp_Content[i + 1]);
    while (n != 0 && (c[n - 1] == CR || c[n - 1] == 0xFFFF)) --n;
    // APPI form: 0x80, the count, the characters high byte first.
    n = std::min<u8>(n, (SPB_TEXT - 2) / 2);
    pp_Out[0] = static_cast<char>(0x80);
    pp_Out[1] = static_cast<char>(n);
    for (u8 i = 0; i < n; ++i) {
      pp_Out[2 + 2 * i] = static_cast<char>(c[i] >> 8);
      pp_Out[3 + 2 * i] = static_cast<char>(c[i]);
    }
    return;
  }
  u8 t[MAX_CHARS + 1];
  u16 n = upv0_12AllGsmFormatsToPCCFormat(pp_Content, MAX_CHARS, t, MAX_CHARS, UPV_DCS_PACKED);
  n = std::min<u16>(n, MAX_CHARS);
  u16 vl_From = 0;
  if (vl_Prefix && n >= 3 && t[2] == CR) vl_From = 3;
  while (n > vl_From && t[n - 1] == CR) --n;
  std::memcpy(pp_Out, t + vl_From, n - vl_From);
}

}  // namespace

void spb2_7DecodeSmsCb(const u8* pp_Page, t_spb_DecodedSmsCb* pp_Decoded) {
  t_spb_DecodedSmsCb& d = *pp_Decoded;
  const u16 vl_Serial = static_cast<u16>(pp_Page[0] << 8 | pp_Page[1]);
  d.s_SerialNumber.v_GeoScope = static_cast<u8>(vl_Serial >> 14);
  d.s_SerialNumber.v_MsgCode = static_cast<u16>(vl_Serial >> 4 & 0x3FF);
  d.s_SerialNumber.v_UpdateNumber = static_cast<u8>(vl_Serial & 0x0F);
  d.v_MsgId = static_cast<u16>(pp_Page[2] << 8 | pp_Page[3]);
  upv0_83DcsDecoding(pp_Page[4], &d.s_DataCodingScheme);
  d.s_Page.v_MaxPages = OneIfZero(pp_Page[5] & 0x0F);
  d.s_Page.v_PageNumber = OneIfZero(pp_Page[5] >> 4);
  spb2_11DecodeData(pp_Page + 6, d.s_DataCodingScheme, d.a_Data);
}

bool spb2_32ExtractElementInEncodedSmsCb(const u8* pp_Page, u16* pp_Out, u8 vp_Element) {
  static constexpr u8 ka_Needed[] = {2, 5, 6, 6, 0};  // octets each element reads
  if (vp_Element >= sizeof ka_Needed || pp_Page[0] < ka_Needed[vp_Element]) {
    spb_Gd(DIN_GD_NON_BLOCKING, FN_ELEMENT, vp_Element);
    return false;
  }
  const u8* p = pp_Page + 1;
  switch (vp_Element) {
    case 0: *pp_Out = static_cast<u16>(p[0] << 8 | p[1]); break;
    case 1: *pp_Out = p[4]; break;
    case 2: *pp_Out = OneIfZero(p[5] >> 4); break;
    case 3: *pp_Out = OneIfZero(p[5] & 0x0F); break;
    default: *pp_Out = pp_Page[0]; break;
  }
  return true;
}
