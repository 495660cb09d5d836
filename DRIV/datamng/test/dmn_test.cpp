// String conversion between UCS2, GSM and ASCII IRV: routes, exact and
// approximate tables, status, counted strings, and the tables themselves.
#include <string>
#include <vector>

#include "dmn.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;

// Fixture that starts the kernel pools before each test, because the converter takes its records
// and texts from them. Its Convert helper runs one whole cycle: it builds the source, converts,
// copies the result into ordinary vectors and gives the blocks back, so the tests compare plain
// values and own no pool memory.
class DmnTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), 10);
  }
  struct Out {
    Bytes text;  // the bytes the length covers (with the count or NUL of mode 2)
    u16 length;
    u8 format, status;
  };
  // A length of 0xFFFF means derive it from the bytes: {0, 2, 0, 'H', 0, 0xE9} as counted UCS2
  // gives (6 - 2) / 2 = 2 characters. A test passes a length itself when the first two bytes are
  // to be read as a character.
  static Out Convert(Bytes in, u8 from, u8 to, u8 mode = DMN_MODE_PLAIN, u16 length = 0xFFFF) {
    if (length == 0xFFFF)
      length = static_cast<u16>((in.size() - (mode == DMN_MODE_COUNTED && from == DMN_UCS2 ? 2 : 0)) /
                                dmn2_102CharacterLength(from));
    const t_dmn_String s = {in.empty() ? nullptr : in.data(), length, from};
    t_dmn_ConvertedString* r = dmn2_00ConvertString(&s, to, mode);
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return {};
    // The compared bytes include the count or NUL on top of the length: two characters to counted
    // UCS2 give 2 * 2 + 2 = 6.
    u32 n = static_cast<u32>(r->v_Length) * dmn2_102CharacterLength(to);
    if (mode == DMN_MODE_COUNTED && to == DMN_UCS2) n += 2;
    if (mode == DMN_MODE_COUNTED && to == DMN_GSM) n += 1;
    // The text is copied here because the next call releases the block it lies in.
    Out o{Bytes(r->p_String, r->p_String + n), r->v_Length, r->v_Format, r->v_Status};
    dmn2_01DesallocConvertString(r);
    return o;
  }
};

// Stores each 16-bit unit high byte first, as the conversion tables expect: U+0159 becomes 0x01,
// 0x59.
Bytes Ucs2(std::u16string s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<u8>(c >> 8));
    b.push_back(static_cast<u8>(c));
  }
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Runs each row in plain mode and checks text, status, format and length. One poor character sets
// the status of the whole string: in the c cedilla row the small letter is exact and the capital
// approximated, so the row expects DMN_APPROXIMATED.
TEST_F(DmnTest, PlainConversionsTakeTheRouteAndReportTheWorstCharacter) {
  struct Case {
    const char* what;
    Bytes in;
    u8 from, to;
    Bytes out;
    u8 status;
  };
  // Rows between UCS2 and ASCII IRV exercise both steps: in "a{" the brace becomes '(' in the
  // first step with status 1, and the exact second step must not lower it.
  const Case cases[] = {
      {"e acute exact", Ucs2(u"\u00e9"), DMN_UCS2, DMN_GSM, {0x05}, DMN_EXACT},
      {"r caron, i acute approximated", Ucs2(u"\u0159\u00ed"), DMN_UCS2, DMN_GSM, Text("ri"), DMN_APPROXIMATED},
      {"at sign held as 0x80", Ucs2(u"@a"), DMN_UCS2, DMN_GSM, {0x80, 'a'}, DMN_EXACT},
      {"c cedilla is GSM 9, capital approximated to it", Ucs2(u"\u00e7\u00c7"), DMN_UCS2, DMN_GSM, {0x09, 0x09},
       DMN_APPROXIMATED},
      {"Greek small to GSM capitals and Latin shapes", Ucs2(u"\u03b4\u03b1\u03c3"), DMN_UCS2, DMN_GSM,
       {0x10, 'A', 0x18}, DMN_APPROXIMATED},
      {"nothing alike: default", Ucs2(u"a\u4e2d"), DMN_UCS2, DMN_GSM, {'a', '?'}, DMN_DEFAULT_USED},
      {"GSM to UCS2", {0x80, 0x24, 0x09, 'Z'}, DMN_GSM, DMN_UCS2, Ucs2(u"@\u00a4\u00e7Z"), DMN_EXACT},
      {"GSM 0 has no UCS2 row", {0x00}, DMN_GSM, DMN_UCS2, Ucs2(u"?"), DMN_DEFAULT_USED},
      {"circumflex from ASCII", {0x5E}, DMN_ASCII_IRV, DMN_GSM, Text("?"), DMN_DEFAULT_USED},
      {"circumflex GSM to GSM copied", {0x5E}, DMN_GSM, DMN_GSM, {0x5E}, DMN_EXACT},
      {"ASCII exact and approximated", Text("@$_[~"), DMN_ASCII_IRV, DMN_GSM, {0x00, 0x02, 0x11, '(', '-'},
       DMN_APPROXIMATED},
      {"GSM to ASCII", {0x00, 0x05, 0x40, 'q'}, DMN_GSM, DMN_ASCII_IRV, Text("@e!q"), DMN_APPROXIMATED},
      // Two steps through GSM; the first step's approximation is kept.
      {"UCS2 to ASCII", Ucs2(u"\u0159x"), DMN_UCS2, DMN_ASCII_IRV, Text("rx"), DMN_APPROXIMATED},
      {"ASCII to UCS2", Text("a{"), DMN_ASCII_IRV, DMN_UCS2, Ucs2(u"a("), DMN_APPROXIMATED},
      {"ASCII to UCS2 exact", Text("@1"), DMN_ASCII_IRV, DMN_UCS2, Ucs2(u"?1"), DMN_DEFAULT_USED},
  };
  for (const Case& c : cases) {
    const Out o = Convert(c.in, c.from, c.to);
    EXPECT_EQ(o.text, c.out) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(o.format, c.to) << c.what;
    // The length counts characters, so the expected bytes are divided by the target width: "a(" in
    // UCS2 is 4 bytes and 2 characters.
    EXPECT_EQ(o.length, c.out.size() / dmn2_102CharacterLength(c.to)) << c.what;
  }
}

TEST_F(DmnTest, EmptyStringsAndMissingRoutes) {
  const u8 formats[] = {DMN_FORMAT_NONE, DMN_UCS2, DMN_GSM, DMN_ASCII_IRV};
  // Covers all 32 combinations of source, target and mode, including pairs that have no route.
  for (u8 from : formats)
    for (u8 to : formats)
      for (u8 mode : {DMN_MODE_PLAIN, DMN_MODE_COUNTED}) {
        const t_dmn_String s = {nullptr, 0, from};
        t_dmn_ConvertedString* r = dmn2_00ConvertString(&s, to, mode);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->v_Length, 0);
        // Exact is expected even without a route, because an empty source returns before the route
        // lookup.
        EXPECT_EQ(r->v_Status, DMN_EXACT) << int(from) << "->" << int(to);
        EXPECT_EQ(r->p_String[0], 0);
        // Two zero bytes are checked so that an empty result can be read as a NUL or as a zero
        // count, whatever the target format.
        EXPECT_EQ(r->p_String[1], 0);
        dmn2_01DesallocConvertString(r);
      }
  // Once there is text to convert, the same kind of pair does need a route, and the result comes
  // back empty with DMN_NO_ROUTE.
  const Out none = Convert(Text("ab"), DMN_FORMAT_NONE, DMN_UCS2);
  EXPECT_EQ(none.status, DMN_NO_ROUTE);
  EXPECT_EQ(none.length, 0);
  // Equal formats are copied without a lookup, so format 0 works here although no route starts
  // from it.
  const Out same = Convert(Text("ab"), DMN_FORMAT_NONE, DMN_FORMAT_NONE);
  EXPECT_EQ(same.text, Text("ab"));
  EXPECT_EQ(same.status, DMN_EXACT);
  dmn2_01DesallocConvertString(nullptr);
}

TEST_F(DmnTest, CountedStringsCarryTheirCountOrNul) {
  // A UCS2 result gets its count first; a GSM result ends with a NUL.
  Out o = Convert(Text("Hi"), DMN_GSM, DMN_UCS2, DMN_MODE_COUNTED);
  EXPECT_EQ(o.text, (Bytes{0, 2, 0, 'H', 0, 'i'}));
  o = Convert(Text("Hi"), DMN_ASCII_IRV, DMN_UCS2, DMN_MODE_COUNTED);
  // This goes through GSM in two steps and must match the one-step result above: the NUL of the
  // middle text is not converted and only the final text carries a count.
  EXPECT_EQ(o.text, (Bytes{0, 2, 0, 'H', 0, 'i'}));
  o = Convert(Bytes{0, 2, 0, 'H', 0, 0xe9}, DMN_UCS2, DMN_GSM, DMN_MODE_COUNTED);
  // The count 0, 2 is skipped and the closing NUL is compared as a third byte.
  EXPECT_EQ(o.text, (Bytes{'H', 0x05, 0}));
  // A zero count is not skipped: it is read as a character.
  o = Convert(Bytes{0, 0, 0, 'H'}, DMN_UCS2, DMN_GSM, DMN_MODE_COUNTED, 2);
  // The length is given as 2 because the derived one would be (4 - 2) / 2 = 1. The zero pair then
  // counts as the first character and comes out as the default '?'.
  EXPECT_EQ(o.text, (Bytes{'?', 'H', 0}));
  EXPECT_EQ(o.status, DMN_DEFAULT_USED);
  // Same format: copied with the count.
  o = Convert(Bytes{0, 1, 0x01, 0x59}, DMN_UCS2, DMN_UCS2, DMN_MODE_COUNTED);
  EXPECT_EQ(o.text, (Bytes{0, 1, 0x01, 0x59}));
  o = Convert(Text("ab"), DMN_GSM, DMN_GSM, DMN_MODE_COUNTED);
  // Only 'a' and 'b' are copied from the source; the NUL comes from the zeroed block.
  EXPECT_EQ(o.text, (Bytes{'a', 'b', 0}));
}

TEST_F(DmnTest, OverLongSourcesAreRefusedWhole) {
  // 4097 two-byte characters, one over the limit; the source is refused before any character is
  // converted.
  Bytes big(2 * (DMN_MAX_LENGTH + 1), 0x41);
  const Out o = Convert(big, DMN_UCS2, DMN_GSM);
  EXPECT_EQ(o.status, DMN_NO_ROUTE);
  EXPECT_EQ(o.length, 0);
  // Exactly 4096 characters is still accepted. Only the length is checked, as the content does not
  // matter here.
  const Out ok = Convert(Bytes(2 * DMN_MAX_LENGTH, 0), DMN_UCS2, DMN_GSM);
  EXPECT_EQ(ok.length, DMN_MAX_LENGTH);
}

// The expected t1 and t2 are positions in ar_dmn_ConversionTable, so reordering that table changes
// these rows. 255 in t2 means a single step; with status 255 both positions are 255.
TEST(DmnRoutes, OneStepFirstThenTwoThroughGsm) {
  struct Case {
    u8 from, to, status, t1, t2;
  };
  const Case cases[] = {
      {DMN_GSM, DMN_UCS2, 0, 0, 255},       {DMN_UCS2, DMN_GSM, 0, 1, 255},  {DMN_ASCII_IRV, DMN_GSM, 0, 2, 255},
      {DMN_GSM, DMN_ASCII_IRV, 0, 3, 255},  {DMN_UCS2, DMN_ASCII_IRV, 0, 1, 3}, {DMN_ASCII_IRV, DMN_UCS2, 0, 2, 0},
      {DMN_FORMAT_NONE, DMN_GSM, 255, 255, 255}, {DMN_GSM, 7, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // Left unset on purpose of the check: the call must fill all three fields, also when it finds
    // no route.
    t_dmn_StatusTable s;
    dmn2_104ConversionTable(c.from, c.to, &s);
    EXPECT_EQ(s.v_Status, c.status) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(s.v_Table1, c.t1) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(s.v_Table2, c.t2) << int(c.from) << "->" << int(c.to);
  }
}

// The routes' direct indexes give what searching their tables in order
// gives, for every source character.
TEST(DmnRoutes, IndexesAnswerAsTheTableSearch) {
  for (u8 route = 0; route < DMN_NB_ROUTES; ++route) {
    const t_dmn_ConversionTables& r = ar_dmn_ConversionTable[route];
    const u8 in = dmn2_102CharacterLength(r.v_InputFormat);
    const u8 out = dmn2_102CharacterLength(r.v_OutputFormat);
    // Each possible key is tried, 65536 for a two-byte input and 256 for a one-byte one.
    const u32 keys = in == 2 ? 65536 : 256;
    u32 mismatches = 0, found = 0;
    for (u32 k = 0; k < keys; ++k) {
      // A one-byte key sits in key[0] and key[1] is then ignored; a two-byte key is split high
      // byte first, 0x0159 into 0x01, 0x59.
      const u8 key[2] = {static_cast<u8>(in == 2 ? k >> 8 : k), static_cast<u8>(k)};
      u8 want[2] = {0, 0};
      u8 want_status = DMN_DEFAULT_USED;
      for (u8 t = 0; t < r.v_NumberOfTables; ++t) {
        // The default is preset in the output's width, '?' or 0x00, '?', because a search that
        // misses leaves the buffer as it was.
        want[0] = out == 1 ? '?' : 0;
        want[1] = out == 1 ? 0 : '?';
        const t_dmn_ConvertTable& c = r.p_ConversionTables[t];
        if (dmn2_100SearchCharacter(key, want, in, out, c.p_Table, c.v_ReadAccess) == 1) {
          want_status = c.v_ConversionStatus;
          ++found;
          // Later tables must not replace an earlier hit, so the order of a route's tables decides
          // between an exact and an approximate answer.
          break;
        }
      }
      u8 got[2] = {0, 0};
      const u8 got_status = dmn2_101CharacterConversion(key, got, route);
      if (got_status != want_status || got[0] != want[0] || (out == 2 && got[1] != want[1])) {
        // Only the first differing key is reported, so a broken index does not print thousands of
        // failures; the total is checked after the loop.
        if (mismatches++ == 0) ADD_FAILURE() << "route " << int(route) << " key " << std::hex << k;
      }
    }
    EXPECT_EQ(mismatches, 0u) << int(route);
    // Without this, a route whose searches all miss could pass by agreeing on the default alone.
    EXPECT_GT(found, 0u) << int(route);
  }
}

// Every GSM value of the tables is a code of the alphabet; the UCS2 keys of
// the approximation table ascend and none of them is an exact character.
TEST(DmnTables, ValuesAreGsmCodesAndKeysAscend) {
  std::vector<bool> gsm(256, false);
  const t_dmn_ElementaryTable& e = ar_dmn_Ucs2Gsm;
  // Rows are three bytes, two of UCS2 and one of GSM, so the GSM code of row k is at 3 * k + 2.
  for (u16 k = 0; k < e.v_NumberOfElements; ++k) gsm[e.p_Table[3 * k + 2]] = true;
  // Counts distinct codes, so a repeated GSM value does not make up for a missing one.
  EXPECT_EQ(std::count(gsm.begin(), gsm.end(), true), 128);
  EXPECT_FALSE(gsm[0x00]);
  EXPECT_TRUE(gsm[0x80]);
  const t_dmn_ElementaryTable& a = ar_dmn_UCS2ToApproGsm;
  ASSERT_EQ(a.v_NumberOfElements, 348);
  u16 last = 0;
  for (u16 k = 0; k < a.v_NumberOfElements; ++k) {
    const u8* r = a.p_Table + 3 * k;
    const u16 u = static_cast<u16>(r[0] << 8 | r[1]);
    // Strictly greater, so a duplicate key fails as well as one out of order.
    EXPECT_GT(u, last) << k;
    last = u;
    EXPECT_TRUE(gsm[r[2]]) << std::hex << u;
    u8 out[1];
    // The row itself serves as the key, since its first two bytes are the UCS2 character. A hit
    // would mean the character also has an exact row.
    EXPECT_EQ(dmn2_100SearchCharacter(r, out, 2, 1, &e, DMN_READ_FIRST), 255) << std::hex << u;
    const bool in_range = (u >= 0x5B && u <= 0x7E) || (u >= 0xA0 && u <= 0x1FF) || (u >= 0x374 && u <= 0x3CE);
    EXPECT_TRUE(in_range) << std::hex << u;
  }
  // These rows are two bytes, ASCII then GSM. Code 0 is allowed besides the collected set because
  // '@' from ASCII becomes GSM 0x00, while the UCS2 table holds it as 0x80.
  for (const t_dmn_ElementaryTable* t : {&ar_dmn_AsciiIRVToGsm, &ar_dmn_AsciiIRVToApproGsm})
    for (u16 k = 0; k < t->v_NumberOfElements; ++k) EXPECT_TRUE(gsm[t->p_Table[2 * k + 1]] || t->p_Table[2 * k + 1] == 0);
  EXPECT_EQ(ar_dmn_AsciiIRVToGsm.v_NumberOfElements, 89);
  EXPECT_EQ(ar_dmn_AsciiIRVToApproGsm.v_NumberOfElements, 8);
  EXPECT_EQ(ar_dmn_GsmToApproAsciiIRV.v_NumberOfElements, 27);
}

}  // namespace
