// Baseband audio interface: codec control words for the DSP's serial-control
// buffer, DSP gain jobs, the speech path image, and converter read requests.
// Every function may be called from a task or from layer 1's frame
// interrupt; each works with interrupts masked.
#pragma once

#include "dsp.h"
#include "rtkgener.h"

// Interface modes.
enum : u8 {
  BAI_MODE_EARPIECE = 0,
  BAI_MODE_HEADSET = 1,
  BAI_MODE_CARKIT = 2,
  BAI_MODE_CARKIT_B = 3,
  BAI_MODE_HDCK = 4,
  BAI_MODE_HANDSFREE = 5,
  BAI_MODE_HEADSET_B = 6,
  BAI_MODE_BLUETOOTH = 7,
  BAI_MODE_CARKIT_BOOST = 8,
  BAI_MODE_EARCARKIT = 9,
  BAI_MODE_STARTUP = 10,
  BAI_MODE_LOUDSPK = 11,
};
// Directions as the interface counts them.
enum : u8 { BAI_DOWNLINK = 1, BAI_UPLINK = 2, BAI_BOTH = 3 };

// Serial-control words: 0x0CA00000 | register << 16 | value << 8 | control.
enum : u8 { BAI_C09 = 0x09, BAI_C29 = 0x29, BAI_C39 = 0x39, BAI_CA9 = 0xA9, BAI_CB9 = 0xB9,
            BAI_CC9 = 0xC9, BAI_CD9 = 0xD9, BAI_CE9 = 0xE9 };
constexpr u32 bai_Word(u32 vp_Register, u32 vp_Value, u32 vp_Control) {
  return 0x0CA00000u | (vp_Register & 0xF) << 16 | (vp_Value & 0xFF) << 8 | (vp_Control & 0xFF);
}
constexpr u32 bai_AfcWord(u16 vp_Value) { return 0x0CA00029u | static_cast<u32>(vp_Value) << 8; }
enum : u32 { BAI_READ_TRAILER = 0x0EA00009, BAI_OFF_READ_WORD = 0x0CA0C509 };
enum : u16 { BAI_OFF_TAG = 5, BAI_STARTUP_JOB = 0x1234 };
enum : u16 { BAI_RXVOL_ADDRESS = 0xB121, BAI_TXVOL_BT_ADDRESS = 0xB122, BAI_ASVC_ADDRESS = 0xB097 };
enum : int { BAI_SCRATCH_HALFWORDS = 40, BAI_RXVOL_LEVELS = 21,
             BAI_ASVC_LEVELS = 7, BAI_COMPRESSION_ENTRIES = 63 };
enum : u32 { BAI_SLEEP_AUDIO_OFF = 1u << 26, BAI_SLEEP_ADC = 1u << 4 };

// Audio parameters of the interface, as the audio and baseband sections
// hold them.
struct t_bai_GainTriple {
  u8 v_TXPGA;
  u8 v_RXPGA;
  u8 v_Analog;  // low nibble levels 0..7, high nibble 8 and above
};
struct t_bai_AudioParams {
  t_bai_GainTriple s_normal, s_headset, s_carkit, s_earcarkit, s_HDCK, s_handsfree, s_loudspk;
  u8 a_bai_RXVOL_level_normal[BAI_RXVOL_LEVELS];
  u8 a_bai_RXVOL_level_headset[BAI_RXVOL_LEVELS];
  u8 a_bai_RXVOL_level_carkit[BAI_RXVOL_LEVELS];
  u8 a_bai_RXVOL_level_earcarkit[BAI_RXVOL_LEVELS];
  u8 a_bai_RXVOL_level_loudspk[BAI_RXVOL_LEVELS];
  u8 a_bai_RXVOL_bluetooth[BAI_RXVOL_LEVELS];
  u8 a_bai_TXVOL_bluetooth[BAI_RXVOL_LEVELS];
  u8 v_bai_SIDEPGA;
  u8 v_bai_equaliser_normal, v_bai_equaliser_headset, v_bai_equaliser_carkit,
      v_bai_equaliser_earcarkit, v_bai_equaliser_loudspk;
  u8 v_bai_TxBoost_normal, v_bai_TxBoost_headset, v_bai_TxBoost_carkit, v_bai_TxBoost_loudspk;
  u16 a_bai_AS_ASVC_gain_lin_max_normal[BAI_ASVC_LEVELS];
  u16 a_bai_AS_ASVC_gain_lin_max_headset[BAI_ASVC_LEVELS];
  u16 a_bai_AS_ASVC_gain_lin_max_earcarkit[BAI_ASVC_LEVELS];
  u16 v_bai_FoiInit;
  u16 v_pa_TxBIEN0_Default;
  // The key and network tones' level per organ, as an index of the melody's
  // tone gains (0..24).
  u8 a_bai_DTMF_normal, a_bai_DTMF_headset, a_bai_DTMF_carkit, a_bai_DTMF_earcarkit, a_bai_DTMF_loudspk;
  // The DSP's bass filter (0 off, 1 to 3) and voice-clarity enhancement:
  // its switch and its six parameter sets (normal, headset, loudspeaker,
  // carkit, earpiece carkit, melody; the maximum gain in word 0).
  u8 v_bai_BR_Filter;
  u8 v_bai_AURISELVOICECLARITY_switch;
  u16 a_bai_AuriSel[6][28];
};
extern t_bai_AudioParams s_bai_AudioParams;
extern const t_bai_AudioParams s_bai_DefaultAudioParams;

// Factory-test codec set-up.
struct t_bai_TATAudioParam {
  u8 v_in_switch, v_out_switch, v_out_mode, v_TX_boost;
  u8 v_TXPGA_value, v_RXPGA_value, v_VBtune_value, v_SidePGA_value, v_RXVOL_value;
  u8 v_Equalizer_value;
};

struct st_bai_ZMTReg {
  s32 DAC1;
  s32 DAC2;
};

extern const u16 a_bai_CompressionTable[BAI_COMPRESSION_ENTRIES];

// State (the ADC bookkeeping and the deferred words shared with layer 1 are
// declared with the DSP interface).
extern u16 v_bai_AudioManage_state;
extern u8 v_bai_AudioTXPGA_gain, v_bai_AudioRXPGA_gain, v_bai_AudioAnalog_gain;
extern u8 vl_bai_AnalogGainOld;
extern u8 v_bai_temp_off_earp;
extern st_bai_ZMTReg s_bai_ZMT7740Reg;
extern u32 BAI_fn_save_buff[10];
extern u32 BAI_lr_buffer[10];
extern u8 BAI_fn_save_buf_cnt;
extern u8 BAI_fn_save_buf_cnt_full;

// Image bits.
enum : u16 {
  BAI_IMG_MIC_SWITCH = 1u << 0,
  BAI_IMG_TX_OPTION = 1u << 1,
  BAI_IMG_RX_OUTPUT = 0xFu << 2,
  BAI_IMG_KEPT = 1u << 6,
  BAI_IMG_CODEC_ENABLE = 1u << 7,
  BAI_IMG_SIDETONE = 1u << 8,
  BAI_IMG_EQUALISER = 3u << 9,
  BAI_IMG_DOWNLINK = 1u << 14,
  BAI_IMG_UPLINK = 1u << 15,
};

void BAI0_0InitCodecRegisters();
void BAI0_1NullProcedure(u16 vp_param1, u8 vp_param2);
void BAI1_0CtrlSetAudioOnMode(u8 vp_mode, u8 vp_AudioRequested, u8 vp_level);
void BAI1_1CtrlSetAudioLevel(u8 vp_mode, u8 vp_level);
void BAI1_2CtrlSetAudioOFF(u8 vp_AudioRequested);
void BAI1_2CtrlSetAudioOFFBis(u8 vp_AudioRequested);
void BAI1_4CtrlSetAudioChannel(u8 vp_AudioChannel);
void BAI1_9CtrlSetTxPGA(u8 vp_AudioMode, u8 vp_OnOff);
void BAI1_6TATSetAudioON(const t_bai_TATAudioParam* pp_TAT);
void BAI1_7TATSetAudioOFF();
void BAI1_10TATSwitchAmpCtrl(bool vp_polarity);
void BAI2_0ReadADCLevel(u8 vp_ADC_channel, u8 vp_Module);
void BAI3_2ResetAFC();

// A block or job that does not fit in what is left of layer 1's buffer is
// dropped and reported (level 2).
enum : u32 { BAI_GD_SCI_FULL = 0x360000FF, BAI_GD_TX_FULL = 0x360000FE };

// Block writers (interrupts masked by the caller): a write block of n
// words at the serial-control pointer, a read-back block, a DSP memory
// write job at the command pointer.
void bai_WriteBlock(const u32* pp_Words, u32 vp_Count, u16 vp_JobWord);
void bai_WriteReadBack(u16 vp_Tag, u32 vp_ReadWord);
void bai_WriteJob(u16 vp_Address, const u16* pp_Values, u16 vp_Count);
// Converter read-back of a channel (tag channel + 1); marks a read on its way.
void bai_SendAdcRead(u8 vp_Channel);
// Oldest queued converter channel; false when the queue is empty.
bool bai_AdcQueuePop(u8* pp_Channel);
