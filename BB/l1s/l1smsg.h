// The MP_ family: orders from the layer-1 task to the synchronous part and
// reports back. Every message is a t_l1s_Header followed by one body;
// orders travel through the FIFOs (l1s.h), reports are kernel messages
// sent from PROCESS_L1S to PROCESS_L1A.
#pragma once

#include "rtkproc.h"

// ---- Frame time -------------------------------------------------------------

enum : u16 { L1_FN_MOD = 42432, L1_FN_DIV = 64, L1_QB_PER_FRAME = 5000, L1_QB_PER_SLOT = 625 };
// Held as an s32 because the value does not fit the u16 of the constants above.
constexpr s32 L1_HYPERFRAME = 2715648;  // 64 x 42432 frames

// Execution time of an order: serving frame modulo 42432 and quarter bit.
struct t_exec_time {
  // Runs from 0 to 42431, which leaves 0xFFFF free as a mark for no time.
  u16 tdma_frame;
  // Runs from 0 to 4999; a frame is eight slots of 625.
  u16 qb;
};

// Absolute frame number, split: FN = fn_div42432 x 42432 + fn_mod42432.
struct t_gsm_time {
  // Frame 100000 is split into 2 x 42432 + 15136, so this field holds 15136 and the next one 2.
  u16 fn_mod42432;
  u16 fn_div42432;
};

// ---- Header -----------------------------------------------------------------

struct t_l1s_Header {
  // The kernel's own header comes first, so a message can be handled as a kernel message whichever
  // body follows. Its v_OperationType is what tells which union member is valid.
  t_MsgHeader s_FsmHeader;
  u8 v_queue_id;    // FIFO or report queue
  // Neighbour reports built without a running order carry 255 here, and plain indications can
  // carry 0.
  u8 v_message_id;  // order number echoed in the answer
  u16 v_Padding;
};
// Bodies start right after these 12 bytes, and table lengths count them. The size checks on the
// packet FIFO element and the aloha 52 report rest on this too.
static_assert(sizeof(t_l1s_Header) == 12);

// ---- Operation types ----------------------------------------------------------

enum : t_OperationType {
  // The values must stay contiguous, as the low seven bits index a_l1s_MsgConvert: MP_tx_DCCH_req,
  // 0x5926, uses entry 38. A type inserted in the middle shifts the entries after it.
  MP_error_ind = 0x5900,
  MP_CBCH_read_req = 0x5901, MP_CBCH_read_cnf = 0x5902,
  MP_CBCH_skip_stop_req = 0x5903, MP_CBCH_skip_stop_cnf = 0x5904,
  MP_stop_rach_req = 0x5905, MP_stop_rach_cnf = 0x5906,
  MP_chan_mode_req = 0x5907, MP_chan_mode_cnf = 0x5908,
  MP_ciphering_req = 0x5909, MP_ciphering_cnf = 0x590A,
  MP_freq_redef_req = 0x590B, MP_freq_redef_cnf = 0x590C,
  MP_HO_end_req = 0x590D, MP_HO_end_cnf = 0x590E,
  MP_mode_CCCH_req = 0x590F, MP_mode_CCCH_cnf = 0x5910,
  MP_mode_idle_req = 0x5911, MP_mode_idle_cnf = 0x5912,
  MP_mode_null_req = 0x5913, MP_mode_null_cnf = 0x5914,
  MP_mode_SDCCH_req = 0x5915, MP_mode_SDCCH_cnf = 0x5916,
  MP_mode_TCH_req = 0x5917, MP_mode_TCH_cnf = 0x5918,
  MP_mod_sysinfo_req = 0x5919, MP_mod_sysinfo_cnf = 0x591A,
  MP_new_BA_req = 0x591B, MP_new_BA_cnf = 0x591C,
  MP_sysinfo_dec_req = 0x591D, MP_sysinfo_dec_cnf = 0x591E,
  MP_test_req = 0x591F, MP_test_cnf = 0x5920,
  MP_paging_mode_ind = 0x5921, MP_rx_BCCH_ind = 0x5922, MP_rx_CBCH_ind = 0x5923,
  MP_rx_DCCH_ind = 0x5924, MP_rx_PAGCH_ind = 0x5925, MP_tx_DCCH_req = 0x5926,
  MP_aloha_51_ind = 0x5927,
  MP_meas_ind = 0x5928, MP_rx_SACCH_ind = 0x5929, MP_tx_SACCH_req = 0x592A,
  MP_freq_est_req = 0x592B, MP_freq_est_cnf = 0x592C,
  MP_power_req = 0x592D, MP_power_cnf = 0x592E,
  MP_rx_BCCH_req = 0x592F, MP_rx_BCCH_cnf = 0x5930,
  MP_rx_FCH_req = 0x5931, MP_rx_FCH_cnf = 0x5932,
  MP_rx_SCH_req = 0x5933, MP_rx_SCH_cnf = 0x5934,
  MP_pack_mode_idle_51_req = 0x5935, MP_pack_mode_idle_51_cnf = 0x5936,
  MP_pack_mode_idle_52_req = 0x5937, MP_pack_mode_idle_52_cnf = 0x5938,
  MP_pack_mode_CCCH_req = 0x5939, MP_pack_mode_CCCH_cnf = 0x593A,
  MP_pack_mode_PCCCH_req = 0x593B, MP_pack_mode_PCCCH_cnf = 0x593C,
  MP_pack_update_PCCCH_req = 0x593D, MP_pack_update_PCCCH_cnf = 0x593E,
  MP_pack_mode_transfer_req = 0x593F, MP_pack_mode_transfer_cnf = 0x5940,
  MP_pack_update_transfer_req = 0x5941, MP_pack_update_transfer_cnf = 0x5942,
  MP_pack_mode_ul_single_block_req = 0x5943, MP_pack_mode_ul_single_block_cnf = 0x5944,
  MP_pack_mode_ctrl_ack_req = 0x5945, MP_pack_mode_ctrl_ack_cnf = 0x5946,
  MP_pack_mode_dl_single_block_req = 0x5947, MP_pack_mode_dl_single_block_cnf = 0x5948,
  MP_pack_start_repeat_alloc_ind = 0x5949,
  MP_pack_start_repeat_alloc_req = 0x594A, MP_pack_start_repeat_alloc_cnf = 0x594B,
  MP_pack_stop_repeat_alloc_req = 0x594C, MP_pack_stop_repeat_alloc_cnf = 0x594D,
  MP_pack_PDCH_release_req = 0x594E, MP_pack_PDCH_release_cnf = 0x594F,
  MP_pack_si_decode_req = 0x5950, MP_pack_si_decode_cnf = 0x5951,
  MP_pack_psi_decode_req = 0x5952, MP_pack_psi_decode_cnf = 0x5953,
  MP_pack_update_TA_Tx_req = 0x5954, MP_pack_update_TA_Tx_cnf = 0x5955,
  MP_pack_nc12_meas_req = 0x5956, MP_pack_nc12_meas_cnf = 0x5957,
  MP_pack_int_meas_req = 0x5958, MP_pack_int_meas_cnf = 0x5959,
  MP_pack_ext_meas_req = 0x595A, MP_pack_ext_meas_cnf = 0x595B,
  MP_pack_error_ind = 0x595C,
  MP_pack_stop_prach_req = 0x595D, MP_pack_stop_prach_cnf = 0x595E,
  MP_pack_test_req = 0x595F, MP_pack_test_cnf = 0x5960,
  MP_pack_update_TLLI_req = 0x5961, MP_pack_update_TLLI_cnf = 0x5962,
  MP_pack_aloha_51_ind = 0x5963, MP_pack_aloha_52_ind = 0x5964, MP_pack_rx_PBCCH_ind = 0x5965,
  MP_pack_meas_ind = 0x5966, MP_pack_nc12_meas_ind = 0x5967, MP_pack_ext_meas_ind = 0x5968,
  MP_pack_rx_AGC_req = 0x5969, MP_pack_rx_AGC_cnf = 0x596A,
  MP_pack_power_req = 0x596B, MP_pack_power_cnf = 0x596C,
  MP_pack_rx_BCCH_req = 0x596D, MP_pack_rx_BCCH_cnf = 0x596E,
  MP_pack_tx_PDCH_req = 0x596F, MP_pack_tx_PDCH_cnf = 0x5970,
  MP_pack_clr_PDCH_req = 0x5971, MP_pack_clr_PDCH_cnf = 0x5972,
  MP_pack_rx_PDCH_ind = 0x5973, MP_pack_rx_PCCCH_ind = 0x5974,
  MP_pack_exhaust_alloc_ind = 0x5975, MP_pack_tx_PDCH_rej = 0x5976,
  MP_pack_T3180_expiry_ind = 0x5977,
  // Here the request is a report to the task and the confirmation is the order coming back, which
  // is why t_temp_meas_cnf sits among the order bodies.
  MP_temp_meas_cnf = 0x5978, MP_temp_meas_req = 0x5979,
};

// The high byte shared by the types of the family.
enum : u8 { MP_FAMILY = 0x59 };
// L1S_NB_MSG must equal MP_LAST - MP_FIRST + 1, that is 0x79 + 1 = 122. It has to stay within 128
// for the seven-bit index to remain unique.
enum : u16 { MP_FIRST = 0x5900, MP_LAST = 0x5979, L1S_NB_MSG = 122 };
// Must hold before the low bits are used as an index: 0x597A would give 122, one past the last
// entry.
constexpr bool l1s_IsMp(t_OperationType vp_Op) { return vp_Op >= MP_FIRST && vp_Op <= MP_LAST; }

// Queues: 0 mode FIFO, 1 neighbour FIFO, 2 pre-emptive neighbour FIFO,
// 3 temperature FIFO, 4 serving-cell reports, 5 measurement reports,
// 6 packet data with MAC and RLC.
enum : u8 { L1S_Q_MODE = 0, L1S_Q_NCELL = 1, L1S_Q_PREEMPT = 2, L1S_Q_TEMP = 3, L1S_NB_FIFO = 4 };

// Message length (header included) and queue of operation type
// 0x5900 + i, indexed by the low 7 bits of the type.
struct t_l1s_MsgConvert {
  // Counted in bytes from the start of t_l1s_Header.
  u16 length;
  u16 queue;
};
// Has one entry per operation type in numeric order, so a new type needs its entry at the matching
// place.
extern const t_l1s_MsgConvert a_l1s_MsgConvert[L1S_NB_MSG];

// ---- Shared records -------------------------------------------------------------

struct t_agc_arfcn {
  // Pairs a carrier with its known gain. Several neighbour orders hold this record straight after
  // exec_time, which lets common code reach it through any one of them.
  u16 arfcn;
  s16 agc;  // 4095 = unknown
};
struct t_paging_param {
  u8 bs_pa_frms, paging_mode, paging_index, paging_mfrm_index, comb, bs_ag_blk_res;
};
struct t_sysinfo_data {
  u8 decode_immediately;
  u8 sysinfo_to_decode;
};
struct t_access_bursts {
  u8 random_ref, bsic, type;
};
// Either byte can be left unchanged on its own.
struct t_ta_power {
  u8 ta, power;  // 255 = unchanged
};
struct t_chan_desc {
  u8 channel_type, timeslot, mode, dtx, pwrc, tsc;
};
struct t_ciphering {
  u16 ciphermode;    // 0 none, 1 A5/1, 2 A5/2
  // Four words rather than eight bytes, so the order of the octets within each word matters when
  // the key is filled in.
  u16 cipherkey[4];  // the 8 key bytes
};
enum : u8 { L1_MA_MAX = 64 };
// The array takes its full 128 bytes in each order, however few channels are listed.
struct t_ma {
  u8 maio, hsn;
  u16 length;
  u16 ma[L1_MA_MAX];
};
// The three words have room for one bit per slot from 0 to 47; slot 48 does not fit them and has
// its own byte.
struct t_CBCH_params {
  u16 slot0_15, slot16_31, slot32_47;
  u8 slot48, channel_type, timeslot, fif, tsc, index;
};
struct t_split_paging_param {
  u16 b[64];
  u16 split_pg_cycle;
};
struct t_global_power_control_param {
  u8 alpha, t_avg_w, t_avg_t, pb, pc_meas_chan, n_avg_i;
};
struct t_si_to_decode {
  u16 sys;
  u8 start;
};
struct t_nc_meas_param {
  u8 nc_mode, nc_reporting_period_i, nc_reporting_period_t;
};
struct t_pccch_org {
  u8 bs_pbcch_blks, bs_pag_blks_res, bs_prach_blks;
};
struct t_psi_param {
  u8 psi1_repeat_period, psi_count_hr, psi_count_lr;
};
struct t_psi_to_decode {
  u8 period_start, psi_to_decode;
  u16 hr_lr[5];
};
// The packet counterpart of t_ma, with room for the same 64 channels but with the band and a
// byte-sized count.
struct t_freq_alloc {
  u8 maio, hsn, freq_band, nb_freq;
  u16 arfcn[64];
};
struct t_prach_param {
  u8 max_retrans, s, tx_integer, persistence_level, access_burst_type, prach_random_size, prach_data, pmax;
};
struct t_tbf_mode {
  u8 downlink_action, uplink_action, mac_mode;
};
struct t_dl_meas_param {
  u16 dl_meas_starting_time;
  u8 ts, meas_interval;
};
struct t_ts_alloc {
  u8 tfi, ts;
};
// The bitmap has room for 16 x 8 = 128 bits; its used length is given separately.
struct t_ul_fixed_alloc {
  u8 dl_control_timeslot, ul_blockperiod, ul_allocation_bitmap_length;
  u8 a[16];
};
// One byte for each of the eight timeslots of a frame, as in t_gamma.
struct t_ul_dynamic_alloc {
  u8 usf_ts[8];
  u8 uplink_granularity;
};
struct t_packet_ta {
  u8 ta, ul_tai, ul_ta_ts, dl_tai, dl_ta_ts;
};
struct t_bts_down_pwr_control {
  u8 p0, pr_mode, bts_pwr_ctrl_mode;
};
struct t_gamma {
  u8 gamma_ts[8];
};
struct t_int_meas_param {
  u8 mode, n_avg_i;
};
// The 32 channels match the 32 levels of t_ext_meas, so the two limits should change together.
struct t_ext_meas_freq_list {
  u16 int_arfcn;
  u8 nb_meas;
  u16 arfcn[32];
};

// ---- Order bodies (task -> synchronous part) ------------------------------------

struct t_default { t_exec_time exec_time; };
// The same kind of view for bodies that begin with the absolute time, such as the CCCH, PCCCH and
// frequency redefinition orders. Reading those through def would take fn_div42432 for a quarter
// bit.
struct t_def_gsm { t_gsm_time gsm_time; };
struct t_mode_null_req { t_exec_time exec_time; };
// Carries both times: exec_time is modulo 42432, while gsm_time gives the absolute frame number.
struct t_mode_idle_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_paging_param paging_param;
  t_agc_arfcn agc_arfcn;
  t_sysinfo_data sys_data;
  u16 tsc;
};
struct t_mode_CCCH_req {
  t_gsm_time gsm_time;
  t_access_bursts access_bursts;
  t_ta_power ta_power;
  u8 max_retrans, tx_integer, estabcause, rach_random_size;
};
// exec_time must stay first: the mode confirmation reads the start frame back through def.
struct t_mode_SDCCH_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_access_bursts access_bursts;
  t_chan_desc chan_desc;
  t_ciphering ciphering;
  t_ta_power ta_power;
  t_ma ma;
  u16 c0_arfcn;
  s16 agc;
  u16 rlc;
  u8 FreqBand;
  u8 gprs_access;
};
// The traffic order: the SDCCH order's fields and the multi-rate configuration.
struct t_mode_TCH_req : t_mode_SDCCH_req {
  u16 amr_config[3];
  u8 config_action;  // 1 load, 2 restore, 3 none
};
struct t_HO_end_req { u8 ta; };
struct t_freq_redef_req {
  t_gsm_time gsm_time;
  t_chan_desc chan_desc;
  t_ma ma;
  u8 FreqBand;
};
// Also sizes the neighbour arrays of t_meas, t_packet_meas and t_nc_meas, so a change here resizes
// those reports as well.
enum : u8 { L1_BA_MAX = 33 };
struct t_new_ba_req {
  // The list may have gaps, so an entry has to be tested for 0xFFFF even below ba_len.
  u16 ba[L1_BA_MAX];  // 0xFFFF = empty entry
  u8 ba_len;
};
struct t_chan_mode_req {
  t_chan_desc chan_desc;
  t_ma ma;
  u16 amr_config[3];
};
struct t_ciphering_req { t_ciphering ciphering; };
struct t_mod_sysinfo_req { u8 rlc, dtx, pwrc; };
struct t_CBCH_read_req {
  t_CBCH_params CBCH_params;
  t_ma ma;
};
struct t_CBCH_skip_stop_req { u8 skip, stop; };
struct t_stop_rach_req { t_exec_time exec_time; };
struct t_rx_FCH_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
  u16 repetitions;
};
// The stored gain takes its carrier through this type for other neighbour orders too. exec_time
// and agc_arfcn must therefore keep the same places here as in the FCH, BCCH and AGC orders.
struct t_rx_SCH_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
  u16 repetitions;
};
struct t_BCCH_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
  u16 tsc;
};
// Bounds the carriers of a power order and, with them, the level arrays of both power
// confirmations.
enum : u8 { L1_POWER_MAX = 185 };
struct t_power_req {
  t_exec_time exec_time;
  // Only the first NbFreq entries of the array are meaningful; the array itself always occupies
  // 185 x 4 = 740 bytes.
  u8 NbFreq;  // 1 to 185
  t_agc_arfcn agc_arfcn[L1_POWER_MAX];
};
struct t_freq_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
};
struct t_test_req { u16 test_mode; };
struct t_sysinfo_dec_req { t_sysinfo_data sys_data; };
// Travels towards the synchronous part although it is a confirmation: it answers MP_temp_meas_req,
// which l1s9_47SendMpTempMeasReq mails to the task.
struct t_temp_meas_cnf {
  t_exec_time exec_time;
  s32 temperature;
};

struct t_pack_mode_idle_51_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_agc_arfcn agc_arfcn;
  u8 paging_action, tsc;
  t_paging_param paging_param;
  t_split_paging_param split_paging_param;
  t_global_power_control_param global_power_control_param;
  t_si_to_decode si_to_decode;
  t_nc_meas_param nc_meas_param;
};
// Holds two full frequency lists and a split paging table, which makes it one of the larger bodies
// and counts towards the size of t_req.
struct t_pack_mode_idle_52_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_agc_arfcn agc_arfcn;
  u8 paging_action;
  t_pccch_org pccch_org;
  t_paging_param paging_param;
  t_split_paging_param split_paging_param;
  t_psi_param psi_param;
  t_psi_to_decode psi_to_decode;
  u8 pbcch_ts, pbcch_tsc, pccch_ts, pccch_tsc;
  t_freq_alloc pbcch_freq_alloc, pccch_freq_alloc;
  t_global_power_control_param global_power_control_param;
  t_nc_meas_param nc_meas_param;
};
// Begins with exec_time, unlike t_mode_CCCH_req, which begins with gsm_time; the two need
// different common views.
struct t_pack_mode_CCCH_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_ta_power ta_power;
  t_access_bursts access_bursts;
  u8 max_retrans, tx_integer, estabcause, rach_random_size;
};
struct t_pack_mode_PCCCH_req {
  t_gsm_time gsm_time;
  t_prach_param prach_param;
  u8 bsic;
};
struct t_pack_update_PCCCH_req {
  t_gsm_time gsm_time;
  u8 persistence_level;
};
// Holds an optional second start. Its mark, 0xFFFF, cannot be mistaken for a frame because real
// frames end at 42431.
struct t_pack_mode_transfer_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  t_exec_time exec_time_2;  // tdma_frame 0xFFFF = no second start
  t_gsm_time gsm_time_2;
  t_tbf_mode tbf_mode;
  t_dl_meas_param dl_meas_param;
  t_ts_alloc dl_ts_alloc;
  t_ul_fixed_alloc ul_fixed_alloc;
  t_ul_dynamic_alloc ul_dynamic_alloc;
  u32 tlli;
  t_ts_alloc ul_ts_alloc;
  t_packet_ta packet_ta;
  t_bts_down_pwr_control bts_down_pwr_control;
  t_gamma gamma;
  u8 alpha, pmax, access_burst_type, bsic, tsc, int_meas_index;
  u16 starting_time;
  t_freq_alloc freq_alloc;
};
struct t_pack_update_transfer_req {
  t_exec_time exec_time;
  t_pccch_org pccch_org;
  t_psi_param psi_param;
  u8 pbcch_ts, pbcch_tsc;
  t_freq_alloc pbcch_freq_alloc;
};
struct t_pack_mode_ul_single_block_req {
  t_exec_time exec_time;
  u8 gamma_ts, alpha, pmax, bsic, add_one_frame;
  // Room for one block of 23 octets, carried inside the order itself rather than by address.
  u8 data[23];
  t_packet_ta packet_ta;
  t_freq_alloc freq_alloc;
};
struct t_pack_mode_ctrl_ack_req {
  t_exec_time exec_time;
  t_gsm_time gsm_time;
  u8 tsc, bsic, pmax, access_burst_type, timeslot, ta;
  t_freq_alloc freq_alloc;
};
struct t_pack_mode_dl_single_block_req {
  t_exec_time exec_time;
  u8 tsc, add_one_frame;
  t_freq_alloc freq_alloc;
};
struct t_pack_start_repeat_alloc_req {
  t_exec_time exec_time;
  t_packet_ta packet_ta;
  t_gamma gamma;
  u8 alpha, ts_override;
  u16 fn_modulo42432;
};
struct t_pack_stop_repeat_alloc_req {
  t_exec_time exec_time;
  u16 fn_modulo42432;
};
struct t_pack_pdch_release_req {
  t_exec_time exec_time;
  u8 ts_available;
};
struct t_pack_si_decode_req {
  t_exec_time exec_time;
  t_si_to_decode si_to_decode;
};
struct t_pack_psi_decode_req {
  t_exec_time exec_time;
  t_psi_to_decode psi_to_decode;
};
struct t_pack_update_TA_Tx_req {
  t_exec_time exec_time;
  t_packet_ta packet_ta;
  t_global_power_control_param global_power_control_param;
  t_gamma gamma;
  u8 pmax, ta_tx_update;
};
struct t_pack_nc12_meas_req {
  t_exec_time exec_time;
  t_nc_meas_param nc_meas_param;
};
struct t_pack_int_meas_req {
  t_exec_time exec_time;
  t_int_meas_param int_meas_param;
  u8 int_meas_index, timeslot_allocation;
  t_freq_alloc freq_alloc;
};
struct t_pack_ext_meas_req {
  t_exec_time exec_time;
  t_ext_meas_freq_list ext_meas_freq_list;
};
struct t_pack_stop_prach_req { t_exec_time exec_time; };
struct t_pack_test_req { u16 test_mode; };
struct t_pack_rx_AGC_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
};
// One layout for both power orders, so code that fills one can fill the other.
typedef t_power_req t_pack_power_req;
struct t_pack_rx_BCCH_req {
  t_exec_time exec_time;
  t_agc_arfcn agc_arfcn;
  u8 tsc, ext_bcch;
};

// ---- Packet data with MAC and RLC ---------------------------------------------

// Uplink block of an MP_pack_tx_PDCH_req: a control block in normal bursts,
// a control acknowledgement in access bursts, or an RLC data block that
// stays RLC's (its 32-bit address).
struct t_PACCH_NB {
  u8 priority;  // 2 for a Packet Measurement Report
  u8 type;      // 0 normal burst, 2 a repeated report
  // The pair is tested together: a zero in just one of them is still a valid position.
  u8 byte_offset, bit_offset;  // where the quality report goes; both 0 = none
  u8 sign_var_insert, i_level_insert;
  u16 fill1;
  u16 bsn;  // tag echoed in the confirmation
  u8 cs;
  // Starts at the odd offset 11 and ends at 34; fill2 brings the record to the 36 bytes checked
  // below.
  u8 data[23];
  u16 fill2;
};
static_assert(sizeof(t_PACCH_NB) == 36);
// Only 4 bytes long, so the rest of the union is left unset when this member is used.
struct t_PACCH_AB {
  u8 priority;
  u8 type;  // 1
  u8 data[2];  // the 8- or 11-bit content
};
struct t_PDTCH {
  // An address held as a u32 has the same size on a 32-bit target and on a 64-bit host, which
  // keeps the record sizes below fixed. The block is not copied into the order.
  u32 p_data;
};
// The union has no tag of its own. t_PACCH_NB, the largest member, sets its size at 36 bytes.
union t_pdu_up {
  t_PACCH_NB pacch_nb;
  t_PACCH_AB pacch_ab;
  t_PDTCH pdtch;
};
struct t_pack_tx_PDCH {
  // 65535 lies above the last frame, 42431, and above the last quarter bit, 4999, so the mark
  // cannot collide with a real time.
  t_exec_time exec_time;  // 65535 in both: not timed
  t_pdu_up pdu_up;
};
struct t_pack_update_TLLI {
  t_exec_time exec_time;
  u32 TLLI;
};

// An order: the header and one body.
struct t_req {
  // The operation type in this header selects the body. The union is as large as its largest
  // member, while messages are sized by type through a_l1s_MsgConvert, so bytes beyond a message's
  // own length must not be read.
  t_l1s_Header s_Header;
  union {
    t_default def;
    t_def_gsm def_gsm;
    t_mode_null_req mode_null_req;
    t_mode_idle_req mode_idle_req;
    t_mode_CCCH_req mode_CCCH_req;
    t_mode_SDCCH_req mode_SDCCH_req;
    t_mode_TCH_req mode_TCH_req;
    t_HO_end_req HO_end_req;
    t_freq_redef_req freq_redef_req;
    t_new_ba_req new_ba_req;
    t_chan_mode_req chan_mode_req;
    t_ciphering_req ciphering_req;
    t_mod_sysinfo_req mod_sysinfo_req;
    t_CBCH_read_req CBCH_read_req;
    t_CBCH_skip_stop_req CBCH_skip_stop_req;
    t_stop_rach_req stop_rach_req;
    t_rx_FCH_req rx_FCH_req;
    t_rx_SCH_req rx_SCH_req;
    t_BCCH_req BCCH_req;
    t_power_req power_req;
    t_freq_req freq_req;
    t_test_req test_req;
    t_sysinfo_dec_req sysinfo_dec_req;
    t_temp_meas_cnf temp_meas_cnf;
    t_pack_mode_idle_51_req pack_mode_idle_51_req;
    t_pack_mode_idle_52_req pack_mode_idle_52_req;
    t_pack_mode_CCCH_req pack_mode_CCCH_req;
    t_pack_mode_PCCCH_req pack_mode_PCCCH_req;
    t_pack_update_PCCCH_req pack_update_PCCCH_req;
    t_pack_mode_transfer_req pack_mode_transfer_req;
    t_pack_update_transfer_req pack_update_transfer_req;
    t_pack_mode_ul_single_block_req pack_mode_ul_single_block_req;
    t_pack_mode_ctrl_ack_req pack_mode_ctrl_ack_req;
    t_pack_mode_dl_single_block_req pack_mode_dl_single_block_req;
    t_pack_start_repeat_alloc_req pack_start_repeat_alloc_req;
    t_pack_stop_repeat_alloc_req pack_stop_repeat_alloc_req;
    t_pack_pdch_release_req pack_pdch_release_req;
    t_pack_si_decode_req pack_si_decode_req;
    t_pack_psi_decode_req pack_psi_decode_req;
    t_pack_update_TA_Tx_req pack_update_TA_Tx_req;
    t_pack_nc12_meas_req pack_nc12_meas_req;
    t_pack_int_meas_req pack_int_meas_req;
    t_pack_ext_meas_req pack_ext_meas_req;
    t_pack_stop_prach_req pack_stop_prach_req;
    t_pack_test_req pack_test_req;
    t_pack_rx_AGC_req pack_rx_AGC_req;
    t_pack_power_req pack_power_req;
    t_pack_rx_BCCH_req pack_rx_BCCH_req;
    // Gives the same layout as t_pack_tx_PDCH_req: header, time, block.
    t_pack_tx_PDCH pack_tx_PDCH;
    t_pack_update_TLLI pack_update_TLLI;
  };
};

// An RLC/MAC FIFO element: MP_pack_tx_PDCH_req or MP_pack_clr_PDCH_req.
struct t_pack_tx_PDCH_req {
  // A fixed 12 + 4 + 36 = 52 bytes, far less than a full t_req, whose size follows its largest
  // order.
  t_l1s_Header s_Header;
  t_exec_time exec_time;
  t_pdu_up pdu_up;
};
static_assert(sizeof(t_pack_tx_PDCH_req) == 52);

// ---- Report bodies (synchronous part -> task) -------------------------------------

struct t_mode_SDCCH_cnf {
  t_exec_time exec_time;
  // c_value is a level from 0 to 63 as produced by l1s9_RxLev. All three are 255 when no level has
  // been filtered yet, and rxqual alone can be 255 when no quality sample was counted.
  u8 c_value, rxqual, sign_var;  // 255 = no measurement
};
typedef t_mode_SDCCH_cnf t_mode_TCH_cnf;
struct t_FCH_cnf {
  t_exec_time exec_time;
  // Must be read together with its mark: 4095 is not a level and would otherwise look like a very
  // strong signal.
  s16 power;  // half dB, 4095 = none
};
typedef t_FCH_cnf t_freq_cnf;
struct t_sch_data {
  // This part of the reduced frame number runs up to 2047, so it needs 16 bits where the others
  // fit in a byte.
  u16 t1;
  u8 t2, t3p, bsic;
};
struct t_SCH_cnf {
  t_exec_time exec_time;
  t_sch_data data;
  // Filled with 4095 by the SCH confirmations, which leave the level out.
  s16 power;
};
struct t_rx_BCCH_ind {
  t_exec_time exec_time;
  // Each word has the earlier octet in its high byte, so octets 0x12, 0x34 appear as 0x1234. Use
  // l1_WordsToBytes to read them back in order on a little-endian processor.
  u16 data[12];  // the 23 octets of the block in 24 bytes
};
// These typedefs are relied on: one helper fills the BCCH indication, the BCCH confirmation and
// the PAGCH indication through the same member. Giving one of them its own layout would break that
// helper.
typedef t_rx_BCCH_ind t_rx_BCCH_cnf;
typedef t_rx_BCCH_ind t_PAGCH_ind;
typedef t_rx_BCCH_ind t_DCCH_ind;
struct t_CBCH_ind {
  t_exec_time exec_time;
  u16 data[12];
  u8 slot, bfi;
};
struct t_power_cnf {
  t_exec_time exec_time;
  s16 rxlev[L1_POWER_MAX];
};
struct t_meas {
  // Not a byte size of this struct, whose arrays keep their full 33 entries: 6 neighbours give 17,
  // and a full list gives 71.
  u16 length;  // 2 x neighbours + 5
  // 510 is twice 255, so halving it in l1s9_RxLev yields the 255 mark.
  s16 rxlev_full, rxlev_sub;  // half dB, 510 = no value
  u8 dtx, meas_valid, rxqual_full, rxqual_sub;
  // Copied whole with the size of this array, 66 bytes, so the source average must have at least
  // as many entries. Entries beyond the neighbour count carry whatever the source held.
  s16 rxlev_neighb[L1_BA_MAX];
  u16 freq_neighb[L1_BA_MAX];
};
struct t_SACCH_ind {
  t_exec_time exec_time;
  // Only 22 octets are in word form; the 23rd follows in data23, so the block cannot be read as
  // twelve words.
  u16 data[11];
  u8 data23;
  // Set to 1 with all data zero when no block arrived in the period; meas is filled in that case
  // too.
  u8 bfi;
  t_meas meas;
};
struct t_meas_ind {
  t_exec_time exec_time;
  t_meas meas;
};
struct t_paging_mode_ind {
  t_exec_time exec_time;
  u16 mode;
};
// Errors of MP_error_ind.
enum : u16 {
  L1_ERR_PACKET_ACCESS = 1, L1_ERR_DSC = 2, L1_ERR_RLT = 3, L1_ERR_SERV_BCCH = 6, L1_ERR_FCH = 7,
  L1_ERR_SCH = 8, L1_ERR_INIT_SYNC = 9, L1_ERR_LATE = 10, L1_ERR_NOT_EXECUTED = 11,
  L1_ERR_DEDICATED = 12, L1_ERR_NCELL_BCCH = 13,
};
struct t_error_ind {
  t_exec_time exec_time;
  u16 error;
};
struct t_aloha_51_ind {
  t_exec_time exec_time;
  // Reaches 2715647 and so needs 32 bits, which exec_time cannot hold.
  u32 fn;
  u8 random_reference;
};
// Both aloha 51 reports are filled by one helper through aloha_51_ind, so they have to keep one
// layout.
typedef t_aloha_51_ind t_pack_aloha_51_ind;
// Takes 12 + 4 + 2 = 18 bytes with the header. Its sender allocates 20, and a compile-time check
// there stops a field that would not fit.
struct t_pack_aloha_52_ind {
  t_exec_time exec_time;
  u16 prach_random_reference;
};
struct t_pack_error_ind {
  t_exec_time exec_time;
  u8 gprs_error_code;
};
struct t_pack_mode_transfer_cnf {
  t_exec_time exec_time;
  u16 result;
};
struct t_rate_group_par {
  u8 rate_group;        // 0 high rate, 1 low rate, 2 other
  // Counts from zero: the sender subtracts one from a search count that starts at one.
  u8 rate_group_index;  // 255 = none
};
struct t_pack_rx_PBCCH_ind {
  t_exec_time exec_time;
  // Plain bytes in received order, unlike the word form of t_rx_BCCH_ind, so l1_WordsToBytes must
  // not be applied.
  u8 data[24];
  t_rate_group_par rate_group_par;
};
struct t_ext_meas {
  u8 nr_neighbour_cells_rxlev;
  s16 rxlev[32];
  u16 int_meas[8];
};
struct t_pack_ext_meas_ind {
  t_exec_time exec_time;
  t_ext_meas ext_meas;
};
struct t_packet_meas {
  s16 rxlev_serving_cell;
  u16 nr_of_neighbour_cell;
  s16 rxlev[L1_BA_MAX];
  u16 arfcn[L1_BA_MAX];
};
struct t_pack_meas_ind {
  t_exec_time exec_time;
  t_packet_meas packet_meas;
  u8 time_reference;
};
// Holds the fields of t_packet_meas in the same order and adds one level at the end; the arrays
// share the L1_BA_MAX limit.
struct t_nc_meas {
  s16 rxlev_serving_cell;
  u16 nr_of_neighbour_cell_rxlev;
  s16 rxlev[L1_BA_MAX];
  u16 arfcn[L1_BA_MAX];
  s16 int_level_serving_cell;
};
struct t_pack_nc12_meas_ind {
  t_exec_time exec_time;
  t_nc_meas nc_meas;
};
struct t_pack_rx_AGC_cnf {
  t_exec_time exec_time;
  s16 power;
};
struct t_pack_power_cnf {
  t_exec_time exec_time;
  s16 power[L1_POWER_MAX];
};
struct t_pack_rx_BCCH_cnf {
  t_exec_time exec_time;
  // Plain bytes again, although the non-packet BCCH confirmation uses words.
  u8 data[24];
};
// Play-back record of a LAPDm frame sent (never mailed).
struct t_tx_DCCH_req { u8 data[24]; };

// Received blocks and the answers to MAC and RLC. Block records travel by
// their 32-bit address; RLC downlink frees them.
struct t_pdu_block {
  u8 cs;
  u8 data[54];
  u8 fill;
};
static_assert(sizeof(t_pdu_block) == 56);
struct t_pdu_down {
  u8 tfi_bfi;     // 1 bad block, else the TFI filter's result
  u8 full_pccch;  // received in full-PCCCH access
  // Aligned to offset 4, leaving two unused bytes after full_pccch and making the record 8 bytes.
  u32 pdu_block;  // t_pdu_block
};
struct t_pdu_down_array {
  t_exec_time exec_time;
  t_pdu_down pdu_down;
};
// Four elements of 4 + 8 bytes, after length and two bytes of padding, give the 52 checked below.
struct t_pdu_received {
  u16 length;
  t_pdu_down_array pdu_down_array[4];
};
static_assert(sizeof(t_pdu_received) == 52);
enum : u8 { L1_TX_BSN_MAX = 6 };
// Holds at most six tags, each the bsn given in the uplink order, so the receiver can match
// confirmations to its blocks.
struct t_pdu_transmitted {
  u16 length;
  u16 bsn[L1_TX_BSN_MAX];
};
struct t_pack_tx_PDCH_cnf {
  t_exec_time exec_time;
  t_pdu_transmitted pdu_transmitted;
};
struct t_pack_tx_PDCH_rej {
  t_exec_time exec_time;
  u16 pdu_rejected;
  u8 cause;
};
struct t_pack_rx_PDCH_ind {
  t_exec_time exec_time;
  t_pdu_received pdu_received;
};
struct t_pack_rx_PCCCH_ind {
  t_exec_time exec_time;
  t_pdu_down pdu_down;
};

// A report: the header and one body.
struct t_l1s_Msg {
  // Allocate by type, not by sizeof: the aloha 52 report owns just 20 bytes, so assigning a whole
  // t_l1s_Msg to it or from it would overrun the block.
  t_l1s_Header s_Header;
  union {
    // Reaches exec_time in the mailed reports, which all begin with it; tx_DCCH_req is the
    // exception and has no time.
    t_default def;
    t_mode_SDCCH_cnf mode_SDCCH_cnf;
    t_mode_TCH_cnf mode_TCH_cnf;
    t_FCH_cnf FCH_cnf;
    t_freq_cnf freq_cnf;
    t_SCH_cnf SCH_cnf;
    t_rx_BCCH_ind rx_BCCH_ind;
    t_rx_BCCH_cnf rx_BCCH_cnf;
    t_PAGCH_ind PAGCH_ind;
    t_DCCH_ind DCCH_ind;
    t_CBCH_ind CBCH_ind;
    t_power_cnf power_cnf;
    t_SACCH_ind SACCH_ind;
    t_meas_ind meas_ind;
    t_paging_mode_ind paging_mode_ind;
    t_error_ind error_ind;
    t_aloha_51_ind aloha_51_ind;
    t_pack_aloha_51_ind pack_aloha_51_ind;
    t_pack_aloha_52_ind pack_aloha_52_ind;
    t_pack_error_ind pack_error_ind;
    t_pack_mode_transfer_cnf pack_mode_transfer_cnf;
    t_pack_rx_PBCCH_ind pack_rx_PBCCH_ind;
    t_pack_ext_meas_ind pack_ext_meas_ind;
    t_pack_meas_ind pack_meas_ind;
    t_pack_nc12_meas_ind pack_nc12_meas_ind;
    t_pack_rx_AGC_cnf pack_rx_AGC_cnf;
    t_pack_power_cnf pack_power_cnf;
    t_pack_rx_BCCH_cnf pack_rx_BCCH_cnf;
    // Filled only in a local record for the trace, whose length is computed from this type and not
    // taken from the table.
    t_tx_DCCH_req tx_DCCH_req;
    t_pack_tx_PDCH_cnf pack_tx_PDCH_cnf;
    t_pack_tx_PDCH_rej pack_tx_PDCH_rej;
    t_pack_rx_PDCH_ind pack_rx_PDCH_ind;
    t_pack_rx_PCCCH_ind pack_rx_PCCCH_ind;
  };
};

// A block of n octets as the DSP delivers it in 16-bit words, first
// octet in the high byte, and back.
inline void l1_BytesToWords(u16* pp_Words, const u8* pp_Bytes, u32 vp_Bytes) {
  for (u32 i = 0; i < vp_Bytes; i += 2)
    pp_Words[i / 2] = static_cast<u16>(pp_Bytes[i] << 8 | (i + 1 < vp_Bytes ? pp_Bytes[i + 1] : 0));
}
// Even positions take the high byte, odd ones the low byte through the narrowing cast, so 0x1234
// gives 0x12, 0x34. An odd count stops after the high byte of the last word.
inline void l1_WordsToBytes(u8* pp_Bytes, const u16* pp_Words, u32 vp_Bytes) {
  for (u32 i = 0; i < vp_Bytes; ++i)
    pp_Bytes[i] = static_cast<u8>(i & 1 ? pp_Words[i / 2] : pp_Words[i / 2] >> 8);
}

// Length of a message of the family; 0 outside it.
inline u16 l1s_MsgLength(t_OperationType vp_Op) {
  return l1s_IsMp(vp_Op) ? a_l1s_MsgConvert[vp_Op & 0x7F].length : 0;
}
