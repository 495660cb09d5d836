// Command and serial-control buffers, result slots, the host-port
// handshakes and the HWL trace.
#include <initializer_list>

#include "din3gd.h"
#include "dsp.h"
#include "hostreg.h"

u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
u16* p_TRA_BuffPtr = v_dsp_PhysicalTrace;
u16 v_dsp_TraceUncommitted;
const u16 v_dsp_fwm_version = 81;
t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;
t_dsp_Time* p_TRA_CtxTimePtr;
s8 v_dsp_CtxMod51;
u16 v_dsp_CtxDiv51;
u16 v_dsp_CtxMod42432;
u8 RachFlagCount;

u16 a_dsp_SciBuffer[DSP_SCI_HALFWORDS];
u16 a_dsp_TxBuffer[DSP_TX_HALFWORDS];
u16* p_dsp_SciBuffPtr = a_dsp_SciBuffer;
u16* p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
u16 v_dsp_JobId;
u16 v_dsp_CtrlxCounter;
u8 v_dsp_DownBuffer;
u8 v_dsp_NewRampSent;
u16 v_dsp_NextPdtchExecTime;
u8 v_dsp_DAI;
u16 v_dsp_AudioFeature_control;
const u16* p_dsp_tab_compression;
u8 v_dsp_update_compression;
u8 v_dsp_stop_compression;
u8 v_dsp_Forbid_All_ADC;
u8 v_dsp_waitframe;
u32 v_dsp_CAFC_value;

t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];
u16* a_dsp_PtrJobResult[DSP_NB_QUEUES] = {
    a_Dsp_JobResult[0].words, a_Dsp_JobResult[1].words, a_Dsp_JobResult[2].words, a_Dsp_JobResult[3].words,
    a_Dsp_JobResult[4].words, a_Dsp_JobResult[5].words, a_Dsp_JobResult[6].words, a_Dsp_JobResult[7].words,
    a_Dsp_JobResult[8].words, a_Dsp_JobResult[9].words};
u16 a_Dsp_ProcId[DSP_NB_QUEUES];
u8 v_dsp_QueueId;
u16 v_dsp_MsgId;
u8 v_dsp_MsgLen;

namespace {

u8 Status() { return hostbus_Read8(DSP_PORT_STATUS); }

bool WaitFor(u8 vp_Bit, u32 vp_Polls) {
  for (u32 i = 0; i < vp_Polls; ++i)
    if (Status() & vp_Bit) return true;
  return false;
}

// The uncommitted words move one place up behind their 0xBD header.
void CloseTimedOut() {
  const u32 k = v_dsp_TraceUncommitted;
  u16* p = p_TRA_BuffPtr;
  const u32 vl_Room = static_cast<u32>(v_dsp_PhysicalTrace + DSP_HWL_WORDS - p);
  if (vl_Room == 0) return;
  for (u32 i = (k + 1 < vl_Room ? k : vl_Room - 1); i > 0; --i) p[i] = p[i - 1];
  p[0] = static_cast<u16>(DSP_HWL_TIMEOUT | ((k + 1) & 0xFF));
  v_dsp_TraceUncommitted = static_cast<u16>(k + 1 < vl_Room ? k + 1 : vl_Room);
  dsp0_CommitTrace();
}

}  // namespace

void dsp0_TraceWord(u16 vp_Word) {
  u16* p = p_TRA_BuffPtr + v_dsp_TraceUncommitted;
  if (p >= v_dsp_PhysicalTrace + DSP_HWL_WORDS) return;
  *p = vp_Word;
  ++v_dsp_TraceUncommitted;
}

void dsp0_CommitTrace() {
  p_TRA_BuffPtr += v_dsp_TraceUncommitted;
  v_dsp_TraceUncommitted = 0;
}

bool dsp0_CheckTraceWrap() {
  if (p_TRA_BuffPtr < v_dsp_PhysicalTrace + DSP_HWL_WRAP) return false;
  if (p_TRA_BuffPtr < v_dsp_PhysicalTrace + DSP_HWL_WORDS) *p_TRA_BuffPtr = DSP_HWL_WRAP_MARK;
  p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  v_dsp_TraceUncommitted = 0;
  return true;
}

u16 dsp0_ReadWord(u32 vp_Code) {
  while (!WaitFor(DSP_PORT_WAITING, DSP_READ_POLLS)) {
    CloseTimedOut();
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | 0xF6);
  }
  const u16 vl_Word = hostbus_Read16(DSP_PORT_READ);
  dsp0_TraceWord(vl_Word);
  return vl_Word;
}

void dsp0_WriteWord(u16 vp_Word, u32 vp_Code) {
  while (!WaitFor(DSP_PORT_TAKES, DSP_WRITE_POLLS)) {
    dsp0_TraceWord(Status());
    u32 vl_Drained = 0;
    while (vl_Drained < DSP_DRAIN_WORDS && (Status() & DSP_PORT_WAITING)) {
      dsp0_ReadWord(vp_Code);
      dsp0_TraceWord(Status());
      ++vl_Drained;
    }
    dsp0_TraceWord(static_cast<u16>(DSP_DRAIN_WORDS - vl_Drained));
    dsp0_CommitTrace();
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | 0x30);
  }
  dsp0_TraceWord(vp_Word);
  hostbus_Write16(DSP_PORT_WRITE, vp_Word);
}

u16 dsp0_NewJobWord(u8 vp_Low) {
  v_dsp_CtrlxCounter = static_cast<u16>(v_dsp_CtrlxCounter + 0x100);
  v_dsp_JobId = static_cast<u16>((v_dsp_CtrlxCounter & 0xFF00) | vp_Low);
  return v_dsp_JobId;
}

void DSP0_1CtxTime(t_dsp_Time* pp_time) {
  p_TRA_CtxTimePtr = pp_time;
  p_dsp_CtxTimeTraceAppliPtr = pp_time;
  v_dsp_CtxMod51 = pp_time->Mod51;
  v_dsp_CtxDiv51 = pp_time->Div51;
  v_dsp_CtxMod42432 = pp_time->fn_mod42432;
}

void DSP0_5MakeReset() {
  dsp0_NewJobWord(0xA7);
  for (u16 w : {u16{4}, u16{3}, u16{0x059B}, u16{0x00CD}}) dsp0_WriteWord(w, DSP_CODE_RESET);
  dsp0_CommitTrace();
}
