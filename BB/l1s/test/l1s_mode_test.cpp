// Mode queue: when a mode order executes, what must end before it, its
// execution and confirmation; BA updates; the neighbour queue; the mode
// stack; the dedicated init.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1s16psi.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

using l1test::Calls;
using l1test::Has;

// The fixture drives one mode order at a time. Post writes it into the mode FIFO, a test then runs
// the whole control loop or l1s58_5CheckModeQueue alone, Waiting tells whether the order is still
// held, and Sent gives the messages that came out. Layer 1's state is global, so the tests set the
// mode they start from.
class Mode : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A});
    At(1000);
  }
  // An order waiting in the mode FIFO.
  static t_req& Post(t_OperationType op, u16 frame = 0) {
    // Post reuses the same buffer, so a second call overwrites the first order. Callers fill in
    // the order's own fields through the reference, after Post and before the queue is checked.
    t_req& r = *s_l1s_Fifo[L1S_Q_MODE].buf;
    r = {};
    r.s_Header.s_FsmHeader.v_OperationType = op;
    r.def.exec_time.tdma_frame = frame;
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
    return r;
  }
  static bool Waiting() { return s_l1s_Gl.queue_idx[L1S_Q_MODE] != 0; }
  // Gives the operations in the order they were sent and empties got, so the next call sees just
  // what came after.
  std::vector<t_OperationType> Sent() {
    std::vector<t_OperationType> v;
    for (const l1test::Received& r : got) v.push_back(r.op);
    got.clear();
    return v;
  }
  // Registers a result code as pending in DSP queue q. The codes of queue q start at ret[q *
  // L1S_RING], which is where the tests look for them afterwards.
  static void Expect(u8 q, int code) {
    t_dsp_RxParam p{};
    p.QueueType = q;
    l1s56_17L1sExpect(code, &p);
  }
};

// A traffic channel is left in steps, one pass of the control loop for each, and the order stays
// in the FIFO until the last. Without a test loop the first pass reaches TCH_STOPPED and the
// second runs the idle init. With a loop running, TCH_STOP comes first, so the order is taken on
// the third pass.
TEST_F(Mode, LeavingATchPassesTheStopModesBeforeTheIdleInit) {
  s_l1s_Gl.mode = L1S_MODE_TCH_F;
  Expect(2, 30);
  Post(MP_mode_idle_req);
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_STOPPED);  // 15, and its stop order in the same frame
  // The result still pending at the stop keeps its place in the ring, but its code is moved up by
  // 183, from 30 to 213.
  EXPECT_EQ(s_l1s_Gl.ret[2 * L1S_RING], 30 + 183);
  EXPECT_TRUE(Has(Calls(), "dsp6_1CtrlStopTch"));
  EXPECT_TRUE(Waiting());
  EXPECT_TRUE(Sent().empty());
  l1s58_8ControlLoop();
  EXPECT_FALSE(Waiting());
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_IDLE);
  // The idle init restarts tracking, which asks for a temperature at once.
  EXPECT_EQ(Sent(), (std::vector<t_OperationType>{MP_temp_meas_req, MP_mode_idle_cnf}));

  // With a test loop the loop ends first.
  s_l1s_Gl.mode = L1S_MODE_TCH_H;
  s_l1s_Gl.TestMode = 2;
  Post(MP_mode_null_req);
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_STOP);
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_STOPPED);
  EXPECT_TRUE(Waiting());
  l1s58_8ControlLoop();
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_mode_null_cnf});
}

// In idle mode the order is held until the frame counter reaches its frame. In a transfer it is
// due one frame earlier, and what happens then is the end of the transfer, not yet the traffic
// channel.
TEST_F(Mode, ATchOrderExecutesAtItsFrameOrOneEarlierInATransfer) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  s_l1s_Lo.idle.AwakeCounter = 0;
  Post(MP_mode_TCH_req, 1002).mode_TCH_req.config_action = 3;
  At(1001);
  l1s58_5CheckModeQueue();
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(s_l1s_Lo.idle.AwakeCounter, 3);
  At(1002);
  l1s58_5CheckModeQueue();
  EXPECT_FALSE(Waiting());
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_REQ);
  EXPECT_EQ(v_l1s_load_amr_config, 1);
  EXPECT_TRUE(Has(Calls(), "dsp7_8CtrlCipherInit"));  // the channel's init ran

  s_l1s_Gl.mode = L1S_MODE_TRANSFER;
  Post(MP_mode_TCH_req, 0).mode_TCH_req.config_action = 3;
  // The multiple of L1_FN_MOD puts the order's frame 0 just after the wrap. Here the counter is at
  // 42430, two frames short, and nothing may happen yet.
  At(L1_FN_MOD * 3 - 2);
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER);
  At(L1_FN_MOD * 3 - 1);  // frame 0 - 1
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER_STOP);  // the transfer ends first
  EXPECT_TRUE(Waiting());
}

// What counts is the distance from the current frame to the order's, taken modulo 42432: one frame
// ahead is due, and two frames ahead is due when a test loop has to be ended as well.
TEST_F(Mode, WithATestLoopPacketOrdersLeaveATchUpToTwoFramesEarly) {
  struct Case {
    u16 frame;
    u16 fn;
    u8 loop;
    bool due;
  };
  // Frame 0 seen from 42430 is 2 frames ahead and due with a loop; frame 1 seen from 42430 is 3
  // ahead and is not. A plain subtraction would give a negative distance for both and could not
  // tell them apart from a late order.
  const Case cases[] = {{100, 97, 1, false}, {100, 98, 1, true},  {100, 99, 0, true},  {100, 98, 0, false},
                        {0, 42430, 1, true}, {1, 42431, 1, true}, {1, 42430, 1, false}, {0, 42431, 0, true}};
  for (const Case& c : cases) {
    s_l1s_Gl.mode = L1S_MODE_TCH_F;
    s_l1s_Gl.TestMode = c.loop;
    Post(MP_pack_mode_transfer_req, c.frame);
    At(c.fn);
    l1s58_5CheckModeQueue();
    EXPECT_EQ(s_l1s_Gl.mode != L1S_MODE_TCH_F, c.due) << c.frame << " " << c.fn << " " << int{c.loop};
  }
}

// While ncell_SCH_active is set, a CCCH order that has come due is held for a frame. The time it
// carries must move on with it, or it would no longer match the frame the order runs in.
TEST_F(Mode, TheNeighbourGuardPostponesACcchOrderWithItsTime) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  for (s16& vl_Sleep : s_l1s_Lo.idle.Sleep) vl_Sleep = L1S_NOTHING_PLANNED;  // nothing planned across the wrap
  t_req& r = Post(MP_mode_CCCH_req);
  // This is the last frame of the hyperframe: 63 * 42432 + 42431 = 2715647. One frame more must
  // wrap both parts, fn_mod42432 and fn_div42432, to 0.
  r.mode_CCCH_req.gsm_time = {42431, 63};
  At(L1_HYPERFRAME - 2);
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Lo.idle.AwakeCounter, 3);
  At(L1_HYPERFRAME - 1);
  s_l1s_Gl.ncell_SCH_active = 1;
  l1s58_5CheckModeQueue();
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(r.mode_CCCH_req.gsm_time.fn_mod42432, 0);
  EXPECT_EQ(r.mode_CCCH_req.gsm_time.fn_div42432, 0);
  l1s56_0NewFrame();
  s_l1s_Gl.ncell_SCH_active = 0;
  l1s58_5CheckModeQueue();
  EXPECT_FALSE(Waiting());
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_FULL_CCCH);
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_mode_CCCH_cnf});
}

TEST_F(Mode, OrdersOutsideTheirModesAreReported) {
  struct Case {
    u8 mode;
    t_OperationType op;
    u16 value;  // test_mode or config_action
    u32 blocking, nonblocking;
    t_OperationType cnf;
  };
  // A non-blocking report does not by itself prevent the confirmation: MP_test_req in SDCCH raises
  // 0x133A0507 and is still confirmed, while in TCH_F_HO it raises 0x133A0508 as well and gets no
  // answer.
  const Case cases[] = {
      {L1S_MODE_FULL_CCCH, MP_HO_end_req, 0, 0x133A0501, 0, 0},
      {L1S_MODE_SDCCH, MP_chan_mode_req, 0, 0x133A0502, 0, 0},
      {5, MP_freq_redef_req, 0, 0x133A0503, 0, 0},
      {L1S_MODE_IDLE, MP_ciphering_req, 0, 0x133A0504, 0, 0},
      {L1S_MODE_NULL, MP_mod_sysinfo_req, 0, 0x133A0505, 0, 0},
      {L1S_MODE_IDLE, MP_test_req, 1, 0x133A0506, 0, 0},
      {L1S_MODE_SDCCH, MP_test_req, 1, 0, 0x133A0507, MP_test_cnf},
      {L1S_MODE_TCH_F_HO, MP_test_req, 1, 0x133A0508, 0x133A0507, 0},
      {L1S_MODE_TCH_F, MP_test_req, 7, 0x133A0508, 0, 0},
      {L1S_MODE_TCH_F, MP_test_req, 6, 0, 0, MP_test_cnf},
      {L1S_MODE_TCH_H, MP_test_req, 10, 0x133A0508, 0, 0},
      {L1S_MODE_TCH_H_LOOP_WAIT, MP_test_req, 9, 0, 0, MP_test_cnf},  // half rate, as in mode 19
      {L1S_MODE_IDLE, MP_mode_TCH_req, 4, 0x133A0508, 0, 0},
      {L1S_MODE_IDLE, MP_rx_FCH_req, 0, 0x133A0500, 0, 0},
      // Transfer orders outside a transfer.
      {L1S_MODE_PACK_IDLE_52, MP_pack_start_repeat_alloc_req, 0, 0x13081005, 0, 0},
      {L1S_MODE_PACK_IDLE_52, MP_pack_stop_repeat_alloc_req, 0, 0x13081006, 0, 0},
      {L1S_MODE_PACK_CCCH, MP_pack_PDCH_release_req, 0, 0x13081007, 0, 0},
      {L1S_MODE_TRANSFER_STOP, MP_pack_update_transfer_req, 0, 0x13081009, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << std::hex << c.op << " " << c.value);
    din3_GdClearReports();
    s_l1s_Gl.mode = c.mode;
    // Without this, a test mode accepted in one row would still be set in the next.
    s_l1s_Gl.TestMode = 0;
    t_req& r = Post(c.op, s_l1s_Gl.fn_mod42432);
    if (c.op == MP_test_req) r.test_req.test_mode = c.value;
    if (c.op == MP_mode_TCH_req) r.mode_TCH_req.config_action = static_cast<u8>(c.value);
    r.chan_mode_req.ma.length = 1;
    l1s58_5CheckModeQueue();
    // Even a refused order leaves the queue, or it would hold up the orders behind it.
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(GdCount(), (c.blocking ? 1u : 0u) + (c.nonblocking ? 1u : 0u));
    if (c.blocking) {
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, c.blocking));
    }
    if (c.nonblocking) {
      EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, c.nonblocking));
    }
    EXPECT_EQ(Sent(), c.cnf ? std::vector<t_OperationType>{c.cnf} : std::vector<t_OperationType>{});
    if (c.mode == L1S_MODE_TCH_H_LOOP_WAIT) {
      EXPECT_EQ(s_l1s_Gl.TestMode, 9);  // the half-rate loop is started
    }
  }
}

// Layer 1's asynchronous part waits for the confirmation of every mode
// order: an update of timing advance and power left unanswered held all
// later orders (a transfer during an uplink TBF was never confirmed).
TEST_F(Mode, TimingAdvanceAndPowerUpdatesAreTakenInTransferAndAlwaysConfirmed) {
  struct Case {
    u8 mode;
    u8 flags;  // bit 1 timing advance, bit 0 power
    u8 ta, alpha;
  };
  const Case cases[] = {
      {L1S_MODE_TRANSFER, 3, 12, 10},  // alpha limited to 10
      {L1S_MODE_TRANSFER, 2, 12, 4},
      {L1S_MODE_TRANSFER, 1, 7, 10},
      {L1S_MODE_PACK_IDLE_52, 3, 7, 4},  // nothing to update, still confirmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " flags " << int{c.flags});
    din3_GdClearReports();
    s_l1s_Gl.mode = c.mode;
    t_tran_local& t = s_l1s_Lo.tran;
    t.packet_ta = {7, 255, 255, 255, 255};
    t.current_ta = 7;
    t.alpha = 4;
    t.gamma = {};
    t.pdtch_freq_band = 2;  // GSM 900
    t_req& r = Post(MP_pack_update_TA_Tx_req, s_l1s_Gl.fn_mod42432);
    t_pack_update_TA_Tx_req& u = r.pack_update_TA_Tx_req;
    u.packet_ta = {12, 255, 255, 255, 255};
    u.global_power_control_param.alpha = 14;
    for (u8 i = 0; i < 8; ++i) u.gamma.gamma_ts[i] = static_cast<u8>(i + 3);
    u.pmax = 33;
    u.ta_tx_update = c.flags;
    l1s58_5CheckModeQueue();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(GdCount(), 0u);
    EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_pack_update_TA_Tx_cnf});
    EXPECT_EQ(t.current_ta, c.ta);
    EXPECT_EQ(t.alpha, c.alpha);
    // Gamma is taken with the power bit, as alpha is. An expected alpha of 10 marks the rows with
    // that bit taken, and slot 7 then holds 7 + 3 = 10; otherwise it keeps the 0 set above.
    EXPECT_EQ(t.gamma.gamma_ts[7], c.alpha == 10 ? 10 : 0);
  }
}

// In transfer: the fixed allocation's repetition asked and stopped, the
// PBCCH organisation and list taken; each confirmed. A PBCCH block count
// above 3 is refused.
TEST_F(Mode, TransferOrdersAreTakenAndConfirmed) {
  s_l1s_Gl.mode = L1S_MODE_TRANSFER;
  t_tran_local& t = s_l1s_Lo.tran;
  t.packet_ta = {7, 255, 255, 255, 255};
  t_pack_start_repeat_alloc_req& a = Post(MP_pack_start_repeat_alloc_req).pack_start_repeat_alloc_req;
  a.packet_ta = {20, 255, 255, 255, 255};
  a.alpha = 13;
  a.gamma.gamma_ts[2] = 9;
  a.ts_override = 0x10;
  // This is the frame where the repetition starts, not where the order runs: the order itself is
  // taken at once, at frame 1000, and the start is stored for later.
  a.fn_modulo42432 = 4321;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_pack_start_repeat_alloc_cnf});
  EXPECT_EQ(t.current_ta, 20);
  EXPECT_EQ(t.alpha, 10);
  EXPECT_EQ(t.gamma.gamma_ts[2], 9);
  EXPECT_EQ(t.fixed_alloc_var.rep_flag, 1);
  EXPECT_EQ(t.fixed_alloc_var.rep_start_flag, 0);  // starts at its frame, not now
  EXPECT_EQ(t.fixed_alloc_var.pre_ts_override, 0x10);
  EXPECT_EQ(t.fixed_alloc_var.fn_rep_start, 4321);

  Post(MP_pack_stop_repeat_alloc_req).pack_stop_repeat_alloc_req.fn_modulo42432 = 5000;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_pack_stop_repeat_alloc_cnf});
  EXPECT_EQ(t.fixed_alloc_var.rep_flag, 0);
  EXPECT_EQ(t.fixed_alloc_var.fn_rep_stop, 5000);

  for (u8 blks : {2, 4}) {
    SCOPED_TRACE(int{blks});
    din3_GdClearReports();
    t_pack_update_transfer_req& u = Post(MP_pack_update_transfer_req, s_l1s_Gl.fn_mod42432).pack_update_transfer_req;
    u.pccch_org.bs_pbcch_blks = blks;
    u.psi_param = {4, 1, 2};
    u.pbcch_ts = 2;
    u.pbcch_tsc = 6;
    u.pbcch_freq_alloc.maio = 1;
    u.pbcch_freq_alloc.hsn = 5;
    u.pbcch_freq_alloc.freq_band = 2;
    u.pbcch_freq_alloc.nb_freq = 1;
    u.pbcch_freq_alloc.arfcn[0] = 77;
    l1s58_5CheckModeQueue();
    EXPECT_FALSE(Waiting());
    if (blks == 4) {
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13081008));
      EXPECT_TRUE(Sent().empty());
      continue;
    }
    EXPECT_EQ(GdCount(), 0u);
    EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_pack_update_transfer_cnf});
    EXPECT_EQ(s_l1s_Psi.a_avail_pbcch_blks[2], 26);
    EXPECT_EQ(s_l1s_Psi.avail_hr_pbcch_in_per, 3);  // psi_count_hr + 2
    // Three blocks in each of the 4 multiframes of the repeat period make 12 places; the 3 counted
    // in the line above are taken from them, which leaves 9.
    EXPECT_EQ(s_l1s_Psi.avail_lr_pbcch_in_per, 3 * 4 - 3);
    EXPECT_EQ(s_l1s_Gl.pbcch_ts, 2);
    EXPECT_EQ(s_l1s_Gl.pbcch_tsc, 6);
    EXPECT_EQ(s_l1s_Gl.pbcch_hsn, 5);
    ASSERT_NE(s_l1s_Gl.ma_list[32], nullptr);
    EXPECT_EQ(s_l1s_Gl.ma_list[32]->arfcn[0], 77);
  }
  // The list outlives the order that created it. The test gives it back and clears the slot, since
  // ma_list is global and would otherwise keep a dangling pointer.
  RtkReleaseMemory(s_l1s_Gl.ma_list[32]);
  s_l1s_Gl.ma_list[32] = nullptr;
}

TEST_F(Mode, DedicatedOrdersSetTheChannel) {
  s_l1s_Gl.mode = L1S_MODE_TCH_F;
  s_l1s_Gl.chan_desc = {1, 2, 2, 0, 0, 5};
  t_req& h = Post(MP_HO_end_req);
  h.HO_end_req.ta = 9;
  s_l1s_Lo.ded.txpwr_ordered = 12;
  // The mode after the handover follows the channel type in chan_desc: with type 2 the channel
  // goes from TCH_F to TCH_H.
  s_l1s_Gl.chan_desc.channel_type = 2;
  // Reading the calls empties the record, so the exact list below covers just the handover end.
  Calls();
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_H);
  EXPECT_EQ(s_l1s_Lo.ded.ta_qb, 36);
  EXPECT_EQ(s_l1s_SetPwr.PwrInd[0], 12);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dsp7_2CtrlSetTxPower", "dsp7_1CtrlUseDtx"}));
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_HO_end_cnf});

  t_req& c = Post(MP_ciphering_req);
  c.ciphering_req.ciphering = {1, {0x0102, 0x0304, 0x0506, 0x0708}};
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_CipherInit.CipheringFlag, 1);
  EXPECT_EQ(s_l1s_CipherInit.CipherKey[3], 0x0708);
  EXPECT_EQ(s_l1s_CipherInit.T3, s_l1s_Gl.t3);
  EXPECT_EQ(s_l1s_Gl.ciphering.ciphermode, 1);
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_ciphering_cnf});

  t_req& m = Post(MP_mod_sysinfo_req);
  m.mod_sysinfo_req = {20, 1, 1};
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Lo.ded.rlc_act, 20);
  EXPECT_EQ(s_l1s_Gl.chan_desc.dtx, 1);
  // No calls were read since the handover end, so this list holds the ciphering order's call
  // followed by that of the system information order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dsp7_8CtrlCipherInit", "dsp7_1CtrlUseDtx"}));

  t_req& cm = Post(MP_chan_mode_req);
  cm.chan_mode_req.chan_desc = s_l1s_Gl.chan_desc;
  cm.chan_mode_req.chan_desc.mode = 5;
  cm.chan_mode_req.ma.length = 1;
  cm.chan_mode_req.ma.ma[0] = 700;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_InitTch.TchType, 8);
  EXPECT_EQ(s_l1s_InitTch.TchMode, 1);
  EXPECT_EQ(s_l1s_Gl.calc_freq(), 700);
  EXPECT_EQ(Sent(), (std::vector<t_OperationType>{MP_mod_sysinfo_cnf, MP_chan_mode_cnf}));
}

// Both ways of setting the timing advance must apply the same limit: 63 * 4 = 252 fits the byte,
// while 64 * 4 = 256 would already overflow it.
TEST_F(Mode, TheDedicatedInitAndTheHandoverEndLimitTheTimingAdvance) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  t_mode_SDCCH_req& s = Post(MP_mode_SDCCH_req, s_l1s_Gl.fn_mod42432).mode_SDCCH_req;
  s.chan_desc = {4, 1, 0, 0, 0, 6};
  s.ta_power = {70, 25};  // beyond 63: 280 quarter bits would not fit the byte
  s.ma.length = 1;
  s.ma.ma[0] = 62;
  s.c0_arfcn = 62;
  s.agc = 4095;
  s.rlc = 32;
  s.FreqBand = 2;
  l1s58_5CheckModeQueue();
  const t_ded_local& d = s_l1s_Lo.ded;
  EXPECT_EQ(d.ta_ordered, 70);
  EXPECT_EQ(d.ta_act, 63);
  EXPECT_EQ(d.ta_qb, 252);
  s_l1s_Gl.mode = L1S_MODE_TCH_F;
  s_l1s_Gl.chan_desc = {1, 2, 2, 0, 0, 5};
  Post(MP_HO_end_req).HO_end_req.ta = 200;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(d.ta_act, 63);
  EXPECT_EQ(d.ta_qb, 252);
}

TEST_F(Mode, TheDedicatedInitTakesTheOrdersChannelAndTime) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  // The order carries 4095 for its gain, and the channel then starts from this one, which is how
  // cn_agc comes to be -100.
  s_l1s_Gl.c0_agc = -100;
  s_l1s_Gl.FCH_search_active = 1;
  t_req& r = Post(MP_mode_SDCCH_req, s_l1s_Gl.fn_mod42432);
  t_mode_SDCCH_req& s = r.mode_SDCCH_req;
  s.exec_time.qb = 77;
  // gsm_time holds the remainder and the quotient by 42432, so the frame number becomes 3 * 42432
  // + 5000 = 132296 and T3 becomes 2.
  s.gsm_time = {5000, 3};
  s.chan_desc = {4, 1, 0, 0, 0, 6};
  s.ta_power = {20, 25};
  s.ma.length = 1;
  s.ma.ma[0] = 62;
  s.c0_arfcn = 62;
  s.agc = 4095;
  s.rlc = 32;
  s.FreqBand = 2;
  l1s58_5CheckModeQueue();
  const t_ded_local& d = s_l1s_Lo.ded;
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_SDCCH_REQ);
  EXPECT_EQ(d.rlc_act, 32);
  EXPECT_EQ(d.ta_qb, 80);
  EXPECT_EQ(d.txpwr_act, 19);  // limited to the band
  EXPECT_EQ(s_l1s_Ftm.TxPower_DBG, 19);
  EXPECT_EQ(d.change_sync, 77);
  EXPECT_EQ(s_l1s_Gl.fn, 3 * 42432 + 5000);
  EXPECT_EQ(s_l1s_Gl.t3, (3 * 42432 + 5000) % 51);
  EXPECT_EQ(s_l1s_Gl.cn_agc, -100);
  EXPECT_EQ(s_l1s_Out.Tsc, 6);
  EXPECT_EQ(s_l1s_Gl.FCH_search_active, 0);
  EXPECT_EQ(s_l1s_Gl.calc_freq(), 62);
  const std::vector<std::string> c = Calls();
  EXPECT_TRUE(Has(c, "dsp7_8CtrlCipherInit") && Has(c, "dsp2_0CtrlStopSearchFch"));

  // The same cell (rlc 255) keeps the link values.
  t_req& r2 = Post(MP_mode_TCH_req, s_l1s_Gl.fn_mod42432);
  // Clearing the order also clears the frame written by Post, so it is set again below; otherwise
  // the order would be dated to frame 0.
  r2.mode_TCH_req = {};
  r2.mode_TCH_req.exec_time.tdma_frame = s_l1s_Gl.fn_mod42432;
  r2.mode_TCH_req.gsm_time = {5000, 3};
  r2.mode_TCH_req.rlc = 255;
  r2.mode_TCH_req.chan_desc = {1, 1, 1, 0, 0, 6};
  r2.mode_TCH_req.ma.length = 1;
  r2.mode_TCH_req.config_action = 0;
  r2.mode_TCH_req.amr_config[1] = 0x55;
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_REQ);
  EXPECT_EQ(d.rlc_act, 32);
  EXPECT_EQ(d.txpwr_act, 19);
  EXPECT_EQ(d.tch_transition_mode, 8);  // channel modes 0 and 1
  EXPECT_EQ(a_l1s_amr_config[1], 0x55);
}

// Results asked for under the old list would be credited to the wrong carriers of the new one, so
// their pending codes are replaced in the ring: by 271 in idle mode, by the code plus 183 in a
// dedicated mode. Codes of other measurements stay.
TEST_F(Mode, ANewBaListReplacesTheOldListsPendingResults) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  s_l1s_Gl.c0_arfcn = 30;
  s_l1s_Gl.c0_agc = -60;
  // 202 and 205 are 19 and 22 moved up by 183, so a code that was already set aside is replaced
  // too; 23 must stay.
  for (int code : {19, 22, 202, 205, 23}) Expect(0, code);
  t_new_ba_req list{};
  for (u16& f : list.ba) f = 0xFFFF;
  list.ba[0] = 10;
  list.ba[3] = 30;
  list.ba[7] = 70;
  // The length counts valid entries. The second one is at index 3, so ba_indexMax becomes 4 and
  // the entry at index 7 stays outside the scan.
  list.ba_len = 2;
  t_new_ba_req none{};
  for (u16& f : none.ba) f = 0xFFFF;
  Post(MP_new_BA_req).new_ba_req = list;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(std::vector<u16>(s_l1s_Gl.ret, s_l1s_Gl.ret + 5), (std::vector<u16>{271, 271, 271, 271, 23}));
  EXPECT_EQ(s_l1s_Gl.BaFreq[3], 30);
  EXPECT_EQ(s_l1s_Gl.BaAgc[3], -60);  // the serving carrier keeps its gain
  EXPECT_EQ(s_l1s_Gl.BaAgc[0], -180);
  EXPECT_EQ(s_l1s_Lo.idle.NeighPower[0][4], 2048);
  EXPECT_EQ(s_l1s_Gl.ba_indexMax, 4);
  EXPECT_EQ(s_l1s_Gl.ba_length, 2);
  EXPECT_EQ(Sent(), std::vector<t_OperationType>{MP_new_BA_cnf});

  s_l1s_Gl.ba_index = 1;  // the scan moves on to the next valid entry
  Post(MP_new_BA_req).new_ba_req = list;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.ba_index, 3);

  Post(MP_new_BA_req).new_ba_req = none;
  l1s58_5CheckModeQueue();  // ends, and plans nothing
  EXPECT_EQ(s_l1s_Gl.ba_indexMax, 0);
  EXPECT_EQ(s_l1s_Gl.ba_index, 0);

  s_l1s_Gl.mode = L1S_MODE_TCH_F;  // dedicated: the old list's codes are ignored
  Expect(1, 41);
  Expect(1, 74);
  Post(MP_new_BA_req).new_ba_req = none;
  l1s58_5CheckModeQueue();
  EXPECT_EQ(s_l1s_Gl.ret[L1S_RING], 41 + 183);
  EXPECT_EQ(s_l1s_Gl.ret[L1S_RING + 1], 74);
  EXPECT_EQ(s_l1s_Lo.ded.pwr_meas_end_rep_period, 1);

  s_l1s_Gl.mode = L1S_MODE_NULL;
  din3_GdClearReports();
  Post(MP_new_BA_req).new_ba_req = none;
  l1s58_5CheckModeQueue();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13080300));
}

// A campaign that would start before the paging block in the same 51-multiframe is put off by 51
// frames. With T3 10 and paging 30 frames away, a start 20 ahead falls at 30, before the block at
// 40, and becomes 20 + 51 = 71. A start 31 ahead falls at 41, after it, and stays.
TEST_F(Mode, APowerCampaignStaysOutOfThePagingBlocksMultiframe) {
  struct Case {
    u16 t3;
    s16 paging;  // frames to the paging block
    u16 ahead;
    s16 delay;
  };
  // In the second row the block is at 40 + 20 = 60, in the next multiframe, so a start at 50 may
  // stay. 0x7FFF means that no paging is planned.
  const Case cases[] = {{10, 30, 20, 71}, {40, 20, 10, 10}, {10, 30, 31, 31}, {10, 0x7FFF, 20, 20}, {0, 60, 20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t3 << " " << c.paging << " " << c.ahead);
    s_l1s_Gl.mode = L1S_MODE_IDLE;
    At(51 * 100 + c.t3);
    s_l1s_Lo.idle.Sleep[1] = c.paging;
    t_req& r = *s_l1s_Fifo[L1S_Q_NCELL].buf;
    r = {};
    r.s_Header.s_FsmHeader.v_OperationType = MP_power_req;
    // The id must come back in the confirmation, which is prepared when the order is taken and not
    // when the measurements are done.
    r.s_Header.v_message_id = 6;
    r.power_req.exec_time.tdma_frame = static_cast<u16>(s_l1s_Gl.fn_mod42432 + c.ahead);
    r.power_req.NbFreq = 3;
    s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
    EXPECT_TRUE(l1s8_6CheckNcellQueue());
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], c.delay);
    EXPECT_EQ(s_l1s_Lo.idle.NeighAction, 0x39);
    EXPECT_EQ(s_l1s_Lo.idle.NbMeasuresLeft, 3);
    ASSERT_NE(s_l1s_Gl.PowerCnfMsg, nullptr);
    EXPECT_EQ(s_l1s_Gl.PowerCnfMsg->s_Header.v_message_id, 6);
    EXPECT_EQ(s_l1s_Gl.PowerCnfMsgUsed, 1);
    RtkReleaseMemory(s_l1s_Gl.PowerCnfMsg);
  }
  EXPECT_FALSE(l1s8_6CheckNcellQueue());  // nothing waits
}

// The action a neighbour order sets depends on the mode, the gain and the repetitions. For
// MP_rx_FCH_req in idle mode a gain of 4095 gives 0x2D; with -50 the repetitions decide: 0x800C
// gives 0x32, 0x000C gives 0x31 and 0x0003 is refused.
TEST_F(Mode, NeighbourOrdersSetTheirActionOrComeTooLate) {
  struct Case {
    u8 mode;
    t_OperationType op;
    s16 agc;
    u16 repetitions;
    u8 action;
    u32 gd;
  };
  const Case cases[] = {
      {L1S_MODE_IDLE, MP_rx_FCH_req, -50, 0x800C, 0x32, 0},  {L1S_MODE_IDLE, MP_rx_FCH_req, -50, 0x000C, 0x31, 0},
      {L1S_MODE_IDLE, MP_rx_FCH_req, 4095, 0, 0x2D, 0},      {L1S_MODE_IDLE, MP_rx_FCH_req, -50, 0x0003, 0, 0x13080605},
      {L1S_MODE_IDLE, MP_rx_SCH_req, 0, 0, 0x37, 0},         {L1S_MODE_IDLE, MP_rx_BCCH_req, 0, 0, 0x29, 0},
      {L1S_MODE_NULL, MP_freq_est_req, -50, 0, 0x35, 0},     {L1S_MODE_NULL, MP_rx_FCH_req, 4095, 0, 0x2D, 0},     {L1S_MODE_IDLE, MP_freq_est_req, -50, 0, 0, 0x13080606},
      {L1S_MODE_IDLE, MP_pack_rx_AGC_req, 4095, 0, 0, 0x13080607},
      {L1S_MODE_PACK_IDLE_51, MP_pack_rx_AGC_req, -5, 0, 0, 0x13080608},
      {L1S_MODE_IDLE, MP_temp_meas_cnf, 0, 0, 0, 0x13080609},
      {L1S_MODE_PACK_IDLE_52, MP_rx_SCH_req, 0, 0, 0x37, 0}, {L1S_MODE_PACK_IDLE_52, MP_freq_est_req, 0, 0, 0, 0x13080601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << std::hex << c.op << " " << c.repetitions);
    din3_GdClearReports();
    s_l1s_Gl.mode = c.mode;
    s_l1s_Lo.idle.NeighAction = s_l1s_Lo.pack_idle_52.NeighAction = 0;
    t_req& r = *s_l1s_Fifo[L1S_Q_NCELL].buf;
    r = {};
    r.s_Header.s_FsmHeader.v_OperationType = c.op;
    // The time and carrier are written through rx_FCH_req whatever the operation, since the orders
    // share this layout. Five frames ahead is early enough for an order to be accepted.
    r.rx_FCH_req.exec_time.tdma_frame = static_cast<u16>(s_l1s_Gl.fn_mod42432 + 5);
    r.rx_FCH_req.agc_arfcn = {600, c.agc};
    r.rx_FCH_req.repetitions = c.repetitions;
    s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
    l1s8_6CheckNcellQueue();
    const u8 action = c.mode == L1S_MODE_PACK_IDLE_52 ? s_l1s_Lo.pack_idle_52.NeighAction : s_l1s_Lo.idle.NeighAction;
    EXPECT_EQ(action, c.action);
    EXPECT_EQ(GdCount(), c.gd ? 1u : 0u);
    if (c.gd) {
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, c.gd));
    }
  }
  EXPECT_EQ(s_l1s_Gl.FreqBand, 4);  // set from the carrier in null mode

  s_l1s_Gl.mode = L1S_MODE_IDLE;
  t_req& late = *s_l1s_Fifo[L1S_Q_NCELL].buf;
  late = {};
  late.s_Header.s_FsmHeader.v_OperationType = MP_rx_SCH_req;
  // A mode order dated to the current frame is executed, but a neighbour order is already too late
  // then: nothing is planned and error 11 goes to layer 1's asynchronous part.
  late.rx_SCH_req.exec_time.tdma_frame = s_l1s_Gl.fn_mod42432;
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
  got.clear();
  l1s8_6CheckNcellQueue();
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], 0x7FFF);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MP_error_ind);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().error_ind.error, 11);
}

// A push keeps the current mode and asks for the nested one; the change itself is made by
// l1s16_28UpdateMode. A second push before the pop and a pop with nothing pushed are both
// reported.
TEST_F(Mode, TheModeStackHasOneLevel) {
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  l1s16_28UpdateMode();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52);  // nothing pending

  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  // The counters differ by 10 - 7 = 3, the frames gone by since the countdowns were set. The push
  // subtracts them: 3 becomes 0, 20 becomes 17, and 0x7FFF, nothing planned, must stay as it is.
  p.OldSleepCounter = 10;
  s_l1s_Gl.SleepCounter = 7;
  p.Sleep[0] = 3;
  p.Sleep[4] = 20;
  p.Sleep[6] = 0x7FFF;
  l1s16_26PushAndSetMode(L1S_MODE_PACK_IDLE_52_REORG);
  EXPECT_TRUE(l1s16_37CheckModeNested());
  EXPECT_EQ(p.Sleep[0], 0);
  EXPECT_EQ(p.burst0_seen, 1);
  EXPECT_EQ(p.Sleep[4], 17);
  EXPECT_EQ(p.Sleep[6], 0x7FFF);
  EXPECT_EQ(p.Sleep[8], 0x7FFF);
  EXPECT_EQ(p.Action, 0x39);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52);  // applied at the next frame
  l1s16_28UpdateMode();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52_REORG);
  l1s16_26PushAndSetMode(L1S_MODE_PACK_PCCCH);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13101A00));

  l1s16_27PopMode(0);  // packet idle's countdowns re-based
  EXPECT_EQ(p.HighNeighAction, 254);
  l1s16_28UpdateMode();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52);
  EXPECT_FALSE(l1s16_37CheckModeNested());
  l1s16_27PopMode(1);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13101B00));
}

}  // namespace
