// Layer 1's task: its loop and its mode.
#pragma once

#include "rtkgener.h"

// Task 1's loop, entered at the end of its body; never returns.
void l1a0_2AsynchTask();
extern u8 v_l1a_Mode;  // power saving and converter reads test modes 0, 1, 2 and 5
