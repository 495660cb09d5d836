// The firmware's RAM: the data and zero-initialised data of the firmware
// libraries, gathered by the link (fwram.ld). The first call of
// dinhost_SnapshotRam keeps their power-on contents (the "load region in
// flash"); dinhost_InitRam copies them back. Pages the processor model
// protects (stack guards) are skipped.
#pragma once

#include "rtkgener.h"

void dinhost_SnapshotRam();
void dinhost_InitRam();
bool dinhost_HasRam();
// RAM as the power comes on: the power-on contents (the first call takes
// the snapshot), protected, secret and never-cleared RAM all zero.
void dinhost_PowerOnRam();
// The RAM window a RAM dump sends: offset 0 is the first firmware byte.
u32 dinhost_RamWindowSize();
void dinhost_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length, bool (*pp_IsSecret)(const void*),
                           u8 vp_Fill);
// Clears RAM between the two addresses, skipping protected pages.
void dinhost_ClearRange(u8* pp_Low, u8* pp_High);
