// Inside the builders: the two phases of an exchange and the result codes.
#pragma once

#include "mateng.h"

namespace mateng {

// A zeroed message of vp_Length bytes, its length set; nullptr when the
// pools have none.
t_MsgHeader* New(u16 vp_Length);
// Send phase: the message goes from KDT to the process; with a wait the
// mode becomes 1. False (the message released) when it could not be sent.
bool Send(u32 vp_TimeOut, t_MsgHeader* pp_Msg, u8 vp_Process, t_OperationType vp_Operation);
// Check phase: the stored answer when its length, transmitter, receiver
// and operation are the expected ones (the mode returns to 0); otherwise
// the level-2 report vp_Gd and nullptr, the answer still awaited.
const t_MsgHeader* Answer(u16 vp_Length, u8 vp_From, t_OperationType vp_Operation, u32 vp_Gd);
// The same without the operation (FMM's save answers either way).
const t_MsgHeader* AnswerAnyOperation(u16 vp_Length, u8 vp_From, u32 vp_Gd);
// 0 for no error, else (file << 24) | (function << 16) | (error << 8).
constexpr u32 Code(u16 vp_FileFunction, u8 vp_Error) {
  return vp_Error == 0 ? 0u : (u32{vp_FileFunction} << 16) | (u32{vp_Error} << 8);
}
// A command of a TAT family (v_Command big-endian at 8).
t_MsgHeader* TatCommand(u16 vp_Code, u16 vp_Length);
// A builder that found no memory for its message.
enum : u8 { ERR_NO_MEMORY = 41 };
// dv50_08StartStopScenar waits for the power measurement it asked.
extern bool v_MeasurePending;

}  // namespace mateng
