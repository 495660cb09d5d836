// Packet access on CCCH (modes 28 and 32): the blocks read, the access
// bursts and their timing, a repeated request, the 0x78 cause, the
// high-priority neighbour BCCH and the mode queue's row.
#include <gtest/gtest.h>

#include <algorithm>

#include "l1s11idle.h"
#include "l1s13access.h"
#include "l1s16psi.h"
#include "l1s17pack.h"
#include "l1sidle.h"

namespace {

using l1test::Named;
using l1test::Order;

// One packet channel request as the tests vary it; a test names the fields that differ from these
// defaults. Tests about reception set type to 0, tests that count bursts keep 1.
struct Access {
  u8 type = 1;
  u8 max_retrans = 1;  // two retransmissions: three bursts
  u8 tx_integer = 4;   // T = 7
  u8 estabcause = 0x78;
  u8 rach_random_size = 3;
  u8 power = 5;
  u8 bsic = 0x23;
};

// The fixture puts layer 1 in packet access on the CCCH without the mode queue: Enter camps and
// calls Again, which writes the order, runs the init and then the first frame's sequence. Orders
// to the DSP are read from g_Orders, messages from got.
class PackCcch : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
    seq = l1s14_4PackFullCcchSeq;
  }
  // Camped on the paging group at frame 0, then MP_pack_mode_CCCH_req
  // executed in frame vp_Fn and that frame's sequence run.
  void Enter(const Access& a, u8 vp_Comb, s32 vp_Fn) {
    Camp({.bs_pa_frms = 2, .comb = vp_Comb});
    s_l1s_Lo.idle.paging_action = 1;
    Again(a, vp_Fn);
  }
  void Again(const Access& a, s32 vp_Fn) {
    // The clock is set before the request is written, so that it agrees with the order's time; the
    // sequence comes last because it works on what the init has set up.
    At(vp_Fn);
    Request(a, vp_Fn);
    l1s14_0PackFullCcchInit();
    l1s14_4PackFullCcchSeq();
  }
  static void Request(const Access& a, s32 vp_Fn) {
    a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_CCCH_req;
    t_pack_mode_CCCH_req& r = a_l1s_BufMode.pack_mode_CCCH_req;
    r = {};
    r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
    r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.access_bursts = {0, a.bsic, a.type};
    r.ta_power = {0, a.power};
    r.max_retrans = a.max_retrans;
    r.tx_integer = a.tx_integer;
    r.estabcause = a.estabcause;
    r.rach_random_size = a.rach_random_size;
  }
  // Reads the record without emptying it, so the count grows over several runs; after a Take the
  // bursts up to then are gone.
  std::vector<Order> Bursts() { return Named(l1test::g_Orders, "rach"); }
  std::vector<t_l1s_Msg> Alohas() const {
    std::vector<t_l1s_Msg> v;
    for (const auto& m : got)
      if (m.op == MP_pack_aloha_51_ind) v.push_back(m.As<t_l1s_Msg>());
    return v;
  }
};

TEST_F(PackCcch, EveryBlockIsReadAndOnACombinedCcchOnlyBlocksZeroToTwo) {
  for (u8 vl_Comb : {u8{0}, u8{1}}) {
    SCOPED_TRACE(int{vl_Comb});
    Fresh();
    Enter({.type = 0}, vl_Comb, 50);
    EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_CCCH);
    s_l1s_Lo.idle.Sleep[L1S_SLOT_PAGING] = 1000;
    Take();
    Run(51);
    std::vector<int> vl_Codes(51, -1);
    for (const Order& o : Take())
      if (o.name == "rx") vl_Codes[o.fn % 51] = o.codes.empty() ? 0 : o.codes[0];
    for (int t = 0; t < 51; ++t) {
      SCOPED_TRACE(t);
      const int m = t % 10;
      // -1 is a frame with no reception: frames with t % 10 of 0 or 1, frame 50, and on a combined
      // CCCH those from 22 on. A block's last burst has a code of its own, 100 at frame 5 and 102
      // at 9, 15, 19, 25 and so on to 49, while the bursts before it have 92 or 103.
      int want;
      if (m == 0 || m == 1 || t == 50)
        want = -1;
      else if (t <= 4)
        want = 92;
      else if (t == 5)
        want = 100;
      else if (vl_Comb && t >= 22)
        want = -1;
      else if (t == 9 || t == 15 || t == 19 || m == 5 || m == 9)
        want = 102;
      else
        want = 103;
      EXPECT_EQ(vl_Codes[t], want);
    }
  }
}

// The BA list is measured in frames 6 and 16 with the codes the result
// handler registers for the 51-multiframe's modes: a pass's last
// measurement read with the 52-multiframe's code stops layer 1 with a
// consistency report.
TEST_F(PackCcch, BaMeasurementsTakeTheCodesOfThe51Multiframe) {
  Enter({.type = 0}, 1, 50);
  t_seq_global& g = s_l1s_Gl;
  // The empty second entry must be skipped: three carriers are measured though ba_indexMax is 4.
  const u16 kBa[] = {600, 0xFFFF, 610, 620};
  for (u8 k = 0; k < 4; ++k) g.BaFreq[k] = kBa[k];
  g.ba_indexMax = 4;
  g.ba_length = 3;
  g.ba_index = 0;
  s_l1s_Lo.idle.Sleep[L1S_SLOT_PAGING] = 1000;
  Take();
  Run(102);
  std::vector<int> vl_Codes;
  for (const Order& o : Named(Take(), "power")) {
    EXPECT_TRUE(o.fn % 51 == 6 || o.fn % 51 == 16) << o.fn;
    vl_Codes.insert(vl_Codes.end(), o.codes.begin(), o.codes.end());
  }
  // Four a frame over three carriers: 107 107 108 107 | 107 108 107 107 | ...
  ASSERT_EQ(vl_Codes.size(), 16u);
  for (size_t k = 0; k < vl_Codes.size(); ++k) EXPECT_EQ(vl_Codes[k], k % 3 == 2 ? 108 : 107) << k;
  // Their results, in this mode, are taken without a report.
  din3_GdClearReports();
  for (size_t k = 0; k < 3; ++k) l1s17_0HandleResults(static_cast<u16>(vl_Codes[k]));
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackCcch, TheOwnPagingBlockHasItsCodes) {
  // bs_pa_frms 2, block 0 (frames 6 to 9) of even multiframes.
  Enter({.type = 0}, 0, 102);
  // Multiframe 2 starts at frame 102, so its own block is frames 108 to 111: three bursts with
  // code 92 and the last with 101. Multiframe 3 is odd and has none.
  Take();
  Run(102);
  std::vector<Order> rx = Named(Take(), "rx");
  int vl_Own = 0;
  for (const Order& o : rx) {
    const s32 t = o.fn % 51;
    const bool vl_OwnBlock = (o.fn / 51) % 2 == 0 && t >= 6 && t <= 9;
    if (!vl_OwnBlock || o.codes.empty()) continue;
    EXPECT_EQ(o.codes[0], t == 9 ? 101 : 92) << o.fn;
    ++vl_Own;
  }
  // Without this count the loop could pass having checked no burst at all.
  EXPECT_EQ(vl_Own, 4);
}

// The first burst falls within max(T, 8) frames of the start, and each later one S + 1 to S + T
// frames after the one before. For T 14 and S 55 that is 56 to 69 frames.
TEST_F(PackCcch, TheFirstBurstComesWithinTAndThenEveryTPlusS) {
  struct Case {
    u8 comb, tx_integer;
    int first_max;  // frames after the start
    int s1;         // S + 1
    int t;
  };
  // Code 10: T 14, S 55; code 0: T 3, first within max(T, 8).
  for (const Case& c : {Case{0, 10, 13, 56, 14}, Case{0, 0, 7, 56, 3}, Case{1, 10, 13, 42, 14}}) {
    for (u8 vl_Seed : {u8{1}, u8{0x55}, u8{0xC3}, u8{0xFE}}) {
      SCOPED_TRACE(testing::Message() << int{c.tx_integer} << " " << int{c.comb} << " " << int{vl_Seed});
      Fresh();
      // The seed is set after Fresh and before Enter, because the access starts drawing from it
      // there.
      v_l1s_RandInit = vl_Seed;
      v_l1s_SeqRand = 0;
      Enter({.tx_integer = c.tx_integer}, c.comb, 1000);
      EXPECT_EQ(s_l1s_Lo.idle.s, c.s1);
      EXPECT_EQ(s_l1s_Lo.idle.tx_integer, c.t);
      Run(600);
      const std::vector<Order> b = Bursts();
      ASSERT_EQ(b.size(), 3u);
      // On a combined CCCH the waiting runs over the frames that carry the RACH and not over all
      // frames, so the distance in frames is not S there; the allowed frames are checked instead.
      if (!c.comb) {
        EXPECT_GE(b[0].fn - 1000, 0);
        EXPECT_LE(b[0].fn - 1000, c.first_max);
        for (size_t k = 1; k < b.size(); ++k) {
          EXPECT_GE(b[k].fn - b[k - 1].fn, c.s1);
          EXPECT_LE(b[k].fn - b[k - 1].fn, c.s1 + c.t - 1);
        }
      }
      // Every burst is reported with its access data, none after the last.
      const std::vector<t_l1s_Msg> a = Alohas();
      ASSERT_EQ(a.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(a[k].pack_aloha_51_ind.fn, static_cast<u32>(b[k].fn));
        EXPECT_EQ(a[k].pack_aloha_51_ind.random_reference, b[k].ra.RachData & 0xFF);
        EXPECT_EQ(b[k].ra.Start, 1875);
        EXPECT_EQ(b[k].ra.Bsic, 0x23);
        EXPECT_EQ(b[k].ra.AccessType, 0);
        if (c.comb) {
          const int t = b[k].fn % 51;
          EXPECT_TRUE(t == 4 || t == 5 || (t >= 14 && t <= 36) || t == 45 || t == 46) << t;
        }
      }
      EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_RACH], L1S_NOTHING_PLANNED);
      EXPECT_EQ(s_l1s_Lo.idle.MAX_retrans, 0);
    }
  }
}

TEST_F(PackCcch, TheRachPowerIsOrderedOnceForEverySlot) {
  Enter({.power = 3}, 0, 1000);
  Run(600);
  const std::vector<Order> p = Named(l1test::g_Orders, "txpwr");
  ASSERT_EQ(p.size(), 1u);
  // The power order's record reuses the reception fields: Agc holds the power level and
  // BurstNumber the number of timeslots it covers, 8 here and 1 for a single block.
  EXPECT_EQ(p[0].rx.Agc, 3);
  EXPECT_EQ(p[0].rx.BurstNumber, 8);
}

// Three random bits would give 0x78 to 0x7F, but 0x7F must not be sent with this cause. Six seeds
// with eight bursts each give 48 draws, and five different values of the seven are enough to show
// the spread.
TEST_F(PackCcch, CauseSeventyEightTakesSevenValues) {
  v_l1s_RandInit = 0x6B;
  std::vector<bool> seen(256);
  for (int r = 0; r < 6; ++r) {
    Fresh();
    v_l1s_RandInit = static_cast<u8>(0x6B + 37 * r);
    Enter({.max_retrans = 3, .tx_integer = 0}, 0, 51);
    // The longest gap with T 3 is 55 + 3 = 58 frames, so 70 a burst leaves room for all eight.
    Run(8 * 70);
    const std::vector<Order> b = Bursts();
    ASSERT_EQ(b.size(), 8u);
    for (const Order& o : b) {
      EXPECT_GE(o.ra.RachData, 0x78);
      EXPECT_LE(o.ra.RachData, 0x7E);
      seen[o.ra.RachData] = true;
    }
  }
  EXPECT_FALSE(seen[0x7F]);
  int n = 0;
  for (int v = 0x78; v <= 0x7E; ++v) n += seen[v];
  EXPECT_GE(n, 5);  // the values spread
  // Other causes take 2^size random values.
  Fresh();
  Enter({.max_retrans = 3, .tx_integer = 0, .estabcause = 0x70, .rach_random_size = 3}, 0, 51);
  Run(8 * 70);
  for (const Order& o : Bursts()) EXPECT_TRUE(o.ra.RachData >= 0x70 && o.ra.RachData <= 0x77) << o.ra.RachData;
}

TEST_F(PackCcch, ARepeatedRequestCountsTheBurstsAlreadySent) {
  Enter({.max_retrans = 1, .tx_integer = 0}, 0, 0);  // three bursts
  while (Bursts().size() < 2) Run(1);
  // The request is repeated while one of three bursts is still to go, and the total over both
  // requests must stay three.
  At(s_l1s_Gl.fn);
  Request({.max_retrans = 1, .tx_integer = 0}, s_l1s_Gl.fn);
  l1s14_0PackFullCcchInit();
  EXPECT_EQ(s_l1s_Lo.idle.max_retrans, 1);  // 2 - (3 - 1) + 1
  EXPECT_EQ(s_l1s_Lo.idle.MAX_retrans, 3);
  Run(400);
  EXPECT_EQ(Bursts().size(), 3u);
  // From packet idle the count starts again.
  Fresh();
  Camp({.bs_pa_frms = 2});
  s_l1s_Lo.idle.paging_action = 1;
  Request({.max_retrans = 0, .tx_integer = 0}, 0);
  l1s14_0PackFullCcchInit();
  EXPECT_EQ(s_l1s_Lo.idle.max_retrans, 2);
}

TEST_F(PackCcch, AHighPriorityNeighbourBcchTakesTheFramesOfItsBlock) {
  struct Case {
    u8 ext;
    int bursts;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 8}}) {
    SCOPED_TRACE(int{c.ext});
    Fresh();
    Enter({.type = 0}, 0, 1000);
    t_req& n = a_l1s_BufPreemptiveNcell;
    n = {};
    n.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_BCCH_req;
    n.pack_rx_BCCH_req.exec_time = {1010, 2500};
    n.pack_rx_BCCH_req.agc_arfcn = {62, -80};
    n.pack_rx_BCCH_req.tsc = 3;
    n.pack_rx_BCCH_req.ext_bcch = c.ext;
    // The order is reached through this pointer while the bursts are read, so its buffer must stay
    // valid until the last of them.
    s_l1s_Gl.high_prio_ncell_msg = &n;
    s_l1s_Lo.idle.Sleep[L1S_SLOT_HIGH_NEIGH] = 5;
    s_l1s_Lo.idle.Sleep[L1S_SLOT_PAGING] = 1000;
    Take();
    Run(20);
    std::vector<Order> nb;
    for (const Order& o : Take())
      if (o.name == "rx" && o.rx.Freq == 62) nb.push_back(o);
    ASSERT_EQ(nb.size(), static_cast<size_t>(c.bursts));
    for (int k = 0; k < c.bursts; ++k) {
      // The last burst of a block of four has code 124. With the extended BCCH a second block
      // follows without a gap: 122 122 122 124 twice over.
      EXPECT_EQ(nb[k].codes, std::vector<t_expect_code>{static_cast<t_expect_code>(k % 4 == 3 ? 124 : 122)}) << k;
      EXPECT_EQ(nb[k].rx.Start, 2500);
      EXPECT_EQ(nb[k].rx.Tsc, 3);
      EXPECT_EQ(nb[k].rx.Agc, -80);
      EXPECT_EQ(nb[k].fn, nb[0].fn + k);
    }
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_HIGH_NEIGH], L1S_NOTHING_PLANNED);
  }
}

TEST_F(PackCcch, TheModeQueueStartsTheAccessAndConfirms) {
  Camp({.bs_pa_frms = 2});
  s_l1s_Lo.idle.paging_action = 1;
  At(2000);
  Request({}, 2001);
  s_l1s_Fifo[L1S_Q_MODE].buf = &a_l1s_BufMode;
  s_l1s_Fifo[L1S_Q_MODE].count = 1;
  // With the fixture's own sequence taken out, the access has to be started by the queue. The
  // order is dated one frame ahead and the loop allows three.
  seq = nullptr;
  for (int k = 0; k < 3 && s_l1s_Gl.mode != L1S_MODE_PACK_CCCH; ++k) Run(1);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_CCCH);
  bool vl_Cnf = false;
  for (const l1test::Received& m : got) vl_Cnf |= m.op == MP_pack_mode_CCCH_cnf;
  EXPECT_TRUE(vl_Cnf);
  // The paging reorganisation reads every block in mode 28 instead.
  Fresh();
  Camp({.bs_pa_frms = 2, .paging_mode = 2});
  s_l1s_Lo.idle.paging_action = 2;
  s_l1s_Gl.paging_param.paging_mode = 2;
  At(2000);
  Request({}, 2000);
  l1s14_0PackFullCcchInit();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_CCCH_REORG);
}

// Adds the single uplink block, an order that is taken in the CCCH modes and ends the random
// access. Lists counts the allocated frequency lists, so a test can see that the one made for the
// block is given back, whether the block is sent or refused.
class PackCcchSingle : public PackCcch {
 protected:
  // MP_pack_mode_ul_single_block_req executed in mode 32 at frame vp_Fn
  // for quarter bit vp_Qb with timing advance vp_Ta.
  void Single(s32 vp_Fn, u16 vp_Qb, u8 vp_Ta = 2) {
    At(vp_Fn);
    t_pack_mode_ul_single_block_req& r = a_l1s_BufMode.pack_mode_ul_single_block_req;
    r = {};
    r.exec_time = {static_cast<u16>(vp_Fn), vp_Qb};
    r.pmax = 7;
    r.bsic = 0x2D;
    r.packet_ta.ta = vp_Ta;
    for (u8 k = 0; k < 23; ++k) r.data[k] = static_cast<u8>(0x40 + k);
    r.freq_alloc.nb_freq = 1;
    r.freq_alloc.freq_band = 4;
    r.freq_alloc.arfcn[0] = 600;
    l1s14_UlSingleBlockReq(r);
  }
  static int Lists() {
    int n = 0;
    for (const t_ma_list* l : s_l1s_Gl.ma_list) n += l != nullptr;
    return n;
  }
};

TEST_F(PackCcchSingle, TheBlockGoesOutInFourBurstsAndIsConfirmed) {
  Enter({.type = 1, .max_retrans = 3}, 0, 1000);
  const int vl_Lists = Lists();
  Take();
  Single(1001, 1875);
  EXPECT_EQ(Lists(), vl_Lists + 1);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_RACH], L1S_NOTHING_PLANNED);
  const std::vector<Order> e = Named(Take(), "encode");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].data[0], 0x40);
  Run(6);
  const std::vector<Order> o = Take();
  const std::vector<Order> tx = Named(o, "tx");
  ASSERT_EQ(tx.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(tx[k].tx.BurstNumber, k);
    EXPECT_EQ(tx[k].tx.Freq, 600);
    // The start is brought forward by the timing advance: 2 * 4 = 8 quarter bits.
    EXPECT_EQ(tx[k].tx.Start, 1875 - 8);
    // The training sequence is the low three bits of the BSIC: 0x2D & 7 = 5.
    EXPECT_EQ(tx[k].tx.Tsc, 5);
    EXPECT_EQ(tx[k].fn, tx[0].fn + k);
  }
  const std::vector<Order> p = Named(o, "txpwr");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].rx.Agc, 7);
  EXPECT_EQ(p[0].rx.BurstNumber, 1);  // one timeslot
  EXPECT_NE(Last(MP_pack_mode_ul_single_block_cnf).s_Header.s_FsmHeader.v_OperationType, 0);
  EXPECT_EQ(Lists(), vl_Lists);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[10], L1S_NOTHING_PLANNED);
  EXPECT_TRUE(Named(o, "rach").empty());  // the access stopped
}

TEST_F(PackCcchSingle, ABlockMeetingTheHighPriorityNeighbourIsRefused) {
  Enter({.type = 0}, 0, 1000);
  const int vl_Lists = Lists();
  Single(1001, 1875);
  // A countdown of 0 makes the neighbour block due in the frame of the uplink block.
  s_l1s_Lo.idle.Sleep[L1S_SLOT_HIGH_NEIGH] = 0;
  got.clear();
  Take();
  Run(1);
  EXPECT_EQ(Last(MP_error_ind).error_ind.error, 11);
  EXPECT_TRUE(Named(Take(), "tx").empty());
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[10], L1S_NOTHING_PLANNED);
  // The refusal must release the list as well, or every refused block would leak one.
  EXPECT_EQ(Lists(), vl_Lists);
}

TEST_F(PackCcchSingle, ALateBlockTakesTheFollowingReceptions) {
  Enter({.type = 0}, 0, 1006);  // frames 6.. of a multiframe: CCCH block 0
  s_l1s_Lo.idle.Sleep[L1S_SLOT_PAGING] = 1000;
  // A burst starting at quarter bit 4375 of the frame's 5000 lasts until its end and leaves no
  // time to prepare the next frame's reception, so the frame after each burst, the last one
  // included, is not read.
  Single(1006, 4375, 0);
  Take();
  Run(6);
  const std::vector<Order> o = Take();
  const std::vector<Order> tx = Named(o, "tx");
  ASSERT_EQ(tx.size(), 4u);
  // The serving bursts of the frames after the first burst are not read.
  for (const Order& x : Named(o, "rx")) EXPECT_TRUE(x.fn <= tx[0].fn || x.fn > tx[3].fn + 1) << x.fn;
}

TEST_F(PackCcchSingle, OnlyTheCcchModesTakeIt) {
  Camp({.bs_pa_frms = 2});
  Single(10, 1875);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13081004));
}

// ---- PRACH on the PCCCH ----------------------------------------------------------

class Prach : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
    s_l1s_Prach = {};
    s_l1s_PrachRa = {};
    s_l1s_Out.Freq = 77;
    v_l1s_RandInit = 0x5B;
    v_l1s_SeqRand = v_l1s_SeqRandExtra = 0;
  }
  static t_prach_param Param(u8 vp_Retrans, u8 vp_Persistence, u8 vp_Type = 0, u8 vp_Data = 0x60, u8 vp_Size = 3) {
    return {vp_Retrans, 0, 0, vp_Persistence, vp_Type, vp_Size, vp_Data, 5};
  }
  // The evaluation fills the limits from its tables; data and burst type are added by hand, and
  // the state machine is started last, once its parameters are complete. A refused parameter set
  // ends Start before that.
  void Start(const t_prach_param& p) {
    ASSERT_TRUE(l1s13_35EvalPrachParam(p));
    s_l1s_Prach.prach_data = p.prach_data;
    s_l1s_PrachRa.AccessType = p.access_burst_type;
    l1s13_6InitPrachTxStateMachine();
  }
  // The allocation check's result of a block: USF matched or not.
  static void Usf(bool vp_Match) {
    // The result is put where the DSP leaves it, in word 0 of the current queue's job result, and
    // the handler is then run on it.
    v_dsp_QueueId = 0;
    a_Dsp_JobResult[0].words[0] = vp_Match ? 1 : 0;
    l1s13_2OnReadUpdateAllocation();
  }
  // Blocks of four frames: the block start awaits the USF, each frame runs
  // the procedure, the block's result comes in its last frame.
  void Blocks(int n, bool vp_Match) {
    for (int b = 0; b < n; ++b)
      for (u8 f = 0; f < 4; ++f) {
        if (f == 0 && s_l1s_Prach.PRACH_state != L1S_PRACH_IDLE) s_l1s_Prach.USF_state = L1S_USF_AWAITED;
        s_l1s_Out.BurstNumber = f;
        // The result is handled before the state machine runs in the same frame, so the last frame
        // of a block already acts on it.
        if (f == 3) Usf(vp_Match);
        l1s13_5PrachTxStateMachine();
      }
  }
  std::vector<t_l1s_Msg> Alohas() const {
    std::vector<t_l1s_Msg> v;
    for (const auto& m : got)
      if (m.op == MP_pack_aloha_52_ind) v.push_back(m.As<t_l1s_Msg>());
    return v;
  }
};

TEST_F(Prach, ParametersAreCheckedAndTakenThroughTheTables) {
  struct Case {
    t_prach_param p;
    bool ok;
  };
  // The first row sits at the limits, and each refused row goes one past a single limit: 4, 10,
  // 16, 16 and 32. A persistence of 255 is a value of its own and is accepted.
  const Case cases[] = {
      {{3, 9, 15, 15, 1, 31, 0, 0}, true}, {{4, 0, 0, 0, 0, 0, 0, 0}, false}, {{0, 10, 0, 0, 0, 0, 0, 0}, false},
      {{0, 0, 16, 0, 0, 0, 0, 0}, false},  {{0, 0, 0, 16, 0, 0, 0, 0}, false}, {{0, 0, 0, 255, 0, 0, 0, 0}, true},
      {{0, 0, 0, 0, 0, 32, 0, 0}, false},
  };
  for (const Case& c : cases) {
    din3_GdClearReports();
    EXPECT_EQ(l1s13_35EvalPrachParam(c.p), c.ok);
    EXPECT_EQ(HasGd(DIN_GD_BLOCKING, 0x130D2300), !c.ok);
  }
  ASSERT_TRUE(l1s13_35EvalPrachParam({3, 9, 15, 15, 1, 31, 0, 0}));
  // The tables' values are kept, not the indexes: 3 gives 7 retransmissions, 9 gives 217, 15 gives
  // 50, and persistence 15 gives 16.
  EXPECT_EQ(s_l1s_Prach.max_retrans, 7);
  EXPECT_EQ(s_l1s_Prach.s, 217);
  EXPECT_EQ(s_l1s_Prach.tx_integer, 50);
  EXPECT_EQ(s_l1s_Prach.persistence_level, 16);
}

TEST_F(Prach, PersistenceTwoFiftyFiveOnlyReceives) {
  Start(Param(1, 255));
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  Blocks(50, true);
  EXPECT_TRUE(Named(Take(), "rach").empty());
  EXPECT_TRUE(Alohas().empty());
  EXPECT_EQ(s_l1s_Prach.USF_state, L1S_USF_NOT_AWAITED);  // results ignored while idle
}

// Level 15 becomes 16 in the table, above any draw from 0 to 15, so no burst goes out. The
// attempts still count and are reported with 65535 in place of a random reference.
TEST_F(Prach, LevelFifteenNeverSendsButCountsAndReportsItsAttempts) {
  Start(Param(0, 15));  // one retransmission: two attempts
  Blocks(400, true);
  EXPECT_TRUE(Named(Take(), "rach").empty());
  const std::vector<t_l1s_Msg> a = Alohas();
  ASSERT_EQ(a.size(), 2u);
  for (const t_l1s_Msg& m : a) EXPECT_EQ(m.pack_aloha_52_ind.prach_random_reference, 65535);
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  EXPECT_EQ(s_l1s_Prach.n_attempts, 2);
}

TEST_F(Prach, EachAttemptIsReportedAndTheLastEndsTheAccess) {
  struct Case {
    u8 retrans;
    size_t attempts;
  };
  // The codes 0, 1 and 2 stand for 1, 2 and 4 retransmissions, and the first burst adds one
  // attempt.
  for (const Case& c : {Case{0, 2}, Case{1, 3}, Case{2, 5}}) {
    SCOPED_TRACE(int{c.retrans});
    Fresh();
    s_l1s_Prach = {};
    s_l1s_Out.Freq = 77;
    Start(Param(c.retrans, 0));
    Blocks(1000, true);
    const std::vector<Order> r = Named(Take(), "rach");
    const std::vector<t_l1s_Msg> a = Alohas();
    ASSERT_EQ(r.size(), c.attempts);
    ASSERT_EQ(a.size(), c.attempts);
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].pack_aloha_52_ind.prach_random_reference, r[k].ra.RachData);
      EXPECT_GE(r[k].ra.RachData, 0x60);
      EXPECT_LE(r[k].ra.RachData, 0x67);
      EXPECT_EQ(r[k].ra.Freq, 77);
    }
    EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  }
}

// The five random bits are split: two go to bits 0 and 1, three to bits 8 to 10, and bits 2 to 7
// keep the data given, 0xFF & 0xFC = 0xFC. Code 3 gives seven retransmissions, so eight bursts are
// looked at.
TEST_F(Prach, ElevenBitDataKeepsBitsTwoToSeven) {
  Start(Param(3, 0, 1, 0xFF, 5));
  std::vector<bool> low(4), high(8);
  Blocks(2000, true);
  const std::vector<Order> r = Named(Take(), "rach");
  ASSERT_EQ(r.size(), 8u);
  for (const Order& o : r) {
    const u16 d = o.ra.RachData;
    EXPECT_EQ(d & 0xFC, 0xFC) << std::hex << d;
    EXPECT_EQ(d & ~0x7FFu, 0u);
    low[d & 3] = true;
    high[(d >> 8) & 7] = true;
  }
  EXPECT_GE(std::count(low.begin(), low.end(), true), 2);
  EXPECT_GE(std::count(high.begin(), high.end(), true), 2);
}

TEST_F(Prach, ABlockWithoutTheFreeUsfMovesTheAttemptOn) {
  Start(Param(1, 0));
  // SOON counts down two frames of blocks whose USF is awaited.
  Blocks(1, false);
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_SOON);  // sent, the USF not free: back
  EXPECT_EQ(s_l1s_Prach.USF_result_delay, L1S_NO_RESULT);
  EXPECT_EQ(s_l1s_Prach.USF_state, L1S_USF_NOT_AWAITED);
  // An attempt in a block whose USF was not free is not reported; it stays open, and the next free
  // block completes it.
  EXPECT_TRUE(Alohas().empty());
  Blocks(1, true);
  EXPECT_EQ(Alohas().size(), 1u);
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_ALIGN);
}

TEST_F(Prach, StopIsConfirmedAtOnce) {
  Start(Param(3, 0));
  l1s13_8OnStopPrachReq();
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  EXPECT_NE(Last(MP_pack_stop_prach_cnf).s_Header.s_FsmHeader.v_OperationType, 0);
  // The stop must hold: a hundred free blocks afterwards bring no burst.
  Blocks(100, true);
  EXPECT_TRUE(Named(Take(), "rach").empty());
}

TEST_F(Prach, PbcchBesideThePccchTimeslot) {
  // PBCCH on TS 2, PCCCH on TS 5: each PBCCH frame one later, the pair 3 << 4.
  for (u8 f = 0; f < 52; ++f) EXPECT_EQ(l1s13_PbcchFrame(f, 2, 5), (f + 1) % 52);
  EXPECT_EQ(l1s13_PbcchBusy(2, 5), 3 << 4);
  // A PBCCH timeslot after the PCCCH one keeps its frame number, while an earlier one counts as
  // the next frame, with 51 wrapping to 0.
  EXPECT_EQ(l1s13_PbcchFrame(7, 6, 5), 7);
  EXPECT_EQ(l1s13_PbcchBusy(6, 5), 3);
  EXPECT_EQ(l1s13_PbcchBusy(5, 5), 1);
  s_l1s_Prach.res_busy = 0;
  l1s13_40MarkBusyQb(1875);
  l1s13_40MarkBusyQb(625);
  // Marks add up in res_busy: the second call leaves the first one's bits in place, and together
  // they fill bits 0 to 5.
  EXPECT_EQ(s_l1s_Prach.res_busy, (15 << 2) | 3);
}

TEST_F(Prach, PsiRateGroupOfEachPbcchBlock) {
  // A count of 3 means four blocks, at frames 0, 13, 26 and 39 of the multiframe.
  s_l1s_Psi.pccch_org.bs_pbcch_blks = 3;
  s_l1s_Psi.psi_param.psi1_repeat_period = 4;
  s_l1s_Psi.psi_param.psi_count_hr = 2;
  s_l1s_Psi.psi_param.psi_count_lr = 5;
  struct Case {
    s32 fn;
    u8 group, hr;
  };
  // TC 0: B0 and B6 PSI1, B3 high rate 0, B9 high rate 1 (counts 1, 2).
  for (Case c : {Case{52 * 8 + 0, 2, 0}, Case{52 * 8 + 26, 2, 0}, Case{52 * 8 + 13, 0, 1}, Case{52 * 8 + 39, 0, 2}}) {
    s_l1s_Gl.search_hr_cnt = 0;
    l1s13_27CalcPsiRateGroup(c.fn, 5, 5);
    EXPECT_EQ(s_l1s_Gl.dsp_rate_group, c.group) << c.fn;
    if (c.group == 0) {
      EXPECT_EQ(s_l1s_Gl.search_hr_cnt, c.hr) << c.fn;
    }
  }
  // TC 1: B0 at 4 - 2 = 2, the first low-rate slot.
  l1s13_27CalcPsiRateGroup(52 * 9, 5, 5);
  EXPECT_EQ(s_l1s_Gl.dsp_rate_group, 1);
  // Four blocks in four multiframes are 16 places, less 2 for PSI1 and 2 for the high rate, so 12
  // low-rate places a period. Multiframe 9 follows 2 whole periods: 2 * 12 = 24, and 24 % 5 + 1 =
  // 5.
  EXPECT_EQ(s_l1s_Gl.search_lr_cnt, ((2 * (16 - 2 - 2) + 0) % 5) + 1);
  // A block the configuration has no PBCCH in.
  din3_GdClearReports();
  l1s13_27CalcPsiRateGroup(52 * 8 + 4, 5, 5);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130D1B03));
  // Without low-rate instances nothing is divided.
  s_l1s_Psi.psi_param.psi_count_lr = 0;
  l1s13_27CalcPsiRateGroup(52 * 9, 5, 5);
  EXPECT_EQ(s_l1s_Gl.search_lr_cnt, 0);
}

}  // namespace
