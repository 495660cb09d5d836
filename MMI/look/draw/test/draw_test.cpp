// Surfaces and fills, frame copies, rectangle algebra, the drawers of every
// format with their raster operations and clipping, the run-length decoder
// and the generated resources.
#include "drawtest.h"

#include <algorithm>

#include <map>
#include <set>
#include <vector>

using namespace drawtest;

namespace {

class SurfaceTest : public DrawTest {};

// Surfaces 0 and 16 to 19 are checked for their size and for clipping at the far corner. The later
// steps work on frame 0, filled with 0x0F0F first, so that a fill that should do nothing cannot
// write its colour 0 unseen.
TEST_F(SurfaceTest, SurfacesFramesAndTheirFill) {
  struct Case {
    u8 id;
    int w, h;
  };
  for (const Case& c : {Case{0, 128, 128}, Case{16, 384, 16}, Case{17, 256, 16}, Case{18, 256, 16},
                        Case{19, 256, 16}}) {
    int w, h;
    u16* p = lk_Surface(c.id, &w, &h);
    ASSERT_NE(p, nullptr) << int(c.id);
    EXPECT_EQ(w, c.w) << int(c.id);
    EXPECT_EQ(h, c.h) << int(c.id);
    // A box past the surface's end stays inside it.
    const u16 vl_After = p[w * h];
    // Only 4 x 4 pixels of the 40 x 40 box lie on the surface. The last pixel must take the
    // colour, while the word just behind it must keep the value read before the call.
    dsc0_FillBox(static_cast<s16>(w - 4), static_cast<s16>(h - 4), 40, 40, 0x1234, 0, c.id);
    EXPECT_EQ(p[w * h - 1], 0x1234);
    EXPECT_EQ(p[w * h], vl_After) << int(c.id);
  }
  // One 128 x 128 frame of 16-bit pixels takes 32768 bytes, so frame 3 has to start three times
  // that far into the screen memory.
  EXPECT_EQ(dsc0_ScreenBuffer(3), reinterpret_cast<u16*>(reinterpret_cast<u8*>(vScreenMem) + 3 * 32768));
  // Unknown ids, width or height 0: nothing.
  FillFrame(0, 0x0F0F);
  for (u8 id : {4, 5, 15, 20, 200}) dsc0_FillBox(0, 0, 10, 10, 0, 0, id);
  dsc0_FillBox(0, 0, 0, 10, 0, 0, 0);
  dsc0_FillBox(0, 0, 10, 0, 0, 0, 0);
  EXPECT_EQ(Area(0, 0, 0, 10, 10), Pixels(100, 0x0F0F));
  // Negative start: clipped at 0.
  dsc0_FillBox(-5, -5, 7, 7, 0x00F0, 0, 0);
  // Seven columns from -5 reach column 1, so only columns 0 and 1 are left, and the same holds for
  // the rows. Clipping must shorten the box, not move it whole to 0.
  EXPECT_EQ(Area(0, 0, 0, 2, 2), Pixels(4, 0x00F0));
  EXPECT_EQ(Px(0, 2, 0), 0x0F0F);
  EXPECT_EQ(Px(0, 0, 2), 0x0F0F);
}

TEST_F(SurfaceTest, SwapRopTurnsTheColourWhiteAndTheRestInto) {
  Px(0, 0, 0) = 0x0000, Px(0, 1, 0) = 0x1234, Px(0, 2, 0) = 0xFFFF;
  // The pixel equal to the fill colour 0x0000 turns white. The other two, white included, take the
  // fill colour.
  dsc0_FillBox(0, 0, 3, 1, 0x0000, 3, 0);
  EXPECT_EQ(Area(0, 0, 0, 3, 1), (Pixels{0xFFFF, 0x0000, 0x0000}));
}

TEST_F(SurfaceTest, CopyMemToMemBetweenFramesClipped) {
  FillFrame(3, 0xAAAA);
  // The source frame comes before the destination. Columns 120 to 139 are asked for and only 120
  // to 127 exist, so 8 of the 20 are copied in each of the two rows.
  CopyMemToMem(Position_t{120, 10, 20, 2}, 3, 0);
  EXPECT_EQ(Area(0, 120, 10, 8, 2), Pixels(16, 0xAAAA));
  EXPECT_EQ(Px(0, 119, 10), 0);
  EXPECT_EQ(Px(0, 120, 12), 0);
  EXPECT_EQ(Px(1, 0, 10), 0);  // nothing past the row's end
  CopyMemToMem(Position_t{0, 0, 4, 4}, 2, 0);  // no storage: nothing
  EXPECT_EQ(Px(0, 0, 0), 0);
}

// ---------------------------------------------------------------- rectangles

TEST(RectTest, PointsCornersAndDisjointness) {
  // Edges are inclusive: this rectangle holds 10 x 10 points, and (9, 9) is still one of them.
  const rect_t a{0, 0, 9, 9};
  EXPECT_TRUE(_PtInRect(&a, _PT(9, 9)));
  EXPECT_FALSE(_PtInRect(&a, _PT(10, 5)));
  struct Case {
    rect_t b;
    int in, out;
  };
  // "in" means that b lies wholly inside a, "out" that they share no point. Both are 0 for a
  // partial overlap, even one of a single column or row. The two crossing cases catch a test that
  // looks only at corners.
  const Case k_Cases[] = {
      {{2, 2, 5, 5}, 1, 0},      // inside
      {{9, 0, 20, 9}, 0, 0},     // shares the column x 9
      {{0, 9, 9, 20}, 0, 0},     // shares the row y 9
      {{10, 0, 20, 9}, 0, 1},    // beside
      {{-5, 3, 20, 5}, 0, 0},    // crosses with no corner inside either
      {{3, -5, 5, 20}, 0, 0},    // crosses the other way
      {{0, 10, 9, 12}, 0, 1},    // below
  };
  for (const Case& c : k_Cases) {
    EXPECT_EQ(_RcInRc(&a, &c.b), c.in) << c.b.left << "," << c.b.top;
    EXPECT_EQ(_RcOutRc(&a, &c.b), c.out) << c.b.left << "," << c.b.top;
    // Being apart must not depend on the order of the arguments. Being inside does, so that one is
    // not asked in reverse.
    EXPECT_EQ(_RcOutRc(&c.b, &a), c.out) << c.b.left << "," << c.b.top;
  }
  // Two rectangles merge when they touch without a gap and have the same extent along the shared
  // side. "below" starts at row 10, right after row 9, "gap" leaves row 10 out, and "other" starts
  // one column too far right.
  const rect_t below{0, 10, 9, 12}, gap{0, 11, 9, 12}, right{10, 0, 12, 9}, other{1, 10, 9, 12};
  EXPECT_TRUE(_IsEnableMerge(&a, &below));
  EXPECT_FALSE(_IsEnableMerge(&a, &gap));
  EXPECT_TRUE(_IsEnableMerge(&a, &right));
  EXPECT_FALSE(_IsEnableMerge(&a, &other));
}

TEST(RectTest, RectMakeCoversTheUnionInOneToThreeBands) {
  struct Case {
    rect_t r1, r2;
    int nb;
  };
  const Case k_Cases[] = {
      {{0, 0, 9, 9}, {2, 2, 4, 4}, 1},      // one holds the other
      {{0, 0, 9, 9}, {0, 10, 9, 19}, 1},    // apart, merged
      {{0, 0, 9, 9}, {20, 20, 29, 29}, 2},  // apart
      {{0, 0, 9, 9}, {5, 5, 14, 14}, 3},    // overlapping: three bands
      {{0, 0, 9, 9}, {5, 0, 14, 9}, 1},     // same rows: one band
  };
  for (const Case& c : k_Cases) {
    // Three bands are the most that two rectangles can need, so the list has three entries. In the
    // overlapping case the covered columns change at rows 5 and 10, which separates rows 0-4, 5-9
    // and 10-14.
    rect_t l[3];
    int nb = 0;
    RectMake(l, &nb, &c.r1, &c.r2);
    EXPECT_EQ(nb, c.nb);
    rect_t box;
    MergeRect(&box, &c.r1, &c.r2);
    // Every point of the bounding box is tried. A point of either rectangle must lie in at least
    // one band, but bands may overlap or cover points outside both rectangles, as long as they
    // stay within the box.
    for (s32 y = box.top; y <= box.bottom; ++y) {
      for (s32 x = box.left; x <= box.right; ++x) {
        int in = 0;
        for (int i = 0; i < nb; ++i) in += _PtInRect(&l[i], _PT(x, y));
        if (_PtInRect(&c.r1, _PT(x, y)) || _PtInRect(&c.r2, _PT(x, y))) {
          EXPECT_GE(in, 1) << x << "," << y;
        }
      }
    }
    for (int i = 0; i < nb; ++i) EXPECT_TRUE(_RcInRc(&box, &l[i]));
  }
}

// ---------------------------------------------------------------- format 6 and its rops

class DrawerTest : public DrawTest {
 protected:
  // The size passed on is the real length of the data, so a test gets a picture with too little
  // data just by giving fewer bytes.
  static void Draw(u8 version, s16 x, s16 y, s16 w, s16 h, const Bytes& data, u16 rop) {
    lcd_DrawBitmap(x, y, Bitmap_t{w, h, static_cast<u32>(data.size()), 3, version, data.data()}, rop, 0);
  }
};

// The four picture pixels are the values that rops treat specially: 0xF81F, 0xF800, white and
// black. F in a result means that the frame was left alone. For example, rop 0 skips 0xF81F, rop 7
// skips white as well, and rops 5 and 40 draw nothing.
TEST_F(DrawerTest, Format6RasterOperations) {
  constexpr u16 F = 0x5555;
  const Pixels pic = {0xF81F, 0xF800, 0xFFFF, 0x0000};
  struct Case {
    u16 rop;
    Pixels want;
  };
  const Case k_Cases[] = {
      {0, {F, 0xF800, 0xFFFF, 0x0000}},       {39, {F, 0xF800, 0xFFFF, 0x0000}},
      {6, {F, 0xF800, 0xFFFF, 0x0000}},       {7, {F, 0xF800, F, 0x0000}},
      {8, {F, F, F, 0xFFFF}},                 {16, {F, F, F, 0x0000}},
      {21, {0xF81F, 0xF800, 0x00AA, 0x0000}}, {22, {0xF81F, 0xF800, 0xFFFF, 0x0000}},
      {23, {0xF81F, 0xF81F, 0xF81F, 0xF81F}}, {24, {0xF81F, 0x1111, 0xFFFF, 0x0000}},
      {26, {0x1FF8, 0x1111, 0xFFFF, 0x0000}}, {33, {0xF81F, 0x1111, F, 0x0000}},
      {35, {0xF81F, F, 0xFFFF, 0x0000}},      {36, {0xF81F, 0xF800, 0xFFFF, F}},
      {37, {0xFFFF, 0xFFFF, F, 0xFFFF}},      {9, {0xF81F, 0xF800, 0xFFFF, 0x0000}},
      {5, {F, F, F, F}},                      {40, {F, F, F, F}},
  };
  // Rop 21 puts this colour where the picture is white, so it must differ from all the picture's
  // pixels and from the frame.
  gv_LcdTextColor = 0x00AA;
  for (const Case& c : k_Cases) {
    FillFrame(0, F);
    FillFrame(3, LK_GREEN_KEY);
    // This background pixel lies under the picture's second pixel, 0xF800. Rops 24, 26 and 33 show
    // it there, hence the 0x1111 in their results.
    Px(3, 11, 20) = 0x1111;
    Draw(6, 10, 20, 2, 2, Le(pic), c.rop);
    EXPECT_EQ(Area(0, 10, 20, 2, 2), c.want) << "rop " << c.rop;
    EXPECT_EQ(Px(0, 9, 20), F);
    EXPECT_EQ(Px(0, 12, 21), F);
  }
  // Rop 9: where the shown frame is black, white.
  FillFrame(0, F);
  Px(0, 11, 20) = 0;
  Draw(6, 10, 20, 2, 2, Le(pic), 9);
  EXPECT_EQ(Area(0, 10, 20, 2, 2), (Pixels{0xF81F, 0xFFFF, 0xFFFF, 0x0000}));
  // Rop 6 keys on the first pixel.
  FillFrame(0, F);
  // 0x1234 is skipped in both places because it comes first, and 0xF81F is now drawn. In the table
  // above the first pixel was 0xF81F itself, which could not tell this rule from a fixed key.
  Draw(6, 10, 20, 2, 2, Le({0x1234, 0x1234, 0xABCD, 0xF81F}), 6);
  EXPECT_EQ(Area(0, 10, 20, 2, 2), (Pixels{F, F, 0xABCD, 0xF81F}));
}

// Rop 25 repaints the screen from row 14 down, not just the picture's box. The first pixel's
// colour, 0x1000, lets the background of frame 3 through, and where that background holds the
// green key the paper colour appears, black for pattern 0 and white for pattern 1.
TEST_F(DrawerTest, SkinCompositionCoversTheScreenBelowTheIndicators) {
  for (u8 pattern : {0, 1}) {
    LcdPattern = pattern;
    const u16 paper = pattern == 0 ? 0x0000 : 0xFFFF;
    FillFrame(0, 0x5555);
    FillFrame(3, LK_GREEN_KEY);
    Px(3, 10, 20) = 0x2222;  // background inside the box
    Px(3, 0, 127) = 0x3333;  // and outside
    Draw(6, 10, 20, 2, 2, Le({0x1000, 0x2000, 0x3000, 0x4000}), 25);
    EXPECT_EQ(Area(0, 10, 20, 2, 2), (Pixels{0x2222, 0x2000, 0x3000, 0x4000}));
    EXPECT_EQ(Px(0, 0, 127), 0x3333);
    EXPECT_EQ(Px(0, 127, 14), paper);
    EXPECT_EQ(Px(0, 127, 13), 0x5555);  // the indicator bar stays
  }
}

TEST_F(DrawerTest, ClippingAtBothEdgesAndVersionsWithoutDrawer) {
  FillFrame(0, 0x5555);
  Draw(6, 120, 0, 16, 1, Le(Pixels(16, 0x0001)), 22);
  EXPECT_EQ(Area(0, 120, 0, 8, 1), Pixels(8, 0x0001));
  EXPECT_EQ(Px(0, 0, 1), 0x5555);  // nothing wrapped into the next row
  // A 100 x 140 wallpaper at (14, -1): its row 1 on row 0, its row 128 on 127.
  Pixels wall(100 * 140);
  // Each pixel holds its own source row and column, so a wrong offset shows in the value. 0x8063
  // is row 128, column 99, which belongs at x 14 + 99 = 113 and y 128 - 1 = 127.
  for (int r = 0; r < 140; ++r)
    for (int c = 0; c < 100; ++c) wall[r * 100 + c] = static_cast<u16>(r << 8 | c);
  Draw(6, 14, -1, 100, 140, Le(wall), 22);
  EXPECT_EQ(Px(0, 14, 0), 0x0100);
  EXPECT_EQ(Px(0, 113, 127), 0x8063);
  EXPECT_EQ(Px(0, 13, 0), 0x5555);
  EXPECT_EQ(Px(0, 114, 5), 0x5555);
  // Left of column 0.
  Draw(6, -3, 50, 4, 1, Le({1, 2, 3, 4}), 22);
  EXPECT_EQ(Px(0, 0, 50), 4);
  // No drawer, or data shorter than the picture: nothing.
  FillFrame(0, 0x5555);
  for (u8 v : {0, 8, 13, 200}) Draw(v, 0, 0, 2, 2, Le({1, 2, 3, 4}), 22);
  // Each of these four is short of data. Format 6 needs 8 bytes and gets 6. Format 10 takes one
  // byte a pixel, 4 in all. Format 1 needs two bands of 2 bytes for 9 rows, and format 4 two
  // planes of 2 bytes. The last three get 3 bytes each.
  Draw(6, 0, 0, 2, 2, Le({1, 2, 3}), 22);
  Draw(10, 0, 0, 2, 2, Bytes{1, 2, 3}, 0);
  Draw(1, 0, 0, 2, 9, Bytes{1, 2, 3}, 0);
  Draw(4, 0, 0, 2, 8, Bytes{1, 2, 3}, 0);
  Draw(6, 128, 0, 2, 2, Le({1, 2, 3, 4}), 22);
  EXPECT_EQ(Area(0, 0, 0, 128, 128), Pixels(128 * 128, 0x5555));
}

TEST_F(DrawerTest, OneColourInversionAndThreeThreeTwo) {
  FillFrame(0, 0x0F0F);
  // Format 7 carries one colour for the whole box. Over 0x0F0F, rop 1 ANDs it (0x00FF gives
  // 0x000F) and rop 2 ORs it (0xF000 gives 0xFF0F), while rop 5 leaves the frame alone. Format 9
  // needs no data and inverts what is there, 0x0F0F to 0xF0F0.
  Draw(7, 0, 0, 2, 1, Le({0x1234}), 0);
  Draw(7, 2, 0, 1, 1, Le({0x00FF}), 1);
  Draw(7, 3, 0, 1, 1, Le({0xF000}), 2);
  Draw(7, 4, 0, 1, 1, Le({0x1234}), 23);
  Draw(7, 5, 0, 1, 1, Le({0x1234}), 5);
  Draw(9, 6, 0, 1, 1, Bytes{}, 0);
  EXPECT_EQ(Area(0, 0, 0, 7, 1), (Pixels{0x1234, 0x1234, 0x000F, 0xFF0F, 0x1234, 0x0F0F, 0xF0F0}));
  // 3-3-2: red 7-5 -> 15-13, green 4-2 -> 10-8, blue 1-0 -> 4-3; 0xFF white.
  const Bytes k332 = {0xE0, 0x1C, 0x03, 0xFF};
  Draw(10, 0, 1, 4, 1, k332, 0);
  // White is a case of its own: the shifts alone would turn 0xFF into 0xE718.
  EXPECT_EQ(Area(0, 0, 1, 4, 1), (Pixels{0xE000, 0x0700, 0x0018, 0xFFFF}));
  FillFrame(0, 0x0F0F);
  Draw(10, 0, 1, 4, 1, k332, 7);
  EXPECT_EQ(Area(0, 0, 1, 4, 1), (Pixels{0xE000, 0x0700, 0x0018, 0x0F0F}));
  Draw(10, 0, 2, 4, 1, k332, 23);
  EXPECT_EQ(Area(0, 0, 2, 4, 1), Pixels(4, 0xE000));
}

// A byte holds eight rows of one column, lowest bit on top, and a band has one byte per column.
// The ninth row therefore needs a second band, of which only bit 0 belongs to the picture.
TEST_F(DrawerTest, BandedFormatsAndTheirRops) {
  // 2 columns x 9 rows: column 0 ink on rows 0 and 8, column 1 on row 1.
  const Bytes bits = {0x01, 0x02, 0x01, 0x00};
  struct Case {
    u16 rop;
    u16 ink, paper;  // 1 = unchanged (the frame's 0x5555)
  };
  // Ink counts as black and paper as white. Rop 1 ANDs them with the frame, so paper changes
  // nothing. Rop 2 ORs, so ink changes nothing. Rop 3 XORs, so paper inverts 0x5555 to 0xAAAA. Rop
  // 4 swaps the two colours, and rop 8 draws the ink alone in white.
  for (const Case& c : {Case{0, 0x0000, 0xFFFF}, Case{1, 0x0000, 1}, Case{7, 0x0000, 1}, Case{2, 1, 0xFFFF},
                        Case{3, 1, 0xAAAA}, Case{4, 0xFFFF, 0x0000}, Case{8, 0xFFFF, 1}}) {
    FillFrame(0, 0x5555);
    Draw(1, 0, 0, 2, 9, bits, c.rop);
    auto want = [](u16 v) { return v == 1 ? u16{0x5555} : v; };
    EXPECT_EQ(Px(0, 0, 0), want(c.ink)) << c.rop;
    EXPECT_EQ(Px(0, 0, 8), want(c.ink)) << c.rop;
    EXPECT_EQ(Px(0, 1, 1), want(c.ink)) << c.rop;
    EXPECT_EQ(Px(0, 1, 0), want(c.paper)) << c.rop;
    EXPECT_EQ(Px(0, 1, 8), want(c.paper)) << c.rop;
    EXPECT_EQ(Px(0, 0, 9), 0x5555) << c.rop;
  }
  // Grey: column 0 levels 0..3 on rows 0..3 (high plane first).
  const Bytes grey = {0x0C, 0x0A};
  FillFrame(0, 0x5555);
  // The planes 0x0C and 0x0A give rows 0 to 3 the bit pairs 00, 01, 10 and 11, from white to
  // black.
  Draw(3, 0, 0, 1, 4, grey, 0);
  EXPECT_EQ(Area(0, 0, 0, 1, 4), (Pixels{0xFFFF, 0xC618, 0x8410, 0x0000}));
  FillFrame(0, 0x5555);
  // Format 4 differs from format 3 at level 0, which it leaves unpainted.
  Draw(4, 0, 0, 1, 4, grey, 0);
  EXPECT_EQ(Area(0, 0, 0, 1, 4), (Pixels{0x5555, 0xC618, 0x8410, 0x0000}));
  FillFrame(0, 0x5555);
  // The XOR works on the grey values too: 0xC618 ^ 0x5555 is 0x934D, and black leaves the frame as
  // it was.
  Draw(5, 0, 0, 1, 4, grey, 3);
  EXPECT_EQ(Area(0, 0, 0, 1, 4), (Pixels{0xAAAA, 0x934D, 0xD145, 0x5555}));
  FillFrame(0, 0x5555);
  Draw(3, 0, 0, 1, 4, grey, 1);
  EXPECT_EQ(Area(0, 0, 0, 1, 4), (Pixels{0x5555, 0x4410, 0x0410, 0x0000}));
}

TEST_F(DrawerTest, Format2InkOutlineAndShadow) {
  constexpr u16 F = 0x5555, B = 0x0000, W = 0xFFFF;
  const Bytes dot = {0x01};  // 1 x 1, ink
  // Plain rops: ink only, the paper stays; another value is the ink colour.
  for (auto [rop, ink] : {std::pair<u16, u16>{0, B}, {1, B}, {4, W}, {0x07E0, 0x07E0}}) {
    FillFrame(0, F);
    Draw(2, 5, 5, 1, 1, dot, rop);
    EXPECT_EQ(Area(0, 4, 4, 3, 3), (Pixels{F, F, F, F, ink, F, F, F, F})) << rop;
  }
  struct Case {
    u16 rop;
    Pixels around;  // the 3 x 3 box centred on the glyph
  };
  // Rops 17 and 18 surround the ink with the opposite colour on all eight sides. Rops 19 and 20
  // put that colour only one pixel right and down, as a shadow.
  for (const Case& c : {Case{17, {W, W, W, W, B, W, W, W, W}}, Case{18, {B, B, B, B, W, B, B, B, B}},
                        Case{19, {F, F, F, F, B, F, F, F, W}}, Case{20, {F, F, F, F, W, F, F, F, B}}}) {
    FillFrame(0, F);
    Draw(2, 5, 5, 1, 1, dot, c.rop);
    EXPECT_EQ(Area(0, 4, 4, 3, 3), c.around) << c.rop;
  }
  // At the corner the neighbours above and left are skipped, nothing wraps.
  FillFrame(0, F);
  Draw(2, 0, 0, 1, 1, dot, 17);
  EXPECT_EQ(Area(0, 0, 0, 2, 2), (Pixels{B, W, W, W}));
  EXPECT_EQ(Px(0, 127, 0), F);
  EXPECT_EQ(Px(0, 127, 127), F);
}

// ---------------------------------------------------------------- run-length

Bytes Rle(u16 esc, const Bytes& coded) {
  // The header is six bytes: the coded length low byte first, two fixed bytes, and the escape word
  // high byte first, unlike the pixels and run lengths that follow.
  Bytes s = {static_cast<u8>(coded.size()), static_cast<u8>(coded.size() >> 8), 0x00, 0x01,
             static_cast<u8>(esc >> 8), static_cast<u8>(esc)};
  s.insert(s.end(), coded.begin(), coded.end());
  return s;
}

TEST_F(DrawerTest, RunLengthDecodesToTheLowByteFirstStream) {
  // Pixel 0x1234 (stored 34 12), a run of 3 x 0xABCD, an empty run, 0x0001.
  const Bytes s = Rle(0xEEEE, {0x34, 0x12, 0xEE, 0xEE, 3, 0, 0xCD, 0xAB, 0xEE, 0xEE, 0, 0, 0x99, 0x99, 0x01, 0x00});
  u32 n = 0;
  ASSERT_EQ(RLEDecoder(Decoded_Image, s.data(), 5, 1, static_cast<u32>(s.size()), &n), NO_ERRORS);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Bytes(Decoded_Image, Decoded_Image + 10), Le({0x1234, 0xABCD, 0xABCD, 0xABCD, 0x0001}));
  FillFrame(0, 0x5555);
  Draw(11, 3, 4, 5, 1, s, 22);
  EXPECT_EQ(Area(0, 3, 4, 5, 1), (Pixels{0x1234, 0xABCD, 0xABCD, 0xABCD, 0x0001}));
}

TEST_F(DrawerTest, RunLengthRefusesWhatDoesNotFit) {
  u32 n = 0;
  auto decode = [&](const Bytes& s, s16 w, s16 h) {
    return RLEDecoder(Decoded_Image, s.data(), w, h, static_cast<u32>(s.size()), &n);
  };
  // 16385 pixels in one run: past the 32768-byte output.
  EXPECT_EQ(decode(Rle(0xEEEE, {0xEE, 0xEE, 0x01, 0x40, 1, 2}), 1, 1), ERROR_SIZES);
  // A run cut by the end of the coded bytes.
  EXPECT_EQ(decode(Rle(0xEEEE, {0x01, 0x02, 0xEE, 0xEE, 3}), 1, 1), ERROR_SIZES);
  // N beyond the stream.
  Bytes s = Rle(0xEEEE, {1, 2});
  // The header now claims 40 coded bytes although only two follow it.
  s[0] = 40;
  EXPECT_EQ(decode(s, 1, 1), ERROR_SIZES);
  // Fewer pixels than the picture.
  EXPECT_EQ(decode(Rle(0xEEEE, {1, 2}), 2, 1), ERROR_SIZES);
  // Three bytes cannot even hold the six-byte header.
  EXPECT_EQ(decode(Bytes{1, 0, 0}, 1, 1), ERROR_SIZES);
  FillFrame(0, 0x5555);
  Draw(11, 0, 0, 2, 1, Rle(0xEEEE, {1, 2}), 22);
  EXPECT_EQ(Px(0, 0, 0), 0x5555);
}

// ---------------------------------------------------------------- resources

TEST_F(DrawerTest, EveryResourceDecodesAndDraws) {
  std::map<u8, int> formats;
  std::set<const u8*> data;
  // Checks one table entry: enough data for its size, a clean decode for the two compressed
  // formats, and a visible result. More than half of the pixels on screen must differ from the
  // 0x5555 laid down first, so a drawer that gives up silently is caught.
  auto drawable = [&](const IconTable_t& e, const char* what, int i) {
    const u32 need = lk_BitmapBytes(e.version, e.width, e.height);
    EXPECT_GE(e.size, need) << what << " " << i;
    if (e.version == 11) {
      u32 n;
      EXPECT_EQ(RLEDecoder(Decoded_Image, e.bitmap, e.width, e.height, e.size, &n), NO_ERRORS) << what << i;
      EXPECT_EQ(n, 2u * e.width * e.height) << what << i;
    }
    if (e.version == 12) {
      const SRCBUFINFO src{e.bitmap, e.size, {0, 0}};
      const MEMPOOLINFO pool{mempool, sizeof mempool};
      EXPECT_EQ(Fast_BMP_Decode(&src, &pool), NO_ERRORS) << what << i;
    }
    FillFrame(0, 0x5555);
    lcd_DrawBitmap(0, 0, Bitmap_t{e.width, e.height, e.size, e.bit_size, e.version, e.bitmap},
                   e.version == 4 || e.version == 1 ? 0 : 22, 0);
    const Pixels shown = Area(0, 0, 0, std::min<int>(e.width, 128), std::min<int>(e.height, 128));
    EXPECT_GT(shown.size() - std::count(shown.begin(), shown.end(), 0x5555), shown.size() / 2)
        << what << " " << i;
  };
  for (int i = 0; i < NB_ICON_INDEX; ++i) {
    ++formats[IconTable[i].version];
    data.insert(IconTable[i].bitmap);
    drawable(IconTable[i], "icon", i);
  }
  // These counts pin the generated table, so adding an icon or changing its format means updating
  // them.
  EXPECT_EQ(formats, (std::map<u8, int>{{4, 1}, {6, 66}, {11, 27}, {12, 63}}));
  // This compares addresses: no two icons may point to the same data. The EMS checks further down
  // compare the bytes themselves.
  EXPECT_EQ(data.size(), size_t{NB_ICON_INDEX});
  for (int a = 0; a < LK_NB_ANIM_OGM; ++a)
    for (int f = 0; f < Animation_Table_Ogm[a].nb_frame; ++f) drawable(Animation_Table_Ogm[a].p_FirstImg[f], "ogm", a);
  for (int a = 0; a < LK_NB_ANIM_BINARY; ++a)
    for (int f = 0; f < Animation_Table_Binary[a].nb_frame; ++f)
      drawable(Animation_Table_Binary[a].p_FirstImg[f], "binary", a);
  EXPECT_EQ(Animation_Table_Ogm[0].nb_frame, 4);
  EXPECT_EQ(Animation_Table_Ogm[0].p_FirstImg[0].height, 81);
  EXPECT_EQ(Animation_Table_Binary[0].p_FirstImg[0].height, 125);
  EXPECT_EQ(Animation_Table_Binary[0].p_FirstImg[0].y, 14);
  // The EMS preset objects and the SMS view's icons: each its own picture.
  std::set<std::vector<u8>> ems;
  auto Bytes = [](const IconTable_t& e) { return std::vector<u8>(e.bitmap, e.bitmap + e.size); };
  for (int i = 0; i < LK_NB_EMS_PICTURES; ++i) {
    const IconTable_t& e = EmsPictureTable[i];
    EXPECT_TRUE(e.width == 16 && e.height == 16 && e.version == 1 && e.size == 32) << "picture " << i;
    ems.insert(Bytes(e));
  }
  EXPECT_EQ(ems.size(), size_t{LK_NB_EMS_PICTURES});
  ems.clear();
  for (int i = 0; i < LK_NB_EMS_ANIM_FRAMES; ++i) {
    const IconTable_t& e = EmsAnimationTable[i];
    // The first 60 frames are 48 wide in colour, the rest 16 wide with one bit a pixel. Their x
    // centres them on the 128 columns: (128 - 48) / 2 = 40 and (128 - 16) / 2 = 56.
    const bool big = i < 60;
    EXPECT_EQ(e.width, big ? 48 : 16) << "frame " << i;
    EXPECT_EQ(e.version, big ? 6 : 1) << "frame " << i;
    EXPECT_EQ(e.x, big ? 40 : 56) << "frame " << i;
    EXPECT_EQ(e.y, big ? 33 : 60) << "frame " << i;
    EXPECT_EQ(e.duration, 500) << "frame " << i;
    drawable(e, "ems frame", i);
    ems.insert(Bytes(e));
  }
  EXPECT_EQ(ems.size(), size_t{LK_NB_EMS_ANIM_FRAMES});
  for (int i = 0; i < LK_NB_SMS_ICONS; ++i) drawable(SmsIconTable[i], "sms icon", i);
}

TEST_F(DrawerTest, DisplayImageObjectFromTheTables) {
  t_DspImage img{};
  // A stale frame number is set first, so that the check below proves the reset to 0.
  img.v_CurFrame = 7;
  lk_get_image_info(&img, LK_STORE_OGM, 11);
  EXPECT_EQ(img.v_nbFrame, 16);
  EXPECT_EQ(img.v_CurFrame, 0);
  IconTable_t f{};
  EXPECT_EQ(lk_get_image_frame_info(&f, LK_STORE_OGM, 11, 15), 1);
  EXPECT_EQ(f.bitmap, Animation_Table_Ogm[11].p_FirstImg[15].bitmap);
  EXPECT_EQ(lk_get_image_frame_info(&f, LK_STORE_OGM, 11, 16), 0);  // past the last frame
  EXPECT_EQ(lk_get_image_frame_info(nullptr, LK_STORE_BINARY, 0, 0), 0);
  EXPECT_EQ(lk_get_image_frame_info(&f, LK_STORE_BINARY, LK_NB_ANIM_BINARY, 0), 0);
  lk_get_image_info(&img, LK_STORE_MBOX, 3);  // the media box holds none
  EXPECT_EQ(img.v_nbFrame, 0);
  EXPECT_EQ(lk_get_image_frame_info(&f, LK_STORE_MBOX, 3, 0), 0);
  // The flags choose what is stored: 0x02 takes the position and leaves the size at 0, and 0x04
  // takes the size and keeps the earlier position.
  lk_set_image_position(&img, 1, 2, 3, 4, 0x02);
  EXPECT_EQ(img.s_Pos.x, 1);
  EXPECT_EQ(img.s_Pos.w, 0);
  lk_set_image_position(&img, 5, 6, 7, 8, 0x04);
  EXPECT_EQ(img.s_Pos.x, 1);
  EXPECT_EQ(img.s_Pos.h, 8);
}

}  // namespace
