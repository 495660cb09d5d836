// The cyclic process's state table.
#include "cyc9int.h"
#include "ha2d.h"
#include "hfdfmm.h"

// Maps the operations that the cyclic process receives, requests and timer expiries alike, to
// their handlers. The macro fills in the handler, leaves the middle field null and puts the
// operation last, so that a row reads as operation, then handler.
#define ROW(op, fn) {{fn}, nullptr, op}

// The start request for the radio temperature shares its handler with the timer, so an expiry asks
// for a new reading just as the request does. The RTK_OP_DEFAULT row takes operations that have no
// row of their own.
const t_OperationDescriptor s_env_CycProc[] = {
    ROW(MOBI_CYC_ACTIVE_BACKLIGHT_REQ, hen7_12SemMobiCycActiveBacklightReq),
    ROW(MOBI_CYC_DEACTIVE_BACKLIGHT_REQ, hen7_13SemMobiCycDeactiveBacklightReq),
    ROW(CYC_TIMER_BACKLIGHT, hen7_14SemCycBacklightOnTim),
    ROW(MOBI_CYC_ACTIVE_MAINLIGHT_REQ, hen7_82SemMobiCycActiveMainlightReq),
    ROW(MOBI_CYC_DEACTIVE_MAINLIGHT_REQ, hen7_83SemMobiCycDeactiveMainlightReq),
    ROW(CYC_TIMER_MAINLIGHT_DELAY, hen7_78MainLcdBacklightOn),
    ROW(CYC_TIMER_MAINLIGHT, hen7_84SemCycMainlightOnTim),
    ROW(CYC_TIMER_CALL_LIGHT, hen7_84SemCycMainlightOnTim),
    ROW(CYC_TIMER_DIM, hen7_86SemCycMainlightFullOffTim),
    ROW(MOBI_CYC_ACTIVE_MAINDIMMING_REQ, hen7_87SemMobiCycActiveMainDimmingReq),
    ROW(MOBI_ENV_LCDON_INCALL_REQ, hen7_88SemMobiEnvLcdOnInCallReq),
    ROW(MOBI_CYC_KEY_BACKLIGHT_REQ, hen7_89SemMobiCycKeyBacklightReq),
    ROW(CYC_START_RADIO_TEMP_TIMER_REQ, hen7_40RadioTempTimer),
    ROW(CYC_TIMER_RADIO_TEMP, hen7_40RadioTempTimer),
    ROW(CYC_STOP_RADIO_TEMP_TIMER_REQ, hen7_41StopRadioTempTimer),
    ROW(MOBI_HA2D_READ_CNF, hen7_42RadioTempCnf),
    ROW(MOBI_HA2D_READ_ERR, hen7_43RadioTempErr),
    ROW(CYC_TIMER_CALIBRATION, hen7_44EndCalibration),
    ROW(HARI_CYC_SWITCH_OFF_AVDDSS_REQ, hen7_45SwitchOffAVDDSS),
    ROW(CYC_READ_PA_IDENT_REQ, hen7_50ReadPaIdentReq),
    ROW(MOBI_FMM_READ_BLOCKNAME_CNF, hen7_51ReadBlockNameCnf),
    ROW(CYC_DEBUG_REQ, hen7_52DebugReq),
    ROW(CYC_TIMER_DEBUG, hen7_53DebugTimer),
    ROW(CYC_DEBUG_ERROR_REQ, hen7_54DebugErrorReq),
    ROW(RTK_OP_DEFAULT, hen7_99SemCycError),
};
