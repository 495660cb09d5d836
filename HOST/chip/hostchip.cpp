// Plain chip registers, watchdog, reset status, frame timer; see hostchip.h.
#include "hostchip.h"

#include <cstring>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

// The bank spans 0xFFFF8000 to the top of the address space, so a register's index is its offset
// from BASE. It also holds bytes the chip never claims on the bus.
enum : u32 { BASE = 0xFFFF8000u, SIZE = 0x8000u };
// Integer division gives 4,615,384 ns, so 13 nominal frames last 59,999,992 ns, 8 ns short of 60
// ms.
constexpr u64 kFrameNs = 60000000ull / 13ull;

// An event handle of 0 means nothing is scheduled. The listeners and the GPIO input wiring are
// left alone by every reset path here.
struct t_Chip {
  u8 a_Bank[SIZE];
  void (*p_OnWatchdog)();
  void (*p_OnGpio)(u16, u16);
  void (*p_OnFrame)(u64);
  u32 v_WatchdogEvent;
  u64 v_WatchdogAt;    // expiry of the running watchdog
  u64 v_WatchdogHeld;  // ns left of a watchdog held by deep sleep (0: none)
  u32 v_WatchdogReloads;
  bool v_WatchdogFired;
  u32 v_FrameEvent;
  u64 v_Frames;
  u64 v_FrameOrigin;
  u64 v_LastTick;     // start of the current frame
  u64 v_FrameLength;  // ns from the current frame's start to the next (0: nominal)
  u16 a_Script[16];
  u32 v_ScriptCount;
  u32 v_ScriptNext;
  bool v_DeepSleep;
  t_hostchip_Sleep s_Sleep;
  u16 v_InputMask, v_InputLevels;  // GPIO bits wired to pins, and their levels
};
t_Chip g;

u8& Reg(u32 a) { return g.a_Bank[(a - BASE) % SIZE]; }

// The handle is cleared first because this event is spent, and the expiry is latched before the
// listener runs, so a warm reset made from the listener already sees it.
void WatchdogExpired(void*) {
  g.v_WatchdogEvent = 0;
  g.v_WatchdogFired = true;
  if (g.p_OnWatchdog) g.p_OnWatchdog();
}

// Overwrites the handle without cancelling, so callers must have no watchdog event pending.
void StartWatchdog(u64 vp_Ns) {
  g.v_WatchdogAt = hostcpu_Now() + vp_Ns;
  g.v_WatchdogEvent = hostcpu_ScheduleAt(g.v_WatchdogAt, WatchdogExpired, nullptr);
}

void ReloadWatchdog(u16 vp_Value) {
  ++g.v_WatchdogReloads;
  if (g.v_WatchdogEvent) hostcpu_Cancel(g.v_WatchdogEvent);
  g.v_WatchdogEvent = 0;
  // Widened first: 65535 units are about 16.4 s in ns, beyond 32 bits. A write of 4 gives
  // 1,000,000 ns.
  const u64 vl_Ns = u64{vp_Value} * HOSTCHIP_WATCHDOG_NS_PER_UNIT;
  // Asleep, the new time is only held. A reload of 0 is kept as 1 ns, because 0 held would mean no
  // watchdog at all.
  if (g.v_DeepSleep)
    g.v_WatchdogHeld = vl_Ns ? vl_Ns : 1;
  else
    StartWatchdog(vl_Ns);
}

// The watchdog counts on the main clock, which deep sleep stops.
void HoldWatchdog() {
  if (!g.v_WatchdogEvent) return;
  hostcpu_Cancel(g.v_WatchdogEvent);
  g.v_WatchdogEvent = 0;
  const u64 vl_Now = hostcpu_Now();
  // An expiry that is due but has not run yet is held as 1 ns, so it still fires after the sleep.
  g.v_WatchdogHeld = g.v_WatchdogAt > vl_Now ? g.v_WatchdogAt - vl_Now : 1;
}

void ResumeWatchdog() {
  if (!g.v_WatchdogHeld) return;
  StartWatchdog(g.v_WatchdogHeld);
  g.v_WatchdogHeld = 0;
}

u16 Word(u32 a) { return static_cast<u16>(Reg(a) << 8 | Reg(a + 1)); }
void SetWord(u32 a, u16 v) {
  Reg(a) = static_cast<u8>(v >> 8);
  Reg(a + 1) = static_cast<u8>(v);
}
// Chosen anew at each slept frame; the long counter wins while it is not 0.
u32 CounterInUse() { return Word(HOSTCHIP_SLEEP_LONG) ? HOSTCHIP_SLEEP_LONG : HOSTCHIP_SLEEP_SHORT; }

// Leaves bit 10 of the clock control word set. When the firmware clears it later, v_DeepSleep is
// already false and no second wake-up is raised.
void WakeUp() {
  g.v_DeepSleep = false;
  ResumeWatchdog();
  hostcpu_RaiseLine(HOSTCHIP_WAKEUP_SOURCE);
}

// A frame in deep sleep: no interrupt, one frame off the counter.
bool SleptFrame() {
  // With a counter of 3 the frames leave 2, 1 and 0, and the third wakes the chip. That frame
  // still counts as slept, so it raises the wake-up line but no frame interrupt.
  if (!g.v_DeepSleep) return false;
  const u32 vl_Counter = CounterInUse();
  const u16 vl_Left = static_cast<u16>(Word(vl_Counter) - 1);
  SetWord(vl_Counter, vl_Left);
  ++g.s_Sleep.v_FramesSlept;
  if (vl_Left == 0) WakeUp();
  return true;
}

// Acts on edges of bit 10 only: writing it again while set neither restarts a sleep nor counts
// another halt.
void ClockControl(u16 vp_Old, u16 vp_New) {
  const bool vl_Was = vp_Old & HOSTCHIP_CLOCK_STOP, vl_Is = vp_New & HOSTCHIP_CLOCK_STOP;
  if (!vl_Was && vl_Is) {
    if (Word(HOSTCHIP_SLEEP_LONG) || Word(HOSTCHIP_SLEEP_SHORT)) {
      g.v_DeepSleep = true;
      HoldWatchdog();
      ++g.s_Sleep.v_DeepSleeps;
    } else {
      ++g.s_Sleep.v_Halts;
    }
  } else if (vl_Was && !vl_Is && g.v_DeepSleep) {
    WakeUp();
  }
}

u64 FrameLength() { return g.v_FrameLength ? g.v_FrameLength : kFrameNs; }

void FrameTick(void*) {
  ++g.v_Frames;
  g.v_LastTick = hostcpu_Now();
  g.v_FrameLength = 0;
  // The next frame first: a listener that sets this frame's length moves it.
  g.v_FrameEvent = hostcpu_ScheduleAt(g.v_LastTick + kFrameNs, FrameTick, nullptr);
  // The listener and the frame count run in deep sleep too; only the interrupt is withheld.
  if (g.p_OnFrame) g.p_OnFrame(g.v_Frames);
  if (!SleptFrame()) hostcpu_RaiseLine(HOSTCHIP_FRAME_SOURCE);
}

// After the processor's reset: its events are gone.
void Restart(bool vp_ByWatchdog) {
  std::memset(g.a_Bank, 0, sizeof g.a_Bank);
  // Dropped without cancelling, since the handle no longer names a live event after the
  // processor's reset.
  g.v_WatchdogEvent = 0;
  g.v_WatchdogHeld = 0;
  g.v_WatchdogFired = false;
  if (vp_ByWatchdog) Reg(HOSTCHIP_RESET_STATUS + 1) = HOSTCHIP_RESET_BY_WATCHDOG;
  g.v_Frames = 0;
  g.v_ScriptCount = g.v_ScriptNext = 0;
  g.v_DeepSleep = false;
  g.v_FrameOrigin = g.v_LastTick = hostcpu_Now();
  g.v_FrameLength = 0;
  g.v_FrameEvent = hostcpu_ScheduleAt(g.v_FrameOrigin + kFrameNs, FrameTick, nullptr);
}

// A scripted value is used up by each read. Otherwise the time into the frame is scaled to ticks:
// 1,153,846 ns of 4,615,384 gives 5000, and the last nanosecond gives 19999.
u16 Timebase() {
  if (g.v_ScriptNext < g.v_ScriptCount) return g.a_Script[g.v_ScriptNext++];
  const u64 vl_Length = FrameLength();
  const u64 vl_Now = hostcpu_Now();
  const u64 vl_Into = vl_Now > g.v_LastTick ? (vl_Now - g.v_LastTick) % vl_Length : 0;
  return static_cast<u16>(vl_Into * HOSTCHIP_TIMEBASE_TICKS / vl_Length);
}

const t_hostbus_Device kDevice{"chip",           hostchip_Read8,    hostchip_Write8, hostchip_Read16,
                               hostchip_Write16, hostchip_PowerOn, nullptr,         hostchip_WarmReset};

struct t_Range {
  u32 v_Low, v_High;
};
// The gaps at 0xFFFF8402 and 0xFFFF9512 leave those words to other devices; the bus refuses
// overlapping claims.
const t_Range kRanges[] = {
    {0xFFFF8000, 0xFFFF80FF}, {0xFFFF8260, 0xFFFF82FF}, {0xFFFF8400, 0xFFFF8401}, {0xFFFF8404, 0xFFFF84FF},
    {0xFFFF8700, 0xFFFF87FF}, {0xFFFF9300, 0xFFFF93FF}, {0xFFFF9400, 0xFFFF94FF}, {0xFFFF9500, 0xFFFF9511}, {0xFFFF9514, 0xFFFF95FF},
    {0xFFFF9600, 0xFFFF96FF},
};

}  // namespace

// Stops at the first refused range and does not undo the claims already made.
bool hostchip_AttachBus() {
  for (const t_Range& r : kRanges)
    if (!hostbus_Attach(&kDevice, r.v_Low, r.v_High)) return false;
  return true;
}

// The reload count and sleep figures are cleared here only, so they carry on across a warm reset.
void hostchip_PowerOn() {
  g.v_WatchdogReloads = 0;
  g.s_Sleep = t_hostchip_Sleep{};
  Restart(false);
}

// Forgets the event handles without cancelling them, hence the need for the processor's reset
// beforehand.
void hostchip_ClearRegisters() {
  std::memset(g.a_Bank, 0, sizeof g.a_Bank);
  g.v_WatchdogEvent = g.v_FrameEvent = 0;
  g.v_WatchdogHeld = 0;
  g.v_WatchdogFired = false;
  g.v_ScriptCount = g.v_ScriptNext = 0;
  g.v_DeepSleep = false;
}

void hostchip_WarmReset() { Restart(g.v_WatchdogFired); }

namespace {
// Wired bits come from the pins, the rest from storage: stored 0x1000 with input 9 high reads
// 0x1200.
u16 Gpio(u16 vp_Stored) {
  return static_cast<u16>((vp_Stored & ~g.v_InputMask) | (g.v_InputLevels & g.v_InputMask));
}
}  // namespace

u8 hostchip_Read8(u32 a) {
  // A byte read makes a full timebase read, so it also uses up a scripted value.
  if ((a & ~1u) == HOSTCHIP_TIMEBASE) return static_cast<u8>(hostchip_Read16(HOSTCHIP_TIMEBASE) >> (a & 1 ? 0 : 8));
  if ((a & ~1u) == HOSTCHIP_GPIO) return static_cast<u8>(Gpio(Word(HOSTCHIP_GPIO)) >> (a & 1 ? 0 : 8));
  return Reg(a);
}

void hostchip_Write8(u32 a, u8 v) {
  // Taken before the store, as the listener and the bit 10 edge test need the old words. A byte
  // write to the watchdog is stored but reloads nothing.
  const u16 vl_OldGpio = Word(HOSTCHIP_GPIO), vl_OldClock = Word(HOSTCHIP_CLOCK_CONTROL);
  Reg(a) = v;
  if ((a & ~1u) == HOSTCHIP_GPIO && g.p_OnGpio) g.p_OnGpio(vl_OldGpio, Word(HOSTCHIP_GPIO));
  if ((a & ~1u) == HOSTCHIP_CLOCK_CONTROL) ClockControl(vl_OldClock, Word(HOSTCHIP_CLOCK_CONTROL));
}

u16 hostchip_Read16(u32 a) {
  if (a == HOSTCHIP_TIMEBASE) return Timebase();
  if (a == HOSTCHIP_GPIO) return Gpio(Word(a));
  return Word(a);
}

void hostchip_Write16(u32 a, u16 v) {
  if (a == HOSTCHIP_WATCHDOG) ReloadWatchdog(v);
  const u16 vl_Old = Word(a);
  SetWord(a, v);
  // The listener gets the stored words, not the levels of wired pins.
  if (a == HOSTCHIP_GPIO && g.p_OnGpio) g.p_OnGpio(vl_Old, v);
  if (a == HOSTCHIP_CLOCK_CONTROL) ClockControl(vl_Old, v);
}

void hostchip_OnGpioWrite(void (*pp_Listener)(u16 vp_Old, u16 vp_New)) { g.p_OnGpio = pp_Listener; }
void hostchip_OnFrame(void (*pp_Listener)(u64 vp_Frame)) { g.p_OnFrame = pp_Listener; }

void hostchip_SetGpioInput(u8 vp_Bit, bool vp_High) {
  const u16 vl_Bit = static_cast<u16>(1u << (vp_Bit & 15));
  // Wiring a pin for the first time is no change, so it requests no interrupt whatever the level.
  const bool vl_Changed = (g.v_InputMask & vl_Bit) && ((g.v_InputLevels & vl_Bit) != 0) != vp_High;
  g.v_InputMask |= vl_Bit;
  g.v_InputLevels = vp_High ? g.v_InputLevels | vl_Bit : g.v_InputLevels & ~vl_Bit;
  if (vl_Changed && vp_Bit == HOSTCHIP_EXT1_GPIO_BIT &&
      (Word(HOSTCHIP_EXT_ROUTING) & HOSTCHIP_EXT1_FROM_GPIO9) == HOSTCHIP_EXT1_FROM_GPIO9)
    hostcpu_RaiseLine(HOSTCHIP_EXT1_SOURCE);
}

void hostchip_OnWatchdog(void (*pp_Listener)()) { g.p_OnWatchdog = pp_Listener; }

void hostchip_Stop() {
  if (g.v_WatchdogEvent) hostcpu_Cancel(g.v_WatchdogEvent);
  if (g.v_FrameEvent) hostcpu_Cancel(g.v_FrameEvent);
  g.v_WatchdogEvent = g.v_FrameEvent = 0;
  // Otherwise a later wake-up would start the held watchdog again.
  g.v_WatchdogHeld = 0;
}

u32 hostchip_WatchdogReloads() { return g.v_WatchdogReloads; }

void hostchip_SetFrameLength(u64 vp_Ns) {
  if (vp_Ns == FrameLength()) return;
  g.v_FrameLength = vp_Ns;
  // After a stop the length is only noted; the frame timer is not restarted.
  if (!g.v_FrameEvent) return;
  hostcpu_Cancel(g.v_FrameEvent);
  const u64 vl_Now = hostcpu_Now();
  const u64 vl_At = g.v_LastTick + FrameLength();
  // Measured from the frame's start: a length of 10 set 1000 ns into the frame ends it now.
  g.v_FrameEvent = hostcpu_ScheduleAt(vl_At > vl_Now ? vl_At : vl_Now, FrameTick, nullptr);
}

u64 hostchip_FrameStartTime() { return g.v_LastTick; }

void hostchip_WakeUp() {
  if (g.v_DeepSleep) WakeUp();
}

u64 hostchip_FrameCount() { return g.v_Frames; }

t_hostchip_Sleep hostchip_SleepFigures() { return g.s_Sleep; }
bool hostchip_InDeepSleep() { return g.v_DeepSleep; }

// Replaces what is left of an earlier script; values past the sixteenth are dropped.
void hostchip_ScriptTimebase(const u16* pp_Values, u32 vp_Count) {
  g.v_ScriptCount = vp_Count < 16 ? vp_Count : 16;
  for (u32 i = 0; i < g.v_ScriptCount; ++i) g.a_Script[i] = pp_Values[i];
  g.v_ScriptNext = 0;
}
