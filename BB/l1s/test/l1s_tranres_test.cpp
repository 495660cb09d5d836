// Packet transfer DSP results: grants and T3180, a block's receive results
// collected into the buffer that goes to RLC/MAC, slots the DSP dropped,
// transmit confirmations, PTCCH timing advance, neighbour and PBCCH
// results.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "l1s.h"
#include "l1s17pack.h"
#include "l1s11idle.h"
#include "l1stest.h"
#include "l1stranspy.h"
#include "l1t.h"

namespace {

using transpy::kCycle;

class TranRes : public transpy::TranTest {
 protected:
  // One frame of the sequence as the control loop runs it.
  void Run(s32 fn) {
    At(fn);
    l1s65_10TranSeq();
    l1s58_10CheckWraparound();
  }
  // The procedure of the next result awaited on queue q; 0 when none.
  static u16 NextJob(u8 q) {
    const t_seq_global& g = s_l1s_Gl;
    const t_expect_code* const pl_Start = g.ret + q * L1S_RING;
    const t_expect_code* p = g.rret[q];
    const u16* d = g.rdebug[q];
    while (p != g.wret[q]) {
      if (p >= pl_Start + L1S_RING || *p == 0) {
        p = pl_Start;
        d = g.debug + q * L1S_RING;
        continue;
      }
      if (*p != L1S_CODE_CANCELLED) return *d;
      ++p;
      ++d;
    }
    return 0;
  }
  static bool RingsEmpty() {
    for (u8 q = 0; q < L1S_NB_RINGS; ++q)
      if (NextJob(q)) return false;
    return true;
  }
  // A result of queue q as the DSP sends it.
  static void Answer(u8 q, std::vector<u16> vp_Words) {
    a_Dsp_JobResult[q] = {};
    if (!vp_Words.empty()) std::memcpy(a_Dsp_JobResult[q].words, vp_Words.data(), 2 * vp_Words.size());
    a_Dsp_ProcId[q] = NextJob(q);
    v_dsp_QueueId = q;
    v_dsp_MsgLen = static_cast<u8>(vp_Words.size());
    l1s60_0HandleResults();
  }
  // A burst result at -60 dBm (raw power in quarter half-dB).
  static void Burst() { Answer(0, {static_cast<u16>(-480), 8, 12, 200, 10, 0, 0}); }
  // The serving-carrier measurements the frame ordered.
  static void Powers() {
    while (NextJob(0) == 0x402C) Answer(0, {static_cast<u16>(-4 * 120)});
  }
  static void Code(u8 q, u16 c, std::vector<u16> vp_Words) {
    a_Dsp_JobResult[q] = {};
    if (!vp_Words.empty()) std::memcpy(a_Dsp_JobResult[q].words, vp_Words.data(), 2 * vp_Words.size());
    v_dsp_QueueId = q;
    s_l1s_Gl.QueueType = q;
    v_dsp_MsgLen = static_cast<u8>(vp_Words.size());
    l1s67_1HandleResults(c);
  }
  std::vector<l1test::Received> Sent(t_OperationType vp_Op) const {
    std::vector<l1test::Received> v;
    for (const l1test::Received& m : got)
      if (m.op == vp_Op) v.push_back(m);
    return v;
  }
};

TEST_F(TranRes, T3180ExpiresOnceAfterTwoHundredFiftyBlocksWithoutAMatch) {
  const struct {
    int grant_at;  // block with a USF match (-1: none)
    int blocks;
    std::vector<int> expiries;  // blocks after which the expiry went up
  } cases[] = {{-1, 300, {251}}, {100, 360, {351}}, {-1, 250, {}}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0x20, 0x60, 2);
    std::vector<int> v;
    for (int b = 1; b <= c.blocks; ++b) {
      got.clear();
      Code(5, 170, {static_cast<u16>(b == c.grant_at ? 0x0302 : 0x0300)});
      if (!Sent(MP_pack_T3180_expiry_ind).empty()) v.push_back(b);
    }
    EXPECT_EQ(v, c.expiries) << c.grant_at;
    EXPECT_EQ(s_l1s_Dbg.NbT3180, c.expiries.size());
    s_l1s_Dbg.NbT3180 = 0;
  }
}

TEST_F(TranRes, TheUsfMatchIsKeptForTheGrantedBlocks) {
  for (u8 g : {0, 1}) {
    SetUp();
    a_l1s_BufMode.pack_mode_transfer_req.ul_dynamic_alloc.uplink_granularity = g;
    Enter(0x30, 0x60, 2);
    Code(5, 170, {0x0302});
    EXPECT_EQ(s_l1s_Gl.ts_first_usf_match, 1);
    std::vector<int> v;
    for (int b = 0; b < 5; ++b) {
      Code(5, 170, {0x0300});
      v.push_back(s_l1s_Gl.ts_first_usf_match);
    }
    EXPECT_EQ(v, g ? (std::vector<int>{1, 1, 1, 8, 8}) : (std::vector<int>{8, 8, 8, 8, 8})) << int(g);
  }
}

// Downlink on timeslots 1 and 2: a block read over four frames, its two
// blocks going up to RLD with their flags, the buffers changing owner.
TEST_F(TranRes, ABlocksResultsSendItsBuffersToRlc) {
  Enter(0, 0x60, 1);
  const u32 vl_Held = Held();
  for (s32 t2 = 0; t2 < 4; ++t2) {
    Run(kCycle + t2);
    if (t2 == 0) Answer(5, {0x0300});
    Burst();
    Burst();
    Powers();
  }
  const t_pdu_received& b = Tran().rx_ptr[0];
  u32 al_Blocks[2];
  for (u8 k = 0; k < 2; ++k) {
    al_Blocks[k] = b.pdu_down_array[k].pdu_down.pdu_block;
    auto* pl_Block = rtk_U32ToPtr<t_pdu_block>(al_Blocks[k]);
    pl_Block->data[0] = 0x00;
    pl_Block->data[1] = 7 << 1;  // TFI 7
    Answer(4, {});
  }
  EXPECT_TRUE(Sent(MP_pack_rx_PDCH_ind).empty());
  // Block 1 good (RXQUAL 3), block 2 bad.
  Answer(3, {3, 0x0000, 5, 0x0100});
  const auto m = Sent(MP_pack_rx_PDCH_ind);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].to, rtk_MakeIdentity(0, PROCESS_RLD));
  const t_pack_rx_PDCH_ind i = m[0].As<t_l1s_Msg>().pack_rx_PDCH_ind;
  EXPECT_EQ(i.pdu_received.length, 2);
  EXPECT_EQ(i.pdu_received.pdu_down_array[0].pdu_down.tfi_bfi, 0);
  EXPECT_EQ(i.pdu_received.pdu_down_array[1].pdu_down.tfi_bfi, 1);
  EXPECT_EQ(i.pdu_received.pdu_down_array[0].pdu_down.pdu_block, al_Blocks[0]);
  EXPECT_EQ(i.pdu_received.pdu_down_array[1].pdu_down.pdu_block, al_Blocks[1]);
  EXPECT_EQ(b.pdu_down_array[0].pdu_down.pdu_block, 0u);
  EXPECT_EQ(Tran().ridx, 1);
  EXPECT_EQ(s_l1s_Gl.rxqual, 3);
  EXPECT_EQ(s_l1s_Gl.nr_rxqual, 1);
  EXPECT_TRUE(RingsEmpty());
  EXPECT_EQ(Held(), vl_Held + 2);  // now RLD's
  EXPECT_EQ(GdCount(), 0u);
  for (u32 a : al_Blocks) RtkReleaseMemory(rtk_U32ToPtr<void>(a));
}

// Uplink on timeslot 3 with downlink on 1 to 3: where the DSP transmits
// it does not receive; that slot's results are not awaited and its buffer
// goes back.
TEST_F(TranRes, ASlotWhereTheDspTransmittedInsteadIsDroppedConsistently) {
  Enter(0x10, 0x70, 2);
  const u32 vl_Held = Held();
  for (s32 t2 = 0; t2 < 4; ++t2) {
    Run(kCycle + t2);
    if (t2 == 0) {
      Answer(5, {0x0304});  // sent on position 2, received on 0 and 1 only
      Answer(1, {33});
    }
    Burst();
    Burst();
    Powers();
  }
  EXPECT_EQ(Tran().dyn_alloc_var.rx_to_skip, 1);
  Answer(4, {});
  Answer(4, {});
  EXPECT_EQ(Tran().rx_ptr[0].length, 2);
  Answer(3, {0, 0, 0, 0});
  const auto m = Sent(MP_pack_rx_PDCH_ind);
  ASSERT_EQ(m.size(), 1u);
  const t_pack_rx_PDCH_ind i = m[0].As<t_l1s_Msg>().pack_rx_PDCH_ind;
  EXPECT_EQ(i.pdu_received.length, 2);
  EXPECT_TRUE(RingsEmpty());
  EXPECT_EQ(Held(), vl_Held + 2);
  EXPECT_EQ(Tran().pdu_transmitted.length, 1);
  EXPECT_EQ(Tran().pdu_transmitted.bsn[0], 33);
  EXPECT_EQ(GdCount(), 0u);
  for (u8 k = 0; k < 2; ++k) RtkReleaseMemory(rtk_U32ToPtr<void>(i.pdu_received.pdu_down_array[k].pdu_down.pdu_block));
}

TEST_F(TranRes, AnUngrantedBlockDropsItsTransmitResult) {
  Enter(0x20, 0x60, 2);
  Run(kCycle);
  ASSERT_NE(NextJob(1), 0);
  Answer(5, {0x0300});
  EXPECT_EQ(NextJob(1), 0);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(TranRes, TheTransmitResultCollectsDataAndConfirmsControlBlocks) {
  const struct {
    const char* name;
    std::vector<u8> data;  // a_l1s_data per granted slot
    std::vector<u16> ret;
    std::vector<u16> bsn;
    bool control;
  } cases[] = {
      {"two data blocks", {1, 1}, {12, 13}, {12, 13}, false},
      {"a control block", {1}, {0x8005}, {}, true},
      {"the dummy block", {1}, {0xFF00}, {}, false},
      {"a polled slot", {0, 1}, {0x8005, 14}, {14}, false},
  };
  for (const auto& c : cases) {
    SetUp();
    Enter(0x30, 0x60, 2);
    Tran().ts_attribute.tx_ts_granted = static_cast<u8>(c.data.size());
    for (size_t k = 0; k < c.data.size(); ++k) a_l1s_data[k] = c.data[k];
    Code(1, 154, c.ret);
    const t_pdu_transmitted& p = Tran().pdu_transmitted;
    EXPECT_EQ(std::vector<u16>(p.bsn, p.bsn + p.length), c.bsn) << c.name;
    EXPECT_EQ(Tran().tx_pdch_cnf[2].sending, c.control ? 1 : 0) << c.name;
  }
}

TEST_F(TranRes, APtcchBlockSetsTheTimingAdvance) {
  const struct {
    u8 entry, bfi, want;
  } cases[] = {{127, 0, 5}, {70, 0, 63}, {20, 0, 20}, {20 | 0x80, 0, 20}, {20, 1, 5}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0x20, 0x60, 2);
    Tran().tai = 3;
    Tran().current_ta = 5;
    std::vector<u16> w(20, 0);
    w[6] = static_cast<u16>(c.bfi << 8);  // CS_info, Bfi
    w[8] = c.entry;  // Data[2], Data[3] as the DSP sends them: swapped when read
    const u32 vl_Ok = s_l1s_Dbg.Ptcch_OK;
    Code(0, 156, w);
    EXPECT_EQ(Tran().current_ta, c.want) << int(c.entry);
    EXPECT_EQ(s_l1s_Dbg.Ptcch_OK - vl_Ok, c.bfi ? 0u : 1u);
  }
}

TEST_F(TranRes, AFoundFrequencyBurstPlacesTheNeighbour) {
  const struct {
    u16 found, toi, qb, next;
    t_OperationType op;
  } cases[] = {{1, 1500, 250, 1, MP_rx_FCH_cnf}, {1, 1000, 4750, 0, MP_rx_FCH_cnf}, {0, 0, 0, 0, MP_error_ind}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0x20, 0x60, 2);
    s_l1s_Gl.neigh_fn = 100;
    s_l1s_Gl.neigh_qb = 0;
    Code(0, 169, {static_cast<u16>(0x80 | c.found << 8), static_cast<u16>(c.toi / 4)});
    EXPECT_EQ(s_l1s_Gl.neigh_qb, c.qb) << c.toi;
    EXPECT_EQ(s_l1s_Gl.neigh_fn, 100 + c.next) << c.toi;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, c.op);
  }
}

TEST_F(TranRes, NeighbourAndPbcchBlocksGoToTheTask) {
  const struct {
    u16 code, bfi;
    t_OperationType op;
    int cause;  // of MP_pack_error_ind, -1 none
  } cases[] = {{164, 0, MP_pack_rx_BCCH_cnf, -1},  {166, 1, MP_pack_error_ind, 13},
               {173, 0, MP_pack_rx_PBCCH_ind, -1}, {175, 1, MP_pack_error_ind, 32}};
  for (const auto& c : cases) {
    SetUp();
    Enter(0x20, 0x60, 2);
    s_l1s_Gl.dsp_rate_group = 2;  // a PSI1 block
    std::vector<u16> w(20, 0);
    w[6] = static_cast<u16>(c.bfi << 8);
    Code(0, c.code, w);
    ASSERT_EQ(got.size(), 1u) << c.code;
    EXPECT_EQ(got[0].op, c.op) << c.code;
    if (c.cause >= 0) {
      EXPECT_EQ(got[0].As<t_l1s_Msg>().pack_error_ind.gprs_error_code, c.cause);
    }
  }
}

TEST_F(TranRes, TheBaListResultsFillTheirCarriersFields) {
  Enter(0x20, 0x60, 2);
  t_seq_global& g = s_l1s_Gl;
  g.ba_indexMax = 3;
  g.BaFreq[0] = 10;
  g.BaFreq[1] = 0xFFFF;
  g.BaFreq[2] = 20;
  for (u8 i = 3; i < L1_BA_MAX; ++i) g.BaFreq[i] = 0xFFFF;
  g.nc_mode = 1;
  g.dsp_read_ba_index = 0;
  g.GprsNeighPowerFieldIndex = 0;
  // -60 dBm (100 half-dB above -110 ... as raw quarter units of half dB).
  Code(0, 157, {static_cast<u16>(-4 * 120)});
  Code(0, 160, {static_cast<u16>(-4 * 100)});
  Code(0, 157, {static_cast<u16>(-4 * 110)});
  EXPECT_EQ(g.GprsNeighPower[0], -120);
  EXPECT_EQ(g.GprsNeighPower[5 * 2], -100);
  EXPECT_EQ(g.GprsNeighPower[1], -110);  // the second field of carrier 0
  EXPECT_EQ(g.GprsNbNeighPower[0], 2);
  EXPECT_EQ(g.NcPower[0], -230);
  EXPECT_EQ(g.NbNcPower[2], 1);
}

TEST_F(TranRes, UnknownCodesAndAnIndexPastTheListAreReported) {
  Enter(0x20, 0x60, 2);
  Code(0, 158, {});
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13430102));
  for (u8 i = 1; i < L1_BA_MAX; ++i) s_l1s_Gl.BaFreq[i] = 0xFFFF;
  s_l1s_Gl.BaFreq[0] = 10;
  s_l1s_Gl.dsp_read_ba_index = 0;
  Code(0, 157, {0});  // the last carrier: the read index moves past the list
  EXPECT_EQ(GdCount(), 1u);
  Code(0, 160, {0});
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13430101));
}

// The BA read position is one for packet idle and transfer: entering from
// packet idle it goes on where the idle results left it (results still in
// flight land on their carriers); from a circuit-switched mode it starts
// at the next carrier to measure.
TEST_F(TranRes, EnteringTransferKeepsThePacketIdleReadPosition) {
  const struct {
    u8 last_mode;
    u8 index, field;  // after the entry
  } cases[] = {{L1S_MODE_PACK_IDLE_52, 5, 2}, {L1S_MODE_PACK_IDLE_51, 5, 2}, {L1S_MODE_IDLE, 3, 0}};
  for (const auto& c : cases) {
    SetUp();
    t_seq_global& g = s_l1s_Gl;
    for (u16& f : g.BaFreq) f = 0xFFFF;
    for (u8 i = 0; i < 8; ++i) g.BaFreq[i] = static_cast<u16>(10 + i);
    g.ba_indexMax = 8;
    g.ba_index = 3;
    g.dsp_read_ba_index = 5;
    g.GprsNeighPowerFieldIndex = 2;
    Enter(0x20, 0x60, 2, c.last_mode);
    EXPECT_EQ(g.dsp_read_ba_index, c.index) << int(c.last_mode);
    EXPECT_EQ(g.GprsNeighPowerFieldIndex, c.field) << int(c.last_mode);
    // An idle result ignored at the entry and a transfer result share it.
    g.nc_mode = 1;
    l1s17_3HandleResults(324);
    Code(0, 157, {static_cast<u16>(-4 * 100)});
    EXPECT_EQ(g.dsp_read_ba_index, c.index + 2) << int(c.last_mode);
    EXPECT_EQ(g.GprsNbNeighPower[c.index + 1], 1) << int(c.last_mode);
  }
}

// Leaving transfer withdraws the block's results; when they come in their
// ignored form the receptions the DSP dropped are still passed over and
// the block's buffers go back to the pool.
TEST_F(TranRes, AnAbandonedBlocksResultsSkipWhatTheDspDroppedAndFreeItsBuffers) {
  Enter(0x10, 0x70, 2);
  const u32 vl_Held = Held();
  for (s32 t2 = 0; t2 < 4; ++t2) {
    Run(kCycle + t2);
    if (t2 == 0) {
      Answer(5, {0x0304});  // sent on position 2, received on 0 and 1 only
      Answer(1, {33});
    }
    if (t2 == 3) {
      // The transfer ends in the block's last frame.
      l1s8_2ModeIgnDspRead();
      s_l1s_Gl.mode = L1S_MODE_TRANSFER_STOP;
    }
    Burst();
    Burst();
    Powers();
  }
  ASSERT_EQ(Tran().rx_ptr[0].length, 3);
  Answer(4, {});
  Answer(4, {});
  Answer(3, {0, 0, 0, 0});
  EXPECT_TRUE(RingsEmpty());
  EXPECT_TRUE(Sent(MP_pack_rx_PDCH_ind).empty());
  EXPECT_EQ(Held(), vl_Held);
  for (const t_pdu_received& b : Tran().rx_ptr)
    for (const t_pdu_down_array& e : b.pdu_down_array) EXPECT_EQ(e.pdu_down.pdu_block, 0u);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(TranRes, AnAbandonedUngrantedBlockDropsItsTransmitResult) {
  Enter(0x20, 0x60, 2);
  Run(kCycle);
  l1s8_2ModeIgnDspRead();
  s_l1s_Gl.mode = L1S_MODE_TRANSFER_STOP;
  ASSERT_NE(NextJob(1), 0);
  Answer(5, {0x0300});
  EXPECT_EQ(NextJob(1), 0);
  EXPECT_EQ(Tran().ts_attribute.tx_ts_granted, 0);
  EXPECT_EQ(GdCount(), 0u);
}

// Once another mode holds the mode-local record, a late ignored transfer
// result reads nothing of it.
TEST_F(TranRes, ALateIgnoredTransferResultLeavesAnotherModesRecordAlone) {
  Enter(0x20, 0x60, 2);
  std::memset(&s_l1s_Lo, 0x5A, sizeof s_l1s_Lo);
  const t_l1s_Local vl_Before = s_l1s_Lo;
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  for (u16 c : {333, 334, 336, 344, 345, 353}) l1s17_3HandleResults(c);
  EXPECT_EQ(std::memcmp(&vl_Before, &s_l1s_Lo, sizeof s_l1s_Lo), 0);
  EXPECT_EQ(GdCount(), 0u);
}

}  // namespace
