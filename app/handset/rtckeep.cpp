// The real-time clock kept between runs.
#include "rtckeep.h"

#include <charconv>
#include <ctime>

namespace runner {

namespace {

const s64 k_Epoch2007 = 1167609600;  // 2007-01-01 00:00 UTC in Unix seconds

// One decimal number and the blank or end after it.
bool Number(std::string_view& text, u64 limit, u64* value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *value);
  if (ec != std::errc() || p == text.data() || *value > limit) return false;
  text.remove_prefix(static_cast<size_t>(p - text.data()));
  if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParseRtcKept(std::string_view text, RtcKept* out, std::string* error) {
  if (text.substr(0, 6) != "rtc 1 ") {
    *error = text.substr(0, 4) == "rtc " ? "another version" : "not a clock file";
    return false;
  }
  text.remove_prefix(6);
  // The newline is written last, so its absence shows a text that was not written whole.
  if (text.empty() || text.back() != '\n') {
    *error = "cut short";
    return false;
  }
  text.remove_suffix(1);
  u64 counter = 0, host = 0;
  if (!Number(text, 0xFFFFFFFFu, &counter) || !Number(text, 1ull << 40, &host) || !text.empty()) {
    *error = "not two numbers (the counter, the host time)";
    return false;
  }
  // Set only once both numbers have passed; a refused text leaves out untouched.
  out->counter = static_cast<u32>(counter);
  out->host_time = static_cast<s64>(host);
  return true;
}

std::string RtcKeptText(const RtcKept& kept) {
  return "rtc 1 " + std::to_string(kept.counter) + " " + std::to_string(kept.host_time) + "\n";
}

// A counter of 100 kept at host time 1000 gives 160 at 1060. At 990 it stays 100, so a host clock
// set back never turns it back. The sum is made in 64 bits and stops at the 32-bit maximum.
u32 RtcCounterAt(const RtcKept& kept, s64 now) {
  const s64 off = now > kept.host_time ? now - kept.host_time : 0;
  const u64 counter = kept.counter + static_cast<u64>(off);
  return counter > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(counter);
}

// Counts local time, not UTC: 60 seconds after the epoch in a zone one hour ahead gives 3660.
// Earlier times give 0.
u32 RtcCounterOfHostTime(s64 now) {
  const time_t t = static_cast<time_t>(now);
  struct tm local {};
  localtime_r(&t, &local);
  const s64 seconds = now + local.tm_gmtoff - k_Epoch2007;
  return seconds <= 0 ? 0 : seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(seconds);
}

}  // namespace runner
