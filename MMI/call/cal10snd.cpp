// Call sounds: the tone chosen after a release, the tones the master asks
// for, the loudspeaker and the in-call volume; whether stored DTMF digits
// are being sent.
#include "calint.h"
#include "dsp.h"
#include "dspcal.h"
#include "hau.h"
#include "lk9int.h"
#include "melody.h"
#include "rtke.h"
#include "setint.h"

namespace {

enum : u8 { MEL_DTMF_0 = 86, MEL_KEY = 56, MEL_WAITING = 64, MEL_BUSY = 66, MEL_CONGESTION = 67, MEL_ERROR = 73,
            MEL_DISCONNECTED = 74, MEL_SMS = 82, MEL_SOS = 83, MEL_MINUTE = 84, MEL_DISCONNECTION = 126 };
enum : u8 { MASTER_PRIORITY = 2, STOP_MELODY = 1, TONE_INSTANCE = 0, DTMF_KEYS = 12 };
enum : u8 { ORGAN_LOUDSPEAKER = 15 };
// The in-call volume: block 0x0F01, 3 bits from bit 2.
constexpr t_SetField k_SpeakerVolume{SET_BLOCK_SOUND, 0, 3, 2};

void Master(u8 vp_Melody, u8 vp_Level) { hmel1_20SendStartMessage(vp_Melody, vp_Level, MASTER_PRIORITY, 0, 0, 0); }

bool In(u8 v, std::initializer_list<u8> vp_Set) {
  for (u8 c : vp_Set)
    if (c == v) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- release tone

void cal4_18SetCauseTone(u8 vp_Select, u8 vp_Cause) {
  if (vp_Select != CAL_SELECT_NETWORK) {
    gv_DisconnectTone = CAL_TONE_NORMAL;
  } else if (In(vp_Cause, {1, 28, 42, 44, 47})) {
    gv_DisconnectTone = CAL_TONE_CONGESTION;
  } else if (In(vp_Cause, {3, 18, 19, 22, 27, 29, 38, 41, 50, 68, 87})) {
    gv_DisconnectTone = CAL_TONE_ERROR;
  } else if (vp_Cause == 17) {
    gv_DisconnectTone = CAL_TONE_BUSY;
  } else {
    gv_DisconnectTone = CAL_TONE_NORMAL;
  }
}

void cal_DisconnectTone(u8 vp_Select, u8 vp_Cause) { cal4_18SetCauseTone(vp_Select, vp_Cause); }

// ---------------------------------------------------------------- the master's tones

void cal4_239SlaveCallWaitingToneStart(u8 v) { Master(MEL_WAITING, v); }
void cal4_240SlaveSendDtmf(u8 vp_Index, u8 v) {
  if (vp_Index < DTMF_KEYS) Master(static_cast<u8>(MEL_DTMF_0 + vp_Index), v);
}
void cal4_240SlaveCallErrorToneStart(u8 v) { Master(MEL_ERROR, v); }
void cal4_241SlaveCallSubscriberBusyToneStart(u8 v) { Master(MEL_BUSY, v); }
void cal4_242SlaveCallcongestionStart(u8 v) { Master(MEL_CONGESTION, v); }
void cal4_243SlaveCallDisconnectionStart(u8 v) { Master(MEL_DISCONNECTION, v); }
void cal4_244SlaveCallDisconnectedToneStart(u8 v) { Master(MEL_DISCONNECTED, v); }
void cal4_244SlaveKeyToneStart(u8 v) { Master(MEL_KEY, v); }
void cal4_246SlaveMelSmsIncall(u8 v) { Master(MEL_SMS, v); }
void cal4_247SlaveMelSosIncall(u8 v) { Master(MEL_SOS, v); }
void cal4_248SlaveMelMinReminder(u8 v) { Master(MEL_MINUTE, v); }
void cal4_249SlaveMelMinReminderForCall(u8 v) { Master(MEL_SMS, v); }
// The master's tones play on the tone instance: stopping one stops that
// instance (the driver takes the instance, not the melody, with this stop
// type, and reports any other number as a wrong target).
void cal4_241SlaveStopMelody(u8) { hmel1_21SendStopMessage(TONE_INSTANCE, STOP_MELODY); }

// ---------------------------------------------------------------- audio path

void cal4_44SetLoudSpkMode(u8 vp_Organ) {
  if (vp_Organ == ORGAN_LOUDSPEAKER && v_ASVCswitch) {
    DSP9_11ToggleAuriSelVoiceClarity(0);
    VCChangerByLDFlag = 1;
  } else if (VCChangerByLDFlag != 0 && !v_ASVCswitch) {
    DSP9_11ToggleAuriSelVoiceClarity(1);
    VCChangerByLDFlag = 0;
  }
  t_MOBI_HAU_CHANGE_ORGAN_REQ r{};
  r.v_AudioType = 0;
  r.v_Organ = vp_Organ;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_ORGAN_REQ, r, 12);
}

void cal_SetVoiceClarity(u32 vp_Request) {
  t_MOBI_HAU_CHANGE_AURISEL_REQ r{};
  r.v_AuriSelReq = vp_Request;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_AURISEL_REQ, r, 12);
}

void cal4_45SetVolumeControl(u8 vp_Level) {
  set_Save(k_SpeakerVolume, vp_Level);
  hau3_3SetVolume(3, vp_Level);
}

void cal_StepSpeakerVolume(bool vp_Up) {
  const u8 v = set_Get(k_SpeakerVolume);
  const u8 vl_Level = vp_Up ? (v < 5 ? v + 1 : 5) : (v > 1 ? v - 1 : 1);
  cal4_45SetVolumeControl(vl_Level);
}

// ---------------------------------------------------------------- stored DTMF

// The DTMF string timer's script runs while the stored digits are sent.
bool lk_DtmfLeftToSend() { return gv_SendDtmfInCall != 0; }
