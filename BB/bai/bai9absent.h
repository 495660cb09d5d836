// Layer 1, DSP interface, melody, power saving and trace services that the
// audio interface uses, from modules not built yet. Each has a weak
// placeholder in bai9absent.cpp that does the least the callers need; the
// owning module's definition replaces it when that module is linked.
//   - buffers, pointers, job word and flags of the DSP interface: plain
//     variables as layer 1 holds them;
//   - DSP9_* audio calls: recorded in a_bai_DspCalls for inspection;
//   - l1s7_1GetFramenum: a frame counter that l1s_AudioFrameWork advances;
//   - l1s_AudioFrameWork, l1s_AudioResults: the audio share of layer 1's
//     frame routine and DSP-result routine, handing the buffers to the DSP
//     stand-in and its answers back;
//   - hmel1_97GetMelCallState: 0 (no call);
//   - v_dpw_SleepBitField: the sleep-veto field;
//   - bai_Trace: trace output; keeps the last line.
#pragma once

#include "rtkgener.h"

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
extern u8 v_l1a_Mode;
extern u32 v_dsp_CAFC_value;
extern u32 v_dpw_SleepBitField;

void DSP9_2MutingAudio(u8 vp_mute_condition, u8 vp_direction);
void DSP9_4CtrlChangeEqualizer(u16 vp_value);
void DSP9_7CtrlChangeDSPAudioTimeslot(u8 vp_slot);
void DSP9_8CtrlSetAudioFeatures(u8 vp_mode, u8 vp_level);
void DSP9_9CtrlChangeDSPAudioClockMode(u8 vp_mode);
void DSP9_11ToggleAuriSelVoiceClarity(u8 vp_on);
u32 l1s7_1GetFramenum();
u8 hmel1_97GetMelCallState();

struct t_bai_DspCall {
  u8 v_Function;  // 2, 4, 7, 8, 9 or 11 of the DSP9_ names
  u16 v_Arg1;
  u16 v_Arg2;
};
enum : u32 { BAI_DSP_CALLS = 64 };
extern t_bai_DspCall a_bai_DspCalls[BAI_DSP_CALLS];  // the last 64, by count modulo 64
extern u32 v_bai_DspCallCount;

void bai_Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* bai_LastTrace();

void l1s_AudioFrameWork();
void l1s_AudioResults();

// Layer 1's DSP initialisation resets the buffers and the converter state.
void l1s_AudioReset();
