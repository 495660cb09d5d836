// The library's outward calls: error report and memory.
#include "charset.h"
#include "rtkpool.h"

void stp1_00SysError(u8, u32) {}

void* stp1_01StrGetMemory(u16 vp_Length) { return RtkGetMemory(vp_Length); }
