// The engine's text conversions and dates against Python's codecs and
// calendar: a table of strings (ASCII, Latin-1, euro, CJK, with and without
// byte-order marks) decoded whole and cut at every byte position, encoded
// back, and 1,000 random seconds of 1970 to 2037 both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

// Each line: kind, the encoded bytes in hex, the UCS-2 units in hex.
const char kTextScript[] = R"PY(
texts = ["plain ASCII text", "caf\u00e9 na\u00efve \u00c5ngstr\u00f6m", "\u20ac 12,50",
         "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 \u4e2d\u6587", "mixed A\u00e9\u20ac\u4e2dZ", "\u00ff\u0100\u07ff\u0800\uffef"]
for t in texts:
    units = "".join("%04x" % ord(c) for c in t)
    print("utf8", t.encode("utf-8").hex(), units)
    print("utf16", (b"\xff\xfe" + t.encode("utf-16-le")).hex(), units)
    print("utf16", (b"\xfe\xff" + t.encode("utf-16-be")).hex(), units)
    print("utf16", t.encode("utf-16-be").hex(), units)
    print("utf8", (b"\xef\xbb\xbf" + t.encode("utf-8")).hex(), units)
)PY";

// The fixed seed makes each run draw the same 1,000 seconds, so a failure can be repeated.
// randrange leaves out its upper bound, so the latest possible second is 2037-12-31 23:59:59. The
// script may hold no single quote, because Python() wraps it in a pair of them.
const char kDateScript[] = R"PY(
import calendar, random, time
r = random.Random(135)
for _ in range(1000):
    s = r.randrange(0, calendar.timegm((2038, 1, 1, 0, 0, 0)))
    g = time.gmtime(s)
    print(s, g.tm_year, g.tm_mon, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec)
)PY";

// Two digits make one byte; a leftover odd digit at the end is dropped.
std::vector<u8> Hex(const std::string& s) {
  std::vector<u8> b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<u8>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return b;
}

// Four digits make one unit, highest digit first as the script's %04x prints them: "20ac" gives
// 0x20AC.
std::vector<UCS2> Units(const std::string& s) {
  std::vector<UCS2> u;
  for (size_t i = 0; i + 3 < s.size(); i += 4) u.push_back(static_cast<UCS2>(std::stoul(s.substr(i, 4), nullptr, 16)));
  return u;
}

// Inside single quotes the shell passes the script's double quotes and backslashes on unchanged.
// The caller closes the stream with pclose. A script that fails still gives a stream, just without
// the expected lines, which is why both tests count lines at the end.
FILE* Python(const char* pp_Script) {
  std::string c = "python3 -c '";
  c += pp_Script;
  c += "'";
  return popen(c.c_str(), "r");
}

class EngineAgainstPython : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body does not run, so the heap is not needed on
    // that path.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
  }
  alignas(16) u8 area_[4096];
};

// Decodes in two chunks cut at vp_Cut.
std::vector<UCS2> Decode(bool vp_Utf8, const std::vector<u8>& in, size_t vp_Cut) {
  // A byte gives at most one unit, so this always has room; the extra unit keeps the destination
  // non-empty.
  std::vector<UCS2> out(in.size() + 1);
  // The position and the decoder state live across both calls: the second chunk continues where
  // the first one stopped, even in the middle of a character.
  MDword n = 0;
  UTF_8_INFO s8{};
  UTF_16_INFO s16{};
  const u8* part[2] = {in.data(), in.data() + vp_Cut};
  const MDword size[2] = {static_cast<MDword>(vp_Cut), static_cast<MDword>(in.size() - vp_Cut)};
  for (int i = 0; i < 2; ++i) {
    const V3_ESTATUS r =
        vp_Utf8 ? ConvertUTF8ToUCS2(part[i], size[i], out.data(), &n, static_cast<MDword>(out.size()), &s8)
                : ConvertUtf_16ToUCS2_MultipleParts(part[i], size[i], out.data(), &n,
                                                    static_cast<MDword>(out.size()), &s16);
    // An empty result cannot pass for a match, since none of the script's texts is empty.
    if (r != V3_ENoError) return {};
  }
  out.resize(n);
  return out;
}

TEST_F(EngineAgainstPython, TextsWholeAndCutAtEveryByte) {
  FILE* f = Python(kTextScript);
  ASSERT_NE(f, nullptr);
  // The widths in the scan format are one below these sizes, for the terminator. Spaces in a text
  // are hex digits too, so they do not split a field.
  char kind[8], bytes[512], units[512];
  int vl_Lines = 0;
  while (std::fscanf(f, "%7s %511s %511s", kind, bytes, units) == 3) {
    ++vl_Lines;
    const bool vl_Utf8 = std::string(kind) == "utf8";
    const std::vector<u8> in = Hex(bytes);
    const std::vector<UCS2> want = Units(units);
    // Cut 0 and cut in.size() are included, which makes the first or the second chunk empty.
    for (size_t cut = 0; cut <= in.size(); ++cut) ASSERT_EQ(Decode(vl_Utf8, in, cut), want) << bytes << " cut " << cut;
    // The encoder writes no byte-order mark, so lines that begin with one (EF BB BF) could not
    // come back equal.
    if (vl_Utf8 && in[0] != 0xEF) {
      std::vector<u8> out(in.size());
      MDword n = 0;
      ASSERT_EQ(ConvertUCS2ToUtf_8(want.data(), static_cast<MDword>(want.size()), out.data(), &n,
                                   static_cast<MDword>(out.size())),
                V3_ENoError);
      EXPECT_EQ(out, in) << units;
    }
  }
  pclose(f);
  // Six texts with five lines each.
  EXPECT_EQ(vl_Lines, 30);
}

TEST_F(EngineAgainstPython, RandomSecondsBothWays) {
  FILE* f = Python(kDateScript);
  ASSERT_NE(f, nullptr);
  unsigned s, y, mo, d, h, mi, se;
  int vl_Lines = 0;
  while (std::fscanf(f, "%u %u %u %u %u %u %u", &s, &y, &mo, &d, &h, &mi, &se) == 7) {
    ++vl_Lines;
    MM_S_TIME_STAMP t{};
    TIM_ConvertTimeStamp(&t, s);
    ASSERT_EQ(std::vector<unsigned>({t.year, t.month, t.day, t.hour, t.min, t.sec}),
              std::vector<unsigned>({y, mo, d, h, mi, se}))
        << s;
    TIMESTAMP back = 0;
    ASSERT_EQ(TIM_ConvertDateToSeconds(&back, &t), V3_ENoError);
    ASSERT_EQ(back, s);
  }
  pclose(f);
  EXPECT_EQ(vl_Lines, 1000);
}

}  // namespace
