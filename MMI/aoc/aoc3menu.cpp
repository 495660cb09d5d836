// Whether the call-log menu offers its call-cost item.
#include "aocint.h"
#include "lk5menu.h"
#include "pap.h"

u8 get_aoc_number_of_menu() {
  return mv_AocAvailableInSim && (!pap1_0CspAvailable() || pap1_1GetCspTable(3, 0x20)) ? 1 : 0;
}
