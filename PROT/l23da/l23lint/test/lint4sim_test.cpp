// The SIM mode: the bit each operation mode of the card sets, the modes that
// leave it, and the masks it answers.
#include <gtest/gtest.h>

#include "lint.h"

namespace {

u8 Mode() {
  u8 m = 0;
  for (u8 bit = 1; bit != 0; bit = static_cast<u8>(bit << 1))
    if (lint04_02IsSimMode(bit)) m = static_cast<u8>(m | bit);
  return m;
}

TEST(LintSimMode, NoModeUntilACardsModeIsSet) {
  EXPECT_EQ(Mode(), 0);
  EXPECT_FALSE(lint04_02IsSimMode(0xFF));
}

TEST(LintSimMode, EachOperationModeSetsItsBitAlone) {
  const u8 cases[][2] = {{0x00, 0x01}, {0x01, 0x01}, {0x80, 0x02}, {0x81, 0x02}, {0x02, 0x04}, {0x04, 0x08}};
  for (const auto& c : cases) {
    lint04_01SetSimMode(0x04);  // another bit first: it is replaced
    lint04_01SetSimMode(c[0]);
    EXPECT_EQ(Mode(), c[1]) << int(c[0]);
  }
}

TEST(LintSimMode, UnknownOperationModesKeepTheMode) {
  lint04_01SetSimMode(0x80);
  for (u8 unknown : {0x10, 0x03, 0x05, 0x82, 0xFF, 0x40}) {
    lint04_01SetSimMode(unknown);
    EXPECT_EQ(Mode(), LINT_SIM_TYPE_APPROVAL) << int(unknown);
  }
}

TEST(LintSimMode, AMaskAnswersWhenItSharesABit) {
  lint04_01SetSimMode(0x02);
  EXPECT_TRUE(lint04_02IsSimMode(LINT_SIM_MAINTENANCE));
  EXPECT_TRUE(lint04_02IsSimMode(LINT_SIM_MAINTENANCE | LINT_SIM_NORMAL));
  EXPECT_FALSE(lint04_02IsSimMode(LINT_SIM_NORMAL | LINT_SIM_TYPE_APPROVAL | LINT_SIM_CELL_TEST));
  EXPECT_FALSE(lint04_02IsSimMode(0));
}

}  // namespace
