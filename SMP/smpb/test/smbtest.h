// Cards for the phonebook tests.
#pragma once

#include <cstring>
#include <string>

#include "smpb.h"

namespace smbtest {

// A text field of UCS-2 characters.
inline void Text(u8* f, const std::u16string& s) {
  f[0] = 0;
  // The count is in characters, not bytes, and has to stay below 255, since TextOf takes 0xFF as
  // no text.
  f[1] = static_cast<u8>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // High byte first: U+20AC at index 0 puts 0x20 in f[2] and 0xAC in f[3].
    f[2 + 2 * i] = static_cast<u8>(s[i] >> 8);
    f[3 + 2 * i] = static_cast<u8>(s[i]);
  }
}
inline std::u16string TextOf(const u8* f) {
  std::u16string s;
  if (f[1] == 0xFF) return s;
  for (u8 i = 0; i < f[1]; ++i) s += static_cast<char16_t>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
  return s;
}

inline t_smb_RecordSmartMapi Card(const std::u16string& name, const char* number = "", const char* email = "") {
  t_smb_RecordSmartMapi c;
  // Has to precede the 0xFF marks below, which it would wipe.
  std::memset(&c, 0, sizeof c);
  Text(c.a_Name, name);
  Text(c.a_FirstName, u"");
  Text(c.a_Note, u"");
  for (t_smb_Number& n : c.a_Number) n.s_PhoneNum.v_TonNpi = 0xFF;
  // Only the first number slot gets digits; strncpy adds no terminating null once the number has
  // 41 characters or more.
  std::strncpy(c.a_Number[0].s_PhoneNum.a_PhoneNumber, number, 41);
  c.a_Number[0].v_Type = 0x10;
  std::strncpy(c.a_EmailAdress, email, 50);
  c.v_Defaultnumber = 1;
  c.v_CallerGroupSetting = 0xFF;
  c.v_MelodySetting = 0xFF;
  c.v_GraphicSetting = 0xFF;
  c.v_MelodyApplicationId = 0xFFFF;
  c.v_GraphicApplicationId = 0xFFFF;
  return c;
}

}  // namespace smbtest
