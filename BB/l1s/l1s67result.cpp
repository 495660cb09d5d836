// Packet transfer DSP results: the DSP's real grants of a block, the
// receive results that fill the receive buffer and send it to RLC/MAC,
// the transmit result that confirms what was sent, T3180 of dynamic
// allocation, and the PTCCH, neighbour, PBCCH and measurement results of
// the frames beside the blocks. Run in the DSP-result interrupt.
#include <cstring>

#include "din3gd.h"
#include "l1s.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s17pack.h"
#include "l1s60int.h"
#include "l1t.h"
#include "trace.h"

u8 v_l1s_idx_rx_slot;
u8 v_blvar_computed;
u8 v_l1s_index;
u8 a_l1s_data[8];

namespace {

enum : u32 { GD_CODE = 0x13430102, GD_BA_INDEX = 0x13430101 };
enum : u8 { NONE = 8, SLOTS = 8, BLOCKS = 4, TX_QUEUE = 1, SNR_MIN = 2, TA_NONE = 127, TA_MAX = 63,
            TRACE_TA = 0x9F, ACT_COUNT = 5, NO_TS = 255, ERR_FCH = 7, ERR_BCCH = 13,
            ERR_PBCCH = 32 };
enum : s16 { T3180_BLOCKS = 250, T3180_STOPPED = -1 };
enum : u8 { RX_DUMMY = 3 };  // s_l1s_Update.BitField_Rx[1]: a dummy block, nothing received
enum : u16 { CONTROL = 0x8000, DUMMY = 0xFF00, QB_FRAME = 5000,
             FCH_OFFSET = 3750, NONE_PLANNED = 32767, FOI_RE_MIN = 130 };

t_tran_local& T() { return s_l1s_Lo.tran; }
t_ts_attribute& A() { return s_l1s_Lo.tran.ts_attribute; }
t_DspResult& Slot() { return l1s10_Result(); }
void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// A copy of the result slot's first words as a result record.
template <typename R>
R Words() {
  R r{};
  std::memcpy(&r, Slot().words, sizeof r);
  return r;
}

void Skip() { l1s60_1GetExpectCode(); }

s16 Agc(s16 vp_Power, s16 vp_Agc) { return l1s55_0AdjustAgc(vp_Power, vp_Agc, 8); }

// The receptions the DSP dropped because it transmitted, counted for the
// block's burst and transfer results; without a grant the block's
// transmit result will not come. The dummy mark of a block with no
// reception (RX_DUMMY) orders none and so drops none: counted, its skip
// stayed for the next blocks and, once the uplink TBF ended, took the
// expectations of the downlink's receptions.
void DroppedByTransmission(const t_dsp_ReadAllocation& R, bool vp_Granted) {
  t_tran_local& t = T();
  t_dyn_alloc_var& d = t.dyn_alloc_var;
  t_seq_global& g = s_l1s_Gl;
  const t_dsp_UpdateAllocation& u = s_l1s_Update;
  d.rx_to_skip = 0;
  for (u8 i = 0; i < BLOCKS; ++i)
    if (u.BitField_Rx[i] && u.BitField_Rx[i] != RX_DUMMY && !R.RetRxBitField[i]) ++d.rx_to_skip;
  d.dma_to_skip[t.ts_attribute.widx & 1] = d.rx_to_skip;
  if (!vp_Granted && g.tx_dma_proc_id) {
    const u8 q = g.QueueType;
    a_Dsp_ProcId[TX_QUEUE] = g.tx_dma_proc_id;
    g.QueueType = TX_QUEUE;
    Skip();
    g.QueueType = q;
  }
}

// Allocation update (150 fixed, 170 dynamic): what the DSP really did.
void GrantBooking(bool vp_Dynamic) {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  t_dyn_alloc_var& d = t.dyn_alloc_var;
  t_seq_global& g = s_l1s_Gl;
  t_dsp_ReadAllocation R{};
  dsp13_2ReadTSAllocation(&R);
  const u8 w = a.widx & 1;
  t.rx_ts_granted[w] = 0;
  a.rx_dsp_events[w] = 0;
  a.tx_ts_granted = 0;
  if (vp_Dynamic) {
    d.rx_to_skip = 0;
    d.dma_to_skip[w] = 0;
  }
  const t_dsp_UpdateAllocation& u = s_l1s_Update;
  for (u8 i = 0; i < BLOCKS; ++i) {
    if (R.RetTxBitField[i]) {
      if (vp_Dynamic && g.ts_first_usf_match >= NONE) {
        g.ts_first_usf_match = i;
        d.blocks_granted = t.ul_dynamic_alloc.uplink_granularity ? 4 : 1;
      }
      a_l1s_data[a.tx_ts_granted] = a.ts_usage[i + 3] == L1S_TS_POLL ? 0 : 1;
      ++a.tx_ts_granted;
      const bool vl_Test = u.BitField_Tx[i] == 0x0A00 || u.BitField_Tx[i] == 0x0200;
      if (vp_Dynamic && vl_Test && a.ts_usage[i + 3] == L1S_TS_DYN_TX &&
          u.BlkAdr[i] != rtk_PtrToU32(a_l1s_DummyControlBlock))
        l1s19_19HandleDataQueueForTest(static_cast<u8>(i + 3));
    }
    if (R.RetRxBitField[i]) ++t.rx_ts_granted[w];
  }
  for (u8 i = 0; i < SLOTS; ++i) t.RetRxBitField[w][i] = R.RetRxBitField[i];
  if (vp_Dynamic) {
    const bool vl_Granted = a.tx_ts_granted != 0;
    if (vl_Granted) {
      t.t3180 = T3180_BLOCKS;
    } else if (t.t3180 != T3180_STOPPED) {
      --t.t3180;
      if (t.t3180 == T3180_STOPPED) {
        l1s19_13SendT3180ExpiryInd();
        ++s_l1s_Dbg.NbT3180;
      }
    }
    if (!vl_Granted) {
      if (d.blocks_granted) --d.blocks_granted;
      if (!d.blocks_granted) g.ts_first_usf_match = NONE;
    }
    DroppedByTransmission(R, vl_Granted);
  }
  a.rx_dsp_events[w] = static_cast<u8>(t.rx_ts_granted[w] + 1);
}

// A burst of a receive slot (vp_First: the frame's first slot; vp_C0 on
// the BCCH carrier).
void BurstResult(bool vp_First, bool vp_C0) {
  t_tran_local& t = T();
  t_dyn_alloc_var& d = t.dyn_alloc_var;
  t_seq_global& g = s_l1s_Gl;
  if (vp_First) {
    v_l1s_idx_rx_slot = 0;
    d.skipped_rx = 0;
    v_l1s_index = 0;
  }
  for (; d.skipped_rx < d.rx_to_skip; ++d.skipped_rx) Skip();
  const u8 r = t.ridx & 1;
  const u8 vl_Limit = g.first_slot < SLOTS ? static_cast<u8>(SLOTS - g.first_slot) : u8{0};
  u8 i = v_l1s_idx_rx_slot;
  while (i < vl_Limit && !t.RetRxBitField[r][i]) ++i;
  v_l1s_idx_rx_slot = static_cast<u8>(i + 1);
  t_dsp_Rx_NB_Info_GPRS R = Words<t_dsp_Rx_NB_Info_GPRS>();
  dsp13_4ReadRx_NB_InfoGPRS(&R);
  s_l1s_Dbg.MeasuredPower = R.PowerMeasure;
  if (g.global_power_control_param.pc_meas_chan == 1 && vp_First) {
    l1s16_1AddPowerLevelForCFilter(R.PowerMeasure, g.c0_arfcn);
    if (vp_C0) ++g.sv.c0_count;
  }
  l1s66_8AddPowerLevelForBlVar(R.PowerMeasure, vp_C0 ? 0 : 1, i < SLOTS ? i : u8{SLOTS - 1});
  if (vp_C0) {
    g.c0_agc = Agc(R.PowerMeasure, g.c0_agc);
  } else if (v_l1s_index < SLOTS) {
    s16& c = g.cn_multi_agc[v_l1s_index++];
    c = Agc(R.PowerMeasure, c);
  }
  ++s_l1s_Afc.FoiNb;
  if (R.Foi_Re >= FOI_RE_MIN) {
    s_l1s_Afc.SumFoiRe += R.Foi_Re;
    s_l1s_Afc.SumFoiIm += R.Foi_Im;
  }
  const u32 vl_Ts = u32{g.first_slot} + i;
  if (R.Snr > SNR_MIN && vl_Ts < SLOTS) {
    g.toi_ms_sum[vl_Ts] = static_cast<s16>(g.toi_ms_sum[vl_Ts] + R.Toi);
    ++g.toi_ms_count[vl_Ts];
  }
}

// One of the awaited events of the receive buffer being read is in; the
// last sends the buffer's blocks to RLC/MAC.
void BufferEvent() {
  t_tran_local& t = T();
  u8& n = t.ts_attribute.rx_dsp_events[t.ridx & 1];
  if (!n) return;
  if (--n) return;
  l1s69_4SendMpPackRxPDCHInd();
  t.ridx ^= 1;
}

void BlockResult() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  const u8 r = t.ridx & 1;
  const u8 n = t.rx_ts_granted[r] > BLOCKS ? u8{BLOCKS} : t.rx_ts_granted[r];
  v_blvar_computed = 0;
  t_dsp_Rx_NB_InfoBis_GPRS R{};
  dsp13_4bisReadRx_NB_InfoGPRS(&R);
  if (n) {
    if (g.global_power_control_param.pc_meas_chan == 1) l1s16_38ComputeCFilterTrans();
    const u16 al_Qual[BLOCKS] = {R.RxQual1, R.RxQual2, R.RxQual3, R.RxQual4};
    const u8 al_Bfi[BLOCKS] = {R.Bfi1, R.Bfi2, R.Bfi3, R.Bfi4};
    for (u8 k = 0; k < n; ++k) {
      t_pdu_down& e = t.rx_ptr[r].pdu_down_array[k].pdu_down;
      // A block the DSP wrote into the scratch area is lost.
      const bool vl_Bad = al_Bfi[k] != 0 || e.pdu_block == 0;
      e.tfi_bfi = vl_Bad ? 1 : 0;
      if (vl_Bad) {
        ++s_l1s_Dbg.Pdtch_KO;
        continue;
      }
      ++g.nr_rxqual;
      g.rxqual = static_cast<u16>(g.rxqual + al_Qual[k]);
      ++s_l1s_Dbg.Pdtch_OK;
      if (!v_blvar_computed) {
        l1s66_9CalculateBlVar(k);
        v_blvar_computed = 1;
      }
    }
  }
  t_sign_var& sv = g.sv;
  sv.c0_count = 0;
  for (u8 k = 0; k < 4; ++k) {
    sv.cn_power_sum[k] = sv.c0_power_sum[k] = 0;
    sv.cn_power_square_sum[k] = sv.c0_power_square_sum[k] = 0;
  }
  BufferEvent();
}

void DmaResult() {
  t_tran_local& t = T();
  const u8 r = t.ridx & 1;
  u8& s = t.dyn_alloc_var.dma_to_skip[r];
  t_pdu_received& b = t.rx_ptr[r];
  for (; s; --s) {
    if (b.length) {
      --b.length;
      u32& vl_Block = b.pdu_down_array[b.length % BLOCKS].pdu_down.pdu_block;
      if (vl_Block) RtkReleaseMemory(rtk_U32ToPtr<void>(vl_Block));
      vl_Block = 0;
    }
    Skip();
  }
  dsp13_5ReadDMA();
  BufferEvent();
}

void TransmitResult() {
  t_tran_local& t = T();
  const t_ts_attribute& a = t.ts_attribute;
  if (!a.tx_ts_granted) return;
  t_dsp_ReadTxGPRS R = Words<t_dsp_ReadTxGPRS>();
  dsp13_8ReadTx(&R);
  const u8 n = a.tx_ts_granted > BLOCKS ? u8{BLOCKS} : a.tx_ts_granted;
  for (u8 k = 0; k < n; ++k) {
    if (a_l1s_data[k] != 1) continue;
    const u16 V = R.RetTxData[k];
    if (V & CONTROL) {
      if (V == DUMMY) continue;
      t.tx_pdch_cnf[2].sending = 1;
      l1s19_2QueueHandled(L1S_Q_CTRL_MSG);
      continue;
    }
    t_pdu_transmitted& p = t.pdu_transmitted;
    // A full list is confirmed now rather than losing a BSN.
    if (p.length >= L1_TX_BSN_MAX) {
      l1s19_5SendMpPackTxPDCHCnf(L1S_Q_TBF_DATA, L1S_Q_TBF_DATA, 0);
      p.length = 0;
    }
    p.bsn[p.length++] = V;
    if (s_l1s_Gl.TestMode == 0) l1s19_2QueueHandled(L1S_Q_TBF_DATA);
  }
}

// PTCCH/D, neighbour BCCH and PBCCH bursts 1 to 3, read as bursts.
void InfoBurst(s16* pp_Agc, bool vp_Serving) {
  t_dsp_Rx_NB_Info& r = l1s10_Info();
  dsp5_4ReadRx_NB_Info(&r);
  if (!vp_Serving) return;
  l1s17_13FoiToiHandling();
  *pp_Agc = Agc(r.PowerMeasure, *pp_Agc);
}

// The fourth burst: the decoded block.
t_dsp_Rx_NB_Decode& DecodedBlock(s16* pp_Agc, bool vp_Serving) {
  t_dsp_Rx_NB_Decode& r = Slot().rxnbdecode;
  dsp5_5ReadRx_NB_Decode(&r);
  if (vp_Serving) {
    l1s17_14DecodeFoiToiHandling();
    *pp_Agc = Agc(r.PowerMeasure, *pp_Agc);
  }
  return r;
}

void PtcchBlock(s16* pp_Agc) {
  t_tran_local& t = T();
  const t_dsp_Rx_NB_Decode& r = DecodedBlock(pp_Agc, true);
  if (r.Bfi) {
    ++s_l1s_Dbg.Ptcch_KO;
    return;
  }
  ++s_l1s_Dbg.Ptcch_OK;
  if (t.tai >= sizeof r.Data) return;
  const u8 V = r.Data[t.tai] & 0x7F;
  if (V == TA_NONE) return;
  t.current_ta = V > TA_MAX ? u8{TA_MAX} : V;
  tra1_2TraceApplOutput(0, 0, TRACE_TA, nullptr, 1, &t.current_ta);
}

void PbcchBlock(s16* pp_Agc) {
  t_tran_local& t = T();
  const t_dsp_Rx_NB_Decode& r = DecodedBlock(pp_Agc, true);
  if (!r.Bfi) {
    l1s9_30SendMpPackRxPbcchInd();
    l1s17_12MarkDecodedPsi();
  } else {
    l1s9_26SendMpPackErrorInd(ERR_PBCCH);
  }
  t_scell_queue_var& s = t.scell_queue_var;
  const s16 d = l1s16_22IdlePbcchDist();
  s.pbcch_act_fn = d > 0 ? static_cast<u32>(d) : 0u;
  if (d == NONE_PLANNED) return;
  s.pbcch_action = ACT_COUNT;
  t.ts_attribute.pbcch_ts = NO_TS;
  if (s_l1s_Gl.pbcch_ts < s_l1s_Gl.first_slot && s.pbcch_act_fn) --s.pbcch_act_fn;
}

void NeighbourSch() {
  if (!l1s10_NeighSch(false)) l1s10_SchFailed();
}

void NeighbourFch() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_SearchFch f = Words<t_dsp_SearchFch>();
  dsp2_3ReadSearchFch(&f);
  if (!f.fb_found) {
    l1s9_15SendErrorInd(ERR_FCH);
    ++s_l1s_Dbg.Fch_KO;
    return;
  }
  const u32 Q = u32{f.fb_TDMA_toi} + FCH_OFFSET;
  if (Q < QB_FRAME) {
    g.neigh_qb = static_cast<u16>(Q);
  } else {
    g.neigh_qb = static_cast<u16>(Q - QB_FRAME);
    ++g.neigh_fn;
  }
  l1s9_4SendMpRxFchCnf();
  ++s_l1s_Dbg.Fch_OK;
}

void Interference() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_InterfResult r{};
  dsp1_5ReadInterferenceMeasure(&r);
  const u8 n = s_l1s_Int.TS_Inter > SLOTS ? u8{SLOTS} : s_l1s_Int.TS_Inter;
  for (u8 i = 0; i < n; ++i)
    l1s16_5AddPowerLevelForGammaFilter(static_cast<s16>(r.Interference_meas[i] / 4),
                                       static_cast<u8>(g.first_slot + i), g.int_meas.transfer_index);
}

void ServingPower() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 vl_Level = static_cast<s16>(p.PowerValue / 4);
  const s16 P = l1s56_21RestrictHalfDbPower(vl_Level);
  if (g.NbBcchPower < 0xFF) ++g.NbBcchPower;
  s16& vl_Sample = g.BcchPower[g.IndexBcchPower % L1S_BCCH_POWERS];
  vl_Sample = static_cast<s16>(g.NbBcchPower <= L1S_BCCH_POWERS ? P : vl_Sample + P);
  g.IndexBcchPower = static_cast<u8>(g.IndexBcchPower + 1 >= L1S_BCCH_POWERS ? 0 : g.IndexBcchPower + 1);
  if (g.global_power_control_param.pc_meas_chan == 0) {
    l1s16_1AddPowerLevelForCFilter(vl_Level, g.c0_arfcn);
    l1s16_38ComputeCFilterTrans();
  }
  g.c0_agc = Agc(P, g.c0_agc);
  s_l1s_Dbg.MeasuredPower = P;
}

void NeighbourPower(bool vp_Last) {
  t_seq_global& g = s_l1s_Gl;
  // 33 entries: an index of 33 or more is outside them.
  if (vp_Last && g.dsp_read_ba_index >= L1_BA_MAX) Defense(GD_BA_INDEX);
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 P = l1s56_21RestrictHalfDbPower(static_cast<s16>(p.PowerValue / 4));
  l1s17_NeighSample(P, vp_Last, false, g.nc_mode == 1);
}

}  // namespace

void l1s67_1HandleResults(u16 c) {
  t_seq_global& g = s_l1s_Gl;
  switch (c) {
    case 150: GrantBooking(false); break;
    case 170: GrantBooking(true); break;
    case 162: case 151: BurstResult(c == 162, false); break;
    case 163: case 152: BurstResult(c == 163, true); break;
    case 161: BlockResult(); break;
    case 153: DmaResult(); break;
    case 154: TransmitResult(); break;
    case 155: InfoBurst(&g.cr_agc, true); break;
    case 176: InfoBurst(&g.c0_agc, true); break;
    case 156: PtcchBlock(&g.cr_agc); break;
    case 177: PtcchBlock(&g.c0_agc); break;
    case 165: InfoBurst(&g.c0_agc, true); break;
    case 167: InfoBurst(&g.c0_agc, false); break;
    case 164:
    case 166: {
      const t_dsp_Rx_NB_Decode& r = DecodedBlock(&g.c0_agc, c == 164);
      if (r.Bfi)
        l1s9_26SendMpPackErrorInd(ERR_BCCH);
      else
        l1s9_32SendMpPackRxBcchCnf();
      break;
    }
    case 172: InfoBurst(&g.c0_agc, true); break;
    case 174: InfoBurst(&g.cr_agc, true); break;
    case 173: PbcchBlock(&g.c0_agc); break;
    case 175: PbcchBlock(&g.cr_agc); break;
    case 168: NeighbourSch(); break;
    case 169: NeighbourFch(); break;
    case 171: Interference(); break;
    case 159: ServingPower(); break;
    case 157: NeighbourPower(false); break;
    case 160: NeighbourPower(true); break;
    default: Defense(GD_CODE);
  }
}

namespace {

// The transfer's record is mode-local: outside the transfer modes another
// mode's record lies in its place.
bool TransferRecord() {
  const u8 m = s_l1s_Gl.mode;
  return m >= L1S_MODE_TRANSFER && m <= L1S_MODE_TRANSFER_STOPPED;
}

// The results of the receptions the DSP dropped are passed over.
void SkipDroppedRx() {
  t_dyn_alloc_var& d = T().dyn_alloc_var;
  for (; d.skipped_rx < d.rx_to_skip; ++d.skipped_rx) Skip();
}

// An allocation result whose block is abandoned: the grants, for the
// skips of its other results.
void IgnoredAllocation() {
  t_dsp_ReadAllocation R{};
  dsp13_2ReadTSAllocation(&R);
  t_ts_attribute& a = A();
  a.tx_ts_granted = 0;
  for (u8 i = 0; i < BLOCKS; ++i)
    if (R.RetTxBitField[i]) ++a.tx_ts_granted;
  DroppedByTransmission(R, a.tx_ts_granted != 0);
}

}  // namespace

void l1s67_IgnoredResult(u16 c) {
  if (!TransferRecord()) return;
  t_tran_local& t = T();
  t_dyn_alloc_var& d = t.dyn_alloc_var;
  switch (c) {
    case 333:  // allocation, fixed
      d.rx_to_skip = 0;
      d.dma_to_skip[t.ts_attribute.widx & 1] = 0;
      return;
    case 345: case 346:  // a block's first receive slot
      d.skipped_rx = 0;
      return SkipDroppedRx();
    case 334: case 335:
      return SkipDroppedRx();
    case 336: {  // block transfer
      for (u8& s = d.dma_to_skip[t.ridx & 1]; s; --s) Skip();
      return l1s_TransferReleaseRxBlocks();
    }
    case 344:  // end of block: its blocks go nowhere
      return l1s_TransferReleaseRxBlocks();
    case 353:  // allocation, dynamic
      return IgnoredAllocation();
    default:
      return;
  }
}
