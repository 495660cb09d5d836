// Averaging parameters of the packet filters and the timeslot offsets of
// the multislot timing model.
#include "l1s16filter.h"

// Holds constant lookup tables: two of rounded powers of the square root of two, and two with one
// entry per timeslot.
const u16 a_l1s_two_power_n_div_2[L1S_TWO_POWER_N] = {1,   1,   2,   3,   4,    6,    8,    11,   16,
                                                      23,  32,  45,  64,  91,   128,  181,  256,  362,
                                                      512, 724, 1024, 1448, 2048, 2896, 4096, 5793};
// Entry n is 2^(n/2) rounded down, while the table above rounds to nearest: entry 5 is 5 here and
// 6 there.
const u32 a_l1s_t_agv_t[L1S_T_AGV_T] = {1,    1,    2,    2,    4,     5,     8,     11,    16,   22,   32,
                                        45,   64,   90,   128,  181,   256,   362,   512,   724,  1024, 1448,
                                        2048, 2896, 4096, 5792, 8192, 11585, 16384, 23170, 32768, 46340};
const u8 l1s_ts_offset_eq[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const u8 l1s_ts_offset_dif[8] = {0, 4, 4, 4, 4, 8, 8, 8};
