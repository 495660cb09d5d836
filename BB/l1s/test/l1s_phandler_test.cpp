// The packet result handlers through the result interrupt: early decoding
// of paging blocks, the empty-paging rule, PCCCH blocks by coding scheme,
// the serving BCCH and its slot retry, the BA cursor, consistency reports
// and the ignored codes.
#include <gtest/gtest.h>

#include <vector>

#include "l1s11idle.h"
#include "l1s17pack.h"
#include "l1stest.h"

namespace {

// Feeds made-up DSP results to the layer 1 result handling and checks the state, messages and
// reports that come out. A test sets the mode and local state, queues the awaited code with
// Expect, fills job result 0 with Block or Power, and calls Deliver, which consumes the queued
// code. Outcomes are read from the global sequencer state, from the recorded messages in got, and
// from the consistency reports. Expect, Deliver and the result writers all work on queue 0 and
// must stay in step. Messages and reports pile up within a test, so loops that count per case
// clear them first.
class PackHandler : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A, PROCESS_RLD});
    s_l1s_Lo = {};
    s_l1s_PackIdle51 = {};
    s_l1s_Gl.dsp_read_ba_index = s_l1s_Gl.GprsNeighPowerFieldIndex = 0;
    v_l1s_redpag_skip_first_frame = v_l1s_pagdec_monitleft = 0;
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
    s_l1s_Gl.SleepCounter = 0;  // inside a block: nothing rebuilt
    s_l1s_Gl.c0_arfcn = 871;
  }
  // The process id is the same 0x4038 that Deliver writes for queue 0; change both together.
  static void Expect(u16 vp_Code) {
    t_dsp_RxParam p{};
    p.ProcId = 0x4038;
    l1s56_17L1sExpect(vp_Code, &p);
  }
  // Leaves the job result in place, so a second call without a new Block or Power presents the
  // same sample again.
  static void Deliver() {
    a_Dsp_ProcId[0] = 0x4038;
    v_dsp_QueueId = 0;
    l1s60_0HandleResults();
  }
  // A decoded block in the DSP's layout (octet pairs swapped), -60 dBm.
  static void Block(const std::vector<u8>& rp_Block, u8 vp_Bfi, u8 vp_Cs = 0) {
    // The result is zeroed first, so a block shorter than 24 octets is padded with zeros. Index i
    // ^ 1 swaps within a pair: octet 0 goes to Data[1], octet 1 to Data[0]. Power is in eighths of
    // a dB, so -480 is -60 dBm.
    t_dsp_Rx_NB_Decode& r = a_Dsp_JobResult[0].rxnbdecode;
    r = {};
    r.PowerMeasure = -480;
    r.Snr = 8;
    r.Foi_Re = 1000;
    r.Bfi = vp_Bfi;
    r.CS_info = vp_Cs;
    for (u32 i = 0; i < rp_Block.size() && i < 24; ++i) r.Data[i ^ 1] = rp_Block[i];
  }
  // Writes the raw first word for codes that carry a bare measurement. The value is in eighths of
  // a dB and the handlers keep half dB, so -280 is stored as -70.
  static void Power(s16 vp_Value) { a_Dsp_JobResult[0].words[0] = static_cast<u16>(vp_Value); }
  size_t Count(t_OperationType op) const {
    size_t n = 0;
    for (const auto& r : got) n += r.op == op;
    return n;
  }
  // Copies the codes between the read and write cursors of queue 0. A cancelled entry that has not
  // been passed yet still shows up here.
  static std::vector<t_expect_code> Pending() {
    const t_seq_global& g = s_l1s_Gl;
    return std::vector<t_expect_code>(g.rret[0], g.wret[0]);
  }
};

const std::vector<u8> kEmptyPaging = {0x15, 0x06, 0x21, 0x00, 0x01, 0xF0};
const std::vector<u8> kPage = {0x21, 0x06, 0x21, 0x00, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04};

TEST_F(PackHandler, AnEarlyDecodingResultWithBfiChangesNothing) {
  for (u16 c : {93, 95, 97}) {
    Expect(c);
    Expect(c);
    Expect(static_cast<u16>(c + 1));
    const u32 vl_Ok = s_l1s_Dbg.Ccch_OK, vl_Ko = s_l1s_Dbg.Ccch_KO;
    Block(kPage, 1);
    Deliver();
    EXPECT_EQ(s_l1s_Dbg.Ccch_OK, vl_Ok) << c;
    EXPECT_EQ(s_l1s_Dbg.Ccch_KO, vl_Ko) << c;
    // Three codes were queued and the bad block used up one, so c and c + 1 must still be waiting
    // for the later bursts.
    EXPECT_EQ(Pending(), (std::vector<t_expect_code>{c, static_cast<t_expect_code>(c + 1)})) << c;
    // A decoded block cancels the rest of it.
    Block(kPage, 0);
    Deliver();
    EXPECT_EQ(s_l1s_Dbg.Ccch_OK, vl_Ok + 1) << c;
    EXPECT_EQ(Pending(), std::vector<t_expect_code>{L1S_CODE_CANCELLED}) << c;
    Deliver();  // the cancelled entry is skipped, nothing else awaited
    // Both the code cursors and their debug twins go back to the start of the buffers, so the next
    // code begins with an empty queue.
    s_l1s_Gl.rret[0] = s_l1s_Gl.wret[0] = s_l1s_Gl.ret;
    s_l1s_Gl.rdebug[0] = s_l1s_Gl.wdebug[0] = s_l1s_Gl.debug;
    din3_GdClearReports();
  }
  // got is not cleared in the loop: one indication for each of the three codes, from its good
  // block alone.
  EXPECT_EQ(Count(MP_rx_PAGCH_ind), 3u);
}

TEST_F(PackHandler, AnEmptyOwnBlockMakesTheNextOneCompare) {
  struct Case {
    u16 code;
    u8 action, skip;
    const std::vector<u8>* block;
    u8 action_after;
    size_t forwarded;
  };
  // An empty block moves PagingAction from 0 to 1 and from 2 to 3, while 1 stays as it is. In the
  // third case the skip flag is set: the block only uses up the flag and the action stays 0. A
  // real page leaves the action alone and is forwarded.
  const Case cases[] = {
      {94, 0, 0, &kEmptyPaging, 1, 0}, {93, 0, 0, &kEmptyPaging, 1, 0}, {94, 0, 1, &kEmptyPaging, 0, 0},
      {94, 0, 0, &kPage, 0, 1},        {96, 2, 0, &kEmptyPaging, 3, 0}, {94, 1, 0, &kEmptyPaging, 1, 0},
  };
  for (const Case& c : cases) {
    got.clear();
    s_l1s_Lo.idle.PagingAction = c.action;
    v_l1s_redpag_skip_first_frame = c.skip;
    Expect(c.code);
    Block(*c.block, 0);
    Deliver();
    EXPECT_EQ(s_l1s_Lo.idle.PagingAction, c.action_after) << c.code << "/" << int(c.action);
    EXPECT_EQ(Count(MP_rx_PAGCH_ind), c.forwarded) << c.code;
    // The block is compared by address, so a case has to point at kEmptyPaging itself, not at a
    // copy with the same octets.
    if (c.block == &kEmptyPaging && c.action != 1) {
      EXPECT_EQ(v_l1s_redpag_skip_first_frame, 0);
    }
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackHandler, PccchBlocksWithAnotherCodingSchemeAreNotForwardedByThePagingCodes) {
  struct Case {
    u16 code;
    u8 mode, cs;
    size_t forwarded;
  };
  // Code 181 is run with both schemes to show that CS alone decides: 1 is dropped, 0 is forwarded.
  // 131 forwards nothing even with CS 0, whereas 133, 140 and 182 do forward blocks with a nonzero
  // CS.
  const Case cases[] = {
      {129, L1S_MODE_PACK_IDLE_52, 1, 0},        {130, L1S_MODE_PACK_IDLE_52, 0, 1},
      {131, L1S_MODE_PACK_IDLE_52, 0, 0},        {139, L1S_MODE_PACK_IDLE_52_REORG, 1, 0},
      {181, L1S_MODE_PACK_PCCCH, 1, 0},          {181, L1S_MODE_PACK_PCCCH, 0, 1},
      {133, L1S_MODE_PACK_IDLE_52, 1, 1},        {140, L1S_MODE_PACK_IDLE_52_REORG, 3, 1},
      {182, L1S_MODE_PACK_PCCCH, 2, 1},
  };
  for (const Case& c : cases) {
    got.clear();
    s_l1s_Gl.mode = c.mode;
    Expect(c.code);
    Block(kPage, 0, c.cs);
    Deliver();
    EXPECT_EQ(Count(MP_pack_rx_PCCCH_ind), c.forwarded) << c.code << " CS " << int(c.cs);
    EXPECT_EQ(Count(MP_rx_PAGCH_ind), 0u);
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackHandler, InPacketIdle52EveryGoodFlaggedBlockCountsEmpty) {
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  struct Case {
    u16 code;
    u8 bfi, cs, action, action_after;
  };
  // Only the step from 2 to 3 exists here, and it needs both bfi 0 and cs 0. Unlike the
  // 51-multiframe rule, action 0 is not moved to 1.
  const Case cases[] = {
      {132, 0, 0, 2, 3}, {131, 0, 0, 2, 3}, {132, 1, 0, 2, 2},
      {132, 0, 1, 2, 2}, {132, 0, 0, 3, 3}, {132, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    s_l1s_Lo.pack_idle_52.PagingAction = c.action;
    Expect(c.code);
    Block(kPage, c.bfi, c.cs);  // a page, yet empty for this rule
    Deliver();
    EXPECT_EQ(s_l1s_Lo.pack_idle_52.PagingAction, c.action_after)
        << c.code << " bfi " << int(c.bfi) << " cs " << int(c.cs) << " from " << int(c.action);
  }
  EXPECT_EQ(Count(MP_pack_rx_PCCCH_ind), 0u);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackHandler, GainStepsFollowTheCarrierOfTheBurst) {
  t_seq_global& g = s_l1s_Gl;
  struct Case {
    u16 code;
    u8 mode;
    s16 t_seq_global::*gain;  // the one that moves
  };
  const Case cases[] = {
      {135, L1S_MODE_PACK_IDLE_52, &t_seq_global::pbcch_agc}, {137, L1S_MODE_PACK_IDLE_52, &t_seq_global::pbcch_agc},
      {136, L1S_MODE_PACK_IDLE_52, &t_seq_global::c0_agc},    {138, L1S_MODE_PACK_IDLE_52, &t_seq_global::c0_agc},
      {127, L1S_MODE_PACK_IDLE_52, &t_seq_global::cn_agc},    {129, L1S_MODE_PACK_IDLE_52, &t_seq_global::cn_agc},
  };
  for (const Case& c : cases) {
    g.mode = c.mode;
    g.c0_agc = g.cn_agc = g.pbcch_agc = -100;
    s_l1s_Lo.pack_idle_52.Sleep[0] = L1S_NOTHING_PLANNED;
    g.psi_to_decode.psi_to_decode = 3;
    Expect(c.code);
    Block(kPage, 1);  // -480, far under the gain of all three, in both views
    Deliver();
    const s16 vl_Moved = g.*c.gain;
    EXPECT_LT(vl_Moved, -100) << c.code;
    // The two other gains must keep exactly -100, which catches a handler that updates the wrong
    // carrier along with the right one.
    for (s16 t_seq_global::*o : {&t_seq_global::c0_agc, &t_seq_global::cn_agc, &t_seq_global::pbcch_agc}) {
      if (o != c.gain) {
        EXPECT_EQ(g.*o, -100) << c.code;
      }
    }
  }
}

TEST_F(PackHandler, ABadServingBcchBlockIsReportedAndItsSlotReadAgain) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  i.SysInfoMap = 0x7FBF;       // TC4 wanted
  i.CurSysInfoMapOld = 0x7FBF;
  i.CurSysInfoMap = 0x7FFF;    // marked when the block was read
  const u32 vl_Ko = s_l1s_Dbg.BcchS_KO;
  Expect(99);
  Block({0x01, 0x06, 0x00}, 1);
  Deliver();
  ASSERT_EQ(Count(MP_error_ind), 1u);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().error_ind.error, 6);
  // A clear bit in the map means the slot is still to be read. The bad block puts the old map
  // back, so bit 0x40, set when the block was read, is clear again.
  EXPECT_EQ(i.CurSysInfoMap, 0x7FBF);
  EXPECT_EQ(s_l1s_Dbg.BcchS_KO, vl_Ko + 1);
}

TEST_F(PackHandler, Si13InTc4CompletesThePairOrTheSlotIsReadAgain) {
  struct Case {
    u8 type;  // message type of the block
    u8 si2ter_requested;
    bool retried;
  };
  t_IDLE_local& i = s_l1s_Lo.idle;
  t_l1s_PackIdle51& p = s_l1s_PackIdle51;
  // Case 1 has only SI13 requested and receives it, so the check ends. Case 2 brings another
  // message type. Case 3 brings SI13 while the SI2ter also requested is still missing, so the slot
  // is read again.
  for (const Case c : {Case{0, 0, false}, Case{3, 0, true}, Case{0, 1, true}}) {
    got.clear();
    i.SysInfoMap = i.CurSysInfoMapOld = 0x7FBF;
    // Differs from the old map in bits 0 and 6, so a restored map (0x7FBF) cannot be mistaken for
    // an untouched one (0x7FFE).
    i.CurSysInfoMap = 0x7FFE;
    p.check_for_si13 = 1;
    p.si13_is_requested = 1;
    p.si2ter_tc4_is_requested = c.si2ter_requested;
    p.si13_decoded = p.si2ter_tc4_decoded = 0;
    Expect(99);
    Block({0x01, 0x06, c.type}, 0);
    Deliver();
    EXPECT_EQ(Count(MP_rx_BCCH_ind), 1u);
    EXPECT_EQ(i.CurSysInfoMap, c.retried ? 0x7FBF : 0x7FFE) << int(c.type);
    EXPECT_EQ(p.check_for_si13, c.retried ? 1 : 0) << int(c.type);
  }
}

TEST_F(PackHandler, AWrapOverEmptyEntriesLandsOnTheFirstUsedOne) {
  t_seq_global& g = s_l1s_Gl;
  for (u16& f : g.BaFreq) f = 0xFFFF;
  for (u8 k = 2; k <= 4; ++k) g.BaFreq[k] = static_cast<u16>(600 + k);
  g.ba_indexMax = 5;
  s_l1s_Gl.dsp_read_ba_index = 4;
  Expect(108);
  Power(-280);  // -70 half dB
  Deliver();
  // The power table has a stride of five fields per list entry: the sample belongs to entry 4,
  // field 0, where the cursor stood before the wrap. The wrap then passes the empty entries 0 and
  // 1, stops at 2 and moves to field 1.
  EXPECT_EQ(g.GprsNeighPower[5 * 4 + 0], -70);
  EXPECT_EQ(s_l1s_Gl.dsp_read_ba_index, 2);
  EXPECT_EQ(s_l1s_Gl.GprsNeighPowerFieldIndex, 1);
  Expect(107);
  Power(-320);
  Deliver();
  EXPECT_EQ(g.GprsNeighPower[5 * 2 + 1], -80);  // entry 2, field 1
  EXPECT_EQ(g.NcPower[2], -80);
  EXPECT_EQ(g.NbNcPower[2], 1);
  EXPECT_EQ(s_l1s_Gl.dsp_read_ba_index, 3);
  EXPECT_EQ(GdCount(), 0u);
  // A wrap read past the list is a consistency report.
  s_l1s_Gl.dsp_read_ba_index = L1_BA_MAX;
  Expect(108);
  Deliver();
  EXPECT_TRUE(HasGd(1, 0x13110012));
  // Even after the report the cursor ends on the first used entry, so the following reading starts
  // inside the list.
  EXPECT_EQ(s_l1s_Gl.dsp_read_ba_index, 2);
}

TEST_F(PackHandler, ResultsOutsideTheirModesAreReportedAndIgnoredCodesChecked) {
  struct Case {
    u16 code;
    u8 mode;
    u32 report;  // 0: none
  };
  const Case cases[] = {
      {89, L1S_MODE_PACK_IDLE_52, 0x1311000C}, {125, L1S_MODE_PACK_CCCH, 0x1311001D},
      {147, L1S_MODE_PACK_IDLE_51, 0x1311002D}, {300, L1S_MODE_PACK_IDLE_51, 0},
      {400, L1S_MODE_PACK_IDLE_51, 0x13110302}, {275, L1S_MODE_PACK_IDLE_51, 0},
  };
  for (const Case& c : cases) {
    // Without this, a report left by an earlier case would make the cases that expect none fail.
    din3_GdClearReports();
    s_l1s_Gl.mode = c.mode;
    Expect(c.code);
    Block(kPage, 1);
    Deliver();
    if (c.report)
      EXPECT_TRUE(HasGd(1, c.report)) << c.code;
    else
      EXPECT_EQ(GdCount(), 0u) << c.code;
  }
}

TEST_F(PackHandler, TheLastCampaignSampleSendsTheConfirmation) {
  t_seq_global& g = s_l1s_Gl;
  g.PowerCnfMsg = l1s59_0MsgInit(MP_power_cnf);
  ASSERT_NE(g.PowerCnfMsg, nullptr);
  g.PowerCnfMsgUsed = 1;
  // The handler writes through this pointer, so it has to point into the message before the first
  // sample arrives.
  s_l1s_Lo.idle.PtrCnfMeasures = g.PowerCnfMsg->power_cnf.rxlev;
  Expect(125);
  Expect(126);
  Power(-400);
  Deliver();
  Power(-200);
  Deliver();
  ASSERT_EQ(Count(MP_power_cnf), 1u);
  const t_l1s_Msg m = got.back().As<t_l1s_Msg>();
  EXPECT_EQ(m.power_cnf.rxlev[0], -100);
  EXPECT_EQ(m.power_cnf.rxlev[1], -50);
  EXPECT_EQ(g.PowerCnfMsgUsed, 0);
  // Sending hands the message over, so the global pointer must be dropped together with the in-use
  // flag.
  EXPECT_EQ(g.PowerCnfMsg, nullptr);
}

TEST_F(PackHandler, TheLastPacketCampaignSampleAnswersAndEndsTheNestedMode) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  for (s16& v : p.Sleep) v = L1S_NOTHING_PLANNED;
  p.paging_action = 4;
  g.psi_to_decode.psi_to_decode = 3;
  g.mode = L1S_MODE_PACK_IDLE_52;
  // The push alone is not relied on: UpdateMode is called before g.mode is checked, here and again
  // after the campaign has ended the nested mode.
  l1s16_26PushAndSetMode(L1S_MODE_PACK_IDLE_52_REORG);
  l1s16_28UpdateMode();
  ASSERT_EQ(g.mode, L1S_MODE_PACK_IDLE_52_REORG);
  g.PowerCnfMsg = l1s59_0MsgInit(MP_pack_power_cnf);
  ASSERT_NE(g.PowerCnfMsg, nullptr);
  // An arbitrary marker: the answer must go out with the id already in the prepared message.
  g.PowerCnfMsg->s_Header.v_message_id = 7;
  g.PowerCnfMsgUsed = 1;
  p.PtrCnfMeasures = g.PowerCnfMsg->pack_power_cnf.power;
  p.Burst = 2;
  g.fn_mod42432 = 1234;
  // Only the last sample uses 149, which closes the campaign; the two before it use 148 and just
  // store. The answer then holds -100, -90 and -50.
  for (s16 v : {-400, -360, -200}) {
    Expect(v == -200 ? 149 : 148);
    Power(v);
    Deliver();
    EXPECT_EQ(s_l1s_Dbg.MeasuredPower, v / 4);
  }
  ASSERT_EQ(Count(MP_pack_power_cnf), 1u);
  EXPECT_EQ(Count(MP_power_cnf), 0u);
  const t_l1s_Msg m = got.back().As<t_l1s_Msg>();
  EXPECT_EQ(m.s_Header.v_message_id, 7);
  EXPECT_EQ(m.pack_power_cnf.exec_time.tdma_frame, 1234);
  EXPECT_EQ(m.pack_power_cnf.power[0], -100);
  EXPECT_EQ(m.pack_power_cnf.power[1], -90);
  EXPECT_EQ(m.pack_power_cnf.power[2], -50);
  EXPECT_EQ(g.PowerCnfMsgUsed, 0);
  EXPECT_EQ(g.PowerCnfMsg, nullptr);
  EXPECT_EQ(p.Burst, 0);
  EXPECT_FALSE(l1s16_37CheckModeNested());
  l1s16_28UpdateMode();
  EXPECT_EQ(g.mode, L1S_MODE_PACK_IDLE_52);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackHandler, PacketCampaignSamplesStayInsideTheAnswer) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  g.mode = L1S_MODE_PACK_IDLE_52_REORG;
  g.PowerCnfMsg = l1s59_0MsgInit(MP_pack_power_cnf);
  ASSERT_NE(g.PowerCnfMsg, nullptr);
  s16* const pl_Area = g.PowerCnfMsg->pack_power_cnf.power;
  // A marker in the last element, so that the first sample's write of -100 is visible.
  pl_Area[L1_POWER_MAX - 1] = 99;
  p.PtrCnfMeasures = pl_Area + L1_POWER_MAX - 1;
  Expect(148);
  Expect(148);
  Power(-400);
  Deliver();
  Deliver();  // one sample more than the request's frequencies
  EXPECT_EQ(pl_Area[L1_POWER_MAX - 1], -100);
  // One past the end is the full position: the second sample neither writes nor moves the pointer.
  EXPECT_EQ(p.PtrCnfMeasures, pl_Area + L1_POWER_MAX);
  // No closing code was delivered, so the message was never sent and the test still has to release
  // it.
  RtkReleaseMemory(g.PowerCnfMsg);
  g.PowerCnfMsg = nullptr;
}

}  // namespace
