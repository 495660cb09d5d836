// Run time of the stack: lists, automata, modules, timers, parameters and
// the operating-system adapter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ipstack.h"
#include "trace.h"

// ---- Lists ----------------------------------------------------------------

void DLL_Init(TDLList* list) { list->itsHead = list->itsTail = nullptr; }

// The links live inside the element itself, so it can be on one list at a time; whatever its link
// fields held before is overwritten.
void DLL_InsTail(TDLList* list, TDLListElem* elem) {
  elem->itsNext = nullptr;
  elem->itsPrev = list->itsTail;
  if (list->itsTail)
    list->itsTail->itsNext = elem;
  else
    list->itsHead = elem;
  list->itsTail = elem;
}

void DLL_InsHead(TDLList* list, TDLListElem* elem) {
  elem->itsPrev = nullptr;
  elem->itsNext = list->itsHead;
  if (list->itsHead)
    list->itsHead->itsPrev = elem;
  else
    list->itsTail = elem;
  list->itsHead = elem;
}

// A null position means the front of the list, which lets a caller search for a predecessor and
// pass on "none found" unchanged.
void DLL_InsAfter(TDLList* list, TDLListElem* after, TDLListElem* elem) {
  if (after == nullptr) {
    DLL_InsHead(list, elem);
    return;
  }
  elem->itsPrev = after;
  elem->itsNext = after->itsNext;
  if (after->itsNext)
    after->itsNext->itsPrev = elem;
  else
    list->itsTail = elem;
  after->itsNext = elem;
}

TDLListElem* DLL_RemHead(TDLList* list) {
  TDLListElem* e = list->itsHead;
  if (!e) return nullptr;
  list->itsHead = e->itsNext;
  if (list->itsHead)
    list->itsHead->itsPrev = nullptr;
  else
    list->itsTail = nullptr;
  e->itsNext = e->itsPrev = nullptr;
  return e;
}

TDLListElem* DLL_RemTail(TDLList* list) {
  TDLListElem* e = list->itsTail;
  if (!e) return nullptr;
  list->itsTail = e->itsPrev;
  if (list->itsTail)
    list->itsTail->itsNext = nullptr;
  else
    list->itsHead = nullptr;
  e->itsNext = e->itsPrev = nullptr;
  return e;
}

// Unlike the two head and tail removals, this leaves the element's own links as they were. Unless
// the list is empty, the element must be on it: a null link is read as "first" or "last" and moves
// the list's head or tail.
void DLL_RemElem(TDLList* list, TDLListElem* elem) {
  if (!list->itsHead) return;
  if (elem->itsPrev)
    elem->itsPrev->itsNext = elem->itsNext;
  else
    list->itsHead = elem->itsNext;
  if (elem->itsNext)
    elem->itsNext->itsPrev = elem->itsPrev;
  else
    list->itsTail = elem->itsPrev;
}

// ---- Automata -------------------------------------------------------------

AutoState enip_auto_change_state(TAuto* a, AutoState state) {
  const AutoState vl_Old = a->itsState;
  if (state == vl_Old) return vl_Old;
  // Stored before the callback, so that the callback sees the new state and may itself change it
  // again.
  a->itsState = state;
  const u8 vl_NewClass = state & AUTO_CLASS_MASK;
  // Moves between states of one class are silent; only entering the up, stopping or down class is
  // notified.
  if (vl_NewClass != (vl_Old & AUTO_CLASS_MASK) && a->itsNotificationProc) {
    if (vl_NewClass == AUTO_UP)
      a->itsNotificationProc(a, AUTO_NOTIFY_UP);
    else if (vl_NewClass == AUTO_STOPPING)
      a->itsNotificationProc(a, AUTO_NOTIFY_STOPPING);
    else if (vl_NewClass == AUTO_DOWN)
      a->itsNotificationProc(a, AUTO_NOTIFY_DOWN);
  }
  // Read again rather than returning the argument, because the callback may have moved the
  // automaton on.
  return a->itsState;
}

pmerror enip_auto_up(TAuto* a) {
  // Cleared first, so that a flag found set afterwards was raised during this call; enip_module_up
  // relies on that.
  a->itsfRunAgain = false;
  if (a->itsUpProc) return a->itsUpProc(a);
  enip_auto_change_state(a, AUTO_UP);
  return ENIP_OK;
}

void enip_auto_down(TAuto* a, bool immediately) {
  a->itsfRunAgain = false;
  if (a->itsDownProc)
    a->itsDownProc(a, immediately);
  else
    enip_auto_change_state(a, AUTO_DOWN);
}

// ---- Modules --------------------------------------------------------------

void enip_module_init(TModule* m, const char* name, TAutoUpProc up, TAutoDownProc down, TAutoRunProc run,
                      TAutoNotificationProc notification, TPostRunProc postRun, TPacketAvailProc packetAvail) {
  m->itsAuto = TAuto{AUTO_DOWN, up, down, run, notification, false};
  m->itsPostRunProc = postRun;
  m->itsPacketAvailProc = packetAvail;
  m->itsfRunPosted = false;
  m->itsfIsRunning = false;
  // Zero filling and copying one character less than the field holds keep the name terminated;
  // longer names are cut.
  std::memset(m->itsName, 0, sizeof m->itsName);
  if (name) std::strncpy(m->itsName, name, sizeof m->itsName - 1);
  DLL_Init(&m->itsTimerList);
  DLL_Init(&m->itsListPortList);
}

void enip_module_term(TModule*) {}

pmerror enip_module_up(TModule* m) {
  const pmerror vl_Result = enip_auto_up(&m->itsAuto);
  // A run requested by the up procedure while the state was still down set only the flag. It is
  // posted here, now that the state may allow it.
  if (vl_Result == ENIP_OK && m->itsAuto.itsfRunAgain) {
    m->itsAuto.itsfRunAgain = false;
    enip_module_post_run(m);
  }
  return vl_Result;
}

void enip_module_down(TModule* m, bool immediately) {
  enip_auto_down(&m->itsAuto, immediately);
  // A down procedure may stop in steps and still need runs. If the state is already down,
  // enip_module_post_run sets the flag and posts nothing.
  if (m->itsAuto.itsfRunAgain) {
    m->itsAuto.itsfRunAgain = false;
    enip_module_post_run(m);
  }
}

AutoState enip_module_change_state(TModule* m, AutoState state) {
  // Timers and queued packets go before the state changes, so the down notification finds none
  // left. This is done even if the module was down already.
  if ((state & AUTO_CLASS_MASK) == AUTO_DOWN) {
    while (TDLListElem* e = m->itsTimerList.itsHead) enip_timer_cancel(static_cast<TTimer*>(e));
    for (TDLListElem* e = m->itsListPortList.itsHead; e; e = e->itsNext) {
      // The elements are linked through their TPort part; the cast relies on every port in this
      // list being the start of a TListPort.
      TListPort* pl_Port = reinterpret_cast<TListPort*>(static_cast<TPort*>(e));
      while (TDLListElem* q = DLL_RemHead(&pl_Port->itsPacketList)) enip_packet_release(static_cast<TPacket*>(q));
    }
  }
  return enip_auto_change_state(&m->itsAuto, state);
}

// The request is always kept in the flag, but posted at most once until the next run starts.
// During a run the flag alone is enough, since enip_module_run turns it into a delay of 0.
void enip_module_post_run(TModule* m) {
  m->itsAuto.itsfRunAgain = true;
  if (m->itsPostRunProc && !m->itsfRunPosted && !m->itsfIsRunning &&
      (m->itsAuto.itsState & AUTO_CLASS_MASK) != AUTO_DOWN) {
    m->itsfRunPosted = true;
    m->itsPostRunProc(m);
  }
}

AutoState enip_module_run(TModule* m, u32* runAgainDelay) {
  // These flags are set up before the run procedure is called: requests made inside it are then
  // kept for the delay below and not posted.
  m->itsfIsRunning = true;
  m->itsfRunPosted = false;
  m->itsAuto.itsfRunAgain = false;
  if (m->itsAuto.itsRunProc) m->itsAuto.itsRunProc(&m->itsAuto);
  m->itsfIsRunning = false;
  // The delay is 0 for another run at once, the time left on the first timer, or 0xFFFFFFFF for
  // nothing pending. A 500 ms timer started 200 ms ago gives 300. An expired timer is not removed
  // here and gives 0 until it is cancelled or restarted.
  if (runAgainDelay) {
    if (m->itsAuto.itsfRunAgain) {
      *runAgainDelay = 0;
    } else if (const TTimer* t = static_cast<const TTimer*>(m->itsTimerList.itsHead)) {
      *runAgainDelay = t->itsfStarted ? count_down_remaining(&t->itsCountDown) : 0;
    } else {
      *runAgainDelay = 0xFFFFFFFFu;
    }
  }
  return m->itsAuto.itsState & AUTO_CLASS_MASK;
}

void enip_module_packet_avail(TModule* m, PacketFlags flags, u8 newState) {
  enip_module_post_run(m);
  if (m->itsPacketAvailProc) m->itsPacketAvailProc(m, flags, newState);
}

// ---- Count-downs and timers -----------------------------------------------

void count_down_start(TCountDown* c, u32 ms) {
  c->itsStartTime = os_get_tick_count();
  c->itsDelay = ms;
}

u32 count_down_remaining(const TCountDown* c) {
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, so a
  // delay of 100 has 68 left.
  const u32 vl_Elapsed = os_get_tick_count() - c->itsStartTime;
  return vl_Elapsed >= c->itsDelay ? 0 : c->itsDelay - vl_Elapsed;
}

// Only for a timer that is not running: the links are cleared without taking it off the module's
// list.
void enip_timer_init(TTimer* t, TModule* m) {
  t->itsNext = t->itsPrev = nullptr;
  t->itsModule = m;
  t->itsCountDown = TCountDown{0, 0};
  t->itsfStarted = false;
}

void enip_timer_start(TTimer* t, u32 delay) {
  // A running timer is taken off the list first; otherwise a restart would link it twice.
  enip_timer_cancel(t);
  t->itsfStarted = true;
  count_down_start(&t->itsCountDown, delay);
  TModule* m = t->itsModule;
  // Before the first timer with more time left: ties go after.
  TDLListElem* pl_After = nullptr;
  // The list stays sorted by time left, so its head is the next to expire, as enip_module_run
  // assumes. A delay of 100 among 40, 100 and 250 goes between 100 and 250.
  for (TDLListElem* e = m->itsTimerList.itsHead; e; e = e->itsNext) {
    const TTimer* o = static_cast<const TTimer*>(e);
    if (o->itsfStarted && count_down_remaining(&o->itsCountDown) > delay) break;
    pl_After = e;
  }
  DLL_InsAfter(&m->itsTimerList, pl_After, t);
  // The new timer may be the earliest, so a run is posted to have the delay worked out again.
  // Inside a run that happens anyway at its end.
  if (!m->itsfIsRunning) enip_module_post_run(m);
}

void enip_timer_cancel(TTimer* t) {
  // The started flag also tells that the timer is on the list, so cancelling twice does nothing.
  if (!t->itsfStarted) return;
  t->itsfStarted = false;
  DLL_RemElem(&t->itsModule->itsTimerList, t);
  t->itsNext = t->itsPrev = nullptr;
}

// ---- Parameters -----------------------------------------------------------

void enip_param_init(TParam* p, TModule* m, ParamID id, TParamQueryProc query) {
  *p = TParam{m, query, PARAM_UNKNOWN, id};
}

ParamState enip_param_query(TParam* p) {
  if (p->itsState == PARAM_UNKNOWN && p->itsQueryProc) {
    // Set before the call, so that the procedure may answer at once through enip_param_set_known
    // or enip_param_set_error without its result being overwritten. Later queries do not call it
    // again while the state is anything but unknown.
    p->itsState = PARAM_QUERYING;
    p->itsQueryProc(p);
  }
  return p->itsState;
}

void enip_param_set_known(TParam* p) {
  // The module is woken only by a change, so repeating the same result costs no extra run.
  if (p->itsState == PARAM_KNOWN) return;
  p->itsState = PARAM_KNOWN;
  enip_module_post_run(p->itsModule);
}

void enip_param_set_error(TParam* p) {
  if (p->itsState == PARAM_ERROR) return;
  p->itsState = PARAM_ERROR;
  enip_module_post_run(p->itsModule);
}

// ---- Operating-system adapter ---------------------------------------------

bool gfSemaphorUse[OS_NB_MUTEX];
char mutexActivityRecord[OS_MUTEX_HISTORY_LINES][OS_MUTEX_HISTORY_LINE];
// Index of the next history line to write, not a running total: it returns to 0.
u32 nbrOfMutexActivityRecord;
_SpyEnipFrame o_spy_frame;
_SpyEnipFrame i_spy_frame;

// Handles are the slot index plus one, which leaves 0 to report that no slot is free.
TMutex os_create_mutex() {
  for (u32 i = 0; i < OS_NB_MUTEX; ++i) {
    if (!gfSemaphorUse[i]) {
      gfSemaphorUse[i] = true;
      return i + 1;
    }
  }
  return 0;
}

void os_destroy_mutex(TMutex h) {
  if (h >= 1 && h <= OS_NB_MUTEX) gfSemaphorUse[h - 1] = false;
}

void os_get_mutex(TMutex h) {
  // Handle 1 maps to semaphore OS_FIRST_MUTEX_SEM. A handle out of range, 0 included, returns
  // without waiting for anything.
  if (h >= 1 && h <= OS_NB_MUTEX) RtkSemConsume(static_cast<u8>(h + OS_FIRST_MUTEX_SEM - 1));
}

void os_release_mutex(TMutex h) {
  if (h < 1 || h > OS_NB_MUTEX) return;
  RtkSemProduce(static_cast<u8>(h + OS_FIRST_MUTEX_SEM - 1));
  std::snprintf(mutexActivityRecord[nbrOfMutexActivityRecord], OS_MUTEX_HISTORY_LINE, "Mutex Give: %u.",
                static_cast<unsigned>(h));
  if (++nbrOfMutexActivityRecord >= OS_MUTEX_HISTORY_LINES - 1) nbrOfMutexActivityRecord = 0;
}

void* os_malloc(u32 size) { return RtkGetMemory(static_cast<u16>(size)); }

void os_free(void* p) {
  if (p) RtkReleaseMemory(p);
}

// Milliseconds since start; the product is taken in 64 bits so that the
// clock wraps only at 2^32 ms.
u32 os_get_tick_count() { return static_cast<u32>(u64{Rtk80_14GetTickCounterValue()} * 9230u / 1000u); }

// The last frame of each direction stays in its own global: type 1 in o_spy_frame, other types in
// i_spy_frame.
void spy_trace(u8 state, u8 type, const u8* data, u32 len) {
  _SpyEnipFrame* f = type == 1 ? &o_spy_frame : &i_spy_frame;
  f->spy_type = type;
  f->spy_itsState = state;
  f->spy_dummy = -1;
  // Keeps the full length even when the copy below is cut to the buffer, so a reader can tell that
  // data is missing.
  f->spy_dataLen = len;
  // The whole structure is traced whatever the length, so the rest of an earlier, longer frame
  // must not remain.
  std::memset(f->spy_buf, 0, sizeof f->spy_buf);
  if (data) std::memcpy(f->spy_buf, data, len < sizeof f->spy_buf ? len : sizeof f->spy_buf);
  tra1_2TraceApplOutput(PROCESS_PPP, 0, 84, nullptr, static_cast<s16>(sizeof *f), f);
}

void enip_log_warn(TModule*, u32) {}
void enip_log_state(TModule*, AutoState, AutoState) {}
const char* enip_dbg_str_int_module_name(TModule*) { return "#Unknown"; }
const char* enip_dbg_str_int_module_state(AutoState) { return "#Unknown"; }
const char* enip_dbg_str_int_warn(u32) { return "#Unknown"; }

// rand() spans 0 .. 2^31 - 1; scaled in integers so max itself never comes.
u32 c_xrand_imp(u32 max) { return static_cast<u32>(static_cast<u64>(std::rand()) * max >> 31); }
