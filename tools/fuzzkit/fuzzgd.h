// The check every firmware target makes at the end of an input: bad input
// gets an error result, never a blocking General Defense report.
#pragma once

#include <cstdio>

#include "din3gd.h"
#include "fuzzkit.h"

inline void fuzzkit_CheckNoBlockingReport() {
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level == DIN_GD_BLOCKING) std::fprintf(stderr, "report 0x%08X\n", static_cast<unsigned>(r.v_Code));
    FUZZ_CHECK(r.v_Level != DIN_GD_BLOCKING, "blocking General Defense report");
  }
}

// The same, less the blocking reports pp_Expected accepts (a target's
// checks of values its peer never sends).
inline void fuzzkit_CheckNoBlockingReport(bool (*pp_Expected)(u32)) {
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level != DIN_GD_BLOCKING || pp_Expected(r.v_Code)) continue;
    std::fprintf(stderr, "report 0x%08X\n", static_cast<unsigned>(r.v_Code));
    FUZZ_CHECK(false, "unexpected blocking General Defense report");
  }
}
