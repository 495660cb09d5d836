// Tables of the dial-string analysis and of the external actions.
#include "edp0int.h"
#include "spvseci.h"

// Lookup tables for typed codes and for security and barring requests, with a test that tells
// barring from its cancellation. Users walk a table up to its closing row, which has an empty
// string or EDP_MAX_ACTION as its key, so new rows belong before it. Action numbers link the
// tables: the action found for "**04*" is looked up again in a_edp_PinRequests for its PIN
// identifier and operation.
const t_edp_GSMIdentifier s_edp_GSMStrDef[13] = {
    {"*#06#", EDP_DISPLAY_IMEI},
    {"*#5926#", EDP_DISPLAY_SW},
    {"*#7046#", EDP_DISPLAY_HW},
    {"*#5807#", EDP_DISPLAY_SW_DEV},
    {"*#6414*2095#", EDP_INTERNAL_MENU},
    {"*#3152*0947#", EDP_GPRS_TOOL},
    {"*#6414*170#", EDP_LCD_CONTRAST},
    {"*#6414*0617940#", EDP_SUBLCD_CONTRAST},
    {"*#6414*852#", EDP_ERROR_STACK},
    {"*#9072#", EDP_CALL_END_HIST},
    {"*#6414*139#", EDP_MMS_DEBUG},
    {"*#40215#", EDP_MMS_PROFILE},
    {"", 0},
};

// EDP_FIRST_PUK_ROW is an index into this table, so moving rows changes which codes a password
// search tries.
const t_edp_PasswordCode a_edp_PasswordCodes[5] = {
    {"**04*", EDP_CHANGE_PIN_1}, {"**042*", EDP_CHANGE_PIN_2}, {"**05*", EDP_UNBLOCK_PUK_1},
    {"**052*", EDP_UNBLOCK_PUK_2}, {"", EDP_MAX_ACTION},
};

const t_edp_PinRequest a_edp_PinRequests[5] = {
    {EDP_CHANGE_PIN_1, 1, APPI_SEC_PIN_CHANGE_REQ},
    {EDP_CHANGE_PIN_2, 2, APPI_SEC_PIN_CHANGE_REQ},
    {EDP_UNBLOCK_PUK_1, 17, APPI_SEC_PIN_UNBLOCK_REQ},
    {EDP_UNBLOCK_PUK_2, 18, APPI_SEC_PIN_UNBLOCK_REQ},
    {EDP_MAX_ACTION, 0, 0},
};

namespace {
// SS codes (GSM 09.02) of the barring services.
enum : u8 {
  SS_ALL_BARRING = 0x90, SS_BARRING_OUTGOING = 0x91, SS_BAOC = 0x92, SS_BOIC = 0x93, SS_BOIC_EX_HC = 0x94,
  SS_BARRING_INCOMING = 0x99, SS_BAIC = 0x9A, SS_BIC_ROAM = 0x9B,
};
}  // namespace

// The five actions of a service: all, voice, data, fax, line 2.
#define FIVE(first, code)                                                                             \
  {first, code, 0}, {first + 1, code, 11}, {first + 2, code, 20}, {first + 3, code, 13}, { \
    first + 4, code, 89                                                                               \
  }
const t_edp_BarringAction a_edp_BarringActions[EDP_NB_BARRING + 1] = {
    FIVE(EDP_BAOC_ALL, SS_BAOC),
    FIVE(EDP_BAOIC_ALL, SS_BOIC),
    FIVE(EDP_BAOIC_EX_HC_ALL, SS_BOIC_EX_HC),
    FIVE(EDP_CANCEL_BAOC_ALL, SS_BARRING_OUTGOING),
    FIVE(EDP_CANCEL_BAOIC, SS_BOIC),
    FIVE(EDP_CANCEL_BAOIC_EXHC, SS_BOIC_EX_HC),
    FIVE(EDP_BAIC_ALL, SS_BAIC),
    FIVE(EDP_ROAMING_ALL, SS_BIC_ROAM),
    FIVE(EDP_CANCEL_BAIC_ALL, SS_BARRING_INCOMING),
    FIVE(EDP_CANCEL_BAIC_ROAM, SS_BIC_ROAM),
    {EDP_CANCEL_BAR_ALL, SS_ALL_BARRING, 0},
    {EDP_CANCEL_BAR_ALL_LINE2, SS_ALL_BARRING, 89},
    {EDP_MAX_ACTION, 0, 0},
};
#undef FIVE

bool edp2_IsBarringActivation(u8 a) {
  // Both ranges stop short of the first cancelling action, so the result depends on the numeric
  // order of the actions.
  return (a >= EDP_BAOC_ALL && a < EDP_CANCEL_BAOC_ALL) || (a >= EDP_BAIC_ALL && a < EDP_CANCEL_BAIC_ALL);
}
