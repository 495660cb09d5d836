// Blocks dissected by tshark, where it is installed: each block goes
// through text2pcap (with the link or UDP options given) and comes back as
// the fields tshark shows, in order; wanted fields are checked in order.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <unistd.h>

#include "rrmtest.h"

namespace rrmtest {

using Shown = std::vector<std::pair<std::string, std::string>>;
using Wanted = std::vector<std::pair<std::string, u32>>;

inline bool HaveTshark() {
  return std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") == 0;
}

inline std::vector<Shown> Dissect(const std::vector<Bytes>& blocks, const std::string& t2p, const std::string& opts,
                                  const std::string& tag) {
  std::ostringstream text;
  for (const Bytes& b : blocks) {
    text << "0000";
    for (u8 o : b) text << ' ' << std::hex << std::setw(2) << std::setfill('0') << int(o);
    text << "\n\n";
  }
  const std::string base = testing::TempDir() + std::to_string(getpid()) + "-" + tag;
  std::ofstream(base + ".txt") << text.str();
  if (std::system(("text2pcap -q " + t2p + " " + base + ".txt " + base + ".pcap").c_str()) != 0) return {};
  std::istringstream pdml(Shell("tshark -r " + base + ".pcap " + opts + " -T pdml 2>/dev/null"));
  std::vector<Shown> packets;
  for (std::string line; std::getline(pdml, line);) {
    if (line.find("<packet>") != std::string::npos) packets.emplace_back();
    const size_t n = line.find("name=\"");
    if (n == std::string::npos || packets.empty()) continue;
    const size_t s = line.find(" show=\"");
    packets.back().emplace_back(line.substr(n + 6, line.find('"', n + 6) - n - 6),
                                s == std::string::npos ? "" : line.substr(s + 7, line.find('"', s + 7) - s - 7));
  }
  return packets;
}

// The wanted fields (after the prefix) appear in this order with these
// values, and nothing is malformed.
inline void ExpectShown(const Shown& got, const Wanted& want, const std::string& prefix, size_t index) {
  size_t at = 0;
  for (const auto& [name, value] : want) {
    const std::string full = prefix + name;
    while (at < got.size() && got[at].first != full) ++at;
    ASSERT_LT(at, got.size()) << "block " << index << ": no " << full;
    EXPECT_EQ(std::strtoul(got[at].second.c_str(), nullptr, 0), value) << "block " << index << " " << full;
    ++at;
  }
  for (const auto& f : got) EXPECT_EQ(f.first.find("_ws.malformed"), std::string::npos) << "block " << index;
}

// The user link type of uplink RLC/MAC blocks.
inline const char* const kTsharkUl = "-o 'uat:user_dlts:\"User 1 (DLT=148)\",\"gsm_rlcmac_ul\",\"0\",\"\",\"0\",\"\"'";
inline const char* const kTsharkDl = "-o 'uat:user_dlts:\"User 0 (DLT=147)\",\"gsm_rlcmac_dl\",\"0\",\"\",\"0\",\"\"'";

}  // namespace rrmtest
