// The picture codec data kept for the MMS screens (apart, so that only its
// callers link the codecs).
#include "mmscut.h"
#include "mmsdal.h"

bool AniGifPlay = false;

void mms3_121ImageCodecDealloc(u16 vp_Type) {
  AniGifPlay = false;
  mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, vp_Type);
}
