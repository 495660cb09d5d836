// Fixture of the file-interface tests: a kernel with the test thread as
// task 0, volume "app" formatted and mounted, the generic file layer
// started, and the calls made as process vp_Process (As() changes it):
//
//   class MyTest : public GflTest {};
//   TEST_F(MyTest, Writes) {
//     t_gfl_FILE* f = gfl02_02Fopen("/app/a", "w");
//     ...
//     EXPECT_EQ(LastGd(), 0u);  // no General Defense report since SetUp
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "din3gd.h"
#include "ffsrig.h"
#include "gfl.h"
#include "rtkcore.h"

class GflTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    RtkInitSem(22, 1, 1);
    gfl00_01Initialisations();
    As(PROCESS_MMI);
    din3_GdClearReports();
  }
  void TearDown() override { ffsr_Shutdown(); }

  static void As(u8 vp_Process, u8 vp_Instance = 0) {
    p_Rtk_PtrCurrentTask->s_CurrentProcess = {vp_Instance, vp_Process};
  }
  // Code of the last General Defense report, 0 when none.
  static u32 LastGd() {
    u32 n = din3_GdReportCount();
    return n ? din3_GdReport(n - 1).v_Code : 0;
  }
  static bool Put(const char* pp_Path, const std::string& rp_Data) {
    t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "w");
    if (f == nullptr) return false;
    bool ok = gfl02_04Fwrite(rp_Data.data(), 1, static_cast<s32>(rp_Data.size()), f) ==
              static_cast<s32>(rp_Data.size());
    return gfl02_01Fclose(f) == 0 && ok;
  }
  // The contents, or "<error>".
  static std::string Get(const char* pp_Path) {
    t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "r");
    if (f == nullptr) return "<" + std::to_string(gfl11_01Errno()) + ">";
    std::string s;
    char a_Buf[512];
    for (s32 n; (n = gfl02_03Fread(a_Buf, 1, sizeof a_Buf, f)) > 0;) s.append(a_Buf, static_cast<size_t>(n));
    gfl02_01Fclose(f);
    return s;
  }
};
