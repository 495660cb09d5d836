/*
 * Exercises the codec interface from encoded bytes to drawn picture. Synthetic patterns are
 * encoded in memory or by command-line tools, then measured, decoded, drawn and released, and the
 * resulting header, pixels and statuses are compared with expected ones. An M_CODEC_INFO holder
 * starts null, is filled by the first decoding, is passed to the later calls on the same picture
 * and must be released with its own type before the test ends. Progressive JPEG differs: its one
 * picture lives in the global pImage and the holder carries only a marker. Drawings are not shown
 * but read back from the records of mmsdevtest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cod0int.h"
#include "mmscodecs.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"
#include "pictools.h"

using namespace pictools;

namespace {

// The baseline of free memory is taken after the engine has started, so the engine's own
// allocations do not count as a test's. A failed start is fatal in SetUp, which makes gtest skip
// the test body.
struct Codecs : ::testing::Test {
  MDword freeAtStart = 0;
  void SetUp() override {
    mmsdevtest::Reset();
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
    freeAtStart = MMS_MemMgr_TotalAvailableMemory();
  }
  // Whatever a test gets from the codec allocator has to be back here, pictures and colour texts
  // alike. The byte total catches a lost decoder or buffer even when the holder was cleared;
  // pImage is checked apart because a progressive picture is held by that global.
  void TearDown() override {
    EXPECT_EQ(pImage, nullptr);
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), freeAtStart) << "codec memory left allocated";
  }
};

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body,
// before anything is allocated. Inside a helper it would leave only the helper and the test would
// go on without the tool.
#define NEED_TOOLS(...)                                              \
  for (const char* t : {__VA_ARGS__})                                \
    if (!HaveTool(t)) GTEST_SKIP() << t << " is not installed";

// V3_MSize stores the height first, so the arguments are swapped here: Size(20, 15) gives {15,
// 20}, 20 wide and 15 high. Writing the braces by hand in the usual order would turn the picture
// round.
V3_MSize Size(int w, int h) { return {u16(h), u16(w)}; }
// Only the corner (3, 4) matters: the region's own size is 0 x 0, and the tests expect the
// rendered size to come from the scaled size instead.
const V3_MRegion kDest = {{3, 4}, 0, 0};

using GetFn = V3_ESTATUS (*)(CODEC_DRAW_ARGS, MByte**);
using RenderFn = V3_ESTATUS (*)(CODEC_DRAW_ARGS);
using FreeFn = V3_ESTATUS (*)(M_CODEC_INFO*, Q7_E_OBJECT_TYPE);
using MeasureFn = V3_ESTATUS (*)(CODEC_MEASURE_ARGS);

// One picture type with its entry points, so that the same checks run over several types. A null
// render marks a type whose drawing does not follow the common pattern; the common drawing test
// passes over it.
struct Kind {
  const char* name;
  Q7_E_OBJECT_TYPE type;
  MeasureFn measure;
  GetFn get;
  RenderFn render;
  FreeFn release;
  std::vector<u8> bytes;
};

// All four pictures are 40 x 30, which lets one expected size serve them all. The GIF has two
// frames with a delay of 12, the duration HolderKeepsOneDecodingPerScaledSize looks for; the other
// types answer 0.
std::vector<Kind> Kinds() {
  const Image img = Pattern(40, 30, 1);
  return {{"JPEG", EMtMimeJpeg, JPEGImageGetParameters, JPEGImageGet, JPEGImageRender, JPEGImageDeallocate,
           EncodeJpeg(img, false)},
          {"GIF", EMtMimeGif, GIFImageGetParameters, GIFImageGet, nullptr, GIFImageDeallocate,
           EncodeGif({img, Pattern(40, 30, 2)}, 12)},
          {"WBMP", EMtMimeWbmp, WBMPImageGetParameters, WBMPImageGet, WBMPImageRender, WBMPImageDeallocate,
           EncodeWbmp(img)},
          {"PNG", EMtMimePng, PNGImageGetParameters, PNGImageGet, PNGImageRender, PNGImageDeallocate,
           EncodePng(img, false)}};
}

V3_ESTATUS Get(const Kind& k, const V3_MSize& aSize, M_CODEC_INFO* apInfo, MByte** appImage, u16 aFrame = 1,
               MUint* apDuration = nullptr, V3_MRegion* apRendered = nullptr) {
  // The start flag is 0 and the transparent corner of the call is fixed to kDest; a holder left
  // from an earlier call with the same picture is continued, an empty one is filled.
  return k.get(k.bytes.data(), k.type, &aSize, nullptr, &kDest, aFrame, 0, apDuration, apRendered, apInfo,
               MDword(k.bytes.size()), appImage);
}

// ---- Holders --------------------------------------------------------------------

TEST_F(Codecs, HolderKeepsOneDecodingPerScaledSize) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    V3_MSize size{};
    // Must be 0 going in, because the JPEG measurer also reads this value: a 2 would ask for the
    // embedded thumbnail.
    u16 frames = 0;
    ASSERT_EQ(k.measure(k.bytes.data(), k.type, &size, nullptr, &frames, nullptr, MDword(k.bytes.size())),
              V3_ENoError);
    EXPECT_EQ(size.uWidth, 40);
    EXPECT_EQ(size.uHeight, 30);
    M_CODEC_INFO info = nullptr;
    MByte* first = nullptr;
    // Starts at 99 so that the 0 expected of the types without a delay proves that the call wrote
    // it.
    MUint duration = 99;
    V3_MRegion rendered{};
    ASSERT_EQ(Get(k, Size(20, 15), &info, &first, 1, &duration, &rendered), V3_ENoError);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 'C');
    // Width and height are big-endian in the buffer header, unlike the pixels behind it: 20 is
    // stored as 0x00, 0x14.
    EXPECT_EQ(first[6] << 8 | first[7], 20);
    EXPECT_EQ(first[8] << 8 | first[9], 15);
    EXPECT_EQ(rendered.pTopLeft.uX, 3);
    EXPECT_EQ(rendered.pTopLeft.uY, 4);
    EXPECT_EQ(rendered.uWidth, 20);
    EXPECT_EQ(rendered.uHeight, 15);
    EXPECT_EQ(duration, k.type == EMtMimeGif ? 12u : 0u);
    // The same size again: nothing decoded, the same buffer.
    const MDword freeNow = MMS_MemMgr_TotalAvailableMemory();
    MByte* again = nullptr;
    ASSERT_EQ(Get(k, Size(20, 15), &info, &again), V3_ENoError);
    EXPECT_EQ(again, first);
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), freeNow);
    // Another size is refused and the holder stays.
    const M_CODEC_INFO held = info;
    again = nullptr;
    EXPECT_EQ(Get(k, Size(21, 15), &info, &again), V3_EBadArgument);
    EXPECT_EQ(info, held);
    // Another type's release leaves it; its own empties it; again does nothing.
    EXPECT_EQ(k.release(&info, k.type == EMtMimePng ? EMtMimeGif : EMtMimePng), V3_EBadArgument);
    EXPECT_EQ(info, held);
    EXPECT_EQ(k.release(&info, k.type), V3_ENoError);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(k.release(&info, k.type), V3_ENoError);
    // A null pointer to the holder counts as nothing to release, just like a holder that is
    // already empty.
    EXPECT_EQ(k.release(nullptr, k.type), V3_ENoError);
  }
}

// Each refused call spoils one argument and keeps the others valid, so the status can be traced to
// that argument: a foreign type, no holder, no image pointer, a width of 0, and for measuring no
// size to fill.
TEST_F(Codecs, MissingArgumentsAndWrongTypesAreRefused) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    M_CODEC_INFO info = nullptr;
    MByte* image = nullptr;
    const V3_MSize size = Size(10, 10), zero = Size(0, 10);
    const auto* d = k.bytes.data();
    const MDword n = MDword(k.bytes.size());
    const Q7_E_OBJECT_TYPE other = k.type == EMtMimeBmp ? EMtMimeGif : EMtMimeBmp;
    EXPECT_EQ(k.get(d, other, &size, nullptr, &kDest, 1, 0, nullptr, nullptr, &info, n, &image), V3_EBadArgument);
    EXPECT_EQ(k.get(d, k.type, &size, nullptr, &kDest, 1, 0, nullptr, nullptr, nullptr, n, &image),
              V3_EBadArgument);
    EXPECT_EQ(k.get(d, k.type, &size, nullptr, &kDest, 1, 0, nullptr, nullptr, &info, n, nullptr),
              V3_EBadArgument);
    EXPECT_EQ(k.get(d, k.type, &zero, nullptr, &kDest, 1, 0, nullptr, nullptr, &info, n, &image), V3_EBadArgument);
    // Refusal has to come before anything is built; a context made and then forgotten would also
    // show up in TearDown.
    EXPECT_EQ(info, nullptr);
    V3_MSize measured{};
    EXPECT_EQ(k.measure(d, other, &measured, nullptr, nullptr, nullptr, n), V3_EBadArgument);
    EXPECT_EQ(k.measure(d, k.type, nullptr, nullptr, nullptr, nullptr, n), V3_EBadArgument);
    // The holder is empty here, yet the answer is a bad argument: the type is checked before the
    // empty holder is accepted as nothing to do.
    EXPECT_EQ(k.release(&info, other), V3_EBadArgument);
  }
}

// Decodings that fail answer the mapped status and leave the holder empty.
TEST_F(Codecs, FailedDecodingsLeaveNoContext) {
  auto png = EncodePng(Pattern(12, 9, 3), false);
  // A PNG ends with the 12 bytes of IEND, and the 4 before them are the CRC of the preceding
  // chunk. Position size - 20 therefore lies just before that CRC, in the data it covers.
  png[png.size() - 20] ^= 0x55;  // inside IDAT: its CRC no longer matches
  auto gif = EncodeGif({Pattern(12, 9, 3)}, 0);
  gif.resize(gif.size() - 30);  // the frame cut
  // 16 pixels take 2 bytes a row, so 4 rows need 8 bytes after the four header bytes; only 3
  // follow.
  const std::vector<u8> wbmp{0, 0, 16, 4, 0xFF, 0xFF, 0x00};  // 4 rows claimed, 1.5 present
  const auto gifNoFrames = [] {
    auto g = EncodeGif({Pattern(4, 4, 1)}, 0);
    // The 6 signature bytes and 7 screen bytes make 13, and a map of 256 colours at 3 bytes makes
    // 768. Cutting there and adding the trailer 0x3B leaves a well-formed GIF with no frame. The
    // offset holds only while EncodeGif writes a full map.
    g.resize(13 + 768);
    g.push_back(0x3B);
    return g;
  }();
  struct Case {
    const char* name;
    Q7_E_OBJECT_TYPE type;
    GetFn get;
    std::vector<u8> bytes;
    V3_ESTATUS want;
  } cases[] = {{"PNG bad CRC", EMtMimePng, PNGImageGet, png, V3_EUnknownError},
               {"PNG not PNG", EMtMimePng, PNGImageGet, {1, 2, 3, 4, 5, 6, 7, 8, 9}, V3_EUnknownError},
               {"GIF cut frame", EMtMimeGif, GIFImageGet, gif, V3_EUnknownError},
               {"GIF no frames", EMtMimeGif, GIFImageGet, gifNoFrames, V3_EFileNotFound},
               {"GIF87b", EMtMimeGif, GIFImageGet, {'G', 'I', 'F', '8', '7', 'b', 1, 0, 1, 0, 0, 0, 0},
                V3_EInvalidMediaType},
               {"WBMP short", EMtMimeWbmp, WBMPImageGet, wbmp, V3_EUnknownError},
               {"JPEG not JPEG", EMtMimeJpeg, JPEGImageGet, {0xFF, 0xD8, 0xFF, 0xD9}, V3_EUnknownError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M_CODEC_INFO info = nullptr;
    MByte* image = nullptr;
    const V3_MSize size = Size(6, 4);
    EXPECT_EQ(c.get(c.bytes.data(), c.type, &size, nullptr, &kDest, 1, 0, nullptr, nullptr, &info,
                    MDword(c.bytes.size()), &image),
              c.want);
    // For the cut GIF the kit leaves its half-built decoder to the caller, so an empty holder is
    // not enough: the decoder must be released as well, which the memory check in TearDown proves.
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(image, nullptr);
  }
}

// ---- Measuring --------------------------------------------------------------------

TEST_F(Codecs, GifMeasuresFramesLoopsAndDisposal) {
  // Frames 2, loop count 3 (NETSCAPE2.0 block after the screen's map).
  auto gif = EncodeGif({Pattern(8, 6, 1), Pattern(8, 6, 2)}, 4);
  // After the name comes a sub-block of 3 bytes: the 1, then the loop count low byte first (3, 0).
  // The last 0 ends the extension.
  const std::vector<u8> loop{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 3, 0, 0};
  gif.insert(gif.begin() + 13 + 768, loop.begin(), loop.end());
  // The graphic control extension now starts behind the 19 inserted bytes, and its fourth byte is
  // the packed field. The disposal method sits in bits 2 to 4, so method 2 is 2 << 2 = 0x08; the
  // byte's other flags are cleared by this.
  gif[13 + 768 + loop.size() + 3] = 0x08;  // first frame's disposal 2
  V3_MSize size{};
  u16 disposal = 9, frames = 9, repeat = 9;
  ASSERT_EQ(GIFImageGetParameters(gif.data(), EMtMimeGif, &size, &disposal, &frames, &repeat, MDword(gif.size())),
            V3_ENoError);
  EXPECT_EQ(size.uWidth, 8);
  EXPECT_EQ(size.uHeight, 6);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(repeat, 3);
  EXPECT_EQ(disposal, 2);
  // No frame at all: measured as one.
  gif.resize(13 + 768);
  gif.push_back(0x3B);
  ASSERT_EQ(GIFImageGetParameters(gif.data(), EMtMimeGif, &size, &disposal, &frames, &repeat, MDword(gif.size())),
            V3_ENoError);
  EXPECT_EQ(frames, 1);
  // The resize dropped the NETSCAPE2.0 block together with the frames, hence 0 instead of 3.
  // Measuring accepts such a file, while decoding it answers V3_EFileNotFound.
  EXPECT_EQ(repeat, 0);
  // Frames that cannot be counted: the size is written, the counts are not.
  auto cut = EncodeGif({Pattern(9, 7, 1)}, 0);
  cut.resize(cut.size() - 30);
  size = {};
  frames = 77;
  EXPECT_EQ(GIFImageGetParameters(cut.data(), EMtMimeGif, &size, nullptr, &frames, nullptr, MDword(cut.size())),
            V3_EUnknownError);
  EXPECT_EQ(size.uWidth, 9);
  EXPECT_EQ(frames, 77);
}

TEST_F(Codecs, JpegMeasuresThumbnailAndProgressive) {
  const auto thumb = EncodeJpeg(Pattern(8, 6, 9), false);
  auto jpg = EncodeJpeg(Pattern(40, 30, 2), true);
  // The APP0 length stands in bytes 4 and 5, after SOI and the marker, and counts itself but not
  // the marker. A length of 16 thus ends the segment at 4 + 16 = 20, where the next segment can be
  // inserted.
  const size_t app0End = 4 + (size_t(jpg[4]) << 8 | jpg[5]);
  // A JFXX segment whose code 0x10 announces a thumbnail stored as a JPEG. The two zero length
  // bytes can be filled only after the thumbnail has been appended; the length leaves out the 2
  // marker bytes, hence size - 2.
  std::vector<u8> seg{0xFF, 0xE0, 0, 0, 'J', 'F', 'X', 'X', 0, 0x10};
  seg.insert(seg.end(), thumb.begin(), thumb.end());
  seg[2] = u8((seg.size() - 2) >> 8);
  seg[3] = u8(seg.size() - 2);
  jpg.insert(jpg.begin() + long(app0End), seg.begin(), seg.end());
  V3_MSize size{};
  // Null frame count: the main picture.
  ASSERT_EQ(JPEGImageGetParameters(jpg.data(), EMtMimeJpeg, &size, nullptr, nullptr, nullptr, MDword(jpg.size())),
            V3_ENoError);
  EXPECT_EQ(size.uWidth, 40);
  EXPECT_TRUE(bProgressiveImage);
  // The frame count goes both ways: the value passed in selects the picture to measure, the value
  // that comes back is the count. With 0 the main picture is measured and 2 is returned.
  u16 frames = 0;
  ASSERT_EQ(JPEGImageGetParameters(jpg.data(), EMtMimeJpeg, &size, nullptr, &frames, nullptr, MDword(jpg.size())),
            V3_ENoError);
  EXPECT_EQ(size.uWidth, 40);
  EXPECT_EQ(frames, 2);
  frames = 2;  // asks for the thumbnail
  ASSERT_EQ(JPEGImageGetParameters(jpg.data(), EMtMimeJpeg, &size, nullptr, &frames, nullptr, MDword(jpg.size())),
            V3_ENoError);
  EXPECT_EQ(size.uWidth, 8);
  EXPECT_EQ(size.uHeight, 6);
  EXPECT_FALSE(bProgressiveImage);  // the thumbnail is baseline
  // A failed parse leaves it cleared.
  bProgressiveImage = MTrue;
  const u8 junk[] = {0xFF, 0xD8, 0x00};
  EXPECT_EQ(JPEGImageGetParameters(junk, EMtMimeJpeg, &size, nullptr, nullptr, nullptr, sizeof junk),
            V3_EUnknownError);
  EXPECT_FALSE(bProgressiveImage);
}

TEST_F(Codecs, PngWbmpAndBmpMeasure) {
  const auto png = EncodePng(Pattern(7, 5, 1), true);
  const auto wbmp = EncodeWbmp(Pattern(9, 3, 1));
  // A row of two 24-bit pixels has 6 bytes and is padded to 8, after 54 bytes of headers.
  std::vector<u8> bmp(54 + 8, 0);
  // Pixel offset 54, info header of 40 bytes, 2 x 1 pixels, one plane, 24 bits. The fields are
  // little-endian and the values small, so the low bytes suffice; the zeros left elsewhere also
  // mean no compression.
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
  struct Case {
    MeasureFn fn;
    Q7_E_OBJECT_TYPE type;
    std::vector<u8> bytes;
    V3_ESTATUS want;
    int w, h;
  } cases[] = {{PNGImageGetParameters, EMtMimePng, png, V3_ENoError, 7, 5},
               {WBMPImageGetParameters, EMtMimeWbmp, wbmp, V3_ENoError, 9, 3},
               {BMPImageGetParameters, EMtMimeBmp, bmp, V3_ENoError, 2, 1},
               {BMPImageGetParameters, EMtMimeBmp, {}, V3_EBadArgument, 0, 0},
               {BMPImageGetParameters, EMtMimeBmp, {'B', 'M', 0, 0}, V3_EUnknownError, 0, 0},
               {PNGImageGetParameters, EMtMimePng, {}, V3_EUnknownError, 0, 0}};
  for (const Case& c : cases) {
    V3_MSize size{};
    u16 disposal = 9, frames = 9, repeat = 9;
    // An empty vector need not return null from data(), so null is passed explicitly. The types
    // differ on it: BMP answers a bad argument, PNG an unknown error.
    EXPECT_EQ(c.fn(c.bytes.empty() ? nullptr : c.bytes.data(), c.type, &size, &disposal, &frames, &repeat,
                   MDword(c.bytes.size())),
              c.want);
    EXPECT_EQ(size.uWidth, c.w);
    EXPECT_EQ(size.uHeight, c.h);
    if (c.want == V3_ENoError) {
      EXPECT_EQ(disposal, 0);
      EXPECT_EQ(frames, 1);
      EXPECT_EQ(repeat, 0);
    }
  }
  M_CODEC_INFO info = nullptr;
  EXPECT_EQ(BMPImageDeallocate(&info, EMtMimeBmp), V3_ENoError);
}

// ---- Drawing ------------------------------------------------------------------------

TEST_F(Codecs, GifDrawsInTwoCalls) {
  const auto gif = EncodeGif({Pattern(16, 8, 1), Pattern(16, 8, 2)}, 33);
  const V3_MSize size = Size(8, 4);
  M_CODEC_INFO info = nullptr;
  MUint duration = 0;
  V3_MRegion rendered{};
  // Drawing before anything was decoded.
  EXPECT_EQ(GIFImageRender(gif.data(), EMtMimeGif, &size, nullptr, &kDest, 1, 0, &duration, &rendered, &info,
                           MDword(gif.size())),
            V3_EBadArgument);
  // With the start flag set, the call only decodes frame 2 into the holder and answers
  // V3_ECodecInComplete. The same call with the flag 0 then draws, which is why the flag 0 on an
  // empty holder was refused above.
  ASSERT_EQ(GIFImageRender(gif.data(), EMtMimeGif, &size, nullptr, &kDest, 2, 1, &duration, &rendered, &info,
                           MDword(gif.size())),
            V3_ECodecInComplete);
  EXPECT_TRUE(mmsdevtest::Rec().drawn.empty());
  ASSERT_NE(info, nullptr);
  // Cleared so that the 33 checked below must come from the drawing call and not from the decoding
  // one.
  duration = 0;
  ASSERT_EQ(GIFImageRender(gif.data(), EMtMimeGif, &size, nullptr, &kDest, 2, 0, &duration, &rendered, &info,
                           MDword(gif.size())),
            V3_ENoError);
  ASSERT_EQ(mmsdevtest::Rec().drawn.size(), 1u);
  const auto& d = mmsdevtest::Rec().drawn[0];
  EXPECT_EQ(d.at.uX, 3);
  EXPECT_EQ(d.at.uY, 4);
  // The bytes 'C' (0x43) and 'F' (0x46) read as one big-endian number.
  EXPECT_EQ(d.bits.FormatSignature, 0x4346);
  EXPECT_EQ(d.bits.ColorDepth, 16);
  EXPECT_EQ(d.bits.ImageFlags, 1);
  EXPECT_EQ(d.bits.ImageWidth, 8);
  EXPECT_EQ(d.bits.ImageHeight, 4);
  EXPECT_EQ(d.bits.BytesPerPixelRow, 16);
  EXPECT_EQ(duration, 33u);
  EXPECT_EQ(rendered.uWidth, 8);
  // A rendered region larger than the buffer is not believed.
  rendered.uWidth = 500;
  rendered.uHeight = 500;
  ASSERT_EQ(GIFImageRender(gif.data(), EMtMimeGif, &size, nullptr, &kDest, 2, 0, &duration, &rendered, &info,
                           MDword(gif.size())),
            V3_ENoError);
  // Indexed afresh: d refers to a record in the recorder's list, and the render just made added
  // another one.
  EXPECT_EQ(mmsdevtest::Rec().drawn[1].bits.ImageWidth, 8);
  EXPECT_EQ(mmsdevtest::Rec().drawn[1].bits.ImageHeight, 4);
  EXPECT_EQ(GIFImageDeallocate(&info, EMtMimeGif), V3_ENoError);
}

TEST_F(Codecs, OtherTypesDrawAtTheDestinationCorner) {
  for (const Kind& k : Kinds()) {
    if (k.render == nullptr) continue;
    SCOPED_TRACE(k.name);
    // All types share one engine and one recorder within this test, so the records of the previous
    // type have to go before the count of 2 can hold.
    mmsdevtest::Rec().drawn.clear();
    M_CODEC_INFO info = nullptr;
    const V3_MSize size = Size(10, 6);
    // These types draw whatever the start flag, unlike GIF. The second call reuses the holder
    // filled by the first.
    for (MBool start : {MBool(1), MBool(0)})
      ASSERT_EQ(k.render(k.bytes.data(), k.type, &size, nullptr, &kDest, 1, start, nullptr, nullptr, &info,
                         MDword(k.bytes.size())),
                V3_ENoError);
    ASSERT_EQ(mmsdevtest::Rec().drawn.size(), 2u);
    const auto& d = mmsdevtest::Rec().drawn[1];
    EXPECT_EQ(d.at.uX, 3);
    EXPECT_EQ(d.bits.ImageWidth, 10);
    EXPECT_EQ(d.bits.ImageHeight, 6);
    EXPECT_EQ(d.bits.BytesPerPixelRow, 20);
    EXPECT_EQ(k.release(&info, k.type), V3_ENoError);
    EXPECT_EQ(k.render(k.bytes.data(), k.type, &size, nullptr, nullptr, 1, 0, nullptr, nullptr, &info,
                       MDword(k.bytes.size())),
              V3_EBadArgument);
  }
}

TEST_F(Codecs, BitStructComesFromTheHeader) {
  // Depth, flags and the last four bytes differ from what the decoders write, so fixed values in
  // the conversion would be noticed. The sizes need both bytes: 0x012C is 300, 0x00F0 is 240.
  MByte buf[16 + 4] = {'C', 'F', 8, 3, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0xF0, 0, 0, 0xAA, 0xBB, 0x11, 0x22};
  V3_M_MMS_BitStruct bits{};
  EXPECT_EQ(ImageBufferToBitStruct(buf, &bits), V3_ENoError);
  EXPECT_EQ(bits.FormatSignature, 0x4346);
  EXPECT_EQ(bits.ColorDepth, 8);
  EXPECT_EQ(bits.ImageFlags, 3);
  EXPECT_EQ(bits.BytesPerPixelRow, 300);
  EXPECT_EQ(bits.ImageWidth, 300);
  EXPECT_EQ(bits.ImageHeight, 240);
  EXPECT_EQ(bits.TransparencyColor, 0xAABB1122u);
  // pBytes is the start of the whole buffer, header included, not the first pixel.
  EXPECT_EQ(bits.pBytes, buf);
}

// ---- Progressive JPEG ------------------------------------------------------------------

V3_ESTATUS GetP(const std::vector<u8>& aJpg, V3_MSize aSize, M_CODEC_INFO* apInfo, MByte** appImage) {
  return JPEGPImageGet(aJpg.data(), EMtMimeJpeg, &aSize, nullptr, &kDest, 1, 0, nullptr, nullptr, apInfo,
                       MDword(aJpg.size()), appImage);
}

TEST_F(Codecs, ProgressiveEqualsDjpegWholeAndHalved) {
  NEED_TOOLS("cjpeg", "djpeg");
  WriteFile(Path("p.ppm"), Pnm(Pattern(64, 40, 5)));
  ASSERT_TRUE(Shell("cjpeg -progressive " + Path("p.ppm") + " > " + Path("p.jpg")));
  const auto jpg = ReadFile(Path("p.jpg"));
  struct Case {
    const char* scale;
    int w, h;
  } cases[] = {{"1/1", 64, 40}, {"1/2", 32, 20}};
  // The halved picture is compared with djpeg's own 1/2 decoding, not with a thinned copy of the
  // full one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    ASSERT_TRUE(Shell("djpeg -pnm -scale " + std::string(c.scale) + " " + Path("p.jpg") + " > " + Path("p.pnm")));
    Image want;
    ASSERT_TRUE(ReadPnm(ReadFile(Path("p.pnm")), &want));
    ASSERT_EQ(want.w, c.w);
    M_CODEC_INFO info = nullptr;
    MByte* image = nullptr;
    ASSERT_EQ(GetP(jpg, Size(c.w, c.h), &info, &image), V3_ENoError);
    // The holder gets a constant, not the address of a context, so nothing may be read through it.
    EXPECT_EQ(info, CODEC_PROGRESSIVE_MARKER);
    // The caller's pointer is the header's start, while pImage points behind it to the first
    // pixel. Releasing must go back by CODEC_HEADER_BYTES to reach the allocated block.
    ASSERT_EQ(image + CODEC_HEADER_BYTES, pImage);
    EXPECT_EQ(image[2], 16);
    EXPECT_EQ(image[3], 1);
    EXPECT_EQ(image[12], 0xAA);
    EXPECT_EQ(image[13], 0xAA);
    EXPECT_EQ(image[14], 0);
    // Mismatches are counted and checked once, so a wrong decoding gives one failure with its
    // extent instead of one for each pixel.
    int bad = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) bad += BufPixel(image, x, y) != To565(want, x, y);
    EXPECT_EQ(bad, 0);
    // The marker answers with the held picture whatever the size.
    MByte* again = nullptr;
    EXPECT_EQ(GetP(jpg, Size(5, 5), &info, &again), V3_ENoError);
    EXPECT_EQ(again, image);
    // A JPEG holder's release never takes the marker for a context.
    EXPECT_EQ(JPEGImageDeallocate(&info, EMtMimeJpeg), V3_ENoError);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(pImage, nullptr);
  }
}

TEST_F(Codecs, OneProgressivePictureAtATime) {
  const auto jpg = EncodeJpeg(Pattern(16, 16, 1), true);
  M_CODEC_INFO first = nullptr, second = nullptr;
  MByte* image = nullptr;
  ASSERT_EQ(GetP(jpg, Size(8, 8), &first, &image), V3_ENoError);
  // The picture of the first holder occupies the single pImage, so a second empty holder is turned
  // away and stays null until the first is released.
  EXPECT_EQ(GetP(jpg, Size(8, 8), &second, &image), V3_ENotSupported);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(JPEGImageDeallocate(&first, EMtMimeJpeg), V3_ENoError);
  ASSERT_EQ(GetP(jpg, Size(8, 8), &second, &image), V3_ENoError);
  // Drawing takes the progressive path for the marker.
  EXPECT_EQ(JPEGImageRender(jpg.data(), EMtMimeJpeg, nullptr, nullptr, &kDest, 1, 0, nullptr, nullptr, &second,
                            MDword(jpg.size())),
            V3_ENoError);
  ASSERT_EQ(mmsdevtest::Rec().drawn.size(), 1u);
  EXPECT_EQ(mmsdevtest::Rec().drawn[0].bits.pBytes, image);
  EXPECT_EQ(JPEGImageDeallocate(&second, EMtMimeJpeg), V3_ENoError);
}

TEST_F(Codecs, ProgressiveErrorsAfterTheBufferKeepIt) {
  auto jpg = EncodeJpeg(Pattern(32, 16, 1), true);
  // The second scan asks for coefficients 1 to 64: libjpeg's error while
  // starting, after the output buffer was allocated.
  size_t sos = 0;
  int seen = 0;
  // In entropy-coded data a 0xFF byte is followed by a stuffed 0 or a restart marker, so the pair
  // FF DA does not turn up there by chance.
  for (size_t i = 0; i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA && ++seen == 2) {
      sos = i;
      break;
    }
  ASSERT_NE(sos, 0u);
  // SOS holds its length in bytes 2 and 3, the component count ns in byte 4, then 2 bytes for each
  // component. The first and last coefficient follow at 5 + 2 * ns and 6 + 2 * ns, with one
  // component at 7 and 8. The highest valid coefficient is 63, so 64 is rejected.
  const size_t ns = jpg[sos + 4];
  jpg[sos + 5 + 2 * ns] = 1;
  jpg[sos + 6 + 2 * ns] = 64;
  M_CODEC_INFO info = nullptr;
  MByte* image = nullptr;
  EXPECT_EQ(GetP(jpg, Size(16, 8), &info, &image), V3_EUnknownError);
  // An error status does not mean an empty holder here: the buffer exists and the marker is set.
  // The caller still has to release it, or the next progressive picture would be refused.
  EXPECT_EQ(info, CODEC_PROGRESSIVE_MARKER);
  EXPECT_NE(image, nullptr);
  EXPECT_EQ(global_error_state, V3_ENoError);
  EXPECT_FALSE(mmsdevtest::Rec().log.empty());
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // of the last log line.
  EXPECT_EQ(mmsdevtest::Rec().log.back().rfind("Progressive JPEG Error:", 0), 0u);
  EXPECT_EQ(JPEGImageDeallocate(&info, EMtMimeJpeg), V3_ENoError);

  // Cut inside its scans: what libjpeg makes of it, never a read past the end.
  const auto whole = EncodeJpeg(Pattern(32, 16, 1), true);
  for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 3}) {
    const std::vector<u8> part(whole.begin(), whole.begin() + long(cut));
    const V3_ESTATUS st = GetP(part, Size(16, 8), &info, &image);
    // Where the cut falls decides whether libjpeg completes the picture or gives up, so both
    // statuses pass. The release after it fits either outcome, since it accepts an empty holder
    // too.
    EXPECT_TRUE(st == V3_ENoError || st == V3_EUnknownError) << cut;
    EXPECT_EQ(JPEGImageDeallocate(&info, EMtMimeJpeg), V3_ENoError);
  }
  // A buffer the heap cannot give: out of memory, nothing held.
  EXPECT_EQ(GetP(jpg, Size(30000, 30000), &info, &image), V3_EOutOfMemory);
  // 30000 x 30000 pixels of 2 bytes are 1.8 billion, which still fits 32 bits, so the heap refuses
  // it rather than a wrapped small size passing. The JPEG still has its damaged scan, so the
  // status also shows that allocation comes first.
  EXPECT_EQ(info, nullptr);
  // Not a JPEG: libjpeg's error before any buffer.
  const std::vector<u8> junk{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x01};
  // The table segment claims a length of 1, less than its own two length bytes.
  EXPECT_EQ(GetP(junk, Size(16, 8), &info, &image), V3_EUnknownError);
  EXPECT_EQ(info, nullptr);
}

TEST_F(Codecs, ProgressiveWriterTakesEveryOtherRowAndColumn) {
  // 100 x 80 source rows whose pixels carry their row and column.
  std::vector<u8> out(50 * 40 * 2, 0);
  std::vector<u8> line(100 * 3);
  // row is a global that the scanline writer uses, so it is set to 0 before the first source row;
  // a value left by an earlier decoding would otherwise carry in.
  row = 0;
  for (u32 prow = 0; prow < 80; ++prow) {
    for (u32 x = 0; x < 100; ++x) {
      // The factors keep the marks within a byte: 79 * 3 = 237 and 99 * 2 = 198. Halving should
      // then put source row 2r and column 2x at (x, r), so output row 10 carries red 60.
      line[3 * x] = u8(prow * 3);   // red: the row
      line[3 * x + 1] = u8(x * 2);  // green: the column
      line[3 * x + 2] = 0;
    }
    j_putRGBScanline(line.data(), 100, out.data(), prow, 50, 80, 40, 2);
  }
  for (u32 r = 0; r < 40; ++r)
    for (u32 x = 0; x < 50; ++x) {
      const u16 px = u16(out[(r * 50 + x) * 2] | out[(r * 50 + x) * 2 + 1] << 8);
      ASSERT_EQ(px, To565(u8(2 * r * 3), u8(2 * x * 2), 0)) << r << "," << x;
    }
  // Upscaled 2 x 2 to 4 x 4: only rows 0 and 2, every column.
  std::vector<u8> up(4 * 4 * 2, 0);
  const u8 white[6] = {255, 255, 255, 255, 255, 255};
  row = 0;
  for (u32 prow = 0; prow < 2; ++prow) j_putRGBScanline(white, 2, up.data(), prow, 4, 2, 4, 2);
  // The buffer began as zeros, so rows 1 and 3 staying 0 shows that the writer left them alone and
  // repeated no row.
  for (u32 r = 0; r < 4; ++r)
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(up[(r * 4 + x) * 2], r % 2 == 0 ? 0xFF : 0) << r << "," << x;
  // RGB and RGB332 forms.
  const u8 px[3] = {0xFF, 0x80, 0x40};
  u8 three[3] = {}, one[1] = {};
  row = 0;
  j_putRGBScanline(px, 1, three, 0, 1, 1, 1, 3);
  EXPECT_EQ(std::memcmp(three, px, 3), 0);
  j_putRGBScanline(px, 1, one, 0, 1, 1, 1, 1);
  // RGB332 keeps the top 3, 3 and 2 bits: 0xFF gives 0xE0, 0x80 moves down to 0x10 and 0x40 to
  // 0x01.
  EXPECT_EQ(one[0], 0xE0 | 0x10 | 0x01);
}

// ---- PNG -----------------------------------------------------------------------------------

TEST_F(Codecs, PngScalesByItsColumnTable) {
  Image three{3, 1, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}};
  const auto png = EncodePng(three, false);
  M_CODEC_INFO info = nullptr;
  MByte* image = nullptr;
  const V3_MSize two = Size(2, 1);
  ASSERT_EQ(PNGImageGet(png.data(), EMtMimePng, &two, nullptr, &kDest, 1, 0, nullptr, nullptr, &info,
                        MDword(png.size()), &image),
            V3_ENoError);
  // Source column x falls on x * 2 / 3, so columns 0, 1 and 2 go to 0, 0 and 1. The first to reach
  // a target keeps it, so red stays and green is lost.
  EXPECT_EQ(BufPixel(image, 0, 0), 0xF800);  // source column 0
  EXPECT_EQ(BufPixel(image, 1, 0), 0x001F);  // source column 2; column 1 also fell on 0 and was skipped
  // PNG leaves header bytes 10 to 15 zero, whereas the progressive path puts 0xAA in bytes 12 and
  // 13.
  EXPECT_EQ(std::memcmp(image + 10, "\0\0\0\0\0\0", 6), 0);
  EXPECT_EQ(PNGImageDeallocate(&info, EMtMimePng), V3_ENoError);
  // Upscaled: only the rows and columns a source pixel falls on.
  Image two1{2, 1, 3, {255, 0, 0, 0, 0, 255}};
  const auto png2 = EncodePng(two1, false);
  const V3_MSize four = Size(4, 2);
  ASSERT_EQ(PNGImageGet(png2.data(), EMtMimePng, &four, nullptr, &kDest, 1, 0, nullptr, nullptr, &info,
                        MDword(png2.size()), &image),
            V3_ENoError);
  // The two source columns fall on 0 and 2, the single row on 0. The gaps must read 0, so the
  // buffer has to be cleared before decoding; nothing is repeated to fill them.
  const u16 want[2][4] = {{0xF800, 0, 0x001F, 0}, {0, 0, 0, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(BufPixel(image, x, y), want[y][x]) << x << "," << y;
  EXPECT_EQ(PNGImageDeallocate(&info, EMtMimePng), V3_ENoError);
}

TEST_F(Codecs, PngEqualsPngtopamAtItsOwnSize) {
  NEED_TOOLS("pnmtopng", "pngtopam");
  struct Case {
    const char* name;
    Image img;
    const char* options;
  } cases[] = {{"RGB", Pattern(23, 11, 2), ""},
               {"interlaced", Pattern(23, 11, 4), "-interlace"},
               {"palette", Posterised(19, 9, 12, 3), ""},
               {"grey", Pattern(17, 6, 1, 1), ""},
               {"16-bit", Pattern(9, 4, 7), "-force"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("g.pnm"), Pnm(c.img));
    std::string make = "pnmtopng " + std::string(c.options) + " " + Path("g.pnm");
    // This case is picked out by its name: pnmdepth widens the samples first, so renaming the row
    // would quietly turn it into another 8-bit test.
    if (std::string(c.name) == "16-bit") make = "pnmdepth 65535 " + Path("g.pnm") + " | pnmtopng";
    ASSERT_TRUE(Shell(make + " > " + Path("g.png") + " 2>/dev/null"));
    ASSERT_TRUE(Shell("pngtopam " + Path("g.png") + " > " + Path("back.pnm")));
    Image want;
    ASSERT_TRUE(ReadPnm(ReadFile(Path("back.pnm")), &want));
    const auto png = ReadFile(Path("g.png"));
    M_CODEC_INFO info = nullptr;
    MByte* image = nullptr;
    // Decoding at the picture's own size keeps the column table from dropping or spreading pixels,
    // so each can be compared directly.
    const V3_MSize own = Size(want.w, want.h);
    ASSERT_EQ(PNGImageGet(png.data(), EMtMimePng, &own, nullptr, &kDest, 1, 0, nullptr, nullptr, &info,
                          MDword(png.size()), &image),
              V3_ENoError);
    int bad = 0;
    for (int y = 0; y < want.h; ++y)
      for (int x = 0; x < want.w; ++x) bad += BufPixel(image, x, y) != To565(want, x, y);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(PNGImageDeallocate(&info, EMtMimePng), V3_ENoError);
  }
}

// ---- Status maps and colours ------------------------------------------------------------------

TEST_F(Codecs, StatusMaps) {
  // The same number means different things to different decoders, so the maps cannot be exchanged:
  // 3 is an invalid media type for GIF but an unknown error for PNG and BMP, and 5 is out of
  // memory for WBMP but unknown for PNG.
  struct Case {
    V3_ESTATUS (*map)(int);
    int status;
    V3_ESTATUS want;
  } cases[] = {{MapGIFError, 0, V3_ENoError},          {MapGIFError, 3, V3_EInvalidMediaType},
               {MapGIFError, 4, V3_EOutOfMemory},      {MapGIFError, 7, V3_EBadCommand},
               {MapGIFError, 11, V3_EFileNotFound},    {MapGIFError, 13, V3_EUnknownError},
               {MapJPEGError, 0, V3_ENoError},         {MapJPEGError, 11, V3_EOutOfMemory},
               {MapJPEGError, 1, V3_EUnknownError},    {MapPNGError, 0, V3_ENoError},
               {MapPNGError, 2, V3_EOutOfMemory},      {MapPNGError, 3, V3_EUnknownError},
               {MapPNGError, 4, V3_EUnknownError},     {MapPNGError, 5, V3_EUnknownError},
               {MapWBMPError, 0, V3_ENoError},         {MapWBMPError, 5, V3_EOutOfMemory},
               {MapWBMPError, 1, V3_EUnknownError},    {MapBMPError, 0, V3_ENoError},
               {MapBMPError, 1, V3_EBadArgument},      {MapBMPError, 2, V3_EOutOfMemory},
               {MapBMPError, 3, V3_EUnknownError}};
  for (const Case& c : cases) EXPECT_EQ(c.map(c.status), c.want) << c.status;
}

// Widens the text and adds the terminating 0. The cast to u8 keeps a char above 0x7F from being
// sign-extended.
std::vector<UCS2> U(const char* s) {
  std::vector<UCS2> u;
  while (*s) u.push_back(u8(*s++));
  u.push_back(0);
  return u;
}

TEST_F(Codecs, ColourTextsToColours) {
  // The rows fix the parsing rules: hex digits and names ignore case, digits after the sixth are
  // ignored, fewer than six are an error, and a name must match whole, so a trailing space fails.
  // #A9A9A9 keeps 5, 6 and 5 bits, 21, 42 and 21, which is 0xAD55.
  struct Case {
    const char* text;
    V3_ESTATUS want;
    COLOR colour;
  } cases[] = {{"#FF0000", V3_ENoError, 0xF800},        {"#ff0000", V3_ENoError, 0xF800},
               {"#A9a9A9", V3_ENoError, 0xAD55},        {"grey", V3_ENoError, 0xAD55},
               {"GREY", V3_ENoError, 0xAD55},           {"Bright Blue", V3_ENoError, 0x001F},
               {"dark yellow", V3_ENoError, 0xFEA0},    {"#0000831234", V3_ENoError, 0x0010},
               {"#FFFFF", V3_EInvalidCharacters, 0},    {"#GG0000", V3_EInvalidCharacters, 0},
               {"#", V3_EInvalidCharacters, 0},         {"light red", V3_EInvalidCharacters, 0},
               {"", V3_EInvalidCharacters, 0},          {"grey ", V3_EInvalidCharacters, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    COLOR colour = 0x1234;
    // The temporary vector lives until the end of this full expression, long enough for the call;
    // its pointer must not be stored for later.
    EXPECT_EQ(GetColorFromColorStr(U(c.text).data(), &colour), c.want);
    // On failure the caller's colour has to keep its starting value 0x1234.
    EXPECT_EQ(colour, c.want == V3_ENoError ? c.colour : 0x1234);
  }
  // A missing result pointer answers out of memory here, not a bad argument as in the image calls.
  EXPECT_EQ(GetColorFromColorStr(U("#000000").data(), nullptr), V3_EOutOfMemory);
}

TEST_F(Codecs, ColoursToColourTexts) {
  // The 5-bit and 6-bit parts are stretched to 0 to 255 and rounded down: blue 16 becomes 16 * 255
  // / 31 = 131, or 0x83. Repeating the high bits would give 0x84 instead. Parsing 0x83 returns to
  // 16.
  struct Case {
    COLOR colour;
    const char* text;
  } cases[] = {{0xFFFF, "#FFFFFF"}, {0x0000, "#000000"}, {0xF800, "#FF0000"}, {0x0010, "#000083"},
               {0x07E0, "#00FF00"}};
  for (const Case& c : cases) {
    UCS2* text = nullptr;
    ASSERT_EQ(GetColorStrFromColor(c.colour, &text), V3_ENoError);
    // Equal texts answer V3_EMatchFound, not V3_ENoError.
    EXPECT_EQ(CompareUCS2AndCharStr(text, c.text), V3_EMatchFound) << c.text;
    // The text is allocated for the caller, who has to give it back; otherwise TearDown finds less
    // free memory than at the start.
    MMS_MemMgr_Deallocate(text);
  }
}

}  // namespace
