// The media box's side of the insertion test: melody list entries and slot
// files (the file reader replaced).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gfl.h"
#include "mboxint.h"

namespace bnxinsert {
std::map<std::string, std::vector<u8>> g_Files;
void SetMelody(u8 vp_Index, u8 vp_Slot) { UserMelodyList[vp_Index].flash_index = vp_Slot; }
void PutSlot(u8 vp_Slot, u8 vp_Mode, u32 vp_Size, const std::vector<u8>& rp_Data) {
  kreMelody_t r{};
  r.type = 1, r.mode = vp_Mode, r.size = vp_Size, r.flash_index = vp_Slot;
  std::vector<u8> f(MBOX_MELODY_RECORD);
  Mbox_EncodeMelody(r, f.data());
  f.insert(f.end(), rp_Data.begin(), rp_Data.end());
  g_Files[mbox_MelodySlotFile(vp_Slot)] = f;
}
}  // namespace bnxinsert

s32 mbox_ReadFile(const char* pp_Path, u8* pp_Buf, u32 vp_Max, u32* pp_Len) {
  *pp_Len = 0;
  const auto it = bnxinsert::g_Files.find(pp_Path);
  if (it == bnxinsert::g_Files.end()) return GFL_ENOENT;
  *pp_Len = static_cast<u32>(std::min<size_t>(it->second.size(), vp_Max));
  std::memcpy(pp_Buf, it->second.data(), *pp_Len);
  return 0;
}
