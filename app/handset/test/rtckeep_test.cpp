// The real-time clock kept between runs: its line read back, refused when
// damaged, run on over the time the runner was stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "rtckeep.h"

namespace {

using runner::RtcKept;

// A kept line holds a version, the counter and the host's time; each bad row breaks one of these.
TEST(RtcKept, LineReadBackAndBadLinesRefused) {
  RtcKept k;
  std::string error;
  // The counter is the largest a u32 holds, so a round trip through a narrower or signed number
  // would lose it.
  ASSERT_TRUE(runner::ParseRtcKept(runner::RtcKeptText({4294967295u, 1767225600}), &k, &error)) << error;
  EXPECT_EQ(k.counter, 4294967295u);
  EXPECT_EQ(k.host_time, 1767225600);
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"", "not a clock file"},
      {"clock 1 2 3\n", "not a clock file"},
      {"rtc 2 5 6\n", "another version"},
      {"rtc 1 5 6", "cut short"},
      {"rtc 1 5\n", "not two numbers"},
      {"rtc 1 4294967296 6\n", "not two numbers"},
      {"rtc 1 -5 6\n", "not two numbers"},
      {"rtc 1 5 6 7\n", "not two numbers"},
      {"rtc 1 5 x\n", "not two numbers"},
      {"rtc 1 5 99999999999999\n", "not two numbers"},
  };
  for (const auto& c : bad) {
    // Cleared so that a message left by the row before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(runner::ParseRtcKept(c.text, &k, &error)) << c.text;
    // rfind from position 0 tests that the message starts with the text; more may follow.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
  }
}

TEST(RtcKept, RunsOnWhileStoppedAndStartsFromTheHostsLocalTime) {
  const RtcKept k{1000, 50000};
  EXPECT_EQ(runner::RtcCounterAt(k, 50000 + 3600), 4600u);
  EXPECT_EQ(runner::RtcCounterAt(k, 40000), 1000u) << "the host's clock went back";
  // 4294967000 + 1000 does not fit 32 bits: the counter stops at its largest value instead of
  // wrapping.
  EXPECT_EQ(runner::RtcCounterAt({4294967000u, 0}, 1000), 4294967295u);
  const char* tz = std::getenv("TZ");
  // Copied now, as the setenv calls below may change what getenv points to.
  const std::string saved = tz ? tz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  // 1167609600 is 1 January 2007, 00:00 UTC, where the counter stands at 0.
  EXPECT_EQ(runner::RtcCounterOfHostTime(1167609600 + 86400), 86400u);
  setenv("TZ", "CET-1", 1);
  tzset();
  // CET-1 is an hour ahead of UTC, so the same instant reads 3600 more.
  EXPECT_EQ(runner::RtcCounterOfHostTime(1167609600 + 86400), 86400u + 3600u);
  EXPECT_EQ(runner::RtcCounterOfHostTime(0), 0u);
  if (tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
