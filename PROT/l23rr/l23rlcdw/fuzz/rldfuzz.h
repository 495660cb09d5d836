// The RLC downlink on the kernel for the fuzz targets: its neighbours
// release what they receive, layer 1's FIFO records each block's position,
// LLC frees delivered frames. At the end every block given to layer 1 is
// refused (which frees the messages held for their answers), the TBF is
// aborted, and the pools must be back where they started.
#pragma once

#include <vector>

#include "fuzzkit.h"
#include "rld0int.h"

namespace rldfuzz {

void Start();
// Messages to RLD, handled before the call returns.
void Inject(t_OperationType vp_Op, const std::vector<u8>& rp_Body, u8 vp_From);
// A layer-1 block record holding the first 54 octets of rp_Data.
u32 Block(u8 vp_Cs, const std::vector<u8>& rp_Data);
void SendL1(t_OperationType vp_Op, const t_l1s_Msg& rp_Msg, u16 vp_Length);
void Config(u32 vp_Tlli, u32 vp_Ptmsi, u8 vp_CtrlAck, u8 vp_DrxMode);
void Filter(u8 vp_Type, u8 vp_Paging, u8 vp_DwTfi, u8 vp_UpTfi, u16 vp_Tqi, u16 vp_Rai, u16 vp_Fn);
void Establish(u32 vp_Tlli, u8 vp_Mode, u8 vp_T3192, u8 vp_Tfi);
// Kernel ticks, as the frame interrupt gives them.
void Ticks(u32 vp_Count);
// Ends the run: refusals, abort, and the checks.
void Finish();

}  // namespace rldfuzz
