// RR's timers (duration, unit, precision; computed durations are 0 here),
// its states with their debug numbers and mnemonics.
#include "rrm0int.h"

const t_rrm_TimerDesc a_rrm_TimerTable[RRM_NB_TIMERS] = {
    {600, RRM_UNIT_S, 2},         // 0 T_RRM_POWER_REQ, limited service
    {0, RRM_UNIT_MS, 16},         // 1 T3110
    {0, RRM_UNIT_MS, 100},        // 2 T3122
    {0, RRM_UNIT_MS, 16},         // 3 T3124
    {4000, RRM_UNIT_MS, 200},     // 4 T3126
    {0, RRM_UNIT_MS, 0},          // 5 not a timer
    {10, RRM_UNIT_S, 1},          // 6 T_RRM_CELL_RES
    {2000, RRM_UNIT_MS, 100},     // 7 T_RRM_EXIT_REEST
    {10, RRM_UNIT_S, 1},          // 8 T_RRM_CELL_REEST
    {0, RRM_UNIT_S, 1},           // 9 T_RRM_POWER_REQ
    {3000, RRM_UNIT_MS, 150},     // 10 T_RRM_CR_CAMP_ALLOW
    {720, RRM_UNIT_LONG, 36},     // 11 T_RRM_FORB_LAI
    {0, RRM_UNIT_S, 1},           // 12 T_RRM_PLMN_REQ
    {30, RRM_UNIT_S, 2},          // 13 T_RRM_DECODE_FULL_BCCH
    {6000, RRM_UNIT_MS, 200},     // 14 T_RRM_TIME_TO_READ_BCCH
    {5, RRM_UNIT_S, 1},           // 15 T3134
    {0, RRM_UNIT_S, 1},           // 16 T_NON_DRX
    {0, RRM_UNIT_MS, 100},        // 17 T3142
    {4000, RRM_UNIT_MS, 200},     // 18 T3146
    {15, RRM_UNIT_S, 1},          // 19 T3174
    {5, RRM_UNIT_S, 1},           // 20 T3176
    {0, RRM_UNIT_S, 1},           // 21 T3178
    {60, RRM_UNIT_S, 1},          // 22 T_PSI_1_13
    {51, RRM_UNIT_TICKS, 0},      // 23 T_WAIT_2ND_DL_TBF_IA
    {51, RRM_UNIT_TICKS, 0},      // 24 T_WAIT_2ND_UL_TBF_IA
    {20, RRM_UNIT_S, 2},          // 25 T_RRM_ABNORMAL_RESEL
    {5000, RRM_UNIT_MS, 100},     // 26 T_RRM_EXIT_CAMPED_CELL
    {30, RRM_UNIT_S, 1},          // 27 T_RRM_PSI_1_13_TO_BE_DECODED
    {10000, RRM_UNIT_MS, 100},    // 28 T_RRM_WAITING_FOR_SI13
};

const t_rrm_StateInfo a_rrm_StateInfo[RRM_NB_STATES] = {
    {s_rrm_Null, 17, 1}, {s_rrm_Sel, 1, 17}, {s_rrm_Syn, 18, 18}, {s_rrm_Idl, 12, 2},
    {s_rrm_Emi, 7, 8},   {s_rrm_Cch, 6, 7},  {s_rrm_Gap, 10, 11}, {s_rrm_Wae, 19, 19},
    {s_rrm_Wl0, 20, 20}, {s_rrm_Wl3, 21, 21}, {s_rrm_Es0, 8, 9},  {s_rrm_Es3, 9, 10},
    {s_rrm_Ass, 2, 4},   {s_rrm_Asf, 3, 5},  {s_rrm_Asy, 4, 6},   {s_rrm_Aht, 5, 3},
    {s_rrm_Hof, 11, 12}, {s_rrm_Lro, 13, 13}, {s_rrm_Lrt, 14, 14}, {s_rrm_Nro, 15, 15},
    {s_rrm_Nrt, 16, 16}, {s_rrm_I51, 22, 22}, {s_rrm_I52, 23, 23}, {s_rrm_Psa, 24, 25},
    {s_rrm_Ptr, 25, 24}, {s_rrm_PtrTestMode, 255, 0},
};

const char a_rrm_ftm_StateString[RRM_NB_MNEMONICS][5] = {
    "R---", "RNul", "RIdl", "RAht", "RAss", "RAsf", "RAsy", "RCch", "REmi", "REs0", "REs3", "RGap", "RHof",
    "RLro", "RLrt", "RNro", "RNrt", "RSel", "RSyn", "RWae", "RWl0", "RWl3", "RI51", "RI52", "RPtr", "RPsa",
};

// Nominal maximum output power (dBm) per power class.
const u8 a_rrm_NomMaxOutputPower_900_850_400[5] = {0, 39, 37, 33, 29};
const u8 a_rrm_NomMaxOutputPower_1800[3] = {30, 24, 36};
const u8 a_rrm_NomMaxOutputPower_1900[3] = {30, 24, 33};
