// Build texts of the shared version record.
#include "tipc.h"

const char* const a_MAT_Version[5] = {"", "Q5N2JLWM6", "SLAVE BB", __TIME__, __DATE__};
