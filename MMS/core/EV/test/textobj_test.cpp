// Text objects of slide texts: the four recognisers through the scan that
// finds them, the character classes and the object array's growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evextract.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

using mmsdevtest::Utf8;

// Widens one char to one unit, so lengths and indices in the string hold for the result. No
// terminator is added; the length is always passed separately.
std::vector<UCS2> Ucs(const std::string& s) { return std::vector<UCS2>(s.begin(), s.end()); }

// Holds a copy of the text, so a result outlives the descriptor array. The defaulted comparison
// lets whole vectors be compared, order included.
struct Found {
  std::string text;
  EV_E_TEXT_OBJ_TYPE kind;
  bool operator==(const Found&) const = default;
};
// Lets GoogleTest print the text and kind of each object when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Found& f) { return o << "{" << f.text << " " << int(f.kind) << "}"; }

class TextObjTest : public PpTest {
 protected:
  // The objects found after the EFull entry, which must be the whole text.
  std::vector<Found> Scan(const std::vector<UCS2>& t, u16 len) {
    EV_S_TEXT_INFO info{};
    EXPECT_EQ(GetTextObj(t.data(), len, &info), V3_ENoError);
    std::vector<Found> out;
    // A scan may report no objects at all, and then there is no entry 0 to look at.
    if (info.NumOfObjects > 0) {
      EXPECT_EQ(info.pTextObj[0].StartOfObj, t.data());
      EXPECT_EQ(info.pTextObj[0].LenOfObj, len);
      EXPECT_EQ(info.pTextObj[0].TextObjType, EFull);
    }
    // Starts after the whole-text entry; with a count of zero the loop does not run.
    for (u16 k = 1; k < info.NumOfObjects; ++k) {
      const EV_S_TEXT_OBJ_DESC& d = info.pTextObj[k];
      // Descriptors point into the caller's text instead of owning a copy, so each must lie wholly
      // within the first len units.
      EXPECT_GE(d.StartOfObj, t.data());
      EXPECT_LE(d.StartOfObj + d.LenOfObj, t.data() + len);
      out.push_back({std::string(d.StartOfObj, d.StartOfObj + d.LenOfObj), d.TextObjType});
    }
    // The array belongs to the caller after the scan. It can go here because the texts were copied
    // out above.
    MMS_MemMgr_Deallocate(info.pTextObj);
    return out;
  }
  std::vector<Found> Scan(const std::string& s) {
    const std::vector<UCS2> t = Ucs(s);
    return Scan(t, static_cast<u16>(t.size()));
  }
};

TEST_F(TextObjTest, RecognisersFindTheirObjectsInText) {
  const std::string pvx100 = "http://a.com/" + std::string(82, 'p') + "/f.pvx";  // end - start = 100
  const std::string pvx101 = "http://a.com/" + std::string(83, 'p') + "/f.pvx";
  // 13 + 82 + 6 = 101 characters is the longest address still expected as a PVX file; one more p
  // makes it a plain URL.
  ASSERT_EQ(pvx100.size(), 101u);
  // Expected objects are listed in text order. Some rows fix limits: three digits make a number
  // but two need a leading +, and a run of 50 digits gives one object of 40 with the rest dropped.
  // Four or six dotted groups are taken whole, while five lose the first, so 1.2.3.4.5 gives
  // 2.3.4.5.
  const struct {
    std::string text;
    std::vector<Found> found;
  } cases[] = {
      // E-mail addresses.
      {"write to joe@mail.com.", {{"joe@mail.com", EMail}}},
      {"john_doe@x.org", {{"doe@x.org", EMail}}},
      {"a@b.c d@e.", {{"a@b.c", EMail}}},  // nothing after the full stop
      {"a@.b x@y", {}},
      {"a@b@c.de", {{"b@c.de", EMail}}},  // the second @ starts over
      {"@a.b", {}},
      // URLs and PVX files.
      {"see WWW.Example.com now", {{"WWW.Example.com", EUrl}}},
      {"www.a", {}},
      {"www..com", {}},
      {"go http://x.y/path.. now", {{"http://x.y/path", EUrl}}},
      {"wap2.site", {{"wap2.site", EUrl}}},
      {"news:ab", {{"news:ab", EUrl}}},
      {"http://h.com/clip.pvx", {{"http://h.com/clip.pvx", EPVXFile}}},
      {"http://h.com\\clip.pvx?x", {{"http://h.com\\clip.pvx?x", EPVXFile}}},
      {"http://h.com/clip.pvx?", {{"http://h.com/clip.pvx?", EUrl}}},
      {"www.host.pvx", {{"www.host.pvx", EUrl}}},
      {"http://h.com/clip.PVX", {{"http://h.com/clip.PVX", EUrl}}},
      {pvx100, {{pvx100, EPVXFile}}},
      {pvx101, {{pvx101, EUrl}}},
      // IP addresses.
      {"10.0.0.1", {{"10.0.0.1", EIpAddress}}},
      {"1.2.3.4.5.6", {{"1.2.3.4.5.6", EIpAddress}}},
      {"1.2.3.4.5", {{"2.3.4.5", EIpAddress}}},
      {"1.2.3.4.", {}},
      {"1.2.3.4a", {{"1.2.3.4", EIpAddress}}},
      {"1.2.3.1234", {{"1234", ENumber}}},
      // Phone numbers.
      {"+12", {{"+12", ENumber}}},
      {"12", {}},
      {"+12 34", {{"+12", ENumber}}},
      {"call *#06# or 123", {{"*#06#", ENumber}, {"123", ENumber}}},
      {std::string(50, '7'), {{std::string(40, '7'), ENumber}}},
      {"+a@b.cd", {}},  // the character after a lone + starts nothing
      {"", {}},
      {"x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.text), c.found) << c.text;
}

TEST_F(TextObjTest, RecognisersStopAtTheGivenLength) {
  // The characters past the length would complete each object.
  const struct {
    std::string text;
    u16 len;
    std::vector<Found> found;
  } cases[] = {
      {"a@b.cd", 4, {}},
      {"www.ab", 5, {}},
      {"10.0.0.12", 8, {{"10.0.0.1", EIpAddress}}},
      {"1.2.3.4", 6, {}},
      {"+1234", 2, {}},
      {"12345", 3, {{"123", ENumber}}},
  };
  for (const auto& c : cases) {
    // The vector keeps the full text and only the length passed is shorter, so reading past the
    // limit would find real characters and change the result.
    const std::vector<UCS2> t = Ucs(c.text);
    EXPECT_EQ(Scan(t, c.len), c.found) << c.text << " " << c.len;
  }
  // A host name tried from its start, as the HTTP client does.
  const std::vector<UCS2> host = Ucs("192.168.1.20:8080");
  u16 i = 0, unused = 0;
  EXPECT_TRUE(GetIpAddress(host.data(), static_cast<u16>(host.size()), &i, &unused));
  EXPECT_EQ(i, 11);
  const std::vector<UCS2> name = Ucs("mmsc.example.com");
  // The previous call moved i, so it has to be reset to try this name from its start.
  i = 0;
  EXPECT_FALSE(GetIpAddress(name.data(), static_cast<u16>(name.size()), &i, &unused));
}

TEST_F(TextObjTest, CharacterClasses) {
  // The samples put the boundary between 0x0254 and 0x0255, with values up to 0xFFFF counting as
  // white space. Tab and the no-break space 0xA0 do not.
  for (UCS2 c : std::vector<UCS2>{0x20, 0x0A, 0x0D, 0x00, 0x0255, 0x4E2D, 0xFFFF}) EXPECT_TRUE(IsWhiteSpace(c)) << c;
  for (UCS2 c : std::vector<UCS2>{0x09, 'a', 0xA0, 0x0254}) EXPECT_FALSE(IsWhiteSpace(c)) << c;
  for (UCS2 c : std::vector<UCS2>{'0', '9', '*', '#'}) EXPECT_TRUE(IsPhoneDigit(c)) << c;
  // '/' and ':' are the direct neighbours of '0' and '9', so they catch a range that is off by
  // one.
  for (UCS2 c : std::vector<UCS2>{'+', 'a', '/', ':'}) EXPECT_FALSE(IsPhoneDigit(c)) << c;
  EXPECT_EQ(UcsLower('A'), 'a');
  EXPECT_EQ(UcsLower('Z'), 'z');
  // '[' follows 'Z' directly, and 0xC0 is an accented capital: only A to Z are changed.
  EXPECT_EQ(UcsLower('['), '[');
  EXPECT_EQ(UcsLower(0xC0), 0xC0);
}

TEST_F(TextObjTest, ManyObjectsGrowTheArrayAndShortOfMemoryLosesNothing) {
  std::string s;
  // Produces "+100 " to "+139 ", 40 separate numbers in 200 characters.
  for (int k = 0; k < 40; ++k) s += "+" + std::to_string(100 + k) + " ";
  const std::vector<Found> f = Scan(s);
  ASSERT_EQ(f.size(), 40u);
  EXPECT_EQ(f[39], (Found{"+139", ENumber}));
  // Every shortage fails with the array released, or succeeds whole.
  const std::vector<UCS2> t = Ucs(s);
  // The callback returns false when the shortage made the scan fail and true when the scan
  // completed.
  UnderShortage([&] {
    EV_S_TEXT_INFO info{};
    const V3_ESTATUS r = GetTextObj(t.data(), static_cast<u16>(t.size()), &info);
    if (r != V3_ENoError) {
      EXPECT_EQ(r, V3_EOutOfMemory);
      // After a failure the caller has nothing to release: the pointer is null and the count is
      // zero.
      EXPECT_EQ(info.pTextObj, nullptr);
      EXPECT_EQ(info.NumOfObjects, 0);
      return false;
    }
    // The 40 numbers plus the entry for the whole text.
    EXPECT_EQ(info.NumOfObjects, 41);
    // info is on the stack, so its contents are copied into a block from the memory manager before
    // FreeTextInfo gets it. The array then belongs to the block and must not be released through
    // info as well.
    auto* block = static_cast<EV_S_TEXT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_TEXT_INFO)));
    *block = info;
    FreeTextInfo(block);
    return true;
  });
}

}  // namespace
