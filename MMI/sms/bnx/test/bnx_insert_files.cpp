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
// Image slot vp_Slot holding a record (w x h, size, frames, duration,
// coding version) and data, listed at vp_Pos of the EMS picture or
// animation list and of the image list.
void PutImage(u8 vp_Slot, u8 vp_Pos, bool vp_Anim, u16 w, u16 h, u32 vp_Size, u8 vp_Frames, u16 vp_Duration,
              u8 vp_Version, const std::vector<u8>& rp_Data) {
  kreImage_t r = mbox_EmptyImage();
  r.width = w, r.height = h, r.size = vp_Size, r.nFrames = vp_Frames, r.duration = vp_Duration;
  r.bit_size = 1, r.version = vp_Version, r.flash_index = vp_Slot;
  UserImageList[vp_Slot] = r;
  std::vector<u8> f(MBOX_IMAGE_RECORD);
  Mbox_EncodeImage(r, f.data());
  f.insert(f.end(), rp_Data.begin(), rp_Data.end());
  g_Files[mbox_ImageSlotFile(vp_Slot)] = f;
  (vp_Anim ? EmsAnimationList : EmsPictureList)[vp_Pos] = vp_Slot;
  (vp_Anim ? NbEmsAnimation : NbEmsPicture) = static_cast<u8>(vp_Pos + 1);
  gv_DspImageList[vp_Pos] = vp_Slot;
  gv_NbImage = static_cast<u8>(vp_Pos + 1);
}
void DropFile(u8 vp_Slot) { g_Files.erase(mbox_ImageSlotFile(vp_Slot)); }
}  // namespace bnxinsert

s32 mbox_ReadFile(const char* pp_Path, u8* pp_Buf, u32 vp_Max, u32* pp_Len) {
  *pp_Len = 0;
  const auto it = bnxinsert::g_Files.find(pp_Path);
  if (it == bnxinsert::g_Files.end()) return GFL_ENOENT;
  *pp_Len = static_cast<u32>(std::min<size_t>(it->second.size(), vp_Max));
  std::memcpy(pp_Buf, it->second.data(), *pp_Len);
  return 0;
}
