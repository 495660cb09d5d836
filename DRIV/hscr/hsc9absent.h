// State of other modules that the display driver reads. The MMI's start
// cause (7 factory test, 4 and 2 other start kinds) has a weak placeholder
// in hsc9absent.cpp until the MMI is linked.
#pragma once

#include "hen0data.h"
#include "rtkgener.h"

extern u8 v_MMI_InitCause;
