// Pictures from the network: the input, in a buffer of its own size so that
// a read past it is caught, goes through every type's measuring, decoding
// at a fixed size, drawing and releasing. Nothing may stay allocated in the
// codec allocator and every holder ends empty.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmscodecs.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

// Runs one input through every row of kKinds, whatever type the bytes really are. Each row is
// measured, decoded at 24 x 32, drawn and released where it has that step, with vl_Info carrying
// the decoded picture from one step to the next. The memory manager is set up in g_Area on each
// run, and its free total before the loop is the yardstick for the leak check at the end.
alignas(16) u8 g_Area[1 << 20];

using GetFn = V3_ESTATUS (*)(CODEC_DRAW_ARGS, MByte**);
using RenderFn = V3_ESTATUS (*)(CODEC_DRAW_ARGS);
using FreeFn = V3_ESTATUS (*)(M_CODEC_INFO*, Q7_E_OBJECT_TYPE);
using MeasureFn = V3_ESTATUS (*)(CODEC_MEASURE_ARGS);

// A null get or render makes the loop skip that step.
struct Kind {
  Q7_E_OBJECT_TYPE type;
  MeasureFn measure;
  GetFn get;
  RenderFn render;
  FreeFn release;
};
// JPEG has two rows, one for each decoder, which share measuring and release.
const Kind kKinds[] = {
    {EMtMimeJpeg, JPEGImageGetParameters, JPEGImageGet, JPEGImageRender, JPEGImageDeallocate},
    {EMtMimeJpeg, JPEGImageGetParameters, JPEGPImageGet, nullptr, JPEGImageDeallocate},
    {EMtMimeGif, GIFImageGetParameters, GIFImageGet, GIFImageRender, GIFImageDeallocate},
    {EMtMimeWbmp, WBMPImageGetParameters, WBMPImageGet, WBMPImageRender, WBMPImageDeallocate},
    {EMtMimePng, PNGImageGetParameters, PNGImageGet, PNGImageRender, PNGImageDeallocate},
    {EMtMimeBmp, BMPImageGetParameters, nullptr, nullptr, BMPImageDeallocate},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  const std::vector<u8> picture(data, data + size);
  const MByte* p = picture.empty() ? nullptr : picture.data();
  const MDword n = static_cast<MDword>(picture.size());
  const V3_MSize vl_Scaled = {24, 32};
  const V3_MRegion vl_Dest = {{0, 0}, 0, 0};
  for (const Kind& k : kKinds) {
    V3_MSize vl_Size{};
    u16 vl_Disposal = 0, vl_Frames = 0, vl_Repeat = 0;
    // The status is ignored because refusing the input is a valid outcome; the checks start with
    // decoding.
    k.measure(p, k.type, &vl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, n);
    if (k.type == EMtMimeJpeg) {
      vl_Frames = 2;  // the thumbnail
      k.measure(p, k.type, &vl_Size, nullptr, &vl_Frames, nullptr, n);
    }
    M_CODEC_INFO vl_Info = nullptr;
    if (k.get != nullptr) {
      MByte* pl_Image = nullptr;
      MUint vl_Duration = 0;
      V3_MRegion vl_Rendered{};
      if (k.get(p, k.type, &vl_Scaled, nullptr, &vl_Dest, 1, 0, &vl_Duration, &vl_Rendered, &vl_Info, n,
                &pl_Image) == V3_ENoError) {
        FUZZ_CHECK(pl_Image != nullptr && vl_Info != nullptr, "decoded without a buffer or holder");
        FUZZ_CHECK(std::memcmp(pl_Image, "CF", 2) == 0, "buffer without its signature");
        FUZZ_CHECK((pl_Image[6] << 8 | pl_Image[7]) == 32 && (pl_Image[8] << 8 | pl_Image[9]) == 24,
                   "buffer of another size");
      } else if (k.get != JPEGPImageGet) {
        // JPEGPImageGet is exempt because it keeps a partly decoded picture, and with it the
        // marker, after a failure.
        FUZZ_CHECK(vl_Info == nullptr, "a failed decoding left a context");
      }
    }
    if (k.render != nullptr) {
      // Start 1 comes before 0 because GIF decodes on the first call and draws on the second. The
      // holder from the decoding above is passed on.
      for (MBool vl_Start : {MBool(1), MBool(0)})
        k.render(p, k.type, &vl_Scaled, nullptr, &vl_Dest, 2, vl_Start, nullptr, nullptr, &vl_Info, n);
    }
    FUZZ_CHECK(k.release(&vl_Info, k.type) == V3_ENoError, "release refused");
    FUZZ_CHECK(vl_Info == nullptr, "release left the holder");
    // A picture left here would make the next JPEGPImageGet with an empty holder answer
    // V3_ENotSupported, so later inputs would no longer reach that decoder.
    FUZZ_CHECK(pImage == nullptr, "progressive picture left");
  }
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "codec memory left allocated");
  return 0;
}
