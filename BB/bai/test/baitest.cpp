/*
 * Steps the DSP interface through frames for the audio tests and records what it is asked to do.
 * The DSP9_ entries here, except the empty DSP9_5, log their number and arguments in a ring
 * instead of acting, and the trace entry keeps its latest formatted line. l1s_AudioReset belongs
 * before a test's first frame, since it installs the consumers and clears the converter state and
 * call count.
 */
#include "baitest.h"

#include <cstdarg>
#include <cstdio>

#include "bai.h"
#include "din2ctl.h"
#include "dpw.h"
#include "dsp.h"
#include "hau.h"
#include "hostreg.h"
#include "l1s.h"
#include "l1aprim.h"
#include "rtkcore.h"

t_bai_DspCall a_bai_DspCalls[BAI_DSP_CALLS];
u32 v_bai_DspCallCount;

namespace {

char g_TraceLine[96];

void NoResultHandler() {}

void RecordDspCall(u8 vp_Function, u16 vp_Arg1, u16 vp_Arg2) {
  // The count runs on past the ring size, so call 64 lands in slot 0 and a reader has to cap its
  // scan at BAI_DSP_CALLS.
  a_bai_DspCalls[v_bai_DspCallCount % BAI_DSP_CALLS] = {vp_Function, vp_Arg1, vp_Arg2};
  ++v_bai_DspCallCount;
}

}  // namespace

void DSP9_2MutingAudio(u8 c, u8 d) { RecordDspCall(2, c, d); }
void DSP9_4CtrlChangeEqualizer(u16 v) { RecordDspCall(4, v, 0); }
void DSP9_7CtrlChangeDSPAudioTimeslot(u8 s) { RecordDspCall(7, s, 0); }
void DSP9_8CtrlSetAudioFeatures(u8 m, u8 l) { RecordDspCall(8, m, l); }
void DSP9_9CtrlChangeDSPAudioClockMode(u8 m) { RecordDspCall(9, m, 0); }
void DSP9_11ToggleAuriSelVoiceClarity(u8 on) { RecordDspCall(11, on, 0); }
// The transfer's feature activation is the DSP interface's own business.
void DSP9_5CtrlActivateAudioFeatures() {}

void tra1_3trace(u8, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_TraceLine, sizeof g_TraceLine, fmt, ap);
  va_end(ap);
}
const char* bai_LastTrace() { return g_TraceLine; }

void l1s_AudioResults() { DSP0_4ResultTreatment(); }

void l1s_AudioFrameWork() {
  // Answers are treated first, so a converter read they release can leave in this same frame's
  // transfer.
  DSP0_4ResultTreatment();
  DSP0_3Send();
  ++s_l1s_Gl.fn;
}

void l1s_AudioReset() {
  s_dsp_Consumers = {};
  s_dsp_Consumers.p_HwlReadyInd = hau4_6SendHwlReadyInd;
  s_dsp_Consumers.p_AudioOffBis = BAI1_2CtrlSetAudioOFFBis;
  s_dsp_Consumers.p_InitCodecRegisters = BAI0_0InitCodecRegisters;
  s_dsp_Consumers.p_ResetAFC = BAI3_2ResetAFC;
  din2_9ResetDspResultIntTo(NoResultHandler);
  dsp_StartState();
  v_bai_ADCState = 0;
  v_bai_ADC_fifo2send = 0;
  v_bai_ADC_nb2send = 0;
  v_bai_ADCasked_idle = false;
  v_bai_ADC_In_Burst_Asked = false;
  v_dsp_Forbid_All_ADC = 0;
  v_bai_DspCallCount = 0;
  s_l1s_Gl.fn = 0;
  g_TraceLine[0] = 0;
}
