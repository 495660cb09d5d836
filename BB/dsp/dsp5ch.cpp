// Control-channel commands: normal-burst reception and transmission, block
// encoding and decoding triggers, the CCH buffer reset, DRX, and the
// readers of normal-burst results.
#include "din3gd.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "hostreg.h"
#include "l1aprim.h"

u8 v_dsp_txen;

namespace {

enum : u16 { RX_NB = 0x4038, RX_NB_CMI = 0x403C, RX_IDLE52 = 0x40CC, TX_NB = 0x606C };
enum : u32 { ADZ = 0x06A00009, CODE_DRX = 0x19050300 };

// In these modes DSP5_1CtrlRxNormalBurst adds an ADC reading on burst 0 but not on the later
// bursts.
bool ModeBlocksBurstAdc() { return v_l1a_Mode == 0 || v_l1a_Mode == 1 || v_l1a_Mode == 2 || v_l1a_Mode == 5; }

// Control fields of a normal-burst reception (all others zero).
void RxControl(const t_dsp_RxParam* p) {
  t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  // The reset also clears RW_Mode, Toggle_Mode and Channel_Mode, so the caller must set those
  // after this call and before dsp_ControlWord.
  c = {};
  c.DTX = v_dsp_tch_control.DTX_Flag;
  c.ERP = p->EndReportingPeriod;
  c.Burst_Number = p->BurstNumber;
  c.TAF = p->Taf;
  c.FACCH_dec_pos = p->Facch_dec_pos;
  c.CCH_Decoder = p->CCH_decoder;
  c.CCH_Compare = p->CCH_compare;
  c.Copy_CCH_CMI_BUFF = p->Copy_CCH_CMI_BUFF;
}

void BlockEndJob() { dsp_TxJob({0x0106, dsp0_NewJobWord(0xA7), 0x2058, 0xA620, 0xAE8D, 1}); }

// Packs octets low byte first: 0x12, 0x34 become 0x3412. Both callers pass 11 for a 23-octet frame
// and write the last octet on its own, which leaves its high byte zero.
void Pairs(u16* w, const u8* d, u32 vp_Words) {
  for (u32 i = 0; i < vp_Words; ++i) w[i] = static_cast<u16>(d[2 * i] | d[2 * i + 1] << 8);
}

// Power correction of weak signals and the other conversions of a
// normal-burst result, common to both readers.
template <typename R>
void NormalBurst(R* r) {
  s32 P = r->PowerMeasure;
  if (P <= -880)
    P -= 16;
  else if (P <= -848)
    P -= 12;
  else if (P <= -816)
    P -= 8;
  else if (P <= -800)
    P -= 4;
  // The remainder of a negative number is negative or zero in C++. A remainder of -4 to -7 moves P
  // down to the next multiple of 8, and smaller ones vanish in the division by 4, which cuts
  // toward zero: -700 becomes -704 and gives -176, while -698 gives -174.
  const s32 vl_Rem = P % 8;
  if (vl_Rem < -3) P -= vl_Rem + 8;
  r->PowerMeasure = static_cast<s16>(P / 4);
  r->Toi = static_cast<s16>(r->Toi - 12);
  // Guards the division below; the replacement value also stays in the caller's result.
  if (r->Foi_Re == 0) r->Foi_Re = 1;
  // Multiplying before dividing keeps the precision, and the product of two such values fits 32
  // bits: 100 over 2000 gives 86900 / 2000 = 43.
  r->Foi = static_cast<s16>(static_cast<s32>(r->Foi_Im) * 869 / r->Foi_Re);
}

}  // namespace

void DSP5_1CtrlRxNormalBurst(t_dsp_RxParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  RxControl(p);
  t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  // CmiBuffId selects the control-channel form, which has its own procedure, a different buffer
  // and one more word. The other form takes its channel mode from the traffic channel's settings.
  if (p->CmiBuffId) {
    c.RW_Mode = 1;
    c.Toggle_Mode = 1;
    if (p->BurstNumber == 3) v_dsp_EndOfCCHBlock = 1;
  } else {
    c.Channel_Mode = dsp_ChannelMode(false, 0x19050101);
    c.RW_Mode = 1;
    // For modes 1, 3 and 4 Toggle_Mode falls to 0 on burst 3, the last of the block, while mode 5
    // keeps it at 1. The 0 that dsp_ChannelMode returns for an unlisted codec ends in the default
    // branch and is reported a second time.
    switch (c.Channel_Mode) {
      case 1:
      case 3:
      case 4: c.Toggle_Mode = p->BurstNumber == 3 ? 0 : 1; break;
      case 2: c.Toggle_Mode = p->BurstNumber == 1 ? 0 : 1; break;
      case 5: c.Toggle_Mode = 1; break;
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19050102); break;
    }
  }
  const u16 vl_ProcId = p->CmiBuffId ? RX_NB_CMI : RX_NB;
  p->ProcId = vl_ProcId;
  p->QueueType = 0;
  // An ADC reading rides along when one is queued, nothing forbids it and the burst starts no
  // later than 3000.
  const bool vl_Adc = v_bai_ADC_nb2send && !v_dsp_waitframe && p->Start <= 3000 &&
                      !(p->BurstNumber && ModeBlocksBurstAdc()) && !v_dsp_Forbid_Other_ADC_Reading &&
                      !v_dsp_Forbid_All_ADC;
  // The length has to match the words written below: 24 for a traffic burst, one more for the CMI
  // form and four more for the two serial words of an ADC reading, at most 29.
  const u32 n = 0x18 + (p->CmiBuffId ? 1 : 0) + (vl_Adc ? 4 : 0);
  u16* w = dsp_TxAppend(n);
  if (!w) return;
  *w++ = static_cast<u16>(0x1100 | n);
  *w++ = dsp0_NewJobWord(0x00);
  *w++ = vl_ProcId;
  // Bursts are stored 29 words apart, so burst 2 of the CMI form goes to 0xAE8D + 58 = 0xAEC7.
  if (p->CmiBuffId) {
    *w++ = static_cast<u16>(29 * p->BurstNumber + 0xAE8D);
    *w++ = 0xAE8D;
    *w++ = 0;
  } else {
    *w++ = static_cast<u16>(29 * p->BurstNumber + 0xAA86);
    *w++ = static_cast<u16>(3 * p->BurstNumber + 0xB0E6);
  }
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  const u16 al_Mid[] = {p->Tsc, static_cast<u16>(rx.Pref), static_cast<u16>(dc.I), static_cast<u16>(dc.Q),
                        dsp_ControlWord(), 0x9E94, 298, static_cast<u16>(p->Start & 0x3FFF),
                        static_cast<u16>(vl_Adc ? 12 : 4)};
  for (u16 v : al_Mid) *w++ = v;
  w = dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc);
  if (vl_Adc) {
    const u8 vl_Channel = dsp_TakeAdc();
    w = dsp_PutSerial(w, 0x04A00009u | static_cast<u32>((vl_Channel + 6) & 0xF) << 12);
    w = dsp_PutSerial(w, ADZ);
  }
  dsp_Trailer(w, vl_Band, 0x19050103);
  // In packet mode 16 the last burst of a block is followed by a job that closes the block. If the
  // burst itself found no room, the return above skips this too.
  if (v_dsp_PdchDes.Mode == 16 && p->BurstNumber == 3) BlockEndJob();
}

void DSP5_10CtrlRxNormalBurstIdle52(t_dsp_RxParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(static_cast<s8>(p->Agc / 2), p->Freq, &rx);
  RxControl(p);
  v_dsp_Control_Mode.RW_Mode = 1;
  v_dsp_Control_Mode.Toggle_Mode = 1;
  v_dsp_EndOfCCHBlock = 1;
  p->ProcId = RX_IDLE52;
  p->QueueType = 0;
  u16* w = dsp_TxAppend(25);
  if (!w) return;
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  // 0xAEE4 is 0xAE8D + 3 * 29, the place of burst 3 in the buffer used by DSP5_1CtrlRxNormalBurst.
  // This explains why the end of the block is flagged here without looking at BurstNumber.
  const u16 al_Head[] = {0x1119, dsp0_NewJobWord(0x00), RX_IDLE52, 0xAEE4, 0xAE8D, 0, p->Tsc,
                         static_cast<u16>(rx.Pref), static_cast<u16>(dc.I), static_cast<u16>(dc.Q), dsp_ControlWord(),
                         0x9E94, 298, static_cast<u16>(p->Start & 0x3FFF), 4};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc), vl_Band, 0x19050A01);
  if (v_dsp_PdchDes.Mode == 16) BlockEndJob();
}

void DSP5_2CtrlTxNormalBurst(t_dsp_TxParam* p) {
  DSP7_15TxPowerCompensation(p->Freq, 1);
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const t_hee_RadioView E;
  const u8 b = pa_BandIndex(vl_Band);
  s32 vl_Delay = 0;
  if (b == 255)
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19050202);
  else
    vl_Delay = static_cast<s16>(E.Generic16(HEE_G_RADIO_DELAY + 2u * b));
  const u16 vl_Start = static_cast<u16>(((p->Start + vl_Delay) & 0x3FFF) | 0x4000);
  v_dsp_TxRamping = 1;
  PA0_4CtrlFreqTuneVpeak(2, p->Freq, vl_Band);
  v_dsp_NewRampSent = 1;
  const bool vl_PacketFrame = v_dsp_NewGprsFrame && v_dsp_PdchDes.Mode && v_dsp_NewGprsFrame != 4;
  // The ramp job has a fixed place: word 0 in a packet frame, otherwise word 4. v_dsp_NewRampSent
  // is 1 while it is being written and 6 afterwards.
  dsp_RampJob(vl_PacketFrame ? 0 : 4, a_pa_PowerRamp_Control);
  v_dsp_NewRampSent = 6;
  t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  c = {};
  c.DTX = v_dsp_tch_control.DTX_Flag;
  c.Burst_Number = p->BurstNumber;
  c.TAF = p->Taf;
  // With InfoBuffId the burst comes from the buffer at 0xB579 and Channel_Mode stays zero; without
  // it the traffic settings decide, and RW_Mode must be 0.
  if (p->InfoBuffId) {
    c.Toggle_Mode = 1;
  } else {
    c.Channel_Mode = dsp_ChannelMode(false, 0x19050201);
    const u8 m = v_dsp_tch_control.TCH_mode;
    if (m != 0 && m != 2 && p->BurstNumber == 2) dsp_TxJob({0x4104, dsp0_NewJobWord(0x07), 0xB441, 32});
    c.RW_Mode = 0;
    c.Toggle_Mode = p->BurstNumber != 0 ? 1 : 0;
  }
  // The same value serves as job word argument and as QueueType, so the two must stay equal.
  const u8 vl_Low = p->BurstNumber == 0 ? 0x01 : 0x07;
  p->ProcId = TX_NB;
  p->QueueType = vl_Low;
  // v_dsp_Always_ADC1A_in_Tx wins over v_dsp_Forbid_All_ADC; a reading that was merely asked for
  // does not.
  const bool vl_Adc =
      v_dsp_Always_ADC1A_in_Tx || (v_bai_ADC_In_Burst_Asked && p->InfoBuffId && !v_dsp_Forbid_All_ADC);
  u16* w = dsp_TxAppend(32);
  if (w) {
    const u16 al_Head[] = {0x1120,
                           dsp0_NewJobWord(vl_Low),
                           TX_NB,
                           static_cast<u16>(p->BurstNumber * 8 + (p->InfoBuffId ? 0xB579 : 0xAAFD)),
                           p->Tsc,
                           dsp_ControlWord(),
                           0x2000,
                           static_cast<u16>(p->InfoBuffId ? 0xF072 : 0xAAFA),
                           vl_Start,
                           36};
    for (u16 v : al_Head) *w++ = v;
    w = dsp_TxBlock(w, p->Freq, vl_Band, E.Generic16(HEE_G_TXBIEN1_NB), vl_Adc);
    dsp_Trailer(w, vl_Band, 0x19050203);
  }
  if (vl_Adc) {
    // Channel 4 is noted directly in the read fifo, as dsp_TakeAdc would do, because it never
    // passed through the send fifo. The flag set below then keeps receive bursts from adding a
    // reading of their own.
    if (3u * v_bai_ADC_nb2read < 32) v_bai_ADC_fifo2read |= 4u << (3 * v_bai_ADC_nb2read);
    ++v_bai_ADC_nb2read;
    v_dsp_Forbid_Other_ADC_Reading = true;
    s_bai_Drop_ADC_Current = {4, v_pa_TxPower};
  }
  v_dsp_TxRamping = 0;
  v_dsp_LastTxMode = 0;
}

void DSP5_0CtrlEncodeCch(u8* d) {
  u16* w = dsp_TxAppend(15);
  if (!w) return;
  w[0] = 0x010F;
  w[1] = dsp0_NewJobWord(0x07);
  w[2] = 0x005C;
  Pairs(w + 3, d, 11);
  w[14] = d[22];
}

void DSP6_4CtrlEncodeFacch(u8* d) {
  u16* w = dsp_TxAppend(19);
  if (!w) return;
  const u16 al_Head[] = {0x0113, dsp0_NewJobWord(0xA7), 0x00BC, 0xB0CF, 5, 13, 1};
  for (u32 i = 0; i < 7; ++i) w[i] = al_Head[i];
  // The 23-octet frame and a zero pad.
  Pairs(w + 7, d, 11);
  w[18] = d[22];
}

void DSP5_7CtrlTrigDecodeRxBlock(u8 vp_ahs_sub_channel_type) {
  // Just these two fields change; the others remain as the last burst set them, so the trigger has
  // to follow the bursts it decodes.
  v_dsp_Control_Mode.RW_Mode = 1;
  v_dsp_Control_Mode.Toggle_Mode = 0;
  dsp_TxJob({0x0106, dsp0_NewJobWord(0xA7), static_cast<u16>(0x007C | vp_ahs_sub_channel_type << 13), 0xAAA3,
             dsp_ControlWord(), 0xAA83});
}

// Carries the current v_dsp_JobId and does not ask for a new job word.
void DSP5_9CtrlResetCchBuff() { dsp_TxJob({0x0107, v_dsp_JobId, 0x00A0, 0xAE8D, 0, 0, 0x0074}); }

void DSP5_3CtrlAllowDRX(t_dsp_AllowDRX* p) {
  // Bit 1 of DRX_Mode chooses the route. When clear, an ordinary job is queued; when set, four
  // words are written straight to the DSP and traced with the time base.
  if (!(p->DRX_Mode & 2)) {
    // From 0x2000 up, just bits 2-11 of the STC are kept: 0x2ABC becomes 0xABC.
    const u16 vl_Stc = p->STC >= 0x2000 ? static_cast<u16>(p->STC & 0xFFC) : p->STC;
    dsp_TxJob({0x0104, dsp0_NewJobWord(0x07), static_cast<u16>(0x20 | vl_Stc), static_cast<u16>(p->DRX_Mode & 1)});
    return;
  }
  for (u16 w : {u16{4}, u16{3}, u16{0x0F34}, static_cast<u16>(p->DRX_Mode & 1)}) dsp0_WriteWord(w, CODE_DRX);
  dsp0_TraceWord(0xA602);
  dsp0_TraceWord(hostbus_Read16(DSP_TIMEBASE));
  dsp0_CommitTrace();
}

void DSP5_4ReadRx_NB_Info(t_dsp_Rx_NB_Info* r) { NormalBurst(r); }

void DSP5_5ReadRx_NB_Decode(t_dsp_Rx_NB_Decode* r) {
  NormalBurst(r);
  u8 al_RxQual[2] = {static_cast<u8>(r->RxQual >> 8), static_cast<u8>(r->RxQual)};
  if (s_dsp_Consumers.p_TraceApplOutput) s_dsp_Consumers.p_TraceApplOutput(0, 0, 0xF3, nullptr, 2, al_RxQual);
  // A block with a nonzero Bfi is left as it arrived. Otherwise the two octets of each word change
  // places, which puts the frame in octet order.
  if (r->Bfi == 0)
    for (u32 i = 0; i < 24; i += 2) {
      const u8 t = r->Data[i];
      r->Data[i] = r->Data[i + 1];
      r->Data[i + 1] = t;
    }
}

// Reports DTX when two readings in a row have a zero low byte. v_dsp_txen keeps the previous
// reading, so call this once per result: from a cleared state, low bytes 0, 0, 5, 0 give false,
// true, false, false. DSP6_0CtrlStartTch presets it to 1.
bool DSP5_6ReadDtxUsed() {
  const u16 vl_Txen = a_Dsp_JobResult[v_dsp_QueueId % DSP_NB_QUEUES].words[0];
  const u8 vl_New = (vl_Txen & 0xFF) == 0 ? 1 : 0;
  const bool vl_Used = vl_New && v_dsp_txen;
  v_dsp_txen = vl_New;
  return vl_Used;
}
