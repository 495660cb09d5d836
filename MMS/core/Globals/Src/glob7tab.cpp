// Constant tables of the engine ground.
#include "glob0int.h"

const u8 DaysInMonthNonLeapYear[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const u8 DaysInMonthLeapYear[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The thirteenth entry, the whole year, lets the month search read one past December and gives
// months above 12 a valid index.
const u16 uCumulativeDaysInPrevMonthInNonLeapYear[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const u16 uCumulativeDaysInPrevMonthInLeapYear[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
const char kGlobHexDigits[17] = "0123456789ABCDEF";
