// Microphone files as a test hands them to the audio loop: a file that
// loads plays through a closed loop for as long as it lasts.
#include <cstddef>
#include <cstdint>

#include "hostcpu.h"
#include "hostdsp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hostcpu_Reset();
  hostdsp_Reset();
  if (!hostdsp_TakeMicWav(data, size)) return 0;
  const u16 on[] = {0x4105, 0x01A7, 0xB43F, 16, 0xFFF6, 0x2101};
  hostdsp_TakeCommands(on, 6);
  hostcpu_IdleUntil(hostcpu_Now() + (size / 2 + 8) * 125'000ull);
  const u16 off[] = {0x4104, 0x02A7, 0xB43F, 4, 0x2101};
  hostdsp_TakeCommands(off, 5);
  if (hostdsp_LoopAudio().size() > size / 2 + 8) __builtin_trap();
  return 0;
}
