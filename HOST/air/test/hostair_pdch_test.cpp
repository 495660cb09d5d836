// Virtual cells with GPRS: the 52-multiframe of PDCH timeslots, the PSI
// schedule of the PBCCH, PCCCH and PTCCH/D blocks.
#include <gtest/gtest.h>

#include "hostair.h"

namespace {

using Bytes = std::vector<u8>;

// Checks what a handset would hear on packet timeslots, by setting up a virtual cell and sampling
// its bursts at chosen frames and timeslots. A test fills in a cell description, registers it with
// hostair_AddCell, queues scripted blocks where it needs them, then reads bursts through At. The
// PSI layout test registers no cell and asks hostair_PsiAt directly. Registered cells are shared
// by the whole process, so SetUp clears them before each test; without that, a cell from an
// earlier test could answer on the same carrier.
class HostAirPdch : public ::testing::Test {
 protected:
  void SetUp() override { hostair_ResetCells(); }
  // Turns a frame and timeslot into a quarter-bit position. The frame number is widened first so
  // that the product is formed in 64 bits: frame numbers near the hyperframe's end, times 5000
  // quarter bits, do not fit in 32.
  static t_air_Rx At(u32 fn, u8 tn, u16 carrier = 871) {
    return hostair_Cells()->Receive(carrier, s64{fn} * AIR_QB_FRAME + tn * AIR_QB_SLOT);
  }
  static t_air_Cell Pbcch() {
    t_air_Cell c = hostair_GprsCell();
    c.v_PdchTs = 1u << 3 | 1u << 5;
    c.v_PbcchTs = 3;
    return c;
  }
};

TEST_F(HostAirPdch, PdchTimeslotsFollowThe52MultiframeBesideThe51) {
  struct Case {
    u32 fn;
    t_air_Kind kind;
    u8 sub;
    u8 burst;
    u32 block;
  };
  // Multiframe 9 is odd on purpose. A PTCCH block spreads its four bursts over frames 12 and 38 of
  // an even multiframe and the odd one after it, so m + 12 is burst 2 of the block begun at m + 12
  // - 52, and a new block starts at m + 64.
  const u32 m = 52 * 9;
  const Case cases[] = {
      {m + 0, AIR_NORMAL, AIR_SUB_PDCH, 0, m},           {m + 3, AIR_NORMAL, AIR_SUB_PDCH, 3, m},
      {m + 11, AIR_NORMAL, AIR_SUB_PDCH, 3, m + 8},      {m + 12, AIR_NORMAL, AIR_SUB_PTCCH, 2, m + 12 - 52},
      {m + 13, AIR_NORMAL, AIR_SUB_PDCH, 0, m + 13},     {m + 24, AIR_NORMAL, AIR_SUB_PDCH, 3, m + 21},
      {m + 25, AIR_NOTHING, 0, 0, 0},                    {m + 38, AIR_NORMAL, AIR_SUB_PTCCH, 3, m + 12 - 52},
      {m + 50, AIR_NORMAL, AIR_SUB_PDCH, 3, m + 47},     {m + 51, AIR_NOTHING, 0, 0, 0},
      {m + 52 + 12, AIR_NORMAL, AIR_SUB_PTCCH, 0, m + 64}, {m + 52 + 38, AIR_NORMAL, AIR_SUB_PTCCH, 1, m + 64},
  };
  t_air_Cell c = Pbcch();
  c.a_InterfDbm[5] = -95;
  hostair_AddCell(c);
  for (const Case& k : cases) {
    const t_air_Rx r = At(k.fn, 5);
    EXPECT_EQ(r.v_Kind, k.kind) << k.fn % 52;
    EXPECT_EQ(r.v_Fn, k.fn);
    EXPECT_EQ(r.v_Tn, 5);
    if (k.kind != AIR_NORMAL) {
      EXPECT_EQ(r.v_LevelDbm, -95) << "the idle frames read the interference";
      continue;
    }
    EXPECT_EQ(r.v_Sub, k.sub) << k.fn % 52;
    EXPECT_EQ(r.v_Burst, k.burst) << k.fn % 52;
    EXPECT_EQ(r.v_BlockFn, k.block) << k.fn % 52;
    EXPECT_EQ(r.v_Cs, 1);
    EXPECT_EQ(r.v_Length, AIR_BLOCK);
    EXPECT_EQ(r.v_LevelDbm, -60);
  }
  // Timeslot 0 stays the 51-multiframe's, other timeslots dummy bursts.
  EXPECT_EQ(At(51 * 20, 0).v_Kind, AIR_FCCH);
  EXPECT_EQ(At(m + 1, 4).v_Kind, AIR_DUMMY);
}

TEST_F(HostAirPdch, APdchCarrierOfItsOwnHasItsLevelAndNothingElsewhere) {
  t_air_Cell c = Pbcch();
  c.v_PdchCarrier = 880;
  c.v_PdchTs = 1;  // timeslot 0 of the other carrier
  c.v_PbcchTs = 0;
  c.v_PdchLevelDbm = -75;
  hostair_AddCell(c);
  const t_air_Rx p = At(52 * 3 + 1, 0, 880);
  EXPECT_EQ(p.v_Kind, AIR_NORMAL);
  EXPECT_EQ(p.v_Sub, AIR_SUB_PDCH);
  EXPECT_EQ(p.v_LevelDbm, -75);
  // An unused timeslot of a separate packet carrier is silent at noise level, whereas on the BCCH
  // carrier it is filled with dummy bursts.
  const t_air_Rx q = At(52 * 3 + 1, 2, 880);
  EXPECT_EQ(q.v_Kind, AIR_NOTHING);
  EXPECT_EQ(q.v_LevelDbm, AIR_NOISE_DBM);
  EXPECT_EQ(At(51 * 20, 0).v_Kind, AIR_FCCH) << "the BCCH carrier keeps its multiframe";
  EXPECT_EQ(At(51 * 20, 0).v_LevelDbm, -60);
}

// The PSI of each PBCCH block of a period, for the configurations the
// handset's scheduler names.
TEST_F(HostAirPdch, ThePbcchCarriesThePsiAsThePeriodLaysThemOut) {
  struct Case {
    const char* name;
    u8 nb, prp, hr, lr;
    std::vector<std::pair<u32, const char*>> blocks;  // frame, "P", "H0", "L2", "-" (none)
  };
  // In the first case a period is 4 x 52 = 208 frames with one block per multiframe: PSI1, H0, H1,
  // then one place for a low-rate instance. The low-rate ones therefore rotate across periods: L0
  // at 156, L1 at 364, L2 at 572, and L0 again at 780.
  const Case cases[] = {
      {"nb 1, PRP 4, 2 high, 3 low", 1, 4, 2, 3,
       {{0, "P"}, {52, "H0"}, {104, "H1"}, {156, "L0"}, {208, "P"}, {364, "L1"}, {572, "L2"}, {780, "L0"},
        {13, "-"}, {26, "-"}}},
      {"nb 3 without high-rate", 3, 2, 0, 4,
       {{0, "P"}, {13, "L0"}, {26, "P"}, {52, "L1"}, {65, "L2"}, {78, "L3"}, {104, "P"}, {117, "L0"}, {130, "P"},
        {156, "L1"}, {39, "-"}}},
      {"nb 2, PRP 2, 1 high", 2, 2, 1, 2,
       {{0, "P"}, {26, "P"}, {52, "H0"}, {78, "L0"}, {104, "P"}, {130, "P"}, {156, "H0"}, {182, "L1"}}},
      {"nb 4, 2 high, 1 low", 4, 1, 2, 1, {{0, "P"}, {13, "H0"}, {26, "P"}, {39, "H1"}, {52, "P"}}},
      {"nb 1, PRP 1: no room for the high-rate ones", 1, 1, 2, 0, {{0, "P"}, {52, "P"}}},
  };
  for (const Case& k : cases) {
    t_air_Cell c = Pbcch();
    c.v_PbcchBlks = k.nb;
    c.v_Prp = k.prp;
    // The bodies stay empty because the comparison uses just the kind and the instance number.
    c.a_PsiHr.assign(k.hr, Bytes{});
    c.a_PsiLr.assign(k.lr, Bytes{});
    for (const auto& b : k.blocks) {
      // The offset must be a multiple of the whole rotation, or the expected instances shift. In
      // the first case three periods make 624 frames, and 324480 is 520 times that.
      const t_air_Psi p = hostair_PsiAt(c, b.first + 52 * 104 * 60);  // L divides 52 x 104 x 60 here
      std::string got = p.v_Kind ? std::string(1, p.v_Kind) : "-";
      if (p.v_Kind == 'H' || p.v_Kind == 'L') got += std::to_string(p.v_Instance);
      EXPECT_EQ(got, b.second) << k.name << ", frame " << b.first;
    }
  }
}

TEST_F(HostAirPdch, BlocksArePsiScriptedOrDummiesWithTheUsfAndPageMode) {
  t_air_Cell c = Pbcch();
  c.v_PbcchBlks = 1;
  c.v_Prp = 2;
  c.a_Psi1 = {0x40, 0xC4, 0x01};
  c.a_PsiHr = {{0x40, 0xC8, 0x02}};  // PSI2, instance 0 of the high rate
  c.a_UsfCycle = {1, 2, 7};
  c.v_PdchPageMode = 2;
  hostair_AddCell(c);
  hostair_AddPdch(0, {5, 52 * 2 + 17, 4, Bytes(54, 0x0F)});
  hostair_AddPdch(0, {5, 52 * 2 + 21, 2, Bytes(35, 0x00)});  // longer than CS-2
  const u32 p = 52 * 2;  // a period start
  auto Block = [](const t_air_Rx& r) { return Bytes(r.a_Block, r.a_Block + r.v_Length); };
  // Frames p + 3 and p + 55 are the last bursts of B0 in the period's two multiframes. The PSI
  // keep their first octet 0x40 as configured, with no USF put in, although the cycle gives 1 for
  // both blocks.
  const t_air_Rx psi1 = At(p + 3, 3), psi2 = At(p + 55, 3);
  EXPECT_EQ(Bytes(psi1.a_Block, psi1.a_Block + 4), (Bytes{0x40, 0xC4, 0x01, 0x2B}));
  EXPECT_EQ(Bytes(psi2.a_Block, psi2.a_Block + 3), (Bytes{0x40, 0xC8, 0x02}));
  // The k-th block since frame 0 has USF cycle[k mod 3]: block 24 is B0 of multiframe 2.
  const t_air_Rx d = At(p + 7, 5);  // B1: block 25
  // Block 25 takes cycle[25 mod 3] = 2, giving 0x42; the low two bits of 0x96 are page mode 2, and
  // the rest is 0x2B fill.
  EXPECT_EQ(Block(d), (Bytes{0x42, 0x96, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                             0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}));
  EXPECT_EQ(At(p + 3, 5).a_Block[0], 0x41) << "B0 of the PCCCH timeslot is no PBCCH";
  EXPECT_EQ(At(p + 11, 5).a_Block[0], 0x47);
  const t_air_Rx s = At(p + 20, 5);
  EXPECT_EQ(s.v_Cs, 4);
  EXPECT_EQ(s.v_Length, 54);
  EXPECT_EQ(Block(s), Bytes(54, 0x0F));
  // The rejected block's place holds a dummy burst, not the dummy control block that an unscripted
  // place gets.
  EXPECT_EQ(At(p + 24, 5).v_Kind, AIR_DUMMY) << "a block too long for its scheme is not sent";
}

TEST_F(HostAirPdch, DownlinkDataBlocksCarryTheScheduledUsfTfiAndBsn) {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 7;
  c.a_UsfCycle = {1, 2, 3};
  const u32 m = 52 * 4;  // blocks 48, 49, ... since frame 0
  const t_air_PdchBlock b = hostair_DownlinkData(c, 7, m + 4, 2, 9, 100, {0xAA, 0xBB});
  Bytes want(34, 0x2B);
  // Frame m + 4 starts block 49, and 49 mod 3 = 1 picks the second entry of the cycle.
  want[0] = 0x02;  // USF of block 49: 2
  want[1] = 9 << 1;
  want[2] = 100 << 1 | 1;
  // BSN 100 sits above the extension bit; that bit set to 1 means no length octet follows, so data
  // start at octet 3.
  want[3] = 0xAA;
  want[4] = 0xBB;
  // CS-2 has 34 octets: 3 of header, 30 of data and a last one for the spare bits, which is zero
  // rather than fill.
  want[33] = 0;
  EXPECT_EQ(b.v_Fn, m + 4);
  EXPECT_EQ(b.v_Cs, 2);
  EXPECT_EQ(b.a_Octets, want);
  // A payload longer than the scheme takes is cut; a bad scheme gives nothing to send.
  EXPECT_EQ(hostair_DownlinkData(c, 7, m, 1, 0, 0, Bytes(40, 0x55)).a_Octets.size(), 23u);
  EXPECT_EQ(hostair_DownlinkData(c, 7, m, 1, 0, 0, Bytes(40, 0x55)).a_Octets[21], 0x55);
  EXPECT_EQ(hostair_DownlinkData(c, 7, m, 1, 0, 0, Bytes(40, 0x55)).a_Octets[22], 0x55) << "CS-1: 20 data octets, no spare";
  EXPECT_EQ(hostair_DownlinkData(c, 7, m, 4, 0, 0, Bytes(60, 0x55)).a_Octets[52], 0x55);
  EXPECT_EQ(hostair_DownlinkData(c, 7, m, 4, 0, 0, Bytes(60, 0x55)).a_Octets[53], 0);
  EXPECT_TRUE(hostair_DownlinkData(c, 7, m, 5, 0, 0, {}).a_Octets.empty());
  hostair_AddCell(c);
  hostair_AddPdch(0, b);
  const t_air_Rx r = At(m + 7, 7);
  EXPECT_EQ(r.v_Cs, 2);
  EXPECT_EQ(Bytes(r.a_Block, r.a_Block + r.v_Length), want);
}

TEST_F(HostAirPdch, PtcchCarriesTheTimingAdvanceByTai) {
  t_air_Cell c = Pbcch();
  c.a_PtcchTa[0] = 5;
  c.a_PtcchTa[3] = 70;
  c.a_PtcchTa[15] = 127;
  hostair_AddCell(c);
  // 90 = 52 + 38, the second PTCCH frame of the odd multiframe, hence burst 3 of the block begun
  // at 104 x 7 + 12.
  const t_air_Rx r = At(104 * 7 + 90, 3);
  EXPECT_EQ(r.v_Sub, AIR_SUB_PTCCH);
  EXPECT_EQ(r.v_Burst, 3);
  EXPECT_EQ(r.v_BlockFn, 104u * 7 + 12);
  EXPECT_EQ(r.a_Block[0], 5);
  EXPECT_EQ(r.a_Block[3], 70);
  EXPECT_EQ(r.a_Block[15], 127);
  EXPECT_EQ(r.a_Block[16], 0x2B);
}

TEST_F(HostAirPdch, TheGprsCellSendsSi13InTc4AndNamesItsCcchBlocks) {
  const t_air_Cell c = hostair_GprsCell();
  hostair_AddCell(c);
  const t_air_Rx r = At(51 * 4 + 5, 0);
  EXPECT_EQ(r.v_Sub, AIR_SUB_BCCH);
  EXPECT_EQ(r.a_Block[2], 0x00) << "SI13's message type";
  EXPECT_EQ(hostair_CcchBlockFn(51 * 10, 2), 51u * 10 + 16);
  // One frame into a multiframe its start has passed, so the count goes from the next one, 51 x
  // 11.
  EXPECT_EQ(hostair_CcchBlockFn(51 * 10 + 1, 0), 51u * 11 + 6);
  // The hyperframe is a multiple of 51, so the next multiframe starts at frame 0 after the wrap,
  // and block 1 lies at 12.
  EXPECT_EQ(hostair_CcchBlockFn(AIR_HYPERFRAME - 3, 1), 12u);
}

}  // namespace
