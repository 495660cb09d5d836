/*
 * Sets up and tears down the phonebook module around each test and builds the text the tests use.
 * Two builders lay out names as big-endian 16-bit units behind a count, and a converter gives the
 * UTF-8 to expect back.
 */
#include "dirtest.h"

#include "din0state.h"

namespace dirtest {

void DirTest::SetUp() {
  SpvTest::SetUp();
  lk3_0InitEditBuffer();
  dir0_0init();
  v_din_LcdState = 1;  // lit, as after the keys that reach these screens (a call wakes only a dark display)
}

void DirTest::TearDown() {
  // Both edit buffer calls come before the count, so only blocks still held after them fail the
  // test.
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  EXPECT_EQ(Held(), 0) << "pool blocks kept";
  SpvTest::TearDown();
}

std::string DirTest::Entry1() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "<none>";
}

void DirTest::SetEntry1(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

void CardText(u8* pp_Field, size_t vp_Size, const std::u16string& t) {
  std::memset(pp_Field, 0, vp_Size);
  // The count is the full text length, even when the loop below stores fewer characters.
  pp_Field[0] = static_cast<u8>(t.size() >> 8);
  pp_Field[1] = static_cast<u8>(t.size());
  for (size_t i = 0; i < t.size() && 3 + 2 * i < vp_Size; ++i) {
    pp_Field[2 + 2 * i] = static_cast<u8>(t[i] >> 8);
    pp_Field[3 + 2 * i] = static_cast<u8>(t[i]);
  }
}

void SimUcs2(char* pp_Name, const std::u16string& t) {
  std::memset(pp_Name, 0xFF, 51);
  pp_Name[0] = static_cast<char>(0x80);
  pp_Name[1] = static_cast<char>(t.size());
  // Only whole pairs fit: at most 24 characters, in bytes 2 to 49, leaving byte 50 at 0xFF.
  for (size_t i = 0; i < t.size() && 3 + 2 * i < 51; ++i) {
    pp_Name[2 + 2 * i] = static_cast<char>(t[i] >> 8);
    pp_Name[3 + 2 * i] = static_cast<char>(t[i]);
  }
}

std::string Utf8(const std::u16string& t) {
  std::string s;
  for (char16_t c : t) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+674E becomes E6 9D 8E. Surrogates are not paired; each half gets three bytes.
      s += static_cast<char>(0xE0 | c >> 12);
      s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

}  // namespace dirtest
