// GSMTAP datagrams as the test support reads them: whole Um packets only.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "netlab.h"

namespace {

// The SI3 the cell sends, header and L2 block.
const std::vector<std::uint8_t> kSi3 = {
    0x02, 0x04, 0x01, 0x00, 0x03, 0x67, 0x3f, 0x3f, 0x00, 0x00, 0x2b, 0x70, 0x01, 0x00, 0x00, 0x00,
    0x49, 0x06, 0x1b, 0x1b, 0x39, 0x00, 0xf1, 0x10, 0x00, 0x01, 0xc9, 0x03, 0x05, 0x27, 0x47, 0x40,
    0xe5, 0x04, 0x00, 0x29, 0x2b, 0x2b, 0x2b};

TEST(NetlabGsmtap, ParsesADownlinkBlock) {
  netlab::Block b;
  ASSERT_TRUE(netlab::ParseBlock(kSi3.data(), kSi3.size(), b));
  // Bytes 4 and 5 hold 0x0367 in network order, which is 871; the uplink flag shares this field
  // and is clear here.
  EXPECT_EQ(b.arfcn, 871);
  EXPECT_FALSE(b.uplink);
  EXPECT_EQ(b.fn, 11120u);
  EXPECT_EQ(b.sub_type, netlab::kBcch);
  EXPECT_EQ(b.signal_dbm, 63);
  // The datagram is 39 bytes and its header 4 words of 4 bytes, so 39 - 16 leaves 23.
  ASSERT_EQ(b.payload.size(), 23u);
  EXPECT_EQ(b.payload[2], 0x1b);
}

TEST(NetlabGsmtap, UplinkFlagAndLongerHeader) {
  // RACH with the uplink flag, header of 5 words (one word of options before the payload).
  std::vector<std::uint8_t> d = {0x02, 0x05, 0x01, 0x00, 0x43, 0x67, 0xc4, 0x1e, 0x00, 0x00, 0x26, 0x44,
                                 0x03, 0x00, 0x00, 0x00, 0xaa, 0xbb, 0xcc, 0xdd, 0x0a};
  netlab::Block b;
  ASSERT_TRUE(netlab::ParseBlock(d.data(), d.size(), b));
  // 0x4367 is the flag 0x4000 plus 0x0367, so the flag must be masked off before the ARFCN is
  // compared.
  EXPECT_TRUE(b.uplink);
  EXPECT_EQ(b.arfcn, 871);
  // The signal byte is signed: 0xc4 is 196, and 196 - 256 gives -60.
  EXPECT_EQ(b.signal_dbm, -60);
  EXPECT_EQ(b.fn, 9796u);
  // Five words put the payload at byte 20, so the four option bytes 0xaa to 0xdd must not show up
  // in it.
  EXPECT_EQ(b.payload, std::vector<std::uint8_t>{0x0a});
}

TEST(NetlabGsmtap, RefusesWhatIsNotAWholeUmPacket) {
  struct Case {
    const char* what;
    std::size_t len;
    std::size_t at;
    std::uint8_t value;
  };
  // Each row spoils one thing in a good datagram. Ten words claim 40 bytes, just one more than the
  // 39 there are.
  const Case cases[] = {
      {"empty", 0, 0, 0},
      {"shorter than the header", 15, 0, 2},
      {"version 1", kSi3.size(), 0, 1},
      {"type 3 (burst)", kSi3.size(), 2, 3},
      {"header of 3 words", kSi3.size(), 1, 3},
      {"header longer than the datagram", kSi3.size(), 1, 10},
      {"header of 63 words", kSi3.size(), 1, 63},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> d = kSi3;
    // In the 15-byte row this writes the version already there, so only the length is wrong.
    if (c.len > 0 && c.at < d.size()) d[c.at] = c.value;
    netlab::Block b;
    // A marker value, to show that a refused datagram leaves the frame number as it was.
    b.fn = 7;
    EXPECT_FALSE(netlab::ParseBlock(d.data(), c.len, b)) << c.what;
    EXPECT_EQ(b.fn, 7u) << c.what << ": block changed";
  }
}

}  // namespace

// The cell's PDCH timeslots as netlab.env lists them.
TEST(NetlabEnv, PdchTimeslotsAsAMask) {
  // Timeslot n sets bit n, so "0,3" gives 0x01 + 0x08 = 0x09. An empty list is valid and gives 0.
  const struct {
    const char* text;
    bool ok;
    std::uint8_t mask;
  } cases[] = {{"", true, 0}, {"7", true, 0x80}, {"4,5,6,7", true, 0xF0}, {"0,3", true, 0x09},
               {"8", false, 0}, {"4,", false, 0}, {",4", false, 0}, {"45", false, 0}, {"4;5", false, 0}};
  for (const auto& c : cases) {
    // No row expects 0x5A, so a mask left unwritten on success, or written on failure, is noticed.
    std::uint8_t m = 0x5A;
    EXPECT_EQ(netlab::ParseTimeslots(c.text, m), c.ok) << c.text;
    EXPECT_EQ(m, c.ok ? c.mask : 0x5A) << c.text;
  }
}
