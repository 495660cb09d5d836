// RR on the test network's GPRS cell: the cell's own SI3 and SI13, read
// off the air, take RR from GSM idle to packet idle on CCCH, where layer 1
// is asked for normal paging without split paging.
#include <chrono>

#include "netlab.h"
#include "rrmpsi.h"

namespace {

using namespace rrmtest;

constexpr u8 kSi3 = 0x1B, kSi13 = 0x00;

class LabCell : public RrTest {
 protected:
  // The first SI3 and SI13 the cell sends within 15 s.
  static bool ReadBcch(const netlab::Network& net, Bytes* si3, Bytes* si13) {
    netlab::Downlink dl(net);
    if (!dl.Open()) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    netlab::Block b;
    while ((si3->empty() || si13->empty()) && std::chrono::steady_clock::now() < end) {
      if (!dl.Receive(b, 1000) || b.sub_type != netlab::kBcch || b.payload.size() != 23) continue;
      if (b.payload[2] == kSi3 && si3->empty()) *si3 = Bytes(b.payload.begin(), b.payload.end());
      if (b.payload[2] == kSi13 && si13->empty()) *si13 = Bytes(b.payload.begin(), b.payload.end());
    }
    return !si3->empty() && !si13->empty();
  }
};

TEST_F(LabCell, LiveSi13TakesRrToPacketIdleOnCcchWithoutSplitPaging) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  Bytes si3, si13;
  ASSERT_TRUE(ReadBcch(net, &si3, &si13)) << "SI3 and SI13 within 15 s";

  // Camped on the cell in GSM idle, GPRS wanted.
  rrm60_22Init();
  ClearCells();
  T_cell_info* cell = AddCell(net.arfcn, 40);
  cell->flags = 0;
  rrm_SetCtxStatus(cell, RRM_CTX_SERVING);
  rrm_SetSyncStatus(cell, RRM_SYNC_OK);
  p_rrm_CampedCellPtr = cell;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  v_rrm_MsMode = 3;
  SetState(s_rrm_Idl);

  Inject(PH_CCCH_IND, Psi::Ccch(si3, net.arfcn));
  EXPECT_TRUE(cell->Si3GprsIndicatorFlag) << "SI3 rest octets show GPRS";
  got.clear();
  Inject(PH_CCCH_IND, Psi::Ccch(si13, net.arfcn));
  EXPECT_EQ(State(), s_rrm_I51);
  const auto idle = Of(PH_PACK_IDLE_51_REQ);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].body[offsetof(t_l1a_Ph_PackIdle51Req, PagingAction)], 1) << "normal paging, no split";
  EXPECT_EQ(v_rrm_SpgcCcchSup, 0);
  EXPECT_EQ(v_rrm_PriorityAccessThr, 6);
  EXPECT_EQ(v_rrm_NMO, 1);  // network mode II
  EXPECT_EQ(v_rrm_CampedStatus, RRM_PACKET_IDLE_CCCH);
}

}  // namespace
