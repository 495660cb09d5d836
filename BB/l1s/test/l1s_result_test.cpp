// GSM result handling: codes taken from the expect lists and their
// treatment, the readers they share, and the idle averaging of the
// measurement indication.
#include <gtest/gtest.h>

#include <vector>

#include "hostdsp.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

using l1test::Calls;
using l1test::Has;

// A test registers codes with Expect, writes the DSP's answer into a_Dsp_JobResult and runs the
// handler with Deliver. The effects are then read from the messages in got, from the recorded
// calls and from the layer 1 globals.
class Result : public l1test::L1sTest {
 protected:
  // The closing Calls() throws away what set-up itself recorded, so a test's first Calls() returns
  // its own calls.
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A});
    s_l1s_Gl.mode = L1S_MODE_IDLE;
    s_l1s_Gl.dsc = s_l1s_Gl.dsc_act = 45;
    Calls();
  }
  // Codes on a queue are taken in the order they are registered. The default job id matches that
  // of Deliver, since a mismatch on queue 0 can reset the DSP.
  static void Expect(u16 vp_Code, u8 q = 0, u16 vp_Proc = 0x4038) {
    t_dsp_RxParam p{};
    p.ProcId = vp_Proc;
    p.QueueType = q;
    l1s56_17L1sExpect(vp_Code, &p);
  }
  // Announces one finished job and treats it at once. No result is written here, so the caller has
  // to fill a_Dsp_JobResult first when the values matter.
  static void Deliver(u8 q = 0, u16 vp_Proc = 0x4038) {
    a_Dsp_ProcId[q] = vp_Proc;
    v_dsp_QueueId = q;
    l1s60_0HandleResults();
  }
  // A decoded block in the DSP's layout (octet pairs swapped), level -60 dBm.
  static void Block(const std::vector<u8>& rp_Block, u8 vp_Bfi, u8 q = 0) {
    // Levels arrive in eighths of a dB and are kept in halves: -480 is -60 dBm and is stored as
    // -120.
    t_dsp_Rx_NB_Decode& r = a_Dsp_JobResult[q].rxnbdecode;
    r = {};
    r.PowerMeasure = -480;
    r.Snr = 8;
    r.Toi = 12;
    r.Foi_Re = 1000;
    r.Bfi = vp_Bfi;
    // Octet 0 goes to Data[1] and octet 1 to Data[0]. Octets beyond those given stay zero from the
    // clearing above.
    for (u32 i = 0; i < rp_Block.size() && i < 24; ++i) r.Data[i ^ 1] = rp_Block[i];
  }
  // Fills a burst result word by word, for queue 0 alone.
  static void Info(s16 vp_FoiRe, s16 vp_FoiIm, u16 vp_Snr, s16 vp_Toi) {
    u16* w = a_Dsp_JobResult[0].words;
    w[0] = static_cast<u16>(-480);
    w[1] = vp_Snr;
    // The reader takes 12 off the reported timing, so adding it here lets a test state the offset
    // it expects to see summed.
    w[2] = static_cast<u16>(vp_Toi + 12);
    w[3] = static_cast<u16>(vp_FoiRe);
    w[4] = static_cast<u16>(vp_FoiIm);
  }
  static void Power(s16 vp_Value) { a_Dsp_JobResult[0].words[0] = static_cast<u16>(vp_Value); }
  // Empties got as well, so message contents have to be read from got before this is called.
  std::vector<t_OperationType> Ops() {
    std::vector<t_OperationType> v;
    for (const l1test::Received& r : got) v.push_back(r.op);
    got.clear();
    return v;
  }
  // Drops the other messages along with the errors: after this call Ops() can no longer show what
  // else was sent.
  std::vector<u16> Errors() {
    std::vector<u16> v;
    for (const l1test::Received& r : got)
      if (r.op == MP_error_ind) v.push_back(r.As<t_l1s_Msg>().error_ind.error);
    got.clear();
    return v;
  }
};

// An identity of length 1 and type 0, meaning nobody is paged. kPage below has length 5 and type
// 4, a TMSI, and so has to reach the task.
const std::vector<u8> kEmptyPaging = {0x15, 0x06, 0x21, 0x00, 0x01, 0xF0};
const std::vector<u8> kPage = {0x21, 0x06, 0x21, 0x00, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04};

TEST_F(Result, QueuesSixAndThreeAndThePacketCodesGoWhereTheyBelong) {
  Deliver(6);  // nothing registered: the uplink report
  Expect(100);
  Expect(159);
  Expect(300);
  // Taken before the deliveries because the check below is on the increase, not on an absolute
  // count.
  const u8 vl_Samples = s_l1s_Gl.NbBcchPower;
  for (int i = 0; i < 3; ++i) Deliver();
  s_l1s_Gl.mode = L1S_MODE_TCH_F;
  Deliver(3);  // queue 3 with nothing registered: a TCH block
  const std::vector<std::string> calls = Calls();
  // 100 is a serving BCCH block of an access mode, 300 an ignored code of
  // no consequence, 159 the transfer's serving-carrier sample: 100 and
  // 159 each add a serving-carrier sample.
  EXPECT_TRUE(calls.empty());
  // No result was filled in, so it is left open whether the block counts as good or bad; the sum
  // shows that it was treated once.
  EXPECT_EQ(s_l1s_Dbg.FullBcchS_OK + s_l1s_Dbg.FullBcchS_KO, 1u);
  EXPECT_EQ(s_l1s_Gl.NbBcchPower, vl_Samples + 2);
  EXPECT_EQ(s_l1s_Dbg.Tch_OK + s_l1s_Dbg.Tch_KO, 1u);  // treated as a TCH block
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  EXPECT_EQ(GdCount(), 0u);
  // An unannounced result is accepted on queues 6 and 3 above, but on queue 0 it is an error.
  Deliver();  // nothing left on queue 0
  EXPECT_TRUE(HasGd(1, 0x133C0101));
}

TEST_F(Result, ServingBurstsFeedTheTrackingSumsWhenGoodEnough) {
  struct Case {
    s16 foi_re;
    u16 snr;
    bool foi, toi;
  };
  // The second burst is worse in both values. It still raises FoiNb, while neither its frequency
  // nor its timing enters the sums.
  for (const Case& c : {Case{130, 3, true, true}, Case{129, 2, false, false}}) {
    s_l1s_Afc = {};
    s_l1s_Gl.toi_count = 0;
    s_l1s_Gl.toi_sum = 0;
    Expect(1);
    Info(c.foi_re, 50, c.snr, 3);
    Deliver();
    EXPECT_EQ(s_l1s_Afc.FoiNb, 1);
    EXPECT_EQ(s_l1s_Afc.SumFoiRe, c.foi ? 130 : 0);
    EXPECT_EQ(s_l1s_Afc.SumFoiIm, c.foi ? 50 : 0);
    EXPECT_EQ(s_l1s_Gl.toi_count, c.toi ? 1 : 0);
    EXPECT_EQ(s_l1s_Gl.toi_sum, c.toi ? 3 : 0);
  }
  // The power samples are not reset between the cases, so both bursts are there: the rejected one
  // still gives a level.
  EXPECT_EQ(s_l1s_Lo.idle.NbBcchPower, 2);
  EXPECT_EQ(s_l1s_Lo.idle.BcchPower[0], -120);
}

TEST_F(Result, PagingIsFilteredAndAnEarlyDecodeCancelsItsFinalResult) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  i.PagingAction = 0;
  // Code 2 is the early decode of the block whose final result is code 3. Code 19 stands behind
  // them to show which code the next delivery takes.
  Expect(2);
  Expect(3);
  Expect(19, 0, 0x402C);
  Block(kEmptyPaging, 0);
  Deliver();
  EXPECT_EQ(i.PagingAction, 1);
  EXPECT_TRUE(Ops().empty());  // empty paging is not forwarded
  EXPECT_EQ(s_l1s_Dbg.Ccch_OK, 1u);
  // Code 3 was cancelled: the next result is the power measurement's.
  Power(-480);
  Deliver(0, 0x402C);
  // -480 / 4. A level here proves that code 19 was taken, not code 3.
  EXPECT_EQ(s_l1s_Dbg.MeasuredPower, -120);
  EXPECT_EQ(GdCount(), 0u);

  // A page is forwarded; a bad final block counts and forwards nothing.
  Expect(3);
  Block(kPage, 0);
  Deliver();
  EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_PAGCH_ind});
  Expect(3);
  Block(kPage, 1);
  Deliver();
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(s_l1s_Dbg.Ccch_KO, 1u);

  // The second paging block moves PagingAction 2 to 3 only when empty.
  i.PagingAction = 2;
  Expect(4);
  Block(kPage, 0);
  Deliver();
  EXPECT_EQ(i.PagingAction, 2);
  Expect(5);
  Block(kEmptyPaging, 0);
  Deliver();
  EXPECT_EQ(i.PagingAction, 3);
  // The messages were not collected after the code 4 page, so this check covers that delivery too.
  EXPECT_TRUE(Ops().empty());
}

// The mode check only reports: the page is still forwarded.
TEST_F(Result, APagingCodeOutOfItsModeIsReportedAndStillTreated) {
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  Expect(7);
  Block(kPage, 0);
  Deliver();
  EXPECT_TRUE(HasGd(1, 0x133C0007));
  EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_PAGCH_ind});
}

TEST_F(Result, AFirstSchThatSucceedsTurnsTheSecondIntoASleepStep) {
  Expect(80, 0, 0x4040);
  Expect(81, 0, 0x4040);
  t_dsp_RxSch& r = a_Dsp_JobResult[0].sch;
  r = {};
  r.Snr = 8;
  r.Toi = 46;
  r.Data[0] = 63 << 2;
  Deliver(0, 0x4040);
  EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_SCH_cnf});
  EXPECT_EQ(s_l1s_Gl.ret[1], 264);
  Calls();
  // The second attempt still has to use up its code, but it sends nothing and moves neither SCH
  // counter.
  Deliver(0, 0x4040);
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(s_l1s_Dbg.Sch_OK, 1u);
  EXPECT_EQ(s_l1s_Dbg.Sch_KO, 0u);
  // Both attempts failing in null mode: cause 8 once, the AFC reset.
  s_l1s_Gl.mode = L1S_MODE_NULL;
  Expect(80, 0, 0x4040);
  Expect(81, 0, 0x4040);
  r.Bfi = 1;
  Deliver(0, 0x4040);
  // The first failure sends no error yet; it is remembered in this flag until the second attempt
  // decides.
  EXPECT_EQ(s_l1s_Gl.InitialSynchroFlag, 1);
  // Set again so that the second attempt fails whatever the first treatment left in the result.
  r.Bfi = 1;
  Deliver(0, 0x4040);
  EXPECT_EQ(Errors(), std::vector<u16>{8});
  EXPECT_EQ(s_l1s_Gl.InitialSynchroFlag, 0);
  EXPECT_EQ(s_l1s_Lo.idle.AwakeCounter, 3);
}

// The neighbour SCH and BCCH results of the GSM, packet idle and transfer
// codes share their reading and answer.
TEST_F(Result, NeighbourSchAndBcchResultsAreAnsweredAlikeInEveryMode) {
  struct Case {
    u16 code;
    u8 mode;
    u16 bfi, snr;
    t_OperationType op;  // 0: nothing sent
    u16 cause;           // of an error indication
    int fn_step;         // neigh_fn moved by
  };
  // An SNR of 3 passes and 2 fails, like a nonzero Bfi; 0x0100 shows that the whole word is tested
  // and not its low octet. SCH failures give cause 8, BCCH failures 13. Code 119 fails silently
  // but still moves neigh_fn, whereas a failing 79 or 118 leaves it alone. Only 124 answers with
  // the packet messages.
  const Case cases[] = {
      {79, L1S_MODE_IDLE, 0, 8, MP_rx_SCH_cnf, 0, 1},
      {79, L1S_MODE_IDLE, 0, 2, MP_error_ind, 8, 0},
      {118, L1S_MODE_PACK_IDLE_51, 0, 8, MP_rx_SCH_cnf, 0, 1},
      {118, L1S_MODE_PACK_IDLE_51, 1, 8, MP_error_ind, 8, 0},
      {81, L1S_MODE_IDLE, 0, 8, MP_rx_SCH_cnf, 0, 0},
      {81, L1S_MODE_IDLE, 0x0100, 8, MP_error_ind, 8, 0},
      {120, L1S_MODE_PACK_IDLE_52, 0, 3, MP_rx_SCH_cnf, 0, 0},
      {120, L1S_MODE_PACK_IDLE_52, 0, 2, MP_error_ind, 8, 0},
      {119, L1S_MODE_PACK_IDLE_51, 1, 8, 0, 0, 1},
      {168, L1S_MODE_TRANSFER, 0, 8, MP_rx_SCH_cnf, 0, 0},
      {168, L1S_MODE_TRANSFER, 1, 8, MP_error_ind, 8, 0},
      {85, L1S_MODE_IDLE, 0, 8, MP_rx_BCCH_cnf, 0, 0},
      {85, L1S_MODE_IDLE, 1, 8, MP_error_ind, 13, 0},
      {123, L1S_MODE_PACK_IDLE_51, 1, 8, MP_error_ind, 13, 0},
      {124, L1S_MODE_PACK_IDLE_51, 0, 8, MP_pack_rx_BCCH_cnf, 0, 0},
      {124, L1S_MODE_PACK_IDLE_51, 1, 8, MP_pack_error_ind, 13, 0},
  };
  for (const Case& c : cases) {
    got.clear();
    t_l1s_Dbg& d = s_l1s_Dbg;
    d.Sch_OK = d.Sch_KO = d.BcchN_OK = d.BcchN_KO = 0;
    s_l1s_Gl.mode = c.mode;
    s_l1s_Gl.neigh_fn = 100;
    // Set beforehand because every SCH result has to clear it, good, bad or silent.
    s_l1s_Gl.ncell_SCH_active = 1;
    const bool vl_Bcch = c.code == 85 || c.code == 123 || c.code == 124;
    const bool vl_AfterFch = c.code == 79 || c.code == 118;
    a_Dsp_JobResult[0] = {};
    if (vl_Bcch) {
      Block(kPage, static_cast<u8>(c.bfi));
    } else if (vl_AfterFch) {
      // An SCH read straight after the frequency burst comes in a layout of its own, so codes 79
      // and 118 fill schImm and the other SCH codes sch.
      t_dsp_RxSchImmediate& r = a_Dsp_JobResult[0].schImm;
      r.Snr = c.snr;
      r.Bfi = c.bfi;
    } else {
      t_dsp_RxSch& r = a_Dsp_JobResult[0].sch;
      r.Snr = c.snr;
      r.Bfi = c.bfi;
    }
    Expect(c.code, 0, 0x4040);
    Deliver(0, 0x4040);
    // An assertion, since got[0] is read below and must exist.
    ASSERT_EQ(got.size(), c.op ? 1u : 0u) << c.code;
    const bool vl_Ok = c.cause == 0 && c.op != 0;
    if (c.op) {
      EXPECT_EQ(got[0].op, c.op) << c.code;
      if (c.op == MP_error_ind) {
        EXPECT_EQ(got[0].As<t_l1s_Msg>().error_ind.error, c.cause) << c.code;
      }
      if (c.op == MP_pack_error_ind) {
        EXPECT_EQ(got[0].As<t_l1s_Msg>().pack_error_ind.gprs_error_code, c.cause) << c.code;
      }
    }
    EXPECT_EQ(s_l1s_Gl.neigh_fn, 100 + c.fn_step) << c.code;
    if (vl_Bcch) {
      // Both counters start at zero, so the weighted sum tells them apart: 1 is one good block, 2
      // one bad block.
      EXPECT_EQ(d.BcchN_OK + 2 * d.BcchN_KO, vl_Ok ? 1u : 2u) << c.code;
    } else {
      EXPECT_EQ(s_l1s_Gl.ncell_SCH_active, 0) << c.code;
      // The silent failure of code 119 touches neither counter, hence the third value 0.
      EXPECT_EQ(d.Sch_OK + 2 * d.Sch_KO, vl_Ok ? 1u : c.op ? 2u : 0u) << c.code;
    }
  }
}

TEST_F(Result, AFrequencyIsValidOnlyWhenOneHalfFoundTheBurst) {
  struct Case {
    u16 first, second;
    bool valid;
  };
  s_l1s_Gl.FreqBand = 4;
  // Each half reports in word 0 whether it found the burst and in word 1 its frequency offset. Two
  // finds contradict each other as much as none helps, so both end in cause 9.
  for (const Case& c : {Case{1, 0, true}, Case{0, 1, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    Expect(82, 0, 0x4024);
    Expect(83, 0, 0x4024);
    a_Dsp_JobResult[0].words[0] = c.first;
    a_Dsp_JobResult[0].words[1] = 120;
    Deliver(0, 0x4024);
    a_Dsp_JobResult[0].words[0] = c.second;
    a_Dsp_JobResult[0].words[1] = static_cast<u16>(-70);
    Deliver(0, 0x4024);
    const std::vector<std::string> calls = Calls();
    if (c.valid) {
      EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_freq_est_cnf});
      EXPECT_TRUE(Has(calls, "dsp7_4CtrlAdjustFoi"));
      // The offset comes from the half that found the burst, and the other half's value must not
      // leak in.
      EXPECT_EQ(s_l1s_Foi.Foi, c.first ? 120 : -70);
    } else {
      EXPECT_EQ(Errors(), std::vector<u16>{9});
      EXPECT_FALSE(Has(calls, "dsp7_4CtrlAdjustFoi"));
    }
  }
}

// The confirmation is allocated before the campaign and PtrCnfMeasures walks through its rxlev
// array, one entry per sample. Code 86 stores a sample; 87 stores the last one and sends the
// message.
TEST_F(Result, CampaignSamplesFillThePreparedConfirmationAndTheLastSendsIt) {
  s_l1s_Gl.PowerCnfMsg = l1s59_0MsgInit(MP_power_cnf);
  ASSERT_NE(s_l1s_Gl.PowerCnfMsg, nullptr);
  s_l1s_Gl.PowerCnfMsgUsed = 1;
  s_l1s_Lo.idle.PtrCnfMeasures = s_l1s_Gl.PowerCnfMsg->power_cnf.rxlev;
  // -70 * 8 = -560 becomes -140 in half dB. -110 * 8 = -880 would be -220, and the correction
  // takes a further 4 off.
  const s16 al_Values[3] = {-70 * 8, -110 * 8, -50 * 8};
  for (u32 k = 0; k < 3; ++k) {
    Expect(k < 2 ? 86 : 87, 0, 0x402C);
    Power(al_Values[k]);
    Deliver(0, 0x402C);
  }
  ASSERT_EQ(got.size(), 1u);
  const t_l1s_Msg m = got[0].As<t_l1s_Msg>();
  EXPECT_EQ(got[0].op, MP_power_cnf);
  EXPECT_EQ(m.power_cnf.rxlev[0], -140);
  EXPECT_EQ(m.power_cnf.rxlev[1], -224);  // the weak-signal correction
  EXPECT_EQ(m.power_cnf.rxlev[2], -100);
  EXPECT_EQ(s_l1s_Gl.PowerCnfMsgUsed, 0);
  // Once sent, the message belongs to the receiver, so the pointer has to be gone.
  EXPECT_EQ(s_l1s_Gl.PowerCnfMsg, nullptr);
}

TEST_F(Result, TheNeighbourWindowWalksValidSlotsAndStopsAtTheArraysEnd) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  // 0xFFFF marks an empty slot. With 2 and 5 filled, the walk has to jump from one to the other.
  for (u16& f : g.BaFreq) f = 0xFFFF;
  g.BaFreq[2] = 10;
  g.BaFreq[5] = 20;
  i.dsp_read_ba_index = 2;
  // Index and pointer describe the same place and have to be set together: the pointer takes the
  // sample, the index finds the next slot.
  i.PtrNeighPower = &i.NeighPower[2][0];
  Expect(19, 0, 0x402C);
  Power(-80 * 8);
  Deliver(0, 0x402C);
  EXPECT_EQ(i.NeighPower[2][0], -160);
  EXPECT_EQ(i.dsp_read_ba_index, 5);
  EXPECT_EQ(i.PtrNeighPower, &i.NeighPower[5][0]);
  // Code 22: the sleep step, then the wrap to the first valid slot, next field.
  Expect(22, 0, 0x402C);
  Deliver(0, 0x402C);
  EXPECT_EQ(i.dsp_read_ba_index, 2);
  EXPECT_EQ(i.PtrNeighPower, &i.NeighPower[2][1]);
  // Slot 5 emptied before its result: the advance stops at the end.
  i.dsp_read_ba_index = 5;
  i.PtrNeighPower = &i.NeighPower[5][1];
  g.BaFreq[5] = 0xFFFF;
  Expect(19, 0, 0x402C);
  Deliver(0, 0x402C);
  EXPECT_EQ(i.dsp_read_ba_index, L1_BA_MAX);
  // With the pointer cleared, a late result has nowhere to be written.
  EXPECT_EQ(i.PtrNeighPower, nullptr);
  Expect(19, 0, 0x402C);  // and stays there
  Deliver(0, 0x402C);
  EXPECT_EQ(i.dsp_read_ba_index, L1_BA_MAX);
  EXPECT_EQ(GdCount(), 0u);
  // From the same end position code 20 is reported, where code 19 passed without an error.
  Expect(20, 0, 0x402C);
  Deliver(0, 0x402C);
  EXPECT_TRUE(HasGd(1, 0x133C000F));
}

TEST_F(Result, IdleAveragesCountTheEmptySamplesAndGive510WithoutOne) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (u16& f : g.BaFreq) f = 0xFFFF;
  // Three neighbours in slots 0, 4 and 7: the report closes the gaps and lists them as entries 0
  // to 2 in slot order.
  g.ba_length = 3;
  g.BaFreq[0] = 1;
  g.BaFreq[4] = 2;
  g.BaFreq[7] = 3;
  // Serving: two samples of -121 and -120, three empty.
  const s16 al_Bcch[5] = {-121, -120, 2048, 2048, 2048};
  for (u32 k = 0; k < 5; ++k) i.BcchPower[k] = al_Bcch[k];
  i.NbBcchPower = 2;
  // Neighbours: five samples; four and one empty; nothing.
  const s16 al_N0[5] = {-100, -100, -100, -100, -101};
  // 2048 stands for an empty sample and must be left out of both the sum and the divisor.
  const s16 al_N1[5] = {-90, -90, -90, -91, 2048};
  for (u32 k = 0; k < 5; ++k) {
    i.NeighPower[0][k] = al_N0[k];
    i.NeighPower[4][k] = al_N1[k];
    i.NeighPower[7][k] = 2048;
  }
  t_meas_ind m{};
  l1s5_1TreatIdleMeasures(&m);
  // Integer division cuts -120.5 to -120.
  EXPECT_EQ(m.meas.rxlev_full, -120);  // -241 over 2
  EXPECT_EQ(i.NbBcchPower, 0);
  // Half the divisor is used for rounding: -503 / 5 gives -100, and below, with four samples, -359
  // shifted right by 2 gives -90.
  EXPECT_EQ(m.meas.rxlev_neighb[0], (-501 - 2) / 5);
  EXPECT_EQ(m.meas.rxlev_neighb[1], (-361 + 2) >> 2);
  EXPECT_EQ(m.meas.rxlev_neighb[2], 510);
  EXPECT_EQ((std::vector<u16>(m.meas.freq_neighb, m.meas.freq_neighb + 3)), (std::vector<u16>{1, 2, 3}));
}

TEST_F(Result, AJobMismatchOnQueueZeroResetsTheDspSaveAnFcchSearchGoingOn) {
  struct Case {
    u16 expected, reported;
    bool reset;
  };
  // A differing job id normally resets the DSP. While 0x4044 is awaited, 0x4048 and 0x404C are
  // accepted as well, but 0x4038 is not.
  for (const Case& c : {Case{0x4038, 0x4038, false}, Case{0x4038, 0x402C, true}, Case{0x4044, 0x4048, false},
                        Case{0x4044, 0x404C, false}, Case{0x4044, 0x4038, true}}) {
    // The write log keeps growing, so only entries from this index on belong to the case.
    const size_t vl_Writes = hostdsp_DataWrites().size();
    Expect(84, 0, c.expected);
    Deliver(0, c.reported);
    bool vl_Reset = false;
    for (size_t k = vl_Writes; k < hostdsp_DataWrites().size(); ++k)
      vl_Reset |= hostdsp_DataWrites()[k].v_Address == 0x059B && hostdsp_DataWrites()[k].v_Value == 0x00CD;
    EXPECT_EQ(vl_Reset, c.reset) << std::hex << c.expected << " " << c.reported;
  }
  EXPECT_EQ(GdCount(), 0u);  // the result is still treated
}

TEST_F(Result, EarlyDecodesUnderDrxGiveTheSequencerItsNextAction) {
  struct Case {
    u16 code;
    u8 action;  // with Burst 0; codes 8 and 15 keep it at Burst 1
    t_OperationType sent;
  };
  s_l1s_AllowDRX.DRX_Mode = 1;
  t_IDLE_local& i = s_l1s_Lo.idle;
  // Codes 2 and 4 get empty paging below and so send nothing; the other three get a block that has
  // to be forwarded.
  for (const Case& c : {Case{2, 8, 0}, Case{4, 26, 0}, Case{6, 17, MP_rx_PAGCH_ind}, Case{8, 31, MP_rx_BCCH_ind},
                        Case{15, 36, MP_rx_CBCH_ind}}) {
    for (u8 vl_Burst : {0, 1}) {
      l1s58_10CheckWraparound();  // the frame interrupt's rewind of the lists
      i.Action = 0;
      i.Burst = vl_Burst;
      Expect(c.code);
      Expect(static_cast<u16>(c.code + 1));  // the final result, cancelled
      // Gives the second delivery a code to take. A final result that had not been cancelled would
      // stand before it and be taken instead.
      Expect(84);
      Block(c.code == 2 || c.code == 4 ? kEmptyPaging : kPage, 0);
      Deliver();
      // The kept value is the 0 written before the delivery.
      const bool vl_Kept = vl_Burst == 1 && (c.code == 8 || c.code == 15);
      EXPECT_EQ(i.Action, vl_Kept ? 0 : c.action) << c.code;
      EXPECT_EQ(Ops(), c.sent ? std::vector<t_OperationType>{c.sent} : std::vector<t_OperationType>{}) << c.code;
      Deliver();  // taken as the code after the cancelled one
    }
  }
  EXPECT_EQ(GdCount(), 0u);
  // A bad early block leaves its final result awaited.
  Expect(15);
  Expect(17);
  Block(kPage, 1);
  Deliver();
  EXPECT_TRUE(Ops().empty());
  Deliver();
  EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_CBCH_ind});
  EXPECT_EQ(s_l1s_Dbg.Smscb_KO, 1u);
}

TEST_F(Result, AnSi2terCheckIsClearedByAnSi2terBlockAndOtherwiseRestoresTheMap) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (u8 vl_Type : {0x03, 0x1B}) {
    i.check_for_si2ter_tc4 = 1;
    // Three different maps, so the check shows which one is restored: the old one, 0x11, and not
    // SysInfoMap's 0x17.
    i.CurSysInfoMapOld = 0x11;
    i.CurSysInfoMap = 0x13;
    i.SysInfoMap = 0x17;
    Expect(9);
    Block({0x49, 0x06, vl_Type}, 0);
    Deliver();
    EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_BCCH_ind});
    // A block of another type leaves the check pending.
    EXPECT_EQ(i.check_for_si2ter_tc4, vl_Type == 0x03 ? 0 : 1);
    EXPECT_EQ(i.CurSysInfoMap, vl_Type == 0x03 ? 0x13 : 0x11);
  }
  Expect(9);
  Block({0x49, 0x06, 0x03}, 1);
  Deliver();
  EXPECT_EQ(Errors(), std::vector<u16>{6});
  EXPECT_EQ(s_l1s_Dbg.BcchS_KO, 1u);
}

TEST_F(Result, GainAcquisitionTakesALevelInsideItsWindowAndSteps24Db) {
  struct Case {
    s16 power;  // quarter dB
    s16 gain;   // the request's gain after
  };
  t_req r{};
  s_l1s_Gl.ncell_msg = &r;
  // Power / 4 is the level. At gain -180 the upper end -160 is refused and -161 taken; -230 is
  // taken but stored as -220, the lowest gain; -400 is far below the window and leaves the request
  // as it was.
  for (const Case& c : {Case{-400 * 4, -180}, Case{-230 * 4, -220}, Case{-160 * 4, -180}, Case{-161 * 4, -161}}) {
    // -180 marks the request as still unanswered. An accepted level overwrites it, so each case
    // sets it again.
    r.rx_SCH_req.agc_arfcn.agc = -180;
    s_l1s_Gl.dsp_read_synch_agc = -180;
    Expect(75, 0, 0x402C);
    Power(c.power);
    Deliver(0, 0x402C);
    EXPECT_EQ(r.rx_SCH_req.agc_arfcn.agc, c.gain) << c.power;
    // 48 half-dB steps are 24 dB, added whether or not the level was accepted.
    EXPECT_EQ(s_l1s_Gl.dsp_read_synch_agc, -180 + 48);
  }
  // Without the marker nothing moves.
  r.rx_SCH_req.agc_arfcn.agc = -100;
  Expect(75, 0, 0x402C);
  Deliver(0, 0x402C);
  EXPECT_EQ(s_l1s_Gl.dsp_read_synch_agc, -180 + 48);
  s_l1s_Gl.ncell_msg = nullptr;
}

TEST_F(Result, AnFcchFoundGivesTheBurstsPositionAndNotFoundCause7) {
  struct Case {
    u16 code;
    u16 toi;  // bits, as the DSP reports it
    u16 fn, qb;
  };
  // The DSP counts bits, four quarter bits each, and a frame has 5000 quarter bits. Code 76 adds
  // 1875: 1000 bits give 5875, which is 875 in the next frame. Code 78 adds 3437: 390 bits give
  // 4997, and 391 give 5001, so 1 in the next frame.
  for (const Case& c : {Case{76, 0, 100, 1875}, Case{76, 1000, 101, 875}, Case{78, 390, 100, 4997},
                        Case{78, 391, 101, 1}}) {
    s_l1s_Gl.neigh_fn = 100;
    Expect(c.code, 0, 0x4044);
    t_dsp_SearchFch& f = *reinterpret_cast<t_dsp_SearchFch*>(a_Dsp_JobResult[0].words);
    // The second field says whether the burst was found; the not-found case below sets it to 0.
    f = {0x80, 1, c.toi};
    if (c.code == 78) s_l1s_Gl.mode = L1S_MODE_TCH_F;
    Deliver(0, 0x4044);
    s_l1s_Gl.mode = L1S_MODE_IDLE;
    EXPECT_EQ(s_l1s_Gl.neigh_fn, c.fn) << c.toi;
    EXPECT_EQ(s_l1s_Gl.neigh_qb, c.qb) << c.toi;
    EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_FCH_cnf});
  }
  // Not found with an SCH read to follow: cause 7 and the SCH code dropped.
  Expect(77, 0, 0x4044);
  Expect(79, 0, 0x4044);
  // Takes the second delivery. Had code 79 stayed in the list, the result would be read as an SCH
  // and answered.
  Expect(84, 0, 0x4044);
  *reinterpret_cast<t_dsp_SearchFch*>(a_Dsp_JobResult[0].words) = {0x80, 0, 0};
  Deliver(0, 0x4044);
  EXPECT_EQ(Errors(), std::vector<u16>{7});
  Deliver(0, 0x4044);
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Result, DedicatedBlocksAreDeliveredAsTheyDecode) {
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  s_l1s_Gl.FreqBand = 2;  // GSM 900
  t_ded_local& d = s_l1s_Lo.ded;
  // SDCCH: a good block goes to the task, a bad one is cause 12.
  Expect(35);
  Block({0x01, 0x03, 0x01}, 0);
  Deliver();
  EXPECT_EQ(Ops(), std::vector<t_OperationType>{MP_rx_DCCH_ind});
  Expect(36);
  Block({0x01, 0x03, 0x01}, 1);
  Deliver();
  EXPECT_EQ(Errors(), std::vector<u16>{12});
  // Good and bad blocks both add a quality sample.
  EXPECT_EQ(d.nr_rxqual, 2);
  // SACCH: its layer-1 header is taken once the period's second half is on;
  // the block leaves with the measurement report.
  d.report_period_over_2 = 1;
  Expect(31);
  Block({0x05, 0x02, 0x0D, 0x03}, 0);  // power 5, TA 2, SAPI 3
  Deliver();
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(d.bfi_SACCH, 0);
  EXPECT_EQ(d.txpwr_ordered, 5);
  EXPECT_EQ(d.ta_ordered, 2);
  EXPECT_EQ(d.SACCH_toggle, 1);
  // in_SACCH keeps the block from its first header octet on, with the octet pairs back in order.
  EXPECT_EQ(d.in_SACCH[3], 0x03);
  d.report_period_over_2 = 0;
  Expect(31);
  Deliver();
  EXPECT_EQ(d.bfi_SACCH, 1);
  // SACCH blocks are counted in the sub set, the one with the failed flag included.
  EXPECT_EQ(d.nr_rxqual_sub, 2);
  EXPECT_EQ(GdCount(), 0u);
}

}  // namespace
