// The text writers fed UTF-8 texts of any bytes and length, any window id,
// format bits, fonts, areas and single-line lengths. Input: at most 16
// records of a kind byte (modulo 5):
//   0 line window: id, format (2 bytes), invalid, text;
//   1 format area: x, y, w, h (2 bytes each), font, format, invalid, text;
//   2 format area on a position record: the same fields;
//   3 single lines: area, length, image length (2 bytes), format, offset,
//     then the units of the text (2 bytes each);
//   4 sliding text: length (2 bytes), font, slot, text.
// A text is a length (2 bytes, up to 1023) and its bytes. Nothing may read
// or write past a buffer (the sanitizers watch); the format area is left
// where the writer put it.
#include "fixture.h"
#include "fuzzgd.h"
#include "lk4int.h"
#include "rtkmsgtest.h"

namespace {

std::vector<u8> Text(fuzzkit::Input& in) { return in.Bytes(in.Word() % 1024); }
const char* Chars(const std::vector<u8>& v) { return reinterpret_cast<const char*>(v.data()); }

void WriteSeeds() {
  fuzzkit::WriteSeed("window-99-wrap", {0, 0x99, 0, 2, 1, 0, 11, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  fuzzkit::WriteSeed("format-right-end", {1, 0, 0, 0, 10, 0, 128, 0, 48, 4, 0x03, 1, 0, 5, 0xE4, 0xB8, 0xAD, 'a', 'b'});
  fuzzkit::WriteSeed("window-past-line-10", {0, 0x95, 0, 0, 1, 0, 3, 'a', 'b', 'c', 3, 0, 40, 1, 0x20, 0, 4, 0, 'x',
                                             0, 'y'});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (int r = 0; r < 16 && !in.Empty(); ++r) {
    switch (in.Byte() % 5) {
      case 0: {
        const char id = static_cast<char>(in.Byte());
        const u16 format = in.Word();
        const u8 invalid = in.Byte() & 1;
        const std::vector<u8> t = Text(in);
        lk4_7WriteWindow(id, Chars(t), static_cast<int>(t.size()), format, invalid, 0);
        break;
      }
      case 1:
      case 2: {
        const bool java = data[0] % 5 == 2 && r == 0 ? true : false;
        const s16 x = static_cast<s16>(in.Word()), y = static_cast<s16>(in.Word());
        const s16 w = static_cast<s16>(in.Word()), h = static_cast<s16>(in.Word());
        const u8 font = in.Byte();
        const u16 format = static_cast<u16>(in.Byte() << 8 | in.Byte());
        const std::vector<u8> t = Text(in);
        if (java) {
          const PosWF_t pos{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h), font};
          lk4_10WriteWindowJAVA(pos, Chars(t), static_cast<int>(t.size()), format, 1, 0, 0);
        } else {
          lk4_10WriteWindow1(x, y, w, h, font, Chars(t), static_cast<int>(t.size()), format, 1, 0, 0, 0);
          FUZZ_CHECK(f_width == w && fx_pos == x, "format area moved sideways");
        }
        break;
      }
      case 3: {
        const u8 area = in.Byte();
        const int len = static_cast<int>(static_cast<s8>(in.Byte())) * 2;
        const int img = static_cast<s16>(in.Word());
        const u16 format = in.Byte();
        const int offset = static_cast<s8>(in.Byte());
        std::vector<u16> units;
        while (in.Left() >= 2 && units.size() < 200) units.push_back(in.Word());
        // The callers give no more units than they hold.
        const int n = std::min<int>(len, static_cast<int>(units.size()));
        units.push_back(0);
        lk4_2WriteLCD(area, units.data(), n, img, format, 0, 0, offset);
        lk4_11FmtWriteLCD(units.data(), n, img, format, 0, 0, 0, 0, offset);
        lk4_12FmtWriteLCD(0, area, 128, 16, static_cast<u8>(area % 28), units.data(), n, img, format, 0, 0, 0);
        lk4_FmtWriteLCDWF(PosWF_t{0, area, 128, 16, static_cast<u8>(area % 28)}, units.data(), n, img, format, 0, 0,
                          0, offset);
        break;
      }
      default: {
        const u16 len = in.Word();
        const u8 font = in.Byte(), slot = in.Byte() % 4;
        const std::vector<u8> t = Text(in);
        lk4_SlidingText(Chars(t), std::min<u16>(len, static_cast<u16>(t.size())), font, slot, 0, 0xFFFF);
        break;
      }
    }
  }
  return 0;
}
