// The fuzz targets run on their seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tfsfuzz.h"

TEST(TfsFuzzSeeds, NamesTargetRunsOnEverySeed) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(TFS_FUZZ_SEEDS)) {
    std::ifstream f(e.path(), std::ios::binary);
    // Binary mode and stream-buffer iterators keep every byte, whitespace and zeros included.
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tfs_FuzzNames(reinterpret_cast<const u8*>(s.data()), s.size()), 0) << e.path();
    ++n;
  }
  // An empty seed directory would otherwise pass unnoticed.
  EXPECT_GE(n, 2u);
  // Null with size 0 is never read.
  EXPECT_EQ(tfs_FuzzNames(nullptr, 0), 0);
}
