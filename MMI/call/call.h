// Call application: the call states and the flags of the call screens that
// the call supervisor reads and clears.
#pragma once

#include "rtkgener.h"

// 1 while a mobile-terminated call is in set-up, waiting or alerting.
u8 cal4_41IsMTCallInState();
// True when one of the tracked calls is a speech call in the given state.
bool cal4_28IsSpeechCallInState(u8 vp_State);
extern u16 gv_Mute;  // microphone muted
// Set when the loudspeaker mode changed the voice-clarity enhancement.
extern u8 VCChangerByLDFlag;
// A progress or alerting indication has been handled for the current call.
extern u8 gv_CallProgress_Or_AlertIndReceived;
extern u8 gv_call_setup_appx;  // the call set-up appearance
