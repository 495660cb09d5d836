// Names for the clipping checks of the look's tests: any length and
// characters, and a check that what is kept stays whole UTF-8.
#pragma once

#include <string>
#include <vector>

namespace longnames {

// Long words, letters of two, three and four bytes, control characters,
// more than a report line holds.
inline std::vector<std::string> LongNames() {
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  return {times("W", 70),
          times("\xC3\x84", 40),                  // Ä
          times("\xE6\x9D\xB1", 30),              // a CJK ideograph
          "x" + times("\xE2\x82\xAC", 25),        // euro signs after one byte
          times("\xF0\x9F\x98\x80", 20),          // four-byte characters
          "a" + times("\xC3\xA9", 40),            // é after one byte
          "Tab\there\rand\x01there " + times("Name ", 20),
          times("Long name ", 60)};               // 600 bytes
}

// Complete UTF-8 sequences only.
inline bool WholeUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace longnames
