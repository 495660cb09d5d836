// Data blocks: countdown values, length indicators, the TLLI, batches.
#include <gtest/gtest.h>

#include "rlutest.h"

namespace rlutest {
namespace {

using RluBlockTest = RluTest;

TEST_F(RluBlockTest, CountdownValue) {
  struct {
    u8 b, nts, bs_cv_max;
    s32 n;
    u8 cv;
  } cases[] = {
      {20, 1, 15, 41, 2}, {20, 1, 15, 40, 1}, {20, 1, 15, 20, 0}, {20, 1, 15, 1, 0},
      {20, 1, 6, 200, 15}, {20, 1, 6, 140, 6}, {20, 2, 15, 41, 1}, {20, 2, 15, 100, 2},
      {50, 4, 15, 1500, 8}, {20, 1, 0, 21, 15},
  };
  for (const auto& c : cases) {
    s_rlu_ResourceMngt.v_TimeslotAlloc = c.nts;
    s_rlu_TbfMngt.v_BsCvMax = c.bs_cv_max;
    EXPECT_EQ(rlu18_04ComputeCVvalue(c.b, c.n), c.cv) << "b " << int(c.b) << " n " << c.n << " nts " << int(c.nts);
  }
  EXPECT_EQ(rlu18_04ComputeCVvalue(20, 0), 0);
  EXPECT_TRUE(HasGd(RLU_GD_CV_N));
}

// A resolved acknowledged TBF on CS-1, one timeslot.
class RluBuildTest : public RluTest {
 protected:
  void Start(const std::vector<u16>& frames, Cnf c = {.contention = 1}) {
    for (size_t i = 0; i < frames.size(); ++i) Data(frames[i], 0, 0, 1, static_cast<u8>(i * 50));
    EstablishCnf(c);
  }
};

TEST_F(RluBuildTest, FrameFillingABlockThatIsNotTheLastEndsInTheNextBehindLiZero) {
  Start({20, 30});
  ASSERT_GE(g_Sent.size(), 2u);
  const TxBlock& b0 = g_Sent[0];
  EXPECT_EQ(b0.data[2] & 1, 0);   // E 0: a length indicator follows
  EXPECT_EQ(b0.data[3], 0x01);    // LI 0, M 0, E 1
  EXPECT_EQ(Bytes(b0.data.begin() + 4, b0.data.begin() + 23), Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  const TxBlock& b1 = g_Sent[1];
  EXPECT_EQ(b1.data[3], (1 << 2) | 2 | 1);  // the last octet of the first frame, M 1: the second follows
  EXPECT_EQ(b1.data[4], 19);
  EXPECT_EQ(b1.data[5], 50);
  EXPECT_EQ(b0.Cv(), 2);  // 20 + 30 + 2 LI octets + the LI of the split = 3 blocks
  EXPECT_EQ(b1.Cv(), 1);
  EXPECT_EQ(g_Sent[2].Cv(), 0);
}

TEST_F(RluBuildTest, FrameEndingInTheLastBlockHasOneLiAndSpareOctets) {
  Start({25});
  ASSERT_GE(g_Sent.size(), 2u);  // then blocks resent while the final acknowledgement is awaited
  EXPECT_EQ(g_Sent[0].Cv(), 1);
  const TxBlock& b = g_Sent[1];
  EXPECT_EQ(b.Cv(), 0);
  EXPECT_EQ(b.data[2] & 1, 0);
  EXPECT_EQ(b.data[3], 5 << 2 | 1);  // LI 5, M 0, E 1
  EXPECT_EQ(Bytes(b.data.begin() + 4, b.data.begin() + 9), Bytes({20, 21, 22, 23, 24}));
  for (size_t i = 9; i < 23; ++i) EXPECT_EQ(b.data[i], 0x2B) << i;
  EXPECT_EQ(b.data.size(), 23u);
}

TEST_F(RluBuildTest, TlliBlocksCarryLengthIndicatorsThenTlliThenData) {
  Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  Start({10, 3}, {});
  ASSERT_GE(g_Sent.size(), 1u);
  const TxBlock& b = g_Sent[0];
  EXPECT_TRUE(b.Tlli());
  EXPECT_EQ(b.data[1], kTfi << 1 | 1);
  EXPECT_EQ(b.Cv(), 0);
  EXPECT_EQ(b.data[3], 10 << 2 | 2);      // LI 10, M 1, E 0
  EXPECT_EQ(b.data[4], 3 << 2 | 1);       // LI 3, M 0, E 1
  EXPECT_EQ(Bytes(b.data.begin() + 5, b.data.begin() + 9), Bytes({0xC1, 0x23, 0x45, 0x67}));
  EXPECT_EQ(b.data[9], 0);
  EXPECT_EQ(b.data[19], 50);
  EXPECT_EQ(b.data[22], 0x2B);
  // Traced as handed to layer 1: the block (91), then coding scheme,
  // payload type, CV, SI, R, TFI, TI, BSN and E (92 to 100).
  std::vector<TraceRecord> t;
  for (const TraceRecord& r : g_Traces)
    if (r.process == PROCESS_RLU) t.push_back(r);
  ASSERT_GE(t.size(), 10u);
  EXPECT_EQ(t[0].code, 91);
  ASSERT_EQ(t[0].data.size(), 54u);
  EXPECT_EQ(Bytes(t[0].data.begin(), t[0].data.begin() + 23), Bytes(b.data.begin(), b.data.begin() + 23));
  const Bytes want = {0, 0, 0, static_cast<u8>(b.data[0] >> 1 & 1), static_cast<u8>(b.data[0] & 1), kTfi, 1, 0, 0};
  for (u8 i = 0; i < 9; ++i) {
    EXPECT_EQ(t[1 + i].code, 92 + i);
    EXPECT_EQ(t[1 + i].data, Bytes{want[i]}) << "record " << 92 + i;
  }
}

TEST_F(RluBuildTest, ThreeNewBlocksPerCallThenAWakeUp) {
  Start({200}, {.contention = 1, .ts = 0xF0});  // four timeslots: room for 24 blocks in layer 1
  // Each call builds three; the wake-ups go on until the frame is cut,
  // then pending blocks fill layer 1.
  ASSERT_EQ(g_Sent.size(), 13u);
  for (u8 i = 0; i < 11; ++i) EXPECT_EQ(g_Sent[i].Bsn(), i);
  EXPECT_EQ(g_Sent[10].Cv(), 0);
  EXPECT_EQ(g_Sent[11].Bsn(), 0);
  // Six per timeslot, capped by layer 1's 14-record queue less the record
  // of a clear request.
  EXPECT_EQ(s_rlu_TbfMngt.v_L1sBufferSize, 13);
}

TEST_F(RluBuildTest, CodingSchemesCarryTheirPayload) {
  for (u8 cs = 0; cs < 4; ++cs) {
    s_rlu_TbfMngt.v_DataCs = cs;
    EXPECT_EQ(rlu18_Payload(true), (Bytes{20, 30, 36, 50})[cs]);
    EXPECT_EQ(rlu18_Payload(false), (Bytes{16, 16, 16, 16})[cs]);
    s_rlu_TbfMngt.v_TlliCs = 1;
    EXPECT_EQ(rlu18_Payload(false), (Bytes{16, 26, 32, 46})[cs]);
    s_rlu_TbfMngt.v_TlliCs = 0;
  }
  Start({120}, {.cs = 3, .contention = 1});
  ASSERT_GE(g_Sent.size(), 3u);
  for (const TxBlock& b : g_Sent) {
    EXPECT_EQ(b.data.size(), 54u);
    EXPECT_EQ(b.data.back(), 0);  // spare bits
  }
  EXPECT_EQ(g_Sent[2].data[3], 20 << 2 | 1);  // 50 + 50 + 20 octets
}

}  // namespace
}  // namespace rlutest
