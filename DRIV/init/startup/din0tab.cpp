// Initial values of the system semaphores (0xFF: not created here).
#include "din4sys.h"

// Gives each system semaphore its start value, indexed by semaphore number: F is 1, T is 0, N is
// 0xFF. Rows hold ten entries, so number 24 is the fifth in the third row, a 0.
#define F 1
#define T 0
#define N 0xFF
const u8 a_din_SemInitialValue[DIN_NB_SEMAPHORES] = {
    N, N, N, T, F, F, F, F, N, N,  // 0-9
    T, N, N, N, N, N, N, N, N, N,  // 10-19
    N, N, F, F, T, F, N, N, N, F,  // 20-29
    F, T, T, T, T, T, T, T, T, T,  // 30-39
    T, T, T, T, T, T, T, T, T, T,  // 40-49
    T, F, N, N, F, F, T, T, T, T,  // 50-59
    T, N, T, F, F, T, T, F, T, T,  // 60-69
    T, T, T, F, F, F, F, F, F, F,  // 70-79
    F, F, F, F, F, F, F, F, F, F,  // 80-89
    F, F, F, F, F, F, F, F, F, F,  // 90-99
    F, F, F, F, F, F,              // 100-105
};
#undef F
#undef T
#undef N
