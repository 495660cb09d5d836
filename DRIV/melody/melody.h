// Melody and ringer, process MEL (process 12, task 5): ring melodies,
// network tones, key and DTMF tones, alert sounds and vibrator patterns.
// Instance 0 plays audible melodies on the DSP's tone generator through a
// melody session of the audio manager; instance 1 plays vibrator patterns.
// Clients start and stop melodies through hmel1_20SendStartMessage(Ext) and
// hmel1_21SendStopMessage; the DSP interface calls the acknowledgement and
// the end of the tone, the frame interrupt the frame hook.
#pragma once

#include "meldata.h"
#include "rtkproc.h"

enum : t_OperationType {
  MOBI_MEL_MELODY_REQ = 0x0C00,
  MOBI_MEL_MELODY_CNF = 0x0C01,
  MOBI_MEL_MELODY_ENDING_IND = 0x0C1B,
  MOBI_MEL_TAT_MELODY_REQ = 0x0C20,
  ENV_MEL_CALL_STATE_IND = 0x0C4B,
  MOBI_MEL_MULTIPOLY_MELODY_REQ = 0x0C58,
  MOBI_YMA_CBFUNC_IND = 0x0C6B,
};

// Timers (operation of the timer identity) and their ticks.
enum : t_OperationType {
  HMEL_VIBRATOR_STEP_TIM = 0x0C16,
  HMEL_STK_DURATION_TIM = 0x0C0E,
  HMEL_VOLUME_STEP_TIM = 0x0C2E,
  HMEL_ENDING_GUARD_TIM = 0x0C56,
  HMEL_CALL_WAITING_TIM = 0x0C46,
  HMEL_SYNTH_VOLUME_TIM = 0x0C3E,
};
enum : u32 {
  HMEL_VOLUME_STEP_TICKS = 217,
  HMEL_ENDING_GUARD_TICKS = 542,
  HMEL_CALL_WAITING_TICKS = 445,
  HMEL_SYNTH_VOLUME_TICKS = 217,
};

// Commands of a melody request.
enum : u8 { HMEL_CMD_START = 0, HMEL_CMD_STOP = 1 };

// Melody ids the callers name.
enum : u8 {
  HMEL_ID_USER = 36,
  HMEL_ID_USER_RING = 41,
  HMEL_ID_CALL_WAITING = 64,
  HMEL_ID_RINGING_TONE = 65,
  HMEL_ID_BUSY = 66,
  HMEL_ID_CONGESTION = 67,
  HMEL_ID_DIAL_TONE = 70,
  HMEL_ID_CONNECTED = 75,
  HMEL_ID_HEADSET_WARNING = 82,
  HMEL_ID_DTMF_1 = 86,  // 86..94 keys 1..9, 95 key 0, 96 "*", 97 "#"
  HMEL_ID_DTMF_HASH = 97,
  HMEL_ID_VIBRATOR_NEW = 98,
  HMEL_ID_VIBRATOR = 99,
  HMEL_ID_IMELODY = 106,
  HMEL_NB_MELODIES = 109,
  HMEL_ID_OUT_OF_RANGE = 148,
};

struct t_hm_StartMelodyReq {
  t_MsgHeader s_Header;
  u8 v_Command;  // HMEL_CMD_START
  u8 v_MelodyId;
  u8 v_VolumeLevel;
  u8 v_Priority;
  u32 v_Duration;  // ms; 0: the melody's own
  u8 v_STKMark;    // 1: a toolkit tone
  u8 v_Type;       // 0 repeating, 1 finite
  u8* p_EditBuffAddr;  // the user melody's note words (id 36)
};
struct t_hm_StopMelodyReq {
  t_MsgHeader s_Header;
  u8 v_Command;  // HMEL_CMD_STOP
  u8 v_MelodyId;
  u8 v_StopType;  // 1: everything, queues included
};
typedef t_hm_StartMelodyReq t_hm_StartTatMelodyReq;
struct t_hen_EnvMelCallInd {
  t_MsgHeader s_Header;
  u8 v_CallState;
};
struct t_hm_MultiPolyMelodyReq {
  t_MsgHeader s_Header;
  u8 v_Command;  // 0 start, 1 stop, 2 volume, 3 vibrator on, 4 vibrator off
  u8 v_MelodyId;
  u8 v_VolumeLevel;
  u8 v_PlayMode;
  u8 v_Priority;
  u8* p_MelodyData;
};

// The connection tone has been played for this call (cleared when it ends).
extern u8 v_mel_connection_played;

// Requests.
void hmel1_20SendStartMessage(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u8 vp_IdleState, u32 vp_Duration,
                              u8 vp_STKMark);
void hmel1_20SendStartMessageExt(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u32 vp_Duration, u8 vp_STKMark,
                                 u8 v_PlayMode, u8* p_MelData);
// A start that honours the MMI: during a switch-off only melody 124, the
// indicative tones 127 to 130 only with their setting on (or for a toolkit
// PLAY TONE); duration and toolkit mark are not passed on.
void hmel1_20SendStartMessage_chk(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u32 vp_Duration, u8 vp_STKMark);
// Target 0 instance 0, 2 instance 1, 1 nothing; stop type 2 or 3 stops the
// synthesiser instead.
void hmel1_21SendStopMessage(u8 vp_MelodId, u8 vp_StopType);

// Synthesiser requests: built and sent, and ignored by the process.
void hmel1_SetMultiPolyMelodyVolume(u8 vp_Level);
void hmel1_SetMultiPolyMelodyVibrator(u8 vp_On);
void hmel1_51Yamaha_PlayEnd();

// The MMI's sound files: a file of the multimedia sound folder (MIDI files
// are handed to the MMS media process), and the iMelody of a media-box
// melody entry (converted into melody 106 and played).
void Play_MMSSound(const char* pp_Name);
void Play_Imelody(u8 vp_Index);
// The kind of a melody's data: a MIDI file of format 0 is MEL_CONTENTS_SMF0
// and of format 1 MEL_CONTENTS_SMF1 (the two this driver plays); anything
// else, a cut header included, is MEL_CONTENTS_UNKNOWN.
enum : u8 { MEL_CONTENTS_UNKNOWN = 0, MEL_CONTENTS_SMF0 = 18, MEL_CONTENTS_SMF1 = 19 };
u8 CheckContentsType(const u8* pp_Data, u32 vp_Size);

// Task 5's start: the process and its two instances.
void hmel1_22InstanceMelody();
// Frame interrupt: runs the function that waits for the next frame.
void hmel1_11SendMelodyParameters();

// The synthesiser's own calls: this system has none behind them.
void MA3_set_volume(u8 vp_Volume);
void Ma3_SpeakerOn();
void Ma3_SpeakerOff();
u8 Yma_FlagCheck();
void Yma_PlayEnd();

// The converted iMelody played as melody 106, ending with an end word.
enum : u32 { HMEL_IMELODY_WORDS = 200 };
extern u32 a_hmel_BNX_IMELODY[HMEL_IMELODY_WORDS];
extern const t_OperationDescriptor s_mel_INIT[];
extern const t_OperationDescriptor s_mel_ON[];
