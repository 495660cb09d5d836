// The MMS icon table: 46 rows of the module's own pictograms at their sizes
// and fixed places, 16-bit pixels low byte first, white as the key where an
// icon is drawn over something (mode 7). The editor's items, the boxes'
// status envelopes (read open, unread closed, a notification hollow, a
// retrieved one filled; "!" high and a down arrow low priority), the memory
// bars, the progress stripes, the page arrows and the attachment clip.
#include <array>

#include "lkdraw.h"
#include "mms.h"

namespace {

// Computes icon bitmaps at compile time and lists them in a table that mms1_00MmsIcon reads by
// icon number. Paint asks a small function for the colour of each pixel and Put stores it; shapes
// that exist in several colours or states are functions taking these as parameters, so the
// variants share one geometry. The resulting arrays are constants whose addresses go into the
// table rows. The order of the rows is the link to the ICON_MMS numbers used by the drawing code.
constexpr u16 ICON_WHITE = 0xFFFF, ICON_ON = 0x0014, ICON_OFF = 0xA534, ICON_CLIP = 0x4208, ICON_RED = 0xF800,
              ICON_GREEN = 0x0400, ICON_FILL = 0xFF9A, ICON_LIGHT = 0xCE59, ICON_BAR = 0x07E0, ICON_ORANGE = 0xFC00;
constexpr int ARROW_W = 9, ARROW_H = 15, CLIP_W = 13, CLIP_H = 14;

// Two bytes per pixel, row after row from the top: 30 x 15 takes 900 bytes.
template <int W, int H>
using t_Pixels = std::array<u8, 2 * W * H>;

// Stores one pixel, low byte first. At (3, 1) in a picture 9 wide the bytes are 24 and 25, and
// 0x4208 is stored there as 0x08, 0x42.
template <size_t N>
constexpr void Put(std::array<u8, N>& p, int w, int x, int y, u16 c) {
  p[2 * (y * w + x)] = static_cast<u8>(c & 0xFF);
  p[2 * (y * w + x) + 1] = static_cast<u8>(c >> 8);
}

// Every pixel from the painter.
template <int W, int H, typename F>
constexpr t_Pixels<W, H> Paint(F f) {
  // The zero start is required: before C++20 a constexpr function may not leave a variable
  // uninitialised. The painter then overwrites every pixel, so it must return a colour for each
  // position.
  t_Pixels<W, H> p{};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Put(p, W, x, y, f(x, y));
  return p;
}

// Written out because std::abs is not constexpr before C++23.
constexpr int Abs(int v) { return v < 0 ? -v : v; }
// True on the one-pixel outline of a rectangle whose two corners are both included: 0, 0, 39, 38
// is the border of a 40 x 39 picture.
constexpr bool Edge(int x, int y, int x0, int y0, int x1, int y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x == x0 || x == x1 || y == y0 || y == y1);
}

// A triangle with its tip at the middle row, pointing left or right.
constexpr t_Pixels<ARROW_W, ARROW_H> Arrow(bool vp_Right, u16 vp_Colour) {
  t_Pixels<ARROW_W, ARROW_H> p{};
  for (int y = 0; y < ARROW_H; ++y)
    for (int x = 0; x < ARROW_W; ++x) {
      // Distance from the tip, which lies one pixel inside the picture: column 1 for a left arrow,
      // column 7 for a right one.
      const int d = (vp_Right ? ARROW_W - 1 - x : x) - 1;  // from the tip
      const int h = y < 7 ? 7 - y : y - 7;
      // The middle row has h = 0 and fills all seven columns; row 1 has h = 6 and keeps only the
      // one farthest from the tip. Rows 0 and 14 have h = 7 and stay white, as do the outer
      // columns.
      Put(p, ARROW_W, x, y, d >= h && d <= 6 && h <= 6 ? vp_Colour : ICON_WHITE);
    }
  return p;
}

// A paper clip: two nested loops open at the bottom of the inner one.
constexpr t_Pixels<CLIP_W, CLIP_H> Clip() {
  t_Pixels<CLIP_W, CLIP_H> p{};
  for (int y = 0; y < CLIP_H; ++y)
    for (int x = 0; x < CLIP_W; ++x) {
      // Columns 3 and 9 are the sides, and rows 0 and 13 are filled only between them, which
      // leaves the four corners out and makes the loop look round.
      const bool outer = (x == 3 || x == 9) ? y >= 1 && y <= 12 : (x > 3 && x < 9) && (y == 0 || y == 13);
      // There is a cap at row 2 but no matching bottom row, which makes the opening.
      const bool inner = (x == 5 || x == 7) ? y >= 3 && y <= 10 : x == 6 && y == 2;
      Put(p, CLIP_W, x, y, outer || inner ? ICON_CLIP : ICON_WHITE);
    }
  return p;
}

// The "no picture" card: a grey card with a frame and a red cross.
constexpr auto ka_NoImage = Paint<34, 34>([](int x, int y) {
  constexpr int n = 34;
  if (x == 0 || y == 0 || x == n - 1 || y == n - 1) return u16{0x8410};
  // Each diagonal is two pixels thick, x - y being 0 or 1 and x + y being 33 or 34, and both stay
  // within columns 8 to 25.
  if (x >= 8 && x < n - 8 && (x - y == 0 || x + y == n - 1 || x - y == 1 || x + y == n)) return u16{0xF800};
  return u16{0xE71C};
});
constexpr auto ka_Cursor = Paint<40, 39>([](int x, int y) {
  // Two outlines, one inside the other, make a frame two pixels thick around a white middle.
  return Edge(x, y, 0, 0, 39, 38) || Edge(x, y, 1, 1, 38, 37) ? ICON_ON : ICON_WHITE;
});
// A page with three lines of text.
constexpr auto Message(u16 c) {
  // The colour is captured by value, so the off and on icons come from the same shape.
  return Paint<30, 15>([c](int x, int y) {
    return Edge(x, y, 8, 1, 21, 13) || ((y == 4 || y == 7 || y == 10) && x >= 10 && x <= 19) ? c : ICON_WHITE;
  });
}
// A "T" over a line.
constexpr auto Subject(u16 c) {
  return Paint<30, 15>([c](int x, int y) {
    const bool t = (y >= 2 && y <= 3 && x >= 9 && x <= 20) || (x >= 14 && x <= 15 && y >= 2 && y <= 11);
    return t || (y == 13 && x >= 6 && x <= 23) ? c : ICON_WHITE;
  });
}
// A framed landscape: the sun and a mountain.
constexpr auto Picture(u16 c) {
  return Paint<30, 24>([c](int x, int y) {
    // Squared distance up to 5 from (10, 7): an offset of (2, 1) is inside and (2, 2) is not,
    // which gives a 5 x 5 disc without corners.
    const bool sun = (x - 10) * (x - 10) + (y - 7) * (y - 7) <= 5;
    // Starts as one pixel at (14, 10) and grows by one on both sides per row, reaching columns 5
    // to 23 at row 19.
    const bool hill = y >= 10 && y <= 19 && Abs(x - 14) <= y - 10;
    return Edge(x, y, 3, 2, 26, 21) || sun || hill ? c : ICON_WHITE;
  });
}
constexpr auto ka_PictureFrame = Paint<30, 24>([](int x, int y) {
  // Matched to MediaRow, which draws it at (3, y + 2): the outline then runs one pixel outside the
  // part of the thumbnail left visible there. Changing either place means changing the other.
  return Edge(x, y, 0, 1, 23, 19) ? ICON_ON : ICON_WHITE;
});
// A quaver.
constexpr auto Sound(u16 c) {
  return Paint<30, 24>([c](int x, int y) {
    const bool stem = x == 17 && y >= 4 && y <= 16;
    // Slants right by one column every two rows: 18 in rows 4 and 5, 19 in 6 and 7, 20 in 8 and 9.
    const bool flag = y >= 4 && y <= 9 && x == 18 + (y - 4) / 2;
    // An ellipse around (14, 17) reaching 3 pixels sideways and 2 up and down, multiplied out to
    // stay in integers.
    const bool head = (x - 14) * (x - 14) * 4 + (y - 17) * (y - 17) * 9 <= 36;
    return stem || flag || head ? c : ICON_WHITE;
  });
}
constexpr u8 ka_Empty[1] = {0};

enum : u8 { PRIO_HIGH = 0, PRIO_LOW = 1, PRIO_NORMAL = 2 };
enum : u8 { MARK_NONE = 0, MARK_TICK, MARK_TICKS, MARK_CROSS, MARK_ARROW, MARK_DOWN, MARK_PAUSE, MARK_RING, MARK_CRACK };
// The features that tell one status envelope from another; prio and mark are chosen independently
// and drawn over the same body.
struct t_Envelope {
  bool open, filled;
  u16 colour;
  u8 prio, mark;
};
// An envelope 19 x 11 at (1, 5), its flap closed or open above it, and a
// mark at its right.
constexpr auto Envelope(t_Envelope e) {
  return Paint<21, 17>([e](int x, int y) {
    const bool body = Edge(x, y, 1, 5, 19, 15);
    // The open flap rises from the body's upper corners, columns 1 and 19 at row 5, to a tip at
    // (10, 1). The closed one falls from the same corners to (10, 10). Integer division sets the
    // columns between.
    const bool flap = e.open ? (y <= 5 && y >= 1 && Abs(x - 10) == (y - 1) * 9 / 4)
                             : (y >= 5 && y <= 10 && Abs(x - 10) == (10 - y) * 9 / 5);
    const bool inside = x > 1 && x < 19 && y > 5 && y < 15;
    // Later assignments win, so the order is the layering: white, filling, outline, priority sign,
    // mark.
    u16 c = ICON_WHITE;
    if (e.filled && inside) c = ICON_FILL;
    if (body || flap) c = e.colour;
    const bool right = x >= 14 && x <= 20;
    // PRIO_NORMAL and the 9 passed for the transfer states both reach the default and draw no
    // sign.
    switch (e.prio) {
      case PRIO_HIGH:
        if ((x == 17 || x == 18) && ((y >= 7 && y <= 11) || y == 13)) c = ICON_RED;
        break;
      case PRIO_LOW:
        // Rows 8 to 10 are a shaft one pixel wide; the head is 5, 3 and 1 pixels wide in rows 11,
        // 12 and 13.
        if (right && y >= 8 && y <= 13 && Abs(x - 17) <= (y >= 11 ? 13 - y : 0)) c = ICON_ON;
        break;
      default: break;
    }
    // Moves the origin to (13, 8), so the shapes below can count from 0 to 6; the test after it
    // keeps them inside that square.
    const int mx = x - 13, my = y - 8;  // the mark's 7 x 7 square
    const bool in = mx >= 0 && mx < 7 && my >= 0 && my < 7;
    switch (e.mark) {
      case MARK_TICK:
        // Falls through (0, 3), (1, 4), (2, 5), then rises from (3, 5) to (6, 2).
        if (in && ((mx <= 2 && my == 3 + mx) || (mx > 2 && my == 7 - mx + 1))) c = ICON_GREEN;
        break;
      case MARK_TICKS:
        if (in && ((mx <= 2 && my == 3 + mx) || (mx > 2 && my == 8 - mx))) c = ICON_GREEN;
        // Adds a second rising stroke one row above the first, which tells this mark from the
        // single tick.
        if (in && mx >= 2 && my == 7 - mx) c = ICON_GREEN;
        break;
      case MARK_CROSS:
        if (in && (mx == my || mx + my == 6)) c = ICON_RED;
        break;
      case MARK_ARROW:
        // A shaft along row 3 with a head closing in from columns 4 to 6, so it points right;
        // MARK_DOWN is the same shape turned downwards.
        if (in && (my == 3 || (mx >= 4 && Abs(my - 3) == 6 - mx))) c = ICON_GREEN;
        break;
      case MARK_DOWN:
        if (in && (mx == 3 || (my >= 3 && Abs(mx - 3) == 6 - my))) c = ICON_ON;
        break;
      case MARK_PAUSE:
        if (in && (mx == 1 || mx == 2 || mx == 4 || mx == 5) && my >= 1) c = ICON_ON;
        break;
      case MARK_RING:
        // Squared distances from 6 to 10 around (3, 3) make the ring, and the upper right quarter
        // is left open.
        if (in && Abs((mx - 3) * (mx - 3) + (my - 3) * (my - 3) - 8) <= 2 && !(mx > 3 && my < 3)) c = ICON_ORANGE;
        break;
      case MARK_CRACK:
        // Uses the envelope's own coordinates, not the mark square: pairs of columns alternate
        // between rows 10 and 12, a broken line across the body.
        if (x >= 3 && x <= 17 && y == 10 + ((x / 2) % 2 == 0 ? 0 : 2)) c = ICON_RED;
        break;
      default: break;
    }
    return c;
  });
}
constexpr t_Envelope Box(bool open, bool filled, u16 colour, u8 prio, u8 mark = MARK_NONE) {
  return {open, filled, colour, prio, mark};
}

constexpr auto ka_NotiReadHigh = Envelope(Box(true, false, ICON_OFF, PRIO_HIGH));
constexpr auto ka_NotiReadLow = Envelope(Box(true, false, ICON_OFF, PRIO_LOW));
constexpr auto ka_NotiReadNormal = Envelope(Box(true, false, ICON_OFF, PRIO_NORMAL));
constexpr auto ka_NotiUnreadHigh = Envelope(Box(false, false, ICON_ON, PRIO_HIGH));
constexpr auto ka_NotiUnreadLow = Envelope(Box(false, false, ICON_ON, PRIO_LOW));
constexpr auto ka_NotiUnreadNormal = Envelope(Box(false, false, ICON_ON, PRIO_NORMAL));
constexpr auto ka_Retrieving = Envelope(Box(false, false, ICON_ON, 9, MARK_DOWN));
constexpr auto ka_ReadHigh = Envelope(Box(true, true, ICON_OFF, PRIO_HIGH));
constexpr auto ka_ReadLow = Envelope(Box(true, true, ICON_OFF, PRIO_LOW));
constexpr auto ka_ReadNormal = Envelope(Box(true, true, ICON_OFF, PRIO_NORMAL));
constexpr auto ka_UnreadHigh = Envelope(Box(false, true, ICON_ON, PRIO_HIGH));
constexpr auto ka_UnreadLow = Envelope(Box(false, true, ICON_ON, PRIO_LOW));
constexpr auto ka_UnreadNormal = Envelope(Box(false, true, ICON_ON, PRIO_NORMAL));
constexpr auto ka_ReplyHigh = Envelope(Box(true, true, ICON_OFF, PRIO_HIGH, MARK_TICK));
constexpr auto ka_ReplyLow = Envelope(Box(true, true, ICON_OFF, PRIO_LOW, MARK_TICK));
constexpr auto ka_ReplyNormal = Envelope(Box(true, true, ICON_OFF, PRIO_NORMAL, MARK_TICK));
constexpr auto ka_Sending = Envelope(Box(false, true, ICON_ON, 9, MARK_ARROW));
constexpr auto ka_SendingFail = Envelope(Box(false, true, ICON_ON, 9, MARK_CROSS));
constexpr auto ka_Sent = Envelope(Box(false, true, ICON_ON, 9, MARK_TICK));
constexpr auto ka_Delivered = Envelope(Box(false, true, ICON_ON, 9, MARK_TICKS));
constexpr auto ka_Hold = Envelope(Box(false, false, ICON_OFF, 9, MARK_PAUSE));
constexpr auto ka_Broken = Envelope(Box(false, false, ICON_OFF, 9, MARK_CRACK));
constexpr auto ka_Retry = Envelope(Box(false, true, ICON_ON, 9, MARK_RING));

// One pixel wide, so the painter ignores x; both bars have the same height of 17 as the frame in
// ka_Total and stay white in its border rows.
constexpr auto ka_BarSub = Paint<1, 17>([](int, int y) { return y == 0 || y == 16 ? ICON_WHITE : ICON_BAR; });
constexpr auto ka_Bar = Paint<1, 17>([](int, int y) { return y == 0 || y == 16 ? ICON_WHITE : ICON_ON; });
constexpr auto ka_Total = Paint<100, 17>([](int x, int y) { return Edge(x, y, 0, 0, 99, 16) ? ICON_OFF : ICON_WHITE; });
constexpr auto Progress(int vp_Phase) {
  return Paint<112, 6>([vp_Phase](int x, int y) {
    if (Edge(x, y, 0, 0, 111, 5)) return ICON_OFF;
    // Diagonal stripes four pixels wide. A phase step shifts them by exactly one stripe and so
    // swaps the colours: (1, 1) is ICON_ON in phase 0 and ICON_LIGHT in phase 1.
    return ((x + y + vp_Phase * 4) / 4) % 2 == 0 ? ICON_ON : ICON_LIGHT;
  });
}
constexpr auto ka_Progress1 = Progress(0), ka_Progress2 = Progress(1);

constexpr auto ka_LeftOff = Arrow(false, ICON_OFF), ka_LeftOn = Arrow(false, ICON_ON);
constexpr auto ka_RightOff = Arrow(true, ICON_OFF), ka_RightOn = Arrow(true, ICON_ON);
constexpr auto ka_Clip = Clip();
constexpr auto ka_MessageOff = Message(ICON_OFF), ka_MessageOn = Message(ICON_ON);
constexpr auto ka_SubjectOff = Subject(ICON_OFF), ka_SubjectOn = Subject(ICON_ON);
constexpr auto ka_PictureOff = Picture(ICON_OFF), ka_PictureOn = Picture(ICON_ON);
constexpr auto ka_SoundOff = Sound(ICON_OFF), ka_SoundOn = Sound(ICON_ON);

constexpr u8 MMS_ICON_BITS = 3, MMS_ICON_FORMAT = 6;
constexpr u16 MMS_ICON_STILL = 65535;
// The pointer carries no dimensions, so w and h must match the size the pixels were painted with;
// the byte count is worked out from them, for example 714 for 21 x 17.
constexpr IconTable_t Row(s16 x, s16 y, s16 w, s16 h, const u8* pp_Bits) {
  return {x, y, w, h, static_cast<u32>(2 * w * h), MMS_ICON_BITS, MMS_ICON_FORMAT, pp_Bits, MMS_ICON_STILL};
}
// An item without a picture: one empty byte.
constexpr IconTable_t EmptyRow(s16 w, s16 h) { return {0, 0, w, h, 1, MMS_ICON_BITS, MMS_ICON_FORMAT, ka_Empty, MMS_ICON_STILL}; }
// The size here is the one Envelope paints, so only its results fit.
constexpr IconTable_t Status(const u8* pp_Bits) { return Row(0, 0, 21, 17, pp_Bits); }

// Rows are found by position alone, so a new icon needs its row at the same place as its number in
// the enum. Too many rows would not compile, but too few would leave zeroed rows at the end with a
// null bitmap.
constexpr IconTable_t ka_MmsIconTable[ICON_MMS_END] = {
    Row(0, 0, 34, 34, ka_NoImage.data()),
    Row(0, 0, 40, 39, ka_Cursor.data()),
    Row(0, 0, 30, 15, ka_MessageOff.data()),
    Row(0, 0, 30, 15, ka_MessageOn.data()),
    Row(0, 0, 30, 24, ka_PictureOff.data()),
    Row(0, 0, 30, 24, ka_PictureOn.data()),
    EmptyRow(30, 24),
    Row(0, 0, 30, 24, ka_PictureFrame.data()),
    Row(0, 0, 30, 24, ka_SoundOff.data()),
    Row(0, 0, 30, 24, ka_SoundOn.data()),
    EmptyRow(30, 24),
    Row(0, 0, 30, 15, ka_SubjectOff.data()),
    Row(0, 0, 30, 15, ka_SubjectOn.data()),
    Status(ka_NotiReadHigh.data()),
    Status(ka_NotiReadLow.data()),
    Status(ka_NotiReadNormal.data()),
    Status(ka_NotiUnreadHigh.data()),
    Status(ka_NotiUnreadLow.data()),
    Status(ka_NotiUnreadNormal.data()),
    Status(ka_Retrieving.data()),
    Status(ka_ReadHigh.data()),
    Status(ka_ReadLow.data()),
    Status(ka_ReadNormal.data()),
    Status(ka_UnreadHigh.data()),
    Status(ka_UnreadLow.data()),
    Status(ka_UnreadNormal.data()),
    Status(ka_ReplyHigh.data()),
    Status(ka_ReplyLow.data()),
    Status(ka_ReplyNormal.data()),
    Status(ka_Sending.data()),
    Status(ka_SendingFail.data()),
    Status(ka_Sent.data()),
    Status(ka_Delivered.data()),
    Status(ka_Hold.data()),
    Status(ka_Broken.data()),
    Row(0, 0, 1, 17, ka_BarSub.data()),
    Row(0, 0, 1, 17, ka_Bar.data()),
    Row(8, 25, 100, 17, ka_Total.data()),
    Row(8, 88, 112, 6, ka_Progress1.data()),
    Row(8, 88, 112, 6, ka_Progress2.data()),
    Row(1, 2, ARROW_W, ARROW_H, ka_LeftOff.data()),
    Row(1, 2, ARROW_W, ARROW_H, ka_LeftOn.data()),
    Row(118, 2, ARROW_W, ARROW_H, ka_RightOff.data()),
    Row(118, 2, ARROW_W, ARROW_H, ka_RightOn.data()),
    Row(12, 2, CLIP_W, CLIP_H, ka_Clip.data()),
    Status(ka_Retry.data()),
};

}  // namespace

// A number past the end gives null, which callers have to check before using the row.
const IconTable_t* mms1_00MmsIcon(u8 vp_Icon) { return vp_Icon < ICON_MMS_END ? &ka_MmsIconTable[vp_Icon] : nullptr; }
