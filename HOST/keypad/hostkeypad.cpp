// Keypad controller stand-in: a queue of reports behind the event and code
// registers, fed by events on the processor's virtual clock.
#include "hostkeypad.h"

#include <cstdint>
#include <deque>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

struct t_Report {
  u8 v_Action;
  u8 v_Code;
};

// The whole device state. A reset replaces it as one value, carrying over only the generation.
struct t_Pad {
  std::deque<t_Report> q_Reports;  // front = presented
  u8 v_Config = 0;
  u16 v_Control = 0;
  u32 v_Lost = 0;
  t_hostkeypad_Raise p_Raise = nullptr;
  t_hostkeypad_OnKey p_OnKey = nullptr;
  u32 v_Generation = 0;  // events of an earlier reset are ignored
};
t_Pad g_Pad;

void Raise() {
  if (g_Pad.p_Raise != nullptr) {
    g_Pad.p_Raise(HOSTKEYPAD_SOURCE);
  } else {
    hostcpu_RaiseLine(HOSTKEYPAD_SOURCE);
  }
}

// The interrupt is raised only when the report becomes the front of an empty queue; later ones are
// raised as they move to the front in hostkeypad_Write8. This gives one interrupt for each
// presented report.
void Report(u8 vp_Action, u8 vp_Code) {
  if ((g_Pad.v_Control & HOSTKEYPAD_CONTROL_ON) == 0) {
    ++g_Pad.v_Lost;
    return;
  }
  g_Pad.q_Reports.push_back({vp_Action, vp_Code});
  if (g_Pad.q_Reports.size() == 1) Raise();
}

// A scheduled edge: generation, action and code packed in the argument.
void* Pack(u8 vp_Action, u8 vp_Code) {
  // The code takes bits 0 to 7, the action bits 8 to 15 and the generation the bits above:
  // generation 2, action 1, code 0x25 give 0x20125. No memory is allocated, so an ignored event
  // leaves nothing to free.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(g_Pad.v_Generation) << 16 |
                                 static_cast<uintptr_t>(vp_Action) << 8 | vp_Code);
}

void Fire(void* pp_Arg) {
  const uintptr_t vl_Arg = reinterpret_cast<uintptr_t>(pp_Arg);
  // An edge scheduled before a reset still fires on the clock, but its older generation no longer
  // matches.
  if (static_cast<u32>(vl_Arg >> 16) != g_Pad.v_Generation) return;
  const u8 vl_Action = static_cast<u8>(vl_Arg >> 8);
  const u8 vl_Code = static_cast<u8>(vl_Arg);
  if (vl_Code == HOSTKEYPAD_ON_KEY) {
    if (g_Pad.p_OnKey == nullptr) return;
    // The two tests exclude the opposite edge rather than match their own, so a stroke passes both
    // and calls the handler with true, then false.
    if (vl_Action != HOSTKEYPAD_RELEASED) g_Pad.p_OnKey(true);
    if (vl_Action != HOSTKEYPAD_PRESSED) g_Pad.p_OnKey(false);
    return;
  }
  Report(vl_Action, vl_Code);
}

void ScheduleEdge(u64 vp_Time, u8 vp_Action, u8 vp_Code) {
  const u64 vl_Now = hostcpu_Now();
  // A time already past is moved up to now, so the edge fires as soon as possible.
  hostcpu_ScheduleAt(vp_Time < vl_Now ? vl_Now : vp_Time, Fire, Pack(vp_Action, vp_Code));
}

}  // namespace

void hostkeypad_Reset() {
  // Saved first, because assigning a fresh t_Pad would set the generation back to 0 and let old
  // edges match again.
  const u32 vl_Generation = g_Pad.v_Generation + 1;
  g_Pad = t_Pad{};
  g_Pad.v_Generation = vl_Generation;
}

namespace {
const t_hostbus_Device kDevice{"keypad",          hostkeypad_Read8, hostkeypad_Write8, hostkeypad_Read16,
                               hostkeypad_Write16, hostkeypad_Reset, nullptr,           hostkeypad_Reset};
}  // namespace

// Each register is attached by its own address range, the 16-bit control word with two bytes; the
// first failure stops the rest.
bool hostkeypad_AttachBus() {
  return hostbus_Attach(&kDevice, HOSTKEYPAD_CONFIG, HOSTKEYPAD_CONFIG) &&
         hostbus_Attach(&kDevice, HOSTKEYPAD_CODE, HOSTKEYPAD_CODE) &&
         hostbus_Attach(&kDevice, HOSTKEYPAD_EVENT, HOSTKEYPAD_EVENT) &&
         hostbus_Attach(&kDevice, HOSTKEYPAD_CONTROL, HOSTKEYPAD_CONTROL + 1);
}

// Reading does not take the report. Event and code both come from the front of the queue, so the
// code has to be read before 0 is written to the event register.
u8 hostkeypad_Read8(u32 a) {
  switch (a) {
    case HOSTKEYPAD_EVENT: return g_Pad.q_Reports.empty() ? 0 : g_Pad.q_Reports.front().v_Action;
    case HOSTKEYPAD_CODE: return g_Pad.q_Reports.empty() ? 0 : g_Pad.q_Reports.front().v_Code;
    case HOSTKEYPAD_CONFIG: return g_Pad.v_Config;
    case HOSTKEYPAD_CONTROL: return static_cast<u8>(g_Pad.v_Control >> 8);
    case HOSTKEYPAD_CONTROL + 1: return static_cast<u8>(g_Pad.v_Control);
    default: return 0;
  }
}

void hostkeypad_Write8(u32 a, u8 v) {
  switch (a) {
    case HOSTKEYPAD_EVENT:
      // Writing 0 takes the presented report; other values are ignored.
      if (v == 0 && !g_Pad.q_Reports.empty()) {
        // The next report moves to the front without passing through Report, so its interrupt has
        // to be raised here.
        g_Pad.q_Reports.pop_front();
        if (!g_Pad.q_Reports.empty()) Raise();
      }
      break;
    case HOSTKEYPAD_CONFIG: g_Pad.v_Config = v; break;
    case HOSTKEYPAD_CONTROL:
      // The other half is filled in from the current value. Writing the high byte thus writes
      // pending bits back as they are, which keeps them.
      hostkeypad_Write16(HOSTKEYPAD_CONTROL, static_cast<u16>(v << 8 | (g_Pad.v_Control & 0xFF)));
      break;
    case HOSTKEYPAD_CONTROL + 1:
      hostkeypad_Write16(HOSTKEYPAD_CONTROL, static_cast<u16>((g_Pad.v_Control & 0xFF00) | v));
      break;
    default: break;
  }
}

u16 hostkeypad_Read16(u32 a) {
  if (a == HOSTKEYPAD_CONTROL) return g_Pad.v_Control;
  return static_cast<u16>(hostkeypad_Read8(a) << 8 | hostkeypad_Read8(a + 1));
}

void hostkeypad_Write16(u32 a, u16 v) {
  if (a == HOSTKEYPAD_CONTROL) {
    // Pending bits survive only where they are already set and also written as 1: from 0x08C0,
    // writing 0x0840 leaves 0x0840, while writing 0x08C0 to 0x0800 leaves 0x0800.
    g_Pad.v_Control = static_cast<u16>((v & ~HOSTKEYPAD_LINES_PENDING) | (g_Pad.v_Control & v & HOSTKEYPAD_LINES_PENDING));
    // Switching the controller off forgets what it had not delivered.
    if ((v & HOSTKEYPAD_CONTROL_ON) == 0) g_Pad.q_Reports.clear();
    return;
  }
  // Other addresses are written as two bytes, high byte first, so a zero low byte that lands on
  // the event register takes a report.
  hostkeypad_Write8(a, static_cast<u8>(v >> 8));
  hostkeypad_Write8(a + 1, static_cast<u8>(v));
}

// Sets the bits directly, because hostkeypad_Write16 could only clear them. It raises no interrupt
// itself.
void hostkeypad_RaiseLines(u16 vp_Bits) {
  g_Pad.v_Control = static_cast<u16>(g_Pad.v_Control | (vp_Bits & HOSTKEYPAD_LINES_PENDING));
}

void hostkeypad_SetRaise(t_hostkeypad_Raise pp_Raise) { g_Pad.p_Raise = pp_Raise; }
void hostkeypad_SetOnKeyHandler(t_hostkeypad_OnKey pp_Handler) { g_Pad.p_OnKey = pp_Handler; }

void hostkeypad_PressAt(u64 t, u8 c) { ScheduleEdge(t, HOSTKEYPAD_PRESSED, c); }
void hostkeypad_ReleaseAt(u64 t, u8 c) { ScheduleEdge(t, HOSTKEYPAD_RELEASED, c); }
void hostkeypad_StrokeAt(u64 t, u8 c) { ScheduleEdge(t, HOSTKEYPAD_STROKE, c); }
// Two independent edges: if the controller is switched off in between, the press may be delivered
// and the release lost.
void hostkeypad_KeyAt(u64 t, u8 c, u64 vp_HoldNs) {
  hostkeypad_PressAt(t, c);
  hostkeypad_ReleaseAt(t + vp_HoldNs, c);
}

u32 hostkeypad_PendingReports() { return static_cast<u32>(g_Pad.q_Reports.size()); }
u32 hostkeypad_LostReports() { return g_Pad.v_Lost; }
