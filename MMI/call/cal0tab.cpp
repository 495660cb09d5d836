// Constant tables of the call module: reply rows, texts,
// notifications, DTMF operations and the in-call options.
#include "calint.h"

// Constant data in rows, with no logic of its own: message id pairs, display strings, and code
// tables that close with an end row. Here each row ties a confirm id to the error id of the same
// request, so a reply can be matched from either column. The emergency check has 0 as its error
// id, which marks that it has none and must not be taken for a message.
t_ce ga_cal_cnf_err_tab[CAL_NB_CNF_ERR] = {
    {APPI_CALL_MO_SETUP_CNF, APPI_CALL_MO_SETUP_ERR},
    {APPI_CALL_ANSWER_CNF, APPI_CALL_ANSWER_ERR},
    {APPI_CALL_DISCONNECT_CNF, APPI_CALL_DISCONNECT_ERR},
    {APPI_CALL_HOLD_CNF, APPI_CALL_HOLD_ERR},
    {APPI_CALL_RETRIEVE_CNF, APPI_CALL_RETRIEVE_ERR},
    {APPI_CALL_SWAP_CNF, APPI_CALL_SWAP_ERR},
    {APPI_CALL_CHECK_EMERGENCY_CNF, 0},
    {APPI_CALL_MPTY_CNF, APPI_CALL_MPTY_ERR},
    {APPI_CALL_ECT_CNF, APPI_CALL_ECT_ERR},
};

// At namespace scope const gives internal linkage unless an earlier declaration says extern, so
// these arrays need one to be visible to other sources. Being arrays and not pointers, sizeof
// counts the terminator: 8 for this one.
const char k_cal_Unknown[] = "Unknown";
const char k_cal_CallEnded[] = "Call ended";
const char k_cal_CallMissed[] = "Call missed";
const char k_cal_CallLost[] = "Call lost";
const char k_cal_EmergencyOnly[] = "Emergency calls only";
const char k_cal_CheckOperator[] = "Check Operator Service";
const char k_cal_NotAvailable[] = "Not Available";

// Codes ascend with gaps, so a row is found by comparing its code, not by indexing: 0x04 sits at
// index 2 and 0x03 has no row. Thirty rows carry text; the last, code 0 with a null text, ends the
// list and must stay last.
const t_NotifyList gt_NotifyList[31] = {
    {0x01, "Diverted call"}, {0x02, "Incoming is Forwarded"}, {0x04, "Outgoing is Forwarded"},
    {0x05, "Call is Waiting"}, {0x06, "Holding"}, {0x07, "Retrieved"}, {0x08, "In Multiparty"},
    {0x09, "CLIR Suppress Rejected"}, {0x10, "Audio On"}, {0x11, "Audio Off"}, {0x12, "Inband Information"},
    {0x20, "All calls Forwarded"}, {0x21, "Forwarding on"}, {0x28, "Conditional forwarding"},
    {0x29, "Call Forward on MS busy"}, {0x2A, "Call Forward on No Reply"}, {0x2B, "Forwarding on MS unreachable"},
    {0x30, "Call Suspended by Network"}, {0x31, "Call Resumed by Network"}, {0x32, "Bearer cap. Changed"},
    {0x40, "Peak Tariff Information"}, {0x41, "Offpeak Tariff Information"}, {0x90, "All calls barred"},
    {0x91, "Outgoing calls barred"}, {0x92, "All Outgoing calls barred"}, {0x93, "Outgoing Int. calls barred"},
    {0x94, "Bar Outgoing Int. Exc. Home"}, {0x99, "Barring of Incoming calls"},
    {0x9A, "All Incoming calls barred"}, {0x9B, "Incoming bar When Roaming"}, {0, nullptr},
};

// The first field equals the row's index. Rows 0 to 11 hold the twelve keys with flag 1, and rows
// 12 to 23 repeat them in the same order with flag 0, so adding 12 gives the same key's other row:
// '5' is 5 and 17. The end row uses 0xFF because 0 is a valid entry.
const t_DtmfList gt_DtmfList[25] = {
    {0, 1, '0'},  {1, 1, '1'},  {2, 1, '2'},  {3, 1, '3'},  {4, 1, '4'},  {5, 1, '5'},  {6, 1, '6'},
    {7, 1, '7'},  {8, 1, '8'},  {9, 1, '9'},  {10, 1, '*'}, {11, 1, '#'}, {12, 0, '0'}, {13, 0, '1'},
    {14, 0, '2'}, {15, 0, '3'}, {16, 0, '4'}, {17, 0, '5'}, {18, 0, '6'}, {19, 0, '7'}, {20, 0, '8'},
    {21, 0, '9'}, {22, 0, '*'}, {23, 0, '#'}, {0xFF, 0, 0},
};

// Functions: 1 mute, 2 phonebook, 3 DTMF keys, 4 send DTMF, 5 messages, 6
// build multiparty, 7 toolkit, 8 transfer, 9 split, 10 release a member,
// 11 end active, 12 end held, 13 end multiparty, 14 voice clarity, 15
// hold, 16 swap, 17 new call, 18 whisper.
const u8 callMenuTable[16][CAL_MENU_FUNCTIONS] = {
    {15, 18, 1, 17, 2, 5, 3, 4, 7},
    {2, 5, 12, 7},
    {16, 6, 18, 1, 3, 2, 4, 5, 8, 12, 7},
    {},
    {},
    {11, 12},
    {15, 18, 1, 9, 17, 2, 5, 3, 10, 7},
    {2, 5, 10, 7},
    {16, 6, 18, 1, 3, 2, 4, 5, 10, 12, 7},
    {16, 6, 18, 1, 3, 2, 4, 5, 10, 13, 7},
    {},
    {},
    {13, 12},
    {11, 13},
    {},
    {},
};
