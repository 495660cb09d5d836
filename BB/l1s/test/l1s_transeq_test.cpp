// Packet transfer frame sequence: what each frame of the 26-multiframe
// orders, the block's allocation words, the receptions a block keeps, the
// measurement slots, the PTCCH and idle frames' reports and the receive
// buffers handed to the DSP.
#include <gtest/gtest.h>

#include <cstring>

#include "l1s.h"
#include "l1s11idle.h"
#include "l1stest.h"
#include "l1stranspy.h"
#include "l1t.h"

namespace {

using transpy::Names;
using transpy::Named;
using Strings = std::vector<std::string>;

using transpy::kCycle;

// Drives the transfer sequence one frame at a time: Enter sets up the transfer, Frame runs a
// frame, and Orders, Codes and Ops read back what it ordered, registered and sent. Orders and
// codes belong to the last frame only, but got keeps growing across frames, so a test that asks
// about one frame's messages clears it first.
class TranSeq : public transpy::TranTest {
 protected:
  // A transfer entered in the idle frame before kCycle with no BA list; no
  // polls at the block starts.
  void Enter(u8 vp_Ul, u8 vp_Dl, u8 vp_Mac = 2) {
    s_l1s_Gl.ba_indexMax = 0;
    TranTest::Enter(vp_Ul, vp_Dl, vp_Mac);
    transpy::polling = [] {
      std::memset(s_l1s_Update.BitField_Tx, 0, sizeof s_l1s_Update.BitField_Tx);
      std::memset(s_l1s_Update.BlkAdr, 0, sizeof s_l1s_Update.BlkAdr);
    };
    l1test::Calls();
  }
  // One frame of the sequence with empty expect rings.
  void Frame(s32 fn) {
    At(fn);
    t_seq_global& g = s_l1s_Gl;
    // The read and write pointers of each ring go back to the start of its L1S_RING long part.
    // Nothing else in Frame empties the rings, so without this the codes of earlier frames would
    // be counted with those of this one.
    for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
      g.wret[q] = g.rret[q] = g.ret + q * L1S_RING;
      g.wdebug[q] = g.rdebug[q] = g.debug + q * L1S_RING;
    }
    transpy::orders.clear();
    l1s65_10TranSeq();
  }
  // Reads straight up from the start of ring q to its write pointer. This holds only after Frame
  // has reset the pointers, and while a frame registers fewer than L1S_RING codes on the queue.
  static std::vector<int> Codes(u8 q) {
    std::vector<int> v;
    for (const t_expect_code* p = s_l1s_Gl.ret + q * L1S_RING; p != s_l1s_Gl.wret[q]; ++p) v.push_back(*p);
    return v;
  }
  // The orders of the frame without the transmit power.
  static Strings Orders() {
    Strings v;
    for (const std::string& s : Names())
      if (s != "txpower") v.push_back(s);
    return v;
  }
  std::vector<t_OperationType> Ops() const {
    std::vector<t_OperationType> v;
    for (const l1test::Received& m : got) v.push_back(m.op);
    return v;
  }
};

// Uplink on timeslot 2, downlink on 1 and 2: first_slot 1, receptions at
// positions 0 and 1, the transmission at 4.
TEST_F(TranSeq, EachFrameOfTheMultiframeOrdersItsShare) {
  Enter(0x20, 0x60);
  const Strings B0{"alloc", "rx", "tx"}, B{"rx", "tx"}, M{"rx", "tx", "power"};
  // The 26 frames hold six blocks of four, beginning at 0, 4, 8, 13, 17 and 21; frames 12 and 25
  // stand outside them. The first frame of a block carries the allocation update, and frames 2, 11
  // and 19 add a power measurement.
  const Strings want[26] = {B0, B, M, B, {"temp", "alloc", "rx", "tx"}, B, B, B, B0, B, B, M,
                            {"interference", "foi", "toi"}, B0, B, B, B, B0, B, M, B, B0, B, B, B, {"interference"}};
  for (s32 t2 = 0; t2 < 26; ++t2) {
    Frame(kCycle + t2);
    EXPECT_EQ(Orders(), want[t2]) << "t2 " << t2;
    using V = std::vector<int>;
    const bool vl_Start = t2 == 0 || t2 == 4 || t2 == 8 || t2 == 13 || t2 == 17 || t2 == 21;
    EXPECT_EQ(Codes(5), vl_Start ? V{170} : V{}) << t2;
    if (t2 == 12 || t2 == 25) continue;
    const bool vl_Last = t2 == 3 || t2 == 7 || t2 == 11 || t2 == 16 || t2 == 20 || t2 == 24;
    V q0{162, 151};
    if (t2 == 2 || t2 == 11 || t2 == 19) q0.push_back(159);
    EXPECT_EQ(Codes(0), q0) << t2;
    EXPECT_EQ(Codes(4), vl_Last ? V({153, 153}) : V{}) << t2;
    EXPECT_EQ(Codes(3), vl_Last ? V{161} : V{}) << t2;
    EXPECT_EQ(Codes(1), vl_Start ? V{154} : V{}) << t2;
    const auto rx = Named("rx").at(0).As<t_dsp_RxGPRSParam>();
    EXPECT_EQ(rx.Freq, 40);
    EXPECT_EQ(rx.BurstNumber, Tran().burst_number);
  }
  EXPECT_EQ(Tran().fn_mod416_div26, 1);
  // The DSP learns the transmit order's procedure for the result side.
  EXPECT_EQ(s_l1s_Gl.tx_dma_proc_id, 0x6078);
}

// word is what the uplink routine writes for position pos, want_tx what the update must carry in
// the end. want_tx[k] belongs to position k + 3, so a transmission at position 4 is found at index
// 1.
struct AllocCase {
  const char* name;
  u8 mac;
  u8 basis[5];  // receive use of positions 0..4
  u8 pos, code;  // the transmission placed by the uplink routine
  u16 word;
  u8 want_rx[5];
  u16 want_tx[4];
  int want_adr;  // -1: the control block's BSN field
};

TEST_F(TranSeq, TheAllocationUpdateCarriesEachSlotsWordAndAddress) {
  // Receive use 8 becomes word 1, 9 becomes 2 and 12 becomes 0; the last case expects a 3 at
  // position 1 though nothing is received. With mac 2 a placed word carries 0x0800 exactly when
  // the position three below it has a reception: 0x0400 at position 3 over use 8 becomes 0x0C00,
  // while 0x0B00 at position 4 over use 12 becomes 0x0300. Use 9 at position 1 sets 0x0800 for
  // position 4 even when no word was placed there.
  const AllocCase cases[] = {
      {"fixed data block", 1, {8, 8, 12, 12, 12}, 4, 4, 0x0400, {1, 1, 0, 0, 0}, {0, 0x0400, 0, 0}, 0x1234},
      {"dynamic with reception", 2, {8, 9, 12, 12, 12}, 4, 6, 0x0B00, {1, 2, 0, 0, 0}, {0, 0x0B00, 0, 0}, 0x1234},
      {"dynamic without reception", 2, {8, 12, 12, 12, 12}, 4, 6, 0x0B00, {1, 0, 0, 0, 0}, {0, 0x0300, 0, 0}, 0x1234},
      {"test mode without reception", 3, {8, 12, 12, 12, 12}, 4, 6, 0x0A00, {1, 0, 0, 0, 0}, {0, 0x0200, 0, 0}, 0x1234},
      {"polled block beside a reception", 2, {8, 12, 12, 12, 12}, 3, 3, 0x0400, {1, 0, 0, 0, 0}, {0x0C00, 0, 0, 0}, -1},
      {"control block, fixed", 1, {8, 12, 12, 12, 12}, 3, 5, 0x0400, {1, 0, 0, 0, 0}, {0x0400, 0, 0, 0}, -1},
      {"8-bit access burst", 2, {8, 12, 12, 12, 12}, 3, 3, 0x8400, {1, 0, 0, 0, 0}, {0x8C00, 0, 0, 0}, 0x5A},
      {"11-bit access burst", 1, {8, 12, 12, 12, 12}, 3, 3, 0xC400, {1, 0, 0, 0, 0}, {0xC400, 0, 0, 0}, 0x75A},
      {"USF-only slot", 2, {8, 9, 12, 12, 12}, 3, 6, 0x0B00, {1, 2, 0, 0, 0}, {0x0B00, 0x0800, 0, 0}, 0x1234},
      {"sending without receiving", 1, {12, 12, 12, 12, 12}, 3, 4, 0x0400, {0, 3, 0, 0, 0}, {0x0400, 0, 0, 0}, 0x1234},
  };
  for (const AllocCase& c : cases) {
    // gtest calls SetUp once per test, so it is repeated here to keep the words and usages of one
    // case out of the next.
    SetUp();
    Enter(0x40, 0x40, c.mac);
    // The lambda below captures nothing and can reach the case only through a static. A static is
    // initialised once, hence the separate assignment on each pass.
    static AllocCase s;
    s = c;
    for (u8 p = 0; p < 5; ++p) Line().basis_rx[p] = c.basis[p];
    Line().basis_low_tx = Line().basis_high_tx = c.pos;
    pf_transfer_ul = [] {
      t_ts_attribute& a = Line();
      a.ts_usage[s.pos] = s.code;
      ++a.nbr_tx_ts;
      s_l1s_Update.BitField_Tx[s.pos - 3] = s.word;
      // Bit 0x8000 marks an access burst, whose address field carries the burst's bits instead of
      // an address. From the octets 0x5A and 0xE0 the 8-bit burst must give 0x5A and the 11-bit
      // burst 0x75A, the top three bits of 0xE0 being 7.
      if (s.word & 0x8000) {
        a.tx_ptr[s.pos].pacch_ab.data[0] = 0x5A;
        a.tx_ptr[s.pos].pacch_ab.data[1] = 0xE0;
      } else {
        a.tx_ptr[s.pos].pdtch.p_data = 0x1234;
      }
    };
    Frame(kCycle);
    const auto u = Named("alloc").at(0).As<t_dsp_UpdateAllocation>();
    EXPECT_EQ(std::vector<u8>(u.BitField_Rx, u.BitField_Rx + 5), std::vector<u8>(c.want_rx, c.want_rx + 5))
        << c.name;
    EXPECT_EQ(std::vector<u16>(u.BitField_Tx, u.BitField_Tx + 4), std::vector<u16>(c.want_tx, c.want_tx + 4))
        << c.name;
    const u32 vl_Adr = c.want_adr < 0 ? rtk_PtrToU32(&Line().tx_ptr[c.pos].pacch_nb.bsn) : u32(c.want_adr);
    EXPECT_EQ(u.BlkAdr[c.pos - 3], vl_Adr) << c.name;
  }
}

struct DropCase {
  const char* name;
  u8 basis[4];
  u8 poll_pos;   // a poll placed before the check (255: none)
  u8 bcch_low;   // neighbour BCCH positions (255: none)
  u8 bcch_high;
  u8 want_nbr, want_low;
  u8 want_rx[4];
};

TEST_F(TranSeq, ABlockKeepsOnlyTheReceptionsThatFitBesideItsOtherBursts) {
  // The kept receptions leave one position free next to the other burst. With the poll at 3,
  // position 2 is dropped and 0 and 1 stay; with the BCCH burst in position 0, position 1 is
  // dropped and 2 stays. When nothing is left, low_rx must read 255.
  const DropCase cases[] = {
      {"positions 0-2 with a transmission at 3", {8, 8, 8, 12}, 3, 255, 255, 2, 0, {1, 1, 0, 0}},
      {"a BCCH burst spilling into position 0", {8, 8, 12, 12}, 255, 7, 0, 0, 255, {0, 0, 0, 0}},
      {"reception behind a BCCH burst", {0, 8, 8, 12}, 255, 0, 0, 1, 2, {0, 0, 1, 0}},
      {"nothing in the way", {8, 8, 8, 8}, 255, 255, 255, 4, 0, {1, 1, 1, 1}},
  };
  for (const DropCase& c : cases) {
    SetUp();
    Enter(0, 0xF0, 1);
    static DropCase s;
    s = c;
    for (u8 p = 0; p < 4; ++p) Line().basis_rx[p] = c.basis[p];
    // Replaces the hook that Enter installed, so it has to clear the transmit words itself before
    // it places the poll.
    transpy::polling = [] {
      std::memset(s_l1s_Update.BitField_Tx, 0, sizeof s_l1s_Update.BitField_Tx);
      t_ts_attribute& a = Line();
      a.bcch_low_ts = s.bcch_low;
      a.bcch_high_ts = s.bcch_high;
      // 255 is a marker here and must not reach ts_usage as an index.
      if (s.poll_pos == 255) return;
      a.ts_usage[s.poll_pos] = L1S_TS_POLL;
      ++a.nbr_tx_ts;
      a.low_tx = a.high_tx = s.poll_pos;
    };
    Tran().ncell_queue_var.bcch_state = L1S_BCCH_DELAY;
    Frame(kCycle);
    EXPECT_EQ(Line().nbr_rx_ts, c.want_nbr) << c.name;
    EXPECT_EQ(Line().low_rx, c.want_low) << c.name;
    const auto u = Named("alloc").at(0).As<t_dsp_UpdateAllocation>();
    EXPECT_EQ(std::vector<u8>(u.BitField_Rx, u.BitField_Rx + 4), std::vector<u8>(c.want_rx, c.want_rx + 4))
        << c.name;
  }
}

TEST_F(TranSeq, AFrameWithNothingToDoStillUpdatesTheAllocationAtABlockStart) {
  Enter(0, 0x40, 1);
  for (u8& b : Line().basis_rx) b = L1S_TS_FREE;
  Frame(kCycle);
  EXPECT_EQ(Orders(), Strings{"alloc"});
  const auto u = Named("alloc").at(0).As<t_dsp_UpdateAllocation>();
  for (u8 k = 0; k < 8; ++k) EXPECT_EQ(u.BitField_Rx[k] | u.BitField_Tx[k], 0) << int(k);
  Frame(kCycle + 1);
  EXPECT_EQ(Orders(), Strings{});
}

TEST_F(TranSeq, PendingServingMeasurementsGoBeforeTheBaList) {
  Enter(0, 0x40, 1);
  t_seq_global& g = s_l1s_Gl;
  g.global_power_control_param.pc_meas_chan = 0;
  g.ba_indexMax = 3;
  g.BaFreq[0] = 10;
  // An entry of 0xFFFF is passed over: the walk goes from 10 to 20 and then back to 10.
  g.BaFreq[1] = 0xFFFF;
  g.BaFreq[2] = 20;
  g.ba_index = 0;
  Tran().nbr_scell_meas = 3;
  std::vector<u16> freqs;
  std::vector<int> codes;
  // The six frames first use up the three serving cell measurements on 60 and then walk the list.
  // Code 157 goes with 10 and code 160 with 20, the last entry.
  for (s32 t2 = 13; t2 <= 18; ++t2) {
    Frame(kCycle + t2);
    for (const transpy::Order& o : Named("power")) freqs.push_back(o.As<t_dsp_RxParam>().Freq);
    for (int c : Codes(0))
      if (c == 157 || c == 159 || c == 160) codes.push_back(c);
    // at(0) throws when the frame ordered no measurement, so this also demands one in each of the
    // six frames.
    EXPECT_EQ(Named("power").at(0).As<t_dsp_RxParam>().Start, 3750 + 375);
  }
  EXPECT_EQ(freqs, (std::vector<u16>{60, 60, 60, 10, 20, 10}));
  EXPECT_EQ(codes, (std::vector<int>{159, 159, 159, 157, 160, 157}));
  EXPECT_EQ(Tran().nbr_scell_meas, 0);
}

TEST_F(TranSeq, MeasurementReportsComeEveryEightMultiframesAndYieldToAnNcReport) {
  // SleepMeas counts multiframes to the first report: 8 gives 8 and 16, 9 gives 9 and 17.
  // nc_rep_cnt counts only in every fourth multiframe, so 3 is used up in multiframes 1, 5 and 9.
  // There the measurement report gives way, comes in 10 and is next due eight later, in 18.
  struct Case {
    const char* name;
    s8 sleep;
    u8 nc_mode;
    std::vector<int> meas, nc;
  } cases[] = {
      {"every eight", 8, 0, {8, 16}, {}},
      {"no NC reports", 9, 0, {9, 17}, {}},
      {"an NC report in the same frame", 9, 1, {10, 18}, {9}},
  };
  for (const Case& c : cases) {
    SetUp();
    Enter(0, 0x40, 1);
    Tran().SleepMeas = c.sleep;
    s_l1s_Gl.nc_mode = c.nc_mode;
    s_l1s_Gl.nc_reporting_period_t = 3;
    s_l1s_Gl.nc_rep_cnt = 3;
    std::vector<int> meas, nc;
    for (int k = 0; k < 18; ++k) {
      got.clear();
      Frame(kCycle + 26 * k + 12);
      Frame(kCycle + 26 * k + 25);
      for (const l1test::Received& m : got) {
        if (m.op == MP_pack_meas_ind) meas.push_back(k + 1);
        if (m.op == MP_pack_nc12_meas_ind) nc.push_back(k + 1);
      }
    }
    EXPECT_EQ(meas, c.meas) << c.name;
    EXPECT_EQ(nc, c.nc) << c.name;
  }
}

// An NC measurement request in transfer: a start (from NC mode 0 or 2)
// clears the samples and counts a whole period from the next counting
// PTCCH frame (every fourth, 104 frames); a new period while reporting
// cuts a longer running count only; another mode stops the reports.
TEST_F(TranSeq, AnNcRequestStartsOrCutsTheReportCount) {
  // A start loads one step more than the period: exponent 1 means 2 steps, so the count is 3 and
  // reports come at 3, 5, 7 and so on; exponent 7 gives 129 and then every 128. A running count
  // above the new period is cut to the period itself, 100 to 4 with exponent 2, while a count of 2
  // stays.
  struct Case {
    const char* name;
    u8 old_mode;
    s16 running;  // count before
    t_nc_meas_param param;
    s16 count;    // after
    bool cleared;
    int first, period;  // counting PTCCH frames to the first report and between reports; 0: none
  } cases[] = {
      {"start, 2 steps", 0, 5, {1, 0, 1}, 3, true, 3, 2},
      {"start from NC mode 2", 2, 1, {1, 0, 1}, 3, true, 3, 2},
      {"start, 128 steps", 0, 5, {1, 0, 7}, 129, true, 129, 128},
      {"a longer count cut", 1, 100, {1, 0, 2}, 4, false, 4, 4},
      {"a shorter count kept", 1, 2, {1, 0, 2}, 2, false, 2, 4},
      {"stopped", 1, 2, {0, 0, 1}, 2, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Enter(0, 0x40, 1);
    t_seq_global& g = s_l1s_Gl;
    Tran().SleepMeas = 127;  // no measurement report in the way
    g.nc_mode = c.old_mode;
    g.nc_rep_cnt = c.running;
    g.nc_reporting_period_t = 16;
    g.NbNcPower[3] = 7;
    g.NcPower[3] = -900;
    t_req q{};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_nc12_meas_req;
    q.pack_nc12_meas_req.nc_meas_param = c.param;
    got.clear();
    l1s8_16GprsModeQueueMessage(&q);
    EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_pack_nc12_meas_cnf});
    EXPECT_EQ(g.nc_rep_cnt, c.count);
    EXPECT_EQ(g.nc_reporting_period_t, 1 << c.param.nc_reporting_period_t);
    EXPECT_EQ(g.NbNcPower[3], c.cleared ? 0 : 7);
    EXPECT_EQ(g.NcPower[3], c.cleared ? 0 : -900);
    std::vector<int> want, nc;
    // first is 0 in the stopped case and ends the loop at once; with its period of 0, j would
    // never move on.
    for (int j = c.first; c.first && j <= 260; j += c.period) want.push_back(j);
    // Each step: four multiframes, each with its PTCCH and idle frame.
    for (int j = 1; j <= 260; ++j) {
      got.clear();
      // Loaded again in each step: the loop runs 1040 multiframes, and a measurement report
      // falling due would push back the NC reports being counted.
      Tran().SleepMeas = 127;
      for (int k = 0; k < 4; ++k) {
        Frame(kCycle + 104 * (j - 1) + 26 * k + 12);
        Frame(kCycle + 104 * (j - 1) + 26 * k + 25);
      }
      for (const l1test::Received& m : got)
        if (m.op == MP_pack_nc12_meas_ind) nc.push_back(j);
    }
    EXPECT_EQ(nc, want);
  }
}

TEST_F(TranSeq, FoiAndTemperatureFollowEvenMultiframesOnly) {
  const struct {
    u8 m;
    Strings at4, at12;
  } cases[] = {{14, {"temp"}, {"interference", "foi"}},
               {15, {}, {"interference"}},
               {0, {"temp"}, {"interference", "foi", "toi"}}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0, 0x40, 1);
    for (u8& b : Line().basis_rx) b = L1S_TS_FREE;
    // 416 frames make 16 multiframes, counted 0 to 15. Temperature and foi belong to the even
    // ones, and toi is expected in 0 but not in 14.
    Tran().fn_mod416_div26 = c.m;
    Frame(kCycle + 4);
    Strings v;
    for (const std::string& s : Orders())
      if (s != "alloc") v.push_back(s);
    EXPECT_EQ(v, c.at4) << int(c.m);
    Frame(kCycle + 12);
    EXPECT_EQ(Orders(), c.at12) << int(c.m);
  }
}

TEST_F(TranSeq, SentDataBlocksAreConfirmedInTheNextPtcchOrIdleFrame) {
  Enter(0x40, 0x40);
  Tran().SleepMeas = 8;
  for (s32 t2 : {12, 25}) {
    t_pdu_transmitted& d = Tran().pdu_transmitted;
    d.length = 2;
    d.bsn[0] = 17;
    d.bsn[1] = 18;
    got.clear();
    Frame(kCycle + t2);
    ASSERT_EQ(Ops(), std::vector<t_OperationType>{MP_pack_tx_PDCH_cnf}) << t2;
    EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_RLU));
    const t_pack_tx_PDCH_cnf c = got[0].As<t_l1s_Msg>().pack_tx_PDCH_cnf;
    EXPECT_EQ(c.pdu_transmitted.length, 2);
    EXPECT_EQ(c.pdu_transmitted.bsn[1], 18);
    // The frame that sends the confirmation also sets the length to 0. That is what keeps the same
    // frame of the next multiframe silent, as no block was sent in between.
    EXPECT_EQ(d.length, 0);
    got.clear();
    Frame(kCycle + t2 + 26);
    EXPECT_TRUE(got.empty());
  }
}

TEST_F(TranSeq, TheLastFrameOfABlockHandsTheDspOneBufferPerReception) {
  Enter(0, 0x60, 1);
  const u32 vl_Held = Held();
  for (s32 t2 = 0; t2 < 4; ++t2) Frame(kCycle + t2);
  // Two receptions take two pool blocks, and the order must name the same addresses as the record,
  // with 0 for the unused entries 2 and 3. widx has already moved on to 1, so this block is found
  // in entry 0.
  const t_pdu_received& b = Tran().rx_ptr[0];
  EXPECT_EQ(b.length, 2);
  EXPECT_EQ(Line().widx, 1);
  EXPECT_EQ(Held(), vl_Held + 2);
  const auto rx = Named("rx").at(0).As<t_dsp_RxGPRSParam>();
  for (u8 k = 0; k < 4; ++k) {
    EXPECT_EQ(rx.BLK_adr[k], b.pdu_down_array[k].pdu_down.pdu_block) << int(k);
    EXPECT_EQ(rx.BLK_adr[k] != 0, k < 2) << int(k);
  }
  // The record is dated with the first frame of the block, not with the frame that hands over the
  // buffers.
  EXPECT_EQ(Tran().rx_fn[0], kCycle % L1_FN_MOD);
  l1s_TransferReleaseRxBlocks();
}

TEST_F(TranSeq, ABlockThePoolCannotSupplyGoesToAScratchAreaNotToAddressZero) {
  Enter(0, 0x60, 1);
  // Only the first request fails. The record then keeps 0 for reception 0 while the order still
  // carries a nonzero address, and reception 1 gets its block as usual.
  transpy::pool_failures = 1;
  for (s32 t2 = 0; t2 < 4; ++t2) Frame(kCycle + t2);
  const t_pdu_received& b = Tran().rx_ptr[0];
  const auto rx = Named("rx").at(0).As<t_dsp_RxGPRSParam>();
  EXPECT_EQ(b.pdu_down_array[0].pdu_down.pdu_block, 0u);
  EXPECT_NE(rx.BLK_adr[0], 0u);
  EXPECT_NE(b.pdu_down_array[1].pdu_down.pdu_block, 0u);
  EXPECT_EQ(rx.BLK_adr[1], b.pdu_down_array[1].pdu_down.pdu_block);
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13410A02));
  l1s_TransferReleaseRxBlocks();
}

TEST_F(TranSeq, ThePtcchAccessBurstsPowerIsOrderedInFrameEleven) {
  Enter(0x40, 0x40);
  Tran().tai = 3;
  Tran().ta_ts = 1;
  Tran().pmax = 7;
  Tran().fn_mod416_div26 = 3;
  Frame(kCycle + 11);
  const auto p = Named("txpower");
  ASSERT_FALSE(p.empty());
  const auto o = p.back().As<t_dsp_CtrlSetPower>();
  EXPECT_EQ(o.PwrInd[0], 7);
  EXPECT_EQ(o.PwrInd[1], 1);
  EXPECT_EQ(o.TS_nb, 8);
  // With tai at 3 the access burst belongs to multiframe 3; in multiframe 4 the same frame must
  // set no power.
  Tran().fn_mod416_div26 = 4;
  Frame(kCycle + 11 + 26);
  EXPECT_TRUE(Named("txpower").empty());
}

TEST_F(TranSeq, BeforeTheIdleFrameANearNeighbourSearchTakesTheTransmission) {
  // Uplink on timeslot 3 with downlink on 1: the transmission at position 5.
  Enter(0x10, 0x40);
  s_l1s_Gl.ba_indexMax = 1;
  s_l1s_Gl.BaFreq[0] = 10;
  // A slot is 625 quarter bits long, so position 5 ends at 3750. A search that starts right there
  // costs the transmission, while one at 4400 leaves 650 quarter bits between and does not.
  // Without an active search neigh_qb has no effect. An active search also displaces the power
  // measurement, at either position.
  const struct {
    u8 fch;
    u16 qb;
    bool tx;
  } cases[] = {{1, 3750, false}, {1, 4400, true}, {0, 3750, true}};
  for (const auto& c : cases) {
    for (s32 t2 = 21; t2 < 24; ++t2) Frame(kCycle + t2);
    s_l1s_Gl.FCH_search_active = c.fch;
    s_l1s_Gl.neigh_qb = c.qb;
    Frame(kCycle + 24);
    EXPECT_EQ(!Named("tx").empty(), c.tx) << c.qb;
    EXPECT_EQ(!Named("power").empty(), !c.fch) << c.qb;
    s_l1s_Gl.FCH_search_active = 0;
  }
}

TEST_F(TranSeq, TheNeighbourBcchCounterRunsFromArmedToTheLastBurst) {
  Enter(0, 0x40, 1);
  t_ncell_queue_var& n = Tran().ncell_queue_var;
  n.bcch_state = L1S_BCCH_DUE;
  n.bcch_act_fn = (kCycle + 2) % L1_FN_MOD;
  std::vector<int> v;
  for (s32 f = 0; f < 8; ++f) {
    Frame(kCycle + f);
    v.push_back(n.bcch_state == L1S_BCCH_ACT ? n.bcch_frame_cntr : -1);
  }
  // Armed for kCycle + 2, the reading becomes active one frame early with 128 in the counter,
  // loads 6 in the frame itself and runs down to 1.
  EXPECT_EQ(v, (std::vector<int>{-1, 128, 6, 5, 4, 3, 2, 1}));
  n.bcch_state = L1S_BCCH_DELAY;
  Frame(kCycle + 8);
  EXPECT_EQ(n.bcch_state, L1S_NO_BCCH);
  EXPECT_EQ(n.bcch_frame_cntr, 255);
  n.bcch_state = 9;
  Frame(kCycle + 9);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13410A00));
}

TEST_F(TranSeq, TheServingPbcchCountsDownToItsReading) {
  Enter(0, 0x10, 1);  // downlink on timeslot 3: first_slot 3
  t_scell_queue_var& s = Tran().scell_queue_var;
  s_l1s_Gl.pbcch_ts = 2;
  s.pbcch_action = 5;
  s.pbcch_act_fn = 5;
  std::vector<int> ts, fn;
  for (s32 f = 0; f < 5; ++f) {
    Frame(kCycle + 1 + f);
    ts.push_back(s.pbcch_act_ts);
    fn.push_back(static_cast<int>(s.pbcch_act_fn));
  }
  // The position is worked out when the count is down to 2 and reads 255 until then. Timeslot 2
  // seen from first slot 3 is (2 - 3) mod 8 = 7.
  EXPECT_EQ(ts, (std::vector<int>{255, 255, 7, 7, 7}));
  EXPECT_EQ(fn, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(s.pbcch_action, 6);
  s.pbcch_action = 7;
  Frame(kCycle + 6);
  EXPECT_EQ(s.pbcch_action, 254);
  EXPECT_EQ(s.pbcch_act_fn, 32767u);
  // A suppressed reading is planned again from its next occurrence.
  s.pbcch_supressed = 1;
  Frame(kCycle + 7);
  EXPECT_EQ(s.pbcch_action, 5);
  EXPECT_EQ(s.pbcch_supressed, 0);
  // A count already at 0 reads at once.
  s.pbcch_act_fn = 0;
  Frame(kCycle + 8);
  EXPECT_EQ(s.pbcch_action, 6);
  s.pbcch_action = 99;
  Frame(kCycle + 9);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13410A01));
}

}  // namespace

namespace {

// Receptions beside the blocks.
class TranSide : public TranSeq {
 protected:
  // A neighbour request in the neighbour FIFO.
  static void Neighbour(t_OperationType vp_Op, s32 vp_Fn, u16 vp_Qb) {
    a_l1s_BufNcell = {};
    a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = vp_Op;
    a_l1s_BufNcell.rx_SCH_req.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), vp_Qb};
    a_l1s_BufNcell.rx_SCH_req.agc_arfcn = {70, -100};
    s_l1s_Fifo[L1S_Q_NCELL].buf = &a_l1s_BufNcell;
    s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
  }
  std::vector<u16> Errors() const {
    std::vector<u16> v;
    for (const l1test::Received& m : got)
      if (m.op == MP_error_ind) v.push_back(m.As<t_l1s_Msg>().error_ind.error);
    return v;
  }
};

TEST_F(TranSide, ANeighbourBcchBurstTakesItsSlotsAndThePbcchMustFitBeside) {
  Enter(0, 0x40, 1);
  t_ncell_queue_var& n = Tran().ncell_queue_var;
  n.bcch_state = L1S_BCCH_ACT;
  n.bcch_frame_cntr = 6;
  n.bcch_act_qb = 4375 + 100;  // 100 quarter bits into slot 7
  l1s15_26SetPbcchBcchAttributes();
  // A neighbour's burst does not keep to the slot borders. Starting 100 quarter bits into slot 7,
  // it runs over into slot 0 of the following frame, and both are taken.
  EXPECT_EQ(Line().bcch_low_ts, 7);
  EXPECT_EQ(Line().bcch_high_ts, 0);
  EXPECT_EQ(Line().ts_usage[7], 0);
  EXPECT_EQ(Line().ts_usage[0], 0);
  // The burst takes slots 3 and 4. A PBCCH at 6 leaves slot 5 free between them and is read; at 5
  // it follows directly and is given up with action 254 and the suppressed mark, from which a
  // later frame plans it again.
  const struct {
    u16 pbcch;
    bool read;
  } cases[] = {{6, true}, {5, false}};
  for (const auto& c : cases) {
    n.bcch_act_qb = 1875 + 50;  // slots 3 and 4
    n.bcch_frame_cntr = 5;
    t_scell_queue_var& s = Tran().scell_queue_var;
    s.pbcch_action = 6;
    s.pbcch_act_ts = c.pbcch;
    s.pbcch_supressed = 0;
    Line().pbcch_ts = 255;
    l1s15_26SetPbcchBcchAttributes();
    EXPECT_EQ(Line().bcch_low_ts, 3);
    EXPECT_EQ(Line().bcch_high_ts, 4);
    EXPECT_EQ(Line().pbcch_ts, c.read ? c.pbcch : 255) << c.pbcch;
    EXPECT_EQ(s.pbcch_action, c.read ? 6 : 254) << c.pbcch;
    EXPECT_EQ(s.pbcch_supressed, c.read ? 0 : 1) << c.pbcch;
  }
}

TEST_F(TranSide, AnSchRequestIsReadBeforeOrInTheIdleFrameByItsPosition) {
  // Frame 24 does not serve an SCH at 3700 but does at 3800, while the idle frame serves 3700. A
  // request not served stays in the queue and raises no error report.
  const struct {
    s32 t2;
    u16 qb;
    bool in24, in25, waits;
  } cases[] = {{24, 3700, false, false, true}, {24, 3800, true, false, false}, {25, 3700, false, true, false}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0, 0x40, 1);
    Neighbour(MP_rx_SCH_req, kCycle + c.t2, c.qb);
    Frame(kCycle + 24);
    EXPECT_EQ(!Named("sch").empty(), c.in24) << c.qb;
    s_l1s_Gl.ncell_SCH_active = 0;  // the result is in
    Frame(kCycle + 25);
    EXPECT_EQ(!Named("sch").empty(), c.in25) << c.qb;
    EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_NCELL], c.waits ? 1 : 0) << c.qb;
    EXPECT_TRUE(got.empty());
  }
}

TEST_F(TranSide, AnIdleFrameSchWithoutPbcchGetsTheDummyPattern) {
  Enter(0, 0x40, 1);
  Neighbour(MP_rx_SCH_req, kCycle + 25, 2500);
  Frame(kCycle + 25);
  EXPECT_EQ(Orders(), (Strings{"sch", "dummy"}));
  EXPECT_EQ(Named("dummy").at(0).As<t_dsp_DummyParam>().Start, 4039);
  EXPECT_EQ(Named("sch").at(0).As<t_dsp_RxParam>().Start, 2500);
  // 4039 lies in position 6, which runs from 3750 to 4374.
  EXPECT_EQ(Line().dummy_ts, 6);
}

TEST_F(TranSide, NeighbourRequestsThatCannotBeServedAreAnswered) {
  const struct {
    t_OperationType op;
    s32 fn;  // execution frame relative to frame 24
    u16 qb;
    u32 pbcch_in;
    u16 cause;
  } cases[] = {
      {MP_rx_FCH_req, -600, 0, 32767, 10},       // expired
      {MP_rx_FCH_req, 0, 0, 1, 11},              // a PBCCH reading next frame
      {MP_rx_SCH_req, 0, 4700, 1, 11},           // the PBCCH early in the next frame
      {MP_rx_BCCH_req, 0, 0, 32767, 1},          // not a search
  };
  for (const auto& c : cases) {
    SetUp();
    Enter(0, 0x40, 1);
    Tran().scell_queue_var.pbcch_act_fn = c.pbcch_in;
    Tran().scell_queue_var.pbcch_act_ts = 0;
    Neighbour(c.op, kCycle + 24 + c.fn, c.qb);
    At(kCycle + 24);
    // Called directly and not through Frame, so the error and the emptied queue are this routine's
    // own doing. In the third case the SCH starts at 4700, only 300 quarter bits before the frame
    // ends at 5000, and the PBCCH sits in position 0 of the next.
    l1s15_22NcellQueuePreIdleFrame();
    EXPECT_EQ(Errors(), std::vector<u16>{c.cause}) << c.cause;
    EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_NCELL], 0);
  }
}

TEST_F(TranSide, ThePtcchAccessBurstIsFollowedByFourDownlinkBursts) {
  Enter(0x40, 0x40);
  Tran().tai = 1;
  Tran().ta_ts = 0;
  Tran().dl_ptcch_blk = 4;
  std::vector<std::string> v;
  std::vector<int> codes;
  for (int k = 0; k < 9; ++k) {
    Frame(kCycle + 26 * k + 12);
    for (const std::string& s : Names())
      if (s == "rach" || s == "signalling") v.push_back(s + std::to_string(k));
    for (int c : Codes(0))
      if (c == 155 || c == 156) codes.push_back(c);
    Frame(kCycle + 26 * k + 25);
  }
  // With tai 1 the access burst comes in multiframe 1, and the downlink bursts follow in 4 to 7,
  // one in each. The first three register code 155 and the last one 156.
  EXPECT_EQ(v, (Strings{"rach1", "signalling4", "signalling5", "signalling6", "signalling7"}));
  EXPECT_EQ(codes, (std::vector<int>{155, 155, 155, 156}));
  EXPECT_EQ(Tran().ptcch_burst_number, 255);
  EXPECT_EQ(Tran().dl_ptcch_blk, 4);
}

TEST_F(TranSide, EachInterferenceValueIsSampledInAPtcchAndAnIdleFrame) {
  Enter(0, 0x40, 1);
  s_l1s_Gl.ba_indexMax = 1;
  s_l1s_Gl.BaFreq[0] = 10;
  Strings v;
  // Six frames could sample here, but the search takes the first idle frame. The interference
  // orders must still alternate between 12 and 25, so the value begun in a PTCCH frame waits for
  // its idle frame, and one PTCCH frame measures power instead of sampling again.
  for (int k = 0; k < 3; ++k)
    for (s32 t2 : {11, 12, 24, 25}) {
      // A neighbour search takes the first idle frame.
      if (k == 0 && t2 == 25) s_l1s_Gl.FCH_search_active = 1;
      Frame(kCycle + 26 * k + t2);
      if (t2 == 12 || t2 == 25)
        for (const std::string& s : Orders())
          if (s == "interference" || s == "power") v.push_back(s + std::to_string(t2));
    }
  EXPECT_EQ(v, (Strings{"interference12", "power12", "interference25", "interference12", "interference25"}));
}

}  // namespace
