// Clean-up process GC: reclaims dirty sectors of volume "app" while the
// handset sits on its idle screen with the main light off.
#include "din0state.h"
#include "din3gd.h"
#include "look.h"
#include "rtke.h"
#include "gc.h"
#include "tfsapp.h"
#include "upvi.h"

namespace {
constexpr t_TimerID kRecycleTimer = rtk_TimerIdentity(0, PROCESS_GC, GC_RECYCLE_TIMER);

void gc1_01GCInitialisation() {}

// One-shot, so each further clean-up pass needs a new start.
void startTimer() {
  RtkStartTimer(kRecycleTimer, Rtk06_3DetermineTaskNumber(PROCESS_GC), GC_RECYCLE_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

const t_OperationDescriptor* gc1_02DoRecycleReq(t_RtkObject*) {
  startTimer();
  return nullptr;
}

// Does one clean-up step per expiry. The timer is started again only when Vclean returns 1;
// otherwise the chain ends until the next GC_DO_RECYCLE_REQ.
const t_OperationDescriptor* gc1_03RecycleTimer(t_RtkObject*) {
  if (!Is_Right_Timing_For_GC()) return nullptr;
  s32 r = gfl06_05Vclean("app");
  if (r == -1) {
    s16 e = gfl11_01Errno();
    // A full volume is not reported. Other codes go into the low bits: GFL_EIO (17) gives
    // 0xFC010311.
    if (e != GFL_ENOSPC) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GC_GD_VCLEAN | static_cast<u32>(static_cast<s32>(e)));
    }
  }
  // Idle state is checked again because it may have changed during the clean.
  if (r == 1 && Is_Right_Timing_For_GC()) startTimer();
  return nullptr;
}

// Declared early because the table below names this handler, while its body needs ar_gc_FsmTable,
// which points back to that table.
const t_OperationDescriptor* gc1_00DefaultCase(t_RtkObject* pp_Object);
}  // namespace

const t_OperationDescriptor ar_gc_Idle[] = {
    {{gc1_02DoRecycleReq}, nullptr, GC_DO_RECYCLE_REQ},
    {{gc1_03RecycleTimer}, nullptr, GC_RECYCLE_TIMER},
    {{gc1_00DefaultCase}, nullptr, RTK_OP_DEFAULT},
};

namespace {
const t_upv_FsmTable ar_gc_FsmTable[] = {{ar_gc_Idle}, {nullptr}};

const t_OperationDescriptor* gc1_00DefaultCase(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(GC_MODULE, PROCESS_GC, ar_gc_FsmTable, pp_Object);
  return nullptr;
}
}  // namespace

void gc0_01InitInstance() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_GC, &vl_Instance);
  gc1_01GCInitialisation();
}

bool Is_Right_Timing_For_GC() { return CheckIdleMenu() && v_din_LcdState == 0; }
