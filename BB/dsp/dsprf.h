// Power-amplifier ramps and RF transceiver control: the ramp tables the DSP
// reads for each burst, the frequency correction of the peak level, the
// receive gain word for a wanted level, the transceiver's start-up and test
// words and the RF signal-state job, all from the radio calibration
// (hfdradio.h). Module numbers in reports: 0x37 amplifier, 0x35 RF.
#pragma once

#include "rtkgener.h"

// Band codes: 1 and 2 GSM 900, 4 DCS 1800, 8 PCS 1900, 16 GSM 850.
enum : u8 { PA_BAND_GSM1 = 1, PA_BAND_GSM = 2, PA_BAND_DCS = 4, PA_BAND_PCS = 8, PA_BAND_GSM850 = 16 };
enum : u8 { PA_BURST_NB = 36, PA_BURST_AB = 38 };
enum : u32 { PA_RAMP = 34, PA_RAMP2 = 85, PA_MID = 16, PA_SLOT_STRIDE = 51 };

// Table index of a band code (0 GSM 900, 1 DCS, 2 PCS, 3 GSM 850); 255 when none.
u8 pa_BandIndex(u8 vp_Band);
// Band code of a channel number.
u8 rf_BandOfFreq(u16 vp_Freq);

struct t_pa_RampParam {
  u16 v_CurrentVpeak;  // result
  u8 v_CurrentPower;   // PCL
  u8 v_FreqBand;
  u8 v_TempBand;
  u8 v_BurstType;  // 36 normal burst, other access burst
  u8 v_GprsMode;
  u8 v_TS_nb;  // timeslot
};
struct t_pa_RampMidParam {
  u16 v_VpeakTx1;
  u16 v_VpeakTx2;
  u8 v_PowerTx1;
  u8 v_PowerTx2;
  u8 v_FreqBand;
};
struct t_pa_BandTemp {
  u8 v_FreqBand;
  u8 v_TempBand;
};
struct t_pa_CtrlRampParam {
  t_pa_BandTemp s_New;
  t_pa_BandTemp s_Old;
  const u8* p_PwrInd;  // PCL of the first slot, first slot, PCL of the second, second slot
  u8 v_TS_nb;          // 1 or 2 slots
  u8 v_SlotMin;        // first slot of the previous call
};
struct st_rf_RxParam {
  u16 Agc;   // gain word
  s16 Pref;  // reference level, 1/8 dB
};
struct st_rf_DcOffsetCompensation {
  s16 I;
  s16 Q;
};

// Ramp buffers and per-slot power levels.
extern s16 a_pa_PowerRamp_Control_AB[PA_RAMP];
extern s16 a_pa_PowerRamp_Control[PA_RAMP2];
extern s16 a_pa_PowerRamp_Control2[PA_RAMP2];
extern t_pa_RampParam s_pa_RampParam;
extern t_pa_CtrlRampParam s_pa_CtrlRampParam;
extern u8 a_pa_Ramp[8], a_pa_OldRamp[8], a_pa_Ramp_saved[8];
extern const u8 a_pa_NullRamp[8];
extern u8 v_pa_TxPower;
extern s16 v_pa_CurrPkPwrBeforeFreqCorrGSM_AB, v_pa_CurrPkPwrBeforeFreqCorrGSM_NB;
extern s16 v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1, v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB2;
extern u8 v_pa_FreqCompDone;
// Shape pointers into the calibration's shapes: per band up high, up low,
// down high, down low, middle up, middle down (16 stored words each).
extern const u8* a_pa_Shapes[4][6];

// RF state.
extern s8 v_rf_Pant2_GSM, v_rf_Pant2_DCS, v_rf_Pant2_PCS, v_rf_Pant2_GSM850;
extern s32 v_rf_RadioTemperature;
extern st_rf_DcOffsetCompensation a_rf_DcOffsetCompensation[2];

// Shared with the DSP command builders.
extern s16 v_dsp_CompensatePwr;
extern s16 a_dsp_NewCompensatePwr[8], a_dsp_OldCompensatePwr[8];
extern u8 v_dsp_Power1;
extern u8 v_dsp_GprsTxRamping;
extern u8 v_dsp_TxAlloc;
extern u8 v_dsp_CurrentPowerArray;

void PA0_0BuildRampUpAndDown(t_pa_RampParam* pp_Param, s16* pp_Ramp);
void PA0_1BuildRampMid(t_pa_RampMidParam* pp_Param, s16* pp_Mid);
void PA0_2InitHammingValue();
void PA0_3CtrlPowerLevelGPRS(t_pa_CtrlRampParam* pp_Param);
void PA0_4CtrlFreqTuneVpeak(u8 vp_Mode, u16 vp_Freq, u8 vp_Band);

void RF0_0InitRfRegisters(u8 vp_Frame);
void RF0_1InitRAMRadioParameter();
void RF1_0CtrlRxGain(s8 vp_Level, u16 vp_Channel, st_rf_RxParam* pp_Out);
void RF1_1CtrlRfsigState(u8 vp_Operation, u8 vp_Band);
void RF2_3TATSwitchRadio(u8 vp_Operation, u16 vp_Channel, u32 vp_Gain);

// Temperature band of the radio temperature: 0 above the first bound, 1
// above the second, else 2.
u8 rf_TempBand();
// Transceiver serial words of the start-up and test messages.
u32 rf_I05();
u32 rf_T21(u16 vp_Channel, u8 vp_Band);
u32 rf_T23(u8 vp_Band);  // 0 for a band outside the table
// Appends one SCI message of vp_Count serial words with the current job
// word (refused and reported when it does not fit the SCI half).
void rf_SciMessage(const u32* pp_Words, u32 vp_Count);
