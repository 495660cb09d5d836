// The menus laid out otherwise than the entry values' paths: the values
// their entries take, by the first text of the menu.
#include "aoc.h"
#include "dir9flow.h"
#include "lk5menu.h"
#include "settext.h"
#include "sms7scr.h"

const t_lk_ValueLayout ga_lk_ValueLayouts[] = {
    // Call log: missed, received, dialled, delete all, call time, call cost.
    {AOC_CALL_LOG_MENU, LK_VALUES_CALL_LOG, 0},
    // Messages: create, inbox, outbox (the short messages' entry).
    {TX_SMS_CREATE, LK_VALUES_MESSAGES, 1},
    // Menus with no entry value.
    {dirflow::TX_FIND_NAME, LK_VALUES_NONE, 0},
    {TX_SET_DISPLAY_MENU, LK_VALUES_NONE, 0},
    {TX_SET_PHONE_MENU, LK_VALUES_NONE, 0},
};
const u8 gv_lk_ValueLayoutCount = sizeof ga_lk_ValueLayouts / sizeof ga_lk_ValueLayouts[0];
