// Controller operations shared by the process, the interrupt entries and
// the polled routines.
#pragma once

#include "rtkgener.h"

// Enable and stop, then start, interrupt flag and acknowledge cleared.
void hi2c2_1InitController();
// Start condition: start set, interrupt flag cleared.
void hi2c2_2GenerateStart();
// Stop condition: stop set, interrupt flag cleared.
void hi2c2_3GenerateStop();
// DMA unit stopped, flags cleared.
void hi2c2_4InitDma();
