// The interpreter and ATPCTM started on the parameter store, a PC
// connected and the MMI granting every line, outside any test framework
// (fuzz target and benchmark). The rig plays MIS and the MMI: it counts
// and keeps the bytes sent to the PC.
#pragma once

#include <string>
#include <vector>

#include "atp.h"

namespace atprig {

void Start();
void Stop();
// Bytes from the PC as MIS gives them (through ATPCTM), and a line as
// ATPCTM hands it over; both run the tasks for vp_Ns of virtual time.
void Pc(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns = 1'000'000);
void Line(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns = 1'000'000);
void Ticks(u32 vp_Count);
// The PC drops DTR (MIS's escape indication).
void DtrDrop();
// The MMI's inhibit mask for the next permission answers.
void SetInhibit(u8 vp_Mask);
// Data requests to the PC so far, and their bytes.
u32 DataRequests();
std::string& Output();
// Blocks held in the pools now.
u32 HeldBlocks();

}  // namespace atprig
