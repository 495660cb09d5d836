// The advice-of-charge application until it is built: no IP calls.
#include "aoc.h"

bool aoc_IPTalkAvailable() { return false; }
