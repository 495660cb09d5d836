// Inside the decoder kit: decoder records, buffers and pixels.
#pragma once

#include "mmskit.h"

namespace hcd {

// A cleared decoder of the type from the codec allocator, or null.
KIT_DECODER* NewDecoder(KIT_TYPE aType);
// Gives apDec its buffer at aScaled (allocated once, header written);
// false when a buffer of another size is held or none can be had.
bool EnsureBuffer(KIT_DECODER* apDec, V3_MSize aScaled, bool* apNoMemory);

inline u16 Rgb565(u8 r, u8 g, u8 b) { return u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
inline void PutPixel(MByte* apBuf, u16 aWidth, u16 aX, u16 aY, u16 aColour) {
  MByte* p = apBuf + KIT_HEADER_BYTES + (u32(aY) * aWidth + aX) * 2;
  p[0] = u8(aColour);
  p[1] = u8(aColour >> 8);
}
// Source index of destination index aDst of aDstSize over aSrcSize.
inline u32 Near(u32 aDst, u32 aSrcSize, u32 aDstSize) { return u32(u64(aDst) * aSrcSize / aDstSize); }

}  // namespace hcd
