// Order rules of the GPRS control sequencer and the activity conversions
// between the GSM and the GPRS sequencer.
#include "l1a10gprs.h"

const u8 ar_l1a_PackIdleOrder[9][2][3] = {
    {{1, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 0}},
    {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 1, 0}},
    {{0, 0, 0}, {0, 0, 0}},
};
const u8 ar_l1a_PackPagingAction[5] = {0, 0, 1, 1, 0};
const u8 ar_l1a_PackFullOrder[9][2] = {{0, 1}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
const u8 ar_l1a_TransferOrder[9][2] = {{1, 1}, {1, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 0}};
const u8 ar_l1a_ConvActGprsToGsm[9] = {128, 131, 129, 130, 134, 134, 134, 134, 134};
const u8 ar_l1a_ConvActGsmToGprs[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 8};
