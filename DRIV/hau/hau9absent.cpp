// Weak placeholders of the services listed in hau9absent.h.
#include "hau9absent.h"

#include <cstring>

namespace {
enum : u16 { BLOCK_SETTINGS = 0x0F01, BLOCK_HANDSFREE = 0x0F07 };
enum : u32 { BLOCK_BYTES = 8 };
// First words big-endian: call volume 4 (bits 4..2), hands-free volume 5 (bits 15..8).
u8 g_Settings[BLOCK_BYTES] = {0, 0, 0, 4 << 2};
u8 g_Handsfree[BLOCK_BYTES] = {0, 0, 5, 0};

u8* Block(u16 vp_Name) {
  if (vp_Name == BLOCK_SETTINGS) return g_Settings;
  if (vp_Name == BLOCK_HANDSFREE) return g_Handsfree;
  return nullptr;
}
}  // namespace

__attribute__((weak)) u8* hfd2_30ReadBlockNameInRamImage(u16 vp_BlockName) { return Block(vp_BlockName); }

__attribute__((weak)) u8* hfd2_31SaveBlockNameInRamImage(u16 vp_BlockName, const u8* pp_Data) {
  u8* p = Block(vp_BlockName);
  if (p != nullptr && p != pp_Data) memmove(p, pp_Data, BLOCK_BYTES);
  return p;
}

__attribute__((weak)) u8 smafplaying2;
__attribute__((weak)) u8 Flip_On_Off_Flag = 1;
