/*
 * Defines the shared call-state byte, zero until first written, and its plain getter.
 */
#include "meldata.h"

u8 v_mel_call_state;

u8 hmel1_97GetMelCallState() { return v_mel_call_state; }
