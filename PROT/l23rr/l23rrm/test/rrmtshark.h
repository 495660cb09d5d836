// Blocks dissected by tshark, where it is installed: each block comes back
// as the fields tshark shows, in order; wanted fields are checked in order.
#pragma once

#include <string>
#include <utility>

#include "l3dissect.h"
#include "pdmlexpect.h"
#include "rrmtest.h"

namespace rrmtest {

using Shown = std::vector<std::pair<std::string, std::string>>;
using Wanted = std::vector<std::pair<std::string, u32>>;

inline bool HaveTshark() { return fixture_TsharkInstalled(); }

// Blocks on a user link type (147 downlink RLC/MAC, 148 uplink) or, with
// link 0, GSMTAP packets over UDP: every field tshark shows of each.
inline std::vector<Shown> Dissect(const std::vector<Bytes>& blocks, u32 link, const std::string& opts) {
  return fixture_PdmlFields(link ? fixture_DissectFrames(link, blocks, opts, "-T pdml")
                                 : fixture_DissectGsmtap(blocks, opts, "-T pdml"));
}

// The wanted fields (after the prefix) appear in this order with these
// values, and nothing is malformed.
inline void ExpectShown(const Shown& got, const Wanted& want, const std::string& prefix, size_t index) {
  fixture_ExpectFields(got, want, "block " + std::to_string(index), prefix);
}

// The user link type of uplink RLC/MAC blocks.
inline const char* const kTsharkUl = "-o 'uat:user_dlts:\"User 1 (DLT=148)\",\"gsm_rlcmac_ul\",\"0\",\"\",\"0\",\"\"'";
inline const char* const kTsharkDl = "-o 'uat:user_dlts:\"User 0 (DLT=147)\",\"gsm_rlcmac_dl\",\"0\",\"\",\"0\",\"\"'";

}  // namespace rrmtest
