// General Defense's treatment run as a module: the random-access code,
// frames to the PC, dump compression.
#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din3report.h"
#include "dsp.h"
#include "hostnor.h"
#include "hostuart.h"

namespace {

// Checks what a report leaves behind and the exact bytes of the dump encoders. The fixture
// attaches the simulated processor, serial link and flash, clears earlier reports and installs the
// real treatment, so a report raised in a test runs through it. The frame and compression tests
// need none of this and call the encoders directly.
class Gd : public ::testing::Test {
 protected:
  void SetUp() override {
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus() && hostnor_AttachBus());
    din3_ClearProtectedRam();
    din3_GdClearReports();
    RachFlagCount = 0;
    p_din3_Treatment = din3_TreatReport;
  }
  // The treatment pointer is global, so it is taken back before other tests raise reports.
  void TearDown() override { p_din3_Treatment = nullptr; }
};

TEST_F(Gd, RandomAccessInProgressReplacesTheBlockingCode) {
  RachFlagCount = 1;
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D0A0B0C);
  EXPECT_EQ(ErrorInfoBuf[0], 0x3D0A0B0Cu);
  EXPECT_EQ(din3ErrorCode, DIN_GD_RACH_CODE);
  // The flag is still 1 here: a non-blocking report keeps its own code even during random access.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D0A0B0D);
  EXPECT_EQ(din3ErrorCode, 0x3D0A0B0Du);
}

TEST(GdFrame, SeparatorAndErrorFramesAsSentToThePc) {
  u8 body[12] = {0, 0, 0, 0, 0x0A, 0x00, 0x00, 0x3B, 0x00, 0x3F, 0x00, 0x00};
  u8 out[64];
  u32 n = din3_BuildFrame(2, 0x0102, TRA_START_ERROR_FRAME, body, sizeof body, out, sizeof out);
  // Both lengths are 0x14, 20 bytes: 8 of message header and 12 of body. With 4 bytes in front and
  // the checksum the frame takes 25. The bytes after 0xAA add up to 0x97 modulo 256, hence the
  // checksum 0x69.
  const std::vector<u8> separator = {0xAA, 0x02, 0x00, 0x14, 0x00, 0x14, 0x00, 0x3B, 0x01, 0x02, 0x3B, 0x70,
                                     0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x3B, 0x00, 0x3F, 0x00, 0x00,
                                     0x69};
  EXPECT_EQ(std::vector<u8>(out, out + n), separator);

  t_tra_TraceError error = {0x01020304, 0x0A, 0, 1, 0, 0x3D021F01};
  din3_EncodeTraceError(&error, body);
  const std::vector<u8> encoded = {1, 2, 3, 4, 0x0A, 0, 1, 0, 0x3D, 0x02, 0x1F, 0x01};
  EXPECT_EQ(std::vector<u8>(body, body + 12), encoded);
  // The byte sum from the type byte to the checksum is zero.
  n = din3_BuildFrame(2, 0, TRA_ERR_SEND_TO_PC, body, 12, out, sizeof out);
  u8 sum = 0;
  for (u32 i = 1; i < n; ++i) sum = u8(sum + out[i]);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(din3_BuildFrame(2, 0, TRA_ERR_SEND_TO_PC, body, 12, out, 24), 0u);  // too small
}

TEST(GdDump, CompressionRunsOfZerosAndOnes) {
  std::vector<u32> block(2048, 0);
  // Worst case is 5 bytes a word, when lone zero or all-ones words each need a count byte.
  std::vector<u8> out(block.size() * 5);
  // 8 runs of 255 words and one of 8, 5 bytes each.
  EXPECT_EQ(din3_CompressBlock(block.data(), u32(block.size()), out.data()), 45u);
  // Count bytes hold the run length minus one: 254 for 255 words, 7 for the last 8.
  EXPECT_EQ(out[4], 254);
  EXPECT_EQ(out[44], 7);

  const u32 words[] = {0x11223344, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x55};
  u32 n = din3_CompressBlock(words, 5, out.data());
  // Two all-ones words share the count 1, and the lone zero still carries a count of 0.
  const std::vector<u8> expected = {0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + n), expected);
}

}  // namespace
