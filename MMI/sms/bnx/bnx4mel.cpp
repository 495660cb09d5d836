// iMelody decoding, its conversion into the player's note words, and the
// engine's sound device.
#include <algorithm>
#include <cstring>

#include "bnx.h"
#include "bnxmel.h"
#include "melody.h"
#include "look.h"
#include "mboxint.h"
#include "settings.h"
#include "sms.h"
#include "sms7media.h"

// Reads ringtone text in the iMelody format, turns it into 32-bit note words for the player, and
// starts or stops the sounds. Text passes through three static buffers in turn: Conv_IMelody fills
// s_Decoded, Copy2Composer turns that into s_Notes, and one of the two convert_note_format
// functions packs s_Words, which LoadMelody copies to the player's array. A second conversion
// overwrites the results of the first. DevicePlayMelody records the format it starts in
// gv_Melody_format, and DeviceCancelMelody picks its stop messages from that.
u8 gv_Melody_format;
// Edge flag shared with the editor: ClientCursorMove clears it before sending its event,
// DeviceEmsKeyTone sets it for kind 0 while the edit client is active, and Edge reads and clears
// it after the move.
u8 gv_BnxScrollTopBottom;

namespace {

IMelody_Type s_Decoded;
Melody_t s_Notes[IMY_MAX_NOTES];
u32 s_Words[IMY_PLAYER_WORDS];

constexpr u32 k_FlagInCall = 0x4, k_FlagNoMelody = 0x4;
// Semitones count from 1 at c to 12 at b, so the octave changes between b and c, not between g and
// a.
constexpr u8 k_Natural[7] = {10, 12, 1, 3, 5, 6, 8};  // a..g
constexpr u8 k_ThirtySeconds[6] = {32, 16, 8, 4, 2, 1};
constexpr u8 k_SpecTwelfths[4] = {12, 18, 21, 8};
constexpr u32 k_EndPlain = 0xFF000000u, k_EndRepeat = 0xFEFF0000u, k_NoteBit = 0x8000u;

bool LineEnd(u8 c) { return c == '\r' || c == '\n'; }
bool Ends(const u8* t, u32 n, u32 i) { return i >= n || t[i] == 0 || LineEnd(t[i]); }
u32 LineStop(const u8* t, u32 n, u32 i) {
  while (!Ends(t, n, i)) ++i;
  return i;
}
bool Is(const u8* t, u32 n, u32 i, const char* w) {
  const size_t l = std::strlen(w);
  return i + l <= n && std::memcmp(t + i, w, l) == 0;
}
// Copies the rest of the line, at most vp_Room characters, terminated.
u32 CopyLine(const u8* t, u32 n, u32 i, char* pp_To, u32 vp_Room) {
  // The terminator may land at index vp_Room, so pp_To needs vp_Room + 1 bytes; the returned
  // position is the line's end even when the copy was cut.
  u32 k = 0;
  for (; !Ends(t, n, i); ++i)
    if (k < vp_Room) pp_To[k++] = static_cast<char>(t[i]);
  pp_To[k] = 0;
  return i;
}
u16 MsOf(const Melody_t& m) { return static_cast<u16>(std::min<u32>(imy_UnitsToMs(m.Duration), 0xFFFF)); }
u8 RingLevel() { return *set1_0read_eeprom(SET_ITEM_RING_VOLUME); }
bool InCall() { return (gs_look.v_flag & k_FlagInCall) != 0; }

// Converts and puts the words into melody 106; false without a note.
bool LoadMelody(const u8* pp_Text, u32 vp_Length, bool vp_Repeat) {
  u8 vl_Beat = IMY_DEFAULT_BEAT;
  const IMelody_Type* d = Conv_IMelody(pp_Text, vp_Length, &vl_Beat);
  if (d->decoded_len == 0) return false;
  u16 vl_Count = 0;
  const Melody_t* m = Copy2Composer(d, d->decoded_len, vl_Beat, &vl_Count);
  const u16 w = vp_Repeat ? convert_note_format_repeat(s_Words, IMY_PLAYER_WORDS, m, vl_Count)
                          : convert_note_format(s_Words, IMY_PLAYER_WORDS, m, vl_Count);
  // A single word is just the end word, so there is nothing to play, and the player's array keeps
  // its former content.
  if (w < 2) return false;
  static_assert(u32{IMY_PLAYER_WORDS} <= u32{HMEL_IMELODY_WORDS});
  std::memcpy(a_hmel_BNX_IMELODY, s_Words, w * sizeof(u32));
  return true;
}

}  // namespace

// ---------------------------------------------------------------- decoding

u16 Decoding_Melody(const u8* t, u32 n, u32* pp_Pos, u8 vp_Style, IMelody_Type* pp_Out) {
  u32 i = *pp_Pos;
  u8 vl_Octave = IMY_DEFAULT_OCTAVE;
  // A letter waits here for its duration digit. A letter without a digit is replaced by the next
  // one, and a digit with no letter waiting is skipped, as after a volume or repeat mark.
  bool vl_Pending = false;
  Inote vl_Note{};
  while (t != nullptr && !Ends(t, n, i)) {
    const u8 c = t[i];
    // The word marks are tested before single letters, since the b of "backon" or the e and d of
    // "ledon" would otherwise be read as notes.
    if (Is(t, n, i, "ledon") || Is(t, n, i, "ledoff")) {
      pp_Out->imy_led = t[i + 4] == 'n';
      i += pp_Out->imy_led ? 5 : 6;
    } else if (Is(t, n, i, "vibeon") || Is(t, n, i, "vibeoff")) {
      pp_Out->imy_vibe = t[i + 5] == 'n';
      i += pp_Out->imy_vibe ? 6 : 7;
    } else if (Is(t, n, i, "backon") || Is(t, n, i, "backoff")) {
      pp_Out->imy_bklight = t[i + 5] == 'n';
      i += pp_Out->imy_bklight ? 6 : 7;
    } else if (c == 'r' || (c >= 'a' && c <= 'g')) {
      vl_Note = {};
      vl_Note.note_freq = c == 'r' ? 0 : k_Natural[c - 'a'];
      vl_Note.note_octave = vl_Octave;
      vl_Pending = true;
      ++i;
    } else if ((c == '&' || c == '#') && i + 1 < n && t[i + 1] >= 'a' && t[i + 1] <= 'g') {
      vl_Note = {};
      u8 s = k_Natural[t[i + 1] - 'a'];
      u8 o = vl_Octave;
      if (c == '&') {
        // A flat c crosses the octave: &c in octave 4 gives semitone 12 of octave 3. Octave 0 has
        // none below it and stays 0.
        if (--s == 0) s = 12, o = o > 0 ? o - 1 : 0;
      } else if (++s == 13) {
        s = 1, o = std::min<u8>(o + 1, 8);
      }
      vl_Note.note_freq = s;
      vl_Note.note_octave = o;
      vl_Pending = true;
      i += 2;
    } else if (c == '*' && i + 1 < n && t[i + 1] >= '0' && t[i + 1] <= '8') {
      vl_Octave = static_cast<u8>(t[i + 1] - '0');
      i += 2;
    } else if (c >= '0' && c <= '5' && vl_Pending) {
      vl_Pending = false;
      vl_Note.note_duration = static_cast<u8>(c - '0');
      ++i;
      if (i < n && (t[i] == '.' || t[i] == ':' || t[i] == ';')) {
        vl_Note.note_du_spec = t[i] == '.' ? IMY_SPEC_DOTTED : t[i] == ':' ? IMY_SPEC_DOUBLE : IMY_SPEC_TRIPLET;
        ++i;
      }
      vl_Note.note_style = vp_Style;
      if (pp_Out->decoded_len < IMY_MAX_NOTES) pp_Out->imy_note[pp_Out->decoded_len++] = vl_Note;
    } else {
      ++i;  // "@", repeat marks, volume marks and the like
    }
  }
  *pp_Pos = i;
  return pp_Out->decoded_len;
}

// Walks the text line by line and picks the action from the name before the colon. The result is
// the static s_Decoded, which the next call overwrites; null text gives no notes and the default
// beat.
IMelody_Type* Conv_IMelody(const u8* t, u32 n, u8* pp_Beat) {
  std::memset(&s_Decoded, 0, sizeof s_Decoded);
  u32 vl_Beat = 0;
  bool vl_HasBeat = false;
  if (t == nullptr) n = 0;
  u32 i = 0;
  while (i < n && t[i] != 0) {
    if (LineEnd(t[i]) || t[i] == ' ' || t[i] == '\t') {
      ++i;
      continue;
    }
    // Decoding_Melody starts again from the default octave, so the octave mark at the head of the
    // line is what sets the right one.
    if (t[i] == '*') {  // a melody line going on
      Decoding_Melody(t, n, &i, s_Decoded.imy_style, &s_Decoded);
      continue;
    }
    u32 c = i;
    while (c < n && t[c] != 0 && t[c] != ':' && !LineEnd(t[c])) ++c;
    if (c >= n || t[c] != ':') {
      i = LineStop(t, n, c);
      continue;
    }
    const u32 name = i, len = c - i;
    auto named = [&](const char* f) { return len == std::strlen(f) && std::memcmp(t + name, f, len) == 0; };
    i = c + 1;
    if (named("END")) break;
    if (named("NAME")) {
      i = CopyLine(t, n, i, s_Decoded.imy_name, IMY_NAME_LEN);
    } else if (named("COMPOSER")) {
      i = CopyLine(t, n, i, reinterpret_cast<char*>(s_Decoded.imy_composer), IMY_COMPOSER_LEN);
    } else if (named("BEAT")) {
      vl_HasBeat = true;
      vl_Beat = 0;
      // The cap of 1000 at each digit keeps a long number from overflowing: BEAT:1200 runs 1, 12,
      // 120, 1000 and leaves the function as 255.
      for (; !Ends(t, n, i) && t[i] >= '0' && t[i] <= '9'; ++i) vl_Beat = std::min<u32>(vl_Beat * 10 + (t[i] - '0'), 1000);
      i = LineStop(t, n, i);
    } else if (named("STYLE")) {
      const u32 e = LineStop(t, n, i);
      // The last character decides, so S1 and 1 both give style 1, and an empty field counts as 0.
      // The style is stamped on notes as they are decoded, so it affects only melody lines that
      // come after it.
      const u8 s = e > i ? t[e - 1] : '0';
      s_Decoded.imy_style = s >= '0' && s <= '2' ? static_cast<u8>(s - '0') : u8{IMY_STYLE_NATURAL};
      i = e;
    } else if (named("MELODY")) {
      s_Decoded.decoded_len = 0;
      std::memset(s_Decoded.imy_note, 0, sizeof s_Decoded.imy_note);
      Decoding_Melody(t, n, &i, s_Decoded.imy_style, &s_Decoded);
    } else {
      i = LineStop(t, n, i);  // BEGIN, VERSION, FORMAT, VOLUME and unknown fields
    }
  }
  // A beat of 0 would divide by zero; one byte holds at most 255.
  *pp_Beat = !vl_HasBeat || vl_Beat == 0 ? u8{IMY_DEFAULT_BEAT} : static_cast<u8>(std::min<u32>(vl_Beat, 255));
  return &s_Decoded;
}

// ---------------------------------------------------------------- durations and words

u16 imy_PlayerCode(u8 vp_Semitone, u8 vp_Octave) {
  // Out-of-range input gives 0, the code of a rest, so a note in octave 0, 7 or 8 falls silent but
  // keeps its time. In range, semitone 10 of octave 4 gives 110 + 36 + 9 = 155.
  if (vp_Semitone < 1 || vp_Semitone > 12 || vp_Octave < 1 || vp_Octave > 6) return 0;
  return static_cast<u16>(110 + (vp_Octave - 1) * 12 + (vp_Semitone - 1));
}

const Melody_t* Copy2Composer(const IMelody_Type* d, u16 vp_Count, u8 vp_Beat, u16* pp_Count) {
  const u32 vl_MsPerBeat = 60000u / (vp_Beat == 0 ? u8{IMY_DEFAULT_BEAT} : vp_Beat);
  u16 k = 0;
  vp_Count = std::min<u16>(vp_Count, IMY_MAX_NOTES);
  for (u16 j = 0; j < vp_Count && k < IMY_MAX_NOTES; ++j) {
    const Inote& x = d->imy_note[j];
    // A beat is a quarter note, 8 thirty-seconds times 12 twelfths, hence the 96. At beat 120 it
    // lasts 500 ms, so a plain note with digit 3 gives 500 * 4 * 12 / 96 = 250 ms.
    const u32 ms = vl_MsPerBeat * k_ThirtySeconds[std::min<u8>(x.note_duration, 5)] *
                   k_SpecTwelfths[std::min<u8>(x.note_du_spec, 3)] / 96;
    // Time is cut down to whole steps of 20 ms, each 8 units: 250 ms makes 12 steps or 96 units.
    // The cap is the largest multiple of 8 that fits 16 bits.
    const u32 units = std::min<u32>(8 * (ms / 20), 0xFFF8);
    const u16 code = x.note_freq == 0 ? 0 : imy_PlayerCode(x.note_freq, x.note_octave);
    // A staccato note takes two entries, the sound and a rest, so the returned count can exceed
    // the notes read; with one entry left the rest is dropped.
    if (x.note_style == IMY_STYLE_STACCATO) {
      s_Notes[k++] = {code, static_cast<u16>(units / 2)};
      if (k < IMY_MAX_NOTES) s_Notes[k++] = {0, static_cast<u16>(units / 6)};
    } else {
      s_Notes[k++] = {code, static_cast<u16>(units)};
    }
  }
  *pp_Count = k;
  return s_Notes;
}

u16 convert_note_format(u32* w, u16 vp_Room, const Melody_t* m, u16 vp_Count) {
  if (vp_Room == 0) return 0;
  u16 k = 0;
  // Stops one word short of the room to leave space for the end word. A rest holds its time alone,
  // without the note bit.
  for (u16 j = 0; j < vp_Count && k + 1 < vp_Room; ++j)
    w[k++] = m[j].Note != 0 ? (u32{m[j].Note} | k_NoteBit) << 16 | MsOf(m[j]) : MsOf(m[j]);
  w[k++] = k_EndPlain;
  return k;
}

u16 convert_note_format_repeat(u32* w, u16 vp_Room, const Melody_t* m, u16 vp_Count) {
  if (vp_Room == 0) return 0;
  u16 k = 0;
  for (u16 j = 0; j < vp_Count && k + 1 < vp_Room; ++j) w[k++] = (u32{m[j].Note} | k_NoteBit) << 16 | MsOf(m[j]);
  w[k++] = k_EndRepeat;
  return k;
}

// Reverses the packing: the note bit is masked off and milliseconds are rounded back to units, so
// 240 ms gives (1920 + 10) / 20 = 96.
u16 convert_note2melody_t(const u32* w, u16 vp_Count, Melody_t* m, u16 vp_Room) {
  u16 k = 0;
  for (u16 j = 0; j < vp_Count && k < vp_Room; ++j) {
    const u32 top = w[j] >> 24;
    if (top == 0xFF || top == 0xFE) break;
    const u32 ms = w[j] & 0xFFFF;
    m[k++] = {static_cast<u16>(w[j] >> 16 & 0x7FFF), static_cast<u16>((ms * 8 + 10) / 20)};
  }
  if (k < vp_Room) m[k] = {0, 0};
  return k;
}

// ---------------------------------------------------------------- sound device

u8 DevicePlayMelody(u8 vp_Format, const u8* pp_Data, u32 vp_Length) {
  const u8 vl_Level = RingLevel();
  // The function returns 1 on every path, so callers can't learn from it whether a sound was
  // started.
  if (fBnx_Sound == 0 || InCall() || pp_Data == nullptr) return 1;
  if (vp_Format == BNX_MEL_FORMAT_IMELODY) {
    if (!LoadMelody(pp_Data, vp_Length, false)) return 1;
    gv_Melody_format = BNX_MEL_FORMAT_IMELODY;
    hmel1_20SendStartMessageExt(BNX_MEL_IMELODY_ID, vl_Level, BNX_MEL_PRIORITY, 0, 0, BNX_MEL_MODE_IMELODY, nullptr);
  } else if (vp_Format == BNX_MEL_FORMAT_PREDEFINED && vp_Length >= 1 && pp_Data[0] < 10) {
    gv_Melody_format = BNX_MEL_FORMAT_PREDEFINED;
    hmel1_20SendStartMessageExt(static_cast<u8>(BNX_MEL_PREDEFINED_BASE + pp_Data[0]), vl_Level, BNX_MEL_PRIORITY, 0,
                                0, BNX_MEL_MODE_PREDEFINED, nullptr);
  }
  return 1;
}

void DeviceCancelMelody() {
  if (gv_Melody_format == BNX_MEL_FORMAT_IMELODY) {
    hmel1_21SendStopMessage(0, 1);
  } else if (gv_Melody_format == BNX_MEL_FORMAT_PREDEFINED) {
    hmel1_21SendStopMessage(0, 3);
    hmel1_21SendStopMessage(0, 1);  // the tone player's own sounds
  }
  gv_Melody_format = BNX_MEL_FORMAT_NONE;
}

namespace {
// Starts the words in their repeat form, closed by k_EndRepeat. False means that nothing was
// started, because the look flag forbids it or the text holds no note.
bool PlayRepeat(const u8* pp_Text, u32 vp_Length, u8 vp_Level) {
  if ((gs_look.v_flag & k_FlagNoMelody) != 0) return false;
  if (!LoadMelody(pp_Text, vp_Length, true)) return false;
  hmel1_20SendStartMessageExt(BNX_MEL_IMELODY_ID, vp_Level, BNX_MEL_PRIORITY, 0, 0, BNX_MEL_MODE_IMELODY, nullptr);
  return true;
}
}  // namespace

void BnxMel_conv_kreMel(const u8* pp_Text, u32 vp_Length) { PlayRepeat(pp_Text, vp_Length, RingLevel()); }
bool BnxMel_conv_kreMel_Vol(const u8* pp_Text, u32 vp_Length) {
  return PlayRepeat(pp_Text, vp_Length, gv_ExtractedMelodyLevel);
}

void PlayEmsMelody(const u8* pp_Data, u32 vp_Length, u8 vp_Type) {
  if (vp_Type == BNX_MEL_FORMAT_IMELODY) BnxMel_conv_kreMel(pp_Data, vp_Length);
}

s8 DeviceEmsKeyTone(u8 vp_Kind) {
  gv_BnxScrollTopBottom = 0;
  if (Brenix_EditClient_Active()) {
    // While the edit client is active no tone is made: the edge is just noted, and the result is 1
    // instead of 0.
    if (vp_Kind == 0) gv_BnxScrollTopBottom = 1;
    return 1;
  }
  generate_key_tone(vp_Kind != 0 ? BNX_KEY_TONE : BNX_KEY_TONE_EDGE);
  return 0;
}

// ---------------------------------------------------------------- insertion

bool Bnx_MakeInsertMelodyObj(u8 vp_Kind, u8 vp_Index, MEDIAOBJECT* pp_Object) {
  static u8 s_Slot[BNX_MELODY_SLOT_MAX];
  if (pp_Object == nullptr) return false;
  if (vp_Kind == BNX_INSERT_PREDEFINED) return Bnx_PredefinedSoundObject(vp_Index, pp_Object);
  if (vp_Kind != BNX_INSERT_MBOX_MELODY || vp_Index >= MBOX_MELODY_SLOTS) return false;
  // The list entry names the flash slot, which can differ from vp_Index, so it is range-checked on
  // its own before it selects a file.
  const u8 vl_Slot = UserMelodyList[vp_Index].flash_index;
  if (vl_Slot >= MBOX_MELODY_SLOTS) return false;
  u32 vl_Len = 0;
  if (mbox_ReadFile(mbox_MelodySlotFile(vl_Slot), s_Slot, sizeof s_Slot, &vl_Len) != 0 || vl_Len < MBOX_MELODY_RECORD)
    return false;
  const kreMelody_t r = Mbox_DecodeMelody(s_Slot);
  const u32 vl_Data = vl_Len - MBOX_MELODY_RECORD;
  const bool vl_IMelody = r.mode == KRE_MELODY_IMELODY;
  const u32 vl_Size = vl_IMelody ? r.size : 4;
  // A record that claims more data than was read is refused, as the object would otherwise reach
  // past the bytes of this slot.
  if (vl_Size > vl_Data) return false;
  Bnx_SoundObject(pp_Object, vl_IMelody ? u8{BNX_MEL_FORMAT_IMELODY} : u8{BNX_MEL_FORMAT_PREDEFINED}, vl_Size,
                  s_Slot + MBOX_MELODY_RECORD);
  return true;
}
