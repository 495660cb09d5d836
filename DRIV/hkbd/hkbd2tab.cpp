// Keyboard translation tables and the process's state tables.
#include "hkbd.h"

// Indexed by the key code used: digit values for the digits, logical
// events for the others.
const u8 a_hkbd_phy_to_edp_tab1[29] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                 // DIGIT_1 .. DIGIT_0
    4, 5, 6, 7, 13, 8, 9, 10, 11, 12,              // UP DOWN LEFT RIGHT OK SEND END MENU STAR HASH
    14, 15, 16, 17, 18, 19, 20, 21,                // SOFTKEY1 SOFTKEY2 VOLUP EAR INT VOLDOWN SOFTKEY3 EXTRA
    HKBD_EV_CLEAR,                                 // CLEAR (by a_hkbd_type_dep_tab2)
};
const u8 a_hkbd_type_dep_tab2[2] = {HKBD_EV_CLEAR, HKBD_EV_CLEAR_LONG};
const u8 a_hkbd_ProcessToScan[3] = {PROCESS_HSC, PROCESS_EDP, PROCESS_WCTR};
const u8 a_hkbd_MaxMailbox[3] = {40, 20, 20};

const t_OperationDescriptor* hkbd1_0StartKeyFrame(t_RtkObject*);
const t_OperationDescriptor* hkbd1_1RejectEvent(t_RtkObject*);
const t_OperationDescriptor* hkbd1_2UpdateMode(t_RtkObject*);
const t_OperationDescriptor* hkbd1_3ReleaseLost(t_RtkObject*);
const t_OperationDescriptor* hkbd1_4LongDetected(t_RtkObject*);
const t_OperationDescriptor* hkbd1_5ShortDetected(t_RtkObject*);
const t_OperationDescriptor* hkbd1_6LongRunning(t_RtkObject*);
const t_OperationDescriptor* hkbd1_7EndOfLong(t_RtkObject*);

const t_OperationDescriptor a_hkbd_Idle[] = {
    {{hkbd1_0StartKeyFrame}, a_hkbd_Short, HARI_DKBD_PH_KEY_PRESSED_IND},
    {{hkbd1_2UpdateMode}, nullptr, MOBI_HKBD_CONFIG_REQ},
    {{hkbd1_1RejectEvent}, nullptr, RTK_OP_DEFAULT},
};
const t_OperationDescriptor a_hkbd_Short[] = {
    {{hkbd1_3ReleaseLost}, nullptr, HARI_DKBD_PH_KEY_PRESSED_IND},
    {{hkbd1_4LongDetected}, a_hkbd_Long, HKBD_TIMER_LONG},
    {{hkbd1_5ShortDetected}, a_hkbd_Idle, HARI_DKBD_PH_KEY_RELEASED_IND},
    {{hkbd1_2UpdateMode}, nullptr, MOBI_HKBD_CONFIG_REQ},
    {{hkbd1_1RejectEvent}, nullptr, RTK_OP_DEFAULT},
};
const t_OperationDescriptor a_hkbd_Long[] = {
    {{hkbd1_3ReleaseLost}, a_hkbd_Short, HARI_DKBD_PH_KEY_PRESSED_IND},
    {{hkbd1_6LongRunning}, nullptr, HKBD_TIMER_LONG},
    {{hkbd1_7EndOfLong}, a_hkbd_Idle, HARI_DKBD_PH_KEY_RELEASED_IND},
    {{hkbd1_2UpdateMode}, nullptr, MOBI_HKBD_CONFIG_REQ},
    {{hkbd1_1RejectEvent}, nullptr, RTK_OP_DEFAULT},
};
