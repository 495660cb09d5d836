// Layer 1 and the DSP as the audio tests drive them: the DSP interface's
// end-of-frame transfer and result treatment between the audio interface
// and the DSP stand-in; a recorder of the DSP audio calls; the last trace
// line. The test binaries that use it are built with SPIES: these
// definitions take the place of the placeholders'.
#pragma once

#include "rtkgener.h"

// One frame: the DSP's waiting answers, then the end-of-frame transfer
// (closing countdown, deferred words, the next converter read, both lists
// to the DSP stand-in); the synchronous part's frame number advances.
void l1s_AudioFrameWork();
// The DSP's answers (the result treatment).
void l1s_AudioResults();
// The lists' start state, the converter state cleared, the audio
// interface and manager installed as the DSP interface's consumers.
void l1s_AudioReset();

struct t_bai_DspCall {
  u8 v_Function;  // 2, 4, 7, 8, 9 or 11 of the DSP9_ names
  u16 v_Arg1;
  u16 v_Arg2;
};
enum : u32 { BAI_DSP_CALLS = 64 };
extern t_bai_DspCall a_bai_DspCalls[BAI_DSP_CALLS];  // the last 64, by count modulo 64
extern u32 v_bai_DspCallCount;

// The last line traced.
const char* bai_LastTrace();
