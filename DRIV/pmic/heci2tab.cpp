// The treatment procedures of the chip's interrupt sources at start. The
// environment's are named here; the keyboard and the SIM card driver put
// theirs in their slots when they start, before any source is enabled.
#include "heci.h"
#include "hen0data.h"

namespace {
const t_heci_InterruptFct N = heci1_98NullProc;
}  // namespace

t_heci_InterruptFct v_heci_InterruptTreatmentFunction[HECI_NB_SOURCES] = {
    hen0_8LowBat_Interrupt,    // 0 low battery
    N, N, N,                   // 1; 2, 3 the clock's minute and alarm
    N, N,                      // 4, 5 on-key released, pressed (keyboard)
    hen0_5Onkey_1s_Interrupt,  // 6 on-key held 1 s
    N, N, N, N, N, N, N, N, N, // 7-15
    N, N, N, N, N, N,          // 16-21 SIM supply, inserted, extracted, mute, early, ready (SIM driver)
    N, N,                      // 22, 23
};
