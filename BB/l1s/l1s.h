// The synchronous part of layer 1 as others use it: its global state, the
// four task-to-interrupt FIFOs, the report senders (kernel messages from
// PROCESS_L1S to PROCESS_L1A), LAPDm's uplink queues and hooks, and the
// engineering records. Runs in the frame and DSP-result interrupts.
#pragma once

#include "l1aprim.h"
#include "l1smsg.h"
#include "rtke.h"

// ---- Global state -------------------------------------------------------------

// Modes of the synchronous part used here (the full list belongs to the
// control loop): 2 to 4 the GSM idle modes, 5 to 8 the SDCCH modes,
// 9 and above the traffic channels.
enum : u8 { L1S_MODE_FIRST_TCH = 9 };

// SACCH shifts of the SDCCH/4 and SDCCH/8 sub-channels in the 102-frame cycle.
inline constexpr u8 a_l1s_Sacch4Shift[4] = {60, 56, 9, 5};
inline constexpr u8 a_l1s_Sacch8Shift[8] = {70, 66, 62, 58, 19, 15, 11, 7};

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
};
// GSM idle locals.
struct t_IDLE_local {
  u8 cbch_last_slot;  // CBCH slot of the message being read
};
// Mode-local state of the synchronous part.
union t_l1s_Local {
  t_IDLE_local idle;
  t_ded_local ded;
};
extern t_l1s_Local s_l1s_Lo;

extern u8 v_l1s_FirstSynchro;  // set until the first frequency burst after null mode
extern u8 v_l1s_RandInit;

// The frame and DSP-result routines that the environment installs in the
// interrupt slots, and the absolute frame number.
void l1s58_9TdmaInterrupt();
void l1s60_0HandleResults();
u32 l1s7_1GetFramenum();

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

// Start-up state of the synchronous part (the layer-1 task calls it
// before its loop).
void l1s7_0InitGlobal();
