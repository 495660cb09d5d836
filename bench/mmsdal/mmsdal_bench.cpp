// A 320 x 240 JPEG shown as the engine shows it: measured, scaled to the
// screen's width, decoded and drawn into the frame buffer, released; and
// Pillow decoding and scaling the same file (the best of five runs) as a
// counter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mms.h"
#include "mmscodecs.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "pictools.h"

namespace {

const std::vector<u8>& Picture() {
  static const std::vector<u8> s = pictools::EncodeJpeg(pictools::Pattern(320, 240, 5), false);
  return s;
}

void BM_Jpeg320x240DecodedAndDrawn(benchmark::State& state) {
  if (!MMS_MemMgr_Initialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE)) {
    state.SkipWithError("engine heap");
    return;
  }
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  gv_MmsMsgStatus = 0x02;
  const std::vector<u8>& jpg = Picture();
  const V3_MRegion dest{{0, 21}, 90, 128};
  for (auto _ : state) {
    V3_MSize scaled{};
    void* codec = nullptr;
    MUint duration = 0;
    V3_MRegion rendered{};
    if (DeviceImageGetScaledSize(jpg.data(), EMtMimeJpeg, {90, 128}, &scaled, MDword(jpg.size())) != V3_ENoError ||
        DeviceImageRender(jpg.data(), EMtMimeJpeg, &scaled, nullptr, &dest, 1, MTrue, &duration, &rendered, &codec,
                          MDword(jpg.size())) != V3_ENoError) {
      state.SkipWithError("render");
      break;
    }
    DeviceImageDeallocate(&codec, EMtMimeJpeg);
  }
  gv_MmsMsgStatus = 0;
}
BENCHMARK(BM_Jpeg320x240DecodedAndDrawn)->Unit(benchmark::kMillisecond);

void BM_PillowDecodesTheSameJpeg(benchmark::State& state) {
  const std::string path = "/tmp/mmsdal_bench_" + std::to_string(getpid()) + ".jpg";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    state.SkipWithError("temporary file");
    return;
  }
  std::fwrite(Picture().data(), 1, Picture().size(), out);
  std::fclose(out);
  const std::string kScript =
      "import sys, timeit; from PIL import Image; p = sys.argv[1]; "
      "f = lambda: Image.open(p).convert(\"RGB\").resize((128, 96), Image.NEAREST); "
      "print(min(timeit.repeat(f, number=20, repeat=5)) / 20 * 1e3)";
  double vl_Ms = 0;
  for (auto _ : state) {
    // The first python3 on the path, else the system's (where Pillow is packaged).
    const std::string run = "-c '" + kScript + "' " + path + " 2>/dev/null";
    FILE* f = popen(("python3 " + run + " || /usr/bin/python3 " + run).c_str(), "r");
    if (f == nullptr || std::fscanf(f, "%lf", &vl_Ms) != 1) state.SkipWithError("python3 with Pillow");
    if (f != nullptr) pclose(f);
  }
  unlink(path.c_str());
  state.counters["pillow_ms"] = vl_Ms;
}
BENCHMARK(BM_PillowDecodesTheSameJpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
