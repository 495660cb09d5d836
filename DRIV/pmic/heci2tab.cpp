// The treatment procedures of the chip's interrupt sources at start. The
// procedures belong to other drivers; a driver that is not part of the
// build leaves its slot empty.
#include "heci.h"

void hen0_8LowBat_Interrupt() __attribute__((weak));
void hcl_32RTCMinuteInterrupt() __attribute__((weak));
void hcl_31SendRtccAlarmInterruptInd() __attribute__((weak));
void dkb0_5ReleasedOnkeyInterrupt() __attribute__((weak));
void dkb0_6PressedOnkeyInterrupt() __attribute__((weak));
void hen0_5Onkey_1s_Interrupt() __attribute__((weak));
void hsmc2_24InterfaceVccerrError() __attribute__((weak));
void hsmc2_23InterfaceInsertError() __attribute__((weak));
void hsmc2_22InterfaceExtractError() __attribute__((weak));
void hsmc2_20InterfaceMuteError() __attribute__((weak));
void hsmc2_21InterfaceEarlyError() __attribute__((weak));
void hsmc2_25InterfaceSimReadyInd() __attribute__((weak));

namespace {
t_heci_InterruptFct Or(t_heci_InterruptFct pp_Fct) { return pp_Fct != nullptr ? pp_Fct : heci1_98NullProc; }
const t_heci_InterruptFct N = heci1_98NullProc;
}  // namespace

t_heci_InterruptFct v_heci_InterruptTreatmentFunction[HECI_NB_SOURCES] = {
    Or(hen0_8LowBat_Interrupt),          // 0 low battery
    N,                                   // 1
    Or(hcl_32RTCMinuteInterrupt),        // 2 clock minute
    Or(hcl_31SendRtccAlarmInterruptInd), // 3 clock alarm
    Or(dkb0_5ReleasedOnkeyInterrupt),    // 4 on-key released
    Or(dkb0_6PressedOnkeyInterrupt),     // 5 on-key pressed
    Or(hen0_5Onkey_1s_Interrupt),        // 6 on-key held 1 s
    N, N, N, N, N, N, N, N, N,           // 7-15
    Or(hsmc2_24InterfaceVccerrError),    // 16 SIM supply error
    Or(hsmc2_23InterfaceInsertError),    // 17 SIM inserted
    Or(hsmc2_22InterfaceExtractError),   // 18 SIM extracted
    Or(hsmc2_20InterfaceMuteError),      // 19 SIM mute
    Or(hsmc2_21InterfaceEarlyError),     // 20 SIM early answer
    Or(hsmc2_25InterfaceSimReadyInd),    // 21 SIM ready
    N, N,                                // 22, 23
};
