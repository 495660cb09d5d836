// Factory-test DSP commands: a frame's test scenario turned into radio
// jobs with their expected results, test data for the transmit buffers,
// transmission without RF, audio loops and tones, chip register access,
// the DSP firmware version and the DSP breakdown command.
#pragma once

#include "dspcal.h"
#include "dspcmd.h"

// ---- Scenario of one frame --------------------------------------------------------------

struct t_dsp_TatPowerFixedAGCParam : t_dsp_RxParam {
  u16 vp_Dac;
};
struct t_dsp_TatRxParam : t_dsp_RxParam {
  u32 BLK_adr;
};
struct t_dsp_TatTxParam : t_dsp_TxParam {
  u8 TimingAdvance;
  u8 Type_data;
  u8 PwrLevel;
};
struct t_dsp_TatTxFillBufferParam : t_dsp_TxParam {
  u8 Type_data;
  u8 PwrLevel;
};
struct t_dsp_TatTxRachParam : t_dsp_TxRachParam {
  u8 PwrLevel;
};
typedef t_dsp_DcParam t_dsp_TatDcParam;
typedef t_dsp_RxParam t_dsp_TatPowerParam;
typedef t_dsp_InterfParam t_dsp_TatInterfParam;

union t_dsp_TatRadioResource {
  t_dsp_TatDcParam dc;
  t_dsp_TatPowerParam power;
  t_dsp_TatPowerFixedAGCParam power_agc;
  t_dsp_TatRxParam rx;
  t_dsp_TatTxParam tx;
  t_dsp_TatTxFillBufferParam fill;
  t_dsp_TatTxRachParam rach;
  t_dsp_TatInterfParam interf;
};

// Resource types, one resource per timeslot position 0..7.
enum : u16 {
  DSP_TAT_NONE = 0,
  DSP_TAT_DC_OFFSET = 1,
  DSP_TAT_POWER = 2,
  DSP_TAT_POWER_FIXED_AGC = 3,
  DSP_TAT_SINGLE_RX = 4,
  DSP_TAT_MULTI_RX = 5,
  DSP_TAT_TX_NB = 6,
  DSP_TAT_TX_SINEWAVE = 7,
  DSP_TAT_TX_AB = 8,
  DSP_TAT_INTERFERENCE = 9,
};
enum : u8 { DSP_TAT_RESOURCES = 8 };

struct t_dsp_TatTypeRadioResource {
  u16 type_resource;
  u16 return_id;
  t_dsp_TatRadioResource s_dsp_TatRadioResource;
};
struct t_dsp_TatRadioProgramming {
  bool DynamicTxMode;
  u8 Modulo5TxBurstCounter;
  bool StartGPRSMode;
  bool StopGPRSMode;
  bool ChangeAllocation;
  bool ChangeOneTxPower;
  bool GPRSMode;
  t_dsp_TatTypeRadioResource a_dsp_TatTypeRadioResource[DSP_TAT_RESOURCES];
};

// A result the factory test waits for, registered through its callback.
struct t_dsp_TatL1SExpect {
  u16 ProcId;
  u8 QueueType;
  u16 Expected_Code;
};
extern void (*p_dsp_McTatExpect)(t_dsp_TatL1SExpect);

struct t_dsp_TatWriteDataTx {
  bool GPRSMode;
  bool Tx_NB;
  u8 type_data;
  u8 position_Tx_in_frame;
};

extern u8 v_dsp_tatrandom;          // pseudo-random burst content
extern u16 v_dsp_tat_Rx_TX_alloc;   // bits 0-7 transmit, 8-15 receive timeslots

// The tone generator's note descriptor and the factory test's tone.
struct t_tone {
  u16 ampl_input, start_att, start_att_inc;
  s16 cos_omega_1, sin_omega_1;
  u16 decay_1, ampl_1;
  s16 cos_omega_2, sin_omega_2;
  u16 decay_2, ampl_2;
  s16 cos_omega_3, sin_omega_3;
  u16 decay_3, ampl_3;
  u16 tone_lenght;
};
static_assert(sizeof(t_tone) == 32, "16 words");
extern t_tone s_dsp_tone;

// Installed with the audio calibration and the audio interface at start;
// null entries are not used (the attenuation word is then 0).
extern const u16* p_dsp_TatTotalAttenuation;          // v_bai_total_attenuation
extern void (*p_dsp_TatSetAudioChannel)(u8 vp_Channel);  // BAI1_4CtrlSetAudioChannel

// ---- Frame programming ------------------------------------------------------------------

void DSP8_11TATRadioResource(t_dsp_TatRadioProgramming* pp_Prog);
// Resource handlers: the resource at *pp_current_timeslot, the next index
// written to *pp_new_current_timeslot.
void DSP8_17TATCtrlDcOffset(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                            u8* pp_new_current_timeslot);
void DSP8_19TATCtrlPower(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                         u8* pp_new_current_timeslot);
void DSP8_20TATCtrlPowerFixedAgc(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                                 u8* pp_new_current_timeslot);
void DSP8_18TATCtrlSingleRxMultiRx(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                                   u8* pp_new_current_timeslot);
void DSP8_21TATCtrlSingleTxMultiTx(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                                   u8* pp_new_current_timeslot);
void DSP8_4TATTxNBSinewave(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                           u8* pp_new_current_timeslot);
void DSP8_22TATCtrlInterference(t_dsp_TatRadioProgramming* pp_Prog, const u8* pp_current_timeslot,
                                u8* pp_new_current_timeslot);
void DSP8_14TATWriteDSPTxBuffer(t_dsp_TatWriteDataTx* pp_Data);
void DSP8_5TATCtrlTxNoRfExecProc(t_dsp_TxParam* pp_Param);
void DSP8_12TATCtrlUpdateTSAllocation(u16 vp_Rx_TX_alloc);
void DSP8_13TATEachGPRSFrame();
void DSP8_15TATGetDspRfSetAlloc(t_dsp_TatRadioProgramming* pp_Prog, u16* vp_Rx_TX_alloc);
void DSP8_16TATGetTxParam(t_dsp_TatRadioProgramming* pp_Prog, t_dsp_CtrlSetPower* pp_Power);

// ---- Audio and chip access --------------------------------------------------------------

void DSP8_0CtrlStartAudioLoop(u8 vp_ViaSideTone);
void DSP8_1CtrlStopAudioLoop();
void DSP8_6AudioChangeTimeSlot(u8 vp_DSP_timeslot, u8 vp_BBI_timeslot);
void DSP8_7WorkSpeechEncoder();
void DSP8_10TATGenerateTone(u8 vp_tone_vol, u8 vp_tone_freq);
void DSP8_24TATGenerateTone2(u16 vp_tone_vol, s_dsp_CosSinTG vp_tone_CosSin);
// Chip types: 1 the RF transceiver, 2 the baseband audio interface chip.
void DSP8_3WriteICRegisters(u8 vp_Type, u16 vp_Data, u8 vp_Adr);
void DSP8_25ReadBBIRegister(u8 vp_BBI_Register, u8 vp_BBI_SubRegister);
u16 DSP8_2ReadDSPVersion();
