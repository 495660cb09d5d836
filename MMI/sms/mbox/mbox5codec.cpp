// The media box's picture decoders over the engine's codec interface.
#include <algorithm>

#include "mbox.h"
#include "mmscodecs.h"

namespace {

// Puts the engine's per-format codec calls behind the three functions of one decoder table.
// Measure gives size and frame count, Decode scales one frame to the size asked for, and Release
// frees the state Decode keeps in the holder. The picture type picks the codec in each, so a
// holder must come back with the type it was decoded with.
bool Measure(const u8* p, u32 n, u8 t, u16* w, u16* h, u16* f) {
  V3_MSize s{0, 0};
  // Only the GIF call fills this in; the other formats stay at one frame.
  u16 vl_Frames = 1;
  const auto q = static_cast<Q7_E_OBJECT_TYPE>(t);
  V3_ESTATUS e;
  switch (t) {
    case MBOX_PIC_GIF: e = GIFImageGetParameters(p, q, &s, nullptr, &vl_Frames, nullptr, n); break;
    case MBOX_PIC_JPEG: e = JPEGImageGetParameters(p, q, &s, nullptr, nullptr, nullptr, n); break;
    case MBOX_PIC_PNG: e = PNGImageGetParameters(p, q, &s, nullptr, nullptr, nullptr, n); break;
    case MBOX_PIC_WBMP: e = WBMPImageGetParameters(p, q, &s, nullptr, nullptr, nullptr, n); break;
    case MBOX_PIC_BMP: e = BMPImageGetParameters(p, q, &s, nullptr, nullptr, nullptr, n); break;
    default: return false;
  }
  if (e != V3_ENoError || s.uWidth == 0 || s.uHeight == 0) return false;
  *w = s.uWidth, *h = s.uHeight, *f = std::max<u16>(vl_Frames, 1);
  return true;
}

const u8* Decode(const u8* p, u32 n, u8 t, u16 frame, u16 w, u16 h, void** holder, u16* delay) {
  // The engine's size and region take height before width.
  const V3_MSize s{h, w};
  const V3_MRegion r{{0, 0}, h, w};
  const auto q = static_cast<Q7_E_OBJECT_TYPE>(t);
  MUint d = 0;
  MByte* img = nullptr;
  V3_ESTATUS e;
  switch (t) {
    // Only GIF uses the requested frame number; the others ask for frame 1.
    case MBOX_PIC_GIF: e = GIFImageGet(p, q, &s, nullptr, &r, frame, 1, &d, nullptr, holder, n, &img); break;
    case MBOX_PIC_JPEG: e = JPEGImageGet(p, q, &s, nullptr, &r, 1, 1, &d, nullptr, holder, n, &img); break;
    case MBOX_PIC_PNG: e = PNGImageGet(p, q, &s, nullptr, &r, 1, 1, &d, nullptr, holder, n, &img); break;
    case MBOX_PIC_WBMP: e = WBMPImageGet(p, q, &s, nullptr, &r, 1, 1, &d, nullptr, holder, n, &img); break;
    default: return nullptr;
  }
  if (e != V3_ENoError || img == nullptr) return nullptr;
  // Longer delays are held at 65535 instead of wrapping.
  if (delay != nullptr) *delay = static_cast<u16>(std::min<MUint>(d, 0xFFFF));
  // The pixels start after the codec's header.
  return img + CODEC_HEADER_BYTES;
}

void Release(void** holder, u8 t) {
  const auto q = static_cast<Q7_E_OBJECT_TYPE>(t);
  switch (t) {
    case MBOX_PIC_GIF: GIFImageDeallocate(holder, q); break;
    case MBOX_PIC_JPEG: JPEGImageDeallocate(holder, q); break;
    case MBOX_PIC_PNG: PNGImageDeallocate(holder, q); break;
    case MBOX_PIC_WBMP: WBMPImageDeallocate(holder, q); break;
    case MBOX_PIC_BMP: BMPImageDeallocate(holder, q); break;
    default: break;
  }
}

}  // namespace

const t_MboxDecoder g_MboxCodecDecoder = {Measure, Decode, Release};
