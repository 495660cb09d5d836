// Operations of the DSP interface that are not built yet: the end-of-frame
// transfer, the result treatment, boot and download, and the audio
// commands. DSP7_0InitAll sets only the buffers' start state so far.
#include "dsp.h"

void DSP0_3Send() {}
void DSP0_4ResultTreatment() {}
void DSP7_0InitAll(u32) {
  p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
  p_dsp_SciBuffPtr = a_dsp_SciBuffer;
  v_dsp_DownBuffer = 0;
  for (u8 q = 0; q < DSP_NB_QUEUES; ++q) a_dsp_PtrJobResult[q] = a_Dsp_JobResult[q].words;
  for (u32 i = 0; i < DSP_HWL_WORDS; ++i) v_dsp_PhysicalTrace[i] = 0xA5A5;
  p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  v_dsp_TraceUncommitted = 0;
}
void DSP7_11DumpFirmwareToRam() {}

void DSP9_2MutingAudio(u8, u8) {}
void DSP9_4CtrlChangeEqualizer(u16) {}
void DSP9_7CtrlChangeDSPAudioTimeslot(u8) {}
void DSP9_8CtrlSetAudioFeatures(u8, u8) {}
void DSP9_9CtrlChangeDSPAudioClockMode(u8) {}
void DSP9_11ToggleAuriSelVoiceClarity(u8) {}
