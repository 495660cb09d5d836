// Expect lists: what the frame's DSP orders will answer, ring by result
// queue, and the AGC helpers shared by the result handlers.
#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"

namespace {

t_expect_code* RingStart(u8 q) { return s_l1s_Gl.ret + q * L1S_RING; }
u16* DebugStart(u8 q) { return s_l1s_Gl.debug + q * L1S_RING; }

void Append(int X, u16 vp_ProcId, u8 q) {
  t_seq_global& g = s_l1s_Gl;
  if (g.wret[q] >= RingStart(q) + L1S_RING) {  // the ring is full: nothing is written outside it
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0A01);
    return;
  }
  *g.wret[q]++ = static_cast<t_expect_code>(X);
  *g.wdebug[q]++ = vp_ProcId;
}

// Calls vp_Visit on each pending entry of ring q, from the read to the
// write position, following an end-of-lap 0 back to the ring's start.
template <typename F>
bool Walk(u8 q, F vp_Visit) {
  t_expect_code* p = s_l1s_Gl.rret[q];
  t_expect_code* const pl_End = RingStart(q) + L1S_RING;
  for (u32 n = 0; n < 2u * L1S_RING && p != s_l1s_Gl.wret[q]; ++n) {
    if (p >= pl_End || *p == 0) {
      p = RingStart(q);
      continue;
    }
    if (!vp_Visit(*p)) return false;
    ++p;
  }
  return true;
}

template <typename F>
void WalkAll(F vp_Visit) {
  for (u8 q = 0; q < L1S_NB_RINGS; ++q) Walk(q, vp_Visit);
}

enum : s16 { AGC_MAX = 101, AGC_MIN = -220, POWER_MAX = 100 };

}  // namespace

void l1s56_17L1sExpect(int X, t_dsp_RxParam* S) { Append(X, S->ProcId, S->QueueType & 0xF); }

void l1s66_14L1sExpect_N(int X, t_dsp_RxParam* S, int N) {
  Append(X, S->ProcId, (S->QueueType >> (4 * N)) & 0xF);
}

u16 l1s60_1GetExpectCode() {
  t_seq_global& g = s_l1s_Gl;
  const u8 q = g.QueueType;
  if (q >= L1S_NB_RINGS) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133C0101);
    return 0;
  }
  for (;;) {
    // A rewind's 0 behind the last entry read sends the reader back too.
    if (g.rret[q] != g.wret[q] && (g.rret[q] >= RingStart(q) + L1S_RING || *g.rret[q] == 0)) {
      g.rret[q] = RingStart(q);
      g.rdebug[q] = DebugStart(q);
    }
    if (g.rret[q] == g.wret[q]) {
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133C0101);
      return 0;
    }
    const t_expect_code vl_Code = *g.rret[q]++;
    const u16 vl_ProcId = *g.rdebug[q]++;
    if (g.rret[q] >= RingStart(q) + L1S_RING || *g.rret[q] == 0) {
      g.rret[q] = RingStart(q);
      g.rdebug[q] = DebugStart(q);
    }
    if (vl_Code == L1S_CODE_CANCELLED) continue;
    if (q == 0 && vl_ProcId != a_Dsp_ProcId[0] &&
        !(vl_ProcId == 0x4044 && (a_Dsp_ProcId[0] == 0x4048 || a_Dsp_ProcId[0] == 0x404C))) {
      DSP0_5MakeReset();
    }
    return vl_Code;
  }
}

void l1s58_10CheckWraparound() {
  t_seq_global& g = s_l1s_Gl;
  for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
    const long vl_Pos = g.wret[q] - RingStart(q);
    if (vl_Pos > L1S_RING - 1) l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133A0A01);
    // Rewinding onto an unread entry at the ring's start would make every
    // pending entry look read: the write position then stays until the
    // reader has left the start.
    const bool vl_UnreadAtStart = g.rret[q] == RingStart(q) && g.rret[q] != g.wret[q];
    if (vl_Pos >= L1S_RING_REWIND && !vl_UnreadAtStart) {
      if (vl_Pos < L1S_RING) *g.wret[q] = 0;
      g.wret[q] = RingStart(q);
      g.wdebug[q] = DebugStart(q);
    }
  }
}

bool l1s6_18CheckExpectedCodeArray() {
  for (u8 q = 0; q < L1S_NB_RINGS; ++q)
    if (!Walk(q, [](t_expect_code& c) { return c == L1S_CODE_CANCELLED; })) return false;
  return true;
}

void l1s8_2ModeIgnDspRead() {
  WalkAll([](t_expect_code& c) {
    if (c >= 1 && c < L1S_CODE_IGNORE) c = static_cast<t_expect_code>(c + L1S_CODE_IGNORE);
    return true;
  });
}

void l1s8_13SelectIgnDspRead(t_expect_code vp_DspRead1, t_expect_code vp_DspRead2) {
  WalkAll([=](t_expect_code& c) {
    if (c >= vp_DspRead1 && c <= vp_DspRead2) c = static_cast<t_expect_code>(c + L1S_CODE_IGNORE);
    return true;
  });
}

void l1s8_ReplaceDspRead(t_expect_code vp_Low, t_expect_code vp_High, t_expect_code vp_By) {
  WalkAll([=](t_expect_code& c) {
    if ((c >= vp_Low && c <= vp_High) || (c >= vp_Low + L1S_CODE_IGNORE && c <= vp_High + L1S_CODE_IGNORE))
      c = vp_By;
    return true;
  });
}

s16 l1s55_0AdjustAgc(s16 measured, s16 current, s16 step) {
  s16 d = static_cast<s16>(measured - current);
  if (d > step)
    d = static_cast<s16>(d > 2 * step ? 2 * step : step);
  else if (d < -step)
    d = static_cast<s16>(-step);
  const s32 vl_Agc = current + d;
  return static_cast<s16>(vl_Agc >= AGC_MAX ? AGC_MAX : vl_Agc <= AGC_MIN ? AGC_MIN : vl_Agc);
}

s16 l1s56_21RestrictHalfDbPower(s16 power) {
  return power > POWER_MAX ? s16{POWER_MAX} : power < AGC_MIN ? s16{AGC_MIN} : power;
}
