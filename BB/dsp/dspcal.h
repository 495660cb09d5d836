// What the DSP interface reads of the parameter store, and read-only typed
// views of the radio calibration section (s_hee_EepromBaseBand, its
// defaults s_hee_DefaultEepromBaseBand) and of the radio pattern
// (s_hee_DefaultRadioPattern) over their stored bytes. Multi-byte fields
// are big-endian like every stored section.
//
// Radio calibration, RAM image (offsets in bytes):
//   0     header (8)
//   8     receive sections s_Rx_GSM (20), s_Rx_DCS, s_Rx_PCS, s_Rx_GSM850 (24 each):
//         a_rf_ChanBound[4] (u8 for GSM 900, u16 else), a_rf_FineGain s8[15], v_rf_Pant1 s8
//   100   s_Rx_Generic: v_rf_RxAgc u16[87], v_rf_RxMargin, v_rf_AgcStepNumber, v_rf_AgcOffsetLbHb
//   277   s_pa_Tx: GSM (212), DCS (223), PCS (223), GSM850 (212), each with L = 15 or 16 levels:
//         s_pa_GainTuning {peak, hamming 0, hamming 30, min} u16[L][4], a_pa_TRU/TRD/TRM_DeltaT
//         s8[L] each, per temperature band s8[3]: hamming-0 adjust high/low, peak adjust
//         high/low, TRU adjust high/low; thresholds u8: Hamming0, PeakPower, TRU, HammingLevel,
//         PCL1, PCL2; a_rf_ChanBound u16[4]; a_rf_FreqPeakPowerAdjust high/mid/low s8[5] each
//   1147  s_Generic (48): a_pa_TempBound s32[2], TRU, TRD NB, TRD AB, TRM defaults,
//         low-battery reductions GSM/DCS/PCS/850, v_bai_FoiInit, FOI steps GSM/DCS/PCS/850,
//         TxBIEN1 NB/AB defaults, radio delays GSM/DCS/PCS/850 (s16), v_dsp_ADC1A_timing
//   1195  s_TransceiverParam (13): v_rf_Config05h, v_rf_TxBurstGsm/Dcs/Pcs/Gsm850 (u16),
//         v_rf_DcxoCdac, v_rf_DcxoConfig, v_rf_Config08h (u8)
//   1208  s_Dcxo_Afc_Param (16)
//   1224  s_pa_Hamming_Parameters: per band six shapes of 16 u16 (up high, up low, down
//         high, down low, middle up, middle down), 192 bytes a band
//   1992  a_rf_XtalEstimation: the crystal's offset (ppb, s16) from -30.0 to +95.0 degrees
//         Celsius in tenths, 1251 entries
//   4494  v_rf_Temp_Meas_Error (s16, tenths of a degree)
//   4496  end of the used part
// The default image holds the same header, receive and generic parts, then
// s_Generic, s_TransceiverParam, s_Dcxo_Afc_Param, and the two amplifier sets
// {s_pa1_Tx, s_pa1_Hamming_Parameters}, {s_pa2_Tx, s_pa2_Hamming_Parameters}.
//
// Radio pattern: header (8), s_hee_PatternBufferInit (8 words: margin, frame
// shift, SCI delay, static pattern, SC address (2 words), multi RX and TX
// offsets), s_hee_ResourceOffsetsTable (50 words).
#pragma once

#include "rtkgener.h"

enum : u8 { HEE_BAND_GSM = 0, HEE_BAND_DCS = 1, HEE_BAND_PCS = 2, HEE_BAND_GSM850 = 3, HEE_NB_BANDS = 4 };

enum : u32 {
  HEE_RX = 8,
  HEE_RX_GENERIC = 100,
  HEE_RX_AGC_WORDS = 87,
  HEE_TX = 277,
  HEE_TX_SIZE = 870,
  HEE_GENERIC = 1147,
  HEE_GENERIC_SIZE = 48,
  HEE_TRX = 1195,
  HEE_TRX_SIZE = 13,
  HEE_DCXO = 1208,
  HEE_DCXO_SIZE = 16,
  HEE_HAMMING = 1224,
  HEE_HAMMING_SIZE = 768,
  HEE_RADIO_USED = 1992,
  HEE_XTAL = 1992,
  HEE_XTAL_ENTRIES = 1251,
  HEE_TEMP_ERROR = 4494,
  // Default image.
  HEE_DEF_GENERIC = 277,
  HEE_DEF_PA1_TX = 354,
  HEE_DEF_PA2_TX = 1992,
  HEE_DEF_SET_SIZE = HEE_TX_SIZE + HEE_HAMMING_SIZE,
};
static_assert(HEE_TX + HEE_TX_SIZE == HEE_GENERIC && HEE_HAMMING + HEE_HAMMING_SIZE == HEE_RADIO_USED, "layout");
static_assert(HEE_DEF_PA1_TX == HEE_DEF_GENERIC + HEE_GENERIC_SIZE + HEE_TRX_SIZE + HEE_DCXO_SIZE);


// s_Generic fields (offsets inside it).
enum : u32 {
  HEE_G_TEMP_BOUND = 0,
  HEE_G_TRU = 8,
  HEE_G_TRD_NB = 10,
  HEE_G_TRD_AB = 12,
  HEE_G_TRM = 14,
  HEE_G_LOWBAT = 16,      // + 2 x band
  HEE_G_FOI_INIT = 24,
  HEE_G_FOI_STEP = 26,    // + 2 x band
  HEE_G_TXBIEN1_NB = 34,
  HEE_G_TXBIEN1_AB = 36,
  HEE_G_RADIO_DELAY = 38,  // + 2 x band
  HEE_G_ADC1A_TIMING = 46,
};
// s_TransceiverParam fields.
enum : u32 { HEE_T_CONFIG05H = 0, HEE_T_TXBURST = 2 /* + 2 x band */, HEE_T_DCXO_CDAC = 10, HEE_T_DCXO_CONFIG = 11,
             HEE_T_CONFIG08H = 12 };
// Radio pattern.
enum : u32 { HEE_PATTERN_INIT = 8, HEE_PATTERN_INIT_WORDS = 8, HEE_PATTERN_OFFSETS = 24, HEE_PATTERN_OFFSETS_WORDS = 50 };

// Levels of a band's transmit tables and the offsets inside its section.
constexpr u32 hee_TxLevels(u8 b) { return b == HEE_BAND_DCS || b == HEE_BAND_PCS ? 16 : 15; }
constexpr u32 hee_TxSize(u8 b) { return 11 * hee_TxLevels(b) + 47; }
constexpr u32 hee_TxBand(u8 b) {
  u32 o = 0;
  for (u8 i = 0; i < b; ++i) o += hee_TxSize(i);
  return o;
}
constexpr u32 hee_RxBand(u8 b) { return b == 0 ? 0 : 20 + 24 * (b - 1u); }
static_assert(hee_TxBand(HEE_NB_BANDS) == HEE_TX_SIZE && hee_RxBand(HEE_NB_BANDS) == HEE_RX_GENERIC - HEE_RX);

// One band's transmit section over the image's bytes.
struct t_hee_TxView {
  const u8* p;
  u8 v_Levels;
  u16 Peak(u32 k) const { return rtk_GetBe16(p + 8 * k); }
  u16 Hamming0(u32 k) const { return rtk_GetBe16(p + 8 * k + 2); }
  u16 Hamming30(u32 k) const { return rtk_GetBe16(p + 8 * k + 4); }
  u16 MinPower(u32 k) const { return rtk_GetBe16(p + 8 * k + 6); }
  s8 TruDelta(u32 k) const { return static_cast<s8>(p[8 * v_Levels + k]); }
  s8 TrdDelta(u32 k) const { return static_cast<s8>(p[9 * v_Levels + k]); }
  s8 TrmDelta(u32 k) const { return static_cast<s8>(p[10 * v_Levels + k]); }
  // Per temperature band t: 0 hamming-0 adjust high, 1 low, 2 peak high, 3 low, 4 TRU high, 5 low.
  s8 Adjust(u32 vp_Which, u32 t) const { return static_cast<s8>(p[11 * v_Levels + 3 * vp_Which + t]); }
  // 0 Hamming0, 1 PeakPower, 2 TRU, 3 HammingLevel, 4 PCL1, 5 PCL2.
  u8 Thresh(u32 vp_Which) const { return p[11 * v_Levels + 18 + vp_Which]; }
  u16 ChanBound(u32 i) const { return rtk_GetBe16(p + 11 * v_Levels + 24 + 2 * i); }
  // 0 high, 1 mid, 2 low PCL.
  s8 FreqAdjust(u32 vp_Class, u32 b) const { return static_cast<s8>(p[11 * v_Levels + 32 + 5 * vp_Class + b]); }
};

struct t_hee_RxView {
  const u8* p;
  bool v_Gsm;
  u16 ChanBound(u32 i) const { return v_Gsm ? p[i] : rtk_GetBe16(p + 2 * i); }
  s8 FineGain(u32 i) const { return static_cast<s8>(p[(v_Gsm ? 4 : 8) + i]); }
  s8 Pant1() const { return static_cast<s8>(p[v_Gsm ? 19 : 23]); }
};

// The parameter store sits above the DSP interface: the environment installs
// its records here before the DSP boots. Until then they point at empty
// (zero) images of the documented sizes.
enum : u32 { HEE_RADIO_BYTES = 4528, HEE_RADIO_DEFAULT_BYTES = 6200, HEE_PATTERN_BYTES = 124 };
struct t_dsp_Store {
  u8* p_Radio;                 // s_hee_EepromBaseBand
  const u8* p_RadioDefault;    // s_hee_DefaultEepromBaseBand
  const u8* p_RadioPattern;    // s_hee_DefaultRadioPattern
  const u32* p_InitStatus;     // s_hee_InitStatus: RadioSection in its two top bits
  u8 (*p_Equalizer)();         // v_hee_Equalizer of the user settings
  u8* (*p_ReadBlock)(u16 vp_BlockName);  // hfd2_30ReadBlockNameInRamImage
};
extern t_dsp_Store s_dsp_Store;

// The radio calibration as layer 1 reads it (the RAM image by default).
struct t_hee_RadioView {
  const u8* p = s_dsp_Store.p_Radio;
  t_hee_RxView Rx(u8 b) const { return {p + HEE_RX + hee_RxBand(b), b == HEE_BAND_GSM}; }
  u16 RxAgc(u32 i) const { return rtk_GetBe16(p + HEE_RX_GENERIC + 2 * i); }
  u8 RxMargin() const { return p[HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS]; }
  u8 AgcStepNumber() const { return p[HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS + 1]; }
  u8 AgcOffsetLbHb() const { return p[HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS + 2]; }
  t_hee_TxView Tx(u8 b) const { return {p + HEE_TX + hee_TxBand(b), static_cast<u8>(hee_TxLevels(b))}; }
  u16 Generic16(u32 vp_Field) const { return rtk_GetBe16(p + HEE_GENERIC + vp_Field); }
  s32 TempBound(u32 i) const { return static_cast<s32>(rtk_GetBe32(p + HEE_GENERIC + HEE_G_TEMP_BOUND + 4 * i)); }
  u16 Trx16(u32 vp_Field) const { return rtk_GetBe16(p + HEE_TRX + vp_Field); }
  u8 Trx8(u32 vp_Field) const { return p[HEE_TRX + vp_Field]; }
  s16 Xtal(u32 i) const { return static_cast<s16>(rtk_GetBe16(p + HEE_XTAL + 2 * i)); }
  s16 TempMeasError() const { return static_cast<s16>(rtk_GetBe16(p + HEE_TEMP_ERROR)); }
  // Shape s (0..5) of band b: 16 words.
  const u8* Shape(u8 b, u32 s) const { return p + HEE_HAMMING + 192 * b + 32 * s; }
};

static_assert(u32{HEE_DEF_PA2_TX} + HEE_DEF_SET_SIZE <= u32{HEE_RADIO_DEFAULT_BYTES} &&
              u32{HEE_RADIO_USED} <= u32{HEE_RADIO_BYTES} &&
              u32{HEE_XTAL} + 2 * HEE_XTAL_ENTRIES == u32{HEE_TEMP_ERROR} && u32{HEE_TEMP_ERROR} + 2 <= u32{HEE_RADIO_BYTES});

// Word i of a stored shape or table.
inline u16 hee_Word(const u8* pp_Table, u32 i) { return rtk_GetBe16(pp_Table + 2 * i); }

// ---- Audio commands -------------------------------------------------------------------

// The audio calibration as the audio commands read it, installed by the
// baseband audio interface at start; null entries are not read.
enum : u8 { DSP_RXVOL_NORMAL, DSP_RXVOL_HEADSET, DSP_RXVOL_CARKIT, DSP_RXVOL_EARCARKIT, DSP_RXVOL_LOUDSPK,
            DSP_RXVOL_TABLES };
enum : u8 { DSP_ASVC_NORMAL, DSP_ASVC_HEADSET, DSP_ASVC_LOUDSPK, DSP_ASVC_CARKIT, DSP_ASVC_EARCARKIT, DSP_ASVC_MELODY,
            DSP_ASVC_SETS };
enum : u8 { DSP_ASVC_GAIN_NORMAL, DSP_ASVC_GAIN_HEADSET, DSP_ASVC_GAIN_EARCARKIT, DSP_ASVC_GAIN_TABLES };
// A voice-clarity set: 28 words, the maximum gain in its first.
enum : u8 { DSP_ASVC_WORDS = 28, DSP_ASVC_GAIN_WORD = 0, DSP_ASVC_GAINS = 7, DSP_RXVOL_LEVELS = 21 };
struct t_dsp_AudioCalib {
  const u8* a_RxVol[DSP_RXVOL_TABLES];       // 21 levels each
  const u8* p_BR_Filter;                     // bass-filter index, 0 = off
  u16 (*a_AuriSel)[DSP_ASVC_WORDS];          // the six sets
  const u16* a_MaxGain[DSP_ASVC_GAIN_TABLES];  // 7 entries each
  u8* p_AuriSelSwitch;                       // the voice-clarity switch byte
  u8 (*p_MelCallState)();                    // hmel1_97GetMelCallState
  const u8* p_CurrentOrgan;                  // v_hau_CurrentOrgan
  void (*p_SaveAudio)();                     // saves the audio parameter block
};
extern t_dsp_AudioCalib s_dsp_Audio;

struct t_dsp_audio_ctrl {
  u8 TX_mute;
  u8 RX_mute;
};
extern t_dsp_audio_ctrl v_dsp_audio_ctrl;
extern u8 v_dsp_SendAudioInitEvent;
extern u8 v_dsp_compression_OnOff;
extern u8 v_dsp_hando_timer;
extern bool v_ASVCswitch;

// Bass-filter rows, equalizer filters (entry 0 flat) and the tone
// generator's frequencies.
enum : u8 { DSP_BR_FILTERS = 3, DSP_EQUALIZERS = 5, DSP_EQUALIZER_WORDS = 24, DSP_TONES = 12 };
extern const s16 a_dsp_BR_Filter[DSP_BR_FILTERS][3];
extern const u16 a_dsp_Bob2_table_000[DSP_EQUALIZER_WORDS];
extern const u16 a_dsp_Bob2_table_011[DSP_EQUALIZER_WORDS];
extern const u16 a_dsp_Bob2_table_110[DSP_EQUALIZER_WORDS];
extern const u16 a_dsp_Bob2_table_101[DSP_EQUALIZER_WORDS];
extern const u16 a_dsp_Bob2_table_010[DSP_EQUALIZER_WORDS];
extern const u16* const a_dsp_Bob2_table[DSP_EQUALIZERS];
struct s_dsp_CosSinTG {
  s16 cos_omega;
  s16 sin_omega;
};
extern const s_dsp_CosSinTG a_dsp_ToneTable[DSP_TONES];

void DSP9_10DownloadAuriSelParameters(u8 vp_mode, u8 vp_level);
void DSP9_12ToggleAuriSelVoiceClarityRestore();
