// The DSP interface until it is built: its buffers, trace RAM and flags as
// plain variables; the calls do nothing.
#include "dsp.h"

u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
u16* p_TRA_BuffPtr = v_dsp_PhysicalTrace;
const u16 v_dsp_fwm_version = 81;
t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;
u8 RachFlagCount;

u16 a_dsp_SciBuffer[DSP_SCI_HALFWORDS];
u16 a_dsp_TxBuffer[DSP_TX_HALFWORDS];
u16* p_dsp_SciBuffPtr = a_dsp_SciBuffer;
u16* p_dsp_TxBuffPtr = a_dsp_TxBuffer;
u16 v_dsp_JobId;
u8 v_dsp_DAI;
u16 v_dsp_AudioFeature_control;
const u16* p_dsp_tab_compression;
u8 v_dsp_update_compression;
u8 v_dsp_stop_compression;
u8 v_dsp_Forbid_All_ADC;
u8 v_dsp_waitframe;
u32 v_dsp_CAFC_value;
t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];

void DSP0_3Send() {}
void DSP0_4ResultTreatment() {}
void DSP7_0InitAll(u32) {}
void DSP7_11DumpFirmwareToRam() {}

void DSP9_2MutingAudio(u8, u8) {}
void DSP9_4CtrlChangeEqualizer(u16) {}
void DSP9_7CtrlChangeDSPAudioTimeslot(u8) {}
void DSP9_8CtrlSetAudioFeatures(u8, u8) {}
void DSP9_9CtrlChangeDSPAudioClockMode(u8) {}
void DSP9_11ToggleAuriSelVoiceClarity(u8) {}
