// The alpha identifier of a toolkit command as the supervisor hands it to
// the MMI: present, in the given alphabet, the text cut to its field.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "stint.h"

inline t_upv_AlphaId Alpha(const std::string& s, u8 alphabet = UPV_ALPHABET_GSM) {
  t_upv_AlphaId a{};
  a.v_Presence = 1;
  a.v_Alphabet = alphabet;
  std::memcpy(a.a_AlphaId, s.data(), std::min(s.size(), sizeof a.a_AlphaId));
  return a;
}
