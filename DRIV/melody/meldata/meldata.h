// The melody process's call state, as the audio interface below it reads it.
#pragma once

#include "rtkgener.h"

extern u8 v_mel_call_state;  // 1 while a call is up
u8 hmel1_97GetMelCallState();
