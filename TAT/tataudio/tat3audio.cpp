// Factory-test audio family: loop, side tone and tone sub-commands, and the
// frame routines that apply them one TDMA frame at a time.
#include <cstring>

#include "bai.h"
#include "din2ctl.h"
#include "dsp.h"
#include "dsptat.h"
#include "heci.h"
#include "rtke.h"
#include "tataudio.h"
#include "tattop.h"

void (*p_tataudio_AudioLoop)() = din0_5NullProcedure;
u8* p_tataudio_AudioLoopMessage;
u8 v_tataudio_step;
u8 v_tataudio_WaitFrame;
u8 v_IOM2Mode;

namespace {

const u8* Bytes(const t_MsgHeader* m) { return reinterpret_cast<const u8*>(m); }

void LoopBit(u8 vp_Set) {
  heci1_9ModifyBitRegister(TAT_SEM_REQUESTER, PROCESS_TAT, TATAUDIO_PM_REGISTER, TATAUDIO_PM_LOOP_BIT, vp_Set);
}

// Interrupts masked: the frame routine may hold the copy.
void DropCopy() {
  if (p_tataudio_AudioLoopMessage != nullptr) {
    RtkReleaseMemory(p_tataudio_AudioLoopMessage);
    p_tataudio_AudioLoopMessage = nullptr;
  }
}

// Keeps a copy of the command and installs the frame routine that applies
// it, interrupts masked. A copy still held by an earlier routine is dropped.
// Returns false when the pools have no block.
bool Install(const t_MsgHeader* m, void (*pp_Routine)(), bool vp_Amplifier) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_Amplifier) BAI1_10TATSwitchAmpCtrl(Bytes(m)[TATAUDIO_AMP_CTRL] != 0);
  DropCopy();
  u8* pl_Copy = static_cast<u8*>(RtkGetMemory(TATAUDIO_COMMAND_LENGTH));
  bool vl_Done = false;
  if (pl_Copy != nullptr) {
    std::memcpy(pl_Copy, m, TATAUDIO_COMMAND_LENGTH);
    p_tataudio_AudioLoopMessage = pl_Copy;
    p_tataudio_AudioLoop = pp_Routine;
    vl_Done = true;
  }
  mc_rtk_restore_int(vl_Status);
  return vl_Done;
}

// Loop, side tone or tone off: the step starts again at 0, and the frame
// routine and its copy go with the loop, so that a routine still running
// does not switch it on again.
void Stop(bool vp_Tone) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_tataudio_step = 0;
  v_tataudio_WaitFrame = 1;
  p_tataudio_AudioLoop = din0_5NullProcedure;
  DropCopy();
  BAI1_7TATSetAudioOFF();
  if (!vp_Tone) DSP8_1CtrlStopAudioLoop();
  mc_rtk_restore_int(vl_Status);
  // May wait for a melody's stop: not with interrupts masked.
  if (vp_Tone) DSP9_1CtrlStopTone();
}

void LoopOn(const t_MsgHeader* m, u8 vp_Iom2Mode, void (*pp_Routine)()) {
  v_IOM2Mode = vp_Iom2Mode;
  LoopBit(1);
  Install(m, pp_Routine, true);
}

u8 Result(bool vp_Done) { return vp_Done ? TAT_ERR_NONE : TAT_ERR_FAILED; }

// ---- Frame steps -----------------------------------------------------------------

void TimeSlots() {
  const u8* s = p_tataudio_AudioLoopMessage + TATAUDIO_TIME_SLOT;
  DSP8_6AudioChangeTimeSlot(tataudio_FirstTimeSlot(s), tataudio_SecondTimeSlot(s));
}

void CodecOn() {
  const u8* b = p_tataudio_AudioLoopMessage + TATAUDIO_BAI_PARAM;
  t_bai_TATAudioParam sl_Param;
  sl_Param.v_in_switch = b[0] != 0;
  sl_Param.v_out_switch = b[1];
  sl_Param.v_out_mode = b[2] != 0;
  sl_Param.v_TX_boost = b[3] != 0;
  sl_Param.v_TXPGA_value = b[4];
  sl_Param.v_RXPGA_value = b[5];
  sl_Param.v_VBtune_value = b[6];
  sl_Param.v_SidePGA_value = b[7];
  sl_Param.v_RXVOL_value = b[8];
  sl_Param.v_Equalizer_value = b[9];
  BAI1_6TATSetAudioON(&sl_Param);
}

void Finish() {
  DropCopy();
  p_tataudio_AudioLoop = din0_5NullProcedure;
}

}  // namespace

u8 tataudio_FirstTimeSlot(const u8* s) { return static_cast<u8>((s[0] & 15) | static_cast<u8>(s[1] << 4)); }
u8 tataudio_SecondTimeSlot(const u8* s) { return static_cast<u8>(static_cast<u8>(s[3] << 4) | (s[2] & 15)); }

// ---- Sub-commands ------------------------------------------------------------------

u8 tat31_00MainAudioLoop(const t_MsgHeader* m, t_MsgHeader*) {
  switch (tattop_Get16(m, TATAUDIO_LOOP_ACTIVATE)) {
    case TATAUDIO_LOOP_ON:
      LoopOn(m, 0, tate2_01AudioFrameFunctionForAudioLoop);
      return Result(p_tataudio_AudioLoopMessage != nullptr);
    case TATAUDIO_LOOP_OFF_MUTE:
      LoopBit(0);
      Stop(false);
      DSP9_2MutingAudio(1, 1);
      return TAT_ERR_NONE;
    case TATAUDIO_SIDE_TONE_ON:
      LoopBit(1);
      return Result(Install(m, tate2_02AudioFrameFunctionForSideTone, true));
    case TATAUDIO_LOOP_OFF:
      LoopBit(0);
      Stop(false);
      return TAT_ERR_NONE;
    case TATAUDIO_TONE_ON: {
      // The DSP plays one tone at a time: a second start would stop the handset.
      if (v_dsp_ToneCounter > 0) return TAT_ERR_BUSY;
      const u8* b = Bytes(m);
      if (b[TATAUDIO_TONE_FREQ] == TATAUDIO_COEFFICIENT_TONE) {
        const s_dsp_CosSinTG sl_Coef{static_cast<s16>(tattop_Get16(m, TATAUDIO_COS_OMEGA)),
                                     static_cast<s16>(tattop_Get16(m, TATAUDIO_SIN_OMEGA))};
        DSP8_24TATGenerateTone2(tattop_Get16(m, TATAUDIO_FREQ_VOL), sl_Coef);
      } else {
        BAI1_10TATSwitchAmpCtrl(b[TATAUDIO_AMP_CTRL] != 0);
        DSP8_10TATGenerateTone(b[TATAUDIO_TONE_VOL], b[TATAUDIO_TONE_FREQ]);
      }
      return Result(Install(m, tate2_00AudioFrameFunction, false));
    }
    case TATAUDIO_TONE_OFF:
      Stop(true);
      return TAT_ERR_NONE;
    case TATAUDIO_LOOP_ON_SIDE_TONE:
      LoopOn(m, 1, tate2_01AudioFrameFunctionForAudioLoop);
      DSP9_2MutingAudio(1, 1);
      return Result(p_tataudio_AudioLoopMessage != nullptr);
    default:
      return TAT_ERR_UNKNOWN;
  }
}

u8 tat31_05MainAudioLoopUpdate(const t_MsgHeader* m, t_MsgHeader*) {
  switch (tattop_Get16(m, TATAUDIO_LOOP_ACTIVATE)) {
    case TATAUDIO_UPDATE_1:
    case TATAUDIO_UPDATE_2:
    case TATAUDIO_UPDATE_3:
      return Result(Install(m, tate2_08AudioFrameFunctionForAudioLoopUpdate, true));
    default:
      return TAT_ERR_UNKNOWN;
  }
}

// ---- Frame routines -----------------------------------------------------------------

void tate2_01AudioFrameFunctionForAudioLoop() {
  if (p_tataudio_AudioLoopMessage == nullptr) return;
  if (v_tataudio_step == 0) {
    TimeSlots();
    v_tataudio_step = 1;
    return;
  }
  CodecOn();
  Finish();
  DSP8_0CtrlStartAudioLoop(v_IOM2Mode);
}

void tate2_02AudioFrameFunctionForSideTone() {
  if (v_tataudio_step == 0) {
    if (p_tataudio_AudioLoopMessage == nullptr) return;
    TimeSlots();
    v_tataudio_step = 1;
  } else if (v_tataudio_step == 1) {
    if (p_tataudio_AudioLoopMessage == nullptr) return;
    CodecOn();
    DropCopy();
    v_tataudio_step = 2;
  } else {
    p_tataudio_AudioLoop = din0_5NullProcedure;
    DSP8_0CtrlStartAudioLoop(1);
  }
}

void tate2_00AudioFrameFunction() {
  if (p_tataudio_AudioLoopMessage == nullptr) return;
  if (v_tataudio_step == 0) {
    TimeSlots();
    v_tataudio_step = 1;
    return;
  }
  CodecOn();
  Finish();
}

void tate2_08AudioFrameFunctionForAudioLoopUpdate() {
  if (p_tataudio_AudioLoopMessage == nullptr) return;
  if (v_tataudio_step == 0) {
    TimeSlots();
    v_tataudio_step = 1;
    return;
  }
  CodecOn();
  Finish();
  v_tataudio_step = 0;
}

void tataudio_Reset() {
  p_tataudio_AudioLoop = din0_5NullProcedure;
  p_tataudio_AudioLoopMessage = nullptr;
  v_tataudio_step = 0;
  v_tataudio_WaitFrame = 0;
  v_IOM2Mode = 0;
  s_tataudio_ressources = 0;
}
