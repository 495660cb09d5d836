// Media-box files for tests that boot a handset: a file written whole and a
// 32 x 32 one-bit picture put in a slot, with the list file naming the slots
// written so far.
//
//   mboxpics::PutPicture(0, "frame");           // slot 0 starts a new list
//   mboxpics::PutPicture(1, "cross", true);
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "gfl.h"
#include "mbox.h"
#include "tfsapp.h"

namespace mboxpics {

inline void Write(const char* pp_Path, const u8* pp_Data, u32 vp_Len) {
  t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "w");
  ASSERT_NE(f, nullptr) << pp_Path << " errno " << gfl11_01Errno();
  gfl02_04Fwrite(pp_Data, 1, static_cast<s32>(vp_Len), f);
  gfl02_01Fclose(f);
}

// A frame and a diagonal, or a frame and a cross.
inline void PutPicture(u8 vp_Slot = 0, const char* pp_Name = "frame", bool vp_Cross = false) {
  static u8 list[MBOX_IMAGE_LIST_FILE];
  kreImage_t r{};
  r.x = 48, r.y = 49, r.width = 32, r.height = 32, r.size = 32 * 4, r.bit_size = 1, r.version = 1;
  r.duration = MBOX_STILL, r.nFrames = 1, r.flash_index = vp_Slot;
  std::strcpy(r.name, pp_Name);
  u8 file[MBOX_IMAGE_RECORD + 32 * 4 + 1] = {};
  Mbox_EncodeImage(r, file);
  u8* px = file + MBOX_IMAGE_RECORD;
  // Bands of eight rows, a byte per column, the band's top row in bit 0.
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y)
      if (x == 0 || x == 31 || y == 0 || y == 31 || x == y || (vp_Cross && x == 31 - y))
        px[(y / 8) * 32 + x] |= static_cast<u8>(1 << (y % 8));
  Write(TFS3FsFiles[FM_FN_USER_IMAGE_START + vp_Slot], file, sizeof file);
  if (vp_Slot == 0) {
    std::memset(list, 0xFF, sizeof list);
    for (int s = 0; s < MBOX_IMAGE_SLOTS; ++s) std::memcpy(list + s * 68 + 64, "****", 4);
  }
  std::memcpy(list + vp_Slot * 68, file, MBOX_IMAGE_RECORD);
  Write("/app/mms/emslist.dat", list, sizeof list);
}

}  // namespace mboxpics
