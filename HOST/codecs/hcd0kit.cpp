// Decoder records and decoded image buffers of the kit.
#include <cstring>

#include "hcd0int.h"
#include "mmsglobals.h"

namespace hcd {

// Clearing the record leaves pBuffer null and the frame count at zero, which is the state
// EnsureBuffer and the decode functions read as nothing decoded yet.
KIT_DECODER* NewDecoder(KIT_TYPE aType) {
  auto* d = static_cast<KIT_DECODER*>(MMS_Codec_Allocate(sizeof(KIT_DECODER)));
  if (d == nullptr) return nullptr;
  std::memset(d, 0, sizeof *d);
  d->type = aType;
  return d;
}

bool EnsureBuffer(KIT_DECODER* apDec, V3_MSize aScaled, bool* apNoMemory) {
  *apNoMemory = false;
  if (aScaled.uWidth == 0 || aScaled.uHeight == 0) return false;
  // The first decode fixes the size for the life of the decoder. A later call at another size
  // returns false with *apNoMemory still false, which lets callers tell a refused size from a
  // failed allocation.
  if (apDec->pBuffer != nullptr)
    return apDec->scaled.uWidth == aScaled.uWidth && apDec->scaled.uHeight == aScaled.uHeight;
  const u32 rowBytes = u32(aScaled.uWidth) * 2;
  // The header stores the row length in two bytes, so the widest buffer is 32767 pixels (65534
  // bytes).
  if (rowBytes > 0xFFFF) return false;
  const u32 bytes = KIT_HEADER_BYTES + rowBytes * aScaled.uHeight;
  auto* b = static_cast<MByte*>(MMS_Codec_Allocate(bytes));
  if (b == nullptr) {
    *apNoMemory = true;
    return false;
  }
  std::memset(b, 0, bytes);
  b[0] = 'C';
  b[1] = 'F';
  b[2] = 16;
  b[3] = 1;
  b[4] = u8(rowBytes >> 8);
  b[5] = u8(rowBytes);
  b[6] = u8(aScaled.uWidth >> 8);
  b[7] = u8(aScaled.uWidth);
  b[8] = u8(aScaled.uHeight >> 8);
  b[9] = u8(aScaled.uHeight);
  apDec->pBuffer = b;
  apDec->scaled = aScaled;
  return true;
}

}  // namespace hcd

void KIT_Release(KIT_DECODER** appDec) {
  if (appDec == nullptr || *appDec == nullptr) return;
  MMS_Codec_Deallocate((*appDec)->pBuffer);
  MMS_Codec_Deallocate(*appDec);
  *appDec = nullptr;
}
