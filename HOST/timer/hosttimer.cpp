// General-purpose timer stand-in; see hosttimer.h.
#include "hosttimer.h"

#include "hostbus.h"
#include "hostcpu.h"

namespace {

struct Timer {
  u16 control = 0, compare = 0;
  u8 flags = 0;
  u32 event = 0;
  u8 plain[HOSTTIMER_LAST - HOSTTIMER_BASE + 1] = {};
};

Timer& T() {
  static Timer t;
  return t;
}

u16 Counter() { return static_cast<u16>(hostcpu_Now() / HOSTTIMER_STEP_NS); }

void Request() {
  if ((T().flags & HOSTTIMER_FLAG_COMPARE1) && (T().control & HOSTTIMER_CTL_COMPARE1)) {
    hostcpu_RaiseLine(HOSTTIMER_LINE);
  }
}

void Reached(void*) {
  T().event = 0;
  T().flags = static_cast<u8>(T().flags | HOSTTIMER_FLAG_COMPARE1);
  Request();
}

// The next time the counter steps onto the compare value (a full turn when
// it holds it now).
void Schedule() {
  Timer& t = T();
  if (t.event) hostcpu_Cancel(t.event);
  const u64 step = hostcpu_Now() / HOSTTIMER_STEP_NS;
  u64 ahead = static_cast<u16>(t.compare - static_cast<u16>(step));
  if (ahead == 0) ahead = 0x10000;
  t.event = hostcpu_ScheduleAt((step + ahead) * HOSTTIMER_STEP_NS, Reached, nullptr);
}

u16 Read(u32 a) {
  switch (a) {
    case HOSTTIMER_CONTROL: return T().control;
    case HOSTTIMER_COUNTER: return Counter();
    case HOSTTIMER_COMPARE1: return T().compare;
    case HOSTTIMER_FLAGS: return T().flags;
    default: return 0;
  }
}

void Write(u32 a, u16 v) {
  switch (a) {
    case HOSTTIMER_CONTROL:
      T().control = v;
      Request();
      break;
    case HOSTTIMER_COMPARE1:
      T().compare = v;
      Schedule();
      break;
    case HOSTTIMER_FLAGS: T().flags = static_cast<u8>(v); break;
    default: break;
  }
}

}  // namespace

void hosttimer_Reset() { T() = Timer{}; }

namespace {
bool Modelled(u32 a) {
  return a == HOSTTIMER_CONTROL || a == (HOSTTIMER_CONTROL | 1) || a == HOSTTIMER_COUNTER ||
         a == (HOSTTIMER_COUNTER | 1) || a == HOSTTIMER_COMPARE1 || a == (HOSTTIMER_COMPARE1 | 1) ||
         a == HOSTTIMER_FLAGS || a == HOSTTIMER_FLAGS - 1;
}

u8& Plain(u32 a) { return T().plain[(a - HOSTTIMER_BASE) % sizeof T().plain]; }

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
  Plain(a) = static_cast<u8>(v >> 8);
  Plain(a + 1) = static_cast<u8>(v);
}

const t_hostbus_Device kDevice{"timer", BusRead8, BusWrite8, BusRead16, BusWrite16,
                               hosttimer_Reset, nullptr, hosttimer_Reset};
}  // namespace

bool hosttimer_AttachBus() { return hostbus_Attach(&kDevice, HOSTTIMER_BASE, HOSTTIMER_LAST); }

u8 hosttimer_Read8(u32 a) {
  if (a == HOSTTIMER_FLAGS) return T().flags;
  return static_cast<u8>(Read(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hosttimer_Write8(u32 a, u8 v) {
  if (a == HOSTTIMER_FLAGS) {
    Write(a, v);
    return;
  }
  const u32 w = a & ~1u;
  const u16 old = Read(w);
  Write(w, (a & 1) ? static_cast<u16>((old & 0xFF00) | v) : static_cast<u16>((old & 0x00FF) | v << 8));
}

u16 hosttimer_Read16(u32 a) { return a == HOSTTIMER_FLAGS - 1 ? T().flags : Read(a); }

void hosttimer_Write16(u32 a, u16 v) {
  if (a == HOSTTIMER_FLAGS - 1) {
    Write(HOSTTIMER_FLAGS, static_cast<u8>(v));
    return;
  }
  Write(a, v);
}
