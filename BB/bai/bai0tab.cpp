// Constant tables of the audio interface and the default audio parameters.
#include "bai.h"

// Supplies constant data only: the compression curve, whose address the speech path code passes to
// the DSP interface, and the default parameters from which the working copy is initialised. The
// curve climbs from 528 and stays at 2048 from index 13 on. In the defaults each voice-clarity set
// names only word 0, so its other 27 words are zero.
const u16 a_bai_CompressionTable[BAI_COMPRESSION_ENTRIES] = {
    528,  566,  632,  735,  867,  1014, 1177, 1355, 1549, 1728, 1877, 1983, 2040,
    2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
    2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
    2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
    2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
};

// Builds a receive-volume table of 21 entries in steps of 2, one for each of the BAI_RXVOL_LEVELS
// levels: RXVOL(10) runs from 10 to 50, and level 6 gives 22. The highest base used, 14, ends at
// 54, so the 6-bit mask on the register word cuts nothing off. The base is not bracketed, so pass
// a plain number.
#define RXVOL(base) \
  {base, base + 2, base + 4, base + 6, base + 8, base + 10, base + 12, base + 14, base + 16, \
   base + 18, base + 20, base + 22, base + 24, base + 26, base + 28, base + 30, base + 32,   \
   base + 34, base + 36, base + 38, base + 40}

// Values of the audio section's default image.
const t_bai_AudioParams s_bai_DefaultAudioParams = {
    .s_normal = {0x24, 0x1A, 0x84},
    .s_headset = {0x20, 0x16, 0x62},
    .s_carkit = {0x1C, 0x14, 0x51},
    .s_earcarkit = {0x1E, 0x18, 0x73},
    .s_HDCK = {0x1A, 0x12, 0x40},
    .s_handsfree = {0x18, 0x10, 0x95},
    .s_loudspk = {0x28, 0x1C, 0xA6},
    .a_bai_RXVOL_level_normal = RXVOL(10),
    .a_bai_RXVOL_level_headset = RXVOL(8),
    .a_bai_RXVOL_level_carkit = RXVOL(12),
    .a_bai_RXVOL_level_earcarkit = RXVOL(9),
    .a_bai_RXVOL_level_loudspk = RXVOL(14),
    .a_bai_RXVOL_bluetooth = RXVOL(11),
    .a_bai_TXVOL_bluetooth = RXVOL(7),
    .v_bai_SIDEPGA = 0x4C,
    .v_bai_equaliser_normal = 0,
    .v_bai_equaliser_headset = 1,
    .v_bai_equaliser_carkit = 2,
    .v_bai_equaliser_earcarkit = 2,
    .v_bai_equaliser_loudspk = 3,
    .v_bai_TxBoost_normal = 1,
    .v_bai_TxBoost_headset = 0,
    .v_bai_TxBoost_carkit = 1,
    .v_bai_TxBoost_loudspk = 0,
    .a_bai_AS_ASVC_gain_lin_max_normal = {0x100, 0x120, 0x140, 0x160, 0x180, 0x1A0, 0x1C0},
    .a_bai_AS_ASVC_gain_lin_max_headset = {0x0C0, 0x0E0, 0x100, 0x120, 0x140, 0x160, 0x180},
    .a_bai_AS_ASVC_gain_lin_max_earcarkit = {0x080, 0x0A0, 0x0C0, 0x0E0, 0x100, 0x120, 0x140},
    .v_bai_FoiInit = 0x8A3C,
    .v_pa_TxBIEN0_Default = 0x0A5C,
    .a_bai_DTMF_normal = 14,
    .a_bai_DTMF_headset = 8,
    .a_bai_DTMF_carkit = 14,
    .a_bai_DTMF_earcarkit = 11,
    .a_bai_DTMF_loudspk = 16,
    .v_bai_BR_Filter = 0,
    .v_bai_AURISELVOICECLARITY_switch = 1,
    .a_bai_AuriSel = {{0x100}, {0x0C0}, {0x100}, {0x100}, {0x080}, {0x100}},
};
#undef RXVOL
