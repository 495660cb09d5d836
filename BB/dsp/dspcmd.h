// DSP command builders and result readers: the radio-job elements, the
// synchronisation, random-access, measurement, control- and traffic-channel
// and radio-adjustment jobs, and the readers that convert their results in
// place. Each builder writes its job at the command list's write pointer;
// a job with a result gives back its ProcId and QueueType in the caller's
// record, and the caller registers the expectation.
#pragma once

#include "dsp.h"
#include "rtkgener.h"

// ---- Shared state -----------------------------------------------------------------------

// Receive control word fields, one byte each, packed by dsp_ControlWord.
struct t_dsp_Control_Mode {
  u8 RW_Mode, Toggle_Mode, Burst_Number, CCH_Decoder, CCH_Compare, Copy_CCH_CMI_BUFF, DTX, TAF, Channel_Mode,
      SCH_Immediate, ERP, FACCH_dec_pos;
};
struct t_dsp_tch_control {
  u8 Speech_codec, TCH_mode, Volume_info, HF_mode, HF_active, Init_HF_only, Init_Decoder_only, DTX_Flag,
      Compress_EFR_HR;
};
struct t_dsp_tch_control_bis {
  u8 ConfigType, RateAdaptation, RATSCCH_Enable, HandoverBS_Flag, NoiseSupress;
};
struct t_dsp_op_mode_FG {
  u8 Cipher_Mode, Decipher, Test_seq_mode, FLOW_Control;
};

extern t_dsp_Control_Mode v_dsp_Control_Mode;
extern t_dsp_tch_control v_dsp_tch_control;
extern t_dsp_tch_control_bis v_dsp_tch_control_bis;
extern t_dsp_op_mode_FG v_dsp_op_mode_FG;
extern u8 v_dsp_fchfound;
extern u8 v_dsp_LastTxMode;  // 3 after an access burst, 0 after a normal burst
extern u8 v_dsp_TxRamping;
extern u8 v_dsp_EndOfCCHBlock;
extern bool v_dsp_Always_ADC1A_in_Tx;
extern u8 v_dsp_txen;
extern u8 v_dsp_CtrlSetPwrInd[8];
extern u8 v_dsp_TchActive, v_dsp_TchData, v_dsp_TCH_TestMode, v_dsp_SpeechCodecInit_HF_Flag;
extern u16 v_dsp_LastStartTchJobId;
extern u16 v_dsp_TchIdCounter;
extern u8 v_dsp_Data_Config;
extern u8 v_dsp_StopMelPending, v_dsp_AdvMute_hando_activated, v_dsp_WaitForAECAudioInit, v_dsp_Tchloop_Mute;
extern u8 v_dsp_Full_PCCCH_Download;
// Handover countdown: set by RR and LAPDm, counted down by the audio control.
extern u8 v_dsp_hando_inprogress;

// ---- Records ------------------------------------------------------------------------------

struct t_dsp_TxRachParam {
  s16 Start;
  u16 Freq;
  u8 Bsic;
  u8 BurstNumber;
  u8 ChannelMode;
  u8 FreqBand;
  u16 RachData;
  u8 AccessType;
};
struct t_dsp_SearchFch {
  u8 Flag;
  u8 fb_found;  // the DSP's byte; 0 or 1 once read
  u16 fb_TDMA_toi;
};
struct t_dsp_TxParam {
  u16 ProcId;
  u16 QueueType;
  s16 Start;
  u16 Freq;
  u8 Tsc;
  u8 BurstNumber;
  s16 UnUsed1;
  bool InfoBuffId;
  bool UnUsed2;
  u8 Taf;
  u8 FreqBand;
};
struct t_dsp_AllowDRX {
  u16 STC;
  u8 DRX_Mode;
};
struct t_dsp_StartPacketTransfer {
  u16 Ttb;
  u8 TransferMode;
  u8 TestMode;
  u8 USF[8];
  u8 USF_granularity;
  u8 TS_USFNb;
};
struct t_dsp_Rx_NB_Info {
  s16 PowerMeasure;
  u16 Snr;
  s16 Toi;
  s16 Foi_Re;
  s16 Foi_Im;
  s16 Foi;
};
// The traffic-channel result; the DSP delivers the short layout
// t_dsp_DecodeWithoutFA (the first three fields, then FrameType to
// RATSCCH_ReqMsg) when it decoded no FACCH block.
struct t_dsp_DecodeTch {
  u16 FacchFlag;
  u16 Bfi;
  u16 RxQual;
  u8 FacchData[24];
  u16 FrameType;
  u16 RX_Flag;
  u16 DLCodecModeIndic;
  u16 ULCodecModeCom;
  u16 RATSCCH_ReqType;
  u16 RATSCCH_ReqMsg[3];
  u16 DecodeTchId;
  u8 Taf;
  u8 EndReportingPeriod;
  u16 Reserved[19];
};
static_assert(sizeof(t_dsp_DecodeTch) == 88, "one slot");
struct t_dsp_CtrlAdjustFoi {
  s16 Foi;
  u8 FreqBand;
};
struct t_dsp_DcParam {
  u16 ProcId;
  u16 QueueType;
  s16 Start;
  u8 FreqBand;
  u8 AgcOffset;
};
struct t_dsp_DcOffsetMeasure {
  s16 IOffset1, QOffset1, IOffset2, QOffset2;
};
struct t_dsp_InterfParam {
  u16 ProcId;
  u16 QueueType;
  u8 FreqBand;
  u8 TS_Inter;
  s16 Start;
  u16 Freq;
  s16 Agc;
  u8 EndReportingPeriod;
};
struct t_dsp_DummyParam {
  s16 Start;
};
struct t_dsp_PwResult {
  s16 PowerValue;
  u8 EndReportingPeriod;
};
struct t_dsp_InterfResult {
  s16 Interference_meas[8];
};
struct t_dsp_MeasureFreq {
  s16 Foi;
  u16 Snr;
};
// A module download: its table, image and the parameter words its patch
// entries take.
struct t_dsp_DwlDSP {
  u16* p_tab;
  const u16* p_feature;
  const u16* p_param_table;
};

// ---- Job elements -------------------------------------------------------------------------

u16 dsp_ControlWord();
// Channel mode of the control word from the traffic settings (vp_Access: the
// access-burst variant); 0 after reporting an unknown codec.
u8 dsp_ChannelMode(bool vp_Access, u32 vp_Code);
// Receive RF block (8 words) and transmit RF block (20 words, vp_Adc: the
// transmit ADC piggy-back variant); the place behind them.
u16* dsp_RxBlock(u16* w, u16 vp_Freq, u8 vp_Band, u16 vp_Gain);
u16* dsp_TxBlock(u16* w, u16 vp_Freq, u8 vp_Band, u16 vp_Bien, bool vp_Adc);
// The band trailer; a band outside the table is reported with vp_Code.
u16* dsp_Trailer(u16* w, u8 vp_Band, u32 vp_Code);
// Takes the oldest queued ADC channel for a receive job's piggy-back.
u8 dsp_TakeAdc();
// The ramp job in the ramp slot of the current half at vp_Word (0 or 4).
void dsp_RampJob(u16 vp_Word, const s16* pp_Table);
// TCH control and configuration words; the traffic job word's codec tag
// (0xFFFF for a codec without one).
u16 dsp_TchControlWord();
u16 dsp_TchConfigWord();
u16 dsp_CodecTag(u8 vp_Codec);

// ---- Synchronisation and random access ---------------------------------------------------

void DSP2_0CtrlStopSearchFch(t_dsp_RxParam* pp_Param);
void DSP2_1CtrlStartSearchFch(t_dsp_RxParam* pp_Param);
void DSP2_2CtrlContSearchFch(t_dsp_RxParam* pp_Param);
void DSP2_3ReadSearchFch(t_dsp_SearchFch* pp_Result);
void DSP2_4CtrlMeasureFreq(t_dsp_RxParam* pp_Param);
void DSP2_5ReadRxSchImmediate(t_dsp_RxSchImmediate* pp_Result);
void DSP2_6CtrlRxSch(t_dsp_RxParam* pp_Param);
void DSP2_7ReadRxSch(t_dsp_RxSch* pp_Result);
void DSP3_0CtrlTxRach(t_dsp_TxRachParam* pp_Param);

// ---- Power and interference measurements -------------------------------------------------

void DSP1_0CtrlPowerMeasure(t_dsp_RxParam* pp_job);
void DSP1_1ReadPowerMeasure(t_dsp_PwResult* pp_retval);
void DSP1_2CtrlPowerMeasureBis(t_dsp_RxParam* pp_job, u16 vp_Dac);
void DSP1_3CtrlOptionalPowerMeasure(t_dsp_RxParam* pp_job);
void DSP1_4CtrlInterferenceMeasure(t_dsp_InterfParam* pp_job);
void DSP1_5ReadInterferenceMeasure(t_dsp_InterfResult* pp_retval);
void DSP1_6CtrlInsertDummyPattern(t_dsp_DummyParam* pp_job);

// ---- Control and traffic channels ---------------------------------------------------------

void DSP5_0CtrlEncodeCch(u8* pp_Block);
void DSP5_1CtrlRxNormalBurst(t_dsp_RxParam* pp_Param);
void DSP5_2CtrlTxNormalBurst(t_dsp_TxParam* pp_Param);
void DSP5_3CtrlAllowDRX(t_dsp_AllowDRX* pp_Param);
void DSP5_4ReadRx_NB_Info(t_dsp_Rx_NB_Info* pp_Result);
void DSP5_5ReadRx_NB_Decode(t_dsp_Rx_NB_Decode* pp_Result);
bool DSP5_6ReadDtxUsed();
void DSP5_7CtrlTrigDecodeRxBlock(u8 vp_ahs_sub_channel_type);
void DSP5_9CtrlResetCchBuff();
void DSP5_10CtrlRxNormalBurstIdle52(t_dsp_RxParam* pp_Param);
void DSP6_0CtrlStartTch(t_dsp_StartTch* pp_Param);
void DSP6_1CtrlStopTch(t_dsp_StopTch* pp_Param);
void DSP6_2CtrlChangeChannelMode(t_dsp_StartTch* pp_Param);
void DSP6_4CtrlEncodeFacch(u8* pp_Block);
void DSP6_5ReadDecodeTch(t_dsp_DecodeTch* pp_Result);
void DSP6_6CtrlStartPDTCH(t_dsp_StartPacketTransfer* pp_Param);
void DSP6_7CtrlStopPDTCH(u8 vp_pdtch_type);
void DSP6_8CtrlStartFullPCCCH(t_dsp_StartPacketTransfer* pp_Param);

// ---- Radio adjustment ---------------------------------------------------------------------

void DSP7_1CtrlUseDtx(bool vp_UseDtx);
void DSP7_2CtrlSetTxPower(t_dsp_CtrlSetPower* pp_Param);
void DSP7_3CtrlAdjustToi(s16 vp_Delta);
void DSP7_4CtrlAdjustFoi(t_dsp_CtrlAdjustFoi* pp_Param);
void DSP7_5CtrlDcOffsetMeasure(t_dsp_DcParam* pp_Param);
void DSP7_6ReadDcOffsetMeasure(t_dsp_DcOffsetMeasure* pp_Result);
void DSP7_8CtrlCipherInit(t_dsp_CipherInit* pp_Param);
void DSP7_9CtrlFifoRadioDsp();
void DSP7_10UpdateTchControlWord();
void DSP7_15TxPowerCompensation(u16 vl_Freq, u8 vl_nb);
bool DSP7_16TxPowerLevelCheck(u8 vp_TxPwrLevel, u8 vp_FreqBand);
bool DSP7_17GetCompensationTxPower(u16 vp_Freq);

// ---- Module download and host-port commands -----------------------------------------------

void DSP7_7DwlDSPModule(t_dsp_DwlDSP* pp_Dwl);
void DSP4_0ReadRegister(u16 vp_register, u8 vp_requester);
void DSP4_1ConfigTBUC(u16 vp_action, u16 vp_value);
void DSP4_2SleepDSP();
void DSP4_3WriteSQBC_L(u16 vp_value);
void DSP7_13NullProcedure(u16 vp_param);
void DSP7_15DumpDSPRegisterToRam();

// ---- GPRS jobs and the LLC frame request -------------------------------------------------

// Index p of the arrays is a position of the transfer timeline. BitField_Rx:
// 0 none, 1 receive a block, 2 receive for the USF only, 3 (position 1) add
// a dummy pattern. BitField_Tx: 0 none, else the transmit word (bit 15
// access burst, bit 14 an 11-bit one). BlkAdr: the block's address or the
// access burst's content.
struct t_dsp_UpdateAllocation {
  u16 ProcId;
  u16 QueueType;
  u8 Bsic;
  u8 Tsc;
  u16 PaddingIns;
  u8 BitField_Rx[8];
  u16 BitField_Tx[8];
  u32 BlkAdr[8];
};
static_assert(sizeof(t_dsp_UpdateAllocation) == 64);
struct t_dsp_ReadAllocation {
  u8 RetTxBitField[8];
  u8 RetRxBitField[8];
};
struct t_dsp_RxGPRSParam {
  u16 ProcId;
  u16 QueueType;
  u16 Freq;
  u8 BurstNumber;
  u8 FreqBand;
  s16 Agc;
  u8 EndReportingPeriod;
  u32 BLK_adr[4];  // where the DSP puts each decoded block
};
static_assert(sizeof(t_dsp_RxGPRSParam) == 28);
struct t_dsp_Rx_NB_Info_GPRS {
  s16 PowerMeasure;
  u16 Snr;
  s16 Toi;
  s16 Foi_Re;
  s16 Foi_Im;
  u16 USF_ret;
  s16 Foi;
};
struct t_dsp_Rx_NB_InfoBis_GPRS {
  u16 RxQual1;
  u8 UnUsed1, Bfi1;
  u16 RxQual2;
  u8 UnUsed2, Bfi2;
  u16 RxQual3;
  u8 UnUsed3, Bfi3;
  u16 RxQual4;
  u8 UnUsed4, Bfi4;
};
static_assert(sizeof(t_dsp_Rx_NB_InfoBis_GPRS) == 16);
struct t_dsp_TxGPRSParam {
  u16 ProcId;
  u16 QueueType;
  u16 Freq;
  u8 BurstNumber;
  u8 FreqBand;
  u8 TimingAdvance;
};
struct t_dsp_ReadTxGPRS {
  u16 RetTxData[4];
};
// An LLC frame for the DSP, filled by LLC: ciphered or deciphered in place
// (bit 0 of v_CipherAlgo), its frame check sequence written or checked.
struct t_dsp_LLCParam {
  u32 v_LLCFrameAdr;  // 32-bit address of the frame
  u16 v_NbFrameBytes;  // at most 4096
  u16 v_NbFCSBytes;    // at most 4096
  u16 v_CipherStartOffset;
  u8 v_CipherAlgo;
  u8 v_Direction;
  u32 v_Input;
  u16 a_Kc[4];  // most significant word first
};
static_assert(sizeof(t_dsp_LLCParam) == 24);
enum : u16 { DSP_LLC_MAX_BYTES = 4096, DSP_LLC_POOL_WORDS = 13 };

// Per-frame packet state, rebuilt by every allocation job.
extern u8 v_dsp_NbRx_GPRSBlock;
extern u16 a_dsp_RxAlloc[4];
extern u8 v_dsp_NbTx_GPRSBlock;
extern u16 v_dsp_Tsc;
extern u16 v_dsp_CtrlxCter_GprsRx;  // 0..19
extern u8 v_dsp_NbTx;
extern u8 v_dsp_FirstAllocatedTS;
extern u16 a_dsp_RachBlock[4];
extern u16 a_dsp_DummyBlock[29];
extern const u8 a_dsp_InvertBsic[8];
// The parameter area the DSP reads for an LLC job, and the request count.
extern u16 a_dsp_PoolParameter[DSP_LLC_POOL_WORDS];
extern u16 v_dsp_LLCCounter;

void DSP13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* pp_Param);
void DSP13_2ReadTSAllocation(t_dsp_ReadAllocation* pp_Result);
void DSP13_3CtrlRxGPRSNormalBurst(t_dsp_RxGPRSParam* pp_Param);
void DSP13_4ReadRx_NB_InfoGPRS(t_dsp_Rx_NB_Info_GPRS* pp_Result);
void DSP13_4bisReadRx_NB_InfoGPRS(t_dsp_Rx_NB_InfoBis_GPRS* pp_Result);
void DSP13_5ReadDMA();
void DSP13_6CtrlRxSignaling(t_dsp_RxParam* pp_Param);
void DSP13_7CtrlTxGPRSNormalBurst(t_dsp_TxGPRSParam* pp_Param);
void DSP13_8ReadTx(t_dsp_ReadTxGPRS* pp_Result);
// From LLC's task: returns when the DSP has treated the frame.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* pp_LLCParam);

// Transceiver words of the jobs: channel, frequency correction, burst.
u32 dsp_R21(u16 vp_Freq, u8 vp_Band);
u32 dsp_R22();
u32 dsp_R23(u8 vp_Band);
