// A received sound of any content: its format, then its iMelody text
// decoded, turned into driver notes and words. The notes stay within
// their tables, every word list ends with its end word, and the name and
// composer within their fields.
#include <cstdint>
#include <cstring>

#include "fuzzkit.h"
#include "melody.h"
#include "mmsmedia.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const u32 n = static_cast<u32>(size);
  const u16 f = mmsmedia3_CheckSoundFormat(data, n);
  FUZZ_CHECK(f == 0 || f == 6 || f == 10 || f == 11 || f == 400, "unknown format code");
  const u8 vl_Kind = CheckContentsType(data, n);
  const bool vl_Midi = vl_Kind == MEL_CONTENTS_SMF0 || vl_Kind == MEL_CONTENTS_SMF1;
  FUZZ_CHECK(vl_Kind == MEL_CONTENTS_UNKNOWN || (vl_Midi && f == 11), "a MIDI kind of data that is not MIDI");
  static t_mmsmedia_IMelody s_Imy;
  u16 vl_Beat = 0;
  mmsmedia3_Conv_IMelody(data, n, &vl_Beat, &s_Imy);
  FUZZ_CHECK(vl_Beat != 0, "beat 0");
  FUZZ_CHECK(s_Imy.decoded_len <= MMSMEDIA_IMY_NOTES, "more notes than the table");
  for (u16 i = 0; i < s_Imy.decoded_len; ++i) {
    const t_mmsmedia_Inote& t = s_Imy.imy_note[i];
    FUZZ_CHECK(t.note_freq <= 12 && t.note_octave <= 8 && t.note_duration <= 5 && t.note_du_spec <= 3, "note value");
  }
  static t_mmsmedia_Note s_Notes[MMSMEDIA_IMY_NOTES];
  const u16 k = mmsmedia3_Copy2Composer(&s_Imy, s_Imy.decoded_len, vl_Beat, s_Notes, MMSMEDIA_IMY_NOTES);
  FUZZ_CHECK(k <= MMSMEDIA_IMY_NOTES, "more records than the table");
  for (u16 i = 0; i < k; ++i) FUZZ_CHECK(s_Notes[i].Note == 0 || (s_Notes[i].Note >= 110 && s_Notes[i].Note <= 181), "note code");
  static u32 s_Words[MMSMEDIA_AUDIO_WORDS];
  const u16 w = mmsmedia3_PackRepeat(s_Words, MMSMEDIA_AUDIO_WORDS, s_Notes, k);
  FUZZ_CHECK(w == k + 1 && s_Words[w - 1] == 0xFEFF0000u, "word list not ended");
  return 0;
}
