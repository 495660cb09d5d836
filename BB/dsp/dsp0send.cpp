// End-of-frame transfer: closes the frame's lists, adds the ADC read, the
// deferred audio words and the packet-frame control jobs, records the frame
// in the HWL trace, hands both lists to the DSP and switches halves.
#include "din3gd.h"
#include "dpwdata.h"
#include "dsp.h"
#include "dsprf.h"
#include "hostreg.h"
#include "dspcal.h"
#include "l1aprim.h"
#include "rtkcore.h"

// Closes one frame of DSP work. DSP0_3Send appends the last jobs to the transmit and SCI lists
// that other code filled through p_dsp_TxBuffPtr and p_dsp_SciBuffPtr, terminates the transmit
// list, checks both sizes, copies them to the trace and passes their addresses to the DSP. It then
// points both lists at the other buffer half and steps the frame counters. Additions must come
// before the end-of-list word, and v_dsp_NewRampSent must last until the list start has been
// worked out.
u8 v_dsp_RFinit_frames;
u8 v_dsp_NewGprsFrame;
t_dsp_PdchDesc v_dsp_PdchDes;
u8 v_dsp_PdtchExecTimer;
u8 v_dsp_CondRach;
u8 v_dsp_Rachwaitframe;
s8 v_dsp_LlcTiming;
u16 v_dsp_LlcSemProduce;
u8 v_dsp_SearchFch;
u8 v_dsp_download;
u8 v_dsp_Download_Type;
u8 v_dsp_download_param_lenght;
u16 a_dsp_download_parameters[8];
u32 v_dsp_DSPFeaturesConfig;
u8 v_dsp_USF_Mand_RxAlloc;

namespace {

enum : u16 { END_OF_LIST = 0x2101, TR_CONTEXT = 0x990D, TR_TIME = 0xA602, TR_DOWNLOAD = 0xA800 };
enum : u16 { MSG_BUFFER = 6, MSG_SERIAL = 4 };
enum : u32 { GD_TX_OVER = 0x19000301, GD_SCI_OVER = 0x19000302, GD_LLC = 0x19000309 };
enum : u32 { ADC_READ = 0x0CA00009, ADC_TRAILER = 0x0EA00009 };

void Stamp() {
  dsp0_TraceWord(TR_TIME);
  dsp0_TraceWord(hostbus_Read16(DSP_TIMEBASE));
}

void CopyToTrace(const u16* p, u32 n) {
  for (u32 i = 0; i < n; ++i) dsp0_TraceWord(p[i]);
}

void Send(std::initializer_list<u16> pp_Words) {
  for (u16 w : pp_Words) dsp0_WriteWord(w, DSP_CODE_SEND);
}

// Passes the address and length of a list, not its words. The length sits above three kind bits:
// 10 words of kind 1 give 81. The leading 5 counts the five words of the message itself.
void HandOver(const u16* p, u32 n, u16 vp_Kind) {
  const u32 a = rtk_PtrToU32(p);
  Send({5, MSG_BUFFER, static_cast<u16>(n << 3 | vp_Kind), static_cast<u16>(a >> 16), static_cast<u16>(a)});
}

bool AdcModeAllows() { return v_l1a_Mode == 0 || v_l1a_Mode == 1 || v_l1a_Mode == 2 || v_l1a_Mode == 5; }

void AdcRead() {
  if (!AdcModeAllows() || v_dsp_waitframe || v_bai_ADCasked_idle || !v_bai_ADC_nb2send || v_dsp_Forbid_All_ADC)
    return;
  u16* w = dsp_SciAppend(8);
  // Without room the function leaves before the FIFO is touched, so the reading stays queued for a
  // later frame.
  if (!w) return;
  // Codes wait three bits each, oldest lowest. Code 2 is sent as identifier 3, and ReadBack
  // subtracts the one again.
  const u8 c = v_bai_ADC_fifo2send & 7;
  v_bai_ADC_fifo2send = (v_bai_ADC_fifo2send >> 3) & 0x3FFFF;
  --v_bai_ADC_nb2send;
  *w++ = 0x0208;
  *w++ = static_cast<u16>(c + 1);
  *w++ = 6;
  *w++ = 0x8002;
  w = dsp_PutSerial(w, ADC_READ | static_cast<u32>(c + 6) << 12);
  dsp_PutSerial(w, ADC_TRAILER);
}

void DeferredAudioWords() {
  u8 n = v_bai_nb_sci_later;
  if (n == 0 || v_dsp_SearchFch) return;
  // After a batch this counter is 2, so two frames pass before further deferred words may go out.
  if (v_bai_nb_wait_frame) {
    --v_bai_nb_wait_frame;
    return;
  }
  if (n > BAI_LATER_HALFWORDS) n = BAI_LATER_HALFWORDS;
  // Four header words precede the data. Six deferred halfwords make a ten-word job, 0x020A, with 9
  // and 3 as its third and fourth words.
  u16* w = dsp_SciAppend(4u + n);
  if (w) {
    *w++ = static_cast<u16>(0x0200 | (n + 4));
    *w++ = v_dsp_JobId;
    *w++ = static_cast<u16>((n / 2) * 3);
    *w++ = static_cast<u16>(n / 2);
    for (u8 i = 0; i < n; ++i) *w++ = a_bai_later_tab[i];
  }
  v_bai_nb_sci_later = 0;
  for (u16& v : a_bai_later_tab) v = 0;
  v_bai_nb_wait_frame = 2;
}

// The packet-frame control jobs in the ramp slot; their word count.
u32 PacketFrameJobs(u16* pp_Base) {
  const u8 g = v_dsp_NewGprsFrame;
  if (g == 0) return 0;
  --v_dsp_NewGprsFrame;
  // DSP13_1CtrlUpdateTSAllocation sets the counter to 4 and queues its own ramp and control jobs
  // in that frame. The copies here therefore go out in the next three frames, at counts 3, 2 and
  // 1.
  if (g == 4 || v_dsp_PdchDes.Mode == 0 || v_dsp_CondRach == 2) return 0;
  const u16 jw = dsp0_NewJobWord(0x07);
  const u32 a = rtk_PtrToU32(v_dsp_CurrentPowerArray ? a_pa_PowerRamp_Control : a_pa_PowerRamp_Control2);
  const u16 al_Jobs[] = {0x3106, jw, 0x8004, static_cast<u16>(a >> 16), static_cast<u16>(a), 0x0200,
                         0x3104, jw, 0x8008, 0xF8BA};
  for (u32 i = 0; i < 10; ++i) pp_Base[i] = al_Jobs[i];
  // The two jobs take 6 and 4 words. The first is counted in v_dsp_NewRampSent and the second in
  // the return value; DSP0_3Send moves the list start back by both.
  v_dsp_NewRampSent = 6;
  return 4;
}

void AfterDeepSleep() {
  if (v_dpw_StopSleepExit != 1) return;
  dsp0_NewJobWord(0xA7);
  Stamp();
  const t_hee_RadioView E;
  const u32 c05 = E.Trx16(HEE_T_CONFIG05H);
  const u32 al_Words[] = {0x04604004u, 0x04604003u | static_cast<u32>(E.Trx8(HEE_T_DCXO_CDAC)) << 6,
                          0x04600005u | (c05 & 0x7F) << 7 | (c05 & 0x1F80) << 8,
                          0x04620008u | static_cast<u32>(E.Trx8(HEE_T_CONFIG08H) & 0xF) << 11};
  for (u32 w : al_Words) Send({4, MSG_SERIAL, static_cast<u16>(w >> 16), static_cast<u16>(w)});
  Stamp();
  v_dpw_StopSleepExit = 0;
}

void Countdowns() {
  if (v_dsp_waitframe) --v_dsp_waitframe;
  // A set v_dsp_CondRach lasts four calls: the first loads 3, the next two count to 1, and the
  // fourth reaches 0 and clears it.
  if (v_dsp_CondRach) {
    if (v_dsp_Rachwaitframe == 0)
      v_dsp_Rachwaitframe = 3;
    else if (--v_dsp_Rachwaitframe == 0)
      v_dsp_CondRach = 0;
  }
  v_dsp_NewRampSent = 0;
  // The LLC request starts this at 20, so a missing answer is reported on the nineteenth frame.
  // The test for 1 makes the report happen once per request.
  if (v_dsp_LlcTiming && --v_dsp_LlcTiming == 1) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_LLC);
  if (v_dsp_LlcSemProduce && --v_dsp_LlcSemProduce == 1) {
    u16 vl_Word = 0x0019;
    if (s_dsp_Consumers.p_TraceApplOutput) s_dsp_Consumers.p_TraceApplOutput(2, 0, 0x67, nullptr, 2, &vl_Word);
    // Releases a request held back in DSP13_10CtrlLLCFrameRequest while a call was pending.
    RtkSemProduce(DSP_SEM_LLC_HELD);
    v_dsp_LlcSemProduce = 0;
  }
}

}  // namespace

void dsp_ContextRecord() {
  // Eight ramp bytes are packed into four words, highest pair first, with the lower index in the
  // low byte.
  const u8* r = a_pa_OldRamp;
  const u16 al_Record[] = {TR_CONTEXT,
                           static_cast<u16>(static_cast<s16>(v_dsp_CtxMod51)),
                           v_dsp_CtxDiv51,
                           static_cast<u16>(r[6] | r[7] << 8),
                           static_cast<u16>(r[4] | r[5] << 8),
                           static_cast<u16>(r[2] | r[3] << 8),
                           static_cast<u16>(r[0] | r[1] << 8),
                           static_cast<u16>((v_dsp_TxAlloc & 0xFF) | v_dsp_USF_Mand_RxAlloc << 8),
                           v_dsp_AudioFeature_control,
                           static_cast<u16>(v_dpw_SleepBitField >> 16),
                           static_cast<u16>(v_dpw_SleepBitField),
                           static_cast<u16>(v_dsp_DSPFeaturesConfig >> 16),
                           static_cast<u16>(v_dsp_DSPFeaturesConfig)};
  CopyToTrace(al_Record, 13);
}

void DSP0_3Send() {
  const u8 h = v_dsp_DownBuffer & 1;
  u16* const pl_Base = a_dsp_TxBuffer + DSP_TX_HALF * h;
  u16* const pl_SciBase = a_dsp_SciBuffer + DSP_SCI_HALF * h;
  // The old count is passed and then reduced, so a start value of 2 gives calls with 2 and 1.
  if (v_dsp_RFinit_frames) RF0_0InitRfRegisters(v_dsp_RFinit_frames--);
  if (v_dsp_PdtchExecTimer && --v_dsp_PdtchExecTimer == 0) v_dsp_NextPdtchExecTime = 0xFFFF;
  AdcRead();
  if (v_bai_AudioClosingRequest && --v_bai_AudioClosingRequest == 0 && s_dsp_Consumers.p_AudioOffBis)
    s_dsp_Consumers.p_AudioOffBis(v_bai_save_AudioRequested);
  DSP9_5CtrlActivateAudioFeatures();
  DeferredAudioWords();
  // The end-of-list word, kept inside the buffer whatever wrote before it.
  if (p_dsp_TxBuffPtr < a_dsp_TxBuffer + DSP_TX_HALFWORDS) *p_dsp_TxBuffPtr = END_OF_LIST;
  // Advances even when the word did not fit, so the size check below sees the overrun.
  ++p_dsp_TxBuffPtr;
  const u32 r = PacketFrameJobs(pl_Base);
  if (p_TRA_CtxTimePtr) {
    v_dsp_CtxMod51 = p_TRA_CtxTimePtr->Mod51;
    v_dsp_CtxDiv51 = p_TRA_CtxTimePtr->Div51;
  } else {
    v_dsp_CtxMod51 = 0;
    v_dsp_CtxDiv51 = 0;
  }
  dsp0_CommitTrace();
  // The wrap result can be ignored because a context record follows in every frame anyway.
  dsp0_CheckTraceWrap();
  dsp_ContextRecord();
  if (v_dsp_download) {
    const u8 k = v_dsp_download_param_lenght > 8 ? 8 : v_dsp_download_param_lenght;
    // The low byte counts the whole record: three parameters give 0xA805.
    dsp0_TraceWord(static_cast<u16>(TR_DOWNLOAD | (k + 2)));
    dsp0_TraceWord(v_dsp_Download_Type);
    CopyToTrace(a_dsp_download_parameters, k);
    v_dsp_download = 0;
  }
  // Jobs placed in the ramp slot lie just before the normal list. With 6 and 4 words the list
  // starts ten words earlier; with none it starts right behind the slot.
  u16* const pl_Start = pl_Base + DSP_RAMP_SLOT - v_dsp_NewRampSent - r;
  const s32 vl_Tx = static_cast<s32>(p_dsp_TxBuffPtr - pl_Start);
  const s32 vl_Sci = static_cast<s32>(p_dsp_SciBuffPtr - pl_SciBase);
  bool vl_Over = false;
  if (p_dsp_TxBuffPtr > pl_Base + DSP_TX_HALF || vl_Tx < 0) {
    const u16* pl_End = a_dsp_TxBuffer + DSP_TX_HALFWORDS;
    // The trace copy stops at the physical end of the buffer, though the pointer may have run past
    // it.
    CopyToTrace(pl_Start, static_cast<u32>((p_dsp_TxBuffPtr < pl_End ? p_dsp_TxBuffPtr : pl_End) - pl_Start));
    Stamp();
    dsp0_CommitTrace();
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TX_OVER);
    vl_Over = true;
  }
  if (vl_Sci > static_cast<s32>(DSP_SCI_HALF) || vl_Sci < 0) {
    const u16* pl_End = a_dsp_SciBuffer + DSP_SCI_HALFWORDS;
    CopyToTrace(pl_SciBase, static_cast<u32>((p_dsp_SciBuffPtr < pl_End ? p_dsp_SciBuffPtr : pl_End) - pl_SciBase));
    dsp0_CommitTrace();
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SCI_OVER);
    vl_Over = true;
  }
  // An overrun in either list withholds both. Otherwise the radio words after deep sleep go first,
  // then the SCI list, then the transmit list.
  if (!vl_Over) {
    AfterDeepSleep();
    if (vl_Sci > 0) {
      CopyToTrace(pl_SciBase, static_cast<u32>(vl_Sci));
      HandOver(pl_SciBase, static_cast<u32>(vl_Sci), 1);
    }
    CopyToTrace(pl_Start, static_cast<u32>(vl_Tx));
    Stamp();
    HandOver(pl_Start, static_cast<u32>(vl_Tx), 0);
  }
  // The halves switch even after an overrun, so the next frame starts with fresh pointers. The
  // transmit pointer leaves the ramp slot free in front.
  if (h == 1) {
    p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
    p_dsp_SciBuffPtr = a_dsp_SciBuffer;
    v_dsp_DownBuffer = 0;
  } else {
    p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_TX_HALF + DSP_RAMP_SLOT;
    p_dsp_SciBuffPtr = a_dsp_SciBuffer + DSP_SCI_HALF;
    v_dsp_DownBuffer = 1;
  }
  dsp0_CommitTrace();
  v_bai_ADCasked_idle = false;
  Countdowns();
}
