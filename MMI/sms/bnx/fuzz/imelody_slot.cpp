// The media box's side of the iMelody target: a melody, picture or
// animation slot file made of the input, read through the media box's
// reader.
#include <algorithm>
#include <cstring>

#include "gfl.h"
#include "bnx.h"
#include "mboxint.h"

namespace {
const u8* g_Data;
size_t g_Size;
}  // namespace

void imelody_fuzz_SetSlot(const u8* pp_Data, size_t vp_Size) {
  g_Data = pp_Data, g_Size = vp_Size;
  UserMelodyList[0].flash_index = 0;
  // Image slot 0 as the EMS picture, the EMS animation and the image list's
  // first entry.
  UserImageList[0].flash_index = 0;
  EmsPictureList[0] = EmsAnimationList[0] = gv_DspImageList[0] = 0;
  NbEmsPicture = NbEmsAnimation = gv_NbImage = 1;
  gv_BnxEmsPosition = 0;
  gv_ImageListIndex = 0;
}

s32 mbox_ReadFile(const char*, u8* pp_Buf, u32 vp_Max, u32* pp_Len) {
  *pp_Len = static_cast<u32>(std::min<size_t>(g_Size, vp_Max));
  if (*pp_Len != 0) std::memcpy(pp_Buf, g_Data, *pp_Len);
  return 0;
}
