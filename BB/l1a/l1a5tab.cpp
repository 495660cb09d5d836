// Carriers of the bands a power campaign covers, in table order.
#include "l1aint.h"

const t_l1a_BandRange a_l1a_BandRanges[5] = {
    {PH_BAND_850, 124, 128, 251, 0xFFFF, 0},
    {PH_BAND_PCS, 299, 0x8200, 0x832A, 0xFFFF, 0},
    {PH_BAND_E900, 174, 0, 124, 975, 1023},
    {PH_BAND_P900, 124, 1, 124, 0xFFFF, 0},
    {PH_BAND_DCS, 374, 512, 885, 0xFFFF, 0},
};
