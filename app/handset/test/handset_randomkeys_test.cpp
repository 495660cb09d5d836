// A seeded random hour of keys into the booted handset on the default cell
// (randomkeys.h): every ten virtual minutes the keys are checked alive, and
// no blocking report, watchdog reset or unasked stop comes on the way. The
// seed is HANDSET_RANDOMKEYS_SEED (default 184), the length in minutes
// HANDSET_RANDOMKEYS_MINUTES (default 60).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "randomkeys.h"

namespace {

u32 EnvOr(const char* name, u32 fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? static_cast<u32>(std::strtoul(v, nullptr, 10)) : fallback;
}

// Ten minutes of script bytes: gaps mostly up to 16 s, one in sixteen a
// pause of 30 s to 8 min (the light goes off).
std::vector<u8> TenMinutes(u32* pp_Seed) {
  std::vector<u8> v;
  u64 total = 0;
  const auto Next = [pp_Seed] {
    *pp_Seed = *pp_Seed * 1103515245u + 12345u;
    return static_cast<u8>(*pp_Seed >> 16);
  };
  while (total < 600 * randomkeys::kS) {
    const u8 key = Next();
    u8 timing = Next();
    timing = Next() % 16 == 0 ? static_cast<u8>(timing | 0x30) : static_cast<u8>((timing & 0xC0) | (timing & 0x3F) % 48);
    v.push_back(key);
    v.push_back(timing);
    total += randomkeys::Gap(timing);
  }
  return v;
}

TEST(RandomKeys, AnHourOfRandomKeysLeavesTheHandsetRunningWithKeysThatWork) {
  u32 vl_Seed = EnvOr("HANDSET_RANDOMKEYS_SEED", 184);
  const u32 vl_Minutes = EnvOr("HANDSET_RANDOMKEYS_MINUTES", 60);
  randomkeys::Booted h;
  ASSERT_TRUE(h.ok());
  size_t vl_Keys = 0;
  for (u32 m = 0; m < vl_Minutes; m += 10) {
    const std::vector<u8> bytes = TenMinutes(&vl_Seed);
    const auto script = randomkeys::Decode(bytes.data(), bytes.size(), 0);
    vl_Keys += script.size();
    ASSERT_EQ(randomkeys::Play(*h, script), "") << "minutes " << m << " to " << m + 10;
    ASSERT_EQ(randomkeys::KeysStillWork(*h), "") << "after minutes " << m << " to " << m + 10;
  }
  std::printf("%zu events in %u minutes\n", vl_Keys, vl_Minutes);
}

}  // namespace
