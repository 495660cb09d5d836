/*
 * Runs the kit's create, decode and release functions on generated pictures and compares the
 * results with those of common command-line image tools, or with values worked out by hand. A test
 * typically writes a picture, has a tool encode it and decode it again, and then expects the kit's
 * RGB565 buffer to hold the same pixels. Malformed variants are made by changing or cutting bytes
 * of a good file and must give a particular status. All kit memory passes through a counting
 * allocator installed by the fixture, so a test that leaves a decoder unreleased fails at its end.
 * Tests that need a tool are skipped where it is not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "mmskit.h"
#include "mmsglobals.h"
#include "pictools.h"

using namespace pictools;

namespace {

// Blocks handed out and not yet returned. CountedAllocate and CountedFree keep it, and the fixture
// inspects it after each test.
std::set<void*> g_Live;
void* CountedAllocate(MDword n) {
  // malloc(0) may return null, so at least one byte is requested and a request for nothing still
  // gets a block of its own.
  void* p = std::malloc(n == 0 ? 1 : n);
  g_Live.insert(p);
  return p;
}
void CountedFree(void* p) {
  if (p == nullptr) return;
  g_Live.erase(p);
  std::free(p);
}

// Installs the counting allocator before each test and expects no live blocks afterwards. A failed
// ASSERT leaves the test before its KIT_Release, so a leak message may merely follow from an
// earlier failure.
struct Kit : ::testing::Test {
  void SetUp() override {
    g_Live.clear();
    g_fpCodecAllocate = CountedAllocate;
    g_fpCodecDeallocate = CountedFree;
  }
  void TearDown() override { EXPECT_TRUE(g_Live.empty()) << g_Live.size() << " blocks of the codec allocator left"; }
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before any decoder is created. In a helper it would leave only the helper.
#define NEED_TOOLS(...)                                              \
  for (const char* t : {__VA_ARGS__})                                \
    if (!HaveTool(t)) GTEST_SKIP() << t << " is not installed";

// Every pixel of the buffer equals the image's, reduced to RGB565.
void ExpectSame(const Image& aWant, const KIT_DECODER* apDec) {
  ASSERT_NE(apDec->pBuffer, nullptr);
  ASSERT_EQ(apDec->scaled.uWidth, aWant.w);
  ASSERT_EQ(apDec->scaled.uHeight, aWant.h);
  // Counts all differing pixels but prints only the first four. ++bad is reached only when the
  // pixels differ, so equal ones are not counted.
  int bad = 0;
  for (int y = 0; y < aWant.h; ++y)
    for (int x = 0; x < aWant.w; ++x)
      if (BufPixel(apDec->pBuffer, x, y) != To565(aWant, x, y) && ++bad < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << BufPixel(apDec->pBuffer, x, y)
                      << " want " << To565(aWant, x, y);
  EXPECT_EQ(bad, 0);
}

// Takes width first, while V3_MSize holds the height first. Writing the braces by hand in a test
// would easily swap the two.
V3_MSize Size(int w, int h) { return {u16(h), u16(w)}; }

// ---- JPEG -------------------------------------------------------------------

TEST_F(Kit, BaselineJpegEqualsDjpegAtItsOwnSize) {
  NEED_TOOLS("cjpeg", "djpeg");
  // 37 x 23 ends in partial 8 x 8 blocks on both sides, the single-channel case needs conversion
  // to RGB, and 1x1 sampling leaves the chroma at full resolution.
  struct Case {
    int w, h, channels;
    const char* options;
  } cases[] = {{37, 23, 3, "-quality 90"}, {64, 48, 1, "-quality 75"}, {16, 16, 3, "-sample 1x1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    WriteFile(Path("in.pnm"), Pnm(Pattern(c.w, c.h, 3, c.channels)));
    ASSERT_TRUE(Shell("cjpeg " + std::string(c.options) + " " + Path("in.pnm") + " > " + Path("k.jpg")));
    // djpeg's output is the expected picture, not the pattern itself, because JPEG compression is
    // lossy.
    ASSERT_TRUE(Shell("djpeg -pnm " + Path("k.jpg") + " > " + Path("k.pnm")));
    Image want;
    ASSERT_TRUE(ReadPnm(ReadFile(Path("k.pnm")), &want));
    const auto jpg = ReadFile(Path("k.jpg"));
    KIT_DECODER* dec = nullptr;
    ASSERT_EQ(KIT_JpegCreate(jpg.data(), MDword(jpg.size()), 1, &dec), KIT_JPEG_OK);
    EXPECT_EQ(dec->source.uWidth, c.w);
    EXPECT_EQ(dec->source.uHeight, c.h);
    EXPECT_FALSE(dec->progressive);
    EXPECT_FALSE(dec->hasThumbnail);
    // At the picture's own size the scale is 1/1 and PutRow maps each row to itself, so an exact
    // comparison is possible.
    ASSERT_EQ(KIT_JpegDecode(dec, jpg.data(), MDword(jpg.size()), Size(c.w, c.h)), KIT_JPEG_OK);
    ExpectSame(want, dec);
    KIT_Release(&dec);
    EXPECT_EQ(dec, nullptr);
  }
}

TEST_F(Kit, JpegFrameHeaderTellsProgressive) {
  const Image img = Pattern(24, 16, 1);
  // The same picture is encoded both ways, so the frame header's marker has to account for the
  // differing flag.
  for (bool progressive : {false, true}) {
    const auto jpg = EncodeJpeg(img, progressive);
    KIT_DECODER* dec = nullptr;
    ASSERT_EQ(KIT_JpegCreate(jpg.data(), MDword(jpg.size()), 1, &dec), KIT_JPEG_OK);
    EXPECT_EQ(dec->progressive, progressive ? MTrue : MFalse);
    KIT_Release(&dec);
  }
}

// A JFXX APP0 after the JFIF one, right after SOI's first segment.
std::vector<u8> WithThumbnail(const std::vector<u8>& aMain, u8 aCode, const std::vector<u8>& aPayload) {
  // The APP0 length at bytes 4 and 5 counts from byte 4, so a 16-byte JFIF segment ends at 20.
  // This relies on aMain starting with SOI and APP0 directly.
  const size_t app0End = 4 + (size_t(aMain[4]) << 8 | aMain[5]);
  std::vector<u8> seg{0xFF, 0xE0, 0, 0, 'J', 'F', 'X', 'X', 0, aCode};
  seg.insert(seg.end(), aPayload.begin(), aPayload.end());
  // The length leaves out the two marker bytes but includes itself. With a payload of 8 bytes the
  // segment is 18 long and the field says 16.
  seg[2] = u8((seg.size() - 2) >> 8);
  seg[3] = u8(seg.size() - 2);
  std::vector<u8> out(aMain.begin(), aMain.begin() + long(app0End));
  out.insert(out.end(), seg.begin(), seg.end());
  out.insert(out.end(), aMain.begin() + long(app0End), aMain.end());
  return out;
}

// Covers frame 2 in both forms, as an embedded JPEG stream and as raw RGB, then a thumbnail that
// is too short and a file that has none.
TEST_F(Kit, JfxxThumbnailIsTheSecondFrame) {
  NEED_TOOLS("djpeg");
  const auto thumb = EncodeJpeg(Pattern(8, 6, 9), false);
  const auto jpg = WithThumbnail(EncodeJpeg(Pattern(40, 30, 2), false), 0x10, thumb);
  WriteFile(Path("t.jpg"), thumb);
  ASSERT_TRUE(Shell("djpeg -pnm " + Path("t.jpg") + " > " + Path("t.pnm")));
  Image want;
  ASSERT_TRUE(ReadPnm(ReadFile(Path("t.pnm")), &want));

  KIT_DECODER* dec = nullptr;
  ASSERT_EQ(KIT_JpegCreate(jpg.data(), MDword(jpg.size()), 1, &dec), KIT_JPEG_OK);
  EXPECT_TRUE(dec->hasThumbnail);
  // Frame 1 still reports the main picture's size and merely notes that a thumbnail exists.
  EXPECT_EQ(dec->source.uWidth, 40);
  KIT_Release(&dec);
  // A decoder stands for one frame, chosen at creation, so the thumbnail needs a new one.
  ASSERT_EQ(KIT_JpegCreate(jpg.data(), MDword(jpg.size()), 2, &dec), KIT_JPEG_OK);
  EXPECT_EQ(dec->source.uWidth, 8);
  EXPECT_EQ(dec->source.uHeight, 6);
  ASSERT_EQ(KIT_JpegDecode(dec, jpg.data(), MDword(jpg.size()), Size(8, 6)), KIT_JPEG_OK);
  ExpectSame(want, dec);
  KIT_Release(&dec);

  // Raw RGB thumbnail, 2 x 1.
  const auto raw = WithThumbnail(EncodeJpeg(Pattern(16, 8, 2), false), 0x13, {2, 1, 255, 0, 0, 0, 0, 255});
  ASSERT_EQ(KIT_JpegCreate(raw.data(), MDword(raw.size()), 2, &dec), KIT_JPEG_OK);
  ASSERT_EQ(KIT_JpegDecode(dec, raw.data(), MDword(raw.size()), Size(2, 1)), KIT_JPEG_OK);
  // The payload is width 2, height 1, then a red and a blue pixel: 255 in red alone reduces to
  // 0xF800, in blue alone to 0x001F.
  EXPECT_EQ(BufPixel(dec->pBuffer, 0, 0), 0xF800);
  EXPECT_EQ(BufPixel(dec->pBuffer, 1, 0), 0x001F);
  KIT_Release(&dec);

  // A raw thumbnail that claims more pixels than it carries; none at all.
  const auto shortRaw = WithThumbnail(EncodeJpeg(Pattern(16, 8, 2), false), 0x13, {3, 3, 1, 2, 3});
  // 3 x 3 pixels need 2 + 27 = 29 payload bytes and only 5 are there, so creation refuses before
  // anything is allocated.
  EXPECT_EQ(KIT_JpegCreate(shortRaw.data(), MDword(shortRaw.size()), 2, &dec), KIT_JPEG_DATA);
  const auto plain = EncodeJpeg(Pattern(16, 8, 2), false);
  EXPECT_EQ(KIT_JpegCreate(plain.data(), MDword(plain.size()), 2, &dec), KIT_JPEG_NO_THUMBNAIL);
  EXPECT_EQ(dec, nullptr);
}

TEST_F(Kit, CutJpegsNeverReadPastTheirBytes) {
  const auto jpg = EncodeJpeg(Pattern(48, 32, 5), false);
  // The short cuts end before the frame header. Half the file and the file without its last two
  // bytes, the end marker, are meant to end after the header.
  for (size_t cut : {size_t(0), size_t(3), size_t(20), jpg.size() / 2, jpg.size() - 2}) {
    SCOPED_TRACE(cut);
    // A copy of exactly `cut` bytes, so that a read past them is seen.
    std::vector<u8> part(jpg.begin(), jpg.begin() + long(cut));
    KIT_DECODER* dec = nullptr;
    const int st = KIT_JpegCreate(part.data(), MDword(part.size()), 1, &dec);
    if (cut < 200) {
      EXPECT_EQ(st, KIT_JPEG_DATA);
      continue;
    }
    ASSERT_EQ(st, KIT_JPEG_OK);  // header whole: cut inside the scan
    // When the input runs out, libjpeg's memory source supplies an end marker and only warns.
    // Quiet drops the warning, so a picture with missing data still decodes with an OK status.
    EXPECT_EQ(KIT_JpegDecode(dec, part.data(), MDword(part.size()), Size(48, 32)), KIT_JPEG_OK);
    KIT_Release(&dec);
  }
}

// ---- GIF --------------------------------------------------------------------

// gifbuild's listing: frames, loop count, per frame the disposal and delay.
struct Listing {
  int frames = 0;
  int loop = 0;
  std::vector<int> disposal, delay;
};
// Reads the numbers in the order of the text. Entry k of disposal and delay belongs to image k
// only if every image has a control block, as in kAnimation.
Listing ParseListing(const std::string& aText) {
  Listing l;
  std::smatch m;
  std::string::const_iterator at = aText.begin();
  // Each alternative has an outer group that tells whether it matched and an inner one with its
  // number, hence the pairs 1 and 2, 3 and 4, and so on.
  std::regex line(R"((image # (\d+))|(netscape loop (\d+))|(disposal mode (\d+))|(delay (\d+)))");
  for (std::sregex_iterator i(aText.begin(), aText.end(), line), e; i != e; ++i) {
    const std::smatch& s = *i;
    if (s[1].matched) l.frames = std::stoi(s[2]);
    if (s[3].matched) l.loop = std::stoi(s[4]);
    if (s[5].matched) l.disposal.push_back(std::stoi(s[6]));
    if (s[7].matched) l.delay.push_back(std::stoi(s[8]));
  }
  (void)m;
  (void)at;
  return l;
}

// Three frames with disposal modes 2, 1 and 3, so each rule has a frame. The delay of 300 does not
// fit one byte, and the second image has a transparent row and is smaller than the screen.
const char* kAnimation = R"(screen width 4
screen height 3
screen colors 4
screen background 0
screen map
	rgb 000 000 000 is a
	rgb 255 000 000 is b
	rgb 000 255 000 is c
	rgb 016 032 200 is d
end
netscape loop 5
graphics control
	disposal mode 2
	delay 25
end
image
image left 0
image top 0
image bits 4 by 3
abcd
dcba
bbcc
graphics control
	disposal mode 1
	delay 7
	transparent index 3
end
image
image left 1
image top 1
image bits 2 by 2
dd
cc
graphics control
	disposal mode 3
	delay 300
end
image
image left 3
image top 0
image bits 1 by 3
b
b
b
)";

TEST_F(Kit, AnimationCountsEqualGifbuildsListing) {
  NEED_TOOLS("gifbuild");
  WriteFile(Path("a.txt"), std::string(kAnimation));
  ASSERT_TRUE(Shell("gifbuild " + Path("a.txt") + " > " + Path("a.gif")));
  // The expected counts come from gifbuild reading the finished file, so they describe what was
  // really written and not just the script.
  const Listing l = ParseListing(Output("gifbuild -d " + Path("a.gif")));
  ASSERT_EQ(l.frames, 3);
  const auto gif = ReadFile(Path("a.gif"));
  KIT_DECODER* dec = nullptr;
  ASSERT_EQ(KIT_GifCreate(gif.data(), MDword(gif.size()), &dec), KIT_GIF_OK);
  EXPECT_EQ(dec->frames, l.frames);
  EXPECT_EQ(dec->loopCount, l.loop);
  EXPECT_EQ(dec->firstDisposal, l.disposal[0]);
  EXPECT_EQ(dec->source.uWidth, 4);
  EXPECT_EQ(dec->source.uHeight, 3);
  // One decoder serves all frames: the size stays 4 x 3, so the buffer from the first call is used
  // again.
  for (int f = 1; f <= l.frames; ++f) {
    ASSERT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), u16(f), Size(4, 3)), KIT_GIF_OK);
    EXPECT_EQ(dec->frame, f);
    EXPECT_EQ(dec->delay, l.delay[size_t(f - 1)]);
  }
  // Frame 2: frame 1 was cleared to the background (disposal 2); the
  // transparent "dd" row leaves it, "cc" is drawn.
  ASSERT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), 2, Size(4, 3)), KIT_GIF_OK);
  // Colours c and b of the screen map in RGB565. The "cc" row is the second row of an image placed
  // at 1,1, so it covers columns 1 and 2 of row 2.
  const u16 green = 0x07E0, red = 0xF800;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(BufPixel(dec->pBuffer, x, y), (y == 2 && (x == 1 || x == 2)) ? green : 0) << x << "," << y;
  // Frame 3 over frame 2 (disposal 1 keeps it).
  ASSERT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), 3, Size(4, 3)), KIT_GIF_OK);
  // The third image is a single column at x = 3. The green pixel at 1,2 comes from frame 2 and
  // must have survived.
  EXPECT_EQ(BufPixel(dec->pBuffer, 3, 1), red);
  EXPECT_EQ(BufPixel(dec->pBuffer, 1, 2), green);
  EXPECT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), 4, Size(4, 3)), KIT_GIF_BAD_FRAME);
  // The decoder already holds a 4 x 3 buffer, so EnsureBuffer refuses 2 x 2 without reporting a
  // lack of memory, and that becomes KIT_GIF_DATA.
  EXPECT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), 1, Size(2, 2)), KIT_GIF_DATA);
  KIT_Release(&dec);
}

TEST_F(Kit, SingleFrameGifEqualsGif2rgb) {
  NEED_TOOLS("gifbuild", "gif2rgb");
  // The raster in the script is the same both times; interlacing changes only the order in which
  // the file stores the rows, so the decoded picture must not change.
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    // A 16-colour picture as a gifbuild script.
    const Image p = Posterised(21, 13, 16, 4);
    std::string script = "screen width 21\nscreen height 13\nscreen colors 16\nscreen background 0\nscreen map\n";
    std::map<u32, int> index;
    std::string raster;
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        const u8* c = p.At(x, y);
        const u32 key = u32(c[0]) << 16 | c[1] << 8 | c[2];
        // The right side of the assignment is evaluated first in C++17, so the size is taken
        // before the new key is inserted and the first colour gets index 0.
        if (!index.count(key)) index[key] = int(index.size());
        // Indices 0 to 15 are written as the letters A to P, the names the screen map below gives
        // its entries.
        raster += char('A' + index[key]);
      }
      raster += "\n";
    }
    std::vector<u32> byIndex(index.size());
    for (auto& [k, i] : index) byIndex[size_t(i)] = k;
    // The script announces 16 colours, so the map is filled up with black when the picture uses
    // fewer.
    for (size_t i = 0; i < 16; ++i) {
      const u32 k = i < byIndex.size() ? byIndex[i] : 0;
      script += "\trgb " + std::to_string(k >> 16) + " " + std::to_string((k >> 8) & 255) + " " +
              std::to_string(k & 255) + " is " + char('A' + i) + "\n";
    }
    script += "end\nimage\nimage left 0\nimage top 0\n";
    if (interlaced) script += "image interlaced\n";
    script += "image bits 21 by 13\n" + raster;
    WriteFile(Path("s.txt"), script);
    ASSERT_TRUE(Shell("gifbuild " + Path("s.txt") + " > " + Path("s.gif")));
    ASSERT_TRUE(Shell("gif2rgb -1 -o " + Path("s.rgb") + " " + Path("s.gif")));
    Image want{21, 13, 3, ReadFile(Path("s.rgb"))};
    // gif2rgb writes bare RGB triples with no header, so the dimensions are given by hand and the
    // length, 819 bytes, is the one check that they fit.
    ASSERT_EQ(want.px.size(), size_t(21 * 13 * 3));
    const auto gif = ReadFile(Path("s.gif"));
    KIT_DECODER* dec = nullptr;
    ASSERT_EQ(KIT_GifCreate(gif.data(), MDword(gif.size()), &dec), KIT_GIF_OK);
    EXPECT_EQ(dec->frames, 1);
    EXPECT_EQ(dec->loopCount, 0);
    ASSERT_EQ(KIT_GifDecode(dec, gif.data(), MDword(gif.size()), 1, Size(21, 13)), KIT_GIF_OK);
    ExpectSame(want, dec);
    KIT_Release(&dec);
  }
}

TEST_F(Kit, BadGifsAnswerTheirStatus) {
  const auto good = EncodeGif({Pattern(10, 8, 1)}, 5);
  auto badVersion = good;
  // Byte 4 is the second digit of the version. giflib alone would accept the result, so this
  // covers the kit's own signature check.
  badVersion[4] = '8';  // GIF88a
  auto wide = good;
  // The screen width is stored low byte first at bytes 6 and 7, so 0x41 0x01 reads as 0x0141 =
  // 321.
  wide[6] = 0x41;  // 321 wide
  wide[7] = 0x01;
  // 6 bytes of signature, 7 of screen descriptor and 256 map entries of 3 bytes. With the trailer
  // added this is a well-formed file without an image.
  std::vector<u8> noFrame(good.begin(), good.begin() + 13 + 768);  // header and map
  noFrame.push_back(0x3B);
  // Cutting 40 bytes removes the trailer and the end of the raster, so SkipRaster fails before the
  // frame is counted.
  std::vector<u8> cut(good.begin(), good.end() - 40);  // inside the frame's data
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    int create;
    int frames;
  } cases[] = {{"good", good, KIT_GIF_OK, 1},          {"GIF88a", badVersion, KIT_GIF_NOT_GIF, 0},
               {"PNG", {0x89, 'P', 'N', 'G'}, KIT_GIF_NOT_GIF, 0}, {"321 wide", wide, KIT_GIF_TOO_LARGE, 0},
               {"no frame", noFrame, KIT_GIF_OK, 0},   {"cut frame", cut, KIT_GIF_DATA, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIT_DECODER* dec = nullptr;
    EXPECT_EQ(KIT_GifCreate(c.bytes.data(), MDword(c.bytes.size()), &dec), c.create);
    if (c.create == KIT_GIF_OK) {
      ASSERT_NE(dec, nullptr);
      EXPECT_EQ(dec->frames, c.frames);
      // Half the size of the 10 x 8 picture, so the good case goes through scaling as well. With
      // no frames the decoder answers KIT_GIF_NO_FRAME before it looks at the frame number.
      EXPECT_EQ(KIT_GifDecode(dec, c.bytes.data(), MDword(c.bytes.size()), 1, Size(5, 4)),
                c.frames == 0 ? KIT_GIF_NO_FRAME : KIT_GIF_OK);
    } else if (c.create == KIT_GIF_DATA) {
      ASSERT_NE(dec, nullptr);  // the screen was read
      EXPECT_EQ(dec->source.uWidth, 10);
    } else {
      EXPECT_EQ(dec, nullptr);
    }
    // Called whatever the status was: the cut file leaves a decoder behind although creation
    // failed, and a null one is ignored.
    KIT_Release(&dec);
  }
}

// ---- WBMP and BMP -------------------------------------------------------------

TEST_F(Kit, WbmpEqualsWbmptopbm) {
  NEED_TOOLS("pbmtowbmp", "wbmptopbm");
  // 13 x 5: rows padded to a byte.
  const Image p = Pattern(13, 5, 2, 1);
  // In a plain PBM 1 is black, whereas in WBMP 1 is white, so light pixels are written as 0 here.
  std::string pbm = "P1\n13 5\n";
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) pbm += p.At(x, y)[0] >= 128 ? "0 " : "1 ";
  WriteFile(Path("w.pbm"), pbm);
  ASSERT_TRUE(Shell("pbmtowbmp " + Path("w.pbm") + " > " + Path("w.wbmp")));
  ASSERT_TRUE(Shell("wbmptopbm " + Path("w.wbmp") + " > " + Path("back.pbm")));
  Image want;
  ASSERT_TRUE(ReadPnm(ReadFile(Path("back.pbm")), &want));
  const auto wbmp = ReadFile(Path("w.wbmp"));
  KIT_DECODER* dec = nullptr;
  ASSERT_EQ(KIT_WbmpCreate(wbmp.data(), MDword(wbmp.size()), &dec), KIT_WBMP_OK);
  // At 13 pixels a row takes two bytes with three unused bits. Mistaking those bits for pixels
  // would shift each following row.
  ASSERT_EQ(KIT_WbmpDecode(dec, wbmp.data(), MDword(wbmp.size()), Size(13, 5)), KIT_WBMP_OK);
  ExpectSame(want, dec);
  KIT_Release(&dec);
}

// The rows are complete files written out by hand. 8x3 needs three row bytes but has two; 0x82
// 0x41 encodes 321; the endless width still has its continuation bit set in the third byte, where
// ReadMultiByte gives up.
TEST_F(Kit, BadWbmpsAnswerTheirStatus) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    int status;
  } cases[] = {{"8x2 whole", {0, 0, 8, 2, 0xFF, 0x00}, KIT_WBMP_OK},
               {"8x3 on two rows", {0, 0, 8, 3, 0xFF, 0x00}, KIT_WBMP_SHORT},
               {"type 1", {1, 0, 8, 1, 0xFF}, KIT_WBMP_HEADER},
               {"extension headers", {0, 0x80, 8, 1, 0xFF}, KIT_WBMP_HEADER},
               {"width 0", {0, 0, 0, 1}, KIT_WBMP_TOO_LARGE},
               {"321 wide", {0, 0, 0x82, 0x41, 1}, KIT_WBMP_TOO_LARGE},
               {"endless width", {0, 0, 0x81, 0x81, 0x81, 0x81}, KIT_WBMP_HEADER},
               {"cut header", {0, 0, 8}, KIT_WBMP_HEADER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIT_DECODER* dec = nullptr;
    EXPECT_EQ(KIT_WbmpCreate(c.bytes.data(), MDword(c.bytes.size()), &dec), c.status);
    // Unlike the GIF reader, the WBMP one hands out a decoder only with an OK status.
    EXPECT_EQ(dec != nullptr, c.status == KIT_WBMP_OK);
    KIT_Release(&dec);
  }
}

TEST_F(Kit, BmpSizesEqualBmptopnms) {
  NEED_TOOLS("ppmtobmp", "bmptopnm");
  // One case for each supported depth, with odd widths so that rows need padding: 13 pixels of 4
  // bits are 52 bits and take 8 bytes.
  struct Case {
    int bpp, colours, w, h;
  } cases[] = {{1, 2, 17, 9}, {4, 16, 13, 7}, {8, 200, 31, 5}, {24, 1000, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    WriteFile(Path("b.ppm"), Pnm(Posterised(c.w, c.h, c.colours, 1)));
    ASSERT_TRUE(Shell("ppmtobmp -bpp " + std::to_string(c.bpp) + " " + Path("b.ppm") + " > " + Path("b.bmp") +
                    " 2>/dev/null"));
    ASSERT_TRUE(Shell("bmptopnm " + Path("b.bmp") + " > " + Path("b.pnm") + " 2>/dev/null"));
    Image back;
    ASSERT_TRUE(ReadPnm(ReadFile(Path("b.pnm")), &back));
    const auto bmp = ReadFile(Path("b.bmp"));
    KIT_DECODER* dec = nullptr;
    ASSERT_EQ(KIT_BmpCreate(bmp.data(), MDword(bmp.size()), &dec), KIT_BMP_OK);
    EXPECT_EQ(dec->source.uWidth, back.w);
    EXPECT_EQ(dec->source.uHeight, back.h);
    EXPECT_EQ(dec->depth, c.bpp);
    KIT_Release(&dec);
    // Cut by one byte: the last row passes the end.
    std::vector<u8> cut(bmp.begin(), bmp.end() - 1);
    // Works because the pixel rows reach the very end of these files, so one missing byte is
    // enough to cut the last row.
    EXPECT_EQ(KIT_BmpCreate(cut.data(), MDword(cut.size()), &dec), KIT_BMP_SHORT);
    EXPECT_EQ(dec, nullptr);
  }
}

TEST_F(Kit, BadBmpHeaders) {
  // 2 x 2, 24 bits, 40-byte header, pixels at 54: rows of 8 bytes.
  std::vector<u8> bmp(54 + 16, 0);
  // The fields set are the pixel offset, header size, width, height, planes and depth. They are
  // little-endian and small, so writing the low byte is enough.
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 2, bmp[26] = 1, bmp[28] = 24;
  // Returns a changed copy and leaves bmp as it is, so each case differs from the good file in
  // exactly one byte.
  auto with = [&](size_t at, u8 v) {
    auto b = bmp;
    b[at] = v;
    return b;
  };
  // Rows of 8 bytes from offset 54 make two rows end at 70, the file size. Claiming three needs 78
  // and is short, while 241 rows are refused for their number before the data is measured.
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    int status;
  } cases[] = {{"good", bmp, KIT_BMP_OK},
               {"BA", with(1, 'A'), KIT_BMP_HEADER},
               {"16 bits", with(28, 16), KIT_BMP_HEADER},
               {"RLE", with(30, 1), KIT_BMP_HEADER},
               {"header of 20", with(14, 20), KIT_BMP_HEADER},
               {"width 0", with(18, 0), KIT_BMP_TOO_LARGE},
               {"241 high", with(22, 241), KIT_BMP_TOO_LARGE},
               {"3 rows", with(22, 3), KIT_BMP_SHORT},
               {"pixels in the header", with(10, 20), KIT_BMP_HEADER},
               {"none", {}, KIT_BMP_ARGUMENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIT_DECODER* dec = nullptr;
    // An empty vector may return any pointer from data(), so null is passed explicitly. That call
    // returns before touching dec, which is why dec has to start as null.
    EXPECT_EQ(KIT_BmpCreate(c.bytes.empty() ? nullptr : c.bytes.data(), MDword(c.bytes.size()), &dec), c.status);
    KIT_Release(&dec);
  }
}

// ---- Scaling ------------------------------------------------------------------

TEST_F(Kit, NearestNeighbourFillsEveryPixel) {
  const Image src = Pattern(16, 8, 3);
  const auto wbmp = EncodeWbmp(src);
  // Shrinking, the same size, enlarging by different factors in each direction, and a size that
  // does not divide the source evenly.
  struct Case {
    int w, h;
  } cases[] = {{8, 4}, {16, 8}, {32, 24}, {5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    KIT_DECODER* dec = nullptr;
    ASSERT_EQ(KIT_WbmpCreate(wbmp.data(), MDword(wbmp.size()), &dec), KIT_WBMP_OK);
    ASSERT_EQ(KIT_WbmpDecode(dec, wbmp.data(), MDword(wbmp.size()), Size(c.w, c.h)), KIT_WBMP_OK);
    const u8* b = dec->pBuffer;
    EXPECT_EQ(b[0], 'C');
    EXPECT_EQ(b[1], 'F');
    EXPECT_EQ(b[2], 16);
    EXPECT_EQ(b[3], 1);
    // The header numbers are stored high byte first: the row length in bytes, then width and
    // height in pixels.
    EXPECT_EQ(b[4] << 8 | b[5], 2 * c.w);
    EXPECT_EQ(b[6] << 8 | b[7], c.w);
    EXPECT_EQ(b[8] << 8 | b[9], c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // The same truncating division as in Near, written out independently: 16 columns shown as
        // 5 take source columns 0, 3, 6, 9 and 12.
        const bool white = src.At(x * 16 / c.w, y * 8 / c.h)[0] >= 128;
        ASSERT_EQ(BufPixel(b, x, y), white ? 0xFFFF : 0) << x << "," << y;
      }
    KIT_Release(&dec);
  }
}

}  // namespace
