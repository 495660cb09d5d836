// The module's conditions: the listed codes read the module's state, every
// other code (the memo, to-do and calendar ones, and 39 up) is true.
#include <gtest/gtest.h>

#include "lk4date.h"
#include "lk8orgscr.h"
#include "orgint.h"

namespace {
t_mcc If(u16 code, u16 a3 = 0) { return {MCC_IF, SG_ORG, code, a3, 0, nullptr, 0}; }
bool Cond(u16 code, u16 a3 = 0) {
  const t_mcc m = If(code, a3);
  return org0_4if(0, &m);
}
}  // namespace

TEST(OrgConditions, UnlistedCodesAreTrueAndListedOnesReadTheState) {
  for (u16 c : {2, 3, 4, 5, 6, 18, 19, 20, 21, 23, 24, 30, 31, 36, 37, 39, 40, 100, 65535})
    EXPECT_TRUE(Cond(c, 7)) << c;
  gv_OrgInvalid = 1;
  EXPECT_TRUE(Cond(0, 1));
  EXPECT_FALSE(Cond(1, 0));
  gv_OrgInvalid = 0;
  DspAlarm = {};
  DspAlarm.v_Kind = 2;
  EXPECT_TRUE(Cond(13, 2));
  EXPECT_TRUE(Cond(16));
  EXPECT_FALSE(Cond(35));
  EXPECT_TRUE(Cond(15, 1));  // empty
  EXPECT_TRUE(Cond(38, 0));
  DspAlarm.v_Enabled = 1;
  EXPECT_TRUE(Cond(15, 0));
  EXPECT_TRUE(Cond(38, 1));
  gv_OrgAlarmNoDay = 1;
  EXPECT_TRUE(Cond(14));
  gv_OrgAlarmNoDay = 0;
  EXPECT_FALSE(Cond(14));
  TimeFormat = 1;
  EXPECT_TRUE(Cond(25));
  TimeFormat = 0;
  EXPECT_FALSE(Cond(25));
  DspWorldTime = {};
  DspWorldTime.v_City = 25;
  EXPECT_FALSE(Cond(17));
  DspWorldTime.a_Dst[25] = 1;
  EXPECT_TRUE(Cond(17));
}
