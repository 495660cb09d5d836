// iMelody text to the melody driver's notes, and its player (melody 106).
#include <cstring>

#include "melody.h"
#include "look.h"
#include "melody.h"
#include "mmsmedia.h"
#include "trace.h"

namespace {

// Turns iMelody text into the driver's note words and starts melody 106 on them.
// mmsmedia3_Conv_IMelody walks the text field by field and hands the melody part to
// mmsmedia3_Decoding_Melody, which fills the note table. mmsmedia3_Copy2Composer makes note codes
// and durations from that table and the beat, and mmsmedia3_PackRepeat packs them and adds the end
// word. The player runs these steps in that order over static buffers, so each call overwrites the
// result of the one before.
enum Field : u8 { F_BEGIN, F_VERSION, F_FORMAT, F_NAME, F_COMPOSER, F_BEAT, F_STYLE, F_VOLUME, F_MELODY, F_END, F_NONE };
// Indexed by Field, so the names must stay in the enum's order; F_NONE has no name here.
const char k_FieldNames[10][10] = {"BEGIN", "VERSION", "FORMAT", "NAME", "COMPOSER",
                                   "BEAT",  "STYLE",   "VOLUME", "MELODY", "END"};

bool IsEol(u8 c) { return c == '\r' || c == '\n'; }

// The length is tested before memcmp so that nothing at or after to is read. The subtraction is
// unsigned and needs p <= to.
bool At(const u8* d, u32 p, u32 to, const char* w) {
  const size_t n = std::strlen(w);
  return to - p >= n && std::memcmp(d + p, w, n) == 0;
}

// Only the data are folded to capitals, so w must be given in capitals: "end" and "End" both match
// "END".
bool AtNoCase(const u8* d, u32 p, u32 to, const char* w) {
  const size_t n = std::strlen(w);
  if (to - p < n) return false;
  for (size_t k = 0; k < n; ++k) {
    u8 c = d[p + k];
    if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 'a' + 'A');
    if (c != static_cast<u8>(w[k])) return false;
  }
  return true;
}

u32 LineEnd(const u8* d, u32 p, u32 n) {
  while (p < n && !IsEol(d[p])) ++p;
  return p;
}

// Decimal value of d[p, to), saturated at 0xFFFF; stops at the first
// character that is no digit.
u16 Decimal(const u8* d, u32 p, u32 to) {
  u32 v = 0;
  while (p < to && d[p] == ' ') ++p;
  for (; p < to && d[p] >= '0' && d[p] <= '9'; ++p) {
    v = v * 10 + (d[p] - '0');
    // Cutting after each digit keeps the next multiplication far inside 32 bits, however many
    // digits follow.
    if (v > 0xFFFF) v = 0xFFFF;
  }
  return static_cast<u16>(v);
}

// Semitones counted from c = 1. A failed lookup is 0xFF and not 0, because 0 is a rest.
u8 NoteOf(u8 c) {
  switch (c) {
    case 'c': return 1;
    case 'd': return 3;
    case 'e': return 5;
    case 'f': return 6;
    case 'g': return 8;
    case 'a': return 10;
    case 'b': return 12;
    default: return 0xFF;
  }
}
// e and b have no entry, so "#e" is not taken as a pair: the decoder skips the "#" and reads a
// plain e.
u8 SharpOf(u8 c) {
  switch (c) {
    case 'c': return 2;
    case 'd': return 4;
    case 'f': return 7;
    case 'g': return 9;
    case 'a': return 11;
    default: return 0xFF;
  }
}
u8 FlatOf(u8 c) {
  switch (c) {
    case 'd': return 2;
    case 'e': return 4;
    case 'g': return 7;
    case 'a': return 9;
    case 'b': return 11;
    default: return 0xFF;
  }
}

// Whole notes (in eighths of a beat times 4) and modifiers (in twelfths).
const u8 k_NoteDuration[6] = {32, 16, 8, 4, 2, 1};
// A specifier of 12 leaves the length alone, 18 makes it one and a half times as long, 21 one and
// three quarters, and 8 two thirds.
const u8 k_DuSpec[4] = {12, 18, 21, 8};

u32 s_AudioOpenReqMsg[MMSMEDIA_AUDIO_WORDS];
t_mmsmedia_IMelody s_Decoded;
t_mmsmedia_Note s_Composer[MMSMEDIA_IMY_NOTES];

}  // namespace

u16 mmsmedia3_Decoding_Melody(const u8* d, u32 p, u32 to, u8 vp_Style, t_mmsmedia_IMelody* o) {
  // Octave 4 and a pending rest hold at the start of every call. Letters only set the pending
  // note; a duration digit writes it to the table and leaves it pending, so "c23" gives two c
  // notes.
  u8 vl_Octave = 4;
  u8 vl_Pending = 0;
  while (p < to && o->decoded_len < MMSMEDIA_IMY_NOTES) {
    const u8 c = d[p];
    // 0 at the end of the range matches no letter, digit or specifier, so the look-ahead never
    // reads past to.
    const u8 next = p + 1 < to ? d[p + 1] : 0;
    // The device words are tried before the note letters; otherwise the b, a and c of "backon"
    // would be read as notes.
    if (c == 'b' && (At(d, p, to, "backon") || At(d, p, to, "backoff"))) {
      o->imy_bklight = d[p + 5] == 'n';
      p += o->imy_bklight ? 6 : 7;
    } else if (At(d, p, to, "ledon") || At(d, p, to, "ledoff")) {
      o->imy_led = d[p + 4] == 'n';
      p += o->imy_led ? 5 : 6;
    } else if (At(d, p, to, "vibeon") || At(d, p, to, "vibeoff")) {
      o->imy_vibe = d[p + 5] == 'n';
      p += o->imy_vibe ? 6 : 7;
    } else if (c == 'r') {
      vl_Pending = 0;
      ++p;
    } else if (NoteOf(c) != 0xFF) {
      vl_Pending = NoteOf(c);
      ++p;
    } else if (c == '#' && SharpOf(next) != 0xFF) {
      vl_Pending = SharpOf(next);
      p += 2;
    } else if (c == '&' && FlatOf(next) != 0xFF) {
      vl_Pending = FlatOf(next);
      p += 2;
    } else if (c == '*' && next >= '0' && next <= '8') {
      vl_Octave = static_cast<u8>(next - '0');
      p += 2;
    } else if (c >= '0' && c <= '5') {
      u8 vl_Spec = 0;
      if (next == '.') vl_Spec = 1;
      if (next == ':') vl_Spec = 2;
      if (next == ';') vl_Spec = 3;
      o->imy_note[o->decoded_len++] = {vl_Pending, vl_Octave, static_cast<u8>(c - '0'), vl_Spec, vp_Style, 0};
      p += vl_Spec != 0 ? 2 : 1;
    } else if (c == '@') {
      // The character after "@" is skipped with it; a digit there would otherwise be taken as a
      // duration and add a note.
      p += 2;
    } else {
      // Line breaks and unknown characters are passed over, so a melody may run over several
      // lines.
      ++p;
    }
  }
  return o->decoded_len;
}

void mmsmedia3_Conv_IMelody(const u8* d, u32 n, u16* pp_Beat, t_mmsmedia_IMelody* o) {
  std::memset(o, 0, sizeof *o);
  *pp_Beat = MMSMEDIA_IMY_DEFAULT_BEAT;
  // Null data leave the cleared result and the default beat, which the later steps handle as a
  // melody without notes.
  if (d == nullptr) return;
  u8 vl_Style = 0;
  u8 vl_Field = F_NONE;
  u32 i = 0;
  while (i < n) {
    while (i < n && IsEol(d[i])) ++i;
    if (i >= n) break;
    const u32 vl_Start = i;
    // The field name up to ":"; a "*" first is the melody going on.
    u32 k = i;
    while (k < n && d[k] != ':' && d[k] != '*') ++k;
    if (k >= n) break;
    if (d[k] == '*') {
      vl_Field = F_MELODY;
    } else {
      for (u8 f = 0; f < 10; ++f) {
        // Lengths are compared as well as bytes, so a field name must match whole and in capitals.
        if (k - i == std::strlen(k_FieldNames[f]) && std::memcmp(d + i, k_FieldNames[f], k - i) == 0) vl_Field = f;
      }
      i = k + 1;
    }
    const u32 eol = LineEnd(d, i, n);
    switch (vl_Field) {
      case F_BEGIN: i = i + 7 < n ? i + 7 : n; break;
      case F_VERSION: i = i + 3 < n ? i + 3 : n; break;
      case F_FORMAT: i = i + 8 < n ? i + 8 : n; break;
      case F_NAME: {
        // A shorter name is ended by the zeroes of the memset above; one of 20 bytes or more fills
        // the field and has no terminator.
        const u32 len = eol - i < MMSMEDIA_IMY_NAME ? eol - i : MMSMEDIA_IMY_NAME;
        std::memcpy(o->imy_name, d + i, len);
        i = eol;
        break;
      }
      case F_COMPOSER: {
        const u32 len = eol - i < MMSMEDIA_IMY_COMPOSER ? eol - i : MMSMEDIA_IMY_COMPOSER;
        std::memcpy(o->imy_composer, d + i, len);
        i = eol;
        break;
      }
      case F_BEAT: {
        const u16 b = Decimal(d, i, eol);
        *pp_Beat = b != 0 ? b : MMSMEDIA_IMY_DEFAULT_BEAT;
        i = eol;
        break;
      }
      case F_STYLE:
        // The style is the character after the first s or S, so "S2" gives '2', not the number 2.
        // It is stored in each note as it is decoded, so STYLE has to come before MELODY to take
        // effect.
        for (u32 p = i; p + 1 < eol; ++p) {
          if (d[p] == 's' || d[p] == 'S') {
            vl_Style = d[p + 1];
            break;
          }
        }
        i = eol;
        break;
      case F_MELODY: {
        u32 end = i;
        while (end < n && !AtNoCase(d, end, n, "END")) ++end;
        mmsmedia3_Decoding_Melody(d, i, end, vl_Style, o);
        i = end;
        // A lower-case "end" stops the melody but matches no field name. With F_END set, its line
        // is then skipped instead of being decoded as melody.
        vl_Field = F_END;
        break;
      }
      default:  // VOLUME, END and a line before any known field
        i = eol;
        break;
    }
    // Each pass moves on by at least one character, so the loop ends even when a field takes
    // nothing.
    if (i <= vl_Start) i = vl_Start + 1;
  }
}

// The division comes first and cuts: 6000 / 90 is 66, giving 660. A beat above 6000 gives 0.
u32 mmsmedia3_MsPerBeat(u16 vp_Beat) { return vp_Beat == 0 ? 0 : 6000u / vp_Beat * 10; }

u16 mmsmedia3_Copy2Composer(const t_mmsmedia_IMelody* pp_Decoded, u16 vp_Count, u16 vp_Beat, t_mmsmedia_Note* pp_Out,
                            u16 vp_Room) {
  std::memset(pp_Out, 0, sizeof(t_mmsmedia_Note) * vp_Room);
  const u32 vl_Ms = mmsmedia3_MsPerBeat(vp_Beat);
  if (vp_Count > MMSMEDIA_IMY_NOTES) vp_Count = MMSMEDIA_IMY_NOTES;
  u16 k = 0;
  for (u16 j = 0; j < vp_Count; ++j) {
    const t_mmsmedia_Inote& n = pp_Decoded->imy_note[j];
    const bool vl_Rest = n.note_style == '0' || n.note_style == '2';
    // Room for the note and its rest is tested before either is written, so a pair is never split.
    if (k + (vl_Rest ? 2 : 1) > vp_Room) break;
    const bool vl_Tone = n.note_octave >= 1 && n.note_octave <= 6 && n.note_freq >= 1 && n.note_freq <= 12;
    // c of octave 1 is 110 and b of octave 6 is 110 + 60 + 11 = 181. Octaves 0, 7 and 8 have no
    // code and become rests of the same length.
    const u16 vl_Note = vl_Tone ? static_cast<u16>(110 + (n.note_octave - 1) * 12 + (n.note_freq - 1)) : 0;
    const u8 vl_Dur = n.note_duration < 6 ? k_NoteDuration[n.note_duration] : 0;
    const u8 vl_Spec = n.note_du_spec < 4 ? k_DuSpec[n.note_du_spec] : 12;
    // ms x (duration / 8) x (specifier / 12), in units of 20 ms.
    const u32 vl_Units = vl_Ms * vl_Dur * vl_Spec / (8 * 12 * 20);
    // At beat 90 a dotted quarter is 660 x 8 x 18 / 1920 = 49 units, or 980 ms. A longer time than
    // 16 bits hold becomes 65520, the largest multiple of 20 that fits.
    const u16 vl_Duration = static_cast<u16>(vl_Units * 20 > 0xFFFF ? 0xFFFF / 20 * 20 : vl_Units * 20);
    pp_Out[k++] = {vl_Note, vl_Duration};
    if (n.note_style == '0') pp_Out[k++] = {0, static_cast<u16>(vl_Units > 0xFFFF ? 0xFFFF : vl_Units)};
    if (n.note_style == '2') pp_Out[k++] = {0, vl_Duration};
  }
  return k;
}

u16 mmsmedia3_PackRepeat(u32* w, u16 vp_Room, const t_mmsmedia_Note* m, u16 vp_Count) {
  if (vp_Room == 0) return 0;
  u16 k = 0;
  // k + 1 keeps one word free for the end word: with room for 4, at most three notes go in. Note
  // 110 gives 0x806E in the upper half.
  for (u16 j = 0; j < vp_Count && k + 1 < vp_Room; ++j) w[k++] = (u32{m[j].Note} | 0x8000u) << 16 | m[j].Duration;
  w[k++] = 0xFEFF0000u;
  return k;
}

void mmsmedia3_PlayEmsMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Length) {
  vl_SoundTransmitter = vp_Sender;
  if (mmi_quiet_mode_onoff) return;
  std::memset(s_AudioOpenReqMsg, 0, sizeof s_AudioOpenReqMsg);
  u16 vl_Beat = MMSMEDIA_IMY_DEFAULT_BEAT;
  mmsmedia3_Conv_IMelody(pp_Data, vp_Length, &vl_Beat, &s_Decoded);
  const u16 vl_Notes = mmsmedia3_Copy2Composer(&s_Decoded, s_Decoded.decoded_len, vl_Beat, s_Composer,
                                               MMSMEDIA_IMY_NOTES);
  const u16 vl_Words = mmsmedia3_PackRepeat(s_AudioOpenReqMsg, MMSMEDIA_AUDIO_WORDS, s_Composer, vl_Notes);
  // Without notes it leaves before the driver's buffer is touched, so what that holds stays as it
  // was.
  if (s_Decoded.decoded_len == 0) return;
  // Melody 106 plays the driver's iMelody buffer, which the EMS player
  // shares: the words are copied into it, the end word kept.
  const u16 vl_Copy = vl_Words < HMEL_IMELODY_WORDS ? vl_Words : static_cast<u16>(HMEL_IMELODY_WORDS);
  std::memcpy(a_hmel_BNX_IMELODY, s_AudioOpenReqMsg, vl_Copy * sizeof(u32));
  a_hmel_BNX_IMELODY[vl_Copy - 1] = 0xFEFF0000u;
  hmel1_20SendStartMessage(HMEL_ID_IMELODY, 3, 2, 0, 0, 0);
}
