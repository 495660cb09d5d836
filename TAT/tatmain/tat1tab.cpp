// State tables of the factory-test process.
#include "sapi.h"
#include "tataudio.h"
#include "tatmain.h"
#include "tatpmu.h"
#include "tatrf.h"

// Maps the operations the process receives to their handlers, with one table per state and a
// default row closing each. From s_tat_INIT, the activation request leads to s_tat_ON, which
// serves the command families and the timers. s_tat_WAIT_SAP waits for a SIM session confirmation
// and leads back to s_tat_ON.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

const t_OperationDescriptor s_tat_INIT[] = {
    ROW_TO(TAT_INIT_REQ, tat1_04SemTATActivation, s_tat_ON),
    ROW(RTK_OP_DEFAULT, tat1_01SemUnknownEvent),
};

// TAT_INIT_REQ has no row here, so a second activation request is handled as an unknown event.
// TAT_TIMER_SIM is the one row that leaves the next state to its handler.
const t_OperationDescriptor s_tat_ON[] = {
    ROW(TAT_MAIN_REQ, tat10_00SemMain),
    ROW(TAT_AUDIO_REQ, tat30_00SemAUDIOMain),
    ROW(TAT_RF_REQ, tat50_00SemRFMain),
    ROW(TAT_SC_REQ, tat90_00SemSCMain),
    ROW(TAT_SIM_REQ, tat80_00SemSIMMain),
    ROW(TAT_ADC_REQ, tat40_00SemADCMain),
    ROW(TAT_FLASH_REQ, tatd0_00SemFLASHMain),
    ROW(TAT_PMU_REQ, tatb0_00SemZmt7702xMain),
    ROW(TAT_TIMER_PMU_ONKEY, tatb0_04SemTimeoutOnkeyInterruptManagement),
    ROW(TAT_TIMER_PMU_RECO1, tatb0_02SemTimeoutReco1InterruptManagement),
    ROW(TAT_TIMER_PMU_RECO2, tatb0_03SemTimeoutReco2InterruptManagement),
    ROW(TAT_RF_ANSWER, tat0_03SemIdle),
    ROW(TAT_TIMER_IGN, tat10_08SemTimeoutIgnInterruptManagement),
    ROW(TAT_TIMER_RECO1, tat10_09SemTimeoutReco1InterruptManagement),
    ROW(TAT_TIMER_RECO2, tat10_10SemTimeoutReco2InterruptManagement),
    ROW(TAT_TIMER_RECO3, tat10_11SemTimeoutReco3InterruptManagement),
    ROW(TAT_TIMER_ONKEY, tat10_13SemTimeoutOnkeyInterruptManagement),
    ROW(TAT_TIMER_FLOW_CONTROL, tat0_19Uart0TxFlowControlTimeout),
    ROW(TAT_TIMER_UART_TEST, tat97_01SemTimerUART),
    ROW_TO(TAT_TIMER_SIM, tat80_01SemTimerSIM, RTK_STATE_FROM_HANDLER),
    ROW(RTK_OP_DEFAULT, tat1_01SemUnknownEvent),
};

// Command families and timers have no rows here, so until the confirmation arrives they go to
// tat1_01SemUnknownEvent.
const t_OperationDescriptor s_tat_WAIT_SAP[] = {
    ROW_TO(MOBI_SAP_SIM_SESSION_CNF, tat80_02SemAnswerPC, s_tat_ON),
    ROW(RTK_OP_DEFAULT, tat1_01SemUnknownEvent),
};
