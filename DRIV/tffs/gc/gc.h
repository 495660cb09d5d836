// Clean-up process GC: reclaims dirty sectors of volume "app" while the
// handset sits on its idle screen with the main light off.
#pragma once

#include "rtke.h"


enum : t_OperationType { GC_DO_RECYCLE_REQ = 0x5500, GC_RECYCLE_TIMER = 0x5506 };
enum : u32 { GC_RECYCLE_TICKS = 326, GC_GD_VCLEAN = 0xFC010300, GC_MODULE = 252 };
extern const st_OperationDescriptor ar_gc_Idle[];
void gc0_01InitInstance();
bool Is_Right_Timing_For_GC();
