// Constant tables of hopping, link supervision and tracking.
#include "l1s.h"

// Pseudo-random hopping table (GSM 05.02, 6.2.3).
const u8 a_l1s_RnTable[114] = {
    48,  98,  63,  1,  36,  95, 78,  102, 94,  73,  0,   64,  25, 81,  76,  59,  124, 23,  104,
    100, 101, 47,  118, 85, 18, 56,  96,  86,  54,  2,   80,  34, 127, 13,  6,   89,  57,  103,
    12,  74,  55,  111, 75, 38, 109, 71,  112, 29,  11,  88,  87, 19,  3,   68,  110, 26,  33,
    31,  8,   45,  82,  58, 40, 107, 32,  5,   106, 92,  62,  67, 77,  108, 122, 37,  60,  66,
    121, 42,  51,  126, 117, 114, 4, 90,  43,  52,  53,  113, 120, 72, 16,  49,  7,   79,  119,
    61,  22,  84,  9,   97, 91, 15,  21,  24,  46,  39,  93,  105, 65, 70,  125, 99,  17,  123,
};

// Lowest power control level by power class, per band.
const u16 a_l1s_GmskGsmTxPowerMin[5] = {2, 2, 3, 5, 7};
const u16 a_l1s_GmskDcsTxPowerMin[5] = {0, 3, 29, 29, 29};
const u16 a_l1s_GmskPcsTxPowerMin[5] = {0, 3, 30, 30, 30};

// Tracking by FoiMode (idle, dedicated).
const u8 a_l1s_XtalFoiLimit[2] = {20, 6};
const u16 a_l1s_SeqFoiTinit[2] = {51, 208};
const u16 a_l1s_SeqFoiPeriodMin[2] = {1300, 412};
