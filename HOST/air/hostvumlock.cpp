// Frame lock of virtual Um; see hostvumlink.h.
#include <cmath>

#include "hostvumlink.h"

namespace {

// Loop gains per frame that brings errors: a twentieth of the phase error
// at once, its integral into the period (somewhat overdamped with an error
// every dozen frames, as an idle cell sends them: the period settles in
// about ten seconds, its noise stays near 10 ppm, the phase's well under
// a millisecond with 2 ms of jitter).
constexpr double kPhaseGain = 0.05;
constexpr double kPeriodGain = 0.00002;
// The period stays within 500 ppm of 60/13 ms.
constexpr double kNominal = 60000000.0 / 13.0;
constexpr double kPeriodSpan = kNominal * 500e-6;
// A frame shortened by a delay taken back keeps at least this share.
constexpr double kShortestFrame = 0.5;

s64 Wrapped(s64 vp_Frames) {
  s64 d = vp_Frames % AIR_HYPERFRAME;
  if (d < 0) d += AIR_HYPERFRAME;
  if (d >= AIR_HYPERFRAME / 2) d -= AIR_HYPERFRAME;
  return d;
}

}  // namespace

void FrameLock::Reset() { *this = FrameLock(); }

void FrameLock::Tick(u64 vp_Frame, u64 vp_Ns) {
  if (v_Ticked && vp_Frame <= v_Frame) {  // the frame timer restarted
    v_Locked = false;
    v_Jump = 0;
  }
  v_Frame = vp_Frame;
  v_Start = vp_Ns;
  v_Ticked = true;
}

void FrameLock::SetDelay(double vp_Ns) {
  if (vp_Ns == v_Delay) return;
  if (v_Locked) v_Jump += vp_Ns - v_Delay;
  v_Delay = vp_Ns;
}

void FrameLock::Arrival(u32 vp_Fn, u64 vp_Ns) {
  if (!v_Ticked || vp_Fn >= AIR_HYPERFRAME) return;
  const double vl_Since = static_cast<double>(static_cast<s64>(vp_Ns - v_Start)) + v_Delay;
  if (v_Locked) {
    const s64 vl_Frames = Wrapped(static_cast<s64>(vp_Fn) - v_Offset - static_cast<s64>(v_Frame % AIR_HYPERFRAME));
    const double e = vl_Since - static_cast<double>(vl_Frames) * v_Period;
    // No block comes before its frame: one a frame early shows that the
    // lock was taken on a late one (or that the network restarted); it is
    // taken again on this one.
    if (e >= -v_Period) {
      Follow(e);
      return;
    }
    ++s_Stats.v_Outliers;
  }
  {
    // The handset frame the block arrived in becomes its frame; the frame
    // starts move onto the arrival (by at most half a frame either way).
    double vl_Frames = std::floor(vl_Since / v_Period);
    double vl_Into = vl_Since - vl_Frames * v_Period;
    if (vl_Into >= v_Period / 2) {
      vl_Frames += 1;
      vl_Into -= v_Period;
    }
    const s64 vl_Frame = static_cast<s64>(v_Frame) + static_cast<s64>(vl_Frames);
    v_Offset = static_cast<u32>(Wrapped(static_cast<s64>(vp_Fn) - vl_Frame) + AIR_HYPERFRAME) % AIR_HYPERFRAME;
    v_Jump = vl_Into;
    v_Locked = true;
    v_OutlierRun = 0;
    v_Sum = 0;
    v_Count = 0;
    ++s_Stats.v_Acquisitions;
  }
}

void FrameLock::Follow(double e) {
  if (e > v_Period) {
    // Late: a network that fell behind sends its blocks in bursts. Only a
    // run of blocks too late to be read starts over.
    ++s_Stats.v_Outliers;
    if (e > LATE_FRAMES * v_Period && ++v_OutlierRun >= OUTLIERS_TO_RESTART) v_Locked = false;
    return;
  }
  v_OutlierRun = 0;
  const s64 vl_Error = static_cast<s64>(std::llround(e));
  ++s_Stats.v_Samples;
  s_Stats.v_LastNs = vl_Error;
  const s64 vl_Abs = vl_Error < 0 ? -vl_Error : vl_Error;
  if (vl_Abs > s_Stats.v_MaxAbsNs) s_Stats.v_MaxAbsNs = vl_Abs;
  s_Stats.v_SumAbsNs += static_cast<u64>(vl_Abs);
  constexpr double vl_Clamp = static_cast<double>(CLAMP_NS);
  v_Sum += e < -vl_Clamp ? -vl_Clamp : e > vl_Clamp ? vl_Clamp : e;
  ++v_Count;
}

u64 FrameLock::Length() {
  double vl_Length = v_Period;
  if (v_Jump != 0) {
    // A step back longer than the frame allows is spread over the next ones.
    const double vl_Step = v_Jump < -v_Period * kShortestFrame ? -v_Period * kShortestFrame : v_Jump;
    vl_Length += vl_Step;
    v_Jump -= vl_Step;
  } else if (v_Count > 0) {
    // Blocks late: the handset's frames start too early; lengthen them.
    const double e = v_Sum / v_Count;
    v_Period += kPeriodGain * e;
    if (v_Period > kNominal + kPeriodSpan) v_Period = kNominal + kPeriodSpan;
    if (v_Period < kNominal - kPeriodSpan) v_Period = kNominal - kPeriodSpan;
    vl_Length = v_Period + kPhaseGain * e;
  }
  v_Sum = 0;
  v_Count = 0;
  v_Carry += vl_Length;
  const double vl_Whole = std::floor(v_Carry);
  v_Carry -= vl_Whole;
  return vl_Whole < 1 ? 1 : static_cast<u64>(vl_Whole);
}
