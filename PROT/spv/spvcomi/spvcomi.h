// Call supervisor, process SPC (45): the functions it offers other processes.
#pragma once

#include "rtkgener.h"

// The current network's country code as three BCD digits (0x454 for 454).
u32 spc3_61CheckCurrentMcc();
