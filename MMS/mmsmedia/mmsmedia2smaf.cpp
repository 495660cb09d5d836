// Sound formats and the start of MIDI and SMAF sounds (the melody driver
// calls this for the MMI's sound files, without the process).
#include <cstring>

#include "lk5menu.h"
#include "lk8screen.h"
#include "look.h"
#include "melody.h"
#include "mmsmedia0int.h"

u16 vl_SoundTransmitter;
u32 Sizeof_SMAP, Sizeof_MIDI;

namespace {
enum : u8 { SMAF_PRIORITY = 5 };
}  // namespace

bool mmsmedia3_StartsWith(const u8* pp_Data, u32 vp_Length, const char* pp_Text) {
  const size_t n = std::strlen(pp_Text);
  return pp_Data != nullptr && vp_Length >= n && std::memcmp(pp_Data, pp_Text, n) == 0;
}

// Starts a MIDI or SMAF sound; false when nothing was started.
bool mmsmedia3_StartSmaf(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi) {
  if (pp_Data == nullptr || vp_Size < 5) return false;
  vl_SoundTransmitter = vp_Sender;
  if (mmi_quiet_mode_onoff) return false;
  u8 vl_Mode;
  if (vp_Sender == PROCESS_MMI) {
    vl_Mode = vp_Midi ? 5 : 1;
  } else {
    vl_Mode = vp_Midi ? 4 : 0;
  }
  (vp_Midi ? Sizeof_MIDI : Sizeof_SMAP) = vp_Size;
  mmi_melody_level = mel_vol;
  hmel1_20SendStartMessageExt(0, mel_vol, SMAF_PRIORITY, 0, 0, vl_Mode, const_cast<u8*>(pp_Data));
  return true;
}

u16 mmsmedia3_CheckSoundFormat(const u8* pp_Data, u32 vp_Length) {
  if (pp_Data == nullptr) return MMSMEDIA_FORMAT_UNKNOWN;
  if (vp_Length > 4 && mmsmedia3_StartsWith(pp_Data, vp_Length, "MMMD")) return MMSMEDIA_FORMAT_SMAF;
  if (vp_Length > 4 && mmsmedia3_StartsWith(pp_Data, vp_Length, "MThd")) return MMSMEDIA_FORMAT_MIDI;
  if (vp_Length > 6 && mmsmedia3_StartsWith(pp_Data, vp_Length, "#!AMR\n")) return MMSMEDIA_FORMAT_AMR;
  if (vp_Length > 13 && mmsmedia3_StartsWith(pp_Data, vp_Length, "BEGIN:IMELODY")) return MMSMEDIA_FORMAT_IMELODY;
  return MMSMEDIA_FORMAT_UNKNOWN;
}

void mmsmedia3_PlaySmafMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi) {
  mmsmedia3_StartSmaf(vp_Sender, pp_Data, vp_Size, vp_Midi);
}
