// GsmToLcd against libosmocore's 7-bit decoder: every one-byte GSM code and
// every escaped code, our UTF-8 read by Python's strict codec. libosmocore
// gives an 8-bit (Latin-1) character, 0xFF where it has none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include "kdx.h"
#include "rtkmsgtest.h"
#include "unicode.h"

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

namespace {

// libosmocore's decoding of one septet, or of the escape and x.
u8 Osmo(u8 vp_Septet, bool vp_Escaped) {
  char d[8] = {};
  if (vp_Escaped) {
    const u8 p[2] = {static_cast<u8>(0x1B | (vp_Septet << 7)), static_cast<u8>(vp_Septet >> 1)};
    gsm_7bit_decode_n(d, sizeof d, p, 2);
  } else {
    const u8 p[2] = {vp_Septet, 0};
    gsm_7bit_decode_n(d, sizeof d, p, 1);
  }
  return static_cast<u8>(d[0]);
}

class KdxPeerTest : public rtkmsgtest::KernelTest {};

TEST_F(KdxPeerTest, GsmToLcdAgainstLibosmocore) {
  if (std::system("python3 -c 'import codecs' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  // Our form: code c (0 stored as 0x80), escaped x as 0x80 + x.
  // One file a process: CTest runs the plain and the shuffled list at once.
  const std::string in = ::testing::TempDir() + "kdx_gsm_utf8." + std::to_string(getpid()) + ".txt";
  {
    std::ofstream f(in);
    for (int k = 0; k < 256; ++k) {
      const u8 b = k < 128 ? static_cast<u8>(k == 0 ? 0x80 : k) : static_cast<u8>(k);
      if (k == 128) continue;  // 0x80 is "@", given as code 0
      char buf[8] = {static_cast<char>(b)};
      GsmToLcd(buf, 1);
      for (size_t i = 0; buf[i] != 0; ++i) f << std::hex << (static_cast<u8>(buf[i]) >> 4) << (buf[i] & 0xF);
      f << "\n";
    }
  }
  // Python reads each line as strict UTF-8 and prints its code points.
  const std::string cmd = "python3 -c \"import sys\nfor l in open(sys.argv[1]):\n  s = bytes.fromhex(l.strip()).decode('utf-8', 'strict')\n  print(' '.join('%04X' % ord(c) for c in s))\" " + in;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> cps;
  char line[64];
  while (std::fgets(line, sizeof line, p) != nullptr) cps.emplace_back(line, std::strcspn(line, "\n"));
  ASSERT_EQ(pclose(p), 0) << "not strict UTF-8";
  ASSERT_EQ(cps.size(), 255u);

  // Where the display differs on purpose: the escape shown as a space, the
  // currency sign as "$", the page break as a line feed (the extension
  // table's). libosmocore's 8-bit decoding agrees with the
  // alphabet where both characters are ASCII; elsewhere it gives 0xFF or a
  // stand-in of its own, so only the strict UTF-8 is checked there.
  const std::set<int> display = {0x1B, 0x24, 0x80 + 0x0A};
  int compared = 0;
  for (int k = 0, row = 0; k < 256; ++k) {
    if (k == 128) continue;
    const std::string& got = cps[static_cast<size_t>(row++)];
    const bool esc = k >= 128;
    const u16 table = esc ? ui_EXT_GsmToUnicodeTab[k - 128] : ui_GsmToUnicodeTab[k];
    const u8 o = Osmo(static_cast<u8>(esc ? k - 128 : k), esc);
    if (display.count(k) || o >= 0x80 || o == 0 || table == 0 || table > 0x7F) continue;
    char want[8];
    std::snprintf(want, sizeof want, "%04X", o);
    EXPECT_EQ(got, want) << std::hex << k;
    ++compared;
  }
  EXPECT_EQ(cps[0x24], "0024");  // the currency sign shown as "$"
  EXPECT_EQ(cps[0x1B], "0020");
  EXPECT_EQ(cps[127 + 0x65], "20AC");  // the euro
  EXPECT_GT(compared, 90);
}

}  // namespace
