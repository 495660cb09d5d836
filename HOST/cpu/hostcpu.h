// Processor model: the baseband processor and its interrupt controller as
// the firmware sees them, on one host thread.
//
//  - Status word: IRQ and FIQ mask bits (as the processor's status
//    register: 0x80 IRQ masked, 0x40 FIQ masked).
//  - Interrupt lines 0..31, each with a priority level, a kind (IRQ or FIQ),
//    an enable bit and a pending request. A pending, enabled line is taken
//    when its level is above the current level and its kind is unmasked.
//    Lines are taken only at delivery points: when a mask is cleared
//    (hostcpu_SetStatus), at hostcpu_DeliveryPoint (every kernel call),
//    in hostcpu_WaitForInterrupt and in hostcpu_BusyPoll(s).
//  - Execution contexts: a context on a static stack with a guard page below
//    it, and switching between contexts (Boost.Context fibers).
//  - Virtual clock in nanoseconds with an ordered event queue of fixed
//    capacity. Time moves only in hostcpu_WaitForInterrupt (to the next
//    event) and hostcpu_BusyPoll(s) (a small fixed cost a poll). In real-time mode the
//    clock also waits for the wall clock before each jump, and wakes early
//    on input posted from another thread.
//
// Everything here runs on the firmware thread, except hostcpu_Post.
//
// Masking, the clock reading and a delivery point with nothing due are
// inline: a few loads, a test and a store on the state below.
#pragma once

#include <atomic>
#include <cstddef>

#include <boost/context/detail/fcontext.hpp>

#ifdef FW_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include "rtkgener.h"

// ---- State the inline paths read ------------------------------------------

struct t_hostcpu_Context;
struct t_hostcpu_Fast {
  u32 v_Status;                   // mask bits
  u32 v_Armed;                    // lines pending and enabled, one bit each
  u32 v_Serving;                  // IRQs and FIQs being served, nested
  std::atomic<u32> v_Posted;      // input posted from another thread waits
  u64 v_Now;                      // virtual clock, ns
  t_hostcpu_Context* p_Current;   // running context
};
// Written only by this module's functions.
extern t_hostcpu_Fast gs_hostcpu_Fast;

// The work of a delivery point once a line is armed or input was posted.
void hostcpu_DeliverDue();

// Runs posted input and takes every interrupt that is due now (nothing
// when masked).
inline void hostcpu_DeliveryPoint() {
  if (gs_hostcpu_Fast.v_Armed | gs_hostcpu_Fast.v_Posted.load(std::memory_order_relaxed)) {
    hostcpu_DeliverDue();
  }
}

// ---- Status word ----------------------------------------------------------

enum : u32 { HOSTCPU_IRQ_MASK = 0x80, HOSTCPU_FIQ_MASK = 0x40 };

inline u32 hostcpu_GetStatus() { return gs_hostcpu_Fast.v_Status; }
// Sets the mask bits (other bits are ignored) and returns the previous
// status. Clearing a mask is a delivery point.
inline u32 hostcpu_SetStatus(u32 vp_Status) {
  const u32 vl_Old = gs_hostcpu_Fast.v_Status;
  const u32 vl_New = vp_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  gs_hostcpu_Fast.v_Status = vl_New;
  if (vl_Old & ~vl_New) hostcpu_DeliveryPoint();
  return vl_Old;
}
// As hostcpu_SetStatus, without delivering: for a context switch, where the
// resumed code continues with its own status.
inline void hostcpu_LoadStatus(u32 vp_Status) {
  gs_hostcpu_Fast.v_Status = vp_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
}

// ---- Interrupt lines ------------------------------------------------------

enum : u8 { HOSTCPU_NB_LINES = 32 };

typedef void (*t_hostcpu_Handler)(u8 vp_Line);

// Sets up a line: level 1..15 (higher = more urgent), FIQ or IRQ, handler
// (may be none). The line is enabled and not pending afterwards.
void hostcpu_ConfigureLine(u8 vp_Line, u8 vp_Level, bool vp_Fiq, t_hostcpu_Handler pp_Handler);
void hostcpu_SetLineLevel(u8 vp_Line, u8 vp_Level);
void hostcpu_SetLineFiq(u8 vp_Line, bool vp_Fiq);
void hostcpu_EnableLine(u8 vp_Line, bool vp_On);
u8 hostcpu_LineLevel(u8 vp_Line);
bool hostcpu_LineIsFiq(u8 vp_Line);
bool hostcpu_LineEnabled(u8 vp_Line);
// A device requests an interrupt; it is taken at the next delivery point.
void hostcpu_RaiseLine(u8 vp_Line);
void hostcpu_ClearLine(u8 vp_Line);
bool hostcpu_LinePending(u8 vp_Line);
// Every line's pending or enabled state at once: bit n for line n.
u32 hostcpu_PendingLines();
u32 hostcpu_EnabledLines();

// Current level of the interrupt controller: lines of a level not above it
// are held off. 0 in task code.
u8 hostcpu_GetLevel();
void hostcpu_SetLevel(u8 vp_Level);

// Taking an interrupt: the processor masks IRQ (and FIQ for an FIQ), enters
// interrupt mode, clears the line's request and calls the vector. An IRQ
// vector returns nonzero when the interrupted context must be pre-empted:
// the preempt routine is then called after interrupt mode has been left,
// still with the interrupt's masks, before the interrupted status returns.
typedef u32 (*t_hostcpu_IrqVector)();
typedef void (*t_hostcpu_Preempt)();
typedef void (*t_hostcpu_FiqVector)();
// Without a vector, a line's handler is run by hostcpu_RunLineHandler.
void hostcpu_SetIrqVector(t_hostcpu_IrqVector pp_Vector, t_hostcpu_Preempt pp_Preempt);
void hostcpu_SetFiqVector(t_hostcpu_FiqVector pp_Vector);
// Line being served by the innermost IRQ / FIQ (0xFF when none).
u8 hostcpu_ServedIrq();
u8 hostcpu_ServedFiq();
// True while an IRQ or FIQ is being served (interrupt mode).
inline bool hostcpu_InInterrupt() { return gs_hostcpu_Fast.v_Serving != 0; }
// Nesting depth of IRQs being served.
u32 hostcpu_IrqDepth();

// The plain dispatch of one line: raise the current level to the line's,
// unmask its kind (so more urgent lines nest), call its handler, mask again
// and restore the level.
void hostcpu_RunLineHandler(u8 vp_Line);

// ---- Execution contexts ---------------------------------------------------

enum : u32 { HOSTCPU_PAGE = 4096, HOSTCPU_MIN_STACK = 64 * 1024 };

// Host size of a stack declared with vp_TargetBytes for the 32-bit target:
// the smallest multiple of it that is at least 64 KiB.
constexpr u32 hostcpu_HostStackBytes(u32 vp_TargetBytes) {
  u32 vl_Target = vp_TargetBytes ? vp_TargetBytes : 1;
  return (HOSTCPU_MIN_STACK + vl_Target - 1) / vl_Target * vl_Target;
}

// A stack array: one guard page, then the usable stack. Use the address
// name + HOSTCPU_PAGE as the stack's lowest byte.
#define HOSTCPU_STACK(name, target_bytes) \
  alignas(HOSTCPU_PAGE) u8 name[HOSTCPU_PAGE + hostcpu_HostStackBytes(target_bytes)]

struct t_hostcpu_Context {
  void* p_Ctx;         // saved machine context while switched out
  void* p_StackLow;    // lowest usable byte; none for the thread's own stack
  size_t v_StackSize;  // usable bytes
  void* p_FakeStack;   // sanitizer bookkeeping
  void (*p_Entry)(void*);
  void* p_Arg;
};

// Makes the calling thread's own stack the current context (once, first).
void hostcpu_InitThreadContext(t_hostcpu_Context* pp_Context);
// Prepares a context that starts in pp_Entry(pp_Arg) on the stack
// [pp_StackLow, pp_StackLow + vp_Size); pp_StackLow must be page aligned
// and the page below it belong to the stack array: it becomes inaccessible
// (until the program exits).
// The entry must never return.
void hostcpu_MakeContext(t_hostcpu_Context* pp_Context, u8* pp_StackLow, size_t vp_Size,
                         void (*pp_Entry)(void*), void* pp_Arg);
// Suspends the current context and resumes (or starts) pp_To.
inline void hostcpu_Switch(t_hostcpu_Context* pp_To) {
  namespace bctx = boost::context::detail;
  t_hostcpu_Context* pl_From = gs_hostcpu_Fast.p_Current;
  if (pl_From == pp_To) return;
  gs_hostcpu_Fast.p_Current = pp_To;
#ifdef FW_ASAN
  __sanitizer_start_switch_fiber(&pl_From->p_FakeStack, pp_To->p_StackLow, pp_To->v_StackSize);
#endif
  bctx::transfer_t vl_Back = bctx::jump_fcontext(pp_To->p_Ctx, pl_From);
  static_cast<t_hostcpu_Context*>(vl_Back.data)->p_Ctx = vl_Back.fctx;
#ifdef FW_ASAN
  __sanitizer_finish_switch_fiber(pl_From->p_FakeStack, nullptr, nullptr);
#endif
}
inline t_hostcpu_Context* hostcpu_CurrentContext() { return gs_hostcpu_Fast.p_Current; }
// The guard pages (HOSTCPU_PAGE bytes each, inaccessible) that overlap
// [pp_Low, pp_High), in no particular order: stores up to vp_Max of them
// and returns how many there are.
size_t hostcpu_GuardPages(u8* pp_Low, u8* pp_High, u8** pp_Pages, size_t vp_Max);

// ---- Virtual clock --------------------------------------------------------

typedef void (*t_hostcpu_EventFn)(void* pp_Arg);

enum : u32 { HOSTCPU_POLL_NS = 1000 };  // cost of one busy poll
// Events that may wait at once; one more is a fault of the model's user:
// the process stops with a message saying so.
enum : u32 { HOSTCPU_MAX_EVENTS = 4096 };

inline u64 hostcpu_Now() { return gs_hostcpu_Fast.v_Now; }
// Schedules pp_Fn(pp_Arg) at a virtual time (not before now); events due at
// the same time run in the order they were scheduled. Returns its id (> 0):
// an id is not given again before about 2^32 more events.
u32 hostcpu_ScheduleAt(u64 vp_Time, t_hostcpu_EventFn pp_Fn, void* pp_Arg);
u32 hostcpu_ScheduleIn(u64 vp_Delay, t_hostcpu_EventFn pp_Fn, void* pp_Arg);
// False when the event already ran or was cancelled (also across
// hostcpu_Reset).
bool hostcpu_Cancel(u32 vp_Id);
// Events waiting.
u32 hostcpu_PendingEvents();
// Time of the next event; false when there is none.
bool hostcpu_NextEventTime(u64* pp_Time);

// The idle processor: takes a due interrupt if there is one; otherwise
// advances the clock to the next event, runs every event of that time and
// takes what became due. Returns false when nothing can happen any more
// (no event, no posted input, and in fast mode). In real-time mode with no
// event it waits for posted input.
bool hostcpu_WaitForInterrupt();
// A device register poll: the clock advances by HOSTCPU_POLL_NS, events due
// by then run, and due interrupts are taken.
void hostcpu_BusyPoll();
// Up to vp_Most busy polls, as hostcpu_BusyPoll makes them one by one,
// stopping after the poll in which an event ran, an interrupt was taken or
// input was posted; the polls made (at least one when vp_Most > 0). The
// quiet polls before it are one clock step in fast mode (in real-time mode
// a call is one poll).
u32 hostcpu_BusyPolls(u32 vp_Most);
// The idle processor with nothing due before vp_Time (or the next event,
// when that is earlier): the clock moves there. In real-time mode it first
// waits for the wall clock, and stops early, where it got to, when input is
// posted. Runs no event and takes no interrupt.
void hostcpu_IdleUntil(u64 vp_Time);

// Real-time mode: the clock never runs ahead of the wall clock.
void hostcpu_SetRealTime(bool vp_On);
bool hostcpu_IsRealTime();
// From any thread: runs pp_Fn(pp_Arg) on the firmware thread at the next
// delivery point or clock step, and wakes a real-time wait.
void hostcpu_Post(t_hostcpu_EventFn pp_Fn, void* pp_Arg);

// Back to power-on: clock 0, no events, lines cleared, status masked.
// Contexts are not touched.
void hostcpu_Reset();
