// Any bytes as iMelody text: parsed, durations, both word forms and back;
// every count within its list. The same bytes as a media-box melody slot
// file taken for insertion: the object stays inside what was read; and as
// a picture or animation slot file: an object taken has a size its data
// holds.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bnxdev.h"
#include "bnxmel.h"

void imelody_fuzz_SetSlot(const u8* pp_Data, size_t vp_Size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8 beat = 0;
  const IMelody_Type* d = Conv_IMelody(data, static_cast<u32>(size), &beat);
  if (d->decoded_len > IMY_MAX_NOTES || beat == 0) std::abort();
  for (u16 i = 0; i < d->decoded_len; ++i) {
    const Inote& n = d->imy_note[i];
    if (n.note_freq > 12 || n.note_octave > 8 || n.note_duration > 5 || n.note_du_spec > 3) std::abort();
  }
  u16 count = 0;
  const Melody_t* m = Copy2Composer(d, d->decoded_len, beat, &count);
  if (count > IMY_MAX_NOTES) std::abort();
  for (u16 i = 0; i < count; ++i)
    if (m[i].Note != 0 && (m[i].Note < 110 || m[i].Note > 181)) std::abort();
  u32 words[IMY_PLAYER_WORDS];
  const u16 plain = convert_note_format(words, IMY_PLAYER_WORDS, m, count);
  if (plain == 0 || plain > IMY_PLAYER_WORDS || words[plain - 1] != 0xFF000000u) std::abort();
  Melody_t back[IMY_PLAYER_WORDS];
  if (convert_note2melody_t(words, plain, back, IMY_PLAYER_WORDS) != plain - 1) std::abort();
  const u16 rep = convert_note_format_repeat(words, IMY_PLAYER_WORDS, m, count);
  if (rep != plain || words[rep - 1] != 0xFEFF0000u) std::abort();

  imelody_fuzz_SetSlot(data, size);
  MEDIAOBJECT o{};
  if (Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, 0, &o)) {
    const size_t read = std::min<size_t>(size, BNX_MELODY_SLOT_MAX);
    if (read < 56 || o.u.sound.iMelodyLength > read - 56) std::abort();
    if (std::memcmp(o.u.sound.iMelodyData, data + 56, o.u.sound.iMelodyLength) != 0) std::abort();
  }
  for (u8 source : {1, 2}) {
    MEDIAOBJECT p{};
    if (Bnx_MakeInsertPictureObj(&p, source) &&
        (p.u.picture.HSizePixels == 0 || u32{p.u.picture.HSizePixels} * p.u.picture.VSizePixels > 8 * BNX_INSERT_DATA_MAX))
      std::abort();
    if (Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 0, &p, source) &&
        (p.u.anim.frames != 4 || 4ull * p.u.anim.HSizePixels * p.u.anim.VSizePixels > 8ull * BNX_INSERT_DATA_MAX))
      std::abort();
  }
  return 0;
}
