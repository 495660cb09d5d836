// The call application until it is built: no call screens, nothing muted.
#include "call.h"

// Answers the call queries as if no call existed and takes the tone, volume and loudspeaker
// requests without acting, so callers link and run without a call table.
u8 cal4_41IsMTCallInState() { return 0; }
bool cal4_28IsSpeechCallInState(u8) { return false; }
// Starts at zero by static initialisation, like the other flags here; no function in this file
// changes them, so a value that a caller stores stays.
u16 gv_Mute;
u8 gv_waitstate_flag;
bool cal4_7IsCurrentCallEmerg() { return false; }
u8 VCChangerByLDFlag;
u8 gv_CallProgress_Or_AlertIndReceived;
u8 gv_call_setup_appx;
// The related cal4_3IsCallInState is defined in cal9plugin.cpp; defining it here too would clash
// when both are linked.
bool cal4_4AreAnyCallsPresent() { return false; }
bool cal4_43IsCallInStateLcdOn() { return false; }
u8 gv_DtmfSet;
u8 gv_CallStopRingtone;
void cal1_22DtmfReq(u8) {}
void cal4_30CliShowMode(u8) {}
void cal4_44SetLoudSpkMode(u8) {}
void cal4_45SetVolumeControl(u8) {}
// Returns nothing, so the caller cannot tell that no tone was sent.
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
void Set_SilentMOdeOnOff(u8) {}
