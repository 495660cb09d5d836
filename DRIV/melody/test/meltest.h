// What the DSP stand-in played, slot by slot, for the melody tests.
#pragma once

#include <algorithm>
#include <vector>

#include "hmel0int.h"
#include "hostdsp.h"

namespace meltest {

struct Slot {
  bool v_Note;  // a partial sounds
  u16 v_Units;  // of 20 ms; 0 ends the tone
  bool operator==(const Slot&) const = default;
};

// From the vp_First-th slot played; the end slot is {false, 0}.
inline std::vector<Slot> Played(size_t vp_First = 0) {
  std::vector<Slot> v;
  const auto& a = hostdsp_ToneSlots();
  for (size_t i = vp_First; i < a.size(); ++i) {
    const t_hostdsp_ToneSlot& s = a[i];
    const u16 vl_Units = s.a_Words[15] & 0x7FFF;
    v.push_back({vl_Units != 0 && (s.a_Words[6] != 0 || s.a_Words[10] != 0 || s.a_Words[14] != 0), vl_Units});
  }
  return v;
}

// The note (1..199) whose partials the slot holds; 0 when none matches.
inline u32 NoteOf(const t_hostdsp_ToneSlot& s) {
  for (u32 n = 0; n < HMEL_NB_NOTES; ++n) {
    const t_hmel_NotesAudioDescription& d = a_hmel_NotesAudioDescription[n];
    if (static_cast<u16>(d.v_hmel_CoefOfCosinus1) == s.a_Words[3] &&
        static_cast<u16>(d.v_hmel_CoefOfSinus1) == s.a_Words[4] &&
        static_cast<u16>(d.v_hmel_CoefOfCosinus2) == s.a_Words[7] &&
        static_cast<u16>(d.v_hmel_CoefOfSinus2) == s.a_Words[8]) {
      return n + 1;
    }
  }
  return 0;
}

// The first vp_Count slots a melody of notes, rests and endless repeats gives.
inline std::vector<Slot> Expand(const u32* pp_Words, size_t vp_Count) {
  std::vector<Slot> v;
  for (const u32* p = pp_Words; v.size() < vp_Count;) {
    const u32 w = *p;
    switch (w >> 24) {
      case HMEL_WORD_END: v.push_back({false, 0}); return v;
      case HMEL_WORD_REPEAT: p = pp_Words; continue;
      case HMEL_WORD_REST: v.push_back({false, static_cast<u16>(std::max<u32>(1, (w & 0xFFFF) / 20))}); break;
      default: v.push_back({true, static_cast<u16>(std::max<u32>(1, (w & 0xFFFF) / 20))}); break;
    }
    ++p;
  }
  return v;
}

}  // namespace meltest
