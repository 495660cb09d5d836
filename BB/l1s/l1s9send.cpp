// Reports of the synchronous part to the layer-1 task.
#include <cstring>

#include "din3gd.h"
#include "dsp.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"

namespace {

// Builds the reports of the synchronous part and mails them with l1s9_SendToL1a. A typical
// function gets a message for its operation type from l1s59_0MsgInit, fills the body from
// s_l1s_Gl, s_l1s_Lo or the current DSP result, and hands it over. Where a report also closes a
// measurement, the shared state is reset even if no message could be had. The gain in
// s_l1s_Gl.neigh_power is used once and then set back to NO_POWER, so a report that carries it
// must read it before StoreGain runs.
enum : u16 { NO_POWER = 4095 };
// This code leaves the message number as l1s59_0MsgInit set it, instead of echoing the
// high-priority order.
enum : u8 { PACK_ERR_NO_ORDER = 32 };

// Gives the number of the neighbour order being answered, or 255 when none is running.
u8 NcellId() { return s_l1s_Gl.ncell_msg ? s_l1s_Gl.ncell_msg->s_Header.v_message_id : 255; }
u8 HighPrioId() {
  return s_l1s_Gl.high_prio_ncell_msg ? s_l1s_Gl.high_prio_ncell_msg->s_Header.v_message_id : 255;
}

// The modulo keeps the index within a_Dsp_JobResult. Callers get a reference to the live slot, so
// they copy out what they report.
t_DspResult& Result() { return a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES]; }

// The measured gain of the neighbour carrier goes to the AGC memory.
void StoreGain() {
  if (s_l1s_Gl.neigh_power == NO_POWER) return;
  // The carrier is read through rx_SCH_req whatever the order is; this works for orders that place
  // agc_arfcn right after exec_time. Without an order the gain is dropped.
  if (s_l1s_Gl.ncell_msg)
    l1s6_12PutAgc(s_l1s_Gl.ncell_msg->rx_SCH_req.agc_arfcn.arfcn, static_cast<s16>(s_l1s_Gl.neigh_power));
  s_l1s_Gl.neigh_power = NO_POWER;
}

// Position of a synchronisation burst: the neighbour frame and quarter bit
// moved by the burst offset the DSP found.
void SchTime(t_exec_time* pp_Time, s16 vp_Offset) {
  // With neigh_qb 100 and offset -300 the sum is -200, which becomes quarter bit 4800 of the
  // previous frame. Before frame 0 comes frame 42431.
  s32 vl_Frame = s_l1s_Gl.neigh_fn;
  s32 vl_Qb = static_cast<s32>(s_l1s_Gl.neigh_qb) + vp_Offset;
  while (vl_Qb < 0) {
    vl_Frame = vl_Frame == 0 ? L1_FN_MOD - 1 : vl_Frame - 1;
    vl_Qb += L1_QB_PER_FRAME;
  }
  while (vl_Qb >= L1_QB_PER_FRAME) {
    vl_Frame += 1;
    vl_Qb -= L1_QB_PER_FRAME;
  }
  // Carrying forward from frame 42431 gives 42432, which becomes 0 here, so the result fits the
  // range of t_exec_time.
  if (vl_Frame >= L1_FN_MOD) vl_Frame -= L1_FN_MOD;
  pp_Time->tdma_frame = static_cast<u16>(vl_Frame);
  pp_Time->qb = static_cast<u16>(vl_Qb);
}

// Shared by both SCH confirmations. The power field stays at NO_POWER; the immediate variant
// stores the gain itself afterwards.
void SendSch(u16 vp_T1, u8 vp_T2, u8 vp_T3p, u8 vp_Bsic, s16 vp_Offset) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_rx_SCH_cnf);
  if (!pl_Msg) return;
  pl_Msg->s_Header.v_message_id = NcellId();
  SchTime(&pl_Msg->SCH_cnf.exec_time, vp_Offset);
  pl_Msg->SCH_cnf.data = {vp_T1, vp_T2, vp_T3p, vp_Bsic};
  pl_Msg->SCH_cnf.power = NO_POWER;
  l1s9_SendToL1a(pl_Msg);
}

// A block report with the 24 bytes of the current DSP result.
void SendBlock(t_OperationType vp_Op, u8 vp_Id) {
  // The body is written through rx_BCCH_ind for three operation types, which relies on their body
  // types being the same typedef.
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(vp_Op);
  if (!pl_Msg) return;
  pl_Msg->s_Header.v_message_id = vp_Id;
  l1_BytesToWords(pl_Msg->rx_BCCH_ind.data, Result().rxnbdecode.Data, sizeof Result().rxnbdecode.Data);
  l1s9_SendToL1a(pl_Msg);
}

}  // namespace

// Turns half-dB steps into the 0 to 63 level scale: -160 is -80 dBm and gives 30. Levels of -110
// and below give 0, -47 and above give 63. The no-value mark 510 halves to 255 and is passed on as
// 255.
u8 l1s9_RxLev(s16 vp_HalfDb) {
  const s16 d = static_cast<s16>(vp_HalfDb / 2);
  if (d == 255) return 255;
  if (d <= -110) return 0;
  if (d >= -47) return 63;
  return static_cast<u8>(d + 110);
}

// Only the header matters for these confirmations; the body stays as l1s59_0MsgInit left it.
void l1s9_1SendCnfMsg(t_OperationType vp_Op) { l1s9_SendToL1a(l1s59_0MsgInit(vp_Op)); }

// Types outside the switch are sent with an untouched body. The idle confirmations carry neigh_fn,
// the dedicated ones the frame of the order and the first quality figures.
void l1s9_2SendMpModeChgCnf(t_OperationType vp_Op) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(vp_Op);
  if (!pl_Msg) return;
  switch (vp_Op) {
    case MP_mode_idle_cnf: case MP_pack_mode_idle_51_cnf: case MP_pack_mode_idle_52_cnf:
      pl_Msg->def.exec_time.tdma_frame = s_l1s_Gl.neigh_fn;
      break;
    case MP_mode_SDCCH_cnf: case MP_mode_TCH_cnf: {
      // The channel starts at the frame of its mode order.
      pl_Msg->def.exec_time.tdma_frame = a_l1s_BufMode.def.exec_time.tdma_frame;
      // TCH goes through the same view, as its confirmation is a typedef of this one. exec_time,
      // written through def just above, is also the first field here.
      t_mode_SDCCH_cnf& sl_Cnf = pl_Msg->mode_SDCCH_cnf;
      if (s_l1s_Gl.c_algo.iteration_index == 0) {  // no level filtered yet
        sl_Cnf.c_value = sl_Cnf.rxqual = sl_Cnf.sign_var = 255;
      } else {
        // Subtracting 220 turns cn into the half-dB level l1s9_RxLev expects: cn 60 gives -160,
        // hence 30. The cast to s32 comes first so that the difference can be negative.
        sl_Cnf.c_value = l1s9_RxLev(static_cast<s16>(static_cast<s32>(s_l1s_Gl.c_algo.cn) - 220));
        // With no quality sample counted, 255 is reported and the conversion is not called with a
        // zero count.
        sl_Cnf.rxqual = s_l1s_Gl.nr_rxqual
                            ? l1s6_22CalcBer2Rxqual(s_l1s_Gl.rxqual, static_cast<u8>(s_l1s_Gl.nr_rxqual))
                            : 255;
        sl_Cnf.sign_var = s_l1s_Gl.sv.sign_var;
      }
      break;
    }
    default:
      break;
  }
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_3SendMpRxSchCnf() {
  const t_dsp_RxSch& r = Result().sch;
  SendSch(r.T1, r.T2, r.T3P, r.Bsic, r.Toi);
}

void l1s9_19SendMpRxSchImCnf() {
  const t_dsp_RxSchImmediate& r = Result().schImm;
  SendSch(r.T1, r.T2, r.T3P, r.Bsic, r.Toi);
  // Comes after SendSch and does not depend on it, so the gain is stored even when no report could
  // be built.
  StoreGain();
}

// The power is copied into the report before StoreGain resets it. Storing the gain and taking the
// seed happen with or without a message.
void l1s9_4SendMpRxFchCnf() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_rx_FCH_cnf);
  if (pl_Msg) {
    pl_Msg->s_Header.v_message_id = NcellId();
    pl_Msg->FCH_cnf.exec_time = {static_cast<u16>(s_l1s_Gl.neigh_fn % L1_FN_MOD), s_l1s_Gl.neigh_qb};
    pl_Msg->FCH_cnf.power = static_cast<s16>(s_l1s_Gl.neigh_power);
  }
  StoreGain();
  // Runs once per raised flag: the low byte of the quarter bit becomes the random seed, so 1300
  // gives 20.
  if (v_l1s_FirstSynchro) {
    v_l1s_FirstSynchro = 0;
    v_l1s_RandInit = static_cast<u8>(s_l1s_Gl.neigh_qb);
  }
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_5SendMpFreqEstCnf() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_freq_est_cnf);
  if (pl_Msg) {
    pl_Msg->s_Header.v_message_id = NcellId();
    pl_Msg->freq_cnf.power = static_cast<s16>(s_l1s_Gl.neigh_power);
  }
  // The measurement is discarded here without going to the AGC memory, unlike in the FCH
  // confirmation.
  s_l1s_Gl.neigh_power = NO_POWER;
  l1s9_SendToL1a(pl_Msg);
}

// Reports the block and the averages of the period, then clears the accumulators for the next one.
// The clearing stands outside the message test, so a failed allocation loses one report but does
// not mix two periods.
void l1s9_6SendMpRxSacchInd() {
  t_ded_local& d = s_l1s_Lo.ded;
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_rx_SACCH_ind);
  if (pl_Msg) {
    t_SACCH_ind& sl_Ind = pl_Msg->SACCH_ind;
    if (d.SACCH_received) {
      // 22 octets fill the eleven words; the 23rd has a byte of its own.
      l1_BytesToWords(sl_Ind.data, d.in_SACCH, 22);
      sl_Ind.data23 = d.in_SACCH[22];
      sl_Ind.bfi = d.bfi_SACCH;
    } else {
      // With no block received, the report still goes out for its measurements, with zeros as data
      // and the bad-frame flag set.
      std::memset(sl_Ind.data, 0, sizeof sl_Ind.data);
      sl_Ind.data23 = 0;
      sl_Ind.bfi = 1;
    }
    t_meas& m = sl_Ind.meas;
    // Six neighbours give 2 x 6 + 5 = 17.
    m.length = static_cast<u16>(2 * s_l1s_Gl.ba_length + 5);
    m.rxlev_full = d.rxlev_full_average;
    m.rxlev_sub = d.rxlev_sub_average;
    m.dtx = d.dtx_used;
    m.meas_valid = (d.report_period_over_1 == 1 || d.report_period_over_2 >= 2) ? 1 : 0;
    m.rxqual_full = d.rxqual_full_average;
    m.rxqual_sub = d.rxqual_sub_average;
    std::memcpy(m.rxlev_neighb, d.rxlev_n_average, sizeof m.rxlev_neighb);
    std::memcpy(m.freq_neighb, d.freq_neighb, sizeof m.freq_neighb);
    // In an 8-bit field only 255, the no-value mark, exceeds 254.
    if (m.rxqual_full > 254) l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13090600);
    if (m.rxqual_sub > 254) l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13090601);
    l1s9_SendToL1a(pl_Msg);
  }
  d.SACCH_received = 0;
  // The averages have been copied by now; resetting them any earlier would send zeros.
  d.report_period_over_1 = d.report_period_over_2 = 1;
  d.decode_tch_end_rep_period = 0;
  // With an empty neighbour list the power measurements of the new period count as finished from
  // the start.
  d.pwr_meas_end_rep_period = s_l1s_Gl.ba_length == 0 ? 1 : 0;
  d.rxlev_full_average = d.rxlev_sub_average = 0;
  d.rxqual_full_average = d.rxqual_sub_average = 0;
  // Only the levels are cleared; d.freq_neighb keeps its channel numbers.
  std::memset(d.rxlev_n_average, 0, sizeof d.rxlev_n_average);
  d.dtx_used = 0;
}

// The two indications carry number 0 since they answer no order; the confirmation between them
// echoes the neighbour order.
void l1s9_7SendMpRxBcchInd() { SendBlock(MP_rx_BCCH_ind, 0); }
void l1s9_8SendMpRxBcchCnf() { SendBlock(MP_rx_BCCH_cnf, NcellId()); }
void l1s9_9SendMpRxPagchInd() { SendBlock(MP_rx_PAGCH_ind, 0); }

// Takes its block from the caller rather than from the DSP result, and a null block means there is
// no report to send.
void l1s9_10SendMpRxDcchInd(const u8* pp_Block) {
  if (!pp_Block) return;
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_rx_DCCH_ind);
  if (!pl_Msg) return;
  l1_BytesToWords(pl_Msg->DCCH_ind.data, pp_Block, 24);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_11SendMpMeasInd() {
  // Tested before a message is taken, so the early return has nothing to free.
  if (s_l1s_Gl.mode < 2 || s_l1s_Gl.mode > 4) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13090B00);
    return;
  }
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_meas_ind);
  if (!pl_Msg) return;
  pl_Msg->meas_ind.meas.length = static_cast<u16>(2 * s_l1s_Gl.ba_length + 5);
  l1s5_1TreatIdleMeasures(&pl_Msg->meas_ind);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_13SendMpPagingModeInd(u16 vp_Mode) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_paging_mode_ind);
  if (!pl_Msg) return;
  pl_Msg->paging_mode_ind.mode = vp_Mode;
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_14SendMpRxCbchInd() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_rx_CBCH_ind);
  if (!pl_Msg) return;
  const t_dsp_Rx_NB_Decode& r = Result().rxnbdecode;
  l1_BytesToWords(pl_Msg->CBCH_ind.data, r.Data, sizeof r.Data);
  pl_Msg->CBCH_ind.bfi = r.Bfi;
  pl_Msg->CBCH_ind.slot = s_l1s_Lo.idle.cbch_last_slot;
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_15SendErrorInd(u16 vp_Error) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_error_ind);
  if (!pl_Msg) return;
  pl_Msg->s_Header.v_message_id = NcellId();
  pl_Msg->error_ind.error = vp_Error;
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_22SendMpModeCcchCnf() { l1s9_1SendCnfMsg(MP_mode_CCCH_cnf); }
void l1s9_27SendMpPackModeCcchCnf() { l1s9_1SendCnfMsg(MP_pack_mode_CCCH_cnf); }
void l1s9_28SendMpPackModePccchCnf() { l1s9_1SendCnfMsg(MP_pack_mode_PCCCH_cnf); }
void l1s9_36SendMpPackModeCtrlAckCnf() { l1s9_1SendCnfMsg(MP_pack_mode_ctrl_ack_cnf); }
void l1s9_47SendMpTempMeasReq() { l1s9_1SendCnfMsg(MP_temp_meas_req); }

void l1s9_23SendMpPackNC12MeasInd() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_nc12_meas_ind);
  if (!pl_Msg) return;
  l1s18_0TreatPackNc12Measures(&pl_Msg->pack_nc12_meas_ind);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_24SendMpPackExtMeasInd() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_ext_meas_ind);
  if (!pl_Msg) return;
  l1s18_1TreatPackExtMeasures(&pl_Msg->pack_ext_meas_ind);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_25SendMpPackMeasInd() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_meas_ind);
  if (!pl_Msg) return;
  l1s18_2TreatPackMeasures(&pl_Msg->pack_meas_ind);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_26SendMpPackErrorInd(u8 vp_Code) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_error_ind);
  if (!pl_Msg) return;
  // The number echoed is that of the high-priority order, not of the ordinary neighbour order.
  if (vp_Code != PACK_ERR_NO_ORDER) pl_Msg->s_Header.v_message_id = HighPrioId();
  pl_Msg->pack_error_ind.gprs_error_code = vp_Code;
  l1s9_SendToL1a(pl_Msg);
}

// Built by hand in a fixed 20-byte block, so only the header and this one body may be touched:
// other members of the union reach past its end.
void l1s9_29SendMpPackAloha52Ind(u16 vp_Reference, u16 vp_Age, u8 vp_Format) {
  enum : u16 { LENGTH = 20 };
  static_assert(sizeof(t_l1s_Header) + sizeof(t_pack_aloha_52_ind) <= LENGTH);
  auto* pl_Msg = static_cast<t_l1s_Msg*>(RtkGetMemory(LENGTH));
  if (!pl_Msg) return;
  pl_Msg->s_Header.s_FsmHeader.v_Length = LENGTH;
  pl_Msg->s_Header.s_FsmHeader.v_OperationType = MP_pack_aloha_52_ind;
  pl_Msg->s_Header.v_queue_id = static_cast<u8>(a_l1s_MsgConvert[MP_pack_aloha_52_ind & 0x7F].queue);
  pl_Msg->s_Header.v_message_id = 0;
  t_pack_aloha_52_ind& sl_Ind = pl_Msg->pack_aloha_52_ind;
  // Goes back vp_Age frames. Adding the modulus first keeps the unsigned sum from wrapping below
  // zero: frame 10 with age 30 gives 42412.
  sl_Ind.exec_time = {static_cast<u16>((u32{s_l1s_Gl.fn_mod42432} + L1_FN_MOD - vp_Age % L1_FN_MOD) % L1_FN_MOD), 0};
  // Format 1 moves bits 8 to 10 down to bits 0 to 2 and the low eight bits up to bits 3 to 10, so
  // 0x5A3 becomes 0x51D.
  sl_Ind.prach_random_reference =
      vp_Format == 1 ? static_cast<u16>(((vp_Reference >> 8) & 7) | ((vp_Reference << 3) & 0x7F8)) : vp_Reference;
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_30SendMpPackRxPbcchInd() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_rx_PBCCH_ind);
  if (!pl_Msg) return;
  t_pack_rx_PBCCH_ind& sl_Ind = pl_Msg->pack_rx_PBCCH_ind;
  std::memcpy(sl_Ind.data, Result().rxnbdecode.Data, sizeof sl_Ind.data);
  u8 vl_Count = 0;
  // Each valid case sends and returns; leaving the switch means a zero search count, and the
  // message is then released. The count is one ahead of the index, and a zero would wrap to 255,
  // the mark for no index.
  switch (s_l1s_Gl.dsp_rate_group) {
    case 0:
      vl_Count = s_l1s_Gl.search_hr_cnt;
      if (vl_Count == 0) break;
      sl_Ind.rate_group_par = {0, static_cast<u8>(vl_Count - 1)};
      return l1s9_SendToL1a(pl_Msg);
    case 2:
      sl_Ind.rate_group_par = {2, 255};
      return l1s9_SendToL1a(pl_Msg);
    // Groups other than 0 and 2 are reported as low rate.
    default:
      vl_Count = s_l1s_Gl.search_lr_cnt;
      if (vl_Count == 0) break;
      sl_Ind.rate_group_par = {1, static_cast<u8>(vl_Count - 1)};
      return l1s9_SendToL1a(pl_Msg);
  }
  RtkReleaseMemory(pl_Msg);
  l1t_GeneralDefense(DIN_GD_BLOCKING, s_l1s_Gl.dsp_rate_group == 0 ? 0x13091E00 : 0x13091E01);
}

void l1s9_31SendMpPackRxAgcCnf(s16 vp_Power) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_rx_AGC_cnf);
  if (pl_Msg) {
    pl_Msg->s_Header.v_message_id = NcellId();
    pl_Msg->pack_rx_AGC_cnf.power = vp_Power;
  }
  // Stores s_l1s_Gl.neigh_power, not the vp_Power just reported.
  StoreGain();
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_32SendMpPackRxBcchCnf() {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_rx_BCCH_cnf);
  if (!pl_Msg) return;
  pl_Msg->s_Header.v_message_id = HighPrioId();
  std::memcpy(pl_Msg->pack_rx_BCCH_cnf.data, Result().rxnbdecode.Data, sizeof pl_Msg->pack_rx_BCCH_cnf.data);
  l1s9_SendToL1a(pl_Msg);
}

void l1s9_33SendModeTransferCnf(u16 vp_Result) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(MP_pack_mode_transfer_cnf);
  if (!pl_Msg) return;
  pl_Msg->pack_mode_transfer_cnf.result = vp_Result;
  l1s9_SendToL1a(pl_Msg);
}

namespace {
void SendAloha51(t_OperationType vp_Op, u8 vp_Reference) {
  t_l1s_Msg* pl_Msg = l1s59_0MsgInit(vp_Op);
  if (!pl_Msg) return;
  // Carries the full frame number, where the aloha 52 report carries one modulo 42432.
  pl_Msg->aloha_51_ind.fn = static_cast<u32>(s_l1s_Gl.fn);
  pl_Msg->aloha_51_ind.random_reference = vp_Reference;
  l1s9_SendToL1a(pl_Msg);
}
}  // namespace

void l1s9_34SendMpPackAloha51Ind(u8 vp_Reference) { SendAloha51(MP_pack_aloha_51_ind, vp_Reference); }
void l1s9_35SendMpAloha51Ind(u8 vp_Reference) { SendAloha51(MP_aloha_51_ind, vp_Reference); }
