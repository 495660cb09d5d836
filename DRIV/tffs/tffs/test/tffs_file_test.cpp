#include <gtest/gtest.h>

#include <string>

#include "ffsrig.h"
#include "tff0glob.h"

namespace {

class FfsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ffsr_Boot()); }
  void TearDown() override { ffsr_Shutdown(); }
};

TEST_F(FfsFile, WriteReadBackAfterRemount) {
  int fd = ffsr_Open("a.txt", O_CREAT_FFS | O_RDWR_FFS);
  ASSERT_GE(fd, 0);
  std::string data(1000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(ffsr_Write(fd, data.data(), 1000), 1000);
  EXPECT_EQ(ffsr_Close(fd), 0);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("a.txt", &got));
  EXPECT_EQ(got, data);
  ASSERT_EQ(ffsr_Remount(), 1);
  ASSERT_TRUE(ffsr_ReadAll("a.txt", &got));
  EXPECT_EQ(got, data);
}

}  // namespace
