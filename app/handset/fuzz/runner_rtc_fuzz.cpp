// The clock file the runner reads beside a flash image: a line that reads
// is written back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtckeep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  runner::RtcKept kept;
  std::string error;
  if (!runner::ParseRtcKept(text, &kept, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  runner::RtcKept again;
  if (!runner::ParseRtcKept(runner::RtcKeptText(kept), &again, &error) || again.counter != kept.counter ||
      again.host_time != kept.host_time)
    __builtin_trap();
  runner::RtcCounterAt(kept, 1767225600);
  return 0;
}
