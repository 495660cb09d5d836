// Scheduling as tasks see it: priorities, pre-emption, suspension.
#include <string>

#include "rtktest.h"

namespace {

class SchedulerTest : public RtkTest {
 protected:
  std::string v_Log;
};

TEST_F(SchedulerTest, StartingAMoreUrgentTaskRunsItBeforeStartReturns) {
  rtktest_CreateTask(1, 100, [this] { v_Log += "A"; });
  EXPECT_EQ(RtkStartTask(1), RTK_OK);
  v_Log += "0";
  EXPECT_EQ(v_Log, "A0");
  EXPECT_TRUE(rtktest_Reports().empty());
}

}  // namespace
