// DSP stand-in, at this stage only the audio side: it takes the
// serial-control blocks and memory-write jobs that layer 1 hands over each
// frame, records them, and answers read-back blocks with converter values.
//
// Serial-control block: {0x0200 + n + 4, job word, 3 x (n / 2), n / 2, n
// half-words of words, high half first}; read-back block: {0x0208, tag, 6,
// 0x8002, read word, 0x0EA00009} (the fourth half-word tells a
// read-back from a two-word write block). Memory-write job: {0x0100 + length, job
// word, 0x00BC, address, 0, count, count values}. A buffer that does not
// follow these forms is counted as a fault and the rest of it is dropped.
#pragma once

#include <vector>

#include "rtkgener.h"

struct t_hostdsp_Block {
  u16 v_JobWord;  // job word, or the tag of a read-back block
  bool v_ReadBack;
  std::vector<u32> a_Words;  // the read word and trailer of a read-back
};
struct t_hostdsp_Job {
  u16 v_JobWord;
  u16 v_Address;
  std::vector<u16> a_Values;
};
struct t_hostdsp_Result {
  u16 v_Tag;
  u16 v_Value;
};

void hostdsp_Reset();
// Joins the register bus; power-on and warm reset are hostdsp_Reset.
bool hostdsp_JoinBus();
// One frame's buffers, by their used length in half-words.
void hostdsp_TakeSerialControl(const u16* pp_Buffer, u32 vp_HalfWords);
void hostdsp_TakeCommands(const u16* pp_Buffer, u32 vp_HalfWords);

const std::vector<t_hostdsp_Block>& hostdsp_Blocks();
// Words of the write blocks, in order.
std::vector<u32> hostdsp_Words();
const std::vector<t_hostdsp_Job>& hostdsp_Jobs();
void hostdsp_ClearRecords();
u32 hostdsp_Faults();

// Value read back for converter channel 0..7 (read word field (channel + 6) & 0xF).
void hostdsp_SetConverter(u8 vp_Channel, u16 vp_Value);
// Answers of read-back blocks, oldest first; false when none is left.
bool hostdsp_TakeResult(t_hostdsp_Result* pp_Result);
