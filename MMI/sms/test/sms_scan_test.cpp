// Number, URL and e-mail scanners, the cut-out lists, and callback-URL
// texts (the scheme's literal vector).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "smscburl.h"
#include "smsscan.h"

namespace {

// The cutter leaves its results in the shared ga_CutNumList and returns only their count, so the
// entries are copied into strings before another call can overwrite them.
std::vector<std::string> Numbers(const char* pp_Text, const char* pp_Sender = "") {
  const u8 n = smsCutNumFromSmsText(pp_Text, pp_Sender, 0);
  std::vector<std::string> v;
  for (u8 k = 0; k < n; ++k) v.emplace_back(ga_CutNumList[k]);
  return v;
}

// Reads the entries back by index. A null entry becomes the text "<null>", because building a
// string from a null pointer is undefined and the marker shows up as a plain mismatch.
std::vector<std::string> List(u8 vp_Count, const char* pp_List) {
  std::vector<std::string> v;
  for (u8 k = 0; k < vp_Count; ++k) {
    const char* p = sms5_08GetCutURL(k, pp_List);
    v.emplace_back(p != nullptr ? p : "<null>");
  }
  // The index just past the last entry must give null, which ties the returned count to what the
  // list really holds.
  EXPECT_EQ(sms5_08GetCutURL(vp_Count, pp_List), nullptr);
  return v;
}

// The static buffer is reused by each call. That works because List copies every entry into its
// own string before returning.
std::vector<std::string> Urls(const std::string& rp_Text) {
  static char list[SMS_CUT_LIST_SIZE];
  return List(sms5_07ExtractUrl(rp_Text.c_str(), list), list);
}

std::vector<std::string> Emails(const std::string& rp_Text) {
  static char list[SMS_CUT_LIST_SIZE];
  return List(sms5_07ExtractEmail(rp_Text.c_str(), list), list);
}

using V = std::vector<std::string>;

// A single "-" joins pieces outright, while a space joins them only under a condition: 012345 and
// 6789 become one ten-digit number, but 012345 and 678901 stay two. A number needs three digits
// and a leading "+" does not count, so "+12" is dropped and "+123" kept. A sender takes the first
// entry, and the same number in the text is not listed again.
TEST(SmsNumbers, PiecesMergeSeparateAndNeedEnoughDigits) {
  const struct {
    const char* text;
    const char* sender;
    V numbers;
  } cases[] = {
      {"call 012-345 6789 now", "", {"0123456789"}},
      {"call 012-345 678901 now", "", {"012345", "678901"}},
      {"call 012-345 6789 now", "+4930123", {"+4930123", "0123456789"}},
      {"call 012-345 6789", "0123456789", {"0123456789"}},  // no twice
      {"12 ab", "", {}},
      {"123 ab", "", {"123"}},
      {"+12 ab", "", {}},
      {"+123 ab", "", {"+123"}},
      {"abc 5", "", {}},            // the first digit is the last character
      {"x 1234", "", {"1234"}},     // a number ending the text
      {"123, 456 ok", "", {"123", "456"}},
      {"1 - 2345 x", "", {"2345"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Numbers(c.text, c.sender), c.numbers) << c.text;
  }
}

TEST(SmsNumbers, TheScannerAndGapTables) {
  // Both positions start at 9, a value no case expects, so a scanner that left them unwritten
  // would fail. The end is the index of the last character, not one past it: "+49" in "ab+49 x" is
  // 2 to 4.
  u16 s = 9, e = 9;
  ASSERT_TRUE(FindNumberString("ab+49 x", 7, &s, &e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 4);
  ASSERT_TRUE(FindNumberString("++5*#1x", 7, &s, &e));
  EXPECT_EQ(s, 1);  // the second "+" moves the start
  EXPECT_EQ(e, 5);
  // Nothing is found here, so the null result pointers must not be written through.
  EXPECT_FALSE(FindNumberString("ab", 2, nullptr, nullptr));
  EXPECT_FALSE(FindNumberString("", 0, nullptr, nullptr));
  EXPECT_EQ(InterNumberString("-", 1), INT_NB_RESULT_MERGE);
  EXPECT_EQ(InterNumberString("   ", 3), INT_NB_RESULT_CONDITIONAL_MERGE);
  EXPECT_EQ(InterNumberString("--", 2), INT_NB_RESULT_SEPARATE);
  EXPECT_EQ(InterNumberString(" -", 2), INT_NB_RESULT_SEPARATE);
  EXPECT_EQ(InterNumberString("", 0), INT_NB_RESULT_SEPARATE);
  EXPECT_EQ(InterNumberString("x", 1), INT_NB_RESULT_SEPARATE);
}

TEST(SmsNumbers, TheListStopsAtTwentyAndANumberAtForty) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += std::to_string(100 + i) + ", ";
  const V v = Numbers(text.c_str(), "+4930555");
  ASSERT_EQ(v.size(), 20u);
  EXPECT_EQ(v[0], "+4930555");
  // The sender fills entry 0, so entries 1 to 19 hold 100 to 118, and 119 to 124 find no room.
  EXPECT_EQ(v[19], "118");
  // Fifty digits are cut to forty, and the ten left over do not come back as a second number.
  EXPECT_EQ(Numbers((std::string(50, '7') + " x").c_str()), V{std::string(40, '7')});
}

// The end is the index of the header's last character: in "go wap2.x" the header runs from 3 to
// the dot at 7. One digit may follow "www" or "wap", but a header with nothing after it is not
// found.
TEST(SmsUrls, HeadersAndValidity) {
  const struct {
    const char* text;
    bool found;
    u16 start, end;
  } cases[] = {
      {"WWW.x", true, 0, 3},   {"WWW.", false, 0, 0},  {"WWWW.x", false, 0, 0}, {"go wap2.x", true, 3, 7},
      {"HtTpS://a", true, 0, 7}, {"http:/x", false, 0, 0}, {"see www2.ab", true, 4, 8}, {"http://", false, 0, 0},
  };
  for (const auto& c : cases) {
    u16 s = 0, e = 0;
    ASSERT_EQ(FindURLHeaderString(c.text, static_cast<u16>(std::strlen(c.text)), &s, &e), c.found) << c.text;
    if (!c.found) continue;
    EXPECT_EQ(s, c.start) << c.text;
    EXPECT_EQ(e, c.end) << c.text;
  }
  // At least two characters must follow the header, and the header must open the string.
  EXPECT_TRUE(IsValidURLString("www.ab", 6));
  EXPECT_FALSE(IsValidURLString("www.a", 5));
  EXPECT_FALSE(IsValidURLString("x www.ab", 8));
  u16 s = 0, e = 0;
  ASSERT_TRUE(FindURLString("a.b.c. x", 8, &s, &e));
  // The last "c" is at 4; the dot at 5 is followed by a space and so is left out.
  EXPECT_EQ(e, 4);
  EXPECT_FALSE(FindURLString("a", 1, nullptr, nullptr));
  EXPECT_FALSE(FindURLString(" ab", 3, nullptr, nullptr));
}

TEST(SmsUrls, ExtractionCutsEachAddressOut) {
  EXPECT_EQ(Urls("Look at WWW.Example.com/a?b=1 for more"), V{"WWW.Example.com/a?b=1"});
  EXPECT_EQ(Urls("see http://www.a.org/x."), V{"http://www.a.org/x"});
  EXPECT_EQ(Urls("wap.ab and https://cd.ef/g"), (V{"wap.ab", "https://cd.ef/g"}));
  EXPECT_EQ(Urls("nothing here"), V{});
  EXPECT_EQ(Urls("at the end www."), V{});
  EXPECT_EQ(Urls("short www.a"), V{});
  std::string text;
  for (int i = 0; i < 25; ++i) text += "www.s" + std::to_string(i) + ".com ";
  const V v = Urls(text);
  ASSERT_EQ(v.size(), 20u);
  EXPECT_EQ(v[19], "www.s19.com");
}

TEST(SmsEmails, AddressesAroundUrlsAndTheirLimits) {
  EXPECT_EQ(Emails("a@b"), V{"a@b"});
  EXPECT_EQ(Emails("mail jo.x@ex.com."), V{"jo.x@ex.com"});
  EXPECT_EQ(Emails("x a@b..c y"), V{"a@b"});
  EXPECT_EQ(Emails("p@q.r www.s@t.uv k@l"), (V{"p@q.r", "s@t.uv", "k@l"}));
  EXPECT_EQ(Emails("write to jo@ex.com."), V{"jo@ex.com"});
  EXPECT_EQ(Emails("no address"), V{});
  const std::string vl_Long = std::string(60, 'u') + "@host.org";
  // An entry holds fifty characters, so the "@" at index 60 is not reached and only the "u" run
  // remains.
  EXPECT_EQ(Emails(vl_Long + " x"), V{std::string(50, 'u')});
}

// The comparators return 0 for a match, as strcmp does, and ignore case.
TEST(SmsUrls, ComparatorsAndAlphabet) {
  EXPECT_EQ(sms5_01UrlComapareWww("wWw.x"), 0);
  EXPECT_EQ(sms5_01UrlComapareWww("ww"), 1);
  EXPECT_EQ(sms5_01UrlComapareWap("WaP.x"), 0);
  EXPECT_EQ(sms5_02UrlCompareHttp("HTTP://x"), 0);
  EXPECT_EQ(sms5_02UrlCompareHttp("HTTPS://x"), 1);
  EXPECT_EQ(sms5_16UrlCompareHttps("hTtPs://x"), 0);
  char url[] = "HTTPS://Ab.C";
  sms5_03UrlHttpLower(url);
  EXPECT_STREQ(url, "https://Ab.C");
  // The check edits the text in place, so it needs a writable array. Collapsing "@@@" moves the
  // rest left, which puts ".." at index 3 for the second call; the two calls depend on that order.
  char run[] = "a@@@b..c";
  EXPECT_TRUE(sms5_09CheckURLAlphabet(run + 1, false));
  EXPECT_STREQ(run, "a@b..c");
  EXPECT_TRUE(sms5_09CheckURLAlphabet(run + 3, false));
  EXPECT_STREQ(run, "a@b.c");
  char bang[] = "x!@y";
  EXPECT_TRUE(sms5_09CheckURLAlphabet(bang + 1, false));
  EXPECT_STREQ(bang, "x! y");
  char q[] = "?";
  EXPECT_FALSE(sms5_09CheckURLAlphabet(q, true));
}

// ---------------------------------------------------------------- callback URL

std::string Encode(const std::string& rp_Plain) {
  std::string out;
  // Each character becomes '0' plus its index in kTable: "1" gives "K", so its index is 27. The
  // text must hold only characters from the table, as a failed find would wrap round to "/".
  for (char c : rp_Plain) out += static_cast<char>('0' + std::string(smscburl::kTable).find(c));
  return out;
}

// A fixed present time keeps the expiry results independent of the day the tests run.
void SetNow(char* pp_Out, size_t vp_Room) { std::snprintf(pp_Out, vp_Room, "2026-12-16T05:00:00Z"); }

TEST(SmsCallback, TheSchemesLiteralVectorDecodes) {
  // "http://a.b/c" with type 1, expiry 2026-12-31T00:00:00Z, message "Hi".
  const char kVector[] = "//CBURL #U7CC?opp0n1p2|#TK|#ELJLPqKLqMKgJJoJJoJJm|#MHi;";
  // The encoder is checked against the literal first, so the cases built with it in the next test
  // rest on the same table.
  ASSERT_EQ(Encode("http://a.b/c"), "7CC?opp0n1p2");
  ASSERT_EQ(Encode("1"), "K");
  ASSERT_EQ(Encode("2026-12-31T00:00:00Z"), "LJLPqKLqMKgJJoJJoJJm");
  gp_sms_NowText = SetNow;
  t_SmsCallbackUrlFlag f;
  ASSERT_EQ(sms5_10GetURLComponent(kVector, sizeof kVector, &f), 1);
  EXPECT_STREQ(f.a_URL, "http://a.b/c");
  EXPECT_EQ(f.v_ContentType, 1);
  EXPECT_FALSE(f.s_ExpireDate);
  EXPECT_STREQ(f.a_Message, "Hi");
}

// Expiry is strict: one second before the present is expired, the same second is not. A message
// ends at ";" or after 38 characters, whereas a URL of 81 characters fails the whole text. Fields
// may come in another order, and a failed text still has to leave them empty.
TEST(SmsCallback, FieldsExpiryAndBadTexts) {
  gp_sms_NowText = SetNow;
  const std::string h = smscburl::kHeader;
  const struct {
    std::string text;
    u8 result;
    const char* url;
    u8 type;
    bool expired;
    std::string message;
  } cases[] = {
      {h + "#E" + Encode("2026-12-16T04:59:59Z") + "|#M;", 1, "", 0, true, ""},
      {h + "#E" + Encode("2025-01-01T00:00:00Z"), 1, "", 0, true, ""},     // long past: expired too
      {h + "#E" + Encode("2026-12-16T05:00:00Z"), 1, "", 0, false, ""},
      {h + "#T" + Encode("3") + "|#U" + Encode("www.x"), 1, "www.x", 3, false, ""},
      {h + "#Mabc;def", 1, "", 0, false, "abc"},
      {h + "#M" + std::string(60, 'm'), 1, "", 0, false, std::string(38, 'm')},
      {h + "#U" + Encode(std::string(81, 'a')), 0, "", 0, false, ""},   // a URL longer than its field
      {h + "#U" + std::string("~~"), 0, "", 0, false, ""},              // outside the table
      {"//CBURL", 0, "", 0, false, ""},
      {"hello", 0, "", 0, false, ""},
  };
  for (const auto& c : cases) {
    t_SmsCallbackUrlFlag f;
    ASSERT_EQ(sms5_10GetURLComponent(c.text.c_str(), static_cast<u16>(c.text.size()), &f), c.result) << c.text;
    EXPECT_STREQ(f.a_URL, c.url) << c.text;
    EXPECT_EQ(f.v_ContentType, c.type) << c.text;
    EXPECT_EQ(f.s_ExpireDate, c.expired) << c.text;
    EXPECT_EQ(f.a_Message, c.message) << c.text;
  }
}

// Form 0 has the text at byte 0, and the header's case matters. Form 1 has a length in byte 1 and
// the text from byte 2; a length of 7 cannot cover the eight-character header.
TEST(SmsCallback, TheCheckReadsEachBasicForm) {
  char gsm[161] = "//CBURL #Mx;";
  EXPECT_TRUE(sms5_13CheckCallbackUrl(gsm, 0));
  gsm[2] = 'c';
  EXPECT_FALSE(sms5_13CheckCallbackUrl(gsm, 0));
  char bits8[161] = {0, 9};
  std::memcpy(bits8 + 2, "//CBURL x", 9);
  EXPECT_TRUE(sms5_13CheckCallbackUrl(bits8, 1));
  bits8[1] = 7;
  EXPECT_FALSE(sms5_13CheckCallbackUrl(bits8, 1));
  char ucs2[161] = {static_cast<char>(0x80), 8};
  // Each character takes two bytes from offset 2, high byte first, so the header goes into the odd
  // offsets. A high byte other than zero, set below at offset 2, breaks the match.
  for (int k = 0; k < 8; ++k) ucs2[3 + 2 * k] = smscburl::kHeader[k];
  EXPECT_TRUE(sms5_13CheckCallbackUrl(ucs2, 2));
  ucs2[2] = 1;
  EXPECT_FALSE(sms5_13CheckCallbackUrl(ucs2, 2));
}

}  // namespace
