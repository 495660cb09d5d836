// SIM toolkit constants: the test profile, the expected-object rows of the
// data-object decoder and the proactive command types it knows.
#include "stk0int.h"

const t_stk_Profile s_stk_TestProfile = {
    {0xDF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x1F, 0xCC, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

namespace {
constexpr u8 M = STK4_MANDATORY, O = STK4_OPTIONAL, C = STK4_MANDATORY | STK4_COMPOSITE;
}  // namespace

// Rows 202 to 219; control lists: call 206-211, SS 212-213, USSD 214-215,
// short message 216-218.
const t_stk4_TagInfo a_stk4_ComponentTagsTable[STK4_LAST_ROW - STK4_FIRST_ROW + 1] = {
    {0x01, M, 3, 127},    // 202 command details
    {0x02, M, 2, 2},      // 203 device identities
    {STK4_LIST, M, 0, 0},  // 204 the command type's list
    {0x50, C, 202, 204},  // 205 root of a proactive command (0xD0)
    {0x06, O, 1, 44},     // 206 address (called party)
    {0x07, O, 1, 18},     // 207 capability configuration parameters 1
    {0x08, O, 1, 21},     // 208 called party subaddress
    {0x05, O, 0, 241},    // 209 alpha identifier
    {0x2A, O, 1, 1},      // 210 BC repeat indicator
    {0x07, O, 1, 18},     // 211 capability configuration parameters 2
    {0x09, O, 1, 81},     // 212 SS string
    {0x05, O, 0, 241},    // 213 alpha identifier
    {0x0A, O, 1, 161},    // 214 USSD string
    {0x05, O, 0, 241},    // 215 alpha identifier
    {0x06, O, 1, 44},     // 216 address (service centre)
    {0x06, O, 1, 44},     // 217 address (destination)
    {0x05, O, 0, 241},    // 218 alpha identifier
    {STK4_LIST, C, 0, 0},  // 219 root of a control answer
};

// REFRESH, MORE TIME, POLL INTERVAL, POLLING OFF, SET UP EVENT LIST, SET UP
// CALL, SEND SS, SEND USSD, SEND SHORT MESSAGE, SEND DTMF, LAUNCH BROWSER,
// PLAY TONE, DISPLAY TEXT, GET INKEY, GET INPUT, SELECT ITEM, SET UP MENU,
// PROVIDE LOCAL INFORMATION, TIMER MANAGEMENT, SET UP IDLE MODE TEXT,
// LANGUAGE NOTIFICATION.
const u8 a_stk4_ProactiveTypes[STK4_NB_PROACTIVE_TYPES] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x11,
                                                           0x12, 0x13, 0x14, 0x15, 0x20, 0x21, 0x22,
                                                           0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x35};

const t_stk4_TagInfo& stk4_Row(u8 vp_Row) { return a_stk4_ComponentTagsTable[vp_Row - STK4_FIRST_ROW]; }
