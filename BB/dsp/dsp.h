// DSP interface: the command and serial-control buffers that layer 1 hands
// to the DSP each frame, the DSP trace RAM, the DSP's initialisation and
// result treatment, and the audio commands.
#pragma once

#include "rtkgener.h"

// Layer 1's time record; the trace frame number is 51 x Div51 + Mod51.
struct t_dsp_Time {
  s8 Mod51;
  u16 Div51;
  u16 fn_mod42432;
};

// DSP trace RAM (48 KB), written to data flash by General Defense, and the
// write position where interrupt wrappers and drivers append words.
enum : u32 { DSP_TRACE_WORDS = 0x6000 };
extern u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
extern u16* p_TRA_BuffPtr;
extern const u16 v_dsp_fwm_version;
extern t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;  // may be null
extern u8 RachFlagCount;                        // non-zero during a random access

// Serial-control and command buffers; layer 1 resets the pointers each
// frame and hands the contents to the DSP.
enum : int { DSP_SCI_HALFWORDS = 94, DSP_TX_HALFWORDS = 470 };
extern u16 a_dsp_SciBuffer[DSP_SCI_HALFWORDS];
extern u16 a_dsp_TxBuffer[DSP_TX_HALFWORDS];
extern u16* p_dsp_SciBuffPtr;
extern u16* p_dsp_TxBuffPtr;
extern u16 v_dsp_JobId;
extern u8 v_dsp_DAI;
extern u16 v_dsp_AudioFeature_control;
extern const u16* p_dsp_tab_compression;
extern u8 v_dsp_update_compression;
extern u8 v_dsp_stop_compression;
extern u8 v_dsp_Forbid_All_ADC;
extern u8 v_dsp_waitframe;
extern u32 v_dsp_CAFC_value;

// DSP result slots: one per result queue, read by the result handlers.
struct t_dsp_Rx_NB_Decode {
  s16 PowerMeasure;
  u16 Snr;
  s16 Toi;
  s16 Foi_Re;
  s16 Foi_Im;
  u16 RxQual;
  u8 CS_info;
  u8 Bfi;
  u8 Data[24];
  s16 Foi;
};
struct t_dsp_RxSch {
  u16 Snr;
  s16 Toi;  // burst offset in quarter bits
  s16 FoiRe;
  s16 FoiIm;
  u16 Bfi;
  u16 Data[2];
  u16 Metric;
  u8 Bsic;
  s16 Foi;
  u16 T1;
  u8 T2;
  u8 T3P;
};
struct t_dsp_RxSchImmediate {
  u16 Snr;
  s16 Toi;
  u16 Bfi;
  u16 Data[2];
  u8 Bsic;
  u16 T1;
  u8 T2;
  u8 T3P;
};
union t_DspResult {
  u16 words[44];
  t_dsp_Rx_NB_Decode rxnbdecode;
  t_dsp_RxSch sch;
  t_dsp_RxSchImmediate schImm;
};
enum : u8 { DSP_NB_QUEUES = 10 };
extern t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];

void DSP0_3Send();
void DSP0_4ResultTreatment();
void DSP7_0InitAll(u32 vp_Mode);
void DSP7_11DumpFirmwareToRam();

void DSP9_2MutingAudio(u8 vp_mute_condition, u8 vp_direction);
void DSP9_4CtrlChangeEqualizer(u16 vp_value);
void DSP9_7CtrlChangeDSPAudioTimeslot(u8 vp_slot);
void DSP9_8CtrlSetAudioFeatures(u8 vp_mode, u8 vp_level);
void DSP9_9CtrlChangeDSPAudioClockMode(u8 vp_mode);
void DSP9_11ToggleAuriSelVoiceClarity(u8 vp_on);
