// Advice-of-charge application: what the supervisors ask of it.
#pragma once

#include "rtkgener.h"

// The IP-call service is offered (a "+" inside a number becomes "00").
bool aoc_IPTalkAvailable();
