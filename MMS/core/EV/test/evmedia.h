// A test's media folder: the test device layer reads pictures from it and
// the codecs allocate from the engine's heap. A fixture opens it in SetUp
// and writes its pictures there:
//
//   class MyTest : public evtest::MediaTest {
//     void SetUp() override {
//       MediaTest::SetUp();
//       OpenMediaDir("mytest");
//       std::ofstream(dir_ / "small.wbmp", std::ios::binary) << evtest::Wbmp(40, 30);
//       mmsdevtest::Rec().media.push_back({1, EMtMimeWbmp, "small.wbmp"});
//     }
//   };
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "mmsdevtest.h"
#include "mmsglobals.h"
#include "ppfixture.h"

namespace evtest {

// A WBMP (type 0) of the size, all white.
inline std::string Wbmp(u16 w, u16 h) {
  std::string s{'\0', '\0'};
  for (u16 v : {w, h}) {
    if (v >= 128) s += static_cast<char>(0x80 | v >> 7);
    s += static_cast<char>(v & 0x7F);
  }
  s += std::string(static_cast<size_t>((w + 7) / 8) * h, '\0');
  return s;
}

class MediaTest : public PpTest {
 protected:
  // The folder <prefix>.<pid>.<test name>, made empty; the codecs' allocator
  // as the engine's start chooses it.
  void OpenMediaDir(const char* prefix) {
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string(prefix) + "." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    mmsdevtest::Rec().mediaDir = dir_.string();
  }
  void TearDown() override {
    PpTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

}  // namespace evtest
