// Pictures: measuring, decoding with scaling and releasing a 320 x 240
// picture of each decoded type at 128 x 96; and libjpeg alone decoding the
// progressive picture at 1/2 (what djpeg -scale 1/2 does, without its files).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <vector>

#include "mmscodecs.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"
#include "pictools.h"

namespace {

using GetFn = V3_ESTATUS (*)(CODEC_DRAW_ARGS, MByte**);
using FreeFn = V3_ESTATUS (*)(M_CODEC_INFO*, Q7_E_OBJECT_TYPE);
using MeasureFn = V3_ESTATUS (*)(CODEC_MEASURE_ARGS);

// Times the picture decoders on one generated pattern. Each format's benchmark encodes the pattern
// once, then hands the bytes and that format's measure, decode and release functions to a common
// routine, which starts the engine and loops over the three calls. The libjpeg benchmark needs no
// engine and drives the library directly, as a yardstick for the progressive decoder.
bool Start(benchmark::State& state) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine start");
    return false;
  }
  return true;
}

void Run(benchmark::State& state, const std::vector<u8>& aPicture, Q7_E_OBJECT_TYPE aType, MeasureFn aMeasure,
         GetFn aGet, FreeFn aFree) {
  if (!Start(state)) return;
  // Height comes first: 96 rows of 128 pixels, so 320 x 240 shrinks by 2.5 in both directions.
  const V3_MSize scaled = {96, 128};
  const V3_MRegion dest = {{0, 0}, 0, 0};
  for (auto _ : state) {
    V3_MSize size{};
    if (aMeasure(aPicture.data(), aType, &size, nullptr, nullptr, nullptr, MDword(aPicture.size())) != V3_ENoError) {
      state.SkipWithError("measure");
      break;
    }
    // Both start as null in every pass, so no decoder state is carried over from the previous
    // picture.
    M_CODEC_INFO info = nullptr;
    MByte* image = nullptr;
    if (aGet(aPicture.data(), aType, &scaled, nullptr, &dest, 1, 0, nullptr, nullptr, &info,
             MDword(aPicture.size()), &image) != V3_ENoError) {
      state.SkipWithError("decode");
      break;
    }
    benchmark::DoNotOptimize(image[16]);
    // Release goes through the info handle, not the image pointer, and is part of the time
    // measured.
    aFree(&info, aType);
  }
  state.SetLabel(std::to_string(aPicture.size()) + " bytes");
}

// Generated on the first call and then shared, so all formats encode the same pixels.
const pictools::Image& Picture() {
  static const pictools::Image img = pictools::Pattern(320, 240, 3);
  return img;
}

void BM_BaselineJpeg(benchmark::State& state) {
  Run(state, pictools::EncodeJpeg(Picture(), false), EMtMimeJpeg, JPEGImageGetParameters, JPEGImageGet,
      JPEGImageDeallocate);
}
// Measuring and releasing are the same as for baseline; only the decode function differs.
void BM_ProgressiveJpeg(benchmark::State& state) {
  Run(state, pictools::EncodeJpeg(Picture(), true), EMtMimeJpeg, JPEGImageGetParameters, JPEGPImageGet,
      JPEGImageDeallocate);
}
void BM_Gif(benchmark::State& state) {
  Run(state, pictools::EncodeGif({Picture()}, 0), EMtMimeGif, GIFImageGetParameters, GIFImageGet,
      GIFImageDeallocate);
}
void BM_Wbmp(benchmark::State& state) {
  Run(state, pictools::EncodeWbmp(Picture()), EMtMimeWbmp, WBMPImageGetParameters, WBMPImageGet,
      WBMPImageDeallocate);
}
void BM_Png(benchmark::State& state) {
  Run(state, pictools::EncodePng(Picture(), false), EMtMimePng, PNGImageGetParameters, PNGImageGet,
      PNGImageDeallocate);
}
void BM_PngInterlaced(benchmark::State& state) {
  Run(state, pictools::EncodePng(Picture(), true), EMtMimePng, PNGImageGetParameters, PNGImageGet,
      PNGImageDeallocate);
}

// libjpeg at 1/2 into a row buffer: djpeg -scale 1/2's decoding work.
void BM_LibjpegHalfProgressive(benchmark::State& state) {
  const std::vector<u8> jpg = pictools::EncodeJpeg(Picture(), true);
  // One output row: 320 / 2 = 160 pixels of three bytes, 480 in all.
  std::vector<u8> line(160 * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    // The error handler has to be in place before the create call, which may already report
    // through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpg.data(), jpg.size());
    jpeg_read_header(&info, TRUE);
    // The scale must be set after the header is read, which resets it to defaults, and before the
    // start call, which fixes the output size.
    info.scale_num = 1;
    info.scale_denom = 2;
    jpeg_start_decompress(&info);
    // Every scanline overwrites the same row, so no whole picture is kept.
    JSAMPROW r = line.data();
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, &r, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(line[0]);
  }
}

BENCHMARK(BM_BaselineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressiveJpeg)->Unit(benchmark::kMillisecond);
// Registered next to the progressive decoder so that the two results are listed together.
BENCHMARK(BM_LibjpegHalfProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wbmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngInterlaced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
