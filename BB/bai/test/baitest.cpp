#include "baitest.h"

#include <cstdarg>
#include <cstdio>

#include "bai.h"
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

// DSP host port: status, word from the DSP, word to the DSP.
enum : u32 { PORT_STATUS = 0xFFFF8303, PORT_READ = 0xFFFF8306, PORT_WRITE = 0xFFFF830A };
enum : u8 { PORT_WAITING = 0x02 };
enum : u16 { MSG_BUFFER = 6, TYPE_READBACK = 0x82 };

// The buffer message that hands a list of half-words to the DSP.
void HandOver(const u16* pp_List, u32 vp_HalfWords, u16 vp_Kind) {
  const u32 vl_Address = rtk_PtrToU32(pp_List);
  const u16 al_Msg[] = {5, MSG_BUFFER, static_cast<u16>(vp_HalfWords << 3 | vp_Kind), static_cast<u16>(vl_Address >> 16),
                        static_cast<u16>(vl_Address)};
  for (u16 w : al_Msg) hostbus_Write16(PORT_WRITE, w);
}

// The next SCI read-back message waiting at the port: its identifier and
// the value read; other messages are read and dropped.
bool TakeReadBack(u16* pp_Tag, u16* pp_Value) {
  while (hostbus_Read8(PORT_STATUS) & PORT_WAITING) {
    const u16 vl_Head = hostbus_Read16(PORT_READ);
    const u16 vl_Id = hostbus_Read16(PORT_READ);
    if (vl_Head >> 8 == TYPE_READBACK) {
      const u16 a = hostbus_Read16(PORT_READ);
      const u16 b = hostbus_Read16(PORT_READ);
      *pp_Tag = vl_Id;
      *pp_Value = static_cast<u16>((a & 0xFF) << 8 | b >> 8);
      return true;
    }
    for (u32 i = 2; i < (vl_Head & 0xFFu); ++i) hostbus_Read16(PORT_READ);
  }
  return false;
}

void RecordDspCall(u8 vp_Function, u16 vp_Arg1, u16 vp_Arg2) {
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

void tra1_3trace(u8, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_TraceLine, sizeof g_TraceLine, fmt, ap);
  va_end(ap);
}
const char* bai_LastTrace() { return g_TraceLine; }

void l1s_AudioResults() {
  u16 vl_Tag, vl_Value;
  while (TakeReadBack(&vl_Tag, &vl_Value)) {
    const u32 vl_Status = mc_rtk_save_disable_int();
    if (vl_Tag == BAI_OFF_TAG) {
      v_dpw_SleepBitField &= ~BAI_SLEEP_AUDIO_OFF;
      if (v_dsp_Forbid_All_ADC > 0) --v_dsp_Forbid_All_ADC;
      mc_rtk_restore_int(vl_Status);
      hau4_6SendHwlReadyInd();
    } else if (vl_Tag >= 1 && vl_Tag < BAI_OFF_TAG) {
      const u8 vl_Channel = static_cast<u8>(vl_Tag - 1);
      v_bai_ADCState &= ~(1u << vl_Channel | 1u << (5 + vl_Channel));
      v_bai_ADCasked_idle = false;
      if ((v_bai_ADCState & ~(1u << 4 | 1u << 9)) == 0) v_dpw_SleepBitField &= ~BAI_SLEEP_ADC;
      mc_rtk_restore_int(vl_Status);
      p_BAI_ADC_RESULT(vl_Value, vl_Channel);
    } else {
      mc_rtk_restore_int(vl_Status);
    }
  }
}

void l1s_AudioFrameWork() {
  l1s_AudioResults();
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (v_bai_AudioClosingRequest > 0 && --v_bai_AudioClosingRequest == 0) {
    BAI1_2CtrlSetAudioOFFBis(v_bai_save_AudioRequested);
  }
  if (v_bai_nb_wait_frame > 0) {
    --v_bai_nb_wait_frame;
  } else if (v_bai_nb_sci_later > 0) {
    u32 vl_Words[BAI_LATER_HALFWORDS / 2];
    const u32 vl_Count = v_bai_nb_sci_later / 2u;
    for (u32 i = 0; i < vl_Count; ++i) {
      vl_Words[i] = static_cast<u32>(a_bai_later_tab[2 * i]) << 16 | a_bai_later_tab[2 * i + 1];
    }
    bai_WriteBlock(vl_Words, vl_Count, v_dsp_JobId);
    v_bai_nb_sci_later = 0;
  }
  const bool vl_ModeAllows = v_l1a_Mode == 0 || v_l1a_Mode == 1 || v_l1a_Mode == 2 || v_l1a_Mode == 5;
  u8 vl_Channel;
  if (vl_ModeAllows && !v_bai_ADCasked_idle && v_dsp_Forbid_All_ADC == 0 && v_dsp_waitframe == 0 &&
      bai_AdcQueuePop(&vl_Channel)) {
    bai_SendAdcRead(vl_Channel);
  }
  ++s_l1s_Gl.fn;
  HandOver(a_dsp_SciBuffer, static_cast<u32>(p_dsp_SciBuffPtr - a_dsp_SciBuffer), 1);
  HandOver(a_dsp_TxBuffer, static_cast<u32>(p_dsp_TxBuffPtr - a_dsp_TxBuffer), 0);
  p_dsp_SciBuffPtr = a_dsp_SciBuffer;
  p_dsp_TxBuffPtr = a_dsp_TxBuffer;
  mc_rtk_restore_int(vl_Status);
}

void l1s_AudioReset() {
  p_dsp_SciBuffPtr = a_dsp_SciBuffer;
  p_dsp_TxBuffPtr = a_dsp_TxBuffer;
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
