// MMS media process (process 79, task 28): plays the sounds of multimedia
// messages for the engine's device layer and the MMS screens, and the
// iMelody player that turns iMelody text into the melody driver's notes.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

enum : t_OperationType {
  MMSMEDIA_PLAY_MELODY_REQ = 0x4F00,
  MMSMEDIA_STOP_MELODY_REQ = 0x4F08,
  MMSMEDIA_STOP_MELODY_IND = 0x4F0B,  // defined, not sent
};

// Sound formats (what the data are recognised as).
enum : u16 {
  MMSMEDIA_FORMAT_UNKNOWN = 0,
  MMSMEDIA_FORMAT_IMELODY = 6,
  MMSMEDIA_FORMAT_AMR = 10,
  MMSMEDIA_FORMAT_MIDI = 11,
  MMSMEDIA_FORMAT_MIDI2 = 12,
  MMSMEDIA_FORMAT_SMAF = 400,
  MMSMEDIA_FORMAT_MP3 = 401,
};

struct t_mmsmedia_play_melody_req {
  t_MsgHeader s_Header;
  u32 v_DataLength;
  const u8* p_MelodyData;  // the requester's until the termination event
  u16 v_MelodyFormat;
  void* p_EvtHandle;  // the engine's event handle
};
struct t_mmsmedia_stop_melody_req {
  t_MsgHeader s_Header;
  u8 dummy;
};
struct t_mmsmedia_stop_melody_ind {
  t_MsgHeader s_Header;
  void* vl_MemoryHandler;
};

// The process's state.
extern u16 vl_SoundTransmitter;        // process the last sound was started for
extern void* melTerminate_evtHandle;   // engine handle told at the end, null: none
extern u16 vl_CurrentMelodyFormat;
extern u32 Sizeof_SMAP, Sizeof_MIDI;

void mmsmedia0_0Init();
extern const t_OperationDescriptor a_mmsmedia_Idle[];

// The format of a sound from its first bytes.
u16 mmsmedia3_CheckSoundFormat(const u8* pp_Data, u32 vp_Length);

// Plays a MIDI or synthesiser-format melody held in pp_Data (which stays
// the caller's while it plays); vp_Sender 51 for the MMI, 79 for itself.
void mmsmedia3_PlaySmafMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi);

// iMelody text played as melody 106 (level 3, priority 2).
void mmsmedia3_PlayEmsMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Length);

// ---- iMelody conversion ----------------------------------------------------
enum : u16 { MMSMEDIA_IMY_NOTES = 360, MMSMEDIA_IMY_DEFAULT_BEAT = 120, MMSMEDIA_AUDIO_WORDS = 370 };
enum : u8 { MMSMEDIA_IMY_NAME = 20, MMSMEDIA_IMY_COMPOSER = 30 };

struct t_mmsmedia_Inote {
  u8 note_freq;      // 1..12 from C, 0 rest
  u8 note_octave;    // 0..8
  u8 note_duration;  // 0 (whole) .. 5
  u8 note_du_spec;   // 0 none, 1 ".", 2 ":", 3 ";"
  u8 note_style;     // the STYLE character, 0 without one
  u8 note_tempo;
};
struct t_mmsmedia_IMelody {
  u16 decoded_len;
  char imy_name[MMSMEDIA_IMY_NAME];        // not terminated when full
  u8 imy_composer[MMSMEDIA_IMY_COMPOSER];  // not terminated when full
  u8 imy_bklight, imy_led, imy_vibe;
  t_mmsmedia_Inote imy_note[MMSMEDIA_IMY_NOTES];
};
// A note of the melody driver: code 110..181 (0 rest), duration in ms.
struct t_mmsmedia_Note {
  u16 Note;
  u16 Duration;
};

// Parses iMelody text into *pp_Out (cleared first); *pp_Beat the BEAT
// value (120 without one, or for a BEAT of 0).
void mmsmedia3_Conv_IMelody(const u8* pp_Data, u32 vp_Length, u16* pp_Beat, t_mmsmedia_IMelody* pp_Out);
// Decodes the melody characters [vp_From, vp_To) after the notes already
// held; the notes now held.
u16 mmsmedia3_Decoding_Melody(const u8* pp_Data, u32 vp_From, u32 vp_To, u8 vp_Style, t_mmsmedia_IMelody* pp_Out);
// Milliseconds per beat: 60 / beat cut to hundredths (90 -> 660).
u32 mmsmedia3_MsPerBeat(u16 vp_Beat);
// Decoded notes to driver notes (styles "0" and "2" add a rest after each);
// stops before a note whose records no longer fit. The records written.
u16 mmsmedia3_Copy2Composer(const t_mmsmedia_IMelody* pp_Decoded, u16 vp_Count, u16 vp_Beat,
                            t_mmsmedia_Note* pp_Out, u16 vp_Room);
// Driver notes to words (note | 0x8000) << 16 | ms, ended by 0xFEFF0000;
// at most vp_Room words with the end word. The words written (0: no room).
u16 mmsmedia3_PackRepeat(u32* pp_Words, u16 vp_Room, const t_mmsmedia_Note* pp_Notes, u16 vp_Count);
