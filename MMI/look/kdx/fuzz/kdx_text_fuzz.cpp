// Text objects of any bytes, style and area. Input: x, y, w, h, font size,
// style, mode (2 bytes), alignment (2 bytes), wrap (2 bytes), weight, an
// index (2 bytes), then the text (at most 2000 bytes). The object is built,
// scrolled, stepped and drawn; its lines stay inside the text (wrapped
// forms), the work table is never passed, and the pools are whole again
// after its release.
#include <cstring>

#include "fuzzkit.h"
#include "kdx.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {
// Turns raw bytes into one text object and checks the engine's promises around it. The entry point
// takes fifteen header bytes in a fixed order and treats the rest as text, so the seeds must lay
// out their bytes in that same order. The free cluster count is taken before the first block and
// compared after the last release, so a block taken in between and not given back shows up there.
void WriteSeeds() {
  auto Seed = [](const char* name, u16 wrap, u8 size, const char* text) {
    // Area 0, 0, 124, 64; the size; style 0; mode 0x0001; alignment 0x0401 (bottom, centred); the
    // wrap, high byte first; weight; index 5.
    std::vector<u8> s = {0, 0, 124, 64, size, 0, 0, 1, 0x04, 0x01, static_cast<u8>(wrap >> 8),
                         static_cast<u8>(wrap), size >= 11 ? u8{1} : u8{0}, 0, 5};
    s.insert(s.end(), text, text + std::strlen(text));
    fuzzkit::WriteSeed(name, s);
  };
  Seed("wordwrap", KDX_TEXTWRAP_WORDWRAP, 3, "The quick brown fox jumps over the lazy dog");
  Seed("wrap-breaks", KDX_TEXTWRAP_WRAP, 3, "A\n\nB\r\nlonger line of text here");
  Seed("abbrev", KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_ABBREV, 3, "alpha beta gamma delta epsilon zeta");
  Seed("sliding-utf8", KDX_TEXTWRAP_WRAP | KDX_TEXTWRAP_SLIDING, 3,
       "\xE4\xB8\xAD\xE6\x96\x87 text \xC3\xA9t\xC3\xA9 mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm");
  // The one seed with weight 1, so its 36 digits also reach the re-pack from the end.
  Seed("dial-bottom", KDX_TEXTWRAP_WRAP, 11, "012345678901234567890123456789012345");
}

u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}
}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  const Position_t pos{in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  kdxTextStyle_t st{};
  st.fontsize = in.Byte() % KRE_FONTSIZE_COUNT;
  st.fontstyle = in.Byte() % KRE_FONTSTYLE_COUNT;
  // Mode, alignment and wrap stay unrestricted, so wrap rules that have no name reach the one-line
  // branch of kcp_Wrap too.
  st.fontmode = in.Word();
  st.align = in.Word();
  st.wrap = in.Word();
  st.Weight = in.Byte() & 1;
  const u16 index = in.Word();
  const std::vector<u8> text = in.Bytes(2000);
  const u32 free0 = FreeClusters();

  kdxText_t t{};
  t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(text.size() + 1)));
  if (!text.empty()) std::memcpy(t.textinfo.data, text.data(), text.size());
  t.textinfo.data[text.size()] = 0;
  // A zero among the input bytes ends the text early, so its length is measured again: "ab", 0,
  // "cd" counts 2.
  const size_t len = std::strlen(t.textinfo.data);
  const u16 form = kcp_MakeTextObj(pos, &st, &t);
  FUZZ_CHECK(t.textinfo.nb_lines <= KDX_MAX_LINES, "more lines than the work table");
  const u8 rule = st.wrap & 0xFF;
  // The abbreviated, shifted and sliding forms replace the data, after which len no longer
  // describes the string the offsets refer to.
  if (form == 0 && (rule == KDX_TEXTWRAP_WRAP || rule == KDX_TEXTWRAP_WORDWRAP)) {
    for (u16 i = 0; i < t.textinfo.nb_lines; ++i) {
      const kdxTextLineInfo_t& l = t.textinfo.lines[i];
      FUZZ_CHECK(static_cast<size_t>(l.offset) + l.length <= len, "line past the text");
    }
  }
  FUZZ_CHECK(t.textinfo.nb_lines == 0 || t.textinfo.lines != nullptr, "lines without their table");
  kdxGetDisplayStartLine(&t, index);
  for (u16 w : {KDX_TEXTWRAP_SHIFT, KDX_TEXTWRAP_TOGGLE, KDX_TEXTWRAP_SLIDING}) ChangeTextShift(w, &t);
  t.scrollinfo.screenID &= 7;
  kdxDisplayText(pos, &st, &t, 0, 0, 0xFFFF, 0);
  kdxDisplayStr(pos, &st, t.textinfo.data, index, 0, 0xFFFF, 0);
  char* pw = nullptr;
  // Measured afresh, because a one-line form may have replaced the data since len was taken.
  kcp_ChangeDisplayData(&pw, t.textinfo.data, static_cast<u16>(std::strlen(t.textinfo.data)),
                        static_cast<u8>(st.Weight ? KDX_DSP_PASSWORD : 0));
  // The one extra byte is the space put after the text: "abc" masked is "*** ", four bytes.
  FUZZ_CHECK(pw != nullptr && std::strlen(pw) <= std::strlen(t.textinfo.data) + 1, "display copy too long");
  RtkReleaseMemory(pw);
  kcp_ReleaseTextObj(&t);
  FUZZ_CHECK(FreeClusters() == free0, "pool blocks kept");
  return 0;
}
