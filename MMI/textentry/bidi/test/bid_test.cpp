// Bidirectional classes: the table's cases, the testing values, the buffer
// functions, and the whole table against Python's character database.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bidi.h"

namespace {

// Checks single lookups, the testing classes and the buffer functions against fixed values, then
// all 65536 classes against Python's database. The last test writes the classes to a temporary
// file, runs the generator script on it and judges by the exit status, so it depends on a shell,
// python3 and the source tree. The other tests need nothing outside the process.
TEST(Bidi, ClassesOfTheTable) {
  const std::pair<u16, BidiCharType> rows[] = {
      {0x0041, BIDI_CT_L},   {0x05D0, BIDI_CT_R},   {0x0627, BIDI_CT_AL},  {0x0660, BIDI_CT_AN},
      {0x0030, BIDI_CT_EN},  {0x0020, BIDI_CT_WS},  {0x0009, BIDI_CT_S},   {0x000A, BIDI_CT_B},
      {0x2029, BIDI_CT_B},   {0x0085, BIDI_CT_B},   {0x2028, BIDI_CT_WS},  {0xFEFF, BIDI_CT_BN},
      {0x200E, BIDI_CT_L},   {0x200F, BIDI_CT_R},   {0x202A, BIDI_CT_LRE}, {0x202B, BIDI_CT_RLE},
      {0x202C, BIDI_CT_PDF}, {0x202D, BIDI_CT_LRO}, {0x202E, BIDI_CT_RLO},
      // Marks the input modules count as PDF, and their neighbours.
      {0x0300, BIDI_CT_PDF}, {0x0301, BIDI_CT_PDF}, {0x0341, BIDI_CT_PDF}, {0x0E3A, BIDI_CT_PDF},
      {0x0E47, BIDI_CT_PDF}, {0x0E48, BIDI_CT_PDF}, {0x0E4E, BIDI_CT_PDF}, {0x0302, BIDI_CT_NSM},
      {0x0E34, BIDI_CT_NSM},
      // Not in the data: later additions and unassigned code points.
      {0x2900, BIDI_CT_L},   {0x05FF, BIDI_CT_L},   {0xFFFF, BIDI_CT_L},
      // As the data of its version has them.
      {0x06DD, BIDI_CT_NSM}, {0x180B, BIDI_CT_BN},  {0x180D, BIDI_CT_BN},  {0x002B, BIDI_CT_ET},
      {0x4E2D, BIDI_CT_L},   {0xAC00, BIDI_CT_L},   {0xD800, BIDI_CT_L},   {0xE000, BIDI_CT_L},
  };
  for (auto [c, t] : rows) EXPECT_EQ(GetBidiCharType(c, 0), t) << std::hex << c;
}

TEST(Bidi, TestingValues) {
  const std::pair<char, BidiCharType> rows[] = {
      {'A', BIDI_CT_AL}, {'F', BIDI_CT_AL}, {'G', BIDI_CT_R},   {'Z', BIDI_CT_R},   {'6', BIDI_CT_AN},
      {'5', BIDI_CT_EN}, {'a', BIDI_CT_L},  {'|', BIDI_CT_S},   {'\\', BIDI_CT_B},  {'_', BIDI_CT_WS},
      {'$', BIDI_CT_ET}, {':', BIDI_CT_CS}, {'/', BIDI_CT_ES},  {'@', BIDI_CT_NSM}, {'<', BIDI_CT_RLM},
      {'>', BIDI_CT_LRM}, {'[', BIDI_CT_LRE}, {']', BIDI_CT_RLE}, {'{', BIDI_CT_LRO}, {'}', BIDI_CT_RLO},
      {'~', BIDI_CT_PDF}, {'-', BIDI_CT_ON}, {0x7F, BIDI_CT_ON}, {0x1B, BIDI_CT_BN}, {0x1E, BIDI_CT_B},
  };
  for (auto [c, t] : rows) EXPECT_EQ(GetBidiCharType(static_cast<u8>(c), 1), t) << c;
  // 0x0627 is not below 128, so the flag has no effect and the generated table answers.
  EXPECT_EQ(GetBidiCharType(0x0627, 1), BIDI_CT_AL);
  EXPECT_EQ(GetBidiCharType('A', 0), BIDI_CT_L);
}

TEST(Bidi, StrongestAndBuffers) {
  EXPECT_EQ(StrongestBidiType(BIDI_CT_EN, BIDI_CT_R), BIDI_CT_R);
  EXPECT_EQ(StrongestBidiType(BIDI_CT_EN, BIDI_CT_AN), BIDI_CT_EN);
  EXPECT_EQ(StrongestBidiType(BIDI_CT_LRE, BIDI_CT_R), BIDI_CT_LRE);
  // PDF is not among the strong classes, though it ends an embedding, so the strong fallback wins.
  EXPECT_EQ(StrongestBidiType(BIDI_CT_PDF, BIDI_CT_RLO), BIDI_CT_RLO);
  const unsigned short paren[] = {'(', 'a', 'b', 'c'};
  // '(' is ON, which ends the scan at once; the strong 'a' after it is never reached.
  EXPECT_EQ(GetBidiBuffType(paren, 4, 0, BIDI_CT_R), BIDI_CT_ON);
  EXPECT_EQ(GetBidiBuffType(paren + 1, 3, 0, BIDI_CT_R), BIDI_CT_L);
  const unsigned short digits[] = {'1', '2', '3'};
  // Digits are EN, neither strong nor ON, so the scan runs out and the default comes back.
  EXPECT_EQ(GetBidiBuffType(digits, 3, 0, BIDI_CT_R), BIDI_CT_R);
  EXPECT_EQ(GetBidiBuffType(digits, 0, 0, BIDI_CT_AL), BIDI_CT_AL);
  const unsigned short mixed[] = {' ', 0x05D0, 'G'};
  EXPECT_EQ(GetBidiBuffType(mixed, 3, 0, BIDI_CT_L), BIDI_CT_R);
  // The fourth entry is a guard: only three characters are converted, so it must still be LRM
  // afterwards.
  BidiCharType types[4] = {BIDI_CT_LRM, BIDI_CT_LRM, BIDI_CT_LRM, BIDI_CT_LRM};
  BuffToBidiTypes(types, mixed, 3, 1);
  EXPECT_EQ(types[0], BIDI_CT_WS);
  EXPECT_EQ(types[1], BIDI_CT_R);
  // 'G' is R only through the testing values; the generated table is used for 0x05D0 before it.
  EXPECT_EQ(types[2], BIDI_CT_R);
  EXPECT_EQ(types[3], BIDI_CT_LRM);
  EXPECT_EQ(GetLineBreakCharType(0x4E2D), LBRK_CT_AL);
}

// Every 16-bit value against unicodedata.bidirectional() of Python, with
// the differences the generator's check expects (its reviewed list).
TEST(Bidi, WholeTableAgainstPython) {
  if (std::system("python3 -c 'import unicodedata' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  // A writable array, because mkstemp replaces the X's in place with the name it chose.
  char path[] = "/tmp/bidi_table_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string table(0x10000, '\0');
  // The byte at offset c is the class of c. The counter is wider than 16 bits because a u16 would
  // wrap to 0 and never end the loop.
  for (u32 c = 0; c < 0x10000; ++c) table[c] = static_cast<char>(GetBidiCharType(static_cast<u16>(c), 0));
  ASSERT_EQ(write(fd, table.data(), table.size()), static_cast<ssize_t>(table.size()));
  close(fd);
  const std::string cmd = std::string("python3 ") + FW_SOURCE_DIR + "/tools/bidigen/bidigen.py --check " + path;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  // The output is read to its end first, so the script cannot block on a full pipe while pclose
  // waits for it. Only after that wait may the file be removed, as the script opens it by name.
  const int status = pclose(p);
  unlink(path);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  // Exit status 77 counts as a skip, with the script's output as the reason; any other nonzero
  // status fails the test.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  std::printf("%s", out.c_str());
}

}  // namespace
