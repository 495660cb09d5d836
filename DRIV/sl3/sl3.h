// Serial link layer: frames on the UARTs.
#pragma once

#include "rtkgener.h"

// Marks the end of the trace buffer before a crash dump.
void sl303_03SetEndBufferFlag();
