// Audio tables of the DSP commands: bass filters, equalizer filters and the
// tone generator's frequencies.
#include "dspcal.h"

const s16 a_dsp_BR_Filter[DSP_BR_FILTERS][3] = {{0x3EA7, static_cast<s16>(0xC79D), static_cast<s16>(0xC8F6)},
                                                {0x3DA4, static_cast<s16>(0xC886), static_cast<s16>(0xCAE2)},
                                                {0x3D00, static_cast<s16>(0xC7E2), static_cast<s16>(0xCAE2)}};

// Equalizer filters: the flat filter passes the signal unchanged (first
// coefficient unity, Q15); the shaped filters' coefficients come with the
// DSP program and are flat here until it provides them.
const u16 a_dsp_Bob2_table_000[DSP_EQUALIZER_WORDS] = {0x7FFF};
const u16 a_dsp_Bob2_table_011[DSP_EQUALIZER_WORDS] = {0x7FFF};
const u16 a_dsp_Bob2_table_110[DSP_EQUALIZER_WORDS] = {0x7FFF};
const u16 a_dsp_Bob2_table_101[DSP_EQUALIZER_WORDS] = {0x7FFF};
const u16 a_dsp_Bob2_table_010[DSP_EQUALIZER_WORDS] = {0x7FFF};
const u16* const a_dsp_Bob2_table[DSP_EQUALIZERS] = {a_dsp_Bob2_table_000, a_dsp_Bob2_table_011,
                                                     a_dsp_Bob2_table_110, a_dsp_Bob2_table_101,
                                                     a_dsp_Bob2_table_010};

const s_dsp_CosSinTG a_dsp_ToneTable[DSP_TONES] = {
    {0x7F9A, 0x0000}, {0x7F9A, 0x0A0B}, {0x7C76, 0x1DE1}, {0x78EF, 0x29F0},
    {0x5DFE, 0x56E3}, {0x3A1C, 0x720D}, {0x1406, 0x7E6D}, {static_cast<s16>(0xEBFA), 0x7E6D},
    {static_cast<s16>(0xC5E4), 0x720D}, {static_cast<s16>(0xA57E), 0x5A82}, {static_cast<s16>(0x8DF3), 0x3A1C},
    {static_cast<s16>(0x8000), 0x0000}};
