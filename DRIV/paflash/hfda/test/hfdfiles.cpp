// The file layer under FMM, as a started handset has it.
#include <gtest/gtest.h>

#include "ffsrig.h"
#include "gfl.h"
#include "hfdtest.h"
#include "rtke.h"
#include "tffsal.h"

void hfdtest_MountFiles(bool vp_Format) {
  ASSERT_TRUE(ffsr_Boot({.v_Format = vp_Format, .v_Attach = true}));
  if (!vp_Format) {
    ASSERT_EQ(tffs::mount("app"), 0);
  }
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
}
