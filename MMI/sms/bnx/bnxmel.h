// iMelody text to the melody player's note words, and the engine's sound
// device (play, cancel, key tone).
#pragma once

#include "rtkgener.h"

enum : u16 { IMY_MAX_NOTES = 360 };
enum : u8 { IMY_NAME_LEN = 20, IMY_COMPOSER_LEN = 30, IMY_DEFAULT_BEAT = 63, IMY_DEFAULT_OCTAVE = 4 };
enum : u8 { IMY_SPEC_NONE = 0, IMY_SPEC_DOTTED = 1, IMY_SPEC_DOUBLE = 2, IMY_SPEC_TRIPLET = 3 };
enum : u8 { IMY_STYLE_NATURAL = 0, IMY_STYLE_CONTINUOUS = 1, IMY_STYLE_STACCATO = 2 };

struct Inote {
  u8 note_freq;      // semitone 1..12 from C, 0 rest
  u8 note_octave;    // 0..8
  u8 note_duration;  // index 0 (whole) .. 5 (1/32)
  u8 note_du_spec;   // IMY_SPEC_*
  u8 note_style;     // IMY_STYLE_*
  u8 note_tempo;
};
struct IMelody_Type {
  u16 decoded_len;
  char imy_name[IMY_NAME_LEN + 1];
  u8 imy_composer[IMY_COMPOSER_LEN + 1];
  u8 imy_bklight, imy_led, imy_vibe;
  u8 imy_style;
  Inote imy_note[IMY_MAX_NOTES];
};
// A note of the player: code (110..181, 0 rest) and duration in player
// units (8 per 20 ms).
struct Melody_t {
  u16 Note;
  u16 Duration;
};

// Parses iMelody text (at most vp_Length bytes; a NUL ends it too) into a
// record of the module's own; *pp_Beat the tempo (63 without BEAT, a BEAT of
// 0 too, 255 at most).
IMelody_Type* Conv_IMelody(const u8* pp_Text, u32 vp_Length, u8* pp_Beat);
// Decodes the notes of one MELODY line from *pp_Pos up to its end into
// pp_Out (after its decoded_len notes); the notes now held.
u16 Decoding_Melody(const u8* pp_Text, u32 vp_Length, u32* pp_Pos, u8 vp_Style, IMelody_Type* pp_Out);
// Notes to player codes and durations (a staccato note becomes two
// entries); at most IMY_MAX_NOTES entries in the module's own list, their
// count in *pp_Count.
const Melody_t* Copy2Composer(const IMelody_Type* pp_Decoded, u16 vp_Count, u8 vp_Beat, u16* pp_Count);
// Player code of a semitone in an octave: 110..181 for octaves 1..6, else 0.
u16 imy_PlayerCode(u8 vp_Semitone, u8 vp_Octave);
// Notes to player words, at most vp_Room words with the end word: plain
// (rests as a duration alone, ended by 0xFF000000) or repeat form (0x8000
// in every note half, ended by 0xFEFF0000). The player's words carry
// milliseconds. The words written, the end word included (0: no room).
u16 convert_note_format(u32* pp_Words, u16 vp_Room, const Melody_t* pp_Notes, u16 vp_Count);
u16 convert_note_format_repeat(u32* pp_Words, u16 vp_Room, const Melody_t* pp_Notes, u16 vp_Count);
// Player words back to notes (duration low half, note bits 30-16), ended by
// a zero note when there is room; the notes written.
u16 convert_note2melody_t(const u32* pp_Words, u16 vp_Count, Melody_t* pp_Notes, u16 vp_Room);
// Player units to milliseconds.
constexpr u32 imy_UnitsToMs(u32 vp_Units) { return vp_Units * 20 / 8; }

// Words put into melody 106 per use: 400 bytes.
enum : u16 { IMY_PLAYER_WORDS = 100 };
// Melody ids, modes and priorities of the sound device.
enum : u8 {
  BNX_MEL_FORMAT_NONE = 0, BNX_MEL_FORMAT_IMELODY = 2, BNX_MEL_FORMAT_PREDEFINED = 3,
  BNX_MEL_IMELODY_ID = 106, BNX_MEL_PREDEFINED_BASE = 112,
  BNX_MEL_MODE_IMELODY = 2, BNX_MEL_MODE_PREDEFINED = 5, BNX_MEL_PRIORITY = 3,
  BNX_KEY_TONE = 56, BNX_KEY_TONE_EDGE = 80,
};
// Format of the melody the engine started (0 none).
extern u8 gv_Melody_format;
// The cursor stood at the top or bottom of the text (set by a key tone of
// kind 0 in the editor).
extern u8 gv_BnxScrollTopBottom;

// The engine's sound device: 1.
u8 DevicePlayMelody(u8 vp_Format, const u8* pp_Data, u32 vp_Length);
// iMelody played in the repeat form at the ringer level / the extracted
// melody's level; nothing while bit 2 of the MMI flag word is set. True
// when melody 106 was started.
bool BnxMel_conv_kreMel_Vol(const u8* pp_Text, u32 vp_Length);
// Only type 2 (iMelody) is played.
void PlayEmsMelody(const u8* pp_Data, u32 vp_Length, u8 vp_Type);
// Key tone of the engine: 1 while the editor is active (no tone), else 0.
s8 DeviceEmsKeyTone(u8 vp_Kind);

// A melody for the editor to insert: kind 1 predefined sound vp_Index (type
// 3, the two-byte reference); kind 6 the media box's melody vp_Index, from
// its slot file (the 56-byte record, then the data; at most 1024 bytes): an
// iMelody (type 2, the record's size) when the record's mode is 2, else
// type 3 with 4 bytes. False, the object untouched: no such melody, a slot
// file that cannot be read, or data shorter than the record says.
enum : u8 { BNX_INSERT_PREDEFINED = 1, BNX_INSERT_MBOX_MELODY = 6 };
enum : u32 { BNX_MELODY_SLOT_MAX = 1024 };
struct MEDIAOBJECT;
bool Bnx_MakeInsertMelodyObj(u8 vp_Kind, u8 vp_Index, MEDIAOBJECT* pp_Object);
// A sound object of that type, length and data; predefined sound vp_Index
// as an object (false past the table).
void Bnx_SoundObject(MEDIAOBJECT* pp_Object, u8 vp_Type, u32 vp_Length, const u8* pp_Data);
bool Bnx_PredefinedSoundObject(u8 vp_Index, MEDIAOBJECT* pp_Object);
