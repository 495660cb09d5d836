// Factory-test audio family (TAT_AUDIO_REQ): audio loops, side tone and
// test tones, applied one TDMA frame at a time from the factory-test frame
// routine. What TAT's state table, its frame routine and the engineering
// pages may call.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

// v_Command and the sub-commands in v_Loop_Activate.
enum : u16 {
  TATAUDIO_LOOP = 0x6B00,
  TATAUDIO_LOOP_ON = 0x6B08,
  TATAUDIO_LOOP_OFF_MUTE = 0x6B10,
  TATAUDIO_SIDE_TONE_ON = 0x6B18,
  TATAUDIO_LOOP_OFF = 0x6B20,
  TATAUDIO_TONE_ON = 0x6B28,
  TATAUDIO_TONE_OFF = 0x6B30,
  TATAUDIO_UPDATE = 0x6B38,
  TATAUDIO_UPDATE_1 = 0x6B40,
  TATAUDIO_UPDATE_2 = 0x6B48,
  TATAUDIO_UPDATE_3 = 0x6B50,
  TATAUDIO_LOOP_ON_SIDE_TONE = 0x6B58,
};

// t_tataudio_AudioLoopPcSc: 40 bytes, byte offsets (big-endian fields).
enum : u16 {
  TATAUDIO_LOOP_ACTIVATE = 10,
  TATAUDIO_BAI_PARAM = 12,  // 10 single bytes, then 2 of padding
  TATAUDIO_COS_OMEGA = 24,
  TATAUDIO_SIN_OMEGA = 26,
  TATAUDIO_FREQ_VOL = 28,
  TATAUDIO_TONE_VOL = 30,
  TATAUDIO_TONE_FREQ = 31,
  TATAUDIO_TIME_SLOT = 32,  // 4 nibbles
  TATAUDIO_AMP_CTRL = 36,
  TATAUDIO_EXP_VALUE = 37,
  TATAUDIO_COMMAND_LENGTH = 40,
};
enum : u8 { TATAUDIO_COEFFICIENT_TONE = 255 };
// Power-management register and bit set while a loop or side tone runs.
enum : u8 { TATAUDIO_PM_REGISTER = 3, TATAUDIO_PM_LOOP_BIT = 1u << 4 };

// The per-frame audio routine (din0_5NullProcedure when idle) and the copy
// of the command it applies (nullptr when none is held).
extern void (*p_tataudio_AudioLoop)();
extern u8* p_tataudio_AudioLoopMessage;
extern u8 v_tataudio_step;
extern u8 v_tataudio_WaitFrame;
extern u8 v_IOM2Mode;

const t_OperationDescriptor* tat30_00SemAUDIOMain(t_RtkObject* pp_Object);
u8 tat31_00MainAudioLoop(const t_MsgHeader* pp_Command, t_MsgHeader* pp_Answer);
u8 tat31_05MainAudioLoopUpdate(const t_MsgHeader* pp_Command, t_MsgHeader* pp_Answer);

// Frame routines (TDMA frame interrupt).
void tate2_00AudioFrameFunction();
void tate2_01AudioFrameFunctionForAudioLoop();
void tate2_02AudioFrameFunctionForSideTone();
void tate2_08AudioFrameFunctionForAudioLoopUpdate();

// The DSP time-slot pair of the command's four nibbles.
u8 tataudio_FirstTimeSlot(const u8* pp_Slots);
u8 tataudio_SecondTimeSlot(const u8* pp_Slots);

// Engineering audio pages (v_matman_AudioType of the keypad test pages).
enum : u8 {
  TATAUDIO_PAGE_LOOP = 1,
  TATAUDIO_PAGE_CAR_KIT = 2,
  TATAUDIO_PAGE_LOCAL_EFFECT = 3,
  TATAUDIO_PAGE_TONE = 4,
  TATAUDIO_PAGE_EXTERNAL_TONE = 5,
  TATAUDIO_PAGE_HANDS_FREE = 6,
};
// Fills the 40-byte command after the header (big-endian, as the PC writes
// it) for a page and step: mode 0 with a step other than 0 the loop off;
// another mode with step 1 clears the test screen, draws the page and fills
// its loop. False when neither applies (nothing written). The caller sends
// the command.
bool tatA7_01DisplayAudioLoopScreen(u8 vp_Mode, t_MsgHeader* pp_Message, u8 vp_Page, u8 vp_Step);

// The kernel start's state of the family (tests start from it).
void tataudio_Reset();
