// A data traffic channel on the DSP stand-in: each traffic block the
// firmware's uplink frame goes to the far end and its answer comes back
// through the data events, which run the data manager's per-frame hooks.
#include <cstring>
#include <vector>

#include "dsm0int.h"
#include "dspcmd.h"
#include "dsptest.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "l1aprim.h"
#include "rtkpool.h"

namespace {

using Bytes = std::vector<u8>;
struct Exchange {
  u8 feature;
  Bytes up;
};
std::vector<Exchange> g_Ex;
Bytes g_Down;

void Peer(u8 vp_Feature, const u8* pp_Up, u8* pp_Down, bool* pp_Valid) {
  g_Ex.push_back({vp_Feature, Bytes(pp_Up, pp_Up + (vp_Feature == 1 ? 27 : 50))});
  std::memcpy(pp_Down, g_Down.data(), g_Down.size());
  *pp_Valid = vp_Feature != 1 || g_Ex.size() % 2 == 0;  // RLP: every other frame fails its check
}

class DspData : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
    hostair_ResetCells();
    hostdsp_SetAir(hostair_Cells());
    hostdsp_SetDataPeer(Peer);
    g_Ex.clear();
    frame_ = 100;
  }
  void TearDown() override {
    hostdsp_SetDataPeer(nullptr);
    hostdsp_SetAir(nullptr);
    DspTest::TearDown();
  }
  // A data call's context as the data manager opens it, connected.
  static void Open(u8 vp_Ce) {
    const u8 bc[] = {7, 0xA1, 0x88, 0xA1, 0x21, 0x15, 0x23, static_cast<u8>(0x80 | vp_Ce << 5)};
    dsm1_21ConfigureDsp(bc);
    t_dsm_Service s{};
    ASSERT_TRUE(dsm1_20SetService(bc, 0, &s));
    ASSERT_NE(dsm1_14Allocate(s), nullptr);
    if (vp_Ce == DSM_CE_TRANSPARENT) {
      ASSERT_TRUE(dsm6_01RA0Open(&s));
    }
    p_dsm->v_Connect = DSM_CARRIER;
    v_dsm_Initialised = vp_Ce == DSM_CE_TRANSPARENT;
  }
  // One traffic block: its last burst received.
  void Block() {
    t_dsp_RxParam rx{};
    rx.Freq = 700;
    rx.BurstNumber = 3;
    rx.Agc = -120;
    DSP5_1CtrlRxNormalBurst(&rx);
    DSP0_3Send();
    ++frame_;
    hostdsp_FrameStart(frame_);
    hostdsp_FrameEnd();
    DSP0_4ResultTreatment();
  }
  static void StartDataTch() {
    t_dsp_StartTch st{};
    st.TchMode = 1;
    st.TchType = 7;
    DSP6_0CtrlStartTch(&st);
  }
  u64 frame_;
};

TEST_F(DspData, TransparentFramesGoBothWaysThroughTheHooks) {
  Open(DSM_CE_TRANSPARENT);
  StartDataTch();
  EXPECT_TRUE(Reports().empty());
  g_Down = {4, 0xE0, 'x', 'y', 'z'};
  u8 pc[3] = {'a', 'b', 'c'};
  dsm3_02WriteData(pc, 3, DSM_BUFFER_TYPE_UP);
  for (int i = 0; i < 4; ++i) Block();
  ASSERT_GE(g_Ex.size(), 3u);
  EXPECT_EQ(g_Ex[0].feature, 3);
  // The preset idle frame first, then RA0's frame of the PC's octets.
  EXPECT_EQ(Bytes(g_Ex[0].up.begin(), g_Ex[0].up.begin() + 2), (Bytes{0x80, 0x00}));
  EXPECT_EQ(Bytes(g_Ex[1].up.begin(), g_Ex[1].up.begin() + 5), (Bytes{4, 0xE0, 'a', 'b', 'c'}));
  u8 got[16];
  EXPECT_EQ(dsm3_01ReadData(got, sizeof got, DSM_BUFFER_TYPE_DN), 3 * g_Ex.size());
  EXPECT_EQ(got[0], 'x');
}

TEST_F(DspData, RlpFramesCarryTheCheckResult) {
  Open(DSM_CE_NON_TRANSPARENT);
  StartDataTch();
  EXPECT_TRUE(Reports().empty());
  g_Down = {0x3D, 0xF8};  // a NULL frame's header
  for (int i = 0; i < 2; ++i) Block();
  ASSERT_EQ(g_Ex.size(), 2u);
  EXPECT_EQ(g_Ex[0].feature, 1);
  // The preset NULL frame, header first.
  EXPECT_EQ(Bytes(g_Ex[0].up.begin(), g_Ex[0].up.begin() + 2), (Bytes{0xF8, 0x3D}));
  EXPECT_EQ(Bytes(DSM_DATA_RX_BUFFER, DSM_DATA_RX_BUFFER + 4), (Bytes{0x1C, 0x01, 0x3D, 0xF8}));
  Block();  // this one fails its check
  EXPECT_EQ(DSM_DATA_RX_BUFFER[1], 0x00);
}

}  // namespace
