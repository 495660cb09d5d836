// Line status in both directions: breaks, flow control and the SB and X
// filters.
#include "dsm0int.h"

namespace {

// The length of the break the buffer's reader stopped at (the marker goes),
// else 0.
u8 TakeBreak(t_dsm_Buffer& b) {
  // A queued break is given out only when the reader has reached it, which keeps it in order with
  // the data.
  if (!b.v_BreakPending || b.v_NumOfBreaks == 0) return 0;
  const u8 vl_Len = b.a_Break[b.v_BreakFirst].v_BreakLen;
  b.v_BreakFirst = static_cast<u8>((b.v_BreakFirst + 1) % DSM_MAX_BREAKS);
  const u32 vl_Saved = mc_rtk_save_disable_irq();  // the writer adds markers
  --b.v_NumOfBreaks;
  mc_rtk_restore_irq(vl_Saved);
  // Cleared last, when the marker is gone, so that reading resumes behind the break instead of
  // stopping at it again.
  b.v_BreakPending = false;
  return vl_Len;
}

// Flow control on a buffer: true while the other side must stop.
bool Overflow(t_dsm_Buffer& b) {
  // The two limits give hysteresis: between them the last answer stands, so the flow does not flip
  // with each byte.
  if (b.v_ByteCount >= DSM_FLOW_HIGH) b.v_Overflow = true;
  if (b.v_Overflow && b.v_ByteCount <= DSM_FLOW_LOW) b.v_Overflow = false;
  return b.v_Overflow;
}

// The status for the terminal, computed afresh.
void ComputeDn(t_dsm& d, t_dsm_StatusParam* pp_Out) {
  // This takes the break off its queue, so the computed status must reach the terminal or the
  // break is lost.
  pp_Out->v_BreakLen = TakeBreak(*d.p_BufferDn);
  // A filling uplink buffer stops the terminal whatever the filtered X bit says.
  pp_Out->v_X = Overflow(*d.p_BufferUp) ? 1 : d.p_XFilter->v_Output;
  pp_Out->v_SA = d.v_Connect != DSM_NO_CARRIER ? 0 : 1;
  pp_Out->v_SB = d.p_SBFilter->v_Output;
}

}  // namespace

u8 dsm5_05Filter(u8 vp_Bit, t_dsm_Filter* pp_Filter) {
  t_dsm_Filter& f = *pp_Filter;
  // One bits count up and zero bits down. With v_OneToZeroThreshold 50 and v_ZeroToOneThreshold
  // 100, a counter at 100 needs 50 zeros for the output to fall, and is then set to 1. From there
  // 50 ones bring it to 51, the output rises, and the counter jumps to 100.
  if (vp_Bit)
    ++f.v_Counter;
  else if (f.v_Counter > 0)
    --f.v_Counter;
  if (f.v_Counter <= f.v_OneToZeroThreshold && f.v_Output == 1) {
    f.v_Counter = 0;
    f.v_Output = 0;
  } else if (f.v_Counter > f.v_OneToZeroThreshold && f.v_Output == 0) {
    f.v_Counter = f.v_ZeroToOneThreshold;
    f.v_Output = 1;
  }
  if (f.v_Counter < 1) f.v_Counter = 1;
  if (f.v_Counter > f.v_ZeroToOneThreshold) f.v_Counter = f.v_ZeroToOneThreshold;
  return f.v_Output;
}

void dsm5_06InitFilters(t_dsm* pp_Dsm) {
  // The period must be set and not zero before this call. Times become frame counts: a period of
  // 20 gives 250 and 260 for SB, and 50 and 100 for X.
  const u16 t = pp_Dsm->v_TickPeriod;
  *pp_Dsm->p_SBFilter = {static_cast<u16>(5000 / t), static_cast<u16>(5200 / t), static_cast<u16>(5200 / t), 1};
  *pp_Dsm->p_XFilter = {static_cast<u16>(1000 / t), static_cast<u16>(2000 / t), static_cast<u16>(2000 / t), 1};
}

t_dsm_StatusParam* dsm5_01ReadFlow() {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  // A status found by dsm5_08ReadFlowPending goes out first, since computing a new one would
  // overwrite a break it already holds.
  if (d->v_PendingDnStatusOut) {
    d->v_PendingDnStatusOut = false;
    return d->p_DnStatusOut;
  }
  ComputeDn(*d, d->p_DnStatusOut);
  return d->p_DnStatusOut;
}

bool dsm5_08ReadFlowPending() {
  t_dsm* d = p_dsm;
  if (d == nullptr) return false;
  if (d->v_PendingDnStatusOut) return true;
  // Computed into a local copy, so that the last status given out is still there to compare with.
  t_dsm_StatusParam s;
  ComputeDn(*d, &s);
  const t_dsm_StatusParam& o = *d->p_DnStatusOut;
  // A break is news even when the last status carried one as long.
  if (s.v_BreakLen == 0 && s.v_SA == o.v_SA && s.v_SB == o.v_SB && s.v_X == o.v_X && s.v_BreakLen == o.v_BreakLen)
    return false;
  *d->p_DnStatusOut = s;
  // Keeps the status for dsm5_01ReadFlow. Until it is fetched, further calls return true without
  // computing again.
  d->v_PendingDnStatusOut = true;
  return true;
}

t_dsm_StatusParam* dsm5_03RdFlow() {
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  t_dsm_StatusParam& o = *d->p_UpStatusOut;
  const t_dsm_StatusParam& pc = *d->p_UpStatusIn;
  o.v_BreakLen = TakeBreak(*d->p_BufferUp);
  // Masked to one bit because dsm6_06RA0UplinkData shifts these fields side by side into one
  // octet.
  o.v_SA = pc.v_SA & 1;
  // When the downlink buffer is filling up, both bits go to 1 whatever the terminal set, which
  // asks the network to stop.
  if (Overflow(*d->p_BufferDn)) {
    o.v_X = 1;
    o.v_SB = 1;
  } else {
    o.v_SB = pc.v_SB & 1;
    o.v_X = pc.v_SB & 1;
  }
  return &o;
}

void dsm5_02WriteFlow(t_dsm_StatusParam* pp_Status) {
  t_dsm* d = p_dsm;
  if (d == nullptr || pp_Status == nullptr) return;
  *d->p_UpStatusIn = *pp_Status;
  // The bits are simply overwritten by the next status, but a break is queued at the current write
  // position.
  if (pp_Status->v_BreakLen != 0) dsm3_12AddBreak(d->p_BufferUp, pp_Status->v_BreakLen);
}

// The order of calls matters: data that came before the break must already be in the downlink
// buffer.
void dsm5_04WrFlow(const t_dsm_StatusParam* pp_Status) {
  t_dsm* d = p_dsm;
  if (d == nullptr || pp_Status == nullptr) return;
  *d->p_DnStatusIn = *pp_Status;
  if (pp_Status->v_BreakLen != 0) dsm3_12AddBreak(d->p_BufferDn, pp_Status->v_BreakLen);
}
