// The call application until it is built: no call screens, nothing muted.
#include "call.h"

u8 cal4_41IsMTCallInState() { return 0; }
bool cal4_28IsSpeechCallInState(u8) { return false; }
u16 gv_Mute;
u8 gv_waitstate_flag;
bool cal4_7IsCurrentCallEmerg() { return false; }
u8 VCChangerByLDFlag;
u8 gv_CallProgress_Or_AlertIndReceived;
u8 gv_call_setup_appx;
bool cal4_4AreAnyCallsPresent() { return false; }
bool cal4_43IsCallInStateLcdOn() { return false; }
u8 gv_DtmfSet;
u8 gv_CallStopRingtone;
void cal1_22DtmfReq(u8) {}
void cal4_30CliShowMode(u8) {}
