// Constant tables of the date library, indexed by month 1..12.
#include "gda.h"

const u8 a_gda_MonthDayNumber[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const u8 a_gda_MonthIndex[13] = {0, 1, 4, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6};
