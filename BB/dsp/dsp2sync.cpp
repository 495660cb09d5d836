// Radio-job elements, the frequency-correction search, frequency
// measurement, synchronisation-burst reception and the access burst, with
// the readers of their results.
#include "din3gd.h"
#include "dspcal.h"
#include "dspcmd.h"
#include "dsprf.h"

t_dsp_Control_Mode v_dsp_Control_Mode;
t_dsp_tch_control v_dsp_tch_control;
t_dsp_tch_control_bis v_dsp_tch_control_bis;
u8 v_dsp_fchfound;
u8 v_dsp_LastTxMode;
u8 v_dsp_TxRamping;
u8 v_dsp_EndOfCCHBlock;
bool v_dsp_Always_ADC1A_in_Tx;

namespace {

enum : u32 { P0 = 0x04E00000, A1 = 0x00A301C9, A0 = 0x00A300C9, ADE = 0x04A05009, ADZ = 0x06A00009 };
enum : u16 { FCH_SEARCH = 0x4044, FCH_CONT = 0x4048, FCH_STOP = 0x404C, MEASURE_FREQ = 0x4024, RX_SCH = 0x4040 };

const t_hee_RadioView Cal() { return t_hee_RadioView{}; }

// The low seven bits of the calibration word move to bits 7-13 and the next six to bits 15-20,
// leaving bit 14 clear. A value of 0x0081 thus gives 0x00608085.
u32 R05() {
  const u32 c = Cal().Trx16(HEE_T_CONFIG05H);
  return 0x00600005u | (c & 0x7F) << 7 | (c & 0x1F80) << 8;
}
// The ten-bit channel number sits in bits 6-15. Bit 16 marks PCS, whose channel numbers overlap
// those of DCS; channel 512 in PCS gives 0x00618021.
u32 R21(u16 vp_Freq, u8 vp_Band) {
  return 0x00600021u | static_cast<u32>(vp_Freq & 0x3FF) << 6 | (vp_Band == PA_BAND_PCS ? 0x00010000u : 0);
}
u32 R22() { return 0x00600022u | (v_dsp_CAFC_value & 0x1FFF) << 6; }

s8 HalfLevel(s16 vp_Agc) { return static_cast<s8>(vp_Agc / 2); }

void ClearControl() { v_dsp_Control_Mode = {}; }

// The receive jobs' gain and their common head; the place behind it.
st_rf_RxParam Gain(const t_dsp_RxParam* p) {
  st_rf_RxParam rx;
  RF1_0CtrlRxGain(HalfLevel(p->Agc), p->Freq, &rx);
  return rx;
}

// Callers reach this after a successful append, so a dropped job leaves ProcId and QueueType
// untouched.
void Result(t_dsp_RxParam* p, u16 vp_ProcId) {
  p->ProcId = vp_ProcId;
  p->QueueType = 0;
}

// FCCH search continue and stop: 5 words.
void ShortFch(t_dsp_RxParam* p, u16 vp_ProcId, u16 vp_Last) {
  u16* w = dsp_TxAppend(5);
  if (!w) return;
  const u16 jw = dsp0_NewJobWord(0x00);
  Result(p, vp_ProcId);
  w[0] = 0x1105;
  w[1] = jw;
  w[2] = vp_ProcId;
  // The sum wraps at 14 bits: a Start of 16200 becomes 160. Unlike the dummy pattern job, this
  // leaves p->Start unchanged.
  w[3] = static_cast<u16>((p->Start + 344) & 0x3FFF);
  w[4] = vp_Last;
}

// The SCH bit fields of the two data words.
template <typename R>
void SchBits(R* r) {
  const u16 d0 = r->Data[0], d1 = r->Data[1];
  r->Bsic = static_cast<u8>((d0 >> 2) & 0x3F);
  r->T2 = static_cast<u8>((d1 >> 2) & 0x1F);
  // T1 is scattered over both words: its bits 1-8 come from the high byte of d0, bits 9-10 from
  // the two lowest bits of d0, and bit 0 from bit 7 of d1. With d0 = 0x1205 and d1 = 0x018C this
  // gives 512 + 36 + 1 = 549, along with Bsic 1, T2 3 and T3P 1.
  r->T1 = static_cast<u16>(((d0 >> 8) & 0xFF) << 1 | (d0 & 3) << 9 | ((d1 >> 7) & 1));
  r->T3P = static_cast<u8>((d1 & 3) << 1 | ((d1 >> 8) & 1));
}

// Mirrors the six bits, bit i going to bit 5 - i, so 0x0B (001011) becomes 0x34 (110100). The
// access burst job needs this order.
u8 ReverseBsic(u8 vp_Bsic) {
  u8 r = 0;
  for (u8 i = 0; i < 6; ++i)
    if (vp_Bsic & (1u << i)) r = static_cast<u8>(r | 1u << (5 - i));
  return r;
}

}  // namespace

u32 dsp_R21(u16 vp_Freq, u8 vp_Band) { return R21(vp_Freq, vp_Band); }
u32 dsp_R22() { return R22(); }
u32 dsp_R23(u8 vp_Band) {
  const u8 b = pa_BandIndex(vp_Band);
  // Index 255 stands for a band without a table entry; the field is then zero and no defence
  // report is made here.
  const u32 vl_Burst = b == 255 ? 0 : t_hee_RadioView{}.Trx16(HEE_T_TXBURST + 2u * b);
  return 0x00600023u | (vl_Burst & 0x1FF) << 6;
}

// Packs the shared v_dsp_Control_Mode as it stands at the time of the call, so the fields must be
// set before a job's words are listed. The masks keep a wide value from spilling into its
// neighbour. RW_Mode 1, Toggle_Mode 1 and Burst_Number 3 with the rest zero give 0x001B.
u16 dsp_ControlWord() {
  const t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  return static_cast<u16>((c.RW_Mode & 1) | (c.Toggle_Mode & 3) << 1 | (c.Burst_Number & 3) << 3 |
                          (c.CCH_Decoder & 1) << 5 | (c.CCH_Compare & 1) << 6 | (c.Copy_CCH_CMI_BUFF & 1) << 7 |
                          (c.DTX & 1) << 8 | (c.TAF & 1) << 9 | (c.Channel_Mode & 7) << 10 |
                          (c.SCH_Immediate & 1) << 13 | (c.ERP & 1) << 14 | (c.FACCH_dec_pos & 1) << 15);
}

// A TCH_mode other than 0 or 2 gives 3 whatever the codec. Codec 4 is the one case where vp_Access
// matters: 4 for an access burst, 5 for a normal one. An unlisted codec is reported under the
// caller's vp_Code and yields 0.
u8 dsp_ChannelMode(bool vp_Access, u32 vp_Code) {
  const t_dsp_tch_control& t = v_dsp_tch_control;
  if (t.TCH_mode != 0 && t.TCH_mode != 2) return 3;
  switch (t.Speech_codec) {
    case 0:
    case 2: return 1;
    case 3: return 4;
    case 4: return vp_Access ? 4 : 5;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code); return 0;
  }
}

// Adds four serial words, eight 16-bit words in the job. The fixed lengths passed to dsp_TxAppend
// count on this, so adding a register here means raising them too.
u16* dsp_RxBlock(u16* w, u16 vp_Freq, u8 vp_Band, u16 vp_Gain) {
  w = dsp_PutSerial(w, R05());
  w = dsp_PutSerial(w, R21(vp_Freq, vp_Band));
  w = dsp_PutSerial(w, R22());
  return dsp_PutSerial(w, 0x00600020u | static_cast<u32>(vp_Gain & 0x3FF) << 6);
}

u16* dsp_TxBlock(u16* w, u16 vp_Freq, u8 vp_Band, u16 vp_Bien, bool vp_Adc) {
  const t_hee_RadioView E;
  const u8 b = pa_BandIndex(vp_Band);
  const u32 vl_Burst = b == 255 ? 0 : E.Trx16(HEE_T_TXBURST + 2u * b);
  const u32 vl_Adt = 0x04A00049u | static_cast<u32>(E.Generic16(HEE_G_ADC1A_TIMING) & 0x1FF) << 8;
  // Ten serial words go out in either case; without an ADC reading P0 fills the three ADC places,
  // which keeps the job length constant. vp_Bien is split over two words, low byte first: 0x0345
  // is sent as 0x845 and 0x903 in the field at bit 8.
  const u32 al_Words[10] = {R21(vp_Freq, vp_Band),
                            R22(),
                            0x00600023u | (vl_Burst & 0x1FF) << 6,
                            vp_Adc ? vl_Adt : u32{P0},
                            0x04A00039u | ((vp_Bien & 0xFFu) + 0x800) << 8,
                            0x04A00039u | (((vp_Bien >> 8) & 0xFu) | 0x900) << 8,
                            A1,
                            A0,
                            vp_Adc ? u32{ADE} : u32{P0},
                            vp_Adc ? u32{ADZ} : u32{P0}};
  for (u32 v : al_Words) w = dsp_PutSerial(w, v);
  return w;
}

u16* dsp_Trailer(u16* w, u8 vp_Band, u32 vp_Code) {
  switch (vp_Band) {
    case PA_BAND_GSM1:
    case PA_BAND_GSM:
    case PA_BAND_GSM850: w[0] = 2; break;
    case PA_BAND_DCS:
    case PA_BAND_PCS: w[0] = 0; break;
    // An unknown band is reported but still gets its word, so the job keeps the length already
    // declared in its head.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code); w[0] = 0; break;
  }
  w[1] = 0;
  return w + 2;
}

// Both fifos hold three-bit channels with the oldest lowest. A send fifo of 0x15 gives channel 5
// and leaves 2; the channel is then noted in the read fifo, at bit 6 when two readings are already
// pending.
u8 dsp_TakeAdc() {
  const u8 c = v_bai_ADC_fifo2send & 7;
  v_bai_ADC_fifo2send = (v_bai_ADC_fifo2send >> 3) & 0x3FFFF;
  if (v_bai_ADC_nb2send) --v_bai_ADC_nb2send;
  // Shifting a 32-bit value by 32 or more is undefined, so from the twelfth entry on the channel
  // is not stored, though the count still rises.
  if (3u * v_bai_ADC_nb2read < 32) v_bai_ADC_fifo2read |= static_cast<u32>(c) << (3 * v_bai_ADC_nb2read);
  ++v_bai_ADC_nb2read;
  return c;
}

// Writes at a fixed word of the transmit half instead of appending, so the caller must choose a
// place no other job uses. The table goes in as its address, high half first, not as a copy.
void dsp_RampJob(u16 vp_Word, const s16* pp_Table) {
  u16* w = dsp_TxHalf() + vp_Word;
  const u32 a = rtk_PtrToU32(pp_Table);
  w[0] = 0x3106;
  w[1] = dsp0_NewJobWord(0x07);
  w[2] = 0x8004;
  w[3] = static_cast<u16>(a >> 16);
  w[4] = static_cast<u16>(a);
  w[5] = 0;
}

void DSP2_1CtrlStartSearchFch(t_dsp_RxParam* p) {
  v_dsp_SearchFch = 1;
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const st_rf_RxParam rx = Gain(p);
  // The control mode is shared with the other burst jobs. Fields left from an earlier burst would
  // otherwise end up in dsp_ControlWord below.
  ClearControl();
  v_dsp_Control_Mode.DTX = v_dsp_tch_control.DTX_Flag;
  v_dsp_Control_Mode.SCH_Immediate = p->SchImmediate;
  u16* w = dsp_TxAppend(24);
  if (!w) return;
  const u16 jw = dsp0_NewJobWord(0x00);
  Result(p, FCH_SEARCH);
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  const u16 al_Head[] = {0x1118, jw, FCH_SEARCH, static_cast<u16>(dc.I), static_cast<u16>(dc.Q), 0x8000, 0,
                         dsp_ControlWord(), 0x9894, 0, 0, 0, static_cast<u16>(p->Start & 0x3FFF), 44};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc), vl_Band, 0x19020101);
}

void DSP2_2CtrlContSearchFch(t_dsp_RxParam* p) { ShortFch(p, FCH_CONT, 46); }

void DSP2_0CtrlStopSearchFch(t_dsp_RxParam* p) {
  ShortFch(p, FCH_STOP, 48);
  // The search flag and the frame wait are set whether or not the stop job found room.
  v_dsp_SearchFch = 0;
  v_bai_nb_wait_frame = 3;
}

void DSP2_4CtrlMeasureFreq(t_dsp_RxParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const st_rf_RxParam rx = Gain(p);
  u16* w = dsp_TxAppend(20);
  if (!w) return;
  const u16 jw = dsp0_NewJobWord(0x00);
  Result(p, MEASURE_FREQ);
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  const u16 al_Head[] = {0x1114, jw, MEASURE_FREQ, 3, static_cast<u16>(dc.I), static_cast<u16>(dc.Q), 0x9894, 312,
                         static_cast<u16>(p->Start & 0x3FFF), 8};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc), vl_Band, 0x19020401);
}

void DSP2_6CtrlRxSch(t_dsp_RxParam* p) {
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const st_rf_RxParam rx = Gain(p);
  u16* w = dsp_TxAppend(19);
  if (!w) return;
  const u16 jw = dsp0_NewJobWord(0x00);
  Result(p, RX_SCH);
  const st_rf_DcOffsetCompensation& dc = a_rf_DcOffsetCompensation[0];
  // Reception opens 34 units early, and the mask wraps a start near zero: 10 becomes 16360.
  const u16 al_Head[] = {0x1113, jw, RX_SCH, static_cast<u16>(dc.I), static_cast<u16>(dc.Q), 0x9E94, 334,
                         static_cast<u16>((p->Start - 34) & 0x3FFF), 6};
  for (u16 v : al_Head) *w++ = v;
  dsp_Trailer(dsp_RxBlock(w, p->Freq, vl_Band, rx.Agc), vl_Band, 0x19020601);
}

void DSP2_3ReadSearchFch(t_dsp_SearchFch* r) {
  // Bit 7 of Flag must be set for the result to count. Otherwise the fields and v_dsp_fchfound
  // keep their old values.
  if (!(r->Flag & 0x80)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19020301);
    return;
  }
  r->fb_TDMA_toi = static_cast<u16>(r->fb_TDMA_toi * 4);
  r->fb_found = r->fb_found != 0 ? 1 : 0;
  v_dsp_fchfound = r->fb_found;
}

void DSP2_7ReadRxSch(t_dsp_RxSch* r) {
  r->Toi = static_cast<s16>(r->Toi - 46);
  if (r->FoiRe >= 450)
    r->Foi = static_cast<s16>(static_cast<u32>(static_cast<u16>(r->FoiIm)) * 869u / static_cast<u16>(r->FoiRe));
  else
    r->Foi = 0;
  SchBits(r);
}

void DSP2_5ReadRxSchImmediate(t_dsp_RxSchImmediate* r) {
  // A set top bit in Snr marks the result as unusable; it is reported and left unconverted.
  if (r->Snr & 0x8000) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19020502);
    return;
  }
  r->Toi = static_cast<s16>(r->Toi - 46);
  SchBits(r);
}

void DSP3_0CtrlTxRach(t_dsp_TxRachParam* p) {
  RachFlagCount = 3;
  DSP7_15TxPowerCompensation(p->Freq, 8);
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const t_hee_RadioView E;
  const u8 b = pa_BandIndex(vl_Band);
  s32 vl_Delay = 0;
  if (b == 255)
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x19030002);
  else
    vl_Delay = static_cast<s16>(E.Generic16(HEE_G_RADIO_DELAY + 2u * b));
  // The delay is signed, so the sum may fall below zero and wraps at 14 bits before bit 14 is set:
  // Start 100 with a delay of -120 gives 0x7FEC.
  const u16 vl_Start = static_cast<u16>(((p->Start + vl_Delay) & 0x3FFF) | 0x4000);
  v_dsp_TxRamping = 1;
  PA0_4CtrlFreqTuneVpeak(1, p->Freq, vl_Band);
  // With v_dsp_NewGprsFrame equal to 4 no ramp job is written and the flag stays 0. vl_Long below
  // reads the same flag, so this has to be settled first.
  v_dsp_NewRampSent = v_dsp_NewGprsFrame == 4 ? 0 : 1;
  if (v_dsp_NewRampSent) {
    dsp_RampJob(4, a_pa_PowerRamp_Control_AB);
    v_dsp_NewRampSent = 6;
  }
  if (p->ChannelMode == 1) {
    ClearControl();
    v_dsp_Control_Mode.DTX = v_dsp_tch_control.DTX_Flag;
    v_dsp_Control_Mode.Burst_Number = p->BurstNumber;
    v_dsp_Control_Mode.Channel_Mode = dsp_ChannelMode(true, 0x19030042);
    const u8 m = v_dsp_tch_control.TCH_mode;
    if (m != 0 && m != 2 && p->BurstNumber == 2) dsp_TxJob({0x4104, dsp0_NewJobWord(0x07), 0xB441, 64});
    v_dsp_Control_Mode.RW_Mode = 0;
    // Toggle_Mode is 0 on the first burst of a block and 1 on the later ones; the address below
    // moves by eight words for each burst, so burst 2 uses 0xAB0D.
    v_dsp_Control_Mode.Toggle_Mode = v_dsp_Control_Mode.Burst_Number != 0 ? 1 : 0;
    dsp_TxJob({0x0106, dsp0_NewJobWord(0xA7), 0x007C, static_cast<u16>(p->BurstNumber * 8 + 0xAAFD),
               dsp_ControlWord(), 0xAAFA});
  }
  const u16 c = v_dsp_CondRach ? 1 : 0;
  const bool vl_Long = v_dsp_NewRampSent != 0 || v_dsp_CondRach == 2;
  u16* w = dsp_TxAppend(30u + c);
  if (w) {
    // The procedure depends on the ramp and the access type, and a conditional access sets bit 12
    // as well: 0x6070 becomes 0x7070. That form carries one extra word, hence the length of 30 +
    // c.
    u16 vl_Proc = vl_Long ? (p->AccessType ? 0x6074 : 0x6070) : (p->AccessType ? 0x6068 : 0x6064);
    vl_Proc = static_cast<u16>(vl_Proc | c << 12);
    *w++ = static_cast<u16>(0x1100 | (30 + c));
    *w++ = dsp0_NewJobWord(0x07);
    *w++ = vl_Proc;
    if (c) *w++ = 1;
    *w++ = ReverseBsic(p->Bsic & 0x3F);
    *w++ = p->RachData;
    *w++ = 0x2000;
    *w++ = vl_Start;
    *w++ = vl_Long ? 38 : 34;
    w = dsp_TxBlock(w, p->Freq, vl_Band, E.Generic16(HEE_G_TXBIEN1_AB), false);
    dsp_Trailer(w, vl_Band, 0x19030001);
  }
  v_dsp_TxRamping = 0;
  v_dsp_LastTxMode = 3;
}
