// Command and serial-control buffers, result slots, the host-port
// handshakes and the HWL trace.
#include <initializer_list>

#include "din3gd.h"
#include "dsp.h"
#include "dspcal.h"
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
// Each write position starts at word 0 of its own slot, and dsp_StartState rewinds it there.
u16* a_dsp_PtrJobResult[DSP_NB_QUEUES] = {
    a_Dsp_JobResult[0].words, a_Dsp_JobResult[1].words, a_Dsp_JobResult[2].words, a_Dsp_JobResult[3].words,
    a_Dsp_JobResult[4].words, a_Dsp_JobResult[5].words, a_Dsp_JobResult[6].words, a_Dsp_JobResult[7].words,
    a_Dsp_JobResult[8].words, a_Dsp_JobResult[9].words};
u16 a_Dsp_ProcId[DSP_NB_QUEUES];
u8 v_dsp_QueueId;
u16 v_dsp_MsgId;
u8 v_dsp_MsgLen;

t_dsp_Consumers s_dsp_Consumers;

namespace {
// Keeps p_BAI_ADC_RESULT callable until a handler is installed.
void NullAdcResult(u16, u8) {}
u8 a_NoRadio[HEE_RADIO_BYTES];
const u8 a_NoRadioDefault[HEE_RADIO_DEFAULT_BYTES] = {};
const u8 a_NoPattern[HEE_PATTERN_BYTES] = {};
const u32 a_NoStatus[2] = {};
u8 NoEqualizer() { return 0xFF; }  // the flat equaliser
u8* NoBlock(u16) { return nullptr; }
}  // namespace

// These defaults can be read or called before anything else is installed; only NoBlock hands back
// a null pointer.
t_dsp_Store s_dsp_Store = {a_NoRadio, a_NoRadioDefault, a_NoPattern, a_NoStatus, NoEqualizer, NoBlock};

u32 v_bai_ADCState;
u32 v_bai_ADC_fifo2send;
u8 v_bai_ADC_nb2send;
u32 v_bai_ADC_fifo2read;
u8 v_bai_ADC_nb2read;
u8 v_bai_SciCode;
bool v_bai_ADCasked_idle;
bool v_bai_ADC_In_Burst_Asked;
t_bai_AdcResult p_BAI_ADC_RESULT = NullAdcResult;
u16 a_bai_later_tab[BAI_LATER_HALFWORDS];
u8 v_bai_nb_sci_later;
u8 v_bai_nb_wait_frame;
u8 v_bai_AudioClosingRequest;
u8 v_bai_save_AudioRequested;
t_bai_Drop_ADC s_bai_Drop_ADC_Current;
u8 v_bai_AudioMode = 10;
u8 v_bai_level;

namespace {

u8 Status() { return hostbus_Read8(DSP_PORT_STATUS); }

// The limit counts status reads, not time.
bool WaitFor(u8 vp_Bit, u32 vp_Polls) {
  for (u32 i = 0; i < vp_Polls; ++i)
    if (Status() & vp_Bit) return true;
  return false;
}

}  // namespace

// The uncommitted words move one place up behind their 0xBD header.
void dsp0_CloseTrace() {
  const u32 k = v_dsp_TraceUncommitted;
  u16* p = p_TRA_BuffPtr;
  const u32 vl_Room = static_cast<u32>(v_dsp_PhysicalTrace + DSP_HWL_WORDS - p);
  if (vl_Room == 0) return;
  // Copying from the top down moves each word before its place is overwritten. If the header
  // leaves too little room, the last word is lost: with room 4 and k 4, words 0 to 2 move to 1 to
  // 3 and word 3 goes.
  for (u32 i = (k + 1 < vl_Room ? k : vl_Room - 1); i > 0; --i) p[i] = p[i - 1];
  // The low byte counts the header too, so three waiting words give 0xBD04.
  p[0] = static_cast<u16>(DSP_HWL_TIMEOUT | ((k + 1) & 0xFF));
  v_dsp_TraceUncommitted = static_cast<u16>(k + 1 < vl_Room ? k + 1 : vl_Room);
  dsp0_CommitTrace();
}

void dsp0_TraceWord(u16 vp_Word) {
  u16* p = p_TRA_BuffPtr + v_dsp_TraceUncommitted;
  // A dropped word is not counted either, so a later commit cannot carry p_TRA_BuffPtr past the
  // area.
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
  // At word 8192 the pointer is already one past the area, so the marker is left out.
  if (p_TRA_BuffPtr < v_dsp_PhysicalTrace + DSP_HWL_WORDS) *p_TRA_BuffPtr = DSP_HWL_WRAP_MARK;
  p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  // Words not yet committed are forgotten here, so commit those worth keeping before the check.
  v_dsp_TraceUncommitted = 0;
  return true;
}

u16 dsp0_ReadWord(u32 vp_Code) {
  while (!WaitFor(DSP_PORT_WAITING, DSP_READ_POLLS)) {
    dsp0_CloseTrace();
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | 0xF6);
  }
  const u16 vl_Word = hostbus_Read16(DSP_PORT_READ);
  // Recorded but not committed: until the caller commits, a later timeout puts this word under its
  // 0xBD header as well.
  dsp0_TraceWord(vl_Word);
  return vl_Word;
}

void dsp0_WriteWord(u16 vp_Word, u32 vp_Code) {
  while (!WaitFor(DSP_PORT_TAKES, DSP_WRITE_POLLS)) {
    dsp0_TraceWord(Status());
    u32 vl_Drained = 0;
    // Leaves one status word, a pair of word and status for each word drained, then 50 minus the
    // number drained. Three drained words therefore end in 47. dsp0_ReadWord records the drained
    // word itself and is entered only once the waiting bit was seen.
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
  // The sequence sits in the high byte and wraps from 0xFF00 to 0. From 0x0300 with low byte 0xA7,
  // the counter becomes 0x0400 and the job word 0x04A7.
  v_dsp_CtrlxCounter = static_cast<u16>(v_dsp_CtrlxCounter + 0x100);
  v_dsp_JobId = static_cast<u16>((v_dsp_CtrlxCounter & 0xFF00) | vp_Low);
  return v_dsp_JobId;
}

// Both pointers keep the caller's record, so it must outlive them, while the three values are a
// snapshot of this moment. pp_time is read at once and must not be null.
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

// The mask limits the index to 0 or 1; in half 1 commands start at word 235 and serial words at
// word 47.
u16* dsp_TxHalf() { return a_dsp_TxBuffer + DSP_TX_HALF * (v_dsp_DownBuffer & 1); }
u16* dsp_SciHalf() { return a_dsp_SciBuffer + DSP_SCI_HALF * (v_dsp_DownBuffer & 1); }

u16* dsp_TxAppend(u32 vp_Words) {
  // The lower bound catches a pointer still standing in the other half. From word 10, 224 words
  // fit, as 10 + 224 + 1 is 235, and 225 are refused.
  u16* const p = p_dsp_TxBuffPtr;
  // One word stays free for the end-of-list word.
  if (p < dsp_TxHalf() || p + vp_Words + 1 > dsp_TxHalf() + DSP_TX_HALF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DSP_CODE_SEND | 0x01);
    return nullptr;
  }
  // The room is taken before it is filled, so the caller must write all vp_Words or old contents
  // stay in the list.
  p_dsp_TxBuffPtr = p + vp_Words;
  return p;
}

u16* dsp_SciAppend(u32 vp_Words) {
  u16* const p = p_dsp_SciBuffPtr;
  // No word is held back here, so a block may end on the half's last word: at word 40, seven more
  // fit and eight are refused.
  if (p < dsp_SciHalf() || p + vp_Words > dsp_SciHalf() + DSP_SCI_HALF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DSP_CODE_SEND | 0x02);
    return nullptr;
  }
  p_dsp_SciBuffPtr = p + vp_Words;
  return p;
}

void dsp_TxJob(std::initializer_list<u16> pp_Words) {
  // Room for the whole job is claimed first, so it goes in complete or not at all.
  u16* w = dsp_TxAppend(static_cast<u32>(pp_Words.size()));
  if (!w) return;
  for (u16 v : pp_Words) *w++ = v;
}

u16* dsp_PutSerial(u16* pp_At, u32 vp_Word) {
  // 0x0CA203A9 becomes 0x0CA2 followed by 0x03A9.
  pp_At[0] = static_cast<u16>(vp_Word >> 16);
  pp_At[1] = static_cast<u16>(vp_Word);
  return pp_At + 2;
}

void dsp_ResetAfc() {
  if (s_dsp_Consumers.p_ResetAFC) s_dsp_Consumers.p_ResetAFC();
}

void dsp_StartState() {
  p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
  p_dsp_SciBuffPtr = a_dsp_SciBuffer;
  // Has to agree with the two pointers above, or the next append would fail its bounds check.
  v_dsp_DownBuffer = 0;
  // Only the write positions go back; the slots keep their old results.
  for (u8 q = 0; q < DSP_NB_QUEUES; ++q) a_dsp_PtrJobResult[q] = a_Dsp_JobResult[q].words;
  for (u32 i = 0; i < DSP_HWL_WORDS; ++i) v_dsp_PhysicalTrace[i] = 0xA5A5;
  p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  v_dsp_TraceUncommitted = 0;
  v_dsp_NewGprsFrame = 0;
  v_dsp_PdchDes.Mode = 0;
}
