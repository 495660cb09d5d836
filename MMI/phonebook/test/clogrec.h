// The call-log tests' card and record readers: the default card with Bob on
// 1002, and a typed list's entry read back from the parameter store as
// "number name dd/mm/yyyy hh:mm", e.g.
//
//   Start(clogrec::CardWithBob1002());
//   ...
//   EXPECT_EQ(clogrec::Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "dirint.h"
#include "hfda.h"
#include "hostsim.h"

namespace clogrec {

// The default card with Bob on 1002.
inline hostsim::SimProfile CardWithBob1002() {
  std::string text(hostsim::DefaultProfileText());
  const size_t at = text.find("record 2 \"Bob\"");
  text.replace(at, text.find('\n', at) - at,
               "record 2 \"Bob\" FFFFFFFFFFFFFFFFFFFFFFFFFF 03 81 0120 FFFFFFFFFFFFFFFF FF FF");
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, err)) << err.line << ": " << err.text;
  return p;
}

// A stored text block, empty when unwritten.
inline std::string Text(u16 vp_Block, size_t vp_Max) {
  const char* p = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(vp_Block));
  return p == nullptr || static_cast<u8>(p[0]) == 0xFF ? std::string() : std::string(p, strnlen(p, vp_Max));
}

// Entry i of a typed list from its record as stored (the date word
// big-endian: year << 20, month << 16, day << 11, hour << 6, minute).
inline std::string Logged(u8 vp_List, u8 i) {
  const u8* r = hfd2_30ReadBlockNameInRamImage(dir7_RecordBlock(vp_List, i));
  if (r == nullptr) return "?";
  const u8* d = r + offsetof(t_hee_call_record_t, a_hee_Call_record_Datation);
  const u32 w = static_cast<u32>(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3];
  char date[32];
  std::snprintf(date, sizeof date, "%02u/%02u/%04u %02u:%02u", w >> 11 & 31, w >> 16 & 15, w >> 20, w >> 6 & 31,
                w & 63);
  return Text(dir7_RecordBlock(vp_List, i), 42) + " " + Text(dir7_NameBlock(vp_List, i), 51) + " " + date;
}

}  // namespace clogrec
