// Modes 3 and 4: reception of every CCCH block, and the random access on
// the RACH with its two generators.
#include <gtest/gtest.h>

#include "l1sidle.h"

namespace {

using l1test::CampParams;
using l1test::Named;
using l1test::Order;

// max_retrans and tx_integer hold codes, not counts: the tests below use max_retrans 0, 1, 2 and 3
// for 2, 3, 5 and 8 bursts in all (M + 1), and tx_integer 0 and 4 for T = 3 and T = 7. With type 0
// the mode is entered for reception alone.
struct Access {
  u8 type = 1;
  u8 max_retrans = 1;  // M = 2: three bursts
  u8 tx_integer = 4;   // T = 7
  u8 estabcause = 0xE0;
  u8 rach_random_size = 5;
  u8 power = 5;
  u8 bsic = 0x23;
};

class Ccch : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
    seq = l1s2_4IdleAllCchSeq;
  }
  // Camped at frame 0 (combined CCCH or not), then MP_mode_CCCH_req
  // executed in frame vp_Fn and that frame's sequence run.
  void Enter(const Access& a, u8 vp_Comb, s32 vp_Fn) {
    Camp({.bs_pa_frms = 2, .comb = vp_Comb});
    Again(a, vp_Fn);
  }
  // A further MP_mode_CCCH_req executed in frame vp_Fn.
  void Again(const Access& a, s32 vp_Fn) {
    At(vp_Fn);
    a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_mode_CCCH_req;
    t_mode_CCCH_req& r = a_l1s_BufMode.mode_CCCH_req;
    r = {};
    r.access_bursts = {0, a.bsic, a.type};
    r.ta_power = {0, a.power};
    r.max_retrans = a.max_retrans;
    r.tx_integer = a.tx_integer;
    r.estabcause = a.estabcause;
    r.rach_random_size = a.rach_random_size;
    // The init comes first and the sequence is then run by hand for the request's own frame, so a
    // burst with random distance 0 can already go out in vp_Fn.
    l1s2_0FullCcchInit();
    l1s2_4IdleAllCchSeq();
  }
  // Searches the whole of g_Orders, so bursts sent before a repeated request still count; the
  // loops that wait for the n-th burst rely on this.
  std::vector<Order> Bursts() { return Named(l1test::g_Orders, "rach"); }
  std::vector<t_l1s_Msg> Alohas() const {
    std::vector<t_l1s_Msg> v;
    for (const auto& m : got)
      if (m.op == MP_aloha_51_ind) v.push_back(m.As<t_l1s_Msg>());
    return v;
  }
};

TEST_F(Ccch, TheGeneratorsStepTheirPolynomialFromTheSeed) {
  v_l1s_RandInit = 0;
  v_l1s_SeqRand = 0;
  EXPECT_EQ(l1s2_8GenRandom(200), 0);
  EXPECT_EQ(v_l1s_SeqRand, 0);  // a zero seed stays zero

  // A state of 0 counts as not yet seeded and is loaded from v_l1s_RandInit; a non-zero state just
  // steps on. The result is range * state >> 8, so 0x1D gives 2900 >> 8 = 11 and the next state
  // 0x3A gives 5800 >> 8 = 22.
  v_l1s_RandInit = 0x80;
  EXPECT_EQ(l1s2_8GenRandom(100), 100 * 0x1D >> 8);  // 0x80 -> 0x00 ^ 0x1D
  EXPECT_EQ(l1s2_8GenRandom(100), 100 * 0x3A >> 8);
  // x^8 + x^4 + x^3 + x^2 + 1 is primitive: every non-zero state once in 255 steps.
  std::vector<bool> seen(256);
  for (int k = 0; k < 255; ++k) {
    // With a range of 1 the returned number is of no use, but the state still makes one step.
    l1s2_8GenRandom(1);
    EXPECT_FALSE(seen[v_l1s_SeqRand]) << k;
    seen[v_l1s_SeqRand] = true;
  }
  EXPECT_FALSE(seen[0]);
  // The second generator has its own state.
  v_l1s_SeqRandExtra = 0;
  EXPECT_EQ(l1s2_9GenRandomExtra(100), 100 * 0x1D >> 8);
  EXPECT_EQ(v_l1s_SeqRandExtra, 0x1D);
}

TEST_F(Ccch, ThreeBurstsOnANonCombinedCcchAtTheirRandomDistances) {
  for (u8 vl_Seed : {u8{1}, u8{0x55}, u8{0xC3}, u8{0xFF}}) {
    SCOPED_TRACE(int{vl_Seed});
    Fresh();
    v_l1s_RandInit = vl_Seed;
    v_l1s_SeqRand = 0;
    Enter({}, 0, 1000);
    // The first burst comes at most 7 frames after the request and the two gaps are at most 224
    // each, 455 frames in all. The 235 left of the 690 exceed the largest gap, so a fourth burst
    // would show.
    Run(3 * 230);
    const std::vector<Order> b = Bursts();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_LE(b[0].fn - 1000, 7);
    for (size_t k = 1; k < b.size(); ++k) {
      // T = 7 on a non-combined CCCH goes with S = 217. Between two bursts lie S to S + T - 1 RACH
      // slots, so their frame numbers differ by 218 to 224.
      EXPECT_GE(b[k].fn - b[k - 1].fn, 218);
      EXPECT_LE(b[k].fn - b[k - 1].fn, 224);
    }
    const std::vector<t_l1s_Msg> a = Alohas();
    ASSERT_EQ(a.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(a[k].aloha_51_ind.fn, static_cast<u32>(b[k].fn));
      EXPECT_EQ(a[k].aloha_51_ind.random_reference, b[k].ra.RachData & 0xFF);
      EXPECT_EQ(b[k].ra.Start, 1875);
      EXPECT_EQ(b[k].ra.Bsic, 0x23);
      EXPECT_EQ(b[k].ra.Freq, s_l1s_Out.Freq);
    }
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_RACH], L1S_NOTHING_PLANNED);
    EXPECT_EQ(s_l1s_Lo.idle.MAX_retrans, 0);
    EXPECT_EQ(s_l1s_Dbg.Rach, 3);
    // Cleared by hand so that the next seed counts from 0 again.
    s_l1s_Dbg.Rach = 0;
    // Each burst is preceded by its power order for all eight slots.
    const std::vector<Order> p = Named(l1test::g_Orders, "txpwr");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].rx.BurstNumber, 8);
  }
}

TEST_F(Ccch, OnACombinedCcchOnlyTheRachFramesCount) {
  // Counts the RACH frames after vp_From up to and including vp_To. A combined multiframe has 27
  // of them (2 + 23 + 2), so the least distance, S + 1 = 116 with S = 115, is four multiframes
  // (108) and 8 slots more.
  auto Slots = [](s32 vp_From, s32 vp_To) {
    int n = 0;
    for (s32 f = vp_From + 1; f <= vp_To; ++f) {
      const int t3 = f % 51;
      n += t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46;
    }
    return n;
  };
  for (u8 vl_Seed : {u8{7}, u8{0x9A}}) {
    Fresh();
    v_l1s_RandInit = vl_Seed;
    v_l1s_SeqRand = 0;
    Enter({}, 1, 2000);
    Run(3 * 240);
    const std::vector<Order> b = Bursts();
    ASSERT_EQ(b.size(), 3u);
    for (size_t k = 1; k < b.size(); ++k) {
      EXPECT_GE(Slots(b[k - 1].fn, b[k].fn), 116);
      EXPECT_LE(Slots(b[k - 1].fn, b[k].fn), 122);
    }
  }
}

TEST_F(Ccch, TheChannelRequestTakesItsRandomBits) {
  struct Case {
    u8 size, cause;
    int lo, hi;
  };
  // Size 5 replaces the five low bits of the cause, giving 0xE0 to 0xFF. With sizes 0, 8 and 12
  // the cause goes out unchanged, so all eight bursts must be equal.
  for (const Case& c : {Case{5, 0xE0, 0xE0, 0xFF}, Case{8, 0x0A, 0x0A, 0x0A}, Case{12, 0x11, 0x11, 0x11},
                        Case{0, 0x40, 0x40, 0x40}}) {
    SCOPED_TRACE(int{c.size});
    Fresh();
    v_l1s_RandInit = 0x6B;
    Enter({.max_retrans = 3, .tx_integer = 0, .estabcause = c.cause, .rach_random_size = c.size}, 0, 51);
    Run(8 * 70);
    const std::vector<Order> b = Bursts();
    ASSERT_EQ(b.size(), 8u);
    bool vl_Varies = false;
    for (const Order& o : b) {
      EXPECT_GE(o.ra.RachData, c.lo);
      EXPECT_LE(o.ra.RachData, c.hi);
      vl_Varies |= o.ra.RachData != b[0].ra.RachData;
    }
    EXPECT_EQ(vl_Varies, c.lo != c.hi);
  }
}

TEST_F(Ccch, ARepeatedRequestCountsTheBurstsAlreadySent) {
  Enter({.max_retrans = 3, .tx_integer = 0}, 0, 0);  // eight bursts, T = 3, S = 55
  while (Bursts().size() < 3) Run(1);
  Again({.max_retrans = 0, .tx_integer = 0}, s_l1s_Gl.fn);  // two bursts asked, three made
  // Two bursts asked less three made would be -1; the rest stops at 0 and the RACH slot is no
  // longer planned.
  EXPECT_EQ(s_l1s_Lo.idle.max_retrans, 0);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_RACH], L1S_NOTHING_PLANNED);
  Run(300);
  EXPECT_EQ(Bursts().size(), 3u);

  // Asking for more goes on with what is left.
  Fresh();
  Enter({.max_retrans = 1, .tx_integer = 0}, 0, 0);
  while (Bursts().size() < 1) Run(1);
  Again({.max_retrans = 2, .tx_integer = 0}, s_l1s_Gl.fn);  // five in all, four left
  // MAX_retrans is the total of the access, including the burst already made, not what is left of
  // it.
  EXPECT_EQ(s_l1s_Lo.idle.MAX_retrans, 5);
  Run(600);
  EXPECT_EQ(Bursts().size(), 5u);
}

TEST_F(Ccch, StoppingTheAccessIsConfirmedAndReceptionGoesOn) {
  Enter({}, 0, 0);
  while (Bursts().size() < 1) Run(1);
  l1s2_7OnStopRachReq();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().op, MP_stop_rach_cnf);
  Take();
  Run(500);
  // This is the burst from before the stop, which g_Orders still holds after the Take above; a
  // count of 1 means that none followed.
  EXPECT_EQ(Bursts().size(), 1u);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_FULL_CCCH);
  // A non-combined multiframe is read in 40 of its 51 frames, so 500 frames give about 390 orders.
  EXPECT_GT(Named(Take(), "rx").size(), 300u);
}

TEST_F(Ccch, EveryBlockOfTheMultiframeIsRead) {
  // Codes of frames t3 0 .. 50 with the own paging block far away.
  for (u8 vl_Comb : {u8{0}, u8{1}}) {
    SCOPED_TRACE(int{vl_Comb});
    Fresh();
    Enter({.type = 0}, vl_Comb, 50);
    // Moves the own paging block beyond the 51 frames looked at, so that its codes do not replace
    // those of plain CCCH reading.
    s_l1s_Lo.idle.Sleep[L1S_SLOT_PAGING] = 1000;
    Take();
    Run(51);
    // -1 stands for a frame without a receive order, and 0 for an order without a code, which
    // matches no expected value.
    std::vector<int> vl_Codes(51, -1);
    for (const Order& o : Take())
      if (o.name == "rx") vl_Codes[o.fn % 51] = o.codes.empty() ? 0 : o.codes[0];
    for (int t3 = 0; t3 < 51; ++t3) {
      SCOPED_TRACE(t3);
      const int m = t3 % 10;
      int want;
      if (m == 0 || m == 1 || t3 == 50)
        want = -1;
      else if (t3 <= 4)
        want = 1;
      else if (t3 == 5)
        want = 10;
      else if (vl_Comb && t3 >= 22)
        want = -1;
      else if (t3 == 9 || t3 == 15 || t3 == 19 || m == 5 || m == 9)
        want = 12;
      else
        want = 13;
      EXPECT_EQ(vl_Codes[t3], want);
    }
  }
}

TEST_F(Ccch, WithoutAccessTheBaListIsMeasuredInFramesSixToEight) {
  s_l1s_Gl.BaFreq[0] = 10;
  s_l1s_Gl.BaFreq[1] = 0xFFFF;
  s_l1s_Gl.BaFreq[2] = 20;
  s_l1s_Gl.ba_length = 2;
  s_l1s_Gl.ba_indexMax = 3;
  Enter({.type = 0}, 0, 50);
  Take();
  Run(51);
  const std::vector<Order> p = Named(Take(), "power");
  ASSERT_EQ(p.size(), 6u);
  // Two measurements in each of three frames go round the list and step over the empty entry, so
  // ba_indexMax counts 3 positions while ba_length counts 2 carriers.
  const u16 want[6] = {10, 20, 10, 20, 10, 20};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(p[k].rx.Freq, want[k]);
    EXPECT_EQ(p[k].rx.Start, k % 2 ? 3437 : 1875);
    EXPECT_EQ(p[k].codes, std::vector<t_expect_code>{static_cast<t_expect_code>(k % 2 ? 20 : 19)});
    EXPECT_TRUE(p[k].fn % 51 >= 6 && p[k].fn % 51 <= 8);
  }
}

}  // namespace
