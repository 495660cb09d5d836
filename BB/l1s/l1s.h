// The synchronous part of layer 1 as others use it: its global state, the
// four task-to-interrupt FIFOs, the report senders (kernel messages from
// PROCESS_L1S to PROCESS_L1A), LAPDm's uplink queues and hooks, and the
// engineering records. Runs in the frame and DSP-result interrupts.
#pragma once

#include "dsp.h"
#include "dspcmd.h"
#include "l1aprim.h"
#include "l1smsg.h"
#include "rtke.h"

// ---- Global state -------------------------------------------------------------

// Modes of the synchronous part.
enum : u8 {
  L1S_MODE_NONE = 0,
  L1S_MODE_NULL = 1,
  L1S_MODE_IDLE = 2,
  L1S_MODE_IDLE_ALL_CCCH = 3,
  L1S_MODE_FULL_CCCH = 4,
  L1S_MODE_SDCCH = 6,
  L1S_MODE_SDCCH_REQ = 7,
  L1S_MODE_SDCCH_ENTER = 8,
  L1S_MODE_TCH_F = 9,
  L1S_MODE_TCH_F_HO = 11,
  L1S_MODE_TCH_REQ = 12,
  L1S_MODE_TCH_ENTER = 13,
  L1S_MODE_TCH_TEST_END = 14,
  L1S_MODE_TCH_STOP = 15,
  L1S_MODE_TCH_STOPPED = 16,
  L1S_MODE_TCH_H_HO = 18,
  L1S_MODE_TCH_H = 19,
  L1S_MODE_TCH_H_HO_LOOP_WAIT = 20,
  L1S_MODE_TCH_H_LOOP_WAIT = 21,
  L1S_MODE_TCH_F_LOOP_WAIT = 22,
  L1S_MODE_TCH_F_HO_LOOP_WAIT = 23,
  L1S_MODE_PACK_IDLE_51 = 24,
  L1S_MODE_PACK_IDLE_52 = 25,
  L1S_MODE_PACK_IDLE_52_REQ = 26,
  L1S_MODE_PACK_IDLE_52_INIT = 27,
  L1S_MODE_PACK_CCCH_REORG = 28,
  L1S_MODE_PACK_IDLE_52_REORG_REQ = 29,
  L1S_MODE_PACK_IDLE_52_REORG_INIT = 30,
  L1S_MODE_PACK_IDLE_52_REORG = 31,
  L1S_MODE_PACK_CCCH = 32,
  L1S_MODE_PACK_PCCCH = 33,
  L1S_MODE_TRANSFER = 34,
  L1S_MODE_TRANSFER_REQ = 35,
  L1S_MODE_TRANSFER_FAST_REQ = 36,
  L1S_MODE_TRANSFER_FAST_INIT = 37,
  L1S_MODE_TRANSFER_CNF = 38,
  L1S_MODE_TRANSFER_STOP = 39,
  L1S_MODE_TRANSFER_STOPPED = 40,
  L1S_NB_MODES = 41,
  L1S_MODE_FIRST_TCH = L1S_MODE_TCH_F,
};

// Expect lists: one ring of 25 codes per DSP result queue, and a companion
// ring of the orders' procedure ids.
typedef u16 t_expect_code;
enum : u16 {
  L1S_RING = 25,
  L1S_RING_REWIND = 19,  // a write position from this entry on rewinds at frame end
  L1S_NB_RINGS = DSP_NB_QUEUES,
  L1S_CODE_CANCELLED = 183,
  L1S_CODE_IGNORE = 183,  // added to a code that is to be ignored
  L1S_CODE_REPLACED = 271,
};
enum : s16 { L1S_NOTHING_PLANNED = 0x7FFF };

// Packet hopping list (allocated from the kernel pools).
struct t_ma_list {
  u16 nb_freq;
  u16 twoNbinLessOne;
  u16 arfcn[L1_MA_MAX];
};
enum : u16 { L1S_MA_TABLE = 266, L1S_NB_MA_LISTS = 35 };

// SACCH shifts of the SDCCH/4 and SDCCH/8 sub-channels in the 102-frame cycle.
inline constexpr u8 a_l1s_Sacch4Shift[4] = {60, 56, 9, 5};
inline constexpr u8 a_l1s_Sacch8Shift[8] = {70, 66, 62, 58, 19, 15, 11, 7};
// SDCCH shifts in the 51-frame cycle, and the LAPDm fill frame.
extern const u8 a_l1s_Sdcch4Shift[4];
extern const u8 a_l1s_Sdcch8Shift[8];
extern const u8 a_l1s_FillFrame[PH_L2_FRAME];

struct t_c_algo {
  u32 cn_calculation_preempt;
  u32 inv_forget_factor;
  u32 c_value;  // filtered level, scaled
  u32 cn;       // filtered serving level, half dB above -110 dBm
  u32 level_sum;
  u16 level_sumpb;
  u16 level_sump0;
  u16 pb_value;
  u16 iteration_index;  // 0: no sample taken yet
  u16 settling_iterations;
};

struct t_sign_var {
  u32 block_var_sum;
  u32 c0_power_square_sum[4];
  u32 cn_power_square_sum[4];
  s16 c0_power_sum[4];
  s16 cn_power_sum[4];
  u16 c0_count;
  u16 block_count;
  u8 sign_var;
};

// Slots of the idle schedules: frames to each planned activity.
enum : u8 { L1S_NB_SLEEP = 11, L1S_NEIGH_POWERS = 5, L1S_BCCH_POWERS = 5, L1S_CBCH_SLOTS = 49 };

// Interference measurement: one set of carriers each (0 the PDTCH set in
// transfer, 1 the PCCCH set of packet idle, 2 the extended-measurement
// carrier, 3 to 34 the sets RLC/MAC asked for).
struct t_interf_info {
  u8 int_meas_idx;  // its hopping list slot
  u8 maio, hsn;
  u8 first_meas_done;  // the first of the two samples is taken
  u8 first_meas_idle;
  u8 iteration_index;
  u8 nr_timeslots;
  u8 nr_c0_measurement;  // samples that fell on the BCCH carrier
  u16 measurement[8];    // level + 220
  u32 meas_scaled[8];
  u32 g_CH[8];   // filtered, scaled
  u32 gamma[8];  // g_CH / 10000; 0 = none
  u32 suspend_fn;
};
enum : u8 { L1S_NB_INTERF = 35, L1S_INTERF_PDTCH = 0, L1S_INTERF_PCCCH = 1, L1S_INTERF_EXT = 2,
            L1S_INTERF_FIRST_NCELL = 3 };
struct t_interf_meas {
  u32 n_avg_i;
  u32 inv_forgetting_factor;
  u8 transfer_index, idle_index, nr_of_ncell_int, last_timeslot, int_mode, nr_int_meas;
  u8 ts_inter;  // timeslots measured per interference job
  t_interf_info intf[L1S_NB_INTERF];
};
enum : u8 { L1_EXT_MAX = 32 };

struct t_seq_global {
  s32 fn;  // absolute frame number, below 2715648
  u16 fn_mod42432;
  u16 t1;
  u8 t2;
  u8 t3;
  u8 mode;
  u8 queue_idx[L1S_NB_FIFO];  // an order was taken and waits for execution
  u8 TestMode;
  s16 SleepCounter;
  u8 FCH_search_active;
  u8 ncell_BCCH_active;
  u8 ncell_SCH_active;
  u8 QueueType;  // DSP result queue being treated
  u16 toi_count;  // serving-cell TOI samples since the last evaluation
  s16 toi_sum;
  u8 InitialSynchroFlag;  // the first SCH attempt failed in null mode
  u16 split_pg_cycle;     // packet idle's split paging cycle
  t_expect_code ret[L1S_NB_RINGS * L1S_RING];
  t_expect_code* wret[L1S_NB_RINGS];
  t_expect_code* rret[L1S_NB_RINGS];
  u16 debug[L1S_NB_RINGS * L1S_RING];  // ProcId of each expectation
  u16* wdebug[L1S_NB_RINGS];
  u16* rdebug[L1S_NB_RINGS];
  t_req* ncell_msg;            // neighbour order being executed
  t_req* high_prio_ncell_msg;  // pre-emptive order being executed
  u16 neigh_fn;
  u16 neigh_qb;
  u16 neigh_power;  // half dB, 4095 = none
  u8 PowerCnfMsgUsed;
  t_l1s_Msg* PowerCnfMsg;
  t_chan_desc chan_desc;
  u16 c0_arfcn;
  u8 ba_length;
  u8 ba_index;
  u8 ba_indexMax;
  u16 BaFreq[L1_BA_MAX];  // 0xFFFF = empty slot
  s16 BaAgc[L1_BA_MAX];
  t_c_algo c_algo;
  t_sign_var sv;
  u16 rxqual;      // sum of block RXQUAL values
  u16 nr_rxqual;   // and their count
  u8 dsp_rate_group;  // PBCCH block being read: 0 high rate, 1 low rate, 2 PSI1
  u8 search_hr_cnt;
  u8 search_lr_cnt;
  // Serving cell of the dedicated channel.
  s16 c0_agc;
  s16 cn_agc;
  u8 FreqBand;
  t_ciphering ciphering;
  // Hopping of the dedicated channel, and the packet hopping lists.
  u16 (*calc_freq)();
  u8 maio;
  u8 hsn;
  u8 ma_length;
  u8 cyc_hop_idx;
  u16 twoNbinLessOne;
  u16 ma[L1S_MA_TABLE];  // dedicated: frequencies; packet: indices
  u8 ma_is_index;        // ma holds the packet index table for ma_length
  t_ma_list* ma_list[L1S_NB_MA_LISTS];
  // Link supervision.
  u8 bfi;
  u16 dsc;
  u16 dsc_act;
  t_psi_to_decode psi_to_decode;
  u16 ext_int_arfcn;
  // GSM idle: paging parameters, FCCH search bookkeeping, gain acquisition.
  t_paging_param paging_param;
  u8 NbContSearchFch;
  u16 FcbToiMax;
  s16 dsp_read_synch_agc;
  // Packet modes: power control parameters, first downlink timeslot, the
  // packet report's time reference.
  t_global_power_control_param global_power_control_param;
  u16 p0_dB;
  u8 first_slot;
  u8 time_reference;
  u8 nc_mode;
  t_interf_meas int_meas;
  // Packet idle sample windows (L1S_EMPTY_SAMPLE = not measured): the
  // serving BCCH, five per BA slot (slot i at 5 x i), the network-
  // controlled sums, the extended list.
  s16 BcchPower[L1S_BCCH_POWERS];
  u8 NbBcchPower;
  u8 IndexBcchPower;
  s32 GprsNeighPower[u32{L1S_NEIGH_POWERS} * L1_BA_MAX];
  u8 GprsNbNeighPower[L1_BA_MAX];
  // Read side of the BA-list results, packet idle and transfer alike: the
  // entry the next result belongs to and the sample field (0 to 4) of the
  // pass.
  u8 dsp_read_ba_index;
  u8 GprsNeighPowerFieldIndex;
  s32 NcPower[L1_BA_MAX];
  u16 NbNcPower[L1_BA_MAX];
  u16 ext_meas_list[L1_EXT_MAX];
  s16 ext_agc[L1_EXT_MAX];
  u8 nb_ext_meas;
  u8 ext_index;
  u8 dsp_read_ext_index;
  s32 ext_rxlev[L1_EXT_MAX];
  u16 nr_ext_rxlev[L1_EXT_MAX];
  // Multislot timing offset per timeslot.
  s16 toi_ms_sum[8];
  u16 toi_ms_count[8];
  u8 toi_ms_mode;  // 0 undecided, 1 equal, 2 unequal slot spacing
  // Packet transfer: the timeslots received (1 each), the AGC of the
  // packet carriers (reduced by Pb, per receive slot), the serving PBCCH
  // timeslot, the network-controlled report countdown, the first slot the
  // USF matched on (255 none) and the procedure id of the block transfer.
  u8 dl_ts_alloc[8];
  s16 cr_agc;
  s16 cn_multi_agc[8];
  u8 pbcch_ts;
  // The serving PBCCH beside its timeslot: training sequence, hopping
  // (list 32), and the gain of a PBCCH not on the BCCH carrier.
  u8 pbcch_tsc, pbcch_maio, pbcch_hsn, pbcch_freq_band;
  s16 pbcch_agc;
  // NC reports in transfer: 104-frame steps to the next one (up to 129),
  // and the period in such steps (1 << the coded period).
  s16 nc_rep_cnt;
  u8 nc_reporting_period_t;
  u8 ts_first_usf_match;
  u16 tx_dma_proc_id;
};
extern t_seq_global s_l1s_Gl;

// Dedicated-mode measurement locals.
struct t_ded_local {
  s16 rxlev_serv, rxlev_sub, rxlev_sub_no_dtx_dl;
  u16 rxqual_serv, rxqual_sub, rxqual_sub_no_dtx_dl;
  u8 nr_rxlev, nr_rxlev_sub, nr_rxlev_sub_no_dtx_dl;
  u8 nr_rxqual, nr_rxqual_sub, nr_rxqual_sub_no_dtx_dl;
  s16 rxlev_n[L1_BA_MAX];
  u8 nr_meas[L1_BA_MAX];
  s16 rxlev_full_average, rxlev_sub_average;  // half dB
  u8 rxqual_full_average, rxqual_sub_average;  // 0..7, 255 = not valid
  s16 rxlev_n_average[L1_BA_MAX];  // 510 = no sample
  u16 freq_neighb[L1_BA_MAX];
  u8 pwr_meas_end_rep_period;
  u8 decode_tch_end_rep_period;
  u8 report_period_over_1;
  u8 report_period_over_2;
  u8 dtx_used;
  u8 SACCH_received;
  u8 in_SACCH[PH_L2_FRAME];
  u8 bfi_SACCH;
  u16 DecodeTchId;
  u8 ta_ordered, ta_act, ta_qb;  // 127 ordered = none
  u8 txpwr_ordered, txpwr_act, txpwr_previous;
  u8 rlc, rlc_act;  // radio-link timeout and running counter
  t_access_bursts access_bursts;
  u8 access_bursts_sent;
  u8 fch_frame;
  u16 old_cell_fn;
  u8 gprs_access;
  u8 tch_transition_mode;
  u8 SACCH_toggle;
  u16 change_sync;
  // SDCCH positions: frame in the own SDCCH block's 51 and the SACCH's
  // 102-frame cycle (0 = first downlink burst), and which half of the 102.
  u8 fn_sdcch, fn_sacch, fn_102_toggle;
  u8 acquire_agc;
  u8 no_sdcch_activity, no_sacch_activity;
  u8 sd_tx_pwr_suspended;
  u8 out_SACCH[PH_L2_FRAME];  // power level, timing advance, layer-2 frame
  // TCH positions: frame in the shifted 26-multiframe (12 SACCH, 25 idle),
  // multiframe of the 104-frame period, (FN / 13) mod 8.
  u8 fn_sh_mod26, fn_sh_div26_mod4, fn_div13_mod8;
  u8 foi_toi_counter;
  const u8* facch_data;
};
// Activities of the GSM idle schedule (index into Sleep and Periode).
enum : u8 { L1S_SLOT_BCCH = 0, L1S_SLOT_PAGING = 1, L1S_SLOT_CBCH = 2, L1S_SLOT_NEIGH = 3, L1S_SLOT_REPORT = 4,
            L1S_SLOT_RACH = 5 };
enum : u16 { L1S_NO_PERIOD = 0xFFFF, L1S_EMPTY_SAMPLE = 2048 };
// GSM idle locals (also packet idle on the 51-multiframe and the CCCH modes).
struct t_IDLE_local {
  s16 Sleep[L1S_NB_SLEEP];  // 0x7FFF = nothing planned
  s16 Periode[L1S_NB_SLEEP];  // 0xFFFF = none
  s16 OldSleepCounter;
  s16 AwakeCounter;
  u8 Action;  // state of the sequencer; 254 until the first schedule
  u8 NeighAction;
  u8 Burst;
  u8 Tsc;
  // Own paging block: 0 to 5 (normal, supervision, extended; +1 with compare).
  u8 PagingAction;
  u8 PagingExpectCode;
  u8 PagingMode;  // 0 normal, 1 extended, 2 reorganisation
  s16 dist_ext_to_normpag;
  u8 paging_action;  // packet idle's
  u16 TOI_count;
  u8 nb_freq_estim_ok;
  // Serving carrier and BA list sample windows (2048 = empty sample).
  s16 BcchPower[L1S_BCCH_POWERS];
  u8 NbBcchPower;
  u8 IndexBcchPower;
  s16 NeighPower[L1_BA_MAX][L1S_NEIGH_POWERS];
  u8 NbNeighPower[L1_BA_MAX];
  s16* PtrNeighPower;
  u8 NeighPowerFieldIndex;
  u8 dsp_read_ba_index;
  // System information: one bit per slot of the eight multiframes.
  u16 SysInfo;
  u16 SysInfoMap;  // set = not wanted; bit 15 set: a single pass
  u16 CurSysInfoMap;
  u16 CurSysInfoMapOld;
  u8 check_for_si2ter_tc4;
  u8 si2ter_tc4_not_found;
  // CBCH schedule: slot s is bit s mod 16 of word s / 16.
  u16 cbch_slot0_48[4];
  u8 cbch_index;
  u8 cbch_block;
  u8 cbch_last_slot;  // CBCH slot of the message being read
  u8 cbch_end_slot;   // 255 = every slot
  // Power campaign.
  t_agc_arfcn* PtrMeasuresLeft;
  u8 NbMeasuresLeft;
  s16* PtrCnfMeasures;
  // Random access on the CCCH (Sleep[L1S_SLOT_RACH] counts RACH slots).
  u8 power;
  u8 ab_bsic;
  u8 tx_integer;  // T
  u8 s;           // S + 1
  s16 max_retrans;  // bursts still to send
  u16 MAX_retrans;  // bursts of the procedure
  u8 estabcause;
  u8 rach_random_size;
  u8 skip_first_frame;  // a reception of the next frame starts too early
  u8 burst0_seen;  // the first burst of the block being read was ordered
  // Uplink single block of the CCCH modes: its hopping list (slot of
  // ma_list) and whether it is sent in the next frame's carrier.
  u8 single_add_one_frame, single_maio, single_hsn, single_freq_band, single_idx_ma_list;
};
// Packet idle on the 52-multiframe (mode 25) and the access modes nested
// in it (31, 33).
struct t_pack_idle_52_local {
  u8 paging_action;  // the request's: 0 split paging, 2 every PCCCH block, 4 none
  s16 Sleep[L1S_NB_SLEEP];  // 0x7FFF = nothing planned
  s16 OldSleepCounter;
  u8 Action;  // state of the sequencer; 254 until the first schedule
  u8 NeighAction;
  u8 HighNeighAction;  // first state of a high-priority neighbour request
  u8 AwakeCounter;
  u8 burst0_seen;
  s16 Periode[L1S_NB_SLEEP];  // 0xFFFF = none
  u8 skip_first_frame;  // a reception of the next frame starts too early
  u8 pbcch_ts, pccch_ts;
  u8 Burst;
  u16 SysInfo, SysInfoMap, CurSysInfoMap, CurSysInfoMapOld;
  u8 Single_UL_action;
  // Own paging block: 0 own, 2 flagged by bit 15, 4 extended (odd: found empty).
  u8 PagingAction;
  u8 PagingExpectCode;
  u8 PagingMode;  // 0 normal, 1 extended, 2 reorganisation
  // Power campaign of a high-priority request.
  u8 NbMeasuresLeft;
  t_agc_arfcn* PtrMeasuresLeft;
  s16* PtrCnfMeasures;
  s16 dist_ext_to_normpag;
  u16 TOI_count;
  u8 comb;
  u8 RACH_fn_delay;
  u8 pccch_tsc;
  u8 c_filter_burst_cnt;
  t_split_paging_param split_paging_param;
  u8 bs_pag_blks_res, bs_prach_blks;
  u8 fn52_for_ext_split_pg;  // FN mod 52 at the last paging computation
  u8 ext_bcch;               // the high-priority BCCH read includes the extended block
  u8 pccch_maio, pccch_hsn, pccch_freq_band;
  // Single block.
  u8 single_add_one_frame, single_maio, single_hsn, single_freq_band, single_idx_ma_list;
  t_req* p_msg_in;
};
// Channel quality report template of the transfer.
struct t_quality_rep {
  u8 bit_shift[8];  // I_LEVEL position per timeslot, 255 = not received
  u32 i_word_def;
  u32 word_1, word_2;  // the last type-5 report, for a repetition
  u8 q_bits;
  u8 i_word_length;
};
struct t_tx_pdch_cnf {
  t_exec_time exec_time;
  u16 queue_id;
  u16 receiver;
  u16 bsn;
  u8 sending;
  u8 message_id;
};
struct t_tbf_loop {
  u16 dummy_bsn;
  u8 cs;
  u8 data[54];
};
// Packet transfer: the allocation progress of the uplink.
struct t_fixed_alloc_var {
  u8 remaining_alloc;  // bitmap bits still to use
  u8 bitmap_index;
  u8 mask;
  u8 alloc_length;
  u8 ul_tbf_switch_on;
  u8 rep_flag, rep_start_flag;
  u8 ts_override;
  u16 first_alloc_fn;
  // Repetition and exhaustion: the timeslots that may send once a
  // repetition starts, its first and last frame, frames since the bitmap
  // ran out (steps of 4), the last frame of the last allocated block,
  // blocks left in the allocation period.
  u8 pre_ts_override;
  u16 fn_rep_start, fn_rep_stop;
  u16 passed_frames_cntr;
  u16 last_alloc_fn;
  u8 alloc_boundary_cntr;
};
struct t_dyn_alloc_var {
  u8 blocks_granted;  // blocks the last USF match still grants
  u8 rx_to_skip;      // receive slots the DSP dropped in this block
  u8 skipped_rx;      // of them, results already passed over
  u8 dma_to_skip[2];  // per receive buffer
};
// Timeline positions (receive on timeslot t: t - first_slot; transmit: + 3).
enum : u8 { L1S_TS_NCELL_BCCH = 0, L1S_TS_PBCCH = 1, L1S_TS_POLL = 3, L1S_TS_FIXED_TX = 4, L1S_TS_CTRL_TX = 5,
            L1S_TS_DYN_TX = 6, L1S_TS_CTRL_RX = 7, L1S_TS_TBF_RX = 8, L1S_TS_USF_RX = 9, L1S_TS_MEAS = 10,
            L1S_TS_FREE = 12 };
// A timeline code that receives (a control, TBF or USF block).
inline bool l1s_ReceiveUse(u8 c) { return c == L1S_TS_CTRL_RX || c == L1S_TS_TBF_RX || c == L1S_TS_USF_RX; }
struct t_polling_attribute {
  const t_pack_tx_PDCH_req* pol_msg;
  u16 polling_queue_id;
  u8 polling_ts;
};
struct t_ts_attribute {
  u8 nbr_tx_ts, nbr_rx_ts;
  u8 low_tx, high_tx, low_rx, high_rx;
  u8 basis_low_tx, basis_high_tx;  // 255 = none
  u8 basis_mand_meas_ts;
  u8 polling_cntr;
  u8 pbcch_ts, bcch_low_ts, bcch_high_ts, sch_ts;  // 255 = none
  u8 rx_dsp_events[2];
  u8 ts_usage[16];
  u8 basis_rx[8];
  u8 widx;
  u8 tx_ts_granted;
  u8 rx_pdu_idx;
  u8 RetRxBitFieldIndex[2];
  u8 release_flag;
  u8 ts_available;  // 255 = all
  u8 dummy_ts, insert_dummy_flag;
  t_polling_attribute poll_att[2];
  t_pdu_up tx_ptr[8];  // uplink block per transmit position
  void (*activity[8])();  // what each slot position runs, in time order
};
struct t_ncell_queue_var {
  u8 bcch_state;  // 0 due, 1 active, 2 delayed, 3 none
  u8 tsc;
  s16 agc;
  u16 arfcn;
  u16 bcch_act_fn, bcch_act_qb;
  u8 bcch_frame_cntr;  // bursts left; 128 armed; 255 none
  u8 freqband;
};
enum : u8 { L1S_BCCH_DUE = 0, L1S_BCCH_ACT = 1, L1S_BCCH_DELAY = 2, L1S_NO_BCCH = 3 };
struct t_scell_queue_var {
  u32 pbcch_act_fn;  // frames to go; 32767 = none
  u16 pbcch_act_ts;
  u8 pbcch_action;   // 5 counting down, 6 read now, 7 last burst read, 254 none
  u8 pbcch_supressed;
};
// Packet transfer (mode 34).
struct t_tran_local {
  u8 fn_mod416_div26;
  u8 burst_number;
  u8 last_mode;
  t_tbf_mode tbf_mode;
  t_dl_meas_param dl_meas_param;
  t_ul_fixed_alloc ul_fixed_alloc;
  t_ul_dynamic_alloc ul_dynamic_alloc;
  t_ts_alloc ul_ts_alloc;
  t_packet_ta packet_ta;
  t_bts_down_pwr_control bts_dn_pwr_ctrl;
  t_gamma gamma;
  u8 alpha;
  u8 pmax;
  u8 access_burst_type;
  u8 tsc;
  u8 int_meas_index;
  u8 pdtch_maio, pdtch_hsn, pdtch_freq_band;
  t_ts_attribute ts_attribute;
  t_fixed_alloc_var fixed_alloc_var;
  t_dyn_alloc_var dyn_alloc_var;
  t_expect_code exp_code_upd_alloc;
  u16 qb;
  u8 last_dl_TBF_queue;
  u8 msclass_result;
  u8 current_ta;  // 255 = unknown
  u8 tai, ta_ts;  // 255 = none
  u8 dl_ptcch_blk, ptcch_burst_number;
  u8 PTCCHD_active, PTCCHU_active;
  u8 meas_possible_in_frame, meas_not_performed;
  u8 TS_nb_old;
  u8 nbr_scell_meas;
  s16 meas_start;
  u8 PwrInd_old[8];
  u8 scell_meas_cntr;
  u8 ncell_SCH_pre_idle;
  s16 t3180;  // radio blocks; -1 stopped
  u16 starting_time;  // 0xFFFF = none
  u8 dl_ack_nack_cntr;
  t_ncell_queue_var ncell_queue_var;
  t_scell_queue_var scell_queue_var;
  t_tx_pdch_cnf tx_pdch_cnf[3];
  t_ts_alloc dl_ts_alloc;
  u32 tlli;
  t_quality_rep quality_rep;
  t_pdu_transmitted pdu_transmitted;
  u8 tfi;  // downlink TFI; 255 = none
  s8 SleepMeas;  // countdown to the packet report in units of 26 frames
  // The double receive buffer: blocks, slots granted, reception frame and
  // first slot, and the DSP's per-slot receive flags of each half.
  u8 ridx;
  t_pdu_received rx_ptr[2];
  u8 rx_ts_granted[2];
  u16 rx_fn[2];
  u16 rx_first_slot[2];
  u8 RetRxBitField[2][8];
  t_tbf_loop tbf_loop[4][2];
};
// Mode-local state of the synchronous part.
union t_l1s_Local {
  t_IDLE_local idle;
  t_ded_local ded;
  t_pack_idle_52_local pack_idle_52;
  t_tran_local tran;
};
extern t_l1s_Local s_l1s_Lo;

extern u8 v_l1s_FirstSynchro;  // set until the first frequency burst after null mode
extern u8 v_l1s_RandInit;

// DSP orders of the synchronous part's own channel, its neighbour jobs and
// its dedicated-mode controls.
extern t_dsp_RxParam s_l1s_Out;
extern t_dsp_RxParam s_l1s_Neigh;
extern t_dsp_RxParam s_l1s_Pbcch;  // the serving PBCCH of the packet modes
extern t_dsp_CtrlSetPower s_l1s_SetPwr;
extern t_dsp_StartTch s_l1s_InitTch;
extern t_dsp_StopTch s_l1s_StopTch;
extern t_dsp_CipherInit s_l1s_CipherInit;
extern t_dsp_Time s_l1s_CtxTime;

// Traffic-channel test loops and multi-rate configuration.
extern u8 v_l1s_current_test_mode;
extern u8 v_l1s_wait_before_tchloop;
extern u8 v_l1s_load_amr_config;
extern u8 v_l1s_save_amr_config;
extern u16 a_l1s_amr_config[3];

// ---- Frame interrupt and control loop ----------------------------------------------

// The frame and DSP-result routines that the environment installs in the
// interrupt slots, and the absolute frame number.
void l1s58_9TdmaInterrupt();
// The DSP-result routine takes the result of queue v_dsp_QueueId.
void l1s60_0HandleResults();
u32 l1s7_1GetFramenum();
void l1s58_8ControlLoop();
// Advances the frame counters by the frames since the last frame interrupt.
void l1s56_0NewFrame();
// t1, t2, t3 from fn and fn_mod42432.
void l1s6_14SetT123();
// Counts down the test-loop delay; at 0 the loop is closed. Returns the count.
s16 l1s8_7WaitBeforeTchLoop();

// ---- Expect lists -------------------------------------------------------------------

void l1s56_17L1sExpect(int X, t_dsp_RxParam* S);
void l1s66_14L1sExpect_N(int X, t_dsp_RxParam* S, int N);
// Next code of ring s_l1s_Gl.QueueType (DSP-result side).
u16 l1s60_1GetExpectCode();
void l1s58_10CheckWraparound();
// True when no ring holds a pending code other than 183.
bool l1s6_18CheckExpectedCodeArray();
void l1s8_2ModeIgnDspRead();
void l1s8_13SelectIgnDspRead(t_expect_code vp_DspRead1, t_expect_code vp_DspRead2);
// Replaces the pending codes vp_Low..vp_High and vp_Low + 183..vp_High + 183
// by vp_By.
void l1s8_ReplaceDspRead(t_expect_code vp_Low, t_expect_code vp_High, t_expect_code vp_By);
s16 l1s55_0AdjustAgc(s16 measured, s16 current, s16 step);
s16 l1s56_21RestrictHalfDbPower(s16 power);

// ---- Hopping ------------------------------------------------------------------------

extern const u8 a_l1s_RnTable[114];
void l1s8_0HoppingInit(const t_ma* ma);
u16 l1s6_8CalcNormal();
u16 l1s6_9CalcCycHop();
u16 l1s6_10CalcPermHop();
u16 l1s66_19CalcArfcn(const t_ma_list* list, u8 maio, u8 hsn);
// The HSN of a request, bounded to its six bits (more is reported at
// level 2).
u8 l1s6_RequestHsn(u8 vp_Hsn);
// 2^NBIN - 1 of N hopping frequencies.
u16 l1s6_TwoNbinLessOne(u16 vp_N);

// ---- Link supervision -------------------------------------------------------------

extern const u16 a_l1s_GmskGsmTxPowerMin[5];
extern const u16 a_l1s_GmskDcsTxPowerMin[5];
extern const u16 a_l1s_GmskPcsTxPowerMin[5];
void l1s6_1TaHandling();
void l1s6_2TxPwrHandling();
void l1s6_26CheckGmskTxPowerRange(u8* pp_TxPower, u8 vp_FreqBand);
void l1s6_6RlcHandling();
void l1s6_7DscHandling();
u8 l1s6_22CalcBer2Rxqual(u16 vp_Ber, u8 vp_NbOfMeas);
s16 l1s6_11GetAgc(u16 vp_Arfcn);
void l1s6_12PutAgc(u16 vp_Arfcn, s16 vp_Agc);
void l1s66_8AddPowerLevelForBlVar(s16 vp_level, u8 vl_c0_flag, u8 vl_idx_rx_slot);
void l1s66_9CalculateBlVar(u8 vl_idx_rx_slot);

// ---- Timing and frequency tracking ------------------------------------------------

struct t_l1s_Afc {
  u32 LastFn, OldFn, NewFn;
  s32 SumFoiIm, SumFoiRe;  // the serving bursts' FOI since the last step
  u16 DeltaFn, FoiNb;
  s16 OldFoi, NewFoi, DeltaFoi;  // ppb
  s16 FoiCorrection, HzFoi;      // Hz
  s16 PpmFoi, FoiSlope;          // ppb, ppb per 43.4 frames
  u8 FoiMode;  // 0 idle and access, 1 dedicated and transfer
  u8 NbCtrlCycles, FirstFoiComputation, IntTarget, ShortPeriodCount, ShortPeriodDuration;
};
struct t_l1s_Xtal {
  u32 StartFn;  // 0xFFFFFFFF once three frames have passed
  u32 OldFn, NewFn;
  u16 DeltaFn;
  s16 OldFoi, NewFoi, DeltaFoi;  // crystal curve at the last two temperatures, ppb
  s16 CurrentFoi, ResidualFoi;   // Hz
  s16 FoiSlope;
  s16 Temperature;  // tenths of a degree
  u8 TempInfoAvailable, IntPeriod, IntTarget, IntCount, FirstFoiEstimation, DriftCompensation;
  u8 EstimationDone[2];
  u8 EstimationWrToggle, EstimationRdToggle;
};
struct t_l1s_ToiTrace {
  s16 ToiGap, ToiCorrection;
};
struct t_l1s_AfcTrace {
  s16 DeltaF, FoiCorrection, XtalDeltaF, XtalFoiCor, ResidualFoi, Temperature;
  u8 EstimationDone[2];
  u8 EstimationWrToggle, EstimationRdToggle;
};
struct t_l1s_AfcDisplay {
  s16 DeltaF;
  u16 NbAfcCorr;
  s16 AdjustFoi, CumFoi;
};
extern t_l1s_Afc s_l1s_Afc;
extern t_l1s_Xtal s_l1s_Xtal;
extern t_l1s_ToiTrace s_l1s_ToiTrace;
extern t_l1s_AfcTrace s_l1s_AfcTrace;
extern t_l1s_AfcDisplay s_l1s_AfcDisplay;
extern t_dsp_CtrlAdjustFoi s_l1s_Foi;
// By FoiMode: drift limit (ppb), initial and least temperature period (frames).
extern const u8 a_l1s_XtalFoiLimit[2];
extern const u16 a_l1s_SeqFoiTinit[2];
extern const u16 a_l1s_SeqFoiPeriodMin[2];

// TOI evaluation at the end of a measurement period (time base moved by
// one qb when the mean is 2 or more away); in the idle modes with DSP
// sleep also the sleep clock's re-calibration request.
void l1s6_3ToiHandling();
void l1s6_19ToiHandlingSleepMode();
// One AFC step per base period; restart of both loops when a mode starts.
void l1s6_4FoiHandling();
void l1s6_13FoiReset(u8 FoiMode);
// Base periods counted towards the next temperature; the temperature
// (micro-degrees) and the crystal estimation it runs.
void l1s6_23TempMeasOrder();
void l1s6_24TempMeasResult(s32 vp_MeasuredTemp);
void l1s6_45XtalDriftEstimation();
// Temperature interval in base periods for a drift slope.
u8 l1s6_46ComputeXtalIntPeriod(s16 vp_Slope);
// The correction (Hz) whole DAC steps realise for vp_Foi; Hz of one step.
s16 l1s6_47DacAfcCorrection(s16 vp_Foi, u8 vp_FreqBand);
s16 l1s6_48CapBankResolution(s16 vp_FreqBand);
u8 l1s6_49ComputeShortPeriodDuration();
// The AFC trace record (16 bytes, code 2).
void l1s6_TraceAfc();
// Frame counters to a new serving cell's time (a t_mode_idle_req).
void l1s6_16SetNewScellTime(const t_req* idle_msg);

// ---- GSM result handling ------------------------------------------------------------

// Serving-cell block and burst reads, and the paging filter: 1 for an
// empty paging block, else the block goes to the task and 0.
void l1s10_2RxNbDecodeCcch();
void l1s10_3CancelDspRead(u16 first, u16 last);
void l1s10_4IgnoreDspRead(u16 code);
bool l1s10_5DetectEmptyPaging();
u8 l1s10_6FilterPaging();
void l1s10_7RxNbInfo();
void l1s10_8RxNbDecodeSacch();
void l1s10_9RxNbDecodeSdcch();
// First half of a two-part frequency measurement.
extern u16 v_l1s_freqOK;
extern s16 v_l1s_Foi;
// Idle averaging of the measurement indication.
void l1s5_1TreatIdleMeasures(t_meas_ind* message);
// The sum S over n > 0 corrected so that its truncated quotient rounds a
// negative average to nearest, and that average.
s32 l1s5_CorrectSum(s32 S, s32 n);
s16 l1s5_CorrectedAverage(s32 S, s32 n);
// Level samples of an AMR block not decoded yet.
extern s16 v_l1s_tmp_rxlev_undefined;
extern u8 v_l1s_tmp_nb_rxlev_undefined;

// ---- Mode queue, mode stack, neighbour queues -----------------------------------------

void l1s58_5CheckModeQueue();
// The packet requests the mode queue does not treat itself.
void l1s8_16GprsModeQueueMessage(t_req* msg);
void l1s16_26PushAndSetMode(u32 NewMode);
void l1s16_27PopMode(u8 abort);
void l1s16_28UpdateMode();
bool l1s16_37CheckModeNested();
bool l1s8_6CheckNcellQueue();
bool l1s58_14CheckHighPrioNcellQueue();
void l1s8_1InitDedicated();
void l1s8_3UpdBaIdle();
void l1s8_4UpdBaDed();
// The packet requests of the mode queue; the BA list of the packet modes.
void l1s8_16GprsModeQueueMessage(t_req* msg);
void l1s8_15GprsUpdBaGprs();
// Network-controlled measurement parameters.
void l1s8_17HandleNc12Req(const t_pack_nc12_meas_req* msg);
// The NC reporting period in 104-frame steps: 1 << the coded period.
u8 l1s8_NcPeriodT(const t_nc_meas_param& rp_Param);
void l1s8_11InitHoEnd();
void l1s8_12StopDspFchSearch();
// Band code of an ARFCN: 8 PCS (bit 15), 4 DCS, 0x10 GSM 850, else 2.
u8 l1s8_FreqBand(u16 vp_Arfcn);

// ---- GSM idle and null modes ---------------------------------------------------------

// First frame (FN mod 51) of CCCH blocks 0 to 8.
extern const u8 a_l1s_CcchIndex[9];
// Burst number of a frame inside its block, by (FN mod 51) mod 10.
extern const u8 a_l1s_InitBurst[10];
// Largest FCCH position (quarter bits) a search with k continuations finds.
enum : u8 { L1S_FCB_TOI_ENTRIES = 12 };
extern const u16 a_l1s_TabQbFcbToiMax[L1S_FCB_TOI_ENTRIES];

// The serving CBCH order and the DSP's DRX order.
extern t_dsp_RxParam s_l1s_Cbch;
extern t_dsp_AllowDRX s_l1s_AllowDRX;
// BA measurements made in burst 0 and burst 1 of a paging block.
extern u8 v_l1s_Nb_MonitoringB0;
extern u8 v_l1s_Nb_MonitoringB1;

// Mode orders from the mode queue: MP_mode_idle_req at the FIFO's head
// (mode 2, or 3 for paging reorganisation) and MP_mode_null_req (mode 1).
void l1s1_3IdleInit();
void l1s0_1NullInit();
// Common start of the idle context and the paging schedule; null: null mode.
void l1s0_0IdleInit(const t_mode_idle_req* idle_msg);
// Once per frame in modes 1 and 2.
void l1s1_7IdleSeq();
// Picks the nearest activity: SleepCounter and the Action to start with.
void l1s1_0IdleBuildMinSleepTime();
// Sleep requests, from the sequencer and from the result treatment.
void l1s1_8SeqSetSleepTime();
void l1s1_9DspReadSetSleepTime();
// DRX order: 1 at a block start (early decoding allowed), 0 at its end.
void l1s1_15DspAllowDrx(u8 vp_DrxMode);
void l1s1_16AbortDspDrxMode();
// BA-list power measurements of one burst of the paging block.
void l1s1_17PowerMeasOnBaList(u32 vp_NbMeas);
void l1s1_18LastPowerMeasOnBaList(u32 vp_NbMeas);
void l1s1_19UpdPagingAtWrapAround();
// Page mode of the block in the current queue's result slot.
void l1s1_20SetNewPageMode();
void l1s6_15CalcExtPag(const t_paging_param* paging_param);
void l1s6_27ComputeNbMonitoring();

// System information, CBCH, neighbour tasks and campaigns of the idle modes.
// null keeps the maps.
void l1s1_2IdleSetBcch(const t_sysinfo_data* sys_data);
s16 l1s1_1IdleBcchDist();
void l1s1_5IdleCbchRead(const t_CBCH_read_req* pp_Req);
void l1s1_6IdleCbchSkipStop(const t_CBCH_skip_stop_req* pp_Req);
u8 l1s1_4IdleSmscbSlotDist();
void l1s1_12MeasPowerCampaign(u32 vp_NbMeas);
void l1s1_13LastMeasPowerCampaign(u32 vp_NbMeas);
void l1s1_14SynchMeasAgc();
void l1s1_21StopPlmnPowerReq();

// ---- All-CCCH reception and random access (modes 3 and 4) ----------------------------

// GSM 04.08 random-access parameters: M + 1 by code, T by code, S by
// (code mod 5) + 5 x combined.
extern const u8 tab_max_retrans[4];
extern const u8 tab_tx_integer_51[16];
extern const u8 tab_s_51[10];
extern u8 v_l1s_SeqRand;
extern u8 v_l1s_SeqRandExtra;
extern t_dsp_TxRachParam s_l1s_Ra;
// A value in 0 .. vp_Max - 1 of the two 8-bit generators.
u8 l1s2_8GenRandom(u8 vp_Max);
u8 l1s2_9GenRandomExtra(u8 vp_Max);
// Mode-queue handlers of MP_mode_CCCH_req and MP_stop_rach_req; the
// per-frame sequence of modes 3 and 4 and its steps.
void l1s2_0FullCcchInit();
void l1s2_7OnStopRachReq();
void l1s2_4IdleAllCchSeq();
void l1s2_1FullCcchAccessBurst();
void l1s2_2RxCcchInFullCcch();
void l1s2_3RxDecCcchInFullCcch();
void l1s2_5IdleFrameInAllCch();
void l1s2_6PowerMeasOnBaList();

// ---- Dedicated modes (SDCCH 6, TCH 9 to 23) ----------------------------------------

// Mode-queue handlers, entry and per-frame sequences.
void l1s3_5SdcchInit();
void l1s3_6SdcchEnterSeq();
void l1s3_7SdcchSeq();
void l1s3_0SdcchIncFrameNr();
void l1s3_1SdcchReportingPeriod();
// With cyclic hopping: the hopping index of the current frame.
void l1s3_2UpdCycHopIdx();
void l1s3_3RxCch();
void l1s3_4TxCch();
// The own channel's uplink burst order (from s_l1s_Out) and access burst.
extern t_dsp_TxParam s_l1s_Tx;
void l1s4_0TxRach();
// Ciphering start of a dedicated channel at the current frame.
void l1s4_5SetDspInit();
// This frame's power measurement: vp_What 1 the next BA entry, else the
// serving carrier to close the SDCCH period (code 74).
void l1s4_3Measurements(u8 vp_What);
// RXQUAL of a quality sum over vp_Count blocks, or 255.
u8 l1s5_2BerToRxQual(u16 vp_Sum, u8 vp_Count);
// Result side: a serving level sample of result code vp_Code, the TCH block
// (code 28), a neighbour sample (codes 41 to 73), the period's averages.
void l1s4_ServSample(u8 vp_Code, s16 vp_Power);
void l1s4_TchResult();
void l1s4_NeighSample(u8 vp_BaIndex);
void l1s10_10ServCellMeas();
void l1s10_11NeighCellMeas();
// Traffic channel: mode-queue handler, entry, per-frame sequences of the
// full- and half-rate modes and their handover access, test-loop end.
void l1s4_6TchInit();
void l1s4_7TchEnterSeq();
void l1s4_4TchIncFrameNr();
void l1s4_23SetDspSpeechCodec();
void l1s4_11TchSeq();
void l1s4_10TchHandoverSeq();
void l1s4_14HrSeq();
void l1s4_15HrHandoverSeq();
void l1s4_19TestModeEnd();
void l1s4_1TxNormalBurst();
void l1s4_2RxNormalBurst();
void l1s4_13EncodeFacch();
void l1s4_21SacchFrameHandling();
void l1s4_22HoSacchFrameHandling();
void l1s4_18TchPreIdleFrame();
void l1s4_9TchIdleFrame();
bool l1s4_16FirstBurstTxSIDFrame();
bool l1s4_20RxSIDFrame();
bool l1s4_17LastBurstRxSIDFrame();
// True when vp_Frame + 1 lies less than 510 frames ahead of the current frame.
bool l1s4_12ExecTimeValid(u16 vp_Frame);

// ---- Task-to-interrupt FIFOs --------------------------------------------------

// One slot per FIFO: the order in its static buffer, count non-zero
// while it waits to be taken.
struct t_msg_in_fifo {
  t_req* buf;
  u8 count;
};
extern t_msg_in_fifo s_l1s_Fifo[L1S_NB_FIFO];
extern t_req a_l1s_BufMode, a_l1s_BufNcell, a_l1s_BufPreemptiveNcell, a_l1s_BufTempMeas;

// Orders are taken while their execution frame lies less than this far
// ahead of the current frame.
enum : u16 { L1S_TAKE_WINDOW = 510 };

// Frame interrupt, each frame: takes new orders out of the FIFOs.
void l1s59_18CheckQueues();
// Temperature FIFO: hands a waiting MP_temp_meas_cnf to the temperature
// handling (blocking 0x13092E00 for anything else).
void l1s9_46CheckTempMeasQueue();

// ---- Packet idle measurements, filters and reports -------------------------------

// BA measurements still to make in the current reporting step, of them in
// all, and extended-list measurements still to make.
extern u8 v_l1s_Nb_MonitoringTotal;
extern u8 v_l1s_Nb_MonitoringLeft;
extern u8 v_l1s_Nb_Ext_MonitoringLeft;
// BA measurements per paging block (1 to 16).
u8 l1s16_41ComputeNbMonitoring();
// Power measurements from s_l1s_Neigh.Start on, 708 quarter bits apart: of
// the BA list from ba_index (a list of empty entries only: none), of the
// extended list's next entry; one frame's batch of at most five.
void l1s16_43ProgramMonitoring(u8 vp_Nb_Monit);
void l1s16_44ProgramExtendedMonitoring();
void l1s16_42PowerMeasOnBaListOptimized(u8 vp_meas);
void l1s16_45PwrMeasOnBaandExtListOptim(u8 vp_meas, u8 vp_meas_ext);
// Interference carrier sets of the 52-multiframe's idle frames: the next
// one, and taking set vp_idle_index_to_stop away (3: every neighbour set).
void l1s16_40SelectNextInterfCarrier();
void l1s16_39CheckStopInterfIdle52(u8 vp_idle_index_to_stop);
// Sample windows back to "not measured".
void l1s16_30ResetBcchPower51();
void l1s16_33ResetBcchPower52();
void l1s16_31ResetNcellPower51();
void l1s16_32ResetExtPower51();
// Sets skip_first_frame when a reception of the next frame would start too
// soon after the one programmed at qb_current_frame.
void l1s16_34CheckRxOverlap(u16 qb_current_frame);
// The carrier of a packet hopping list in the next frame.
u16 l1s16_29CalcArfcnNextFrame(t_ma_list* pp_ma_list, u32 vp_maio, u32 vp_hsn);

// Report fillers (the report senders stamp and mail them), the I_LEVEL of
// an interference level against C (0 to 15), and the packet report's
// countdown carried across a change of packet mode.
void l1s18_0TreatPackNc12Measures(t_pack_nc12_meas_ind* pp_Message);
void l1s18_1TreatPackExtMeasures(t_pack_ext_meas_ind* pp_Message);
void l1s18_2TreatPackMeasures(t_pack_meas_ind* pp_Message);
s16 l1s18_3CalcILevel(s16 gamma_level, s16 c_level);
void l1s18_4ContMeasure(u8 old_mode, u8 new_mode);

// ---- RLC/MAC block FIFOs -----------------------------------------------------------

// MAC, RLC uplink and RLC downlink hand blocks and requests over with
// l1s19_0FifoSend, from their own tasks; the frame and DSP-result
// interrupts read the queues. Answers are MP_pack_ messages from PROCESS_L1S.
enum : u8 {
  L1S_Q_TBF_DATA = 6,
  L1S_Q_DL_ACK_NACK = 7,
  L1S_Q_CTRL_MSG = 8,
  L1S_Q_DL_CTRL_ACK = 9,
  L1S_Q_UL_CTRL_ACK = 10,
  L1S_Q_TLLI = 11,
  L1S_NB_RLC_QUEUES = 12,
};
enum : u8 { L1S_TBF_DATA_SIZE = 14, L1S_ACK_NACK_SIZE = 8, L1S_CTRL_MSG_SIZE = 3 };
// Refusal causes: 2 the polled frame was missed, 5 replaced by a newer
// block for the same frame and timeslot, 7 the queue was full.
enum : u8 { L1S_REJ_MISSED = 2, L1S_REJ_REPLACED = 5, L1S_REJ_FULL = 7 };
// An entry already taken (operation type or frame).
enum : u16 { L1S_ENTRY_TAKEN = 0xFFFF, L1S_NOT_TIMED = 0xFFFF };
// Ring indexes count modulo twice the capacity (the slot is the index
// modulo the capacity), so a full ring is told from an empty one.
struct t_tbf_data_fifo {
  t_pack_tx_PDCH_req buf[L1S_TBF_DATA_SIZE];
  u8 write_idx;
  u8 read_idx_start;  // oldest block not yet handled
  u8 read_idx;        // read cursor of the current frame
  u8 read_idx_end;    // how far clear requests have been looked for
};
struct t_ack_nack_fifo {
  t_pack_tx_PDCH_req buf[L1S_ACK_NACK_SIZE];
  u8 read_idx;
  u8 write_idx;
  u16 read_fn_mod42432;
};
struct t_ctrl_msg_fifo {
  t_pack_tx_PDCH_req buf[L1S_CTRL_MSG_SIZE];
  u8 write_idx;
  u8 read_idx;
};
extern t_tbf_data_fifo s_l1s_TBF_DataQueue;
extern t_ack_nack_fifo s_l1s_DownlinkAckNackQueue;
extern t_ctrl_msg_fifo s_l1s_ControlMessageQueue;
extern t_ack_nack_fifo s_l1s_DownlinkControlAckQueue;
extern t_ack_nack_fifo s_l1s_UplinkControlAckQueue;
extern t_ack_nack_fifo* s_l1s_AckNackFifo[L1S_NB_RLC_QUEUES];  // slots 7, 9, 10
// The Packet Uplink Dummy Control Block sent when nothing else is, with
// the TLLI written in; its empty form.
enum : u8 { L1S_DUMMY_BLOCK = 28 };
extern u8 a_l1s_DummyControlBlock[L1S_DUMMY_BLOCK];
extern const u8 a_l1s_EmptyDummyControlBlock[L1S_DUMMY_BLOCK];

// Called by MAC and RLC in their tasks: the first v_Length bytes are
// copied (the caller may reuse its record at once); the control queue
// emptied.
void l1s19_0FifoSend(t_req* pp_Message);
void l1s19_12ClearCtrlMsgQueue();
// Called in the interrupts.
void l1s19_3InitFifos();
void l1s19_10InitAckNackQueues();
// The block to send now from queue 6 to 10, or null.
t_pack_tx_PDCH_req* l1s69_1CheckRlcQueues(u16 vp_queue_id);
t_pack_tx_PDCH_req* l1s69_14GetTbfDataQueue();
void l1s69_18CheckClearPdchMsg();
void l1s19_2QueueHandled(u16 vp_queue_id);
void l1s19_9PurgeTBFDataQueue();
void l1s19_5SendMpPackTxPDCHCnf(u16 vp_queue_id, u16 vp_receiver, u16 vp_bsn);
void l1s19_15PollingMpPackTxPDCHCnf(const t_tx_pdch_cnf* pp_Cnf);
void l1s19_6SendRlcCnfMsg(u16 vp_receiver, u8 vp_msg_id);
void l1s19_8SendMpPackTxPDCHRej(const t_pack_tx_PDCH_req* pp_Req, u8 vp_cause);
void l1s69_4SendMpPackRxPDCHInd();
void l1s19_16DLSingleMpPackRxPDCHInd(u8 vp_bfi);
void l1s19_7SendMpPackRxPCCCHInd(u8 vp_bfi);
void l1s19_11SendMpPackExhaustAllocInd();
void l1s19_13SendT3180ExpiryInd();
// GPRS test mode.
t_pack_tx_PDCH_req* l1s19_17ReadTbfDataQueueForTest(u8 vp_ts);
void l1s19_19HandleDataQueueForTest(u8 vp_ts);
// Timing of the single downlink block and the first receive timeslot of
// the packet modes (set by their sequences).
extern t_exec_time s_l1s_DlSingleTime;

// ---- Reports ------------------------------------------------------------------

// A report of the table length with tdma_frame = the current frame.
t_l1s_Msg* l1s59_0MsgInit(t_OperationType vp_Op);
// Sends a report from PROCESS_L1S to PROCESS_L1A.
void l1s9_SendToL1a(t_l1s_Msg* pp_Msg);

// RX level 0..63 of a level in half dB (255 stays 255).
u8 l1s9_RxLev(s16 vp_HalfDb);

void l1s9_1SendCnfMsg(t_OperationType vp_Op);
void l1s9_2SendMpModeChgCnf(t_OperationType vp_Op);
void l1s9_3SendMpRxSchCnf();
void l1s9_4SendMpRxFchCnf();
void l1s9_5SendMpFreqEstCnf();
void l1s9_6SendMpRxSacchInd();
void l1s9_7SendMpRxBcchInd();
void l1s9_8SendMpRxBcchCnf();
void l1s9_9SendMpRxPagchInd();
void l1s9_10SendMpRxDcchInd(const u8* pp_Block);
void l1s9_11SendMpMeasInd();
void l1s9_13SendMpPagingModeInd(u16 vp_Mode);
void l1s9_14SendMpRxCbchInd();
void l1s9_15SendErrorInd(u16 vp_Error);
void l1s9_19SendMpRxSchImCnf();
void l1s9_22SendMpModeCcchCnf();
void l1s9_23SendMpPackNC12MeasInd();
void l1s9_24SendMpPackExtMeasInd();
void l1s9_25SendMpPackMeasInd();
void l1s9_26SendMpPackErrorInd(u8 vp_Code);
void l1s9_27SendMpPackModeCcchCnf();
void l1s9_28SendMpPackModePccchCnf();
void l1s9_29SendMpPackAloha52Ind(u16 vp_Reference, u16 vp_Age, u8 vp_Format);
void l1s9_30SendMpPackRxPbcchInd();
void l1s9_31SendMpPackRxAgcCnf(s16 vp_Power);
void l1s9_32SendMpPackRxBcchCnf();
void l1s9_33SendModeTransferCnf(u16 vp_Result);
void l1s9_34SendMpPackAloha51Ind(u8 vp_Reference);
void l1s9_35SendMpAloha51Ind(u8 vp_Reference);
void l1s9_36SendMpPackModeCtrlAckCnf();
void l1s9_47SendMpTempMeasReq();

// ---- LAPDm ------------------------------------------------------------------------

// Uplink records of LAPDm (t_l1_DataReqRecord blocks): its SAPI 0 and SAPI 3
// queues, which LAPDm points at its own, and the SACCH SAPI 0 record.
extern t_RtkQueueEnv* l1_MainSapi0Queue;
extern t_RtkQueueEnv* l1_Sapi3Queue;
extern t_l1_DataReqRecord* volatile l1_AssocSapi0Buffer;

// LAPDm's hook to start T200 when a frame is sent; until LAPDm registers
// it, l1s6_20NullInit. (Its downlink hook p_l1s_CalcInstance is the
// task's, l1a.h.)
typedef void (*t_l1s_StartTimer)(Ph_DataReq_t* pp_Frame);
extern t_l1s_StartTimer p_l1s_StartTimer;
void l1s6_20NullInit(Ph_DataReq_t* pp_Frame);

// Data of the next frame to send on the main channel / the SACCH, or null.
u8* l1s9_16CheckServCellQueue();
u8* l1s9_17CheckSacchQueue();

// ---- Engineering records ---------------------------------------------------------------

struct t_l1s_Ftm {
  u16 RLTC_DBG;
  u8 TxPower_DBG;
  u8 OrderedTa_DBG;  // 127 = none
  u8 ChannelMode_DBG;
  u8 ChannelType_DBG;
  u8 SdcchCombined_DBG;
  u16 TchFreq_DBG;
};
extern t_l1s_Ftm s_l1s_Ftm;

// Layer-1 counters and last values; kept across a restart.
struct t_l1s_Dbg {
  u32 Fch_OK, Fch_KO, Freq_OK, Freq_KO, Sch_OK, Sch_KO, Ccch_OK, Ccch_KO, BcchS_OK, BcchS_KO;
  u32 FullCcch_OK, FullCcch_KO, FullBcchS_OK, FullBcchS_KO, BcchN_OK, BcchN_KO, Smscb_OK, Smscb_KO;
  u32 Sacch_OK, Sacch_KO, Sdcch_OK, Sdcch_KO, Facch_OK, Facch_KO, Tch_OK, Tch_KO, Pdtch_OK, Pdtch_KO;
  u32 Ptcch_OK, Ptcch_KO, Pccch_OK, Pccch_KO, PbcchS_OK, PbcchS_KO, FullPccch_OK, FullPccch_KO;
  u32 FullPbcchS_OK, FullPbcchS_KO;
  u32 Pdtch_Tx;
  u16 SHO, AHO, HO_Fail, Rach;
  s16 Serv_Foi, Serv_Foi_Im, Serv_Foi_Re, Foi, Foi_Im, Foi_Re, Toi, Snr, MeasuredPower, Calculated_Agc,
      Programmed_Agc;
  u16 NbPowerReq, NbIsBcchReq, NbReselection, NbDedicated, NbDsc, NbRlt, NbTch, NbSdcch;
  u8 BsPaMfrms;
  u8 FramesAfterWakeUp;
  s32 Foi_B0, Foi_B1, Foi_B2, NbToiN, NbToiP;
  u32 NbDecPagingBurst[4];
  s32 Dbg1, Dbg2, Dbg3, Dbg4, Dbg5, Dbg6;
  u32 FI_L1_Entry, FI_L1_Exit, FI_L1_Length, FI_L1_MaxEntry, FI_L1_MaxExit, FI_L1_MaxLength;
  u32 DSP_Result_L1_Entry, DSP_Result_L1_Exit, DSP_Result_L1_Length, DSP_Result_L1_MaxLength;
  u16 NbPi51, NbPi52, NbReselecPi51, NbReselecPi52, NbPiDsc, PiConfig, PagingAction, SplitPgCycle, NcMode,
      NbDl, NbUlDyn, NbUlExtDyn, NbUlFix, MacMode, DlAction, DlAllocatedTN, UlAction, UlAllocatedTN,
      UlDlControlTN, NbExtMeasReq, NbIntMeasReq, NbNc12MeasReq, NbPsiDecodeReq, NbReadNearBcchReq,
      NbPackReestabReq, NbSchReq, NbSiDecodeReq, NbDlSingleBlockReq, NbFullPccchReq, NbRepeatAllocReq,
      NbUlSingleBlockReq, NbUpdateFullPccchReq, NbUpdateTaTxReq, NbStopPrachReq, NbPackStopRachReq,
      NbPackMultiCtxReq, NbUpdateTransferReq, NbPdchReleaseReq, NbPackTestModeReq, NbT3180;
  u32 NbUlDummyBlock;
};
extern t_l1s_Dbg s_l1s_Dbg;

// ---- Packet transfer ----------------------------------------------------------------

// Timeslot to bitmap bit (bit 7 = timeslot 0), timeslot to quarter-bit
// offset, Pb coding to AGC offset (half dB).
extern const u8 a_l1s_TsBitmap[8];
extern const u16 a_l1s_TStoQB[8];
extern const s16 a_l1s_PbMap[16];
// The transfer's DSP orders: packet transfer start, the block period's
// allocation, the transmit power, the interference and receive jobs.
extern t_dsp_StartPacketTransfer s_l1s_StartPdtch;
extern t_dsp_UpdateAllocation s_l1s_Update;
extern t_dsp_CtrlSetPower s_l1s_TxPower;
extern t_dsp_InterfParam s_l1s_Int;
extern t_dsp_RxGPRSParam s_l1s_RxGprs;
// The uplink allocation routine of each block period.
extern void (*pf_transfer_ul)();
// Set-up from the MP_pack_mode_transfer_req at the mode FIFO's head: the
// full one (also from another mode) and the fast one within transfer.
void l1s15_0TranInit();
void l1s65_41TranInitFast();
// Receive and transmit positions of the allocation; with
// vp_UpdateFirstSlot the first receive timeslot too.
void l1s15_13ComputeMultislotRxTx(u8 vp_UpdateFirstSlot);
void l1s15_14CalcReducedAgc();
// Timeslot of a quarter-bit position.
u8 l1s15_11CalcTs(u16 qb);
// The timing advance in use from packet_ta.ta, and the PTCCH parameters.
void l1s16_21TaHandling();
void l1s16_8UpdateTaParameters();
// Installs a frequency list in slot vp_ma_idx of ma_list (33 the PDTCH,
// 32 the PBCCH, 34 the PCCCH list, 0 to 31 interference lists); with
// vp_is_master not 0 also the index table of the hopping calculation.
// A list of no or more than 64 carriers is refused (level 2) and the old
// one stays; the markers 254 and 255 leave it as it is.
void l1s16_18HoppingInit(u8 vp_ma_idx, u8 vp_is_master, const t_freq_alloc* pp_freq_alloc);
// The transfer's TFI filter of received block vp_Block: 0 keep, 2 discard.
u8 l1s15_12TfiFilter(u8 vp_Block);
// Uplink power per transmit position from GAMMA, ALPHA and the C value
// (open-loop power control); the order goes to the DSP only on a change.
void l1s65_18TxPowerCoefficients();
// Output power of pmax (half dBm) and the power-control level of a power
// (dBm), in the transfer's band.
u8 l1s15_38PmaxToHalfdBm();
u8 l1s15_39CnToLevel(u8 vp_cn);
extern const u32 alpha_table[11];
// Uplink of a block start (in the block's first frame, the timeline laid
// out): the polled transmissions placed, then the allocation routine in
// pf_transfer_ul (fixed per timeslot or per block period, dynamic, or
// dynamic in test mode), then the transmit limits, which also format the
// polled blocks. What a transmit position p sends: the TBF's data block, a
// queued control block or the dummy block.
void l1s65_9PollingSeq();
void l1s15_1FixedBlockSeq();
void l1s15_2FixedBlockPeriodSeq();
void l1s15_3FixedBlockCtrl();
void l1s15_4FixedBlockPeriodCtrl();
void l1s15_5DynamicSeq();
void l1s15_44DynamicTestSeq();
void l1s15_16PurgeTxTimeslots();
void l1s15_40SelectQueueForTbf(u8 ts);
void l1s15_45SelectQueueForTbfTest(u8 vp_ts);
// A polled request of queue vp_queue_id taken or refused (its entry is
// released either way); the second step places it beside the other poll.
void l1s15_19SchedulePollingQueue(u16 vp_queue_id, t_pack_tx_PDCH_req* msg_in);
void l1s15_43SelectPollingQueue(u16 queue_id, u8 vl_ts, t_pack_tx_PDCH_req* msg_in);
void l1s15_42SendPollingQueue();
// Transfer confirmation (modes 37, 38), and the release of the received
// block buffers when the transfer stops (mode 39).
void l1s_TransferCnf();
void l1s_TransferReleaseRxBlocks();

// The frame sequence of the transfer (once per frame in mode 34) and its
// steps: the block's allocation update, the power-measurement slot, the
// BA-list measurement (also the empty mark of the activity table), the
// block's receive and transmit orders and the time-ordered calls of a
// block's first and later frames.
extern t_dsp_TxGPRSParam s_l1s_TxGprs;
extern t_dsp_RxParam s_l1s_RxPower;
extern void (*pf_transfer_slot_act)();
void l1s65_10TranSeq();
void l1s65_6UpdateDspAllocation();
void l1s65_21CalcMandMeasTs();
void l1s65_15PowerMeasOnBaList();
void l1s65_17RxNormalBursts();
void l1s65_28TxNormalBursts();
void l1s65_29ChronologicalHWLCallsBurst0();
void l1s65_30ChronologicalHWLCalls();
void l1s65_55FoiHandling();
void l1s65_56TempMeas();
// The DSP results of the transfer (codes 150 to 177), and the read side
// of the BA-list measurements set to the frame side's next carrier.
void l1s67_1HandleResults(u16 vp_Code);
// The ignored form of a transfer result (code + 183, 333 to 353): the
// skip counters and receive buffers of the results that will not come.
void l1s67_IgnoredResult(u16 vp_Code);
extern u8 v_l1s_idx_rx_slot, v_blvar_computed, v_l1s_index;
extern u8 a_l1s_data[8];
// Beside the blocks: the neighbour BCCH and serving PBCCH placed in the
// timeline, the PTCCH slot test (1: position ts fits), each slot's order,
// the PTCCH and idle frames' time-ordered calls, the neighbour searches
// around the idle frame; the PTCCH frame's step and the interference step
// of the PTCCH and idle frames (vp_Idle).
extern t_dsp_RxParam s_l1s_RxSignal, s_l1s_Out_Pbcch, s_l1s_RxPtcch;
extern t_dsp_DummyParam s_l1s_Dummy;
void l1s15_26SetPbcchBcchAttributes();
u8 l1s15_37ActionOn(u8 ts);
void l1s15_20RxBcch();
void l1s15_27RxPbcch();
void l1s15_34RxSch();
void l1s15_35RxPtcch();
void l1s15_36TxPtcch();
void l1s15_46DummyPattern();
void l1s15_24IntMeas();
void l1s15_33ChronologicalHWLCallsPtcch();
void l1s15_32ChronologicalHWLCallsIdle();
void l1s15_22NcellQueuePreIdleFrame();
void l1s15_31NcellQueuePreIdleHWLCalls();
void l1s15_23NcellQueueIdleFrame();
void l1s15_PtcchFrame();
void l1s15_InterferenceStep(bool vp_Idle);

// Start-up state of the synchronous part (the layer-1 task calls it
// before its loop).
void l1s7_0InitGlobal();

// Engineering getters of s_l1s_Ftm: applied power level (255 outside
// mode D), radio-link counter (0xFFFF in packet transfer), ordered timing
// advance (255 = none), last traffic carrier (0xFFFF outside mode D).
u8 l1s20_0TxPower();
u16 l1s20_1RLTC();
u8 l1s20_2OrderedTa();
u16 l1s20_3TCHFreq();
