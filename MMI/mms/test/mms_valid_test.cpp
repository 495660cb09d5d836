// Recipients parsed from address lists, the own number removed for a reply
// to all, subjects cut to fit, the address and media checks, and the UCS-2
// string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mmsglobals.h"
#include "mmshook.h"
#include "mmsvalid.h"
#include "pictools.h"

// The test supplies the module's trace function itself, outside the unnamed namespace so that
// calls from other files reach it. Each text is copied by its given length, so it needs no
// terminator and can be compared after the caller's buffer is gone.
std::vector<std::string> g_Traces;
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) { g_Traces.emplace_back(pp_Text, vp_Length); }

namespace {

// Widens byte by byte, which is right for ASCII only; texts with other characters are written as
// u"" literals instead.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The result points into the string's own buffer. A temporary, as in P(U("...")), lives until the
// end of the full expression, so the pointer can be passed to a call but not kept in a variable.
const UCS2* P(const std::u16string& s) { return reinterpret_cast<const UCS2*>(s.c_str()); }

// The recipient table and the sender's data are globals that outlive a test, so both are emptied
// before each one, along with the traces.
struct Recipients : ::testing::Test {
  void SetUp() override {
    gs_Recipients = {};
    gs_FromData = {};
    g_Traces.clear();
  }
  // The stored addresses in slot order, skipping free slots; type 0 takes every type. An index
  // into the result is therefore not a slot number once there are gaps.
  static std::vector<std::string> Stored(u8 type = 0) {
    std::vector<std::string> v;
    for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i)
      if (gs_Recipients.v_IsStored[i] && (type == 0 || gs_Recipients.v_RecipientsAddressType[i] == type))
        v.emplace_back(gs_Recipients.s_RecipientsAddress[i]);
    return v;
  }
};

// The space after a comma and the "/TYPE=PLMN" suffix are dropped. The return value counts the
// addresses this call added, not the table's total.
TEST_F(Recipients, ListsFillTheFreeSlotsWithoutTheirTypes) {
  EXPECT_EQ(mms3_45GetToListInMessage(P(U("a.b@mail.example, +4412345/TYPE=PLMN,0612345678")), MMS_RECIPIENT_TO), 3);
  EXPECT_EQ(Stored(MMS_RECIPIENT_TO), (std::vector<std::string>{"a.b@mail.example", "+4412345", "0612345678"}));
  // Cc after them; the last address ends at its last character.
  EXPECT_EQ(mms3_45GetToListInMessage(P(U(" 123/TYPE=PLMN")), MMS_RECIPIENT_CC), 1);
  EXPECT_EQ(Stored(MMS_RECIPIENT_CC), (std::vector<std::string>{"123"}));
  // The To addresses took slots 0 to 2, so the Cc address lands in slot 3: all recipient types
  // share one table.
  EXPECT_TRUE(gs_Recipients.v_IsStored[3]);
  // A null or empty list adds nothing and leaves the four stored entries alone.
  EXPECT_EQ(mms3_45GetToListInMessage(nullptr, MMS_RECIPIENT_TO), 0);
  EXPECT_EQ(mms3_45GetToListInMessage(P(U("")), MMS_RECIPIENT_TO), 0);
  // Non-ASCII characters as UTF-8.
  gs_Recipients = {};
  const std::u16string name = u"\u00e9t\u00e9@x.fr";
  EXPECT_EQ(mms3_45GetToListInMessage(P(name), MMS_RECIPIENT_BCC), 1);
  EXPECT_EQ(Stored()[0], "\xc3\xa9t\xc3\xa9@x.fr");
}

// The 52-character address is skipped without ending the parse: "99" behind it is still stored,
// and the count is 2.
TEST_F(Recipients, TooLongAddressesAreSkippedAndTwentySlotsAreTheLimit) {
  const std::string longest(51, '7');
  const std::string over(52, '8');
  EXPECT_EQ(mms3_45GetToListInMessage(P(U(longest + "," + over + ",99")), MMS_RECIPIENT_TO), 2);
  EXPECT_EQ(Stored(), (std::vector<std::string>{longest, "99"}));
  // The longest address fills bytes 0 to 50, leaving byte 51 for the terminator.
  EXPECT_EQ(gs_Recipients.s_RecipientsAddress[0][51], 0);
  EXPECT_FALSE(g_Traces.empty());
  // A multi-byte address over 51 bytes: 26 two-byte characters.
  gs_Recipients = {};
  // The limit applies to the UTF-8 bytes, not the characters: 26 * 2 = 52, one too many.
  EXPECT_EQ(mms3_45GetToListInMessage(P(std::u16string(26, u'\u00e9')), MMS_RECIPIENT_TO), 0);

  gs_Recipients = {};
  std::string list;
  // 25 addresses, 1000 to 1024, with a comma left at the end; the first 20 fill the table, so the
  // last one kept is 1019.
  for (int i = 0; i < 25; ++i) list += std::to_string(1000 + i) + ",";
  EXPECT_EQ(mms3_45GetToListInMessage(P(U(list)), MMS_RECIPIENT_TO), 20);
  EXPECT_EQ(Stored().back(), "1019");
  // With every slot taken, a further address of another type is refused as well.
  EXPECT_EQ(mms3_45GetToListInMessage(P(U("5555")), MMS_RECIPIENT_CC), 0);
}

// The own number is recognised by its last digits, so the national form and those with another
// country code match too. Slots 0, 2 and 4 are removed and the two others move up to slots 0 and
// 1.
TEST_F(Recipients, ReplyAllRemovesTheOwnNumberAndKeepsTheOrder) {
  mms3_45GetToListInMessage(P(U("+33612345678,a@b.cd,0612345678,0799999999,+44612345678")), MMS_RECIPIENT_TO);
  // This name belongs to the last entry, which is removed; it must not turn up in a slot that has
  // become free.
  std::strcpy(gs_Recipients.s_RecipientsName[4], "Bob");
  gs_FromData.v_IsAvailable = true;
  std::strcpy(gs_FromData.a_From, "0033612345678");
  gs_FromData.v_Length = 13;
  mms3_150CheckMmsReplyAllOwnNum();
  // The last seven digits 2345678 match three of them.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"a@b.cd", "0799999999"}));
  EXPECT_TRUE(gs_Recipients.v_IsStored[1]);
  EXPECT_FALSE(gs_Recipients.v_IsStored[2]);
  EXPECT_EQ(gs_Recipients.s_RecipientsName[2][0], 0);
  // One such trace is written for each removed entry. The comparison is of the whole text, so the
  // number in it must stay as the module writes it.
  EXPECT_EQ(std::count(g_Traces.begin(), g_Traces.end(), "mms3_246CheckMmsReplyAllOwnNum() : matched"), 3);
}

// An address with "@" gives 4, digits with an optional leading "+" give 8, and anything else, the
// empty address included, gives 2.
TEST_F(Recipients, ClassifiedByTheirCharacters) {
  struct Case {
    const char* a;
    u8 type;
  } cases[] = {{"a@b.c", 4}, {"+331234", 8}, {"1234", 8}, {"12-34", 2}, {"", 2}, {"Anonymous", 2}};
  for (const Case& c : cases) {
    t_MmsAddress a{};
    std::strcpy(a.a_Data, c.a);
    EXPECT_EQ(mms3_47CheckAddressType(&a), c.type) << c.a;
  }
}

// Prefix and subject share 40 bytes, so "RE:" leaves 37. A character that would cross that limit
// is dropped whole: 35 + 3 = 38 loses the three-byte one, 34 + 3 = 37 keeps it.
TEST(MmsSubject, CutToWholeCharactersBehindThePrefix) {
  struct Case {
    std::string subject, kept;
  } cases[] = {
      {"Short", "Short"},
      {std::string(40, 'a'), std::string(37, 'a')},
      // "é" is two bytes: 18 of them are 36 bytes, the 19th does not fit in 37.
      {std::string(36, 'b') + "\xc3\xa9", std::string(36, 'b')},
      {std::string(35, 'c') + "\xe2\x82\xac", std::string(35, 'c')},  // three bytes do not fit in 2
      {std::string(34, 'd') + "\xe2\x82\xac", std::string(34, 'd') + "\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    char subject[MMS_SUBJECT_LEN + 1] = {};
    std::memcpy(subject, c.subject.data(), c.subject.size());
    mms3_213CutSubjectByLength("RE:", subject, MMS_SUBJECT_LEN);
    EXPECT_EQ(std::string(subject), c.kept);
    EXPECT_LE(3 + std::strlen(subject), 40u);
  }
  // No terminator anywhere in the 41 bytes, and a limit of 60 beyond the buffer: the function has
  // to cap the length at 40 and terminate there, or strlen would run past the end.
  char unterminated[MMS_SUBJECT_LEN + 1];
  std::memset(unterminated, 'x', sizeof unterminated);
  mms3_213CutSubjectByLength("", unterminated, 60);
  EXPECT_EQ(std::strlen(unterminated), 40u);
}

// Each row goes through all three checks. An e-mail or device address is also valid as a whole,
// while short codes and plain names such as "Operator1" are valid without being either. IPv4 needs
// four groups of up to three digits; the shortened IPv6 form with "::" is refused.
TEST(MmsAddress, Checks) {
  struct Case {
    const char* address;
    bool email, device, valid;
  } cases[] = {
      {"john.doe@example.com", true, false, true},
      {"jo!hn@ex-ample.com", true, false, true},
      {"john..doe@example.com", false, false, false},
      {".john@example.com", false, false, false},
      {"john@examplecom", false, false, false},
      {"john@example.com.", false, false, false},
      {"john.@example.com", false, false, false},
      {"john@.example.com", false, false, false},
      {"@example.com", false, false, false},
      {"jo(hn@example.com", false, false, false},
      {"john@exa_mple.com", false, false, false},
      {"+4412345678/TYPE=PLMN", false, true, true},
      {"+4412345678/TYPE=PLMNx", false, false, false},
      {"44-123.45/TYPE=PLMN", false, true, true},
      {"/TYPE=PLMN", false, false, false},
      {"192.168.001.010/TYPE=IPv4", false, true, true},
      {"10.0.0.1/TYPE=IPv4", false, true, true},
      {"10.0.1/TYPE=IPv4", false, false, false},
      {"1234.0.0.1/TYPE=IPv4", false, false, false},
      {"fe80:0000:0000:0000:0202:b3ff:fe1e:8329/TYPE=IPv6", false, true, true},
      {"fe80::1/TYPE=IPv6", false, false, false},
      {"user%41_x/TYPE=MY_TYPE1", false, true, true},
      {"user/TYPE=MY-TYPE", false, false, false},
      {"*123", false, false, true},
      {"#456", false, false, true},
      {"+", false, false, false},
      {"Operator1", false, false, true},
      {"", false, false, false},
      {"12 34", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mms3_303ValidateEmailFormat(c.address), c.email) << c.address;
    EXPECT_EQ(mms3_304ValidateDeviceAddressFormat(c.address), c.device) << c.address;
    EXPECT_EQ(mms3_302ValidateMMSAddress(c.address), c.valid) << c.address;
  }
  // The short code check wants digits after the sign: a lone "+" or a letter among the digits
  // fails.
  EXPECT_TRUE(mms3_306ValidateNumShortCodeFormat("*123"));
  EXPECT_FALSE(mms3_306ValidateNumShortCodeFormat("+"));
  EXPECT_FALSE(mms3_306ValidateNumShortCodeFormat("*12a"));
  EXPECT_FALSE(mms3_302ValidateMMSAddress(nullptr));
}

TEST(MmsMedia, PicturesUpTo320By240AndMidiOnly) {
  using namespace pictools;
  // The codecs' memory, as the engine's start gives it.
  static std::vector<u8> s_Heap(1 << 20);
  // The codecs' allocation hooks draw on this heap, so it is set up before them and before the
  // first picture is checked. The vector is static because the hooks stay set after the test.
  ASSERT_TRUE(MMS_MemMgr_Initialise(s_Heap.data(), static_cast<MDword>(s_Heap.size())));
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  // The refused pictures exceed one limit by a single pixel while the other side fits: 321 wide
  // here, 241 high for the PNG below.
  const std::vector<u8> gif321 = EncodeGif({Pattern(321, 200, 1)}, 0);
  const std::vector<u8> gif320 = EncodeGif({Pattern(320, 240, 1)}, 0);
  const std::vector<u8> png320 = EncodePng(Pattern(320, 240, 2), false);
  const std::vector<u8> png241 = EncodePng(Pattern(100, 241, 2), false);
  const std::vector<u8> jpg = EncodeJpeg(Pattern(320, 240, 3), false);
  const std::vector<u8> jpg321 = EncodeJpeg(Pattern(321, 240, 3), false);
  const u8 midi[] = "MThd\0\0\0\6";
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimeGif, gif321.data(), u32(gif321.size())));
  EXPECT_TRUE(mms3_321ValidateMedia(EMtMimeGif, gif320.data(), u32(gif320.size())));
  EXPECT_TRUE(mms3_321ValidateMedia(EMtMimePng, png320.data(), u32(png320.size())));
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimePng, png241.data(), u32(png241.size())));
  EXPECT_TRUE(mms3_321ValidateMedia(EMtMimeJpeg, jpg.data(), u32(jpg.size())));
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimeJpeg, jpg321.data(), u32(jpg321.size())));
  EXPECT_TRUE(mms3_321ValidateMedia(EMtMimeMidi, midi, sizeof midi));
  // The same bytes passed as EMtMimeMidi, so here the declared type alone decides.
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimeSMidi, midi, sizeof midi));
  // A picture whose header does not read, or read as another type.
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimeGif, png320.data(), u32(png320.size())));
  // The PNG is cut after 20 bytes: the signature, the IHDR chunk's length and name, and the width
  // are there, the height is not.
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimePng, png320.data(), 20));
  EXPECT_FALSE(mms3_321ValidateMedia(EMtMimeJpeg, nullptr, 0));
}

TEST(MmsStrings, Ucs2AndCaseFolding) {
  EXPECT_EQ(mms3_200StrlenUCS2(nullptr), 0);
  EXPECT_EQ(mms3_200StrlenUCS2(P(u"abc")), 3);
  UCS2 buf[16] = {};
  EXPECT_EQ(mms3_202StrcpyUCS2(buf, P(u"ab")), buf);
  EXPECT_EQ(mms3_202StrcpyUCS2(nullptr, P(u"ab")), nullptr);
  // A null source leaves the buffer as it was: the "ab" copied before is still there for the
  // appends below.
  EXPECT_EQ(mms3_202StrcpyUCS2(buf, nullptr), nullptr);
  mms3_203StrcatUCS2(buf, P(u"cd"));
  mms3_203StrcatUCS2(buf, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abcd");
  EXPECT_EQ(mms3_204StrCmpUcs2(nullptr, nullptr), 0);
  // Null sorts before any string, and two nulls are equal.
  EXPECT_EQ(mms3_204StrCmpUcs2(nullptr, buf), -1);
  EXPECT_EQ(mms3_204StrCmpUcs2(buf, nullptr), 1);
  EXPECT_EQ(mms3_204StrCmpUcs2(P(u"abd"), P(u"abc")), 1);
  // The result is the difference at the first unequal character, here the terminator against 'c',
  // so callers can rely on the sign but not on -1.
  EXPECT_EQ(mms3_204StrCmpUcs2(P(u"ab"), P(u"abc")), -'c');
  EXPECT_EQ(mms3_201StriCmp("HeLLo", "hello"), 0);
  // Both sides are folded before the subtraction: the result is -2, where the raw characters would
  // give 30.
  EXPECT_EQ(mms3_201StriCmp("a", "C"), 'a' - 'c');
  EXPECT_EQ(mms3_240StriNCmp("ABCx", "abcy", 3), 0);
  EXPECT_NE(mms3_240StriNCmp("ABCx", "abcy", 4), 0);
  EXPECT_NE(mms3_240StriNCmp("x", "y", 0), 0);  // at least one character
}

}  // namespace
