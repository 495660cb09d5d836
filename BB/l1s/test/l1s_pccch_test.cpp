// Packet access on PCCCH (mode 33) and every PCCCH block (mode 31): the
// blocks and their allocation checks, the PRACH through the sequencer, the
// uplink block from queue 9, the PBCCH beside the PCCCH timeslot, the PSI
// kind, the control acknowledgement's start, the mode queue's rows, the page
// mode, the neighbour actions and the high-priority neighbour.
#include <gtest/gtest.h>

#include <algorithm>

#include "l1s11idle.h"
#include "l1s12idle.h"
#include "l1s13access.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1sidle.h"

namespace {

using l1test::Named;
using l1test::Order;

// Settings that Idle() writes into the idle 52 request. By default one carrier serves and carries
// the PCCCH, with PBCCH and PCCCH on the same timeslot, so a test names just the fields it
// changes. A paging_action of 2 also makes Idle() choose mode 31 instead of 25.
struct Cell {
  u8 paging_action = 0;
  u8 bs_pbcch_blks = 0;
  u8 pbcch_ts = 5, pccch_ts = 5;
  // The first value is the PSI1 repeat period and the second the number of high-rate PSI.
  t_psi_param psi = {4, 0, 0};
  u16 b = 1u << 2;  // own paging block B2 in every multiframe
  u16 arfcn = 40;
  std::vector<u16> pccch = {40};
};

// PRACH parameters that PccchReq() copies into the request. A persistence of 255 starts no access,
// which lets a test watch reception alone. The low three bits of data 0x60 are clear and vary per
// attempt, giving 0x60 to 0x67.
struct Access {
  u8 max_retrans = 0, persistence = 0, type = 0, data = 0x60, size = 3;
};

// The allocation checks ordered, and the answer the fixture gives each.
int g_Allocs = 0;
// Read by Frames() when it answers a check: true puts 1 in the first result word, false puts 0,
// and then no block is free for the PRACH.
bool g_UsfFree = true;

// Drives the PCCCH sequence frame by frame. Idle() or Enter() writes a request into the mode
// FIFO's head buffer and runs the init functions, Frames() or Run() steps the sequencer, and the
// tests read DSP orders through Take() and messages through Sent(). Use Frames() where allocation
// checks need an answer; Run() gives none.
class PackPccch : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A, PROCESS_MAC});
    Clean();
  }
  // The records of this fixture from their start again (after Fresh).
  void Clean() {
    // These are globals and outlive a case, so the state of one access would leak into the next.
    // Tests that loop over cases call this again after Fresh().
    s_l1s_PackIdle51 = {};
    s_l1s_Prach = {};
    s_l1s_Psi = {};
    g_Allocs = 0;
    g_UsfFree = true;
    // Fixed random state, so that the draws repeat from case to case.
    v_l1s_RandInit = 0x5B;
    v_l1s_SeqRand = v_l1s_SeqRandExtra = 0;
  }
  // Assigning {} first zeroes the fields not set here and the carrier entries behind nb_freq, so
  // nothing of an earlier, longer list remains.
  static void Fill(t_freq_alloc& a, const std::vector<u16>& f) {
    a = {};
    a.nb_freq = static_cast<u8>(f.size());
    a.freq_band = 2;
    for (size_t i = 0; i < f.size(); ++i) a.arfcn[i] = f[i];
  }
  // Packet idle 52 on cell c at frame vp_Fn (mode 25, or 31 for paging_action 2).
  void Idle(const Cell& c, s32 vp_Fn) {
    At(vp_Fn);
    // The init functions run from the 51-multiframe idle mode; the mode under test is set by hand
    // after them.
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
    t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_52_req;
    t_pack_mode_idle_52_req& r = q.pack_mode_idle_52_req;
    r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
    r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.agc_arfcn = {c.arfcn, -100};
    r.paging_action = c.paging_action;
    r.pccch_org = {c.bs_pbcch_blks, 0, 0};
    r.split_paging_param.split_pg_cycle = 64;
    for (u16& e : r.split_paging_param.b) e = c.b;
    r.psi_param = c.psi;
    r.psi_to_decode.psi_to_decode = 3;
    r.psi_to_decode.period_start = 1;
    r.pbcch_ts = c.pbcch_ts;
    r.pccch_ts = c.pccch_ts;
    r.pbcch_tsc = 3;
    r.pccch_tsc = 5;
    Fill(r.pbcch_freq_alloc, {c.arfcn});
    Fill(r.pccch_freq_alloc, c.pccch);
    r.global_power_control_param = {0, 0, 0, 0, 0, 255};
    l1s12_3IdleInit();
    l1s12_29IdleInitPart2();
    s_l1s_Gl.mode = c.paging_action == 2 ? L1S_MODE_PACK_IDLE_52_REORG : L1S_MODE_PACK_IDLE_52;
    // Messages, orders and calls of the set-up are thrown away, so that a test's counts, such as
    // exactly one confirmation, start from zero.
    got.clear();
    Take();
    l1test::Calls();
  }
  // MP_pack_mode_PCCCH_req at the head of the mode FIFO.
  static void PccchReq(const Access& a) {
    // Fills the buffer and leaves queue_idx alone. The caller either runs
    // l1s13_0PackFullPccchInit() itself, as Enter() does, or sets queue_idx to 1 and lets
    // l1s58_5CheckModeQueue() take the request.
    t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_PCCCH_req;
    t_pack_mode_PCCCH_req& r = q.pack_mode_PCCCH_req;
    r.gsm_time = {s_l1s_Gl.fn_mod42432, static_cast<u16>(s_l1s_Gl.fn / L1_FN_MOD)};
    // The values follow the field order of prach_param, not that of Access: size comes before data
    // here.
    r.prach_param = {a.max_retrans, 0, 0, a.persistence, a.type, a.size, a.data, 5};
    r.bsic = 0x2B;
  }
  // Mode 33 on cell c from frame vp_Fn on.
  void Enter(const Cell& c, const Access& a, s32 vp_Fn = 52 * 10 - 1) {
    // The init expects packet idle 52, hence Idle() first. The default start 52 * 10 - 1 = 519 is
    // frame 51 of its multiframe; Run() steps the frame counter first, so sequencing begins at
    // frame 0 and 52 frames cover one whole multiframe.
    Idle(c, vp_Fn);
    PccchReq(a);
    l1s13_0PackFullPccchInit();
    seq = l1s13_1PackFullPccchSeq;
  }
  // Frames of the sequencer; the allocation check of a block is answered
  // in the frame after it was ordered.
  void Frames(u32 n) {
    for (u32 k = 0; k < n; ++k) {
      // A rise of g_Allocs during the frame shows that a check was ordered. pending is a member,
      // so a check from the last frame of one call is still answered in the next call.
      const int vl_Before = g_Allocs;
      Run(1);
      if (g_Allocs != vl_Before) pending = true;
      else if (pending) {
        pending = false;
        // Queue 0 is the QueueType set by the allocation spy, so the answer goes into entry 0 of
        // the job results before the reading function is called.
        v_dsp_QueueId = 0;
        a_Dsp_JobResult[0].words[0] = g_UsfFree ? 1 : 0;
        l1s13_2OnReadUpdateAllocation();
      }
    }
  }
  // Keeps the order of sending, so that the k-th report can be compared with the k-th burst.
  std::vector<t_l1s_Msg> Sent(t_OperationType op) const {
    std::vector<t_l1s_Msg> v;
    for (const auto& m : got)
      if (m.op == op) v.push_back(m.As<t_l1s_Msg>());
    return v;
  }
  // A poll in queue 9 for frame vp_Fn from MAC.
  static void Poll(s32 vp_Fn, u8 vp_Type, u8 d0 = 0x5A, u8 d1 = 0, u8 vp_Id = 4) {
    // The time 625 * 5 quarter bits is the start of timeslot 5, the default PCCCH timeslot. A type
    // other than 0 carries two octets for access bursts; type 0 carries octets 1 to 23, so that a
    // test can tell the first from the last. vp_Id comes back in the confirmation.
    t_req m{};
    m.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_MAC), rtk_MakeIdentity(0, PROCESS_L1S),
                              MP_pack_tx_PDCH_req};
    m.s_Header.v_queue_id = L1S_Q_DL_CTRL_ACK;
    m.s_Header.v_message_id = vp_Id;
    m.pack_tx_PDCH.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 625 * 5};
    m.pack_tx_PDCH.pdu_up.pacch_nb.type = vp_Type;
    if (vp_Type) {
      m.pack_tx_PDCH.pdu_up.pacch_ab.data[0] = d0;
      m.pack_tx_PDCH.pdu_up.pacch_ab.data[1] = d1;
    } else {
      for (u8 k = 0; k < 23; ++k) m.pack_tx_PDCH.pdu_up.pacch_nb.data[k] = static_cast<u8>(k + 1);
    }
    l1s19_0FifoSend(&m);
  }
  static t_pack_idle_52_local& P() { return s_l1s_Lo.pack_idle_52; }
  bool pending = false;
};

}  // namespace

namespace {
// An order of this test's spies, after the codes of the order before.
void Push(const char* pp_Name, const t_dsp_RxParam& r) {
  // Codes between ret and wret[0] were written after the previous order, so they belong to it and
  // are copied there before the new order is recorded. With no order yet they are dropped.
  t_seq_global& g = s_l1s_Gl;
  for (const t_expect_code* c = g.ret; c != g.wret[0]; ++c)
    if (!l1test::g_Orders.empty()) l1test::g_Orders.back().codes.push_back(*c);
  // Rewinding the pointers empties the buffers; without it the same codes would be attached to the
  // next order again.
  g.wret[0] = g.rret[0] = g.ret;
  g.wdebug[0] = g.rdebug[0] = g.debug;
  l1test::g_Orders.push_back({pp_Name, s_l1s_Gl.fn, r, {}, {}, {}, {}, {}});
}
}  // namespace

// The allocation check: answered by the fixture, with a procedure of its own.
void dsp13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p) {
  // Frames() watches this count. The parameters travel in t_dsp_RxParam fields of other names:
  // BitField_Tx[0] in Agc and Bsic in Freq, which is where the first test looks for them.
  ++g_Allocs;
  p->ProcId = 0x4050;
  p->QueueType = 0;
  t_dsp_RxParam r{};
  r.Tsc = p->Tsc;
  r.Agc = static_cast<s16>(p->BitField_Tx[0]);
  r.Freq = p->Bsic;
  Push("alloc", r);
}
// TransferMode travels in BurstNumber and Ttb in Start.
void dsp6_8CtrlStartFullPCCCH(t_dsp_StartPacketTransfer* p) {
  t_dsp_RxParam r{};
  r.BurstNumber = p->TransferMode;
  r.Start = static_cast<s16>(p->Ttb);
  Push("full_pccch", r);
}
// Recorded as an order of its own, so that codes written after it are not attached to the
// reception before it.
void dsp1_6CtrlInsertDummyPattern(t_dsp_DummyParam* p) {
  t_dsp_RxParam r{};
  r.Start = p->Start;
  Push("dummy", r);
}

namespace {

// Steps one multiframe without an access. It has four groups of 13 frames, each with three blocks
// of four frames and a frame without a block, so 12 blocks and 12 allocation checks are expected.
TEST_F(PackPccch, EveryBlockIsReadWithItsAllocationCheck) {
  Enter({}, {.persistence = 255});
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_PCCCH);
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  const std::vector<Order> vl_Start = Take();
  ASSERT_EQ(Named(vl_Start, "full_pccch").size(), 1u);
  EXPECT_EQ(Named(vl_Start, "full_pccch")[0].rx.BurstNumber, 2);  // transfer mode
  EXPECT_EQ(Named(vl_Start, "full_pccch")[0].rx.Start, 1);        // Ttb
  EXPECT_EQ(Sent(MP_pack_mode_PCCCH_cnf).size(), 1u);
  Frames(52);
  // One code per frame; -1 remains where nothing was received, as expected in frames 12, 25, 38
  // and 51.
  std::vector<int> vl_Codes(52, -1);
  int vl_Checks = 0;
  for (const Order& o : Take()) {
    const int f = o.fn % 52;
    if (o.name == "alloc") {
      ++vl_Checks;
      EXPECT_EQ(o.rx.Agc, 0x0B00);
      EXPECT_EQ(o.rx.Tsc, 5);
      EXPECT_EQ(o.rx.Freq, 0x2B);
      ASSERT_FALSE(o.codes.empty());
      EXPECT_EQ(o.codes[0], 179);
    }
    if ((o.name == "rx" || o.name == "rx52") && !o.codes.empty()) vl_Codes[f] = o.codes[0];
  }
  EXPECT_EQ(vl_Checks, 12);
  for (int f = 0; f < 52; ++f) {
    SCOPED_TRACE(f);
    // Position in the group of 13. The first three bursts of a block give 128 and the fourth gives
    // 181 or 182. Frame 11 ends B2, the block set by the mask 1 << 2 in Cell; frame 50 also has q
    // = 11, and the test f < 12 keeps it apart.
    const int q = f % 13;
    // The serving carrier is the BCCH carrier: 128, the last 182, B2's (own) 181.
    const int want = q == 12 ? -1 : q % 4 != 3 ? 128 : (q == 11 && f < 12) ? 181 : 182;
    EXPECT_EQ(vl_Codes[f], want);
  }
  EXPECT_TRUE(Named(l1test::g_Orders, "rach").empty());
  EXPECT_EQ(GdCount(), 0u);
}

// Runs accesses to their end. Retransmission codes 0 and 1 give two and three attempts. An attempt
// is reported even if persistence kept it off the air, so there can be more reports than bursts.
TEST_F(PackPccch, AccessAttemptsAreReportedAndRetransmissionCodeZeroEndsAtTheSecond) {
  struct Case {
    Access a;
    size_t bursts, reports;
    bool free_usf;
  };
  const Case cases[] = {
      {{.max_retrans = 0}, 2, 2, true},
      {{.max_retrans = 1}, 3, 3, true},
      {{.max_retrans = 0, .persistence = 15}, 0, 2, true},  // level 16: counted, never sent
      {{.max_retrans = 0}, 0, 0, false},                    // the USF never frees a block: nothing sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.a.max_retrans} << "/" << int{c.a.persistence} << "/" << c.free_usf);
    Fresh();
    Clean();
    g_UsfFree = c.free_usf;
    Enter({.pccch = {40, 41, 42}}, c.a);
    // 30 multiframes hold 360 blocks, ample for two or three attempts, and a long wait for the
    // case in which no block is ever free.
    Frames(52 * 30);
    const std::vector<Order> r = Named(Take(), "rach");
    const std::vector<t_l1s_Msg> a = Sent(MP_pack_aloha_52_ind);
    EXPECT_EQ(r.size(), c.bursts);
    ASSERT_EQ(a.size(), c.reports);
    // Bounded by the bursts, because at level 16 there are two reports but no burst to compare
    // them with.
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_EQ(a[k].pack_aloha_52_ind.prach_random_reference, r[k].ra.RachData);
      EXPECT_GE(r[k].ra.RachData, 0x60);
      EXPECT_LE(r[k].ra.RachData, 0x67);
      EXPECT_EQ(r[k].ra.ChannelMode, 4);
      EXPECT_EQ(r[k].ra.Bsic, 0x2B);
      // 1875 quarter bits are three timeslots, the lag of the uplink behind the downlink, with no
      // timing advance taken off.
      EXPECT_EQ(r[k].ra.Start, 1875);
      // On the PCCCH carrier of its frame.
      EXPECT_GE(r[k].ra.Freq, 40);
      EXPECT_LE(r[k].ra.Freq, 42);
    }
    for (const t_l1s_Msg& m : a)
      if (c.a.persistence == 15) {
        // 65535 marks an attempt for which nothing was sent.
        EXPECT_EQ(m.pack_aloha_52_ind.prach_random_reference, 65535);
      }
    // Without a free block the attempts are not used up, so the idle state is expected in the
    // other cases alone.
    if (c.free_usf) {
      EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
    }
    // Reception goes on after the access.
    Frames(13);
    EXPECT_FALSE(Named(Take(), "rx").empty());
    EXPECT_EQ(GdCount(), 0u);
  }
}

// The stop is taken from the mode queue between two frames. Confirmation and idle PRACH state must
// be there when l1s58_5CheckModeQueue() returns, before another frame runs.
TEST_F(PackPccch, StopPrachIsConfirmedAtOnceAndReceptionGoesOn) {
  Enter({}, {.max_retrans = 3});
  Frames(3);
  t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_stop_prach_req;
  q.pack_stop_prach_req.exec_time = {s_l1s_Gl.fn_mod42432, 0};
  // The request was written straight into the head buffer, so the queue's count has to be set by
  // hand as well.
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(Sent(MP_pack_stop_prach_cnf).size(), 1u);
  EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
  // Drops bursts that may have gone out before the stop.
  Take();
  Frames(52 * 4);
  const std::vector<Order> o = Take();
  EXPECT_TRUE(Named(o, "rach").empty());
  // Four multiframes of 12 blocks. Counting whole multiframes makes the number independent of the
  // start in frame 2.
  EXPECT_EQ(Named(o, "alloc").size(), 48u);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_PCCCH);
}

// Sends a poll through queue 9 and follows its four bursts. Access bursts go out without a timing
// advance; for normal bursts the test sets s_l1s_SingleTx.Start first, which the next test leaves
// out.
TEST_F(PackPccch, APollGoesAsAccessBurstsOrWithATimingAdvanceAsNormalBursts) {
  struct Case {
    u8 type, access_type, d0, d1;
    bool ta;
    const char* burst;
    u16 data;
  };
  const Case cases[] = {
      {1, 0, 0x5A, 0x00, false, "rach", 0x5A},
      {1, 1, 0x5A, 0xE0, false, "rach", 0x75A},  // 11 bits: the top three of the second byte
      {0, 0, 0, 0, true, "tx", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.burst);
    Fresh();
    Clean();
    Enter({}, {.persistence = 255, .type = c.access_type});
    // A timing advance of 10 bits takes 40 quarter bits off the lag: 1875 - 40 = 1835.
    if (c.ta) s_l1s_SingleTx.Start = 1875 - 4 * 10;
    // Enter() leaves frame 519, so F is 522 and the bursts run to 525, over the end of B0 and the
    // start of B1. Frames(2) stops just before F, and its orders are dropped.
    const s32 F = s_l1s_Gl.fn + 3;
    Poll(F, c.type, c.d0, c.d1);
    Frames(2);
    Take();
    Frames(6);
    const std::vector<Order> o = Take();
    const std::vector<Order> b = Named(o, c.burst);
    ASSERT_EQ(b.size(), 4u);
    for (u8 k = 0; k < 4; ++k) {
      EXPECT_EQ(b[k].fn, F + k);
      if (c.type) {
        EXPECT_EQ(b[k].ra.BurstNumber, k);
        EXPECT_EQ(b[k].ra.RachData, c.data);
        EXPECT_EQ(b[k].ra.AccessType, c.access_type);
      } else {
        EXPECT_EQ(b[k].tx.BurstNumber, k);
        EXPECT_EQ(b[k].tx.Start, 1875 - 40);
      }
    }
    if (!c.type) {
      // One encoding serves all four bursts; the values 1 and 23 check its first and last octet.
      ASSERT_EQ(Named(o, "encode").size(), 1u);
      EXPECT_EQ(Named(o, "encode")[0].data[0], 1);
      EXPECT_EQ(Named(o, "encode")[0].data[22], 23);
    }
    // No PCCCH reception in the block's frames; confirmed to MAC.
    for (const Order& r : Named(o, "rx")) EXPECT_TRUE(r.fn < F || r.fn > F + 3) << r.fn;
    const std::vector<t_l1s_Msg> cnf = Sent(MP_pack_tx_PDCH_cnf);
    ASSERT_EQ(cnf.size(), 1u);
    EXPECT_EQ(cnf[0].s_Header.v_message_id, 4);
    EXPECT_EQ(cnf[0].pack_tx_PDCH_cnf.exec_time.tdma_frame, F % L1_FN_MOD);
    EXPECT_TRUE(Sent(MP_pack_tx_PDCH_rej).empty());
    EXPECT_EQ(GdCount(), 0u);
  }
}

// No timing advance is set after Enter(). The poll is still answered, by a rejection in place of
// the confirmation, and eight frames reach well past the frame it asked for.
TEST_F(PackPccch, ANormalBurstPollWithoutTimingAdvanceIsRefusedWithCauseThree) {
  Enter({}, {.persistence = 255});
  const s32 F = s_l1s_Gl.fn + 3;
  Poll(F, 0);
  Frames(8);
  EXPECT_TRUE(Named(Take(), "tx").empty());
  const std::vector<t_l1s_Msg> rej = Sent(MP_pack_tx_PDCH_rej);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(rej[0].pack_tx_PDCH_rej.cause, 3);
  EXPECT_TRUE(Sent(MP_pack_tx_PDCH_cnf).empty());
}

// Looks in each frame for a reception whose first code is 135 to 138, the PBCCH's. The start at 52
// * 10 - 2 makes frame 51 the first one run, since the early read of B0 begins there: frames 0 to
// 3 become 51, 0, 1 and 2.
TEST_F(PackPccch, PbcchOnAnEarlierTimeslotIsReadOneFrameEarlierAndOccupiesItsPair) {
  // PBCCH on TS 2, PCCCH on TS 5, every PCCCH block in page mode 2.
  Idle({.paging_action = 2, .bs_pbcch_blks = 1, .pbcch_ts = 2, .pccch_ts = 5}, 52 * 10 - 2);
  P().PagingMode = 2;
  seq = l1s13_1PackFullPccchSeq;
  std::vector<int> vl_Pbcch;
  for (int n = 0; n < 52; ++n) {
    Run(1);
    const int f = s_l1s_Gl.fn % 52;
    const std::vector<Order> o = Take();
    bool vl_Read = false;
    for (const Order& r : Named(o, "rx"))
      if (!r.codes.empty() && r.codes[0] >= 135 && r.codes[0] <= 138) vl_Read = true;
    if (vl_Read) {
      vl_Pbcch.push_back(f);
      // Bits 4 and 5 are the pair taken by the PBCCH. Comparing the whole low byte also shows that
      // nothing else is marked in it.
      EXPECT_EQ(s_l1s_Prach.res_busy & 0xFF, 3 << 4) << f;
    }
  }
  // B0 and B6 (frames 0-3, 26-29) one frame earlier.
  EXPECT_EQ(vl_Pbcch, (std::vector<int>{51, 0, 1, 2, 25, 26, 27, 28}));
  EXPECT_EQ(GdCount(), 0u);
}

// The start at 52 * 8 - 1 makes multiframe 8 the first one run, and 8 modulo the repeat period 4
// gives TC 0. The kind is read in the first frame of B0, B3, B6 and B9.
TEST_F(PackPccch, ThePsiKindOfEachPbcchBlockOfARepeatPeriod) {
  // bs_pbcch_blks 3, PSI1 repeat period 4, two high-rate PSI, TC 0:
  // B0 and B6 PSI1, B3 high rate 0, B9 high rate 1.
  Idle({.paging_action = 2, .bs_pbcch_blks = 3, .psi = {4, 2, 3}}, 52 * 8 - 1);
  P().PagingMode = 2;
  seq = l1s13_1PackFullPccchSeq;
  struct Want {
    int f;
    u8 group, hr;
  };
  // The high-rate counter is already one ahead when it is read: 1 in B3 for instance 0, and 2 in
  // B9 for instance 1.
  for (const Want& w : {Want{0, 2, 0}, Want{13, 0, 1}, Want{26, 2, 0}, Want{39, 0, 2}}) {
    SCOPED_TRACE(w.f);
    while (s_l1s_Gl.fn % 52 != w.f) Run(1);
    EXPECT_EQ(s_l1s_Gl.dsp_rate_group, w.group);
    if (w.group == 0) {
      EXPECT_EQ(s_l1s_Gl.search_hr_cnt, w.hr);
    }
    const std::vector<Order> o = Named(Take(), "rx");
    ASSERT_FALSE(o.empty());
    // Take() returns the orders since the last look, so the newest reception is the one of the
    // frame under test.
    EXPECT_EQ(o.back().codes.at(0), 136);
  }
  EXPECT_EQ(GdCount(), 0u);
}

// With timeslot 3 the PCCCH moves to the request's timeslot, training sequence and carrier: 3, 6
// and 60. With 255 the values from Idle() stay, which are 5, 5 and carrier 40, although the
// request still names carrier 60.
TEST_F(PackPccch, TheControlAcknowledgementStartsOnItsTimeslotWithItsTimingAdvance) {
  struct Case {
    u8 timeslot, ta;
    s16 start;
  };
  for (const Case& c : {Case{3, 10, 1875 - 40}, Case{255, 255, -1}}) {
    SCOPED_TRACE(int{c.timeslot});
    Fresh();
    Clean();
    Idle({}, 52 * 10);
    t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_ctrl_ack_req;
    t_pack_mode_ctrl_ack_req& r = q.pack_mode_ctrl_ack_req;
    r.exec_time = {s_l1s_Gl.fn_mod42432, 0};
    r.gsm_time = {s_l1s_Gl.fn_mod42432, 0};
    r.tsc = 6;
    r.bsic = 0x11;
    r.pmax = 7;
    r.access_burst_type = 1;
    r.timeslot = c.timeslot;
    r.ta = c.ta;
    Fill(r.freq_alloc, {60});
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
    l1s58_5CheckModeQueue();
    EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_PCCCH);
    EXPECT_EQ(Sent(MP_pack_mode_ctrl_ack_cnf).size(), 1u);
    // 255 stands for no timing advance and gives -1; a value of 10 gives 1835.
    EXPECT_EQ(s_l1s_SingleTx.Start, c.start);
    EXPECT_EQ(s_l1s_SingleTx.Tsc, 6);
    EXPECT_EQ(s_l1s_Prach.PRACH_state, L1S_PRACH_IDLE);
    EXPECT_EQ(s_l1s_PrachRa.AccessType, 1);
    EXPECT_EQ(s_l1s_PrachRa.Bsic, 0x11);
    EXPECT_EQ(P().pccch_ts, c.timeslot == 255 ? 5 : c.timeslot);
    EXPECT_EQ(P().pccch_tsc, c.timeslot == 255 ? 5 : 6);
    seq = l1s13_1PackFullPccchSeq;
    Frames(13);
    const std::vector<Order> rx = Named(Take(), "rx");
    ASSERT_FALSE(rx.empty());
    EXPECT_EQ(rx.back().rx.Freq, c.timeslot == 255 ? 40 : 60);
    EXPECT_TRUE(Named(l1test::g_Orders, "rach").empty());
    EXPECT_EQ(GdCount(), 0u);
  }
}

// Requests first go through the mode queue; then the init is called directly to see it refuse a
// wrong mode and a bad parameter.
TEST_F(PackPccch, TheModeQueueTakesTheRequestsOnlyFromPacketIdle52) {
  Idle({}, 52 * 10);
  // Persistence updates through the table (15 stands for never).
  t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
  for (u8 v : {u8{3}, u8{15}}) {
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_update_PCCCH_req;
    q.pack_update_PCCCH_req = {{s_l1s_Gl.fn_mod42432, 0}, v};
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
    l1s58_5CheckModeQueue();
    EXPECT_EQ(s_l1s_Prach.persistence_level, v == 15 ? 16 : v);
  }
  EXPECT_EQ(Sent(MP_pack_update_PCCCH_cnf).size(), 2u);
  // The access request starts in its frame from mode 25 ...
  PccchReq({});
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_PCCCH);
  EXPECT_EQ(Sent(MP_pack_mode_PCCCH_cnf).size(), 1u);
  // ... and from nowhere else; bad PRACH parameters are refused.
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
  l1s13_0PackFullPccchInit();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130D0000));
  // Clears the first report, so that the next check cannot be met by it.
  din3_GdClearReports();
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  // The accepted request is still in the head buffer. One field is spoilt and the others stay as
  // they were, so the refusal comes from this field.
  s_l1s_Fifo[L1S_Q_MODE].buf->pack_mode_PCCCH_req.prach_param.s = 10;
  l1s13_0PackFullPccchInit();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130D2300));
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52);
  // Still the one confirmation of the accepted request: neither refusal added another.
  EXPECT_EQ(Sent(MP_pack_mode_PCCCH_cnf).size(), 1u);
}

// ---- Page mode and neighbours of mode 31 ------------------------------------------------

TEST_F(PackPccch, PageModeChangesAreReportedToAndFromReorganisation) {
  // A row holds the mode before, the code received, the mode after and the mode reported. Code 3
  // keeps the current mode. A message goes out where the step enters or leaves mode 2, so 0 to 1
  // is silent while 2 to 1 reports 1.
  struct Case {
    u8 before, page_mode, after;
    int reported;  // -1: none
  };
  const Case cases[] = {
      {0, 0, 0, -1}, {2, 0, 0, 0}, {0, 1, 1, -1}, {2, 1, 1, 1},
      {0, 2, 2, 2},  {2, 2, 2, -1}, {1, 3, 1, -1}, {2, 3, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.before} << " -> " << int{c.page_mode});
    got.clear();
    P().PagingMode = c.before;
    l1s10_Result().rxnbdecode.Data[0] = 0x40;  // control block, one-octet header
    // The page mode sits in the lowest two bits, which 0xA4 leaves clear.
    l1s10_Result().rxnbdecode.Data[1] = static_cast<u8>(0xA4 | c.page_mode);
    l1s13_7SetNewPageMode();
    EXPECT_EQ(P().PagingMode, c.after);
    const std::vector<t_l1s_Msg> m = Sent(MP_paging_mode_ind);
    if (c.reported < 0) {
      EXPECT_TRUE(m.empty());
    } else {
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0].paging_mode_ind.mode, c.reported);
    }
  }
}

TEST_F(PackPccch, PacketIdleWithEveryBlockReadRunsTheReorganisationSequence) {
  // paging_action 2: modes 29 and 30 lead to 31, which reads every block.
  Idle({.paging_action = 2}, 52 * 10);
  // Starts in the request mode with no sequence fixed by the test, so the mode itself must lead to
  // 31 within two frames and be confirmed once.
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52_REORG_REQ;
  seq = nullptr;
  Run(2);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52_REORG);
  EXPECT_EQ(Sent(MP_pack_mode_idle_52_cnf).size(), 1u);
  Take();
  Run(52);
  const std::vector<Order> o = Take();
  EXPECT_EQ(Named(o, "rx").size() + Named(o, "rx52").size(), 48u - 4u);  // B0 is the PBCCH's
  EXPECT_TRUE(Named(o, "alloc").empty());
  EXPECT_EQ(GdCount(), 0u);
}

// Runs an SCH read, an FCCH search in two page modes and an unknown action on the same state.
// PBCCH and PCCCH are on different timeslots, 3 and 5, which decides the FCCH part.
TEST_F(PackPccch, NeighbourActionsOfTheIdleFrames) {
  Idle({.paging_action = 2, .pbcch_ts = 3}, 52 * 10 + 8);
  seq = l1s13_1PackFullPccchSeq;
  // An SCH request due in frame 12 starts there and marks its window.
  t_req n{};
  n.rx_SCH_req.agc_arfcn = {70, -90};
  n.rx_SCH_req.repetitions = 1;
  n.rx_SCH_req.exec_time.qb = 2000;
  Neighbour(MP_rx_SCH_req, static_cast<u16>(52 * 10 + 12), n);
  l1s8_6CheckNcellQueue();
  Take();
  Run(4);  // frames 9 to 12
  const std::vector<Order> s = Named(Take(), "sch");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].fn % 52, 12);
  EXPECT_EQ(P().NeighAction, 254);
  EXPECT_NE(s_l1s_Prach.res_busy & (15u << 2), 0u);

  // FCCH: refused with the PBCCH on another timeslot in page mode 2,
  // else started in the frame before the idle frame and stopped in it.
  for (u8 vl_PageMode : {u8{2}, u8{0}}) {
    SCOPED_TRACE(int{vl_PageMode});
    got.clear();
    // Removes the mark of the SCH read above by hand, so that it does not stand in the way of the
    // search.
    s_l1s_Gl.ncell_SCH_active = 0;
    P().PagingMode = vl_PageMode;
    // 0x7FFF parks a slot; the neighbour slot must show the same value at the end of each pass.
    P().Sleep[L1S_SLOT_BCCH] = 0x7FFF;
    t_req f{};
    f.rx_FCH_req.agc_arfcn = {71, -90};
    f.rx_FCH_req.repetitions = 12;
    // Frame 11 of the next 26-frame group. From 532 this is (20 + 1) * 26 + 11 = 557.
    const u16 vl_Frame = static_cast<u16>((s_l1s_Gl.fn / 26 + 1) * 26 + 11);
    Neighbour(MP_rx_FCH_req, vl_Frame % L1_FN_MOD, f);
    l1s8_6CheckNcellQueue();
    Take();
    // The frame must run before the condition is tested, because the counter already stands at 12
    // modulo 26 here.
    do Run(1);
    while (s_l1s_Gl.fn % 26 != 12);
    const std::vector<Order> o = Take();
    if (vl_PageMode == 2) {
      EXPECT_TRUE(Named(o, "fch_start").empty());
      EXPECT_EQ(Sent(MP_error_ind).size(), 1u);
    } else {
      ASSERT_EQ(Named(o, "fch_start").size(), 1u);
      EXPECT_EQ(Named(o, "fch_start")[0].fn % 26, 11);
      ASSERT_EQ(Named(o, "fch_stop").size(), 1u);
      EXPECT_EQ(Named(o, "fch_stop")[0].fn % 26, 12);
      EXPECT_EQ(s_l1s_Gl.FCH_search_active, 0);
    }
    EXPECT_EQ(P().Sleep[L1S_SLOT_NEIGH], 0x7FFF);
  }

  // An action no request sets.
  P().NeighAction = 77;
  P().Sleep[L1S_SLOT_NEIGH] = 0;
  l1s13_29NeighbourCellAction();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130D1D00));
}

// Each part puts a request, an action number and a sleep of 1 into the high-priority slot and lets
// the sequencer work it off among the PCCCH blocks.
TEST_F(PackPccch, AHighPriorityNeighbourBlockAndCampaignInMode31) {
  Idle({.paging_action = 2}, 52 * 10);
  seq = l1s13_1PackFullPccchSeq;
  // The BCCH block: three frames of wait, four bursts, then its end.
  t_req& r = a_l1s_BufPreemptiveNcell;
  r = {};
  r.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_BCCH_req;
  r.pack_rx_BCCH_req.agc_arfcn = {80, -95};
  r.pack_rx_BCCH_req.tsc = 2;
  r.pack_rx_BCCH_req.exec_time.qb = 2500;
  // Refers to the global buffer itself, so the campaign below can overwrite r without setting the
  // pointer again.
  s_l1s_Gl.high_prio_ncell_msg = &r;
  P().HighNeighAction = 0x40;
  P().Sleep[L1S_SLOT52_HIGH_NEIGH] = 1;
  Take();
  Run(8);
  std::vector<Order> b;
  // Codes 122 and 124 pick this block's bursts out of the PCCCH receptions; 124 marks the last
  // burst.
  for (const Order& o : Take())
    if (o.name == "rx" && !o.codes.empty() && (o.codes[0] == 122 || o.codes[0] == 124)) b.push_back(o);
  ASSERT_EQ(b.size(), 4u);
  for (u8 k = 0; k < 4; ++k) {
    EXPECT_EQ(b[k].rx.BurstNumber, k);
    EXPECT_EQ(b[k].rx.Freq, 80);
    EXPECT_EQ(b[k].rx.Start, 2500);
    EXPECT_EQ(b[k].codes[0], k == 3 ? 124 : 122);
    EXPECT_EQ(b[k].fn, b[0].fn + k);
  }
  EXPECT_EQ(P().Sleep[L1S_SLOT52_HIGH_NEIGH], 0x7FFF);
  EXPECT_EQ(s_l1s_Gl.ncell_BCCH_active, 0);

  // A campaign of nine carriers: 4, 4 and the last one with its closing code.
  r = {};
  r.s_Header.s_FsmHeader.v_OperationType = MP_pack_power_req;
  r.pack_power_req.NbFreq = 9;
  for (u8 k = 0; k < 9; ++k) r.pack_power_req.agc_arfcn[k] = {static_cast<u16>(100 + k), -80};
  P().HighNeighAction = 57;
  P().Sleep[L1S_SLOT52_HIGH_NEIGH] = 1;
  Run(20);
  const std::vector<Order> m = Named(Take(), "power");
  std::vector<Order> c;
  // Keeps carriers 100 to 108 and leaves out power measurements on others.
  for (const Order& o : m)
    if (o.rx.Freq >= 100 && o.rx.Freq < 109) c.push_back(o);
  ASSERT_EQ(c.size(), 9u);
  for (u8 k = 0; k < 9; ++k) {
    EXPECT_EQ(c[k].rx.Freq, 100 + k);
    // Four measurements go into a frame, 708 quarter bits apart: 1350, 2058, 2766 and 3474. The
    // ninth, k = 8, starts at 1350 again.
    EXPECT_EQ(c[k].rx.Start, 1350 + 708 * (k % 4));
    EXPECT_EQ(c[k].codes.at(0), k == 8 ? 149 : 148);
  }
  EXPECT_EQ(P().NbMeasuresLeft, 0);
  EXPECT_EQ(GdCount(), 0u);
}

}  // namespace
