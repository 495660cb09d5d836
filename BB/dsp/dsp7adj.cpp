// Radio adjustment: transmit power and its ramps with the top-level
// reduction, timing and frequency corrections, the DC-offset measurement,
// the cipher setting, the speech channel's control words and the radio FIFO.
#include "din3gd.h"
#include "dpwdata.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "rtkcore.h"

// Sends radio settings to the DSP, either as queued jobs or as directly written words, and keeps
// the power state that the next call needs. DSP7_2CtrlSetTxPower is the centre: it records the
// requested level and slot pairs, builds one ramp or a packet set, then moves the new ramps into
// the old ones. DSP7_15TxPowerCompensation replays that recorded request with a reduction in
// force. The cipher and speech functions merge new values into shared control state and send the
// resulting words.
u8 v_dsp_CtrlSetPwrInd[8];
t_dsp_op_mode_FG v_dsp_op_mode_FG;

namespace {
enum : u32 { CODE_TOI = 0x19070300 };
}  // namespace

bool DSP7_16TxPowerLevelCheck(u8 vp_TxPwrLevel, u8 vp_FreqBand) {
  if (vp_FreqBand == PA_BAND_GSM1 || vp_FreqBand == PA_BAND_GSM) return vp_TxPwrLevel == 5;
  if (vp_FreqBand == PA_BAND_DCS || vp_FreqBand == PA_BAND_PCS) return vp_TxPwrLevel == 0;
  return false;
}

// The result is also left in v_dsp_CompensatePwr, which callers use directly. Channels 512 and 660
// both get -20; 511 and 661 get 0.
bool DSP7_17GetCompensationTxPower(u16 vp_Freq) {
  v_dsp_CompensatePwr = vp_Freq >= 512 && vp_Freq <= 660 ? s16{-20} : s16{0};
  return v_dsp_CompensatePwr != 0;
}

// The reduction stays set only while DSP7_2CtrlSetTxPower rebuilds the ramp, and is cleared
// afterwards so that it does not reach a later power setting.
void DSP7_15TxPowerCompensation(u16 vl_Freq, u8 vl_nb) {
  const u8 vl_Band = rf_BandOfFreq(vl_Freq);
  if (DSP7_17GetCompensationTxPower(vl_Freq) && DSP7_16TxPowerLevelCheck(s_pa_RampParam.v_CurrentPower, vl_Band)) {
    t_dsp_CtrlSetPower sl_Power{};
    for (u32 i = 0; i < 8; ++i) sl_Power.PwrInd[i] = v_dsp_CtrlSetPwrInd[i];
    sl_Power.TS_nb = vl_nb;
    sl_Power.FreqBand = vl_Band;
    DSP7_2CtrlSetTxPower(&sl_Power);
  }
  v_dsp_CompensatePwr = 0;
}

void DSP7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p) {
  for (u32 i = 0; i < 8; ++i) v_dsp_CtrlSetPwrInd[i] = p->PwrInd[i];
  const bool vl_Access = (p->TS_nb & 8) != 0;
  // Bit 3 of TS_nb selects the access burst, which uses one pair. Otherwise the count is capped at
  // the four pairs PwrInd holds: 3 gives 3, 6 gives 4.
  const u32 vl_Pairs = vl_Access ? 1 : (p->TS_nb > 4 ? 4 : p->TS_nb);
  const bool vl_Packet = v_dsp_PdchDes.Mode != 0;
  const bool vl_Compensate = vl_Packet && s_pa_RampParam.v_BurstType != PA_BURST_AB && p->TS_nb != 8;
  if (vl_Compensate) {
    for (u32 i = 0; i < vl_Pairs; ++i) {
      if (!DSP7_16TxPowerLevelCheck(p->PwrInd[2 * i], p->FreqBand)) continue;
      // Without a frequency source 0 is used, which lies outside 512 to 660 and so gives no
      // reduction.
      const u16 vl_Freq = s_dsp_Consumers.p_GprsTxFreq ? s_dsp_Consumers.p_GprsTxFreq() : 0;
      DSP7_17GetCompensationTxPower(vl_Freq);
      a_dsp_NewCompensatePwr[p->PwrInd[2 * i + 1] & 7] = v_dsp_CompensatePwr;
    }
  }
  s16* pl_Table = vl_Access ? a_pa_PowerRamp_Control_AB : a_pa_PowerRamp_Control;
  const u8 vl_Burst = vl_Access ? PA_BURST_AB : PA_BURST_NB;
  const u8 vl_Band = p->FreqBand == PA_BAND_GSM ? PA_BAND_GSM1 : p->FreqBand;
  s_pa_RampParam.v_FreqBand = vl_Band;
  s_pa_CtrlRampParam.s_New.v_FreqBand = vl_Band;
  // Runs backwards so that the first pair wins when a slot is named twice: (5,2),(7,2) writes 7,
  // then 5, and slot 2 ends with level 5.
  for (u32 i = vl_Pairs; i-- > 0;) a_pa_Ramp[p->PwrInd[2 * i + 1] & 7] = p->PwrInd[2 * i];
  const u8 vl_Temp = rf_TempBand();
  s_pa_RampParam.v_TempBand = vl_Temp;
  s_pa_CtrlRampParam.s_New.v_TempBand = vl_Temp;
  if (!vl_Packet || vl_Access) {
    v_dsp_TxRamping = 1;
    s_pa_RampParam.v_CurrentPower = p->PwrInd[0];
    v_pa_TxPower = p->PwrInd[0];
    s_pa_RampParam.v_GprsMode = 0;
    s_pa_RampParam.v_TS_nb = 255;
    s_pa_RampParam.v_BurstType = vl_Burst;
    PA0_0BuildRampUpAndDown(&s_pa_RampParam, pl_Table);
    (vl_Access ? v_pa_CurrPkPwrBeforeFreqCorrGSM_AB : v_pa_CurrPkPwrBeforeFreqCorrGSM_NB) = pl_Table[16];
  } else {
    s_pa_CtrlRampParam.p_PwrInd = p->PwrInd;
    s_pa_CtrlRampParam.v_TS_nb = p->TS_nb;
    PA0_3CtrlPowerLevelGPRS(&s_pa_CtrlRampParam);
    // This copy must be taken before the loop at the end resets a_pa_Ramp to the null ramps.
    for (u32 i = 0; i < 8; ++i) a_pa_Ramp_saved[i] = a_pa_Ramp[i];
    const s16* pl_Built = v_dsp_Power1 ? a_pa_PowerRamp_Control : a_pa_PowerRamp_Control2;
    if (!(v_pa_FreqCompDone & 1)) v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1 = pl_Built[16];
    if (!(v_pa_FreqCompDone & 2)) v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB2 = pl_Built[67];
    if (v_dsp_PdchDes.Mode == 16) v_pa_CurrPkPwrBeforeFreqCorrGSM_NB = v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1;
  }
  s_pa_CtrlRampParam.s_Old.v_FreqBand = s_pa_CtrlRampParam.s_New.v_FreqBand;
  // Only the low four bits of Mode count here, so Mode 16 takes the packet path above yet still
  // leaves null ramps as the old ones.
  const bool vl_Keep = !vl_Access && (v_dsp_PdchDes.Mode & 0xF) != 0 && !v_din_TATInProgress();
  for (u32 i = 0; i < 8; ++i) {
    a_pa_OldRamp[i] = vl_Keep ? a_pa_Ramp[i] : a_pa_NullRamp[i];
    a_pa_Ramp[i] = a_pa_NullRamp[i];
  }
  if (vl_Compensate) {
    for (u32 i = 0; i < vl_Pairs; ++i) {
      const u8 s = p->PwrInd[2 * i + 1] & 7;
      a_dsp_OldCompensatePwr[s] = a_dsp_NewCompensatePwr[s];
      a_dsp_NewCompensatePwr[s] = 0;
    }
    v_dsp_CompensatePwr = 0;
  }
}

void DSP7_3CtrlAdjustToi(s16 vp_Delta) {
  const u16 jw = dsp0_NewJobWord(0xA7);
  for (u16 w : {u16{6}, u16{0x3105}, jw, u16{0x800C}, u16{1}, static_cast<u16>(vp_Delta)}) dsp0_WriteWord(w, CODE_TOI);
  dsp0_CommitTrace();
}

void DSP7_4CtrlAdjustFoi(t_dsp_CtrlAdjustFoi* p) {
  v_dpw_SumDeltaFoi = static_cast<s16>(v_dpw_SumDeltaFoi + p->Foi);
  const u8 b = pa_BandIndex(p->FreqBand);
  if (b == 255) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19070401);
    return;
  }
  // Working on the negated magnitude makes the shift round alike for both signs. With a step of
  // 32768, Foi 3 gives -98304 >> 16 = -2, turned into +2, and Foi -3 gives -2.
  const s32 a = p->Foi < 0 ? p->Foi : -p->Foi;
  const s32 vl_Step = t_hee_RadioView{}.Generic16(HEE_G_FOI_STEP + 2u * b);
  s32 d = (a * vl_Step) >> 16;
  if (p->Foi > 0) d = -d;
  v_dsp_CAFC_value = static_cast<u32>(static_cast<s32>(v_dsp_CAFC_value) + d);
}

void DSP7_5CtrlDcOffsetMeasure(t_dsp_DcParam* p) {
  u16 vl_Channel;
  switch (p->FreqBand) {
    case PA_BAND_GSM1:
    case PA_BAND_GSM: vl_Channel = 37; break;
    case PA_BAND_DCS: vl_Channel = 698; break;
    // Channel number 698 exists in both DCS and PCS; bit 15 set marks the PCS one.
    case PA_BAND_PCS: vl_Channel = 0x8000 | 698; break;
    case PA_BAND_GSM850: vl_Channel = 165; break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19070501); return;
  }
  // The 19 words match the low byte of 0x1113. Without room the measurement is dropped before a
  // job word is taken or p is changed.
  u16* w = dsp_TxAppend(19);
  if (!w) return;
  const u16 jw = dsp0_NewJobWord(0x00);
  p->ProcId = 0x4028;
  p->QueueType = 0;
  const u16 al_Head[] = {0x1113, jw, 0x4028, 0x1040, 160, 148, 112, static_cast<u16>(p->Start), 10};
  for (u16 v : al_Head) *w++ = v;
  // R05, R21 and R22 of the receive block, then the fixed gain word.
  u16 al_Rx[8];
  dsp_RxBlock(al_Rx, vl_Channel, p->FreqBand, 0);
  for (u32 i = 0; i < 6; ++i) *w++ = al_Rx[i];
  w = dsp_PutSerial(w, 0x00600020u | static_cast<u32>(p->AgcOffset) << 6);
  dsp_Trailer(w, p->FreqBand, 0x19070502);
}

void DSP7_6ReadDcOffsetMeasure(t_dsp_DcOffsetMeasure* r) {
  a_rf_DcOffsetCompensation[0] = {r->IOffset1, r->QOffset1};
  a_rf_DcOffsetCompensation[1] = {r->IOffset2, r->QOffset2};
}

void DSP7_8CtrlCipherInit(t_dsp_CipherInit* p) {
  t_dsp_op_mode_FG& m = v_dsp_op_mode_FG;
  m.Cipher_Mode = p->CipheringFlag;
  // The key words go out last first, so K6 and K7 lead. The mode word combines the new flag with
  // the stored bits: Cipher_Mode 1 and Decipher 1 give 9.
  const u16* k = p->CipherKey;  // K0 << 8 | K1, K2 << 8 | K3, ...
  dsp_TxJob({0x010E, dsp0_NewJobWord(0xA7), 0x00BC, 0xB44B, 0, 8,
             static_cast<u16>(m.Cipher_Mode | m.Decipher << 3 | m.Test_seq_mode << 14), p->T1, p->T2, p->T3, k[3],
             k[2], k[1], k[0]});
}

void DSP7_1CtrlUseDtx(bool vp_UseDtx) {
  v_dsp_tch_control.DTX_Flag = vp_UseDtx ? 1 : 0;
  DSP7_10UpdateTchControlWord();
}

void DSP7_10UpdateTchControlWord() {
  // Interrupts stay off so that the channel state, the job id and the one-shot flag belong to the
  // same job.
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (v_dsp_TchActive == 1 && v_dsp_TchData == 0) {
    const u16 vl_Tag = dsp_CodecTag(v_dsp_tch_control.Speech_codec);
    if (vl_Tag == 0xFFFF) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19070A01);
    } else {
      // Keeps the top five bits of the start job's id and replaces the rest with the codec tag:
      // 0xA812 with tag 3 becomes 0xA803.
      const u16 jw = static_cast<u16>((v_dsp_LastStartTchJobId & 0xF800) + vl_Tag);
      v_dsp_JobId = jw;
      // The flag is used up here: one job carries 1, later ones carry 3 until it is set again.
      u16 vl_Init = 3;
      if (v_dsp_SpeechCodecInit_HF_Flag == 1) {
        v_dsp_SpeechCodecInit_HF_Flag = 0;
        vl_Init = 1;
      }
      dsp_TxJob({0x410C, jw, 0xB440, 32, vl_Init, 0, dsp_TchControlWord(), dsp_TchConfigWord(), 0, 0, 0, jw});
    }
  }
  mc_rtk_restore_int(vl_Status);
}

void DSP7_9CtrlFifoRadioDsp() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  dsp_TxJob({0x0104, dsp0_NewJobWord(0xA7), 0x0080, 3});
  mc_rtk_restore_int(vl_Status);
}
