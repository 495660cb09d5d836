// Packet measurement filters: the C value (per mode, one level, one step in
// idle, idle with early decision, transfer), the interference level of a
// carrier set per timeslot, the signal variance, the channel quality report
// written into a control block at its offsets, and the multislot timing
// offset. Run in the frame and DSP-result interrupts.
#pragma once

#include "l1s.h"

enum : u8 { L1S_TWO_POWER_N = 26, L1S_T_AGV_T = 32 };
extern const u16 a_l1s_two_power_n_div_2[L1S_TWO_POWER_N];  // round(2^(n/2))
extern const u32 a_l1s_t_agv_t[L1S_T_AGV_T];               // floor(2^(n/2))
extern const u8 l1s_ts_offset_eq[8];
extern const u8 l1s_ts_offset_dif[8];
extern u8 v_l1s_tmp_cval_cnt;  // bursts accumulated for the early decision
// The transfer's interference set (255 or 254: the PDTCH set) and the
// PDTCH hopping parameters, as the transfer set-up gives them.
struct t_l1s_TranInterf {
  u8 int_meas_index;
  u8 pdtch_maio, pdtch_hsn;
};
extern t_l1s_TranInterf s_l1s_TranInterf;

void l1s16_0InitCFilter(u16 vp_new_c0arfcn);
void l1s16_1AddPowerLevelForCFilter(s16 vp_level, u16 vp_arfcn);
void l1s16_2ComputeCFilter();
void l1s16_46ComputeCFilterEarDec();
void l1s16_38ComputeCFilterTrans();
void l1s16_3HandleIntMeasReq(t_pack_int_meas_req* pp_int_meas);
void l1s16_35Update_N_AVG_I(u8 n_avg_i);
void l1s16_4InitGammaFilter(u16 vp_new_c0arfcn);
void l1s16_5AddPowerLevelForGammaFilter(s16 vp_level, u8 vp_ts, u8 vp_idx);
void l1s16_6ComputeGammaFilter(u8 vp_ts, u8 vp_idx);
void l1s16_7InitSignVar();
void l1s16_10CalculateSignVar();
void l1s16_11InitQualityReport();
u8 l1s16_13Ber2RxQual();
void l1s16_12FormatQualityReport(u8 vp_pdu_type, t_PACCH_NB* pp_pacch);
void l1s16_15InitToi(u16 vp_new_c0arfcn);
void l1s16_16ToiHandling();
