// The GPRS receive positions against the DSP stand-in's virtual cells: the
// builders' jobs run a frame after their hand-over; per burst a burst
// result, at the block's end its block in BLK_adr, one transfer event per
// position and the block result.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "din2ctl.h"
#include "dspcmd.h"
#include "dsptest.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "hostdsppdch.h"
#include "hostdspptx.h"

namespace {

struct Result {
  u8 queue;
  u16 proc;
  t_DspResult slot;
};
std::vector<Result> g_Results;
void Keep() { g_Results.push_back({v_dsp_QueueId, a_Dsp_ProcId[v_dsp_QueueId], a_Dsp_JobResult[v_dsp_QueueId]}); }

struct Tapped {
  u8 tn;
  u32 fn;
  u8 sub;
  u8 first;
};
std::vector<Tapped> g_Tap;
void Tap(u16, u8 tn, u32 fn, u8 sub, const u8* b) { g_Tap.push_back({tn, fn, sub, b[0]}); }

// Where the DSP writes the blocks: {cs, 54 octets, a spare one}.
u8 g_Blk[2][56];

constexpr u32 kBlockFn = 52 * 10 + 13;  // B3

class DspPdch : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    din2_9ResetDspResultIntTo(Keep);
    g_Results.clear();
    g_Tap.clear();
    std::memset(g_Blk, 0xEE, sizeof g_Blk);
    hostair_ResetCells();
    hostdsp_SetAir(hostair_Cells());
    hostdsp_SetTap(Tap);
    frame_ = 200;
    cell_ = hostair_GprsCell();
    cell_.v_PdchTs = 1u << 2 | 1u << 3;
    cell_.v_Usf = 6;
    cell_.v_QbOffset = 2 * AIR_QB_SLOT;  // position 0 is timeslot 2
    cell_.v_FnOffset = static_cast<s32>(kBlockFn) - static_cast<s32>(frame_ + 1);
  }
  void TearDown() override {
    hostdsp_SetTap(nullptr);
    hostdsp_SetAir(nullptr);
    DspTest::TearDown();
  }
  void Frame() {
    DSP0_3Send();
    ++frame_;
    hostdsp_FrameStart(frame_);
    hostdsp_FrameEnd();
    DSP0_4ResultTreatment();
  }
  // The four bursts of a block on positions 0 and 1 into g_Blk; the
  // results of burst 3.
  void Block(u32 vp_Blk1 = rtk_PtrToU32(g_Blk[1])) {
    t_dsp_UpdateAllocation a{};
    a.BitField_Rx[0] = a.BitField_Rx[1] = 1;
    DSP13_1CtrlUpdateTSAllocation(&a);
    for (u8 b = 0; b < 4; ++b) {
      t_dsp_RxGPRSParam r{};
      r.Freq = 871;
      r.BurstNumber = b;
      r.BLK_adr[0] = rtk_PtrToU32(g_Blk[0]);
      r.BLK_adr[1] = vp_Blk1;
      DSP13_3CtrlRxGPRSNormalBurst(&r);
      if (b == 3) g_Results.clear();
      Frame();
    }
  }
  std::vector<u8> Queues() const {
    std::vector<u8> q;
    for (const Result& r : g_Results) q.push_back(r.queue);
    return q;
  }
  template <typename T>
  static T View(const Result& r) {
    T t;
    std::memcpy(&t, r.slot.words, sizeof t);
    return t;
  }
  u64 frame_;
  t_air_Cell cell_;
};

TEST_F(DspPdch, EachBurstIsAnsweredAndTheBlocksGoToTheirAddresses) {
  hostair_AddCell(cell_);
  std::vector<u8> data = {0x05, 0x00, 0x21};  // a data block with USF 5, CS-2
  data.resize(34, 0x77);
  hostair_AddPdch(0, {2, kBlockFn, 2, data});
  t_dsp_UpdateAllocation a{};
  a.BitField_Rx[0] = a.BitField_Rx[1] = 1;
  DSP13_1CtrlUpdateTSAllocation(&a);
  t_dsp_RxGPRSParam r{};
  r.Freq = 871;
  DSP13_3CtrlRxGPRSNormalBurst(&r);
  Frame();
  // Burst 0: the allocation's answer, then a burst result per position,
  // the USF of its block.
  ASSERT_EQ(Queues(), (std::vector<u8>{5, 0, 0}));
  for (u32 k = 0; k < 2; ++k) {
    EXPECT_EQ(g_Results[k + 1].proc, HOSTDSP_PDCH_RX);
    t_dsp_Rx_NB_Info_GPRS i = View<t_dsp_Rx_NB_Info_GPRS>(g_Results[k + 1]);
    DSP13_4ReadRx_NB_InfoGPRS(&i);
    EXPECT_EQ(i.PowerMeasure, -120);  // half dB
    EXPECT_EQ(i.Snr, 8);
    EXPECT_EQ(i.Toi, 0);
    EXPECT_EQ(i.USF_ret, k == 0 ? 5 : 6);
  }
  const auto& rx = hostdsp_PdchReceptions();
  ASSERT_EQ(rx.size(), 2u);
  EXPECT_EQ(rx[0].v_CellFn, kBlockFn);
  EXPECT_EQ(rx[0].v_CellTn, 2);
  EXPECT_EQ(rx[1].v_CellTn, 3);

  // Bursts 1 to 3 (with their allocation again: nothing else changes).
  for (u8 b = 1; b < 4; ++b) {
    r.BurstNumber = b;
    r.BLK_adr[0] = rtk_PtrToU32(g_Blk[0]);
    r.BLK_adr[1] = rtk_PtrToU32(g_Blk[1]);
    DSP13_3CtrlRxGPRSNormalBurst(&r);
    if (b == 3) g_Results.clear();
    Frame();
  }
  ASSERT_EQ(Queues(), (std::vector<u8>{0, 0, 4, 4, 3}));
  EXPECT_EQ(g_Results[2].proc, 0x120);
  EXPECT_EQ(g_Results[4].proc, HOSTDSP_PDCH_RX);
  const t_dsp_Rx_NB_InfoBis_GPRS q = View<t_dsp_Rx_NB_InfoBis_GPRS>(g_Results[4]);
  EXPECT_EQ(q.Bfi1, 0);
  EXPECT_EQ(q.Bfi2, 0);
  // {cs, 54 octets}: the CS-2 data block, then the dummy control block (CS-1).
  EXPECT_EQ(g_Blk[0][0], 1);
  EXPECT_EQ(std::vector<u8>(g_Blk[0] + 1, g_Blk[0] + 35), data);
  EXPECT_EQ(std::vector<u8>(g_Blk[0] + 35, g_Blk[0] + 55), std::vector<u8>(20, 0));
  EXPECT_EQ(g_Blk[0][55], 0xEE) << "nothing behind the 55 octets";
  EXPECT_EQ(g_Blk[1][0], 0);
  EXPECT_EQ((std::vector<u8>{g_Blk[1][1], g_Blk[1][2], g_Blk[1][3]}), (std::vector<u8>{0x46, 0x94, 0x2B}));
  // The tap: PDTCH for the data block, PACCH for the control block.
  ASSERT_EQ(g_Tap.size(), 2u);
  EXPECT_EQ(g_Tap[0].sub, AIR_SUB_PDCH);
  EXPECT_EQ(g_Tap[0].fn, kBlockFn);
  EXPECT_EQ(g_Tap[1].sub, AIR_SUB_PACCH);
  EXPECT_EQ(g_Tap[1].tn, 3);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspPdch, ABlockInErrorIsABadBlockWithNothingInIt) {
  cell_.v_ErrorsPer1000 = 1000;
  hostair_AddCell(cell_);
  Block();
  ASSERT_EQ(Queues(), (std::vector<u8>{0, 0, 4, 4, 3}));
  const t_dsp_Rx_NB_InfoBis_GPRS q = View<t_dsp_Rx_NB_InfoBis_GPRS>(g_Results[4]);
  EXPECT_EQ(q.Bfi1, 1);
  EXPECT_EQ(q.Bfi2, 1);
  EXPECT_EQ(std::vector<u8>(g_Blk[0], g_Blk[0] + 55), std::vector<u8>(55, 0));
  t_dsp_Rx_NB_Info_GPRS i = View<t_dsp_Rx_NB_Info_GPRS>(g_Results[0]);
  EXPECT_EQ(i.USF_ret, 0) << "no USF from a block in error";
  EXPECT_TRUE(g_Tap.empty());
}

TEST_F(DspPdch, NoPdchOrNoCellGivesBadBlocks) {
  cell_.v_PdchTs = 0;  // dummy bursts on timeslots 2 and 3
  hostair_AddCell(cell_);
  Block();
  const t_dsp_Rx_NB_InfoBis_GPRS q = View<t_dsp_Rx_NB_InfoBis_GPRS>(g_Results[4]);
  EXPECT_EQ(q.Bfi1, 1);
  hostair_ResetCells();
  g_Results.clear();
  Block();
  ASSERT_EQ(Queues(), (std::vector<u8>{0, 0, 4, 4, 3}));
  t_dsp_Rx_NB_Info_GPRS i = View<t_dsp_Rx_NB_Info_GPRS>(g_Results[0]);
  DSP13_4ReadRx_NB_InfoGPRS(&i);
  EXPECT_EQ(i.PowerMeasure, 2 * AIR_NOISE_DBM);
  EXPECT_EQ(i.Snr, 0);
}

TEST_F(DspPdch, AnAddressOutsideTheProgramsMemoryIsRefused) {
  hostair_AddCell(cell_);
  for (u32 vl_Bad : {0u, 0x00001000u}) {
    g_Results.clear();
    Block(vl_Bad);
    // The first position's block is written; the second is refused with
    // the fatal message, General Defense 0x19000409.
    EXPECT_EQ(Queues(), (std::vector<u8>{0, 0, 4, 3})) << vl_Bad;
    EXPECT_EQ(g_Blk[0][0], 0);
    EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_BLOCK);
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports().back(), 0x19000409u);
  }
  EXPECT_EQ(g_Blk[1][0], 0xEE) << "nothing written";
}

// A receive RF job longer than the stand-in keeps is refused with the
// fatal message, not cut.
TEST_F(DspPdch, AnOverlongReceiveJobIsRefused) {
  hostair_AddCell(cell_);
  u16* w = dsp_TxAppend(40);
  ASSERT_NE(w, nullptr);
  w[0] = 0x1100 | 40;
  w[1] = dsp0_NewJobWord(0x03);
  w[2] = HOSTDSP_PDCH_RF;
  for (u32 i = 3; i < 40; ++i) w[i] = 0x8000;
  Frame();
  EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_BLOCK);
  ASSERT_FALSE(Reports().empty());
  EXPECT_EQ(Reports().back(), 0x19000409u);
}

// A transfer with dynamic allocation on position 0 (USF 5) reading it for
// its USF and positions 1 and 2 for blocks: the USF-only position is
// answered as read; with a grant the burst goes out 3 slots after position
// 0, so position 2 (the slot before it) is given up: the allocation's
// answer leaves it out and it gets no burst result, no block transfer and
// no place in the block result, its buffer untouched.
u8 g_Three[3][56];
struct UpBlock {
  u16 bsn;
  u8 cs;
  u8 data[54];
};
UpBlock g_Up;

TEST_F(DspPdch, TheSlotBeforeAGrantedBurstIsNotRead) {
  cell_.v_PdchTs = 1u << 2 | 1u << 3 | 1u << 4;
  hostair_AddCell(cell_);
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  s.TS_USFNb = 1;
  s.USF[0] = 5;
  s.USF[1] = 0;
  g_Up = {0x0021, 0, {}};
  std::memset(g_Up.data, 0x2B, sizeof g_Up.data);
  g_Up.data[0] = 0x3C;
  struct Case {
    u8 usf;  // of the cell's blocks
    u8 received;
    std::vector<u8> burst_queues;  // burst 0's results: allocation, transmit, bursts
    std::vector<u8> last_queues;   // burst 3's
    u8 blocks;
  };
  const Case cases[] = {
      {6, 0x07, {5, 0, 0, 0}, {0, 0, 0, 4, 4, 4, 3}, 3},
      {5, 0x03, {5, 1, 0, 0}, {0, 0, 4, 4, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.usf});
    cell_.v_Usf = c.usf;
    *hostair_Cell(0) = cell_;
    DSP6_6CtrlStartPDTCH(&s);
    Frame();
    std::memset(g_Three, 0xEE, sizeof g_Three);
    // The next frame starts the next block period: B3 of the multiframe after.
    hostair_Cell(0)->v_FnOffset += static_cast<s32>(52 - (frame_ + 1 + hostair_Cell(0)->v_FnOffset) % 52 + 13);
    t_dsp_UpdateAllocation a{};
    a.BitField_Rx[0] = 2;
    a.BitField_Rx[1] = a.BitField_Rx[2] = 1;
    a.BitField_Tx[0] = 0x0B00;
    a.BlkAdr[0] = rtk_PtrToU32(&g_Up);
    DSP13_1CtrlUpdateTSAllocation(&a);
    for (u8 b = 0; b < 4; ++b) {
      t_dsp_RxGPRSParam r{};
      r.Freq = 871;
      r.BurstNumber = b;
      for (u8 k = 0; k < 3; ++k) r.BLK_adr[k] = rtk_PtrToU32(g_Three[k]);
      DSP13_3CtrlRxGPRSNormalBurst(&r);
      t_dsp_TxGPRSParam t{};
      t.Freq = 871;
      t.BurstNumber = b;
      DSP13_7CtrlTxGPRSNormalBurst(&t);
      g_Results.clear();
      Frame();
      if (b == 0) {
        EXPECT_EQ(Queues(), c.burst_queues);
        ASSERT_FALSE(g_Results.empty());
        v_dsp_QueueId = 5;
        a_Dsp_JobResult[5] = g_Results[0].slot;
        t_dsp_ReadAllocation R{};
        DSP13_2ReadTSAllocation(&R);
        u8 m = 0;
        for (u8 i = 0; i < 8; ++i) m = static_cast<u8>(m | (R.RetRxBitField[i] ? 1u << i : 0u));
        EXPECT_EQ(m, c.received);
      }
    }
    EXPECT_EQ(Queues(), c.last_queues);
    const t_dsp_Rx_NB_InfoBis_GPRS q = View<t_dsp_Rx_NB_InfoBis_GPRS>(g_Results.back());
    EXPECT_EQ(q.Bfi1, 0);
    EXPECT_EQ(q.Bfi2, 0);
    EXPECT_EQ(g_Three[2][0] == 0xEE, c.blocks == 2);
    EXPECT_EQ(hostdsp_PtxNotReceived(), c.blocks == 2 ? 0x0C : 0x00);
  }
  EXPECT_TRUE(Reports().empty());
}

// The tap's GSMTAP copy of the blocks as a packet dissector reads them:
// the data block as PDTCH (CS-2), the dummy control block as PACCH;
// nothing malformed.
TEST_F(DspPdch, TheTapsCopyDecodesInTshark) {
  if (std::system("command -v tshark >/dev/null") != 0) GTEST_SKIP() << "tshark is not installed";
  std::vector<u8> data = {0x05, 0x00, 0x21};
  data.resize(34, 0x2B);
  hostair_AddCell(cell_);
  hostair_AddPdch(0, {2, kBlockFn, 2, data});
  const auto dir = std::filesystem::temp_directory_path() / ("dsppdch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pcap = (dir / "pdch.pcap").string();
  std::string error;
  ASSERT_TRUE(hostair_OpenPcap(pcap, &error)) << error;
  Block();
  hostair_ClosePcap();
  const std::string cmd = "tshark -r " + pcap + " -V 2>&1";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  std::filesystem::remove_all(dir);
  EXPECT_NE(out.find("PDTCH"), std::string::npos) << out;
  EXPECT_NE(out.find("PACCH"), std::string::npos) << out;
  EXPECT_NE(out.find("PACKET_DOWNLINK_DUMMY_CONTROL_BLOCK"), std::string::npos) << out;
  EXPECT_NE(out.find("BSN: 16"), std::string::npos) << out;
  EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
}

}  // namespace
