// Melody and ringer: the melody parameters sent at the frame interrupt and
// the call state of the ringer.
#pragma once

#include "rtkgener.h"

void hmel1_11SendMelodyParameters();
u8 hmel1_97GetMelCallState();  // 0: no call melody
