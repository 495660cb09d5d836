// Helpers of the text codecs' tests: literal byte and character vectors.
#pragma once

#include <string>
#include <vector>

#include "unicode.h"

namespace unitest {

using Bytes = std::vector<u8>;
using Chars = std::vector<ucs2>;

// A 0-terminated UCS2 copy of an ASCII text.
inline Chars U(const std::string& s) {
  Chars c(s.begin(), s.end());
  c.push_back(0);
  return c;
}
inline Chars Z(Chars c) {
  c.push_back(0);
  return c;
}

}  // namespace unitest
