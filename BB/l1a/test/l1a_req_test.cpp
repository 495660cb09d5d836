// RR's circuit-switched requests as mode orders, and the reports as
// indications.
#include <gtest/gtest.h>

#include "ha2d.h"
#include "l1ascript.h"

namespace {

using l1atest::ScriptTest;

constexpr u16 kServing = 62, kNeighbour = 80;

// The idle request sent by SetUp leaves one order waiting in L1S_Q_MODE. A test that looks at
// later mode orders must first take and confirm it, or Take would return that one.
class Req : public ScriptTest {
 protected:
  // Camped on 62 (BSIC 0x2D, frame offset 500, Qb 1200) with paging.
  void SetUp() override {
    ScriptTest::SetUp();
    Camp(kServing, 0x2D, 500, 1200);
    Idle(kServing, 1);
  }
  // Defaults for a cell with paging. BsPaMfrms 3 appears in the order as bs_pa_frms 5, so two is
  // added on the way.
  void Idle(u16 arfcn, u8 group, u8 bs_pa = 3) {
    Ph_IdleReq_t r{};
    r.Arfcn = arfcn;
    r.NoMulti51Pch = 2;
    r.IdxBlocPch = 1;
    r.BsAgBlkRes = 0;
    r.CchCnfGrp = group;
    r.BsPaMfrms = bs_pa;
    r.SysinfoToDecode = 0x12;
    SendReq(PH_IDLE_REQ, r);
  }
  // Synchronised neighbour with a frame offset and Qb.
  t_l1a_CtxCell* Neighbour(u16 arfcn, u16 offset, s16 qb, u8 bsic) {
    t_l1a_CtxCell* c = l1a_NewCell(arfcn, L1A_NEAR, true);
    c->Near->Time.fn_mod42432 = offset;
    c->Near->Time.Qb = qb;
    c->Near->BSIC = bsic;
    c->Near->OrderList.activity = L1A_ACT_NONE;
    // Requests find their target cell by its number in s_l1a_SyncCellList, so a neighbour must be
    // queued here before RR can name it.
    RtkQueueEnv(&s_l1a_SyncCellList, c);
    return c;
  }
  // Values that mean "not given" unless a test overwrites them: StartTime 0xFFFF orders the
  // channel without a starting time, and MaioBefore 255 says there is no before-allocation.
  static Ph_DedicatedReq_t Dedicated(u16 arfcn, u8 map_conf, u8 act_mode) {
    Ph_DedicatedReq_t r{};
    r.Arfcn = arfcn;
    r.StartTime = 0xFFFF;
    r.MapConf = map_conf;
    r.ActMode = act_mode;
    r.TimAdv = 255;
    r.TxPower = 5;
    r.Rlt = 3;
    r.Tsc = 5;
    r.FreqBand = PH_BAND_DCS;
    r.NbFreq = 1;
    r.Ma[0] = 600;
    r.MaioBefore = 255;
    r.AMRConf[1] = r.AMRConf[2] = 0xFFFF;
    r.HandoRef = 0x33;
    return r;
  }
  // Confirms the channel order and returns RR's answer.
  Msg_t ConfirmChannel(const t_req& o) {
    // A confirmation carries the operation type of its request plus one, so one helper serves each
    // kind of channel order.
    t_l1s_Msg* r = Report(static_cast<t_OperationType>(o.s_Header.s_FsmHeader.v_OperationType + 1), o);
    r->mode_SDCCH_cnf.c_value = 40;
    r->mode_SDCCH_cnf.rxqual = 2;
    r->mode_SDCCH_cnf.sign_var = 9;
    Send(r);
    const auto sent = Sent();
    EXPECT_EQ(sent.size(), 1u);
    // EXPECT_EQ does not end the function, so the empty case is caught here; back() on an empty
    // vector is undefined.
    return sent.empty() ? Msg_t{} : sent.back().As<Msg_t>();
  }
};

// Checks the frame and quarter-bit arithmetic of the idle order: first on the camped cell, then on
// new cells whose sums stay inside a frame, run over it or fall below 0. The last request names an
// unknown cell.
TEST_F(Req, CampingOrdersIdleModeOnTheCellsFramesWithItsPaging) {
  // The idle order of SetUp: the same cell, group 1 on timeslot 2.
  const t_req o = Take(L1S_Q_MODE);
  const t_mode_idle_req& r = o.mode_idle_req;
  EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_mode_idle_req);
  EXPECT_EQ(r.exec_time.tdma_frame, v_l1a_RefTime);
  EXPECT_EQ(r.exec_time.qb, 625 * 2);  // 2 x group - timeslot 0 of the synchronisation
  EXPECT_EQ(r.paging_param.bs_pa_frms, 5);
  EXPECT_EQ(r.paging_param.paging_mode, 0);
  EXPECT_EQ(r.paging_param.paging_index, 1);
  EXPECT_EQ(r.paging_param.paging_mfrm_index, 2);
  EXPECT_EQ(r.tsc, 0x2D & 7);
  EXPECT_EQ(r.sys_data.sysinfo_to_decode, 0x12);
  EXPECT_EQ(r.agc_arfcn.arfcn, kServing);
  EXPECT_EQ(r.agc_arfcn.agc, 4095);
  EXPECT_EQ(p_l1a_MainCtx->TimeSlotNumber, 2);
  Confirm(o);

  // Same cell again, group 0 from timeslot 2: a quarter bit below 0 moves a frame on.
  Idle(kServing, 0);
  const t_req same = Take(L1S_Q_MODE);
  // Going from timeslot 2 to 0 gives (0 - 2) x 625 = -1250, wrapped to 3750. Neither the frame
  // offset 500 nor the Qb 1200 given to Camp appears, since the cell stays the same.
  EXPECT_EQ(same.mode_idle_req.exec_time.qb, 5000 - 1250);
  EXPECT_EQ(same.mode_idle_req.gsm_time.fn_mod42432, (v_l1a_RefTime + 1) % L1_FN_MOD);
  Confirm(same);

  // A new cell: its frames and quarter bit.
  struct Case {
    s16 qb;
    u8 group;
    u16 exec_qb;
    s16 gsm_step;
  };
  // A frame has 5000 quarter bits and a timeslot 625, and group 1 means timeslot 2. So 1000 + 1250
  // = 2250 fits; 4000 + 1250 = 5250 becomes 250, one frame earlier; -300 + 0 becomes 4700, one
  // frame later. The timeslot left by the previous case does not enter, unlike on the same cell.
  for (Case c : {Case{1000, 1, 2250, 0}, Case{4000, 1, 250, -1}, Case{-300, 0, 4700, 1}}) {
    t_l1a_CtxCell* n = Neighbour(kNeighbour, 1000, c.qb, 0x13);
    const u32 reselections = s_l1s_Dbg.NbReselection;
    Ph_IdleReq_t q{};
    q.Arfcn = kNeighbour;
    q.NoMulti51Pch = 255;  // no paging
    q.IdxBlocPch = 254;    // not given
    q.CchCnfGrp = static_cast<u8>(c.group | 0x20);  // combined
    SendReq(PH_IDLE_REQ, q);
    const t_req o2 = Take(L1S_Q_MODE);
    EXPECT_EQ(o2.mode_idle_req.exec_time.qb, c.exec_qb) << c.qb;
    EXPECT_EQ(o2.mode_idle_req.gsm_time.fn_mod42432, (v_l1a_RefTime + 1000 + c.gsm_step) % L1_FN_MOD) << c.qb;
    EXPECT_EQ(o2.mode_idle_req.paging_param.bs_pa_frms, 0);
    // NoMulti51Pch 255 turns into paging mode 4 with bs_pa_frms 0, where the request with paging
    // gave mode 0.
    EXPECT_EQ(o2.mode_idle_req.paging_param.paging_mode, 4);
    EXPECT_EQ(o2.mode_idle_req.paging_param.comb, 1);
    EXPECT_EQ(o2.mode_idle_req.tsc, 0x13 & 7);
    EXPECT_EQ(o2.mode_idle_req.agc_arfcn.arfcn, kNeighbour);
    EXPECT_EQ(s_l1s_Dbg.NbReselection, reselections + 1);
    EXPECT_EQ(p_l1a_MainCell, n);
    Confirm(o2);
    // Back to the first cell for the next case.
    p_l1a_MainCell = l1a2_42FindCellNear(&s_l1a_SyncCellList, kServing);
    // p_l1a_MainCell pointed at n until the line above moved it back. Dropping n first would leave
    // the main pointer on a dropped cell.
    l1a_DropCell(n);
  }
  EXPECT_EQ(GdCount(), 0u);
  // Cell 999 is in no list, so the request ends in a report and posts no order. The count of 0
  // just before shows that the accepted requests reported nothing.
  Idle(999, 0);
  EXPECT_TRUE(HasGd(1, 0x1B010100));
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
}

// Covers two requests that turn a list from RR into a compact form: the measurement contexts into
// a neighbour list closed by 0xFFFF, and the cell broadcast slots into bit masks.
TEST_F(Req, MeasurementContextAndCellBroadcast) {
  Confirm(Take(L1S_Q_MODE));
  Ph_MultiCtxReq_t m{};
  m.NewCtx = 1;
  m.NbOfCtx = 3;
  m.CtxInfo[0] = {80, 1};
  m.CtxInfo[1] = {90, 2};
  // The value 11 is not accepted: this entry raises 0x1B010200 and is left out, while 80 and 90
  // still reach the list, so ba_len is 2 and not 3.
  m.CtxInfo[2] = {95, 11};
  SendReq(PH_MULTI_CTX_REQ, m);
  EXPECT_TRUE(HasGd(1, 0x1B010200));
  const t_req ba = Take(L1S_Q_MODE);
  EXPECT_EQ(ba.s_Header.s_FsmHeader.v_OperationType, MP_new_BA_req);
  EXPECT_EQ(ba.new_ba_req.ba_len, 2);
  EXPECT_EQ(ba.new_ba_req.ba[0], 80);
  EXPECT_EQ(ba.new_ba_req.ba[1], 90);
  EXPECT_EQ(ba.new_ba_req.ba[2], 0xFFFF);
  Confirm(ba);
  // Setting the count to 0 discards whatever waits in this queue unanswered; the rest of the test
  // looks at the mode queue.
  s_l1s_Fifo[L1S_Q_NCELL].count = 0;

  // A count beyond the array is refused whole.
  din3_GdClearReports();
  m.NewCtx = 0;
  m.NbOfCtx = 66;
  SendReq(PH_MULTI_CTX_REQ, m);
  EXPECT_TRUE(HasGd(1, 0x1B010201));
  // The array still holds the entry that raised 0x1B010200 before. A single report therefore shows
  // that the entries are not read once the count is refused.
  EXPECT_EQ(GdCount(), 1u);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));

  struct Case {
    u8 nb;
    std::vector<u8> slots;
    u16 w0, w1, w2;
    u8 w48;
    u32 code;
  };
  // Slots count from 1, and slot n sets bit n - 1: slots 1 and 16 give 0x8001, slot 17 is bit 0 of
  // the second word, slot 48 is bit 15 of the third, and slot 49 has a field of its own. A count
  // of 255 selects all 49 without a table. A slot number of 50 and a count of 50 are refused with
  // different codes.
  const Case cases[] = {
      {3, {1, 16, 17}, 0x8001, 0x0001, 0, 0, 0},
      {2, {48, 49}, 0, 0, 0x8000, 1, 0},
      {255, {}, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0},
      {1, {50}, 0, 0, 0, 0, 0x1B010300},
      {50, {}, 0, 0, 0, 0, 0x1B010301},
  };
  for (const Case& c : cases) {
    // Reports pile up across requests, so they are cleared for each case; otherwise HasGd could
    // find the code of an earlier one.
    din3_GdClearReports();
    Ph_SmscbReadReq_t r{};
    r.MapConf = 2;
    r.Scn = 1;
    r.TimeSlot = 0;
    r.Tsc = 3;
    r.FreqBand = PH_BAND_E900;
    r.NbFreq = 1;
    r.Ma[0] = 20;
    r.SmscbNextSlotIndex = 5;
    r.NbSmscbSlot = c.nb;
    for (size_t i = 0; i < c.slots.size(); ++i) r.SmscbSlotTable[i] = c.slots[i];
    SendReq(PH_SMSCB_READ_REQ, r);
    if (c.code) {
      EXPECT_TRUE(HasGd(1, c.code)) << std::hex << c.code;
      EXPECT_FALSE(Waiting(L1S_Q_MODE));
      continue;
    }
    const t_req o = Take(L1S_Q_MODE);
    const t_CBCH_params& p = o.CBCH_read_req.CBCH_params;
    EXPECT_EQ(p.slot0_15, c.w0);
    EXPECT_EQ(p.slot16_31, c.w1);
    EXPECT_EQ(p.slot32_47, c.w2);
    EXPECT_EQ(p.slot48, c.w48);
    EXPECT_EQ(p.channel_type, 1 | 4);
    EXPECT_EQ(p.index, 4);
    EXPECT_EQ(o.CBCH_read_req.ma.length, 1);
    EXPECT_EQ(p_l1a_MainCtx->NbSlotSmscb, c.nb);
    Confirm(o);
  }
  SendBare(PH_SMSCB_STOP_REQ);
  const t_req stop = Take(L1S_Q_MODE);
  EXPECT_EQ(stop.CBCH_skip_stop_req.stop, 1);
  EXPECT_EQ(p_l1a_MainCtx->NbSlotSmscb, 0);
}

TEST_F(Req, RandomAccessAndItsStop) {
  Confirm(Take(L1S_Q_MODE));
  // 0xD6 is 1101 0110: the top two bits give max_retrans 3 and the next four give tx_integer 5.
  SendReq(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{2, 7, 0xD6, 0x40, 8, 1});  // RachParam 11 0101 10
  const t_req o = Take(L1S_Q_MODE);
  const t_mode_CCCH_req& r = o.mode_CCCH_req;
  EXPECT_EQ(r.gsm_time.fn_mod42432, (v_l1a_RefTime + 5) % L1_FN_MOD);
  EXPECT_EQ(r.max_retrans, 3);
  EXPECT_EQ(r.tx_integer, 5);
  EXPECT_EQ(r.access_bursts.bsic, 0x2D);
  EXPECT_EQ(r.access_bursts.type, 1);
  EXPECT_EQ(r.ta_power.power, 7);
  EXPECT_EQ(r.estabcause, 0x40);
  // The same mode that an idle request without paging gets, so paging is off during random access.
  EXPECT_EQ(p_l1a_MainCtx->PagingMode, 4);
  EXPECT_EQ(p_l1a_MainCtx->TimeSlotNumber, 4);
  EXPECT_EQ(v_l1a_CsCallPending, 1);
  Confirm(o);
  EXPECT_EQ(v_l1a_Mode, L1A_F);
  SendBare(PH_STOP_RACH_REQ);
  const t_req stop = Take(L1S_Q_MODE);
  EXPECT_EQ(stop.stop_rach_req.exec_time.tdma_frame, (v_l1a_RefTime + 5) % L1_FN_MOD);
}

TEST_F(Req, AssignmentAlignsTheChannelStart) {
  Confirm(Take(L1S_Q_MODE));
  // Set by hand in place of a random access, which would end in this mode.
  v_l1a_Mode = L1A_F;
  // SDCCH/4 sub-channel 0 at every starting frame: never on a shifted
  // position 0 to 3 or 15 to 18.
  const u16 offset = p_l1a_MainCell->Near->Time.fn_mod42432;  // cell frame - serving frame
  // 102 frames are two 51-frame multiframes, so the loop meets each value of both positions
  // checked below.
  for (u16 ref = 0; ref < 102; ++ref) {
    At(ref);
    SendReq(PH_DEDICATED_REQ, Dedicated(kServing, 0x02, 4));
    const t_req o = Take(L1S_Q_MODE);
    ASSERT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_mode_SDCCH_req);
    const u32 g = o.mode_SDCCH_req.gsm_time.fn_mod42432;
    // The two positions of the start, in a cycle of 51 and one of 102 frames. A start at g = 20
    // would give a = (22 + 29) mod 51 = 0, and g = 40 would give b = (42 + 60) mod 102 = 0, so
    // neither may come out.
    const u32 a = ((g + 2) % 51 + 29) % 51, b = ((g + 2) % 102 + 60) % 102;
    EXPECT_FALSE(a <= 3 || (a >= 15 && a <= 18) || b <= 3 || (b >= 15 && b <= 18)) << ref;
    EXPECT_EQ(o.mode_SDCCH_req.gsm_time.fn_mod42432, o.mode_SDCCH_req.exec_time.tdma_frame + offset);
    // The order is taken but not confirmed, so the wait for its confirmation is ended by hand
    // before the next request.
    v_l1a_WaitMsg = 0;
  }
  // Full rate at position 9 modulo 13 moves 4 frames; its configuration.
  At(static_cast<u16>(13 * 10 + 9 - 5 - offset));
  Ph_DedicatedReq_t tch = Dedicated(kServing, 0x01 | (1 << 2), 1 | 0x20 | 0x80);  // speech, access 1, bursts, DTX
  tch.TimeSlot = 3;
  tch.TimAdv = 7;
  tch.CiphMode = 1;
  tch.CiphAlgo = 1;
  tch.CiphKey[0] = 0xAB;
  SendReq(PH_DEDICATED_REQ, tch);
  const t_req o = Take(L1S_Q_MODE);
  const t_mode_TCH_req& r = o.mode_TCH_req;
  ASSERT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_mode_TCH_req);
  // The clock was set 5 frames before cell frame 139, which is 9 modulo 13. The move of 4 frames
  // gives 143, a multiple of 13. The setting needs an offset of at most 134, or the cast to u16
  // would wrap.
  EXPECT_EQ(r.gsm_time.fn_mod42432, 13 * 10 + 9 + 4);
  // Timeslot 3 starts 3 x 625 = 1875 quarter bits into the frame; the modulo keeps the sum inside
  // the 5000 of one frame.
  EXPECT_EQ(r.exec_time.qb, (p_l1a_MainCell->Near->Time.Qb + 3 * 625) % 5000);
  EXPECT_EQ(r.config_action, 3);
  EXPECT_EQ(r.access_bursts.type, 1);
  EXPECT_EQ(r.access_bursts.random_ref, 0x33);
  // Rlt 3 is a coded radio link timeout: (3 + 1) x 4 = 16 blocks.
  EXPECT_EQ(r.rlc, 16);
  EXPECT_EQ(r.ta_power.ta, 7);
  EXPECT_EQ(r.chan_desc.dtx, 1);
  EXPECT_EQ(r.chan_desc.timeslot, 3);
  EXPECT_EQ(r.ciphering.ciphermode, 2);
  // The key bytes are packed two to a 16-bit word with the first byte on top, so 0xAB followed by
  // 0 reads 0xAB00.
  EXPECT_EQ(r.ciphering.cipherkey[0], 0xAB00);
  EXPECT_EQ(r.c0_arfcn, kServing);
  EXPECT_EQ(r.ma.ma[0], 600);
  EXPECT_EQ(s_l1a_Dbg.LastEvent, L1A_EV_SH);
  EXPECT_EQ(s_l1s_Dbg.NbTch, 1);
  const Msg_t cnf = ConfirmChannel(o);
  EXPECT_EQ(cnf.Header.v_OperationType, PH_DEDICATED_CNF);
  EXPECT_EQ(cnf.Body.Ph_DedicatedCnf.Crt, 0);
  EXPECT_EQ(cnf.Body.Ph_DedicatedCnf.C_Value, 40);
  EXPECT_EQ(cnf.Body.Ph_DedicatedCnf.SignVar, 9);
  EXPECT_EQ(v_l1a_Mode, L1A_D);
  EXPECT_EQ(p_l1a_MainCtx->ChanType, 1);
  ASSERT_NE(s_Reestab.Ctx, nullptr);  // the idle context, kept for re-establishment
  EXPECT_EQ(s_Reestab.Ctx->ChanType, 0);

  // Signalling to data restarts the channel; speech to signalling does not.
  Ph_ModChannelReq_t mod{};
  mod.MapConf = 0x01 | (3 << 2);  // data
  mod.AMRConf[1] = mod.AMRConf[2] = 0xFFFF;
  // The assignment above set mode 1, so this request goes from 1 to 3 and comes out as a whole new
  // MP_mode_TCH_req. The next one, from 3 to 4, needs just an MP_chan_mode_req.
  SendReq(PH_MOD_CHANNEL_REQ, mod);
  const t_req restart = Take(L1S_Q_MODE);
  EXPECT_EQ(restart.s_Header.s_FsmHeader.v_OperationType, MP_mode_TCH_req);
  EXPECT_EQ(restart.mode_TCH_req.config_action, 1);
  // The restart carries 255, not the timing advance 7 of the assignment.
  EXPECT_EQ(restart.mode_TCH_req.ta_power.ta, 255);
  Confirm(restart);
  mod.MapConf = 0x01 | (4 << 2);  // still data
  SendReq(PH_MOD_CHANNEL_REQ, mod);
  EXPECT_EQ(Take(L1S_Q_MODE).s_Header.s_FsmHeader.v_OperationType, MP_chan_mode_req);
  EXPECT_EQ(GdCount(), 0u);
}

// Runs each access type towards a neighbour and checks which timing advance the order carries, or
// which answer RR gets when the request is refused. No order is confirmed, so the serving cell
// stays the main cell throughout.
TEST_F(Req, HandoverTargetsAndTimingAdvance) {
  Confirm(Take(L1S_Q_MODE));
  v_l1a_Mode = L1A_D;
  p_l1a_MainCtx->ChanType = 4;
  Neighbour(kNeighbour, 3, 200, 0x21);
  struct Case {
    u16 arfcn;
    u8 act_mode;
    u8 tim_adv;
    s8 real;
    u8 crt;  // 255: the order is posted
    u8 ta;
  };
  // Time difference: 2500 x 3 + (200 - 0) / 2 = 7600; modulo 2500: 100.
  const Case cases[] = {
      {999, 1, 0, 0, 2, 0},       {kNeighbour, 0, 9, 0, 255, 0},   {kNeighbour, 1, 0, 0, 0, 0},
      {kNeighbour, 2, 255, 0, 255, 1}, {kNeighbour, 2, 40, 0, 255, 40}, {kNeighbour, 3, 0, -60, 255, 0},
      {kNeighbour, 2 | 8, 70, 0, 3, 0}, {kNeighbour, 2, 70, 0, 255, 63},
  };
  for (const Case& c : cases) {
    // With the serving cell's timing at zero, the time difference is the neighbour's own offset
    // and Qb.
    p_l1a_MainCell->Near->Time = {};
    Ph_DedicatedReq_t r = Dedicated(c.arfcn, 0x02, c.act_mode);
    r.TimAdv = c.tim_adv;
    r.RealTimeDiff = c.real;
    SendReq(PH_DEDICATED_REQ, r);
    // Just 2 (unknown cell) and 3 end in an answer. The 0 in the third row is not a refusal: it
    // goes on to the order checks like 255.
    if (c.crt == 2 || c.crt == 3) {
      const auto sent = Sent();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_DedicatedCnf.Crt, c.crt);
      EXPECT_FALSE(Waiting(L1S_Q_MODE));
      continue;
    }
    const t_req o = Take(L1S_Q_MODE);
    if (c.act_mode == 1) {
      EXPECT_EQ(o.mode_SDCCH_req.ta_power.ta, 63);  // 7600 modulo 2500 is 100, above 63
    } else {
      // Type 0 ignores the 9 it was given and starts at 0. Type 2 uses the given value: 255
      // becomes 1, 40 stays and 70 is cut to 63. The same 70 with bit 8 set in the access mode is
      // refused with 3 instead of being cut.
      EXPECT_EQ(o.mode_SDCCH_req.ta_power.ta, c.ta) << int(c.act_mode) << " " << int(c.tim_adv);
    }
    EXPECT_EQ(o.mode_SDCCH_req.c0_arfcn, kNeighbour);
    EXPECT_EQ(o.mode_SDCCH_req.access_bursts.bsic, 0x21);
    EXPECT_EQ(vl_l1a_MobileTimeDiff, 7600);
    // The old cell is kept when the order is posted, before any confirmation, so that RR can
    // return to it if the handover fails.
    EXPECT_EQ(s_Reestab.Cell, p_l1a_MainCell);
    v_l1a_WaitMsg = 0;
  }
  // Access type 3: 7600 + 60 = 7660, low byte 236, above 230: 0.
  EXPECT_EQ(s_l1s_Dbg.AHO, 1);
  // The two counters add up to the six posted orders; the two refused rows are not counted.
  EXPECT_EQ(s_l1s_Dbg.SHO, 5);
  const u8 events[][2] = {{0, L1A_EV_NSH}, {1, L1A_EV_SH}, {2, L1A_EV_PSH}, {3, L1A_EV_SSH}, {4, L1A_EV_AS}};
  for (const auto& e : events) {
    SendReq(PH_DEDICATED_REQ, Dedicated(kServing, 0x02, e[0]));
    EXPECT_EQ(s_l1a_Dbg.LastEvent, e[1]);
    s_l1s_Fifo[L1S_Q_MODE].count = 0;
    v_l1a_WaitMsg = 0;
  }
}

// Follows a starting time through its three outcomes: near enough to order at once, far enough to
// hold the request on a timer, and too late. Zeroed cell timing makes cell frames equal to serving
// frames, so StartTime compares directly with the clock.
TEST_F(Req, StartingTimes) {
  Confirm(Take(L1S_Q_MODE));
  v_l1a_Mode = L1A_F;
  p_l1a_MainCell->Near->Time = {};
  const u16 now = 1000;
  At(now);
  // 8 frames away: ordered at once, two frames before its start.
  Ph_DedicatedReq_t r = Dedicated(kServing, 0x02, 4);
  r.StartTime = static_cast<u16>((now + 8) % L1_FN_MOD);
  SendReq(PH_DEDICATED_REQ, r);
  t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.mode_SDCCH_req.exec_time.tdma_frame, now + 6);
  v_l1a_WaitMsg = 0;

  // 31 frames away with a before-allocation: the channel starts now on it,
  // timer 2 runs 11 ticks, then the after-allocation follows.
  r.StartTime = static_cast<u16>((now + 31) % L1_FN_MOD);
  r.MaioBefore = 2;
  r.NbFreqBefore = 1;
  r.MaBefore[0] = 700;
  r.FreqBandBefore = PH_BAND_DCS;
  SendReq(PH_DEDICATED_REQ, r);
  // The request is held here for its after-allocation while the channel already starts on the
  // before-allocation. The pointer is null again once the timer has used it.
  ASSERT_NE(p_l1a_HoMsg, nullptr);
  EXPECT_EQ(RtkTimerExtractValue(L1A_TIMER_HO), 11u + 1);  // and the tick under way
  o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.mode_SDCCH_req.ma.ma[0], 700);
  EXPECT_EQ(o.mode_SDCCH_req.ma.maio, 2);
  // RR gets its answer with the first order, without waiting for the after-allocation.
  EXPECT_EQ(ConfirmChannel(o).Body.Ph_DedicatedCnf.Crt, 0);
  // Two ticks here make one timer tick: 22 for the 11 of this timer, as 20 stand for 10 in the
  // frequency redefinition test.
  Tick(22);
  const t_req redef = Take(L1S_Q_MODE);
  EXPECT_EQ(redef.s_Header.s_FsmHeader.v_OperationType, MP_freq_redef_req);
  EXPECT_EQ(redef.freq_redef_req.ma.ma[0], 600);
  EXPECT_EQ(redef.freq_redef_req.gsm_time.fn_mod42432, r.StartTime);
  EXPECT_TRUE(v_l1a_SecondChanDesc);
  EXPECT_EQ(p_l1a_HoMsg, nullptr);

  // A starting time less than two frames ahead of the order is refused.
  Confirm(redef);
  din3_GdClearReports();
  l1a1_25CreateModeTchReq(p_l1a_MainCtx, p_l1a_MainCell, 1, PH_DEDICATED_REQ);
  EXPECT_FALSE(HasGd(1, 0x1B011900));  // no starting time
  s_l1s_Fifo[L1S_Q_MODE].count = 0;
  v_l1a_WaitMsg = 0;
  // The clock was put at 1000, so frame 100 is already past.
  p_l1a_MainCtx->StartTime = 100;
  l1a1_25CreateModeTchReq(p_l1a_MainCtx, p_l1a_MainCell, 1, PH_DEDICATED_REQ);
  EXPECT_TRUE(HasGd(1, 0x1B011900));
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
}

TEST_F(Req, FrequencyRedefinitionAndReestablishment) {
  Confirm(Take(L1S_Q_MODE));
  v_l1a_Mode = L1A_F;
  SendReq(PH_DEDICATED_REQ, Dedicated(kServing, 0x02, 4));
  // The answer is not looked at. The step is needed because it brings layer 1 into dedicated mode
  // and keeps the idle context that the re-establishment below uses.
  ConfirmChannel(Take(L1S_Q_MODE));
  const u16 now = 1000;
  At(now);
  struct Case {
    u16 start;
    u8 crt;
  };
  // Starting times wrap, so far ahead counts as past: 1000 + 42000 = 43000, modulo 42432 is 568,
  // which lies 432 frames behind 1000 and is answered with 4. 40 frames ahead is accepted.
  for (Case c : {Case{static_cast<u16>((now + 40) % L1_FN_MOD), 0}, Case{static_cast<u16>((now + 42000) % L1_FN_MOD), 4}}) {
    Ph_ModAllocReq_t m{};
    m.StartTime = c.start;
    m.Maio = 255;
    SendReq(PH_MOD_ALLOC_REQ, m);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, PH_MOD_ALLOC_CNF);
    EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_Cnf.Crt, c.crt);
    // Neither request leaves its starting time in the context, where it would affect a later
    // order.
    EXPECT_EQ(p_l1a_MainCtx->StartTime, 0xFFFF);
  }
  Ph_ModAllocReq_t m{};
  m.StartTime = 0xFFFF;
  m.Maio = 1;
  // A Maio of 1 with neither a starting time nor a frequency is reported. Once both are filled in
  // below, the same Maio is accepted.
  SendReq(PH_MOD_ALLOC_REQ, m);
  EXPECT_TRUE(HasGd(1, 0x1B010C00));
  // 30 frames away: timer 1 for 10 ticks, then the order.
  m.StartTime = static_cast<u16>((now + 30) % L1_FN_MOD);
  m.NbFreq = 1;
  m.Ma[0] = 777;
  m.FreqBand = PH_BAND_DCS;
  m.Tsc = 6;
  SendReq(PH_MOD_ALLOC_REQ, m);
  EXPECT_EQ(RtkTimerExtractValue(L1A_TIMER_FREQ_REDEF), 10u + 1);
  EXPECT_FALSE(Waiting(L1S_Q_MODE));
  Tick(20);
  const t_req o = Take(L1S_Q_MODE);
  EXPECT_EQ(o.freq_redef_req.ma.ma[0], 777);
  EXPECT_EQ(o.freq_redef_req.chan_desc.tsc, 6);
  EXPECT_EQ(p_l1a_FreqRedef, nullptr);
  Confirm(o);

  // Re-establishment on the kept context.
  SendBare(PH_REESTAB_REQ);
  const t_req re = Take(L1S_Q_MODE);
  EXPECT_EQ(re.mode_SDCCH_req.c0_arfcn, kServing);
  // The re-establishment counts as a failed handover, even though the channel was given up here
  // without one.
  EXPECT_EQ(s_l1s_Dbg.HO_Fail, 1);
  Confirm(re);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, PH_REESTAB_CNF);
  EXPECT_EQ(s_Reestab.Ctx, nullptr);
  // The confirmation used up the kept context, so a second request has nothing to return to and is
  // reported.
  SendBare(PH_REESTAB_REQ);
  EXPECT_TRUE(HasGd(1, 0x1B010900));
}

// Both parts work outside L1S_Q_MODE, so the idle order of SetUp can stay where it is.
TEST_F(Req, FastPowerAnswerAndTemperature) {
  s_l1a_FastPwrReq = {10, -60};
  l1a1_28ProdFastPowerReq();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const Msg_t m = sent[0].As<Msg_t>();
  EXPECT_EQ(m.Body.Ph_PowerInd.Meas[0].Arfcn, 10);
  // The level is given in dBm here and RxLev counts from -110: -60 + 110 = 50.
  EXPECT_EQ(m.Body.Ph_PowerInd.Meas[0].RxLev, 50);
  // Other channels sit at the index of their own number, as 11 and 547 do. Channel 10 went to the
  // front as the cell, and 549 fills its place.
  EXPECT_EQ(m.Body.Ph_PowerInd.Meas[10].Arfcn, 549);
  EXPECT_EQ(m.Body.Ph_PowerInd.Meas[11].Arfcn, 11);
  EXPECT_EQ(m.Body.Ph_PowerInd.Meas[547].Arfcn, 547);
  EXPECT_EQ(s_l1a_FastPwrReq.CellArfcn, 0);

  Sent();
  l1s9_47SendMpTempMeasReq();
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, MOBI_HA2D_READ_REQ);
  EXPECT_EQ(sent[0].to, PROCESS_HA2D);
  const t_Ha2dReadRequest q = sent[0].As<t_Ha2dReadRequestMsg>().Body;
  EXPECT_EQ(q.v_RequestedAdc, 2u);
  EXPECT_EQ(q.v_RequestId, 1);
  EXPECT_EQ(q.v_RequesterId, 0);
  EXPECT_EQ(q.v_AdcMode, 1);
  EXPECT_EQ(q.v_MeasTime, 0);
  auto* cnf = static_cast<t_Ha2dReadConfirmMsg*>(RtkGetMemory(sizeof(t_Ha2dReadConfirmMsg)));
  cnf->Header.v_OperationType = MOBI_HA2D_READ_CNF;
  // The 2, 1 and 0 repeat the figures of the request; the temperature passes through to L1S_Q_TEMP
  // unchanged.
  cnf->Body = {2, 31500000, 1, 0};
  Mail(reinterpret_cast<Msg_t*>(cnf), PROCESS_HA2D);
  const t_req t = Take(L1S_Q_TEMP);
  EXPECT_EQ(t.s_Header.s_FsmHeader.v_OperationType, MP_temp_meas_cnf);
  EXPECT_EQ(t.temp_meas_cnf.temperature, 31500000);
}

TEST_F(Req, ReportsBecomeIndications) {
  Confirm(Take(L1S_Q_MODE));
  // BCCH and PAGCH blocks.
  At(51 * 13 + 4);
  l1s9_7SendMpRxBcchInd();
  l1s9_9SendMpRxPagchInd();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_CcchInd.ChanType, 2);
  // The clock stands in multiframe 13, so the broadcast block is numbered 13 mod 8 = 5.
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_CcchInd.Scn, 13 % 8);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_CcchInd.Arfcn, kServing);
  EXPECT_EQ(sent[1].As<Msg_t>().Body.Ph_CcchInd.ChanType, 1);
  EXPECT_EQ(sent[1].As<Msg_t>().Body.Ph_CcchInd.Scn, 0);

  // Cell broadcast: the slot counts from 1.
  t_l1s_Msg* cb = l1s59_0MsgInit(MP_rx_CBCH_ind);
  cb->CBCH_ind.slot = 4;
  cb->CBCH_ind.bfi = 1;
  Send(cb);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_SmscbDataInd.SmscbSlotNumber, 5);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_SmscbDataInd.Bfi, 1);

  // Idle measurements.
  t_l1s_Msg* meas = l1s59_0MsgInit(MP_meas_ind);
  // The length counts 5 words plus 2 for each neighbour, and NbMeas is worked back from it: (9 -
  // 5) / 2 = 2.
  meas->meas_ind.meas.length = 2 * 2 + 5;
  meas->meas_ind.meas.rxlev_full = -150;
  meas->meas_ind.meas.freq_neighb[0] = 80;
  meas->meas_ind.meas.rxlev_neighb[0] = -200;
  meas->meas_ind.meas.freq_neighb[1] = 90;
  meas->meas_ind.meas.rxlev_neighb[1] = 510;
  Send(meas);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const Ph_IdleMeasInd_t im = sent[0].As<Msg_t>().Body.Ph_IdleMeasInd;
  EXPECT_EQ(im.Serving.Arfcn, kServing);
  // Layer 1 reports levels in half dB: -150 / 2 + 110 = 35, and for the first neighbour -200 / 2 +
  // 110 = 10.
  EXPECT_EQ(im.Serving.RxLev, 35);
  EXPECT_EQ(im.NbMeas, 2);
  EXPECT_EQ(im.Meas[0].RxLev, 10);
  // The 510 comes out as 255, not as 510 / 2 + 110 = 365, which would not fit in a byte.
  EXPECT_EQ(im.Meas[1].RxLev, 255);
  EXPECT_EQ(s_l1a_Dbg.RxLev, 35);

  t_l1s_Msg* aloha = l1s59_0MsgInit(MP_aloha_51_ind);
  aloha->aloha_51_ind.fn = 123456;
  aloha->aloha_51_ind.random_reference = 0x5A;
  Send(aloha);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_AlohaInd.FrameNumber, 123456u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_AlohaInd.AlohaRef, 0x5A);
}

// Stands in for the hook in p_l1s_CalcInstance and gives the same instance for any data block.
u8 SapiZero(Ph_DataInd_t*) { return 0; }

TEST_F(Req, SacchReportsInDedicatedMode) {
  Confirm(Take(L1S_Q_MODE));
  v_l1a_Mode = L1A_D;
  p_l1s_CalcInstance = SapiZero;
  // Seven synchronised near cells: MeasNear holds six.
  for (u16 i = 0; i < 7; ++i) Neighbour(static_cast<u16>(100 + i), 0, 0, 1);
  // Builds one SACCH report: the first two bytes of the block are the ordered power and timing
  // advance, and nine neighbours follow in the measurements. Numbers 100 to 106 are the
  // synchronised cells; 207 and 208 are unknown.
  auto SacchReport = [](u8 bfi, u8 ta) {
    t_l1s_Msg* s = l1s59_0MsgInit(MP_rx_SACCH_ind);
    u8 block[23] = {9, ta};
    l1_BytesToWords(s->SACCH_ind.data, block, 22);
    s->SACCH_ind.bfi = bfi;
    t_meas& m = s->SACCH_ind.meas;
    m.meas_valid = 1;
    m.length = 9 * 2 + 5;
    m.rxlev_full = -100;
    m.rxlev_sub = -120;
    m.rxqual_full = 3;
    for (u16 i = 0; i < 9; ++i) {
      m.freq_neighb[i] = static_cast<u16>(i < 7 ? 100 + i : 200 + i);
      m.rxlev_neighb[i] = -160;
    }
    l1s9_SendToL1a(s);
  };
  // The top bit is not part of the value: 0x85 without it is 5.
  SacchReport(0, 0x85);  // TA 5 with the spare bit
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].op, PH_DATA_IND);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_DataInd.DataChanType, 1);
  EXPECT_EQ(p_l1a_MainCtx->TxPower, 9);
  EXPECT_EQ(p_l1a_MainCtx->TimingAdvance, 5);
  const Ph_DediMeasInd_t d = sent[1].As<Msg_t>().Body.Ph_DediMeasInd;
  EXPECT_EQ(d.RxLevFull, 60);
  EXPECT_EQ(d.RxLevSub, 50);
  EXPECT_EQ(d.RxQualFull, 3);
  // The seventh synchronised cell, 106, finds MeasNear full and joins the unknown 207 and 208 in
  // MeasFar, which makes three there.
  EXPECT_EQ(d.NbMeasNear, 6);
  EXPECT_EQ(d.NbMeasFar, 3);
  EXPECT_EQ(d.MeasFar[0].Arfcn, 106);  // the seventh near cell
  EXPECT_EQ(s_l1a_Dbg.RxQual, 3);

  SacchReport(0, 127);  // no timing advance ordered
  EXPECT_EQ(p_l1a_MainCtx->TimingAdvance, 5);
  Sent();
  v_l1a_LockedCell = 100;
  // Two things change at once. The bad block yields no PH_DATA_IND, so one message comes instead
  // of two, and with a locked cell set the measurements name no neighbour, not even 100 itself.
  SacchReport(1, 0);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_DediMeasInd.NbMeasNear, 0);
  EXPECT_EQ(sent[0].As<Msg_t>().Body.Ph_DediMeasInd.NbMeasFar, 0);
  v_l1a_LockedCell = 0;
  // The hook and the locked cell are globals that outlive the test, so both are put back for the
  // tests that follow.
  p_l1s_CalcInstance = l1a2_37NullInit;
}

}  // namespace
