// What the call module's later parts build (tones, DTMF screens, audio
// path, the master's call sounds), in their least form: no tone is
// chosen or played and the loudspeaker is left as it is.
#include "calint.h"

void cal_DisconnectTone(u8, u8) {}
void cal4_44SetLoudSpkMode(u8) {}
void cal4_45SetVolumeControl(u8) {}
void cal4_240SlaveSendDtmf(u8, u8) {}
void cal4_239SlaveCallWaitingToneStart(u8) {}
void cal4_240SlaveCallErrorToneStart(u8) {}
void cal4_241SlaveCallSubscriberBusyToneStart(u8) {}
void cal4_242SlaveCallcongestionStart(u8) {}
void cal4_243SlaveCallDisconnectionStart(u8) {}
void cal4_244SlaveCallDisconnectedToneStart(u8) {}
void cal4_244SlaveKeyToneStart(u8) {}
void cal4_246SlaveMelSmsIncall(u8) {}
void cal4_247SlaveMelSosIncall(u8) {}
void cal4_248SlaveMelMinReminder(u8) {}
void cal4_249SlaveMelMinReminderForCall(u8) {}
void cal4_241SlaveStopMelody(u8) {}

// The emergency set-up script belongs to the call screens.
