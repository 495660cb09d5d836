// Opening, re-levelling and closing the speech path; audio channel,
// whisper gain and the factory test's codec set-up.
#include "bai.h"
#include "dpw.h"
#include "dsp.h"
#include "l1s.h"
#include "meldata.h"
#include "trace.h"
#include "din3gd.h"
#include "hau0data.h"
#include "rtkcore.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "rtkpool.h"

namespace {

// Opens, re-levels and closes the speech path by comparing the wanted codec image with the one
// kept in v_bai_AudioManage_state and sending words for the bits that differ. An opening takes its
// gains, volume table and image from the mode's row, collects the words in a scratch block, writes
// it and stores the new image. Volume goes to a codec register when v_dsp_DAI is set and to the
// DSP as a job otherwise. Closing has two stages: BAI1_2CtrlSetAudioOFF records the request, and
// BAI1_2CtrlSetAudioOFFBis writes the words. Mode, level, gains and image are shared, so they are
// compared and stored with interrupts masked.
enum : u16 { IMAGE_KEPT_ON_OPEN = 0xF840, VOICE_CLARITY = 1u << 8 };
enum : u8 { WORDS_MAX = BAI_SCRATCH_HALFWORDS / 2, NO_LEVEL = 0xFF };

// The words of one block, collected before they are written.
struct t_Scratch {
  // A codec word takes two of the 40 scratch halfwords, which leaves room for 20 words; an opening
  // adds at most eleven.
  u32 a_Words[WORDS_MAX];
  u32 v_Count;
  void Add(u32 vp_Word) {
    if (v_Count >= WORDS_MAX) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x360100EE);
      return;
    }
    a_Words[v_Count++] = vp_Word;
  }
  void Write(u16 vp_JobWord) const {
    // An opening that changes nothing leaves the block empty, and then not even a header is
    // written.
    if (v_Count != 0) bai_WriteBlock(a_Words, v_Count, vp_JobWord);
  }
};

// Queues a word for layer 1 to send later instead of putting it in the current block. The counter
// is in halfwords, so each word moves it by two, high half first. BAI1_2CtrlSetAudioOFF empties
// the table.
void AddLater(u32 vp_Word) {
  if (v_bai_nb_sci_later + 2 > BAI_LATER_HALFWORDS) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x360100EF);
    return;
  }
  a_bai_later_tab[v_bai_nb_sci_later] = static_cast<u16>(vp_Word >> 16);
  a_bai_later_tab[v_bai_nb_sci_later + 1] = static_cast<u16>(vp_Word);
  v_bai_nb_sci_later = static_cast<u8>(v_bai_nb_sci_later + 2);
}

struct t_ModeRow {
  t_bai_GainTriple s_Gains;
  // Points into s_bai_AudioParams, so a changed parameter is seen without building the row again.
  const u8* p_RxVol;  // the register's receive-volume table
  u8 v_Equaliser;
  // Image bits 0 to 8. 0x18E, for example, sets the transmit option, receive output 3, codec
  // enable and sidetone. The boost is added at bit 1 and must be 0 or 1, since 2 would carry into
  // the output field: 0x18C + 4 = 0x190 means output 4.
  u16 v_ImageLow;
};

// Row of the mode table; false for a mode without one (7 keeps its row).
bool ModeRow(u8 vp_Mode, t_ModeRow* pp_Row) {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  switch (vp_Mode) {
    case BAI_MODE_EARPIECE:
      *pp_Row = {a.s_normal, a.a_bai_RXVOL_level_normal, a.v_bai_equaliser_normal,
                 static_cast<u16>(0x18C + (a.v_bai_TxBoost_normal << 1))};
      // Without a call the earpiece takes 0x3F as its transmit gain, the same value
      // BAI1_9CtrlSetTxPGA uses for off.
      if (hmel1_97GetMelCallState() == 0) pp_Row->s_Gains.v_TXPGA = 0x3F;
      return true;
    case BAI_MODE_HEADSET:
      *pp_Row = {a.s_headset, a.a_bai_RXVOL_level_headset, a.v_bai_equaliser_headset,
                 static_cast<u16>(0x18C + (a.v_bai_TxBoost_headset << 1))};
      return true;
    case BAI_MODE_HEADSET_B:
      *pp_Row = {a.s_headset, a.a_bai_RXVOL_level_normal, a.v_bai_equaliser_headset,
                 static_cast<u16>(0x18C + (a.v_bai_TxBoost_headset << 1))};
      return true;
    case BAI_MODE_CARKIT:
    case BAI_MODE_CARKIT_B:
      *pp_Row = {a.s_carkit, a.a_bai_RXVOL_level_normal, a.v_bai_equaliser_carkit, 0x091};
      return true;
    case BAI_MODE_HDCK:
      *pp_Row = {a.s_HDCK, a.a_bai_RXVOL_level_normal, a.v_bai_equaliser_carkit, 0x092};
      return true;
    // The only row without the codec enable bit; BAI1_2CtrlSetAudioOFFBis therefore sets that bit
    // before it closes the downlink.
    case BAI_MODE_HANDSFREE:
      *pp_Row = {a.s_handsfree, a.a_bai_RXVOL_level_normal, a.v_bai_equaliser_earcarkit, 0x022};
      return true;
    case BAI_MODE_CARKIT_BOOST:
      *pp_Row = {a.s_carkit, a.a_bai_RXVOL_level_carkit, a.v_bai_equaliser_carkit,
                 static_cast<u16>(0x090 + (a.v_bai_TxBoost_carkit << 1))};
      return true;
    case BAI_MODE_EARCARKIT:
      *pp_Row = {a.s_earcarkit, a.a_bai_RXVOL_level_earcarkit, a.v_bai_equaliser_earcarkit, 0x18E};
      return true;
    case BAI_MODE_LOUDSPK:
      *pp_Row = {a.s_loudspk, a.a_bai_RXVOL_level_loudspk, a.v_bai_equaliser_loudspk,
                 static_cast<u16>(0x08C + (a.v_bai_TxBoost_loudspk << 1))};
      return true;
    default:
      return false;
  }
}

// Receive-volume table of the re-level: register and DSP job.
const u8* RelevelTable(u8 vp_Mode, bool vp_Job) {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  switch (vp_Mode) {
    case BAI_MODE_HEADSET: return a.a_bai_RXVOL_level_headset;
    case BAI_MODE_CARKIT_BOOST: return a.a_bai_RXVOL_level_carkit;
    case BAI_MODE_EARCARKIT: return a.a_bai_RXVOL_level_earcarkit;
    case BAI_MODE_LOUDSPK: return a.a_bai_RXVOL_level_loudspk;
    // Bluetooth is the one mode where the two differ: the register keeps the normal table while
    // the DSP job uses the Bluetooth one, as in BAI1_0CtrlSetAudioOnMode.
    case BAI_MODE_BLUETOOTH: return vp_Job ? a.a_bai_RXVOL_bluetooth : a.a_bai_RXVOL_level_normal;
    default: return a.a_bai_RXVOL_level_normal;
  }
}

// Table entry of a level; levels beyond the table take its last entry.
u8 VolumeAt(const u8* pp_Table, u8 vp_Level) {
  return pp_Table[vp_Level < BAI_RXVOL_LEVELS ? vp_Level : BAI_RXVOL_LEVELS - 1];
}

// One byte holds two gains: with 0x84, level 7 gives 4 and level 8 gives 8.
u8 AnalogNibble(u8 vp_Analog, u8 vp_Level) {
  return static_cast<u8>(vp_Level <= 7 ? vp_Analog & 0xF : vp_Analog >> 4);
}

bool CompressorGroupHandsfree(u8 m) { return m == BAI_MODE_HANDSFREE || m == BAI_MODE_LOUDSPK; }

// Group 0 is handsfree and loudspeaker, 1 is the headset and 2 is the rest, which includes
// BAI_MODE_HEADSET_B. An opening applies the compressor again when the group changes, even at the
// same level.
u8 CompressorGroup(u8 m) { return CompressorGroupHandsfree(m) ? 0 : m == BAI_MODE_HEADSET ? 1 : 2; }

void ApplyCompressor(u8 vp_Mode, u8 vp_Level) {
  p_dsp_tab_compression = a_bai_CompressionTable;
  // In the handsfree group levels 0, 7 and 14 raise the stop flag; other levels and modes raise
  // the update flag.
  if (CompressorGroupHandsfree(vp_Mode) && vp_Level % 7 == 0) {
    v_dsp_stop_compression = 1;
  } else {
    v_dsp_update_compression = 1;
  }
  if (vp_Mode == BAI_MODE_HEADSET) tra1_3trace(PROCESS_HAU, "compressor : AUDIO_HEADSET");
}

void VolumeJob(u16 vp_Address, u8 vp_Volume) {
  // The volume sits from bit 9 up with bit 0 set: volume 22 becomes 0x2C01. A volume of 128 or
  // more would lose its top bit in the 16-bit value.
  const u16 vl_Value = static_cast<u16>(vp_Volume << 9 | 1);
  bai_WriteJob(vp_Address, &vl_Value, 1);
}

// Keeps the frame number and caller of the last ten openings in a ring. The counter is the next
// slot to write; once the full flag is set, that slot is also the oldest entry. The caller must
// have interrupts masked.
void RecordCall(u32 vp_Caller) {
  BAI_fn_save_buff[BAI_fn_save_buf_cnt] = l1s7_1GetFramenum();
  BAI_lr_buffer[BAI_fn_save_buf_cnt] = vp_Caller;
  if (++BAI_fn_save_buf_cnt >= 10) {
    BAI_fn_save_buf_cnt = 0;
    BAI_fn_save_buf_cnt_full = 1;
  }
}

// The message carries the interface mode, not an equaliser number, and goes from the HAU process
// to itself, so it is handled after this call.
void SendEqualizerRequest(u8 vp_Mode) {
  t_MOBI_HAU_SET_EQUALIZER_REQ sl_Req{};
  sl_Req.v_Equalizer = vp_Mode;
  const t_ProcessIdentity vl_Hau = rtk_MakeIdentity(0, PROCESS_HAU);
  rtk_SendMsg(vl_Hau, vl_Hau, MOBI_HAU_SET_EQUALIZER_REQ, sl_Req);
}

u32 Bit(u16 vp_Image, u32 vp_Bit) { return (vp_Image >> vp_Bit) & 1; }

}  // namespace

void BAI1_0CtrlSetAudioOnMode(u8 vp_mode, u8 vp_AudioRequested, u8 vp_level) {
  tra1_3trace(PROCESS_HAU, "BAI1_0:(%d,%d,%d)", vp_mode, vp_AudioRequested, vp_level);
  // Read here because the same builtin inside RecordCall could give an address in this function
  // instead of the caller's.
  const u32 vl_Caller = rtk_PtrToU32(__builtin_return_address(0));
  const u32 vl_Status = mc_rtk_save_disable_int();
  RecordCall(vl_Caller);

  // Step 2: level, compressor, scratch.
  if (vp_mode == BAI_MODE_BLUETOOTH) vp_level = 6;
  // Kept because v_bai_AudioMode is overwritten in step 8, while later steps still need to know
  // whether the mode changed.
  const u8 vl_OldMode = v_bai_AudioMode;
  if (vp_mode == BAI_MODE_EARPIECE) v_dsp_stop_compression = 0;
  if (vp_level != v_bai_level || CompressorGroup(vp_mode) != CompressorGroup(vl_OldMode)) {
    ApplyCompressor(vp_mode, vp_level);
  }
  t_Scratch sl_Block{};

  // Steps 3 and 4: DSP features (before the mode is stored), equaliser, slot.
  DSP9_8CtrlSetAudioFeatures(vp_mode, vp_level);
  SendEqualizerRequest(vp_mode);
  if (vp_mode == BAI_MODE_BLUETOOTH) {
    DSP9_7CtrlChangeDSPAudioTimeslot(2);
    DSP9_9CtrlChangeDSPAudioClockMode(0);
  } else if (vl_OldMode == BAI_MODE_BLUETOOTH || vl_OldMode == BAI_MODE_STARTUP) {
    DSP9_7CtrlChangeDSPAudioTimeslot(2);
    DSP9_9CtrlChangeDSPAudioClockMode(1);
  }

  // Step 5: gains and image of the mode.
  const u16 vl_Old = v_bai_AudioManage_state;
  t_ModeRow sl_Row{};
  const bool vl_Bluetooth = vp_mode == BAI_MODE_BLUETOOTH;
  if (vl_Bluetooth) {
    // Bluetooth has no row and reuses the gains last recorded. Their analog value is already a
    // single nibble, so it is not split by level again below.
    sl_Row = {{v_bai_AudioTXPGA_gain, v_bai_AudioRXPGA_gain, v_bai_AudioAnalog_gain},
              s_bai_AudioParams.a_bai_RXVOL_level_normal, 0, 0};
  } else if (!ModeRow(vp_mode, &sl_Row)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x36010001);
    mc_rtk_restore_int(vl_Status);
    return;
  }
  // The whisper gain overrides the transmit gain of every mode, Bluetooth included, as long as the
  // switch is on.
  if (v_Hau_Wisper_OnOff) sl_Row.s_Gains.v_TXPGA = v_Hau_Wisper_TxPGA;
  const u8 vl_Analog =
      vl_Bluetooth ? sl_Row.s_Gains.v_Analog : AnalogNibble(sl_Row.s_Gains.v_Analog, vp_level);

  // Step 6: gain words.
  const bool vl_ModeChanged = vp_mode != vl_OldMode;
  const bool vl_LevelChanged = vp_level != v_bai_level;
  if (vl_ModeChanged) {
    sl_Block.Add(bai_Word(0, sl_Row.s_Gains.v_TXPGA & 63, BAI_CB9));
    sl_Block.Add(bai_Word(2, sl_Row.s_Gains.v_RXPGA & 63, BAI_CB9));
    sl_Block.Add(bai_Word(0xC, vl_Analog & 63, BAI_CB9));
    vl_bai_AnalogGainOld = vl_Analog;
  } else if (vl_Analog != vl_bai_AnalogGainOld) {
    sl_Block.Add(bai_Word(0xC, vl_Analog & 63, BAI_CB9));
    vl_bai_AnalogGainOld = vl_Analog;
  }
  v_bai_AudioTXPGA_gain = sl_Row.s_Gains.v_TXPGA;
  v_bai_AudioRXPGA_gain = sl_Row.s_Gains.v_RXPGA;
  v_bai_AudioAnalog_gain = vl_Analog;

  // Step 7: receive volume.
  bool vl_Jobs = false;
  if (vl_ModeChanged || vl_LevelChanged) {
    const u8 v = VolumeAt(sl_Row.p_RxVol, vp_level);
    if (v_dsp_DAI) {
      sl_Block.Add(bai_Word(4, v & 63, BAI_CB9));
    } else {
      // The job is only noted here and written in step 10, so an unknown direction returns without
      // having queued it.
      vl_Jobs = true;
    }
  }

  // Step 8: direction.
  v_bai_level = vp_level;
  v_bai_AudioMode = vp_mode;
  u16 vl_New = vl_Old;
  if (vl_Bluetooth) {
    // Bluetooth only requests the downlink's closing and leaves the image as it was, so no changed
    // bits follow. The nested call restores the mask state it found, and interrupts stay masked.
    // The flag makes the next opening send the output word even if its bits match.
    BAI1_2CtrlSetAudioOFF(BAI_DOWNLINK);
    v_bai_temp_off_earp = 1;
  } else {
    // The kept bits are 6 and 11 to 15; the rest come from the row. From the start-up image
    // 0x0182, an earpiece row of 0x18E with equaliser 0 and both directions gives 0xC18E.
    vl_New = static_cast<u16>((vl_Old & IMAGE_KEPT_ON_OPEN) | sl_Row.v_Equaliser << 9 | sl_Row.v_ImageLow);
    switch (vp_AudioRequested) {
      // Opening one direction must not reroute the other: the downlink keeps the old microphone
      // switch, the uplink the old receive output.
      case BAI_DOWNLINK:
        vl_New = static_cast<u16>((vl_New | BAI_IMG_DOWNLINK) & ~BAI_IMG_MIC_SWITCH);
        vl_New = static_cast<u16>(vl_New | (vl_Old & BAI_IMG_MIC_SWITCH));
        break;
      case BAI_UPLINK:
        vl_New = static_cast<u16>((vl_New | BAI_IMG_UPLINK) & ~BAI_IMG_RX_OUTPUT);
        vl_New = static_cast<u16>(vl_New | (vl_Old & BAI_IMG_RX_OUTPUT));
        break;
      case BAI_BOTH:
        vl_New = static_cast<u16>(vl_New | BAI_IMG_DOWNLINK | BAI_IMG_UPLINK);
        break;
      default:
        din3_0GeneralDefense(DIN_GD_BLOCKING, 0x36010002);
        mc_rtk_restore_int(vl_Status);
        return;
    }
    // Step 9: words of the changed bits.
    const u16 d = vl_Old ^ vl_New;
    if (d & BAI_IMG_MIC_SWITCH) sl_Block.Add(bai_Word(0, Bit(vl_New, 0), BAI_CA9));
    if (d & BAI_IMG_TX_OPTION) sl_Block.Add(bai_Word(0xE, Bit(vl_New, 1), BAI_CA9));
    if ((d & BAI_IMG_RX_OUTPUT) || v_bai_temp_off_earp) AddLater(bai_Word(2, (vl_New >> 2) & 0xF, BAI_CA9));
    if (d & BAI_IMG_CODEC_ENABLE) sl_Block.Add(bai_Word(6, Bit(vl_New, 7), BAI_CA9));
    v_bai_temp_off_earp = 0;
  }

  // Step 10.
  const u16 d = vl_Old ^ vl_New;
  if (d & BAI_IMG_SIDETONE) {
    sl_Block.Add(bai_Word(6, (vl_New & BAI_IMG_SIDETONE) ? s_bai_AudioParams.v_bai_SIDEPGA & 63 : 0, BAI_CB9));
  }
  if (vl_Jobs) {
    const u8* pl_JobTable = vl_Bluetooth ? s_bai_AudioParams.a_bai_RXVOL_bluetooth : sl_Row.p_RxVol;
    VolumeJob(BAI_RXVOL_ADDRESS, VolumeAt(pl_JobTable, vp_level));
    if (vl_Bluetooth) VolumeJob(BAI_TXVOL_BT_ADDRESS, VolumeAt(s_bai_AudioParams.a_bai_TXVOL_bluetooth, vp_level));
  }
  if (d & BAI_IMG_EQUALISER) {
    if (hau2_26CommunicationClosing()) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x36010001);
    } else {
      sl_Block.Add(bai_Word(0xC, (vl_New >> 9) & 3, BAI_CD9));
    }
  }
  // The direction words are added last, so gains and switches stand before them in the block.
  if (d & BAI_IMG_DOWNLINK) sl_Block.Add(bai_Word(5, Bit(vl_New, 14), BAI_CC9));
  if (d & BAI_IMG_UPLINK) sl_Block.Add(bai_Word(4, Bit(vl_New, 15), BAI_CC9));
  v_bai_AudioManage_state = vl_New;
  sl_Block.Write(v_dsp_JobId);
  mc_rtk_restore_int(vl_Status);
}

void BAI1_1CtrlSetAudioLevel(u8 vp_mode, u8 vp_level) {
  tra1_3trace(PROCESS_HAU, "BAI1_1:(%d,%d)", vp_mode, vp_level);
  if (vp_mode == BAI_MODE_BLUETOOTH) vp_level = 4;
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_level != v_bai_level) {
    ApplyCompressor(vp_mode, vp_level);
    if (v_dsp_AudioFeature_control & VOICE_CLARITY) {
      // Cannot be null after the switch, as a mode without a gain table returns from the default
      // case, before the level is stored or a volume written.
      const u16* pl_Gains = nullptr;
      switch (vp_mode) {
        case BAI_MODE_EARPIECE: pl_Gains = s_bai_AudioParams.a_bai_AS_ASVC_gain_lin_max_normal; break;
        case BAI_MODE_HEADSET: pl_Gains = s_bai_AudioParams.a_bai_AS_ASVC_gain_lin_max_headset; break;
        case BAI_MODE_EARCARKIT: pl_Gains = s_bai_AudioParams.a_bai_AS_ASVC_gain_lin_max_earcarkit; break;
        default:
          din3_0GeneralDefense(DIN_GD_BLOCKING, 0x36010103);
          mc_rtk_restore_int(vl_Status);
          return;
      }
      // The seven gains repeat over the level range: level 9 takes entry 2.
      const u16 vl_Values[2] = {pl_Gains[vp_level % BAI_ASVC_LEVELS], 6};
      bai_WriteJob(BAI_ASVC_ADDRESS, vl_Values, 2);
    }
  }
  v_bai_level = vp_level;
  // Unlike an opening, this writes the volume even when the level has not changed.
  if (v_dsp_DAI) {
    const u32 vl_Word = bai_Word(4, VolumeAt(RelevelTable(vp_mode, false), vp_level) & 63, BAI_CB9);
    bai_WriteBlock(&vl_Word, 1, v_dsp_JobId);
  } else {
    VolumeJob(BAI_RXVOL_ADDRESS, VolumeAt(RelevelTable(vp_mode, true), vp_level));
    if (vp_mode == BAI_MODE_BLUETOOTH) {
      VolumeJob(BAI_TXVOL_BT_ADDRESS, VolumeAt(s_bai_AudioParams.a_bai_TXVOL_bluetooth, vp_level));
    }
  }
  mc_rtk_restore_int(vl_Status);
}

// Writes no codec word itself; it sets the closing state in one masked step, so the frame
// interrupt cannot see half of it. Deferred words are discarded, so an output word from an earlier
// opening cannot follow the closing. While v_dsp_Forbid_All_ADC is not zero, BAI2_0ReadADCLevel
// queues its requests.
void BAI1_2CtrlSetAudioOFF(u8 vp_AudioRequested) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_bai_save_AudioRequested = vp_AudioRequested;
  v_bai_AudioClosingRequest = 2;
  ++v_dsp_Forbid_All_ADC;
  for (u16& w : a_bai_later_tab) w = 0;
  v_bai_nb_sci_later = 0;
  v_bai_nb_wait_frame = 2;
  v_dpw_SleepBitField |= BAI_SLEEP_AUDIO_OFF;
  mc_rtk_restore_int(vl_Status);
}

void BAI1_2CtrlSetAudioOFFBis(u8 vp_AudioRequested) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  t_Scratch sl_Block{};
  u16 s = v_bai_AudioManage_state;
  // The codec enable bit can be clear here, for instance after handsfree with image 0x022; its
  // word then goes first in the block.
  const bool vl_Enable = (vp_AudioRequested == BAI_DOWNLINK || vp_AudioRequested == BAI_BOTH) &&
                         (s & BAI_IMG_CODEC_ENABLE) == 0;
  if (vl_Enable) {
    s = static_cast<u16>(s | BAI_IMG_CODEC_ENABLE);
    sl_Block.Add(bai_Word(6, 1, BAI_CA9));
  }
  switch (vp_AudioRequested) {
    case BAI_DOWNLINK:
      sl_Block.Add(bai_Word(5, 0, BAI_CC9));
      sl_Block.Add(bai_Word(2, 0, BAI_CA9));
      s = static_cast<u16>(s & ~(BAI_IMG_RX_OUTPUT | BAI_IMG_DOWNLINK));
      break;
    case BAI_UPLINK:
      sl_Block.Add(bai_Word(4, 0, BAI_CC9));
      s = static_cast<u16>(s & ~BAI_IMG_UPLINK);
      break;
    case BAI_BOTH:
      sl_Block.Add(bai_Word(4, 0, BAI_CC9));
      sl_Block.Add(bai_Word(5, 0, BAI_CC9));
      sl_Block.Add(bai_Word(2, 0, BAI_CA9));
      s = static_cast<u16>(s & ~(BAI_IMG_RX_OUTPUT | BAI_IMG_DOWNLINK | BAI_IMG_UPLINK));
      break;
    default:
      // An unknown direction leaves the image as it was and sends nothing, since both were changed
      // only in local copies.
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x36010201);
      mc_rtk_restore_int(vl_Status);
      return;
  }
  v_bai_AudioManage_state = s;
  sl_Block.Write(v_dsp_JobId);
  // Placed behind the closing words in the same buffer. BAI2_0ReadADCLevel sends only channels 0
  // to 3, with tags 1 to 4, so tag 5 stands apart from its reads.
  bai_WriteReadBack(BAI_OFF_TAG, BAI_OFF_READ_WORD);
  mc_rtk_restore_int(vl_Status);
}

void BAI1_4CtrlSetAudioChannel(u8 vp_AudioChannel) {
  // Low nibble to register 8, high nibble to register 0xA: 0x22 gives the two values sent at
  // start-up.
  const u32 vl_Words[2] = {bai_Word(8, vp_AudioChannel & 0xF, BAI_CA9),
                           bai_Word(0xA, vp_AudioChannel >> 4, BAI_CA9)};
  const u32 vl_Status = mc_rtk_save_disable_int();
  bai_WriteBlock(vl_Words, 2, v_dsp_JobId);
  mc_rtk_restore_int(vl_Status);
}

// Takes a HAU_ORGAN_ value, not an interface mode; an organ without its own case gets the normal
// gain. The gain is sent at once and also kept for openings made while the whisper switch is on.
void BAI1_9CtrlSetTxPGA(u8 vp_AudioMode, u8 vp_OnOff) {
  u8 vl_Gain = 0x3F;
  if (vp_OnOff != 0) {
    switch (vp_AudioMode) {
      case HAU_ORGAN_HEADSET: vl_Gain = s_bai_AudioParams.s_headset.v_TXPGA; break;
      case HAU_ORGAN_LOUDSPEAKER: vl_Gain = s_bai_AudioParams.s_loudspk.v_TXPGA; break;
      default: vl_Gain = s_bai_AudioParams.s_normal.v_TXPGA; break;
    }
  }
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_Hau_Wisper_TxPGA = vl_Gain;
  const u32 vl_Word = bai_Word(0, vl_Gain & 63, BAI_CB9);
  bai_WriteBlock(&vl_Word, 1, v_dsp_JobId);
  v_bai_AudioManage_state = static_cast<u16>(v_bai_AudioManage_state | BAI_IMG_DOWNLINK | BAI_IMG_UPLINK);
  mc_rtk_restore_int(vl_Status);
}

// The parameters are read without a null check, and before interrupts are masked, so they must
// stay unchanged during the call.
void BAI1_6TATSetAudioON(const t_bai_TATAudioParam* p) {
  DSP9_2MutingAudio(0, 1);
  const u32 vl_Words[12] = {
      bai_Word(0, p->v_in_switch & 0xF, BAI_CA9),     bai_Word(2, p->v_out_switch & 0xF, BAI_CA9),
      bai_Word(4, p->v_out_mode & 0xF, BAI_CA9),      bai_Word(0xE, p->v_TX_boost & 0xF, BAI_CA9),
      bai_Word(0, p->v_TXPGA_value & 63, BAI_CB9),    bai_Word(2, p->v_RXPGA_value & 63, BAI_CB9),
      bai_Word(0xC, p->v_VBtune_value & 63, BAI_CB9), bai_Word(6, p->v_SidePGA_value & 63, BAI_CB9),
      bai_Word(4, p->v_RXVOL_value & 63, BAI_CB9),    bai_Word(4, 1, BAI_CC9),
      bai_Word(5, 1, BAI_CC9),                        bai_Word(0xC, p->v_Equalizer_value, BAI_CD9),
  };
  const u32 vl_Status = mc_rtk_save_disable_int();
  bai_WriteBlock(vl_Words, 12, v_dsp_JobId);
  // Matches the two BAI_CC9 words just written, so an opening that follows does not send them
  // again.
  v_bai_AudioManage_state = static_cast<u16>(v_bai_AudioManage_state | BAI_IMG_DOWNLINK | BAI_IMG_UPLINK);
  mc_rtk_restore_int(vl_Status);
}

void BAI1_7TATSetAudioOFF() {
  DSP9_2MutingAudio(1, 1);
  const u32 vl_Words[3] = {bai_Word(4, 0, BAI_CC9), bai_Word(5, 0, BAI_CC9), bai_Word(8, 0, BAI_CD9)};
  const u32 vl_Status = mc_rtk_save_disable_int();
  bai_WriteBlock(vl_Words, 3, v_dsp_JobId);
  // Clearing both bits makes the next opening see a difference and send the direction words again.
  v_bai_AudioManage_state = static_cast<u16>(v_bai_AudioManage_state & ~(BAI_IMG_DOWNLINK | BAI_IMG_UPLINK));
  mc_rtk_restore_int(vl_Status);
}

void BAI1_10TATSwitchAmpCtrl(bool vp_polarity) {
  // Uses the same register and control byte as the codec enable word of an opening.
  const u32 vl_Word = bai_Word(6, static_cast<u32>(vp_polarity) & 0xF, BAI_CA9);
  const u32 vl_Status = mc_rtk_save_disable_int();
  bai_WriteBlock(&vl_Word, 1, v_dsp_JobId);
  mc_rtk_restore_int(vl_Status);
}
