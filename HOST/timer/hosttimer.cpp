// General-purpose timer stand-in; see hosttimer.h.
#include "hosttimer.h"

#include "hostbus.h"
#include "hostcpu.h"

namespace {

// Where a unit's modelled registers are and how fast its counter runs.
struct Layout {
  u32 base, last, control, counter, compare, flags;
  u16 enable;
  u8 flag;
  // The counter advances `steps` counts in `per_ns` nanoseconds. Keeping the rate as a ratio lets
  // unit 1's 13 steps per 64000 ns stay exact in integers.
  u64 steps, per_ns;
};
const Layout kUnits[2] = {
    {HOSTTIMER_BASE, HOSTTIMER_LAST, HOSTTIMER_CONTROL, HOSTTIMER_COUNTER, HOSTTIMER_COMPARE1, HOSTTIMER_FLAGS,
     HOSTTIMER_CTL_COMPARE1, HOSTTIMER_FLAG_COMPARE1, 1, HOSTTIMER_STEP_NS},
    {HOSTTIMER1_BASE, HOSTTIMER1_LAST, HOSTTIMER1_CONTROL, HOSTTIMER1_COUNTER, HOSTTIMER1_COMPARE2,
     HOSTTIMER1_FLAGS, HOSTTIMER1_CTL_COMPARE2, HOSTTIMER1_FLAG_COMPARE2, HOSTTIMER1_STEPS, HOSTTIMER1_PER_NS},
};

struct Timer {
  u16 control = 0, compare = 0;
  u8 flags = 0;
  u32 event = 0;
  // Sized for unit 1's 256-byte block; unit 0 has 64 addresses and uses the front of it.
  u8 plain[HOSTTIMER1_LAST - HOSTTIMER1_BASE + 1] = {};
};

Timer& T(u8 n) {
  static Timer t[2];
  return t[n];
}

u8 UnitOf(u32 a) { return a >= HOSTTIMER1_BASE ? 1 : 0; }

u64 Steps(u8 n) { return hostcpu_Now() * kUnits[n].steps / kUnits[n].per_ns; }
// Rounds up, so that the counter already shows the step at the returned time. For unit 1, step 1
// gives (64000 + 12) / 13 = 4924 ns; at 4923 ns Steps still returns 0.
u64 StepTime(u8 n, u64 vp_Step) {
  return (vp_Step * kUnits[n].per_ns + kUnits[n].steps - 1) / kUnits[n].steps;
}
u16 Counter(u8 n) { return static_cast<u16>(Steps(n)); }

// Called when the flag is set and when control is written, so a match that came while disabled
// requests the line on enabling.
void Request(u8 n) {
  if ((T(n).flags & kUnits[n].flag) && (T(n).control & kUnits[n].enable)) hostcpu_RaiseLine(HOSTTIMER_LINE);
}

void Reached(void* vp_Unit) {
  const u8 n = static_cast<u8>(reinterpret_cast<uintptr_t>(vp_Unit));
  // The event has fired, so its id must go before Schedule could try to cancel it.
  T(n).event = 0;
  T(n).flags = static_cast<u8>(T(n).flags | kUnits[n].flag);
  Request(n);
}

// The next time the counter steps onto the compare value (a full turn when
// it holds it now).
void Schedule(u8 n) {
  Timer& t = T(n);
  if (t.event) hostcpu_Cancel(t.event);
  // The full 64-bit step count is kept, so that step + ahead is an absolute step and turns into an
  // absolute time.
  const u64 step = Steps(n);
  // The 16-bit difference handles the wrap: compare 5 with the counter at 65530 is 11 steps ahead.
  u64 ahead = static_cast<u16>(t.compare - static_cast<u16>(step));
  if (ahead == 0) ahead = 0x10000;
  t.event = hostcpu_ScheduleAt(StepTime(n, step + ahead), Reached, reinterpret_cast<void*>(uintptr_t{n}));
}

u16 Read(u32 a) {
  const u8 n = UnitOf(a);
  const Layout& l = kUnits[n];
  if (a == l.control) return T(n).control;
  if (a == l.counter) return Counter(n);
  if (a == l.compare) return T(n).compare;
  if (a == l.flags) return T(n).flags;
  return 0;
}

void Write(u32 a, u16 v) {
  const u8 n = UnitOf(a);
  const Layout& l = kUnits[n];
  if (a == l.control) {
    T(n).control = v;
    Request(n);
  } else if (a == l.compare) {
    T(n).compare = v;
    Schedule(n);
  } else if (a == l.flags) {
    T(n).flags = static_cast<u8>(v);
  }
}

}  // namespace

void hosttimer_Reset() {
  // Event ids are forgotten here, not cancelled, which is why the processor's reset has to come
  // first.
  for (u8 n = 0; n < 2; ++n) T(n) = Timer{};
}

namespace {
bool Modelled(u32 a) {
  const Layout& l = kUnits[UnitOf(a)];
  // Dropping bit 0 makes both bytes of a modelled word match, including the unused byte in front
  // of the flags.
  const u32 w = a & ~1u;
  return w == l.control || w == l.counter || w == l.compare || w == (l.flags & ~1u);
}

u8& Plain(u32 a) {
  const u8 n = UnitOf(a);
  return T(n).plain[(a - kUnits[n].base) % sizeof T(n).plain];
}

u8 BusRead8(u32 a) { return Modelled(a) ? hosttimer_Read8(a) : Plain(a); }
void BusWrite8(u32 a, u8 v) {
  if (Modelled(a))
    hosttimer_Write8(a, v);
  else
    Plain(a) = v;
}
u16 BusRead16(u32 a) {
  return Modelled(a) ? hosttimer_Read16(a) : static_cast<u16>(Plain(a) << 8 | Plain(a + 1));
}
void BusWrite16(u32 a, u16 v) {
  if (Modelled(a)) {
    hosttimer_Write16(a, v);
    return;
  }
  // High byte at the lower address, as in BusRead16, so byte and word accesses agree.
  Plain(a) = static_cast<u8>(v >> 8);
  Plain(a + 1) = static_cast<u8>(v);
}

const t_hostbus_Device kDevice{"timer", BusRead8, BusWrite8, BusRead16, BusWrite16,
                               hosttimer_Reset, nullptr, hosttimer_Reset};
}  // namespace

bool hosttimer_AttachBus() {
  return hostbus_Attach(&kDevice, HOSTTIMER_BASE, HOSTTIMER_LAST) &&
         hostbus_Attach(&kDevice, HOSTTIMER1_BASE, HOSTTIMER1_LAST);
}

u8 hosttimer_Read8(u32 a) {
  const u8 n = UnitOf(a);
  if (a == kUnits[n].flags) return T(n).flags;
  if (a == (kUnits[n].flags & ~1u)) return 0;
  return static_cast<u8>(Read(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hosttimer_Write8(u32 a, u8 v) {
  const u8 n = UnitOf(a);
  if (a == kUnits[n].flags) {
    Write(a, v);
    return;
  }
  if (a == (kUnits[n].flags & ~1u)) return;
  const u32 w = a & ~1u;
  // A byte write becomes a word write that keeps the other half: 0x01 to the even byte of control
  // 0x0080 stores 0x0180. Writing compare bytewise therefore reschedules on each half.
  const u16 old = Read(w);
  Write(w, (a & 1) ? static_cast<u16>((old & 0xFF00) | v) : static_cast<u16>((old & 0x00FF) | v << 8));
}

u16 hosttimer_Read16(u32 a) {
  const u8 n = UnitOf(a);
  return a == (kUnits[n].flags & ~1u) ? T(n).flags : Read(a);
}

void hosttimer_Write16(u32 a, u16 v) {
  const u8 n = UnitOf(a);
  if (a == (kUnits[n].flags & ~1u)) {
    Write(kUnits[n].flags, static_cast<u8>(v));
    return;
  }
  Write(a, v);
}
