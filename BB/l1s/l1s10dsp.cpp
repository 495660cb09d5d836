// Readers the GSM result codes share: the serving-cell block and burst
// reads with their timing and frequency bookkeeping, the paging filter,
// cancelling and ignoring pending results, decoded SACCH and SDCCH
// delivery.
#include "din3gd.h"
#include "l1s.h"
#include "l1s60int.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

namespace {

enum : u16 { RXQUAL_MAX = 655, FOI_RE_MIN = 130 };
enum : u8 { SNR_MIN = 2, TRACE_PROCESS = 89, TRACE_TXPWR = 8, TRACE_TA = 10 };
enum : u8 { PD_RR = 6, PAGING_REQUEST_1 = 0x21, SAPI_3 = 3, ERR_SCH = 8, ERR_NEIGH_BCCH = 13 };

// QueueType picks the ring, so cancelling and ignoring touch the codes of the current queue and
// leave the other rings alone.
t_expect_code* Ring() { return s_l1s_Gl.ret + (s_l1s_Gl.QueueType % L1S_NB_RINGS) * L1S_RING; }

// Toi and Snr have one field for both kinds of burst, so the latest burst overwrites them
// whichever cell it came from.
void Debug(s16 vp_Toi, s16 vp_Foi, s16 vp_FoiIm, s16 vp_FoiRe, u16 vp_Snr, bool vp_Serving) {
  t_l1s_Dbg& d = s_l1s_Dbg;
  d.Toi = vp_Toi;
  (vp_Serving ? d.Serv_Foi : d.Foi) = vp_Foi;
  (vp_Serving ? d.Serv_Foi_Im : d.Foi_Im) = vp_FoiIm;
  (vp_Serving ? d.Serv_Foi_Re : d.Foi_Re) = vp_FoiRe;
  d.Snr = static_cast<s16>(vp_Snr);
}

u16 ClipRxQual(u16 vp_RxQual) { return vp_RxQual > RXQUAL_MAX ? u16{RXQUAL_MAX} : vp_RxQual; }

// A decoded dedicated block: the serving-burst bookkeeping, its quality clipped.
t_dsp_Rx_NB_Decode& DedicatedBlock() {
  // Nothing is fetched from the DSP here: the block must already lie in the result slot. The
  // clipped quality is written back into the slot, so later readers see it too.
  t_dsp_Rx_NB_Decode& r = l1s10_Result().rxnbdecode;
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
  r.RxQual = ClipRxQual(r.RxQual);
  return r;
}

}  // namespace

// The slot follows QueueType, so a reference taken here belongs to the queue that was current at
// the time of the call.
t_DspResult& l1s10_Result() { return a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES]; }
t_dsp_Rx_NB_Info& l1s10_Info() { return *reinterpret_cast<t_dsp_Rx_NB_Info*>(l1s10_Result().words); }

void l1s10_Bookkeeping(s16 vp_FoiRe, s16 vp_FoiIm, u16 vp_Snr, s16 vp_Toi, s16 vp_Foi, bool vp_Serving) {
  t_l1s_Afc& a = s_l1s_Afc;
  // FoiNb counts each burst, also one whose real part is too small to enter the sums below.
  a.FoiNb += 1;
  if (vp_FoiRe >= FOI_RE_MIN) {
    a.SumFoiRe += vp_FoiRe;
    a.SumFoiIm += vp_FoiIm;
  }
  // Timing from a burst with an SNR of 2 or less is left out of both sum and count, which keeps
  // their quotient a true mean.
  if (vp_Snr > SNR_MIN) {
    s_l1s_Gl.toi_count += 1;
    s_l1s_Gl.toi_sum = static_cast<s16>(s_l1s_Gl.toi_sum + vp_Toi);
  }
  Debug(vp_Toi, vp_Foi, vp_FoiIm, vp_FoiRe, vp_Snr, vp_Serving);
}

void l1s10_BcchPowerWindow(s16 vp_Power) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  i.NbBcchPower = static_cast<u8>(i.NbBcchPower + 1);
  s16& vl_Sample = i.BcchPower[i.IndexBcchPower % L1S_BCCH_POWERS];
  // NbBcchPower has already been incremented, so the first L1S_BCCH_POWERS samples overwrite what
  // an earlier window left, and later ones add to the cell the index has come round to.
  vl_Sample = static_cast<s16>(i.NbBcchPower > L1S_BCCH_POWERS ? vl_Sample + vp_Power : vp_Power);
  i.IndexBcchPower = static_cast<u8>(i.IndexBcchPower + 1);
  if (i.IndexBcchPower > L1S_BCCH_POWERS - 1) i.IndexBcchPower = 0;
  s_l1s_Gl.c0_agc = l1s55_0AdjustAgc(vp_Power, s_l1s_Gl.c0_agc, 8);
}

// Keeps the first three offsets after a wake-up. The counter stops at 3, so later calls change
// nothing until it is set back to 0.
void l1s10_WakeUpFoi(s16 vp_Foi) {
  t_l1s_Dbg& d = s_l1s_Dbg;
  switch (d.FramesAfterWakeUp) {
    case 0: d.Foi_B0 = vp_Foi; break;
    case 1: d.Foi_B1 = vp_Foi; break;
    case 2: d.Foi_B2 = vp_Foi; break;
    default: return;
  }
  d.FramesAfterWakeUp += 1;
}

void l1s10_2RxNbDecodeCcch() {
  const u8 m = s_l1s_Gl.mode;
  if (m < L1S_MODE_IDLE || m > L1S_MODE_FULL_CCCH) l1t_GeneralDefense(DIN_GD_BLOCKING, 0x130A0200);
  t_dsp_Rx_NB_Decode& r = l1s10_Result().rxnbdecode;
  // The read fills the slot that r refers to, so it has to come before the three consumers below.
  dsp5_5ReadRx_NB_Decode(&r);
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
  l1s10_BcchPowerWindow(r.PowerMeasure);
  l1s10_WakeUpFoi(r.Foi);
}

// Both ends of the range are included. Entries are overwritten in place, so the remaining codes
// keep their positions in the ring.
void l1s10_3CancelDspRead(u16 first, u16 last) {
  t_expect_code* r = Ring();
  for (u32 k = 0; k < L1S_RING; ++k)
    if (r[k] >= first && r[k] <= last) r[k] = L1S_CODE_CANCELLED;
}

// Unlike cancelling, the added offset keeps the original code recoverable from the entry.
void l1s10_4IgnoreDspRead(u16 code) {
  t_expect_code* r = Ring();
  for (u32 k = 0; k < L1S_RING; ++k)
    if (r[k] == code) r[k] = static_cast<t_expect_code>(code + L1S_CODE_IGNORE);
}

// Octet 1 is the protocol discriminator, octet 2 the message type. Other messages than Paging
// Request 1 count as empty just when octet 0 is 1. For a Paging Request 1, octet 4 = 1 and octet 5
// = 0xF0 is empty, since 0xF0 & 7 is 0.
bool l1s10_5DetectEmptyPaging() {
  const u8* d = l1s10_Result().rxnbdecode.Data;
  if (d[1] != PD_RR) return true;
  if (d[2] != PAGING_REQUEST_1) return d[0] == 1;
  // The first mobile identity: none, or one octet of type "no identity".
  return d[4] == 0 || (d[4] == 1 && (d[5] & 7) == 0);
}

// Returns 1 when the block was dropped as empty, 0 when it was passed on.
u8 l1s10_6FilterPaging() {
  if (l1s10_5DetectEmptyPaging()) return 1;
  l1s9_9SendMpRxPagchInd();
  return 0;
}

void l1s10_7RxNbInfo() {
  const t_dsp_Rx_NB_Info& r = l1s10_Info();
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
}

void l1s10_8RxNbDecodeSacch() {
  t_dsp_Rx_NB_Decode& r = DedicatedBlock();
  t_ded_local& d = s_l1s_Lo.ded;
  // The quality of a bad block goes into these sums as well; Bfi is looked at further down.
  d.rxqual_sub = static_cast<u16>(d.rxqual_sub + r.RxQual);
  d.nr_rxqual_sub += 1;
  d.rxqual_sub_no_dtx_dl = static_cast<u16>(d.rxqual_sub_no_dtx_dl + r.RxQual);
  d.nr_rxqual_sub_no_dtx_dl += 1;
  s_l1s_Gl.bfi = r.Bfi;
  d.SACCH_received = 1;
  // A good block is also marked bad for the readers of in_SACCH when report_period_over_2 is not
  // 1; in_SACCH then keeps its previous content, while the debug counters still record the block
  // as good.
  if (r.Bfi || d.report_period_over_2 != 1) {
    d.bfi_SACCH = 1;
  } else {
    for (u32 k = 0; k < PH_L2_FRAME; ++k) d.in_SACCH[k] = r.Data[k];
    d.bfi_SACCH = 0;
    // The first two octets are the layer 1 header: ordered power in the low five bits, timing
    // advance in the low seven of the next. 0x2B gives power 11. The range check may change the
    // value, so it runs before the trace.
    d.txpwr_ordered = r.Data[0] & 31;
    l1s6_26CheckGmskTxPowerRange(&d.txpwr_ordered, s_l1s_Gl.FreqBand);
    d.ta_ordered = r.Data[1] & 127;
    // The SAPI sits in bits 2 to 4 of the address octet: 0x0D gives 3, 0x01 gives 0. The flag is
    // set here but not cleared.
    if (((r.Data[2] >> 2) & 7) == SAPI_3) d.SACCH_toggle = 1;
    tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_TXPWR, nullptr, 1, &d.txpwr_ordered);
    tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_TA, nullptr, 1, &d.ta_ordered);
  }
  // Runs for good and bad blocks alike, after bfi_SACCH has been settled.
  l1s6_6RlcHandling();
  (r.Bfi ? s_l1s_Dbg.Sacch_KO : s_l1s_Dbg.Sacch_OK) += 1;
}

void l1s10_9RxNbDecodeSdcch() {
  t_dsp_Rx_NB_Decode& r = DedicatedBlock();
  t_ded_local& d = s_l1s_Lo.ded;
  d.rxqual_serv = static_cast<u16>(d.rxqual_serv + r.RxQual);
  d.nr_rxqual += 1;
  if (r.Bfi)
    l1s9_15SendErrorInd(12);
  else
    l1s9_10SendMpRxDcchInd(r.Data);
  (r.Bfi ? s_l1s_Dbg.Sdcch_KO : s_l1s_Dbg.Sdcch_OK) += 1;
}

// Returns false without sending an error, which leaves the caller to decide; l1s10_SchFailed does
// the reporting.
bool l1s10_NeighSch(bool vp_AfterFch) {
  t_seq_global& g = s_l1s_Gl;
  t_DspResult& sl_Slot = l1s10_Result();
  u16 vl_Bfi;
  u16 vl_Snr;
  s16 vl_Toi, vl_Foi = 0;
  if (vp_AfterFch) {
    dsp2_5ReadRxSchImmediate(&sl_Slot.schImm);
    vl_Bfi = sl_Slot.schImm.Bfi, vl_Snr = sl_Slot.schImm.Snr, vl_Toi = sl_Slot.schImm.Toi;
  } else {
    dsp2_7ReadRxSch(&sl_Slot.sch);
    vl_Bfi = sl_Slot.sch.Bfi, vl_Snr = sl_Slot.sch.Snr, vl_Toi = sl_Slot.sch.Toi, vl_Foi = sl_Slot.sch.Foi;
  }
  // Cleared before the quality test, so a failed read ends the activity too.
  g.ncell_SCH_active = 0;
  if (vl_Bfi != 0 || vl_Snr <= SNR_MIN) return false;
  t_l1s_Dbg& d = s_l1s_Dbg;
  if (vp_AfterFch) {
    // The frame number is moved on before the confirmation goes out.
    g.neigh_fn = static_cast<u16>(g.neigh_fn + 1);
    l1s9_19SendMpRxSchImCnf();
  } else {
    l1s9_3SendMpRxSchCnf();
    d.Foi = vl_Foi;
  }
  d.Sch_OK += 1;
  d.Toi = vl_Toi;
  d.Snr = static_cast<s16>(vl_Snr);
  return true;
}

void l1s10_SchFailed() {
  l1s9_15SendErrorInd(ERR_SCH);
  s_l1s_Dbg.Sch_KO += 1;
}

// The reference is returned for a bad block too, so the caller has to check Bfi before using the
// data.
const t_dsp_Rx_NB_Decode& l1s10_NeighBcch(bool vp_High) {
  t_dsp_Rx_NB_Decode& r = l1s10_Result().rxnbdecode;
  dsp5_5ReadRx_NB_Decode(&r);
  if (r.Bfi) {
    if (vp_High)
      l1s9_26SendMpPackErrorInd(ERR_NEIGH_BCCH);
    else
      l1s9_15SendErrorInd(ERR_NEIGH_BCCH);
  } else if (vp_High) {
    l1s9_32SendMpPackRxBcchCnf();
  } else {
    l1s9_8SendMpRxBcchCnf();
  }
  (r.Bfi ? s_l1s_Dbg.BcchN_KO : s_l1s_Dbg.BcchN_OK) += 1;
  return r;
}
