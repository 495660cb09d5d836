// Inside the melody process: the melody table, the note buffer the DSP
// plays, the instances and the steps shared by its handlers.
#pragma once

#include "melody.h"
#include "rtkcore.h"

// ---- Tables ---------------------------------------------------------------

enum : u8 { HMEL_TYPE_INFINITE = 0, HMEL_TYPE_FINITE = 1 };
enum : u8 { HMEL_ORGAN_NONE = 0, HMEL_ORGAN_TONE = 1, HMEL_ORGAN_VIBRATOR = 3, HMEL_ORGAN_EMPTY = 4, HMEL_ORGAN_NULL = 5 };

struct t_hmel_MelodyDescription {
  const u32* p_hmel_MelodyPointer;
  u8 v_hmel_MelodyType;
  u8 v_hmel_DedicatedOrgan;
};
extern t_hmel_MelodyDescription a_hmel_MelodyDescriber[HMEL_NB_MELODIES];
extern const t_hmel_MelodyDescription a_hmel_MelodyDescriberInit[HMEL_NB_MELODIES];

enum : u32 { HMEL_NB_NOTES = 199 };
struct t_hmel_NotesAudioDescription {
  s16 v_hmel_CoefOfCosinus1, v_hmel_CoefOfSinus1;
  s16 v_hmel_CoefOfCosinus2, v_hmel_CoefOfSinus2;
  s16 v_hmel_CoefOfCosinus3, v_hmel_CoefOfSinus3;
  u8 v_hmel_Ratio1, v_hmel_Ratio2, v_hmel_Ratio3;
};
extern const t_hmel_NotesAudioDescription a_hmel_NotesAudioDescription[HMEL_NB_NOTES];

enum : u32 { HMEL_NB_TONE_GAINS = 25 };
extern const u32 tone_gain_table[HMEL_NB_TONE_GAINS];

// The RAM melodies: the converted iMelody (id 106) and the user's own ring
// melody (id 41), each ending with an end word (the iMelody in melody.h).
enum : u32 { HMEL_USER_RING_WORDS = 64 };
extern u32 a_hmel_UserRingMelody[HMEL_USER_RING_WORDS];

// Note words.
enum : u32 {
  HMEL_WORD_END = 0xFF,
  HMEL_WORD_REPEAT = 0xFE,
  HMEL_WORD_STOP = 0xFD,
  HMEL_WORD_REST = 0x00,
  HMEL_REPEAT_FOREVER = 255,
};
constexpr u32 hmel_Note(u32 vp_Note, u32 vp_Ms) { return 0x80000000u | vp_Note << 16 | vp_Ms; }
constexpr u32 hmel_Rest(u32 vp_Ms) { return vp_Ms; }
constexpr u32 hmel_Repeat(u32 vp_Count, u32 vp_Back) { return 0xFE000000u | vp_Count << 16 | vp_Back; }
constexpr u32 HMEL_END = 0xFF000000u;
constexpr u32 HMEL_STOP = 0xFD000000u;

// ---- The DSP's note ring --------------------------------------------------

enum : u32 { HMEL_NB_SLOTS = 10, HMEL_ACK_SLOT_1 = 4, HMEL_ACK_SLOT_2 = 9 };
enum : u16 { HMEL_ACK_BIT = 0x8000 };
struct t_mel_notes_buf {
  u16 ampl_input, start_att, start_att_inc;
  u16 cos_omega_1, sin_omega_1, decay_1, ampl_1;
  u16 cos_omega_2, sin_omega_2, decay_2, ampl_2;
  u16 cos_omega_3, sin_omega_3, decay_3, ampl_3;
  u16 ack_tone;
};
static_assert(sizeof(t_mel_notes_buf) == 32);
extern t_mel_notes_buf s_mel_notes_buf[HMEL_NB_SLOTS];
extern u8 v_mel_notes_buf_size;  // the slot being filled
extern u8 v_mel_buffer_empty;    // 1 until the ring has been filled once

// ---- Instances --------------------------------------------------------------

struct t_hmel_melo {
  const u32* p_hm_MelPtr;    // the next note word
  const u32* p_hm_MelStart;  // the melody's first word
  u16 v_hm_volume;
  u8 v_hm_Instance;
  u8 v_hm_DedicatedOrgan;
  u8 v_hm_CurrentMelody;  // 0: none
  u8 v_hm_CurrentType;
  u8 v_hm_Priority;
  bool v_hm_CurrentRep;  // a counted repetition runs
  bool v_hm_EndMelody;
  u8 v_hm_CommandLine;
  u8 v_hm_RepetitionNumber;
  bool v_hm_crescendo;
  bool v_hm_StkMelody;
  bool v_hm_STKDurationIsDefault;
  u8* p_hm_EditBuff;  // the user melody's buffer while it plays
  t_RtkQueue p_hm_FiniteMelodyQueue;
  t_RtkQueue p_hm_InfiniteMelodyQueue;
};
enum : u8 { HMEL_NB_INSTANCES = 2, HMEL_INSTANCE_TONE = 0, HMEL_INSTANCE_VIBRATOR = 1 };
extern t_hmel_melo a_hmel_Instances[HMEL_NB_INSTANCES];

// Melody state bits.
enum : u8 {
  HMEL_KISS = 0x80,
  HMEL_BUZZER = 0x40,
  HMEL_AUDIO_ON = 0x20,
  HMEL_VIBRATOR = 0x10,
  HMEL_CARKIT = 0x08,
  HMEL_AUDIO_DEFAULT_LEVEL = 0x04,
  HMEL_DTMF_MELODY_TYPE = 0x02,
};
extern u8 s_hm_MelodyInProgress;
extern t_hmel_melo* v_mel_buffer_audio;
extern void (*p_hm_KissMelody)();
extern u8 v_DSP_Melody_ID;
extern u8 v_mel_connection_played;
extern u8 v_mel_audio_infinit_stop;
extern u8 v_mel_HandsfreeOnOff;
extern u8 v_mel_EndingtreatTimerstart;
extern u8 v_hm_waitingtone_start;
extern u8* p_hm_UserMelClusterAddr;
extern u8 v_hm_CurrentNote;
extern u8 v_hm_LastStartPriority;
extern u8 v_MelodyVolume_save_for_loud;

// Reports (level 2).
enum : u32 {
  HMEL_GD_WAIT_INFINITE = 0x110001B1,
  HMEL_GD_FINITE_REQUEST = 0x110001B2,
  HMEL_GD_WAIT_FINITE = 0x110001B3,
  HMEL_GD_PRIORITY_3 = 0x110001B5,
  HMEL_GD_PRIORITY_3_STOP = 0x110001B6,
  HMEL_GD_QUEUE_DROPPED = 0x110001B7,
  HMEL_GD_UNEXPECTED = 0x11000203,
  HMEL_GD_ORGAN_NOTE = 0x110100F0,
  HMEL_GD_ID = 0x11011C00,
  HMEL_GD_START_ORGAN = 0x11011400,
  HMEL_GD_STOP_TARGET = 0x11011501,
  HMEL_GD_GUARD_EXPIRED = 0x110126FF,
  HMEL_GD_END_REASON = 0x11012601,
};
enum : u8 { HMEL_END_TONE = 1, HMEL_END_VIBRATOR = 3 };

// Buffer of the melody files read for the synthesiser and the MMI.
enum : u32 { HMEL_MEL_DATA_SIZE = 245760 };
extern u8 MelData[HMEL_MEL_DATA_SIZE];
// The synthesiser's data of a melody id (in MelData when read from a
// file) and its play mode; null when there is none.
const u8* hmel_SynthData(u8 vp_Id, u8* pp_PlayMode);

// ---- Steps ------------------------------------------------------------------

// Ticks of n ms.
constexpr u32 hmel_Ticks(u32 vp_Ms) { return (vp_Ms * 1000u / 4615u) / 2u + 1u; }
// The ring volume of the settings (0..7).
u8 hmel_RingVolume();
u8 hmel1_28GetMelodyOrgan(u8 vp_Id);
u8 hmel1_43VolumeLevel(u8 vp_Id, u8 vp_Level);
void hmel1_2MelodyInitialization(t_hmel_melo* pp_Inst);
void hmel1_3PlayMel(t_hmel_melo* pp_Inst);
void hmel1_7StartMelody(t_hmel_melo* pp_Inst, u8 vp_Id, u8 vp_Level);
void hmel1_8StopMelody(t_hmel_melo* pp_Inst, u8 vp_StopType);
void hmel1_31CtrlSetTones(u16 vp_Note, t_hmel_melo* pp_Inst);
u32 hmel1_GetToneLevel(u8 vp_Organ);
void hmel1_32StartTone();
void hmel1_34AckNotePlayed(t_hmel_melo* pp_Inst);
void hmel1_38MelodyEndingTreatment(t_hmel_melo* pp_Inst, u8 vp_Reason);
void hmel1_4IncreaseVolume(t_hmel_melo* pp_Inst);
// The melody session's DSP function for the audio manager.
void hmel_SessionTone(u8 vp_Code, u16* pp_Notes);
// Empties a queue of waiting requests, each reported when asked.
void hmel_EmptyQueue(t_RtkQueue* pp_Queue, bool vp_Report = false);
// Sends the next waiting request (finite queue first) to the instance.
void hmel_SendNextWaiting(t_hmel_melo* pp_Inst);

void hmel_StartTimer(u8 vp_Instance, t_OperationType vp_Op, u32 vp_Ticks);
void hmel_StopTimer(u8 vp_Instance, t_OperationType vp_Op);
bool hmel_TimerRunning(u8 vp_Instance, t_OperationType vp_Op);
void hmel_ReportL2(u32 vp_Code);
t_ProcessIdentity hmel_Identity(u8 vp_Instance);
