// DSP stand-in: the host port with a scripted peer, and the audio side: it takes the
// serial-control blocks and memory-write jobs that layer 1 hands over each
// frame, records them, and answers read-back blocks with converter values.
//
// Serial-control block: {0x0200 + n + 4, job word, 3 x (n / 2), n / 2, n
// half-words of words, high half first}; read-back block: {0x0208, tag, 6,
// 0x8002, read word, 0x0EA00009} (the fourth half-word tells a
// read-back from a two-word write block). Memory-write job: {0x0100 + length, job
// word, 0x00BC, address, 0, count, count values}. A buffer that does not
// follow these forms is counted as a fault and the rest of it is dropped.
//
// Host port (register bus):
//   0xFFFF8303 status (8 bits): bit 0 the port takes a word (always),
//              bit 1 a word from the DSP waits; bits 2-7 keep what was
//              written.
//   0xFFFF8306 next word from the DSP (16 bits, read; 0 when none).
//   0xFFFF830A next word to the DSP (16 bits, write).
// A message to the DSP starts with its length in words (itself included).
// The buffer message {5, 6, count << 3 | kind, address high, address low}
// hands over count half-words at that 32-bit address: kind 1 a serial-
// control list, 0 a job list. Other messages are not modelled: each counts
// as a fault. The answer of a read-back block waits at the port as the
// read-back message {0x8204, tag, a, b}: (a << 16 | b) is the value read
// << 8, the read word's field (bits 15-12) << 4, and 9. The data-word
// write message {4, 3, DSP address, value} is recorded.
//
// Scripted peer: tests queue the DSP's words (hostdsp_Queue), read every
// word written (hostdsp_Written), hold the port (bit 0 clear) or fall
// silent (bit 1 clear while words wait) for a number of status reads.
// Whenever words start to wait the DSP-result interrupt (source 13) is
// raised.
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

enum : u32 { HOSTDSP_STATUS = 0xFFFF8303, HOSTDSP_READ = 0xFFFF8306, HOSTDSP_WRITE = 0xFFFF830A };
enum : u8 { HOSTDSP_TAKES = 0x01, HOSTDSP_WAITING = 0x02 };
enum : u16 { HOSTDSP_BUFFER_MSG = 6, HOSTDSP_DATA_MSG = 3, HOSTDSP_READBACK_MSG = 0x8204 };
enum : u8 { HOSTDSP_RESULT_SOURCE = 13 };

void hostdsp_Reset();
// The host port (0xFFFF8300..0xFFFF830F) on the register bus; power-on
// and warm reset are hostdsp_Reset.
bool hostdsp_AttachBus();
u8 hostdsp_Read8(u32 vp_Address);
void hostdsp_Write8(u32 vp_Address, u8 vp_Value);
u16 hostdsp_Read16(u32 vp_Address);
void hostdsp_Write16(u32 vp_Address, u16 vp_Value);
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
// The DSP's words, in order, behind those already waiting.
void hostdsp_Queue(const std::vector<u16>& pp_Words);
u32 hostdsp_Waiting();
// Every word written to the port since the last call, in order.
std::vector<u16> hostdsp_Written();
// Data-word writes {address, value}, in order.
struct t_hostdsp_DataWrite {
  u16 v_Address;
  u16 v_Value;
};
const std::vector<t_hostdsp_DataWrite>& hostdsp_DataWrites();
// The next vp_Reads status reads show the port busy (bit 0 clear) /
// no word waiting (bit 1 clear).
void hostdsp_HoldPort(u32 vp_Reads);
void hostdsp_FallSilent(u32 vp_Reads);
u32 hostdsp_StatusReads();

// Answers of read-back blocks not yet read from the port, oldest first;
// false when none is left.
bool hostdsp_TakeResult(t_hostdsp_Result* pp_Result);
