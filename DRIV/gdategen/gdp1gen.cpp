// Date library's error report and its default year.
#include "din3gd.h"
#include "gda.h"

void gdp1_00SysError(u8 vp_Level, u32 vp_Code) {
  din3_0GeneralDefense(vp_Level == DIN_GD_BLOCKING ? DIN_GD_BLOCKING : DIN_GD_NON_BLOCKING,
                       0x6E000000u | (vp_Code & 0x00FFFF00u));
}

u16 gdp1_03InitCurrentYear() { return 2007; }
