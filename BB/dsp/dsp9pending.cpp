// Operations of the DSP interface that are not built yet: the audio commands.
#include "dsp.h"


void DSP9_2MutingAudio(u8, u8) {}
void DSP9_3CtrlInitAudioFeatures() {}
void DSP9_5CtrlActivateAudioFeatures() {}
void DSP9_4CtrlChangeEqualizer(u16) {}
void DSP9_7CtrlChangeDSPAudioTimeslot(u8) {}
void DSP9_8CtrlSetAudioFeatures(u8, u8) {}
void DSP9_9CtrlChangeDSPAudioClockMode(u8) {}
void DSP9_11ToggleAuriSelVoiceClarity(u8) {}
