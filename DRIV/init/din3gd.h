// General Defense: the one error report of the system.
//   level 1 = blocking, level 2 = non-blocking.
//   code    = module << 24 | source file << 16 | function << 8 | serial.
#pragma once

#include "rtkgener.h"

enum : u8 { DIN_GD_BLOCKING = 1, DIN_GD_NON_BLOCKING = 2 };

void din3_0GeneralDefense(u8 vp_Level, u32 vp_Code);

// Reports seen since start, oldest first, for the test harness and the
// factory test. Holds the last DIN_GD_LOG_SIZE reports.
enum { DIN_GD_LOG_SIZE = 64 };
struct t_din_GdReport {
  u8 v_Level;
  u32 v_Code;
};
u32 din3_GdReportCount();
t_din_GdReport din3_GdReport(u32 vp_Index);  // 0 = oldest kept
void din3_GdClearReports();
