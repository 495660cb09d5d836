// The power chip's real-time clock kept beside the flash image between runs:
// its counter and the host time it was taken at, as one line of text.
#pragma once

#include <string>
#include <string_view>

#include "rtkgener.h"

namespace runner {

struct RtcKept {
  u32 counter = 0;    // the chip's seconds counter (seconds since 2007-01-01 00:00)
  s64 host_time = 0;  // the host's time (Unix seconds) when it was taken
};

// "rtc 1 COUNTER HOSTTIME\n"; false with the reason in `error` when it is not.
bool ParseRtcKept(std::string_view text, RtcKept* out, std::string* error);
std::string RtcKeptText(const RtcKept& kept);
// The counter at host time `now`: it ran on while the runner was stopped
// (never backwards when the host's clock went back).
u32 RtcCounterAt(const RtcKept& kept, s64 now);
// The host's local time `now` as the chip's counter (0 before 2007).
u32 RtcCounterOfHostTime(s64 now);

}  // namespace runner
