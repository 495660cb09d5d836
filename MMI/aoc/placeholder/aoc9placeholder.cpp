// The advice-of-charge application until it is built: no IP calls.
#include "aoc.h"

bool aoc_IPTalkAvailable() { return false; }

u8 gv_AocDisplayFlag;
void aoc0_7SetAocShowTimeFlag(u8) {}
