// What the audio interface below the audio manager needs of it: the
// current session and its pending close, whisper mode, the organs and the
// equaliser request it sends.
#pragma once

#include "rtkproc.h"

// Audio types.
enum : u8 { HAU_COMMUNICATION = 0, HAU_MELODY = 1, HAU_SPEECH_RECOGNITION = 2 };
// Timer requests.
enum : u8 { HAU_REQ_CLOSE = 1, HAU_REQ_CHANGE_ORGAN = 2, HAU_REQ_DEFAULT_ORGAN = 3 };

extern u8 v_hau_CurrentSession;
extern u8 v_hau_TimerRequest;
// Whisper mode.
extern u8 v_Hau_Wisper_OnOff;
extern u8 v_Hau_Wisper_TxPGA;

// Organs.
enum : u8 {
  HAU_ORGAN_BLUETOOTH = 0,
  HAU_ORGAN_LINE_1 = 1,
  HAU_ORGAN_EARPIECE = 2,
  HAU_ORGAN_LINE_2 = 3,
  HAU_ORGAN_HEADSET = 5,
  HAU_ORGAN_HANDSFREE = 6,
  HAU_ORGAN_DEFAULT = 9,
  HAU_ORGAN_EARPIECE_2 = 10,
  HAU_ORGAN_13 = 13,
  HAU_ORGAN_14 = 14,
  HAU_ORGAN_LOUDSPEAKER = 15,
};

enum : t_OperationType { MOBI_HAU_SET_EQUALIZER_REQ = 0x0D18 };
struct t_MOBI_HAU_SET_EQUALIZER_REQ { t_MsgHeader s_Header; u8 v_Equalizer; };

// True when the current session is the communication and the pending switch
// was asked by a close.
bool hau2_26CommunicationClosing();
// The recording is active; the recording is muted; the dial editor's key
// tones use the alternative set.
extern u8 v_hau_SRActive;
extern u8 v_Hau_Voice_Memo_Mute;
extern u8 gv_Xylophone;
