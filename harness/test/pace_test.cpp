// Real time: the virtual clock never runs ahead of the wall clock. Checked
// one way only, so a slow machine cannot fail it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"
#include "hostcpu.h"

namespace {

TEST(RealTime, VirtualTimeNeverRunsAheadOfTheWallClock) {
  harness::Options options;
  options.real_time = true;
  harness::Handset h(options);
  const auto start = std::chrono::steady_clock::now();
  auto wall_ns = [&] {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  };
  ASSERT_TRUE(h.PowerOn());
  EXPECT_LE(h.Now(), wall_ns());
  // Idle for a while, in steps as the runner goes.
  for (int i = 0; i < 4; ++i) {
    h.RunFor(50'000'000);
    EXPECT_LE(h.Now(), wall_ns()) << "step " << i;
  }
  EXPECT_GT(h.Now(), 0u);
}

// A run for a duration of an idle handset ends at that virtual time, not
// at the last event before it, so the runner's --seconds stops where it was
// asked.
TEST(RunFor, EndsExactlyAtItsDeadline) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(2'000'000'000);  // the start's own work done
  for (u64 step : {1ull, 999ull, 123'456'789ull}) {
    const u64 before = h.Now();
    h.RunFor(step);
    EXPECT_EQ(h.Now(), before + step);
  }
}

// Input posted from another thread while the idle handset waits in real
// time (as a network's frames or a PC's line arrive) is taken, and the wait
// goes on to its deadline.
TEST(RealTime, PostedInputDoesNotEndAWaitEarly) {
  harness::Options options;
  options.real_time = true;
  harness::Handset h(options);
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(1'000'000'000);  // the clock catches up with the wall clock after the start
  std::atomic<bool> stop{false};
  // Static: input posted after the wait may run in a later test.
  static std::atomic<u32> taken{0};
  taken = 0;
  std::thread poster([&] {
    while (!stop) {
      hostcpu_Post([](void*) { taken.fetch_add(1); }, nullptr);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const u64 before = h.Now();
  const bool met = h.RunUntil([] { return false; }, 60'000'000);
  EXPECT_FALSE(met);
  EXPECT_GE(h.Now(), before + 60'000'000);
  // On a loaded machine the clock can lag the wall clock through the whole
  // wait, which then never idles: the input is taken at a later wait.
  h.RunUntil([] { return taken.load() > 0; }, 5'000'000'000);
  stop = true;
  poster.join();
  EXPECT_GT(taken.load(), 0u);
}

}  // namespace
