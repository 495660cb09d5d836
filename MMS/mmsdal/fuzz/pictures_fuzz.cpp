// Pictures of a received message through the device layer: the input, in a
// buffer of its own size, is measured (sizes and the GIF trailer), rendered
// onto the screen and converted for each screen kind, as every picture
// type, and through the MMI's conversion. Nothing may stay in the codec
// allocator and the holders end empty.
#include <vector>

#include "fuzzkit.h"
#include "mms.h"
#include "mmscodecs.h"
#include "mmscut.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "rtkpool.h"

namespace {
alignas(16) u8 g_Area[1 << 20];
u8 g_Out[MMS_CONVERT_BUFFER];
const Q7_E_OBJECT_TYPE kTypes[] = {EMtMimeJpeg, EMtMimeGif, EMtMimeWbmp, EMtMimePng, EMtMimeBmp, EMtPlaceHolder};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  gv_MmsMsgStatus = 0x02;
  const std::vector<u8> picture(data, data + size);
  const MDword n = static_cast<MDword>(picture.size());
  for (Q7_E_OBJECT_TYPE t : kTypes) {
    V3_MSize s{};
    DeviceImageGetParameters(picture.data(), t, &s, nullptr, nullptr, nullptr, n);
    V3_MSize scaled{};
    if (DeviceImageGetScaledSize(picture.data(), t, {90, 128}, &scaled, n) == V3_ENoError) {
      void* codec = nullptr;
      MUint duration = 0;
      V3_MRegion rendered{};
      const V3_MRegion dest{{0, 21}, scaled.uHeight, scaled.uWidth};
      if (DeviceImageRender(picture.data(), t, &scaled, nullptr, &dest, 1, MTrue, &duration, &rendered, &codec, n) ==
          V3_ECodecInComplete)
        DeviceImageRender(picture.data(), t, &scaled, nullptr, &dest, 1, MFalse, &duration, &rendered, &codec, n);
      DeviceImageDeallocate(&codec, t);
      FUZZ_CHECK(codec == nullptr, "a rendered picture's codec data released");
    }
    for (u8 kind = 0; kind <= MMS_CONVERT_TO_PREVIEW_WITH_SCROLLBAR; kind += 3) {
      u16 w = 0, h = 0, d = 0;
      if (mmsdal1_25ImageConvertUseSoftwareDecoder(picture.data(), g_Out, 1, t, n, &w, &h, &d, kind) == 0)
        FUZZ_CHECK(2u * w * h <= MMS_CONVERT_BUFFER, "a converted picture within its buffer");
      mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, t);
      FUZZ_CHECK(gp_ImageCodecInfo == nullptr, "a converted picture's codec data released");
    }
    // The MMI's conversion, frame 2 as the animation asks, released by itself.
    u16 w = 0, h = 0, d = 0;
    if (mmsdal1_17ConvertImageToLcd(picture.data(), g_Out, 2, u8(t), n, &w, &h, &d, MMI_CONVERT_TO_WALLPAPER, 1) != 0)
      FUZZ_CHECK(w == MMS_ERROR_PICTURE_SIDE && h == MMS_ERROR_PICTURE_SIDE, "a failure shows the error picture");
    FUZZ_CHECK(2u * w * h <= MMS_CONVERT_BUFFER, "a converted picture within its buffer");
    FUZZ_CHECK(gp_ImageCodecInfo == nullptr, "the MMI's conversion released its codec data");
    // The MMS screens' conversion: a kept animation is a whole copy.
    s32 e = 0;
    ConvertImageToBMP(picture.data(), n, u8(t), &w, &h, &e);
    FUZZ_CHECK(2u * w * h <= MMS_CONVERT_BUFFER, "a screen picture within its buffer");
    if (AniGifPlay) {
      FUZZ_CHECK(gv_MmsAnimatedGif.v_ObjSize == n && gv_MmsAnimatedGif.p_GifImageData[n] == 0, "the copy whole");
      mms3_121ImageCodecDealloc(EMtMimeGif);
      RtkReleaseMemory(gv_MmsAnimatedGif.p_GifImageData);
      gv_MmsAnimatedGif = {};
    }
    FUZZ_CHECK(gp_ImageCodecInfo == nullptr, "the screens' conversion released its codec data");
  }
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "nothing left in the codec allocator");
  gv_MmsMsgStatus = 0;
  return 0;
}
