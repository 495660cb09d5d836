// A cell-broadcast page as the network sends it: serial, identifier, DCS
// 0x0F (GSM 7-bit), page 1 of 1, the text packed and padded with CR.
#pragma once

#include <string>
#include <vector>

#include "rtke.h"

namespace cbpage {

using Bytes = std::vector<u8>;

// GSM 7-bit packing, padded with CR to the 93 characters of a page.
inline Bytes Pack(std::string text) {
  text.resize(93, '\r');
  Bytes o(82, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const u32 c = static_cast<u8>(text[i]) & 0x7F, bit = static_cast<u32>(i * 7);
    o[bit / 8] |= static_cast<u8>(c << (bit % 8));
    if (bit % 8 > 1 && bit / 8 + 1 < o.size()) o[bit / 8 + 1] |= static_cast<u8>(c >> (8 - bit % 8));
  }
  return o;
}

// The 88 octets of the page.
inline Bytes Page(u16 serial, u16 id, const std::string& text) {
  Bytes p = {static_cast<u8>(serial >> 8), static_cast<u8>(serial), static_cast<u8>(id >> 8), static_cast<u8>(id),
             0x0F, 0x11};
  const Bytes t = Pack(text);
  p.insert(p.end(), t.begin(), t.end());
  return p;
}

}  // namespace cbpage
