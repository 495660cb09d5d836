// The battery process's state tables.
#include "ha2d.h"
#include "hbt9int.h"

// Drives the battery process: a table is one state and maps a received operation to its handler
// and to the state that follows. A plain row stays in the state, ROW_TO names the next one and
// ROW_RESULT leaves the choice to the handler's return value. The process starts in s_hbat_INIT,
// moves between discharge and charge, and can pause the charge in s_hbat_SUSPENDED_CHARGE.
#define ROW(op, fn) {{fn}, nullptr, op}
#define ROW_TO(op, fn, next) {{fn}, next, op}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, op}
#define CONTINUE_IN(table) {{nullptr}, table, RTK_OP_CONTINUE}

// The other tables continue here, except s_hbat_CCCV_CHARGE, which repeats these rows itself. The
// default row catches what no other row names.
const t_OperationDescriptor s_hbat_CommonState[] = {
    ROW(MOBI_HA2D_READ_CNF, hbt1_21ADCMeasurementReceived),
    ROW(MOBI_HA2D_READ_ERR, hbt1_25AdcError),
    ROW(HBAT_TIMER_BURST, hbt1_26BurstTimer),
    ROW(RTK_OP_DEFAULT, hbt1_00Error),
};

const t_OperationDescriptor s_hbat_INIT[] = {
    ROW_RESULT(MOBI_HBAT_INIT_REQ, hbt1_01StartInitialisation),
    ROW_RESULT(MOBI_HBAT_START_CHARGE_REQ, hbt1_04InitStartCharge),
    ROW_TO(MOBI_HBAT_START_DISCHARGE_REQ, hbt1_06InitStartDischarge, s_hbat_DISCHARGE),
    ROW(ENV_COM_IN_PROGRESS_IND, hbt1_36UpdateMobileState),
    ROW(ENV_COM_RELEASED_IND, hbt1_36UpdateMobileState),
    CONTINUE_IN(s_hbat_CommonState),
};

// A charge request without charger detection is refused and leaves the process here, so the
// handler's result has to decide the state.
const t_OperationDescriptor s_hbat_DISCHARGE[] = {
    ROW_RESULT(MOBI_HBAT_START_CHARGE_REQ, hbt1_02InitCharge),
    ROW(HBAT_TIMER_MEASURE, hbt1_32VoltAndTempTreatment),
    ROW(ENV_COM_IN_PROGRESS_IND, hbt1_35UpdateStateAndTransition),
    ROW(ENV_COM_RELEASED_IND, hbt1_35UpdateStateAndTransition),
    ROW(HBAT_TIMER_CALL_END, hbt1_34ReStartDischargeTimer),
    ROW(HBAT_TIMER_CALL_START, hbt1_34ReStartDischargeTimer),
    ROW(MOBI_HBAT_START_DISCHARGE_REQ, hbt1_07Nothing),
    CONTINUE_IN(s_hbat_CommonState),
};

// Both timers can lead back to the charge: one when the temperature is acceptable again, the other
// when the battery voltage has dropped.
const t_OperationDescriptor s_hbat_SUSPENDED_CHARGE[] = {
    ROW_TO(MOBI_HBAT_START_DISCHARGE_REQ, hbt1_57CCCVStopSuspendedChargeStartDischarge, s_hbat_DISCHARGE),
    ROW(ENV_COM_IN_PROGRESS_IND, hbt1_36UpdateMobileState),
    ROW(ENV_COM_RELEASED_IND, hbt1_36UpdateMobileState),
    ROW_RESULT(HBAT_TIMER_TEMPERATURE, hbt1_59SuspendedTempTreatement),
    ROW_RESULT(HBAT_TIMER_DROP_SUSPENDED, hbt1_58BatVoltDropInAdcCal),
    CONTINUE_IN(s_hbat_CommonState),
};

// No row takes the call indications, so during a charge they end in hbt1_00Error.
const t_OperationDescriptor s_hbat_CCCV_CHARGE[] = {
    ROW_TO(MOBI_HBAT_START_DISCHARGE_REQ, hbt1_03InitDischarge, s_hbat_DISCHARGE),
    ROW(MOBI_HA2D_READ_CNF, hbt1_21ADCMeasurementReceived),
    ROW(MOBI_HA2D_READ_ERR, hbt1_25AdcError),
    ROW(HBAT_TIMER_BURST, hbt1_26BurstTimer),
    ROW(HBAT_CHARGE_CURRENT_INT, hbt4_07BatCurrLevelInd),
    ROW(HBAT_TIMER_MEASURE, hbt4_08BatVoltLevelInd),
    ROW(HBAT_TIMER_TEMPERATURE, hbt4_15TemperatureTreatment),
    ROW_TO(HBAT_TIMER_SECURITY, hbt4_39SecurityTimerExpired, s_hbat_SUSPENDED_CHARGE),
    ROW(HBAT_TIMER_DROP_FULL, hbt4_31BatVoltDropInd),
    ROW_TO(HBAT_START_SUSPENDED_CHARGE_IND, hbt4_09StartSuspendedCharge, s_hbat_SUSPENDED_CHARGE),
    ROW(MOBI_HBAT_START_CHARGE_REQ, hbt4_03StartChargeReq),
    ROW(MOBI_HBAT_SUSPEND_START_RECHARGE_REQ, hbt4_40SuspendStartReCharge),
    ROW(RTK_OP_DEFAULT, hbt1_00Error),
};
