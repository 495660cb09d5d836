// ENV's state tables.
#include "hen.h"
#include "hen1int.h"
#include "hfdfmm.h"
#include "tatmain.h"

// The first field holds the handler, the second the next state and the third the event that
// selects the row. With a null next state ENV stays in the state it is in.
#define ROW(op, fn) {{fn}, nullptr, op}
// The next state is fixed by the table here, not picked by the handler.
#define ROW_TO(op, fn, next) {{fn}, next, op}
// The marker leaves the next state to what the handler returns, so the return value of a handler
// used here decides where ENV goes.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, op}
// Timers and messages share the event column of a row, so a timer number needs this cast to stand
// there.
#define TIMER(op) static_cast<t_OperationType>(op)
// Catches what no earlier row names and reports it through hen5_109SemError, so it has to stay the
// last row of its table.
#define DEFAULT_ROW {{hen5_109SemError}, nullptr, RTK_OP_DEFAULT}

namespace {
// Plug events that s_env_Wake_Up saves instead of handling. The end mark closes the list, so a new
// entry goes before it.
const t_OperationType s_env_MsgMemorized[] = {HACD_PLUG_IN_IND, HACD_PLUG_OUT_IND, RTK_OP_LIST_END};
}  // namespace

// Four rows can leave this state: the TAT and SSITT requests go to a fixed table, while the
// defence-log and battery answers let their handler choose. An on-key press during the start is
// consumed without effect.
const t_OperationDescriptor s_env_Init[] = {
    ROW(HARI_ENV_INIT_ON_REQ, hen1_0InitOnReq),
    ROW(HARI_ENV_INIT_ERROR_REQ, hen1_1InitErrorReq),
    ROW(HARI_ENV_INIT_RESTART_REQ, hen1_2InitRestartReq),
    ROW_TO(HARI_ENV_INIT_TAT_REQ, hen1_3InitTatReq, s_env_MobileTAT),
    ROW_TO(HARI_ENV_INIT_SSITT_REQ, hen1_4InitSsittReq, s_env_MobileSSITT),
    ROW(MOBI_FMM_INIT_PARAM_CNF, hen1_5ParamLoaded),
    ROW(CYC_READ_PA_IDENT_CNF, hen1_6PaIdentKnown),
    ROW_RESULT(MOBI_FMM_READ_BLOCKNAME_CNF, hen1_9DefenceLogRead),
    ROW_RESULT(MOBI_HBAT_INIT_CNF, hen1_10BatteryReady),
    ROW(MOBI_HBAT_CHARGE_LEVEL_IND, hen9_BatteryStatusRelay),
    ROW(TIMER(ENV_TIMER_SWITCHOFF), hen3_01EnvSwoffTim),
    ROW(HARI_ENV_ONKEY_IND, hen5_108SemNull),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen5_108SemNull),
    ROW(MOBI_MIS_MEDIUM_MANAGER_INIT_CNF, hen1_7MediumManagerReady),
    ROW(MOBI_ENV_MEA_INIT_RSP, hen1_8ApplicationAreaReady),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};

// The save row has to come before the default row, which would otherwise report the plug events as
// unexpected. Only the switch-off request can change the state here.
const t_OperationDescriptor s_env_Wake_Up[] = {
    ROW(MOBI_HBAT_CHARGE_LEVEL_IND, hen9_BatteryStatusRelay),
    ROW(HARI_ENV_LOWVOLT_IND, hen9_LowVoltageSwitchOff),
    ROW(MOBI_HBAT_BATTERY_LOW_IND, hen9_LowVoltageSwitchOff),
    ROW_RESULT(MOBI_ENV_SWITCHOFF_REQ, hen9_SwitchOffRequest),
    ROW(HARI_ENV_ONKEY_IND, hen5_108SemNull),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen5_108SemNull),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    {{.p_OpTypeToMemorize = s_env_MsgMemorized}, nullptr, RTK_OP_SAVE},
    DEFAULT_ROW,
};

// Rows shared by both switched-on states after their plug rows.
const t_OperationDescriptor s_env_OnCommon[] = {
    ROW(MOBI_HBAT_CHARGE_LEVEL_IND, hen9_BatteryStatusRelay),
    ROW(TIMER(ENV_TIMER_ONKEY), hen3_40OnkeyInhibitionEnd),
    ROW(HARI_ENV_LOWVOLT_IND, hen9_LowVoltageSwitchOff),
    ROW(MOBI_HBAT_BATTERY_LOW_IND, hen9_LowVoltageSwitchOff),
    ROW(HARI_ENV_ONKEY_IND, hen3_42OnkeySwitchOff),
    ROW(APPI_ENV_KVRPL_SYNC_IND, hen9_KvrplSync),
    ROW(TIMER(ENV_TIMER_KVRPL), hen3_40OnkeyInhibitionEnd),
    ROW_RESULT(MOBI_ENV_SWITCHOFF_REQ, hen9_SwitchOffRequest),
    ROW_RESULT(HARI_ENV_INIT_RESTART_REQ, hen9_RestartRequest),
    ROW(MOBI_ENV_COM_START_REQ, hen9_CallStart),
    ROW(MOBI_ENV_COM_END_REQ, hen9_CallEnd),
    ROW(MOBI_ENV_RADIO_OFF_REQ, hen9_RadioOff),
    ROW(TIMER(ENV_TIMER_RADIO_OFF), hen9_RadioOffConfirm),
    ROW(MOBI_ENV_RADIO_ON_REQ, hen9_RadioOn),
    ROW(TIMER(ENV_TIMER_RECONFIG), hen3_41ReconfigurationTimer),
    ROW(PART_TEST_IN_LINE_IND, hen9_PartTestStep),
    ROW(ENV_HW_MODULE_TEST_REQ, hen9_PartTestStart),
    ROW(TIMER(ENV_TIMER_AUTO_ANSWER), hen9_AutoAnswer),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen5_108SemNull),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};

// Only the plug rows differ from the plugged state. A plug-in may move ENV to s_env_OnPlugged, so
// its handler picks the state. The continue row sends the search on to s_env_OnCommon and must be
// last, since that table ends in the default row.
const t_OperationDescriptor s_env_OnUnplugged[] = {
    ROW_RESULT(HACD_PLUG_IN_IND, hen9_PlugIn),
    ROW(HACD_PLUG_OUT_IND, hen9_PlugOut),
    {{nullptr}, s_env_OnCommon, RTK_OP_CONTINUE},
};

// The mirror of the unplugged table: here it is the plug-out that may change the state, and a
// further plug-in is handled in place.
const t_OperationDescriptor s_env_OnPlugged[] = {
    ROW(HACD_PLUG_IN_IND, hen9_PlugInOnPlugged),
    ROW_RESULT(HACD_PLUG_OUT_IND, hen9_PlugOutOnPlugged),
    {{nullptr}, s_env_OnCommon, RTK_OP_CONTINUE},
};

// This table does not continue into s_env_OnCommon, so it needs its own default row. The on-key
// starts the phone, with the state taken from the handler, and the loss of the charger runs the
// switch-off. Late switch-off requests, their timer and the store's confirmation are ignored.
const t_OperationDescriptor s_env_OffPlugged[] = {
    ROW(HACD_PLUG_IN_IND, hen9_PlugInOnPlugged),
    ROW(HACD_PLUG_OUT_IND, hen9_PlugOutOffPlugged),
    ROW(MOBI_HBAT_CHARGE_LEVEL_IND, hen9_BatteryStatusRelay),
    ROW(TIMER(ENV_TIMER_ONKEY), hen3_40OnkeyInhibitionEnd),
    ROW_RESULT(HARI_ENV_ONKEY_IND, hen1_21Init_Start_OnPlugged),
    ROW(MOBI_ENV_SWITCHOFF_REQ, hen5_108SemNull),
    ROW(TIMER(ENV_TIMER_SWITCHOFF_REQ), hen5_108SemNull),
    ROW(MOBI_FMM_SWITCH_OFF_CNF, hen5_108SemNull),
    ROW(TIMER(ENV_TIMER_RECONFIG), hen3_41ReconfigurationTimer),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen3_01EnvSwoffTim),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};

// Either timer or the store's confirmation runs hen3_01EnvSwoffTim, so a missing confirmation does
// not hold up the power-down. Events that may still arrive have empty rows to keep them out of the
// defence reports. Only a plug-in can lead to another state.
const t_OperationDescriptor s_env_Switch_Off[] = {
    ROW(TIMER(ENV_TIMER_SWITCHOFF), hen3_01EnvSwoffTim),
    ROW(TIMER(ENV_TIMER_SWITCHOFF_REQ), hen3_01EnvSwoffTim),
    ROW(MOBI_FMM_SWITCH_OFF_CNF, hen3_01EnvSwoffTim),
    ROW_RESULT(HACD_PLUG_IN_IND, hen9_PlugInSwitchOff),
    ROW(HACD_PLUG_OUT_IND, hen5_108SemNull),
    ROW(HARI_ENV_LOWVOLT_IND, hen5_108SemNull),
    ROW(TIMER(ENV_TIMER_ONKEY), hen5_108SemNull),
    ROW(HARI_ENV_ONKEY_IND, hen5_108SemNull),
    ROW(APPI_ENV_KVRPL_SYNC_IND, hen5_108SemNull),
    ROW(TIMER(ENV_TIMER_KVRPL), hen5_108SemNull),
    ROW(MOBI_HBAT_CHARGE_LEVEL_IND, hen5_108SemNull),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen5_108SemNull),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};

// Reached from s_env_Init by the TAT request. No row names a next state, so ENV stays here even
// when the test call ends. Several start messages also found in s_env_Init have handlers of their
// own here.
const t_OperationDescriptor s_env_MobileTAT[] = {
    ROW(MOBI_FMM_INIT_PARAM_CNF, hen1_11TatParamLoaded),
    ROW(CYC_READ_PA_IDENT_CNF, hen1_12TatHardware),
    ROW(L1C_INIT_TAT_CNF, hen9_TatCellReady),
    ROW(TAT_ENV_TEST_ACTIVE, hen1_14TatActive),
    ROW(MOBI_ENV_SWITCHOFF_REQ, hen9_TatSwitchOff),
    ROW(MOBI_ENV_RADIO_OFF_REQ, hen9_RadioOff),
    ROW(TIMER(ENV_TIMER_RADIO_OFF), hen9_RadioOffConfirm),
    ROW(MOBI_ENV_RADIO_ON_REQ, hen9_RadioOn),
    ROW(ENV_START_COM_TAT_REQ, hen9_TatStartCom),
    ROW(MOBI_ENV_START_AUTO_HANG_ON_RSP, hen9_TatAutoHangOn),
    ROW(MOBI_ENV_COM_START_REQ, hen9_TatCallStart),
    ROW(MOBI_ENV_COM_END_REQ, hen9_TatCallEnd),
    ROW(HACD_PLUG_IN_IND, hen5_108SemNull),
    ROW(HACD_PLUG_OUT_IND, hen5_108SemNull),
    ROW(MOBI_MIS_MEDIUM_MANAGER_INIT_CNF, hen1_7MediumManagerReady),
    ROW(MOBI_ENV_MEA_INIT_RSP, hen1_13TatApplicationAreaReady),
    ROW(HACD_OFFPLUGGED_NO_CHARGER_IND, hen5_108SemNull),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};

// No row leads out of this state. Calls, radio requests, keys and plug events have no row, so the
// default row reports them.
const t_OperationDescriptor s_env_MobileSSITT[] = {
    ROW(MOBI_FMM_INIT_PARAM_CNF, hen1_15SsittHardware),
    ROW(MOBI_MIS_MEDIUM_MANAGER_INIT_CNF, hen1_7MediumManagerReady),
    ROW(MOBI_ENV_MEA_INIT_RSP, hen5_108SemNull),
    ROW(HARI_ENV_SHUTDOWN_REQ, hen3_30ShutDownPMUHandler),
    DEFAULT_ROW,
};
