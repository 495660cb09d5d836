// State of the audio interface, the block writers, start-up and AFC reset.
#include "bai.h"
#include "dsp.h"
#include "din3gd.h"
#include "rtkcore.h"

// Holds the state shared by the audio interface and packs codec words and DSP jobs into the
// buffers layer 1 hands to the DSP. Each writer checks the room first, fills in a header and its
// data at the buffer pointer, then moves the pointer on, so a dropped block leaves the pointer
// where it was. Start-up sends the first codec words as one block and sets the mode and image that
// later openings compare with.
t_bai_AudioParams s_bai_AudioParams = s_bai_DefaultAudioParams;

u16 v_bai_AudioManage_state;
u8 v_bai_AudioTXPGA_gain, v_bai_AudioRXPGA_gain, v_bai_AudioAnalog_gain;
u8 vl_bai_AnalogGainOld;
u8 v_bai_temp_off_earp;
st_bai_ZMTReg s_bai_ZMT7740Reg;
u32 BAI_fn_save_buff[10];
u32 BAI_lr_buffer[10];
u8 BAI_fn_save_buf_cnt;
u8 BAI_fn_save_buf_cnt_full;

namespace {

enum : u16 { BLOCK_WRITE = 0x0200, BLOCK_READ = 0x0208, READ_MARK = 0x8002 };
enum : u16 { JOB_BASE = 0x0100, JOB_WRITE = 0x00BC, JOB_HEADER = 6 };

// The buffers belong to layer 1, which hands one half of each to the DSP
// every frame; a block that no longer fits the half being filled is dropped
// and reported rather than written beyond (the command half keeps its
// end-of-list word free).
bool Fits(const u16* pp_Ptr, const u16* pp_Buffer, u32 vp_Size, u32 vp_HalfWords, u32 vp_Code) {
  // The lower bound also refuses a pointer that still lies before the half being filled.
  if (pp_Ptr >= pp_Buffer && pp_Ptr + vp_HalfWords <= pp_Buffer + vp_Size) return true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return false;
}
bool SciFits(u32 vp_HalfWords) {
  return Fits(p_dsp_SciBuffPtr, dsp_SciHalf(), DSP_SCI_HALF, vp_HalfWords, BAI_GD_SCI_FULL);
}

// The high halfword goes first: 0x0CA00009 is stored as 0x0CA0, 0x0009.
void PutWord(u16* p, u32 vp_Word) {
  p[0] = static_cast<u16>(vp_Word >> 16);
  p[1] = static_cast<u16>(vp_Word);
}

}  // namespace

void bai_WriteBlock(const u32* pp_Words, u32 vp_Count, u16 vp_JobWord) {
  const u32 n = 2 * vp_Count;
  if (!SciFits(4 + n)) return;
  u16* p = p_dsp_SciBuffPtr;
  // The length counts the four header halfwords too: 12 words give n = 24 and 0x0200 + 28 =
  // 0x021C, with 36 and 12 in the next two counts.
  p[0] = static_cast<u16>(BLOCK_WRITE + n + 4);
  p[1] = vp_JobWord;
  p[2] = static_cast<u16>(3 * vp_Count);
  p[3] = static_cast<u16>(vp_Count);
  for (u32 i = 0; i < vp_Count; ++i) PutWord(p + 4 + 2 * i, pp_Words[i]);
  p_dsp_SciBuffPtr = p + 4 + n;
}

void bai_WriteReadBack(u16 vp_Tag, u32 vp_ReadWord) {
  if (!SciFits(8)) return;
  u16* p = p_dsp_SciBuffPtr;
  p[0] = BLOCK_READ;
  p[1] = vp_Tag;
  p[2] = 6;
  p[3] = READ_MARK;
  PutWord(p + 4, vp_ReadWord);
  PutWord(p + 6, BAI_READ_TRAILER);
  p_dsp_SciBuffPtr = p + 8;
}

void bai_WriteJob(u16 vp_Address, const u16* pp_Values, u16 vp_Count) {
  if (!Fits(p_dsp_TxBuffPtr, dsp_TxHalf(), DSP_TX_HALF - 1, JOB_HEADER + vp_Count, BAI_GD_TX_FULL)) return;
  u16* p = p_dsp_TxBuffPtr;
  // The length covers header and values, so a job of one value starts with 0x0107.
  p[0] = static_cast<u16>(JOB_BASE + JOB_HEADER + vp_Count);
  p[1] = v_dsp_JobId;
  p[2] = JOB_WRITE;
  p[3] = vp_Address;
  p[4] = 0;
  p[5] = vp_Count;
  for (u16 i = 0; i < vp_Count; ++i) p[JOB_HEADER + i] = pp_Values[i];
  p_dsp_TxBuffPtr = p + JOB_HEADER + vp_Count;
}

void BAI0_0InitCodecRegisters() {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  // The value is split over two registers: 0x0A5C sends 0x5C to register 6 and 0xA to register 7.
  const u16 vl_Bien = a.v_pa_TxBIEN0_Default;
  const u32 vl_Words[12] = {
      bai_Word(8, 0x08, BAI_CE9),
      bai_Word(2, 0, BAI_CA9),
      bai_Word(6, vl_Bien & 0xFF, BAI_C39),
      bai_Word(7, (vl_Bien >> 8) & 0xF, BAI_C39),
      bai_AfcWord(a.v_bai_FoiInit),
      bai_Word(0xC, 1, BAI_CA9),
      bai_Word(8, 2, BAI_CA9),
      bai_Word(0xA, 2, BAI_CA9),
      bai_Word(0, 2, BAI_CE9),
      bai_Word(0xC, a.v_bai_equaliser_normal, BAI_CD9),
      bai_Word(6, a.v_bai_SIDEPGA & 63, BAI_CB9),
      bai_Word(4, 0x20, BAI_CB9),
  };
  const u32 vl_Status = mc_rtk_save_disable_int();
  s_bai_ZMT7740Reg.DAC2 = a.v_bai_FoiInit;
  bai_WriteBlock(vl_Words, 12, BAI_STARTUP_JOB);
  // No opening uses this mode, so the first one counts as a mode change and sends all three gains.
  v_bai_AudioMode = BAI_MODE_STARTUP;
  // Multiplying by 512 puts the equaliser in bits 9 and 10; 0x182 sets the transmit option, codec
  // enable and sidetone bits. Equaliser 2 gives 0x582.
  v_bai_AudioManage_state = static_cast<u16>(a.v_bai_equaliser_normal * 512 + 0x182);
  mc_rtk_restore_int(vl_Status);
}

void BAI0_1NullProcedure(u16, u8) {}

void BAI3_2ResetAFC() { v_dsp_CAFC_value = s_bai_AudioParams.v_bai_FoiInit; }
