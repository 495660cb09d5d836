// Volume "app" on the whole handset: mounted at the start of the
// application area, and a file written there is read back after a restart.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "gfl.h"
#include "tffs.h"
#include "tffsal.h"

namespace {

// File calls at an instant when the system is idle, on the flash directly.
std::string g_Read;
void Write() {
  TAT_Mode = 1;
  if (t_gfl_FILE* f = gfl02_02Fopen("/app/kept.txt", "w")) {
    gfl02_04Fwrite("kept over a restart", 1, 19, f);
    gfl02_01Fclose(f);
  }
  TAT_Mode = 0;
}
void Read() {
  TAT_Mode = 1;
  g_Read = "<none>";
  if (t_gfl_FILE* f = gfl02_02Fopen("/app/kept.txt", "r")) {
    char a_Buf[64] = {};
    s32 n = gfl02_03Fread(a_Buf, 1, sizeof a_Buf, f);
    g_Read.assign(a_Buf, n > 0 ? static_cast<size_t>(n) : 0);
    gfl02_01Fclose(f);
  }
  TAT_Mode = 0;
}

TEST(AppVolume, MountedAtStartAndFilesSurviveARestart) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil([] { return FfsFindMounted("app") != nullptr; }, 20'000'000'000));
  h.RunFor(100'000'000);
  h.Inject(Write);
  h.RunFor(100'000'000);

  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil([] { return FfsFindMounted("app") != nullptr; }, 20'000'000'000));
  h.RunFor(100'000'000);
  h.Inject(Read);
  h.RunFor(100'000'000);
  EXPECT_EQ(g_Read, "kept over a restart");
}

}  // namespace
