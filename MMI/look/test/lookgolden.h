// The whole frame through the panel transfer, written as a PNG and compared
// with its golden picture by ImageMagick's compare; FW_UPDATE_GOLDENS=1
// rewrites the golden instead. The test target defines LK_GOLDEN_DIR and
// LK_SHOT_DIR.
//
//   DrawSomething();
//   lookgolden::Expect("menu-7-last");   // golden/menu-7-last.png
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hostlcd.h"
#include "hsc.h"
#include "shell.h"

namespace lookgolden {

inline void Expect(const std::string& name) {
  lcd_InvalidateGraphicSub(0, 0, 128, 128);
  std::filesystem::create_directories(LK_SHOT_DIR);
  // One shot per process: the suites run at once in their own processes and
  // shuffled together.
  const std::string shot = std::string(LK_SHOT_DIR) + "/" + name + "-" + std::to_string(getpid()) + ".png";
  const std::string gold = std::string(LK_GOLDEN_DIR) + "/" + name + ".png";
  ASSERT_TRUE(hostlcd_WritePng(shot));
  if (const char* u = std::getenv("FW_UPDATE_GOLDENS"); u != nullptr && std::string(u) == "1") {
    std::filesystem::copy_file(shot, gold, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(gold)) << "no golden " << gold << " (FW_UPDATE_GOLDENS=1 writes it)";
  if (!fixture::Have("compare")) GTEST_SKIP() << "ImageMagick compare not installed";
  const std::string diff = std::string(LK_SHOT_DIR) + "/" + name + "-" + std::to_string(getpid()) + "-diff.png";
  const std::string out = fixture::Shell("compare -metric AE " + gold + " " + shot + " " + diff + " 2>&1");
  EXPECT_EQ(out, "0") << name << ": actual " << shot << ", difference " << diff;
  if (out == "0") std::filesystem::remove(shot), std::filesystem::remove(diff);
}

}  // namespace lookgolden
