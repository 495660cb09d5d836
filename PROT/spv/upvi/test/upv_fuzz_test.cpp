// The fuzz targets on their seed corpus and on mutations of it: no input
// may crash, read past its field, hold a pool block or raise a blocking
// General Defense report (the sanitizers see the first two).
#include <filesystem>
#include <fstream>
#include <random>

#include "din3gd.h"
#include "spvtest.h"
#include "upvfuzz.h"

namespace {

using Bytes = std::vector<u8>;
using Target = int (*)(const uint8_t*, size_t);

std::vector<Bytes> Corpus(const char* vp_Name) {
  std::vector<Bytes> seeds;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(UPV_FUZZ_CORPUS) / vp_Name)) {
    std::ifstream in(f.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Byte flips, insertions, cuts and random tails of the seeds.
Bytes Mutate(std::mt19937& rng, Bytes b) {
  const int n = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    switch (rng() % 4) {
      case 0: if (!b.empty()) b[rng() % b.size()] = static_cast<u8>(rng()); break;
      case 1: b.insert(b.begin() + static_cast<long>(rng() % (b.size() + 1)), static_cast<u8>(rng())); break;
      case 2: if (b.size() > 1) b.resize(1 + rng() % (b.size() - 1)); break;
      default: for (int k = static_cast<int>(rng() % 40); k > 0; --k) b.push_back(static_cast<u8>(rng())); break;
    }
  }
  return b;
}

struct Case {
  const char* name;
  Target target;
};

class FuzzSeeds : public spvtest::SpvTest, public testing::WithParamInterface<Case> {};

TEST_P(FuzzSeeds, NoInputCrashesBlocksOrHoldsMemory) {
  const std::vector<Bytes> seeds = Corpus(GetParam().name);
  ASSERT_GE(seeds.size(), 5u);
  std::mt19937 rng(45);
  auto run = [&](const Bytes& input) {
    GetParam().target(input.data(), input.size());
    for (u8 level : GdLevels()) ASSERT_NE(level, DIN_GD_BLOCKING) << testing::PrintToString(input);
    din3_GdClearReports();
    ASSERT_EQ(Held(), 0) << testing::PrintToString(input);
  };
  for (const Bytes& s : seeds) ASSERT_NO_FATAL_FAILURE(run(s));
  for (int i = 0; i < 3000; ++i) ASSERT_NO_FATAL_FAILURE(run(Mutate(rng, seeds[rng() % seeds.size()])));
}

INSTANTIATE_TEST_SUITE_P(Upv, FuzzSeeds,
                         testing::Values(Case{"simfile", upv_FuzzSimFile}, Case{"number", upv_FuzzNumber},
                                         Case{"text", upv_FuzzText}),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
