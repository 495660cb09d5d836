// Packet transfer set-up: the request at the mode FIFO's head laid out as
// timeslots, timing advance, PTCCH, allocation and the DSP's start; the
// hopping index table; the TFI filter; the confirmation.
#include <gtest/gtest.h>

#include <cstring>

#include "l1s.h"
#include "l1s11idle.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

// The tests write their request straight into a_l1s_BufMode, the message the mode FIFO points at,
// then either call the set-up directly through Enter or let the control loop take it from the
// queue. Messages to the three recorded tasks end up in got.
class TranSetup : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    s_l1s_Lo = {};
    s_l1s_Fifo[L1S_Q_MODE].buf = &a_l1s_BufMode;
    a_l1s_BufMode = {};
    a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_transfer_req;
    Record({PROCESS_L1A, PROCESS_MAC, PROCESS_RLU});
  }
  static t_pack_mode_transfer_req& Req() { return a_l1s_BufMode.pack_mode_transfer_req; }
  // Dynamic uplink on vp_Ul and downlink on vp_Dl (bitmaps, bit 7 = TS 0).
  static void Dynamic(u8 vp_Ul, u8 vp_Dl, s32 vp_Fn = 1000) {
    // The message is filled in place over what an earlier request left. A field not named here,
    // such as alpha, keeps its old value, so tests make their own changes after this call.
    t_pack_mode_transfer_req& r = Req();
    r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
    r.tbf_mode = {0, 0, 2};
    r.ul_ts_alloc = {1, vp_Ul};
    r.dl_ts_alloc = {7, vp_Dl};
    // Each timeslot gets a different USF, its number plus one, so that a mix-up of timeslots shows
    // in the DSP's start: timeslot 2 has USF 3, timeslot 3 has USF 4.
    for (u8 t = 0; t < 8; ++t) r.ul_dynamic_alloc.usf_ts[t] = static_cast<u8>(t + 1);
    r.packet_ta = {5, 255, 255, 255, 255};
    r.bts_down_pwr_control.p0 = 255;
    r.starting_time = 0xFFFF;
    r.freq_alloc.nb_freq = 1;
    r.freq_alloc.freq_band = 2;
    r.freq_alloc.arfcn[0] = 40;
    r.tsc = 5;
    r.bsic = 0x2A;
  }
  static void Enter(u8 vp_From = L1S_MODE_PACK_IDLE_52) {
    // last_mode has to be in place before the set-up runs, because the timing advance kept and the
    // flushing of old confirmations depend on the mode transfer was entered from.
    s_l1s_Lo.tran.last_mode = vp_From;
    s_l1s_Gl.mode = L1S_MODE_TRANSFER_REQ;
    l1s15_0TranInit();
  }
  // A control block from MAC in queue 8.
  static void ControlBlock() {
    t_req m{};
    m.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_MAC), rtk_MakeIdentity(0, PROCESS_L1S),
                              MP_pack_tx_PDCH_req};
    m.s_Header.v_queue_id = L1S_Q_CTRL_MSG;
    m.s_Header.v_message_id = 9;
    // With both halves marked as not timed, the block is not tied to a particular frame.
    m.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
    l1s19_0FifoSend(&m);
  }
  // A dynamic allocation in the mode queue for frame 2001 from packet idle,
  // taken by the frames that follow frame 2000.
  void QueueTransferAndRun() {
    Dynamic(0x30, 0x70, 2000);
    // The request is due in the frame after the one the clock is set to below, so the loop has to
    // run before it is taken.
    Req().exec_time = {2001, 100};
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    s_l1s_Fifo[L1S_Q_MODE].count = 1;
    At(2000);
    // The bound of three frames makes a transfer that is not entered end in the caller's assertion
    // instead of an endless loop.
    for (int k = 0; k < 3 && s_l1s_Gl.mode != L1S_MODE_TRANSFER; ++k) l1s58_8ControlLoop();
  }
};
TEST_F(TranSetup, UplinkOnTwoAndThreeWithDownlinkOneToThree) {
  // 0x30 has bits 5 and 4 set, uplink timeslots 2 and 3; 0x70 has bits 6 to 4 set, downlink
  // timeslots 1 to 3. The earliest of them, 1, becomes first_slot, and ts_attribute counts its
  // positions from there.
  Dynamic(0x30, 0x70);
  Enter();
  const t_tran_local& t = s_l1s_Lo.tran;
  const t_ts_attribute& a = t.ts_attribute;
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER);
  EXPECT_EQ(s_l1s_Gl.first_slot, 1);
  EXPECT_EQ(a.nbr_tx_ts, 2);
  // Transmit positions lie three slots after the receive position of the same timeslot: timeslot 2
  // gives 2 - 1 + 3 = 4 and timeslot 3 gives 5.
  EXPECT_EQ(a.low_tx, 4);
  EXPECT_EQ(a.high_tx, 5);
  for (u8 p = 0; p < 3; ++p) EXPECT_EQ(a.basis_rx[p], L1S_TS_TBF_RX) << int(p);
  for (u8 p = 3; p < 8; ++p) EXPECT_EQ(a.basis_rx[p], L1S_TS_FREE) << int(p);
  // high_rx is one past the last receive position, 2, whereas high_tx above is itself the last
  // transmit position.
  EXPECT_EQ(a.high_rx, 3);
  // This array is indexed by the timeslot number, unlike basis_rx, which starts at first_slot;
  // timeslots 1 to 3 are therefore set here and positions 0 to 2 there.
  const u8 want_rx[8] = {0, 1, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s_l1s_Gl.dl_ts_alloc, want_rx, 8), 0);
  EXPECT_EQ(t.tfi, 7);
  EXPECT_EQ(t.exp_code_upd_alloc, 170);
  EXPECT_EQ(pf_transfer_ul, l1s15_5DynamicSeq);
  // The DSP's start lists each uplink timeslot's USF and position.
  const t_dsp_StartPacketTransfer& o = s_l1s_StartPdtch;
  EXPECT_EQ(o.TransferMode, 2);
  EXPECT_EQ(o.Ttb, 1);
  ASSERT_EQ(o.TS_USFNb, 2);
  // USF holds pairs, first the USF and then the position relative to first_slot: timeslot 2 gives
  // 3 and 2 - 1 = 1, timeslot 3 gives 4 and 2.
  EXPECT_EQ(o.USF[0], 3);
  EXPECT_EQ(o.USF[1], 1);
  EXPECT_EQ(o.USF[2], 4);
  EXPECT_EQ(o.USF[3], 2);
  EXPECT_EQ(s_l1s_Update.Bsic, 0x2A);
  EXPECT_EQ(s_l1s_Update.Tsc, 5);
  EXPECT_EQ(s_l1s_Int.TS_Inter, 4);
  EXPECT_EQ(s_l1s_Ra.RachData, 0x7F);
}

TEST_F(TranSetup, FirstSlotFiveMeasuresThreeInterferenceSlots) {
  Dynamic(0x04, 0x06);  // uplink TS 5, downlink TS 5 and 6
  Enter();
  EXPECT_EQ(s_l1s_Gl.first_slot, 5);
  EXPECT_EQ(s_l1s_Int.TS_Inter, 3);
}

TEST_F(TranSetup, TimingAdvanceAndAlpha) {
  struct Case {
    u8 from, ta, before, after;
  };
  // A TA of 255 keeps the old value when transfer is re-entered but is stored as 255 when coming
  // from packet idle. 127 leaves the old value even from packet idle, 70 is limited to 63, and 20
  // is taken as it is.
  for (Case c : {Case{L1S_MODE_TRANSFER, 255, 12, 12}, Case{L1S_MODE_PACK_IDLE_52, 255, 12, 255},
                 Case{L1S_MODE_TRANSFER, 70, 12, 63}, Case{L1S_MODE_PACK_IDLE_52, 127, 9, 9},
                 Case{L1S_MODE_PACK_IDLE_51, 20, 9, 20}}) {
    s_l1s_Lo = {};
    Dynamic(0x30, 0x70);
    Req().packet_ta.ta = c.ta;
    Req().alpha = 12;
    s_l1s_Lo.tran.current_ta = c.before;
    Enter(c.from);
    EXPECT_EQ(s_l1s_Lo.tran.current_ta, c.after) << int(c.from) << " " << int(c.ta);
    // The requested alpha of 12 is limited to 10, the top of its range in tenths.
    EXPECT_EQ(s_l1s_Lo.tran.alpha, 10);
  }
}

TEST_F(TranSetup, TheLastFrameOfAMultiframeCountsForTheNext) {
  // Frame 26 * 15 + 25 = 415 is the last of the 416-frame cycle. Its own multiframe is 15, but at
  // t2 = 25 the next one is counted, and 16 wraps to 0. Frame 26 * 14 + 3 below is inside its
  // multiframe and stays at 14.
  Dynamic(0x30, 0x70, 26 * 15 + 25);
  Enter();
  EXPECT_EQ(s_l1s_Gl.t2, 25);
  EXPECT_EQ(s_l1s_Lo.tran.fn_mod416_div26, 0);
  Dynamic(0x30, 0x70, 26 * 14 + 3);
  Enter();
  EXPECT_EQ(s_l1s_Lo.tran.fn_mod416_div26, 14);
}

TEST_F(TranSetup, PtcchBlockAndSlotFromTheTimingAdvanceIndex) {
  struct Case {
    u8 dl_action, tai, ta_ts, blk, pos;
  };
  // Downlink TBF: the downlink values; none: the uplink ones.
  for (Case c : {Case{0, 13, 2, 0, 1}, Case{0, 5, 3, 8, 2}, Case{1, 6, 2, 8, 0}, Case{0, 255, 255, 255, 255}}) {
    Dynamic(0x30, 0x70);
    Req().tbf_mode.downlink_action = c.dl_action;
    if (c.dl_action == 0)
      Req().packet_ta = {5, 0, 0, c.tai, c.ta_ts};
    else
      Req().packet_ta = {5, c.tai, c.ta_ts, 0, 0};
    Enter();
    const t_tran_local& t = s_l1s_Lo.tran;
    EXPECT_EQ(t.dl_ptcch_blk, c.blk) << int(c.tai);
    // The position is the timeslot less first_slot. With a downlink TBF first_slot is 1, so
    // timeslot 3 gives 2. Without one the downlink bitmap does not count, first_slot is the
    // uplink's 2, and timeslot 2 gives 0. The 255 for no timeslot passes through unchanged.
    EXPECT_EQ(t.ta_ts, c.pos) << int(c.tai);
    EXPECT_EQ(t.ptcch_burst_number, 255);
  }
}

TEST_F(TranSetup, AFixedAllocationStartedInThePastIsAdvancedByTheBlocksGone) {
  struct Case {
    u8 ul;
    u16 elapsed;
    u8 length;
    u8 remaining, index, mask;
  };
  // 30 frames: 7 blocks; 600 frames: 138 blocks.
  for (Case c : {Case{0x30, 30, 40, 26, 1, 0x02}, Case{0x10, 600, 128, 0, 0, 0x80}, Case{0x10, 30, 8, 1, 0, 0x01}}) {
    Dynamic(c.ul, 0x00, 5000);
    Req().tbf_mode = {1, 0, 1};
    Req().ul_fixed_alloc.dl_control_timeslot = 2;
    Req().ul_fixed_alloc.ul_allocation_bitmap_length = c.length;
    // The elapsed frames are counted up to 5001, the frame after the current one; 30 elapsed
    // frames put the start at 4971.
    Req().starting_time = static_cast<u16>(5001 - c.elapsed);
    Enter();
    const t_fixed_alloc_var& v = s_l1s_Lo.tran.fixed_alloc_var;
    // One bitmap bit goes per block and uplink timeslot. In the first case 7 blocks on two
    // timeslots use 14 of 40 bits, which leaves 26; bit 14 is in byte 14 / 8 = 1 under mask 0x80
    // >> 6 = 0x02. In the second, 138 blocks exceed the 128 bits, so the rest stops at 0.
    EXPECT_EQ(v.remaining_alloc, c.remaining) << c.elapsed;
    // With nothing left the bitmap position has no meaning, so it is not compared.
    if (c.remaining) {
      EXPECT_EQ(v.bitmap_index, c.index);
      EXPECT_EQ(v.mask, c.mask);
    }
    // The switch is on once the starting time has passed, even if the whole allocation has gone
    // by; alloc_length keeps the full length and is not reduced by the blocks lost.
    EXPECT_EQ(v.ul_tbf_switch_on, 1);
    EXPECT_EQ(v.alloc_length, c.length);
    EXPECT_EQ(pf_transfer_ul, l1s15_1FixedBlockSeq);
  }
  // Still to come: the bitmap from its start.
  Dynamic(0x30, 0x00, 5000);
  Req().tbf_mode = {1, 0, 1};
  Req().ul_fixed_alloc.ul_allocation_bitmap_length = 20;
  Req().starting_time = 5040;
  Enter();
  EXPECT_EQ(s_l1s_Lo.tran.fixed_alloc_var.remaining_alloc, 20);
  EXPECT_EQ(s_l1s_Lo.tran.fixed_alloc_var.ul_tbf_switch_on, 0);
  EXPECT_EQ(s_l1s_Lo.tran.fixed_alloc_var.first_alloc_fn, 5040);
  // The control timeslot 2 receives; uplink TS 2 and 3 do not as well.
  EXPECT_EQ(s_l1s_Gl.first_slot, 2);
  EXPECT_EQ(s_l1s_Lo.tran.ts_attribute.basis_rx[0], L1S_TS_CTRL_RX);
  EXPECT_EQ(s_l1s_Lo.tran.ts_attribute.basis_rx[1], L1S_TS_FREE);
}

TEST_F(TranSetup, ASingleBlockTooLateIsRefusedWithCauseTwo) {
  l1s19_3InitFifos();
  ControlBlock();
  Dynamic(0x20, 0x00, 5000);
  // A single block request is turned into a fixed allocation: the checks below find mac_mode 1 and
  // the control timeslot set to 2, the one uplink timeslot that 0x20 grants.
  Req().tbf_mode = {1, 4, 0};
  Req().starting_time = 5000 - 600;
  Enter();
  const t_tran_local& t = s_l1s_Lo.tran;
  EXPECT_EQ(t.tbf_mode.mac_mode, 1);
  EXPECT_EQ(t.ul_fixed_alloc.dl_control_timeslot, 2);
  EXPECT_EQ(t.fixed_alloc_var.remaining_alloc, 0);
  EXPECT_EQ(t.ul_fixed_alloc.ul_allocation_bitmap_length, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MP_pack_tx_PDCH_rej);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().pack_tx_PDCH_rej.cause, L1S_REJ_MISSED);
  // The refused block must also leave the queue, or it would still be there for a later
  // allocation.
  EXPECT_EQ(l1s69_1CheckRlcQueues(L1S_Q_CTRL_MSG), nullptr);

  // In time: one block on the first uplink timeslot; none queued: reported.
  got.clear();
  ControlBlock();
  // The rest of the request still describes the single block; moving the start to 30 frames ahead
  // is enough to make it valid.
  Req().starting_time = 5030;
  Enter();
  EXPECT_EQ(s_l1s_Lo.tran.fixed_alloc_var.remaining_alloc, 1);
  EXPECT_TRUE(got.empty());
  // Emptying the queues leaves an allocation in time with no block to send, which is reported
  // rather than refused.
  l1s19_3InitFifos();
  Enter();
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x130F0003));
}

TEST_F(TranSetup, EntryRealignsTheRingsAndReEntryFlushesConfirmations) {
  Dynamic(0x30, 0x70);
  // Write positions ahead of the read positions stand for results still awaited when transfer is
  // entered. The set-up reports them and moves the read position up to the write position.
  s_l1s_Gl.wret[4] = s_l1s_Gl.rret[4] + 2;
  s_l1s_Gl.wret[3] = s_l1s_Gl.rret[3] + 1;
  Enter();
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x130F0000));
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x130F0001));
  EXPECT_EQ(s_l1s_Gl.rret[4], s_l1s_Gl.wret[4]);

  t_tran_local& t = s_l1s_Lo.tran;
  // The two entries differ in their sending flag, 1 here and 0 in the next, so one confirmation is
  // due from them. The collected data BSNs add a second message.
  t.tx_pdch_cnf[0] = {{100, 0}, L1S_Q_CTRL_MSG, rtk_MakeIdentity(0, PROCESS_MAC), 0, 1, 4};
  t.tx_pdch_cnf[1] = {{100, 0}, L1S_Q_CTRL_MSG, rtk_MakeIdentity(0, PROCESS_MAC), 0, 0, 5};
  t.pdu_transmitted.length = 2;
  got.clear();
  Enter(L1S_MODE_TRANSFER);
  EXPECT_EQ(got.size(), 2u);  // the one pending control block and the data BSNs
  EXPECT_EQ(t.tx_pdch_cnf[0].sending, 0);
  EXPECT_EQ(t.pdu_transmitted.length, 0);
}

TEST_F(TranSetup, TheConfirmationGoesToTheTask) {
  Dynamic(0x30, 0x70);
  Enter();
  got.clear();
  l1test::Calls();
  l1s_TransferCnf();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MP_pack_mode_transfer_cnf);
  // A release is confirmed as such.
  s_l1s_Lo.tran.ts_attribute.release_flag = 1;
  got.clear();
  l1s_TransferCnf();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MP_pack_PDCH_release_cnf);
  // The flag is cleared by the confirmation itself, so that the next one is a transfer
  // confirmation again.
  EXPECT_EQ(s_l1s_Lo.tran.ts_attribute.release_flag, 0);
}

TEST_F(TranSetup, TheModeQueueEntersTransferAndConfirms) {
  // The next frame takes it, sets up and confirms.
  QueueTransferAndRun();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER);
  // Here the control loop records the mode that was left; the helper sets the current mode and not
  // last_mode.
  EXPECT_EQ(s_l1s_Lo.tran.last_mode, L1S_MODE_PACK_IDLE_52);
  bool cnf = false;
  for (const l1test::Received& m : got) cnf |= m.op == MP_pack_mode_transfer_cnf;
  EXPECT_TRUE(cnf);
}

// A Packet PDCH Release: the transfer goes on on the timeslots left, the
// fast re-configuration confirms the release and keeps the transfer's BSIC.
// A frequency redefinition in transfer replaces the transfer's list.
TEST_F(TranSetup, APdchReleaseKeepsTheTimeslotsLeftAndIsConfirmed) {
  QueueTransferAndRun();
  ASSERT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER);
  got.clear();
  // Reports from the entry are dropped so that the zero count checked below covers the release
  // alone.
  din3_GdClearReports();

  const u16 fn = static_cast<u16>(s_l1s_Gl.fn_mod42432 + 1);
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_PDCH_release_req;
  a_l1s_BufMode.pack_pdch_release_req.exec_time = {fn, 0};
  // The timeslots left are those in both the old allocation and this bitmap: 0x30 and 0x70 each
  // reduce to 0x20.
  a_l1s_BufMode.pack_pdch_release_req.ts_available = 0x20;  // timeslot 2 only
  s_l1s_Fifo[L1S_Q_MODE].count = 1;
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  bool cnf = false;
  for (int k = 0; k < 5 && !cnf; ++k) {
    l1s58_8ControlLoop();
    for (const l1test::Received& m : got) cnf |= m.op == MP_pack_PDCH_release_cnf;
  }
  EXPECT_TRUE(cnf);
  const t_tran_local& t = s_l1s_Lo.tran;
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TRANSFER);
  EXPECT_EQ(t.ul_ts_alloc.ts, 0x20);
  EXPECT_EQ(t.dl_ts_alloc.ts, 0x20);
  EXPECT_EQ(t.ts_attribute.release_flag, 0);
  // The release message was zeroed and carries no BSIC, so 0x2A can only come from the transfer
  // set up before.
  EXPECT_EQ(s_l1s_Ra.Bsic, 0x2A);
  EXPECT_EQ(GdCount(), 0u);
  for (const l1test::Received& m : got) EXPECT_NE(m.op, MP_pack_mode_transfer_cnf);

  // The transfer's hopping list from a frequency redefinition.
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_freq_redef_req;
  t_freq_redef_req& f = a_l1s_BufMode.freq_redef_req;
  const s32 next = s_l1s_Gl.fn + 1;
  f.gsm_time = {static_cast<u16>(next % L1_FN_MOD), static_cast<u16>(next / L1_FN_MOD)};
  f.ma = {3, 7, 4, {600, 610, 620, 630}};
  f.FreqBand = 3;
  s_l1s_Fifo[L1S_Q_MODE].count = 1;
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  got.clear();
  bool redef = false;
  for (int k = 0; k < 3 && !redef; ++k) {
    l1s58_8ControlLoop();
    for (const l1test::Received& m : got) redef |= m.op == MP_freq_redef_cnf;
  }
  EXPECT_TRUE(redef);
  // t refers to the live transfer record, so it shows the MAIO and HSN written by the
  // redefinition.
  EXPECT_EQ(t.pdtch_maio, 3);
  EXPECT_EQ(t.pdtch_hsn, 7);
  EXPECT_EQ(s_l1s_Gl.FreqBand, 3);
  ASSERT_NE(s_l1s_Gl.ma_list[33], nullptr);
  EXPECT_EQ(s_l1s_Gl.ma_list[33]->nb_freq, 4);
  EXPECT_EQ(s_l1s_Gl.ma_list[33]->arfcn[3], 630);
  EXPECT_EQ(GdCount(), 0u);
}

// GSM 05.02 6.2.3: the mobile allocation index of a frame.
u16 PlainMai(s32 fn, u8 N, u8 maio, u8 hsn) {
  // HSN 0 is cyclic hopping: the index moves on by one each frame and needs no random table.
  if (hsn == 0) return static_cast<u16>((fn + maio) % N);
  const u32 t1r = (fn / 1326) % 64, t3 = fn % 51, t2 = fn % 26;
  u32 nbin = 0;
  while ((1u << nbin) <= N) ++nbin;
  // With hsn and t1r both below 64, the table index reaches at most 63 + 50 = 113.
  const u32 m = t2 + a_l1s_RnTable[(hsn ^ t1r) + t3];
  const u32 mp = m % (1u << nbin), tp = t3 % (1u << nbin);
  // nbin bits can express values of N and above, which are folded back with tp. For N = 5, nbin is
  // 3; mp = 6 and tp = 3 give (6 + 3) % 5 = 4.
  const u32 s = mp < N ? mp : (mp + tp) % N;
  return static_cast<u16>((s + maio) % N);
}

TEST_F(TranSetup, TheIndexTableAgreesWithThePlainFormulaForEveryListLength) {
  for (u8 N = 1; N <= 64; ++N) {
    t_freq_alloc f{};
    f.nb_freq = N;
    // Consecutive ARFCNs from 512 make the list index readable from the result as ARFCN - 512.
    for (u8 i = 0; i < N; ++i) f.arfcn[i] = static_cast<u16>(512 + i);
    l1s16_18HoppingInit(33, 1, &f);
    const t_ma_list* l = s_l1s_Gl.ma_list[33];
    ASSERT_NE(l, nullptr);
    for (u8 hsn : {u8{0}, u8{1}, u8{17}, u8{63}})
      for (s32 fn = 0; fn < 2 * 1326 + 60; fn += 7) {
        // l1s66_19CalcArfcn takes no frame number, so the clock has to be set first. The step of 7
        // shares no factor with 26 or 51, so t2 and t3 run through all their values.
        At(fn);
        const u8 maio = static_cast<u8>(fn % N);
        ASSERT_EQ(l1s66_19CalcArfcn(l, maio, hsn), 512 + PlainMai(fn, N, maio, hsn))
            << "N " << int(N) << " hsn " << int(hsn) << " fn " << fn;
      }
  }
}

TEST_F(TranSetup, AFrequencyListBeyondSixtyFourIsRefused) {
  t_freq_alloc f{};
  f.nb_freq = 3;
  f.arfcn[0] = 10;
  l1s16_18HoppingInit(33, 2, &f);
  const t_ma_list* l = s_l1s_Gl.ma_list[33];
  for (u8 n : {u8{65}, u8{200}, u8{0}}) {
    f.nb_freq = n;
    l1s16_18HoppingInit(33, 2, &f);
    // A refused length, zero included, must leave the list in use untouched, both the pointer and
    // its contents; each refusal adds one report.
    EXPECT_EQ(s_l1s_Gl.ma_list[33], l);
    EXPECT_EQ(s_l1s_Gl.ma_list[33]->nb_freq, 3);
  }
  EXPECT_EQ(GdCount(), 3u);
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13101201));
  // The markers keep the list without a report.
  f.nb_freq = 254;
  l1s16_18HoppingInit(33, 2, &f);
  EXPECT_EQ(GdCount(), 3u);
  // The same list again from a non-master caller: nothing changes.
  f.nb_freq = 3;
  l1s16_18HoppingInit(33, 1, &f);
  EXPECT_EQ(s_l1s_Gl.ma_list[33], l);
}

TEST_F(TranSetup, TheTfiFilterKeepsControlBlocksAndOwnData) {
  static t_pdu_block b{};
  t_tran_local& t = s_l1s_Lo.tran;
  t.tfi = 11;
  t.ridx = 1;
  t.rx_ptr[1].pdu_down_array[2].pdu_down.pdu_block = rtk_PtrToU32(&b);
  struct Case {
    u8 mac, second, want;
  };
  // The top two bits of the first byte give the block type. 0x40 and 0x80 pass whatever the second
  // byte holds. For 0x00 and 0xC0 the TFI in bits 1 to 5 of the second byte must be 11, and the
  // last case shows that the bits around it are masked out. 0 keeps the block, 2 drops it.
  for (Case c : {Case{0x40, 0x00, 0}, Case{0x80, 0x3E, 0}, Case{0x00, 11 << 1, 0}, Case{0x00, 12 << 1, 2},
                 Case{0xC0, 11 << 1, 0}, Case{0xC0, 3 << 1, 2}, Case{0x00, (11 << 1) | 0xC1, 0}}) {
    b.data[0] = c.mac;
    b.data[1] = c.second;
    EXPECT_EQ(l1s15_12TfiFilter(2), c.want) << std::hex << int(c.mac) << " " << int(c.second);
  }
  EXPECT_EQ(l1s15_12TfiFilter(3), 2);  // no block
}

}  // namespace

namespace {

// The power fields are set directly, without a transfer request, to what
// l1s65_18TxPowerCoefficients works from. GAMMA 40 on every timeslot means not given, so pmax
// applies until a test sets another value.
class TranPower : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    s_l1s_Lo = {};
    t_tran_local& t = s_l1s_Lo.tran;
    s_l1s_Gl.first_slot = 1;
    t.ts_attribute.low_tx = 4;  // timeslots 2 and 3
    t.ts_attribute.high_tx = 5;
    t.ts_attribute.nbr_tx_ts = 2;
    t.pdtch_freq_band = 2;
    t.pmax = 5;
    for (u8& g : t.gamma.gamma_ts) g = 40;
  }
  static std::vector<std::pair<u8, u8>> Pairs() {
    std::vector<std::pair<u8, u8>> v;
    // PwrInd holds TS_nb pairs of power level and timeslot position relative to first_slot.
    for (u8 k = 0; k < s_l1s_TxPower.TS_nb; ++k) v.emplace_back(s_l1s_TxPower.PwrInd[2 * k], s_l1s_TxPower.PwrInd[2 * k + 1]);
    return v;
  }
};

TEST_F(TranPower, LevelsFromGammaAlphaAndTheCValue) {
  struct Case {
    u8 band, gamma, alpha, pmax;
    u32 cn;
    u8 level;
  };
  // GSM 900: G0 78 half dB, DCS 72; P = G0 - 4 GAMMA - ALPHA (C - 124);
  // the level of (P + 1) / 2 dBm unless pmax gives less power.
  const Case cases[] = {
      {2, 40, 0, 5, 124, 5},    // GAMMA not given: pmax
      {2, 1, 0, 2, 124, 5},     // P 74, 37 dBm: level 2, limited to the band's 5
      {2, 3, 0, 2, 124, 5},     // P 66, 33 dBm
      {2, 5, 0, 2, 124, 7},     // P 58, 29 dBm
      {2, 10, 10, 2, 164, 19},  // P -2 taken as 0
      {2, 1, 0, 5, 124, 5},     // P 74 above pmax 5 (66)
      {2, 10, 5, 2, 104, 10},   // P 78 - 40 + 10 = 48, 24 dBm
      {4, 5, 5, 0, 104, 0},     // P 62 above pmax 0 (60)
      {4, 10, 0, 0, 124, 7},    // P 32, 16 dBm
  };
  for (const Case& c : cases) {
    SetUp();
    t_tran_local& t = s_l1s_Lo.tran;
    t.pdtch_freq_band = c.band;
    t.pmax = c.pmax;
    t.alpha = c.alpha;
    // gamma_ts is indexed by timeslot number, so this changes the first pair, timeslot 2. ALPHA
    // counts in tenths: 5 with C = 104 adds 0.5 * 20 = 10 half dB.
    t.gamma.gamma_ts[2] = c.gamma;
    s_l1s_Gl.c_algo.cn = c.cn;
    const u8 want = c.level;
    l1test::Calls();
    l1s65_18TxPowerCoefficients();
    ASSERT_EQ(Pairs().size(), 2u);
    EXPECT_EQ(Pairs()[0], (std::pair<u8, u8>{want, 1})) << int(c.band) << " " << int(c.gamma);
    // Timeslot 3 still has GAMMA 40, so its pair carries pmax unchanged, at position 2.
    EXPECT_EQ(Pairs()[1], (std::pair<u8, u8>{c.pmax, 2}));
    EXPECT_EQ(s_l1s_TxPower.FreqBand, c.band);
  }
}

TEST_F(TranPower, TheOrderGoesOutOnlyOnAChange) {
  // Calls hands over the calls logged so far and empties the log, so each check below sees just
  // the run before it.
  l1test::Calls();
  l1s65_18TxPowerCoefficients();
  EXPECT_TRUE(l1test::Has(l1test::Calls(), "dsp7_2CtrlSetTxPower"));
  l1s65_18TxPowerCoefficients();
  EXPECT_FALSE(l1test::Has(l1test::Calls(), "dsp7_2CtrlSetTxPower"));
  s_l1s_Lo.tran.pmax = 7;
  l1s65_18TxPowerCoefficients();
  EXPECT_TRUE(l1test::Has(l1test::Calls(), "dsp7_2CtrlSetTxPower"));
  EXPECT_EQ(Pairs()[0].first, 7);
}

TEST_F(TranPower, PmaxAndLevelConversions) {
  struct Case {
    u8 band, pmax, half;
  };
  // In band 2 levels 0 to 2 all mean 39 dBm, and from there each level is 2 dB less: level 5 is 33
  // dBm, 66 half dB. In band 4 level 20 stops at 0, while level 30 is above the normal range with
  // 34 dBm, 68 half dB.
  for (Case c : {Case{2, 0, 78}, Case{2, 2, 78}, Case{2, 5, 66}, Case{2, 18, 14}, Case{2, 19, 10}, Case{16, 3, 74},
                 Case{4, 0, 60}, Case{4, 14, 4}, Case{4, 20, 0}, Case{4, 30, 68}}) {
    s_l1s_Lo.tran.pdtch_freq_band = c.band;
    s_l1s_Lo.tran.pmax = c.pmax;
    EXPECT_EQ(l1s15_38PmaxToHalfdBm(), c.half) << int(c.band) << " " << int(c.pmax);
  }
  struct Lv {
    u8 band, dbm, level;
  };
  // A power between two levels takes the weaker one: 20 dBm in band 2 gives level 12, 19 dBm. In
  // band 4 powers above 31 dBm move to the high numbers, 31 for 32 dBm and 29 for 36 dBm, so a
  // larger level number does not always mean less power.
  for (Lv c : {Lv{2, 34, 2}, Lv{2, 33, 2}, Lv{2, 32, 6}, Lv{2, 5, 19}, Lv{2, 20, 12}, Lv{4, 0, 15}, Lv{4, 31, 0},
               Lv{4, 30, 0}, Lv{4, 20, 5}, Lv{4, 32, 31}, Lv{4, 36, 29}}) {
    s_l1s_Lo.tran.pdtch_freq_band = c.band;
    EXPECT_EQ(l1s15_39CnToLevel(c.dbm), c.level) << int(c.band) << " " << int(c.dbm);
  }
}

}  // namespace
