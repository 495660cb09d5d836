// Default parameters of the four entities (SAPI 3, 5, 9, 11).
#include "ll0int.h"

// The index of an entity here selects its column in every table below.
const u8 a_ll_SAPI[LL_NB_ENTITIES] = {3, 5, 9, 11};
const u32 a_ll_IOV_I_DEFAULT[LL_NB_ENTITIES] = {3u << 27, 5u << 27, 9u << 27, 11u << 27};
// Tenths of a second: 50 is 5 s for SAPI 3.
const u16 a_ll_T200_DEFAULT[LL_NB_ENTITIES] = {50, 100, 200, 400};
const u16 a_ll_MD_DEFAULT[LL_NB_ENTITIES] = {1520, 760, 380, 190};
const u16 a_ll_MU_DEFAULT[LL_NB_ENTITIES] = {1520, 760, 380, 190};
const u8 a_ll_KD_DEFAULT[LL_NB_ENTITIES] = {16, 8, 4, 2};
const u8 a_ll_KU_DEFAULT[LL_NB_ENTITIES] = {16, 8, 4, 2};
