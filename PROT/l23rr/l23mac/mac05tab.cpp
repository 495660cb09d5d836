// MAC's constant tables: PRACH parameters, timeslot bits, MAC modes and the
// multislot classes 1 to 29 (index = class - 1; 0 where a class has no value).
#include "mac0int.h"

const u8 ar_mac_PrachParamMaxRetrans[4] = {1, 2, 4, 7};
const u8 ar_mac_PrachParamTxInt[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 25, 32, 50};
const u8 ar_mac_PrachParamS[10] = {12, 15, 20, 30, 41, 55, 76, 109, 163, 217};
// Timeslot 0 is the highest bit, so timeslot 2 is 0x20.
const u8 ar_mac_TimeslotAlloc[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const u8 ar_mac_MacMode[4] = {MAC_MODE_DYNAMIC, MAC_MODE_EXT_DYNAMIC, MAC_MODE_FIXED, MAC_MODE_FIXED};

const u8 ar_mac_NbMaxRxTimeslot[MAC_NB_MULTISLOT_CLASS] = {1, 2, 2, 3, 2, 3, 3, 4, 3, 4, 4, 4, 3, 4, 5,
                                                           6, 7, 8, 6, 6, 6, 6, 6, 8, 8, 8, 8, 8, 8};
const u8 ar_mac_NbMaxTxTimeslot[MAC_NB_MULTISLOT_CLASS] = {1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 4, 3, 4, 5,
                                                           6, 7, 8, 2, 3, 4, 4, 6, 2, 3, 4, 4, 6, 8};
// Limits receive and send slots together: class 10 (index 9) may have 4 receive or 2 send slots,
// but 5 in sum.
const u8 ar_mac_SumTimeslot[MAC_NB_MULTISLOT_CLASS] = {2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const u8 ar_mac_TtbValueBitmap[MAC_NB_MULTISLOT_CLASS] = {2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,
                                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const u8 ar_mac_TraValueBitmap[MAC_NB_MULTISLOT_CLASS] = {4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 3, 3,
                                                          2, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
