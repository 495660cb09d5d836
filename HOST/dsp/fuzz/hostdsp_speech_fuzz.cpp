// Speech frames from the air: any run of downlink datagrams (a length byte
// and its bytes) on a full-rate speech channel, each followed by the
// traffic block that takes what waits and plays one frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzkit.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdsp9int.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::Input in(data, size);
  VirtualUm um;
  um.Configure({{871, 63, -60}});
  hostdsp9_SpeechStop();
  hostdsp_SpeechClear();
  hostdsp_KeepEarpiece(true);
  hostdsp9_SpeechStart(static_cast<u8>(in.Byte() & 1 ? 0 : 2));
  u32 vl_Blocks = 0, vl_Frames = 0;
  while (in.Left() > 0) {
    const std::vector<u8> d = in.Chunk();
    um.Take(d.data(), d.size());
    t_air_Speech f;
    for (u8 tn = 0; tn < 8; ++tn)
      while (um.TakeSpeech(871, tn * s64{AIR_QB_SLOT}, &f)) {
        FUZZ_CHECK(f.v_Tn == tn && f.v_Fn < AIR_HYPERFRAME, "a frame of another timeslot");
        ++vl_Frames;
        hostdsp_TakeSpeechFrame(f.v_Length ? f.a_Data[0] : u8{HOSTDSP_VOICE_FR}, f.a_Data + 1,
                                f.v_Length ? f.v_Length - 1 : 0, f.v_Fn);
      }
    hostdsp9_SpeechBlock();
    ++vl_Blocks;
  }
  u32 vl_Counted = 0;
  for (u8 w = 0; w < HOSTDSP_SPEECH_DROPS; ++w)
    if (w != HOSTDSP_SPEECH_LATE) vl_Counted += hostdsp_SpeechDropped(static_cast<t_hostdsp_SpeechDrop>(w));
  FUZZ_CHECK(hostdsp_SpeechFramesPlayed() + vl_Counted <= vl_Frames, "a frame played that never came");
  FUZZ_CHECK(hostdsp_EarpieceAudio().size() == vl_Blocks * size_t{HOSTDSP_SPEECH_SAMPLES},
             "the earpiece out of step with the blocks");
  hostdsp9_SpeechStop();
  return 0;
}
