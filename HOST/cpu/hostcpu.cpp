// Processor model: masks, interrupt lines, fibers, virtual clock.
#include "hostcpu.h"
#include "hostcpubank.h"
#include "hostwall.h"

#include <time.h>

#include <pthread.h>
#include <sys/mman.h>

#include <boost/context/detail/fcontext.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#ifdef FW_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef FW_FUZZ
#include <sanitizer/asan_interface.h>
#endif

namespace bctx = boost::context::detail;

// Simulates a processor with maskable IRQ and FIQ lines, separate stacks and a clock that moves
// only through waits, polls and idling. Raising a line just marks it pending; hostcpu_DeliverDue
// later picks the most urgent takeable line and runs its vector or handler, nesting where masks
// and levels allow. Timed events wait in a heap and run when the clock reaches them. Other threads
// hand in work through hostcpu_Post, under a mutex, and the processor's thread runs it. The
// remaining state, in gs_Cpu, gs_Queue and this struct, has no lock and belongs to that one
// thread.
constinit t_hostcpu_Fast gs_hostcpu_Fast = {HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK, 0, 0, {0}, 0, nullptr};

namespace {

// A null handler is allowed and simply runs nothing. A line is taken only when its level is above
// the processor's, so level 0 is never taken.
struct t_Line {
  t_hostcpu_Handler p_Handler;
  u8 v_Level;
  bool v_Fiq;
};

struct t_Cpu {
  u8 v_Level;
  // 0xFF while no IRQ is being served; takeIrq puts the outer line's number back when a nested one
  // ends.
  u8 v_ServedIrq;
  u8 v_ServedFiq;
  u32 v_IrqDepth;
  u32 v_FiqDepth;
  // What the newest IRQ interrupted: status, mode and resume address. Outer values wait in
  // takeIrq's locals, so nesting needs no array.
  t_hostcpu_Banked s_BankedIrq;
  t_hostcpu_Banked s_BankedFiq;
  u8 v_Innermost;  // 0 none, 1 IRQ, 2 FIQ
  // A request on a disabled line stays recorded here and can be taken once the line is enabled.
  u32 v_Pending;  // one bit per line
  u32 v_Enabled;  // one bit per line
  t_Line a_Lines[HOSTCPU_NB_LINES];
  t_hostcpu_IrqVector p_IrqVector;
  t_hostcpu_Preempt p_Preempt;
  t_hostcpu_FiqVector p_FiqVector;

  bool v_RealTime;
  // v_WallBase and v_VirtualBase name the same instant on two clocks; conversions between wall and
  // virtual time start from this pair.
  std::chrono::steady_clock::time_point v_WallBase;
  u64 v_VirtualBase;
};

constexpr t_Cpu kPowerOn = {0, 0xFF, 0xFF, 0, 0, {}, {}, 0, 0, 0, {}, nullptr, nullptr, nullptr, false, {}, 0};
constinit t_Cpu gs_Cpu = kPowerOn;

t_hostcpu_Fast& fast() { return gs_hostcpu_Fast; }

// Has to follow a change to v_Pending or v_Enabled, because nextLine looks only at v_Armed.
void updateArmed() { fast().v_Armed = gs_Cpu.v_Pending & gs_Cpu.v_Enabled; }

// ---- Event queue ----------------------------------------------------------
//
// A binary heap, ordered by time and then by scheduling order, of slots in
// a fixed array. An id holds its slot's number in the low bits and the
// slot's use count above them. Freed slots are reused oldest first, and
// never-used ones before any, so an id returns only after about 2^32 events.

enum : u32 { SLOT_BITS = 12, SLOT_MASK = (1u << SLOT_BITS) - 1, USES_LIMIT = 1u << (32 - SLOT_BITS) };
// Slot numbers must fill the low bits exactly, and the ring of freed slots wraps with the same
// mask. Slot 5 on its third use has id 3 << 12 | 5 = 12293.
static_assert(HOSTCPU_MAX_EVENTS == 1u << SLOT_BITS);

struct t_Event {
  u64 v_Time;
  u64 v_Order;
  t_hostcpu_EventFn p_Fn;
  void* p_Arg;
  u32 v_Id;  // 0 while free
  // Kept current by heapPlace, so cancelling finds the event without searching the heap.
  u32 v_HeapPos;
};

// Between operations each slot below v_Untouched is either in the heap or in the free ring, so
// v_Untouched equals v_Size + v_FreeCount.
struct t_Queue {
  t_Event a_Slots[HOSTCPU_MAX_EVENTS];
  u32 a_Heap[HOSTCPU_MAX_EVENTS];  // slot numbers
  u32 a_Free[HOSTCPU_MAX_EVENTS];  // ring of freed slot numbers, oldest first
  u32 a_Uses[HOSTCPU_MAX_EVENTS];
  u32 v_Size;
  u32 v_FreeHead;
  u32 v_FreeCount;
  u32 v_Untouched;  // slots from here on were never used
  u64 v_Order;
};
constinit t_Queue gs_Queue = {};

// v_Order differs between waiting events, so equal times still have a strict order: first
// scheduled, first run.
bool earlier(const t_Event& a, const t_Event& b) {
  return a.v_Time != b.v_Time ? a.v_Time < b.v_Time : a.v_Order < b.v_Order;
}

// Heap entries are written through here so that the slot's v_HeapPos can't fall out of step with
// a_Heap.
void heapPlace(u32 vp_Pos, u32 vp_Slot) {
  gs_Queue.a_Heap[vp_Pos] = vp_Slot;
  gs_Queue.a_Slots[vp_Slot].v_HeapPos = vp_Pos;
}

// Holds the moving slot aside, shifts later parents down one level at a time and writes the slot
// once, at its final place.
void siftUp(u32 vp_Pos) {
  t_Queue& q = gs_Queue;
  const u32 vl_Slot = q.a_Heap[vp_Pos];
  while (vp_Pos > 0) {
    const u32 vl_Parent = (vp_Pos - 1) / 2;
    if (!earlier(q.a_Slots[vl_Slot], q.a_Slots[q.a_Heap[vl_Parent]])) break;
    heapPlace(vp_Pos, q.a_Heap[vl_Parent]);
    vp_Pos = vl_Parent;
  }
  heapPlace(vp_Pos, vl_Slot);
}

void siftDown(u32 vp_Pos) {
  t_Queue& q = gs_Queue;
  const u32 vl_Slot = q.a_Heap[vp_Pos];
  for (;;) {
    u32 vl_Child = 2 * vp_Pos + 1;
    if (vl_Child >= q.v_Size) break;
    // The earlier of the two children has to move up, or it would end below a later sibling.
    if (vl_Child + 1 < q.v_Size && earlier(q.a_Slots[q.a_Heap[vl_Child + 1]], q.a_Slots[q.a_Heap[vl_Child]])) {
      ++vl_Child;
    }
    if (!earlier(q.a_Slots[q.a_Heap[vl_Child]], q.a_Slots[vl_Slot])) break;
    heapPlace(vp_Pos, q.a_Heap[vl_Child]);
    vp_Pos = vl_Child;
  }
  heapPlace(vp_Pos, vl_Slot);
}

u32 takeSlot() {
  t_Queue& q = gs_Queue;
  u32 vl_Slot;
  if (q.v_Untouched < HOSTCPU_MAX_EVENTS) {
    vl_Slot = q.v_Untouched++;
  } else if (q.v_FreeCount > 0) {
    vl_Slot = q.a_Free[q.v_FreeHead];
    q.v_FreeHead = (q.v_FreeHead + 1) & SLOT_MASK;
    --q.v_FreeCount;
  } else {
    std::fprintf(stderr, "hostcpu: event queue full (%u events waiting)\n", HOSTCPU_MAX_EVENTS);
    std::abort();
  }
  u32& rl_Uses = q.a_Uses[vl_Slot];
  // Use counts run from 1 to USES_LIMIT - 1 and skip 0; otherwise slot 0 could get id 0, which
  // marks a free slot.
  rl_Uses = rl_Uses + 1 < USES_LIMIT ? rl_Uses + 1 : 1;
  q.a_Slots[vl_Slot].v_Id = rl_Uses << SLOT_BITS | vl_Slot;
  return vl_Slot;
}

void freeSlot(u32 vp_Slot) {
  t_Queue& q = gs_Queue;
  q.a_Slots[vp_Slot].v_Id = 0;
  // The ring's tail is head plus count. It can't overrun, as there is one place for each slot.
  q.a_Free[(q.v_FreeHead + q.v_FreeCount) & SLOT_MASK] = vp_Slot;
  ++q.v_FreeCount;
}

// Takes the event at a heap position out of the queue.
void unlink(u32 vp_Pos) {
  t_Queue& q = gs_Queue;
  freeSlot(q.a_Heap[vp_Pos]);
  --q.v_Size;
  // The removed entry was the last one, so there is no gap to fill.
  if (vp_Pos == q.v_Size) return;
  const u32 vl_Moved = q.a_Heap[q.v_Size];
  heapPlace(vp_Pos, vl_Moved);
  // The last entry may come from another branch and be earlier than its new parent or later than
  // its new children. At most one of the two sifts moves it; v_HeapPos tells the second where the
  // first left it.
  siftUp(vp_Pos);
  siftDown(q.a_Slots[vl_Moved].v_HeapPos);
}

// Back to an empty queue; use counts stay, so ids given before stay stale.
void clearQueue() {
  t_Queue& q = gs_Queue;
  while (q.v_Size > 0) freeSlot(q.a_Heap[--q.v_Size]);
  q.v_Order = 0;
}

// ---- Posted input ---------------------------------------------------------

std::mutex& postMutex() {
  // Built on first use, so posting works even from another file's static initialiser.
  static std::mutex s_Mutex;
  return s_Mutex;
}
std::condition_variable& postCond() {
  static std::condition_variable s_Cond;
  return s_Cond;
}

using t_PostQueue = std::vector<std::pair<t_hostcpu_EventFn, void*>>;
t_PostQueue& postQueue() {
  static t_PostQueue s_Queue;
  return s_Queue;
}

bool lineTakeable(u32 vp_Line) {
  const t_Cpu& c = gs_Cpu;
  const t_Line& l = c.a_Lines[vp_Line];
  // Equal levels don't interrupt each other: while a level 3 handler runs, another level 3 line
  // waits and a level 4 line may nest.
  if (l.v_Level <= c.v_Level) return false;
  return !(fast().v_Status & (l.v_Fiq ? HOSTCPU_FIQ_MASK : HOSTCPU_IRQ_MASK));
}

// Most urgent takeable line; an FIQ wins over an IRQ, then the level, then
// the lower line number.
int nextLine() {
  const t_Cpu& c = gs_Cpu;
  int vl_Best = -1;
  // Clearing the lowest set bit each round visits lines in ascending order; the strict comparison
  // below then keeps the lower number on a tie.
  for (u32 vl_Bits = fast().v_Armed; vl_Bits; vl_Bits &= vl_Bits - 1) {
    int i = __builtin_ctz(vl_Bits);
    if (!lineTakeable(static_cast<u32>(i))) continue;
    if (vl_Best < 0) {
      vl_Best = i;
      continue;
    }
    const t_Line& l = c.a_Lines[i];
    const t_Line& b = c.a_Lines[vl_Best];
    if ((l.v_Fiq && !b.v_Fiq) || (l.v_Fiq == b.v_Fiq && l.v_Level > b.v_Level)) vl_Best = i;
  }
  return vl_Best;
}

// Outer state is kept in locals and put back on the way out, so a handler may itself be
// interrupted. The caller has already checked that the line is takeable.
void takeIrq(u8 vp_Line, uintptr_t vp_Resume) {
  t_Cpu& c = gs_Cpu;
  u32 vl_Interrupted = fast().v_Status;
  u8 vl_OuterServed = c.v_ServedIrq;
  const t_hostcpu_Banked sl_Outer = c.s_BankedIrq;
  const u8 vl_OuterMode = c.v_Innermost;
  c.s_BankedIrq = {vl_Interrupted, vl_OuterMode, vp_Resume};
  c.v_Innermost = 1;
  fast().v_Status |= HOSTCPU_IRQ_MASK;
  // Cleared before the handler runs, so a raise during the handler counts as a new request instead
  // of being lost.
  c.v_Pending &= ~(1u << vp_Line);
  updateArmed();
  ++c.v_IrqDepth;
  ++fast().v_Serving;
  c.v_ServedIrq = vp_Line;
  u32 vl_Preempt = 0;
  if (c.p_IrqVector) {
    vl_Preempt = c.p_IrqVector();
  } else {
    hostcpu_RunLineHandler(vp_Line);
  }
  c.v_ServedIrq = vl_OuterServed;
  c.s_BankedIrq = sl_Outer;
  c.v_Innermost = vl_OuterMode;
  --c.v_IrqDepth;
  --fast().v_Serving;
  // The preempt hook runs with IRQs masked, but after depth, bank and mode are back at their outer
  // values, so it sees the interrupt as finished. The full status returns only after it.
  fast().v_Status = HOSTCPU_IRQ_MASK | (vl_Interrupted & HOSTCPU_FIQ_MASK);
  if (vl_Preempt && c.p_Preempt) c.p_Preempt();
  fast().v_Status = vl_Interrupted;
}

// Masks both kinds and has its own bank, so an FIQ arriving inside an IRQ leaves the IRQ's saved
// state alone. No preempt hook follows it.
void takeFiq(u8 vp_Line, uintptr_t vp_Resume) {
  t_Cpu& c = gs_Cpu;
  u32 vl_Interrupted = fast().v_Status;
  u8 vl_OuterServed = c.v_ServedFiq;
  const t_hostcpu_Banked sl_Outer = c.s_BankedFiq;
  const u8 vl_OuterMode = c.v_Innermost;
  c.s_BankedFiq = {vl_Interrupted, vl_OuterMode, vp_Resume};
  c.v_Innermost = 2;
  fast().v_Status |= HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK;
  c.v_Pending &= ~(1u << vp_Line);
  updateArmed();
  ++c.v_FiqDepth;
  ++fast().v_Serving;
  c.v_ServedFiq = vp_Line;
  if (c.p_FiqVector) {
    c.p_FiqVector();
  } else {
    hostcpu_RunLineHandler(vp_Line);
  }
  c.v_ServedFiq = vl_OuterServed;
  c.s_BankedFiq = sl_Outer;
  c.v_Innermost = vl_OuterMode;
  --c.v_FiqDepth;
  --fast().v_Serving;
  fast().v_Status = vl_Interrupted;
}

void drainPosted() {
  t_PostQueue vl_Items;
  {
    std::lock_guard<std::mutex> vl_Lock(postMutex());
    // The list is swapped out under the lock and run without it, so a callback may post again
    // without deadlock; what it posts waits for the next drain.
    vl_Items.swap(postQueue());
    fast().v_Posted.store(0, std::memory_order_relaxed);
  }
  for (auto& it : vl_Items) it.first(it.second);
}

// Relaxed order is enough: the flag only hints at work, and the mutex orders access to the list
// itself.
bool postedWaiting() { return fast().v_Posted.load(std::memory_order_relaxed) != 0; }

// Runs every event due at or before vp_Until, in order.
void runEventsUntil(u64 vp_Until) {
  t_Queue& q = gs_Queue;
  while (q.v_Size > 0) {
    const t_Event& rl_Next = q.a_Slots[q.a_Heap[0]];
    if (rl_Next.v_Time > vp_Until) break;
    // Moves the clock to the event's own time, never backwards.
    if (rl_Next.v_Time > fast().v_Now) fast().v_Now = rl_Next.v_Time;
    // Function and argument are copied and the event unlinked before the call, since the callback
    // may schedule events and reuse this slot. New events due by vp_Until run in this same loop,
    // so one that keeps rescheduling itself with no delay would hold it forever.
    const t_hostcpu_EventFn pl_Fn = rl_Next.p_Fn;
    void* const pl_Arg = rl_Next.p_Arg;
    unlink(0);
    pl_Fn(pl_Arg);
  }
}

std::chrono::steady_clock::time_point wallFor(u64 vp_Time) {
  t_Cpu& c = gs_Cpu;
  return c.v_WallBase + std::chrono::nanoseconds(vp_Time - c.v_VirtualBase);
}

// Real time: waits until the wall clock reaches vp_Time or input is posted.
// Returns the virtual time reached.
u64 paceTo(u64 vp_Time, bool vp_Forever) {
  t_Cpu& c = gs_Cpu;
  // Behind the wall clock already (a busy poll, mostly): no wait.
  if (!vp_Forever && !postedWaiting() && std::chrono::steady_clock::now() >= wallFor(vp_Time)) {
    return vp_Time < fast().v_Now ? fast().v_Now : vp_Time;
  }
  std::unique_lock<std::mutex> vl_Lock(postMutex());
  if (vp_Forever) {
    // The condition is tested under the lock, so input posted just before the wait still ends it,
    // and a spurious wake-up doesn't.
    postCond().wait(vl_Lock, [] { return !postQueue().empty(); });
  } else {
    postCond().wait_until(vl_Lock, wallFor(vp_Time), [] { return !postQueue().empty(); });
  }
  auto vl_Elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - c.v_WallBase)
                        .count();
  u64 vl_Reached = c.v_VirtualBase + static_cast<u64>(vl_Elapsed > 0 ? vl_Elapsed : 0);
  // Waking late must not carry the clock past vp_Time, and the next line keeps it from falling
  // behind v_Now.
  if (!vp_Forever && vl_Reached > vp_Time) vl_Reached = vp_Time;
  return vl_Reached < fast().v_Now ? fast().v_Now : vl_Reached;
}

#ifdef FW_ASAN
void threadStackBounds(void** pp_Low, size_t* pp_Size) {
  pthread_attr_t vl_Attr;
  *pp_Low = nullptr;
  *pp_Size = 0;
  if (pthread_getattr_np(pthread_self(), &vl_Attr) == 0) {
    pthread_attr_getstack(&vl_Attr, pp_Low, pp_Size);
    pthread_attr_destroy(&vl_Attr);
  }
}
#endif

// Guard pages stay protected once protected; under the sanitizer they are
// made accessible again at exit, for the leak checker's scan of static
// memory.
std::vector<void*>& guardPages() {
  static std::vector<void*> s_Pages;
  return s_Pages;
}

#if defined(FW_ASAN) && !defined(FW_FUZZ)
void releaseGuardPages() {
  for (void* p : guardPages()) mprotect(p, HOSTCPU_PAGE, PROT_READ | PROT_WRITE);
}
#endif

// A second call for the same page does nothing, so a stack can be given a new context repeatedly.
void protectGuardPage(void* pp_Page) {
  for (void* p : guardPages()) {
    if (p == pp_Page) return;
  }
#ifdef FW_FUZZ
  // The fuzzer's leak checks scan static memory while the run goes on: the
  // page is poisoned for the sanitizer instead, which reports any access.
  ASAN_POISON_MEMORY_REGION(pp_Page, HOSTCPU_PAGE);
#else
  if (mprotect(pp_Page, HOSTCPU_PAGE, PROT_NONE) != 0) {
    std::perror("hostcpu: guard page");
    std::abort();
  }
#ifdef FW_ASAN
  // Tested before the page is added below, so the exit hook is registered once, with the first
  // page.
  if (guardPages().empty()) std::atexit(releaseGuardPages);
#endif
#endif
  guardPages().push_back(pp_Page);
}

void contextEntry(bctx::transfer_t vp_From) {
  // The switch passes the context being left as its data; storing its handle here is what lets it
  // be resumed later.
  static_cast<t_hostcpu_Context*>(vp_From.data)->p_Ctx = vp_From.fctx;
#ifdef FW_ASAN
  __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
  // p_Current must already name the new context when it is first entered. Its entry function may
  // not return, as there is no caller to go back to.
  t_hostcpu_Context* pl_Self = fast().p_Current;
  pl_Self->p_Entry(pl_Self->p_Arg);
  std::fprintf(stderr, "hostcpu: a context entry returned\n");
  std::abort();
}

}  // namespace

// ---- Lines ----------------------------------------------------------------

void hostcpu_ConfigureLine(u8 vp_Line, u8 vp_Level, bool vp_Fiq, t_hostcpu_Handler pp_Handler) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  gs_Cpu.a_Lines[vp_Line] = {pp_Handler, vp_Level, vp_Fiq};
  gs_Cpu.v_Enabled |= 1u << vp_Line;
  // Setting up a line also enables it and drops any request left from before.
  gs_Cpu.v_Pending &= ~(1u << vp_Line);
  updateArmed();
}

void hostcpu_SetLineLevel(u8 vp_Line, u8 vp_Level) {
  // v_Armed needs no update here: levels and kinds are read afresh each time a line is chosen.
  if (vp_Line < HOSTCPU_NB_LINES) gs_Cpu.a_Lines[vp_Line].v_Level = vp_Level;
}

void hostcpu_SetLineFiq(u8 vp_Line, bool vp_Fiq) {
  if (vp_Line < HOSTCPU_NB_LINES) gs_Cpu.a_Lines[vp_Line].v_Fiq = vp_Fiq;
}

void hostcpu_EnableLine(u8 vp_Line, bool vp_On) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  if (vp_On) {
    gs_Cpu.v_Enabled |= 1u << vp_Line;
  } else {
    gs_Cpu.v_Enabled &= ~(1u << vp_Line);
  }
  updateArmed();
}

u8 hostcpu_LineLevel(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES ? gs_Cpu.a_Lines[vp_Line].v_Level : 0;
}

bool hostcpu_LineIsFiq(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && gs_Cpu.a_Lines[vp_Line].v_Fiq;
}

bool hostcpu_LineEnabled(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && (gs_Cpu.v_Enabled >> vp_Line & 1u);
}

void hostcpu_RaiseLine(u8 vp_Line) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  // Only marks the request; raises that come before delivery merge into one.
  gs_Cpu.v_Pending |= 1u << vp_Line;
  updateArmed();
}

void hostcpu_ClearLine(u8 vp_Line) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  gs_Cpu.v_Pending &= ~(1u << vp_Line);
  updateArmed();
}

bool hostcpu_LinePending(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && (gs_Cpu.v_Pending >> vp_Line & 1u);
}

u32 hostcpu_PendingLines() { return gs_Cpu.v_Pending; }
u32 hostcpu_EnabledLines() { return gs_Cpu.v_Enabled; }

u8 hostcpu_GetLevel() { return gs_Cpu.v_Level; }
void hostcpu_SetLevel(u8 vp_Level) { gs_Cpu.v_Level = vp_Level; }

void hostcpu_SetIrqVector(t_hostcpu_IrqVector pp_Vector, t_hostcpu_Preempt pp_Preempt) {
  gs_Cpu.p_IrqVector = pp_Vector;
  gs_Cpu.p_Preempt = pp_Preempt;
}

void hostcpu_SetFiqVector(t_hostcpu_FiqVector pp_Vector) { gs_Cpu.p_FiqVector = pp_Vector; }

u8 hostcpu_ServedIrq() { return gs_Cpu.v_ServedIrq; }
bool hostcpu_InFiq() { return gs_Cpu.v_Innermost == 2; }
// Outside any interrupt this is the empty power-on value, since each delivery restores the one
// before it.
t_hostcpu_Banked hostcpu_Banked(bool vp_Fiq) { return vp_Fiq ? gs_Cpu.s_BankedFiq : gs_Cpu.s_BankedIrq; }
u8 hostcpu_ServedFiq() { return gs_Cpu.v_ServedFiq; }
u32 hostcpu_IrqDepth() { return gs_Cpu.v_IrqDepth; }

void hostcpu_RunLineHandler(u8 vp_Line) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  t_Cpu& c = gs_Cpu;
  t_Line& l = c.a_Lines[vp_Line];
  u8 vl_Level = c.v_Level;
  c.v_Level = l.v_Level;
  // Opens only the line's own kind, so higher levels of that kind can nest. Afterwards the mask
  // closes again before the level drops, which keeps equal lines from nesting in between.
  u32 vl_Unmask = l.v_Fiq ? HOSTCPU_FIQ_MASK : HOSTCPU_IRQ_MASK;
  u32 vl_Status = hostcpu_SetStatus(fast().v_Status & ~vl_Unmask);
  if (l.p_Handler) l.p_Handler(vp_Line);
  hostcpu_LoadStatus(vl_Status);
  c.v_Level = vl_Level;
}

// Must stay out of line, or the return address read below would belong to some outer caller
// instead of the interrupted code.
__attribute__((noinline)) void hostcpu_DeliverDue() {
  // The delivery point's caller: where the interrupted code goes on.
  const uintptr_t vl_Resume = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  // Posted callbacks go first, so lines they raise are seen by the loop below.
  if (postedWaiting()) drainPosted();
  for (;;) {
    // Chosen again after each delivery, because a handler may have raised, cleared or re-levelled
    // other lines.
    int vl_Line = nextLine();
    if (vl_Line < 0) return;
    if (gs_Cpu.a_Lines[vl_Line].v_Fiq) {
      takeFiq(static_cast<u8>(vl_Line), vl_Resume);
    } else {
      takeIrq(static_cast<u8>(vl_Line), vl_Resume);
    }
  }
}

// ---- Contexts -------------------------------------------------------------

void hostcpu_InitThreadContext(t_hostcpu_Context* pp_Context) {
  *pp_Context = {};
#ifdef FW_ASAN
  threadStackBounds(&pp_Context->p_StackLow, &pp_Context->v_StackSize);
#endif
  fast().p_Current = pp_Context;
}

void hostcpu_MakeContext(t_hostcpu_Context* pp_Context, u8* pp_StackLow, size_t vp_Size,
                         void (*pp_Entry)(void*), void* pp_Arg) {
  *pp_Context = {};
  pp_Context->p_StackLow = pp_StackLow;
  pp_Context->v_StackSize = vp_Size;
  pp_Context->p_Entry = pp_Entry;
  pp_Context->p_Arg = pp_Arg;
  // The page just below the stack becomes the guard, so the caller has to set aside HOSTCPU_PAGE
  // bytes under pp_StackLow.
  protectGuardPage(pp_StackLow - HOSTCPU_PAGE);
  // Takes the top of the stack, which grows downwards. Nothing runs until the first switch to this
  // context.
  pp_Context->p_Ctx = bctx::make_fcontext(pp_StackLow + vp_Size, vp_Size, contextEntry);
}

size_t hostcpu_GuardPages(u8* pp_Low, u8* pp_High, u8** pp_Pages, size_t vp_Max) {
  size_t n = 0;
  for (void* p : guardPages()) {
    u8* pl_Page = static_cast<u8*>(p);
    if (pl_Page + HOSTCPU_PAGE <= pp_Low || pl_Page >= pp_High) continue;
    // Counting goes on past vp_Max while writing stops, so a result above vp_Max tells the caller
    // how large the array must be.
    if (n < vp_Max) pp_Pages[n] = pl_Page;
    ++n;
  }
  return n;
}

// ---- Clock ----------------------------------------------------------------

u32 hostcpu_ScheduleAt(u64 vp_Time, t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  t_Queue& q = gs_Queue;
  const u32 vl_Slot = takeSlot();
  t_Event& e = q.a_Slots[vl_Slot];
  // A time already past becomes now, so the event runs at the next chance and the clock never has
  // to step back.
  e.v_Time = vp_Time < fast().v_Now ? fast().v_Now : vp_Time;
  e.v_Order = q.v_Order++;
  e.p_Fn = pp_Fn;
  e.p_Arg = pp_Arg;
  heapPlace(q.v_Size++, vl_Slot);
  siftUp(e.v_HeapPos);
  return e.v_Id;
}

u32 hostcpu_ScheduleIn(u64 vp_Delay, t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  return hostcpu_ScheduleAt(fast().v_Now + vp_Delay, pp_Fn, pp_Arg);
}

bool hostcpu_Cancel(u32 vp_Id) {
  if (vp_Id == 0) return false;
  const t_Event& e = gs_Queue.a_Slots[vp_Id & SLOT_MASK];
  // The id no longer matches once the event has run or been cancelled. A callback can't cancel its
  // own event either, as that was unlinked before the call.
  if (e.v_Id != vp_Id) return false;
  unlink(e.v_HeapPos);
  return true;
}

u32 hostcpu_PendingEvents() { return gs_Queue.v_Size; }

bool hostcpu_NextEventTime(u64* pp_Time) {
  const t_Queue& q = gs_Queue;
  if (q.v_Size == 0) return false;
  *pp_Time = q.a_Slots[q.a_Heap[0]].v_Time;
  return true;
}

bool hostcpu_WaitForInterrupt() {
  if (postedWaiting()) drainPosted();
  if (nextLine() >= 0) {
    hostcpu_DeliverDue();
    return true;
  }
  u64 vl_Next = 0;
  bool vl_HasEvent = hostcpu_NextEventTime(&vl_Next);
  if (gs_Cpu.v_RealTime) {
    // With no event waiting, vl_Next is ignored and only posted input ends the wait.
    u64 vl_Reached = paceTo(vl_Next, !vl_HasEvent);
    if (vl_Reached > fast().v_Now) fast().v_Now = vl_Reached;
    drainPosted();
    runEventsUntil(fast().v_Now);
  } else {
    // In virtual time with nothing scheduled no wake-up can come, and false reports that. True
    // doesn't promise that a handler ran.
    if (!vl_HasEvent) return false;
    fast().v_Now = vl_Next;
    runEventsUntil(vl_Next);
  }
  hostcpu_DeliveryPoint();
  return true;
}

void hostcpu_BusyPoll() {
  u64 vl_Target = fast().v_Now + HOSTCPU_POLL_NS;
  if (gs_Cpu.v_RealTime) paceTo(vl_Target, false);
  // The clock takes the whole step before events run, so callbacks see the end of the poll, not
  // their own time. Posted input may shorten the real wait but not this step.
  fast().v_Now = vl_Target;
  runEventsUntil(vl_Target);
  hostcpu_DeliveryPoint();
}

u32 hostcpu_BusyPolls(u32 vp_Most) {
  if (vp_Most == 0) return 0;
  // Polls before the next event's run nothing and take nothing, unless a
  // line can be taken or input waits: those take effect at the first.
  u64 vl_Polls = 1;
  if (!gs_Cpu.v_RealTime && !postedWaiting() && nextLine() < 0) {
    u64 vl_Next = 0;
    if (!hostcpu_NextEventTime(&vl_Next)) {
      vl_Polls = vp_Most;
    } else if (vl_Next > fast().v_Now) {
      // Rounds up to the poll that reaches the event: if a poll were 10 and the event 25 ahead,
      // (25 + 10 - 1) / 10 = 3 polls. An event due now leaves the count at 1.
      vl_Polls = (vl_Next - fast().v_Now + HOSTCPU_POLL_NS - 1) / HOSTCPU_POLL_NS;
      if (vl_Polls > vp_Most) vl_Polls = vp_Most;
    }
  }
  if (vl_Polls == 1) {
    hostcpu_BusyPoll();
    return 1;
  }
  const u64 vl_Target = fast().v_Now + vl_Polls * HOSTCPU_POLL_NS;
  fast().v_Now = vl_Target;
  runEventsUntil(vl_Target);
  hostcpu_DeliveryPoint();
  return static_cast<u32>(vl_Polls);
}

void hostcpu_IdleUntil(u64 vp_Time) {
  u64 vl_Next = 0;
  // Stops at the next event without running it or delivering anything; that is left to the next
  // wait or poll.
  if (hostcpu_NextEventTime(&vl_Next) && vl_Next < vp_Time) vp_Time = vl_Next;
  if (vp_Time <= fast().v_Now) return;
  fast().v_Now = gs_Cpu.v_RealTime ? paceTo(vp_Time, false) : vp_Time;
}

void hostcpu_SetRealTime(bool vp_On) {
  t_Cpu& c = gs_Cpu;
  c.v_RealTime = vp_On;
  // Ties the present wall time to the present virtual time, so switching modes makes no jump.
  c.v_WallBase = std::chrono::steady_clock::now();
  c.v_VirtualBase = fast().v_Now;
}

bool hostcpu_IsRealTime() { return gs_Cpu.v_RealTime; }

u64 hostcpu_VirtualAtRealtime(s64 vp_RealtimeNs) {
  const t_Cpu& c = gs_Cpu;
  if (!c.v_RealTime) return fast().v_Now;
  timespec vl_Real{};
  clock_gettime(CLOCK_REALTIME, &vl_Real);
  const auto vl_Steady = std::chrono::steady_clock::now();
  // The stamp's age is taken off the steady time since the base: 10 s after a base at virtual 0, a
  // stamp 2 s old gives 8 s. Results before 0 become 0.
  const s64 vl_Ago = static_cast<s64>(vl_Real.tv_sec) * 1000000000 + vl_Real.tv_nsec - vp_RealtimeNs;
  const s64 vl_Since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(vl_Steady - c.v_WallBase).count() - vl_Ago;
  const s64 vl_Virtual = static_cast<s64>(c.v_VirtualBase) + vl_Since;
  return vl_Virtual > 0 ? static_cast<u64>(vl_Virtual) : 0;
}

void hostcpu_Post(t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  {
    std::lock_guard<std::mutex> vl_Lock(postMutex());
    postQueue().emplace_back(pp_Fn, pp_Arg);
    // Set under the same lock that drainPosted clears it under, so the flag can't read 0 for long
    // while an item waits. pp_Arg must stay valid until the callback runs.
    fast().v_Posted.store(1, std::memory_order_relaxed);
  }
  // Notified after unlocking, so the woken thread doesn't at once block on the mutex.
  postCond().notify_all();
}

void hostcpu_Reset() {
  // Forgets handlers, vectors and levels and leaves real time; the current context and the guard
  // pages stay as they are.
  gs_Cpu = kPowerOn;
  clearQueue();
  fast().v_Status = HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK;
  fast().v_Armed = 0;
  fast().v_Serving = 0;
  fast().v_Now = 0;
  std::lock_guard<std::mutex> vl_Lock(postMutex());
  // Input still waiting is dropped without its callbacks being run.
  postQueue().clear();
  fast().v_Posted.store(0, std::memory_order_relaxed);
}
