// Factory-test DSP commands: the frame's test scenario as radio jobs, test
// data and transmission without RF, audio loops and tones, chip register
// access, the firmware version and the breakdown command.
#include "din3gd.h"
#include "dspcal.h"
#include "dsprf.h"
#include "dsptat.h"
#include "rtkcore.h"

// Turns a factory-test frame description into DSP jobs and sends further test commands for audio,
// chip registers, the version and breakdown. DSP8_11TATRadioResource drives a frame: it handles
// packet start or stop and the power change, then, in packet mode, the slot allocation, and last
// walks the resources, whose handlers queue jobs and move the walk on. Measurement and receive
// handlers report the expected answer through Expect. Jobs go into a list shared with interrupt
// code, so appends are made with interrupts masked, here or in the called function. The test
// counter v_dsp_tatrandom and the tone record s_dsp_tone keep their state between calls.
void (*p_dsp_McTatExpect)(t_dsp_TatL1SExpect);
// Source of the changing test data: a counter that NextRandom steps by one and wraps from 255 to
// 0, so the sequence can be repeated from a known start value.
u8 v_dsp_tatrandom;
// Slot allocation of the current test frame: receive slots in the high byte, transmit slots in the
// low byte. It stays 0 in a frame without packet mode.
u16 v_dsp_tat_Rx_TX_alloc;
// Kept between calls: a tone request replaces some of its fields, and the rest go out again as
// they were left.
t_tone s_dsp_tone;
// May be null; DSP8_7WorkSpeechEncoder then sends an attenuation of 0.
const u16* p_dsp_TatTotalAttenuation;
void (*p_dsp_TatSetAudioChannel)(u8);

namespace {

// The GD_ values tell din3_0GeneralDefense which check failed, so each check needs its own. The
// last four with hexadecimal 0x0C600000 and up are the fixed bits of serial words, into which data
// and address are merged.
enum : u32 {
  GD_RESOURCE = 0x19080B01,
  GD_FILL_TYPE = 0x19080401,
  GD_DATA_TYPE = 0x19080E01,
  GD_TX_INDEX_NB = 0x19080F01,
  GD_TX_INDEX_AB = 0x19080F02,
  GD_CHIP = 0x19080301,
  GD_VERSION_HEAD = 0x19080201,
  GD_VERSION_ID = 0x19080202,
  GD_NORF_TRAILER = 0x19080501,
  GD_NORF_BAND = 0x19080502,
  GD_NORF_ADC_BAND = 0x19080542,
  GD_RX_ALLOC_OVER = 0x19080C01,  // non-blocking: receive bits beyond four
  GD_PAIRS_OVER = 0x19081001,     // non-blocking: transmit pairs beyond four
  GD_TONE_INDEX = 0x19080A01,     // non-blocking: tone frequency outside the table
  CODE_VERSION = 0x19080200,
  CODE_FATAL = 0x19081700,
  RF_WRITE = 0x0C600000,
  BBI_WRITE = 0x0CA00009,
  BBI_READ_END = 0x0EA00009,
};
enum : u16 {
  TEST_DATA = 0x60BC,
  NB_BASE_GPRS = 0xA631,
  NB_BASE = 0xB579,
  AB_BASE = 0xA631,
  NORF_PROC = 0x8060,
  NORF_PROC_RAMP = 0x806C,
};
// TX_WINDOW also bounds the receive window in packet mode. TX_POSITION_MIN is the resource index
// that maps to transmit position 0.
enum : u8 { ACK_LOW = 0xA7, TX_WINDOW = 4, TX_POSITION_MIN = 3, PAIRS_MAX = 4 };

u16 Hi(u32 v) { return static_cast<u16>(v >> 16); }
u16 Lo(u32 v) { return static_cast<u16>(v); }

// The mask keeps the index within 0 to 7, so an index of 8 would come back as resource 0; loops
// must test their bound before they call this.
t_dsp_TatTypeRadioResource& Res(t_dsp_TatRadioProgramming* p, u8 i) { return p->a_dsp_TatTypeRadioResource[i & 7]; }

// Announces which answer the test code should wait for: process, queue and the code to return with
// it. Without a registered hook nothing happens.
void Expect(u16 vp_ProcId, u16 vp_QueueType, u16 vp_Code) {
  if (p_dsp_McTatExpect) p_dsp_McTatExpect({vp_ProcId, static_cast<u8>(vp_QueueType), vp_Code});
}

// The last index of a window of four resources from i.
u8 WindowEnd(u8 i) { return i + TX_WINDOW - 1 > 7 ? u8{7} : static_cast<u8>(i + TX_WINDOW - 1); }

void NextRandom() { v_dsp_tatrandom = static_cast<u8>(v_dsp_tatrandom + 1); }

// A receive record with the resource's radio fields, two bursts into the
// CMI buffer, every other field zero.
t_dsp_RxParam RxRecord(const t_dsp_RxParam& r) {
  // Value-initialised, so that fields the test does not set go out as zero and not as stack
  // contents.
  t_dsp_RxParam x{};
  x.Start = r.Start;
  x.Freq = r.Freq;
  x.Tsc = r.Tsc;
  x.Agc = r.Agc;
  x.FreqBand = r.FreqBand;
  x.BurstNumber = 2;
  x.CmiBuffId = 1;
  return x;
}

// The radio fields a transmit resource of either kind shares.
void TxRadio(const t_dsp_TatTypeRadioResource& r, u16* pp_Freq, u8* pp_Band) {
  // Anything other than an access burst is read through the tx member, so the caller must pass a
  // transmit resource.
  if (r.type_resource == DSP_TAT_TX_AB) {
    *pp_Freq = r.s_dsp_TatRadioResource.rach.Freq;
    *pp_Band = r.s_dsp_TatRadioResource.rach.FreqBand;
  } else {
    *pp_Freq = r.s_dsp_TatRadioResource.tx.Freq;
    *pp_Band = r.s_dsp_TatRadioResource.tx.FreqBand;
  }
}

}  // namespace

// ---- Frame programming --------------------------------------------------------------------

void DSP8_11TATRadioResource(t_dsp_TatRadioProgramming* p) {
  // Cleared first so that a frame without packet mode does not keep the allocation of an earlier
  // one.
  v_dsp_tat_Rx_TX_alloc = 0;
  // Start wins when both flags are set; the stop request is then not looked at.
  if (p->StartGPRSMode) {
    t_dsp_StartPacketTransfer s{};
    s.Ttb = 1;
    s.TransferMode = 1;
    DSP6_6CtrlStartPDTCH(&s);
  } else if (p->StopGPRSMode) {
    DSP6_7CtrlStopPDTCH(1);
  }
  // A starting frame still gets its power change, a stopping one does not. A frame without
  // transmit resources leaves TS_nb at 0 and sends no power command.
  if (!p->StopGPRSMode && p->ChangeOneTxPower) {
    t_dsp_CtrlSetPower pw{};
    DSP8_16TATGetTxParam(p, &pw);
    if (pw.TS_nb) DSP7_2CtrlSetTxPower(&pw);
  }
  // A frame that starts or stops packet transfer carries no radio jobs: its resources are left
  // unprocessed.
  if (p->StartGPRSMode || p->StopGPRSMode) return;
  // The allocation and the per-frame job are queued ahead of the radio jobs that belong to them.
  if (p->GPRSMode) {
    DSP8_15TATGetDspRfSetAlloc(p, &v_dsp_tat_Rx_TX_alloc);
    DSP8_12TATCtrlUpdateTSAllocation(v_dsp_tat_Rx_TX_alloc);
    DSP8_13TATEachGPRSFrame();
  }
  u8 i = 0;
  while (i < DSP_TAT_RESOURCES) {
    // Default step of one resource. A handler that serves several with one job moves it further,
    // so that they are not programmed twice.
    u8 vl_Next = static_cast<u8>(i + 1);
    switch (Res(p, i).type_resource) {
      case DSP_TAT_NONE: break;
      case DSP_TAT_DC_OFFSET: DSP8_17TATCtrlDcOffset(p, &i, &vl_Next); break;
      case DSP_TAT_POWER: DSP8_19TATCtrlPower(p, &i, &vl_Next); break;
      case DSP_TAT_POWER_FIXED_AGC: DSP8_20TATCtrlPowerFixedAgc(p, &i, &vl_Next); break;
      case DSP_TAT_SINGLE_RX:
      case DSP_TAT_MULTI_RX: DSP8_18TATCtrlSingleRxMultiRx(p, &i, &vl_Next); break;
      case DSP_TAT_TX_NB:
      case DSP_TAT_TX_AB: DSP8_21TATCtrlSingleTxMultiTx(p, &i, &vl_Next); break;
      case DSP_TAT_TX_SINEWAVE: DSP8_4TATTxNBSinewave(p, &i, &vl_Next); break;
      case DSP_TAT_INTERFERENCE: DSP8_22TATCtrlInterference(p, &i, &vl_Next); break;
      // An unknown type ends the walk, and the remaining resources of the frame are not
      // programmed.
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RESOURCE); return;
    }
    // Guarantees progress: even if a handler leaves the next index at or below i, the walk moves
    // on by one and ends.
    i = vl_Next > i ? vl_Next : static_cast<u8>(i + 1);
  }
}

void DSP8_17TATCtrlDcOffset(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  t_dsp_TatTypeRadioResource& r = Res(p, *pp_Cur);
  t_dsp_DcParam& d = r.s_dsp_TatRadioResource.dc;
  // The measurement gets the resource's own record, and Expect reads ProcId and QueueType from it
  // afterwards, so the two calls cannot be swapped.
  DSP7_5CtrlDcOffsetMeasure(&d);
  Expect(d.ProcId, d.QueueType, r.return_id);
  *pp_Next = static_cast<u8>(*pp_Cur + 1);
}

void DSP8_19TATCtrlPower(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  t_dsp_TatTypeRadioResource& r = Res(p, *pp_Cur);
  t_dsp_RxParam& x = r.s_dsp_TatRadioResource.power;
  // Written into the frame description itself, so a value the caller had set there is lost.
  x.EndReportingPeriod = 0;
  DSP1_0CtrlPowerMeasure(&x);
  Expect(x.ProcId, x.QueueType, r.return_id);
  *pp_Next = static_cast<u8>(*pp_Cur + 1);
}

void DSP8_20TATCtrlPowerFixedAgc(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  t_dsp_TatTypeRadioResource& r = Res(p, *pp_Cur);
  const t_dsp_TatPowerFixedAGCParam& f = r.s_dsp_TatRadioResource.power_agc;
  // Works on a local record, unlike DSP8_19TATCtrlPower: the frame description stays unchanged,
  // and ProcId and QueueType are read from the copy.
  t_dsp_RxParam x = RxRecord(f);
  DSP1_2CtrlPowerMeasureBis(&x, f.vp_Dac);
  Expect(x.ProcId, x.QueueType, r.return_id);
  *pp_Next = static_cast<u8>(*pp_Cur + 1);
}

void DSP8_18TATCtrlSingleRxMultiRx(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  const u8 i = *pp_Cur;
  t_dsp_TatTypeRadioResource& r = Res(p, i);
  const t_dsp_TatRxParam& rx = r.s_dsp_TatRadioResource.rx;
  *pp_Next = static_cast<u8>(i + 1);
  // Outside packet mode one resource is one receive job, and the walk goes on with the next index.
  if (!p->GPRSMode) {
    t_dsp_RxParam x = RxRecord(rx);
    DSP5_1CtrlRxNormalBurst(&x);
    Expect(x.ProcId, x.QueueType, r.return_id);
    return;
  }
  // In packet mode one job serves the whole window, with frequency, band and gain taken from the
  // first resource.
  t_dsp_RxGPRSParam g{};
  g.Freq = rx.Freq;
  g.BurstNumber = 2;
  g.FreqBand = rx.FreqBand;
  g.Agc = rx.Agc;
  DSP13_3CtrlRxGPRSNormalBurst(&g);
  // Every DSP_TAT_MULTI_RX resource in the window waits for the same process but with its own
  // return code. With such resources at 0 and 1 and none at 2 or 3, Expect runs twice and the walk
  // goes on at 2.
  for (u8 k = i; k <= WindowEnd(i); ++k) {
    const t_dsp_TatTypeRadioResource& m = Res(p, k);
    if (m.type_resource != DSP_TAT_MULTI_RX) continue;
    Expect(g.ProcId, 0, m.return_id);
    *pp_Next = static_cast<u8>(k + 1);
  }
}

void DSP8_21TATCtrlSingleTxMultiTx(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  const u8 i = *pp_Cur;
  t_dsp_TatTypeRadioResource& r = Res(p, i);
  u8 vl_Jobs = 0;
  u8 vl_Last = i;
  u8 vl_Ta = 0;
  // Writes the burst data before the transmit job is queued. Transmit resources in the window are
  // numbered from 1 in vl_Jobs, and others are skipped without using up a number.
  for (u8 k = i; k <= WindowEnd(i); ++k) {
    const t_dsp_TatTypeRadioResource& m = Res(p, k);
    // An access burst keeps these starting values, among them data type 3, the changing pattern; a
    // normal burst replaces them with its own.
    t_dsp_TatWriteDataTx d{p->GPRSMode, false, 3, 0};
    if (m.type_resource == DSP_TAT_TX_NB) {
      d.Tx_NB = true;
      d.type_data = m.s_dsp_TatRadioResource.tx.Type_data;
      // The last normal burst of the window decides the timing advance of the packet job; with
      // access bursts alone it stays 0.
      vl_Ta = m.s_dsp_TatRadioResource.tx.TimingAdvance;
    } else if (m.type_resource != DSP_TAT_TX_AB) {
      continue;
    }
    d.position_Tx_in_frame = ++vl_Jobs;
    DSP8_14TATWriteDSPTxBuffer(&d);
    vl_Last = k;
  }
  // One packet job covers the window, with frequency and band from its first resource. The walk
  // goes on behind the last transmit resource found: with bursts at 3 and 4, at index 5.
  if (p->GPRSMode) {
    t_dsp_TxGPRSParam g{};
    TxRadio(r, &g.Freq, &g.FreqBand);
    g.BurstNumber = 2;
    g.TimingAdvance = vl_Ta;
    DSP13_7CtrlTxGPRSNormalBurst(&g);
    *pp_Next = static_cast<u8>(vl_Last + 1);
    return;
  }
  if (r.type_resource == DSP_TAT_TX_NB) {
    const t_dsp_TatTxParam& t = r.s_dsp_TatRadioResource.tx;
    t_dsp_TxParam x{};
    // Timing advance moves the burst earlier by four units of Start per step: Start 1000 with
    // advance 10 becomes 960.
    x.Start = static_cast<s16>(t.Start - 4 * t.TimingAdvance);
    x.Freq = t.Freq;
    x.BurstNumber = 2;
    x.InfoBuffId = true;
    x.FreqBand = t.FreqBand;
    DSP5_2CtrlTxNormalBurst(&x);
  } else {
    const t_dsp_TatTxRachParam& a = r.s_dsp_TatRadioResource.rach;
    t_dsp_TxRachParam x{};
    x.Start = a.Start;
    x.Freq = a.Freq;
    x.BurstNumber = 2;
    x.FreqBand = a.FreqBand;
    // An access burst outside packet mode carries its data in this record, since
    // DSP8_14TATWriteDSPTxBuffer returns early for it. The counter moves on afterwards, so the
    // next burst differs.
    x.RachData = v_dsp_tatrandom;
    NextRandom();
    DSP3_0CtrlTxRach(&x);
  }
  *pp_Next = static_cast<u8>(i + 1);
}

void DSP8_4TATTxNBSinewave(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  const t_dsp_TatTxFillBufferParam& f = Res(p, *pp_Cur).s_dsp_TatRadioResource.fill;
  // Masked over the whole sequence, so that no interrupt can put its own job between the burst,
  // its data and the closing job. DSP8_5TATCtrlTxNoRfExecProc takes no lock and relies on this
  // one.
  const u32 vl_Status = mc_rtk_save_disable_int();
  t_dsp_TxParam x{};
  x.Start = f.Start;
  x.Freq = f.Freq;
  x.Tsc = f.Tsc;
  x.BurstNumber = 2;
  x.InfoBuffId = true;
  x.FreqBand = f.FreqBand;
  DSP8_5TATCtrlTxNoRfExecProc(&x);
  *pp_Next = static_cast<u8>(*pp_Cur + 1);
  // Fill type 0 sends zeros and type 1 alternating bits (0xAAAA); other types are reported as a
  // blocking error.
  u16 vl_Data = 0;
  if (f.Type_data == 1)
    vl_Data = 0xAAAA;
  else if (f.Type_data != 0)
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FILL_TYPE);
  // The low byte of the first job word is the job's length: 0x0111 stands for 17 words, here 7
  // head words and 10 data words. The reserved size, the head and the loops must agree. A null
  // return skips the job.
  if (u16* w = dsp_TxAppend(17)) {
    for (u16 v : {u16{0x0111}, v_dsp_JobId, u16{TEST_DATA}, u16{0}, u16{0}, u16{11}, u16{20}}) *w++ = v;
    for (u32 k = 0; k < 10; ++k) *w++ = vl_Data;
  }
  dsp_TxJob({0x0106, v_dsp_JobId, 0x60A4, 0xF1C4, 0, 0});
  mc_rtk_restore_int(vl_Status);
}

void DSP8_22TATCtrlInterference(t_dsp_TatRadioProgramming* p, const u8* pp_Cur, u8* pp_Next) {
  const u8 i = *pp_Cur;
  t_dsp_TatTypeRadioResource& r = Res(p, i);
  // Counts the unbroken run of interference resources from i; one measurement job then covers all
  // n of them.
  u8 n = 0;
  while (i + n < DSP_TAT_RESOURCES && Res(p, static_cast<u8>(i + n)).type_resource == DSP_TAT_INTERFERENCE) ++n;
  // The record of the first resource carries the request for the whole run; those of the others
  // are not read.
  t_dsp_InterfParam& x = r.s_dsp_TatRadioResource.interf;
  x.EndReportingPeriod = 0;
  x.TS_Inter = n;
  DSP1_4CtrlInterferenceMeasure(&x);
  // The code packs the start index in bits 0 to 3, the middle of return_id in bits 4 to 11 and the
  // run length from bit 12. Index 2, return_id 0x0125 and a run of 3 give 0x3122.
  Expect(x.ProcId, x.QueueType, static_cast<u16>(i | (r.return_id & 0x0FF0) | n << 12));
  *pp_Next = static_cast<u8>(i + n);
}

// ---- Test data and transmission without RF --------------------------------------------------

void DSP8_14TATWriteDSPTxBuffer(t_dsp_TatWriteDataTx* d) {
  // Outside packet mode an access burst has no buffer data; DSP8_21TATCtrlSingleTxMultiTx passes
  // it in the burst request.
  if (!d->Tx_NB && !d->GPRSMode) return;
  const u8 r = v_dsp_tatrandom;
  // The two words are bitwise complements, so an A, B pair holds as many ones as zeros whatever
  // the counter is. With r = 5, A is 0xFA05 and B is 0x05FA.
  const u16 A = static_cast<u16>((255 - r) << 8 | r);
  const u16 B = static_cast<u16>(r << 8 | (255 - r));
  // A normal burst fills seven whole words and two bits of the eighth, which makes its 114 payload
  // bits. An access burst fills two words and four bits of the third, 36 bits. The partial words
  // of the patterns below therefore stay at or below 3 and 15.
  u16 al_Data[8];
  switch (d->type_data) {
    case 0: {
      const u16 al_Nb[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      const u16 al_Ab[8] = {0, 0, 0, 0, 0, 0, 0, 32};
      for (u32 k = 0; k < 8; ++k) al_Data[k] = d->Tx_NB ? al_Nb[k] : al_Ab[k];
      break;
    }
    case 1: {
      const u16 al_Nb[8] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 2};
      const u16 al_Ab[8] = {0xAAAA, 0xAAAA, 10, 0, 0, 0, 0, 32};
      for (u32 k = 0; k < 8; ++k) al_Data[k] = d->Tx_NB ? al_Nb[k] : al_Ab[k];
      break;
    }
    case 2: {
      const u16 al_Nb[8] = {0x1234, 0x5678, 0x9012, 0x3456, 0x7890, 0x1234, 0x5678, 2};
      const u16 al_Ab[8] = {0x1234, 0x5678, 2, 0, 0, 0, 0, 32};
      for (u32 k = 0; k < 8; ++k) al_Data[k] = d->Tx_NB ? al_Nb[k] : al_Ab[k];
      break;
    }
    case 3: {
      // The eighth word holds the last two bits, cut from the complement of the counter: r = 5
      // gives 250 & 3 = 2. The access burst takes the low four bits of the counter, here 5.
      const u16 al_Nb[8] = {A, B, A, B, A, B, A, static_cast<u16>((255 - r) & 3)};
      const u16 al_Ab[8] = {A, B, static_cast<u16>(r & 0xF), 0, 0, 0, 0, 32};
      for (u32 k = 0; k < 8; ++k) al_Data[k] = d->Tx_NB ? al_Nb[k] : al_Ab[k];
      break;
    }
    // An unknown data type returns before anything is queued, as al_Data has no contents then.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DATA_TYPE); return;
  }
  const u16 vl_Base = d->Tx_NB ? (d->GPRSMode ? NB_BASE_GPRS : NB_BASE) : AB_BASE;
  // Positions count from 1 and take 32 words each, a normal burst lying 16 words further in than
  // an access burst: position 1 gives 16 or 0, position 2 gives 48 or 32. Position 0 would wrap to
  // a huge offset.
  const u16 vl_Offset =
      static_cast<u16>(d->Tx_NB ? 32 * d->position_Tx_in_frame - 16 : 32 * d->position_Tx_in_frame - 32);
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (u16* w = dsp_TxAppend(14)) {
    for (u16 v : {u16{0x010E}, v_dsp_JobId, u16{TEST_DATA}, vl_Base, vl_Offset, u16{8}}) *w++ = v;
    for (u16 v : al_Data) *w++ = v;
  }
  mc_rtk_restore_int(vl_Status);
  // Stepped after the data was built from it, and for the changing pattern alone, so fixed
  // patterns do not disturb the sequence.
  if (d->type_data == 3) NextRandom();
}

void DSP8_5TATCtrlTxNoRfExecProc(t_dsp_TxParam* p) {
  // Queues a transmit burst without switching RF, and returns ProcId and QueueType in p. It
  // appends jobs and changes shared state without masking interrupts, so the caller must have done
  // so.
  const u8 vl_Band = rf_BandOfFreq(p->Freq);
  const t_hee_RadioView E;
  const u8 b = pa_BandIndex(vl_Band);
  // Per-band correction of the start time, read as a signed value, so it can move the burst either
  // way. It stays 0 for an unknown band.
  s32 vl_Delay = 0;
  if (b == 255)
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NORF_BAND);
  else
    vl_Delay = static_cast<s16>(E.Generic16(HEE_G_RADIO_DELAY + 2u * b));
  // The sum is cut to 14 bits and bit 14 is set. Start 100 with a delay of -20 gives 0x4050; a
  // negative sum wraps within the 14 bits, -4 giving 0x7FFC.
  const u16 vl_Start = static_cast<u16>(((p->Start + vl_Delay) & 0x3FFF) | 0x4000);
  // A new ramp only after an access burst or a transmit-power change. It
  // takes the normal-burst place of the ramp slot, so that the list handed
  // over starts with it.
  const bool vl_NewRamp = v_dsp_LastTxMode == 3 || v_dsp_TxRamping;
  // The ramp job has to come before the burst job, which then uses NORF_PROC_RAMP and 36 instead
  // of 32 in its head. vl_NewRamp is kept in a variable because the flags it comes from are
  // cleared at the end.
  if (vl_NewRamp) {
    dsp_RampJob(4, a_pa_PowerRamp_Control);
    v_dsp_NewRampSent = 6;
  }
  t_dsp_Control_Mode& c = v_dsp_Control_Mode;
  // Cleared as a whole, so that no field of an earlier burst survives where the branches below
  // assign nothing.
  c = {};
  c.DTX = v_dsp_tch_control.DTX_Flag;
  c.Burst_Number = p->BurstNumber;
  c.TAF = p->Taf;
  // Bursts from the test buffer keep Channel_Mode at 0 and a fixed toggle; the other branch
  // derives both from the traffic channel.
  if (p->InfoBuffId) {
    c.Toggle_Mode = 1;
  } else {
    const t_dsp_tch_control& t = v_dsp_tch_control;
    if (t.TCH_mode != 0) {
      c.Channel_Mode = 3;
      if (p->BurstNumber == 2) dsp_TxJob({0x4104, dsp0_NewJobWord(0x07), 0xB441, 32});
    } else {
      c.Channel_Mode = t.Speech_codec == 0 || t.Speech_codec == 2 ? 1 : 2;
    }
    // The block ends with burst 1 in channel mode 2 and with burst 3 otherwise; Toggle_Mode drops
    // to 0 on that last burst.
    const u8 vl_LastBurst = c.Channel_Mode == 2 ? 1 : 3;
    c.Toggle_Mode = p->BurstNumber == vl_LastBurst ? 0 : 1;
    c.RW_Mode = 0;
  }
  // The first burst of a block gets a job word of its own kind. The same value is returned as
  // QueueType, so the two must stay equal.
  const u8 vl_Low = p->BurstNumber == 0 ? 0x01 : 0x07;
  const u16 vl_ProcId = vl_NewRamp ? NORF_PROC_RAMP : NORF_PROC;
  p->ProcId = vl_ProcId;
  p->QueueType = vl_Low;
  const bool vl_Adc = v_dsp_Always_ADC1A_in_Tx;
  if (vl_Adc && b == 255) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NORF_ADC_BAND);
  // The 32 words match the low byte 0x20 of the head. Ten come from al_Head, the rest from
  // dsp_TxBlock and dsp_Trailer, so w must be handed from one to the next.
  if (u16* w = dsp_TxAppend(32)) {
    // The fourth word is the burst's data address, eight words per burst: burst 2 of the test
    // buffer lies at 0xB579 + 16, the same base and step DSP8_14TATWriteDSPTxBuffer uses for
    // position 1.
    const u16 al_Head[] = {0x1120,
                           dsp0_NewJobWord(vl_Low),
                           vl_ProcId,
                           static_cast<u16>(p->BurstNumber * 8 + (p->InfoBuffId ? 0xB579 : 0xAAFD)),
                           p->Tsc,
                           dsp_ControlWord(),
                           0x2000,
                           static_cast<u16>(p->InfoBuffId ? 0xF072 : 0xAAFA),
                           vl_Start,
                           static_cast<u16>(vl_NewRamp ? 36 : 32)};
    for (u16 v : al_Head) *w++ = v;
    w = dsp_TxBlock(w, p->Freq, vl_Band, E.Generic16(HEE_G_TXBIEN1_NB), vl_Adc);
    dsp_Trailer(w, vl_Band, GD_NORF_TRAILER);
  }
  if (vl_Adc) {
    // Notes the converter reading this burst causes, three bits per reading: the third one (count
    // 2) sets 4 << 6 = 0x100. The test keeps the shift below the word width, while the count goes
    // up in either case.
    if (3u * v_bai_ADC_nb2read < 32) v_bai_ADC_fifo2read |= 4u << (3 * v_bai_ADC_nb2read);
    ++v_bai_ADC_nb2read;
    v_dsp_Forbid_Other_ADC_Reading = true;
    s_bai_Drop_ADC_Current = {4, v_pa_TxPower};
  }
  // The reasons for a new ramp are used up: the next normal burst sends none until the power
  // changes or an access burst comes between.
  v_dsp_TxRamping = 0;
  v_dsp_LastTxMode = 0;
}

// ---- Packet frame ----------------------------------------------------------------------------

void DSP8_15TATGetDspRfSetAlloc(t_dsp_TatRadioProgramming* p, u16* pp_Alloc) {
  u16 a = 0;
  // Receive resource i sets bit i + 8, and transmit resource i sets bit i - 3. Receive at 0 and 1
  // with transmit at 3 gives 0x0301. A transmit resource below index 3 has no bit and is reported
  // instead.
  for (u8 i = 0; i < DSP_TAT_RESOURCES; ++i) {
    const u16 t = Res(p, i).type_resource;
    if (t == DSP_TAT_MULTI_RX) {
      a = static_cast<u16>(a | 1u << (i + 8));
    } else if (t == DSP_TAT_TX_NB || t == DSP_TAT_TX_AB) {
      if (i < TX_POSITION_MIN)
        din3_0GeneralDefense(DIN_GD_BLOCKING, t == DSP_TAT_TX_NB ? GD_TX_INDEX_NB : GD_TX_INDEX_AB);
      else
        a = static_cast<u16>(a | 1u << (i - TX_POSITION_MIN));
    }
  }
  *pp_Alloc = a;
}

void DSP8_12TATCtrlUpdateTSAllocation(u16 a) {
  // The job and the host's own copy of the allocation change under one lock, so interrupt code
  // cannot see a new transmit mask with an old receive list.
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dsp_CondRach = 0;
  dsp_TxJob({0x3104, v_dsp_JobId, 0x801C, a});
  v_dsp_TxAlloc = static_cast<u8>(a & 0xFF);
  v_dsp_NbRx_GPRSBlock = 0;
  u8 vl_Over = 0;
  // Spreads the high byte into one single-bit mask per receive slot, lowest slot first: 0x0301
  // gives the entries 1 and 2 and a count of 2. Positions beyond the fourth are counted, not
  // stored.
  for (u8 t = 0; t < 8; ++t) {
    if (!(a >> (t + 8) & 1)) continue;
    if (v_dsp_NbRx_GPRSBlock < 4)
      a_dsp_RxAlloc[v_dsp_NbRx_GPRSBlock++] = static_cast<u16>(1u << t);
    else
      ++vl_Over;
  }
  mc_rtk_restore_int(vl_Status);
  // The list holds four receive positions; the others are not received.
  if (vl_Over) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RX_ALLOC_OVER);
}

void DSP8_13TATEachGPRSFrame() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Sends the ramp table ahead of the frame job when the power changed or the last transmission
  // was of another mode. v_dsp_CurrentPowerArray is set along with the table choice and must keep
  // matching it.
  if (v_dsp_GprsTxRamping || v_dsp_LastTxMode) {
    v_dsp_GprsTxRamping = 0;
    const s16* pl_Table;
    if (v_dsp_Power1) {
      pl_Table = a_pa_PowerRamp_Control;
      v_dsp_CurrentPowerArray = 1;
    } else {
      pl_Table = a_pa_PowerRamp_Control2;
      v_dsp_CurrentPowerArray = 0;
    }
    // The job carries the table's address in two halves and not its contents, so the table must
    // stay in place after this returns.
    const u32 t = rtk_PtrToU32(pl_Table);
    dsp_TxJob({0x3106, dsp0_NewJobWord(0x07), 0x8004, Hi(t), Lo(t), 0x0200});
  }
  dsp_TxJob({0x3103, dsp0_NewJobWord(ACK_LOW), 0x8014});
  v_dsp_NewGprsFrame = 0;
  mc_rtk_restore_int(vl_Status);
}

void DSP8_16TATGetTxParam(t_dsp_TatRadioProgramming* p, t_dsp_CtrlSetPower* pw) {
  // Collects a level and a position for each transmit resource. Levels 5 and 7 at indexes 3 and 4
  // give PwrInd 5, 0, 7, 1 and TS_nb 2.
  u8 n = 0;
  u8 vl_Over = 0;
  for (u8 i = 0; i < DSP_TAT_RESOURCES; ++i) {
    const t_dsp_TatTypeRadioResource& r = Res(p, i);
    u8 vl_Level, vl_Band;
    switch (r.type_resource) {
      case DSP_TAT_TX_NB:
        vl_Level = r.s_dsp_TatRadioResource.tx.PwrLevel;
        vl_Band = r.s_dsp_TatRadioResource.tx.FreqBand;
        break;
      case DSP_TAT_TX_SINEWAVE:
        vl_Level = r.s_dsp_TatRadioResource.fill.PwrLevel;
        vl_Band = r.s_dsp_TatRadioResource.fill.FreqBand;
        break;
      case DSP_TAT_TX_AB:
        vl_Level = r.s_dsp_TatRadioResource.rach.PwrLevel;
        vl_Band = r.s_dsp_TatRadioResource.rach.FreqBand;
        break;
      // Goes on with the for loop, so a resource that does not transmit takes no pair and the code
      // below sees assigned values.
      default: continue;
    }
    if (n < PAIRS_MAX) {
      pw->PwrInd[2 * n] = vl_Level;
      pw->PwrInd[2 * n + 1] = static_cast<u8>(i - TX_POSITION_MIN);
      // One band serves the whole request: the last resource stored decides it.
      pw->FreqBand = vl_Band;
      ++n;
    } else {
      ++vl_Over;
    }
    // Outside packet mode an access burst ends the search, and TS_nb becomes 8 in place of the
    // number of pairs. The value is nonzero, so the caller does send the command.
    if (!p->GPRSMode && r.type_resource == DSP_TAT_TX_AB) {
      pw->TS_nb = 8;
      return;
    }
  }
  pw->TS_nb = n;
  // The request holds four pairs; the others keep their power.
  if (vl_Over) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PAIRS_OVER);
}

// ---- Audio ---------------------------------------------------------------------------------

void DSP8_0CtrlStartAudioLoop(u8 vp_ViaSideTone) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  dsp_TxJob({0x4105, dsp0_NewJobWord(ACK_LOW), 0xB43F, 16, 0xFFF6});
  // Mutes the receive direction as well. DSP9_2MutingAudio saves and restores the interrupt state
  // itself, so the nesting keeps interrupts masked until the outer restore.
  if (vp_ViaSideTone) DSP9_2MutingAudio(1, 1);
  mc_rtk_restore_int(vl_Status);
}

void DSP8_1CtrlStopAudioLoop() {
  // Leaves the mute flags alone: a receive mute set by the start call lasts until
  // DSP9_2MutingAudio(0, 1).
  const u32 vl_Status = mc_rtk_save_disable_int();
  dsp_TxJob({0x4104, dsp0_NewJobWord(ACK_LOW), 0xB43F, 4});
  mc_rtk_restore_int(vl_Status);
}

void DSP8_6AudioChangeTimeSlot(u8 vp_DSP_timeslot, u8 vp_BBI_timeslot) {
  // The hook is optional and runs before interrupts are masked, so its run time does not add to
  // the locked section.
  if (p_dsp_TatSetAudioChannel) p_dsp_TatSetAudioChannel(vp_BBI_timeslot);
  const u32 vl_Status = mc_rtk_save_disable_int();
  // The slot number is split in two: the low four bits choose a bit of the first mask, the high
  // four a bit of the second. Slot 0x25 gives 0x0020 and 0x0004.
  const u32 vl_High = vp_DSP_timeslot >> 4;
  dsp_TxJob({0x0108, dsp0_NewJobWord(ACK_LOW), 0x00BC, 0xB44B, 25, 2, static_cast<u16>(1u << (vp_DSP_timeslot & 15)),
             static_cast<u16>(vl_High >= 32 ? 0 : 1u << vl_High)});
  mc_rtk_restore_int(vl_Status);
}

void DSP8_7WorkSpeechEncoder() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  // The traffic mode and codec are set before the control and configuration words are fetched, and
  // remain set after the call.
  v_dsp_tch_control.TCH_mode = 0;
  v_dsp_tch_control.Speech_codec = 0;
  const u16 vl_Control = dsp_TchControlWord();
  const u16 vl_Config = dsp_TchConfigWord();
  const u16 vl_Att = p_dsp_TatTotalAttenuation ? *p_dsp_TatTotalAttenuation : u16{0};
  // Seventeen words: eight from the list and nine zeros, matching the 0x11 in the head.
  if (u16* w = dsp_TxAppend(17)) {
    for (u16 v : {u16{0x0111}, dsp0_NewJobWord(ACK_LOW), u16{0x00A4}, u16{0xF2CF}, u16{0x9EBF}, vl_Control, vl_Config,
                  vl_Att})
      *w++ = v;
    for (u32 k = 0; k < 9; ++k) *w++ = 0;
  }
  dsp_TxJob({0x0107, dsp0_NewJobWord(ACK_LOW), 0x00A0, 0x055A, 0, 0, 0x00A0});
  dsp_TxJob({0x0108, dsp0_NewJobWord(ACK_LOW), 0x00A4, 0xF2D2, 0x055A, 0xB140, vl_Control, vl_Config});
  mc_rtk_restore_int(vl_Status);
}

namespace {
// The longest note without an acknowledgement request (20 ms units).
constexpr u16 kToneUntilStopped = 0x7FFF;

void OneNote() {
  // Static, because DSP9_0CtrlStartTone gets a pointer to it: the buffer stays valid after this
  // returns.
  static u16 a_Note[16];
  // A note of length 0 ends the tone at once: the test tone sounds until stopped.
  if (s_dsp_tone.tone_lenght == 0) s_dsp_tone.tone_lenght = kToneUntilStopped;
  // Reads 16 words in a row starting at ampl_input, so the order and packing of the t_tone fields
  // from there on must not change.
  const u16* s = &s_dsp_tone.ampl_input;
  for (u32 k = 0; k < 16; ++k) a_Note[k] = s[k];
  DSP9_0CtrlStartTone(1, a_Note);
}
}  // namespace

void DSP8_10TATGenerateTone(u8 vp_tone_vol, u8 vp_tone_freq) {
  // The frequency index comes from the PC: one outside the table plays nothing.
  if (vp_tone_freq >= DSP_TONES) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TONE_INDEX);
    return;
  }
  // Volumes 0 to 3 become 0x1000 to 0x4000, so 2 gives 0x3000. A higher volume keeps the amplitude
  // of the previous tone.
  if (vp_tone_vol <= 3) s_dsp_tone.ampl_1 = static_cast<u16>(0x1000 * (vp_tone_vol + 1));
  const s_dsp_CosSinTG& t = a_dsp_ToneTable[vp_tone_freq];
  s_dsp_tone.cos_omega_1 = t.cos_omega;
  s_dsp_tone.sin_omega_1 = t.sin_omega;
  OneNote();
}

void DSP8_24TATGenerateTone2(u16 vp_tone_vol, s_dsp_CosSinTG vp_tone_CosSin) {
  // Takes amplitude and oscillator values as given, with no step or table lookup; the other tone
  // fields stay as last set.
  s_dsp_tone.ampl_1 = vp_tone_vol;
  s_dsp_tone.cos_omega_1 = vp_tone_CosSin.cos_omega;
  s_dsp_tone.sin_omega_1 = vp_tone_CosSin.sin_omega;
  OneNote();
}

// ---- Chip registers, version, breakdown -------------------------------------------------------

void DSP8_3WriteICRegisters(u8 vp_Type, u16 vp_Data, u8 vp_Adr) {
  // The two chips place their fields differently. Type 1 with data 0x12 and address 3 gives
  // 0x0C600483, type 2 gives 0x0CA01239. Addresses are not masked, so one above 63 for type 1 or
  // above 15 for type 2 would run into the data bits.
  u32 vl_Word;
  if (vp_Type == 1)
    vl_Word = RF_WRITE | static_cast<u32>(vp_Data) << 6 | vp_Adr;
  else if (vp_Type == 2)
    vl_Word = BBI_WRITE | static_cast<u32>(vp_Data) << 8 | static_cast<u32>(vp_Adr) << 4;
  else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CHIP);
    return;
  }
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Six words: four of head and the 32-bit serial word as two halves.
  if (u16* w = dsp_SciAppend(6)) {
    *w++ = 0x0206;
    *w++ = dsp0_NewJobWord(ACK_LOW);
    *w++ = 3;
    *w++ = 1;
    dsp_PutSerial(w, vl_Word);
  }
  mc_rtk_restore_int(vl_Status);
}

void DSP8_25ReadBBIRegister(u8 vp_BBI_Register, u8 vp_BBI_SubRegister) {
  // Register in the high four bits, subregister in the low four: 5 and 3 give 0x53, and the first
  // serial word becomes 0x0CA05309. Larger numbers are cut to four bits.
  const u32 vl_Field = static_cast<u32>((vp_BBI_Register & 0xF) << 4 | (vp_BBI_SubRegister & 0xF));
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (u16* w = dsp_SciAppend(8)) {
    *w++ = 0x0208;
    *w++ = dsp0_NewJobWord(ACK_LOW);
    *w++ = 6;
    *w++ = 0x8002;
    // The first serial word selects the register, the second performs the read, so their order
    // matters. This function just queues them and returns no value.
    w = dsp_PutSerial(w, BBI_WRITE | vl_Field << 8);
    dsp_PutSerial(w, BBI_READ_END);
  }
  mc_rtk_restore_int(vl_Status);
}

u16 DSP8_2ReadDSPVersion() {
  // Talks to the DSP directly instead of through the job list and waits for the answer, so
  // interrupts stay masked over the request and the reply; other traffic in between would mix with
  // the words read.
  const u32 vl_Status = mc_rtk_save_disable_int();
  // The leading 9 counts all words sent, itself included; the job behind it has 8, as the low byte
  // of 0x4108 says.
  for (u16 v : {u16{9}, u16{0x4108}, u16{0xEFA0}, u16{0xB443}, u16{2}, u16{0xF158}, u16{0xEFA0}, u16{0}, u16{1}})
    dsp0_WriteWord(v, CODE_VERSION);
  dsp0_CommitTrace();
  u16 al_Answer[5];
  for (u16& v : al_Answer) v = dsp0_ReadWord(CODE_VERSION);
  dsp0_CommitTrace();
  mc_rtk_restore_int(vl_Status);
  // The low byte of the expected head, 5, matches the five words read. The version is the last of
  // them.
  if (al_Answer[0] != 0xC005) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_VERSION_HEAD);
  if (al_Answer[2] != 0x1004) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_VERSION_ID);
  return al_Answer[4];
}

void DSP8_23MpFatal(u8 vp_ImmediateSendingAndExecution, u16 vp_dsp_BD_name) {
  // The value 1 writes the command straight to the DSP without waiting for the job list to be
  // sent; any other value queues it as an ordinary job. The leading 4 again counts the words
  // written.
  if (vp_ImmediateSendingAndExecution == 1) {
    for (u16 w : {u16{4}, u16{3}, u16{0x05BB}, vp_dsp_BD_name}) dsp0_WriteWord(w, CODE_FATAL);
    dsp0_CommitTrace();
    return;
  }
  dsp_TxJob({0x0104, dsp0_NewJobWord(ACK_LOW), 0x00C4, vp_dsp_BD_name});
}
