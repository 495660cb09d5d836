// The SIM UCS2 alpha formats, the applications' UCS2 strings, characters
// to UCS2 and alphabetical weights.
#include "din3gd.h"
#include "spvtest.h"
#include "upvi.h"

namespace {

using Bytes = std::vector<u8>;

// Checks how SIM text fields in the 0x80, 0x81 and 0x82 formats become plain 0x80 fields or the
// applications' counted strings, how those strings turn back into SIM bytes, and how characters
// are weighted for sorting. Inputs are short byte lists compared with complete expected buffers,
// so the 0xFF fill is fixed along with the text. The unknown-format test reads the General Defense
// reports through the fixture. The round-trip test reuses buffers filled by earlier steps, so its
// order matters.
class Ucs2Test : public spvtest::SpvTest {};

// High byte first, the order in which the converters store a character: 0x20 0xAC reads as 0x20AC.
u16 Pair(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

TEST(Ucs2Characters, GsmAndApplicationCharacters) {
  // Codes below 0x80 must give the same result through both converters, which is why this list
  // runs through the two of them.
  const std::pair<u8, u16> gsm[] = {{0x00, 0x0040}, {0x01, 0x00A3}, {0x02, 0x0024}, {0x10, 0x0394}, {0x1B, 0x0020},
                                    {0x24, 0x00A4}, {0x41, 0x0041}, {0x5B, 0x00C4}, {0x7F, 0x00E0}, {0x0A, 0x000A}};
  for (const auto& [c, u] : gsm) {
    u8 out[2];
    upv5_10GsmRecChrToUcs2RecChr(c, out);
    EXPECT_EQ(Pair(out), u) << std::hex << int(c);
    upv5_14GsmAppiChrToUcs2RecChr(c, out);
    EXPECT_EQ(Pair(out), u) << std::hex << int(c);
  }
  // Codes from 0x80 up belong to the application alphabet alone: 0x80 stands for '@' and 0xF0 for
  // the euro sign, while 0xE9 keeps its own value.
  const std::pair<u8, u16> appi[] = {{0x80, 0x0040}, {0x91, 0x005E}, {0xA2, 0x007B}, {0xF0, 0x20AC}, {0xE9, 0x00E9}};
  for (const auto& [c, u] : appi) {
    u8 out[2];
    upv5_14GsmAppiChrToUcs2RecChr(c, out);
    EXPECT_EQ(Pair(out), u) << std::hex << int(c);
  }
}

TEST(Ucs2Formats, ExpandedTo80) {
  // In the first row the base byte 0x08 is shifted left by 7 to give 0x0400. Character 0x81 has
  // its top bit set and adds its low 7 bits, giving 0x0401; 0x41 has it clear and is taken from
  // the GSM alphabet. The 0x82 row carries the whole base, 0x0410, so 0x81 becomes 0x0411. In
  // "output full", 6 bytes hold the format byte, two pairs and one 0xFF, as half a pair is not
  // written.
  const struct {
    const char* name;
    Bytes sim;
    u16 out_length;
    Bytes expanded;
    u16 characters;
  } cases[] = {
      {"0x81, base byte 0x08", {0x81, 0x02, 0x08, 0x81, 0x41}, 7, {0x80, 0x04, 0x01, 0x00, 0x41, 0xFF, 0xFF}, 2},
      {"0x82, 16-bit base", {0x82, 0x02, 0x04, 0x10, 0x81, 0x00}, 5, {0x80, 0x04, 0x11, 0x00, 0x40}, 2},
      {"count beyond the field", {0x81, 0x09, 0x08, 0x90}, 7, {0x80, 0x04, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"output full", {0x81, 0x03, 0x08, 0x81, 0x82, 0x83}, 6, {0x80, 0x04, 0x01, 0x04, 0x02, 0xFF}, 2},
      {"0x80 copied, odd length", {0x80, 0x00, 0x41, 0x00, 0x42, 0xFF, 0xFF}, 6, {0x80, 0x00, 0x41, 0x00, 0x42, 0xFF}, 2},
      {"0x81 header cut", {0x81, 0x05}, 3, {0x80, 0xFF, 0xFF}, 0},
  };
  for (const auto& c : cases) {
    // The 0xAA fill appears in no expected result, so a byte the converter left unwritten would
    // show up.
    Bytes out(c.out_length, 0xAA);
    EXPECT_EQ(upv5_2AllUcs2RecStrToUcs2RecStrType80(out.data(), c.sim.data(), c.out_length,
                                                    static_cast<u16>(c.sim.size())),
              c.characters)
        << c.name;
    EXPECT_EQ(out, c.expanded) << c.name;
  }
}

TEST_F(Ucs2Test, LengthsAndUnknownFormats) {
  // A 0x80 text ends at 0xFFFF, at 0x0000 or where no whole pair is left. For 0x81 the count byte
  // is limited by the bytes present: 9 announced with one there gives 1.
  const struct {
    Bytes s;
    u16 characters;
  } cases[] = {{{0x80, 0x00, 0x41, 0x00, 0x42, 0xFF, 0xFF}, 2}, {{0x80, 0x00, 0x41, 0x00, 0x00}, 1},
               {{0x81, 0x03, 0x08, 0x41, 0x42, 0x43}, 3},       {{0x81, 0x09, 0x08, 0x41}, 1},
               {{0x82, 0x02, 0x00, 0x00, 0x41}, 1},             {{0x80, 0x00}, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(upv5_5GetLengthUcs2RecStrInChar(c.s.data(), static_cast<u16>(c.s.size())), c.characters);
  // The valid and cut fields above must raise no report, so the list checked below comes from the
  // bad format alone.
  EXPECT_TRUE(Gd().empty());
  const u8 bad[4] = {0x83, 1, 2, 3};
  u8 out[8];
  EXPECT_EQ(upv5_5GetLengthUcs2RecStrInChar(bad, 4), 0);
  EXPECT_EQ(upv5_2AllUcs2RecStrToUcs2RecStrType80(out, bad, 8, 4), 0);
  // The SIM bytes arrive here without their format byte, so the format is passed as the last
  // argument, and 0x83 there is what gets refused.
  upv5_3Ucs2RecStrToUcs2AppiStr(out, bad, 8, 4, 0x83);
  EXPECT_EQ(upv5_4AppiToUcs2WithoutTypeByte(out, bad, 8, 4), 0);
  upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(out, bad, 8, 4);
  // Reports are listed in call order, and the third byte of the code matches the function number:
  // upv5_5 gives 0x66050500, then come 2, 3, 4 and 6.
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66050500, 0x66050200, 0x66050300, 0x66050400, 0x66050600}));
  EXPECT_EQ(GdLevels(), Bytes(5, DIN_GD_BLOCKING));
}

TEST(Ucs2Formats, ApplicationStringsBothWays) {
  // 0x80: the application form carries the count.
  const Bytes sim80 = {0x04, 0x10, 0x00, 0x41, 0xFF, 0xFF};
  Bytes appi(8, 0);
  upv5_3Ucs2RecStrToUcs2AppiStr(appi.data(), sim80.data(), 8, 6, 0x80);
  EXPECT_EQ(appi, (Bytes{0x80, 0x02, 0x04, 0x10, 0x00, 0x41, 0xFF, 0xFF}));
  Bytes back(6, 0);
  // Returns the bytes used before the fill: two pairs make 4, and the last two bytes of the field
  // become 0xFF.
  EXPECT_EQ(upv5_4AppiToUcs2WithoutTypeByte(back.data(), appi.data(), 6, 8), 4);
  EXPECT_EQ(back, (Bytes{0x04, 0x10, 0x00, 0x41, 0xFF, 0xFF}));
  Bytes small(5, 0);
  upv5_3Ucs2RecStrToUcs2AppiStr(small.data(), sim80.data(), 5, 6, 0x80);  // room for one pair
  EXPECT_EQ(small, (Bytes{0x80, 0x01, 0x04, 0x10, 0xFF}));

  // 0x81: the SIM bytes after the format byte, as they are.
  const Bytes sim81 = {0x02, 0x08, 0x81, 0x41};
  upv5_3Ucs2RecStrToUcs2AppiStr(appi.data(), sim81.data(), 8, 4, 0x81);
  EXPECT_EQ(appi, (Bytes{0x81, 0x02, 0x08, 0x81, 0x41, 0xFF, 0xFF, 0xFF}));
  // The count and the base byte are part of the SIM data in this format, so the 4 bytes are those
  // two plus two characters.
  EXPECT_EQ(upv5_4AppiToUcs2WithoutTypeByte(back.data(), appi.data(), 6, 8), 4);
  EXPECT_EQ(back, (Bytes{0x02, 0x08, 0x81, 0x41, 0xFF, 0xFF}));

  // The 0x80 form with the count first.
  Bytes gui(5, 0);
  // Works on the 0x81 string left in appi by the step above. No output size is passed, so the
  // buffer must hold the count byte and both pairs, 5 bytes.
  upv5_7AppiToUcs2Type80ForGUI(gui.data(), appi.data());
  EXPECT_EQ(gui, (Bytes{0x02, 0x04, 0x01, 0x00, 0x41}));
  const Bytes appi80 = {0x80, 0x02, 0x04, 0x10, 0x00, 0x41};
  Bytes with_length(4, 0);
  upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(with_length.data(), appi80.data(), 4, 6);
  EXPECT_EQ(with_length, (Bytes{0x01, 0x04, 0x10, 0xFF}));  // one pair fits: the count says so
}

TEST(Ucs2Formats, AsciiTo80) {
  u8 out[7];
  EXPECT_EQ(upv5_9AsciiRecStrToUcs2RecStr(reinterpret_cast<const u8*>("AB"), out, 7), 0);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x80, 0x00, 0x41, 0x00, 0x42}));
  // The literal is split because a hex escape takes as many hex digits as follow, and the C would
  // otherwise become part of it.
  EXPECT_EQ(upv5_9AsciiRecStrToUcs2RecStr(reinterpret_cast<const u8*>("AB\xE9" "C"), out, 7), 2);
  // Six bytes leave room for the format byte and two pairs. The text is cut after "AB" and the
  // result is still 0, so the return value does not tell the caller about a cut.
  EXPECT_EQ(upv5_9AsciiRecStrToUcs2RecStr(reinterpret_cast<const u8*>("ABCD"), out, 6), 0);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x80, 0x00, 0x41, 0x00, 0x42}));
}

TEST_F(Ucs2Test, AlphabeticalWeights) {
  // The table: sorted, inside U+0001-U+0457, every row found through the hash.
  for (u16 i = 1; i < UPV_NB_ALPHA_CHARS; ++i)
    EXPECT_LT(ar_upv_AlphaUCS2Chars[i - 1].v_UCS2Character, ar_upv_AlphaUCS2Chars[i].v_UCS2Character);
  EXPECT_EQ(ar_upv_AlphaUCS2Chars[0].v_UCS2Character, 0x0001);
  EXPECT_LE(ar_upv_AlphaUCS2Chars[UPV_NB_ALPHA_CHARS - 1].v_UCS2Character, 0x0457);
  for (const t_upv_AlphaUCS2Char& r : ar_upv_AlphaUCS2Chars)
    EXPECT_EQ(upv5_13GetPCCAlphabeticalWeight(r.v_UCS2Character), r.v_AlphabeticalWeight) << std::hex << r.v_UCS2Character;
  EXPECT_EQ(a_upv_HashTableUCS2[0].v_UCS2Value, 1);
  // The second hash entry starts at row 517, and its value must equal that row's character; adding
  // a row before it means updating the hash table too.
  EXPECT_EQ(a_upv_HashTableUCS2[1].v_IndexInUCS2Table, 517);
  EXPECT_EQ(a_upv_HashTableUCS2[1].v_UCS2Value, ar_upv_AlphaUCS2Chars[517].v_UCS2Character);

  EXPECT_EQ(upv5_13GetPCCAlphabeticalWeight(0x0001), 257);
  EXPECT_EQ(upv5_13GetPCCAlphabeticalWeight(0x000A), 65530);
  EXPECT_EQ(upv5_13GetPCCAlphabeticalWeight(0x000D), 65531);
  // 0xFFFE means no weight. 0x0000 and 0x0458 lie just outside the table's span, 0x007F and 0x0180
  // inside it but without a weight.
  for (u16 c : {0x0000, 0x0458, 0x007F, 0x0180, 0x4E2D}) EXPECT_EQ(upv5_13GetPCCAlphabeticalWeight(c), 0xFFFE) << c;

  // Letters in alphabetical order, each with its variants before the next.
  auto w = upv5_13GetPCCAlphabeticalWeight;
  EXPECT_LT(w('9'), w('A'));
  // Stops before 'Z' because each step looks at the next letter. Adding 0x20 gives the small
  // letter and 0x21 the next small one, so 'a' sorts before 'B' and 'A' before 'b'.
  for (char c = 'A'; c < 'Z'; ++c) {
    EXPECT_LT(w(c), w(c + 1));
    EXPECT_LT(w(c + 0x20), w(c + 1));
    EXPECT_LT(w(c), w(c + 0x21));
  }
  EXPECT_LT(w(0x00C9), w('F'));  // E acute
  EXPECT_GT(w(0x00C9), w('e'));
  EXPECT_LT(w(0x00DF), w('t'));  // sharp s
  EXPECT_LT(w(0x0391), w(0x0392));  // Greek alpha, beta
  EXPECT_LT(w(0x0410), w(0x0411));  // Cyrillic A, BE
  EXPECT_LT(w(0x0401), w(0x0416));  // IO among E's variants, before ZHE

  // Here 0 is a real weight, given to 0x4E2D and 0x9FFF, so callers must test for 0xFFFE instead.
  // 0x058F and 0xA000 sit one step outside the ranges, and 0x0041 gets its weight from upv5_13.
  const std::pair<u16, u16> ranges[] = {{0x0590, 272}, {0x05FF, 272}, {0x0627, 288}, {0x0915, 304}, {0xE200, 304},
                                        {0x0E01, 256}, {0x3001, 16},  {0x4E2D, 0},   {0x9FFF, 0},   {0x0041, 0xFFFE},
                                        {0x058F, 0xFFFE}, {0xA000, 0xFFFE}};
  for (const auto& [c, weight] : ranges) EXPECT_EQ(upv5_12IsUCS2CharInRange(c), weight) << std::hex << c;
}

}  // namespace
