// The area on the register bus and the master model at its boundary: the
// slave's word reaches the master whole, the master's frames and indices as
// literal bytes, its answers and its reading of the slave's frames.
#include "hostdpram.h"

#include <gtest/gtest.h>

#include <vector>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

u32 g_Raised;

class HostDpramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hostbus_Reset();
    hostdpram_Reset();
    ASSERT_TRUE(hostdpram_AttachBus());
    g_Raised = 0;
    hostdpram_SetRaise([] { ++g_Raised; });
  }
  static void RunTo(u64 t) {
    u64 next;
    while (hostcpu_NextEventTime(&next) && next <= t) hostcpu_WaitForInterrupt();
  }
  static hostdpram::Master& M() { return hostdpram::TheMaster(); }
  // The slave writes a word as the firmware does: low byte first.
  static void SlaveWord(u16 w) {
    hostbus_Write8(HOSTDPRAM_BASE + 8189, static_cast<u8>(w));
    hostbus_Write8(HOSTDPRAM_BASE + 8188, static_cast<u8>(w >> 8));
  }
};

TEST_F(HostDpramTest, BootPreparesTheAreaAndAnswersTheHandshake) {
  for (u16 o = 0; o < 8192; ++o) hostdpram_Poke(o, 0xEE);
  M().Boot();
  EXPECT_EQ(hostbus_Read16(HOSTDPRAM_BASE), 0x55AA);
  EXPECT_EQ(hostbus_Read16(HOSTDPRAM_BASE + 2), 1);
  for (u16 o = 4; o < 36; ++o) EXPECT_EQ(hostdpram_Peek(o), 0) << o;        // format receive header
  for (u16 o = 3584; o < 3616; ++o) EXPECT_EQ(hostdpram_Peek(o), 0) << o;  // format transmit header
  EXPECT_EQ(hostdpram_Peek16(516), 0);
  EXPECT_EQ(hostdpram_Peek16(4098), 0);
  SlaveWord(0xC1);
  EXPECT_EQ(M().Words(), (std::vector<u16>{0xC1}));
  EXPECT_EQ(g_Raised, 0u);  // the master answers after its latency
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  EXPECT_TRUE(M().Initialised());
  EXPECT_EQ(g_Raised, 1u);
  EXPECT_EQ(hostdpram_Peek16(8190), 0xC2);
  SlaveWord(0xD3);
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  EXPECT_EQ(hostdpram_Peek16(8190), 0xC4);
  EXPECT_EQ(M().AliveRequests(), 1u);
}

TEST_F(HostDpramTest, FramesAndIndicesAsLiteralBytes) {
  M().Boot();
  M().Send({0x00, 0x05, 0x02, 0x00, 0x7E});
  // 7E, [01 00 05 02 00 7E sum 86] escaped, 7E.
  const std::vector<u8> k_Frame = {0x7E, 0x01, 0x00, 0x05, 0x02, 0x00, 0x7D, 0x5E, 0x86, 0x7E};
  for (u16 i = 0; i < k_Frame.size(); ++i) EXPECT_EQ(hostdpram_Peek(static_cast<u16>(520 + i)), k_Frame[i]) << i;
  for (u16 i = 0; i < 6; ++i) EXPECT_EQ(hostdpram_Peek16(static_cast<u16>(12 + 2 * i)), 10);  // producer copies
  EXPECT_EQ(hostdpram_Peek16(4), 10);
  EXPECT_EQ(hostdpram_Peek16(8190), 0x81);
  EXPECT_EQ(g_Raised, 1u);
  // Two numbers skipped (the next is 4) and byte 1 of the escaped body
  // (Len's high byte) corrupted, on demand.
  M().SkipSequence(2);
  M().CorruptNext(1, 0xFF);
  M().Send({0x00, 0x04, 0x01, 0x00});
  EXPECT_EQ(hostdpram_Peek(static_cast<u16>(520 + 10)), 0x7E);
  EXPECT_EQ(hostdpram_Peek(static_cast<u16>(520 + 11)), 0x04);
  EXPECT_EQ(hostdpram_Peek(static_cast<u16>(520 + 12)), 0xFF);
}

TEST_F(HostDpramTest, ReadsTheSlavesFrames) {
  M().Boot();
  // The slave's frames in its raw ring, its producer 22, then its word.
  const std::vector<u8> k_Ring = {0x7E, 0x01, 0x00, 0x04, 0x02, 0x00, 0x07, 0x7E,   // seq 1
                                  0x7E, 0x03, 0x00, 0x04, 0x02, 0x00, 0x09, 0x7E,   // seq 3: a gap
                                  0x7E, 0x04, 0x7D, 0x11, 0x00, 0x7E};              // bad escape
  for (u16 i = 0; i < k_Ring.size(); ++i) hostdpram_Poke(static_cast<u16>(4100 + i), k_Ring[i]);
  hostdpram_Poke16(4096, static_cast<u16>(k_Ring.size()));
  SlaveWord(0x81);
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  ASSERT_EQ(M().Received().size(), 2u);
  EXPECT_EQ(M().Received()[0].seq, 1);
  EXPECT_EQ(M().Received()[0].bytes, (std::vector<u8>{0x00, 0x04, 0x02, 0x00}));
  EXPECT_EQ(M().BadFrames(), 2u);  // the gap and the escape
  // Its consumer on every copy, and the acknowledgement.
  for (u16 i = 0; i < 6; ++i) EXPECT_EQ(hostdpram_Peek16(static_cast<u16>(3604 + 2 * i)), k_Ring.size());
  EXPECT_EQ(hostdpram_Peek16(3586), k_Ring.size());
  EXPECT_EQ(hostdpram_Peek16(8190), 0x84);
  // Withheld: nothing read, nothing acknowledged.
  M().SetWithholdAcks(true);
  hostdpram_Poke(4100 + 22, 0x7E);
  hostdpram_Poke16(4096, 23);
  const u32 raised = g_Raised;
  SlaveWord(0x81);
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  EXPECT_EQ(g_Raised, raised);
  EXPECT_EQ(hostdpram_Peek16(3586), k_Ring.size());
}

TEST_F(HostDpramTest, CausesAndSharedFields) {
  M().Boot();
  M().SendCause(0xF4010304);
  EXPECT_EQ(hostdpram_Peek16(8190), 0xC9);
  EXPECT_EQ(M().SharedBytes(308, 4), (std::vector<u8>{0xF4, 0x01, 0x03, 0x04}));
  hostbus_Write8(HOSTDPRAM_BASE + 7164 + 308, 0x12);
  SlaveWord(0xC9);
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  EXPECT_EQ(M().Causes(), (std::vector<u32>{0x12010304}));
  M().SetShared16(72, 0x0102);
  EXPECT_EQ(hostbus_Read8(HOSTDPRAM_BASE + 7164 + 72), 0x01);
  EXPECT_EQ(M().Shared16(72), 0x0102);
  // Silent: no answers at all.
  M().SetSilent(true);
  const u32 raised = g_Raised;
  SlaveWord(0xC3);
  RunTo(hostcpu_Now() + 3 * HOSTDPRAM_LATENCY_NS);
  EXPECT_EQ(g_Raised, raised);
  // Without magic the area stays unprepared.
  hostdpram_Reset();
  M().SetNoMagic(true);
  M().Boot();
  EXPECT_EQ(hostdpram_Peek16(0), 0);
}

}  // namespace
