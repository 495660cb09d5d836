// Processor model: masks, interrupt lines, fibers, virtual clock.
#include "hostcpu.h"

#include <pthread.h>
#include <sys/mman.h>

#include <boost/context/detail/fcontext.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#ifdef FW_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace bctx = boost::context::detail;

namespace {

struct t_Line {
  t_hostcpu_Handler p_Handler;
  u8 v_Level;
  bool v_Fiq;
  bool v_Enabled;
};

struct t_Event {
  t_hostcpu_EventFn p_Fn;
  void* p_Arg;
  u32 v_Id;
};

using t_EventKey = std::pair<u64, u64>;  // time, sequence

struct t_Cpu {
  u32 v_Status = HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK;
  u8 v_Level = 0;
  u32 v_IrqDepth = 0;
  u32 v_FiqDepth = 0;
  u8 v_ServedIrq = 0xFF;
  u8 v_ServedFiq = 0xFF;
  bool v_Delivering = false;
  t_Line a_Lines[HOSTCPU_NB_LINES] = {};
  u32 v_Pending = 0;  // one bit per line
  t_hostcpu_IrqVector p_IrqVector = nullptr;
  t_hostcpu_Preempt p_Preempt = nullptr;
  t_hostcpu_FiqVector p_FiqVector = nullptr;

  u64 v_Now = 0;
  u64 v_Sequence = 0;
  u32 v_NextId = 1;
  std::map<t_EventKey, t_Event> s_Events;
  std::map<u32, t_EventKey> s_EventIds;

  bool v_RealTime = false;
  std::chrono::steady_clock::time_point v_WallBase;
  u64 v_VirtualBase = 0;
};

t_Cpu& cpu() {
  static t_Cpu s_Cpu;
  return s_Cpu;
}

// Input posted from other threads.
std::mutex& postMutex() {
  static std::mutex s_Mutex;
  return s_Mutex;
}
std::condition_variable& postCond() {
  static std::condition_variable s_Cond;
  return s_Cond;
}
// Set while posted input waits: the delivery points test it without locking.
std::atomic<bool> gv_Posted{false};

std::vector<std::pair<t_hostcpu_EventFn, void*>>& postQueue() {
  static std::vector<std::pair<t_hostcpu_EventFn, void*>> s_Queue;
  return s_Queue;
}

t_hostcpu_Context* gp_Current = nullptr;

bool lineTakeable(const t_Line& l, const t_Cpu& c) {
  if (!l.v_Enabled || l.v_Level <= c.v_Level) return false;
  return l.v_Fiq ? !(c.v_Status & HOSTCPU_FIQ_MASK) : !(c.v_Status & HOSTCPU_IRQ_MASK);
}

// Most urgent takeable line; an FIQ wins over an IRQ, then the level, then
// the lower line number.
int nextLine() {
  t_Cpu& c = cpu();
  int vl_Best = -1;
  for (u32 vl_Bits = c.v_Pending; vl_Bits; vl_Bits &= vl_Bits - 1) {
    int i = __builtin_ctz(vl_Bits);
    const t_Line& l = c.a_Lines[i];
    if (!lineTakeable(l, c)) continue;
    if (vl_Best < 0) {
      vl_Best = i;
      continue;
    }
    const t_Line& b = c.a_Lines[vl_Best];
    if ((l.v_Fiq && !b.v_Fiq) || (l.v_Fiq == b.v_Fiq && l.v_Level > b.v_Level)) vl_Best = i;
  }
  return vl_Best;
}

void takeIrq(u8 vp_Line) {
  t_Cpu& c = cpu();
  u32 vl_Interrupted = c.v_Status;
  u8 vl_OuterServed = c.v_ServedIrq;
  c.v_Status |= HOSTCPU_IRQ_MASK;
  c.v_Pending &= ~(1u << vp_Line);
  ++c.v_IrqDepth;
  c.v_ServedIrq = vp_Line;
  u32 vl_Preempt = 0;
  if (c.p_IrqVector) {
    vl_Preempt = c.p_IrqVector();
  } else {
    hostcpu_RunLineHandler(vp_Line);
  }
  c.v_ServedIrq = vl_OuterServed;
  --c.v_IrqDepth;
  c.v_Status = (c.v_Status & ~(HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK)) | HOSTCPU_IRQ_MASK |
               (vl_Interrupted & HOSTCPU_FIQ_MASK);
  if (vl_Preempt && c.p_Preempt) c.p_Preempt();
  c.v_Status = vl_Interrupted;
}

void takeFiq(u8 vp_Line) {
  t_Cpu& c = cpu();
  u32 vl_Interrupted = c.v_Status;
  u8 vl_OuterServed = c.v_ServedFiq;
  c.v_Status |= HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK;
  c.v_Pending &= ~(1u << vp_Line);
  ++c.v_FiqDepth;
  c.v_ServedFiq = vp_Line;
  if (c.p_FiqVector) {
    c.p_FiqVector();
  } else {
    hostcpu_RunLineHandler(vp_Line);
  }
  c.v_ServedFiq = vl_OuterServed;
  --c.v_FiqDepth;
  c.v_Status = vl_Interrupted;
}

void drainPosted() {
  std::vector<std::pair<t_hostcpu_EventFn, void*>> vl_Items;
  {
    std::lock_guard<std::mutex> vl_Lock(postMutex());
    vl_Items.swap(postQueue());
    gv_Posted.store(false, std::memory_order_relaxed);
  }
  for (auto& it : vl_Items) it.first(it.second);
}

bool postedWaiting() { return gv_Posted.load(std::memory_order_acquire); }

// Runs every event due at or before vp_Until, in order.
void runEventsUntil(u64 vp_Until) {
  t_Cpu& c = cpu();
  while (!c.s_Events.empty()) {
    auto it = c.s_Events.begin();
    if (it->first.first > vp_Until) break;
    t_Event vl_Event = it->second;
    if (it->first.first > c.v_Now) c.v_Now = it->first.first;
    c.s_EventIds.erase(vl_Event.v_Id);
    c.s_Events.erase(it);
    vl_Event.p_Fn(vl_Event.p_Arg);
  }
}

std::chrono::steady_clock::time_point wallFor(u64 vp_Time) {
  t_Cpu& c = cpu();
  return c.v_WallBase + std::chrono::nanoseconds(vp_Time - c.v_VirtualBase);
}

// Real time: waits until the wall clock reaches vp_Time or input is posted.
// Returns the virtual time reached.
u64 paceTo(u64 vp_Time, bool vp_Forever) {
  t_Cpu& c = cpu();
  std::unique_lock<std::mutex> vl_Lock(postMutex());
  if (vp_Forever) {
    postCond().wait(vl_Lock, [] { return !postQueue().empty(); });
  } else {
    postCond().wait_until(vl_Lock, wallFor(vp_Time), [] { return !postQueue().empty(); });
  }
  auto vl_Elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - c.v_WallBase)
                        .count();
  u64 vl_Reached = c.v_VirtualBase + static_cast<u64>(vl_Elapsed > 0 ? vl_Elapsed : 0);
  if (!vp_Forever && vl_Reached > vp_Time) vl_Reached = vp_Time;
  return vl_Reached < c.v_Now ? c.v_Now : vl_Reached;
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

// Guard pages are made accessible again at exit, for the leak checker's
// scan of static memory.
std::vector<void*>& guardPages() {
  static std::vector<void*> s_Pages;
  return s_Pages;
}

void releaseGuardPages() {
  for (void* p : guardPages()) mprotect(p, HOSTCPU_PAGE, PROT_READ | PROT_WRITE);
}

void protectGuardPage(void* pp_Page) {
  if (mprotect(pp_Page, HOSTCPU_PAGE, PROT_NONE) != 0) {
    std::perror("hostcpu: guard page");
    std::abort();
  }
  for (void* p : guardPages()) {
    if (p == pp_Page) return;
  }
  if (guardPages().empty()) std::atexit(releaseGuardPages);
  guardPages().push_back(pp_Page);
}

void contextEntry(bctx::transfer_t vp_From) {
  static_cast<t_hostcpu_Context*>(vp_From.data)->p_Ctx = vp_From.fctx;
#ifdef FW_ASAN
  __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
  t_hostcpu_Context* pl_Self = gp_Current;
  pl_Self->p_Entry(pl_Self->p_Arg);
  std::fprintf(stderr, "hostcpu: a context entry returned\n");
  std::abort();
}

}  // namespace

// ---- Status ---------------------------------------------------------------

u32 hostcpu_GetStatus() { return cpu().v_Status; }

u32 hostcpu_SetStatus(u32 vp_Status) {
  t_Cpu& c = cpu();
  u32 vl_Old = c.v_Status;
  c.v_Status = vp_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  if (vl_Old & ~c.v_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK)) hostcpu_DeliveryPoint();
  return vl_Old;
}

void hostcpu_LoadStatus(u32 vp_Status) {
  cpu().v_Status = vp_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
}

// ---- Lines ----------------------------------------------------------------

void hostcpu_ConfigureLine(u8 vp_Line, u8 vp_Level, bool vp_Fiq, t_hostcpu_Handler pp_Handler) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  cpu().a_Lines[vp_Line] = {pp_Handler, vp_Level, vp_Fiq, true};
  cpu().v_Pending &= ~(1u << vp_Line);
}

void hostcpu_SetLineLevel(u8 vp_Line, u8 vp_Level) {
  if (vp_Line < HOSTCPU_NB_LINES) cpu().a_Lines[vp_Line].v_Level = vp_Level;
}

void hostcpu_SetLineFiq(u8 vp_Line, bool vp_Fiq) {
  if (vp_Line < HOSTCPU_NB_LINES) cpu().a_Lines[vp_Line].v_Fiq = vp_Fiq;
}

void hostcpu_EnableLine(u8 vp_Line, bool vp_On) {
  if (vp_Line < HOSTCPU_NB_LINES) cpu().a_Lines[vp_Line].v_Enabled = vp_On;
}

u8 hostcpu_LineLevel(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES ? cpu().a_Lines[vp_Line].v_Level : 0;
}

bool hostcpu_LineIsFiq(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && cpu().a_Lines[vp_Line].v_Fiq;
}

bool hostcpu_LineEnabled(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && cpu().a_Lines[vp_Line].v_Enabled;
}

void hostcpu_RaiseLine(u8 vp_Line) {
  if (vp_Line < HOSTCPU_NB_LINES) cpu().v_Pending |= 1u << vp_Line;
}

void hostcpu_ClearLine(u8 vp_Line) {
  if (vp_Line < HOSTCPU_NB_LINES) cpu().v_Pending &= ~(1u << vp_Line);
}

bool hostcpu_LinePending(u8 vp_Line) {
  return vp_Line < HOSTCPU_NB_LINES && (cpu().v_Pending >> vp_Line & 1u);
}

u8 hostcpu_GetLevel() { return cpu().v_Level; }
void hostcpu_SetLevel(u8 vp_Level) { cpu().v_Level = vp_Level; }

void hostcpu_SetIrqVector(t_hostcpu_IrqVector pp_Vector, t_hostcpu_Preempt pp_Preempt) {
  cpu().p_IrqVector = pp_Vector;
  cpu().p_Preempt = pp_Preempt;
}

void hostcpu_SetFiqVector(t_hostcpu_FiqVector pp_Vector) { cpu().p_FiqVector = pp_Vector; }

u8 hostcpu_ServedIrq() { return cpu().v_ServedIrq; }
u8 hostcpu_ServedFiq() { return cpu().v_ServedFiq; }
bool hostcpu_InInterrupt() { return cpu().v_IrqDepth + cpu().v_FiqDepth > 0; }
u32 hostcpu_IrqDepth() { return cpu().v_IrqDepth; }

void hostcpu_RunLineHandler(u8 vp_Line) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  t_Cpu& c = cpu();
  t_Line& l = c.a_Lines[vp_Line];
  u8 vl_Level = c.v_Level;
  c.v_Level = l.v_Level;
  u32 vl_Unmask = l.v_Fiq ? HOSTCPU_FIQ_MASK : HOSTCPU_IRQ_MASK;
  u32 vl_Status = hostcpu_SetStatus(c.v_Status & ~vl_Unmask);
  if (l.p_Handler) l.p_Handler(vp_Line);
  hostcpu_LoadStatus(vl_Status);
  c.v_Level = vl_Level;
}

void hostcpu_DeliveryPoint() {
  t_Cpu& c = cpu();
  if (postedWaiting()) drainPosted();
  for (;;) {
    int vl_Line = nextLine();
    if (vl_Line < 0) return;
    if (c.a_Lines[vl_Line].v_Fiq) {
      takeFiq(static_cast<u8>(vl_Line));
    } else {
      takeIrq(static_cast<u8>(vl_Line));
    }
  }
}

// ---- Contexts -------------------------------------------------------------

void hostcpu_InitThreadContext(t_hostcpu_Context* pp_Context) {
  *pp_Context = {};
#ifdef FW_ASAN
  threadStackBounds(&pp_Context->p_StackLow, &pp_Context->v_StackSize);
#endif
  gp_Current = pp_Context;
}

void hostcpu_MakeContext(t_hostcpu_Context* pp_Context, u8* pp_StackLow, size_t vp_Size,
                         void (*pp_Entry)(void*), void* pp_Arg) {
  *pp_Context = {};
  pp_Context->p_StackLow = pp_StackLow;
  pp_Context->v_StackSize = vp_Size;
  pp_Context->p_Entry = pp_Entry;
  pp_Context->p_Arg = pp_Arg;
  protectGuardPage(pp_StackLow - HOSTCPU_PAGE);
  pp_Context->p_Ctx = bctx::make_fcontext(pp_StackLow + vp_Size, vp_Size, contextEntry);
}

void hostcpu_Switch(t_hostcpu_Context* pp_To) {
  t_hostcpu_Context* pl_From = gp_Current;
  if (pl_From == pp_To) return;
  gp_Current = pp_To;
#ifdef FW_ASAN
  __sanitizer_start_switch_fiber(&pl_From->p_FakeStack, pp_To->p_StackLow, pp_To->v_StackSize);
#endif
  bctx::transfer_t vl_Back = bctx::jump_fcontext(pp_To->p_Ctx, pl_From);
  static_cast<t_hostcpu_Context*>(vl_Back.data)->p_Ctx = vl_Back.fctx;
#ifdef FW_ASAN
  __sanitizer_finish_switch_fiber(pl_From->p_FakeStack, nullptr, nullptr);
#endif
}

t_hostcpu_Context* hostcpu_CurrentContext() { return gp_Current; }

// ---- Clock ----------------------------------------------------------------

u64 hostcpu_Now() { return cpu().v_Now; }

u32 hostcpu_ScheduleAt(u64 vp_Time, t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  t_Cpu& c = cpu();
  if (vp_Time < c.v_Now) vp_Time = c.v_Now;
  u32 vl_Id = c.v_NextId++;
  if (c.v_NextId == 0) c.v_NextId = 1;
  t_EventKey vl_Key{vp_Time, c.v_Sequence++};
  c.s_Events[vl_Key] = {pp_Fn, pp_Arg, vl_Id};
  c.s_EventIds[vl_Id] = vl_Key;
  return vl_Id;
}

u32 hostcpu_ScheduleIn(u64 vp_Delay, t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  return hostcpu_ScheduleAt(cpu().v_Now + vp_Delay, pp_Fn, pp_Arg);
}

bool hostcpu_Cancel(u32 vp_Id) {
  t_Cpu& c = cpu();
  auto it = c.s_EventIds.find(vp_Id);
  if (it == c.s_EventIds.end()) return false;
  c.s_Events.erase(it->second);
  c.s_EventIds.erase(it);
  return true;
}

bool hostcpu_NextEventTime(u64* pp_Time) {
  t_Cpu& c = cpu();
  if (c.s_Events.empty()) return false;
  *pp_Time = c.s_Events.begin()->first.first;
  return true;
}

bool hostcpu_WaitForInterrupt() {
  t_Cpu& c = cpu();
  if (postedWaiting()) drainPosted();
  if (nextLine() >= 0) {
    hostcpu_DeliveryPoint();
    return true;
  }
  u64 vl_Next = 0;
  bool vl_HasEvent = hostcpu_NextEventTime(&vl_Next);
  if (c.v_RealTime) {
    u64 vl_Reached = paceTo(vl_Next, !vl_HasEvent);
    if (vl_Reached > c.v_Now) c.v_Now = vl_Reached;
    drainPosted();
    runEventsUntil(c.v_Now);
  } else {
    if (!vl_HasEvent) return false;
    c.v_Now = vl_Next;
    runEventsUntil(vl_Next);
  }
  hostcpu_DeliveryPoint();
  return true;
}

void hostcpu_BusyPoll() {
  t_Cpu& c = cpu();
  u64 vl_Target = c.v_Now + HOSTCPU_POLL_NS;
  if (c.v_RealTime) {
    u64 vl_Reached = paceTo(vl_Target, false);
    (void)vl_Reached;
  }
  c.v_Now = vl_Target;
  runEventsUntil(vl_Target);
  hostcpu_DeliveryPoint();
}

void hostcpu_SetRealTime(bool vp_On) {
  t_Cpu& c = cpu();
  c.v_RealTime = vp_On;
  c.v_WallBase = std::chrono::steady_clock::now();
  c.v_VirtualBase = c.v_Now;
}

bool hostcpu_IsRealTime() { return cpu().v_RealTime; }

void hostcpu_Post(t_hostcpu_EventFn pp_Fn, void* pp_Arg) {
  {
    std::lock_guard<std::mutex> vl_Lock(postMutex());
    postQueue().emplace_back(pp_Fn, pp_Arg);
    gv_Posted.store(true, std::memory_order_release);
  }
  postCond().notify_all();
}

void hostcpu_Reset() {
  t_Cpu& c = cpu();
  c.~t_Cpu();
  new (&c) t_Cpu();
  std::lock_guard<std::mutex> vl_Lock(postMutex());
  postQueue().clear();
  gv_Posted.store(false, std::memory_order_relaxed);
}
