// The packet transmit side of the DSP stand-in against the GPRS builders:
// the allocation check grants by the USF of the downlink block that ended
// on the position's timeslot (full PCCCH: USF 7 on position 0; transfer:
// the start's pairs; fixed allocation as asked), and access bursts of 8
// and 11 bits reach the air.
#include <cstring>
#include <map>

#include "din2ctl.h"
#include "dspcmd.h"
#include "dsptest.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "hostdspptx.h"

namespace {

struct Result {
  u8 queue;
  u16 proc;
  t_DspResult slot;
};
std::vector<Result> g_Results;
void Keep() { g_Results.push_back({v_dsp_QueueId, a_Dsp_ProcId[v_dsp_QueueId], a_Dsp_JobResult[v_dsp_QueueId]}); }

constexpr u16 kCarrier = 871;

// A carrier whose timeslots are PDCHs on the 52-multiframe (cell frame =
// handset frame + offset); each block's USF, or a bad block, by (first
// frame, timeslot). It keeps the bursts sent.
class PdchAir : public Air {
 public:
  t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) override {
    t_air_Rx r{};
    r.v_LevelDbm = AIR_NOISE_DBM;
    r.v_Cell = 0xFFFF;
    r.v_StartQb = vp_Qb;
    if (vp_Carrier != kCarrier) return r;
    const s64 vl_Slot = (vp_Qb + AIR_QB_SLOT / 2) / AIR_QB_SLOT;
    r.v_Tn = static_cast<u8>(vl_Slot % 8);
    r.v_Fn = static_cast<u32>(vl_Slot / 8 + offset);
    r.v_Cell = 0;
    r.v_LevelDbm = -60;
    const u32 f = r.v_Fn % 52;
    if (f == 12 || f == 25 || f == 38 || f == 51) return r;
    const u32 h = f % 26 > 12 ? f % 26 - 13 : f % 26;
    r.v_Kind = AIR_NORMAL;
    r.v_Sub = 13;
    r.v_Burst = static_cast<u8>(h % 4);
    r.v_BlockFn = r.v_Fn - r.v_Burst;
    const auto it = usf.find({r.v_BlockFn, r.v_Tn});
    const int u = it == usf.end() ? 0 : it->second;
    r.v_BlockError = u < 0;
    r.a_Block[0] = static_cast<u8>(0x40 | (u & 7));
    r.a_Block[1] = 0x94;
    return r;
  }
  void Transmit(const t_air_Tx& x) override { sent.push_back(x); }
  s64 offset = 0;
  std::map<std::pair<u32, u8>, int> usf;
  std::vector<t_air_Tx> sent;
};

class DspPtx : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    din2_9ResetDspResultIntTo(Keep);
    g_Results.clear();
    hostdsp_SetAir(&air_);
    hostdsp_ClearRadioJobs();
    frame_ = 1000;
  }
  void TearDown() override {
    hostdsp_SetAir(nullptr);
    DspTest::TearDown();
  }
  // Moves the cell so that the next frame is cell frame vp_Fn.
  void NextFrameIs(u32 vp_Fn) { air_.offset = static_cast<s64>(vp_Fn) - static_cast<s64>(frame_ + 1); }
  void Frame() {
    DSP0_3Send();
    ++frame_;
    hostdsp_FrameStart(frame_);
    hostdsp_FrameEnd();
    DSP0_4ResultTreatment();
  }
  // One block period's allocation with a reception on the carrier in the
  // same list; the allocation's answer as the reader gives it.
  t_dsp_ReadAllocation Allocate(t_dsp_UpdateAllocation a) {
    g_Results.clear();
    DSP13_1CtrlUpdateTSAllocation(&a);
    t_dsp_RxParam p{};
    p.Freq = kCarrier;
    p.Agc = -60;
    DSP5_1CtrlRxNormalBurst(&p);
    Frame();
    t_dsp_ReadAllocation r{};
    for (const Result& x : g_Results)
      if (x.proc == 0x8010) {
        EXPECT_EQ(x.queue, 5);
        v_dsp_QueueId = x.queue;
        a_Dsp_JobResult[x.queue] = x.slot;
        DSP13_2ReadTSAllocation(&r);
        ++answers_;
      }
    return r;
  }
  PdchAir air_;
  u64 frame_;
  u32 answers_ = 0;
};

TEST_F(DspPtx, FullPccchCheckGrantsWhenTheBlockBeforeCarriedUsf7) {
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  DSP6_8CtrlStartFullPCCCH(&s);
  Frame();
  EXPECT_EQ(hostdsp_PtxMode(), 2);
  EXPECT_EQ(hostdsp_PtxUsf(0), 7);
  EXPECT_EQ(hostdsp_PtxUsf(1), 0xFF);
  // The PCCCH at position 0: timeslot 0 of the frame's time base.
  struct Case {
    u32 fn;     // the period's first frame
    u32 prev;   // first frame of the block before
    int usf;    // its USF (-1: received in error)
    bool granted;
  };
  const Case cases[] = {
      {52 * 40 + 4, 52 * 40 + 0, 7, true},    {52 * 40 + 8, 52 * 40 + 4, 3, false},
      {52 * 40 + 13, 52 * 40 + 8, 7, true},   // across the PTCCH frame
      {52 * 41 + 0, 52 * 40 + 47, 7, true},   // across the idle frame
      {52 * 41 + 4, 52 * 41 + 0, -1, false},  // a bad block carries none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    NextFrameIs(c.fn);
    t_dsp_UpdateAllocation a{};
    a.BitField_Tx[0] = 0x0B00;
    const u32 n = answers_;
    air_.usf[{c.prev, 0}] = c.usf;
    const t_dsp_ReadAllocation r = Allocate(a);
    EXPECT_EQ(answers_, n + 1);
    EXPECT_EQ(r.RetTxBitField[0], c.granted ? 1 : 0);
    EXPECT_EQ(r.RetRxBitField[0], 0);
  }
  // The check put nothing on the air.
  EXPECT_TRUE(air_.sent.empty());
}

TEST_F(DspPtx, TransferGrantsDynamicPositionsByTheirUsfAndFixedOnesAsAsked) {
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  s.TS_USFNb = 2;
  s.USF[0] = 5;  // position 1
  s.USF[1] = 1;
  s.USF[2] = 2;  // position 2
  s.USF[3] = 2;
  DSP6_6CtrlStartPDTCH(&s);
  Frame();
  EXPECT_EQ(hostdsp_PtxUsf(1), 5);
  EXPECT_EQ(hostdsp_PtxUsf(2), 2);
  const u32 fn = 52 * 70 + 17, prev = 52 * 70 + 13;
  air_.usf[{prev, 1}] = 5;
  air_.usf[{prev, 2}] = 4;
  NextFrameIs(fn);
  t_dsp_UpdateAllocation a{};
  a.BitField_Rx[0] = 1;
  a.BitField_Rx[1] = 1;
  a.BitField_Rx[2] = 2;
  a.BitField_Tx[1] = 0x0B00;  // dynamic, USF 5 seen: granted
  a.BitField_Tx[2] = 0x0B00;  // dynamic, USF 4 seen: not granted
  a.BitField_Tx[3] = 0x0400;  // fixed: as asked
  const t_dsp_ReadAllocation r = Allocate(a);
  const u8 tx[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  const u8 rx[8] = {1, 1, 0, 0, 0, 0, 0, 0};  // receive map: blocks (no USF map without a GPRS receive job)
  EXPECT_EQ(std::vector<u8>(r.RetTxBitField, r.RetTxBitField + 8), std::vector<u8>(tx, tx + 8));
  EXPECT_EQ(std::vector<u8>(r.RetRxBitField, r.RetRxBitField + 8), std::vector<u8>(rx, rx + 8));
  ASSERT_FALSE(hostdsp_PtxAllocations().empty());
  EXPECT_EQ(hostdsp_PtxAllocations().back().v_Asked, 0x0E);
  EXPECT_EQ(hostdsp_PtxAllocations().back().v_Granted, 0x0A);

  // After a stop nothing is listened for.
  dsp_TxJob({0x4104, dsp0_NewJobWord(0x03), 0xB444, 2});
  Frame();
  EXPECT_EQ(hostdsp_PtxMode(), 0);
  EXPECT_EQ(hostdsp_PtxUsf(1), 0xFF);
}

TEST_F(DspPtx, GranularityFourKeepsAMatchForFourPeriods) {
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  s.USF_granularity = 1;
  s.TS_USFNb = 1;
  s.USF[0] = 3;
  s.USF[1] = 0;
  DSP6_6CtrlStartPDTCH(&s);
  Frame();
  // USF 3 only in the block at 0; periods from 4 on.
  air_.usf[{52 * 90, 0}] = 3;
  std::vector<int> granted;
  for (u32 f : {4u, 8u, 13u, 17u, 21u, 26u}) {
    NextFrameIs(52 * 90 + f);
    t_dsp_UpdateAllocation a{};
    a.BitField_Tx[0] = 0x0B00;
    granted.push_back(Allocate(a).RetTxBitField[0]);
  }
  EXPECT_EQ(granted, (std::vector<int>{1, 1, 1, 1, 0, 0}));
}

TEST_F(DspPtx, AccessBurstsOfEightAndElevenBitsReachTheAir) {
  struct Case {
    u8 type;
    u16 data;
    bool eleven;
    u8 high, low;
  };
  for (const Case& c : {Case{0, 0x7A, false, 0x00, 0x7A}, Case{1, 0x7A5, true, 0x07, 0xA5}}) {
    air_.sent.clear();
    t_dsp_TxRachParam p{};
    p.Start = 1875;
    p.Freq = kCarrier;
    p.ChannelMode = 4;
    p.RachData = c.data;
    p.AccessType = c.type;
    DSP3_0CtrlTxRach(&p);
    Frame();
    ASSERT_EQ(air_.sent.size(), 1u);
    const t_air_Tx& x = air_.sent[0];
    EXPECT_TRUE(x.v_Access);
    EXPECT_EQ(x.v_Access11, c.eleven);
    EXPECT_EQ(x.a_Data[0], c.high);
    EXPECT_EQ(x.a_Data[1], c.low);
  }
}

// Uplink blocks as RLC and MAC hand them over: the BSN word, the coding
// scheme 0..3, the octets.
struct UpBlock {
  u16 bsn;
  u8 cs;
  u8 data[54];
};
UpBlock g_Data, g_Control;

TEST_F(DspPtx, GrantedPositionsSendTheirBlocksAndBurstZeroReportsTheirBsns) {
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  s.TS_USFNb = 1;
  s.USF[0] = 5;  // on position 1
  s.USF[1] = 1;
  DSP6_6CtrlStartPDTCH(&s);
  Frame();
  g_Data = {0x0012, 1, {}};  // CS-2: 34 octets
  for (u8 i = 0; i < 34; ++i) g_Data.data[i] = static_cast<u8>(i + 1);
  g_Data.data[0] = 0x00;  // payload type: data
  g_Control = {0x8007, 0, {}};
  std::memset(g_Control.data, 0x2B, sizeof g_Control.data);
  g_Control.data[0] = 0x40;
  const u64 faults = hostdsp_Faults();

  struct Case {
    const char* what;
    int usf;        // seen in the block before on position 1
    u32 data;       // position 1's address (dynamic)
    u16 tx3;        // position 3's word (fixed or polled) and content
    u32 blk3;
    std::vector<u16> words;  // the transmit result (empty: none)
    size_t bursts;           // sent on the air
    u64 new_faults;
  };
  const u32 data = rtk_PtrToU32(&g_Data), control = rtk_PtrToU32(&g_Control);
  const Case cases[] = {
      {"both sent", 5, data, 0x0400, control, {0x0012, 0x8007, 0, 0}, 8, 0},
      {"dynamic not granted, fixed sent", 4, data, 0x0400, control, {0x8007, 0, 0, 0}, 4, 0},
      {"nothing granted: no result", 4, data, 0, 0, {}, 0, 0},
      {"a polled access burst", 4, data, 0x8400, 0x7A, {0, 0, 0, 0}, 4, 0},
      {"an address outside the program", 5, 0x10, 0, 0, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 fn = 52 * 120 + 17;
    air_.usf[{fn - 4, 1}] = c.usf;
    air_.sent.clear();
    g_Results.clear();
    NextFrameIs(fn);
    t_dsp_UpdateAllocation a{};
    a.Bsic = 63;
    a.BitField_Rx[0] = 1;
    a.BitField_Tx[1] = 0x0B00;
    a.BlkAdr[1] = c.data;
    a.BitField_Tx[3] = c.tx3;
    a.BlkAdr[3] = c.blk3;
    DSP13_1CtrlUpdateTSAllocation(&a);
    for (u8 b = 0; b < 4; ++b) {
      t_dsp_TxGPRSParam t{};
      t.Freq = kCarrier;
      t.BurstNumber = b;
      t.TimingAdvance = 5;
      DSP13_7CtrlTxGPRSNormalBurst(&t);
      Frame();
    }
    std::vector<std::vector<u16>> tx;
    for (const Result& x : g_Results)
      if ((x.proc & 0xEFFF) == 0x6078) {
        EXPECT_EQ(x.queue, 1);
        tx.emplace_back(x.slot.words, x.slot.words + 4);
      }
    if (c.words.empty()) {
      EXPECT_TRUE(tx.empty());
    } else {
      ASSERT_EQ(tx.size(), 1u);
      EXPECT_EQ(tx[0], c.words);
    }
    EXPECT_EQ(hostdsp_Faults() - faults, c.new_faults);
    ASSERT_EQ(air_.sent.size(), c.bursts);
    for (size_t i = 0; i < air_.sent.size(); ++i) {
      const t_air_Tx& x = air_.sent[i];
      // Three slots after the receive position, 4 x TA earlier.
      const s64 qb = x.v_StartQb + 4 * 5;
      const u8 p = static_cast<u8>(qb % AIR_QB_FRAME / AIR_QB_SLOT - 3);
      EXPECT_EQ(qb % AIR_QB_SLOT, 0);
      const u8 b = static_cast<u8>(i / (c.bursts / 4));
      if (x.v_Access) {
        EXPECT_EQ(p, 3);
        EXPECT_EQ(x.a_Data[1], 0x7A);
        continue;
      }
      EXPECT_EQ(x.v_Burst, b);
      const UpBlock& u = p == 1 ? g_Data : g_Control;
      ASSERT_EQ(x.v_Length, p == 1 ? 34 : 23);
      EXPECT_EQ(std::vector<u8>(x.a_Data, x.a_Data + x.v_Length), std::vector<u8>(u.data, u.data + x.v_Length));
    }
  }
}

}  // namespace
