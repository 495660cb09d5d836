// Test menu scripts of each item family: a submenu of six with digit
// selection, one with a single text, setting lists of two and five, the main
// grid of nine with a submenu of level 1 (three items), a dynamic list, and a
// submenu of twelve. Opened items run "task 0/<n>" of slot 0; the
// instruction after each block runs "task 0/99".
#pragma once

#include "mcc.h"

namespace {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// An item: the text id (0: empty, hidden) and the script it opens.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link, u16 sel = 0) { return {op, 0, sel, 0, 0, link, text}; }

// Opened items record "task 0/<n>"; the block's end records "task 0/99".
constexpr t_mcc k_Open[9][2] = {
    {I(MCC_TASK, 0, 1), I(MCC_EXIT)}, {I(MCC_TASK, 0, 2), I(MCC_EXIT)}, {I(MCC_TASK, 0, 3), I(MCC_EXIT)},
    {I(MCC_TASK, 0, 4), I(MCC_EXIT)}, {I(MCC_TASK, 0, 5), I(MCC_EXIT)}, {I(MCC_TASK, 0, 6), I(MCC_EXIT)},
    {I(MCC_TASK, 0, 7), I(MCC_EXIT)}, {I(MCC_TASK, 0, 8), I(MCC_EXIT)}, {I(MCC_TASK, 0, 9), I(MCC_EXIT)}};
#define AFTER I(MCC_TASK, 0, 99), I(MCC_EXIT)

// Level 2, digits select; item 4 opens nothing.
constexpr t_mcc k_Sub6[] = {
                            I(MCC_MENU, 0, 100, 6, 0x0042),
                            Item(MCC_NAVIGSA, 100, k_Open[0]),
                            Item(MCC_NAVIGA, 101, k_Open[1]),
                            Item(MCC_NAVIGA, 102, k_Open[2]),
                            Item(MCC_NAVIGA, 103, nullptr),
                            Item(MCC_NAVIGA, 104, k_Open[4]),
                            Item(MCC_NAVIGEA, 105, k_Open[5]),
                            AFTER};
constexpr const t_mcc* k_Sub6First = &k_Sub6[1];

// Only the middle item has a text.
constexpr t_mcc k_OneShown[] = {
                                I(MCC_MENU, 0, 200, 3, 0x0002),
                                Item(MCC_NAVIGSA, 0, k_Open[0]),
                                Item(MCC_NAVIGA, 201, k_Open[1]),
                                Item(MCC_NAVIGEA, 0, k_Open[2]),
                                AFTER};

// Setting lists: condition n of slot 0 (the call module) is the item's
// selector; at rest its conditions 20, 21 and 23 hold, so the list of five
// shows three items on and the cursor on the last of them.
constexpr t_mcc k_Set2[] = { I(MCC_MENU, 0, 300, 2, 0x0032),
                            Item(MCC_ENAVIGSA, 300, k_Open[0], 10), Item(MCC_ENAVIGEA, 301, k_Open[1], 11), AFTER};
constexpr t_mcc k_Set5[] = {
                            I(MCC_MENU, 0, 310, 5, 0x0032),
                            Item(MCC_ENAVIGSA, 310, k_Open[0], 20),
                            Item(MCC_ENAVIGA, 311, k_Open[1], 21),
                            Item(MCC_ENAVIGA, 312, k_Open[2], 22),
                            Item(MCC_ENAVIGA, 313, k_Open[3], 23),
                            Item(MCC_ENAVIGEA, 314, k_Open[4], 24),
                            AFTER};

// The main grid of nine on level 0; item 5 opens a submenu of level 1.
extern const t_mcc k_Level1[];
constexpr t_mcc k_Main[] = {
                            I(MCC_MENU, 12, 3363, 9, 0x0040, nullptr, 10),
                            Item(MCC_NAVIGSA, 3363, k_Open[0], 1),
                            Item(MCC_NAVIGA, 3364, k_Open[1], 2),
                            Item(MCC_NAVIGA, 3365, k_Open[2], 3),
                            Item(MCC_NAVIGA, 3366, k_Open[3], 4),
                            Item(MCC_NAVIGA, 3367, k_Level1, 5),
                            Item(MCC_NAVIGA, 3368, k_Open[5], 7),
                            Item(MCC_NAVIGA, 3369, k_Open[6], 8),
                            Item(MCC_NAVIGA, 3370, k_Open[7], 9),
                            Item(MCC_NAVIGEA, 3371, k_Open[8], 9),
                            AFTER};
constexpr t_mcc k_Level1[] = {I(MCC_MENU, 0, 400, 3, 0x0001), Item(MCC_NAVIGSA, 400, k_Open[0]),
                              Item(MCC_NAVIGA, 401, k_Open[1]), Item(MCC_NAVIGEA, 402, k_Open[2]), AFTER};

// A dynamic list read from the script pointer.
constexpr t_mcc k_Dyn[] = {         I(MCC_DYNMENU, 0, 500, 0, 0x0012), I(MCC_DYNMENU_INDICATOR),
                           Item(MCC_NAVIGSD, 500, k_Open[0]), AFTER};

// Twelve items for the long page.
constexpr t_mcc k_Sub12[] = {
                             I(MCC_MENU, 0, 600, 12, 0x0003),
                             Item(MCC_NAVIGSA, 600, k_Open[0]),
                             Item(MCC_NAVIGA, 601, k_Open[1]),
                             Item(MCC_NAVIGA, 602, k_Open[2]),
                             Item(MCC_NAVIGA, 603, k_Open[3]),
                             Item(MCC_NAVIGA, 604, k_Open[4]),
                             Item(MCC_NAVIGA, 605, k_Open[5]),
                             Item(MCC_NAVIGA, 606, k_Open[6]),
                             Item(MCC_NAVIGA, 607, k_Open[7]),
                             Item(MCC_NAVIGA, 608, k_Open[8]),
                             Item(MCC_NAVIGA, 609, k_Open[0]),
                             Item(MCC_NAVIGA, 610, k_Open[1]),
                             Item(MCC_NAVIGEA, 611, k_Open[2]),
                             AFTER};

}  // namespace
