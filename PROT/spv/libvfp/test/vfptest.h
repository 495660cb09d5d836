// Helpers of the vCard and vCalendar tests: counted UCS-2 texts, records
// built from readable values.
#pragma once

#include <cstring>
#include <string>

#include "vfp.h"

// Builds exchange records from readable literals and turns the writer's output into strings for
// comparison. A test starts from an emptied record, fills its texts and numbers, then formats it
// into a buffer of 2000 bytes unless told otherwise. The formatting helpers leave the status in
// the record passed to them and return an empty string on failure.
inline void SetUcs2(u8* pp_Field, u16 vp_Bytes, const std::u16string& s) {
  const u16 n = static_cast<u16>(s.size());
  std::memset(pp_Field, 0, vp_Bytes);
  pp_Field[0] = static_cast<u8>(n >> 8);
  pp_Field[1] = static_cast<u8>(n);
  // Stops at the end of the field, but the count above holds the full length, so a text must fit:
  // 20 characters in a 42-byte name field.
  for (u16 i = 0; i < n && 2u + 2u * i + 1 < vp_Bytes; ++i) {
    pp_Field[2 + 2 * i] = static_cast<u8>(s[i] >> 8);
    pp_Field[3 + 2 * i] = static_cast<u8>(s[i]);
  }
}
// The field must be an array, since sizeof a pointer would give the wrong size.
#define VFP_SET(field, text) SetUcs2(field, sizeof(field), text)

inline std::u16string GetUcs2(const u8* t) {
  std::u16string s;
  const u16 n = vfp_Ucs2Count(t);
  for (u16 i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(t[2 + 2 * i] << 8 | t[3 + 2 * i]));
  return s;
}

// Encodes each 16-bit unit by itself, in three bytes at most: U+20AC becomes E2 82 AC.
inline std::string Utf8(const std::u16string& s) {
  std::string o;
  for (char16_t c : s) {
    if (c < 0x80) {
      o.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      o.push_back(static_cast<char>(0xC0 | c >> 6));
      o.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      o.push_back(static_cast<char>(0xE0 | c >> 12));
      o.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      o.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return o;
}

inline t_PhoneBookExchange EmptyCard() {
  t_PhoneBookExchange r;
  vfp4_08ClearAllPhoneBookExchangeRecord(&r);
  return r;
}

inline t_OrganiserExchange EmptyEntry() {
  t_OrganiserExchange r;
  vfp4_09ClearAllOrganiserExchangeRecord(&r);
  return r;
}

inline void SetTel(t_PhoneBookExchange& r, u8 i, const char* vp_Number, u8 vp_Main, u8 vp_Second = 0) {
  // Copies at most 41 characters and leaves the last byte alone, so the record must have been
  // emptied before.
  std::strncpy(r.a_telIdentifier[i].a_telValue, vp_Number, VFP_TEL_BYTES - 1);
  r.a_telIdentifier[i].v_telTypeMain = vp_Main;
  r.a_telIdentifier[i].v_telTypeSecond = vp_Second;
}

// Writes one object into a string (status in the record).
inline std::string WriteCard(t_PhoneBookExchange& r, u16 vp_Size = 2000) {
  std::string b(vp_Size, '\0');
  u8* s = reinterpret_cast<u8*>(b.data());
  const u8* e = vfp2_20FormatVcard(s, vp_Size, &r);
  return r.s_ctxtInfo.v_status == 0 ? b.substr(0, static_cast<size_t>(e - s)) : std::string();
}

inline std::string WriteEntry(t_OrganiserExchange& r, u16 vp_Size = 2000) {
  std::string b(vp_Size, '\0');
  u8* s = reinterpret_cast<u8*>(b.data());
  const u8* e = vfp3_20FormatVcalendar(s, vp_Size, &r);
  return r.s_ctxtInfo.v_status == 0 ? b.substr(0, static_cast<size_t>(e - s)) : std::string();
}

inline const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }
