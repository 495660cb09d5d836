// Layer 1 in the whole handset on virtual cells, with a test process in
// RR's place: power campaigns, synchronisation and system information,
// idle paging, measurements, neighbours and cell broadcast.
#include <gtest/gtest.h>

#include <cstdio>

#include "hostair.h"
#include "hostdspair.h"
#include "l1ahandset.h"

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

}  // namespace
