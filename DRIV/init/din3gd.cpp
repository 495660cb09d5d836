// Recording of General Defense reports. The blocking path (dump, flash
// areas, master, switch-off) is added with start-up; until then a blocking
// report is recorded like any other and the caller's error result stands.
#include "din3gd.h"

namespace {
t_din_GdReport ga_din_GdLog[DIN_GD_LOG_SIZE];
u32 gv_din_GdCount;
}  // namespace

void din3_0GeneralDefense(u8 vp_Level, u32 vp_Code) {
  ga_din_GdLog[gv_din_GdCount % DIN_GD_LOG_SIZE] = {vp_Level, vp_Code};
  ++gv_din_GdCount;
}

u32 din3_GdReportCount() { return gv_din_GdCount; }

t_din_GdReport din3_GdReport(u32 vp_Index) {
  u32 vl_First = gv_din_GdCount > DIN_GD_LOG_SIZE ? gv_din_GdCount - DIN_GD_LOG_SIZE : 0;
  u32 vl_At = vl_First + vp_Index;
  if (vl_At >= gv_din_GdCount) return {0, 0};
  return ga_din_GdLog[vl_At % DIN_GD_LOG_SIZE];
}

void din3_GdClearReports() { gv_din_GdCount = 0; }
