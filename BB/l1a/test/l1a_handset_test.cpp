// Layer 1 in the whole handset on virtual cells, with a test process in
// RR's place: power campaigns, synchronisation and system information,
// idle paging, measurements, neighbours and cell broadcast.
#include <gtest/gtest.h>

#include <cstdio>

#include "hostair.h"
#include "hostdspair.h"
#include "l1ahandset.h"
#include "l1s.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

// A GSM 900 cell at -70 dBm beside the default DCS cell at -60 dBm.
harness::Options TwoCells() {
  harness::Options o;
  t_air_Cell gsm = hostair_DefaultCell();
  gsm.v_Carrier = 20;
  gsm.v_LevelDbm = -70;
  gsm.v_Bsic = 12;
  gsm.v_FnOffset = 4000;
  o.cells = {hostair_DefaultCell(), gsm};
  return o;
}

class L1Handset : public l1ahandset::RrStandIn {};

TEST_F(L1Handset, PowerCampaignListsEveryCarrierOfBothBandsWithTheCellsLevels) {
  Start(TwoCells());
  Ph_PowerReq_t r{};
  r.FreqBand = PH_BAND_E900 | PH_BAND_DCS;
  Send(PH_POWER_REQ, r);
  const Seen* s = WaitFor(PH_POWER_IND, 30 * kSecond);
  ASSERT_NE(s, nullptr);
  const auto ind = s->As<Ph_PowerInd_t>();
  u32 n = 0, cells = 0;
  for (const Measure_t& m : ind.Meas) {
    if (m.Arfcn == PH_ARFCN_NONE) break;
    ++n;
    if (m.Arfcn == 871) {
      EXPECT_EQ(m.RxLev, 50);
      ++cells;
    } else if (m.Arfcn == 20) {
      EXPECT_EQ(m.RxLev, 40);
      ++cells;
    } else {
      EXPECT_EQ(m.RxLev, 0) << m.Arfcn;
    }
  }
  EXPECT_EQ(n, PH_POWER_ENTRIES);
  EXPECT_EQ(cells, 2u);
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

TEST_F(L1Handset, BcchSynchronisationTakesTheCellsFrameAndDeliversItsSystemInformation) {
  Start(TwoCells());
  Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871});
  const Seen* s = WaitFor(PH_CCCH_IND, 10 * kSecond);
  ASSERT_NE(s, nullptr);
  const Seen* bsic = WaitFor(PH_BSIC_IND, 0);
  ASSERT_NE(bsic, nullptr);
  EXPECT_EQ(bsic->As<Ph_BsicInd_t>().Bsic, 63);
  EXPECT_EQ(bsic->As<Ph_BsicInd_t>().Bfi, 0);
  // Layer 1's frame is the cell's frame in which the jobs it has just
  // handed over run: the one after the handset's current frame.
  const t_air_Cell& cell = *hostair_Cell(0);
  const s64 qb = static_cast<s64>(hostchip_FrameCount() + 1) * AIR_QB_FRAME + hostdsp_TimeShift();
  EXPECT_EQ(l1s7_1GetFramenum(), hostair_CellFn(cell, qb));
  // The system information blocks come with Scn = TC; the blocks read at
  // the extended BCCH's place are the cell's CCCH blocks there.
  handset->RunFor(4 * kSecond);
  u32 si = 0, si3 = 0;
  for (const Seen& x : Of(PH_CCCH_IND)) {
    const auto ind = x.As<Ph_CcchInd_t>();
    EXPECT_EQ(ind.ChanType, PH_CHAN_BCCH);
    EXPECT_EQ(ind.Bfi, 0);
    EXPECT_EQ(ind.Arfcn, 871);
    ASSERT_LT(ind.Scn, 8);
    if (ind.Data[1] != 0x06) {
      EXPECT_EQ(ind.Data[2], 0x01) << "not an L2 fill frame";
      continue;
    }
    ++si;
    EXPECT_EQ(std::vector<u8>(ind.Data, ind.Data + cell.a_Bcch[ind.Scn].size()), cell.a_Bcch[ind.Scn]) << int{ind.Scn};
    if (ind.Data[2] == 0x1B) ++si3;
  }
  EXPECT_GE(si, 6u);
  EXPECT_GE(si3, 1u);
  // The normal-burst jobs on the serving cell each find one of its bursts
  // on its timeslot 0.
  u32 nb = 0;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
    if (j.v_Tx || j.v_Carrier != 871 || (j.v_ProcId != 0x4038 && j.v_ProcId != 0x403C)) continue;
    EXPECT_EQ(j.v_CellTn, 0) << j.v_CellFn;
    EXPECT_EQ(j.v_Kind, AIR_NORMAL) << j.v_CellFn;
    ++nb;
  }
  EXPECT_GE(nb, 4 * si);
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

}  // namespace
